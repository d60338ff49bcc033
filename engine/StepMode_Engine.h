#pragma once

// The audio path of step mode, once per block on the audio thread: stop-all on request, the
// unit's output level, the warm-up after a prepare, the step clock, its events as internal MIDI,
// the step sampler, the unit insert chain, the dry mix, the send delay and reverb, the master
// chain. prepare and reset run on the host's preparing thread; the warm-up timer on the message
// thread only marks the warm-up as over. Nothing here allocates after prepare.

#include "dsp/SyncDivisionTable.h"
#include "engine/MasterChain.h"
#include "engine/SendFX_Delay.h"
#include "engine/SendFX_Reverb.h"
#include "engine/StepEvent.h"
#include "engine/StepMode_ClockHandler.h"
#include "engine/StepMode_SamplerEngine.h"
#include "engine/StepMode_StepFx.h"
#include "engine/StepMode_UnitFx.h"
#include "engine/WarmUpGate.h"
#include "dsp/IdleGate.h"
#include "model/MasterData.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <vector>

class StepMode_Engine : public juce::dsp::ProcessorBase, private juce::Timer
{
public:
    using SlotViews = StepMode_SamplerEngine::SlotViews;

    StepMode_Engine (MasterData& data, const SlotViews& slots);
    ~StepMode_Engine() override;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>&) override {}
    void reset() override;

    /** One block: n is the buffer's sample count (at most the prepared maximum). */
    void processBlock (juce::AudioBuffer<float>& output, juce::dsp::AudioBlock<float> phaseBlock, juce::MidiBuffer& midi, bool nearLoopEnd);

    /** Turns the clock's events into note-ons and lane controllers, reconciled with the held
        notes (note-offs for notes that were held with a duration). */
    void renderEventsToMidi (juce::MidiBuffer& midi, std::vector<StepEvent>& events, int n);
    /** Ages the held notes by n samples and drops those that have run out. */
    void ageHeldNotes (int n) noexcept;

    void setSlotView (int slot, juce::dsp::AudioBlock<float> view) noexcept { sampler.setSlotView (slot, view); }
    void stopVoicesUsingSlot (int slot) noexcept { sampler.stopVoicesUsingSlot (slot); }

    StepMode_ClockHandler& getClock() noexcept { return clock; }
    SendFX_Delay& getSendDelay() noexcept { return sendDelay; }
    SendFX_Reverb& getSendReverb() noexcept { return sendReverb; }
    StepMode_SamplerEngine& getSampler() noexcept { return sampler; }
    StepMode_UnitFx& getUnitFx() noexcept { return unitFx; }
    /** The four step-effect slots: prepared and reset with the engine, not in its block. */
    StepMode_StepFx& getStepFx() noexcept { return stepFx; }
    bool isWarmedUp() const noexcept { return warmUp.isWarmedUp(); }
    /** Whether the inserts, both sends and the master chain are all being left out (IdleGate). */
    bool isIdle() const noexcept { return unitGate.isIdle() && delayGate.isIdle() && reverbGate.isIdle() && masterGate.isIdle(); }
    /** The last block left the output as it came in, and that was silent (+0 or -0 throughout). */
    bool wasOutputSilent() const noexcept { return outputSilent; }

    std::atomic<bool> stopAllRequest { false };

private:
    // The message thread's turn also builds the engines the step-effect slots switch to and
    // sizes the send delay's line for the present tempo.
    void timerCallback() override
    {
        warmUp.timerFired();
        stepFx.prepareSuccessors();
        sendDelay.getCore().serviceMemory();
    }
    void updateUnitLevel() noexcept;

    MasterData& data;
    juce::SharedResourcePointer<SyncDivisionTable> divisions;
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    WarmUpGate warmUp;

    StepMode_SamplerEngine sampler;
    StepMode_ClockHandler clock;
    SendFX_Delay sendDelay;
    SendFX_Reverb sendReverb;
    juce::HeapBlock<float> masterScratchStorage;
    MasterChain masterChain;
    StepMode_UnitFx unitFx;
    StepMode_StepFx stepFx;
    // Idle stages are left out with the transport stopped (see IdleGate).
    IdleGate unitGate, delayGate, reverbGate, masterGate;
    bool outputSilent = false;
    juce::LinearSmoothedValue<float> unitLevel { 1.0f };

    std::vector<StepEvent> heldNotes, newEvents;
    juce::AudioBuffer<float> synthBuffer;
    juce::AudioBuffer<float> sendBuffer; // 0-1 delay send, 2-3 reverb send
    // Leading samples of every channel known to be zero since the buffer's last clear.
    int synthBufferZeros = 0, sendBufferZeros = 0;
    juce::AudioBuffer<float> masterScratch;

    JUCE_DECLARE_NON_COPYABLE (StepMode_Engine)
};
