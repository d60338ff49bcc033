#pragma once

// The plate reverb on the reverb send bus: high-pass, low-pass, the plate's input diffuser, a
// chorus that gives the two tank inputs different slow modulation, the plate's tank, an output
// gain of -12..+12 dB and ducking against the dry signal.

#include "dsp/PlateReverb.h"
#include "dsp/Remembered.h"
#include "dsp/SmoothGain.h"
#include "dsp/SendDelayBlocks.h"
#include "dsp/TptOnePole.h"
#include "dsp/ZvChorus.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

/** Settings of the send reverb for one block, control values 0..1. */
struct SendReverbSettings
{
    float preDelay = 0.0f;
    float damping = 0.5f;
    float decay = 0.3f;
    float highPass = 0.0f;
    float lowPass = 1.0f;
    float modRate = 0.3f;
    float modDepth = 0.0f;
    float gain = 0.5f;
    float duckSensitivity = 0.0f;
    float duckRelease = 0.5f;
};

class SendReverbCore : public juce::dsp::ProcessorBase
{
public:
    SendReverbCore();
    ~SendReverbCore() override = default;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    /** Unused entry of the processor interface: the engine calls processStepMode. */
    void process (const juce::dsp::ProcessContextReplacing<float>&) override {}
    void reset() override;

    /** Settings for the next block (copied; read at the start of processStepMode). */
    void setSettings (const SendReverbSettings& newSettings) noexcept { settings = newSettings; }

    /** Replaces the two-channel send block by the wet signal; sideChain (the dry output) drives
        the ducking. */
    void processStepMode (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<const float>& sideChain);

    /** True while everything the reverb holds is +0, as after a prepare: nothing but +0 has
        come in since (a reset keeps the pre-delay's contents, and so keeps this as it is). A
        block of +0 then comes out as +0, and processSilent() may stand for processStepMode(). */
    bool isClear() const noexcept { return clear; }

    /** processStepMode() of a block whose samples are all +0, while the reverb is clear: the
        block stays as it is (+0, which is what comes out), and the glides, the modulation and
        the ducking's level advance as processStepMode() would leave them, without the
        per-sample signal work. With `running` false (the transport stands) only what the reset
        at the transport's start keeps is advanced, so that the reverb plays the same after
        that reset. */
    void processSilent (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<const float>& sideChain, bool running = true);

    void updateParameters();

    /** Transport start: the tank's modulation ramps restart. */
    DattoroTank& getTank() noexcept { return tank; }
    DattoroDiffuser& getDiffuser() noexcept { return diffuser; }
    float getHighPassCutoff() const noexcept { return highPassCutoff; }
    float getLowPassCutoff() const noexcept { return lowPassCutoff; }
    const ZvChorus& getChorus() const noexcept { return chorus; }

    /** The cut-offs (Hz) the input's high-pass and low-pass controls move between, on a
        logarithmic scale (the low-pass's top is at most 0.49 x the sample rate). */
    static constexpr float highPassRange[2] { 20.0f, 1300.0f };
    static constexpr float lowPassRange[2] { 300.0f, 20000.0f };

    /** The modulation rate (Hz) of a rate control 0..1: 0.05 to 5 Hz. The chorus and the tank's
        first modulation run at it, the tank's second at 0.7 of it. */
    static float modulationRateHz (float control) noexcept
    {
        const auto q = juce::jlimit (0.0f, 1.0f, control);
        return (std::pow (300.0f, q) - 1.0f) / 299.0f * 4.95f + 0.05f;
    }

private:
    void processPiece (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<const float>& sideChain);
    void silentPiece (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<const float>& sideChain, bool running);
    template <typename Piece>
    void forEachPiece (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<const float>& sideChain, Piece&& piece);
    /** The ducking of a piece: the level from the side chain, with the settings of the piece
        before, and the gain applied with this piece's settings (`wet`: what to apply it to). */
    void duckLevel (const juce::dsp::AudioBlock<const float>& sideChain);
    void duckGain (juce::dsp::AudioBlock<float>* wet);
    void updateHighPassCutoff (float u) noexcept;
    void updateLowPassCutoff (float u) noexcept;
    void filterInput (juce::dsp::AudioBlock<float> stereo) noexcept;

    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    SendReverbSettings settings;
    DattoroDiffuser diffuser;
    // The input's first-order TPT high-pass and low-pass (their G and per-channel states).
    float highPassCutoff = 1000.0f, highPassGain = 0.0f, highPassState[2] {};
    float lowPassCutoff = 1000.0f, lowPassGain = 0.0f, lowPassState[2] {};
    SmoothGain outputGain;
    DattoroTank tank;
    ZvChorus chorus;
    Remembered rateCurve;
    bool duckingActive = false;
    bool clear = true;
    ZvDucker_Engine ducker;
    juce::SmoothedValue<float> highPassControl { 0.1f }, lowPassControl { 0.99f };
    float lowPassTop = lowPassRange[1]; // the range's top, limited for the sample rate

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SendReverbCore)
};
