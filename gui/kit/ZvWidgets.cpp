/*
 * Runs the hover fades of buttons, sliders and combo boxes, and ties widgets to ValueTree
 * properties. A hover event calls start(), after which each timerCallback() asks advance() whether
 * there is a new step and, if so, copies it into the widget's colours or style properties, where
 * the looks find it at the next paint. The palette pointer has to be set before a fade starts,
 * because it is dereferenced there. TreeBinder writes a missing default first and links the widget
 * afterwards, so the widget starts from a real value.
 */
#include "gui/kit/ZvWidgets.h"

#include "model/TreeRead.h"

namespace
{
using ZvStyle::fadeKey, ZvStyle::bgcKey;
}

//==================================================================================================
AniButton::AniButton()
{
    getProperties().set (fadeKey, 0.0);
}

AniButton::~AniButton()
{
    // Stops the timer while the whole object still exists, so no tick can reach a partly destroyed
    // button.
    stopTimer();
}

void AniButton::beginFade (bool out)
{
    if (! isEnabled())
    {
        // A disabled button (or one inside a disabled panel) returns to its base look.
        stopTimer();
        // Fade level and both colours are reset together; otherwise a button disabled in mid-fade
        // would keep a half-lit look.
        getProperties().set (fadeKey, 0.0);
        setColour (juce::TextButton::buttonOnColourId, onColourBase);
        setColour (juce::TextButton::buttonColourId, offColourBase);
        return;
    }
    start (*this, *palette, out);
}

void AniButton::timerCallback()
{
    if (! advance (*this))
    {
        // Only a finished fade-out puts the button state back to normal; after a fade-in the state
        // is left alone.
        if (fadingOut)
            setState (juce::Button::buttonNormal);
        return;
    }
    getProperties().set (fadeKey, (double) level());
    setColour (juce::TextButton::buttonOnColourId, faded (onColourBase, onFadeAmount));
    setColour (juce::TextButton::buttonColourId, faded (offColourBase, offFadeAmount));
}

//==================================================================================================
AniStepButton::AniStepButton() : ZvStepFade (juce::Colour (0xff27282c))
{
    getProperties().set (fadeKey, 0.0);
    getProperties().set (bgcKey, ZvStyle::colourText (backgroundBase));
}

AniStepButton::~AniStepButton()
{
    stopTimer();
}

void AniStepButton::hover (bool entering)
{
    // The enabled test comes first, so noteHover() is not called while the button is disabled.
    if (isEnabled() && noteHover (entering))
        start (*this, *palette, ! entering);
}

void AniStepButton::timerCallback()
{
    if (! advance (*this))
        return;
    getProperties().set (fadeKey, (double) level());
    getProperties().set (bgcKey, ZvStyle::colourText (faded (backgroundBase, fadeAmount)));
    // Changing a component property does not redraw it in JUCE, so the repaint has to be
    // requested.
    repaint();
}

//==================================================================================================
AniSlider::AniSlider()
{
    getProperties().set (fadeKey, 0.0);
}

AniSlider::~AniSlider()
{
    stopTimer();
}

void AniSlider::beginFade (bool out)
{
    if (isEnabled())
        start (*this, *palette, out);
}

void AniSlider::timerCallback()
{
    if (! advance (*this))
        return;
    getProperties().set (fadeKey, (double) level());
    repaint();
}

//==================================================================================================
AniStepSlider::AniStepSlider() : ZvStepFade (juce::Colour (0xff2d2e2f)) // the palette's stepCell
{
    getProperties().set (bgcKey, ZvStyle::colourText (backgroundBase));
}

AniStepSlider::~AniStepSlider()
{
    stopTimer();
}

void AniStepSlider::hover (bool entering)
{
    if (! isEnabled())
        return;
    // A second enter while the pointer already counts as inside only redraws; restarting the fade
    // would make the highlight flicker.
    if (entering && isMouseOver)
        repaint();
    else if (noteHover (entering))
        start (*this, *palette, ! entering);
}

void AniStepSlider::timerCallback()
{
    if (! advance (*this))
        return;
    const auto f = level();
    getProperties().set (fadeKey, (double) f);
    getProperties().set (bgcKey, ZvStyle::colourText (faded (backgroundBase, fadeAmount)));
    // The thumb goes from about 70 percent alpha at level 0 to full at level 1; level 0.5 gives
    // 0.85 x 255, rounded to 217. The limit keeps the number within a byte before the cast.
    const auto alpha = juce::jlimit (0, 255, juce::roundToInt ((0.7f + 0.3f * f) * 255.0f));
    setColour (juce::Slider::thumbColourId, thumbColourBase.withAlpha ((juce::uint8) alpha));
}

void AniStepSlider::showSteadyHighlight (float amount)
{
    // A running fade must end first, or its next tick would overwrite the steady colours set here.
    stopTimer();
    getProperties().set (fadeKey, 1.0);
    getProperties().set (bgcKey, ZvStyle::colourText (backgroundBase.brighter (amount)));
    setColour (juce::Slider::thumbColourId, thumbColourBase);
}

void AniStepSlider::setCurrentStep (bool isCurrent)
{
    isCurrentStep = isCurrent;
    if (isCurrent)
    {
        // Stored as well as shown, so that later fade ticks brighten by the same amount as the
        // steady highlight.
        fadeAmount = 0.133f;
        showSteadyHighlight (0.133f);
        return;
    }

    fadeAmount = 0.048f;
    // A step that stops being current fades out, unless the pointer is on it; then it keeps the
    // weaker hover highlight. There is no enabled test here, so disabled steps follow too.
    if (! isMouseOver)
        start (*this, *palette, true);
    else
        showSteadyHighlight (0.048f);
}

//==================================================================================================
AniCombo::AniCombo() = default;

AniCombo::~AniCombo()
{
    stopTimer();
}

void AniCombo::beginFade (bool out)
{
    if (isEnabled())
        start (*this, *palette, out);
}

void AniCombo::timerCallback()
{
    if (advance (*this))
        setColour (juce::ComboBox::backgroundColourId, faded (backgroundBase, fadeAmount));
}

//==================================================================================================
namespace
{
void writeDefault (juce::ValueTree& tree, const juce::Identifier& property, const juce::var& value)
{
    // A value already in the tree wins. The null undo manager keeps the default from becoming an
    // undoable step.
    if (tree.isValid() && ! tree.hasProperty (property))
        tree.setProperty (property, value, nullptr);
}

/** A tree property's Value as a slider shows it: a stored number that is NaN or infinite (a
        damaged state) reads as the default, so that no widget takes it into its positions;
        what the slider writes goes to the tree as it is. */
class UsableNumberSource : public juce::Value::ValueSource, private juce::Value::Listener
{
public:
    UsableNumberSource (juce::Value propertyValue, juce::var def) : stored (std::move (propertyValue)), fallback (std::move (def))
    {
        stored.addListener (this);
    }

    ~UsableNumberSource() override { stored.removeListener (this); }

    // The replacement happens only on reading; the tree keeps its unusable number until something
    // writes a new one.
    juce::var getValue() const override { return TreeRead::usableVar (stored.getValue(), fallback); }
    void setValue (const juce::var& newValue) override { stored = newValue; }

private:
    // Passes on changes made elsewhere in the tree, such as an undo; without it the slider would
    // not follow them. The false asks for asynchronous delivery.
    void valueChanged (juce::Value&) override { sendChangeMessage (false); }

    juce::Value stored;
    juce::var fallback;
};
}

void TreeBinder::bindComboBox (juce::ValueTree tree, const juce::Identifier& property, int defaultId, juce::ComboBox& box)
{
    writeDefault (tree, property, defaultId);
    box.getSelectedIdAsValue().referTo (tree.getPropertyAsValue (property, undoManager));
    // Selects the stored id at once and lets listeners hear of a change. The items should already
    // be in the box, since an id without an item shows no text.
    box.setSelectedId (TreeRead::varInt (tree, property, defaultId), juce::sendNotification);
}

void TreeBinder::bindButton (juce::ValueTree tree, const juce::Identifier& property, bool defaultOn, juce::Button& button)
{
    writeDefault (tree, property, defaultOn ? 1 : 0);
    button.getToggleStateValue().referTo (tree.getPropertyAsValue (property, undoManager));
}

void TreeBinder::bindSlider (juce::ValueTree tree, const juce::Identifier& property, double defaultValue,
                             juce::NormalisableRange<double> range, juce::Slider& slider)
{
    writeDefault (tree, property, defaultValue);
    // The range must be set before the link. A JUCE slider starts with 0 to 10, so a stored 440
    // would otherwise be clamped to 10 on linking.
    slider.setNormalisableRange (range);
    // The Value holds the new source by reference count, so it lives as long as the slider's value
    // refers to it and needs no delete.
    slider.getValueObject().referTo (juce::Value (new UsableNumberSource (tree.getPropertyAsValue (property, undoManager), defaultValue)));
    slider.setDoubleClickReturnValue (true, defaultValue);
}
