#include "ModelTestHelpers.h"
#include "PatternTestSupport.h"

#include <thread>

namespace test_pattern_switch
{

using namespace patterntest;

namespace
{
    using Set = std::vector<PatternPropertySet::Entry>;
    const Set& patternSet()
    {
        return PatternPropertySet::entries();
    }

    /** A value of the entry's kind that differs from its default and from the values of the
        other entries (text stays text, int stays int). */
    juce::var distinctValue (const PatternPropertySet::Entry& e, int i, int salt)
    {
        if (e.defaultValue.isString())
            return "TB:4 3 2 " + juce::String (1 + salt);
        if (e.defaultValue.isInt())
            return 2 + i + salt;
        return 0.001 * (i + 1) + 0.1 * salt + 3.0;
    }

    void fillWorkingSet (juce::ValueTree stepTree, int salt)
    {
        const auto& set = patternSet();

        for (int i = 0; i < (int) set.size(); ++i)
            if (! set[(size_t) i].isParameter())
                stepTree.setProperty (set[(size_t) i].id, distinctValue (set[(size_t) i], i, salt), nullptr);
    }
}

TEST (PatternPropertySetTable, OrderKindsAndDefaults)
{
    const auto& set = patternSet();
    ASSERT_EQ (set.size(), 396u);

    auto at = [&set] (const char* id) -> const PatternPropertySet::Entry*
    {
        for (auto& e : set)
            if (e.id == juce::Identifier (id))
                return &e;
        return nullptr;
    };

    EXPECT_EQ (set.front().id.toString(), "B_G_a10");
    EXPECT_EQ (set[16].id.toString(), "B_A_A_100_slp1");
    EXPECT_EQ (set[21].id.toString(), "B_C_A_S_a10");
    EXPECT_EQ (set.back().id.toString(), "B_C_A_R_D_e");

    struct Row
    {
        const char* id;
        juce::var value;
        int parameter;
    };
    const Row rows[] = {
        { "B_A_A_115_slu", -1, -1 },
        { "B_B_A_103_b", 1.0, -1 },
        { "B_C_A_Q_a", 0.0, 89 },
        { "B_C_A_Q_b", 0.0, 90 },
        { "B_C_A_Q_c", 15.0, -1 },
        { "B_C_A_Q_d", 1, -1 },
        { "B_C_A_Q_f", 1.0, 88 },
        { "J_A_a", (double) 0.7f, 50 },
        { "B_C_A_A_a10", (double) 0.6667f, -1 },
        { "B_C_A_C_i", 0, -1 },
        { "B_C_A_C_b25", 0.0, -1 },
        { "B_C_A_E_b12", 1.0, -1 },
        { "B_C_A_G_h", 0.5, -1 },
        { "B_C_A_I_j", 0.5, -1 },
        { "B_C_A_H_k", 0.0, -1 },
        { "B_C_A_R_Z_a", "TB:1 2 3 4", -1 },
        { "B_C_A_R_B_b", (double) 0.8728f, -1 },
        { "B_C_A_R_B_h", 0.0, -1 },
        { "B_C_A_R_C_a", 0, -1 },
        { "B_C_A_R_D_c", 0.5, -1 },
    };

    for (const auto& r : rows)
    {
        const auto* e = at (r.id);
        ASSERT_NE (e, nullptr) << r.id;
        EXPECT_TRUE (e->defaultValue.equalsWithSameType (r.value)) << r.id;
        EXPECT_EQ (e->parameterIndex, r.parameter) << r.id;
    }

    // Lanes without "_h" or a second value have none in the set.
    EXPECT_EQ (at ("B_C_A_D_h"), nullptr);
    EXPECT_EQ (at ("B_C_A_A_b10"), nullptr);
    EXPECT_EQ (at ("B_D_a10"), nullptr);
}

using PatternSwitch = PatternFixture;

TEST_F (PatternSwitch, UnusedPatternLoadsDefaultsAndStoresTheWorkingSet)
{
    fillWorkingSet (stepTree(), 0);
    p.setParameterValue (PatternPropertySet::muteParameter, 1.0f);
    p.setParameterValue (PatternPropertySet::volumeParameter, 0.25f);
    const auto working = stepTree().createCopy();

    switchTo (5);

    // The first switch appends the new pattern's node, then the previous one's.
    const int n = stepTree().getNumChildren();
    ASSERT_GE (n, 2);
    EXPECT_EQ (stepTree().getChild (n - 2).getType().toString(), "ptrn5");
    EXPECT_EQ (stepTree().getChild (n - 1).getType().toString(), "ptrn0");
    EXPECT_EQ (node (5).getNumProperties(), 0);

    for (const auto& e : patternSet())
    {
        if (e.isParameter())
            continue;

        EXPECT_TRUE (stepTree()[e.id].equalsWithSameType (e.defaultValue)) << e.id.toString();
        EXPECT_TRUE (node (0)[e.id].equalsWithSameType (working[e.id])) << e.id.toString();
    }

    // The track parameters show what the new pattern plays: never read from a tree, its record
    // holds the values it was built with (the volume 0.699999, a hair under the stored 0.7).
    EXPECT_EQ (p.getParameterValue (PatternPropertySet::muteParameter), 0.0f);
    EXPECT_EQ (p.getParameterValue (PatternPropertySet::soloParameter), 0.0f);
    EXPECT_EQ (p.getParameterValue (PatternPropertySet::monoParameter), 1.0f);
    EXPECT_EQ (p.getParameterValue (PatternPropertySet::volumeParameter), rec (0, 5).trackVolume.get());

    EXPECT_DOUBLE_EQ ((double) node (0)["B_C_A_Q_a"], 1.0);
    EXPECT_DOUBLE_EQ ((double) node (0)["J_A_a"], (double) 0.25f);
    EXPECT_EQ (node (0).getNumProperties(), (int) patternSet().size());
}

TEST_F (PatternSwitch, AwayAndBackRestoresEveryValueWithItsType)
{
    switchTo (3);
    fillWorkingSet (stepTree(), 1);
    stepTree().setProperty ("B_D_a10", 1, nullptr);
    p.setParameterValue (PatternPropertySet::muteParameter, 1.0f);
    p.setParameterValue (PatternPropertySet::soloParameter, 1.0f);
    p.setParameterValue (PatternPropertySet::monoParameter, 0.0f);
    p.setParameterValue (PatternPropertySet::volumeParameter, 0.4f);
    const auto pattern3 = stepTree().createCopy();

    switchTo (12);
    fillWorkingSet (stepTree(), 2);
    stepTree().setProperty ("B_D_a10", 0, nullptr);
    switchTo (3);

    for (const auto& e : patternSet())
    {
        if (! e.isParameter())
        {
            EXPECT_TRUE (stepTree()[e.id].equalsWithSameType (pattern3[e.id])) << e.id.toString();
        }
    }

    EXPECT_FLOAT_EQ (p.getParameterValue (PatternPropertySet::muteParameter), 1.0f);
    EXPECT_FLOAT_EQ (p.getParameterValue (PatternPropertySet::soloParameter), 1.0f);
    EXPECT_FLOAT_EQ (p.getParameterValue (PatternPropertySet::monoParameter), 0.0f);
    EXPECT_FLOAT_EQ (p.getParameterValue (PatternPropertySet::volumeParameter), 0.4f);

    // Outside the pattern node: shared by all patterns, left alone.
    EXPECT_EQ ((int) stepTree()["B_D_a10"], 0);

    // The records of unit A follow the loaded values.
    auto& r = rec (0, 3);
    EXPECT_FLOAT_EQ (r.steps[0].load().valueA, (float) (double) pattern3["B_B_A_100_a"]);
    EXPECT_EQ (r.steps[0].load().sampleSlot, (int) pattern3["B_A_A_100_slu"]);
    EXPECT_FLOAT_EQ (r.pan, (float) (double) pattern3["B_C_A_G_h"]);
    EXPECT_EQ (r.unitFx.orderText, pattern3["B_C_A_R_Z_a"].toString());
}

TEST_F (PatternSwitch, EqualIndicesOnlyPostTheCommand)
{
    openEditor();
    const auto before = p.stateRoot.createCopy();

    p.switchStepPattern (4, 4);

    EXPECT_TRUE (p.stateRoot.isEquivalentTo (before));
    EXPECT_EQ (commandsReceived (3000), 1);

    p.switchStepPattern (4, 0);
    EXPECT_EQ (commandsReceived (3000), 1);
}

TEST_F (PatternSwitch, EffectOrderReachesTheRecordEvenWhenTheTreeKeepsIt)
{
    stepTree().setProperty ("B_C_A_R_Z_a", "TB:2 1 3 4", nullptr);
    juce::ValueTree stored ("ptrn7");
    stored.setProperty ("B_C_A_R_Z_a", "TB:2 1 3 4", nullptr);
    stepTree().appendChild (stored, nullptr);

    MasterData::applyEffectOrderText (rec (0, 7).unitFx, "TB:1 2 3 4");
    switchTo (7);

    EXPECT_EQ (rec (0, 7).unitFx.orderText, "TB:2 1 3 4");
    EXPECT_EQ (rec (0, 7).unitFx.order.load()[0], 1);
    EXPECT_EQ (rec (0, 7).unitFx.order.load()[1], 0);
}

TEST_F (PatternSwitch, RecordsAgreeWithTheTreeAfterSwitchesAndAClear)
{
    // COMP and a lane switched on in pattern 1; then 1 -> 0, 0 -> 1, 1 -> 0, clear 1, 0 -> 1.
    switchTo (1);
    stepTree().setProperty ("B_C_A_R_B_a", 1, nullptr);
    stepTree().setProperty ("B_C_A_C_y", 1, nullptr);
    ASSERT_TRUE (rec (0, 1).unitFx.compOn);
    ASSERT_TRUE (rec (0, 1).laneRows[StepPatternValues::laneC].laneOn);

    switchTo (0);
    switchTo (1);
    EXPECT_TRUE (rec (0, 1).unitFx.compOn);
    switchTo (0);

    p.clearStepPattern (1);
    EXPECT_FALSE (rec (0, 1).unitFx.compOn);
    EXPECT_FALSE (rec (0, 1).laneRows[StepPatternValues::laneC].laneOn);

    // A record left stale by any path is read again when its pattern is loaded.
    rec (0, 1).unitFx.compOn = true;
    rec (0, 1).laneRows[StepPatternValues::laneC].laneOn = true;
    data.stepData.stepSampler.lockFlags[4] = true;
    switchTo (1);

    EXPECT_EQ ((int) stepTree()["B_C_A_R_B_a"], 0);
    EXPECT_FALSE (rec (0, 1).unitFx.compOn);
    EXPECT_FALSE (rec (0, 1).laneRows[StepPatternValues::laneC].laneOn);
    EXPECT_FALSE (data.stepData.stepSampler.lockFlags[4]);
}

TEST_F (PatternSwitch, BankThenSlotWithinTheDelayLosesNoPattern)
{
    // Pattern 2 stored with its own value; the working set is pattern 0.
    switchTo (2);
    stepTree().setProperty ("B_C_A_A_a10", 0.22, nullptr);
    switchTo (0);
    stepTree().setProperty ("B_C_A_A_a10", 0.11, nullptr);

    // Slot 2 and then bank 1 before the switch runs: the switch goes from 0 straight to 10.
    data.hostParameterChanged ("W_l", 2.0f);
    data.hostParameterChanged ("W_k", 1.0f);
    EXPECT_TRUE (p.isTimerRunning (9));
    EXPECT_TRUE (testwait::pumpUntil ([this] { return ! p.isTimerRunning (9); }, "the switch job"));

    EXPECT_EQ (current(), 10);
    EXPECT_DOUBLE_EQ ((double) node (2)["B_C_A_A_a10"], 0.22);
    EXPECT_DOUBLE_EQ ((double) node (0)["B_C_A_A_a10"], 0.11);

    // The next change, with or without the pending flag lowered, saves into pattern 10.
    stepTree().setProperty ("B_C_A_A_a10", 0.33, nullptr);
    switchTo (2);
    EXPECT_DOUBLE_EQ ((double) node (10)["B_C_A_A_a10"], 0.33);
    EXPECT_DOUBLE_EQ ((double) stepTree()["B_C_A_A_a10"], 0.22);

    stepTree().setProperty ("B_C_A_A_a10", 0.44, nullptr);
    data.stepData.patternSwitchPending = true;
    switchTo (10);
    EXPECT_DOUBLE_EQ ((double) node (2)["B_C_A_A_a10"], 0.44);
    EXPECT_DOUBLE_EQ ((double) stepTree()["B_C_A_A_a10"], 0.33);
}

TEST_F (PatternSwitch, WithoutStepTreeTheParametersStillTakeTheDefaults)
{
    openEditor();
    p.stateRoot.removeChild (stepTree(), nullptr);
    p.setParameterValue (PatternPropertySet::muteParameter, 1.0f);
    p.setParameterValue (PatternPropertySet::volumeParameter, 0.1f);
    MasterData::applyEffectOrderText (rec (0, 3).unitFx, "TB:4 3 2 1");

    p.switchStepPattern (3, 0);

    EXPECT_FALSE (stepTree().isValid());
    EXPECT_FLOAT_EQ (p.getParameterValue (PatternPropertySet::muteParameter), 0.0f);
    EXPECT_EQ (p.getParameterValue (PatternPropertySet::volumeParameter), rec (0, 3).trackVolume.get());
    EXPECT_EQ (rec (0, 3).unitFx.orderText, "TB:1 2 3 4");
    EXPECT_EQ (commandsReceived (3000), 1);
}

TEST_F (PatternSwitch, TrackParametersShowTheNewPatternsRecord)
{
    if (! hasTrackParameters())
        GTEST_SKIP() << "parameter table without the track parameters";

    // Stored values reach pattern 6's record as they are written into its node.
    auto stored = stepTree().getOrCreateChildWithName ("ptrn6", nullptr);
    stored.setProperty ("B_C_A_Q_a", 1.0, nullptr);
    stored.setProperty ("B_C_A_Q_f", 0.0, nullptr);
    stored.setProperty ("J_A_a", 0.3, nullptr);

    switchTo (6);

    EXPECT_TRUE (rec (0, 6).mute);
    EXPECT_FALSE (rec (0, 6).mono);
    EXPECT_NEAR (rec (0, 6).trackVolume, 0.3f, 1.0e-6f);
    EXPECT_FLOAT_EQ (p.getParameterValue (PatternPropertySet::muteParameter), 1.0f);
    EXPECT_FLOAT_EQ (p.getParameterValue (PatternPropertySet::monoParameter), 0.0f);
    EXPECT_NEAR (p.getParameterValue (PatternPropertySet::volumeParameter), 0.3f, 1.0e-6f);

    // What the host sets after the bank or slot change and before the switch runs holds, for
    // the new pattern; the old one keeps its own values.
    p.setParameterValue (PatternPropertySet::volumeParameter, 0.6f);
    select (0);
    std::thread host ([this] { p.setParameterValue (PatternPropertySet::volumeParameter, 0.2f); });
    host.join();
    p.timerCallback (9);

    EXPECT_NEAR (p.getParameterValue (PatternPropertySet::volumeParameter), 0.2f, 1.0e-6f);
    EXPECT_NEAR (rec (0, 0).trackVolume, 0.2f, 1.0e-6f);
    EXPECT_NEAR (rec (0, 6).trackVolume, 0.6f, 1.0e-6f);
    EXPECT_NEAR ((double) node (6)["J_A_a"], 0.6, 1.0e-6);
}

TEST_F (PatternSwitch, TheSwitchJobLeavesWhatTheNewPatternPlays)
{
    // Pattern 1 stored with step 5 alone and settings of its own; pattern 0 in the working set
    // with every step on, as a host's state and the editor leave them.
    switchTo (1);
    for (int s = 0; s < 16; ++s)
    {
        const auto m = juce::String (100 + s);
        stepTree().setProperty ("B_A_A_" + m + "_slp1", 0.25 * (s % 4), nullptr);
        stepTree().setProperty ("B_A_A_" + m + "_slp2", 0.25 * (s % 4 + 1), nullptr);
        stepTree().setProperty ("B_A_A_" + m + "_slu", 0, nullptr);
        stepTree().setProperty ("B_C_A_S_a" + juce::String (10 + s), s == 4 ? 1 : 0, nullptr);
    }
    stepTree().setProperty ("B_C_A_A_y", 1, nullptr);
    stepTree().setProperty ("B_C_A_A_a14", 0.4, nullptr);
    stepTree().setProperty ("B_C_A_R_B_a", 1, nullptr);
    stepTree().setProperty ("B_C_A_R_Z_a", "TB:2 1 3 4", nullptr);

    switchTo (0);
    for (int s = 0; s < 16; ++s)
    {
        const auto m = juce::String (100 + s);
        stepTree().setProperty ("B_A_A_" + m + "_slp1", 0.0, nullptr);
        stepTree().setProperty ("B_A_A_" + m + "_slp2", 0.5, nullptr);
        stepTree().setProperty ("B_A_A_" + m + "_slu", 1, nullptr);
        stepTree().setProperty ("B_C_A_S_a" + juce::String (10 + s), 1, nullptr);
    }
    stepTree().setProperty ("B_C_A_A_a14", 0.9, nullptr);
    stepTree().setProperty ("B_C_A_R_Z_a", "TB:4 3 2 1", nullptr);
    p.setParameterValue (PatternPropertySet::volumeParameter, 0.5f);
    EXPECT_TRUE (processorjobs::run (p)); // the deferred step and order reads

    // The host selects pattern 1: from here on the audio thread plays its record.
    const auto pattern0 = modeltest::describeRecord (rec (0, 0));
    const auto pattern1 = modeltest::describeRecord (rec (0, 1));
    select (1);

    // The switch job, however late it runs, and the reads it leaves for later: its save into
    // "ptrn0" and its load into the working set reach the records they belong to, with the
    // values those hold.
    p.timerCallback (9);
    EXPECT_EQ (modeltest::describeRecord (rec (0, 1)), pattern1);
    EXPECT_TRUE (processorjobs::run (p));

    EXPECT_EQ (modeltest::describeRecord (rec (0, 1)), pattern1);
    EXPECT_EQ (modeltest::describeRecord (rec (0, 0)), pattern0);
    EXPECT_EQ ((int) node (0)["B_C_A_S_a12"], 1);
    EXPECT_EQ ((int) stepTree()["B_C_A_S_a12"], 0);
    EXPECT_DOUBLE_EQ ((double) node (0)["J_A_a"], 0.5);
}

TEST_F (PatternSwitch, ASwitchPendingAtARestoreLeavesTheRestoredPatternsAlone)
{
    // The state to restore: pattern 2 current, pattern 0 stored.
    stepTree().setProperty ("B_C_A_A_a10", 0.11, nullptr);
    switchTo (2);
    stepTree().setProperty ("B_C_A_A_a10", 0.22, nullptr);

    juce::MemoryBlock state;
    p.getStateInformation (state);
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    ASSERT_NE (xml, nullptr);
    xml->setAttribute ("W_k", "0");
    xml->setAttribute ("W_l", "2");
    juce::AudioProcessor::copyXmlToBinary (*xml, state);

    // Back on pattern 0, slot 5 is chosen, and the host restores before the switch runs.
    switchTo (0);
    stepTree().setProperty ("B_C_A_A_a10", 0.5, nullptr);
    data.hostParameterChanged ("W_l", 5.0f);
    ASSERT_TRUE (p.isTimerRunning (9));
    p.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (testwait::pumpUntil ([this] { return ! p.isTimerRunning (9); }, "the pending switch to run or be dropped"));

    EXPECT_EQ (current(), 2);
    EXPECT_DOUBLE_EQ ((double) stepTree()["B_C_A_A_a10"], 0.22);
    EXPECT_DOUBLE_EQ ((double) node (0)["B_C_A_A_a10"], 0.11);

    // Once switching is live again, the next change saves into the restored pattern.
    p.patternSwitchSuspended = false;
    switchTo (3);
    EXPECT_DOUBLE_EQ ((double) node (2)["B_C_A_A_a10"], 0.22);
}

TEST_F (PatternSwitch, ChangesDuringTheStartUpHoldSwitchWhenItEnds)
{
    // Patterns 8 and 10 stored with values of their own; the working set is pattern 0.
    const juce::Identifier key ("B_C_A_A_a10");
    switchTo (8);
    stepTree().setProperty (key, 0.08, nullptr);
    switchTo (10);
    stepTree().setProperty (key, 0.10, nullptr);
    switchTo (0);
    stepTree().setProperty (key, 0.5, nullptr);
    openEditor();

    // Bank B, then slot 3, while switching is held: nothing switches yet.
    p.patternSwitchSuspended = true;
    select (10);
    bool switching = true;
    EXPECT_TRUE (testwait::drainMessages ([&] { switching = p.isTimerRunning (9); }));
    EXPECT_FALSE (switching);
    EXPECT_DOUBLE_EQ ((double) stepTree()[key], 0.5);

    // A stale record, as a later tree write of an equal value would not refresh it.
    rec (0, 10).laneRows[StepPatternValues::laneA].values[0].asFloat = 0.9f;

    p.timerCallback (10); // the hold ends
    EXPECT_FALSE (p.patternSwitchSuspended.load());
    EXPECT_EQ (current(), 10);
    EXPECT_DOUBLE_EQ ((double) stepTree()[key], 0.10);
    EXPECT_NEAR (rec (0, 10).laneRows[StepPatternValues::laneA].getValue (0), 0.10f, 1.0e-6f);
    EXPECT_DOUBLE_EQ ((double) node (0)[key], 0.5);
    EXPECT_DOUBLE_EQ ((double) node (8)[key], 0.08);
    EXPECT_EQ (commandsReceived (3000), 1);

    // The next switch saves the working set into pattern 10, not into 8.
    stepTree().setProperty (key, 0.11, nullptr);
    switchTo (8);
    EXPECT_DOUBLE_EQ ((double) node (10)[key], 0.11);
    EXPECT_DOUBLE_EQ ((double) stepTree()[key], 0.08);

    // With the selection unchanged through a hold, its end switches nothing.
    commandsReceived (3000);
    p.patternSwitchSuspended = true;
    p.timerCallback (10);
    EXPECT_EQ (commandsReceived (3000), 0);
    EXPECT_DOUBLE_EQ ((double) stepTree()[key], 0.08);
}

TEST_F (PatternSwitch, PasteAndClearDuringTheHoldLeaveTheWorkingSetsPatternAlone)
{
    // Pattern 0's values are the working set; pattern 10 is selected during the hold.
    const juce::Identifier key ("B_C_A_A_a10");
    stepTree().setProperty (key, 0.5, nullptr);
    switchTo (3);
    stepTree().setProperty (key, 0.3, nullptr);
    switchTo (0);

    p.patternSwitchSuspended = true;
    select (10);
    p.copyStepPattern (3, 10);
    EXPECT_DOUBLE_EQ ((double) stepTree()[key], 0.5);
    p.timerCallback (10);
    EXPECT_DOUBLE_EQ ((double) stepTree()[key], 0.3);
    EXPECT_DOUBLE_EQ ((double) node (0)[key], 0.5);

    switchTo (0);
    p.patternSwitchSuspended = true;
    select (10);
    p.clearStepPattern (10);
    EXPECT_DOUBLE_EQ ((double) stepTree()[key], 0.5);
    p.timerCallback (10);
    EXPECT_NE ((double) stepTree()[key], 0.3);
    EXPECT_DOUBLE_EQ ((double) node (0)[key], 0.5);
    EXPECT_DOUBLE_EQ ((double) node (3)[key], 0.3);
}

} // namespace test_pattern_switch
