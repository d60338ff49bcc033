#pragma once

// Meter adapter between a compressor's sink and the level history and gain-reduction value of a
// data-model record (a unit compressor meter of the step data, or the master compressor meter).
//
// Threads
// - pushLevel, setGainReduction and clearMeter run on the audio thread (or where the owner
//   prepares and resets). They only try the record's lock (a spin lock, released by a store,
//   so an editor waiting on it costs them no system call), never allocate and post no message:
//   a level that meets the lock held by the editor, or a full history, is dropped.
// - The gain reduction is handed over through an atomic; a message-thread timer copies it into
//   the record's juce::Value, whose listeners (the editor's display) then run as usual. The
//   same timer restores the history's reserved room if a reader released it.

#include "model/CompressorMeterSink.h"

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <vector>

class RecordMeterSink : public CompressorMeterSink, private juce::Timer
{
public:
    /** Room kept in the history: one more than the count at which it is emptied. */
    static constexpr size_t historyRoom = 513;
    static constexpr size_t historyLimit = 512;

    /** history and value are guarded by lock; all three belong to the record and must outlive
        the sink. Construct on the message thread. */
    RecordMeterSink (std::vector<float>& history, juce::SpinLock& lock, juce::Value& value);
    ~RecordMeterSink() override;

    void pushLevel (float level) noexcept override;
    void setGainReduction (float reduction) noexcept override;
    void clearMeter() noexcept override;

    /** Message thread: writes a pending gain reduction into the record's value now (the timer
        does this 30 times a second) and restores the history's room. */
    void publish();

    float getPendingGainReduction() const noexcept { return gainReduction.load(); }

private:
    void timerCallback() override { publish(); }

    std::vector<float>& history;
    juce::SpinLock& lock;
    juce::Value& value;
    std::atomic<float> gainReduction { 0.0f };
    std::atomic<bool> reductionChanged { false };

    JUCE_DECLARE_NON_COPYABLE (RecordMeterSink)
};
