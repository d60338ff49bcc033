#pragma once

// The kit's own widgets: the three-way selectors, the confirm window, the per-step value slider
// and the set-up pieces of the lane widgets, and the modulatable knob with its rings and the
// modulation drag item (built for pages this edition does not construct). Message thread only.

#include "dsp/ModSourceNameTable.h"
#include "dsp/ShaperTables.h"
#include "gui/kit/ZvButtonLooks.h"
#include "gui/kit/ZvControlLooks.h"
#include "gui/kit/ZvWidgets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

class EditorServices;

//==================================================================================================
/** Sets up one button of a selector: child of `parent`, text, toggling on click, "fontsize" and
    "cornerfactor", radio group 1000 and the four button colours. */
void setUpSelectorButton (AniButton&, const juce::String& text, float fontSize, float cornerFactor, juce::Colour on, juce::Colour off,
                          juce::Colour textOn, juce::Colour textOff, juce::Component& parent);

/** Three mutually exclusive buttons keeping the chosen index (0..2) in a hidden model slider. A
    click writes the index into the slider; a change from outside (automation, a state load)
    reaches the buttons 100 ms after the last change. The three selectors differ only in the
    settings their constructors hand to this base. */
class ZvThreeWaySelector : public ZvGuiBase, public juce::Slider::Listener, public juce::Value::Listener, public juce::MultiTimer
{
public:
    struct Settings
    {
        juce::StringArray texts, tooltips;
        float fontSize, cornerFactor, share, columnShare;
        bool vertical, useSelectorColours, postsCommand;
    };

    ~ZvThreeWaySelector() override;

    void resized() override;
    void timerCallback (int timerId) override;
    /** The timer that shows the slider's value one message later. */
    static constexpr int syncTimer = 0;
    void buttonClicked (juce::Button*);
    void valueChanged (juce::Value&) override;
    void sliderValueChanged (juce::Slider*) override;

    /** Binds the model slider through `bind` (which ties the slider's value to its property, its
        range 0..2 in steps of 1) and follows it from then on: for owners whose bindings follow a
        rule of their own. */
    void bindModel (const std::function<void (juce::Slider&)>& bind);

    int currentIndex = 0;
    juce::Slider valueSlider;
    AniButton buttons[3];

protected:
    explicit ZvThreeWaySelector (Settings);
    /** Gives the three buttons the selector's look (called by the constructors of the selectors). */
    void useLook (juce::LookAndFeel&);
    /** Binds the model slider to a tree property with `binder` (default 0, range 0..2). */
    void bindToTree (juce::ValueTree, const juce::Identifier&, TreeBinder&);
    void showIndex (int index);

    Settings settings;
};

class OdDistModeButton : public ZvThreeWaySelector
{
public:
    OdDistModeButton();
    ~OdDistModeButton() override;
    void attachToTree (juce::ValueTree tree, TreeBinder& binder, const juce::String& property);

    juce::SharedResourcePointer<ZvCLAF_ConnectButton> look;
};

class FilterTypeButton2 : public ZvThreeWaySelector
{
public:
    FilterTypeButton2();
    ~FilterTypeButton2() override;
    void attachToTree (juce::ValueTree tree, const juce::Identifier& property);

    juce::SharedResourcePointer<ZvCLAF_ConnectButton> look;
    juce::SharedResourcePointer<TreeBinder> binder;
};

class ClockTypeButton : public ZvThreeWaySelector
{
public:
    ClockTypeButton();
    ~ClockTypeButton() override;
    void attachToParameter (juce::AudioProcessorValueTreeState&, const juce::String& parameterId);

    juce::SharedResourcePointer<ZvCLAF_DirButton> look;
    juce::StringArray buttonTexts { "N", "T", "D" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};

//==================================================================================================
/** A borderless "Replace current slice?" box with Cancel (result 0) and OK (result 1). */
class ConfirmWindow : public juce::AlertWindow
{
public:
    ConfirmWindow();
    ~ConfirmWindow() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::SharedResourcePointer<ZvCLAF_FlatButton2> look;
    juce::DrawablePath messagePath;
    juce::String message { "Replace current slice?" };
    AniButton cancelButton, okButton;
};

//==================================================================================================
/** A tab container that paints nothing of its own, with no outline and no tab bar: its page is
    switched from code only. */
class MyTabbedComp : public juce::TabbedComponent
{
public:
    MyTabbedComp() : juce::TabbedComponent (juce::TabbedButtonBar::TabsAtTop)
    {
        setOutline (0);
        setTabBarDepth (0);
    }

    void paint (juce::Graphics&) override {}
};

//==================================================================================================
/** One per-step value slider of a step row: a value change marks the step as pressed when the
    pointer rests on it ("mouseover" 1), else clears the mark. A change that reaches the slider
    through its bound value (the host, a preset, another panel) counts as one too: juce::Slider
    reports only its own changes. */
class MsliderSlider : public AniStepSlider, public juce::AsyncUpdater, private juce::Value::Listener
{
public:
    MsliderSlider();
    ~MsliderSlider() override;

    void valueChanged() override;
    void handleAsyncUpdate() override;

private:
    void valueChanged (juce::Value&) override { triggerAsyncUpdate(); }
};

/** The kit-side set-up steps of the step editor's lane widgets; their owners call them once per
    widget from their constructors. */
namespace ZvLanePieces
{
void setUpStepSlider (juce::Slider&, const juce::String& name, ZvCLAF_MSlider& look, juce::Component& row, juce::Colour laneColour);
void setUpStepButton (AniStepButton&, const juce::String& text, ZvCLAF_StepButton& look, juce::Component& row);
void setUpLaneButton (juce::Button&, const juce::String& text, ZvCLAF_FlatButton& look, juce::Component& lane);
void setUpPopupMenuItem (juce::Button&, const juce::String& text, ZvCLAF_FlatButton2& look, juce::Component& panel, juce::Colour itemColour,
                         juce::Colour textColour);
void setUpTabButton (juce::Button&, const juce::String& text, ZvCLAF_TabSelButton& look, juce::Component& parent);

/** What a pattern slot's Copy (1), Paste (2) or Clear (3) does to the patterns; slot =
        bank x 8 + index. Other results do nothing. */
void applyPatternMenuResult (EditorServices&, int result, int bank, int index, bool stepMode = true);
}

//==================================================================================================
class ZvModulatableKnob;

/** The main knob of a modulatable knob: optional snapping to its centre. */
class FxKnob : public AniSlider, public juce::Value::Listener
{
public:
    void mouseDown (const juce::MouseEvent& e) override { juce::Slider::mouseDown (e); }
    double snapValue (double value, juce::Slider::DragMode) override
    {
        return snapToCentre && value >= 0.49 && value < 0.51 ? centreValue : value;
    }
    using juce::Slider::valueChanged;
    void valueChanged (juce::Value&) override { repaint(); }

    bool snapToCentre = false;
    double centreValue = 0.5;
};

/** One modulation ring: the source (index 0..14 in a hidden slider) and the amount (-1..1). */
class FxModKnob : public ZvGuiBase, public juce::DragAndDropTarget, public juce::MultiTimer, public juce::Value::Listener
{
public:
    class PopupSlider : public AniSlider
    {
    public:
        void mouseDown (const juce::MouseEvent&) override;
        double snapValue (double value, juce::Slider::DragMode) override { return value > 0.495 && value < 0.505 ? 0.5 : value; }
    };

    /** The source menu, the source polarities and the hovered-source link go through `services`;
        without them the ring shows its source alone. */
    explicit FxModKnob (EditorServices* services = nullptr);
    ~FxModKnob() override;

    void attachToTree (juce::ValueTree, const juce::Identifier& sourceProperty, const juce::Identifier& amountProperty);
    void refreshSource();
    /** The source menu: 1 "Clear", the "Track" and "LFO/S&H/Env" sources (ids 2 to 15) and, while a
        source is assigned, 1000 "Open Mod Panel". */
    juce::PopupMenu buildSourceMenu() const;
    void showSourceMenu();
    void applyMenuResult (int result);
    /** The modulation page of a source's group: 0 for the track sources 1..4, 1 the LFOs 5..6,
        2 the 2D LFOs 7..10, 3 the sample-and-holds 11..12, 4 the envelopes 13..14; 0 otherwise. */
    static int modulationPageOfSource (int source);
    void setSourceIndex (double);
    void setAmount (double);

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    bool shouldDrawDragImageWhenOver() override { return true; }

    void resized() override;
    void timerCallback (int timerId) override;
    void valueChanged (juce::Value&) override;

    /** Timers: one that only stops, the indicator's blink, the link to the editor's modulation
        values, the first refresh once shown, the refresh after the link, the repaint after a menu. */
    enum TimerId
    {
        idleTimer = 0,
        blinkTimer = 1,
        linkTimer = 2,
        firstRefreshTimer = 3,
        linkedRefreshTimer = 4,
        menuRepaintTimer = 5,
        lastTimer = menuRepaintTimer
    };

    /** The source group colour of a source index (0: none). */
    juce::Colour sourceColour (int source) const;

    juce::SharedResourcePointer<ZvCLAF_ModKnob2> look;
    ModSourceNameTable names;
    juce::SharedResourcePointer<TreeBinder> binder;
    int ringIndex = 0, trackIndex = 0;
    bool linked = false, bound = false, firstRefresh = false;
    PopupSlider amountKnob;
    juce::Slider sourceSlider;
    juce::Colour assignedBackground { 0xff303030 };
    juce::Value refreshValue, hoveredValue;
    EditorServices* services = nullptr;

private:
    void publishAmount();
};

/** A knob with up to three modulation rings below or beside it. */
class ZvModulatableKnob : public ZvGuiBase
{
public:
    /** Its rings reach the modulation sources through `services` (see FxModKnob). */
    explicit ZvModulatableKnob (EditorServices* services = nullptr);
    ~ZvModulatableKnob() override;

    void attachToTree (juce::ValueTree, const juce::String& property, double defaultValue, juce::NormalisableRange<double>);
    void setRingStyle (int ring, juce::Colour, int polarity);
    void setRingAmount (int ring, double amount);
    void setValue (double);

    void resized() override;
    void enablementChanged() override;

    FxKnob mainKnob;
    juce::SharedResourcePointer<ZvCLAF_Base> plainLook;
    juce::SharedResourcePointer<ZvCLAF_Numbox> numboxLook;
    juce::SharedResourcePointer<ShaperTables> shaper;
    juce::SharedResourcePointer<TreeBinder> binder;
    double velocityOffset = 0.033;
    float ringSizeRatio = 0.25f;
    bool ringsBeside = false;
    int ringCount = 2;
    bool compact = false;
    int hideKnobWhenDisabled = -1;
    juce::Label label;
    FxModKnob rings[3];
};

/** A draggable modulation source: icon and label; its drag description is the source identifier. */
class DdItem : public juce::Component, public juce::SettableTooltipClient
{
public:
    /** A hover publishes the source through `services` (nothing without them). */
    DdItem (const juce::String& sourceId, const juce::String& labelText, juce::Colour, EditorServices* services = nullptr);

    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override {}
    void enablementChanged() override {}

    juce::String sourceId, labelText;
    juce::Colour itemColour;
    juce::DrawablePath icon, label;
    juce::Image dragImage;
    juce::Rectangle<float> itemArea;
    EditorServices* services = nullptr;
};

/** Writes the hovered source into the processor's hovered-source value: its position among the
    source identifiers while hovered (14 when unknown), else the text "-1". Nothing without services. */
void publishHoveredModSource (EditorServices*, const juce::String& sourceId, bool hovered);
