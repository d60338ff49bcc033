#pragma once

// A value gliding linearly to its target in a set number of steps: the arithmetic of
// juce::SmoothedValue<float> (linear smoothing) operation for operation, so that it gives the
// same values bit for bit, with advance(), which takes many steps at once: a glide that ends
// within them ends on its target (the last step of a glide sets the target itself), so only a
// glide that goes on takes its additions, in a loop of nothing else.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>

class LinearGlide
{
public:
    LinearGlide() = default;
    explicit LinearGlide (float initialValue) noexcept : currentValue (initialValue), target (initialValue) {}

    bool isSmoothing() const noexcept { return countdown > 0; }
    float getCurrentValue() const noexcept { return currentValue; }
    float getTargetValue() const noexcept { return target; }

    void setCurrentAndTargetValue (float newValue) noexcept
    {
        target = currentValue = newValue;
        countdown = 0;
    }

    void reset (double sampleRate, double rampLengthInSeconds) noexcept { reset ((int) std::floor (rampLengthInSeconds * sampleRate)); }
    void reset (int numSteps) noexcept
    {
        stepsToTarget = numSteps;
        setCurrentAndTargetValue (target);
    }

    void setTargetValue (float newValue) noexcept
    {
        if (newValue == target)
            return;

        if (stepsToTarget <= 0)
        {
            setCurrentAndTargetValue (newValue);
            return;
        }

        target = newValue;
        countdown = stepsToTarget;
        step = (target - currentValue) / (float) countdown;
    }

    float getNextValue() noexcept
    {
        if (! isSmoothing())
            return target;

        --countdown;
        if (isSmoothing())
            currentValue += step;
        else
            currentValue = target;
        return currentValue;
    }

    float skip (int numSamples) noexcept
    {
        if (numSamples >= countdown)
        {
            setCurrentAndTargetValue (target);
            return target;
        }
        currentValue += step * (float) numSamples;
        countdown -= numSamples;
        return currentValue;
    }

    /** numSteps calls of getNextValue(). */
    void advance (size_t numSteps) noexcept
    {
        if (countdown <= 0 || numSteps == 0)
            return;
        if (numSteps >= (size_t) countdown)
        {
            setCurrentAndTargetValue (target);
            return;
        }
        auto v = currentValue;
        const auto s = step;
        size_t i = 0;
        for (; i + 4 <= numSteps; i += 4)
        {
            v += s;
            v += s;
            v += s;
            v += s;
        }
        for (; i < numSteps; ++i)
            v += s;
        currentValue = v;
        countdown -= (int) numSteps;
    }

    /** block.multiplyBy (a juce::SmoothedValue): each sample times the glide's next value, or
        every sample times the target while it stands. */
    void applyTo (const juce::dsp::AudioBlock<float>& block) noexcept
    {
        if (! isSmoothing())
        {
            block.multiplyBy (target);
            return;
        }
        const auto numChannels = block.getNumChannels();
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            const auto scaler = getNextValue();
            for (size_t c = 0; c < numChannels; ++c)
                block.getChannelPointer (c)[i] *= scaler;
        }
    }

private:
    float currentValue = 0.0f, target = 0.0f, step = 0.0f;
    int countdown = 0, stepsToTarget = 0;
};
