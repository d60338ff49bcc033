#pragma once

// The main-settings sections of a grid track's sampler page: the pitch section with its start/end
// editor and choke menu, the switch column, the amplitude envelope and pan knobs, and the filter
// section with its response display and type selector. Each section keeps the controls that a
// lane of the grid step editor takes over disabled (or hidden) while that lane's power switch is
// on in the current grid pattern.
//
// The sections edit the track's sound settings in "gridtree" > "gridtrksettingtree" > "prmtree" +
// (track + 1): a modulated value's base under StateKeys::Grid::soundBase ("A_" + T + "_" + f +
// "0") and its two rings' parts under "… 1" .. "… 4"; ints and flags under
// StateKeys::Grid::soundSetting. The editor builds none of them in this edition. Every
// collaborator may be null: without a grid model no control is disabled, without an editor window
// the start/end editor does not open, without a tree nothing is bound. Message thread only.

#include "gui/dormant/GridPageKit.h"
#include "gui/lanes/SampleEditPanels.h"
#include "gui/lanes/TrackFxDisplays.h"

#include <memory>

class EditorServices;
class MasterData;

//==================================================================================================
/** A frame that shows a grid-mode start/end editor in the middle 80 % of its width. */
class SampleEditMainPanel2 : public juce::Component
{
public:
    /** The editor of grid track `track`'s slice; `commandTarget` and `thumbnails` may be null. */
    SampleEditMainPanel2 (juce::Component* commandTarget, int track, juce::ValueTree root, ThumbnailSet* thumbnails);

    void resized() override;

    SampleEditMainPanel editor;
};

//==================================================================================================
/** Binds a choke-group menu (ids 1 "Off", 2 .. 9 groups "1" .. "8") to the int property that holds
    the group (0 none, 1..8): the property is written with the group of a chosen item, and a
    changed property selects its item. A missing property is written with 0 when bound. */
class ChokeMenuBinding : private juce::ValueTree::Listener, private juce::ComboBox::Listener
{
public:
    static constexpr int numGroups = 8;

    ChokeMenuBinding (juce::ComboBox&, juce::ValueTree tree, const juce::Identifier& property);
    ~ChokeMenuBinding() override;

    /** The group the menu shows. */
    int shownGroup() const;

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void comboBoxChanged (juce::ComboBox*) override;
    void showStoredGroup();

    juce::ComboBox& menu;
    juce::ValueTree tree;
    const juce::Identifier property;
};

//==================================================================================================
/** The pitch section: knobs Tune (0), Fine (1), Delay (2), Velo (3, not placed) and Start (4),
    the Start/End button that opens the track's start/end editor over the editor window, and the
    choke-group menu. */
class SamplerPitchPanel : public ZvGuiBase, public juce::Timer
{
public:
    SamplerPitchPanel (int track, juce::ValueTree root, GridSeqData* grid, ThumbnailSet* thumbnails, EditorServices* services);
    ~SamplerPitchPanel() override;

    void setStateTree (juce::ValueTree root);
    /** Knob 0 while the Tune lane is off, knob 2 while Trig Delay is off, knob 4 while Start Pos
        is off (each with its label); the others keep their state. */
    void updateControlStates();
    /** Opens the start/end editor of the track in a call-out over the editor window; nothing
        without one. Returns whether it opened. */
    bool openSampleEditor();

    void resized() override;
    /** 1000: the start/end editor opened from here has closed; the button goes off 200 ms later. */
    void handleCommandMessage (int commandId) override;
    void timerCallback() override;

    static constexpr int editorClosedCommand = 1000, buttonOffDelayMs = 200;

    juce::SharedResourcePointer<ZvCLAF_FlatMenu> menuLook;
    juce::SharedResourcePointer<ZvCLAF_Base> plainLook;
    juce::SharedResourcePointer<ZvCLAF_FlatButton2> buttonLook;
    juce::SharedResourcePointer<ZvCLAF_FlatKnob> knobLook;
    const int track;
    bool editorOpen = false;
    juce::Label labels[5];
    ZvModulatableKnob knobs[5];
    juce::DrawablePath chokeCaption;
    AniCombo chokeMenu;
    juce::DrawablePath startEndCaption;
    AniButton startEndButton;
    ThumbnailSet* thumbnails = nullptr;
    juce::ValueTree stateRoot;
    std::unique_ptr<ChokeMenuBinding> chokeBinding;
    GridSeqData* gridData = nullptr;
    EditorServices* services = nullptr;
    /** The two bands of the last layout (top, bottom). */
    juce::Rectangle<float> bands[2];
};

//==================================================================================================
/** The switch column: Reverse (0, hidden while the Reverse lane is on), Invert (1) and a third
    switch that the layout does not place. */
class SamplerButtonPanel : public ZvGuiBase
{
public:
    SamplerButtonPanel (int track, juce::ValueTree root, GridSeqData* grid);
    ~SamplerButtonPanel() override;

    void setStateTree (juce::ValueTree root);
    void updateControlStates();
    void resized() override;

    juce::SharedResourcePointer<ZvCLAF_FlatButton> look;
    juce::SharedResourcePointer<TreeBinder> binder;
    const int track;
    AniButton buttons[3];
    GridSeqData* gridData = nullptr;
};

//==================================================================================================
/** The amplitude envelope and pan: a lower row Attack, Hold, Decay, Level and an upper row Velo,
    Pan (disabled while the Pan lane is on) and Spread, the upper row's first column empty. */
class SamplerEnvPanel : public ZvGuiBase
{
public:
    SamplerEnvPanel (int track, juce::ValueTree root, GridSeqData* grid, EditorServices* services);
    ~SamplerEnvPanel() override;

    void setStateTree (juce::ValueTree root);
    void updateControlStates();
    void resized() override;

    juce::SharedResourcePointer<ZvCLAF_Base> plainLook;
    juce::SharedResourcePointer<ZvCLAF_FlatKnob> knobLook;
    const int track;
    juce::Label lowerLabels[4];
    ZvModulatableKnob lowerKnobs[4];
    juce::Label upperLabels[3];
    ZvModulatableKnob upperKnobs[3];
    juce::ValueTree stateRoot;
    GridSeqData* gridData = nullptr;
};

//==================================================================================================
/** The grid track's filter response: the curve as a line, a decade grid and a handle at the
    track's cutoff and resonance that a drag moves (through the nearest SamplerFilterPanel). While
    shown and enabled it follows the coefficients published for its track, taking each set once
    (it clears the ready byte). */
class FilterDispPanel : public juce::Component, public FilterResponseFollower, public juce::AsyncUpdater
{
public:
    FilterDispPanel (int track, MasterData* data);
    ~FilterDispPanel() override;

    /** The coefficient set (b0, b1, b2, a0, a1, a2) of the settings at 44100 Hz: the cutoff over
        the whole range (1 gives 22 kHz), the resonance through the smooth curve. */
    static std::array<double, 6> designFor (const FilterDisplaySettings&, const ShaperTables&);

    void setFilter (const FilterDisplaySettings&);
    void buildCurve() override;
    bool takePublishedSet (MasterData&) override;
    void rebuildHandle();
    void rebuildGrid();
    /** The cutoff and resonance (0..1) the handle shows: the track record's, else the last
        settings'. */
    juce::Point<float> handleValues() const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void enablementChanged() override;
    void resized() override;
    void handleAsyncUpdate() override;

    const int track;
    juce::DrawablePath minorGrid, majorGrid, curve, handle;
    juce::Rectangle<float> handleRect, clampArea;
    bool hovered = false, pressed = false;
    int lastMouseX = 0, lastMouseY = 0;
};

//==================================================================================================
/** The filter type selector "LP", "BP", "HP", stacked; a click that changes the index starts the
    filter section's display timer 5 ms on. */
class FilterTypeButton : public ZvThreeWaySelector, public juce::Button::Listener
{
public:
    FilterTypeButton();
    ~FilterTypeButton() override;

    /** Binds the hidden index slider to an int property (0..2, default 0). */
    void attachToTree (juce::ValueTree tree, const juce::Identifier& property);
    void buttonClicked (juce::Button*) override;

    juce::SharedResourcePointer<ZvCLAF_ConnectButton> look;
};

//==================================================================================================
/** The filter section: the response display, the type selector, knobs Cutoff (0), Reso (1) and
    Drive (2, enabled while its switch is on) and the drive switch. The cutoff is disabled while
    the Cutoff lane is on. */
class SamplerFilterPanel : public ZvGuiBase, public juce::Timer
{
public:
    SamplerFilterPanel (int track, juce::ValueTree root, MasterData* data, GridSeqData* grid, EditorServices* services);
    ~SamplerFilterPanel() override;

    void setStateTree (juce::ValueTree root);
    void updateControlStates();
    /** Sets the cutoff to the point's x and the resonance to its y (0..1), with notification. */
    void setCutoffAndResonance (juce::Point<float>);
    void updateDisplay();
    void updateToggleState();

    void resized() override;
    void timerCallback() override;

    static constexpr int displayDelayMs = 5;

    juce::SharedResourcePointer<ZvCLAF_Base> plainLook;
    juce::SharedResourcePointer<ZvCLAF_FlatButton> buttonLook;
    juce::SharedResourcePointer<ZvCLAF_FlatKnob> knobLook;
    juce::SharedResourcePointer<TreeBinder> binder;
    const int track;
    juce::Label labels[3];
    ZvModulatableKnob knobs[3];
    FilterTypeButton typeButton;
    AniButton driveButton;
    FilterDispPanel display;
    juce::ValueTree stateRoot;
    GridSeqData* gridData = nullptr;
};
