/*
 * Shows one slicer unit's waveform and lets a drag zoom and scroll it by widening the display
 * inside a viewport. A drag moves a hidden slider in ZoomDragHelper, which looks up the enclosing
 * page and calls setZoomAndScroll; that stores zoom and position in the unit's record and ends in
 * applyZoom, which sizes the display and copies the visible range to the zoom strip. A new state
 * tree goes the other way, from the record into the fields, then through resized to applyZoom.
 * Layout must come before the first drag, because resized sets the view width and the drag areas.
 */
#include "gui/lanes/SlicerDispPanel.h"

#include "gui/kit/EditorServices.h"
#include "model/StateKeys.h"

#include <cmath>

//==================================================================================================
WaveDispPanel::WaveDispPanel (EditorServices& editorServices, int unit)
    : services (editorServices), slicePoints (editorServices, unit), unitIndex (unit), thumbnails (editorServices.getThumbnails())
{
    // The unit is clamped to 0..7 for the lookup, so 9 would take the last colour, while unitIndex
    // keeps the number as given.
    textColour = palette->unitColours[(size_t) juce::jlimit (0, 7, unit)];
    addAndMakeVisible (slicePoints);
}

void WaveDispPanel::setStateTree (juce::ValueTree root)
{
    stateTree = root;
    slicePoints.setStateTree (root);
}

void WaveDispPanel::resized()
{
    // The slice editor covers the whole component, but the waveform starts 12 pixels lower. A
    // component under 12 pixels high gets an empty wave area, not a negative one.
    slicePoints.setBounds (getLocalBounds());
    waveArea = { 0, 12, getWidth(), juce::jmax (getHeight() - 12, 0) };
}

void WaveDispPanel::paint (juce::Graphics& g)
{
    auto* thumb = thumbnails[(size_t) juce::jlimit (0, 7, unitIndex)].get();
    // The unit's slot may hold no thumbnail, or one without channels; both end here with the text
    // in place of a waveform.
    if (thumb == nullptr || thumb->getNumChannels() == 0)
    {
        g.setColour (textColour);
        // The text is a quarter of the wave area high in whole points: 90 pixels give 22. The
        // lower bound of 0.1 keeps a collapsed area from asking for a font of zero height.
        const auto points = (float) (int) (0.25f * (float) waveArea.getHeight());
        g.setFont (juce::Font ("Medium", "Bold", 10.0f).withPointHeight (juce::jmax (points, 0.1f)));
        g.drawFittedText ("No File Loaded", waveArea, juce::Justification::centred, 1);
        return;
    }
    g.setColour (palette->unitColours[(size_t) juce::jlimit (0, 7, unitIndex)]);
    // A margin of five percent stays free above and below: an area 100 pixels high draws the
    // channels in the middle 90. The whole sample is fitted to the component's width, so a wider
    // component is what makes the zoom.
    const int t = (int) (0.05f * (float) waveArea.getHeight());
    thumb->drawChannels (g, { 0, waveArea.getY() + t, juce::jmax (getWidth(), 0), juce::jmax (waveArea.getHeight() - 2 * t, 0) }, 0.0,
                         thumb->getTotalLength(), 1.0f);
}

void WaveDispPanel::itemDropped (const SourceDetails& details)
{
    SlicerDispPanel::loadDroppedSampleFile (services, details);
}

//==================================================================================================
juce::MouseCursor renderCursorImage (float scale)
{
    // The image is drawn at the display's own pixel size, 48 x 48 at scale 2, and never smaller
    // than one pixel, since an image needs a size above zero.
    const int n = juce::jmax (1, (int) (24.0f * scale));
    juce::Image image (juce::Image::ARGB, n, n, true);
    {
        juce::Graphics g (image);
        juce::Path icon;
        icon.addEllipse (9.5f - 6.5f, 9.5f - 6.5f, 13.0f, 13.0f);
        icon.addEllipse (9.5f - 4.5f, 9.5f - 4.5f, 9.0f, 9.0f);
        // Even-odd filling leaves the inner circle empty, so the two ellipses of 13 and 9 pixels
        // make a ring 2 pixels thick.
        icon.setUsingNonZeroWinding (false);
        juce::Path handleLine;
        handleLine.startNewSubPath (14.2f, 14.2f);
        handleLine.lineTo (20.5f, 20.5f);
        juce::Path handle;
        juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (handle, handleLine);
        g.setColour (juce::Colours::white);
        const auto fit = juce::AffineTransform::scale (24.0f * scale / 24.0f);
        g.fillPath (icon, fit);
        g.fillPath (handle, fit);
    }
    // The image counts as unscaled here, so the hot spot is given in its pixels and has to grow
    // with it: (4, 4) at scale 1, (8, 8) at scale 2.
    return juce::MouseCursor (juce::ScaledImage (image, 1.0), { (int) (4.0f * scale), (int) (4.0f * scale) });
}

juce::MouseCursor getCursorForDisplayScale (juce::MouseCursor& cachedCursor, float& cachedScale, juce::Component& component)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForRect (component.getScreenBounds());
    if (display == nullptr)
        display = displays.getPrimaryDisplay();
    const float scale = display != nullptr ? (float) display->scale : 1.0f;
    // The cached scale starts at 0 in ZoomDragHelper, which no real display has, so the first call
    // draws the cursor and later ones reuse it until the component moves to a display of another
    // scale.
    if (scale != cachedScale)
    {
        cachedScale = scale;
        cachedCursor = renderCursorImage (scale);
    }
    return cachedCursor;
}

//==================================================================================================
ZoomDragHelper::ZoomDragHelper (juce::Component& host)
{
    // The slider is never seen and takes no clicks itself; press and follow hand it the owner's
    // mouse events. It serves for its drag arithmetic and for holding the value between drags.
    dragSlider.setSliderStyle (juce::Slider::LinearVertical);
    dragSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    dragSlider.setRange (0.0, 1.0, 0.0);
    dragSlider.setValue (0.0, juce::sendNotificationAsync);
    dragSlider.setSkewFactor (0.9, false);
    // Without snapping, a drag continues from the present value; with it, each new press would
    // throw the zoom to the height of the pointer.
    dragSlider.setSliderSnapsToMousePosition (false);
    dragSlider.setInterceptsMouseClicks (false, false);
    host.addChildComponent (dragSlider);
    dragSlider.setVisible (false);
}

void ZoomDragHelper::press (const juce::MouseEvent& e)
{
    // The slider measures a drag from the point and value it notes on mouse down, so this has to
    // come before drag.
    dragSlider.mouseDown (e);
}

void ZoomDragHelper::drag (juce::Component& host, const juce::MouseEvent& e, float maxZoom)
{
    // The order matters: follow moves the slider first and zoomFor then reads the new value. Half
    // way up, a maximum of 64 gives 1 + 63 * 0.5 = 32.5. Outside a SlicerDispPanel nothing happens
    // and the slider stays put.
    auto* page = host.findParentComponentOfClass<SlicerDispPanel>();
    if (page != nullptr && follow (e))
        page->setZoomAndScroll (zoomFor (maxZoom), e.position.x);
}

bool ZoomDragHelper::follow (const juce::MouseEvent& e)
{
    // Written as a negation so that a width that is not a number is refused too. The area is empty
    // until the page has been laid out.
    if (! (dragArea.getWidth() > 1.0f))
        return false;
    dragSlider.mouseDrag (e);
    return true;
}

MyScrollBar::MyScrollBar() : juce::ScrollBar (false), zoom (*this)
{
    setLookAndFeel (&look.get());
}

MyScrollBar::~MyScrollBar()
{
    // The look is a member and goes before the ScrollBar base does, so the base must let go of it
    // here.
    setLookAndFeel (nullptr);
}

void MyScrollBar::mouseEnter (const juce::MouseEvent&)
{
    setMouseCursor (getCursorForDisplayScale (zoom.zoomCursor, zoom.cursorScale, *this));
}

void MyScrollBar::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void MyScrollBar::mouseDown (const juce::MouseEvent& e)
{
    // The base class is not called, here or in mouseDrag, so the usual dragging of the thumb is
    // replaced by the zoom gesture.
    zoom.press (e);
}

void MyScrollBar::mouseDrag (const juce::MouseEvent& e)
{
    zoom.drag (*this, e, 64.0f);
}

MyViewport::MyViewport() : zoom (*this)
{
    // The bar is a child and would keep its mouse events to itself; as its listener, the viewport
    // runs the same handlers for a drag on the bar.
    getHorizontalScrollBar().addMouseListener (this, false);
}

MyViewport::~MyViewport()
{
    getHorizontalScrollBar().removeMouseListener (this);
}

void MyViewport::mouseEnter (const juce::MouseEvent&)
{
    getHorizontalScrollBar().setMouseCursor (getCursorForDisplayScale (zoom.zoomCursor, zoom.cursorScale, *this));
}

void MyViewport::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void MyViewport::mouseDown (const juce::MouseEvent& e)
{
    zoom.press (e);
}

void MyViewport::mouseDrag (const juce::MouseEvent& e)
{
    // This helper is separate from the strip's, so each keeps its own slider value, and half way
    // up this one gives 8.5 where the strip gives 32.5.
    zoom.drag (*this, e, 16.0f);
}

//==================================================================================================
void SlicerDispPanel::loadDroppedSampleFile (EditorServices& services, const SourceDetails& details)
{
    // A drag that a state restore overtook loads nothing into the restored state.
    if (details.description.toString() == "samplefile" && ! services.refusesDrop())
        services.loadBrowserSelection();
}

SlicerDispPanel::SlicerDispPanel (EditorServices& editorServices, int unit)
    : services (editorServices), unitIndex (unit), thumbnails (editorServices.getThumbnails())
{
    const auto unitColour = palette->unitColours[(size_t) juce::jlimit (0, 7, unit)];
    backgroundColour = slicer_disp::scaled (unitColour, 0.43478262f);
    barColour = slicer_disp::scaled (unitColour, 0.6666667f);

    bottomBar.setFill (barColour);
    bottomBar.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (bottomBar);

    addAndMakeVisible (viewport);
    waveDisplay = std::make_unique<WaveDispPanel> (editorServices, unit);
    // The viewport is told not to delete the display, which waveDisplay owns.
    viewport.setViewedComponent (waveDisplay.get(), false);
    viewport.setScrollBarsShown (false, false, false, false);
    auto& bar = viewport.getHorizontalScrollBar();
    bar.setAutoHide (true);
    bar.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0x33ffffff));
    bar.setColour (juce::ScrollBar::backgroundColourId, juce::Colour (0x00000000));
    bar.setColour (juce::ScrollBar::trackColourId, juce::Colour (0x00000000));

    addAndMakeVisible (zoomStrip);
    zoomStrip.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0x60000000));
    zoomStrip.setAutoHide (false);

    addAndMakeVisible (fileNameLabel);
    fileNameLabel.setJustificationType (juce::Justification::centredRight);
    fileNameLabel.setEditable (false, false, false);
    fileNameLabel.setColour (juce::Label::textColourId, slicer_disp::lifted (unitColour, 0.5f));
    fileNameLabel.getProperties().set (ZvStyle::fontsizeKey, 0.53);
    fileNameLabel.getProperties().set (ZvStyle::fontfaceKey, "Regular");
    fileNameLabel.setLookAndFeel (&labelLook.get());
    fileNameLabel.setFont (juce::Font (12.0f));

    // A change message from the thumbnail leads to refresh, which renews both the file name and
    // the drawing.
    if (auto* thumb = thumbnails[(size_t) juce::jlimit (0, 7, unit)].get())
        thumb->addChangeListener (this);
}

SlicerDispPanel::~SlicerDispPanel()
{
    // Same slot and same clamping as in the constructor, so the listener is taken off the
    // thumbnail it was added to.
    if (auto* thumb = thumbnails[(size_t) juce::jlimit (0, 7, unitIndex)].get())
        thumb->removeChangeListener (this);
    // The viewport lets go of the display before it is deleted, so it is never left with a
    // dangling content component.
    viewport.setViewedComponent (nullptr, false);
    waveDisplay.reset();
    fileNameLabel.setLookAndFeel (nullptr);
}

juce::ValueTree SlicerDispPanel::unitRecord() const
{
    return slicer_disp::unitRecordOf (stateTree, unitIndex);
}

void SlicerDispPanel::setStateTree (juce::ValueTree root)
{
    stateTree = root;
    if (waveDisplay != nullptr)
        waveDisplay->setStateTree (root);
    const auto record = unitRecord();
    const auto zoom = slicer_disp::storedNumber (record.getProperty (StateKeys::Slicer::zoom), StateKeys::Slicer::zoomDefault);
    const auto position =
        slicer_disp::storedNumber (record.getProperty (StateKeys::Slicer::viewPosition), StateKeys::Slicer::viewPositionDefault);
    // The finite test is needed beside the limits: a NaN fails both comparisons of jlimit and
    // would pass through into the layout. The corrected values stay in the fields and are not
    // written back to the record.
    zoomFactor = std::isfinite (zoom) ? (float) juce::jlimit (1.0, 64.0, zoom) : 1.0f;
    viewPosition = std::isfinite (position) ? (float) juce::jlimit (0.0, 1.0, position) : 0.0f;
    refresh();
    resized();
}

void SlicerDispPanel::refresh()
{
    const auto path = unitRecord().getProperty (StateKeys::Slicer::fileName).toString();
    // The name after the last separator of either kind: a stored path may come from Windows.
    const int cut = juce::jmax (path.lastIndexOfChar ('\\'), path.lastIndexOfChar ('/'));
    // With no separator both searches give -1, so the whole text is shown. For "kits/snare.wav"
    // the cut is 4 and the label reads "snare.wav".
    fileNameLabel.setText (path.substring (cut + 1), juce::dontSendNotification);
    if (waveDisplay != nullptr)
        waveDisplay->refresh();
}

void SlicerDispPanel::setZoomAndScroll (float zoom, float x)
{
    // Kept in range before storing: the view shows no more than 64 widths and nothing beyond its
    // ends, so a stored value outside would only disagree with what is shown.
    viewPosition = juce::jlimit (0.0f, 1.0f, x / juce::jmax (viewWidth, 1.0f));
    // The position above is the pointer's share of the view: x = 150 in a view 600 wide gives
    // 0.25. An infinite or NaN zoom falls back to 1, and a NaN position to 0.
    zoomFactor = std::isfinite (zoom) ? juce::jlimit (1.0f, 64.0f, zoom) : 1.0f;
    if (! std::isfinite (viewPosition))
        viewPosition = 0.0f;
    // Without a record the view still changes but nothing is kept. The null undo manager keeps
    // zooming out of the undo history.
    auto record = unitRecord();
    if (record.isValid())
    {
        record.setProperty (StateKeys::Slicer::zoom, (double) zoomFactor, nullptr);
        record.setProperty (StateKeys::Slicer::viewPosition, (double) viewPosition, nullptr);
    }
    applyZoom();
}

void SlicerDispPanel::applyZoom()
{
    if (waveDisplay == nullptr)
        return;
    // A view 600 wide at zoom 4 gets a display of 2400. It is never narrower than the view, so the
    // waveform fills it at zoom 1.
    const int vw = viewport.getWidth(), vh = viewport.getHeight();
    const int scaledWidth = (int) ((float) vw * zoomFactor);
    const int contentWidth = scaledWidth < vw ? vw : juce::jmin (scaledWidth, (int) ((float) vw * 64.0f));
    waveDisplay->setBounds (contentArea.getX(), contentArea.getY(), juce::jmax (contentWidth, 0), contentArea.getHeight());
    // The position is a share of the hidden width, so 1 shows the very end: 0.25 * (2400 - 600)
    // puts the left edge at 450. The display must have its new width first, because the viewport
    // limits the position to its content.
    viewport.setViewPosition (juce::jmax (0, juce::roundToInt (viewPosition * (float) (contentWidth - vw))), 0);

    zoomStrip.setBounds (0, vh - 10, vw, 11);
    const auto& bar = viewport.getHorizontalScrollBar();
    // The limits go first, because setCurrentRange fits the range into them. Nothing is notified,
    // as the strip only mirrors what the viewport shows.
    if (zoomStrip.getRangeLimit() != bar.getRangeLimit())
        zoomStrip.setRangeLimits (bar.getRangeLimit(), juce::dontSendNotification);
    zoomStrip.setCurrentRange (bar.getCurrentRange(), juce::dontSendNotification);
}

void SlicerDispPanel::paint (juce::Graphics& g)
{
    // The bottom band is missing here because it is a child component that draws itself.
    g.setColour (backgroundColour);
    g.fillPath (waveAreaPath);
    g.setColour (barColour);
    g.fillPath (topBarPath);
}

void SlicerDispPanel::resized()
{
    // A short page serves the bottom band first, then the top, then the middle: at h = 30 they get
    // 22, 8 and 0. At h = 200 they get 22, 15 and 163.
    const float w = (float) juce::jmax (getWidth() - 1, 0), h = (float) juce::jmax (getHeight() - 1, 0);
    const float bottomH = juce::jmin (h, 22.0f);
    const float topH = juce::jmin (h - bottomH, 15.0f);
    const float midH = h - bottomH - topH;

    topBarPath.clear();
    topBarPath.addRectangle (0.5f, 0.5f, w, topH);
    waveAreaPath.clear();
    waveAreaPath.addRectangle (0.5f, 0.5f + topH, w, midH);
    const float bottomTop = 0.5f + topH + midH;
    juce::Path bottom;
    bottom.addRectangle (0.5f, bottomTop, w, bottomH);
    bottomBar.setPath (bottom);

    const float m = juce::jmax (0.03f * midH, 1.0f);
    const juce::Rectangle<int> view (1, juce::roundToInt (0.5f + topH + m), juce::roundToInt (juce::jmax (w - 1.0f, 0.0f)),
                                     juce::roundToInt (juce::jmax (midH - 2.0f * m, 0.0f)));
    viewWidth = (float) view.getWidth();
    // The viewport reaches up to y = 1, over the top band, and two pixels past the inset view;
    // only the horizontal inset and the lower edge come from that view.
    contentArea = { view.getX(), 1, view.getWidth(), juce::jmax (view.getBottom() + 2 - 1, 0) };
    viewport.setBounds (contentArea);
    const juce::Rectangle<float> drag ((float) view.getX(), 1.0f, (float) view.getWidth(), (float) contentArea.getHeight());
    zoomStrip.zoom.dragArea = drag;
    viewport.zoom.dragArea = drag;

    const float labelW = 0.2f * w;
    fileNameLabel.setBounds (
        juce::Rectangle<float> (0.5f + w - labelW + 0.05f * labelW, bottomTop + 0.1f * bottomH, 0.9f * labelW, 0.8f * bottomH)
            .toNearestInt());
    // Last, since it reads the viewport's new size and contentArea.
    applyZoom();
}

void SlicerDispPanel::itemDropped (const SourceDetails& details)
{
    loadDroppedSampleFile (services, details);
}
