// The processor's worker threads end by being asked and waited for. A worker that the machine
// schedules late (here: one that goes on working well past the moment it is asked to end) is
// waited for, never killed by force: a killed thread leaves its locks behind and crashes the host.

#include "core/JobThread.h"
#include "core/Zelmo2AudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace test_threads_workers
{

namespace
{
    using Clock = std::chrono::steady_clock;

    /** A worker held busy this long after it was asked to end stands for one not scheduled for
        that long: longer than every time limit JUCE's own thread classes give (0.5 s, 2 s). */
    constexpr auto lateBy = std::chrono::milliseconds (2300);

    /** Catches what JUCE logs while it lives; a thread killed by force is logged. */
    struct LogCatcher : juce::Logger
    {
        LogCatcher() { juce::Logger::setCurrentLogger (this); }
        ~LogCatcher() override { juce::Logger::setCurrentLogger (nullptr); }

        void logMessage (const juce::String& message) override
        {
            const std::lock_guard<std::mutex> sl (lock);
            text << message << "\n";
        }

        bool sawKill()
        {
            const std::lock_guard<std::mutex> sl (lock);
            return text.contains ("killing thread");
        }

        std::mutex lock;
        juce::String text;
    };

    /** Busy until `worker` is asked to end, then busy for `lateBy` more, then `ended`. */
    void runLate (const std::function<bool()>& askedToEnd, std::atomic<bool>& started, std::atomic<bool>& ended)
    {
        started = true;
        while (! askedToEnd())
            std::this_thread::yield();
        for (const auto until = Clock::now() + lateBy; Clock::now() < until;)
            std::this_thread::yield();
        ended = true;
    }

    void waitFor (const std::atomic<bool>& flag, const char* what)
    {
        for (const auto deadline = Clock::now() + std::chrono::seconds (20); ! flag && Clock::now() < deadline;)
            std::this_thread::yield();
        ASSERT_TRUE (flag) << "waited 20 s for " << what;
    }
}

TEST (WorkerThreads, ALateJobIsWaitedForAndTheJobsAfterItAreDropped)
{
    LogCatcher log;
    std::atomic<bool> started { false }, ended { false }, laterRan { false };
    {
        JobThread worker;
        worker.addJob ([&] { runLate ([&] { return worker.threadShouldExit(); }, started, ended); });
        worker.addJob ([&] { laterRan = true; });
        waitFor (started, "the first job to begin");
    } // destroyed while the first job runs on
    EXPECT_TRUE (ended) << "the destructor returned before the running job had ended";
    EXPECT_FALSE (laterRan) << "a job not yet begun ran after the worker was asked to end";
    EXPECT_FALSE (log.sawKill());
}

TEST (WorkerThreads, QueuedJobsCanBeDroppedWhileOneRunsAndNothingIsQueuedAfterStop)
{
    JobThread worker;
    std::atomic<bool> release { false }, started { false };
    std::atomic<int> ran { 0 };
    worker.addJob (
        [&]
        {
            started = true;
            while (! release)
                std::this_thread::yield();
            ++ran;
        });
    waitFor (started, "the first job to begin");
    worker.addJob ([&] { ran += 10; });
    worker.removeQueuedJobs();
    std::atomic<bool> lastRan { false };
    worker.addJob (
        [&]
        {
            ran += 100;
            lastRan = true;
        });
    release = true;
    waitFor (lastRan, "the job added after the drop");
    EXPECT_EQ (ran.load(), 101) << "the running job ends, the dropped one never runs, the next one does";

    worker.stop();
    worker.addJob ([&] { ran += 1000; });
    worker.stop(); // a second stop is harmless
    EXPECT_EQ (ran.load(), 101);
}

/** A thumbnail cache thread still busy 2.3 s after the processor is deleted (JUCE's own destructor
    would kill it after 2 s). */
TEST (WorkerThreads, TheProcessorWaitsForALateThumbnailThread)
{
    struct LateClient : juce::TimeSliceClient
    {
        int useTimeSlice() override
        {
            if (! once.exchange (true))
                runLate ([this] { return thread->threadShouldExit(); }, started, ended);
            return -1;
        }
        juce::TimeSliceThread* thread = nullptr;
        std::atomic<bool> once { false }, started { false }, ended { false };
    };

    LogCatcher log;
    LateClient client;
    {
        auto p = std::make_unique<Zelmo2AudioProcessor>();
        auto& thread = p->thumbnailCaches[3]->getTimeSliceThread();
        client.thread = &thread;
        thread.addTimeSliceClient (&client);
        waitFor (client.started, "the thumbnail thread to take the client");
    }
    EXPECT_TRUE (client.ended) << "the thumbnail thread was not waited for";
    EXPECT_FALSE (log.sawKill());
}

} // namespace test_threads_workers
