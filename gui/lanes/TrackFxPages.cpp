/*
 * Builds the effect pages of a step unit (tilt EQ, compressor, lo-fi and drive), binds their
 * controls to the state tree and lays them out in a row beside the order panel. A shared base
 * gives a page its frame, caption, power switch and the rectangle left for its own controls.
 * setStateTree binds the controls first and then copies their values into the enabled states and
 * the curve displays. Later edits come back through the controls' callbacks, in the tilt and
 * compressor pages by way of a 5 ms timer. Each page's resized calls layoutFrame first, because
 * its arithmetic starts from the content rectangle set there.
 */
#include "gui/lanes/TrackFxPages.h"

#include "core/EditorCommands.h"
#include "dsp/SyncDivisionTable.h"
#include "model/StateKeys.h"

namespace track_fx_pages
{
/** x truncated toward zero, and a size that would be negative as 0. */
static int trunc (double x)
{
    return (int) x;
}
// Rounds to the nearest integer where trunc cuts: 7.6 gives 8 here and 7 there.
static int size (double x)
{
    return juce::jmax (0, juce::roundToInt (x));
}
// Treats a length too short to hold anything between two one-pixel borders as empty: 3 stays 3,
// while 2, 1 and negative values become 0.
static int atLeast3 (int v)
{
    return v < 3 ? 0 : v;
}

// Position and size are rounded separately, so a right edge can differ by a pixel from the rounded
// sum: x 1.4 with width 2.4 gives 1 and 2, an edge at 3, though 3.8 would round to 4.
static void setBoundsRounded (juce::Component& c, double x, double y, double w, double h)
{
    c.setBounds (juce::roundToInt (x), juce::roundToInt (y), size (w), size (h));
}

/** The step units' effect captions, by letter. */
static juce::String captionOf (char effect)
{
    // 'D' has no case of its own: it takes the default, as would a letter that is not listed.
    switch (effect)
    {
        case 'A': return "TILT";
        case 'B': return "COMP";
        case 'C': return "LOFI";
        default: return "DRIVE";
    }
}

/** A knob of the pages: no modulation rings (the step units have no modulation sources). */
static void setUpKnob (ZvModulatableKnob& knob, const juce::String& name, juce::Component& parent)
{
    knob.ringCount = 0;
    knob.compact = true;
    knob.setName (name);
    parent.addAndMakeVisible (knob);
}
}

namespace tfp = track_fx_pages;

//==================================================================================================
StepMode_FxPanelBase::StepMode_FxPanelBase (int unit, char effectLetter, const juce::String& captionText)
    : keyPrefix (StateKeys::UnitFx::prefix (unit, effectLetter))
{
    frame.setFill (juce::Colour (0xff505050));
    addAndMakeVisible (frame);

    // An empty captionText selects the caption of the effect letter. The tooltip below is built
    // from whichever text was chosen, so the caption has to be set before it.
    caption.setText (captionText.isEmpty() ? tfp::captionOf (effectLetter) : captionText, juce::dontSendNotification);
    caption.setLookAndFeel (&verticalLabelLook.get());
    caption.setJustificationType (juce::Justification::centred);
    caption.setColour (juce::Label::textColourId, juce::Colour (0xffc0c0c0));
    caption.getProperties().set (ZvStyle::fontsizeKey, 0.9);
    addAndMakeVisible (caption);

    powerButton.setButtonText ("pwr");
    powerButton.setClickingTogglesState (true);
    powerButton.setLookAndFeel (&flatButtonLook.get());
    powerButton.getProperties().set ("svgname", "pwr");
    powerButton.getProperties().set (ZvStyle::fontsizeKey, 0.7);
    powerButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffe5e5e5));
    powerButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffd0d0d0));
    powerButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffe5e5e5));
    powerButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff101010));
    // Keeps the first letter and lowers the rest: "TILT" gives "Tilt FX on/off".
    powerButton.setTooltip (caption.getText().substring (0, 1) + caption.getText().substring (1).toLowerCase() + " FX on/off");
    // The switch changes by a click or from the tree (a state load, another panel): either way
    // the page follows it.
    powerButton.onStateChange = [this]
    {
        // JUCE reports hovering and pressing through onStateChange too, so the toggle is compared
        // with the last one seen and the page is updated just when it differs.
        if (powerButton.getToggleState() != shownOn)
        {
            shownOn = powerButton.getToggleState();
            updateEnablement();
        }
    };
    addAndMakeVisible (powerButton);
}

StepMode_FxPanelBase::~StepMode_FxPanelBase()
{
    // The callback goes first, so that nothing after it can call updateEnablement on a page whose
    // derived part is already destroyed. The children then drop their look-and-feel, which JUCE
    // requires to be out of use before it is deleted.
    powerButton.onStateChange = nullptr;
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
}

// Gives an invalid tree when the state has no step-mode child, so callers test isValid before they
// bind anything.
juce::ValueTree StepMode_FxPanelBase::stepTree() const
{
    return stateTree.getChildWithName (StateKeys::Node::stepMode);
}

// shownOn is read after binding, so the next state change is compared with the value the tree
// supplied. This version does not bring the enabled states up to date itself: the derived pages
// call updateEnablement once their own controls are bound too.
void StepMode_FxPanelBase::setStateTree (juce::ValueTree tree)
{
    stateTree = tree;
    auto step = stepTree();
    if (step.isValid())
        binder->bindButton (step, key ('a'), false, powerButton);
    shownOn = powerButton.getToggleState();
}

// Splits the page into a strip of up to 24 pixels for switch and caption and the content area to
// its right. A page of 230 x 200 gives w2 228, h2 198 and s 24: the switch is 18 x 18 at (4, 9),
// the caption 18 x 156 at (4, 27) and content is 204 x 198 at (25, 1).
void StepMode_FxPanelBase::layoutFrame()
{
    const int w2 = tfp::atLeast3 (getWidth()) > 0 ? getWidth() - 2 : 0;
    const int h2 = tfp::atLeast3 (getHeight()) > 0 ? getHeight() - 2 : 0;
    const int s = juce::jmin (w2, 24);
    juce::Path outline, p;
    outline.addRectangle (1.0f, 1.0f, (float) w2, (float) h2);
    // The frame is given a fill and no stroke, so the outline is first turned into a fillable
    // one-pixel band. The separator joins the same path as a thin filled bar.
    juce::PathStrokeType (1.0f).createStrokedPath (p, outline);
    p.addLineSegment ({ (float) s + 1.0f, 1.0f, (float) s + 1.0f, (float) h2 + 1.0f }, 1.0f);
    frame.setPath (p);

    const int side = juce::jmax (s - 6, 0);
    const int b = juce::jmin (juce::jmax (h2 - 16, 0), side);
    powerButton.setBounds (4, 9, side, b);
    // b is at most the height it is taken from, so r cannot be negative. Taking min (r, 8) off
    // keeps the caption's height at 0 or more when fewer than 8 pixels remain.
    const int r = juce::jmax (h2 - 16, 0) - b;
    caption.setBounds (4, 9 + b, side, r - juce::jmin (r, 8));
    content = { s + 1, 1, w2 - s, h2 };
}

void StepMode_FxPanelBase::setUpLabel (juce::Label& label, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setLookAndFeel (&boxLabelLook.get());
    label.setJustificationType (juce::Justification::centredLeft);
    label.setColour (juce::Label::textColourId, juce::Colour (0xffcccccc));
    label.getProperties().set (ZvStyle::fontsizeKey, 0.9);
    label.getProperties().set (ZvStyle::fontfaceKey, "Regular");
    addAndMakeVisible (label);
}

// Makes the slider a box dragged in either direction, without a text field. The look-and-feel that
// draws it is not set here, so each caller sets one afterwards.
void StepMode_FxPanelBase::setUpBox (juce::Slider& box, const juce::String& name)
{
    box.setName (name);
    box.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    box.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
    box.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    box.setColour (juce::Slider::thumbColourId, juce::Colour (0x26c0c0c0));
    box.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff505050));
    box.getProperties().set (ZvStyle::fontsizeKey, 0.58);
    addAndMakeVisible (box);
}

// Stacks label and slider in a row of height r: the slider's share is 60 %, and a tenth of that is
// left as a gap above it. With r 52, p is 31, the label gets 21, the gap 3 and the slider 28,
// which ends exactly at y + 52.
void StepMode_FxPanelBase::placeLabelledRow (juce::Label& label, juce::Slider& slider, int x, int y, int w, int r)
{
    const int p = tfp::trunc (0.6 * r);
    label.setBounds (x, y, juce::jmax (w, 0), juce::jmax (r - p, 0));
    slider.setBounds (x, y + r - p + tfp::trunc (0.1 * p), juce::jmax (w, 0), juce::jmax (p - tfp::trunc (0.1 * p), 0));
}

// Insets the cell by 4 % but at least one pixel per side, then gives the label the upper 30 % and
// the knob the lower 70 %. A cell of 50 x 100 has insets 2 and 4, leaving 46 x 92: the label is
// about 26 high and the knob about 64, starting 32 below the cell's top.
void StepMode_FxPanelBase::placeControlCell (juce::Label& label, juce::Component& knob, float x, float y, float a, float hb)
{
    const float ix = juce::jmax (0.04f * a, 1.0f), iy = juce::jmax (0.04f * hb, 1.0f);
    const float x1 = x + ix, y1 = y + iy, w1 = a - 2.0f * ix, h1 = hb - 2.0f * iy;
    tfp::setBoundsRounded (label, x1 + 1.0f, y1 + 1.0f, w1 - 2.0f, 0.3f * h1 - 2.0f);
    tfp::setBoundsRounded (knob, x1 + 0.03f * w1, y1 + 0.3f * h1, 0.94f * w1, 0.7f * h1);
}

//==================================================================================================
StepTrkFxTiltPanel::StepTrkFxTiltPanel (int unit) : StepMode_FxPanelBase (unit, StateKeys::UnitFx::tilt)
{
    // The order matters beyond the captions: slider i is bound to key letter 'b' + i, and
    // updateDisplay and setCentreAndTilt address the sliders by index.
    const char* const names[] = { "Center", "Tilt", "Q" };
    for (int i = 0; i < 3; ++i)
    {
        setUpLabel (labels[i], names[i]);
        setUpBox (sliders[i], names[i]);
        sliders[i].setLookAndFeel (&numboxLook.get());
        // Starting a running timer again restarts its wait, so a burst of changes, such as the two
        // made by setCentreAndTilt, ends in one redraw 5 ms after the last.
        sliders[i].onValueChange = [this] { startTimer (0, 5); };
    }
    sliders[1].getProperties().set ("biflag", 1);
    addAndMakeVisible (display);
}

StepTrkFxTiltPanel::~StepTrkFxTiltPanel()
{
    // A value change would start the timer again, so the callbacks are removed along with it
    // before the members they reach are destroyed.
    stopTimer (0);
    for (auto& s : sliders)
        s.onValueChange = nullptr;
}

void StepTrkFxTiltPanel::setStateTree (juce::ValueTree tree)
{
    StepMode_FxPanelBase::setStateTree (tree);
    auto step = stepTree();
    if (step.isValid())
        for (int i = 0; i < 3; ++i)
            binder->bindSlider (step, key ((char) ('b' + i)), 0.5, { 0.0, 1.0 }, sliders[i]);
    // Called outright and not left to the callbacks, because a slider that already held the bound
    // value reports no change.
    updateEnablement();
    updateDisplay();
}

void StepTrkFxTiltPanel::updateEnablement()
{
    const bool on = powerButton.getToggleState();
    for (int i = 0; i < 3; ++i)
    {
        labels[i].setEnabled (on);
        sliders[i].setEnabled (on);
    }
    display.setEnabled (on);
}

// Hands over the raw slider values; nothing is converted to hertz or decibels here.
void StepTrkFxTiltPanel::updateDisplay()
{
    display.centreValue = (float) sliders[0].getValue();
    display.tiltValue = (float) sliders[1].getValue();
    display.qValue = (float) sliders[2].getValue();
    display.updateCurve();
}

// Writes to the sliders and not to the display, so a handle drag reaches the sliders' listeners
// just as a turn of a box does, and the curve follows through the timer. Q stays as it is.
void StepTrkFxTiltPanel::setCentreAndTilt (float centre, float tilt)
{
    sliders[0].setValue (centre, juce::sendNotificationSync);
    sliders[1].setValue (tilt, juce::sendNotificationSync);
}

// Gives the lower 45 % to the three boxes and the rest to the display. A content area of 154 x 198
// at (25, 1) has iw 150, ih 194, t 87 and th 107: the display is 142 x 97 at (31, 7) and the
// boxes' band starts at y 120, with hb 67.
void StepTrkFxTiltPanel::resized()
{
    layoutFrame();
    const auto c = content;
    const int iw = c.getWidth() < 5 ? 0 : c.getWidth() - 4, ih = c.getHeight() < 5 ? 0 : c.getHeight() - 4;
    const int t = tfp::trunc (0.45 * ih), th = ih - t;
    display.setBounds (c.getX() + 6, c.getY() + 6, juce::jmax (iw - 8, 0), juce::jmax (th - juce::jmin (th, 2) - 8, 0));
    const int yb = c.getY() + th + 12, hb = t - 20, lb = tfp::trunc (0.4 * hb);
    // k is rounded down, so up to a few pixels are left over; half of them go to the left to
    // centre the cells. With iw 150, k is 49, 3 pixels remain and x0 moves right by 1.
    const int k = tfp::trunc (0.333 * (iw - 2)), x0 = c.getX() + 3 + tfp::trunc ((iw - 3 * k) / 2.0);
    for (int i = 0; i < 3; ++i)
    {
        labels[i].setBounds (x0 + i * k + 2, yb + 1, juce::jmax (k - 4, 0), juce::jmax (lb - 3, 0));
        sliders[i].setBounds (x0 + i * k + 2, yb + lb + 2, juce::jmax (k - 4, 0), juce::jmax (hb - lb - 4, 0));
    }
}

void StepTrkFxTiltPanel::timerCallback (int timerId)
{
    if (timerId != 0)
        return;
    // Makes the timer fire once per change; left running, it would redraw the curve every 5 ms.
    stopTimer (0);
    updateDisplay();
}

//==================================================================================================
StepTrkFxCompPanel::StepTrkFxCompPanel (int unit, MasterData* data)
    : StepMode_FxPanelBase (unit, StateKeys::UnitFx::compressor), display (unit, data)
{
    // Slider i takes key letter 'b' + i, so these six use 'b' to 'g' and the makeup switch takes
    // 'h'. The defaults in setStateTree follow the same order.
    const char* const names[] = { "Thresh", "Ratio", "Attack", "Release", "Gain", "Mix" };
    for (int i = 0; i < 6; ++i)
    {
        setUpLabel (labels[i], names[i]);
        setUpBox (sliders[i], names[i]);
        sliders[i].setLookAndFeel (&numboxLook.get());
    }
    // Threshold and ratio are the two values setCurve takes, so the other four boxes do not
    // schedule a redraw.
    for (int i : { 0, 1 })
        sliders[i].onValueChange = [this] { startTimer (0, 5); };
    sliders[4].getProperties().set ("biflag", 1);

    makeupButton.setButtonText ("Makeup");
    makeupButton.setClickingTogglesState (true);
    makeupButton.setLookAndFeel (&flatButton2Look.get());
    makeupButton.getProperties().set (ZvStyle::fontsizeKey, 0.9);
    makeupButton.setTooltip ("With on, the level of the output signal will be adjusted automatically");
    addAndMakeVisible (makeupButton);
    addAndMakeVisible (display);
}

StepTrkFxCompPanel::~StepTrkFxCompPanel()
{
    stopTimer (0);
    for (auto& s : sliders)
        s.onValueChange = nullptr;
}

void StepTrkFxCompPanel::setStateTree (juce::ValueTree tree)
{
    StepMode_FxPanelBase::setStateTree (tree);
    auto step = stepTree();
    if (step.isValid())
    {
        const double defaults[] = { 0.8728, 0.552, 0.15, 0.43, 0.5, 1.0 };
        for (int i = 0; i < 6; ++i)
            binder->bindSlider (step, key ((char) ('b' + i)), defaults[i], { 0.0, 1.0 }, sliders[i]);
        binder->bindButton (step, key ('h'), false, makeupButton);
    }
    updateEnablement();
    updateDisplay();
}

void StepTrkFxCompPanel::updateEnablement()
{
    const bool on = powerButton.getToggleState();
    for (int i = 0; i < 6; ++i)
    {
        labels[i].setEnabled (on);
        sliders[i].setEnabled (on);
    }
    makeupButton.setEnabled (on);
    display.setEnabled (on);
}

void StepTrkFxCompPanel::updateDisplay()
{
    display.setCurve ((float) sliders[0].getValue(), (float) sliders[1].getValue());
}

// Puts 32 % of the height into a lower band and stacks two labelled rows on each side of the
// display above it. A content area of 204 x 198 at (25, 1) gives L 62, U2 122 and e 2; the left
// column is 51 wide from x 31, the display 90 x 110 at (84, 13) and the right column 47 wide from
// x 176.
void StepTrkFxCompPanel::resized()
{
    layoutFrame();
    const auto c = content;
    const int cx = c.getX(), cy = c.getY();
    const int ih = c.getHeight() < 5 ? 0 : c.getHeight() - 4;
    const int L = tfp::trunc (0.32 * ih), U = ih - L, U2 = U < 10 ? 0 : U - 10;
    const int e = tfp::trunc (0.02 * U2), f = tfp::trunc (2.5 * e);
    // Both rows get 46 % of ha and the second is placed from the bottom up, so the remainder
    // becomes the gap: ha 112 gives two rows of 51 with 10 between them.
    const int ya = cy + 6 + f, ha = U2 - 2 * f, r1 = tfp::trunc (0.46 * ha), r2 = juce::jmin (ha - r1, r1);
    const int iw = c.getWidth() < 5 ? 0 : c.getWidth() - 4;
    const int c1 = tfp::trunc (0.282 * (iw - 4));
    placeLabelledRow (labels[0], sliders[0], cx + 4 + e, ya, c1 - 2 * e, r1);
    placeLabelledRow (labels[1], sliders[1], cx + 4 + e, ya + ha - r2, c1 - 2 * e, r2);
    const int c2 = juce::jmin (iw - 4 - c1, c1 - 2 * e);
    placeLabelledRow (labels[4], sliders[4], cx + iw + e - c2, ya, c2 - 2 * e, r1);
    placeLabelledRow (labels[5], sliders[5], cx + iw + e - c2, ya + ha - r2, c2 - 2 * e, r2);
    display.setBounds (cx + 4 + c1, cy + 12, juce::jmax (iw - 4 - c1 - c2, 0), juce::jmax (U2 - 12, 0));

    // The lower band is three centred cells of 32.5 % each: Attack, Release and the makeup button.
    // When L is under 8, B is 0 and e2 is -1; the heights derived from it then end up as 0 through
    // the clamp in setBoundsRounded.
    const double X = iw - 2, a = 0.325 * X;
    const double B = (L < 3 || L < 8) ? 0.0 : L - 8.0, e2 = B - 1.0, l = 0.38 * e2, yb = cy + U + 5;
    const double x0 = cx + 3 + (X - 3.0 * a) / 2.0;
    for (int col = 0; col < 2; ++col)
    {
        const double x = x0 + col * a;
        tfp::setBoundsRounded (labels[2 + col], x + 0.1 * a, yb + 0.5, 0.8 * a, l);
        tfp::setBoundsRounded (sliders[2 + col], x + 0.1 * a, yb + 0.5 + l + 0.09 * (e2 - l), 0.8 * a, 0.91 * (e2 - l));
    }
    tfp::setBoundsRounded (makeupButton, x0 + 2.0 * a + 0.09 * a, yb + 0.2 * B, 0.82 * a, 0.6 * B);
}

void StepTrkFxCompPanel::timerCallback (int timerId)
{
    if (timerId != 0)
        return;
    stopTimer (0);
    updateDisplay();
}

//==================================================================================================
StepTrkFxLofiPanel::StepTrkFxLofiPanel (int unit) : StepMode_FxPanelBase (unit, StateKeys::UnitFx::lofi)
{
    const char* const names[] = { "SR", "Bit", "Quality", "Mix" };
    for (int i = 0; i < 4; ++i)
    {
        setUpLabel (labels[i], names[i]);
        tfp::setUpKnob (knobs[i], names[i], *this);
        // updateEnablement also passes the SR and Bit values to the wave display, so a knob change
        // goes through it although no enabled state changes.
        knobs[i].mainKnob.onValueChange = [this] { updateEnablement(); };
    }
    const char* const sliderNames[] = { "HP", "LP" };
    for (int i = 0; i < 2; ++i)
    {
        setUpBox (sliders[i], sliderNames[i]);
        sliders[i].setLookAndFeel (&numboxLook.get());
    }
    addAndMakeVisible (typeButton);
    addAndMakeVisible (display);
}

StepTrkFxLofiPanel::~StepTrkFxLofiPanel()
{
    for (auto& k : knobs)
        k.mainKnob.onValueChange = nullptr;
}

void StepTrkFxLofiPanel::setStateTree (juce::ValueTree tree)
{
    StepMode_FxPanelBase::setStateTree (tree);
    auto step = stepTree();
    if (step.isValid())
    {
        // The knobs take letters 'b' to 'e', the two filter boxes 'f' and 'g' and the mode
        // selector 'h'. HP and LP default to opposite ends of their range.
        for (int i = 0; i < 4; ++i)
            knobs[i].attachToTree (step, key ((char) ('b' + i)).toString(), 1.0, { 0.0, 1.0 });
        binder->bindSlider (step, key ('f'), 0.0, { 0.0, 1.0 }, sliders[0]);
        binder->bindSlider (step, key ('g'), 1.0, { 0.0, 1.0 }, sliders[1]);
        typeButton.attachToTree (step, key ('h'));
    }
    updateEnablement();
}

void StepTrkFxLofiPanel::updateEnablement()
{
    const bool on = powerButton.getToggleState();
    for (auto& l : labels)
        l.setEnabled (on);
    for (auto& k : knobs)
        k.setEnabled (on);
    for (auto& s : sliders)
        s.setEnabled (on);
    typeButton.setEnabled (on);
    display.setEnabled (on);

    // The knob order is crossed here: knob 1 (Bit) selects the level count and knob 0 (SR) the
    // sample rate, each looked up in its own table and cut to an integer. This runs with the page
    // switched off as well, so the display holds current numbers when it is switched on.
    display.levelCount = (int) syncTable->lookup (26, (float) knobs[1].mainKnob.getValue());
    display.sampleRate = (int) syncTable->lookup (27, (float) knobs[0].mainKnob.getValue());
    // The fields are set first and the timer started after them; repeated calls during a drag
    // restart the wait instead of queuing up work.
    display.startTimer (LofiDisplay::waveTimer, 5);
}

// Places four knobs across the lower half and, above them, the mode selector, the display and the
// two filter boxes from left to right. For content of 214 x 198 at (25, 1), the selector is 30 x
// 78 at (29, 12), the display 110 x 77 at (65, 11) and the boxes are 52 wide at x 182.
void StepTrkFxLofiPanel::resized()
{
    layoutFrame();
    const auto c = content;
    const int cx = c.getX(), cy = c.getY();
    const int iw = c.getWidth() < 5 ? 0 : c.getWidth() - 4;
    const int H2 = c.getHeight() < 3 ? 0 : c.getHeight() - 2;
    const int hb = tfp::trunc (0.5 * H2);
    // The band is hb less 2, or 0 when hb is under 3: 98 gives 96 and 2 gives 0.
    const float cell = (float) iw / 4.0f, band = (float) tfp::atLeast3 (hb) - (hb < 3 ? 0.0f : 2.0f);
    for (int i = 0; i < 4; ++i)
        placeControlCell (labels[i], knobs[i], (float) (cx + 2) + (float) i * cell, (float) (cy + H2 - hb + 2), cell, band);

    // The remaining lengths are cut off the upper half in turn: the filter column s from the right
    // of E, then the selector from what is left, and the display gets the rest less its margins.
    // Each jitter-sized margin has a floor of one pixel where max is used.
    const int Hu = H2 - hb - 2;
    const int jx = juce::jmax (tfp::trunc (0.01 * iw), 1), x0 = cx + 2 + jx, E = iw - 2 * jx;
    const int jy = juce::jmax (tfp::trunc (0.05 * Hu), 1), y0 = cy + 2 + jy, G = Hu - 2 * jy;
    const int s = tfp::trunc (0.265 * E), q = tfp::trunc (0.5 * G);
    for (int i = 0; i < 2; ++i)
        tfp::setBoundsRounded (sliders[i], x0 + E - s + 1, y0 + i * q + 0.15 * q, s - 2, 0.7 * q);
    const int E1 = E - s, sel = tfp::trunc (0.2 * E1), j = juce::jmax (tfp::trunc (0.06 * G), 1);
    typeButton.setBounds (x0, y0 + j, juce::jmax (sel, 0), juce::jmax (G - 2 * j, 0));
    const int d = E1 - sel, k = tfp::trunc (0.05 * d), n = tfp::trunc (0.05 * G), g2 = G - 2 * n;
    display.setBounds (x0 + sel + k, y0 + n, juce::jmax (d - 2 * k, 0),
                       juce::jmax (g2 - juce::jmin (g2, juce::jmax (tfp::trunc (0.04 * g2), 1)), 0));
}

//==================================================================================================
StepTrkFxDrivePanel::StepTrkFxDrivePanel (int unit) : StepMode_FxPanelBase (unit, StateKeys::UnitFx::drive)
{
    addAndMakeVisible (modeButton);
    const char* const names[] = { "Drive", "Gain", "Mix" };
    for (int i = 0; i < 3; ++i)
    {
        setUpLabel (labels[i], names[i]);
        tfp::setUpKnob (knobs[i], names[i], *this);
    }
}

StepTrkFxDrivePanel::~StepTrkFxDrivePanel() = default;

void StepTrkFxDrivePanel::setStateTree (juce::ValueTree tree)
{
    StepMode_FxPanelBase::setStateTree (tree);
    auto step = stepTree();
    if (step.isValid())
    {
        // The order matches the names: Drive, Gain and Mix under 'b' to 'd', with the mode under
        // 'e'. The knobs need no value callback, as this page has no display to redraw.
        const double defaults[] = { 0.0, 0.5, 1.0 };
        for (int i = 0; i < 3; ++i)
            knobs[i].attachToTree (step, key ((char) ('b' + i)).toString(), defaults[i], { 0.0, 1.0 });
        modeButton.attachToTree (step, *driveBinder, key ('e').toString());
    }
    updateEnablement();
}

void StepTrkFxDrivePanel::updateEnablement()
{
    const bool on = powerButton.getToggleState();
    for (auto& l : labels)
        l.setEnabled (on);
    for (auto& k : knobs)
        k.setEnabled (on);
    modeButton.setEnabled (on);
}

// Arranges a grid of two by two cells, with the mode button at the top left, Drive beside it and
// Gain and Mix below. Content of 196 x 198 at (25, 1) gives m 5, a 91.14 and x 31.86, so the
// button is 87 x 85 at (32, 8).
void StepTrkFxDrivePanel::resized()
{
    layoutFrame();
    const auto c = content;
    const int cx = c.getX(), cy = c.getY(), ch = c.getHeight();
    const int m = juce::jmax (tfp::trunc (0.03 * ch), 1);
    const double W1 = c.getWidth() - 2 * m, a = 0.49 * W1, x = cx + m + (W1 - 2.0 * a) / 2.0;
    const int hb = tfp::trunc (0.5 * ch), Hu = ch - hb - 2;
    const int ra = juce::roundToInt (a), rh = Hu;
    // Below these limits the button's width or height would come out at 0 or less, so it is given
    // an empty area instead.
    if (ra < 5 || rh < 13)
        modeButton.setBounds (juce::roundToInt (x), cy + 7, 0, 0);
    else
        modeButton.setBounds (juce::roundToInt (x), cy + 7, ra - 4, rh - 12);
    placeControlCell (labels[0], knobs[0], (float) (x + a), (float) (cy + 1), (float) a, (float) Hu);
    for (int i = 1; i < 3; ++i)
        placeControlCell (labels[i], knobs[i], (float) (x + (i - 1) * a), (float) (cy + 1 + ch - hb), (float) a, (float) (hb - 2));
}

//==================================================================================================
StepMode_TrackFX::StepMode_TrackFX (int unit, MasterData* data)
    : orderPanel (unit), plainPages { { unit, 'A' }, { unit, 'B' }, { unit, 'C' }, { unit, 'D' } }, tiltPage (unit), compPage (unit, data),
      lofiPage (unit), drivePage (unit)
{
    frame.setFill (juce::Colour (0xff2d2e2f));
    addAndMakeVisible (frame);
    for (int i = 0; i < 4; ++i)
    {
        labels[i].setLookAndFeel (&verticalLabelLook.get());
        addChildComponent (labels[i]);
        buttons[i].setLookAndFeel (&flatButtonLook.get());
        addChildComponent (buttons[i]);
        addChildComponent (plainPages[i]);
    }
    addAndMakeVisible (orderPanel);
    for (juce::Component* page :
         { (juce::Component*) &tiltPage, (juce::Component*) &compPage, (juce::Component*) &lofiPage, (juce::Component*) &drivePage })
        addAndMakeVisible (page);
}

StepMode_TrackFX::~StepMode_TrackFX()
{
    // The pages clear the look-and-feels of their own children; this loop covers the labels and
    // buttons that were given one here.
    for (int i = 0; i < 4; ++i)
    {
        labels[i].setLookAndFeel (nullptr);
        buttons[i].setLookAndFeel (nullptr);
    }
}

void StepMode_TrackFX::setStateTree (juce::ValueTree tree)
{
    // The qualified name calls the base version directly, which binds the power switch and nothing
    // more.
    for (auto& page : plainPages)
        page.StepMode_FxPanelBase::setStateTree (tree);
    tiltPage.setStateTree (tree);
    compPage.setStateTree (tree);
    lofiPage.setStateTree (tree);
    drivePage.setStateTree (tree);
    orderPanel.setStateTree (tree);
}

// Reads the controls again without waiting for a value callback. The lo-fi page needs no separate
// display call, since its updateEnablement feeds the wave as well.
void StepMode_TrackFX::refresh()
{
    tiltPage.updateDisplay();
    tiltPage.updateEnablement();
    compPage.display.setCurve ((float) compPage.sliders[0].getValue(), (float) compPage.sliders[1].getValue());
    compPage.updateEnablement();
    lofiPage.updateEnablement();
    drivePage.updateEnablement();
    orderPanel.refresh();
}

void StepMode_TrackFX::handleCommandMessage (int commandId)
{
    if (commandId == EditorCommands::refresh)
        refresh();
}

// Lays the pages out from left to right after the order panel, each slot including a margin of 5
// on both sides. With a width of 1000 the order panel is at 14, tilt at 79 (180 wide), compressor
// at 269 (230), lo-fi at 509 (240), and drive takes the remaining 222 from 759.
void StepMode_TrackFX::resized()
{
    const int W = getWidth(), H = getHeight();
    juce::Path p;
    p.addRoundedRectangle (0.5f, 0.0f, (float) juce::jmax (W - 1, 0), (float) H, 1.0f);
    frame.setPath (p);

    const int y = 40, h = juce::jmax (H - 80, 0);
    int x = 14;
    const int c = W < 29 ? 0 : juce::jmin (W - 28, 52);
    orderPanel.setBounds (x, y, c, h);
    const int g = juce::jmax (juce::jmin (W - 28 - c, 8), 0);
    x += c + g;
    // Keeping end at x or beyond means end - x cannot be negative. In a narrow row the pages are
    // cut from the right: at a width of 400 tilt keeps its 190 slot, the compressor gets 122 and
    // the last two pages get no width.
    const int end = juce::jmax (W - 14, x);
    for (auto [page, slot] : { std::pair<juce::Component*, int> { &tiltPage, 190 }, { &compPage, 240 }, { &lofiPage, 250 } })
    {
        const int width = juce::jmin (slot, end - x);
        page->setBounds (x + 5, y, juce::jmax (width - 10, 0), h);
        x += width;
    }
    drivePage.setBounds (x + 5, y, juce::jmax (end - x - 10, 0), h);
}
