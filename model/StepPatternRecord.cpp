/*
 * Supplies the starting value of each lane row and fills a new record with it; the pattern reset
 * in StepSamplerData takes its lane values from the same function.
 */
#include "model/StepPatternRecord.h"

float StepPatternValues::initialLaneValue (int row) noexcept
{
    switch (row)
    {
        case laneA:
        case laneB:
        case laneC:
        case laneD:
        case laneH: return 1.0f;
        case laneI: return 0.75f;
        // Covers the unused row 0 and lanes E, F, G, J and K.
        default: return 0.0f;
    }
}

void StepPatternRecord::initialiseSteps() noexcept
{
    for (auto& s : steps)
        s = { 0.0f, 0.0f, 0.0f, 0.0f, -1 };

    for (auto& on : stepSwitches)
        on = true;

    for (int row = 0; row < numLaneRows; ++row)
    {
        auto& lane = laneRows[row];

        // Lanes E and F hold ints; zero has the same bits either way.
        lane.fillValues (initialLaneValue (row));
        lane.fillSecondValues (0);
    }
}
