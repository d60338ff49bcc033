#pragma once

// The button looks of the kit beyond the frame's: the flat buttons, the step and track buttons,
// the small icon buttons and the tab, browser and root buttons. Each look draws from the button's
// four TextButton colours and its style properties at every paint and keeps nothing between
// paints (the curve tile keeps a reference to the shared curve set). One shared instance per
// class (juce::SharedResourcePointer), as every look of the kit.

#include "gui/kit/CurveShapeSet.h"
#include "gui/kit/ZvLooks.h"

//==================================================================================================
/** The kit's built-in icons, made in code on small design grids. Every use fits an icon into its
    box by its bounds, so only the picture and its proportions (width : height) count. Each call
    returns a fresh copy of a path built once per process. */
namespace ZvIconShapes
{
juce::Path chevronLeft();                       // sharp tip, square-cut ends (24 grid), 0.62 : 1
juce::Path chevronRounded();                    // left-pointing, rounded tip and ends, 0.59 : 1
juce::Path power();                             // a ring open at the top with a stroke through the gap, 1 : 1
juce::Path dice();                              // a rounded square with five pips cut out, 1 : 1
juce::Path stepEdit();                          // a frame holding three bars of different heights, 1 : 1
juce::Path phase();                             // a ring crossed from lower left to upper right, 1.01 : 1
juce::Path eraseKey();                          // a key pointing left with a cross cut out, 1.25 : 1
juce::Path addSquare();                         // a rounded square with a plus cut out, 1 : 1
juce::Path menuFrame();                         // the framed list on its 330 grid, 1 : 1
juce::Path bars (float ratio, float thickness); // three horizontal bars, ratio : 1
juce::Path roundBars();                         // three bars with round ends, 1.4 : 1
juce::Path dots();                              // three dots in a row, one dot apart, 4 : 1
juce::Path sliderTracks();                      // three tracks with handles right, left, centre, 1 : 1
juce::Path barChart();                          // three bars on a baseline, middle tallest, left shortest, 1 : 1
juce::Path pencil();                            // a pencil pointing to the lower left, 1 : 1
juce::Path cross();                             // the diagonal cross of the 24 grid, 1 : 1
juce::Path padlock (bool closed);               // 0.77 : 1
juce::Path returnArrow();                       // down from the upper right, turning left into a head, 0.88 : 1
juce::Path metronome (bool outline);            // 0.56 : 1
juce::Path paddle (bool outline);               // 1.02 : 1
juce::Path plus();                              // rounded bar ends, bars one seventh thick, 1 : 1
juce::Path swapArrows();                        // right-pointing above left-pointing, 1.29 : 1
juce::Path swapArrowsDashed();                  // the same with dashed shafts, 1.13 : 1
juce::Path popOut();                            // a frame open at the top right with an arrow leaving it, 1 : 1
juce::Path tileGrid();                          // six tiles, three hollow, 1.11 : 1
juce::Path circled (int inner);                 // a ring holding 0 nothing, 1 a play triangle, 2 a square, 3 an i
juce::Path refreshArrow();                      // a circular arrow, head at the top right, 1 : 1
juce::Path upArrow();                           // 0.97 : 1
juce::Path readArrow();                         // an arrow into a bracket open on its left, 1.23 : 1
juce::Path folderFilled();                      // 1.25 : 1
juce::Path question();                          // a question mark with its dot, 0.60 : 1
juce::Path dropArrow();                         // a rounded triangle pointing down, 1.24 : 1
juce::Path flatArrow();                         // right-pointing arrow (24 grid)
juce::Path upRightArrow();
juce::Path downRightArrow();
juce::Path folderOutline();        // 1.31 : 1
juce::Path audioFile();            // four round-ended bars, 0.70 : 1
juce::Path chevronUp();            // 1.59 : 1
juce::Path chevronDown();          // 1.59 : 1
juce::Path toggleSwitch (bool on); // a capsule with its knob right (on) or left, 1.81 : 1

/** The path mirrored left to right within its own bounds. */
juce::Path mirrored (juce::Path p);
}

/** What a button paint reads, gathered once. */
struct ZvButtonState
{
    explicit ZvButtonState (const juce::Button&);

    float w, h, wr, hr;
    bool on, toggled, enabled, on2;
    juce::Colour onColour, offColour, onText, offText;

    juce::Rectangle<float> body() const noexcept { return { 0.5f, 0.5f, wr, hr }; }
    /** R reduced by 0.01 x Hr on every side. */
    juce::Rectangle<float> smallIconBox() const noexcept;
    /** The on text colour when on2, else the off text colour. */
    juce::Colour iconColour() const noexcept { return on2 ? onText : offText; }
};

//==================================================================================================
// Flat buttons

class ZvCLAF_FlatButton : public ZvCLAF_Base
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}
};

class ZvCLAF_FlatButton2 : public ZvCLAF_Base
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}
};

class ZvCLAF_FlatButton3 : public ZvCLAF_Base
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}
};

class ZvCLAF_FlatButton4 : public ZvCLAF_Base
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}
};

class ZvCLAF_FlatButton5 : public ZvCLAF_Base
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}
};

//==================================================================================================
// Step and track buttons

#define ZV_BACKGROUND_ONLY_BUTTON_LOOK(Name)                                                                                   \
    class Name : public ZvCLAF_Base                                                                                            \
    {                                                                                                                          \
    public:                                                                                                                    \
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override; \
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}                                       \
    };

ZV_BACKGROUND_ONLY_BUTTON_LOOK (ZvCLAF_StepButton)
ZV_BACKGROUND_ONLY_BUTTON_LOOK (ZvCLAF_StepButton2)
ZV_BACKGROUND_ONLY_BUTTON_LOOK (ZvCLAF_StpButton)
ZV_BACKGROUND_ONLY_BUTTON_LOOK (ZvCLAF_TrkEditButton)
ZV_BACKGROUND_ONLY_BUTTON_LOOK (ZvCLAF_TrkEditButton2)
ZV_BACKGROUND_ONLY_BUTTON_LOOK (ZvCLAF_MixerTrkButton)
ZV_BACKGROUND_ONLY_BUTTON_LOOK (ZvCLAF_MonoPolyButton)
ZV_BACKGROUND_ONLY_BUTTON_LOOK (ZvCLAF_RvrsButton)

#define ZV_TWO_PART_BUTTON_LOOK(Name)                                                                                          \
    class Name : public ZvCLAF_Base                                                                                            \
    {                                                                                                                          \
    public:                                                                                                                    \
        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override; \
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool highlighted, bool down) override;                        \
    };

ZV_TWO_PART_BUTTON_LOOK (ZvCLAF_StepPrmButton)

//==================================================================================================
// Icon buttons

ZV_TWO_PART_BUTTON_LOOK (ZvCLAF_AddButton)
ZV_BACKGROUND_ONLY_BUTTON_LOOK (ZvCLAF_CloseButton)
ZV_BACKGROUND_ONLY_BUTTON_LOOK (ZvCLAF_CloseButton2)
ZV_TWO_PART_BUTTON_LOOK (ZvCLAF_ConnectButton)
ZV_BACKGROUND_ONLY_BUTTON_LOOK (ZvCLAF_ConnectButton2)
ZV_TWO_PART_BUTTON_LOOK (ZvCLAF_DirButton)
ZV_TWO_PART_BUTTON_LOOK (ZvCLAF_DirButton2)
ZV_BACKGROUND_ONLY_BUTTON_LOOK (ZvCLAF_DotMenuButton)
ZV_BACKGROUND_ONLY_BUTTON_LOOK (ZvCLAF_EditButton)
ZV_TWO_PART_BUTTON_LOOK (ZvCLAF_PopButton)
ZV_BACKGROUND_ONLY_BUTTON_LOOK (ZvCLAF_PrevButton)
ZV_BACKGROUND_ONLY_BUTTON_LOOK (ZvCLAF_RsButton)

/** A curve tile: one of the forty shapes of the shared curve set, chosen by "wave". */
class ZvCLAF_PlyFxButton : public ZvCLAF_Base
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}

    juce::SharedResourcePointer<CurveShapeSet> shapes;
};

//==================================================================================================
// Tab, browser and root buttons

ZV_TWO_PART_BUTTON_LOOK (ZvCLAF_TabSelButton)
ZV_BACKGROUND_ONLY_BUTTON_LOOK (ZvCLAF_RootButton)

/** The sample browser's icon buttons: an icon chosen by the button's exact text, no body. */
class ZvCLAF_BrowserButton : public ZvCLAF_Base
{
public:
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool highlighted, bool down) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool, bool) override {}

    /** The icon a text names ("play", "stop", "auto", "refresh", "info", "menu", "up", "read",
        "pwr", "folder"); empty for any other text. */
    static juce::Path iconFor (const juce::String& text);
};

#undef ZV_BACKGROUND_ONLY_BUTTON_LOOK
#undef ZV_TWO_PART_BUTTON_LOOK
