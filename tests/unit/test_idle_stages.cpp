#include "bench/BenchRig.h"

#include <gtest/gtest.h>

namespace test_idle_stages
{

// With the transport stopped, stages whose input is silent and whose tails have rung out are
// left out; a preview note that arrives then is processed at once, from its first sample, as by
// stages that never stopped.

namespace
{
    struct StoppedRig
    {
        StoppedRig()
        {
            p.prepareToPlay (48000.0, 512);
            benchrig::programPattern (p, 48000.0);
            auto& record = p.masterData.stepData.stepSampler.record (0, 0);
            record.mono = false;
            record.unitFx.tiltOn = record.unitFx.compOn = record.unitFx.driveOn = true;
            for (const auto& [id, value] :
                 { std::pair<const char*, float> { "I_A_a", 1.0f }, { "I_B_a", 1.0f }, { "I_C_a", 1.0f }, { "I_C_c", 0.5f } })
                p.setParameterValue (p.parameterTable.indexOf (id), value);
            head.bpm = 120.0;
            p.setPlayHead (&head);
        }

        ~StoppedRig() { p.setPlayHead (nullptr); }

        /** `seconds` of blocks, the first with a preview of the first pad when `note`. Returns
            the left channel. */
        std::vector<float> render (double seconds, bool note = false)
        {
            std::vector<float> out;
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            if (note)
                p.queuePreviewNote (0);
            for (int done = 0; done < (int) (seconds * 48000.0); done += 512)
            {
                buffer.clear();
                p.processBlock (buffer, midi);
                out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
            }
            return out;
        }

        bool idle() { return p.mainEngine->getStepEngine().isIdle(); }

        Zelmo2AudioProcessor p;
        playrig::ScriptedPlayHead head;
    };

    int firstLoud (const std::vector<float>& x)
    {
        for (size_t i = 0; i < x.size(); ++i)
            if (std::abs (x[i]) > 1.0e-6f)
                return (int) i;
        return -1;
    }
}

TEST (IdleStages, ANoteIntoIdleStagesSoundsAsIntoRunningOnes)
{
    StoppedRig rested;
    rested.render (20.0);
    EXPECT_TRUE (rested.idle());

    for (int round = 0; round < 2; ++round)
    {
        StoppedRig fresh;
        fresh.render (1.0);
        EXPECT_FALSE (fresh.idle()); // the reverb's memory alone is longer than a second
        const auto expected = fresh.render (1.0, true);
        const auto out = rested.render (1.0, true);
        ASSERT_GE (firstLoud (expected), 0) << round;
        EXPECT_EQ (firstLoud (out), firstLoud (expected)) << round;

        double worst = 0.0, energy = 0.0;
        for (size_t i = 0; i < out.size(); ++i)
        {
            worst = std::max (worst, (double) std::abs (out[i] - expected[i]));
            energy += (double) expected[i] * expected[i];
        }
        const auto level = std::sqrt (energy / (double) out.size());
        ASSERT_GT (level, 1.0e-3) << round;
        EXPECT_LE (worst, 1.0e-5 * level) << round;

        // It rings out again before the next note.
        rested.render (20.0);
        EXPECT_TRUE (rested.idle()) << round;
    }
}

TEST (IdleStages, AGateStaysIdleThroughHoursOfSilence)
{
    // A send that holds nothing steps through silence while the transport plays, and its gate
    // counts every sample: four hours at 192 kHz are more samples than an int holds.
    std::vector<float> zeros (512, 0.0f);
    float* channels[] = { zeros.data(), zeros.data() };
    const juce::dsp::AudioBlock<const float> silence (channels, 2, zeros.size());

    IdleGate gate;
    gate.setMemory (48000);
    const auto chunk = 1 << 24;
    for (double done = 0.0; done < 4.0 * 3600.0 * 192000.0; done += chunk)
    {
        ASSERT_FALSE (gate.skip (false, silence)) << "left out while playing";
        gate.ranSilent (chunk);
        ASSERT_TRUE (gate.isIdle()) << "after " << (done + chunk) / 192000.0 / 3600.0 << " h at 192 kHz";
    }
    EXPECT_TRUE (gate.skip (true, silence)) << "once stopped";
}

} // namespace test_idle_stages
