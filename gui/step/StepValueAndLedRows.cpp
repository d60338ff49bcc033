/*
 * Turns pointer gestures on a row of sixteen bars into step values, and draws a row of numbered
 * cells that light up and fade. The value row looks up the bar under the pointer with
 * findStepSliderAt and passes the event on in that bar's own coordinates, while hoveredSlider
 * carries the tracked bar from one event to the next. No bar can be found until resized has filled
 * the cell list. In the LED row a timer callback reads the current step from the model and
 * switches cells on and off; each cell then runs its own fade timer.
 */
#include "gui/step/StepValueAndLedRows.h"

#include "model/MasterData.h"

namespace step_value_led_rows
{
const juce::Identifier mouseoverKey ("mouseover"), mousedownKey ("mousedown"), biflagKey ("biflag"), bitypeKey ("bitype");

// Setting a property does not repaint the component, so callers that need the change shown at once
// call repaint themselves.
static void mark (juce::Component& c, const juce::Identifier& key, int value)
{
    c.getProperties().set (key, value);
}

/** Each of red, green and blue moved towards white: 255 - (255 - c) x k, truncated; alpha kept. */
static juce::Colour lifted (juce::Colour c, float k)
{
    // With k from 0 to 1 the result stays within 0 to 255, so the cast cannot wrap. For v = 100
    // and k = 0.7407407: 255 - 155 x 0.7407407 = 140.2, stored as 140; k = 1 returns v unchanged.
    auto channel = [k] (juce::uint8 v) { return (juce::uint8) (int) (255.0f - (255.0f - (float) v) * k); };
    return juce::Colour (channel (c.getRed()), channel (c.getGreen()), channel (c.getBlue()), c.getAlpha());
}
}

//==================================================================================================
Mslider::Mslider (int kind) : laneKind (kind)
{
    for (int i = 0; i < 16; ++i)
    {
        auto& s = stepSliders[(size_t) i];
        ZvLanePieces::setUpStepSlider (s, juce::String (i + 1), *look, *this, baseColour);
        s.thumbColourBase = baseColour;
        s.juce::SettableTooltipClient::setTooltip ({}); // the row answers for its steps
    }
    random.setSeedRandomly();
}

Mslider::~Mslider()
{
    // The bars must let go of the shared look before it can be destroyed; JUCE expects a
    // look-and-feel to outlive its use by components.
    for (auto& s : stepSliders)
        s.setLookAndFeel (nullptr);
}

void Mslider::attachToTree (juce::ValueTree tree, const StateKeys::StepRow& row, int kind, double def,
                            juce::NormalisableRange<double> range)
{
    laneKind = kind;
    baseColour = juce::Colour (0xffc0c0c0);
    barColour = juce::Colour (0xb2c0c0c0);
    defaultValue = def;
    for (int i = 0; i < 16; ++i)
    {
        auto& s = stepSliders[(size_t) i];
        s.setColour (juce::Slider::thumbColourId, barColour);
        s.thumbColourBase = baseColour;
        StepBinding::bindSlider (tree, row (i), def, range, s);
    }
}

void Mslider::randomizeOrResetSteps (bool reset, float density, juce::Range<double> range, const juce::uint8* locks)
{
    // A null lock table means no step is locked; otherwise it needs an entry for each step up to
    // lastStep.
    auto locked = [locks] (int i) { return locks != nullptr && locks[i] != 0; };
    // Steps after lastStep keep their values in both modes. The clamp keeps the index inside the
    // sixteen bars.
    const int last = juce::jlimit (0, 15, lastStep);

    if (reset)
    {
        for (int i = 0; i <= last; ++i)
            if (! locked (i))
                stepSliders[(size_t) i].setValue (defaultValue, juce::sendNotificationSync);
        return;
    }

    // Level steps stay in the lower two thirds of the range.
    const double span = range.getLength() * (laneKind == 0 ? 0.6667 : 1.0);
    random.setSeedRandomly();
    for (int i = 0; i <= last; ++i)
    {
        // The draw lies in 0 up to but not including 1, so a density of 1 changes each unlocked
        // step. It is taken before the lock test, so locked steps use up a draw too.
        const auto r = random.nextFloat();
        if (density >= r && ! locked (i))
            stepSliders[(size_t) i].setValue (range.getStart() + random.nextDouble() * span, juce::sendNotificationSync);
    }
}

// With both types set, type two wins because it is written last; with neither, an earlier type
// mark stays.
void Mslider::setBipolarStyle (bool typeOne, bool typeTwo)
{
    for (auto& s : stepSliders)
    {
        step_value_led_rows::mark (s, step_value_led_rows::biflagKey, 1);
        if (typeOne)
            step_value_led_rows::mark (s, step_value_led_rows::bitypeKey, 1);
        if (typeTwo)
            step_value_led_rows::mark (s, step_value_led_rows::bitypeKey, 2);
        s.repaint();
    }
}

// A step outside 0 to 15, such as -1, just clears the highlight. The old bar is switched off
// first, so passing the same step again leaves it on.
void Mslider::setCurrentStep (int step)
{
    if (juce::isPositiveAndBelow (currentStep, 16))
        stepSliders[(size_t) currentStep].setCurrentStep (false);
    currentStep = step;
    if (juce::isPositiveAndBelow (step, 16))
        stepSliders[(size_t) step].setCurrentStep (true);
}

void Mslider::resized()
{
    const int H = getHeight();
    cells.clearQuick();
    // Filled in parallel with cells: visibleSteps[c] is the step shown in cell c, and
    // findStepSliderAt depends on both having the same length and order.
    visibleSteps.clear();
    for (int i = 0; i < 16; ++i)
    {
        cells.add ({ 58 * i, 0, 58, H });
        // Cells have a fixed pitch of 58 whatever the row's width; the bar starts one pixel in,
        // which leaves a gap between neighbours.
        stepSliders[(size_t) i].setBounds (58 * i + 1, 0, 57, H);
        visibleSteps.push_back (i);
    }
    midY = H / 2;
}

// Replaces y by the row's middle, so a pointer above or below the row still finds the cell in its
// column. An x of 1000 becomes 927, the last pixel of cell 15, because a rectangle excludes its
// right edge at 928.
juce::Point<int> Mslider::onRow (const juce::MouseEvent& e) const
{
    if (cells.isEmpty())
        return { e.x, midY };
    return { juce::jlimit (cells.getFirst().getX() + 1, cells.getLast().getRight() - 1, e.x), midY };
}

void Mslider::forwardEnter (MsliderSlider* s, const juce::MouseEvent& e)
{
    if (s != nullptr)
        s->mouseEnter (e.getEventRelativeTo (s));
}

void Mslider::forwardExit (MsliderSlider* s, const juce::MouseEvent& e)
{
    if (s != nullptr)
        s->mouseExit (e.getEventRelativeTo (s));
}

// More than a lookup: it moves the hover marks and sends exit and enter to the bars involved. It
// leaves hoveredSlider itself unchanged, so callers can compare the result with it and must then
// store the new bar. A point outside all cells returns null and leaves the marks as they were.
MsliderSlider* Mslider::findStepSliderAt (juce::Point<int> p, const juce::MouseEvent& e)
{
    using namespace step_value_led_rows;
    for (int c = 0; c < cells.size(); ++c)
    {
        if (! cells.getReference (c).contains (p))
            continue;
        auto* b = &stepSliders[(size_t) juce::jlimit (0, 15, visibleSteps[(size_t) c])];
        if (hoveredSlider != nullptr)
        {
            mark (*hoveredSlider, mouseoverKey, 0);
            if (hoveredSlider != b)
            {
                mark (*hoveredSlider, mousedownKey, 0);
                forwardExit (hoveredSlider, e);
                hoveredSlider->repaint();
            }
        }
        if (! b->isVisible())
            return nullptr;
        mark (*b, mouseoverKey, 1);
        forwardEnter (b, e);
        return b;
    }
    return nullptr;
}

void Mslider::mouseMove (const juce::MouseEvent& e)
{
    auto* b = findStepSliderAt (onRow (e), e);
    if (b != hoveredSlider)
    {
        forwardExit (hoveredSlider, e);
        hoveredSlider = b;
    }
    forwardEnter (b, e);
}

void Mslider::mouseEnter (const juce::MouseEvent& e)
{
    hoveredSlider = findStepSliderAt (e.getPosition(), e);
}

void Mslider::mouseDown (const juce::MouseEvent& e)
{
    // Ends whatever press the tracked bar may still hold before a new one begins.
    if (hoveredSlider != nullptr)
        hoveredSlider->mouseUp (e.getEventRelativeTo (hoveredSlider));
    auto* b = findStepSliderAt (e.getPosition(), e);
    hoveredSlider = b;
    // A bar in absolute mode jumps to the pointer's height.
    if (b != nullptr && ! e.mods.isRightButtonDown())
        b->mouseDown (e.getEventRelativeTo (b));
}

void Mslider::mouseDrag (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;
    // The held position only chooses the bar; the events passed on below keep the real pointer
    // height, so dragging past the top or bottom still reaches the bar.
    auto* b = findStepSliderAt (onRow (e), e);
    if (b == nullptr)
        return;
    if (b == hoveredSlider)
    {
        b->mouseDrag (e.getEventRelativeTo (b));
        return;
    }
    // Each bar the drag enters takes the pointer's height at once and follows it in its cell.
    if (hoveredSlider != nullptr)
    {
        step_value_led_rows::mark (*hoveredSlider, step_value_led_rows::mousedownKey, 0);
        // The bar being left gets its mouse-up before the next gets its mouse-down, so its gesture
        // is closed first.
        hoveredSlider->mouseUp (e.getEventRelativeTo (hoveredSlider));
    }
    b->mouseDown (e.getEventRelativeTo (b));
    hoveredSlider = b;
}

void Mslider::mouseUp (const juce::MouseEvent& e)
{
    using namespace step_value_led_rows;
    if (hoveredSlider == nullptr)
        return;
    mark (*hoveredSlider, mousedownKey, 0);
    hoveredSlider->mouseUp (e.getEventRelativeTo (hoveredSlider));
    // When the button is released outside the row, the bar's hover state is ended here as well.
    if (! getLocalBounds().contains (e.getPosition()))
    {
        mark (*hoveredSlider, mouseoverKey, 0);
        forwardExit (hoveredSlider, e);
    }
    hoveredSlider->repaint();
    // Tracking, and with it the tooltip, starts again at the next move, enter, press or wheel
    // event that finds a bar.
    hoveredSlider = nullptr;
}

void Mslider::mouseExit (const juce::MouseEvent& e)
{
    using namespace step_value_led_rows;
    if (hoveredSlider != nullptr)
    {
        mark (*hoveredSlider, mouseoverKey, 0);
        mark (*hoveredSlider, mousedownKey, 0);
        forwardExit (hoveredSlider, e);
        hoveredSlider = nullptr;
    }
    // Sweeps all sixteen bars, not just the tracked one, so no hover or press mark outlives the
    // pointer's stay.
    for (auto& s : stepSliders)
    {
        mark (s, mouseoverKey, 0);
        mark (s, mousedownKey, 0);
        s.mouseUp (e.getEventRelativeTo (&s));
        forwardExit (&s, e);
    }
}

void Mslider::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        return;
    auto* b = findStepSliderAt (e.getPosition(), e);
    hoveredSlider = b;
    if (b != nullptr)
        b->setValue (b->getDoubleClickReturnValue(), juce::sendNotificationSync);
}

void Mslider::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // The wheel is ignored while a button is held, so it cannot change a value in the middle of a
    // drag.
    if (e.mods.isAnyMouseButtonDown())
        return;
    auto* b = findStepSliderAt (e.getPosition(), e);
    if (b == nullptr)
        return;
    hoveredSlider = b;
    // The bar takes the wheel itself (it never hands it back to its parent: it always scrolls).
    if (b->isEnabled() && isEnabled() && b->isScrollWheelEnabled())
        b->mouseWheelMove (e.getEventRelativeTo (b), wheel);
}

//==================================================================================================
AniStepLed::AniStepLed (int stepIndex) : index (stepIndex)
{
    baseColour = palette->stepCell;
    addAndMakeVisible (body);
    // Added after the body so that the digits are drawn on top of it.
    addAndMakeVisible (number);
    number.setFill (juce::Colour (0xffa0a0a0));
    fillBody (baseColour);
}

AniStepLed::~AniStepLed()
{
    stopTimer();
}

void AniStepLed::resized()
{
    const auto w = (float) juce::jmax (getWidth() - 2, 0), h = (float) juce::jmax (getHeight() - 2, 0);
    juce::Path face;
    face.addRectangle (1.0f, 1.0f, w, h);
    body.setPath (face);

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (juce::Font ("Medium", 16.0f, juce::Font::bold), numberText(), 1.0f, 1.0f, w, h, juce::Justification::centred, 1,
                          0.8f);
    juce::Path digits;
    // The digits are kept as an outline path, so they have to be laid out again at each new size.
    glyphs.createPath (digits);
    number.setPath (digits);
}

void AniStepLed::fillBody (juce::Colour c)
{
    bodyFill = c;
    body.setFill (c);
}

// On takes effect at once and cancels a running fade. Off only starts the fade; the colour first
// changes at the next timer tick.
void AniStepLed::setOn (bool on)
{
    if (on)
    {
        stopTimer();
        fillBody (step_value_led_rows::lifted (baseColour, 0.7407407f));
        return;
    }
    fade = 1.0f;
    startTimer (25);
}

void AniStepLed::timerCallback()
{
    if (fade <= 0.0f)
        stopTimer();
    // The factor climbs from about 0.90 at fade 0.9 to 1 at fade 0, so a channel of 100 goes from
    // 115 back to 100. Repeated subtraction may land just below zero; jmax then still gives
    // exactly the base colour, and the next tick stops the timer.
    if (fade >= 0.0f)
    {
        fade -= 0.1f;
        fillBody (step_value_led_rows::lifted (baseColour, 1.0f / (juce::jmax (fade, 0.0f) * 0.12f + 1.0f)));
    }
}

//==================================================================================================
StepMode_LedPanel::StepMode_LedPanel (MasterData* model) : masterData (model)
{
    for (int i = 0; i < 16; ++i)
    {
        leds[(size_t) i] = std::make_unique<AniStepLed> (i);
        addAndMakeVisible (*leds[(size_t) i]);
    }
}

StepMode_LedPanel::~StepMode_LedPanel()
{
    stopTimer (pollTimer);
    stopTimer (watchTimer);
}

void StepMode_LedPanel::resized()
{
    const int W = getWidth(), H = getHeight();
    for (int i = 0; i < 16; ++i)
        leds[(size_t) i]->setBounds (58 * i, 0, juce::jlimit (0, 58, W - 58 * i), H);
}

void StepMode_LedPanel::timerCallback (int timerId)
{
    if (timerId == pollTimer)
    {
        if (masterData == nullptr || ! masterData->stepData.shownPattern.get())
            return;
        // Cleared before the step is read, so a flag raised after this point is kept for the next
        // poll.
        masterData->stepData.shownPattern = false;
        const int s = masterData->stepData.currentStep[0].get();
        if (s >= 0)
            leds[(size_t) juce::jmin (s, 15)]->setOn (true);
        // A negative step lights nothing but still fades the last lit cell. Steps above 15 share
        // the last cell. If the step has not changed, its cell is lit and starts to fade at once.
        if (lastLit >= 0)
            leds[(size_t) juce::jmin (lastLit, 15)]->setOn (false);
        lastLit = s;
    }
    else if (timerId == watchTimer)
    {
        // The running check keeps each watch tick from restarting the poll's interval.
        if (isShowing() && ! isTimerRunning (pollTimer))
            startTimer (pollTimer, 45);
        else if (! isShowing() && isTimerRunning (pollTimer))
            stopTimer (pollTimer);
    }
}
