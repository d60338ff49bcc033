/*
 * Builds a fixed list of curve outlines once, and separately traces a 2D LFO curve into a caller's
 * path. The constructor appends hand-placed lines and quadratic curves first, then curves sampled
 * at a hundred points by sampled() and halves(), which both go through addSamples(). A shape's
 * position in the list is the index shape() looks up, so the order of the appends must stay as it
 * is. Path y grows downwards, so value 0 lies at y 100 and value 1 at y 0.
 */
#include "gui/kit/CurveShapeSet.h"

#include "dsp/ModulationShapes.h"

#include <cmath>
#include <functional>

namespace curve_shape_set
{
namespace
{
    using Curve = std::function<float (float x, int i)>;

    // from001 passes indexes 1 to 100 and ends at the right edge; from0 passes 0 to 99 and ends at
    // x = 0.99. powSine() and expWindow() need from0, since both fall to zero at index 99.
    enum class Sampling
    {
        from001,
        from0
    }; // x = 0.01..1.00 by repeated addition, or x = i x 0.01

    /** Adds the sampled points of a curve after the path's current point. `scaleX`, `offsetX`
        place the points (a half-width half uses 0.5 and 0 or 50); `valueScale` is 0.5 for half
        height. */
    void addSamples (juce::Path& p, const Curve& curve, Sampling sampling, float scaleX, float offsetX, float valueScale)
    {
        float x = 0.0f;
        for (int i = 0; i < 100; ++i)
        {
            int index = i;
            if (sampling == Sampling::from001)
            {
                x += 0.01f;
                index = i + 1;
            }
            else
            {
                x = (float) i * 0.01f;
            }
            const auto v = curve (x, index) * valueScale;
            // With scaleX 0.5 and offsetX 50, x = 0.5 lands at 75; a value of 0.25 lands at y 75.
            p.lineTo (offsetX + scaleX * x * 100.0f, 100.0f * (1.0f - v));
        }
    }

    juce::Path sampled (const Curve& curve, Sampling sampling, bool half, bool topMark)
    {
        juce::Path p;
        p.startNewSubPath (0.0f, 100.0f);
        addSamples (p, curve, sampling, 1.0f, 0.0f, half ? 0.5f : 1.0f);
        // The empty rectangle covers no area but stretches the path's bounds up to y 0. A
        // half-height curve alone stops at y 50, so fitting it by its bounds would lose the half
        // height.
        if (topMark)
            p.addRectangle (50.0f, 0.0f, 0.0f, 0.0f);
        return p;
    }

    juce::Path halves (const Curve& curve, Sampling sampling, bool leftHalf, bool rightHalf, bool topMark)
    {
        juce::Path p;
        p.startNewSubPath (0.0f, 100.0f);
        addSamples (p, curve, sampling, 0.5f, 0.0f, leftHalf ? 0.5f : 1.0f);
        // A new sub-path keeps the left curve's end from being joined to the right one; with from0
        // the left curve stops at 49.5.
        p.startNewSubPath (50.0f, 100.0f);
        addSamples (p, curve, sampling, 0.5f, 50.0f, rightHalf ? 0.5f : 1.0f);
        if (topMark)
            p.addRectangle (50.0f, 0.0f, 0.0f, 0.0f);
        return p;
    }

    float tri (float x)
    {
        return 2.0f * x <= 1.0f ? 2.0f * x : 2.0f - 2.0f * x;
    }
    float s3 (float x)
    {
        // k makes both branches meet at 0.5: 0.5^3.3 x 0.5^-2.3 = 0.5. x must not exceed 1, or pow
        // gets a negative base and returns NaN.
        const auto k = std::pow (0.5f, -2.3f);
        return x < 0.5f ? std::pow (x, 3.3f) * k : 1.0f - std::pow (1.0f - x, 3.3f) * k;
    }
    float s038 (float x)
    {
        const auto k = std::pow (0.5f, 0.62f);
        return x < 0.5f ? std::pow (x, 0.38f) * k : 1.0f - std::pow (1.0f - x, 0.38f) * k;
    }
    float powSine (int i)
    {
        // Index 99 is forced to 0 because the root of the sine is still about 0.3 there; the
        // halved neighbours soften the steep ends.
        const float t = (i == 1 || i == 98) ? 0.5f : (i == 99 ? 0.0f : 1.0f);
        return t * std::pow (std::sin (juce::MathConstants<float>::pi * (float) i / 100.0f), 0.34482756f);
    }
    float window (float x)
    {
        const auto tau = juce::MathConstants<float>::twoPi;
        // The weights give 0 at x = 0 (0.425 - 0.5 + 0.075) and 1 at x = 0.5 (0.425 + 0.5 +
        // 0.075).
        return 0.425f - 0.5f * std::cos (tau * x) + 0.075f * std::cos (2.0f * tau * x);
    }
    float expWindow (int i)
    {
        return (float) (std::exp (-2.5 * std::abs (99 - 2 * i) / 99.0) * (1.0 - std::cos (juce::MathConstants<double>::twoPi * i / 99.0))
                        / 2.0);
    }
}
}

CurveShapeSet::CurveShapeSet()
{
    using namespace curve_shape_set;
    paths.clear();
    paths.reserve ((size_t) numShapes);

    paths.push_back (ZvPaths::polyline ({ { 0, 100 }, { 100, 0 } }));
    for (float mid : { 70.0f, 90.0f, 30.0f, 10.0f })
        paths.push_back (ZvPaths::polyline ({ { 0, 100 }, { 50, mid }, { 100, 0 } }));
    paths.push_back (ZvPaths::polyline ({ { 0, 100 }, { 35, 35 }, { 65, 65 }, { 100, 0 } }));
    for (float cx : { 100.0f, 0.0f })
    {
        juce::Path p;
        p.startNewSubPath (0, 100);
        p.quadraticTo (cx, cx, 100, 0);
        paths.push_back (p);
    }
    paths.push_back (sampled ([] (float t, int) { return s3 (t); }, Sampling::from001, false, false));
    paths.push_back (sampled ([] (float t, int) { return s038 (t); }, Sampling::from001, false, false));
    {
        juce::Path p;
        p.startNewSubPath (0, 100);
        p.quadraticTo (20, 10, 50, 50);
        p.quadraticTo (80, 90, 100, 0);
        paths.push_back (p);
    }

    struct Family
    {
        Curve curve;
        Sampling sampling;
    };
    const Family families[] = {
        { [] (float t, int) { return tri (t); }, Sampling::from001 },
        { [] (float t, int) { return std::sin (juce::MathConstants<float>::pi * t); }, Sampling::from001 },
        { [] (float, int i) { return powSine (i); }, Sampling::from0 },
        { [] (float t, int) { return window (t); }, Sampling::from0 },
        { [] (float, int i) { return expWindow (i); }, Sampling::from0 },
    };
    for (const auto& f : families) // 11 to 20: half height with its top mark, then full height
    {
        paths.push_back (sampled (f.curve, f.sampling, true, true));
        paths.push_back (sampled (f.curve, f.sampling, false, false));
    }
    for (const auto& f : families) // 21 to 35: two halves, both half, left half only, both full
    {
        paths.push_back (halves (f.curve, f.sampling, true, true, true));
        paths.push_back (halves (f.curve, f.sampling, true, false, false));
        paths.push_back (halves (f.curve, f.sampling, false, false, false));
    }
    // t is in radians inside the cosine, so the power sets how far the curve falls again: power 2
    // ends about 0.81 high, power 16 almost at the lower edge.
    for (int power : { 2, 4, 8, 16 })
        paths.push_back (sampled ([power] (float t, int)
                                  { return std::sin (juce::MathConstants<float>::pi * t * std::pow (std::cos (t), (float) power)); },
                                  Sampling::from0, false, false));

    // shape() clamps to numShapes, not to the list's size, so a missing append would let it read
    // past the end.
    jassert ((int) paths.size() == numShapes);
}

const juce::Path& CurveShapeSet::shape (int index) const noexcept
{
    return paths[(size_t) juce::jlimit (0, numShapes - 1, index)];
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
        tdLfoShapePoint (shape, t, p, px, py);
        // Maps -1..1 to the area around its centre: px = 1 with size 0.5 lands at three quarters
        // of the width. The y line is flipped so that positive values point up.
        const auto pointX = area.getX() + area.getWidth() * (px * size * 0.5f + 0.5f);
        const auto pointY = area.getY() + area.getHeight() * (1.0f - (py * size * 0.5f + 0.5f));
        if (i == 0)
            path.startNewSubPath (pointX, pointY);
        else
            path.lineTo (pointX, pointY);
        t += 0.01f;
    }
}
