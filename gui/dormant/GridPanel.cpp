/*
 * Turns pointer gestures into edits of per-row block lists and copies those lists to and from a
 * state tree node. A press sets dragMode and either pending (a span to draw) or hovered (the block
 * to move). A drag reshapes the overlay, and the release passes pending to insertBlock(), which
 * clears room and adds one-step blocks. The release then starts a 10 ms timer whose callback
 * rewrites the pattern's node. Cells have to arrive through setCellRects() and then resized(),
 * because hit tests, drag limits and snapping read the geometry derived there.
 */
#include "gui/dormant/GridPanel.h"

#include "gui/kit/GridPageLink.h"
#include "model/StateKeys.h"
#include "model/TreeRead.h"

namespace grid_panel
{
/** Each coordinate to the nearest integer. */
static juce::Rectangle<int> nearest (juce::Rectangle<float> r)
{
    return { juce::roundToInt (r.getX()), juce::roundToInt (r.getY()), juce::roundToInt (r.getWidth()), juce::roundToInt (r.getHeight()) };
}

/** A rounded rectangle one pixel inside `w` x `h`, and its outline one pixel wide. */
static void roundedLayers (juce::DrawablePath& fill, juce::DrawablePath& outline, int w, int h, float corner)
{
    juce::Path body;
    // The size is floored at 0, so a component under two pixels wide or high gives an empty shape
    // instead of a negative one.
    body.addRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (w - 2, 0), (float) juce::jmax (h - 2, 0), corner);
    fill.setPath (body);
    juce::Path stroke;
    // The stroke is centred on the body's edge, so the line covers 0.5 to 1.5 pixels from the
    // component's border and is not clipped.
    juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (stroke, body);
    outline.setPath (stroke);
}
}

//==================================================================================================
GridComp::GridComp (int t, int s, int n, GridPanel& o) : track (t), start (s), length (juce::jmax (1, n)), owner (o)
{
    addAndMakeVisible (fill);
    addAndMakeVisible (outline);
    fill.setFill (palette->grey99.brighter (0.1f));
    outline.setFill (palette->grey99.darker (0.9f));
}

void GridComp::resized()
{
    grid_panel::roundedLayers (fill, outline, getWidth(), getHeight(), 4.0f);
}

bool GridComp::hitTest (int, int)
{
    // The grid takes every pointer event; it only learns here which block the pointer is over.
    owner.setHoveredBlock (length, start, track);
    return false;
}

void GridComp::mouseMove (const juce::MouseEvent& e)
{
    lastMouse = e.getPosition();
    updateCursor();
}

void GridComp::mouseEnter (const juce::MouseEvent& e)
{
    lastMouse = e.getPosition();
    updateCursor();
}

void GridComp::mouseExit (const juce::MouseEvent&)
{
    lastMouse = { -1, -1 };
    owner.setHoveredBlock (-1, -1, -1);
    updateCursor();
}

void GridComp::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        removeFromGrid();
}

void GridComp::mouseDoubleClick (const juce::MouseEvent&)
{
    removeFromGrid();
}

void GridComp::removeFromGrid()
{
    // The removal deletes this block: nothing of it is touched after the call.
    const int t = track, s = start;
    if (auto* grid = findParentComponentOfClass<GridPanel>())
        grid->removeBlock (t, s);
}

void GridComp::updateCursor()
{
    setMouseCursor (getLocalBounds().contains (lastMouse) ? juce::MouseCursor::UpDownLeftRightResizeCursor
                                                          : juce::MouseCursor::NormalCursor);
}

//==================================================================================================
GridOverlayComp::GridOverlayComp()
{
    addAndMakeVisible (fill);
    addAndMakeVisible (outline);
    fill.setFill (juce::Colour (0x60bbbbbb));
    outline.setFill (juce::Colour (0xcceeeeee));
    // The overlay only shows: the pointer stays with the grid below it.
    setInterceptsMouseClicks (false, false);
}

void GridOverlayComp::resized()
{
    grid_panel::roundedLayers (fill, outline, getWidth(), getHeight(), 2.0f);
}

// Moves `bounds` without resizing it, to the first row and then the first cell whose middle is at
// or past its top-left corner. That is the nearest cell: with touching rows 20 pixels high from y
// = 0, a top of 10 stays on the first row and 11 goes to the second. Empty bounds, or no matching
// row or cell, leave the position as it was.
void GridOverlayComp::snapBounds (juce::Rectangle<int>& bounds) const
{
    if (bounds.getWidth() <= 0 || bounds.getHeight() <= 0)
        return;

    const auto& area = constrainer.gridArea;
    // Limits the left edge so that the whole width stays inside the grid: in an area ending at
    // 640, a block 60 wide goes no further right than 580.
    const int cx = bounds.getX() < area.getX() ? area.getX() : juce::jmin (bounds.getX(), area.getRight() - bounds.getWidth());
    const int cy = bounds.getY() < area.getY() ? area.getY() : juce::jmin (bounds.getY(), area.getBottom() - bounds.getHeight());

    const juce::Array<juce::Rectangle<int>>* row = nullptr;
    // A row without cells is skipped, since getFirst() has nothing to give there.
    for (const auto& r : constrainer.cells)
        if (! r.isEmpty() && r.getFirst().getY() + r.getFirst().getHeight() / 2 >= cy)
        {
            row = &r;
            break;
        }
    if (row == nullptr)
        return;

    for (const auto& cell : *row)
        if (cell.getX() + cell.getWidth() / 2 >= cx)
        {
            bounds.setPosition (cell.getX(), cell.getY());
            return;
        }
}

//==================================================================================================
GridPanel::GridPanel() : prefix (StateKeys::Node::gridPatternPrefix)
{
    // Sixteen empty heads from the start let rowAtPoint() index them before the first layout; an
    // empty rectangle contains no point, so it answers -1 until then.
    for (int r = 0; r < numRows; ++r)
        rowHeads.add ({});
}

GridPanel::~GridPanel()
{
    // A write still waiting is dropped here, not carried out. The blocks go next, while the panel
    // they refer to as owner is still whole.
    stopTimer (writeTimer);
    for (auto& row : blocks)
        row.clear();
}

void GridPanel::setTree (juce::ValueTree patternParent, const juce::String& nodeNamePrefix)
{
    // A ValueTree is a shared handle, so later writes reach the caller's tree. Nothing is read
    // here: the blocks change at the next readGridFromTree().
    tree = patternParent;
    prefix = nodeNamePrefix;
}

void GridPanel::setCellRects (const std::array<juce::Array<juce::Rectangle<float>>, 16>& rows)
{
    cells = rows;
}

juce::Rectangle<float> GridPanel::cellOf (int row, int step) const
{
    if (row < 0 || row >= numRows || step < 0 || step >= cells[(size_t) row].size())
        return {};
    return cells[(size_t) row].getReference (step);
}

void GridPanel::resized()
{
    // Shifts the cells so that the first one starts at 0, 0. A second resize with the same cells
    // finds the origin already at zero and changes nothing, so repeated calls do not drift.
    if (cells[0].size() == numSteps)
    {
        // A copy, not a reference: the loop also shifts the first cell, which would otherwise
        // change the offset halfway through.
        const auto origin = cells[0].getReference (0).getPosition();
        for (auto& row : cells)
            for (auto& cell : row)
                cell -= origin;
    }

    rowHeads.clearQuick();
    for (int r = 0; r < numRows; ++r)
    {
        auto& ints = intCells[(size_t) r];
        ints.clearQuick();
        for (const auto& cell : cells[(size_t) r])
            ints.add (grid_panel::nearest (cell));
        // A row without cells still adds an empty head, which keeps one entry per row for
        // rowAtPoint().
        rowHeads.add (cellOf (r, 0));
    }

    leftLimit = cellOf (0, 0).getX();
    rightLimit = cells[0].isEmpty() ? leftLimit : juce::jmax (leftLimit, cells[0].getLast().getRight());

    // The area spans from the first cell of the first row to the last cell of the last row; the
    // min and abs keep its size from going negative when one of the two is missing.
    const auto A = cellOf (0, 0);
    const auto V = cells[15].size() >= numSteps ? cellOf (15, numSteps - 1) : juce::Rectangle<float>();
    overlay.constrainer.gridArea = { juce::roundToInt (juce::jmin (V.getRight(), A.getX())),
                                     juce::roundToInt (juce::jmin (V.getBottom(), A.getY())),
                                     juce::roundToInt (std::abs (A.getX() - V.getRight())),
                                     juce::roundToInt (std::abs (A.getY() - V.getBottom())) };
    // The constrainer holds its own copy of the cells, so it has to be refreshed with each layout
    // or a moved block would snap to the old places.
    overlay.constrainer.cells = intCells;

    for (auto& row : blocks)
        for (auto* b : row)
            placeFlush (*b);
}

void GridPanel::placeInset (GridComp& b) const
{
    // Spans from the first step's cell to the last one's. Cells covering x 100 to 160 and y 40 to
    // 60 give bounds of 101, 41, 58, 18; a width or height that would come out under 3 pixels
    // becomes 0.
    const auto left = cellOf (b.track, b.start), right = cellOf (b.track, b.start + b.length - 1);
    const float r = right.getRight(), x = juce::jmin (r, left.getX()), w = juce::jmax (r - left.getX(), 0.0f);
    const int W = juce::roundToInt (w - 2.0f), H = juce::roundToInt (left.getHeight() - 2.0f);
    b.setBounds (juce::roundToInt (x + 1.0f), juce::roundToInt (left.getY() + 1.0f), W < 3 ? 0 : W, H < 3 ? 0 : H);
}

void GridPanel::placeFlush (GridComp& b) const
{
    const auto left = cellOf (b.track, b.start), right = cellOf (b.track, b.start + b.length - 1);
    const float r = right.getRight(), x = juce::jmin (r, left.getX());
    b.setBounds (grid_panel::nearest ({ x, left.getY(), r - x, left.getHeight() }));
}

// The row's OwnedArray owns the block and the panel shows it as a child. It goes to the end of the
// list, so indices already taken stay valid, which insertBlock() relies on. Neither the track nor
// an overlap is checked here; the caller has to do that.
GridComp& GridPanel::addBlock (int track, int start, int length)
{
    auto* b = blocks[(size_t) track].add (new GridComp (track, start, length, *this));
    addAndMakeVisible (b);
    placeInset (*b);
    return *b;
}

// Only the height of the point matters: x is replaced by the centre of the first row's head. The
// bottom of the eighth row decides which half of the rows is searched, and a point between two
// rows gives -1.
int GridPanel::rowAtPoint (juce::Point<int> p) const
{
    if (rowHeads.size() < numRows)
        return -1;
    const float cx = rowHeads.getReference (0).getCentreX();
    const int first = (float) p.y <= rowHeads.getReference (7).getBottom() ? 0 : 8;
    for (int r = first; r < first + 8; ++r)
        if (rowHeads.getReference (r).contains (cx, (float) p.y))
            return r;
    return -1;
}

int GridPanel::stepAtPoint (juce::Point<int> p, int row) const
{
    for (int i = 0; i < numSteps; ++i)
    {
        const auto c = cellOf (row, i);
        // Left and top edges belong to the cell, right and bottom edges do not, so a point on the
        // border of two touching cells matches just one. The height is tested too: a point outside
        // the row gives -1.
        if ((float) p.x >= c.getX() && (float) p.y >= c.getY() && (float) p.x < c.getRight() && (float) p.y < c.getBottom())
            return i;
    }
    return -1;
}

int GridPanel::columnAt (float x) const
{
    const float cy = cellOf (0, 0).getCentreY();
    for (int i = 0; i < numSteps; ++i)
    {
        const auto c = cellOf (0, i);
        if (x >= c.getX() && x < c.getRight() && cy >= c.getY() && cy < c.getBottom())
            return i;
    }
    return -1;
}

void GridPanel::setHoveredBlock (int length, int start, int track)
{
    // Called from the blocks' hit tests, so this keeps the last block passed over even after the
    // pointer has left it. Readers have to check that it still applies.
    hovered = { length, start, track };
}

void GridPanel::updateCursor()
{
    juce::Rectangle<int> bounds;
    if (hovered.track >= 0 && hovered.track < numRows)
        for (auto* b : blocks[(size_t) hovered.track])
            if (b->start == hovered.start)
            {
                bounds = b->getBounds();
                break;
            }
    // The bounds test is needed because `hovered` outlives the pointer's stay on the block; the
    // -1, -1 set on exit lies outside it and brings back the normal cursor.
    setMouseCursor (hovered.track >= 0 && bounds.contains (mousePosition) ? juce::MouseCursor::UpDownLeftRightResizeCursor
                                                                          : juce::MouseCursor::NormalCursor);
}

void GridPanel::mouseMove (const juce::MouseEvent& e)
{
    mousePosition = e.getPosition();
    updateCursor();
}

void GridPanel::mouseEnter (const juce::MouseEvent& e)
{
    mousePosition = e.getPosition();
    updateCursor();
}

void GridPanel::mouseExit (const juce::MouseEvent&)
{
    mousePosition = { -1, -1 };
    updateCursor();
}

void GridPanel::mouseDown (const juce::MouseEvent& e)
{
    // Each press starts as drawing and turns into moving only once a block is found under it, so a
    // press that returns early leaves no older mode behind.
    dragMode = drawing;
    const auto position = e.getPosition();
    const int row = rowAtPoint (position);
    lastEditedRow = row;
    if (row < 0)
        return;

    // Between two cells the step is -1. No block matches it, and the pending span made from it is
    // ignored by mouseDrag() and rejected by insertBlock().
    const int step = stepAtPoint (position, row);
    GridComp* hit = nullptr;
    for (auto* b : blocks[(size_t) row])
        if (b->start <= step && step < b->end())
        {
            hit = b;
            break;
        }

    if (e.mods.isRightButtonDown())
    {
        if (hit != nullptr)
        {
            // Deletes `hit`, so it must not be used after this call.
            removeBlock (row, hit->start);
            startTimer (writeTimer, 10);
        }
        return;
    }

    if (hit == nullptr)
    {
        addAndMakeVisible (overlay);
        overlay.toFront (false);
        overlay.setBounds (step >= 0 ? grid_panel::nearest (cellOf (row, step)) : juce::Rectangle<int>());
        // A length of 1 means that a press and release without a drag adds the pressed step.
        // mouseDrag() takes a valid pending span as the sign that a block is being drawn.
        pending = { 1, step, row };
        return;
    }

    const auto b = hit->getBounds();
    if (b.getWidth() < 1 || b.getHeight() < 1)
        return;
    addAndMakeVisible (overlay);
    overlay.toFront (false);
    overlay.setBounds (b);
    grabBounds = b;
    // The block that moves is the one pressed, whichever block the pointer passed over last.
    hovered = { hit->length, hit->start, hit->track };
    dragMode = moving;
    dragger.startDraggingComponent (&overlay, e.getEventRelativeTo (&overlay));
}

void GridPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (pending.track >= 0 && pending.start >= 0)
    {
        const float x = juce::jlimit (leftLimit, rightLimit, (float) e.x);
        // A pointer over no column, such as in a gap between cells, leaves the pending span and
        // the overlay as they were.
        const int column = columnAt (x);
        if (column < 0)
            return;
        const int d = column - pending.start;
        // The length carries a sign and counts the pressed step. Pressed on step 10, column 13
        // gives 4 (steps 10 to 13) and column 8 gives -3 (steps 8 to 10). It is never 0, which
        // insertBlock() would discard.
        const int length = d >= 1 ? d + 1 : (d < 0 ? d - 1 : 1);
        pending.length = length;

        const auto leftmost = length > 0 ? cellOf (pending.track, pending.start) : cellOf (pending.track, pending.start + length + 1);
        const auto rightmost = length > 0 ? cellOf (pending.track, pending.start + length - 1) : cellOf (pending.track, pending.start);
        const float edge = rightmost.getRight();
        const juce::Rectangle<int> bounds (juce::roundToInt (juce::jmin (edge, leftmost.getX())), juce::roundToInt (leftmost.getY()),
                                           juce::roundToInt (juce::jmax (edge - leftmost.getX(), 0.0f)),
                                           juce::roundToInt (leftmost.getHeight()));
        if (overlay.getBounds() != bounds)
            overlay.setBounds (bounds);
        return;
    }

    if (dragMode == moving)
    {
        dragger.dragComponent (&overlay, e, &overlay.constrainer);
    }
    else if (dragMode == resizingStart || dragMode == resizingEnd)
    {
        const float x = juce::jlimit (leftLimit, rightLimit, (float) e.x);
        const int column = columnAt (x);
        const bool known = column >= 0 && column < intCells[0].size();
        const int columnLeft = known ? intCells[0].getReference (column).getX() : 0;
        const int columnRight = known ? intCells[0].getReference (column).getRight() : 0;
        int left = grabBounds.getX(), right = columnRight;
        if (x < (float) grabBounds.getX() || (x <= (float) grabBounds.getRight() && dragMode == resizingStart))
        {
            left = columnLeft;
            right = grabBounds.getRight();
        }
        overlay.setBounds (juce::jmin (left, right), grabBounds.getY(), juce::jmax (right - left, 0), grabBounds.getHeight());
    }
}

void GridPanel::mouseUp (const juce::MouseEvent& e)
{
    // The overlay is a member, so this only hides it; its last bounds are still read below as the
    // drop position.
    removeChildComponent (&overlay);

    if (dragMode == moving)
    {
        // Probes just inside the left edge at half height. The overlay sits on rounded cell
        // positions while stepAtPoint() compares exact ones, so the edge itself could fall into
        // the neighbouring cell. A drop outside the cells leaves the block where it was.
        const juce::Point<int> p ((int) ((float) overlay.getX() + 1.5f),
                                  (int) ((float) overlay.getY() + (float) overlay.getHeight() * 0.5f));
        const int row = rowAtPoint (p);
        const int step = row >= 0 ? stepAtPoint (p, row) : -1;
        if (row >= 0 && step >= 0)
        {
            // Copied because a block's hit test can overwrite `hovered`. The old block goes before
            // the insertion, so that a move by less than its own length does not collide with
            // itself.
            const auto moved = hovered;
            removeBlock (moved.track, moved.start);
            pending = { moved.length, step, row };
            insertBlock();
            lastEditedRow = row;
        }
    }
    else if (dragMode == resizingStart || dragMode == resizingEnd)
    {
        const float low = leftLimit + 1.0f, high = juce::jmax (low, rightLimit - 1.0f);
        const int x = (int) juce::jlimit (low, high, (float) e.x);
        const int row = hovered.track;
        const int cy = (int) overlay.getBounds().toFloat().getCentreY();
        const int step = row >= 0 ? stepAtPoint ({ x, cy }, row) : -1;
        const int a = hovered.start;
        int length = step - a + 1, start = a;
        if (x >= grabBounds.getX() && grabBounds.contains (x, cy) && overlay.getX() < x && dragMode == resizingStart)
        {
            length = hovered.length + a - step;
            start = step;
        }
        if (length <= 0)
        {
            length = hovered.length + a - step;
            start = step;
        }
        if (row >= 0 && start >= 0 && length >= 1)
        {
            const auto target = hovered;
            pending = { length, start, row };
            removeBlock (target.track, target.start);
            insertBlock();
        }
    }
    else
    {
        insertBlock();
    }

    dragMode = drawing;
    // Starting a running timer again only restarts it, so edits in quick succession end in one
    // write.
    startTimer (writeTimer, 10);
}

void GridPanel::timerCallback (int timerId)
{
    if (timerId != writeTimer)
        return;
    // A timer repeats until stopped; this makes it fire once per edit.
    stopTimer (writeTimer);
    writeGridToTree();
}

void GridPanel::insertBlock()
{
    // Taken and cleared at once, so a span is inserted at most once and a release without a new
    // press adds nothing.
    const auto p = pending;
    pending = {};

    // Stored values are outside input: only tracks 0..15 and starts 0..31 make blocks, and a
    // range is limited to the grid's 32 steps, however long the stored length.
    const int t = p.track, s = p.start, n = p.length;
    if (t < 0 || t >= numRows || s < 0 || s >= numSteps || n == 0)
        return;

    // The covered steps are lo up to but not including hi. Start 4 with length 3 gives 4 and 7;
    // start 10 with length -3 gives 8 and 11.
    const int lo = juce::jmax (0, n > 0 ? s : s + n + 1);
    const int hi = juce::jmin (numSteps, n > 0 ? s + n : s + 1);
    auto& row = blocks[(size_t) t];

    // A drawn span that lies within one existing block changes nothing. A moved block skips this
    // test and takes its place regardless.
    if (dragMode == drawing)
        for (auto* b : row)
            if (b->start <= lo && b->end() >= hi)
                return;

    struct Cut
    {
        int index, length, start;
    };
    juce::Array<Cut> cuts;
    juce::Array<int> removals;
    // Fixed before the loop, because addBlock() below appends to this same row and the new
    // remainders must not be visited.
    const int count = row.size();
    for (int i = 0; i < count; ++i)
    {
        auto* b = row[i];
        const int bs = b->start, be = b->end();
        if (! (bs < hi && lo < be))
            continue;
        // The block begins before the span and keeps its front part. When a move lands inside it,
        // its tail becomes a block of its own: moving onto steps 6 and 7 of a block at 4 with
        // length 8 leaves 4 with length 2 and adds 8 with length 4.
        if (bs < lo)
        {
            cuts.add ({ i, lo - bs, bs });
            if (dragMode == moving && be > hi)
                addBlock (t, hi, be - hi);
        }
        else if (be > hi)
        {
            cuts.add ({ i, be - hi, hi });
        }
        else
        {
            removals.add (bs);
        }
    }
    // Cuts go by index, so they come before the removals, which shift indices. Removals go by
    // start and come before the new steps, which would otherwise be deleted with them. A cut block
    // starts below lo or at hi, so no removal hits it.
    for (const auto& c : cuts)
        setBlockSpan (c.index, c.length, c.start, t);
    for (const int start : removals)
        removeBlock (t, start);

    // Each covered step becomes a block of length 1, whatever length was drawn, moved or stored.
    // They are added in the direction of the drag, which sets their list order.
    if (n > 0)
        for (int step = s; step < hi; ++step)
            addBlock (t, step, 1);
    else
        for (int step = s; step >= lo; --step)
            addBlock (t, step, 1);
}

void GridPanel::insertOneStep (int track, int step)
{
    // Drawing mode makes insertBlock() skip a step that is already covered; the caller's mode is
    // put back afterwards.
    const int mode = dragMode;
    dragMode = drawing;
    pending = { 1, step, track };
    insertBlock();
    dragMode = mode;
}

void GridPanel::removeBlock (int track, int start)
{
    if (track < 0 || track >= numRows)
        return;
    auto& row = blocks[(size_t) track];
    // Runs backwards so that a removal does not disturb the indices still to come. Removing
    // deletes the component as well. The tree is not written here; that is up to the caller.
    for (int i = row.size(); --i >= 0;)
        if (row[i]->start == start)
            row.remove (i);
}

void GridPanel::setBlockSpan (int index, int length, int start, int track)
{
    if (track < 0 || track >= numRows || start < 0 || length < 1 || index < 0 || index >= blocks[(size_t) track].size())
        return;
    // Changes the block in place, so its index stays the same. Overlaps with its neighbours are
    // not checked.
    auto& b = *blocks[(size_t) track][index];
    b.track = track;
    b.start = start;
    b.length = length;
    placeInset (b);
}

int GridPanel::currentPattern() const
{
    const auto* link = findParentComponentOfClass<GridPageLink>();
    const int p = link != nullptr ? link->getCurrentGridPattern() : 0;
    // Kept within 0 to 31, so the node number made from it stays within 1 to 32.
    return p < 0 ? 0 : juce::jmin (p, 31);
}

void GridPanel::writeGridToTree()
{
    if (! tree.isValid() || prefix.isEmpty())
        return;

    const juce::Identifier name (prefix + juce::String (currentPattern() + 1));
    auto node = tree.getChildWithName (name);
    if (! node.isValid())
    {
        node = juce::ValueTree (name);
        tree.appendChild (node, nullptr);
    }

    // The node is rewritten as a whole, since a shorter list would otherwise leave old entries
    // behind. It therefore has to hold nothing but blocks. The changes bypass any undo manager.
    node.removeAllProperties (nullptr);
    int n = 0;
    for (const auto& row : blocks)
        for (const auto* b : row)
            node.setProperty (StateKeys::Grid::noteBlock (++n),
                              juce::String (b->track) + "_" + juce::String (b->start) + "_" + juce::String (b->length), nullptr);

    if (auto* link = findParentComponentOfClass<GridPageLink>())
        if (lastEditedRow >= 0 && lastEditedRow < numRows)
            link->setFocusedTrack (lastEditedRow);
}

void GridPanel::readGridFromTree()
{
    const auto node =
        tree.isValid() && prefix.isNotEmpty() ? tree.getChildWithName (prefix + juce::String (currentPattern() + 1)) : juce::ValueTree();
    // Cleared before the node is checked, so a pattern that has no node yet shows an empty grid
    // and not the previous pattern's blocks.
    for (auto& row : blocks)
        row.clear();
    if (! node.isValid())
        return;

    // Stored blocks go in as drawn ones, whatever gesture is under way.
    const int mode = dragMode;
    dragMode = drawing;
    for (int i = 0; i < node.getNumProperties(); ++i)
    {
        const auto tokens = juce::StringArray::fromTokens (node.getProperty (node.getPropertyName (i)).toString(), "_", "\"");
        if (tokens.size() != 3)
            continue;
        // The text runs track, start, length while the span runs length, start, track, hence the
        // reversed order. Text without exactly three parts is skipped above.
        pending = { TreeRead::parseInteger (tokens[2]), TreeRead::parseInteger (tokens[1]), TreeRead::parseInteger (tokens[0]) };
        insertBlock();
    }
    dragMode = mode;
}

void GridPanel::applyTrackAction (int action, int lastStep, int track)
{
    if (track < 0 || track >= numRows)
        return;
    // Also keeps the divisor lastStep + 1 below at 1 or more.
    lastStep = juce::jlimit (0, numSteps - 1, lastStep);
    lastEditedRow = track;

    auto& row = blocks[(size_t) track];
    // The starts are noted before the row is cleared, because clearing deletes the blocks they
    // come from.
    juce::Array<int> starts;
    for (auto* b : row)
        starts.add (b->start);

    if (action == 0 || action == 1)
        row.clear();

    if (action == 0)
    {
        random.setSeedRandomly();
        // Each step up to lastStep has about an even chance of a block; steps after it stay empty,
        // as the whole row was cleared.
        for (int i = 0; i <= lastStep; ++i)
            if (random.nextFloat() > 0.5f)
                insertOneStep (track, i);
    }
    else if ((action == 2 || action == 3) && ! starts.isEmpty())
    {
        row.clear();
        // Adding lastStep modulo lastStep + 1 is a shift left by one. With lastStep 15, start 4
        // goes to 3 and 0 to 15; action 3 sends 15 to 0. Only starts are carried over, and two
        // that land on the same step give one block.
        const int k = action == 2 ? lastStep : 1;
        for (const int d : starts)
            insertOneStep (track, (d + k) % (lastStep + 1));
    }

    // Written at once, without the timer, so the tree is up to date when this returns.
    writeGridToTree();
}

juce::StringArray GridPanel::describeRow (int row) const
{
    juce::StringArray texts;
    if (row >= 0 && row < numRows)
        for (const auto* b : blocks[(size_t) row])
            texts.add (juce::String (b->start) + "_" + juce::String (b->length));
    return texts;
}
