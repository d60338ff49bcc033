/*
 * Builds the step effect lane: four effect units above four step rows, with the lane's clock,
 * track switches and a row of running lights at the side. FxPanel::setStateTree binds the lane's
 * own controls and hands the tree to each FxUnit, which binds its controls to the fields of its
 * slot. The chosen effect type is a row number into a shared table of names, defaults and text
 * functions, where a negative default marks a control the effect lacks. Choosing a type loads that
 * row's defaults, while attaching a tree keeps the stored values; the ready flag and its timer
 * tell the two apart.
 */
#include "gui/lanes/StepFxPanels.h"

#include "core/EditorCommands.h"
#include "dsp/CurveFunctions.h"
#include "dsp/NumberText.h"
#include "model/MasterData.h"
#include "model/TreeRead.h"

#include <cmath>

namespace step_fx_panels
{
using NumberText::general;

const juce::Identifier arrowsizeKey ("arrowsize"), centerKey ("center"), svgnameKey ("svgname"), scaleKey ("scale"), cornerKey ("corner"),
    barflagKey ("barflag"), dispbipolarKey ("dispbipolar"), maxvalKey ("maxval"), outlineKey ("outline");

/** r, g and b times k, truncated; alpha kept. */
static juce::Colour scaled (juce::Colour c, float k)
{
    // The factor has to lie in 0..1, or the cast to eight bits would overflow. A channel of 200
    // times 0.45454544 gives 90.9 and becomes 90.
    return juce::Colour ((juce::uint8) ((float) c.getRed() * k), (juce::uint8) ((float) c.getGreen() * k),
                         (juce::uint8) ((float) c.getBlue() * k), c.getAlpha());
}

static juce::String sign (double v)
{
    // The argument is the raw knob value, where 0.5 stands for zero in the texts that use this.
    // Negative numbers bring their own minus, so the lower half adds nothing.
    return v > 0.5 ? "+" : "";
}

/** Bounds with negative sizes taken as 0. */
static void place (juce::Component& c, int x, int y, int w, int h)
{
    c.setBounds (x, y, juce::jmax (0, w), juce::jmax (0, h));
}

/** The glyph outlines of one line of text in the "Medium" face at `points`, fitted into `box`. */
static juce::Path textPath (const juce::String& text, juce::Rectangle<float> box, float points, float minScale)
{
    // The size is wanted in points but the font takes a height, so it is divided by the typeface's
    // own factor; a missing typeface or a factor of zero counts as 1. Text too wide for the box is
    // squeezed, down to minScale.
    juce::Font font (ZvCLAF_Base::typefaceForFaceWord ("Medium"));
    const auto toPoints = font.getTypefacePtr() != nullptr ? font.getTypefacePtr()->getHeightToPointsFactor() : 1.0f;
    font.setHeight (points / (toPoints > 0.0f ? toPoints : 1.0f));
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, box.getX(), box.getY(), box.getWidth(), box.getHeight(), juce::Justification::centred, 1, minScale);
    juce::Path p;
    glyphs.createPath (p);
    return p;
}

static juce::String percentText (double v)
{
    // Rounds down, so 0.999 still reads 99 and 100 appears at the full value alone.
    return general (std::floor (v * 100.0));
}
}

namespace sfp = step_fx_panels;

//==================================================================================================
void setUpPanelKnob (juce::Slider& slider, const juce::String& name, juce::Colour textColour, juce::Colour thumbColour,
                     juce::Colour outlineColour, float fontSize, juce::Component& parent)
{
    // Common settings for a panel knob. Callers set their look and feel afterwards and may
    // override what is set here, as FxUnit does with the text box size and with the style of its
    // mix slider.
    parent.addAndMakeVisible (slider);
    slider.setName (name);
    slider.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.getProperties().set (ZvStyle::fontfaceKey, "Medium");
    slider.getProperties().set (ZvStyle::fontsizeKey, (double) fontSize);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, true, 40, 20);
    slider.setColour (juce::Slider::textBoxTextColourId, textColour);
    slider.setColour (juce::Slider::thumbColourId, thumbColour);
    slider.setColour (juce::Slider::textBoxOutlineColourId, outlineColour);
}

//==================================================================================================
FxUnit::FxUnit (int slotIndex, juce::Colour slotColour, MasterData* model)
    : slot (juce::jlimit (0, 3, slotIndex)), colour (slotColour), lightColour (slotColour.brighter (0.1f)),
      darkColour (sfp::scaled (slotColour, 0.45454544f)), mixOutlineColour (sfp::scaled (slotColour, 0.37037036f)),
      numberColour (slotColour.brighter (0.5f)), shortSyncList { "1/64T", "1/64",  "1/64D", "1/32T", "1/32", "1/32D", "1/16T",
                                                                 "1/16",  "1/16D", "1/8T",  "1/8",   "1/8D", "1/4T",  "1/4",
                                                                 "1/4D",  "1/2T",  "1/2",   "1/2D",  "1/1T", "1/1" },
      longSyncList { "4/1",  "4/1T", "2/1D", "2/1",  "2/1T",  "1/1D", "1/1",   "1/1T",  "1/2D", "1/2",   "1/2T",  "1/4D", "1/4",
                     "1/4T", "1/8D", "1/8",  "1/8T", "1/16D", "1/16", "1/16T", "1/32D", "1/32", "1/32T", "1/64D", "1/64", "1/64T" },
      masterData (model)
{
    // The frame, badge and number share the slot's colour at different opacities, so a slot is
    // recoloured by its one base colour.
    framePath.setFill (colour.withAlpha ((juce::uint8) 0x1f));
    badgePath.setFill (colour.withAlpha ((juce::uint8) 0x33));
    numberPath.setFill (numberColour);
    background.addAndMakeVisible (framePath);
    background.addAndMakeVisible (badgePath);
    background.addAndMakeVisible (numberPath);
    addAndMakeVisible (background);
    numberOverlay.setFill (colour.withAlpha ((juce::uint8) 0x4c));
    addAndMakeVisible (numberOverlay);

    addAndMakeVisible (typeMenu);
    typeMenu.setTooltip ("Selects the FX type");
    typeMenu.getProperties().set (ZvStyle::fontsizeKey, 0.65);
    typeMenu.getProperties().set (sfp::arrowsizeKey, 0.09);
    typeMenu.setLookAndFeel (&menuLook.get());
    typeMenu.setColour (juce::ComboBox::backgroundColourId, colour.withAlpha ((juce::uint8) 0x26));
    typeMenu.setColour (juce::ComboBox::outlineColourId, colour.withAlpha ((juce::uint8) 0x26));
    typeMenu.setColour (juce::ComboBox::textColourId, colour);
    typeMenu.setColour (juce::ComboBox::arrowColourId, colour.withAlpha ((juce::uint8) 0x99));
    typeMenu.backgroundBase = colour.withAlpha ((juce::uint8) 0x26);
    typeMenu.fadeAmount = 0.09f;
    int id = 1;
    // Ids run from 1 in this order, and id - 1 is the row in the parameter table. The id is what
    // the tree stores, so a name put in the middle would turn the stored effects after it into
    // others.
    for (auto* name : { "Bypass", "Delay", "Chorus", "Flanger", "Comb", "Tre/Pan", "SVF", "Formant", "Lofi", "Fold Dist", "Pulse Mod",
                        "Ring Mod", "Freq Shift", "Reverb" })
        typeMenu.addItem (name, id++);

    for (size_t i = 0; i < 4; ++i)
    {
        // Switch i belongs to knob i. The "Test" texts stand until attachToTree or applyEffectType
        // puts in the labels of the effect.
        auto& sw = switches[i];
        setUpPanelButton (sw, "Test", false, 0.82f, 1.0f, lightColour, darkColour, palette->buttonTextOn,
                          lightColour.withAlpha ((juce::uint8) 0xb2), *this);
        sw.setTooltip ("Toggles the button states");
        sw.getProperties().set (ZvStyle::fontfaceKey, "Medium");
        sw.setLookAndFeel (&switchLook.get());
        sw.onColourBase = lightColour;
        sw.offColourBase = darkColour;
        sw.onFadeAmount = 0.5f;
        sw.offFadeAmount = 0.09f;
        sw.setClickingTogglesState (true);
        // Some knob texts read their switch (sync division or time), so the text follows at once.
        sw.onClick = [this, i] { knobs[i].updateText(); };

        auto& knob = knobs[i];
        setUpPanelKnob (knob, "Test" + juce::String ((int) i + 1), colour, colour, colour, 0.9f, *this);
        knob.setTooltip ("Controls the parameter value");
        knob.setLookAndFeel (&knobLook.get());
        knob.setColour (juce::Slider::trackColourId, colour);
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, true, 42, 16);
        // A first text function; updateValueTexts replaces it with the one of the chosen effect.
        knob.textFromValueFunction = sfp::percentText;
    }

    setUpPanelKnob (mixSlider, "Mix5", colour, colour, colour, 0.9f, *this);
    mixSlider.setTooltip ("Adjusts the mix balance");
    mixSlider.setSliderStyle (juce::Slider::LinearVertical);
    mixSlider.setLookAndFeel (&mixLook.get());
    mixSlider.setColour (juce::Slider::trackColourId, colour);
    mixSlider.setColour (juce::Slider::rotarySliderOutlineColourId, mixOutlineColour);
    mixSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 10, 10);
    mixSlider.textFromValueFunction = sfp::percentText;

    setUpPanelLabel (mixLabel, "Mix", colour, 0.75f, "Medium", juce::Justification::centred, *this);
    mixLabel.setLookAndFeel (&labelLook.get());

    // The slot's menu button: shown by the design, it has no action in this edition.
    menuButton.setButtonText ("menu");
    menuButton.getProperties().set (sfp::svgnameKey, "menu");
    menuButton.setLookAndFeel (&iconLook.get());
    addAndMakeVisible (menuButton);
}

FxUnit::~FxUnit()
{
    // The timer and the menu's callback both reach into this object, so they are silenced before
    // anything is torn down.
    stopTimer (readyTimer);
    typeMenu.onChange = nullptr;
    // The paths are members of this unit, not property of the background, so they are detached
    // while both still exist.
    background.removeAllChildren();
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
}

juce::ValueTree FxUnit::stepTree() const
{
    return stateTree.getChildWithName (StateKeys::Node::stepMode);
}

juce::Identifier FxUnit::key (char field) const
{
    // The letters in use are 'b' for the type, 'c' to 'f' for the switches, 'g' to 'j' for the
    // knobs and 'k' for the mix, each within this slot.
    return StateKeys::StepFx::field (slot, field);
}

int FxUnit::storedTypeId() const
{
    // Returns 0 for an id without a table row, so callers can test for it before they subtract 1
    // to index the table.
    const int id = TreeRead::varInt (stepTree(), key ('b'), StateKeys::StepFx::typeDefault);
    return id >= 1 && id <= FxParamLabelTable::numTypes ? id : 0;
}

int FxUnit::currentTypeIndex() const
{
    // The menu comes first because it already holds a new choice. With nothing selected the stored
    // type decides, so an id of 15, which the menu does not list, still gives row 14; without a
    // valid one the answer is row 0.
    const int item = typeMenu.getSelectedItemIndex();
    if (item >= 0 && item < FxParamLabelTable::numTypes)
        return item;
    const int stored = storedTypeId();
    return stored > 0 ? stored - 1 : 0;
}

void FxUnit::setStateTree (juce::ValueTree root)
{
    stateTree = root;
    attachToTree();
}

void FxUnit::attachToTree()
{
    // Cleared before the binding, whose changes to the menu would otherwise run applyEffectType
    // and write the effect's defaults over the stored values.
    ready = false;
    auto step = stepTree();
    if (step.isValid())
    {
        // Only ids 1..17 have a table row: any other stored type reads as Bypass (row 0).
        const int stored = storedTypeId();
        const auto t = (size_t) (stored > 0 ? stored - 1 : 0);
        // Bound before the rest, so that currentTypeIndex already sees the new type when the
        // enablement and the texts are renewed below.
        binder->bindComboBox (step, key ('b'), StateKeys::StepFx::typeDefault, typeMenu);

        for (size_t i = 0; i < 4; ++i)
        {
            auto& sw = switches[i];
            binder->bindButton (step, key ((char) ('c' + i)), false, sw);
            // The table holds -1 for a switch the effect lacks, 0 for off and 1 for on. The
            // button's state comes from the tree; the table decides here just whether it can be
            // used.
            sw.setEnabled (table->switchDefaults[t][i] >= 0);
            sw.setButtonText (table->switchLabels[t][i]);

            auto& knob = knobs[i];
            const auto knobKey = key ((char) ('g' + i));
            // The stored value is read apart from the binding, which gets it limited to 0..1 as
            // its default.
            const auto v = TreeRead::varNumber (step, knobKey, StateKeys::StepFx::knobDefault);
            binder->bindSlider (step, knobKey, juce::jlimit (0.0, 1.0, v), { 0.0, 1.0 }, knob);
            knob.setEnabled (table->knobDefaults[t][i] >= 0.0f);
            knob.getProperties().set (sfp::centerKey, table->knobBipolar[t][i]);
            knob.setName (table->knobLabels[t][i]);
            knob.setValue (v, juce::sendNotification);
            // A double click, or one click with Alt held, brings back the effect's default. A knob
            // the effect lacks has a negative default, which is limited to 0 to stay in the
            // slider's range.
            knob.setDoubleClickReturnValue (true, juce::jlimit (0.0, 1.0, (double) table->knobDefaults[t][i]),
                                            juce::ModifierKeys::altModifier);
            knob.updateText();
        }

        // The mix default depends on the effect. A negative mix means there is none: the label
        // shows "-" and the slider is disabled.
        const auto mixDefault = (double) table->mixDefaults[t];
        const auto m = TreeRead::varNumber (step, key ('k'), mixDefault);
        binder->bindSlider (step, key ('k'), juce::jlimit (0.0, 1.0, m), { 0.0, 1.0 }, mixSlider);
        mixSlider.setDoubleClickReturnValue (true, juce::jlimit (0.0, 1.0, mixDefault), juce::ModifierKeys::altModifier);
        mixLabel.setText (m >= 0.0 ? "Mix" : "-", juce::dontSendNotification);
        mixSlider.setEnabled (m >= 0.0);
        mixLabel.setEnabled (m >= 0.0);
    }

    // Change messages from the menu can arrive after this method has returned, so the unit counts
    // as ready only once a delay has passed. Attaching again clears the flag and starts the delay
    // anew.
    startTimer (readyTimer, readyDelayMs);
    // Runs after the loop and decides the mix controls by the table's default, whatever the stored
    // mix value said above.
    updateEnablement();
    updateValueTexts();
}

void FxUnit::timerCallback (int timerId)
{
    if (timerId != readyTimer)
        return;
    // One shot: the timer stops at its first tick, and from then on a change in the menu loads the
    // defaults of the new effect.
    stopTimer (readyTimer);
    ready = true;
    typeMenu.onChange = [this]
    {
        if (ready)
            applyEffectType();
    };
}

void FxUnit::applyEffectType()
{
    // Runs for a change of type made after attaching. Values are set with notification, so the
    // controls' bindings hear them like a change made by hand.
    const auto t = (size_t) currentTypeIndex();

    for (size_t i = 0; i < 4; ++i)
    {
        const int mode = table->switchDefaults[t][i];
        const auto d = (double) table->knobDefaults[t][i];
        auto& sw = switches[i];
        auto& knob = knobs[i];

        sw.setEnabled (mode >= 0);
        sw.setButtonText (table->switchLabels[t][i]);
        // A mode of -1 switches the button off as well as disabling it, so an earlier effect
        // leaves no state behind.
        sw.setToggleState (mode == 1, juce::sendNotification);

        knob.setEnabled (d >= 0.0);
        knob.setName (table->knobLabels[t][i]);
        knob.getProperties().set (sfp::centerKey, table->knobBipolar[t][i]);
        // Set before the value, so that the text made for the new value already uses the new
        // effect's units.
        knob.textFromValueFunction = table->knobText[t][i];
        knob.setValue (juce::jlimit (0.0, 1.0, d), juce::sendNotification);
        knob.setDoubleClickReturnValue (true, juce::jlimit (0.0, 1.0, d), juce::ModifierKeys::altModifier);

        sw.repaint();
        knob.repaint();
    }

    // An effect without a mix has a negative value here; the slider then rests at 0, disabled,
    // under a "-" label.
    const auto f = (double) table->mixDefaults[t];
    mixSlider.setEnabled (f >= 0.0);
    mixLabel.setEnabled (f >= 0.0);
    mixLabel.setText (f >= 0.0 ? "Mix" : "-", juce::dontSendNotification);
    mixSlider.setValue (f >= 0.0 ? f : 0.0, juce::sendNotification);
    mixSlider.setDoubleClickReturnValue (true, juce::jlimit (0.0, 1.0, f), juce::ModifierKeys::altModifier);

    // Last, because some texts depend on the switches, which have only now taken their defaults.
    updateValueTexts();
}

void FxUnit::updateValueTexts()
{
    // Every knob first gets the table's text function; the switch below then replaces those that
    // need this unit's switches or a special format. Starting from the table keeps an override of
    // the previous effect from surviving.
    const auto t = (size_t) currentTypeIndex();
    for (size_t i = 0; i < 4; ++i)
        knobs[i].textFromValueFunction = table->knobText[t][i];

    auto use = [this] (size_t knob, std::function<juce::String (double)> text) { knobs[knob].textFromValueFunction = std::move (text); };

    switch (t)
    {
        case 1: use (0, [this] (double v) { return syncOrTimeText (v); }); break;
        case 4:
            // The first two knobs of this effect each read their own switch for the range, so the
            // knob number is passed along.
            use (0, [this] (double v) { return combTimeText (v, 0); });
            use (1, [this] (double v) { return combTimeText (v, 1); });
            use (3, offsetText);
            break;
        case 5: use (0, [this] (double v) { return syncOrRateText (v); }); break;
        case 6: use (0, cutoffText); break;
        case 7: use (3, gainText10); break;
        case 8: use (2, modeText); break;
        case 10: use (3, gainText12); break;
        case 11:
            use (1, offsetHzText);
            use (2, gainText12);
            break;
        case 14: use (0, [this] (double v) { return syncedTimeText (v, 3999.5, 5.0); }); break;
        case 15:
        case 16: use (0, [this] (double v) { return syncedTimeText (v, 996.5, 5.0); }); break;
        default: break;
    }

    // A new text function alone does not change what is shown; the text has to be made again.
    for (auto& knob : knobs)
        knob.updateText();
}

void FxUnit::updateEnablement()
{
    // Follows the table alone: a default of 0 or more means the effect has the control.
    const auto t = (size_t) currentTypeIndex();
    typeMenu.setEnabled (true);
    const bool mix = table->mixDefaults[t] >= 0.0f;
    mixSlider.setEnabled (mix);
    mixLabel.setEnabled (mix);
    for (size_t i = 0; i < 4; ++i)
    {
        switches[i].setEnabled (table->switchDefaults[t][i] >= 0);
        knobs[i].setEnabled (table->knobDefaults[t][i] >= 0.0f);
    }
}

//--------------------------------------------------------------------------------------------------
juce::String FxUnit::syncedTimeText (double v, double scale, double offset) const
{
    // The factor 19.5 spreads 0..1 over the 20 entries and keeps 1.0 inside the list: 0.5 gives
    // 9.75, so entry 9, "1/8T", and 1.0 gives entry 19, "1/1".
    if (switches[0].getToggleState())
        return shortSyncList[(size_t) juce::jlimit (0, 19, (int) (v * 19.5))];
    return sfp::general (std::floor (exponentialCurve20 (v) * scale + offset)) + " ms";
}

juce::String FxUnit::syncOrTimeText (double v) const
{
    // In free time a curve value of 0.5 gives 1000.5 * 0.5 + 1 = 501.25, shown as 501 ms.
    return syncedTimeText (v, 1000.5, 1.0);
}

juce::String FxUnit::combTimeText (double v, int knob) const
{
    // Each knob goes by the switch below it, which selects the long or the short range.
    const auto& range = switches[(size_t) juce::jlimit (0, 1, knob)].getToggleState() ? combLongRange : combShortRange;
    const double seconds = range[0] + (range[1] - range[0]) * exponentialCurve20 (v);
    // Seconds become milliseconds cut to two decimals: 0.0123456 is 1234 after the floor and reads
    // 12.34 ms.
    return sfp::general (std::floor (seconds * 100000.0) / 100.0) + " ms";
}

juce::String FxUnit::syncOrRateText (double v) const
{
    // This list runs from the longest note to the shortest, so turning the knob up makes it
    // faster, as in the free mode. With 26 entries, 0.5 gives 12.75 and so entry 12, "1/4".
    if (switches[0].getToggleState())
        return longSyncList[(size_t) juce::jlimit (0, 25, (int) (v * 25.5))];
    // An exponential sweep in hundredths of a hertz: 0 gives 5, so 0.05 Hz, 0.5 gives 97, so 0.97
    // Hz, and 1 gives 1001, so 10.01 Hz.
    const double rate = std::floor ((std::pow (96.0, v) - 1.0) / 95.0 * 996.0 + 5.0) / 100.0;
    return NumberText::padRight (sfp::general (rate), 5) + "Hz";
}

juce::String FxUnit::offsetText (double v)
{
    // Maps 0..1 to -100..100 with zero in the middle: 0.75 reads "+50" and 0.25 reads "-50".
    return sfp::sign (v) + sfp::general (std::floor (v * 200.0 - 100.0));
}

juce::String FxUnit::gainText10 (double v)
{
    // The range is -10 to +10, so 0.75 reads "+5dB".
    return sfp::sign (v) + sfp::general (std::floor (v * 20.0 - 10.0)) + "dB";
}

juce::String FxUnit::gainText12 (double v)
{
    // As gainText10 but from -12 to +12, so 0.75 reads "+6dB".
    return sfp::sign (v) + sfp::general (std::floor (v * 24.0 - 12.0)) + "dB";
}

juce::String FxUnit::modeText (double v)
{
    // Gives 1, 2 or 3, changing near 0.345 and 0.69. The factor stays under 3 so that a full knob
    // gives 2 + 1 and not a fourth mode.
    return juce::String ((int) (v * 2.9) + 1);
}

juce::String FxUnit::offsetHzText (double v)
{
    return sfp::sign (v) + sfp::general (std::floor (v * 200.0 - 100.0)) + "Hz";
}

juce::String FxUnit::cutoffText (double v)
{
    // Equal knob steps multiply the frequency by equal factors; the middle reads 664.1 Hz. The
    // ends lie a little above 20 and 22000, so the rounding down below still shows 20 Hz and 22
    // kHz.
    const double f = std::exp (std::log (20.05) + (std::log (22001.0) - std::log (20.05)) * v);
    if (f < 1000.0)
        return sfp::general (std::floor (f * 10.0) / 10.0) + " Hz";
    // Dividing by 10 before the floor and by 100 after it leaves kilohertz with two decimals:
    // 12345 Hz reads 12.34 kHz.
    return sfp::general (std::floor (f / 10.0) / 100.0) + " kHz";
}

//--------------------------------------------------------------------------------------------------
void FxUnit::resized()
{
    const int w = getWidth(), h = getHeight();

    juce::Path frame;
    frame.addRectangle (1.0f, 1.0f, (float) juce::jmax (0, w - 2), (float) juce::jmax (0, h - 2));
    framePath.setPath (frame);

    // The margins, the header of 18 and the gap of 8 below put the body's top at 7 + 18 + 8 = 33,
    // the fixed y of the knobs further down. A change to one of these has to be made there too.
    juce::Rectangle<int> area (11, 7, juce::jmax (0, w - 22), juce::jmax (0, h - 14));
    auto header = area.removeFromTop (18);
    const auto badge = header.removeFromLeft ((int) (18 * 1.3));
    juce::Path badgeShape;
    badgeShape.addRoundedRectangle (badge.toFloat(), 1.0f);
    badgePath.setPath (badgeShape);

    // Fill and overlay take the same outlines, so the tint lies exactly on the digit.
    const auto digits = sfp::textPath (juce::String (slot + 1), badge.toFloat(), 12.0f, 0.82f);
    numberPath.setPath (digits);
    numberOverlay.setPath (digits);

    header = header.reduced (2, 0);
    header.removeFromLeft (8);
    header.removeFromRight (8);
    typeMenu.setBounds (header);

    area.removeFromTop (8);
    auto body = area;
    const int bodyBottom = body.getBottom(), bodyHeight = body.getHeight();
    auto mixColumn = body.removeFromRight (31).withTrimmedLeft (1);
    mixLabel.setBounds (mixColumn.removeFromBottom (12));
    mixSlider.setBounds (mixColumn.withTrimmedBottom (1));

    // Four knob columns of 46 pixels from the body's left, each as wide as what is left of it.
    for (size_t k = 0; k < 4; ++k)
    {
        // At the width of 229 that FxPanel gives a unit, 176 pixels remain after the mix column:
        // three columns get 46 and the last 38, so its controls are 37 wide.
        const auto column = body.removeFromLeft (46);
        const int width = juce::jmin (44, juce::jmax (0, column.getWidth() - 1));
        sfp::place (switches[k], column.getX() + 1, bodyBottom - 16, width, 16);
        // The knob ends one pixel above its switch: at a height of 300 the body is 260 high, the
        // knob runs from 33 to 276 and the switch starts at 277.
        sfp::place (knobs[k], column.getX() + 1, 33, width, bodyHeight - 17);
    }

    background.removeAllChildren();
    // Children are painted in the order they are added, so the number has to come last to lie on
    // the badge.
    background.addAndMakeVisible (framePath);
    background.addAndMakeVisible (badgePath);
    background.addAndMakeVisible (numberPath);
}

//==================================================================================================
AniStepLed3::AniStepLed3 (int stepIndex) : index (stepIndex)
{
    addAndMakeVisible (light);
    // Transparent at the start, so a light shows nothing until its step is reached.
    setFill (juce::Colour (0x00000000));
}

AniStepLed3::~AniStepLed3()
{
    stopTimer();
}

void AniStepLed3::resized()
{
    juce::Path bar;
    bar.addRectangle (4.0f, 0.0f, (float) juce::jmax (0, getWidth() - 8), (float) getHeight());
    light.setPath (bar);
}

void AniStepLed3::setFill (juce::Colour c)
{
    fill = c;
    light.setFill (c);
}

void AniStepLed3::setOn (bool shouldBeOn)
{
    on = shouldBeOn;
    // Lighting is immediate and cancels a fade still running, which would otherwise go on dimming
    // the new light. Switching off starts the fade from full strength.
    if (on)
    {
        stopTimer();
        setFill (onColour);
        return;
    }
    level = 1.0f;
    startTimer (25);
}

void AniStepLed3::timerCallback()
{
    // The level falls by 0.1 every 25 ms, so a light is gone after ten ticks, about a quarter of a
    // second, and a following tick stops the timer. The limits on the alpha catch a level just
    // below zero from rounding.
    if (level <= 0.0f)
        stopTimer();
    if (level >= 0.0f)
    {
        level -= 0.1f;
        setFill (onColour.withAlpha ((juce::uint8) juce::jlimit (0, 255, juce::roundToInt (level * 255.0f))));
    }
}

//==================================================================================================
StepFx_LedPanel::StepFx_LedPanel (MasterData* model) : masterData (model)
{
    for (int i = 0; i < 16; ++i)
    {
        lights[(size_t) i] = std::make_unique<AniStepLed3> (i);
        addAndMakeVisible (*lights[(size_t) i]);
    }
    // Two timers share the work: this slow one runs all the time and starts the fast one while the
    // row is on screen, so a hidden row does not poll the model.
    startTimer (watchTimer, 500);
}

StepFx_LedPanel::~StepFx_LedPanel()
{
    stopTimer (pollTimer);
    stopTimer (watchTimer);
}

void StepFx_LedPanel::resized()
{
    const int W = getWidth(), H = getHeight();
    // Lights are 58 pixels apart, so sixteen fill 928. In a narrower row the last ones are cut or
    // get a width of 0.
    for (int i = 0; i < 16; ++i)
        lights[(size_t) i]->setBounds (58 * i, 0, juce::jlimit (0, 58, W - 58 * i), H);
}

void StepFx_LedPanel::timerCallback (int timerId)
{
    if (timerId == watchTimer)
    {
        // A row that becomes visible may take up to half a second to start following the steps.
        // Its last step is kept while hidden, and the first poll compares against it.
        if (isShowing() && ! isTimerRunning (pollTimer))
            startTimer (pollTimer, 45);
        else if (! isShowing() && isTimerRunning (pollTimer))
            stopTimer (pollTimer);
        return;
    }
    if (timerId != pollTimer || masterData == nullptr)
        return;

    // The lane's current step, compared with the lit one at every tick; no other reader's flag
    // decides anything, so the light stays on its step until the step changes or goes (< 0).
    const int s = juce::jmax (-1, masterData->stepData.stepFxCurrentStep.get());
    if (s == litStep)
        return;
    // Steps beyond 15 share the last light, while litStep keeps the real number. From 15 to 17 no
    // light changes, but the step is still noted.
    const int now = s >= 0 ? juce::jmin (s, 15) : -1, before = litStep >= 0 ? juce::jmin (litStep, 15) : -1;
    if (now != before)
    {
        // The new light comes on at full strength while the old one fades, so the two overlap for
        // a moment.
        if (now >= 0)
            lights[(size_t) now]->setOn (true);
        if (before >= 0)
            lights[(size_t) before]->setOn (false);
    }
    litStep = s;
}

//==================================================================================================
FxPanel::FxPanel (int laneKind, MasterData* model) : kind (laneKind), ledRow (model), masterData (model)
{
    background.setFill (palette->stepCell);
    addAndMakeVisible (background);
    addAndMakeVisible (ledRow);
    addAndMakeVisible (pageTabs);

    for (int s = 0; s < 4; ++s)
    {
        auto& row = stepRows[(size_t) s];
        row.setStepColour (slotColour (s));
        row.setTooltip ("Toggles the grid stete");
        addAndMakeVisible (row);
    }

    for (int s = 0; s < 4; ++s)
    {
        units[(size_t) s] = std::make_unique<FxUnit> (s, slotColour (s), model);
        addAndMakeVisible (*units[(size_t) s]);
    }

    for (int n = 0; n < 5; ++n)
        setUpTrackSwitch (trackSwitches[(size_t) n], "Track " + juce::String (n + 1));

    setUpStepSizeBox (stepSizeBox, "Step Size", "Sets the step size");
    // The value counts from 0 and is the index of the last step, so 15 is shown as 16.
    stepSizeBox.textFromValueFunction = [] (double v) { return juce::String ((int) v + 1); };
    stepSizeBox.onValueChange = [this] { applyStepSize(); };
    // A change that reaches the box from the tree (another editor, a restore) sends the box no
    // change callback; the value's own listeners hear both.
    stepSizeBox.getValueObject().addListener (this);

    auto setUpMenu = [this] (AniCombo& menu, const juce::String& tooltip, juce::LookAndFeel& look, const juce::StringArray& items)
    {
        addAndMakeVisible (menu);
        menu.setTooltip (tooltip);
        menu.getProperties().set (ZvStyle::fontsizeKey, 0.75);
        menu.getProperties().set (sfp::arrowsizeKey, 0.09);
        menu.setLookAndFeel (&look);
        const auto body = palette->buttonOff.brighter (0.05f);
        menu.setColour (juce::ComboBox::backgroundColourId, body);
        menu.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff4a4a4a));
        menu.setColour (juce::ComboBox::textColourId, juce::Colour (0xffe0e0e0));
        menu.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xff999999));
        menu.backgroundBase = body;
        menu.fadeAmount = 0.09f;
        // Ids start at 1 because a combo box uses 0 for no selection.
        for (int i = 0; i < items.size(); ++i)
            menu.addItem (items[i], i + 1);
    };
    setUpMenu (directionMenu, "Selects the running direction", directionLook.get(), { ">", "<", "><1", "><2", "?1", "?2" });
    setUpMenu (divideMenu, "Selects the clock divide factor", divideLook.get(), { "1/1", "1/2", "1/4", "1/8" });

    for (int s = 0; s < 4; ++s)
    {
        // The two buttons of slot s share one handler by number: 2 * s randomizes and 2 * s + 1
        // clears, so slot 2 sends 4 and 5.
        const auto c = slotColour (s), dark = darkSlotColour (c);
        auto setUpAction = [&] (AniButton& b, const juce::String& text, const juce::String& tooltip, int action)
        {
            setUpPanelButton (b, text, false, 0.7f, 4.0f, c, dark, c, dark, *this);
            b.setTooltip (tooltip);
            b.getProperties().set (sfp::svgnameKey, text);
            b.getProperties().set (sfp::scaleKey, 0.99);
            b.setLookAndFeel (&actionLook.get());
            b.onColourBase = c;
            b.offColourBase = dark;
            b.onFadeAmount = 0.6f;
            b.offFadeAmount = 0.15f;
            // The action is captured by value, because the click comes long after this loop has
            // ended.
            b.onClick = [this, action] { randomizeOrResetGrid (action); };
        };
        setUpAction (diceButtons[(size_t) s], "dice", "Randomizes grid states", 2 * s);
        setUpAction (resetButtons[(size_t) s], "reset", "Resets the grid states", 2 * s + 1);
    }
}

FxPanel::~FxPanel()
{
    // Both ways of hearing the box are cut first, so nothing during the teardown can call into the
    // half destroyed panel.
    stepSizeBox.getValueObject().removeListener (this);
    stepSizeBox.onValueChange = nullptr;
    // The looks are shared members; the children let go of them before they can be released.
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
}

juce::Colour FxPanel::slotColour (int s) const
{
    return palette->mutedColours[(size_t) juce::jlimit (0, 3, s)];
}

juce::Colour FxPanel::darkSlotColour (juce::Colour c)
{
    return sfp::scaled (c, 0.5882353f);
}

void FxPanel::setUpTrackSwitch (AniButton& button, const juce::String& text)
{
    addAndMakeVisible (button);
    button.setButtonText (text);
    button.setLookAndFeel (&switchLook.get());
    button.getProperties().set (ZvStyle::fontsizeKey, 0.85);
    button.getProperties().set (ZvStyle::fontfaceKey, "Medium");
    button.getProperties().set (sfp::cornerKey, 2.0);
    button.setColour (juce::TextButton::buttonOnColourId, palette->buttonOn);
    button.setColour (juce::TextButton::buttonColourId, palette->buttonOff);
    button.setColour (juce::TextButton::textColourOnId, palette->buttonTextOn);
    button.setColour (juce::TextButton::textColourOffId, palette->buttonTextOff);
    button.onColourBase = palette->buttonOn;
    button.offColourBase = palette->buttonOff;
    button.onFadeAmount = 0.6f;
    button.offFadeAmount = 0.15f;
    button.setClickingTogglesState (true);
    button.getProperties().set (sfp::scaleKey, 1.06);
    button.setTooltip ("Toggles Step FX on/off on this track");
}

void FxPanel::setUpStepSizeBox (juce::Slider& slider, const juce::String& name, const juce::String& tooltip)
{
    addAndMakeVisible (slider);
    slider.setName (name);
    slider.setTooltip (tooltip);
    slider.setLookAndFeel (&sizeLook.get());
    slider.setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    auto& props = slider.getProperties();
    props.set (sfp::barflagKey, 0);
    props.set (sfp::dispbipolarKey, 0);
    props.set (sfp::maxvalKey, 1.0);
    props.set (sfp::outlineKey, 1);
    props.set (ZvStyle::fontsizeKey, 0.9);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
    slider.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffd5d5d5));
    slider.setColour (juce::Slider::thumbColourId, juce::Colour (0x26dcdcdc));
    slider.setColour (juce::Slider::trackColourId, juce::Colour (0xff707070));
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0xff606060));
    slider.setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (0xffa0a0a0));
}

void FxPanel::setStateTree (juce::ValueTree root)
{
    using namespace StateKeys::StepFx;
    stateTree = root;
    // The tabs get the root itself, the rows and the bound controls its step mode child. Without
    // that child the bindings stay as they were.
    pageTabs.attachToTree (root);

    auto step = root.getChildWithName (StateKeys::Node::stepMode);
    if (step.isValid())
    {
        for (int s = 0; s < 4; ++s)
            stepRows[(size_t) s].attachToTree (step, stepRow (s), 12, false);
        for (int n = 0; n < 5; ++n)
            binder->bindButton (step, unitSwitch (n), true, trackSwitches[(size_t) n]);
        binder->bindSlider (step, clock ('a'), lastStepDefault, { 0.0, 15.0, 1.0, 1.0 }, stepSizeBox);
        binder->bindComboBox (step, clock ('b'), directionDefault, directionMenu);
        binder->bindComboBox (step, clock ('c'), divideDefault, divideMenu);
    }

    for (auto& unit : units)
        unit->setStateTree (root);
    // Called outright, so the rows match the box even when binding left its value unchanged and no
    // change was reported.
    applyStepSize();
}

void FxPanel::randomizeOrResetGrid (int action)
{
    // Half the action is used as a row index, so anything outside 0..7 would reach past the four
    // rows.
    if (action < 0 || action > 7)
        return;
    // Starts from the locked steps and adds those past the last one: with the box at 7, steps 8 to
    // 15 are masked as well. Both kinds are then left as they are.
    auto mask = copyStepLockFlags (masterData);
    const int last = (int) stepSizeBox.getValue();
    for (int i = 0; i < 16; ++i)
        if (i > last)
            mask[(size_t) i] = 1;
    // Action 5 is row 2 and odd, so it clears; action 4 randomizes the same row.
    stepRows[(size_t) (action / 2)].randomizeOrClearSteps (action % 2 == 1, 1.0f, mask.data());
}

void FxPanel::applyStepSize()
{
    // Limited to the sixteen buttons. A value of 7 leaves the first eight enabled; the rest are
    // disabled, which does not touch their stored states.
    const int n = juce::jlimit (0, 15, (int) stepSizeBox.getValue());
    for (auto& row : stepRows)
    {
        row.lastStep = n;
        for (int i = 0; i < 16; ++i)
            row.stepButtons[(size_t) i].setEnabled (i <= n);
    }
}

void FxPanel::handleCommandMessage (int commandId)
{
    // Other commands are ignored. The refresh renews the step limit alone; the bound controls are
    // left to their bindings.
    if (commandId == PanelCommands::refresh)
        applyStepSize();
    else if (commandId == PanelCommands::firstTab)
        pageTabs.setCurrentTab (0);
}

void FxPanel::resized()
{
    const int w = getWidth(), h = getHeight();
    // The right part takes up to 928 pixels and the controls on the left get what remains: a width
    // of 1100 leaves them 172. In a panel of 928 or less they get nothing, and place turns their
    // negative sizes into 0.
    const int RW = juce::jmin (928, w), W = w - RW, x0 = W;

    sfp::place (pageTabs, 0, 1, W - 3, juce::jmin (20, h - 2));
    juce::Path body;
    const float bw = (float) juce::jmax (0, W - 4), bh = (float) juce::jmax (0, h - 1 - 22);
    body.addRoundedRectangle (0.0f, 22.0f, bw, bh, 1.0f, 1.0f, false, false, true, true);
    background.setPath (body);

    // Three fields share the row, and the last takes the remainder of the rounding: with W = 172
    // they are 52, 52 and 54 wide, each less a gap of 6.
    const int T = (int) ((W - 14) * 0.333333), T2 = juce::jmin (T, W - 14 - T);
    sfp::place (directionMenu, 8, 30, T - 6, 18);
    sfp::place (divideMenu, 8 + T, 30, T2 - 6, 18);
    sfp::place (stepSizeBox, 8 + T + T2, 30, W - 14 - T - T2 - 6, 18);
    for (int n = 0; n < 5; ++n)
        sfp::place (trackSwitches[(size_t) n], 10, 60 + 21 * n, W - 24, 15);

    // The dice and reset buttons split the height left below the track switches. An odd pixel goes
    // to the reset button: at a height of 301 they get 60 and 61.
    const int Q = (int) ((W - 16) * 0.25), H3 = h - 172, half = (int) (H3 * 0.5);
    for (int s = 0; s < 4; ++s)
    {
        sfp::place (diceButtons[(size_t) s], 8 + s * Q, 169, Q - 4, half - 4);
        sfp::place (resetButtons[(size_t) s], 8 + s * Q, 169 + half, Q - 4, H3 - half - 4);
    }

    // The right part: four unit columns of 232 pixels (each at most what is left of the width).
    juce::Rectangle<int> columns (x0, 0, RW, h);
    for (auto& unit : units)
    {
        const auto column = columns.removeFromLeft (232);
        // Four columns of 232 make the 928 of the right part, and each spans four of the lights 58
        // pixels apart.
        sfp::place (*unit, column.getX() + 2, 1, juce::jmin (229, column.getWidth() - 2), h - 112);
    }
    sfp::place (ledRow, x0, h - 106, RW, 2);
    // Counted from the bottom edge: the fourth row starts at h - 24 and is 24 high, so it ends
    // exactly at the panel's edge, and added height goes to the units above.
    for (int s = 0; s < 4; ++s)
        sfp::place (stepRows[(size_t) s], x0, h - 102 + 26 * s, RW, 24);
}
