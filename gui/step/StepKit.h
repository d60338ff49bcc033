#pragma once

// Pieces the step editor's panels share: the control set-up functions, the source of the
// real-time modifier keys (replaceable, so that code which reads the mouse buttons can be driven
// without a display), and the looks of the step editor's buttons, menus and size box.
//
// The looks here are kept small: bodies, texts and icons as the step editor needs them. Each is
// reached through one alias below (StepLook_*), so that a fuller shared look of the same name can
// take its place by changing that alias alone.

#include "gui/kit/ZvKit.h"

#include <functional>

//==================================================================================================
// Control set-up functions: one call styles a caption label or a button and adds it to its parent.

void setUpPanelLabel (juce::Label& label, juce::String text, juce::Colour textColour, float fontSize,
                      juce::String fontFace, juce::Justification justification, juce::Component& parent);

void setUpToggleButton (juce::TextButton& button, juce::String text, float fontSize, float cornerFactor,
                        juce::Colour on, juce::Colour off, juce::Colour textOn, juce::Colour textOff,
                        juce::Component& parent);

void setUpPanelButton (juce::TextButton& button, juce::String text, bool clickingToggles, float fontSize,
                       float cornerFactor, juce::Colour on, juce::Colour off, juce::Colour textOn,
                       juce::Colour textOff, juce::Component& parent);

void setUpRadioToggleButton (juce::TextButton& button, juce::String text, float fontSize, float cornerFactor,
                             int radioGroupId, juce::Colour on, juce::Colour off, juce::Colour textOn,
                             juce::Colour textOff, juce::Component& parent);

//==================================================================================================
/** Where the step editor reads the modifier keys and mouse buttons held right now. Replaceable for
    tests; an empty function restores the system's own. Message thread. */
struct StepModifierSource
{
    static juce::ModifierKeys current();
    static std::function<juce::ModifierKeys()>& override();
};

//==================================================================================================
/** The step editor's tree bindings: a widget's value refers to a property of the step tree, both
    ways. A missing property reads as its default and is written only by an edit (a widget echoing
    what it read writes nothing), so that opening the editor or rebinding it after a restore leaves
    the state a host reads back exactly as the host gave it. Message thread. */
namespace StepBinding
{
    void bindButton (juce::ValueTree tree, const juce::Identifier& property, bool defaultOn, juce::Button&);
    void bindComboBox (juce::ValueTree tree, const juce::Identifier& property, int defaultId, juce::ComboBox&);
    void bindSlider (juce::ValueTree tree, const juce::Identifier& property, double defaultValue,
                     juce::NormalisableRange<double> range, juce::Slider&);
}

//==================================================================================================
namespace StepLookStandIns
{
    /** Flat button: body in the on or off colour (brightened by the hover fade), optional icon
        ("svgname" "menu2", "menu3", "E") or the text. */
    class ZvCLAF_FlatButton : public ZvCLAF_Base
    {
    public:
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
    };

    /** The lane popup's item: a flat body with its text, brightened while the pointer is over it. */
    class ZvCLAF_FlatButton2 : public ZvCLAF_FlatButton
    {
    };

    /** One step of a toggle row: body after the hover fade, optional icon ("onoff", "lock", "rev"). */
    class ZvCLAF_StepButton : public ZvCLAF_Base
    {
    public:
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}
    };

    /** The step slot's on/off switch: "ON" or "OFF" on a body with one rounded corner. */
    class ZvCLAF_StepButton2 : public ZvCLAF_Base
    {
    public:
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}
    };

    /** The slice lane's track-edit button: a pencil. */
    class ZvCLAF_TrkEditButton2 : public ZvCLAF_Base
    {
    public:
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}
    };

    /** The step slot's preview button: a play triangle. */
    class ZvCLAF_PrevButton : public ZvCLAF_Base
    {
    public:
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}
    };

    /** A compact menu box: the selected item's text and a small arrow. */
    class ZvCLAF_FlatMenu2 : public ZvCLAF_Base
    {
    public:
        void drawComboBox (juce::Graphics&, int width, int height, bool down, int, int, int, int, juce::ComboBox&) override;
        void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
        juce::Font getComboBoxFont (juce::ComboBox&) override;
        juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;
    };

    class ZvCLAF_FlatMenu3 : public ZvCLAF_FlatMenu2
    {
    };

    /** A number box drawn as a rotary slider: the value text on an outlined body. */
    class ZvCLAF_SizeBox : public ZvCLAF_Base
    {
    public:
        void drawRotarySlider (juce::Graphics&, int x, int y, int w, int h, float position, float startAngle,
                               float endAngle, juce::Slider&) override;
    };
}

using StepLook_FlatButton = StepLookStandIns::ZvCLAF_FlatButton;
using StepLook_FlatButton2 = StepLookStandIns::ZvCLAF_FlatButton2;
using StepLook_StepButton = StepLookStandIns::ZvCLAF_StepButton;
using StepLook_StepButton2 = StepLookStandIns::ZvCLAF_StepButton2;
using StepLook_TrkEditButton2 = StepLookStandIns::ZvCLAF_TrkEditButton2;
using StepLook_PrevButton = StepLookStandIns::ZvCLAF_PrevButton;
using StepLook_FlatMenu2 = StepLookStandIns::ZvCLAF_FlatMenu2;
using StepLook_FlatMenu3 = StepLookStandIns::ZvCLAF_FlatMenu3;
using StepLook_SizeBox = StepLookStandIns::ZvCLAF_SizeBox;
