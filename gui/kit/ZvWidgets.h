#pragma once

// The hover-fading widgets and the tree binder. Each animated widget runs its own message-thread
// timer at the palette's frame rate only while it fades (ten ticks of +0.1, stopped by the
// eleventh) and either recolours itself or publishes the level as the style property "fade".

#include "gui/kit/ZvKit.h"

/** The fade state shared by every animated widget. */
struct ZvFade
{
    bool fadingOut = false;
    float fadeProgress = 0.0f;

    /** The fade level f of the current tick: progress clamped to 0..0.9999999, mirrored on fade-out. */
    float level() const noexcept
    {
        const auto p = juce::jlimit (0.0f, 0.9999999f, fadeProgress);
        return fadingOut ? 1.0f - p : p;
    }

    /** `c` brightened by f x amount. */
    juce::Colour faded (juce::Colour c, float amount) const noexcept { return c.brighter (level() * amount); }

    /** Restarts the fade in the given direction and starts (or, at a frame rate below 1, stops) the timer. */
    void start (juce::Timer& timer, const GuiPalette& palette, bool out)
    {
        fadingOut = out;
        fadeProgress = 0.0f;
        if (palette.fadeTimerHz() > 0)
            timer.startTimerHz (palette.fadeTimerHz());
        else
            timer.stopTimer();
    }

    /** One tick's bookkeeping: false (timer stopped) once the fade has run its course. */
    bool advance (juce::Timer& timer)
    {
        if (fadeProgress >= 1.0f)
        {
            timer.stopTimer();
            return false;
        }
        fadeProgress += 0.1f;
        return true;
    }
};

/** The fade state of the step cells, which also track hover and the step being played: while a
    cell is the current step, hover changes isMouseOver but starts no fade. */
struct ZvStepFade : ZvFade
{
    explicit ZvStepFade (juce::Colour base) : backgroundBase (base) {}

    /** Records an enter or exit; true when it should start a fade. */
    bool noteHover (bool entering) noexcept
    {
        if (isMouseOver == entering)
            return false;
        isMouseOver = entering;
        return ! isCurrentStep;
    }

    juce::Colour backgroundBase;
    float fadeAmount = 0.045f;
    bool isMouseOver = false, isCurrentStep = false;
};

/** For the onClick of a toggle button that stays lit for a while after the menu or page it opened
    has closed, until timer `timerId` of `timers` turns it off: a click in that time toggled it
    off but means to open again, so it is lit again and the timer stopped. True when the click
    is to open. */
inline bool clickOpensAgain (juce::Button& button, juce::MultiTimer& timers, int timerId)
{
    if (timers.isTimerRunning (timerId))
    {
        timers.stopTimer (timerId);
        button.setToggleState (true, juce::dontSendNotification);
    }
    return button.getToggleState();
}

//==================================================================================================
class AniButton : public juce::TextButton, public juce::Timer, protected ZvFade
{
public:
    AniButton();
    ~AniButton() override;

    void mouseEnter (const juce::MouseEvent&) override { beginFade (false); }
    void mouseExit (const juce::MouseEvent&) override { beginFade (true); }
    void timerCallback() override;

    juce::Colour onColourBase, offColourBase;
    float onFadeAmount = 0.0f, offFadeAmount = 0.0f;

    using ZvFade::fadeProgress;
    using ZvFade::fadingOut;

protected:
    void beginFade (bool out);
    juce::SharedResourcePointer<GuiPalette> palette;
};

/** An AniButton that remembers whether its last click came from the right mouse button. */
class RndButton : public AniButton
{
public:
    bool rightClicked = false;

protected:
    using AniButton::clicked;
    void clicked (const juce::ModifierKeys& modifiers) override
    {
        rightClicked = modifiers.isRightButtonDown();
        AniButton::clicked (modifiers);
    }
};

class AniStepButton : public juce::TextButton, public juce::Timer, public ZvStepFade
{
public:
    AniStepButton();
    ~AniStepButton() override;

    void mouseEnter (const juce::MouseEvent&) override { hover (true); }
    void mouseExit (const juce::MouseEvent&) override { hover (false); }
    void timerCallback() override;

    using ZvStepFade::isMouseOver; // the hover flag, not juce::Component's query

private:
    void hover (bool entering);
    juce::SharedResourcePointer<GuiPalette> palette;
};

class AniSlider : public juce::Slider, public juce::Timer, protected ZvFade
{
public:
    AniSlider();
    ~AniSlider() override;

    void mouseEnter (const juce::MouseEvent&) override { beginFade (false); }
    void mouseExit (const juce::MouseEvent&) override { beginFade (true); }
    void timerCallback() override;

    using ZvFade::fadeProgress;
    using ZvFade::fadingOut;

private:
    void beginFade (bool out);
    juce::SharedResourcePointer<GuiPalette> palette;
};

class AniStepSlider : public juce::Slider, public juce::Timer, public ZvStepFade
{
public:
    AniStepSlider();
    ~AniStepSlider() override;

    void mouseEnter (const juce::MouseEvent&) override { hover (true); }
    void mouseExit (const juce::MouseEvent&) override { hover (false); }
    void timerCallback() override;
    void setCurrentStep (bool isCurrent);

    using ZvStepFade::isMouseOver; // the hover flag, not juce::Component's query
    juce::Colour thumbColourBase;

private:
    void hover (bool entering);
    void showSteadyHighlight (float amount);
    juce::SharedResourcePointer<GuiPalette> palette;
};

class AniCombo : public juce::ComboBox, public juce::Timer, protected ZvFade
{
public:
    AniCombo();
    ~AniCombo() override;

    void mouseEnter (const juce::MouseEvent&) override { beginFade (false); }
    void mouseExit (const juce::MouseEvent&) override { beginFade (true); }
    void timerCallback() override;

    juce::Colour backgroundBase;
    float fadeAmount = 0.0f;

    using ZvFade::fadeProgress;
    using ZvFade::fadingOut;

private:
    void beginFade (bool out);
    juce::SharedResourcePointer<GuiPalette> palette;
};

//==================================================================================================
/** Ties a widget's value to a state-tree property both ways. A missing property is first written
    with the widget's default (int id, 1/0, or double); an existing one is never overwritten.
    Changes of the tree reach the widget asynchronously, on the message thread. */
struct TreeBinder
{
    int sourceCount = 15;
    juce::UndoManager* undoManager = nullptr;

    void bindComboBox (juce::ValueTree tree, const juce::Identifier& property, int defaultId, juce::ComboBox&);
    void bindButton (juce::ValueTree tree, const juce::Identifier& property, bool defaultOn, juce::Button&);
    void bindSlider (juce::ValueTree tree, const juce::Identifier& property, double defaultValue, juce::NormalisableRange<double> range,
                     juce::Slider&);
};
