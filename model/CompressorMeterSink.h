#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <vector>

/** Where a compressor insert reports its meter values: the input level history and the gain
    reduction that the editor's compressor display shows. The audio thread writes, the message
    thread reads. Implementations must never block the audio thread for long or allocate there.
    It sits with the data models because their records hold meters (a grid track's buffer). */
struct CompressorMeterSink
{
    virtual ~CompressorMeterSink() = default;

    /** Appends one block's level (input peak x 0.65); empties the history first once it holds
        more than 512 values. */
    virtual void pushLevel (float level) noexcept = 0;

    /** 1 - highest gain of the block; set at most once per 1024 samples. */
    virtual void setGainReduction (float reduction) noexcept = 0;

    /** Gain reduction 0 and an empty history (the insert's reset). */
    virtual void clearMeter() noexcept = 0;
};

/** A ready-made sink: a history with room for 513 values reserved up front, guarded by a spin
    lock that the audio thread only tries (a block whose level cannot be stored because the
    editor holds the lock is dropped), and an atomic gain reduction. */
class CompressorMeterBuffer : public CompressorMeterSink
{
public:
    static constexpr size_t historyLimit = 512;

    CompressorMeterBuffer() { history.reserve (historyLimit + 1); }

    void pushLevel (float level) noexcept override
    {
        const juce::SpinLock::ScopedTryLockType sl (lock);
        if (! sl.isLocked())
            return;

        if (history.size() > historyLimit)
            history.clear();

        history.push_back (level); // never grows: capacity is historyLimit + 1
    }

    void setGainReduction (float reduction) noexcept override { gainReduction.store (reduction); }

    void clearMeter() noexcept override
    {
        gainReduction.store (0.0f);
        const juce::SpinLock::ScopedLockType sl (lock);
        history.clear();
    }

    /** Message thread: moves the stored levels into dest (which the caller owns) and empties
        the history. */
    void takeLevels (std::vector<float>& dest)
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        dest.insert (dest.end(), history.begin(), history.end());
        history.clear();
    }

    /** Message thread: a copy of the stored levels, leaving them in place. */
    std::vector<float> copyLevels() const
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        return history;
    }

    float getGainReduction() const noexcept { return gainReduction.load(); }

private:
    mutable juce::SpinLock lock;
    std::vector<float> history;
    std::atomic<float> gainReduction { 0.0f };
};
