#pragma once

// The stereo delay on the delay send bus, playing the live send settings (element 0 of the
// step-mode or grid-mode send records) and the host tempo from the real-time block. The delay
// itself is SendDelayCore; this class pulls its settings once per block.
//
// Threads: processStepMode runs on the audio thread and reads the settings without a lock; it
// allocates nothing. The delay line is sized in prepare for the longest time any tempo down to
// 5 BPM can ask for, so reset (also run at transport start) never resizes it.

#include "dsp/SendDelay.h"

class MasterData;
struct SendFxRecord;

class SendFX_Delay : public juce::dsp::ProcessorBase
{
public:
    /** stepMode true plays the step-mode send settings, false the grid-mode ones. */
    SendFX_Delay (MasterData* data, bool stepMode);
    ~SendFX_Delay() override;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    /** Entry of the processor interface; the engines call processStepMode instead. */
    void process (const juce::dsp::ProcessContextReplacing<float>&) override {}
    void reset() override;

    /** Replaces the two-channel delay send block by the wet signal; sideChain is the dry output,
        against which the return is ducked. */
    void processStepMode (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<const float>& sideChain);
    void processStepMode (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<float>& sideChain)
    {
        processStepMode (block, juce::dsp::AudioBlock<const float> (sideChain));
    }

    /** processStepMode() of a send block of +0 while the delay is clear (SendDelayCore). */
    void processSilent (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<const float>& sideChain, bool running);
    bool isClear() const noexcept { return core.isClear(); }

    /** Copies the live settings and the tempo into the delay for the next block (called first
        by processStepMode). */
    void updateParameters();

    /** The settings the delay plays for a record and a reciprocal tempo (1 / BPM). */
    static SendDelaySettings settingsFromRecord (const SendFxRecord& record, float tempoReciprocal) noexcept;

    /** Transport start: the modulation oscillator restarts from phase 0. */
    TempoLfo& getModulationLfo() noexcept { return core.getModulationLfo(); }

    SendDelayCore& getCore() noexcept { return core; }
    const SendFxRecord* getSettingsRecord() const noexcept;

private:
    SendDelayCore core;
    bool stepMode = true;
    MasterData* data = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SendFX_Delay)
};
