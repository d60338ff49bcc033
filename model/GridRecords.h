#pragma once

// Records of the grid sequencer: one per grid pattern and one per grid track. This edition
// keeps them live from the state tree, but no engine that makes sound reads them.

#include "model/CompressorMeterSink.h"
#include "model/SamplerFxData.h"

#include <juce_core/juce_core.h>

struct GridNoteBlock
{
    int start = 0;
    int end = 0;
};

struct GridPatternRecord
{
    static constexpr int numTracks = 16;
    static constexpr int numSteps = 32;
    static constexpr int numStepFlags = 11;

    GridPatternRecord();

    juce::Array<GridNoteBlock> noteBlocks[numTracks];
    RelaxedAtomic<bool> stepFlags[numTracks][numStepFlags] {};
    RelaxedAtomic<float> velocity[numTracks][numSteps];
    RelaxedAtomic<float> chance[numTracks][numSteps];
    RelaxedAtomic<float> reverse[numTracks][numSteps];
    RelaxedAtomic<int> selectorY[numTracks][numSteps] {};
    RelaxedAtomic<int> roll[numTracks][numSteps] {};
    RelaxedAtomic<int> selectorX[numTracks][numSteps] {};
    RelaxedAtomic<float> tune[numTracks][numSteps] {};
    RelaxedAtomic<float> pan[numTracks][numSteps] {};
    RelaxedAtomic<float> cutoff[numTracks][numSteps];
    RelaxedAtomic<float> startPos[numTracks][numSteps];
    RelaxedAtomic<float> trigDelay[numTracks][numSteps];
    RelaxedAtomic<float> sendDelay[numTracks][numSteps] {};
    RelaxedAtomic<float> sendReverb[numTracks][numSteps] {};
    RelaxedAtomic<int> lastStep[numTracks];
    RelaxedAtomic<int> stepSettingB[numTracks] {};
    RelaxedAtomic<bool> mute[numTracks] {};
    RelaxedAtomic<int> soloTrack = -1;

    /** The float array of grid array letter M..W (not P), or nullptr. */
    RelaxedAtomic<float> (*floatArray (char letter) noexcept)[numSteps];

private:
    JUCE_DECLARE_NON_COPYABLE (GridPatternRecord)
};

struct GridLfoSource
{
    RelaxedAtomic<bool> a = false;
    RelaxedAtomic<int> b = 0;
    RelaxedAtomic<bool> c = false;
    RelaxedAtomic<int> d = 0;
    RelaxedAtomic<bool> e = false;
    RelaxedAtomic<bool> f = false;
    RelaxedAtomic<bool> g = false;
    RelaxedAtomic<bool> h = false;
    RelaxedAtomic<int> j = 8;
    RelaxedAtomic<float> i = 0.3f;
    RelaxedAtomic<float> k = 0.0f;
    RelaxedAtomic<float> l = 0.5f;
    RelaxedAtomic<float> m = 0.0f;
    RelaxedAtomic<float> n = 1.0f;
    RelaxedAtomic<float> phaseOut = 0.0f; // written by the source: its phase after a block

    void setField (char field, float v) noexcept;
};

struct Grid2dLfoSource
{
    RelaxedAtomic<bool> a = false;
    RelaxedAtomic<int> b = 0;
    RelaxedAtomic<bool> c = false;
    RelaxedAtomic<int> d = 0;
    RelaxedAtomic<int> f = 8;
    RelaxedAtomic<float> e = 0.3f;
    RelaxedAtomic<float> g = 0.0f;
    RelaxedAtomic<float> h = 1.0f;
    RelaxedAtomic<int> reserved[2] {};
    RelaxedAtomic<float> lastX = 0.0f, lastY = 0.0f; // written by the source: its last point

    void setField (char field, float v) noexcept;
};

struct GridSahSource
{
    RelaxedAtomic<bool> a = false;
    RelaxedAtomic<bool> b = false;
    RelaxedAtomic<int> c = 0;
    RelaxedAtomic<bool> d = false;
    RelaxedAtomic<bool> e = false;
    RelaxedAtomic<int> g = 8;
    RelaxedAtomic<float> f = 0.3f;
    RelaxedAtomic<float> h = 0.0f;
    RelaxedAtomic<float> i = 1.0f;
    RelaxedAtomic<int> reserved[3] {};
    RelaxedAtomic<float> phaseOut = 0.0f, valueOut = 0.0f; // written by the source

    void setField (char field, float v) noexcept;
};

struct GridEnvSource
{
    RelaxedAtomic<bool> a = false;
    RelaxedAtomic<float> b = 0.0f;
    RelaxedAtomic<float> c = 0.0f;
    RelaxedAtomic<float> d = 0.5f;

    void setField (char field, float v) noexcept;
};

/** What the grid's LED row shows: a flag raised when a grid track has moved to a new step, and
    each track's current step (negative while it shows none). The reader clears the flag. Nothing
    writes it in this edition, which runs no grid engine. */
struct GridStepDisplayRecord
{
    static constexpr int numTracks = 16;

    GridStepDisplayRecord() noexcept
    {
        for (auto& s : currentSteps)
            s = -1;
    }

    RelaxedAtomic<bool> newStep = false;
    RelaxedAtomic<int> currentSteps[numTracks];

    JUCE_DECLARE_NON_COPYABLE (GridStepDisplayRecord)
};

struct GridTrackRecord
{
    GridTrackRecord() = default;

    RelaxedAtomic<float> rangeLow = 0.0f;
    RelaxedAtomic<float> rangeHigh = 1.0f;
    ModulatedValue soundE, soundF, soundG, soundX;
    RelaxedAtomic<int> intJ = 0;
    RelaxedAtomic<int> chokeGroup = 0; // A_{T}_s
    RelaxedAtomic<bool> reserved = false;
    // The display filter: a ready byte, set once six new coefficients are stored (a display
    // copies them and clears it), and the coefficients. Nothing stores any in this edition.
    RelaxedAtomic<bool> filterCoefficientsReady = false;
    RelaxedAtomic<float> filterCoefficients[6] { 0.4012064f, 0.8024128f, 0.4012064f, 0.78505343f, -0.18022783f, 0.0f };
    ModulatedValue soundH { 1.0f }, soundI, soundQ, soundR, soundO { 0.5f }, soundP { 0.5f }, soundK, soundL { 0.7f }, soundM { 0.3f },
        soundN;
    RelaxedAtomic<bool> flagV = false, flagT = false, flagU = false;
    SamplerFxData trackFx;
    CompressorMeterBuffer compressorMeter; // the track compressor's meter; nothing writes it in this edition
    GridLfoSource lfo[2];
    Grid2dLfoSource lfo2d[2];
    GridSahSource sampleAndHold[2];
    GridEnvSource envelope[2];

    /** The sound value of field letter e..x that is a modulated value, or nullptr. */
    ModulatedValue* soundValue (char letter) noexcept;

    JUCE_DECLARE_NON_COPYABLE (GridTrackRecord)
};
