#pragma once

// The grid mode's track column: sixteen track rows beside the step grid, each with its name
// button (a left press focuses the track, a right press opens the rename window), its sample slot
// (a slice dropped from the slice-point editor, previewed by a press), its last step, direction,
// mute and solo of the current pattern, a button that floats the track's step editor and a menu
// ("Randomize", "Reset", "<", ">") that acts on the track's grid row. The grid page owns the
// column; the editor builds none of it in this edition. Message thread only.

#include "gui/kit/ZvKitWidgets.h"
#include "gui/kit/ZvLooks.h"

#include <array>
#include <memory>

class EditorServices;
class GridPageLink;
class GridTrkUnitPanel;

//==================================================================================================
/** The sample slot of a grid track: shows the track's slice in its slicer unit's colour, or
    "Empty"; takes a slice dragged from the slice-point editor (asking first when the track already
    has one); a press previews the track's sound and focuses the track. */
class GridTrkUnitSamplePanel : public ZvGuiBase, public juce::DragAndDropTarget
{
public:
    /** Previews and waveforms come through `services`; without them a press previews nothing and
        a slice shows no waveform. */
    explicit GridTrkUnitSamplePanel (int track, EditorServices* services = nullptr);
    ~GridTrkUnitSamplePanel() override;

    /** The root of the state tree; the slot then shows the slice the tree holds for its track. */
    void setStateTree (juce::ValueTree root);

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    bool shouldDrawDragImageWhenOver() override { return true; }

    /** A slice as its drag source described it when it was dropped. */
    struct SliceDrop
    {
        int unit = 0;
        double start = 0.0, end = 1.0;
    };
    /** The slice a drag source carries ("slu" 0, "slp1" 0.0 and "slp2" 1.0 when missing). */
    static SliceDrop readDrop (const SourceDetails&);
    /** Stores and shows the slice of the drop's source (nothing for a source that has gone). */
    void applySliceDrop (const SourceDetails&);
    /** Stores and shows a slice; a slicer unit outside 0..7 changes nothing. */
    void applySlice (const SliceDrop&);

    void drawEmpty (juce::Graphics&, juce::Rectangle<int> area);
    void drawSlice (juce::Graphics&, juce::Rectangle<int> area);

    /** The track's settings node ("gridtree" > "gridtrksettingtree" > "trktree" + number). */
    juce::ValueTree trackNode() const;
    /** The loudspeaker drawn over a slot with a slice while the pointer is over it, in a 40 x 40 box. */
    static juce::Path speakerIcon();

    juce::SharedResourcePointer<ZvCLAF_Base> look;
    const int trackIndex;
    int unitIndex = 0;
    juce::DrawablePath outline, icon;
    juce::Label label;
    juce::Rectangle<float> innerArea;
    float sliceStart = -1.0f, sliceEnd = -1.0f;
    EditorServices* const services;
    juce::ValueTree root;
    const juce::String slicePrefix, rangePrefix;
    std::unique_ptr<ConfirmWindow> confirmWindow;

private:
    void confirmationAnswered (int result, const SliceDrop&, const ConfirmWindow* window);
    void showStoredSlice();
};

//==================================================================================================
class TrkRenameWndw;

/** A track's name on a text button that fades on hover: a left press switches the button on
    (which focuses the track), a right press opens the rename window. */
class TrkFocusButton : public juce::Component, public juce::Timer
{
public:
    TrkFocusButton();
    ~TrkFocusButton() override;

    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void timerCallback() override;

    /** Shows `name` and renames the track through the unit above this button. */
    void setTrackName (const juce::String& name);
    /** The rename window in a call-out box on the desktop; nothing outside an editor. */
    void openRenameWindow();

    juce::SharedResourcePointer<ZvCLAF_FlatButton> look;
    juce::SharedResourcePointer<GuiPalette> palette;
    juce::TextButton button;
    juce::uint32 storedOnColour = 0xffbbbbbb, storedOffColour = 0xff303132;
    int direction = 0;
    float fade = 0.0f, onFactor = 0.2f, offFactor = 0.09f;

private:
    void startFade (int newDirection);
};

/** "Track name": a text editor whose Return renames the track of its button. */
class TrkRenameWndw : public juce::Component
{
public:
    explicit TrkRenameWndw (TrkFocusButton& owner);

    void resized() override;
    void paint (juce::Graphics&) override;
    /** What Return does: a non-empty text renames the track; the window closes in any case. */
    void returnPressed();

    juce::Rectangle<int> titleArea, editorArea;
    juce::String title { "Track name" };
    juce::TextEditor editor;
    // The button may go (with its page) while the window is up.
    juce::Component::SafePointer<TrkFocusButton> owner;
};

//==================================================================================================
/** The track menu: "Randomize", "Reset", "<" and ">" on the track's grid row. Owned by its
    call-out box; it tells its unit when it closes, if the unit is still there. */
class GridTrkPopupMenuPanel : public ZvGuiBase
{
public:
    GridTrkPopupMenuPanel (int track, GridTrkUnitPanel* owner);
    ~GridTrkPopupMenuPanel() override;

    void resized() override;

    juce::SharedResourcePointer<ZvCLAF_FlatButton2> look;
    const int trackIndex;
    std::array<AniButton, 4> items;
    juce::Component::SafePointer<GridTrkUnitPanel> owner;
};

/** One track row of the column. */
class GridTrkUnitPanel : public ZvGuiBase, public juce::MultiTimer
{
public:
    explicit GridTrkUnitPanel (int track, EditorServices* services = nullptr);
    ~GridTrkUnitPanel() override;

    /** The root of the state tree: the name, the slot and the current pattern's settings. */
    void setStateTree (juce::ValueTree root);
    /** Binds last step, direction, mute and solo to the current pattern's "dirsizetree" node,
        creating the node when it is missing. */
    void bindToTree();
    void renameTrack (const juce::String& name);
    void focusTrack();
    void showPopupMenu();
    void applyPopupAction (int track, int action);
    void popupClosed();
    /** Floats the track's step editor below this row. */
    void openStepEditor();

    void resized() override;
    void timerCallback (int timerId) override;
    /** The one timer: the menu button goes off 200 ms after its popup closed. */
    enum TimerId
    {
        menuOffTimer = 0
    };

    juce::SharedResourcePointer<ZvCLAF_FlatButton> buttonLook;
    juce::SharedResourcePointer<ZvCLAF_SizeBox> sizeBoxLook;
    juce::SharedResourcePointer<ZvCLAF_SmallMenu> menuLook;
    juce::SharedResourcePointer<TreeBinder> binder;
    bool alive = true;
    const int trackIndex;
    juce::DrawablePath decoration, decoration2;
    GridTrkUnitSamplePanel samplePanel;
    /** 0 mute and 1 solo (toggles), 2 the step editor, 3 the track menu. */
    std::array<AniButton, 4> buttons;
    AniSlider lastStepSlider, directionSlider;
    TrkFocusButton nameButton;
    juce::ValueTree root;

private:
    GridPageLink* findPage() const;
};

/** The sixteen track rows, track 0 at the top, and the focused track. */
class GridTrkSettingPanel : public ZvGuiBase
{
public:
    explicit GridTrkSettingPanel (EditorServices* services = nullptr);
    ~GridTrkSettingPanel() override;

    void setStateTree (juce::ValueTree root);
    void bindAllUnits();
    /** Track 0..15's name button on, the others off; "focustrk" stored. Other numbers do nothing. */
    void setFocusedTrack (int track);
    void resized() override;

    GridTrkUnitPanel& unit (int track) { return *units[juce::jlimit (0, 15, track)]; }

    juce::OwnedArray<GridTrkUnitPanel> units;
    juce::ValueTree root;
};
