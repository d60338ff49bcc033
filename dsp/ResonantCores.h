#pragma once

// Two resonant building blocks for filter and resonator engines: a four-pole ladder with a
// saturating input and feedback path and a stereo cutoff spread, and a comb resonator tuned to a
// note. Neither allocates after prepare; both handle one or two channels.

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

/** A four-pole ladder: the output mixes the shaped input and the four pole outputs by the tap
    weights; the second channel can run `spread` octaves above or below the first. The owner sets
    the gains, the tap weights, the cutoff range, `cutoff` and `spread` (then updateCutoff), the
    resonance target and the saturation curve `shaper`. */
class SpreadLadderFilter
{
public:
    SpreadLadderFilter();

    void prepare (double sampleRate);
    void updateCutoff() noexcept;
    void reset() noexcept;
    float processSample (float x, int channel) noexcept;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    float inputGain = 1.0f;
    float feedbackGain = 1.0f;
    float inputLevel = 1.0f;
    float feedbackLevel = 1.0f;
    float feedbackCompensation = 0.0f;
    float maxCutoff = 20000.0f, minCutoff = 20.0f;
    std::array<std::array<float, 5>, 2> stageStates {};
    std::array<float, 5> tapWeights { 0.0f, 0.0f, 0.0f, 0.0f, 1.0f };
    juce::SmoothedValue<float> poleCoefficient { 0.0f }, spreadPoleCoefficient { 0.0f };
    juce::SmoothedValue<float> resonance { 0.0f };
    float resonanceNow = 0.0f;
    std::array<float, 2> channelCoefficients {};
    juce::dsp::LookupTableTransform<float> shaper;
    float cutoff = 1000.0f;
    float spread = 0.0f;
    float radiansPerHz = -6.2831855f / 44100.0f;
    bool enabled = true;
    int mode = 0;
};

/** A plucked-string style resonator: the input feeds a delay line one period of the note long;
    the delayed signal returns through a damping low-pass and a 50 Hz loop filter with the gain
    that makes the ring fall by 60 dB over `decaySeconds`. */
class TunedResonator
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec);
    /** A note in semitones: note 0 is 130.81 Hz, note 21 is 440 Hz. */
    void setNote (float note);
    void setDecaySeconds (float seconds);
    /** The damping of the loop, 0 (none) .. below 1. */
    void setDamping (float amount);
    void updateFeedback();
    void reset();
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    float getFrequency() const noexcept { return frequency; }
    float getDelaySamples() const noexcept { return delaySamples; }
    float getFeedbackGain() const noexcept { return feedbackGain; }

private:
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> delayLine;
    juce::dsp::FirstOrderTPTFilter<double> pitchSmoother;
    juce::dsp::FirstOrderTPTFilter<float> toneFilter; // prepared and reset, not in the signal path
    juce::dsp::FirstOrderTPTFilter<float> loopFilter;
    juce::SmoothedValue<float> feedbackSmoother { 0.0f }, dampingSmoother { 0.0f };
    bool noteIsSet = false;
    float note = 0.0f, frequency = 130.81f, delaySamples = 0.0f, decaySeconds = 1.0f, feedbackGain = 0.0f;
    std::array<double, 2> delayTarget {};
    std::array<float, 2> loopState {};
};
