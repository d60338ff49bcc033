#pragma once

#include "ScratchDryWetMixer.h"
#include "dsp/LinearGlide.h"
#include "dsp/Remembered.h"
#include "dsp/SmoothGain.h"
#include "dsp/TptOnePole.h"

/** Settings of the unit drive (control values 0..1; type 0 OverDrive, 1 Distortion,
    2 Saturation). */
struct DriveSettings
{
    float mix = 1.0f;
    float outputGain = 0.5f;
    float amount = 0.0f;
    int type = 0;
};

/** The unit drive: one of three waveshapers with a per-sample gliding amount, an output gain
    and a dry/wet mix. Types outside 0..2 leave the signal unshaped. */
class ZvOdDist : public juce::dsp::ProcessorBase
{
public:
    ZvOdDist();
    ~ZvOdDist() override;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

    /** Once per block before process while the stage is on. */
    void setParameters (const DriveSettings& settings);

    void setCoreScratchBlock (juce::dsp::AudioBlock<float> block) { mixer.setDryBlock (block); }

    /** True from reset until a block is processed, while the mixer holds nothing either: the
        filters' memories hold +0. */
    bool isClear() const noexcept { return clear && mixer.isClear(); }
    /** For a stage that isClear(): process() of numSamples of +0 over numChannels (every curve
        gives +0 for +0), without the samples: the glides and the mixer move as they would. */
    void processSilence (size_t numChannels, size_t numSamples) noexcept;

    /** The OverDrive and Saturation curves for an amount b (exposed for the tests). */
    static float overdrive (float x, float b) noexcept;
    static float saturate (float x, float b) noexcept;

private:
    /** The OverDrive curve's w and its divisor sin (w limited) for an amount b. */
    struct OverdriveCurve
    {
        float w, divisor;
        explicit OverdriveCurve (float b) noexcept;
        /** The same curve, its divisor's sine taken from `sine` when the width is the last one's. */
        OverdriveCurve (float b, Remembered& sine) noexcept;
    };

    /** Shapes a piece; with a gain other than nullptr, multiplies each shaped sample by it (the
        output gain while it stands still). */
    void shapeChunk (juce::dsp::AudioBlock<float>& block, const float* gain);

    float sampleRate = 44100.0f;
    int type = 0;
    bool clear = true;
    LinearGlide amount[2];
    Remembered overdriveSine[2]; // each channel's curve divisor while its amount stands still
    TptOnePole<float> highPass, lowPass;
    juce::AudioBuffer<float> workBuffer;
    SmoothGain outputGain;
    ScratchDryWetMixer mixer; // no dry delay: the shaping adds no latency

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZvOdDist)
};
