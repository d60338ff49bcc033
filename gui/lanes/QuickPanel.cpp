/*
 * Shows one track's lane base values and its four track effects as captioned number boxes, toggles
 * and selectors, with small displays drawn from those values. A single table describes the boxes,
 * and its row index also addresses the captions, the boxes and the panel's box numbers, so
 * construction, binding and layout all read it. The constructor styles the children, setStateTree
 * binds them to the step-mode tree, and resized() works out their places. A changed box starts a
 * one-shot timer whose callback reads the boxes again and updates one display, so a burst of
 * changes costs one redraw. Power toggles enable an effect's controls, and a lane's step mode
 * hides the base value it replaces.
 */
#include "gui/lanes/QuickPanel.h"

#include "core/EditorCommands.h"
#include "dsp/CurveFunctions.h"
#include "gui/lanes/LaneValueTexts.h"
#include "gui/step/StepKit.h"
#include "model/StateKeys.h"

namespace quick_panel
{
using namespace LaneValueTexts;

// Property names set on the buttons and boxes as drawing hints. Identifiers compare by pointer
// once made, so they are built here once instead of from text at each use.
const juce::Identifier svgnameKey ("svgname"), scaleKey ("scale"), istextdispKey ("istextdisp"), curvefactorKey ("curvefactor"),
    outlinecolorKey ("outlinecolor"), biflagKey ("biflag");

/** The curves of the shared table that the lo-fi display reads: bit levels and sample rate. */
constexpr int bitLevelsCurve = 26, lofiRateCurve = 27;

/** One value box: its caption, key (a lane field 'L' or a track-effect field 'R'), default,
    range, bipolar drawing, tooltip and the display whose timer a change starts (-1: none). */
struct BoxSpec
{
    // A row's position in the table below is its box number. Code here also walks runs of numbers,
    // such as compThreshBox to compMixBox, so a new row must go in at the same place as its number
    // and inside its effect's run.
    const char* caption;
    // For group 'L' the letter is the lane's, counted from 'A': Tune is 'F', which is lane 5 in
    // laneBox(). For group 'R' it is the effect's: 'A' tilt, 'B' compressor, 'C' lo-fi, 'D' drive.
    char group, letter, field;
    // An interval of 0 makes the box continuous; Tune, with 1.0, is the one box that moves in
    // whole steps. The default is shown at construction and handed to the binding again later, so
    // both read the same number.
    double defaultValue, lo, hi, interval;
    bool bipolar;
    const char* tooltip;
    // Set just for values a display draws. The filter picture takes cutoff, resonance and type, so
    // the filter's Drive has -1; the compressor curve takes threshold and ratio, so its times,
    // gain and mix have -1 too.
    int timer;
};

// clang-format off
const BoxSpec boxes[QuickPanel::numBoxes] = {
    { "Tune",      'L', 'F', 'h', 0.0,    -24.0, 24.0, 1.0, true,  "Controls the transpose (+/- 12 semitones)",     -1 },
    { "Fine",      'L', 'F', 'i', 0.0,    -1.0,  1.0,  0.0, true,  "Controls the detune (+/- 100 cents)",           -1 },
    { "Chance",    'L', 'B', 'h', 1.0,    0.0,   1.0,  0.0, false, "Controls the trigger probability",              -1 },
    { "Rvrs Prob", 'L', 'C', 'h', 1.0,    0.0,   1.0,  0.0, false, "Controls the reverse probability",              -1 },
    { "Cutoff",    'L', 'H', 'h', 1.0,    0.0,   1.0,  0.0, false, "Controls the cutoff frequency",                 QuickPanel::filterTimer },
    { "Reso",      'L', 'H', 'i', 0.0,    0.0,   1.0,  0.0, false, "Controls the resonant level",                   QuickPanel::filterTimer },
    { "Drive",     'L', 'H', 'j', 0.0,    0.0,   1.0,  0.0, false, "Controls the drive amount",                     -1 },
    { "Attack",    'L', 'I', 'h', 0.0,    0.0,   1.0,  0.0, false, "Controls the attack time of the amp envelope",  QuickPanel::envelopeTimer },
    { "Hold",      'L', 'I', 'i', 1.0,    0.0,   1.0,  0.0, false, "Controls the hold time of the amp envelope",    QuickPanel::envelopeTimer },
    { "Decay",     'L', 'I', 'j', 0.5,    0.0,   1.0,  0.0, false, "Controls the decay time of the amp envelope",   QuickPanel::envelopeTimer },
    { "Pan",       'L', 'G', 'h', 0.5,    0.0,   1.0,  0.0, true,  "Adjusts the stereo position",                   -1 },
    { "Level",     'L', 'A', 'h', 1.0,    0.0,   1.5,  0.0, false, "Controls the amp level",                        -1 },
    { "S-Delay",   'L', 'J', 'h', 0.0,    0.0,   1.0,  0.0, false, "Controls the delay send level",                 -1 },
    { "S-Reverb",  'L', 'K', 'h', 0.0,    0.0,   1.0,  0.0, false, "Controls the reverb send level",                -1 },
    { "Center",    'R', 'A', 'b', 0.5,    0.0,   1.0,  0.0, false, "Sets the center frequency",                     QuickPanel::tiltTimer },
    { "Tilt",      'R', 'A', 'c', 0.5,    0.0,   1.0,  0.0, true,  "Controls the tilt",                             QuickPanel::tiltTimer },
    { "Q",         'R', 'A', 'd', 0.5,    0.0,   1.0,  0.0, false, "Sets the Q factor",                             QuickPanel::tiltTimer },
    { "Thresh",    'R', 'B', 'b', 0.8728, 0.0,   1.0,  0.0, false, "Sets the threshold level",                      QuickPanel::compTimer },
    { "Ratio",     'R', 'B', 'c', 0.552,  0.0,   1.0,  0.0, false, "Sets the ratio",                                QuickPanel::compTimer },
    { "Attack",    'R', 'B', 'd', 0.15,   0.0,   1.0,  0.0, false, "Sets the attack time",                          -1 },
    { "Release",   'R', 'B', 'e', 0.43,   0.0,   1.0,  0.0, false, "Sets the release time",                         -1 },
    { "Gain",      'R', 'B', 'f', 0.5,    0.0,   1.0,  0.0, true,  "Sets the output gain",                          -1 },
    { "Mix",       'R', 'B', 'g', 1.0,    0.0,   1.0,  0.0, false, "Adjusts the output mix balance",                -1 },
    { "SR",        'R', 'C', 'b', 1.0,    0.0,   1.0,  0.0, false, "Sets the sampling rate",                        QuickPanel::lofiTimer },
    { "Bit",       'R', 'C', 'c', 1.0,    0.0,   1.0,  0.0, false, "Sets the bit depth",                            QuickPanel::lofiTimer },
    { "Quality",   'R', 'C', 'd', 1.0,    0.0,   1.0,  0.0, false, "Sets the quality of the bit reduction",         -1 },
    { "Mix",       'R', 'C', 'e', 1.0,    0.0,   1.0,  0.0, false, "Adjusts the output mix balance",                -1 },
    { "HP",        'R', 'C', 'f', 0.0,    0.0,   1.0,  0.0, false, "Sets the highpass cutoff",                      -1 },
    { "LP",        'R', 'C', 'g', 1.0,    0.0,   1.0,  0.0, false, "Sets the lowpass cutoff",                       -1 },
    { "Drive",     'R', 'D', 'b', 0.0,    0.0,   1.0,  0.0, false, "Sets the drive level",                          -1 },
    { "Gain",      'R', 'D', 'c', 0.5,    0.0,   1.0,  0.0, true,  "Adjusts the output gain",                       -1 },
    { "Mix",       'R', 'D', 'd', 1.0,    0.0,   1.0,  0.0, false, "Adjusts the output mix balance",                -1 },
};
// clang-format on

static juce::Identifier boxKey (int track, const BoxSpec& spec)
{
    // Any group other than 'L' is read as a track effect. The track number is part of the key, so
    // the same row gives a different key for each of the five tracks.
    if (spec.group == 'L')
        return StateKeys::Lane::field (track, spec.letter, spec.field);
    return StateKeys::UnitFx::field (track, spec.letter, spec.field);
}

/** The tooltips of the power toggles, in effect order. */
const char* const powerTooltips[4] = { "Tilt FX on/off", "Compressor FX on/off", "Lofi FX on/off", "Drive FX on/off" };
// Indexed by section number, which is not the order on screen: FILTER comes before AMP here, while
// resized() puts the AMP column to the left of FILTER.
const char* const sectionTexts[QuickPanel::numSections] = { "PITCH/ETC", "FILTER", "AMP", "TILT", "COMP", "LOFI", "DRIVE" };

/** The boxes of each effect, for its enablement. */
static const std::vector<int>& effectBoxes (int effect)
{
    // Built on the first call and shared by all panels afterwards. A box left out of its group
    // would stay enabled while the effect's power is off, because updateFxEnablement() walks just
    // these lists.
    static const std::vector<int> groups[4] = {
        { QuickPanel::tiltCenterBox, QuickPanel::tiltBox, QuickPanel::tiltQBox },
        { QuickPanel::compThreshBox, QuickPanel::compRatioBox, QuickPanel::compAttackBox, QuickPanel::compReleaseBox,
          QuickPanel::compGainBox, QuickPanel::compMixBox },
        { QuickPanel::lofiRateBox, QuickPanel::lofiBitBox, QuickPanel::lofiQualityBox, QuickPanel::lofiMixBox, QuickPanel::lofiHighPassBox,
          QuickPanel::lofiLowPassBox },
        { QuickPanel::driveAmountBox, QuickPanel::driveGainBox, QuickPanel::driveMixBox },
    };
    // An index outside 0 to 3 is clamped to the nearest group, so the returned reference is valid
    // for any argument.
    return groups[juce::jlimit (0, 3, effect)];
}

/** The box a lane's step mode hides (-1: none; lane 2 also hides the "Reverse" toggle). */
static int laneBox (int lane)
{
    // Lane n has the letter 'A' + n, and the box returned is the one whose value the lane can set
    // per step. Lanes 3 and 4 have no base value on this panel and fall to -1, which
    // applyLaneStepMode() takes as nothing to hide.
    switch (lane)
    {
        case 0: return QuickPanel::levelBox;
        case 1: return QuickPanel::chanceBox;
        case 2: return QuickPanel::reverseProbBox;
        case 5: return QuickPanel::tuneBox;
        case 6: return QuickPanel::panBox;
        case 7: return QuickPanel::cutoffBox;
        // The amp lane gives up its Hold box, field 'i', where the other lanes listed give up
        // their field 'h'. Attack and Decay stay in view.
        case 8: return QuickPanel::holdBox;
        case 9: return QuickPanel::sendDelayBox;
        case 10: return QuickPanel::sendReverbBox;
        default: return -1;
    }
}

/** A component's bounds from a rectangle in fractional pixels: to the nearest pixel, a negative
    size as 0. */
static void place (juce::Component& c, float x, float y, float w, float h)
{
    // Position and size are rounded separately, so a right edge can land a pixel away from where
    // rounding the edge itself would put it: x 10.4 with width 5.4 gives 10 and 5, ending at 15
    // and not 16.
    c.setBounds (juce::roundToInt (x), juce::roundToInt (y), juce::jmax (0, juce::roundToInt (w)), juce::jmax (0, juce::roundToInt (h)));
}

static void place (juce::Component& c, juce::Rectangle<float> r)
{
    place (c, r.getX(), r.getY(), r.getWidth(), r.getHeight());
}

/** The glyph outlines of one line of text at a height in points, fitted into a box. */
static juce::Path textPath (const juce::String& text, const juce::String& faceWord, float points, juce::Rectangle<float> box,
                            juce::Justification justification, float minimumScale)
{
    // The height of 10 is provisional: the font needs some height before its typeface can be asked
    // for the height-to-points factor. With a factor of 0.8, 16 points become a font height of 20.
    // A missing typeface or a factor of 0 falls back to 1, which avoids dividing by zero.
    juce::Font font (faceWord, 10.0f, juce::Font::plain);
    const auto toPoints = font.getTypefacePtr() != nullptr ? font.getTypefacePtr()->getHeightToPointsFactor() : 1.0f;
    font.setHeight (points / (toPoints > 0.0f ? toPoints : 1.0f));
    juce::GlyphArrangement glyphs;
    // One line at most: text too wide for the box is squeezed horizontally, down to minimumScale,
    // before it is cut short.
    glyphs.addFittedText (font, text, box.getX(), box.getY(), box.getWidth(), box.getHeight(), justification, 1, minimumScale);
    juce::Path p;
    glyphs.createPath (p);
    return p;
}

/** A box's value text; the compressor's read the panel's curve table. */
static LaneValueTexts::TextFunction textOf (int box, const juce::dsp::LookupTableTransform<float>& curve)
{
    switch (box)
    {
        case QuickPanel::tuneBox: return semitoneValueText;
        case QuickPanel::fineBox: return centValueText;
        case QuickPanel::chanceBox:
        case QuickPanel::reverseProbBox: return percentValueText;
        case QuickPanel::cutoffBox: return cutoffValueText;
        case QuickPanel::panBox: return panValueText;
        case QuickPanel::tiltCenterBox: return tiltCenterValueText;
        case QuickPanel::tiltBox: return tiltValueText;
        case QuickPanel::tiltQBox: return tiltQValueText;
        case QuickPanel::compThreshBox: return compThresholdValueText;
        // The three compressor texts hold the table by reference and read it when called, so the
        // table must live as long as the box that owns the function. The other texts need no table
        // and are passed as plain functions.
        case QuickPanel::compRatioBox: return [&curve] (double x) { return compRatioValueText (curve, x); };
        case QuickPanel::compAttackBox: return [&curve] (double x) { return compAttackValueText (curve, x); };
        case QuickPanel::compReleaseBox: return [&curve] (double x) { return compReleaseValueText (curve, x); };
        case QuickPanel::compGainBox: return compGainValueText;
        case QuickPanel::compMixBox: return mixPercentValueText;
        case QuickPanel::lofiRateBox: return lofiRateValueText;
        case QuickPanel::lofiBitBox: return bitDepthValueText;
        case QuickPanel::lofiQualityBox:
        case QuickPanel::lofiMixBox:
        case QuickPanel::driveAmountBox: return roundedHundredValueText;
        case QuickPanel::lofiHighPassBox: return highpassValueText;
        case QuickPanel::lofiLowPassBox: return lowpassValueText;
        case QuickPanel::driveGainBox: return driveGainValueText;
        case QuickPanel::driveMixBox: return truncatedHundredValueText;
        // Reached by resonance, filter drive, attack, hold, decay, level and both sends. A new box
        // without its own case gets this text as well.
        default: return hundredValueText;
    }
}
}

namespace qp = quick_panel;

//==================================================================================================
void styleQuickToggle (AniButton& toggle, ZvCLAF_FlatButton& look, juce::Component& panel)
{
    const juce::SharedResourcePointer<GuiPalette> palette;
    panel.addAndMakeVisible (toggle);
    // A component does not own its look, so the caller must keep the look alive and take it off
    // again before it goes; the panel does so in its destructor.
    toggle.setLookAndFeel (&look);
    toggle.setClickingTogglesState (true);
    auto& props = toggle.getProperties();
    // A starting size that callers may replace afterwards, as styleChildren() does for "Reverse"
    // and "Makeup". Setting the size before this call would lose it.
    props.set (ZvStyle::fontsizeKey, 0.62);
    props.set (ZvStyle::fontfaceKey, "Medium");
    props.set (qp::istextdispKey, 1);
    props.set (qp::curvefactorKey, 2.0);
    props.set (qp::outlinecolorKey, "ff000000");
    toggle.setColour (juce::TextButton::buttonOnColourId, palette->buttonOn);
    toggle.setColour (juce::TextButton::buttonColourId, palette->buttonOff);
    toggle.setColour (juce::TextButton::textColourOffId, palette->buttonTextOff);
    toggle.setColour (juce::TextButton::textColourOnId, palette->buttonTextOn);
}

void styleStepToggle (AniButton& toggle, ZvCLAF_StpButton& look, juce::Component& panel)
{
    const juce::SharedResourcePointer<GuiPalette> palette;
    panel.addAndMakeVisible (toggle);
    toggle.setLookAndFeel (&look);
    toggle.setClickingTogglesState (true);
    auto& props = toggle.getProperties();
    props.set (ZvStyle::fontsizeKey, 0.65);
    props.set (ZvStyle::fontfaceKey, "SemiBold");
    props.set (qp::istextdispKey, 1);
    props.set (qp::curvefactorKey, 2.0);
    props.set (qp::svgnameKey, "stp");
    props.set (qp::outlinecolorKey, "ff000000");
    // The off body is the step cell lifted to 0xff404141, the off text the button text lifted to 0xff767676.
    toggle.setColour (juce::TextButton::buttonOnColourId, palette->buttonOn);
    toggle.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff404141));
    toggle.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff767676));
    toggle.setColour (juce::TextButton::textColourOnId, palette->buttonTextOn);
}

void placeHeaderWithPower (juce::Label& sectionLabel, juce::Button& powerToggle, juce::Rectangle<float> area, float insetFactor)
{
    const float x = area.getX(), y = area.getY(), width = area.getWidth(), height = area.getHeight();
    // The inset is cut to whole pixels and taken off both sides, then a square for the toggle
    // comes off the left. A compressor header 119.75 wide and 15 high with factor 0.28 has an
    // inset of 33 and 53.75 left; the square is 15, so the toggle is 13 by 13 at x + 34.
    const float a = (float) (int) (width * insetFactor);
    const float inner = width - 2.0f * a;
    const float side = juce::jmin (inner, height);
    // Below 3 pixels the one-pixel margins would leave nearly nothing, so the toggle is collapsed
    // to an empty size instead.
    const bool tooSmall = side < 3.0f || height < 3.0f;
    qp::place (powerToggle, x + a + 1.0f, y + 1.0f, tooSmall ? 0.0f : side - 2.0f, tooSmall ? 0.0f : height - 2.0f);
    const float rest = inner - side;
    // Half the square's width is also left free at the right, which balances the toggle somewhat.
    // In the same example 38.75 remains, and the label starts at x + 49 and is 38.75 - 7.5 - 2 =
    // 29.25 wide.
    qp::place (sectionLabel, x + a + side + 1.0f, y, rest - juce::jmin (rest, side / 2.0f) - 2.0f, height);
}

void placeLabelledControl (QuickPanel& panel, juce::Label& caption, juce::Slider& box, juce::Rectangle<float> cell, bool withMakeup,
                           bool withBitDepth)
{
    // Rounded once to whole pixels here, so that the caption, the box and the extra control all
    // work from the same edges and cannot drift apart by a pixel.
    const auto r = cell.toNearestInt();
    const int x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    auto put = [] (juce::Component& c, int cx, int cy, int cw, int ch) { c.setBounds (cx, cy, juce::jmax (cw, 0), juce::jmax (ch, 0)); };

    const int c = h - juce::jmin (h, 2);
    // The caption takes 41% of the height less two pixels, cut to a whole number, and the box
    // takes the rest. For a cell 40 high, c is 38 and k is 15: the caption is 13 high from y + 1,
    // and the box is 20 high from y + 16.
    const int k = juce::jmin (c, (int) (0.41 * c));
    int captionWidth = w - 4;
    if (withMakeup)
    {
        // The extra control takes the right 64% of the caption row. In a cell 60 wide, o is 38:
        // the toggle starts at x + 24 and is 35 wide, and the caption shrinks from 56 to 18,
        // ending 4 pixels before it. If both flags are set, the makeup toggle wins and the
        // selector is not placed.
        const int o = juce::jmin ((int) (0.64 * w), w);
        put (panel.makeupToggle, x + w - o + 2, y + 2, o - 3, k - 4);
        captionWidth = w - o - 4;
    }
    else if (withBitDepth)
    {
        const int o = juce::jmin (w, (int) (0.64 * w));
        put (panel.bitDepthSelector, x + w - o + 2, y + 1, o - 3, k - 2);
        captionWidth = w - o - 4;
    }
    put (caption, x + 2, y + 1, captionWidth, k - 2);
    put (box, x + 2, y + k + 1, w - 4, c - k - 3);
}

//==================================================================================================
QuickPanel::QuickPanel (int trackIndex, MasterData* model)
    : track (juce::jlimit (0, 4, trackIndex)), orderPanel (track), compDisplay (track, model), filterDisplay (track, model),
      masterData (model)
{
    styleChildren();
    // Samples the curve at 128 points over 0 to 1, the range of the boxes that read it; values
    // between two points are interpolated. The ratio, attack and release texts share this one
    // table.
    curveTable.initialise ([] (float x) { return (float) exponentialCurve20 ((double) x); }, 0.0f, 1.0f, 128);
}

QuickPanel::~QuickPanel()
{
    // Relies on tiltTimer being the lowest timer number and envelopeTimer the highest. A timer
    // added outside that span would not be stopped here.
    for (int id = tiltTimer; id <= envelopeTimer; ++id)
        stopTimer (id);
    // The buttons and boxes are unhooked first, so none of them can call back into the panel while
    // its members are being destroyed.
    for (auto& b : filterTypeSelector.buttons)
        b.removeListener (this);
    for (auto& box : valueBoxes)
        box.onValueChange = nullptr;
    // The looks are not owned by the children, and JUCE expects no component to refer to a look
    // that is being deleted. Children of children are not reached, so a nested component must
    // clear its own look.
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
}

void QuickPanel::styleChildren()
{
    const auto& p = *palette;
    const juce::uint32 fills[] = { 0xff2d2e2f, 0xff050505, 0xff404141, 0xff28292a, 0xff909090, 0xff101010 };
    int f = 0;
    // Colours pair with layers by position, so both lists must keep the same order and length.
    // Adding the layers before the other children puts them at the back, and among themselves
    // later ones lie on top: the number glyph over its tab, the separators over the content
    // background.
    for (auto* layer : { &contentBackground, &separatorLines, &labelColumns, &headerStrips, &numberTab, &trackNumber })
    {
        layer->setFill (juce::Colour (fills[f++]));
        addAndMakeVisible (*layer);
    }

    for (auto [label, text] : { std::pair<juce::Label*, const char*> { &mainLabel, "MAIN" }, { &trackFxLabel, "TRK FX" } })
    {
        setUpPanelLabel (*label, text, juce::Colour (0xffc0c0c0), 0.9f, "Medium", juce::Justification::centred, *this);
        label->setLookAndFeel (&verticalLabelLook.get());
    }
    for (int s = 0; s < numSections; ++s)
    {
        auto& label = sectionLabels[(size_t) s];
        setUpPanelLabel (label, qp::sectionTexts[s], juce::Colour (0xffa0a0a0), 0.8f, "Medium", juce::Justification::centred, *this);
        label.setLookAndFeel (&baseLook.get());
        label.setColour (juce::Label::backgroundColourId, juce::Colour (0xff404040));
    }

    addAndMakeVisible (filterTypeSelector);
    addAndMakeVisible (bitDepthSelector);
    addAndMakeVisible (driveModeSelector);
    // These sizes go on the buttons inside each selector, not on the selector itself, since it is
    // the buttons that draw text.
    for (auto [selector, size] :
         { std::pair<ZvThreeWaySelector*, double> { &filterTypeSelector, 0.8 }, { &bitDepthSelector, 0.9 }, { &driveModeSelector, 0.82 } })
        for (auto& b : selector->buttons)
            b.getProperties().set (ZvStyle::fontsizeKey, size);

    addAndMakeVisible (orderPanel);
    addAndMakeVisible (tiltDisplay);
    addAndMakeVisible (compDisplay);
    addAndMakeVisible (lofiDisplay);
    addAndMakeVisible (filterDisplay);
    addAndMakeVisible (envelopeGraph);

    const auto lighterOutline = juce::Colour (0xff505050); // palette entry 10 lifted
    for (int i = 0; i < numBoxes; ++i)
    {
        const auto& spec = qp::boxes[i];
        auto& label = valueLabels[(size_t) i];
        setUpPanelLabel (label, spec.caption, juce::Colour (0xffcccccc), 0.9f, "Regular", juce::Justification::centredLeft, *this);
        label.setLookAndFeel (&boxLabelLook.get());

        auto& box = valueBoxes[(size_t) i];
        setupValueSlider (box, spec.caption, p.valueFill, lighterOutline, 0.58f, *this);
        box.setLookAndFeel (&numboxLook.get());
        box.setTooltip (spec.tooltip);
        // Set before the range and the value, so the text the slider makes for them already uses
        // the right format.
        box.textFromValueFunction = qp::textOf (i, curveTable);
        box.getProperties().set (qp::biflagKey, spec.bipolar ? 1 : 0);
        // The range must come before the value: a slider clamps to its current range, so Tune
        // could not hold a negative value under a new slider's default range of 0 to 10.
        box.setRange (spec.lo, spec.hi, spec.interval);
        box.setValue (spec.defaultValue, juce::dontSendNotification);
        // Each change restarts a 5 ms countdown, so quick successive changes end in one redraw
        // after the last of them. The timer number is copied into the lambda. The default is set
        // without notification before this point, so building the panel starts no timer.
        if (spec.timer >= 0)
            box.onValueChange = [this, timer = spec.timer] { startTimer (timer, 5); };
    }

    for (auto [toggle, text, size] :
         { std::tuple<AniButton*, const char*, double> { &reverseToggle, "Reverse", 0.75 }, { &makeupToggle, "Makeup", 0.9 } })
    {
        styleQuickToggle (*toggle, textToggleLook.get(), *this);
        toggle->setButtonText (text);
        // Comes after styleQuickToggle(), whose own size of 0.62 it replaces: 0.75 for "Reverse"
        // and 0.9 for "Makeup".
        toggle->getProperties().set (ZvStyle::fontsizeKey, size);
        toggle->onColourBase = p.buttonOn;
        toggle->offColourBase = p.buttonOff;
        toggle->onFadeAmount = 0.6f;
        toggle->offFadeAmount = 0.1f;
    }
    reverseToggle.setTooltip ("Revereses the trigger sound");
    makeupToggle.setTooltip ("With on, the level of the output signal will be adjusted automatically");
    reverseToggle.onClick = [this]
    {
        const bool on = reverseToggle.getToggleState();
        valueBoxes[reverseProbBox].setVisible (on);
        valueLabels[reverseProbBox].setVisible (on);
    };

    for (int e = 0; e < 4; ++e)
    {
        auto& power = powerToggles[(size_t) e];
        setUpPanelButton (power, "pwr", true, 0.7f, 4.0f, juce::Colour (0xffe5e5e5), juce::Colour (0xffd0d0d0), juce::Colour (0xffe5e5e5),
                          juce::Colour (0xff101010), *this);
        // On and off share one base colour and one fade amount, unlike the two text toggles above,
        // which have a pair of each.
        power.onColourBase = power.offColourBase = juce::Colour (0xff606060);
        power.onFadeAmount = power.offFadeAmount = 0.09f;
        power.getProperties().set (qp::svgnameKey, "pwr");
        power.getProperties().set (qp::scaleKey, 0.99);
        power.setLookAndFeel (&powerToggleLook.get());
        power.setTooltip (qp::powerTooltips[e]);
        // The effect number is captured by value, since e is gone once the loop ends. The handler
        // answers clicks; after binding, setStateTree() calls updateFxEnablement() for the four
        // effects itself.
        power.onClick = [this, e] { updateFxEnablement (e); };
    }

    // resized() gives these toggles no bounds. What the panel takes from them is their state,
    // which setStateTree() binds to the lanes' step controls and applyLaneStepMode() reads.
    for (auto& toggle : stepModeToggles)
    {
        styleStepToggle (toggle, stepToggleLook.get(), *this);
        toggle.setButtonText ("stp");
    }
}

const char* QuickPanel::captionOf (int boxIndex)
{
    // Both negative and too large numbers give an empty caption, so the table is never read out of
    // range.
    return juce::isPositiveAndBelow (boxIndex, (int) numBoxes) ? qp::boxes[boxIndex].caption : "";
}

//==================================================================================================
void QuickPanel::setStateTree (juce::ValueTree root)
{
    // The order panel gets the root and finds its own part, while the controls below bind to the
    // step-mode child. The root is kept as well; a ValueTree is a counted reference, so this
    // copies no data.
    orderPanel.setStateTree (root);
    stateTree = root;
    const auto tree = root.getChildWithName (StateKeys::Node::stepMode);

    auto bindBox = [this, &tree] (int i)
    {
        // The range and default repeat those given to the box in styleChildren(). Both come from
        // the same row, so a box reads the same before and after it is bound.
        const auto& spec = qp::boxes[i];
        StepBinding::bindSlider (tree, qp::boxKey (track, spec), spec.defaultValue, { spec.lo, spec.hi, spec.interval, 1.0 },
                                 valueBoxes[(size_t) i]);
    };
    auto bindSelector = [&tree] (ZvThreeWaySelector& selector, const juce::Identifier& key) {
        // A selector holds one of three values, 0, 1 or 2, with 0 as its default. The lambda
        // captures by reference, and the key is a temporary at the call sites, so it has to run
        // inside bindModel() and must not be kept for later.
        selector.bindModel ([&] (juce::Slider& s) { StepBinding::bindSlider (tree, key, 0.0, { 0.0, 2.0, 1.0, 1.0 }, s); });
    };
    using StateKeys::Lane::field;
    using StateKeys::UnitFx::power;

    for (int i : { tuneBox, fineBox, chanceBox })
        bindBox (i);
    StepBinding::bindButton (tree, field (track, StateKeys::Lane::reverse, 'i'), false, reverseToggle);
    bindBox (reverseProbBox);
    bindSelector (filterTypeSelector, field (track, StateKeys::Lane::filter, 'k'));
    // The filter type is not a value box and so has no timer of its own; listening to its buttons
    // is how a new type reaches the display. JUCE ignores a listener that is already present, so
    // binding again adds no second call.
    for (auto& b : filterTypeSelector.buttons)
        b.addListener (this);
    for (int i : { cutoffBox, resoBox, filterDriveBox })
        bindBox (i);
    // Starting a timer that is already running replaces its interval, so changes made while
    // binding lead to one redraw 200 ms later instead of one each. If the user edits a box within
    // that time, its 5 ms start takes over.
    startTimer (filterTimer, 200);
    for (int i : { attackBox, holdBox, decayBox, panBox, levelBox })
        bindBox (i);
    startTimer (envelopeTimer, 200);
    for (int i : { sendDelayBox, sendReverbBox })
        bindBox (i);

    StepBinding::bindButton (tree, power (track, StateKeys::UnitFx::tilt), false, powerToggles[0]);
    for (int i : { tiltCenterBox, tiltBox, tiltQBox })
        bindBox (i);
    startTimer (tiltTimer, 200);

    StepBinding::bindButton (tree, power (track, StateKeys::UnitFx::compressor), false, powerToggles[1]);
    // Walks the effect's run of box numbers from first to last, so the run must stay unbroken and
    // hold no other effect's box.
    for (int i = compThreshBox; i <= compMixBox; ++i)
        bindBox (i);
    StepBinding::bindButton (tree, StateKeys::UnitFx::field (track, StateKeys::UnitFx::compressor, 'h'), false, makeupToggle);
    startTimer (compTimer, 200);

    StepBinding::bindButton (tree, power (track, StateKeys::UnitFx::lofi), false, powerToggles[2]);
    bindSelector (bitDepthSelector, StateKeys::UnitFx::field (track, StateKeys::UnitFx::lofi, 'h'));
    for (int i = lofiRateBox; i <= lofiLowPassBox; ++i)
        bindBox (i);
    startTimer (lofiTimer, 200);

    StepBinding::bindButton (tree, power (track, StateKeys::UnitFx::drive), false, powerToggles[3]);
    bindSelector (driveModeSelector, StateKeys::UnitFx::field (track, StateKeys::UnitFx::drive, 'e'));
    for (int i = driveAmountBox; i <= driveMixBox; ++i)
        bindBox (i);

    // Has to follow the binding of the power toggles, because it reads their states. Binding alone
    // is not counted on to run the toggles' click handlers.
    for (int e = 0; e < 4; ++e)
        updateFxEnablement (e);

    valueBoxes[reverseProbBox].setVisible (reverseToggle.getToggleState());
    valueLabels[reverseProbBox].setVisible (reverseToggle.getToggleState());

    for (int lane = 0; lane < (int) stepModeToggles.size(); ++lane)
    {
        // Lane 0 binds the step control of letter 'A', lane 7 that of 'H'. The toggle must be
        // bound before its lane is applied, or the boxes would follow the old state.
        StepBinding::bindButton (tree, StateKeys::Lane::stepControl (track, (char) ('A' + lane)), false, stepModeToggles[(size_t) lane]);
        applyLaneStepMode (lane);
    }
}

void QuickPanel::updateFxEnablement (int effectIndex)
{
    if (! juce::isPositiveAndBelow (effectIndex, 4))
        return;
    const bool on = powerToggles[(size_t) effectIndex].getToggleState();
    for (int i : qp::effectBoxes (effectIndex))
    {
        // Disabling leaves the value alone: the box keeps its number and its binding, and is
        // merely greyed and deaf to input until the power is on again.
        valueBoxes[(size_t) i].setEnabled (on);
        valueLabels[(size_t) i].setEnabled (on);
    }
    switch (effectIndex)
    {
        case 0: tiltDisplay.setEnabled (on); break;
        case 1:
            makeupToggle.setEnabled (on);
            compDisplay.setEnabled (on);
            break;
        case 2:
            bitDepthSelector.setEnabled (on);
            lofiDisplay.setEnabled (on);
            if (on)
            {
                // Switching on updates the picture at once, without waiting for lofiTimer. The
                // order matters: showReduction() is passed the rate and level count the display
                // holds after the boxes have been read.
                updateLofiDisplay();
                lofiDisplay.showReduction (lofiDisplay.sampleRate, lofiDisplay.levelCount);
            }
            break;
        default: driveModeSelector.setEnabled (on); break;
    }
}

void QuickPanel::applyLaneStepMode (int lane)
{
    if (! juce::isPositiveAndBelow (lane, (int) stepModeToggles.size()))
        return;
    // With lane 7 in step mode, for example, Cutoff and its caption vanish while Reso and Drive
    // stay, as they have no per-step counterpart on this panel. The value is hidden, not cleared,
    // so it is back when the step mode is switched off.
    const int box = qp::laneBox (lane);
    if (box < 0)
        return;
    const bool shown = ! stepModeToggles[(size_t) lane].getToggleState();
    valueBoxes[(size_t) box].setVisible (shown);
    valueLabels[(size_t) box].setVisible (shown);
    if (lane == 2)
        reverseToggle.setVisible (shown);
}

void QuickPanel::applyStepControlState()
{
    for (int lane = 0; lane < (int) stepModeToggles.size(); ++lane)
        applyLaneStepMode (lane);
}

void QuickPanel::visibilityChanged()
{
    // Which boxes show is derived from the toggles and kept nowhere else, so it is worked out
    // again whenever the panel is shown or hidden.
    applyStepControlState();
}

void QuickPanel::handleCommandMessage (int commandId)
{
    if (commandId == PanelCommands::refresh)
        refreshDisplays();
    else if (commandId == PanelCommands::stepControlChanged)
        visibilityChanged();
}

void QuickPanel::timerCallback (int timerId)
{
    // Makes each timer a one-shot. Stopping comes before the update, so that a start made during
    // the update would not be cancelled by it.
    stopTimer (timerId);
    switch (timerId)
    {
        case tiltTimer: updateTiltDisplay(); break;
        case compTimer: updateCompDisplay(); break;
        case lofiTimer: updateLofiDisplay(); break;
        case filterTimer: updateFilterDisplay(); break;
        case envelopeTimer: updateEnvelopeGraph(); break;
        default: break;
    }
}

void QuickPanel::buttonClicked (juce::Button*)
{
    // The short delay matters: the selector's own handling of the click can finish first, so
    // updateFilterDisplay() reads the new type whatever order the button's listeners run in.
    startTimer (filterTimer, 5);
}

//==================================================================================================
void QuickPanel::refreshDisplays()
{
    // Updates the displays directly and leaves pending timers running; a timer that fires later
    // just reads the same boxes again.
    updateTiltDisplay();
    updateCompDisplay();
    updateLofiDisplay();
    updateFilterDisplay();
    updateEnvelopeGraph();
}

void QuickPanel::updateTiltDisplay()
{
    // The display takes Q first, then tilt, then centre, the reverse of the box order. All three
    // are floats, so a swap would compile unnoticed.
    tiltDisplay.setValues ((float) valueBoxes[tiltQBox].getValue(), (float) valueBoxes[tiltBox].getValue(),
                           (float) valueBoxes[tiltCenterBox].getValue());
}

void QuickPanel::updateCompDisplay()
{
    compDisplay.setCurve ((float) valueBoxes[compThreshBox].getValue(), (float) valueBoxes[compRatioBox].getValue());
}

void QuickPanel::updateLofiDisplay()
{
    // The shared curves turn the 0 to 1 box values into a level count and a sample rate, and the
    // casts drop any fraction. setReduction() takes the rate first, although the levels are looked
    // up first.
    const auto levels = (int) syncTable->lookup (qp::bitLevelsCurve, (float) valueBoxes[lofiBitBox].getValue());
    const auto rate = (int) syncTable->lookup (qp::lofiRateCurve, (float) valueBoxes[lofiRateBox].getValue());
    lofiDisplay.setReduction (rate, levels);
}

void QuickPanel::updateFilterDisplay()
{
    FilterDisplaySettings s;
    s.resonance = (float) valueBoxes[resoBox].getValue();
    s.cutoff = (float) valueBoxes[cutoffBox].getValue();
    // The slider's double is cut to a whole number and held to 0 to 2, so the display is given one
    // of the three types even if the bound value lies outside them.
    s.type = juce::jlimit (0, 2, (int) filterTypeSelector.valueSlider.getValue());
    filterDisplay.setFilter (s);
}

void QuickPanel::updateEnvelopeGraph()
{
    const auto a = (float) valueBoxes[attackBox].getValue(), h = (float) valueBoxes[holdBox].getValue(),
               d = (float) valueBoxes[decayBox].getValue();
    // Exact comparison is right here: both sides come from the same boxes by the same cast, so an
    // unchanged value matches bit for bit. The early return spares rebuilding the curve, and
    // envelopeRebuilds counts only real rebuilds.
    if (a == envelopeGraph.attack && h == envelopeGraph.hold && d == envelopeGraph.decay)
        return;
    envelopeGraph.attack = a;
    envelopeGraph.hold = h;
    envelopeGraph.decay = d;
    envelopeGraph.rebuildCurve();
    ++envelopeRebuilds;
}

void QuickPanel::setCentreAndTilt (float centre, float tilt)
{
    // Goes through the boxes and not straight to the display, so the bound properties hear of the
    // change. The boxes clamp to 0 to 1, and each change starts tiltTimer, so setting both values
    // ends in one redraw about 5 ms later.
    valueBoxes[tiltCenterBox].setValue (centre, juce::sendNotificationSync);
    valueBoxes[tiltBox].setValue (tilt, juce::sendNotificationSync);
}

//==================================================================================================
juce::Rectangle<int> QuickPanel::numberTabArea() const
{
    // The same rectangle as the tab outline in layOutBackgrounds(), used to centre the track
    // number. If one changes, the other must follow.
    return { 1, 0, 22, juce::jmin (getHeight(), 23) };
}

void QuickPanel::layOutBackgrounds (float m, float t)
{
    const float H = (float) getHeight();
    // These repeat the widths resized() computes from the same m and t. The backgrounds fit the
    // controls only while both use the same offsets: 23 before the MAIN content, 25 past m before
    // TRK FX.
    const float mainW = juce::jmax (m - 24.0f, 0.0f), fxX = m + 25.0f, fxW = juce::jmax (t - 22.0f, 0.0f);
    const float tabBottom = juce::jmin (H, 23.0f);

    juce::Path content, headers;
    content.addRectangle (23.0f, 0.0f, mainW, H);
    content.addRectangle (fxX, 0.0f, fxW, H);
    contentBackground.setPath (content);
    headers.addRectangle (23.0f, 0.0f, mainW, juce::jmin (H, 24.0f));
    headers.addRectangle (fxX, 0.0f, fxW, juce::jmin (H, 24.0f));
    headerStrips.setPath (headers);

    // The MAIN label column below the number tab, its bottom-left corner rounded; the TRK FX
    // label column whole, both left corners rounded.
    juce::Path columns;
    if (H > tabBottom)
    {
        // The vertical radius shrinks on a very low panel so the corner cannot exceed half the
        // column. The factor 0.45 sets the Bezier handles close to a quarter circle; at a radius
        // of 2 they lie 1.1 from the corner.
        const float rx = 2.0f, ry = juce::jmin ((H - tabBottom) / 2.0f, 2.0f);
        columns.startNewSubPath (1.0f, tabBottom);
        columns.lineTo (23.0f, tabBottom);
        columns.lineTo (23.0f, H);
        columns.lineTo (1.0f + rx, H);
        columns.cubicTo (1.0f + rx * (1.0f - 0.45f), H, 1.0f, H - ry * (1.0f - 0.45f), 1.0f, H - ry);
        columns.closeSubPath();
    }
    columns.addRoundedRectangle (m + 3.0f, 0.0f, 22.0f, H, 2.0f, 2.0f, true, false, true, false);
    labelColumns.setPath (columns);

    // The number tab, its top-left corner rounded.
    const float rx = juce::jmin (22.0f / 2.0f, 8.0f), ry = juce::jmin (tabBottom / 2.0f, 8.0f);
    juce::Path tab;
    tab.startNewSubPath (1.0f, ry);
    tab.cubicTo (1.0f, ry * 0.45f, 1.0f + rx * 0.45f, 0.0f, 1.0f + rx, 0.0f);
    tab.lineTo (23.0f, 0.0f);
    tab.lineTo (23.0f, tabBottom);
    tab.lineTo (1.0f, tabBottom);
    tab.closeSubPath();
    numberTab.setPath (tab);
    trackNumberText = juce::String (track + 1);
    trackNumber.setPath (qp::textPath (trackNumberText, "Numb", 16.0f, numberTabArea().toFloat(), juce::Justification::centred, 0.95f));
}

void QuickPanel::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    const float b = juce::jmax (W - 1.0f, 0.0f);
    // Splits the width between MAIN and TRK FX. For a panel 801 wide, b is 800, m 401 and t 397:
    // the MAIN content runs from 23 to 400, and the TRK FX content starts at 426, is 375 wide and
    // ends at the panel's right edge, 801.
    const float m = juce::jmin (b, b / 2.0f + 1.0f);
    const float t = juce::jmax (b - m - 2.0f, 0.0f);
    const float mainX = 23.0f, mainW = juce::jmax (m - 24.0f, 0.0f);
    const float fxX = m + 25.0f, T = juce::jmax (t - 22.0f, 0.0f);
    layOutBackgrounds (m, t);

    const float h6 = juce::jmax (H - 6.0f, 0.0f);
    qp::place (mainLabel, 2.0f, 26.0f, 20.0f, juce::jmax (H - 52.0f, 0.0f));
    // The TRK FX caption and the order panel share the height less 3 pixels at each end, 35 to 65.
    // At a height of 250, the caption runs from 3 to 88.4 and the order panel from there to 247.
    qp::place (trackFxLabel, m + 4.0f, 3.0f, 20.0f, 0.35f * h6);
    qp::place (orderPanel, m + 6.0f, 0.35f * h6 + 3.0f, 16.0f, 0.65f * h6);

    // Columns: PITCH/ETC, AMP, FILTER in MAIN; TILT, COMP, LOFI, DRIVE in TRK FX.
    struct Column
    {
        float x, w;
    };
    Column pitch, amp, filter, tilt, comp, lofi, drive;
    {
        float x = mainX, rest = mainW;
        for (auto* c : { &pitch, &amp, &filter })
        {
            // MAIN columns are a third of the TRK FX width, not of their own area, and are capped
            // by what is left. With T at 375 each is 125, so 2 of the 377 MAIN pixels stay free at
            // the right.
            const float w = juce::jmin (rest, T / 3.0f);
            *c = { x, w };
            x += w;
            rest -= w;
        }
        x = fxX;
        rest = T;
        const float shares[] = { 0.17f, 0.33f, 0.33f };
        int k = 0;
        for (auto* c : { &tilt, &comp, &lofi })
        {
            const float w = juce::jmin (rest, shares[k++] * T);
            *c = { x, w };
            x += w;
            rest -= w;
        }
        // Drive takes the remainder instead of a share, so the four columns fill T exactly
        // whatever the rounding: with T at 375, tilt is 63.75, compressor and lo-fi 123.75 each,
        // and drive again 63.75.
        drive = { x, rest };
    }

    // Separator lines: under the headers, and at each content area's and column's left edge.
    {
        juce::Path lines;
        lines.addLineSegment ({ 1.0f, 24.0f, mainX + mainW, 24.0f }, 0.5f);
        lines.addLineSegment ({ fxX, 24.0f, fxX + T, 24.0f }, 0.5f);
        // Lines are half a pixel thick and centred on the path, so the quarter-pixel shift puts
        // them just inside the area's edge; those of the inner columns lie just before theirs.
        // Pitch and tilt are missing from the second list because their left edges are the area
        // edges drawn here.
        for (float x : { mainX + 0.25f, fxX + 0.25f })
            lines.addLineSegment ({ x, 0.0f, x, H }, 0.5f);
        for (float x : { amp.x, filter.x, comp.x, lofi.x, drive.x })
            lines.addLineSegment ({ x - 0.25f, 0.0f, x - 0.25f, H }, 0.5f);
        separatorLines.setPath (lines);
    }

    // Headers.
    const float hL = juce::jmin (juce::jmax (H - 10.0f, 0.0f), 16.0f);
    auto header = [hL] (const Column& c) { return juce::Rectangle<float> (c.x + 2.0f, 5.0f, c.w - 4.0f, hL - 1.0f); };
    qp::place (sectionLabels[pitchSection], header (pitch));
    qp::place (sectionLabels[ampSection], header (amp));
    qp::place (sectionLabels[filterSection], header (filter));
    placeHeaderWithPower (sectionLabels[tiltSection], powerToggles[0], header (tilt), 0.09f);
    placeHeaderWithPower (sectionLabels[compSection], powerToggles[1], header (comp), 0.28f);
    placeHeaderWithPower (sectionLabels[lofiSection], powerToggles[2], header (lofi), 0.3f);
    placeHeaderWithPower (sectionLabels[driveSection], powerToggles[3], header (drive), 0.03f);

    // Rows.
    const float R = juce::jmax (H - 10.0f, 0.0f) - hL;
    const float gap = juce::jmin (R, 10.0f);
    const float firstRow = 5.0f + hL + gap;
    const float remaining = juce::jmax (R - gap, 0.0f);
    // Whole-pixel rows keep the boxes evenly sized. At a height of 250, hL is 16, R 224 and the
    // gap 10, leaving 214 from y 31; 24.8% of that is cut to 53, so the rows start at 31, 84, 137
    // and 190 and end at 243.
    const float rowHeight = (float) (int) (0.248f * remaining);
    std::array<juce::Range<float>, 4> rows;
    {
        float y = firstRow, left = remaining;
        for (auto& r : rows)
        {
            const float h = juce::jmin (rowHeight, left);
            r = { y, y + h };
            y += h;
            left -= h;
        }
    }

    // Row areas and cells.
    auto halves = [] (const Column& c) { return Column { c.x + 6.0f, c.w - 12.0f }; };
    auto whole = [] (const Column& c) { return Column { c.x + 2.0f, c.w - 4.0f }; };
    auto rowCell = [&rows] (const Column& area, int row, int half, bool split)
    {
        // Half 0 is the left and 1 the right. An unsplit cell must pass half 0, since 1 would push
        // it a full area width to the right, into the next column.
        const float w = split ? area.w / 2.0f : area.w;
        return juce::Rectangle<float> (area.x + (float) half * w, rows[(size_t) row].getStart(), w, rows[(size_t) row].getLength());
    };
    auto wideInset = [] (juce::Rectangle<float> c)
    { return juce::Rectangle<float> (c.getX() + 5.0f, c.getY() + 2.0f, c.getWidth() - 10.0f, c.getHeight() - 4.0f); };
    auto narrowInset = [] (juce::Rectangle<float> c)
    { return juce::Rectangle<float> (c.getX() + 3.0f, c.getY() + 2.0f, c.getWidth() - 6.0f, c.getHeight() - 4.0f); };
    // Joins a row cell, one of the two insets and the caption-over-box placement. The last two
    // flags make room for an extra control in the caption row: Makeup beside the compressor's
    // Gain, the bit-depth selector beside Bit.
    auto cell = [&] (int box, const Column& area, int row, int half, bool split, bool wide, bool makeup = false, bool bits = false)
    {
        const auto r = rowCell (area, row, half, split);
        placeLabelledControl (*this, valueLabels[(size_t) box], valueBoxes[(size_t) box], wide ? wideInset (r) : narrowInset (r), makeup,
                              bits);
    };

    const auto pitchArea = halves (pitch), ampArea = halves (amp), filterArea = halves (filter);
    const auto tiltArea = whole (tilt), compArea = halves (comp), lofiArea = halves (lofi), driveArea = whole (drive);

    cell (levelBox, pitchArea, 0, 0, true, true);
    cell (chanceBox, pitchArea, 1, 0, true, true);
    {
        const auto r = rowCell (pitchArea, 2, 0, true);
        // The toggle has no caption, so it is centred in its row by 14 pixels above and below: 25
        // high in a row of 53.
        qp::place (reverseToggle, r.getX() + 4.0f, r.getY() + 14.0f, r.getWidth() - 8.0f, r.getHeight() - 28.0f);
    }
    cell (tuneBox, pitchArea, 3, 0, true, true);
    cell (panBox, pitchArea, 0, 1, true, true);
    cell (reverseProbBox, pitchArea, 2, 1, true, true);
    cell (fineBox, pitchArea, 3, 1, true, true);

    cell (attackBox, ampArea, 0, 0, true, false);
    cell (decayBox, ampArea, 1, 0, true, false);
    cell (sendDelayBox, ampArea, 2, 0, true, false);
    cell (holdBox, ampArea, 0, 1, true, false);
    cell (sendReverbBox, ampArea, 2, 1, true, false);
    {
        const auto r = rowCell (ampArea, 3, 0, false);
        qp::place (envelopeGraph, r.getX() + 12.0f, r.getY() + 2.0f, r.getWidth() - 24.0f, r.getHeight() - 2.0f);
    }

    // Takes 12 pixels off all four sides, so a row 53 high leaves the selector 29. In a smaller
    // row the size could reach zero, which place() accepts.
    qp::place (filterTypeSelector, rowCell (filterArea, 0, 0, false).reduced (12.0f));
    cell (cutoffBox, filterArea, 1, 0, true, false);
    cell (filterDriveBox, filterArea, 2, 0, true, false);
    cell (resoBox, filterArea, 1, 1, true, false);
    {
        const auto r = rowCell (filterArea, 3, 0, false);
        qp::place (filterDisplay, r.getX() + 12.0f, r.getY(), r.getWidth() - 24.0f, r.getHeight());
    }

    cell (tiltCenterBox, tiltArea, 0, 0, false, true);
    cell (tiltBox, tiltArea, 1, 0, false, true);
    cell (tiltQBox, tiltArea, 2, 0, false, true);
    {
        const auto r = rowCell (tiltArea, 3, 0, false);
        qp::place (tiltDisplay, r.getX() + 2.0f, r.getY() + 2.0f, r.getWidth() - 4.0f, r.getHeight() - 4.0f);
    }

    cell (compThreshBox, compArea, 0, 0, true, false);
    cell (compAttackBox, compArea, 1, 0, true, false);
    cell (compGainBox, compArea, 2, 0, true, false, true);
    cell (compRatioBox, compArea, 0, 1, true, false);
    cell (compReleaseBox, compArea, 1, 1, true, false);
    cell (compMixBox, compArea, 2, 1, true, false);
    {
        const auto r = rowCell (compArea, 3, 0, false);
        // The 28 pixels on each side make the display nearly square: with a column of 123.75 and
        // rows of 53 it is about 56 by 53. The lo-fi display uses the same inset.
        qp::place (compDisplay, r.getX() + 28.0f, r.getY(), r.getWidth() - 56.0f, r.getHeight());
    }

    cell (lofiRateBox, lofiArea, 0, 0, true, false);
    cell (lofiQualityBox, lofiArea, 1, 0, true, false);
    cell (lofiHighPassBox, lofiArea, 2, 0, true, false);
    cell (lofiBitBox, lofiArea, 0, 1, true, false, false, true);
    cell (lofiMixBox, lofiArea, 1, 1, true, false);
    cell (lofiLowPassBox, lofiArea, 2, 1, true, false);
    {
        const auto r = rowCell (lofiArea, 3, 0, false);
        qp::place (lofiDisplay, r.getX() + 28.0f, r.getY(), r.getWidth() - 56.0f, r.getHeight());
    }

    {
        const auto r = rowCell (driveArea, 0, 0, false);
        // Drive has no display, so its selector takes the first row and its three boxes fill the
        // rows down to the last one.
        qp::place (driveModeSelector, r.getX() + 4.0f, r.getY() - 1.0f, r.getWidth() - 8.0f, r.getHeight());
    }
    cell (driveAmountBox, driveArea, 1, 0, false, true);
    cell (driveGainBox, driveArea, 2, 0, false, true);
    cell (driveMixBox, driveArea, 3, 0, false, true);
}
