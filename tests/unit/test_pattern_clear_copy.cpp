/*
 * Checks what clearing, copying and trimming patterns leave in the state tree, the host parameters
 * and the playback records, which have to agree. Pattern 0 is the current one here: its values are
 * properties of the step tree itself, with mute, solo, mono and volume owned by host parameters,
 * while a stored pattern N has a child node ptrnN. The tests plant values that differ from the
 * defaults or between those places, run the operation, then check both what changed and what had
 * to stay. Those that count commands open the editor first.
 */
#include "PatternTestSupport.h"

namespace test_pattern_clear_copy
{

using namespace patterntest;

namespace
{
    const std::vector<PatternPropertySet::Entry>& patternSet()
    {
        return PatternPropertySet::entries();
    }

    // A ValueTree is a reference-counted handle, so properties set on the returned child land in
    // the parent's tree. The node is appended without looking for one of the same name.
    juce::ValueTree addNode (juce::ValueTree parent, const juce::String& type)
    {
        juce::ValueTree child (type);
        parent.appendChild (child, nullptr);
        return child;
    }

    // For the current pattern a copy reads these four from the host parameters, not from the step
    // tree, so a test has to set them here for the copy to see them.
    void setTrackParameters (Zelmo2AudioProcessor& p, float mute, float solo, float mono, float volume)
    {
        p.setParameterValue (PatternPropertySet::muteParameter, mute);
        p.setParameterValue (PatternPropertySet::soloParameter, solo);
        p.setParameterValue (PatternPropertySet::monoParameter, mono);
        p.setParameterValue (PatternPropertySet::volumeParameter, volume);
    }

    void expectTrackParameters (Zelmo2AudioProcessor& p, float mute, float solo, float mono, float volume)
    {
        EXPECT_FLOAT_EQ (p.getParameterValue (PatternPropertySet::muteParameter), mute);
        EXPECT_FLOAT_EQ (p.getParameterValue (PatternPropertySet::soloParameter), solo);
        EXPECT_FLOAT_EQ (p.getParameterValue (PatternPropertySet::monoParameter), mono);
        EXPECT_FLOAT_EQ (p.getParameterValue (PatternPropertySet::volumeParameter), volume);
    }
}

using PatternClear = PatternFixture;
using PatternCopy = PatternFixture;

//==================================================================================================
TEST_F (PatternClear, CurrentPatternTakesEveryDefault)
{
    openEditor();
    addNode (stepTree(), "ptrn0").setProperty ("B_C_A_A_a10", 0.3, nullptr);
    stepTree().setProperty ("B_C_A_A_a10", 0.2, nullptr);
    stepTree().setProperty ("B_C_A_S_a12", 0, nullptr);
    stepTree().setProperty ("B_C_A_R_Z_a", "TB:4 3 2 1", nullptr);
    stepTree().setProperty ("B_G_a13", 1, nullptr);
    // All four are away from their defaults (0, 0, 1, 0.7), so a parameter that the clear skipped
    // would show.
    setTrackParameters (p, 1.0f, 1.0f, 0.0f, 0.2f);

    p.clearStepPattern (0);

    EXPECT_FALSE (node (0).isValid());

    for (const auto& e : patternSet())
    {
        // Entries are reset in two ways: one backed by a parameter loses its tree property, since
        // the parameter holds the value, and any other is written out as its default.
        // equalsWithSameType() also fails when the number is right but the type is not.
        if (e.isParameter())
            EXPECT_FALSE (stepTree().hasProperty (e.id)) << e.id.toString();
        else
            EXPECT_TRUE (stepTree()[e.id].equalsWithSameType (e.defaultValue)) << e.id.toString();
    }

    expectTrackParameters (p, 0.0f, 0.0f, 1.0f, 0.7f);
    EXPECT_EQ (commandsReceived (3000), 1);
    // Step ids count from a10, so the B_G_a13 set above is index 3.
    EXPECT_FALSE (data.stepData.stepSampler.lockFlags[3]);
    EXPECT_EQ (rec (0, 0).unitFx.orderText, "TB:1 2 3 4");
}

TEST_F (PatternClear, StoredPatternOnlyLosesItsNodeAndItsRecords)
{
    openEditor();
    auto stored = addNode (stepTree(), "ptrn4");
    stored.setProperty ("B_C_A_R_B_a", 1, nullptr);
    stepTree().setProperty ("B_C_A_A_a10", 0.2, nullptr);
    setTrackParameters (p, 1.0f, 0.0f, 0.0f, 0.2f);
    // A deep copy, taken once the set-up is complete; plain assignment would share the nodes and
    // follow the clear.
    auto working = stepTree().createCopy();

    for (int u = 0; u < StepModeData::numUnits; ++u)
        rec (u, 4).steps[2].update ([&] (StepEntry& e) { e.sampleSlot = 3; });
    rec (0, 4).unitFx.compOn = true;
    rec (0, 4).laneRows[StepPatternValues::laneH].laneOn = true;
    rec (0, 4).stepSwitches[5] = false;

    p.clearStepPattern (4);

    EXPECT_FALSE (node (4).isValid());
    // Without ptrn4 the copy is exactly the tree expected, so the comparison catches any other
    // change to the step tree.
    working.removeChild (working.getChildWithName ("ptrn4"), nullptr);
    EXPECT_TRUE (stepTree().isEquivalentTo (working));
    expectTrackParameters (p, 1.0f, 0.0f, 0.0f, 0.2f);
    EXPECT_EQ (commandsReceived (3000), 0);

    for (int u = 0; u < StepModeData::numUnits; ++u)
        EXPECT_EQ (rec (u, 4).steps[2].load().sampleSlot, -1);
    // A step switch is on by default, so a cleared pattern has its switches on but no samples in
    // its steps.
    EXPECT_TRUE (rec (0, 4).stepSwitches[5]);

    // As its tree now reads: no effect and no lane switched on.
    EXPECT_FALSE (rec (0, 4).unitFx.compOn);
    EXPECT_FALSE (rec (0, 4).laneRows[StepPatternValues::laneH].laneOn);
}

TEST_F (PatternClear, SendSettingsThatTheEffectsPlayStayWithTheHost)
{
    // Pattern operations on pattern 0 must not rewrite the send element the effects play.
    data.stepData.sendFx[0].delayFeedback = 0.9f;
    data.stepData.sendFx[0].reverbDecay = 0.8f;
    // Differs from element 0, so taking pattern 3's send settings along in the copy below would
    // turn 0.9 into 0.1.
    data.stepData.sendFx[3].delayFeedback = 0.1f;

    p.clearStepPattern (0);
    EXPECT_FLOAT_EQ (data.stepData.sendFx[0].delayFeedback, 0.9f);

    p.copyStepPattern (3, 0);
    EXPECT_FLOAT_EQ (data.stepData.sendFx[0].delayFeedback, 0.9f);
    EXPECT_FLOAT_EQ (data.stepData.sendFx[0].reverbDecay, 0.8f);
}

//==================================================================================================
TEST_F (PatternCopy, CurrentOntoStoredTakesTheTrackValuesFromTheHost)
{
    openEditor();
    addNode (stepTree(), "ptrn6");
    stepTree().setProperty ("B_C_A_Q_a", 0.0, nullptr); // a stale copy; the parameter holds the truth
    stepTree().setProperty ("B_C_A_A_a11", 0.4, nullptr);
    setTrackParameters (p, 1.0f, 0.0f, 0.0f, 0.3f);
    rec (0, 0).steps[3].update ([&] (StepEntry& e) { e.sampleSlot = 2; });
    rec (4, 0).steps[1].update ([&] (StepEntry& e) { e.valueA = 0.6f; });

    p.copyStepPattern (0, 6);

    // The copy hands pattern 0's records to pattern 6 at once, before any deferred job: these
    // two were set in the records alone (the tree holds other values), so no re-read brings them.
    EXPECT_EQ (rec (0, 6).steps[3].load().sampleSlot, 2);
    EXPECT_FLOAT_EQ (rec (4, 6).steps[1].load().valueA, 0.6f);

    EXPECT_DOUBLE_EQ ((double) node (6)["B_C_A_Q_a"], 1.0);
    EXPECT_DOUBLE_EQ ((double) node (6)["B_C_A_Q_f"], 0.0);
    // The volume passes through a float, so the expected value is 0.3f widened to double, about
    // 0.30000001; a plain 0.3 would not match. The 0.4 below comes from a tree property and stays
    // a double throughout.
    EXPECT_DOUBLE_EQ ((double) node (6)["J_A_a"], (double) 0.3f);
    EXPECT_DOUBLE_EQ ((double) node (6)["B_C_A_A_a11"], 0.4);
    EXPECT_TRUE (node (6)["B_C_A_S_a10"].equalsWithSameType (1));
    expectTrackParameters (p, 1.0f, 0.0f, 0.0f, 0.3f);
    EXPECT_EQ (commandsReceived (3000), 0);
}

TEST_F (PatternCopy, StoredOntoCurrentSetsTheParametersAndTheRecords)
{
    openEditor();
    auto stored = addNode (stepTree(), "ptrn9");
    stored.setProperty ("B_C_A_Q_a", 1.0, nullptr);
    // Text instead of a number: it still has to reach the mono parameter as 0.
    stored.setProperty ("B_C_A_Q_f", "0", nullptr);
    stored.setProperty ("B_C_A_S_a15", 0, nullptr);
    stored.setProperty ("B_G_a12", 1, nullptr);
    stored.setProperty ("B_C_A_G_h", 0.9, nullptr);
    setTrackParameters (p, 0.0f, 1.0f, 1.0f, 0.2f);

    // The records of the two patterns start out opposite, so the current ones end up false only if
    // the copy changes them.
    rec (0, 9).stepSwitches[5] = false;
    rec (0, 9).mono = false;
    rec (0, 0).stepSwitches[5] = true;
    rec (0, 0).mono = true;

    p.copyStepPattern (9, 0);

    // Mute and mono come from the node. Solo and volume are missing there, so they fall to their
    // defaults, 0 and 0.7, instead of keeping 1 and 0.2.
    expectTrackParameters (p, 1.0f, 0.0f, 0.0f, 0.7f);
    EXPECT_EQ (commandsReceived (3000), 1);
    EXPECT_DOUBLE_EQ ((double) stepTree()["B_C_A_G_h"], 0.9);
    EXPECT_TRUE (stepTree()["B_C_A_S_a15"].equalsWithSameType (0));
    EXPECT_TRUE (stepTree()["B_C_A_A_a10"].equalsWithSameType ((double) 0.6667f));

    // The records play what the tree and the parameters now show.
    EXPECT_FALSE (rec (0, 0).stepSwitches[5]);
    EXPECT_FALSE (rec (0, 0).mono);
    EXPECT_TRUE (data.stepData.stepSampler.lockFlags[2]);
    EXPECT_FALSE (data.parameterSyncSuspended.load());
}

TEST_F (PatternCopy, NeverStoredSourceFillsTheTargetWithDefaults)
{
    auto target = addNode (stepTree(), "ptrn3");
    target.setProperty ("B_C_A_A_a10", 0.1, nullptr);
    target.setProperty ("J_A_a", 0.2, nullptr);

    p.copyStepPattern (20, 3);

    // The copy creates the missing source node, empty and as the last child. Defaults are written
    // to the target alone.
    ASSERT_TRUE (node (20).isValid());
    EXPECT_EQ (node (20).getNumProperties(), 0);
    EXPECT_EQ (stepTree().getChild (stepTree().getNumChildren() - 1).getType().toString(), "ptrn20");

    for (const auto& e : patternSet())
    {
        // Unlike the cleared current pattern, a stored node carries the parameter entries as
        // properties too, because the host parameters hold the current pattern's values.
        if (e.isParameter())
            EXPECT_DOUBLE_EQ ((double) node (3)[e.id], e.parameterDefault) << e.id.toString();
        else
            EXPECT_TRUE (node (3)[e.id].equalsWithSameType (e.defaultValue)) << e.id.toString();
    }

    // The loop takes its expected values from the entry table; this line pins the volume default
    // as a number.
    EXPECT_DOUBLE_EQ ((double) node (3)["J_A_a"], 0.7);
}

TEST_F (PatternCopy, WritesDuringTheCopyDoNotReachTheCurrentRecords)
{
    auto source = addNode (stepTree(), "ptrn5");
    // Neither pattern 5 nor 7 is current, yet the copy writes these values into the tree. Mistaken
    // for edits of pattern 0, they would show up in its records, which is why those start at false
    // and 0.
    source.setProperty ("B_C_A_R_B_a", 1, nullptr);
    source.setProperty ("B_B_A_101_a", 0.5, nullptr);
    rec (0, 0).unitFx.compOn = false;
    rec (0, 0).steps[1].update ([&] (StepEntry& e) { e.valueA = 0.0f; });
    // Set in the record alone, so pattern 7 can get slot 4 only from pattern 5's record, not from
    // the tree.
    rec (2, 5).steps[1].update ([&] (StepEntry& e) { e.sampleSlot = 4; });
    rec (0, 5).unitFx.compOn = true;

    p.copyStepPattern (5, 7);

    EXPECT_FALSE (rec (0, 0).unitFx.compOn);
    EXPECT_FLOAT_EQ (rec (0, 0).steps[1].load().valueA, 0.0f);
    EXPECT_EQ (rec (2, 7).steps[1].load().sampleSlot, 4);
    EXPECT_TRUE (rec (0, 7).unitFx.compOn);
    EXPECT_EQ ((int) node (7)["B_C_A_R_B_a"], 1);
    EXPECT_FALSE (data.parameterSyncSuspended.load());
}

//==================================================================================================
TEST_F (PatternCopy, GridPatternNodesAreCopiedOrRemoved)
{
    auto grid = p.stateRoot.getChildWithName ("gridtree");
    auto steps = grid.getChildWithName ("gridsteptree");
    auto patterns = grid.getChildWithName ("gridptrnmaintree");
    ASSERT_TRUE (steps.isValid() && patterns.isValid());

    auto track1 = steps.getChildWithName ("trktree1");
    auto track2 = steps.getChildWithName ("trktree2");
    ASSERT_TRUE (track1.isValid() && track2.isValid());

    // Node names count from 1 but copyGridPattern() counts from 0: copying 0 to 1 reads the nodes
    // ending in 1 and writes those ending in 2.
    auto dir1 = addNode (track1, "dirsizetree1");
    dir1.setProperty ("A_A_a", 7, nullptr);
    auto oldDir = addNode (track1, "dirsizetree2");
    // The source lacks this property, so it must be gone afterwards: the copy replaces the node's
    // properties and does not merge them.
    oldDir.setProperty ("A_A_b", 3, nullptr);
    addNode (track2, "dirsizetree2").setProperty ("A_B_a", 5, nullptr); // source has none: removed

    auto source = addNode (patterns, "gridptrn1");
    source.setProperty ("n1", "2_4_3", nullptr);
    auto target = addNode (patterns, "gridptrn2");
    target.setProperty ("n9", "1_1_1", nullptr);
    addNode (target, "keep");

    addNode (track1, "ptrntree1").setProperty ("Y_M_A_10", 0.25, nullptr);

    p.copyGridPattern (0, 1);

    const auto copiedDir = track1.getChildWithName ("dirsizetree2");
    EXPECT_EQ (copiedDir.getNumProperties(), 1);
    EXPECT_EQ ((int) copiedDir["A_A_a"], 7);
    EXPECT_FALSE (track2.getChildWithName ("dirsizetree2").isValid());

    const auto copiedPattern = patterns.getChildWithName ("gridptrn2");
    EXPECT_EQ (copiedPattern.getNumProperties(), 1);
    EXPECT_EQ (copiedPattern["n1"].toString(), "2_4_3");
    // Children of the target survive even when the source has none; the replacement covers
    // properties only.
    EXPECT_TRUE (copiedPattern.getChildWithName ("keep").isValid());

    EXPECT_DOUBLE_EQ ((double) track1.getChildWithName ("ptrntree2")["Y_M_A_10"], 0.25);

    // The grid records follow at once; the editor hears of it 50 ms later.
    EXPECT_EQ (data.gridData.patterns[1].lastStep[0], 7);
    ASSERT_EQ (data.gridData.patterns[1].noteBlocks[2].size(), 1);
    EXPECT_FLOAT_EQ (data.gridData.patterns[1].velocity[0][0], 0.25f);
    EXPECT_TRUE (p.isTimerRunning (6));
}

//==================================================================================================
TEST_F (PatternCopy, UnsetStepsOfTheCurrentPatternBecomeEmpty)
{
    // Nonzero marks a step to keep. The first and last are marked, so a mask read one place off
    // would show at either end.
    juce::uint8 keep[16] {};
    keep[0] = 1;
    keep[15] = 1;

    for (int s = 0; s < 16; ++s)
    {
        rec (2, 0).steps[s].update ([&] (StepEntry& e) { e.sampleSlot = 3; });
        rec (2, 0).stepSwitches[s] = false;
    }

    p.clearUnsetSteps (2, keep);

    EXPECT_EQ (rec (2, 0).steps[0].load().sampleSlot, 3);
    // A kept step is left wholly alone, so its switch stays off.
    EXPECT_FALSE (rec (2, 0).stepSwitches[0]);
    EXPECT_EQ (rec (2, 0).steps[15].load().sampleSlot, 3);
    // Emptied means back to the defaults: no sample (-1), valueB at 1.0 and the switch on,
    // although it was off before.
    EXPECT_EQ (rec (2, 0).steps[7].load().sampleSlot, -1);
    EXPECT_FLOAT_EQ (rec (2, 0).steps[7].load().valueB, 1.0f);
    EXPECT_TRUE (rec (2, 0).stepSwitches[7]);
}

TEST_F (PatternCopy, IndicesOutOfRangeChangeNothing)
{
    openEditor();
    addNode (stepTree(), "ptrn2").setProperty ("B_C_A_A_a10", 0.3, nullptr);
    // Gives clearUnsetSteps (0, nullptr) something to lose: the unit is valid there, so the null
    // mask alone has to stop the call.
    rec (0, 0).steps[1].update ([&] (StepEntry& e) { e.sampleSlot = 6; });
    const auto before = p.stateRoot.createCopy();
    const juce::uint8 keep[16] {};

    // Patterns run from 0 to 31 and units from 0 to 4, so -1, 32 and 5 lie just outside. The
    // two-pattern calls pair a bad index with a good one, so source and target must each be
    // checked before anything is written.
    p.clearStepPattern (-1);
    p.clearStepPattern (32);
    p.copyStepPattern (-1, 2);
    p.copyStepPattern (2, 32);
    p.copyGridPattern (0, 40);
    p.copyGridPattern (-3, 0);
    p.switchStepPattern (32, 0);
    p.switchStepPattern (0, -1);
    p.clearUnsetSteps (5, keep);
    p.clearUnsetSteps (0, nullptr);
    p.rotateUnitSteps (5, 0);
    p.rotateUnitSteps (-1, 1);

    EXPECT_TRUE (p.stateRoot.isEquivalentTo (before));
    EXPECT_EQ (rec (0, 0).steps[1].load().sampleSlot, 6);
    // The refused rotations named units 5 and -1, and neither may be recorded as the last one
    // rotated.
    EXPECT_EQ (p.lastRotatedUnit, 0);
    EXPECT_FALSE (p.isTimerRunning (6));
    EXPECT_FALSE (data.parameterSyncSuspended.load());
    EXPECT_EQ (commandsReceived (5000), 0);
}

} // namespace test_pattern_clear_copy
