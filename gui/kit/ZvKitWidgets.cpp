/*
 * Builds the kit's compound controls and connects them to the model. Each three-way selector keeps
 * its value in a slider that is bound to a tree or a parameter, while its buttons only show and
 * change that value. In a modulatable knob the small rings hold a source and an amount, and push
 * their colour, polarity and shaped amount up to the main knob as properties for its look to
 * paint. A draggable source item publishes its index in a value shared through EditorServices, and
 * a linked ring assigned to that source blinks. Looks are borrowed, so owners detach them before
 * they go, and menus, timers and value callbacks arrive later on the message thread.
 */
#include "gui/kit/ZvKitWidgets.h"

#include "core/EditorCommands.h"
#include "gui/kit/EditorServices.h"
#include "gui/kit/GridPageLink.h"
#include "model/StateKeys.h"

namespace zv_kit_widgets
{
namespace
{
    const juce::Identifier indexKey ("index"), modsrcKey ("modsrc"), polindexKey ("polindex"), indicatorKey ("indicator"),
        popupfontsizeKey ("popupfontsize"), mouseoverKey ("mouseover"), mousedownKey ("mousedown"), cornerKey ("corner"),
        scaleKey ("scale"), outlinecolorKey ("outlinecolor");

    /** Each of red, green and blue times k, truncated; alpha kept. */
    juce::Colour scaledChannels (juce::Colour c, float k)
    {
        // k must lie between 0 and 1, since a product above 255 would not fit the byte. A channel
        // of 192 gives 174 for 0.9090909 and 128 for 0.6666667.
        return juce::Colour ((juce::uint8) (c.getRed() * k), (juce::uint8) (c.getGreen() * k), (juce::uint8) (c.getBlue() * k),
                             c.getAlpha());
    }

    /** Each of red, green and blue moved towards white: 255 - (255 - c) x k, truncated. */
    juce::Colour lightened (juce::Colour c, float k)
    {
        // k is the share of the distance to white that remains: 1 leaves the colour as it is and 0
        // gives white. With 0.7407407 a channel of 15 becomes 255 - 240 x 0.7407407, truncated to
        // 77.
        auto ch = [k] (juce::uint8 v) { return (juce::uint8) (255.0f - (255.0f - (float) v) * k); };
        return juce::Colour (ch (c.getRed()), ch (c.getGreen()), ch (c.getBlue()), c.getAlpha());
    }

    /** The common set-up of the modulatable knob's sliders: a visible child, rotary, no text box,
        an arc of `from` to `to` (times pi) that stops at its ends. */
    void setUpKnob (juce::Component& parent, juce::Slider& s, const juce::String& name, const juce::String& tooltip,
                    juce::LookAndFeel& look, double popupFontSize, float from, float to)
    {
        parent.addAndMakeVisible (s);
        s.setName (name);
        s.setTooltip (tooltip);
        s.setLookAndFeel (&look);
        s.getProperties().set (popupfontsizeKey, popupFontSize);
        s.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        s.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
        // Angles run clockwise from the top. The ring's 1.05 to 2.95 is a sweep of 342 degrees
        // with a small gap at the bottom; the main knob's 1.25 to 2.75 is the usual 270 degrees.
        s.setRotaryParameters (from * juce::MathConstants<float>::pi, to * juce::MathConstants<float>::pi, true);
    }
}
}

namespace zkw = zv_kit_widgets;

//==================================================================================================
void setUpSelectorButton (AniButton& b, const juce::String& text, float fontSize, float cornerFactor, juce::Colour on, juce::Colour off,
                          juce::Colour textOn, juce::Colour textOff, juce::Component& parent)
{
    parent.addAndMakeVisible (b);
    b.setButtonText (text);
    b.setClickingTogglesState (true);
    b.getProperties().set (ZvStyle::fontsizeKey, (double) fontSize);
    b.getProperties().set (ZvStyle::cornerfactorKey, (double) cornerFactor);
    // Radio groups work among the children of one parent, so several selectors can share this
    // number without switching each other's buttons off.
    b.setRadioGroupId (1000);
    b.setColour (juce::TextButton::buttonOnColourId, on);
    b.setColour (juce::TextButton::buttonColourId, off);
    b.setColour (juce::TextButton::textColourOnId, textOn);
    b.setColour (juce::TextButton::textColourOffId, textOff);
}

ZvThreeWaySelector::ZvThreeWaySelector (Settings s) : settings (std::move (s))
{
    const auto& p = *palette;
    const auto on = settings.useSelectorColours ? p.selectorOn : p.buttonOn;
    const auto off = settings.useSelectorColours ? p.selectorOff : p.buttonOff;
    const auto textOn = settings.useSelectorColours ? p.selectorTextOn : p.buttonTextOn;
    const auto textOff = settings.useSelectorColours ? p.selectorTextOff : p.buttonTextOff;
    for (int i = 0; i < 3; ++i)
    {
        auto& b = buttons[i];
        setUpSelectorButton (b, settings.texts[i], settings.fontSize, settings.cornerFactor, on, off, textOn, textOff, *this);
        // buttonClicked reads this index back to learn which value the button stands for, so it
        // must match the position in the array.
        b.getProperties().set (zkw::indexKey, i);
        b.onColourBase = on;
        b.offColourBase = off;
        b.onFadeAmount = 0.2f;
        b.offFadeAmount = 0.09f;
        // b names an element of the member array, so the captured reference stays valid after the
        // loop and for as long as the button can be clicked.
        b.onClick = [this, &b] { buttonClicked (&b); };
        b.setTooltip (settings.tooltips[i]);
    }
    using B = juce::Button;
    // The outer buttons are joined on their inner side and the middle one on both, so the three
    // read as one bar with rounded ends.
    buttons[0].setConnectedEdges (settings.vertical ? B::ConnectedOnBottom : B::ConnectedOnRight);
    buttons[1].setConnectedEdges (settings.vertical ? B::ConnectedOnTop | B::ConnectedOnBottom : B::ConnectedOnLeft | B::ConnectedOnRight);
    buttons[2].setConnectedEdges (settings.vertical ? B::ConnectedOnTop : B::ConnectedOnLeft);

    // This slider is a value holder and is not added as a child. It gives the binding classes,
    // which work on sliders, something to attach to; its range comes from the binding.
    valueSlider.setName ("ClockType");
    valueSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    valueSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
}

ZvThreeWaySelector::~ZvThreeWaySelector()
{
    // The pending sync and the listener are removed before the members go, so no late callback
    // reaches a half-destroyed selector.
    stopTimer (syncTimer);
    valueSlider.getValueObject().removeListener (this);
    for (auto& b : buttons)
        b.setLookAndFeel (nullptr);
}

void ZvThreeWaySelector::useLook (juce::LookAndFeel& look)
{
    for (auto& b : buttons)
        b.setLookAndFeel (&look);
}

void ZvThreeWaySelector::resized()
{
    // A margin of one pixel is kept on each side. The button size is truncated and the remainder
    // split, so the group stays centred: a vertical selector 62 high with a share of 0.32 has H =
    // 60, buttons of 19, and tops at 2, 21 and 40. A share above one third would push the group
    // past the margin.
    const int W = juce::jmax (0, getWidth() - 2), H = juce::jmax (0, getHeight() - 2);
    if (settings.vertical)
    {
        const int b = (int) ((float) H * settings.columnShare);
        const int first = 1 + (H - 3 * b) / 2;
        for (int i = 0; i < 3; ++i)
            buttons[i].setBounds (1, first + i * b, W, b);
        return;
    }
    const int b = (int) ((float) W * settings.share);
    const int first = 1 + (W - 3 * b) / 2;
    for (int i = 0; i < 3; ++i)
        buttons[i].setBounds (first + i * b, 1, b, H);
}

void ZvThreeWaySelector::showIndex (int index)
{
    // index must be 0 to 2, as it goes straight into the array. The toggle is silent, so showing a
    // value from the model does not write it back, and the radio group turns the other two off.
    currentIndex = index;
    buttons[index].setToggleState (true, juce::dontSendNotification);
}

void ZvThreeWaySelector::bindToTree (juce::ValueTree tree, const juce::Identifier& property, TreeBinder& binder)
{
    // The three positions are stored as 0, 1 and 2 with 0 as default. Capturing by reference works
    // because bindModel calls the function before it returns.
    bindModel ([&] (juce::Slider& s) { binder.bindSlider (tree, property, 0.0, { 0.0, 2.0, 1.0 }, s); });
}

void ZvThreeWaySelector::bindModel (const std::function<void (juce::Slider&)>& bind)
{
    // The listener comes off before binding and goes back on afterwards, so rebinding leaves one
    // registration. The value is read last, once the binding has filled the slider, and limited to
    // 0 to 2 so that a bad stored value cannot index outside the buttons.
    valueSlider.getValueObject().removeListener (this);
    bind (valueSlider);
    valueSlider.getValueObject().addListener (this);
    showIndex (juce::jlimit (0, 2, (int) valueSlider.getValue()));
}

void ZvThreeWaySelector::buttonClicked (juce::Button* b)
{
    // Switching a radio group can also report the button that goes off; it is ignored, and the
    // button now on supplies the new index.
    if (b == nullptr || ! b->getToggleState())
        return;
    const int index = b->getProperties()[zkw::indexKey].toString().getIntValue();
    if (index == currentIndex || index < 0)
        return;
    // The index is recorded before the slider changes, so the delayed sync that follows finds both
    // equal and leaves the buttons alone. The parent's refresh command is posted rather than
    // called, so it runs after this click has been dealt with.
    currentIndex = index;
    valueSlider.setValue (index, juce::sendNotificationAsync);
    if (settings.postsCommand)
        if (auto* parent = getParentComponent())
            parent->postCommandMessage (PanelCommands::refresh);
}

void ZvThreeWaySelector::valueChanged (juce::Value&)
{
    // Restarting the timer at each change merges a burst, such as automation, into one update of
    // the buttons 100 ms after the last change.
    startTimer (syncTimer, 100);
}

void ZvThreeWaySelector::sliderValueChanged (juce::Slider*)
{
    startTimer (syncTimer, 100);
}

void ZvThreeWaySelector::timerCallback (int timerId)
{
    if (timerId != syncTimer)
        return;
    // A value outside 0 to 2 is ignored and the buttons keep their state. The timer then stops
    // itself, so each start yields one sync.
    const int index = (int) valueSlider.getValue();
    if (index != currentIndex && index >= 0 && index <= 2)
        showIndex (index);
    stopTimer (syncTimer);
}

//==================================================================================================
OdDistModeButton::OdDistModeButton()
    : ZvThreeWaySelector ({ { "OverDrive", "Distortion", "Saturation" },
                            { "Overdrive", "Distortion", "Saturation" },
                            0.7f,
                            2.0f,
                            0.32f,
                            0.32f,
                            true,
                            false,
                            false })
{
    useLook (*look);
}

OdDistModeButton::~OdDistModeButton()
{
    // Members of a derived class are destroyed before the base destructor runs, so the look is
    // taken off here and not left to the base alone.
    for (auto& b : buttons)
        b.setLookAndFeel (nullptr);
}

void OdDistModeButton::attachToTree (juce::ValueTree tree, TreeBinder& treeBinder, const juce::String& property)
{
    bindToTree (tree, property, treeBinder);
}

FilterTypeButton2::FilterTypeButton2()
    : ZvThreeWaySelector ({ { "LP", "BP", "HP" }, { "Lowpass", "Bandpass", "Highpass" }, 0.8f, 2.0f, 0.33f, 0.33f, false, false, false })
{
    useLook (*look);
}

FilterTypeButton2::~FilterTypeButton2()
{
    for (auto& b : buttons)
        b.setLookAndFeel (nullptr);
}

void FilterTypeButton2::attachToTree (juce::ValueTree tree, const juce::Identifier& property)
{
    bindToTree (tree, property, *binder);
}

ClockTypeButton::ClockTypeButton()
    : ZvThreeWaySelector ({ { "N", "T", "D" },
                            { "The clock becomes normal notes", "The clock becomes triplet notes", "The clock becomes dotted notes" },
                            0.91f,
                            1.0f,
                            0.333f,
                            0.33f,
                            false,
                            true,
                            true })
{
    useLook (*look);
}

ClockTypeButton::~ClockTypeButton()
{
    stopTimer (syncTimer);
    // The attachment listens to the slider held by the base, so it is released while that slider
    // still exists.
    attachment.reset();
    for (auto& b : buttons)
        b.setLookAndFeel (nullptr);
}

void ClockTypeButton::attachToParameter (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
{
    // Resetting first ends the old attachment before the new one is built; a plain assignment
    // would have both attached to the slider for a moment. The new one loads the parameter's range
    // and value, which is why the buttons are updated after it.
    attachment.reset();
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId, valueSlider);
    showIndex (juce::jlimit (0, 2, (int) valueSlider.getValue()));
    valueSlider.getValueObject().addListener (this);
}

//==================================================================================================
ConfirmWindow::ConfirmWindow() : juce::AlertWindow ({}, {}, juce::MessageBoxIconType::NoIcon)
{
    // The stock background is made transparent because paint draws its own rounded panel. The
    // message is a path child rather than text drawn by the alert window.
    setColour (juce::AlertWindow::backgroundColourId, juce::Colour (0x00000000));
    addAndMakeVisible (messagePath);
    messagePath.setFill (juce::Colour (0xb2ffffff));
    for (auto* b : { &okButton, &cancelButton })
    {
        addAndMakeVisible (*b);
        b->setButtonText (b == &okButton ? "OK" : "Cancel");
        b->setLookAndFeel (&look.getObject());
        b->getProperties().set (ZvStyle::fontsizeKey, 0.58);
        for (auto id : { juce::TextButton::buttonOnColourId, juce::TextButton::buttonColourId })
            b->setColour (id, juce::Colour (0xff606162));
        for (auto id : { juce::TextButton::textColourOnId, juce::TextButton::textColourOffId })
            b->setColour (id, juce::Colour (0xb2ffffff));
        b->onColourBase = b->offColourBase = juce::Colour (0xff606162);
        b->onFadeAmount = 0.0f;
        b->offFadeAmount = 0.1f;
    }
    // The exit codes are what the caller's modal callback receives: 1 for OK and 0 for Cancel.
    cancelButton.onClick = [this] { exitModalState (0); };
    okButton.onClick = [this] { exitModalState (1); };
}

ConfirmWindow::~ConfirmWindow()
{
    okButton.setLookAndFeel (nullptr);
    cancelButton.setLookAndFeel (nullptr);
}

void ConfirmWindow::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff505152));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
}

void ConfirmWindow::resized()
{
    // The window keeps a 12-pixel margin, gives the message up to 24 pixels, then a gap of up to
    // 20, and the buttons the rest. At 300 x 100 the button row starts at y = 56 and is 32 high,
    // with Cancel 68 wide at x = 12 and OK 176 wide at x = 104. Space is handed out in that order,
    // so in a narrow window OK shrinks first.
    const int W = juce::jmax (0, getWidth() - 24), H = juce::jmax (0, getHeight() - 24);
    const int t = juce::jmin (H, 24);
    juce::GlyphArrangement glyphs;
    juce::Font font (ZvCLAF_Base::getEmbeddedTypefaceMedium());
    const auto toPoints = font.getTypefacePtr() != nullptr ? font.getTypefacePtr()->getHeightToPointsFactor() : 1.0f;
    font.setHeight (16.0f / (toPoints > 0.0f ? toPoints : 1.0f));
    // The text becomes an outline here, so message must be set before the window gets its size; a
    // later change shows after the next resize. The minimum scale of 1 means long text is cut, not
    // squeezed.
    glyphs.addFittedText (font, message, 9.0f, 12.0f, (float) W, (float) t, juce::Justification::centredLeft, 1, 1.0f);
    juce::Path messageOutline;
    glyphs.createPath (messageOutline);
    messagePath.setPath (messageOutline);

    const int R = H - t, gap = juce::jmin (R, 20);
    const int rowY = 12 + t + gap, rowH = R - gap;
    const int c = juce::jmin (W, 68), s = juce::jmin (W - c, 24);
    cancelButton.setBounds (12, rowY, c, rowH);
    okButton.setBounds (12 + c + s, rowY, juce::jmin (W - c - s, 176), rowH);
}

//==================================================================================================
MsliderSlider::MsliderSlider()
{
    getValueObject().addListener (this);
}

MsliderSlider::~MsliderSlider()
{
    getValueObject().removeListener (this);
    // An update still queued must be cancelled, or it would be delivered to a destroyed slider.
    cancelPendingUpdate();
}

void MsliderSlider::valueChanged()
{
    // Several changes before the message loop runs are merged into one property update and one
    // repaint.
    triggerAsyncUpdate();
}

void MsliderSlider::handleAsyncUpdate()
{
    // The pressed flag is set only if the value changed while the mouseover property was 1. A
    // change from the model with the pointer elsewhere clears it, and a missing property counts as
    // 0.
    const int over = getProperties()[zkw::mouseoverKey].toString().getIntValue();
    getProperties().set (zkw::mousedownKey, over == 1 ? 1 : 0);
    repaint();
}

void ZvLanePieces::setUpStepSlider (juce::Slider& s, const juce::String& name, ZvCLAF_MSlider& look, juce::Component& row,
                                    juce::Colour lane)
{
    juce::SharedResourcePointer<GuiPalette> palette;
    row.addAndMakeVisible (s);
    s.setName (name);
    s.setLookAndFeel (&look);
    s.setSliderStyle (juce::Slider::LinearBarVertical);
    s.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // The step lets mouse events fall through to the row, so one gesture there can run across
    // several steps.
    s.setInterceptsMouseClicks (false, false);
    s.setVelocityBasedMode (false);
    s.setVelocityModeParameters (1.0, 1, 0.05, true, juce::ModifierKeys::ctrlAltCommandModifiers);
    // The cell colour is stored twice, as property text and under the slider's colour id, so both
    // have to be changed together.
    s.getProperties().set (ZvStyle::bgcKey, ZvStyle::colourText (palette->stepCell));
    s.setColour (juce::Slider::backgroundColourId, palette->stepCell);
    s.setColour (juce::Slider::rotarySliderOutlineColourId, lane.withAlpha ((juce::uint8) 20));
    s.setColour (juce::Slider::trackColourId, lane);
    s.setColour (juce::Slider::thumbColourId, lane);
    s.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
    s.setColour (juce::Slider::textBoxTextColourId, lane.withAlpha ((juce::uint8) 230));
}

void ZvLanePieces::setUpStepButton (AniStepButton& b, const juce::String& text, ZvCLAF_StepButton& look, juce::Component& row)
{
    juce::SharedResourcePointer<GuiPalette> palette;
    row.addAndMakeVisible (b);
    b.setInterceptsMouseClicks (false, false);
    b.setButtonText (text);
    b.setLookAndFeel (&look);
    b.setClickingTogglesState (true);
    b.getProperties().set (ZvStyle::bgcKey, ZvStyle::colourText (palette->stepCell));
    b.setColour (juce::TextButton::buttonColourId, palette->stepCell);
    // The lit cell is slightly dimmed silver with dark text, the unlit one dark with grey text: a
    // silver channel of 192 gives 174 for the fill and 128 for the text.
    b.setColour (juce::TextButton::buttonOnColourId, zkw::scaledChannels (palette->silver3, 0.9090909f));
    b.setColour (juce::TextButton::textColourOnId, palette->stepCell);
    b.setColour (juce::TextButton::textColourOffId, zkw::scaledChannels (palette->silver3, 0.6666667f));
}

void ZvLanePieces::setUpLaneButton (juce::Button& b, const juce::String& text, ZvCLAF_FlatButton& look, juce::Component& lane)
{
    juce::SharedResourcePointer<GuiPalette> palette;
    lane.addAndMakeVisible (b);
    b.setButtonText (text);
    b.setLookAndFeel (&look);
    b.setClickingTogglesState (true);
    auto& props = b.getProperties();
    props.set (ZvStyle::fontsizeKey, 0.78);
    props.set (ZvStyle::fontfaceKey, "Medium");
    props.set (zkw::cornerKey, 2.0);
    props.set (zkw::scaleKey, 0.8);
    props.set (zkw::outlinecolorKey, ZvStyle::colourText (palette->buttonOff));
    b.setColour (juce::TextButton::buttonOnColourId, palette->buttonOn);
    b.setColour (juce::TextButton::buttonColourId, palette->buttonOff);
    b.setColour (juce::TextButton::textColourOnId, palette->buttonTextOff);
    b.setColour (juce::TextButton::textColourOffId, palette->buttonTextOff);
}

void ZvLanePieces::setUpPopupMenuItem (juce::Button& b, const juce::String& text, ZvCLAF_FlatButton2& look, juce::Component& panel,
                                       juce::Colour item, juce::Colour textColour)
{
    panel.addAndMakeVisible (b);
    b.setButtonText (text);
    b.setLookAndFeel (&look);
    auto& props = b.getProperties();
    props.set (ZvStyle::fontsizeKey, 0.78);
    props.set (ZvStyle::fontfaceKey, "Medium");
    props.set (zkw::cornerKey, 2.0);
    // On and off colours are equal and no toggling is enabled, so the item acts as a plain push
    // button whose state does not show in its colours.
    b.setColour (juce::TextButton::buttonOnColourId, item);
    b.setColour (juce::TextButton::buttonColourId, item);
    b.setColour (juce::TextButton::textColourOnId, textColour);
    b.setColour (juce::TextButton::textColourOffId, textColour);
}

void ZvLanePieces::setUpTabButton (juce::Button& b, const juce::String& text, ZvCLAF_TabSelButton& look, juce::Component& parent)
{
    juce::SharedResourcePointer<GuiPalette> palette;
    parent.addAndMakeVisible (b);
    b.setButtonText (text);
    b.setRadioGroupId (1000);
    b.setLookAndFeel (&look);
    b.setClickingTogglesState (true);
    b.setTooltip ("Changes the center panel");
    b.getProperties().set (ZvStyle::fontsizeKey, 0.9);
    b.setColour (juce::TextButton::buttonOnColourId, palette->buttonOn);
    b.setColour (juce::TextButton::buttonColourId, palette->buttonOff);
    b.setColour (juce::TextButton::textColourOnId, palette->buttonTextOn);
    b.setColour (juce::TextButton::textColourOffId, palette->buttonTextOff);
}

void ZvLanePieces::applyPatternMenuResult (EditorServices& services, int result, int bank, int index, bool stepMode)
{
    // Slots are numbered through all banks, eight to a bank: bank 2 with index 3 is slot 19. The
    // source is a reference, so choosing copy (1) stores the slot in the services for a later
    // paste from another menu.
    const int slot = bank * 8 + index;
    int& source = services.getPatternCopySource (stepMode);
    if (result == 1)
        source = slot;
    else if (result == 2)
    {
        // Pasting needs a remembered source and does nothing when source and target are the same
        // slot. Clearing (3) exists in step mode only, and 0 or any other result changes nothing.
        if (source >= 0 && slot >= 0 && slot != source)
        {
            if (stepMode)
                services.copyStepPattern (source, slot);
            else
                services.copyGridPattern (source, slot);
        }
    }
    else if (result == 3 && stepMode)
        services.clearStepPattern (slot);
}

//==================================================================================================
void FxModKnob::PopupSlider::mouseDown (const juce::MouseEvent& e)
{
    // A right click is consumed here and not handed to AniSlider, so opening the source menu
    // cannot start a drag that changes the amount.
    if (e.mods.isRightButtonDown())
    {
        if (auto* ring = findParentComponentOfClass<FxModKnob>())
            ring->showSourceMenu();
        return;
    }
    AniSlider::mouseDown (e);
}

FxModKnob::FxModKnob (EditorServices* editorServices) : services (editorServices)
{
    zkw::setUpKnob (*this, amountKnob, "Mod",
                    "Modulation of this parameter. Right click to assign a modulation source. Left click to adjust amount.",
                    look.getObject(), 0.9, 1.05f, 2.95f);
    amountKnob.setColour (juce::Slider::trackColourId, juce::Colour (0xff87ceeb));
    amountKnob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xff999999));
    amountKnob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff454545));
    amountKnob.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (0xff303030));
    amountKnob.setTextValueSuffix ({});
    amountKnob.onValueChange = [this] { publishAmount(); };
    refreshSource();
}

FxModKnob::~FxModKnob()
{
    // Timer ids run from 0 to lastTimer without gaps, so a new id must stay within that range to
    // be stopped here.
    for (int id = 0; id <= lastTimer; ++id)
        stopTimer (id);
    sourceSlider.getValueObject().removeListener (this);
    refreshValue.removeListener (this);
    hoveredValue.removeListener (this);
    amountKnob.setLookAndFeel (nullptr);
}

void FxModKnob::publishAmount()
{
    // The enclosing knob is looked up at each call. A ring that has not been added to one yet, as
    // during construction, publishes nothing.
    if (auto* knob = findParentComponentOfClass<ZvModulatableKnob>())
        knob->setRingAmount (ringIndex, amountKnob.getValue());
}

void FxModKnob::attachToTree (juce::ValueTree tree, const juce::Identifier& sourceProperty, const juce::Identifier& amountProperty)
{
    trackIndex = 0;
    firstRefresh = false;
    // Both sliders are bound before refreshSource runs. It sets the amount to zero while the
    // source reads 0, so running it before the source is loaded would overwrite the stored amount.
    binder->bindSlider (tree, sourceProperty, 0.0, { 0.0, (double) (binder->sourceCount - 1), 1.0 }, sourceSlider);
    binder->bindSlider (tree, amountProperty, 0.0, { -1.0, 1.0 }, amountKnob);
    sourceSlider.getValueObject().addListener (this);
    refreshSource();
    for (int id : { idleTimer, linkTimer, firstRefreshTimer })
        startTimer (id, 1000);
    publishAmount();
    // The link timer does nothing until this is true, so the shared values are not joined before
    // the ring has its own.
    bound = true;
}

juce::Colour FxModKnob::sourceColour (int a) const
{
    // Source numbers start at 1, and 0 means none. The bands follow the menu: track sources 1 to
    // 4, LFOs 5 and 6, 2D LFOs 7 to 10, S&H 11 and 12, envelopes 13 and 14. A number outside them
    // gives transparent black.
    const auto& p = *palette;
    if (a >= 1 && a <= 4)
        return p.accent1;
    if (a >= 5 && a <= 6)
        return p.accent2;
    if (a >= 7 && a <= 10)
        return p.accent3;
    if (a >= 11 && a <= 12)
        return p.accent4;
    if (a >= 13 && a <= 14)
        return p.accent5;
    return {};
}

// Brings the ring and the enclosing knob in line with the current source: label, cursor, colours
// and polarity. It derives everything from the sliders and services, so the several timers and
// listeners that call it may do so repeatedly with the same result.
void FxModKnob::refreshSource()
{
    const int a = (int) sourceSlider.getValue();
    // Labels are indexed from 0, so source 5 takes entry 4; the index is capped at 17 to stay
    // inside the list.
    amountKnob.getProperties().set (zkw::modsrcKey, a < 1 ? juce::String ("-") : names.labels[(size_t) juce::jmin (a - 1, 17)]);
    amountKnob.setMouseCursor (a == 0 ? juce::MouseCursor::NormalCursor : juce::MouseCursor::UpDownResizeCursor);

    const auto colour = sourceColour (a);
    if (a == 0)
    {
        amountKnob.setColour (juce::Slider::trackColourId, juce::Colour (0x00000000));
        amountKnob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0x00000000));
        // Without a source the amount has no meaning, so it is reset. If it was not zero already,
        // the notification passes the change on through publishAmount and the main knob drops its
        // modulation line.
        amountKnob.setValue (0.0, juce::sendNotification);
    }
    else if (a <= 14)
    {
        amountKnob.setColour (juce::Slider::trackColourId, colour);
        amountKnob.setColour (juce::Slider::textBoxTextColourId, zkw::lightened (colour, 0.7407407f));
        amountKnob.setColour (juce::Slider::textBoxBackgroundColourId, assignedBackground);
    }

    int polarity = 0;
    if (services != nullptr && a > 0)
    {
        // The track index is limited before use because the array is not checked. Within a group
        // the offset is subtracted, so source 6 reads lfo[1] and source 12 reads sampleAndHold[1].
        // Sources 7 to 10 are fixed at 1, and those above 12 keep 0.
        const auto& track = services->getMasterData().gridTracks[juce::jlimit (0, MasterData::numGridTracks - 1, trackIndex)];
        if (a <= 4)
            polarity = services->getStepSourcePolarity (a - 1);
        else if (a <= 6)
            polarity = track.lfo[a - 5].e.get() ? 1 : 0;
        else if (a <= 10)
            polarity = 1;
        else if (a <= 12)
            polarity = track.sampleAndHold[a - 11].d.get() ? 1 : 0;
    }
    amountKnob.getProperties().set (zkw::polindexKey, polarity);
    if (auto* knob = findParentComponentOfClass<ZvModulatableKnob>())
    {
        knob->setRingStyle (ringIndex, colour, polarity);
        knob->repaint();
    }
    amountKnob.repaint();
}

juce::PopupMenu FxModKnob::buildSourceMenu() const
{
    juce::PopupMenu menu, track, sources;
    menu.addItem (1, "Clear");
    // Ids are consecutive across both submenus and must stay one above the source number, because
    // applyMenuResult subtracts 1. "Velocity" is 2 for source 1, "LFO1" 6 for source 5 and "Env2"
    // 15 for source 14. Reordering the texts would therefore assign wrong sources.
    int id = 2;
    for (const char* text : { "Velocity", "Random1 Uni", "Random2 Bi", "Alternate" })
        track.addItem (id++, text);
    menu.addSubMenu ("Track", track);
    for (const char* text : { "LFO1", "LFO2", "2D LFO X1", "2D LFO Y1", "2D LFO X2", "2D LFO Y2", "S&H1", "S&H2", "Env1", "Env2" })
        sources.addItem (id++, text);
    menu.addSubMenu ("LFO/S&H/Env", sources);
    if ((int) sourceSlider.getValue() > 0)
    {
        menu.addSeparator();
        // This id lies far above the source ids, so adding sources does not collide with it.
        menu.addItem (1000, "Open Mod Panel");
    }
    return menu;
}

void FxModKnob::showSourceMenu()
{
    auto* editor = services != nullptr ? services->getCalloutParent() : nullptr;
    if (! isEnabled() || editor == nullptr)
        return;
    // The menu returns at once and reports later, when the ring may have been deleted; the weak
    // pointer is then null and the result is dropped. Row sizes follow the editor: at 1000 x 600
    // the menu is at least 60 wide with rows 19 high.
    juce::Component::SafePointer<FxModKnob> safe (this);
    buildSourceMenu().showMenuAsync (juce::PopupMenu::Options()
                                         .withTargetComponent (&amountKnob)
                                         .withParentComponent (editor)
                                         .withMinimumWidth ((int) (editor->getWidth() * 0.06))
                                         .withStandardItemHeight ((int) (editor->getHeight() * 0.033))
                                         .withMaximumNumColumns (8),
                                     [safe] (int result)
                                     {
                                         if (safe != nullptr)
                                             safe->applyMenuResult (result);
                                     });
}

void FxModKnob::applyMenuResult (int result)
{
    // "Open Mod Panel" (1000) opens the page of the assigned source's group on a grid page above
    // the ring; the editor of this edition has none, and there it does nothing.
    if (result == 1000)
    {
        const int source = (int) sourceSlider.getValue();
        auto* page = findParentComponentOfClass<GridPageLink>();
        if (page != nullptr && source > 0)
            page->showTrackPage (true, trackIndex, modulationPageOfSource (source));
    }
    else if (result != 0)
    {
        // "Clear" has id 1 and so becomes source 0. A result of 0 means the menu was dismissed and
        // leaves the source as it was.
        setSourceIndex (result - 1);
    }
    startTimer (menuRepaintTimer, 100);
}

int FxModKnob::modulationPageOfSource (int source)
{
    // The bands are those of sourceColour and must change with them. Track sources 1 to 4 fall
    // through to page 0.
    if (source >= 5 && source <= 6)
        return 1;
    if (source >= 7 && source <= 10)
        return 2;
    if (source >= 11 && source <= 12)
        return 3;
    if (source >= 13 && source <= 14)
        return 4;
    return 0;
}

void FxModKnob::setSourceIndex (double v)
{
    sourceSlider.setValue (v, juce::sendNotification);
    // Refreshing here shows the new source without waiting for the value listener; when that calls
    // again, it repeats the same work.
    refreshSource();
}

void FxModKnob::setAmount (double v)
{
    amountKnob.setValue (v, juce::sendNotification);
}

bool FxModKnob::isInterestedInDragSource (const SourceDetails& d)
{
    // A disabled ring refuses drops, and other kinds of drags are ignored because their
    // description is not a known source identifier.
    return isEnabled() && names.contains (d.description.toString());
}

void FxModKnob::itemDragEnter (const SourceDetails& d)
{
    if (! names.contains (d.description.toString()))
        return;
    if (auto* source = d.sourceComponent.get())
        source->setMouseCursor (juce::MouseCursor::NoCursor);
    setMouseCursor (juce::MouseCursor::NoCursor);
    // The white outline marks the ring as the drop target. Leaving or dropping puts 0x454545 back,
    // the colour set in the constructor, so the values must stay equal.
    amountKnob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::white);
}

void FxModKnob::itemDragExit (const SourceDetails& d)
{
    if (names.contains (d.description.toString()))
        amountKnob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff454545));
    if (auto* source = d.sourceComponent.get())
        source->setMouseCursor (juce::MouseCursor::NormalCursor);
}

void FxModKnob::itemDropped (const SourceDetails& d)
{
    // The list counts from 0 and the source slider from 1, so the first identifier becomes source
    // 1. An unknown description gives -1 and assigns nothing, but the outline and the cursor are
    // still restored.
    const int index = names.identifiers.indexOf (d.description.toString());
    if (index >= 0)
    {
        sourceSlider.getValueObject().addListener (this);
        sourceSlider.setValue (index + 1, juce::sendNotification);
        refreshSource();
    }
    amountKnob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff454545));
    if (auto* source = d.sourceComponent.get())
        source->setMouseCursor (juce::MouseCursor::NormalCursor);
}

void FxModKnob::resized()
{
    stopTimer (idleTimer);
    stopTimer (blinkTimer);
    amountKnob.setBounds (getLocalBounds());
    if (isShowing())
        startTimer (linkTimer, 2000);
}

void FxModKnob::valueChanged (juce::Value& v)
{
    // One callback serves three values, told apart by their underlying source: the ring's own
    // source, the shared refresh signal, and the source item under the pointer. Only the last
    // needs an enabled ring.
    if (v.refersToSameSourceAs (sourceSlider.getValueObject()))
    {
        refreshSource();
        publishAmount();
        return;
    }
    if (v.refersToSameSourceAs (refreshValue))
    {
        refreshSource();
        return;
    }
    if (! v.refersToSameSourceAs (hoveredValue) || ! isEnabled())
        return;
    const int a = (int) sourceSlider.getValue();
    const auto text = hoveredValue.toString();
    int h = text.getIntValue();
    // The shared value holds an index from 0, or -1 for none. Adding 1 makes it comparable with
    // the source slider: "4" becomes 5, which matches a ring assigned to LFO1.
    h = h >= 0 ? h + 1 : -1;
    auto clearIndicator = [this]
    {
        // Repaints only if the indicator was lit, so hovering over items does not redraw all the
        // unrelated rings.
        if ((int) amountKnob.getProperties()[zkw::indicatorKey] == 1)
        {
            amountKnob.getProperties().set (zkw::indicatorKey, 0);
            amountKnob.repaint();
        }
    };
    if (a < 1)
        stopTimer (blinkTimer);
    else if (h == -1)
    {
        stopTimer (blinkTimer);
        clearIndicator();
    }
    else if (a == h)
        startTimer (blinkTimer, 10);
    else
    {
        stopTimer (blinkTimer);
        clearIndicator();
    }
}

void FxModKnob::timerCallback (int id)
{
    switch (id)
    {
        case idleTimer: stopTimer (idleTimer); break;
        case blinkTimer:
        {
            // The timer starts at 10 ms so that the first flash comes almost at once, and each
            // tick then sets the slower 350 ms rhythm until valueChanged or resized stops it.
            startTimer (blinkTimer, 350);
            const bool lit = (int) amountKnob.getProperties()[zkw::indicatorKey] == 1;
            amountKnob.getProperties().set (zkw::indicatorKey, lit ? 0 : 1);
            amountKnob.repaint();
            break;
        }
        case linkTimer:
        {
            // Joining the shared values waits until the ring is bound, on screen and has services;
            // until then the timer keeps trying. The linked flag ensures that it happens once. A
            // second refresh follows after 300 ms.
            if (! bound || ! isShowing() || services == nullptr || linked)
                break;
            stopTimer (linkTimer);
            refreshValue.referTo (services->getModRefreshValue());
            hoveredValue.referTo (services->getModSourceValue());
            refreshValue.addListener (this);
            hoveredValue.addListener (this);
            linked = true;
            refreshSource();
            startTimer (linkedRefreshTimer, 300);
            break;
        }
        case firstRefreshTimer:
            // The first refresh waits for the ring to be on screen. Until then the timer ticks on,
            // and after it the timer stops.
            if (isShowing() && ! firstRefresh)
            {
                firstRefresh = true;
                refreshSource();
                stopTimer (firstRefreshTimer);
            }
            break;
        case linkedRefreshTimer:
            stopTimer (linkedRefreshTimer);
            refreshSource();
            break;
        case menuRepaintTimer:
            stopTimer (menuRepaintTimer);
            repaint();
            break;
        default: break;
    }
}

//==================================================================================================
ZvModulatableKnob::ZvModulatableKnob (EditorServices* editorServices)
{
    // The rings are built by default construction without services, so they are handed in here,
    // before the rings are added or attached.
    for (auto& ring : rings)
        ring.services = editorServices;
    zkw::setUpKnob (*this, mainKnob, "----", "Nothing", plainLook.getObject(), 0.3, 1.25f, 2.75f);
    mainKnob.setRange (0.0, 1.0);
    mainKnob.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff000000));
    mainKnob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffdddddd));
    mainKnob.setColour (juce::Slider::thumbColourId, juce::Colour (0xffb4b4b4));
    mainKnob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x0000a1e9));
    mainKnob.setColour (juce::Slider::trackColourId, juce::Colour (0x00e4007f));
    mainKnob.setVelocityModeParameters (1.0, 1, velocityOffset, true, juce::ModifierKeys::ctrlAltCommandModifiers);
    for (int i = 0; i < 3; ++i)
    {
        // All three rings get an index, but only the first ringCount become children. The others
        // have no enclosing knob to be found, so their amounts go nowhere.
        rings[i].ringIndex = i;
        if (i < ringCount)
            addAndMakeVisible (rings[i]);
    }
}

ZvModulatableKnob::~ZvModulatableKnob()
{
    mainKnob.setLookAndFeel (nullptr);
}

void ZvModulatableKnob::attachToTree (juce::ValueTree tree, const juce::String& property, double defaultValue,
                                      juce::NormalisableRange<double> range)
{
    // The knob's own value is bound under the property itself. Each ring uses two numbered parts
    // derived from it, source then amount: 1 and 2 for the first ring, 3 and 4 for the second.
    binder->bindSlider (tree, property, defaultValue, range, mainKnob);
    for (int i = 0; i < ringCount; ++i)
        rings[i].attachToTree (tree, StateKeys::modulationPart (property, 2 * i + 1), StateKeys::modulationPart (property, 2 * i + 2));
}

void ZvModulatableKnob::setRingStyle (int ring, juce::Colour c, int polarity)
{
    // Property names count rings from 1, so ring 0 writes "mod1trkcolor" and "polindex1". The look
    // finds them by exactly these names.
    const auto n = juce::String (ring + 1);
    mainKnob.getProperties().set ("mod" + n + "trkcolor", ZvStyle::colourText (c));
    mainKnob.getProperties().set ("polindex" + n, polarity);
}

void ZvModulatableKnob::setRingAmount (int ring, double x)
{
    // The table is read with the magnitude limited to 1, and the sign is put back afterwards, so
    // +0.5 and -0.5 give lines of equal length in opposite directions. Zero bypasses the table,
    // which keeps an unused ring at exactly 0.
    const auto magnitude = shaper->table0.processSample ((float) juce::jlimit (0.0, 1.0, std::abs (x)));
    const double shaped = x == 0.0 ? 0.0 : (x > 0.0 ? 1.0 : -1.0) * (double) magnitude;
    mainKnob.getProperties().set ("Mod" + juce::String (ring + 1), shaped);
    mainKnob.repaint();
}

void ZvModulatableKnob::setValue (double v)
{
    mainKnob.setValue (v, juce::sendNotification);
}

void ZvModulatableKnob::resized()
{
    const int width = getWidth(), height = getHeight();
    const int W = juce::jmax (0, width - 2), H = juce::jmax (0, height - 2);
    if (! compact && ! ringsBeside)
    {
        // Rings in a row below the knob. The row is measured for two rings: with W = 80, H = 100
        // and s = 20 the gap is 13 and the rings start at x = 14 and 47, at y = 81. The knob takes
        // the height above.
        const int s = juce::jmin (H, (int) ((float) H * ringSizeRatio));
        mainKnob.setBounds (1, 1, W, juce::jmax (0, H - s - 1));
        const int g = (int) ((float) (W - 2 * s) * 0.333333f);
        const int x0 = 1 + (W - 2 * s - g) / 2;
        for (int i = 0; i < ringCount; ++i)
            rings[i].setBounds (x0 + i * (s + g), H - s + 1, s, s);
    }
    else if (! compact)
    {
        // The same layout turned by a quarter: the rings stand in a column at the right edge and
        // the knob takes the width that is left.
        const int s = juce::jmin (W, (int) ((float) W * ringSizeRatio));
        mainKnob.setBounds (1, 1, W - s - 1, H);
        const int g = (int) ((float) (H - 2 * s) * 0.333333f);
        const int y0 = 1 + (H - 2 * s - g) / 2;
        for (int i = 0; i < ringCount; ++i)
            rings[i].setBounds (W - s + 1, y0 + i * (s + g), s, s);
    }
    else if (ringCount == 2 && ! ringsBeside)
    {
        // Compact with two rings below. At 60 x 60 the lower part is 28 high and the knob 29. The
        // rings are 22 wide at x = 4 and 33, and start 4 pixels into the lower part, at y = 36.
        const int s = juce::jmin (height, (int) ((float) height * 0.47f)), r = height - s;
        mainKnob.setBounds (0, 0, width, juce::jmin (r, (int) ((float) r * 0.92f)));
        const int rw = (int) ((float) width * 0.38f), gap = (int) ((float) width * 0.12f);
        const int first = (int) ((float) (width - 2 * rw - gap) * 0.5f), top = r + juce::jmin (s, 4);
        rings[0].setBounds (first, top, rw, s - juce::jmin (s, 4));
        rings[1].setBounds (first + rw + gap, top, rw, s - juce::jmin (s, 4));
    }
    else if (ringCount == 2)
    {
        // Compact with a column of two rings, and the only layout that places the label. At 80 x
        // 100 the rings are 30 wide at x = 50, with tops near 13 and 57; the label takes the upper
        // 40 pixels on the left and the knob the lower 56. Fractions are kept until the final
        // rounding.
        const float m = juce::jmin ((float) width, 0.3f * (float) height), g = ((float) height - 2.0f * m) * 0.3333f;
        const float y0 = ((float) height - 2.0f * m - g) * 0.5f;
        rings[0].setBounds (juce::Rectangle<float> ((float) width - m, y0, m, m).toNearestInt());
        rings[1].setBounds (juce::Rectangle<float> ((float) width - m, y0 + g + m, m, m).toNearestInt());
        const float k = ((float) width - m) - juce::jmin ((float) width - m, 0.15f * m);
        label.setBounds (juce::Rectangle<float> (0.0f, 0.0f, k, 0.4f * (float) height).toNearestInt());
        mainKnob.setBounds (juce::Rectangle<float> (0.0f, 0.44f * (float) height, k, 0.56f * (float) height).toNearestInt());
    }
    else
    {
        // Compact with a single ring beside the knob. At 80 x 20 the ring is 21 wide at x = 59 and
        // the knob 56 wide, which leaves a small gap. A width below the ring's share leaves
        // nothing for the knob.
        const int s = juce::jmin (width, (int) ((float) height * 1.08f));
        mainKnob.setBounds (0, 0, juce::jmin (width - s, (int) ((float) (width - s) * 0.95f)), height);
        rings[0].setBounds (width - s, 0, s, height);
    }
}

void ZvModulatableKnob::enablementChanged()
{
    const bool enabled = isEnabled();
    // A disabled ring opens no source menu and accepts no drop, so the assignment is frozen
    // together with the knob.
    for (int i = 0; i < ringCount; ++i)
        rings[i].setEnabled (enabled);
    if (hideKnobWhenDisabled == 1)
        mainKnob.setVisible (enabled);
    mainKnob.setInterceptsMouseClicks (enabled, enabled);
}

//==================================================================================================
DdItem::DdItem (const juce::String& id, const juce::String& text, juce::Colour colour, EditorServices* editorServices)
    : sourceId (id), labelText (text), itemColour (colour), services (editorServices)
{
    addAndMakeVisible (icon);
    addAndMakeVisible (label);
    icon.setFill (itemColour);
    label.setFill (itemColour);
    // The icon and the text let the mouse through, so hovering and dragging reach the item itself
    // wherever it is touched.
    icon.setInterceptsMouseClicks (false, false);
    label.setInterceptsMouseClicks (false, false);
}

void DdItem::resized()
{
    const float W = (float) juce::jmax (0, getWidth() - 1), H = (float) juce::jmax (0, getHeight() - 1);
    // The left half holds the icon and the right half the text. The icon is inset by 6 percent of
    // the height: with H = 20 that is 1.2 pixels on each side, leaving 17.6 in height.
    itemArea = { 0.5f, 0.5f, W / 2.0f, H };
    const auto shape = ZvIconShapes::circled (0);
    const auto fitted = ZvIcons::fitted (
        shape, { 0.5f + 0.06f * H, 0.5f + 0.06f * H, juce::jmax (0.0f, W / 2.0f - 0.12f * H), juce::jmax (0.0f, 0.88f * H) });
    icon.setPath (fitted);

    // The image under the pointer is 1.5 times the icon area, so 20 x 20 gives 30 x 30. At least
    // one pixel is kept, because an image cannot have an empty side.
    const int iw = juce::jmax (1, (int) (itemArea.getWidth() * 1.5f)), ih = juce::jmax (1, (int) (itemArea.getHeight() * 1.5f));
    dragImage = juce::Image (juce::Image::ARGB, iw, ih, true);
    {
        // The drawing context lives in its own block so that it is finished with the image before
        // anything else uses it.
        juce::Graphics g (dragImage);
        g.setColour (itemColour);
        g.fillPath (ZvIcons::fitted (shape, { 0.0f, 0.0f, (float) iw, (float) ih }));
    }

    juce::GlyphArrangement glyphs;
    // A single character is set larger, 12 pixels against 10.2 for longer text when H is 20.
    // Longer text may be squeezed to 80 percent before it is cut.
    glyphs.addFittedText (juce::Font ("SemiBold", "Bold", H * (labelText.length() == 1 ? 0.6f : 0.51f)), labelText, W / 2.0f + 0.5f, 0.5f,
                          W / 2.0f, H, juce::Justification::bottomLeft, 1, 0.8f);
    juce::Path text;
    glyphs.createPath (text);
    label.setPath (text);
}

void DdItem::mouseEnter (const juce::MouseEvent&)
{
    // The published index reaches the linked rings through valueChanged, and those assigned to
    // this source start to blink; leaving the item publishes -1 and stops them.
    publishHoveredModSource (services, sourceId, true);
    icon.setFill (zkw::lightened (itemColour, 0.43478262f));
}

void DdItem::mouseExit (const juce::MouseEvent&)
{
    publishHoveredModSource (services, sourceId, false);
    icon.setFill (itemColour);
}

void DdItem::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;
    // Drag events keep coming while the mouse moves, so a drag already under way is left alone, as
    // is an item with no container above it. The identifier passed as description is what a ring
    // looks up when deciding on a drop.
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    if (container == nullptr || container->isDragAndDropActive())
        return;
    container->startDragging (sourceId, this, juce::ScaledImage (dragImage, 1.0), true);
}

void publishHoveredModSource (EditorServices* services, const juce::String& sourceId, bool hovered)
{
    if (services == nullptr)
        return;
    auto& value = services->getModSourceValue();
    if (hovered && value.toString().isNotEmpty())
    {
        const int index = services->getModSourceNames().indexOf (sourceId);
        // An identifier not in the list is published as 14, one past the last index of the
        // fourteen menu sources. Rings read it as 15, which matches none of those.
        value = index >= 0 ? index : 14;
    }
    else
        value = juce::String ("-1");
}
