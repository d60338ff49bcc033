#pragma once

// The step editor's clock bar: the master clock's power, speed, note kind and shuffle on its left
// half and the first track's Mono switch on its right half. Every control is attached to a host
// parameter, so the bar keeps no state of its own. Message thread only.

#include "gui/kit/ZvKitWidgets.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class MasterData;

/** One line (or lines split at '\n') of text as filled glyph outlines, fitted into `box`. The
    font is the face word's typeface in the given style at `height` pixels. */
juce::Path stepGlyphTextPath (const juce::String& text, const juce::String& faceWord, const juce::String& style, float height,
                              juce::Rectangle<float> box, juce::Justification, int maxLines, float minScale);

/** The font height in pixels of `points` points of the face word's typeface. */
float stepGlyphHeightForPoints (const juce::String& faceWord, float points);

class StepMode_CtrlPanel : public ZvGuiBase
{
public:
    StepMode_CtrlPanel (juce::AudioProcessorValueTreeState& parameters, MasterData* model);
    ~StepMode_CtrlPanel() override;

    void resized() override;

    /** The captions as laid out by the last resize: "Speed", "Shuffle", "Voice\nMode", "Track1". */
    juce::StringArray getCaptionTexts() const { return captionTexts; }

    juce::SharedResourcePointer<ZvCLAF_FlatButton> powerLook;
    juce::SharedResourcePointer<ZvCLAF_MonoPolyButton> monoLook;
    juce::SharedResourcePointer<ZvCLAF_Numbox> numboxLook;
    juce::SharedResourcePointer<TreeBinder> binder;

    AniButton powerButton;
    AniSlider speedBox;
    ClockTypeButton clockType;
    AniSlider shuffleBox;
    std::array<AniButton, 5> monoButtons;
    juce::DrawablePath background, knobLabels, trackLabel, voiceModeLabel;

private:
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    std::array<std::unique_ptr<ButtonAttachment>, 5> monoAttachments;
    std::unique_ptr<ButtonAttachment> powerAttachment;
    std::array<std::unique_ptr<SliderAttachment>, 2> knobAttachments;
    juce::StringArray captionTexts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StepMode_CtrlPanel)
};
