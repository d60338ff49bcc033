#pragma once

// Threads: noteOn, handleController, the stop operations, setSendBlock and setSlotView run on the
// audio thread and never allocate; the constructor and prepare run while no audio is processed.
// The slot views are the constructor's until setSlotView replaces one: after construction only
// the audio thread writes them.

#include "engine/StepMode_SamplerVoice.h"
#include "model/MasterData.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

/** The sound of one step voice: accepts the 16 notes of its unit on every channel and gives the
    voice the sample-slot views. */
class StepMode_SamplerSound : public juce::SynthesiserSound
{
public:
    using SlotViews = StepMode_SamplerVoice::SlotViews;

    StepMode_SamplerSound (int lowestNote, const SlotViews* slots);

    bool appliesToNote (int midiNoteNumber) override { return lowNote <= midiNoteNumber && midiNoteNumber < highNote; }
    bool appliesToChannel (int) override { return true; }

    void setPlaybackSampleRate (float rate) noexcept;

    const SlotViews* getSlotViews() const noexcept { return slotViews; }

private:
    juce::String name;
    float playbackSampleRate = 44100.0f;
    int attackSamples = 0, releaseSamples = 44100;
    float attackTime = 0.0f, releaseTime = 1.0f;
    int lowNote = 36, highNote = 52;
    const SlotViews* slotViews = nullptr;
};

//==================================================================================================
/** The polyphonic sampler that plays the step pattern: five slicer units with four voices each.
    Unit u owns the notes 36 + 16u .. 51 + 16u (one per step) and renders into the output pair
    2u, 2u + 1. Adds to JUCE's synthesiser the voice choice within a unit (mono switch, at most
    three held notes), routing of step controllers to the voice of that step, and bulk stops. */
class StepMode_SamplerEngine : public juce::Synthesiser
{
public:
    static constexpr int numUnits = 5;
    static constexpr int voicesPerUnit = 4;
    static constexpr int numVoicesTotal = numUnits * voicesPerUnit;
    static constexpr int numSlots = StepMode_SamplerVoice::numSlots;
    using SlotViews = StepMode_SamplerVoice::SlotViews;

    StepMode_SamplerEngine (MasterData& data, const SlotViews& initialSlots);
    ~StepMode_SamplerEngine() override;

    void prepare (const juce::dsp::ProcessSpec& spec);

    void noteOn (int midiChannel, int midiNoteNumber, float velocity) override;
    void handleController (int midiChannel, int controllerNumber, int controllerValue) override;

    /** Silences at once every voice that plays the slot (0..7). */
    void stopVoicesUsingSlot (int slot) noexcept;
    /** Silences every voice at once. */
    void stopAllVoices() noexcept;

    /** The shared six-channel send block: 0-1 send A, 2-3 send B, 4-5 the rendering voice's scratch. */
    void setSendBlock (juce::dsp::AudioBlock<float> block) noexcept;

    /** Replaces one slot's view (audio thread, at a sample hand-over). */
    void setSlotView (int slot, juce::dsp::AudioBlock<float> view) noexcept;
    const SlotViews& getSlotViews() const noexcept { return slotViews; }

    StepMode_SamplerVoice* getStepVoice (int index) const noexcept;
    /** Every voice at rest (StepMode_SamplerVoice::isAtRest()): a block without MIDI renders nothing. */
    bool allVoicesAtRest() const noexcept;

protected:
    using juce::Synthesiser::renderVoices;
    /** Renders the voices that are not at rest: one at rest would render nothing. */
    void renderVoices (juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;

public:
    /** Entries of a unit's order list (voice indices inside the unit, oldest first). */
    int getOrderSize (int unit) const noexcept { return juce::isPositiveAndBelow (unit, numUnits) ? orderSizes[(size_t) unit] : 0; }

private:
    MasterData& data;
    SlotViews slotViews;
    juce::HeapBlock<char> scratchStorage;
    juce::dsp::AudioBlock<float> scratchBlock;
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };

    // Per unit: the voices (0..3 inside the unit) in start order, oldest first.
    std::array<std::array<int, voicesPerUnit + 1>, numUnits> unitVoiceOrder {};
    std::array<int, numUnits> orderSizes {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepMode_SamplerEngine)
};
