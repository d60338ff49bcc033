#pragma once

// The seventeen step-effect slot engines (cases 2..17; the bypass engine, case 1, lives with the
// base) and the cores only they use. Each engine reads its slot's settings row once per block,
// clamps every value to its bounds and processes one stereo block in place.
//
// Threads: as for every slot engine (ZvFxEngineBase): constructed and prepared off the audio
// thread, processed and reset on it. Every buffer, including those whose length follows the
// tempo, is allocated in prepare for the slowest tempo (5 BPM), so no reset allocates.
//
// Cutoffs: every fixed or mapped filter corner is kept below 0.49 of the sample rate (as the
// send reverb does), so that low host rates (22.05 kHz) stay finite.

#include "dsp/LofiFx.h"
#include "dsp/PlateReverb.h"
#include "dsp/ScratchDryWetMixer.h"
#include "dsp/SmoothGain.h"
#include "dsp/SendDelay.h"
#include "dsp/SendDelayBlocks.h"
#include "dsp/TempoLfo.h"
#include "dsp/TptOnePole.h"
#include "dsp/ZvChorus.h"
#include "dsp/ZvFxEngineBase.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>

inline float slotClamp (float v, float lo, float hi) noexcept
{
    return juce::jlimit (lo, hi, v);
}

/** The processing settings the engines prepare their cores with: the host's rate and largest
    block, two channels. */
inline juce::dsp::ProcessSpec slotStereoSpec (const juce::dsp::ProcessSpec& spec) noexcept
{
    return { spec.sampleRate, juce::jmax (1u, spec.maximumBlockSize), 2 };
}

/** The 2x half-band polyphase IIR oversampler of the pulse modulator, the wavefolder and the
    ladder, sized for `channels` channels and the largest block the host announced. */
inline std::unique_ptr<juce::dsp::Oversampling<float>> makeSlotOversampler (const juce::dsp::ProcessSpec& spec, size_t channels = 2)
{
    auto o = std::make_unique<juce::dsp::Oversampling<float>> (channels);
    o->addOversamplingStage (juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, 0.06f, -70.0f, 0.075f, -60.0f);
    o->initProcessing ((size_t) juce::jmax (1u, spec.maximumBlockSize));
    return o;
}

/** A filter corner limited to 1 Hz .. 0.49 x rate. */
inline float slotSafeCutoff (float hz, double sampleRate) noexcept
{
    return juce::jlimit (1.0f, 0.49f * (float) sampleRate, hz);
}

//==================================================================================================
/** A one-channel phase generator: phases 0..1 at a rate in Hz, the rate smoothed over a short
    ramp; it keeps the tempo as samples per beat. */
class TempoPhaseRamp
{
public:
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();
    void setRate (float hz);
    /** bpm floored at 10; returns the new samples per beat. */
    float setBpm (float newBpm);
    /** numSamples phases (after each sample's increment) into `out`. */
    bool render (float* out, int numSamples);
    void snap() { rate.setCurrentAndTargetValue (rate.getTargetValue()); }

    bool prepared = false;
    juce::SmoothedValue<float> rate { 0.1f };
    float sampleRate = 48000.0f;
    float inverseSampleRate = 1.0f / 48000.0f;
    float samplesPerBeat = 24000.0f;
    float bpm = 120.0f;
    float phase = 0.0f;
    float rampSeconds = 0.0003f;
};

//==================================================================================================
/** Case 2: a stereo feedback delay, synced or free, with ping-pong, a tone in the loop and a mix. */
class ZvSmpDlEngine final : public ZvFxEngineBase
{
public:
    ZvSmpDlEngine (int slotIndex, int typeCode, MasterData* data);
    void prepare (const juce::dsp::ProcessSpec&) override;
    void process (const juce::dsp::ProcessContextReplacing<float>&) override;
    void reset() override;
    void setCoreScratchBlock (juce::dsp::AudioBlock<float> b) override { mixer.setDryBlock (b); }

    float getMaxDelaySeconds() const noexcept { return maxDelaySeconds; }
    float getTimeLeft() const noexcept { return timeLeft; }
    float getTimeRight() const noexcept { return timeRight; }

private:
    void updateDelayRange();
    void computeDelayTimes (int n);
    void readParameters (int n);
    void processDelay (juce::dsp::AudioBlock<float>& block);

    bool snapTime = true, pingPong = false;
    float maxDelaySeconds = 4.5f, maxDelaySamples = 0.0f, timeLeft = 0.03f, timeRight = 0.03f;
    int lineLength = 0; // allocated for 5 BPM
    SendDelayLine delayLine;
    TptOnePole<float> timeFilter, highPass, lowPass;
    juce::SmoothedValue<float> feedbackGain, highPassAmount, lowPassAmount;
    ScratchDryWetMixer mixer;
    float feedbackState[2] {};
};

//==================================================================================================
/** One of the two segment players of the reverse and repeat engines. */
struct SegmentPlayer
{
    TempoPhaseRamp ramp;
    float cycleHz = 1.0f, increment = 0.0f;
    juce::AudioBuffer<float> phaseBlock, recordBlock;
    bool armed = false, playing = false;
    int segmentSamples = 1024, remaining = -1, playStart = 0, writePosition = 0;
    juce::SmoothedValue<float> playerGain;
    TptOnePole<float> lowPass, highPass;
};

/** Cases 16 and 17: capture a segment when the slot turns on and loop it, reversed or not. */
class ZvSegmentEngine : public ZvFxEngineBase
{
public:
    ZvSegmentEngine (int slotIndex, int typeCode, MasterData* data, bool reversed);
    void prepare (const juce::dsp::ProcessSpec&) override;
    void process (const juce::dsp::ProcessContextReplacing<float>&) override;
    void reset() override;
    void setCoreScratchBlock (juce::dsp::AudioBlock<float> b) override { switchMixer.setDryBlock (b); }

    float getMaxSegmentSeconds() const noexcept { return maxSegmentSeconds; }
    int getSegmentSamples (int player) const noexcept { return players[(size_t) player].segmentSamples; }
    bool isPlaying (int player) const noexcept { return players[(size_t) player].playing; }

private:
    void arm (SegmentPlayer& p);
    float segmentLength() const;
    void updateSegmentRange();
    void readParameters (bool on, int offset);
    void renderPhases (SegmentPlayer& p, int start, int n);

    const bool reversed;
    std::array<SegmentPlayer, 2> players;
    SmoothGain level;
    juce::SmoothedValue<float> lowPassAmount, highPassAmount;
    ScratchDryWetMixer switchMixer;
    juce::dsp::DryWetMixer<float> mixMixer;
    float sampleRate = 48000.0f, maxSegmentSeconds = 5.0f;
    int currentPlayer = 0, capacity = 0, offSamples = 0;
    bool switchPending = false;
    juce::dsp::LookupTableTransform<float> lengthTable, windowTable;
    std::array<float, 128> fadeTable {};
    juce::AudioBuffer<float> gainScratch;
};

class ZvReverseEngine final : public ZvSegmentEngine
{
public:
    ZvReverseEngine (int slot, int code, MasterData* d) : ZvSegmentEngine (slot, code, d, true) {}
};

class ZvRepeatEngine final : public ZvSegmentEngine
{
public:
    ZvRepeatEngine (int slot, int code, MasterData* d) : ZvSegmentEngine (slot, code, d, false) {}
};

//==================================================================================================
/** Case 15: slows the audio to a standstill when the slot turns on. */
class ZvTapeStopEngine final : public ZvFxEngineBase
{
public:
    ZvTapeStopEngine (int slotIndex, int typeCode, MasterData* data);
    void prepare (const juce::dsp::ProcessSpec&) override;
    void process (const juce::dsp::ProcessContextReplacing<float>&) override;
    void reset() override;
    void setCoreScratchBlock (juce::dsp::AudioBlock<float> b) override { switchMixer.setDryBlock (b); }

    bool isActive() const noexcept { return active; }
    float getStopSeconds() const noexcept { return stopSeconds; }

private:
    void updateStopRange();
    void triggerStop (bool on, int offset, int n);

    SendDelayLine delayLine;
    TptOnePole<float> lowPass[2];
    ScratchDryWetMixer switchMixer;
    bool active = false, waiting = false;
    int waitSamples = 0, lineLength = 0;
    float stopSeconds = 0.1f, sampleRate = 48000.0f, maxStopSeconds = 5.0f, progressExponent = 1.5f;
    juce::SmoothedValue<float> progress, glide[2];
    juce::AudioBuffer<float> progressBlock;
    juce::dsp::LookupTableTransform<float> lengthTable, cutoffTable;
};

//==================================================================================================
/** Case 14: the plate reverb behind a fixed high-pass and low-pass, with a gain and a mix. */
class ZvReverbEngine final : public ZvFxEngineBase
{
public:
    ZvReverbEngine (int slotIndex, int typeCode, MasterData* data);
    void prepare (const juce::dsp::ProcessSpec&) override;
    void process (const juce::dsp::ProcessContextReplacing<float>&) override;
    void reset() override;
    void setCoreScratchBlock (juce::dsp::AudioBlock<float> b) override { mixer.setDryBlock (b); }

    float getWetProportion() const noexcept { return mixer.getMix(); }
    float getLowPassCutoff() const noexcept { return lowPass.getCutoffFrequency(); }

private:
    void readParameters();

    SmoothGain gain;
    DattoroTank tank;
    DattoroDiffuser diffuser;
    TptOnePole<float> lowPass, highPass;
    ScratchDryWetMixer mixer;
};

//==================================================================================================
/** A fixed quadrature all-pass network (two branches a quarter period apart). */
struct HilbertAllpassPair
{
    struct Section
    {
        float b0, b1, b2, a1, a2;
        float z1[2] {}, z2[2] {};
        void process (juce::dsp::AudioBlock<float>& block) noexcept;
    };

    HilbertAllpassPair();
    /** outA = branch A of io; io and outB = branch B. */
    void process (juce::dsp::AudioBlock<float>& io, juce::dsp::AudioBlock<float> outA, juce::dsp::AudioBlock<float> outB) noexcept;
    void reset() noexcept;

    std::array<Section, 4> sections;
};

/** A carrier phase accumulator with a smoothed frequency magnitude and a sign. */
struct CarrierPhase
{
    void prepare (float rate);
    void setFrequency (float hz);
    void renderPhase (float* out, int n) noexcept;
    void reset();

    float sampleRate = 44100.0f, inverseSampleRate = 1.0f / 44100.0f;
    float phase = 0.0f, frequency = 0.0f, increment = 0.0f;
    bool negative = false;
    juce::SmoothedValue<float> magnitude;
};

/** Case 13: a single-sideband frequency shifter with a stereo offset. */
class ZvFreqShifterEngine final : public ZvFxEngineBase
{
public:
    ZvFreqShifterEngine (int slotIndex, int typeCode, MasterData* data);
    void prepare (const juce::dsp::ProcessSpec&) override;
    void process (const juce::dsp::ProcessContextReplacing<float>&) override;
    void reset() override;
    void setCoreScratchBlock (juce::dsp::AudioBlock<float> b) override { mixer.setDryBlock (b); }

    /** The shift in Hz of the coarse and fine knob values. */
    static float shiftHz (float coarse, float fine) noexcept;

private:
    void processCore (juce::dsp::AudioBlock<float>& block);

    float sampleRate = 44100.0f;
    juce::SmoothedValue<float> coarse, fine, lrOffset;
    CarrierPhase carrierLeft, carrierRight;
    HilbertAllpassPair hilbert;
    juce::AudioBuffer<float> phaseBlock, branchA, branchB;
    ScratchDryWetMixer mixer;
};

/** Case 12: ring modulation of the branch-B signal by a sine carrier, with a gain and a mix. */
class ZvRingModEngine final : public ZvFxEngineBase
{
public:
    ZvRingModEngine (int slotIndex, int typeCode, MasterData* data);
    void prepare (const juce::dsp::ProcessSpec&) override;
    void process (const juce::dsp::ProcessContextReplacing<float>&) override;
    void reset() override;
    void setCoreScratchBlock (juce::dsp::AudioBlock<float> b) override { mixer.setDryBlock (b); }

    /** The carrier in Hz of the frequency and fine knob values. */
    float carrierHz (float freqKnob, float fineKnob) const noexcept { return freqTable (freqKnob) + fineKnob * 200.0f - 100.0f; }

private:
    void processCore (juce::dsp::AudioBlock<float>& block);

    float sampleRate = 44100.0f;
    juce::SmoothedValue<float> freq, fine;
    CarrierPhase carrier;
    HilbertAllpassPair hilbert;
    SmoothGain gain;
    juce::AudioBuffer<float> phaseBlock, branchA, branchB;
    juce::dsp::LookupTableTransform<float> freqTable;
    ScratchDryWetMixer mixer;
};

//==================================================================================================
/** The grid voice's ring modulator: each channel multiplied by its own sine carrier (the right
    one offset by up to +/-500 Hz), the upper and lower sidebands blended half and half. */
class RingModEngine : public juce::dsp::ProcessorBase
{
public:
    RingModEngine();
    void prepare (const juce::dsp::ProcessSpec&) override;
    void process (const juce::dsp::ProcessContextReplacing<float>&) override;
    void reset() override;

    void setFrequencyKnob (float x) { freq.setTargetValue (x); }
    void setOffsetKnob (float x) { offset.setTargetValue (offsetTable (x)); }

    /** The carrier in Hz of a frequency knob value (1 Hz .. 10001 Hz). */
    float carrierHz (float knob) const noexcept { return freqTable (knob); }
    /** The right carrier's offset in Hz of an offset knob value (0 near the middle). */
    float offsetHz (float knob) const noexcept { return offsetTable (knob); }

private:
    float sampleRate = 44100.0f;
    juce::SmoothedValue<float> freq, offset;
    CarrierPhase carrierLeft, carrierRight;
    HilbertAllpassPair hilbert;
    juce::AudioBuffer<float> phaseBlock, branchA, branchB;
    juce::dsp::DryWetMixer<float> sidebandMixer;
    juce::dsp::LookupTableTransform<float> freqTable, offsetTable;
};

/** The ring modulator insert of a grid voice: the ring modulator, then a saturation stage, mixed
    with the dry signal (square-root rule) in a block the voice lends. */
class ZvRingMod : public juce::dsp::ProcessorBase
{
public:
    ZvRingMod();
    void prepare (const juce::dsp::ProcessSpec&) override;
    void process (const juce::dsp::ProcessContextReplacing<float>&) override;
    void reset() override;

    /** Mix, drive, offset and frequency, each normally 0..1. */
    void setParameters (float mix, float driveAmount, float offsetKnob, float frequencyKnob);
    void setCoreScratchBlock (juce::dsp::AudioBlock<float> b) { mixer.setDryBlock (b); }

    float getWetProportion() const noexcept { return mixer.getMix(); }

private:
    ZvOverDrive drive;
    RingModEngine ringMod;
    ScratchDryWetMixer mixer;
};

//==================================================================================================
/** Case 11: a staircase of gains at twice the rate, hard-limited, band-limited and mixed. */
class ZvPulseModEngine final : public ZvFxEngineBase
{
public:
    ZvPulseModEngine (int slotIndex, int typeCode, MasterData* data);
    void prepare (const juce::dsp::ProcessSpec&) override;
    void process (const juce::dsp::ProcessContextReplacing<float>&) override;
    void reset() override;
    void setCoreScratchBlock (juce::dsp::AudioBlock<float> b) override { mixer.setDryBlock (b); }
    int getLatencyInSamples() const override;

    float getLowPassCutoff() const noexcept { return lowPass.getCutoffFrequency(); }

private:
    void processCore (juce::dsp::AudioBlock<float>& block);

    TptOnePole<float> lowPass, highPass, dcBlocker;
    SmoothGain gain;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    float coreRate = 44100.0f, pulseWidth = 0.5f, train = 0.5f, amp = 0.5f, phase = 0.0f;
    juce::dsp::LookupTableTransform<float> periodTable;
    ScratchDryWetMixer mixer;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> dryDelay { 64 };
};

/** Case 10: a triangle wavefolder at twice the rate with a tone control, gain and mix. */
class ZvWavefolderEngine final : public ZvFxEngineBase
{
public:
    ZvWavefolderEngine (int slotIndex, int typeCode, MasterData* data);
    void prepare (const juce::dsp::ProcessSpec&) override;
    void process (const juce::dsp::ProcessContextReplacing<float>&) override;
    void reset() override;
    void setCoreScratchBlock (juce::dsp::AudioBlock<float> b) override { mixer.setDryBlock (b); }
    int getLatencyInSamples() const override;

    /** The fold of y (a triangle wave of period 4: y within -1..1 passes). */
    static float fold (float y) noexcept;
    float getDriveTarget() const noexcept { return drive[0].getTargetValue(); }

private:
    void applyTone (bool highPassToo);
    void processCore (juce::dsp::AudioBlock<float>& block);

    TptOnePole<float> lowPass, highPass;
    SmoothGain gain;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    juce::SmoothedValue<float> drive[2];
    juce::dsp::LookupTableTransform<float> driveTable;
    bool lowPassOff = false;
    ScratchDryWetMixer mixer;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> dryDelay { 64 };
    juce::SmoothedValue<float> highPassAmount { 0.1f }, lowPassAmount { 0.99f };
    float lowPassTop = 21000.0f;
};

/** Case 9: the lo-fi chain steered by one tone knob, with a mix. */
class ZvLofiEngine final : public ZvFxEngineBase
{
public:
    ZvLofiEngine (int slotIndex, int typeCode, MasterData* data);
    void prepare (const juce::dsp::ProcessSpec&) override;
    void process (const juce::dsp::ProcessContextReplacing<float>&) override;
    void reset() override;
    void setCoreScratchBlock (juce::dsp::AudioBlock<float> b) override { mixer.setDryBlock (b); }

    /** The crusher type of a "Mode" value: 0, 1 or 2. */
    static int modeOf (float v) noexcept;

private:
    void applyTone();

    LofiChain chain;
    ScratchDryWetMixer mixer;
    juce::SmoothedValue<float> highPassAmount { 0.1f }, lowPassAmount { 0.99f };
    float lowPassTop = 21000.0f;
};

//==================================================================================================
/** Case 8: three formant band-passes of five vowels for three voices, with a glide. */
class ZvVowelEngine final : public ZvFxEngineBase
{
public:
    ZvVowelEngine (int slotIndex, int typeCode, MasterData* data);
    void prepare (const juce::dsp::ProcessSpec&) override;
    void process (const juce::dsp::ProcessContextReplacing<float>&) override;
    void reset() override;
    void setCoreScratchBlock (juce::dsp::AudioBlock<float> b) override { mixer.setDryBlock (b); }

    /** The glide half-time in seconds of a "Smooth" value. */
    static float glideSeconds (float smooth) noexcept;
    float getGlideCoefficient() const noexcept { return bands[0].glide; }
    float getBandFrequency (int band) const noexcept { return bands[(size_t) band].frequency; }
    float getBandQ (int band) const noexcept { return bands[(size_t) band].q.getTargetValue(); }

private:
    struct FormantBand
    {
        float sampleRate = 44100.0f, inverseSampleRate = 1.0f / 44100.0f;
        float targetFrequency = 500.0f, frequency = 0.0f, glide = 0.0001f;
        float s1[2] {}, s2[2] {};
        juce::SmoothedValue<float> gain { 1.0f }, q { 1.0f };
        void process (const juce::dsp::AudioBlock<float>& in, juce::dsp::AudioBlock<float> out) noexcept;
    };

    void processCore (juce::dsp::AudioBlock<float>& block);

    SmoothGain gain;
    std::array<FormantBand, 3> bands;
    juce::AudioBuffer<float> bandBlock, inputBlock;
    ScratchDryWetMixer mixer;
};

//==================================================================================================
/** Case 6: tremolo and auto-pan, free or synced to the host tempo. */
class ZvTrePanEngine final : public ZvFxEngineBase
{
public:
    ZvTrePanEngine (int slotIndex, int typeCode, MasterData* data);
    void prepare (const juce::dsp::ProcessSpec&) override;
    void process (const juce::dsp::ProcessContextReplacing<float>&) override;
    void reset() override;
    void resetModulation() override { lfo.reset(); }

    /** One LFO cycle per note division: "4/1" (0) .. "1/64T" (25); 0 outside. */
    static float noteDivisionRateHz (int index, float bpm) noexcept;
    float getRateHz() const noexcept { return rateSmoother.getTargetValue(); }

private:
    void readParameters();

    juce::SmoothedValue<float> rateSmoother { 0.5f }, stereoSmoother { 0.0f };
    juce::dsp::LookupTableTransform<float> mixTable;
    juce::dsp::DryWetMixer<float> mixer;
    SmoothGain outputGain;
    TempoLfo lfo;
    juce::AudioBuffer<float> lfoBlock;
};

/** Case 5: two fractional delay lines per channel, a saturated comb and an all-pass. */
class ZvDualCombEngine final : public ZvFxEngineBase
{
public:
    ZvDualCombEngine (int slotIndex, int typeCode, MasterData* data);
    void prepare (const juce::dsp::ProcessSpec&) override;
    void process (const juce::dsp::ProcessContextReplacing<float>&) override;
    void reset() override;

    static float delaySeconds (float knob, bool longRange) noexcept;

private:
    struct Line
    {
        juce::AudioBuffer<float> buffer;
        int length = 1000, writePos[2] {}, wholeDelay[2] {};
        float allpassState[2] {}, coefficient[2] {}, lastDelay[2] { -1.0f, -1.0f }, rate = 44100.0f;
        float readAndWrite (int ch, float delaySeconds, float feed) noexcept;
    };

    void readParameters();
    void setDelaysNow();

    float knob1 = 0.5f, knob2 = 0.5f, combFeed[2] {}, allpassFeed[2] {};
    bool long1 = false, long2 = false, cross = false;
    juce::SmoothedValue<float> feedbackSmoother { 0.5f }, toneSmoother { 0.5f };
    std::array<Line, 2> lines;
    TptOnePole<float> lowpass, highpass;
    SmoothGain outputGain;
    juce::dsp::DryWetMixer<float> mixer;
    float smootherCoefficient = 0.0f, s1[2][2] {}, s2[2][2] {};
};

/** Case 4: a swept delay with saturated, filtered feedback. */
class ZvFlangerEngine final : public ZvFxEngineBase
{
public:
    ZvFlangerEngine (int slotIndex, int typeCode, MasterData* data);
    void prepare (const juce::dsp::ProcessSpec&) override;
    void process (const juce::dsp::ProcessContextReplacing<float>&) override;
    void reset() override;
    void resetModulation() override { lfo.reset(); }

    static float rateHz (float v) noexcept { return (std::pow (300.0f, v) - 1.0f) / 299.0f * 19.95f + 0.05f; }

private:
    void readParameters();

    juce::dsp::LookupTableTransform<float> lfoShape;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> delayLine;
    juce::SmoothedValue<float> centreDelay[2], lfoAmount, stereoOffset, feedback[2];
    juce::dsp::DryWetMixer<float> mixer;
    float feedbackState[2] {}, samplesPerMs = 44.1f;
    int lineLength = 5000;
    juce::AudioBuffer<float> lfoBuffer;
    TptOnePole<float> lowpass, highpass;
    TempoLfo lfo;
};

/** Case 3: the chorus core driven by a settings row. */
class ZvChorusEngine final : public ZvFxEngineBase
{
public:
    ZvChorusEngine (int slotIndex, int typeCode, MasterData* data);
    void prepare (const juce::dsp::ProcessSpec&) override;
    void process (const juce::dsp::ProcessContextReplacing<float>&) override;
    void reset() override;
    void resetModulation() override { chorus.getLfo().reset(); }

    const ZvChorus& getChorus() const noexcept { return chorus; }

private:
    void readParameters();

    ZvChorus chorus;
    juce::dsp::LookupTableTransform<float> rateTable;
};

//==================================================================================================
/** Case 7: a state-variable filter morphing LP -> BP -> HP, then a drive. */
class ZvSvfEngine final : public ZvFxEngineBase
{
public:
    /** The two-channel filter core: a TPT state-variable filter with a saturating band-pass. */
    struct SpreadSvfFilter
    {
        void prepare (double rate, int channels);
        void setMode (float m) noexcept;
        void updateCoefficients() noexcept;
        float processSample (int ch, float x) noexcept;
        void process (juce::dsp::AudioBlock<float> block) noexcept;
        void reset() noexcept { s1[0] = s1[1] = s2[0] = s2[1] = 0.0f; }

        float g[2] { 0.0f, 0.0f }, h[2] { 1.0f, 1.0f }, damping = 1.4142135f;
        float s1[2] {}, s2[2] {};
        float sampleRate = 44100.0f, inverseSampleRate = 1.0f / 44100.0f, maxCutoff = 22000.0f;
        float cutoff = 1000.0f, secondCutoff = 1000.0f, q = 0.70710677f, spread = 0.0f;
        float lowpassGain = 1.0f, bandpassGain = 0.0f, highpassGain = 0.0f;
    };

    ZvSvfEngine (int slotIndex, int typeCode, MasterData* data);
    void prepare (const juce::dsp::ProcessSpec&) override;
    void process (const juce::dsp::ProcessContextReplacing<float>&) override;
    void reset() override;
    void setCoreScratchBlock (juce::dsp::AudioBlock<float> b) override { mixer.setDryBlock (b); }

    const SpreadSvfFilter& getFilter() const noexcept { return filter; }
    float cutoffAt (float x) const noexcept { return cutoffTable (x); }

private:
    void readParameters();

    static constexpr int chunkSize = 64;
    SpreadSvfFilter filter;
    ZvOverDrive drive;
    ScratchDryWetMixer mixer;
    float cutoffTarget = 1.0f, cutoffSmoothed = 0.0f, cutoffCoefficient = 1.0f;
    juce::SmoothedValue<float> morph, resonance, driveAmount;
    juce::dsp::LookupTableTransform<float> cutoffTable, resonanceTable;
};
