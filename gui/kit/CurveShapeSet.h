#pragma once

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>
#include <vector>

namespace ZvPaths
{
/** Adds an open line through the points as a new sub-path. */
inline void addPolyline (juce::Path& p, std::initializer_list<juce::Point<float>> points)
{
    bool first = true;
    for (auto pt : points)
    {
        if (first)
            p.startNewSubPath (pt);
        else
            p.lineTo (pt);
        first = false;
    }
}

inline juce::Path polyline (std::initializer_list<juce::Point<float>> points)
{
    juce::Path p;
    addPolyline (p, points);
    return p;
}
}

/** Forty pictures of curve shapes, each an open line in a 100 x 100 box that starts at the box's
    lower edge. The shape pickers draw them, scaled, as the pictures of the selectable shapes; the
    audio code never reads them. One process-wide instance is shared through
    juce::SharedResourcePointer<CurveShapeSet>; it is built completely by its constructor and
    never changed afterwards. */
class CurveShapeSet
{
public:
    static constexpr int numShapes = 40;

    CurveShapeSet();

    /** The shape at `index`, clamped to 0..39. */
    const juce::Path& shape (int index) const noexcept;

    float x = 0.0f, y = 0.0f, width = 100.0f, height = 100.0f;
    std::vector<juce::Path> paths;
};

/** Appends the curve of 2D-LFO shape `shape` (0..5) for the setting s as one 101-point sub-path
    in `area`; another shape appends nothing. */
void addTdLfoShapeToPath (juce::Path& path, int shape, juce::Rectangle<float> area, float s, float size);
