#pragma once

// The step engine's four step-effect slots: a serial chain of MultiFxEngine, each holding one
// effect-slot engine of the type chosen for the slot and changing it with a 10 ms fade.
//
// Threads
// - prepare, reset (prepare's) and prepareSuccessors run off the audio thread. An engine is
//   built and prepared there: each slot keeps its engine and at most one more, the prepared
//   successor for the slot's present type (or, after a switch, the retired engine, which the
//   next prepareSuccessors destroys).
// - process and reset run on the audio thread. A switch there only exchanges the engine with
//   the prepared successor: it never allocates, frees, locks or constructs. Until the successor
//   of the wanted type is ready a switching slot stays faded out.
// - The hand-over is one atomic state per slot: empty -> ready (message thread),
//   ready -> taking -> retired (audio thread, at a switch), retired -> empty and
//   ready -> taking -> ready or empty (message thread, checking a successor's type).

#include "dsp/ZvFxEngineBase.h"
#include "model/MasterData.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

/** The engine of effect case 1..17 (nullptr for any other case), constructed with its type
    code. Off the audio thread only. */
std::unique_ptr<ZvFxEngineBase> createSlotEngine (int effectCase, int slotIndex, MasterData* data);
/** The type code of effect case 1..17; -1 for any other case. */
int slotEngineTypeCode (int effectCase) noexcept;

class MultiFxEngine : public juce::dsp::ProcessorBase
{
public:
    MultiFxEngine (int slotIndex, MasterData* data);
    ~MultiFxEngine() override;

    /** Off the audio thread: a plain engine, the switch flag raised, the fade towards 1. */
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

    /** Off the audio thread: destroys a retired engine and, when the slot's type differs from
        its engine's (or the switch flag is up), builds and prepares the successor. */
    void prepareSuccessor();

    void setScratchBlocks (juce::dsp::AudioBlock<float> first, juce::dsp::AudioBlock<float> second,
                           juce::dsp::AudioBlock<float> third) noexcept;

    ZvFxEngineBase& getEngine() noexcept { return *engine; }
    float getFadeGain() const noexcept { return fadeGain.getCurrentValue(); }
    int getFadeLength() const noexcept { return fadeLength; }
    bool hasReadySuccessor() const noexcept { return successorState.load() == ready; }

private:
    enum SuccessorState
    {
        empty = 0,
        ready,
        taking,
        retired
    };

    void switchEngine() noexcept;
    void handScratchBlocks (ZvFxEngineBase& e) noexcept;
    bool switchFlag() const noexcept;
    void setSwitchFlag (bool) noexcept;
    int wantedCase() const noexcept;

    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    int slotIndex = 0;
    std::unique_ptr<ZvFxEngineBase> engine;
    std::atomic<int> engineCase { 0 };
    juce::SmoothedValue<float> fadeGain { 0.0f };
    int fadeLength = 0;
    juce::dsp::AudioBlock<float> scratch[3];
    MasterData* data = nullptr;

    std::unique_ptr<ZvFxEngineBase> successor;
    int successorCase = 0;
    std::atomic<int> successorState { empty };
    std::mutex builderLock; // prepare against prepareSuccessor; never taken by the audio thread

    JUCE_DECLARE_NON_COPYABLE (MultiFxEngine)
};

class StepMode_StepFx : public juce::dsp::ProcessorBase
{
public:
    static constexpr int numSlots = StepModeData::numFxSlots;

    explicit StepMode_StepFx (MasterData* data);

    /** Allocates and zeroes the three shared scratch blocks, prepares, resets and hands the
        blocks to each slot, then builds each slot's successor. */
    void prepare (const juce::dsp::ProcessSpec& spec) override;
    /** The four slots in order, in place. */
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

    /** Off the audio thread: each slot's prepareSuccessor. */
    void prepareSuccessors();
    /** Audio thread, at transport start: each slot's engine restarts its modulation. */
    void resetModulation() noexcept;

    MultiFxEngine& getSlot (int i) noexcept { return *slots[(size_t) juce::jlimit (0, numSlots - 1, i)]; }

private:
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    std::array<std::unique_ptr<MultiFxEngine>, numSlots> slots;
    juce::HeapBlock<float> scratchStorage[3];
    std::array<std::array<float*, 2>, 3> scratchChannels {};

    JUCE_DECLARE_NON_COPYABLE (StepMode_StepFx)
};
