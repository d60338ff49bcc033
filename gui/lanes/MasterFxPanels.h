#pragma once

// The master effect page: the three-band EQ with its response display and draggable band handles,
// the compressor with its transfer curve, level dot and gain-reduction bar, and the clipper with
// its type selector and curve. Every control is bound to a host parameter; the displays draw with
// the laws of the audio stages themselves. Message thread only.

#include "gui/kit/ZvControlLooks.h"
#include "gui/kit/ZvLooks.h"
#include "gui/kit/ZvWidgets.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <memory>
#include <vector>

class MasterData;
struct CompMeterRecord;

/** The set-up pieces the master and send pages share. */
namespace MasterPagePieces
{
using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

/** An attachment to the parameter `id`; none when the state holds no such parameter. */
std::unique_ptr<SliderAttachment> attach (juce::AudioProcessorValueTreeState&, const juce::String& id, juce::Slider&);
std::unique_ptr<ButtonAttachment> attach (juce::AudioProcessorValueTreeState&, const juce::String& id, juce::Button&);

/** A vertical section caption: light grey text on 0xff606060. */
void setUpCaption (juce::Label&, const juce::String& text, float fontSize, juce::LookAndFeel&, juce::Component& parent);
/** A section's power switch, drawn as the power icon. */
void setUpPowerButton (AniButton&, const juce::String& tooltip, juce::LookAndFeel&, juce::Component& parent);
/** A value box of the master sections (starts disabled). */
void setUpValueBox (AniSlider&, const GuiPalette&, juce::LookAndFeel&, juce::Component& parent);
/** The fill of the sections' rounded backgrounds. */
juce::Colour sectionFill (const GuiPalette&);
/** Appends the outline of `text`, fitted on one line and left aligned in `area`, at `points`. */
void appendTitle (juce::Path&, const juce::String& text, juce::Rectangle<float> area, float points);
/** Releases the looks of every child (before the looks' owners go). */
void releaseLooks (juce::Component&);
}

/** The dashed knee crosshair of a transfer curve: a vertical line at kx and a horizontal one at
    ky across `plot`, dashes and gaps max(5 % of the plot height, 1) long, 0.5 wide. */
juce::Path kneeMarkerPathTask (float kx, float ky, juce::Rectangle<float> plot);

//==================================================================================================
/** Keeps a band handle inside the display while it is dragged. */
class MyConstrainer2 : public juce::ComponentBoundsConstrainer
{
public:
    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previous, const juce::Rectangle<int>& area, bool, bool,
                      bool, bool) override;

    juce::Rectangle<int> limits;
};

/** A round band handle lettered "L", "M" or "H": a ring, a disc under the pointer. */
class MasterEqPosComp : public juce::Component
{
public:
    explicit MasterEqPosComp (int band);

    void mouseEnter (const juce::MouseEvent&) override { updateLook(); }
    void mouseExit (const juce::MouseEvent&) override { updateLook(); }
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void resized() override;
    void updateLook();

    int bandIndex;
    juce::DrawablePath ringShape, letterShape;
    juce::Path letterPath;
    MyConstrainer2 constrainer;
    juce::Colour handleColour { 0xffd0d0d0 };
};

/** The EQ's response display. Curve, grid and handle centres share one scale: 20 Hz to 20 kHz
    (logarithmic) and -12 to +12 dB, inset by half a handle on every side. */
class MasterEqDispPanel : public juce::Component, public juce::MultiTimer, public juce::AsyncUpdater
{
public:
    MasterEqDispPanel();
    ~MasterEqDispPanel() override;

    static constexpr int pointCount = 80, handleSize = 16;

    /** New bands: frequencies in Hz, gain factors; rebuilt as the audio EQ builds them. */
    void setBands (std::array<float, 3> frequencies, std::array<float, 3> gains);
    void computeResponse();
    void buildCurvePath();
    void buildGrid();
    /** Places a band's handle from its frequency and gain box values (0..1); ignored while a
        handle is being dragged. */
    void setHandlePosition (juce::Point<double> normalised, int band);
    void handleMoved();

    /** The combined response in dB at a frequency (Hz). */
    double decibelsAt (double frequency) const;
    /** The scale: x of a normalised frequency (0 = 20 Hz, 1 = 20 kHz), y of a gain in dB. */
    float xForNormalised (double t) const noexcept;
    float yForDecibels (double dB) const noexcept;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void enablementChanged() override;
    void resized() override;
    void timerCallback (int timerId) override;
    /** The timer that passes a handle's move on, one update later. */
    static constexpr int handleMovedTimer = 0;
    void handleAsyncUpdate() override;

    std::array<juce::DrawablePath, 4> gridLayers;
    juce::DrawablePath curveShape;
    juce::Path curvePath;
    std::array<juce::dsp::IIR::Coefficients<float>::Ptr, 3> bandCoefficients;
    std::array<double, pointCount> frequencies {}, response {};
    std::array<std::unique_ptr<MasterEqPosComp>, 3> handles;
    juce::ComponentDragger dragger;
    MasterEqPosComp* grabbedHandle = nullptr;
    int grabbedIndex = -1;
};

/** What the three master sections share: their looks, the rounded backgrounds and title outlines
    behind the controls, the vertical caption and the power switch bound to its parameter. */
class MasterSectionPanel : public ZvGuiBase
{
public:
    ~MasterSectionPanel() override;

    juce::SharedResourcePointer<ZvCLAF_VerticalLabel2> captionLook;
    juce::SharedResourcePointer<ZvCLAF_FlatButton> buttonLook;
    juce::SharedResourcePointer<ZvCLAF_Numbox> boxLook;

    juce::DrawablePath sectionShapes, sectionTitles;
    juce::Label titleLabel;
    AniButton powerButton;

protected:
    /** Adds the backgrounds, the caption and the power switch ('a') of master effect `section`
        ('A' EQ, 'B' compressor, 'C' clipper; StateKeys::Param::masterEffect). */
    MasterSectionPanel (juce::AudioProcessorValueTreeState&, bool stepMode, const juce::String& caption, char section,
                        const juce::String& powerTooltip);
    /** The caption column at the left of an inner area IW x IH; returns its width. */
    int layOutCaption (int IW, int IH);

    /** The host parameter of the section's field `field`. */
    juce::String parameterId (char field) const;

    const bool forStepMode;
    const char sectionLetter;

private:
    std::unique_ptr<MasterPagePieces::ButtonAttachment> powerAttachment;
};

/** The EQ section: power, a gain and a frequency box per band ("I_A_a".."I_A_g") and the display. */
class MasterEqPanel : public MasterSectionPanel, public juce::MultiTimer
{
public:
    MasterEqPanel (juce::AudioProcessorValueTreeState&, MasterData*, bool stepMode);
    ~MasterEqPanel() override;

    void resized() override;
    void updateDisplay();
    void updateEnablement();
    /** Sets band `band`'s frequency box to the point's x and its gain box to its y (0..1). */
    void setBandFromPoint (juce::Point<double> point, int band);
    void timerCallback (int timerId) override;
    /** Timers: the display following a changed band, the start-up layout of the display. */
    enum TimerId
    {
        bandChangedTimer = 1,
        startUpTimer = 2
    };

    juce::DrawablePath& bandTitles { sectionTitles };
    MasterEqDispPanel display;
    std::array<AniSlider, 3> gainBoxes, frequencyBoxes;
    int changedBand = 0;

private:
    void startUp();

    std::array<std::unique_ptr<MasterPagePieces::SliderAttachment>, 6> sliderAttachments;
};

//==================================================================================================
/** The compressor's display: grid, transfer curve for the threshold and ratio, the knee
    crosshair, the input level as a dot on the curve and the gain reduction as a bar. The level
    axis runs from -60 dB (left) to +6 dB (right), the axis of the compressor's threshold. */
class MasterCompDispPanel : public juce::Component, public juce::MultiTimer
{
public:
    explicit MasterCompDispPanel (MasterData*);
    ~MasterCompDispPanel() override;

    /** Threshold and ratio as the boxes' normalised values. */
    void updateCurve (float threshold, float ratio);
    void buildGrid();
    void updateMeter();
    /** One meter poll: takes the levels the compressor left in the record and smooths them. */
    void pollMeter();

    /** The knee's position on the level axis for a threshold value: the audio's threshold in dB
        (66 x t^0.7 - 60) on the -60..+6 dB axis. */
    static float kneeOnAxis (float threshold) noexcept;

    void resized() override;
    void enablementChanged() override;
    void timerCallback (int timerId) override;
    /** Timers: redraws after a change and after start-up, the meter's poll and paint, and the watch
        that runs them only while the display shows. */
    enum TimerId
    {
        redrawTimer = 0,
        meterPollTimer = 1,
        meterPaintTimer = 2,
        startUpRedrawTimer = 3,
        watchTimer = 4,
        lastTimer = watchTimer
    };

    juce::DrawablePath gridShape, curveShape, meterBar, crosshairShape, levelDot;
    juce::Rectangle<float> plotArea, meterColumn, meterBarArea;
    float dotSize = 0.0f, lineWidth = 1.0f, threshold = 1.0f, slope = 1.0f;
    float peakLevel = 0.0f, gainReduction = 0.0f;
    float lastThreshold = 1.0f, lastRatio = 0.0f;
    std::vector<float> levels;
    bool needsRedraw = false;
    MasterData* meterSource = nullptr;

private:
    CompMeterRecord* record() const noexcept;
};

/** The compressor section: power, six boxes ("I_B_b".."I_B_g"), makeup ("I_B_h") and the display. */
class MasterCompPanel : public MasterSectionPanel
{
public:
    MasterCompPanel (juce::AudioProcessorValueTreeState&, MasterData*, bool stepMode);
    ~MasterCompPanel() override;

    void resized() override;
    void updateEnablement();

    std::array<AniSlider, 6> compBoxes;
    AniButton makeupButton;
    MasterCompDispPanel display;

private:
    std::array<std::unique_ptr<MasterPagePieces::SliderAttachment>, 6> sliderAttachments;
    std::unique_ptr<MasterPagePieces::ButtonAttachment> makeupAttachment;
};

//==================================================================================================
/** Four connected radio buttons over a hidden slider that carries the clip type (0..3). */
class MasterClipTypeButton : public ZvGuiBase, public juce::MultiTimer, public juce::Slider::Listener, public juce::Value::Listener
{
public:
    MasterClipTypeButton();
    ~MasterClipTypeButton() override;

    void resized() override;
    void timerCallback (int timerId) override;
    void sliderValueChanged (juce::Slider*) override { startTimer (followTimer, 100); }
    void valueChanged (juce::Value&) override { startTimer (followTimer, 100); }
    /** The timer that makes the buttons follow the slider, a moment after it moved. */
    static constexpr int followTimer = 0;
    void buttonClicked (juce::Button&);
    /** Shows the slider's type (called at start and 100 ms after the slider changes). */
    void followSlider();

    juce::SharedResourcePointer<ZvCLAF_ConnectButton> look;
    juce::Slider valueSlider;
    std::array<AniButton, 4> typeButtons;
    int selectedType = 0;
};

/** The clipper section: power ("I_C_a"), type ("I_C_b"), drive, colour and mix ("I_C_c".."I_C_e")
    and the curve of the chosen type. */
class MasterClipPanel : public MasterSectionPanel
{
public:
    MasterClipPanel (juce::AudioProcessorValueTreeState&, MasterData*, bool stepMode);
    ~MasterClipPanel() override;

    void resized() override;
    void updateCurve();
    void updateEnablement();

    /** The audio clipper's transfer curve of a type at input x. */
    static float clipCurve (int type, float x) noexcept;

    std::array<AniSlider, 3> clipBoxes;
    MasterClipTypeButton typeSelector;
    juce::DrawablePath axesShape, curveShape;
    juce::Rectangle<float> curveArea;

private:
    std::array<std::unique_ptr<MasterPagePieces::SliderAttachment>, 3> sliderAttachments;
    std::unique_ptr<MasterPagePieces::SliderAttachment> typeAttachment;
};

//==================================================================================================
/** The master effect page: EQ, compressor and clipper side by side. Tells its owner (command
    6000) when it goes. */
class MasterFxPanel : public ZvGuiBase
{
public:
    MasterFxPanel (juce::AudioProcessorValueTreeState&, MasterData*, juce::Component* owner, bool stepMode);
    ~MasterFxPanel() override;

    void resized() override;

    MasterEqPanel eqPanel;
    MasterCompPanel compPanel;
    MasterClipPanel clipPanel;
    juce::Component::SafePointer<juce::Component> owner;
};
