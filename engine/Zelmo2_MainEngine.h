#pragma once

// Threads: the audio thread calls processBlock (or syncToHost), stopVoicesOfTrack and
// setSlotView; it never allocates, waits on a lock held through long work, logs or touches
// files. The message thread constructs the engine, calls attachState and setGridSampleSlots;
// prepare runs on the host's calling thread outside processBlock and allocates every block the
// audio thread uses. The step sampler's slot views are the constructor's until setSlotView
// replaces them: the audio thread is the one thread that writes them.

#include "dsp/PhaseRamp.h"
#include "dsp/Remembered.h"
#include "dsp/SmoothGain.h"
#include "dsp/ShaperTables.h"
#include "engine/GridMode_Engine.h"
#include "engine/MasterChain.h"
#include "engine/StepMode_Engine.h"
#include "engine/SwingWarp.h"
#include "engine/ZvMainEngBase.h"
#include "model/MasterData.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

class Zelmo2_MainEngine : public ZvMainEngBase
{
public:
    static constexpr int numSlots = 8;
    using SlotViews = std::array<juce::dsp::AudioBlock<float>, numSlots>;

    /** Ticks per 16-step cycle: 240 per step, scaled by slightly less than 3840 so that a phase
        of exactly 1.0 still falls in step 15. */
    static constexpr float ticksPerCycle = 3839.78f;

    Zelmo2_MainEngine (MasterData& data, const SlotViews& slots);

    void prepare (const juce::dsp::ProcessSpec& spec);
    void attachState (juce::ValueTree root);

    /** Runs the sequencer for one block and adds its sound to channels 0 and 1; applies the
        master-volume gain to every channel. Blocks longer than the prepared maximum are synced
        in prepared-size pieces. */
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                       const juce::Optional<juce::AudioPlayHead::PositionInfo>& position);

    /** The last block left channels 0 and 1 as they came in, and they were silent. */
    bool wasOutputSilent() const noexcept { return outputSilent; }

    /** Reads the host transport, publishes it into the real-time block and fills the phase
        block with the first n ticks of this block (n at most the prepared maximum). */
    void syncToHost (const juce::Optional<juce::AudioPlayHead::PositionInfo>& position, int numSamples) noexcept;

    /** Resets the engines and requests a restart; runs in prepare and at the start of playback. */
    void resetEngines() noexcept;

    /** The phase block over the first n samples, as filled by the last syncToHost. */
    juce::dsp::AudioBlock<float> getPhaseBlock (int numSamples) noexcept;
    int getPhaseCapacity() const noexcept { return (int) phaseBlock.getNumSamples(); }

    /** The step clock that restarts with the transport (owned by the step-mode engine). */
    void setStepClock (StepMode_ClockHandler* clock) noexcept { stepClock = clock; }

    /** Message thread: the grid engine's views (guarded by its own lock), which its track sounds
        are copied from. */
    void setGridSampleSlots (const SlotViews& slots);
    /** Audio thread: replaces one slot's view in the step sampler at a sample hand-over. */
    void setSlotView (int slot, juce::dsp::AudioBlock<float> view) noexcept;
    /** Audio thread: stops every voice playing `slot` at once, without release. */
    void stopVoicesOfTrack (int slot) noexcept;
    /** Asks the step engine to stop all voices at its next block. */
    void requestStopAll() noexcept { stepEngine.stopAllRequest = true; }

    StepMode_Engine& getStepEngine() noexcept { return stepEngine; }
    /** The grid-mode engine and master chain: prepared and reset here, not processed. */
    GridMode_Engine& getGridEngine() noexcept { return gridEngine; }
    MasterChain& getGridMasterChain() noexcept { return gridMasterChain; }

    void updateOutputGain() noexcept;

    /** The processor's name for waitForBeat. */
    bool& beatAlignedStart = waitForBeat;

    float lastPhase = 0.0f;

private:
    void restart() noexcept;
    void fillPhaseBlock (double ppq, int n, bool looping, bool restarted) noexcept;
    bool fillCycleRamp (double phase, float* out, int n) noexcept;

    void runPiece (juce::AudioBuffer<float>& buffer, int start, int n, juce::MidiBuffer& midi,
                   const juce::Optional<juce::AudioPlayHead::PositionInfo>& position);

    MasterData& masterData;
    juce::SharedResourcePointer<ShaperTables> shaperTables;
    StepMode_Engine stepEngine;
    GridMode_Engine gridEngine;
    juce::AudioBuffer<float> gridMasterScratch;
    MasterChain gridMasterChain;
    SmoothGain outputGain;
    Remembered outputLevel;
    juce::CachedValue<float> cachedMaster;
    juce::MidiBuffer emptyMidi;
    double sampleRate = 0.0;

    SwingWarp swingWarp;
    PhaseRamp phaseRamp;
    juce::HeapBlock<float> phaseStorage;
    std::array<float*, 1> phaseChannels {};
    juce::dsp::AudioBlock<float> phaseBlock;
    const std::array<double, 7> cyclesPerBarTable { 0.0625, 0.125, 0.25, 0.5, 1.0, 2.0, 4.0 };

    /** The clock's two rates for the last clock setting and tempo (the lock's in double
        precision, the ramp's): maps through powers of two that mostly see the same setting
        block after block. */
    struct ClockRates
    {
        int division = -1, type = -1;
        float tempo = 0.0f;
        double lockHz = 1.0;
        float rampHz = 1.0f;
    } clockRates;

    StepMode_ClockHandler* stepClock = nullptr;
    bool restartedThisBlock = false;
    bool outputSilent = false;
};
