/*
 * Builds the step editor's master strip: a column of three page buttons beside a mixer that shows
 * one track strip. A button click goes up to the enclosing frame, which asks the panel factory for
 * the page and shows it in a modal call-out box over the editor. When the page goes, it sends the
 * frame a command that starts a 200 ms timer, and that timer turns the button off. The track strip
 * takes mute, solo and volume from host parameters but name, edit switch and pan from the state
 * tree, so it needs both its constructor and setStateTree before it is complete. In its grid form
 * it has no host parameters and takes just the name from the tree.
 */
#include "gui/step/MasterPanel.h"

#include "core/EditorCommands.h"
#include "core/ParamTexts.h"
#include "gui/kit/EditorServices.h"
#include "gui/kit/GridPageLink.h"
#include "gui/step/StepKit.h"
#include "gui/step/StepModeMainPanel.h"
#include "model/StateKeys.h"
#include "model/TreeRead.h"

namespace master_panel
{
/** Nearest integer, halves to the even one. */
static int nearest (double v)
{
    // Relies on the default rounding mode: 10.5 gives 10 and 11.5 gives 12.
    return (int) std::nearbyint (v);
}

/** The selector colours (on, off, text on, text off), the hover fade and the look. */
static void styleSelectorButton (AniButton& b, const GuiPalette& p, juce::LookAndFeel& look)
{
    b.setLookAndFeel (&look);
    b.onColourBase = p.selectorOn;
    b.offColourBase = p.selectorOff;
    b.onFadeAmount = 0.2f;
    b.offFadeAmount = 0.09f;
}
}

//==================================================================================================
MasterPanelSelButton3::MasterPanelSelButton3()
{
    const char* texts[] = { "MFX", "DELAY", "REVERB" };
    const char* tips[] = { "Opens the Master FX", "Opens the Send FX1(Delay) Panel", "Opens the Send FX2(Reverb) Panel" };
    for (int i = 0; i < 3; ++i)
    {
        auto& b = pageButtons[i];
        setUpToggleButton (b, texts[i], 0.62f, 2.0f, palette->selectorOn, palette->selectorOff, palette->selectorTextOn,
                           palette->selectorTextOff, *this);
        master_panel::styleSelectorButton (b, *palette, look.get());
        b.getProperties().set ("index", i);
        b.setTooltip (tips[i]);
        b.onClick = [this, i] { selectPage (i); };
    }
}

// The buttons drop the look first, because JUCE requires that no component still refers to a look
// when that look is destroyed.
MasterPanelSelButton3::~MasterPanelSelButton3()
{
    for (auto& b : pageButtons)
        b.setLookAndFeel (nullptr);
}

void MasterPanelSelButton3::resized()
{
    // The fractions add up to the full height: a margin of 0.1, three buttons of 0.2 with two gaps
    // of 0.1 between them, and a margin of 0.1. At height 101, a is 100, so the buttons are 20
    // high and start at 10, 40 and 70 (10.5, 40.5 and 70.5 rounded to even).
    const double a = juce::jmax (getHeight() - 1, 0), b = 0.2 * a, g = 0.1 * a;
    for (int k = 0; k < 3; ++k)
        pageButtons[k].setBounds (0, master_panel::nearest (0.5 + 0.1 * a + k * (b + g)),
                                  master_panel::nearest (juce::jmax (getWidth() - 1, 0)), master_panel::nearest (b));
}

void MasterPanelSelButton3::selectPage (int i)
{
    // A page's button stays lit for 200 ms after the page closes (the frame's timer i).
    auto* frame = findParentComponentOfClass<MasterPanel2>();
    // Without a frame there is no timer to consult, so the button's own toggle state decides. A
    // click that does not count as opening ends here and leaves the other buttons alone.
    if (! (frame != nullptr ? clickOpensAgain (pageButtons[i], *frame, i) : pageButtons[i].getToggleState()))
        return;
    // The three buttons act as a radio group by hand. The changes are silent, so they do not run
    // the other buttons' click handlers and re-enter this method.
    for (int k = 0; k < 3; ++k)
        if (k != i)
            pageButtons[k].setToggleState (false, juce::dontSendNotification);
    // A page that cannot open leaves no button on.
    if (frame == nullptr || ! frame->openPage (i))
        pageButtons[i].setToggleState (false, juce::dontSendNotification);
}

//==================================================================================================
MixerUnitPanel::MixerUnitPanel (juce::AudioProcessorValueTreeState& parameters) : MixerUnitPanel (&parameters, 0, false) {}

// The track number is clamped, so 20 becomes 15 and -1 becomes 0. The null parameter state is what
// leaves mute, solo and volume without attachments.
MixerUnitPanel::MixerUnitPanel (int gridTrack) : MixerUnitPanel (nullptr, juce::jlimit (0, 15, gridTrack), true) {}

MixerUnitPanel::MixerUnitPanel (juce::AudioProcessorValueTreeState* parameters, int track, bool isGridStrip)
    : trackIndex (track), gridStrip (isGridStrip)
{
    const auto& p = *palette;
    auto styleStripButton = [&] (AniButton& b, const juce::String& text, float fontSize, const char* outline)
    {
        setUpToggleButton (b, text, fontSize, 2.0f, p.selectorOn, p.selectorOff, p.selectorTextOn, p.selectorTextOff, *this);
        master_panel::styleSelectorButton (b, p, buttonLook.get());
        b.getProperties().set ("outlinecolor", outline);
    };
    styleStripButton (trackButton, {}, 0.8f, "ff505050");
    trackButton.onClick = [this] { trackButtonClicked(); };

    const juce::String ids[] = { StateKeys::Param::trackSetting (trackIndex, 'a'), StateKeys::Param::trackSetting (trackIndex, 'b') };
    AniButton* toggles[] = { &muteButton, &soloButton };
    for (int i = 0; i < 2; ++i)
    {
        styleStripButton (*toggles[i], i == 0 ? "M" : "S", 0.9f, "ff606060");
        toggles[i]->setTooltip (i == 0 ? "Mute" : "Solo");
        // An unknown ID also yields a null parameter; the button then stays unattached and toggles
        // on its own without reaching the host.
        if (auto* parameter = parameters != nullptr ? parameters->getParameter (ids[i]) : nullptr)
            buttonAttachments[(size_t) i] = std::make_unique<juce::ButtonParameterAttachment> (*parameter, *toggles[i]);
    }

    for (auto* label : { &panLabel, &volumeLabel })
    {
        setUpPanelLabel (*label, label == &panLabel ? "Pan" : "Volume", juce::Colour (0xffd0d0d0), 1.1f, "Medium",
                         juce::Justification::centredLeft, *this);
        label->setLookAndFeel (&labelLook.get());
    }

    for (auto* s : { &panSlider, &volumeSlider })
        setupValueSlider (*s, {}, p.valueFill, juce::Colour (0xff505050), 0.71f, *this);

    // The else branch is taken for a missing state and equally for a state that has no parameter
    // with this ID, so the fader has a range and a text in every case.
    if (auto* parameter = parameters != nullptr ? parameters->getParameter (StateKeys::Param::trackVolume (trackIndex)) : nullptr)
        volumeAttachment = std::make_unique<juce::SliderParameterAttachment> (*parameter, volumeSlider);
    else
    {
        // A grid strip drives no host parameter: it shows a track fader at its default level.
        volumeSlider.setRange (0.0, 1.0);
        // Set before the value, so that the text made for 0.7 already goes through it.
        volumeSlider.textFromValueFunction = [] (double v) { return ParamTexts::trackVolumeText ((float) v, 0); };
        volumeSlider.setValue (0.7, juce::dontSendNotification);
        volumeSlider.setDoubleClickReturnValue (true, 0.7);
    }
    volumeSlider.setSliderStyle (juce::Slider::LinearVertical);
    volumeSlider.setLookAndFeel (&faderLook.get());
    // The box is read-only. Its 100 by 10 size is provisional: resized() replaces it with one
    // derived from the strip's size.
    volumeSlider.setTextBoxStyle (juce::Slider::TextBoxBelow, true, 100, 10);
    // A drag moves the fader from its current level, so a click on the track does not make the
    // volume jump to the mouse.
    volumeSlider.setSliderSnapsToMousePosition (false);
    volumeSlider.setTooltip ("Sets the track volume");

    panSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    panSlider.setLookAndFeel (&panLook.get());
    panSlider.setSliderSnapsToMousePosition (false);
    panSlider.setPopupMenuEnabled (true);
    panSlider.setTooltip ("Sets the track pan");
    panSlider.setRange (0.0, 1.0);
    // The centre position, and the same 0.5 that setStateTree passes as the default when it binds
    // the slider. A grid strip keeps this local value, since its pan is not bound.
    panSlider.setValue (0.5, juce::dontSendNotification);
}

// The attachments are listeners on the fader and the buttons, so they are released while those
// controls still exist. The looks are detached after that.
MixerUnitPanel::~MixerUnitPanel()
{
    volumeAttachment.reset();
    for (auto& a : buttonAttachments)
        a.reset();
    for (juce::Component* c : std::initializer_list<juce::Component*> { &panLabel, &volumeLabel, &panSlider, &volumeSlider, &trackButton,
                                                                        &muteButton, &soloButton })
        c->setLookAndFeel (nullptr);
}

void MixerUnitPanel::setStateTree (juce::ValueTree root)
{
    stateTree = root;
    using namespace StateKeys;
    // A lookup in an invalid tree gives another invalid tree, so the chain needs no test at each
    // level; one isValid() on the result covers a missing root, grid node or track record.
    const auto trackRecord =
        root.getChildWithName (Node::grid).getChildWithName (Node::gridTrackSettings).getChildWithName (Node::gridTrack (trackIndex));
    trackButton.setButtonText (trackRecord.isValid()
                                   ? trackRecord.getProperty (Grid::trackName, Grid::trackNameDefault (trackIndex)).toString()
                                   : Grid::trackNameDefault (gridStrip ? trackIndex : 0));
    // A grid strip stops after its name: its edit switch and pan are not bound to the step tree.
    if (gridStrip)
        return;

    auto tree = root.getChildWithName (Node::stepMode);
    if (tree.isValid())
    {
        StepBinding::bindButton (tree, Track::editSwitch (trackIndex), false, trackButton);
        StepBinding::bindSlider (tree, Lane::base (trackIndex, Lane::pan), 0.5, { 0.0, 1.0, 0.0, 1.0 }, panSlider);
    }
    for (auto* s : { &panSlider, &volumeSlider })
        s->getProperties().set ("biflag", 1);
    refreshPanLaneState();
}

void MixerUnitPanel::refreshPanLaneState()
{
    if (gridStrip)
        return;
    const auto tree = stateTree.getChildWithName (StateKeys::Node::stepMode);
    // A missing property or tree reads as 0, which keeps the slider visible. From 1 upwards the
    // pan is set per step, so the strip's single pan slider is hidden.
    const int perStep = TreeRead::varInt (tree, StateKeys::Lane::stepControl (trackIndex, StateKeys::Lane::pan), 0);
    panSlider.setVisible (perStep < 1);
}

void MixerUnitPanel::trackButtonClicked()
{
    if (! stateTree.isValid())
        return;
    // The click has already flipped the button, so this is the new state: switching on selects
    // this track, switching off passes -1 to the page. The grid page below gets the track number
    // in both cases.
    const bool on = trackButton.getToggleState();
    if (auto* page = findParentComponentOfClass<StepMode_MainPanel>())
        page->selectTrack (on ? trackIndex : -1, false);
    // On a grid page the strip focuses its track in the track column; the step editor has none.
    if (auto* gridPage = findParentComponentOfClass<GridPageLink>())
        gridPage->setColumnFocusedTrack (trackIndex);
}

void MixerUnitPanel::resized()
{
    // The strip is cut from the bottom up, each share taken from what is left. With H = 500 the
    // track button gets 51, mute and solo a band of about 76, the fader about 317, and the pan
    // slider nearly all of the remaining 56. Changing one share therefore moves everything above
    // it.
    const float W = (float) juce::jmax (getWidth() - 1, 0), H = (float) juce::jmax (getHeight() - 1, 0);
    const float a = juce::jmin (H, 0.102f * H);
    trackButton.setBounds (juce::Rectangle<float> (0.0f, H + 0.5f - a, W, a).toNearestInt());

    const float R = H - a, b = juce::jmin (R, 0.17f * R), half = juce::jmin (W, 0.5f * W);
    const float top = R + 0.5f - b;
    muteButton.setBounds (juce::Rectangle<float> (0.1f * half, top + 0.23f * b, 0.8f * half, 0.54f * b).toNearestInt());
    soloButton.setBounds (juce::Rectangle<float> (half + 0.1f * half, top + 0.23f * b, 0.8f * half, 0.54f * b).toNearestInt());

    const float r = R - b, d = juce::jmin (r, 0.85f * r);
    volumeSlider.setBounds (juce::Rectangle<float> (0.0f, r + 0.5f - d, W, d).toNearestInt());
    // The text box follows the fader: a fader about 317 high gets a box 50 high, cut down to a
    // whole number.
    volumeSlider.setTextBoxStyle (juce::Slider::TextBoxBelow, true, (int) (0.9f * W), (int) (0.16f * d));

    panSlider.setBounds (juce::Rectangle<float> (0.0f, 0.0f, W, juce::jmin (r - d, 0.99f * (r - d))).toNearestInt());
    panSlider.setMouseCursor (juce::MouseCursor::NormalCursor);
}

//==================================================================================================
MixerPanel2::MixerPanel2 (juce::AudioProcessorValueTreeState& parameters) : strip (parameters)
{
    addAndMakeVisible (strip);
    addAndMakeVisible (divider);
    divider.setFill (juce::Colour (0xff707070));
    // The divider lies above the strip because it was added later; without this it could take
    // clicks meant for the strip's controls.
    divider.setInterceptsMouseClicks (false, false);
}

void MixerPanel2::resized()
{
    const float W = (float) juce::jmax (getWidth() - 1, 0), H = (float) juce::jmax (getHeight() - 1, 0);
    // Five columns of a fifth each fill the width, so x0 comes to about 0.5. The strip sits in the
    // first column with 64 pixels kept free on either side: W = 1000 gives a column of 200 and a
    // strip 72 wide. Up to W = 640 nothing is left and the strip's width is zero.
    const float c = 0.2f * W, x0 = (W - 5.0f * c) / 2.0f + 0.5f;
    strip.setBounds (juce::roundToInt (x0 + 64.0f), 1, juce::roundToInt (juce::jmax (c - 128.0f, 0.0f)),
                     juce::roundToInt (juce::jmax (H - 1.0f, 0.0f)));

    juce::Path lines;
    lines.addRectangle (x0, 0.5f, 0.5f, H);
    lines.addRectangle (x0 + c, 0.5f, 0.5f, H);
    divider.setPath (lines);
}

//==================================================================================================
MasterPanel2::MasterPanel2 (juce::AudioProcessorValueTreeState& state, MasterData* model, const LanePanelFactory& pages)
    : mixer (state), masterData (model), parameters (state), lanePanels (pages)
{
    addAndMakeVisible (selector);
    pageTabs.setOutline (0);
    pageTabs.setTabBarDepth (0);
    // The false keeps ownership here: the mixer is a member, so the tab component must not delete
    // it.
    pageTabs.addTab ("MIXER", juce::Colours::transparentBlack, &mixer, false);
    addAndMakeVisible (pageTabs);
}

MasterPanel2::~MasterPanel2()
{
    // Timers stop first, so that no callback reaches the selector during teardown.
    for (int i = 0; i < 3; ++i)
        stopTimer (i);
    // A host may close the editor while a page is open: the page's attachments must not outlive it.
    closePage();
    stateTree = {};
}

void MasterPanel2::resized()
{
    const double W = juce::jmax (getWidth() - 2, 0), H = juce::jmax (getHeight() - 2, 0);
    const double column = juce::jmin (W, 80.0);
    selector.setBounds (1, master_panel::nearest (1.0 + 0.15 * H), master_panel::nearest (column), master_panel::nearest (0.7 * H));

    // The button column takes up to 80 pixels and the gap 15 % of it. At a panel width of 1002, W
    // is 1000, the gap 12, and the mixer starts at 93 with a width of 908.
    const double rest = W - column, gap = juce::jmin (rest, 0.15 * column);
    if (pageTabs.getTabBarDepth() != 0)
        pageTabs.setTabBarDepth (0);
    pageTabs.setBounds (master_panel::nearest (1.0 + column + gap), 1, master_panel::nearest (rest - gap), master_panel::nearest (H));

    const int sw = selector.getWidth(), sh = selector.getHeight(), third = (int) (sh * 0.333333);
    for (int i = 0, y = 0, r = sh; i < 3; ++i)
    {
        // Each third is shortened by 28 at both ends, and jmax keeps a low third from going
        // negative. A selector of 80 by 300 gives thirds of 99 (99.9999 cut down) and areas 16
        // wide and 43 high at y = 28, 127 and 226. openPage reads these when it opens a page, so a
        // box already open does not follow a resize.
        const int h = juce::jmin (r, third);
        anchorAreas[(size_t) i] = { (int) (0.8 * sw), 28 + y, sw - (int) (0.8 * sw), juce::jmax (h - 56, 0) };
        y += h;
        r -= h;
    }
}

void MasterPanel2::setStateTree (juce::ValueTree root)
{
    stateTree = root;
    mixer.setStateTree (root);
    // A send page open through a restore: its knobs bound the replaced tree.
    if (openContent != nullptr)
        lanePanels.rebindMasterPage (*openContent, stateTree);
}

bool MasterPanel2::openPage (int page)
{
    // Every false return comes before closePage(), so a failed request leaves a page that is
    // already open in place.
    auto* editor = findCalloutParent (*this);
    if (editor == nullptr || findParentComponentOfClass<StepMode_MainPanel>() == nullptr)
        return false;

    auto content = lanePanels.createMasterPage (page, parameters, masterData, this, stateTree);
    if (content == nullptr)
        return false;

    // Sized before the box is made, because the call-out box fits itself around its content's
    // size.
    content->setSize ((int) (0.85 * getWidth()), (int) (0.91 * getHeight()));
    addAndMakeVisible (anchor);
    anchor.setBounds (anchorAreas[(size_t) page]);
    anchor.setInterceptsMouseClicks (false, false);
    // The box is a child of the editor, so the anchor's rectangle is converted to the editor's
    // coordinates.
    const auto area = editor->getLocalArea (&anchor, anchor.getLocalBounds());

    // A modal box that a click outside dismisses; the page goes with it.
    closePage();
    openContent = std::move (content);
    openBox = std::make_unique<juce::CallOutBox> (*openContent, area, editor);
    openBox->setColour (juce::BubbleComponent::backgroundColourId, palette->backgroundLift9);
    openBox->setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xff808080));
    // JUCE runs modal callbacks asynchronously, possibly after this panel is gone, hence the
    // SafePointer. The box is not set to delete itself on dismissal; openBox owns it and
    // closePage() destroys it.
    openBox->enterModalState (true, juce::ModalCallbackFunction::create (
                                        [safe = SafePointer<MasterPanel2> (this)] (int)
                                        {
                                            if (safe != nullptr)
                                                safe->closePage();
                                        }));
    return true;
}

void MasterPanel2::closePage()
{
    // The box goes first because it holds a reference to the content. With nothing open both
    // resets do nothing, so the method can be called at any time.
    openBox.reset();
    openContent.reset();
}

void MasterPanel2::handleCommandMessage (int commandId)
{
    // The offset from the first ID is the page number and also the timer number. A second message
    // for the same page restarts its 200 ms.
    if (commandId >= PanelCommands::firstMasterPageClosed && commandId <= PanelCommands::lastMasterPageClosed)
        startTimer (commandId - PanelCommands::firstMasterPageClosed, 200);
}

void MasterPanel2::timerCallback (int timerId)
{
    // JUCE timers repeat, so stopping it here makes it fire once. The button is then cleared
    // silently, without running its click handler.
    stopTimer (timerId);
    if (timerId >= 0 && timerId < 3)
        selector.pageButtons[timerId].setToggleState (false, juce::dontSendNotification);
}
