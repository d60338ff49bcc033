/*
 * Checks a phase accumulator that writes a 0 to 1 ramp into audio blocks, gliding its increment
 * when the rate changes, and that can also be advanced without output. The first tests compare
 * short blocks with hand-computed values: set a rate, fill, then look at the samples and the state
 * left for the next block. The later ones hold the fast paths to a plain sample-by-sample
 * reference or to a twin ramp that really fills its blocks. There equality is exact, since a
 * rounding difference in one block would be carried into the following ones.
 */
#include "dsp/PhaseRamp.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace test_phase_ramp
{

namespace
{
    // At 1 kHz a rate in Hz divided by 1000 is the increment per sample, which keeps expected
    // values easy to work out. The ramp length of 0 makes rate changes immediate unless a test
    // sets another.
    struct RampFixture : ::testing::Test
    {
        PhaseRamp ramp;
        juce::AudioBuffer<float> buffer { 1, 1024 };

        void SetUp() override
        {
            ramp.setSampleRate (1000.0f, 0);
            ramp.hostLock = true;
        }

        // Runs the ramp on by n samples, at most the buffer's 1024, and returns a copy, so a later
        // fill does not overwrite earlier results.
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

    // 0.75 + 0.25 gives exactly 1.0, which is output as it is; only a sum above 1 wraps, so the
    // next sample is 1.25 - 1 = 0.25.
    const auto out = fill (5);
    const std::vector<float> expected { 1.0f, 0.25f, 0.5f, 0.75f, 1.0f };
    EXPECT_EQ (out, expected);
    // The last sample was 1.0, yet the phase kept between blocks is wrapped to 0. The next block
    // starts at 0.25 either way.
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
    // Exact equality: the glide must end on the target itself, not on a sum of small steps that
    // rounding leaves beside it.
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

    // Three steps of 0.3 reach about 0.9, still inside the cycle. The fourth would pass 1, so the
    // output stays at 0.9999 and the ramp reports its end.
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
    // The offset is added to the output after the increment: 0.25 + 0.5 = 0.75, then 1.0, then
    // 1.25 wrapped to 0.25.
    EXPECT_FLOAT_EQ (out[0], 0.75f);
    EXPECT_FLOAT_EQ (out[1], 1.0f);
    EXPECT_FLOAT_EQ (out[2], 0.25f);

    ramp.setOffset (3.0f);
    // An offset past the range is limited to just below one cycle rather than wrapped, which would
    // have given 0 for 3.0.
    EXPECT_FLOAT_EQ (ramp.offset, 0.9999f);
}

TEST (PhaseRampCycle, JumpsGiveTheBitsOfTheStepsOneByOne)
{
    // Increments from sub-hertz rates to a quarter cycle per sample, increments whose sums tie
    // between two units (dyadic ones), increments below half a unit of the phase, and phases at
    // 0, -0, 1 and just below a binade's top, over runs long enough to wrap many times.
    const auto literal = [] (float p, float inc, int n)
    {
        for (int i = 0; i < n; ++i)
        {
            const auto v = p + inc;
            p = v > 1.0f ? v - 1.0f : v;
        }
        return p;
    };
    // Comparing bit patterns tells -0 from 0, which == treats as equal.
    const auto bits = [] (float x)
    {
        std::uint32_t b;
        std::memcpy (&b, &x, sizeof b);
        return b;
    };

    std::mt19937 random (45);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::vector<float> increments { 0.25f - 1.0e-7f, 0.125f, 1.0f / 1024.0f, 3.0f / 65536.0f, 1.0e-9f, 1.0e-6f, 2.0e-5f / 3.0f };
    for (int i = 0; i < 40; ++i)
        increments.push_back (std::pow (10.0f, -1.0f - 6.0f * unit (random)));
    // From 0.5 an increment of 1.0e-9 is rounded away at every step, so the phase stands still; a
    // jump computed as n times the increment would move it.
    std::vector<float> phases { 0.0f, -0.0f, 1.0f, 0.5f, std::nextafter (0.5f, 0.0f), std::nextafter (1.0f, 0.0f), 1.0e-30f };
    for (int i = 0; i < 10; ++i)
        phases.push_back (unit (random));

    for (const auto inc : increments)
        for (const auto p : phases)
            for (const int n : { 0, 1, 7, 512, 48000, 400000 })
                ASSERT_EQ (bits (phase_ramp::cycleAfter (p, inc, n)), bits (literal (p, inc, n)))
                    << "phase " << p << ", increment " << inc << ", " << n << " steps";

    // Outside the shortcut's range the steps run one by one.
    EXPECT_EQ (bits (phase_ramp::cycleAfter (0.5f, 0.75f, 9)), bits (literal (0.5f, 0.75f, 9)));
    // A NaN equals nothing, itself included, so only its being NaN is checked.
    EXPECT_TRUE (std::isnan (phase_ramp::cycleAfter (std::nanf (""), 0.01f, 3)));
    const auto tiny = std::numeric_limits<float>::denorm_min();
    EXPECT_EQ (bits (phase_ramp::cycleAfter (3.0f * tiny, tiny, 5)), bits (literal (3.0f * tiny, tiny, 5)));

    // The same sums left unwrapped, from phases past 1 too (a phase wrapped only at the end).
    const auto unwrapped = [] (float p, float inc, int n)
    {
        for (int i = 0; i < n; ++i)
            p = p + inc;
        return p;
    };
    // Added only after the wrapped comparison, so these reach the unwrapped sums alone. Near 1000
    // adjacent floats lie about 0.00006 apart, so the smaller increments vanish there.
    for (const auto extra : { 1.0f, 1.5f, std::nextafter (2.0f, 0.0f), 3.7f, 1000.25f })
        phases.push_back (extra);
    for (const auto inc : increments)
        for (const auto p : phases)
            for (const int n : { 0, 1, 7, 512, 48000, 400000 })
                ASSERT_EQ (bits (phase_ramp::sumAfter (p, inc, n)), bits (unwrapped (p, inc, n)))
                    << "phase " << p << ", increment " << inc << ", " << n << " steps";
    EXPECT_EQ (bits (phase_ramp::sumAfter (0.5f, 0.75f, 9)), bits (unwrapped (0.5f, 0.75f, 9)));
    EXPECT_EQ (bits (phase_ramp::sumAfter (3.0f * tiny, tiny, 5)), bits (unwrapped (3.0f * tiny, tiny, 5)));
    EXPECT_TRUE (std::isnan (phase_ramp::sumAfter (std::nanf (""), 0.01f, 3)));
}

TEST_F (RampFixture, SilentAdvanceLeavesThePhaseOfTheFilledBlocks)
{
    // Copied after SetUp, so both ramps start with the same settings.
    PhaseRamp other = ramp;
    for (auto* r : { &ramp, &other })
        r->setRate (0.37f); // an increment of 0.00037 at 1 kHz
    ramp.phase = other.phase = 0.123f;

    for (int block = 0; block < 50; ++block)
    {
        fill (997);
        other.advance (997);
        ASSERT_EQ (ramp.phase, other.phase) << "after block " << block;
    }
}

TEST_F (RampFixture, SilentAdvanceThroughRateGlidesLeavesWhatFillingLeaves)
{
    // Glides of the rate, with and without an offset, over blocks shorter and longer than them.
    const auto bits = [] (float x)
    {
        std::uint32_t u;
        std::memcpy (&u, &x, sizeof u);
        return u;
    };
    // Also a slow modulation at 48 kHz whose rate moves every block, with glides far shorter
    // than a block.
    struct Case
    {
        // Rates are in Hz and the glide length in samples; a new rate is set at every block whose
        // index is a multiple of "every".
        float sampleRate;
        int rampLength, every;
        float rate, rateStep;
    };
    for (const auto c : { Case { 1000.0f, 700, 9, 1.0f, 37.0f }, Case { 48000.0f, 240, 1, 0.2f, 0.0173f } })
        for (const auto offset : { 0.0f, 0.3f })
        {
            SCOPED_TRACE (offset);
            SCOPED_TRACE (c.sampleRate);
            PhaseRamp a, b;
            for (auto* r : { &a, &b })
            {
                r->setSampleRate (c.sampleRate, c.rampLength);
                r->hostLock = true;
                r->setOffset (offset);
                r->phase = 0.2f;
            }
            std::mt19937 random (45);
            juce::AudioBuffer<float> out (1, 1024);
            for (int block = 0; block < 60; ++block)
            {
                if (block % c.every == 0)
                    for (auto* r : { &a, &b })
                        r->setRate (c.rate + (float) (block % 5) * c.rateStep);
                // Lengths from 1 to 1024 let a block end in the middle of a glide, so the next one
                // must take it up from there.
                const auto n = 1 + (int) (random() % 1024u);
                juce::dsp::AudioBlock<float> target (out);
                a.fillBlock (target, n);
                b.advance (n);
                ASSERT_EQ (bits (a.phase), bits (b.phase)) << "after block " << block;
                // The increment and the countdown are compared too, because an error in either
                // would reach the phase only in a later block.
                ASSERT_EQ (bits (a.increment), bits (b.increment)) << "after block " << block;
                ASSERT_EQ (a.countdown, b.countdown) << "after block " << block;
            }
        }
}

} // namespace test_phase_ramp
