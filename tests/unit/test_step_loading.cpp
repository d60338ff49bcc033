/*
 * Checks how step data gets from the state tree into the per-pattern records, and how whole
 * patterns are cleared, reset and copied. Tests that need a tree write properties into a
 * BoundBlock's live node or a stored pattern node, run the sampler's load or timer callback by
 * hand and read the record back. The others build a bare MasterData and set its fields or host
 * parameters directly. Records are addressed by unit and pattern, both counted from 0.
 */
#include "ModelTestHelpers.h"

#include <gtest/gtest.h>

namespace test_step_loading
{

using modeltest::BoundBlock;

namespace
{
    void expectEntry (const StepEntry& e, StepEntry expected, const char* where)
    {
        EXPECT_TRUE (e == expected) << where << ": b " << e.valueB << " a " << e.valueA << " end " << e.sliceEnd << " start "
                                    << e.sliceStart << " slot " << e.sampleSlot;
    }
}

TEST (StepLoading, LoadAllReadsTheLiveNodeForTheCurrentPatternAndEmptiesTheRest)
{
    BoundBlock b;
    auto& sampler = b.data->stepData.stepSampler;
    b.data->suspendParameterSync (true); // keep the listener out of the picture
    // In a key such as B_A_C_115_slp2 the third letter is the unit (A is 0, C is 2) and the number
    // is 100 plus the step, so that one lands in step 15 of unit 2.
    b.stepTree.setProperty ("B_A_A_100_slu", 3, nullptr);
    b.stepTree.setProperty ("B_A_A_100_slp1", 0.25, nullptr);
    b.stepTree.setProperty ("B_A_C_115_slp2", 0.5, nullptr);
    auto p5 = b.addPatternNode (5);
    p5.setProperty ("B_A_A_100_slu", 6, nullptr);
    p5.setProperty ("B_B_E_101_a", 0.125, nullptr);
    // Loading all patterns must leave the switches alone. Off is the telling value, because
    // loadPatternFromTree turns a switch with no key on.
    b.rec (0, 7).stepSwitches[4] = false;

    sampler.loadAllFromTree();

    EXPECT_TRUE (sampler.dataReady);
    expectEntry (b.rec (0, 0).steps[0], { 1.0f, 0.0f, -1.0f, 0.25f, 3 }, "current");
    // Missing keys read as 1, 0, -1, -1 and slot -1, so a step with a single key still gets a full
    // entry.
    expectEntry (b.rec (2, 0).steps[15], { 1.0f, 0.0f, 0.5f, -1.0f, -1 }, "unit C");
    EXPECT_EQ (b.rec (0, 5).steps[0].load().sampleSlot, 6);
    EXPECT_FLOAT_EQ (b.rec (4, 5).steps[1].load().valueA, 0.125f);
    expectEntry (b.rec (3, 7).steps[9], StepEntry::empty(), "no node");
    EXPECT_FALSE (b.rec (0, 7).stepSwitches[4]);

    // With pattern 5 in the working set (current, its switch done) the live node wins and
    // "ptrn5" is not read.
    b.data->stepData.slot = 5;
    b.data->stepData.workingPattern = 5;
    sampler.loadAllFromTree();
    EXPECT_EQ (b.rec (0, 5).steps[0].load().sampleSlot, 3);

    // A bank and slot beyond pattern 31 read every pattern from its stored node.
    b.data->stepData.bank = 3;
    b.data->stepData.slot = 9;
    b.data->stepData.workingPattern = 33;
    sampler.loadAllFromTree();
    EXPECT_EQ (b.rec (0, 5).steps[0].load().sampleSlot, 6);
    // Pattern 0 is emptied although the live node still holds slot 3, because it is no longer
    // current and has no stored node.
    expectEntry (b.rec (0, 0).steps[0], StepEntry::empty(), "no ptrn0");
}

TEST (StepLoading, LoadPatternReadsStepSwitchTexts)
{
    BoundBlock b;
    b.data->suspendParameterSync (true);
    const char* texts[] { "0", "-1", "x", "1", "2" };
    // On means a number above zero: "2" is on, while "-1" and a text without a number are off.
    const bool expected[] { false, false, false, true, true };

    for (int s = 0; s < 5; ++s)
        b.stepTree.setProperty ("B_C_B_S_a" + juce::String (10 + s), texts[s], nullptr);

    for (int s = 0; s < 16; ++s)
        b.rec (1, 4).stepSwitches[s] = false;

    b.data->stepData.stepSampler.loadPatternFromTree (1, 4);

    for (int s = 0; s < 5; ++s)
        EXPECT_EQ (b.rec (1, 4).stepSwitches[s], expected[s]) << texts[s];

    EXPECT_TRUE (b.rec (1, 4).stepSwitches[5]); // missing reads as on

    // Out-of-range arguments are ignored.
    b.data->stepData.stepSampler.loadPatternFromTree (5, 0);
    // Units run from 0 to 4 and patterns from 0 to 31, so 5 and 32 are the first numbers past each
    // end.
    b.data->stepData.stepSampler.loadPatternFromTree (0, 32);
}

TEST (StepLoading, ClearUnsetStepsKeepsOnlyLockedSteps)
{
    auto d = std::make_unique<MasterData> (nullptr);
    auto& sampler = d->stepData.stepSampler;
    auto& r = sampler.record (2, 6);

    for (int s = 0; s < 16; ++s)
    {
        r.steps[s] = { 0.5f, 0.25f, 0.75f, 0.125f, 2 };
        r.stepSwitches[s] = false;
    }

    juce::uint8 keep[16] {};
    keep[3] = 1;
    // 7 beside 1 shows that a flag counts when it is nonzero, not when it equals 1.
    keep[15] = 7;
    sampler.clearUnsetSteps (2, keep, 6);

    for (int s = 0; s < 16; ++s)
    {
        const bool kept = (s == 3 || s == 15);
        EXPECT_EQ (r.steps[s].load().sampleSlot, kept ? 2 : -1);
        EXPECT_EQ (r.stepSwitches[s], ! kept);
    }

    expectEntry (r.steps[0], StepEntry::empty(), "cleared");

    // A unit past 4, a negative pattern and null flags must each be tolerated; note that the flags
    // sit between unit and pattern.
    sampler.clearUnsetSteps (7, keep, 6);
    sampler.clearUnsetSteps (2, keep, -1);
    sampler.clearUnsetSteps (2, nullptr, 6);
}

TEST (StepLoading, ResetPatternWritesTheResetValuesAndKeepsMonoLanesAndEffects)
{
    auto d = std::make_unique<MasterData> (nullptr);
    auto& sd = d->stepData;

    for (int u = 0; u < 5; ++u)
    {
        auto& r = sd.stepSampler.record (u, 4);
        r.steps[2] = { 0.5f, 0.5f, 0.5f, 0.5f, 4 };
        r.lastStep = 3;
        r.mono = false;
        r.mute = true;
        r.laneRows[6].laneOn = true;
        r.laneRows[9].values[1].asFloat = 0.1f;
        r.unitFx.driveOn = true;
        r.trackVolume = 0.1f;
    }

    sd.stepFxSettings[2][4].params[0] = 0.9f;
    sd.stepFxSettings[2][4].stepSwitches[3] = true;
    sd.stepFxClocks[4].lastStep = 2;
    sd.sendFx[4].delayFeedback = 0.9f;

    // Entries, last step, mute, the lane value and the volume go back; mono, the lane's on flag
    // and the unit effects keep what was set above.
    sd.resetPattern (4);

    for (int u = 0; u < 5; ++u)
    {
        const auto& r = sd.stepSampler.record (u, 4);
        expectEntry (r.steps[2], StepEntry::reset(), "reset");
        EXPECT_EQ (r.lastStep, 15);
        EXPECT_FALSE (r.mono);
        EXPECT_FALSE (r.mute);
        EXPECT_TRUE (r.laneRows[6].laneOn);
        EXPECT_FLOAT_EQ (r.laneRows[9].getValue (1), 0.75f);
        EXPECT_TRUE (r.unitFx.driveOn);
        // EXPECT_EQ demands this exact float. 0.7f would not pass, being about 17 float steps
        // away.
        EXPECT_EQ (r.trackVolume, 0.69999897f);
    }

    // One row of params for each of the four step effects; the 0.9 put into effect 2 must return
    // to 0.3.
    const float rows[4][4] { { 1, 0, 0, 0 }, { 0, 0, 0.5f, 0.5f }, { 0.3f, 0.3f, 0.5f, 0.5f }, { 1, 1, 0, 0.5f } };

    for (int s = 0; s < 4; ++s)
    {
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ (sd.stepFxSettings[s][4].params[i], rows[s][i]);

        EXPECT_FLOAT_EQ (sd.stepFxSettings[s][4].paramK, 1.0f);
        EXPECT_FALSE (sd.stepFxSettings[s][4].stepSwitches[3]);
    }

    EXPECT_EQ (sd.stepFxClocks[4].lastStep, 15);
    // Pattern 4 is not the one being played, so its send settings are reset too; those of the
    // played pattern are left as they were.
    EXPECT_TRUE (sd.sendFx[4].delayReserved);
    EXPECT_TRUE (sd.sendFx[4].reverbReserved);
    EXPECT_FLOAT_EQ (sd.sendFx[4].delayFeedback, 0.41666666f);
}

TEST (StepLoading, CopyPatternCopiesEverySettingWithTheOrderText)
{
    auto d = std::make_unique<MasterData> (nullptr);
    auto& sd = d->stepData;
    auto& src = sd.stepSampler.record (1, 2);
    src.steps[5] = { 0.5f, 0.25f, 0.75f, 0.125f, 2 };
    src.stepSwitches[7] = false;
    src.mono = false;
    src.pan = 0.2f;
    src.laneRows[3].secondValues[4].asInt = 2;
    src.unitFx.setFxOrder ("TB:4 3 2 1");
    src.unitFx.timerCallback (0);
    src.unitFx.lofi[2].baseValue = 0.3f;
    sd.stepFxSettings[1][2].paramK = 0.4f;
    sd.stepFxClocks[2].clockDivision = 3;
    sd.sendFx[2].reverbGain = 0.9f;

    sd.copyPattern (2, 9);

    const auto& dst = sd.stepSampler.record (1, 9);
    expectEntry (dst.steps[5], src.steps[5], "copied");
    EXPECT_FALSE (dst.stepSwitches[7]);
    EXPECT_FALSE (dst.mono);
    EXPECT_FLOAT_EQ (dst.pan, 0.2f);
    EXPECT_EQ (dst.laneRows[3].getSecondValue (4), 2);
    EXPECT_EQ (dst.unitFx.orderText, "TB:4 3 2 1");
    // The order holds places counted from 0, so the leading 4 of the text becomes 3.
    EXPECT_EQ (dst.unitFx.order.load()[0], 3);
    EXPECT_FLOAT_EQ (dst.unitFx.lofi[2].baseValue, 0.3f);
    // The order arrives already worked out, so the copy needs no timer of its own.
    EXPECT_FALSE (dst.unitFx.isTimerRunning (0));
    EXPECT_FLOAT_EQ (sd.stepFxSettings[1][9].paramK, 0.4f);
    EXPECT_EQ (sd.stepFxClocks[9].clockDivision, 3);
    EXPECT_FLOAT_EQ (sd.sendFx[9].reverbGain, 0.9f);

    // Copying a pattern onto itself changes nothing.
    sd.copyPattern (9, 9);
    EXPECT_FLOAT_EQ (dst.pan, 0.2f);
}

TEST (StepLoading, PatternOperationsLeaveThePlayedSendSettingsToTheHost)
{
    auto d = std::make_unique<MasterData> (nullptr);
    auto& sd = d->stepData;
    d->hostParameterChanged ("F_C_i", 0.2f);
    d->hostParameterChanged ("F_D_i", 0.8f);
    sd.sendFx[3].delayFeedback = 0.6f;

    sd.resetPattern (0);
    sd.copyPattern (3, 0);

    // A reset would have left 0.41666666 and the copy 0.6; 0.2 shows that neither reached the send
    // settings.
    EXPECT_FLOAT_EQ (sd.sendFx[0].delayFeedback, 0.2f);
    EXPECT_FLOAT_EQ (sd.sendFx[0].reverbGain, 0.8f);
    // resetPattern turns this flag on for other patterns, so false means that it was skipped here.
    EXPECT_FALSE (sd.sendFx[0].delayReserved);

    // Out-of-range patterns are ignored.
    sd.resetPattern (32);
    sd.copyPattern (-1, 3);
    sd.copyPattern (3, 40);
}

TEST (StepReread, EveryStepEditedWithinTheDelayIsReread)
{
    BoundBlock b;
    // W_l at 2.0 makes pattern 2 current, so the edits below land in its records.
    b.data->hostParameterChanged ("W_l", 2.0f);

    b.stepTree.setProperty ("B_A_A_103_slp1", 0.25, nullptr);
    b.stepTree.setProperty ("B_A_A_105_slp1", 0.5, nullptr);
    b.stepTree.setProperty ("B_A_C_100_slu", 4, nullptr);
    // Step 5 is edited twice, the second time with a text; one reread picks up both.
    b.stepTree.setProperty ("B_A_A_105_slu", "6", nullptr);

    auto& sampler = b.data->stepData.stepSampler;
    EXPECT_TRUE (sampler.isTimerRunning());
    EXPECT_EQ (sampler.getTimerInterval(), 50);
    sampler.dataReady = false;
    sampler.timerCallback();

    EXPECT_TRUE (sampler.dataReady);
    expectEntry (b.rec (0, 2).steps[3], { 1.0f, 0.0f, -1.0f, 0.25f, -1 }, "step 3");
    expectEntry (b.rec (0, 2).steps[5], { 1.0f, 0.0f, -1.0f, 0.5f, 6 }, "step 5");
    EXPECT_EQ (b.rec (2, 2).steps[0].load().sampleSlot, 4);
    EXPECT_FALSE (sampler.hasDirtySteps());

    // Steps that were not edited keep their values.
    EXPECT_EQ (b.rec (0, 2).steps[4].load().sampleSlot, -1);
    // A reread would have put -1 here for the missing slice keys, so 0 proves that the step was
    // left alone.
    EXPECT_FLOAT_EQ (b.rec (0, 2).steps[4].load().sliceStart, 0.0f);
}

TEST (StepReread, OutOfRangeSliceIdentifiersRequestNothing)
{
    BoundBlock b;
    // Units end at E and step numbers run from 100 to 115; the last two keys have no number or no
    // step part. JUCE calls tree listeners inside setProperty, so the checks can follow at once.
    for (const char* id : { "B_A_F_100_slu", "B_A_A_116_slu", "B_A_A_99_slu", "B_A_A_x_slu", "B_A_A" })
        b.stepTree.setProperty (id, 1, nullptr);

    EXPECT_FALSE (b.data->stepData.stepSampler.hasDirtySteps());
    EXPECT_FALSE (b.data->stepData.stepSampler.isTimerRunning());
}

} // namespace test_step_loading
