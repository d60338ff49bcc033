/*
 * Builds, binds and lays out five panels that edit one sampler track's effects, each effect having
 * its own letter 'A' to 'E' in the state keys. Each constructor clamps the track index, sets up
 * its controls and ends with setStateTree, which binds them to the track's parameter node and can
 * be called again when the state is replaced. Plain sliders are bound through the TreeBinder,
 * modulatable knobs through GridPages. Three panels also hold a display that reads nothing from
 * the tree: updateDisplay hands it the current control values after a bind and after a change of
 * the controls it shows.
 */
#include "gui/dormant/SamplerFxPanels.h"

#include "dsp/SyncDivisionTable.h"
#include "gui/dormant/SamplerSectionKit.h"
#include "model/StateKeys.h"

namespace sampler_fx_panels
{
namespace
{
    using StateKeys::Grid::effectSetting;

    // Binds a modulatable knob with the fixed range 0 to 1. The key is passed as a string along
    // with the track number, unlike the plain sliders, which are bound by identifier.
    void bindEffectKnob (ZvModulatableKnob& knob, const juce::ValueTree& root, int track, char effect, char field, double defaultValue)
    {
        GridPages::bindModulatedKnob (knob, GridPages::trackParameters (root, track), effectSetting (track, effect, field).toString(),
                                      defaultValue, { 0.0, 1.0 }, track);
    }

    // Binds a plain slider with the range 0 to 1 under the effectBase key, not the effectSetting
    // key that knobs and switches use. Without a valid parameter node nothing happens, so the
    // slider keeps its present value and binding.
    void bindEffectSlider (TreeBinder& binder, juce::Slider& slider, const juce::ValueTree& root, int track, char effect, char field,
                           double defaultValue)
    {
        auto parameters = GridPages::trackParameters (root, track);
        if (parameters.isValid())
            binder.bindSlider (parameters, StateKeys::Grid::effectBase (track, effect, field), defaultValue, { 0.0, 1.0 }, slider);
    }

    /** A label over the top 40 % of a row and its slider below it. */
    void placeRow (juce::Label& label, juce::Slider& slider, float x, float y, float w, float r)
    {
        // The 6 % between label and slider is a gap: with r = 50 the label is 20 high, and the
        // slider starts at 23 and is 27 high, ending exactly at the row's end.
        GridPages::setBoundsRounded (label, x, y, w, 0.4f * r);
        GridPages::setBoundsRounded (slider, x, y + 0.46f * r, w, 0.54f * r);
    }
}
}

namespace samfx = sampler_fx_panels;

//==================================================================================================
SamplerFxCompPanel::SamplerFxCompPanel (int trackIndex, juce::ValueTree root, MasterData* data)
    : track (SamplerSections::clampedTrack (trackIndex)), display (trackIndex, data)
{
    const char* const names[] = { "Thresh", "Ratio", "Attack", "Release", "Gain", "Mix" };
    for (int i = 0; i < 6; ++i)
    {
        GridPages::setUpCaption (labels[i], names[i], *this);
        GridPages::setUpValueSlider (sliders[i], names[i], *numboxLook, *this);
    }
    sliders[4].getProperties().set ("biflag", 1);
    // Only Thresh and Ratio redraw the curve, because updateDisplay reads no other slider.
    for (int i : { 0, 1 })
        sliders[i].onValueChange = [this]
        {
            updateDisplay();
            startTimer (0, 5);
        };
    GridPages::setUpToggle (makeupButton, "Makeup", "With on, the level of the output signal will be adjusted automatically", *buttonLook,
                            *this);
    addAndMakeVisible (display);
    // This comes last because it binds the sliders and draws the curve, so the controls, their
    // callbacks and the display must already be set up.
    setStateTree (root);
}

// Callbacks capture this panel, so they are dropped before its members go. The looks are released
// too, since JUCE asserts when a LookAndFeel is destroyed while a component still refers to it.
SamplerFxCompPanel::~SamplerFxCompPanel()
{
    stopTimer (0);
    for (auto& s : sliders)
    {
        s.onValueChange = nullptr;
        s.setLookAndFeel (nullptr);
    }
    makeupButton.setLookAndFeel (nullptr);
}

void SamplerFxCompPanel::setStateTree (juce::ValueTree root)
{
    const double defaults[] = { 0.8728, 0.552, 0.15, 0.43, 0.5, 1.0 };
    // Slider i uses field 'b' + i, so names, defaults and fields must stay in the same order:
    // slider 3, Release, gets 'e' and 0.43. The makeup switch follows with 'h'.
    for (int i = 0; i < 6; ++i)
        samfx::bindEffectSlider (*binder, sliders[i], root, track, 'B', (char) ('b' + i), defaults[i]);
    auto parameters = GridPages::trackParameters (root, track);
    if (parameters.isValid())
        binder->bindButton (parameters, samfx::effectSetting (track, 'B', 'h'), false, makeupButton);
    // A bind that leaves the values as they were triggers no onValueChange, so the curve is drawn
    // here explicitly.
    updateDisplay();
}

void SamplerFxCompPanel::updateDisplay()
{
    display.setCurve ((float) sliders[0].getValue(), (float) sliders[1].getValue());
}

// The top 68 % holds Thresh and Ratio at the left, Gain and Mix at the right and the curve between
// them; the bottom 32 % holds Attack, Release and the makeup switch. The jmax calls keep each
// margin at least one pixel wide in a small panel.
void SamplerFxCompPanel::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float m = juce::jmax (0.03f * H, 1.0f), Wp = W - 2.0f * m;
    const float U0 = 0.68f * H - 2.0f, U = U0 - juce::jmax (0.05f * U0, 1.0f);
    // Two rows of 46 % leave 8 % of ha between them, as the second row is placed from the bottom
    // edge (ya + ha - r).
    const float ya = 1.0f + 0.05f * U, ha = 0.9f * U, r = 0.46f * ha;
    const float c = 0.282f * Wp - 0.04f * U;
    const float lx = m + 0.02f * U, rx = m + Wp - c + 0.02f * U, rw = c - 0.04f * U;
    samfx::placeRow (labels[0], sliders[0], lx, ya, c, r);
    samfx::placeRow (labels[1], sliders[1], lx, ya + ha - r, c, r);
    samfx::placeRow (labels[4], sliders[4], rx, ya, rw, r);
    samfx::placeRow (labels[5], sliders[5], rx, ya + ha - r, rw, r);

    // g is the space from the end of the left 28.2 % to the start of the right column at m + Wp -
    // c; the display takes 94 % of it, with 3 % free on each side.
    const float g = 0.718f * Wp - c;
    GridPages::setBoundsRounded (display, m + 0.282f * Wp + 0.03f * g, 2.0f, 0.94f * g, U - 2.0f);

    const float C = 0.32f * H - 2.0f, a1 = juce::jmax (0.03f * C, 1.0f), C1 = C - a1, C2 = C1 - juce::jmax (0.045f * C1, 1.0f);
    const float e = C2 - 1.0f, yb = 0.68f * H + 1.0f + a1, l = 0.38f * e;
    // Three columns of 32.5 % and a 1.25 % margin at either end add up to Wp. The third column
    // holds the switch.
    const float a = 0.325f * Wp, x0 = m + 0.0125f * Wp;
    for (int i = 0; i < 2; ++i)
    {
        const float x = x0 + (float) i * a;
        GridPages::setBoundsRounded (labels[2 + i], x + 0.1f * a, yb + 0.5f, 0.8f * a, l);
        GridPages::setBoundsRounded (sliders[2 + i], x + 0.1f * a, yb + 0.5f + l + 0.09f * (e - l), 0.8f * a, 0.91f * (e - l));
    }
    GridPages::setBoundsRounded (makeupButton, x0 + 2.0f * a + 0.09f * a, yb + 0.24f * C2, 0.82f * a, 0.52f * C2);
}

void SamplerFxCompPanel::timerCallback (int timerId)
{
    if (timerId == 0)
        stopTimer (0);
}

//==================================================================================================
SamplerFxLofiPanel::SamplerFxLofiPanel (int trackIndex, juce::ValueTree root, EditorServices* services)
    : track (SamplerSections::clampedTrack (trackIndex))
{
    const char* const names[] = { "SR", "Bit", "Quality", "Mix" };
    for (int i = 0; i < 4; ++i)
        SamplerSections::setUpKnob (knobs[i], labels[i], names[i], *knobLook, services, *this);
    // Only SR and Bit act on the display, so Quality and Mix need no callback.
    for (int i : { 0, 1 })
        knobs[i].mainKnob.onValueChange = [this] { updateDisplay(); };
    const char* const sliderNames[] = { "HP", "LP" };
    for (int i = 0; i < 2; ++i)
        GridPages::setUpValueSlider (sliders[i], sliderNames[i], *numboxLook, *this);
    addAndMakeVisible (typeButton);
    addAndMakeVisible (display);
    setStateTree (root);
}

SamplerFxLofiPanel::~SamplerFxLofiPanel()
{
    // The selector listens to the value of its own hidden slider, so the link is cut before either
    // is torn down. If no valid tree was ever given, no listener was added, and removing it does
    // nothing.
    typeButton.valueSlider.getValueObject().removeListener (&typeButton);
    for (auto& k : knobs)
        k.mainKnob.onValueChange = nullptr;
    for (auto& s : sliders)
        s.setLookAndFeel (nullptr);
}

void SamplerFxLofiPanel::setStateTree (juce::ValueTree root)
{
    stateRoot = root;
    // The fields follow the order of the knobs: SR 'e', Bit 'f', Quality 'g', Mix 'h', all
    // starting at 1. HP starts at the bottom of its range and LP at the top.
    const char knobFields[] = { 'e', 'f', 'g', 'h' };
    for (int i = 0; i < 4; ++i)
        samfx::bindEffectKnob (knobs[i], root, track, 'C', knobFields[i], 1.0);
    samfx::bindEffectSlider (*binder, sliders[0], root, track, 'C', 'c', 0.0);
    samfx::bindEffectSlider (*binder, sliders[1], root, track, 'C', 'd', 1.0);
    auto parameters = GridPages::trackParameters (root, track);
    if (parameters.isValid())
    {
        // The selector has no binding of its own: its hidden slider is bound here, and it follows
        // the slider's value 100 ms after each change.
        auto& slider = typeButton.valueSlider;
        // The listener is off while the slider is bound, and the direct timerCallback call
        // afterwards brings the selector to the loaded value at once instead of after the delay.
        // The range 0 to 2 in steps of 1 gives exactly three positions.
        slider.getValueObject().removeListener (&typeButton);
        binder->bindSlider (parameters, samfx::effectSetting (track, 'C', 'b'), 0.0, { 0.0, 2.0, 1.0 }, slider);
        slider.getValueObject().addListener (&typeButton);
        typeButton.timerCallback (ZvThreeWaySelector::syncTimer);
    }
    updateDisplay();
}

void SamplerFxLofiPanel::updateDisplay()
{
    // The knob positions are not shown directly: table 27 converts SR and table 26 converts Bit,
    // and the casts drop any fraction. The order of the two arguments matters.
    display.setReduction ((int) syncTable->lookup (27, (float) knobs[0].mainKnob.getValue()),
                          (int) syncTable->lookup (26, (float) knobs[1].mainKnob.getValue()));
}

// The lower half is four equal knob cells. The upper half holds, from the left, the type selector,
// the display and the HP and LP sliders.
void SamplerFxLofiPanel::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float m = juce::jmax (0.03f * H, 1.0f), Wp = W - 2.0f * m;
    const float hb = 0.5f * H - 2.0f, cw = Wp / 4.0f;
    for (int i = 0; i < 4; ++i)
        GridPages::placeControlCell (&labels[i], &knobs[i], m + (float) i * cw, 0.5f * H + 1.0f, cw, hb, 0.04f, 0.03f);

    const float C = 0.5f * H - 2.0f, jx = juce::jmax (0.01f * Wp, 1.0f), jy = juce::jmax (0.05f * C, 1.0f);
    const float x0 = m + jx, E = Wp - 2.0f * jx, y0 = 1.0f + jy, G = C - 2.0f * jy;
    // With E = 200 the sliders' column is 53 wide and Ep is 147: the selector gets 29.4 and the
    // display 105.8 of the remaining 117.6, centred in it.
    const float s = 0.265f * E;
    for (int i = 0; i < 2; ++i)
        GridPages::setBoundsRounded (sliders[i], x0 + E - s + 1.0f, y0 + (float) i * 0.5f * G + 0.075f * G, s - 2.0f, 0.35f * G);
    const float Ep = E - s, inset = juce::jmax (0.06f * G, 1.0f), d = 0.8f * Ep;
    GridPages::setBoundsRounded (typeButton, x0, y0 + inset, 0.2f * Ep, G - 2.0f * inset);
    GridPages::setBoundsRounded (display, x0 + 0.2f * Ep + 0.05f * d, y0 + 0.05f * G, 0.9f * d, 0.9f * G - juce::jmax (0.036f * G, 1.0f));
}

//==================================================================================================
SamplerFxTiltPanel::SamplerFxTiltPanel (int trackIndex, juce::ValueTree root) : track (SamplerSections::clampedTrack (trackIndex))
{
    const char* const names[] = { "Center", "Tilt", "Q" };
    for (int i = 0; i < 3; ++i)
    {
        GridPages::setUpCaption (labels[i], names[i], *this);
        GridPages::setUpValueSlider (sliders[i], names[i], *numboxLook, *this);
        // This is the same 0.5 as the binding's default, so the display starts from the middle
        // values even when the tree is invalid and no binding takes place. It is set without
        // notification and before the callback exists, so it starts no timer.
        sliders[i].setValue (0.5, juce::dontSendNotification);
        // Starting a running timer resets its countdown, so a burst of changes ends in one redraw
        // after the last of them.
        sliders[i].onValueChange = [this] { startTimer (displayTimer, displayDelayMs); };
    }
    sliders[1].getProperties().set ("biflag", 1);
    addAndMakeVisible (display);
    setStateTree (root);
}

SamplerFxTiltPanel::~SamplerFxTiltPanel()
{
    stopTimer (displayTimer);
    for (auto& s : sliders)
    {
        s.onValueChange = nullptr;
        s.setLookAndFeel (nullptr);
    }
}

void SamplerFxTiltPanel::setStateTree (juce::ValueTree root)
{
    for (int i = 0; i < 3; ++i)
        samfx::bindEffectSlider (*binder, sliders[i], root, track, 'A', (char) ('b' + i), 0.5);
    updateDisplay();
}

// Takes x as Center and y as Tilt. The synchronous notifications run both sliders' callbacks
// before this returns, but they share one timer, so the display is redrawn once, a moment later.
void SamplerFxTiltPanel::setCentreAndTilt (juce::Point<float> p)
{
    sliders[0].setValue (p.x, juce::sendNotificationSync);
    sliders[1].setValue (p.y, juce::sendNotificationSync);
}

void SamplerFxTiltPanel::updateDisplay()
{
    // The display takes the values as Q, Tilt, Center, the reverse of the slider order.
    display.setValues ((float) sliders[2].getValue(), (float) sliders[1].getValue(), (float) sliders[0].getValue());
}

// Works in whole pixels. For 304 x 104, iw is 300 and ih 100: the display is 46 high from y = 3,
// the labels start at 63 and the sliders at 76, in columns at x = 8, 106 and 204, each 96 wide.
// The jmax calls keep sizes from going negative in a tiny panel.
void SamplerFxTiltPanel::resized()
{
    const int iw = juce::jmax (getWidth() - 4, 0), ih = juce::jmax (getHeight() - 4, 0);
    const int t = (int) (0.5 * ih), th = ih - t;
    display.setBounds (3, 3, juce::jmax (iw - 2, 0), juce::jmax (th - 4, 0));
    const int yb = th + 12, hb = juce::jmax (t - 20, 0), lb = (int) (0.4 * hb);
    const int cw = (int) (0.333 * (iw - 4)), x0 = (int) (0.5 * (iw - 3 * cw)) + 4;
    for (int i = 0; i < 3; ++i)
    {
        labels[i].setBounds (x0 + i * cw + 1, yb + 1, juce::jmax (cw - 2, 0), juce::jmax (lb - 3, 0));
        sliders[i].setBounds (x0 + i * cw + 1, yb + lb + 2, juce::jmax (cw - 2, 0), juce::jmax (hb - lb - 4, 0));
    }
}

void SamplerFxTiltPanel::timerCallback (int timerId)
{
    if (timerId != displayTimer)
        return;
    // Stopping the timer first makes it a one-shot; otherwise it would redraw at every interval.
    stopTimer (displayTimer);
    updateDisplay();
}

//==================================================================================================
SamplerFxSendPanel::SamplerFxSendPanel (int trackIndex, juce::ValueTree root, GridSeqData* grid, EditorServices* services)
    : track (SamplerSections::clampedTrack (trackIndex)), gridData (grid)
{
    const char* const names[] = { "Delay", "Reverb" };
    for (int i = 0; i < 2; ++i)
        SamplerSections::setUpKnob (knobs[i], labels[i], names[i], *knobLook, services, *this);
    setStateTree (root);
}

SamplerFxSendPanel::~SamplerFxSendPanel() = default;

void SamplerFxSendPanel::setStateTree (juce::ValueTree root)
{
    stateRoot = root;
    samfx::bindEffectKnob (knobs[0], root, track, 'E', 'a', 0.0);
    samfx::bindEffectKnob (knobs[1], root, track, 'E', 'b', 0.0);
    updateControlStates();
}

// A send's label and knob are disabled while its lane is switched on. The switches are read once
// per call, so a later lane change shows only after another call. Without grid data the controls
// keep their present state.
void SamplerFxSendPanel::updateControlStates()
{
    if (gridData == nullptr)
        return;
    const auto on = GridPages::laneSwitches (gridData, track);
    labels[0].setEnabled (! on[GridPages::sendDelayLane]);
    knobs[0].setEnabled (! on[GridPages::sendDelayLane]);
    labels[1].setEnabled (! on[GridPages::sendReverbLane]);
    knobs[1].setEnabled (! on[GridPages::sendReverbLane]);
}

void SamplerFxSendPanel::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float m = juce::jmax (0.03f * H, 1.0f), Wp = W - 2.0f * m;
    const float x = m + 0.06f * Wp, w = 0.88f * Wp;
    const float Hp = juce::jmax (H - 2.0f, 0.0f), q = 0.5f * Hp, f = 0.09f * q;
    // Each row is half the height less 9 % above and below: with H = 102 the rows start at 5.5 and
    // 55.5, both 41 high.
    const float rows[2][2] = { { 1.0f + f, q - 2.0f * f }, { q + 1.0f + f, Hp - q - 2.0f * f } };
    for (int i = 0; i < 2; ++i)
    {
        const float y = rows[i][0], r = rows[i][1];
        GridPages::setBoundsRounded (labels[i], x, y, w, 0.29f * r);
        GridPages::setBoundsRounded (knobs[i], x, y + 0.29f * r, w, 0.71f * r);
    }
}

//==================================================================================================
SamplerFxRmPanel::SamplerFxRmPanel (int trackIndex, juce::ValueTree root, EditorServices* services)
    : track (SamplerSections::clampedTrack (trackIndex))
{
    const char* const names[] = { "Freq", "Offset", "Drive", "Mix" };
    for (int i = 0; i < 4; ++i)
        SamplerSections::setUpKnob (knobs[i], labels[i], names[i], *knobLook, services, *this);
    caption.setFill (juce::Colour (0xffb0b0b0));
    addAndMakeVisible (caption);
    setStateTree (root);
}

SamplerFxRmPanel::~SamplerFxRmPanel() = default;

void SamplerFxRmPanel::setStateTree (juce::ValueTree root)
{
    stateRoot = root;
    // The fields run backwards against the knobs: Freq is 'e' and Mix is 'b'. Names, fields and
    // defaults share one index, so reordering one array means reordering all three.
    const char fields[] = { 'e', 'd', 'c', 'b' };
    const double defaults[] = { 1.0, 0.0, 0.5, 0.5 };
    for (int i = 0; i < 4; ++i)
        samfx::bindEffectKnob (knobs[i], root, track, 'D', fields[i], defaults[i]);
}

void SamplerFxRmPanel::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float m = juce::jmax (0.03f * H, 1.0f), Wp = W - 2.0f * m;
    const float cw = 0.49f * Wp, x0 = m + 0.01f * Wp, hb = 0.5f * H - 2.0f;
    // Fills a two by two grid row by row: i % 2 picks the column and i < 2 the upper row, so Drive
    // (i = 2) sits at the lower left.
    for (int i = 0; i < 4; ++i)
        GridPages::placeControlCell (&labels[i], &knobs[i], x0 + (float) (i % 2) * cw, i < 2 ? 1.0f : 0.5f * H + 1.0f, cw, hb, 0.04f,
                                     0.03f);
}
