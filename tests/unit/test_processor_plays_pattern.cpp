#include "core/Zelmo2AudioProcessor.h"

#include <gtest/gtest.h>

namespace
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

    /** Renders with the transport stopped for the warm-up, then playing from beat 0; returns
        the left channel from the transport start. */
    std::vector<float> renderPlaying (Zelmo2AudioProcessor& p, ScriptedPlayHead& head, int block, int seconds)
    {
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;
        p.setPlayHead (&head);

        for (int done = 0; done < 36000; done += block)
            p.processBlock (buffer, midi);

        head.playing = true;
        head.samplePosition = 0;
        std::vector<float> out;
        const auto total = (int) head.sampleRate * seconds;
        while ((int) out.size() < total)
        {
            buffer.clear();
            p.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
            head.samplePosition += block;
        }
        p.setPlayHead (nullptr);
        return out;
    }

    /** Sample indices where the output rises from silence. */
    std::vector<int> onsets (const std::vector<float>& x, float threshold = 1.0e-6f)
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

    void programEveryStep (Zelmo2AudioProcessor& p, float sliceEnd)
    {
        auto& record = p.masterData.stepData.stepSampler.record (0, 0);
        for (int k = 0; k < 16; ++k)
        {
            record.steps[k] = { 1.0f, 0.0f, sliceEnd, 0.0f, 0 };
            record.stepSwitches[k] = true;
        }
    }

    std::unique_ptr<SampleSlot> toneSlot (int length)
    {
        auto s = std::make_unique<SampleSlot> (length);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < length; ++i)
                s->getChannel (c)[i] = 0.5f * std::sin (0.05f * (float) i) + 0.25f;
        return s;
    }
}

TEST (ProcessorPlaysPattern, StepsLandOnTheHostTempoGrid)
{
    struct Case { double rate; double bpm; int block; };
    const Case cases[] = { { 48000.0, 120.0, 512 }, { 44100.0, 140.0, 256 }, { 48000.0, 90.0, 1024 } };

    for (const auto& c : cases)
    {
        Zelmo2AudioProcessor p;
        p.prepareToPlay (c.rate, c.block);
        p.stageSampleHandover (0, toneSlot ((int) c.rate));
        programEveryStep (p, 0.05f); // each slice ends well before the next step

        ScriptedPlayHead head;
        head.bpm = c.bpm;
        head.sampleRate = c.rate;
        const auto out = renderPlaying (p, head, c.block, 2);

        // Sixteenth notes: a 16-step cycle is one bar, locked to the host's bar; inside it, step s
        // begins at 240 s of 3839.78 ticks, and its note sounds one sample later.
        const auto cycleLength = c.rate * 60.0 / c.bpm * 4.0;
        const auto found = onsets (out);
        ASSERT_GE (found.size(), 8u) << c.rate << " Hz, " << c.bpm << " BPM";
        for (size_t k = 0; k < found.size(); ++k)
        {
            const auto cycle = (double) (k / 16);
            const auto expected = (cycle + 240.0 * (double) (k % 16) / 3839.78) * cycleLength + 1.0;
            EXPECT_NEAR ((double) found[k], expected, 2.0) << "step " << k << " at " << c.rate << " Hz, " << c.bpm << " BPM";
        }

        for (auto v : out)
            ASSERT_TRUE (std::isfinite (v) && std::abs (v) <= 20.0f);
    }
}

TEST (ProcessorPlaysPattern, SilentWithTheTransportStoppedOrTheClockOff)
{
    Zelmo2AudioProcessor p;
    p.prepareToPlay (48000.0, 512);
    p.stageSampleHandover (0, toneSlot (48000));
    programEveryStep (p, 0.05f);
    p.setParameterValue (p.parameterTable.indexOf ("B_Z_a"), 0.0f); // master clock off

    ScriptedPlayHead head;
    const auto out = renderPlaying (p, head, 512, 1);
    EXPECT_TRUE (onsets (out).empty());
}
