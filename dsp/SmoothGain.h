#pragma once

// A gain with a linear ramp: the interface and the output bits of juce::dsp::Gain<float>, which
// draws a value from its ramp for every sample of every block even when the ramp stands still
// and multiplies by a filled array of them. Here a standing gain multiplies by one value (or
// leaves the block as it is at unity: x times 1 is x), and the ramp's values are drawn only
// while it moves. advanceSilent() steps the ramp as processing a block would, without one.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/LinearGlide.h"
#include "dsp/Remembered.h"

class SmoothGain
{
public:
    void setGainLinear (float newGain) noexcept { gain.setTargetValue (newGain); }
    void setGainDecibels (float newGainDecibels) noexcept
    {
        setGainLinear (decibels (newGainDecibels, [] (float db) { return juce::Decibels::decibelsToGain<float> (db); }));
    }
    float getGainLinear() const noexcept { return gain.getTargetValue(); }

    void setRampDurationSeconds (double newDurationSeconds) noexcept
    {
        if (rampDurationSeconds != newDurationSeconds)
        {
            rampDurationSeconds = newDurationSeconds;
            reset();
        }
    }
    double getRampDurationSeconds() const noexcept { return rampDurationSeconds; }
    bool isSmoothing() const noexcept { return gain.isSmoothing(); }

    void prepare (const juce::dsp::ProcessSpec& spec) noexcept
    {
        sampleRate = spec.sampleRate;
        reset();
    }

    /** The ramp jumps to its target. */
    void reset() noexcept
    {
        if (sampleRate > 0)
            gain.reset (sampleRate, rampDurationSeconds);
    }

    float processSample (float s) noexcept { return s * gain.getNextValue(); }

    template <typename ProcessContext>
    void process (const ProcessContext& context) noexcept
    {
        auto&& inBlock = context.getInputBlock();
        auto&& outBlock = context.getOutputBlock();
        jassert (inBlock.getNumChannels() == outBlock.getNumChannels());
        jassert (inBlock.getNumSamples() == outBlock.getNumSamples());

        const auto len = inBlock.getNumSamples();
        const auto numChannels = inBlock.getNumChannels();

        if (context.isBypassed)
        {
            gain.skip ((int) len);
            if (context.usesSeparateInputAndOutputBlocks())
                outBlock.copyFrom (inBlock);
            return;
        }

        if (! gain.isSmoothing())
        {
            const auto g = gain.getTargetValue();
            if (g == 1.0f)
            {
                if (context.usesSeparateInputAndOutputBlocks())
                    outBlock.copyFrom (inBlock);
                return;
            }
            for (size_t c = 0; c < numChannels; ++c)
                juce::FloatVectorOperations::multiply (outBlock.getChannelPointer (c), inBlock.getChannelPointer (c), g, (int) len);
            return;
        }

        constexpr size_t run = 64;
        float gains[run];
        for (size_t start = 0; start < len; start += run)
        {
            const auto count = juce::jmin (run, len - start);
            for (size_t i = 0; i < count; ++i)
                gains[i] = gain.getNextValue();
            for (size_t c = 0; c < numChannels; ++c)
                juce::FloatVectorOperations::multiply (outBlock.getChannelPointer (c) + start, inBlock.getChannelPointer (c) + start, gains,
                                                       (int) count);
        }
    }

    /** The ramp's steps of a processed block of numSamples, without the block. */
    void advanceSilent (size_t numSamples) noexcept { gain.advance (numSamples); }

private:
    LinearGlide gain;
    Remembered decibels;
    double sampleRate = 0, rampDurationSeconds = 0;
};
