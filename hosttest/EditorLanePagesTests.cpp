// The step editor's lane pages in a real window at 100 %, as a person uses them: the quick panel
// on the first page (its captions and value texts, a value box dragged and heard, the effect order
// strip dragged, the track compressor's display metering a playing pattern), a parameter lane
// picked in the lane list with its step bars and its running step, and what the editor leaves
// in the saved state of a fresh instance and of a restored one.

#include "EditorWindowFixture.h"
#include "PatternState.h"

#include <gtest/gtest.h>

#include <array>
#include <tuple>

namespace zhost
{
namespace editor_lane_pages
{
    // Design coordinates: the lane pages' origin in the editor (the lane area's 928 x 225 page).
    constexpr float pagesX = 345.0f, pagesY = 290.0f;

    /** A rectangle of the lane pages, in design coordinates of the editor. */
    static juce::Rectangle<float> onPage (float x, float y, float w, float h)
    {
        return { pagesX + x, pagesY + y, w, h };
    }

    using lane_list::nameArea;
    using lane_list::stpArea;

    /** The quick panel's value columns (pitch 0 and 1, amp 3 and 4, filter 6 and 7, two to
        a section) and rows (46 apart): a caption over a value box. */
    static float columnX (int column)
    {
        constexpr float xs[] = { 36.0f, 102.0f, 0.0f, 180.0f, 247.0f, 0.0f, 326.0f, 393.0f };
        return xs[column];
    }
    static juce::Rectangle<float> captionArea (int column, int row)
    {
        return onPage (columnX (column) - 2.0f, 32.0f + 46.0f * (float) row, 64.0f, 17.0f);
    }
    static juce::Rectangle<float> boxArea (int column, int row)
    {
        return onPage (columnX (column), 50.0f + 46.0f * (float) row, 53.0f, 21.0f);
    }
    const juce::Rectangle<float> levelBox = boxArea (0, 0);
    /** The Level caption and box together (OCR reads a short number better beside a word). */
    const juce::Rectangle<float> levelArea = onPage (10.0f, 31.0f, 85.0f, 42.0f);
    const juce::Rectangle<float> cutoffCaption = captionArea (6, 1);
    const juce::Rectangle<float> cutoffBox = boxArea (6, 1);

    /** The saved step tree as XML text, the order of its properties kept. */
    static juce::String stepTreeText (const juce::MemoryBlock& hostState)
    {
        return savedStepTree (hostState).toXmlString();
    }

    class LanePagesEditorWindow : public EditorWindowAt100
    {
    protected:
        EditorSession& open (bool running = false) { return openSettled (running); }

        juce::var savedKey (const char* id, juce::var fallback = {}) { return savedStepTree (session->state()).getProperty (id, fallback); }

        /** Clicks the centre of a design area, then moves the pointer off the lane pages (onto
            the browser's empty list) and waits for a still picture. */
        void clickIn (juce::Rectangle<float> area)
        {
            session->click (area.getCentreX(), area.getCentreY());
            session->movePointer (110.0f, 400.0f);
            EXPECT_TRUE (showsAStillPicture (session->isTransportRunning(), runningLane()));
        }

        /** While the transport runs, a lane's step row lights its running step: left out of the
            still-picture comparison with the step page's own lights. */
        std::vector<juce::Rectangle<float>> runningLane() const
        {
            if (session == nullptr || ! session->isTransportRunning())
                return {};
            return { onPage (0.0f, 40.0f, 928.0f, 185.0f) };
        }

        /** The largest output RMS (over 40 blocks) read while `count` blocks render, after
            `skip` blocks. */
        double loudestRms (int skip, int count)
        {
            const int from = session->blocksRendered();
            double loudest = 0.0;
            EXPECT_TRUE (until (
                [&]
                {
                    if (session->blocksRendered() >= from + skip)
                        loudest = std::max (loudest, session->outputRms());
                    return session->blocksRendered() >= from + skip + count;
                },
                "blocks to render"));
            return loudest;
        }
    };

    //==============================================================================================
    TEST_F (LanePagesEditorWindow, TheQuickPanelShowsTrackOnesSectionsAndValuesAndWritesNothing)
    {
        auto& s = open();
        keepScreenshot ("quick-panel");

        // The section captions over the columns, and the effects' captions beside their power
        // switches.
        for (const auto& [area, caption] :
             { std::pair { onPage (25.0f, 5.0f, 142.0f, 15.0f), "PITCH/ETC" }, std::pair { onPage (171.0f, 5.0f, 142.0f, 15.0f), "AMP" },
               std::pair { onPage (317.0f, 5.0f, 142.0f, 15.0f), "FILTER" }, std::pair { onPage (513.0f, 4.0f, 44.0f, 17.0f), "TILT" },
               std::pair { onPage (620.0f, 4.0f, 52.0f, 17.0f), "COMP" }, std::pair { onPage (768.0f, 4.0f, 44.0f, 17.0f), "LOFI" },
               std::pair { onPage (872.0f, 4.0f, 54.0f, 17.0f), "DRIVE" } })
            EXPECT_TRUE (showsText (area, caption)) << caption;

        // What a fresh track shows: level 100, pan centred, chance and reverse probability 100 %,
        // the amp decay at half, the cutoff fully open.
        for (const auto& [column, row, caption, value] :
             { std::tuple { 0, 0, "Level", "100" }, std::tuple { 1, 0, "Pan", "C" }, std::tuple { 0, 1, "Chance", "100%" },
               std::tuple { 1, 2, "Rvrs Prob", "100%" }, std::tuple { 6, 1, "Cutoff", "22 kHz" }, std::tuple { 3, 1, "Decay", "50" } })
        {
            SCOPED_TRACE (caption);
            EXPECT_TRUE (showsText (captionArea (column, row), caption));
            EXPECT_TRUE (showsText (boxArea (column, row), value));
        }

        // The track number's tab and the panel's ground between its boxes.
        EXPECT_TRUE (near (s.probe (pagesX + 20.0f, pagesY + 20.0f), 0xff909090, 3)) << "number tab";
        EXPECT_TRUE (near (s.probe (pagesX + 130.0f, pagesY + 100.0f), 0xff2d2e2f, 3)) << "panel ground";

        // Opening the editor wrote nothing: the step tree is the one an instance without an editor
        // saves.
        juce::String error;
        auto plain = loader().load (HostTestConfig::get().vst3File, 44100.0, 512, error);
        ASSERT_NE (plain, nullptr) << error;
        const auto withoutEditor = stepTreeText (getState (*plain));
        EXPECT_TRUE (withoutEditor.isNotEmpty());
        EXPECT_EQ (stepTreeText (s.state()), withoutEditor);
    }

    TEST_F (LanePagesEditorWindow, ARestoredStateReadsBackUnchangedWithTheLanePagesOpen)
    {
        auto& s = open();
        const auto restored = withStepKeys (s.state(), { { "B_C_A_A_h", "0.25" },
                                                         { "B_C_A_F_h", "7" },
                                                         { "B_C_A_H_y", "1" },
                                                         { "B_C_A_E_y", "1" },
                                                         { "B_C_A_R_A_a", "1" },
                                                         { "B_C_A_R_B_a", "1" },
                                                         { "B_C_A_R_C_a", "1" },
                                                         { "B_C_A_R_D_a", "1" },
                                                         { "B_C_A_R_Z_a", "TB:4 3 2 1" },
                                                         { "B_C_B_G_h", "0.75" } });
        s.restoreState (restored);
        EXPECT_TRUE (showsText (levelArea, "Level 25"));
        EXPECT_TRUE (showsAStillPicture());
        keepScreenshot ("quick-panel-restored");
        EXPECT_TRUE (savedStepTree (s.state()).isEquivalentTo (savedStepTree (restored)));

        // The effects switched on show their values; the filter lane in step mode leaves the
        // cutoff box and caption out of the quick panel.
        EXPECT_TRUE (showsText (onPage (490.0f, 31.0f, 70.0f, 42.0f), "Center 600.5 Hz"));
        EXPECT_FALSE (readsAs (s.readText (cutoffCaption.expanded (4.0f)), "Cutoff"));
        EXPECT_TRUE (showsText (levelArea, "Level 25"));
    }

    TEST_F (LanePagesEditorWindow, DraggingTheLevelBoxDownIsSavedAndHeard)
    {
        auto& s = open (true);
        restoreBurstPattern ("bursts.wav", 16, 16, "1111111111111111");
        ASSERT_TRUE (until ([&s] { return s.outputRms() > 1.0e-3; }, "the pattern to play"));
        // The loudest window of 160 blocks at level 100.
        const double loud = loudestRms (0, 160);

        s.drag (levelBox.getCentreX(), levelBox.getCentreY(), levelBox.getCentreX(), levelBox.getCentreY() + 80.0f);
        s.movePointer (110.0f, 400.0f);
        double level = 1.0;
        EXPECT_TRUE (until (
            [&]
            {
                level = savedKey ("B_C_A_A_h", 1.0);
                return level < 0.75;
            },
            "the level to be saved lower"))
            << level;
        const juce::String shown = juce::String ((int) std::floor (level * 100.0));
        EXPECT_TRUE (showsText (levelBox.expanded (2.0f), shown));

        // Quieter, once the blocks played before the drag have left the window (40 blocks).
        const double quiet = loudestRms (40, 160);
        EXPECT_LT (quiet, loud * 0.85) << "level " << level;
        EXPECT_GT (quiet, 0.0);
    }

    TEST_F (LanePagesEditorWindow, AParameterLaneShowsItsStepsAndTheQuickPanelHidesWhatItTakes)
    {
        auto& s = open();
        clickIn (stpArea (8)); // "Filter": step control on, its lane shown
        EXPECT_TRUE (until ([this] { return (int) savedKey ("B_C_A_H_y", 0) == 1; }, "the filter lane's switch to be saved on"));
        EXPECT_TRUE (showsText (onPage (5.0f, 2.0f, 110.0f, 30.0f), "Filter Cutoff"));
        EXPECT_TRUE (showsAStillPicture());
        keepScreenshot ("filter-lane");

        // Sixteen step bars at their default (fully open), each filling its cell from top to
        // bottom, with the gap between cells dark.
        for (int k = 0; k < 16; ++k)
        {
            SCOPED_TRACE (k);
            const float x = pagesX + 58.0f * (float) k + 29.0f;
            EXPECT_TRUE (near (s.probe (x, pagesY + 50.0f), 0xff929393, 3)) << "top of the bar";
            EXPECT_TRUE (near (s.probe (x, pagesY + 210.0f), 0xff929393, 3)) << "foot of the bar";
            EXPECT_FALSE (near (s.probe (pagesX + 58.0f * (float) k, pagesY + 110.0f), 0xff929393, 20)) << "gap";
        }
        const auto header = s.readText (onPage (5.0f, 2.0f, 300.0f, 30.0f));
        EXPECT_TRUE (readsAs (header, "Filter Cutoff")) << header;

        // Back on the quick panel, the filter column leaves out its cutoff while the lane plays
        // per step.
        clickIn (nameArea (0));
        EXPECT_TRUE (showsText (onPage (317.0f, 5.0f, 142.0f, 15.0f), "FILTER"));
        EXPECT_FALSE (readsAs (s.readText (cutoffCaption.expanded (4.0f)), "Cutoff"));
        EXPECT_FALSE (readsAs (s.readText (cutoffBox.expanded (2.0f)), "22 kHz"));
        EXPECT_TRUE (showsText (captionArea (6, 2), "Drive"));

        // Step control off again: the cutoff is back.
        clickIn (stpArea (8));
        EXPECT_TRUE (until ([this] { return (int) savedKey ("B_C_A_H_y", 1) == 0; }, "the filter lane's switch to be saved off"));
        clickIn (nameArea (0));
        EXPECT_TRUE (showsText (cutoffCaption, "Cutoff"));
        EXPECT_TRUE (showsText (cutoffBox, "22 kHz"));
    }

    TEST_F (LanePagesEditorWindow, ALaneOnScreenLightsItsRunningStep)
    {
        auto& s = open (true);
        restoreBurstPattern ("bursts.wav", 16, 16, "1111111111111111");
        ASSERT_TRUE (until ([&s] { return s.outputRms() > 1.0e-3; }, "the pattern to play"));
        clickIn (stpArea (10)); // "Send Delay": step control on, every step at 0
        EXPECT_TRUE (until ([this] { return (int) savedKey ("B_C_A_J_y", 0) == 1; }, "the send delay lane's switch to be saved on"));
        keepScreenshot ("send-delay-lane-running");

        // The lit cell's ground differs from the other fifteen cells'; the lit cell moves from step
        // to step.
        juce::Array<int> litSteps;
        EXPECT_TRUE (until (
            [&]
            {
                const auto shot = s.screenshot();
                std::array<juce::Colour, 16> grounds;
                for (int k = 0; k < 16; ++k)
                {
                    const auto p = s.toScreen (pagesX + 58.0f * (float) k + 29.0f, pagesY + 60.0f);
                    grounds[(size_t) k] = shot.getPixelAt (p.x, p.y);
                }
                // The ground is the colour most cells share; the lit cell is the brightest of the
                // others (the one lit before may still be fading out).
                int groundCell = 0, mostAlike = 0;
                for (int k = 0; k < 16; ++k)
                {
                    int alike = 0;
                    for (const auto& g : grounds)
                        alike += near (g, grounds[(size_t) k].getARGB(), 3) ? 1 : 0;
                    if (alike > mostAlike)
                        std::tie (groundCell, mostAlike) = std::tuple { k, alike };
                }
                int brightest = -1;
                for (int k = 0; k < 16; ++k)
                    if (! near (grounds[(size_t) k], grounds[(size_t) groundCell].getARGB(), 3)
                        && (brightest < 0 || grounds[(size_t) k].getBrightness() > grounds[(size_t) brightest].getBrightness()))
                        brightest = k;
                if (mostAlike >= 14 && brightest >= 0)
                    litSteps.addIfNotAlreadyThere (brightest);
                return litSteps.size() >= 4;
            },
            "the lane's light to follow four steps"));
    }

    TEST_F (LanePagesEditorWindow, DraggingAnEffectTileReordersTheTrackEffects)
    {
        auto& s = open();
        // The order strip's tiles top to bottom: TILT, COMP, LOFI, DRIVE.
        const float tileX = pagesX + 477.0f;
        auto stripReading = [&] { return s.readText ({ tileX - 8.0f, pagesY + 80.0f, 16.0f, 140.0f }, true); };
        // Read turned upright, the tiles run bottom to top.
        const auto strip = stripReading();
        EXPECT_TRUE (findReading (strip, "LOFI") >= 0 && findReading (strip, "LOFI") < findReading (strip, "TILT")) << strip;

        // LOFI dragged above TILT.
        s.drag (tileX, pagesY + 167.0f, tileX, pagesY + 88.0f, 30);
        // The drag's image goes once the drop is handled. Until the picture is still, the X
        // server may leave the image's pixels where it was; then the pointer passes over the
        // dropped tile and leaves it, as a person's does (the drag ends without a mouse exit
        // for the tile, which keeps its hover outline until then).
        EXPECT_TRUE (showsAStillPicture());
        s.movePointer (tileX, pagesY + 95.0f);
        s.movePointer (110.0f, 400.0f);
        EXPECT_TRUE (until ([this] { return savedKey ("B_C_A_R_Z_a").toString() == "TB:3 1 2 4"; }, "the new order to be saved"))
            << savedKey ("B_C_A_R_Z_a").toString();
        EXPECT_TRUE (showsAStillPicture());
        keepScreenshot ("quick-panel-lofi-first");
        // Read until the strip shows LOFI first: a read made while the dropped tile still
        // settles may find neither word.
        juce::String moved;
        EXPECT_TRUE (until (
            [&]
            {
                moved = stripReading();
                return findReading (moved, "TILT") >= 0 && findReading (moved, "TILT") < findReading (moved, "LOFI");
            },
            "the strip to show LOFI above TILT"))
            << moved;
    }

    TEST_F (LanePagesEditorWindow, TheTrackCompressorDisplayMetersAPlayingPattern)
    {
        auto& s = open (true);
        restoreBurstPattern ("bursts.wav", 16, 16, "1111111111111111");
        // Track 1's compressor switched on, as a stored state has it.
        s.restoreState (withStepKeys (s.state(), { { "B_C_A_R_B_a", "1" } }));
        ASSERT_TRUE (until ([&s] { return s.outputRms() > 1.0e-4; }, "the restored pattern to play"));

        // The compressor's display under its value boxes: the levels the audio thread hands it
        // through the track's history move it from frame to frame.
        const auto topLeft = s.toScreen (pagesX + 567.0f, pagesY + 166.0f);
        const auto bottomRight = s.toScreen (pagesX + 707.0f, pagesY + 222.0f);
        EXPECT_TRUE (keepsChanging ({ topLeft, bottomRight }, 3, "the track compressor's display to move"));
        keepScreenshot ("quick-panel-comp-meter");
    }
}
} // namespace zhost
