#include "dsp/PhaseRamp.h"

#include <cmath>

void PhaseRamp::setRate (float hz) noexcept
{
    const auto target = std::abs (hz) * incrementScale;

    if (target != targetIncrement)
    {
        targetIncrement = target;

        if (rampLength > 0)
        {
            countdown = rampLength;
            stepSize = (target - increment) / (float) rampLength;
        }
        else
        {
            increment = target;
            countdown = 0;
        }
    }

    if (hostLock)
        steadyIncrement = targetIncrement;
}

void PhaseRamp::setOffset (float x) noexcept
{
    if (x != offset)
        offset = juce::jlimit (0.0f, 0.9999f, x);
}

void PhaseRamp::setTempo (float bpm) noexcept
{
    tempo = juce::jmax (bpm, 10.0f);
    samplesPerBeat = sampleRate * 60.0f / tempo;
}

void PhaseRamp::setSampleRate (float newRate, int newRampLength) noexcept
{
    sampleRate = juce::jmax (newRate, 1000.0f);
    incrementScale = 1.0f / sampleRate;
    rampLength = juce::jmax (0, newRampLength);
    samplesPerBeat = sampleRate * 60.0f / tempo;
}

void PhaseRamp::restart() noexcept
{
    increment = targetIncrement;
    phase = 0.0f;
    countdown = 0;
    finished = false;
    hostLock = true;
}

bool PhaseRamp::fillBlock (juce::dsp::AudioBlock<float> block, int n) noexcept
{
    if (n <= 0 || block.getNumChannels() == 0)
        return true;

    auto* out = block.getChannelPointer (0);
    const auto o = offset;

    if (countdown <= 0)
    {
        steadyIncrement = targetIncrement;
        const auto inc = steadyIncrement;

        if (! oneShot)
        {
            for (int i = 0; i < n; ++i)
            {
                auto v = phase + inc;
                if (v > 1.0f)
                    v -= 1.0f;
                phase = v;

                if (o != 0.0f)
                {
                    auto w = v + o;
                    if (w > 1.0f)
                        w -= 1.0f;
                    out[i] = w;
                }
                else
                {
                    out[i] = v;
                }
            }

            phase -= std::floor (phase);
        }
        else if (o == 0.0f)
        {
            for (int i = 0; i < n; ++i)
            {
                phase = juce::jmin (phase + inc, oneShotLimit);
                out[i] = phase;
            }

            if (phase >= oneShotLimit)
                finished = true;
            phase = juce::jmin (phase, oneShotLimit);
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                auto v = phase + inc;
                if (v > 1.0f)
                    v -= 1.0f;
                phase = v;
                auto w = juce::jmin (v + o, o + oneShotLimit);
                if (w > 1.0f)
                    w -= 1.0f;
                out[i] = w;
            }

            if (phase >= oneShotLimit)
                finished = true;
            phase = juce::jmin (phase, oneShotLimit);
        }

        return true;
    }

    auto nextIncrement = [this]
    {
        if (countdown > 0)
        {
            --countdown;
            increment = countdown > 0 ? increment + stepSize : targetIncrement;
            return increment;
        }
        return targetIncrement;
    };

    if (! oneShot)
    {
        if (o == 0.0f)
        {
            for (int i = 0; i < n; ++i)
            {
                phase = std::fmod (phase + nextIncrement(), 1.0f);
                out[i] = phase;
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                phase += nextIncrement();
                out[i] = std::fmod (phase + o, 1.0f);
            }
            phase -= std::floor (phase);
        }
    }
    else if (o == 0.0f)
    {
        for (int i = 0; i < n; ++i)
        {
            phase = juce::jmin (phase + nextIncrement(), oneShotLimit);
            out[i] = phase;
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            phase += nextIncrement();
            out[i] = std::fmod (juce::jmin (o + oneShotLimit, phase), 1.0f);
        }
        phase = juce::jmin (phase, oneShotLimit);
    }

    return true;
}
