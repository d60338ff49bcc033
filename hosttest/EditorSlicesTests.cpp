// The waveform page of unit 1 in a real window at 100 %: its bands and file name, slice points
// set, moved and deleted with the pointer, a region dragged onto a step slot and heard there,
// slots dragged onto slots, the slot menu, the start/end editor it opens, and the zoom strip.

#include "EditorWindowFixture.h"
#include "PatternState.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zhost
{
namespace slices_window
{
    // Design coordinates: the waveform page and its wave display, the step slots.
    constexpr float pageX = 231.0f, pageY = 30.0f;
    constexpr float viewX = pageX + 1.0f, viewY = pageY + 1.0f, viewW = 1046.0f;
    constexpr float flagY = viewY + 7.0f, regionY = viewY + 55.0f, stripY = pageY + 84.0f;
    constexpr float stepPageX = 231.0f, slotTop = 144.0f + 62.0f;
    constexpr double rate = 48000.0, bpm = 120.0;

    static float slotCentreX (int screenStep)
    {
        return stepPageX + 115.0f + 58.0f * (float) (screenStep - 1) + 28.0f;
    }

    /** The zero crossings per second of `audio`'s channel over [start, start + length). */
    static double crossingRate (const juce::AudioBuffer<float>& audio, int channel, int start, int length)
    {
        int crossings = 0;
        const auto* x = audio.getReadPointer (channel);
        for (int i = start + 1; i < juce::jmin (start + length, audio.getNumSamples()); ++i)
            crossings += (x[i - 1] < 0.0f) != (x[i] < 0.0f) ? 1 : 0;
        return crossings * rate / (2.0 * length);
    }

    /** Each channel of a rendered bar: `count` onsets, the first `ms` into the bar with a burst
        of `hz` after it. */
    static void expectHeard (const juce::AudioBuffer<float>& audio, size_t count, double ms, double hz)
    {
        ASSERT_GT (audio.getNumSamples(), 0);
        for (int c = 0; c < 2; ++c)
        {
            SCOPED_TRACE (c);
            const auto onsets = findOnsets (audio, 1.0e-4f, 2000, c);
            ASSERT_EQ (onsets.size(), count);
            EXPECT_NEAR (1000.0 * onsets[0] / rate, ms, 3.0);
            EXPECT_NEAR (crossingRate (audio, c, onsets[0] + 48, 1200), hz, 40.0);
        }
    }

    class SlicesEditorWindow : public EditorWindowAt100
    {
    protected:
        /** Opens the editor, then loads a state in which unit 1 holds a four-burst sample (440,
            660, 880 and 1100 Hz, 0.25 s apart) with no slice points, steps as `mask` says. */
        EditorSession& openWithSample (const char* mask)
        {
            auto& s = openSettled (false);
            keepScreenshot ("slices-no-file");
            noFileShot = s.screenshot();

            sample = restoreBurstPattern ("four bursts.wav", 4, 1, mask);
            return s;
        }

        juce::ValueTree unitRecord()
        {
            return savedMasterTree (session->state()).getChildWithName ("slicertree").getChildWithName ("unit1tree");
        }
        juce::ValueTree points() { return unitRecord().getChildWithName ("sliceptree"); }
        juce::var stepKey (const char* id) { return savedMasterTree (session->state()).getChildWithName ("stepmodetree").getProperty (id); }
        /** Until the saved step tree holds `value` (within 1e-6) under `id`. */
        ::testing::AssertionResult savesStepKey (const char* id, double value)
        {
            return until ([&] { return std::abs ((double) stepKey (id) - value) < 1.0e-6; },
                          std::string ("the saved state's ") + id + " to be " + std::to_string (value));
        }

        /** Adds a slice point with a left press in the flag strip at fraction f of the view, and
            waits until the state a host reads holds one point more. */
        void addPoint (float f)
        {
            const auto before = points().getNumProperties();
            session->click (viewX + f * viewW, flagY);
            EXPECT_TRUE (until ([&] { return points().getNumProperties() == before + 1; }, "the new slice point to be saved"));
        }

        /** Right-clicks the slot of screen step `screenStep` (at height y) and picks item `item`
            (1..5) of its menu, found as what changed on the screen when it opened: its five items
            share its height. */
        void chooseFromSlotMenu (int screenStep, int item, float y = slotTop + 15.0f)
        {
            // The menu is found as what changed on the screen when it opened; its five items
            // share its height.
            session->movePointer (slotCentreX (screenStep), y);
            EXPECT_TRUE (showsAStillPicture());
            const auto before = session->screenshot();
            session->pointerButton (3, true);
            session->pointerButton (3, false);
            // It opens under the slot; elsewhere the tooltip bar and hover fades change too.
            const int left = (int) slotCentreX (screenStep) - 40;
            auto changedArea = [&]
            {
                const auto after = session->screenshot();
                juce::Rectangle<int> found;
                for (int yy = (int) slotTop + 46; yy < (int) slotTop + 46 + 120; ++yy)
                    for (int x = left; x < left + 200; ++x)
                        if (after.getPixelAt (x, yy) != before.getPixelAt (x, yy))
                            found = found.isEmpty() ? juce::Rectangle<int> (x, yy, 1, 1) : found.getUnion ({ x, yy, 1, 1 });
                return found;
            };
            juce::Rectangle<int> menu;
            EXPECT_TRUE (until (
                [&]
                {
                    menu = changedArea();
                    return menu.getHeight() > 60;
                },
                "the slot menu to open"));
            EXPECT_TRUE (showsAStillPicture());
            menu = changedArea();
            ASSERT_GT (menu.getHeight(), 60) << "the menu did not open";
            const float rowH = (float) menu.getHeight() / 5.0f;
            session->click ((float) menu.getCentreX(), (float) menu.getY() + rowH * ((float) item - 0.5f));
        }

        /** The start/end editor's marker flags in a screenshot: the bounds of their 0xffcccccc,
            from the start marker's left edge to the end marker's right edge, in the call-out's
            rows under the slots. */
        static juce::Rectangle<int> startEndFlags (const juce::Image& shot)
        {
            return boundsOfFill (shot, { 0, (int) slotTop + 46, shot.getWidth(), 170 }, 0xffcccccc);
        }

        juce::File sample;
        juce::Image noFileShot;
    };

    TEST_F (SlicesEditorWindow, PageShowsTheUnitsBandsFlagsAndFileName)
    {
        auto& s = openWithSample ("1111111111111111");
        // Before the load: "No File Loaded" in unit 1's colour over the wave band.
        EXPECT_TRUE (near (noFileShot.getPixelAt ((int) pageX + 40, (int) pageY + 5), 0xff3b829c, 3)) << "top band: 2/3 of the unit colour";
        EXPECT_TRUE (near (noFileShot.getPixelAt ((int) pageX + 40, (int) pageY + 50), 0xff275768, 3)) << "wave band: 10/23 of it";
        EXPECT_TRUE (near (noFileShot.getPixelAt ((int) pageX + 40, (int) pageY + 100), 0xff3b829c, 3)) << "bottom band";

        addPoint (0.5f);
        addPoint (0.25f);
        // The flags (13 pixels wide at the top of each line) in their fixed shade, once drawn.
        const int flagX = (int) (viewX + 0.5f * viewW);
        EXPECT_TRUE (showsColour ((float) flagX + 2.0f, (float) (int) viewY + 2.0f, 0xff132b34, 3));
        keepScreenshot ("slices-loaded");
        const auto shot = s.screenshot();
        EXPECT_TRUE (near (shot.getPixelAt (flagX, (int) viewY + 60), 0xff132b34, 3)) << "the line";
        EXPECT_TRUE (showsText ({ pageX + 845.0f, pageY + 90.0f, 200.0f, 22.0f }, "four bursts.wav"));
    }

    TEST_F (SlicesEditorWindow, PressesInTheFlagStripAddAndRightClicksDeletePoints)
    {
        openWithSample ("1111111111111111");
        addPoint (0.5f);
        EXPECT_NEAR ((double) points().getProperty ("E_slp1"), 0.5, 0.002);
        addPoint (0.25f);
        EXPECT_NEAR ((double) points().getProperty ("E_slp1"), 0.25, 0.002);
        EXPECT_NEAR ((double) points().getProperty ("E_slp2"), 0.5, 0.002);

        // A right click on the first line deletes it; the second becomes point 1.
        session->movePointer (viewX + 0.25f * viewW + 5.0f, regionY); // on the marker, right of its line
        session->pointerButton (3, true);                             // returns once the press is handled: the slots read the buttons live
        session->pointerButton (3, false);
        EXPECT_TRUE (until ([this] { return ! points().hasProperty ("E_slp2"); }, "the point to be deleted"));
        EXPECT_NEAR ((double) points().getProperty ("E_slp1"), 0.5, 0.002);
    }

    TEST_F (SlicesEditorWindow, ARegionDraggedOntoAStepIsHeardThere)
    {
        openWithSample ("0000100000000000");
        addPoint (0.25f);
        addPoint (0.5f);
        const double p1 = (double) points().getProperty ("E_slp1"), p2 = (double) points().getProperty ("E_slp2");

        session->drag (viewX + 0.375f * viewW, regionY, slotCentreX (5), slotTop + 15.0f);
        EXPECT_TRUE (savesStepKey ("B_A_A_104_slp1", p1));
        EXPECT_EQ ((int) stepKey ("B_A_A_104_slu"), 0);
        EXPECT_NEAR ((double) stepKey ("B_A_A_104_slp2"), p2, 1.0e-6);
        EXPECT_EQ ((double) stepKey ("B_B_A_104_a"), 0.0);
        EXPECT_EQ ((double) stepKey ("B_B_A_104_b"), 1.0);

        // The last region runs to the end.
        session->drag (viewX + 0.75f * viewW, regionY, slotCentreX (6), slotTop + 15.0f);
        EXPECT_TRUE (savesStepKey ("B_A_A_105_slp2", 1.0));
        session->movePointer (viewX + 0.375f * viewW, regionY); // the region under the pointer lights up
        EXPECT_TRUE (showsAStillPicture());
        keepScreenshot ("slices-region-on-step");

        // Step 5 alone sounds, 500 ms into the bar, with the second burst (660 Hz), not the first.
        expectHeard (renderSavedBar (loader(), session->state(), rate, bpm), 1, 500.0, 660.0);
    }

    TEST_F (SlicesEditorWindow, StepsDragOntoStepsToMoveOrWithCtrlToCopy)
    {
        openWithSample ("1111111111111111");
        addPoint (0.25f);
        addPoint (0.5f);
        session->drag (viewX + 0.375f * viewW, regionY, slotCentreX (5), slotTop + 15.0f);
        EXPECT_TRUE (until ([this] { return (int) stepKey ("B_A_A_104_slu") == 0; }, "the region to be dropped on step 5"));
        // The slot takes the slice in from the tree a moment later, and only then can it be dragged.
        EXPECT_TRUE (showsAStillPicture());
        const auto slice = stepKey ("B_A_A_104_slp1");

        // A move: the target takes the slice, the source empties 100 ms later.
        session->drag (slotCentreX (5), slotTop + 15.0f, slotCentreX (9), slotTop + 15.0f);
        EXPECT_TRUE (savesStepKey ("B_A_A_108_slp1", (double) slice));
        EXPECT_TRUE (until ([this] { return (int) stepKey ("B_A_A_104_slu") == -1; }, "the moved step's source to empty"));
        EXPECT_EQ ((double) stepKey ("B_A_A_104_slp1"), -1.0);
        EXPECT_EQ ((double) stepKey ("B_A_A_104_slp2"), -1.0);
        EXPECT_EQ ((double) stepKey ("B_B_A_104_a"), 0.0);
        EXPECT_EQ ((double) stepKey ("B_B_A_104_b"), 1.0);

        // Step 9's slot, too, takes the moved slice in from the tree a moment later: a drag that
        // starts before then finds nothing to carry (a busy machine met that).
        EXPECT_TRUE (showsAStillPicture());
        session->holdKey ("Control_L", true);
        session->drag (slotCentreX (9), slotTop + 15.0f, slotCentreX (12), slotTop + 15.0f);
        session->holdKey ("Control_L", false);
        EXPECT_TRUE (savesStepKey ("B_A_A_111_slp1", (double) slice));
        // A move would empty the source 100 ms later, which would change the picture.
        EXPECT_TRUE (showsAStillPicture());
        EXPECT_EQ ((double) stepKey ("B_A_A_108_slp1"), (double) slice) << "a copy keeps the source";
    }

    TEST_F (SlicesEditorWindow, TheSlotMenuCutsAndPastes)
    {
        openWithSample ("1111111111111111");
        auto choose = [this] (int screenStep, int item) { chooseFromSlotMenu (screenStep, item); };
        const auto whole = (double) stepKey ("B_A_A_102_slp2");
        ASSERT_EQ (whole, 1.0);

        choose (3, 1); // Cut
        EXPECT_TRUE (savesStepKey ("B_A_A_102_slu", -1));
        choose (7, 3); // Paste
        EXPECT_TRUE (savesStepKey ("B_A_A_106_slu", 0));
        EXPECT_EQ ((double) stepKey ("B_A_A_106_slp2"), 1.0);
        choose (7, 4); // Clear
        EXPECT_TRUE (savesStepKey ("B_A_A_106_slu", -1));
        choose (8, 2);                      // Copy
        EXPECT_TRUE (showsAStillPicture()); // the menu has closed
        choose (3, 3);                      // Paste
        EXPECT_TRUE (savesStepKey ("B_A_A_102_slu", 0));

        // "Edit Start/End": a call-out of 0.8 x 0.18 of the window, filled 0xff101010 and outlined
        // 0xff757575, pointing at the slot; its content spans the start marker's left edge to the
        // end marker's right edge, and the fill shows just left of it, a few pixels of the bubble.
        choose (8, 5);
        EXPECT_TRUE (until ([&] { return startEndFlags (session->screenshot()).getWidth() > 1000; }, "the call-out to open"));
        EXPECT_TRUE (showsAStillPicture());
        keepScreenshot ("slices-start-end");
        const auto shot = session->screenshot();
        const auto flags = startEndFlags (shot);
        EXPECT_NEAR (flags.getWidth(), 1024, 2);
        auto isFill = [&shot] (int x, int y) { return near (shot.getPixelAt (x, y), 0xff101010, 0); };
        // The longest run of the fill down the column just left of the content.
        const int cx = flags.getX() - 3;
        juce::Range<int> rows, run;
        for (int y = (int) slotTop + 46; y <= shot.getHeight(); ++y)
        {
            if (y < shot.getHeight() && isFill (cx, y))
                run = run.isEmpty() ? juce::Range<int> (y, y + 1) : run.withEnd (y + 1);
            else
            {
                if (run.getLength() > rows.getLength())
                    rows = run;
                run = {};
            }
        }
        EXPECT_NEAR (rows.getLength(), 140, 24);
        // The outline: the brightest pixel just below the fill.
        juce::Colour edge;
        for (int dy = 0; dy <= 3; ++dy)
        {
            const auto c = shot.getPixelAt (cx, rows.getEnd() + dy);
            if (c.getBrightness() > edge.getBrightness())
                edge = c;
        }
        EXPECT_TRUE (near (edge, 0xff757575, 40));
        session->pressKey ("Escape");
    }

    TEST_F (SlicesEditorWindow, EditStartEndTrimsTheStepAndARenderPlaysItFromTheStartMarker)
    {
        // Step 1 alone plays the whole four-burst sample (440, 660, 880, 1100 Hz, a quarter apart).
        openWithSample ("1000000000000000");
        chooseFromSlotMenu (1, 5, 230.0f); // "Edit Start/End" on step 1's slot (374, 230)
        EXPECT_TRUE (until ([&] { return startEndFlags (session->screenshot()).getWidth() > 1000; }, "the call-out to open"));
        EXPECT_TRUE (showsAStillPicture());
        auto shot = session->screenshot();
        const auto flags = startEndFlags (shot);
        ASSERT_NEAR (flags.getWidth(), 1024, 2) << "the editor's flags at both ends of its 1024 pixels";
        // The waveform in unit 1's colour brighter(0.3): the bursts tall at the quarters, a line between.
        auto waveHeight = [&shot, &flags] (int x)
        {
            int rows = 0;
            for (int y = flags.getBottom(); y < flags.getBottom() + 60; ++y) // the upper channel
                rows += near (shot.getPixelAt (x, y), 0xff7fd1ef, 1) ? 1 : 0;
            return rows;
        };
        for (int q = 0; q < 4; ++q)
        {
            SCOPED_TRACE (q);
            const int x = flags.getX() + (1024 * q) / 4;
            EXPECT_GT (waveHeight (x + 16), 20) << "a burst";
            EXPECT_LT (waveHeight (x + 120), 4) << "silence";
        }

        // "S" dragged by its flag to the middle, then the call-out closed.
        const float gripX = (float) flags.getX() + 6.0f, gripY = (float) flags.getY() + 6.0f;
        session->drag (gripX, gripY, gripX + 512.0f, gripY);
        EXPECT_TRUE (showsAStillPicture());
        keepScreenshot ("start-end-editor");
        shot = session->screenshot();
        EXPECT_TRUE (near (shot.getPixelAt (flags.getX() + 512, flags.getBottom() + 40), 0xffcccccc)) << "the start marker's line";
        session->pressKey ("Escape");
        EXPECT_TRUE (until ([&] { return std::abs ((double) stepKey ("B_B_A_100_a") - 0.5) < 0.002; }, "the start marker to be saved"));
        EXPECT_EQ ((double) stepKey ("B_B_A_100_b"), 1.0);

        // The host hears step 1 from the middle of its slice: the third burst at the step's start,
        // then the fourth.
        expectHeard (renderSavedBar (loader(), session->state(), rate, bpm), 2, 0.0, 880.0);
    }

    TEST_F (SlicesEditorWindow, DraggingTheZoomStripUpZoomsToSixtyFour)
    {
        openWithSample ("1111111111111111");
        // Three strokes of 100 pixels: the strip's value carries from one drag to the next.
        for (int i = 0; i < 3; ++i)
            session->drag (pageX + 2.0f, stripY, pageX + 2.0f, stripY - 100.0f); // x: the sample's start, a burst

        EXPECT_TRUE (
            until ([this] { return std::abs ((double) unitRecord().getProperty ("zoomf") - 64.0) < 1.0e-3; }, "the zoom to be saved"));
        EXPECT_TRUE (showsAStillPicture());
        const double x = (double) unitRecord().getProperty ("dispxf");
        EXPECT_NEAR (x, 2.0 / 1046.0, 0.002);
        keepScreenshot ("slices-zoomed");

        // The wheel over the waveform neither scrolls nor zooms it.
        const juce::Rectangle<int> view ((int) viewX, (int) viewY + 12, (int) viewW, 60);
        const auto before = session->screenshot().getClippedImage (view);
        session->movePointer (pageX + 300.0f, regionY);
        for (int button : { 4, 4, 5, 6, 7 })
        {
            session->pointerButton (button, true);
            session->pointerButton (button, false);
        }
        EXPECT_TRUE (showsAStillPicture());
        EXPECT_EQ ((double) unitRecord().getProperty ("zoomf"), 64.0);
        EXPECT_EQ ((double) unitRecord().getProperty ("dispxf"), x);
        const auto after = session->screenshot().getClippedImage (view);
        int changed = 0;
        for (int yy = 0; yy < view.getHeight(); ++yy)
            for (int xx = 0; xx < view.getWidth(); ++xx)
                changed += before.getPixelAt (xx, yy) != after.getPixelAt (xx, yy) ? 1 : 0;
        EXPECT_EQ (changed, 0) << "pixels of the waveform moved";
    }

} // namespace slices_window
} // namespace zhost
