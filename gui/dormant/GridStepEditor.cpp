/*
 * Lets the user edit 32 step values for one of eleven lanes of a grid track's pattern, held in a
 * ValueTree. GridStepEditPanel owns one StepPanel per lane and shows them as tabs without a tab
 * bar; StepParamSelButton picks the tab, and its power switches decide whether a page is visible.
 * Controls are tied to the tree through TreeBinder, against the node that patternNode() finds or
 * creates. Changing the pattern runs down from the panel through the pages to their sliders, and
 * each level rebinds its own controls. The lane numbers 2 (Reverse) and 3 (Roll) are tested
 * directly in the page code, so the lane table's order must not change.
 */
#include "gui/dormant/GridStepEditor.h"

#include "gui/kit/GridPageLink.h"
#include "gui/step/StepKit.h"
#include "model/StateKeys.h"
#include "model/TreeRead.h"

#include <cmath>

// Appearance values go into the button's property set under ZvStyle keys. A group id of 0 leaves
// the button outside any radio group, so it toggles independently of its siblings.
void setUpStepEditButton (juce::TextButton& b, const juce::String& text, bool clickingToggles, float fontSize, float cornerFactor,
                          int radioGroupId, juce::Colour on, juce::Colour off, juce::Colour textOn, juce::Colour textOff,
                          juce::Component& parent)
{
    parent.addAndMakeVisible (b);
    b.setButtonText (text);
    b.setClickingTogglesState (clickingToggles);
    b.getProperties().set (ZvStyle::fontsizeKey, fontSize);
    b.getProperties().set (ZvStyle::cornerfactorKey, cornerFactor);
    if (radioGroupId > 0)
        b.setRadioGroupId (radioGroupId);
    b.setColour (juce::TextButton::buttonOnColourId, on);
    b.setColour (juce::TextButton::buttonColourId, off);
    b.setColour (juce::TextButton::textColourOnId, textOn);
    b.setColour (juce::TextButton::textColourOffId, textOff);
}

//==================================================================================================
namespace GridStepLanes
{
// The position in this table is the lane's number throughout, also in valueText(). An interval of
// 0.0 means continuous values; Roll and Tune move in whole steps of 1.
const Lane& lane (int index)
{
    static const Lane lanes[count] = {
        { "Velocity", "Velocity", 'M', 0.0, 1.0, 0.0, 0.79 },     { "Chance", "Chance", 'N', 0.0, 1.0, 0.0, 1.0 },
        { "Reverse", "Reverse", 'O', 0.0, 1.0, 0.0, 1.0 },        { "Roll", "Roll", 'P', 0.0, 7.0, 1.0, 0.0 },
        { "Tune", "Tune", 'Q', -24.0, 24.0, 1.0, 0.0 },           { "Pan", "Pan", 'R', -1.0, 1.0, 0.0, 0.0 },
        { "Cutoff", "Cutoff", 'S', 0.0, 1.0, 0.0, 1.0 },          { "Start Pos", "Start Pos", 'T', 0.0, 1.0, 0.0, 0.0 },
        { "Trig Delay", "Delay", 'U', 0.0, 1.0, 0.0, 0.0 },       { "Send Delay", "SendDelay", 'V', 0.0, 1.0, 0.0, 0.0 },
        { "Send Reverb", "SendReverb", 'W', 0.0, 1.0, 0.0, 0.0 },
    };
    // Clamping means a wrong index still yields a lane: -3 gives Velocity and 20 gives Send
    // Reverb.
    return lanes[juce::jlimit (0, count - 1, index)];
}

// Rounds down, not to nearest: the default velocity 0.79 gives 0.79 * 127 = 100.33 and shows
// "100", while a pan of -0.255 shows "-26". Roll shows "-" at 0 and otherwise one more than its
// value, so 3 reads "4". Tune and Pan get a plus sign above zero; the minus sign comes from the
// number itself.
juce::String valueText (int index, double v)
{
    auto whole = [] (double x) { return juce::String ((juce::int64) std::floor (x)); };
    switch (index)
    {
        case 0: return whole (v * 127.0);
        case 3: return v == 0.0 ? juce::String ("-") : juce::String ((int) (v + 1.0));
        case 4: return (v > 0.0 ? "+" : "") + whole (v);
        case 5: return (v > 0.0 ? "+" : "") + whole (v * 100.0);
        default: return whole (v * 100.0);
    }
}

// ValueTree is a handle to shared data, so taking the root by value still changes the caller's
// tree. Because a lookup can add nodes, merely opening or selecting a pattern may write to the
// state.
juce::ValueTree patternNode (juce::ValueTree root, int track, int pattern)
{
    using namespace StateKeys;
    auto steps = root.getChildWithName (Node::grid).getChildWithName (Node::gridSteps);
    if (! steps.isValid())
        return {};
    auto trackNode = steps.getChildWithName (Node::gridTrack (track));
    if (! trackNode.isValid())
    {
        trackNode = juce::ValueTree (Node::gridTrack (track));
        // The track node joins the tree before the pattern node is looked up under it. Passing
        // nullptr as the undo manager keeps these structural additions out of any undo history.
        steps.appendChild (trackNode, nullptr);
    }
    auto node = trackNode.getChildWithName (Node::gridStepPattern (pattern));
    if (! node.isValid())
    {
        node = juce::ValueTree (Node::gridStepPattern (pattern));
        trackNode.appendChild (node, nullptr);
    }
    return node;
}
}

//==================================================================================================
StepSlider::StepSlider (int t, int l, int p, juce::ValueTree s)
    : track (juce::jlimit (0, 15, t)), pattern (juce::jlimit (0, 31, p)), lane (juce::jlimit (0, GridStepLanes::count - 1, l)), state (s)
{
    for (int k = 0; k < GridStepLanes::count; ++k)
    {
        const auto& info = GridStepLanes::lane (k);
        // The prefix depends on lane and track but not on the pattern, so it is built once and
        // stays valid through setPattern().
        keyPrefixes[(size_t) k] = StateKeys::Grid::stepValuePrefix (info.array, track);
        defaults[(size_t) k] = (float) info.defaultValue;
    }

    for (int i = 0; i < (int) sliders.size(); ++i)
    {
        auto& slider = sliders[(size_t) i];
        addAndMakeVisible (slider);
        slider.setName (juce::String (i + 1));
        slider.setLookAndFeel (&look.get());
        slider.setSliderStyle (juce::Slider::LinearVertical);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, true, 100, 20);
        // The row takes the pointer and hands it on.
        slider.setInterceptsMouseClicks (false, false);
        // Holding ctrl or alt swaps the slider from absolute to velocity-based dragging.
        slider.setVelocityModeParameters (1.0, 1, 0.05, true,
                                          (juce::ModifierKeys::Flags) (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier));
        slider.setRange (0.0, 1.0);
        slider.setColour (juce::Slider::backgroundColourId, juce::Colour (0xff181818));
        slider.setColour (juce::Slider::trackColourId, juce::Colour (0xffdddddd));
        slider.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0x00dddddd));
        // Thumb shades alternate in groups of four: steps 1 to 4 are darker, 5 to 8 lighter, and
        // so on.
        slider.setColour (juce::Slider::thumbColourId, juce::Colour (i % 8 < 4 ? 0xff939393 : 0xffdddddd));
        slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
        slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffc0c0c0));
        // This text function only holds until refreshFromTree(), called at the end of the
        // constructor, installs the lane's own.
        slider.textFromValueFunction = [] (double v) { return juce::String ((juce::int64) std::floor (v * 100.0)); };
        slider.setTooltip ({});
    }
    refreshFromTree();
}

// setLookAndFeel() takes no ownership, so the sliders let go of the look while `look` still holds
// it.
StepSlider::~StepSlider()
{
    for (auto& s : sliders)
        s.setLookAndFeel (nullptr);
}

// Binds the sliders to the current pattern's node and renews their text and look hints. It runs at
// construction and again after each pattern change, as the node is a different one then.
void StepSlider::refreshFromTree()
{
    const auto node = GridStepLanes::patternNode (state, track, pattern);
    const auto& info = GridStepLanes::lane (lane);
    const juce::NormalisableRange<double> range (info.minimum, info.maximum, info.interval, 1.0);
    const int laneIndex = lane;
    for (int i = 0; i < (int) sliders.size(); ++i)
    {
        auto& slider = sliders[(size_t) i];
        slider.textFromValueFunction = [laneIndex] (double v) { return GridStepLanes::valueText (laneIndex, v); };
        if (node.isValid())
            binder->bindSlider (node, keyPrefixes[(size_t) lane] + juce::String (i + 10), defaults[(size_t) lane], range, slider);
        // Tune and Pan are the two lanes whose range extends below zero.
        slider.getProperties().set ("isbi", lane == 4 || lane == 5 ? 1 : 0);
        slider.getProperties().set ("issnap", lane == 2 ? 1 : 0);
        // Replacing textFromValueFunction does not redraw the text box by itself, so it has to be
        // refreshed here.
        slider.updateText();
        slider.repaint();
    }
    // Without the grid's step node there is nothing to edit.
    setEnabled (node.isValid());
}

void StepSlider::setPattern (int p)
{
    pattern = juce::jlimit (0, 31, p);
    refreshFromTree();
}

// sliderBounds runs parallel to sliders and is filled by resized(); before the first layout it is
// empty and the result is nullptr. The const_cast is needed because a const method hands out a
// slider the caller will operate.
juce::Slider* StepSlider::findSliderAt (juce::Point<int> p) const
{
    for (int i = 0; i < sliderBounds.size(); ++i)
        if (sliderBounds.getReference (i).contains (p) && sliders[(size_t) i].isVisible())
            return const_cast<juce::Slider*> (&sliders[(size_t) i]);
    return nullptr;
}

// Columns are a fixed 25 pixels wide whatever the row's width, so the 32 sliders span 800 pixels
// and the last one starts at x = 775.
void StepSlider::resized()
{
    sliderBounds.clearQuick();
    for (int i = 0; i < (int) sliders.size(); ++i)
    {
        const juce::Rectangle<int> b (25 * i, 0, 25, getHeight());
        sliders[(size_t) i].setBounds (b);
        sliderBounds.add (b);
    }
    // A drag is tested at mid-height, so the pointer may leave the row above or below and still
    // find its column. The x limits are 1 and 799, both inside a column, because a rectangle does
    // not contain its right edge at 800.
    probeY = getHeight() / 2;
    probeLeft = sliderBounds.getFirst().getX() + 1;
    probeRight = sliderBounds.getLast().getRight() - 1;
}

void StepSlider::mouseDown (const juce::MouseEvent& e)
{
    // A gesture that is still open is closed first, so that its slider gets the mouseUp matching
    // its mouseDown before activeSlider is overwritten.
    if (activeSlider != nullptr)
        activeSlider->mouseUp (e.getEventRelativeTo (activeSlider));
    // A slider sets its value on the press itself: a right press edits nothing, as its drag does not.
    activeSlider = e.mods.isRightButtonDown() ? nullptr : findSliderAt (e.getPosition());
    if (activeSlider != nullptr)
        activeSlider->mouseDown (e.getEventRelativeTo (activeSlider));
}

// Turns one drag across the row into a separate press and release per slider. While the pointer
// stays in a column, the slider there gets plain drags; on a change of column the old slider is
// released and the new one pressed, which sets its value at the pointer's height.
void StepSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown() || StepModifierSource::current().isRightButtonDown())
        return;
    // Beyond either end the end slider keeps responding: x = -30 becomes 1 and finds step 0, x =
    // 900 becomes 799 and finds step 31. The inner jmax keeps jlimit's lower bound from exceeding
    // its upper one.
    auto* found = findSliderAt ({ juce::jlimit (probeLeft, juce::jmax (probeLeft, probeRight), e.x), probeY });
    if (found == nullptr)
        return;
    if (found == activeSlider)
    {
        found->mouseDrag (e.getEventRelativeTo (found));
        return;
    }
    if (activeSlider != nullptr)
        activeSlider->mouseUp (e.getEventRelativeTo (activeSlider));
    found->mouseDown (e.getEventRelativeTo (found));
    activeSlider = found;
}

void StepSlider::mouseUp (const juce::MouseEvent& e)
{
    if (activeSlider != nullptr)
        activeSlider->mouseUp (e.getEventRelativeTo (activeSlider));
    activeSlider = nullptr;
}

// The sliders do not intercept the mouse and so get no exit of their own; the row passes it to all
// of them, after ending the active gesture.
void StepSlider::mouseExit (const juce::MouseEvent& e)
{
    if (activeSlider != nullptr)
        activeSlider->mouseUp (e.getEventRelativeTo (activeSlider));
    activeSlider = nullptr;
    for (auto& s : sliders)
    {
        const auto relative = e.getEventRelativeTo (&s);
        s.mouseUp (relative);
        s.mouseExit (relative);
    }
}

// The slider stays active afterwards, so the next release, press or exit sends it a mouseUp.
void StepSlider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;
    activeSlider = findSliderAt (e.getPosition());
    if (activeSlider != nullptr)
        activeSlider->mouseDoubleClick (e.getEventRelativeTo (activeSlider));
}

void StepSlider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Once a press has become a drag, the wheel is ignored; it could otherwise replace
    // activeSlider while the dragged slider still waits for its mouseUp.
    if (e.mouseWasDraggedSinceMouseDown())
        return;
    activeSlider = findSliderAt (e.getPosition());
    if (activeSlider != nullptr)
        activeSlider->mouseWheelMove (e.getEventRelativeTo (activeSlider), wheel);
}

//==================================================================================================
StepPanel::StepPanel (int t, int l, int p, juce::ValueTree s)
    : stepSliders (t, l, p, s), pattern (juce::jlimit (0, 31, p)), lane (juce::jlimit (0, GridStepLanes::count - 1, l)),
      track (juce::jlimit (0, 15, t)), state (s)
{
    addAndMakeVisible (stepSliders);

    if (lane == 2)
        for (auto& b : reverseSwitches)
        {
            setUpStepEditButton (b, "rvrs", true, 0.7f, 4.0f, 0, juce::Colour (0xffd0d0d0), juce::Colour (0xff353535),
                                 juce::Colour (0xff151515), juce::Colour (0xff808080), *this);
            b.setLookAndFeel (&reverseLook.get());
            b.onColourBase = juce::Colour (0xffd0d0d0);
            b.offColourBase = juce::Colour (0xff353535);
            b.onFadeAmount = 0.6f;
            b.offFadeAmount = 0.09f;
        }

    if (lane == 3)
        for (auto& m : rollMenus)
        {
            addAndMakeVisible (m);
            m.setLookAndFeel (&menuLook.get());
            m.setScrollWheelEnabled (true);
            m.getProperties().set (ZvStyle::fontsizeKey, 0.53);
            m.getProperties().set (ZvStyle::fontfaceKey, "Regular");
            m.getProperties().set ("arrowsize", 0.2);
            m.getProperties().set ("corner", 2.0);
            m.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff262728));
            m.setColour (juce::ComboBox::textColourId, juce::Colour (0xffd5d5d5));
            m.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xff8e8e8e));
            m.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff707070));
            m.backgroundBase = juce::Colour (0xff262728);
            m.fadeAmount = 0.1f;
            m.setTooltip ("Selects the output midi note of this track");
            // Item ids start at 1 because ComboBox uses 0 for "nothing selected". Id 1, "Flat", is
            // also the default handed to the binder.
            m.addItem ("Flat", 1);
            m.addItem ("Up", 2);
            m.addItem ("Down", 3);
        }

    refreshFromTree();
}

StepPanel::~StepPanel()
{
    for (auto& b : reverseSwitches)
        b.setLookAndFeel (nullptr);
    for (auto& m : rollMenus)
        m.setLookAndFeel (nullptr);
}

// The extra controls have their own array letters, 'Y' for the switches and 'X' for the menus,
// apart from the letters 'M' to 'W' of the lanes' slider values.
void StepPanel::refreshFromTree()
{
    const auto node = GridStepLanes::patternNode (state, track, pattern);
    if (! node.isValid())
        return;
    for (int i = 0; i < 32; ++i)
    {
        if (lane == 2)
            binder->bindButton (node, StateKeys::Grid::stepValue ('Y', track, i), false, reverseSwitches[(size_t) i]);
        if (lane == 3)
            binder->bindComboBox (node, StateKeys::Grid::stepValue ('X', track, i), 1, rollMenus[(size_t) i]);
    }
}

// The sliders sit in a component that keeps its own pattern number, so both must be moved together
// or the page would edit two patterns at once.
void StepPanel::setPattern (int p)
{
    pattern = juce::jlimit (0, 31, p);
    stepSliders.setPattern (pattern);
    refreshFromTree();
}

void StepPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    int y = 0, r = 0;
    // Menus go below the sliders. With h = 300, d is 49 and the sliders get 251; a gap of 4 puts y
    // at 255, and dropping a quarter of the remaining 45 leaves r = 34.
    if (lane == 3)
    {
        const int d = juce::jmin (h, (int) (0.165 * h));
        stepSliders.setBounds (0, 0, w, h - d);
        const int g = juce::jmin (d, (int) (0.1 * d));
        y = h - d + g;
        r = (d - g) - juce::jmin (d - g, (int) (0.25 * (d - g)));
    }
    else if (lane == 2)
    {
        const int e = juce::jmin (h, (int) (0.15 * h));
        stepSliders.setBounds (0, e, w, h - e);
        const int e1 = e - juce::jmin (e, 1);
        const int g = juce::jmin (e1, 8);
        y = g;
        r = e1 - g;
    }
    else
    {
        stepSliders.setBounds (0, 0, w, h);
        return;
    }

    // Cells share the width evenly and the remainder is split between both sides. At w = 800 the
    // pitch is 25 and the margin 0, so cell i starts at 25 * i + 1 and is 23 wide, lying within
    // the fixed column of slider i. Another pitch would move the cells away from their sliders.
    const int c = w / 32, m = (int) ((w - 32 * c) * 0.5);
    for (int i = 0; i < 32; ++i)
    {
        const juce::Rectangle<int> cell (m + 1 + i * c, y + 1, juce::jmax (c - 2, 0), juce::jmax (r - 2, 0));
        if (lane == 3)
            rollMenus[(size_t) i].setBounds (cell);
        else
            reverseSwitches[(size_t) i].setBounds (cell);
    }
}

//==================================================================================================
StepParamSelButton::StepParamSelButton()
{
    for (int i = 0; i < GridStepLanes::count; ++i)
    {
        auto& b = laneButtons[(size_t) i];
        // The shared radio group keeps one lane button on at a time. The power switches below pass
        // group 0, so any number of lanes can be powered.
        setUpStepEditButton (b, GridStepLanes::lane (i).selectorText, true, 0.85f, 4.0f, 1000, juce::Colour (0xffd0d0d0),
                             juce::Colour (0xff28292a), juce::Colour (0xff121212), juce::Colour (0xff909090), *this);
        b.setLookAndFeel (&laneLook.get());
        b.onColourBase = juce::Colour (0xffd0d0d0);
        b.offColourBase = juce::Colour (0xff28292a);
        b.onFadeAmount = 0.2f;
        b.offFadeAmount = 0.09f;
        b.getProperties().set ("index", i);
        b.getProperties().set ("outlinecolor", "ff404040");
        b.setConnectedEdges (juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom);
        // buttonClicked() is reached through this lambda and not through addListener();
        // registering as a listener as well would run it twice per click.
        b.onClick = [this, &b] { buttonClicked (&b); };

        auto& power = powerSwitches[(size_t) i];
        setUpStepEditButton (power, "pwr", true, 0.7f, 4.0f, 0, juce::Colour (0xff606060), juce::Colour (0xff606060),
                             juce::Colour (0xffe5e5e5), juce::Colour (0xff353535), *this);
        power.onColourBase = power.offColourBase = juce::Colour (0xff686868);
        power.onFadeAmount = power.offFadeAmount = 0.09f;
        power.getProperties().set ("svgname", "pwr");
        power.getProperties().set ("scale", 0.9);
        power.setLookAndFeel (&switchLook.get());
        // Switching a lane's power also selects that lane. If it is selected already,
        // buttonClicked() returns early and only the visibility changes.
        power.onClick = [this, i]
        {
            if (auto* editor = findParentComponentOfClass<GridStepEditPanel>())
                editor->refreshPageVisibility();
            // The lane is chosen after the switch has changed: the click arrives as a message.
            laneButtons[(size_t) i].triggerClick();
        };
    }

    laneSlider.setName ("ClockType");
    laneSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    laneSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    laneSlider.addListener (this);
}

// The timer and both listener registrations point back at this object, so they end before its
// members are destroyed.
StepParamSelButton::~StepParamSelButton()
{
    stopTimer (followTimer);
    laneSlider.removeListener (this);
    laneSlider.getValueObject().removeListener (this);
    for (auto& b : laneButtons)
        b.setLookAndFeel (nullptr);
    for (auto& b : powerSwitches)
        b.setLookAndFeel (nullptr);
}

// Must run before currentLane is read, as it takes the lane from the bound slider. With an invalid
// node the slider simply keeps the value it has.
void StepParamSelButton::attachToTree (juce::ValueTree node, const juce::String& propertyName, int track)
{
    if (node.isValid() && propertyName.isNotEmpty())
        binder->bindSlider (node, propertyName, StateKeys::Grid::selectedLaneDefault, { 0.0, 10.0, 0.0, 1.0 }, laneSlider);
    // Removing before adding leaves one registration however often this is called.
    laneSlider.getValueObject().removeListener (this);
    laneSlider.getValueObject().addListener (this);
    currentLane = juce::jlimit (0, GridStepLanes::count - 1, (int) laneSlider.getValue());
    // Sent without notification, so showing the initial lane does not run buttonClicked() and ask
    // for a page change.
    laneButtons[(size_t) currentLane].setToggleState (true, juce::dontSendNotification);
    bindPowerSwitches (node, track);
}

// The switches are bound to the given pattern's node, so power belongs to the pattern. Call it
// again whenever the pattern changes.
void StepParamSelButton::bindPowerSwitches (juce::ValueTree node, int track)
{
    if (! node.isValid())
        return;
    for (int i = 0; i < GridStepLanes::count; ++i)
        binder->bindButton (node, StateKeys::Grid::stepValue ('Z', track, i), false, powerSwitches[(size_t) i]);
}

void StepParamSelButton::buttonClicked (juce::Button* b)
{
    // A button that has just gone off in the radio group is ignored; only the one switched on
    // selects a lane.
    if (b == nullptr || ! b->getToggleState())
        return;
    const int index = (int) b->getProperties().getWithDefault ("index", -1);
    if (index == currentLane || index < 0)
        return;
    // Set before the slider changes, so that the timer started by that change finds the lane
    // already current and does nothing.
    currentLane = index;
    laneSlider.setValue (index, juce::sendNotification);
    if (auto* editor = findParentComponentOfClass<GridStepEditPanel>())
        editor->selectPage (index);
}

void StepParamSelButton::sliderValueChanged (juce::Slider*)
{
    // Starting a running timer restarts it, so a burst of changes leads to one update, 100 ms
    // after the last.
    startTimer (followTimer, 100);
}

void StepParamSelButton::valueChanged (juce::Value&)
{
    startTimer (followTimer, 100);
}

// Brings currentLane and the lit button in line with the slider. It changes no page: that goes
// through buttonClicked() and selectPage().
void StepParamSelButton::timerCallback (int timerId)
{
    if (timerId != followTimer)
        return;
    stopTimer (followTimer);
    const int index = juce::jlimit (-1, GridStepLanes::count - 1, (int) laneSlider.getValue());
    if (index != currentLane && index >= 0)
    {
        currentLane = index;
        laneButtons[(size_t) index].setToggleState (true, juce::dontSendNotification);
    }
}

// Rows are 16 high with a pitch of 17, so lane i starts at 1 + 17 * i and the last one ends at
// 187. A lane button starts at x = 22, past the 18-pixel switch and a gap of 4.
void StepParamSelButton::resized()
{
    const int w = getWidth();
    int y = juce::jmin (getHeight(), 1);
    for (int i = 0; i < GridStepLanes::count; ++i)
    {
        powerSwitches[(size_t) i].setBounds (0, y, 18, 16);
        laneButtons[(size_t) i].setBounds (22, y, juce::jmax (w - juce::jmin (w, 1) - 22, 0), 16);
        y += 17;
    }
}

//==================================================================================================
StepCtrlButtonPanel::StepCtrlButtonPanel()
{
    const char* texts[] = { "dice", "erase", ">", "<" };
    for (int i = 0; i < 4; ++i)
    {
        auto& b = buttons[(size_t) i];
        setUpStepEditButton (b, texts[i], false, 0.7f, 4.0f, 0, juce::Colour (0xff101010), juce::Colour (0xffd0d0d0),
                             juce::Colour (0xff383838), juce::Colour (0xff909090), *this);
        b.getProperties().set ("svgname", texts[i]);
        b.getProperties().set ("scale", i < 2 ? 0.99 : 0.85);
        b.setLookAndFeel (&look.get());
    }
}

StepCtrlButtonPanel::~StepCtrlButtonPanel()
{
    for (auto& b : buttons)
        b.setLookAndFeel (nullptr);
}

// The two buttons share the upper 70 percent of the inner height. With h = 213, v is 10, IH 193
// and r 136, so each half is 68; an inset of 10 gives two buttons 48 high at y = 20 and y = 88.
void StepCtrlButtonPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    const int v = (int) (0.05 * h), m = juce::jmax ((int) (0.035 * h), 1);
    const int IW = juce::jmax (w - 2 * m, 0), IH = juce::jmax (h - 2 * v, 0);
    const int r = IH - juce::jmin (IH, (int) (0.3 * IH));
    const int h1 = juce::jmin (r, (int) (0.5 * r)), h2 = r - h1;
    const int s1 = (int) (0.15 * h1), s2 = (int) (0.15 * h2);
    buttons[0].setBounds (m, v + s1, IW, juce::jmax (h1 - 2 * s1, 0));
    buttons[1].setBounds (m, v + h1 + s2, IW, juce::jmax (h2 - 2 * s2, 0));
}

//==================================================================================================
GridStepEditPanel::GridStepEditPanel (int t, int p, juce::ValueTree s)
    : track (juce::jlimit (0, 15, t)), pattern (juce::jlimit (0, 31, p)), state (s)
{
    pages.setOutline (0);
    // With no depth the tab bar is invisible, which leaves the lane selector as the way to change
    // pages.
    pages.setTabBarDepth (0);
    for (int lane = 0; lane < GridStepLanes::count; ++lane)
        lanePages.add (new StepPanel (track, lane, pattern, state));

    // Added first so that it lies behind the other children.
    addAndMakeVisible (background);
    addAndMakeVisible (backgroundOutline);
    background.setFill (juce::Colour (0xff515254));
    backgroundOutline.setFill (juce::Colour (0x00858585));

    addAndMakeVisible (laneSelector);
    addAndMakeVisible (controlButtons);

    const auto node = GridStepLanes::patternNode (state, track, pattern);
    laneSelector.attachToTree (node, StateKeys::Grid::selectedLane.toString(), track);

    // The final false tells the tabs not to delete the pages, because lanePages owns them.
    for (int lane = 0; lane < GridStepLanes::count; ++lane)
        pages.addTab (GridStepLanes::lane (lane).pageName, juce::Colours::transparentBlack, lanePages[lane], false);
    addAndMakeVisible (pages);
    for (auto* page : lanePages)
        page->setVisible (false);
    // The selected lane's page shows first; the delayed refresh below hides it while unpowered.
    pages.setCurrentTabIndex (-1);
    pages.setCurrentTabIndex (laneSelector.currentLane);

    setUpStepEditButton (closeButton, "Makeup", false, 0.68f, 4.0f, 0, juce::Colour (0xffd0d0d0), juce::Colour (0xff282828),
                         juce::Colour (0xff202020), juce::Colour (0xff959595), *this);
    closeButton.setLookAndFeel (&closeLook.get());
    closeButton.onClick = [this]
    {
        // The parent is looked up on the click, since the panel has none yet during construction.
        // Without a GridPageLink above it, the click has no effect.
        if (auto* page = findParentComponentOfClass<GridPageLink>())
            page->closeStepEditor();
    };

    using namespace StateKeys;
    // Read once, with a default for a missing name. setPattern() leaves the label alone because
    // the track is fixed.
    const auto name = TreeRead::text (
        state.getChildWithName (Node::grid).getChildWithName (Node::gridTrackSettings).getChildWithName (Node::gridTrack (track)),
        Grid::trackName, Grid::trackNameDefault (track));
    setUpPanelLabel (trackLabel, name, juce::Colour (0xffc0c0c0), 0.86f, "Medium", juce::Justification::centred, *this);
    trackLabel.setLookAndFeel (&labelLook.get());

    // The panel may be deleted within the 300 ms; SafePointer then yields nullptr and the refresh
    // is skipped.
    juce::Component::SafePointer<GridStepEditPanel> safe (this);
    juce::Timer::callAfterDelay (300,
                                 [safe]
                                 {
                                     if (auto* editor = safe.getComponent())
                                         editor->refreshPageVisibility();
                                 });
}

GridStepEditPanel::~GridStepEditPanel()
{
    // The tabs let go of the pages before lanePages deletes them.
    pages.clearTabs();
    closeButton.setLookAndFeel (nullptr);
    trackLabel.setLookAndFeel (nullptr);
}

void GridStepEditPanel::setPattern (int p)
{
    pattern = juce::jlimit (0, 31, p);
    // Rebound before the loop, which reads the switches' toggle states to decide each page's
    // visibility.
    laneSelector.bindPowerSwitches (GridStepLanes::patternNode (state, track, pattern), track);
    for (int lane = 0; lane < lanePages.size(); ++lane)
    {
        lanePages[lane]->setPattern (pattern);
        lanePages[lane]->setVisible (laneSelector.powerSwitches[(size_t) lane].getToggleState());
    }
}

void GridStepEditPanel::selectPage (int lane)
{
    lane = juce::jlimit (0, GridStepLanes::count - 1, lane);
    pages.setCurrentTabIndex (lane);
    // Comes after the tab change, because TabbedComponent makes the newly chosen page visible; an
    // unpowered lane must be hidden again here.
    lanePages[lane]->setVisible (laneSelector.powerSwitches[(size_t) lane].getToggleState());
}

// Applies the power states to the pages, then has the enclosing grid page, if there is one,
// refresh this track.
void GridStepEditPanel::refreshPageVisibility()
{
    for (int lane = 0; lane < lanePages.size(); ++lane)
        lanePages[lane]->setVisible (laneSelector.powerSwitches[(size_t) lane].getToggleState());
    if (auto* page = findParentComponentOfClass<GridPageLink>())
        page->refreshTrackPage (track);
}

void GridStepEditPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    juce::Path body;
    body.addRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 4.0f);
    background.setPath (body);
    juce::Path outlinePath;
    // The outline is a filled shape like the background, so the 1-pixel stroke is first converted
    // into a path of its own.
    juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (outlinePath, body);
    backgroundOutline.setPath (outlinePath);

    // Subtracting jmin (x, n) from x stops at zero, so a small panel gives empty bounds and not
    // negative ones. With h = 308, LH is 300, H1 298 and t 23; the selector then starts at y2 = 33
    // with a height of 269, enough for the 187 its rows need.
    const int L = juce::jmin (w, 210), LW = juce::jmax (L - 8, 0), LH = juce::jmax (h - 8, 0);
    const int H1 = LH - juce::jmin (LH, 2);
    const int t = juce::jmin (H1, (int) (0.08 * H1));
    closeButton.setBounds (4, 4, t, t);
    const int gap = juce::jmin (H1 - t, 6), y2 = 4 + t + gap, H2 = juce::jmax (H1 - t - gap, 0);
    const int W2 = juce::jmax (LW - 4, 0), x2 = 6 + juce::jmin (W2, 4), W3 = W2 - juce::jmin (W2, 4);
    const int R = juce::jmin (W3, (int) (0.18 * W3));
    laneSelector.setBounds (x2, y2, W3 - R, H2);
    const int H3 = H2 - juce::jmin (H2, 2), gl = juce::jmin (R, (int) (0.15 * R)), v = (int) (0.05 * H3);
    controlButtons.setBounds (x2 + W3 - R + gl, y2 + v, juce::jmax (R - gl, 0), juce::jmax (H3 - 2 * v, 0));
    // The label ends t pixels before the selector's right edge, and its left edge is capped at the
    // same point so that the width cannot go negative.
    const int e = x2 + W3 - R - t;
    const int lx = juce::jmin (4 + LW - juce::jmin (LW, (int) (0.8 * LW)), e);
    trackLabel.setBounds (lx, 4, juce::jmax (e - lx, 0), t);
    pages.setTabBarDepth (0);
    // The pages take what the 210-pixel left column and a 6-pixel right margin leave: w = 1016
    // gives them 800, the width of the 32 slider columns.
    pages.setBounds (L, 0, (w - L) - juce::jmin (w - L, 6), LH);
}
