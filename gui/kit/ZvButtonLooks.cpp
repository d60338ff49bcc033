/*
 * Supplies a set of vector icons and the button looks that paint with them. Except for bars, the
 * named icons build their path on first use, keep it in static storage without a lock and return
 * copies, so they must be called from one thread. A look takes a ZvButtonState snapshot of the
 * button's size, state and colours, reads its options from the button's properties and usually
 * passes an icon to fillIcon, which fits it to a box in pixels. JUCE paints the background before
 * the text, so looks with a second drawing method put their caption or icon over the finished
 * body.
 */
#include "gui/kit/ZvButtonLooks.h"

#include <functional>
#include <initializer_list>

//==================================================================================================
// Icons. Solid parts are added in JUCE's own (clockwise) direction and cut-outs in the opposite
// one, so that every icon fills with the non-zero winding rule.
namespace zv_icon_shapes
{
namespace
{
    using Pt = juce::Point<float>;

    /** A closed polygon; a cut-out runs the other way round than a solid part. */
    void addPolygon (juce::Path& p, std::initializer_list<Pt> points, bool cutOut = false)
    {
        // The sum is twice the signed area, and with y growing downwards a positive value means
        // clockwise. The square (0, 0), (10, 0), (10, 10), (0, 10) gives 0 + 100 + 100 + 0 = 200,
        // so it already runs as a solid part. The list must hold at least one point, since
        // v.front() is read without a test.
        std::vector<Pt> v (points);
        double area = 0.0;
        for (size_t i = 0; i < v.size(); ++i)
        {
            const auto a = v[i], b = v[(i + 1) % v.size()];
            area += (double) a.x * b.y - (double) b.x * a.y;
        }
        const bool clockwise = area > 0.0; // screen coordinates: y grows downwards
        // Reverses in the two wrong cases: a solid part given anticlockwise and a cut-out given
        // clockwise. Callers can therefore list points in either order.
        if (clockwise == cutOut)
            std::reverse (v.begin(), v.end());
        p.startNewSubPath (v.front());
        for (size_t i = 1; i < v.size(); ++i)
            p.lineTo (v[i]);
        p.closeSubPath();
    }

    /** A copy of a shape running the other way round (mirrored about its own centre, which keeps
        symmetric shapes such as rectangles and circles in place). */
    juce::Path reversedShape (juce::Path shape)
    {
        // Mirroring flips the running direction, because the order of the points stays while left
        // and right change places. A shape that is not symmetric from left to right would also
        // look mirrored.
        const auto b = shape.getBounds();
        shape.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, b.getCentreX(), b.getCentreY()));
        return shape;
    }

    void addCutOut (juce::Path& p, const juce::Path& shape)
    {
        // Expects a shape that runs in the solid direction. Inside it the two windings add up to 1
        // - 1 = 0, which leaves a hole, and the hole has to lie within a solid part.
        p.addPath (reversedShape (shape));
    }

    juce::Path ellipse (float cx, float cy, float r)
    {
        juce::Path e;
        e.addEllipse (cx - r, cy - r, 2.0f * r, 2.0f * r);
        return e;
    }

    juce::Path roundedRect (float x, float y, float w, float h, float cs)
    {
        juce::Path r;
        r.addRoundedRectangle (x, y, w, h, cs);
        return r;
    }

    juce::Path stroked (const juce::Path& line, float thickness, bool rounded = true)
    {
        // Rounded strokes reach half the thickness past their end points; the other kind stops
        // flat at them and keeps sharp corners. The icons below count on this when a line has to
        // end under an arrow head.
        juce::Path p;
        juce::PathStrokeType (thickness, rounded ? juce::PathStrokeType::curved : juce::PathStrokeType::mitered,
                              rounded ? juce::PathStrokeType::rounded : juce::PathStrokeType::butt)
            .createStrokedPath (p, line);
        return p;
    }

    using ZvPaths::polyline;

    /** Widens the shorter side of the bounds about the centre with two empty marks until
        width : height is the given ratio. */
    juce::Path withRatio (juce::Path p, float ratio)
    {
        // A power sign of about 88 x 99 with ratio 1 gets w = 99. The chevron of 7.41 x 12 with
        // ratio 0.59 is already too wide, so h becomes 7.41 / 0.59 = 12.56. The drawing is not
        // stretched; the extra room turns into a margin when the icon is fitted by its bounds. The
        // ratio must be above zero.
        const auto b = p.getBounds();
        auto w = b.getWidth(), h = b.getHeight();
        if (w < h * ratio)
            w = h * ratio;
        else
            h = w / ratio;
        const auto box = juce::Rectangle<float> (w, h).withCentre (b.getCentre());
        // Rectangles without area paint nothing, yet their corners count in the bounds.
        p.addRectangle (box.getX(), box.getY(), 0.0f, 0.0f);
        p.addRectangle (box.getRight(), box.getBottom(), 0.0f, 0.0f);
        return p;
    }

    /** Builds the icon once per process and hands out copies. */
    juce::Path cached (const std::function<juce::Path()>& build, juce::Path& slot, bool& built)
    {
        // slot and built belong to the calling function, one pair for each variant of an icon. The
        // flag is read and set without a lock, so two threads must not ask for icons at once. The
        // copy lets callers move or extend the path without changing the stored one.
        if (! built)
        {
            slot = build();
            built = true;
        }
        return slot;
    }

    juce::Path makeCross24()
    {
        // Drawn on a 24-unit grid with bounds 5 to 19. The bars are about 2 units thick: their cut
        // corners are 1.41 apart in both directions.
        juce::Path p;
        addPolygon (p, { { 19, 6.41f },
                         { 17.59f, 5 },
                         { 12, 10.59f },
                         { 6.41f, 5 },
                         { 5, 6.41f },
                         { 10.59f, 12 },
                         { 5, 17.59f },
                         { 6.41f, 19 },
                         { 12, 13.41f },
                         { 17.59f, 19 },
                         { 19, 17.59f },
                         { 13.41f, 12 } });
        return p;
    }

    // One outline with twelve corners instead of two crossing bars. As a cut-out, crossing bars
    // would wind twice in the middle, 1 - 2 = -1, and that spot would be filled again.
    juce::Path makePlusOutline (float c, float half, float arm, bool cutOut, juce::Path p = {})
    {
        // A plus as one outline centred on (c, c): bars 2 x half thick, reaching arm from the centre.
        addPolygon (p,
                    { { c - half, c - arm },
                      { c + half, c - arm },
                      { c + half, c - half },
                      { c + arm, c - half },
                      { c + arm, c + half },
                      { c + half, c + half },
                      { c + half, c + arm },
                      { c - half, c + arm },
                      { c - half, c + half },
                      { c - arm, c + half },
                      { c - arm, c - half },
                      { c - half, c - half } },
                    cutOut);
        return p;
    }

    juce::Path makeDice()
    {
        auto p = roundedRect (4.71f, 4.71f, 30.58f, 30.58f, 3.2f);
        for (auto c : { Pt (12.67f, 12.67f), Pt (27.33f, 12.67f), Pt (20, 20), Pt (12.67f, 27.33f), Pt (27.33f, 27.33f) })
            addCutOut (p, ellipse (c.x, c.y, 2.21f));
        return p;
    }

    juce::Path makePower()
    {
        juce::Path ring;
        // JUCE counts angles clockwise from the top, so the ring runs from 36 to 324 degrees and
        // leaves 72 degrees open for the bar.
        ring.addCentredArc (50, 55, 38, 38, 0.0f, 0.2f * juce::MathConstants<float>::pi, 1.8f * juce::MathConstants<float>::pi, true);
        auto p = stroked (ring, 12.0f);
        p.addPath (stroked (polyline ({ { 50, 6 }, { 50, 48 } }), 12.0f));
        return withRatio (p, 1.0f);
    }

    juce::Path makeChevronRounded()
    {
        return stroked (polyline ({ { 50.5f, 10 }, { 10, 50 }, { 50.5f, 90 } }), 16.0f);
    }

    juce::Path makeEraseKey()
    {
        juce::Path p;
        addPolygon (p, { { 0, 50 }, { 35, 0 }, { 125, 0 }, { 125, 100 }, { 35, 100 } });
        auto cross = makeCross24();
        // Scaling comes before the move, so the cross's 5 to 19 becomes 50 to 106 across and 22 to
        // 78 down, inside the key body.
        cross.applyTransform (juce::AffineTransform::scale (4.0f).translated (30.0f, 2.0f)); // centred on (78, 50)
        addCutOut (p, cross);
        return p;
    }
}
}

//==================================================================================================
namespace ZvIconShapes
{
using namespace zv_icon_shapes;

// Each use defines a function with its own pair of statics, so no two icons share a slot. The body
// is taken as variable arguments because braces do not protect commas from the preprocessor. It is
// wrapped as a lambda and run once.
#define ZV_ICON(name, ...)                            \
    juce::Path name()                                 \
    {                                                 \
        static juce::Path slot;                       \
        static bool built = false;                    \
        return cached ([&] __VA_ARGS__, slot, built); \
    }

// Points left and is also the source of the right-pointing chevron, which callers get by mirroring
// it. The grids in this group differ from icon to icon, for instance 24, 100 and 330 units,
// because only the proportions survive the fitting.
ZV_ICON (chevronLeft, {
    juce::Path p;
    addPolygon (p, { { 15.41f, 7.41f }, { 14, 6 }, { 8, 12 }, { 14, 18 }, { 15.41f, 16.59f }, { 10.83f, 12 } });
    return p;
})
ZV_ICON (chevronRounded, { return makeChevronRounded(); })
ZV_ICON (power, { return makePower(); })
ZV_ICON (dice, { return makeDice(); })
ZV_ICON (stepEdit, {
    auto p = roundedRect (0, 0, 100, 100, 14);
    addCutOut (p, roundedRect (9, 9, 82, 82, 7));
    p.addRectangle (24, 50, 12, 30);
    p.addRectangle (44, 25, 12, 55);
    p.addRectangle (64, 40, 12, 40);
    return p;
})
ZV_ICON (phase, {
    juce::Path ring;
    ring.addEllipse (10, 10, 80, 80);
    auto p = stroked (ring, 10.0f);
    p.addPath (stroked (polyline ({ { 6, 94 }, { 94, 6 } }), 9.0f));
    return withRatio (p, 1.01f);
})
ZV_ICON (eraseKey, { return makeEraseKey(); })
ZV_ICON (addSquare, { return makePlusOutline (50, 7, 30, true, roundedRect (0, 0, 100, 100, 15)); })
ZV_ICON (menuFrame, {
    auto p = roundedRect (0, 0, 330, 330, 15);
    addCutOut (p, roundedRect (30, 30, 270, 270, 0));
    for (float y : { 80.0f, 150.0f, 220.0f })
        p.addRoundedRectangle (75.0f, y, 180.0f, 30.0f, 15.0f);
    return p;
})
juce::Path bars (float ratio, float thickness)
{
    // The height is 100 whatever the thickness, so the ratio argument is also width : height. bars
    // (1.56, 18) gives bars 156 wide at 0, 41 and 82. The path is built anew on each call.
    juce::Path p;
    for (float y : { 0.0f, (100.0f - thickness) * 0.5f, 100.0f - thickness })
        p.addRectangle (0.0f, y, ratio * 100.0f, thickness);
    return p;
}
ZV_ICON (roundBars, {
    juce::Path p;
    for (int i = 0; i < 3; ++i)
        p.addRoundedRectangle (0.0f, (float) i * 40.0f, 140.0f, 20.0f, 10.0f);
    return p;
})
ZV_ICON (dots, {
    juce::Path p;
    for (float x : { 10.0f, 40.0f, 70.0f })
        p.addPath (ellipse (x, 10, 10));
    return p;
})
ZV_ICON (sliderTracks, {
    juce::Path p;
    const float handleX[] = { 80, 4, 42 };
    for (int i = 0; i < 3; ++i)
    {
        // The rows start at 0, 39 and 78. Track and handle share a centre line, since 8 + 6 / 2 =
        // 22 / 2 = 11, and the last handle ends at exactly 100.
        const auto y = (float) i * 39.0f;
        p.addRectangle (0.0f, y + 8.0f, 100.0f, 6.0f);
        p.addRoundedRectangle (handleX[i], y, 16.0f, 22.0f, 3.0f);
    }
    return p;
})
ZV_ICON (barChart, {
    juce::Path p;
    p.addRectangle (0, 50, 24, 50);
    p.addRectangle (38, 0, 24, 100);
    p.addRectangle (76, 25, 24, 75);
    return p;
})
ZV_ICON (pencil, {
    juce::Path p;
    addPolygon (p, { { 0, 0 }, { 20, -9 }, { 85, -9 }, { 85, 9 }, { 20, 9 } });
    p.addRoundedRectangle (89.0f, -9.0f, 12.0f, 18.0f, 3.0f);
    p.applyTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::pi * 0.25f));
    return withRatio (p, 1.0f);
})
ZV_ICON (cross, { return makeCross24(); })
juce::Path padlock (bool closed)
{
    // One slot for each state. The index has to follow the same flag as the lambda, or the first
    // state asked for would be kept under the wrong one.
    static juce::Path slots[2];
    static bool built[2] {};
    return cached (
        [closed]
        {
            auto p = roundedRect (0, 45, 77, 55, 8);
            addCutOut (p, roundedRect (8, 53, 61, 39, 4));
            p.addPath (ellipse (38.5f, 72.0f, 6.0f));
            p.addRectangle (36.0f, 72.0f, 5.0f, 11.0f);
            juce::Path shackle;
            // The left leg rises at x = 16, the arc of radius 22.5 crosses over the top to x = 61
            // and the right leg comes down. Closed, it ends at 47, just inside the body that
            // starts at 45; open, it stops at 32 and leaves a gap of 13.
            shackle.startNewSubPath (16, 47);
            shackle.lineTo (16, 26);
            shackle.addCentredArc (38.5f, 26, 22.5f, 22.5f, 0.0f, -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi);
            shackle.lineTo (61, closed ? 47.0f : 32.0f);
            p.addPath (stroked (shackle, 8.0f, false));
            return withRatio (p, 0.77f);
        },
        slots[closed ? 1 : 0], built[closed ? 1 : 0]);
}
ZV_ICON (returnArrow, {
    auto p = stroked (polyline ({ { 80, 0 }, { 80, 60 }, { 24, 60 } }), 12.0f, false);
    addPolygon (p, { { 0, 60 }, { 28, 34 }, { 28, 86 } });
    return withRatio (p, 0.88f);
})
juce::Path metronome (bool outline)
{
    static juce::Path slots[2];
    static bool built[2] {};
    return cached (
        [outline]
        {
            juce::Path body;
            addPolygon (body, { { 8, 92 }, { 48, 92 }, { 38, 6 }, { 18, 6 } });
            juce::Path p = outline ? stroked (body, 5.0f, false) : body;
            p.addRectangle (2.0f, 92.0f, 52.0f, 8.0f);
            p.addPath (stroked (polyline ({ { 28, 78 }, { 4, 18 } }), 5.0f));
            return withRatio (p, 0.56f);
        },
        slots[outline ? 1 : 0], built[outline ? 1 : 0]);
}
juce::Path paddle (bool outline)
{
    static juce::Path slots[2];
    static bool built[2] {};
    return cached (
        [outline]
        {
            juce::Path head = ellipse (58, 38, 36);
            juce::Path p = outline ? stroked (head, 6.0f) : head;
            p.addPath (stroked (polyline ({ { 36, 64 }, { 8, 92 } }), 13.0f));
            juce::Path ball = ellipse (92, 88, 8);
            p.addPath (outline ? stroked (ball, 4.0f) : ball);
            return withRatio (p, 1.02f);
        },
        slots[outline ? 1 : 0], built[outline ? 1 : 0]);
}
// Both bars are 14.3 thick and centred on 50, since 42.85 + 7.15 = 50. They run the same way, so
// the crossing stays filled.
ZV_ICON (plus, {
    juce::Path p;
    p.addRoundedRectangle (0.0f, 42.85f, 100.0f, 14.3f, 7.15f);
    p.addRoundedRectangle (42.85f, 0.0f, 14.3f, 100.0f, 7.15f);
    return p;
})
ZV_ICON (swapArrows, {
    juce::Path p;
    addPolygon (p, { { 21, 9 }, { 17.01f, 5 }, { 17.01f, 8 }, { 10, 8 }, { 10, 10 }, { 17.01f, 10 }, { 17.01f, 13 } });
    addPolygon (p, { { 3, 15 }, { 6.99f, 11 }, { 6.99f, 14 }, { 14, 14 }, { 14, 16 }, { 6.99f, 16 }, { 6.99f, 19 } });
    return p;
})
ZV_ICON (swapArrowsDashed, {
    juce::Path p;
    addPolygon (p, { { 21, 8 }, { 17, 4 }, { 17, 7 }, { 13, 7 }, { 13, 9 }, { 17, 9 }, { 17, 12 } });
    addPolygon (p, { { 3, 16 }, { 7, 12 }, { 7, 15 }, { 11, 15 }, { 11, 17 }, { 7, 17 }, { 7, 20 } });
    for (auto sq : { Pt (9, 7), Pt (5, 7), Pt (13, 15), Pt (17, 15) })
        p.addRectangle (sq.x, sq.y, 2.0f, 2.0f);
    return p;
})
ZV_ICON (popOut, {
    auto p = stroked (polyline ({ { 45, 10 }, { 10, 10 }, { 10, 90 }, { 90, 90 }, { 90, 55 } }), 10.0f, false);
    p.addPath (stroked (polyline ({ { 45, 55 }, { 78, 22 } }), 10.0f, false));
    addPolygon (p, { { 58, 5 }, { 95, 5 }, { 95, 42 } });
    return withRatio (p, 1.0f);
})
ZV_ICON (tileGrid, {
    juce::Path p;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
        {
            // Three columns of 30 at a pitch of 38 and two rows of 44 at a pitch of 52 fill 106 x
            // 96.
            const auto x = (float) col * 38.0f, y = (float) row * 52.0f;
            p.addRectangle (x, y, 30.0f, 44.0f);
            // Hollow and solid tiles alternate like a chessboard: hollow, solid, hollow above
            // solid, hollow, solid.
            const bool hollow = (row == 0 && col != 1) || (row == 1 && col == 1);
            if (hollow)
            {
                juce::Path inner;
                inner.addRectangle (x + 5.0f, y + 5.0f, 20.0f, 34.0f);
                addCutOut (p, inner);
            }
        }
    return withRatio (p, 1.11f);
})
juce::Path circled (int inner)
{
    static juce::Path slots[4];
    static bool built[4] {};
    // Clamped before the lambda and the indexes use it, so the arrays are never read outside their
    // four entries: 7 becomes 3 and -1 becomes 0.
    inner = juce::jlimit (0, 3, inner);
    return cached (
        [inner]
        {
            // The two circles leave a ring 7 units thick; 0 keeps it empty, 1 adds a triangle, 2 a
            // square and 3 an i.
            auto p = ellipse (50, 50, 50);
            addCutOut (p, ellipse (50, 50, 43));
            if (inner == 1)
                addPolygon (p, { { 40, 30 }, { 72, 50 }, { 40, 70 } });
            else if (inner == 2)
                p.addRectangle (35.0f, 35.0f, 30.0f, 30.0f);
            else if (inner == 3)
            {
                p.addPath (ellipse (50, 29, 6));
                p.addRoundedRectangle (44.0f, 41.0f, 12.0f, 33.0f, 2.0f);
            }
            return p;
        },
        slots[inner], built[inner]);
}
// The arc ends 18 degrees past the top, at about (61.7, 13.9), found as the centre plus the radius
// times (sin a, -cos a). The tangent (cos a, sin a) is the direction of travel there, so the
// head's tip lies 14 units further along it and the base reaches 14 units to either side. Changing
// a without the end angle of the arc would tear the two apart.
ZV_ICON (refreshArrow, {
    const auto pi = juce::MathConstants<float>::pi;
    juce::Path arc;
    arc.addCentredArc (50, 50, 38, 38, 0.0f, 0.55f * pi, 2.1f * pi, true);
    auto p = stroked (arc, 10.0f, false);
    const float a = 2.1f * pi;
    const Pt end (50.0f + 38.0f * std::sin (a), 50.0f - 38.0f * std::cos (a));
    const Pt tangent (std::cos (a), std::sin (a)), normal (std::sin (a), -std::cos (a));
    addPolygon (p, { end + tangent * 14.0f, end + normal * 14.0f, end - normal * 14.0f });
    return withRatio (p, 1.0f);
})
ZV_ICON (upArrow, {
    juce::Path p;
    p.addRectangle (40.5f, 40.0f, 16.0f, 60.0f);
    addPolygon (p, { { 0, 48 }, { 48.5f, 0 }, { 97, 48 } });
    return p;
})
ZV_ICON (readArrow, {
    auto p = stroked (polyline ({ { 70, 5 }, { 118, 5 }, { 118, 95 }, { 70, 95 } }), 10.0f, false);
    p.addRectangle (0.0f, 44.0f, 66.0f, 12.0f);
    addPolygon (p, { { 60, 24 }, { 90, 50 }, { 60, 76 } });
    return withRatio (p, 1.23f);
})
ZV_ICON (folderFilled, {
    juce::Path p;
    addPolygon (p, { { 0, 6 }, { 44, 6 }, { 54, 18 }, { 125, 18 }, { 125, 100 }, { 0, 100 } });
    return withRatio (p, 1.25f);
})
ZV_ICON (question, {
    juce::Path hook;
    hook.startNewSubPath (6.5f, 7.5f);
    hook.cubicTo (7.0f, 1.5f, 17.5f, 1.5f, 17.5f, 7.5f);
    hook.cubicTo (17.5f, 11.5f, 12.0f, 11.5f, 12.0f, 16.0f);
    auto p = stroked (hook, 2.9f);
    p.addPath (ellipse (12, 20, 2));
    return withRatio (p, 0.6f);
})
ZV_ICON (dropArrow, {
    juce::Path t;
    addPolygon (t, { { 4.5f, 19.5f }, { 12, 5.75f }, { 19.5f, 19.5f } });
    auto p = t.createPathWithRoundedCorners (1.0f);
    p.applyTransform (juce::AffineTransform::verticalFlip (25.25f));
    return withRatio (p, 1.24f);
})
ZV_ICON (flatArrow, {
    juce::Path p;
    addPolygon (p, { { 14.05f, 17.65f },
                     { 13, 16.575f },
                     { 16.825f, 12.75f },
                     { 4.3f, 12.75f },
                     { 4.3f, 11.25f },
                     { 16.825f, 11.25f },
                     { 13, 7.425f },
                     { 14.05f, 6.35f },
                     { 19.7f, 12 } });
    return p;
})
ZV_ICON (upRightArrow, {
    juce::Path p;
    addPolygon (p, { { 5.4f, 19.65f },
                     { 4.35f, 18.6f },
                     { 16.2f, 6.75f },
                     { 9.25f, 6.75f },
                     { 9.25f, 5.25f },
                     { 18.75f, 5.25f },
                     { 18.75f, 14.75f },
                     { 17.25f, 14.75f },
                     { 17.25f, 7.8f } });
    return p;
})
ZV_ICON (downRightArrow, {
    juce::Path p;
    addPolygon (p, { { 9.25f, 18.75f },
                     { 9.25f, 17.25f },
                     { 16.2f, 17.25f },
                     { 4.35f, 5.4f },
                     { 5.4f, 4.35f },
                     { 17.25f, 16.2f },
                     { 17.25f, 9.25f },
                     { 18.75f, 9.25f },
                     { 18.75f, 18.75f } });
    return p;
})
ZV_ICON (folderOutline, {
    juce::Path p;
    addPolygon (p, { { 4.4f, 8.4f }, { 16.8f, 8.4f }, { 20, 10.6f }, { 35.7f, 10.6f }, { 35.7f, 32.3f }, { 4.4f, 32.3f } });
    addPolygon (p, { { 6.4f, 10.4f }, { 16.2f, 10.4f }, { 19.4f, 12.6f }, { 33.7f, 12.6f }, { 33.7f, 30.3f }, { 6.4f, 30.3f } }, true);
    return p;
})
ZV_ICON (audioFile, {
    juce::Path p;
    const float xs[] = { 9.7f, 16.6f, 23.4f, 30.3f }, tops[] = { 13.4f, 3.4f, 10.0f, 15.0f }, bottoms[] = { 26.6f, 36.6f, 29.9f, 24.9f };
    for (int i = 0; i < 4; ++i)
        p.addRoundedRectangle (xs[i] - 1.3f, tops[i], 2.6f, bottoms[i] - tops[i], 1.3f);
    return p;
})
ZV_ICON (chevronUp, {
    juce::Path p;
    addPolygon (p, { { 7.4f, 15.6f }, { 5.8f, 14 }, { 12, 7.8f }, { 18.2f, 14 }, { 16.6f, 15.6f }, { 12, 11 } });
    return p;
})
ZV_ICON (chevronDown, {
    juce::Path p;
    addPolygon (p, { { 12, 15.55f }, { 5.8f, 9.375f }, { 7.4f, 7.775f }, { 12, 12.375f }, { 16.6f, 7.775f }, { 18.2f, 9.375f } });
    return p;
})
juce::Path toggleSwitch (bool on)
{
    static juce::Path slots[2];
    static bool built[2] {};
    return cached (
        [on]
        {
            // Both outlines have a corner radius of half their height, 20.5 / 2 and 14.5 / 2,
            // which makes capsules with a wall of 3. The knob sits at 11.6 or 28.4, equally far
            // from the centre at 20.
            auto p = roundedRect (1.4f, 9.75f, 37.2f, 20.5f, 10.25f);
            addCutOut (p, roundedRect (4.4f, 12.75f, 31.2f, 14.5f, 7.25f));
            p.addPath (ellipse (on ? 28.4f : 11.6f, 20.0f, 4.5f));
            return p;
        },
        slots[on ? 1 : 0], built[on ? 1 : 0]);
}

#undef ZV_ICON

juce::Path mirrored (juce::Path p)
{
    // Mirrored about its own centre, so the bounds stay where they were, including any margin
    // marks added by withRatio.
    const auto b = p.getBounds();
    p.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f, b.getCentreX(), b.getCentreY()));
    return p;
}
}

//==================================================================================================
ZvButtonState::ZvButtonState (const juce::Button& b)
    : w ((float) b.getWidth()), h ((float) b.getHeight()), wr (juce::jmax ((float) b.getWidth() - 1.0f, 0.0f)),
      hr (juce::jmax ((float) b.getHeight() - 1.0f, 0.0f)), on (b.getToggleState() || b.getState() == juce::Button::buttonDown),
      toggled (b.getToggleState()), enabled (b.isEnabled()), on2 (on && enabled),
      onColour (b.findColour (juce::TextButton::buttonOnColourId)), offColour (b.findColour (juce::TextButton::buttonColourId)),
      onText (b.findColour (juce::TextButton::textColourOnId)), offText (b.findColour (juce::TextButton::textColourOffId))
{}

juce::Rectangle<float> ZvButtonState::smallIconBox() const noexcept
{
    // One percent of the height is the margin in both directions. With wr = 60 and hr = 20 the box
    // starts at 0.7 and measures 59.6 x 19.6.
    return { 0.5f + 0.01f * hr, 0.5f + 0.01f * hr, juce::jmax (wr - 0.02f * hr, 0.0f), juce::jmax (hr - 0.02f * hr, 0.0f) };
}

namespace zv_button_looks
{
namespace
{
    const juce::Identifier svgnameKey ("svgname"), scaleKey ("scale"), cornerKey ("corner"), textposKey ("textpos"),
        outlinecolorKey ("outlinecolor"), svgKey ("svg"), svgflagKey ("svgflag"), curvefactorKey ("curvefactor"), waveKey ("wave");

    using ZvStyle::number, ZvStyle::word;

    juce::Path roundedBody (juce::Rectangle<float> r, float cs)
    {
        juce::Path p;
        p.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), cs);
        return p;
    }

    juce::Path scaledAboutCentre (juce::Path p, juce::Rectangle<float> box, float s)
    {
        p.applyTransform (juce::AffineTransform::scale (s, s, box.getCentreX(), box.getCentreY()));
        return p;
    }

    void fillIcon (juce::Graphics& g, const juce::Path& icon, juce::Rectangle<float> box, juce::Colour c, float scale = 1.0f)
    {
        // The icon is fitted first and then scaled about the centre of the box, so a scale of 0.8
        // leaves an even margin and one above 1 can reach past the box.
        auto p = ZvIcons::fitted (icon, box);
        if (scale != 1.0f)
            p = scaledAboutCentre (p, box, scale);
        g.setColour (c);
        g.fillPath (p);
    }

    juce::Colour brighterIf (juce::Colour c, bool condition, float k)
    {
        return condition ? c.brighter (k) : c;
    }

    const juce::PathStrokeType miterButt (float t)
    {
        return { t, juce::PathStrokeType::mitered, juce::PathStrokeType::butt };
    }

    /** The caption area A of the icon-button looks (integers). */
    juce::Rectangle<int> captionArea (float hF, float wF)
    {
        // The height comes first in the argument list. The margin is 8 percent of it, cut to whole
        // pixels: 60 wide and 30 high gives e = 2 and an area of 56 x 26 at (2, 2). Below a height
        // of 13 there is no margin.
        const auto h = (int) hF, w = (int) wF;
        const int e = (int) (0.08 * h);
        const auto aw = w - 2 * e, ah = h - 2 * e;
        return { e, e, aw < 1 ? 0 : aw, ah < 1 ? 0 : ah };
    }

    /** The bold "Medium" caption of the icon-button looks, fitted on one line into the area. */
    void drawCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, float fontSize, juce::Colour c)
    {
        // The font height is a share of the area, for instance 26 x 0.65 = 16.9, and is clamped so
        // that an empty area does not ask for a font of height zero. The text may be squeezed to
        // 30 percent of its width before it is cut short.
        g.setFont (juce::Font ("Medium", "Bold", juce::jlimit (0.1f, 10000.0f, (float) area.getHeight() * fontSize)));
        g.setColour (c);
        g.drawFittedText (text, area, juce::Justification::centred, 1, 0.3f);
    }

    /** The flat-button icon chosen by "svgname"; empty for an unknown name. */
    juce::Path flatButtonIcon (const juce::String& name)
    {
        using namespace ZvIconShapes;
        if (name == "stepedit")
            return stepEdit();
        if (name == "dice")
            return dice();
        if (name == "phi")
            return phase();
        if (name == "rev")
            return zv_icon_shapes::withRatio (chevronRounded(), 0.58f);
        if (name == "pwr")
            return power();
        // Both names give the left chevron; the caller mirrors it for ">".
        if (name == "<" || name == ">")
            return chevronLeft();
        if (name == "erase")
            return eraseKey();
        if (name == "add")
            return addSquare();
        if (name == "menu")
            return menuFrame();
        if (name == "menu2")
            return bars (1.56f, 18.0f);
        if (name == "menu3")
            return bars (1.5f, 22.0f);
        if (name == "menu4")
            return dots();
        if (name == "step")
            return sliderTracks();
        if (name == "stp")
            return barChart();
        if (name == "E")
            return pencil();
        return {};
    }

    /** The text line of the flat text buttons (FlatButton2 to FlatButton4). */
    void drawFlatText (juce::Graphics& g, const juce::Button& b, const ZvButtonState& s, float leftInset, float widthCut)
    {
        // 0 centres the text on the whole body, 1 aligns it left in the inset area and any other
        // value aligns it left on the whole body. FlatButton2 passes 3.5 and 6, so a body from 0.5
        // to 60.5 gets text from 3.5 to 57.5.
        const auto textpos = (int) number (b, textposKey, 0);
        const auto area = textpos == 1 ? juce::Rectangle<float> (leftInset, 0.5f, juce::jmax (s.wr - widthCut, 0.0f), s.hr) : s.body();
        ZvCLAF_Base::drawFittedTextLine (g, b.getButtonText(), word (b, ZvStyle::fontfaceKey, "Regular"), area,
                                         (float) number (b, ZvStyle::fontsizeKey, 0.9), s.iconColour(),
                                         textpos == 0 ? juce::Justification::centred : juce::Justification::centredLeft, 0.95f);
    }

    /** "<", ">" and "close" of FlatButton2 and FlatButton4; true when the text was one of them. */
    bool drawChevronOrClose (juce::Graphics& g, const juce::String& text, const ZvButtonState& s)
    {
        if (text == "<" || text == ">")
        {
            auto p = ZvIcons::fitted (zv_icon_shapes::withRatio (ZvIconShapes::chevronLeft(), 0.59f), s.body());
            // The mirror image alone would land left of the button, at negative x. Adding wr
            // brings it back: with wr = 20, x = 5 becomes 15.
            if (text == ">")
                p.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (s.wr, 0.0f));
            g.setColour (s.iconColour());
            g.fillPath (scaledAboutCentre (p, s.body(), 0.6f));
            return true;
        }
        if (text == "close")
        {
            fillIcon (g, ZvIconShapes::cross(), { 0.5f, 0.5f + 0.2f * s.hr, s.wr, juce::jmax (0.6f * s.hr, 0.0f) }, s.iconColour());
            return true;
        }
        return false;
    }

    /** The edge-aware body filled as ConnectButton does (on2 with the on colour, else off);
        nothing for a button one pixel wide or high. */
    void fillEdgeBody (juce::Graphics& g, const juce::Button& b, const ZvButtonState& s, float corner, bool highlighted, float onBrighten,
                       float offBrighten)
    {
        if (s.w - 1.0f <= 0.0f || s.h - 1.0f <= 0.0f)
            return;
        // A disabled button takes the off colour even when it is toggled on, because on2 needs
        // both.
        g.setColour (s.on2 ? brighterIf (s.onColour, highlighted, onBrighten) : brighterIf (s.offColour, highlighted, offBrighten));
        g.fillPath (ZvIcons::edgeAwareBody (b, s.body(), corner));
    }

    /** The fade layer and state layer shared by StpButton and the track-edit buttons. */
    void fillFadeAndState (juce::Graphics& g, const juce::Button& b, const ZvButtonState& s)
    {
        // The fade layer goes below the state layer, so it shows only as far as the state colour
        // is transparent. Its fallback alpha of 0 leaves it invisible.
        g.setColour (s.offColour.withAlpha ((float) number (b, ZvStyle::fadeKey, 0.0)));
        g.fillRoundedRectangle (s.body(), 2.0f);
        g.setColour (s.on ? s.onColour : s.offColour);
        g.fillRoundedRectangle (s.body(), 2.0f);
    }
}
}

namespace zbl = zv_button_looks;

//==================================================================================================
void ZvCLAF_FlatButton::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted, bool)
{
    const ZvButtonState s (b);
    g.setColour (s.offColour.withAlpha ((float) zbl::number (b, ZvStyle::fadeKey, 0.0)));
    g.fillRoundedRectangle (s.body(), 2.0f);

    const auto name = zbl::word (b, zbl::svgnameKey, {});
    const auto box = s.smallIconBox();
    // A button with an svgname is drawn as a bare icon and returns early, with no state fill and
    // no caption, so its state can show in the icon colour only. An unknown name therefore leaves
    // just the fade layer.
    if (name.isNotEmpty())
    {
        auto icon = zbl::flatButtonIcon (name);
        // The chevron is mirrored before the fitting, which then places it by its bounds, so this
        // shift does not affect where it ends up.
        if (name == ">")
            icon.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f).translated (box.getWidth(), 0.0f));
        if (name == "menu")
            icon.addRoundedRectangle (box.getX(), box.getY(), box.getWidth(), box.getHeight(), 1.0f);
        zbl::fillIcon (g, icon, box, zbl::brighterIf (s.iconColour(), highlighted, 0.75f), (float) zbl::number (b, zbl::scaleKey, 1.0));
        return;
    }
    g.setColour (s.on ? s.onColour : s.offColour);
    g.fillRoundedRectangle (s.body(), 2.0f);
    drawFittedTextLine (g, b.getButtonText(), zbl::word (b, ZvStyle::fontfaceKey, "Medium"), box,
                        (float) zbl::number (b, ZvStyle::fontsizeKey, 0.9), s.iconColour(), juce::Justification::centred, 0.95f);
}

void ZvCLAF_FlatButton2::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool, bool)
{
    const ZvButtonState s (b);
    const auto body = zbl::roundedBody (s.body(), (float) zbl::number (b, zbl::cornerKey, 4.0));
    g.setColour (s.on2 ? s.onColour : s.offColour);
    g.fillPath (body);
    // A disabled button ends with its plain body. Chevron and close buttons end here as well, so
    // only captioned ones get the thin outline.
    if (! s.enabled || zbl::drawChevronOrClose (g, b.getButtonText(), s))
        return;
    juce::Path outline;
    zbl::miterButt (0.5f).createStrokedPath (outline, body);
    g.setColour (s.onColour);
    g.fillPath (outline);
    zbl::drawFlatText (g, b, s, 3.5f, 6.0f);
}

void ZvCLAF_FlatButton3::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool, bool)
{
    const ZvButtonState s (b);
    // A fade of 1 gives an alpha of 0.3. This body is the same on and off, so the state has to
    // show in the icon or text colour.
    g.setColour (juce::Colours::white.withAlpha ((float) zbl::number (b, ZvStyle::fadeKey, 0.0) * 0.3f));
    g.fillPath (zbl::roundedBody (s.body(), (float) zbl::number (b, zbl::cornerKey, 4.0)));
    if (! s.enabled)
        return;
    const auto text = b.getButtonText();
    // Only "close" goes to the shared helper, which would otherwise take "<" and ">" too; here
    // those are drawn as text. Menu and power get their own boxes, 60 and 86 percent of hr high:
    // with hr = 20 they are 12 and 17.2.
    if (text == "close")
        zbl::drawChevronOrClose (g, text, s);
    else if (text == "menu")
        zbl::fillIcon (g, ZvIconShapes::bars (1.56f, 18.0f),
                       { 1.5f, 0.5f + 0.2f * s.hr, juce::jmax (s.wr - 2.0f, 0.0f), juce::jmax (0.6f * s.hr, 0.0f) }, s.iconColour());
    else if (text == "pwr")
        zbl::fillIcon (g, ZvIconShapes::power(),
                       { 1.5f, 0.5f + 0.07f * s.hr, juce::jmax (s.wr - 2.0f, 0.0f), juce::jmax (0.86f * s.hr, 0.0f) }, s.iconColour());
    else
        zbl::drawFlatText (g, b, s, 2.5f, 4.0f);
}

void ZvCLAF_FlatButton4::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool, bool)
{
    const ZvButtonState s (b);
    const auto body = zbl::roundedBody (s.body(), (float) zbl::number (b, zbl::cornerKey, 4.0));
    juce::Path outline;
    zbl::miterButt (1.0f).createStrokedPath (outline, body);
    // The outline depends on the fade alone, up to an alpha of 0.6. It is drawn first, so the body
    // of the on state lies over its inner half.
    g.setColour (juce::Colours::white.withAlpha ((float) zbl::number (b, ZvStyle::fadeKey, 0.0) * 0.6f));
    g.fillPath (outline);
    if (s.on2)
    {
        g.setColour (s.onColour);
        g.fillPath (body);
    }
    if (! s.enabled || zbl::drawChevronOrClose (g, b.getButtonText(), s))
        return;
    zbl::drawFlatText (g, b, s, 3.5f, 6.0f);
}

void ZvCLAF_FlatButton5::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool, bool)
{
    const ZvButtonState s (b);
    g.setColour (s.on2 ? s.onColour : s.offColour);
    g.fillPath (zbl::roundedBody (s.body(), (float) zbl::number (b, zbl::cornerKey, 1.0)));
    if (! s.enabled)
        return;
    drawFittedTextLine (g, b.getButtonText(), zbl::word (b, ZvStyle::fontfaceKey, "Regular"), s.body(),
                        (float) zbl::number (b, ZvStyle::fontsizeKey, 0.9), s.iconColour(), juce::Justification::centred, 0.95f);
}

//==================================================================================================
void ZvCLAF_StepButton::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted, bool)
{
    const ZvButtonState s (b);
    const auto fade = (float) zbl::number (b, ZvStyle::fadeKey, 0.0);
    // Four cases: on and enabled brightens with the fade; on and disabled has an alpha of 0x4c,
    // about 30 percent; off brightens by a tenth of the fade, with full alpha when enabled and
    // 0x61, about 38 percent, when not. The casts choose the withAlpha overload that counts from 0
    // to 255 rather than from 0 to 1.
    const auto body = s.on ? (s.enabled ? s.onColour.brighter (0.5f * fade) : s.onColour.withAlpha ((juce::uint8) 0x4c))
                           : s.offColour.brighter (0.1f * fade).withAlpha ((juce::uint8) (s.enabled ? 0xff : 0x61));
    g.setColour (body);
    g.fillRoundedRectangle (s.body(), 2.0f);

    const auto name = zbl::word (b, zbl::svgnameKey, {});
    if (name.isEmpty() || ! s.enabled)
        return;
    // An unknown name leaves the icon empty. The padlock closes as soon as the button is pressed,
    // since s.on includes a held mouse button.
    juce::Path icon;
    if (name == "onoff")
        icon = ZvIconShapes::power();
    else if (name == "lock")
        icon = ZvIconShapes::padlock (s.on);
    else if (name == "connect")
        icon = ZvIconShapes::returnArrow();
    else if (name == "rev")
        icon = ZvIconShapes::chevronRounded();
    const auto box = s.smallIconBox();
    zbl::fillIcon (g, icon, { box.getX(), 4.5f + 0.01f * s.hr, box.getWidth(), juce::jmax (s.hr - 0.02f * s.hr - 8.0f, 0.0f) },
                   zbl::brighterIf (s.on ? s.onText : s.offText.darker (0.1f), highlighted, 0.75f));
}

void ZvCLAF_StepButton2::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool, bool)
{
    const ZvButtonState s (b);
    // One pixel at the top and half a pixel at the bottom stay free, so a height of 20 leaves
    // 18.5. Taking each with jmin keeps the result from going negative on a very low button.
    const auto t = juce::jmin (s.h, 1.0f);
    const juce::Rectangle<float> area (0.0f, t, s.w, (s.h - t) - juce::jmin (s.h - t, 0.5f));
    const auto alpha = (juce::uint8) (s.enabled ? 0xff : 0x59);
    juce::Path body;
    // The flags stand for top left, top right, bottom left and bottom right: only the bottom left
    // corner is rounded.
    body.addRoundedRectangle (area.getX(), area.getY(), area.getWidth(), area.getHeight(), 2.0f, 2.0f, false, false, true, false);
    g.setColour ((s.on ? s.onColour : s.offColour).withAlpha (alpha));
    g.fillPath (body);
    // The caption comes from the state, not from the button's text, and reads ON while the mouse
    // button is held.
    drawFittedTextLine (g, s.on ? "ON" : "OFF", zbl::word (b, ZvStyle::fontfaceKey, "Medium"), area,
                        (float) zbl::number (b, ZvStyle::fontsizeKey, 0.9), (s.on ? s.onText : s.offText).withAlpha (alpha),
                        juce::Justification::centred, 0.95f);
}

void ZvCLAF_StpButton::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted, bool)
{
    const ZvButtonState s (b);
    zbl::fillFadeAndState (g, b, s);
    zbl::fillIcon (g, ZvIconShapes::barChart(), s.smallIconBox(), zbl::brighterIf (s.iconColour(), highlighted, 0.75f), 0.71f);
}

void ZvCLAF_TrkEditButton2::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted, bool)
{
    const ZvButtonState s (b);
    zbl::fillFadeAndState (g, b, s);
    zbl::fillIcon (g, ZvIconShapes::pencil(), s.smallIconBox(), zbl::brighterIf (s.iconColour(), highlighted, 0.75f), 0.8f);
}

void ZvCLAF_TrkEditButton::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted, bool)
{
    const ZvButtonState s (b);
    zbl::fillFadeAndState (g, b, s);
    const auto box = s.smallIconBox();
    const auto colour = zbl::brighterIf (s.iconColour(), highlighted, 0.75f);
    // The pencil is fitted into the upper 80 percent of the box, while the text area starts 10
    // percent down and is aligned bottom right. With a box height of 19.6 they run from 0 to 15.68
    // and from 1.96 to the end.
    zbl::fillIcon (g, ZvIconShapes::pencil(), box.withHeight (0.8f * box.getHeight()), colour, 0.65f);
    drawFittedTextLine (
        g, b.getButtonText(), "Medium",
        { box.getX(), box.getY() + 0.1f * box.getHeight(), box.getWidth() - juce::jmin (box.getWidth(), 1.0f), 0.9f * box.getHeight() },
        0.6f, colour, juce::Justification::bottomRight, 0.95f);
}

void ZvCLAF_MixerTrkButton::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted, bool)
{
    const ZvButtonState s (b);
    // Uses s.on rather than on2, so a disabled button that is toggled on keeps its on colour here.
    g.setColour (s.on ? zbl::brighterIf (s.onColour, highlighted, 0.25f) : zbl::brighterIf (s.offColour, highlighted, 0.1f));
    g.fillRoundedRectangle (s.body(), 1.0f);
    drawFittedTextLine (g, b.getButtonText(), zbl::word (b, ZvStyle::fontfaceKey, "Medium"), s.body(),
                        (float) zbl::number (b, ZvStyle::fontsizeKey, 0.9), s.iconColour(), juce::Justification::centred, 0.95f);
}

void ZvCLAF_MonoPolyButton::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool, bool)
{
    const ZvButtonState s (b);
    // A body of 60 x 20 loses one pixel at the top and splits into halves of 30 x 19. The right
    // half takes the width that remains after hw, so the pair ends at the body's edge.
    const auto y0 = 0.5f + juce::jmin (s.hr, 1.0f), bh = s.hr - juce::jmin (s.hr, 1.0f), hw = s.wr / 2.0f;
    const juce::Rectangle<float> left (0.5f, y0, hw, bh), right (0.5f + hw, y0, s.wr - hw, bh);
    juce::Path leftPath, rightPath;
    leftPath.addRoundedRectangle (left.getX(), left.getY(), left.getWidth(), left.getHeight(), 2.0f, 2.0f, true, false, true, false);
    rightPath.addRoundedRectangle (right.getX(), right.getY(), right.getWidth(), right.getHeight(), 2.0f, 2.0f, false, true, false, true);
    // Follows toggled, not on, so holding the mouse button does not swap the halves before the
    // click counts. Toggled gives Mono the on colour.
    const auto leftFill = s.toggled ? s.onColour : s.offColour, rightFill = s.toggled ? s.offColour : s.onColour;
    g.setColour (leftFill);
    g.fillPath (leftPath);
    g.setColour (rightFill);
    g.fillPath (rightPath);
    // Each caption takes a darker tone of the other half's fill, which sets it off from its own
    // background.
    drawFittedTextLine (g, "Mono", "Medium", left, 0.88f, rightFill.darker (0.3f), juce::Justification::centred, 0.95f);
    drawFittedTextLine (g, "Poly", "Medium", right, 0.88f, leftFill.darker (0.3f), juce::Justification::centred, 0.95f);
}

void ZvCLAF_RvrsButton::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted, bool)
{
    const ZvButtonState s (b);
    g.setColour (s.on2 ? s.onColour : s.offColour);
    g.fillRoundedRectangle (s.body(), 1.0f);
    if (! s.enabled)
        return;
    zbl::fillIcon (g, zv_icon_shapes::withRatio (ZvIconShapes::chevronRounded(), 0.58f),
                   { 3.5f, 3.5f, juce::jmax (s.wr - 6.0f, 0.0f), juce::jmax (s.hr - 6.0f, 0.0f) },
                   zbl::brighterIf (s.iconColour(), highlighted, 0.75f));
}

void ZvCLAF_StepPrmButton::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted, bool)
{
    const ZvButtonState s (b);
    if (s.w - 1.0f <= 0.0f || s.h - 1.0f <= 0.0f)
        return;
    const auto body = ZvIcons::edgeAwareBody (b, s.body(), (float) zbl::number (b, ZvStyle::cornerfactorKey, 1.0));
    // Enabled is tested first, so a disabled button is shown as off whatever its toggle state, and
    // hovering has no effect on it.
    g.setColour (! s.enabled ? s.offColour : zbl::brighterIf (s.on ? s.onColour : s.offColour, highlighted, 0.3f));
    g.fillPath (body);
    g.setColour (ZvStyle::colour (b, zbl::outlinecolorKey, "0"));
    g.strokePath (body, zbl::miterButt (0.8f));
}

namespace zv_button_looks
{
namespace
{
    /** The "Sync", "Ppng" and "Rev" icons of the connect-style buttons. */
    juce::Path connectIcon (const juce::String& text, bool outline)
    {
        // The text is matched exactly and serves as the icon's name. The outline flag makes no
        // difference to "Rev".
        if (text == "Sync")
            return ZvIconShapes::metronome (outline);
        if (text == "Ppng")
            return ZvIconShapes::paddle (outline);
        if (text == "Rev")
            return ZvIconShapes::chevronRounded();
        return {};
    }

    /** The caption or, with the icon flag, the icon in the caption area reduced by 10 %. */
    void drawCaptionOrConnectIcon (juce::Graphics& g, const juce::Button& b, const ZvButtonState& s, bool iconMode, bool outlineIcons,
                                   float defaultFontSize)
    {
        const auto area = zbl::captionArea (s.h, s.w);
        const auto colour = s.on ? s.onText : s.offText;
        if (iconMode)
        {
            // The icon area loses another tenth of its height on every side, cut to whole pixels:
            // 56 x 26 gives v = 2 and leaves 52 x 22.
            const int v = (int) (0.1 * area.getHeight());
            const auto iw = area.getWidth() - 2 * v, ih = area.getHeight() - 2 * v;
            zbl::fillIcon (g, zbl::connectIcon (b.getButtonText(), outlineIcons),
                           juce::Rectangle<int> (area.getX() + v, area.getY() + v, iw < 1 ? 0 : iw, ih < 1 ? 0 : ih).toFloat(), colour);
            return;
        }
        zbl::drawCaption (g, b.getButtonText(), area, (float) zbl::number (b, ZvStyle::fontsizeKey, defaultFontSize), colour);
    }
}
}

void ZvCLAF_StepPrmButton::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool, bool)
{
    // The background is already painted when this runs, so a disabled button is left with a body
    // and no caption.
    if (! b.isEnabled())
        return;
    const ZvButtonState s (b);
    // Draws an icon only when the svg property is 1, and then in its outline form; ConnectButton
    // uses the filled form.
    zbl::drawCaptionOrConnectIcon (g, b, s, (int) zbl::number (b, zbl::svgKey, 0) == 1, true, 0.65f);
}

//==================================================================================================
void ZvCLAF_AddButton::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool, bool)
{
    const ZvButtonState s (b);
    if (s.w - 2.0f <= 0.0f || s.h - 2.0f <= 0.0f)
        return;
    g.setColour (s.on ? s.onColour : s.offColour);
    g.fillRoundedRectangle (1.0f, 1.0f, s.w - 2.0f, s.h - 2.0f, 4.0f);
}

void ZvCLAF_AddButton::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool, bool)
{
    if (! b.isEnabled())
        return;
    const ZvButtonState s (b);
    // The margin is 15 percent of the height in both directions: a 40 x 20 button gets an icon box
    // of 34 x 14 at (3, 3).
    zbl::fillIcon (g, ZvIconShapes::plus(),
                   { 0.15f * s.h, 0.15f * s.h, juce::jmax (s.w - 0.3f * s.h, 0.0f), juce::jmax (s.h - 0.3f * s.h, 0.0f) },
                   s.on ? s.onText : s.offText);
}

void ZvCLAF_CloseButton::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted, bool)
{
    const ZvButtonState s (b);
    // There is no body, so the cross alone shows the state; hovering brightens it only while it is
    // off or disabled.
    zbl::fillIcon (g, ZvIconShapes::cross(), s.smallIconBox(), s.on2 ? s.onText : zbl::brighterIf (s.offText, highlighted, 0.6f),
                   (float) zbl::number (b, zbl::scaleKey, 0.9));
}

void ZvCLAF_CloseButton2::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool, bool)
{
    const ZvButtonState s (b);
    g.setColour (s.on2 ? s.onColour : s.offColour);
    g.fillPath (zbl::roundedBody (s.body(), (float) zbl::number (b, zbl::cornerKey, 4.0)));
    if (s.enabled)
        zbl::fillIcon (g, ZvIconShapes::cross(), { 0.5f, 0.5f + 0.2f * s.hr, s.wr, 0.6f * s.hr }, s.iconColour());
}

void ZvCLAF_ConnectButton::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted, bool)
{
    const ZvButtonState s (b);
    zbl::fillEdgeBody (g, b, s, (float) zbl::number (b, ZvStyle::cornerfactorKey, 1.0), highlighted, 0.25f, 0.1f);
}

void ZvCLAF_ConnectButton::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool, bool)
{
    if (! b.isEnabled())
        return;
    const ZvButtonState s (b);
    zbl::drawCaptionOrConnectIcon (g, b, s, (int) zbl::number (b, zbl::svgKey, 0) == 1, false, 0.65f);
}

void ZvCLAF_ConnectButton2::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted, bool)
{
    const ZvButtonState s (b);
    if (s.wr <= 0.0f || s.h <= 0.0f)
        return;
    juce::Path body;
    // Starts at y = 0 and uses the full height, with square corners at the top and round ones at
    // the bottom.
    body.addRoundedRectangle (0.5f, 0.0f, s.wr, s.h, 2.0f, 2.0f, false, false, true, true);
    g.setColour (s.on2 ? zbl::brighterIf (s.onColour, highlighted, 0.25f) : zbl::brighterIf (s.offColour, highlighted, 0.1f));
    g.fillPath (body);
    if (s.enabled)
        zbl::fillIcon (g, ZvIconShapes::returnArrow(), { 1.5f, 0.05f * s.h, juce::jmax (s.wr - 2.0f, 0.0f), 0.9f * s.h }, s.iconColour());
}

void ZvCLAF_DirButton::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool, bool)
{
    const ZvButtonState s (b);
    zbl::fillEdgeBody (g, b, s, (float) zbl::number (b, ZvStyle::cornerfactorKey, 2.0), false, 0.0f, 0.0f);
}

void ZvCLAF_DirButton::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool, bool)
{
    if (! b.isEnabled())
        return;
    const ZvButtonState s (b);
    // Icon mode is fixed to off, so the svg property is not read and the text is drawn as it
    // stands.
    zbl::drawCaptionOrConnectIcon (g, b, s, false, false, 0.65f);
}

void ZvCLAF_DirButton2::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted, bool)
{
    const ZvButtonState s (b);
    // The corner comes from curvefactor here, while ConnectButton and DirButton read cornerfactor.
    zbl::fillEdgeBody (g, b, s, (float) zbl::number (b, zbl::curvefactorKey, 1.0), highlighted, 0.25f, 0.1f);
}

void ZvCLAF_DirButton2::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool, bool)
{
    if (! b.isEnabled())
        return;
    const ZvButtonState s (b);
    const auto text = b.getButtonText();
    const auto colour = s.on ? s.onText : s.offText;
    const auto area = zbl::captionArea (s.h, s.w).toFloat();
    // The four arrow texts are drawn as icons without any flag, whereas "Menu" needs svgflag to be
    // 1 and is otherwise a plain caption. A flagged button with any other text leaves the icon
    // empty and shows no caption either, because of the early return.
    if ((int) zbl::number (b, zbl::svgflagKey, 0) == 1 || text == ">" || text == "<" || text == "><1" || text == "><2")
    {
        juce::Path icon;
        float margin = 0.0f;
        if (text == ">" || text == "<")
        {
            icon = zv_icon_shapes::withRatio (ZvIconShapes::chevronLeft(), text == "<" ? 0.6f : 0.59f);
            if (text == ">")
                icon = ZvIconShapes::mirrored (icon);
            margin = 0.22f;
        }
        else if (text == "><1" || text == "><2")
        {
            icon = text == "><1" ? ZvIconShapes::swapArrows() : ZvIconShapes::swapArrowsDashed();
            margin = 0.12f;
        }
        else if (text == "Menu")
        {
            icon = ZvIconShapes::roundBars();
            margin = 0.25f;
        }
        // Both margins are shares of their own side. For a chevron in an area of 56 x 26 they are
        // 12.32 and 5.72, which leaves 31.36 x 14.56.
        const auto mx = margin * area.getWidth(), my = margin * area.getHeight();
        zbl::fillIcon (g, icon,
                       { area.getX() + mx, area.getY() + my, juce::jmax (area.getWidth() - 2.0f * mx, 0.0f),
                         juce::jmax (area.getHeight() - 2.0f * my, 0.0f) },
                       colour);
        return;
    }
    drawFittedTextLine (g, text, "Medium", area, (float) zbl::number (b, ZvStyle::fontsizeKey, 0.65), colour, juce::Justification::centred,
                        0.95f);
}

void ZvCLAF_DotMenuButton::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted, bool)
{
    const ZvButtonState s (b);
    const auto colour =
        s.on2 ? zbl::brighterIf (s.onText, highlighted, 0.7f) : (highlighted ? s.offText.brighter (0.11f).brighter (0.6f) : s.offText);
    zbl::fillIcon (g, ZvIconShapes::dots(), { 0.5f, 2.5f, s.wr, juce::jmax (s.hr - 4.0f, 0.0f) }, colour,
                   (float) zbl::number (b, zbl::scaleKey, 0.9));
}

void ZvCLAF_EditButton::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool, bool)
{
    const ZvButtonState s (b);
    // withAlpha replaces the alpha of the colour, so with the fallback fade of 0 no body is
    // visible and the icon stands alone.
    g.setColour ((s.on ? s.onColour : s.offColour).withAlpha ((float) zbl::number (b, ZvStyle::fadeKey, 0.0)));
    g.fillRoundedRectangle (s.body(), 2.0f);
    zbl::fillIcon (g, ZvIconShapes::sliderTracks(), s.smallIconBox(), s.iconColour(), (float) zbl::number (b, zbl::scaleKey, 1.0));
}

void ZvCLAF_PlyFxButton::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool, bool)
{
    const ZvButtonState s (b);
    g.setColour (s.on ? s.onColour : s.offColour);
    g.fillRect (s.body());
    const auto curve =
        ZvIcons::fitted (shapes->shape ((int) zbl::number (b, zbl::waveKey, 0)), { 0.5f, 4.5f, s.wr, juce::jmax (s.hr - 8.0f, 0.0f) });
    g.setColour (s.on ? s.onText : s.offText);
    g.strokePath (curve, zbl::miterButt (2.0f));
}

void ZvCLAF_PopButton::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted, bool)
{
    const ZvButtonState s (b);
    zbl::fillEdgeBody (g, b, s, 2.0f, highlighted, 0.25f, 0.1f);
}

void ZvCLAF_PopButton::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool, bool)
{
    if (! b.isEnabled())
        return;
    const ZvButtonState s (b);
    const int w0 = juce::jmax (b.getWidth() - 4, 0), h0 = juce::jmax (b.getHeight(), 0);
    const int e = (int) (0.08 * h0);
    int m = w0 - 2 * e, gh = h0 - 2 * e;
    m = m < 1 ? 0 : m;
    gh = gh < 1 ? 0 : gh;
    const auto colour = s.on ? s.onText : s.offText;
    // The icon gets a square at the right end and the caption the rest. For a 64 x 30 button m =
    // 56 and gh = 26, so side = 26: the icon box is 19 x 19 at (37.5, 5.5) and the caption 30 wide
    // at x = 4. When m is no larger than gh, the square takes all the width and none is left for
    // the caption.
    const int side = juce::jmin (m, gh);
    zbl::fillIcon (g, ZvIconShapes::popOut(),
                   { (float) (e + 2 + m - side) + 3.5f, (float) e + 3.5f, juce::jmax ((float) side - 7.0f, 0.0f),
                     juce::jmax ((float) gh - 7.0f, 0.0f) },
                   colour);
    zbl::drawCaption (g, b.getButtonText(), { e + 2, e, m - side, gh }, (float) zbl::number (b, ZvStyle::fontsizeKey, 0.65), colour);
}

void ZvCLAF_PrevButton::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted, bool)
{
    const ZvButtonState s (b);
    const float right = s.w - 1.0f, wf = juce::jmax (s.w - 2.0f, 0.0f);
    // A height of 20 gives t = 1, hf = 18.5 and bottom = 19.5. The jmin calls keep hf from going
    // negative on a very low button.
    const float t = juce::jmin (juce::jmax (s.h, 0.0f), 1.0f);
    const float hf = (s.h - t) - juce::jmin (s.h - t, 0.5f), bottom = t + hf;
    const auto colour = s.on ? s.onColour : (highlighted ? s.offColour : s.offColour.darker (0.6f));
    // The corner radius is 2 at most and never more than half the frame, so the curve cannot run
    // past the opposite edge.
    const float rx = juce::jmin (wf / 2.0f, 2.0f), ry = juce::jmin (hf / 2.0f, 2.0f);

    juce::Path frame;
    frame.startNewSubPath (1.0f, t);
    frame.lineTo (right, t);
    frame.lineTo (right, bottom - ry);
    // Only this corner is round. Control points at 0.45 of the radius from the corner come close
    // to a quarter circle, whose usual factor is 0.55 measured from the curve's ends.
    frame.cubicTo (right, bottom - 0.45f * ry, right - 0.45f * rx, bottom, right - rx, bottom);
    frame.lineTo (1.0f, bottom);
    frame.closeSubPath();
    g.setColour (colour);
    g.strokePath (frame, zbl::miterButt (1.0f));

    const float side = juce::jmax (hf - 4.0f, 0.0f), cx = 1.0f + wf / 2.0f, cy = t + hf / 2.0f;
    // The frame has been drawn by now, so a button too low for the triangle still shows it.
    if (side <= 0.0f)
        return;
    juce::Path triangle;
    triangle.addTriangle (cx - side / 2.0f, cy - side / 2.0f, cx - side / 2.0f, cy + side / 2.0f, cx + side / 2.0f, cy);
    g.fillPath (triangle.createPathWithRoundedCorners (4.0f));
}

void ZvCLAF_RsButton::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted, bool)
{
    const ZvButtonState s (b);
    if (! s.enabled)
        return;
    const auto text = b.getButtonText();
    const auto icon = text == "dice" ? ZvIconShapes::dice() : (text == "reset" ? ZvIconShapes::eraseKey() : juce::Path());
    const auto a = zbl::captionArea (s.h, s.w).toFloat();
    const auto mx = 0.01f * a.getWidth(), my = 0.01f * a.getHeight();
    // The icon is filled with the body colours, as this look has no body, and a disabled button
    // shows nothing at all.
    zbl::fillIcon (g, icon, a.reduced (mx, my),
                   s.on ? zbl::brighterIf (s.onColour, highlighted, 0.25f) : zbl::brighterIf (s.offColour, highlighted, 0.1f));
}

//==================================================================================================
void ZvCLAF_TabSelButton::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted, bool)
{
    const ZvButtonState s (b);
    if (s.w - 1.0f <= 0.0f || s.h - 1.0f <= 0.0f)
        return;
    // Uses on, not on2: a disabled tab that is selected keeps the on colour and loses only its
    // caption.
    g.setColour (s.on ? zbl::brighterIf (s.onColour, highlighted, 0.15f) : zbl::brighterIf (s.offColour, highlighted, 0.08f));
    g.fillPath (ZvIcons::edgeAwareBody (b, s.body(), (float) zbl::number (b, ZvStyle::cornerfactorKey, 1.0)));
}

void ZvCLAF_TabSelButton::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool, bool)
{
    if (! b.isEnabled())
        return;
    const ZvButtonState s (b);
    const auto area = zbl::captionArea (s.h, s.w);
    const auto colour = s.on ? s.onText : s.offText;
    // The text "0" stands for the tile icon instead of a number. It keeps one pixel free on each
    // side, so 56 x 26 leaves 54 x 24.
    if (b.getButtonText() == "0")
    {
        zbl::fillIcon (g, ZvIconShapes::tileGrid(),
                       { (float) area.getX() + 1.0f, (float) area.getY() + 1.0f, juce::jmax ((float) area.getWidth() - 2.0f, 0.0f),
                         juce::jmax ((float) area.getHeight() - 2.0f, 0.0f) },
                       colour);
        return;
    }
    zbl::drawCaption (g, b.getButtonText(), area, (float) zbl::number (b, ZvStyle::fontsizeKey, 0.65), colour);
}

juce::Path ZvCLAF_BrowserButton::iconFor (const juce::String& text)
{
    // The circled signs go by number: 1 is the triangle, 2 the square, 0 the empty ring and 3 the
    // i. Matching is exact, and a text not listed ends in the empty path, which the drawing code
    // uses to leave the button blank.
    if (text == "play")
        return ZvIconShapes::circled (1);
    if (text == "stop")
        return ZvIconShapes::circled (2);
    if (text == "auto")
        return ZvIconShapes::circled (0);
    if (text == "info")
        return ZvIconShapes::circled (3);
    if (text == "refresh")
        return ZvIconShapes::refreshArrow();
    if (text == "menu")
        return ZvIconShapes::bars (1.47f, 12.0f);
    if (text == "up")
        return ZvIconShapes::upArrow();
    if (text == "read")
        return ZvIconShapes::readArrow();
    if (text == "pwr")
        return ZvIconShapes::power();
    if (text == "folder")
        return ZvIconShapes::folderFilled();
    return {};
}

void ZvCLAF_BrowserButton::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted, bool)
{
    const auto text = b.getButtonText();
    const auto icon = iconFor (text);
    if (icon.isEmpty())
        return;
    const ZvButtonState s (b);
    const auto colour = zbl::brighterIf (s.iconColour(), highlighted, 0.3f);
    auto box = s.smallIconBox();
    if (text == "pwr")
        box = { box.getX(), box.getY() + 0.1f * box.getHeight(), box.getWidth(), 0.8f * box.getHeight() };
    // The ring for "auto" has nothing inside it, so the word is drawn there, and the ring itself
    // follows below.
    if (text == "auto")
        drawFittedTextLine (g, "AUTO", "Bold", box, 0.31f, colour, juce::Justification::centred, 0.95f);
    zbl::fillIcon (g, icon, box, colour);
}

void ZvCLAF_RootButton::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool, bool)
{
    const ZvButtonState s (b);
    drawFittedTextLine (g, b.getButtonText(), zbl::word (b, ZvStyle::fontfaceKey, "Medium"), s.body(),
                        (float) zbl::number (b, ZvStyle::fontsizeKey, 0.9), s.onText, juce::Justification::centred, 0.95f);
}
