#pragma once

// The stereo delay on the delay send bus: synced or free time per side with a stereo offset,
// normal or ping-pong routing, tanh-limited feedback through a high-pass and a low-pass, a slow
// time glide, LFO time modulation, output drive and ducking against the dry signal.

#include "dsp/Remembered.h"
#include "dsp/ReservedMemory.h"
#include "dsp/SendDelayBlocks.h"
#include "dsp/TempoLfo.h"
#include "dsp/TptOnePole.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <atomic>
#include <mutex>

/** Settings of the send delay for one block, control values 0..1 unless said otherwise. */
struct SendDelaySettings
{
    bool sync = false;
    int syncType = 0; // 0 straight, 1 triplet, 2 dotted
    bool pingPong = false;
    float freeTime = 0.5f;
    int syncIndex = 4;       // 0 = 1/128 note .. 7 = whole note
    float timeOffset = 0.5f; // 0.5 = both sides alike
    float feedback = 0.3f;
    float highPass = 0.0f;
    float lowPass = 1.0f;
    float modRate = 0.3f;
    float modDepth = 0.0f;
    float drive = 0.0f;
    float duckSensitivity = 0.0f;
    float duckRelease = 0.5f;
    float tempoReciprocal = 1.0f / 120.0f; // 1 / BPM, tempo floored at 5
};

/** Two-channel ring buffer read with linear interpolation. Reads reach only samples written
    since the last clear, so clearing is constant-time however long the buffer is.

    A line made by allocate() has one fixed length, its pages touched as the writes reach them. A
    line made by reserve() takes address space for its longest length but holds in memory only
    the length in use, which follows what is asked of it without moving a sample and without a
    lock: the message thread makes a new length resident and offers it (provide), the audio
    thread takes the offer up at the start of a block (takeOffer), and each channel's ring
    changes length where that keeps every sample in place: a longer ring continues past its old
    end when its write position gets there, a shorter one wraps when its write position reaches
    the shorter length (it then holds the newest samples of that length). Until then a channel's
    reads stay within both lengths. The next provide() hands the pages the audio thread has left
    back to the system. */
class SendDelayLine
{
public:
    /** A fixed line of `capacityInSamples` per channel. */
    void allocate (int numChannels, int capacityInSamples);

    /** Address space for up to `maximumCapacity` samples per channel, of which the first
        `capacity` are made resident and used. Not while the audio thread runs the line. */
    void reserve (int numChannels, int maximumCapacity, int capacity);

    /** Empties the line; a length on offer is taken up at once. Audio thread. */
    void clear() noexcept;

    /** The length the reads may reach now (the shorter channel's, and no more than a length
        it is shrinking to). */
    int getCapacity() const noexcept { return juce::jmin (juce::jmin (length[0], length[1]), next); }

    int getMaximumCapacity() const noexcept { return maximumCapacity; }

    /** Message thread: makes `capacity` samples per channel resident (at most the reserve, at
        least 4) and offers them to the audio thread; hands back what the audio thread no longer
        uses of a longer length offered before. Returns the number of samples per channel held
        in memory now. */
    int provide (int capacity) noexcept;

    /** Audio thread, at the start of a block: takes up the length on offer. */
    void takeOffer() noexcept;

    void push (int channel, float x) noexcept
    {
        auto& pos = writePos[channel];
        data()[(size_t) channel * stride + (size_t) pos] = x;
        if (written[channel] < length[channel])
            ++written[channel];
        if (++pos == boundary[channel])
            cross (pos, length[channel], boundary[channel], written[channel], next);
    }

    /** The sample at `delay` samples behind the last one pushed (0 = the last one). */
    float read (int channel, float delay) const noexcept
    {
        const auto whole = (int) delay;
        const auto frac = delay - (float) whole;
        const auto a = sampleAgo (channel, whole);
        const auto b = sampleAgo (channel, whole + 1);
        return a + frac * (b - a);
    }

    /** Unchecked access to one channel for a run of pushes and reads whose reads all reach
        samples already written (see readsOnlyWritten): the same values as push() and read(),
        with the position in a register. Hand it back with commit(). */
    struct Cursor
    {
        float* ring;
        int pos, capacity, boundary, next, written, pushes;

        void push (float x) noexcept
        {
            ring[pos] = x;
            ++pushes;
            if (++pos == boundary)
                crossHere();
        }

        float read (float delay) const noexcept { return readAhead (0, delay); }

        /** push() of n samples (n at most 256) that make (dest, from, count) writes straight into
            the ring: dest[k] = the sample from + k, for k below count, in at most two runs. */
        template <typename Make>
        void pushMade (int n, Make&& make) noexcept
        {
            const auto first = juce::jmin (n, boundary - pos);
            make (ring + pos, 0, first);
            pos += first;
            pushes += first;
            if (pos == boundary)
            {
                crossHere();
                make (ring + pos, first, n - first);
                pos += n - first;
                pushes += n - first;
            }
        }

        /** push() of n samples (n at most 256), as at most two span copies. */
        void pushSpan (const float* x, int n) noexcept
        {
            pushMade (n, [x] (float* dest, int from, int count) { std::copy (x + from, x + from + count, dest); });
        }

        /** out[i] = readAhead (i + 1, delay[i]) for i below n, for delays of at least n samples
            and none longer than `longest`. */
        void readChunk (const float* delay, float* out, int n, float longest) const noexcept;

        /** read() as it will be after `ahead` more pushes, for a delay of more than `ahead`
            samples (so that it reaches only samples pushed before them). */
        float readAhead (int ahead, float delay) const noexcept
        {
            const auto whole = (int) delay;
            auto a = pos + ahead - 1 - whole;
            a += a < 0 ? capacity : 0;
            auto b = a - 1;
            b += b < 0 ? capacity : 0;
            const auto x = ring[a];
            return x + (delay - (float) whole) * (ring[b] - x);
        }

    private:
        void crossHere() noexcept
        {
            written = juce::jmin (written + pushes, capacity);
            pushes = 0;
            cross (pos, capacity, boundary, written, next);
        }
    };

    /** True when no read of at most `longestDelay` samples can reach past the samples written
        so far (from now on, pushes only add written samples). */
    bool readsOnlyWritten (int channel, float longestDelay) const noexcept { return (int) longestDelay + 1 < written[channel]; }

    Cursor cursor (int channel) noexcept
    {
        return { data() + (size_t) channel * stride, writePos[channel], length[channel], boundary[channel], next, written[channel], 0 };
    }

    void commit (int channel, const Cursor& c) noexcept
    {
        writePos[channel] = c.pos;
        length[channel] = c.capacity;
        boundary[channel] = c.boundary;
        written[channel] = (int) juce::jmin ((juce::int64) c.capacity, (juce::int64) c.written + c.pushes);
    }

private:
    float* data() const noexcept { return fixed != nullptr ? fixed.get() : reserved.get(); }

    /** What a ring does when its write position reaches its boundary: at its end it continues
        into a longer length on offer or wraps; at a shorter length on offer it wraps there. */
    static void cross (int& pos, int& ringLength, int& ringBoundary, int& ringWritten, int offered) noexcept
    {
        if (ringBoundary == ringLength && offered > ringLength)
        {
            ringLength = ringBoundary = offered;
            return;
        }
        pos = 0;
        if (ringBoundary != ringLength)
        {
            ringLength = offered;
            ringWritten = juce::jmin (ringWritten, offered);
        }
        ringBoundary = offered;
    }

    /** The boundary of a channel under the present offer; takes the offer up at once where the
        ring has not wrapped since it was cleared (its samples then sit at its start). */
    void settle (int channel) noexcept;

    float sampleAgo (int channel, int k) const noexcept
    {
        if (k >= written[channel])
            return 0.0f;
        auto index = writePos[channel] - 1 - k;
        if (index < 0)
            index += length[channel];
        return data()[(size_t) channel * stride + (size_t) index];
    }

    juce::HeapBlock<float> fixed;
    ReservedFloats reserved;
    size_t stride = 0;
    int channels = 0, maximumCapacity = 0;
    int writePos[2] {}, written[2] {}, length[2] {}, boundary[2] {};
    int next = 0; // the length on offer, as the audio thread took it up
    int answeredOffer = 0, answeredExtent = 0;

    // Between the threads: the message thread's offer; the audio thread's answer (the offer it
    // took up, and the most it may touch under it, stored before the answer).
    std::atomic<int> offered { 0 }, takenUp { 0 }, extent { 0 };
    int resident = 0; // message thread: samples per channel held in memory
};

class SendDelayCore : public juce::dsp::ProcessorBase
{
public:
    SendDelayCore();
    ~SendDelayCore() override = default;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    /** Unused entry of the processor interface: the engine calls processStepMode. */
    void process (const juce::dsp::ProcessContextReplacing<float>&) override {}
    void reset() override;

    /** Settings for the next block (copied; read at the start of processStepMode). */
    void setSettings (const SendDelaySettings& newSettings) noexcept { settings = newSettings; }

    /** Replaces the two-channel send block by the wet signal; sideChain (the dry output) drives
        the ducking. */
    void processStepMode (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<const float>& sideChain);

    /** True while everything the delay holds of its input is +0, as after a reset: nothing but
        +0 has come in since. A block of +0 then comes out as +0, and processSilent() may stand
        for processStepMode(). */
    bool isClear() const noexcept { return clear; }

    /** processStepMode() of a block whose samples are all +0, while the delay is clear: the
        block stays as it is (+0, which is what comes out), and the glides, the modulation and
        the ducking's level advance as processStepMode() would leave them, without the
        per-sample signal work. With `running` false (the transport stands) only what the
        reset at the transport's start keeps is advanced, so that the delay plays the same
        after that reset. */
    void processSilent (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<const float>& sideChain, bool running = true);

    void updateParameters();
    void updateTiming();
    void updateMaxDelay();

    /** Transport start: the modulation oscillator restarts from phase 0. */
    TempoLfo& getModulationLfo() noexcept { return lfo; }

    float getLeftTime() const noexcept { return leftTime; }
    float getRightTime() const noexcept { return rightTime; }
    float getMaximumTime() const noexcept { return maximumTime; }
    /** The longest delay the present settings can read, in samples. */
    float getMaximumDelaySamples() const noexcept { return maximumDelay; }
    int getLineCapacity() const noexcept { return delayLine.getCapacity(); }
    float getHighPassCutoff() const noexcept { return highPass.getCutoffFrequency(); }
    float getLowPassCutoff() const noexcept { return lowPass.getCutoffFrequency(); }

    /** Longest time any tempo from 5 BPM can ask for, in seconds: the line reserves room for it. */
    static constexpr float longestTime = 108.0f;

    /** Message thread (the engine's timer): makes the line as long as the present tempo can
        reach, or shorter once a faster tempo needs at most half of it, and hands back what the
        audio thread no longer uses. Returns the samples per channel held in memory (-1 while
        a prepare on another thread holds the line). */
    int serviceMemory() noexcept;
    /** The longest delay the settings can ask for at a tempo, in seconds. */
    static float maximumTimeFor (float tempoReciprocal) noexcept;

    /** The free time (seconds) of a time control 0..1: 30 ms to 1 s on a logarithmic scale. The
        parameter's text shows it too. */
    static float freeTimeSeconds (float control) noexcept { return logInterpolateFast (control, 0.03f, 1.0f); }

    /** The right side's time as a multiple of the left's for the offset control: 0.5 keeps both
        alike, 0 gives 0.67 and 1 gives 1.333. */
    static float rightTimeFactor (float offset) noexcept
    {
        return offset == 0.5f ? 1.0f : juce::jlimit (0.00000001f, 1.0f, offset) * 0.66333336f + 0.67f;
    }

    /** The cut-offs (Hz) the high-pass and the low-pass controls move between, on a logarithmic
        scale (the low-pass's top is at most 0.49 x the sample rate). */
    static constexpr float highPassRange[2] { 20.0f, 1500.0f };
    static constexpr float lowPassRange[2] { 200.0f, 20000.0f };

private:
    void processPiece (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<const float>& sideChain);
    void silentPiece (int numSamples, int numChannels, const juce::dsp::AudioBlock<const float>& sideChain, bool running);
    /** The ducking's level from the side chain (the sensitivity and release set before). */
    void duckLevel (const juce::dsp::AudioBlock<const float>& sideChain) noexcept;
    /** The time glide over n samples towards the times updateTiming set: it snaps to them after
        a refresh, else glides. A side whose time stands still over the piece has it in
        standingTime (timeStands true); else the time block holds it sample by sample. */
    void glideTimes (int n) noexcept;
    /** processStepMode's pieces of the prepared block size. */
    template <typename Piece>
    void forEachPiece (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<const float>& sideChain, Piece&& piece);
    static float syncTime (int index, int type, float tempoReciprocal) noexcept;
    /** Samples per channel the line needs for the longest delay at a tempo. */
    int lineLengthFor (float tempoReciprocal) const noexcept;
    static int quantisedLength (int samples, int longest) noexcept;

    template <typename Line>
    void runLine (Line& line0, Line& line1, juce::dsp::AudioBlock<float>& block, int numChannels, float fb) noexcept;
    /** The line over the block in chunks of `chunk` samples, each at most maxChunk and no longer
        than the shortest delay; longest holds each channel's longest delay. */
    void runLineInChunks (int chunk, juce::dsp::AudioBlock<float>& block, int numChannels, float fb, const float* longest) noexcept;
    static constexpr int maxChunk = 256;

    PhaseShapeTable waveTable;
    SendDelaySettings settings;
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    bool refresh = true;
    bool snapTime = false;
    bool clear = true;
    float maximumTime = 2.0f;
    float maximumDelay = 44100.0f;
    // What updateMaxDelay took from the tempo whose bits it holds: the longest time rounded to
    // samples and the line length it needs.
    bool limitsKnown = false;
    float limitsTempo = 0.0f;
    double roundedLongest = 0.0;
    int limitsLength = 0;
    float samplesPerMs = 44.1f;
    float modulationScale = 7.5f;
    float leftTime = 0.25f, rightTime = 0.25f;
    // Double state: at 0.35 Hz a float one-pole stalls up to 0.2 ms (at 48 kHz) short of its target.
    TptOnePole<double> timeSmoother;
    bool pingPong = false;
    juce::AudioBuffer<float> modulationBuffer;
    SendDelayLine delayLine;
    Remembered rateCurve;
    std::atomic<int> wantedLength { 0 }; // audio thread to message thread: what the tempo needs
    int offeredLength = 0;               // message thread
    std::mutex memoryGuard;              // between prepare and serviceMemory, never the audio thread
    ZvOverDrive drive;
    TptOnePole<float> highPass, lowPass;
    juce::SmoothedValue<float> feedbackGain, highPassControl, lowPassControl, modulationDepth, inputGain;
    ZvDucker_Engine ducker;
    float feedbackSample[2] {};
    StereoDelayBuffer stereoBuffer;
    TempoLfo lfo;
    float lowPassLower = lowPassRange[0], lowPassUpper = lowPassRange[1], highPassLower = highPassRange[0],
          highPassUpper = highPassRange[1];
    // The logarithms of the four bounds, taken where the bounds are set (the filters' cutoffs
    // glide between them on a logarithmic scale, block after block).
    float logLowPassLower = std::log (lowPassLower), logLowPassUpper = std::log (lowPassUpper), logHighPassLower = std::log (highPassLower),
          logHighPassUpper = std::log (highPassUpper);
    juce::HeapBlock<char> timeStorage;
    juce::dsp::AudioBlock<float> timeBlock;
    bool timeStands[2] { true, true };
    float standingTime[2] {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SendDelayCore)
};
