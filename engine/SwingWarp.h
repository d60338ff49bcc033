#pragma once

#include "dsp/SyncDivisionTable.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

/** Warps the 16-step cycle phase for shuffle. The 16 steps form 8 pairs; with a swing point
    p (in steps) the first step of each pair lasts p steps and the second 2 - p, while the pair
    boundaries stay put. The warp is a 512-point table, rebuilt only when p changes, so the
    audio thread never allocates. */
class SwingWarp
{
public:
    static constexpr int numPoints = 512;
    static constexpr int numSteps = 16;

    SwingWarp();

    /** amount: the clock shuffle, -1..1 (0 = none). Rebuilds the table when the swing point
        changes. */
    void setAmount (float amount) noexcept;
    void rebuildTable() noexcept;
    /** Warps the first n phases (0..1) of channel 0 in place. */
    void warpBlock (juce::dsp::AudioBlock<float> block, int n) const noexcept;

    float warp (float phase) const noexcept;
    float getSwingPoint() const noexcept { return swingPoint; }

private:
    static constexpr int shuffleTable = 11; // (sign(x) x^2 + 1) / 2 over -1..1

    juce::SharedResourcePointer<SyncDivisionTable> divisionTable;

    float swingPoint = 1.0f;
    float lastSwingPoint = 0.0f;
    float segmentStart = 0.0f, segmentMiddle = 1.0f, segmentEnd = 2.0f;
    bool interpolate = true;
    std::array<float, numPoints + 1> table {};
    float lookupScale = (float) (numPoints - 1);
    float swingMin = 0.51f, swingMax = 1.49f;
};
