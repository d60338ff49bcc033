/*
 * Feeds a reverb core from a settings record that can change at any time. Every entry point first
 * copies the record into the core and then forwards the call, so control always runs from record
 * to settings to core. The mode chosen at construction decides which record is read.
 */
#include "engine/SendFX_Reverb.h"

#include "model/MasterData.h"

SendFX_Reverb::SendFX_Reverb (MasterData* dataIn, bool stepModeIn) : stepMode (stepModeIn), data (dataIn)
{
    jassert (data != nullptr);
    updateParameters();
}

SendFX_Reverb::~SendFX_Reverb() = default;

const SendFxRecord* SendFX_Reverb::getSettingsRecord() const noexcept
{
    // The assertion in the constructor vanishes in release builds, so null is also handled here.
    if (data == nullptr)
        return nullptr;

    // Element 0 holds the live settings that the host parameters write.
    return stepMode ? &data->stepData.sendFx[0] : &data->gridSendFx[0];
}

// Copies the values as stored, without limiting their ranges.
SendReverbSettings SendFX_Reverb::settingsFromRecord (const SendFxRecord& r) noexcept
{
    SendReverbSettings s;
    s.preDelay = r.reverbPreDelay;
    s.damping = r.reverbDamping;
    s.decay = r.reverbDecay;
    s.highPass = r.reverbHighPass;
    s.lowPass = r.reverbLowPass;
    s.modRate = r.reverbModRate;
    s.modDepth = r.reverbModDepth;
    s.gain = r.reverbGain;
    s.duckSensitivity = r.reverbDuckSensitivity;
    s.duckRelease = r.reverbDuckRelease;
    return s;
}

void SendFX_Reverb::updateParameters()
{
    // Without a record the core keeps the settings it already has.
    if (const auto* r = getSettingsRecord())
        core.setSettings (settingsFromRecord (*r));
}

void SendFX_Reverb::prepare (const juce::dsp::ProcessSpec& spec)
{
    // Settings go in first, so the core prepares with the current values.
    updateParameters();
    core.prepare (spec);
}

void SendFX_Reverb::reset()
{
    updateParameters();
    core.reset();
}

void SendFX_Reverb::processStepMode (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<const float>& sideChain)
{
    updateParameters();
    core.processStepMode (block, sideChain);
}

void SendFX_Reverb::processSilent (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<const float>& sideChain, bool running)
{
    // Silent blocks refresh the settings too, so a change made meanwhile is already in place when
    // sound returns.
    updateParameters();
    core.processSilent (block, sideChain, running);
}
