#pragma once

// Leaves a stage out while it has nothing to give: where the owner allows it (with the transport
// stopped), once the stage's input has been silent (all zeros) and its output quieter than
// -120 dBFS for at least the stage's memory (the longest its input can take to come out again),
// the stage is skipped and its silent input stands for its output. The time counts whether or
// not the owner allows leaving the stage out, so that a stage whose tails rang out while the
// transport played is left out from the first stopped block. The first block with input runs
// the stage again, from its first sample. Real-time safe: no allocation, no lock.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/VectorClones.h"

#include <cstdint>
#include <cstring>
#include <limits>

class IdleGate
{
public:
    /** -120 dBFS: output at or below this counts as rung out. */
    static constexpr float quietLevel = 1.0e-6f;

    void setMemory (int samples) noexcept { memory = juce::jmax (1, samples); }
    void reset() noexcept
    {
        quietSamples = 0;
        idle = false;
    }
    bool isIdle() const noexcept { return idle; }

    /** Before the stage: true when it may be left out for this block. `mayIdle`: the owner
        allows it now; `input`: what the stage is about to take in. */
    bool skip (bool mayIdle, const juce::dsp::AudioBlock<const float>& input) noexcept { return skip (mayIdle, false, input); }

    /** skip(), told that the input is known to be silent (`knownSilent`) so that it need not be
        looked at. */
    bool skip (bool mayIdle, bool knownSilent, const juce::dsp::AudioBlock<const float>& input) noexcept
    {
        silentInput = knownSilent || isSilent (input);
        if (! silentInput)
            reset();
        return mayIdle && idle;
    }

    /** After the stage ran (when skip() said false): `output` is what it gave. */
    void ran (const juce::dsp::AudioBlock<const float>& output) noexcept
    {
        if (! silentInput || peakOf (output) > quietLevel)
        {
            quietSamples = 0;
            return;
        }
        countQuiet ((int) output.getNumSamples());
    }

    /** ran() for a stage that gave +0 throughout (its silent step), without looking. */
    void ranSilent (int numSamples) noexcept
    {
        if (! silentInput)
            return;
        countQuiet (numSamples);
    }

    /** True when every sample is +0 or -0. */
    static bool isSilent (const juce::dsp::AudioBlock<const float>& block) noexcept { return allBitsClear (block, 0x7fffffffu); }

    /** True when every sample is +0 (all bits zero): what a stage that holds nothing but +0
        turns into +0 again (a -0 can come out of it as -0). */
    static bool isPositiveZero (const juce::dsp::AudioBlock<const float>& block) noexcept { return allBitsClear (block, 0xffffffffu); }

    static float peakOf (const juce::dsp::AudioBlock<const float>& block) noexcept
    {
        float peak = 0.0f;
        for (size_t c = 0; c < block.getNumChannels(); ++c)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (block.getChannelPointer (c), (int) block.getNumSamples());
            peak = juce::jmax (peak, -range.getStart(), range.getEnd());
        }
        return peak;
    }

private:
    /** The quiet time grows by `numSamples`, and stops at the largest count: a stage that runs
        on silence for hours (while the transport plays, or with a stage that is never left
        out) stays quiet rather than counting round to a negative time. */
    void countQuiet (int numSamples) noexcept
    {
        quietSamples =
            numSamples < std::numeric_limits<int>::max() - quietSamples ? quietSamples + numSamples : std::numeric_limits<int>::max();
        idle = quietSamples >= memory;
    }

    /** True when no sample has a bit of `mask` set; stops at the first run of 128 that has
        (sound mostly shows within a block's first samples). */
    static bool allBitsClear (const juce::dsp::AudioBlock<const float>& blockIn, std::uint32_t maskIn) noexcept
    {
        return zvVectorCloned (
            [] (const juce::dsp::AudioBlock<const float>& block, std::uint32_t mask) ZV_LAMBDA_ALWAYS_INLINE
            {
                constexpr size_t run = 128;
                const auto n = block.getNumSamples();
                const auto orOf = [mask] (const float* x, size_t count) ZV_LAMBDA_ALWAYS_INLINE
                {
                    std::uint32_t bits = 0;
                    for (size_t i = 0; i < count; ++i)
                    {
                        std::uint32_t b;
                        std::memcpy (&b, x + i, sizeof b);
                        bits |= b;
                    }
                    return bits & mask;
                };
                for (size_t c = 0; c < block.getNumChannels(); ++c)
                {
                    const auto* x = block.getChannelPointer (c);
                    size_t start = 0;
                    for (; start + run <= n; start += run)
                        if (orOf (x + start, run) != 0)
                            return false;
                    if (orOf (x + start, n - start) != 0)
                        return false;
                }
                return true;
            },
            blockIn, maskIn);
    }

    int memory = 48000;
    int quietSamples = 0;
    bool idle = false;
    bool silentInput = false;
};
