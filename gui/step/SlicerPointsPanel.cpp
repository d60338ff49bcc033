/*
 * Shows the slice points of one slicer unit as draggable markers, which are a sorted copy of the
 * points in the state tree. A marker passes its mouse events on to the panel in the panel's
 * coordinates, and the panel chooses the action from draggedPoint and the pointer's height. An
 * edit changes the markers at once and restarts a short timer; the tree is written when it fires.
 * Changes from elsewhere set a stale flag, and presses, marker drags and writes then reload first.
 * A reload destroys all markers, so a marker method must not touch its own members after one.
 */
#include "gui/step/SlicerPointsPanel.h"

#include "gui/kit/EditorServices.h"
#include "model/StateKeys.h"

#include <algorithm>
#include <cmath>

namespace slicer_disp
{
juce::Colour scaled (juce::Colour c, float k)
{
    auto channel = [k] (juce::uint8 v) { return (juce::uint8) ((float) v * k); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}

juce::Colour lifted (juce::Colour c, float k)
{
    auto channel = [k] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) * k); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}

double storedNumber (const juce::var& v, double fallback)
{
    // Only a void value gives the fallback; stored text that is no number gives 0 instead. Going
    // through text lets numbers and numeric strings read alike.
    return v.isVoid() ? fallback : v.toString().getDoubleValue();
}

juce::ValueTree unitRecordOf (const juce::ValueTree& root, int unit)
{
    // A missing level needs no check here: looking up a child of an invalid tree gives another
    // invalid tree, so callers test the result with isValid().
    return root.getChildWithName (StateKeys::Node::slicer).getChildWithName (StateKeys::Node::slicerUnit (unit));
}
}

//==================================================================================================
void MyConstrainer::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous, const juce::Rectangle<int>&, bool,
                                 bool, bool, bool)
{
    if (bounds.getWidth() <= 0 || bounds.getHeight() <= 0)
        return;
    // The rightmost x is the span's start plus its width: with a span from 30 of width 50, a
    // proposed x of 95 becomes 80.
    const int x = (holdLeft || holdRight) ? previous.getX()
                                          : juce::jlimit (allowedArea.getX(), allowedArea.getX() + allowedArea.getWidth(), bounds.getX());
    // Only the position is set, so the marker keeps its size, and vertical mouse movement has no
    // effect because y is forced.
    bounds.setPosition (x, allowedArea.getY());
}

//==================================================================================================
SlicerPointComp::SlicerPointComp (int index, float position, SlicerPointsPanel& ownerPanel)
    : pointIndex (index), pointPosition (position), owner (ownerPanel)
{
    normalColour = slicer_disp::scaled (palette->unitColours[0], 0.2222222f);
    setTooltip ("Slice point ( right click to delete )");
}

void SlicerPointComp::paint (juce::Graphics& g)
{
    g.setColour (highlighted ? highlightColour : normalColour);
    g.fillPath (markerPath);
}

void SlicerPointComp::resized()
{
    // Everything scales from the height. At 100 pixels c is 1 and flagH is 0.17 x 99 = 16.83, so
    // the line runs from y 1 to 100 and the flag from 1 to 17.83. The jmin keeps h - c from going
    // negative when the height is 0.
    const float h = (float) getHeight();
    const float c = juce::jmin (h, 1.0f);
    const float flagH = 0.17f * (h - c);
    markerPath.clear();
    markerPath.addRectangle (0.0f, c, 1.0f, h - c);
    markerPath.addTriangle (0.0f, c, 13.0f, c, 0.0f, c + flagH);
    flagArea = { 0.0f, c, 13.0f, flagH + 1.0f };
    constrainer.setMinimumOnscreenAmounts (getHeight() / 2, getWidth() / 2, getHeight() / 2, getWidth() / 2);
}

void SlicerPointComp::mouseMove (const juce::MouseEvent& e)
{
    const bool onFlag = flagArea.contains (e.position);
    setMouseCursor (onFlag ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor);
    // Set before updateHover() is called, since that reads overFlag to decide whether the guide
    // line for a new point may show.
    owner.overFlag = onFlag;
    owner.updateHover (e.getEventRelativeTo (&owner));
}

void SlicerPointComp::mouseEnter (const juce::MouseEvent&)
{
    repaint();
}

void SlicerPointComp::mouseExit (const juce::MouseEvent&)
{
    if (! isMouseOver())
        repaint();
    setMouseCursor (juce::MouseCursor::NormalCursor);
    owner.draggedPoint = nullptr;
    owner.overFlag = false;
}

// The limits are fixed at the press and hold for the whole drag, as only the dragged marker moves.
// They keep it between its neighbours, which keeps pointComps in ascending order without sorting
// again.
void SlicerPointComp::computeDragLimits()
{
    const auto& comps = owner.pointComps;
    const int i = pointIndex, n = (int) comps.size(), w = getWidth();
    int lower = 0, upper = 0;
    // With width 7 and neighbours at 100 and 300, lower is 100 + 3 = 103 and upper is 300 + 7 - 10
    // = 297, so the marker stops 3 pixels short of either one. The first marker has no left
    // neighbour and keeps lower at 0.
    if (i > 0 && i - 1 < n)
        lower = comps[(size_t) (i - 1)]->getX() + (int) (0.5 * w);
    if (i + 1 < n)
        upper = comps[(size_t) (i + 1)]->getX() + comps[(size_t) (i + 1)]->getWidth() - (int) (1.5 * w);
    else
        upper = owner.getX() + owner.getWidth() - w;
    // Neighbours that nearly touch can cross the limits: at 100 and 102 with width 7, lower is 103
    // and upper 99. Both then become 99, a span of zero width, so that the limits given to jlimit
    // stay in order.
    if (upper < lower)
        lower = upper;
    constrainer.allowedArea = { lower, getY(), upper - lower, getHeight() };
}

void SlicerPointComp::mouseDown (const juce::MouseEvent& e)
{
    // A marker of a copy that went stale is no marker of the record: the press ends here (the
    // reload has destroyed this marker).
    if (owner.reloadIfStale())
        return;
    highlighted = false;
    // The press as the event carries it: by the time a quick click is handled, the button may
    // already be up again.
    if (e.mods.isRightButtonDown())
    {
        owner.deletePoint (pointIndex); // destroys this marker
        return;
    }
    if (flagArea.contains (e.position))
    {
        computeDragLimits();
        // Must be set before the press is passed on: the panel's mouseDown() takes a non-null
        // draggedPoint as the start of a marker drag, and otherwise adds a point or previews a
        // region.
        owner.draggedPoint = this;
        owner.mouseDown (e.getEventRelativeTo (&owner));
        highlighted = true;
    }
    else
    {
        owner.draggedPoint = nullptr;
        owner.mouseDown (e.getEventRelativeTo (&owner));
    }
    repaint();
}

void SlicerPointComp::mouseDrag (const juce::MouseEvent& e)
{
    // Nothing may follow this call: the panel can find its copy stale during the drag and rebuild,
    // which destroys this marker.
    owner.mouseDrag (e.getEventRelativeTo (&owner));
}

void SlicerPointComp::mouseUp (const juce::MouseEvent& e)
{
    // Cleared first, so that the hover update in the panel's mouseUp() no longer sees a drag in
    // progress.
    owner.draggedPoint = nullptr;
    owner.mouseUp (e.getEventRelativeTo (&owner));
    highlighted = false;
    repaint();
}

//==================================================================================================
SlicerPointsPanel::SlicerPointsPanel (EditorServices& editorServices, int unit)
    : services (editorServices), thumbnails (editorServices.getThumbnails()), unitIndex (unit)
{
    for (auto* d : { &regionHighlight, &guideLine })
    {
        // Both overlays lie over the panel, so they let clicks through; otherwise they would take
        // presses meant for it.
        d->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*d);
    }
    regionHighlight.setFill (juce::Colour (0x1fffffff));
    guideLine.setFill (juce::Colour (0xfff0f0f0));
}

SlicerPointsPanel::~SlicerPointsPanel()
{
    // Callbacks are cut off before the markers go: the pending reload, the tree listener, then
    // both timers. The markers hold a reference to this panel and are destroyed while its members
    // still exist.
    cancelPendingUpdate();
    stateTree.removeListener (this);
    stopTimer (hoverTimer);
    stopTimer (writeTimer);
    draggedPoint = nullptr;
    pointComps.clear();
}

juce::ValueTree SlicerPointsPanel::pointRecord() const
{
    // Looked up afresh on each call, so a record that was replaced under the same name is found.
    // The result is invalid if part of the path is missing.
    return slicer_disp::unitRecordOf (stateTree, unitIndex).getChildWithName (StateKeys::Node::slicePoints);
}

void SlicerPointsPanel::setStateTree (juce::ValueTree root)
{
    if (root != stateTree)
    {
        // Listeners belong to the ValueTree object they were added to: the member.
        stateTree.removeListener (this);
        stateTree = root;
        stateTree.addListener (this);
        stale = true;
    }
    startTimer (hoverTimer, 1000);
    // Handed the same tree again (the editor refreshing after a sample reload), markers that show
    // the current record stay, and so does a drag begun on them.
    reloadIfStale();
}

bool SlicerPointsPanel::reloadIfStale()
{
    // The flag catches changes made inside the same record, the comparison catches a different
    // record in its place. ValueTree equality compares the shared node, not its contents. Two
    // invalid trees are equal, so a missing record does not cause a rebuild each time.
    if (! stale && shownRecord == pointRecord())
        return false;
    rebuildPointComps();
    return true;
}

bool SlicerPointsPanel::isOnRecordPath (const juce::ValueTree& tree) const
{
    // Compares types rather than nodes, because a removed child has already left its parent when
    // the listener is told, and a lookup from the root would no longer reach it.
    return tree.hasType (StateKeys::Node::slicePoints) || tree.hasType (StateKeys::Node::slicer)
           || tree.hasType (StateKeys::Node::slicerUnit (unitIndex));
}

void SlicerPointsPanel::markStale()
{
    stale = true;
    // Several changes in a row lead to one rebuild, made after the change that is being reported
    // has finished. A press or a write that comes sooner sees the flag and reloads by itself.
    triggerAsyncUpdate();
}

void SlicerPointsPanel::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&)
{
    // The writing flag filters out the panel's own setProperty() and removeProperty() calls, both
    // of which arrive here. Without it each write would mark the markers stale and rebuild them.
    if (! writing && tree.hasType (StateKeys::Node::slicePoints) && tree == pointRecord())
        markStale();
}

void SlicerPointsPanel::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child)
{
    if (isOnRecordPath (child))
        markStale();
}

void SlicerPointsPanel::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree& child, int)
{
    if (isOnRecordPath (child))
        markStale();
}

void SlicerPointsPanel::rebuildPointComps()
{
    // A reload shows the record as it is and writes nothing back: a pending write of an edit made
    // before the record was replaced would overwrite the new points. A marker being dragged goes
    // with the others, and so does its drag.
    stopTimer (writeTimer);
    cancelPendingUpdate();
    draggedPoint = nullptr;
    overFlag = false;
    pointComps.clear();

    const auto record = pointRecord();
    shownRecord = record;
    stale = false;
    std::vector<std::pair<double, int>> points; // position, point number
    for (int i = 0; i < record.getNumProperties(); ++i)
    {
        const auto name = record.getPropertyName (i);
        const int k = StateKeys::Slicer::slicePointNumber (name.toString());
        if (k <= 0)
            continue;
        const auto p = slicer_disp::storedNumber (record.getProperty (name), 0.0);
        // Infinities and NaN become 0. NaN would pass through jlimit unchanged, and std::sort
        // needs values that can be ordered.
        points.emplace_back (std::isfinite (p) ? juce::jlimit (0.0, 1.0, p) : 0.0, k);
    }
    // Properties come in storage order and the points need not ascend with their numbers: 0.5
    // under number 1 and 0.25 under number 2 give markers 0.25 and 0.5. Equal positions are all
    // kept, ordered by number.
    std::sort (points.begin(), points.end());

    for (const auto& [position, number] : points)
    {
        juce::ignoreUnused (number);
        auto comp = std::make_unique<SlicerPointComp> ((int) pointComps.size(), (float) position, *this);
        addAndMakeVisible (*comp);
        pointComps.push_back (std::move (comp));
    }
    resized();
}

void SlicerPointsPanel::renumber()
{
    // Must run after each insertion or removal in pointComps, because computeDragLimits() finds
    // the neighbours by pointIndex and a right click deletes by it.
    for (size_t i = 0; i < pointComps.size(); ++i)
        pointComps[i]->pointIndex = (int) i;
}

void SlicerPointsPanel::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    // Turns panel pixels into positions from 0 to 1: at width 800 it is 0.00125, so x 200 is 0.25.
    // The lower bound of 1 avoids dividing by zero before the panel has a size.
    positionScale = 1.0f / juce::jmax (W, 1.0f);
    flagStrip = { 0.0f, 0.0f, W, juce::jmax (0.17f * H, 0.0f) };
    const int w = juce::roundToInt (juce::jmax (0.012f * W, 5.0f));
    // Placed from the stored position, not from the old bounds, so rounding does not add up over
    // repeated resizes.
    for (auto& c : pointComps)
        c->setBounds (juce::roundToInt (W * c->pointPosition), 0, w, getHeight());
    rebuildRegions();
}

void SlicerPointsPanel::rebuildRegions()
{
    regions.clearQuick();
    const float W = (float) getWidth(), H = (float) getHeight();
    for (size_t i = 0; i < pointComps.size(); ++i)
    {
        const float x = W * pointComps[i]->pointPosition;
        juce::Rectangle<float> r;
        if (i + 1 < pointComps.size())
        {
            const float next = W * pointComps[i + 1]->pointPosition;
            r = { juce::jmin (x, next), 0.0f, juce::jmax (next - x, 0.0f), H };
        }
        else
        {
            r = { x, 0.0f, juce::jmax (W - 1.0f - x, 0.0f), H };
        }
        // Empty regions are left out, so an index into regions need not be an index into
        // pointComps. Points at 0.2, 0.2 and 0.6 give two regions for three markers.
        if (r.getWidth() > 0.0f)
            regions.add (r);
    }
}

std::vector<float> SlicerPointsPanel::positions() const
{
    std::vector<float> result;
    for (const auto& c : pointComps)
        result.push_back (c->pointPosition);
    return result;
}

int SlicerPointsPanel::regionAt (float x, float& start, float& end) const
{
    const float at = x * positionScale;
    for (size_t i = 0; i < pointComps.size(); ++i)
    {
        const float p = pointComps[i]->pointPosition;
        // A next point that lies to the left counts as equal to p, which makes the region empty.
        // Of two points at one place, the second therefore owns the region. On a miss, start and
        // end are left as the caller set them.
        const float next = i + 1 < pointComps.size() ? juce::jmax (pointComps[i + 1]->pointPosition, p) : 1.0f;
        if (p <= at && at < next)
        {
            start = p;
            end = next;
            return (int) i;
        }
    }
    return -1;
}

void SlicerPointsPanel::clearHighlight()
{
    guideLine.setVisible (false);
    regionHighlight.setPath (juce::Path());
    hoverRegion = -1;
}

void SlicerPointsPanel::updateHover (const juce::MouseEvent& e)
{
    const auto pos = e.position;
    // Below the flags the region under the pointer is lit. In the flag strip, away from a flag and
    // with no drag going on, a dashed guide line shows at the pointer instead. In the remaining
    // cases the guide line is just hidden.
    if (! pointComps.empty() && ! flagStrip.contains (pos))
    {
        guideLine.setVisible (false);
        hoverRegion = -1;
        for (int i = regions.size(); --i >= 0;)
            if (regions.getReference (i).contains (pos))
            {
                hoverRegion = i;
                break;
            }
        juce::Path p;
        if (hoverRegion >= 0)
            p.addRectangle (regions.getReference (hoverRegion));
        regionHighlight.setPath (p);
        return;
    }
    if (! overFlag && flagStrip.contains (pos) && draggedPoint == nullptr)
    {
        guideLine.setVisible (true);
        regionHighlight.setPath (juce::Path());
        const float H = (float) getHeight();
        // The half pixel centres the one-pixel stroke on a pixel column: for e.x 40 the line is at
        // 39.5 and fills column 39 sharply.
        const float x = (float) e.x - 0.5f;
        juce::Path line;
        line.startNewSubPath (x, 0.5f);
        line.lineTo (x, H - 0.5f);
        // Dash and gap are equal, 7.5 pixels each at a height of 101. The minimum of 1 keeps a
        // very low panel from asking for dashes of zero length.
        const float dash = juce::jmax (0.075f * (H - 1.0f), 1.0f);
        const float pattern[] = { dash, dash };
        juce::Path dashed;
        juce::PathStrokeType (1.0f).createDashedStroke (dashed, line, pattern, 2);
        guideLine.setPath (dashed);
        return;
    }
    guideLine.setVisible (false);
}

void SlicerPointsPanel::mouseMove (const juce::MouseEvent& e)
{
    updateHover (e);
}

void SlicerPointsPanel::mouseExit (const juce::MouseEvent&)
{
    clearHighlight();
}

void SlicerPointsPanel::addPointAt (const juce::MouseEvent& e)
{
    const float x = (float) e.x * positionScale;
    if (x >= 0.0f && x < 1.0f)
    {
        // Inserting before the first greater position keeps the list ascending; a point equal to
        // existing ones goes after them. The index 0 passed below is only a placeholder until
        // renumber() runs.
        auto it = std::find_if (pointComps.begin(), pointComps.end(), [x] (const auto& c) { return c->pointPosition > x; });
        auto comp = std::make_unique<SlicerPointComp> (0, x, *this);
        addAndMakeVisible (*comp);
        pointComps.insert (it, std::move (comp));
        renumber();
        resized();
    }
    // Starting a running timer begins its delay anew, so a quick series of edits ends in a single
    // write.
    startTimer (writeTimer, writeDelayMs);
}

void SlicerPointsPanel::deletePoint (int index)
{
    // Erasing destroys the marker, and a right click calls this from that marker's own
    // mouseDown(), which must return straight away.
    if (index >= 0 && index < (int) pointComps.size())
        pointComps.erase (pointComps.begin() + index);
    renumber();
    draggedPoint = nullptr;
    // The destroyed marker gets no mouseExit() to reset these, and draggedPoint could be left
    // pointing at it.
    overFlag = false;
    resized();
    startTimer (writeTimer, writeDelayMs);
}

void SlicerPointsPanel::mouseDown (const juce::MouseEvent& e)
{
    // An edit builds on the record as it is now.
    reloadIfStale();
    if (draggedPoint != nullptr)
    {
        regionHighlight.setPath (juce::Path());
        dragger.startDraggingComponent (draggedPoint, e);
        return;
    }
    if (e.position.y <= flagStrip.getHeight())
    {
        addPointAt (e);
        return;
    }
    if (e.mods.isRightButtonDown())
        return;

    float start = 0.0f, end = 0.0f;
    const int region = regionAt (e.position.x, start, end);
    if (region < 0)
        return;
    // The last region ends at 1.0 in regionAt(); the preview gets 0.999999 instead, but never an
    // end before its start.
    if (region == (int) pointComps.size() - 1)
        end = juce::jmax (0.999999f, start);
    services.previewSlice (unitIndex, start, end);
}

void SlicerPointsPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (draggedPoint != nullptr)
    {
        // The record changed under the drag: the markers are rebuilt from it and the drag ends.
        if (reloadIfStale())
            return;
        dragger.dragComponent (draggedPoint, e, &draggedPoint->constrainer);
        // Read back after the constrainer has acted, so the position matches what is shown. Each
        // move also restarts the write delay, so a pause of 30 ms in mid-drag already writes.
        draggedPoint->pointPosition = (float) draggedPoint->getX() * positionScale;
        startTimer (writeTimer, writeDelayMs);
        return;
    }
    startDragOut (e);
}

void SlicerPointsPanel::startDragOut (const juce::MouseEvent& e)
{
    if (juce::roundToInt (e.getDistanceFromDragStart()) <= 1)
        return;
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    if (container == nullptr || ! (e.position.y > flagStrip.getHeight()) || e.mods.isRightButtonDown() || container->isDragAndDropActive())
        return;

    float start = 0.0f, end = 0.0f;
    // The slice is the region under the pointer when the drag begins, not the one under the
    // original press.
    if (regionAt (e.position.x, start, end) < 0)
        return;

    const int iw = juce::jmax (1, (int) (0.04f * (float) getWidth())), ih = juce::jmax (1, (int) (0.3f * (float) getHeight()));
    juce::Image image (juce::Image::ARGB, iw, ih, true);
    // Without a thumbnail the drag still goes ahead, with a blank image.
    if (auto* thumb = thumbnails[(size_t) juce::jlimit (0, 7, unitIndex)].get())
    {
        const double L = thumb->getTotalLength();
        juce::Graphics g (image);
        g.setColour (slicer_disp::lifted (palette->unitColours[(size_t) juce::jlimit (0, 7, unitIndex)], 0.9090909f));
        // Positions are fractions of the sample: with a length of 4, a slice from 0.25 to 0.5
        // draws 1.0 to 2.0.
        thumb->drawChannels (g, image.getBounds(), juce::jlimit (0.0, L, start * L), juce::jlimit (0.0, L, end * L), 1.0f);
    }

    // The slice travels as properties of this panel, which is the drag's source component. They
    // are set before startDragging() so that they are in place once the drag exists.
    getProperties().set ("slp1", (double) start);
    getProperties().set ("slp2", (double) end);
    getProperties().set ("slu", unitIndex);
    container->startDragging ("slice", this, juce::ScaledImage (image, 1.0), true);
}

void SlicerPointsPanel::mouseUp (const juce::MouseEvent& e)
{
    // Dragging a marker does not update the regions as it moves, so they are rebuilt here before
    // the hover test uses them.
    rebuildRegions();
    updateHover (e);
}

void SlicerPointsPanel::timerCallback (int timerId)
{
    if (timerId == hoverTimer)
    {
        if (! isMouseOverOrDragging (false))
            clearHighlight();
        return;
    }
    if (timerId == writeTimer)
    {
        // The timer would repeat, so it is stopped to give one write per edit. The hover timer is
        // left running and clears a highlight that stayed behind after the pointer left.
        stopTimer (writeTimer);
        writePointsToTree();
    }
}

void SlicerPointsPanel::writePointsToTree()
{
    // Markers read from another record, or from this one before someone else changed it, are
    // never written back: the record wins and is shown.
    if (reloadIfStale())
        return;
    auto record = pointRecord();
    if (! record.isValid())
        return;

    // The new points are set first and only then the keys beyond them removed, so that a listener
    // never sees the record emptied in between.
    const juce::ScopedValueSetter<bool> ownWrite (writing, true);
    const int n = (int) pointComps.size();
    for (int k = 1; k <= n; ++k)
        record.setProperty (StateKeys::Slicer::slicePoint (k), (double) pointComps[(size_t) (k - 1)]->pointPosition, nullptr);
    // Runs backwards because a removal shifts the later properties down. Whatever is not a key
    // just written goes, including properties that are no slice point at all. With two points left
    // of three, keys 1 and 2 are overwritten above and key 3 is removed here.
    for (int i = record.getNumProperties(); --i >= 0;)
    {
        const auto name = record.getPropertyName (i);
        const int k = StateKeys::Slicer::slicePointNumber (name.toString());
        if (k <= 0 || k > n || name != StateKeys::Slicer::slicePoint (k))
            record.removeProperty (name, nullptr);
    }
}
