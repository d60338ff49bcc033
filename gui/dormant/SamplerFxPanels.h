#pragma once

// The effect sections of a grid track's sampler page: compressor, lo-fi, tilt EQ, send levels and
// ring modulator. They edit the track's effect settings in "gridtree" > "gridtrksettingtree" >
// "prmtree" + (track + 1) (StateKeys::Grid::effectSetting: "X_" + T + "_" + effect + "_" +
// field; a modulated value's base with the part digit 0, its rings' parts 1 .. 4) with the
// defaults the grid model starts from. The section on/off switches ("… _a") are the effect page's
// (SamplerBgPanel3). The editor builds none of them in this edition; every collaborator may be
// null. Message thread only.

#include "gui/dormant/GridPageKit.h"
#include "gui/dormant/TrackFxTwins.h"

class EditorServices;
class MasterData;
class SyncDivisionTable;

//==================================================================================================
/** The compressor: Thresh, Ratio, Attack, Release, Gain and Mix, the Makeup switch and the
    transfer-curve display of the track's meter. The display follows threshold and ratio. */
class SamplerFxCompPanel : public ZvGuiBase, public juce::MultiTimer
{
public:
    SamplerFxCompPanel (int track, juce::ValueTree root, MasterData* data);
    ~SamplerFxCompPanel() override;

    void setStateTree (juce::ValueTree root);
    void updateDisplay();
    void resized() override;
    /** Timer 0 only stops itself. */
    void timerCallback (int timerId) override;

    juce::SharedResourcePointer<ZvCLAF_Base> plainLook;
    juce::SharedResourcePointer<ZvCLAF_Numbox> numboxLook;
    juce::SharedResourcePointer<ZvCLAF_FlatButton2> buttonLook;
    juce::SharedResourcePointer<TreeBinder> binder;
    const int track;
    juce::Label labels[6];
    AniSlider sliders[6]; // threshold, ratio, attack, release, gain, mix
    AniButton makeupButton;
    CompDispPanel display;
};

//==================================================================================================
/** The lo-fi section: knobs SR, Bit, Quality, Mix, sliders HP and LP, the bit-depth mode selector
    and the degraded-wave display, which follows SR and Bit. */
class SamplerFxLofiPanel : public ZvGuiBase
{
public:
    SamplerFxLofiPanel (int track, juce::ValueTree root, EditorServices* services);
    ~SamplerFxLofiPanel() override;

    void setStateTree (juce::ValueTree root);
    /** Hands the display the rate and the level count of the SR and Bit knobs. */
    void updateDisplay();
    void resized() override;

    juce::SharedResourcePointer<ZvCLAF_Base> plainLook;
    juce::SharedResourcePointer<ZvCLAF_Numbox> numboxLook;
    juce::SharedResourcePointer<ZvCLAF_FlatKnob> knobLook;
    juce::SharedResourcePointer<SyncDivisionTable> syncTable;
    juce::SharedResourcePointer<TreeBinder> binder;
    const int track;
    juce::Label labels[4];
    ZvModulatableKnob knobs[4];
    AniSlider sliders[2]; // high-pass, low-pass
    LofiTypeButton typeButton;
    LofiDispPanel display;
    juce::ValueTree stateRoot;
};

//==================================================================================================
/** The tilt EQ: Center, Tilt and Q and the response display, whose handle drag sets centre and
    tilt. The display is redrawn 5 ms after a change. */
class SamplerFxTiltPanel : public ZvGuiBase, public juce::MultiTimer
{
public:
    SamplerFxTiltPanel (int track, juce::ValueTree root);
    ~SamplerFxTiltPanel() override;

    void setStateTree (juce::ValueTree root);
    /** Sets the centre slider to the point's x and the tilt slider to its y, with notification. */
    void setCentreAndTilt (juce::Point<float>);
    void updateDisplay();
    void resized() override;
    void timerCallback (int timerId) override;

    static constexpr int displayTimer = 0, displayDelayMs = 5;

    juce::SharedResourcePointer<ZvCLAF_Base> plainLook;
    juce::SharedResourcePointer<ZvCLAF_Numbox> numboxLook;
    juce::SharedResourcePointer<TreeBinder> binder;
    const int track;
    juce::Label labels[3];
    AniSlider sliders[3]; // centre, tilt, Q
    TiltEqDispPanel display;
};

//==================================================================================================
/** The send levels: Delay (disabled while the Send Delay lane is on) and Reverb (while the Send
    Reverb lane is on). */
class SamplerFxSendPanel : public ZvGuiBase
{
public:
    SamplerFxSendPanel (int track, juce::ValueTree root, GridSeqData* grid, EditorServices* services);
    ~SamplerFxSendPanel() override;

    void setStateTree (juce::ValueTree root);
    void updateControlStates();
    void resized() override;

    const int track;
    juce::SharedResourcePointer<ZvCLAF_Base> plainLook;
    juce::SharedResourcePointer<ZvCLAF_FlatKnob> knobLook;
    juce::Label labels[2];
    ZvModulatableKnob knobs[2];
    juce::ValueTree stateRoot;
    GridSeqData* gridData = nullptr;
};

//==================================================================================================
/** The ring modulator: Freq, Offset, Drive and Mix. Its enablement is its page's business. */
class SamplerFxRmPanel : public ZvGuiBase
{
public:
    SamplerFxRmPanel (int track, juce::ValueTree root, EditorServices* services);
    ~SamplerFxRmPanel() override;

    void setStateTree (juce::ValueTree root);
    void resized() override;
    void enablementChanged() override {}

    juce::SharedResourcePointer<ZvCLAF_Base> plainLook;
    juce::SharedResourcePointer<ZvCLAF_Numbox> numboxLook;
    juce::SharedResourcePointer<ZvCLAF_FlatKnob> knobLook;
    const int track;
    juce::Label labels[4];
    ZvModulatableKnob knobs[4];
    juce::DrawablePath caption;
    juce::ValueTree stateRoot;
};
