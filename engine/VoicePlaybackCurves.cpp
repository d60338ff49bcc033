/*
 * Fills the lookup tables that turn a step's progress into a position within its slice. The
 * constructor lists forty shape functions, samples each over 0..1, and gives the remaining curves
 * a straight line. The helper functions run only while the tables are built, so their powers,
 * sines and roots cost nothing during playback. Many shapes rise and fall again, so the slice
 * plays forwards and then backwards, some of them twice per step.
 */
#include "engine/VoicePlaybackCurves.h"

#include <cmath>
#include <functional>

namespace
{
constexpr double pi = juce::MathConstants<double>::pi;

double triangle (double y)
{
    return 1.0 - 2.0 * std::abs (y - 0.5);
}
// Reaches 0 at both ends (0.41 - 0.5 + 0.09) and 1 in the middle (0.41 + 0.5 + 0.09).
double window (double y)
{
    return 0.41 - 0.5 * std::cos (2.0 * pi * y) + 0.09 * std::cos (4.0 * pi * y);
}

// Raised sine with its first and last table points zeroed and the next ones halved, so a
// note ends without a click. The table index is rounded: y only ever lies on a table point.
double softHump (double y)
{
    // Table point i lies at y = i / 127, so the product recovers i; the small offset stops a
    // result just below 63 from flooring to 62.
    const auto index = (int) std::floor (127.0 * y + 1.0e-6);
    const auto k = (index == 0 || index == 127) ? 0.0 : ((index == 1 || index == 126) ? 0.5 : 1.0);
    // The exponent of about 0.35 makes the sine steep at its ends: point 1 would already be near
    // 0.27, and the factor brings it to about 0.13.
    return std::pow (std::sin (pi * y), 50.0 / 141.0) * k;
}

double halfPos (double x)
{
    return x < 0.5 ? 2.0 * x : 2.0 * x - 1.0;
}
// Differs from halfPos only at x = 0.5, which here ends the first pass at 1 instead of starting
// the second at 0.
double halfPosInclusive (double x)
{
    return x <= 0.5 ? 2.0 * x : 2.0 * x - 1.0;
}

// Quadratic Bezier from (0,0) to (1,1) with control point (d, e), solved for t at x.
double bezierQuad (double x, double d, double e)
{
    d = juce::jlimit (0.05, 0.95, d);
    e = juce::jlimit (0.05, 0.95, e);
    // At exactly 0.5 the factor 1 - 2d is zero and the next line would divide 0 by 0.
    if (d == 0.5)
        d = 0.50001;
    // Takes the root of x = (1 - 2d)t² + 2dt that runs from 0 to 1. For d = 0.7, e = 0.3 and x =
    // 0.5, t is about 0.40 and the result about 0.31.
    const auto t = (std::sqrt ((1.0 - 2.0 * d) * x + d * d) - d) / (1.0 - 2.0 * d);
    return (1.0 - 2.0 * e) * t * t + 2.0 * e * t;
}

// Cubic Bezier from (0,0) to (1,1) with control points (0.1, 1.5) and (0.9, -0.5), single
// precision, t found by five Newton steps.
double bezierCubic (double xIn)
{
    const auto x = (float) xIn;
    auto t = x;
    for (int i = 0; i < 5; ++i)
    {
        const auto X = -1.4f * t * t * t + 2.1f * t * t + 0.3f * t;
        const auto dX = -4.2f * t * t + 4.2f * t + 0.3f;
        // The slope dX is at least 0.3 for t in 0..1, so clamping t to that range also keeps the
        // division sound.
        t = juce::jlimit (0.0f, 1.0f, t - (X - x) / dX);
    }
    // The result climbs to about 0.59, falls back to about 0.41 and then rises to 1, so the middle
    // of the step plays backwards.
    return (double) (7.0f * t * t * t - 10.5f * t * t + 4.5f * t);
}

// x is taken as radians, so the cosine falls only from 1 to about 0.54: power 2 ends near 0.79,
// while power 16 ends almost at 0. The clamp removes the tiny negative sine at x = 0, where the
// constant slightly exceeds pi.
double cosineBend (double x, int power)
{
    const auto c = std::pow (std::cos (x), (double) power);
    return juce::jlimit (0.0, 1.0, std::sin (3.1415927 * c));
}

// The two lines meet at 0.5 only if the slopes add up to 2: with 0.6 and 1.4 both give 0.3 there.
double twoSlopes (double x, double first, double second)
{
    // first slope below 0.5, then the line through (0.5, first / 2) and (1, 1)
    return x < 0.5 ? first * x : second * x + (1.0 - second);
}
}

PlaybackCurveSet::PlaybackCurveSet()
{
    const auto& hump = curves[16];
    // The table of curve 16 is still empty here; the reference delays the read until humpAt is
    // called.
    const auto humpAt = [&hump] (double y) { return hump.processSample (y); };

    // An entry's position is its curve number. Entries 19 and 20 repeat 11 and 12, and 33..35
    // repeat 21..23, but removing a repeat would renumber the curves after it.
    std::array<std::function<double (double)>, 40> shapes {
        /*  0 */ [] (double x) { return x; },
        /*  1 */ [] (double x) { return twoSlopes (x, 0.6, 1.4); },
        /*  2 */ [] (double x) { return twoSlopes (x, 0.2, 1.8); },
        /*  3 */ [] (double x) { return twoSlopes (x, 1.4, 0.6); },
        /*  4 */ [] (double x) { return twoSlopes (x, 1.8, 0.2); },
        /*  5 */ [] (double x) { return x < 0.35 ? 1.85714 * x : (x < 0.65 ? 1.0 - x : 1.85714 * x - 0.85714); },
        /*  6 */ [] (double x) { return bezierQuad (x, 0.7, 0.3); },
        /*  7 */ [] (double x) { return bezierQuad (x, 0.3, 0.7); },
        /*  8 */
        [] (double x) { return x < 0.5 ? std::pow (x, 2.5) * std::pow (0.5, -1.5) : 1.0 - std::pow (1.0 - x, 2.5) * std::pow (0.5, -1.5); },
        /*  9 */
        [] (double x)
        { return x < 0.5 ? std::pow (x, 0.45) * std::pow (0.5, 0.55) : 1.0 - std::pow (1.0 - x, 0.45) * std::pow (0.5, 0.55); },
        /* 10 */ [] (double x) { return bezierCubic (x); },
        /* 11 */ [] (double x) { return 0.5 * triangle (x); },
        /* 12 */ [] (double x) { return triangle (x); },
        /* 13 */ [] (double x) { return 0.5 * std::sin (pi * x); },
        /* 14 */ [] (double x) { return std::sin (pi * x); },
        /* 15 */ [] (double x) { return 0.5 * softHump (x); },
        /* 16 */ [] (double x) { return softHump (x); },
        /* 17 */ [] (double x) { return 0.5 * window (x); },
        /* 18 */ [] (double x) { return window (x); },
        /* 19 */ [] (double x) { return 0.5 * triangle (x); },
        /* 20 */ [] (double x) { return triangle (x); },
        /* 21 */ [] (double x) { return 0.5 * triangle (halfPos (x)); },
        /* 22 */ [] (double x) { return (x < 0.5 ? 0.5 : 1.0) * triangle (halfPos (x)); },
        /* 23 */ [] (double x) { return triangle (halfPos (x)); },
        /* 24 */ [] (double x) { return 0.5 * std::sin (pi * halfPos (x)); },
        /* 25 */ [] (double x) { return (x < 0.5 ? 0.5 : 1.0) * std::sin (pi * halfPos (x)); },
        /* 26 */ [] (double x) { return std::sin (pi * halfPos (x)); },
        /* 27 */ [humpAt] (double x) { return 0.5 * humpAt (halfPosInclusive (x)); },
        /* 28 */ [humpAt] (double x) { return (x <= 0.5 ? 0.5 : 1.0) * humpAt (halfPosInclusive (x)); },
        /* 29 */ [humpAt] (double x) { return humpAt (halfPosInclusive (x)); },
        /* 30 */ [] (double x) { return 0.5 * window (halfPos (x)); },
        /* 31 */ [] (double x) { return (x < 0.5 ? 0.5 : 1.0) * window (halfPos (x)); },
        /* 32 */ [] (double x) { return window (halfPos (x)); },
        /* 33 */ [] (double x) { return 0.5 * triangle (halfPos (x)); },
        /* 34 */ [] (double x) { return (x < 0.5 ? 0.5 : 1.0) * triangle (halfPos (x)); },
        /* 35 */ [] (double x) { return triangle (halfPos (x)); },
        /* 36 */ [] (double x) { return cosineBend (x, 2); },
        /* 37 */ [] (double x) { return cosineBend (x, 4); },
        /* 38 */ [] (double x) { return cosineBend (x, 8); },
        /* 39 */ [] (double x) { return cosineBend (x, 16); },
    };

    // Built in index order: curves 27..29 read the finished table of curve 16.
    for (size_t c = 0; c < curves.size(); ++c)
    {
        if (c < shapes.size())
            curves[c].initialise (shapes[c], 0.0, 1.0, numPoints);
        else
            curves[c].initialise ([] (double x) { return x; }, 0.0, 1.0, numPoints);
    }
}
