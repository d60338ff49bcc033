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
        case 0: return 0.5f + 0.5f * std::sin (modulation_shapes::twoPi * (p + 0.75f));
        case 1: { const auto u = 2.0f * p; return u > 1.0f ? 2.0f - u : u; }
        case 2: return p;
        case 3: return p / (p + std::exp (4.3f - 10.0f * p));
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
    if (seconds > 0.000001f)
    {
        a = std::exp (-6.2831855f / (seconds * sampleRate));
        b = 1.0f - a;
    }
    else
    {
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
    if (std::abs (y) <= 0.00000001f)
        y = 0.0f;
}

//==================================================================================================
float tdLfoShapeScale (int shape) noexcept
{
    switch (shape)
    {
        case 0:  return 3.14f;
        case 1:
        case 2:
        case 4:  return modulation_shapes::pi;
        case 3:  return modulation_shapes::twoPi;
        case 5:  return 0.5f * modulation_shapes::pi;
        default: return 0.0f;
    }
}

namespace modulation_shapes
{
    void tdPoint (int shape, float phase, float p, float& outX, float& outY) noexcept
    {
        const auto g = twoPi * phase;
        switch (shape)
        {
            case 0: outX = std::sin (g + p); outY = std::sin (2.0f * g); break;
            case 1: outX = std::pow (std::cos (g + p), 3.0f); outY = std::pow (std::sin (g - p), 3.0f); break;
            case 2: outX = 0.666667f * std::cos (g + p) + 0.333333f * std::cos (-2.000003f * g);
                    outY = 0.666667f * std::sin (g - p) + 0.333333f * std::sin (-2.000003f * g); break;
            case 3:
            {
                const auto r = (float) (0.7 * (double) std::cos (g) + (double) 0.3f);
                outX = r * std::cos (g + p);
                outY = r * std::sin (g - p);
                break;
            }
            case 4: outX = std::cos (g + p); outY = std::sin (g - p); break;
            case 5: outX = 0.8f * std::cos (g + p) - 0.2f * std::cos (4.0f * g);
                    outY = 0.8f * std::sin (g - p) - 0.2f * std::sin (4.0f * g); break;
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
        modulation_shapes::tdPoint (shape, phase[i], y[i], outX, outY);
        x[i] = outX;
        y[i] = outY;
    }
}

void addTdLfoShapeToPath (juce::Path& path, int shape, juce::Rectangle<float> area, float s, float size)
{
    if (! juce::isPositiveAndBelow (shape, 6))
        return;
    const auto p = tdLfoShapeScale (shape) * s;
    float t = 0.0f;
    for (int i = 0; i <= 100; ++i)
    {
        float px = 0.0f, py = 0.0f;
        modulation_shapes::tdPoint (shape, t, p, px, py);
        const auto pointX = area.getX() + area.getWidth() * (px * size * 0.5f + 0.5f);
        const auto pointY = area.getY() + area.getHeight() * (1.0f - (py * size * 0.5f + 0.5f));
        if (i == 0)
            path.startNewSubPath (pointX, pointY);
        else
            path.lineTo (pointX, pointY);
        t += 0.01f;
    }
}

//==================================================================================================
namespace modulation_shapes
{
    float tri (float x) noexcept { return 2.0f * x <= 1.0f ? 2.0f * x : 2.0f - 2.0f * x; }
    float s3 (float x) noexcept
    {
        const auto k = std::pow (0.5f, -2.3f);
        return x < 0.5f ? std::pow (x, 3.3f) * k : 1.0f - std::pow (1.0f - x, 3.3f) * k;
    }
    float s038 (float x) noexcept
    {
        const auto k = std::pow (0.5f, 0.62f);
        return x < 0.5f ? std::pow (x, 0.38f) * k : 1.0f - std::pow (1.0f - x, 0.38f) * k;
    }
    float powSine (int i) noexcept
    {
        const auto t = (i == 1 || i == 98) ? 0.5f : (i == 99 ? 0.0f : 1.0f);
        return t * std::pow (std::sin (pi * (float) i / 100.0f), 0.34482756f);
    }
    float window (float x) noexcept { return 0.425f - 0.5f * std::cos (twoPi * x) + 0.075f * std::cos (2.0f * twoPi * x); }
    float expWindow (int i) noexcept
    {
        return (float) (std::exp (-2.5 * std::abs (99.0 - 2.0 * i) / 99.0) * (1.0 - std::cos (2.0 * juce::MathConstants<double>::pi * i / 99.0)) / 2.0);
    }

    /** A curve over the points x = 0.01..1.00 (`fromOne`) or x = 0..0.99, i = point index. */
    template <typename Curve>
    void sampled (juce::Path& path, bool fromOne, float scale, float left, float widthShare, Curve&& curve)
    {
        path.startNewSubPath (left, 100.0f);
        float x = 0.0f;
        for (int i = 0; i < 100; ++i)
        {
            if (fromOne)
                x += 0.01f;
            else
                x = (float) i * 0.01f;
            const auto v = curve (x, fromOne ? i + 1 : i) * scale;
            path.lineTo (left + widthShare * x * 100.0f, 100.0f * (1.0f - v));
        }
    }

    void topMark (juce::Path& path) { path.addRectangle (50.0f, 0.0f, 0.0f, 0.0f); }
}

CurveShapeSet::CurveShapeSet()
{
    build();
}

void CurveShapeSet::build()
{
    using namespace modulation_shapes;
    paths.clear();
    paths.resize ((size_t) numShapes);
    auto lines = [] (juce::Path& p, std::initializer_list<juce::Point<float>> points)
    {
        auto it = points.begin();
        p.startNewSubPath (*it);
        for (++it; it != points.end(); ++it)
            p.lineTo (*it);
    };
    lines (paths[0], { { 0, 100 }, { 100, 0 } });
    lines (paths[1], { { 0, 100 }, { 50, 70 }, { 100, 0 } });
    lines (paths[2], { { 0, 100 }, { 50, 90 }, { 100, 0 } });
    lines (paths[3], { { 0, 100 }, { 50, 30 }, { 100, 0 } });
    lines (paths[4], { { 0, 100 }, { 50, 10 }, { 100, 0 } });
    lines (paths[5], { { 0, 100 }, { 35, 35 }, { 65, 65 }, { 100, 0 } });
    paths[6].startNewSubPath (0, 100);
    paths[6].quadraticTo (100, 100, 100, 0);
    paths[7].startNewSubPath (0, 100);
    paths[7].quadraticTo (0, 0, 100, 0);
    sampled (paths[8], true, 1.0f, 0.0f, 1.0f, [] (float x, int) { return s3 (x); });
    sampled (paths[9], true, 1.0f, 0.0f, 1.0f, [] (float x, int) { return s038 (x); });
    paths[10].startNewSubPath (0, 100);
    paths[10].quadraticTo (20, 10, 50, 50);
    paths[10].quadraticTo (80, 90, 100, 0);

    // 11..20: one curve, at half height (with the top mark) then at full height.
    struct Curve { bool fromOne; std::function<float (float, int)> f; };
    const Curve curves[] {
        { true, [] (float x, int) { return tri (x); } },
        { true, [] (float x, int) { return std::sin (pi * x); } },
        { false, [] (float, int i) { return powSine (i); } },
        { false, [] (float x, int) { return window (x); } },
        { false, [] (float, int i) { return expWindow (i); } },
    };
    for (int k = 0; k < 5; ++k)
    {
        auto& half = paths[(size_t) (11 + 2 * k)];
        sampled (half, curves[k].fromOne, 0.5f, 0.0f, 1.0f, curves[k].f);
        topMark (half);
        sampled (paths[(size_t) (12 + 2 * k)], curves[k].fromOne, 1.0f, 0.0f, 1.0f, curves[k].f);
    }

    // 21..35: two halves of each curve: both half, left half and right full, both full.
    for (int k = 0; k < 5; ++k)
        for (int variant = 0; variant < 3; ++variant)
        {
            auto& p = paths[(size_t) (21 + 3 * k + variant)];
            sampled (p, curves[k].fromOne, variant == 2 ? 1.0f : 0.5f, 0.0f, 0.5f, curves[k].f);
            sampled (p, curves[k].fromOne, variant == 0 ? 0.5f : 1.0f, 50.0f, 0.5f, curves[k].f);
            if (variant == 0)
                topMark (p);
        }

    // 36..39: sin(pi x cos(x)^k) for k = 2, 4, 8, 16.
    for (int k = 0; k < 4; ++k)
    {
        const auto power = (float) (2 << k);
        sampled (paths[(size_t) (36 + k)], false, 1.0f, 0.0f, 1.0f,
                 [power] (float x, int) { return std::sin (pi * x * std::pow (std::cos (x), power)); });
    }
    for (auto& p : paths)
        p.setUsingNonZeroWinding (true);
}

//==================================================================================================
ModSourceNameTable::ModSourceNameTable()
{
    // Sources 7..10 follow the grid voice's channels: X and Y of the first 2D LFO, then of the
    // second.
    const char* ids[] { "ts1", "ts2", "ts3", "ts4", "lfo1", "lfo2", "2dlfox1", "2dlfoy1", "2dlfox2", "2dlfoy2",
                        "sah1", "sah2", "env1", "env2" };
    const char* shown[] { "V", "R1", "R2", "A", "1", "2", "x1", "y1", "x2", "y2", "1", "2", "1", "2" };
    for (int i = 0; i < 14; ++i)
    {
        identifiers.add (ids[i]);
        labels[i] = shown[i];
    }
}

juce::String ModSourceNameTable::labelOf (int source) const
{
    return juce::isPositiveAndNotGreaterThan (source, identifiers.size()) && source > 0 ? labels[source - 1] : juce::String ("-");
}
