/*
 * Computes modulation signals from phases: LFO waveforms in place, a one-pole smoother, and X/Y
 * points on six curves. The block and single-point curve functions share tdPoint(), so they agree.
 * Only the smoother keeps state between calls; the rest depends on its arguments alone.
 */
#include "dsp/ModulationShapes.h"

#include <cmath>

namespace modulation_shapes
{
constexpr float twoPi = 6.2831855f;
constexpr float pi = 3.1415927f;
}

//==================================================================================================
float LfoWaveRenderer::value (int shape, float p) noexcept
{
    switch (shape)
    {
        // The 0.75 shift starts the sine at its trough: p = 0 gives 0, p = 0.5 gives 1.
        case 0: return 0.5f + 0.5f * std::sin (modulation_shapes::twoPi * (p + 0.75f));
        case 1:
        {
            const auto u = 2.0f * p;
            return u > 1.0f ? 2.0f - u : u;
        }
        case 2: return p;
        // An S-curve: the exponential keeps the denominator above 0, and the value goes from 0 at
        // p = 0 through 0.30 at p = 0.43 to about 0.997 at p = 1.
        case 3: return p / (p + std::exp (4.3f - 10.0f * p));
        // Rises to 0.65 at p = 0.35, dips to 0.35 at p = 0.65, then climbs to 1, with the pieces
        // meeting at both joints.
        case 4: return p < 0.35f ? 1.85714f * p : (p < 0.65f ? 1.0f - p : 1.85714f * p - 0.85714f);
        case 5: return p >= 0.5f ? 1.0f : 0.0f;
        case 6: return p > 2.0f / 3.0f ? 1.0f : (p > 1.0f / 3.0f ? 0.5f : 0.0f);
        case 7: return p > 0.75f ? 1.0f : (p > 0.5f ? 2.0f / 3.0f : (p > 0.25f ? 1.0f / 3.0f : 0.0f));
        default: return p;
    }
}

void LfoWaveRenderer::render (juce::dsp::AudioBlock<float> block, int shape, bool invert) noexcept
{
    if (! juce::isPositiveAndBelow (shape, 8) || block.getNumChannels() == 0)
        return;

    auto* x = block.getChannelPointer (0);
    const auto n = block.getNumSamples();
    for (size_t i = 0; i < n; ++i)
    {
        const auto v = value (shape, x[i]);
        x[i] = invert ? 1.0f - v : v;
    }
}

//==================================================================================================
void OnePoleSmoother::setTime (float seconds) noexcept
{
    // Uses the rate held now, so setSampleRate() goes first; 5 ms at 44100 Hz gives a = 0.972 and
    // b = 0.028.
    if (seconds > 0.000001f)
    {
        a = std::exp (-6.2831855f / (seconds * sampleRate));
        b = 1.0f - a;
    }
    else
    {
        // With both weights 0, processBlock() would write zeros rather than pass the input, so
        // test isActive() before running it.
        a = b = 0.0f;
    }
}

void OnePoleSmoother::processBlock (juce::dsp::AudioBlock<float> block, int numSamples) noexcept
{
    if (block.getNumChannels() == 0)
        return;

    auto* x = block.getChannelPointer (0);
    const auto n = juce::jmin ((size_t) juce::jmax (0, numSamples), block.getNumSamples());
    for (size_t i = 0; i < n; ++i)
    {
        y = y * a + x[i] * b;
        x[i] = y;
    }
    // Ends a decay at exactly 0 before the state can turn denormal.
    if (std::abs (y) <= 0.00000001f)
        y = 0.0f;
}

//==================================================================================================
float tdLfoShapeScale (int shape) noexcept
{
    switch (shape)
    {
        case 0: return 3.14f;
        case 1:
        case 2:
        case 4: return modulation_shapes::pi;
        case 3: return modulation_shapes::twoPi;
        case 5: return 0.5f * modulation_shapes::pi;
        default: return 0.0f;
    }
}

namespace modulation_shapes
{
static void tdPoint (int shape, float phase, float p, float& outX, float& outY) noexcept
{
    // In most shapes p shifts the phase forwards in X and backwards in Y, which skews the curve.
    const auto g = twoPi * phase;
    switch (shape)
    {
        case 0:
            outX = std::sin (g + p);
            outY = std::sin (2.0f * g);
            break;
        case 1:
            outX = std::pow (std::cos (g + p), 3.0f);
            outY = std::pow (std::sin (g - p), 3.0f);
            break;
        case 2:
            outX = 0.666667f * std::cos (g + p) + 0.333333f * std::cos (-2.000003f * g);
            outY = 0.666667f * std::sin (g - p) + 0.333333f * std::sin (-2.000003f * g);
            break;
        case 3:
        {
            // r runs from 1 down to -0.4, and its negative part draws the inner loop.
            const auto r = (float) (0.7 * (double) std::cos (g) + (double) 0.3f);
            outX = r * std::cos (g + p);
            outY = r * std::sin (g - p);
            break;
        }
        case 4:
            outX = std::cos (g + p);
            outY = std::sin (g - p);
            break;
        case 5:
            outX = 0.8f * std::cos (g + p) - 0.2f * std::cos (4.0f * g);
            outY = 0.8f * std::sin (g - p) - 0.2f * std::sin (4.0f * g);
            break;
        default: break;
    }
}
}

void renderTdLfoShape (int shape, float* x, float* y, const float* phase, int count) noexcept
{
    if (! juce::isPositiveAndBelow (shape, 6))
        return;
    for (int i = 0; i < count; ++i)
    {
        float outX = 0.0f, outY = 0.0f;
        // phase[i] and y[i] are passed by value before the results are stored, which lets x share
        // the phase array.
        modulation_shapes::tdPoint (shape, phase[i], y[i], outX, outY);
        x[i] = outX;
        y[i] = outY;
    }
}

void tdLfoShapePoint (int shape, float phase, float p, float& x, float& y) noexcept
{
    modulation_shapes::tdPoint (shape, phase, p, x, y);
}
