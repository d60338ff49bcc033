/*
 * Runs a block in place through the compressor core and an output gain, mixes the untouched signal
 * back in and reports levels to an optional meter sink. setParameters() sets the core, the mix and
 * the gain target that process() then glides towards. prepare() comes first, as it hands over the
 * sample rate and the ramp time.
 */
#include "dsp/MasterCompFx.h"

MasterCompFx::MasterCompFx (MasterData* dataIn)
    : data (dataIn)
{
    mixer.setMixingRule (ScratchDryWetMixer::squareRoot3dB);
    mixer.setRampSeconds (0.05);
    chain.setBypassed<0> (false);
    chain.setBypassed<1> (false);
}

void MasterCompFx::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    chain.get<0>().prepare (spec);

    auto& output = chain.get<1>();
    output.prepare (spec);
    output.reset();

    mixer.prepare (spec);

    if (meterSink != nullptr)
        meterSink->pushLevel (0.0f);

    output.setRampDurationSeconds (outputRampSeconds);
    reset();
}

void MasterCompFx::reset()
{
    chain.get<0>().reset();
    chain.get<1>().reset(); // jumps to the target gain
    mixer.reset();

    if (meterSink != nullptr)
        meterSink->clearMeter();
}

void MasterCompFx::setParameters (const CompressorSettings& s)
{
    auto& core = chain.get<0>();
    core.setParameters (juce::jlimit (1e-5f, 0.999999f, s.threshold),
                        juce::jlimit (1e-5f, 0.999999f, s.ratio),
                        s.attack, s.release);

    mixer.setWetMixProportion (s.mix < 1e-7f ? 1e-7f : juce::jmin (s.mix, 0.9999999f));

    float makeUp = 1.0f;
    if (s.autoMakeUp)
    {
        // Ratio and threshold are read back from the core, so core.setParameters() must run first.
        // Ratio 4 and threshold gain 0.1 give 0.75 x 10 x 0.5 = 3.75; threshold gain 0.5 gives
        // 0.75, raised to 1 so that make-up never attenuates.
        const float m = (1.0f - 1.0f / core.getRatio()) * (1.0f / core.getThresholdGain()) * 0.5f;
        makeUp = m < 1.0f ? 1.0f : juce::jmin (m, 20.0f);
    }

    outputGainTarget = gainMap12dB (juce::jlimit (1e-8f, 1.0f, s.outputGain)) * makeUp;
    chain.get<1>().setGainLinear (outputGainTarget);
}

void MasterCompFx::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    if (context.isBypassed)
        return; // in place: the block already holds the input

    auto block = context.getOutputBlock();
    const int n = (int) block.getNumSamples();

    // The dry copy has to be taken before the chain overwrites the block.
    mixer.pushDrySamples (block);
    chain.process (context);
    mixer.mixWetSamples (block);

    const auto& core = chain.get<0>();
    if (meterSink != nullptr)
        meterSink->pushLevel (core.getBlockInputPeak() * 0.65f);

    meterCountdown -= n;
    if (meterCountdown <= 0)
    {
        // Adding the period keeps the overshoot, so 512-sample blocks settle at one report every
        // second block.
        meterCountdown += meterPeriod;
        if (meterSink != nullptr)
            meterSink->setGainReduction (1.0f - core.getBlockMaximumGain());
    }
}
