#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

/** Phase generator of the modulated effects: writes phases in cycles (0..1), never waveform
    values. The owner sets the rate (cycles per sample) and the stereo offset per block, asks for
    a block of phases and shapes them itself. Allocates nothing. */
class TempoLfo
{
public:
    TempoLfo();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();

    /** New phase increment in cycles per sample (owners pass |Hz| x inverseSampleRate). */
    void setRate (float incrementPerSample);
    /** Phase offset of channel 1 against channel 0, in cycles. */
    void setStereoOffset (float cycles);
    bool setSynced (float value);
    float setBpm (float value);

    /** Fills channel 0 (and channel 1 when the block has exactly two channels) with numSamples
        phases from the block's start. */
    void render (juce::dsp::AudioBlock<float> block, int numSamples);

    bool synced = false;
    juce::SmoothedValue<float> rate;
    juce::SmoothedValue<float> stereoOffset;
    juce::SmoothedValue<float> phaseOffset;
    float sampleRate = 48000.0f;
    float inverseSampleRate = 1.0f / 48000.0f;
    float samplesPerBeat = 24000.0f;
    float bpm = 120.0f;
    float phase = 0.0f;
    float rateRampSeconds = 0.0003f;
    float steadyIncrement = 0.0f;
};

/** Scales a pair of modulation channels by an amount that may glide: sample by sample while it
    moves, one vector multiply once it stands still (the same values either way). */
inline void scaleByGlidingAmount (juce::SmoothedValue<float>& amount, float* a, float* b, int n) noexcept
{
    if (amount.isSmoothing())
    {
        for (int i = 0; i < n; ++i)
        {
            const auto g = amount.getNextValue();
            a[i] *= g;
            b[i] *= g;
        }
        return;
    }

    juce::FloatVectorOperations::multiply (a, amount.getTargetValue(), n);
    juce::FloatVectorOperations::multiply (b, amount.getTargetValue(), n);
}
