#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

/** One worker thread that runs jobs in the order they were added.

    It is stopped only by asking: stop() (and the destructor) drops the jobs not yet begun, sets
    the exit flag and joins the thread without a time limit, so a thread the system is slow to
    schedule is waited for and never killed by force (a killed thread leaves its locks and
    memory in an undefined state and takes the host with it). Jobs must therefore end in a
    bounded time: a long one looks at threadShouldExit() between its natural steps. */
class JobThread
{
public:
    JobThread() : worker ([this] { run(); }) {}
    ~JobThread() { stop(); }

    JobThread (const JobThread&) = delete;
    JobThread& operator= (const JobThread&) = delete;

    /** Queues a job. After stop() nothing is queued. */
    void addJob (std::function<void()> job)
    {
        {
            const std::lock_guard<std::mutex> sl (lock);
            if (exiting)
                return;
            jobs.push_back (std::move (job));
        }
        wake.notify_one();
    }

    /** Drops the jobs not yet begun; a running one goes on to its end. */
    void removeQueuedJobs()
    {
        std::deque<std::function<void()>> dropped;
        {
            const std::lock_guard<std::mutex> sl (lock);
            std::swap (dropped, jobs);
        }
    }

    /** Drops the queued jobs, asks the running one to end and waits for the thread to finish. */
    void stop()
    {
        {
            const std::lock_guard<std::mutex> sl (lock);
            exiting = true;
            jobs.clear();
        }
        wake.notify_one();

        const std::lock_guard<std::mutex> sl (joinLock);
        if (worker.joinable())
            worker.join();
    }

    /** Whether the running job should end early. */
    bool threadShouldExit() const
    {
        const std::lock_guard<std::mutex> sl (lock);
        return exiting;
    }

private:
    void run()
    {
        for (;;)
        {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> sl (lock);
                wake.wait (sl, [this] { return exiting || ! jobs.empty(); });
                if (exiting)
                    return;
                job = std::move (jobs.front());
                jobs.pop_front();
            }
            job();
        }
    }

    mutable std::mutex lock;
    std::mutex joinLock;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool exiting = false;
    std::thread worker; // last: started once everything it uses exists
};
