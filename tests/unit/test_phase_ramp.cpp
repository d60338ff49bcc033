#include "dsp/PhaseRamp.h"

#include <gtest/gtest.h>

#include <vector>

namespace test_phase_ramp
{

namespace
{
    struct RampFixture : ::testing::Test
    {
        PhaseRamp ramp;
        juce::AudioBuffer<float> buffer { 1, 1024 };

        void SetUp() override
        {
            ramp.setSampleRate (1000.0f, 0);
            ramp.hostLock = true;
        }

        std::vector<float> fill (int n)
        {
            juce::dsp::AudioBlock<float> block (buffer);
            ramp.fillBlock (block, n);
            return { buffer.getReadPointer (0), buffer.getReadPointer (0) + n };
        }
    };
}

TEST_F (RampFixture, SteadyCyclingOutputsPhaseAfterIncrementAndCanReachOne)
{
    ramp.setRate (250.0f); // 0.25 cycles per sample at 1 kHz
    ramp.phase = 0.75f;

    const auto out = fill (5);
    const std::vector<float> expected { 1.0f, 0.25f, 0.5f, 0.75f, 1.0f };
    EXPECT_EQ (out, expected);
    EXPECT_EQ (ramp.phase, 0.0f);
}

TEST_F (RampFixture, RateChangeRampsOverRampLengthThenHoldsTargetExactly)
{
    ramp.rampLength = 10;
    ramp.setRate (100.0f); // from 0 to 0.1 over 10 samples
    EXPECT_EQ (ramp.countdown, 10);

    fill (4);
    EXPECT_GT (ramp.increment, 0.0f);
    EXPECT_LT (ramp.increment, 0.1f);

    fill (6);
    EXPECT_EQ (ramp.countdown, 0);
    EXPECT_EQ (ramp.increment, ramp.targetIncrement);

    // the next block is steady: equal steps
    const auto out = fill (3);
    EXPECT_NEAR (out[1] - out[0], 0.1f, 1.0e-6f);
}

TEST_F (RampFixture, ZeroRampLengthJumpsAndNegativeRateUsesMagnitude)
{
    ramp.setRate (-125.0f);
    EXPECT_EQ (ramp.countdown, 0);
    EXPECT_FLOAT_EQ (ramp.increment, 0.125f);
    EXPECT_FLOAT_EQ (ramp.steadyIncrement, 0.125f);

    const auto out = fill (2);
    EXPECT_FLOAT_EQ (out[0], 0.125f);
    EXPECT_FLOAT_EQ (out[1], 0.25f);
}

TEST_F (RampFixture, OneShotHoldsBelowOneAndReportsFinished)
{
    ramp.setOneShot (1.0f);
    ramp.setRate (300.0f);

    auto out = fill (3);
    EXPECT_FALSE (ramp.finished);
    out = fill (4);
    EXPECT_FLOAT_EQ (out.back(), 0.9999f);
    EXPECT_TRUE (ramp.finished);

    ramp.restart();
    EXPECT_FALSE (ramp.finished);
    EXPECT_EQ (ramp.phase, 0.0f);
}

TEST_F (RampFixture, OffsetIsAddedAndWrapped)
{
    ramp.setRate (250.0f);
    ramp.setOffset (0.5f);
    const auto out = fill (3);
    EXPECT_FLOAT_EQ (out[0], 0.75f);
    EXPECT_FLOAT_EQ (out[1], 1.0f);
    EXPECT_FLOAT_EQ (out[2], 0.25f);

    ramp.setOffset (3.0f);
    EXPECT_FLOAT_EQ (ramp.offset, 0.9999f);
}

} // namespace test_phase_ramp
