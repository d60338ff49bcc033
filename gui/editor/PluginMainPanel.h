#pragma once

// The main panel frame (right-hand part of the editor, 1050 x 780 design units) and the small
// panels of its strips: the preset bar, the slicer-unit selector, the centre panel and the
// tooltip bar. Message thread only.

#include "gui/kit/ZvLooks.h"
#include "gui/kit/ZvWidgets.h"
#include "gui/lanes/SlicerDispPanel.h"
#include "gui/step/StepModeMainPanel.h"
#include "gui/step/TooltipComponent.h"

class EditorServices;

//==================================================================================================
/** The preset bar: product name, version, menu and preset buttons, previous / next, save buttons
    and the maker's name, in slots computed from the bar's size. */
class MenuPanel : public ZvGuiBase, public juce::ValueTree::Listener
{
public:
    /** The bar's actions go through `services`; a bar without them does nothing. */
    explicit MenuPanel (EditorServices* services = nullptr);
    void panelHook1() override {}
    void resized() override;

    /** Shows the preset-name value on the preset button, now and on every later change. */
    void setPresetNameValue (juce::Value& name);

    /** The save pop-up ("Overwrite", "Save as new") and the save-as pop-up ("Save as...",
        "Save as... + samples") under their buttons; the choice goes to the editor's services. */
    enum SaveItem
    {
        overwriteItem = 1000,
        saveAsNewItem = 1001,
        saveAsItem = 1002,
        saveAsWithSamplesItem = 1003
    };
    void showSaveMenu();
    void showSaveAsMenu();

    /** The slots of a bar of the given size: [0..7] the middle slots, then product and maker. */
    static std::array<juce::Rectangle<int>, 10> layOutSlots (int width, int height);

    juce::SharedResourcePointer<ZvCLAF_PresetButton> look;
    juce::Colour textOnColour { 0x00000000 };
    juce::Label nameLabel;
    juce::TextButton versionButton, menuButton, presetButton, previousButton, nextButton, saveButton, saveAsButton, productLabel,
        makerLabel, undoButton, redoButton, browserButton;

private:
    EditorServices* services;
    void addBarButton (juce::TextButton&, const juce::String& text, const juce::String& id, const juce::String& tooltip, int edges);
    void showSaveChoices (juce::TextButton& button, int firstId, const char* first, const char* second);
};

//==================================================================================================
/** Three buttons that pick slicer unit 1 to 3 through host parameter "Z_a" (a hidden slider) and
    show whether each unit holds a sample. */
class SlicerUnitSelButton : public ZvGuiBase,
                            public juce::Slider::Listener,
                            public juce::Button::Listener,
                            public juce::Value::Listener,
                            public juce::AsyncUpdater
{
public:
    SlicerUnitSelButton();
    ~SlicerUnitSelButton() override;

    void attachToParameter (juce::AudioProcessorValueTreeState&, const juce::String& parameterId);
    void updateUnitTexts();
    int getCurrentIndex() const noexcept { return currentIndex; }
    /** Shows the unit the hidden slider (and so "Z_a") holds now, and its waveform page. */
    void followParameter();

    void resized() override;
    void sliderValueChanged (juce::Slider*) override { triggerAsyncUpdate(); }
    void valueChanged (juce::Value&) override { triggerAsyncUpdate(); }
    void buttonClicked (juce::Button*) override;
    void handleAsyncUpdate() override;

    juce::SharedResourcePointer<ZvCLAF_SlicerUnitSelButton> look;
    int currentIndex = 0;
    juce::Colour backColour;
    std::array<AniButton, 3> buttons;
    juce::Slider valueSlider;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};

/** The "GRID" / "STEP" switch bound to "Z_m" of the slicer tree; built but not shown. */
class MainModeButton : public ZvGuiBase,
                       public juce::Slider::Listener,
                       public juce::Button::Listener,
                       public juce::Value::Listener,
                       public juce::AsyncUpdater
{
public:
    MainModeButton();
    ~MainModeButton() override;

    void attachToTree (juce::ValueTree tree, const juce::Identifier& property);
    void resized() override;
    void sliderValueChanged (juce::Slider*) override { triggerAsyncUpdate(); }
    void valueChanged (juce::Value&) override { triggerAsyncUpdate(); }
    void buttonClicked (juce::Button*) override;
    void handleAsyncUpdate() override;

    juce::SharedResourcePointer<ZvCLAF_BankButton> look;
    juce::SharedResourcePointer<TreeBinder> binder;
    int selectedIndex = 0;
    std::array<AniButton, 2> buttons;
    juce::Slider modeSlider;
};

/** Holds the step editor page. */
class CenterMainPanel : public ZvGuiBase
{
public:
    explicit CenterMainPanel (EditorServices& services);
    void resized() override { stepPanel.setBounds (getLocalBounds()); }
    void setStateTree (juce::ValueTree tree) { stepPanel.setStateTree (tree); }
    /** Repaints the step editor's per-step sample panels after a sample load. */
    void layoutChildren() { stepPanel.repaintStepPanels(); }

    StepMode_MainPanel stepPanel;
};

/** The tooltip line at the bottom: an info icon and the text of the tooltip under the mouse. */
class TooltipPanel : public ZvGuiBase
{
public:
    TooltipPanel();
    void resized() override;

    juce::SharedResourcePointer<ZvCLAF_InfoSvgLabel> infoLook;
    juce::SharedResourcePointer<ZvCLAF_TooltipLabel> tooltipLook;
    juce::Label infoLabel;
    TooltipComponent tooltip;
};

/** The eight waveform pages, one shown at a time. */
class SlicerMainPanel : public ZvGuiBase
{
public:
    explicit SlicerMainPanel (EditorServices& services);
    ~SlicerMainPanel() override;

    void resized() override;
    void selectTab (int index);
    void refresh();
    void setStateTree (juce::ValueTree tree);

    juce::TabbedComponent tabs { juce::TabbedButtonBar::TabsAtTop };
    std::array<std::unique_ptr<SlicerDispPanel>, 8> pages;
    ZvBgComp backdrop;
};

//==================================================================================================
class PluginMainPanel : public ZvGuiBase, private juce::Timer
{
public:
    explicit PluginMainPanel (EditorServices& services);
    ~PluginMainPanel() override;

    void resized() override;
    void setStateTree (juce::ValueTree tree);
    void refresh();
    void selectSlicerTab();
    std::array<bool, 8> getLoadedUnits() const;
    void applyBandVisibility();

    juce::SharedResourcePointer<ZvCLAF_MasterVolBox> masterVolumeLook;
    ZvBgComp backdrop;
    MainModeButton modeButton;
    SlicerUnitSelButton unitSelector;
    SlicerMainPanel slicerPanel;
    CenterMainPanel centrePanel;
    MenuPanel presetBar;
    TooltipPanel tooltipBar;
    juce::TextButton waveButton;
    AniSlider masterVolume;
    juce::DrawablePath pathA, pathB, pathC, pathD, pathE;
    std::unique_ptr<juce::FileChooser> waveChooser;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> masterVolumeAttachment;
    juce::ValueTree stateTree;

private:
    EditorServices& services;
    void timerCallback() override;
};
