/*
 * Paints the sample browser's buttons, volume knob, file rows and scroll bar thumbs, mostly from
 * vector paths built in code. The helpers in zv_browser_looks draw icons in their own units, and
 * the look classes fit them to pixels while painting. Button icons live in one map that is filled
 * on the first lookup and handed out by reference. The file row look keeps its two icons already
 * fitted, together with the box they were fitted to, and refits them when a row needs another box.
 */
#include "gui/kit/ZvBrowserLooks.h"
#include "gui/kit/ZvLooks.h"

#include <map>

namespace zv_browser_looks
{
    // The icons are drawn on a 100-unit grid; every use fits them into the button's box by their
    // bounds, so only their proportions matter.

    juce::Path stroked (const juce::Path& line, float thickness,
                        juce::PathStrokeType::EndCapStyle ends = juce::PathStrokeType::rounded)
    {
        // Turns a centre line into the outline of its stroke, so that lines and solid shapes can
        // share one path and one fill. The thickness is in icon units and scales with the icon.
        juce::Path p;
        juce::PathStrokeType (thickness, juce::PathStrokeType::curved, ends).createStrokedPath (p, line);
        return p;
    }

    /** Lines through the points, closed into a shape when asked. */
    juce::Path polyline (std::initializer_list<juce::Point<float>> points, bool closed)
    {
        juce::Path p;
        bool first = true;
        for (const auto& pt : points)
        {
            if (first)
                p.startNewSubPath (pt);
            else
                p.lineTo (pt);
            first = false;
        }
        if (closed)
            p.closeSubPath();
        return p;
    }

    /** Two specks at opposite corners, so that the icon fits by its whole grid (w x h). */
    void spanGrid (juce::Path& p, float w, float h)
    {
        // The specks are too small to see but count in the bounds. On a 100 x 100 grid they cover
        // 0 to 0.001 and 99.999 to 100, so the icon keeps the margins it was drawn with. They can
        // only widen the bounds, so the drawing itself has to stay inside the grid.
        p.addRectangle (0.0f, 0.0f, 0.001f, 0.001f);
        p.addRectangle (w - 0.001f, h - 0.001f, 0.001f, 0.001f);
    }

    /** A circle outline filling the 100 x 100 grid. */
    juce::Path ring()
    {
        juce::Path circle;
        // The stroke lies half on either side of the line: the circle runs from 4 to 96 and 4
        // units are added outside, which gives exactly 0 to 100. The hole inside has a radius of
        // 42, the room for the signs added by the callers.
        circle.addEllipse (4.0f, 4.0f, 92.0f, 92.0f);
        return stroked (circle, 8.0f);
    }

    juce::Path playIcon()
    {
        auto p = ring();
        p.addTriangle (38.0f, 28.0f, 38.0f, 72.0f, 74.0f, 50.0f);
        return p;
    }

    juce::Path stopIcon()
    {
        auto p = ring();
        p.addRectangle (33.0f, 33.0f, 34.0f, 34.0f);
        return p;
    }

    juce::Path refreshIcon()
    {
        // Three quarters of a circle, open at the top right, with the arrow head there.
        juce::Path arc;
        // JUCE counts arc angles clockwise from twelve o'clock. The line starts at 63 degrees,
        // passes the bottom and the left and ends 297 degrees later at (50, 16), the middle height
        // of the arrow head. Its flat end is hidden under the head, whose tip at x = 66 points
        // along the direction of travel.
        arc.addCentredArc (50.0f, 54.0f, 38.0f, 38.0f, 0.0f, juce::MathConstants<float>::pi * 0.35f,
                           juce::MathConstants<float>::pi * 2.0f, true);
        auto p = stroked (arc, 9.0f, juce::PathStrokeType::butt);
        p.addTriangle (38.0f, 2.0f, 66.0f, 16.0f, 38.0f, 30.0f);
        spanGrid (p, 100.0f, 100.0f); // fitted like the round icons
        return p;
    }

    juce::Path infoIcon()
    {
        auto p = ring();
        p.addEllipse (44.0f, 22.0f, 12.0f, 12.0f);
        p.addRoundedRectangle (44.0f, 42.0f, 12.0f, 36.0f, 3.0f);
        return p;
    }

    juce::Path menuIcon()
    {
        juce::Path p;
        for (int i = 0; i < 3; ++i)
            p.addRectangle (0.0f, (float) i * 42.0f, 147.0f, 16.0f);
        return p;
    }

    juce::Path upIcon()
    {
        juce::Path p;
        p.addTriangle (48.5f, 0.0f, 0.0f, 50.0f, 97.0f, 50.0f);
        p.addRectangle (36.0f, 48.0f, 25.0f, 52.0f);
        return p;
    }

    juce::Path readIcon()
    {
        // An arrow pointing right into a bracket open on its left.
        auto p = stroked (polyline ({ { 78.0f, 6.0f }, { 118.0f, 6.0f }, { 118.0f, 94.0f }, { 78.0f, 94.0f } }, false),
                          10.0f, juce::PathStrokeType::square);
        p.addRectangle (0.0f, 42.0f, 60.0f, 16.0f);
        p.addTriangle (56.0f, 20.0f, 90.0f, 50.0f, 56.0f, 80.0f);
        spanGrid (p, 123.0f, 100.0f);
        return p;
    }

    juce::Path powerIcon()
    {
        juce::Path arc;
        arc.addCentredArc (50.0f, 54.0f, 40.0f, 40.0f, 0.0f, juce::MathConstants<float>::pi * 0.2f,
                           juce::MathConstants<float>::pi * 1.8f, true);
        auto p = stroked (arc, 9.0f);
        p.addPath (stroked (polyline ({ { 50.0f, 4.0f }, { 50.0f, 50.0f } }, false), 9.0f));
        spanGrid (p, 100.0f, 100.0f);
        return p;
    }

    juce::Path folderFilled()
    {
        auto p = polyline ({ { 0.0f, 6.0f }, { 44.0f, 6.0f }, { 54.0f, 18.0f }, { 125.0f, 18.0f }, { 125.0f, 100.0f },
                             { 0.0f, 100.0f } }, true);
        spanGrid (p, 125.0f, 100.0f);
        return p;
    }

    /** The browser's folder outline (40-unit grid): the shape with the tab, and the same shape
        inset by 2 cut out of it. */
    juce::Path folderOutline()
    {
        const auto shape = [] (float inset, bool clockwise)
        {
            const float l = 4.4f + inset, r = 35.7f - inset, t = 8.4f + inset, b = 32.3f - inset;
            // The two slope points move left by half the inset only, 16.8 to 15.8 and 20 to 19.
            // Together with the downward shift this leaves a wall of about 2.2 units along the
            // slope; moving them by the full 2 would make it about 2.8.
            const float tabEnd = 16.8f - inset * 0.5f, slopeEnd = 20.0f - inset * 0.5f, shoulder = 10.6f + inset;
            if (clockwise)
                return polyline ({ { l, t }, { tabEnd, t }, { slopeEnd, shoulder }, { r, shoulder }, { r, b }, { l, b } }, true);
            return polyline ({ { l, t }, { l, b }, { r, b }, { r, shoulder }, { slopeEnd, shoulder }, { tabEnd, t } }, true);
        };
        // The outer shape runs clockwise and the inner one against it, so their windings cancel to
        // zero inside and the fill leaves a hole there. With equal directions the folder would
        // come out solid.
        auto outer = shape (0.0f, true).createPathWithRoundedCorners (2.0f);
        outer.addPath (shape (2.0f, false).createPathWithRoundedCorners (1.0f));
        return outer;
    }

    /** Four bars with round ends, a waveform sign (40-unit grid). */
    juce::Path audioFileSign()
    {
        juce::Path p;
        const float centres[] = { 9.7f, 16.6f, 23.4f, 30.3f };
        const float tops[] = { 13.4f, 3.4f, 10.0f, 15.0f }, bottoms[] = { 26.6f, 36.6f, 29.9f, 24.9f };
        for (int i = 0; i < 4; ++i)
            p.addRoundedRectangle (centres[i] - 1.3f, tops[i], 2.6f, bottoms[i] - tops[i], 1.3f);
        return p;
    }

    juce::Rectangle<float> nonNegative (float x, float y, float w, float h)
    {
        return { x, y, juce::jmax (w, 0.0f), juce::jmax (h, 0.0f) };
    }
}

//==================================================================================================
const juce::Path& ZvCLAF_BrowserButton::iconFor (const juce::String& text)
{
    using namespace zv_browser_looks;
    // All icons are built together on the first call and stay until the process ends, so the
    // returned references remain valid. The lookup is exact and case-sensitive: "play" finds an
    // icon, "Play" gets the empty path.
    static const std::map<juce::String, juce::Path> icons {
        { "play", playIcon() }, { "stop", stopIcon() }, { "auto", ring() },   { "refresh", refreshIcon() },
        { "info", infoIcon() }, { "menu", menuIcon() }, { "up", upIcon() },   { "read", readIcon() },
        { "pwr", powerIcon() }, { "folder", folderFilled() }
    };
    static const juce::Path none;
    const auto found = icons.find (text);
    return found != icons.end() ? found->second : none;
}

void ZvCLAF_BrowserButton::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&,
                                                 bool highlighted, bool)
{
    const auto text = b.getButtonText();
    const auto& icon = iconFor (text);
    if (icon.isEmpty())
        return;

    // A held mouse button counts as on, so the colour changes before the click is complete. A
    // disabled button keeps the off text colour even when toggled on.
    const bool on = b.getToggleState() || b.getState() == juce::Button::buttonDown;
    auto colour = b.findColour (on && b.isEnabled() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
    if (highlighted)
        colour = colour.brighter (0.3f);

    // Half a pixel is left on each side, and then one percent of the height as a margin in both
    // directions. A 61 x 21 button gives wr = 60 and hr = 20, so the box starts at 0.7 and
    // measures 59.6 x 19.6.
    const auto wr = juce::jmax ((float) b.getWidth() - 1.0f, 0.0f), hr = juce::jmax ((float) b.getHeight() - 1.0f, 0.0f);
    auto box = zv_browser_looks::nonNegative (0.5f + 0.01f * hr, 0.5f + 0.01f * hr, wr - 0.02f * hr, hr - 0.02f * hr);
    if (text == "pwr")
        box = box.withY (box.getY() + 0.1f * box.getHeight()).withHeight (0.8f * box.getHeight());

    g.setColour (colour);
    if (text == "auto")
        drawFittedTextLine (g, "AUTO", "Bold", box, 0.31f, colour, juce::Justification::centred, 0.95f);
    g.fillPath (ZvIcons::fitted (icon, box));
}

//==================================================================================================
void ZvCLAF_RootButton::drawButtonBackground (juce::Graphics& g, juce::Button& b, const juce::Colour&, bool, bool)
{
    const auto area = zv_browser_looks::nonNegative (0.5f, 0.5f, (float) b.getWidth() - 1.0f, (float) b.getHeight() - 1.0f);
    drawFittedTextLine (g, b.getButtonText(), ZvStyle::word (b, ZvStyle::fontfaceKey, "Medium"), area,
                        (float) ZvStyle::number (b, ZvStyle::fontsizeKey, 0.9), b.findColour (juce::TextButton::textColourOnId),
                        juce::Justification::centred, 0.95f);
}

//==================================================================================================
void ZvCLAF_VolKnob::drawRotarySlider (juce::Graphics& g, int, int, int w, int h, float position, float startAngle,
                                       float endAngle, juce::Slider& slider)
{
    // The position arguments are ignored, so the knob is taken to fill its slider from (0, 0). The
    // radius follows the height and the thickness the width: 40 x 40 gives a radius of 17.29 and a
    // stroke of 5.6.
    const auto cx = (float) w * 0.5f, cy = (float) h * 0.5f;
    const auto radius = (float) h * 0.91f * 0.5f * 0.95f;
    const juce::PathStrokeType stroke (juce::jmax (0.14f * (float) w, 1.0f), juce::PathStrokeType::beveled,
                                       juce::PathStrokeType::square);
    const auto from = juce::MathConstants<float>::pi * 1.2f;

    juce::Path track;
    track.addCentredArc (cx, cy, radius, radius, 0.0f, from, juce::MathConstants<float>::pi * 2.8f, true);
    g.setColour (slider.findColour (juce::Slider::rotarySliderOutlineColourId));
    g.strokePath (track, stroke);

    // The track uses fixed angles and the value the slider's own ones, so they match only if the
    // slider runs from 1.2 pi to 2.8 pi, as JUCE's default does. Position 0.5 then gives 2 pi,
    // straight up.
    const auto angle = startAngle + position * (endAngle - startAngle);
    // At position 0 there is no arc to draw; skipping it keeps the square ends from leaving a stub
    // at the start.
    if (angle > from)
    {
        juce::Path value;
        value.addCentredArc (cx, cy, radius, radius, 0.0f, from, angle, true);
        g.setColour (slider.findColour (juce::Slider::trackColourId));
        g.strokePath (value, stroke);
    }
}

//==================================================================================================
ZvCLAF_FileBrowserComp::ZvCLAF_FileBrowserComp()
    : folderIcon (zv_browser_looks::folderOutline()), audioFileIcon (zv_browser_looks::audioFileSign())
{
    folderIcon = ZvIcons::fitted (folderIcon, iconBox);
    audioFileIcon = ZvIcons::fitted (audioFileIcon, iconBox);
}

void ZvCLAF_FileBrowserComp::fitIcons (juce::Rectangle<float> box)
{
    // Rows of equal size ask for the same box, so the paths are rebuilt only when the size
    // changes. The new fit starts from the shapes already fitted, not from the originals, so an
    // empty box must not get here: shapes shrunk to nothing cannot be enlarged again.
    if (box == iconBox)
        return;
    iconBox = box;
    folderIcon = ZvIcons::fitted (folderIcon, box);
    audioFileIcon = ZvIcons::fitted (audioFileIcon, box);
}

void ZvCLAF_FileBrowserComp::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File&,
                                                 const juce::String& filename, juce::Image*, const juce::String&,
                                                 const juce::String&, bool isDirectory, bool isItemSelected, int,
                                                 juce::DirectoryContentsDisplayComponent& display)
{
    const auto w = (float) width, h = (float) height, s = juce::jmin (w, h);
    // The display interface is not itself a component, so it has to be cast, and the cast may
    // fail. Then no highlight is filled and the colours come from this look.
    auto* displayComponent = dynamic_cast<juce::Component*> (&display);
    const auto colourOf = [this, displayComponent] (int id)
    {
        if (displayComponent != nullptr && displayComponent->isColourSpecified (id))
            return displayComponent->findColour (id);
        return displayComponent != nullptr ? displayComponent->getLookAndFeel().findColour (id) : findColour (id);
    };

    if (isItemSelected && displayComponent != nullptr)
    {
        g.setColour (colourOf (juce::DirectoryContentsDisplayComponent::highlightColourId));
        g.fillRect (0, 0, width, height);
    }

    // A box that cannot hold an icon keeps the cached shapes (they cannot be fitted into nothing).
    const auto box = zv_browser_looks::nonNegative (0.15f * h, 0.15f * h, s - 0.3f * h, h - 0.3f * h);
    if (! box.isEmpty())
        fitIcons (box);
    g.setColour (juce::Colour (isItemSelected ? 0xff101112 : 0xffe0e0e0));
    if (! box.isEmpty())
        g.fillPath (isDirectory ? folderIcon : audioFileIcon);

    const auto textColour = colourOf (isItemSelected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                                     : juce::DirectoryContentsDisplayComponent::textColourId);
    drawFittedTextLine (g, filename, "Regular", { s, 0.0f, w - s, h }, 0.65f, textColour,
                        juce::Justification::centredLeft, 0.95f);
}

void ZvCLAF_FileBrowserComp::layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                                         juce::DirectoryContentsDisplayComponent* fileList,
                                                         juce::FilePreviewComponent* preview,
                                                         juce::ComboBox* pathBox, juce::TextEditor* nameBox,
                                                         juce::Button* goUpButton)
{
    // Kept for a full file browser using this look; the sample browser shows only a tree.
    const int hh = juce::jmax (0, browser.getHeight() - 10);
    int w = juce::jmax (0, browser.getWidth() - 40);
    // The path row is served first, then the name row, and the middle gets the rest. With hh = 290
    // that is 22, 22 and 246; with hh = 30 it is 22, 8 and 0, never negative.
    const int t = juce::jmin (hh, 22), b = juce::jmin (hh - t, 22), m = hh - t - b;
    const int y1 = 5 + t, y2 = y1 + m;
    const auto comboText = browser.findColour (juce::ComboBox::textColourId);
    const auto boxBackground = browser.findColour (juce::ComboBox::backgroundColourId);

    if (pathBox != nullptr)
    {
        pathBox->setBounds (20, 5, w, t);
        pathBox->setColour (juce::ComboBox::textColourId, comboText);
        pathBox->setColour (juce::ComboBox::arrowColourId, comboText);
        pathBox->setColour (juce::ComboBox::backgroundColourId, boxBackground);
    }
    if (goUpButton != nullptr)
        goUpButton->setBounds (w + 20, 5, 0, t);
    if (nameBox != nullptr)
    {
        nameBox->setBounds (20 + juce::jmin (w, 20), y2, w - juce::jmin (w, 20), b);
        nameBox->setColour (juce::TextEditor::outlineColourId, juce::Colour (0));
        nameBox->setColour (juce::TextEditor::textColourId, comboText);
        nameBox->setColour (juce::TextEditor::backgroundColourId, boxBackground);
    }
    if (preview != nullptr)
    {
        // The preview takes the right third, and w is reduced before the list is placed, otherwise
        // the two would overlap. With w = 360 the preview gets 120 at x = 260 and the list keeps
        // 240.
        const int p = juce::jmin (w, w / 3);
        preview->setBounds (20 + w - p, y1, p, m);
        w -= p;
    }
    if (auto* list = dynamic_cast<juce::Component*> (fileList))
        list->setBounds (20, y1 + 10, juce::jmax (0, w), juce::jmax (0, m - 20));
}

//==================================================================================================
void ZvCLAF_Scrollbar::drawScrollbar (juce::Graphics& g, juce::ScrollBar& bar, int, int y, int, int height, bool,
                                      int thumbStart, int thumbSize, bool, bool)
{
    // thumbStart is used as an x position and the vertical flag is ignored. One pixel is left free
    // on every side: start 40 and size 60 give a thumb from 41 to 99.
    juce::Path thumb;
    thumb.addRoundedRectangle ((float) thumbStart + 1.0f, (float) y + 1.0f, (float) juce::jmax (0, thumbSize - 2),
                               (float) juce::jmax (0, height - 2), 4.0f);
    g.setColour (bar.findColour (juce::ScrollBar::thumbColourId));
    g.fillPath (thumb);
    g.setColour (juce::Colour (0xff000000));
    g.strokePath (thumb, juce::PathStrokeType (0.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
