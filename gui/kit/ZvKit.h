#pragma once

// The kit's foundation: the shared colour palette, the panel base, the drawing base with the
// embedded typefaces and the one-line text fitting, the background component and the fixed path
// set of the knob looks. Everything here runs on the message thread; the shared objects are held
// through juce::SharedResourcePointer (created by their first holder, freed with their last).

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>

//==================================================================================================
/** The process-wide colour set and the animation frame rate. Read-only after construction. */
struct GuiPalette
{
    GuiPalette();

    juce::Colour background, frameBackdrop, backgroundLift15, backgroundLift5, backgroundLift9, grey2d, clear, grey99, silver, valueFill,
        valueOutline, silver2, grey40, slate, grey60, greyB0, greyD0, accent1, accent2, accent3, accent4, accent5, buttonOn, buttonOff,
        buttonTextOn, buttonTextOff, selectorOn, selectorOff, selectorTextOn, selectorTextOff, stepCell, silver3, stepCell2;
    std::array<juce::Colour, 8> unitColours;
    std::array<juce::Colour, 4> mutedColours;
    std::array<juce::Colour, 16> spareColours;
    float frameRate = 40.0f; // frames per second of every hover fade

    /** The hover-fade timer rate: frameRate truncated; 0 or less means "stop the timer". */
    int fadeTimerHz() const noexcept { return (int) frameRate; }
};

//==================================================================================================
/** The base component of every panel: holds the shared palette for the panel's whole life. */
class ZvGuiBase : public juce::Component
{
public:
    ZvGuiBase() = default;
    ~ZvGuiBase() override = default;

    virtual void panelHook1() {}
    virtual void panelHook2() {}

    juce::SharedResourcePointer<GuiPalette> palette;
};

/** Paints its whole area in one colour; placed behind a panel's children. */
class ZvBgComp : public juce::Component
{
public:
    explicit ZvBgComp (juce::Colour c = {}) : colour (c) {}
    void paint (juce::Graphics& g) override { g.fillAll (colour); }

    juce::Colour colour;
};

//==================================================================================================
/** Five fixed paths and 32 spare ones on a 100 x 100 box, held by value by the knob looks. */
struct LookShapeSet
{
    LookShapeSet();

    juce::Path cornerMarks10, cornerMarks20, spareShape, cornerMarks15x10, pointerTriangle;
    std::array<juce::Path, 32> extraShapes;
};

//==================================================================================================
/** The drawing base of every look: maps face words to the embedded typefaces and gives windows
    the plug-in's label, bubble, call-out and resizer style. One plain instance is the process's
    default look-and-feel while an editor is open. */
class ZvCLAF_Base : public juce::LookAndFeel_V4
{
public:
    ZvCLAF_Base();
    ~ZvCLAF_Base() override;

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
    void drawBubble (juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip, const juce::Rectangle<float>& body) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void drawLabel (juce::Graphics&, juce::Label&) override;
    void drawCornerResizer (juce::Graphics&, int, int, bool, bool) override {}
    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override;
    void drawLasso (juce::Graphics&, juce::Component&) override;

    /** The typeface a face word names ("Light" ... "Bold", "Numb" and their aliases); any other
        word, compared case-sensitively, gives Rubik Medium. */
    static juce::Typeface::Ptr typefaceForFaceWord (const juce::String& faceWord);

    static juce::Typeface::Ptr getEmbeddedTypefaceLight();
    static juce::Typeface::Ptr getEmbeddedTypefaceRegular();
    static juce::Typeface::Ptr getEmbeddedTypefaceMedium();
    static juce::Typeface::Ptr getEmbeddedTypefaceSemiBold();
    static juce::Typeface::Ptr getEmbeddedTypefaceBold();
    static juce::Typeface::Ptr getEmbeddedTypefaceNumb();

    /** One line of text in the face word's typeface at area height x heightFactor, squeezed down to
        minScale and then cut with an ellipsis, never wrapped. */
    static void drawFittedTextLine (juce::Graphics&, const juce::String& text, const juce::String& faceWord, juce::Rectangle<float> area,
                                    float heightFactor, juce::Colour, juce::Justification, float minScale);
    static void drawFittedTextLineSquashed (juce::Graphics& g, const juce::String& text, const juce::String& faceWord,
                                            juce::Rectangle<float> area, float heightFactor, juce::Colour c, juce::Justification j)
    {
        drawFittedTextLine (g, text, faceWord, area, heightFactor, c, j, 0.95f);
    }
    /** One line at a height in points; an empty face word means "Medium". */
    static void drawLabelTextLine (juce::Graphics&, const juce::String& text, const juce::String& faceWord, juce::Rectangle<float> area,
                                   juce::Colour, juce::Justification, float pointHeight);

    /** Looks alive in the process and looks ever created (every class derived from this one). */
    static int liveLooks() noexcept { return live.load(); }
    static int createdLooks() noexcept { return created.load(); }

private:
    static std::atomic<int> live, created;
};

//==================================================================================================
// Style properties (juce::Component::getProperties), read at every paint with a default.
namespace ZvStyle
{
/** The style keys the kit's looks and panels read and write. */
inline const juce::Identifier fontsizeKey ("fontsize"), fontfaceKey ("fontface"), fadeKey ("fade"), cornerfactorKey ("cornerfactor"),
    svgoncolorKey ("svgoncolor"), bgcolorKey ("bgcolor"), bgcKey ("bgc");

/** A number property; numeric text reads as its number, anything missing as the default. */
double number (const juce::Component&, const juce::Identifier& key, double fallback);
/** A word property. */
juce::String word (const juce::Component&, const juce::Identifier& key, const juce::String& fallback);
/** A colour property: ARGB hexadecimal text; characters that are not hex digits are skipped. */
juce::Colour colour (const juce::Component&, const juce::Identifier& key, const juce::String& fallback);
/** The text a colour is written as: lower-case ARGB hexadecimal without prefix ("ff2d2e2f"). */
inline juce::String colourText (juce::Colour c)
{
    return juce::String::toHexString ((int) c.getARGB());
}
}
