#pragma once

// The grid-mode sampler: one voice and one sound per grid track (16 tracks, notes 36..51). Each
// sound holds its own copy of the track's sample portion; each voice plays it with the reading,
// filter, envelope, pan and drive of the step voice (SamplerVoiceCore), a per-track insert chain
// (tilt EQ, compressor, lo-fi, ring modulator in the track's order) and eight per-voice
// modulation sources whose values shift the track's settings.
//
// The grid sampler is built, prepared and given its sounds; no block of this edition renders it.
//
// Threads: prepare runs where the host prepares; setSampleSlot(s) there and on the message thread;
// updateTrackSound and the sound queries on the message thread. The slot table, the prepared rate
// and block size, and the sounds' audio are guarded by one lock that rendering never takes (a sound's audio is swapped in
// under the synthesiser's lock as well). Note handling and rendering would run on the audio thread
// inside the synthesiser's lock and allocate nothing.
//
// A track's sound settings (GridTrackRecord, each a modulation slot):
//   e coarse tune (semitones, -24..24)   f fine tune (0..1 = half a semitone)   g start offset
//   h cutoff        i resonance           k attack       l level              m decay
//   n hold          o pan (0.5 centre)    p velocity sensitivity              q drive amount
//   r note delay    x pan spread
//   int j: filter type (0 low-pass, 1 band-pass, 2 high-pass); flags v drive on, t reverse,
//   u invert; track effects: blocks A tilt, B compressor, C lo-fi, D ring modulator (mix, drive,
//   offset, frequency), E the two sends.

#include "dsp/CompressorFx.h"
#include "dsp/LofiFx.h"
#include "dsp/TiltEq.h"
#include "dsp/ZvFxEngines.h"
#include "engine/ModulationEngines.h"
#include "engine/StepMode_SamplerVoice.h"
#include "model/MasterData.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <mutex>

/** One grid track's sound: its own copy of a sample portion (at most 30 s), played on the
    track's note. */
class GridMode_SamplerSound : public juce::SynthesiserSound
{
public:
    static constexpr double maxSeconds = 30.0;
    static constexpr int spareSamples = 4;

    /** Starts with a copy of `initial` (the engine's block of silence). */
    GridMode_SamplerSound (int note, juce::dsp::AudioBlock<float> initial);

    bool appliesToNote (int midiNoteNumber) override { return midiNoteNumber == note; }
    bool appliesToChannel (int) override { return true; }

    void setPlaybackSampleRate (float rate) noexcept;
    /** Takes over `storage` (two channels, length + spare samples) as the sound's audio. */
    void swapAudio (juce::AudioBuffer<float>& storage, int newLength) noexcept;

    int getNote() const noexcept { return note; }
    int getLength() const noexcept { return length; }
    const juce::AudioBuffer<float>& getAudio() const noexcept { return audio; }

private:
    juce::String name;
    float playbackSampleRate = 44100.0f;
    int attackSamples = 0, releaseSamples = 44100;
    float attackTime = 0.0f, releaseTime = 1.0f;
    int note = 36;
    juce::AudioBuffer<float> audio;
    int length = 0;
};

//==================================================================================================
/** The voice of one grid track. */
class GridMode_SamplerVoice : public juce::SynthesiserVoice
{
public:
    static constexpr int numModChannels = 11;

    GridMode_SamplerVoice (int track, MasterData& data);

    void prepare (const juce::dsp::ProcessSpec& spec);

    bool canPlaySound (juce::SynthesiserSound*) override;
    void startNote (int midiNoteNumber, float velocity, juce::SynthesiserSound*, int pitchWheel) override;
    void stopNote (float velocity, bool allowTailOff) override;
    void pitchWheelMoved (int) override {}
    void controllerMoved (int controllerNumber, int newValue) override;
    void renderNextBlock (juce::AudioBuffer<float>& output, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;
    void setCurrentPlaybackSampleRate (double) override {}
    bool isPlayingChannel (int midiChannel) const override { return midiChannel == track + 1; }

    int getTrack() const noexcept { return track; }
    void setSendBlock (juce::dsp::AudioBlock<float> block) noexcept { sendBlock = block; }
    void setInsertBlocks (juce::dsp::AudioBlock<float> block);
    /** Fades the voice out over 10 ms (another track of its choke group started). */
    void startChokeFade() noexcept { chokeFade.setTargetValue (0.0f); }
    /** Forgets the note (its sound's audio was replaced); touches nothing prepare writes. */
    void dropNote() noexcept { clearCurrentNote(); }
    float getChokeFade() const noexcept { return chokeFade.getCurrentValue(); }

    int getPortionStart() const noexcept { return start; }
    int getPortionEnd() const noexcept { return end; }

    /** The offset (-0.9999999..0.9999999) that a modulation slot adds to its value in a block of
        n samples: amount 1 x source 1 + amount 2 x source 2, each amount through the shaper
        curve. Sources 1..4 are the per-voice values, 5..14 the channels 1..10 of the modulation
        block (read at sample min(n - 1, 128)); an off slot adds 0. */
    static float computeModulationOffset (const ModulatedValue& slot, const juce::dsp::AudioBlock<float>& modBlock, const float* perVoice,
                                          int n, const ShaperTables& shapers) noexcept;

private:
    void renderChunk (juce::AudioBuffer<float>& output, int f, int n);
    void updateParameters (int n);
    void endNote() noexcept;
    void releaseSources() noexcept;
    void applyInserts (juce::dsp::AudioBlock<float> buffer);
    float modulated (const ModulatedValue& v, int n) const noexcept;
    const GridTrackRecord& trackRecord() const noexcept { return data.gridTracks[track]; }
    int currentPattern() const noexcept;

    int track = 0;
    MasterData& data;
    juce::SharedResourcePointer<SyncDivisionTable> syncTable;
    juce::SharedResourcePointer<ShaperTables> shaperTables;
    juce::Random random;
    juce::dsp::ProcessSpec spec { 0.0, 0, 0 };
    juce::dsp::AudioBlock<float> sendBlock;
    juce::HeapBlock<char> voiceStorage, modStorage;
    juce::dsp::AudioBlock<float> voiceBuffer, modBlock;
    const GridMode_SamplerSound* sound = nullptr;

    // Step values received by controllers (-1: not received)
    float stepVelocity = -1.0f, stepChance = -1.0f, stepReverseChance = -1.0f, stepPitch = -1.0f, stepPan = -1.0f, stepCutoff = -1.0f,
          stepStart = -1.0f, stepDelay = -1.0f, stepSendA = -1.0f, stepSendB = -1.0f;
    int stepReverse = -1, rollCount = 0, rollType = 0;

    // Portion and playback (absolute sample indices into the sound's audio)
    float portionLength = 0.0f;
    int start = 0, end = 0;
    float position = 0.0f;
    float positionScale = 0.1f;
    bool reverse = false, rollOn = false, muted = false, active = false, newNote = false;
    float rollFactor = 1.0f, invert = 1.0f, duration2 = 0.0f;
    int delayCounter = 0;
    bool delayPending = true;
    float perVoice[4] {};
    float alternate = 0.5f;

    juce::SmoothedValue<float> pitchRatio { 1.0f }, level { 1.0f }, velocityGain { 1.0f }, chokeFade { 1.0f }, rollGain { 1.0f },
        sendA { 0.0f }, sendB { 0.0f };
    SamplerVoiceCore core;

    // Inserts, in the track's order (0 tilt, 1 compressor, 2 lo-fi, 3 ring modulator)
    TiltEq tilt;
    CompressorFx compressor;
    LofiFx lofi;
    ZvRingMod ringMod;
    bool tiltOn = false, compressorOn = false, lofiOn = false, ringModOn = false;
    int order[4] { 0, 1, 2, 3 };

    // The modulation set: two of each kind of source
    ZvLfoEngine lfo1, lfo2;
    TdLfoEngine lfo2d1, lfo2d2;
    SahEngine sah1, sah2;
    EnvEngine env1, env2;
    bool sourcesHeld = false;

    static constexpr std::array<float, 8> fadeOutFactors { 0.0f, 0.3f, 0.548f, 0.67f, 0.7405f, 0.7865f, 0.818f, 0.843f };
    static constexpr std::array<float, 8> fadeInFactors { 0.0f, 3.34f, 1.825f, 1.49f, 1.35f, 1.27f, 1.22f, 1.186f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GridMode_SamplerVoice)
};

//==================================================================================================
/** The grid sampler: 16 voices and 16 sounds in track order, a choke group per track. */
class GridMode_SamplerEngine : public juce::Synthesiser
{
public:
    static constexpr int numTracks = MasterData::numGridTracks;
    static constexpr int numSlots = 8;
    static constexpr int firstNote = 36;
    using SlotViews = std::array<juce::dsp::AudioBlock<float>, numSlots>;

    explicit GridMode_SamplerEngine (MasterData& data);

    void prepare (const juce::dsp::ProcessSpec& spec);
    void attachState (juce::ValueTree root);

    void setSampleSlot (int slot, juce::dsp::AudioBlock<float> view);
    void setSampleSlots (const SlotViews& slots);
    /** Copies the portion start..start + |end - start| (fractions of the slot's length, each
        limited to 0..1) of a slot into a track's sound, at most 30 s, and clears the track
        voice's note; nothing when the slot is empty or the portion has no length. */
    void updateTrackSound (int track, int slot, double start, double end);

    void setSendBlock (juce::dsp::AudioBlock<float> block);
    void setInsertBlocks (juce::dsp::AudioBlock<float> block);

    /** Starts a track's note: the other sounding tracks of its choke group fade out over 10 ms;
        a retrigger of the same track stops its note at once. */
    void noteOn (int midiChannel, int midiNoteNumber, float velocity) override;

    GridMode_SamplerVoice* getTrackVoice (int track) const noexcept;
    int getTrackSoundLength (int track);
    float getTrackSoundSample (int track, int channel, int index);

private:
    MasterData& data;
    std::mutex soundLock; // the slot table, the prepared rate and block size, the sounds' audio
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    SlotViews slotViews {};
    juce::AudioBuffer<float> silence { 2, 100 };
    juce::CachedValue<float> cachedMaster;
    std::array<GridMode_SamplerVoice*, numTracks> trackVoices {};
    std::array<GridMode_SamplerSound*, numTracks> trackSounds {};

    JUCE_DECLARE_NON_COPYABLE (GridMode_SamplerEngine)
};
