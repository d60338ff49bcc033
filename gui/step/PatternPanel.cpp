/*
 * Lays out the pattern strip and ties its controls to host parameters: bank and slot button rows,
 * the chainer's switch, period and length, and sixteen chain cells. A row keeps its value in a
 * slider: a click writes the button's index there for the attachment to pass on, and an async
 * update sets the buttons from the slider again and tells the grid page above, if there is one. A
 * chain cell draws the values of its own combo and slider as a label, and its call-out box edits
 * the same two parameters through a second pair of controls. The playing chain step comes from the
 * shared model by timer polling. Attach the strip to the parameters after construction; until then
 * a cell opens no box.
 */
#include "gui/step/PatternPanel.h"

#include "gui/kit/EditorServices.h"
#include "gui/kit/GridPageLink.h"
#include "gui/step/StepCtrlPanel.h"
#include "gui/step/StepKit.h"
#include "model/MasterData.h"
#include "model/StateKeys.h"

namespace pattern_panel
{
/** Each of red, green and blue c becomes int(255 - (255 - c) x f), alpha kept. */
static juce::Colour lightened (juce::Colour c, float f)
{
    // An f below 1 moves a channel towards white: with f = 0.9090909 a channel of 0 becomes 23,
    // while 255 stays 255. Keep f within 0..1, since a larger one makes dark channels negative and
    // the cast to uint8 wraps them round to bright values.
    auto shade = [f] (juce::uint8 v) { return (juce::uint8) (int) (255.0f - (255.0f - (float) v) * f); };
    return juce::Colour (shade (c.getRed()), shade (c.getGreen()), shade (c.getBlue()), c.getAlpha());
}

/** Hands out widths from the left of a strip, each cut to what is left. */
struct StripCursor
{
    // x is the left edge of the next piece and rest the width still free. Their sum stays
    // constant, because take() moves the same amount from one to the other.
    int x, rest;

    // A negative width counts as 0, and once the strip is used up every further piece gets 0, so
    // pieces can't run past the right end.
    int take (int width)
    {
        const int w = juce::jlimit (0, juce::jmax (0, rest), width);
        x += w;
        rest -= w;
        return w;
    }

    // The fraction is of what is left, not of the whole strip. With 1000 left, share (0.25f) takes
    // 250, and a second one takes 187 of the remaining 750.
    int share (float fraction) { return take ((int) ((float) rest * fraction)); }
};

// Indexed by bank number 0..3. The bank buttons, the chain combos' sub-menus and the cell labels
// all read it, so its order must match the bank parameter's values.
const char* const bankLetters[] = { "A", "B", "C", "D" };

// The background is stored twice, as the combo's colour and as backgroundBase, so both have to
// change together.
static void styleMenu (AniCombo& combo, juce::Colour background, float fontSize, float arrowSize)
{
    combo.getProperties().set (ZvStyle::fontsizeKey, (double) fontSize);
    combo.getProperties().set ("arrowsize", (double) arrowSize);
    combo.setColour (juce::ComboBox::backgroundColourId, background);
    combo.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff4a4a4a));
    combo.setColour (juce::ComboBox::textColourId, juce::Colour (0xffe0e0e0));
    combo.backgroundBase = background;
    combo.fadeAmount = 0.09f;
}
}

namespace ppn = pattern_panel;

//==================================================================================================
SnapButtonBase::SnapButtonBase (int slot) : slotIndex (slot) {}

// A right press is kept from AniButton, because a JUCE button treats any mouse button as a click
// and would switch the slot when only its menu was wanted. The menu opens asynchronously, so the
// state is reset at once and the button doesn't look held while it is open.
void SnapButtonBase::mouseDown (const juce::MouseEvent& e)
{
    if (! e.mods.isRightButtonDown())
    {
        AniButton::mouseDown (e);
        return;
    }
    showPatternMenu();
    setState (juce::Button::buttonNormal);
}

// JUCE still reports the released button in the modifiers here, so the release belonging to a
// right press is caught and can't count as a click.
void SnapButtonBase::mouseUp (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
    {
        setState (juce::Button::buttonNormal);
        return;
    }
    AniButton::mouseUp (e);
}

void SnapButtonBase::showPatternMenu()
{
    auto* editor = findCalloutParent (*this);
    auto* strip = findParentComponentOfClass<GridPatternPanel>();
    if (editor == nullptr || strip == nullptr)
        return;

    // The bank is read when the menu opens and travels with the callback. If the bank changes
    // while the menu is up, for example by automation, the chosen action still goes to the pattern
    // that was clicked.
    const int bank = strip->bankButtons.getBank();
    juce::PopupMenu menu;
    menu.addItem (1, "Copy");
    menu.addItem (2, "Paste");
    menu.addItem (3, "Clear");

    // The menu may outlive the button (a host closing the editor while it is open).
    juce::Component::SafePointer<SnapButtonBase> safe (this);
    // Both sizes follow the editor's width so that the menu scales with the window: an editor 1000
    // wide gives a menu at least 75 wide.
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent (this)
                             .withMinimumWidth ((int) ((float) editor->getWidth() * 0.075f))
                             .withStandardItemHeight ((int) ((float) editor->getWidth() * 0.026f));
    menu.showMenuAsync (options,
                        [safe, bank] (int result)
                        {
                            if (safe != nullptr)
                                safe->applyMenuResult (result, bank);
                        });
}

// Finds the strip afresh, since the button may have left it while the menu was open. A menu closed
// without a choice gives result 0, which is passed on just like the item ids 1 to 3.
void SnapButtonBase::applyMenuResult (int result, int bank)
{
    auto* strip = findParentComponentOfClass<GridPatternPanel>();
    if (strip == nullptr || strip->services == nullptr)
        return;

    // Paste and Clear act at once, without confirmation, as the menu's items say.
    ZvLanePieces::applyPatternMenuResult (*strip->services, result, bank, slotIndex);
}

//==================================================================================================
PatternRowBase::PatternRowBase (float buttonShare) : share (buttonShare)
{
    // The slider isn't added to the row as a child. It holds the value between the parameter
    // attachment, which needs a slider, and the buttons the user sees.
    valueSlider.setName ("Bank");
    valueSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    valueSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    valueSlider.addListener (this);
}

// The pending update and the listeners go first, so that nothing calls back into a row being
// destroyed. The attachment refers to valueSlider and has to go while the slider still exists.
PatternRowBase::~PatternRowBase()
{
    cancelPendingUpdate();
    valueSlider.getValueObject().removeListener (this);
    valueSlider.removeListener (this);
    attachment.reset();
    for (auto* b : buttons)
        b->setLookAndFeel (nullptr);
}

// The order of the calls matters: a button's place in the row is the value written to the
// parameter when it is clicked.
void PatternRowBase::addRowButton (AniButton* b, const juce::String& text, const juce::String& tooltip)
{
    const auto& p = *palette;
    buttons.add (b);
    addAndMakeVisible (b);
    b->setButtonText (text);
    // JUCE applies a radio group among the children of one parent, so both rows can use the same
    // id without switching each other's buttons off.
    b->setRadioGroupId (1000);
    b->setLookAndFeel (look);
    b->setClickingTogglesState (true);
    b->setTooltip (tooltip);
    b->getProperties().set (ZvStyle::fontsizeKey, 0.72);
    b->setColour (juce::TextButton::buttonOnColourId, p.buttonOn);
    b->setColour (juce::TextButton::buttonColourId, p.buttonOff);
    b->setColour (juce::TextButton::textColourOnId, p.buttonTextOn);
    b->setColour (juce::TextButton::textColourOffId, p.buttonTextOff);
    b->onColourBase = p.buttonOn;
    b->offColourBase = p.buttonOff;
    b->onFadeAmount = 0.2f;
    b->offFadeAmount = 0.09f;
    b->addListener (this);
}

// The row needs its buttons before this is called, since the clamp and buttons[current] assume at
// least one. The derived constructors add them. It may be called again: the old attachment goes
// before the new one is made, so two never drive the slider together.
void PatternRowBase::attachToParameter (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
{
    valueSlider.getValueObject().removeListener (this);
    attachment.reset();
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId, valueSlider);
    valueSlider.getValueObject().addListener (this);

    // Connected edges once the row is complete: the first on its right, the last on its left.
    for (int i = 0; i < buttons.size(); ++i)
    {
        int edges = 0;
        if (i > 0)
            edges |= juce::Button::ConnectedOnLeft;
        if (i < buttons.size() - 1)
            edges |= juce::Button::ConnectedOnRight;
        buttons[i]->setConnectedEdges (edges);
    }

    // Sets the starting button directly and without notification, so that attaching doesn't write
    // the parameter back. A value beyond the row picks the nearest end: 6 in a row of four selects
    // button 3.
    current = juce::jlimit (0, buttons.size() - 1, (int) valueSlider.getValue());
    buttons[current]->setToggleState (true, juce::dontSendNotification);
}

// Equal buttons, rounded down to whole pixels and centred within a one-pixel margin. For a width
// of 212 and a share of 0.245, W is 210 and c is 51, so four buttons take 204 and start at x = 4.
// The share times the number of buttons must stay at or below 1, or the row spills over both ends.
void PatternRowBase::resized()
{
    const int N = buttons.size();
    const int W = getWidth() >= 3 ? getWidth() - 2 : 0;
    const int c = (int) ((float) W * share);
    const int x0 = 1 + (W - N * c) / 2;
    for (int i = 0; i < N; ++i)
        buttons[i]->setBounds (x0 + i * c, 0, c, juce::jmax (0, getHeight()));
}

// Ignores which button called and looks for the one that is on, since the radio group has already
// settled that. If none is on, nothing is written. The synchronous notification lets the
// attachment update the parameter before this returns.
void PatternRowBase::buttonClicked (juce::Button*)
{
    for (int i = 0; i < buttons.size(); ++i)
    {
        if (buttons[i]->getToggleState())
        {
            valueSlider.setValue (i, juce::sendNotificationSync);
            current = i;
            return;
        }
    }
}

// Runs later on the message thread, so several quick value changes end in one refresh with the
// latest value. The buttons are set without notification, or they would write the value back
// through buttonClicked(). Unlike in attachToParameter(), v isn't clamped, and a value past the
// last button turns them all off.
void PatternRowBase::handleAsyncUpdate()
{
    const int v = (int) valueSlider.getValue();
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setToggleState (i == v, juce::dontSendNotification);
    current = v;
    displayUpdated();
}

PatternBankButton::PatternBankButton() : PatternRowBase (0.245f)
{
    for (auto* letter : ppn::bankLetters)
        addRowButton (new AniButton(), letter, "Selects the pattern bank (each bank contains 8 patterns )");
}

// Goes through the strip, while the slot row calls the page directly. Both end in the page's
// refreshPattern().
void PatternBankButton::displayUpdated()
{
    if (auto* strip = findParentComponentOfClass<GridPatternPanel>())
        strip->notifyGridMainPanel();
}

// Eight times 0.122 is 0.976, so the row fits its width. Slots count from 0 in the code and from 1
// on the buttons.
PatternButton::PatternButton() : PatternRowBase (0.122f)
{
    for (int i = 0; i < 8; ++i)
        addRowButton (new SnapButtonBase (i), juce::String (i + 1),
                      "Parameters of the sampler units and Step FX (except fx types) will be stored in a pattern.  "
                      "Right-click to open the edit menu");
}

void PatternButton::displayUpdated()
{
    if (auto* page = findParentComponentOfClass<GridPageLink>())
        page->refreshPattern();
}

//==================================================================================================
ChainerStepPopup::ChainerStepPopup (ChainerStepUnit* cellThatOpened) : cell (cellThatOpened)
{
    const auto& p = *palette;
    addAndMakeVisible (captions);
    captions.setFill (juce::Colour (0xff909090));
    captions.setInterceptsMouseClicks (false, false);

    addAndMakeVisible (patternCombo);
    patternCombo.setTooltip ("Selects trigger pattern for this step");
    patternCombo.setLookAndFeel (menuLook);
    ppn::styleMenu (patternCombo, p.buttonOff, 0.7f, 0.2f);
    // The items must be in place before attachToParameters(), because the combo attachment works
    // out the item index from the number of items.
    ChainerStepUnit::addPatternItems (patternCombo);

    setupValueSlider (repeatSlider, "Repeat Count", p.valueFill, ppn::lightened (p.valueOutline, 0.9090909f), 0.8f, *this);
    repeatSlider.setLookAndFeel (sizeBoxLook);

    setUpPanelButton (closeButton, "Close", false, 0.75f, 2.0f, p.buttonOn, p.buttonOff, p.buttonTextOn,
                      ppn::lightened (p.buttonTextOff, 0.952381f), *this);
    closeButton.getProperties().set (ZvStyle::fontfaceKey, "Medium");
    closeButton.setLookAndFeel (closeLook);
    closeButton.onColourBase = p.buttonOn;
    closeButton.offColourBase = p.buttonOff;
    closeButton.onFadeAmount = 0.2f;
    closeButton.offFadeAmount = 0.09f;
    closeButton.onClick = [this]
    {
        if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
            box->dismiss();
    };
}

ChainerStepPopup::~ChainerStepPopup()
{
    repeatAttachment.reset();
    patternAttachment.reset();
    patternCombo.setLookAndFeel (nullptr);
    repeatSlider.setLookAndFeel (nullptr);
    closeButton.setLookAndFeel (nullptr);
}

void ChainerStepPopup::attachToParameters (juce::AudioProcessorValueTreeState& state, int chainStep)
{
    patternAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
        state, StateKeys::Param::chainPattern (chainStep), patternCombo);
    repeatAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        state, StateKeys::Param::chainRepeat (chainStep), repeatSlider);
    // Relabels the cell that opened the box, if it still exists. The label is read from the cell's
    // own controls, which follow the same parameters. The callbacks are set after the attachments,
    // so loading the starting values doesn't trigger them.
    auto relabel = [safe = cell]
    {
        if (safe != nullptr)
            safe->updateLabel();
    };
    patternCombo.onChange = relabel;
    repeatSlider.onValueChange = relabel;
}

// Two caption and control rows above the Close button, inside a margin of 6 % of the height. At a
// height of 210, m is 12, Hi 186, bh 52 and Hu 134, so Close starts at y = 159 and is 36 high. The
// second row takes Hu - th and so absorbs an odd pixel.
void ChainerStepPopup::resized()
{
    const int m = (int) ((float) getHeight() * 0.06f);
    const int Wi = juce::jmax (0, getWidth() - 2 * m), Hi = juce::jmax (0, getHeight() - 2 * m);
    const int bh = (int) ((float) Hi * 0.28f), Hu = Hi - bh;
    const int gap = (int) ((float) bh * 0.25f), r = bh - gap;
    closeButton.setBounds (m, m + Hu + gap, Wi, r - (int) ((float) r * 0.1f));

    const int th = (int) ((float) Hu * 0.5f);
    const int lw = (int) ((float) Wi * 0.5f), rw = Wi - lw;
    const float fontHeight = (float) th * 0.5f;
    juce::Path text;
    text.addPath (stepGlyphTextPath ("Pattern", "Medium", "Bold", fontHeight, juce::Rectangle<int> (m, m, lw, th).toFloat(),
                                     juce::Justification::centredLeft, 1, 0.8f));
    text.addPath (stepGlyphTextPath ("Repeat", "Medium", "Bold", fontHeight, juce::Rectangle<int> (m, m + th, lw, Hu - th).toFloat(),
                                     juce::Justification::centredLeft, 1, 0.8f));
    captions.setPath (text);

    const int pad = (int) ((float) th * 0.2f), g = (int) ((float) rw * 0.1f);
    patternCombo.setBounds (m + lw + g, m + pad, rw - g, juce::jmax (0, th - 2 * pad));
    repeatSlider.setBounds (m + lw + g, m + th + pad, rw - g, juce::jmax (0, (Hu - th) - 2 * pad));
}

//==================================================================================================
ChainerStepUnit::ChainerStepUnit (int chainStep) : index (chainStep)
{
    addAndMakeVisible (frame);
    addAndMakeVisible (label);
    frame.setFill (frameColour);
    label.setFill (juce::Colour (0xffc0c0c0));
    // The drawings let the mouse through, so that hovering and clicking reach the cell itself.
    frame.setInterceptsMouseClicks (false, false);
    label.setInterceptsMouseClicks (false, false);
}

ChainerStepUnit::~ChainerStepUnit()
{
    repeatAttachment.reset();
    patternAttachment.reset();
}

// Ids run without gaps from 1 for "None" to 33, as JUCE counts sub-menu items in the same flat
// index. C-4 has b = 2 and s = 3, hence id 21 and index 20. updateLabel() turns that index back
// into bank and slot, so the two must change together.
void ChainerStepUnit::addPatternItems (juce::ComboBox& combo)
{
    combo.clear (juce::dontSendNotification);
    auto* root = combo.getRootMenu();
    root->addItem (1, "None");
    for (int b = 0; b < 4; ++b)
    {
        juce::PopupMenu bank;
        for (int s = 0; s < 8; ++s)
            bank.addItem (2 + b * 8 + s, juce::String (ppn::bankLetters[b]) + "-" + juce::String (s + 1));
        root->addSubMenu (juce::String ("Bank ") + ppn::bankLetters[b], bank);
    }
}

void ChainerStepUnit::attachToParameters (juce::AudioProcessorValueTreeState& state)
{
    parameters = &state;
    patternAttachment.reset();
    repeatAttachment.reset();
    // Fills the list before attaching, as the attachment scales the parameter's value by the
    // number of items.
    addPatternItems (patternCombo);
    patternAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (
        state, StateKeys::Param::chainPattern (index), patternCombo);
    repeatAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, StateKeys::Param::chainRepeat (index), repeatSlider);
    patternCombo.onChange = [this] { updateLabel(); };
    repeatSlider.onValueChange = [this] { updateLabel(); };
    updateLabel();
}

// Rebuilds the label from the cell's own combo and slider. An index below 1 covers both "None" (0)
// and no selection (-1) and shows "--". Index 20 gives 19 / 8 = 2 and 19 % 8 = 3, so "C4". The
// repeat value counts from 0, so a stored 0 reads "x1".
void ChainerStepUnit::updateLabel()
{
    const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const juce::Rectangle<float> box (x + h * 0.07f, y + h * 0.06f, juce::jmax (0.0f, w - 2.0f * h * 0.07f),
                                      juce::jmax (0.0f, h - 2.0f * h * 0.06f));
    const float fontHeight = h * 0.63f;
    const int e = patternCombo.getSelectedItemIndex();
    juce::Path text;
    labelTexts.clear();
    if (e < 1)
    {
        labelTexts.add ("--");
        text = stepGlyphTextPath ("--", "Medium", "Bold", fontHeight, box, juce::Justification::centred, 1, 0.8f);
    }
    else
    {
        labelTexts.add (juce::String (ppn::bankLetters[juce::jlimit (0, 3, (e - 1) / 8)]) + juce::String ((e - 1) % 8 + 1));
        labelTexts.add ("x" + juce::String ((int) repeatSlider.getValue() + 1));
        text = stepGlyphTextPath (labelTexts[0], "SemiBold", "Bold", fontHeight, box, juce::Justification::topLeft, 1, 0.8f);
        text.addPath (stepGlyphTextPath (labelTexts[1], "SemiBold", "Bold", fontHeight, box, juce::Justification::bottomRight, 1, 0.8f));
    }
    label.setPath (text);
}

void ChainerStepUnit::resized()
{
    // The one-pixel inset leaves room for the outline, whose stroke reaches half a pixel to either
    // side of the edge. updateLabel() places its text inside this area and so has to run after it
    // is set.
    area = { 1.0f, 1.0f, (float) juce::jmax (0, getWidth() - 2), (float) juce::jmax (0, getHeight() - 2) };
    juce::Path outline, stroked;
    outline.addRoundedRectangle (area, 1.0f);
    juce::PathStrokeType (1.0f).createStrokedPath (stroked, outline);
    frame.setPath (stroked);
    updateLabel();
}

void ChainerStepUnit::mouseEnter (const juce::MouseEvent&)
{
    if (isEnabled())
        frame.setFill (hoverColour);
}

void ChainerStepUnit::mouseExit (const juce::MouseEvent&)
{
    if (isEnabled())
        frame.setFill (frameColour);
}

// JUCE also calls this when a parent is switched on or off, which is how the chainer's switch dims
// all the cells.
void ChainerStepUnit::enablementChanged()
{
    label.setFill (juce::Colour (isEnabled() ? 0xffc0c0c0 : 0xff505050));
}

void ChainerStepUnit::mouseDown (const juce::MouseEvent&)
{
    openPopup();
}

// Returns false, with no box opened, when the cell is disabled, has no editor around it or isn't
// attached yet. The popup gets its size before the launch, because the box fits itself around its
// content. The box then owns the popup and deletes itself when dismissed.
bool ChainerStepUnit::openPopup()
{
    if (! isEnabled())
        return false;
    auto* editor = findCalloutParent (*this);
    if (editor == nullptr || parameters == nullptr)
        return false;

    auto popup = std::make_unique<ChainerStepPopup> (this);
    popup->attachToParameters (*parameters, index);
    popup->setSize ((int) ((float) editor->getWidth() * 0.09f), (int) ((float) editor->getHeight() * 0.11f));
    // The editor is the box's parent, so the cell's bounds have to be given in the editor's
    // coordinates.
    const auto target = editor->getLocalArea (this, getLocalBounds());
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (popup), target, editor);
    box.setColour (0x1000af0, juce::Colour (0xff101010));
    box.setColour (0x1000af1, juce::Colour (0xff757575));
    return true;
}

//==================================================================================================
ChainerStepPanel::ChainerStepPanel (MasterData* model) : data (model)
{
    // Added before the cells and therefore behind them, so the highlight doesn't cover their
    // labels.
    addAndMakeVisible (highlight);
    highlight.setFill (highlightColour.withAlpha (0.3f));
    highlight.setInterceptsMouseClicks (false, false);
    for (int i = 0; i < 16; ++i)
        addAndMakeVisible (units.add (new ChainerStepUnit (i)));
    // The slow timer runs as long as the panel does and switches the fast one on and off, so a
    // hidden strip costs two ticks a second instead of twenty.
    startTimer (watchTimer, 500);
}

ChainerStepPanel::~ChainerStepPanel()
{
    stopTimer (pollTimer);
    stopTimer (watchTimer);
}

void ChainerStepPanel::attachToParameters (juce::AudioProcessorValueTreeState& state)
{
    for (auto* u : units)
        u->attachToParameters (state);
}

// Each cell gets a sixteenth of the width, rounded down. A width of 330 gives cells of 20 and
// leaves 10 pixels free on the right. The bounds are kept for the highlight, which must match the
// cells after every resize.
void ChainerStepPanel::resized()
{
    const int c = (int) ((float) getWidth() * 0.0625f);
    unitBounds.clearQuick();
    for (int i = 0; i < units.size(); ++i)
    {
        units[i]->setBounds (i * c, 0, c, getHeight());
        unitBounds.add (units[i]->getBounds().toFloat());
    }
}

void ChainerStepPanel::timerCallback (int timerId)
{
    if (timerId == watchTimer)
    {
        if (isShowing())
        {
            if (! isTimerRunning (pollTimer))
                startTimer (pollTimer, 50);
        }
        else if (isTimerRunning (pollTimer))
        {
            // Clearing the step and the path keeps an old position from flashing up when the strip
            // is shown again.
            stopTimer (pollTimer);
            shownStep = -1;
            highlight.setPath ({});
        }
        return;
    }
    if (timerId == pollTimer)
        pollChainPosition();
}

// Does nothing without a model, while the chainer is off, or before the sixteen cells are laid
// out. The last highlight stays in place when the chainer goes off; updateChainerEnablement()
// hides it.
void ChainerStepPanel::pollChainPosition()
{
    if (data == nullptr || ! data->stepData.chainerOn.get() || unitBounds.size() != 16)
        return;
    shownStep = data->stepData.chainerPosition.get();
    // The flag isn't tested here. The position is read again on every tick, so a move that falls
    // between these two lines is picked up 50 ms later.
    data->stepData.chainMoved = false;
    // Computed here on the message thread: it reads only this panel's own members.
    highlight.setPath (highlightPath());
}

// A negative step gives an empty path, which clears the highlight, and a step above 15 marks the
// last cell. The one-pixel inset matches the cells' outlines.
juce::Path ChainerStepPanel::highlightPath() const
{
    juce::Path path;
    if (shownStep < 0)
        return path;
    const int step = juce::jmin (15, shownStep);
    const auto r = step < unitBounds.size() ? unitBounds[step] : juce::Rectangle<float>();
    path.addRoundedRectangle (r.getX() + 1.0f, r.getY() + 1.0f, juce::jmax (0.0f, r.getWidth() - 2.0f),
                              juce::jmax (0.0f, r.getHeight() - 2.0f), 1.0f);
    return path;
}

//==================================================================================================
GridPatternPanel::GridPatternPanel (MasterData* model, EditorServices* editorServices) : services (editorServices), chainSteps (model)
{
    const auto& p = *palette;
    for (juce::Component* c : std::initializer_list<juce::Component*> { &captions, &bankButtons, &chainSteps, &slotButtons })
        addAndMakeVisible (c);
    captions.setFill (juce::Colour (0x99ffffff));
    captions.setInterceptsMouseClicks (false, false);

    setUpPanelButton (chainerOnButton, "pwr", true, 0.7f, 4.0f, juce::Colour (0xffe5e5e5), juce::Colour (0xffd0d0d0),
                      juce::Colour (0xffe5e5e5), juce::Colour (0xff404040), *this);
    chainerOnButton.getProperties().set ("svgname", "pwr");
    chainerOnButton.getProperties().set ("scale", 0.99);
    chainerOnButton.setLookAndFeel (buttonLook);
    chainerOnButton.setTooltip ("Pattern chainer on/off");
    chainerOnButton.onColourBase = chainerOnButton.offColourBase = juce::Colour (0xff606060);
    chainerOnButton.onFadeAmount = chainerOnButton.offFadeAmount = 0.09f;
    // Changes from the host arrive here too, because the attachment sets the toggle with a
    // notification and JUCE then runs onClick.
    chainerOnButton.onClick = [this] { updateChainerEnablement(); };

    addAndMakeVisible (periodCombo);
    periodCombo.setTooltip ("Sets the pattern increment count");
    periodCombo.setLookAndFeel (menuLook);
    ppn::styleMenu (periodCombo, ppn::lightened (p.buttonOff, 0.952381f), 0.57f, 0.09f);
    // The attachment selects by position in this list, so the order must match the parameter's
    // values.
    periodCombo.addItemList ({ "Every 16 pulses", "Every 32 pulses", "Every 64 pulses", "Every 128 pulses" }, 1);

    setupValueSlider (chainLengthSlider, "Step Inc", p.valueFill, ppn::lightened (p.valueOutline, 0.9090909f), 0.63f, *this);
    chainLengthSlider.setLookAndFeel (sizeBoxLook);
    chainLengthSlider.setTooltip ("Sets the step size");
}

GridPatternPanel::~GridPatternPanel()
{
    chainLengthAttachment.reset();
    chainerOnAttachment.reset();
    periodAttachment.reset();
    chainerOnButton.setLookAndFeel (nullptr);
    periodCombo.setLookAndFeel (nullptr);
    chainLengthSlider.setLookAndFeel (nullptr);
}

// The rows are attached before the page is notified, so the page finds the bank and slot of the
// parameters rather than the initial ones.
void GridPatternPanel::attachToParameters (juce::AudioProcessorValueTreeState& state)
{
    using APVTS = juce::AudioProcessorValueTreeState;
    bankButtons.attachToParameter (state, StateKeys::Param::patternBank);
    for (auto* u : chainSteps.units)
        u->attachToParameters (state);
    slotButtons.attachToParameter (state, StateKeys::Param::patternSlot);
    // Reset first, because the assignment alone would build the new attachment while the old one
    // still listened to the same control.
    chainerOnAttachment.reset();
    chainerOnAttachment = std::make_unique<APVTS::ButtonAttachment> (state, StateKeys::Param::chainerOn, chainerOnButton);
    periodAttachment.reset();
    periodAttachment = std::make_unique<APVTS::ComboBoxAttachment> (state, StateKeys::Param::chainerPeriod, periodCombo);
    chainLengthAttachment.reset();
    chainLengthAttachment = std::make_unique<APVTS::SliderAttachment> (state, StateKeys::Param::chainerLength, chainLengthSlider);
    notifyGridMainPanel();
    // Needed even though onClick does the same: a toggle that already has the parameter's value
    // sends no click, so a chainer that starts switched off would leave its controls enabled.
    updateChainerEnablement();
}

// Disabling chainSteps reaches its cells as well, and they then refuse to open their box. The
// highlight needs hiding separately, as being disabled doesn't stop it from being drawn.
void GridPatternPanel::updateChainerEnablement()
{
    const bool on = chainerOnButton.getToggleState();
    for (juce::Component* c : std::initializer_list<juce::Component*> { &periodCombo, &chainLengthSlider, &chainSteps })
        c->setEnabled (on);
    chainSteps.highlight.setVisible (on);
}

// Bank 2 and slot 3 give 19. The chain combos' index for the same pattern is one higher, because
// "None" comes first there.
int GridPatternPanel::getCurrentPatternIndex() const
{
    return juce::jlimit (0, 31, bankButtons.getBank() * 8 + slotButtons.getSlot());
}

void GridPatternPanel::notifyGridMainPanel()
{
    // A grid page above the strip follows the pattern; the step editor has none.
    if (auto* page = findParentComponentOfClass<GridPageLink>())
        page->refreshPattern();
}

// Places the pieces from left to right, each share being taken from what the earlier ones left, so
// a change to one piece shifts and resizes all that follow. At a width of 1012, W is 1010: the
// caption takes 54, the bank row starts at x = 56 and takes 81, and the slot row starts at 138 and
// takes 165.
void GridPatternPanel::resized()
{
    const int W = juce::jmax (0, getWidth() - 2), H = juce::jmax (0, getHeight() - 2);
    ppn::StripCursor strip { 1, W };
    juce::Path text;
    captionTexts.clear();
    auto caption = [&] (const juce::String& s, float points, juce::Rectangle<int> box)
    {
        // Squeezed a little further than the other captions' 0.95, so that the embedded face's
        // "PATTERN" fits its 5.4 % whole rather than ending in an ellipsis.
        text.addPath (stepGlyphTextPath (s, "Medium", {}, stepGlyphHeightForPoints ("Medium", points), box.toFloat(),
                                         juce::Justification::centredLeft, 1, 0.8f));
        captionTexts.add (s);
    };

    int x = strip.x;
    caption ("PATTERN", 12.0f, { 1, 0, strip.share (0.054f), H });
    strip.take (1);
    x = strip.x;
    bankButtons.setBounds (x, 0, strip.share (0.085f), H);
    strip.take (1);
    x = strip.x;
    slotButtons.setBounds (x, 0, strip.share (0.19f), H);
    strip.take (8);
    x = strip.x;
    const int captionW = strip.share (0.07f);
    const int top = juce::jmin (H, (int) ((float) H * 0.5f));
    caption ("PATTERN", 10.0f, { x, 0, captionW, top });
    caption ("CHAINER", 10.0f, { x, top, captionW, H - top });
    strip.take (4);
    x = strip.x;
    // The width comes from the height, not from the strip, which keeps the power button nearly
    // square at any width.
    chainerOnButton.setBounds (x, 0, strip.take ((int) ((float) H * 0.9f)), H);
    strip.take (6);
    x = strip.x;
    periodCombo.setBounds (x, 1, strip.share (0.145f), juce::jmax (0, H - 2));
    strip.take (8);
    x = strip.x;
    chainLengthSlider.setBounds (x, 0, strip.share (0.04f), H);
    strip.take (8);
    // The chain cells take all that remains up to the right edge. Limiting x to the panel's width
    // keeps their width from going negative on a very narrow strip.
    x = juce::jmin (strip.x, getWidth());
    chainSteps.setBounds (x, 0, getWidth() - x, H);
    captions.setPath (text);
}
