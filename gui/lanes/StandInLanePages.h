#pragma once

// The parameter lanes of the step editor's lane area until the lanes themselves are built, each
// with the interface the lane area calls (the tree hand-over, the refresh and shift commands, the
// lane actions). A stand-in keeps what it was given and shows nothing. Message thread only.

#include "gui/step/LanePanelFactory.h"

class MasterData;

/** What every stand-in page keeps: the tree it was handed and the commands it received. */
class StandInLanePage : public LanePage
{
public:
    void setStateTree (juce::ValueTree root) override { stateTree = root; }
    void applyLaneMenuAction (int) override {}
    void applyStepControlState() override {}
    void handleCommandMessage (int commandId) override { receivedCommands.add (commandId); }

    juce::ValueTree stateTree;
    juce::Array<int> receivedCommands;
};

/** One step-parameter lane (pages 1 to 11 of the lane area, lane kinds 0 to 10). Command 1000
    refreshes it, 1001 and 1002 shift its per-step menus, 4000 re-applies its step control. */
class PrmLaneUnit : public StandInLanePage
{
public:
    PrmLaneUnit (int stepUnit, int kind, MasterData* model) : unit (stepUnit), laneKind (kind), masterData (model) {}

    /** 0 randomizes, 1 clears the lane's step row (locked steps kept). */
    void applyLaneMenuAction (int action) override { lastMenuAction = action; }

    int unit = 0, laneKind = 0, lastMenuAction = -1;
    MasterData* masterData = nullptr;
};
