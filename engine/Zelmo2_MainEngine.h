#pragma once

// Threads: the audio thread calls processBlock, stopVoicesOfTrack and setSlotView; it never
// allocates, waits on a lock held through long work, logs or touches files. The message thread
// constructs the engine, calls attachState and setSampleSlots; prepare runs on the host's
// calling thread outside processBlock.

#include "model/MasterData.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

class Zelmo2_MainEngine
{
public:
    static constexpr int numSlots = 8;
    using SlotViews = std::array<juce::dsp::AudioBlock<float>, numSlots>;

    Zelmo2_MainEngine (MasterData& data, const SlotViews& slots);

    void prepare (const juce::dsp::ProcessSpec& spec);
    void attachState (juce::ValueTree root);

    /** Runs the sequencer for one block and adds its sound to channels 0 and 1; applies the
        master-volume gain to every channel. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                       const juce::Optional<juce::AudioPlayHead::PositionInfo>& position);

    void setSampleSlots (const SlotViews& slots);
    /** Audio thread: replaces one slot's view at a sample hand-over. */
    void setSlotView (int slot, juce::dsp::AudioBlock<float> view) noexcept;
    /** Audio thread: stops every voice playing `slot` at once, without release. */
    void stopVoicesOfTrack (int slot) noexcept;
    /** Asks the step engine to stop all voices at its next block. */
    void requestStopAll() noexcept { stopAllRequested = true; }

    void updateOutputGain() noexcept;

    bool beatAlignedStart = false;

private:
    MasterData& masterData;
    SlotViews stepSlots;
    SlotViews gridSlots;
    juce::dsp::Gain<float> outputGain;
    juce::CachedValue<float> cachedMaster;
    std::atomic<bool> stopAllRequested { false };
    double sampleRate = 0.0;
};
