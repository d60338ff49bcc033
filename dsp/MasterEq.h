#pragma once

#include "dsp/CurveFilterHelpers.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <vector>

/** Three-band EQ of the master chain: low shelf, peak and high shelf, each with a frequency and
    a +-12 dB gain control. While a band's controls glide, its coefficients are recomputed every
    64 samples.

    The coefficients live in the filter chain (the editor's displays read them there); the audio
    runs through the three biquads in one loop of its own, two channels side by side in the lanes
    of one vector, with the arithmetic of JUCE's IIR filter per lane and its snapping of the
    states at the end of each processed piece, so the output has the bits of the chain's own
    processing. */
class EQ3 : public juce::dsp::ProcessorBase
{
public:
    EQ3();
    ~EQ3() override = default;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

    /** Control values 0..1 in this order: high frequency, high gain, mid frequency, mid gain,
        low frequency, low gain. Called once per block before process while the EQ is on. */
    void setParameters (float highFreq, float highGain, float midFreq, float midGain, float lowFreq, float lowGain);

    int getMode() const noexcept { return mode; }

    /** True from reset until a block is processed: the biquads' states hold +0. */
    bool isClear() const noexcept { return clear; }
    /** For an EQ that isClear(): process() of numSamples of +0 (it gives +0), without the
        samples: the glides and the coefficients move as they would. */
    void processSilence (size_t numSamples) noexcept;
    IirFilterTriple& getFilters() noexcept { return filters; }

    static constexpr int chunkSize = 64;

private:
    void updateLowBand() noexcept;
    void updateMidBand() noexcept;
    void updateHighBand() noexcept;
    void updateGlidingBands() noexcept;
    void jumpSmoothersToTargets() noexcept;
    void runBiquads (const juce::dsp::AudioBlock<float>& block, bool bypassAll) noexcept;

    using Lanes = float __attribute__ ((vector_size (16)));
    struct PairState
    {
        std::array<Lanes, 3> s1 {}, s2 {};
    };
    std::vector<PairState> states;

    juce::dsp::ProcessSpec spec { 44100.0, 0, 0 };
    int mode = 0;
    bool firstUpdatePending = true;
    float lastControls[6] {};
    bool clear = true;
    float highShelfCeiling = 22050.0f;
    IirFilterTriple filters;
    float lowRange[2] { 20.0f, 20000.0f };
    float midRange[2] { 20.0f, 20000.0f };
    float highRange[2] { 20.0f, 20000.0f };
    juce::SmoothedValue<float> lowGain, midGain, highGain;
    juce::SmoothedValue<float> lowFreq, midFreq, highFreq;
};
