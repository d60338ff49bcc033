#pragma once

// The step editor's pattern strip: the bank and slot rows that select one of the 32 step patterns
// (bank x 8 + slot), the slot buttons' Copy / Paste / Clear menu, and the pattern chainer's
// controls with its row of sixteen chain cells, each opening a popup that edits its pattern and
// repeat count. Every control is bound to a host parameter; a row that shows a parameter with its
// own buttons keeps a hidden slider attached to it, so that clicks, automation and state loads
// take one road. Message thread only; the chain row polls the chainer's position, which the audio
// thread writes as relaxed atomics.

#include "gui/kit/ZvKitWidgets.h"
#include "gui/kit/ZvLooks.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class EditorServices;
class MasterData;

//==================================================================================================
/** A pattern slot button: a left click is an ordinary click; a right click opens the slot's
    Copy / Paste / Clear menu for pattern bank x 8 + slot and never clicks. */
class SnapButtonBase : public AniButton
{
public:
    explicit SnapButtonBase (int slot);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** What the menu does with its result (1 Copy, 2 Paste, 3 Clear, 0 dismissed) for this slot in
        `bank`, through the strip's editor services. Nothing outside a strip that has them. */
    void applyMenuResult (int result, int bank);

    const int slotIndex;

private:
    void showPatternMenu();
};

//==================================================================================================
/** A row of radio buttons showing a hidden slider attached to a host parameter: a click writes the
    clicked button's index into the slider, and any change of the slider lights its button one
    message later, without a click. */
class PatternRowBase : public ZvGuiBase,
                       public juce::Slider::Listener,
                       public juce::Button::Listener,
                       public juce::Value::Listener,
                       public juce::AsyncUpdater
{
public:
    ~PatternRowBase() override;

    void attachToParameter (juce::AudioProcessorValueTreeState&, const juce::String& parameterId);

    void resized() override;
    void buttonClicked (juce::Button*) override;
    void valueChanged (juce::Value&) override { triggerAsyncUpdate(); }
    void sliderValueChanged (juce::Slider*) override { triggerAsyncUpdate(); }
    void handleAsyncUpdate() override;

    juce::SharedResourcePointer<ZvCLAF_BankButton> look;
    int current = 0;
    juce::OwnedArray<AniButton> buttons;
    juce::Slider valueSlider;

protected:
    PatternRowBase (float buttonShare);
    /** Styles a button of the row and adds it; the row owns it. */
    void addRowButton (AniButton*, const juce::String& text, const juce::String& tooltip);
    /** Called after each display update. */
    virtual void displayUpdated() {}

private:
    const float share;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;
};

/** The bank row "A" .. "D", bound to "W_k". */
class PatternBankButton : public PatternRowBase
{
public:
    PatternBankButton();
    int getBank() const noexcept { return current; }

private:
    void displayUpdated() override;
};

/** The slot row "1" .. "8", bound to "W_l"; its buttons carry the pattern menu. */
class PatternButton : public PatternRowBase
{
public:
    PatternButton();
    int getSlot() const noexcept { return current; }
    SnapButtonBase& slotButton (int slot) { return static_cast<SnapButtonBase&> (*buttons[slot]); }

private:
    /** A grid page above the row follows the slot. */
    void displayUpdated() override;
};

//==================================================================================================
class ChainerStepUnit;

/** The popup of one chain cell: the cell's pattern ("None", or A-1 .. D-8) and repeat count, bound
    to the same host parameters as the cell, and a Close button. Owned by its call-out box. */
class ChainerStepPopup : public ZvGuiBase
{
public:
    explicit ChainerStepPopup (ChainerStepUnit* cellThatOpened);
    ~ChainerStepPopup() override;

    void attachToParameters (juce::AudioProcessorValueTreeState&, int chainStep);
    void resized() override;

    juce::SharedResourcePointer<ZvCLAF_FlatMenu> menuLook;
    juce::SharedResourcePointer<ZvCLAF_SizeBox> sizeBoxLook;
    juce::SharedResourcePointer<ZvCLAF_FlatButton2> closeLook;
    juce::DrawablePath captions;
    AniCombo patternCombo;
    AniSlider repeatSlider;
    AniButton closeButton;

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> repeatAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> patternAttachment;
    // The cell may go with the editor while the box is still up.
    juce::Component::SafePointer<ChainerStepUnit> cell;
};

/** One chain cell: the pattern it plays as bank letter and slot ("B3") at the top left and the
    repeat count ("x2") at the bottom right, or "--" without a pattern; a press opens its popup. */
class ChainerStepUnit : public ZvGuiBase
{
public:
    explicit ChainerStepUnit (int chainStep);
    ~ChainerStepUnit() override;

    void attachToParameters (juce::AudioProcessorValueTreeState&);
    void updateLabel();
    /** The texts the label shows: { "--" } or { pattern, repeat }. */
    juce::StringArray getLabelTexts() const { return labelTexts; }

    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void enablementChanged() override;

    /** Launches the popup in a call-out box in the editor; false (nothing launched) when the
        cell is disabled, in no editor or not attached to the parameters. */
    bool openPopup();

    /** Fills a combo box with "None" and the sub-menus "Bank A" .. "Bank D" of "A-1" .. "D-8":
        item index = the chain step's pattern parameter value. */
    static void addPatternItems (juce::ComboBox&);

    juce::DrawablePath label, frame;
    const int index;
    juce::Rectangle<float> area;
    juce::Colour frameColour { 0xff484848 }, hoverColour { 0xffc0c0c0 };
    AniCombo patternCombo;
    AniSlider repeatSlider;

private:
    juce::AudioProcessorValueTreeState* parameters = nullptr;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> repeatAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> patternAttachment;
    juce::StringArray labelTexts;
};

/** The sixteen chain cells and the mark on the chain step that plays, polled every 50 ms while
    the row is on screen and the chainer is on. */
class ChainerStepPanel : public ZvGuiBase, public juce::MultiTimer
{
public:
    explicit ChainerStepPanel (MasterData* model);
    ~ChainerStepPanel() override;

    void attachToParameters (juce::AudioProcessorValueTreeState&);
    void resized() override;
    void timerCallback (int timerId) override;
    /** Timers: the chain position poll (50 ms, while shown) and the watch that starts and stops it. */
    enum TimerId
    {
        pollTimer = 0,
        watchTimer = 1
    };

    /** One poll: with the chainer on, marks the chain step that plays and clears the step-moved
        flag. */
    void pollChainPosition();
    /** The mark's outline for `shownStep` (empty for none). */
    juce::Path highlightPath() const;

    juce::DrawablePath highlight;
    juce::Colour highlightColour { 0xffeb6f98 };
    juce::Array<juce::Rectangle<float>> unitBounds;
    int shownStep = -1;
    juce::OwnedArray<ChainerStepUnit> units;
    MasterData* data = nullptr;
};

//==================================================================================================
class GridPatternPanel : public ZvGuiBase
{
public:
    /** The slot menus' Copy / Paste / Clear go through `services`; without them they do nothing. */
    explicit GridPatternPanel (MasterData* model, EditorServices* services = nullptr);
    ~GridPatternPanel() override;

    void attachToParameters (juce::AudioProcessorValueTreeState&);
    void updateChainerEnablement();
    int getCurrentPatternIndex() const;
    /** Tells a grid page above this panel (GridPageLink) that the pattern changed; the step editor has none. */
    void notifyGridMainPanel();
    void resized() override;

    /** The captions as laid out by the last resize. */
    juce::StringArray getCaptionTexts() const { return captionTexts; }

    EditorServices* const services;
    juce::SharedResourcePointer<ZvCLAF_FlatButton> buttonLook;
    juce::SharedResourcePointer<ZvCLAF_FlatMenu> menuLook;
    juce::SharedResourcePointer<ZvCLAF_SizeBox> sizeBoxLook;
    juce::DrawablePath captions;
    PatternBankButton bankButtons;
    PatternButton slotButtons;
    AniButton chainerOnButton;
    AniCombo periodCombo;
    ChainerStepPanel chainSteps;
    AniSlider chainLengthSlider;

private:
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> chainLengthAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> chainerOnAttachment;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> periodAttachment;
    juce::StringArray captionTexts;
};
