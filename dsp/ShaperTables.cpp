/*
 * Samples each of the six curves once, at construction, over 0..1 at numPoints positions, so that
 * the header's shapers only look up and interpolate.
 */
#include "dsp/ShaperTables.h"

#include <cmath>

namespace
{
// The curves are evaluated in single precision, as the tables store them.
float smoothPair (float x, float a, float b)
{
    // At x = 1 this is 3 - 2 = 1 whatever the exponents, which keeps full scale at full scale.
    return 3.0f * std::pow (x, a) - 2.0f * std::pow (x, b);
}
}

ShaperTables::ShaperTables()
{
    table0.initialise ([] (float x) { return smoothPair (x, 2.3f, 3.3f); }, 0.0f, 1.0f, numPoints);
    table1.initialise ([] (float x) { return x * x * x; }, 0.0f, 1.0f, numPoints);
    table2.initialise ([] (float x) { return x * x * x * x; }, 0.0f, 1.0f, numPoints);
    table3.initialise ([] (float x) { return smoothPair (x, 1.6f, 2.4f); }, 0.0f, 1.0f, numPoints);
    table4.initialise ([] (float x) { return smoothPair (x, 3.2f, 4.8f); }, 0.0f, 1.0f, numPoints);
    table5.initialise ([] (float x) { return (std::exp (x * std::log (256.0f)) - 1.0f) / 255.0f; }, 0.0f, 1.0f, numPoints);
}
