#pragma once

// Starting a juce::Timer or juce::MultiTimer takes a lock and may allocate, so a decoder that
// runs on the audio thread (host automation) must not do it. The relay starts the timer at
// once when asked on the message thread; from any other thread it records the request time in
// an atomic, and its own message-thread timer, polling every millisecond, starts the target
// with what is left of the interval.

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>

class TimerStartRelay : private juce::Timer
{
public:
    static constexpr int maxTargets = 8;

    using StartFunction = std::function<void (int delayMs)>;

    TimerStartRelay() = default;
    ~TimerStartRelay() override { stopTimer(); }

    /** Registers a target at set-up time (message thread); returns its handle. */
    int addTarget (StartFunction start, int intervalMs)
    {
        jassert (numTargets < maxTargets);
        auto& t = targets[(size_t) numTargets];
        t.start = std::move (start);
        t.intervalMs = intervalMs;
        return numTargets++;
    }

    /** Asks for the target's timer to start with its interval. Any thread; lock-free and
        allocation-free off the message thread. */
    void request (int handle) noexcept
    {
        if (handle < 0 || handle >= numTargets)
            return;

        auto& t = targets[(size_t) handle];

        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            t.requestedAt.store (0);
            t.start (t.intervalMs);
            return;
        }

        t.requestedAt.store (juce::Time::getMillisecondCounter() | 1u);
    }

    /** True while a request made off the message thread has not been passed on yet. */
    bool isPending (int handle) const noexcept
    {
        return handle >= 0 && handle < numTargets && targets[(size_t) handle].requestedAt.load() != 0;
    }

    /** Starts the polling (message thread). */
    void startPolling() { startTimer (1); }
    void stopPolling() { stopTimer(); }

    /** Runs on the message thread after every poll. */
    std::function<void()> onPoll;

    /** Passes on the pending requests; called by the poll timer, and by tests. */
    void dispatchPending()
    {
        const auto now = juce::Time::getMillisecondCounter();

        for (int i = 0; i < numTargets; ++i)
        {
            auto& t = targets[(size_t) i];
            const auto at = t.requestedAt.exchange (0);

            if (at == 0)
                continue;

            const auto elapsed = (int) (now - (at & ~1u));
            t.start (juce::jmax (1, t.intervalMs - elapsed));
        }

        if (onPoll != nullptr)
            onPoll();
    }

private:
    void timerCallback() override { dispatchPending(); }

    struct Target
    {
        StartFunction start;
        int intervalMs = 0;
        std::atomic<juce::uint32> requestedAt { 0 };
    };

    std::array<Target, maxTargets> targets;
    int numTargets = 0;

    JUCE_DECLARE_NON_COPYABLE (TimerStartRelay)
};
