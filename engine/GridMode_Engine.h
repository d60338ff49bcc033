#pragma once

// The grid-mode engine shell: the grid tracks' sounds, taken from the processor's sample slots,
// and the send delay and reverb of grid-mode data. It is prepared and reset with the main engine
// and not processed.
//
// Threads: setSampleSlots runs where the host prepares and on the message thread (the
// processor's publication of new samples); updateTrackSounds and attachState on the message
// thread. The slot table and the track sounds are guarded by one lock that the audio thread
// never takes (nothing on the audio thread reads them in this edition).

#include "engine/SendFX_Delay.h"
#include "engine/SendFX_Reverb.h"
#include "model/MasterData.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <mutex>

class GridMode_Engine : public juce::dsp::ProcessorBase
{
public:
    static constexpr int numTracks = MasterData::numGridTracks;
    static constexpr int numSlots = 8;
    static constexpr double maxSoundSeconds = 30.0;
    using SlotViews = std::array<juce::dsp::AudioBlock<float>, numSlots>;

    explicit GridMode_Engine (MasterData& data);

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>&) override {}
    void reset() override;

    void attachState (juce::ValueTree root);
    void setSampleSlots (const SlotViews& slots);
    void setSampleSlot (int index, juce::dsp::AudioBlock<float> view);

    /** Loads the sample portion that the track's settings in "gridtree" name into its sound:
        the slot "slu" and the portion between the fractions "slp1" and "slp2" (either order,
        each limited to 0..1), at most 30 s. A missing or negative slot keeps the sound. */
    void updateTrackSounds (int track);
    /** Copies the portion start..end (fractions of the slot's length) of a slot into a track's
        sound; nothing when the slot is empty or the portion has no length. */
    void updateTrackSound (int track, int slot, double start, double end);

    /** The number of samples of a track's sound (message thread). */
    int getTrackSoundLength (int track);
    /** A copy of one sample of a track's sound, for checks (message thread). */
    float getTrackSoundSample (int track, int channel, int index);

    SendFX_Delay& getSendDelay() noexcept { return sendDelay; }
    SendFX_Reverb& getSendReverb() noexcept { return sendReverb; }

private:
    MasterData& data;
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    SendFX_Delay sendDelay;
    SendFX_Reverb sendReverb;
    juce::ValueTree root;
    juce::CachedValue<float> cachedMaster;

    std::mutex lock;
    SlotViews slotViews {};
    std::array<juce::AudioBuffer<float>, numTracks> trackSounds;

    JUCE_DECLARE_NON_COPYABLE (GridMode_Engine)
};
