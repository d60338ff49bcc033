/*
 * Exercises rotateUnitSteps, which moves one unit's sixteen steps by one place with wrap-around:
 * direction 0 goes left, 1 right, and another value such as 7 leaves the steps where they are.
 * Tests seed the state tree, often through fillUnit, rotate, then compare the result with a copy
 * taken earlier, using the names stepNames builds. They also look past the tree, at the step
 * records, the shared lock flags and the 5000 command, which is counted only in tests that open
 * the editor first.
 */
#include "ModelTestHelpers.h"
#include "PatternTestSupport.h"

namespace test_lane_rotation
{

using namespace patterntest;

namespace
{
    using modeltest::ChangeCounter;

    juce::String unitLetter (int unit)
    {
        return juce::String::charToString ((juce::juce_wchar) ('A' + unit));
    }

    /** The 19 moved properties of one step, as the rotation names them. */
    juce::StringArray stepNames (int unit, int step)
    {
        // Step numbers are offset so that each has a fixed width: step 0 is "100" or "10", step 15
        // is "115" or "25". The "B_G_a" name carries no unit letter, so every unit shares that
        // row.
        const auto u = unitLetter (unit) + "_";
        const auto m = juce::String (100 + step);
        const auto n = juce::String (10 + step);
        juce::StringArray names { "B_A_" + u + m + "_slp1",
                                  "B_A_" + u + m + "_slp2",
                                  "B_B_" + u + m + "_a",
                                  "B_B_" + u + m + "_b",
                                  "B_A_" + u + m + "_slu",
                                  "B_C_" + u + "S_a" + n,
                                  "B_G_a" + n };

        for (char lane = 'A'; lane <= 'K'; ++lane)
            names.add ("B_C_" + u + juce::String::charToString ((juce::juce_wchar) lane) + "_a" + n);

        // Lane C alone has its second value moved too. That makes 7 + 11 + 1 = 19 names per step.
        names.add ("B_C_" + u + "C_b" + n);
        return names;
    }

    /** Gives every moved property of the unit its own value, of mixed kinds. */
    void fillUnit (juce::ValueTree tree, int unit)
    {
        for (int s = 0; s < 16; ++s)
        {
            const auto names = stepNames (unit, s);

            for (int k = 0; k < names.size(); ++k)
            {
                juce::var value;

                // Neighbouring steps get different kinds for the same name, so a shift that
                // converts types shows up as well. For k = 5, step 1 holds the int 105, step 2 the
                // double 2.05 and step 3 the string "3/5".
                switch ((s + k) % 3)
                {
                    case 0: value = s * 100 + k; break;
                    case 1: value = s + k * 0.01; break;
                    default: value = juce::String (s) + "/" + juce::String (k); break;
                }

                tree.setProperty (names[k], value, nullptr);
            }
        }
    }
}

using LaneRotation = PatternFixture;

TEST_F (LaneRotation, EmptyTreeGetsEveryPropertyCreatedWithItsDefault)
{
    openEditor();
    ChangeCounter counter (stepTree());

    p.rotateUnitSteps (1, 0);

    // 19 names times 16 steps: each property is missing at first, so writing its default counts as
    // one change.
    EXPECT_EQ (counter.changes, 304);
    EXPECT_EQ (stepTree().getNumProperties(), 304);
    EXPECT_EQ (p.lastRotatedUnit, 1);
    EXPECT_EQ (commandsReceived (5000), 1);

    struct Row
    {
        const char* id;
        juce::var value;
    };
    const Row rows[] = {
        { "B_A_B_100_slp1", -1.0 }, { "B_A_B_115_slp2", -1.0 }, { "B_B_B_103_a", 0.0 }, { "B_B_B_103_b", 1.0 },
        { "B_A_B_107_slu", -1 },    { "B_C_B_S_a12", 1 },       { "B_G_a25", 0 },       { "B_C_B_A_a10", (double) 0.6667f },
        { "B_C_B_D_a14", 1.0 },     { "B_C_B_E_a14", 0.0 },     { "B_C_B_H_a20", 1.0 }, { "B_C_B_I_a21", 1.0 },
        { "B_C_B_K_a25", 0.0 },     { "B_C_B_C_b19", 0 },
    };

    // The type must match as well as the value: int -1 does not pass for -1.0, and the level
    // default is the float 0.6667f widened to double, not the double 0.6667.
    for (const auto& r : rows)
        EXPECT_TRUE (stepTree()[r.id].equalsWithSameType (r.value)) << r.id;
}

TEST_F (LaneRotation, AnyOtherDirectionRewritesInPlace)
{
    openEditor();
    fillUnit (stepTree(), 2);
    // A ValueTree is a handle to shared data, so only a deep copy keeps the values from before the
    // rotation.
    const auto before = stepTree().createCopy();

    p.rotateUnitSteps (2, 7);

    EXPECT_TRUE (stepTree().isEquivalentTo (before));
    EXPECT_EQ (commandsReceived (5000), 1);
    EXPECT_EQ (p.lastRotatedUnit, 2);
}

TEST_F (LaneRotation, LeftThenRightRestoresValuesAndTypes)
{
    fillUnit (stepTree(), 0);
    const auto before = stepTree().createCopy();

    p.rotateUnitSteps (0, 0);
    EXPECT_FALSE (stepTree().isEquivalentTo (before));
    p.rotateUnitSteps (0, 1);

    for (int i = 0; i < before.getNumProperties(); ++i)
    {
        const auto name = before.getPropertyName (i);
        EXPECT_TRUE (stepTree()[name].equalsWithSameType (before[name])) << name.toString();
    }

    // All 19 names existed for each step, so the two rotations must add none.
    EXPECT_EQ (stepTree().getNumProperties(), before.getNumProperties());
}

TEST_F (LaneRotation, StepsMoveByOneWithWrapAround)
{
    fillUnit (stepTree(), 3);
    const auto before = stepTree().createCopy();

    p.rotateUnitSteps (3, 0);

    // Left: step k takes step k + 1; the last step takes the first.
    for (int k = 0; k < 16; ++k)
    {
        const auto to = stepNames (3, k);
        const auto from = stepNames (3, (k + 1) % 16);

        for (int f = 0; f < to.size(); ++f)
            EXPECT_TRUE (stepTree()[juce::Identifier (to[f])].equalsWithSameType (before[juce::Identifier (from[f])])) << to[f];
    }

    // The first right turn undoes the left one above; the second leaves the unit one step right of
    // where it began.
    p.rotateUnitSteps (3, 1);
    p.rotateUnitSteps (3, 1);

    // Right: the first step takes the last.
    const auto first = stepNames (3, 0);
    const auto last = stepNames (3, 15);

    for (int f = 0; f < first.size(); ++f)
        EXPECT_TRUE (stepTree()[juce::Identifier (first[f])].equalsWithSameType (before[juce::Identifier (last[f])])) << first[f];
}

TEST_F (LaneRotation, RecordsFollowAndSharedValuesStay)
{
    stepTree().setProperty ("B_A_B_100_slu", 4, nullptr);
    stepTree().setProperty ("B_A_B_100_slp1", 0.25, nullptr);
    stepTree().setProperty ("B_C_B_S_a10", 0, nullptr);
    stepTree().setProperty ("B_G_a10", 1, nullptr);
    stepTree().setProperty ("B_D_a10", 1, nullptr);
    stepTree().setProperty ("B_C_B_D_b10", 0.5, nullptr);
    stepTree().setProperty ("B_C_B_A_h", 0.3, nullptr);
    // The lock must have reached the model before the rotation, or finding flag 0 clear afterwards
    // would prove nothing.
    ASSERT_TRUE (data.stepData.stepSampler.lockFlags[0]);

    p.rotateUnitSteps (1, 0);

    // Unit B's step 16 now holds what step 1 held, in the tree and in the records.
    EXPECT_EQ ((int) stepTree()["B_A_B_115_slu"], 4);
    EXPECT_EQ ((int) stepTree()["B_C_B_S_a25"], 0);
    auto& r = rec (1, 0);
    EXPECT_EQ (r.steps[15].load().sampleSlot, 4);
    EXPECT_FLOAT_EQ (r.steps[15].load().sliceStart, 0.25f);
    EXPECT_FALSE (r.stepSwitches[15]);
    // Step 2 had no stored values, so step 1 now holds the defaults: slot -1 and switched on.
    EXPECT_EQ (r.steps[0].load().sampleSlot, -1);
    EXPECT_TRUE (r.stepSwitches[0]);

    // The lock row is shared: unit A sees it moved too.
    EXPECT_EQ ((int) stepTree()["B_G_a25"], 1);
    EXPECT_FALSE (data.stepData.stepSampler.lockFlags[0]);
    EXPECT_TRUE (data.stepData.stepSampler.lockFlags[15]);

    // Not moved: the on/off lane, other lanes' second values, lane settings.
    EXPECT_EQ ((int) stepTree()["B_D_a10"], 1);
    EXPECT_FALSE (stepTree().hasProperty ("B_D_a25"));
    EXPECT_DOUBLE_EQ ((double) stepTree()["B_C_B_D_b10"], 0.5);
    EXPECT_DOUBLE_EQ ((double) stepTree()["B_C_B_A_h"], 0.3);
    EXPECT_FALSE (stepTree().hasProperty ("B_A_A_115_slu"));
}

TEST_F (LaneRotation, WithoutStepTreeOnlyRereadsAndPosts)
{
    openEditor();
    p.stateRoot.removeChild (stepTree(), nullptr);
    // Set directly in the record after the tree is gone, so the -1 expected below can only come
    // from the rotation re-reading a missing tree as defaults.
    rec (4, 0).steps[3].update ([&] (StepEntry& e) { e.sampleSlot = 2; });

    p.rotateUnitSteps (4, 1);

    EXPECT_FALSE (stepTree().isValid());
    EXPECT_EQ (rec (4, 0).steps[3].load().sampleSlot, -1);
    EXPECT_EQ (commandsReceived (5000), 1);
}

} // namespace test_lane_rotation
