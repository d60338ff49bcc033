#pragma once

// Threads: every operation but prepare runs on the audio thread inside the synthesiser's lock and
// never allocates; prepare and the constructor run on the message thread while no audio runs.

#include "dsp/Remembered.h"
#include "dsp/ShaperTables.h"
#include "dsp/SyncDivisionTable.h"
#include "engine/EnvelopeGenerator.h"
#include "engine/RampedPanner.h"
#include "engine/VoicePlaybackCurves.h"
#include "model/MasterData.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <array>

class StepMode_SamplerSound;

/** The pieces of playing a sample portion that every sampler voice shares: the interpolated
    forward or reversed read of a frame, the two-channel state-variable filter with its cutoff
    glide and 32-sample coefficient updates, the amplitude envelope with its time curves, and the
    panner and sine drive that finish a voice's buffer. The voices own the rest: which portion
    plays, which settings feed these pieces, gains and outputs. */
class SamplerVoiceCore
{
public:
    static constexpr int filterUpdateInterval = 32;

    /** Two-channel topology-preserving state-variable filter whose coefficients the voice sets
        itself every 32 samples. */
    struct Svf
    {
        struct Coefficients
        {
            float g, R2, h;
        };

        void resetState() noexcept { s1[0] = s1[1] = s2[0] = s2[1] = 0.0f; }
        void setCoefficients (Coefficients c) noexcept
        {
            g = c.g;
            R2 = c.R2;
            h = c.h;
        }

        /** One step of the filter for a float, or for both channels in a stereolanes::Pair
            (the same operations per lane). */
        template <typename T>
        static T step (T x, T& s1, T& s2, T g, T h, T gPlusR2, int type) noexcept
        {
            const auto yHP = h * (x - s1 * gPlusR2 - s2);
            const auto yBP = yHP * g + s1;
            s1 = yHP * g + yBP;
            const auto yLP = yBP * g + s2;
            s2 = yBP * g + yLP;
            return type == 1 ? yBP : (type == 2 ? yHP : yLP);
        }

        float process (int ch, float x) noexcept { return step (x, s1[ch], s2[ch], g, h, g + R2, type); }

        int type = 0; // 0 low-pass, 1 band-pass, 2 high-pass
        float g = 0.0f, h = 1.0f, R2 = 1.4144272f;
        float s1[2] {}, s2[2] {};
    };

    SamplerVoiceCore();

    /** The envelope idle, the resonance ramp, the panner, an open low-pass at 0.45 x rate and the
        default cutoff map (20 Hz .. min(0.49 x rate, 22 kHz)) for a new rate. */
    void prepare (double sampleRate, int resonanceRampSteps);

    /** w(x) = (64^x - 1) / 63: the envelope-time curve. */
    static float envelopeCurve (float x) noexcept;
    /** A pan setting 0..1 to -1..1. */
    static float unitPanToPan (float x) noexcept;

    /** std::floor (x). For 0 <= x < 2^52 the truncating conversion gives the same value without
        the rounding sequence (or library call) floor needs on plain x86-64; negative, huge and
        NaN positions still go through std::floor. */
    static double floorOf (double x) noexcept
    {
        if (x >= 0.0 && x < 4503599627370496.0)
            return (double) (juce::int64) x;
        return std::floor (x);
    }

    /** The frame at read position x of a portion start..end (reversed: mirrored inside it), read
        with linear interpolation; both frames stay inside 0..lastFrame. */
    static void readFrame (const float* ch0, const float* ch1, int lastFrame, double x, bool reverse, int start, int end, float& left,
                           float& right) noexcept
    {
        readFrameAt (ch0, ch1, lastFrame, x, floorOf (x), reverse, start, end, left, right);
    }

    /** readFrame with floorOf (x) already at hand. */
    [[gnu::always_inline]] static inline void readFrameAt (const float* ch0, const float* ch1, int lastFrame, double x, double kd,
                                                           bool reverse, int start, int end, float& left, float& right) noexcept
    {
        readFrameWhole (ch0, ch1, lastFrame, (int) kd, (float) juce::jmax (x - kd, 0.0), reverse, start, end, left, right);
    }

    /** readFrameAt with the read position's whole part k and its fraction (0..1) at hand.
        Inlined by force, as readFrameAt: the step voice's sample loop is compiled twice
        (dsp/VectorClones.h), and a call from it would pass the frame through memory. */
    [[gnu::always_inline]] static inline void readFrameWhole (const float* ch0, const float* ch1, int lastFrame, int k, float frac,
                                                              bool reverse, int start, int end, float& left, float& right) noexcept
    {
        if (! reverse)
        {
            const auto i0 = juce::jmin (k, lastFrame);
            const auto i1 = juce::jmin (k + 1, lastFrame);
            left = (1.0f - frac) * ch0[i0] + frac * ch0[i1];
            right = (1.0f - frac) * ch1[i0] + frac * ch1[i1];
        }
        else
        {
            const auto d = end - k;
            const auto i0 = juce::jlimit (0, lastFrame, start + d);
            const auto i1 = juce::jlimit (0, lastFrame, start + juce::jmax (d - 1, 0));
            left = (1.0f - frac) * ch0[i0] + frac * ch0[i1];
            right = (1.0f - frac) * ch1[i0] + frac * ch1[i1];
        }
    }

    /** Filters one frame; every 32 samples the cutoff first glides towards the block's target
        (which it then replaces) and the coefficients follow through the cutoff map, whose
        corner is kept at or below 0.49 x rate (a map that reaches higher would make the filter
        unstable at low host rates). */
    void filterFrame (float& left, float& right, float& blockCutoffTarget, float sampleRate,
                      const juce::dsp::LookupTableTransform<float>& map) noexcept
    {
        if (--filterCountdown <= 0)
        {
            filter.setCoefficients (nextCoefficients (blockCutoffTarget, sampleRate, map));
            filterCountdown = filterUpdateInterval;
        }

        left = filter.process (0, left);
        right = filter.process (1, right);
    }

    /** The cutoff glide towards the block's target and the resonance step, returning the
        coefficients that follow (returned by value, so the caller's filter need not leave
        registers for the call). */
    Svf::Coefficients nextCoefficients (float& blockCutoffTarget, float sampleRate,
                                        const juce::dsp::LookupTableTransform<float>& map) noexcept;

    /** The envelope's times from the attack and decay settings (0..1, already limited) and the
        hold curve value, against twice the portion's playing time; on a note's first block also
        the hold counter (at least 4 samples) and the start in attack (or in hold at full level
        when the attack is instant). */
    void configureEnvelope (float attack, float holdCurve, float decay, float duration2, bool first, float sampleRate) noexcept;

    /** The envelope idle at output 0. */
    void silenceEnvelope() noexcept;

    /** A block's filter settings: the cutoff target (0..1), the resonance target and the type
        (0 low-pass, 1 band-pass, 2 high-pass; another value keeps the type). On a note's first
        block the cutoff and the resonance start at their targets instead of gliding there. */
    void setFilterTargets (float cutoff, float resonanceTarget, int type, bool first) noexcept
    {
        cutoffTarget = cutoff;
        resonance.setTargetValue (resonanceTarget);
        if (type >= 0 && type <= 2)
            filter.type = type;
        if (first)
        {
            smoothedCutoff = cutoffTarget;
            resonance.setCurrentAndTargetValue (resonance.getTargetValue());
        }
    }

    /** The steps of a ramp `seconds` long at `sampleRate` (rounded down, never negative). */
    static int rampSteps (double sampleRate, float seconds) noexcept
    {
        return juce::jmax (0, (int) std::floor ((double) seconds * sampleRate));
    }

    /** `ramp` made to glide over `seconds` at `sampleRate`, at rest on `value`. */
    static void resetRamp (juce::SmoothedValue<float>& ramp, double sampleRate, float seconds, float value) noexcept
    {
        ramp.reset (rampSteps (sampleRate, seconds));
        ramp.setCurrentAndTargetValue (value);
    }

    /** The panner's side gains (what its process does to a two-channel block in place), then
        the drive when it is on. */
    void panAndDrive (juce::dsp::AudioBlock<float> buffer) noexcept
    {
        if (buffer.getNumChannels() == 2)
        {
            const auto n = (int) buffer.getNumSamples();
            scaleBy (buffer.getChannelPointer (0), n, panner.leftGain);
            scaleBy (buffer.getChannelPointer (1), n, panner.rightGain);
        }
        if (driveOn)
        {
            juce::dsp::ProcessContextReplacing<float> context (buffer);
            sineDrive.process (context);
        }
    }

    /** x[i] *= gain.getNextValue() over n samples. */
    static void scaleBy (float* __restrict x, int n, juce::SmoothedValue<float>& gain) noexcept;

    /** Renders a sub-block in pieces of at most `capacity` samples while `render` (first sample,
        count) reports the voice still active. */
    template <typename Render>
    static void renderInChunks (int capacity, int startSample, int numSamples, Render&& render)
    {
        if (capacity <= 0)
            return;

        do
        {
            const auto n = juce::jmin (numSamples, capacity);
            const bool more = render (startSample, n);
            startSample += n;
            numSamples -= n;
            if (! more)
                break;
        } while (numSamples > 0);
    }

    /** Adds the voice's finished buffer (from first sample f, n samples) to send buses A
        (channels 0, 1) and B (2, 3) of a send block at the two ramped send levels. Nothing when
        the block is too small. */
    static void addSends (juce::dsp::AudioBlock<float> sendBlock, const float* outL, const float* outR, int f, int n,
                          juce::SmoothedValue<float>& sendA, juce::SmoothedValue<float>& sendB) noexcept;

    /** One send of addSends: out x level added to the bus pair. */
    static void addScaled (const float* __restrict outL, const float* __restrict outR, float* __restrict busL, float* __restrict busR,
                           int n, juce::SmoothedValue<float>& send) noexcept;

    EnvelopeGenerator envelope;
    Svf filter;
    float cutoffTarget = 1.0f, smoothedCutoff = 1.0f;
    int filterCountdown = 0;
    float filterQ = 0.707f;
    juce::SmoothedValue<float> resonance { 0.707f };
    juce::dsp::LookupTableTransform<float> cutoffMap;
    RampedPanner panner;
    SineDrive sineDrive;
    bool driveOn = false;
};

/** One triggered step of a slicer unit: a portion of a slice of one sample slot, at a pitch,
    forwards or reversed, optionally rolled or read through a playback curve; then filter,
    envelope, level, pan and optional sine drive; added to the unit's stereo pair and to the two
    send buses. The step's lane values arrive as controllers right after the note-on. */
class StepMode_SamplerVoice : public juce::SynthesiserVoice, private juce::Timer
{
public:
    static constexpr int numSlots = 8;
    using SlotViews = std::array<juce::dsp::AudioBlock<float>, numSlots>;

    StepMode_SamplerVoice (int unit, int indexInUnit, MasterData& data);
    ~StepMode_SamplerVoice() override;

    void prepare (const juce::dsp::ProcessSpec& spec);

    bool canPlaySound (juce::SynthesiserSound*) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int pitchWheel) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int controllerNumber, int newValue) override;
    void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;
    void setCurrentPlaybackSampleRate (double) override {}
    bool isPlayingChannel (int midiChannel) const override;

    /** No note, and the clean-up after the last one done: rendering would do nothing. */
    bool isAtRest() const noexcept { return getCurrentlyPlayingNote() < 0 && ! active; }

    void setNoteRange (int lowest, int upper) noexcept
    {
        lowNote = lowest;
        highNote = upper;
    }
    void setUnit (int newUnit) noexcept { unit = juce::jlimit (0, 4, newUnit); }
    void setSendBlock (juce::dsp::AudioBlock<float> block) noexcept { sendBlock = block; }

    int getUnit() const noexcept { return unit; }
    int getStepPosition() const noexcept { return stepPosition; }
    int getSampleSlot() const noexcept { return sampleSlot; }

    /** The per-block update of the lane values (first sample f, count n). */
    void updateParameters (int startSample, int numSamples);

    /** Clears the note and returns the envelope to idle. */
    void endNote() noexcept;

    // Portion of the note, exposed for tests and displays.
    float getPortionLength() const noexcept { return portionLength; }
    int getPortionStart() const noexcept { return start; }
    int getPortionEnd() const noexcept { return end; }

private:
    void renderChunk (juce::AudioBuffer<float>& output, int f, int n);
    void timerCallback() override;
    const StepPatternRecord& record() const noexcept;
    float randomFloat() noexcept { return random.nextFloat(); }
    void applyPan (bool firstBlock);

    // Identity and shared objects
    int unit = 0;
    int lowNote = 36, highNote = 52;
    int stepPosition = 0;
    int pattern = 0;
    MasterData& data;
    juce::SharedResourcePointer<SyncDivisionTable> syncTable;
    juce::SharedResourcePointer<ShaperTables> shaperTables;
    juce::SharedResourcePointer<PlaybackCurveSet> curveSet;
    juce::Random random;
    juce::dsp::AudioBlock<float> sendBlock;
    juce::HeapBlock<char> voiceStorage;
    juce::dsp::AudioBlock<float> voiceBuffer;
    juce::dsp::ProcessSpec spec { 1000.0, 16, 2 };
    float inverseSampleRate = 0.001f;
    const SlotViews* slotViews = nullptr;

    // Step values received by controllers (-1: not received)
    float stepLevel = -1.0f, stepPitch = -1.0f;
    int stepReverse = -1;
    float stepReverseChance = 1.0f;
    float stepChance = -1.0f, stepPan = -1.0f, stepCutoff = -1.0f, stepHold = -1.0f;
    float stepSendA = -1.0f, stepSendB = -1.0f;
    int rollCount = 0, rollType = 0;

    // Slice and playback
    int sampleSlot = 0;
    float sampleLength = 0.0f;
    float portionLength = 0.0f;
    int start = 0, end = 0;
    float position = 0.0f;
    double positionCopy = 0.0;
    float positionScale = 0.1f;
    double positionScaleD = 0.1;
    bool reverse = false, rollOn = false, muted = false, noSlice = false;
    float rollFactor = 1.0f;
    int curveIndex = 0;
    bool active = false, newNote = false;
    float duration2 = 0.0f;

    static constexpr std::array<float, 8> fadeOutFactors { 0.0f, 0.3f, 0.548f, 0.67f, 0.7405f, 0.7865f, 0.818f, 0.843f };
    static constexpr std::array<float, 8> fadeInFactors { 0.0f, 3.34f, 1.825f, 1.49f, 1.35f, 1.27f, 1.22f, 1.186f };

    // Smoothers
    juce::SmoothedValue<float> pitchRatio { 1.0f }, level { 1.0f }, killFade { 1.0f }, rollGain { 1.0f }, sendA { 0.0f }, sendB { 0.0f };
    Remembered sendALevel, sendBLevel; // the sends' level curve, computed when the level moves
    Remembered drivePower, holdPower;  // the filter drive's and the hold's powers, the same
    Remembered pitchPower;             // the pitch ratio, computed when the tuning moves

    // Reading, filter, envelope, pan and drive
    SamplerVoiceCore core;

    // Display record (filled by the timer only)
    int displayType = 0;
    float displayCutoff = 1.0f, displayResonance = 0.0f;
    bool displayBusy = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepMode_SamplerVoice)
};
