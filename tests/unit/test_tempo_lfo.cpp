#include "dsp/TempoLfo.h"

#include <gtest/gtest.h>

namespace test_tempo_lfo
{

namespace
{
    struct LfoFixture : ::testing::Test
    {
        TempoLfo lfo;
        juce::AudioBuffer<float> buffer { 2, 64 };

        void prepareAt (double rate) { lfo.prepare ({ rate, 64, 2 }); }

        juce::dsp::AudioBlock<float> render (int channels, int n)
        {
            juce::dsp::AudioBlock<float> block (buffer);
            auto sub = block.getSubsetChannelBlock (0, (size_t) channels).getSubBlock (0, (size_t) n);
            lfo.render (sub, n);
            return sub;
        }
    };
}

TEST_F (LfoFixture, SteadyPhaseWrapsOncePerCycleAndWritesOneAtExactWrap)
{
    prepareAt (48000.0);
    lfo.rate.setCurrentAndTargetValue (0.25f);
    lfo.phase = 0.75f;

    auto block = render (1, 2);
    EXPECT_FLOAT_EQ (block.getSample (0, 0), 1.0f);
    EXPECT_FLOAT_EQ (block.getSample (0, 1), 0.25f);

    lfo.phase = 0.75f;
    render (1, 1);
    EXPECT_FLOAT_EQ (lfo.phase, 0.0f); // a block ending on 1.0 stores phase 0
    EXPECT_FLOAT_EQ (lfo.steadyIncrement, 0.25f);
}

TEST_F (LfoFixture, PrepareFloorsRateAndSetsRampLengths)
{
    prepareAt (500.0);
    EXPECT_FLOAT_EQ (lfo.inverseSampleRate, 0.001f);

    prepareAt (48000.0);
    lfo.setRate (0.01f);
    render (1, 13);
    EXPECT_TRUE (lfo.rate.isSmoothing());
    render (1, 1);
    EXPECT_FALSE (lfo.rate.isSmoothing()); // 0.0003 s at 48 kHz: 14 steps
    EXPECT_FLOAT_EQ (lfo.rate.getCurrentValue(), 0.01f);
}

TEST_F (LfoFixture, StereoOffsetShiftsChannelOneAndZeroTargetCopies)
{
    prepareAt (48000.0);
    lfo.rate.setCurrentAndTargetValue (0.001f);
    lfo.stereoOffset.setCurrentAndTargetValue (0.5f);

    auto block = render (2, 64);
    for (int i = 0; i < 64; ++i)
    {
        const auto expected = std::fmod (block.getSample (0, i) + 0.5f, 1.0f);
        EXPECT_NEAR (block.getSample (1, i), expected, 1.0e-6f);
    }

    lfo.setStereoOffset (0.0f);
    block = render (2, 64);
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (block.getSample (1, i), block.getSample (0, i));
}

TEST_F (LfoFixture, EmptyRenderAndMonoBlocksLeaveStateAlone)
{
    prepareAt (48000.0);
    lfo.setRate (0.02f);
    lfo.setStereoOffset (0.3f);
    const auto phaseBefore = lfo.phase;

    render (2, 0);
    EXPECT_EQ (lfo.phase, phaseBefore);
    EXPECT_TRUE (lfo.rate.isSmoothing());

    render (1, 32);
    EXPECT_TRUE (lfo.stereoOffset.isSmoothing());
    EXPECT_FLOAT_EQ (lfo.stereoOffset.getCurrentValue(), 0.0f);
}

} // namespace test_tempo_lfo
