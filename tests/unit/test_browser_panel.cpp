// The sample browser's texts and bookmarks and the waveform thumbnail's mirrored drawing: the
// column law as a table, and what the drawing entries paint into an image.

#include "gui/editor/BrowserMainPanel.h"
#include "gui/editor/MyAudioThumbnail.h"
#include "gui/kit/ZvButtonLooks.h"
#include "gui/kit/ZvControlLooks.h"
#include "gui/kit/ZvLooks.h"

#include "tests/support/TestWaits.h"

#include <gtest/gtest.h>

// Unity batches put several test files in one translation unit: each keeps its helpers here.
namespace test_browser_panel
{

namespace browser_panel_tests
{
    /** A thumbnail filled the way the sample import fills it: reset, then one block. */
    struct FilledThumbnail
    {
        FilledThumbnail (const juce::AudioBuffer<float>& samples)
        {
            formats.registerBasicFormats();
            thumbnail.reset (samples.getNumChannels(), 48000.0, 0);
            thumbnail.addBlock (0, samples, 0, samples.getNumSamples());
        }

        juce::AudioFormatManager formats;
        juce::AudioThumbnailCache cache { 1 };
        MyAudioThumbnail thumbnail { formats, cache };
    };

    static juce::AudioBuffer<float> constantSignal (std::initializer_list<float> levels, int frames)
    {
        juce::AudioBuffer<float> b ((int) levels.size(), frames);
        int ch = 0;
        for (auto level : levels)
            juce::FloatVectorOperations::fill (b.getWritePointer (ch++), level, frames);
        return b;
    }

    /** The painted rows of one image column: first and last row with any alpha, or (-1, -1). */
    static std::pair<int, int> paintedRows (const juce::Image& image, int x)
    {
        int first = -1, last = -1;
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                if (first < 0)
                    first = y;
                last = y;
            }
        return { first, last };
    }

    static int paintedColumns (const juce::Image& image)
    {
        int n = 0;
        for (int x = 0; x < image.getWidth(); ++x)
            n += paintedRows (image, x).first >= 0 ? 1 : 0;
        return n;
    }

    static juce::Image blankImage (int w, int h)
    {
        return juce::Image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    }
}

using namespace browser_panel_tests;

TEST (WaveformThumbnail, ColumnLawIsMirroredAboutTheCentre)
{
    // Area from 0 to 100: scale = 100 x zoom / 256.
    struct Case
    {
        int minLevel, maxLevel;
        float zoom;
        float from, to;
    };
    const float s = 100.0f / 256.0f;
    const Case cases[] = {
        { -100, 20, 1.0f, 50.0f - 100.0f * s - 0.3f, 50.0f + 100.0f * s + 0.3f },
        { -20, 100, 1.0f, 50.0f - 100.0f * s - 0.3f, 50.0f + 100.0f * s + 0.3f }, // the larger excursion wins
        { -100, 20, 2.0f, 0.0f, 100.0f },                                         // clipped to the area
        { 0, 1, 1.0f, 50.0f - s - 0.3f, 50.0f + s + 0.3f },                       // silence: a thin bar
        { -128, 127, 1.0f, 0.0f, 100.0f },
    };
    for (const auto& c : cases)
    {
        const auto span = MyAudioThumbnail::mirroredColumn (c.minLevel, c.maxLevel, 0.0f, 100.0f, c.zoom);
        EXPECT_NEAR (span.getStart(), c.from, 1.0e-4) << c.minLevel << ", " << c.maxLevel << " x" << c.zoom;
        EXPECT_NEAR (span.getEnd(), c.to, 1.0e-4) << c.minLevel << ", " << c.maxLevel << " x" << c.zoom;
    }

    // No data: nothing drawn.
    EXPECT_TRUE (MyAudioThumbnail::mirroredColumn (5, 5, 0.0f, 100.0f, 1.0f).isEmpty());
    EXPECT_TRUE (MyAudioThumbnail::mirroredColumn (6, -3, 0.0f, 100.0f, 1.0f).isEmpty());
    // A zoom of 0 still leaves the 0.3 either side; a negative one leaves nothing.
    EXPECT_NEAR (MyAudioThumbnail::mirroredColumn (-50, 50, 0.0f, 100.0f, 0.0f).getLength(), 0.6f, 1.0e-4);
    EXPECT_TRUE (MyAudioThumbnail::mirroredColumn (-50, 50, 0.0f, 100.0f, -10.0f).isEmpty());
}

TEST (WaveformThumbnail, DrawsEachColumnSymmetricallyAtFourSamplesPerPoint)
{
    // A signal that only goes up: JUCE's own law would paint above the centre line only.
    FilledThumbnail filled (constantSignal ({ 0.5f }, 4000));

    auto image = blankImage (40, 101);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        filled.thumbnail.drawChannel (g, { 0, 0, 40, 101 }, 0.0, 4000.0 / 48000.0, 0, 1.0f);
    }
    for (int x = 0; x < 40; ++x)
    {
        const auto [first, last] = paintedRows (image, x);
        ASSERT_GE (first, 0) << "column " << x;
        EXPECT_NEAR (50 - first, last - 50, 1) << "column " << x;
        EXPECT_NEAR (last - first, 2.0 * 64.0 * 101.0 / 256.0, 2.0) << "column " << x;
    }

    // One loud sample in silence, 4 samples a column: at 4 samples per thumbnail point it stays
    // within a column or two (at JUCE's usual 512 it would spread over a hundred).
    auto spike = constantSignal ({ 0.0f }, 4000);
    spike.setSample (0, 2001, 1.0f);
    FilledThumbnail spiked (spike);
    auto wide = blankImage (1000, 100);
    {
        juce::Graphics g (wide);
        g.setColour (juce::Colours::white);
        spiked.thumbnail.drawChannel (g, { 0, 0, 1000, 100 }, 0.0, 4000.0 / 48000.0, 0, 1.0f);
    }
    int tall = 0;
    for (int x = 0; x < 1000; ++x)
    {
        const auto [first, last] = paintedRows (wide, x);
        tall += last - first > 50 ? 1 : 0;
    }
    EXPECT_GE (tall, 1);
    EXPECT_LE (tall, 3);

    // Two channels share the height in two bands; each band's wave is centred in it.
    FilledThumbnail stereo (constantSignal ({ 0.25f, 1.0f }, 4000));
    auto bands = blankImage (10, 100);
    {
        juce::Graphics g (bands);
        g.setColour (juce::Colours::white);
        stereo.thumbnail.drawChannels (g, { 0, 0, 10, 100 }, 0.0, 4000.0 / 48000.0, 1.0f);
    }
    const auto [top0, bottom0] = paintedRows (bands.getClippedImage ({ 0, 0, 10, 50 }), 3);
    const auto [top1, bottom1] = paintedRows (bands.getClippedImage ({ 0, 50, 10, 50 }), 3);
    EXPECT_NEAR ((top0 + bottom0) / 2.0, 24.5, 1.0);
    EXPECT_NEAR (bottom0 - top0, 2.0 * 32.0 * 50.0 / 256.0, 2.0);
    EXPECT_EQ (top1, 0);
    EXPECT_EQ (bottom1, 49);
}

TEST (WaveformThumbnail, StripedEntryDrawsEverySecondColumnOfChannelZero)
{
    // Channel 0 is quiet and channel 1 at full level: the bars' height shows which one is drawn.
    FilledThumbnail filled (constantSignal ({ 0.25f, 1.0f }, 4000));
    const auto end = 4000.0 / 48000.0;

    auto image = blankImage (9, 100);
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        filled.thumbnail.drawChannelStriped (g, { 0, 0, 9, 100 }, 0.0, end, 1.0f);
    }
    EXPECT_EQ (paintedColumns (image), 5);
    for (int x = 0; x < 9; ++x)
    {
        const auto [first, last] = paintedRows (image, x);
        if (x % 2 == 1)
        {
            EXPECT_EQ (first, -1) << "column " << x;
            continue;
        }
        EXPECT_NEAR (last - first, 2.0 * 32.0 * 100.0 / 256.0, 2.0) << "column " << x << ": channel 0's level";
    }

    // The stripes count from the visible area's left edge.
    auto clipped = blankImage (20, 100);
    {
        juce::Graphics g (clipped);
        g.reduceClipRegion (5, 0, 9, 100);
        g.setColour (juce::Colours::white);
        filled.thumbnail.drawChannelStriped (g, { 0, 0, 20, 100 }, 0.0, end, 1.0f);
    }
    EXPECT_EQ (paintedColumns (clipped), 5);
    EXPECT_GE (paintedRows (clipped, 5).first, 0);
    EXPECT_EQ (paintedRows (clipped, 6).first, -1);

    // Nothing loaded: nothing drawn.
    juce::AudioFormatManager formats;
    juce::AudioThumbnailCache cache (1);
    MyAudioThumbnail empty (formats, cache);
    auto none = blankImage (9, 100);
    {
        juce::Graphics g (none);
        empty.drawChannelStriped (g, { 0, 0, 9, 100 }, 0.0, end, 1.0f);
        empty.drawChannels (g, { 0, 0, 9, 100 }, 0.0, end, 1.0f);
    }
    EXPECT_EQ (paintedColumns (none), 0);
}

TEST (SampleBrowser, InfoTexts)
{
    struct Case
    {
        double seconds;
        const char* text;
    };
    const Case lengths[] = {
        { 1.5, "0 min 1.5 sec" },      { 60.0, "0 min 60.0 sec" }, // a minute is taken off only above 60 s
        { 61.0, "1 min 1.0 sec" },     { 125.0, "2 min 5.0 sec" },     { 299.9, "4 min 59.9 sec" },
        { 300.0, "Too long to read" }, { 3600.0, "Too long to read" },
    };
    for (const auto& c : lengths)
        EXPECT_EQ (BrowserMainPanel::lengthText (c.seconds), c.text) << c.seconds;

    EXPECT_EQ (BrowserMainPanel::rateText (48000.0), "48000 Hz");
    EXPECT_EQ (BrowserMainPanel::rateText (44100.0), "44100 Hz");
    EXPECT_EQ (BrowserMainPanel::rateText (22050.5), "22050.5 Hz");
}

TEST (SampleBrowser, NewBookmarksNeverReplaceOldOnes)
{
    juce::ValueTree marks ("Bookmark");
    EXPECT_EQ (BrowserMainPanel::nextBookmarkName (marks), "bookmark2");

    // Through the panel: three bookmarks, the first deleted, then a new one added.
    juce::Value folder;
    BrowserMainPanel panel (marks, folder);
    const auto root = juce::File::createTempFile ("browser-bookmarks");
    juce::StringArray paths;
    for (auto name : { "one", "two", "three", "four" })
    {
        const auto dir = root.getChildFile (name);
        ASSERT_TRUE (dir.createDirectory().wasOk());
        paths.add (dir.getFullPathName());
    }

    for (int i = 0; i < 3; ++i)
    {
        panel.fileDoubleClicked (juce::File (paths[i]));
        panel.handleMenuResult (2);
    }
    panel.handleMenuResult (2); // the same folder again adds nothing
    ASSERT_EQ (marks.getNumProperties(), 3);
    EXPECT_EQ (marks["bookmark2"].toString(), paths[0]);
    EXPECT_EQ (marks["bookmark4"].toString(), paths[2]);

    panel.handleMenuResult (10000);     // "Delete Bookmark" > the first
    panel.handleMenuResult (10000 + 5); // no such bookmark: nothing
    ASSERT_EQ (marks.getNumProperties(), 2);
    EXPECT_EQ (BrowserMainPanel::nextBookmarkName (marks), "bookmark2");

    panel.fileDoubleClicked (juce::File (paths[3]));
    panel.handleMenuResult (2);
    EXPECT_EQ (marks["bookmark3"].toString(), paths[1]);
    EXPECT_EQ (marks["bookmark4"].toString(), paths[2]);
    EXPECT_EQ (marks["bookmark2"].toString(), paths[3]);

    // The menu lists them by folder name, in property order.
    const auto menu = panel.createBookmarkMenu();
    juce::StringArray texts;
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        texts.add (it.getItem().text);
    EXPECT_EQ (texts.joinIntoString ("|"), "My Bookmark|two|three|four|Add Bookmark||Delete Bookmark|two|three|four||Change Root");

    root.deleteRecursively();
}

TEST (SampleBrowser, LooksDrawTheirIcons)
{
    // Each button text names an icon of the stated proportions; other texts name none.
    struct Case
    {
        const char* text;
        float aspect;
    };
    const Case icons[] = {
        { "play", 1.0f },  { "stop", 1.0f }, { "auto", 1.0f },  { "refresh", 1.0f }, { "info", 1.0f },
        { "menu", 1.47f }, { "up", 0.97f },  { "read", 1.23f }, { "pwr", 1.0f },     { "folder", 1.25f },
    };
    for (const auto& c : icons)
    {
        const auto bounds = ZvCLAF_BrowserButton::iconFor (c.text).getBounds();
        ASSERT_FALSE (bounds.isEmpty()) << c.text;
        EXPECT_NEAR (bounds.getWidth() / bounds.getHeight(), c.aspect, 0.02f) << c.text;

        // Filled into a 40 x 40 box it covers a fair part of it (an outline of specks would not).
        auto image = blankImage (40, 40);
        {
            juce::Graphics g (image);
            g.setColour (juce::Colours::white);
            g.fillPath (ZvIcons::fitted (ZvCLAF_BrowserButton::iconFor (c.text), { 0.0f, 0.0f, 40.0f, 40.0f }));
        }
        int covered = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                covered += image.getPixelAt (x, y).getAlpha() > 128 ? 1 : 0;
        EXPECT_GT (covered, 160) << c.text;
    }
    EXPECT_TRUE (ZvCLAF_BrowserButton::iconFor ("Play").isEmpty());
    EXPECT_TRUE (ZvCLAF_BrowserButton::iconFor ("").isEmpty());

    // File rows: a selected folder row 200 x 20 is highlighted with its dark icon in (3, 3, 14, 14);
    // an unselected file row shows its light icon in the same cell.
    juce::TimeSliceThread thread ("rows");
    juce::DirectoryContentsList list (nullptr, thread);
    juce::FileTreeComponent display (list);
    ZvCLAF_FileBrowserComp look;
    display.setLookAndFeel (&look);
    look.setColour (juce::DirectoryContentsDisplayComponent::highlightColourId, juce::Colour (0xb2ffffff));
    EXPECT_NEAR (look.folderIcon.getBounds().getWidth() / look.folderIcon.getBounds().getHeight(), 1.31f, 0.02f);
    EXPECT_NEAR (look.audioFileIcon.getBounds().getWidth() / look.audioFileIcon.getBounds().getHeight(), 0.70f, 0.02f);

    const auto drawRow = [&] (bool isDirectory, bool selected)
    {
        auto image = blankImage (200, 20);
        juce::Graphics g (image);
        look.drawFileBrowserRow (g, 200, 20, {}, "name", nullptr, {}, {}, isDirectory, selected, 0, display);
        return image;
    };
    /** Pixels of the icon cell that are drawn (alpha above half) and dark or light. */
    const auto cellPixels = [] (const juce::Image& image, bool dark)
    {
        int n = 0;
        for (int y = 3; y < 17; ++y)
            for (int x = 3; x < 17; ++x)
            {
                const auto c = image.getPixelAt (x, y);
                n += c.getAlpha() > 128 && (dark ? c.getPerceivedBrightness() < 0.3f : c.getPerceivedBrightness() > 0.8f) ? 1 : 0;
            }
        return n;
    };

    const auto folderRow = drawRow (true, true);
    EXPECT_EQ (look.iconBox, juce::Rectangle<float> (3.0f, 3.0f, 14.0f, 14.0f));
    EXPECT_GT (cellPixels (folderRow, true), 10) << "the folder outline";
    EXPECT_EQ (folderRow.getPixelAt (150, 1).getAlpha(), 0xb2) << "the highlight";
    EXPECT_EQ (folderRow.getPixelAt (10, 10).getAlpha(), 0xb2) << "the folder is an outline: the highlight inside";

    const auto fileRow = drawRow (false, false);
    EXPECT_GT (cellPixels (fileRow, false), 10) << "the audio-file sign";
    EXPECT_EQ (fileRow.getPixelAt (150, 1).getAlpha(), 0) << "no highlight";
    display.setLookAndFeel (nullptr);
}

TEST (SampleBrowser, ScrollbarThumbIsInsetWithAThinOutline)
{
    // Height 12, thumb start 40, size 100: body (41, 1, 98, 10), drawn as horizontal even when the
    // bar says vertical; the track is not drawn.
    juce::ScrollBar bar (true);
    bar.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0xffaaaaaa));
    ZvCLAF_Scrollbar look;
    auto image = blankImage (200, 12);
    {
        juce::Graphics g (image);
        look.drawScrollbar (g, bar, 0, 0, 200, 12, true, 40, 100, false, false);
    }
    EXPECT_EQ (image.getPixelAt (90, 6).getARGB(), 0xffaaaaaa);
    EXPECT_EQ (image.getPixelAt (20, 6).getAlpha(), 0) << "no track";
    EXPECT_LT (image.getPixelAt (90, 0).getAlpha(), 0x80) << "inset by 1 at the top (only the outline's outer half reaches row 0)";
    EXPECT_EQ (image.getPixelAt (142, 6).getAlpha(), 0) << "ends at 139";
    EXPECT_LT (image.getPixelAt (90, 1).getBrightness(), 0.5f) << "the black outline along the top edge";
}

TEST (SampleBrowser, TheRootButtonShowsAFoldersWholeNameAtOpenAndAfterNavigating)
{
    // Folder names with dots in them: a dot in a folder's name starts no extension.
    const auto base = juce::File::createTempFile ("browser-root");
    const auto dotted = base.getChildFile ("h.owJz"), inner = dotted.getChildFile ("take.2.final");
    ASSERT_TRUE (inner.createDirectory().wasOk());

    juce::ValueTree marks ("Bookmark");
    juce::Value folder (dotted.getFullPathName());
    BrowserMainPanel panel (marks, folder);
    const auto rootText = [&panel]
    {
        for (auto* child : panel.getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (child); b != nullptr && b->getTooltip() == "Changes the root folder")
                return b->getButtonText();
        return juce::String ("(no root button)");
    };

    panel.timerCallback (2); // the panel's first look at the stored folder, a second after it opens
    EXPECT_EQ (rootText(), "h.owJz");

    panel.fileDoubleClicked (inner);
    panel.timerCallback (3);
    EXPECT_EQ (rootText(), "take.2.final");

    panel.fileDoubleClicked (dotted);
    panel.timerCallback (3);
    EXPECT_EQ (rootText(), "h.owJz");

    base.deleteRecursively();
}

TEST (SampleBrowser, HugeFoldersAndLinkLoopsStayBounded)
{
    // A folder of more audio names than the bound holding a link to itself: the listing stops at
    // its bound and the scan ends; entering the link shows the folder again, one level deep.
    const auto root = juce::File::createTempFile ("browser-huge");
    ASSERT_TRUE (root.createDirectory().wasOk());
    for (int i = 0; i < BrowserMainPanel::maxListedEntries + 200; ++i)
        ASSERT_TRUE (root.getChildFile ("take" + juce::String (i) + ".wav").create().wasOk());
    const auto small = root.getChildFile ("small");
    ASSERT_TRUE (small.getChildFile ("one.wav").create().wasOk());
    ASSERT_TRUE (small.createSymbolicLink (small.getChildFile ("self"), true));

    juce::ValueTree marks ("Bookmark");
    juce::Value folder;
    BrowserMainPanel panel (marks, folder);

    // A long scan on a busy machine may take minutes; it fails only when it stops listing more.
    const auto scan = [&panel] (const juce::File& f)
    {
        panel.fileDoubleClicked (f);
        auto done = [&panel] { return ! panel.isScanning() && panel.getNumListed() > 0; };
        while (! done())
        {
            const auto listed = panel.getNumListed();
            if (! testwait::pollUntil ([&] { return done() || panel.getNumListed() != listed; },
                                       "the scan of " + f.getFileName().toStdString() + " to list more than " + std::to_string (listed)
                                           + " entries"))
            {
                ADD_FAILURE() << "the scan of " << f.getFileName() << " stopped at " << listed << " entries";
                break;
            }
        }
        return panel.getNumListed();
    };

    EXPECT_EQ (scan (root), BrowserMainPanel::maxListedEntries);
    EXPECT_EQ (scan (small), 2);
    EXPECT_EQ (scan (small.getChildFile ("self")), 2);
    EXPECT_EQ (scan (small.getChildFile ("self").getChildFile ("self")), 2);

    root.deleteRecursively();
}

} // namespace test_browser_panel
