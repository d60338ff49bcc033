#pragma once

// The step editor's bottom strip: the page selector ("MFX", "DELAY", "REVERB") whose buttons open
// the master effect and send pages in a call-out box, and the track mixer (fader, pan, mute, solo
// and the track button) as the only page of a tab container without a tab bar. Message thread only.

#include "gui/kit/ZvButtonLooks.h"
#include "gui/kit/ZvControlLooks.h"
#include "gui/kit/ZvKitWidgets.h"
#include "gui/kit/ZvWidgets.h"
#include "gui/step/LanePanelFactory.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class MasterData;

/** The three stacked page buttons. A button switched on opens its page; the others go off. */
class MasterPanelSelButton3 : public ZvGuiBase
{
public:
    MasterPanelSelButton3();
    ~MasterPanelSelButton3() override;

    void resized() override;
    /** The click handler of button i. */
    void selectPage (int i);

    juce::SharedResourcePointer<ZvCLAF_PopButton> look;
    AniButton pageButtons[3];
};

/** One channel strip of the mixer: track A's volume ("J_A_a"), mute and solo ("B_C_A_Q_a/b") as
    host parameters, its pan ("B_C_A_G_h") and track-edit switch ("B_H_A_w") in the step tree.
    A grid strip (the grid page's mixer, one per grid track 0..15) shows its track's name and
    binds nothing else: the grid tracks have no host parameters and no step-tree keys of their
    own in this edition. */
class MixerUnitPanel : public ZvGuiBase
{
public:
    /** The strip of step track A. */
    explicit MixerUnitPanel (juce::AudioProcessorValueTreeState& parameters);
    /** The strip of grid track `gridTrack` (0..15). */
    explicit MixerUnitPanel (int gridTrack);
    ~MixerUnitPanel() override;

    void setStateTree (juce::ValueTree root);
    /** Shows the pan only while the pan lane plays no per-step values ("B_C_A_G_y" below 1). */
    void refreshPanLaneState();
    void resized() override;

    juce::SharedResourcePointer<ZvCLAF_MixerTrkButton> buttonLook;
    juce::SharedResourcePointer<ZvCLAF_Base> labelLook;
    juce::SharedResourcePointer<ZvCLAF_MixerSlider> faderLook;
    juce::SharedResourcePointer<ZvCLAF_PanSlider> panLook;

    int trackIndex = 0;
    const bool gridStrip = false;
    juce::Label panLabel, volumeLabel;
    AniSlider panSlider, volumeSlider;
    AniButton trackButton, muteButton, soloButton;
    juce::ValueTree stateTree;

private:
    MixerUnitPanel (juce::AudioProcessorValueTreeState* parameters, int track, bool isGridStrip);
    void trackButtonClicked();

    std::unique_ptr<juce::SliderParameterAttachment> volumeAttachment;
    std::array<std::unique_ptr<juce::ButtonParameterAttachment>, 2> buttonAttachments;
};

/** The mixer page: one strip (track A) in the first of five columns, and the column dividers. */
class MixerPanel2 : public ZvGuiBase
{
public:
    explicit MixerPanel2 (juce::AudioProcessorValueTreeState& parameters);

    void setStateTree (juce::ValueTree root) { strip.setStateTree (root); }
    void resized() override;
    /** The strip of track t: track 0's, none for any other track. */
    MixerUnitPanel* stripOfTrack (int t) noexcept { return t == 0 ? &strip : nullptr; }

    MixerUnitPanel strip;
    juce::DrawablePath divider;
};

/** The bottom strip of the step editor. The pages' destructors post 6000 + page here; 200 ms later
    that page's selector button goes off. Each button waits on a timer of its own (timer id =
    page), so pages closed in quick succession all switch their buttons off. */
class MasterPanel2 : public ZvGuiBase, public juce::MultiTimer
{
public:
    /** Its pages come from the lane panels' factory. */
    MasterPanel2 (juce::AudioProcessorValueTreeState& parameters, MasterData* masterData, const LanePanelFactory& pages);
    ~MasterPanel2() override;

    void resized() override;
    /** Binds the mixer, and an open send page, to the root's "stepmodetree". */
    void setStateTree (juce::ValueTree root);
    /** Re-reads what the mixer shows from the working set (after a pattern switch or clear). */
    void refreshFromTree() { mixer.strip.refreshPanLaneState(); }
    /** Opens page 0 (master effects), 1 (send delay) or 2 (send reverb) in a call-out box over the
        editor; false when it could not (no editor or step page around this frame, another number). */
    bool openPage (int page);
    void handleCommandMessage (int commandId) override;
    void timerCallback (int timerId) override;

    /** The mixer strip of track t (null for every track but 0). */
    MixerUnitPanel* mixerStrip (int t) noexcept { return mixer.stripOfTrack (t); }

    MyTabbedComp pageTabs;
    MasterPanelSelButton3 selector;
    MixerPanel2 mixer;
    juce::Component anchor;
    std::array<juce::Rectangle<int>, 3> anchorAreas;
    juce::ValueTree stateTree;
    MasterData* masterData = nullptr;

private:
    juce::AudioProcessorValueTreeState& parameters;
    const LanePanelFactory& lanePanels;
    /** Closes the open page (when its box is dismissed, or the frame goes). */
    void closePage();

    // The open page and its box belong to the frame, so that no page outlives the editor.
    std::unique_ptr<juce::Component> openContent;
    std::unique_ptr<juce::CallOutBox> openBox;
};
