#include "ScratchDryWetMixer.h"

ScratchDryWetMixer::ScratchDryWetMixer (int maximumWetLatencyIn)
    : dryDelayLine (maximumWetLatencyIn),
      maximumWetLatency (maximumWetLatencyIn)
{
    dryDelayLine.setDelay (0.0f);
    update();
    reset();
}

void ScratchDryWetMixer::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    dryDelayLine.prepare (spec);
    update();
    reset();
}

void ScratchDryWetMixer::update()
{
    const double m = (double) mix;
    double dry, wet;

    switch (rule)
    {
        case balanced:        dry = 2.0 * juce::jmin (0.5, 1.0 - m); wet = 2.0 * juce::jmin (0.5, m); break;
        case linear:          dry = 1.0 - m; wet = m; break;
        case sin3dB:          dry = std::sin (0.5 * juce::MathConstants<double>::pi * (1.0 - m));
                              wet = std::sin (0.5 * juce::MathConstants<double>::pi * m); break;
        case sin4p5dB:        dry = std::pow (std::sin (0.5 * juce::MathConstants<double>::pi * (1.0 - m)), 1.5);
                              wet = std::pow (std::sin (0.5 * juce::MathConstants<double>::pi * m), 1.5); break;
        case sin6dB:          dry = std::pow (std::sin (0.5 * juce::MathConstants<double>::pi * (1.0 - m)), 2.0);
                              wet = std::pow (std::sin (0.5 * juce::MathConstants<double>::pi * m), 2.0); break;
        case squareRoot3dB:   dry = std::sqrt (1.0 - m); wet = std::sqrt (m); break;
        case squareRoot4p5dB: dry = std::pow (std::sqrt (1.0 - m), 1.5); wet = std::pow (std::sqrt (m), 1.5); break;
        default:              dry = juce::jmin (0.5, 1.0 - m); wet = juce::jmin (0.5, m); break;
    }

    dryVolume.setTargetValue ((float) dry);
    wetVolume.setTargetValue ((float) wet);
}

void ScratchDryWetMixer::reset()
{
    rampLength = (int) std::floor (rampSeconds * sampleRate);
    dryVolume.reset (rampLength);
    wetVolume.reset (rampLength);
    dryDelayLine.reset();
    readIndex = 0;
    storedCount = 0;
}

void ScratchDryWetMixer::setDryBlock (juce::dsp::AudioBlock<float> block)
{
    dryBlock = block;
    fifoSize = (juce::uint64) block.getNumSamples();
    readIndex = 0;
    storedCount = 0;
}

void ScratchDryWetMixer::pushDrySamples (const juce::dsp::AudioBlock<const float>& drySamples)
{
    if (fifoSize == 0)
        return;

    const auto numChannels = juce::jmin (drySamples.getNumChannels(), dryBlock.getNumChannels());
    const auto room = fifoSize - storedCount;
    auto toWrite = juce::jmin ((juce::uint64) drySamples.getNumSamples(), room);
    auto writePos = (readIndex + storedCount) % fifoSize;
    juce::uint64 offset = 0;

    while (toWrite > 0)
    {
        const auto run = juce::jmin (toWrite, fifoSize - writePos);

        for (size_t c = 0; c < numChannels; ++c)
        {
            const auto* src = drySamples.getChannelPointer (c) + offset;
            auto* dst = dryBlock.getChannelPointer (c) + writePos;

            if (maximumWetLatency == 0)
            {
                std::copy (src, src + run, dst);
            }
            else
            {
                for (juce::uint64 i = 0; i < run; ++i)
                {
                    dryDelayLine.pushSample ((int) c, src[i]);
                    dst[i] = dryDelayLine.popSample ((int) c);
                }
            }
        }

        offset += run;
        toWrite -= run;
        storedCount += run;
        writePos = (writePos + run) % fifoSize;
    }
}

void ScratchDryWetMixer::mixWetSamples (juce::dsp::AudioBlock<float> inOutBlock)
{
    inOutBlock.multiplyBy (wetVolume);

    if (fifoSize == 0)
        return;

    const auto numChannels = juce::jmin (inOutBlock.getNumChannels(), dryBlock.getNumChannels());
    auto toRead = juce::jmin ((juce::uint64) inOutBlock.getNumSamples(), storedCount);
    juce::uint64 offset = 0;

    while (toRead > 0)
    {
        const auto run = juce::jmin (toRead, fifoSize - readIndex);
        auto dry = dryBlock.getSubsetChannelBlock (0, numChannels).getSubBlock ((size_t) readIndex, (size_t) run);
        dry.multiplyBy (dryVolume);
        inOutBlock.getSubsetChannelBlock (0, numChannels).getSubBlock ((size_t) offset, (size_t) run).add (dry);

        offset += run;
        toRead -= run;
        storedCount -= run;
        readIndex = (readIndex + run) % fifoSize;
    }
}
