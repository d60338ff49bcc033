/*
 * Pins the values a newly built MasterData holds before any saved state or edit reaches it. The
 * fixture tests only read their block, so they can run in any order. The last test builds a block
 * of its own, ties it to a tree and checks that the tie ends with the block.
 */
#include "model/MasterData.h"

#include <gtest/gtest.h>

#include <memory>

namespace test_model_defaults
{

namespace
{
    struct ModelDefaults : ::testing::Test
    {
        // gtest constructs the fixture anew for each TEST_F, so no test sees a block that another
        // has used.
        std::unique_ptr<MasterData> data = std::make_unique<MasterData> (nullptr);
    };
}

TEST_F (ModelDefaults, EveryStepRecordStartsEmptySwitchedOnAndMono)
{
    for (int u = 0; u < 5; ++u)
    {
        for (int p = 0; p < 32; ++p)
        {
            // All 5 x 32 records are read, 160 in total, so a default set only for the first of
            // them would fail here.
            const auto& r = data->stepData.stepSampler.record (u, p);

            for (int s = 0; s < 16; ++s)
            {
                EXPECT_EQ (r.steps[s].load().sampleSlot, -1);
                EXPECT_EQ (r.steps[s].load().valueA, 0.0f);
                EXPECT_EQ (r.steps[s].load().valueB, 0.0f);
                EXPECT_TRUE (r.stepSwitches[s]);
            }

            EXPECT_FALSE (r.mute);
            EXPECT_FALSE (r.solo);
            EXPECT_TRUE (r.mono);
            EXPECT_EQ (r.playDirection, 1);
            EXPECT_EQ (r.lastStep, 15);
            EXPECT_EQ (r.clockDivision, 1);
            // The comparison is exact. The two literals are about 1e-6 apart while neighbouring
            // floats here are about 6e-8 apart, so rounding the default to 0.7 fails both this
            // line and the next.
            EXPECT_EQ (r.trackVolume, 0.699999f);
            EXPECT_NE (r.trackVolume, 0.7f);

            for (const auto& lane : r.laneRows)
                EXPECT_FALSE (lane.laneOn);
        }
    }
}

TEST_F (ModelDefaults, LaneControlsAndLaneStepValues)
{
    const auto& r = data->stepData.stepSampler.record (2, 17);
    EXPECT_EQ (r.ampLevel, 1.0f);
    EXPECT_EQ (r.triggerChance, 1.0f);
    EXPECT_FALSE (r.reverseOn);
    EXPECT_EQ (r.reverseAmount, 1.0f);
    EXPECT_EQ (r.pan, 0.5f);
    EXPECT_EQ (r.filterCutoff, 1.0f);
    EXPECT_EQ (r.ampHold, 1.0f);
    EXPECT_EQ (r.ampDecay, 0.5f);
    EXPECT_EQ (r.sendDelay, 0.0f);

    // Indexed by lane row, and the same for all 16 steps of a row. Row 9 is the only one that is
    // neither 0 nor 1.
    const float expected[12] { 0, 1, 1, 1, 1, 0, 0, 0, 1, 0.75f, 0, 0 };

    for (int row = 0; row < 12; ++row)
        for (int s = 0; s < 16; ++s)
        {
            EXPECT_EQ (r.laneRows[row].getValue (s), expected[row]) << "row " << row;
            EXPECT_EQ (r.laneRows[row].getSecondValue (s), 0);
        }
}

TEST_F (ModelDefaults, StepModeClockChainerAndStepEffects)
{
    const auto& sd = data->stepData;
    // The four slots start with four different types, so a change in their order fails as well.
    const int types[4] { 6, 7, 4, 8 };

    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (sd.stepFxSlotTypes[i], types[i]);
        EXPECT_FALSE (sd.slotTypeChanged[i]);
        EXPECT_EQ (sd.stepFxSlotStates[i].sampleOffset, -1);
        EXPECT_EQ (sd.stepFxSettings[i][9].paramK, 1.0f);
        EXPECT_EQ (sd.stepFxSettings[i][9].params[0], 0.0f);
    }

    EXPECT_EQ (sd.clockSpeed, 4);
    EXPECT_TRUE (sd.clockPower);
    EXPECT_EQ (sd.chainerStepSize, 3);
    EXPECT_EQ (sd.chainerPosition, -1);
    EXPECT_EQ (sd.playingPattern, -1);
    EXPECT_EQ (sd.stepFxCurrentStep, -1);

    for (int u = 0; u < 5; ++u)
        EXPECT_EQ (sd.currentStep[u], -1);

    EXPECT_EQ (sd.stepFxClocks[31].lastStep, 15);
    EXPECT_TRUE (sd.stepFxClocks[31].unitFlags[4]);
    EXPECT_EQ (sd.fxOrderKeys[4].toString(), "B_C_E_R_Z_a");
}

TEST_F (ModelDefaults, SendAndMasterChainRecords)
{
    // Both arrays decay to pointers of one record type, which lets the braced list deduce, so one
    // set of checks covers both.
    for (const auto* records : { data->stepData.sendFx, data->gridSendFx })
    {
        const auto& s = records[5];
        EXPECT_FALSE (s.delayReserved);
        EXPECT_FALSE (s.reverbReserved);
        EXPECT_TRUE (s.delaySync);
        EXPECT_EQ (s.delaySyncType, 0);
        EXPECT_EQ (s.delaySyncTime, 5);
        EXPECT_EQ (s.delayFeedback, 0.41666666f);
        EXPECT_EQ (s.reverbDecay, 0.3f);
    }

    const auto& m = data->stepData.masterChain;
    EXPECT_EQ (m.compThreshold, 0.8728f);
    EXPECT_EQ (m.compRatio, 0.552f);
    EXPECT_EQ (m.clipMix, 1.0f);
    EXPECT_TRUE (m.levelHistory.empty());
}

TEST_F (ModelDefaults, UnitEffectsAndGridRecords)
{
    const auto& fx = data->stepData.stepSampler.record (0, 0).unitFx;
    EXPECT_EQ (fx.orderText, "TB:1 2 3 4");

    // The text counts from 1 and the loaded order from 0, so "1 2 3 4" goes with 0, 1, 2, 3.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (fx.order.load()[(size_t) i], i);

    EXPECT_FALSE (fx.tiltOn || fx.compOn || fx.lofiOn || fx.driveOn);
    EXPECT_EQ (fx.comp[0].baseValue, 0.8728f);
    EXPECT_EQ (fx.lofi[4].baseValue, 0.0f);
    EXPECT_EQ (fx.drive[2].baseValue, 1.0f);

    const auto& track = data->gridTracks[15];
    EXPECT_EQ (track.rangeHigh, 1.0f);
    EXPECT_EQ (track.soundL.baseValue, 0.7f);
    EXPECT_EQ (track.lfo[1].j, 8);
    EXPECT_EQ (track.envelope[0].d, 0.5f);
    EXPECT_FALSE (track.filterCoefficientsReady);
    EXPECT_TRUE (data->gridTracks[0].compressorMeter.copyLevels().empty());
    EXPECT_EQ (data->gridTracks[0].compressorMeter.getGainReduction(), 0.0f);

    EXPECT_FALSE (data->gridStepDisplay.newStep);
    for (const auto& step : data->gridStepDisplay.currentSteps)
        EXPECT_EQ (step, -1);

    const auto& g = data->gridData.patterns[31];
    EXPECT_EQ (g.velocity[15][31], 0.79f);
    EXPECT_EQ (g.startPos[0][0], 0.5f);
    EXPECT_EQ (g.lastStep[3], 15);
    EXPECT_EQ (g.soloTrack, -1);
    EXPECT_EQ (data->gridData.clockIntD, 11);
    EXPECT_EQ (data->selectedGridTrack, -1);
    EXPECT_EQ (data->masterVolume.load(), 1.0f);
}

TEST (MasterDataLifetime, DestroyingTheBlockRemovesTheRootProperty)
{
    // Declared outside the inner scope, so that the tree outlives the block and can still be
    // inspected and edited after it.
    juce::ValueTree root ("mastertree");
    {
        auto data = std::make_unique<MasterData> (nullptr);
        data->referToState (root);
        data->masterValue = 0.25f;
        // The property has to exist first, otherwise the check after the scope would pass without
        // proving a removal. ASSERT ends the test in that case.
        ASSERT_TRUE (root.hasProperty ("mastertree"));
    }
    EXPECT_FALSE (root.hasProperty ("mastertree"));

    // The block no longer listens: a later edit reaches nothing.
    root.setProperty ("Z_d", 0.5, nullptr);
}

} // namespace test_model_defaults
