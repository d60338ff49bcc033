#include "dsp/MasterEq.h"

using Coeffs = juce::dsp::IIR::ArrayCoefficients<float>;

EQ3::EQ3()
{
    setStageCoefficients (filters.get<0>(), Coeffs::makeLowShelf (44100.0, 119.0f, 0.75f, 1.0f));
    setStageCoefficients (filters.get<1>(), Coeffs::makePeakFilter (44100.0, 1100.0f, 0.7f, 1.0f));
    setStageCoefficients (filters.get<2>(), Coeffs::makeHighShelf (44100.0, 4890.0f, 0.75f, 1.0f));
}

void EQ3::setParameters (float hf, float hg, float mf, float mg, float lf, float lg)
{
    auto clampValue = [] (float v) { return juce::jlimit (1.0e-8f, 0.999999f, v); };

    lowGain.setTargetValue (clampValue (lg));
    lowFreq.setTargetValue (clampValue (lf));
    if (lowGain.isSmoothing() || lowFreq.isSmoothing())
        mode = 1;

    midGain.setTargetValue (clampValue (mg));
    midFreq.setTargetValue (clampValue (mf));
    if (midGain.isSmoothing() || midFreq.isSmoothing())
        mode = 1;

    highGain.setTargetValue (clampValue (hg));
    highFreq.setTargetValue (clampValue (hf));
    if (highGain.isSmoothing() || highFreq.isSmoothing())
        mode = 1;

    firstUpdatePending = false;
}

void EQ3::updateLowBand() noexcept
{
    const auto f = juce::jmax (20.0f, logFrequencyMap (lowFreq.getNextValue(), lowRange[0], lowRange[1]));
    const auto g = gainMap12dB (lowGain.getNextValue());
    setStageCoefficients (filters.get<0>(), Coeffs::makeLowShelf (spec.sampleRate, f, 0.75f, g));
}

void EQ3::updateMidBand() noexcept
{
    const auto f = juce::jmax (20.0f, logFrequencyMap (midFreq.getNextValue(), midRange[0], midRange[1]));
    const auto g = gainMap12dB (midGain.getNextValue());
    setStageCoefficients (filters.get<1>(), Coeffs::makePeakFilter (spec.sampleRate, f, 0.71f, g));
}

void EQ3::updateHighBand() noexcept
{
    const auto f = juce::jlimit (20.0f, highShelfCeiling,
                                 logFrequencyMap (highFreq.getNextValue(), highRange[0], highRange[1]));
    const auto g = gainMap12dB (highGain.getNextValue());
    setStageCoefficients (filters.get<2>(), Coeffs::makeHighShelf (spec.sampleRate, f, 0.75f, g));
}

void EQ3::updateGlidingBands() noexcept
{
    if (lowGain.isSmoothing() || lowFreq.isSmoothing())
        updateLowBand();
    if (midGain.isSmoothing() || midFreq.isSmoothing())
        updateMidBand();
    if (highGain.isSmoothing() || highFreq.isSmoothing())
        updateHighBand();
}

void EQ3::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    if (mode == 0)
    {
        filters.process (context);
        return;
    }

    auto block = context.getOutputBlock();
    const auto n = block.getNumSamples();

    if (context.isBypassed)
    {
        if (context.getInputBlock() != block)
            block.copyFrom (context.getInputBlock());
        return;
    }

    if (context.getInputBlock() != block)
        block.copyFrom (context.getInputBlock());

    for (size_t pos = 0; pos < n; pos += chunkSize)
    {
        updateGlidingBands();

        auto chunk = block.getSubBlock (pos, juce::jmin ((size_t) chunkSize, n - pos));
        juce::dsp::ProcessContextReplacing<float> c0 (chunk);
        c0.isBypassed = filters.isBypassed<0>();
        filters.get<0>().process (c0);
        juce::dsp::ProcessContextReplacing<float> c1 (chunk);
        c1.isBypassed = filters.isBypassed<1>();
        filters.get<1>().process (c1);
        juce::dsp::ProcessContextReplacing<float> c2 (chunk);
        c2.isBypassed = filters.isBypassed<2>();
        filters.get<2>().process (c2);
    }
}

void EQ3::jumpSmoothersToTargets() noexcept
{
    for (auto* s : { &lowGain, &midGain, &highGain, &lowFreq, &midFreq, &highFreq })
        s->setCurrentAndTargetValue (s->getTargetValue());
}

void EQ3::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    filters.prepare (spec);

    const auto upper = juce::jmin (0.499f * (float) spec.sampleRate, 20000.0f);
    lowRange[1] = midRange[1] = highRange[1] = upper;

    const auto steps = (int) std::floor (spec.sampleRate * 0.0005);
    for (auto* s : { &lowGain, &midGain, &highGain, &lowFreq, &midFreq, &highFreq })
        s->reset (steps);
    jumpSmoothersToTargets();

    // Once settings have arrived, the bands are retuned for the new rate here: they are only
    // recomputed while gliding, and after this jump nothing glides.
    if (! firstUpdatePending)
    {
        updateLowBand();
        updateMidBand();
        updateHighBand();
    }
}

void EQ3::reset()
{
    filters.reset();
    jumpSmoothersToTargets();
}
