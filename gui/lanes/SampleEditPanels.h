#pragma once

// The start/end editor of a step's slice (or, in grid mode, of a grid track's slice): the slice's
// waveform at a zoom of 1 to 64 times the window width, with a start marker "S" and an end marker
// "E" whose positions are fractions 0..1 of the slice. Dragging a marker writes both fractions
// into the state tree 30 ms after the last movement, at the release, or when the editor closes
// with a write still waiting. The content of a call-out box, which owns it.
//
// Message thread only.

#include "gui/lanes/SlicerDispPanel.h"

class SamplerSampleEditPanel;

//==================================================================================================
/** One marker: a one-pixel line on its outer edge (left for the start marker, right for the end
    marker) under a labelled flag; a press on the upper part of it (the grab area) drags it. */
class SampleStrtEndPointComp : public ZvGuiBase
{
public:
    SampleStrtEndPointComp (int index, float position, SamplerSampleEditPanel& ownerPanel);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The span the marker's left edge may take while dragged: the start marker stays wholly left
        of the end marker, the end marker right of the start marker and inside the panel. */
    void computeDragLimits();

    const int markerIndex; // 0 start, 1 end
    float position;        // fraction 0..1 of the slice
    juce::Path markerShape, labelOutline;
    juce::Rectangle<float> grabArea;
    bool highlighted = false;
    MyConstrainer constrainer;
    juce::Colour normalColour { 0xffcccccc }, highlightColour { 0xffffffff };
    SamplerSampleEditPanel& owner;
};

//==================================================================================================
/** The waveform panel inside the editor's viewport. It reads the slice and the markers once, at
    construction, and writes the markers back:
    - step mode: "stepmodetree", the step's slice "B_A_" + U + "_" + (100 + step) + "_slp1" /
      "_slp2" / "_slu" and its markers "B_B_" + U + "_" + (100 + step) + "_a" / "_b";
    - grid mode: "gridtree" > "gridtrksettingtree" > "trktree" + (track + 1), the slice
      "D_" + T + "_slp1" / "_slp2" / "_slu" and the markers "F_" + T + "_a" / "_b".
    A slice is shown only when its slot is 0..7 with a thumbnail and its start and end are at
    least 0; the markers are read clamped to 0..1. After each write in step mode the opener gets
    command 1001; grid mode posts nothing. */
class SamplerSampleEditPanel : public ZvGuiBase, public juce::MultiTimer
{
public:
    SamplerSampleEditPanel (int unitIndex, juce::ValueTree root, ThumbnailSet& thumbnails, bool stepMode, int stepIndex);
    ~SamplerSampleEditPanel() override;

    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void timerCallback (int timerId) override;

    /** Writes both markers into the mode's tree (when it exists), clamped to 0..1, and in step
        mode tells the opener. */
    void writeStartEnd();
    /** Writes now when a drag's write is still waiting; nothing otherwise. */
    void flushPendingWrite();
    /** The tree the keys live in, for the mode (invalid when the root lacks it). */
    juce::ValueTree modeTree() const;
    /** Whether a slice is shown (else "Empty"). */
    bool showsSlice() const;

    /** The waveform: the slot's unit colour made brighter(0.3). */
    juce::Colour waveformColour() const;
    static constexpr juce::uint32 emptyTextArgb = 0xff4a4a4a;

    static constexpr int writeTimer = 1, writeDelayMs = 30;

    const int unitIndex, stepIndex;
    int sampleSlot = 0;
    float inverseWidth = 1.0f;
    const bool stepMode;
    float sliceStart = -1.0f, sliceEnd = -1.0f;
    ThumbnailSet& thumbnails;
    juce::ValueTree stateTree;
    /** The slice's and the markers' keys for the mode. */
    struct Keys
    {
        juce::Identifier sliceStart, sliceEnd, sliceUnit, markerStart, markerEnd;
    } keys;
    juce::ComponentDragger dragger;
    std::array<std::unique_ptr<SampleStrtEndPointComp>, 2> markers;
    SampleStrtEndPointComp* draggedMarker = nullptr;
    /** Holds the wheel's zoom (0..1, skewed), which the wheel moves 0.15 of the range a notch. */
    ZoomDragHelper wheelZoom { *this };

private:
    void paintEmpty (juce::Graphics&, juce::Rectangle<float> area);
    void paintWaveform (juce::Graphics&, juce::Rectangle<float> area);
};

//==================================================================================================
/** The bar under the waveform: the waveform page's zoom strip, its thumb showing the visible part
    of the zoomed waveform; a drag on it zooms this editor (up, 250 pixels for 1 to 64 times) and
    scrolls it (its x over the window). */
class MyScrollBar2 : public MyScrollBar
{
public:
    void mouseDrag (const juce::MouseEvent&) override;
};

//==================================================================================================
/** The editor: a viewport over the waveform panel, the scroll bar along its bottom, the zoom and
    the view position. Built by the opener with itself as command target; the target gets 1001
    after each step-mode write and 1000 when the editor goes (after a waiting write is made). */
class SampleEditMainPanel : public juce::Component, public juce::Timer
{
public:
    SampleEditMainPanel (juce::Component* commandTarget, int unitIndex, juce::ValueTree root, ThumbnailSet& thumbnails, bool stepMode,
                         int stepIndex);
    ~SampleEditMainPanel() override;

    void resized() override;
    void timerCallback() override;
    /** Sizes the waveform panel for the zoom, scrolls to the view position and mirrors the
        viewport's range in the scroll bar. */
    void updateZoomLayout();
    /** A zoom gesture: the zoom factor and the pointer's x in this panel (the view position as
        a fraction of the width); the layout follows 5 ms later, once for a burst. */
    void zoomTo (float zoom, float x);
    /** Posts `commandId` to the command target while it exists. */
    void postToTarget (int commandId);

    static constexpr int layoutDelayMs = 5;
    static constexpr float maxContentWidths = 64.0f;

    juce::Viewport viewport;
    SamplerSampleEditPanel editPanel;
    float zoomFactor = 1.0f, viewProportion = 0.0f, panelWidth = 0.0f;
    int contentX = 0, contentY = 0, layoutWidth = 0, layoutHeight = 0;
    MyScrollBar2 scrollBar;
    juce::Component::SafePointer<juce::Component> commandTarget;
};
