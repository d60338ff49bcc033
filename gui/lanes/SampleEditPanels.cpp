/*
 * Shows one sample slice as a waveform with a start and an end marker that can be dragged, inside
 * a horizontally zoomable view. The markers receive the mouse themselves and pass each event on to
 * the edit panel, whose dragger moves whichever marker is set as draggedMarker. A move updates
 * that marker's position, a fraction of the panel width, and starts a delayed write to the state
 * tree. Wheel and scroll bar drags go to the main panel's zoomTo, which lays the content out again
 * after a delay of its own. The opener hears of step edits and of the close through posted command
 * messages.
 */
#include "gui/lanes/SampleEditPanels.h"

#include "model/StateKeys.h"

#include <cmath>

namespace sample_edit
{
/** A stored number, or `fallback` when it is not a finite one. */
static double storedNumber (const juce::ValueTree& tree, const juce::Identifier& key, double fallback)
{
    const auto v = slicer_disp::storedNumber (tree.getProperty (key, fallback), fallback);
    // juce::jlimit lets a NaN through, so without this test a broken property could reach the
    // marker positions and their pixel bounds.
    return std::isfinite (v) ? v : fallback;
}
}

//==================================================================================================
SampleStrtEndPointComp::SampleStrtEndPointComp (int index, float startPosition, SamplerSampleEditPanel& ownerPanel)
    : markerIndex (index), position (startPosition), owner (ownerPanel)
{}

// The one-pixel line sits on the marker's outer edge, left for S and right for E, because that
// edge is the position it stands for. For a height of 101, H is 100, the flag is 9 high and the
// grab area 18.
void SampleStrtEndPointComp::resized()
{
    const float mw = (float) getWidth(), mh = (float) getHeight();
    const float top = juce::jmin (mh, 1.0f);
    const float H = mh - top;
    const float flagHeight = 0.09f * H;

    markerShape.clear();
    // The line and the flag overlap at the top; even-odd filling would leave a hole there.
    markerShape.setUsingNonZeroWinding (true);
    markerShape.addRectangle (markerIndex == 1 ? mw - 1.0f : 0.0f, top, 1.0f, H);
    markerShape.addRectangle (0.0f, top, mw, flagHeight);
    grabArea = { 0.0f, top, mw, 0.17f * H + 1.0f };

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (juce::Font ("SemiBold", 1.1f * flagHeight, juce::Font::bold), markerIndex == 0 ? "S" : "E", 0.0f, top, mw,
                          flagHeight, juce::Justification::centred, 1, 0.9f);
    labelOutline.clear();
    glyphs.createPath (labelOutline);
    labelOutline.setUsingNonZeroWinding (true);

    const int vertical = juce::roundToInt (mh / 2.0f), horizontal = juce::roundToInt (mw / 2.0f);
    constrainer.setMinimumOnscreenAmounts (vertical, horizontal, vertical, horizontal);
}

void SampleStrtEndPointComp::paint (juce::Graphics& g)
{
    g.setColour (highlighted ? highlightColour : normalColour);
    g.fillPath (markerShape);
    g.setColour (juce::Colour (0xff000000));
    g.fillPath (labelOutline);
}

// The resize cursor appears just over the grab area, which is also where a press starts a drag.
void SampleStrtEndPointComp::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (grabArea.contains (e.position) ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
}

void SampleStrtEndPointComp::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void SampleStrtEndPointComp::mouseExit (const juce::MouseEvent&)
{
    if (! isMouseOverOrDragging())
        repaint();
    setMouseCursor (juce::MouseCursor::NormalCursor);
    // With no marker set, the panel's mouseDown and mouseDrag do nothing.
    owner.draggedMarker = nullptr;
}

// Both limits are x values for this marker's left edge, chosen so that the markers may touch but
// not cross. In an owner 400 wide with markers 10 wide at 0 and 390, the start marker gets 0 to
// 380 and the end marker 10 to 390.
void SampleStrtEndPointComp::computeDragLimits()
{
    const int mw = getWidth();
    const auto& start = *owner.markers[0];
    const auto& end = *owner.markers[1];
    const int lower = markerIndex == 0 ? 0 : start.getX() + mw;
    const int upper = markerIndex == 0 ? end.getX() + end.getWidth() - 2 * mw : owner.getWidth() - mw;
    // If the markers already overlap, upper is below lower; starting from the smaller one gives a
    // width of zero instead of a negative one.
    const int from = juce::jmin (lower, upper);
    constrainer.allowedArea = { from, getY(), upper - from, getHeight() };
}

void SampleStrtEndPointComp::mouseDown (const juce::MouseEvent& e)
{
    highlighted = false;
    if (e.mods.isRightButtonDown())
        return;
    if (grabArea.contains (e.position))
    {
        // Computed at each press because the other marker may have moved since the last drag.
        computeDragLimits();
        // Must be set before the press is forwarded, since the panel starts its dragger just for a
        // marker it finds here.
        owner.draggedMarker = this;
        owner.mouseDown (e.getEventRelativeTo (&owner));
        highlighted = true;
    }
    else
    {
        owner.draggedMarker = nullptr;
        owner.mouseDown (e.getEventRelativeTo (&owner));
    }
    repaint();
}

void SampleStrtEndPointComp::mouseDrag (const juce::MouseEvent& e)
{
    owner.mouseDrag (e.getEventRelativeTo (&owner));
}

void SampleStrtEndPointComp::mouseUp (const juce::MouseEvent& e)
{
    // Can be cleared before the panel sees the release, because the write there takes the
    // positions of both markers and not the dragged one.
    owner.draggedMarker = nullptr;
    owner.mouseUp (e.getEventRelativeTo (&owner));
    highlighted = false;
    repaint();
}

//==================================================================================================
SamplerSampleEditPanel::SamplerSampleEditPanel (int unit, juce::ValueTree root, ThumbnailSet& thumbs, bool step, int stepNumber)
    : unitIndex (unit), stepIndex (stepNumber), stepMode (step), thumbnails (thumbs), stateTree (root)
{
    for (int i = 0; i < 2; ++i)
    {
        // The initial positions are 0 and 1, so the markers span the full width if no valid slice
        // is found below.
        markers[(size_t) i] = std::make_unique<SampleStrtEndPointComp> (i, (float) i, *this);
        addAndMakeVisible (*markers[(size_t) i]);
    }

    // Both branches fill the keys in the same order: slice start, slice end, sample slot, start
    // marker, end marker. Step mode addresses one step of the unit, grid mode the unit as a whole.
    if (stepMode)
        keys = { StateKeys::Step::sliceStart (unit, stepNumber), StateKeys::Step::sliceEnd (unit, stepNumber),
                 StateKeys::Step::sliceUnit (unit, stepNumber), StateKeys::Step::trimStart (unit, stepNumber),
                 StateKeys::Step::trimEnd (unit, stepNumber) };
    else
        keys = { StateKeys::Grid::sliceStart (unit), StateKeys::Grid::sliceEnd (unit), StateKeys::Grid::sliceUnit (unit),
                 StateKeys::Grid::range (unit, 'a'), StateKeys::Grid::range (unit, 'b') };

    const auto tree = modeTree();
    if (tree.isValid())
    {
        const auto start = sample_edit::storedNumber (tree, keys.sliceStart, -1.0);
        auto end = sample_edit::storedNumber (tree, keys.sliceEnd, -1.0);
        // A reversed slice becomes an empty one: 0.4 to 0.2 is read as 0.4 to 0.4. Missing values
        // stay at -1 and fail the test below.
        if (! (end > start))
            end = start;
        const auto a = sample_edit::storedNumber (tree, keys.markerStart, 0.0);
        const auto b = sample_edit::storedNumber (tree, keys.markerEnd, 1.0);
        const auto slot = sample_edit::storedNumber (tree, keys.sliceUnit, -1.0);
        // Only a slot the processor has: its thumbnail and its unit colour are drawn.
        if (slot >= 0.0 && slot < (double) thumbnails.size() && start >= 0.0 && end >= 0.0)
        {
            sampleSlot = (int) slot;
            sliceStart = (float) juce::jmin (start, 1.0);
            sliceEnd = (float) juce::jmin (end, 1.0);
            markers[0]->position = (float) juce::jlimit (0.0, 1.0, a);
            markers[1]->position = (float) juce::jlimit (0.0, 1.0, b);
        }
    }
}

SamplerSampleEditPanel::~SamplerSampleEditPanel()
{
    // A waiting write is dropped here. The main panel flushes it earlier, while this panel still
    // has the parent that writeStartEnd looks for.
    stopTimer (writeTimer);
}

// Looked up afresh on each call. A missing child gives an invalid tree, and so does a search
// inside one, so callers test the final result.
juce::ValueTree SamplerSampleEditPanel::modeTree() const
{
    if (stepMode)
        return stateTree.getChildWithName (StateKeys::Node::stepMode);
    return stateTree.getChildWithName (StateKeys::Node::grid)
        .getChildWithName (StateKeys::Node::gridTrackSettings)
        .getChildWithName (StateKeys::Node::gridTrack (unitIndex));
}

// Two negative ends mean no slice. paintWaveform dereferences the thumbnail without a test of its
// own and relies on this check.
bool SamplerSampleEditPanel::showsSlice() const
{
    return ! (sliceStart < 0.0f && sliceEnd < 0.0f) && thumbnails[(size_t) sampleSlot] != nullptr;
}

juce::Colour SamplerSampleEditPanel::waveformColour() const
{
    // The colour follows the slot the sample comes from, not the unit being edited.
    return palette->unitColours[(size_t) sampleSlot].brighter (0.3f);
}

void SamplerSampleEditPanel::resized()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    inverseWidth = 1.0f / juce::jmax (w, 1.0f);
    // The zoom slider covers the middle 40 percent: at a width of 500 it starts at 150 and is 200
    // wide.
    const int sliderX = (int) (0.3f * w);
    wheelZoom.dragSlider.setBounds (sliderX, 0, getWidth() - 2 * sliderX, getHeight());

    const float bandY = 0.02f * h, bandH = 0.96f * h;
    const float y = bandY + juce::jmin (bandH, 1.0f);
    const float mh = bandH - juce::jmin (bandH, 1.0f);
    const float mw = juce::jmax (0.1f * mh, 5.0f);
    auto place = [&] (SampleStrtEndPointComp& m, float x)
    { m.setBounds (juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (mw), juce::roundToInt (mh)); };
    place (*markers[0], w * markers[0]->position);
    // The end marker is shifted left by its own width so that its right edge lies on the position.
    // Zooming resizes this panel, and the stored fractions then put both markers back at the same
    // places in the sample.
    place (*markers[1], w * markers[1]->position - mw);
}

void SamplerSampleEditPanel::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    if (showsSlice())
        paintWaveform (g, area);
    else
        paintEmpty (g, area);
}

void SamplerSampleEditPanel::paintEmpty (juce::Graphics& g, juce::Rectangle<float> area)
{
    // The palette's raised background made brighter(0.25): 0xff4a4a4a.
    g.setColour (palette->backgroundLift5.brighter (0.25f));
    // Whole points, so a height below 5 gives zero; the lower bound of 0.1 keeps the font height
    // positive.
    const auto points = (float) (int) (0.2f * area.getHeight());
    g.setFont (juce::Font ("Medium", "Bold", 10.0f).withPointHeight (juce::jmax (points, 0.1f)));
    g.drawText ("Empty", area, juce::Justification::centred, true);
}

void SamplerSampleEditPanel::paintWaveform (juce::Graphics& g, juce::Rectangle<float> area)
{
    auto& thumb = *thumbnails[(size_t) sampleSlot];
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float y0 = y + 0.5f * h;
    // Two channels are drawn one above the other, so each half gets its own centre line and a
    // dashed line divides them.
    if (thumb.getNumChannels() == 2)
    {
        const float dashes[] = { 8.0f, 8.0f };
        g.setColour (juce::Colour (0xff808080));
        g.drawDashedLine ({ x, y0 - 0.25f, x + w, y0 - 0.25f }, dashes, 2, 0.5f);
        g.setColour (juce::Colour (0xffd0d0d0));
        g.fillRect (x, 0.25f * h - 0.25f, w, 0.5f);
        g.fillRect (x, 0.75f * h - 0.25f, w, 0.5f);
    }
    else
    {
        g.setColour (juce::Colour (0xffd0d0d0));
        g.fillRect (x, y0 - 0.25f, w, 0.5f);
    }

    g.setColour (waveformColour());
    const double L = thumb.getTotalLength();
    // k is zero or negative and insets the waveform at top and bottom: at a height of 250 it is
    // -2, which moves the top down by 2 and leaves 246.
    const int k = (int) (-0.01f * h);
    const juce::Rectangle<int> waveArea ((int) x, (int) y - k, (int) w, juce::jmax ((int) h + 2 * k, 0));
    // The slice ends are fractions of the sample: 0.25 to 0.5 of a 4 second sample draws seconds 1
    // to 2.
    thumb.drawChannels (g, waveArea, L * sliceStart, L * sliceEnd, 1.02f);
}

void SamplerSampleEditPanel::mouseDown (const juce::MouseEvent& e)
{
    if (draggedMarker != nullptr)
        dragger.startDraggingComponent (draggedMarker, e);
}

void SamplerSampleEditPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (draggedMarker == nullptr)
        return;
    auto& m = *draggedMarker;
    dragger.dragComponent (&m, e, &m.constrainer);
    // Read back from the bounds after the constrainer has acted, using the same edge as resized.
    // An end marker at 290, 10 wide, in a panel of 400 gives 0.75.
    m.position = (float) (m.markerIndex == 1 ? m.getX() + m.getWidth() : m.getX()) * inverseWidth;
    // Each move restarts the delay, so a steady drag does not write to the tree at every step.
    startTimer (writeTimer, writeDelayMs);
}

void SamplerSampleEditPanel::mouseUp (const juce::MouseEvent&)
{
    // The release ends the drag: its last position is written now rather than lost should the
    // call-out close within the write delay.
    flushPendingWrite();
}

void SamplerSampleEditPanel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    auto* main = findParentComponentOfClass<SampleEditMainPanel>();
    if (main == nullptr)
        return;
    auto& slider = wheelZoom.dragSlider;
    slider.mouseWheelMove (e.getEventRelativeTo (&slider), wheel);
    // The slider value sets the zoom, for example 0.5 gives 15.5. The mouse x is converted to the
    // main panel because zoomTo divides by the visible width, not by the zoomed content width.
    main->zoomTo (1.0f + 29.0f * (float) slider.getValue(), e.getEventRelativeTo (main).position.x);
}

void SamplerSampleEditPanel::timerCallback (int timerId)
{
    if (timerId != writeTimer)
        return;
    stopTimer (writeTimer);
    writeStartEnd();
}

void SamplerSampleEditPanel::flushPendingWrite()
{
    // Without a pending move nothing is written, so a plain click leaves the tree untouched.
    if (isTimerRunning (writeTimer))
        timerCallback (writeTimer);
}

void SamplerSampleEditPanel::writeStartEnd()
{
    auto tree = modeTree();
    if (tree.isValid())
    {
        // Written without an undo manager, so these edits are not undoable through the tree.
        tree.setProperty (keys.markerStart, juce::jlimit (0.0, 1.0, (double) markers[0]->position), nullptr);
        tree.setProperty (keys.markerEnd, juce::jlimit (0.0, 1.0, (double) markers[1]->position), nullptr);
    }
    // In step mode the opener is told of the edit with command 1001, even if the tree was invalid;
    // grid mode sends nothing.
    if (stepMode)
        if (auto* main = findParentComponentOfClass<SampleEditMainPanel>())
            main->postToTarget (1001);
}

//==================================================================================================
void MyScrollBar2::mouseDrag (const juce::MouseEvent& e)
{
    // Dragging the bar zooms instead of scrolling. The bar starts at the main panel's left edge,
    // so its x can be passed on unconverted.
    auto* main = findParentComponentOfClass<SampleEditMainPanel>();
    if (main != nullptr && zoom.follow (e))
        main->zoomTo (zoom.zoomFor (64.0f), e.position.x);
}

//==================================================================================================
SampleEditMainPanel::SampleEditMainPanel (juce::Component* target, int unitIndex, juce::ValueTree root, ThumbnailSet& thumbnails,
                                          bool stepMode, int stepIndex)
    : editPanel (unitIndex, root, thumbnails, stepMode, stepIndex), commandTarget (target)
{
    addAndMakeVisible (viewport);
    // False leaves ownership with this object, as the edit panel is a member.
    viewport.setViewedComponent (&editPanel, false);
    viewport.getHorizontalScrollBar().setAutoHide (true);
    // The viewport's own bars stay hidden; scrollBar mirrors the horizontal one in
    // updateZoomLayout.
    viewport.setScrollBarsShown (false, false, false, false);

    addAndMakeVisible (scrollBar);
    scrollBar.setColour (juce::ScrollBar::thumbColourId, juce::Colour (0x58aaaaaa));
    scrollBar.setAutoHide (false);
}

SampleEditMainPanel::~SampleEditMainPanel()
{
    // A drag's write still waiting reaches the tree (and the opener) before the notice of the close.
    editPanel.flushPendingWrite();
    postToTarget (1000);
    stopTimer();
    viewport.setViewedComponent (nullptr, false);
}

void SampleEditMainPanel::postToTarget (int commandId)
{
    // The message is queued, so the opener handles it later, outside the current call. If it no
    // longer exists, the message is dropped.
    if (auto* target = commandTarget.getComponent())
        target->postCommandMessage (commandId);
}

void SampleEditMainPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    panelWidth = (float) w;
    viewport.setBounds (0, 0, w, h);
    scrollBar.zoom.dragArea = { 0.0f, 0.0f, (float) w, (float) h };
    scrollBar.zoom.dragSlider.setBounds (0, 0, w, h);
    contentX = contentY = 0;
    layoutWidth = w;
    layoutHeight = h;
    // A resize is laid out at once and keeps the current zoom and view proportion.
    updateZoomLayout();
}

// Records the request and restarts the delay, so a burst of events leads to one layout with the
// latest values. At a panel width of 400, an x of 300 gives a view proportion of 0.75.
void SampleEditMainPanel::zoomTo (float zoom, float x)
{
    zoomFactor = std::isfinite (zoom) ? juce::jlimit (1.0f, maxContentWidths, zoom) : 1.0f;
    const float position = x / juce::jmax (panelWidth, 1.0f);
    viewProportion = std::isfinite (position) ? juce::jlimit (0.0f, 1.0f, position) : 0.0f;
    startTimer (layoutDelayMs);
}

void SampleEditMainPanel::timerCallback()
{
    stopTimer();
    updateZoomLayout();
}

void SampleEditMainPanel::updateZoomLayout()
{
    const int w = layoutWidth;
    const int zoomed = (int) ((float) w * zoomFactor);
    const int contentWidth = zoomed < w ? w : juce::jmin (zoomed, (int) ((float) w * maxContentWidths));
    editPanel.setBounds (contentX, contentY, contentWidth, layoutHeight);
    // Must follow the resize, because the offset depends on the new content width. With a width of
    // 400, zoom 2.5 and proportion 0.75, the content is 1000 wide and scrolls to 450, which puts
    // its 750 mark under the mouse at 300.
    viewport.setViewPositionProportionately (viewProportion, 0.0);

    scrollBar.setBounds (0, viewport.getHeight() - 13, viewport.getWidth(), 14);
    const auto& bar = viewport.getHorizontalScrollBar();
    // The limits go first because the scroll bar constrains its current range to them.
    if (scrollBar.getRangeLimit() != bar.getRangeLimit())
        scrollBar.setRangeLimits (bar.getRangeLimit(), juce::dontSendNotification);
    scrollBar.setCurrentRange (bar.getCurrentRange(), juce::dontSendNotification);
    scrollBar.handleUpdateNowIfNeeded();
}
