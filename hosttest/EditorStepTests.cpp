// The step editor in a real window at 100 %, as a person uses it and a host hears it: slots and
// their colours at design coordinates, clicks on step switches, the step size box, the lock row
// and the track menu, then what the saved state holds and what it plays (onsets of a render at
// 120 BPM, where step n of the bar starts (n - 1) x 125 ms in), and the LED of the playing step
// while the harness renders in real time.

#include "EditorWindowFixture.h"
#include "PatternState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace zhost
{
namespace step_editor_window
{
    // Design coordinates: the step page's origin in the editor, the slots in the page.
    constexpr float pageX = 231.0f, pageY = 144.0f;
    constexpr float slotTop = pageY + 62.0f;
    constexpr double rate = 48000.0, bpm = 120.0;

    static float slotLeft (int k)
    {
        return pageX + 115.0f + 58.0f * (float) k;
    }
    static juce::Rectangle<int> waveArea (int k)
    {
        return { (int) slotLeft (k) + 3, (int) slotTop + 3, 51, 27 };
    }

    static std::vector<double> renderedOnsetsMs (PluginLoader& loader, const juce::MemoryBlock& hostState)
    {
        return zhost::renderedOnsetsMs (loader, hostState, rate, bpm);
    }

    /** The step starts in ms of steps on (0-based indices), repeated over a cycle of `length` steps. */
    static std::vector<double> gridMs (std::initializer_list<int> steps, int length = 16)
    {
        std::vector<double> out;
        for (int cycle = 0; cycle * length < 16; ++cycle)
            for (int s : steps)
                if (cycle * length + s < 16)
                    out.push_back (125.0 * (cycle * length + s));
        return out;
    }

    static ::testing::AssertionResult onGrid (const std::vector<double>& found, const std::vector<double>& expected)
    {
        bool ok = found.size() == expected.size();
        for (size_t i = 0; ok && i < found.size(); ++i)
            ok = std::abs (found[i] - expected[i]) < 3.0;
        if (ok)
            return ::testing::AssertionSuccess();
        juce::String f, e;
        for (auto v : found)
            f << juce::String (v, 1) << " ";
        for (auto v : expected)
            e << juce::String (v, 1) << " ";
        return ::testing::AssertionFailure() << "onsets [" << f << "] instead of [" << e << "]";
    }

    class StepEditorWindow : public EditorWindowAt100
    {
    protected:
        EditorSession& open (bool running = false) { return openSettled (running); }

        /** Opens the editor on a state in which step s plays slice s of a 16-slice burst sample. */
        EditorSession& openWithPattern (const char* steps = "1111111111111111", bool running = false)
        {
            auto& s = open (running);
            restoreBurstPattern ("bursts.wav", 16, 16, steps);
            return s;
        }

        juce::var savedKey (const char* id) { return savedStepTree (session->state()).getProperty (id); }
        /** Until the state a host reads holds `value` under `id`. */
        ::testing::AssertionResult savesKey (const char* id, juce::var value)
        {
            return until ([&] { return savedKey (id) == value; },
                          std::string ("the saved state's ") + id + " to be " + value.toString().toStdString());
        }
        /** Until the most distinct colour of screen step k's waveform area is `argb`. */
        ::testing::AssertionResult waveformShows (int k, juce::uint32 argb, int tolerance = 3)
        {
            juce::Colour seen;
            auto shown = until (
                [&]
                {
                    seen = mostDistinct (session->screenshot(), waveArea (k));
                    return near (seen, argb, tolerance);
                },
                "step " + std::to_string (k + 1) + "'s waveform to show its colour");
            if (! shown)
                shown << " (" << near (seen, argb, tolerance).message() << ")";
            return shown;
        }
        /** Clicks the on/off switch of screen step n (1..16). */
        void clickStepSwitch (int n) { session->click (slotLeft (n - 1) + 19.0f, slotTop + 40.0f); }
    };

    TEST_F (StepEditorWindow, FreshInstanceShowsEmptySlotsInTheirFrames)
    {
        auto& s = open();
        keepScreenshot ("step-editor-empty");
        for (int k : { 0, 7, 15 })
        {
            SCOPED_TRACE (k);
            EXPECT_TRUE (showsColour (slotLeft (k) + 2.0f, slotTop + 15.0f, 0xff2d2e2f, 3)) << "frame";
            EXPECT_TRUE (waveformShows (k, 0xff4a4a4a, 6)) << "\"Empty\"";
        }
        EXPECT_TRUE (savedStepTree (s.state()).isValid());
    }

    TEST_F (StepEditorWindow, ClickingAStepSwitchIsHeardInTheNextRender)
    {
        auto& s = openWithPattern();
        keepScreenshot ("step-editor-pattern");
        EXPECT_TRUE (waveformShows (2, 0xff7fd1ef)) << "unit 1's waveform";
        EXPECT_EQ ((int) savedKey ("B_C_A_S_a12"), 1);
        const auto all = gridMs ({ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 });
        EXPECT_TRUE (onGrid (renderedOnsetsMs (loader(), s.state()), all));

        clickStepSwitch (3);
        EXPECT_TRUE (savesKey ("B_C_A_S_a12", 0));
        EXPECT_TRUE (waveformShows (2, 0xff404040)) << "switched off";
        EXPECT_TRUE (onGrid (renderedOnsetsMs (loader(), s.state()), gridMs ({ 0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 })))
            << "the onset at 250 ms is gone";

        clickStepSwitch (3);
        EXPECT_TRUE (savesKey ("B_C_A_S_a12", 1));
        EXPECT_TRUE (onGrid (renderedOnsetsMs (loader(), s.state()), all));
    }

    TEST_F (StepEditorWindow, StepSizeFourRepeatsTheFirstFourSteps)
    {
        auto& s = openWithPattern ("1101111111111111"); // steps 5..16 on: heard only at full length
        // The size box (24 x 15 at page (84, 68)): 250 px of drag cover its 16 values.
        s.drag (pageX + 96.0f, pageY + 75.0f, pageX + 96.0f, pageY + 275.0f);
        EXPECT_TRUE (until ([this] { return (int) (double) savedKey ("B_C_A_Q_c") == 3; }, "the saved step size to be 4"));

        EXPECT_TRUE (waveformShows (3, 0xff7fd1ef)) << "step 4 enabled";
        EXPECT_TRUE (showsAStillPicture());
        const auto shot = s.screenshot();
        keepScreenshot ("step-editor-size4");
        for (int k : { 4, 9, 15 })
        {
            // The waveform at alpha 64 over the page's ground.
            const auto c = mostDistinct (shot, waveArea (k));
            const auto expected = juce::Colour (0xff121212).interpolatedWith (juce::Colour (0xff7fd1ef), 64.0f / 255.0f);
            EXPECT_TRUE (near (c, expected.getARGB(), 4)) << "step " << (k + 1) << " at alpha 64";
        }
        EXPECT_TRUE (onGrid (renderedOnsetsMs (loader(), s.state()), gridMs ({ 0, 1, 3 }, 4)));
    }

    TEST_F (StepEditorWindow, LedFollowsThePlayingStep)
    {
        auto& s = openWithPattern ("1111111111111111", true);
        auto litLeds = [&s]
        {
            const auto shot = s.screenshot();
            juce::Array<int> lit;
            for (int k = 0; k < 16; ++k)
                if (near (shot.getPixelAt ((int) slotLeft (k) + 28, (int) slotTop + 32), 0xffeb6372, 4))
                    lit.add (k);
            return lit;
        };

        // A screenshot may catch the step change half drawn: take the LEDs lit in full.
        juce::Array<int> first;
        ASSERT_TRUE (until (
            [&]
            {
                first = litLeds();
                return first.size() == 1;
            },
            "one LED lit in full while the pattern plays"));

        // The light moves on, and the LED it left fades out.
        juce::Array<int> later;
        ASSERT_TRUE (until (
            [&]
            {
                later = litLeds();
                return later.size() == 1 && later[0] != first[0];
            },
            "the light to move on"));
        EXPECT_TRUE (showsColour (slotLeft (first[0]) + 28.0f, slotTop + 32.0f, 0xff121212, 12)) << "the LED it left faded out";
    }

    TEST_F (StepEditorWindow, TrackMenuRotatesAndClearsAroundTheLocks)
    {
        auto& s = openWithPattern();
        // The track menu: the lane button at the bottom of the strip's tab opens "<", ">" and "Clear".
        auto openMenu = [this, &s]
        {
            s.click (pageX + 3.0f + 4.0f + 8.0f, pageY + 62.0f + 25.0f + 8.0f);
            // Below the lane button only: the header's size box and menus share the items' grey.
            juce::Rectangle<int> items;
            EXPECT_TRUE (until (
                [&]
                {
                    items = boundsOfFill (s.screenshot(), { 0, (int) (pageY + 62.0f + 25.0f + 19.0f), 600, 200 }, 0xff5a5b5c);
                    return ! items.isEmpty();
                },
                "the track menu to open"));
            EXPECT_TRUE (showsAStillPicture());
            return boundsOfFill (s.screenshot(), { 0, (int) (pageY + 62.0f + 25.0f + 19.0f), 600, 200 }, 0xff5a5b5c);
        };

        auto items = openMenu();
        keepScreenshot ("step-editor-menu");
        ASSERT_FALSE (items.isEmpty()) << "the track menu did not open";
        auto rowHeight = (float) items.getHeight() / 2.0f;

        // ">" (top right): step 1 now plays what step 16 played.
        s.click ((float) items.getX() + 0.75f * (float) items.getWidth(), (float) items.getY() + 0.5f * rowHeight);
        EXPECT_TRUE (until ([this] { return std::abs ((double) savedKey ("B_A_A_100_slp1") - 15.0 / 16.0) < 1.0e-3; },
                            "the rotation to reach the saved state"));
        EXPECT_NEAR ((double) savedKey ("B_A_A_104_slp1"), 3.0 / 16.0, 1.0e-3) << "step 5 holds step 4's slice";
        EXPECT_TRUE (waveformShows (0, 0xff7fd1ef));
        s.click (900.0f, 600.0f); // outside the menu: it closes
        EXPECT_TRUE (until (
            [&] {
                return boundsOfFill (s.screenshot(), { 0, (int) (pageY + 62.0f + 25.0f + 19.0f), 600, 200 }, 0xff5a5b5c).isEmpty();
            },
            "the track menu to close"));

        // The lock of screen step 5, in the lock row under the slots.
        s.click (pageX + 6.0f + 108.0f + 58.0f * 4.0f + 30.0f, pageY + 126.0f);
        EXPECT_TRUE (savesKey ("B_G_a14", 1));

        // "Clear" (bottom row): every slot but the locked one is empty, and only step 5 sounds.
        items = openMenu();
        ASSERT_FALSE (items.isEmpty()) << "the track menu did not open again";
        rowHeight = (float) items.getHeight() / 2.0f;
        s.click ((float) items.getCentreX(), (float) items.getY() + 1.5f * rowHeight);
        EXPECT_TRUE (savesKey ("B_A_A_100_slu", -1));
        EXPECT_TRUE (waveformShows (0, 0xff4a4a4a, 6));
        EXPECT_TRUE (showsAStillPicture());
        keepScreenshot ("step-editor-cleared");
        const auto shot = s.screenshot();
        for (int k = 0; k < 16; ++k)
        {
            SCOPED_TRACE (k);
            const auto c = mostDistinct (shot, waveArea (k));
            if (k == 4)
                EXPECT_TRUE (near (c, 0xff7fd1ef, 3));
            else
                EXPECT_TRUE (near (c, 0xff4a4a4a, 6));
        }
        EXPECT_EQ ((int) savedKey ("B_A_A_100_slu"), -1);
        EXPECT_EQ ((int) savedKey ("B_A_A_104_slu"), 0);
        EXPECT_TRUE (onGrid (renderedOnsetsMs (loader(), s.state()), gridMs ({ 4 })));
    }

} // namespace step_editor_window
} // namespace zhost
