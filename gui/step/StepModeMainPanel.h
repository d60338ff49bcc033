#pragma once

// The step editor page: its seven strips laid out top to bottom, the state tree handed to the
// strips that bind to it, and the track selection relayed to the lane area. The pattern strip,
// the LED row, the lane area, the clock bar and the master frame are placeholders here that keep
// their bounds and accept the lane area's commands.

#include "gui/step/PatternPanel.h"
#include "gui/step/SliceLane.h"
#include "gui/step/StepCtrlPanel.h"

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

/** The step editor page. A state restore replaces the root's "stepmodetree" child with a new
    one: the page notices and binds its strips to the new child on the message thread, so that
    what it shows and what it edits stay the tree the host saves. */
class StepMode_MainPanel : public ZvGuiBase,
                           private juce::ValueTree::Listener,
                           private juce::AsyncUpdater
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

    GridPatternPanel patternPanel;
    StepMode_SliceLane sliceLane;
    StepMode_OnOffEtcLane onOffEtcLane;
    StepMode_PlaceholderStrip prmLane, ledPanel, masterPanel;
    StepMode_CtrlPanel ctrlPanel;
    juce::ValueTree stateTree;

private:
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void handleAsyncUpdate() override;
};
