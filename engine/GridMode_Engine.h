#pragma once

// The grid-mode engine shell: the grid tracks' sounds, taken from the processor's sample slots,
// and the send delay and reverb of grid-mode data. It is prepared and reset with the main engine
// and not processed.
//
// Threads: setSampleSlots, updateTrackSounds and attachState run on the message thread (the
// processor's publication of new samples). The grid sampler guards its slot table and sounds
// with a lock that the audio thread never takes (nothing on the audio thread reads them in this
// edition).

#include "dsp/PhaseRamp.h"
#include "dsp/ShaperTables.h"
#include "dsp/StepOrderTable.h"
#include "dsp/SyncDivisionTable.h"
#include "engine/GridMode_Sampler.h"
#include "engine/PatternChainer.h"
#include "engine/SendFX_Delay.h"
#include "engine/SwingWarp.h"
#include "engine/SendFX_Reverb.h"
#include "model/MasterData.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <mutex>

/** The grid sequencer engine: its clock's phase ramp, swing table, per-track counters and
    pattern chainer, prepared and reset with the grid engine; its process does nothing yet. */
class GridSeq_Engine : public juce::dsp::ProcessorBase
{
public:
    explicit GridSeq_Engine (MasterData* data);

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>&) override {}
    void reset() override;

    const PhaseRamp& getRamp() const noexcept { return ramp; }
    const PatternChainer& getChainer() const noexcept { return chainer; }
    int getPosition() const noexcept { return position; }
    bool isFresh() const noexcept { return fresh; }

private:
    struct TrackCounter
    {
        juce::uint32 count = 0;
        juce::uint8 flag = 0;
    };

    juce::SharedResourcePointer<StepOrderTable> stepOrder;
    juce::SharedResourcePointer<SyncDivisionTable> divisionTable;
    juce::SharedResourcePointer<ShaperTables> shapers;
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    int position = -1, subPosition = 0;
    std::array<TrackCounter, MasterData::numGridTracks> counters {};
    PhaseRamp ramp;
    juce::AudioBuffer<float> phaseBlock;
    SwingWarp swing;
    bool fresh = true;
    std::array<juce::uint32, 4> clockValues {};
    std::array<std::array<juce::Array<int>, MasterData::numGridTracks>, 3> indexQueues;
    juce::Random random;
    PatternChainer chainer;

    JUCE_DECLARE_NON_COPYABLE (GridSeq_Engine)
};

class GridMode_Engine : public juce::dsp::ProcessorBase
{
public:
    static constexpr int numTracks = MasterData::numGridTracks;
    static constexpr int numSlots = GridMode_SamplerEngine::numSlots;
    using SlotViews = GridMode_SamplerEngine::SlotViews;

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
    /** The number of samples of a track's sound (message thread). */
    int getTrackSoundLength (int track) { return sampler.getTrackSoundLength (track); }
    /** A copy of one sample of a track's sound, for checks (message thread). */
    float getTrackSoundSample (int track, int channel, int index) { return sampler.getTrackSoundSample (track, channel, index); }

    GridMode_SamplerEngine& getSampler() noexcept { return sampler; }
    GridSeq_Engine& getSequencer() noexcept { return sequencer; }
    SendFX_Delay& getSendDelay() noexcept { return sendDelay; }
    SendFX_Reverb& getSendReverb() noexcept { return sendReverb; }

private:
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    GridMode_SamplerEngine sampler;
    juce::AudioBuffer<float> insertScratch; // the dry copy the voices' inserts share
    GridSeq_Engine sequencer;
    SendFX_Delay sendDelay;
    SendFX_Reverb sendReverb;
    juce::ValueTree root;
    juce::CachedValue<float> cachedMaster;

    JUCE_DECLARE_NON_COPYABLE (GridMode_Engine)
};
