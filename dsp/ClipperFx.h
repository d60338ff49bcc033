#pragma once

#include "dsp/Remembered.h"
#include "dsp/SmoothGain.h"
#include "dsp/ScratchDryWetMixer.h"
#include "dsp/ZvClip.h"
#include "dsp/TptOnePole.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

/** Clipper stage of the master chain: drive gain, clip core and tone low-pass in series, with a
    dry/wet mix whose dry path is delayed by the oversampler's latency. */
class ClipperFx : public juce::dsp::ProcessorBase
{
public:
    ClipperFx();
    ~ClipperFx() override = default;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

    /** Mix, tone and drive as control values 0..1 and the clip type (0..3); once per block
        before process while the clipper is on. */
    void setParameters (float mix, float tone, float drive, int type);

    /** Storage for the mixer's dry copy, lent by the owner after prepare. */
    void setCoreScratchBlock (juce::dsp::AudioBlock<float> block) { mixer.setDryBlock (block); }

    float getToneCutoff() const noexcept { return stages.get<2>().getCutoffFrequency(); }
    float getToneUpperBound() const noexcept { return toneRange[1]; }
    float getWetProportion() const noexcept { return mixer.getMix(); }
    float getDryDelay() const noexcept { return mixer.getDryDelay(); }
    const ZvClip& getClip() const noexcept { return stages.get<1>(); }

    /** True from reset until a block is processed, while the mixer's dry delay holds nothing
        either: the oversampler's, the clip's and the tone filter's memories hold +0. */
    bool isClear() const noexcept { return clear && mixer.isClear(); }
    /** For a stage that isClear(): process() of numSamples of +0 over numChannels (every curve
        gives +0 for +0), without the samples: the ramps and the mixer move as they would. */
    void processSilence (size_t numChannels, size_t numSamples) noexcept;

private:
    void updateToneCutoff (float value) noexcept;

    juce::dsp::ProcessSpec spec { 44100.0, 0, 0 };
    juce::dsp::ProcessorChain<SmoothGain, ZvClip, TptOnePole<float>> stages;
    ScratchDryWetMixer mixer { 64 };
    Remembered wetShare;
    bool clear = true;
    juce::SmoothedValue<float> tone { 0.99f };
    // The settings setParameters() last applied (forgotten by prepare and reset).
    struct Applied
    {
        float mix = 0.0f, tone = 0.0f, drive = 0.0f;
        int type = 0;
    } applied;
    bool appliedKnown = false;
    float toneRange[2] { 100.0f, 21000.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClipperFx)
};
