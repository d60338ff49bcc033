#include "core/Zelmo2AudioProcessor.h"

#include <gtest/gtest.h>

#include <thread>

namespace test_pattern_switch_request
{

namespace
{
    struct SwitchRequest : ::testing::Test
    {
        SwitchRequest()
        {
            processor->stopTimer (9);
            processor->patternSwitchSuspended = false;
        }

        std::unique_ptr<Zelmo2AudioProcessor> processor = std::make_unique<Zelmo2AudioProcessor>();
        MasterData& data = processor->masterData;
    };
}

TEST_F (SwitchRequest, ParameterDefaultsReachTheRecords)
{
    if (processor->parameterTable.indexOf ("J_A_a") < 0)
        GTEST_SKIP() << "parameter table without the step parameters";

    EXPECT_FLOAT_EQ (data.stepData.stepSampler.record (0, 0).trackVolume, 0.7f);
    EXPECT_EQ (data.stepData.stepSampler.record (0, 1).trackVolume, 0.699999f);
    EXPECT_EQ (data.stepData.stepSampler.record (1, 0).trackVolume, 0.699999f);
}

TEST_F (SwitchRequest, SecondChangeBeforeTheSwitchKeepsThePreviousPattern)
{
    data.hostParameterChanged ("W_l", 2.0f);
    EXPECT_EQ (data.stepData.previousPattern, 0);
    EXPECT_TRUE (processor->isTimerRunning (9));
    EXPECT_EQ (processor->getTimerInterval (9), 5);

    // The bank arrives before the switch has run: "stepmodetree" still holds pattern 0.
    data.hostParameterChanged ("W_k", 1.0f);
    EXPECT_EQ (data.stepData.previousPattern, 0);
    EXPECT_EQ (data.stepData.getCurrentPattern(), 10);

    // Once the switch has run, the next change records the pattern it switched to.
    processor->stopTimer (9);
    data.dispatchDeferredStarts();
    EXPECT_FALSE (data.stepData.patternSwitchPending.load());
    data.hostParameterChanged ("W_l", 3.0f);
    EXPECT_EQ (data.stepData.previousPattern, 10);
}

TEST_F (SwitchRequest, SuspendedSwitchOnlyUpdatesBankAndSlot)
{
    processor->patternSwitchSuspended = true;
    data.hostParameterChanged ("W_k", 2.0f);
    EXPECT_EQ (data.stepData.bank, 2);
    EXPECT_FALSE (processor->isTimerRunning (9));
    EXPECT_FALSE (data.stepData.patternSwitchPending.load());
}

TEST_F (SwitchRequest, AutomationOffTheMessageThreadStartsTheSwitchLater)
{
    std::thread audio ([this] { data.hostParameterChanged ("W_l", 4.0f); });
    audio.join();

    EXPECT_EQ (data.stepData.slot, 4);
    EXPECT_FALSE (processor->isTimerRunning (9));

    data.dispatchDeferredStarts();
    EXPECT_TRUE (processor->isTimerRunning (9));
    EXPECT_LE (processor->getTimerInterval (9), 5);
    EXPECT_TRUE (data.stepData.patternSwitchPending.load());
}

TEST_F (SwitchRequest, ThePollAfterTheSwitchLeavesTheNewPatternsRecord)
{
    data.hostParameterChanged ("W_l", 1.0f);

    // Pattern 1's own values, which the audio thread plays from the change on.
    auto& r = data.stepData.stepSampler.record (0, 1);
    r.unitFx.compOn = true;
    r.laneRows[3].laneOn = true;
    r.steps[2].update ([&] (StepEntry& e) { e.sampleSlot = 5; });

    // The poll that lowers the pending flag, here without the switch having run: the working
    // set still holds pattern 0, whose values must not reach pattern 1.
    processor->stopTimer (9);
    data.dispatchDeferredStarts();

    EXPECT_FALSE (data.stepData.patternSwitchPending.load());
    EXPECT_TRUE (r.unitFx.compOn);
    EXPECT_TRUE (r.laneRows[3].laneOn);
    EXPECT_EQ (r.steps[2].load().sampleSlot, 5);
}

} // namespace test_pattern_switch_request
