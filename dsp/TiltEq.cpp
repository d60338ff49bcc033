#include "TiltEq.h"

namespace
{
    constexpr int chunkSize = 64;
}

TiltEq::TiltEq()
{
    for (auto* s : { &lowTilt, &highTilt, &lowFrequency, &highFrequency, &lowQ, &highQ })
    {
        s->reset ((int) std::floor (44100.0 * (double) 0.0004f));
        s->setCurrentAndTargetValue (0.501f);
    }

    // Placeholder shelves at the geometric middle of 50 and 12000 Hz; the first setParameters
    // replaces them.
    const float middle = std::sqrt (50.0f * 12000.0f);
    setStageCoefficients (filters.get<0>(), juce::dsp::IIR::ArrayCoefficients<float>::makeLowShelf (44100.0, middle, 0.71f, 0.0f));
    setStageCoefficients (filters.get<1>(), juce::dsp::IIR::ArrayCoefficients<float>::makeHighShelf (44100.0, middle, 0.71f, 0.0f));
}

TiltEq::~TiltEq() = default;

void TiltEq::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    filters.prepare (spec);

    const int rampLength = (int) std::floor (spec.sampleRate * (double) 0.0005f);
    for (auto* s : { &lowTilt, &highTilt, &lowFrequency, &highFrequency, &lowQ, &highQ })
        s->reset (rampLength);

    frequencyCeiling = (float) juce::jmin (0.499 * spec.sampleRate, 20000.0);
    reset();
}

void TiltEq::reset()
{
    filters.reset();
    for (auto* s : { &lowTilt, &highTilt, &lowFrequency, &highFrequency, &lowQ, &highQ })
        s->setCurrentAndTargetValue (s->getTargetValue());
}

void TiltEq::setParameters (float qValue, float tiltValue, float frequencyValue)
{
    const float q = juce::jlimit (1e-8f, 0.999999f, qValue);
    const float t = juce::jlimit (1e-8f, 0.999999f, tiltValue);
    const float f = juce::jlimit (1e-8f, 0.999999f, frequencyValue);

    lowTilt.setTargetValue (t);
    lowFrequency.setTargetValue (f);
    lowQ.setTargetValue (q);
    highTilt.setTargetValue (t);
    highFrequency.setTargetValue (f);
    highQ.setTargetValue (q);

    for (auto* s : { &lowTilt, &highTilt, &lowFrequency, &highFrequency, &lowQ, &highQ })
        if (s->isSmoothing())
            mode = 1; // stays in chunked mode from now on

    if (firstUpdatePending)
    {
        updateCoefficients();
        firstUpdatePending = false;
    }
}

void TiltEq::updateCoefficients()
{
    const double sampleRate = spec.sampleRate;

    const float lowF = juce::jmax (20.0f, logFrequencyMap (lowFrequency.getNextValue(), frequencyFloor, frequencyCeiling));
    const float lowGain = gainMap12dB (1.0f - lowTilt.getNextValue());
    const float lowShelfQ = 0.52f * lowQ.getNextValue() + 0.38f;
    setStageCoefficients (filters.get<0>(),
                          juce::dsp::IIR::ArrayCoefficients<float>::makeLowShelf (sampleRate, lowF, lowShelfQ, lowGain));

    const float highF = juce::jmin (highShelfCeiling,
                                    juce::jmax (20.0f, logFrequencyMap (highFrequency.getNextValue(), frequencyFloor, frequencyCeiling)));
    const float highGain = gainMap12dB (highTilt.getNextValue());
    const float highShelfQ = 0.52f * highQ.getNextValue() + 0.38f;
    setStageCoefficients (filters.get<1>(),
                          juce::dsp::IIR::ArrayCoefficients<float>::makeHighShelf (sampleRate, highF, highShelfQ, highGain));
}

void TiltEq::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    if (mode == 0)
    {
        filters.process (context);
        return;
    }

    auto block = context.getOutputBlock();
    const size_t numSamples = block.getNumSamples();

    for (size_t start = 0; start < numSamples; start += chunkSize)
    {
        auto chunk = block.getSubBlock (start, juce::jmin ((size_t) chunkSize, numSamples - start));
        updateCoefficients();

        juce::dsp::ProcessContextReplacing<float> low (chunk);
        low.isBypassed = context.isBypassed || filters.isBypassed<0>();
        filters.get<0>().process (low);

        juce::dsp::ProcessContextReplacing<float> high (chunk);
        high.isBypassed = context.isBypassed || filters.isBypassed<1>();
        filters.get<1>().process (high);
    }
}
