/*
 * Builds a strip of two rounded panels, with clock power, speed, type and shuffle on the left and
 * a track's voice mode on the right. The constructor styles the controls and then binds them to
 * parameters; the destructor releases the bindings first and the looks after them. resized() does
 * all the geometry, handing out fixed widths along each row and cutting them when the strip is
 * narrow. Captions are glyph outlines collected in paths, which are built again at each layout.
 */
#include "gui/step/StepCtrlPanel.h"

#include "gui/step/StepKit.h"
#include "model/StateKeys.h"

//==================================================================================================
juce::Path stepGlyphTextPath (const juce::String& text, const juce::String& faceWord, const juce::String& style, float height,
                              juce::Rectangle<float> box, juce::Justification justification, int maxLines, float minScale)
{
    juce::Path path;
    // With nothing to draw the path stays empty, which callers can add or set like any other.
    if (text.isEmpty() || box.isEmpty() || height <= 0.0f)
        return path;
    const juce::Font font (faceWord, style, height);
    juce::GlyphArrangement glyphs;
    // Text too wide for the box is first squeezed horizontally, down to minScale at most, and then
    // shortened.
    glyphs.addFittedText (font, text, box.getX(), box.getY(), box.getWidth(), box.getHeight(), justification, maxLines, minScale);
    glyphs.createPath (path);
    return path;
}

float stepGlyphHeightForPoints (const juce::String& faceWord, float points)
{
    const juce::Font font (faceWord, 10.0f, juce::Font::plain);
    const auto toPoints = font.getTypefacePtr() != nullptr ? font.getTypefacePtr()->getHeightToPointsFactor() : 1.0f;
    // JUCE font heights are not point sizes, and the typeface supplies the factor between them:
    // with a factor of 0.8, 12 points need a height of 15. A missing typeface or a factor of zero
    // counts as 1, which also avoids dividing by zero.
    return points / (toPoints > 0.0f ? toPoints : 1.0f);
}

//==================================================================================================
namespace step_ctrl_panel
{
/** Takes widths from the left of a row: each width, a gap's too, is cut to what is left. */
struct RowCursor
{
    int x, end;

    int take (int width)
    {
        // With 30 pixels left, a request for 60 gets 30, and later requests get 0, so controls on
        // the right shrink away first and nothing passes the end of the row. The inner jmax keeps
        // the upper limit from falling below zero.
        const int w = juce::jlimit (0, juce::jmax (0, end - x), width);
        x += w;
        return w;
    }
};

const juce::Colour captionColour (0xff909090);
}

StepMode_CtrlPanel::StepMode_CtrlPanel (juce::AudioProcessorValueTreeState& parameters, MasterData*)
{
    const auto& p = *palette;
    const auto cell = p.stepCell.brighter (0.1f);

    for (auto* d : { &background, &knobLabels, &trackLabel, &voiceModeLabel })
        addAndMakeVisible (*d);
    background.setFill (p.stepCell);
    for (auto* d : { &knobLabels, &trackLabel, &voiceModeLabel })
        d->setFill (step_ctrl_panel::captionColour);
    background.setInterceptsMouseClicks (false, false);
    // Captions and background only draw, so the mouse passes through them.
    for (auto* d : { &knobLabels, &trackLabel, &voiceModeLabel })
        d->setInterceptsMouseClicks (false, false);

    addAndMakeVisible (clockType);
    for (auto& b : clockType.buttons)
    {
        b.setColour (juce::TextButton::buttonColourId, cell);
        b.setColour (juce::TextButton::buttonOnColourId, p.buttonOn);
        b.onColourBase = p.buttonOn;
        b.offColourBase = cell;
    }

    setUpToggleButton (powerButton, "pwr", 0.7f, 4.0f, juce::Colour (0xffe5e5e5), juce::Colour (0xffd0d0d0), juce::Colour (0xffe5e5e5),
                       juce::Colour (0xff404040), *this);
    powerButton.getProperties().set ("svgname", "pwr");
    powerButton.getProperties().set ("scale", 0.92);
    powerButton.setLookAndFeel (powerLook);
    powerButton.onFadeAmount = powerButton.offFadeAmount = 0.09f;
    powerButton.onColourBase = powerButton.offColourBase = juce::Colour (0xff606060);
    powerButton.setTooltip ("Toggles the master clock on/off");

    for (auto* box : { &speedBox, &shuffleBox })
    {
        setupValueSlider (*box, {}, p.valueFill, p.valueOutline.brighter (0.1f), 0.71f, *this);
        box->setLookAndFeel (numboxLook);
    }
    speedBox.setTooltip ("Sets the speed of the master clock");
    shuffleBox.setTooltip ("Adjusts the shuffle depth");
    shuffleBox.getProperties().set ("biflag", 1.0);

    for (auto& b : monoButtons)
    {
        addAndMakeVisible (b);
        b.setLookAndFeel (monoLook);
        // The button must flip its own state on a click, since the attachment passes that toggle
        // state on to the parameter.
        b.setClickingTogglesState (true);
        auto& props = b.getProperties();
        props.set (ZvStyle::fontsizeKey, 0.93);
        props.set (ZvStyle::fontfaceKey, "Medium");
        props.set ("istextdisp", 1);
        props.set ("curvefactor", 2.0);
        props.set ("outlinecolor", "ff000000");
        b.setColour (juce::TextButton::buttonOnColourId, p.buttonOn);
        b.setColour (juce::TextButton::buttonColourId, cell);
        b.setColour (juce::TextButton::textColourOffId, p.buttonTextOff.brighter (0.05f));
        b.setColour (juce::TextButton::textColourOnId, p.buttonTextOn);
        b.setButtonText ("Mono");
        b.onFadeAmount = b.offFadeAmount = 0.09f;
        b.onColourBase = p.buttonOn;
        b.offColourBase = cell;
        b.setTooltip ("Selects the voice mode of each sampler track. When the voice mode is Mono, older step will be "
                      "off when new active step is triggered.");
    }

    // Only the first track's switch is laid out and attached.
    monoAttachments[0] = std::make_unique<ButtonAttachment> (parameters, StateKeys::Param::trackSetting (0, 'f'), monoButtons[0]);
    // Attachments come after the styling because each one sets its control to the parameter's
    // current value when it is made; a slider attachment also sets the slider's range from the
    // parameter.
    powerAttachment = std::make_unique<ButtonAttachment> (parameters, StateKeys::Param::clockPower, powerButton);
    knobAttachments[0] = std::make_unique<SliderAttachment> (parameters, StateKeys::Param::clockSpeed, speedBox);
    knobAttachments[1] = std::make_unique<SliderAttachment> (parameters, StateKeys::Param::clockShuffle, shuffleBox);
    clockType.attachToParameter (parameters, StateKeys::Param::clockType);
}

StepMode_CtrlPanel::~StepMode_CtrlPanel()
{
    // Each attachment listens to its control, so it has to go while the control still exists.
    // Resetting them here makes that independent of the order in which the members are declared.
    for (auto& a : knobAttachments)
        a.reset();
    powerAttachment.reset();
    for (auto& a : monoAttachments)
        a.reset();
    // Components keep only a plain pointer to their look, so it is cleared to leave none pointing
    // at a look that may be destroyed before them.
    powerButton.setLookAndFeel (nullptr);
    speedBox.setLookAndFeel (nullptr);
    shuffleBox.setLookAndFeel (nullptr);
    for (auto& b : monoButtons)
        b.setLookAndFeel (nullptr);
}

void StepMode_CtrlPanel::resized()
{
    using step_ctrl_panel::RowCursor;
    // For a strip of 700 by 52, c is 40, half 350, t 32 and controlH 24. The panels span x 0 to
    // 348 and 352 to 700, and the rows lie 8 pixels inside them. The jmax calls turn sizes that
    // would be negative into zero.
    const int W = getWidth(), H = getHeight();
    const int c = juce::jmax (0, H - 12);
    const int half = juce::jmin (W, (int) ((float) W * 0.5f));
    const int t = juce::jmax (0, c - 8), controlH = juce::jmax (0, t - 8);

    juce::Path panels;
    panels.addRoundedRectangle (0.0f, 4.0f, (float) juce::jmax (0, half - 2), (float) c, 1.0f);
    panels.addRoundedRectangle ((float) (half + 2), 4.0f, (float) juce::jmax (0, W - half - 2), (float) c, 1.0f);
    background.setPath (panels);

    const auto medium12 = stepGlyphHeightForPoints ("Medium", 12.0f);
    juce::Path knobText;
    // caption() appends to this list, so it is emptied at each layout; otherwise the texts would
    // pile up with every resize.
    captionTexts.clear();
    auto caption = [this] (juce::Path& into, const juce::String& text, float height, juce::Rectangle<int> box, juce::Justification j,
                           int lines, float minScale)
    {
        into.addPath (stepGlyphTextPath (text, "Medium", {}, height, box.toFloat(), j, lines, minScale));
        captionTexts.add (text);
    };

    // Left row.
    const int lw = juce::jmax (0, half - 18);
    // The power button's cell is square, as wide as the panel is high, unless the row itself is
    // narrower.
    const int m = juce::jmin (lw, c);
    powerButton.setBounds (10, 10, juce::jmax (0, m - 4), juce::jmax (0, t - 4));
    RowCursor left { 8, 8 + lw };
    left.take (m);
    left.take (4);
    // x is copied before each take() because take() moves the cursor and C++ does not fix the
    // order in which function arguments are evaluated; passing left.x beside left.take() could
    // give the position after the move.
    int x = left.x;
    caption (knobText, "Speed", medium12, { x, 8, left.take (42), t }, juce::Justification::centredLeft, 1, 0.95f);
    left.take (4);
    x = left.x;
    speedBox.setBounds (x, 12, left.take (60), controlH);
    left.take (8);
    x = left.x;
    clockType.setBounds (x, 12, left.take (50), controlH);
    left.take (16);
    x = left.x;
    caption (knobText, "Shuffle", medium12, { x, 8, left.take (48), t }, juce::Justification::centredLeft, 1, 0.95f);
    left.take (4);
    x = left.x;
    // Last in the row, so it is the first to be cut. At a height of 52 the left row needs 328
    // pixels in full: at width 700 it has 332 and this box gets its 52, while at width 600 it has
    // 282 and the box gets 6.
    shuffleBox.setBounds (x, 12, left.take (52), controlH);
    // Both captions of the left row share this one path, so it is set only after the second has
    // been added.
    knobLabels.setPath (knobText);

    // Right row.
    RowCursor right { half + 10, half + 10 + juce::jmax (0, W - half - 18) };
    x = right.x;
    juce::Path modeText;
    caption (modeText, "Voice\nMode", stepGlyphHeightForPoints ("Medium", 11.0f), { x, 8, right.take (46), t },
             juce::Justification::centred, 2, 0.95f);
    voiceModeLabel.setPath (modeText);
    right.take (8);
    x = right.x;
    const int column = right.take (62);
    // Splits the column between the track caption and its button. With t at 32, Y is 13: the
    // caption covers y 8 to 21 and the button 22 to 40, which ends level with the row.
    const int Y = juce::jmin (t, (int) ((float) t * 0.43f));
    juce::Path trackText;
    caption (trackText, juce::String ("Track") + "1", stepGlyphHeightForPoints ("Medium", 10.0f), { x, 8, column, Y },
             juce::Justification::centred, 1, 0.75f);
    trackLabel.setPath (trackText);
    monoButtons[0].setBounds (x, Y + 9, column, juce::jmax (0, t - Y - 1));
}
