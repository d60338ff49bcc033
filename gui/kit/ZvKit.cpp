/*
 * Fills the shared palette and turns face words such as "SemiBold" into compiled-in fonts. A paint
 * call builds a juce::Font whose typeface name is such a word, the text helpers lay the text out
 * as one line, and getTypefaceForFont resolves the name to a typeface that is loaded on first use
 * and then kept. The style readers look a component's properties up afresh at each call, so a
 * changed property shows at the next repaint. The fixed paths are built on a 100 x 100 box, so
 * their coordinates are hundredths of the area they are fitted to.
 */
#include "gui/kit/ZvKit.h"

#include "ZelmoFonts.h"

//==================================================================================================
GuiPalette::GuiPalette()
{
    background = juce::Colour (0xff121212);
    frameBackdrop = juce::Colour (0xff3c3e40);
    // The lifted shades derive from background, so it must be assigned before them. brighter
    // divides a channel's distance from 255: with 0.15, 18 becomes 255 - 237 / 1.15, truncated to
    // 48.
    backgroundLift15 = background.brighter (0.15f);
    backgroundLift5 = background.brighter (0.05f);
    backgroundLift9 = background.brighter (0.09f);
    grey2d = juce::Colour (0xff2d2d2d);
    // `clear` is never assigned: transparent black.
    grey99 = juce::Colour (0xff999999);
    silver = juce::Colour (0xffc0c0c0);
    valueFill = juce::Colour (0xffc0c0c0).withAlpha (0.15f);
    valueOutline = juce::Colour (0xff3f3f3f);
    silver2 = juce::Colour (0xffc0c0c0);
    grey40 = juce::Colour (0xff404040);
    slate = juce::Colour (0xff18191a);
    grey60 = juce::Colour (0xff606060);
    greyB0 = juce::Colour (0xffb0b0b0);
    greyD0 = juce::Colour (0xffd0d0d0);
    accent1 = juce::Colour (0xff0fd795);
    accent2 = juce::Colour (0xff3ea8fb);
    accent3 = juce::Colour (0xff8a75fe);
    accent4 = juce::Colour (0xfff58133);
    accent5 = juce::Colour (0xffe85377);
    buttonOn = juce::Colour (0xffbbbbbb);
    buttonOff = juce::Colour (0xff212223);
    buttonTextOn = juce::Colour (0xff101112);
    buttonTextOff = juce::Colour (0xff707070);
    selectorOn = juce::Colour (0xffbbbbbb);
    selectorOff = juce::Colour (0xff303132);
    selectorTextOn = juce::Colour (0xff101112);
    selectorTextOff = juce::Colour (0xff999999);
    stepCell = juce::Colour (0xff2d2e2f);
    silver3 = juce::Colour (0xffc0c0c0);
    stepCell2 = juce::Colour (0xff2d2e2f);

    const juce::uint32 units[] = { 0xff59c4eb, 0xfff3cd53, 0xffe96b65, 0xffdfb33c, 0xff78a6a5, 0xff7441a5, 0xfff58666, 0xffe12341 };
    // The loop runs to the size of the member array, so the literal table must have at least that
    // many entries when the array grows.
    for (size_t i = 0; i < unitColours.size(); ++i)
        unitColours[i] = juce::Colour (units[i]);

    const juce::uint32 muted[] = { 0xff89a7a0, 0xffc3b388, 0xff9ca5b3, 0xffb99eaa };
    for (size_t i = 0; i < mutedColours.size(); ++i)
        mutedColours[i] = juce::Colour (muted[i]);

    spareColours[0] = juce::Colour (0xff141414);
}

//==================================================================================================
namespace
{
// Returns four separate open L shapes, one at each corner of the box. armX is the horizontal arm
// and armY the vertical one: with 15 and 10 the top left mark runs (0,10), (0,0), (15,0).
juce::Path cornerBrackets (float armX, float armY)
{
    juce::Path p;
    auto bracket = [&p] (juce::Point<float> a, juce::Point<float> corner, juce::Point<float> b)
    {
        p.startNewSubPath (a);
        p.lineTo (corner);
        p.lineTo (b);
    };
    bracket ({ 0, armY }, { 0, 0 }, { armX, 0 });
    bracket ({ 0, 100 - armY }, { 0, 100 }, { armX, 100 });
    bracket ({ 100, armY }, { 100, 0 }, { 100 - armX, 0 });
    bracket ({ 100, 100 - armY }, { 100, 100 }, { 100 - armX, 100 });
    return p;
}
}

LookShapeSet::LookShapeSet()
{
    const auto marks = cornerBrackets (10, 10);
    // This one is stored as the outline of a stroke one unit wide, so it is drawn by filling and
    // its thickness scales with the box. The two bracket sets below stay bare lines, which need a
    // stroke when drawn.
    juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (cornerMarks10, marks);
    cornerMarks20 = cornerBrackets (20, 20);
    cornerMarks15x10 = cornerBrackets (15, 10);
    pointerTriangle.addTriangle (0, 0, 120, 0, 60, 100);
}

//==================================================================================================
std::atomic<int> ZvCLAF_Base::live { 0 };
std::atomic<int> ZvCLAF_Base::created { 0 };

ZvCLAF_Base::ZvCLAF_Base()
{
    // Derived looks pass through this constructor too, so both counters include them. The
    // destructor lowers live alone; created never goes down.
    ++live;
    ++created;
}

ZvCLAF_Base::~ZvCLAF_Base()
{
    --live;
}

namespace
{
juce::Typeface::Ptr embedded (const char* data, int size)
{
    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}
}

juce::Typeface::Ptr ZvCLAF_Base::getEmbeddedTypefaceLight()
{
    // A function-local static is set up once, at the first call, so the font data is parsed a
    // single time and the typeface lives until the process ends. The sibling getters work the same
    // way.
    static const auto t = embedded (ZelmoFonts::Rubik_300Light_ttf, ZelmoFonts::Rubik_300Light_ttfSize);
    return t;
}

juce::Typeface::Ptr ZvCLAF_Base::getEmbeddedTypefaceRegular()
{
    static const auto t = embedded (ZelmoFonts::Rubik_400Regular_ttf, ZelmoFonts::Rubik_400Regular_ttfSize);
    return t;
}

juce::Typeface::Ptr ZvCLAF_Base::getEmbeddedTypefaceMedium()
{
    static const auto t = embedded (ZelmoFonts::Rubik_500Medium_ttf, ZelmoFonts::Rubik_500Medium_ttfSize);
    return t;
}

juce::Typeface::Ptr ZvCLAF_Base::getEmbeddedTypefaceSemiBold()
{
    static const auto t = embedded (ZelmoFonts::Rubik_600SemiBold_ttf, ZelmoFonts::Rubik_600SemiBold_ttfSize);
    return t;
}

juce::Typeface::Ptr ZvCLAF_Base::getEmbeddedTypefaceBold()
{
    static const auto t = embedded (ZelmoFonts::Rubik_700Bold_ttf, ZelmoFonts::Rubik_700Bold_ttfSize);
    return t;
}

juce::Typeface::Ptr ZvCLAF_Base::getEmbeddedTypefaceNumb()
{
    static const auto t = embedded (ZelmoFonts::Audiowide_400Regular_ttf, ZelmoFonts::Audiowide_400Regular_ttfSize);
    return t;
}

juce::Typeface::Ptr ZvCLAF_Base::typefaceForFaceWord (const juce::String& w)
{
    if (w == "Thin" || w == "Light")
        return getEmbeddedTypefaceLight();
    if (w == "Regular")
        return getEmbeddedTypefaceRegular();
    if (w == "SemiBold")
        return getEmbeddedTypefaceSemiBold();
    if (w == "Bold" || w == "Black")
        return getEmbeddedTypefaceBold();
    if (w == "Numb")
        return getEmbeddedTypefaceNumb();
    return getEmbeddedTypefaceMedium();
}

juce::Typeface::Ptr ZvCLAF_Base::getTypefaceForFont (const juce::Font& font)
{
    // Reads the typeface name alone. The style, such as the "Bold" passed by drawFittedTextLine,
    // and the height have no part in the choice, and an unknown name still gets an embedded
    // typeface.
    return typefaceForFaceWord (font.getTypefaceName());
}

//==================================================================================================
void ZvCLAF_Base::drawFittedTextLine (juce::Graphics& g, const juce::String& text, const juce::String& faceWord,
                                      juce::Rectangle<float> area, float heightFactor, juce::Colour colour,
                                      juce::Justification justification, float minScale)
{
    const juce::Font font (faceWord, "Bold", area.getHeight() * heightFactor);
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification, 1, minScale);
    g.setColour (colour);
    glyphs.draw (g);
}

void ZvCLAF_Base::drawLabelTextLine (juce::Graphics& g, const juce::String& text, const juce::String& faceWord, juce::Rectangle<float> area,
                                     juce::Colour colour, juce::Justification justification, float pointHeight)
{
    juce::Font font (faceWord.isEmpty() ? juce::String ("Medium") : faceWord, 10.0f, juce::Font::plain);
    // The typeface gives the ratio of points to font height, so the font is first made at a
    // provisional height of 10 and then resized. With a ratio of 0.8, 12 points need a height of
    // 15. A missing typeface or a ratio of zero or less counts as 1, which avoids dividing by
    // zero.
    const auto toPoints = font.getTypefacePtr() != nullptr ? font.getTypefacePtr()->getHeightToPointsFactor() : 1.0f;
    font.setHeight (pointHeight / (toPoints > 0.0f ? toPoints : 1.0f));

    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), justification, 1, 0.9f);
    g.setColour (colour);
    glyphs.draw (g);
}

void ZvCLAF_Base::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Replaces the alpha of the text colour: opaque when enabled, 0x61 (97 of 255, about 38
    // percent) when disabled. The label's own font contributes its height but not its typeface.
    const auto colour = label.findColour (juce::Label::textColourId).withAlpha ((juce::uint8) (label.isEnabled() ? 0xff : 0x61));
    drawLabelTextLine (g, label.getText(), juce::Font::getFallbackFontName(), label.getLocalBounds().toFloat(), colour,
                       label.getJustificationType(), label.getFont().getHeightInPoints());
}

juce::Label* ZvCLAF_Base::createComboBoxTextBox (juce::ComboBox&)
{
    auto* label = new juce::Label ({}, {});
    // The text lies over the combo box, so it lets clicks through to the box, which opens the
    // menu.
    label->setInterceptsMouseClicks (false, false);
    return label;
}

void ZvCLAF_Base::drawBubble (juce::Graphics& g, juce::BubbleComponent& bubble, const juce::Point<float>& tip,
                              const juce::Rectangle<float>& body)
{
    const juce::Rectangle<float> tipBox (tip.x, tip.y, 1.0f, 1.0f);
    // The arrow is confined to the maximum area, so that area is stretched to include the tip. The
    // arrow base is at most 15 pixels and at most 15 percent of either side: a 200 x 40 body gives
    // 6.
    const auto maxArea = body.isEmpty() ? tipBox : body.getUnion (tipBox);
    const auto arrowBase = juce::jmin (15.0f, body.getWidth() * 0.15f, body.getHeight() * 0.15f);

    juce::Path p;
    p.addBubble (body, maxArea, tip, 1.0f, arrowBase);

    if (! p.isEmpty())
    {
        g.setColour (bubble.findColour (juce::BubbleComponent::backgroundColourId));
        g.fillPath (p);
    }
    g.setColour (bubble.findColour (juce::BubbleComponent::outlineColourId));
    g.strokePath (p, juce::PathStrokeType (1.0f));
}

void ZvCLAF_Base::drawCallOutBoxBackground (juce::CallOutBox& box, juce::Graphics& g, const juce::Path& path, juce::Image& cachedImage)
{
    // The blurred shadow is costly to render, so it is drawn once into the image the call-out box
    // keeps, and drawn anew only when that image is null.
    if (cachedImage.isNull())
    {
        cachedImage = juce::Image (juce::Image::ARGB, box.getWidth(), box.getHeight(), true);
        juce::Graphics shadowContext (cachedImage);
        juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0xe6), 8, { 0, 2 }).drawForPath (shadowContext, path);
    }

    // An image is drawn with the opacity of the current colour, so an opaque one is set first to
    // keep the shadow at full strength.
    g.setColour (juce::Colours::black);
    g.drawImageAt (cachedImage, 0, 0);
    g.setColour (box.findColour (juce::BubbleComponent::backgroundColourId));
    g.fillPath (path);
    g.setColour (box.findColour (juce::BubbleComponent::outlineColourId));
    g.strokePath (path, juce::PathStrokeType (1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

void ZvCLAF_Base::drawLasso (juce::Graphics& g, juce::Component& lasso)
{
    g.fillAll (juce::Colour (0xff9acd32));
    g.setColour (lasso.findColour (0x1000441));
    g.drawRect (lasso.getLocalBounds(), 1);
}

//==================================================================================================
double ZvStyle::number (const juce::Component& c, const juce::Identifier& key, double fallback)
{
    const auto* v = c.getProperties().getVarPointer (key);
    if (v == nullptr)
        return fallback;
    // Text that is not a number reads as 0 here, not as the fallback, which stands in only for a
    // missing key.
    if (v->isString())
        return v->toString().getDoubleValue();
    return (double) *v;
}

juce::String ZvStyle::word (const juce::Component& c, const juce::Identifier& key, const juce::String& fallback)
{
    return c.getProperties().getWithDefault (key, fallback).toString();
}

juce::Colour ZvStyle::colour (const juce::Component& c, const juce::Identifier& key, const juce::String& fallback)
{
    // The value goes through text and is parsed as hexadecimal, so colours must be stored as text
    // with all eight digits. "2d2e2f" would give alpha 0, which is invisible, and the number 255
    // would be read as 0x255.
    return juce::Colour ((juce::uint32) c.getProperties().getWithDefault (key, fallback).toString().getHexValue32());
}
