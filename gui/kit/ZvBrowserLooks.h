#pragma once

// Looks of the sample browser: its icon buttons, its root-folder button, its preview-volume knob,
// the rows of its file tree, and the thumb of the waveform pages' horizontal scroll bars. Shared
// process-wide, one instance per class; message thread only.

#include "gui/kit/ZvKit.h"

/** An icon chosen by the button's exact text ("play", "stop", "auto", "refresh", "info", "menu",
    "up", "read", "pwr", "folder"), filled in the text colour; no body. */
class ZvCLAF_BrowserButton : public ZvCLAF_Base
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}

    /** The icon a text names, on its own grid; empty for any other text. */
    static const juce::Path& iconFor (const juce::String& text);
};

/** The button's text alone, in its on text colour, whatever its state. */
class ZvCLAF_RootButton : public ZvCLAF_Base
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}
};

/** A bare arc meter: the track from 1.2 pi to 2.8 pi and the value arc from 1.2 pi. */
class ZvCLAF_VolKnob : public ZvCLAF_Base
{
public:
    void drawRotarySlider (juce::Graphics&, int x, int y, int w, int h, float position, float startAngle,
                           float endAngle, juce::Slider&) override;
};

/** The file tree's rows: a folder or audio-file icon in the row's left cell and the name. */
class ZvCLAF_FileBrowserComp : public ZvCLAF_Base
{
public:
    ZvCLAF_FileBrowserComp();

    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File&, const juce::String& filename,
                             juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                             int itemIndex, juce::DirectoryContentsDisplayComponent&) override;
    void layoutFileBrowserComponent (juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*,
                                     juce::FilePreviewComponent*, juce::ComboBox* currentPathBox,
                                     juce::TextEditor* filenameBox, juce::Button* goUpButton) override;

    juce::Rectangle<float> iconBox { 0.0f, 0.0f, 50.0f, 50.0f };
    juce::Path folderIcon, audioFileIcon;

private:
    void fitIcons (juce::Rectangle<float> box);
};

/** A horizontal thumb with corner 4 and a thin black outline; the track is not drawn. */
class ZvCLAF_Scrollbar : public ZvCLAF_Base
{
public:
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool vertical,
                        int thumbStartPosition, int thumbSize, bool mouseOver, bool mouseDown) override;
};
