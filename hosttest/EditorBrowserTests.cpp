// The sample browser as a person uses it and a host sees the result: a fixture folder of audio
// files in the formats the browser lists (and some it must not), read back by OCR; the info rows
// and the preview heard in the rendered output; loading by the right-click menu and by dragging
// a row onto the waveform page, seen in the parameters, the unit buttons and the host state; the
// bookmarks, the volume knob and the auto switch in the settings file. Each case has a fresh HOME
// whose settings open the editor at scale 1 on the fixture folder.

#include "EditorWindowFixture.h"
#include "HostTestFixture.h"
#include "SampleCorpus.h"

#include "../tests/corpus/DamagedSamples.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace zhost
{
namespace editor_browser_tests
{

    /** OCR output reduced to lower-case letters and digits, for comparing short names ("o" and "0"
    read alike). */
    static juce::String letters (const juce::String& text)
    {
        return text.toLowerCase().retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789").replaceCharacter ('o', '0');
    }

    static bool shows (const juce::String& ocr, const juce::String& expected)
    {
        return letters (ocr).contains (letters (expected));
    }

    /** The calling thread's CPU time so far, in milliseconds. */
    static double threadCpuMs()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
    }

    /** A tone at half level, `seconds` long, written with JUCE's writer for the file's extension. */
    static bool writeTone (const juce::File& file, double rate, int channels, double seconds)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        auto* format = formats.findFormatForFileExtension (file.getFileExtension());
        if (format == nullptr)
            return false;

        const auto frames = (int) (rate * seconds);
        juce::AudioBuffer<float> tone (channels, frames);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < frames; ++i)
                tone.setSample (ch, i, 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * 440.0 * i / rate));

        file.deleteFile();
        auto stream = file.createOutputStream();
        if (stream == nullptr)
            return false;
        const auto bits = format->getPossibleBitDepths().contains (16) ? 16 : format->getPossibleBitDepths()[0];
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (stream.get(), rate, (unsigned int) channels, bits, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release();
        return writer->writeFromAudioSampleBuffer (tone, 0, frames);
    }

    // Rows of the tree (22 high from editor y 78) and the browser's buttons, at design coordinates.
    constexpr float rowX = 60.0f;
    static float rowY (int row)
    {
        return 78.0f + 22.0f * (float) row + 11.0f;
    }
    const juce::Rectangle<float> treeArea { 8.0f, 78.0f, 214.0f, 524.0f }, rootArea { 11.0f, 44.0f, 207.0f, 24.0f },
        infoArea { 8.0f, 646.0f, 212.0f, 122.0f };
    const juce::Point<float> menuButton { 24.0f, 22.0f }, upButton { 55.0f, 22.0f }, refreshButton { 118.0f, 22.0f },
        autoButton { 65.0f, 625.0f }, stopButton { 131.0f, 625.0f }, knob { 164.0f, 625.0f };

    class EditorBrowser : public EditorWindow
    {
    protected:
        void SetUp() override
        {
            EditorWindow::SetUp();
            if (IsSkipped() || HasFatalFailure())
                return;

            // The fixture: six audio files, two the browser leaves out, and a sub-folder with a
            // file too long to load, one no reader opens and a link back to its parent.
            root = home.getChildFile ("Samples");
            sub = root.getChildFile ("sub");
            ASSERT_TRUE (sub.createDirectory().wasOk());
            ASSERT_TRUE (writeTone (root.getChildFile ("a.wav"), 48000.0, 2, 1.5));
            for (auto name : { "b.WAV", "c.aif", "d.aiff", "e.flac", "f.ogg" })
                ASSERT_TRUE (writeTone (root.getChildFile (name), 44100.0, 1, 0.5)) << name;
            ASSERT_TRUE (root.getChildFile ("g.mp3").replaceWithText ("not audio"));
            ASSERT_TRUE (root.getChildFile ("h.txt").replaceWithText ("text"));
            ASSERT_TRUE (writeTone (sub.getChildFile ("long.wav"), 8000.0, 1, 300.0));
            ASSERT_TRUE (sub.getChildFile ("bad.wav").replaceWithText ("RIFF garbage, not a wave file"));
            ASSERT_EQ (::symlink ("..", sub.getChildFile ("loop").getFullPathName().toRawUTF8()), 0);

            juce::PropertiesFile file (settingsFile(), xmlOptions());
            file.setValue ("window_scalefactor", 1.0);
            file.setValue ("brws_root", root.getFullPathName());
            ASSERT_TRUE (file.save());
        }

        juce::File settingsFile() const { return settingsFileIn (home); }

        /** Opens the editor and waits until the browser lists its root folder, `firstRow` in it
        (its settings and folder arrive from its timers at 1 s). */
        EditorSession& open (const juce::String& firstRow = "a.wav")
        {
            session = std::make_unique<EditorSession> (loader(), HostTestConfig::get().vst3File, false);
            EXPECT_EQ (session->error(), "");
            EXPECT_TRUE (until ([&] { return shows (session->readText (treeArea), firstRow); },
                                "the browser to list \"" + firstRow.toStdString() + "\" in its root folder"));
            EXPECT_TRUE (showsAStillPicture());
            return *session;
        }

        /** Until the tree's row (from 0) reads `name`. */
        ::testing::AssertionResult rowShows (int row, const juce::String& name)
        {
            const juce::Rectangle<float> area { treeArea.getX(), rowY (row) - 11.0f, treeArea.getWidth(), 22.0f };
            juce::String text;
            auto shown = until (
                [&]
                {
                    text = session->readText (area);
                    return shows (text, name);
                },
                "row " + std::to_string (row) + " of the tree to show \"" + name.toStdString() + "\"");
            if (! shown)
                shown << " (it reads \"" << text << "\")";
            return shown;
        }

        void rightClick (float x, float y)
        {
            session->movePointer (x, y);
            session->pointerButton (3, true);
            session->pointerButton (3, false);
            EXPECT_TRUE (showsAStillPicture());
        }

        void doubleClick (float x, float y)
        {
            session->doubleClick (x, y);
            EXPECT_TRUE (showsAStillPicture());
        }

        /** Pointer down, moved in steps, up: as a hand drags. */
        void drag (juce::Point<float> from, juce::Point<float> to)
        {
            session->movePointer (from.x, from.y);
            session->pointerButton (1, true);
            for (int i = 1; i <= 20; ++i)
            {
                const auto p = from + (to - from) * ((float) i / 20.0f);
                session->movePointer (p.x, p.y);
            }
            session->pointerButton (1, false);
            EXPECT_TRUE (showsAStillPicture());
        }

        /** The text in the area once it shows `expected` (the tree fills in as its scan thread
        reports), or what it shows at the deadline. */
        juce::String waitForText (juce::Rectangle<float> area, const juce::String& expected)
        {
            juce::String text;
            EXPECT_TRUE (until (
                [&]
                {
                    text = session->readText (area);
                    return shows (text, expected);
                },
                "the browser to show \"" + expected.toStdString() + "\""));
            return text;
        }

        void keys (std::initializer_list<const char*> symbols)
        {
            for (auto* k : symbols)
                session->pressKey (k);
            EXPECT_TRUE (showsAStillPicture());
        }

        /** An element of the plug-in's state, anywhere below its root. */
        juce::String stateAttribute (const juce::String& element, const juce::String& attribute)
        {
            const auto blob = extractPluginBlob (PluginKind::vst3, session->state());
            const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
            if (xml == nullptr)
                return "(no state)";
            if (element.isEmpty())
                return xml->getStringAttribute (attribute);
            for (auto* e : xml->getChildWithTagNameIterator ("mastertree"))
                if (auto* slicer = e->getChildByName ("slicertree"))
                    if (auto* unit = slicer->getChildByName (element))
                        return unit->getStringAttribute (attribute);
            return "(no " + element + ")";
        }

        juce::File root, sub;
    };

    TEST_F (EditorBrowser, ListsAudioFilesNavigatesAndPreviews)
    {
        auto& s = open();

        const auto listing = s.readText (treeArea);
        for (auto* name : { "sub", "a.wav", "b.WAV", "c.aif", "d.aiff", "e.flac", "f.ogg" })
            EXPECT_TRUE (shows (listing, name)) << "'" << name << "' not in: " << listing;
        for (auto* name : { "mp3", "txt" })
            EXPECT_FALSE (shows (listing, name)) << listing;
        EXPECT_TRUE (shows (s.readText (rootArea), "Samples"));

        // A click on the 1.5 s stereo file: its info, and the preview in the host's output.
        ASSERT_LT (s.outputRms(), 1.0e-6);
        s.click (rowX, rowY (0));
        EXPECT_TRUE (until ([&s] { return s.outputRms() > 1.0e-3; }, "the click to preview the file"));
        s.click (stopButton.x, stopButton.y);
        EXPECT_TRUE (until ([&s] { return s.outputRms() < 1.0e-6; }, "the preview to stop"));
        const auto info = waitForText (infoArea, "48000 Hz");
        for (auto* text : { "File Name:", "a", "SampleRate:", "48000 Hz", "Length:", "0 min 1.5 sec", "Channel:", "Stereo" })
            EXPECT_TRUE (shows (info, text)) << "'" << text << "' not in: " << info;
        EXPECT_EQ (stateAttribute ({}, "lastBrwsPath"), root.getFullPathName());
        keepScreenshot ("editor-browser-1280x780");

        // "refresh" lists a file written since.
        ASSERT_TRUE (writeTone (root.getChildFile ("i.wav"), 44100.0, 1, 0.2));
        s.click (refreshButton.x, refreshButton.y);
        EXPECT_TRUE (shows (waitForText (treeArea, "i.wav"), "i.wav"));
        EXPECT_TRUE (showsAStillPicture());

        // Into the sub-folder: a file too long to read stays silent, a damaged one says so.
        doubleClick (rowX, rowY (7));
        const auto inner = waitForText (treeArea, "long.wav");
        for (auto* name : { "bad.wav", "long.wav", "loop" })
            EXPECT_TRUE (shows (inner, name)) << "'" << name << "' not in: " << inner;
        EXPECT_FALSE (shows (inner, "e.flac")) << inner;
        EXPECT_TRUE (shows (waitForText (rootArea, "sub"), "sub"));
        EXPECT_TRUE (
            until ([&] { return stateAttribute ({}, "lastBrwsPath") == sub.getFullPathName(); }, "the state to name the sub-folder"));

        ASSERT_LT (s.outputRms(), 1.0e-6);
        s.click (rowX, rowY (1));
        EXPECT_TRUE (shows (waitForText (infoArea, "Too long to read"), "Too long to read"));
        EXPECT_TRUE (showsAStillPicture());
        EXPECT_LT (s.outputRms(), 1.0e-6);
        s.click (rowX, rowY (0));
        EXPECT_TRUE (shows (waitForText (infoArea, "Can't load the audio file"), "Can't load the audio file"));

        // "up" goes back to the fixture folder.
        s.click (upButton.x, upButton.y);
        EXPECT_TRUE (shows (waitForText (treeArea, "e.flac"), "e.flac"));
        EXPECT_TRUE (shows (waitForText (rootArea, "Samples"), "Samples"));
        EXPECT_TRUE (
            until ([&] { return stateAttribute ({}, "lastBrwsPath") == root.getFullPathName(); }, "the state to name the fixture folder"));
    }

    TEST_F (EditorBrowser, LoadsByTheMenuAndByDraggingOntoTheWaveform)
    {
        auto& s = open();
        ASSERT_EQ (s.parameter ("Z_a"), 0.0f);

        // Right-click a.wav: the load menu at the pointer; its second item loads unit 2.
        rightClick (rowX, rowY (0));
        const auto menu = waitForText ({ rowX, rowY (0) - 4.0f, 260.0f, 100.0f }, "Load into slot 2 ( empty )");
        EXPECT_TRUE (shows (menu, "Load into slot 2 ( empty )")) << menu;
        s.movePointer (900.0f, 500.0f); // no item under the pointer: the keys choose from the top
        keys ({ "Down", "Down", "Return" });

        EXPECT_TRUE (until ([&s] { return std::abs (s.parameter ("Z_a") - 1.0f) < 1.0e-4f; }, "the load to select unit 2"));
        EXPECT_TRUE (until ([&] { return stateAttribute ("unit2tree", "E_0_fname") == root.getChildFile ("a.wav").getFullPathName(); },
                            "the state to name a.wav for unit 2"));

        // Unit button 2 now shows the waveform icon (tall dark bars on the lit body), not the dash.
        int top = 1000, bottom = -1;
        EXPECT_TRUE (until (
            [&]
            {
                const auto shot = s.screenshot();
                top = 1000, bottom = -1;
                for (int y = 6; y < 25; ++y)
                    for (int x = 258; x < 275; ++x)
                        if (shot.getPixelAt (x, y).getPerceivedBrightness() < 0.25f)
                        {
                            top = juce::jmin (top, y);
                            bottom = juce::jmax (bottom, y);
                        }
                return bottom - top >= 7;
            },
            "unit button 2 to show the waveform icon"))
            << "icon rows " << top << " to " << bottom;

        // A row dragged onto the waveform page loads into the current unit.
        s.setParameter ("Z_a", 0.0f);
        EXPECT_TRUE (showsAStillPicture());
        drag ({ rowX, rowY (1) }, { 700.0f, 85.0f });
        EXPECT_TRUE (until ([&] { return stateAttribute ("unit1tree", "E_0_fname") == root.getChildFile ("b.WAV").getFullPathName(); },
                            "the state to name b.WAV for unit 1"));
        EXPECT_EQ (stateAttribute ("unit2tree", "E_0_fname"), root.getChildFile ("a.wav").getFullPathName());

        // A right-click on a file no reader opens offers no load.
        doubleClick (rowX, rowY (6));
        EXPECT_TRUE (shows (waitForText (treeArea, "bad.wav"), "bad.wav"));
        EXPECT_TRUE (showsAStillPicture());
        rightClick (rowX, rowY (0));
        EXPECT_FALSE (shows (s.readText ({ rowX, rowY (0) - 4.0f, 260.0f, 100.0f }), "Load into"));
        keys ({ "Escape" });
    }

    TEST_F (EditorBrowser, BookmarksVolumeAndAutoGoToTheSettings)
    {
        auto& s = open();

        // "menu" > "Add Bookmark" (the first item that can be chosen while there is none).
        s.click (menuButton.x, menuButton.y);
        EXPECT_TRUE (showsAStillPicture());
        keys ({ "Down", "Return" });
        const auto stored = [this]
        {
            const auto xml = juce::parseXML (settingsFile());
            if (xml == nullptr)
                return juce::String ("(no settings)");
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                if (value->getStringAttribute ("name") == "bookmark" && value->getFirstChildElement() != nullptr)
                    return value->getFirstChildElement()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
            return juce::String ("(none)");
        };
        const auto added = "<Bookmark bookmark2=\"" + root.getFullPathName() + "\"/>";
        EXPECT_TRUE (until ([&] { return stored() == added; }, "the bookmark to be stored")) << stored();

        // It shows under "My Bookmark" by its folder's name.
        s.click (menuButton.x, menuButton.y);
        EXPECT_TRUE (showsAStillPicture());
        keys ({ "Down", "Right" });
        keepScreenshot ("editor-browser-bookmarks");
        const auto opened = s.readText ({ 0.0f, 30.0f, 180.0f, 110.0f });
        EXPECT_TRUE (shows (opened, "My Bookmark")) << opened;
        const auto submenu = s.readText ({ 180.0f, 36.0f, 110.0f, 28.0f });
        EXPECT_TRUE (shows (submenu, "Samples")) << submenu;
        keys ({ "Escape", "Escape" });

        // "Delete Bookmark" > the first removes it.
        s.click (menuButton.x, menuButton.y);
        EXPECT_TRUE (showsAStillPicture());
        keys ({ "Down", "Down", "Down", "Right", "Return" });
        EXPECT_TRUE (until ([&] { return stored() == "<Bookmark/>"; }, "the bookmark to be removed")) << stored();

        // The folder button opens JUCE's own chooser (no zenity here), found by its title.
        auto chooserWindows = []
        {
            juce::ChildProcess search;
            return search.start (juce::StringArray { "xdotool", "search", "--name", "Select Root Directory" })
                       ? search.readAllProcessOutput().trim()
                       : juce::String ("(xdotool did not start)");
        };
        s.click (87.0f, 22.0f);
        EXPECT_TRUE (until ([&] { return chooserWindows().isNotEmpty(); }, "the chooser window")) << "no chooser window";
        EXPECT_TRUE (showsAStillPicture());
        keepScreenshot ("editor-browser-root-chooser");
        keys ({ "Escape" });
        EXPECT_TRUE (until ([&] { return chooserWindows().isEmpty(); }, "the chooser to close on Escape"));

        // The knob dragged down lowers "brws_vol"; "auto" turns "brws_autoply" off.
        EXPECT_NEAR (settings()->getDoubleValue ("brws_vol"), 0.8, 1.0e-6);
        drag (knob, knob + juce::Point<float> (0.0f, 60.0f));
        EXPECT_TRUE (until ([this] { return settings()->getDoubleValue ("brws_vol") < 0.7; }, "the lower volume to be stored"));
        const auto volume = settings()->getDoubleValue ("brws_vol");
        EXPECT_GE (volume, 0.0);

        EXPECT_TRUE (settings()->getBoolValue ("brws_autoply"));
        s.click (autoButton.x, autoButton.y);
        EXPECT_TRUE (until ([this] { return ! settings()->getBoolValue ("brws_autoply", true); }, "\"auto\" off to be stored"));

        // A new instance opens with both.
        session.reset();
        auto& again = open();
        juce::ignoreUnused (again);
        EXPECT_NEAR (settings()->getDoubleValue ("brws_vol"), volume, 1.0e-6);
        EXPECT_FALSE (settings()->getBoolValue ("brws_autoply", true));
    }

    TEST_F (EditorBrowser, DamagedFilesAreRefusedOrPlayedWithoutHoldingUpTheEditor)
    {
        // The damaged-sample corpus, twenty files a folder, numbered in the order the browser lists
        // them; each is clicked (info row, preview) and dragged onto the waveform (load into unit 1)
        // as a person tries them one after the other. The message thread may work at most 2 s on
        // each, no gesture may be held up for long, and the peak memory may grow by 100 MB.
        const auto corpus = damaged_samples::makeCorpus();
        const auto damaged = home.getChildFile ("Damaged");
        constexpr int perFolder = 20;
        // Words, listed in their order, that OCR reads whole (a lone digit may read as a bar).
        const auto folderName = [] (int n)
        {
            static const juce::StringArray words { "alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel" };
            return words[n];
        };
        const int folders = ((int) corpus.size() + perFolder - 1) / perFolder;
        ASSERT_LE (folders, 7) << "more folders than names";
        for (int k = 0; k < (int) corpus.size(); ++k)
        {
            auto c = corpus[(size_t) k];
            const auto folder = damaged.getChildFile (folderName (k / perFolder));
            ASSERT_TRUE (folder.createDirectory().wasOk());
            c.name = juce::String (k % perFolder).paddedLeft ('0', 2) + "-" + c.name;
            ASSERT_TRUE (damaged_samples::writeCorpus (folder, { c }));
        }
        const auto good = damaged.getChildFile (folderName (folders)).getChildFile ("00-good.wav");
        ASSERT_TRUE (good.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (writeTone (good, 44100.0, 2, 0.5));
        {
            juce::PropertiesFile file (settingsFile(), xmlOptions());
            file.setValue ("brws_root", damaged.getFullPathName());
            ASSERT_TRUE (file.save());
        }

        auto& s = open (folderName (0));
        const juce::Point<float> waveform { 700.0f, 85.0f };
        MismatchList slow;
        double worstMs = 0.0, worstMb = 0.0, longestGestureMs = 0.0;

        for (int g = 0; g <= folders; ++g)
        {
            ASSERT_TRUE (rowShows (g, folderName (g)));
            doubleClick (rowX, rowY (g));
            ASSERT_TRUE (rowShows (0, "00-")) << folderName (g);
            const int count = g < folders ? juce::jmin (perFolder, (int) corpus.size() - g * perFolder) : 1;

            for (int i = 0; i < count; ++i)
            {
                const auto name = g < folders ? corpus[(size_t) (g * perFolder + i)].name : juce::String ("good.wav");
                const auto residentKb = resetPeakResidentKb();
                const auto start = std::chrono::steady_clock::now();
                const auto cpuStart = threadCpuMs();

                // Press on the row (its info, its preview), carry it to the waveform, let go: each
                // action returns once the editor has taken it in.
                s.movePointer (rowX, rowY (i));
                s.pointerButton (1, true);
                for (int step = 1; step <= 6; ++step)
                {
                    const auto p =
                        juce::Point<float> (rowX, rowY (i)) + (waveform - juce::Point<float> (rowX, rowY (i))) * ((float) step / 6.0f);
                    s.movePointer (p.x, p.y);
                }
                s.pointerButton (1, false);

                // What the message thread (this one) worked on the file is its own CPU time, which a
                // busy machine does not stretch. A wait that holds it up shows in the gesture's time
                // instead, bounded generously: a fully busy machine takes well under a second.
                const auto heldMs = threadCpuMs() - cpuStart;
                const auto gestureMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
                const auto grewMb = peakGrowthMb (residentKb);
                worstMs = juce::jmax (worstMs, heldMs);
                worstMb = juce::jmax (worstMb, grewMb);
                longestGestureMs = juce::jmax (longestGestureMs, gestureMs);
                if (heldMs > 2000.0 || gestureMs > 15000.0 || grewMb > 100.0)
                    slow.add (name + ": the editor worked " + juce::String (heldMs, 1) + " ms on it, the gesture took "
                              + juce::String (gestureMs, 1) + " ms, " + juce::String (grewMb, 1) + " MB");
            }

            s.click (upButton.x, upButton.y);
        }
        ASSERT_TRUE (rowShows (folders, folderName (folders))) << "back in the corpus folder";

        std::printf ("browser: %d damaged files, the most message-thread time on one %.1f ms, the largest peak growth %.1f MB, "
                     "the longest gesture %.1f ms\n",
                     (int) corpus.size(), worstMs, worstMb, longestGestureMs);
        EXPECT_TRUE (slow.empty()) << slow.report();

        // Whatever came before, the good file at the end loads: the browser, the import and the
        // host state still work.
        EXPECT_TRUE (until ([&] { return stateAttribute ("unit1tree", "E_0_fname") == good.getFullPathName(); },
                            "the good file to load into unit 1"))
            << stateAttribute ("unit1tree", "E_0_fname");
    }

} // namespace editor_browser_tests
} // namespace zhost
