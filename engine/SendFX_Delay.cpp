#include "engine/SendFX_Delay.h"

#include "model/MasterData.h"

SendFX_Delay::SendFX_Delay (MasterData* dataIn, bool stepModeIn) : stepMode (stepModeIn), data (dataIn)
{
    jassert (data != nullptr);
    updateParameters();
}

SendFX_Delay::~SendFX_Delay() = default;

const SendFxRecord* SendFX_Delay::getSettingsRecord() const noexcept
{
    if (data == nullptr)
        return nullptr;

    // Element 0 holds the live settings that the host parameters write.
    return stepMode ? &data->stepData.sendFx[0] : &data->gridSendFx[0];
}

SendDelaySettings SendFX_Delay::settingsFromRecord (const SendFxRecord& r, float tempoReciprocal) noexcept
{
    SendDelaySettings s;
    s.sync = r.delaySync;
    s.syncType = r.delaySyncType;
    s.pingPong = r.delayPingPong;
    s.freeTime = r.delayFreeTime;
    s.syncIndex = r.delaySyncTime;
    s.timeOffset = r.delayTimeOffset;
    s.feedback = r.delayFeedback;
    s.highPass = r.delayHighPass;
    s.lowPass = r.delayLowPass;
    s.modRate = r.delayModRate;
    s.modDepth = r.delayModDepth;
    s.drive = r.delayDrive;
    s.duckSensitivity = r.delayDuckSensitivity;
    s.duckRelease = r.delayDuckRelease;
    // The reverse switch of the record has no effect on this delay.

    // The transport writes 1 / max(tempo, 5); anything else (not yet written, corrupt) falls
    // back to the slowest tempo's value so the times stay within the line.
    s.tempoReciprocal = (tempoReciprocal > 0.0f && tempoReciprocal <= 0.2f) ? tempoReciprocal : 0.2f;
    return s;
}

void SendFX_Delay::updateParameters()
{
    if (const auto* r = getSettingsRecord())
        core.setSettings (settingsFromRecord (*r, data->beatLength));
}

void SendFX_Delay::prepare (const juce::dsp::ProcessSpec& spec)
{
    updateParameters();
    core.prepare (spec);

    // Preparing zeroes the time glide's state; the reset makes the first block start at the
    // set time instead of sweeping up from 0 ms.
    core.reset();
}

void SendFX_Delay::reset()
{
    updateParameters();
    core.reset();
}

void SendFX_Delay::processStepMode (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<const float>& sideChain)
{
    updateParameters();
    core.processStepMode (block, sideChain);
}

void SendFX_Delay::processSilent (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<const float>& sideChain, bool running)
{
    updateParameters();
    core.processSilent (block, sideChain, running);
}
