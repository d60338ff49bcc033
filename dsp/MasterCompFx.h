#pragma once

#include "dsp/CompressorFx.h"

class MasterData;

/** Compressor stage of the master chain: the unit compressor's core, settings, make-up and mix,
    with an 8 ms output-gain ramp; its meter feeds the master compressor display. */
class MasterCompFx : public juce::dsp::ProcessorBase
{
public:
    explicit MasterCompFx (MasterData* data);
    ~MasterCompFx() override = default;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

    /** Once per block before process while the compressor is on. */
    void setParameters (const CompressorSettings& settings);

    /** Storage for the mixer's dry copy, lent by the owner after prepare. */
    void setCoreScratchBlock (juce::dsp::AudioBlock<float> block) { mixer.setDryBlock (block); }

    /** The master compressor meter (the record held directly in the master data); null for
        none. Set by the owner, not while process runs. */
    void setMeterSink (CompressorMeterSink* sink) noexcept { meterSink = sink; }

    const ZvCompressor& getCore() const noexcept    { return chain.get<0>(); }
    float getOutputGainTarget() const noexcept      { return outputGainTarget; }
    float getWetProportion() const noexcept         { return mixer.getMix(); }

    static constexpr double outputRampSeconds = 0.008;

private:
    juce::dsp::ProcessSpec spec { 44100.0, 0, 0 };
    juce::dsp::ProcessorChain<ZvCompressor, juce::dsp::Gain<float>> chain;
    ScratchDryWetMixer mixer { 64 };
    int meterPeriod = 1024;
    int meterCountdown = 0;
    MasterData* data = nullptr;
    CompressorMeterSink* meterSink = nullptr;
    float outputGainTarget = 1.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MasterCompFx)
};
