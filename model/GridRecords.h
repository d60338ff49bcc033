#pragma once

// Records of the grid sequencer: one per grid pattern and one per grid track. This edition
// keeps them live from the state tree, but no engine that makes sound reads them.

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
    bool stepFlags[numTracks][numStepFlags] {};
    float velocity[numTracks][numSteps];
    float chance[numTracks][numSteps];
    float reverse[numTracks][numSteps];
    int selectorY[numTracks][numSteps] {};
    int roll[numTracks][numSteps] {};
    int selectorX[numTracks][numSteps] {};
    float tune[numTracks][numSteps] {};
    float pan[numTracks][numSteps] {};
    float cutoff[numTracks][numSteps];
    float startPos[numTracks][numSteps];
    float trigDelay[numTracks][numSteps];
    float sendDelay[numTracks][numSteps] {};
    float sendReverb[numTracks][numSteps] {};
    int lastStep[numTracks];
    int stepSettingB[numTracks] {};
    bool mute[numTracks] {};
    int soloTrack = -1;

    /** The float array of grid array letter M..W (not P), or nullptr. */
    float (*floatArray (char letter) noexcept)[numSteps];

private:
    JUCE_DECLARE_NON_COPYABLE (GridPatternRecord)
};

struct GridLfoSource
{
    bool a = false; int b = 0; bool c = false; int d = 0;
    bool e = false; bool f = false; bool g = false; bool h = false;
    int j = 8; float i = 0.3f; float k = 0.0f; float l = 0.5f; float m = 0.0f; float n = 1.0f;

    void setField (char field, float v) noexcept;
};

struct Grid2dLfoSource
{
    bool a = false; int b = 0; bool c = false; int d = 0;
    int f = 8; float e = 0.3f; float g = 0.0f; float h = 1.0f;
    int reserved[2] {};

    void setField (char field, float v) noexcept;
};

struct GridSahSource
{
    bool a = false; bool b = false; int c = 0; bool d = false; bool e = false;
    int g = 8; float f = 0.3f; float h = 0.0f; float i = 1.0f;
    int reserved[3] {};

    void setField (char field, float v) noexcept;
};

struct GridEnvSource
{
    bool a = false; float b = 0.0f; float c = 0.0f; float d = 0.5f;

    void setField (char field, float v) noexcept;
};

struct GridTrackRecord
{
    GridTrackRecord() = default;

    float rangeLow = 0.0f;
    float rangeHigh = 1.0f;
    ModulatedValue soundE, soundF, soundG, soundX;
    int intJ = 0;
    int chokeGroup = 0;     // A_{T}_s
    bool reserved = false;
    float filterCoefficients[6] { 0.4012064f, 0.8024128f, 0.4012064f, 0.78505343f, -0.18022783f, 0.0f };
    ModulatedValue soundH { 1.0f }, soundI, soundQ, soundR, soundO { 0.5f }, soundP { 0.5f },
                   soundK, soundL { 0.7f }, soundM { 0.3f }, soundN;
    bool flagV = false, flagT = false, flagU = false;
    SamplerFxData trackFx;
    GridLfoSource lfo[2];
    Grid2dLfoSource lfo2d[2];
    GridSahSource sampleAndHold[2];
    GridEnvSource envelope[2];

    /** The sound value of field letter e..x that is a modulated value, or nullptr. */
    ModulatedValue* soundValue (char letter) noexcept;

    JUCE_DECLARE_NON_COPYABLE (GridTrackRecord)
};
