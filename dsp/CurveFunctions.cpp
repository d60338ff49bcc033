/*
 * Evaluates a family of numbered transfer curves straight from their formulas. One switch picks
 * the formula for a slot and the other gives that slot's size and input range, so a new or changed
 * curve has to be kept in step in both. The helpers before them hold shapes that several slots
 * scale or flip. Nothing is stored between calls, so the result depends on the arguments alone.
 */
#include "dsp/CurveFunctions.h"

#include <cmath>

double exponentialCurve20 (double x) noexcept
{
    // Uses the same Pade approximation as exponentialCurve20f; std::exp would part from it near x
    // = 1, where the approximation ends about 0.001 short.
    const double e = juce::dsp::FastMathApproximations::exp (std::log (20.0) * x);
    return (e - 1.0) / 19.0;
}

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;

/** base^x - 1 computed as exp (ln (base) x) - 1, in single precision. */
float powMinusOne (float base, float x) noexcept
{
    return std::exp (std::log (base) * x) - 1.0f;
}

/** (2^(k x) - 1) / (2^k - 1): 0 to 1, slow first for k > 0, fast first for k < 0. */
float powerOfTwoRamp (float k, float x) noexcept
{
    return (std::pow (2.0f, k * x) - 1.0f) / (std::pow (2.0f, k) - 1.0f);
}

/** Track level law: 1.429 x up to 0.7 (0.7 gives about 1, 0 dB), then linear to 2 at 1. */
float trackGain (float x) noexcept
{
    return x <= 0.7f ? 1.429f * x : (x - 0.7f) / 0.3f + 1.0f;
}

// 0 at both ends and 1 at x = 0.5. An exponent above 1 narrows the hump, one below 1 widens it: at
// x = 0.25 the base is 0.5, so 1.9 gives 0.27 and 0.19 gives 0.88.
float raisedCosineHump (float x, float exponent) noexcept
{
    return std::pow ((1.0f - std::cos (2.0f * pi * x)) * 0.5f, exponent);
}

/** Window with raised-cosine edges over the first and the last tenth, 1 in between.
        The falling edge mirrors the rising one, so the window is continuous and ends at 0. */
float edgeWindow (float x) noexcept
{
    if (x < 0.1f)
        return (std::cos (pi * (x / 0.1f - 1.0f)) + 1.0f) * 0.5f;

    if (x < 0.9f)
        return 1.0f;

    return (std::cos (pi * (x - 0.9f) / 0.1f) + 1.0f) * 0.5f;
}

float tailSteps (float x) noexcept
{
    if (x < 0.9f)
        return 1.0f;

    // Truncation makes a staircase falling 0.04 per 1/256 of x: 0.95 gives 243 - 230 = 13 steps,
    // so 0.48. At x = 1 the 26 steps would give -0.04, hence the floor at 0.
    const auto steps = juce::jmax (0, (int) (256.0f * x) - 230);
    return juce::jmax (0.0f, 1.0f - 0.04f * (float) steps);
}
}

// x is not clamped on entry; a negative x makes the fractional powers of slots 14 and 21 NaN.
float SyncCurves::evaluate (int slot, float x) noexcept
{
    switch (slot)
    {
        case 0: return powMinusOne (300.0f, x) / 299.0f * 19.99f + 0.01f;
        case 1: return powMinusOne (300.0f, x) / 299.0f * 9.99f + 0.01f;
        case 2: return powMinusOne (300.0f, x) / 299.0f * 63.99f + 0.01f;
        case 3: return powMinusOne (600.0f, x) / 599.0f * 0.4999f + 0.0001f;
        case 4: return powMinusOne (600.0f, x) / 599.0f * 0.995f + 0.005f;
        case 5: return 1.0f - x;
        case 6: return 1.0f - powerOfTwoRamp (-5.3f, x);
        case 7: return 1.0f - powerOfTwoRamp (5.3f, x);
        case 8: return x;
        case 9: return powerOfTwoRamp (5.3f, x);
        case 10: return powerOfTwoRamp (-5.3f, x);

        case 11:
        {
            // The sign restores what squaring loses, so the curve keeps rising through 0: -1 gives
            // 0, -0.5 gives 0.375, 0 gives 0.5.
            const float s = x >= 0.0f ? 1.0f : -1.0f;
            return (s * x * x + 1.0f) * 0.5f;
        }

        case 12: return std::sqrt (juce::jmax (0.0f, x));

        case 13:
        {
            if (x == 0.5f)
                return 1.0f;

            const float t = x < 0.5f ? 1.0f - std::pow (2.0f * x, 3.0f) : std::pow (2.0f * x - 1.0f, 3.0f);
            return t * 0.6633333f + 0.67f;
        }

        case 14: return std::pow (x, 1.8f);
        case 15: return 3.0f * x * x - 2.0f * x * x * x;
        case 16: return powMinusOne (300.0f, x) / 299.0f;
        case 17: return exponentialCurve20f (x);
        case 18: return powMinusOne (6.0f, x) / 5.0f * 0.375f + 0.005f;

        case 19:
        {
            if (x < 0.0001f)
                return 0.0f;

            const float g = trackGain (x);
            return (g > 0.0f && 20.0f * std::log10 (g) > -100.0f) ? g : 0.0f;
        }

        case 20: return std::exp (std::log (20.0f) + (std::log (22000.0f) - std::log (20.0f)) * x);

        case 21:
        {
            const float c = 3.0f * std::pow (x, 1.27f) - 2.0f * std::pow (x, 1.98f);
            // The difference overshoots 1 shortly before the end (about 1.004 at x = 0.95), so the
            // limit also flattens the top.
            return juce::jlimit (0.0f, 0.99998f, c);
        }

        case 22: return edgeWindow (x);
        case 23: return tailSteps (x);
        case 24: return raisedCosineHump (x, 1.9f);
        case 25: return raisedCosineHump (x, 0.19f);
        // Whole powers of two, from 2 at x = 0 through 256 at 0.5 to 65536 at 1.
        case 26: return std::pow (2.0f, std::floor (x * 15.5f + 1.0f));
        case 27: return exponentialCurve20f (x) * 44000.0f + 100.0f;

        case 28:
        {
            if (x < 0.001f)
                return 0.0f;

            // Ends at 1.995262, which is +6 dB, where slot 19 ends at 2.
            return x <= 0.7f ? 1.429f * x : (x - 0.7f) * 0.995262f / 0.3f + 1.0f;
        }

        default: return 0.0f;
    }
}

SyncCurves::SlotShape SyncCurves::shapeOf (int slot) noexcept
{
    switch (slot)
    {
        // Slot 11 alone takes signed input, matching its sign test in evaluate.
        case 11: return { 128, -1.0f, 1.0f };
        case 20:
        case 22:
        case 23:
        case 24:
        case 25: return { 256, 0.0f, 1.0f };
        default: return { 128, 0.0f, 1.0f };
    }
}
