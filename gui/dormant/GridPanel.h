#pragma once

// The grid mode's step grid: 16 track rows by 32 step columns on which blocks of steps are drawn,
// moved and deleted. Each block is a GridComp; while one is drawn or moved a translucent
// GridOverlayComp shows where it lands. The blocks of a pattern live in one tree node per pattern
// ("gridptrn" + (pattern + 1) under "gridptrnmaintree"), one text "track_start_length" per block.
// Its owner, the grid page, gives it its cells and bounds and reads it again on a pattern change.
// The editor builds none of it in this edition. Message thread only.

#include "gui/kit/ZvKit.h"

#include <array>

class GridPanel;

/** One block of steps of a track row. It answers no pointer event itself: its hit test tells the
    grid which block the pointer is over and lets the event through to the grid. */
class GridComp : public juce::Component
{
public:
    GridComp (int track, int start, int length, GridPanel& owner);

    void resized() override;
    void paint (juce::Graphics&) override {}
    bool hitTest (int x, int y) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override;

    /** The first grid among the parents removes this block. */
    void removeFromGrid();
    void updateCursor();

    /** The block's end: one past its last step. */
    int end() const noexcept { return juce::jmax (start, start + length); }

    juce::SharedResourcePointer<GuiPalette> palette;
    int track, start, length;
    juce::DrawablePath fill, outline;
    juce::Point<int> lastMouse { -1, -1 };
    GridPanel& owner;
};

/** Where a drawn or moved block will land. While a block is moved, its constrainer snaps the
    overlay to the cell under its top-left corner. */
class GridOverlayComp : public juce::Component
{
public:
    GridOverlayComp();

    void resized() override;
    /** The constrainer's check: `bounds` snapped to a cell's top-left corner (see the grid). */
    void snapBounds (juce::Rectangle<int>& bounds) const;

    struct Snapper : public juce::ComponentBoundsConstrainer
    {
        explicit Snapper (GridOverlayComp& o) : overlay (o) {}
        void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>&, const juce::Rectangle<int>&, bool, bool, bool,
                          bool) override
        {
            overlay.snapBounds (bounds);
        }

        GridOverlayComp& overlay;
        juce::Rectangle<int> gridArea;
        std::array<juce::Array<juce::Rectangle<int>>, 16> cells;
    };

    juce::SharedResourcePointer<GuiPalette> palette;
    juce::DrawablePath fill, outline;
    Snapper constrainer { *this };
};

class GridPanel : public ZvGuiBase, public juce::MultiTimer
{
public:
    static constexpr int numRows = 16, numSteps = 32;

    GridPanel();
    ~GridPanel() override;

    /** The parent of the pattern nodes and the start of their names (the pattern's number 1..32
        follows it). Without a valid parent nothing is read or written. */
    void setTree (juce::ValueTree patternParent, const juce::String& nodeNamePrefix);

    /** The 16 rows of 32 step cells, in the owner's coordinates until the next resize moves them
        into this panel's; the owner sets the bounds next. */
    void setCellRects (const std::array<juce::Array<juce::Rectangle<float>>, 16>& rows);

    void readGridFromTree();
    void writeGridToTree();
    /** 0 "Randomize", 1 "Reset", 2 "<" and 3 ">" on the row of `track`, over steps 0..lastStep;
        then the write. */
    void applyTrackAction (int action, int lastStep, int track);
    /** Inserts the pending block in the current drag mode (see the .cpp). */
    void insertBlock();
    void removeBlock (int track, int start);
    void setBlockSpan (int index, int length, int start, int track);
    int rowAtPoint (juce::Point<int>) const;
    int stepAtPoint (juce::Point<int>, int row) const;
    void setHoveredBlock (int length, int start, int track);
    /** The grid pattern of the page above this panel (0..31), 0 without one. */
    int currentPattern() const;

    void resized() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void timerCallback (int timerId) override;

    /** The one timer: the tree write 10 ms after an edit. */
    enum TimerId
    {
        writeTimer = 0
    };
    enum DragMode
    {
        drawing = 0,
        moving = 1,
        resizingStart = 2,
        resizingEnd = 3
    };

    struct Span
    {
        int length = -1, start = -1, track = -1;
    };

    /** The blocks of a row as "start+length" texts, in list order (for readers of the grid). */
    juce::StringArray describeRow (int row) const;

    std::array<juce::Array<juce::Rectangle<float>>, 16> cells;
    std::array<juce::Array<juce::Rectangle<int>>, 16> intCells;
    juce::Array<juce::Rectangle<float>> rowHeads;
    float leftLimit = 0.0f, rightLimit = 0.0f;
    Span pending, hovered;
    juce::Rectangle<int> grabBounds;
    GridOverlayComp overlay;
    int lastEditedRow = -1;
    int dragMode = drawing;
    juce::Point<int> mousePosition { -1, -1 };
    std::array<juce::OwnedArray<GridComp>, 16> blocks;
    juce::ComponentDragger dragger;
    juce::String prefix;
    juce::ValueTree tree;
    juce::Random random;

private:
    juce::Rectangle<float> cellOf (int row, int step) const;
    /** Placement P1: over the block's cells, inset by one pixel. */
    void placeInset (GridComp&) const;
    /** Placement P2: over the block's cells, no inset. */
    void placeFlush (GridComp&) const;
    GridComp& addBlock (int track, int start, int length);
    void updateCursor();
    /** The column of row 0 under x (limited to the grid), -1 for none. */
    int columnAt (float x) const;
    void insertOneStep (int track, int step);
};
