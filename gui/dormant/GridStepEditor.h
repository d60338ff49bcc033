#pragma once

// The grid mode's floating step editor: for one grid track in one grid pattern, eleven lane pages
// of 32 step values (velocity, chance, reverse, roll, tune, pan, cutoff, start position, trigger
// delay and the two sends), a lane selector whose power switches decide which pages show, and the
// track's name. Everything is bound to the pattern's node "ptrntree" + (pattern + 1) under the
// track's "gridsteptree" node. The grid page floats it; the editor builds none of it in this
// edition. Message thread only.

#include "gui/kit/ZvKitWidgets.h"
#include "gui/kit/ZvLooks.h"

#include <array>

/** The step editor's button set-up: visible child of `parent`, text, toggling, "fontsize",
    "cornerfactor", a radio group when above 0, and the four button colours. The caller sets the look. */
void setUpStepEditButton (juce::TextButton&, const juce::String& text, bool clickingToggles, float fontSize, float cornerFactor,
                          int radioGroupId, juce::Colour on, juce::Colour off, juce::Colour textOn, juce::Colour textOff,
                          juce::Component& parent);

/** The eleven lanes of the grid step editor. */
namespace GridStepLanes
{
constexpr int count = 11;
struct Lane
{
    const char* selectorText;
    const char* pageName;
    char array; // the step values' array letter: "Y_" + array + "_" + track + "_" + (10 + step)
    double minimum, maximum, interval, defaultValue;
};
const Lane& lane (int index);
/** The text a step's value shows on lane `index`. */
juce::String valueText (int index, double value);

/** The node of grid track `track`'s pattern `pattern` ("ptrntree" + (pattern + 1)), created when
        missing; the track's own node under "gridsteptree" is created too when it is missing, so
        that the pattern's node is never left outside the tree. Invalid without "gridsteptree". */
juce::ValueTree patternNode (juce::ValueTree root, int track, int pattern);
}

/** The 32 step sliders of one lane; the row takes the pointer and hands it to the slider under it,
    so that a drag across the row sets each slider it passes. */
class StepSlider : public ZvGuiBase
{
public:
    StepSlider (int track, int lane, int pattern, juce::ValueTree state);
    ~StepSlider() override;

    void refreshFromTree();
    void setPattern (int pattern);
    juce::Slider* findSliderAt (juce::Point<int>) const;

    void mouseMove (const juce::MouseEvent&) override {}
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override {}
    void resized() override;

    juce::SharedResourcePointer<ZvCLAF_MSlider> look;
    juce::SharedResourcePointer<TreeBinder> binder;
    juce::Array<juce::Rectangle<int>> sliderBounds;
    std::array<juce::Slider, 32> sliders;
    juce::Slider* activeSlider = nullptr;
    const int track;
    int probeY = 0, probeLeft = 0, probeRight = 0;
    int pattern;
    const int lane;
    juce::ValueTree state;
    std::array<juce::String, GridStepLanes::count> keyPrefixes;
    std::array<float, GridStepLanes::count> defaults;
};

/** One lane page: its step sliders, and on the Reverse page a row of reverse switches, on the
    Roll page a row of roll-shape menus. */
class StepPanel : public ZvGuiBase
{
public:
    StepPanel (int track, int lane, int pattern, juce::ValueTree state);
    ~StepPanel() override;

    void refreshFromTree();
    void setPattern (int pattern);
    void resized() override;

    juce::SharedResourcePointer<TreeBinder> binder;
    juce::SharedResourcePointer<ZvCLAF_SmallMenu> menuLook;
    juce::SharedResourcePointer<ZvCLAF_RvrsButton> reverseLook;
    std::array<AniCombo, 32> rollMenus;
    std::array<AniButton, 32> reverseSwitches;
    StepSlider stepSliders;
    int pattern;
    const int lane, track;
    juce::ValueTree state;
};

/** The lane selector: per lane a power switch and a lane button. The selected lane is kept in a
    hidden slider bound to "z_z_z"; the buttons follow it 100 ms after a change from elsewhere. */
class StepParamSelButton : public ZvGuiBase,
                           public juce::MultiTimer,
                           public juce::Slider::Listener,
                           public juce::Button::Listener,
                           public juce::Value::Listener
{
public:
    StepParamSelButton();
    ~StepParamSelButton() override;

    void attachToTree (juce::ValueTree patternNode, const juce::String& propertyName, int track);
    void bindPowerSwitches (juce::ValueTree patternNode, int track);

    void resized() override;
    void timerCallback (int timerId) override;
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void valueChanged (juce::Value&) override;

    /** The one timer: the buttons follow the slider 100 ms after it changed. */
    enum TimerId
    {
        followTimer = 0
    };

    juce::SharedResourcePointer<ZvCLAF_StepPrmButton> laneLook;
    juce::SharedResourcePointer<ZvCLAF_FlatButton> switchLook;
    juce::SharedResourcePointer<TreeBinder> binder;
    int currentLane = 0;
    juce::Slider laneSlider;
    std::array<AniButton, GridStepLanes::count> laneButtons, powerSwitches;
};

/** "dice" and "erase" (and "<", ">", never laid out); none of them does anything. */
class StepCtrlButtonPanel : public ZvGuiBase
{
public:
    StepCtrlButtonPanel();
    ~StepCtrlButtonPanel() override;

    void resized() override;

    juce::SharedResourcePointer<ZvCLAF_FlatButton> look;
    std::array<juce::TextButton, 4> buttons;
};

class GridStepEditPanel : public ZvGuiBase
{
public:
    GridStepEditPanel (int track, int pattern, juce::ValueTree state);
    ~GridStepEditPanel() override;

    void setPattern (int pattern);
    void selectPage (int lane);
    void refreshPageVisibility();
    void resized() override;

    juce::SharedResourcePointer<ZvCLAF_CloseButton> closeLook;
    juce::SharedResourcePointer<ZvCLAF_Base> labelLook;
    const int track;
    int pattern;
    juce::DrawablePath background, backgroundOutline;
    juce::TabbedComponent pages { juce::TabbedButtonBar::TabsAtTop };
    juce::TextButton closeButton;
    juce::OwnedArray<StepPanel> lanePages;
    StepParamSelButton laneSelector;
    juce::Label trackLabel;
    StepCtrlButtonPanel controlButtons;
    juce::ValueTree state;
};
