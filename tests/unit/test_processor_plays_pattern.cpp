#include "tests/unit/PlayingProcessorRig.h"

#include <gtest/gtest.h>

namespace test_processor_plays_pattern
{

using namespace playrig;

TEST (ProcessorPlaysPattern, StepsLandOnTheHostTempoGrid)
{
    struct Case
    {
        double rate;
        double bpm;
        int block;
    };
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

} // namespace test_processor_plays_pattern
