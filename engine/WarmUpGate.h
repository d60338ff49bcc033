#pragma once

#include <atomic>
#include <cmath>

/** The step engine's warm-up after a prepare: silent until 500 ms have passed. It counts the
    audio the engine has been asked to process as well as listening to the message-thread
    timer, so it also ends where the host gives the message loop no time (headless and offline
    renders) and does not swallow seconds of audio in a faster-than-real-time render.

    prepare and timerFired may run on other threads than the audio thread; the flag is atomic
    and nothing allocates. */
class WarmUpGate
{
public:
    static constexpr double warmUpSeconds = 0.5;

    void prepare (double sampleRate) noexcept
    {
        remaining.store ((long long) std::ceil (warmUpSeconds * (sampleRate > 0.0 ? sampleRate : 44100.0)));
        warmedUp.store (false);
    }

    /** Message thread: the warm-up timer's tick. */
    void timerFired() noexcept { warmedUp.store (true); }

    /** Audio thread, once per block before the gated work: counts the block and tells whether
        the warm-up is over. The block that completes the 500 ms is still silent; the next
        one runs. */
    bool processBlockAndCheck (int numSamples) noexcept
    {
        if (warmedUp.load())
            return true;

        const auto left = remaining.load() - (long long) (numSamples > 0 ? numSamples : 0);
        remaining.store (left);
        if (left <= 0)
            warmedUp.store (true);
        return false;
    }

    bool isWarmedUp() const noexcept { return warmedUp.load(); }

private:
    std::atomic<bool> warmedUp { false };
    std::atomic<long long> remaining { 0 };
};
