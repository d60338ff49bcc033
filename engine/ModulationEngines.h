#pragma once

// The per-voice modulation sources of the grid sampler: an LFO, a 2D LFO (X and Y), a
// sample-and-hold and an envelope source. Each reads its settings every block from its record in
// the track's GridTrackRecord (two records of each kind, chosen by `slot`) and writes back the
// values a display shows (phaseOut, lastX / lastY, valueOut).
//
// Threads: constructed and prepared with their voice off the audio thread; renderModulation and
// reset run on the thread that renders the voice and allocate nothing.

#include "dsp/ModulationShapes.h"
#include "dsp/PhaseRamp.h"
#include "dsp/ShaperTables.h"
#include "dsp/SyncDivisionTable.h"
#include "engine/EnvelopeGenerator.h"
#include "model/MasterData.h"

#include <juce_dsp/juce_dsp.h>

class ZvModEngineBase : public juce::dsp::ProcessorBase
{
public:
    ZvModEngineBase (int track, int slot, MasterData* data);

    void prepare (const juce::dsp::ProcessSpec& s) override { spec = s; }
    void process (const juce::dsp::ProcessContextReplacing<float>&) override {}
    void reset() override {}

    /** Fills the block (one channel; X and Y for the 2D LFO) with the source's output. */
    virtual void renderModulation (juce::dsp::AudioBlock<float>, bool /*gate*/) {}
    /** Recomputes the rate and re-phases to a host position in quarter notes. */
    virtual void updateRate (float /*position*/, bool /*force*/) {}

    const PhaseRamp& getRamp() const noexcept { return ramp; }

protected:
    GridTrackRecord& trackRecord() const noexcept { return data->gridTracks[track]; }
    void prepareRamp();
    void resetRamp() noexcept;
    /** The rate update of every block: tempo, then the synced or free rate, clamped. */
    void applyRate (bool sync, int syncType, int division, float rate) noexcept;
    /** The re-phasing of updateRate, with the rate unclamped when it must be recomputed. */
    void rephase (float position, bool force, bool sync, int syncType, int division, float rate) noexcept;
    bool transportPlaying() const noexcept { return data != nullptr && data->isPlaying; }
    float hostPosition() const noexcept { return data != nullptr ? (float) data->hostPosition : 0.0f; }

    juce::SharedResourcePointer<SyncDivisionTable> divisionTable;
    juce::SharedResourcePointer<ShaperTables> shapers;
    int track = 0, slot = 0;
    juce::dsp::ProcessSpec spec { 44100.0, 512, 1 };
    bool needsUpdate = true;
    bool synced = false;
    MasterData* data = nullptr;
    PhaseRamp ramp;
};

class ZvLfoEngine final : public ZvModEngineBase
{
public:
    ZvLfoEngine (int track, int slot, MasterData* data);
    void prepare (const juce::dsp::ProcessSpec&) override;
    void reset() override;
    void renderModulation (juce::dsp::AudioBlock<float> block, bool gate) override;
    void updateRate (float position, bool force) override;

private:
    OnePoleSmoother smoother;
    juce::dsp::LookupTableTransform<float> saturationTable;
    juce::SmoothedValue<float> level;
};

class TdLfoEngine final : public ZvModEngineBase
{
public:
    using ZvModEngineBase::ZvModEngineBase;
    void prepare (const juce::dsp::ProcessSpec&) override;
    void reset() override;
    void renderModulation (juce::dsp::AudioBlock<float> block, bool gate) override;
    void updateRate (float position, bool force) override;

private:
    float lastX = 0.0f, lastY = 0.0f;
    juce::SmoothedValue<float> shapeAmount;
};

class SahEngine final : public ZvModEngineBase
{
public:
    SahEngine (int track, int slot, MasterData* data);
    void prepare (const juce::dsp::ProcessSpec&) override;
    void reset() override;
    void renderModulation (juce::dsp::AudioBlock<float> block, bool gate) override;
    void updateRate (float position, bool force) override;

    void setSeed (juce::int64 seed) noexcept { random.setSeed (seed); }

private:
    float previousPhase = 0.0f, heldValue = 0.0f;
    int holdOff = 0;
    OnePoleSmoother smoother;
    juce::Random random { 1 };
    juce::SmoothedValue<float> glide { 0.0f }, level { 0.0f };
};

class EnvEngine final : public ZvModEngineBase
{
public:
    EnvEngine (int track, int slot, MasterData* data);
    void prepare (const juce::dsp::ProcessSpec&) override;
    void renderModulation (juce::dsp::AudioBlock<float> block, bool gate) override;

    /** The voice's note start and end. */
    void start() noexcept;
    void release() noexcept;

    const EnvelopeGenerator& getEnvelope() const noexcept { return envelope; }

private:
    EnvelopeGenerator envelope;
    juce::dsp::LookupTableTransform<float> curveTable;
};
