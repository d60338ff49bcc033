/*
 * Stacks the strips of the step page and relays state trees, track selection and refreshes to
 * them. The slice lane and the master strip are called directly, while the lane area gets posted
 * command messages and so reacts after the calling method has returned. setStateTree has to run
 * before a selection can be stored, because selectTrack writes into the tree kept there.
 */
#include "gui/step/StepModeMainPanel.h"

#include "core/EditorCommands.h"
#include "gui/kit/EditorServices.h"
#include "model/MasterData.h"
#include "model/StateKeys.h"

StepMode_MainPanel::StepMode_MainPanel (EditorServices& services, const LanePanelFactory& lanePanels)
    : patternPanel (&services.getMasterData(), &services), sliceLane (services, lanePanels), onOffEtcLane (&services.getMasterData()),
      ctrlPanel (services.getParameters(), &services.getMasterData()), prmLane (&services.getMasterData(), lanePanels),
      ledPanel (&services.getMasterData()), masterPanel (services.getParameters(), &services.getMasterData(), lanePanels)
{
    for (juce::Component* c : std::initializer_list<juce::Component*> { &patternPanel, &sliceLane, &onOffEtcLane, &ledPanel, &masterPanel,
                                                                        &ctrlPanel, &prmLane })
        addAndMakeVisible (*c);
    patternPanel.attachToParameters (services.getParameters());
}

StepMode_MainPanel::~StepMode_MainPanel()
{
    stateTree = {};
}

void StepMode_MainPanel::resized()
{
    // Strips taken from the top and the bottom in turn; every size clamps at 0.
    const int W = getWidth(), H = getHeight();
    auto place = [] (juce::Component& c, int x, int y, int w, int h) { c.setBounds (x, y, juce::jmax (w, 0), juce::jmax (h, 0)); };
    // The LED row is right-aligned and at most 928 wide. At W = 1000, inner is 988 and the row
    // starts at x = 66, the same x at which the lane area's pages start.
    const int inner = juce::jmax (W - 12, 0), ledW = juce::jmin (928, inner);

    place (patternPanel, 6, 6, W - 12, 22);
    place (masterPanel, 8, H - 184, W - 16, 182);
    place (ledPanel, 6 + inner - ledW, 36, ledW, 24);
    place (sliceLane, 3, 60, W - 6, 50);
    place (ctrlPanel, 6, H - 238, W - 12, 48);
    place (onOffEtcLane, 6, 110, W - 12, 30);
    // Ends at 146 + H - 388 = H - 242, which leaves 4 px above the control strip at H - 238.
    place (prmLane, 6, 146, W - 12, H - 388);
}

void StepMode_MainPanel::setStateTree (juce::ValueTree root)
{
    stateTree = root;
    prmLane.setStateTree (root);
    for (auto& unit : sliceLane.units)
        unit->setStateTree (root);
    onOffEtcLane.setStateTree (root);
    masterPanel.setStateTree (root);
}

// Track -1 means no track. With store set, track 2 writes the five edit switches as 0, 0, 1, 0, 0
// and track -1 writes five zeros; without a step tree nothing is written.
void StepMode_MainPanel::selectTrack (int track, bool store)
{
    if (track == -1)
    {
        sliceLane.switchEditOff();
        prmLane.postCommandMessage (PanelCommands::firstTab);
    }
    else
    {
        prmLane.postCommandMessage (PanelCommands::laneListChanged);
        prmLane.postCommandMessage (PanelCommands::trackTabChanged);
    }

    if (! store)
        return;
    auto tree = stateTree.getChildWithName (StateKeys::Node::stepMode);
    if (! tree.isValid())
        return;
    for (int i = 0; i < 5; ++i)
        tree.setProperty (StateKeys::Track::editSwitch (i), i == track ? 1 : 0, nullptr);
}

void StepMode_MainPanel::refreshAllSteps()
{
    // A pattern switch or clear rewrote the working set: what the strips read from it once.
    sliceLane.refreshAll();
    masterPanel.refreshFromTree();
    prmLane.postCommandMessage (PanelCommands::refresh);
}

void StepMode_MainPanel::refreshUnitStepPanels (int unit)
{
    if (unit >= 0 && unit < (int) sliceLane.units.size())
        for (auto& panel : sliceLane.units[(size_t) unit]->stepPanels)
            panel->refreshFromTree();
}

void StepMode_MainPanel::repaintStepPanels()
{
    sliceLane.repaintStepPanels();
}

// Adds the direction to the command id, so shiftRight has to stay the id right after shiftLeft.
void StepMode_MainPanel::shiftLanes (int direction)
{
    // Direction 0 is left, 1 right.
    prmLane.postCommandMessage (PanelCommands::shiftLeft + direction);
}
