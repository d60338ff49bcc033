#pragma once

// A delay line of one ring per channel, its length a power of two so that positions wrap with a
// mask, read by linear interpolation with the arithmetic of
// juce::dsp::DelayLine<float, Linear> (a delay of 0 reads the sample just pushed).

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#if defined(__SSE2__) || defined(_M_X64)
/** first[j] = p[k[j]] and second[j] = p[k[j] + 1] for four indices: four two-sample loads, for
    the neighbouring samples of four interpolated reads. */
inline void gatherAdjacentPairs (const float* p, const int* k, __m128& first, __m128& second) noexcept
{
    const auto zero = _mm_setzero_ps();
    const auto p0 = _mm_loadl_pi (zero, reinterpret_cast<const __m64*> (p + k[0]));
    const auto p1 = _mm_loadl_pi (zero, reinterpret_cast<const __m64*> (p + k[1]));
    const auto p2 = _mm_loadl_pi (zero, reinterpret_cast<const __m64*> (p + k[2]));
    const auto p3 = _mm_loadl_pi (zero, reinterpret_cast<const __m64*> (p + k[3]));
    const auto lo = _mm_movelh_ps (p0, p1); // f0 s0 f1 s1
    const auto hi = _mm_movelh_ps (p2, p3); // f2 s2 f3 s3
    first = _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0));
    second = _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1));
}

/** True when the four integers are one value (four reads that share their whole part). */
inline bool allLanesEqual (__m128i k) noexcept
{
    return _mm_movemask_epi8 (_mm_cmpeq_epi32 (k, _mm_shuffle_epi32 (k, _MM_SHUFFLE (0, 0, 0, 0)))) == 0xffff;
}

/** The two neighbouring samples of four linear reads: older[j] = p[k[j]] and newer[j] =
    p[k[j] + 1] for k = base - whole. Slowly moving reads mostly share their whole part, and then
    the samples are two contiguous runs: two loads. */
inline void loadReadPairs (const float* p, __m128i base, __m128i whole, __m128& older, __m128& newer) noexcept
{
    const auto k = _mm_sub_epi32 (base, whole);
    if (allLanesEqual (whole))
    {
        const auto* q = p + _mm_cvtsi128_si32 (k);
        older = _mm_loadu_ps (q);
        newer = _mm_loadu_ps (q + 1);
        return;
    }
    alignas (16) int lanes[4];
    _mm_store_si128 (reinterpret_cast<__m128i*> (lanes), k);
    gatherAdjacentPairs (p, lanes, older, newer);
}

/** Interpolated reads four at a time from a stretch of p that no read leaves: for j below the
    largest multiple of four not above n, out[j] = newer + (d - floor d) * (older - newer) with
    d = delays[j], older = p[base + j - floor d] and newer the sample after it. Returns how many
    reads it made; the caller makes the rest with the same arithmetic. */
inline int readUnwrappedFours (const float* p, int base, const float* delays, float* out, int n) noexcept
{
    int j = 0;
    auto older = _mm_add_epi32 (_mm_set1_epi32 (base), _mm_setr_epi32 (0, 1, 2, 3));
    for (; j + 4 <= n; j += 4)
    {
        const auto d = _mm_loadu_ps (delays + j);
        const auto whole = _mm_cvttps_epi32 (d); // the floor: delays are not negative
        __m128 b, a;
        loadReadPairs (p, older, whole, b, a);
        const auto fraction = _mm_sub_ps (d, _mm_cvtepi32_ps (whole));
        _mm_storeu_ps (out + j, _mm_add_ps (a, _mm_mul_ps (fraction, _mm_sub_ps (b, a))));
        older = _mm_add_epi32 (older, _mm_set1_epi32 (4));
    }
    return j;
}

/** A range of delays kept four lanes wide: take() widens it by four delays (minps (v, low) and
    maxps (v, high) keep low and high where v is NaN, as jmin and jmax below do), finish() folds
    the lanes into shortest and longest. */
struct DelayRangeLanes
{
    __m128 low, high;

    DelayRangeLanes (float shortest, float longest) noexcept : low (_mm_set1_ps (shortest)), high (_mm_set1_ps (longest)) {}

    void take (__m128 v) noexcept
    {
        low = _mm_min_ps (v, low);
        high = _mm_max_ps (v, high);
    }

    void finish (float& shortest, float& longest) const noexcept
    {
        float lanes[4];
        _mm_storeu_ps (lanes, low);
        shortest = juce::jmin (juce::jmin (lanes[0], lanes[1]), juce::jmin (lanes[2], lanes[3]));
        _mm_storeu_ps (lanes, high);
        longest = juce::jmax (juce::jmax (lanes[0], lanes[1]), juce::jmax (lanes[2], lanes[3]));
    }
};
#endif

/** Widens shortest..longest to take in n delays, four at a time where it can: for delays
    (positive, NaN left out either way) the order of a minimum or maximum does not matter. */
inline void widenDelayRange (const float* x, int n, float& shortest, float& longest) noexcept
{
    int i = 0;
#if defined(__SSE2__) || defined(_M_X64)
    DelayRangeLanes range (shortest, longest);
    for (; i + 4 <= n; i += 4)
        range.take (_mm_loadu_ps (x + i));
    range.finish (shortest, longest);
#endif
    for (; i < n; ++i)
    {
        shortest = juce::jmin (shortest, x[i]);
        longest = juce::jmax (longest, x[i]);
    }
}

class RingDelay
{
public:
    /** Allocates for delays up to `longest` samples and clears. */
    void prepare (int numChannels, int longest)
    {
        channels = juce::jmax (1, numChannels);
        maximum = (float) juce::jmax (0, longest);
        mask = juce::nextPowerOfTwo (juce::jmax (0, longest) + 2) - 1; // reads reach longest + 1 back
        data.calloc ((size_t) channels * (size_t) (mask + 1));
        positions.calloc ((size_t) channels);
    }

    void reset() noexcept
    {
        if (data != nullptr)
            std::fill (data.get(), data.get() + (size_t) channels * (size_t) (mask + 1), 0.0f);
        if (positions != nullptr)
            std::fill (positions.get(), positions.get() + channels, 0);
    }

    int getNumChannels() const noexcept { return data != nullptr ? channels : 0; }

    void push (int channel, float x) noexcept
    {
        auto& p = positions[channel];
        p = (p + 1) & mask;
        ring (channel)[p] = x;
    }

    /** `delay` samples behind the last one pushed, clamped to 0..longest. */
    float read (int channel, float delay) const noexcept
    {
        delay = juce::jlimit (0.0f, maximum, delay);
        const auto whole = (int) delay; // the floor: delay is not negative
        const auto a = ago (channel, whole);
        return a + (delay - (float) whole) * (ago (channel, whole + 1) - a);
    }

    /** The sample pushed `samples` pushes before the last one. */
    float ago (int channel, int samples) const noexcept { return ring (channel)[(positions[channel] - samples) & mask]; }

    /** For block loops that keep a channel's position in a register: its ring, its position
        (the slot of the last push), the mask and the longest delay read() allows. */
    float* channelRing (int channel) const noexcept { return ring (channel); }
    int& position (int channel) noexcept { return positions[channel]; }
    int getMask() const noexcept { return mask; }
    float getMaximum() const noexcept { return maximum; }

private:
    float* ring (int channel) const noexcept { return data.get() + (size_t) channel * (size_t) (mask + 1); }

    juce::HeapBlock<float> data;
    juce::HeapBlock<int> positions;
    int channels = 0;
    int mask = 0;
    float maximum = 0.0f;
};
