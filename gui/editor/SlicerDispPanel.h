#pragma once

// The waveform page of one slicer unit and its pieces: the page with its bands, file label and
// zoom state; the wave display inside a viewport; the zoom strip (vertical travel zooms, the
// pointer's x scrolls) with its magnifier cursor; and the slice-point editor over the waveform,
// whose flags add, move and delete slice points and whose regions preview or drag out onto the
// step slots as slices.
//
// Message thread only.

#include "gui/editor/StandInPanels.h"
#include "gui/kit/ZvControlLooks.h"

#include <functional>
#include <memory>
#include <vector>

//==================================================================================================
/** Keeps a dragged marker inside a horizontal span at one fixed y; while a hold flag is set the
    marker keeps its x. A collapsed (zero-size) proposal passes untouched. */
class MyConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

    /** x: leftmost allowed x; width: the allowed span (rightmost x = x + width); y: forced y. */
    juce::Rectangle<int> allowedArea;
    bool holdLeft = false, holdRight = false;
};

class SlicerPointsPanel;

//==================================================================================================
/** One slice point: a one-pixel line with a flag at its top; the flag is the grip. */
class SlicerPointComp : public ZvGuiBase, public juce::SettableTooltipClient
{
public:
    SlicerPointComp (int index, float position, SlicerPointsPanel& ownerPanel);

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}

    /** Sets the constrainer's span from the neighbours' positions (at a press on the flag). */
    void computeDragLimits();

    int pointIndex;
    float pointPosition;
    juce::Path markerPath;
    juce::Rectangle<float> flagArea;
    bool highlighted = false;
    MyConstrainer constrainer;
    juce::Colour normalColour, highlightColour { 0xffffffff };
    SlicerPointsPanel& owner;
};

//==================================================================================================
/** The transparent layer over one unit's waveform that edits the unit's slice points, stored in
    "slicertree" > "unit<n>tree" > "sliceptree" as "E_slp1", "E_slp2" ... in ascending order. A
    reload from the tree never writes back; only an edit (add, move, delete) does, 30 ms after the
    last step of it.

    The markers are the panel's own copy of the record, so it follows the record: a change that is
    not its own write (a restore replacing the record, a sample import writing new points) marks
    the copy stale, and a stale copy is rebuilt from the record before it takes another edit and
    is never written back. */
class SlicerPointsPanel : public ZvGuiBase,
                          public juce::MultiTimer,
                          private juce::ValueTree::Listener,
                          private juce::AsyncUpdater
{
public:
    SlicerPointsPanel (ThumbnailSet& thumbs, int unit);
    ~SlicerPointsPanel() override;

    /** Binds to a root tree; the markers are rebuilt unless they already show this root's
        current record as it stands. */
    void setStateTree (juce::ValueTree root);
    /** Replaces the markers with the points the record holds now. */
    void rebuildPointComps();
    /** Rebuilds the markers if the record changed since they were read; true if it did. */
    bool reloadIfStale();
    bool isStale() const noexcept { return stale; }
    void addPointAt (const juce::MouseEvent&);
    void deletePoint (int index);
    void updateHover (const juce::MouseEvent&);
    void rebuildRegions();
    void clearHighlight();
    void writePointsToTree();

    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void timerCallback (int timerId) override;

    /** The index of the point whose region [start, end) lies under x (panel pixels; the last
        region ends at 1.0), -1 for none (left of the first point, or no points). */
    int regionAt (float x, float& start, float& end) const;
    /** The points as positions, in order. */
    std::vector<float> positions() const;

    static constexpr int hoverTimer = 0, writeTimer = 1, writeDelayMs = 30;

    ThumbnailSet& thumbnails;
    const int unitIndex;
    std::vector<std::unique_ptr<SlicerPointComp>> pointComps;
    juce::Array<juce::Rectangle<float>> regions;
    juce::Rectangle<float> flagStrip;
    juce::DrawablePath regionHighlight, guideLine;
    int hoverRegion = -1;
    bool overFlag = false;
    float positionScale = 1.0f;
    juce::ComponentDragger dragger;
    SlicerPointComp* draggedPoint = nullptr;
    juce::ValueTree stateTree;
    const juce::String keyPrefix { "E_" };

private:
    juce::ValueTree pointRecord() const;
    void renumber();
    void startDragOut (const juce::MouseEvent&);
    /** Whether `tree` is the record, or holds it on the path from the root. */
    bool isOnRecordPath (const juce::ValueTree& tree) const;
    void markStale();

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int) override;
    void valueTreeRedirected (juce::ValueTree&) override { markStale(); }
    void handleAsyncUpdate() override { reloadIfStale(); }

    /** The record the markers were read from, and whether it changed since. */
    juce::ValueTree shownRecord;
    bool stale = false, writing = false;
};

//==================================================================================================
/** Draws one unit's sample (or "No File Loaded") and carries the slice-point editor; a row of the
    sample browser dropped on it loads the browser's selection. */
class WaveDispPanel : public ZvGuiBase, public juce::DragAndDropTarget
{
public:
    WaveDispPanel (ThumbnailSet& thumbs, int unit);

    void setStateTree (juce::ValueTree root);
    void refresh() { repaint(); }
    void paint (juce::Graphics&) override;
    void resized() override;
    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDropped (const SourceDetails&) override;

    SlicerPointsPanel slicePoints;
    const int unitIndex;
    ThumbnailSet& thumbnails;
    juce::Colour textColour;
    juce::Rectangle<int> waveArea;
    juce::ValueTree stateTree;
};

/** The magnifier cursor for the display that shows `component`, rebuilt only when that display's
    scale differs from `cachedScale`. */
juce::MouseCursor getCursorForDisplayScale (juce::MouseCursor& cachedCursor, float& cachedScale, juce::Component& component);
/** A white magnifier of 24 x 24 design pixels at `scale`, hot spot near the ring's upper left. */
juce::MouseCursor renderCursorImage (float scale);

/** The zoom gesture shared by the zoom strip and the viewport: a hidden slider turns vertical
    travel into 0..1 (250 pixels for the whole range), kept from one drag to the next. */
struct ZoomDragHelper
{
    explicit ZoomDragHelper (juce::Component& host);
    void press (const juce::MouseEvent&);
    /** Drags the slider and tells the page; `maxZoom` is the zoom at the slider's top. */
    void drag (juce::Component& host, const juce::MouseEvent&, float maxZoom);

    juce::Slider dragSlider;
    juce::Rectangle<float> dragArea;
    juce::MouseCursor zoomCursor;
    float cursorScale = 0.0f;
};

/** The strip along the bottom of the view: its thumb shows the visible part of the waveform;
    dragging it up or down zooms, its x scrolls. */
class MyScrollBar : public juce::ScrollBar
{
public:
    MyScrollBar();
    ~MyScrollBar() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    juce::SharedResourcePointer<ZvCLAF_Scrollbar> look;
    ZoomDragHelper zoom;
    juce::Slider& dragSlider = zoom.dragSlider;
};

/** Shows the wave display; its wheel neither scrolls nor zooms. A drag on it (or on its own
    horizontal scroll bar) zooms up to 16 times. */
class MyViewport : public juce::Viewport
{
public:
    MyViewport();
    ~MyViewport() override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}
    void visibleAreaChanged (const juce::Rectangle<int>&) override {}

    ZoomDragHelper zoom;
    juce::Slider& dragSlider = zoom.dragSlider;
};

//==================================================================================================
/** The waveform page of one slicer unit: top, middle and bottom bands in shades of the unit's
    colour, the wave display in a viewport, the zoom strip and the file name. Its zoom and view
    position live in the unit's record as "zoomf" (1..64) and "dispxf" (0..1). A row of the sample
    browser (the drag description "samplefile") dropped on it loads the browser's selected file
    into the unit the unit selector shows. */
class SlicerDispPanel : public ZvGuiBase, public juce::DragAndDropTarget, private juce::ChangeListener
{
public:
    SlicerDispPanel (ThumbnailSet& thumbs, int unit);
    ~SlicerDispPanel() override;

    void setStateTree (juce::ValueTree root);
    void refresh();
    void setZoomAndScroll (float zoom, float x);
    void applyZoom();

    void paint (juce::Graphics&) override;
    void resized() override;
    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDropped (const SourceDetails&) override;

    /** A "samplefile" drop on `target` makes the editor above it load the browser's selection;
        any other description does nothing. */
    static void loadDroppedSampleFile (juce::Component& target, const SourceDetails&);
    /** Replaces the editor's loading for tests; an empty function restores it. */
    static std::function<void (juce::Component& editor)>& browserLoadOverride();

    const int unitIndex;
    ThumbnailSet& thumbnails;
    float zoomFactor = 1.0f, viewPosition = 0.0f, viewWidth = 0.0f;
    juce::Rectangle<int> contentArea;
    juce::Path waveAreaPath, topBarPath;
    juce::DrawablePath bottomBar;
    juce::Colour backgroundColour, barColour;
    juce::SharedResourcePointer<ZvCLAF_Base> labelLook;
    std::unique_ptr<WaveDispPanel> waveDisplay;
    MyViewport viewport;
    MyScrollBar zoomStrip;
    juce::Label fileNameLabel;
    juce::ValueTree stateTree;

private:
    juce::ValueTree unitRecord() const;
    /** The unit's waveform changed (a sample loaded, or reloaded with a state): show it and its name. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override { refresh(); }
};
