/*
 * Paints labels, buttons and the master volume box with vector shapes and text sized from the
 * widget's own bounds. The helpers at the top build raw icon outlines and pick colours;
 * ZvIcons::fitted scales an outline into its box at paint time, and ZvIcons::edgeAwareBody shapes
 * buttons that can join their neighbours. For a button, JUCE calls drawButtonBackground first and
 * drawButtonText second, so captions and icons land on top of the body. Shapes tend to start at
 * 0.5 and be one pixel smaller than the widget, which puts a one-pixel outline exactly on the
 * outermost pixels.
 */
#include "gui/kit/ZvLooks.h"

namespace
{
using ZvStyle::fontsizeKey, ZvStyle::fontfaceKey, ZvStyle::fadeKey, ZvStyle::cornerfactorKey, ZvStyle::svgoncolorKey;

// withAlpha replaces the colour's own alpha: 255 when enabled, 97 (about 38 percent) when
// disabled. The cast picks the overload that takes a byte; the float overload expects 0 to 1.
juce::Colour textColourAtEnabledAlpha (const juce::Label& label)
{
    return label.findColour (juce::Label::textColourId).withAlpha ((juce::uint8) (label.isEnabled() ? 0xff : 0x61));
}

// Built-in icons. The outlines are drawn on their own small grids; every use fits them into
// the widget's box by their bounds, so only their proportions matter.

/** A filled circle with a lower-case i cut out of it (even-odd filling makes the cut). */
juce::Path infoIcon()
{
    juce::Path p;
    p.addEllipse (0, 0, 100, 100);
    // The dot and the stem both span x 43 to 57, centred on the circle's middle at 50. Between
    // them, y 34 to 41 stays filled, which keeps the i legible.
    p.addEllipse (43, 20, 14, 14);
    p.addRoundedRectangle (43.0f, 41.0f, 14.0f, 40.0f, 3.0f);
    p.setUsingNonZeroWinding (false);
    return p;
}

juce::Path chevron (bool pointsLeft, float width)
{
    // A stroked V lying on its side; width : height = width : 1 (times 100).
    juce::Path line;
    // The inset leaves room for half of the 22-wide stroke (11) with its round ends. At width 60
    // the outline therefore runs from about 1 to 59 across and 1 to 99 down.
    const float inset = 12.0f;
    if (pointsLeft)
    {
        line.startNewSubPath (width - inset, inset);
        line.lineTo (inset, 50);
        line.lineTo (width - inset, 100 - inset);
    }
    else
    {
        line.startNewSubPath (inset, inset);
        line.lineTo (width - inset, 50);
        line.lineTo (inset, 100 - inset);
    }
    juce::Path p;
    // Icons are painted with fillPath, so the line must become a closed outline first; filling the
    // bare V would give a solid triangle.
    juce::PathStrokeType (22.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (p, line);
    return p;
}

juce::Path menuBars()
{
    juce::Path p;
    // Bars start at y 0, 40 and 80 and are 20 high, giving a 140 x 100 icon. The corner size of 10
    // is half the height, which makes the ends round.
    for (int i = 0; i < 3; ++i)
        p.addRoundedRectangle (0.0f, (float) i * 40.0f, 140.0f, 20.0f, 10.0f);
    return p;
}

juce::Path undoArrow (bool mirrored)
{
    // A thick arc from the right over the top, ending in an arrow head pointing down at the left.
    juce::Path arc;
    // JUCE measures arc angles clockwise from twelve o'clock, so this runs from the right end
    // (125, 70) over the top (75, 25) to the left end (25, 70). The head added below is centred on
    // x 25 and begins at y 62, overlapping the arc's end so that no gap shows.
    arc.addCentredArc (75, 70, 50, 45, 0.0f, juce::MathConstants<float>::halfPi, -juce::MathConstants<float>::halfPi, true);
    juce::Path p;
    juce::PathStrokeType (18.0f, juce::PathStrokeType::curved, juce::PathStrokeType::butt).createStrokedPath (p, arc);
    p.addTriangle (5, 62, 45, 62, 25, 100);
    // Mirroring about x = 0 moves the shape to negative coordinates. ZvIcons::fitted works from
    // the bounds, so the shift disappears when the icon is placed.
    if (mirrored)
        p.applyTransform (juce::AffineTransform::scale (-1.0f, 1.0f));
    return p;
}

// The button's text doubles as the icon's key and must match exactly, including case. An empty
// path tells drawButtonText that there is no icon and the text itself may be drawn.
juce::Path presetIconFor (const juce::String& text)
{
    if (text == "<")
        return chevron (true, 60.0f);
    if (text == ">")
        return chevron (false, 59.0f);
    if (text == "Menu")
        return menuBars();
    if (text == "Undo")
        return undoArrow (false);
    if (text == "Redo")
        return undoArrow (true);
    return {};
}

juce::Colour textColourOf (const juce::Button& b, bool on)
{
    return b.findColour (on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
}

/** The caption area A of the button looks. */
juce::Rectangle<int> captionArea (const juce::Component& b)
{
    // The margin is 8 percent of the height on both axes, cut to whole pixels: a 100 x 30 button
    // gives e = 2 and an area of 96 x 26. Buttons under 13 pixels high get no margin, and negative
    // sizes become 0.
    const int e = (int) (0.08 * b.getHeight());
    auto aw = b.getWidth() - 2 * e, ah = b.getHeight() - 2 * e;
    return { e, e, aw < 1 ? 0 : aw, ah < 1 ? 0 : ah };
}
}

//==================================================================================================
juce::Path ZvIcons::fitted (const juce::Path& icon, juce::Rectangle<float> box)
{
    // Works on a copy, so callers can keep one icon and fit it again at each paint. An empty icon
    // or box gives an empty path, which fills nothing and avoids scaling by a zero size. Example:
    // a 110 x 100 icon in a 22 x 22 box is scaled by 0.2 to 22 x 20, with 1 pixel free above and
    // below.
    auto p = icon;
    if (! p.isEmpty() && box.getWidth() > 0.0f && box.getHeight() > 0.0f)
        p.applyTransform (p.getTransformToScaleToFit (box, true));
    else
        p.clear();
    return p;
}

juce::Path ZvIcons::edgeAwareBody (const juce::Button& b, juce::Rectangle<float> r, float cs)
{
    const bool left = b.isConnectedOnLeft(), right = b.isConnectedOnRight();
    const bool top = b.isConnectedOnTop(), bottom = b.isConnectedOnBottom();
    juce::Path p;
    // The four flags go top left, top right, bottom left, bottom right. The first button of a row,
    // connected only on its right, keeps round left corners and gets square right ones; a middle
    // button is square on all four.
    p.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), cs, cs, ! (left || top), ! (right || top), ! (left || bottom),
                           ! (right || bottom));
    return p;
}

//==================================================================================================
void ZvCLAF_TooltipLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto w = (float) label.getWidth(), h = (float) label.getHeight();
    // The text box starts one pixel down and loses that pixel in height, so its bottom edge stays
    // on the label's. The alpha is fixed at 0xb2 (about 70 percent), whether the label is enabled
    // or not.
    drawFittedTextLine (g, label.getText(), "Regular", { 0.0f, 1.0f, w, juce::jmax (h - 1.0f, 0.0f) }, 0.93f,
                        label.findColour (juce::Label::textColourId).withAlpha ((juce::uint8) 0xb2), label.getJustificationType(), 0.95f);
}

void ZvCLAF_InfoSvgLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Built at the first paint and then reused by later ones; fitted() copies it, so the shared
    // outline is not changed.
    static const auto icon = infoIcon();
    const auto w = (float) label.getWidth(), h = (float) label.getHeight();
    g.setColour (label.findColour (juce::Label::textColourId).withAlpha ((juce::uint8) 0xe6));
    g.fillPath (ZvIcons::fitted (icon, { 1.0f, 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f) }));
}

void ZvCLAF_BoxLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    drawFittedTextLine (g, label.getText(), ZvStyle::word (label, fontfaceKey, "Medium"), label.getLocalBounds().toFloat(),
                        (float) ZvStyle::number (label, fontsizeKey, 0.6), textColourAtEnabledAlpha (label),
                        juce::Justification::centredLeft, 0.3f);
}

void ZvCLAF_VerticalLabel::drawTurnedText (juce::Graphics& g, juce::Label& label, float x0, float y0, float w, float h)
{
    // After the turn the label's width is the line's height, so the font is sized from the width.
    // It uses the full label width rather than w, which keeps the size equal for subclasses that
    // pass a slightly smaller box.
    const juce::Font font (ZvStyle::word (label, fontfaceKey, "SemiBold"), "Bold",
                           (float) label.getWidth() * (float) ZvStyle::number (label, fontsizeKey, 0.6));
    juce::GlyphArrangement glyphs;
    // The text is first laid out level in a box ten w wide with the same centre as the column: for
    // x0 = 0 and w = 20 it runs from -90 to 110, centred on 10. Since the turn below pivots on
    // that centre, a vertically centred line ends up on the column. Left-justified text starts at
    // the bottom.
    glyphs.addFittedText (font, label.getText(), x0 - 4.5f * w, y0, 10.0f * w, h, label.getJustificationType(), 1, 0.01f);
    juce::Path p;
    glyphs.createPath (p);
    p.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::pi * 1.5f, x0 + w * 0.5f, y0 + h * 0.5f));
    g.setColour (textColourAtEnabledAlpha (label));
    g.fillPath (p);
}

void ZvCLAF_VerticalLabel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    drawTurnedText (g, label, 0.0f, 0.0f, (float) label.getWidth(), (float) label.getHeight());
}

void ZvCLAF_VerticalLabel2::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto w = juce::jmax ((float) label.getWidth() - 1.0f, 0.0f), h = juce::jmax ((float) label.getHeight() - 1.0f, 0.0f);
    g.setColour (label.findColour (juce::Label::backgroundColourId));
    // Two half-pixel strips mark the sides, mirrored about the middle: at a label width of 20 they
    // cover x 0.5 to 1 and 19 to 19.5.
    g.fillRect (0.5f, 0.5f, 0.5f, h);
    g.fillRect (w, 0.5f, 0.5f, h);
    drawTurnedText (g, label, 0.5f, 0.5f, w, h);
}

void ZvCLAF_VerticalLabel3::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const auto w = juce::jmax ((float) label.getWidth() - 1.0f, 0.0f), h = juce::jmax ((float) label.getHeight() - 1.0f, 0.0f);
    drawTurnedText (g, label, 0.5f, 0.5f, w, h);
}

//==================================================================================================
void ZvCLAF_BankButton::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted, bool)
{
    const auto wr = (float) b.getWidth() - 1.0f, hr = (float) b.getHeight() - 1.0f;
    if (wr <= 0.0f || hr <= 0.0f)
        return;
    // The button state is checked too, so a press shows the on colours before the toggle state
    // changes. drawButtonText uses the same test, and the two must agree or the caption would not
    // suit its background.
    const bool on = b.getToggleState() || b.getState() == juce::Button::buttonDown;
    auto colour = on ? b.findColour (juce::TextButton::buttonOnColourId) : b.findColour (juce::TextButton::buttonColourId);
    if (highlighted)
        colour = colour.brighter (on ? 0.15f : 0.08f);
    g.setColour (colour);
    g.fillPath (ZvIcons::edgeAwareBody (b, { 0.5f, 0.5f, wr, hr }, (float) ZvStyle::number (b, cornerfactorKey, 2.0)));
}

void ZvCLAF_BankButton::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool, bool)
{
    // A disabled button keeps its body but shows no caption.
    if (! b.isEnabled())
        return;
    const bool on = b.getToggleState() || b.getState() == juce::Button::buttonDown;
    const auto area = captionArea (b);
    g.setFont (juce::Font ("Medium", "Bold", (float) area.getHeight() * (float) ZvStyle::number (b, fontsizeKey, 0.65)));
    g.setColour (textColourOf (b, on));
    g.drawFittedText (b.getButtonText(), area, juce::Justification::centred, 1, 0.3f);
}

//==================================================================================================
void ZvCLAF_PresetButton::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool highlighted, bool)
{
    const auto wr = (float) b.getWidth() - 1.0f, hr = (float) b.getHeight() - 1.0f;
    if (wr <= 0.0f || hr <= 0.0f)
        return;
    const auto body = ZvIcons::edgeAwareBody (b, { 0.5f, 0.5f, wr, hr }, 3.0f);
    const bool toggled = b.getToggleState(), enabled = b.isEnabled();
    const auto onColour = b.findColour (juce::TextButton::buttonOnColourId);
    const auto offColour = b.findColour (juce::TextButton::buttonColourId);

    g.setColour (toggled ? (enabled ? onColour : onColour.darker (0.38f)) : offColour);
    g.fillPath (body);

    // The hover fill is laid over the base fill, and the outline comes last so that the fill
    // cannot cover its inner half.
    if (highlighted && enabled)
    {
        g.setColour (toggled ? onColour.darker (0.2f) : offColour.darker (0.55f));
        g.fillPath (body);
        g.setColour (onColour);
        g.strokePath (body, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }
}

void ZvCLAF_PresetButton::drawButtonText (juce::Graphics& g, juce::TextButton& b, bool, bool)
{
    const auto w = b.getWidth(), h = b.getHeight();
    juce::Font font ("Medium", 10.0f, juce::Font::plain);
    const auto toPoints = font.getTypefacePtr() != nullptr ? font.getTypefacePtr()->getHeightToPointsFactor() : 1.0f;
    // Here h times the factor is a size in points, while setHeight wants JUCE's font height, hence
    // the division: 13 points at a factor of 0.8 become 16.25. The font's first height of 10 only
    // serves to obtain the typeface.
    font.setHeight ((float) h * (float) ZvStyle::number (b, fontsizeKey, 0.65) / (toPoints > 0.0f ? toPoints : 1.0f));
    g.setFont (font);

    const bool toggled = b.getToggleState();
    auto colour = textColourOf (b, toggled || b.getState() == juce::Button::buttonDown);
    // The toggled colour comes from the style property and overrides the button's on-text colour,
    // which therefore shows only while an untoggled button is pressed.
    if (toggled)
        colour = ZvStyle::colour (b, svgoncolorKey, "0xff616263");
    g.setColour (colour);

    const auto text = b.getButtonText();
    const auto icon = presetIconFor (text);
    if (! icon.isEmpty())
    {
        // The margin sets the icon's height: at h = 24 Undo and Redo get m = 4 and a band of 16,
        // other icons m = 6 and a band of 12.
        const auto m = (int) ((text == "Undo" || text == "Redo" ? 0.17 : 0.25) * h);
        const auto bh = h - 2 * m;
        g.fillPath (ZvIcons::fitted (icon, juce::Rectangle<int> (0, m, w < 1 ? 0 : w, bh < 1 ? 0 : bh).toFloat()));
        return;
    }
    if (text == "Bottom")
        return;
    g.drawFittedText (text, 0, 0, w, h, juce::Justification::centred, 1, 0.3f);
}

//==================================================================================================
ZvCLAF_SlicerUnitSelButton::ZvCLAF_SlicerUnitSelButton()
{
    // Five bars with round ends, an audio waveform (width : height 1.1 : 1).
    const float heights[] = { 40.0f, 75.0f, 100.0f, 60.0f, 30.0f };
    for (int i = 0; i < 5; ++i)
        waveformIcon.addRoundedRectangle ((float) i * 23.0f, 50.0f - heights[i] * 0.5f, 12.0f, heights[i], 6.0f);
    // The last bar ends at 4 x 23 + 12 = 104. Without these hairlines the bounds would be 104
    // wide, and fitted() would scale and centre the bars differently.
    waveformIcon.addRectangle (0.0f, 0.0f, 0.001f, 100.0f); // pins the box to 110 x 100
    waveformIcon.addRectangle (109.999f, 0.0f, 0.001f, 100.0f);

    emptyIcon.addRoundedRectangle (0.0f, 0.0f, 80.0f, 10.0f, 5.0f);
}

void ZvCLAF_SlicerUnitSelButton::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool, bool)
{
    const auto wr = juce::jmax ((float) b.getWidth() - 1.0f, 0.0f), hr = juce::jmax ((float) b.getHeight() - 1.0f, 0.0f);
    const auto inset = juce::jmax (0.1f * wr, 1.0f);
    // The button text is a flag, not a caption: "1" selects the waveform, anything else the dash.
    // It is never written out, as this look's drawButtonText is empty.
    const auto icon =
        ZvIcons::fitted (b.getButtonText() == "1" ? waveformIcon : emptyIcon,
                         { 0.5f + inset, 0.5f + inset, juce::jmax (wr - 2.0f * inset, 0.0f), juce::jmax (hr - 2.0f * inset, 0.0f) });
    const bool toggled = b.getToggleState();
    const auto onColour = b.findColour (juce::TextButton::buttonOnColourId);

    g.setColour (toggled ? onColour : b.findColour (juce::TextButton::buttonColourId));
    g.fillRoundedRectangle (0.5f, 0.5f, wr, hr, 2.0f);
    g.setColour (toggled ? juce::Colour (0xff101010) : onColour.withAlpha (0.6f));
    g.fillPath (icon);
}

//==================================================================================================
void ZvCLAF_MasterVolBox::drawRotarySlider (juce::Graphics& g, int, int, int, int, float, float, float, juce::Slider& s)
{
    const auto W = (float) s.getWidth(), H = (float) s.getHeight();
    const auto fade = (float) ZvStyle::number (s, fadeKey, 0.0);

    g.setColour (s.findColour (juce::Slider::textBoxOutlineColourId).brighter (0.35f * fade));
    g.drawRoundedRectangle (0.5f, 0.5f, W - 1.0f, H - 1.0f, 1.0f, 1.0f);
    if (! s.isEnabled())
        return;

    // Two margins of 3.5 percent and E at 93 percent fill the width. At W = 101 the caption starts
    // at 4.5, the value's box at 46.35, and that box ends at 96.5.
    const auto d = 0.035f * (W - 1.0f);
    const auto E = juce::jmax (0.93f * (W - 1.0f), 0.0f);
    const auto textH = juce::jmax (H - 3.0f, 0.0f);
    const auto textSize = (float) ZvStyle::number (s, juce::Identifier ("fontsize"), 0.685);
    const auto textColour = s.findColour (juce::Slider::textBoxTextColourId);
    drawFittedTextLine (g, "Master", "Medium", { 1.0f + d, 1.5f, juce::jmax (0.45f * E - 1.0f, 0.0f), textH }, textSize, textColour,
                        juce::Justification::centredLeft, 0.95f);
    drawFittedTextLine (g, s.getTextFromValue (s.getValue()), "Medium",
                        { 1.0f + d + 0.45f * E, 1.5f, juce::jmax (0.55f * E - 1.0f, 0.0f), textH }, textSize, textColour,
                        juce::Justification::centredRight, 0.95f);

    const auto b = 0.07f * (H - 1.0f) < 1.0f ? 1.0f : juce::jmin (8.0f, 0.07f * (H - 1.0f));
    // The raw value is used as a fraction, so the slider's range has to be 0 to 1 for the bar to
    // stay inside the box. With W = 101, H = 31 and a value of 0.5, b is 2.1 and the bar is 47.9
    // wide.
    const auto U = juce::jmax (W - 1.0f - 2.0f * b, 0.0f) * (float) s.getValue();
    const auto fill = s.findColour (juce::Slider::thumbColourId);
    g.setColour (fill);
    // The bar is painted after the text, so an opaque thumb colour would hide the words beneath
    // it.
    g.fillRect (0.5f + b, 0.5f + b, U, juce::jmax (H - 1.0f - 2.0f * b, 0.0f));
    // Paints the bar's last pixel a second time as an end mark. The minimum keeps the mark within
    // a bar narrower than one pixel, and at value 0 it has no width.
    const auto mark = juce::jmin (U, 1.0f);
    g.setColour (fill.withAlpha (0.3f));
    g.drawRect (0.5f + b + U - mark, 0.5f + b, mark, juce::jmax (H - 1.0f - 2.0f * b, 0.0f), 1.0f);
}
