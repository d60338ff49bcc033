// The editor as a host and a person see it, on the X display that scripts/test.sh starts: window
// sizes from the stored scale, the settings file a first opening writes, the top strip's texts,
// colours at design coordinates, a click on a unit button, a tooltip, host resizing and reopening.
// Each case has a fresh HOME, so each starts from its own settings file.

#include "EditorWindowFixture.h"

namespace zhost
{
namespace editor_tests
{
    namespace
    {

        TEST_F (EditorWindow, FirstOpeningWritesTheDefaultSettings)
        {
            auto& s = open();
            EXPECT_EQ (s.windowBounds().getWidth(), 768);
            EXPECT_EQ (s.windowBounds().getHeight(), 468);

            ASSERT_TRUE (until ([this] { return settingsFileIn (home).existsAsFile(); }, "the settings file the first opening writes"));
            const auto file = settings();
            EXPECT_EQ (file->getIntValue ("window_width"), 768);
            EXPECT_EQ (file->getIntValue ("window_height"), 468);
            EXPECT_NEAR (file->getDoubleValue ("window_scalefactor"), 0.6, 1.0e-6);
            EXPECT_NEAR (file->getDoubleValue ("brws_vol"), 0.8, 1.0e-6);
            EXPECT_TRUE (file->getBoolValue ("brws_autoply"));
            EXPECT_TRUE (file->getBoolValue ("resize_rightcorner"));
            EXPECT_EQ (file->getValue ("presetLocation"), home.getChildFile ("Documents/Zv-Plugins/Zelmo2 free").getFullPathName());
            EXPECT_EQ (file->getValue ("brws_root"), home.getFullPathName());
            EXPECT_EQ (file->getValue ("bookmark"), "<Bookmark/>");
        }

        TEST_F (EditorWindow, OpensAtTheStoredScale)
        {
            struct Case
            {
                double stored;
                int width, height;
                double storedAfter;
            };
            const Case cases[] = {
                { 1.0, 1280, 780, 1.0 },
                { 0.1, 320, 195, 0.25 },  // limited on load to 0.25
                { 8.0, 5120, 3120, 4.0 }, // the size limit holds the window at 4 x the design
            };
            for (const auto& c : cases)
            {
                SCOPED_TRACE (c.stored);
                storeScale (c.stored);
                auto& s = open();
                EXPECT_EQ (s.windowBounds().getWidth(), c.width);
                EXPECT_EQ (s.windowBounds().getHeight(), c.height);
                session.reset();
                EXPECT_NEAR (settings()->getDoubleValue ("window_scalefactor"), c.storedAfter, 1.0e-6);
            }
        }

        TEST_F (EditorWindow, TopStripShowsItsTextsAndColours)
        {
            storeScale (1.0);
            auto& s = open (PluginKind::vst3, true);
            keepScreenshot ("editor-1280x780");

            // "Menu" is drawn as its icon (three bars), not as text.
            const char* const texts[] = { "Zelmo2 free", "ver 1.0.5", "Preset", "Save", "Save As", "Zv-Plugins", "Master", "0.00 dB" };
            juce::String strip;
            EXPECT_TRUE (until (
                [&]
                {
                    strip = s.readText ({ 230.0f, 5.0f, 1050.0f, 22.0f });
                    for (auto* text : texts)
                        if (! readsAs (strip, text))
                            return false;
                    return true;
                },
                "the top strip's texts"));
            for (auto* text : texts)
                EXPECT_TRUE (readsAs (strip, text)) << "'" << text << "' not in: " << strip;

            EXPECT_TRUE (showsColour (229, 400, 0xff3c3e40)) << "the backdrop between browser and main panel";
            EXPECT_TRUE (showsColour (230, 700, 0xff252525)) << "the lower band of the centre area";
            EXPECT_TRUE (showsColour (243, 8, 0xff68c9ec)) << "unit 1 selected";
            EXPECT_TRUE (std::isfinite (s.outputRms()));
        }

        TEST_F (EditorWindow, ClickingAUnitSelectsItAndItsTooltipShows)
        {
            storeScale (1.0);
            auto& s = open();
            ASSERT_EQ (s.parameter ("Z_a"), 0.0f);

            s.click (266, 15);
            EXPECT_TRUE (until ([&s] { return std::abs (s.parameter ("Z_a") - 1.0f) < 1.0e-4f; }, "the click to select unit 2"));

            // The tooltip bar polls every 123 ms.
            EXPECT_TRUE (showsText ({ 255.0f, 759.0f, 700.0f, 20.0f }, "Selects the slicer unit"));
            keepScreenshot ("editor-unit2-tooltip");

            // Away from the buttons their hover glow fades out (250 ms) and the plain colours show.
            s.movePointer (640, 400);
            EXPECT_TRUE (showsColour (266, 8, 0xfff4d162)) << "unit 2 lit";
            EXPECT_TRUE (showsColour (243, 8, 0xff28292a)) << "unit 1 off";
            EXPECT_TRUE (until (
                [&s] {
                    return s.readText ({ 255.0f, 759.0f, 700.0f, 20.0f }).isEmpty();
                },
                "the tooltip to go"))
                << "no tooltip over the centre panel";

            // A host change of "Z_a" moves the selection the other way.
            s.setParameter ("Z_a", 0.0f);
            EXPECT_TRUE (showsColour (243, 8, 0xff68c9ec));
        }

        TEST_F (EditorWindow, HostResizeKeepsTheAspectAndIsStored)
        {
            storeScale (1.0);
            auto& s = open();
            s.requestSize (1000, 800);
            const auto bounds = s.windowBounds();
            EXPECT_NEAR ((double) bounds.getWidth() / bounds.getHeight(), 1280.0 / 780.0, 0.01) << bounds.toString();
            EXPECT_TRUE (bounds.getWidth() == 1000 || bounds.getHeight() == 800) << bounds.toString();

            // Stored about 500 ms after the last resize.
            EXPECT_TRUE (
                until ([&] { return settings()->getIntValue ("window_width") == bounds.getWidth(); }, "the new size to be stored"));
            EXPECT_NEAR (settings()->getDoubleValue ("window_scalefactor"), bounds.getWidth() / 1280.0, 1.0e-4);

            EXPECT_TRUE (s.reopenEditor());
            EXPECT_EQ (s.windowBounds().getWidth(), bounds.getWidth()) << "reopening keeps the scale";
            EXPECT_TRUE (showsColour (600, 700, 0xff252525)) << "the scaled picture is the same picture";
            EXPECT_TRUE (showsColour (100, 400, 0xff2a2c2d)) << "the sample browser's tree background";
        }

        TEST_F (EditorWindow, Vst2OpensTheSameWindow)
        {
            if (HostTestConfig::get().vst2File == juce::File())
                GTEST_SKIP() << "no VST2 file given";
            storeScale (1.0);
            auto& s = open (PluginKind::vst2, true);
            EXPECT_EQ (s.windowBounds().getWidth(), 1280);
            EXPECT_EQ (s.windowBounds().getHeight(), 780);
            EXPECT_TRUE (showsColour (229, 400, 0xff3c3e40));
            EXPECT_TRUE (showsText ({ 230.0f, 5.0f, 300.0f, 22.0f }, "Zelmo2 free"));
            s.click (266, 15);
            EXPECT_TRUE (until ([&s] { return std::abs (s.parameter ("Z_a") - 1.0f) < 1.0e-4f; }, "the click to select unit 2"));
        }

    } // namespace
} // namespace editor_tests
} // namespace zhost
