/*
 * Builds and lays out the editor's main surface: a top strip with unit selector, preset bar and
 * master volume, the slicer pages, the lane area below them, and a tooltip bar beside the resize
 * grip. The unit and mode selectors use a slider as the bridge between their radio buttons and the
 * stored value: a click writes the slider, and handleAsyncUpdate brings the slider's value back to
 * the buttons without notification. Selectors reach the pages through their PluginMainPanel
 * parent, so those calls do nothing outside one. setStateTree hands a new state down to the
 * children, and preset actions go out through EditorServices.
 */
#include "gui/editor/PluginMainPanel.h"

#include "gui/kit/EditorServices.h"
#include "gui/lanes/LanePanels.h"
#include "model/StateKeys.h"

#include <cmath>

namespace
{
using ZvStyle::fontsizeKey, ZvStyle::fontfaceKey, ZvStyle::bgcolorKey;

/** Rounds each of a float rectangle's numbers to the nearest integer, ties to even. */
juce::Rectangle<int> roundedBounds (float x, float y, float w, float h)
{
    // Position and size are rounded separately, so the right edge is not the rounded x + w: x 10.4
    // with w 5.4 gives 10 and 5, an edge at 15, although the sum 15.8 would round to 16.
    auto r = [] (float v) { return (int) std::nearbyint (v); };
    return { r (x), r (y), r (w), r (h) };
}

/** The index of the first button of a radio row that is on, or -1. */
template <size_t N>
int firstToggled (const std::array<AniButton, N>& buttons)
{
    for (size_t i = 0; i < N; ++i)
        if (buttons[i].getToggleState())
            return (int) i;
    return -1;
}

/** Turns exactly the button at `index` on, without notification (none for an index outside the row). */
template <size_t N>
void showOnly (std::array<AniButton, N>& buttons, int index)
{
    for (size_t i = 0; i < N; ++i)
        buttons[i].setToggleState ((int) i == index, juce::dontSendNotification);
}

/** The stair-step resize grip: six squares in a 1024-unit box. */
juce::Path gripShape()
{
    juce::Path p;
    // The squares sit 170.67 units apart, twice their side, so the gaps are as wide as the
    // squares. From the bottom up the rows hold three, two and one, lined up on the right. Only
    // the proportions matter, as resized() scales the shape to fit.
    const float s = 85.33f;
    const float squares[][2] = { { 512.0f, 853.33f },  { 682.67f, 853.33f }, { 853.33f, 853.33f },
                                 { 682.67f, 682.67f }, { 853.33f, 682.67f }, { 853.33f, 512.0f } };
    for (auto& q : squares)
        p.addRectangle (q[0], q[1], s, s);
    return p;
}
}

//==================================================================================================
MenuPanel::MenuPanel (EditorServices* editorServices) : services (editorServices)
{
    constexpr int both = juce::Button::ConnectedOnLeft | juce::Button::ConnectedOnRight;
    addBarButton (versionButton, juce::String ("ver ") + JucePlugin_VersionString, {}, {}, both);
    addBarButton (menuButton, "Menu", "menu", "Menu", both);
    addBarButton (presetButton, {}, "preset", "Preset", both);
    addBarButton (previousButton, "<", "preset_left", "Previous preset", both);
    addBarButton (nextButton, ">", "preset_right", "Next preset", both);
    addBarButton (saveButton, "Save", "save", "Overwrites the existing preset", both);
    addBarButton (saveAsButton, "Save As", "saveas", "Saves as a new preset", both);
    addBarButton (undoButton, "Undo", "undo", "Undo", both);
    addBarButton (redoButton, "Redo", "redo", "Redo", both);
    addBarButton (browserButton, "Browser", {}, "Opens the preset browser", both);
    browserButton.setClickingTogglesState (true);
    addBarButton (productLabel, "Zelmo2 free", {}, {}, juce::Button::ConnectedOnRight);
    addBarButton (makerLabel, "Zv-Plugins", {}, {}, juce::Button::ConnectedOnLeft);
    makerLabel.getProperties().set (fontsizeKey, 0.6);

    for (auto* b : { &versionButton, &productLabel, &makerLabel })
        b->setInterceptsMouseClicks (false, false);

    // Every action belongs to the editor; a bar without its services does nothing.
    auto withEditor = [this] (auto action)
    {
        // The pointer is tested when the button is clicked, not when the handler is built, and the
        // action gets a reference, so the actions wrapped here need no null check of their own.
        return [this, action]
        {
            if (services != nullptr)
                action (*services);
        };
    };
    menuButton.onClick = withEditor (
        [this] (EditorServices& e)
        {
            menuButton.setState (juce::Button::buttonNormal);
            e.showMainMenu (menuButton);
        });
    presetButton.onClick = withEditor ([this] (EditorServices& e) { e.showPresetMenu (presetButton); });
    previousButton.onClick = withEditor ([] (EditorServices& e) { e.stepPreset (false); });
    nextButton.onClick = withEditor ([] (EditorServices& e) { e.stepPreset (true); });
    // The two save buttons skip withEditor because showSaveChoices makes the same null check
    // itself. Their state is set back to normal once the asynchronous menu has been started, so
    // they are not left drawn as pressed while it is open.
    saveButton.onClick = [this]
    {
        showSaveMenu();
        saveButton.setState (juce::Button::buttonNormal);
    };
    saveAsButton.onClick = [this]
    {
        showSaveAsMenu();
        saveAsButton.setState (juce::Button::buttonNormal);
    };
}

void MenuPanel::showSaveMenu()
{
    showSaveChoices (saveButton, overwriteItem, "Overwrite", "Save as new");
}

void MenuPanel::showSaveAsMenu()
{
    showSaveChoices (saveAsButton, saveAsItem, "Save as...", "Save as... + samples");
}

void MenuPanel::showSaveChoices (juce::TextButton& button, int firstId, const char* first, const char* second)
{
    auto* editor = services != nullptr ? services->getCalloutParent() : nullptr;
    if (editor == nullptr)
        return;

    juce::PopupMenu menu;
    menu.addItem (firstId, first);
    // The callback tells the entries apart by id alone, so the ids must follow each other:
    // saveAsWithSamplesItem has to be saveAsItem + 1, and overwriteItem has to be the lowest of
    // them.
    menu.addItem (firstId + 1, second);
    // The services live as long as the editor: they are asked only while it is still there.
    juce::Component::SafePointer<juce::Component> safe (editor);
    menu.showMenuAsync (juce::PopupMenu::Options()
                            .withTargetComponent (&button)
                            .withParentComponent (editor)
                            .withMinimumWidth (button.getWidth())
                            .withStandardItemHeight ((int) (button.getHeight() * 1.5)),
                        [safe, target = services] (int result)
                        {
                            // A menu closed without a choice reports 0 and stops here. The editor
                            // must be tested before target is used, since target may be gone
                            // together with it. Overwrite then calls savePreset (false, false),
                            // "Save as new" and "Save as..." call it with (true, false), and the
                            // entry with samples with (true, true).
                            if (safe == nullptr || result < overwriteItem)
                                return;
                            target->savePreset (result != overwriteItem, result == saveAsWithSamplesItem);
                        });
}

void MenuPanel::addBarButton (juce::TextButton& b, const juce::String& text, const juce::String& id, const juce::String& tooltip, int edges)
{
    addAndMakeVisible (b);
    if (&b.getLookAndFeel() != &look.get())
        b.setLookAndFeel (&look.get());
    b.setButtonText (text);
    b.setComponentID (id);
    b.setTooltip (tooltip);
    b.setConnectedEdges (edges);
    b.getProperties().set (fontsizeKey, 0.62);
    b.setColour (juce::TextButton::buttonColourId, palette->buttonOff.brighter (0.1f));
    b.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffcccccc));
    b.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffa0a0a0));
    b.setColour (juce::TextButton::textColourOnId, textOnColour);
}

void MenuPanel::setPresetNameValue (juce::Value& name)
{
    nameLabel.getTextValue().referTo (name);
    // nameLabel is the relay between the shared Value and the button: it follows the Value, and
    // its change handler copies the text across. The handler is installed only after referTo, so
    // the name held at this moment is put on the button directly below.
    nameLabel.onTextChange = [this] { presetButton.setButtonText (nameLabel.getText()); };
    presetButton.setButtonText (name.toString());
}

// Slot 8 lies at the left edge, slot 9 at the right edge, and slots 0 to 7 fill the space between
// them from left to right. For 1010 x 30 the side margin is 18, y is 6 and the height 20; slots 8
// and 9 take 95 and 99 pixels, which leaves 780. Slots 0 to 7 then get 93, 106, 65, 288, 35, 35,
// 65 and 93.
std::array<juce::Rectangle<int>, 10> MenuPanel::layOutSlots (int W, int H)
{
    const int v = (int) (H * 0.08);
    // The top margin stays between 1 and 10 pixels, even for a bar too low for 8 percent to reach
    // a whole pixel.
    const int dv = v > 0 ? juce::jmin (v, 10) : 1;
    int hx = (int) (W * 0.018);
    if (hx < 3)
        hx = 2;
    const int top = juce::jmin (H, dv);
    const int k = (int) (0.15 * (H - top));
    const int y = top + k;
    int height = H - top - 2 * k;
    if (height < 1)
        height = 0;
    int a = W - 2 * hx;
    if (a < 1)
        a = 0;

    std::array<juce::Rectangle<int>, 10> slots;
    const int productWidth = juce::jmin (a, (int) (W * 0.095));
    slots[8] = { hx, y, productWidth, height };
    const int makerWidth = juce::jmin (a - productWidth, (int) (W * 0.099));
    slots[9] = { hx + a - makerWidth, y, makerWidth, height };

    int x = hx + productWidth;
    int remaining = a - productWidth - makerWidth;
    auto take = [&] (int width)
    {
        // Clamping to what is left makes the later slots shrink to nothing in a narrow bar instead
        // of running into slot 9. The calls depend on their order, because each one moves x and
        // lowers remaining.
        width = juce::jmin (remaining, width);
        juce::Rectangle<int> r (x, y, width, height);
        x += width;
        remaining -= width;
        return r;
    };
    slots[0] = take ((int) (remaining * 0.12));
    const int w0 = slots[0].getWidth();
    slots[1] = take ((int) (w0 * 1.15));
    slots[2] = take ((int) (w0 * 0.7));
    slots[3] = take ((int) (w0 * 3.1));
    slots[4] = take ((int) (w0 * 0.38));
    slots[5] = take (slots[4].getWidth());
    slots[6] = take ((int) (w0 * 0.7));
    slots[7] = take (remaining);
    return slots;
}

void MenuPanel::resized()
{
    // Slot 1 is given to no button and stays open as a gap between the version text and the menu
    // button.
    const auto slots = layOutSlots (getWidth(), getHeight());
    productLabel.setBounds (slots[8]);
    makerLabel.setBounds (slots[9]);
    versionButton.setBounds (slots[0]);
    menuButton.setBounds (slots[2]);
    presetButton.setBounds (slots[3]);
    previousButton.setBounds (slots[4]);
    nextButton.setBounds (slots[5]);
    saveButton.setBounds (slots[6]);
    saveAsButton.setBounds (slots[7]);
    // Empty bounds keep these three out of sight although they were added as visible children.
    for (auto* b : { &undoButton, &redoButton, &browserButton })
        b->setBounds ({});
}

//==================================================================================================
SlicerUnitSelButton::SlicerUnitSelButton()
{
    backColour = palette->backgroundLift15;
    for (int i = 0; i < 3; ++i)
    {
        auto& b = buttons[(size_t) i];
        const auto unitColour = palette->unitColours[(size_t) i];
        const auto lit = unitColour.brighter (0.1f);
        addAndMakeVisible (b);
        b.setButtonText ("0");
        // MainModeButton uses the same group id. JUCE applies a radio group only among children of
        // one parent, so the two rows do not switch each other off; putting both sets of buttons
        // into one parent would need different ids.
        b.setRadioGroupId (1000);
        b.setLookAndFeel (&look.get());
        b.setClickingTogglesState (true);
        b.setTooltip ("Selects the slicer unit");
        b.getProperties().set (fontsizeKey, 0.72);
        b.getProperties().set (bgcolorKey, ZvStyle::colourText (backColour));
        b.setColour (juce::TextButton::buttonOnColourId, lit);
        b.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff28292a));
        b.setColour (juce::TextButton::textColourOnId, unitColour);
        b.setColour (juce::TextButton::textColourOffId, unitColour);
        b.onColourBase = lit;
        b.offColourBase = juce::Colour (0xff28292a);
        b.onFadeAmount = 0.2f;
        b.offFadeAmount = 0.09f;
        b.addListener (this);
    }
    valueSlider.setName ("Waveform");
    valueSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    valueSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
}

SlicerUnitSelButton::~SlicerUnitSelButton()
{
    // Updates and value callbacks are cut off first, so that taking down the attachment cannot
    // lead back into this object. The buttons then let go of the shared look, which must not be
    // destroyed while a component still uses it.
    cancelPendingUpdate();
    valueSlider.getValueObject().removeListener (this);
    attachment.reset();
    for (auto& b : buttons)
        b.setLookAndFeel (nullptr);
}

void SlicerUnitSelButton::attachToParameter (juce::AudioProcessorValueTreeState& state, const juce::String& parameterId)
{
    // The old attachment has to leave the slider before the new one is built. With the assignment
    // alone, the new one would be constructed while the old one was still connected to the same
    // slider.
    attachment.reset();
    attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (state, parameterId, valueSlider);
    valueSlider.getValueObject().addListener (this);
    // The limit keeps the index inside the three buttons whatever the parameter holds. Only the
    // button is lit here; the page is chosen later, by the panel's first timer call or by
    // setStateTree.
    const int index = juce::jlimit (0, 2, (int) valueSlider.getValue());
    currentIndex = index;
    buttons[(size_t) index].setToggleState (true, juce::dontSendNotification);
}

void SlicerUnitSelButton::resized()
{
    const auto W = (float) getWidth(), H = (float) getHeight();
    // For a width of 300 a third is about 100 and the margin 10, so the buttons start at 10, 110
    // and 210 and are 80 wide. The first term below centres the tiny remainder that 0.333333
    // leaves.
    const auto third = juce::jmax (0.0f, 0.333333f * W);
    const auto margin = 0.1f * third;
    for (int i = 0; i < 3; ++i)
        buttons[(size_t) i].setBounds (juce::roundToInt ((W - 3.0f * 0.333333f * W) / 2.0f + (float) i * third + margin), 1,
                                       juce::roundToInt (juce::jmax (0.0f, third - 2.0f * margin)),
                                       juce::roundToInt (juce::jmax (0.0f, H - 2.0f)));
}

void SlicerUnitSelButton::handleAsyncUpdate()
{
    followParameter();
}

void SlicerUnitSelButton::followParameter()
{
    const int index = (int) valueSlider.getValue();
    // -1 stands for no selection and leaves the buttons and the page as they are. The buttons are
    // set without notification, so following the parameter does not come back through
    // buttonClicked and write it again.
    if (index == -1)
        return;
    showOnly (buttons, index);
    currentIndex = index;
    // The page shown is the unit's, whoever moved "Z_a" (a click, automation, a restore).
    if (auto* main = findParentComponentOfClass<PluginMainPanel>())
        main->slicerPanel.selectTab (currentIndex);
}

void SlicerUnitSelButton::buttonClicked (juce::Button*)
{
    const int index = firstToggled (buttons);
    if (index < 0)
        return;

    // The value is sent synchronously, so the attached parameter already holds the new unit when
    // the page is switched.
    valueSlider.setValue (index, juce::sendNotificationSync);
    currentIndex = index;
    if (auto* main = findParentComponentOfClass<PluginMainPanel>())
        main->slicerPanel.selectTab (currentIndex);
}

void SlicerUnitSelButton::updateUnitTexts()
{
    if (auto* main = findParentComponentOfClass<PluginMainPanel>())
    {
        // The panel reports eight units, but only the first three have a button here. "1" marks a
        // unit with a sample, "0" an empty one.
        const auto loaded = main->getLoadedUnits();
        for (int i = 0; i < 3; ++i)
            buttons[(size_t) i].setButtonText (loaded[(size_t) i] ? "1" : "0");
    }
}

//==================================================================================================
MainModeButton::MainModeButton()
{
    const char* texts[] = { "GRID", "STEP" };
    for (int i = 0; i < 2; ++i)
    {
        auto& b = buttons[(size_t) i];
        addAndMakeVisible (b);
        b.setButtonText (texts[i]);
        b.setRadioGroupId (1000);
        b.setLookAndFeel (&look.get());
        b.setClickingTogglesState (true);
        b.setTooltip ("Selects the pattern bank");
        b.getProperties().set (fontsizeKey, 0.72);
        b.setColour (juce::TextButton::buttonOnColourId, palette->buttonOn);
        b.setColour (juce::TextButton::buttonColourId, palette->buttonOff);
        b.setColour (juce::TextButton::textColourOnId, palette->buttonTextOn);
        b.setColour (juce::TextButton::textColourOffId, palette->buttonTextOff);
        b.addListener (this);
        b.onColourBase = palette->buttonOn;
        b.offColourBase = palette->buttonOff;
        b.onFadeAmount = 0.2f;
        b.offFadeAmount = 0.09f;
    }
    buttons[0].setConnectedEdges (juce::Button::ConnectedOnRight);
    buttons[1].setConnectedEdges (juce::Button::ConnectedOnLeft);
    modeSlider.setName ("MainMode");
    modeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    modeSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
}

MainModeButton::~MainModeButton()
{
    cancelPendingUpdate();
    modeSlider.removeListener (this);
    for (auto& b : buttons)
        b.setLookAndFeel (nullptr);
}

void MainModeButton::attachToTree (juce::ValueTree tree, const juce::Identifier& property)
{
    binder->bindSlider (tree, property, 0.0, { 0.0, 1.0 }, modeSlider);
    // setStateTree calls this again for every new state with a slicer node, so the listener is
    // taken off before it is added. Setting one button on is enough afterwards, as the radio group
    // turns its neighbour off.
    modeSlider.removeListener (this);
    modeSlider.addListener (this);
    selectedIndex = juce::jlimit (0, 1, (int) modeSlider.getValue());
    buttons[(size_t) selectedIndex].setToggleState (true, juce::dontSendNotification);
}

void MainModeButton::resized()
{
    // One pixel is kept free at either side, and both halves are rounded down to the same width: a
    // width of 101 gives 49 each, starting at 1 and 50. Below 3 pixels both buttons get no width.
    const int inner = getWidth() < 3 ? 0 : getWidth() - 2;
    const int half = (int) (inner * 0.5);
    buttons[0].setBounds (1, 0, half, getHeight());
    buttons[1].setBounds (1 + half, 0, half, getHeight());
}

void MainModeButton::buttonClicked (juce::Button*)
{
    const int index = firstToggled (buttons);
    if (index < 0)
        return;
    // Only the value and the index are stored here. The bands are brought up to date in
    // handleAsyncUpdate, which also serves changes that did not start with a click.
    modeSlider.setValue (index, juce::sendNotificationSync);
    selectedIndex = index;
}

void MainModeButton::handleAsyncUpdate()
{
    const int v = (int) modeSlider.getValue();
    if (v == -1)
        return;
    showOnly (buttons, v);
    selectedIndex = v;
    if (auto* main = findParentComponentOfClass<PluginMainPanel>())
        main->applyBandVisibility();
}

//==================================================================================================
CenterMainPanel::CenterMainPanel (EditorServices& services) : stepPanel (services, LanePanels::factory())
{
    addAndMakeVisible (stepPanel);
}

//==================================================================================================
TooltipPanel::TooltipPanel()
{
    addAndMakeVisible (infoLabel);
    infoLabel.setLookAndFeel (&infoLook.get());
    infoLabel.setEditable (false);
    infoLabel.setColour (juce::Label::backgroundColourId, palette->background);
    infoLabel.setColour (juce::Label::textColourId, juce::Colour (0xffafafaf));

    addAndMakeVisible (tooltip);
    tooltip.setLookAndFeel (&tooltipLook.get());
    tooltip.setJustificationType (juce::Justification::centredLeft);
    tooltip.setColour (juce::Label::backgroundColourId, palette->background);
    tooltip.setColour (juce::Label::textColourId, juce::Colour (0xffd5d5d5));
}

void TooltipPanel::resized()
{
    const int h = juce::jmax (0, getHeight() - 1);
    // The icon label is a square with a 13 percent margin, and the text starts three quarters of
    // its side further right. At a height of 20, h is 19, m is 2 and side 15, so the icon spans 2
    // to 17 and the text begins at 28.
    const int m = (int) (0.13 * h);
    const int side = juce::jmax (0, h - 2 * m);
    infoLabel.setBounds (m, m + 1, side, side);
    tooltip.setBounds (m + side + (int) (0.75 * side), m + 1, juce::jmax (0, (int) (0.68 * getWidth())), side);
}

//==================================================================================================
SlicerMainPanel::SlicerMainPanel (EditorServices& services) : backdrop (palette->backgroundLift15)
{
    backdrop.setOpaque (true);
    backdrop.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (backdrop);
    addAndMakeVisible (tabs);
    // With a depth of 0 there is no tab bar to click, so the pages change only through selectTab.
    tabs.setTabBarDepth (0);
    tabs.setOutline (0);
    for (int i = 0; i < 8; ++i)
    {
        pages[(size_t) i] = std::make_unique<SlicerDispPanel> (services, i);
        // The final false leaves ownership with the pages array; with true the tabs would delete
        // the pages as well.
        tabs.addTab ("Slicer" + juce::String (i + 1), juce::Colour (0xff000000), pages[(size_t) i].get(), false);
    }
}

SlicerMainPanel::~SlicerMainPanel()
{
    // The tabs drop their references to the pages before either member is destroyed.
    tabs.clearTabs();
}

void SlicerMainPanel::resized()
{
    backdrop.setBounds (getLocalBounds());
    tabs.setBounds (getLocalBounds());
}

void SlicerMainPanel::selectTab (int index)
{
    if (index >= 0 && index < tabs.getNumTabs())
        tabs.setCurrentTabIndex (index);
}

void SlicerMainPanel::refresh()
{
    for (auto& p : pages)
        p->refresh();
}

void SlicerMainPanel::setStateTree (juce::ValueTree tree)
{
    for (auto& p : pages)
    {
        p->setStateTree (tree);
        p->repaint();
    }
}

//==================================================================================================
PluginMainPanel::PluginMainPanel (EditorServices& editorServices)
    : backdrop (palette->background), slicerPanel (editorServices), centrePanel (editorServices), presetBar (&editorServices),
      services (editorServices)
{
    auto& parameters = services.getParameters();
    backdrop.setOpaque (true);
    backdrop.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (backdrop);
    backdrop.toBack();

    const juce::Colour fills[] = { juce::Colour (0xffa0a0a0), palette->backgroundLift9, palette->backgroundLift9, palette->backgroundLift9,
                                   juce::Colour (0xffcccccc) };
    juce::DrawablePath* paths[] = { &pathA, &pathB, &pathC, &pathD, &pathE };
    for (int i = 0; i < 5; ++i)
    {
        paths[i]->setFill (fills[i]);
        paths[i]->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (*paths[i]);
    }
    addAndMakeVisible (presetBar);
    presetBar.setPresetNameValue (services.getPresetName());

    addAndMakeVisible (tooltipBar);
    addAndMakeVisible (unitSelector);
    unitSelector.attachToParameter (parameters, StateKeys::Param::slicerUnit);

    addAndMakeVisible (modeButton);
    addAndMakeVisible (slicerPanel);
    addAndMakeVisible (centrePanel);
    addAndMakeVisible (waveButton);
    waveButton.onClick = [this]
    {
        if (services.getCalloutParent() == nullptr)
            return;
        waveChooser = std::make_unique<juce::FileChooser> ("Select a Wave file to play...", juce::File(), "*.wav");
        waveChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                                  [] (const juce::FileChooser& chooser) { (void) chooser.getResult().existsAsFile(); });
    };

    setupValueSlider (masterVolume, "Master Vol", palette->valueFill, juce::Colour (0xff656565), 0.71f, *this);
    masterVolume.setLookAndFeel (&masterVolumeLook.get());
    masterVolume.setTooltip ("sets the master volume");
    // The attachment comes after the slider's setup because it gives the slider the parameter's
    // range and current value, which later setup could overwrite.
    masterVolumeAttachment =
        std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (parameters, StateKeys::Param::masterVolume, masterVolume);

    // The first page selection waits 300 ms; the panel's own timer, so nothing outlives the panel.
    startTimer (300);
}

void PluginMainPanel::timerCallback()
{
    // Stopping first makes this a single shot; a JUCE timer would otherwise fire again every 300
    // ms.
    stopTimer();
    selectSlicerTab();
    applyBandVisibility();
}

PluginMainPanel::~PluginMainPanel()
{
    // The slider must still exist when its attachment disconnects from it.
    masterVolumeAttachment.reset();
    masterVolume.setLookAndFeel (nullptr);
}

void PluginMainPanel::resized()
{
    const auto W = (float) getWidth(), H = (float) getHeight();
    backdrop.setBounds (getLocalBounds());

    const auto top = juce::jmin (H, 29.0f);
    const auto m = top - 1.0f;
    const auto stripWidth = W - 4.0f;

    const auto selectorWidth = 0.32f * 0.2f * stripWidth;
    unitSelector.setBounds (roundedBounds (2.0f, 1.0f + 0.13f * m, selectorWidth, 0.74f * m));

    const auto restX = 2.0f + 0.2f * stripWidth, restWidth = 0.8f * stripWidth;
    const auto volumeSlot = 0.12f * restWidth;
    // The volume slot is taken from the right end of the strip, and the preset bar fills what lies
    // between it and the selector. At a width of 1000 the selector is 64 wide, the volume starts
    // at 902, and the preset bar runs from 82 with a width of 812.
    const auto volumeX = restX + restWidth - volumeSlot;
    masterVolume.setBounds (roundedBounds (volumeX, 1.0f + 0.15f * m, volumeSlot * (1.0f - 0.035f), m - 2.0f * 0.15f * m));

    const auto barX = 2.0f + selectorWidth + 8.0f, barWidth = volumeX - barX;
    presetBar.setBounds (roundedBounds (barX + 0.01f * barWidth, 3.0f, 0.98f * barWidth, m - 4.0f));

    const auto O = juce::jmin (H - top, 22.0f);
    const auto Q = H - O;
    const auto side = juce::jmin (W, O);
    const auto gripTop = juce::jmin (O, 5.0f);
    const juce::Rectangle<float> grip (W - side, Q + gripTop, side, side - gripTop - 1.0f);
    const auto gripBounds = roundedBounds (grip.getX(), grip.getY(), grip.getWidth(), grip.getHeight()).toFloat();
    static const auto gripPath = gripShape();
    // A copy is scaled, so the static shape keeps its original units and the next resize starts
    // from them again.
    auto gripFitted = gripPath;
    gripFitted.applyTransform (gripFitted.getTransformToScaleToFit (gripBounds, true));
    pathE.setPath (gripFitted);

    tooltipBar.setBounds (roundedBounds (2.0f, Q + 1.0f, W - side - 4.0f, O - 2.0f));

    const auto areaHeight = Q - top;
    // The lane area has first claim on the height: up to 615 pixels go to it, the next 137 to the
    // slicer pages, and anything beyond goes to the lanes again. An area of 749 is split into 134
    // and 615, one of 949 into 137 and 812, and at 600 the slicer pages get nothing.
    const auto upper = juce::jmin (areaHeight, 752.0f) - juce::jmin (juce::jmin (areaHeight, 752.0f), 615.0f);
    slicerPanel.setBounds (roundedBounds (1.0f, top + 1.0f, W - 2.0f, upper - 2.0f));
    const auto centreTop = top + upper, centreHeight = Q - centreTop;
    centrePanel.setBounds (roundedBounds (1.0f, centreTop + 1.0f, W - 2.0f, centreHeight - 2.0f));

    juce::Path bandB, bandC;
    // Both bands end at Q, the top of the tooltip bar. For a lane area 615 high this one is about
    // 132.5 high and the other 190; applyBandVisibility decides which of them is seen.
    bandB.addRectangle (0.0f, Q - 0.2155f * centreHeight, W, 0.2155f * centreHeight);
    const auto lowBand = juce::jmin (centreHeight, 190.0f);
    bandC.addRectangle (0.0f, Q - lowBand, W, lowBand);
    pathB.setPath (bandB);
    pathC.setPath (bandC);

    modeButton.setBounds ({});
    waveButton.setBounds ({});
}

void PluginMainPanel::applyBandVisibility()
{
    pathB.setVisible (false);
    pathC.setVisible (true);
    pathD.setVisible (true);
}

void PluginMainPanel::setStateTree (juce::ValueTree tree)
{
    // Must be stored before updateUnitTexts at the end, which reads the loaded units from this
    // tree.
    stateTree = tree;
    // A restore has set "Z_a" already; its notification to the selector may still be on its way.
    unitSelector.cancelPendingUpdate();
    // Called directly so that the selector's index is current before selectSlicerTab reads it
    // further down.
    unitSelector.followParameter();
    const auto slicer = tree.getChildWithName (StateKeys::Node::slicer);
    // A state without a slicer node leaves the mode button bound to what it had before.
    if (slicer.isValid())
        modeButton.attachToTree (slicer, StateKeys::Root::mode);
    slicerPanel.setStateTree (tree);
    centrePanel.setStateTree (tree);
    selectSlicerTab();
    applyBandVisibility();
    unitSelector.updateUnitTexts();
}

void PluginMainPanel::refresh()
{
    slicerPanel.refresh();
    centrePanel.layoutChildren();
    unitSelector.updateUnitTexts();
}

void PluginMainPanel::selectSlicerTab()
{
    slicerPanel.selectTab (unitSelector.getCurrentIndex());
}

std::array<bool, 8> PluginMainPanel::getLoadedUnits() const
{
    std::array<bool, 8> loaded {};
    const auto slicer = stateTree.getChildWithName (StateKeys::Node::slicer);
    // Missing nodes need no check: an invalid ValueTree returns invalid children and an empty
    // property, so the unit counts as not loaded. Before the first setStateTree the result is
    // therefore false for all eight units.
    for (int n = 0; n < 8; ++n)
        loaded[(size_t) n] =
            slicer.getChildWithName (StateKeys::Node::slicerUnit (n)).getProperty (StateKeys::Slicer::fileName).toString().isNotEmpty();
    return loaded;
}
