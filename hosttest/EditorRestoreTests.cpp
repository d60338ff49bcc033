// The open editor through state restores, for both formats, as a host makes them and a person
// then goes on editing: a restore given on the host's message thread, on a host worker thread, or
// as a preset from the preset menu is what the waveform page, the step slots, the lane list and
// the track button show within a second, and the next edit builds on it; a gesture held through a
// restore ends without writing; right clicks whose press and release come 5 ms apart still act
// as right clicks; and the host program's own loadState, close and reopen.

#include "EditorWindowFixture.h"
#include "HostTestFixture.h"
#include "PatternState.h"
#include "WorkerStateCalls.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

namespace zhost
{
namespace editor_restore
{
    // Design coordinates (the window at 100 %): the wave display of unit 1, the step slots, the
    // lane list, the mixer strip of track 1.
    constexpr float viewX = 232.0f, viewY = 31.0f, viewW = 1046.0f;
    constexpr float flagY = viewY + 7.0f, regionY = viewY + 55.0f;
    constexpr float stepPageX = 231.0f, stepPageY = 144.0f, slotTop = stepPageY + 62.0f;
    constexpr float listX = stepPageX + 7.0f, listY = stepPageY + 148.0f;
    constexpr float faderX = 425.0f, faderThumbY = 628.0f;
    const juce::Point<float> trackButtonBody { 405.0f, 738.0f };
    const juce::Rectangle<float> fileNameArea { 1076.0f, 120.0f, 200.0f, 22.0f };
    const juce::Rectangle<float> presetButton { 633.0f, 7.0f, 241.0f, 17.0f };

    float slotLeft (int k)
    {
        return stepPageX + 115.0f + 58.0f * (float) k;
    }
    juce::Point<float> slotCentre (int k)
    {
        return { slotLeft (k) + 28.0f, slotTop + 15.0f };
    }
    juce::Rectangle<int> waveArea (int k)
    {
        return { (int) slotLeft (k) + 3, (int) slotTop + 3, 51, 27 };
    }
    /** The name button of lane row i (0 "Main", then the lane kinds in order: kind = i - 1). */
    juce::Rectangle<float> laneName (int i)
    {
        return { listX + 5.0f, listY + 10.0f + 17.0f * (float) i, 70.0f, 15.0f };
    }
    float markerX (double position)
    {
        return viewX + (float) position * viewW;
    }

    /** What a stored state holds for the page to show, and builds its blob from. */
    struct StoredState
    {
        const char* sampleName;
        int numSlices;     // equal slices of a burst sample; slice points at k / numSlices
        const char* steps; // the sixteen step switches
        int laneKind, page, editedTrack;
        double trackVolume; // "J_A_a"

        std::vector<double> points() const
        {
            std::vector<double> p;
            for (int k = 1; k < numSlices; ++k)
                p.push_back ((double) k / numSlices);
            return p;
        }
        bool stepOn (int k) const { return steps[k] == '1'; }
    };

    const StoredState stateA { "four bursts.wav", 4, "1111000000000000", 6 /* Pan */, 1, 0, 0.7 };
    const StoredState stateB { "six bursts.wav", 6, "0000000011111111", 7 /* Filter */, 3, 2, 0.3 };

    // Colours as the layout draws them: a marker's flag, a slot's waveform on and off, a selected
    // lane name's body, the track button on and off.
    constexpr juce::uint32 flagColour = 0xff132b34, waveOn = 0xff7fd1ef, waveOff = 0xff404040, laneSelected = 0xffaaaaaa,
                           trackOn = 0xffbbbbbb, trackOff = 0xff303132;

    enum class Route
    {
        hostMessageThread,
        hostWorkerThread,
        presetMenu
    };

    const char* routeName (Route r)
    {
        switch (r)
        {
            case Route::hostMessageThread: return "HostMessageThread";
            case Route::hostWorkerThread: return "HostWorkerThread";
            case Route::presetMenu: return "PresetMenu";
        }
        return "";
    }

    /** Lets GoogleTest name the route in its messages. */
    void PrintTo (Route r, std::ostream* os)
    {
        *os << routeName (r);
    }

    /** The sorted slice points of a saved state's unit 1. */
    std::vector<double> savedPoints (const juce::ValueTree& master)
    {
        const auto record = master.getChildWithName ("slicertree").getChildWithName ("unit1tree").getChildWithName ("sliceptree");
        std::vector<double> p;
        for (int i = 0; i < record.getNumProperties(); ++i)
            p.push_back ((double) record.getProperty (record.getPropertyName (i)));
        std::sort (p.begin(), p.end());
        return p;
    }

    ::testing::AssertionResult samePoints (std::vector<double> found, std::vector<double> expected)
    {
        std::sort (expected.begin(), expected.end());
        bool ok = found.size() == expected.size();
        for (size_t i = 0; ok && i < found.size(); ++i)
            ok = std::abs (found[i] - expected[i]) < 0.002;
        if (ok)
            return ::testing::AssertionSuccess();
        juce::String f, e;
        for (auto v : found)
            f << juce::String (v, 3) << " ";
        for (auto v : expected)
            e << juce::String (v, 3) << " ";
        return ::testing::AssertionFailure() << "points [" << f << "] instead of [" << e << "]";
    }

    class RestoreEditorWindow : public EditorWindowAt100
    {
    protected:
        EditorSession& openEditor (PluginKind format)
        {
            format_ = format;
            return EditorWindow::open (format, false);
        }

        PluginKind format() const { return format_; }

        juce::ValueTree savedMaster() { return savedMasterTree (blobAsVst3 (session->state())); }

        /** A host state of the open format that savedMasterTree (which reads VST3) can read. */
        juce::MemoryBlock blobAsVst3 (const juce::MemoryBlock& hostState)
        {
            return format_ == PluginKind::vst3 ? hostState : wrapPluginBlob (PluginKind::vst3, extractPluginBlob (format_, hostState), {});
        }

        /** The open instance's own blob made to hold `st`: its sample (written in the case's
            home), slice points, steps, lane choice, page, edited track and track volume. */
        juce::MemoryBlock blobFor (const StoredState& st)
        {
            const auto sample = home.getChildFile (st.sampleName);
            if (! sample.existsAsFile())
                EXPECT_TRUE (writeBurstSample (sample, 48000.0, st.numSlices, 0.25, 0.04).wasOk());
            PatternSpec spec;
            spec.sample = sample;
            spec.numSlices = st.numSlices;
            EXPECT_TRUE (spec.setSteps (st.steps));
            juce::String error;
            const auto pattern = makePatternBlob (extractPluginBlob (format_, session->state()), spec, error);
            EXPECT_FALSE (pattern.isEmpty()) << error;

            auto xml = juce::AudioProcessor::getXmlFromBinary (pattern.getData(), (int) pattern.getSize());
            if (xml == nullptr)
                return {};
            xml->setAttribute ("J_A_a", st.trackVolume);
            auto* steps = xml->getChildByName ("mastertree")->getChildByName ("stepmodetree");
            for (int u = 0; u < 5; ++u)
            {
                const auto letter = juce::String::charToString ((juce::juce_wchar) ('A' + u));
                steps->setAttribute ("B_C_" + letter + "_Z_b", st.laneKind);
                steps->setAttribute ("B_H_" + letter + "_w", u == st.editedTrack ? 1 : 0);
            }
            steps->setAttribute ("Z_f", st.page);
            juce::MemoryBlock blob;
            juce::AudioProcessor::copyXmlToBinary (*xml, blob);
            return blob;
        }

        juce::MemoryBlock hostStateFor (const StoredState& st) { return wrapPluginBlob (format_, blobFor (st), session->state()); }

        /** What of `st` the screen does not show, as `other` would have it there instead: empty
            when the markers, the slots, the lane list and the track button all show `st`. */
        static juce::String notShown (const juce::Image& shot, const StoredState& st, const StoredState& other)
        {
            juce::StringArray wrong;
            auto at = [&shot] (float x, float y) { return shot.getPixelAt ((int) x, (int) y); };
            for (auto p : st.points())
                if (! near (at (markerX (p) + 2.0f, viewY + 2.0f), flagColour, 3))
                    wrong.add ("no marker at " + juce::String (p, 3));
            for (auto q : other.points())
            {
                const auto points = st.points();
                const bool shared = std::any_of (points.begin(), points.end(), [q] (double p) { return std::abs (p - q) < 0.01; });
                if (! shared && near (at (markerX (q) + 2.0f, viewY + 2.0f), flagColour, 3))
                    wrong.add ("a marker at " + juce::String (q, 3));
            }
            for (int k = 0; k < 16; ++k)
                if (! near (mostDistinct (shot, waveArea (k)), st.stepOn (k) ? waveOn : waveOff, 3))
                    wrong.add ("slot " + juce::String (k + 1) + (st.stepOn (k) ? " off" : " on"));
            auto laneShown = [&] (int kind)
            {
                const auto r = laneName (kind + 1);
                return near (at (r.getRight() - 3.0f, r.getCentreY()), laneSelected, 3);
            };
            if (! laneShown (st.laneKind))
                wrong.add ("lane kind " + juce::String (st.laneKind) + " not selected");
            if (laneShown (other.laneKind))
                wrong.add ("lane kind " + juce::String (other.laneKind) + " selected");
            if (! near (at (trackButtonBody.x, trackButtonBody.y), st.editedTrack == 0 ? trackOn : trackOff, 4))
                wrong.add ("track button " + juce::String (st.editedTrack == 0 ? "off" : "on"));
            return wrong.joinIntoString ("; ");
        }

        /** Milliseconds from now to the first screenshot that shows `st` (its capture time), or
            -1 when none has by a deadline far beyond what the case allows; `last` says what the
            last one lacked. */
        double msUntilShown (const StoredState& st, const StoredState& other, juce::String& last, double since)
        {
            // Each screenshot after the loop has run a slice, so a frame can paint in between.
            double captured = since;
            const auto shown = testwait::pumpUntil (
                [&]
                {
                    captured = juce::Time::getMillisecondCounterHiRes();
                    last = notShown (session->screenshot(), st, other);
                    return last.isEmpty();
                },
                "the restored state to show");
            return shown ? captured - since : -1.0;
        }

        /** Restores `st` on the host's message thread and waits until the page shows it. */
        void showState (const StoredState& st, const StoredState& other)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            session->restoreState (hostStateFor (st));
            juce::String missing;
            ASSERT_GE (msUntilShown (st, other, missing, start), 0.0) << missing;
        }

        /** Gives `hostState` (the host's form of `blob`) by one of the routes a restore comes by;
            `givenAt` is when it was given (for the preset: the click on its menu item). */
        void restoreBy (Route route, const juce::MemoryBlock& hostState, const juce::MemoryBlock& blob, const char* presetName,
                        double& givenAt)
        {
            givenAt = juce::Time::getMillisecondCounterHiRes();
            if (route == Route::hostMessageThread)
            {
                session->restoreState (hostState);
            }
            else if (route == Route::hostWorkerThread)
            {
                WorkerStateCalls calls (*session->plugin());
                std::atomic<bool> done { false };
                std::thread worker (
                    [&]
                    {
                        calls.setHostState (hostState);
                        done = true;
                    });
                const auto returned = testwait::pumpUntil ([&] { return done.load(); }, "the worker's state call to return");
                worker.join();
                ASSERT_TRUE (returned) << "the worker's state call did not return";
            }
            else
            {
                // An archive of the preset folder (the state entry alone: the samples come from
                // their files), chosen from the preset menu under the preset button.
                const auto folder = home.getChildFile ("Documents/Zv-Plugins/Zelmo2 free");
                ASSERT_TRUE (folder.createDirectory());
                const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
                ASSERT_NE (xml, nullptr);
                juce::MemoryOutputStream text;
                xml->writeTo (text);
                juce::ZipFile::Builder builder;
                builder.addEntry (new juce::MemoryInputStream (text.getMemoryBlock(), true), 6, juce::String (presetName) + ".zlm2free",
                                  juce::Time::getCurrentTime());
                {
                    juce::FileOutputStream out (folder.getChildFile (juce::String (presetName) + ".zip"));
                    ASSERT_TRUE (out.openedOk() && builder.writeToStream (out, nullptr));
                }

                const juce::Rectangle<int> firstItem ((int) presetButton.getX(), 26, 200, 18);
                const auto before = session->screenshot().getClippedImage (firstItem);
                session->click (presetButton.getCentreX(), presetButton.getCentreY());
                ASSERT_TRUE (testwait::pumpUntil (
                    [&]
                    {
                        const auto now = session->screenshot().getClippedImage (firstItem);
                        for (int y = 0; y < firstItem.getHeight(); ++y)
                            for (int x = 0; x < firstItem.getWidth(); ++x)
                                if (now.getPixelAt (x, y) != before.getPixelAt (x, y))
                                    return true;
                        return false;
                    },
                    "the preset menu to open"));
                keepScreenshot (juce::String ("restore-preset-menu-") + kindName (format_));
                givenAt = juce::Time::getMillisecondCounterHiRes();
                session->click (presetButton.getX() + 60.0f, 35.0f);
            }
        }

        PluginKind format_ = PluginKind::vst3;
    };

    //==============================================================================================
    class RestoreRoutesEditorWindow : public RestoreEditorWindow, public ::testing::WithParamInterface<std::tuple<PluginKind, Route>>
    {};

    TEST_P (RestoreRoutesEditorWindow, TheRestoredStateIsShownWithinASecondAndTheNextEditBuildsOnIt)
    {
        const auto [kind, route] = GetParam();
        if (HostTestConfig::get().fileFor (kind) == juce::File())
            GTEST_SKIP() << "no " << kindName (kind) << " file given";
        openEditor (kind);
        showState (stateA, stateB);
        keepScreenshot (juce::String ("restore-a-") + kindName (kind) + "-" + routeName (route));
        EXPECT_TRUE (readsAs (session->readText (fileNameArea), stateA.sampleName));

        const auto blob = blobFor (stateB);
        const auto hostState = wrapPluginBlob (kind, blob, session->state());
        double start = 0.0;
        restoreBy (route, hostState, blob, "Bravo", start);
        if (HasFatalFailure())
            return;
        juce::String missing;
        const auto ms = msUntilShown (stateB, stateA, missing, start);
        keepScreenshot (juce::String ("restore-b-") + kindName (kind) + "-" + routeName (route));
        ASSERT_GE (ms, 0.0) << "the page never showed the restored state: " << missing;
        RecordProperty ("shownAfterMs", juce::roundToInt (ms));
        EXPECT_LE (ms, 1000.0) << "the restored state showed only after " << ms << " ms";
        const auto name = session->readText (fileNameArea);
        EXPECT_TRUE (readsAs (name, stateB.sampleName)) << name;

        // Showing it wrote nothing: the host reads back the page, lane and track it gave.
        auto steps = savedMaster().getChildWithName ("stepmodetree");
        EXPECT_EQ ((int) steps.getProperty ("Z_f"), stateB.page);
        EXPECT_EQ ((int) steps.getProperty ("B_C_A_Z_b"), stateB.laneKind);
        EXPECT_EQ ((int) steps.getProperty ("B_H_C_w"), 1);
        EXPECT_EQ ((int) steps.getProperty ("B_H_A_w"), 0);

        // A press in the flag strip adds to the five restored points.
        session->click (markerX (0.9), flagY);
        auto expected = stateB.points();
        expected.push_back (0.9);
        EXPECT_TRUE (
            testwait::pumpUntil ([&] { return (bool) samePoints (savedPoints (savedMaster()), expected); }, "the added point to be saved"));
        EXPECT_TRUE (samePoints (savedPoints (savedMaster()), expected));
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ ((int) savedMaster().getChildWithName ("stepmodetree").getProperty ("B_C_A_S_a" + juce::String (10 + k)),
                       stateB.stepOn (k) ? 1 : 0)
                << "step " << k + 1;
    }

    INSTANTIATE_TEST_SUITE_P (FormatsAndRoutes, RestoreRoutesEditorWindow,
                              ::testing::Combine (::testing::Values (PluginKind::vst3, PluginKind::vst2),
                                                  ::testing::Values (Route::hostMessageThread, Route::hostWorkerThread, Route::presetMenu)),
                              [] (const auto& info)
                              { return std::string (kindName (std::get<0> (info.param))) + routeName (std::get<1> (info.param)); });

    //==============================================================================================
    class RestoreFormatsEditorWindow : public RestoreEditorWindow, public ::testing::WithParamInterface<PluginKind>
    {
    protected:
        bool openFormat()
        {
            if (HostTestConfig::get().fileFor (GetParam()) == juce::File())
                return false;
            openEditor (GetParam());
            return true;
        }

        /** A right click as a touchpad tap gives it: press and release 5 ms apart, both queued
            before the message thread handles the press. */
        void quickRightClick (float x, float y)
        {
            session->movePointer (x, y);
            session->tap (3, 5);
        }

        /** Presses the left button at `from`, moves halfway to `to`, lets `midway` run with the
            button held once the editor shows the first half, moves on to `to` and releases there. */
        void dragWith (juce::Point<float> from, juce::Point<float> to, const std::function<void()>& midway)
        {
            session->movePointer (from.x, from.y);
            session->pointerButton (1, true);
            const auto half = from + (to - from) * 0.5f;
            for (int i = 1; i <= 8; ++i)
                session->movePointer (from.x + (half.x - from.x) * (float) i / 8.0f, from.y + (half.y - from.y) * (float) i / 8.0f);
            // The editor has drawn the first half (a VST2 editor takes its input in the host's
            // idle calls): the gesture is held when the restore comes, as a hand's would be.
            EXPECT_TRUE (showsAStillPicture());
            midway();
            for (int i = 1; i <= 8; ++i)
                session->movePointer (half.x + (to.x - half.x) * (float) i / 8.0f, half.y + (to.y - half.y) * (float) i / 8.0f);
            session->pointerButton (1, false);
            // Off onto the empty lane page, as a hand does after a drag: a drag image's window
            // leaves the screen only when the pointer moves on.
            session->movePointer (700.0f, 400.0f);
        }
    };

    TEST_P (RestoreFormatsEditorWindow, ARestoreDuringADragWinsAndTheDragWritesNothing)
    {
        if (! openFormat())
            GTEST_SKIP() << "no " << kindName (GetParam()) << " file given";

        struct Gesture
        {
            const char* what;
            juce::Point<float> from, to;
        };
        const Gesture gestures[] = {
            { "a marker", { markerX (0.25) + 3.0f, viewY + 4.0f }, { markerX (0.45), viewY + 4.0f } },
            { "a slot onto another", slotCentre (0), slotCentre (5) },
            { "the track fader", { faderX, faderThumbY }, { faderX, faderThumbY + 40.0f } },
        };
        const auto stateBHost = hostStateFor (stateB);
        const auto stepB = savedStepTree (blobAsVst3 (stateBHost));

        for (const auto& g : gestures)
        {
            SCOPED_TRACE (g.what);
            showState (stateA, stateB);
            dragWith (g.from, g.to, [&] { session->restoreState (stateBHost); });
            juce::String missing;
            EXPECT_GE (msUntilShown (stateB, stateA, missing, juce::Time::getMillisecondCounterHiRes()), 0.0) << missing;
            keepScreenshot (juce::String ("restore-during-drag-") + kindName (GetParam()) + "-" + juce::String (&g - gestures));

            // What the host reads back is the restored state, untouched by the rest of the drag.
            const auto master = savedMaster();
            EXPECT_TRUE (samePoints (savedPoints (master), stateB.points()));
            const auto steps = master.getChildWithName ("stepmodetree");
            for (auto* id : { "B_A_A_100_slu", "B_A_A_100_slp1", "B_A_A_100_slp2", "B_A_A_105_slu", "B_A_A_105_slp1", "B_A_A_105_slp2" })
                EXPECT_EQ (steps.getProperty (id).toString(), stepB.getProperty (id).toString()) << id;
            EXPECT_NEAR (session->parameter ("J_A_a"), stateB.trackVolume, 1.0e-4);
        }
    }

    TEST_P (RestoreFormatsEditorWindow, QuickRightClicksAreReadFromTheirOwnEvents)
    {
        if (! openFormat())
            GTEST_SKIP() << "no " << kindName (GetParam()) << " file given";
        showState (stateA, stateB);
        ASSERT_LT (session->outputRms(), 1.0e-6) << "silent with the transport stopped";

        // Below the strip a right click previews nothing; on a marker's line it deletes the marker.
        // The output is watched while the deletion is awaited and for 40 blocks after the clicks
        // (0.46 s of audio, in which a preview of the region's burst would be heard).
        double loudest = 0.0;
        quickRightClick (markerX (0.375), regionY);
        quickRightClick (markerX (0.5) + 5.0f, regionY);
        const int clickedAt = session->blocksRendered();
        EXPECT_TRUE (testwait::pumpUntil (
            [&]
            {
                loudest = juce::jmax (loudest, session->outputRms());
                return session->blocksRendered() > clickedAt + 40 && samePoints (savedPoints (savedMaster()), { 0.25, 0.75 });
            },
            "40 blocks after the clicks and the marker's deletion"))
            << samePoints (savedPoints (savedMaster()), { 0.25, 0.75 }).message();
        EXPECT_LT (loudest, 1.0e-6) << "a right click below the strip previewed";

        // On a step slot it opens the slot menu, under the slot.
        const juce::Rectangle<int> below ((int) slotLeft (2) - 40, (int) slotTop + 46, 200, 100);
        const auto before = session->screenshot().getClippedImage (below);
        quickRightClick (slotCentre (2).x, slotCentre (2).y);
        EXPECT_TRUE (testwait::pumpUntil (
            [&]
            {
                const auto now = session->screenshot().getClippedImage (below);
                int changed = 0;
                for (int y = 0; y < below.getHeight(); ++y)
                    for (int x = 0; x < below.getWidth(); ++x)
                        changed += now.getPixelAt (x, y) != before.getPixelAt (x, y) ? 1 : 0;
                return changed > 2000;
            },
            "the slot menu to open"));
        keepScreenshot (juce::String ("restore-quick-right-slot-menu-") + kindName (GetParam()));
        session->pressKey ("Escape");

        // The same place with a left click does preview: the silence above was the right click's.
        session->click (markerX (0.375), regionY);
        EXPECT_TRUE (testwait::pumpUntil ([&] { return session->outputRms() > 1.0e-4; }, "the left click's preview to sound"));
    }

    TEST_P (RestoreFormatsEditorWindow, TheHostProgramNamesAFileThatRestoresNothingAndClosesCleanly)
    {
        if (! openFormat())
            GTEST_SKIP() << "no " << kindName (GetParam()) << " file given";

        // The files loadState takes: the host's form, the plug-in's own blob; and two that restore
        // nothing: a container without a state tree and bytes of no state at all.
        const auto hostForm = home.getChildFile ("host.state"), ownBlob = home.getChildFile ("own.state"),
                   treeless = home.getChildFile ("treeless.state"), junk = home.getChildFile ("junk.state");
        const auto hostState = session->state();
        ASSERT_TRUE (hostForm.replaceWithData (hostState.getData(), hostState.getSize()));
        const auto blob = extractPluginBlob (GetParam(), hostState);
        ASSERT_TRUE (ownBlob.replaceWithData (blob.getData(), blob.getSize()));
        juce::MemoryBlock empty;
        juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("ZELMO2FREE"), empty);
        ASSERT_TRUE (treeless.replaceWithData (empty.getData(), empty.getSize()));
        ASSERT_TRUE (junk.replaceWithText ("not a state of any plug-in"));
        session.reset(); // the host program opens an instance of its own

        // The program with its commands on stdin; its replies, and its exit status.
        const auto program = juce::File::getSpecialLocation (juce::File::currentExecutableFile);
        auto runGui = [&] (const juce::StringArray& commands, juce::StringArray& replies)
        {
            juce::StringArray args { "/bin/sh",
                                     "-c",
                                     "exe=$1; plugin=$2; shift 2; printf '%s\\n' \"$@\" | timeout 120 \"$exe\" gui --plugin \"$plugin\"; "
                                     "echo \"exit $?\"",
                                     "sh",
                                     program.getFullPathName(),
                                     HostTestConfig::get().fileFor (GetParam()).getFullPathName() };
            args.addArray (commands);
            juce::ChildProcess gui;
            if (! gui.start (args, juce::ChildProcess::wantStdOut))
                return -1;
            replies.addLines (gui.readAllProcessOutput().trim());
            const auto status = replies.isEmpty() ? juce::String() : replies[replies.size() - 1];
            replies.removeRange (replies.size() - 1, 1);
            return status.startsWith ("exit ") ? status.fromFirstOccurrenceOf ("exit ", false, false).getIntValue() : -1;
        };

        juce::StringArray replies;
        EXPECT_EQ (runGui ({ "loadState " + hostForm.getFullPathName(), "loadState " + ownBlob.getFullPathName(),
                             "loadState " + treeless.getFullPathName(), "loadState " + junk.getFullPathName(), "close", "reopen", "quit" },
                           replies),
                   0);
        ASSERT_EQ (replies.size(), 5) << replies.joinIntoString (" | ");
        EXPECT_EQ (replies[0], "ok");
        EXPECT_EQ (replies[1], "ok");
        EXPECT_TRUE (replies[2].startsWith ("error: treeless.state restores nothing") && replies[2].contains ("no state tree"))
            << replies[2];
        EXPECT_TRUE (replies[3].startsWith ("error: junk.state restores nothing") && replies[3].contains ("neither")) << replies[3];
        EXPECT_EQ (replies[4], "ok") << "reopen";

        // Nine more times: the editor closes, opens again and the program ends cleanly each time.
        for (int run = 2; run <= 10; ++run)
        {
            SCOPED_TRACE (run);
            juce::StringArray again;
            EXPECT_EQ (runGui ({ "close", "reopen", "quit" }, again), 0);
            EXPECT_EQ (again, juce::StringArray ("ok"));
        }
    }

    INSTANTIATE_TEST_SUITE_P (Formats, RestoreFormatsEditorWindow, ::testing::Values (PluginKind::vst3, PluginKind::vst2), printKind);

} // namespace editor_restore
} // namespace zhost
