#pragma once

// The step editor page: its seven strips laid out top to bottom, the state tree handed to the
// strips that bind to it, and the track selection relayed to the lane area. The pattern strip,
// the LED row, the lane area, the clock bar and the master frame are placeholders here that keep
// their bounds and accept the lane area's commands.

#include "gui/step/SliceLane.h"

/** A strip whose contents are built elsewhere: it holds its place and paints nothing. */
class StepMode_PlaceholderStrip : public ZvGuiBase
{
public:
    StepMode_PlaceholderStrip() { setInterceptsMouseClicks (false, false); }
    void setStateTree (juce::ValueTree root) { stateTree = root; }
    /** The lane area's command messages (track selection, refreshes): noted, nothing else. */
    void handleCommandMessage (int commandId) override { lastCommand = commandId; ++commandCount; }

    juce::ValueTree stateTree;
    int lastCommand = 0, commandCount = 0;
};

class StepMode_MainPanel : public ZvGuiBase
{
public:
    StepMode_MainPanel (juce::AudioProcessorValueTreeState& parameters, ThumbnailSet& thumbs, MasterData& model);
    ~StepMode_MainPanel() override;

    void resized() override;
    void setStateTree (juce::ValueTree root);
    void selectTrack (int track, bool store);
    void refreshAllSteps();
    void refreshUnitStepPanels (int unit);
    void repaintStepPanels();
    void shiftLanes (int direction);

    StepMode_PlaceholderStrip patternPanel;
    StepMode_SliceLane sliceLane;
    StepMode_OnOffEtcLane onOffEtcLane;
    StepMode_PlaceholderStrip ctrlPanel, prmLane, ledPanel, masterPanel;
    juce::ValueTree stateTree;
};
