#pragma once

// The plate reverb on the reverb send bus, playing the live send settings (element 0 of the
// step-mode or grid-mode send records). The reverb itself is SendReverbCore; this class pulls
// its settings once per block.
//
// Threads: processStepMode runs on the audio thread and reads the settings without a lock; it
// allocates nothing.

#include "dsp/SendReverb.h"

class MasterData;
struct SendFxRecord;

class SendFX_Reverb : public juce::dsp::ProcessorBase
{
public:
    /** stepMode true plays the step-mode send settings, false the grid-mode ones. */
    SendFX_Reverb (MasterData* data, bool stepMode);
    ~SendFX_Reverb() override;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    /** Entry of the processor interface; the engines call processStepMode instead. */
    void process (const juce::dsp::ProcessContextReplacing<float>&) override {}
    void reset() override;

    /** Replaces the two-channel reverb send block by the wet signal; sideChain is the dry
        output, against which the return is ducked. */
    void processStepMode (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<const float>& sideChain);
    /** processStepMode() of a send block of +0 while the reverb is clear (SendReverbCore). */
    void processSilent (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<const float>& sideChain, bool running);
    bool isClear() const noexcept { return core.isClear(); }
    void processStepMode (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<float>& sideChain)
    {
        processStepMode (block, juce::dsp::AudioBlock<const float> (sideChain));
    }

    /** Copies the live settings into the reverb for the next block (called first by
        processStepMode). */
    void updateParameters();

    static SendReverbSettings settingsFromRecord (const SendFxRecord& record) noexcept;

    /** Transport start: the tank's modulation ramps restart. */
    DattoroTank& getTank() noexcept { return core.getTank(); }

    SendReverbCore& getCore() noexcept { return core; }
    const SendFxRecord* getSettingsRecord() const noexcept;

private:
    SendReverbCore core;
    bool stepMode = true;
    MasterData* data = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SendFX_Reverb)
};
