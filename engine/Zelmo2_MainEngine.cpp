#include "engine/Zelmo2_MainEngine.h"

Zelmo2_MainEngine::Zelmo2_MainEngine (MasterData& data, const SlotViews& slots)
    : masterData (data), stepSlots (slots), gridSlots (slots)
{
    outputGain.setGainLinear (1.0f);
}

void Zelmo2_MainEngine::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    outputGain.prepare (spec);
    outputGain.setRampDurationSeconds (0.03);
    updateOutputGain();
    outputGain.reset();
}

void Zelmo2_MainEngine::attachState (juce::ValueTree root)
{
    cachedMaster.referTo (root, "mastertree", nullptr);
}

void Zelmo2_MainEngine::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi,
                                      const juce::Optional<juce::AudioPlayHead::PositionInfo>& position)
{
    juce::ignoreUnused (midi, position);
    stopAllRequested = false;

    updateOutputGain();
    juce::dsp::AudioBlock<float> block (buffer);
    outputGain.process (juce::dsp::ProcessContextReplacing<float> (block));
}

void Zelmo2_MainEngine::setSampleSlots (const SlotViews& slots)
{
    stepSlots = slots;
}

void Zelmo2_MainEngine::setSlotView (int slot, juce::dsp::AudioBlock<float> view) noexcept
{
    if (juce::isPositiveAndBelow (slot, numSlots))
        stepSlots[(size_t) slot] = view;
}

void Zelmo2_MainEngine::stopVoicesOfTrack (int slot) noexcept
{
    juce::ignoreUnused (slot);
}

void Zelmo2_MainEngine::updateOutputGain() noexcept
{
    // Master volume as decibels, floored at -100 dB, which counts as silence.
    const auto v = masterData.masterVolume.load();
    float target = 0.0f;
    if (v > 0.0f)
    {
        const auto db = juce::jmax (20.0f * std::log10 (v), -100.0f);
        target = juce::Decibels::decibelsToGain (db, -100.0f);
    }
    outputGain.setGainLinear (target);
}
