/*
 * Fills, binds and edits the sixteen per-step choices of a lane, either as plain menus or as shape
 * selectors. Each choice is held as a combo box id: attachToTree ties the boxes to a step tree,
 * and picks, randomizes, resets and rotations made here then go through setSelectedId, so the
 * bound boxes carry the change. A press on a selector runs from its overlay to openShapePanel, on
 * to PlyFxPanel::pickShape and back to selectShapeIndex. Both rows share the helpers for layout,
 * draws, locks and rotation, but the selector row passes shape indexes, which are one below the
 * ids.
 */
#include "gui/lanes/StepMenuPanels.h"

#include "core/EditorCommands.h"
#include "gui/kit/EditorServices.h"
#include "gui/step/StepKit.h"

namespace step_menu_panels
{
const juce::Identifier arrowsizeKey ("arrowsize"), waveKey ("wave");
constexpr int shapeRadioGroup = 1000;

/** A draw of the rows' randomize: uniform in [0, 1), a 1.0 that rounding gives read as just below. */
static float draw (juce::Random& random)
{
    // Staying below 1 matters to the density test of the rows: at density 1 the comparison density
    // >= r holds for each draw.
    const auto r = random.nextFloat();
    return r >= 1.0f ? 0.9999999f : r;
}

static bool isLocked (const juce::uint8* locks, int step)
{
    // A null lock array means that no step is locked; otherwise it must hold a flag for each step
    // asked about, up to 16.
    return locks != nullptr && locks[step] != 0;
}

/** The layout of both rows: step i in a 58-pixel slot, its control 56 wide, 1 pixel in. */
static void placeSteps (juce::Component& parent, const std::function<juce::Component&(int)>& control)
{
    // A parent less than 3 pixels high gets controls of height 0, never a negative height. The
    // last control starts at 58 * 15 + 1 = 871 and ends at 927, inside a 928-pixel row.
    const int h = parent.getHeight() < 3 ? 0 : parent.getHeight() - 2;
    for (int i = 0; i < 16; ++i)
        control (i).setBounds (58 * i + 1, 1, 56, h);
}

/** The sixteen values rotated by one step: direction 0 left (step i takes step i + 1's), else right. */
static std::array<int, 16> rotated (const std::array<int, 16>& ids, int direction)
{
    // Works into a fresh array, because rotating in place would overwrite values still to be read.
    // Adding 15 modulo 16 is one step back without a negative index: going right, out[0] takes
    // ids[15].
    std::array<int, 16> out {};
    for (size_t i = 0; i < 16; ++i)
        out[i] = direction == 0 ? ids[(i + 1) % 16] : ids[(i + 15) % 16];
    return out;
}

/** The "stepmodetree" of a root, or the tree itself when it is one. */
static juce::ValueTree stepTreeOf (const juce::ValueTree& root)
{
    // A root without that child yields an invalid tree, which the attachToTree methods have to
    // accept.
    return root.hasType (StateKeys::Node::stepMode) ? root : root.getChildWithName (StateKeys::Node::stepMode);
}
}

namespace smp = step_menu_panels;

//==================================================================================================
void ShapeSelCompOverlay::mouseDown (const juce::MouseEvent&)
{
    if (auto* selector = findParentComponentOfClass<ShapeSelComp>())
        selector->openShapePanel();
}

ShapeSelComp::ShapeSelComp()
{
    // The member starts from the fixed seed 1, so without this the sixteen selectors of a row
    // would all draw the same series of shapes.
    random.setSeedRandomly();
    // Ids start at 1 because a combo box uses id 0 for "nothing selected"; shape index n is
    // therefore id n + 1.
    for (int id = 1; id <= numShapes; ++id)
        menu.addItem (juce::String (id), id);

    addAndMakeVisible (menu);
    // The overlay is added after the menu and covers it, so a press reaches the overlay and the
    // menu's own popup list does not open.
    menu.setInterceptsMouseClicks (false, false);
    menu.setLookAndFeel (&menuLook.get());
    menu.getProperties().set (ZvStyle::fontsizeKey, 0.5);
    menu.getProperties().set (smp::arrowsizeKey, 0.15);
    menu.setColour (juce::ComboBox::backgroundColourId, palette->stepCell);
    menu.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff4a4a4a));
    menu.setColour (juce::ComboBox::textColourId, juce::Colour (0xffc0c0c0));
    addAndMakeVisible (overlay);
}

ShapeSelComp::~ShapeSelComp()
{
    menu.setLookAndFeel (nullptr);
}

void ShapeSelComp::attachToTree (juce::ValueTree stepTree, const StateKeys::StepRow& row, int stepIndex)
{
    // The step is kept, limited to 0..15, even when the tree is invalid; only the binding is
    // skipped then.
    step = juce::jlimit (0, 15, stepIndex);
    if (stepTree.isValid())
        StepBinding::bindComboBox (stepTree, row (step), 1, menu);
}

void ShapeSelComp::randomizeOrReset (bool reset)
{
    selectShapeIndex (reset ? 0 : random.nextInt (numRandomShapes));
}

void ShapeSelComp::selectShapeIndex (int index)
{
    // The box holds the new id at once and only the change callback comes later. Selecting the
    // shape that is already chosen sends no change.
    menu.setSelectedId (menu.getItemId (index), juce::sendNotificationAsync);
}

void ShapeSelComp::openShapePanel()
{
    auto* editor = findCalloutParent (*this);
    if (editor == nullptr)
        return;

    auto viewport = std::make_unique<juce::Viewport>();
    // A raw pointer for a moment only: setViewedComponent below is passed true, which makes the
    // viewport delete the panel.
    auto* panel = new PlyFxPanel (getSelectedShapeIndex(), this);
    viewport->setScrollBarsShown (false, false);
    // The panel gets exactly the viewport's size, so nothing needs scrolling. An editor of 1000 by
    // 600 gives 192 by 240 pixels.
    viewport->setSize ((int) (editor->getWidth() * 0.1925), (int) (editor->getHeight() * 0.4));
    panel->setBounds (0, 0, viewport->getWidth(), viewport->getHeight());
    viewport->setViewedComponent (panel, true);

    // The call-out becomes a child of the editor, so the area it points at has to be in the
    // editor's coordinates, not the selector's.
    const auto area = editor->getLocalArea (this, getLocalBounds());
    // The box takes over the viewport and deletes itself once dismissed, so the reference is used
    // only for the colours here and not kept.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (viewport), area, editor);
    box.setColour (juce::BubbleComponent::backgroundColourId, palette->stepCell);
    box.setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xff909090));
}

void ShapeSelComp::resized()
{
    menu.setBounds (getLocalBounds());
    overlay.setBounds (getLocalBounds());
}

//==================================================================================================
PlyFxPanel::PlyFxPanel (int selectedIndex, ShapeSelComp* owningSelector) : owner (owningSelector)
{
    for (int k = 0; k < ShapeSelComp::numShapes; ++k)
    {
        auto& b = buttons[(size_t) k];
        addAndMakeVisible (b);
        b.setLookAndFeel (&buttonLook.get());
        b.setClickingTogglesState (true);
        // With toggling on, the shared group id makes the buttons exclusive: switching one on
        // switches its siblings off.
        b.setRadioGroupId (smp::shapeRadioGroup);
        b.getProperties().set (ZvStyle::fontsizeKey, 0.65);
        b.getProperties().set (ZvStyle::fontfaceKey, "SemiBold");
        b.getProperties().set (smp::waveKey, k);
        b.setColour (juce::TextButton::buttonColourId, palette->stepCell.brighter (0.1f));
        b.setColour (juce::TextButton::buttonOnColourId, palette->buttonOn);
        b.setColour (juce::TextButton::textColourOffId, palette->buttonTextOff.brighter (0.05f));
        b.setColour (juce::TextButton::textColourOnId, palette->buttonTextOn);
        b.onColourBase = palette->buttonOn;
        b.offColourBase = palette->stepCell.brighter (0.1f);
        b.onFadeAmount = 0.6f;
        b.offFadeAmount = 0.1f;
        b.onClick = [this, k] { pickShape (k); };
    }
    // An index of -1, which a selector reports for no selection, is shown as the first shape. No
    // notification is sent, so opening the panel does not count as a pick.
    buttons[(size_t) juce::jlimit (0, ShapeSelComp::numShapes - 1, selectedIndex)].setToggleState (true, juce::dontSendNotification);
}

PlyFxPanel::~PlyFxPanel()
{
    for (auto& b : buttons)
        b.setLookAndFeel (nullptr);
}

void PlyFxPanel::pickShape (int k)
{
    // The box closes first, so the selector's change handler runs with the call-out going.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
    // Dismissing only posts a message, so this panel still exists here although its box is about
    // to go. The owner pointer turns null if the selector was deleted while the box was open.
    if (owner != nullptr)
        owner->selectShapeIndex (k);
}

void PlyFxPanel::resized()
{
    // Cell sizes are cut to whole pixels: a panel of 192 by 240 gives cells of 47 by 23, and the
    // few pixels left over stay free at the right and bottom.
    const int cw = (int) (juce::jmax (getWidth() - 2, 0) * 0.25), ch = (int) (juce::jmax (getHeight() - 2, 0) * 0.1);
    for (int k = 0; k < ShapeSelComp::numShapes; ++k)
        buttons[(size_t) k].setBounds (1 + (k % 4) * cw, 1 + (k / 4) * ch, cw, ch);
}

//==================================================================================================
PrmStepMenuPanel::PrmStepMenuPanel (int laneKind, juce::ValueTree root) : kind (laneKind), stateTree (root)
{
    // A kind not listed leaves the texts empty, so its menus get no items and randomize has
    // nothing to choose from.
    juce::StringArray texts;
    if (kind == 3)
        texts = { "----" };
    else if (kind == 4)
        texts = { "Flat", "Up", "Down" };
    else if (kind == 7)
        texts = { "LP", "BP", "HP" };

    for (auto& menu : menus)
    {
        for (int i = 0; i < texts.size(); ++i)
            menu.addItem (texts[i], i + 1);
        addAndMakeVisible (menu);
        menu.setLookAndFeel (&look.get());
        menu.getProperties().set (ZvStyle::fontsizeKey, 0.5);
        menu.getProperties().set (smp::arrowsizeKey, 0.15);
        menu.setColour (juce::ComboBox::backgroundColourId, palette->stepCell);
        menu.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff4a4a4a));
        menu.setColour (juce::ComboBox::textColourId, juce::Colour (0xffe0e0e0));
        menu.backgroundBase = palette->stepCell;
        menu.fadeAmount = 0.09f;
        menu.addListener (this);
    }
    random.setSeedRandomly();
}

PrmStepMenuPanel::~PrmStepMenuPanel()
{
    for (auto& menu : menus)
    {
        menu.removeListener (this);
        menu.setLookAndFeel (nullptr);
    }
}

void PrmStepMenuPanel::setStateTree (juce::ValueTree root, int unit)
{
    stateTree = root;
    attachToTree (smp::stepTreeOf (root), StateKeys::Lane::secondRow (unit, StateKeys::Lane::letterOfKind (kind)));
}

void PrmStepMenuPanel::attachToTree (juce::ValueTree stepTree, const StateKeys::StepRow& row)
{
    // An invalid tree leaves the menus with the bindings they had.
    if (! stepTree.isValid())
        return;
    for (int i = 0; i < 16; ++i)
        StepBinding::bindComboBox (stepTree, row (i), 1, menus[(size_t) i]);
}

void PrmStepMenuPanel::randomizeOrResetSteps (bool reset, float density, const juce::uint8* locks)
{
    // lastStep is a public field, so it is limited here before it bounds the indexes into the
    // sixteen menus and the locks.
    const int last = juce::jlimit (0, 15, lastStep);
    // All sixteen menus are filled from the same texts, so the first one's count stands for each
    // of them.
    const int items = menus[0].getNumItems();

    if (reset)
    {
        for (int i = 0; i <= last; ++i)
            if (! smp::isLocked (locks, i))
                menus[(size_t) i].setSelectedId (1, juce::sendNotification);
        return;
    }

    // Random::nextInt needs a range above 0.
    if (items == 0)
        return;
    random.setSeedRandomly();
    for (int i = 0; i <= last; ++i)
    {
        // The draw decides whether the step changes: at density 0.5 a draw of 0.3 changes it and
        // 0.7 leaves it. A second draw picks the id, 1 to 3 for a menu of three items, and may
        // pick the present one again.
        const auto r = smp::draw (random);
        if (density >= r && ! smp::isLocked (locks, i))
            menus[(size_t) i].setSelectedId (random.nextInt (items) + 1, juce::sendNotification);
    }
}

void PrmStepMenuPanel::rotateSteps (int direction)
{
    // An id that names no item (a damaged state) moves as item 1, never as the id 0 of "none".
    std::array<int, 16> ids {};
    for (size_t i = 0; i < 16; ++i)
        ids[i] = juce::jmax (1, menus[i].getSelectedId());
    const auto out = smp::rotated (ids, direction);
    for (size_t i = 0; i < 16; ++i)
        menus[i].setSelectedId (out[i], juce::sendNotificationAsync);
}

void PrmStepMenuPanel::handleCommandMessage (int commandId)
{
    if (commandId == PanelCommands::shiftLeft)
        rotateSteps (0);
    else if (commandId == PanelCommands::shiftRight)
        rotateSteps (1);
}

void PrmStepMenuPanel::resized()
{
    smp::placeSteps (*this, [this] (int i) -> juce::Component& { return menus[(size_t) i]; });
}

//==================================================================================================
PrmStepPlyFxBtnPanel::PrmStepPlyFxBtnPanel (int laneKind, juce::ValueTree root) : kind (laneKind), stateTree (root)
{
    for (auto& s : selectors)
        addAndMakeVisible (s);
    random.setSeedRandomly();
}

void PrmStepPlyFxBtnPanel::setStateTree (juce::ValueTree root, int unit)
{
    stateTree = root;
    attachToTree (smp::stepTreeOf (root), StateKeys::Lane::secondRow (unit, StateKeys::Lane::letterOfKind (kind)));
}

void PrmStepPlyFxBtnPanel::attachToTree (juce::ValueTree stepTree, const StateKeys::StepRow& row)
{
    // Each selector tests the tree itself, so an invalid one only updates the stored step numbers.
    for (int i = 0; i < 16; ++i)
        selectors[(size_t) i].attachToTree (stepTree, row, i);
}

void PrmStepPlyFxBtnPanel::randomizeOrResetSteps (bool reset, float density, const juce::uint8* locks)
{
    const int last = juce::jlimit (0, 15, lastStep);
    if (reset)
    {
        for (int i = 0; i <= last; ++i)
            if (! smp::isLocked (locks, i))
                selectors[(size_t) i].randomizeOrReset (true);
        return;
    }

    // Two generators take part: this one decides which steps change, and each chosen selector
    // draws its shape from its own.
    random.setSeedRandomly();
    for (int i = 0; i <= last; ++i)
    {
        const auto r = smp::draw (random);
        if (density >= r && ! smp::isLocked (locks, i))
            selectors[(size_t) i].randomizeOrReset (false);
    }
}

void PrmStepPlyFxBtnPanel::rotateSteps (int direction)
{
    std::array<int, 16> ids {};
    for (size_t i = 0; i < 16; ++i)
        ids[i] = selectors[i].menu.getSelectedId();
    const auto out = smp::rotated (ids, direction);
    // Turns ids back into indexes: id 5 becomes index 4, while ids 0 and 1 both become index 0, so
    // a step with nothing selected passes on the first shape.
    for (size_t i = 0; i < 16; ++i)
        selectors[i].selectShapeIndex (out[i] < 2 ? 0 : out[i] - 1);
}

void PrmStepPlyFxBtnPanel::handleCommandMessage (int commandId)
{
    if (commandId == PanelCommands::shiftLeft)
        rotateSteps (0);
    else if (commandId == PanelCommands::shiftRight)
        rotateSteps (1);
}

void PrmStepPlyFxBtnPanel::resized()
{
    smp::placeSteps (*this, [this] (int i) -> juce::Component& { return selectors[(size_t) i]; });
}
