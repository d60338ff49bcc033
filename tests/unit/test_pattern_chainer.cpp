/*
 * Drives the chainer alone with hand-counted pulses, then inside the clock through whole audio
 * blocks. In the fixture, setChain() writes the chain settings into the step data, and run() feeds
 * the chainer one pulse at a time and collects the pattern it picks. A chain step lasts (repeats +
 * 1) periods of 16 << exponent pulses, and the chain wraps after its last step. Order matters in
 * the tests: setChain() and run() overwrite fields, so special values are set after them.
 */
#include "StepClockRig.h"
#include "engine/PatternChainer.h"

#include <gtest/gtest.h>

namespace test_pattern_chainer
{

using clocktest::Hit;
using clocktest::Rig;

namespace
{
    struct ChainFixture : ::testing::Test
    {
        std::unique_ptr<MasterData> data = std::make_unique<MasterData> (nullptr);
        // Takes the raw pointer from data, so it must stay declared after it: members are built in
        // declaration order and destroyed in reverse.
        PatternChainer chainer { data.get(), true };

        void setChain (int exponent, std::vector<std::pair<int, int>> steps) // (pattern, repeats)
        {
            auto& sd = data->stepData;
            sd.chainerOn = true;
            sd.chainerStepIncrement = exponent;
            // Holds the last step's index, not the number of steps: four steps give 3.
            sd.chainerStepSize = (int) steps.size() - 1;
            for (size_t i = 0; i < steps.size(); ++i)
            {
                sd.chainPatterns[i] = steps[i].first;
                sd.chainRepeats[i] = steps[i].second;
            }
            data->resyncRate = 1.0f;
        }

        /** Starts at host position ppq and returns the pattern played at each of `pulses`
            steps (the first entry is the start block, which counts no pulse). */
        std::vector<int> run (double ppq, int pulses, int selected = 0)
        {
            // The position goes in before reset(), because the chain takes its starting step from
            // it. It then stays fixed, so later steps come from counted pulses alone.
            data->hostPosition = (float) ppq;
            chainer.reset();
            std::vector<int> played;
            for (int i = 0; i < pulses; ++i)
            {
                if (i > 0)
                    chainer.countPulse();
                // advance() leaves this value alone when the chain is off, so each turn starts
                // from the selection again; otherwise an earlier result would carry over.
                int pattern = selected;
                chainer.advance (pattern);
                played.push_back (pattern);
            }
            return played;
        }
    };
}

TEST_F (ChainFixture, StepsLastTheirRepeatsTimesThePeriod)
{
    setChain (0, { { 3, 0 }, { 5, 1 } });
    const auto played = run (0.0, 80);

    for (int i = 0; i < 80; ++i)
    {
        // The cycle is 48 pulses: 16 of pattern 3, then 2 * 16 of pattern 5 because of its one
        // repeat. Pulse 48 wraps to 3, and pulse 64 returns to 5.
        const auto expected = (i < 16 || (i >= 48 && i < 64)) ? 3 : 5;
        EXPECT_EQ (played[(size_t) i], expected) << "pulse " << i;
    }
    EXPECT_TRUE (data->stepData.chainMoved);
}

TEST_F (ChainFixture, LongerPeriodsFollowTheExponent)
{
    setChain (2, { { 7, 0 }, { 9, 0 } }); // 64 pulses a period
    const auto played = run (0.0, 130);
    EXPECT_EQ (played[63], 7);
    EXPECT_EQ (played[64], 9);
    EXPECT_EQ (played[127], 9);
    EXPECT_EQ (played[128], 7);
}

TEST_F (ChainFixture, RelocatesFromTheHostPositionTakenSlightlyEarly)
{
    setChain (0, { { 1, 0 }, { 2, 0 }, { 3, 0 }, { 4, 0 } });

    for (double ppq : { 8.0, 7.95 }) // both count as step 32: the start of the third period
    {
        // 7.95 beats * 4 = 31.8 steps, taken as 32; 32 / 16 is period 2 with no pulse over. Cut
        // down to 31, it would give index 1 and 15 pulses.
        const auto played = run (ppq, 1);
        EXPECT_EQ (played[0], 3) << ppq;
        EXPECT_EQ (chainer.getPosition(), 2) << ppq;
        EXPECT_EQ (chainer.getPulseCount(), 0) << ppq;
        EXPECT_EQ (data->stepData.chainerPosition, 2);
    }

    // inside a repeated step: 16-pulse periods, step 0 repeats twice (periods 0..2), step 1 once
    setChain (0, { { 1, 2 }, { 2, 0 } });
    run (2.0 * 4.0 + 1.0, 1); // step 36 of the cycle count: third period, 4 pulses in
    EXPECT_EQ (chainer.getPosition(), 0);
    // The count includes the pass being played: in the third of three passes it reads 1, not 0.
    EXPECT_EQ (chainer.getRepeatsLeft(), 1);
    EXPECT_EQ (chainer.getPulseCount(), 4);
}

TEST_F (ChainFixture, EmptyStepAndChainOff)
{
    setChain (0, { { -1, 0 }, { 5, 0 } });
    auto played = run (0.0, 20, 2);
    EXPECT_EQ (played[0], -1); // the clock plays the selected pattern
    EXPECT_EQ (played[16], 5);

    data->stepData.chainerOn = false;
    played = run (0.0, 20, 2);
    for (auto p : played)
        EXPECT_EQ (p, 2);
    EXPECT_TRUE (data->stepData.shownPattern);
}

TEST_F (ChainFixture, PeriodBoundaryNearTheLoopEndKeepsThePattern)
{
    setChain (0, { { 3, 0 }, { 5, 0 } });
    // The start block and 15 pulses stop one short of the boundary, which the next countPulse()
    // reaches. hostPosition is set after this call because run() overwrites it.
    run (0.0, 16);
    data->inLoop = true;
    data->loopEnd = 4.0f;
    data->hostPosition = 3.95f; // 0.05 beats before the loop end

    chainer.countPulse();
    int pattern = 0;
    chainer.advance (pattern);
    EXPECT_EQ (pattern, 3);
    EXPECT_EQ (chainer.getPosition(), 1); // moved, but not played in this block
}

TEST_F (ChainFixture, OutOfRangeSettingsAreClamped)
{
    setChain (9, { { 40, 12 } });
    data->stepData.chainerStepSize = 99;
    const auto played = run (0.0, 300);
    for (auto p : played)
        EXPECT_TRUE (p == -1 || juce::isPositiveAndBelow (p, 32)) << p;
}

TEST (PatternChainerInClock, LongBlocksLoseNoChainPulses)
{
    // 999 BPM, 1/64 at 22.05 kHz: about 83 samples a step, ~99 steps in an 8192-sample block
    auto chainPositionAfter = [] (int blockSize)
    {
        Rig rig (22050.0, 999.0, 8192);
        rig.data->stepData.clockSpeed = 6;
        auto& sd = rig.data->stepData;
        sd.chainerOn = true;
        sd.chainerStepIncrement = 0;
        sd.chainerStepSize = 15;
        for (int i = 0; i < 16; ++i)
        {
            sd.chainPatterns[i] = 0;
            sd.chainRepeats[i] = 0;
        }
        rig.prepare();
        // Pulse 1600 completes 100 periods of 16. The extra half step ends play between two
        // pulses, so rounding to whole samples cannot add or drop one.
        rig.play (0, (long long) (1600.5 * 22050.0 * 60.0 / 999.0 / 16.0), blockSize);
        return rig.clock->getChainer().getPosition() % 16;
    };

    // A block of 64 samples is shorter than a step and holds at most one pulse, while 8192 samples
    // span about six chain periods.
    EXPECT_EQ (chainPositionAfter (64), 100 % 16);
    EXPECT_EQ (chainPositionAfter (8192), 100 % 16);
}

TEST (PatternChainerInClock, ChainedPatternsPlayTheirOwnSteps)
{
    Rig rig (48000.0, 120.0, 512);
    auto& p5 = rig.unit0 (5);
    for (int s = 0; s < 16; ++s)
    {
        p5.stepSwitches[s] = s % 4 == 0;
        p5.steps[s].update ([&] (StepEntry& e) { e.sampleSlot = 0; });
    }
    auto& sd = rig.data->stepData;
    sd.chainerOn = true;
    sd.chainerStepSize = 1;
    sd.chainPatterns[0] = 0;
    sd.chainPatterns[1] = 5;
    rig.prepare();

    // At 120 BPM and 48 kHz a beat is 24000 samples, so 16 steps take 96000, one chain period.
    // Play ends after two, before the chain wraps to pattern 0.
    const auto hits = rig.play (0, 2 * 96000, 512);
    std::vector<int> secondBar;
    for (const auto& h : hits)
        if (h.sample >= 96000)
            secondBar.push_back (h.step);
    EXPECT_EQ (secondBar, (std::vector<int> { 0, 4, 8, 12 }));
    EXPECT_EQ (sd.playingPattern, 5);
}

} // namespace test_pattern_chainer
