#pragma once

// Looks of the frame: the label looks, the preset bar's, slicer-unit selector's and bank buttons'
// looks and the master volume box. Each look is stateless between paints (it reads the widget's
// colours and style properties each time) and is shared process-wide, one instance per class.

#include "gui/kit/ZvKit.h"

//==================================================================================================
// Label looks

class ZvCLAF_TooltipLabel : public ZvCLAF_Base
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label& label) override { return label.getFont(); }
};

class ZvCLAF_InfoSvgLabel : public ZvCLAF_Base
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;
};

class ZvCLAF_BoxLabel : public ZvCLAF_Base
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;
};

/** Captions that read upwards (a quarter turn anticlockwise). The font height is the label's
    width x "fontsize"; the text may run up to ten label widths along the label. */
class ZvCLAF_VerticalLabel : public ZvCLAF_Base
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;

protected:
    /** Draws the turned caption into the box (x0, y0, w, h) of the given size. */
    static void drawTurnedText (juce::Graphics&, juce::Label&, float x0, float y0, float w, float h);
};

class ZvCLAF_VerticalLabel2 : public ZvCLAF_VerticalLabel
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;
};

class ZvCLAF_VerticalLabel3 : public ZvCLAF_VerticalLabel
{
public:
    void drawLabel (juce::Graphics&, juce::Label&) override;
};

//==================================================================================================
// Button looks

class ZvCLAF_BankButton : public ZvCLAF_Base
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
};

class ZvCLAF_PresetButton : public ZvCLAF_Base
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;
};

class ZvCLAF_SlicerUnitSelButton : public ZvCLAF_Base
{
public:
    ZvCLAF_SlicerUnitSelButton();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}

    juce::Path waveformIcon, emptyIcon;
};

//==================================================================================================
// Knob looks

/** A horizontal box with the word "Master", the value text and a fill bar of the value. */
class ZvCLAF_MasterVolBox : public ZvCLAF_Base
{
public:
    void drawRotarySlider (juce::Graphics&, int x, int y, int w, int h, float position, float startAngle, float endAngle,
                           juce::Slider&) override;
};

//==================================================================================================
namespace ZvIcons
{
/** Fits a copy of the icon into the box, keeping proportions, centred. */
juce::Path fitted (const juce::Path& icon, juce::Rectangle<float> box);
/** The body of a button with each corner rounded only where neither of its edges is connected. */
juce::Path edgeAwareBody (const juce::Button&, juce::Rectangle<float> r, float cornerSize);
}
