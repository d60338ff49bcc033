// The grid mode's step grid: blocks drawn, moved and deleted with real pointer events through a
// desktop window, their rows stored one text per block, stored values that do not fit, the track
// actions, and its picture.

#include "tests/unit/DisplayRenderTools.h"
#include "tests/unit/GridPageTestSupport.h"
#include "tests/unit/MessagePump.h"

#include "core/DefaultStateTree.h"
#include "gui/dormant/GridPanel.h"
#include "model/StateKeys.h"

#include <gtest/gtest.h>

namespace test_grid_panel
{
using grid_page_test::PeerPointer;
using grid_page_test::RecordingGridPage;

/** The grid as the page lays it out at 1050 x 780, on a stand-in page over a default tree. */
struct GridOnPage : ::testing::Test
{
    static constexpr float x0 = 235.0f, y0 = 31.0f, cw = 807.0f / 32.0f, rh = 445.0f / 16.0f;

    GridOnPage()
    {
        page.setSize (1050, 780);
        page.addAndMakeVisible (grid);
        grid.setTree (patterns(), StateKeys::Node::gridPatternPrefix);
        grid.setCellRects (grid_page_test::cells (x0, y0, cw, rh));
        grid.setBounds (235, 31, 807, 445);
    }

    juce::ValueTree patterns() { return root.getChildWithName (StateKeys::Node::grid).getChildWithName (StateKeys::Node::gridPatterns); }
    juce::ValueTree node (int pattern = 0) { return patterns().getChildWithName (StateKeys::Node::gridPattern (pattern)); }
    juce::StringArray stored (int pattern = 0)
    {
        juce::StringArray values;
        const auto n = node (pattern);
        for (int i = 0; i < n.getNumProperties(); ++i)
            values.add (n.getPropertyName (i).toString() + "=" + n.getProperty (n.getPropertyName (i)).toString());
        return values;
    }
    /** The centre of cell (row, step) in the page's coordinates. */
    static juce::Point<float> cell (int row, int step) { return { x0 + ((float) step + 0.5f) * cw, y0 + ((float) row + 0.5f) * rh }; }
    void insert (int track, int start, int length, int mode = GridPanel::drawing)
    {
        grid.dragMode = mode;
        grid.pending = { length, start, track };
        grid.insertBlock();
        grid.dragMode = GridPanel::drawing;
    }
    bool written()
    {
        return message_pump::pumpUntil ([this] { return ! grid.isTimerRunning (GridPanel::writeTimer); });
    }

    juce::ValueTree root = DefaultStateTree::build();
    RecordingGridPage page;
    GridPanel grid;
};

TEST_F (GridOnPage, ADrawnRowBackwardsBecomesOneStepBlocksStoredTenMillisecondsAfterTheRelease)
{
    PeerPointer pointer (page);
    pointer.move (cell (2, 10));
    pointer.press (cell (2, 10));
    pointer.drag (cell (2, 8));
    pointer.drag (cell (2, 7));
    // The overlay spans steps 7..10 while the pointer is down.
    const auto overlay = grid.overlay.getBounds();
    EXPECT_TRUE (grid.overlay.isVisible() && grid.getIndexOfChildComponent (&grid.overlay) == grid.getNumChildComponents() - 1);
    EXPECT_EQ (overlay.getX(), juce::roundToInt (7.0f * cw));
    EXPECT_EQ (overlay.getRight(), juce::roundToInt (7.0f * cw) + juce::roundToInt (4.0f * cw));
    pointer.release (cell (2, 7));

    EXPECT_EQ (grid.describeRow (2), juce::StringArray ({ "10_1", "9_1", "8_1", "7_1" }));
    EXPECT_EQ (grid.overlay.getParentComponent(), nullptr);
    // Not yet in the tree: the write waits for the grid's 10 ms timer.
    EXPECT_TRUE (grid.isTimerRunning (GridPanel::writeTimer));
    EXPECT_EQ (grid.getTimerInterval (GridPanel::writeTimer), 10);
    EXPECT_TRUE (stored().isEmpty());
    ASSERT_TRUE (written());
    EXPECT_EQ (stored(), juce::StringArray ({ "Y_G_1=2_10_1", "Y_G_2=2_9_1", "Y_G_3=2_8_1", "Y_G_4=2_7_1" }));
    EXPECT_TRUE (page.log.contains ("setFocusedTrack 2"));
}

TEST_F (GridOnPage, ARightPressDeletesTheBlockUnderItAndRewritesTheNode)
{
    PeerPointer pointer (page);
    pointer.stroke (cell (0, 3), cell (0, 4));
    pointer.click (cell (9, 20));
    ASSERT_TRUE (written());
    ASSERT_EQ (stored().size(), 3);

    pointer.click (cell (0, 4), true);
    EXPECT_EQ (grid.describeRow (0), juce::StringArray ({ "3_1" }));
    ASSERT_TRUE (written());
    EXPECT_EQ (stored(), juce::StringArray ({ "Y_G_1=0_3_1", "Y_G_2=9_20_1" }));

    // A right press on an empty cell changes nothing.
    pointer.click (cell (5, 5), true);
    EXPECT_EQ (grid.describeRow (5).size(), 0);
    ASSERT_TRUE (written());
    EXPECT_EQ (stored(), juce::StringArray ({ "Y_G_1=0_3_1", "Y_G_2=9_20_1" }));
}

TEST_F (GridOnPage, AMovedBlockLandsOnTheCellTheOverlaySnappedTo)
{
    PeerPointer pointer (page);
    pointer.click (cell (5, 3));
    ASSERT_EQ (grid.describeRow (5), juce::StringArray ({ "3_1" }));

    // Over a block the grid shows the move cursor (the block's hit test tells it which block).
    pointer.move (cell (6, 8));
    pointer.move (cell (5, 3));
    EXPECT_EQ (grid.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::UpDownLeftRightResizeCursor));
    pointer.move (cell (5, 9));
    EXPECT_EQ (grid.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    const auto from = cell (5, 3);
    pointer.move (from);
    pointer.press (from);
    pointer.drag (from + juce::Point<float> (cw, 0.0f));
    pointer.drag (from + juce::Point<float> (2.0f * cw + 5.0f, rh + 3.0f));
    // Snapped to the top-left of cell (6, 5), not where the pointer is.
    EXPECT_EQ (grid.overlay.getPosition(), grid.intCells[6][5].getPosition());
    pointer.release (from + juce::Point<float> (2.0f * cw + 5.0f, rh + 3.0f));

    EXPECT_EQ (grid.describeRow (5).size(), 0);
    EXPECT_EQ (grid.describeRow (6), juce::StringArray ({ "5_1" }));
    ASSERT_TRUE (written());
    EXPECT_EQ (stored(), juce::StringArray ({ "Y_G_1=6_5_1" }));
    EXPECT_TRUE (page.log.contains ("setFocusedTrack 6"));
}

TEST_F (GridOnPage, InsertingCutsRemovesAndKeepsTheBlocksItMeets)
{
    // Drawing 2..6 over blocks at 4 and 9: 4 goes, 9 stays, 2..6 come in.
    insert (1, 4, 1);
    insert (1, 9, 1);
    insert (1, 2, 5);
    EXPECT_EQ (grid.describeRow (1), juce::StringArray ({ "9_1", "2_1", "3_1", "4_1", "5_1", "6_1" }));

    // A block of steps 0..5 covers 3..4: drawing there changes nothing; a move cuts it around the
    // moved steps.
    insert (7, 0, 1);
    grid.setBlockSpan (0, 6, 0, 7);
    insert (7, 3, 2);
    EXPECT_EQ (grid.describeRow (7), juce::StringArray ({ "0_6" }));
    insert (7, 3, 2, GridPanel::moving);
    EXPECT_EQ (grid.describeRow (7), juce::StringArray ({ "0_3", "5_1", "3_1", "4_1" }));

    // A block that ends inside the range keeps its steps after it.
    insert (8, 4, 1);
    grid.setBlockSpan (0, 4, 4, 8);
    insert (8, 2, 3);
    EXPECT_EQ (grid.describeRow (8), juce::StringArray ({ "5_3", "2_1", "3_1", "4_1" }));

    // The cut block sits over its own cells, one pixel in.
    const auto& b = *grid.blocks[7][0];
    EXPECT_EQ (b.getBounds(), juce::Rectangle<int> (juce::roundToInt (1.0f), juce::roundToInt (7.0f * rh + 1.0f),
                                                    juce::roundToInt (3.0f * cw - 2.0f), juce::roundToInt (rh - 2.0f)));
}

TEST_F (GridOnPage, StoredBlocksOutsideTheGridAreRefusedOrLimitedToIt)
{
    struct Case
    {
        const char* value;
        int row, blocks;
    };
    const Case cases[] = {
        { "3_4_2", 3, 2 },
        { "99_0_1", -1, 0 },
        { "-1_0_1", -1, 0 },
        { "0_40_1", -1, 0 },
        { "0_-3_1", -1, 0 },
        { "0_0_2000000000", 0, 32 },
        { "0_31_-2000000000", 0, 32 },
        { "15_31_99999999999999", 15, 1 },
        { "2147483647_1_1", -1, 0 },
        { "0_5_0", -1, 0 },
        { "1_2", -1, 0 },
        { "1_2_3_4", -1, 0 },
        { "x_y_z", -1, 0 },
        { "", -1, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        auto n = node();
        if (! n.isValid())
        {
            n = juce::ValueTree (StateKeys::Node::gridPattern (0));
            patterns().appendChild (n, nullptr);
        }
        n.removeAllProperties (nullptr);
        n.setProperty (StateKeys::Grid::noteBlock (1), c.value, nullptr);
        grid.readGridFromTree();
        int total = 0;
        for (int r = 0; r < 16; ++r)
            total += grid.describeRow (r).size();
        EXPECT_EQ (total, c.blocks);
        if (c.row >= 0)
        {
            EXPECT_EQ (grid.describeRow (c.row).size(), c.blocks);
        }
    }

    // "3_4_2" goes in as steps 4 and 5, and is stored so after the next write.
    node().setProperty (StateKeys::Grid::noteBlock (1), "3_4_2", nullptr);
    grid.readGridFromTree();
    grid.writeGridToTree();
    EXPECT_EQ (stored(), juce::StringArray ({ "Y_G_1=3_4_1", "Y_G_2=3_5_1" }));

    // A pattern beyond 31 reads and writes the last pattern's node, named with its number + 1.
    page.pattern = 40;
    insert (0, 0, 1);
    grid.writeGridToTree();
    EXPECT_TRUE (node (31).isValid());
    EXPECT_EQ (node (31).getType().toString(), "gridptrn32");
}

TEST_F (GridOnPage, TrackActionsShiftWrapRandomizeAndResetOneRow)
{
    insert (4, 0, 1);
    insert (4, 5, 1);
    insert (3, 1, 1);
    grid.applyTrackAction (2, 15, 4);
    EXPECT_EQ (grid.describeRow (4), juce::StringArray ({ "15_1", "4_1" }));
    EXPECT_EQ (stored(), juce::StringArray ({ "Y_G_1=3_1_1", "Y_G_2=4_15_1", "Y_G_3=4_4_1" }));
    grid.applyTrackAction (3, 15, 4);
    EXPECT_EQ (grid.describeRow (4), juce::StringArray ({ "0_1", "5_1" }));

    // ">" wraps within the last step + 1.
    grid.applyTrackAction (1, 15, 4);
    insert (4, 7, 1);
    grid.applyTrackAction (3, 7, 4);
    EXPECT_EQ (grid.describeRow (4), juce::StringArray ({ "0_1" }));

    // "Randomize" only draws steps 0..last step; "Reset" empties the row; other rows stay.
    for (int round = 0; round < 8; ++round)
    {
        grid.applyTrackAction (0, 5, 4);
        for (const auto& b : grid.describeRow (4))
            EXPECT_LE (b.upToFirstOccurrenceOf ("_", false, false).getIntValue(), 5);
    }
    grid.applyTrackAction (1, 15, 4);
    EXPECT_EQ (grid.describeRow (4).size(), 0);
    EXPECT_EQ (grid.describeRow (3), juce::StringArray ({ "1_1" }));
    EXPECT_EQ (stored(), juce::StringArray ({ "Y_G_1=3_1_1" }));

    // Rows outside 0..15 are left alone.
    grid.applyTrackAction (0, 15, 16);
    grid.applyTrackAction (3, 15, -1);
    EXPECT_EQ (stored(), juce::StringArray ({ "Y_G_1=3_1_1" }));
}

TEST_F (GridOnPage, BlocksDrawTheirFillAndOutline)
{
    PeerPointer pointer (page);
    pointer.stroke (cell (1, 2), cell (1, 5));
    pointer.stroke (cell (4, 10), cell (4, 12));
    pointer.click (cell (12, 30));
    const auto image = display_render::render (grid, "grid-panel-blocks");

    const auto& block = grid.blocks[1][0]->getBounds();
    const auto centre = block.getCentre();
    EXPECT_TRUE (display_render::shows (image, centre.x, centre.y, juce::Colour (0xffa2a2a2)));
    EXPECT_TRUE (display_render::showsNear (image, block.getX() + 1, centre.y, juce::Colour (0xff505050)));
    // Between two blocks of a row the grid draws nothing of its own.
    const auto& next = grid.blocks[1][1]->getBounds();
    EXPECT_TRUE (display_render::clearAt (image, (block.getRight() + next.getX()) / 2, centre.y));
    EXPECT_TRUE (display_render::shows (image, juce::roundToInt (30.5f * cw), juce::roundToInt (12.5f * rh), juce::Colour (0xffa2a2a2)));
    EXPECT_TRUE (display_render::clearAt (image, juce::roundToInt (20.5f * cw), juce::roundToInt (8.5f * rh)));
}
}
