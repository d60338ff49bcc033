#pragma once

// Pattern states for host renders: a generated slice sample, the plug-in's state blob edited so
// that the first slicer unit plays it from a programmed step pattern, and an onset finder for
// the rendered audio.

#include "HostSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <utility>
#include <vector>

namespace zhost
{

struct PatternSpec
{
    juce::File sample;              // absolute path, named in the state as the unit's sample
    int numSlices = 4;              // equal slices; step s plays slice s % numSlices
    std::array<bool, 16> stepOn {}; // step switches of the current pattern
    /** Also store the track settings that the step editor writes into the step tree as soon as
        it shows unit 1 (the mixer strip's pan, the slice lane's length, direction and clock
        divide, the track edit button), as in a state a user saved; false stores the steps
        alone, as in the state of an instance on which no editor was ever opened. */
    bool editorTrackKeys = true;

    /** Stored patterns: "ptrn" + index children of the step tree with the same slices and
        their own step switches, as a pattern switch leaves them. */
    std::vector<std::pair<int, std::array<bool, 16>>> storedPatterns;

    PatternSpec() { stepOn.fill (true); }

    /** "1011..." (16 characters, '1' or 'x' is on): the step switches. */
    bool setSteps (const juce::String& mask) { return parseSteps (mask, stepOn); }

    /** Stores pattern `index` (0..31, not the current one) with the step switches of `mask`. */
    bool addStoredPattern (int index, const juce::String& mask);

    static bool parseSteps (const juce::String& mask, std::array<bool, 16>& steps);
};

/** The burst sample of `writeBurstSample` (4 slices) at `rate`, written once per run into a
    temporary folder. */
juce::File burstSampleFile (double rate = 48000.0);

/** A stereo 16-bit WAV of `numSlices` slices of `sliceSeconds`: each opens at full level with a
    decaying tone burst of `burstSeconds` that fades to exact silence, and stays silent after it. */
juce::Result writeBurstSample (const juce::File&, double sampleRate, int numSlices, double sliceSeconds = 0.25, double burstSeconds = 0.04);

/** `blob` (the plug-in's own state) with the sample, its slice points, and the steps of the
    current pattern on unit 1 set as `spec` says; empty with `error` filled if `blob` is none. */
juce::MemoryBlock makePatternBlob (const juce::MemoryBlock& blob, const PatternSpec& spec, juce::String& error);

/** `patternBlob` (the plug-in's own state, as makePatternBlob gives it) with `edit` applied to its
    "stepmodetree"; a blob that holds no step tree is a test failure and comes back as it was. */
juce::MemoryBlock withStepTreeEdit (const juce::MemoryBlock& patternBlob, const std::function<void (juce::XmlElement&)>& edit);

/** `patternBlob` (from makePatternBlob) with everything in unit 1's path on: the four insert
    effects (each with its first setting away from its neutral default, so that each audibly
    acts), both sends, and the pan and filter lanes; empty with `error` filled if it holds no
    step tree. */
juce::MemoryBlock withEverythingOn (const juce::MemoryBlock& patternBlob, juce::String& error);

/** Switches the master EQ, compressor and clipper on through their host parameters, as a host's
    automation would; returns the name of a parameter the plug-in lacks, or an empty string. */
juce::String switchMasterChainOn (juce::AudioPluginInstance&);

/** Sample positions where the louder channel (or `channel` alone, when it is 0 or more) rises
    above `threshold` after at least `minSilence` samples below it. */
std::vector<int> findOnsets (const juce::AudioBuffer<float>&, float threshold = 1.0e-5f, int minSilence = 64, int channel = -1);

/** Where the steps that are on should sound: the default clock plays a 16-step cycle per 4/4 bar,
    step s of cycle c at (c + 240 s / 3839.78) cycles, its note one sample later. */
std::vector<double> expectedOnsets (const PatternSpec&, double sampleRate, double bpm, int numSamples);

/** Waits until `plugin` (prepared at `sampleRate` and `blockSize`, a state restored into it whose
    pattern sounds from its first step) plays that state, as a host hears it: renders with the
    transport running from the start of a bar, a short stretch at a time, and runs the message
    loop between the blocks (the plug-in reloads a restored state's samples from its timers),
    until a block is no longer silent. Then it starts the plug-in afresh, as a host does before
    playback (releaseResources, prepareToPlay), and renders `stoppedSeconds` with the transport
    stopped (the step engine's warm-up after a prepare), so that the render that follows starts
    from a fresh transport start with nothing ringing. */
::testing::AssertionResult waitUntilRestoredStatePlays (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize,
                                                        double bpm = 120.0, double stoppedSeconds = 0.6);

/** Two seconds from the start of a bar at `bpm`, rendered by a fresh instance of the VST3 file
    restored to `hostState` (after 0.6 s stopped, as a host runs before the transport starts);
    empty with a test failure when the plug-in does not load. */
juce::AudioBuffer<float> renderSavedBar (PluginLoader&, const juce::MemoryBlock& hostState, double sampleRate, double bpm);

/** Onset times in ms (left channel; the right one must sound the same steps) of the first bar
    that a fresh instance of the VST3 file plays from `hostState`: 0.6 s stopped, then 2 s playing
    at `bpm`. A load failure or channels that differ are reported as test failures. */
std::vector<double> renderedOnsetsMs (PluginLoader&, const juce::MemoryBlock& hostState, double sampleRate, double bpm);

/** The "mastertree" of the VST3 host state's plug-in blob, and its "stepmodetree" (invalid trees
    when the state holds none). */
juce::ValueTree savedMasterTree (const juce::MemoryBlock& hostState);
juce::ValueTree savedStepTree (const juce::MemoryBlock& hostState);

/** The pixel of `area` that stands out most from the area's first pixel (the slot's ground). */
juce::Colour mostDistinct (const juce::Image&, juce::Rectangle<int> area);

} // namespace zhost
