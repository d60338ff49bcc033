#pragma once

// Pieces the step editor's panels share, and the lane panels that build on them: the control
// set-up functions, the source of the real-time modifier keys (replaceable, so that code which
// reads the mouse buttons can be driven without a display), the tree bindings and the looks of
// the step editor's buttons, menus and size box.

#include "gui/kit/ZvButtonLooks.h"
#include "gui/kit/ZvControlLooks.h"
#include "gui/kit/ZvKit.h"

#include <functional>

//==================================================================================================
// Control set-up functions: one call styles a caption label or a button and adds it to its parent.

void setUpPanelLabel (juce::Label& label, juce::String text, juce::Colour textColour, float fontSize, juce::String fontFace,
                      juce::Justification justification, juce::Component& parent);

void setUpToggleButton (juce::TextButton& button, juce::String text, float fontSize, float cornerFactor, juce::Colour on, juce::Colour off,
                        juce::Colour textOn, juce::Colour textOff, juce::Component& parent);

void setUpPanelButton (juce::TextButton& button, juce::String text, bool clickingToggles, float fontSize, float cornerFactor,
                       juce::Colour on, juce::Colour off, juce::Colour textOn, juce::Colour textOff, juce::Component& parent);

void setUpRadioToggleButton (juce::TextButton& button, juce::String text, float fontSize, float cornerFactor, int radioGroupId,
                             juce::Colour on, juce::Colour off, juce::Colour textOn, juce::Colour textOff, juce::Component& parent);

/** The value-box style shared by the master volume and many panels' value boxes: a rotary slider
    dragged up and down, without a text box, its thumb and outline colours and its font size. */
void setupValueSlider (juce::Slider& slider, const juce::String& name, juce::Colour fill, juce::Colour outline, float fontSize,
                       juce::Component& parent);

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
void bindSlider (juce::ValueTree tree, const juce::Identifier& property, double defaultValue, juce::NormalisableRange<double> range,
                 juce::Slider&);
}

//==================================================================================================
// The step editor's looks are the kit's shared ones; the aliases name the ones its panels use.
using StepLook_FlatButton = ::ZvCLAF_FlatButton;
using StepLook_FlatButton2 = ::ZvCLAF_FlatButton2;
using StepLook_StepButton = ::ZvCLAF_StepButton;
using StepLook_StepButton2 = ::ZvCLAF_StepButton2;
using StepLook_TrkEditButton2 = ::ZvCLAF_TrkEditButton2;
using StepLook_PrevButton = ::ZvCLAF_PrevButton;
using StepLook_FlatMenu2 = ::ZvCLAF_FlatMenu2;
using StepLook_FlatMenu3 = ::ZvCLAF_FlatMenu3;
using StepLook_SizeBox = ::ZvCLAF_SizeBox;
