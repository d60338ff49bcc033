/*
 * Accumulates a phase sample by sample and writes it to channel 0, then derives channel 1 from
 * channel 0 by an offset, while the table code turns such phases into waveform values in place.
 * Rate and offsets are glides whose step counts come from prepare(), so that call goes before
 * rendering. The phase carries over from block to block, and advance() has to leave it and the
 * glides as render() would, so a change to one belongs in the other too.
 */
#include "dsp/TempoLfo.h"
#include "dsp/VectorClones.h"

#include "dsp/SendDelayBlocks.h"

#include <cmath>

#if ZV_HAS_VECTOR_CLONES
#include <immintrin.h>

__attribute__ ((target ("avx2"))) int PhaseShapeTable::applyEights (float* x, int n) const noexcept
{
    // The clamp, index and interpolation of the four-lane loop in apply, eight lanes wide.
    int i = 0;
    const auto one = _mm256_set1_ps (1.0f), zero = _mm256_setzero_ps();
    const auto scale = _mm256_set1_ps ((float) (points - 1)), shift = _mm256_set1_ps (offset);
    for (; i + 8 <= n; i += 8)
    {
        // The zero has to be the second operand of the max: a NaN then becomes 0 and the gathers
        // stay inside the table.
        const auto clamped = _mm256_min_ps (one, _mm256_max_ps (_mm256_loadu_ps (x + i), zero));
        const auto index = _mm256_add_ps (_mm256_mul_ps (scale, clamped), shift);
        const auto whole = _mm256_cvttps_epi32 (index);
        // A phase of 0.5 gives index 63.5: halfway between values[63] and values[64]. A phase of 1
        // gives index 127, whose right neighbour is the repeated last point at values[128].
        const auto x0 = _mm256_i32gather_ps (values, whole, 4);
        const auto x1 = _mm256_i32gather_ps (values + 1, whole, 4);
        const auto frac = _mm256_sub_ps (index, _mm256_cvtepi32_ps (whole));
        _mm256_storeu_ps (x + i, _mm256_add_ps (x0, _mm256_mul_ps (frac, _mm256_sub_ps (x1, x0))));
    }
    // The caller goes on from this count: for n = 21 it is 16, then four more go through the SSE
    // loop and the last one through the scalar loop.
    return i;
}
#endif

namespace tempo_lfo
{
/** out[i] = wrapPhase (in[i] + offset). Four at a time the lanes take x >= 1 ? x - 1 : x,
        which is wrapPhase for 0 <= x < 2; four whose results are not all in 0..1 (a sum outside
        that range, a -0 or a NaN) are done again one by one. */
static ZV_ALWAYS_INLINE void wrapWithOffset (const float* in, float* out, int n, float offset) noexcept
{
    int i = 0;
#if JUCE_USE_SSE_INTRINSICS
    const auto o = _mm_set1_ps (offset), one = _mm_set1_ps (1.0f);
    for (; i + 4 <= n; i += 4)
    {
        const auto x = _mm_add_ps (_mm_loadu_ps (in + i), o);
        // With an offset of 0.5, 0.75 becomes 1.25 and then 0.25; a sum of exactly 1 becomes 0.
        // The redo below reads in after out has been stored, so the two must not be the same
        // memory.
        const auto y = _mm_sub_ps (x, _mm_and_ps (_mm_cmple_ps (one, x), one));
        _mm_storeu_ps (out + i, y);

        // In range where y < 1 (false for a NaN) and its sign bit is clear.
        if (_mm_movemask_ps (_mm_or_ps (_mm_cmpnlt_ps (y, one), y)) != 0)
            for (int k = i; k < i + 4; ++k)
                out[k] = wrapPhase (in[k] + offset);
    }
#endif
    for (; i < n; ++i)
        out[i] = wrapPhase (in[i] + offset);
}
}

TempoLfo::TempoLfo()
{
    rate.setCurrentAndTargetValue (0.1f);
    stereoOffset.setCurrentAndTargetValue (0.0f);
    phaseOffset.setCurrentAndTargetValue (0.0f);
}

void TempoLfo::prepare (const juce::dsp::ProcessSpec& spec)
{
    // The floor keeps the inverse finite when the spec carries a rate of zero.
    sampleRate = juce::jmax ((float) spec.sampleRate, 1000.0f);
    inverseSampleRate = 1.0f / sampleRate;

    // The ramp lengths are counted in steps: floor(seconds x rate), seconds in single precision.
    rate.reset ((int) std::floor (rateRampSeconds * sampleRate));
    // At 48 kHz this is 480 steps for each offset, against 14 for the rate with its default 0.0003
    // s.
    stereoOffset.reset ((int) std::floor (sampleRate * 0.01f));
    phaseOffset.reset ((int) std::floor (sampleRate * 0.01f));
    rate.setCurrentAndTargetValue (rate.getTargetValue());
    stereoOffset.setCurrentAndTargetValue (stereoOffset.getTargetValue());
    phaseOffset.setCurrentAndTargetValue (phaseOffset.getTargetValue());

    phase = 0.0f;
    steadyIncrement = 0.0f;
    samplesPerBeat = sampleRate * 60.0f / bpm;
}

void TempoLfo::reset()
{
    rate.setCurrentAndTargetValue (rate.getTargetValue());
    stereoOffset.setCurrentAndTargetValue (stereoOffset.getTargetValue());
    phaseOffset.setCurrentAndTargetValue (phaseOffset.getTargetValue());
    phase = 0.0f;
    steadyIncrement = 0.0f;
}

void TempoLfo::setRate (float incrementPerSample)
{
    // Only the target moves here; render() and advance() take the steps towards it.
    rate.setTargetValue (incrementPerSample);
}
void TempoLfo::setStereoOffset (float cycles)
{
    stereoOffset.setTargetValue (cycles);
}

bool TempoLfo::setSynced (float value)
{
    // Stored for the owner: neither render() nor advance() reads it, and the rate is not changed
    // by it.
    synced = value > 0.5f;
    return synced;
}

float TempoLfo::setBpm (float value)
{
    // The floor bounds the beat length: at 48 kHz it is at most 288000 samples. prepare() computes
    // the same value again for a new sample rate.
    bpm = juce::jmax (value, 10.0f);
    samplesPerBeat = sampleRate * 60.0f / bpm;
    return samplesPerBeat;
}

void TempoLfo::render (juce::dsp::AudioBlock<float> blockIn, int numSamplesIn)
{
    zvVectorCloned (
        [this] (juce::dsp::AudioBlock<float> block, int numSamples) ZV_LAMBDA_ALWAYS_INLINE
        {
            if (numSamples <= 0 || block.getNumChannels() == 0)
                return;

            auto* ch0 = block.getChannelPointer (0);

            if (! rate.isSmoothing())
            {
                const auto inc = rate.getCurrentValue();
                steadyIncrement = inc;

                auto p = phase; // a local: the stores to ch0 could otherwise alias the member
                forEachSampleUnrolled (numSamples,
                                       [&] (int i)
                                       {
                                           p += inc;
                                           // The comparison is strict, so a phase of exactly 1 is
                                           // written as 1, unlike in wrapPhase: 0.75 + 0.25 gives
                                           // 1, and the next step gives 0.25. One subtraction is
                                           // enough for increments of up to one cycle.
                                           if (p > 1.0f)
                                               p -= 1.0f;
                                           ch0[i] = p;
                                       });
                phase = p;
            }
            else
            {
                for (int i = 0; i < numSamples; ++i)
                {
                    phase = wrapPhase (phase + rate.getNextValue());
                    ch0[i] = phase;
                }
            }

            // Added to the written samples only: phase was stored before this, so the offset
            // doesn't build up from block to block. A moving glide enters the loop even when its
            // target is 0, so that it can finish.
            if (phaseOffset.isSmoothing() || phaseOffset.getTargetValue() > 0.0f)
                for (int i = 0; i < numSamples; ++i)
                    ch0[i] = wrapPhase (ch0[i] + phaseOffset.getNextValue());

            if (block.getNumChannels() == 2)
            {
                auto* ch1 = block.getChannelPointer (1);

                // The test reads the target, not the current value: once the target is 0 the
                // channels are equal at once and the glide is not stepped. Channel 1 starts from
                // the finished channel 0 and so carries the phase offset as well.
                if (rendersChannelsAlike())
                    std::copy (ch0, ch0 + numSamples, ch1);
                else if (! stereoOffset.isSmoothing())
                {
                    tempo_lfo::wrapWithOffset (ch0, ch1, numSamples, stereoOffset.getTargetValue());
                }
                else
                    for (int i = 0; i < numSamples; ++i)
                        ch1[i] = wrapPhase (ch0[i] + stereoOffset.getNextValue());
            }

            // Folds the 1 that the steady loop can end on back to 0, so the next block starts
            // below one cycle.
            phase -= std::floor (phase);
        },
        blockIn, numSamplesIn);
}

void TempoLfo::advance (int numSamples, int numChannels) noexcept
{
    // render() step by step, less the stores.
    if (numSamples <= 0 || numChannels == 0)
        return;

    if (! rate.isSmoothing())
    {
        const auto inc = rate.getCurrentValue();
        steadyIncrement = inc;
        auto p = phase;
        // The additions are repeated one by one because each rounds: phase + numSamples x inc
        // could differ in the last bits from what render() reaches.
        for (int i = 0; i < numSamples; ++i)
        {
            p += inc;
            if (p > 1.0f)
                p -= 1.0f;
        }
        phase = p;
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
            phase = wrapPhase (phase + rate.getNextValue());
    }

    advanceGlide (phaseOffset, numSamples);
    // The same condition under which render() draws from this glide: exactly two channels and a
    // target other than 0.
    if (numChannels == 2 && stereoOffset.getTargetValue() != 0.0f)
        advanceGlide (stereoOffset, numSamples);

    phase -= std::floor (phase);
}
