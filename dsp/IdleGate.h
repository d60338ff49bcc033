#pragma once

// Leaves a stage out while it has nothing to give: where the owner allows it (the inserts and
// the master chain with the transport stopped, the sends also while it plays unless they duck),
// once the stage's input has been silent (all zeros) and its output quieter than -120 dBFS for
// at least the stage's memory (the longest its input can take to come out again), the stage is
// skipped and its silent input stands for its output. The first block with input runs the stage
// again, from its first sample. Real-time safe: no allocation, no lock.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <cstring>

class IdleGate
{
public:
    /** -120 dBFS: output at or below this counts as rung out. */
    static constexpr float quietLevel = 1.0e-6f;

    void setMemory (int samples) noexcept      { memory = juce::jmax (1, samples); }
    void reset() noexcept                      { quietSamples = 0; idle = false; }
    bool isIdle() const noexcept               { return idle; }

    /** Before the stage: true when it may be left out for this block. `mayIdle`: the owner
        allows it now (a block where it does not starts the count again); `input`: what the
        stage is about to take in. */
    bool skip (bool mayIdle, const juce::dsp::AudioBlock<const float>& input) noexcept
    {
        return skip (mayIdle, false, input);
    }

    /** skip(), told that the input is known to be silent (`knownSilent`) so that it need not be
        looked at. */
    bool skip (bool mayIdle, bool knownSilent, const juce::dsp::AudioBlock<const float>& input) noexcept
    {
        silentInput = mayIdle && (knownSilent || isSilent (input));
        if (! silentInput)
            reset();
        return idle;
    }

    /** After the stage ran (when skip() said false): `output` is what it gave. */
    void ran (const juce::dsp::AudioBlock<const float>& output) noexcept
    {
        if (! silentInput || peakOf (output) > quietLevel)
        {
            quietSamples = 0;
            return;
        }
        quietSamples += (int) output.getNumSamples();
        idle = quietSamples >= memory;
    }

    /** True when every sample is +0 or -0. */
    static bool isSilent (const juce::dsp::AudioBlock<const float>& block) noexcept
    {
        for (size_t c = 0; c < block.getNumChannels(); ++c)
        {
            const auto* x = block.getChannelPointer (c);
            std::uint32_t bits = 0;
            for (size_t i = 0; i < block.getNumSamples(); ++i)
            {
                std::uint32_t b;
                std::memcpy (&b, x + i, sizeof b);
                bits |= b << 1; // the sign bit shifted out
            }
            if (bits != 0)
                return false;
        }
        return true;
    }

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
    int memory = 48000;
    int quietSamples = 0;
    bool idle = false;
    bool silentInput = false;
};
