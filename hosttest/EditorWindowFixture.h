#pragma once

// The fixture of the editor cases: each case has a fresh HOME, so each starts from its own settings
// file and preset folder; helpers to store a scale, open the editor, read the settings back, keep
// screenshots, compare colours and read OCR output.

#include "EditorSession.h"
#include "HostTestConfig.h"
#include "PatternState.h"
#include "TestWaits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace zhost
{

inline juce::File settingsFileIn (const juce::File& home)
{
    return home.getChildFile (".config/Zv-Plugins/Zelmo2free.ini");
}

inline juce::PropertiesFile::Options xmlOptions()
{
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

/** Colours within `tolerance` per channel (2: as a screenshot of the same drawing gives them). */
inline ::testing::AssertionResult near (juce::Colour actual, juce::uint32 expectedArgb, int tolerance = 2)
{
    const juce::Colour expected (expectedArgb);
    const bool ok = std::abs (actual.getRed() - expected.getRed()) <= tolerance
                    && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
                    && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;
    if (ok)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "#" << actual.toDisplayString (false).toLowerCase() << " instead of #"
                                         << expected.toDisplayString (false).toLowerCase();
}

/** How many pixels of `area` differ between two screenshots. */
inline int changedPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += near (a.getPixelAt (x, y), b.getPixelAt (x, y).getARGB(), 6) ? 0 : 1;
    return n;
}

/** The bounds of the flat fills of one colour within `area`: pixels that start a run of four of
    that colour in a row (the antialiased edges of text in other colours are no fill); empty when
    there are none. */
inline juce::Rectangle<int> boundsOfFill (const juce::Image& image, juce::Rectangle<int> area, juce::uint32 argb)
{
    juce::Rectangle<int> found;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x + 3 < area.getRight(); ++x)
        {
            bool run = true;
            for (int k = 0; k < 4 && run; ++k)
                run = near (image.getPixelAt (x + k, y), argb, 1);
            if (run)
                found = found.isEmpty() ? juce::Rectangle<int> (x, y, 4, 1) : found.getUnion ({ x, y, 4, 1 });
        }
    return found;
}

/** Where OCR output holds `expected` (an index into the text without blanks, at or after
    `from`), ignoring blanks and case and allowing one misread character in eight (the tooltip's
    small grey text reads "Selacts" now and then); -1 when it does not. */
inline int findReading (const juce::String& ocr, const juce::String& expected, int from = 0)
{
    const auto text = ocr.removeCharacters (" \n\t").toLowerCase();
    const auto want = expected.removeCharacters (" ").toLowerCase();
    const int allowed = want.length() / 8;
    for (int start = from; start + want.length() <= text.length(); ++start)
    {
        int misses = 0;
        for (int i = 0; i < want.length() && misses <= allowed; ++i)
            misses += text[start + i] != want[i] ? 1 : 0;
        if (misses <= allowed)
            return start;
    }
    return -1;
}

/** Whether OCR output holds `expected` (as findReading). */
inline bool readsAs (const juce::String& ocr, const juce::String& expected)
{
    return findReading (ocr, expected) >= 0;
}

/** The step page's lane-add column at 100 %, in design coordinates of the editor. */
namespace lane_list
{
    constexpr float x = 231.0f + 7.0f, y = 144.0f + 148.0f;

    /** Lane row i (0 "Main" .. 11 "Send Reverb"). */
    inline juce::Rectangle<float> rowArea (int i)
    {
        return { x + 3.0f, y + 10.0f + 17.0f * (float) i, 96.0f, 15.0f };
    }
    /** The lane's name in row i. */
    inline juce::Rectangle<float> nameArea (int i)
    {
        return rowArea (i).withTrimmedLeft (2.0f).withWidth (70.0f);
    }
    /** The step-control switch of row i. */
    inline juce::Rectangle<float> stpArea (int i)
    {
        return rowArea (i).withTrimmedLeft (77.0f).withWidth (17.0f);
    }
} // namespace lane_list

/** A VST3 host state with keys of its step tree set. */
inline juce::MemoryBlock withStepKeys (const juce::MemoryBlock& hostState, std::initializer_list<std::pair<const char*, juce::var>> keys)
{
    const auto blob = extractPluginBlob (PluginKind::vst3, hostState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    if (xml == nullptr)
        return {};
    for (auto* child : xml->getChildIterator())
        if (auto* steps = child->getChildByName ("stepmodetree"))
            for (const auto& [id, value] : keys)
                steps->setAttribute (id, value.toString());
    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary (*xml, changed);
    return wrapPluginBlob (PluginKind::vst3, changed, hostState);
}

class EditorWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (HostTestConfig::get().vst3File == juce::File())
            GTEST_SKIP() << "no VST3 file given";
        if (std::getenv ("DISPLAY") == nullptr || ! EditorSession::prepareDisplay())
            GTEST_SKIP() << "no X display: scripts/test.sh starts one for these cases";

        previousHome = std::getenv ("HOME");
        home = juce::File::createTempFile ("zelmo2-home");
        ASSERT_TRUE (home.createDirectory());
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        session.reset();
        if (home != juce::File())
        {
            ::setenv ("HOME", previousHome.toRawUTF8(), 1);
            home.deleteRecursively();
        }
    }

    void storeScale (double scale)
    {
        juce::PropertiesFile file (settingsFileIn (home), xmlOptions());
        file.setValue ("window_scalefactor", scale);
        ASSERT_TRUE (file.save());
    }

    EditorSession& open (PluginKind kind = PluginKind::vst3, bool running = false)
    {
        session = std::make_unique<EditorSession> (loader(), HostTestConfig::get().fileFor (kind), running);
        EXPECT_EQ (session->error(), "");
        return *session;
    }

    std::unique_ptr<juce::PropertiesFile> settings()
    {
        return std::make_unique<juce::PropertiesFile> (settingsFileIn (home), xmlOptions());
    }

    /** Keeps a screenshot for a person to look at: $ZELMO_EDITOR_SHOTS or the temp folder. */
    void keepScreenshot (const juce::String& name)
    {
        const auto* dir = std::getenv ("ZELMO_EDITOR_SHOTS");
        const auto folder = dir != nullptr
                                ? juce::File (dir)
                                : juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zelmo2-editor-shots");
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (session->screenshot(), out);
    }

    /** Runs the message loop until `done` holds; fails naming `what` at the shared deadline. */
    template <typename Condition>
    static ::testing::AssertionResult until (Condition&& done, const std::string& what)
    {
        return testwait::pumpUntil (std::forward<Condition> (done), what);
    }

    /** Until the pixel at design (x, y) shows `argb` (within `tolerance`): a person sees the editor
        once it has drawn what it shows, fades and all. */
    ::testing::AssertionResult showsColour (float x, float y, juce::uint32 argb, int tolerance = 2)
    {
        juce::Colour seen;
        auto shown = until (
            [&]
            {
                seen = session->probe (x, y);
                return near (seen, argb, tolerance);
            },
            "the editor to show #" + juce::Colour (argb).toDisplayString (false).toLowerCase().toStdString() + " at "
                + juce::String (x).toStdString() + ", " + juce::String (y).toStdString());
        if (! shown)
            shown << " (" << near (seen, argb, tolerance).message() << ")";
        return shown;
    }

    /** Until OCR of the design area reads `expected` (as readsAs); `reading` gets the last reading. */
    ::testing::AssertionResult showsText (juce::Rectangle<float> area, const juce::String& expected, juce::String* reading = nullptr)
    {
        juce::String text;
        auto shown = until (
            [&]
            {
                text = session->readText (area);
                return readsAs (text, expected);
            },
            "the editor to show \"" + expected.toStdString() + "\"");
        if (! shown)
            shown << " (it reads \"" << text << "\")";
        if (reading != nullptr)
            *reading = text;
        return shown;
    }

    /** Until `area` (screen pixels) has changed from one screenshot to the next `times` times
        and `lastShows` holds for the last screenshot: a display that moves on its own (a meter
        while a pattern plays). */
    ::testing::AssertionResult keepsChanging (juce::Rectangle<int> area, int times, const std::string& what,
                                              std::function<bool (const juce::Image&)> lastShows = {})
    {
        int changes = 0;
        auto previous = session->screenshot();
        auto result = until (
            [&]
            {
                auto next = session->screenshot();
                changes += changedPixels (previous, next, area) > 0 ? 1 : 0;
                previous = next;
                return changes >= times && (lastShows == nullptr || lastShows (previous));
            },
            what);
        return result << " (" << changes << " changes)";
    }

    /** Until two screenshots in a row, each after a frame's paint, are the same: the editor's
        start-up timers and fades have run their course. `ignoreStepLights`: the rows of the step
        lights (which move while the transport runs) are left out of the comparison, and so are
        `alsoIgnored` (design rectangles of other things that move on their own). */
    ::testing::AssertionResult showsAStillPicture (bool ignoreStepLights = false, std::vector<juce::Rectangle<float>> alsoIgnored = {})
    {
        if (ignoreStepLights)
            for (auto rows : { juce::Range<float> (144.0f + 36.0f, 144.0f + 60.0f),
                               juce::Range<float> (144.0f + 62.0f + 30.0f, 144.0f + 62.0f + 36.0f) })
                alsoIgnored.push_back ({ 0.0f, rows.getStart(), (float) EditorSession::designWidth, rows.getLength() });
        auto masked = [this, alsoIgnored]
        {
            auto shot = session->screenshot();
            if (shot.isValid())
            {
                juce::Graphics g (shot);
                g.setColour (juce::Colours::black);
                for (auto area : alsoIgnored)
                {
                    const auto topLeft = session->toScreen (area.getX(), area.getY());
                    const auto bottomRight = session->toScreen (area.getRight(), area.getBottom());
                    g.fillRect (juce::Rectangle<int> (topLeft, bottomRight).expanded (1));
                }
            }
            return shot;
        };
        auto previous = masked();
        return until (
            [&]
            {
                auto next = masked();
                const bool same = next.isValid() && previous.isValid() && next.getBounds() == previous.getBounds() &&
                                  [&]
                {
                    for (int y = 0; y < next.getHeight(); ++y)
                        for (int x = 0; x < next.getWidth(); ++x)
                            if (next.getPixelAt (x, y) != previous.getPixelAt (x, y))
                                return false;
                    return true;
                }();
                previous = next;
                return same;
            },
            "the editor's picture to settle");
    }

    /** Whether the step page's first slot shows a waveform, in unit 1's colour or in the grey of a
        step switched off: a restored sample is in and the editor has drawn it. */
    bool firstSlotShowsAWaveform()
    {
        const auto topLeft = session->toScreen (231.0f + 115.0f + 3.0f, 144.0f + 62.0f + 3.0f);
        const auto bottomRight = session->toScreen (231.0f + 115.0f + 54.0f, 144.0f + 62.0f + 30.0f);
        const auto c = mostDistinct (session->screenshot(), { topLeft, bottomRight });
        return near (c, 0xff7fd1ef, 3) || near (c, 0xff404040, 3);
    }

    /** Restores, as a host does, the open instance's own state with the sample and the steps of
        the given pattern on unit 1 (a slice on every step); fails when it cannot make the state. */
    ::testing::AssertionResult restorePatternState (const PatternSpec& spec)
    {
        const auto hostState = session->state();
        juce::String error;
        const auto blob = makePatternBlob (extractPluginBlob (PluginKind::vst3, hostState), spec, error);
        if (blob.isEmpty())
            return ::testing::AssertionFailure() << error;
        session->restoreState (wrapPluginBlob (PluginKind::vst3, blob, hostState));
        return ::testing::AssertionSuccess();
    }

    /** As restorePatternState, and waits until the editor shows the pattern. */
    void restorePattern (const PatternSpec& spec)
    {
        EXPECT_TRUE (restorePatternState (spec));
        EXPECT_TRUE (until ([this] { return firstSlotShowsAWaveform(); }, "the step slots to show the restored sample"));
        EXPECT_TRUE (showsAStillPicture (session->isTransportRunning()));
    }

    /** `spec` made a pattern of `numSlicePoints` slices with the steps that `mask` switches on, over
        a burst sample written in the case's home (writeBurstSample: `numSampleSlices` slices of
        0.25 s at 48 kHz); fails when the sample cannot be written or the mask is no mask. */
    ::testing::AssertionResult makeBurstPattern (PatternSpec& spec, const juce::String& fileName, int numSampleSlices, int numSlicePoints,
                                                 const char* mask)
    {
        spec.sample = home.getChildFile (fileName);
        spec.numSlices = numSlicePoints;
        const bool masked = spec.setSteps (mask);
        const auto written = writeBurstSample (spec.sample, 48000.0, numSampleSlices, 0.25, 0.04);
        if (! written.wasOk())
            return ::testing::AssertionFailure() << written.getErrorMessage();
        if (! masked)
            return ::testing::AssertionFailure() << "the step mask " << mask;
        return ::testing::AssertionSuccess();
    }

    /** As restorePattern, with the pattern of makeBurstPattern; returns the sample. */
    juce::File restoreBurstPattern (const juce::String& fileName, int numSampleSlices, int numSlicePoints, const char* mask)
    {
        PatternSpec spec;
        EXPECT_TRUE (makeBurstPattern (spec, fileName, numSampleSlices, numSlicePoints, mask));
        restorePattern (spec);
        return spec.sample;
    }

    static PluginLoader& loader()
    {
        static PluginLoader instance;
        return instance;
    }

    juce::String previousHome;
    juce::File home;
    std::unique_ptr<EditorSession> session;
};

/** The editor cases of the step page's strips: the window at 100 %, design coordinates as the
    layout gives them, and the page given time to settle after it opens. */
class EditorWindowAt100 : public EditorWindow
{
protected:
    void SetUp() override
    {
        EditorWindow::SetUp();
        if (! IsSkipped() && ! HasFatalFailure())
            storeScale (1.0);
    }

    /** Opens the VST3 editor and waits until its picture settles (its strips' first timers). */
    EditorSession& openSettled (bool running = false)
    {
        auto& s = EditorWindow::open (PluginKind::vst3, running);
        EXPECT_TRUE (showsAStillPicture (running));
        return s;
    }
};

} // namespace zhost
