#include "ModelTestHelpers.h"

#include "core/PatternPropertySet.h"

#include <gtest/gtest.h>

namespace test_tree_sync
{

using modeltest::BoundBlock;
using modeltest::describeRecord;

TEST (TreeSync, AnEditReachesThePatternOfItsNode)
{
    // Pattern 1 plays and the working set holds it; pattern 0 is stored.
    BoundBlock b;
    b.data->hostParameterChanged ("W_l", 1.0f);
    auto stored = b.addPatternNode (0);

    stored.setProperty ("B_C_A_S_a12", 0, nullptr);
    stored.setProperty ("B_B_C_102_a", 0.5, nullptr);
    stored.setProperty ("B_A_A_102_slu", 3, nullptr);
    stored.setProperty ("B_C_A_A_a12", 0.25, nullptr);
    stored.setProperty ("B_C_A_Q_a", 1, nullptr);
    stored.setProperty ("J_A_a", 0.3, nullptr);
    b.data->stepData.stepSampler.timerCallback(); // the deferred slice read
    EXPECT_FALSE (b.rec (0, 0).stepSwitches[2]);
    EXPECT_FLOAT_EQ (b.rec (2, 0).steps[2].load().valueA, 0.5f);
    EXPECT_EQ (b.rec (0, 0).steps[2].load().sampleSlot, 3);
    EXPECT_TRUE (b.rec (0, 1).stepSwitches[2]);
    EXPECT_FLOAT_EQ (b.rec (2, 1).steps[2].load().valueA, 0.0f);
    EXPECT_EQ (b.rec (0, 1).steps[2].load().sampleSlot, -1);
    EXPECT_FLOAT_EQ (b.rec (0, 0).laneRows[1].getValue (2), 0.25f);
    EXPECT_TRUE (b.rec (0, 0).mute);
    EXPECT_FLOAT_EQ (b.rec (0, 0).trackVolume, 0.3f);
    EXPECT_FLOAT_EQ (b.rec (0, 1).laneRows[1].getValue (2), 1.0f);
    EXPECT_FALSE (b.rec (0, 1).mute);

    // What a stored node does not hold reaches nothing: other units' settings, the shared lock
    // row and step-effect slots, the clock.
    stored.setProperty ("B_C_B_Q_c", 4, nullptr);
    stored.setProperty ("B_G_a12", 1, nullptr);
    stored.setProperty ("B_C_M_k", 0.2, nullptr);
    stored.setProperty ("B_Z_c", 1, nullptr);
    EXPECT_EQ (b.rec (1, 0).lastStep, 15);
    EXPECT_FALSE (b.data->stepData.stepSampler.lockFlags[2]);
    EXPECT_FLOAT_EQ (b.data->stepData.stepFxSettings[0][0].paramK, 1.0f);
    EXPECT_EQ (b.data->stepData.clockSpeed, 4);

    b.stepTree.setProperty ("B_C_A_Q_d", "4", nullptr);
    EXPECT_EQ (b.rec (0, 1).playDirection, 4);
    EXPECT_EQ (b.rec (0, 0).playDirection, 1);

    // A removed property reads as 0.
    b.stepTree.removeProperty ("B_C_A_Q_d", nullptr);
    EXPECT_EQ (b.rec (0, 1).playDirection, 0);

    // A step key on a node that holds no pattern (a unit's tree, the root) reaches no record.
    auto unitTree = b.root.getOrCreateChildWithName ("slicertree", nullptr).getOrCreateChildWithName ("unit1tree", nullptr);
    unitTree.setProperty ("B_C_A_S_a10", 0, nullptr);
    b.root.setProperty ("B_C_A_Q_c", 3, nullptr);
    EXPECT_TRUE (b.rec (0, 1).stepSwitches[0]);
    EXPECT_EQ (b.rec (0, 1).lastStep, 15);
}

TEST (TreeSync, DeferredStepAndOrderReadsTakeThePatternsNodeWhenTheyRun)
{
    // A slice field and an effect order written to stored pattern 7 and to the working set,
    // read by the deferred jobs after a switch has moved the working set to pattern 7.
    BoundBlock b;
    auto stored = b.addPatternNode (7);
    stored.setProperty ("B_A_A_103_slu", 2, nullptr);
    stored.setProperty ("B_C_A_R_Z_a", "TB:4 3 2 1", nullptr);
    b.stepTree.setProperty ("B_A_A_103_slu", 5, nullptr);
    b.stepTree.setProperty ("B_C_A_R_Z_a", "TB:2 1 3 4", nullptr);

    // The working set now holds pattern 7 (its values copied in) and pattern 0 is stored.
    auto old = b.addPatternNode (0);
    old.copyPropertiesFrom (b.stepTree, nullptr);
    b.data->suspendParameterSync (true);
    b.stepTree.copyPropertiesFrom (stored, nullptr);
    b.data->suspendParameterSync (false);
    b.data->stepData.workingPattern = 7;

    b.data->stepData.stepSampler.timerCallback();
    b.data->timerCallback (1);

    EXPECT_EQ (b.rec (0, 7).steps[3].load().sampleSlot, 2);
    EXPECT_EQ (b.rec (0, 0).steps[3].load().sampleSlot, 5);
    EXPECT_EQ (b.rec (0, 7).unitFx.orderText, "TB:4 3 2 1");
    EXPECT_EQ (b.rec (0, 0).unitFx.orderText, "TB:2 1 3 4");
}

TEST (TreeSync, GridEditsReachThePatternOfTheirNode)
{
    BoundBlock b;
    auto grid = b.root.getChildWithName ("gridtree");
    auto track2 = grid.getOrCreateChildWithName ("gridsteptree", nullptr).getOrCreateChildWithName ("trktree2", nullptr);
    b.data->gridData.currentPattern = 0;

    track2.getOrCreateChildWithName ("ptrntree4", nullptr).setProperty ("Y_M_B_12", 0.25, nullptr);
    track2.getOrCreateChildWithName ("ptrntree4", nullptr).setProperty ("Y_Z_B_11", 1, nullptr);
    track2.getOrCreateChildWithName ("dirsizetree6", nullptr).setProperty ("A_B_a", 7, nullptr);
    EXPECT_FLOAT_EQ (b.data->gridData.patterns[3].velocity[1][2], 0.25f);
    EXPECT_TRUE (b.data->gridData.patterns[3].stepFlags[1][1]);
    EXPECT_EQ (b.data->gridData.patterns[5].lastStep[1], 7);
    EXPECT_FLOAT_EQ (b.data->gridData.patterns[0].velocity[1][2], 0.79f);
    EXPECT_EQ (b.data->gridData.patterns[0].lastStep[1], 15);

    // Pattern keys on a node of no pattern reach nothing; a track's keys reach its track.
    track2.setProperty ("Y_M_B_13", 0.5, nullptr);
    grid.setProperty ("A_B_c", 1, nullptr);
    EXPECT_FLOAT_EQ (b.data->gridData.patterns[0].velocity[1][3], 0.79f);
    EXPECT_FALSE (b.data->gridData.patterns[0].mute[1]);
    grid.setProperty ("A_B_s", 3, nullptr);
    EXPECT_EQ (b.data->gridTracks[1].chokeGroup, 3);
}

TEST (TreeSync, GridSelectionRangeAndEffectOrder)
{
    BoundBlock b;

    b.root.setProperty ("D_Z_a", 1, nullptr);
    EXPECT_EQ (b.data->pendingGridTrackSelection, 15);
    EXPECT_TRUE (b.data->isTimerRunning (0));
    EXPECT_EQ (b.data->getTimerInterval (0), 5);
    b.root.setProperty ("D_0_a", 1, nullptr);
    EXPECT_EQ (b.data->pendingGridTrackSelection, 0);
    b.data->timerCallback (0);
    EXPECT_EQ (b.data->selectedGridTrack, 0);

    // As a tree property, "F_C_a" is grid track C's range, not a send setting.
    b.root.setProperty ("F_C_a", 0.8, nullptr);
    EXPECT_FLOAT_EQ (b.data->gridTracks[2].rangeLow, 0.8f);
    EXPECT_FLOAT_EQ (b.data->gridTracks[2].rangeHigh, 1.0f);
    b.root.setProperty ("F_C_b", 0.2, nullptr);
    EXPECT_FLOAT_EQ (b.data->gridTracks[2].rangeLow, 0.2f);
    EXPECT_FLOAT_EQ (b.data->gridTracks[2].rangeHigh, 0.2f);
    EXPECT_FLOAT_EQ (b.data->stepData.sendFx[0].delayFreeTime, 0.5f);
    b.root.setProperty ("F_Q_a", 0.5, nullptr);

    b.root.setProperty ("X_B_Z_a", "TB:4 3 2 1", nullptr);
    auto& fx = b.data->gridTracks[1].trackFx;
    EXPECT_EQ (fx.orderText, "TB:4 3 2 1");
    fx.timerCallback (0);
    EXPECT_EQ (fx.order.load()[0], 3);
    EXPECT_EQ (fx.order.load()[3], 0);
}

TEST (TreeSync, UndecodedPropertiesChangeNoRecord)
{
    BoundBlock b;
    for (const char* id : { "Z_m", "zoomf", "mastertree", "E_0_fname", "V_a", "V_b", "Z_f", "dispxf", "B_D_a10" })
        b.stepTree.setProperty (id, "1", nullptr);

    EXPECT_EQ (b.rec().lastStep, 15);
    EXPECT_FLOAT_EQ (b.data->masterVolume.load(), 1.0f);
    EXPECT_FALSE (b.data->isTimerRunning (0));
}

TEST (TreeSync, EffectOrderJobReadsTheUnitsOrderText)
{
    BoundBlock b;
    b.stepTree.setProperty ("B_C_A_R_Z_a", "TB:3 1 4 2", nullptr);
    b.stepTree.setProperty ("B_C_C_R_Z_a", "TB:2", nullptr);
    b.data->timerCallback (1);

    auto& a = b.rec (0, 0).unitFx;
    auto& c = b.rec (2, 0).unitFx;
    EXPECT_EQ (a.orderText, "TB:3 1 4 2");
    EXPECT_EQ (c.orderText, "TB:2");
    a.timerCallback (0);
    c.timerCallback (0);
    EXPECT_EQ (a.order.load(), (SamplerFxData::StageOrder { 2, 0, 3, 1 }));

    // An order that leaves stages out plays the default order; the text stays as stored.
    EXPECT_EQ (c.order.load(), (SamplerFxData::StageOrder { 0, 1, 2, 3 }));
    EXPECT_EQ (c.orderText, "TB:2");
    EXPECT_EQ (b.stepTree["B_C_C_R_Z_a"].toString(), "TB:2");
}

TEST (EffectOrder, DecodesOnlyAPermutationOfTheFourStages)
{
    // Stage 0 TILT, 1 COMP, 2 LOFI, 3 DRIVE. A text that would leave a stage out or run one
    // twice gives the default order.
    struct Case
    {
        const char* text;
        int expected[4];
    };
    const Case cases[] {
        { "TB:1 2 3 4", { 0, 1, 2, 3 } },
        { "TB:4 3 2 1", { 3, 2, 1, 0 } },
        { "TB:2 4 1 3", { 1, 3, 0, 2 } },
        { "TB:4 3 2 1 9", { 3, 2, 1, 0 } },
        { "TB:3\t1\r\n4  2", { 2, 0, 3, 1 } },
        { "TB:3 3 3", { 0, 1, 2, 3 } },
        { "TB:7 1 2 3", { 0, 1, 2, 3 } },
        { "TB:2", { 0, 1, 2, 3 } },
        { "TB:", { 0, 1, 2, 3 } },
        { "", { 0, 1, 2, 3 } },
        { "TB:0 0 0 0", { 0, 1, 2, 3 } },
        { "TB:9 x", { 0, 1, 2, 3 } },
        { "TB:1 2 3 3 4", { 0, 1, 2, 3 } },
        { "TB:2x 1 3 4", { 0, 1, 2, 3 } },
    };

    for (const auto& c : cases)
    {
        int order[4];
        SamplerFxData::decodeOrder (c.text, order);

        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (order[i], c.expected[i]) << c.text << " at " << i;
    }
}

TEST (StepPatternReader, MissingNodesGiveTheDefaults)
{
    BoundBlock b;
    auto stored = b.addPatternNode (3);
    stored.setProperty ("B_C_A_Q_c", 7, nullptr);
    stored.setProperty ("B_C_A_S_a12", 0, nullptr);
    stored.setProperty ("B_C_A_B_y", 1, nullptr);
    stored.setProperty ("J_A_a", 0.4, nullptr);
    stored.setProperty ("B_C_A_R_C_a", 1, nullptr);
    stored.setProperty ("B_C_A_R_Z_a", "TB:2 1 3 4", nullptr);
    stored.setProperty ("B_C_A_D_a13", 2.7, nullptr);
    b.stepTree.setProperty ("B_C_N_k", 0.3, nullptr);

    // Garbage in the records of other patterns, to see the reader overwrite it.
    b.rec (0, 5).lastStep = 2;
    b.rec (0, 5).laneRows[2].laneOn = true;
    b.rec (0, 5).unitFx.compOn = true;
    b.rec (0, 5).stepSwitches[0] = false;

    b.data->timerCallback (2);

    EXPECT_EQ (b.rec (0, 3).lastStep, 7);
    EXPECT_FALSE (b.rec (0, 3).stepSwitches[2]);
    EXPECT_TRUE (b.rec (0, 3).laneRows[2].laneOn);
    EXPECT_FLOAT_EQ (b.rec (0, 3).trackVolume, 0.4f);
    EXPECT_TRUE (b.rec (0, 3).unitFx.lofiOn);
    EXPECT_EQ (b.rec (0, 3).unitFx.order.load()[0], 1);
    EXPECT_EQ (b.rec (0, 3).unitFx.order.load()[1], 0);
    EXPECT_FLOAT_EQ (b.rec (0, 3).laneRows[4].getValue (3), 2.0f);

    for (int p : { 5, 0 })
    {
        const auto& r = b.rec (0, p);
        EXPECT_EQ (r.lastStep, 15);
        EXPECT_TRUE (r.stepSwitches[0]);
        EXPECT_FALSE (r.laneRows[2].laneOn);
        EXPECT_FALSE (r.unitFx.compOn);
        EXPECT_FLOAT_EQ (r.trackVolume, 0.7f);
        EXPECT_EQ (r.laneRows[5].getSecondValue (0), 1);
        EXPECT_FLOAT_EQ (r.laneRows[9].getValue (0), 1.0f);
        EXPECT_FLOAT_EQ (r.ampHold, 1.0f);
    }

    // Step-effect settings come from the working values for every pattern.
    EXPECT_FLOAT_EQ (b.data->stepData.stepFxSettings[1][5].paramK, 0.3f);
    EXPECT_FLOAT_EQ (b.data->stepData.stepFxSettings[1][3].paramK, 0.3f);
}

TEST (StepPatternReader, WithoutATreeEveryPatternReadsDefaults)
{
    auto d = std::make_unique<MasterData> (nullptr);
    d->stepData.stepSampler.record (0, 9).mute = true;
    d->readStepPatternData();
    EXPECT_FALSE (d->stepData.stepSampler.record (0, 9).mute);
    EXPECT_EQ (d->stepData.stepSampler.record (0, 9).clockDivision, 1);
}

TEST (StepPatternReader, MissingKeysReadAsThePatternSetStoresThem)
{
    // The step tree of an instance that no editor has shown holds none of the pattern's keys;
    // one that a pattern clear or the editor's controls have written holds each with its
    // default. After a restore both must give the same records, for the current pattern (read
    // from "stepmodetree") and for a stored one (its "ptrn" node).
    BoundBlock bare, written;
    auto stored = written.addPatternNode (5);

    for (const auto& e : PatternPropertySet::entries())
    {
        if (e.isParameter())
            continue;

        written.stepTree.setProperty (e.id, e.defaultValue, nullptr);
        stored.setProperty (e.id, e.defaultValue, nullptr);
    }

    bare.data->readStepPatternData();
    written.data->readStepPatternData();

    for (int p : { 0, 5 })
    {
        SCOPED_TRACE ("pattern " + std::to_string (p));
        const auto expected = describeRecord (written.rec (0, p), false);
        const auto actual = describeRecord (bare.rec (0, p), false);
        juce::StringArray differences;
        const auto want = juce::StringArray::fromLines (expected), got = juce::StringArray::fromLines (actual);

        for (int i = 0; i < want.size(); ++i)
            if (want[i] != got[i])
                differences.add ("missing keys give \"" + got[i] + "\", stored defaults \"" + want[i] + "\"");

        EXPECT_TRUE (differences.isEmpty()) << differences.joinIntoString ("\n");

        // The two that 0 would get wrong: the track in the centre, the amp level lane's steps.
        EXPECT_FLOAT_EQ (bare.rec (0, p).pan, 0.5f);
        EXPECT_FLOAT_EQ (bare.rec (0, p).laneRows[StepPatternValues::laneA].getValue (0), 0.6667f);
    }
}

} // namespace test_tree_sync
