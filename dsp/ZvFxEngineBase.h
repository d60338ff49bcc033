#pragma once

// The base of the step-effect slot engines, and the plain engine a slot holds before its first
// switch. An engine processes one stereo block in place with the settings row of its slot for
// the pattern the step clock plays, and crossfades between the dry signal and its effect from
// the sample where the slot's on state changes within the block.
//
// Threads: an engine is constructed, prepared and (when it is no longer wanted) destroyed off
// the audio thread, by its slot (MultiFxEngine). process, reset and resetModulation run on the
// audio thread and neither allocate nor lock; reset never resizes a buffer (every length that
// depends on the tempo is allocated in prepare for the slowest tempo, 5 BPM).

#include "dsp/ShaperTables.h"
#include "dsp/SyncDivisionTable.h"
#include "model/MasterData.h"

#include <juce_dsp/juce_dsp.h>

class ZvFxEngineBase : public juce::dsp::ProcessorBase
{
public:
    ZvFxEngineBase (int slotIndex, int typeCode, MasterData* data);
    ~ZvFxEngineBase() override = default;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>&) override {}
    /** Snaps the slot gains to their targets. */
    void reset() override;

    /** Sets the ramp of the slot gains to floor(rate x 0.0005) samples and snaps them. */
    virtual void prepareSmoothing();
    /** The block a mixer of the engine keeps its dry samples in (the slot's third scratch). */
    virtual void setCoreScratchBlock (juce::dsp::AudioBlock<float>) {}
    virtual int getLatencyInSamples() const { return 0; }
    /** Transport start: the modulated engines restart their LFO phase. */
    virtual void resetModulation() {}

    void setScratchBlocks (juce::dsp::AudioBlock<float> scratch, juce::dsp::AudioBlock<float> dry) noexcept
    {
        scratchBlock = scratch;
        dryBlock = dry;
    }

    int getTypeCode() const noexcept { return typeCode; }
    int getSlotIndex() const noexcept { return slotIndex; }
    bool isPrepared() const noexcept { return prepared; }
    float getBypassGain() const noexcept { return bypassGain.getCurrentValue(); }
    float getEngageGain() const noexcept { return engageGain.getCurrentValue(); }

    static constexpr int numRows = 32;

protected:
    /** Steps 1 to 5 of the per-block protocol: the dry copy, the slot's gains from its state
        record, applied from the record's offset, limited to at most n - samplesAfterOffset
        (2 for every engine but the filter's, whose own rule is n - 1). */
    void gateInput (juce::dsp::AudioBlock<float>& block, int samplesAfterOffset = 2) noexcept;
    /** Step 8: the dry copy times the bypass gain added to the block. */
    void addDry (juce::dsp::AudioBlock<float>& block) noexcept;
    /** The first n samples of the dry copy (two channels at most) through a delay line, so that
        the dry signal lines up with an oversampled wet path. */
    void delayDryCopy (juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear>& line, size_t n) noexcept;
    /** Step 1 of every parameter read: a requested reset runs once. */
    void handleResetRequest()
    {
        if (resetRequested)
        {
            resetRequested = false;
            reset();
        }
    }

    /** The settings row of this slot for the playing pattern (clamped to 0..31). */
    const StepFxSettingsRow& settingsRow() const noexcept;
    bool slotOn() const noexcept;
    /** The state record's offset: -1 in blocks where no step of the lane begins. */
    int slotOffset() const noexcept;
    float blockTempo() const noexcept { return data != nullptr ? (float) data->tempo : 120.0f; }
    /** 1 / max(tempo, 5). */
    float reciprocalTempo() const noexcept { return 1.0f / juce::jmax (blockTempo(), 5.0f); }
    float sampleRateF() const noexcept { return (float) spec.sampleRate; }

    juce::SharedResourcePointer<SyncDivisionTable> divisions;
    juce::SharedResourcePointer<ShaperTables> shapers;
    int typeCode = 0;
    bool prepared = false;
    bool snapParameters = true;
    bool resetRequested = false;
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    float tempo = 120.0f;
    int slotIndex = 0;
    MasterData* data = nullptr;
    juce::dsp::AudioBlock<float> scratchBlock, dryBlock;
    juce::SmoothedValue<float> bypassGain { 0.0f }, engageGain { 0.0f };
    double secondsPerMillisecond = 0.001;
    double rampSeconds = 0.01;

private:
    static void applyGain (juce::dsp::AudioBlock<float>& block, size_t start, size_t count, juce::SmoothedValue<float>& gain,
                           bool advance) noexcept;

    JUCE_DECLARE_NON_COPYABLE (ZvFxEngineBase)
};

/** Effect case 1: passes every block unchanged, on or off. */
class ZvBypassEngine final : public ZvFxEngineBase
{
public:
    using ZvFxEngineBase::ZvFxEngineBase;
    void prepare (const juce::dsp::ProcessSpec&) override {}
    void process (const juce::dsp::ProcessContextReplacing<float>&) override {}
    void reset() override {}
};
