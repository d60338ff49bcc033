#include "AllocationCounter.h"
#include "StepClockRig.h"

#include <gtest/gtest.h>

namespace test_step_timing
{

using clocktest::Hit;
using clocktest::Rig;

namespace
{
    struct Timing
    {
        double sampleRate, bpm;
        int clockSpeed; // 0 "1/1" .. 4 "1/16" .. 6 "1/64"
        int clockType;  // 0 straight, 1 triplet, 2 dotted
        int blockSize;
    };

    std::ostream& operator<< (std::ostream& os, const Timing& t)
    {
        return os << t.sampleRate << " Hz, " << t.bpm << " BPM, speed " << t.clockSpeed << " type " << t.clockType << ", blocks of "
                  << t.blockSize;
    }

    double samplesPerStep (const Timing& t)
    {
        const auto stepBeats = 4.0 / std::pow (2.0, t.clockSpeed) * (t.clockType == 1 ? 0.666667 : (t.clockType == 2 ? 1.5 : 1.0));
        return stepBeats * 60.0 / t.bpm * t.sampleRate;
    }

    /** Where the note of global step i (from song start) is expected: 16 steps span 3839.78
        ticks at 240 ticks a step, so step s of cycle c begins at (c + 240 s / 3839.78) cycles;
        the phase written at sample j is the one after its increment, and the note lands one
        sample after the step begins (in the next block when the step begins at a block's last
        sample). */
    long long expectedNoteSample (const Timing& t, long long i)
    {
        const auto cycleSamples = 16.0 * samplesPerStep (t);
        const auto c = (double) (i / 16), s = (double) (i % 16);
        // a cycle begins once the phase passes 1 (a phase of exactly 1 is still step 15)
        const auto begin =
            s == 0 ? (long long) std::floor (c * cycleSamples) : (long long) std::ceil ((c + 240.0 * s / 3839.78) * cycleSamples) - 1;
        return begin + 1;
    }

    std::vector<Hit> playFromZero (const Timing& t, long long total, float shuffle = 0.0f)
    {
        Rig rig (t.sampleRate, t.bpm, std::max (t.blockSize, 16));
        rig.data->stepData.clockSpeed = t.clockSpeed;
        rig.data->stepData.clockType = t.clockType;
        rig.data->stepData.clockShuffle = shuffle;
        rig.prepare();
        return rig.play (0, total, t.blockSize);
    }
}

TEST (StepTiming, OneBarPerCycleAt120BpmLandsOnTheWorkedSamples)
{
    const Timing t { 48000.0, 120.0, 4, 0, 512 };
    const auto hits = playFromZero (t, 96000);

    ASSERT_EQ (hits.size(), 16u);
    const std::pair<int, long long> worked[] {
        { 0, 1 }, { 1, 6001 }, { 2, 12001 }, { 3, 18002 }, { 4, 24002 }, { 8, 48003 }, { 15, 90006 }
    };
    for (auto [step, sample] : worked)
    {
        EXPECT_EQ (hits[(size_t) step].step, step);
        EXPECT_EQ (hits[(size_t) step].sample, sample) << "step " << step;
    }
}

class StepTimingSweep : public ::testing::TestWithParam<Timing>
{};

TEST_P (StepTimingSweep, EveryStepFiresOnceAtItsSample)
{
    const auto t = GetParam();
    const auto stepLength = samplesPerStep (t);
    const auto steps = (long long) std::clamp (3.0e6 / stepLength, 20.0, 40.0);
    const auto total = (long long) std::ceil (stepLength * (double) steps) - 2;
    const auto hits = playFromZero (t, total);

    // Float ticks resolve about 1e-3 ticks, which at very slow clocks spans several samples, and a
    // step that begins within that resolution of a sample may be seen there or one sample
    // later.
    const auto ticksPerSample = 240.0 / stepLength;
    const auto tolerance = (long long) std::max (1.0, std::ceil (1.0e-3 / ticksPerSample));

    ASSERT_EQ ((long long) hits.size(), steps) << t;
    for (long long i = 0; i < steps; ++i)
    {
        EXPECT_EQ (hits[(size_t) i].step, (int) (i % 16)) << t << ", step " << i;
        EXPECT_NEAR ((double) hits[(size_t) i].sample, (double) expectedNoteSample (t, i), (double) tolerance) << t << ", step " << i;
    }
}

INSTANTIATE_TEST_SUITE_P (
    TempoRateAndBlockSize, StepTimingSweep,
    ::testing::Values (Timing { 48000.0, 120.0, 4, 0, 512 }, Timing { 44100.0, 120.0, 4, 0, 1 }, Timing { 48000.0, 120.0, 4, 0, 8192 },
                       Timing { 22050.0, 999.0, 6, 0, 8192 }, // about 83 samples a step: ~100 steps per block
                       Timing { 192000.0, 999.0, 6, 0, 8192 }, Timing { 22050.0, 999.0, 6, 0, 1 },
                       Timing { 96000.0, 5.0, 4, 0, 8192 }, // below the ramp's 10 BPM floor
                       Timing { 22050.0, 5.0, 6, 0, 64 },
                       Timing { 192000.0, 5.0, 0, 0, 8192 }, // 1/1 at 5 BPM: increments below a float phase's resolution
                       Timing { 192000.0, 300.0, 6, 0, 1024 }, Timing { 44100.0, 174.0, 0, 0, 4096 }, Timing { 48000.0, 140.0, 2, 0, 333 },
                       Timing { 48000.0, 120.0, 4, 1, 700 }, Timing { 48000.0, 120.0, 4, 2, 2048 }, Timing { 88200.0, 60.0, 5, 1, 8192 }));

TEST (StepTiming, BlockSizeDoesNotMoveOrDropSteps)
{
    std::vector<Hit> reference;
    for (int blockSize : { 1, 13, 64, 500, 1024, 4096, 8192 })
    {
        const auto hits = playFromZero ({ 44100.0, 333.0, 6, 0, blockSize }, 150000);
        if (reference.empty())
        {
            reference = hits;
            ASSERT_GT (reference.size(), 200u);
            continue;
        }

        ASSERT_EQ (hits.size(), reference.size()) << blockSize;
        for (size_t i = 0; i < hits.size(); ++i)
        {
            EXPECT_EQ (hits[i].step, reference[i].step) << blockSize << " #" << i;
            EXPECT_EQ (hits[i].sample, reference[i].sample) << blockSize << " #" << i;
        }
    }
}

TEST (StepTiming, SwingMovesTheSecondStepOfEachPair)
{
    struct Case
    {
        float shuffle;
        long long step1, step8, step15;
    };
    // 120 BPM, 1/16, 48 kHz, from ppq 0; the pair boundaries (even steps) stay put
    const Case cases[] {
        { 0.0f, 6001, 48003, 90006 }, { 0.5f, 6729, -1, -1 }, { 1.0f, 8892, 48049, 92898 }, { -0.5f, 5267, -1, -1 }, { -1.0f, 3108, -1, -1 }
    };

    for (const auto& c : cases)
    {
        const auto hits = playFromZero ({ 48000.0, 120.0, 4, 0, 256 }, 96000, c.shuffle);
        ASSERT_EQ (hits.size(), 16u) << c.shuffle;
        EXPECT_NEAR ((double) hits[1].sample, (double) c.step1, 1.0) << c.shuffle;
        if (c.step8 >= 0)
        {
            EXPECT_NEAR ((double) hits[8].sample, (double) c.step8, 1.0) << c.shuffle;
        }
        if (c.step15 >= 0)
        {
            EXPECT_NEAR ((double) hits[15].sample, (double) c.step15, 1.0) << c.shuffle;
        }

        // even steps keep their straight position within the table's interpolation (<= 49 samples)
        const auto straight = playFromZero ({ 48000.0, 120.0, 4, 0, 256 }, 96000);
        for (size_t s = 0; s < 16; s += 2)
            EXPECT_NEAR ((double) hits[s].sample, (double) straight[s].sample, 50.0) << c.shuffle << " step " << s;
    }
}

TEST (StepTiming, StartInsideAStepPlaysItAtOnceThenFollowsTheHost)
{
    Rig rig (48000.0, 120.0, 512);
    rig.prepare();

    // ppq 1.0 is tick 959.95: still step 3; step 4 begins about two samples later
    std::vector<Hit> hits;
    rig.block (1.0, 512, 0, hits);
    ASSERT_EQ (hits.size(), 2u);
    EXPECT_EQ (hits[0].step, 3);
    EXPECT_EQ (hits[0].sample, 1);
    EXPECT_EQ (hits[1].step, 4);
    EXPECT_LE (hits[1].sample, 4);
    EXPECT_NEAR (rig.engine->getPhaseBlock (1).getSample (0, 0), 959.95f, 0.05f);
}

TEST (StepTiming, LoopEndNeitherDropsTheLastStepNorDoublesTheFirst)
{
    for (bool split : { true, false })
        for (int blockSize : { 480, 512, 4096, 8192 })
        {
            // 1/64 at 120 BPM: 1500 samples a step, 64 steps in a one-bar loop over beats 4..8
            Rig rig (48000.0, 120.0, blockSize);
            rig.data->stepData.clockSpeed = 6;
            rig.loopStart = 4.0;
            rig.loopEnd = 8.0;
            rig.splitAtLoopEnd = split;
            rig.prepare();

            const auto hits = rig.play (4 * 24000, 3 * 96000, blockSize);
            const auto where = std::string ("split ") + (split ? "yes" : "no") + ", blocks of " + std::to_string (blockSize);

            if (split)
            {
                ASSERT_EQ (hits.size(), 3u * 64u) << where;
                for (size_t i = 0; i < hits.size(); ++i)
                    EXPECT_EQ (hits[i].step, (int) (i % 16)) << where << " #" << i;

                // the last step of the loop lands in place, the loop start right at the wrap
                EXPECT_NEAR ((double) hits[63].sample, 94501.0, 2.0) << where;
                EXPECT_EQ (hits[64].sample, 96001) << where;
                continue;
            }

            // A host that wraps inside a block reports only the block's start: the steps after
            // its wrap start with the next block. Still nothing plays twice and nothing plays
            // from beyond the loop end: every cycle's last step is there.
            int lastSteps = 0;
            for (size_t i = 0; i < hits.size(); ++i)
            {
                lastSteps += hits[i].step == 15 ? 1 : 0;
                if (i > 0)
                {
                    EXPECT_NE (hits[i].step, hits[i - 1].step) << where << " #" << i;
                }
            }
            EXPECT_EQ (lastSteps, 12) << where;
            const auto lostAtWrap = (size_t) std::ceil (blockSize / 1500.0);
            EXPECT_GE (hits.size(), 3u * 64u - 3u * lostAtWrap) << where;
        }
}

TEST (StepTiming, LoopWrapResyncsTheCycleCountAndNearLoopEndClears)
{
    Rig rig (48000.0, 120.0, 512);
    rig.loopStart = 4.0;
    rig.loopEnd = 12.0; // two bars: cycles 1 and 2
    rig.prepare();

    std::vector<Hit> hits;
    const auto spb = rig.samplesPerBeat();
    double ppq = 4.0;
    bool sawNearEnd = false;
    for (int b = 0; b < 375; ++b) // 192000 samples = two bars
    {
        rig.block (ppq, 512, 0, hits);
        sawNearEnd = sawNearEnd || rig.engine->nearLoopEnd;
        ppq += 512.0 / spb;
    }
    EXPECT_TRUE (sawNearEnd);
    EXPECT_EQ (rig.data->cycleCount, 2);

    rig.block (4.0, 512, 0, hits); // the host wrapped
    EXPECT_FALSE (rig.engine->nearLoopEnd);
    EXPECT_EQ (rig.data->cycleCount, 1);
}

TEST (StepTiming, WaitForBeatStartsOnTheNextBeat)
{
    Rig rig (48000.0, 120.0, 512);
    rig.engine->beatAlignedStart = true;
    rig.prepare();

    std::vector<Hit> hits;
    const auto spb = rig.samplesPerBeat();
    long long base = 0;
    for (double ppq = 3.5; ppq < 4.5; ppq += 512.0 / spb, base += 512)
        rig.block (ppq, 512, base, hits);

    ASSERT_FALSE (hits.empty());
    EXPECT_EQ (hits[0].step, 4 * 4 % 16);
    // the first block that runs is the first with frac(ppq) < 0.1, just after beat 4
    const auto firstRunning = (long long) std::ceil (0.5 * spb / 512.0) * 512;
    EXPECT_EQ (hits[0].sample, firstRunning + 1);
    EXPECT_GE ((double) firstRunning / spb + 3.5, 4.0);
}

TEST (StepTiming, StoppedOrCountInBlocksDoNotRunAndKeepThePhaseBlock)
{
    Rig rig (48000.0, 120.0, 512);
    rig.prepare();
    std::vector<Hit> hits;

    rig.block (2.0, 512, 0, hits, false);
    EXPECT_FALSE (rig.engine->playing);
    EXPECT_FALSE (rig.data->isPlaying);

    rig.block (-1.0, 512, 0, hits); // count-in
    EXPECT_FALSE (rig.engine->playing);
    EXPECT_TRUE (hits.empty());
    EXPECT_EQ (rig.data->stepData.currentStep[0], -1);

    rig.block (0.0, 512, 0, hits);
    EXPECT_TRUE (rig.engine->playing);
    EXPECT_EQ (hits.size(), 1u);
}

TEST (StepTiming, TransportIsPublished)
{
    Rig rig (48000.0, 150.0, 512);
    rig.loopStart = 0.0;
    rig.loopEnd = 8.0;
    rig.prepare();
    std::vector<Hit> hits;
    rig.block (2.0, 512, 0, hits);

    EXPECT_FLOAT_EQ (rig.data->tempo, 150.0f);
    EXPECT_FLOAT_EQ (rig.data->beatLength, 1.0f / 150.0f);
    EXPECT_FLOAT_EQ (rig.data->hostPosition, 2.0f);
    EXPECT_TRUE (rig.data->inLoop);
    EXPECT_FLOAT_EQ (rig.data->loopEnd, 8.0f);
    EXPECT_NEAR (rig.data->blockEndPosition, 2.0 + 512.0 / rig.samplesPerBeat(), 1.0e-5);
    EXPECT_FLOAT_EQ (rig.data->resyncRate, 1.0f);
    EXPECT_EQ (rig.data->cycleCount, 0);
    EXPECT_TRUE (rig.data->isPlaying);
}

TEST (StepTiming, TransportSyncAndClockDoNotAllocate)
{
    // many steps per block, a loop with wraps, a chain and swing: the busiest paths
    Rig rig (22050.0, 999.0, 8192);
    rig.data->stepData.clockSpeed = 6;
    rig.data->stepData.clockShuffle = 0.4f;
    rig.data->stepData.chainerOn = true;
    rig.data->stepData.chainPatterns[1] = 2;
    rig.unit0 (0).playDirection = 6;
    rig.loopStart = 4.0;
    rig.loopEnd = 6.0;
    rig.prepare();
    std::vector<Hit> hits;
    hits.reserve (100000);

    const auto spb = rig.samplesPerBeat();
    double ppq = 4.0;
    auto runBlocks = [&] (int count)
    {
        for (int b = 0; b < count; ++b)
        {
            rig.block (ppq, 8192, 0, hits);
            ppq += 8192.0 / spb;
            if (ppq >= rig.loopEnd)
                ppq -= rig.loopEnd - rig.loopStart;
        }
    };

    runBlocks (3); // the first start
    alloccount::start();
    runBlocks (40);
    EXPECT_EQ (alloccount::stop(), 0u);
    EXPECT_GT (hits.size(), 1000u);
}

TEST (StepTiming, FirstBlockAfterPrepareRestartsEvenWhileStopped)
{
    Rig rig (48000.0, 120.0, 512);
    rig.prepare();
    EXPECT_TRUE (rig.engine->restartPending);

    std::vector<Hit> hits;
    rig.block (3.0, 512, 0, hits, false);
    EXPECT_FALSE (rig.engine->restartPending);
    EXPECT_EQ (rig.engine->lastPhase, 1.0f);
    EXPECT_TRUE (rig.data->resyncRequested);
}

TEST (StepTiming, BackwardJumpWithoutLoopFollowsTheHostWithoutRestart)
{
    Rig rig (48000.0, 120.0, 512);
    rig.prepare();
    std::vector<Hit> hits;
    rig.block (6.0, 512, 0, hits); // bar 2, beat 3: step 8 of cycle 1
    rig.block (6.0 + 512.0 / 24000.0, 512, 512, hits);
    hits.clear();

    rig.block (1.0, 512, 1024, hits); // the host jumps back to beat 1 (step 4 of cycle 0)
    EXPECT_FALSE (rig.engine->restartPending);
    ASSERT_EQ (hits.size(), 2u); // the step under the new position, then step 4
    EXPECT_EQ (hits[0].step, 3);
    EXPECT_EQ (hits[1].step, 4);
    EXPECT_NEAR (rig.engine->getPhaseBlock (1).getSample (0, 0), 959.95f, 0.05f);
}

TEST (StepTickRuns, FindsTheStepChangesAScanOfEverySampleFinds)
{
    // Tick blocks as the clock meets them (a steady ramp, a cycle wrap, the host's jumps back and
    // forward, a tempo glide) and some it should survive (negative and non-finite ticks, a block
    // with more wraps than runs are kept): the bisection must call exactly what a scan of every
    // sample calls, for every lane width and starting step.
    constexpr auto cycle = 3839.78f;
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    std::vector<std::vector<float>> blocks;
    const auto ramp = [] (float start, float perSample, int n, float wrapAt)
    {
        std::vector<float> t;
        for (int i = 0; i < n; ++i)
            t.push_back (std::fmod (start + perSample * (float) i, wrapAt));
        return t;
    };
    blocks.push_back (ramp (0.0f, 0.1f, 512, cycle));
    blocks.push_back (ramp (3700.0f, 0.9f, 512, cycle));   // wraps once
    blocks.push_back (ramp (239.5f, 0.001f, 1000, cycle)); // one step change
    blocks.push_back (ramp (0.0f, 80.0f, 512, cycle));     // several steps a sample, many wraps
    blocks.push_back (ramp (0.0f, 7.0f, 4096, 30.0f));     // a wrap every few samples: dense
    blocks.push_back (std::vector<float> (300, 1200.0f));  // held
    {
        auto t = ramp (100.0f, 0.5f, 600, cycle);
        for (int i = 200; i < 260; ++i)
            t[(size_t) i] -= 90.0f; // the host jumps back, then on
        t[400] = nan;
        t[401] = std::numeric_limits<float>::infinity();
        t[450] = -5.0f;
        blocks.push_back (t);
    }
    {
        std::vector<float> t;
        float v = 10.0f;
        for (int i = 0; i < 2048; ++i)
            t.push_back (v += 0.02f + 0.0004f * (float) i); // a tempo glide
        blocks.push_back (t);
    }

    using Call = std::array<int, 3>;
    for (size_t b = 0; b < blocks.size(); ++b)
        for (const auto unit : { 240.0f, 480.0f, 960.0f, 1920.0f })
            for (const auto first : { -1, 0, 3, 15 })
            {
                const auto& t = blocks[b];
                std::vector<Call> expected, found;
                auto lastExpected = first, lastFound = first;
                StepTickRuns::scanEverySample (t.data(), (int) t.size(), unit, lastExpected,
                                               [&] (int k, int step, int wraps) {
                                                   expected.push_back ({ k, step, wraps });
                                               });
                StepTickRuns runs;
                runs.find (t.data(), (int) t.size());
                runs.forEachNewStep (unit, lastFound, [&] (int k, int step, int wraps) { found.push_back ({ k, step, wraps }); });
                EXPECT_EQ (found, expected) << "block " << b << ", " << unit << " ticks a step, from step " << first;
                EXPECT_EQ (lastFound, lastExpected) << "block " << b;
            }
}

} // namespace test_step_timing
