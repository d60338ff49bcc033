/*
 * Fills the shared curve tables once in the constructor, so that later lookups only read, and
 * turns a tempo division into a rate or a length by plain arithmetic. The two conversions number
 * their divisions in opposite directions, so an index for one doesn't fit the other.
 */
#include "dsp/SyncDivisionTable.h"

namespace
{
float lengthFactorForType (int type) noexcept
{
    if (type == 1)
        return 0.666667f;

    if (type == 2)
        return 1.5f;

    return 1.0f;
}
}

SyncDivisionTable::SyncDivisionTable()
    : divisionNames { "128/1", "64/1", "32/1", "16/1", "8/1", "4/1", "2/1", "1/1", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64" }
{
    for (int slot = 0; slot < numTables; ++slot)
    {
        const auto shape = SyncCurves::shapeOf (slot);
        tables[(size_t) slot].initialise ([slot] (float x) { return SyncCurves::evaluate (slot, x); }, shape.minInput, shape.maxInput,
                                          (size_t) shape.numPoints);
    }
}

juce::String SyncDivisionTable::divisionName (int index, int type) const
{
    auto name = divisionNames[(size_t) juce::jlimit (0, numDivisionNames - 1, index)];

    if (type == 1)
        return name + "T";

    if (type == 2)
        return name + "D";

    return name;
}

float syncDivisionToHz (int division, int type, float tempo) noexcept
{
    if (! juce::isPositiveAndBelow (division, 15))
        return 1.0f;

    // Each step up halves the length: division 9 gives 2^-2 = 0.25 bar, which at 120 BPM is 0.5 s,
    // so 2 Hz.
    const float bars = std::exp2 ((float) (7 - division));
    return 1.0f / ((60.0f / tempo) * 4.0f * bars * lengthFactorForType (type));
}

float syncDivisionToTime (int division, int type, float reciprocalTempo) noexcept
{
    static constexpr float factors[] = { 1.875f, 3.75f, 7.5f, 15.0f, 30.0f, 60.0f, 120.0f, 240.0f, 480.0f, 960.0f };

    if (! juce::isPositiveAndBelow (division, 10))
        return 0.0f;

    // Division 5 at 120 BPM: 60 x 1 / 120 = 0.5 s, or 0.75 s dotted.
    return factors[division] * lengthFactorForType (type) * reciprocalTempo;
}
