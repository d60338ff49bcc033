/*
 * Styles the step editor's controls, ties widget values to properties of the step tree and runs
 * lanes of 16 steps. A lane's setStateTree looks up the step node under the root it is given, and
 * Mbutton binds each step button to one property of that node, so a toggle reaches the tree
 * through the binding. Mbutton takes the mouse for its whole row, which lets one drag paint many
 * steps. The dice button opens a LanePopupMenuPanel whose items call back into the lane, and
 * closing that popup starts the timer that unlights the dice button. Randomize and clear on the
 * on/off lane work from a copy of the model's lock flags.
 */
#include "gui/step/StepLanes.h"

#include "gui/kit/EditorServices.h"
#include "model/MasterData.h"
#include "model/TreeRead.h"

namespace step_lanes
{
using ZvStyle::fontsizeKey, ZvStyle::fontfaceKey, ZvStyle::fadeKey;
const juce::Identifier svgnameKey ("svgname"), scaleKey ("scale"), cornerKey ("corner"), outlinecolorKey ("outlinecolor"),
    indexKey ("index");
}

//==================================================================================================
void setUpPanelLabel (juce::Label& label, juce::String text, juce::Colour textColour, float fontSize, juce::String fontFace,
                      juce::Justification justification, juce::Component& parent)
{
    parent.addAndMakeVisible (label);
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (justification);
    label.setEditable (false, false, false);
    label.setColour (juce::Label::textColourId, textColour);
    // Font size and face are stored as component properties, not set as a juce::Font, so they take
    // effect only through a look that reads them.
    label.getProperties().set (step_lanes::fontsizeKey, fontSize);
    label.getProperties().set (step_lanes::fontfaceKey, fontFace);
}

void setupValueSlider (juce::Slider& slider, const juce::String& name, juce::Colour fill, juce::Colour outline, float fontSize,
                       juce::Component& parent)
{
    parent.addAndMakeVisible (slider);
    slider.setName (name);
    slider.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    slider.setColour (juce::Slider::textBoxOutlineColourId, outline);
    slider.setColour (juce::Slider::thumbColourId, fill);
    slider.getProperties().set (step_lanes::fontfaceKey, "Medium");
    slider.getProperties().set (step_lanes::fontsizeKey, (double) fontSize);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    // With NoTextBox the 20 by 20 box size shows nowhere; the value changes by dragging.
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
}

void setUpPanelButton (juce::TextButton& button, juce::String text, bool clickingToggles, float fontSize, float cornerFactor,
                       juce::Colour on, juce::Colour off, juce::Colour textOn, juce::Colour textOff, juce::Component& parent)
{
    // The button joins its parent before anything else; setUpRadioToggleButton relies on this,
    // because JUCE radio groups work among the children of one parent.
    parent.addAndMakeVisible (button);
    button.setButtonText (text);
    button.setClickingTogglesState (clickingToggles);
    button.getProperties().set (step_lanes::fontsizeKey, fontSize);
    button.getProperties().set (ZvStyle::cornerfactorKey, cornerFactor);
    button.setColour (juce::TextButton::buttonOnColourId, on);
    button.setColour (juce::TextButton::buttonColourId, off);
    button.setColour (juce::TextButton::textColourOnId, textOn);
    button.setColour (juce::TextButton::textColourOffId, textOff);
}

void setUpToggleButton (juce::TextButton& button, juce::String text, float fontSize, float cornerFactor, juce::Colour on, juce::Colour off,
                        juce::Colour textOn, juce::Colour textOff, juce::Component& parent)
{
    setUpPanelButton (button, text, true, fontSize, cornerFactor, on, off, textOn, textOff, parent);
}

void setUpRadioToggleButton (juce::TextButton& button, juce::String text, float fontSize, float cornerFactor, int radioGroupId,
                             juce::Colour on, juce::Colour off, juce::Colour textOn, juce::Colour textOff, juce::Component& parent)
{
    setUpPanelButton (button, text, true, fontSize, cornerFactor, on, off, textOn, textOff, parent);
    // JUCE reads group id 0 as "no group", so with an id of zero or less the button stays an
    // independent toggle.
    if (radioGroupId > 0)
        button.setRadioGroupId (radioGroupId);
}

//==================================================================================================
std::function<juce::ModifierKeys()>& StepModifierSource::override()
{
    // One source for the whole program, built on first use and returned by reference, so assigning
    // to override() replaces what current() calls.
    static std::function<juce::ModifierKeys()> source;
    return source;
}

juce::ModifierKeys StepModifierSource::current()
{
    // An empty std::function tests false, so clearing the override brings the system's keys back.
    if (auto& source = override())
        return source();
    // The real-time call asks the system for the state held now, where getCurrentModifiers would
    // give the state as of the last event.
    return juce::ModifierKeys::getCurrentModifiersRealtime();
}

//==================================================================================================
namespace step_lanes
{
/** A tree property as a Value that reads its default while the property is missing and
        writes only a value that differs from what it reads. */
class DefaultingPropertySource : public juce::Value::ValueSource, private juce::ValueTree::Listener
{
public:
    DefaultingPropertySource (juce::ValueTree t, const juce::Identifier& id, juce::var def) : tree (t), property (id), fallback (def)
    {
        // JUCE keeps listeners on the ValueTree object they were added to, not on the shared data,
        // so the source must listen through its own member and keep that member for as long as it
        // listens.
        tree.addListener (this);
    }

    ~DefaultingPropertySource() override { tree.removeListener (this); }

    // A stored number that is NaN or infinite (a damaged state) shows as the default.
    juce::var getValue() const override { return TreeRead::usableVar (tree.getProperty (property, fallback), fallback); }

    void setValue (const juce::var& newValue) override
    {
        // A widget echoing what it read (a number the restored tree holds as text) is no edit.
        const auto current = getValue();
        // Numbers and bools compare by value, whatever type the tree holds: with "3" stored as
        // text, a slider sending 3.0 changes nothing and the text stays. Other types must match in
        // type as well. A missing property compares as its default, so sending the default does
        // not create it.
        const bool numeric = newValue.isInt() || newValue.isInt64() || newValue.isDouble() || newValue.isBool();
        if (current.equalsWithSameType (newValue) || (numeric && (double) current == (double) newValue))
            return;
        // The null undo manager means that these edits cannot be undone through the tree.
        tree.setProperty (property, newValue, nullptr);
    }

private:
    void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& p) override
    {
        // A ValueTree listener also hears changes in child trees, so both the node and the
        // property name are checked. The false argument delivers the change asynchronously, so
        // widgets follow a moment after the tree.
        if (t == tree && p == property)
            sendChangeMessage (false);
    }

    juce::ValueTree tree;
    juce::Identifier property;
    juce::var fallback;
};

static juce::Value keepingValue (juce::ValueTree tree, const juce::Identifier& property, juce::var fallback)
{
    // juce::Value holds its source by reference count, so the new object is freed with the last
    // Value that refers to it.
    return juce::Value (new DefaultingPropertySource (tree, property, fallback));
}
}

void StepBinding::bindButton (juce::ValueTree tree, const juce::Identifier& property, bool defaultOn, juce::Button& button)
{
    // The button's own toggle Value is redirected to the tree, so setToggleState writes the
    // property with or without a notification.
    button.getToggleStateValue().referTo (step_lanes::keepingValue (tree, property, defaultOn));
}

void StepBinding::bindComboBox (juce::ValueTree tree, const juce::Identifier& property, int defaultId, juce::ComboBox& box)
{
    box.getSelectedIdAsValue().referTo (step_lanes::keepingValue (tree, property, defaultId));
    // Shows the stored id at once without firing onChange. An id equal to the stored one is
    // dropped by DefaultingPropertySource, so binding alone does not write it.
    box.setSelectedId (TreeRead::varInt (tree, property, defaultId), juce::dontSendNotification);
}

void StepBinding::bindSlider (juce::ValueTree tree, const juce::Identifier& property, double defaultValue,
                              juce::NormalisableRange<double> range, juce::Slider& slider)
{
    // The range must come before the binding. A JUCE slider starts with the range 0 to 10 and
    // clips what it takes, so binding first would pull a stored 24 down to 10 and could write that
    // back.
    slider.setNormalisableRange (range);
    slider.getValueObject().referTo (step_lanes::keepingValue (tree, property, defaultValue));
    slider.setDoubleClickReturnValue (true, defaultValue);
}

//==================================================================================================
juce::Path stepLaneTextPath (const juce::String& text, const juce::String& faceWord, float points, juce::Rectangle<float> box,
                             juce::Justification justification)
{
    // The 10 pixel height only serves to reach the typeface, whose factor then turns points into
    // pixels: at a factor of 0.8, 11 points need a height of 13.75.
    juce::Font font (faceWord, 10.0f, juce::Font::plain);
    const auto toPoints = font.getTypefacePtr() != nullptr ? font.getTypefacePtr()->getHeightToPointsFactor() : 1.0f;
    // Without a typeface, or with a factor of zero or less, points count as pixels, which avoids a
    // division by zero.
    font.setHeight (points / (toPoints > 0.0f ? toPoints : 1.0f));
    juce::GlyphArrangement glyphs;
    // The text stays on one line and may be squeezed to 95 % of its width; beyond that JUCE
    // shortens it with an ellipsis.
    glyphs.addFittedText (font, text, box.getX(), box.getY(), box.getWidth(), box.getHeight(), justification, 1, 0.95f);
    juce::Path p;
    glyphs.createPath (p);
    return p;
}

//==================================================================================================
LanePanelBase::LanePanelBase (MasterData* model) : masterData (model)
{
    alive = true;
}

LanePanelBase::~LanePanelBase()
{
    // Cleared before the timers stop, so that a popupClosed arriving during the rest of the
    // teardown cannot start one again.
    alive = false;
    stopTimer (menuButtonTimer);
    stopTimer (editHighlightTimer);
}

void LanePanelBase::setUpDiceButton()
{
    addAndMakeVisible (diceButton);
    diceButton.setButtonText ("Dice");
    diceButton.setLookAndFeel (&flatButtonLook.get());
    // The click itself lights the button, and it stays lit while the popup is open; timerCallback
    // turns it off.
    diceButton.setClickingTogglesState (true);
    auto& props = diceButton.getProperties();
    props.set (step_lanes::fontsizeKey, 0.78);
    props.set (step_lanes::fontfaceKey, "Medium");
    props.set (step_lanes::cornerKey, 2.0);
    props.set (step_lanes::scaleKey, 0.8);
    props.set (step_lanes::outlinecolorKey, ZvStyle::colourText (palette->buttonOff));
    diceButton.setColour (juce::TextButton::buttonOnColourId, palette->buttonOn);
    diceButton.setColour (juce::TextButton::buttonColourId, palette->buttonOff);
    diceButton.setColour (juce::TextButton::textColourOnId, palette->buttonTextOff);
    diceButton.setColour (juce::TextButton::textColourOffId, palette->buttonTextOff);
    diceButton.onColourBase = palette->buttonOn;
    diceButton.offColourBase = palette->buttonOff;
    diceButton.onFadeAmount = 0.6f;
    diceButton.offFadeAmount = 0.15f;
    // A later set of the same property wins, so a lane that wants another drawing or scale must
    // set it after calling setUpDiceButton, as LockLane does.
    props.set (step_lanes::svgnameKey, "menu2");
    props.set (step_lanes::scaleKey, 0.79);
    diceButton.onClick = [this]
    {
        // Lit for 200 ms after its popup closes (popupClosed).
        if (clickOpensAgain (diceButton, *this, menuButtonTimer))
            showPopupMenu();
    };
}

void LanePanelBase::showPopupMenu()
{
    auto* editor = findCalloutParent (*this);
    if (editor == nullptr)
        return;

    // Mode 0 shows the two shifts and Clear, mode 1 shows Randomize, Reset and the two shifts.
    auto popup = std::make_unique<LanePopupMenuPanel> (*this, compactMenu ? 0 : 1);
    // The popup scales with the editor: in one of 1000 by 800 pixels it measures 80 by 60, or 80
    // by 48 for a compact menu.
    const auto w = (int) ((float) editor->getWidth() * 0.08f);
    const auto h = (int) ((float) editor->getHeight() * (compactMenu ? 0.06f : 0.075f));
    popup->setSize (w, h);
    // The callout lives inside the editor, so the button's bounds are converted to the editor's
    // coordinates for the arrow to point at it.
    const auto area = editor->getLocalArea (&diceButton, diceButton.getLocalBounds());
    // The callout box takes ownership of the popup and deletes itself after it is dismissed. The
    // popup's destructor then reports back through popupClosed, so the lane keeps no pointer to
    // either.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (popup), area, editor);
    box.setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xff404143));
    // The alpha of 00 makes the outline fully transparent.
    box.setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0x00757575));
}

void LanePanelBase::popupClosed()
{
    // Called from the popup's destructor. Starting a timer that already runs begins its 200 ms
    // afresh.
    if (alive)
        startTimer (menuButtonTimer, 200);
}

void LanePanelBase::timerCallback (int timerId)
{
    if (timerId == menuButtonTimer)
    {
        // JUCE timers repeat, so stopping here makes this one fire once per closed popup.
        stopTimer (menuButtonTimer);
        // A notification would count as a click and run onClick, which could open the popup again.
        diceButton.setToggleState (false, juce::dontSendNotification);
    }
    else if (timerId == editHighlightTimer)
    {
        // This timer is not stopped here, so while it runs the highlight keeps being matched to
        // the edit button's state.
        editHighlight.setVisible (editButton.getToggleState());
    }
}

std::array<juce::uint8, 16> copyStepLockFlags (const MasterData* model)
{
    // Zero-filled first, so without a model every step counts as unlocked.
    std::array<juce::uint8, 16> locks {};
    if (model != nullptr)
        for (size_t i = 0; i < locks.size(); ++i)
            locks[i] = model->stepData.stepSampler.lockFlags[i].get() ? 1 : 0;
    return locks;
}

std::array<juce::uint8, 16> LanePanelBase::copyLockFlags() const
{
    return copyStepLockFlags (masterData);
}

//==================================================================================================
LanePopupMenuPanel::LanePopupMenuPanel (LanePanelBase& lane, int menuMode) : mode (menuMode), owner (&lane)
{
    // The position in this table is the action number handed to applyMenuAction, so its order must
    // agree with the lanes' action constants. "<" is 2 and ">" is 3, which the lanes turn into
    // shift directions 0 and 1 by subtracting 2.
    static const char* texts[] = { "Randomize", "Reset", "<", ">" };
    static const char* tips[] = { "", "Clears the grid states", "Shifts the step parameters left", "Shifts the step parameters right" };
    const juce::Colour itemColour (0xff5a5b5c), itemText (0xffc0c0c0);

    auto setUpItem = [&] (AniButton& item, const juce::String& text)
    {
        addAndMakeVisible (item);
        item.setButtonText (text);
        item.setLookAndFeel (&itemLook.get());
        item.getProperties().set (step_lanes::fontsizeKey, 0.78);
        item.getProperties().set (step_lanes::fontfaceKey, "Medium");
        item.getProperties().set (step_lanes::cornerKey, 2.0);
        item.setColour (juce::TextButton::buttonOnColourId, itemColour);
        item.setColour (juce::TextButton::buttonColourId, itemColour);
        item.setColour (juce::TextButton::textColourOnId, itemText);
        item.setColour (juce::TextButton::textColourOffId, itemText);
        item.onColourBase = item.offColourBase = itemColour;
        item.onFadeAmount = 0.0f;
        item.offFadeAmount = 0.15f;
    };

    for (int i = 0; i < 4; ++i)
    {
        setUpItem (items[(size_t) i], texts[i]);
        items[(size_t) i].setTooltip (tips[i]);
        // These four items leave the popup open, so a shift can be clicked several times in a row;
        // only clearItem closes it.
        items[(size_t) i].onClick = [this, i]
        {
            if (owner != nullptr)
                owner->applyMenuAction (i);
        };
    }
    setUpItem (clearItem, "Clear");
    clearItem.setTooltip ("Rests the track grid states");
    clearItem.onClick = [this]
    {
        if (owner != nullptr)
            owner->resetLane();
        // The dismissal is posted as a message, so the popup is not deleted while its own click
        // handler is still running.
        if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
    };
}

LanePopupMenuPanel::~LanePopupMenuPanel()
{
    // This is how the lane learns that the popup has gone, however it was closed; it starts the
    // delay that unlights the dice button.
    if (owner != nullptr)
        owner->popupClosed();
    // A component must not keep pointing at a look that may go away, so each item lets go of it
    // before it is destroyed.
    for (auto& item : items)
        item.setLookAndFeel (nullptr);
    clearItem.setLookAndFeel (nullptr);
}

void LanePopupMenuPanel::resized()
{
    const int W = juce::jmax (getWidth() - 8, 0), H = juce::jmax (getHeight() - 8, 0);
    auto place = [] (juce::Component& c, int x, int y, int w, int h) { c.setBounds (x, y, juce::jmax (w, 0), juce::jmax (h, 0)); };
    // Everything starts with empty bounds, so items that the current mode does not place stay
    // invisible and cannot be clicked.
    for (auto& item : items)
        item.setBounds ({});
    clearItem.setBounds ({});

    const int half = juce::jmin (W, (int) (W * 0.5));
    if (mode == 1)
    {
        // Two full-width rows above a split one. A popup of 80 by 60 gives W 72, H 52 and half 36,
        // then a = b = 17 and c = 14. Randomize lies at y 6 and Reset at y 23, both 13 high; the
        // shifts lie at y 40, each 35 wide with a 2 pixel gap. In a very short popup c turns
        // negative, and place() makes it zero.
        const int a = juce::jmin (H, (int) (H * 0.3333));
        const int b = juce::jmin (H - a, a);
        const int c = H - a - b - 4;
        place (items[0], 4, 6, W, a - 4);
        place (items[1], 4, a + 6, W, b - 4);
        place (items[2], 4, a + b + 6, half - 1, c);
        place (items[3], half + 5, a + b + 6, W - half - 1, c);
    }
    else if (mode == 0)
    {
        // The shifts lie above Clear. For 80 by 48, H is 40 and a is 20, so the upper row starts
        // at y 6 and Clear at y 26, each 16 high.
        const int a = juce::jmin (H, (int) (H * 0.5));
        place (items[2], 4, 6, half - 1, H - a - 4);
        place (items[3], half + 5, 6, W - half - 1, H - a - 4);
        place (clearItem, 4, H - a + 6, W, a - 4);
    }
}

//==================================================================================================
Mbutton::Mbutton()
{
    for (int i = 0; i < 16; ++i)
    {
        auto& b = stepButtons[(size_t) i];
        addAndMakeVisible (b);
        b.setButtonText (juce::String (i + 1));
        // The buttons ignore the mouse so that the row receives all of it; otherwise the button
        // pressed first would capture the drag and no other step could be painted.
        b.setInterceptsMouseClicks (false, false);
        b.setLookAndFeel (&look.get());
        b.setClickingTogglesState (true);
        b.getProperties().set (ZvStyle::bgcKey, ZvStyle::colourText (palette->stepCell));
        b.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff2d2e2f));
        b.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff1e1e1f));
        b.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff28292a));
        b.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff2d2e2f));
        // mouseUp reads this index back to remember which step was released.
        b.getProperties().set (step_lanes::indexKey, i);
    }
    random.setSeedRandomly();
}

void Mbutton::attachToTree (juce::ValueTree tree, const StateKeys::StepRow& row, int kind, bool defaultState)
{
    laneKind = kind;
    for (int i = 0; i < 16; ++i)
    {
        auto& b = stepButtons[(size_t) i];
        StepBinding::bindButton (tree, row (i), defaultState, b);
        b.setLookAndFeel (&look.get());
        // Kind 2 replaces whatever drawing name the lane gave its buttons before.
        if (laneKind == 2)
            b.getProperties().set (step_lanes::svgnameKey, "rev");
    }
}

void Mbutton::randomizeOrClearSteps (bool clear, float density, const juce::uint8* locks)
{
    // `locks` is either null, meaning no locks, or points to at least 16 flags.
    auto locked = [locks] (int i) { return locks != nullptr && locks[i] != 0; };
    // An inclusive index: steps after it keep their state. The limits keep it inside the array,
    // and step 0 is in range whatever lastStep holds.
    const int last = juce::jlimit (0, 15, lastStep);

    if (clear)
    {
        for (int i = 0; i <= last; ++i)
            if (! locked (i) && ! (reserveFirstStep && i == 0))
                stepButtons[(size_t) i].setToggleState (false, juce::sendNotification);
        return;
    }

    random.setSeedRandomly();
    for (int i = 0; i <= last; ++i)
    {
        auto& b = stepButtons[(size_t) i];
        const bool beat = i % 4 == 0;

        if (fixedOddsRandomize && ! reserveFirstStep)
        {
            if (locked (i))
                continue;
            // Fixed odds ignore the density and set each unlocked step anew: 25 % on for steps 1,
            // 5, 9 and 13, 30 % for the others.
            const auto r = random.nextFloat();
            b.setToggleState (r > (beat ? 0.75f : 0.7f), juce::sendNotification);
            continue;
        }

        if (reserveFirstStep && i == 0)
            continue;
        // The density is the chance that a step is drawn again at all: 0.25 redraws about a
        // quarter of them and leaves the others as they were, while 1.0 redraws each unlocked
        // step, since nextFloat stays below 1.
        const auto r = random.nextFloat();
        if (density < r || locked (i))
            continue;
        // A redrawn beat step comes on in 45 % of cases, or 60 % when the first step is reserved;
        // the steps between come on in half.
        const bool state = beat ? random.nextFloat() > (reserveFirstStep ? 0.4f : 0.55f) : random.nextBool();
        b.setToggleState (state, juce::sendNotification);
    }
}

void Mbutton::resetSteps()
{
    // Ignores locks, lastStep and the reserved first step, unlike the clear in
    // randomizeOrClearSteps.
    for (auto& b : stepButtons)
        b.setToggleState (false, juce::sendNotification);
}

void Mbutton::shiftSteps (int direction)
{
    // The states are copied first, because setting the buttons one by one would overwrite states
    // that are still to be moved.
    std::array<bool, 16> old {}, shifted {};
    for (size_t i = 0; i < 16; ++i)
        old[i] = stepButtons[i].getToggleState();
    // Rotates all 16 steps, whatever lastStep or the locks say. Direction 0 moves left: a lone lit
    // index 3 goes to 2, and index 0 wraps to 15. Any other value moves right; adding 15 instead
    // of subtracting 1 keeps the index from going negative.
    for (size_t i = 0; i < 16; ++i)
        shifted[i] = direction == 0 ? old[(i + 1) % 16] : old[(i + 15) % 16];
    for (size_t i = 0; i < 16; ++i)
        stepButtons[i].setToggleState (shifted[i], juce::sendNotification);
}

void Mbutton::setStepColour (juce::Colour colour)
{
    auto scaled = [colour] (float k)
    {
        // The products are truncated and the alpha is kept: a red of 200 gives 153 for the lit
        // steps and 44 for the unlit ones.
        return juce::Colour ((juce::uint8) (colour.getRed() * k), (juce::uint8) (colour.getGreen() * k),
                             (juce::uint8) (colour.getBlue() * k), colour.getAlpha());
    };
    const auto dark = scaled (0.7692308f), darker = scaled (0.22222222f);
    for (auto& b : stepButtons)
    {
        b.getProperties().set (ZvStyle::bgcKey, ZvStyle::colourText (darker));
        b.setColour (juce::TextButton::textColourOnId, darker);
        b.setColour (juce::TextButton::textColourOffId, darker);
        b.setColour (juce::TextButton::buttonColourId, darker);
        b.setColour (juce::TextButton::buttonOnColourId, dark);
    }
}

AniStepButton* Mbutton::findStepButtonAt (juce::Point<int> p)
{
    // The first pixel of each 58 pixel cell belongs to no button, so x = 58 between the first two
    // steps yields null. Callers must expect that.
    for (auto& b : stepButtons)
        if (b.getBounds().contains (p) && b.isVisible() && b.isEnabled())
            return &b;
    return nullptr;
}

void Mbutton::forward (AniStepButton* b, const juce::MouseEvent& e, bool entering)
{
    if (b == nullptr)
        return;
    // The buttons get no mouse events of their own, so their hover handlers are called by hand,
    // with the position made relative to the button.
    const auto event = e.getEventRelativeTo (b);
    if (entering)
        b->mouseEnter (event);
    else
        b->mouseExit (event);
}

void Mbutton::mouseMove (const juce::MouseEvent& e)
{
    auto* b = findStepButtonAt (e.getPosition());
    // Acts only when the step under the mouse changes, leaving the old one before entering the
    // new, so enter and exit calls stay paired.
    if (b != hoveredButton)
    {
        forward (hoveredButton, e, false);
        forward (b, e, true);
        hoveredButton = b;
    }
}

void Mbutton::mouseEnter (const juce::MouseEvent& e)
{
    hoveredButton = findStepButtonAt (e.getPosition());
    forward (hoveredButton, e, true);
}

void Mbutton::mouseExit (const juce::MouseEvent& e)
{
    if (hoveredButton != nullptr)
    {
        forward (hoveredButton, e, false);
        hoveredButton = nullptr;
    }
    else
    {
        // mouseUp has cleared hoveredButton, so if the mouse leaves without another move, the step
        // released last still needs its exit call or it would stay in its hover state.
        forward (&stepButtons[(size_t) juce::jlimit (0, 15, lastReleasedIndex)], e, false);
    }
}

void Mbutton::mouseDown (const juce::MouseEvent& e)
{
    hoveredButton = findStepButtonAt (e.getPosition());
    if (hoveredButton != nullptr && ! e.mods.isRightButtonDown())
    {
        hoveredButton->setToggleState (! hoveredButton->getToggleState(), juce::sendNotification);
        // The state is read back after the toggle and becomes the one a drag paints: pressing an
        // unlit step lights it and those dragged over next.
        dragState = hoveredButton->getToggleState();
    }
}

void Mbutton::mouseDrag (const juce::MouseEvent& e)
{
    // A right-button drag paints nothing: only a left press sets the state a drag carries on.
    if (e.mods.isRightButtonDown())
        return;

    // Only x follows the mouse; y is fixed at the row's middle, so a drag that drifts above or
    // below the row still paints.
    auto* b = findStepButtonAt ({ e.getPosition().x, midY });
    if (hoveredButton != nullptr && hoveredButton != b)
        forward (hoveredButton, e, false);
    // The step pressed first is already hoveredButton, so it is not set a second time, and each
    // other step is set once as the drag enters it.
    if (b != nullptr && b != hoveredButton)
    {
        b->setToggleState (dragState, juce::sendNotification);
        forward (b, e, true);
    }
    hoveredButton = b;
}

void Mbutton::mouseUp (const juce::MouseEvent&)
{
    if (hoveredButton != nullptr)
        lastReleasedIndex = (int) hoveredButton->getProperties().getWithDefault (step_lanes::indexKey, 0);
    hoveredButton = nullptr;
}

void Mbutton::resized()
{
    const int H = getHeight();
    cells.clearQuick();
    for (int i = 0; i < stepCount && i < 16; ++i)
    {
        // Cells are 58 pixels wide, so 16 of them fill the 928 pixels that the lanes reserve for
        // the row.
        cells.add ({ 58 * i, 0, 58, H });
        stepButtons[(size_t) i].setBounds (58 * i + 1, 0, 57, H);
    }
    midY = H / 2;
}

//==================================================================================================
namespace step_lanes
{
/** The plain lane label of the on/off and trig lanes; returns the text height. */
static int layoutPlainLabel (LanePanelBase& lane, const juce::String& text, int labelW, int H)
{
    // Each width is cut down to what is left, so a narrow lane gives zero sizes, not negative
    // ones. For labelW 100 and H 28 the background is 96 by 26, the text 43 wide from x 6, and the
    // dice button 20 by 18 at x 70, near the right end.
    const int L = juce::jmax (labelW, 0) - juce::jmin (juce::jmax (labelW, 0), 4);
    const int Hb = juce::jmax (H - 2, 0);
    juce::Path bg;
    bg.addRoundedRectangle (0.0f, 1.0f, (float) L, (float) Hb, 1.0f);
    lane.labelBackground.setPath (bg);
    const int t = juce::jmax (L - 8, 0), m = juce::jmin (t, 2), t2 = t - m;
    const int textW = juce::jmin (t2, (int) (t2 * 0.5)), textH = juce::jmax (Hb - 4, 0);
    lane.labelText.setPath (stepLaneTextPath (text, "Medium", 11.0f, { (float) (m + 4), 3.0f, (float) textW, (float) textH },
                                              juce::Justification::centredLeft));
    const int rest = t2 - textW;
    const int B = juce::jmin (rest, (int) (textH * 1.1));
    lane.diceButton.setBounds (m + 4 + textW + rest - B + 2, 5, juce::jmax (B - 4, 0), juce::jmax (textH - 4, 0));
    return textH;
}

static void addLabelDrawables (LanePanelBase& lane, juce::Colour background)
{
    // Children added later lie in front, so the background must be added before the text, and the
    // dice button after both.
    lane.addAndMakeVisible (lane.labelBackground);
    lane.labelBackground.setFill (background);
    lane.addAndMakeVisible (lane.labelText);
    lane.labelText.setFill (juce::Colour (0xffc0c0c0));
}
}

OnOffLane::OnOffLane (MasterData* model) : LanePanelBase (model)
{
    step_lanes::addLabelDrawables (*this, palette->stepCell);
    addAndMakeVisible (stepRow);
    for (auto& b : stepRow.stepButtons)
        b.getProperties().set (step_lanes::svgnameKey, "onoff");
    setUpDiceButton();
}

void OnOffLane::setStateTree (juce::ValueTree root)
{
    auto tree = root.getChildWithName (StateKeys::Node::stepMode);
    // Without a step node the buttons keep the binding they had. The true default makes a step
    // whose property is missing read as on.
    if (tree.isValid())
        stepRow.attachToTree (tree, StateKeys::Step::onOffRow(), 0, true);
}

void OnOffLane::applyMenuAction (int action)
{
    // Held in a local because randomizeOrClearSteps gets only a pointer into it.
    const auto locks = copyLockFlags();
    if (action == laneRandomize || action == laneClear)
        stepRow.randomizeOrClearSteps (action == laneClear, 1.0f, locks.data());
    else if (action == laneShiftLeft || action == laneShiftRight)
        stepRow.shiftSteps (action - 2);
}

void OnOffLane::resized()
{
    const int W = getWidth(), H = getHeight();
    // The step row takes its 928 pixels first and the label gets the remainder: 100 pixels in a
    // lane of 1028, none in a lane of 928 or less.
    const int rowW = juce::jmin (W, 928), labelW = W - rowW;
    step_lanes::layoutPlainLabel (*this, "On/Off", labelW, H);
    stepRow.setBounds (labelW, 0, rowW, H);
}

TrigLane::TrigLane (MasterData* model) : LanePanelBase (model)
{
    step_lanes::addLabelDrawables (*this, palette->stepCell);
    for (auto& menu : stepMenus)
    {
        addAndMakeVisible (menu);
        menu.getProperties().set (step_lanes::fontsizeKey, 0.5);
        menu.getProperties().set ("arrowsize", 0.15);
        menu.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff2d2e2f));
        menu.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff4a4a4a));
        menu.setColour (juce::ComboBox::textColourId, juce::Colour (0xffd5d5d5));
        menu.backgroundBase = juce::Colour (0xff2d2e2f);
        menu.fadeAmount = 0.09f;
    }
    setUpDiceButton();
}

void TrigLane::resized()
{
    const int W = getWidth(), H = getHeight();
    const int rowW = juce::jmin (W, 928), labelW = W - rowW;
    step_lanes::layoutPlainLabel (*this, "Trig", labelW, H);
    cells.clearQuick();
    for (int i = 0; i < 16; ++i)
    {
        // The menus are children of the lane itself and not of a step row, so their cells start
        // after the label.
        cells.add ({ labelW + 58 * i, 0, 58, H });
        stepMenus[(size_t) i].setBounds (labelW + 58 * i + 1, 1, 56, juce::jmax (H - 2, 0));
    }
}

LockLane::LockLane (MasterData* model) : LanePanelBase (model)
{
    // Makes showPopupMenu open the popup in mode 0, whose Clear item calls resetLane.
    compactMenu = true;
    addAndMakeVisible (labelBackground);
    labelBackground.setFill (palette->stepCell);
    addAndMakeVisible (lockTab);
    lockTab.setFill (juce::Colour (0xff404141));
    addAndMakeVisible (labelText);
    labelText.setFill (juce::Colour (0xffc0c0c0));
    addAndMakeVisible (stepRow);
    for (auto& b : stepRow.stepButtons)
        b.getProperties().set (step_lanes::svgnameKey, "lock");
    stepRow.setTooltip ("Locked step will ignore randomize/clear actions");
    setUpDiceButton();
    // Must follow setUpDiceButton, which sets these same properties and this colour.
    diceButton.getProperties().set (step_lanes::svgnameKey, "menu3");
    diceButton.getProperties().set (step_lanes::scaleKey, 0.8);
    diceButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff7d7d7d));
}

void LockLane::setStateTree (juce::ValueTree root)
{
    auto tree = root.getChildWithName (StateKeys::Node::stepMode);
    if (tree.isValid())
        stepRow.attachToTree (tree, StateKeys::Step::lockRow(), 0, StateKeys::Step::lockDefault != 0);
}

void LockLane::applyMenuAction (int action)
{
    // The lock lane clears without regard to locks, since its own steps are the locks and could
    // not be released otherwise. Randomize has no effect here.
    if (action == laneClear)
        stepRow.resetSteps();
    else if (action == laneShiftLeft || action == laneShiftRight)
        stepRow.shiftSteps (action - 2);
}

void LockLane::resetLane()
{
    stepRow.resetSteps();
}

void LockLane::resized()
{
    const int W = getWidth(), H = getHeight();
    const int rowW = juce::jmin (W, 928), labelW = W - rowW;
    stepRow.setBounds (labelW, 0, rowW, H);
    // From the left: a tab of up to 18 pixels, then the label. For labelW 100 and H 28 the tab is
    // 18 by 26, the background 62 pixels short of nothing less than 80 wide, and the text starts
    // at x 24.
    const int a = juce::jmax (labelW, 0) - juce::jmin (juce::jmax (labelW, 0), 2);
    const int tabW = juce::jmin (a, 18), rest = a - tabW, Hb = juce::jmax (H - 2, 0);

    juce::Path tab;
    const auto cs = juce::jmin (2.0f, (float) tabW / 2.0f);
    // Only the left corners are rounded, so the tab joins the label background without a notch.
    // The radius never exceeds half a side.
    tab.addRoundedRectangle (0.0f, 1.0f, (float) tabW, (float) Hb, cs, juce::jmin (2.0f, (float) Hb / 2.0f), true, false, true, false);
    lockTab.setPath (tab);
    juce::Path bg;
    bg.addRectangle (0.0f + (float) tabW, 1.0f, (float) rest, (float) Hb);
    labelBackground.setPath (bg);

    const int t = juce::jmax (rest - 8, 0), m = juce::jmin (t, 2), t2 = t - m;
    const int textW = juce::jmin (t2, (int) (t2 * 0.5));
    labelText.setPath (stepLaneTextPath ("Lock", "Medium", 12.0f,
                                         { (float) (tabW + m + 4), 3.0f, (float) textW, (float) juce::jmax (Hb - 4, 0) },
                                         juce::Justification::centredLeft));
    // The dice button covers the whole tab, which serves as its backdrop.
    diceButton.setBounds (0, 1, tabW, Hb);
}

//==================================================================================================
StepMode_OnOffEtcLane::StepMode_OnOffEtcLane (MasterData* model) : onOffLane (model), trigLane (model), lockLane (model)
{
    addAndMakeVisible (onOffLane);
    addAndMakeVisible (trigLane);
    addAndMakeVisible (lockLane);
}

void StepMode_OnOffEtcLane::setStateTree (juce::ValueTree root)
{
    // Each lane looks up the step node itself, so this takes the root of the state and not the
    // node.
    onOffLane.setStateTree (root);
    lockLane.setStateTree (root);
}

void StepMode_OnOffEtcLane::resized()
{
    const int W = getWidth(), H = getHeight();
    const int top = juce::jmin (H, 2);
    // The lock lane sits below a 2 pixel strip and is at most 26 high: with H 60 it gets y 3 and
    // height 26, and when H is too small its height becomes zero.
    lockLane.setBounds (0, top + 1, juce::jmax (W, 0), juce::jmax (juce::jmin (H - top, 28) - 2, 0));
}
