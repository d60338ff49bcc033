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

    static float selectorY (int i)
    {
        return frameY + 28.0f + 13.0f + 12.5f + 37.5f * (float) i;
    }

    /** Counts the gestures the host sees on one parameter. */
    struct GestureWatch : juce::AudioProcessorParameter::Listener
    {
        explicit GestureWatch (juce::AudioProcessorParameter* p) : parameter (p)
        {
            if (parameter != nullptr)
                parameter->addListener (this);
        }
        ~GestureWatch() override
        {
            if (parameter != nullptr)
                parameter->removeListener (this);
        }
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override { (starting ? begins : ends)++; }

        juce::AudioProcessorParameter* parameter;
        std::atomic<int> begins { 0 }, ends { 0 };
    };

    /** The bounds of the pixels near one colour within `area` (empty when there are none). */
    static juce::Rectangle<int> boundsOfColour (const juce::Image& image, juce::Rectangle<int> area, juce::uint32 argb, int tolerance = 1)
    {
        juce::Rectangle<int> found;
        area = area.getIntersection (image.getBounds());
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (near (image.getPixelAt (x, y), argb, tolerance))
                    found = found.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : found.getUnion ({ x, y, 1, 1 });
        return found;
    }

    /** A parameter of the hosted instance by its identifier (hosts list them by name). */
    static juce::AudioProcessorParameter* findParameter (juce::AudioPluginInstance& plugin, const juce::String& id)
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
        EditorSession& openStrip (bool running = false) { return openSettled (running); }

        juce::var savedKey (const char* id) { return savedStepTree (session->state()).getProperty (id); }

        /** Until parameter `id` (in its own range) passes `check`. */
        template <typename Check>
        ::testing::AssertionResult parameterBecomes (const char* id, Check check, const std::string& what)
        {
            return until ([this, id, check] { return check (session->parameter (id)); }, what);
        }

        /** The call-out box's bounds (its outline): it floats over the lane area, above the
            selector (the slot row above it holds grey texts of the outline's colour). */
        juce::Rectangle<int> pageBox() { return boundsOfColour (session->screenshot(), { 0, 380, 1280, 220 }, 0xff808080, 0); }

        /** Opens selector page i and returns the call-out's bounds, empty when none showed. */
        juce::Rectangle<int> openPage (int i)
        {
            session->click (selectorX, selectorY (i));
            EXPECT_TRUE (until ([this] { return ! pageBox().isEmpty(); }, "the page's call-out box to open"));
            // While a pattern plays, the compressor's meter moves in the box on its own.
            const auto running = session->isTransportRunning();
            EXPECT_TRUE (showsAStillPicture (running, running ? std::vector<juce::Rectangle<float>> { pageArea() }
                                                              : std::vector<juce::Rectangle<float>> {}));
            return pageBox();
        }

        /** Whether the top edge of a call-out box at `box` still shows its outline (the panels
            under it hold scattered pixels of its grey). */
        bool showsBoxOutline (juce::Rectangle<int> box)
        {
            const auto shot = session->screenshot();
            int outline = 0;
            for (int x = box.getX() + 8; x < box.getRight() - 8; ++x)
                outline += near (shot.getPixelAt (x, box.getY()), 0xff808080, 0) ? 1 : 0;
            return outline >= (box.getWidth() - 16) / 2;
        }

        /** Where an open page's box shows. */
        static juce::Rectangle<float> pageArea() { return { 0.0f, 380.0f, 1280.0f, 220.0f }; }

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
            EXPECT_TRUE (parameterBecomes (
                "J_A_a", [before] (float v) { return v > before; }, "the drag to raise the volume"));
            EXPECT_TRUE (until ([&watch] { return watch.ends.load() >= 1; }, "the host to see the drag end"));
            EXPECT_EQ (watch.begins.load(), 1) << "the host saw the drag begin";
            EXPECT_EQ (watch.ends.load(), 1);
        }

        // Automation moves the fader's cap (0xffc8c8c8).
        const juce::Rectangle<int> faderArea ((int) stripX, (int) stripY + 20, (int) stripW, 112);
        auto capTop = [&] { return boundsOfColour (s.screenshot(), faderArea, 0xffc8c8c8, 2).getCentreY(); };
        s.setParameter ("J_A_a", 0.0f);
        EXPECT_TRUE (showsAStillPicture());
        const int low = capTop();
        findParameter (*s.plugin(), "J_A_a")->setValueNotifyingHost (1.0f);
        EXPECT_TRUE (until ([&] { return capTop() + 40 < low; }, "the cap to rise with the automated volume"));

        // "M" and "S".
        s.click (stripX + 14.5f, stripY + 145.0f);
        EXPECT_TRUE (parameterBecomes (
            "B_C_A_Q_a", [] (float v) { return v == 1.0f; }, "\"M\" to switch mute on"));
        s.click (stripX + 43.5f, stripY + 145.0f);
        EXPECT_TRUE (parameterBecomes (
            "B_C_A_Q_b", [] (float v) { return v == 1.0f; }, "\"S\" to switch solo on"));
        s.click (stripX + 14.5f, stripY + 145.0f);
        EXPECT_TRUE (parameterBecomes (
            "B_C_A_Q_a", [] (float v) { return v == 0.0f; }, "\"M\" to switch mute off"));

        // The pan writes the step tree; a double click centres it.
        s.drag (stripX + 29.0f, stripY + 10.0f, stripX + 5.0f, stripY + 10.0f);
        EXPECT_TRUE (until ([this] { return (double) savedKey ("B_C_A_G_h") < 0.45; }, "the drag to pan left"));
        s.doubleClick (stripX + 29.0f, stripY + 10.0f);
        EXPECT_TRUE (until ([this] { return (double) savedKey ("B_C_A_G_h") == 0.5; }, "the double click to centre the pan"));

        // The track button lights and selects track A for editing.
        const auto trackButton = juce::Point<float> (stripX + 29.0f, stripY + 167.0f);
        EXPECT_TRUE (showsColour (trackButton.x, trackButton.y - 4.0f, 0xff303132, 12));
        s.click (trackButton.x, trackButton.y);
        EXPECT_TRUE (until ([this] { return (bool) savedKey ("B_H_A_w"); }, "the track button to select track A"));
        EXPECT_TRUE (showsColour (trackButton.x, trackButton.y - 4.0f, 0xffbbbbbb, 30)) << "lit";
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
        EXPECT_TRUE (until (
            [&]
            {
                captions = {};
                for (int x : { 6, 297, 588 })
                    captions << s.readText (juce::Rectangle<int> (page.getX() + x + 2, page.getY() + 2, 24, 161).toFloat(), true) << " ";
                return readsAs (captions, "EQ") && readsAs (captions, "COMP") && readsAs (captions, "CLIP");
            },
            "the page's three captions"));
        EXPECT_TRUE (readsAs (captions, "EQ")) << captions;
        EXPECT_TRUE (readsAs (captions, "COMP")) << captions;
        EXPECT_TRUE (readsAs (captions, "CLIP")) << captions;

        // EQ power brings the curve and the handles.
        const juce::Rectangle<int> eqDisplay (page.getX() + 6 + 32, page.getY() + 2, 253, 80);
        EXPECT_TRUE (
            boundsOfColour (s.screenshot(), eqDisplay, juce::Colour (0xff121212).overlaidWith (juce::Colour (0xe6f7f6fb)).getARGB(), 16)
                .isEmpty());
        s.click ((float) page.getX() + 6.0f + 14.0f, (float) page.getY() + 14.0f);
        EXPECT_TRUE (parameterBecomes (
            "I_A_a", [] (float v) { return v == 1.0f; }, "the EQ's power to switch on"));
        // The curve (0xe6f7f6fb): bright pixels in nearly every column of the display.
        int columns = 0;
        EXPECT_TRUE (until (
            [&]
            {
                const auto lit = s.screenshot();
                columns = 0;
                for (int x = eqDisplay.getX(); x < eqDisplay.getRight(); ++x)
                    for (int y = eqDisplay.getY(); y < eqDisplay.getBottom(); ++y)
                        if (near (lit.getPixelAt (x, y), juce::Colour (0xff121212).overlaidWith (juce::Colour (0xe6f7f6fb)).getARGB(), 40))
                        {
                            ++columns;
                            break;
                        }
                return columns > 230;
            },
            "the EQ curve to span the display"))
            << columns << " columns";

        // Handle "M" (centre at 8 + 0.5 (w - 16), 8 + 0.5 (h - 16)) dragged to the top-left corner.
        const float mx = (float) eqDisplay.getX() + 8.0f + 0.5f * (253.0f - 16.0f),
                    my = (float) eqDisplay.getY() + 8.0f + 0.5f * (80.0f - 16.0f);
        s.drag (mx, my, (float) eqDisplay.getX() - 20.0f, (float) eqDisplay.getY() - 20.0f);
        EXPECT_TRUE (until ([&s] { return std::abs (findParameter (*s.plugin(), "I_A_c")->getValue() - 1.0f) < 1.0e-6f; },
                            "the handle's drag to reach the gain"));
        EXPECT_NEAR (findParameter (*s.plugin(), "I_A_f")->getValue(), 0.0f, 1.0e-6f);
        EXPECT_NEAR (findParameter (*s.plugin(), "I_A_c")->getValue(), 1.0f, 1.0e-6f);
        keepScreenshot ("master-mfx-eq");

        // The clipper: power, then "Cubic" (the third of four 21-pixel buttons in the top area).
        const int clipX = page.getX() + 588;
        s.click ((float) clipX + 14.0f, (float) page.getY() + 14.0f);
        EXPECT_TRUE (parameterBecomes (
            "I_C_a", [] (float v) { return v == 1.0f; }, "the clipper's power to switch on"));
        const int ta = 161 - (int) (161 * 0.41) - 2, top = 3 + (int) ((ta - 87) * 0.5);
        const juce::Rectangle<int> clipGraph (clipX + 34 + 84, page.getY() + 7, 130, ta - 8);
        EXPECT_TRUE (showsAStillPicture());
        const auto hard = s.screenshot();
        s.click ((float) clipX + 34.0f + 40.0f, (float) (page.getY() + top + 44 + 10));
        EXPECT_TRUE (parameterBecomes (
            "I_C_b", [] (float v) { return v == 2.0f; }, "\"Cubic\" to be chosen"));
        EXPECT_TRUE (until ([&] { return changedPixels (hard, s.screenshot(), clipGraph) > 20; }, "the clip curve to be redrawn"));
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
        EXPECT_TRUE (until ([&] { return litButton() == 2; }, "\"Cubic\" to light"));
        s.setParameter ("I_C_b", 3.0f);
        EXPECT_TRUE (until ([&] { return litButton() == 3; }, "automation to move the selection"));

        // A press outside closes the box; "MFX" goes off after it (200 ms later, by the frame's own
        // timer: the unit tests check that delay in the code's clock).
        keepScreenshot ("master-mfx-clip");
        s.movePointer (640.0f, 60.0f);
        s.pointerButton (1, true);
        s.pointerButton (1, false);
        EXPECT_TRUE (until ([&] { return ! showsBoxOutline (box); }, "the box to close"));
        EXPECT_TRUE (showsColour (selectorX - 30.0f, selectorY (0), 0xff303132, 12)) << "off after the box closed";
    }

    TEST_F (MasterEditorWindow, CompressorMetersAPlayingPattern)
    {
        auto& s = openStrip (true);
        PatternSpec spec;
        ASSERT_TRUE (makeBurstPattern (spec, "bursts.wav", 16, 16, "1111111111111111"));
        ASSERT_TRUE (restorePatternState (spec));
        s.setParameter ("I_B_a", 1.0f);
        s.setParameter ("I_B_b", 0.3f);
        ASSERT_TRUE (until ([&s] { return s.outputRms() > 1.0e-4; }, "the restored pattern to play"));

        const auto box = openPage (0);
        ASSERT_FALSE (box.isEmpty());
        const auto page = pageIn (box);
        // The compressor's display: right of the threshold column, above the bottom row. The meter
        // starts about a second after the page shows; frames are taken until the display has changed
        // from one to the next three times and the level dot shows.
        const juce::Rectangle<int> display (page.getX() + 297 + 106, page.getY() + 2, 105, 100);
        EXPECT_TRUE (keepsChanging (display, 3, "the level dot and the reduction bar to move",
                                    [&] (const juce::Image& shot) { return ! boundsOfColour (shot, display, 0xffffffff, 10).isEmpty(); }));
        keepScreenshot ("master-comp-meter");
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
            EXPECT_TRUE (parameterBecomes (
                id, [before] (float v) { return v > before; }, std::string ("the drag to raise ") + id));

            // The send knob in the right half writes this page's key.
            const char* key = pageIndex == 1 ? "B_C_A_J_h" : "B_C_A_K_h";
            const float sx = (float) page.getX() + 520.0f, sy = (float) page.getY() + 83.0f;
            s.drag (sx, sy, sx, sy - 60.0f);
            EXPECT_TRUE (until ([&] { return (double) savedKey (key) > 0.1; }, std::string ("the send drag to reach ") + key));

            if (pageIndex == 1)
            {
                // "Sync" off swaps the note-value Time knob for the free one.
                const auto timeText = juce::Rectangle<float> ((float) page.getX() + 88.0f, (float) page.getY() + 56.0f, 64.0f, 22.0f);
                juce::String synced, free;
                EXPECT_TRUE (until (
                    [&]
                    {
                        synced = s.readText (timeText);
                        return synced.contains ("/");
                    },
                    "a note value in the time box"))
                    << synced;
                s.click ((float) page.getX() + 59.0f, (float) page.getY() + 33.0f);
                EXPECT_TRUE (parameterBecomes (
                    "F_C_b", [] (float v) { return v == 0.0f; }, "\"Sync\" to switch off"));
                EXPECT_TRUE (until (
                    [&]
                    {
                        free = s.readText (timeText);
                        return free.contains ("ms");
                    },
                    "a time in ms in the time box"))
                    << free;
            }
            s.click (640.0f, 60.0f);
            EXPECT_TRUE (until ([this, box] { return ! showsBoxOutline (box); }, "the page's box to close"));
        }
    }

} // namespace master_editor_window
} // namespace zhost
