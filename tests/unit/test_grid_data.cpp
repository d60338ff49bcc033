/*
 * Checks how grid pattern and track records are filled along two routes: single parameter ids
 * passed to hostParameterChanged, and properties stored in the state tree. The tree tests first
 * build their nodes under "gridtree" with the two helpers, then call a reader (timerCallback,
 * readGridData or loadGridFromTree) and compare the records. Both routes turn the letter and
 * number inside an id into array indices, but they differ in defaults and in how they treat zero,
 * so the expected values of one do not carry over to the other.
 */
#include "ModelTestHelpers.h"

#include <gtest/gtest.h>

namespace test_grid_data
{

using modeltest::BoundBlock;

namespace
{
    // Finds or creates, so repeated calls with the same type lead to one node. A ValueTree is a
    // handle to shared data: properties set on the result appear in the tree under the root. The
    // parent must be valid.
    juce::ValueTree child (juce::ValueTree parent, const juce::String& type)
    {
        auto existing = parent.getChildWithName (type);

        if (existing.isValid())
            return existing;

        juce::ValueTree node (type);
        parent.appendChild (node, nullptr);
        return node;
    }

    // Track and pattern count from 0 while the node names count from 1: track 9, "dirsizetree",
    // pattern 0 is trktree10/dirsizetree1.
    juce::ValueTree gridStepNode (BoundBlock& b, int track, const juce::String& kind, int pattern)
    {
        auto steps = child (b.root.getChildWithName ("gridtree"), "gridsteptree");
        auto trk = child (steps, "trktree" + juce::String (track + 1));
        return child (trk, kind + juce::String (pattern + 1));
    }
}

TEST (GridDecoder, ArraysFlagsAndSelectors)
{
    auto d = std::make_unique<MasterData> (nullptr);
    auto& g = d->gridData;
    auto& p = g.patterns[0];

    // The letter picks the track, B being 1, and the number is the step plus 10, so 12 is step 2.
    // A number too high for the row lands on its last step: 99 writes step 31.
    g.hostParameterChanged ("Y_M_B_12", 0.5f);
    EXPECT_FLOAT_EQ (p.velocity[1][2], 0.5f);
    g.hostParameterChanged ("Y_M_B_99", 0.25f);
    EXPECT_FLOAT_EQ (p.velocity[1][31], 0.25f);
    // The selector is stored one lower than the value sent, so 3 becomes 2 and 0 becomes -1.
    g.hostParameterChanged ("Y_X_B_10", 3.0f);
    EXPECT_EQ (p.selectorX[1][0], 2);
    g.hostParameterChanged ("Y_X_B_10", 0.0f);
    EXPECT_EQ (p.selectorX[1][0], -1);
    // Fractions are cut off, not rounded: 2.9 gives 2.
    g.hostParameterChanged ("Y_P_C_11", 2.9f);
    EXPECT_EQ (p.roll[2][1], 2);
    g.hostParameterChanged ("Y_Z_C_20", 0.7f);
    EXPECT_TRUE (p.stepFlags[2][10]);
    g.hostParameterChanged ("Y_s12", 5.0f);
    EXPECT_EQ (g.chainSteps[2], 4);
    g.hostParameterChanged ("Y_d", 3.0f);
    EXPECT_EQ (g.clockIntD, 3);
}

TEST (GridDecoder, BankAndSlotsSelectTheCurrentPattern)
{
    BoundBlock b;
    auto& g = b.data->gridData;

    // The slot value is sent before its bank and still counts once the bank is chosen. The figures
    // fit eight patterns to a bank: 2 x 8 + 5 = 21.
    g.hostParameterChanged ("Y_n", 5.0f);
    g.hostParameterChanged ("Y_k", 2.0f);
    EXPECT_EQ (g.currentPattern, 21);
    EXPECT_TRUE (g.isTimerRunning (0));
    EXPECT_EQ (g.getTimerInterval (0), 5);

    // By the same sum bank 3 with 9 would give 33; the index stays within the records at 31.
    g.hostParameterChanged ("Y_o", 9.0f);
    g.hostParameterChanged ("Y_k", 3.0f);
    EXPECT_EQ (g.currentPattern, 31);

    // A bank without a slot entry is ignored.
    g.hostParameterChanged ("Y_k", 7.0f);
    EXPECT_EQ (g.bank, 3);
    EXPECT_EQ (g.currentPattern, 31);

    // Grid section A writes the current grid pattern.
    b.data->hostParameterChanged ("A_B_a", 7.0f);
    EXPECT_EQ (g.patterns[31].lastStep[1], 7);
}

TEST (GridReaders, NoteBlocksFromThePatternNode)
{
    BoundBlock b;
    auto main = child (b.root.getChildWithName ("gridtree"), "gridptrnmaintree");
    auto node = child (main, "gridptrn1");
    node.setProperty ("n1", "2_4_3", nullptr);
    node.setProperty ("n2", "2_10_-5", nullptr);
    node.setProperty ("n3", "x_1", nullptr);
    node.setProperty ("n4", "99_1_1", nullptr);
    node.setProperty ("n5", "-1_1_1", nullptr);

    auto& g = b.data->gridData;
    // A leftover block on a track the node does not mention, to prove that reading replaces the
    // old blocks instead of adding to them.
    g.patterns[0].noteBlocks[5].add ({ 1, 2 });
    g.timerCallback (0);

    const auto& blocks = g.patterns[0].noteBlocks[2];
    ASSERT_EQ (blocks.size(), 2);
    // The text is track, start and length: 2_4_3 ends at 4 + 3 = 7. The negative length of 2_10_-5
    // counts as 0, so that block ends where it starts.
    EXPECT_EQ (blocks[0].start, 4);
    EXPECT_EQ (blocks[0].end, 7);
    EXPECT_EQ (blocks[1].start, 10);
    EXPECT_EQ (blocks[1].end, 10);
    EXPECT_TRUE (g.patterns[0].noteBlocks[5].isEmpty());

    // Track 0 matters here because JUCE reads "x" as the integer 0, and track 15 because 99 could
    // have been pulled back to it.
    for (int t = 0; t < 16; ++t)
    {
        if (t != 2)
        {
            EXPECT_TRUE (g.patterns[0].noteBlocks[t].isEmpty());
        }
    }
}

TEST (GridReaders, ReadGridDataUsesReaderDefaults)
{
    BoundBlock b;
    auto node = gridStepNode (b, 1, "ptrntree", 0);
    node.setProperty ("Y_Z_B_10", "0.7", nullptr);
    node.setProperty ("Y_Z_B_11", "1", nullptr);
    node.setProperty ("Y_X_B_12", "0", nullptr);
    node.setProperty ("Y_R_B_13", "0.25", nullptr);

    auto& g = b.data->gridData;
    // Cleared first, so that the flag found set at the end comes from readGridData.
    g.newData = false;
    g.readGridData();

    const auto& p = g.patterns[0];
    // Stored text "0.7" reads as off, though 0.7 through hostParameterChanged turns a flag on. The
    // selector differs too: a stored 0 stays 0 and a missing one also reads as 0.
    EXPECT_FALSE (p.stepFlags[1][0]);
    EXPECT_TRUE (p.stepFlags[1][1]);
    EXPECT_EQ (p.selectorX[1][2], 0);
    EXPECT_EQ (p.selectorX[1][3], 0);
    EXPECT_FLOAT_EQ (p.pan[1][3], 0.25f);
    EXPECT_FLOAT_EQ (p.velocity[1][20], 0.79f);
    EXPECT_FLOAT_EQ (p.startPos[1][0], 0.0f);
    EXPECT_FLOAT_EQ (p.startPos[2][0], 0.5f); // no node: the track keeps its values
    EXPECT_TRUE (g.newData);
}

TEST (GridReaders, StepSettingsAndTrackRecords)
{
    BoundBlock b;
    gridStepNode (b, 3, "dirsizetree", 0).setProperty ("A_D_d", 1, nullptr);
    gridStepNode (b, 9, "dirsizetree", 0).setProperty ("A_J_d", 1, nullptr);
    gridStepNode (b, 9, "dirsizetree", 0).setProperty ("A_J_a", 5, nullptr);
    gridStepNode (b, 2, "dirsizetree", 4).setProperty ("A_C_c", 2, nullptr);

    auto settings = child (b.root.getChildWithName ("gridtree"), "gridtrksettingtree");
    auto trk = child (settings, "trktree5");
    trk.setProperty ("F_E_a", 0.8, nullptr);
    trk.setProperty ("F_E_b", 0.2, nullptr);
    auto mod = child (settings, "modtree5");
    mod.setProperty ("G_E_B_j", 3, nullptr);
    auto prm = child (settings, "prmtree5");
    prm.setProperty ("A_E_l0", 0.4, nullptr);
    prm.setProperty ("X_E_B_a", 1, nullptr);

    // A stale solo in a pattern that has no stored settings; loading must reset it to -1.
    b.data->gridData.patterns[7].soloTrack = 4;
    b.data->loadGridFromTree();

    auto& g = b.data->gridData;
    // Tracks 3 and 9 both store a solo for pattern 0, but the record has room for one, and the
    // later track stands.
    EXPECT_EQ (g.patterns[0].soloTrack, 9);
    EXPECT_EQ (g.patterns[0].lastStep[9], 5);
    EXPECT_EQ (g.patterns[7].soloTrack, -1);
    EXPECT_TRUE (g.patterns[4].mute[2]);

    const auto& track = b.data->gridTracks[4];
    EXPECT_FLOAT_EQ (track.rangeLow, 0.8f);
    // The stored high end, 0.2, lies below the low end and is raised to it.
    EXPECT_FLOAT_EQ (track.rangeHigh, 0.8f);
    EXPECT_EQ (track.lfo[0].j, 3);
    EXPECT_FLOAT_EQ (track.soundL.baseValue, 0.4f);
    EXPECT_TRUE (track.trackFx.compOn);
}

TEST (GridReaders, StoredIdentifiersOutsideTheRecordsAreIgnored)
{
    BoundBlock b;
    auto steps = child (b.root.getChildWithName ("gridtree"), "gridsteptree");
    auto trk = child (steps, "trktree1");
    trk.setProperty ("Y_Z_A_99", 1, nullptr); // flag number beyond 20
    trk.setProperty ("Y_Z_A_05", 1, nullptr); // and below 10
    trk.setProperty ("Y_k", 9, nullptr);      // bank beyond 3
    trk.setProperty ("Y_s99", 3, nullptr);    // chain step beyond 25
    trk.setProperty ("A_Z_a", 4, nullptr);    // track letter beyond P
    trk.setProperty ("Y_M", 0.5, nullptr);    // cut short
    child (trk, "ptrntree1").setProperty ("Y_M_Z_10", 0.1, nullptr);
    child (trk, "dirsizetree1").setProperty ("G_Z_B_e", 1, nullptr);

    auto& g = b.data->gridData;
    b.data->loadGridFromTree();

    EXPECT_EQ (g.bank, 0);
    EXPECT_EQ (g.currentPattern, 0);
    // Going through the 16 tracks also catches an id that was clamped onto an edge track instead
    // of being dropped. The expected values are the untouched ones, such as velocity 0.79 and last
    // step 15.
    for (int t = 0; t < 16; ++t)
    {
        for (int f = 0; f < GridPatternRecord::numStepFlags; ++f)
            EXPECT_FALSE (g.patterns[0].stepFlags[t][f]);
        EXPECT_FLOAT_EQ (g.patterns[0].velocity[t][0], 0.79f);
        EXPECT_EQ (g.patterns[0].lastStep[t], 15);
        EXPECT_EQ (g.chainSteps[t], 0);
    }
}

} // namespace test_grid_data
