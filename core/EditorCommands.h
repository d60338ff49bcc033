#pragma once

// The command message ids, in one place: those the processor posts to its editor and those the
// editor's panels post to each other. A command asks its receiver to look at the tree again (or
// to close, or to move something); it carries no data. An id means what its receiver makes of it,
// so one number serves different receivers.

namespace EditorCommands
{
// To the editor (Zelmo2AudioProcessorEditor::handleCommandMessage), from the processor.
constexpr int refresh = 1000;             // the panels show the tree and the waveforms again
constexpr int slicePointsWritten = 1001;  // a sample import wrote new slice points
constexpr int gridPatternCopied = 2000;   // a grid pattern was copied (no shown panel holds grid patterns)
constexpr int stepPatternSwitched = 3000; // the working step pattern changed: the steps show it
constexpr int stateReplaced = 4000;       // the tree after a restore: the panels are handed it
constexpr int unitStepsRotated = 5000;    // a unit's step row was rotated (the processor's lastRotatedUnit)
constexpr int editorSeen = 6000;          // the processor has seen its editor for the first time
}

namespace PanelCommands
{
// To a panel of the step editor or of the lane panels, from another panel.
constexpr int refresh = 1000;            // read the tree again (the lane area's shown page, a selector's parent)
constexpr int shiftLeft = 1001;          // the lane area and its pages' per-step menus: shift one step left
constexpr int shiftRight = 1002;         // ... and right
constexpr int sliceEdited = 1001;        // a step slot: its start/end editor changed the step's trim
constexpr int sliceMovedAway = 2000;     // a step slot: its slice was moved onto another slot
constexpr int laneListChanged = 3000;    // the lane area: the lane-add column reads the selection again
constexpr int trackTabChanged = 3001;    // the lane area: the lane-add column's tab row shows the edited track
constexpr int stepControlChanged = 4000; // the lane area and its quick panel: a lane's step control changed
constexpr int firstTab = 5000;           // the lane area: back to the first tab
/** The step editor's bottom strip: its page 0..2 has closed. */
constexpr int masterPageClosed (int page)
{
    return 6000 + page;
}
constexpr int firstMasterPageClosed = 6000, lastMasterPageClosed = 6002;
}
