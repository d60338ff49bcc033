#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** The real-time block: mirrors the state tree and the host parameters into flat records that
    the audio code reads without waiting. (Minimal form: the master volume only.) */
class MasterData
{
public:
    explicit MasterData (juce::AudioProcessor* ownerProcessor) : owner (ownerProcessor) {}

    void referToState (juce::ValueTree root) { stateRoot = root; }

    /** Decodes a host-parameter change into the records; any thread, the audio thread included. */
    void hostParameterChanged (const juce::String& id, float value)
    {
        if (id == "Z_d")
            masterVolume.store (value);
    }

    std::atomic<float> masterVolume { 1.0f }; // host parameter "Z_d", 0..1

private:
    juce::AudioProcessor* owner = nullptr;
    juce::ValueTree stateRoot;
};
