#pragma once

// The editor's small dialogs: the full-window message screen (the About box), the question that
// saving over an existing preset asks, and three dialogs that this edition never shows.
// Message thread only.

#include "gui/kit/ZvKit.h"

class Zelmo2AudioProcessorEditor;

/** A message over the whole editor: opaque black with a framed box of text; any click closes it. */
class ZvMessageWindow : public ZvGuiBase
{
public:
    ZvMessageWindow (const juce::String& text, const juce::String& secondText, float sizeFactor, juce::Colour outlineColour,
                     juce::Colour textColour);

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

    juce::Rectangle<int> textArea, secondTextArea, boxArea;
    float sizeFactor;
    juce::String text, secondText;
    juce::Colour outlineColour, textColour;
};

/** `"<name>"  already exists.` with "Overwrite" (writes the chosen archive) and "Save as new"
    (the save dialog again); shown in a call-out box, which either button dismisses. */
class ZvOverWritePresetWndw2 : public juce::Component
{
public:
    ZvOverWritePresetWndw2 (Zelmo2AudioProcessorEditor* editor, const juce::String& presetName, juce::Colour backgroundColour,
                            juce::Colour textColour, juce::Colour buttonOffColour, juce::Colour buttonOnColour,
                            juce::Colour buttonTextOffColour, juce::Colour buttonTextOnColour);

    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override {}

    /** The question as drawn. */
    juce::String questionText() const { return "\"" + presetName + "\" " + suffix; }

    juce::SharedResourcePointer<ZvCLAF_Base> look;
    juce::Rectangle<int> textArea, bounds;
    juce::Array<juce::Rectangle<int>> buttonAreas;
    juce::String presetName;
    juce::Colour backgroundColour, textColour, buttonOffColour, buttonOnColour, buttonTextOffColour, buttonTextOnColour;
    std::array<juce::TextButton, 2> buttons;
    juce::String suffix;
    /** The editor that asked (not owned; empty once it has gone). */
    juce::Component::SafePointer<Zelmo2AudioProcessorEditor> editor;
    /** The archive and samples flag that "Overwrite" writes. */
    juce::File chosenArchive;
    bool withSamples = false;

private:
    void buttonAction (int index);
};

//==================================================================================================
// Dialogs this edition builds but never shows: inert layouts whose creator would give them texts.

/** Content inset with truncating integer maths; negative sizes become 0. */
juce::Rectangle<int> zvInsetContent (juce::Rectangle<int> bounds, float horizontal, float vertical);

/** A save-as form: four labelled fields and two buttons. */
class ZvSaveAsWndw : public juce::Component
{
public:
    ZvSaveAsWndw();
    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override {}

    std::array<juce::SharedResourcePointer<ZvCLAF_Base>, 4> looks;
    juce::Rectangle<int> contentArea;
    juce::Array<juce::Rectangle<int>> buttonAreas;
    juce::String text;
    juce::Colour backgroundColour { 0xff141414 }, textColour { 0xffdddddd };
    std::array<juce::TextButton, 2> buttons;
    std::array<juce::Label, 4> labels;
    std::array<juce::TextEditor, 2> editors;
    std::array<juce::ComboBox, 2> combos;
    juce::ValueTree tree;
};

/** The MIDI-learn windows; `target` is repainted when the window goes, dropping its highlight. */
class ZvMidiLearnWndw : public ZvGuiBase
{
public:
    explicit ZvMidiLearnWndw (int numLabels = 2, bool extraButton = false);
    ~ZvMidiLearnWndw() override;
    void resized() override;
    void paint (juce::Graphics& g) override { g.fillAll (backgroundColour); }
    void mouseDown (const juce::MouseEvent&) override {}

    juce::String text;
    juce::Colour backgroundColour { 0xff141414 };
    std::array<juce::TextButton, 2> buttons;
    juce::OwnedArray<juce::Label> labels;
    std::unique_ptr<juce::TextButton> extra;
    juce::Component::SafePointer<juce::Component> target;

protected:
    /** Lays out button 1, button 2, label 1 and label 2 as bands in `area`. */
    void layOutBands (juce::Rectangle<int> area);
};

/** The MIDI-learn window with a title label and one more button above the bands. */
class ZvMidiLearnWndw2 : public ZvMidiLearnWndw
{
public:
    ZvMidiLearnWndw2() : ZvMidiLearnWndw (3, true) {}
    void resized() override;
};
