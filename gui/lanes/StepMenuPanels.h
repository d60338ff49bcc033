#pragma once

// The per-step choices of the parameter lanes: the play-effect lane's shape selector with its
// call-out of forty shape buttons, and the two rows of sixteen per-step choices a lane shows in a
// strip above its step sliders (the roll lane's curve menus "Flat", "Up", "Down"; the play-effect
// lane's shape selectors). Every choice is a combo box id bound to its lane's second row,
// "B_C_" + unit + lane letter + "_b" + 10..25 (StateKeys::Lane::secondRow), with the step
// editor's binding (StepBinding): a missing key shows id 1 and is written only by an edit, so that
// a host reads back the state it gave, editor open or not. Message thread only.
//
// How a parameter lane (PrmLaneUnit) drives a row, `row` being a PrmStepMenuPanel (lane kind 4)
// or a PrmStepPlyFxBtnPanel (lane kind 3); both offer the same operations:
//   - build: std::make_unique<PrmStepMenuPanel> (kind, root) (the old row deleted first), add it,
//     make it visible and give it its strip (58 pixels a step, 928 for the row);
//   - bind:  row->setStateTree (root, unit) binds the row of lane letter 'A' + kind of step unit
//     `unit` (0..4) under the root's "stepmodetree"; attachToTree (stepTree, row keys) binds any
//     row of keys;
//   - lane actions: row->randomizeOrResetSteps (reset, density, locks.data()) with
//     locks = copyStepLockFlags (model) (gui/step/StepLanes.h, the lock lane's flags); a locked
//     step, and any step after row->lastStep (15 unless set), is never changed. Randomize (reset
//     false, density 1) gives every unlocked step a random choice; reset gives it id 1;
//   - pattern shift: post PanelCommands::shiftLeft (1001) or shiftRight (1002) to the row (it
//     rotates its sixteen choices one step), or call rotateSteps (0 left, 1 right) directly.

#include "gui/kit/ZvButtonLooks.h"
#include "gui/kit/ZvControlLooks.h"
#include "gui/kit/ZvWidgets.h"
#include "gui/step/StepLanes.h"
#include "model/StateKeys.h"

#include <array>

class ShapeSelComp;

//==================================================================================================
/** The transparent cover of a shape selector: a press opens the selector's shape call-out. */
class ShapeSelCompOverlay : public juce::Component
{
public:
    void mouseDown (const juce::MouseEvent&) override;
};

/** One per-step shape choice: a closed menu of the ids 1..40 that shows the chosen curve shape
    (text n draws shape n - 1 of the shared CurveShapeSet). The menu takes no clicks; a press on
    the selector opens the forty shapes in a call-out over the editor (none without an editor
    among the parents), and picking one selects it. */
class ShapeSelComp : public juce::Component
{
public:
    static constexpr int numShapes = 40;
    /** Randomize draws among the first 36 shapes only. */
    static constexpr int numRandomShapes = 36;

    ShapeSelComp();
    ~ShapeSelComp() override;

    /** Keeps the step (0..15) and binds the menu to key row (step) of `stepTree`, default id 1. */
    void attachToTree (juce::ValueTree stepTree, const StateKeys::StepRow& row, int stepIndex);
    /** reset: the first shape; else one of the first 36 at random (its own generator). */
    void randomizeOrReset (bool reset);
    /** Selects the shape at `index` (0..39) by its id, with an asynchronous change notification;
        an index with no item selects id 0. */
    void selectShapeIndex (int index);
    /** The selected shape's index, -1 for none. */
    int getSelectedShapeIndex() const { return menu.getSelectedItemIndex(); }
    /** Opens the shape call-out over the editor, pointing at this selector. */
    void openShapePanel();

    void resized() override;

    juce::SharedResourcePointer<ZvCLAF_PlyFxMenu> menuLook;
    juce::SharedResourcePointer<GuiPalette> palette;
    int step = 0;
    juce::ComboBox menu;
    ShapeSelCompOverlay overlay;
    juce::Random random { 1 };
};

//==================================================================================================
/** The forty shape buttons of a selector's call-out, ten rows of four; the selector's shape
    starts on. Picking button k closes the call-out (when it is in one) and makes the selector
    select shape k, id k + 1; once the selector is gone a pick changes nothing. */
class PlyFxPanel : public juce::Component
{
public:
    PlyFxPanel (int selectedIndex, ShapeSelComp* owningSelector);
    ~PlyFxPanel() override;

    void pickShape (int k);
    void resized() override;

    juce::SharedResourcePointer<ZvCLAF_PlyFxButton> buttonLook;
    juce::SharedResourcePointer<GuiPalette> palette;
    std::array<AniButton, ShapeSelComp::numShapes> buttons;
    juce::Component::SafePointer<ShapeSelComp> owner;
};

//==================================================================================================
/** Sixteen per-step menus, one a step: items by lane kind (3: "----"; 4: "Flat", "Up", "Down";
    7: "LP", "BP", "HP"; other kinds none). */
class PrmStepMenuPanel : public ZvGuiBase, public juce::ComboBox::Listener
{
public:
    explicit PrmStepMenuPanel (int laneKind, juce::ValueTree root = {});
    ~PrmStepMenuPanel() override;

    /** Binds the row of lane kind `kind` of step unit `unit` under root's "stepmodetree". */
    void setStateTree (juce::ValueTree root, int unit);
    /** Binds menu i to row (i) of `stepTree`, default id 1. */
    void attachToTree (juce::ValueTree stepTree, const StateKeys::StepRow& row);
    /** Steps 0..lastStep, locked ones (locks[i] != 0; null: none) skipped: reset selects id 1;
        randomize gives each step with a fresh draw r <= density a random item. */
    void randomizeOrResetSteps (bool reset, float density, const juce::uint8* locks);
    /** Rotates the sixteen choices by one step: 0 left (step 16 takes step 1's), 1 right. */
    void rotateSteps (int direction);

    void handleCommandMessage (int commandId) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox*) override {}

    juce::SharedResourcePointer<ZvCLAF_StepMenu> look;
    const int kind;
    int lastStep = 15;
    std::array<AniCombo, 16> menus;
    juce::Random random;
    juce::ValueTree stateTree;
};

/** Sixteen shape selectors, one a step (the play-effect lane's per-step shapes). */
class PrmStepPlyFxBtnPanel : public ZvGuiBase
{
public:
    explicit PrmStepPlyFxBtnPanel (int laneKind, juce::ValueTree root = {});

    /** Binds the row of lane kind `kind` of step unit `unit` under root's "stepmodetree". */
    void setStateTree (juce::ValueTree root, int unit);
    /** Binds selector i to row (i) of `stepTree`, default id 1. */
    void attachToTree (juce::ValueTree stepTree, const StateKeys::StepRow& row);
    /** Steps 0..lastStep, locked ones skipped: reset selects the first shape; randomize gives each
        step with a fresh draw r <= density one of the first 36 shapes. */
    void randomizeOrResetSteps (bool reset, float density, const juce::uint8* locks);
    /** Rotates the sixteen shapes by one step: 0 left, 1 right. */
    void rotateSteps (int direction);

    void handleCommandMessage (int commandId) override;
    void resized() override;

    const int kind;
    int lastStep = 15;
    std::array<ShapeSelComp, 16> selectors;
    juce::Random random;
    juce::ValueTree stateTree;
};
