#include "engine/WarmUpGate.h"

#include <gtest/gtest.h>

namespace test_warm_up
{

TEST (WarmUp, EndsAfterHalfASecondOfAudioWithoutAMessageLoop)
{
    WarmUpGate gate;
    for (int pass = 0; pass < 2; ++pass) // every prepare starts it again
    {
        gate.prepare (48000.0);
        int silentBlocks = 0;
        while (! gate.processBlockAndCheck (512) && silentBlocks < 1000)
            ++silentBlocks;
        // 24000 samples: blocks 0..46 stay silent, block 47 (from sample 24064) runs
        EXPECT_EQ (silentBlocks, 47);
        EXPECT_TRUE (gate.isWarmedUp());
    }
}

TEST (WarmUp, TimerEndsItEarlierAndEmptyBlocksDoNotCount)
{
    WarmUpGate gate;
    gate.prepare (44100.0);
    EXPECT_FALSE (gate.processBlockAndCheck (0));
    EXPECT_FALSE (gate.processBlockAndCheck (-5));
    EXPECT_FALSE (gate.isWarmedUp());

    gate.timerFired();
    EXPECT_TRUE (gate.processBlockAndCheck (64));

    gate.prepare (0.0); // an unknown rate counts as 44.1 kHz
    EXPECT_FALSE (gate.processBlockAndCheck (22049));
    EXPECT_FALSE (gate.processBlockAndCheck (1)); // completes the 22050 samples
    EXPECT_TRUE (gate.processBlockAndCheck (1));
}

} // namespace test_warm_up
