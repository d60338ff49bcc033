/*
 * Builds the two send effect pages, delay and reverb, each with an effect panel in its left half
 * and a send level panel in its right half. Effect controls are bound to plug-in parameters while
 * they are constructed, and the panels own those attachments. The step mode send knobs are bound
 * to the state tree instead, so they wait until setStateTree hands one over. A concrete page
 * constructs the shared base first, then its own effect panel, and passes that panel to showEffect
 * from the constructor body. On the way out, panels drop their attachments before releasing the
 * looks, and the page posts its close command to its owner.
 */
#include "gui/lanes/SendFxPanels.h"

#include "core/EditorCommands.h"
#include "gui/step/StepKit.h"
#include "model/StateKeys.h"

namespace send_fx_panels
{
using namespace MasterPagePieces;

/** A rotary knob of the send pages: arc from 1.25 pi to 2.75 pi, name drawn by the look. */
static void setUpSendKnob (AniSlider& knob, const juce::String& name, juce::LookAndFeel& look, juce::Component& parent)
{
    parent.addAndMakeVisible (knob);
    knob.setName (name);
    knob.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    knob.getProperties().set (ZvStyle::fontfaceKey, "Medium");
    knob.getProperties().set (ZvStyle::fontsizeKey, 0.8);
    // The sweep is 1.5 pi, or 270 degrees, and its middle is 2 pi, so a half-way value points
    // straight up. The final true makes the knob stop at its ends instead of wrapping round.
    knob.setRotaryParameters (1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi, true);
    knob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffd0d0d0));
    knob.setColour (juce::Slider::thumbColourId, juce::Colour (0xff909090));
    knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff707070));
    knob.setTextBoxStyle (juce::Slider::NoTextBox, true, 40, 20);
    // The knob does not take ownership of the look, so the look has to exist for as long as the
    // knob refers to it.
    knob.setLookAndFeel (&look);
}

/** An effect knob: a send knob with a read-only value box below, bound to its parameter. */
static std::unique_ptr<SliderAttachment> setUpEffectKnob (AniSlider& knob, const juce::String& name, const juce::String& tooltip,
                                                          juce::LookAndFeel& look, juce::Component& parent,
                                                          juce::AudioProcessorValueTreeState& state, const juce::String& id)
{
    setUpSendKnob (knob, name, look, parent);
    // Has to follow setUpSendKnob, which turns the text box off. The 40 x 20 size holds until
    // placeKnob is called with sizeTextBox set.
    knob.setTextBoxStyle (juce::Slider::TextBoxBelow, true, 40, 20);
    knob.setTooltip (tooltip);
    // The caller has to keep the returned attachment: the link between knob and parameter ends
    // when it is destroyed, and it must go before the knob does.
    return attach (state, id, knob);
}

/** A knob in its cell, inset by 5 % of the cell height, with a value box of 0.8 x 0.25 cell. */
static void placeKnob (juce::Slider& knob, juce::Rectangle<float> cell, bool sizeTextBox)
{
    // The inset comes from the height on all four sides, and one more pixel goes left and right. A
    // 60 x 100 cell at the origin gives e = 5, a 50 x 90 rectangle at (5, 5), and a knob 48 wide
    // and 90 high at x = 6.
    const float e = 0.05f * cell.getHeight();
    const auto r = cell.reduced (e).toNearestInt();
    knob.setBounds (r.getX() + 1, r.getY(), juce::jmax (r.getWidth() - 2, 0), juce::jmax (r.getHeight(), 0));
    // With false, the knob keeps the text box it already has.
    if (sizeTextBox)
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, true, (int) (0.8f * cell.getWidth()), (int) (0.25f * cell.getHeight()));
}

/** The darker rounded backgrounds behind bottom-row cells 0-1 and 3-4. */
static juce::Path pairBackgrounds (float x0, float columnWidth, float y, float rowHeight)
{
    // Column 2 stays bare between the pairs. With x0 = 100 and columns 50 wide, the backgrounds
    // run from 100 to 200 and from 250 to 350.
    juce::Path p;
    p.addRoundedRectangle (x0, y, 2.0f * columnWidth, rowHeight, 2.0f);
    p.addRoundedRectangle (x0 + 3.0f * columnWidth, y, 2.0f * columnWidth, rowHeight, 2.0f);
    return p;
}

/** The caption column: 16 % of the height wide. Returns its width. */
static float layOutCaption (juce::Label& caption, float w, float h)
{
    // The limit to w keeps the space left for the caller from going negative in a panel that is
    // narrow for its height. The width is returned unrounded, although the label itself sits on
    // whole pixels.
    const float captionW = juce::jmin (w, 0.16f * h);
    caption.setBounds (juce::Rectangle<float> (0.0f, 0.0f, captionW, h).toNearestInt());
    return captionW;
}
}

namespace sfx = send_fx_panels;

//==================================================================================================
SendFxCtrlPanel::SendFxCtrlPanel (juce::AudioProcessorValueTreeState&, bool delay, bool step) : isDelay (delay), stepMode (step)
{
    addAndMakeVisible (captionLabel);
    captionLabel.setText ("SEND LEVELS", juce::dontSendNotification);
    captionLabel.setJustificationType (juce::Justification::centred);
    captionLabel.setEditable (false, false, false);
    captionLabel.setColour (juce::Label::textColourId, juce::Colour (0xffc0c0c0));
    captionLabel.setColour (juce::Label::backgroundColourId, juce::Colour (0xff606060));
    captionLabel.getProperties().set (ZvStyle::fontsizeKey, 0.75);
    captionLabel.getProperties().set (ZvStyle::fontfaceKey, "Medium");
    captionLabel.setLookAndFeel (&captionLook.get());

    // Step mode has one knob per unit, grid mode one per track. Knobs beyond the count get no
    // set-up and are not added to the panel.
    const int count = stepMode ? 5 : 16;
    for (int k = 0; k < count; ++k)
    {
        auto& knob = sendKnobs[(size_t) k];
        // The name is left empty because refreshTrackNames fills it in at the end of the
        // constructor.
        sfx::setUpSendKnob (knob, {}, knobLook.get(), *this);
        knob.setRange (0.0, 1.0);
        knob.setTooltip ("Sets the track send level");
    }
    refreshTrackNames();
}

SendFxCtrlPanel::~SendFxCtrlPanel()
{
    MasterPagePieces::releaseLooks (*this);
}

// The same unit number leads to a different key on the delay page and on the reverb page, so the
// two levels are stored apart.
juce::Identifier SendFxCtrlPanel::sendKey (int unit) const
{
    return StateKeys::Lane::base (unit, isDelay ? StateKeys::Lane::sendDelay : StateKeys::Lane::sendReverb);
}

// A ValueTree is a reference to shared data, so the panel works on the caller's tree and not on a
// copy. Without a step mode node, nothing is bound and the names are still refreshed.
void SendFxCtrlPanel::setStateTree (juce::ValueTree root)
{
    stateTree = root;
    auto tree = root.getChildWithName (StateKeys::Node::stepMode);
    if (stepMode && tree.isValid())
        for (int k = 0; k < 5; ++k)
        {
            auto& knob = sendKnobs[(size_t) k];
            StepBinding::bindSlider (tree, sendKey (k), 0.0, { 0.0, 1.0, 0.0, 1.0 }, knob);
            // Shows the level as a whole percentage, cut off and not rounded: 0.756 gives 75.
            knob.textFromValueFunction = [] (double v) { return juce::String ((int) (100.0 * v)); };
            // Assigning the text function does not redraw the slider by itself.
            knob.repaint();
        }
    refreshTrackNames();
}

void SendFxCtrlPanel::refreshTrackNames()
{
    using namespace StateKeys;
    // Looking up a child of an invalid tree gives another invalid tree, and reading a property
    // from that gives the default. The constructor's call therefore works before there is a state
    // tree and yields the default names. The names come from the grid's tracks in step mode too.
    const auto tracks = stateTree.getChildWithName (Node::grid).getChildWithName (Node::gridTrackSettings);
    for (int t = 0; t < 16; ++t)
        sendKnobs[(size_t) t].setName (
            tracks.getChildWithName (Node::gridTrack (t)).getProperty (Grid::trackName, Grid::trackNameDefault (t)).toString());
}

void SendFxCtrlPanel::resized()
{
    const float w = (float) juce::jmax (getWidth() - 1, 0), h = (float) juce::jmax (getHeight() - 1, 0);
    const float captionW = sfx::layOutCaption (captionLabel, w, h);
    const float rest = w - captionW, m = 0.018f * rest, h2 = juce::jmax (h - 2.0f, 0.0f);
    float inner = juce::jmax (rest - 2.0f * m, 0.0f);
    // The gap is capped at the width that remains, so inner cannot drop below zero. For a panel of
    // 501 x 101, the caption takes 16, x0 comes to about 30.1 and inner to about 461.7. The knob
    // then lies at x = 34, 84 wide and 26 high. At a panel height of 75 or less its height is 0.
    const float gap = juce::jmin (inner, 0.05f * h2), x0 = captionW + 0.5f + m + gap;
    inner -= gap;
    // One unit plays in this edition: only its knob is laid out.
    sendKnobs[0].setBounds (juce::roundToInt (x0) + 4, 38, juce::jmax (juce::roundToInt (0.2f * inner) - 8, 0),
                            juce::jmax (juce::roundToInt (h2) - 72, 0));
}

//==================================================================================================
DelayPanel::DelayPanel (juce::AudioProcessorValueTreeState& state, bool stepMode)
{
    using namespace MasterPagePieces;
    // Each control is known by one letter, and stepMode selects which set of parameters that
    // letter refers to.
    auto id = [stepMode] (char field) { return StateKeys::Param::sendDelay (stepMode, field); };
    setUpCaption (captionLabel, "DELAY", 0.8f, captionLook.get(), *this);

    setUpPowerButton (powerButton, "Delay FX on/off", powerLook.get(), *this);
    // Slot 3 is used because the toggle buttons' loop below fills slots 0 to 2 by index.
    buttonAttachments[3] = attach (state, id ('a'), powerButton);

    struct KnobRow
    {
        const char* name;
        char field;
        const char* tip;
    };
    // The row order is fixed by index elsewhere: resized places knobs by number, and applySyncMode
    // swaps rows 0 and 1, the two "Time" knobs. The letters do not run in step with the rows (row
    // 8 is 'l', after 'm' and 'n'), so each row carries its own.
    static const KnobRow knobs[] = {
        { "Time", 'f', "Sets the delay time" },
        { "Time", 'g', "Sets the delay time" },
        { "L-R Ofst", 'h', "Adjusts the delay time offset between left and right" },
        { "FB", 'i', "Sets the feedback level" },
        { "HP", 'j', "Sets the cutoff frequency of the highpass filter" },
        { "LP", 'k', "Sets the cutoff frequency of the lowpass filter" },
        { "Mod Rate", 'm', "Sets the modulation speed" },
        { "Mod Dep", 'n', "Sets the modulation depth" },
        { "Drive", 'l', "Sets the drive amount" },
        { "Duck Sens", 'o', "The higher this value, the ducking will occur at a low threshold level" },
        { "Duck Rel", 'p', "Sets the time it takes the ducking signal to return to initial value" },
    };
    for (size_t i = 0; i < delayKnobs.size(); ++i)
        knobAttachments[i] =
            sfx::setUpEffectKnob (delayKnobs[i], knobs[i].name, knobs[i].tip, knobLook.get(), *this, state, id (knobs[i].field));
    delayKnobs[2].getProperties().set ("center", 1);
    delayKnobs[1].setVisible (false);

    const char* texts[] = { "Sync", "Ppng", "Rev" };
    const char fields[] = { 'b', 'd', 'e' };
    const char* tips[] = { "With on, delay time sync to the host bpm", "With on, the delayed signal jumps from the left to right", "" };
    for (size_t i = 0; i < toggleButtons.size(); ++i)
    {
        auto& b = toggleButtons[i];
        setUpToggleButton (b, texts[i], 0.99f, 2.0f, palette->selectorOn, palette->selectorOff, palette->selectorTextOn,
                           palette->selectorTextOff, *this);
        b.setLookAndFeel (&toggleLook.get());
        b.onColourBase = palette->selectorOn;
        b.offColourBase = palette->selectorOff;
        b.onFadeAmount = 0.2f;
        b.offFadeAmount = 0.09f;
        b.getProperties().set ("svg", 1);
        buttonAttachments[i] = attach (state, id (fields[i]), b);
        b.setTooltip (tips[i]);
    }
    // Set after the button's attachment is made, so the constructor's closing call to
    // applySyncMode is what brings the visibility in line with the starting state.
    toggleButtons[0].onClick = [this] { applySyncMode(); };

    addAndMakeVisible (syncKind);
    // The selector is attached only if the parameter exists in this mode's set.
    if (state.getParameter (id ('c')) != nullptr)
        syncKind.attachToParameter (state, id ('c'));

    addAndMakeVisible (groupBackground);
    groupBackground.setFill (palette->backgroundLift9.darker (0.3f));
    // Lets clicks pass through to what lies beneath the path's rectangle.
    groupBackground.setInterceptsMouseClicks (false, false);
    // The background is added after the knobs, so without this it would be painted over them.
    groupBackground.toBack();
    applySyncMode();
}

DelayPanel::~DelayPanel()
{
    // An attachment listens to its control and must be destroyed while that control still exists.
    // Resetting them here makes this independent of the order in which the members are declared.
    for (auto& a : knobAttachments)
        a.reset();
    for (auto& a : buttonAttachments)
        a.reset();
    MasterPagePieces::releaseLooks (*this);
}

void DelayPanel::applySyncMode()
{
    // Both time knobs occupy the same cell, so exactly one of them may be visible. The sync
    // selector appears together with knob 1.
    const bool syncOn = toggleButtons[0].getToggleState();
    syncKind.setVisible (syncOn);
    delayKnobs[1].setVisible (syncOn);
    delayKnobs[0].setVisible (! syncOn);
}

void DelayPanel::resized()
{
    const float W = (float) juce::jmax (getWidth() - 1, 0), H = (float) juce::jmax (getHeight() - 1, 0);
    const float t = sfx::layOutCaption (captionLabel, W, H);
    const float m = 0.02f * (W - t);
    const juce::Rectangle<float> R (0.5f + t + m, 1.5f, juce::jmax (W - t - 2.0f * m, 0.0f), juce::jmax (H - 2.0f, 0.0f));

    // The buttons' column is a tenth of the area. Its controls start 10 % in and take 92 % of the
    // remaining 90 %, with 4 % of that to either side.
    const float c = 0.1f * R.getWidth(), cw = 0.92f * 0.9f * c, cx = R.getX() + 0.1f * c + 0.04f * 0.9f * c;
    const float Hc = 0.8f * R.getHeight(), r = 0.17f * Hc, g = 0.099f * Hc;
    // Centres four rows and three gaps in the middle 80 % of the height: 4 x 0.17 + 3 x 0.099 =
    // 0.977, so 0.0115 of Hc is left above and below.
    const float y0 = 1.5f + 0.1f * R.getHeight() + (Hc - 4.0f * r - 3.0f * g) / 2.0f;
    toggleButtons[0].setBounds (juce::Rectangle<float> (cx, y0, cw, r).toNearestInt());
    // Raised by a quarter row and only 0.8 of a row high, so the selector sits closer to the sync
    // button it belongs to than to the button below.
    syncKind.setBounds (juce::Rectangle<float> (cx, y0 + r + g - 0.25f * r, cw, 0.8f * r).toNearestInt());
    toggleButtons[1].setBounds (juce::Rectangle<float> (cx, y0 + 2.0f * (r + g), cw, r).toNearestInt());

    const float rest = R.getWidth() - c, gap = juce::jmin (rest, juce::jmax (0.02f * rest, 1.0f));
    // Two rows of 49 % leave 2 % between them, as the bottom row is measured up from the lower
    // edge. With an area 198 high, each row is 97.02 and the space between is 3.96.
    const float kx = R.getX() + c + gap, K = rest - gap, kw = 0.2f * K, rh = 0.49f * R.getHeight();
    const float topY = 1.5f, bottomY = R.getBottom() - rh;
    // Knob 1 is missing here because it shares the first top cell with knob 0 and is placed after
    // the loop.
    const int top[] = { 0, 2, 3, 4, 5 }, bottom[] = { 6, 7, 8, 9, 10 };
    for (int col = 0; col < 5; ++col)
    {
        // Column 0 holds a time knob; both time knobs keep the 40 x 20 text box from their set-up.
        sfx::placeKnob (delayKnobs[(size_t) top[col]], { kx + (float) col * kw, topY, kw, rh }, col > 0);
        sfx::placeKnob (delayKnobs[(size_t) bottom[col]], { kx + (float) col * kw, bottomY, kw, rh }, true);
    }
    sfx::placeKnob (delayKnobs[1], { kx, topY, kw, rh }, false);
    // Backs the modulation pair (6, 7) and the ducking pair (9, 10); Drive, in the middle, has
    // none.
    groupBackground.setPath (sfx::pairBackgrounds (kx, kw, bottomY, rh));
}

//==================================================================================================
SendFxPage::SendFxPage (juce::AudioProcessorValueTreeState& state, bool isDelay, juce::Component* ownerComponent, bool stepMode,
                        int command)
    : sendPanel (state, isDelay, stepMode), owner (ownerComponent), closeCommand (command)
{}

// The command is queued, not run here, so the owner handles it after this destructor has returned.
// A page without an owner closes silently.
SendFxPage::~SendFxPage()
{
    if (owner != nullptr)
        owner->postCommandMessage (closeCommand);
}

// Stores a plain pointer without taking ownership; the effect panel belongs to the derived page.
// The base cannot do this in its own constructor, because that member does not exist yet.
void SendFxPage::showEffect (juce::Component& effectPanel)
{
    effect = &effectPanel;
    addAndMakeVisible (effectPanel);
    addAndMakeVisible (sendPanel);
}

void SendFxPage::resized()
{
    // The effect half, then the send half, each inset by 2 % of the height.
    const float w = (float) juce::jmax (getWidth() - 1, 0), h = (float) juce::jmax (getHeight() - 1, 0);
    // A page of 801 x 201 gives m = 4 and halves of 400, so each panel is 392 x 192.
    const float m = 0.02f * h, half = 0.5f * w;
    if (effect != nullptr)
        effect->setBounds (juce::Rectangle<float> (0.5f + m, 0.5f + m, juce::jmax (half - 2.0f * m, 0.0f), juce::jmax (h - 2.0f * m, 0.0f))
                               .toNearestInt());
    sendPanel.setBounds (
        juce::Rectangle<float> (half + 0.5f + m, 0.5f + m, juce::jmax (w - half - 2.0f * m, 0.0f), juce::jmax (h - 2.0f * m, 0.0f))
            .toNearestInt());
}

SendFxDelayPanel::SendFxDelayPanel (juce::AudioProcessorValueTreeState& state, MasterData*, juce::Component* ownerComponent, bool stepMode)
    : SendFxPage (state, true, ownerComponent, stepMode, PanelCommands::masterPageClosed (1)), delayPanel (state, stepMode)
{
    // Members are constructed after the base class, so delayPanel is first ready for use here.
    showEffect (delayPanel);
}

//==================================================================================================
ReverbPanel::ReverbPanel (juce::AudioProcessorValueTreeState& state, bool stepMode)
{
    using namespace MasterPagePieces;
    auto id = [stepMode] (char field) { return StateKeys::Param::sendReverb (stepMode, field); };
    setUpCaption (captionLabel, "REVERB", 0.8f, captionLook.get(), *this);

    // Added before the knobs, so it lies behind them without being sent to the back.
    addAndMakeVisible (groupBackground);
    groupBackground.setFill (palette->backgroundLift9.darker (0.3f));
    groupBackground.setInterceptsMouseClicks (false, false);

    struct KnobRow
    {
        const char* name;
        const char* tip;
    };
    // The row order is also the parameter order: row i is bound to the letter 'b' + i, so "Pre" is
    // 'b' and "Gain", row 7, is 'i'. Moving or inserting a row would bind the names that follow to
    // other parameters. Rows 0 to 4 form the upper line in resized, 5 to 9 the lower.
    static const KnobRow knobs[] = {
        { "Pre", "Sets the pre-delay time" },
        { "Damp", "Sets the hi damp factor, reduces the high-frequency in the reverb" },
        { "Decay", "Sets the decay time" },
        { "HP", "Sets the cutoff frequency of the highpass filter" },
        { "LP", "Sets the cutoff frequency of the lowpass filter" },
        { "Mod Rate", "Sets the modulation speed" },
        { "Mod Dep", "Sets the modulation depth" },
        { "Gain", "Sets the output gain" },
        { "Duck Sens", "The higher this value, the ducking will occur at a low threshold level" },
        { "Duck Rel", "Sets the time it takes the ducking signal to return to initial value" },
    };
    for (size_t i = 0; i < reverbKnobs.size(); ++i)
    {
        knobAttachments[i] =
            sfx::setUpEffectKnob (reverbKnobs[i], knobs[i].name, knobs[i].tip, knobLook.get(), *this, state, id ((char) ('b' + i)));
        reverbKnobs[i].setColour (juce::Label::textColourId, juce::Colour (0x70ffffff));
    }
    reverbKnobs[7].getProperties().set ("center", 1);

    setUpPowerButton (powerButton, "Reverb FX  on/off", powerLook.get(), *this);
    powerAttachment = attach (state, id ('a'), powerButton);
}

ReverbPanel::~ReverbPanel()
{
    // Same order as in the delay panel: attachments first, while their knobs and button still
    // exist, then the looks.
    for (auto& a : knobAttachments)
        a.reset();
    powerAttachment.reset();
    MasterPagePieces::releaseLooks (*this);
}

void ReverbPanel::resized()
{
    const float w = (float) juce::jmax (getWidth() - 1, 0), h = (float) juce::jmax (getHeight() - 1, 0);
    const float captionW = sfx::layOutCaption (captionLabel, w, h);
    const float rest = w - captionW, m = 0.02f * rest, a = juce::jmax (rest - 2.0f * m, 0.0f), g = 0.05f * a;
    // The padding before the first knob is 2 % of the width, at least one pixel, but no more than
    // there is.
    const float p = juce::jmin (a - 2.0f * g, juce::jmax (0.02f * (a - 2.0f * g), 1.0f));
    // For a panel of 401 x 201, x0 is about 63.9 and kw about 62.3. The five columns end at about
    // 375.5, which leaves m + g on the right.
    const float x0 = captionW + 0.5f + m + g + p, kw = 0.2f * (a - 2.0f * g - p);
    // The lower row is never taller than the upper one and is aligned to the bottom edge. For h =
    // 200 both rows are 97.02 high and y2 is 102.48.
    const float h2 = juce::jmax (h - 2.0f, 0.0f), r1 = 0.49f * h2, r2 = juce::jmin (h2 - r1, r1), y2 = 1.5f + h2 - r2;
    for (int col = 0; col < 5; ++col)
    {
        sfx::placeKnob (reverbKnobs[(size_t) col], { x0 + (float) col * kw, 1.5f, kw, r1 }, true);
        sfx::placeKnob (reverbKnobs[(size_t) col + 5], { x0 + (float) col * kw, y2, kw, r2 }, true);
    }
    // Uses the lower row's own cells, so the backgrounds follow knobs 5-6 and 8-9 at any size, and
    // "Gain" between them stays bare.
    groupBackground.setPath (sfx::pairBackgrounds (x0, kw, y2, r2));
}

//==================================================================================================
SendFxReverbPanel::SendFxReverbPanel (juce::AudioProcessorValueTreeState& state, MasterData*, juce::Component* ownerComponent,
                                      bool stepMode)
    : SendFxPage (state, false, ownerComponent, stepMode, PanelCommands::masterPageClosed (2)), reverbPanel (state, stepMode)
{
    // As on the delay page, the panel can be handed over only now. The false and the 2 given to
    // the base select the reverb's send keys and its own close command.
    showEffect (reverbPanel);
}
