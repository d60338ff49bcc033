#pragma once

// The send pages of the master frame: the send delay's and the send reverb's controls (host
// parameters "F_C_*" and "F_D_*"), each beside the send-level panel whose knob sets how much of
// track A goes to that effect (step-tree keys "B_C_A_J_h" and "B_C_A_K_h"). Message thread only.

#include "gui/kit/ZvKitWidgets.h"
#include "gui/kit/ZvLooks.h"
#include "gui/lanes/MasterFxPanels.h"

/** The send levels: one knob for track A under the caption "SEND LEVELS". */
class SendFxCtrlPanel : public ZvGuiBase
{
public:
    SendFxCtrlPanel (juce::AudioProcessorValueTreeState&, bool isDelay, bool stepMode);
    ~SendFxCtrlPanel() override;

    void setStateTree (juce::ValueTree root);
    /** Names knob k after grid track k + 1 ("TRK " + number when the tree has no name). */
    void refreshTrackNames();
    void resized() override;

    /** The step-tree key of unit u's send on this page. */
    juce::Identifier sendKey (int unit) const;

    juce::SharedResourcePointer<ZvCLAF_VerticalLabel2> captionLook;
    juce::SharedResourcePointer<ZvCLAF_FlatKnob2> knobLook;

    const bool isDelay, stepMode;
    juce::Label captionLabel;
    std::array<AniSlider, 16> sendKnobs;
    juce::ValueTree stateTree;
};

/** The send delay's controls. Always enabled: the delay always runs, whatever its hidden power
    parameter holds. */
class DelayPanel : public ZvGuiBase
{
public:
    DelayPanel (juce::AudioProcessorValueTreeState&, bool stepMode);
    ~DelayPanel() override;

    /** Shows the synced time knob and the note kind with "Sync" on, the free time knob without. */
    void applySyncMode();
    void resized() override;

    juce::SharedResourcePointer<ZvCLAF_VerticalLabel2> captionLook;
    juce::SharedResourcePointer<ZvCLAF_ConnectButton> toggleLook;
    juce::SharedResourcePointer<ZvCLAF_FlatButton> powerLook;
    juce::SharedResourcePointer<ZvCLAF_FlatKnob> knobLook;

    juce::Label captionLabel;
    AniButton powerButton;
    std::array<AniSlider, 11> delayKnobs;
    std::array<AniButton, 3> toggleButtons;
    ClockTypeButton syncKind;
    juce::DrawablePath groupBackground;

private:
    std::array<std::unique_ptr<MasterPagePieces::SliderAttachment>, 11> knobAttachments;
    std::array<std::unique_ptr<MasterPagePieces::ButtonAttachment>, 4> buttonAttachments;
};

/** A send page: the effect's controls in the left half, the send levels in the right. Tells its
    owner (the master frame) when it goes, with the page's own command. */
class SendFxPage : public ZvGuiBase
{
public:
    ~SendFxPage() override;

    void setStateTree (juce::ValueTree root) { sendPanel.setStateTree (root); }
    void resized() override;
    void handleCommandMessage (int) override {}

    SendFxCtrlPanel sendPanel;
    juce::Component::SafePointer<juce::Component> owner;

protected:
    SendFxPage (juce::AudioProcessorValueTreeState&, bool isDelay, juce::Component* owner, bool stepMode, int closeCommand);
    /** Adds the effect's controls as the left half. */
    void showEffect (juce::Component& effectPanel);

private:
    juce::Component* effect = nullptr;
    const int closeCommand;
};

/** The send delay page (closing command 6001). */
class SendFxDelayPanel : public SendFxPage
{
public:
    SendFxDelayPanel (juce::AudioProcessorValueTreeState&, MasterData*, juce::Component* owner, bool stepMode);

    DelayPanel delayPanel;
};

/** The send reverb's ten knobs. Always enabled, as the delay's. */
class ReverbPanel : public ZvGuiBase
{
public:
    ReverbPanel (juce::AudioProcessorValueTreeState&, bool stepMode);
    ~ReverbPanel() override;

    void resized() override;

    juce::SharedResourcePointer<ZvCLAF_VerticalLabel2> captionLook;
    juce::SharedResourcePointer<ZvCLAF_FlatButton> powerLook;
    juce::SharedResourcePointer<ZvCLAF_FlatKnob> knobLook;

    juce::Label captionLabel;
    std::array<AniSlider, 10> reverbKnobs;
    AniButton powerButton;
    juce::DrawablePath groupBackground;

private:
    std::array<std::unique_ptr<MasterPagePieces::SliderAttachment>, 10> knobAttachments;
    std::unique_ptr<MasterPagePieces::ButtonAttachment> powerAttachment;
};

/** The send reverb page (closing command 6002). */
class SendFxReverbPanel : public SendFxPage
{
public:
    SendFxReverbPanel (juce::AudioProcessorValueTreeState&, MasterData*, juce::Component* owner, bool stepMode);

    ReverbPanel reverbPanel;
};
