#pragma once

#include "model/CompressorMeterSink.h"
#include "CurveFilterHelpers.h"
#include "ScratchDryWetMixer.h"
#include "dsp/Remembered.h"
#include "dsp/SmoothGain.h"

class MasterData;

/** Compressor core: peak detector with instant attack, hard-knee gain computer and a gain
    smoother with separate attack (gain falling) and release (gain rising), applied in place.
    Reports the block's input peak and highest gain for the meters. */
class ZvCompressor : public juce::dsp::ProcessorBase
{
public:
    ZvCompressor();
    ~ZvCompressor() override = default;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

    /** Control values 0..1; called once per block. Each control glides over 1 ms, one step per
        call, and its derived values are recomputed only while it glides. */
    void setParameters (float threshold, float ratio, float attack, float release);

    /** True while no control glides and no recomputation is due: setParameters() with the
        targets it has then changes nothing. */
    bool isSettled() const noexcept
    {
        return ! thresholdForced && ! thresholdValue.isSmoothing() && ! ratioValue.isSmoothing() && ! attackValue.isSmoothing()
               && ! releaseValue.isSmoothing();
    }

    float getThresholdGain() const noexcept { return thresholdGain; }
    float getRatio() const noexcept { return ratio; }
    float getBlockInputPeak() const noexcept { return blockInputPeak; }
    float getBlockMaximumGain() const noexcept { return blockMaximumGain; }

    /** True while the detector's envelope is 0 and the gain 1: a block of +0 then leaves them so
        and passes as it is. */
    bool isClear() const noexcept { return envelope == 0.0f && gain == 1.0f; }
    /** For a core that isClear(): process() of numSamples of +0 over numChannels, without the
        samples (the meters' block values as it leaves them). */
    void processSilence (size_t numChannels, size_t numSamples) noexcept;

    /** The release (ms) runs from shortestReleaseMs along the exponential curve over
        releaseSpanMs: the gain's time constant in which it covers 63 % of its way back to unity
        once the envelope has fallen below the threshold. The parameter's text shows it too. */
    static constexpr float shortestReleaseMs = 8.5f;
    static constexpr float releaseSpanMs = 1191.5f;

    /** The detector value of a stereo sample pair (the larger magnitude of the two). */
    static float detectorValue (float left, float right) noexcept { return juce::jmax (std::abs (left), std::abs (right)); }

private:
    void computeThreshold (float v);
    void computeRatio (float v);
    void computeAttack (float v);
    void computeRelease (float v);
    void processChunk (juce::dsp::AudioBlock<float>& block);

    float timeConstant = -1.0023935f; // ln 0.367: a state covers 63.3 % of a step in n samples
    float sampleRate = 44100.0f;
    juce::SmoothedValue<float> thresholdValue { 1.0f }, attackValue { 0.0f }, releaseValue { 0.0f }, ratioValue { 0.0f };
    bool thresholdForced = false;
    float thresholdGain = 1.0f;
    float ratio = 3.0f;
    float inverseRatio = 1.0f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float envelope = 0.0f;
    float fastReleaseCoefficient = 0.0f;
    float exponent = 0.0f;
    float thresholdFactor = 0.0f;
    float gain = 1.0f;
    float blockInputPeak = 0.0f;
    float blockMaximumGain = 0.0f;
    juce::dsp::LookupTableTransform<float> curveTable;
    juce::HeapBlock<char> detectorStorage;
    juce::dsp::AudioBlock<float> detectorBlock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZvCompressor)
};

/** Settings of the compressor insert, control values 0..1. */
struct CompressorSettings
{
    bool autoMakeUp = false;
    float mix = 1.0f;
    float outputGain = 0.5f;
    float release = 0.43f;
    float attack = 0.15f;
    float ratio = 0.552f;
    float threshold = 0.8728f;
};

/** The compressor insert: the core, an output gain with optional automatic make-up, a dry/wet
    mix (square-root rule) and the meter feed for the editor's compressor display. */
class CompressorFx : public juce::dsp::ProcessorBase
{
public:
    /** outputRampSeconds: the output gain's ramp (5 ms in a unit's chain, 8 ms in the master chain). */
    CompressorFx (MasterData* data, int index, double outputRampSeconds = (double) 0.005f);
    ~CompressorFx() override = default;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

    /** Once per block before process while the stage is on. */
    void setParameters (const CompressorSettings& settings);

    /** Storage for the mixer's dry copy, lent by the owner after prepare. */
    void setCoreScratchBlock (juce::dsp::AudioBlock<float> block) { mixer.setDryBlock (block); }

    /** Where the levels and the gain reduction go; null for none. Set by the owner, not while
        process runs. */
    void setMeterSink (CompressorMeterSink* sink) noexcept { meterSink = sink; }

    /** True in a step unit's chain (meters to the unit's records), false for a grid track. */
    void setStepUnitRole (bool isStepUnit) noexcept { stepUnitRole = isStepUnit; }
    bool isStepUnitRole() const noexcept { return stepUnitRole; }
    int getIndex() const noexcept { return index; }

    const ZvCompressor& getCore() const noexcept { return chain.get<0>(); }
    float getOutputGainTarget() const noexcept { return outputGainTarget; }
    float getWetProportion() const noexcept { return mixer.getMix(); }

    /** True while the core, the mixer's dry delay and so the whole stage hold nothing but +0. */
    bool isClear() const noexcept { return getCore().isClear() && mixer.isClear(); }
    /** For a stage that isClear(): process() of numSamples of +0 over numChannels (it gives +0),
        without the samples: the ramps, the mixer's positions and the meters move as they would. */
    void processSilence (size_t numChannels, size_t numSamples) noexcept;

private:
    void feedMeters (int numSamples) noexcept;

    juce::dsp::ProcessSpec spec { 44100.0, 0, 0 };
    int index = 0;
    double outputRamp = (double) 0.005f;
    bool stepUnitRole = false;
    juce::dsp::ProcessorChain<ZvCompressor, SmoothGain> chain;
    ScratchDryWetMixer mixer;
    int meterPeriod = 1024;
    int meterCountdown = 0;
    CompressorMeterSink* meterSink = nullptr;
    float outputGainTarget = 1.0f;
    Remembered outputLevel;
    // The settings setParameters() last applied, while applying them again would change nothing
    // (forgotten by prepare and reset).
    CompressorSettings applied;
    bool appliedKnown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompressorFx)
};
