#pragma once

#include "CurveFilterHelpers.h"

/** Tilts the spectrum around a pivot frequency with a low shelf and a high shelf whose gains
    move in opposite directions (tilt 0.5 is flat, 0 gives +12 dB below and -12 dB above the
    pivot, 1 the reverse). Once any setting has moved, the block is processed in chunks of up
    to 64 samples with the coefficients recomputed before each chunk while the settings glide. */
class TiltEq : public juce::dsp::ProcessorBase
{
public:
    TiltEq();
    ~TiltEq() override;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

    /** Q, tilt and pivot frequency as control values 0..1; called once per block before process
        while the stage is on. */
    void setParameters (float qValue, float tiltValue, float frequencyValue);

    float getFrequencyCeiling() const noexcept { return frequencyCeiling; }

    /** True from reset until a block is processed: the filter memories hold +0. */
    bool isClear() const noexcept { return clear; }
    /** For a stage that isClear(): process() of numSamples of +0 (it gives +0), without the
        samples: the glides and the coefficients move as they would. */
    void processSilence (size_t numSamples) noexcept;

private:
    /** A biquad in JUCE's IIR filter form: a0 divided out, transposed direct form II. */
    struct Shelf
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        void set (const std::array<float, 6>& raw) noexcept;
    };

    void updateCoefficients();
    bool glides() const noexcept;
    /** Both shelves over both channels of a piece, then the filter memories snapped to zero
        below 1e-8 (as each of JUCE's filters does at the end of a call). A bypassed piece keeps
        its samples while the memories run on. */
    void runShelves (juce::dsp::AudioBlock<float>& piece, bool bypassed) noexcept;

    juce::dsp::ProcessSpec spec { 44100.0, 0, 0 };
    int mode = 0;
    bool firstUpdatePending = true;
    bool clear = true;
    const float highShelfCeiling = 22050.0f;
    Shelf lowShelf, highShelf;
    // Filter memories: [memory][shelf][channel] (shelf 0 low, 1 high).
    float memory[2][2][2] {};
    // The six glide values of the last coefficient update (NaN: none since prepare).
    float lastValues[6] {};
    float frequencyFloor = 50.0f;
    float frequencyCeiling = 12000.0f;
    juce::SmoothedValue<float> lowTilt, highTilt, lowFrequency, highFrequency, lowQ, highQ;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TiltEq)
};
