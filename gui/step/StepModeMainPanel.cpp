#include "gui/step/StepModeMainPanel.h"

#include "model/MasterData.h"

StepMode_MainPanel::StepMode_MainPanel (juce::AudioProcessorValueTreeState& parameters, ThumbnailSet& thumbs,
                                        MasterData& model)
    : patternPanel (&model), sliceLane (parameters, thumbs, &model), onOffEtcLane (&model), ctrlPanel (parameters, &model),
      prmLane (&model), ledPanel (&model), masterPanel (parameters, &model)
{
    for (juce::Component* c : std::initializer_list<juce::Component*> { &patternPanel, &sliceLane, &onOffEtcLane, &ledPanel,
                                                                        &masterPanel, &ctrlPanel, &prmLane })
        addAndMakeVisible (*c);
    patternPanel.attachToParameters (parameters);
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
    const int inner = juce::jmax (W - 12, 0), ledW = juce::jmin (928, inner);

    place (patternPanel, 6, 6, W - 12, 22);
    place (masterPanel, 8, H - 184, W - 16, 182);
    place (ledPanel, 6 + inner - ledW, 36, ledW, 24);
    place (sliceLane, 3, 60, W - 6, 50);
    place (ctrlPanel, 6, H - 238, W - 12, 48);
    place (onOffEtcLane, 6, 110, W - 12, 30);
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

void StepMode_MainPanel::selectTrack (int track, bool store)
{
    if (track == -1)
    {
        sliceLane.switchEditOff();
        prmLane.postCommandMessage (5000);
    }
    else
    {
        prmLane.postCommandMessage (3000);
        prmLane.postCommandMessage (3001);
    }

    if (! store)
        return;
    auto tree = stateTree.getChildWithName ("stepmodetree");
    if (! tree.isValid())
        return;
    static const char* const prefixes[] = { "A_", "B_", "C_", "D_", "E_" };
    for (int i = 0; i < 5; ++i)
        tree.setProperty (juce::Identifier (juce::String ("B_H_") + prefixes[i] + "w"), i == track ? 1 : 0, nullptr);
}

void StepMode_MainPanel::refreshAllSteps()
{
    // A pattern switch or clear rewrote the working set: what the strips read from it once.
    sliceLane.refreshAll();
    masterPanel.refreshFromTree();
    prmLane.postCommandMessage (1000);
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

void StepMode_MainPanel::shiftLanes (int direction)
{
    prmLane.postCommandMessage (1001 + direction);
}

