#pragma once

// The waveform page of one slicer unit and its pieces: the page with its bands, file label and
// zoom state; the wave display inside a viewport, which carries the slice-point editor; and the
// zoom strip (vertical travel zooms, the pointer's x scrolls) with its magnifier cursor.
//
// Message thread only.

#include "gui/step/SlicerPointsPanel.h"

#include <memory>

//==================================================================================================
/** Draws one unit's sample (or "No File Loaded") and carries the slice-point editor; a row of the
    sample browser dropped on it loads the browser's selection. */
class WaveDispPanel : public ZvGuiBase, public juce::DragAndDropTarget
{
public:
    WaveDispPanel (EditorServices& services, int unit);

    void setStateTree (juce::ValueTree root);
    void refresh() { repaint(); }
    void paint (juce::Graphics&) override;
    void resized() override;
    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDropped (const SourceDetails&) override;

    EditorServices& services;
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
    /** Drags the slider when the drag area is wider than a pixel; returns whether it did. */
    bool follow (const juce::MouseEvent&);
    /** The zoom of the slider's value, 1 at its bottom and `maxZoom` at its top. */
    float zoomFor (float maxZoom) const { return 1.0f + (maxZoom - 1.0f) * (float) dragSlider.getValue(); }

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
    SlicerDispPanel (EditorServices& services, int unit);
    ~SlicerDispPanel() override;

    void setStateTree (juce::ValueTree root);
    void refresh();
    void setZoomAndScroll (float zoom, float x);
    void applyZoom();

    void paint (juce::Graphics&) override;
    void resized() override;
    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDropped (const SourceDetails&) override;

    /** A "samplefile" drop loads the browser's selection (EditorServices::loadBrowserSelection);
        any other description does nothing. */
    static void loadDroppedSampleFile (EditorServices&, const SourceDetails&);

    EditorServices& services;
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
