#include "dsp/TempoLfo.h"

#include <cmath>

TempoLfo::TempoLfo()
{
    rate.setCurrentAndTargetValue (0.1f);
    stereoOffset.setCurrentAndTargetValue (0.0f);
    phaseOffset.setCurrentAndTargetValue (0.0f);
}

void TempoLfo::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = juce::jmax ((float) spec.sampleRate, 1000.0f);
    inverseSampleRate = 1.0f / sampleRate;

    // The ramp lengths are counted in steps: floor(seconds x rate), seconds in single precision.
    rate.reset ((int) std::floor (rateRampSeconds * sampleRate));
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

void TempoLfo::setRate (float incrementPerSample)       { rate.setTargetValue (incrementPerSample); }
void TempoLfo::setStereoOffset (float cycles)           { stereoOffset.setTargetValue (cycles); }

bool TempoLfo::setSynced (float value)
{
    synced = value > 0.5f;
    return synced;
}

float TempoLfo::setBpm (float value)
{
    bpm = juce::jmax (value, 10.0f);
    samplesPerBeat = sampleRate * 60.0f / bpm;
    return samplesPerBeat;
}

void TempoLfo::render (juce::dsp::AudioBlock<float> block, int numSamples)
{
    if (numSamples <= 0 || block.getNumChannels() == 0)
        return;

    auto* ch0 = block.getChannelPointer (0);

    if (! rate.isSmoothing())
    {
        const auto inc = rate.getCurrentValue();
        steadyIncrement = inc;

        auto p = phase; // a local: the stores to ch0 could otherwise alias the member
        for (int i = 0; i < numSamples; ++i)
        {
            p += inc;
            if (p > 1.0f)
                p -= 1.0f;
            ch0[i] = p;
        }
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

    if (phaseOffset.isSmoothing() || phaseOffset.getTargetValue() > 0.0f)
        for (int i = 0; i < numSamples; ++i)
            ch0[i] = wrapPhase (ch0[i] + phaseOffset.getNextValue());

    if (block.getNumChannels() == 2)
    {
        auto* ch1 = block.getChannelPointer (1);

        if (stereoOffset.getTargetValue() == 0.0f)
            std::copy (ch0, ch0 + numSamples, ch1);
        else if (! stereoOffset.isSmoothing())
        {
            const auto offset = stereoOffset.getTargetValue();
            for (int i = 0; i < numSamples; ++i)
                ch1[i] = wrapPhase (ch0[i] + offset);
        }
        else
            for (int i = 0; i < numSamples; ++i)
                ch1[i] = wrapPhase (ch0[i] + stereoOffset.getNextValue());
    }

    phase -= std::floor (phase);
}
