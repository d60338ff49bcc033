#include "ModelTestHelpers.h"

#include "core/PatternPropertySet.h"

#include <gtest/gtest.h>

namespace test_tree_sync
{

using modeltest::BoundBlock;

namespace
{
    /** What the tree reader writes into unit A's record, as text, so that two records compare
        with the differing fields named. */
    juce::String describeTrack (const StepPatternRecord& r)
    {
        juce::StringArray out;
        auto add = [&out] (const char* name, double v) { out.add (juce::String (name) + " " + juce::String (v, 7)); };

        add ("mute", r.mute); add ("solo", r.solo); add ("mono", r.mono);
        add ("lastStep", r.lastStep); add ("direction", r.playDirection); add ("division", r.clockDivision);
        add ("ampLevel", r.ampLevel); add ("chance", r.triggerChance); add ("reverseOn", r.reverseOn);
        add ("reverse", r.reverseAmount); add ("transpose", r.tuneTranspose); add ("detune", r.tuneDetune);
        add ("pan", r.pan); add ("filterKind", r.filterKind); add ("cutoff", r.filterCutoff);
        add ("resonance", r.filterResonance); add ("drive", r.filterDrive); add ("attack", r.ampAttack);
        add ("hold", r.ampHold); add ("decay", r.ampDecay); add ("sendDelay", r.sendDelay);
        add ("sendReverb", r.sendReverb); add ("volume", r.trackVolume);

        for (int s = 0; s < 16; ++s)
            out.add ("switch " + juce::String (s) + " " + juce::String ((int) r.stepSwitches[s]));

        for (int row = 1; row < StepPatternValues::numLaneRows; ++row)
        {
            const auto& lane = r.laneRows[row];
            const auto name = "lane " + juce::String::charToString ((juce::juce_wchar) ('A' + row - 1));
            out.add (name + " on " + juce::String ((int) lane.laneOn));

            for (int s = 0; s < 16; ++s)
                out.add (name + " step " + juce::String (s) + " " + juce::String (lane.getValue (s), 7)
                         + " / " + juce::String (lane.getIntValue (s)) + ", " + juce::String (lane.getSecondValue (s)));
        }

        const auto& fx = r.unitFx;
        add ("tiltOn", fx.tiltOn); add ("compOn", fx.compOn); add ("compFlag", fx.compFlag);
        add ("lofiOn", fx.lofiOn); add ("lofiInt", fx.lofiInt); add ("driveOn", fx.driveOn); add ("driveInt", fx.driveInt);
        for (auto& v : fx.tilt)  add ("tilt", v.baseValue);
        for (auto& v : fx.comp)  add ("comp", v.baseValue);
        for (auto& v : fx.lofi)  add ("lofi", v.baseValue);
        for (auto& v : fx.drive) add ("drive", v.baseValue);
        out.add ("order " + fx.orderText);
        return out.joinIntoString ("\n");
    }
}

TEST (TreeSync, AnyNodeEditsTheCurrentPattern)
{
    BoundBlock b;
    b.data->hostParameterChanged ("W_l", 3.0f);
    auto stored = b.addPatternNode (7);

    stored.setProperty ("B_C_A_A_a12", 0.25, nullptr);
    EXPECT_FLOAT_EQ (b.rec (0, 3).laneRows[1].getValue (2), 0.25f);
    EXPECT_FLOAT_EQ (b.rec (0, 7).laneRows[1].getValue (2), 1.0f);

    b.stepTree.setProperty ("B_C_A_Q_d", "4", nullptr);
    EXPECT_EQ (b.rec (0, 3).playDirection, 4);

    // A removed property reads as 0.
    b.stepTree.removeProperty ("B_C_A_Q_d", nullptr);
    EXPECT_EQ (b.rec (0, 3).playDirection, 0);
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
    struct Case { const char* text; int expected[4]; };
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
        const auto expected = describeTrack (written.rec (0, p));
        const auto actual = describeTrack (bare.rec (0, p));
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
