#pragma once

#include "engine/StepMode_SamplerEngine.h"
#include "model/MasterData.h"
#include "tests/unit/DspTestTools.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

// A step sampler over eight filled sample slots, driven by hand-built internal MIDI (note
// 36 + 16 x unit + step on channel 1, controllers 20 + 16 x unit + j on channel step + 1).
namespace steprig
{
struct Event
{
    int time;
    juce::MidiMessage message;
};

inline Event noteOn (int time, int step, int unit = 0)
{
    return { time, juce::MidiMessage::noteOn (1, 36 + 16 * unit + step, (juce::uint8) 127) };
}

inline Event noteOff (int time, int channel, int note)
{
    return { time, juce::MidiMessage::noteOff (channel, note) };
}

inline Event cc (int time, int step, int j, int value, int unit = 0)
{
    return { time, juce::MidiMessage::controllerEvent (step + 1, 20 + 16 * unit + j, value) };
}

struct Rig
{
    static constexpr double sampleRate = 48000.0;
    static constexpr int blockSize = 512;

    Rig()
    {
        data->stepData.playingPattern = 0;
        for (int s = 0; s < 8; ++s)
            fillSlot (s, 16, [] (int, int) { return 0.0f; });

        engine = std::make_unique<StepMode_SamplerEngine> (*data, views);
        engine->prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
        engine->setSendBlock (juce::dsp::AudioBlock<float> (sends));
        for (int u = 0; u < 5; ++u)
            rec (u).mono = true;
    }

    StepPatternRecord& rec (int unit = 0) { return data->stepData.stepSampler.record (unit, 0); }

    /** Fills a slot with frames frames of fn(channel, frame); the frame after the last one
            holds NaN, so any read past the sample shows up as a non-finite output. */
    void fillSlot (int slot, int frames, const std::function<float (int, int)>& fn)
    {
        for (int c = 0; c < 2; ++c)
        {
            auto& st = storage[slot][c];
            st.assign ((size_t) frames + 1, std::numeric_limits<float>::quiet_NaN());
            for (int i = 0; i < frames; ++i)
                st[(size_t) i] = fn (c, i);
            pointers[slot][c] = st.data();
        }
        views[(size_t) slot] = juce::dsp::AudioBlock<float> (pointers[slot], 2, (size_t) frames);
        if (engine != nullptr)
            engine->setSlotView (slot, views[(size_t) slot]);
    }

    /** Channel 0 constant 1, channel 1 the frame index x 1e-4: the ratio right / left of
            the output shows the frame that was read. */
    void fillMarkerSlot (int slot, int frames)
    {
        fillSlot (slot, frames, [] (int c, int i) { return c == 0 ? 1.0f : (float) i * 1.0e-4f; });
    }

    void fillConstantSlot (int slot, int frames, float value)
    {
        fillSlot (slot, frames, [value] (int, int) { return value; });
    }

    void setStep (int step, float s, float e, float a, float b, int slot, int unit = 0)
    {
        rec (unit).steps[step] = StepEntry { b, a, e, s, slot };
    }

    /** Renders numSamples in blocks, with the events at their times (sorted by the caller).
            Returns the ten-channel output; the sends of channels 0-3 land in sendOut. */
    juce::AudioBuffer<float> render (int numSamples, const std::vector<Event>& events = {})
    {
        juce::AudioBuffer<float> out (10, numSamples);
        out.clear();
        sendOut.setSize (4, numSamples);
        sendOut.clear();
        juce::AudioBuffer<float> block (10, blockSize);

        for (int pos = 0; pos < numSamples; pos += blockSize)
        {
            const auto n = juce::jmin (blockSize, numSamples - pos);
            juce::MidiBuffer midi;
            for (auto& e : events)
                if (e.time >= pos && e.time < pos + n)
                    midi.addEvent (e.message, e.time - pos);

            block.clear();
            // The voices write the send block through raw pointers: clear it through
            // write pointers so the buffer never counts as clear.
            for (int c = 0; c < sends.getNumChannels(); ++c)
                juce::FloatVectorOperations::clear (sends.getWritePointer (c), sends.getNumSamples());
            engine->renderNextBlock (block, midi, 0, n);

            for (int c = 0; c < 10; ++c)
                out.copyFrom (c, pos, block, c, 0, n);
            for (int c = 0; c < 4; ++c)
                sendOut.copyFrom (c, pos, sends, c, 0, n);
        }
        return out;
    }

    StepMode_SamplerVoice* voice (int index) { return engine->getStepVoice (index); }

    std::unique_ptr<MasterData> data = std::make_unique<MasterData> (nullptr);
    std::vector<float> storage[8][2];
    float* pointers[8][2] {};
    StepMode_SamplerEngine::SlotViews views;
    juce::AudioBuffer<float> sends { 6, blockSize };
    juce::AudioBuffer<float> sendOut;
    std::unique_ptr<StepMode_SamplerEngine> engine;
};

//==============================================================================================
inline int firstAbove (const juce::AudioBuffer<float>& b, int ch, float threshold = 1.0e-6f, int from = 0)
{
    for (int i = from; i < b.getNumSamples(); ++i)
        if (std::abs (b.getSample (ch, i)) > threshold)
            return i;
    return -1;
}

inline int lastAbove (const juce::AudioBuffer<float>& b, int ch, float threshold = 1.0e-6f)
{
    for (int i = b.getNumSamples(); --i >= 0;)
        if (std::abs (b.getSample (ch, i)) > threshold)
            return i;
    return -1;
}

inline float peakOf (const juce::AudioBuffer<float>& b, int ch, int from, int count)
{
    float p = 0.0f;
    for (int i = from; i < juce::jmin (from + count, b.getNumSamples()); ++i)
        p = juce::jmax (p, std::abs (b.getSample (ch, i)));
    return p;
}

using dsptest::allFinite;

inline int activeVoices (Rig& rig, int unit = 0)
{
    int n = 0;
    for (int k = 0; k < 4; ++k)
        if (rig.voice (unit * 4 + k)->isVoiceActive())
            ++n;
    return n;
}
}
