#pragma once

// The one way the tests wait: for a condition, never for a fixed time. The unit tests, the
// host-level program and the editor cases all wait through these helpers. A wait ends as soon as
// its condition holds; its deadline is an upper bound that only a fault reaches, long enough for a
// machine kept fully busy beside a sanitized build, and a wait that reaches it says what it waited
// for. Timing checks do not measure the machine's wall clock: they ask the code's own clock (the
// order of events, its timer's state, the audio it has rendered).

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace testwait
{
/** How long any wait may take before it counts as a fault. */
constexpr int deadlineMs = 30000;

namespace detail
{
    using Clock = std::chrono::steady_clock;

    /** Checks `done()`, and runs `step()` between the checks, until it holds or the deadline
            passes. */
    template <typename Condition, typename Step>
    ::testing::AssertionResult waitUntil (Condition& done, const std::string& what, int limitMs, Step&& step)
    {
        const auto start = Clock::now();
        const auto end = start + std::chrono::milliseconds (limitMs);

        while (! done())
        {
            if (Clock::now() >= end)
            {
                const auto waited = std::chrono::duration<double> (Clock::now() - start).count();
                return ::testing::AssertionFailure() << "waited " << waited << " s for " << what << ", in vain";
            }

            step();
        }

        return ::testing::AssertionSuccess();
    }
}

/** Runs the message loop in short slices until `done()` holds (checked before each slice, so a
        condition that holds at once costs nothing). Call on the message thread. */
template <typename Condition>
[[nodiscard]] ::testing::AssertionResult pumpUntil (Condition&& done, const std::string& what, int limitMs = deadlineMs)
{
    return detail::waitUntil (done, what, limitMs, [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (2); });
}

/** Polls `done()` every millisecond until it holds, for a thread that is not the message
        thread (or a test whose message loop must not run). */
template <typename Condition>
[[nodiscard]] ::testing::AssertionResult pollUntil (Condition&& done, const std::string& what, int limitMs = deadlineMs)
{
    return detail::waitUntil (done, what, limitMs, [] { std::this_thread::sleep_for (std::chrono::milliseconds (1)); });
}

/** Runs the message loop until every message posted to it before this call has been handled
        (the queue is first in, first out), and then `then` as the very next message: what it
        reads is the state right after them, before any timer that falls due later, whatever the
        machine's load. */
[[nodiscard]] inline ::testing::AssertionResult drainMessages (std::function<void()> then = {},
                                                               const std::string& what = "the messages posted so far")
{
    auto handled = std::make_shared<std::atomic<bool>> (false);
    juce::MessageManager::callAsync (
        [handled, then = std::move (then)]
        {
            if (then)
                then();
            handled->store (true);
        });
    return pumpUntil ([&handled] { return handled->load(); }, what);
}
}
