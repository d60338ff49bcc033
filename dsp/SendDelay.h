#pragma once

// The stereo delay on the delay send bus: synced or free time per side with a stereo offset,
// normal or ping-pong routing, tanh-limited feedback through a high-pass and a low-pass, a slow
// time glide, LFO time modulation, output drive and ducking against the dry signal.

#include "dsp/SendDelayBlocks.h"
#include "dsp/TempoLfo.h"
#include "dsp/TptOnePole.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>

/** Settings of the send delay for one block, control values 0..1 unless said otherwise. */
struct SendDelaySettings
{
    bool sync = false;
    int syncType = 0;            // 0 straight, 1 triplet, 2 dotted
    bool pingPong = false;
    float freeTime = 0.5f;
    int syncIndex = 4;           // 0 = 1/128 note .. 7 = whole note
    float timeOffset = 0.5f;     // 0.5 = both sides alike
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
    since the last clear, so clearing is constant-time however long the buffer is. */
class SendDelayLine
{
public:
    void allocate (int numChannels, int capacityInSamples);
    void clear() noexcept;

    int getCapacity() const noexcept    { return capacity; }

    void push (int channel, float x) noexcept
    {
        auto& pos = writePos[channel];
        data[(size_t) channel * (size_t) capacity + (size_t) pos] = x;
        if (++pos >= capacity)
            pos = 0;
        if (written[channel] < capacity)
            ++written[channel];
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
        int pos, capacity, pushes;

        void push (float x) noexcept
        {
            ring[pos] = x;
            pos = pos + 1 == capacity ? 0 : pos + 1;
            ++pushes;
        }

        float read (float delay) const noexcept     { return readAhead (0, delay); }

        /** push() of n samples (n at most the capacity), as at most two span copies. */
        void pushSpan (const float* x, int n) noexcept
        {
            const auto first = juce::jmin (n, capacity - pos);
            std::copy (x, x + first, ring + pos);
            std::copy (x + first, x + n, ring);
            pos += n - (first < n ? capacity : 0);
            pos = pos == capacity ? 0 : pos;
            pushes += n;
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
    };

    /** True when no read of at most `longestDelay` samples can reach past the samples written
        so far (from now on, pushes only add written samples). */
    bool readsOnlyWritten (int channel, float longestDelay) const noexcept
    {
        return (int) longestDelay + 1 < written[channel];
    }

    Cursor cursor (int channel) noexcept
    {
        return { data.get() + (size_t) channel * (size_t) capacity, writePos[channel], capacity, 0 };
    }

    void commit (int channel, const Cursor& c) noexcept
    {
        writePos[channel] = c.pos;
        written[channel] = (int) juce::jmin ((juce::int64) capacity, (juce::int64) written[channel] + c.pushes);
    }

private:
    float sampleAgo (int channel, int k) const noexcept
    {
        if (k >= written[channel])
            return 0.0f;
        auto index = writePos[channel] - 1 - k;
        if (index < 0)
            index += capacity;
        return data[(size_t) channel * (size_t) capacity + (size_t) index];
    }

    juce::HeapBlock<float> data;
    int capacity = 0;
    int writePos[2] {};
    int written[2] {};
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
    void setSettings (const SendDelaySettings& newSettings) noexcept   { settings = newSettings; }

    /** Replaces the two-channel send block by the wet signal; sideChain (the dry output) drives
        the ducking. */
    void processStepMode (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<const float>& sideChain);

    void updateParameters (int numSamples);
    void updateTiming (int numSamples);
    void updateMaxDelay();

    /** Transport start: the modulation oscillator restarts from phase 0. */
    TempoLfo& getModulationLfo() noexcept               { return lfo; }

    float getLeftTime() const noexcept                  { return leftTime; }
    float getRightTime() const noexcept                 { return rightTime; }
    float getMaximumTime() const noexcept               { return maximumTime; }
    /** The longest delay the present settings can read, in samples. */
    float getMaximumDelaySamples() const noexcept       { return maximumDelay; }
    int getLineCapacity() const noexcept                { return delayLine.getCapacity(); }
    float getHighPassCutoff() const noexcept            { return highPass.getCutoffFrequency(); }
    float getLowPassCutoff() const noexcept             { return lowPass.getCutoffFrequency(); }

    /** Longest time any tempo from 5 BPM can ask for, in seconds: the line is sized for it. */
    static constexpr float longestTime = 108.0f;

    /** The free time (seconds) of a time control 0..1: 30 ms to 1 s on a logarithmic scale. The
        parameter's text shows it too. */
    static float freeTimeSeconds (float control) noexcept    { return logInterpolateFast (control, 0.03f, 1.0f); }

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
    static float syncTime (int index, int type, float tempoReciprocal) noexcept;

    template <typename Line>
    void runLine (Line& line0, Line& line1, juce::dsp::AudioBlock<float>& block, int numChannels, float fb) noexcept;
    /** The line over the block in chunks of `chunk` samples, each at most maxChunk and no longer
        than the shortest delay; longest holds each channel's longest delay. */
    void runLineInChunks (int chunk, juce::dsp::AudioBlock<float>& block, int numChannels, float fb,
                          const float* longest) noexcept;
    static constexpr int maxChunk = 256;

    PhaseShapeTable waveTable;
    SendDelaySettings settings;
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    bool refresh = true;
    bool snapTime = false;
    float maximumTime = 2.0f;
    float maximumDelay = 44100.0f;
    float samplesPerMs = 44.1f;
    float modulationScale = 7.5f;
    float leftTime = 0.25f, rightTime = 0.25f;
    // Double state: at 0.35 Hz a float one-pole stalls up to 0.2 ms (at 48 kHz) short of its target.
    TptOnePole<double> timeSmoother;
    bool pingPong = false;
    juce::AudioBuffer<float> modulationBuffer;
    SendDelayLine delayLine;
    ZvOverDrive drive;
    TptOnePole<float> highPass, lowPass;
    juce::SmoothedValue<float> feedbackGain, highPassControl, lowPassControl, modulationDepth, inputGain;
    ZvDucker_Engine ducker;
    float feedbackSample[2] {};
    StereoDelayBuffer stereoBuffer;
    TempoLfo lfo;
    float lowPassLower = lowPassRange[0], lowPassUpper = lowPassRange[1], highPassLower = highPassRange[0], highPassUpper = highPassRange[1];
    juce::HeapBlock<char> timeStorage;
    juce::dsp::AudioBlock<float> timeBlock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SendDelayCore)
};
