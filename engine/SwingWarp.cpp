/*
 * Bends a 0..1 cycle phase so that the second step of each pair starts late or early. setAmount
 * turns the shuffle into a swing point, rebuildTable draws the matching curve, and warp reads it
 * for each phase.
 */
#include "engine/SwingWarp.h"

#include <cmath>

SwingWarp::SwingWarp()
{
    rebuildTable();
}

void SwingWarp::setAmount (float amount) noexcept
{
    const auto e = divisionTable->lookup (shuffleTable, juce::jlimit (-1.0f, 1.0f, amount));
    // Exactly 0.5 maps straight to 1, so float rounding cannot leave a trace of swing; e = 1 gives
    // 1.49.
    swingPoint = e == 0.5f ? 1.0f : swingMin + (swingMax - swingMin) * e;

    if (swingPoint != lastSwingPoint)
    {
        lastSwingPoint = swingPoint;
        rebuildTable();
    }
}

void SwingWarp::rebuildTable() noexcept
{
    const auto p = swingPoint;
    const auto pairs = (float) (numSteps / 2);

    for (int i = 0; i < numPoints; ++i)
    {
        const auto x = (float) i / (float) (numPoints - 1) * pairs; // position in pairs
        const auto pair = std::floor (x);
        const auto u = 2.0f * (x - pair); // 0..2 steps into the pair
        // With p = 1.2, u = 0.6 gives 0.5 and u = 1.6 gives 1.5. As p stays within 0.51..1.49,
        // neither divisor reaches zero.
        const auto y = u < p ? (u / p) * (segmentMiddle - segmentStart) : segmentMiddle + (u - p) / (segmentEnd - p);
        table[(size_t) i] = (y + 2.0f * pair) / (float) numSteps;
    }

    // Keeps i + 1 inside the array at phase 1, where frac is 0 and point 511 already holds 1.
    table[(size_t) numPoints] = table[0];
}

float SwingWarp::warp (float phase) const noexcept
{
    const auto pos = juce::jlimit (0.0f, lookupScale, phase * lookupScale);
    if (! interpolate)
        return table[(size_t) pos];

    const auto i = juce::jmin ((int) pos, numPoints - 1);
    const auto frac = pos - (float) i;
    return table[(size_t) i] + frac * (table[(size_t) i + 1] - table[(size_t) i]);
}

void SwingWarp::warpBlock (juce::dsp::AudioBlock<float> block, int n) const noexcept
{
    if (n <= 0 || block.getNumChannels() == 0)
        return;

    auto* data = block.getChannelPointer (0);
    for (int k = 0; k < n; ++k)
        data[k] = warp (data[k]);
}
