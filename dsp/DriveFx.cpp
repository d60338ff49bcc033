#include "DriveFx.h"

ZvOdDist::ZvOdDist()
{
    highPass.setType (juce::dsp::FirstOrderTPTFilterType::highpass);
    lowPass.setType (juce::dsp::FirstOrderTPTFilterType::lowpass);
    outputGain.setRampDurationSeconds ((double) 0.04f);
    mixer.setMixingRule (ScratchDryWetMixer::squareRoot3dB);
    mixer.setRampSeconds (0.05);
}

ZvOdDist::~ZvOdDist() = default;

void ZvOdDist::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (float) juce::jmax (spec.sampleRate, 8000.0);

    highPass.prepare (spec);
    lowPass.prepare (spec);
    highPass.setCutoffFrequency (720.484f);
    lowPass.setCutoffFrequency (723.431f);

    workBuffer.setSize (4, (int) juce::jmax ((juce::uint32) 1, spec.maximumBlockSize));
    workBuffer.clear();

    const int rampLength = (int) std::floor (spec.sampleRate * (double) 0.008f);
    for (auto& a : amount)
        a.reset (rampLength);

    mixer.prepare (spec);

    outputGain.prepare (spec);
    outputGain.setRampDurationSeconds ((double) 0.04f);
    reset();
}

void ZvOdDist::reset()
{
    for (auto& a : amount)
        a.setCurrentAndTargetValue (a.getTargetValue());

    highPass.reset();
    lowPass.reset();
    outputGain.reset();
}

void ZvOdDist::setParameters (const DriveSettings& s)
{
    type = s.type;
    for (auto& a : amount)
        a.setTargetValue (s.amount);

    outputGain.setGainDecibels (24.0f * s.outputGain - 12.0f);
    mixer.setWetMixProportion (juce::jlimit (0.0f, 1.0f, s.mix));
}

float ZvOdDist::overdrive (float x, float b) noexcept
{
    const float w = (12.0f * b + 0.1f) * 0.1f * juce::MathConstants<float>::pi;
    const float wLimited = juce::jlimit (0.01f, juce::MathConstants<float>::halfPi, w);
    return std::sin (w * x) / std::sin (wLimited);
}

float ZvOdDist::saturate (float x, float b) noexcept
{
    const float t = juce::jmin (1.0f - b, 1.0f);
    const float a = std::abs (x);
    float y;

    if (a > 1.0f)
        y = (t + 1.0f) * 0.5f;
    else if (a > t)
    {
        const float over = (a - t) / (1.0f - t);
        y = t + (a - t) / (1.0f + over * over);
    }
    else
        y = a;

    return x < 0.0f ? -y : y;
}

void ZvOdDist::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    if (context.isBypassed)
        return;

    auto block = context.getOutputBlock();
    mixer.pushDrySamples (block);

    // Blocks longer than the prepared maximum are shaped in pieces of the work buffer's size.
    const size_t numSamples = block.getNumSamples();
    const size_t chunk = (size_t) workBuffer.getNumSamples();
    for (size_t start = 0; start < numSamples && chunk > 0; start += chunk)
    {
        auto piece = block.getSubBlock (start, juce::jmin (chunk, numSamples - start));
        shapeChunk (piece);
    }

    outputGain.process (context);
    mixer.mixWetSamples (block);
}

void ZvOdDist::shapeChunk (juce::dsp::AudioBlock<float>& block)
{
    const size_t n = block.getNumSamples();
    const size_t numChannels = juce::jmin (block.getNumChannels(), (size_t) 2);

    if (type == 0 || type == 2)
    {
        for (size_t c = 0; c < numChannels; ++c)
        {
            auto* x = block.getChannelPointer (c);
            auto& b = amount[c];

            if (type == 0)
                for (size_t i = 0; i < n; ++i)
                    x[i] = overdrive (x[i], b.getNextValue());
            else
                for (size_t i = 0; i < n; ++i)
                    x[i] = saturate (x[i], b.getNextValue());
        }
    }
    else if (type == 1)
    {
        juce::dsp::AudioBlock<float> work (workBuffer);
        auto clean = work.getSubsetChannelBlock (0, numChannels).getSubBlock (0, n);
        auto drive = work.getSubsetChannelBlock (2, numChannels).getSubBlock (0, n);
        auto input = block.getSubsetChannelBlock (0, numChannels);

        clean.copyFrom (input);
        drive.copyFrom (input);
        highPass.process (juce::dsp::ProcessContextReplacing<float> (drive));

        for (size_t c = 0; c < numChannels; ++c)
        {
            const auto* x = clean.getChannelPointer (c);
            auto* d = drive.getChannelPointer (c);
            auto& b = amount[c];

            for (size_t i = 0; i < n; ++i)
            {
                const float u = juce::jlimit (-1.0f, 1.0f, (106.383f * b.getNextValue() + 11.851f) * d[i]);
                const float h = 1.0416666f * u;
                const float v = juce::jlimit (-1.4f, 1.4f, 0.96f * (1.5f * h - 0.5f * h * h * h) + x[i]);
                d[i] = 0.5f * v;
            }
        }

        input.copyFrom (drive);
        input.multiplyBy (0.5f);
        lowPass.process (juce::dsp::ProcessContextReplacing<float> (input));
        input.multiplyBy (1.5f);
    }
}
