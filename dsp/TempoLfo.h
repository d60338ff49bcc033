#pragma once

#include "dsp/Glide.h"
#include "dsp/SpanOps.h"
#include "dsp/VectorClones.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>

#if JUCE_USE_SSE_INTRINSICS
#include <emmintrin.h>
#endif

/** Phase generator of the modulated effects: writes phases in cycles (0..1), never waveform
    values. The owner sets the rate (cycles per sample) and the stereo offset per block, asks for
    a block of phases and shapes them itself. Allocates nothing. */
class TempoLfo
{
public:
    TempoLfo();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();

    /** New phase increment in cycles per sample (owners pass |Hz| x inverseSampleRate). */
    void setRate (float incrementPerSample);
    /** Phase offset of channel 1 against channel 0, in cycles. */
    void setStereoOffset (float cycles);
    bool setSynced (float value);
    float setBpm (float value);

    /** Fills channel 0 (and channel 1 when the block has exactly two channels) with numSamples
        phases from the block's start. */
    void render (juce::dsp::AudioBlock<float> block, int numSamples);

    /** True while render() makes channel 1 a copy of channel 0 (no stereo offset is set): an
        owner may then render channel 0 alone and use it for both. */
    bool rendersChannelsAlike() const noexcept { return stereoOffset.getTargetValue() == 0.0f; }

    /** What render() of numSamples into a block of numChannels leaves behind (the phase and the
        glides), without the phases written. */
    void advance (int numSamples, int numChannels) noexcept;

    bool synced = false;
    juce::SmoothedValue<float> rate;
    juce::SmoothedValue<float> stereoOffset;
    juce::SmoothedValue<float> phaseOffset;
    float sampleRate = 48000.0f;
    float inverseSampleRate = 1.0f / 48000.0f;
    float samplesPerBeat = 24000.0f;
    float bpm = 120.0f;
    float phase = 0.0f;
    float rateRampSeconds = 0.0003f;
    float steadyIncrement = 0.0f;
};

/** std::fmod (x, 1.0f), exactly: for 0 <= x < 2 (every phase plus an offset of less than a
    cycle) the one subtraction it needs is exact, so no library call is made there. */
inline float wrapPhase (float x) noexcept
{
    if (x >= 0.0f && x < 2.0f)
        return x >= 1.0f ? x - 1.0f : x;
    return std::fmod (x, 1.0f);
}

/** A waveform of the phase (0..1) held as 128 points and read by linear interpolation: the
    values and arithmetic of juce::dsp::LookupTableTransform<float> (shape, 0, 1, 128), with the
    table in the object so that a block loop keeps it at hand. */
class PhaseShapeTable
{
public:
    template <typename Shape>
    explicit PhaseShapeTable (Shape&& shape)
    {
        for (int i = 0; i < points; ++i)
            values[i] = shape (juce::jlimit (0.0f, 1.0f, juce::jmap ((float) i, 0.0f, (float) (points - 1), 0.0f, 1.0f)));
        values[points] = values[points - 1];
    }

    float operator() (float phase) const noexcept
    {
        // jlimit (0, 1, phase), with a NaN phase read as 0 so that the index stays in the table.
        auto clamped = phase > 0.0f ? phase : 0.0f;
        clamped = 1.0f < clamped ? 1.0f : clamped;
        const auto index = (float) (points - 1) * clamped + offset;
        const auto i = (unsigned int) index;
        const auto x0 = values[i];
        return x0 + (index - (float) i) * (values[i + 1] - x0);
    }

    void apply (float* x, int n) const noexcept
    {
        int i = 0;
#if ZV_HAS_VECTOR_CLONES
        if (vector_clones::useAvx2)
            i = applyEights (x, n);
#endif
#if JUCE_USE_SSE_INTRINSICS
        // Four at a time: maxps (p, 0) then minps (1, c) is the clamp above (maxps gives its
        // second operand for a NaN and for two zeros), and the truncation of an index in 0..127
        // is the same signed or unsigned.
        const auto one = _mm_set1_ps (1.0f), zero = _mm_setzero_ps();
        const auto scale = _mm_set1_ps ((float) (points - 1)), shift = _mm_set1_ps (offset);
        for (; i + 4 <= n; i += 4)
        {
            const auto clamped = _mm_min_ps (one, _mm_max_ps (_mm_loadu_ps (x + i), zero));
            const auto index = _mm_add_ps (_mm_mul_ps (scale, clamped), shift);
            const auto whole = _mm_cvttps_epi32 (index);
            alignas (16) int k[4];
            _mm_store_si128 (reinterpret_cast<__m128i*> (k), whole);
            const auto x0 = _mm_setr_ps (values[k[0]], values[k[1]], values[k[2]], values[k[3]]);
            const auto x1 = _mm_setr_ps (values[k[0] + 1], values[k[1] + 1], values[k[2] + 1], values[k[3] + 1]);
            const auto frac = _mm_sub_ps (index, _mm_cvtepi32_ps (whole));
            _mm_storeu_ps (x + i, _mm_add_ps (x0, _mm_mul_ps (frac, _mm_sub_ps (x1, x0))));
        }
#endif
        for (; i < n; ++i)
            x[i] = (*this) (x[i]);
    }

private:
#if ZV_HAS_VECTOR_CLONES
    /** apply's arithmetic per lane eight samples at a time, the table read by the gathers of AVX2
        processors (the same values, one instruction per eight): the largest multiple of eight
        not above n. Called once per run, not inlined. */
    __attribute__ ((target ("avx2"))) int applyEights (float* x, int n) const noexcept;
#endif

    static constexpr int points = 128;
    static constexpr float offset = -0.0f; // -minimum x scaler, as the JUCE table adds it
    float values[points + 1];
};

/** Scales a pair of modulation channels by an amount that may glide: sample by sample while it
    moves, one vector multiply once it stands still (the same values either way). */
ZV_ALWAYS_INLINE void scaleByGlidingAmount (juce::SmoothedValue<float>& amount, float* a, float* b, int n) noexcept
{
    if (amount.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
        {
            const auto g = amount.getNextValue();
            a[i] *= g;
            b[i] *= g;
        }
        return;
    }

    spanops::multiply (a, amount.getTargetValue(), n);
    spanops::multiply (b, amount.getTargetValue(), n);
}

/** The same for one modulation channel (where the other would hold the same values). */
ZV_ALWAYS_INLINE void scaleByGlidingAmount (juce::SmoothedValue<float>& amount, float* a, int n) noexcept
{
    if (amount.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
            a[i] *= amount.getNextValue();
        return;
    }

    spanops::multiply (a, amount.getTargetValue(), n);
}
