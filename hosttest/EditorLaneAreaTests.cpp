// The step editor's lane area and LED row in a real window at 100 %, as a person uses them: the
// lane list at design coordinates, clicks on lane names and step-control switches and what the
// saved state then holds, the numbered LED row while the transport plays, and the tooltip bar
// naming what lies under the pointer.

#include "EditorWindowFixture.h"
#include "PatternState.h"

#include <gtest/gtest.h>

namespace zhost
{
namespace editor_lane_area
{
    // Design coordinates: the step page's origin and the LED row in the editor (the lane-add
    // column's rows are lane_list's).
    constexpr float pageX = 231.0f, pageY = 144.0f;
    constexpr float ledX = pageX + 114.0f, ledY = pageY + 36.0f;
    const juce::Rectangle<float> tooltipArea { 255.0f, 759.0f, 700.0f, 20.0f };

    using lane_list::nameArea;
    using lane_list::rowArea;
    using lane_list::stpArea;

    /** Whether any pixel of a design area is within `tolerance` of a colour. */
    static bool shows (const juce::Image& shot, juce::Rectangle<float> area, juce::uint32 argb, int tolerance = 3)
    {
        const auto r = area.toNearestInt();
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                if (near (shot.getPixelAt (x, y), argb, tolerance))
                    return true;
        return false;
    }

    class LaneAreaEditorWindow : public EditorWindowAt100
    {
    protected:
        // Past the lane area's first lane choice (300 ms).
        EditorSession& open (bool running = false) { return openSettled (running); }

        juce::String savedSelection()
        {
            const auto steps = savedStepTree (session->state());
            juce::String s;
            for (auto* id : { "B_C_A_Z_b", "B_C_B_Z_b", "B_C_C_Z_b", "B_C_D_Z_b", "B_C_E_Z_b" })
                s << steps.getProperty (id, 12).toString() << " "; // a missing key reads as "Main"
            return s.trim();
        }

        /** Clicks the centre of a design area, then rests the pointer on the lane pages (a step
            cell of a lane, or the quick panel's ground under the filter type) until the list's
            hover glow has faded (250 ms) and the picture is still. */
        void clickIn (juce::Rectangle<float> area)
        {
            session->click (area.getCentreX(), area.getCentreY());
            session->movePointer (700.0f, 360.0f);
            EXPECT_TRUE (showsAStillPicture (session->isTransportRunning()));
        }

        /** Until the saved lane selection is `expected`. */
        ::testing::AssertionResult savesSelection (const juce::String& expected)
        {
            return until ([&] { return savedSelection() == expected; }, "the saved lane selection to be " + expected.toStdString());
        }

        /** Whether lane row i shows as selected: its name body (right of the text) in 0xffaaaaaa. */
        bool selected (int i) { return near (session->probe (nameArea (i).getRight() - 3.0f, nameArea (i).getCentreY()), 0xffaaaaaa, 3); }
    };

    TEST_F (LaneAreaEditorWindow, AFreshStateShowsMainAndClickingANameSelectsAndStoresItsLane)
    {
        auto& s = open();
        EXPECT_EQ (savedSelection(), "12 12 12 12 12");
        auto shot = s.screenshot();
        keepScreenshot ("lane-area-fresh");

        // Rows at (3, 10 + 17 i, 96, 15) of the column: "Main" on (its body 0xffaaaaaa), the rest on
        // the column's 0xff2d2e2f, each value lane with its "stp" switch off (0xff404141).
        EXPECT_TRUE (selected (0)) << "\"Main\" selected";
        EXPECT_FALSE (shows (shot, stpArea (0).reduced (3.0f), 0xff404141, 2)) << "\"Main\" has no switch";
        for (int i = 1; i < 12; ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_FALSE (selected (i));
            EXPECT_TRUE (shows (shot, stpArea (i).reduced (3.0f), 0xff404141, 2)) << "switch at (77, 0, 17, 15)";
            EXPECT_TRUE (near (s.probe (rowArea (i).getX() + 1.0f, rowArea (i).getY() - 1.0f), 0xff2d2e2f, 3)) << "gap above the row";
        }
        EXPECT_TRUE (near (s.probe (rowArea (11).getX() + 20.0f, rowArea (11).getBottom() + 9.0f), 0xff2d2e2f, 3))
            << "no row below \"Send Reverb\": \"Track FX\" is not shown";

        clickIn (nameArea (8)); // "Filter"
        EXPECT_TRUE (savesSelection ("7 7 7 7 7"));
        shot = s.screenshot();
        EXPECT_TRUE (selected (8));
        EXPECT_FALSE (selected (0));
        const auto main = s.readText (nameArea (0).expanded (2.0f));
        EXPECT_TRUE (readsAs (main, "Main")) << main;

        clickIn (nameArea (8)); // again: it stays selected
        EXPECT_TRUE (showsAStillPicture());
        EXPECT_EQ (savedSelection(), "7 7 7 7 7");
        EXPECT_TRUE (selected (8));

        // A restored state shows its stored lane; a stored kind that names no lane reads as "Main".
        s.restoreState (withStepKeys (s.state(), { { "B_C_A_Z_b", 2 } }));
        EXPECT_TRUE (until ([this] { return selected (3); }, "\"Reverse\" to show selected"));
        EXPECT_TRUE (savesSelection ("2 2 2 2 2"));
        s.restoreState (withStepKeys (s.state(), { { "B_C_A_Z_b", 13 } }));
        EXPECT_TRUE (until ([this] { return selected (0); }, "\"Main\" to show selected"));
        EXPECT_TRUE (savesSelection ("12 12 12 12 12"));
    }

    TEST_F (LaneAreaEditorWindow, StepControlSwitchStoresItsLaneAndTheNameDimsWhileOff)
    {
        auto& s = open();
        clickIn (stpArea (7)); // "Pan"
        EXPECT_TRUE (savesSelection ("6 6 6 6 6")) << "switching on selects the lane";
        auto steps = savedStepTree (s.state());
        EXPECT_EQ ((int) steps.getProperty ("B_C_A_G_y", 0), 1);
        auto shot = s.screenshot();
        keepScreenshot ("lane-area-pan-on");
        EXPECT_TRUE (selected (7)) << "\"Pan\" selected";
        EXPECT_TRUE (shows (shot, stpArea (7).reduced (3.0f), 0xffbbbbbb, 2)) << "its switch on";

        clickIn (nameArea (1)); // "Level": Pan's name now shows its off text, bright while its lane is on
        EXPECT_TRUE (shows (s.screenshot(), nameArea (7), 0xffcccccc, 6));

        clickIn (stpArea (7));
        EXPECT_TRUE (until ([&s] { return (int) savedStepTree (s.state()).getProperty ("B_C_A_G_y", 1) == 0; },
                            "the pan lane's switch to be saved off"));
        EXPECT_EQ (savedSelection(), "0 0 0 0 0") << "switching off keeps the selection";
        shot = s.screenshot();
        EXPECT_TRUE (shows (shot, nameArea (7), 0xff6a6a6a, 6)) << "dimmed";
        EXPECT_FALSE (shows (shot, nameArea (7), 0xffcccccc, 6));
        EXPECT_TRUE (selected (1)) << "\"Level\" still selected";
    }

    TEST_F (LaneAreaEditorWindow, LedRowShowsTheStepNumbersAndStaysStillWhileThePatternPlays)
    {
        auto& s = open (true);
        // Every step a slice, so the transport plays a pattern while the row is watched.
        PatternSpec spec;
        ASSERT_TRUE (makeBurstPattern (spec, "bursts.wav", 16, 16, "1111111111111111"));
        ASSERT_TRUE (restorePatternState (spec));
        ASSERT_TRUE (until ([&s] { return s.outputRms() > 1.0e-4; }, "the restored pattern to play"));
        EXPECT_TRUE (showsAStillPicture (true));

        const juce::Rectangle<int> row ((int) ledX, (int) ledY, 928, 24);
        const auto first = s.screenshot().getClippedImage (row);
        keepScreenshot ("lane-area-led-row");
        for (int k = 0; k < 16; ++k)
        {
            SCOPED_TRACE (k);
            const auto cell = juce::Rectangle<float> (ledX + 58.0f * (float) k, ledY, 58.0f, 24.0f);
            EXPECT_TRUE (near (s.probe (cell.getX() + 3.0f, cell.getY() + 3.0f), 0xff2d2e2f, 2)) << "cell body";
            EXPECT_TRUE (shows (first.getClippedImage ({ 58 * k, 0, 58, 24 }).convertedToFormat (juce::Image::ARGB),
                                { 0.0f, 0.0f, 58.0f, 24.0f }, 0xffa0a0a0, 4))
                << "digits";
        }
        const auto digits = s.readText ({ ledX, ledY, 928.0f, 24.0f });
        EXPECT_TRUE (readsAs (digits, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16")) << digits;

        // Frames until the slots' own lights, which do follow, have lit four different steps.
        juce::Array<int> litSteps;
        int differing = 0;
        EXPECT_TRUE (until (
            [&]
            {
                const auto frame = s.screenshot();
                const auto later = frame.getClippedImage (row);
                for (int y = 0; y < row.getHeight(); ++y)
                    for (int x = 0; x < row.getWidth(); ++x)
                        differing += later.getPixelAt (x, y) != first.getPixelAt (x, y) ? 1 : 0;
                for (int k = 0; k < 16; ++k)
                    if (near (frame.getPixelAt ((int) (pageX + 115.0f + 58.0f * (float) k) + 28, (int) (pageY + 62.0f) + 32), 0xffeb6372,
                              4))
                        litSteps.addIfNotAlreadyThere (k);
                return litSteps.size() >= 4;
            },
            "the slots' lights to follow four steps"));
        EXPECT_EQ (differing, 0) << "the row does not follow the playing step";
    }

    TEST_F (LaneAreaEditorWindow, TooltipBarNamesWhatLiesUnderThePointer)
    {
        auto& s = open();
        // The on/off switch of the first step slot.
        s.movePointer (pageX + 115.0f + 19.0f, pageY + 62.0f + 40.0f);
        EXPECT_TRUE (showsText (tooltipArea, "Step on/off"));

        // Off onto the quick panel's ground (no tooltip there): the bar empties at its next poll.
        s.movePointer (700.0f, 360.0f);
        auto tipGone = [&s] { return s.readText (tooltipArea).isEmpty(); };
        EXPECT_TRUE (until (tipGone, "the tooltip bar to empty"));

        s.movePointer (stpArea (2).getCentreX(), stpArea (2).getCentreY());
        EXPECT_TRUE (showsText (tooltipArea, "Step control on/off"));

        // The lane list's own ground has no tooltip of its own, whatever its children have.
        s.movePointer (lane_list::x + 50.0f, lane_list::y + 4.0f);
        EXPECT_TRUE (until (tipGone, "the tooltip bar to empty over the lane list's ground"));
        EXPECT_TRUE (showsAStillPicture());
        EXPECT_TRUE (s.readText (tooltipArea).isEmpty());

        // While the track menu (a modal call-out) is open, what lies behind it tells nothing; the
        // menu's own items do.
        s.click (pageX + 3.0f + 4.0f + 8.0f, pageY + 62.0f + 25.0f + 8.0f);
        juce::Rectangle<int> items;
        EXPECT_TRUE (until (
            [&]
            {
                items = boundsOfFill (s.screenshot(), { 0, 150, 600, 300 }, 0xff5a5b5c);
                return ! items.isEmpty();
            },
            "the track menu to open"));
        EXPECT_TRUE (showsAStillPicture());
        items = boundsOfFill (s.screenshot(), { 0, 150, 600, 300 }, 0xff5a5b5c);
        ASSERT_FALSE (items.isEmpty()) << "the track menu did not open";
        s.movePointer (pageX + 115.0f + 58.0f * 7.0f + 19.0f, pageY + 62.0f + 40.0f);
        EXPECT_TRUE (showsAStillPicture());
        EXPECT_TRUE (s.readText (tooltipArea).isEmpty()) << "blocked by the menu";
        s.movePointer ((float) items.getCentreX(), (float) items.getY() + 0.75f * (float) items.getHeight());
        EXPECT_TRUE (showsText (tooltipArea, "Rests the track grid states"));
        s.click (900.0f, 600.0f);
        EXPECT_TRUE (until (
            [&] {
                return boundsOfFill (s.screenshot(), { 0, 150, 600, 300 }, 0xff5a5b5c).isEmpty();
            },
            "the track menu to close"));
    }
}
} // namespace zhost
