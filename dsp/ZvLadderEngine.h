#pragma once

// A step-effect slot engine that no slot builds in this edition: a four-pole ladder low-pass with
// input drive and resonance, run at twice the host rate and switched in and out per step with
// the slot engines' crossfade. It reads the first three values of its slot's settings row as
// cutoff, resonance and drive (each 0..1).
//
// Threads: constructed, prepared and destroyed off the audio thread, like every slot engine;
// process and reset run on the audio thread and neither allocate, lock nor touch a timer. When
// the settings it plays change, process only raises an atomic flag; the engine's own timer polls
// it on the message thread.

#include "dsp/ResonantCores.h"
#include "dsp/ZvFxEngineBase.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <memory>

class ZvLadderEngine final : public ZvFxEngineBase, private juce::Timer
{
public:
    /** The type code the engine carries: outside the codes of the slots' seventeen cases. */
    static constexpr int ladderTypeCode = 18;
    /** The period in ms at which the message thread polls the change notice. */
    static constexpr int noticePollMs = 50;

    ZvLadderEngine (int slotIndex, MasterData* data);
    ~ZvLadderEngine() override;

    void prepare (const juce::dsp::ProcessSpec&) override;
    void process (const juce::dsp::ProcessContextReplacing<float>&) override;
    void reset() override;
    /** The oversampler's latency truncated to whole samples (0 before prepare): the dry path is
        delayed by exactly this much. */
    int getLatencyInSamples() const override;

    /** Reads cutoff, resonance and drive from the slot's settings row of the playing pattern. */
    void readParameters() noexcept;

    /** The filter cutoff in Hz that a cutoff value (0..1) names. */
    float cutoffAt (float value) const noexcept { return cutoffTable (value); }
    /** The rate the ladder runs at: twice the host rate. */
    double getFilterRate() const noexcept { return filterRate; }
    const SpreadLadderFilter& getFilter() const noexcept { return filter; }
    /** True from a block whose settings changed until the message thread has taken the notice. */
    bool isChangeNoticePending() const noexcept { return changeNotice.load(); }

private:
    void timerCallback() override;

    static constexpr int chunkSize = 64;
    static constexpr int noted = 4;

    std::atomic<bool> timerBusy { false };
    float cutoffTarget = 0.999999f;
    float cutoffSmoothing = 0.1f;
    float smoothedCutoff = 0.999999f;
    juce::SmoothedValue<float> resonanceRamp { 1.0e-7f };
    juce::SmoothedValue<float> driveRamp { 1.0f };
    std::array<float, noted> notedValues {}, lastNotedValues {};
    std::atomic<bool> changeNotice { false };
    double filterRate = 88200.0;
    SpreadLadderFilter filter;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
    juce::dsp::LookupTableTransform<float> cutoffTable;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> dryDelay { 64 };

    JUCE_DECLARE_NON_COPYABLE (ZvLadderEngine)
};
