#pragma once

// Two rows of sixteen step cells: the value row of a numeric step lane (a bar per step, drawn by
// pressing and dragging across the steps) and the numbered LED row above the lanes. Message
// thread only; the LED row's step-follow poll reads two fields the audio thread writes.

#include "gui/kit/ZvKitWidgets.h"
#include "gui/step/StepKit.h"
#include "model/StateKeys.h"

#include <array>
#include <vector>

class MasterData;

//==================================================================================================
/** Sixteen value bars bound to "<prefix>10".."<prefix>25". The row owns the mouse: a press sets
    the bar under the pointer to the pointer's height, a drag sets every bar it crosses, a double
    click returns a step to the lane default and the wheel nudges the step under the pointer. */
class Mslider : public juce::Component, public juce::SettableTooltipClient
{
public:
    explicit Mslider (int laneKind);
    ~Mslider() override;

    /** Binds step i to row (i), e.g. StateKeys::Lane::valueRow. */
    void attachToTree (juce::ValueTree tree, const StateKeys::StepRow& row, int laneKind, double defaultValue,
                       juce::NormalisableRange<double> range);
    /** Reset (every unlocked step to the default) or randomize (each unlocked step with chance
        `density`, within lo..hi; the level lane within its lower two thirds). */
    void randomizeOrResetSteps (bool reset, float density, juce::Range<double> range, const juce::uint8* locks);
    void setBipolarStyle (bool typeOne, bool typeTwo);
    void setCurrentStep (int step);
    MsliderSlider* findStepSliderAt (juce::Point<int> p, const juce::MouseEvent& e);

    juce::String getTooltip() override { return hoveredSlider != nullptr ? stepTooltip : juce::String(); }
    void setTooltip (const juce::String& text) override { stepTooltip = text; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void resized() override;

    juce::SharedResourcePointer<GuiPalette> palette;
    juce::SharedResourcePointer<ZvCLAF_MSlider> look;
    juce::SharedResourcePointer<ZvCLAF_MSlider2> look2;
    juce::Array<juce::Rectangle<int>> cells;
    int laneKind = 0;
    int stepCount = 16;
    std::array<MsliderSlider, 16> stepSliders;
    MsliderSlider* hoveredSlider = nullptr;
    double defaultValue = 0.0;
    int lastStep = 15;
    juce::Random random;
    juce::Colour baseColour { 0xffffffff }, barColour { 0xffffffff };
    std::vector<int> visibleSteps;
    int currentStep = -1;
    juce::String stepTooltip { "    Sets the value of this step. Double click to reset." };
    int midY = 0;

private:
    /** The pointer's x held within the first and last cells (1 and 927 for sixteen cells). */
    juce::Point<int> onRow (const juce::MouseEvent& e) const;
    void forwardEnter (MsliderSlider*, const juce::MouseEvent&);
    void forwardExit (MsliderSlider*, const juce::MouseEvent&);
};

//==================================================================================================
/** One numbered step cell: lights up and fades back to the step-cell colour in 250 ms. */
class AniStepLed : public juce::Component, private juce::Timer
{
public:
    explicit AniStepLed (int stepIndex);
    ~AniStepLed() override;

    void resized() override;
    void setOn (bool on);
    /** The body's colour now. */
    juce::Colour bodyColour() const { return bodyFill; }
    bool isFading() const { return isTimerRunning(); }
    /** The digits shown, "1" to "16". */
    juce::String numberText() const { return juce::String (index + 1); }

    juce::SharedResourcePointer<GuiPalette> palette;
    juce::DrawablePath body, number;
    juce::Colour baseColour;
    float fade = 0.0f;
    const int index;

private:
    void timerCallback() override;
    void fillBody (juce::Colour c);
    juce::Colour bodyFill;
};

/** The row of sixteen numbered step cells above the lanes, 58 pixels each from the left. Its
    step-follow poll (timer 0, 45 ms, run while the row is on screen by timer 1) is not started:
    the running step shows on the slice lane, and this row stays as it is. */
class StepMode_LedPanel : public ZvGuiBase, public juce::MultiTimer
{
public:
    explicit StepMode_LedPanel (MasterData* model);
    ~StepMode_LedPanel() override;

    void resized() override;
    void timerCallback (int timerId) override;
    /** Timers: the LED poll (45 ms, while shown) and the watch that starts and stops it. */
    enum TimerId
    {
        pollTimer = 0,
        watchTimer = 1
    };

    int lastLit = -1;
    std::array<std::unique_ptr<AniStepLed>, 16> leds;
    MasterData* masterData = nullptr;
};
