// Settings that belong together reach the audio thread whole: a step's slice and values, a unit
// chain's stage order. A writer alternates between two consistent settings while a reader
// copies the group as the audio code does and must never see fields of both.

#include "model/MasterData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace test_threads_records
{

namespace
{
    /** Runs `writeA` and `writeB` alternately on a second thread while this one reads with
        `read` (returning 0 for setting A, 1 for B, -1 for a mix) until both have done `rounds`
        of their work side by side (or 20 s have passed). Returns the number of mixed reads and
        counts how often each setting was seen. */
    template <typename WriteA, typename WriteB, typename Read>
    int countMixedReads (WriteA writeA, WriteB writeB, Read read, int rounds, int (&seen)[2])
    {
        std::atomic<bool> stop { false };
        std::atomic<int> written { 0 };
        std::thread writer (
            [&]
            {
                while (! stop.load (std::memory_order_relaxed))
                {
                    writeA();
                    writeB();
                    written.fetch_add (1, std::memory_order_relaxed);
                }
            });

        // Reads count once the writer runs, so that each one can meet a write.
        while (written.load() == 0)
            std::this_thread::yield();

        int mixed = 0, reads = 0;
        seen[0] = seen[1] = 0;
        const auto end = juce::Time::getMillisecondCounter() + 20000;

        while ((reads < rounds || written.load() < rounds) && juce::Time::getMillisecondCounter() < end)
        {
            const auto r = read();
            ++reads;
            if (r < 0)
                ++mixed;
            else
                ++seen[r];
        }

        stop = true;
        writer.join();
        return mixed;
    }

    constexpr int rounds = 1000000;
}

TEST (RecordHandOver, AStepIsReadWholeWhileItsSliceChanges)
{
    StepPatternRecord rec;
    const StepEntry a { 1.0f, 0.0f, 0.25f, 0.125f, 1 };
    const StepEntry b { 0.5f, 0.5f, 0.875f, 0.75f, 6 };
    rec.steps[7] = a;

    int seen[2];
    const auto mixed = countMixedReads ([&] { rec.steps[7] = a; }, [&] { rec.steps[7] = b; },
                                        [&]
                                        {
                                            const StepEntry e = rec.steps[7];
                                            return e == a ? 0 : e == b ? 1 : -1;
                                        },
                                        rounds, seen);

    EXPECT_EQ (mixed, 0) << "reads that took fields of both settings";
    EXPECT_GT (seen[0], 0);
    EXPECT_GT (seen[1], 0);
}

TEST (RecordHandOver, AUnitChainTakesItsStageOrderWhole)
{
    SamplerFxData fx;
    const int forward[4] { 0, 1, 2, 3 };
    const int backward[4] { 3, 2, 1, 0 };

    int seen[2];
    const auto mixed = countMixedReads ([&] { fx.applyOrder (forward); }, [&] { fx.applyOrder (backward); },
                                        [&]
                                        {
                                            int order[4];
                                            fx.readOrder (order);
                                            if (std::equal (order, order + 4, forward))
                                                return 0;
                                            if (std::equal (order, order + 4, backward))
                                                return 1;
                                            return -1;
                                        },
                                        rounds, seen);

    EXPECT_EQ (mixed, 0) << "orders with a stage twice or missing";
    EXPECT_GT (seen[0], 0);
    EXPECT_GT (seen[1], 0);
}

TEST (RecordHandOver, AHostValueChangesOneFieldOfAStep)
{
    // A host parameter writes one field from its own thread; the other fields keep the values
    // the message thread handed over, and so does a later whole copy.
    MasterData data (nullptr);
    auto& entry = data.stepData.stepSampler.record (2, 0).steps[4];
    entry = StepEntry { 1.0f, 0.0f, 0.5f, 0.25f, 3 };

    data.decode (PropertyId ("B_B_C_104_a"), 0.375f);
    data.decode (PropertyId ("B_B_C_104_b"), 0.625f);
    EXPECT_EQ ((StepEntry) entry, (StepEntry { 0.625f, 0.375f, 0.5f, 0.25f, 3 }));

    entry.update ([] (StepEntry& e) { e.sliceEnd = 0.75f; });
    EXPECT_EQ ((StepEntry) entry, (StepEntry { 0.625f, 0.375f, 0.75f, 0.25f, 3 }));
}

} // namespace test_threads_records
