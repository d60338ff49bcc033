// The preset bar through the real editor: the main menu and its zoom sizes, the About box, saving a
// preset with its samples through the save dialog, the overwrite question, and opening the preset
// folder. Each case has a fresh HOME, so the preset folder and the settings are its own.

#include "EditorWindowFixture.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace zhost
{
namespace editor_preset_tests
{

    /** Whether every text shows, in this order. */
    static ::testing::AssertionResult readsInOrder (const juce::String& ocr, const juce::StringArray& texts)
    {
        int at = 0;
        for (const auto& t : texts)
        {
            const auto found = findReading (ocr, t, at);
            if (found < 0)
                return ::testing::AssertionFailure() << "'" << t << "' not found in order in: " << ocr;
            at = found + t.removeCharacters (" ").length();
        }
        return ::testing::AssertionSuccess();
    }

    /** The editor at scale 1 (design units are window pixels), opened in a fresh HOME. */
    class EditorWindowPresets : public EditorWindow
    {
    protected:
        void SetUp() override
        {
            EditorWindow::SetUp();
            if (IsSkipped() || HasFatalFailure())
                return;
            previousPath = std::getenv ("PATH");
            storeScale (1.0);
            open();
        }

        void TearDown() override
        {
            if (previousPath.isNotEmpty())
                ::setenv ("PATH", previousPath.toRawUTF8(), 1);
            EditorWindow::TearDown();
        }

        juce::File presetFolder() const { return home.getChildFile ("Documents/Zv-Plugins/Zelmo2 free"); }

        /** Opens the main menu under the "Menu" button, and waits until it shows its first item. */
        void openMainMenu()
        {
            session->click (606, 15);
            EXPECT_TRUE (showsText ({ menuLeft, 24.0f, 256.0f, 30.0f }, "Set Preset Folder Location"));
            EXPECT_TRUE (showsAStillPicture());
        }

        /** The design y of a main-menu row (0-based over items and separators). The menu is drawn in
        window pixels: items (int) (window height x 0.028) high, separators a tenth of that, from 2
        pixels below the "Menu" button. */
        float mainMenuRowY (int row) const
        {
            const auto bounds = session->windowBounds();
            const float scale = (float) bounds.getWidth() / 1280.0f;
            const int item = (int) (bounds.getHeight() * 0.028), separator = item / 10;
            const bool separators[] = { false, false, true, false, true, false, true, false, false, false, true, false };
            float y = 24.0f * scale + 2.0f;
            for (int i = 0; i < row; ++i)
                y += (float) (separators[i] ? separator : item);
            return (y + (float) (separators[row] ? separator : item) * 0.5f) / scale;
        }

        /** Hovers "Resize" and moves into its submenu, onto size k (0 = "50%"), returning its design y. */
        float hoverSize (int k)
        {
            const float resizeY = mainMenuRowY (3);
            session->movePointer (menuLeft + 60.0f, resizeY);
            // The submenu opens after the pointer has rested on its item.
            EXPECT_TRUE (showsText ({ sizesLeft, resizeY - 12.0f, 90.0f, 24.0f }, "50%"));
            session->movePointer (sizesLeft + 30.0f, resizeY);
            const float scale = (float) session->windowBounds().getWidth() / 1280.0f;
            const float y = resizeY + (float) (k * (int) (session->windowBounds().getHeight() * 0.028)) / scale;
            session->movePointer (sizesLeft + 30.0f, y);
            EXPECT_TRUE (showsAStillPicture());
            return y;
        }

        static constexpr float menuLeft = 579.0f, sizesLeft = 836.0f;

        /** Clicks into the save dialog's file-name box, types a word (capitals with Shift) and
        presses Return. */
        void typeFileName (const juce::String& word)
        {
            session->click (650, 577);
            auto* d = XOpenDisplay (nullptr);
            ASSERT_NE (d, nullptr);
            const auto shift = XKeysymToKeycode (d, XK_Shift_L);
            auto press = [this, d] (unsigned int code, bool down)
            {
                XTestFakeKeyEvent (d, code, down ? 1 : 0, 0);
                XSync (d, 0);
                session->deliverInput();
            };
            for (auto c : word)
            {
                const bool upper = juce::CharacterFunctions::isUpperCase (c);
                const auto code = XKeysymToKeycode (d, XStringToKeysym (juce::String::charToString (c).toLowerCase().toRawUTF8()));
                if (upper)
                    press (shift, true);
                press (code, true);
                press (code, false);
                if (upper)
                    press (shift, false);
            }
            XCloseDisplay (d);
            // The file box shows what was typed (its letters stand out from its ground).
            EXPECT_TRUE (until (
                [this]
                {
                    const auto shot = session->screenshot();
                    const juce::Rectangle<int> box (384, 569, 532, 16);
                    const auto ground = shot.getPixelAt (box.getRight() - 2, box.getCentreY()).getPerceivedBrightness();
                    int letters = 0;
                    for (int y = box.getY(); y < box.getBottom(); ++y)
                        for (int x = box.getX(); x < box.getRight(); ++x)
                            letters += std::abs (shot.getPixelAt (x, y).getPerceivedBrightness() - ground) > 0.3f ? 1 : 0;
                    return letters >= 10;
                },
                "the file box to show the typed name"));
            session->pressKey ("Return");
        }

        /** Waits until JUCE's save dialog shows, its title at the top. */
        void waitForSaveDialog()
        {
            EXPECT_TRUE (showsText ({ 340.0f, 144.0f, 600.0f, 24.0f }, "Save preset as..."));
            EXPECT_TRUE (showsAStillPicture());
        }

        juce::String previousPath;
    };

    TEST_F (EditorWindowPresets, MainMenuListsItsItemsAndResizes)
    {
        auto& s = *session;
        openMainMenu();
        keepScreenshot ("preset-main-menu");
        const auto menu = s.readText ({ menuLeft, 24.0f, 256.0f, 180.0f });
        EXPECT_TRUE (readsInOrder (menu, { "Set Preset Folder Location", "Open Preset Folder", "Resize", "Reset Window Size",
                                           "Visit Zv-Plugins", "Go to Manual Page", "Bug Report", "About" }));

        // Hovering "Resize" opens its sixteen sizes beside it.
        hoverSize (0);
        keepScreenshot ("preset-resize-menu");
        const auto sizes = s.readText ({ sizesLeft, mainMenuRowY (3) - 12.0f, 90.0f, 16 * 21.0f + 4.0f });
        juce::StringArray percent;
        for (int i = 0; i < 16; ++i)
            percent.add (juce::String (50 + 10 * i) + "%");
        EXPECT_TRUE (readsInOrder (sizes, percent));
    }

    TEST_F (EditorWindowPresets, ZoomAndResetAreStored)
    {
        auto& s = *session;
        openMainMenu();
        // "200%" is the last of the sixteen.
        s.click (sizesLeft + 30.0f, hoverSize (15));
        EXPECT_TRUE (until ([&s] { return s.windowBounds().getWidth() == 1536; }, "the window to take 200 %"));
        EXPECT_EQ (s.windowBounds().getHeight(), 936);
        EXPECT_TRUE (until ([this] { return std::abs (settings()->getDoubleValue ("window_scalefactor") - 1.2) < 1.0e-4; },
                            "the scale 1.2 to be stored"));

        openMainMenu();
        s.click (menuLeft + 60.0f, mainMenuRowY (5));
        EXPECT_TRUE (until ([&s] { return s.windowBounds().getWidth() == 768; }, "the window to take its default size"));
        EXPECT_EQ (s.windowBounds().getHeight(), 468);
        EXPECT_TRUE (until ([this] { return std::abs (settings()->getDoubleValue ("window_scalefactor") - 0.6) < 1.0e-4; },
                            "the scale 0.6 to be stored"));
        EXPECT_EQ (settings()->getIntValue ("window_width"), 768);
    }

    TEST_F (EditorWindowPresets, AboutBoxShowsAndOneClickCloses)
    {
        auto& s = *session;
        openMainMenu();
        s.click (menuLeft + 60.0f, mainMenuRowY (11));
        EXPECT_TRUE (showsColour (100, 100, 0xff000000)) << "opaque black over the panels";
        EXPECT_TRUE (showsAStillPicture());
        keepScreenshot ("preset-about");

        EXPECT_TRUE (showsColour (273, 400, 0xff505050)) << "the box outline, inset 0.35 x the height";
        const auto text = s.readText ({ 280.0f, 280.0f, 720.0f, 220.0f });
        EXPECT_TRUE (
            readsInOrder (text, { "VST is a trademark of Steinberg Media Technologies GmbH", "Audio Units is a trademark of Apple Inc" }));

        s.click (640, 400);
        EXPECT_TRUE (showsColour (229, 400, 0xff3c3e40)) << "closed by one click";
    }

    TEST_F (EditorWindowPresets, SaveAsWithSamplesWritesOneArchive)
    {
        auto& s = *session;

        // Units 1 and 3 get samples through a restored host state.
        const auto samples = home.getChildFile ("samples");
        samples.createDirectory();
        juce::AudioBuffer<float> click (2, 4410);
        click.clear();
        for (int i = 0; i < 4410; i += 441)
            click.setSample (0, i, 0.8f), click.setSample (1, i, 0.8f);
        ASSERT_TRUE (writeFloatWav (samples.getChildFile ("a.wav"), click, 44100.0).wasOk());
        ASSERT_TRUE (writeFloatWav (samples.getChildFile ("c.wav"), click, 44100.0).wasOk());

        const auto hostState = s.state();
        const auto blob = extractPluginBlob (PluginKind::vst3, hostState);
        auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        ASSERT_NE (xml, nullptr);
        auto* tree = xml->getChildByName ("mastertree");
        ASSERT_NE (tree, nullptr);
        auto* slicer = tree->getChildByName ("slicertree");
        if (slicer == nullptr)
            slicer = tree->createNewChildElement ("slicertree");
        for (auto [unit, file] : { std::pair { 1, "a.wav" }, std::pair { 3, "c.wav" } })
        {
            const auto name = "unit" + juce::String (unit) + "tree";
            auto* u = slicer->getChildByName (name);
            if (u == nullptr)
                u = slicer->createNewChildElement (name);
            u->setAttribute ("E_0_fname", samples.getChildFile (file).getFullPathName());
        }
        juce::MemoryBlock changed;
        juce::AudioProcessor::copyXmlToBinary (*xml, changed);
        s.restoreState (wrapPluginBlob (PluginKind::vst3, changed, hostState));
        // The samples are in once unit 1's waveform page draws the clicks (bright lines across the
        // wave band, which is of one colour while no file is loaded).
        EXPECT_TRUE (until (
            [&s]
            {
                const auto shot = s.screenshot();
                const auto band = shot.getPixelAt (240, 72);
                int lines = 0;
                for (int x = 240; x < 1270; ++x)
                    lines += shot.getPixelAt (x, 72).getPerceivedBrightness() > band.getPerceivedBrightness() + 0.2f ? 1 : 0;
                return lines >= 5;
            },
            "unit 1's waveform page to draw the restored sample"));

        // "Save As", then "Save as... + samples", then "Kit" into the dialog.
        s.click (1028, 15);
        juce::String popup;
        EXPECT_TRUE (until (
            [&]
            {
                popup = s.readText ({ 986.0f, 24.0f, 200.0f, 56.0f });
                return readsInOrder (popup, { "Save as...", "Save as... + samples" });
            },
            "the Save As menu"));
        EXPECT_TRUE (showsAStillPicture());
        keepScreenshot ("preset-saveas-menu");
        EXPECT_TRUE (readsInOrder (popup, { "Save as...", "Save as... + samples" }));
        s.click (1028, 63.5f);
        waitForSaveDialog();
        keepScreenshot ("preset-save-dialog");
        typeFileName ("Kit");

        const auto archive = presetFolder().getChildFile ("Kit.zip");
        auto filesInFolder = [this]
        {
            juce::StringArray files;
            for (const auto& e : juce::RangedDirectoryIterator (presetFolder(), false, "*", juce::File::findFilesAndDirectories))
                files.add (e.getFile().getFileName());
            return files;
        };
        EXPECT_TRUE (until ([&] { return filesInFolder() == juce::StringArray ("Kit.zip"); }, "the archive Kit.zip"))
            << filesInFolder().joinIntoString (", ");

        juce::ZipFile zip (archive);
        juce::StringArray entries;
        for (int i = 0; i < zip.getNumEntries(); ++i)
            entries.add (zip.getEntry (i)->filename);
        EXPECT_EQ (entries, juce::StringArray ("Kit.zlm2free", "unit1", "unit3"));

        juce::MemoryBlock bytes;
        archive.loadFileAsData (bytes);
        for (int i = 0; i + 30 <= (int) bytes.getSize(); ++i)
            if (juce::ByteOrder::littleEndianInt (static_cast<const char*> (bytes.getData()) + i) == 0x04034b50)
            {
                EXPECT_EQ (juce::ByteOrder::littleEndianShort (static_cast<const char*> (bytes.getData()) + i + 8), 8) << "deflated";
            }

        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (0));
        ASSERT_NE (in, nullptr);
        const auto state = juce::parseXML (in->readEntireStreamAsString());
        ASSERT_NE (state, nullptr);
        EXPECT_TRUE (state->hasTagName ("ZELMO2FREE"));
        EXPECT_EQ (state->getStringAttribute ("presetName"), "Kit");
        auto* master = state->getChildByName ("mastertree");
        ASSERT_NE (master, nullptr);
        EXPECT_EQ (master->getStringAttribute ("V_a"), "1");
        EXPECT_TRUE (master->getStringAttribute ("V_b").endsWith ("Kit.zip")) << master->getStringAttribute ("V_b");

        EXPECT_TRUE (showsText ({ 633.0f, 7.0f, 241.0f, 17.0f }, "Kit"));
        keepScreenshot ("preset-saved");

        // Saving as "Kit" again asks first, in a call-out at "Save As"; a click elsewhere saves nothing.
        auto saveAsKit = [&]
        {
            s.click (1028, 15);
            EXPECT_TRUE (showsText ({ 986.0f, 24.0f, 200.0f, 28.0f }, "Save as..."));
            EXPECT_TRUE (showsAStillPicture());
            s.click (1028, 38.5f);
            waitForSaveDialog();
            typeFileName ("Kit");
        };
        saveAsKit();
        // The call-out (243 x 108) hangs below "Save As": the question, then "Overwrite" left and
        // "Save as new" right.
        const juce::Rectangle<float> callOut (1028.0f - 121.0f, 36.0f, 243.0f, 115.0f);
        EXPECT_TRUE (showsText (callOut.withHeight (50.0f), "\"Kit\" already exists."));
        EXPECT_TRUE (showsAStillPicture());
        keepScreenshot ("preset-overwrite");
        EXPECT_TRUE (findReading (s.readText ({ 935.0f, 104.0f, 76.0f, 21.0f }), "Overwrite") >= 0);
        EXPECT_TRUE (findReading (s.readText ({ 1046.0f, 104.0f, 76.0f, 21.0f }), "Save as new") >= 0);

        const auto before = archive.getLastModificationTime();
        s.click (300, 600);
        EXPECT_TRUE (until ([&] { return findReading (s.readText (callOut), "already exists") == -1; }, "the call-out to close"));
        EXPECT_TRUE (showsAStillPicture());
        EXPECT_EQ (archive.getLastModificationTime(), before);

        // "Overwrite" writes the chosen archive with the chosen flag: now without samples.
        saveAsKit();
        EXPECT_TRUE (showsText (callOut.withHeight (50.0f), "\"Kit\" already exists."));
        s.click (callOut.getX() + 60.0f, 114.0f);
        EXPECT_TRUE (until (
            [&]
            {
                juce::ZipFile z (archive);
                return z.getNumEntries() == 1;
            },
            "the archive to be written again without samples"));
        juce::ZipFile rewritten (archive);
        ASSERT_EQ (rewritten.getNumEntries(), 1);
        EXPECT_EQ (rewritten.getEntry (0)->filename, "Kit.zlm2free");
    }

    TEST_F (EditorWindowPresets, PresetMenuAndStepsLoadTheFoldersArchives)
    {
        auto& s = *session;
        // Two archives of another instance's making in the preset folder; the host's first restore
        // has happened, so a load shows the archive's own name.
        s.restoreState (s.state());
        for (auto* name : { "Alpha", "Beta" })
        {
            juce::ZipFile::Builder builder;
            const juce::String xml = "<?xml version=\"1.0\"?><ZELMO2FREE presetName=\"inside\"><mastertree/></ZELMO2FREE>";
            builder.addEntry (new juce::MemoryInputStream (xml.toRawUTF8(), xml.getNumBytesAsUTF8(), true), 6,
                              juce::String (name) + ".zlm2free", juce::Time::getCurrentTime());
            presetFolder().createDirectory();
            juce::FileOutputStream out (presetFolder().getChildFile (juce::String (name) + ".zip"));
            ASSERT_TRUE (builder.writeToStream (out, nullptr));
        }

        const juce::Rectangle<float> presetButton (633.0f, 7.0f, 241.0f, 17.0f);
        s.click (presetButton.getCentreX(), presetButton.getCentreY());
        juce::String listed;
        EXPECT_TRUE (until (
            [&]
            {
                listed = s.readText ({ presetButton.getX(), 24.0f, 200.0f, 50.0f });
                return readsAs (listed, "Alpha") && readsAs (listed, "Beta");
            },
            "the preset menu to list both archives"))
            << listed;
        keepScreenshot ("preset-menu");
        s.pressKey ("Escape");
        s.click (640, 400);
        EXPECT_TRUE (showsAStillPicture());

        // ">" from no current preset loads item 1; "<" then wraps round to the last.
        juce::StringArray seen;
        for (const float x : { 917.5f, 888.5f })
        {
            const auto shown = s.readText (presetButton).trim();
            s.click (x, 15);
            juce::String now;
            EXPECT_TRUE (until (
                [&]
                {
                    now = s.readText (presetButton).trim();
                    return now != shown && (readsAs (now, "Alpha") || readsAs (now, "Beta"));
                },
                "the preset button to show the loaded archive"))
                << now;
            seen.add (now);
        }
        ASSERT_EQ (seen.size(), 2);
        EXPECT_TRUE ((readsAs (seen[0], "Alpha") && readsAs (seen[1], "Beta")) || (readsAs (seen[0], "Beta") && readsAs (seen[1], "Alpha")))
            << seen.joinIntoString (" / ");
    }

    TEST_F (EditorWindowPresets, OpenPresetFolderStartsTheDesktopWithTheFolderOnly)
    {
        const auto stubs = home.getChildFile ("bin");
        stubs.createDirectory();
        const auto log = home.getChildFile ("xdg-open.log");
        const auto stub = stubs.getChildFile ("xdg-open");
        ASSERT_TRUE (
            stub.replaceWithText ("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" + log.getFullPathName() + "'\n", false, false, "\n"));
        ASSERT_TRUE (stub.setExecutePermission (true));
        ::setenv ("PATH", (stubs.getFullPathName() + ":" + previousPath).toRawUTF8(), 1);
        ASSERT_TRUE (presetFolder().createDirectory());

        openMainMenu();
        session->click (menuLeft + 60.0f, mainMenuRowY (1));
        keepScreenshot ("preset-open-folder");
        // The stub writes its whole log in one go; it has run once the log names the folder.
        juce::StringArray lines;
        EXPECT_TRUE (until (
            [&]
            {
                lines.clear();
                lines.addLines (log.loadFileAsString().trimEnd());
                return lines.size() >= 2;
            },
            "the desktop's opener to be started"));
        EXPECT_EQ (lines, juce::StringArray ("1", presetFolder().getFullPathName()));
    }

} // namespace editor_preset_tests
} // namespace zhost
