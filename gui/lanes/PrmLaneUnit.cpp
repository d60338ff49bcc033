/*
 * Runs one lane of a step sequencer page, which either shows a row of 16 step values or the knobs
 * holding one base value for the lane, depending on its step control toggle. The constructor
 * builds the controls that the lane's kind needs, and setStateTree then builds the strip above the
 * row and binds everything to the state tree. applyStepControlState reads the toggle and shows or
 * hides the two views, so it has to follow each binding or change of that toggle. Dice, reset and
 * the menu actions meet in applyLaneMenuAction, which passes the step locks along with each edit.
 * Two timers make the lit step follow the playing one while the lane is on screen.
 */
#include "gui/lanes/PrmLaneUnit.h"

#include "core/EditorCommands.h"
#include "gui/step/StepModeMainPanel.h"
#include "model/MasterData.h"
#include "model/StateKeys.h"

namespace prm_lane_unit
{
using namespace LaneValueTexts;

const juce::Identifier svgnameKey ("svgname"), scaleKey ("scale"), istextdispKey ("istextdisp"), curvefactorKey ("curvefactor"),
    outlinecolorKey ("outlinecolor"), biflagKey ("biflag");

// clang-format off
const PrmLaneUnit::StepRowSpec stepRows[11] = {
    { 0.0,    1.0,   0.0, 0.6667, "Amp Level",      "Sets the amp level of this step." },
    { 0.0,    1.0,   0.0, 1.0,    "Trigger Chance", "Sets the trigger chance of this step." },
    { 0.0,    1.0,   0.0, 1.0,    "Reverse",        "Sets the reverse probability of this step." },
    { 0.0,    1.0,   0.0, 1.0,    "Play FX",        "Sets the play fx trigger probability of this step." },
    { 0.0,    7.0,   1.0, 0.0,    "Roll",           "Sets the number of rolls." },
    { -24.0,  24.0,  1.0, 0.0,    "Tune",           "Sets the transpose of this step." },
    { -100.0, 100.0, 1.0, 0.0,    "Pan",            "Sets the stereo position of this step." },
    { 0.0,    1.0,   0.0, 1.0,    "Filter Cutoff",  "Sets the filter cutoff of this step." },
    { 0.0,    1.0,   0.0, 1.0,    "Amp Hold",       "Sets the amp hold time of this step." },
    { 0.0,    1.0,   0.0, 0.0,    "Send Delay",     "Sets the send delay amount of this step." },
    { 0.0,    1.0,   0.0, 0.0,    "Send Reverb",    "Sets the send reverb amount of this step." },
};
// clang-format on

/** The Step-FX lane (kind 12) has no step row of its own; its spec only names it. */
const PrmLaneUnit::StepRowSpec stepFxLaneSpec = { 0.0, 1.0, 0.0, 0.0, "Step FX", "" };

/** The lane's base value "_h": its range and the value a missing key shows. */
static juce::NormalisableRange<double> baseRange (int kind)
{
    // The four numbers are start, end, interval and skew. Interval 0 is continuous and skew 1 is
    // linear, so kind 0 moves freely and may rise above 1, up to 1.5.
    if (kind == 0)
        return { 0.0, 1.5, 0.0, 1.0 };
    // Interval 1 snaps to whole numbers: 3.4 becomes 3.
    if (kind == 5)
        return { -24.0, 24.0, 1.0, 1.0 };
    // Kind 6 lands here too, so its base runs 0..1 with the middle at 0.5, while its step row runs
    // -100..100. The two scales must not be mixed.
    return { 0.0, 1.0, 0.0, 1.0 };
}

// Each value has to lie inside baseRange for the same kind: 0 is the middle of -24..24 for kind 5,
// 0.5 the middle of 0..1 for kind 6, and 0 the low end for kinds 8 to 10. The rest start at 1.0,
// which for kind 0 is below its upper end of 1.5.
static double baseDefault (int kind)
{
    switch (kind)
    {
        case 5:
        case 8:
        case 9:
        case 10: return 0.0;
        case 6: return 0.5;
        default: return 1.0;
    }
}

/** The base value's text and tooltip by kind (the play-FX and roll lanes have neither). */
static TextFunction baseText (int kind)
{
    // Kinds 3 and 4 return an empty function, which setUpKnob recognises and does not install.
    switch (kind)
    {
        case 1:
        case 2: return percentValueText;
        case 5: return semitoneValueText;
        case 6: return panValueText;
        case 3:
        case 4: return {};
        default: return hundredValueText;
    }
}

static const char* baseTooltip (int kind)
{
    switch (kind)
    {
        case 0: return "Controls the amp level";
        case 1: return "Controls the trigger probability";
        case 2: return "Controls the reverse probability";
        case 5: return "Controls the transpose (+/- 12 semitones)";
        case 6: return "Adjusts the stereo position";
        case 7: return "Controls the cutoff frequency";
        case 8: return "Controls the attack time of the amp envelope";
        case 9: return "Controls the delay send level";
        case 10: return "Controls the reverb send level";
        default: return "";
    }
}

/** The glyph outlines of one line of text at a height in points, fitted into a box. */
static juce::Path textPath (const juce::String& text, const juce::String& faceWord, float points, juce::Rectangle<float> box,
                            float minimumScale)
{
    // The size of 10 is a placeholder: the font is needed first to ask its typeface for the ratio
    // of points to height. Dividing by that ratio gives the height to set, so with a ratio of 0.8,
    // 13 points need a height of 16.25. A missing typeface or a ratio of zero falls back to 1,
    // which avoids a division by zero.
    juce::Font font (faceWord, 10.0f, juce::Font::plain);
    const auto toPoints = font.getTypefacePtr() != nullptr ? font.getTypefacePtr()->getHeightToPointsFactor() : 1.0f;
    font.setHeight (points / (toPoints > 0.0f ? toPoints : 1.0f));
    juce::GlyphArrangement glyphs;
    // One line at most: text that is too wide is squeezed horizontally down to minimumScale, and
    // beyond that it is cut short with an ellipsis.
    glyphs.addFittedText (font, text, box.getX(), box.getY(), box.getWidth(), box.getHeight(), juce::Justification::centredLeft, 1,
                          minimumScale);
    juce::Path p;
    // The outline keeps the coordinates of the box, so a drawable showing it needs no further
    // offset.
    glyphs.createPath (p);
    return p;
}
}

namespace plu = prm_lane_unit;

//==================================================================================================
const PrmLaneUnit::StepRowSpec& PrmLaneUnit::stepRowSpec (int laneKind)
{
    // Has to be tested before the clamp below, since this kind lies outside 0..10 and would
    // otherwise be given the last row's spec.
    if (laneKind == stepFxKind)
        return plu::stepFxLaneSpec;
    return plu::stepRows[juce::jlimit (0, 10, laneKind)];
}

// Out-of-range arguments are clamped instead of rejected: unit 7 becomes track 4, and a negative
// kind becomes 0. The title and the step row are built from the clamped member, so kind must stay
// declared before both in the class, because members initialise in declaration order. The model
// pointer is kept without ownership and may be null.
PrmLaneUnit::PrmLaneUnit (int stepUnit, int laneKind, MasterData* model)
    : track (juce::jlimit (0, 4, stepUnit)), kind (laneKind == stepFxKind ? stepFxKind : juce::jlimit (0, 10, laneKind)),
      title (stepRowSpec (kind).title), stepRow (kind), masterData (model)
{
    const auto& p = *palette;
    // The backgrounds are added first because later children are drawn in front of earlier ones.
    addAndMakeVisible (headerBackground);
    addAndMakeVisible (bodyBackground);
    headerBackground.setFill (p.stepCell);
    bodyBackground.setFill (p.stepCell);
    addAndMakeVisible (titleDrawable);
    titleDrawable.setFill (juce::Colour (0xff909090));

    // The step row: its texts, its tooltip, and the bipolar or level looks of some lanes.
    addAndMakeVisible (stepRow);
    stepRow.setTooltip (stepRowSpec (kind).tooltip);
    // The filter lane starts with a text function that works without a bound tree; setStateTree
    // replaces it with the cutoff text.
    const auto stepText =
        kind == 7 ? LaneValueTexts::TextFunction (LaneValueTexts::filterStepTextUnbound) : LaneValueTexts::stepValueText (kind);
    for (auto& s : stepRow.stepSliders)
    {
        s.textFromValueFunction = stepText;
        if (kind == 0)
            s.setLookAndFeel (&stepRow.look2.get());
    }
    // These are the two lanes whose step ranges cross zero: -24..24 and -100..100.
    if (kind == 5)
        stepRow.setBipolarStyle (true, false);
    else if (kind == 6)
        stepRow.setBipolarStyle (false, true);

    setUpToggle (stepControlToggle, "Step Control", 0.65);
    stepControlToggle.setTooltip ("Step control on/off. With on you can set corresponding parameter value per step.");
    stepControlToggle.addListener (this);

    // The last argument is the action number given to applyLaneMenuAction: 0 randomizes and 1
    // resets.
    setUpActionButton (diceButton, "dice", "Randomizes step values", 0);
    setUpActionButton (resetButton, "reset", "Resets step values", 1);

    setUpKnob (valueKnob, plu::baseTooltip (kind), plu::baseText (kind), kind == 5 || kind == 6);

    // The reverse lane's own switch; the other lanes keep theirs unshown and unbound.
    if (kind == 2)
    {
        setUpToggle (reverseToggle, "Reverse", 0.7);
        reverseToggle.addListener (this);
    }
    else
    {
        // Added as a child without being made visible. Its toggle state stays off, so nothing may
        // derive the knob's enablement from it in these lanes.
        addChildComponent (reverseToggle);
    }

    // Exists for kind 7 alone. setStateTree uses it without a null check, so the two conditions
    // must stay the same.
    if (kind == 7)
    {
        filterTypeSelector = std::make_unique<FilterTypeButton2>();
        addAndMakeVisible (*filterTypeSelector);
    }
    // The knob becomes a child of the lane before its ownership is handed to the member. That
    // works because moving the unique_ptr does not move the slider itself. Which kinds get a
    // second or third knob must match the cases in setStateTree, which dereferences them
    // unchecked.
    auto extraKnob = [this] (const char* tooltip, LaneValueTexts::TextFunction text, bool bipolar)
    {
        auto knob = std::make_unique<AniSlider>();
        setUpKnob (*knob, tooltip, std::move (text), bipolar);
        return knob;
    };
    if (kind == 5)
        secondKnob = extraKnob ("Controls the detune (+/- 100 cents)", LaneValueTexts::centValueText, true);
    else if (kind == 7)
    {
        secondKnob = extraKnob ("Controls the resonant level", LaneValueTexts::hundredValueText, false);
        thirdKnob = extraKnob ("Controls the drive amount", LaneValueTexts::hundredValueText, false);
    }
    else if (kind == 8)
    {
        secondKnob = extraKnob ("Controls the hold time of the amp envelope", LaneValueTexts::hundredValueText, false);
        thirdKnob = extraKnob ("Controls the decay time of the amp envelope", LaneValueTexts::hundredValueText, false);
    }

    // This slow timer runs for the lane's whole life and switches the fast highlight timer on and
    // off with the lane's visibility.
    startTimer (watchTimer, 500);

    // Once the lane has its place in the editor: what its step control shows, and the reverse
    // lane's base value enabled by its switch.
    juce::Timer::callAfterDelay (300,
                                 [safe = juce::Component::SafePointer<PrmLaneUnit> (this)]
                                 {
                                     // The lane may be deleted within the 300 ms; the safe pointer
                                     // is then null and nothing happens.
                                     if (auto* lane = safe.getComponent())
                                     {
                                         // The pan lane looks for its mixer strip through its
                                         // parents, which it cannot find until it has been added
                                         // to the page.
                                         lane->applyStepControlState();
                                         if (lane->kind == 2 && ! lane->stepControlToggle.getToggleState())
                                             lane->applyReverseEnablement();
                                     }
                                 });
}

PrmLaneUnit::~PrmLaneUnit()
{
    // The timers stop first so that no callback reaches a lane whose members are being torn down.
    stopTimer (highlightTimer);
    stopTimer (watchTimer);
    stepControlToggle.removeListener (this);
    // Also runs for lanes that never registered here; removing an absent listener does nothing.
    reverseToggle.removeListener (this);
    // The loop below covers the lane's direct children, so the sliders held by the step row are
    // released separately. No control should still refer to a look when that look is destroyed.
    for (auto& s : stepRow.stepSliders)
        s.setLookAndFeel (nullptr);
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
}

// Styles a toggle and adds it to the lane, without a listener or a binding: the constructor
// registers the listener and setStateTree binds the value.
void PrmLaneUnit::setUpToggle (AniButton& toggle, const juce::String& text, double fontSize)
{
    const auto& p = *palette;
    addAndMakeVisible (toggle);
    toggle.setButtonText (text);
    // Makes a click flip the state before listeners are told, so buttonClicked can read the new
    // state from the toggle.
    toggle.setClickingTogglesState (true);
    toggle.setWantsKeyboardFocus (false);
    toggle.setLookAndFeel (&toggleLook.get());
    auto& props = toggle.getProperties();
    props.set (ZvStyle::fontsizeKey, fontSize);
    props.set (ZvStyle::fontfaceKey, "SemiBold");
    props.set (plu::istextdispKey, true);
    props.set (plu::curvefactorKey, 2.0);
    props.set (plu::outlinecolorKey, "ff000000");
    toggle.setColour (juce::TextButton::buttonColourId, p.stepCell);
    toggle.setColour (juce::TextButton::buttonOnColourId, p.buttonOn);
    toggle.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff767676));
    toggle.setColour (juce::TextButton::textColourOnId, p.buttonTextOn);
    toggle.onColourBase = p.buttonOn;
    toggle.offColourBase = p.stepCell;
    toggle.onFadeAmount = 0.6f;
    toggle.offFadeAmount = 0.1f;
}

void PrmLaneUnit::setUpActionButton (AniButton& button, const juce::String& name, const juce::String& tooltip, int action)
{
    const auto& p = *palette;
    const juce::Colour off (0xff505051); // the step cell brightened by 0.2
    setUpPanelButton (button, name, false, 0.7f, 4.0f, p.buttonOn, off, p.buttonOn, off, *this);
    button.getProperties().set (plu::svgnameKey, name);
    button.getProperties().set (plu::scaleKey, 0.99);
    button.setLookAndFeel (&actionLook.get());
    button.onColourBase = p.buttonOn;
    button.offColourBase = off;
    button.onFadeAmount = 0.6f;
    button.offFadeAmount = 0.1f;
    button.setTooltip (tooltip);
    // The action number is copied into the callback. Capturing the lane is sound because the
    // buttons are its own members and cannot outlive it.
    button.onClick = [this, action] { applyLaneMenuAction (action); };
}

void PrmLaneUnit::setUpKnob (AniSlider& knob, const juce::String& tooltip, LaneValueTexts::TextFunction text, bool bipolar)
{
    const auto& p = *palette;
    setupValueSlider (knob, "Param", p.valueFill, p.valueOutline, 0.71f, *this);
    knob.setLookAndFeel (&numboxLook.get());
    // An empty function leaves the text conversion the knob already has, as for the play-FX and
    // roll lanes.
    if (text != nullptr)
        knob.textFromValueFunction = std::move (text);
    if (tooltip.isNotEmpty())
        knob.setTooltip (tooltip);
    // The property is set on bipolar knobs alone; on the others it is absent, not zero.
    if (bipolar)
        knob.getProperties().set (plu::biflagKey, 1.0);
}

//==================================================================================================
juce::Component* PrmLaneUnit::stepChild() const
{
    // At most one of these three exists, since setStateTree creates them by kind. The result is
    // null before the first setStateTree and for kinds without a strip. The Step-FX panel is left
    // out because it fills the whole lane instead of sitting above the row. The caller does not
    // own the returned component.
    if (stepToggleRow != nullptr)
        return stepToggleRow.get();
    if (stepPlayFxPanel != nullptr)
        return stepPlayFxPanel.get();
    if (stepMenuPanel != nullptr)
        return stepMenuPanel.get();
    return nullptr;
}

// Binds the lane to a state tree and may be called again with another one. The order matters: the
// strip is built, then laid out, the controls are bound, and finally the visibility is set from
// the bound toggle.
void PrmLaneUnit::setStateTree (juce::ValueTree root)
{
    using namespace StateKeys::Lane;
    // Copying a ValueTree copies a handle to shared data, so edits through it reach the caller's
    // tree.
    stateTree = root;
    const auto tree = root.getChildWithName (StateKeys::Node::stepMode);
    const auto& spec = stepRowSpec (kind);

    // The Step-FX lane has no step row in the tree, so its row stays unattached. For the others
    // the range comes from the spec, e.g. 0..7 in whole steps for the roll lane.
    if (kind != stepFxKind)
        stepRow.attachToTree (tree, valueRow (track, letter()), kind, spec.defaultValue, { spec.lo, spec.hi, spec.interval, 1.0 });

    // The strip above the row, built afresh for this tree (the old one goes first).
    if (kind == 2)
    {
        // A plain assignment would construct the new strip while the old one was still alive, with
        // both attached to the same state for a moment. The other strips follow the same pattern.
        stepToggleRow.reset();
        stepToggleRow = std::make_unique<Mbutton>();
        addAndMakeVisible (*stepToggleRow);
        stepToggleRow->attachToTree (tree, secondRow (track, letter()), kind, false);
        stepToggleRow->fixedOddsRandomize = true;
        stepToggleRow->setTooltip (spec.tooltip);
    }
    else if (kind == 3)
    {
        stepPlayFxPanel.reset();
        stepPlayFxPanel = std::make_unique<PrmStepPlyFxBtnPanel> (kind, root);
        addAndMakeVisible (*stepPlayFxPanel);
        stepPlayFxPanel->setStateTree (root, track);
    }
    else if (kind == 4)
    {
        stepMenuPanel.reset();
        stepMenuPanel = std::make_unique<PrmStepMenuPanel> (kind, root);
        addAndMakeVisible (*stepMenuPanel);
        stepMenuPanel->setStateTree (root, track);
    }
    else if (kind == stepFxKind)
    {
        stepFxLane.reset();
        stepFxLane = std::make_unique<FxPanel> (stepFxKind, masterData);
        addAndMakeVisible (*stepFxLane);
    }
    // The lane's own size has not changed, so no layout would follow by itself and the new strip
    // would keep empty bounds.
    resized();

    StepBinding::bindButton (tree, stepControl (track, letter()), false, stepControlToggle);

    switch (kind)
    {
        case 2: StepBinding::bindButton (tree, field (track, letter(), 'i'), false, reverseToggle); break;
        case 5: StepBinding::bindSlider (tree, field (track, letter(), 'i'), 0.0, { -1.0, 1.0, 0.0, 1.0 }, *secondKnob); break;
        case 7:
            StepBinding::bindSlider (tree, field (track, letter(), 'i'), 0.0, { 0.0, 1.0, 0.0, 1.0 }, *secondKnob);
            StepBinding::bindSlider (tree, field (track, letter(), 'j'), 0.0, { 0.0, 1.0, 0.0, 1.0 }, *thirdKnob);
            // The callback captures local variables by reference, so bindModel has to call it
            // before returning and must not store it. The range 0..2 with interval 1 gives three
            // filter types.
            filterTypeSelector->bindModel (
                [&] (juce::Slider& s) {
                    StepBinding::bindSlider (tree, field (track, letter(), 'k'), 0.0, { 0.0, 2.0, 1.0, 1.0 }, s);
                });
            break;
        case 8:
            // With missing keys the hold knob shows its maximum of 1 and the decay knob the
            // middle, 0.5, while the attack on the base knob shows 0.
            StepBinding::bindSlider (tree, field (track, letter(), 'i'), 1.0, { 0.0, 1.0, 0.0, 1.0 }, *secondKnob);
            StepBinding::bindSlider (tree, field (track, letter(), 'j'), 0.5, { 0.0, 1.0, 0.0, 1.0 }, *thirdKnob);
            break;
        default: break;
    }

    StepBinding::bindSlider (tree, base (track, letter()), plu::baseDefault (kind), plu::baseRange (kind), valueKnob);

    // The filter lane's steps show their cutoff once bound.
    if (kind == 7)
        for (auto& s : stepRow.stepSliders)
        {
            s.textFromValueFunction = LaneValueTexts::cutoffValueText;
            // Replacing the text function does not change text already shown, so each slider has
            // to be told to rebuild it.
            s.updateText();
            s.repaint();
        }

    if (stepFxLane != nullptr)
        stepFxLane->setStateTree (root);

    // Comes last because it reads the toggle, which has just been bound, and shows or hides the
    // strip, which has just been made.
    applyStepControlState();
}

// Switches the lane between its step view and its base view from the toggle's current state. It
// keeps no state of its own, so repeated calls are harmless.
void PrmLaneUnit::applyStepControlState()
{
    const bool on = stepControlToggle.getToggleState();
    bodyBackground.setVisible (! on);
    stepRow.setVisible (on);
    // There may be no strip yet, as the delayed call from the constructor can come before
    // setStateTree.
    if (auto* child = stepChild())
        child->setVisible (on);

    // In the amp envelope lane the steps carry the hold time, which is the second knob here. That
    // knob gives way to the row, while the base knob, the attack, stays visible in both views.
    if (kind == 8)
        secondKnob->setVisible (! on);
    else
        valueKnob.setVisible (! on);

    if (kind == 2)
    {
        reverseToggle.setVisible (! on);
        if (! on)
            applyReverseEnablement();
    }

    // The pan lane takes the mixer strip's pan while it plays per step; the strip shows its own
    // pan again when the lane stops.
    if (kind == 6)
        if (auto* stepPage = findParentComponentOfClass<StepMode_MainPanel>())
            if (auto* strip = stepPage->mixerStrip (track))
                strip->refreshPanLaneState();

    // Both buttons act on step values, so they are of use only while the steps are shown.
    diceButton.setVisible (on);
    resetButton.setVisible (on);
}

// Enables the base knob from the reverse switch. Call it for kind 2 alone: in other lanes the
// switch is off and unbound, and the knob would be disabled.
void PrmLaneUnit::applyReverseEnablement()
{
    valueKnob.setEnabled (reverseToggle.getToggleState());
}

void PrmLaneUnit::buttonClicked (juce::Button* b)
{
    // The dice and reset buttons do not come through here; they use their own onClick callbacks.
    if (b == &stepControlToggle)
        applyStepControlState();
    else if (b == &reverseToggle && kind == 2)
    {
        reverseToggle.setVisible (! stepControlToggle.getToggleState());
        if (! stepControlToggle.getToggleState())
            applyReverseEnablement();
    }
}

void PrmLaneUnit::handleCommandMessage (int commandId)
{
    switch (commandId)
    {
        case PanelCommands::refresh:
            // Tests the lane's own visible flag, not whether its parents are showing. A hidden
            // lane skips the refresh, whereas stepControlChanged is applied regardless.
            if (isVisible())
                applyStepControlState();
            break;
        case PanelCommands::stepControlChanged: applyStepControlState(); break;
        case PanelCommands::shiftLeft:
        case PanelCommands::shiftRight:
            // Shifts are passed on to the play-FX or roll strip, whichever this lane has. The step
            // row and the reverse strip get no message from here.
            if (stepPlayFxPanel != nullptr)
                stepPlayFxPanel->postCommandMessage (commandId);
            if (stepMenuPanel != nullptr)
                stepMenuPanel->postCommandMessage (commandId);
            break;
        default: break;
    }
}

//==================================================================================================
void PrmLaneUnit::applyLaneMenuAction (int action)
{
    // The Step-FX lane takes every action as it comes (slot rows' dice and reset).
    if (kind == stepFxKind)
    {
        // Null until setStateTree has run, in which case the action is dropped.
        if (stepFxLane != nullptr)
            stepFxLane->randomizeOrResetGrid (action);
        return;
    }

    // One copy of the lock flags serves all edits of this action. It must outlive the calls below,
    // which receive a raw pointer to it.
    const auto locks = copyStepLockFlags (masterData);
    const auto& spec = stepRowSpec (kind);
    // The first argument of these step functions means reset, not randomize, which is why the
    // strips below are given the negated flag.
    auto randomizeValues = [&] (double lo, double hi) { stepRow.randomizeOrResetSteps (false, 1.0f, { lo, hi }, locks.data()); };
    auto resetValues = [&] { stepRow.randomizeOrResetSteps (true, 1.0f, { spec.lo, spec.hi }, locks.data()); };
    // Actions 0 and 1 randomize and reset, and 4 and 5 do the same for the value row alone. Action
    // 5 gives randomize false and valuesOnly true; actions such as 2 or 3 match neither and are
    // ignored.
    const bool randomize = action == 0 || action == 4;
    const bool valuesOnly = action == 4 || action == 5;
    if (action != 0 && action != 1 && ! valuesOnly)
        return;

    switch (kind)
    {
        case 2:
        case 3:
        case 4:
        case 7:
            // In the roll lane, action 0 randomizes the menu strip and then the values within
            // 0..7, while action 4 skips the strip. The filter lane has no strip, so all three
            // pointers are null and it goes on to its values.
            if (! valuesOnly)
            {
                if (stepToggleRow != nullptr)
                    stepToggleRow->randomizeOrClearSteps (! randomize, 1.0f, locks.data());
                if (stepPlayFxPanel != nullptr)
                    stepPlayFxPanel->randomizeOrResetSteps (! randomize, 1.0f, locks.data());
                if (stepMenuPanel != nullptr)
                    stepMenuPanel->randomizeOrResetSteps (! randomize, 1.0f, locks.data());
                // The reverse and play-FX lanes' actions touch their strip alone; the roll lane's
                // and the filter lane's reach the values too.
                if (kind == 2 || kind == 3)
                    return;
            }
            if (randomize)
                randomizeValues (spec.lo, spec.hi);
            else
                resetValues();
            return;
        default:
            // The other lanes have only their value row: actions 4 and 5 do nothing there.
            if (valuesOnly)
                return;
            if (randomize)
                randomizeValues (spec.lo, spec.hi);
            else
                resetValues();
            return;
    }
}

//==================================================================================================
void PrmLaneUnit::timerCallback (int timerId)
{
    if (timerId == watchTimer)
    {
        // isShowing takes the parents into account, so a lane on a hidden page stops polling.
        // After it reappears, up to 500 ms can pass before the highlight runs again.
        if (isShowing())
        {
            // Starting a timer that already runs would restart its countdown, so this is done just
            // once per appearance.
            if (! isTimerRunning (highlightTimer))
                startTimer (highlightTimer, 45);
        }
        else if (isTimerRunning (highlightTimer))
        {
            stopTimer (highlightTimer);
        }
    }
    else if (timerId == highlightTimer)
    {
        followRunningStep();
    }
}

// Lights the step now playing, and touches the row just when that step has changed, as this runs
// every 45 ms.
void PrmLaneUnit::followRunningStep()
{
    // The running step as the audio thread last wrote it, compared with the lit one at every
    // tick: no flag that another reader may have consumed decides whether it moved.
    if (masterData == nullptr || kind == stepFxKind)
        return;
    const int current = masterData->stepData.currentStep[track].get();
    // Values outside 0..15 all become -1, meaning no lit step: 16 and -5 are treated alike.
    const int step = juce::isPositiveAndBelow (current, 16) ? current : -1;
    if (step == lastHighlightedStep)
        return;
    stepRow.setCurrentStep (step);
    lastHighlightedStep = step;
}

void PrmLaneUnit::resized()
{
    const int w = getWidth(), h = getHeight();
    if (kind == stepFxKind)
    {
        // The panel covers the whole lane. The header, title and body paths are not set for this
        // kind, so they draw nothing.
        if (stepFxLane != nullptr)
            stepFxLane->setBounds (getLocalBounds());
        return;
    }
    // The header takes up to 40 pixels and the rest goes to the steps. A lane 140 high gives hh =
    // 40 and r = 100; one only 30 high is all header, with r = 0.
    const int hh = juce::jmin (h, 40), r = h - hh;

    juce::Path header;
    // The header's fill ends 6 pixels above the body, and the clamps keep a very small lane from
    // producing negative sizes.
    header.addRoundedRectangle (0.5f, 0.0f, (float) juce::jmax (w - 1, 0), (float) juce::jmax (hh - 6, 0), 1.0f);
    headerBackground.setPath (header);

    // The title gets 11 % of the inner width, rounded down. A lane 470 wide and at least 40 high
    // gives t = 49 and th = 22.
    const int t = juce::jmin (w - 20, (int) ((float) (w - 20) * 0.11f));
    const int th = juce::jmax (hh - 6 - 12, 0);
    titleDrawable.setPath (plu::textPath (title, "Medium", 13.0f, { 10.0f, 6.0f, (float) juce::jmax (t, 0), (float) th }, 0.8f));

    juce::Path body;
    body.addRoundedRectangle (0.5f, (float) hh + 0.5f, (float) juce::jmax (w - 1, 0), (float) juce::jmax (r - 1, 0), 2.0f);
    bodyBackground.setPath (body);

    // Both buttons share a width of three times th, as far as the space beside the title allows.
    // With t = 49 and th = 22, p = 66 and q = 33: dice sits at x = 63 and reset at x = 96, each 25
    // wide, leaving 8 pixels between them.
    const int p = juce::jmin ((w - 20) - t, (int) ((float) th * 3.0f));
    const int q = p - juce::jmin (p, (int) ((float) p * 0.5f));
    diceButton.setBounds (t + 14, 7, juce::jmax (q - 8, 0), juce::jmax (th - 2, 0));
    resetButton.setBounds (t + 14 + q, 7, juce::jmax (q - 8, 0), juce::jmax (th - 2, 0));

    if (auto* child = stepChild())
    {
        // The strip and its gap are taken from the remaining height before the row, so a low lane
        // loses its row first. With r = 100 the row gets 72; with r = 26 the strip keeps 24, the
        // gap 2 and the row nothing.
        const int strip = juce::jmin (r, 24);
        child->setBounds (0, hh, w, strip);
        const int gap = juce::jmin (r - strip, 4);
        stepRow.setBounds (0, hh + strip + gap, w, juce::jmax (r - strip - gap, 0));
    }
    else
    {
        stepRow.setBounds (0, hh, w, juce::jmax (r, 0));
    }
}
