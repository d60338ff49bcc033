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
#include <unistd.h>

namespace zhost
{
namespace editor_browser_tests
{

/** OCR output reduced to lower-case letters and digits, for comparing short names ("o" and "0"
    read alike). */
juce::String letters (const juce::String& text)
{
    return text.toLowerCase().retainCharacters ("abcdefghijklmnopqrstuvwxyz0123456789").replaceCharacter ('o', '0');
}

bool shows (const juce::String& ocr, const juce::String& expected)
{
    return letters (ocr).contains (letters (expected));
}

/** A tone at half level, `seconds` long, written with JUCE's writer for the file's extension. */
bool writeTone (const juce::File& file, double rate, int channels, double seconds)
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
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), rate, (unsigned int) channels,
                                                                              bits, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (tone, 0, frames);
}

// Rows of the tree (22 high from editor y 78) and the browser's buttons, at design coordinates.
constexpr float rowX = 60.0f;
float rowY (int row) { return 78.0f + 22.0f * (float) row + 11.0f; }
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

    /** Opens the editor and waits for the browser's settings and folder (its timers at 1 s). */
    EditorSession& open()
    {
        session = std::make_unique<EditorSession> (loader(), HostTestConfig::get().vst3File, false);
        EXPECT_EQ (session->error(), "");
        EditorSession::pump (1600);
        return *session;
    }

    void rightClick (float x, float y)
    {
        session->movePointer (x, y);
        session->pointerButton (3, true);
        EditorSession::pump (40);
        session->pointerButton (3, false);
        EditorSession::pump (300);
    }

    void doubleClick (float x, float y)
    {
        session->click (x, y);
        session->click (x, y);
        EditorSession::pump (300);
    }

    /** Pointer down, moved in steps, up: as a hand drags. */
    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        session->movePointer (from.x, from.y);
        session->pointerButton (1, true);
        EditorSession::pump (60);
        for (int i = 1; i <= 20; ++i)
        {
            const auto p = from + (to - from) * ((float) i / 20.0f);
            session->movePointer (p.x, p.y);
            EditorSession::pump (25);
        }
        session->pointerButton (1, false);
        EditorSession::pump (400);
    }

    /** The text in the area once it shows `expected`, or what it shows after `ms` (the tree
        fills in as its scan thread reports). */
    juce::String waitForText (juce::Rectangle<float> area, const juce::String& expected, int ms = 3000)
    {
        const auto start = juce::Time::getMillisecondCounter();
        for (;;)
        {
            const auto text = session->readText (area);
            if (shows (text, expected) || (int) (juce::Time::getMillisecondCounter() - start) > ms)
                return text;
            EditorSession::pump (200);
        }
    }

    void keys (std::initializer_list<const char*> symbols)
    {
        for (auto* k : symbols)
            session->pressKey (k);
        EditorSession::pump (300);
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
    EditorSession::pump (50);
    EXPECT_GT (s.outputRms(), 1.0e-3) << "previewed within 200 ms of the click";
    s.click (stopButton.x, stopButton.y);
    EditorSession::pump (600);
    EXPECT_LT (s.outputRms(), 1.0e-6) << "stopped";
    const auto info = s.readText (infoArea);
    for (auto* text : { "File Name:", "a", "SampleRate:", "48000 Hz", "Length:", "0 min 1.5 sec", "Channel:", "Stereo" })
        EXPECT_TRUE (shows (info, text)) << "'" << text << "' not in: " << info;
    EXPECT_EQ (stateAttribute ({}, "lastBrwsPath"), root.getFullPathName());
    keepScreenshot ("editor-browser-1280x780");

    // "refresh" lists a file written since.
    ASSERT_TRUE (writeTone (root.getChildFile ("i.wav"), 44100.0, 1, 0.2));
    s.click (refreshButton.x, refreshButton.y);
    EditorSession::pump (500);
    EXPECT_TRUE (shows (waitForText (treeArea, "i.wav"), "i.wav"));
    EditorSession::pump (500);

    // Into the sub-folder: a file too long to read stays silent, a damaged one says so.
    doubleClick (rowX, rowY (7));
    const auto inner = waitForText (treeArea, "long.wav");
    for (auto* name : { "bad.wav", "long.wav", "loop" })
        EXPECT_TRUE (shows (inner, name)) << "'" << name << "' not in: " << inner;
    EXPECT_FALSE (shows (inner, "e.flac")) << inner;
    EXPECT_TRUE (shows (s.readText (rootArea), "sub"));
    EXPECT_EQ (stateAttribute ({}, "lastBrwsPath"), sub.getFullPathName());

    ASSERT_LT (s.outputRms(), 1.0e-6);
    s.click (rowX, rowY (1));
    EditorSession::pump (300);
    EXPECT_TRUE (shows (s.readText (infoArea), "Too long to read"));
    EXPECT_LT (s.outputRms(), 1.0e-6);
    s.click (rowX, rowY (0));
    EXPECT_TRUE (shows (s.readText (infoArea), "Can't load the audio file"));

    // "up" goes back to the fixture folder.
    s.click (upButton.x, upButton.y);
    EditorSession::pump (400);
    EXPECT_TRUE (shows (waitForText (treeArea, "e.flac"), "e.flac"));
    EXPECT_TRUE (shows (s.readText (rootArea), "Samples"));
    EXPECT_EQ (stateAttribute ({}, "lastBrwsPath"), root.getFullPathName());
}

TEST_F (EditorBrowser, LoadsByTheMenuAndByDraggingOntoTheWaveform)
{
    auto& s = open();
    ASSERT_EQ (s.parameter ("Z_a"), 0.0f);

    // Right-click a.wav: the load menu at the pointer; its second item loads unit 2.
    rightClick (rowX, rowY (0));
    const auto menu = s.readText ({ rowX, rowY (0) - 4.0f, 260.0f, 100.0f });
    EXPECT_TRUE (shows (menu, "Load into slot 2 ( empty )")) << menu;
    s.movePointer (900.0f, 500.0f); // no item under the pointer: the keys choose from the top
    EditorSession::pump (200);
    keys ({ "Down", "Down", "Return" });
    EditorSession::pump (500);

    EXPECT_NEAR (s.parameter ("Z_a"), 1.0f, 1.0e-4);
    EXPECT_EQ (stateAttribute ("unit2tree", "E_0_fname"), root.getChildFile ("a.wav").getFullPathName());

    // Unit button 2 now shows the waveform icon (tall dark bars on the lit body), not the dash.
    const auto shot = s.screenshot();
    int top = 1000, bottom = -1;
    for (int y = 6; y < 25; ++y)
        for (int x = 258; x < 275; ++x)
            if (shot.getPixelAt (x, y).getPerceivedBrightness() < 0.25f)
            {
                top = juce::jmin (top, y);
                bottom = juce::jmax (bottom, y);
            }
    EXPECT_GE (bottom - top, 7) << "icon rows " << top << " to " << bottom;

    // A row dragged onto the waveform page loads into the current unit.
    s.setParameter ("Z_a", 0.0f);
    EditorSession::pump (300);
    drag ({ rowX, rowY (1) }, { 700.0f, 85.0f });
    EXPECT_EQ (stateAttribute ("unit1tree", "E_0_fname"), root.getChildFile ("b.WAV").getFullPathName());
    EXPECT_EQ (stateAttribute ("unit2tree", "E_0_fname"), root.getChildFile ("a.wav").getFullPathName());

    // A right-click on a file no reader opens offers no load.
    doubleClick (rowX, rowY (6));
    rightClick (rowX, rowY (0));
    EXPECT_FALSE (shows (s.readText ({ rowX, rowY (0) - 4.0f, 260.0f, 100.0f }), "Load into"));
    keys ({ "Escape" });
}

TEST_F (EditorBrowser, BookmarksVolumeAndAutoGoToTheSettings)
{
    auto& s = open();

    // "menu" > "Add Bookmark" (the first item that can be chosen while there is none).
    s.click (menuButton.x, menuButton.y);
    EditorSession::pump (300);
    keys ({ "Down", "Return" });
    EditorSession::pump (400);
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
    EXPECT_EQ (stored(), "<Bookmark bookmark2=\"" + root.getFullPathName() + "\"/>");

    // It shows under "My Bookmark" by its folder's name.
    s.click (menuButton.x, menuButton.y);
    EditorSession::pump (300);
    keys ({ "Down", "Right" });
    keepScreenshot ("editor-browser-bookmarks");
    const auto opened = s.readText ({ 0.0f, 30.0f, 180.0f, 110.0f });
    EXPECT_TRUE (shows (opened, "My Bookmark")) << opened;
    const auto submenu = s.readText ({ 180.0f, 36.0f, 110.0f, 28.0f });
    EXPECT_TRUE (shows (submenu, "Samples")) << submenu;
    keys ({ "Escape", "Escape" });

    // "Delete Bookmark" > the first removes it.
    s.click (menuButton.x, menuButton.y);
    EditorSession::pump (300);
    keys ({ "Down", "Down", "Down", "Right", "Return" });
    EditorSession::pump (400);
    EXPECT_EQ (stored(), "<Bookmark/>");

    // The folder button opens JUCE's own chooser (no zenity here), found by its title.
    s.click (87.0f, 22.0f);
    EditorSession::pump (800);
    juce::ChildProcess search;
    ASSERT_TRUE (search.start (juce::StringArray { "xdotool", "search", "--name", "Select Root Directory" }));
    EXPECT_TRUE (search.readAllProcessOutput().trim().isNotEmpty()) << "no chooser window";
    keepScreenshot ("editor-browser-root-chooser");
    keys ({ "Escape" });
    juce::ChildProcess after;
    ASSERT_TRUE (after.start (juce::StringArray { "xdotool", "search", "--name", "Select Root Directory" }));
    EXPECT_TRUE (after.readAllProcessOutput().trim().isEmpty()) << "the chooser closes on Escape";

    // The knob dragged down lowers "brws_vol"; "auto" turns "brws_autoply" off.
    EXPECT_NEAR (settings()->getDoubleValue ("brws_vol"), 0.8, 1.0e-6);
    drag (knob, knob + juce::Point<float> (0.0f, 60.0f));
    const auto volume = settings()->getDoubleValue ("brws_vol");
    EXPECT_LT (volume, 0.7);
    EXPECT_GE (volume, 0.0);

    EXPECT_TRUE (settings()->getBoolValue ("brws_autoply"));
    s.click (autoButton.x, autoButton.y);
    EditorSession::pump (300);
    EXPECT_FALSE (settings()->getBoolValue ("brws_autoply", true));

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
    // as a person tries them one after the other. The message thread must come back from each
    // within 2 s of what the gestures themselves take, and the peak memory may grow by 100 MB.
    const auto corpus = damaged_samples::makeCorpus();
    const auto damaged = home.getChildFile ("Damaged");
    constexpr int perFolder = 20;
    const int folders = ((int) corpus.size() + perFolder - 1) / perFolder;
    for (int k = 0; k < (int) corpus.size(); ++k)
    {
        auto c = corpus[(size_t) k];
        const auto folder = damaged.getChildFile ("g" + juce::String (k / perFolder));
        ASSERT_TRUE (folder.createDirectory().wasOk());
        c.name = juce::String (k % perFolder).paddedLeft ('0', 2) + "-" + c.name;
        ASSERT_TRUE (damaged_samples::writeCorpus (folder, { c }));
    }
    const auto good = damaged.getChildFile ("g" + juce::String (folders)).getChildFile ("00-good.wav");
    ASSERT_TRUE (good.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (writeTone (good, 44100.0, 2, 0.5));
    {
        juce::PropertiesFile file (settingsFile(), xmlOptions());
        file.setValue ("brws_root", damaged.getFullPathName());
        ASSERT_TRUE (file.save());
    }

    auto& s = open();
    const juce::Point<float> waveform { 700.0f, 85.0f };
    constexpr int gestureMs = 40 + 6 * 15 + 150;   // what the pumps of one gesture take
    MismatchList slow;
    double worstMs = 0.0, worstMb = 0.0;

    for (int g = 0; g <= folders; ++g)
    {
        doubleClick (rowX, rowY (g));
        ASSERT_TRUE (shows (waitForText (treeArea, "00-"), "00-")) << "folder g" << g;
        const int count = g < folders ? juce::jmin (perFolder, (int) corpus.size() - g * perFolder) : 1;

        for (int i = 0; i < count; ++i)
        {
            const auto name = g < folders ? corpus[(size_t) (g * perFolder + i)].name : juce::String ("good.wav");
            const auto residentKb = resetPeakResidentKb();
            const auto start = std::chrono::steady_clock::now();

            // Press on the row (its info, its preview), carry it to the waveform, let go.
            s.movePointer (rowX, rowY (i));
            s.pointerButton (1, true);
            EditorSession::pump (40);
            for (int step = 1; step <= 6; ++step)
            {
                const auto p = juce::Point<float> (rowX, rowY (i)) + (waveform - juce::Point<float> (rowX, rowY (i))) * ((float) step / 6.0f);
                s.movePointer (p.x, p.y);
                EditorSession::pump (15);
            }
            s.pointerButton (1, false);
            EditorSession::pump (150);

            const auto heldMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count() - gestureMs;
            const auto grewMb = peakGrowthMb (residentKb);
            worstMs = juce::jmax (worstMs, heldMs);
            worstMb = juce::jmax (worstMb, grewMb);
            if (heldMs > 2000.0 || grewMb > 100.0)
                slow.add (name + ": the editor held for " + juce::String (heldMs, 1) + " ms, "
                          + juce::String (grewMb, 1) + " MB");
        }

        s.click (upButton.x, upButton.y);
        EditorSession::pump (400);
    }

    std::printf ("browser: %d damaged files, the longest hold %.1f ms beyond the gestures, the largest peak growth %.1f MB\n",
                 (int) corpus.size(), worstMs, worstMb);
    EXPECT_TRUE (slow.empty()) << slow.report();

    // Whatever came before, the good file at the end loads: the browser, the import and the
    // host state still work.
    EXPECT_EQ (stateAttribute ("unit1tree", "E_0_fname"), good.getFullPathName());
}

} // namespace editor_browser_tests
} // namespace zhost
