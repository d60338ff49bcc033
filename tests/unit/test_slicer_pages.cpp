// The waveform page and its slice-point editor, built on their own over a state tree of the
// default's shape: markers added, dragged and deleted by simulated mouse events, the record they
// write, what a reload from the record does, and the zoom strip's gesture and stored view.

#include "FakeEditorServices.h"

#include "gui/lanes/SlicerDispPanel.h"
#include "gui/step/StepKit.h"
#include "tests/support/TestWaits.h"

#include <gtest/gtest.h>

#include <functional>

namespace slicer_pages_tests
{

/** A pointer event on `c` at `p`, pressed at `down` (both in c's coordinates). */
static juce::MouseEvent pointerAt (juce::Component& c, juce::Point<float> p, juce::Point<float> down,
                                   juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, down, now, 1, p != down);
}

static juce::MouseEvent pressAt (juce::Component& c, juce::Point<float> p)
{
    return pointerAt (c, p, p);
}

struct HeldKeys
{
    explicit HeldKeys (juce::ModifierKeys keys)
    {
        StepModifierSource::override() = [keys] { return keys; };
    }
    ~HeldKeys() { StepModifierSource::override() = nullptr; }
};

/** A root tree with "slicertree" > "unit1tree" > "sliceptree", as the default has it. */
static juce::ValueTree rootTree()
{
    juce::ValueTree root ("mastertree"), slicer ("slicertree");
    for (int n = 1; n <= 8; ++n)
    {
        juce::ValueTree unit ("unit" + juce::String (n) + "tree");
        unit.appendChild (juce::ValueTree ("sliceptree"), nullptr);
        slicer.appendChild (unit, nullptr);
    }
    root.appendChild (slicer, nullptr);
    return root;
}

static juce::ValueTree recordOf (juce::ValueTree root)
{
    return root.getChildWithName ("slicertree").getChildWithName ("unit1tree").getChildWithName ("sliceptree");
}

/** The record as "key=value" in the keys' natural order, values to three decimals. */
static juce::String recordText (juce::ValueTree record)
{
    juce::StringArray parts;
    for (int i = 0; i < record.getNumProperties(); ++i)
    {
        const auto name = record.getPropertyName (i);
        auto value = juce::String ((double) record.getProperty (name), 3);
        if (value.containsChar ('.'))
            value = value.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
        parts.add (name.toString() + "=" + value);
    }
    parts.sortNatural();
    return parts.joinIntoString (" ");
}

struct CountingListener : juce::ValueTree::Listener
{
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { ++changes; }
    int changes = 0;
};

struct SlicePoints : ::testing::Test
{
    SlicePoints() : panel (services, 0)
    {
        panel.setSize (800, 200);
        panel.setStateTree (root);
    }
    ~SlicePoints() override { StepModifierSource::override() = nullptr; }

    /** Waits until no write-back of the record is due (the panel's own timer). */
    void settle()
    {
        EXPECT_TRUE (testwait::pumpUntil ([this] { return ! panel.isTimerRunning (SlicerPointsPanel::writeTimer); },
                                          "the write-back of the slice points"));
    }

    /** Presses (left) in the flag strip at x and waits for the write-back. */
    void addAt (float x)
    {
        HeldKeys left (juce::ModifierKeys::leftButtonModifier);
        panel.mouseDown (pressAt (panel, { x, 10.0f }));
        settle();
    }

    /** Drags marker i by its flag from its place to x (panel pixels), y moving too. */
    void dragMarker (int i, float x)
    {
        HeldKeys left (juce::ModifierKeys::leftButtonModifier);
        auto& m = *panel.pointComps[(size_t) i];
        const juce::Point<float> grip (3.0f, 5.0f);
        m.mouseDown (pressAt (m, grip));
        const auto target = juce::Point<float> (x - (float) m.getX() + grip.x, 70.0f);
        m.mouseDrag (pointerAt (m, target, grip));
        m.mouseUp (pointerAt (m, target, grip));
        settle();
    }

    FakeEditorServices services;
    juce::ValueTree root = rootTree();
    juce::ValueTree record = recordOf (root);
    SlicerPointsPanel panel;
};

//==================================================================================================
TEST (MarkerConstrainer, ClampsXForcesYAndPassesCollapsedBounds)
{
    MyConstrainer c;
    c.allowedArea = { 100, 7, 200, 50 };
    struct Case
    {
        const char* what;
        juce::Rectangle<int> proposed, previous;
        bool hold;
        juce::Rectangle<int> expected;
    };
    const Case cases[] = {
        { "far left", { -500, 40, 10, 80 }, { 150, 7, 10, 80 }, false, { 100, 7, 10, 80 } },
        { "far right", { 900, -3, 10, 80 }, { 150, 7, 10, 80 }, false, { 300, 7, 10, 80 } },
        { "inside", { 180, 0, 10, 80 }, { 150, 7, 10, 80 }, false, { 180, 7, 10, 80 } },
        { "held", { 250, 30, 10, 80 }, { 150, 9, 10, 80 }, true, { 150, 7, 10, 80 } },
        { "collapsed", { 900, 30, 0, 80 }, { 150, 7, 10, 80 }, false, { 900, 30, 0, 80 } },
    };
    for (const auto& k : cases)
    {
        c.holdLeft = k.hold;
        auto b = k.proposed;
        c.checkBounds (b, k.previous, {}, false, false, false, false);
        EXPECT_EQ (b, k.expected) << k.what;
    }
}

TEST_F (SlicePoints, PressesInTheFlagStripAddPointsInOrder)
{
    EXPECT_TRUE (panel.pointComps.empty());
    {
        HeldKeys left (juce::ModifierKeys::leftButtonModifier);
        panel.mouseDown (pressAt (panel, { 400.0f, 150.0f }));
    }
    settle();
    EXPECT_TRUE (panel.pointComps.empty()) << "below the strip without points: nothing";

    addAt (400.0f);
    EXPECT_EQ (recordText (record), "E_slp1=0.5");
    addAt (200.0f);
    EXPECT_EQ (recordText (record), "E_slp1=0.25 E_slp2=0.5");

    // The strip's lower edge (0.17 x 200 = 34) still adds; a right press in the strip adds too.
    panel.mouseDown (pointerAt (panel, { 600.0f, 34.0f }, { 600.0f, 34.0f }, juce::ModifierKeys::rightButtonModifier));
    settle();
    EXPECT_EQ (recordText (record), "E_slp1=0.25 E_slp2=0.5 E_slp3=0.75");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (panel.pointComps[(size_t) i]->pointIndex, i);

    // A right press below the strip does nothing; a right press on a marker deletes it and the
    // keys are renumbered. The press is the event's: a quick click is released (no button held
    // any more) by the time its press is handled.
    {
        HeldKeys none { juce::ModifierKeys() };
        const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
        panel.mouseDown (pointerAt (panel, { 300.0f, 150.0f }, { 300.0f, 150.0f }, right));
        settle();
        EXPECT_EQ (recordText (record), "E_slp1=0.25 E_slp2=0.5 E_slp3=0.75");
        auto& middle = *panel.pointComps[1];
        middle.mouseDown (pointerAt (middle, { 0.0f, 100.0f }, { 0.0f, 100.0f }, right));
    }
    settle();
    EXPECT_EQ (recordText (record), "E_slp1=0.25 E_slp2=0.75");
    EXPECT_EQ (panel.pointComps[1]->pointIndex, 1);
}

TEST_F (SlicePoints, AFlagDragsBetweenItsNeighboursAndToBothEnds)
{
    addAt (200.0f);
    addAt (400.0f);
    addAt (600.0f);
    const int w = panel.pointComps[0]->getWidth();
    ASSERT_EQ (w, 10) << "0.012 of 800, rounded";

    // The middle marker stops half a marker width short of either neighbour.
    dragMarker (1, 0.0f);
    EXPECT_EQ (panel.pointComps[1]->getX(), 200 + w / 2);
    EXPECT_EQ (panel.pointComps[1]->getY(), 0) << "the drag never moves a marker up or down";
    dragMarker (1, 799.0f);
    EXPECT_EQ (panel.pointComps[1]->getX(), 600 + w - (int) (1.5 * w));
    // The first reaches 0, the last the width minus one marker width.
    dragMarker (0, -50.0f);
    EXPECT_EQ (panel.pointComps[0]->getX(), 0);
    dragMarker (2, 900.0f);
    EXPECT_EQ (panel.pointComps[2]->getX(), 800 - w);

    EXPECT_EQ (recordText (record), "E_slp1=0 E_slp2=0.744 E_slp3=0.987");
    EXPECT_FALSE (panel.pointComps[2]->highlighted) << "the release ends the highlight";
}

TEST_F (SlicePoints, AReloadShowsEveryStoredPointAndWritesNothingBack)
{
    // Points 1 and 3 only, out of order, one beyond the end and one that is no number.
    record.setProperty ("E_slp1", 0.6, nullptr);
    record.setProperty ("E_slp3", 0.2, nullptr);
    record.setProperty ("E_slp7", 1.7, nullptr);
    record.setProperty ("E_slp9", "x", nullptr);
    const auto before = recordText (record);
    CountingListener listener;
    record.addListener (&listener);

    panel.rebuildPointComps();
    panel.rebuildPointComps(); // a reload over existing markers writes nothing either
    std::vector<float> expected { 0.0f, 0.2f, 0.6f, 1.0f };
    EXPECT_EQ (panel.positions(), expected);
    settle();
    EXPECT_EQ (recordText (record), before);
    EXPECT_EQ (listener.changes, 0);

    // The first edit writes the points as shown, numbered from 1, with no gap.
    addAt (400.0f);
    EXPECT_EQ (recordText (record), "E_slp1=0 E_slp2=0.2 E_slp3=0.5 E_slp4=0.6 E_slp5=1");
    record.removeListener (&listener);
}

TEST_F (SlicePoints, AnEditPendingWhenTheRecordIsReplacedIsDropped)
{
    addAt (400.0f);
    {
        HeldKeys left (juce::ModifierKeys::leftButtonModifier);
        panel.mouseDown (pressAt (panel, { 200.0f, 10.0f }));
    }
    // A sample import writes new points and the editor reloads before the write-back is due.
    record.removeAllProperties (nullptr);
    record.setProperty ("E_slp1", 0.125, nullptr);
    panel.rebuildPointComps();
    settle();
    EXPECT_EQ (recordText (record), "E_slp1=0.125");
}

TEST_F (SlicePoints, ARecordChangedUnderTheMarkersIsShownAndTheNextEditBuildsOnIt)
{
    addAt (200.0f);
    addAt (400.0f);

    struct Case
    {
        const char* what;
        std::function<void()> change;
        const char* afterAdd;
    };
    const Case cases[] = {
        // A restore replaces the whole slicer tree: the panel's record is a new object.
        { "restore",
          [this]
          {
              auto restored = rootTree();
              auto points = recordOf (restored);
              for (int k = 1; k <= 5; ++k)
                  points.setProperty ("E_slp" + juce::String (k), 0.15 * k, nullptr);
              root.copyPropertiesAndChildrenFrom (restored, nullptr);
          },
          "E_slp1=0.15 E_slp2=0.3 E_slp3=0.45 E_slp4=0.6 E_slp5=0.75 E_slp6=0.875" },
        // A sample import writes new points into the same record.
        { "import",
          [this]
          {
              auto points = recordOf (root);
              points.removeAllProperties (nullptr);
              points.setProperty ("E_slp1", 0.5, nullptr);
          },
          "E_slp1=0.5 E_slp2=0.875" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.change();
        // Before any message: the next press already builds on the changed record.
        EXPECT_TRUE (panel.isStale());
        addAt (700.0f);
        EXPECT_EQ (recordText (recordOf (root)), c.afterAdd);
        EXPECT_FALSE (panel.isStale()) << "its own write leaves the copy current";
    }

    // Handed the same tree again, current markers stay (a drag on them goes on).
    auto* first = panel.pointComps[0].get();
    panel.setStateTree (root);
    EXPECT_EQ (panel.pointComps[0].get(), first);
}

TEST_F (SlicePoints, RegionsLieRightOfEachPointAndTheLastEndsAtOne)
{
    addAt (200.0f);
    addAt (600.0f);
    float start = -1.0f, end = -1.0f;
    EXPECT_EQ (panel.regionAt (100.0f, start, end), -1) << "left of the first point";
    EXPECT_EQ (panel.regionAt (300.0f, start, end), 0);
    EXPECT_FLOAT_EQ (start, 0.25f);
    EXPECT_FLOAT_EQ (end, 0.75f);
    EXPECT_EQ (panel.regionAt (799.0f, start, end), 1);
    EXPECT_FLOAT_EQ (end, 1.0f);
    EXPECT_EQ (panel.regions.size(), 2);
    EXPECT_EQ (panel.regions[1].getRight(), 799.0f);

    // A left press below the flags previews its region; the last one ends just short of 1.
    HeldKeys left (juce::ModifierKeys::leftButtonModifier);
    for (float x : { 100.0f, 300.0f, 700.0f })
        panel.mouseDown (pressAt (panel, { x, 150.0f }));
    EXPECT_EQ (services.log.joinIntoString (", "), "previewSlice 0 0.25 0.75, previewSlice 0 0.75 0.999999");
}

//==================================================================================================
struct WaveformPage : ::testing::Test
{
    WaveformPage() : page (services, 0)
    {
        page.setSize (1048, 140);
        page.setStateTree (root);
    }

    juce::ValueTree unitRecord() { return root.getChildWithName ("slicertree").getChildWithName ("unit1tree"); }

    FakeEditorServices services;
    juce::ValueTree root = rootTree();
    SlicerDispPanel page;
};

TEST_F (WaveformPage, StoresZoomAndPositionInRange)
{
    const float vw = page.viewWidth;
    ASSERT_GT (vw, 100.0f);
    struct Case
    {
        float zoom, x;
        double zoomf, dispxf;
        int contentWidths;
    };
    const Case cases[] = {
        { 10.0f, 0.5f * vw, 10.0, 0.5, 10 },
        { 64.0f, vw, 64.0, 1.0, 64 },
        { 200.0f, 3.0f * vw, 64.0, 1.0, 64 },
        { 0.0f, -40.0f, 1.0, 0.0, 1 },
    };
    for (const auto& c : cases)
    {
        page.setZoomAndScroll (c.zoom, c.x);
        EXPECT_NEAR ((double) unitRecord().getProperty ("zoomf"), c.zoomf, 1.0e-6) << c.zoom;
        EXPECT_NEAR ((double) unitRecord().getProperty ("dispxf"), c.dispxf, 1.0e-6) << c.zoom;
        EXPECT_EQ (page.waveDisplay->getWidth(), (int) (vw * (float) c.contentWidths)) << c.zoom;
    }

    // The end of a 64-wide view is shown at "dispxf" 1.
    page.setZoomAndScroll (64.0f, vw);
    EXPECT_EQ (page.viewport.getViewPositionX(), page.waveDisplay->getWidth() - page.viewport.getWidth());

    // Stored values outside the range show as their nearest end.
    unitRecord().setProperty ("zoomf", 500.0, nullptr);
    unitRecord().setProperty ("dispxf", -3.0, nullptr);
    page.setStateTree (root);
    EXPECT_EQ (page.waveDisplay->getWidth(), (int) (vw * 64.0f));
    EXPECT_EQ (page.viewport.getViewPositionX(), 0);
}

TEST_F (WaveformPage, TheZoomStripsUpwardDragZoomsAndItsXScrolls)
{
    auto& strip = page.zoomStrip;
    const juce::Point<float> down (100.0f, 5.0f);
    strip.mouseDown (pressAt (strip, down));
    strip.mouseDrag (pointerAt (strip, { 100.0f, 5.0f - 250.0f }, down));
    EXPECT_NEAR ((double) unitRecord().getProperty ("zoomf"), 64.0, 1.0e-4);
    EXPECT_NEAR ((double) unitRecord().getProperty ("dispxf"), 100.0 / page.viewWidth, 1.0e-6);
    EXPECT_EQ (page.waveDisplay->getWidth(), (int) (page.viewWidth * 64.0f));

    // Back down halfway: between 1 and 64; the slider keeps its value for the next drag.
    strip.mouseDrag (pointerAt (strip, { 100.0f, 5.0f - 125.0f }, down));
    const double half = (double) unitRecord().getProperty ("zoomf");
    EXPECT_GT (half, 1.0);
    EXPECT_LT (half, 64.0);
    strip.mouseDown (pressAt (strip, down));
    strip.mouseDrag (pointerAt (strip, { 100.0f, 3.0f }, down));
    EXPECT_GT ((double) unitRecord().getProperty ("zoomf"), half) << "continues from the slider's value";
}

TEST_F (WaveformPage, BandsAndFileLabel)
{
    // A page 100 pixels high: bottom band 22, top band 15.
    page.setSize (500, 100);
    EXPECT_EQ (page.topBarPath.getBounds(), juce::Rectangle<float> (0.5f, 0.5f, 499.0f, 15.0f));
    EXPECT_EQ (page.bottomBar.getPath().getBounds().getHeight(), 22.0f);
    page.setSize (500, 30);
    EXPECT_EQ (page.topBarPath.getBounds().getHeight(), 7.0f);

    struct Case
    {
        const char* stored;
        const char* shown;
    };
    const Case cases[] = { { "C:\\Samples\\Drums\\loop 1.wav", "loop 1.wav" },
                           { "/home/u/beats/kick.flac", "kick.flac" },
                           { "plain.aif", "plain.aif" },
                           { "", "" } };
    for (const auto& c : cases)
    {
        unitRecord().setProperty ("E_0_fname", juce::String (c.stored), nullptr);
        page.refresh();
        EXPECT_EQ (page.fileNameLabel.getText(), c.shown);
    }

    // The flags' shade (of the first unit's colour on every page).
    SlicerPointComp marker (0, 0.5f, page.waveDisplay->slicePoints);
    EXPECT_EQ (marker.normalColour, juce::Colour (0xff132b34));
}

TEST_F (WaveformPage, ASampleFileDroppedOnThePageLoadsTheBrowserSelection)
{
    juce::Component row;
    for (auto* description : { "samplefile", "slice", "Samplefile", "" })
    {
        const juce::DragAndDropTarget::SourceDetails drag (juce::var (description), &row, {});
        page.itemDropped (drag);
        page.waveDisplay->itemDropped (drag);
    }
    EXPECT_EQ (services.log.joinIntoString (", "), "loadBrowserSelection, loadBrowserSelection")
        << "the page and its wave display, for \"samplefile\" only";
}

} // namespace slicer_pages_tests
