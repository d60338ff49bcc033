#pragma once

// The grid page's bottom band: four section buttons on the left and one of four pages beside
// them: the grid mixer (sixteen strips), the send delay, the send reverb and the master effects,
// the last three in their grid form (step-mode flag off). The grid page owns it; the editor
// builds none of it in this edition. Message thread only.

#include "gui/lanes/MasterFxPanels.h"
#include "gui/lanes/SendFxPanels.h"
#include "gui/step/MasterPanel.h"

#include <array>
#include <memory>

class MasterData;

/** The grid mixer page: one strip per grid track, in track order. */
class MixerPanel : public ZvGuiBase
{
public:
    MixerPanel();

    void setStateTree (juce::ValueTree root);
    void resized() override;
    MixerUnitPanel* stripOfTrack (int t) noexcept { return t >= 0 && t < strips.size() ? strips[t] : nullptr; }

    juce::OwnedArray<MixerUnitPanel> strips;
};

/** The section buttons: the section index lives in a hidden slider; a button switched on writes its
    index there and shows its page, and a change of the slider from elsewhere turns the matching
    button on 100 ms later (without switching the page). */
class MasterPanelSelButton : public ZvGuiBase,
                             public juce::MultiTimer,
                             public juce::Slider::Listener,
                             public juce::Button::Listener,
                             public juce::Value::Listener
{
public:
    MasterPanelSelButton();
    ~MasterPanelSelButton() override;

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
    static constexpr int numSections = 4;

    juce::SharedResourcePointer<ZvCLAF_ConnectButton> look;
    int currentSection = 0;
    juce::Slider sectionSlider;
    std::array<AniButton, numSections> buttons;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};

class MasterPanel : public ZvGuiBase
{
public:
    /** The pages attach to `parameters`; `data` (may be null) feeds their displays. */
    MasterPanel (juce::AudioProcessorValueTreeState& parameters, MasterData* data);
    ~MasterPanel() override;

    void setStateTree (juce::ValueTree root);
    /** The page of the selector's section (limited to 0..3). */
    void showSelectedPage();
    void resized() override;

    enum Page
    {
        mixerPage = 0,
        sendDelayPage = 1,
        sendReverbPage = 2,
        masterEffectPage = 3
    };

    MyTabbedComp pages;
    MasterPanelSelButton selector;
    MixerPanel mixer;
    SendFxDelayPanel sendDelay;
    SendFxReverbPanel sendReverb;
    MasterFxPanel masterEffects;
    juce::ValueTree state;
};
