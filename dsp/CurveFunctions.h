#pragma once

#include <juce_dsp/juce_dsp.h>

/*  The knob curves shared by the parameter texts, the editor panels and the lookup tables of
    SyncDivisionTable. Pure functions; every one may be called from any thread.              */

// The single-precision curve lives with the other DSP helpers.
#include "dsp/CurveFilterHelpers.h"

/** The double-precision twin of exponentialCurve20f: (E - 1) / 19 with
    E = (1680 + 840a + 180a^2 + 20a^3 + a^4) / (1680 - 840a + 180a^2 - 20a^3 + a^4), a = ln(20) x.
    0.0587 at 0.25, 0.1827 at 0.5, 0.4451 at 0.75, 0.99896 at 1. */
double exponentialCurve20 (double x) noexcept;

/** The 29 curves sampled into the lookup tables of SyncDivisionTable, in slot order.
    All single precision. */
namespace SyncCurves
{
constexpr int numCurves = 29;

/** How one slot is sampled: point count and input range. */
struct SlotShape
{
    int numPoints;
    float minInput;
    float maxInput;
};

/** The value of curve `slot` (0..28) at x; 0 for a slot outside the range. */
float evaluate (int slot, float x) noexcept;

/** Point count (128 or 256) and input range (0..1; slot 11 -1..1) of curve `slot`. */
SlotShape shapeOf (int slot) noexcept;
}
