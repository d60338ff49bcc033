// The start/end editor built on its own over a small state tree: the markers dragged by simulated
// pointer events, what reaches the tree and when, the commands its opener receives, the zoom
// gestures' limits, and what it reads (and refuses to read) from the tree; then opened from a
// step slot's menu over the real editor.

#include "StepPageFixture.h"

#include "gui/editor/MyAudioThumbnail.h"
#include "gui/lanes/SampleEditPanels.h"
#include "gui/step/SliceLane.h"

#include "tests/unit/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sample_edit_tests
{
static void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

using message_pump::pumpUntil;

/** A pointer event on `c` at `p`, pressed at `down` (both in c's coordinates). */
static juce::MouseEvent pointerAt (juce::Component& c, juce::Point<float> p, juce::Point<float> down,
                                   juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier,
                                   juce::Time when = juce::Time::getCurrentTime())
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    return juce::MouseEvent (source, p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, when, down, when, 1, p != down);
}

/** The opener: logs the commands it receives. */
struct LoggingTarget : juce::Component
{
    void handleCommandMessage (int id) override { ids.add (id); }
    juce::Array<int> ids;
};

struct CountingListener : juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& key) override { changed.add (key.toString()); }
    juce::StringArray changed;
};

/** A root with "stepmodetree" and grid track 3's settings node, and a stereo thumbnail in
        slot 0 (one second of a 220 Hz sine at 48 kHz); the other slots have none. */
struct SampleEdit : ::testing::Test
{
    SampleEdit()
    {
        root.appendChild (juce::ValueTree ("stepmodetree"), nullptr);
        juce::ValueTree grid ("gridtree"), settings ("gridtrksettingtree");
        settings.appendChild (juce::ValueTree ("trktree3"), nullptr);
        grid.appendChild (settings, nullptr);
        root.appendChild (grid, nullptr);

        formats.registerBasicFormats();
        auto thumb = std::make_unique<MyAudioThumbnail> (formats, cache);
        juce::AudioBuffer<float> sine (2, 48000);
        for (int i = 0; i < sine.getNumSamples(); ++i)
            for (int c = 0; c < 2; ++c)
                sine.setSample (c, i, 0.8f * std::sin (juce::MathConstants<float>::twoPi * 220.0f * (float) i / 48000.0f));
        thumb->reset (2, 48000.0, sine.getNumSamples());
        thumb->addBlock (0, sine, 0, sine.getNumSamples());
        thumbnails[0] = std::move (thumb);

        stepTree().setProperty ("B_A_A_100_slp1", 0.25, nullptr);
        stepTree().setProperty ("B_A_A_100_slp2", 0.75, nullptr);
        stepTree().setProperty ("B_A_A_100_slu", 0, nullptr);
    }

    juce::ValueTree stepTree() { return root.getChildWithName ("stepmodetree"); }
    juce::ValueTree trackTree()
    {
        return root.getChildWithName ("gridtree").getChildWithName ("gridtrksettingtree").getChildWithName ("trktree3");
    }

    /** Opens the editor of step 1 of unit 1 (or of grid track 3), 1000 x 140. */
    SampleEditMainPanel& open (bool stepMode = true)
    {
        editor = std::make_unique<SampleEditMainPanel> (&target, stepMode ? 0 : 2, root, thumbnails, stepMode, 0);
        editor->setSize (1000, 140);
        return *editor;
    }

    SampleStrtEndPointComp& marker (int i) { return *editor->editPanel.markers[(size_t) i]; }

    /** Presses marker i at `grip` (its own coordinates) and drags its left edge to x (panel pixels). */
    void pressAndDrag (int i, float x, juce::Point<float> grip = { 6.0f, 10.0f },
                       juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        auto& m = marker (i);
        m.mouseDown (pointerAt (m, grip, grip, mods));
        m.mouseDrag (pointerAt (m, { x - (float) m.getX() + grip.x, grip.y + 30.0f }, grip, mods));
    }

    void release (int i, juce::Point<float> grip = { 6.0f, 10.0f })
    {
        auto& m = marker (i);
        m.mouseUp (pointerAt (m, grip, grip));
    }

    /** Pixels of exactly `argb` in a snapshot of the waveform panel. */
    int pixelsOf (juce::uint32 argb)
    {
        auto& panel = editor->editPanel;
        const auto image = panel.createComponentSnapshot (panel.getLocalBounds(), false);
        int n = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                n += image.getPixelAt (x, y) == juce::Colour (argb) ? 1 : 0;
        return n;
    }

    juce::ValueTree root { "mastertree" };
    juce::AudioFormatManager formats;
    juce::AudioThumbnailCache cache { 4 };
    ThumbnailSet thumbnails;
    LoggingTarget target;
    std::unique_ptr<SampleEditMainPanel> editor;
};

//==================================================================================================
TEST_F (SampleEdit, TheEndMarkerDraggedLeftIsWrittenThirtyMsAfterItsLastMoveAndTheOpenerToldOnce)
{
    auto& e = open();
    EXPECT_EQ (marker (0).getX(), 0);
    EXPECT_EQ (marker (1).getRight(), 1000);

    // Written by the write timer (30 ms; JUCE's timer thread may run a new timer's first call
    // early, so only "not at once" is certain).
    pressAndDrag (1, 687.0f); // the end marker's left edge; its right edge, the value, at 700
    EXPECT_FALSE (stepTree().hasProperty ("B_B_A_100_b")) << "written before the delay";
    EXPECT_EQ (editor->editPanel.getTimerInterval (SamplerSampleEditPanel::writeTimer), 30);
    ASSERT_TRUE (pumpUntil ([this] { return stepTree().hasProperty ("B_B_A_100_b"); })) << "waited for the write";

    const auto b = stepTree().getProperty ("B_B_A_100_b");
    EXPECT_TRUE (b.isDouble());
    EXPECT_NEAR ((double) b, 0.7, 1.0e-6);
    EXPECT_EQ ((double) stepTree().getProperty ("B_B_A_100_a"), 0.0);
    ASSERT_TRUE (pumpUntil ([this] { return target.ids.size() == 1; })) << "waited for 1001";
    release (1);
    pump (100);
    EXPECT_EQ (target.ids, juce::Array<int> ({ 1001 })) << "a release with nothing waiting posts nothing more";

    // Back at the unchanged positions after a re-layout (a zoom resizes the panel).
    e.zoomTo (2.0f, 0.0f);
    ASSERT_TRUE (pumpUntil ([&e] { return e.editPanel.getWidth() == 2000; })) << "waited for the zoom's layout";
    EXPECT_EQ (marker (1).getRight(), 1400);

    editor.reset();
    ASSERT_TRUE (pumpUntil ([this] { return target.ids.size() == 2; })) << "waited for 1000";
    pump (50);
    EXPECT_EQ (target.ids, juce::Array<int> ({ 1001, 1000 }));
}

TEST_F (SampleEdit, AWriteStillWaitingIsMadeAtTheReleaseOrWhenTheEditorGoesBeforeItsCloseNotice)
{
    // The release.
    open();
    pressAndDrag (0, 300.0f);
    release (0);
    EXPECT_NEAR ((double) stepTree().getProperty ("B_B_A_100_a"), 0.3, 1.0e-6);
    EXPECT_EQ ((double) stepTree().getProperty ("B_B_A_100_b"), 1.0);

    // The editor closed within the delay, the button still down.
    open();
    pressAndDrag (0, 100.0f);
    editor.reset();
    EXPECT_NEAR ((double) stepTree().getProperty ("B_B_A_100_a"), 0.1, 1.0e-6);
    ASSERT_TRUE (pumpUntil ([this] { return target.ids.size() == 4; })) << "waited for the commands";
    EXPECT_EQ (target.ids, juce::Array<int> ({ 1001, 1000, 1001, 1000 }));
}

TEST_F (SampleEdit, TheStartMarkerStopsLeftOfTheEndMarkerAndTheEndMarkerInsideThePanel)
{
    open();
    pressAndDrag (1, 400.0f);
    release (1);
    const double b = stepTree().getProperty ("B_B_A_100_b");
    pressAndDrag (0, 900.0f); // far past the end marker
    release (0);
    const double a = stepTree().getProperty ("B_B_A_100_a");
    EXPECT_LT (a, b);
    EXPECT_EQ (marker (0).getRight(), marker (1).getX()) << "stops touching it";

    pressAndDrag (1, 5000.0f);
    release (1);
    EXPECT_EQ ((double) stepTree().getProperty ("B_B_A_100_b"), 1.0);
    pressAndDrag (0, -300.0f);
    release (0);
    EXPECT_EQ ((double) stepTree().getProperty ("B_B_A_100_a"), 0.0);
}

TEST_F (SampleEdit, ARightPressOrOneBelowTheGrabAreaDragsNothing)
{
    open();
    CountingListener listener;
    root.addListener (&listener);
    const int mh = marker (0).getHeight();
    ASSERT_GT (mh, 100);
    struct Case
    {
        const char* what;
        juce::Point<float> grip;
        juce::ModifierKeys mods;
    };
    const Case cases[] = {
        { "right button", { 6.0f, 10.0f }, juce::ModifierKeys::rightButtonModifier },
        { "below the grab area", { 6.0f, 0.5f * (float) mh }, juce::ModifierKeys::leftButtonModifier },
    };
    for (const auto& c : cases)
    {
        pressAndDrag (0, 400.0f, c.grip, c.mods);
        release (0, c.grip);
        pump (60);
        EXPECT_EQ (marker (0).getX(), 0) << c.what;
    }
    editor.reset();
    EXPECT_TRUE (listener.changed.isEmpty()) << listener.changed.joinIntoString (" ");
    root.removeListener (&listener);
}

TEST_F (SampleEdit, TheWheelZoomsToThirtyAndTheScrollBarToSixtyFourWidths)
{
    auto& e = open();
    auto& panel = e.editPanel;
    const auto start = juce::Time::getCurrentTime();
    juce::MouseWheelDetails notch { 0.0f, 1.0f, false, false, false };

    // One notch: laid out once, 5 ms later, scrolled to the pointer's place.
    panel.mouseWheelMove (pointerAt (panel, { 500.0f, 50.0f }, { 500.0f, 50.0f }, {}, start), notch);
    EXPECT_EQ (panel.getWidth(), 1000) << "laid out at once";
    ASSERT_TRUE (pumpUntil ([&panel] { return panel.getWidth() > 1000; })) << "waited for the layout";
    EXPECT_NEAR (e.viewProportion, 0.5f, 1.0e-6f);

    for (int i = 1; i < 20; ++i)
        panel.mouseWheelMove (pointerAt (panel, { 500.0f, 50.0f }, { 500.0f, 50.0f }, {}, start + juce::RelativeTime::milliseconds (i)),
                              notch);
    EXPECT_FLOAT_EQ (e.zoomFactor, 30.0f);
    ASSERT_TRUE (pumpUntil ([&panel] { return panel.getWidth() == 30000; })) << "waited for 30 widths";

    // The scroll bar continues from its own slider: 300 pixels up is past its top.
    auto& bar = e.scrollBar;
    const juce::Point<float> down (1000.0f, 5.0f);
    bar.mouseDown (pointerAt (bar, down, down));
    bar.mouseDrag (pointerAt (bar, { 1000.0f, 5.0f - 300.0f }, down));
    EXPECT_FLOAT_EQ (e.zoomFactor, 64.0f);
    ASSERT_TRUE (pumpUntil ([&panel] { return panel.getWidth() == 64000; })) << "waited for 64 widths";
    EXPECT_EQ (e.viewport.getViewPositionX(), 63000) << "its x at the right end shows the waveform's end";
    EXPECT_EQ (bar.getCurrentRange(), e.viewport.getHorizontalScrollBar().getCurrentRange());

    // The markers follow: the end marker still ends the content.
    EXPECT_EQ (marker (1).getRight(), 64000);
}

TEST_F (SampleEdit, ReadsOnlyASliceOfASlotWithAThumbnailAndMarkersClampedToTheSlice)
{
    struct Case
    {
        const char* what;
        juce::var slot, start, end, a, b;
        bool shows;
        float sliceStart, sliceEnd, startMarker, endMarker;
    };
    const Case cases[] = {
        { "as stored", 0, 0.25, 0.75, 0.2, 0.6, true, 0.25f, 0.75f, 0.2f, 0.6f },
        { "markers clamped", 0, 0.25, 0.75, -0.5, 7.0, true, 0.25f, 0.75f, 0.0f, 1.0f },
        { "end before start", 0, 0.5, 0.25, 0.0, 1.0, true, 0.5f, 0.5f, 0.0f, 1.0f },
        { "no slot", -1, 0.25, 0.75, 0.2, 0.6, false, -1.0f, -1.0f, 0.0f, 1.0f },
        { "slot 8", 8, 0.25, 0.75, 0.2, 0.6, false, -1.0f, -1.0f, 0.0f, 1.0f },
        { "slot 12", 12, 0.25, 0.75, 0.2, 0.6, false, -1.0f, -1.0f, 0.0f, 1.0f },
        { "slot without a thumbnail", 3, 0.25, 0.75, 0.2, 0.6, false, 0.25f, 0.75f, 0.2f, 0.6f },
        { "no slice", 0, -1.0, -1.0, 0.2, 0.6, false, -1.0f, -1.0f, 0.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        stepTree().setProperty ("B_A_A_100_slu", c.slot, nullptr);
        stepTree().setProperty ("B_A_A_100_slp1", c.start, nullptr);
        stepTree().setProperty ("B_A_A_100_slp2", c.end, nullptr);
        stepTree().setProperty ("B_B_A_100_a", c.a, nullptr);
        stepTree().setProperty ("B_B_A_100_b", c.b, nullptr);
        auto& panel = open().editPanel;
        EXPECT_EQ (panel.showsSlice(), c.shows);
        EXPECT_FLOAT_EQ (panel.sliceStart, c.sliceStart);
        EXPECT_FLOAT_EQ (panel.sliceEnd, c.sliceEnd);
        EXPECT_FLOAT_EQ (marker (0).position, c.startMarker);
        EXPECT_FLOAT_EQ (marker (1).position, c.endMarker);
        // "Empty" in 0xff4a4a4a, or the waveform in unit 1's colour brighter(0.3).
        EXPECT_EQ (pixelsOf (0xff4a4a4a) > 50, ! c.shows);
        EXPECT_EQ (pixelsOf (0xff7fd1ef) > 500, c.shows && c.end > c.start);
        EXPECT_GT (pixelsOf (0xffcccccc), 100) << "the markers";
    }
}

TEST_F (SampleEdit, GridModeEditsTheTracksRangeAndPostsNothing)
{
    trackTree().setProperty ("D_C_slu", 0, nullptr);
    trackTree().setProperty ("D_C_slp1", 0.0, nullptr);
    trackTree().setProperty ("D_C_slp2", 0.5, nullptr);
    trackTree().setProperty ("F_C_b", 0.8, nullptr);
    auto& panel = open (false).editPanel;
    EXPECT_TRUE (panel.showsSlice());
    EXPECT_EQ (marker (1).getRight(), 800);

    pressAndDrag (0, 250.0f);
    ASSERT_TRUE (pumpUntil ([this] { return trackTree().hasProperty ("F_C_a"); })) << "waited for the write";
    EXPECT_NEAR ((double) trackTree().getProperty ("F_C_a"), 0.25, 1.0e-6);
    EXPECT_NEAR ((double) trackTree().getProperty ("F_C_b"), 0.8, 1.0e-6);
    EXPECT_FALSE (stepTree().hasProperty ("B_B_A_100_a"));
    release (0);
    pump (60);
    EXPECT_TRUE (target.ids.isEmpty());
    editor.reset();
    ASSERT_TRUE (pumpUntil ([this] { return target.ids.size() == 1; })) << "waited for 1000";
    EXPECT_EQ (target.ids[0], 1000);
}

TEST_F (SampleEdit, AnOpenerThatIsGoneGetsNothing)
{
    auto gone = std::make_unique<LoggingTarget>();
    editor = std::make_unique<SampleEditMainPanel> (gone.get(), 0, root, thumbnails, true, 0);
    editor->setSize (1000, 140);
    gone.reset();
    pressAndDrag (1, 500.0f);
    release (1);
    editor.reset(); // posts nowhere: the target is no longer there
    pump (60);
    EXPECT_NEAR ((double) stepTree().getProperty ("B_B_A_100_b"), 0.513, 1.0e-6);
}
}

namespace sample_edit_in_editor_tests
{
using sample_edit_tests::pointerAt;
using sample_edit_tests::pumpUntil;

struct SampleEditInTheEditor : step_page_fixture::StepPageFixture
{
    SliceLane_StepSamplePanel& slot (int k) { return *page().sliceLane.units[0]->stepPanels[(size_t) k]; }

    SampleEditMainPanel* openEditor()
    {
        for (int i = 0; i < editor->getNumChildComponents(); ++i)
            if (auto* box = dynamic_cast<juce::CallOutBox*> (editor->getChildComponent (i)))
                for (int j = 0; j < box->getNumChildComponents(); ++j)
                    if (auto* content = dynamic_cast<SampleEditMainPanel*> (box->getChildComponent (j)))
                        return content;
        return nullptr;
    }
};

TEST_F (SampleEditInTheEditor, TheSlotMenuOpensItOverTheEditorAndTheSlotShowsTheTrimAfterADrag)
{
    auto& s = slot (2);
    s.assignSlice ({ 0, 1.0f, 0.0f, 0.5f, 0.25f });
    s.menuItemChosen (SliceLane_StepSamplePanel::menuEditStartEnd);
    SampleEditMainPanel* e = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { return (e = openEditor()) != nullptr; })) << "waited for the call-out";
    EXPECT_EQ (e->getWidth(), (int) (0.8 * editor->getWidth()));
    EXPECT_EQ (e->getHeight(), (int) (0.18 * editor->getHeight()));

    // The end marker to the middle: the slot re-reads its step on the editor's 1001.
    auto& m = *e->editPanel.markers[1];
    const juce::Point<float> grip (4.0f, 8.0f);
    m.mouseDown (pointerAt (m, grip, grip));
    m.mouseDrag (pointerAt (m, { 0.5f * (float) e->getWidth() - (float) m.getRight() + grip.x, grip.y }, grip));
    m.mouseUp (pointerAt (m, grip, grip));
    EXPECT_NEAR ((double) stepTree().getProperty ("B_B_A_102_b"), 0.5, 0.002);
    ASSERT_TRUE (pumpUntil ([&s] { return std::abs (s.trimEnd - 0.5f) < 0.002f; })) << "waited for the slot's re-read";

    // The host closes the editor with the call-out open: nothing calls the gone slot.
    editor.reset();
    sample_edit_tests::pump (200); // a late call into the gone slot would show here
}
}
