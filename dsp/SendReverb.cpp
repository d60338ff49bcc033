#include "dsp/SendReverb.h"

#include <cmath>

namespace
{
    float clampControl (float v) noexcept { return juce::jlimit (0.00001f, 0.999999f, v); }

    float logMap (float u, float lo, float hi) noexcept
    {
        return juce::jmax (std::exp (std::log (lo) + u * (std::log (hi) - std::log (lo))), 20.0f);
    }
}

SendReverbCore::SendReverbCore()
{
    chorus.setFeedback (0.0f);
    chorus.setSpread (1.0f);
    chorus.setMix (1.0f);
    chorus.setRate (3.0f);
    chorus.setDepth (0.7f);
}

void SendReverbCore::updateHighPassCutoff (float u) noexcept
{
    highPassCutoff = logMap (u, highPassRange[0], highPassRange[1]);
    highPassGain = plate_one_pole::gainFor (highPassCutoff, spec.sampleRate);
}

void SendReverbCore::updateLowPassCutoff (float u) noexcept
{
    lowPassCutoff = logMap (u, lowPassRange[0], lowPassTop);
    lowPassGain = plate_one_pole::gainFor (lowPassCutoff, spec.sampleRate);
}

void SendReverbCore::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const juce::dsp::ProcessSpec stereo { spec.sampleRate, spec.maximumBlockSize, 2 };

    diffuser.prepare (stereo);
    tank.prepare (stereo);
    outputGain.prepare (stereo);
    outputGain.setRampDurationSeconds (0.01);
    chorus.prepare (stereo);
    ducker.prepare (stereo);

    lowPassTop = juce::jmin (0.49f * (float) spec.sampleRate, lowPassRange[1]);
    updateLowPassCutoff (lowPassControl.getNextValue());
    // The high-pass follows its control from the start as well: otherwise it would keep the
    // filter's 1000 Hz default until the setting first moves away from 0.1.
    updateHighPassCutoff (highPassControl.getNextValue());

    reset();
}

void SendReverbCore::reset()
{
    const auto steps = (int) std::floor (spec.sampleRate * 0.0004);
    highPassControl.reset (steps);
    lowPassControl.reset (steps);
    chorus.reset();
    std::fill (std::begin (highPassState), std::end (highPassState), 0.0f);
    std::fill (std::begin (lowPassState), std::end (lowPassState), 0.0f);
    diffuser.reset();
    tank.reset();
    outputGain.reset();
    ducker.reset();
}

void SendReverbCore::updateParameters()
{
    const auto& s = settings;
    diffuser.setPreDelay (clampControl (s.preDelay));
    tank.setDamping (clampControl (s.damping));
    tank.setDecay (clampControl (s.decay));

    highPassControl.setTargetValue (clampControl (s.highPass));
    if (highPassControl.isSmoothing())
        updateHighPassCutoff (highPassControl.getNextValue());

    lowPassControl.setTargetValue (clampControl (s.lowPass));
    if (lowPassControl.isSmoothing())
        updateLowPassCutoff (lowPassControl.getNextValue());

    outputGain.setGainDecibels (juce::jlimit (0.0f, 1.0f, s.gain) * 24.0f - 12.0f);

    const auto rateHz = modulationRateHz (s.modRate);
    chorus.setRate (rateHz);

    const auto p = juce::jlimit (0.0f, 1.0f, s.modDepth);
    chorus.setMix (juce::jmin (p, 0.1f)); // wet share 0..0.05, applied by setMix
    tank.setModulation (rateHz, p);
}

void SendReverbCore::processStepMode (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<const float>& sideChain)
{
    // Hosts keep blocks within the prepared size; a longer one is run in pieces of that size.
    const auto maxBlock = (size_t) juce::jmax (1u, spec.maximumBlockSize);
    const auto n = block.getNumSamples();
    for (size_t start = 0; start < n; start += maxBlock)
    {
        const auto len = juce::jmin (maxBlock, n - start);
        const auto sideLen = start < sideChain.getNumSamples() ? juce::jmin (len, sideChain.getNumSamples() - start) : (size_t) 0;
        processPiece (block.getSubBlock (start, len), sideChain.getSubBlock (juce::jmin (start, sideChain.getNumSamples()), sideLen));
    }
}

void SendReverbCore::filterInput (juce::dsp::AudioBlock<float> stereo) noexcept
{
    // The high-pass, then the low-pass, both channels together; the states snap to zero after
    // the block.
    highThenLowPassStereo (highPassGain, highPassState[0], highPassState[1], lowPassGain, lowPassState[0], lowPassState[1],
                           stereo.getChannelPointer (0), stereo.getChannelPointer (1), (int) stereo.getNumSamples());
    for (size_t c = 0; c < 2; ++c)
    {
        juce::dsp::util::snapToZero (highPassState[c]);
        juce::dsp::util::snapToZero (lowPassState[c]);
    }
}

void SendReverbCore::processPiece (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<const float>& sideChain)
{
    if (block.getNumChannels() < 2 || block.getNumSamples() == 0)
        return;

    auto stereo = block.getSubsetChannelBlock (0, 2);
    updateParameters();

    const bool ducking = settings.duckSensitivity > 0.0f;
    if (ducking && sideChain.getNumChannels() > 0 && sideChain.getNumSamples() > 0)
        ducker.computeGain (sideChain); // with the sensitivity and release of the previous block

    juce::dsp::ProcessContextReplacing<float> ctx (stereo);
    filterInput (stereo);
    diffuser.process (ctx);
    chorus.process (ctx);
    tank.process (ctx);
    outputGain.process (ctx);

    if (ducking)
    {
        ducker.setSensitivity (settings.duckSensitivity);
        ducker.setRelease (settings.duckRelease);
        ducker.applyGain (stereo);
        duckingActive = true;
    }
    else if (duckingActive)
    {
        ducker.reset();
        duckingActive = false;
    }
}
