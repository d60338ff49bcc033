#pragma once

// Hosting helpers shared by the host tests and the command-line tools: loading a built plug-in
// file through JUCE's hosting formats, a scripted transport, block rendering, and the state
// containers that each format wraps around the plug-in's own state blob.
// Everything here runs on the message thread (the program's main thread).

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <vector>

namespace zhost
{

enum class PluginKind
{
    vst3,
    vst2
};

const char* kindName (PluginKind);

/** ".vst3" bundles are VST3; anything else (a ".so") is taken as VST2. */
PluginKind kindOfFile (const juce::File&);

//==================================================================================================
/** Loads plug-in files as a host does: a description from the format's scan, then instances. */
class PluginLoader
{
public:
    PluginLoader();

    /** Scans `file` with the format that fits it; fills `description` or returns the error. */
    juce::Result describe (const juce::File& file, juce::PluginDescription& description);

    /** A new instance on the message thread; nullptr with `error` filled on failure. */
    std::unique_ptr<juce::AudioPluginInstance> create (const juce::PluginDescription& description, double sampleRate, int blockSize,
                                                       juce::String& error);

    /** describe + create in one step. */
    std::unique_ptr<juce::AudioPluginInstance> load (const juce::File& file, double sampleRate, int blockSize, juce::String& error);

private:
    juce::AudioPluginFormatManager formats;
    std::vector<juce::PluginDescription> cache; // descriptions by file, scanned once
};

//==================================================================================================
/** A transport that a test scripts: tempo, play state, optional loop; the position advances by
    each rendered block. */
class ScriptedPlayHead : public juce::AudioPlayHead
{
public:
    struct Script
    {
        double bpm = 120.0;
        bool playing = true;
        double startPpq = 0.0;
        bool looping = false;
        double loopStartPpq = 0.0;
        double loopEndPpq = 4.0;
        int numerator = 4;
        int denominator = 4;
    };

    ScriptedPlayHead (Script, double sampleRate);

    juce::Optional<PositionInfo> getPosition() const override;

    /** Moves the position on by a block of `numSamples` (when playing), wrapping in the loop. */
    void advance (int numSamples);

    double getPpq() const noexcept { return ppq; }

private:
    Script script;
    double sampleRate;
    double ppq;
    juce::int64 samplesPlayed = 0;
};

//==================================================================================================
struct RenderOptions
{
    int numSamples = 48000;
    /** Block sizes used in turn (each at most the prepared block size); empty: the prepared size. */
    std::vector<int> blockPattern;
    /** Feed the plug-in a note-on / note-off pair in every block, as a host with a MIDI clip would. */
    bool feedNotes = false;
    /** Called before each block with its index, e.g. to automate parameters as a host does. */
    std::function<void (int)> beforeBlock;
    /** Above 0: each block waits for its time at this sample rate, as a host's real-time audio
        thread does; 0 renders as fast as possible, as a host's offline export does. */
    double pacedRate = 0.0;
};

struct RenderResult
{
    juce::AudioBuffer<float> audio; // 2 channels, numSamples
    int midiEventsReturned = 0;     // events the host found in the MIDI buffer after processBlock
    int numOutputChannels = 0;
};

/** Renders from a prepared instance with `playHead` installed; the play head advances per block. */
RenderResult render (juce::AudioPluginInstance&, ScriptedPlayHead&, int preparedBlockSize, const RenderOptions&);

/** Runs the message loop for `milliseconds`, so that timers of host and plug-in get their time. */
void pumpMessages (int milliseconds);

//==================================================================================================
// State containers. A JUCE VST3 host stores the plug-in's IComponent stream (the plug-in's blob
// followed by JUCE's private bypass data) base64 inside "VST3PluginState"; a VST2 host stores an
// "FBCh" chunk bank. The plug-in's own blob is what its getStateInformation returns.

/** The plug-in's own blob inside a host state of format `kind`; empty if it is not one. */
juce::MemoryBlock extractPluginBlob (PluginKind, const juce::MemoryBlock& hostState);

/** What a host state of format `kind` hands to the plug-in's state entry, whole: the VST3
    IComponent stream (the blob and JUCE's private data after it) or the VST2 chunk. */
juce::MemoryBlock extractPluginStream (PluginKind, const juce::MemoryBlock& hostState);

/** A host state of format `kind` that delivers `pluginBlob` to the plug-in as it stands (any
    bytes: a VST3 stream given whole, trailer and all, reaches `IComponent::setState` unchanged).
    `templateState` is a host state of the same instance (VST2 takes its chunk header from it). */
juce::MemoryBlock wrapPluginBlob (PluginKind, const juce::MemoryBlock& pluginBlob, const juce::MemoryBlock& templateState);

/** Whether `data` is already a host state of format `kind`. */
bool isHostState (PluginKind, const juce::MemoryBlock& data);

/** The host state of format `kind` that a state file's bytes stand for: a host state of that
    format as it is; anything else is taken as the plug-in's own blob and wrapped (with
    `templateState`, a host state of the same instance, as wrapPluginBlob takes it). */
juce::MemoryBlock hostStateForFile (PluginKind, const juce::MemoryBlock& fileData, const juce::MemoryBlock& templateState);

/** Why the plug-in would restore nothing from `pluginBlob`, its own blob: empty when the blob is
    a "VC2!" container of a "ZELMO2FREE" element with a child (the state tree), the one form the
    plug-in takes; otherwise what is wrong with it, in words. */
juce::String whyNothingRestores (const juce::MemoryBlock& pluginBlob);

juce::MemoryBlock getState (juce::AudioPluginInstance&);
void setState (juce::AudioPluginInstance&, const juce::MemoryBlock&);

//==================================================================================================
struct Levels
{
    float peak = 0.0f;
    double rms = 0.0;
    bool allFinite = true;
    float minSample = 0.0f;
    float maxSample = 0.0f;
};

/** Levels over every channel, or over `channel` alone when it is 0 or more. */
Levels measure (const juce::AudioBuffer<float>&, int channel = -1);

/** A temporary folder for the files a run writes, one per `name`: made at the first call, the
    same folder for the rest of the run. */
juce::File runFolder (const juce::String& name);

/** Writes a 32-bit float WAV file; returns false with a message on failure. */
juce::Result writeFloatWav (const juce::File&, const juce::AudioBuffer<float>&, double sampleRate);

} // namespace zhost
