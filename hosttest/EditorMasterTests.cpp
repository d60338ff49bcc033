// The step editor's bottom strip in a real window at 100 %, as a person uses it and a host sees
// it: the mixer strip's fader, pan, mute, solo and track button, the "MFX" page in its call-out
// box (EQ handles, clip type, the compressor meter while a pattern plays) and the send pages.

#include "EditorWindowFixture.h"
#include "ExpectedParameters.h"
#include "PatternState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zhost
{
namespace master_editor_window
{
    // Design coordinates: the bottom strip's origin in the editor, its selector and mixer strip.
    constexpr float frameX = 231.0f + 8.0f, frameY = 144.0f + 429.0f;
    constexpr float selectorX = frameX + 1.0f + 39.5f;
    constexpr float stripX = frameX + 93.0f + 64.0f, stripY = frameY + 1.0f + 1.0f;
    constexpr float stripW = 59.0f;

    float selectorY (int i) { return frameY + 28.0f + 13.0f + 12.5f + 37.5f * (float) i; }

    /** Counts the gestures the host sees on one parameter. */
    struct GestureWatch : juce::AudioProcessorParameter::Listener
    {
        explicit GestureWatch (juce::AudioProcessorParameter* p) : parameter (p) { if (parameter != nullptr) parameter->addListener (this); }
        ~GestureWatch() override { if (parameter != nullptr) parameter->removeListener (this); }
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }

        juce::AudioProcessorParameter* parameter;
        std::atomic<int> begins { 0 }, ends { 0 };
    };

    /** The bounds of the pixels near one colour within `area` (empty when there are none). */
    juce::Rectangle<int> boundsOfColour (const juce::Image& image, juce::Rectangle<int> area, juce::uint32 argb, int tolerance = 1)
    {
        juce::Rectangle<int> found;
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (near (image.getPixelAt (x, y), argb, tolerance))
                    found = found.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : found.getUnion ({ x, y, 1, 1 });
        return found;
    }

    /** How many pixels of `area` differ between two screenshots. */
    int changedPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
    {
        int n = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                n += near (a.getPixelAt (x, y), b.getPixelAt (x, y).getARGB(), 6) ? 0 : 1;
        return n;
    }


    /** A parameter of the hosted instance by its identifier (hosts list them by name). */
    juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& id)
    {
        for (const auto& expected : getExpectedParameters())
            if (expected.id == id)
                for (auto* p : plugin.getParameters())
                    if (p->getName (100).trim() == expected.name)
                        return p;
        ADD_FAILURE() << "no parameter " << id;
        return nullptr;
    }

    class MasterEditorWindow : public EditorWindowAt100
    {
    protected:
        EditorSession& openStrip (bool running = false) { return openSettled (running, 600); }

        juce::var savedKey (const char* id) { return savedStepTree (session->state()).getProperty (id); }

        /** Opens selector page i and returns the call-out's bounds (its outline), empty when none showed. */
        juce::Rectangle<int> openPage (int i)
        {
            session->click (selectorX, selectorY (i));
            EditorSession::pump (400);
            // The box floats over the lane area, above the selector (the slot row above it holds
            // grey texts of the outline's colour).
            return boundsOfColour (session->screenshot(), { 0, 380, 1280, 220 }, 0xff808080, 0);
        }

        /** The page inside a call-out box whose arrow points down: the body is the page grown by
            4.5 pixels, and its outline is one pixel wide. */
        static juce::Rectangle<int> pageIn (juce::Rectangle<int> box)
        {
            return box.isEmpty() ? juce::Rectangle<int>() : juce::Rectangle<int> (box.getX() + 5, box.getY() + 5, 877, 165);
        }
    };

TEST_F (MasterEditorWindow, MixerStripSetsItsParametersAndKeys)
{
    auto& s = openStrip();
    keepScreenshot ("master-strip");

    // The fader: one drag, one gesture, a higher volume.
    {
        GestureWatch watch (findParameter (*s.plugin(), "J_A_a"));
        const float before = s.parameter ("J_A_a");
        s.drag (stripX + stripW * 0.5f, stripY + 80.0f, stripX + stripW * 0.5f, stripY + 50.0f);
        EditorSession::pump (100);
        EXPECT_GT (s.parameter ("J_A_a"), before);
        EXPECT_EQ (watch.begins.load(), 1) << "the host saw the drag begin";
        EXPECT_EQ (watch.ends.load(), 1);
    }

    // Automation moves the fader's cap (0xffc8c8c8).
    const juce::Rectangle<int> faderArea ((int) stripX, (int) stripY + 20, (int) stripW, 112);
    auto capTop = [&]
    {
        EditorSession::pump (200);
        return boundsOfColour (s.screenshot(), faderArea, 0xffc8c8c8, 2).getCentreY();
    };
    s.setParameter ("J_A_a", 0.0f);
    const int low = capTop();
    findParameter (*s.plugin(), "J_A_a")->setValueNotifyingHost (1.0f);
    const int high = capTop();
    EXPECT_LT (high + 40, low) << "the cap rose with the automated volume";

    // "M" and "S".
    s.click (stripX + 14.5f, stripY + 145.0f);
    EditorSession::pump (100);
    EXPECT_EQ (s.parameter ("B_C_A_Q_a"), 1.0f);
    s.click (stripX + 43.5f, stripY + 145.0f);
    EditorSession::pump (100);
    EXPECT_EQ (s.parameter ("B_C_A_Q_b"), 1.0f);
    s.click (stripX + 14.5f, stripY + 145.0f);
    EditorSession::pump (100);
    EXPECT_EQ (s.parameter ("B_C_A_Q_a"), 0.0f);

    // The pan writes the step tree; a double click centres it.
    s.drag (stripX + 29.0f, stripY + 10.0f, stripX + 5.0f, stripY + 10.0f);
    EditorSession::pump (100);
    const double panned = (double) savedKey ("B_C_A_G_h");
    EXPECT_LT (panned, 0.45);
    s.click (stripX + 29.0f, stripY + 10.0f);
    s.click (stripX + 29.0f, stripY + 10.0f);
    EditorSession::pump (200);
    EXPECT_DOUBLE_EQ ((double) savedKey ("B_C_A_G_h"), 0.5);

    // The track button lights and selects track A for editing.
    const auto trackButton = juce::Point<float> (stripX + 29.0f, stripY + 167.0f);
    EXPECT_TRUE (near (s.probe (trackButton.x, trackButton.y - 4.0f), 0xff303132, 12));
    s.click (trackButton.x, trackButton.y);
    EditorSession::pump (200);
    EXPECT_TRUE ((bool) savedKey ("B_H_A_w"));
    EXPECT_TRUE (near (s.probe (trackButton.x, trackButton.y - 4.0f), 0xffbbbbbb, 30)) << "lit";
    keepScreenshot ("master-strip-edited");
}

TEST_F (MasterEditorWindow, MfxPageEditsTheMasterChain)
{
    auto& s = openStrip();
    const auto box = openPage (0);
    keepScreenshot ("master-mfx-page");
    ASSERT_FALSE (box.isEmpty()) << "no call-out box showed";
    const auto shot = s.screenshot();
    const auto fill = boundsOfColour (shot, box.reduced (1), 0xff252525, 0);
    EXPECT_GE (fill.getWidth(), 877);
    EXPECT_GE (fill.getHeight(), 165);
    const auto page = pageIn (box);
    ASSERT_FALSE (page.isEmpty());

    juce::String captions;
    for (int x : { 6, 297, 588 })
        captions << s.readText (juce::Rectangle<int> (page.getX() + x + 2, page.getY() + 2, 24, 161).toFloat(), true) << " ";
    EXPECT_TRUE (readsAs (captions, "EQ")) << captions;
    EXPECT_TRUE (readsAs (captions, "COMP")) << captions;
    EXPECT_TRUE (readsAs (captions, "CLIP")) << captions;

    // EQ power brings the curve and the handles.
    const juce::Rectangle<int> eqDisplay (page.getX() + 6 + 32, page.getY() + 2, 253, 80);
    EXPECT_TRUE (boundsOfColour (s.screenshot(), eqDisplay, juce::Colour (0xff121212).overlaidWith (juce::Colour (0xe6f7f6fb)).getARGB(), 16).isEmpty());
    s.click ((float) page.getX() + 6.0f + 14.0f, (float) page.getY() + 14.0f);
    EditorSession::pump (200);
    EXPECT_EQ (s.parameter ("I_A_a"), 1.0f);
    // The curve (0xe6f7f6fb): bright pixels in nearly every column of the display.
    const auto lit = s.screenshot();
    int columns = 0;
    for (int x = eqDisplay.getX(); x < eqDisplay.getRight(); ++x)
        for (int y = eqDisplay.getY(); y < eqDisplay.getBottom(); ++y)
            if (near (lit.getPixelAt (x, y), juce::Colour (0xff121212).overlaidWith (juce::Colour (0xe6f7f6fb)).getARGB(), 40))
            {
                ++columns;
                break;
            }
    EXPECT_GT (columns, 230) << "the curve spans the display";

    // Handle "M" (centre at 8 + 0.5 (w - 16), 8 + 0.5 (h - 16)) dragged to the top-left corner.
    const float mx = (float) eqDisplay.getX() + 8.0f + 0.5f * (253.0f - 16.0f), my = (float) eqDisplay.getY() + 8.0f + 0.5f * (80.0f - 16.0f);
    s.drag (mx, my, (float) eqDisplay.getX() - 20.0f, (float) eqDisplay.getY() - 20.0f);
    EditorSession::pump (200);
    EXPECT_NEAR (findParameter (*s.plugin(), "I_A_f")->getValue(), 0.0f, 1.0e-6f);
    EXPECT_NEAR (findParameter (*s.plugin(), "I_A_c")->getValue(), 1.0f, 1.0e-6f);
    keepScreenshot ("master-mfx-eq");

    // The clipper: power, then "Cubic" (the third of four 21-pixel buttons in the top area).
    const int clipX = page.getX() + 588;
    s.click ((float) clipX + 14.0f, (float) page.getY() + 14.0f);
    EditorSession::pump (200);
    EXPECT_EQ (s.parameter ("I_C_a"), 1.0f);
    const int ta = 161 - (int) (161 * 0.41) - 2, top = 3 + (int) ((ta - 87) * 0.5);
    const juce::Rectangle<int> clipGraph (clipX + 34 + 84, page.getY() + 7, 130, ta - 8);
    const auto hard = s.screenshot();
    s.click ((float) clipX + 34.0f + 40.0f, (float) (page.getY() + top + 44 + 10));
    EditorSession::pump (200);
    EXPECT_EQ (s.parameter ("I_C_b"), 2.0f);
    const auto cubic = s.screenshot();
    EXPECT_GT (changedPixels (hard, cubic, clipGraph), 20) << "the clip curve was redrawn";
    auto litButton = [&]
    {
        // The button whose body is brightest (on: 0xffbbbbbb, off: 0xff303132).
        const auto image = s.screenshot();
        int best = -1;
        float bestLevel = 0.5f;
        for (int k = 0; k < 4; ++k)
        {
            float level = 0.0f;
            for (int y = 4; y < 18; ++y)
                for (int x = 3; x < 12; ++x)
                    level += image.getPixelAt (clipX + 34 + x, page.getY() + top + 22 * k + y).getBrightness() / 126.0f;
            if (level > bestLevel)
            {
                best = k;
                bestLevel = level;
            }
        }
        return best;
    };
    EXPECT_EQ (litButton(), 2);
    s.setParameter ("I_C_b", 3.0f);
    EditorSession::pump (250);
    EXPECT_EQ (litButton(), 3) << "automation moves the selection";

    // A press outside closes the box; 200 ms later "MFX" is off.
    keepScreenshot ("master-mfx-clip");
    s.movePointer (640.0f, 60.0f);
    const auto pressed = juce::Time::getMillisecondCounter();
    s.pointerButton (1, true);
    EditorSession::pump (40);
    const auto afterPress = s.probe (selectorX - 30.0f, selectorY (0));
    const auto elapsed = juce::Time::getMillisecondCounter() - pressed;
    s.pointerButton (1, false);
    EditorSession::pump (20);
    // The box's top outline is gone (the panels under it hold scattered pixels of its grey).
    const auto afterClose = s.screenshot();
    int outlinePixels = 0;
    for (int x = box.getX() + 8; x < box.getRight() - 8; ++x)
        if (near (afterClose.getPixelAt (x, box.getY()), 0xff808080, 0))
            ++outlinePixels;
    EXPECT_LT (outlinePixels, (box.getWidth() - 16) / 2) << "the box closed";
    if (elapsed < 180)
    {
        EXPECT_TRUE (near (afterPress, 0xffbbbbbb, 30)) << "still on " << (int) elapsed << " ms after the press";
    }
    EditorSession::pump (300);
    EXPECT_TRUE (near (s.probe (selectorX - 30.0f, selectorY (0)), 0xff303132, 12)) << "off 200 ms later";
}

TEST_F (MasterEditorWindow, CompressorMetersAPlayingPattern)
{
    auto& s = openStrip (true);
    const auto sample = home.getChildFile ("bursts.wav");
    ASSERT_TRUE (writeBurstSample (sample, 48000.0, 16, 0.25, 0.04).wasOk());
    PatternSpec spec;
    spec.sample = sample;
    spec.numSlices = 16;
    ASSERT_TRUE (spec.setSteps ("1111111111111111"));
    const auto hostState = s.state();
    juce::String error;
    const auto blob = makePatternBlob (extractPluginBlob (PluginKind::vst3, hostState), spec, error);
    ASSERT_FALSE (blob.isEmpty()) << error;
    s.restoreState (wrapPluginBlob (PluginKind::vst3, blob, hostState));
    s.setParameter ("I_B_a", 1.0f);
    s.setParameter ("I_B_b", 0.3f);
    EditorSession::pump (1500);
    ASSERT_GT (s.outputRms(), 1.0e-4) << "the pattern plays";

    const auto box = openPage (0);
    ASSERT_FALSE (box.isEmpty());
    const auto page = pageIn (box);
    // The compressor's display: right of the threshold column, above the bottom row.
    const juce::Rectangle<int> display (page.getX() + 297 + 106, page.getY() + 2, 105, 100);
    EditorSession::pump (1500); // the meter starts within a second of showing
    int changes = 0;
    auto previous = s.screenshot();
    for (int i = 0; i < 10; ++i)
    {
        EditorSession::pump (150);
        auto next = s.screenshot();
        changes += changedPixels (previous, next, display) > 0 ? 1 : 0;
        previous = next;
    }
    keepScreenshot ("master-comp-meter");
    EXPECT_GE (changes, 3) << "the level dot and the reduction bar move";
    EXPECT_FALSE (boundsOfColour (previous, display, 0xffffffff, 10).isEmpty()) << "the level dot shows";
}

TEST_F (MasterEditorWindow, SendPagesMoveTheirParametersAndSendKeys)
{
    auto& s = openStrip();
    for (int pageIndex : { 1, 2 })
    {
        const auto box = openPage (pageIndex);
        keepScreenshot (pageIndex == 1 ? "master-delay-page" : "master-reverb-page");
        ASSERT_FALSE (box.isEmpty()) << pageIndex;
        const auto page = pageIn (box);
        // Knob "FB" (delay) or "Decay" (reverb): the third column of the top row.
        const char* id = pageIndex == 1 ? "F_C_i" : "F_D_d";
        const float before = s.parameter (id);
        const float kx = (float) page.getX() + (pageIndex == 1 ? 255.0f : 235.0f), ky = (float) page.getY() + 34.0f;
        s.drag (kx, ky, kx, ky - 40.0f);
        EditorSession::pump (150);
        EXPECT_GT (s.parameter (id), before) << id;

        // The send knob in the right half writes this page's key.
        const char* key = pageIndex == 1 ? "B_C_A_J_h" : "B_C_A_K_h";
        const float sx = (float) page.getX() + 520.0f, sy = (float) page.getY() + 83.0f;
        s.drag (sx, sy, sx, sy - 60.0f);
        EditorSession::pump (150);
        EXPECT_GT ((double) savedKey (key), 0.1) << key;

        if (pageIndex == 1)
        {
            // "Sync" off swaps the note-value Time knob for the free one.
            const auto timeText = juce::Rectangle<float> ((float) page.getX() + 88.0f, (float) page.getY() + 56.0f, 64.0f, 22.0f);
            const auto synced = s.readText (timeText);
            s.click ((float) page.getX() + 59.0f, (float) page.getY() + 33.0f);
            EditorSession::pump (200);
            EXPECT_EQ (s.parameter ("F_C_b"), 0.0f);
            const auto free = s.readText (timeText);
            EXPECT_TRUE (synced.contains ("/")) << synced;
            EXPECT_TRUE (free.contains ("ms")) << free;
        }
        s.click (640.0f, 60.0f);
        EditorSession::pump (400);
    }
}

} // namespace master_editor_window
} // namespace zhost
