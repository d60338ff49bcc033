#include "StepClockRig.h"

#include <gtest/gtest.h>

#include <set>

namespace test_play_directions
{

using clocktest::Hit;
using clocktest::Rig;

namespace
{
    std::vector<int> sequence (StepMode_ClockHandler& clock, int direction, int lastStep, int count)
    {
        std::vector<int> out;
        for (int c = 0; c < count; ++c)
            out.push_back (clock.stepForSettings (direction, lastStep, c));
        return out;
    }

    std::vector<int> stepsOf (const std::vector<Hit>& hits)
    {
        std::vector<int> s;
        for (const auto& h : hits)
            s.push_back (h.step);
        return s;
    }
}

TEST (PlayDirections, OrderedDirectionsByRunningCount)
{
    MasterData data (nullptr);
    StepMode_ClockHandler clock (&data);

    struct Case
    {
        int direction, lastStep;
        std::vector<int> expected;
    };
    const Case cases[] {
        { 0, 3, { 0, 1, 2, 3, 0, 1 } },
        { 1, 3, { 0, 1, 2, 3, 0, 1 } },
        { 2, 3, { 3, 2, 1, 0, 3, 2 } },
        { 3, 3, { 0, 1, 2, 3, 2, 1, 0, 1 } },
        { 4, 3, { 0, 1, 2, 3, 3, 2, 1, 0, 0, 1 } },
        { 3, 0, { 0, 0, 0 } }, // forward/back over one step: period 0
        { 4, 0, { 0, 0, 0 } },
        { 2, 0, { 0, 0 } },
        { 3, 1, { 0, 1, 0, 1 } },
        { 1, 15, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0 } },
        { 9, 2, { 0, 1, 2, 0 } },                                               // unknown direction plays forward
        { 1, 20, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0 } }, // last step clamped to 15
        { 2, -3, { 0, 0, 0 } },                                                 // and to 0
    };

    for (const auto& c : cases)
        EXPECT_EQ (sequence (clock, c.direction, c.lastStep, (int) c.expected.size()), c.expected)
            << "direction " << c.direction << ", last step " << c.lastStep;

    EXPECT_EQ (clock.stepForSettings (2, 3, -5), 3); // a negative count counts as 0
}

TEST (PlayDirections, RandomStaysInRangeAndDirectionSixNeverRepeats)
{
    MasterData data (nullptr);
    StepMode_ClockHandler clock (&data);

    // direction 5: uniform over the steps, repeats allowed
    std::set<int> seen;
    bool repeated = false;
    int previous = -1;
    for (int i = 0; i < 400; ++i)
    {
        const auto s = clock.stepForSettings (5, 3, i);
        ASSERT_GE (s, 0);
        ASSERT_LE (s, 3);
        repeated = repeated || s == previous;
        previous = s;
        seen.insert (s);
    }
    EXPECT_EQ (seen.size(), 4u);
    EXPECT_TRUE (repeated);

    // direction 6: every round of f draws plays each step once, never the same step twice in a row
    for (int lastStep : { 1, 4, 15 })
    {
        previous = -1;
        for (int round = 0; round < 30; ++round)
        {
            std::set<int> roundSteps;
            for (int i = 0; i <= lastStep; ++i)
            {
                const auto s = clock.stepForSettings (6, lastStep, i);
                EXPECT_NE (s, previous) << "last step " << lastStep;
                previous = s;
                roundSteps.insert (s);
            }
            EXPECT_EQ ((int) roundSteps.size(), lastStep + 1);
        }
    }

    EXPECT_EQ (clock.stepForSettings (6, 0, 7), 0);
}

TEST (PlayDirections, ClockDivideTwoAdvancesEvery480TicksAndFollowsTheBar)
{
    Rig rig (48000.0, 120.0, 512);
    rig.unit0 (0).clockDivision = 2;
    rig.prepare();

    const auto hits = rig.play (0, 2 * 96000, 512);
    ASSERT_EQ (hits.size(), 16u);
    // count = unit step + 8 x cycle: the second bar plays steps 8..15
    EXPECT_EQ (stepsOf (hits), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 }));
    EXPECT_NEAR ((double) hits[1].sample, 12001.0, 2.0);
    EXPECT_NEAR ((double) hits[9].sample, 96000.0 + 12001.0, 2.0);
}

TEST (PlayDirections, StepsWithoutSliceOrSwitchedOffMoveTheLedButPlayNothing)
{
    Rig rig (48000.0, 120.0, 512);
    auto& rec = rig.unit0 (0);
    rec.steps[1].update ([&] (StepEntry& e) { e.sampleSlot = -1; });
    rec.stepSwitches[2] = false;
    rig.prepare();

    std::vector<Hit> hits;
    bool sawStep1 = false;
    for (int b = 0; b < 30; ++b) // up to sample 15360: steps 0..2
    {
        rig.block (b * 512 / rig.samplesPerBeat(), 512, b * 512, hits);
        sawStep1 = sawStep1 || rig.data->stepData.currentStep[0] == 1;
    }
    EXPECT_TRUE (sawStep1);
    EXPECT_EQ (rig.data->stepData.currentStep[0], 2);
    EXPECT_EQ (stepsOf (hits), (std::vector<int> { 0 }));
}

TEST (PlayDirections, EventCarriesTheLaneValuesOfItsStep)
{
    Rig rig (48000.0, 120.0, 512);
    auto& rec = rig.unit0 (0);
    for (auto& lane : rec.laneRows)
        lane.laneOn = false;

    using V = StepPatternValues;
    auto& a = rec.laneRows[V::laneA];
    a.laneOn = true;
    a.values[0].asFloat = 0.5f;
    auto& c = rec.laneRows[V::laneC];
    c.laneOn = true;
    c.values[0].asFloat = 0.25f;
    c.secondValues[0].asInt = 1;
    auto& e = rec.laneRows[V::laneE];
    e.laneOn = true;
    e.values[0].asInt = 3;
    e.secondValues[0].asInt = 2;
    auto& f = rec.laneRows[V::laneF];
    f.laneOn = true;
    f.values[0].asInt = -24;
    auto& g = rec.laneRows[V::laneG];
    g.laneOn = true;
    g.values[0].asFloat = 0.0f;
    auto& k = rec.laneRows[V::laneK];
    k.laneOn = true;
    k.values[0].asFloat = 0.75f;
    rig.prepare();

    rig.engine->syncToHost (rig.positionAt (0.0), 512);
    rig.clock->processBlock (true, rig.engine->getPhaseBlock (512), rig.events, false, 512);
    ASSERT_EQ (rig.events.size(), 1u);
    const auto& ev = rig.events[0];

    EXPECT_EQ (ev.note, 36);
    EXPECT_EQ (ev.sampleOffset, 1);
    EXPECT_EQ (ev.velocity, 1.0f);
    EXPECT_EQ (ev.channel, 1);
    EXPECT_EQ (ev.duration, 0);
    EXPECT_FALSE (ev.sustain);
    EXPECT_EQ (ev.level, 0.5f);
    EXPECT_EQ (ev.reverseChance, 0.25f);
    EXPECT_EQ (ev.reverse, 1);
    EXPECT_EQ (ev.rollCount, 3);
    EXPECT_EQ (ev.rollType, 2);
    EXPECT_EQ (ev.pitch, 0.0f);
    EXPECT_EQ (ev.pan, 0.5f);
    EXPECT_EQ (ev.sendB, 0.75f);
    // lanes that are off, and the field that is never sent
    EXPECT_EQ (ev.chance, -1.0f);
    EXPECT_EQ (ev.cutoff, -1.0f);
    EXPECT_EQ (ev.hold, -1.0f);
    EXPECT_EQ (ev.sendA, -1.0f);
    EXPECT_EQ (ev.unused, -1.0f);
}

TEST (PlayDirections, EveryPatternFollowsTheSongPositionAfterAStart)
{
    // Last step 2 (three steps): the step at a start depends on the cycles already played.
    for (int slot : { 0, 3 })
    {
        Rig rig (48000.0, 120.0, 512);
        auto& rec = rig.unit0 (slot);
        for (int s = 0; s < 16; ++s)
        {
            rec.stepSwitches[s] = true;
            rec.steps[s].update ([&] (StepEntry& e) { e.sampleSlot = 0; });
        }
        rec.lastStep = 2;
        rig.data->stepData.slot = slot;
        rig.prepare();

        // start at bar 2 (ppq 4, one cycle played): count 16 -> step 16 mod 3 = 1
        const auto hits = rig.play (96000, 512, 512);
        ASSERT_EQ (hits.size(), 1u) << "slot " << slot;
        EXPECT_EQ (hits[0].step, 1) << "slot " << slot;
        EXPECT_EQ (rig.data->stepData.playingPattern, slot);
    }
}

TEST (PlayDirections, PatternChangeRestartsTheCountAndTriggersAtOnce)
{
    Rig rig (48000.0, 120.0, 512);
    auto& other = rig.unit0 (1);
    for (int s = 0; s < 16; ++s)
    {
        other.stepSwitches[s] = true;
        other.steps[s].update ([&] (StepEntry& e) { e.sampleSlot = 0; });
    }
    other.playDirection = 2; // backward
    rig.prepare();

    std::vector<Hit> hits;
    const auto spb = rig.samplesPerBeat();
    for (int b = 0; b < 20; ++b)
        rig.block (b * 512 / spb, 512, b * 512, hits);
    ASSERT_EQ (hits.back().step, 1); // sample 10240: step 1 of pattern 0

    rig.data->stepData.slot = 1;
    hits.clear();
    rig.block (20 * 512 / spb, 512, 20 * 512, hits);
    ASSERT_EQ (hits.size(), 1u);
    EXPECT_EQ (hits[0].sample, 20 * 512 + 1);
    EXPECT_EQ (hits[0].step, 14); // backward from count 1 (cycle count reset to 0)
    EXPECT_EQ (rig.data->cycleCount, 0);
}

} // namespace test_play_directions
