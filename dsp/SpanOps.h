#pragma once

// Element-wise loops over float spans for the bodies of the hot loops (dsp/VectorClones.h).
// juce::FloatVectorOperations, called from such a body, is a call into its SSE form whatever the
// version; these are inlined into the body and compiled with it, eight lanes wide in the AVX2
// version. Each does what juce::FloatVectorOperations does per element (one product, one sum, or
// a product and then a sum, never fused), so the bits are the same. The spans they write and
// read do not overlap, apart from the ones they update in place.

#include "dsp/VectorClones.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

namespace spanops
{

/** d[i] *= k, as juce::FloatVectorOperations::multiply (d, k, n). */
ZV_ALWAYS_INLINE void multiply (float* __restrict d, float k, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        d[i] *= k;
}

/** d[i] *= s[i], as juce::FloatVectorOperations::multiply (d, s, n). */
ZV_ALWAYS_INLINE void multiply (float* __restrict d, const float* __restrict s, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        d[i] *= s[i];
}

/** d[i] += s[i], as juce::FloatVectorOperations::add (d, s, n). */
ZV_ALWAYS_INLINE void add (float* __restrict d, const float* __restrict s, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        d[i] += s[i];
}

/** d[i] += s[i] * k, as juce::FloatVectorOperations::addWithMultiply (d, s, k, n). */
ZV_ALWAYS_INLINE void addWithMultiply (float* __restrict d, const float* __restrict s, float k, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        d[i] += s[i] * k;
}

/** d[i] = s[i] * k, as juce::FloatVectorOperations::copyWithMultiply (d, s, k, n). */
ZV_ALWAYS_INLINE void copyWithMultiply (float* __restrict d, const float* __restrict s, float k, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        d[i] = s[i] * k;
}

/** dest.addFrom (destChannel, destStart, s, n, gain): the same samples and the same cleared flag
    (a cleared destination takes a copy, or the products, and is no longer cleared). */
ZV_ALWAYS_INLINE void addFrom (juce::AudioBuffer<float>& dest, int destChannel, int destStart, const float* s, int n,
                               float gain = 1.0f) noexcept
{
    if (gain == 0.0f || n <= 0)
        return;

    const bool wasClear = dest.hasBeenCleared();
    auto* d = dest.getWritePointer (destChannel, destStart);
    if (wasClear)
    {
        if (gain != 1.0f)
            copyWithMultiply (d, s, gain, n);
        else
            std::copy (s, s + n, d);
    }
    else if (gain != 1.0f)
    {
        addWithMultiply (d, s, gain, n);
    }
    else
    {
        add (d, s, n);
    }
}

/** dest.addFrom (destChannel, destStart, source, sourceChannel, sourceStart, n, gain): nothing
    from a cleared source, as there. */
ZV_ALWAYS_INLINE void addFrom (juce::AudioBuffer<float>& dest, int destChannel, int destStart, const juce::AudioBuffer<float>& source,
                               int sourceChannel, int sourceStart, int n, float gain = 1.0f) noexcept
{
    if (source.hasBeenCleared())
        return;
    addFrom (dest, destChannel, destStart, source.getReadPointer (sourceChannel, sourceStart), n, gain);
}

} // namespace spanops
