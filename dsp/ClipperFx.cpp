#include "dsp/ClipperFx.h"
#include "dsp/CurveFilterHelpers.h"
#include "dsp/VectorClones.h"

ClipperFx::ClipperFx()
{
    stages.get<2>().setType (juce::dsp::FirstOrderTPTFilterType::lowpass);
    mixer.setMixingRule (ScratchDryWetMixer::squareRoot3dB);
    mixer.setRampSeconds (0.05);
}

void ClipperFx::updateToneCutoff (float value) noexcept
{
    const auto hz = juce::jmax (20.0f, logFrequencyMap (value, toneRange[0], toneRange[1]));
    stages.get<2>().setCutoffFrequency (hz);
}

void ClipperFx::setParameters (float mix, float toneValue, float drive, int type)
{
    // Settings equal (by ==, as the targets compare them) to those of the last call, with the
    // tone no longer gliding, set every stage to what it holds: left as they stand (the master
    // chain gives them twice a block, and settings mostly stand).
    if (appliedKnown && ! tone.isSmoothing() && mix == applied.mix && toneValue == applied.tone && drive == applied.drive
        && type == applied.type)
        return;
    applied = { mix, toneValue, drive, type };
    appliedKnown = true;

    tone.setTargetValue (toneValue);
    if (tone.isSmoothing())
        updateToneCutoff (tone.getNextValue());

    stages.get<0>().setGainDecibels (12.0f * drive);
    stages.get<1>().setType (type);
    mixer.setWetMixProportion (
        wetShare (mix, [] (float m) { return juce::jlimit (0.0f, 1.0f, std::pow (juce::jlimit (0.0f, 1.0f, m), 1.5f)); }));
}

void ClipperFx::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    toneRange[1] = juce::jmin (0.49f * (float) spec.sampleRate, 21000.0f);
    tone.reset ((int) std::floor (spec.sampleRate * 0.0004));

    mixer.prepare (spec);

    auto& drive = stages.get<0>();
    drive.prepare (spec);
    drive.reset();

    stages.get<1>().prepare (spec);
    stages.get<2>().prepare (spec);
    updateToneCutoff (tone.getCurrentValue());

    mixer.setDryDelay ((float) (int) stages.get<1>().getLatencyInSamples());
    drive.setRampDurationSeconds (0.005);
    reset();
}

void ClipperFx::reset()
{
    appliedKnown = false;
    stages.get<0>().reset();
    stages.get<1>().reset();
    stages.get<2>().reset();
    clear = true;
}

void ClipperFx::processSilence (size_t numChannels, size_t numSamples) noexcept
{
    jassert (isClear());
    if (mixer.isFullyWet())
        mixer.skipSilence (numChannels, numSamples);
    else
        mixer.pushAndMixSilence (numChannels, numSamples);
    stages.get<0>().advanceSilent (numSamples);
}

void ClipperFx::process (const juce::dsp::ProcessContextReplacing<float>& contextIn)
{
    zvVectorCloned (
        [this] (const juce::dsp::ProcessContextReplacing<float>& context) ZV_LAMBDA_ALWAYS_INLINE
        {
            if (context.isBypassed)
                return; // in place: the block already holds the input

            clear = false;
            auto block = context.getOutputBlock();
            if (mixer.isFullyWet())
            {
                // Fully wet: nothing of the dry copy would reach the output.
                mixer.skipDrySamples (block);
                stages.process (context);
                return;
            }

            mixer.pushDrySamples (block);
            stages.process (context);
            mixer.mixWetSamples (block);
        },
        contextIn);
}
