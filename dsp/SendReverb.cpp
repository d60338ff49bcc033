#include "dsp/SendReverb.h"
#include "dsp/VectorClones.h"

#include <cmath>
#include <utility>

namespace
{
float clampControl (float v) noexcept
{
    return juce::jlimit (0.00001f, 0.999999f, v);
}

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
    clear = true; // every line made anew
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
    // A clear reverb's rings hold +0 already: clearing them again (at every transport start)
    // would only cost the memory traffic.
    if (clear)
        chorus.resetSilent();
    else
        chorus.reset();
    std::fill (std::begin (highPassState), std::end (highPassState), 0.0f);
    std::fill (std::begin (lowPassState), std::end (lowPassState), 0.0f);
    if (clear)
    {
        diffuser.resetSilent();
        tank.resetSilent();
    }
    else
    {
        diffuser.reset();
        tank.reset();
    }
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

    const auto rateHz = rateCurve (s.modRate, [] (float v) { return modulationRateHz (v); });
    chorus.setRate (rateHz);

    const auto p = juce::jlimit (0.0f, 1.0f, s.modDepth);
    chorus.setMix (juce::jmin (p, 0.1f)); // wet share 0..0.05, applied by setMix
    tank.setModulation (rateHz, p);
}

template <typename Piece>
void SendReverbCore::forEachPiece (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<const float>& sideChain, Piece&& piece)
{
    forEachPreparedPiece (block, sideChain, (size_t) juce::jmax (1u, spec.maximumBlockSize), std::forward<Piece> (piece));
}

void SendReverbCore::processStepMode (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<const float>& sideChain)
{
    forEachPiece (block, sideChain,
                  [this] (juce::dsp::AudioBlock<float> b, const juce::dsp::AudioBlock<const float>& side) { processPiece (b, side); });
}

void SendReverbCore::processSilent (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<const float>& sideChain, bool running)
{
    jassert (clear);
    forEachPiece (block, sideChain,
                  [this, running] (juce::dsp::AudioBlock<float> b, const juce::dsp::AudioBlock<const float>& side)
                  { silentPiece (b, side, running); });
}

void SendReverbCore::filterInput (juce::dsp::AudioBlock<float> stereoIn) noexcept
{
    zvVectorCloned (
        [this] (juce::dsp::AudioBlock<float> stereo) ZV_LAMBDA_ALWAYS_INLINE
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
        },
        stereoIn);
}

void SendReverbCore::duckLevel (const juce::dsp::AudioBlock<const float>& sideChain)
{
    if (settings.duckSensitivity > 0.0f && sideChain.getNumChannels() > 0 && sideChain.getNumSamples() > 0)
        ducker.computeGain (sideChain); // with the sensitivity and release of the previous block
}

void SendReverbCore::duckGain (juce::dsp::AudioBlock<float>* wet)
{
    if (settings.duckSensitivity > 0.0f)
    {
        ducker.setSensitivity (settings.duckSensitivity);
        ducker.setRelease (settings.duckRelease);
        if (wet != nullptr)
            ducker.applyGain (*wet);
        duckingActive = true;
    }
    else if (duckingActive)
    {
        ducker.reset();
        duckingActive = false;
    }
}

void SendReverbCore::processPiece (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<const float>& sideChain)
{
    if (block.getNumChannels() < 2 || block.getNumSamples() == 0)
        return;

    clear = false;
    auto stereo = block.getSubsetChannelBlock (0, 2);
    updateParameters();
    duckLevel (sideChain);

    juce::dsp::ProcessContextReplacing<float> ctx (stereo);
    filterInput (stereo);
    diffuser.process (ctx);
    chorus.process (ctx);
    tank.process (ctx);
    outputGain.process (ctx);
    duckGain (&stereo);
}

void SendReverbCore::silentPiece (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<const float>& sideChain, bool running)
{
    // processPiece step by step for an input of +0 into a clear reverb: the filters, the
    // diffuser, the chorus and the tank give +0 and write +0 where +0 stands (where a ring
    // stands makes no difference to what it reads), and the output gain and the ducking scale
    // it by gains of at least 0. What keeps time is stepped the same way, a gliding output gain
    // on the block of +0 itself; while the transport stands, only what a reset at its start
    // keeps (the glides of the settings and the tank's modulation).
    if (block.getNumChannels() < 2 || block.getNumSamples() == 0)
        return;

    auto stereo = block.getSubsetChannelBlock (0, 2);
    const auto n = (int) stereo.getNumSamples();
    updateParameters();
    if (running)
        duckLevel (sideChain);

    tank.advanceSilent (n, running);
    if (running)
    {
        diffuser.advanceSilent (n);
        chorus.advanceSilent (n, 2);
        if (outputGain.isSmoothing())
            outputGain.process (juce::dsp::ProcessContextReplacing<float> (stereo));
    }
    duckGain (nullptr);
}
