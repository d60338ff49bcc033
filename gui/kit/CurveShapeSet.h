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

/** The modulation sources a modulatable knob accepts: a short display label per source and the
    identifier a dragged source carries. Source number n (1..14) names entry n - 1 of both lists;
    0 means no source. The identifiers follow the processor's own list of source identifiers. */
struct ModSourceNameTable
{
    std::array<juce::String, 18> labels { "V", "R1", "R2", "A", "1", "2", "x1", "y1", "x2", "y2", "1", "2", "1", "2" };
    const juce::StringArray identifiers { "ts1", "ts2", "ts3", "ts4", "lfo1", "lfo2", "2dlfox1", "2dlfoy1",
                                          "2dlfox2", "2dlfoy2", "sah1", "sah2", "env1", "env2" };

    /** True when the text is one of the identifiers (exact, case-sensitive). */
    bool contains (juce::String text) const { return identifiers.contains (text, false); }
    /** 1..14 for a known identifier, 0 otherwise. */
    int sourceOf (const juce::String& identifier) const { return identifiers.indexOf (identifier, false) + 1; }
    /** "-" for source 0 or an unknown one, else its label. */
    juce::String labelOf (int source) const
    {
        return source > 0 && source <= identifiers.size() ? labels[(size_t) (source - 1)] : juce::String ("-");
    }
};
