#pragma once

// The slice-point editor over one slicer unit's waveform: the flags that add, move and delete
// slice points, and the regions between them that preview or drag out onto the step slots as
// slices; and the constraint that keeps a dragged marker in its span.
//
// Message thread only.

#include "core/ThumbnailSet.h"
#include "gui/kit/ZvControlLooks.h"

#include <functional>
#include <memory>
#include <vector>

/** Colour and value helpers of the waveform page and its slice-point editor. */
namespace slicer_disp
{
/** Red, green and blue each multiplied by k and truncated; alpha kept. */
juce::Colour scaled (juce::Colour c, float k);
/** Red, green and blue each moved towards white: 255 - (255 - c) x k, truncated; alpha kept. */
juce::Colour lifted (juce::Colour c, float k);
/** The number a stored value's text reads as (text that is no number reads as 0). */
double storedNumber (const juce::var& v, double fallback);
juce::ValueTree unitRecordOf (const juce::ValueTree& root, int unit);
}

//==================================================================================================
/** Keeps a dragged marker inside a horizontal span at one fixed y; while a hold flag is set the
    marker keeps its x. A collapsed (zero-size) proposal passes untouched. */
class MyConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous, const juce::Rectangle<int>& limits,
                      bool isStretchingTop, bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight) override;

    /** x: leftmost allowed x; width: the allowed span (rightmost x = x + width); y: forced y. */
    juce::Rectangle<int> allowedArea;
    bool holdLeft = false, holdRight = false;
};

class EditorServices;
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
    "slicertree" > "unit<n>tree" > "sliceptree" as "E_slp1", "E_slp2" ... (StateKeys::Slicer) in ascending order. A
    reload from the tree never writes back; only an edit (add, move, delete) does, 30 ms after the
    last step of it.

    The markers are the panel's own copy of the record, so it follows the record: a change that is
    not its own write (a restore replacing the record, a sample import writing new points) marks
    the copy stale, and a stale copy is rebuilt from the record before it takes another edit and
    is never written back. */
class SlicerPointsPanel : public ZvGuiBase, public juce::MultiTimer, private juce::ValueTree::Listener, private juce::AsyncUpdater
{
public:
    /** A left press below the flags previews its region through `services`. */
    SlicerPointsPanel (EditorServices& services, int unit);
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

    EditorServices& services;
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
