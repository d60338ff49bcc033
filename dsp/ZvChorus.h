#pragma once

#include "dsp/Remembered.h"
#include "dsp/RingDelay.h"
#include "dsp/ScratchDryWetMixer.h"
#include "dsp/TempoLfo.h"
#include "dsp/TptOnePole.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

/** Stereo chorus core: a tone filter, a short delay per channel swept by a tempo LFO through a
    rounded triangle, optional feedback, a fixed blend inside the wet path and a dry/wet mixer.
    Processes one or two channels. */
class ZvChorus : public juce::dsp::ProcessorBase
{
public:
    ZvChorus();
    ~ZvChorus() override = default;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

    void setRate (float hz);
    void setDepth (float value);
    void setFeedback (float value);
    void setMix (float value);
    void setSpread (float value);
    void setLowpass (float value);
    void setHighpass (float value);
    void applyParameters();

    /** reset() of a chorus whose line holds nothing but +0 (see advanceSilent): all but the
        clearing of the line, which where it stands makes no difference to what it reads. */
    void resetSilent();

    /** process() of n samples of +0 on `numChannels` channels while it holds nothing but +0
        (which it then gives): the glides, the modulation, the mixer's glide and the line's
        write positions move as there. */
    void advanceSilent (int n, int numChannels) noexcept;

    float getRateHz() const noexcept { return rateHz; }
    float getLfoAmount() const noexcept { return lfoAmount; }
    float getFeedback() const noexcept { return feedback; }
    float getMix() const noexcept { return mix; }
    float getLowpassCutoff() const noexcept { return lowpass.getCutoffFrequency(); }
    float getHighpassCutoff() const noexcept { return highpass.getCutoffFrequency(); }
    TempoLfo& getLfo() noexcept { return lfo; }

    static constexpr int maxDelaySamples = 5000;

private:
    static constexpr int maxChunk = 64;

    /** Whether a setter's new value (for `setting`) leaves every target where it stands, so that
        applyParameters() would change nothing. */
    bool alreadyApplied (float value, float setting) const noexcept;

    /** out[j] = the interpolated read `delays[j]` behind slot pos + 1 + j of the masked ring,
        for delays of at least `len` samples and none longer than `longest`. */
    static void readChunk (const float* ring, int mask, int pos, const float* delays, float* out, int len, float longest) noexcept;

    PhaseShapeTable lfoShape;
    RingDelay delayLine;
    juce::SmoothedValue<float> centreDelaySmoothers[2];
    juce::SmoothedValue<float> lfoAmountSmoother;
    std::vector<juce::SmoothedValue<float>> feedbackSmoothers;
    ScratchDryWetMixer mixer;
    juce::HeapBlock<char> dryStorage;
    std::vector<float> feedbackState;
    juce::AudioBuffer<float> lfoBuffer;
    TptOnePole<float> lowpass;
    TptOnePole<float> highpass;
    TempoLfo lfo;
    double sampleRate = 44100.0;
    float lowpassMaxHz = 8000.0f;
    float samplesPerMs = 44.1f;
    float rateHz = 1.0f;
    float lfoAmount = 0.25f;
    float feedback = 0.0f;
    float mix = 0.5f;
    float centreDelayMs = 7.0f;
    float depthMs = 5.0f;
    bool invertFeedback = false;
    bool targetsAreNumbers = false; // of the last applyParameters(): none was a NaN
};
