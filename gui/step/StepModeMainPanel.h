#pragma once

// The step editor page: its seven strips laid out top to bottom, the state tree handed to the
// strips that bind to it, and the track selection relayed to the lane area.

#include "gui/step/MasterPanel.h"
#include "gui/step/PatternPanel.h"
#include "gui/step/SliceLane.h"
#include "gui/step/StepCtrlPanel.h"
#include "gui/step/StepPrmLane.h"
#include "gui/step/StepValueAndLedRows.h"

/** The step editor page. A state restore replaces the root's "stepmodetree" child with a new
    one; the editor hands the page the root again from within the restore (setStateTree), and the
    page binds its strips to the new child, so that what it shows and what it edits stay the tree
    the host saves. */
class StepMode_MainPanel : public ZvGuiBase
{
public:
    /** Built over the editor's services; the lane area, the bottom strip and the slots take the
        pages of gui/lanes from `lanePanels`. */
    StepMode_MainPanel (EditorServices& services, const LanePanelFactory& lanePanels);
    ~StepMode_MainPanel() override;

    void resized() override;
    void setStateTree (juce::ValueTree root);
    void selectTrack (int track, bool store);
    void refreshAllSteps();
    void refreshUnitStepPanels (int unit);
    void repaintStepPanels();
    void shiftLanes (int direction);
    /** The mixer strip of track t, through the master frame (null for tracks without one). */
    MixerUnitPanel* mixerStrip (int t) noexcept { return masterPanel.mixerStrip (t); }

    GridPatternPanel patternPanel;
    StepMode_SliceLane sliceLane;
    StepMode_OnOffEtcLane onOffEtcLane;
    StepMode_CtrlPanel ctrlPanel;
    StepMode_StepPrmLane prmLane;
    StepMode_LedPanel ledPanel;
    MasterPanel2 masterPanel;
    juce::ValueTree stateTree;
};
