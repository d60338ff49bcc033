/*
 * Builds the control panels of a grid track's modulation sources: LFO, 2D LFO, sample and hold,
 * and envelope. Each panel binds its switches and sliders to one-letter properties of the track's
 * source tree, and setStateTree can be called again to move them to another tree. A changed switch
 * comes back through valueChanged, which greys the panel out or in and swaps the rate controls,
 * while the displays are redrawn through short timers. Constructors make the children first, then
 * listen, then bind; destructors stop listening while the derived class's controls still exist.
 * All layouts start from the measures of frameFor, so the panels share one grid.
 */
#include "gui/dormant/ModSourceUnits.h"

#include "core/EditorCommands.h"
#include "gui/dormant/GridPageKit.h"
#include "gui/dormant/IndexButtonRow.h"
#include "model/MasterData.h"
#include "model/StateKeys.h"

#include <cmath>

namespace mod_source_units
{
const juce::Colour titleOn { 0xffc0c0c0 }, titleOff { 0xff707070 };
const juce::Colour lfoColour { 0xffe0a040 }, twoDColour { 0xff40c0e0 }, sahColour { 0xffa080ff }, envColour { 0xff60d080 };

/** The source identifier `stem` + (slot + 1) and its short label. */
static juce::String sourceId (const juce::String& stem, int slot)
{
    // The slot is clamped first, so stem "lfo" gives "lfo1" for slot 0 and "lfo2" for slot 1 or
    // anything above.
    return stem + juce::String (juce::jlimit (0, 1, slot) + 1);
}

// Goes from identifier to source and from source to label, through a table that is shared by all
// holders of the pointer.
static juce::String labelOf (const juce::String& id)
{
    const juce::SharedResourcePointer<ModSourceNameTable> names;
    return names->labelOf (names->sourceOf (id));
}

static juce::String percent (double v)
{
    // Rounds to whole percent: 0.256 reads "26%".
    return juce::String (juce::roundToInt (100.0 * v)) + "%";
}

/** The envelope's time curve (the envelope engine's): 0..1 to a share of the longest time. */
static double envelopeCurve (double v)
{
    // Exponential, so small values get fine steps: 0 gives 0, 1 gives 1, and 0.5 gives (17.32 - 1)
    // / 299, about 0.055. The clamp keeps an out-of-range value within the longest time.
    return (std::pow (300.0, juce::jlimit (0.0, 1.0, v)) - 1.0) / 299.0;
}

static juce::String milliseconds (double ms)
{
    // Short times keep one decimal, as in "28.2 ms"; from 100 ms on the decimal is dropped.
    return ms < 100.0 ? juce::String (ms, 1) + " ms" : juce::String (juce::roundToInt (ms)) + " ms";
}

static void setBounds (juce::Component& c, float x, float y, float w, float h)
{
    GridPages::setBoundsRounded (c, x, y, w, h);
}

/** A display's timers follow what it shows, and its watch over whether it is shown (its timer 2,
    every 500 ms) runs while its source is on: a page shown or hidden by its tab container tells
    its displays nothing. */
static void watchWhileOn (ModSourceDisplayBase& display, bool on)
{
    // Callers enable or disable the display before coming here, so the timers are set from its new
    // state.
    display.updateTimerState();
    // A watch that already runs is left alone. The units come here after any switch change, and
    // starting the timer again would restart its 500 ms count each time.
    if (! on)
        display.stopTimer (ModDisplayTimer::showTimer);
    else if (! display.isTimerRunning (ModDisplayTimer::showTimer))
        display.startTimer (ModDisplayTimer::showTimer, 500);
}
}

namespace msu = mod_source_units;

//==================================================================================================
ModWaveformSelector::ModWaveformSelector (const juce::StringArray& names, float rowHeightShare)
    : numShapes (juce::jmin (names.size(), maximumShapes)), shapeNames (names), rowShare (rowHeightShare)
{
    const auto& p = *palette;
    // At most maximumShapes buttons are set up; surplus names stay in shapeNames but get no
    // button.
    for (int i = 0; i < numShapes; ++i)
    {
        auto& b = buttons[i];
        setUpSelectorButton (b, shapeNames[i], 0.7f, 2.0f, p.selectorOn, p.selectorOff, p.selectorTextOn, p.selectorTextOff, *this);
        b.setLookAndFeel (&look.get());
        b.addListener (this);
    }
    // One button is on from the start, in step with the slider's lowest value, even if no tree is
    // ever attached.
    buttons[0].setToggleState (true, juce::dontSendNotification);
    // The slider holds the choice as a whole number, 0 to numShapes - 1. It is what gets bound to
    // the tree; the buttons only mirror it.
    indexSlider.setRange (0.0, (double) (numShapes - 1), 1.0);
    IndexButtonRow::listenToSlider (*this, indexSlider);
}

// Undoes the listening and look-and-feel set up in the constructor while the slider and buttons
// are still alive.
ModWaveformSelector::~ModWaveformSelector()
{
    IndexButtonRow::release (*this, indexSlider, buttons);
}

void ModWaveformSelector::attachToTree (juce::ValueTree tree, const juce::Identifier& property)
{
    // The property is bound over the same range as the slider, so a stored index stands for the
    // button with that number.
    IndexButtonRow::attachToTree (*this, *binder, indexSlider, tree, property, 0.0, (double) (numShapes - 1));
}

void ModWaveformSelector::resized()
{
    const float w = (float) juce::jmax (getWidth() - 1, 0), h = (float) juce::jmax (getHeight() - 1, 0);
    // Rounds up, so an odd count leaves the right column one short. The buttons fill the left
    // column first: with eight shapes there are four rows, 0 to 3 on the left and 4 to 7 on the
    // right.
    const int rows = (numShapes + 1) / 2;
    // The block of rows is centred in the height. Four rows of 0.245 take 98% of it and leave 1%
    // above and below.
    const float rowHeight = rowShare * h, first = 0.5f + (h - (float) rows * rowHeight) / 2.0f;
    for (int i = 0; i < numShapes; ++i)
    {
        const int column = i / rows, row = i % rows;
        msu::setBounds (buttons[i], column == 0 ? 0.0f : 0.5f + 0.5f * w, first + (float) row * rowHeight, 0.5f * w, rowHeight);
    }
}

// Ignores which button was clicked and takes the first one that is on; if none is on, nothing
// changes.
void ModWaveformSelector::buttonClicked (juce::Button*)
{
    for (int i = 0; i < numShapes; ++i)
        if (buttons[i].getToggleState())
        {
            indexSlider.setValue (i, juce::sendNotificationSync);
            // Set here as well as in handleAsyncUpdate, so that getDisplaySettings returns the
            // clicked shape without waiting for the asynchronous update.
            currentIndex = i;
            return;
        }
}

// Brings the buttons in line with the slider, which may have been changed by the tree rather than
// by a click.
void ModWaveformSelector::handleAsyncUpdate()
{
    const int i = (int) indexSlider.getValue();
    // An index without a button leaves both the buttons and the current shape as they were.
    if (! juce::isPositiveAndBelow (i, numShapes))
        return;
    // No notification is sent, because buttonClicked would write the slider again.
    for (int j = 0; j < numShapes; ++j)
        buttons[j].setToggleState (j == i, juce::dontSendNotification);
    // Must come before the redraw request, since the LFO unit hands currentIndex to its display.
    currentIndex = i;
    askUnitForRedraw();
}

LFO_WaveformButton::LFO_WaveformButton() : ModWaveformSelector ({ "SIN", "TRI", "SAW", "EXP", "ZIG", "SQR", "ST3", "ST4" }, 0.245f) {}

void LFO_WaveformButton::askUnitForRedraw()
{
    // The selector knows its unit only through the component hierarchy; outside such a unit the
    // request is dropped.
    if (auto* unit = findParentComponentOfClass<LfoUnitPanel>())
        unit->requestDisplayRedraw();
}

TwoDLFO_WaveformButton::TwoDLFO_WaveformButton() : ModWaveformSelector ({ "FIG8", "AST", "TRI", "LOOP", "CIRC", "FLWR" }, 0.31f) {}

void TwoDLFO_WaveformButton::askUnitForRedraw()
{
    if (auto* unit = findParentComponentOfClass<TwoDLfoUnitPanel>())
        unit->requestDisplayRedraw();
}

//==================================================================================================
ModSourceUnitBase::ModSourceUnitBase (int trackIndex, int slotIndex, char source, const juce::String& title, juce::ValueTree root)
    : track (juce::jlimit (0, MasterData::numGridTracks - 1, trackIndex)), slot (juce::jlimit (0, 1, slotIndex)), sourceLetter (source),
      unitTree (GridPages::trackSources (root, trackIndex))
{
    // Uses the clamped slot, counted from one: slot 0 of the LFO is titled "LFO 1".
    setUpPanelLabel (titleLabel, title + " " + juce::String (slot + 1), msu::titleOff, 0.8f, "Medium", juce::Justification::centredLeft,
                     *this);
    titleLabel.setLookAndFeel (&plainLook.get());
    // Clicks on the title fall through to the panel behind it.
    titleLabel.setInterceptsMouseClicks (false, false);
    setUpSwitch (powerButton, "ON", "Switches the source on and off");
}

// Components must let go of a look-and-feel before it is destroyed. This covers only the controls
// owned here; derived classes release their own sliders and toggles, which are already gone when
// this runs.
ModSourceUnitBase::~ModSourceUnitBase()
{
    titleLabel.setLookAndFeel (nullptr);
    powerButton.setLookAndFeel (nullptr);
}

juce::Identifier ModSourceUnitBase::key (char field) const
{
    return StateKeys::Grid::sourceField (track, sourceLetter, field);
}

void ModSourceUnitBase::setUpSlider (AniSlider& slider, const juce::String& name)
{
    slider.setName (name);
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    // A provisional range; bindSlider later sets the real one for each slider.
    slider.setRange (0.0, 1.0);
    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffd0d0d0));
    slider.setLookAndFeel (&sliderLook.get());
    addAndMakeVisible (slider);
}

void ModSourceUnitBase::setUpSwitch (AniButton& button, const juce::String& text, const juce::String& tooltip)
{
    GridPages::setUpToggle (button, text, tooltip, *buttonLook, *this);
    button.getProperties().set (ZvStyle::fontsizeKey, 0.5);
}

void ModSourceUnitBase::bindSwitch (AniButton& button, char field, bool defaultOn)
{
    if (unitTree.isValid())
        binder->bindButton (unitTree, key (field), defaultOn, button);
}

void ModSourceUnitBase::bindSlider (AniSlider& slider, char field, double defaultValue, juce::NormalisableRange<double> range)
{
    // With a tree the binder ties the slider to the property. Without one the slider still gets
    // its range, default and double-click value, so the panel can be operated but stores nothing.
    if (unitTree.isValid())
    {
        binder->bindSlider (unitTree, key (field), defaultValue, range, slider);
        return;
    }
    slider.setNormalisableRange (range);
    // Silent, so that setting the default does not trigger onValueChange handlers.
    slider.setValue (defaultValue, juce::dontSendNotification);
    slider.setDoubleClickReturnValue (true, defaultValue);
}

void ModSourceUnitBase::bindSelector (ZvThreeWaySelector& selector, char field)
{
    if (! unitTree.isValid())
        return;
    // The three positions are stored as 0, 1 and 2, with 0 as the default.
    binder->bindSlider (unitTree, key (field), 0.0, { 0.0, 2.0, 1.0 }, selector.valueSlider);
    // Rebinding may add the selector again, which is harmless because a Value keeps each listener
    // once.
    selector.valueSlider.getValueObject().addListener (&selector);
    // Runs the selector's sync work directly after binding instead of waiting for its timer.
    selector.timerCallback (ZvThreeWaySelector::syncTimer);
}

juce::String ModSourceUnitBase::divisionText (double value, const ZvThreeWaySelector& clockType) const
{
    // The name depends on two controls: the slider gives the division and the clock type, held to
    // 0..2, its variant. A change of either one changes the text.
    return syncTable->divisionName (juce::roundToInt (value), juce::jlimit (0, 2, (int) clockType.valueSlider.getValue()));
}

juce::String ModSourceUnitBase::rateText (double value) const
{
    // The knob position is turned into a frequency by the sync table and held to 0.01..20 Hz.
    // Below 10 Hz two decimals are shown, as in "3.46 Hz", above that one, as in "12.3 Hz".
    const float hz = juce::jlimit (0.01f, 20.0f, syncTable->lookup (0, (float) value));
    return juce::String (hz, hz < 10.0f ? 2 : 1) + " Hz";
}

void ModSourceUnitBase::showPower (bool on)
{
    titleLabel.setColour (juce::Label::textColourId, on ? msu::titleOn : msu::titleOff);
}

void ModSourceUnitBase::handleCommandMessage (int commandId)
{
    // The refreshed slider is the synced rate, or Hold in the envelope unit. Its text is worked
    // out again even though its value has not changed.
    if (commandId == PanelCommands::refresh && refreshedSlider != nullptr)
    {
        refreshedSlider->updateText();
        refreshedSlider->repaint();
    }
}

// Works out the measures shared by all panels: a header row (yh, hh) over a body (yb, bh) in the
// left column, and a control row (yh, rh) over sliders (ys, sh) in the right one. Each gap is
// capped by the space that is left, so a tiny or empty panel gives zero sizes and not negative
// ones.
ModSourceUnitBase::Frame ModSourceUnitBase::frameFor (float leftShare) const
{
    Frame f;
    const float W = (float) juce::jmax (getWidth() - 1, 0), b = (float) juce::jmax (getHeight() - 1, 0);
    // The top margin is 6% of the height but at least one pixel. A height of 101 gives b = 100, t
    // = 6 and bp = 94, from which the row heights follow: hh = 12.2 and rh = 14.6.
    const float t = juce::jmin (b, juce::jmax (0.06f * b, 1.0f));
    f.bp = b - t;
    f.yh = 0.5f + t;
    f.hh = 0.13f * f.bp;
    const float gh = juce::jmin (f.bp - f.hh, 0.25f * f.hh);
    f.yb = f.yh + f.hh + gh;
    f.bh = f.bp - f.hh - gh;
    f.sg = juce::jmin (f.bh, juce::jmax (0.07f * f.bh, 1.0f));
    // Trims the right edge by a share of the height, not of the width, so the margin looks the
    // same in wide and narrow panels.
    f.ww = W - juce::jmin (W, 0.04f * f.bp);
    f.lc = leftShare * f.ww;
    // The column gap comes out of the right column only. With ww = 296, a left share of 0.4 and bp
    // = 94, the left column is 118.4 wide, the gap 7.5 and the right column 170.1.
    const float rcFull = f.ww - f.lc, g = juce::jmin (rcFull, juce::jmax (0.08f * f.bp, 1.0f));
    f.rc = rcFull - g;
    f.xr = 0.5f + f.lc + g;
    f.rh = 0.155f * f.bp;
    const float gs = juce::jmin (f.bp - f.rh, 0.16f * f.rh);
    f.ys = f.yh + f.rh + gs;
    f.sh = f.bp - f.rh - gs;
    return f;
}

// Places the power button at the left of the header and returns the horizontal span that title and
// source items may fill. usedShare is a share of what remains after the button and its gap, not of
// the whole column.
juce::Range<float> ModSourceUnitBase::layOutHeader (const Frame& f, float usedShare)
{
    const float x0 = 0.5f + 0.02f * f.lc, hw = 0.96f * f.lc;
    const float p = juce::jmin (hw, 1.1f * f.hh);
    msu::setBounds (powerButton, x0, f.yh, p, f.hh);
    const float gap = juce::jmin (hw - p, 0.6f * p);
    const float rest = hw - p - gap;
    return { x0 + p + gap, x0 + p + gap + usedShare * rest };
}

void ModSourceUnitBase::placeSlider (juce::Component& slider, const Frame& f, float columnX, float columnWidth)
{
    // Leaves a tenth of the column free on each side. Vertically the slider starts at 14.5% of the
    // area and takes 81%, which leaves 4.5% below it.
    msu::setBounds (slider, columnX + 0.1f * columnWidth, f.ys + 0.1f * f.sh + 0.045f * f.sh, 0.8f * columnWidth, 0.81f * f.sh);
}

std::array<juce::Rectangle<float>, 4> ModSourceUnitBase::toggleSlots (float x, float T, float y, float h)
{
    // The first fifth of the width stays empty to set the toggles apart from the clock type. Four
    // slots and three spaces take 4 * 0.19 + 3 * 0.05 = 0.91 of the rest and are centred in it:
    // for T = 100 they run from x + 23.6 to x + 96.4.
    const float v = 0.2f * T, U = T - v, tw = 0.19f * U, spacing = 0.05f * U;
    const float start = x + v + (U - 0.91f * U) / 2.0f;
    std::array<juce::Rectangle<float>, 4> slots;
    for (int i = 0; i < 4; ++i)
        slots[(size_t) i] = { start + (float) i * (tw + spacing), y, tw, h };
    return slots;
}

namespace mod_source_units
{
/** The control row of a unit with a sync switch: switch, clock type, and the width T left for
    the toggles from x. */
struct ControlRow
{
    float togglesX, togglesWidth;
};

static ControlRow layOutSyncRow (const ModSourceUnitBase::Frame& f, float ml, juce::Component& sync, juce::Component& clock)
{
    // Space is given out from left to right: the sync switch first, then the gap, then the clock
    // type. When the row is narrow the later items shrink first, down to zero.
    const float sw = juce::jmin (f.rc - ml, 1.6f * f.rh);
    setBounds (sync, f.xr + ml, f.yh, sw, f.rh);
    const float rest = f.rc - ml - sw, gap = juce::jmin (rest, 0.3f * sw);
    const float cw = juce::jmin (rest - gap, 3.3f * f.rh);
    const float cx = f.xr + ml + sw + gap;
    // The clock type gets its place even while it is hidden, so the toggles do not move when sync
    // is switched.
    setBounds (clock, cx, f.yh, cw, f.rh);
    return { cx + cw, rest - gap - cw };
}

/** One drag item at the right end of the used header area, the title left of it. */
static void layOutTitleAndItem (const ModSourceUnitBase::Frame& f, juce::Range<float> used, juce::Component& title, juce::Component& item)
{
    // The item takes its width first and the title gets the remainder, which may be nothing.
    const float iw = juce::jmin (used.getLength(), 2.3f * f.hh);
    setBounds (item, used.getEnd() - iw, f.yh, iw, f.hh);
    setBounds (title, used.getStart(), f.yh, used.getLength() - iw, f.hh);
}

/** The toggles in the first slots of the control row. */
template <size_t N>
static void placeToggles (AniButton (&toggles)[N], const ControlRow& row, const ModSourceUnitBase::Frame& f)
{
    // Four slots are always worked out and filled from the left, so N may be at most 4; with two
    // toggles the right half stays empty.
    const auto slots = ModSourceUnitBase::toggleSlots (row.togglesX, row.togglesWidth, f.yh, f.rh);
    for (size_t i = 0; i < N; ++i)
        setBounds (toggles[i], slots[i].getX(), slots[i].getY(), slots[i].getWidth(), slots[i].getHeight());
}

/** Three slider columns of a quarter of the right column, centred: the free and synced rate in
    the first, sliders 2 and 3 in the others. */
static void placeRateAndTwoSliders (AniSlider (&sliders)[4], const ModSourceUnitBase::Frame& f)
{
    // Three quarters of the column are used, leaving an eighth free on each side. The free and
    // synced rates get the same bounds because only one of them is visible at a time.
    const float cw = 0.25f * f.rc, x0 = f.xr + (f.rc - 3.0f * cw) / 2.0f;
    ModSourceUnitBase::placeSlider (sliders[0], f, x0, cw);
    ModSourceUnitBase::placeSlider (sliders[1], f, x0, cw);
    ModSourceUnitBase::placeSlider (sliders[2], f, x0 + cw, cw);
    ModSourceUnitBase::placeSlider (sliders[3], f, x0 + 2.0f * cw, cw);
}
}

//==================================================================================================
SyncedSourceUnitBase::SyncedSourceUnitBase (int trackIndex, int slotIndex, char source, const juce::String& title, juce::ValueTree root)
    : ModSourceUnitBase (trackIndex, slotIndex, source, title, root)
{
    setUpSwitch (syncButton, "SYNC", "The rate follows the host tempo");
    addAndMakeVisible (clockTypeButton);
}

SyncedSourceUnitBase::~SyncedSourceUnitBase()
{
    syncButton.setLookAndFeel (nullptr);
}

// Keeps pointers to members of the derived class, so they are valid only while that object lives.
// The text functions read the clock type and sync table at call time and so follow later changes.
void SyncedSourceUnitBase::setUpRates (AniSlider& freeRate, AniSlider& syncedRate, juce::MultiTimer& display)
{
    freeRateSlider = &freeRate;
    syncedRateSlider = &syncedRate;
    refreshedSlider = &syncedRate;
    displayTimers = &display;
    freeRate.textFromValueFunction = [this] (double v) { return rateText (v); };
    syncedRate.textFromValueFunction = [this] (double v) { return divisionText (v, clockTypeButton); };
}

void SyncedSourceUnitBase::listenToSwitches (std::initializer_list<AniButton*> switches)
{
    // The power and sync switches are watched in every synced unit; the caller adds only its own
    // toggles.
    listenedSwitches = { &powerButton, &syncButton };
    listenedSwitches.insert (listenedSwitches.end(), switches);
    for (auto* b : listenedSwitches)
        b->getToggleStateValue().addListener (this);
    clockTypeButton.valueSlider.getValueObject().addListener (this);
}

// Must be called from the derived destructor's body. The list points at toggles owned by the
// derived class, which are destroyed before the destructor of this class runs.
void SyncedSourceUnitBase::stopListening()
{
    for (auto* b : listenedSwitches)
        b->getToggleStateValue().removeListener (this);
    listenedSwitches.clear();
    clockTypeButton.valueSlider.getValueObject().removeListener (this);
}

void SyncedSourceUnitBase::valueChanged (juce::Value&)
{
    // All switches share this one callback and are not told apart; each step reads the current
    // states, so running all of them is right for any change.
    updateEnablement();
    updateRateVisibility();
    if (syncedRateSlider != nullptr)
        syncedRateSlider->repaint();
    requestDisplayRedraw();
}

void SyncedSourceUnitBase::updateRateVisibility()
{
    // Exactly one rate slider is visible, and the clock type is shown only with the synced one,
    // where it has a meaning.
    const bool s = syncButton.getToggleState();
    if (freeRateSlider != nullptr)
        freeRateSlider->setVisible (! s);
    if (syncedRateSlider != nullptr)
        syncedRateSlider->setVisible (s);
    clockTypeButton.setVisible (s);
}

void SyncedSourceUnitBase::requestDisplayRedraw()
{
    // Starting a running timer restarts its count, so a burst of changes, such as a slider drag,
    // is gathered into fewer redraws.
    if (displayTimers != nullptr)
        displayTimers->startTimer (ModDisplayTimer::redrawTimer, 10);
}

//==================================================================================================
LfoUnitPanel::LfoUnitPanel (int trackIndex, int slotIndex, juce::ValueTree root, MasterData* data, EditorServices* services)
    : SyncedSourceUnitBase (trackIndex, slotIndex, (char) ('B' + juce::jlimit (0, 1, slotIndex)), "LFO", root),
      display (trackIndex, slotIndex, data, this),
      sourceItem (msu::sourceId ("lfo", slotIndex), msu::labelOf (msu::sourceId ("lfo", slotIndex)), msu::lfoColour, services)
{
    addAndMakeVisible (display);
    addAndMakeVisible (waveformSelector);
    const char* const toggleTexts[] = { "BI", "INV", "SQR", "CRV" };
    const char* const toggleTips[] = { "Bipolar: the wave swings around the centre", "Inverts the wave", "Squares the wave",
                                       "Bends the wave" };
    for (int i = 0; i < 4; ++i)
        setUpSwitch (toggles[i], toggleTexts[i], toggleTips[i]);
    const char* const sliderNames[] = { "Rate", "Rate", "Phase", "Offset", "Smooth", "Depth" };
    for (int i = 0; i < 6; ++i)
        setUpSlider (sliders[i], sliderNames[i]);
    setUpRates (sliders[0], sliders[1], display);
    // Offset is stored as 0..1 but shown around the centre: 0 reads "-100%", 0.5 reads "0%" and 1
    // reads "100%".
    sliders[3].textFromValueFunction = [] (double v) { return msu::percent (2.0 * v - 1.0); };
    for (int i : { 2, 4, 5 })
        sliders[i].textFromValueFunction = [] (double v) { return msu::percent (v); };
    sliders[3].getProperties().set ("center", 1);
    // Only phase, offset and depth are handed to the display, so the rates and Smooth need no
    // redraw.
    for (int i : { 2, 3, 5 })
        sliders[i].onValueChange = [this] { requestDisplayRedraw(); };
    addAndMakeVisible (sourceItem);

    listenToSwitches ({ &toggles[0], &toggles[1], &toggles[2], &toggles[3] });
    // Comes last because it updates enablement, visibility and the display, which needs all
    // children to be set up.
    setStateTree (root);
}

LfoUnitPanel::~LfoUnitPanel()
{
    stopListening();
    releaseSliders (sliders);
    for (auto& t : toggles)
        t.setLookAndFeel (nullptr);
}

// Moves the whole panel to another tree. The letters are the property names of this kind of
// source, and the other kinds give them different meanings, so changing one would tie a control to
// another control's value.
void LfoUnitPanel::setStateTree (juce::ValueTree root)
{
    unitTree = GridPages::trackSources (root, track);
    bindSwitch (powerButton, 'a', false);
    bindSwitch (syncButton, 'c', false);
    bindSelector (clockTypeButton, 'd');
    waveformSelector.attachToTree (unitTree, key ('b'));
    const char toggleFields[] = { 'e', 'f', 'g', 'h' };
    for (int i = 0; i < 4; ++i)
        bindSwitch (toggles[i], toggleFields[i], false);
    bindSlider (sliders[0], 'i', 0.3, { 0.0, 1.0 });
    // The synced rate is an index of 14 divisions, 0 to 13, moved in whole steps and starting at
    // 8.
    bindSlider (sliders[1], 'j', 8.0, { 0.0, 13.0, 1.0 });
    bindSlider (sliders[2], 'k', 0.0, { 0.0, 1.0 });
    bindSlider (sliders[3], 'l', 0.5, { 0.0, 1.0 });
    bindSlider (sliders[4], 'm', 0.0, { 0.0, 1.0 });
    bindSlider (sliders[5], 'n', 1.0, { 0.0, 1.0 });
    // Called directly, since binding to a tree with equal values need not cause any change
    // callback.
    updateEnablement();
    updateRateVisibility();
    requestDisplayRedraw();
}

void LfoUnitPanel::updateEnablement()
{
    // The power button itself is never disabled here; otherwise a source that is off could not be
    // switched on again.
    const bool on = powerButton.getToggleState();
    showPower (on);
    for (auto& t : toggles)
        t.setEnabled (on);
    for (auto& s : sliders)
        s.setEnabled (on);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &waveformSelector, &syncButton, &clockTypeButton, &display })
        c->setEnabled (on);
    msu::watchWhileOn (display, on);
    sourceItem.setVisible (on);
}

// Collects the settings at the moment the display asks, so a redraw uses the latest values. Rates
// and Smooth are left out.
LfoDisplaySettings LfoUnitPanel::getDisplaySettings() const
{
    LfoDisplaySettings s;
    s.bipolar = toggles[0].getToggleState() ? 1 : 0;
    s.invert = toggles[1].getToggleState() ? 1 : 0;
    s.square = toggles[2].getToggleState() ? 1 : 0;
    s.curve = toggles[3].getToggleState() ? 1 : 0;
    s.phase = (float) sliders[2].getValue();
    s.offset = (float) sliders[3].getValue();
    s.depth = (float) sliders[5].getValue();
    s.shape = waveformSelector.currentIndex;
    return s;
}

void LfoUnitPanel::resized()
{
    const auto f = frameFor (0.39f);
    // The selector takes 26% of the left column and the display the rest minus a small gap: for lc
    // = 100 the selector is 26 wide, the gap 4.9 and the display 69.1.
    const float sc = 0.26f * f.lc;
    msu::setBounds (display, 0.0f, f.yb + f.sg, f.lc - sc - juce::jmin (f.lc - sc, 0.19f * sc), f.bh - f.sg);
    msu::setBounds (waveformSelector, 0.5f + f.lc - sc, f.yb + 0.07f * f.bh, sc, f.bh - 0.14f * f.bh);
    msu::layOutTitleAndItem (f, layOutHeader (f, 0.43f), titleLabel, sourceItem);

    msu::placeToggles (toggles, msu::layOutSyncRow (f, juce::jmin (f.rc, 0.35f * f.rh), syncButton, clockTypeButton), f);

    const float cw = 0.2f * f.rc;
    placeSlider (sliders[0], f, f.xr, cw);
    placeSlider (sliders[1], f, f.xr, cw);
    // Slider i sits in column i - 1 because the two rates share column 0; Phase is in column 1 and
    // Depth in column 4 of five.
    for (int i = 2; i < 6; ++i)
        placeSlider (sliders[i], f, f.xr + (float) (i - 1) * cw, cw);
}

//==================================================================================================
TwoDLfoUnitPanel::TwoDLfoUnitPanel (int trackIndex, int slotIndex, juce::ValueTree root, MasterData* data, EditorServices* services)
    : SyncedSourceUnitBase (trackIndex, slotIndex, (char) ('D' + juce::jlimit (0, 1, slotIndex)), "2D LFO", root),
      display (trackIndex, slotIndex, data),
      sourceItem (msu::sourceId ("2dlfox", slotIndex), msu::labelOf (msu::sourceId ("2dlfox", slotIndex)), msu::twoDColour, services),
      sourceItemY (msu::sourceId ("2dlfoy", slotIndex), msu::labelOf (msu::sourceId ("2dlfoy", slotIndex)), msu::twoDColour, services)
{
    addAndMakeVisible (display);
    addAndMakeVisible (waveformSelector);
    const char* const sliderNames[] = { "Rate", "Rate", "Shape", "Depth" };
    for (int i = 0; i < 4; ++i)
        setUpSlider (sliders[i], sliderNames[i]);
    setUpRates (sliders[0], sliders[1], display);
    // Shape and Depth both alter the figure, so each change asks for a redraw.
    for (int i : { 2, 3 })
    {
        sliders[i].textFromValueFunction = [] (double v) { return msu::percent (v); };
        sliders[i].onValueChange = [this] { requestDisplayRedraw(); };
    }
    addAndMakeVisible (sourceItem);
    addAndMakeVisible (sourceItemY);

    // This unit has no toggles of its own, so only power, sync and clock type are listened to.
    listenToSwitches ({});
    setStateTree (root);
}

TwoDLfoUnitPanel::~TwoDLfoUnitPanel()
{
    stopListening();
    releaseSliders (sliders);
}

void TwoDLfoUnitPanel::setStateTree (juce::ValueTree root)
{
    unitTree = GridPages::trackSources (root, track);
    bindSwitch (powerButton, 'a', false);
    bindSwitch (syncButton, 'c', false);
    bindSelector (clockTypeButton, 'd');
    waveformSelector.attachToTree (unitTree, key ('b'));
    bindSlider (sliders[0], 'e', 0.3, { 0.0, 1.0 });
    bindSlider (sliders[1], 'f', 8.0, { 0.0, 13.0, 1.0 });
    bindSlider (sliders[2], 'g', 0.0, { 0.0, 1.0 });
    bindSlider (sliders[3], 'h', 1.0, { 0.0, 1.0 });
    updateEnablement();
    updateRateVisibility();
    requestDisplayRedraw();
}

void TwoDLfoUnitPanel::updateEnablement()
{
    const bool on = powerButton.getToggleState();
    showPower (on);
    for (auto& s : sliders)
        s.setEnabled (on);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &waveformSelector, &syncButton, &clockTypeButton, &display })
        c->setEnabled (on);
    msu::watchWhileOn (display, on);
    sourceItem.setVisible (on);
    sourceItemY.setVisible (on);
}

void TwoDLfoUnitPanel::resized()
{
    const auto f = frameFor (0.4f);
    const float sc = 0.275f * f.lc;
    msu::setBounds (display, 0.0f, f.yb + f.sg, f.lc - sc - juce::jmin (f.lc - sc, 0.21f * sc), f.bh - f.sg);
    msu::setBounds (waveformSelector, 0.5f + f.lc - sc, f.yb + 0.07f * f.bh, sc, f.bh - 0.14f * f.bh);

    const auto used = layOutHeader (f, 0.7f);
    // The header is filled from the right: the Y item, a gap, the X item, then the title in what
    // is left. With hh = 10 and 60 of usable width the items take 18 each, the gap 2 and the title
    // 22.
    const float wy = juce::jmin (used.getLength(), 1.8f * f.hh);
    msu::setBounds (sourceItemY, used.getEnd() - wy, f.yh, wy, f.hh);
    const float rest = used.getLength() - wy, gap = juce::jmin (rest, 0.2f * f.hh);
    const float wx = juce::jmin (rest - gap, 1.8f * f.hh);
    msu::setBounds (sourceItem, used.getEnd() - wy - gap - wx, f.yh, wx, f.hh);
    msu::setBounds (titleLabel, used.getStart(), f.yh, rest - gap - wx, f.hh);

    msu::layOutSyncRow (f, juce::jmin (f.rc, 0.1f * f.rc), syncButton, clockTypeButton);
    msu::placeRateAndTwoSliders (sliders, f);
}

//==================================================================================================
SahUnitPanel::SahUnitPanel (int trackIndex, int slotIndex, juce::ValueTree root, MasterData* data, EditorServices* services)
    : SyncedSourceUnitBase (trackIndex, slotIndex, (char) ('F' + juce::jlimit (0, 1, slotIndex)), "S&H", root),
      display (trackIndex, slotIndex, data),
      sourceItem (msu::sourceId ("sah", slotIndex), msu::labelOf (msu::sourceId ("sah", slotIndex)), msu::sahColour, services)
{
    addAndMakeVisible (display);
    setUpSwitch (toggles[0], "BI", "Bipolar: the output swings around the centre");
    setUpSwitch (toggles[1], "GLD", "Glides from one value to the next");
    const char* const sliderNames[] = { "Rate", "Rate", "Smooth", "Level" };
    for (int i = 0; i < 4; ++i)
        setUpSlider (sliders[i], sliderNames[i]);
    setUpRates (sliders[0], sliders[1], display);
    for (int i : { 2, 3 })
        sliders[i].textFromValueFunction = [] (double v) { return msu::percent (v); };
    addAndMakeVisible (sourceItem);

    listenToSwitches ({ &toggles[0], &toggles[1] });
    setStateTree (root);
}

SahUnitPanel::~SahUnitPanel()
{
    stopListening();
    releaseSliders (sliders);
    for (auto& t : toggles)
        t.setLookAndFeel (nullptr);
}

void SahUnitPanel::setStateTree (juce::ValueTree root)
{
    unitTree = GridPages::trackSources (root, track);
    // Without a shape property the letters move up by one against the LFO units: sync is b here,
    // not c.
    bindSwitch (powerButton, 'a', false);
    bindSwitch (syncButton, 'b', false);
    bindSelector (clockTypeButton, 'c');
    bindSwitch (toggles[0], 'd', false);
    bindSwitch (toggles[1], 'e', false);
    bindSlider (sliders[0], 'f', 0.3, { 0.0, 1.0 });
    bindSlider (sliders[1], 'g', 8.0, { 0.0, 13.0, 1.0 });
    bindSlider (sliders[2], 'h', 0.0, { 0.0, 1.0 });
    bindSlider (sliders[3], 'i', 1.0, { 0.0, 1.0 });
    updateEnablement();
    updateRateVisibility();
}

void SahUnitPanel::updateEnablement()
{
    const bool on = powerButton.getToggleState();
    showPower (on);
    for (auto& t : toggles)
        t.setEnabled (on);
    for (auto& s : sliders)
        s.setEnabled (on);
    for (juce::Component* c : std::initializer_list<juce::Component*> { &syncButton, &clockTypeButton, &display })
        c->setEnabled (on);
    display.updateTimerState();
    // The trace's watch over whether it is shown is its timer 1 (every second).
    if (on && ! display.isTimerRunning (1))
        display.startTimer (1, 1000);
    else if (! on)
    {
        // The display is already disabled at this point, so this last run of the watch sees the
        // source as off before its timer stops.
        display.timerCallback (1);
        display.stopTimer (1);
    }
    sourceItem.setVisible (on);
}

void SahUnitPanel::resized()
{
    const auto f = frameFor (0.38f);
    msu::setBounds (display, 0.0f, f.yb + f.sg, f.lc, f.bh - f.sg);
    msu::layOutTitleAndItem (f, layOutHeader (f, 0.45f), titleLabel, sourceItem);

    msu::placeToggles (toggles, msu::layOutSyncRow (f, juce::jmin (f.rc, 0.1f * f.rc), syncButton, clockTypeButton), f);
    msu::placeRateAndTwoSliders (sliders, f);
}

//==================================================================================================
EnvUnitPanel::EnvUnitPanel (int trackIndex, int slotIndex, juce::ValueTree root, EditorServices* services)
    : ModSourceUnitBase (trackIndex, slotIndex, (char) ('H' + juce::jlimit (0, 1, slotIndex)), "ENV", root),
      sourceItem (msu::sourceId ("env", slotIndex), msu::labelOf (msu::sourceId ("env", slotIndex)), msu::envColour, services)
{
    addAndMakeVisible (display);
    const char* const sliderNames[] = { "Attack", "Hold", "Release" };
    for (int i = 0; i < 3; ++i)
    {
        setUpSlider (sliders[i], sliderNames[i]);
        // Waits 5 ms instead of updating at once, so changes of several sliders close together
        // reach the outline in one go.
        sliders[i].onValueChange = [this] { startTimer (0, 5); };
    }
    // The 1 ms added outside the curve keeps Attack and Release from reaching zero: they span 1 to
    // 500 ms and 1 to 1000 ms, while Hold may be 0. Release at its default of 0.5 reads 0.0546 *
    // 999 + 1, or "55.5 ms".
    sliders[0].textFromValueFunction = [] (double v) { return msu::milliseconds (msu::envelopeCurve (v) * 499.0 + 1.0); };
    sliders[1].textFromValueFunction = [] (double v) { return msu::milliseconds (msu::envelopeCurve (v) * 1000.0); };
    sliders[2].textFromValueFunction = [] (double v) { return msu::milliseconds (msu::envelopeCurve (v) * 999.0 + 1.0); };
    addAndMakeVisible (sourceItem);
    refreshedSlider = &sliders[1];
    powerButton.getToggleStateValue().addListener (this);
    setStateTree (root);
}

EnvUnitPanel::~EnvUnitPanel()
{
    // Drops a pending outline update, whose callback would read the sliders.
    stopTimer (0);
    powerButton.getToggleStateValue().removeListener (this);
    releaseSliders (sliders);
}

void EnvUnitPanel::setStateTree (juce::ValueTree root)
{
    unitTree = GridPages::trackSources (root, track);
    bindSwitch (powerButton, 'a', false);
    bindSlider (sliders[0], 'b', 0.0, { 0.0, 1.0 });
    bindSlider (sliders[1], 'c', 0.0, { 0.0, 1.0 });
    bindSlider (sliders[2], 'd', 0.5, { 0.0, 1.0 });
    updateEnablement();
    // Hands the bound values to the outline even when binding changed no slider.
    startTimer (0, 5);
}

void EnvUnitPanel::valueChanged (juce::Value&)
{
    updateEnablement();
}

void EnvUnitPanel::updateEnablement()
{
    const bool on = powerButton.getToggleState();
    showPower (on);
    for (auto& s : sliders)
        s.setEnabled (on);
    display.setEnabled (on);
    msu::watchWhileOn (display, on);
    sourceItem.setVisible (on);
}

void EnvUnitPanel::resized()
{
    const auto f = frameFor (0.4f);
    msu::setBounds (display, 0.0f, f.yb + f.sg, f.lc, f.bh - f.sg);
    msu::layOutTitleAndItem (f, layOutHeader (f, 0.43f), titleLabel, sourceItem);
    // Three columns of 27% fill 81% of the right column and are centred, with 9.5% free on each
    // side.
    const float cw = 0.27f * f.rc, x0 = f.xr + (f.rc - 3.0f * cw) / 2.0f;
    for (int i = 0; i < 3; ++i)
        placeSlider (sliders[i], f, x0 + (float) i * cw, cw);
}

void EnvUnitPanel::timerCallback (int timerId)
{
    if (timerId != 0)
        return;
    // Stopping first makes the timer fire once per start; the next slider change starts it again.
    stopTimer (0);
    // The order is curve, release, hold, attack, the reverse of the slider order. The curve has no
    // control here and is fixed at 0.5.
    display.setEnvelope (0.5f, (float) sliders[2].getValue(), (float) sliders[1].getValue(), (float) sliders[0].getValue());
}
