/*
 * Collects levels and a gain reduction from the audio side and passes them to the editor's side by
 * two routes. Levels go straight into the shared history under a try-lock, while the reduction
 * waits in an atomic until publish delivers it.
 */
#include "engine/RecordMeterSink.h"

RecordMeterSink::RecordMeterSink (std::vector<float>& h, juce::SpinLock& l, juce::Value& v) : history (h), lock (l), value (v)
{
    {
        const juce::SpinLock::ScopedLockType sl (lock);
        if (history.capacity() < historyRoom)
            history.reserve (historyRoom);
    }

    startTimerHz (30);
}

RecordMeterSink::~RecordMeterSink()
{
    stopTimer();
}

void RecordMeterSink::pushLevel (float level) noexcept
{
    const juce::SpinLock::ScopedTryLockType sl (lock);
    if (! sl.isLocked())
        return;

    // The 513th level still fits; the next one empties the history and becomes its first entry.
    if (history.size() > historyLimit)
        history.clear();

    // Appending within the reserved room never allocates; past it the level is dropped.
    if (history.size() < history.capacity())
        history.push_back (level);
}

void RecordMeterSink::setGainReduction (float reduction) noexcept
{
    gainReduction.store (reduction);
    // Raised after the value is stored, so a publish that sees the flag also reads this reduction
    // or a newer one.
    reductionChanged.store (true);
}

void RecordMeterSink::clearMeter() noexcept
{
    setGainReduction (0.0f);

    const juce::SpinLock::ScopedTryLockType sl (lock);
    if (sl.isLocked())
        history.clear();
}

void RecordMeterSink::publish()
{
    if (reductionChanged.exchange (false))
        value = gainReduction.load();

    const juce::SpinLock::ScopedLockType sl (lock);
    if (history.capacity() < historyRoom)
        history.reserve (historyRoom);
}
