#pragma once

// Figure-eight plate reverb: an input diffuser (mono sum, pre-delay, band limit, four all-passes)
// and a two-half tank whose halves feed each other. Delay and tap lengths are fixed sample counts
// at every sample rate.

#include "dsp/PhaseRamp.h"
#include "dsp/Remembered.h"
#include "dsp/VectorClones.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

//==============================================================================
/** The low-pass step of a first-order TPT filter, with the arithmetic of
    juce::dsp::FirstOrderTPTFilter. The owners keep the states in locals over their loops. */
namespace plate_one_pole
{
/** The filter's G for a cut-off at a sample rate. */
inline float gainFor (float hz, double sampleRate) noexcept
{
    const auto g = (float) std::tan (juce::MathConstants<double>::pi * hz / sampleRate);
    return g / (1 + g);
}

/** One step of the low-pass; s is the state. */
inline float lowPass (float G, float& s, float x) noexcept
{
    const auto v = G * (x - s);
    const auto y = v + s;
    s = y + v;
    return y;
}

#if defined(__SSE2__) || defined(_M_X64)
// Two channels in the two low lanes of one vector: the same single-precision steps per lane.

/** lowPass() in every lane. */
inline __m128 lowPass (__m128 G, __m128& s, __m128 x) noexcept
{
    const auto v = _mm_mul_ps (G, _mm_sub_ps (x, s));
    const auto y = _mm_add_ps (v, s);
    s = _mm_add_ps (y, v);
    return y;
}

inline __m128 loadPair (const float* first, const float* second) noexcept
{
    return _mm_unpacklo_ps (_mm_load_ss (first), _mm_load_ss (second));
}

inline void storePair (__m128 v, float* first, float* second) noexcept
{
    _mm_store_ss (first, v);
    _mm_store_ss (second, _mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1)));
}

/** The two low lanes of v. */
inline void readPair (__m128 v, float& first, float& second) noexcept
{
    alignas (16) float lanes[4];
    _mm_store_ps (lanes, v);
    first = lanes[0];
    second = lanes[1];
}
#endif
}

//==============================================================================
/** Plain all-pass stage: w = x - g u, y = g w + u, with u the sample written D samples ago.
    The line is a window sliding along a longer buffer: the last D writes lie in order from the
    read position on, and each write goes D samples after its read. A run of up to D samples so
    reads one contiguous span and writes the next, whatever the block size; only when the writes
    reach the buffer's end does the window move back to its start (once in `slack` samples). */
class APF_For_Reverb : public juce::dsp::ProcessorBase
{
public:
    APF_For_Reverb();
    ~APF_For_Reverb() override = default;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

    void setDelayTime (float seconds) noexcept { delayTime = seconds; }
    void setGain (float newGain) noexcept { gain = newGain; }
    void resize();
    int getDelayLength() const noexcept { return length; }

    float processSample (float x) noexcept
    {
        startRun (1);
        const auto u = data[position];
        const auto w = x - gain * u;
        data[position + length] = w;
        ++position;
        return gain * w + u;
    }

    /** processSample() over n samples in place. */
    void processBlock (float* samples, int n) noexcept;

    /** processBlock() of four stages in series (a, then b, c, d) over n samples in place, in one
        pass: each sample takes the four steps in that order, as four processBlock() calls would
        give them it. */
    static void processSeries (APF_For_Reverb& a, APF_For_Reverb& b, APF_For_Reverb& c, APF_For_Reverb& d, float* samples, int n) noexcept;

    /** a.processBlock (xa, n) and b.processBlock (xb, n) in one pass. */
    static void processPair (APF_For_Reverb& a, float* xa, APF_For_Reverb& b, float* xb, int n) noexcept;

private:
    /** Moves the window back to the buffer's start if no write fits after it, then gives the
        length of the next run: at most n, at most the delay (so that its writes never reach its
        reads) and no further than the buffer's end. */
    int startRun (int n) noexcept
    {
        if (position + length == capacity)
        {
            std::copy (data.get() + position, data.get() + capacity, data.get());
            position = 0;
        }
        return juce::jmin (n, length, capacity - length - position);
    }

    /** The samples of the next run's reads, and where its writes go. */
    const float* readSpan() const noexcept { return data.get() + position; }
    float* writeSpan() noexcept { return data.get() + position + length; }

    // The writes a window takes before it moves back.
    static constexpr int slack = 4096;

    float sampleRate = 44100.0f;
    float delayTime = 0.001f;
    int length = 100;
    int capacity = 0; // length + slack
    int position = 0; // of the window's first sample: the next read
    float gain = 0.5f;
    juce::HeapBlock<float> data;
};

//==============================================================================
/** All-pass stage whose delay is swept slowly (0.1 Hz) over its last 16 samples. */
class ModulatedAPF_For_Reverb : public juce::dsp::ProcessorBase
{
public:
    ModulatedAPF_For_Reverb();
    ~ModulatedAPF_For_Reverb() override = default;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

    void setDelayTime (float seconds) noexcept { delayTime = seconds; }
    void setGain (float newGain) noexcept { gain = newGain; }
    void resize();
    int getDelayLength() const noexcept { return length; }

    float processSample (float x) noexcept;

    /** processSample() over n samples in place: the read position moves only every 64
        samples, and between two moves the reads lie far enough back for the loop to vectorise. */
    void processBlock (float* samples, int n) noexcept;

    /** processBlock() of n samples of +0 into a ring of +0 (whose writes and outputs are +0):
        the sweep and the write position move as there. */
    void advanceSilent (int n) noexcept;

    /** The sweep from its start, as reset() leaves it (without clearing the ring). */
    void restartSweep() noexcept
    {
        lfoPhase = 0.0f;
        updateCounter = 0;
    }

private:
    void advancePhase() noexcept
    {
        lfoPhase += lfoIncrement;
        if (lfoPhase >= 1.0f || lfoPhase < 0.0f) // within 0..1 the floor is 0
            lfoPhase -= std::floor (lfoPhase);
    }

    void updateReadPosition() noexcept;
    /** The sweep over n samples: span (first, count) for each stretch that shares a read
        position. */
    template <typename Span>
    ZV_ALWAYS_INLINE void sweep (int n, Span&& span) noexcept;

    float sampleRate = 1000.0f;
    float delayTime = 0.0f;
    float gain = 0.5f;
    float baseTime = 0.0f;
    int length = 0;
    int ringSize = 1; // the reach of a read: length + 2 samples
    int mask = 0;     // of the power-of-two ring that holds them
    int writePosition = 0;
    int whole = 1;
    float fraction = 0.0f;
    float lastModulation = 0.0f;
    float excursion = 0.0f;
    int updateCounter = 0;
    juce::HeapBlock<float> data;
    float lfoPhase = 0.0f;
    float lfoIncrement = 0.0f;
    juce::dsp::LookupTableTransform<float> modulationTable;
};

//==============================================================================
/** Delay line read at four integer taps; the owner writes it in blocks and reads contiguous
    spans of it. The ring's first samples are mirrored after its end, so that a span starting
    anywhere in the ring stays contiguous for as many samples as the mirror holds. */
class ZvNoFbMtapDelay : public juce::dsp::ProcessorBase
{
public:
    ZvNoFbMtapDelay() = default;
    ~ZvNoFbMtapDelay() override = default;

    void prepare (const juce::dsp::ProcessSpec&) override {}
    void process (const juce::dsp::ProcessContextReplacing<float>&) override {}
    void reset() override;

    /** Allocates and clears a ring for delays up to `length` samples, with room for `ahead`
        samples written before the reads that precede them are made (the span...Ahead() calls),
        and for spans reaching `reach` samples further than `ahead`. */
    void setup (int length, int t0, int t1, int t2, int t3, int ahead = 0, int reach = 0);

    /** The sample written `samplesAgo` samples ago (1 = the last one written). */
    float readTap (int samplesAgo) const noexcept
    {
        samplesAgo = juce::jlimit (1, ringSize, samplesAgo);
        return data[(writePosition - samplesAgo) & mask];
    }

    float readTapIndex (int tap) const noexcept { return readTap (taps[tap]); }

    /** readTap() for a tap the caller knows lies within 1..length + 1 (a fixed tap). */
    float readFixedTap (int samplesAgo) const noexcept
    {
        jassert (samplesAgo >= 1 && samplesAgo <= ringSize);
        return data[(writePosition - samplesAgo) & mask];
    }

    void write (float x) noexcept
    {
        data[writePosition] = x;
        if (writePosition < mirrored)
            data[mask + 1 + writePosition] = x;
        writePosition = (writePosition + 1) & mask;
    }

    /** Writes n samples (at most the `ahead` of setup()) as span copies; the reads that belong
        before them are then made with the span...Ahead() calls. */
    void writeBlock (const float* x, int n) noexcept;

    /** Where the owner computes the next n samples (at most the `ahead` of setup()) before
        endBlock(): the ring itself where they fit before its end and past its mirrored start,
        which saves writeBlock()'s copy, and `scratch` elsewhere. */
    float* beginBlock (int n, float* scratch) noexcept
    {
        return writePosition >= mirrored && writePosition + n <= mask + 1 ? data.get() + writePosition : scratch;
    }

    /** writeBlock() of the n samples computed at `at`, which beginBlock() gave. */
    void endBlock (const float* at, int n) noexcept
    {
        if (at != data.get() + writePosition)
        {
            writeBlock (at, n);
            return;
        }
        writePosition = (writePosition + n) & mask;
        pending = n;
    }

    /** Ends the reads of the last writeBlock(): the span...Ahead() calls then count from the last write. */
    void finishBlock() noexcept { pending = 0; }

    /** The samples readFixedTap (samplesAgo) read before the i-th sample of the last
        writeBlock() (or, with no block pending, i samples after the last write), as a span:
        element i, for i below the `ahead` of setup(). */
    const float* spanAhead (int samplesAgo) const noexcept
    {
        jassert (samplesAgo >= 0 && samplesAgo <= ringSize);
        return data.get() + ((writePosition - pending - samplesAgo) & mask);
    }

    int getLength() const noexcept { return length; }
    int getTap (int index) const noexcept { return taps[index]; }

protected:
    juce::HeapBlock<float> data;
    int ringSize = 1; // the reach of a read: length + 1 samples
    int mask = 0;     // of the power-of-two ring that holds them
    int mirrored = 0; // samples of the ring's start copied after its end
    int writePosition = 0;
    int length = 1000;
    int pending = 0; // samples of the last writeBlock()
    int taps[4] { 100, 100, 100, 100 };
};

//==============================================================================
/** Delay line read at four fractional, modulated taps. */
class ZvModMtapDelay : public ZvNoFbMtapDelay
{
public:
    void setup (int length, int t0, int t1, int t2, int t3, float depthFactor, int ahead = 0);

    /** The linear reads between the samples written floor(x) and floor(x) + 1 samples ago, for
        x = tap - shift[i] with each shift within 0..getDepth(), as they read before the i-th
        sample of the last writeBlock() (or, with no block pending, i samples after the last
        write), for n samples up to the `ahead` of setup(). Those positions stay within the
        line, so the reads need no clamp: they run over one contiguous span. */
    void readModulatedAhead (int tap, const float* shift, float* out, int n) const noexcept;

    /** readModulatedAhead() of two taps at the same shifts, in one pass. */
    void readModulatedAhead (int tapA, int tapB, const float* shift, float* outA, float* outB, int n) const noexcept;

    /** Linear read between the samples written floor(x) and floor(x) + 1 samples ago. Below 0
        both reads are clamped to the newest sample and the fraction is multiplied by 0, so the
        truncation of a negative x reads what its floor would. */
    float readAt (float x) const noexcept
    {
        const auto i = (int) x;
        const auto a = readTap (i);
        const auto b = readTap (i + 1);
        return a + (x - (float) i) * (b - a);
    }

    float getTapPosition (int index) const noexcept { return tapPositions[index]; }
    float getDepth (int index) const noexcept { return depths[index]; }

private:
    float tapPositions[4] { 100.0f, 100.0f, 100.0f, 100.0f };
    float depths[4] { 100.0f, 100.0f, 100.0f, 100.0f };
};

//==============================================================================
/** Input stage: mono sum, pre-delay (0..0.5 s), 12 kHz band limit, four all-passes. Processes
    one or two channels; with two, both carry the result. */
class DattoroDiffuser : public juce::dsp::ProcessorBase
{
public:
    DattoroDiffuser();
    ~DattoroDiffuser() override = default;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

    /** process() of n samples of +0 while it holds nothing but +0 (which it then gives): the
        pre-delay's glide moves as there. */
    void advanceSilent (int n) noexcept;

    /** reset() of a diffuser whose rings hold nothing but +0: all but the clearing of the
        all-passes, which where they stand makes no difference to what they read. */
    void resetSilent();

    /** x in 0..1 (clamped by the caller): 0..0.5 s along the exponential curve. */
    void setPreDelay (float x);

    /** The pre-delay (seconds) of a setting 0..1: 0 to 0.4995 s along the exponential curve. */
    static float preDelaySeconds (float setting) noexcept;

    float getPreDelaySamples() const noexcept { return preDelay.getCurrentValue(); }
    float getPreDelayTarget() const noexcept { return preDelay.getTargetValue(); }
    float getBandLimit() const noexcept { return bandLimit; }
    int getStageLength (int stage) const noexcept;

private:
    float preDelayInSamples (float setting) const noexcept;

    APF_For_Reverb stage4, stage3, stage2, stage1;
    float bandLimit = 12000.0f, bandLimitGain = 0.0f, bandLimitState = 0.0f;
    ZvNoFbMtapDelay preDelayLine; // its contents are kept across reset()
    float preDelayMaximum = 0.0f;
    float sampleRate = 44100.0f;
    float preDelaySetting = 0.01f;
    juce::SmoothedValue<float> preDelay;
    bool prepared = false;

    // Pre-delay runs in pieces of at most this many samples: written as a span, then read.
    static constexpr int piece = 256;
};

//==============================================================================
/** The reverberating loop of two halves; processes exactly two channels. */
class DattoroTank : public juce::dsp::ProcessorBase
{
public:
    DattoroTank();
    ~DattoroTank() override = default;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

    void setDamping (float x);
    void setDecay (float x);
    void setModulation (float rateHz, float depth);

    /** Transport start: both modulation ramps restart at phase 0 with their target rates. */
    void restartModulation() noexcept;

    /** process() of n samples of +0 on two channels while it holds nothing but +0 (which it
        then gives): its glides and modulation move as there; with `running` false, only those
        that a reset keeps. */
    void advanceSilent (int n, bool running) noexcept;

    /** reset() of a tank whose lines and all-passes hold nothing but +0: all but clearing
        them, which where they stand makes no difference to what they read. */
    void resetSilent();

    float getDecayTarget() const noexcept { return decay.getTargetValue(); }
    float getDampingCutoff() const noexcept { return dampingCutoff; }
    float getDampingTop() const noexcept;
    const PhaseRamp& getModulationRamp (int index) const noexcept { return index == 0 ? ramp1 : ramp2; }

private:
    void updateDampingCutoff (float s) noexcept;
    /** Replaces the ramps' phases m1, m2 by the lines' read shifts: the modulation shape at
        each phase, times the gliding depth, times the line's depth. */
    void shiftsFromPhases (float* m1, float* m2, int n) noexcept;

    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    APF_For_Reverb allPassLeft, allPassRight;
    ModulatedAPF_For_Reverb modAllPassLeft, modAllPassRight;
    ZvNoFbMtapDelay lineA, lineB;
    ZvModMtapDelay lineC, lineD;
    float dampingCutoff = 2000.0f, dampingGain = 0.0f;
    float dampingLeft = 0.0f, dampingRight = 0.0f;
    float crossFeedRight = 0.0f, crossFeedLeft = 0.0f;
    // |cos (pi x)| at x = i / 127, linearly interpolated (the last point repeated as a guard).
    float modulationShape[129];
    PhaseRamp ramp1, ramp2;
    juce::HeapBlock<char> modulationStorage;
    juce::dsp::AudioBlock<float> modulationBlock;
    juce::SmoothedValue<float> decay, dampingAmount, modulationRate, modulationDepth;
    Remembered decayCurve, dampingCurve;

    // The loop is run in pieces no longer than its shortest feedback path (the modulated
    // all-passes' 666 samples), stage by stage over each piece.
    static constexpr int piece = 256;
    float feedA[piece], feedB[piece], lineInA[piece], lineInB[piece];
    float readC[piece], readD[piece], readC2[piece], readD2[piece];
    // The cross feeds' reads, after a guard of +0 (see plateCrossFeed).
    float crossReadC[piece + 1] {}, crossReadD[piece + 1] {};
};
