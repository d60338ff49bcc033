/*
 * Paints the kit's knobs, sliders, number boxes, drop-down boxes, scrollbar, file rows and toolbar
 * labels, and lays out some of their child labels. A paint takes colours from the component's
 * colour ids and reads settings such as the hover level, font size and centre mode from its
 * properties through ZvStyle. It then turns the size into a few float boxes for the drawing
 * helpers in zv_control_looks. In the drop-down boxes, positionComboBoxText places the label and
 * gives it the font, and drawLabel may later turn its text into an icon through codedIcon. Little
 * outlasts a paint: the bracket paths built in constructors, the mixer slider's shadow object and
 * the file browser look's fitted icons.
 */
#include "gui/kit/ZvControlLooks.h"

#include <cmath>

namespace zv_control_looks
{
namespace
{
    // Building an Identifier looks its text up in JUCE's string pool. These are built once, so
    // that the paints using them compare ready-made names.
    const juce::Identifier centerKey ("center"), indicatorKey ("indicator"), modsrcKey ("modsrc"), polindexKey ("polindex"),
        mouseoverKey ("mouseover"), mousedownKey ("mousedown"), biflagKey ("biflag"), bitypeKey ("bitype"), barflagKey ("barflag"),
        arrowsizeKey ("arrowsize");

    constexpr float pi = juce::MathConstants<float>::pi;

    double num (const juce::Component& c, const juce::Identifier& key, double fallback)
    {
        return ZvStyle::number (c, key, fallback);
    }
    int integer (const juce::Component& c, const juce::Identifier& key)
    {
        // An unset property is passed on with 0 as its fallback. The cast drops the fraction, so
        // 0.9 reads as 0 and 1.7 as 1, which matters to the callers that test for exactly 1.
        return (int) ZvStyle::number (c, key, 0.0);
    }

    /** The alpha of a hover level: round(fade x 255), limited to 0..255. */
    juce::uint8 fadeAlpha (double fade)
    {
        // The limit comes before the cast because eight bits wrap: a level of 1.2 would give 306
        // and come out as a faint 50. A level of 0.5 gives 128.
        return (juce::uint8) juce::roundToInt (juce::jlimit (0.0, 1.0, fade) * 255.0);
    }

    juce::Path arc (float cx, float cy, float r, float from, float to)
    {
        juce::Path p;
        // Angles are radians clockwise from twelve o'clock, the same convention as the slider's
        // start and end angles. 1.3 pi is therefore 234 degrees, at the lower left, and 2.7 pi is
        // a full turn plus 126 degrees, at the lower right. The last argument starts a new
        // sub-path, so no line leads in from elsewhere.
        p.addCentredArc (cx, cy, r, r, 0.0f, from, to, true);
        return p;
    }

    void strokeArc (juce::Graphics& g, float cx, float cy, float r, float from, float to, float thickness, juce::Colour c,
                    juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::curved,
                    juce::PathStrokeType::EndCapStyle cap = juce::PathStrokeType::rounded)
    {
        juce::Path outline;
        // The stroke lies half inside and half outside the radius, and the default round caps add
        // half the thickness beyond each end. Gaps between arcs must therefore be wider than they
        // are to look. The from angle may be larger than the to angle; the arc then runs
        // anticlockwise.
        juce::PathStrokeType (thickness, joint, cap).createStrokedPath (outline, arc (cx, cy, r, from, to));
        g.setColour (c);
        g.fillPath (outline);
    }

    /** The layout shared by the three flat knobs. */
    struct KnobLayout
    {
        // Splits the area into a knob square above a name strip. For w = h = 101 and a label share
        // of 0.3: the top margin m is 4, leaving 96; the strip takes 28.8 and the gap above it
        // 1.44, so the knob is 65.76 wide, centred across the area. Its track, 0.1 of the size
        // thick, reaches 3.29 above the square and so stays within the margin of 4.
        KnobLayout (int x, int y, int w, int h, float labelShare)
        {
            // The half pixel on each side keeps one-pixel lines on pixel centres, so they are
            // drawn sharp.
            const float x0 = (float) x + 0.5f, y0 = (float) y + 0.5f;
            const float w1 = juce::jmax ((float) w - 1.0f, 0.0f), h1 = juce::jmax ((float) h - 1.0f, 0.0f);
            const float m = 0.04f * h1, h2 = h1 - m, l = labelShare * h2;
            label = { x0, y0 + m + h2 - l, w1, l };
            // A narrow area limits the knob by its width and a low one by the height left over.
            // The result can be zero, and the knob paints return at once on that.
            size = juce::jmax (0.0f, juce::jmin (w1, (h2 - l) - 0.05f * l));
            kx = x0 + w1 / 2.0f - size / 2.0f;
            ky = y0 + m;
            cx = kx + size / 2.0f;
            cy = ky + size / 2.0f;
            r = size / 2.0f;
        }

        juce::Rectangle<float> label;
        // size is the side of the knob square, kx and ky its top left corner, cx and cy its centre
        // and r half the side. The track is stroked along r, and the other parts are placed as
        // shares of size or r.
        float size, kx, ky, cx, cy, r;
    };

    /** The track of FlatKnob and FlatKnob3: one arc, or two round a gap at the top in centre mode. */
    void drawTrack (juce::Graphics& g, const KnobLayout& k, bool centre, juce::Colour c)
    {
        if (centre)
        {
            // The gap runs from 1.94 pi to 2.06 pi, centred on the top at 2 pi. Each round cap
            // eats about 0.03 pi of it, so roughly half of the 0.12 pi stays open.
            strokeArc (g, k.cx, k.cy, k.r, 1.3f * pi, 1.94f * pi, 0.1f * k.size, c);
            strokeArc (g, k.cx, k.cy, k.r, 2.06f * pi, 2.7f * pi, 0.1f * k.size, c);
        }
        else
            strokeArc (g, k.cx, k.cy, k.r, 1.3f * pi, 2.7f * pi, 0.1f * k.size, c);
    }

    /** The value arc of FlatKnob and FlatKnob3. */
    void drawValueArc (juce::Graphics& g, const KnobLayout& k, bool centre, float p, float a0, float a1, juce::Colour c)
    {
        if (! centre)
        {
            // p is the slider's position from 0 to 1. With a0 = 1.3 pi and a1 = 2.7 pi, p = 0.5
            // ends the arc at 2 pi, straight up.
            strokeArc (g, k.cx, k.cy, k.r, a0, a0 + p * (a1 - a0), 0.1f * k.size, c);
            return;
        }
        // In centre mode the angle is measured from the top instead of from a0, which holds only
        // if a0 and a1 lie evenly about the top. Between 1.3 pi and 2.7 pi, p = 0.75 gives t =
        // 0.35 pi.
        const float t = (p - 0.5f) * (a1 - a0);
        // The arc starts 0.08 pi off the top, beside the gap of the track. Values that have not
        // passed that angle draw nothing, because the arc would otherwise run backwards into the
        // gap: p = 0.55 gives t = 0.07 pi and no arc.
        if (p < 0.5f && t < -0.08f * pi)
            strokeArc (g, k.cx, k.cy, k.r, -0.08f * pi, t, 0.1f * k.size, c);
        else if (p > 0.5f && t > 0.08f * pi)
            strokeArc (g, k.cx, k.cy, k.r, 0.08f * pi, t, 0.1f * k.size, c);
    }

    void drawKnobName (juce::Graphics& g, const juce::Slider& s, const KnobLayout& k, bool named, double defaultSize)
    {
        // The colour's own alpha is replaced by full opacity, so dimming is done by darkening
        // alone. darker (0.9) divides each channel by 1.9, taking 192 to 101.
        auto colour = s.findColour (juce::Slider::textBoxTextColourId).withAlpha ((juce::uint8) 0xff);
        if (! s.isEnabled() || ! named)
            colour = colour.darker (0.9f);
        ZvCLAF_Base::drawFittedTextLine (g, s.getName(), "Medium", k.label, (float) num (s, ZvStyle::fontsizeKey, defaultSize), colour,
                                         juce::Justification::centred, 0.95f);
    }

    void fillBodyDisc (juce::Graphics& g, const KnobLayout& k, juce::Colour c)
    {
        // The disc is 0.6 of the knob wide with 0.2 left on each side. The knobs call this twice,
        // first for the body and then for the hover tint, whose alpha blends it over the body; in
        // the other order the tint would be covered or weakened.
        g.setColour (c);
        g.fillEllipse (k.kx + 0.2f * k.size, k.ky + 0.2f * k.size, 0.6f * k.size, 0.6f * k.size);
    }

    juce::Path fitted (const juce::Path& icon, juce::Rectangle<float> box)
    {
        return ZvIcons::fitted (icon, box);
    }

    juce::Rectangle<float> clampedBox (float x, float y, float w, float h)
    {
        // A component narrower than its margins would give a negative size, for example 0 - 1.
        // That becomes an empty box here, while the position stays as given.
        return { x, y, juce::jmax (0.0f, w), juce::jmax (0.0f, h) };
    }

    /** A font whose height in points is the given value, in the face word's typeface. */
    juce::Font pointFont (const juce::String& face, float points, bool bold)
    {
        // The font is first made at a nominal height, because the conversion factor comes from its
        // typeface and is needed before the real height can be set.
        juce::Font f (face, 10.0f, bold ? juce::Font::bold : juce::Font::plain);
        const auto t = f.getTypefacePtr();
        const auto toPoints = t != nullptr && t->getHeightToPointsFactor() > 0.0f ? t->getHeightToPointsFactor() : 1.0f;
        // The factor turns a height into points, so dividing by it goes the other way: with a
        // factor of 0.75, 12 points become a height of 16. A missing typeface or a factor that is
        // not positive falls back to 1, which also keeps the division from failing.
        f.setHeight (juce::jlimit (0.1f, 10000.0f, points) / toPoints);
        return f;
    }

    /** The arrow colour at 40 % of its alpha while the box is disabled. */
    juce::Colour dimmedArrow (const juce::ComboBox& box)
    {
        const auto c = box.findColour (juce::ComboBox::arrowColourId);
        return box.isEnabled() ? c : c.withAlpha ((juce::uint8) juce::jmin (255, juce::roundToInt (c.getAlpha() * 0.4f)));
    }

    void setJustificationAndScale (juce::Label& label, juce::Justification j)
    {
        // The label's setters ask for a repaint when they change something, so they are called
        // only for a new value. The scale of 0.1 is the label's own limit for squeezing text that
        // is too wide.
        if (label.getJustificationType() != j)
            label.setJustificationType (j);
        if (label.getMinimumHorizontalScale() != 0.1f)
            label.setMinimumHorizontalScale (0.1f);
    }

    int arrowTextCut (const juce::ComboBox& box)
    {
        const auto w = box.getWidth();
        // The text gives up 0.7 of the arrow zone, not all of it. At a width of 100 with the
        // default arrow size of 0.1 the cut is 7 while the arrow zone is 10. The cut is held to
        // the box width so that a large arrow size cannot make the label's width negative.
        return juce::jmin (w, juce::roundToInt (0.7 * num (box, arrowsizeKey, 0.1) * w));
    }

    /** The picture of a menu item or size-box text, or an empty path. */
    juce::Path codedIcon (const juce::String& text)
    {
        using namespace ZvIconShapes;
        // The texts must match exactly, including case, so "?" and "?1" are different codes and
        // "flat" is none. An empty path means the text has no picture, and the callers test for
        // that.
        if (text == "<")
            return chevronLeft();
        if (text == ">")
            return mirrored (chevronLeft());
        // Both codes give the same picture. The digit that tells them apart is drawn by the
        // callers from the text after the question mark.
        if (text == "?1" || text == "?2")
            return question();
        if (text == "><1")
            return swapArrows();
        if (text == "><2")
            return swapArrowsDashed();
        if (text == "?")
            return dice();
        if (text == "x")
            return cross();
        if (text == "Flat")
            return flatArrow();
        if (text == "Up")
            return upRightArrow();
        if (text == "Down")
            return downRightArrow();
        return {};
    }

    /** FlatMenu2 and SmallMenu: the icon of the label's text in the box, with the digit of "?1" and
        "?2" in the lower right quarter of R. */
    void drawMenuIcon (juce::Graphics& g, const juce::Label& label, juce::Rectangle<float> box, juce::Rectangle<float> r)
    {
        const auto text = label.getText();
        const auto icon = codedIcon (text);
        // A text without a picture leaves the label blank here; it is not drawn as words.
        if (icon.isEmpty())
            return;
        const bool question = text == "?1" || text == "?2";
        // The icon keeps to the left 70 % of its box and makes room for the digit, whose box
        // starts at the middle of r. In a label of 31 x 31 the digit gets the 15 x 15 square from
        // (15.5, 15.5), and substring (1) turns "?2" into "2".
        if (question)
            box = box.withWidth (box.getWidth() * 0.7f);
        g.setColour (juce::Colour (0xffc0c0c0));
        g.fillPath (fitted (icon, box));
        if (question)
            ZvCLAF_Base::drawFittedTextLine (
                g, text.substring (1), "Medium",
                { r.getX() + r.getWidth() / 2.0f, r.getY() + r.getHeight() / 2.0f, r.getWidth() / 2.0f, r.getHeight() / 2.0f }, 1.05f,
                juce::Colour (0xffc0c0c0), juce::Justification::centredBottom, 0.95f);
    }

    juce::Rectangle<float> labelR (const juce::Label& label)
    {
        return clampedBox (0.5f, 0.5f, (float) label.getWidth() - 1.0f, (float) label.getHeight() - 1.0f);
    }
}
}

namespace zcl = zv_control_looks;

//==================================================================================================
void ZvCLAF_FlatKnob::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The colour's own alpha is replaced: 0x99 is 60 % and 0x4c about 30 % for a disabled label.
    drawFittedTextLine (g, label.getText(), "Medium", label.getLocalBounds().toFloat(), 0.6f,
                        label.findColour (juce::Label::textColourId).withAlpha ((juce::uint8) (label.isEnabled() ? 0x99 : 0x4c)),
                        juce::Justification::centred, 0.95f);
}

// The layers go on from back to front: track, body disc, hover disc, inner ring, pointer, value
// arc and name. The pointer is drawn even for a disabled knob, whereas the value arc needs an
// enabled knob with a real name.
void ZvCLAF_FlatKnob::drawRotarySlider (juce::Graphics& g, int x, int y, int w, int h, float p, float a0, float a1, juce::Slider& s)
{
    const zcl::KnobLayout k (x, y, w, h, 0.3f);
    if (k.size <= 0.0f)
        return;
    const bool centre = zcl::integer (s, zcl::centerKey) == 1;
    // Four dashes are the placeholder for a knob without a parameter. It keeps its track and body,
    // loses its value arc and has its name darkened.
    const bool named = s.getName() != "----";
    zcl::drawTrack (g, k, centre, juce::Colour (0xff404040));

    zcl::fillBodyDisc (g, k, juce::Colour (0xff404040));
    zcl::fillBodyDisc (g, k, juce::Colour (0xffc0c0c0).withAlpha (zcl::fadeAlpha (zcl::num (s, ZvStyle::fadeKey, 0.0))));
    const float d = 0.6f * k.size;
    g.setColour (juce::Colour (0xff101010));
    // The ring sits inside the body disc of diameter d: 0.18 on each side and 0.64 across add up
    // to the whole.
    g.drawEllipse (k.kx + 0.2f * k.size + 0.18f * d, k.ky + 0.2f * k.size + 0.18f * d, 0.64f * d, 0.64f * d, 1.0f);

    juce::Path pointer;
    // The pointer is built upright round the origin, from 0.65 r to 0.35 r above it. It must be
    // rotated before it is moved to the knob's centre, or it would swing about the corner of the
    // component. The body's radius is 0.6 r, so the tip reaches slightly past its edge.
    pointer.addRoundedRectangle (-0.5f, -0.65f * k.r, 1.0f, 0.3f * k.r, 2.0f);
    pointer.applyTransform (juce::AffineTransform::rotation (a0 + p * (a1 - a0)).translated (k.cx, k.cy));
    g.setColour (juce::Colour (s.isEnabled() && s.isMouseOverOrDragging() ? 0xff404040 : 0xff101010));
    g.fillPath (pointer);

    if (s.isEnabled() && named)
        zcl::drawValueArc (g, k, centre, p, a0, a1, juce::Colour (0xffdddddd));
    zcl::drawKnobName (g, s, k, named, 0.65);
}

void ZvCLAF_FlatKnob2::drawRotarySlider (juce::Graphics& g, int x, int y, int w, int h, float p, float a0, float a1, juce::Slider& s)
{
    const zcl::KnobLayout k (x, y, w, h, 0.23f);
    if (k.size <= 0.0f)
        return;
    // The arc is a tenth of its radius thick but at least one pixel, so a tiny knob still shows a
    // line. At 0.45 of the size, a stroke of more than a pixel ends at 0.4725, inside the knob
    // square.
    const float radius = 0.45f * k.size, t2 = juce::jmax (0.1f * radius, 1.0f);
    // Unlike in the two other flat knobs, this flag also requires the slider to be enabled. It
    // governs the value arc, the dot and the strength of the name together.
    const bool named = s.isEnabled() && s.getName() != "----";
    zcl::strokeArc (g, k.cx, k.cy, radius, 1.3f * zcl::pi, 2.7f * zcl::pi, t2, juce::Colour (0xff404040));
    if (named)
    {
        const float angle = a0 + p * (a1 - a0);
        zcl::strokeArc (g, k.cx, k.cy, radius, a0, angle, t2, juce::Colour (0xff989898));
        // The dot grows with the hover level from 2 to 4 times the line thickness: (2 x 0 + 2) at
        // rest, (2 x 1 + 2) at full hover.
        const float dot = (2.0f * (float) zcl::num (s, ZvStyle::fadeKey, 0.0) + 2.0f) * t2;
        g.setColour (juce::Colour (0xffd0d0d0));
        g.fillEllipse (juce::Rectangle<float> (dot, dot).withCentre (
            { k.cx + radius * std::cos (angle - zcl::pi / 2.0f), k.cy + radius * std::sin (angle - zcl::pi / 2.0f) }));
    }
    // The name and the value text are both drawn for a disabled or placeholder knob too. The name
    // drops to 40 % alpha there, and the value text keeps the same strength in either case.
    const auto text = s.findColour (juce::Slider::textBoxTextColourId);
    drawFittedTextLine (g, s.getName(), "Medium", k.label, (float) zcl::num (s, ZvStyle::fontsizeKey, 0.63),
                        text.withAlpha ((juce::uint8) (named ? 0xff : 0x66)), juce::Justification::centred, 0.95f);
    drawFittedTextLine (g, s.getTextFromValue (s.getValue()), "Regular", { k.kx, k.ky, k.size, k.size }, 0.34f,
                        text.withAlpha ((juce::uint8) 0xb2), juce::Justification::centred, 0.95f);
}

void ZvCLAF_FlatKnob3::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // A disabled label is left blank here, where FlatKnob draws it fainter.
    if (! label.isEnabled())
        return;
    drawFittedTextLine (g, label.getText(), "Medium", label.getLocalBounds().toFloat(), 0.7f,
                        label.findColour (juce::Label::textColourId).withAlpha ((juce::uint8) 0x99), juce::Justification::centred, 0.6f);
}

void ZvCLAF_FlatKnob3::drawRotarySlider (juce::Graphics& g, int x, int y, int w, int h, float p, float a0, float a1, juce::Slider& s)
{
    const zcl::KnobLayout k (x, y, w, h, 0.3f);
    if (k.size <= 0.0f)
        return;
    // The track, both discs and the value arc are shades of this one colour, so a new track colour
    // restyles the whole knob apart from its name.
    const auto c = s.findColour (juce::Slider::trackColourId);
    const bool centre = zcl::integer (s, zcl::centerKey) == 1;
    // The placeholder name has two dashes in this look and four in the others. A knob so named, or
    // a disabled one, shows only its track and darkened name.
    const bool named = s.getName() != "--";
    zcl::drawTrack (g, k, centre, c.withAlpha (0.2f));
    if (s.isEnabled() && named)
    {
        zcl::fillBodyDisc (g, k, c.withAlpha (0.2f));
        zcl::fillBodyDisc (g, k, c.withAlpha (zcl::fadeAlpha (zcl::num (s, ZvStyle::fadeKey, 0.0))));
        zcl::drawValueArc (g, k, centre, p, a0, a1, c.brighter (0.2f));
    }
    zcl::drawKnobName (g, s, k, named, 0.65);
}

void ZvCLAF_VolKnob::drawRotarySlider (juce::Graphics& g, int, int, int w, int h, float p, float a0, float a1, juce::Slider& s)
{
    // The radius follows the height and the thickness the width, with at least one pixel of line.
    // The x and y arguments are not used, so the arc is centred as if the area began at the
    // component's origin.
    const float r = (float) h * 0.91f * 0.5f * 0.95f, t = juce::jmax (0.14f * (float) w, 1.0f);
    const float cx = (float) w / 2.0f, cy = (float) h / 2.0f;
    zcl::strokeArc (g, cx, cy, r, 1.2f * zcl::pi, 2.8f * zcl::pi, t, s.findColour (juce::Slider::rotarySliderOutlineColourId),
                    juce::PathStrokeType::beveled, juce::PathStrokeType::square);
    // The value arc starts at the track's fixed 1.2 pi but ends at an angle taken from a0 and a1.
    // The two agree when the slider's range is also 1.2 pi to 2.8 pi; p = 0.5 then ends at 2 pi,
    // the top.
    zcl::strokeArc (g, cx, cy, r, 1.2f * zcl::pi, a0 + p * (a1 - a0), t, s.findColour (juce::Slider::trackColourId),
                    juce::PathStrokeType::beveled, juce::PathStrokeType::square);
}

// Walks round the rectangle from the middle of the top or bottom edge: along that edge, up or down
// the side, then back along the opposite edge to its middle. Positive amounts go to the right and
// others to the left. Every stretch is a separate one-pixel-wide segment, so the path is meant to
// be filled and not stroked.
void ZvKitDrawing::drawPerimeterAmount (juce::Path& p, float amount, bool fromBottom, juce::Rectangle<float> rect)
{
    const float x = rect.getX(), y = rect.getY(), w = rect.getWidth(), h = rect.getHeight();
    const float cx = x + w / 2.0f, s = amount > 0.0f ? 1.0f : -1.0f;
    // Half the outline is w / 2 + h + w / 2, so an amount of 1 covers exactly one half. For w =
    // 40, h = 20 and an amount of 0.5 there are 30 pixels to spend: 20 along the first edge and 10
    // on the side.
    float left = std::abs (amount) * (w + h);
    const float edge = fromBottom ? y + h : y, far = fromBottom ? y : y + h;

    const float first = juce::jmin (w / 2.0f, left);
    p.addLineSegment ({ cx, edge, cx + s * first, edge }, 1.0f);
    left -= first;
    if (left <= 0.0f)
        return;
    const float side = cx + s * w / 2.0f, down = juce::jmin (left, h);
    p.addLineSegment ({ side, edge, side, edge + (fromBottom ? -down : down) }, 1.0f);
    left -= down;
    if (left <= 0.0f)
        return;
    // The last stretch is limited to half the width, so an amount beyond 1 stops at the middle of
    // the far edge.
    p.addLineSegment ({ side, far, side - s * juce::jmin (w / 2.0f, left), far }, 1.0f);
}

void ZvCLAF_ModKnob2::drawRotarySlider (juce::Graphics& g, int, int, int, int, float, float, float, juce::Slider& s)
{
    const float W = (float) s.getWidth(), H = (float) s.getHeight();
    const auto r = zcl::clampedBox (0.5f, 0.5f, W - 1.0f, H - 1.0f);
    const auto text = s.findColour (juce::Slider::textBoxTextColourId);
    // Indicator mode comes before the test for a disabled slider, so it shows in both states. It
    // replaces the whole picture with a plain lit plate.
    if (zcl::integer (s, zcl::indicatorKey) > 0)
    {
        // The plate colour is only 80 % opaque. The black beneath it keeps the result the same
        // whatever lies behind the slider.
        g.setColour (juce::Colours::black);
        g.fillRect (r);
        g.setColour (text.brighter (0.3f).withAlpha (0.8f));
        g.fillRect (r);
        return;
    }
    // A disabled slider draws nothing here, not even its frame.
    if (! s.isEnabled())
        return;
    g.setColour (juce::Colour (0xff353535).withAlpha (zcl::fadeAlpha (zcl::num (s, ZvStyle::fadeKey, 0.0))));
    g.fillRect (r);
    g.setColour (s.findColour (juce::Slider::textBoxOutlineColourId).withAlpha (0.8f));
    g.drawRect (r, 1.0f);
    drawFittedTextLine (g, ZvStyle::word (s, zcl::modsrcKey, "-"), "Medium", zcl::clampedBox (0.1f * H, 0.1f * H, W - 0.2f * H, 0.8f * H),
                        (float) zcl::num (s, ZvStyle::fontsizeKey, 0.88), text, juce::Justification::centred, 0.95f);

    const auto value = (float) s.getValue();
    // Zero has no direction to show, so the outline is left as it is.
    if (std::abs (value) <= 0.0f)
        return;
    juce::Path amount;
    const juce::Rectangle<float> whole (0.0f, 0.0f, W, H);
    if (zcl::integer (s, zcl::polindexKey) != 0)
    {
        // In this mode the amount spreads to both sides, half each: 0.6 draws 0.3 to the right and
        // 0.3 to the left, the same total length as a one-sided 0.6. The sign shows in the
        // starting edge instead, the top for positive values and the bottom for negative ones.
        ZvKitDrawing::drawPerimeterAmount (amount, value / 2.0f, value <= 0.0f, whole);
        ZvKitDrawing::drawPerimeterAmount (amount, -value / 2.0f, value <= 0.0f, whole);
    }
    else
        ZvKitDrawing::drawPerimeterAmount (amount, value, false, whole);
    amount.closeSubPath();
    g.setColour (s.findColour (juce::Slider::trackColourId).brighter (0.05f).brighter (0.8f));
    g.fillPath (amount);
}

//==================================================================================================
void ZvKitDrawing::drawToggleSwitchButton (juce::Graphics& g, juce::Button& b)
{
    const ZvButtonState s (b);
    g.setColour (s.offColour);
    g.fillRoundedRectangle (s.body(), 2.0f);
    auto icon = zcl::fitted (ZvIconShapes::toggleSwitch (s.on), s.body());
    const auto scale = (float) zcl::num (b, juce::Identifier ("scale"), 1.0);
    // The scale works about the centre of the body after the icon is fitted, so 1 keeps the fit
    // and smaller values shrink the switch in place.
    icon.applyTransform (juce::AffineTransform::scale (scale, scale, s.body().getCentreX(), s.body().getCentreY()));
    g.setColour (s.on ? s.onText : s.offText);
    g.fillPath (icon);
}

//==================================================================================================
namespace zv_control_looks
{
namespace
{
    /** Steps 1 to 5 of the step bars: the background and the bar, unipolar or bipolar. Returns the
        bar colour. */
    juce::Colour drawStepBar (juce::Graphics& g, juce::Slider& s, float pos, bool allowBipolar, juce::Path& barOut)
    {
        // The bar is half a pixel narrower than the slider and starts at 0.25, leaving a quarter
        // pixel on each side that separates neighbouring steps.
        const float D = juce::jmax ((float) s.getWidth() - 0.5f, 0.0f), E = (float) s.getHeight();
        const bool dragged = integer (s, mousedownKey) == 1;
        g.setColour (ZvStyle::colour (s, ZvStyle::bgcKey, "0"));
        g.fillRect (0.25f, 0.0f, D, E);
        const auto barColour = s.isEnabled() ? s.findColour (juce::Slider::thumbColourId) : juce::Colour (0xff404142);

        juce::Path bar;
        // pos is the y of the value, so a one-way bar fills from there to the bottom and only its
        // top corners are rounded.
        if (! allowBipolar || integer (s, biflagKey) <= 0)
            bar.addRoundedRectangle (0.25f, pos, D, E - pos, 2.0f, 2.0f, true, true, false, false);
        else
        {
            const float U = E / 2.0f, v = (float) s.getValue();
            // A resting zero shows as a thin line at half height. While the slider is dragged,
            // zero falls through to the last branch, where the bar has no height and nothing is
            // drawn.
            if (v == 0.0f && ! dragged)
                bar.addRectangle (0.25f, U - 0.5f, D, 1.0f);
            else if (v > 0.0f)
                bar.addRoundedRectangle (0.25f, pos, D, (E - pos) - juce::jmin (E - pos, U), 2.0f, 2.0f, true, true, false, false);
            else
            {
                const auto type = integer (s, bitypeKey);
                // Below zero the length is worked out from the value and not from pos; the formula
                // comes down to k x |v| x U. The factor brings each kind of value to a share of
                // the half height: -12 with 1/24 and -50 with 0.01 both fill half of it, and with
                // a factor of 1 the value is itself the share.
                const float k = type == 1 ? 0.04166666f : (type == 2 ? 0.01f : 1.0f);
                bar.addRoundedRectangle (0.25f, U, D, U - juce::jmin (U, (1.0f - k * std::abs (v)) * U), 2.0f, 2.0f, false, false, true,
                                         true);
            }
        }
        g.setColour (barColour);
        g.fillPath (bar);
        barOut = bar;
        return barColour;
    }

    void drawStepValueText (juce::Graphics& g, juce::Slider& s, float pos, bool bipolar, juce::Colour barColour)
    {
        // The value appears only while both mouse properties are exactly 1, that is, as long as
        // they report the mouse over the step and held down.
        if (! s.isEnabled() || integer (s, mouseoverKey) != 1 || integer (s, mousedownKey) != 1)
            return;
        const float D = juce::jmax ((float) s.getWidth() - 0.5f, 0.0f), E = (float) s.getHeight();
        const float R = D - juce::jmin (D, 5.0f);
        const float top = juce::jmin (E, 2.0f);
        // The chained limits keep the width and height from going negative on a narrow or low
        // step. For D = 60 the text starts at 5.25 and gets 60 - 5 - 18 = 37 pixels in two-way
        // mode, or 51 in one-way mode.
        const juce::Rectangle<float> area (juce::jmin (D, 5.0f) + 0.25f, top, R - juce::jmin (R, bipolar ? 18.0f : 4.0f),
                                           juce::jmin (E - top, 22.0f));
        juce::GlyphArrangement glyphs;
        // The last argument is how far text may be squeezed before it is shortened. One-way values
        // may shrink to a twentieth of their width, two-way values only to 0.8.
        glyphs.addFittedText (pointFont ("Regular", bipolar ? 18.0f : 17.0f, false), s.getTextFromValue (s.getValue()), area.getX(),
                              area.getY(), area.getWidth(), area.getHeight(), juce::Justification::centredLeft, 1, bipolar ? 0.8f : 0.05f);
        juce::Path text;
        // The glyphs become a path because the same text is filled twice with different clips. The
        // rows from pos down take the background colour and the rows above it the bar colour, so
        // the digits stay readable where the bar's edge crosses them.
        glyphs.createPath (text);
        {
            // The saved state must end before the second pass. Clips add up, and cutting this
            // lower area with the upper one would leave nothing to draw in.
            juce::Graphics::ScopedSaveState save (g);
            g.reduceClipRegion (juce::Rectangle<float> (0.25f, pos, D, E - pos).toNearestInt());
            g.setColour (s.findColour (juce::Slider::backgroundColourId));
            g.fillPath (text);
        }
        juce::Graphics::ScopedSaveState save (g);
        g.reduceClipRegion (juce::Rectangle<float> (0.0f, 0.0f, D, pos).toNearestInt());
        g.setColour (barColour);
        g.fillPath (text);
    }

    juce::Label* stepTextBox (juce::LookAndFeel_V2& lf, juce::Slider& s)
    {
        // The call names LookAndFeel_V2 explicitly to bypass virtual dispatch. A plain call would
        // come back to the override that called this helper and recurse without end. The slider
        // that asked for the label takes ownership of it.
        auto* label = lf.LookAndFeel_V2::createSliderTextBox (s);
        // The font follows the slider's height at the moment the label is made; nothing here
        // updates it on a later resize.
        label->setFont (juce::Font ("Medium", 10.0f, juce::Font::bold).withPointHeight (0.99f * (float) s.getHeight()));
        label->setJustificationType (juce::Justification::centred);
        label->setColour (juce::Label::textColourId, juce::Colour (0xffc0c0c0));
        return label;
    }
}
}

void ZvCLAF_MSlider::drawLinearSlider (juce::Graphics& g, int, int, int, int, float pos, float, float, juce::Slider::SliderStyle,
                                       juce::Slider& s)
{
    juce::Path bar;
    const auto colour = zcl::drawStepBar (g, s, pos, true, bar);
    // This look draws two-way bars when the flag is set, and the value text must use the same flag
    // to get its matching font size and margins.
    zcl::drawStepValueText (g, s, pos, zcl::integer (s, zcl::biflagKey) > 0, colour);
}

juce::Label* ZvCLAF_MSlider::createSliderTextBox (juce::Slider& s)
{
    return zcl::stepTextBox (*this, s);
}

void ZvCLAF_MSlider2::drawLinearSlider (juce::Graphics& g, int, int, int, int, float pos, float, float, juce::Slider::SliderStyle,
                                        juce::Slider& s)
{
    juce::Path bar;
    const auto colour = zcl::drawStepBar (g, s, pos, false, bar);
    // From this value on the bar has two colours. The helper has already drawn all of it in the
    // bar colour, so only the part above the line is painted over in red, with the rounded top
    // that fits the bar beneath.
    if (s.getValue() >= 0.668)
    {
        // The line is a fixed pixel position and does not follow E, while pos moves with the
        // value.
        const float D = juce::jmax ((float) s.getWidth() - 0.5f, 0.0f), E = (float) s.getHeight(), line = 61.9939f;
        g.setColour (colour);
        g.fillRect (0.25f, line, D, E - line);
        juce::Path top;
        top.addRoundedRectangle (0.25f, pos, D, line - pos, 2.0f, 2.0f, true, true, false, false);
        g.setColour (juce::Colour (0xffea5550));
        g.fillPath (top);
    }
    zcl::drawStepValueText (g, s, pos, false, colour);
}

void ZvCLAF_MixerSlider::drawLinearSlider (juce::Graphics& g, int x, int y, int w, int h, float pos, float, float,
                                           juce::Slider::SliderStyle style, juce::Slider& s)
{
    const float W = (float) s.getWidth(), H = (float) s.getHeight();
    // The groove takes 13 % of the width, held between 2 and 12 pixels: a width of 40 gives 5.2.
    const float cx = (float) x + (float) w / 2.0f, t = juce::jmin (juce::jmax (0.13f * (float) w, 2.0f), 12.0f);
    g.setColour (juce::Colour (0xff101010));
    g.drawLine (cx, (float) (y + h), cx, (float) y, t);

    const bool horizontal = style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar
                            || style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal;
    // pos is an x for the horizontal styles and a y for the others, so it replaces a different
    // coordinate of the cap's centre in each case.
    const juce::Point<float> cap = horizontal ? juce::Point<float> (pos, (float) y + (float) h / 2.0f) : juce::Point<float> (cx, pos);
    if (s.isEnabled())
    {
        g.setColour (juce::Colour (0xff707070));
        // The filled part is two pixels thinner than the groove, so a dark rim stays visible on
        // both sides.
        g.drawLine (cx, (float) (y + h), cap.x, cap.y, juce::jmax (t - 2.0f, 1.0f));
    }
    const float capW = juce::jmax (0.8f * (W - 1.0f), 0.0f), E = juce::jmax (0.1f * (H - 1.0f), 0.0f);
    juce::Path capPath;
    capPath.addRoundedRectangle (juce::Rectangle<float> (capW, E).withCentre (cap), 2.0f);
    // The shadow is scaled to the cap's height E and rebuilt in each paint, so nothing is carried
    // from one slider to the next. Its radius is kept at 1 or more because JUCE's DropShadow
    // requires a positive one. It must be drawn before the cap is filled, or it would darken the
    // cap.
    shadow =
        std::make_unique<juce::DropShadow> (juce::Colours::black, juce::jmax ((int) (0.3f * E), 1), juce::Point<int> (0, (int) (0.4f * E)));
    shadow->drawForPath (g, capPath);
    g.setColour (juce::Colour (0xffc8c8c8));
    g.fillPath (capPath);

    if (s.isEnabled())
    {
        auto frame = shapes.cornerMarks15x10;
        const auto b = frame.getBounds();
        // The marks are first moved to the origin, then stretched to the slider and last shifted
        // by half a pixel. Scaling first would stretch their offset as well. They are stroked
        // after the stretching, so the line stays 1.2 pixels thick however uneven the two scales
        // are.
        frame.applyTransform (juce::AffineTransform::translation (-b.getX(), -b.getY())
                                  .scaled ((W - 1.0f) / b.getWidth(), (H - 1.0f) / b.getHeight())
                                  .translated (0.5f, 0.5f));
        g.setColour (juce::Colour (0xffa0a0a0).withAlpha (zcl::fadeAlpha (zcl::num (s, ZvStyle::fadeKey, 0.0))));
        g.strokePath (frame, juce::PathStrokeType (1.2f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

juce::Label* ZvCLAF_MixerSlider::createSliderTextBox (juce::Slider& s)
{
    auto* label = LookAndFeel_V2::createSliderTextBox (s);
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, juce::Colour (0xffa0a0a0));
    return label;
}

ZvCLAF_PanSlider::ZvCLAF_PanSlider()
{
    // Four corner brackets on a 200 x 20 grid, each with arms of 18 and 5. Together they touch all
    // four sides of the grid, so fitting the path's bounds to the slider puts the brackets in its
    // corners.
    ZvPaths::addPolyline (brackets, { { 0, 5 }, { 0, 0 }, { 18, 0 } });
    ZvPaths::addPolyline (brackets, { { 0, 15 }, { 0, 20 }, { 18, 20 } });
    ZvPaths::addPolyline (brackets, { { 200, 5 }, { 200, 0 }, { 182, 0 } });
    ZvPaths::addPolyline (brackets, { { 200, 15 }, { 200, 20 }, { 182, 20 } });
}

void ZvCLAF_PanSlider::drawLinearSlider (juce::Graphics& g, int x, int y, int w, int h, float pos, float, float, juce::Slider::SliderStyle,
                                         juce::Slider& s)
{
    const float w1 = juce::jmax ((float) s.getWidth() - 1.0f, 0.0f), h1 = juce::jmax ((float) s.getHeight() - 1.0f, 0.0f);
    const float u = w1 / 2.0f + 0.5f;
    juce::Path marker;
    marker.addTriangle (u - 0.07f * w1, 0.5f, u + 0.07f * w1, 0.5f, u, 0.35f * h1);
    g.setColour (juce::Colour (0xff909090));
    // The marker is filled only when the value is exactly 0.5, which makes it a sign that the
    // slider is centred. Any other value gives the hollow triangle.
    if (s.getValue() == 0.5)
        g.fillPath (marker);
    else
        g.strokePath (marker, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));

    const float cy = (float) y + (float) h / 2.0f;
    g.setColour (juce::Colour (0xff050505));
    g.drawLine ((float) x, cy, (float) (x + w), cy, juce::jmax (0.13f * (float) h, 2.0f));
    if (! s.isEnabled())
        return;
    const float d = 0.45f * (float) h;
    g.setColour (juce::Colour (s.isMouseOverOrDragging() ? 0xffffffff : 0xffc0c0c0));
    // The centre of the disc is held 7 % away from each end so that it keeps clear of the edge. At
    // a w1 of 200 it moves between 14 and 186 even if pos goes further.
    g.fillEllipse (juce::Rectangle<float> (d, d).withCentre ({ juce::jlimit (0.07f * w1, 0.93f * w1, pos), cy }));

    auto frame = brackets;
    // The false lets width and height scale separately, so the brackets reach the corners at any
    // proportions.
    frame.applyTransform (frame.getTransformToScaleToFit ({ 0.5f, 0.5f, w1, h1 }, false));
    g.setColour (juce::Colour (0xffa0a0a0).withAlpha (zcl::fadeAlpha (zcl::num (s, ZvStyle::fadeKey, 0.0))));
    g.strokePath (frame, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void ZvCLAF_VerSlider::drawLinearSlider (juce::Graphics& g, int x, int y, int w, int h, float pos, float, float, juce::Slider::SliderStyle,
                                         juce::Slider& s)
{
    const float cx = (float) x + (float) w / 2.0f;
    g.setColour (s.findColour (juce::Slider::rotarySliderOutlineColourId));
    g.drawLine (cx, (float) (y + h), cx, (float) y, 8.0f);
    if (! s.isEnabled())
        return;
    g.setColour (s.findColour (juce::Slider::trackColourId));
    // The filled part runs from the bottom of the area up to pos, over the full-length groove
    // drawn before it.
    g.drawLine (cx, (float) (y + h), cx, pos, 8.0f);
    const auto fade = zcl::num (s, ZvStyle::fadeKey, 0.0);
    const auto disc = juce::Rectangle<float> (16.0f, 16.0f).withCentre ({ cx, pos });
    // The thumb appears only with the hover level and stops at 40 % strength, an alpha of 102, so
    // the track shows through it. The thin ring round it goes up to full strength.
    g.setColour (s.findColour (juce::Slider::thumbColourId)
                     .brighter (0.3f)
                     .withAlpha ((juce::uint8) juce::roundToInt (juce::jlimit (0.0, 1.0, 0.4 * fade) * 255.0)));
    g.fillEllipse (disc);
    g.setColour (s.findColour (juce::Slider::backgroundColourId).withAlpha (zcl::fadeAlpha (fade)));
    g.drawEllipse (disc, 0.5f);
}

//==================================================================================================
void ZvKitDrawing::drawModulationBar (juce::Graphics& g, juce::Rectangle<float> box, float t, float a, bool twoSided, bool bottomEdge,
                                      juce::Colour c)
{
    // Draws a modulation range as a one-pixel row on the top or bottom edge of the box. t is the
    // share of the width where the value stands and a the signed depth, also as a share of the
    // width.
    const float x = box.getX(), w = box.getWidth();
    const float e = bottomEdge ? box.getY() + box.getHeight() - 1.0f : box.getY();
    const float z = x + w * t;
    if (! twoSided)
    {
        g.setColour (c);
        if (a > 0.0f)
            g.fillRect (z, e, w * a, 1.0f);
        else
            g.fillRect (juce::jmax (z - std::abs (a) * w, x), e, juce::jmin (std::abs (a) * w, w * t), 1.0f);
        return;
    }
    // A two-sided range puts half the depth on each side of the value, with half a pixel left free
    // on both. The sign shows in the shading: the brighter half lies to the right for a positive
    // depth and to the left for a negative one.
    const float b = std::abs (a) / 2.0f;
    g.setColour (a > 0.0f ? c.brighter (0.2f) : c.darker (0.35f));
    g.fillRect (z + 0.5f, e, w * b, 1.0f);
    g.setColour (a < 0.0f ? c.brighter (0.2f) : c.darker (0.35f));
    g.fillRect (juce::jmax (z - w * b - 0.5f, x), e, juce::jmin (w * b, w * t), 1.0f);
}

void ZvCLAF_Numbox::drawRotarySlider (juce::Graphics& g, int, int, int, int, float, float, float, juce::Slider& s)
{
    // The rotary slider hook is used only as a way in: the passed area, position and angles are
    // ignored, and everything comes from the slider's own size and value.
    const float W = (float) s.getWidth(), H = (float) s.getHeight(), I = W - 1.0f, J = H - 1.0f;
    const bool bipolar = zcl::num (s, zcl::biflagKey, 0.0) > 0.0;
    const auto outline = s.findColour (juce::Slider::textBoxOutlineColourId);

    juce::Path frame;
    // A two-way box gets a centre line, the point from which its value bar grows.
    if (bipolar)
        frame.addRectangle (0.5f * W - 0.5f, 0.0f, 1.0f, H);
    frame.addLineSegment ({ 0.5f, 0.5f, I + 0.5f, 0.5f }, 1.0f);
    frame.addLineSegment ({ 0.5f, J + 0.5f, I + 0.5f, J + 0.5f }, 1.0f);
    g.setColour (outline);
    g.fillPath (frame);
    if (! s.isEnabled())
        return;

    drawFittedTextLine (g, s.getTextFromValue (s.getValue()), "Medium", zcl::clampedBox (1.0f, 1.0f, I - 1.0f, J - 1.0f),
                        (float) zcl::num (s, ZvStyle::fontsizeKey, 0.75), s.findColour (juce::Slider::textBoxTextColourId),
                        juce::Justification::centred, 0.95f);

    const auto range = s.getMaximum() - s.getMinimum();
    // The share comes from the value itself, not from the passed position, so the bar stays linear
    // even if the slider is skewed. An empty range would divide by zero and is drawn as 0.
    const float t = range != 0.0 ? (float) juce::jlimit (0.0, 1.0, (s.getValue() - s.getMinimum()) / range) : 0.0f;
    // The margin above and below the bar is 8 % of the height, held between 1 and 8 pixels. For J
    // = 29 it is 2.32, which leaves a bar 24.36 high.
    const float inset = 0.08f * J < 1.0f ? 1.0f : juce::jmin (8.0f, 0.08f * J);
    const float top = inset + 0.5f, height = juce::jmax (J - 2.0f * inset, 0.0f), A = juce::jmax (I, 0.0f);
    g.setColour (s.findColour (juce::Slider::thumbColourId));
    if (bipolar)
    {
        // The bar grows from the middle by the distance from 0.5. With I = 100, t = 0.75 fills 25
        // pixels to the right of 50.5, and t = 0.2 fills 30 to the left, from 20.5. Exactly 0.5
        // draws only the centre line.
        if (t > 0.5f)
            g.fillRect (0.5f * I + 0.5f, top, (t - 0.5f) * A, height);
        else if (t < 0.5f)
        {
            const float L = (0.5f - t) * A;
            g.fillRect (0.5f * I + 0.5f - L, top, L, height);
        }
    }
    else if (zcl::num (s, juce::Identifier ("barflag"), 1.0) > 0.0)
        g.fillRect (0.5f, top, A * t, height);

    for (int n = 1; n <= 2; ++n)
    {
        // Each of the two modulation slots has its own set of numbered properties. Property names
        // are case-sensitive, so the amount is "Mod1" while its colour is "mod1trkcolor". Slot 1
        // runs along the top edge and slot 2 along the bottom, and both start from the value's
        // share t.
        const auto amount = (float) zcl::num (s, juce::Identifier ("Mod" + juce::String (n)), 0.0);
        const bool twoSided = zcl::integer (s, juce::Identifier ("polindex" + juce::String (n))) == 1;
        const auto colour = ZvStyle::colour (s, juce::Identifier ("mod" + juce::String (n) + "trkcolor"), "0xff202020").brighter (0.2f);
        ZvKitDrawing::drawModulationBar (g, { 0.5f, 0.5f, I, J }, t, amount, twoSided, n == 2, colour);
    }

    if (s.isMouseOverOrDragging())
    {
        juce::Path marks;
        // The side lines end short of the top and bottom lines: for J = 29 they run from 2.5 to
        // 27.5. They appear only under the mouse and then follow the hover level.
        const float bottom = juce::jmax (J - 4.0f, 0.0f) + 2.5f, right = juce::jmax (I, 0.0f) + 0.5f;
        marks.addLineSegment ({ 0.5f, 2.5f, 0.5f, bottom }, 1.0f);
        marks.addLineSegment ({ right, 2.5f, right, bottom }, 1.0f);
        g.setColour (juce::Colour (0xff909090).withAlpha (zcl::fadeAlpha (zcl::num (s, ZvStyle::fadeKey, 0.0))));
        g.fillPath (marks);
    }
}

ZvCLAF_SizeBox::ZvCLAF_SizeBox()
{
    // Corner brackets on a 100 x 60 grid with arms 15 long. They touch all sides of the grid, so
    // stretching the path's bounds to the box puts them in its corners.
    ZvPaths::addPolyline (brackets, { { 15.000001f, 0 }, { 0, 0 }, { 0, 15.000001f } });
    ZvPaths::addPolyline (brackets, { { 15.000001f, 60 }, { 0, 60 }, { 0, 45 } });
    ZvPaths::addPolyline (brackets, { { 85, 0 }, { 100, 0 }, { 100, 15.000001f } });
    ZvPaths::addPolyline (brackets, { { 85, 60 }, { 100, 60 }, { 100, 45 } });
}

void ZvCLAF_SizeBox::drawRotarySlider (juce::Graphics& g, int, int, int, int, float, float, float, juce::Slider& s)
{
    const float W = (float) s.getWidth(), H = (float) s.getHeight();
    const auto outline = s.findColour (juce::Slider::textBoxOutlineColourId);
    auto frame = brackets;
    const auto b = frame.getBounds();
    // The path is moved to the origin before it is scaled, so only its size is stretched. It is
    // stroked afterwards, which keeps the lines one pixel thick.
    frame.applyTransform (juce::AffineTransform::translation (-b.getX(), -b.getY())
                              .scaled ((W - 1.0f) / b.getWidth(), (H - 0.7f) / b.getHeight())
                              .translated (0.5f, 0.5f));
    juce::Path stroked;
    juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (stroked, frame);
    g.setColour (outline);
    g.fillPath (stroked);
    g.setColour (outline.brighter (0.1f).withAlpha (zcl::fadeAlpha (zcl::num (s, ZvStyle::fadeKey, 0.0))));
    g.drawRect (juce::Rectangle<float> (0.0f, 0.0f, W, H), 1.0f);
    if (! s.isEnabled())
        return;

    const auto text = s.getTextFromValue (s.getValue());
    const auto textColour = s.findColour (juce::Slider::textBoxTextColourId);
    // The three slope words are taken out before the lookup and are written as text in this box,
    // although codedIcon has arrows for them.
    const auto icon = text == "Flat" || text == "Up" || text == "Down" ? juce::Path() : zcl::codedIcon (text);
    if (! icon.isEmpty())
    {
        const bool question = text == "?1" || text == "?2";
        // Three pixels stay free on each side. The icon of "?1" and "?2" uses 70 % of the
        // remaining width, and the digit's box ends at the same right margin: for W = 40 it starts
        // at 18 and is 19 wide, ending at 37.
        const float q = juce::jmax (W - 6.0f, 0.0f) * (question ? 0.7f : 1.0f);
        g.setColour (textColour);
        g.fillPath (zcl::fitted (icon, { 3.0f, 3.0f, q, juce::jmax (H - 6.2f, 0.0f) }));
        if (question)
            drawFittedTextLine (g, text.substring (1), "Medium",
                                zcl::clampedBox (0.45f * W, 0.5f * H, 0.55f * W - juce::jmin (0.55f * W, 3.0f), 0.5f * H), 1.05f,
                                juce::Colour (0xffc0c0c0), juce::Justification::centredBottom, 0.95f);
        return;
    }
    drawFittedTextLine (g, text, "Medium", zcl::clampedBox (1.0f, 1.0f, W - 2.0f, H - 2.2f),
                        (float) zcl::num (s, ZvStyle::fontsizeKey, 0.75), textColour, juce::Justification::centred, 0.95f);
}

//==================================================================================================
namespace zv_control_looks
{
namespace
{
    juce::Font boxFont (const juce::ComboBox& box, const juce::String& defaultFace, double defaultSize, bool readFace)
    {
        const auto face = readFace ? ZvStyle::word (box, ZvStyle::fontfaceKey, defaultFace) : defaultFace;
        const auto size = num (box, ZvStyle::fontsizeKey, defaultSize);
        // The size is a share of the box height, rounded to whole points: 0.6 of a height of 20
        // gives 12. With readFace false the box's font face property is ignored and the default
        // face is used.
        return pointFont (face, (float) juce::roundToInt (size * box.getHeight()), true);
    }

    void fillBoxBody (juce::Graphics& g, juce::ComboBox& box, int w, int h)
    {
        g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
        g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 1.0f);
    }

    /** The drop-arrow icon pointing down, fitted into (x0, top, width, height). */
    void fillDropArrow (juce::Graphics& g, juce::ComboBox& box, juce::Rectangle<float> area)
    {
        g.setColour (dimmedArrow (box));
        g.fillPath (fitted (ZvIconShapes::dropArrow(), area));
    }

    float arrowZone (const juce::ComboBox& box, int w)
    {
        // The arrow zone is a share of the box width and never wider than the box, so the arrow's
        // left edge cannot fall below zero.
        return juce::jmin ((float) w, (float) num (box, arrowsizeKey, 0.1) * (float) w);
    }
}
}

void ZvCLAF_FlatMenu::drawComboBox (juce::Graphics& g, int w, int h, bool, int, int, int, int, juce::ComboBox& box)
{
    zcl::fillBoxBody (g, box, w, h);
    // Two pixels stay free at the right edge, or fewer if the zone itself is smaller. A box 100
    // wide with an arrow size of 0.1 gets its triangle from 90 to 98.
    const float a = zcl::arrowZone (box, w), x0 = (float) w - a, aw = juce::jmax (0.0f, a - juce::jmin (a, 2.0f));
    juce::Path arrow;
    arrow.addTriangle (x0, 0.39f * (float) h, x0 + aw, 0.39f * (float) h, x0 + aw / 2.0f, 0.61f * (float) h);
    g.setColour (zcl::dimmedArrow (box));
    g.fillPath (arrow);
}

juce::Font ZvCLAF_FlatMenu::getComboBoxFont (juce::ComboBox& box)
{
    return zcl::boxFont (box, "SemiBold", 0.6, true);
}

void ZvCLAF_FlatMenu::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // The label may run a little into the arrow zone: at a width of 100 and the default arrow size
    // it ends at 94, while the arrow starts at 90.
    label.setBounds (1, 0, box.getWidth() - zcl::arrowTextCut (box), box.getHeight());
    label.setFont (getComboBoxFont (box));
    zcl::setJustificationAndScale (label, juce::Justification::centred);
}

void ZvCLAF_FxMenu::drawComboBox (juce::Graphics& g, int w, int h, bool, int, int, int, int, juce::ComboBox& box)
{
    zcl::fillBoxBody (g, box, w, h);
    const float a = zcl::arrowZone (box, w);
    zcl::fillDropArrow (g, box, { (float) w - a, 0.33f * (float) h, juce::jmax (0.0f, a - juce::jmin (a, 4.0f)), 0.34f * (float) h });
}

void ZvCLAF_FxMenu::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (6, 0, box.getWidth() - zcl::arrowTextCut (box), box.getHeight());
    label.setFont (getComboBoxFont (box));
    zcl::setJustificationAndScale (label, juce::Justification::centredLeft);
}

void ZvCLAF_FlatMenu2::drawComboBox (juce::Graphics& g, int w, int h, bool, int, int, int, int, juce::ComboBox& box)
{
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRect (0, 0, w, h, 1);
    juce::Path corner;
    // A five-pixel corner at the lower right marks the box as a menu in place of an arrow, so the
    // label can have nearly the full width.
    corner.addTriangle ((float) w, (float) h, (float) w - 5.0f, (float) h, (float) w, (float) h - 5.0f);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    g.fillPath (corner);
}

juce::Font ZvCLAF_FlatMenu2::getComboBoxFont (juce::ComboBox& box)
{
    return zcl::boxFont (box, "Medium", 0.6, true);
}

void ZvCLAF_FlatMenu2::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (0, 0, box.getWidth() - 2, box.getHeight());
    label.setFont (getComboBoxFont (box));
    zcl::setJustificationAndScale (label, juce::Justification::centred);
}

void ZvCLAF_FlatMenu2::drawLabel (juce::Graphics& g, juce::Label& label)
{
    if (! label.isEnabled())
        return;
    const auto r = zcl::labelR (label);
    // The label shows its text as an icon only. The digit of a numbered question mark is placed by
    // r, the larger box, so it sits closer to the corner than the icon.
    zcl::drawMenuIcon (g, label, zcl::clampedBox (2.5f, 2.5f, (float) label.getWidth() - 5.0f, (float) label.getHeight() - 5.0f), r);
}

void ZvCLAF_FlatMenu3::drawLabel (juce::Graphics& g, juce::Label& label)
{
    if (! label.isEnabled())
        return;
    drawFittedTextLine (g, label.getText(), "Medium", zcl::labelR (label), 0.8f, juce::Colour (0xffc0c0c0),
                        juce::Justification::centredBottom, 0.95f);
}

void ZvCLAF_StepMenu::drawComboBox (juce::Graphics& g, int w, int h, bool, int, int, int, int, juce::ComboBox& box)
{
    zcl::fillBoxBody (g, box, w, h);
    const float a = zcl::arrowZone (box, w);
    zcl::fillDropArrow (g, box, { (float) w - a, 0.4f * (float) h, juce::jmax (0.0f, a - juce::jmin (a, 2.0f)), 0.2f * (float) h });
}

juce::Font ZvCLAF_StepMenu::getComboBoxFont (juce::ComboBox& box)
{
    // The text has a fixed size of 11 points and does not follow the box height as in the other
    // menus.
    return zcl::pointFont (ZvStyle::word (box, ZvStyle::fontfaceKey, "Regular"), 11.0f, false);
}

void ZvCLAF_StepMenu::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Both sizes are kept at zero or more, as a box lower than four pixels would otherwise give a
    // negative height.
    label.setBounds (0, 2, juce::jmax (0, box.getWidth() - zcl::arrowTextCut (box)), juce::jmax (0, box.getHeight() - 4));
    label.setFont (getComboBoxFont (box));
    zcl::setJustificationAndScale (label, juce::Justification::centred);
}

void ZvCLAF_StepMenu::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto text = label.getText();
    // These words are drawn as arrows, with four pixels free above and below and about 38 % alpha
    // when disabled. Any other text goes to the base look.
    if (text == "Flat" || text == "Up" || text == "Down")
    {
        g.setColour (label.findColour (juce::Label::textColourId).withAlpha ((juce::uint8) (label.isEnabled() ? 0xff : 0x61)));
        g.fillPath (
            zcl::fitted (zcl::codedIcon (text), zcl::clampedBox (0.0f, 4.0f, (float) label.getWidth(), (float) label.getHeight() - 8.0f)));
        return;
    }
    ZvCLAF_Base::drawLabel (g, label);
}

void ZvCLAF_PlyFxMenu::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // The items are numbered from 1 and the shapes from 0, so "3" picks index 2. Text that does
    // not begin with a number reads as 0 and passes on -1.
    const auto index = label.getText().getIntValue() - 1;
    const auto shape =
        zcl::fitted (shapes->shape (index), zcl::clampedBox (0.0f, 1.0f, (float) label.getWidth(), (float) label.getHeight() - 2.0f));
    g.setColour (label.findColour (juce::Label::textColourId));
    // The curve is stroked after fitting, so its line is 1.5 pixels thick at any label size.
    g.strokePath (shape, juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void ZvCLAF_SmallMenu::drawComboBox (juce::Graphics& g, int w, int h, bool, int, int, int, int, juce::ComboBox& box)
{
    const auto r = zcl::clampedBox (0.5f, 0.5f, (float) w - 1.0f, (float) h - 1.0f);
    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRect (r);
    g.setColour (box.findColour (juce::ComboBox::outlineColourId));
    g.drawRect (r, 1.0f);
}

juce::Font ZvCLAF_SmallMenu::getComboBoxFont (juce::ComboBox& box)
{
    // The final false makes this menu ignore the box's font face property.
    return zcl::boxFont (box, "SemiBold", 0.58, false);
}

void ZvCLAF_SmallMenu::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (0, 0, box.getWidth(), box.getHeight());
    label.setFont (getComboBoxFont (box));
    zcl::setJustificationAndScale (label, juce::Justification::centred);
}

void ZvCLAF_SmallMenu::drawLabel (juce::Graphics& g, juce::Label& label)
{
    if (! label.isEnabled())
        return;
    const auto r = zcl::labelR (label);
    const float c = juce::jmax (0.0f, (float) label.getHeight() - 1.0f);
    // The margin is a fifth of the height on all four sides, including left and right. A label of
    // 41 x 21 has c = 20 and an icon box of 32 x 12 at (4.5, 4.5).
    zcl::drawMenuIcon (g, label, zcl::clampedBox (0.5f + 0.2f * c, 0.5f + 0.2f * c, (float) label.getWidth() - 1.0f - 0.4f * c, 0.6f * c),
                       r);
}

//==================================================================================================
void ZvCLAF_Scrollbar::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int, int y, int, int h, bool, int thumbStart, int thumbSize,
                                      bool, bool)
{
    juce::Path thumb;
    // thumbStart is used as an x and y and h as the cross direction, so the thumb lies along a
    // horizontal bar. One pixel is left free all round, and a thumb of zero length becomes an
    // empty width instead of a negative one.
    thumb.addRoundedRectangle ((float) thumbStart + 1.0f, (float) y + 1.0f, juce::jmax (0.0f, (float) thumbSize - 2.0f),
                               juce::jmax (0.0f, (float) h - 2.0f), 4.0f);
    g.setColour (bar.findColour (juce::ScrollBar::thumbColourId));
    g.fillPath (thumb);
    g.setColour (juce::Colours::black);
    g.strokePath (thumb, juce::PathStrokeType (0.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

ZvCLAF_FileBrowserComp::ZvCLAF_FileBrowserComp()
{
    // The icons start out fitted to the initial iconBox, so the row paint has to refit them only
    // when a row asks for another box.
    folderIcon = zcl::fitted (ZvIconShapes::folderOutline(), iconBox);
    audioFileIcon = zcl::fitted (ZvIconShapes::audioFile(), iconBox);
}

void ZvCLAF_FileBrowserComp::drawFileBrowserRow (juce::Graphics& g, int w, int h, const juce::File&, const juce::String& filename,
                                                 juce::Image*, const juce::String&, const juce::String&, bool isDirectory, bool selected,
                                                 int, juce::DirectoryContentsDisplayComponent& display)
{
    const float W = (float) w, H = (float) h, s = juce::jmin (W, H);
    auto* comp = dynamic_cast<juce::Component*> (&display);
    // A colour set on the list itself wins, then the one of the list's look. This look's own
    // colour serves only when the display is not a component, which the cast above has to find out
    // because the interface does not derive from Component.
    auto colourOf = [this, comp] (int id)
    {
        if (comp != nullptr && comp->isColourSpecified (id))
            return comp->findColour (id);
        return comp != nullptr ? comp->getLookAndFeel().findColour (id) : findColour (id);
    };
    if (selected && comp != nullptr)
    {
        g.setColour (colourOf (juce::DirectoryContentsDisplayComponent::highlightColourId));
        g.fillRect (0, 0, w, h);
    }

    const auto box = zcl::clampedBox (0.15f * H, 0.15f * H, s - 0.3f * H, H - 0.3f * H);
    // All rows draw the same two icons, so these are refitted only when the box changes and not
    // for every row. iconBox records the size they have now and must be updated together with
    // them. A row of 200 x 20 gives a box of 14 x 14 at (3, 3).
    if (box != iconBox)
    {
        iconBox = box;
        folderIcon = zcl::fitted (folderIcon, iconBox);
        audioFileIcon = zcl::fitted (audioFileIcon, iconBox);
        ++iconRefits;
    }
    g.setColour (juce::Colour (selected ? 0xff101112 : 0xffe0e0e0));
    g.fillPath (isDirectory ? folderIcon : audioFileIcon);

    drawFittedTextLine (g, filename, "Regular", { s, 0.0f, W - s, H }, 0.65f,
                        colourOf (selected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                           : juce::DirectoryContentsDisplayComponent::textColourId),
                        juce::Justification::centredLeft, 0.95f);
}

void ZvCLAF_FileBrowserComp::layoutFileBrowserComponent (juce::FileBrowserComponent& browser, juce::DirectoryContentsDisplayComponent* list,
                                                         juce::FilePreviewComponent* preview, juce::ComboBox* path, juce::TextEditor* name,
                                                         juce::Button* goUp)
{
    const int W = browser.getWidth(), H = browser.getHeight();
    int w = juce::jmax (0, W - 40);
    // The path box at the top is served first, then the name box at the bottom, each up to 22
    // pixels, and the list gets the rest. For H = 210 that is 22, 22 and 156; for H = 40 it is 22,
    // 8 and nothing.
    const int hh = juce::jmax (0, H - 10), t = juce::jmin (hh, 22), b = juce::jmin (hh - t, 22), m = hh - t - b;
    const int y1 = 5 + t, y2 = y1 + m;
    const auto text = browser.findColour (juce::ComboBox::textColourId);
    // The boxes take the browser's combo-box background (an unused layout in this edition).
    const auto background = browser.findColour (juce::ComboBox::backgroundColourId);
    if (path != nullptr)
    {
        path->setBounds (20, 5, w, t);
        path->setColour (juce::ComboBox::textColourId, text);
        path->setColour (juce::ComboBox::arrowColourId, text);
        path->setColour (juce::ComboBox::backgroundColourId, background);
    }
    if (goUp != nullptr)
        goUp->setBounds (w + 20, 5, 0, t);
    if (name != nullptr)
    {
        // The name box is indented by 20 pixels, or by the whole width if there is less.
        name->setBounds (20 + juce::jmin (w, 20), y2, w - juce::jmin (w, 20), b);
        name->setColour (juce::TextEditor::outlineColourId, juce::Colour (0));
        name->setColour (juce::TextEditor::textColourId, text);
        name->setColour (juce::TextEditor::backgroundColourId, background);
    }
    if (preview != nullptr)
    {
        const int p = juce::jmin (w, w / 3);
        preview->setBounds (20 + w - p, y1, p, m);
        // The preview takes the right third and the list then gets what is left, so this must come
        // before the list is placed and after the boxes that use the full width. With w = 360 the
        // preview gets 120 and the list 240.
        w -= p;
    }
    // The list is passed as an interface that is not itself a component. The cast gives null for a
    // missing list as well, so one test covers both cases.
    if (auto* listComp = dynamic_cast<juce::Component*> (list))
        listComp->setBounds (20, y1 + 10, juce::jmax (0, w), juce::jmax (0, m - 20));
}

void ZvCLAF_ToolbarButton::paintToolbarButtonLabel (juce::Graphics& g, int x, int y, int w, int h, const juce::String& text,
                                                    juce::ToolbarItemComponent& item)
{
    const juce::Rectangle<float> r ((float) x, (float) y + 2.0f, (float) juce::jmax (0, w), (float) juce::jmax (0, h - 4));
    g.setColour (juce::Colour (0xff555555));
    g.drawRect (r, 1.0f);
    if (r.getWidth() <= 0.0f)
        return;
    auto inner = zcl::clampedBox ((float) x + 1.0f, (float) y + 3.0f, (float) w - 2.0f, (float) h - 6.0f);
    // Each removal shrinks inner, so the second limit already sees the reduced height and the
    // strips cannot overlap. For h = 30 the 24 inner pixels are split into 4, 16 and 4, with the
    // text in the middle.
    const auto top = inner.removeFromTop (juce::jmin (4.0f, inner.getHeight()));
    const auto bottom = inner.removeFromBottom (juce::jmin (4.0f, inner.getHeight()));
    auto chevron = juce::Colour (0xff909090);
    if (item.isMouseOverOrDragging())
        chevron = chevron.brighter (0.15f);
    g.setColour (chevron);
    g.fillPath (zcl::fitted (ZvIconShapes::chevronUp(), top));
    g.fillPath (zcl::fitted (ZvIconShapes::chevronDown(), bottom));
    // The text colour reacts only to a pressed button, while hovering brightens just the two
    // chevrons.
    const auto colour = item.findColour (item.getState() == juce::Button::buttonDown ? juce::TextButton::textColourOnId
                                                                                     : juce::TextButton::textColourOffId);
    drawFittedTextLineSquashed (g, text, "Medium", inner, (float) zcl::num (item, ZvStyle::fontsizeKey, 0.7), colour,
                                juce::Justification::centred);
}

void ZvCLAF_ToolbarButton2::paintToolbarButtonLabel (juce::Graphics& g, int x, int y, int w, int h, const juce::String& text,
                                                     juce::ToolbarItemComponent&)
{
    const float x1 = (float) x + 1.0f, y1 = (float) y + 0.5f, a = (float) juce::jmax (0, w - 2), f = juce::jmax (0.0f, (float) h - 1.0f);
    juce::Path tag;
    // The tag is a rectangle whose last 15 % of height narrows to a point at the bottom centre.
    // The text is kept to the upper 85 %.
    tag.startNewSubPath (x1, y1);
    tag.lineTo (x1, y1 + 0.85f * f);
    tag.lineTo (x1 + a / 2.0f, y1 + f);
    tag.lineTo (x1 + a, y1 + 0.85f * f);
    tag.lineTo (x1 + a, y1);
    tag.closeSubPath();
    g.setColour (juce::Colour (0xffaaaaaa));
    g.fillPath (tag);

    juce::GlyphArrangement glyphs;
    // The text is laid out flat in a box ten times the tag's width and centred on it, so the
    // narrow tag does not squeeze it before it is turned.
    glyphs.addFittedText (juce::Font ("Bold", 9.5f, juce::Font::bold), text, x1 - 4.5f * a, y1, 10.0f * a, 0.85f * f,
                          juce::Justification::centred, 1, 0.01f);
    juce::Path label;
    glyphs.createPath (label);
    // 1.5 pi clockwise is a quarter turn to the left, so the text reads from bottom to top. The
    // pivot is the centre of the layout box, half of a and half of 0.85 f, which keeps the text
    // centred on the tag after the turn.
    label.applyTransform (juce::AffineTransform::rotation (1.5f * zcl::pi, x1 + a / 2.0f, y1 + 0.425f * f));
    g.setColour (juce::Colour (0xff202020));
    g.fillPath (label);
}
