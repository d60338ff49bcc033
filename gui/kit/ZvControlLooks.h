#pragma once

// The kit's looks for controls other than buttons: knobs, linear sliders, number and size boxes,
// drop-down menus, the scroll bar, the file rows of the browser and the toolbar tags. Each reads
// the widget's colours and style properties at every paint; one shared instance per class.

#include "gui/kit/ZvButtonLooks.h"

//==================================================================================================
// Knobs

class ZvCLAF_FlatKnob : public ZvCLAF_Base
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int w, int h, float pos, float a0, float a1, juce::Slider&) override;

    LookShapeSet shapes;
};

class ZvCLAF_FlatKnob2 : public ZvCLAF_Base
{
public:
    void drawRotarySlider (juce::Graphics&, int x, int y, int w, int h, float pos, float a0, float a1, juce::Slider&) override;

    LookShapeSet shapes;
};

class ZvCLAF_FlatKnob3 : public ZvCLAF_Base
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int w, int h, float pos, float a0, float a1, juce::Slider&) override;

    LookShapeSet shapes;
};

class ZvCLAF_VolKnob : public ZvCLAF_Base
{
public:
    void drawRotarySlider (juce::Graphics&, int x, int y, int w, int h, float pos, float a0, float a1, juce::Slider&) override;
};

/** The modulation amount box: the source's short name, the amount as a line round the border. */
class ZvCLAF_ModKnob2 : public ZvCLAF_Base
{
public:
    void drawRotarySlider (juce::Graphics&, int x, int y, int w, int h, float pos, float a0, float a1, juce::Slider&) override;
};

namespace ZvKitDrawing
{
/** Appends up to three 1-pixel segments tracing |amount| of the half perimeter of `rect` from
        the middle of its top (or bottom) edge, to the right for a positive amount. */
void drawPerimeterAmount (juce::Path&, float amount, bool fromBottom, juce::Rectangle<float> rect);

/** A one-pixel modulation line on the top or bottom edge of `box`, starting at the zero
        fraction t of its width: one-sided, or two-sided in a brighter and a darker shade. */
void drawModulationBar (juce::Graphics&, juce::Rectangle<float> box, float t, float amount, bool twoSided, bool bottomEdge, juce::Colour);

/** A toggle switch: rounded body in the button colour and the on or off switch icon. */
void drawToggleSwitchButton (juce::Graphics&, juce::Button&);
}

//==================================================================================================
// Linear sliders

class ZvCLAF_MSlider : public ZvCLAF_Base
{
public:
    void drawLinearSlider (juce::Graphics&, int x, int y, int w, int h, float pos, float minPos, float maxPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
};

class ZvCLAF_MSlider2 : public ZvCLAF_MSlider
{
public:
    void drawLinearSlider (juce::Graphics&, int x, int y, int w, int h, float pos, float minPos, float maxPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;
};

class ZvCLAF_MixerSlider : public ZvCLAF_Base
{
public:
    void drawLinearSlider (juce::Graphics&, int x, int y, int w, int h, float pos, float minPos, float maxPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    LookShapeSet shapes;
    std::unique_ptr<juce::DropShadow> shadow;
};

class ZvCLAF_PanSlider : public ZvCLAF_Base
{
public:
    ZvCLAF_PanSlider();
    void drawLinearSlider (juce::Graphics&, int x, int y, int w, int h, float pos, float minPos, float maxPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;

    juce::Path brackets;
};

class ZvCLAF_VerSlider : public ZvCLAF_Base
{
public:
    void drawLinearSlider (juce::Graphics&, int x, int y, int w, int h, float pos, float minPos, float maxPos, juce::Slider::SliderStyle,
                           juce::Slider&) override;
};

//==================================================================================================
// Number boxes

class ZvCLAF_Numbox : public ZvCLAF_Base
{
public:
    void drawRotarySlider (juce::Graphics&, int x, int y, int w, int h, float pos, float a0, float a1, juce::Slider&) override;

    juce::Path unused;
};

class ZvCLAF_SizeBox : public ZvCLAF_Base
{
public:
    ZvCLAF_SizeBox();
    void drawRotarySlider (juce::Graphics&, int x, int y, int w, int h, float pos, float a0, float a1, juce::Slider&) override;

    juce::Path brackets;
};

//==================================================================================================
// Menus

class ZvCLAF_FlatMenu : public ZvCLAF_Base
{
public:
    void drawComboBox (juce::Graphics&, int w, int h, bool down, int bx, int by, int bw, int bh, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
};

class ZvCLAF_FxMenu : public ZvCLAF_FlatMenu
{
public:
    void drawComboBox (juce::Graphics&, int w, int h, bool down, int bx, int by, int bw, int bh, juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
};

class ZvCLAF_FlatMenu2 : public ZvCLAF_Base
{
public:
    void drawComboBox (juce::Graphics&, int w, int h, bool down, int bx, int by, int bw, int bh, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
};

class ZvCLAF_FlatMenu3 : public ZvCLAF_FlatMenu2
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;
};

class ZvCLAF_StepMenu : public ZvCLAF_Base
{
public:
    void drawComboBox (juce::Graphics&, int w, int h, bool down, int bx, int by, int bw, int bh, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
};

class ZvCLAF_PlyFxMenu : public ZvCLAF_StepMenu
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;

    juce::SharedResourcePointer<CurveShapeSet> shapes;
};

class ZvCLAF_SmallMenu : public ZvCLAF_Base
{
public:
    void drawComboBox (juce::Graphics&, int w, int h, bool down, int bx, int by, int bw, int bh, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
};

//==================================================================================================
// Scroll bar, file rows and toolbar tags

class ZvCLAF_Scrollbar : public ZvCLAF_Base
{
public:
    void drawScrollbar (juce::Graphics&, juce::ScrollBar&, int x, int y, int w, int h, bool vertical, int thumbStart, int thumbSize,
                        bool over, bool down) override;
};

class ZvCLAF_FileBrowserComp : public ZvCLAF_Base
{
public:
    ZvCLAF_FileBrowserComp();

    void drawFileBrowserRow (juce::Graphics&, int w, int h, const juce::File&, const juce::String& filename, juce::Image* icon,
                             const juce::String& sizeText, const juce::String& timeText, bool isDirectory, bool selected, int itemIndex,
                             juce::DirectoryContentsDisplayComponent&) override;
    void layoutFileBrowserComponent (juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*, juce::FilePreviewComponent*,
                                     juce::ComboBox* path, juce::TextEditor* name, juce::Button* goUp) override;

    juce::Rectangle<float> iconBox { 0.0f, 0.0f, 50.0f, 50.0f };
    juce::Path folderIcon, audioFileIcon;
    int iconRefits = 0; // how often the icons were refitted (their cache changed)
};

class ZvCLAF_ToolbarButton : public ZvCLAF_Base
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool, bool) override {}
    void paintToolbarBackground (juce::Graphics&, int, int, juce::Toolbar&) override {}
    void paintToolbarButtonLabel (juce::Graphics&, int x, int y, int w, int h, const juce::String& text,
                                  juce::ToolbarItemComponent&) override;
};

class ZvCLAF_ToolbarButton2 : public ZvCLAF_ToolbarButton
{
public:
    void paintToolbarButtonLabel (juce::Graphics&, int x, int y, int w, int h, const juce::String& text,
                                  juce::ToolbarItemComponent&) override;
};
