#pragma once

// A processor driven as a host would: a scripted transport, a sample in slot 0 and a pattern
// programmed into unit A's records, rendered past the engine's warm-up.

#include "core/Zelmo2AudioProcessor.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace playrig
{
/** A host transport that plays from beat 0 once started, advancing with every block. */
struct ScriptedPlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setIsPlaying (playing);
        info.setTimeInSamples (samplePosition);
        info.setPpqPosition ((double) samplePosition / sampleRate * bpm / 60.0);
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
        return info;
    }

    double bpm = 120.0, sampleRate = 48000.0;
    bool playing = false;
    juce::int64 samplePosition = 0;
};

/** Renders with the transport stopped for the warm-up, then playing from beat 0, in blocks
        whose sizes are taken in turn from `blocks` (none larger than the prepared size), for at
        least `warmUpSamples` stopped; returns both channels from the transport start. */
inline std::array<std::vector<float>, 2> renderPlayingInBlocks (Zelmo2AudioProcessor& p, ScriptedPlayHead& head,
                                                                const std::vector<int>& blocks, int seconds, int warmUpSamples = 36000)
{
    const auto largest = *std::max_element (blocks.begin(), blocks.end());
    juce::AudioBuffer<float> storage (2, largest);
    juce::MidiBuffer midi;
    p.setPlayHead (&head);
    size_t next = 0;
    const auto nextBlock = [&]
    {
        const auto n = blocks[next];
        next = (next + 1) % blocks.size();
        return n;
    };

    for (int done = 0; done < warmUpSamples;)
    {
        juce::AudioBuffer<float> buffer (storage.getArrayOfWritePointers(), 2, nextBlock());
        p.processBlock (buffer, midi);
        done += buffer.getNumSamples();
    }

    head.playing = true;
    head.samplePosition = 0;
    std::array<std::vector<float>, 2> out;
    const auto total = (int) head.sampleRate * seconds;
    while ((int) out[0].size() < total)
    {
        juce::AudioBuffer<float> buffer (storage.getArrayOfWritePointers(), 2, nextBlock());
        buffer.clear();
        p.processBlock (buffer, midi);
        for (int c = 0; c < 2; ++c)
            out[(size_t) c].insert (out[(size_t) c].end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + buffer.getNumSamples());
        head.samplePosition += buffer.getNumSamples();
    }
    p.setPlayHead (nullptr);
    return out;
}

/** Renders with the transport stopped for the warm-up, then playing from beat 0; returns
        the left channel from the transport start. */
inline std::vector<float> renderPlaying (Zelmo2AudioProcessor& p, ScriptedPlayHead& head, int block, int seconds)
{
    return renderPlayingInBlocks (p, head, { block }, seconds)[0];
}

/** RMS over both channels. */
inline double rms (const std::array<std::vector<float>, 2>& a)
{
    double sum = 0.0;
    for (const auto& channel : a)
        for (auto v : channel)
            sum += (double) v * v;
    return std::sqrt (sum / (double) (a[0].size() + a[1].size()));
}

/** Sample indices where the output rises from silence. */
inline std::vector<int> onsets (const std::vector<float>& x, float threshold = 1.0e-6f)
{
    std::vector<int> found;
    int quiet = 1 << 20; // samples since the last loud one
    for (int i = 0; i < (int) x.size(); ++i)
    {
        const auto loud = std::abs (x[(size_t) i]) > threshold;
        if (loud && quiet > 64)
            found.push_back (i);
        quiet = loud ? 0 : quiet + 1;
    }
    return found;
}

inline void programEveryStep (Zelmo2AudioProcessor& p, float sliceEnd)
{
    auto& record = p.masterData.stepData.stepSampler.record (0, 0);
    for (int k = 0; k < 16; ++k)
    {
        record.steps[k] = { 1.0f, 0.0f, sliceEnd, 0.0f, 0 };
        record.stepSwitches[k] = true;
    }
}

inline std::unique_ptr<SampleSlot> toneSlot (int length)
{
    auto s = std::make_unique<SampleSlot> (length);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            s->getChannel (c)[i] = 0.5f * std::sin (0.05f * (float) i) + 0.25f;
    return s;
}

/** An audio thread as a host runs one: 36000 samples with the transport stopped (the warm-up),
        then playing from beat 0, block by block at real time, until destroyed. */
class RealTimeAudioThread
{
public:
    RealTimeAudioThread (Zelmo2AudioProcessor& p, ScriptedPlayHead& head, int block)
        : audio (
            [&p, &head, block, this]
            {
                juce::AudioBuffer<float> buffer (2, block);
                juce::MidiBuffer midi;
                for (int done = 0; done < 36000; done += block)
                    p.processBlock (buffer, midi);
                head.playing = true;
                auto next = juce::Time::getMillisecondCounterHiRes();
                while (! stop.load())
                {
                    buffer.clear();
                    midi.clear();
                    p.processBlock (buffer, midi);
                    head.samplePosition += block;
                    played.fetch_add (block);
                    next += 1000.0 * block / head.sampleRate;
                    while (juce::Time::getMillisecondCounterHiRes() < next && ! stop.load())
                        std::this_thread::yield();
                }
            })
    {}

    ~RealTimeAudioThread()
    {
        stop = true;
        audio.join();
    }

    /** The samples rendered with the transport playing: the clock the engine keeps time by. */
    juce::int64 samplesPlayed() const noexcept { return played.load(); }

private:
    std::atomic<bool> stop { false };
    std::atomic<juce::int64> played { 0 };
    std::thread audio;
};
}
