#pragma once

// Rendering a display for its picture and its colour probes: the display alone on a transparent
// image (where a pixel's colour is the colour of the layer that covers it, whatever its edge
// coverage), and the same display over the quick page's background, written as a PNG under
// display-renders/ in the working folder for a person to look at; the display at four times its
// size; and the plain left-button event that the cases send straight to a display or a page.

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace display_render
{
/** The display's own pixels on transparency; also writes `name`.png over the page colour. */
inline juce::Image render (juce::Component& display, const juce::String& name)
{
    const auto alone = display.createComponentSnapshot (display.getLocalBounds(), true, 1.0f);

    juce::Image framed (juce::Image::ARGB, juce::jmax (1, display.getWidth()), juce::jmax (1, display.getHeight()), true);
    {
        juce::Graphics g (framed);
        g.fillAll (juce::Colour (0xff2d2e2f));
        g.drawImageAt (alone, 0, 0);
    }
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("display-renders");
    folder.createDirectory();
    const auto file = folder.getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (framed, out);
    return alone;
}

/** The component's own pixels at four times its size, so that a line half a pixel wide owns whole
    pixels: probes then read its colour at design coordinates times four. */
inline juce::Image atFourTimes (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 4.0f);
}

/** A single left-button event on `c` at `p` (pressed there, now). */
inline juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> p)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, p, juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1,
                             false);
}

/** Whether the pixel at design coordinates (x, y) shows `layer` (opaque enough, its colour). */
inline ::testing::AssertionResult shows (const juce::Image& image, int x, int y, juce::Colour layer)
{
    const auto c = image.getPixelAt (x, y);
    const int d =
        std::abs (c.getRed() - layer.getRed()) + std::abs (c.getGreen() - layer.getGreen()) + std::abs (c.getBlue() - layer.getBlue());
    if (c.getAlpha() >= 100 && d <= 12)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << c.toDisplayString (true) << ", not "
                                         << layer.toDisplayString (true);
}

/** Whether a pixel within one of (x, y) shows `layer` (for thin lines whose pixels are shared
        with what lies under them). */
inline bool showsNear (const juce::Image& image, int x, int y, juce::Colour layer)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (shows (image, x + dx, y + dy, layer))
                return true;
    return false;
}

/** Whether nothing is drawn at (x, y). */
inline bool clearAt (const juce::Image& image, int x, int y)
{
    return image.getPixelAt (x, y).getAlpha() == 0;
}
}
