/*
 * Builds the master effects page: an EQ, a compressor and a clipper section side by side, with
 * their controls bound to processor parameters. Attachments carry parameter values into the
 * sliders and buttons, whose change handlers redraw the curves, in the EQ by way of short one-shot
 * timers. The EQ also works backwards: a dragged handle is turned, after a short delay, into
 * values for the gain and frequency boxes, and from there into parameters. The compressor display
 * polls a shared meter record under its lock. Attachments are released before the controls they
 * refer to, and looks are detached before they are destroyed.
 */
#include "gui/lanes/MasterFxPanels.h"

#include "core/EditorCommands.h"
#include "dsp/CurveFilterHelpers.h"
#include "dsp/ZvClip.h"
#include "gui/step/StepKit.h"
#include "model/MasterData.h"
#include "model/StateKeys.h"

#include <cmath>

//==================================================================================================
std::unique_ptr<MasterPagePieces::SliderAttachment> MasterPagePieces::attach (juce::AudioProcessorValueTreeState& state,
                                                                              const juce::String& id, juce::Slider& slider)
{
    // An attachment needs an existing parameter. For an unknown id the slider stays unbound and
    // the caller holds a null pointer, which the later reset() calls accept.
    if (state.getParameter (id) == nullptr)
        return {};
    return std::make_unique<SliderAttachment> (state, id, slider);
}

std::unique_ptr<MasterPagePieces::ButtonAttachment> MasterPagePieces::attach (juce::AudioProcessorValueTreeState& state,
                                                                              const juce::String& id, juce::Button& button)
{
    // Same rule as for sliders: without the parameter the button still toggles on screen but
    // drives nothing.
    if (state.getParameter (id) == nullptr)
        return {};
    return std::make_unique<ButtonAttachment> (state, id, button);
}

void MasterPagePieces::setUpCaption (juce::Label& label, const juce::String& text, float fontSize, juce::LookAndFeel& look,
                                     juce::Component& parent)
{
    setUpPanelLabel (label, text, juce::Colour (0xffc0c0c0), fontSize, "Medium", juce::Justification::centred, parent);
    // The label keeps only a pointer to the look, so the look has to outlive it or be detached
    // first through releaseLooks().
    label.setLookAndFeel (&look);
    label.setColour (juce::Label::backgroundColourId, juce::Colour (0xff606060));
}

void MasterPagePieces::setUpPowerButton (AniButton& b, const juce::String& tooltip, juce::LookAndFeel& look, juce::Component& parent)
{
    setUpToggleButton (b, "pwr", 0.7f, 4.0f, juce::Colour (0xffe5e5e5), juce::Colour (0xffd0d0d0), juce::Colour (0xffe5e5e5),
                       juce::Colour (0xff404040), parent);
    b.getProperties().set ("svgname", "pwr");
    b.getProperties().set ("scale", 0.99);
    b.setLookAndFeel (&look);
    b.setTooltip (tooltip);
    b.onColourBase = b.offColourBase = juce::Colour (0xff606060);
    b.onFadeAmount = b.offFadeAmount = 0.09f;
}

void MasterPagePieces::setUpValueBox (AniSlider& box, const GuiPalette& p, juce::LookAndFeel& look, juce::Component& parent)
{
    setupValueSlider (box, {}, p.valueFill, p.valueOutline.brighter (0.2f), 0.71f, parent);
    box.setLookAndFeel (&look);
    // Boxes start disabled. The owning panel's updateEnablement() later sets them from the power
    // button, so a panel that uses this helper has to call it once after attaching.
    box.setEnabled (false);
}

juce::Colour MasterPagePieces::sectionFill (const GuiPalette& p)
{
    return p.backgroundLift9.brighter (0.05f);
}

// Appends the text as glyph outlines, so all the titles of a section can share one path and be
// drawn by one shape. The text keeps to one line and may be squeezed to 95 % of its width before
// it is shortened.
void MasterPagePieces::appendTitle (juce::Path& path, const juce::String& text, juce::Rectangle<float> area, float points)
{
    juce::Font font (ZvCLAF_Base::getEmbeddedTypefaceMedium());
    font = font.withPointHeight (points);
    juce::GlyphArrangement glyphs;
    glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), juce::Justification::centredLeft, 1,
                          0.95f);
    glyphs.createPath (path);
}

void MasterPagePieces::releaseLooks (juce::Component& parent)
{
    // Reaches direct children only, so a nested component has to release its own children's looks,
    // as MasterClipTypeButton does. It has to run while the look objects still exist.
    for (auto* child : parent.getChildren())
        child->setLookAndFeel (nullptr);
}

// Returns the two dashed lines that cross at the knee as an outline ready to be filled. Dash and
// gap are both 5 % of the plot height, so 5 px on a 100 px plot; the floor of 1 px keeps the dash
// length above zero when the plot has no height.
juce::Path kneeMarkerPathTask (float kx, float ky, juce::Rectangle<float> plot)
{
    const float d = juce::jmax (plot.getHeight() * 0.05f, 1.0f);
    const float dashes[] = { d, d };
    const juce::PathStrokeType stroke (0.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    juce::Path result;
    for (auto line :
         { juce::Line<float> (kx, plot.getY(), kx, plot.getBottom()), juce::Line<float> (plot.getX(), ky, plot.getRight(), ky) })
    {
        juce::Path source, dashed;
        source.startNewSubPath (line.getStart());
        source.lineTo (line.getEnd());
        stroke.createDashedStroke (dashed, source, dashes, 2);
        result.addPath (dashed);
    }
    return result;
}

namespace master_fx_panels
{
using namespace MasterPagePieces;

constexpr double lowestHz = 20.0, highestHz = 20000.0;

/** The normalised frequency (0..1 on the 20 Hz..20 kHz log scale) of f. */
static double normalisedOf (double f)
{
    // Equal frequency ratios give equal distances: 200 Hz gives 1/3 and 2 kHz gives 2/3. The
    // frequency must be above zero for the logarithm.
    return std::log (f / lowestHz) / std::log (highestHz / lowestHz);
}
}

namespace mfx = master_fx_panels;

//==================================================================================================
void MyConstrainer2::checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>&, const juce::Rectangle<int>&, bool, bool, bool,
                                  bool)
{
    if (bounds.getWidth() <= 0 || bounds.getHeight() <= 0)
        return;
    // The limits apply to the middle of the component, not to its corner, so half its size is
    // taken off. With a 20 px handle and limits starting at 10 with length 200, the left edge may
    // run from 0 to 200. Half the height serves both axes, which relies on the handle being
    // square.
    const int half = (int) (bounds.getHeight() * 0.5);
    auto clampTo = [half] (int v, int start, int length)
    { return v < start - half ? start - half : juce::jmin (v, start - half + length); };
    bounds.setPosition (clampTo (bounds.getX(), limits.getX(), limits.getWidth()),
                        clampTo (bounds.getY(), limits.getY(), limits.getHeight()));
}

//==================================================================================================
MasterEqPosComp::MasterEqPosComp (int band) : bandIndex (band)
{
    for (auto* shape : { &ringShape, &letterShape })
    {
        addAndMakeVisible (*shape);
        // Clicks pass through the shapes, so the handle itself receives the mouse events.
        shape->setInterceptsMouseClicks (false, false);
    }
}

void MasterEqPosComp::mouseDown (const juce::MouseEvent& e)
{
    // A right click leaves grabbedHandle unset, so the drag events that follow it are ignored by
    // the display.
    if (e.mods.isRightButtonDown())
        return;
    if (auto* display = findParentComponentOfClass<MasterEqDispPanel>())
    {
        // Both fields have to be set before the display's mouseDown() runs, because that method
        // looks at grabbedHandle to tell a handle drag from a click on the background.
        display->grabbedIndex = bandIndex;
        display->grabbedHandle = this;
        display->mouseDown (e.getEventRelativeTo (display));
    }
}

void MasterEqPosComp::mouseDrag (const juce::MouseEvent& e)
{
    // The event goes on in the handle's own coordinates, since the dragger converts it to those of
    // the dragged component.
    if (auto* display = findParentComponentOfClass<MasterEqDispPanel>())
        display->mouseDrag (e);
}

void MasterEqPosComp::mouseUp (const juce::MouseEvent& e)
{
    if (auto* display = findParentComponentOfClass<MasterEqDispPanel>())
        display->mouseUp (e.getEventRelativeTo (display));
}

void MasterEqPosComp::resized()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // The glyph outline is created once, at the first size that yields one. Later resizes rescale
    // this stored path instead of laying out the text again.
    if (letterPath.isEmpty())
    {
        juce::Font font (ZvCLAF_Base::getEmbeddedTypefaceBold());
        font.setHeight (0.85f * h);
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (font, juce::String::charToString ("LMH"[juce::jlimit (0, 2, bandIndex)]), 0.0f, 0.0f, w, h,
                              juce::Justification::centred, 1, 0.8f);
        glyphs.createPath (letterPath);
    }
    // Fits the letter, keeping its proportions, into a box inset by a quarter of the height on
    // each side: a 20 px handle leaves 10 by 10 px at (5, 5).
    if (! letterPath.isEmpty())
        letterPath.applyTransform (letterPath.getTransformToScaleToFit (
            { h / 4.0f, h / 4.0f, juce::jmax (w - h / 2.0f, 0.0f), juce::jmax (h - h / 2.0f, 0.0f) }, true));
    updateLook();
}

// Rebuilds the ring and letter from the current size, colour and hover state. A new handleColour
// reaches the screen only through this method. Under the mouse the handle is a filled disc with a
// dark letter, otherwise a thin ring with a letter in the handle's colour.
void MasterEqPosComp::updateLook()
{
    juce::Path disc;
    // The 1 px inset leaves room for the ring's stroke, which extends half a pixel outside the
    // ellipse.
    disc.addEllipse (1.0f, 1.0f, juce::jmax ((float) getWidth() - 2.0f, 0.0f), juce::jmax ((float) getHeight() - 2.0f, 0.0f));
    ringShape.setFill (handleColour);
    if (isMouseOver())
    {
        ringShape.setPath (disc);
        letterShape.setFill (juce::Colour (0xff202020));
    }
    else
    {
        juce::Path ring;
        juce::PathStrokeType (1.0f).createStrokedPath (ring, disc);
        ringShape.setPath (ring);
        letterShape.setFill (handleColour);
    }
    letterShape.setPath (letterPath);
}

//==================================================================================================
MasterEqDispPanel::MasterEqDispPanel()
{
    for (auto& layer : gridLayers)
    {
        addAndMakeVisible (layer);
        layer.setInterceptsMouseClicks (false, false);
    }
    addAndMakeVisible (curveShape);
    curveShape.setInterceptsMouseClicks (false, false);
    curveShape.setFill (juce::Colour (0xe6f7f6fb));
    // The order matches the paths in buildGrid(): decibel lines, fine frequency lines, decade
    // lines and the 0 dB line, which is the strongest.
    const juce::uint32 gridColours[] = { 0x3bffffff, 0x33ffffff, 0x42ffffff, 0x59ffffff };
    for (size_t i = 0; i < gridLayers.size(); ++i)
        gridLayers[i].setFill (juce::Colour (gridColours[i]));

    // Spaces the sample frequencies evenly on the log scale, the first at 20 Hz and the last at 20
    // kHz, so point i lies at the normalised position i / (pointCount - 1) that buildCurvePath()
    // uses.
    for (int i = 0; i < pointCount; ++i)
        frequencies[(size_t) i] = mfx::lowestHz * std::pow (mfx::highestHz / mfx::lowestHz, (double) i / (pointCount - 1));

    // Starting bands of about -6, +3 and +8 dB, which stay until MasterEqPanel passes the real
    // values. They fill bandCoefficients, which resized() and decibelsAt() use without a null
    // check. The call has to follow the frequency table, because the response is computed from it.
    setBands ({ 100.0f, 500.0f, 2000.0f }, { std::pow (10.0f, -0.3f), std::pow (10.0f, 0.15f), std::pow (10.0f, 0.4f) });

    // The handles are added last so that they lie above the grid and the curve and receive the
    // mouse.
    for (int k = 0; k < 3; ++k)
    {
        handles[(size_t) k] = std::make_unique<MasterEqPosComp> (k);
        handles[(size_t) k]->handleColour = juce::Colour (0xffdddddd);
        addAndMakeVisible (*handles[(size_t) k]);
    }
}

MasterEqDispPanel::~MasterEqDispPanel()
{
    // Closes both ways into handleAsyncUpdate(): the timer that would trigger it and an update
    // already posted.
    stopTimer (handleMovedTimer);
    cancelPendingUpdate();
}

// Takes frequencies in hertz and gains as linear factors, where 1 means 0 dB. The filters are
// designed for 44.1 kHz, and computeResponse() and decibelsAt() have to evaluate them at that same
// rate; otherwise the drawn frequencies would shift.
void MasterEqDispPanel::setBands (std::array<float, 3> f, std::array<float, 3> g)
{
    // The audio EQ's bands: shelves with Q 0.75, the peak with Q 0.71.
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    bandCoefficients[0] = new Coefficients (juce::dsp::IIR::ArrayCoefficients<float>::makeLowShelf (44100.0, f[0], 0.75f, g[0]));
    bandCoefficients[1] = new Coefficients (juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (44100.0, f[1], 0.71f, g[1]));
    bandCoefficients[2] = new Coefficients (juce::dsp::IIR::ArrayCoefficients<float>::makeHighShelf (44100.0, f[2], 0.75f, g[2]));
    computeResponse();
    buildCurvePath();
}

void MasterEqDispPanel::computeResponse()
{
    // The bands act in series, so their magnitudes are multiplied, which is the same as adding
    // decibels: a band at 2.0 and another at 0.5 cancel out to 1.0, or 0 dB. The product therefore
    // has to start from 1.
    response.fill (1.0);
    std::array<double, pointCount> magnitudes {};
    for (auto& band : bandCoefficients)
    {
        band->getMagnitudeForFrequencyArray (frequencies.data(), magnitudes.data(), (size_t) pointCount, 44100.0);
        for (size_t i = 0; i < response.size(); ++i)
            response[i] *= magnitudes[i];
    }
}

double MasterEqDispPanel::decibelsAt (double frequency) const
{
    double m = 1.0;
    for (auto& band : bandCoefficients)
        m *= band->getMagnitudeForFrequency (frequency, 44100.0);
    // The logarithm of zero is avoided, and the result never falls below -100 dB. This evaluates
    // the filters at the exact frequency instead of reading the cached response.
    return m > 0.0 ? juce::jmax (20.0 * std::log10 (m), -100.0) : -100.0;
}

float MasterEqDispPanel::xForNormalised (double t) const noexcept
{
    // The inset of half a handle makes the curve's axis agree with the handle centres. With a 20
    // px handle in a 220 px wide panel, 0.5 gives 10 + 100 = 110, the middle of a handle whose
    // left edge is at 100.
    const float inset = handleSize * 0.5f;
    return inset + (float) t * (float) juce::jmax (getWidth() - handleSize, 0);
}

float MasterEqDispPanel::yForDecibels (double dB) const noexcept
{
    const float inset = handleSize * 0.5f;
    // Maps +12 dB to the top and -12 dB to the bottom of the inset area; +6 dB lies a quarter of
    // the way down. Values outside that range are not clamped and land beyond the area.
    return inset + (1.0f - (float) (dB + 12.0) / 24.0f) * (float) juce::jmax (getHeight() - handleSize, 0);
}

void MasterEqDispPanel::buildCurvePath()
{
    curvePath.clear();
    // Without a size the cleared path is still handed over, so that no outline from an earlier
    // size stays visible.
    if (getWidth() <= 0 || getHeight() <= 0)
    {
        curveShape.setPath (curvePath);
        return;
    }
    auto yOf = [this] (double m) { return yForDecibels (m > 0.0 ? juce::jmax (20.0 * std::log10 (m), -100.0) : -100.0); };
    // Flat from the left edge to 20 Hz and from 20 kHz to the right edge.
    curvePath.startNewSubPath (0.0f, yOf (response.front()));
    for (int i = 0; i < pointCount; ++i)
        curvePath.lineTo (xForNormalised ((double) i / (pointCount - 1)), yOf (response[(size_t) i]));
    curvePath.lineTo ((float) getWidth(), yOf (response.back()));

    // The shape is filled, so the open line is first converted into an outline 1.5 px wide;
    // filling the curve itself would paint the area it encloses.
    juce::Path outline;
    juce::PathStrokeType (1.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (outline, curvePath, {}, 1.0f);
    curveShape.setPath (outline);
}

void MasterEqDispPanel::buildGrid()
{
    const float w = (float) getWidth();
    auto horizontal = [w] (juce::Path& p, float y, float thickness) { p.addLineSegment ({ 0.5f, y, w - 0.5f, y }, thickness); };
    std::array<juce::Path, 4> paths;
    // The 0 dB line is left out here because it goes into its own, stronger layer.
    for (double dB : { 9.0, 6.0, 3.0, -3.0, -6.0, -9.0 })
        horizontal (paths[0], yForDecibels (dB), 0.4f);
    horizontal (paths[3], yForDecibels (0.0), 0.65f);

    const float top = 0.5f, bottom = (float) getHeight() - 0.5f;
    for (double decade : { 10.0, 100.0, 1000.0 })
        for (int k = (decade == 10.0 ? 4 : 2); k <= 9; ++k)
        {
            const float x = xForNormalised (mfx::normalisedOf (k * decade));
            paths[1].addLineSegment ({ x, top, x, bottom }, 0.3f);
        }
    for (double f : { 100.0, 1000.0, 10000.0 })
    {
        const float x = xForNormalised (mfx::normalisedOf (f));
        paths[2].addLineSegment ({ x, top, x, bottom }, 0.6f);
    }
    for (size_t i = 0; i < paths.size(); ++i)
        gridLayers[i].setPath (paths[i]);
}

void MasterEqDispPanel::setHandlePosition (juce::Point<double> p, int band)
{
    // While any handle is held, positions from outside are ignored; otherwise the values written
    // by the drag would come back and move the handle under the mouse.
    if (grabbedHandle != nullptr || band < 0 || band > 2 || handles[(size_t) band] == nullptr)
        return;
    // The point holds normalised frequency and gain, each 0 to 1. Gain is flipped because y grows
    // downwards, so gain 1 puts the handle at the top. handleAsyncUpdate() does the reverse
    // calculation, and the two have to be changed together.
    const double left = juce::jmax (getWidth() - handleSize, 0) * p.x, top = juce::jmax (getHeight() - handleSize, 0) * (1.0 - p.y);
    handles[(size_t) band]->setBounds (juce::roundToInt (left), juce::roundToInt (top), handleSize, handleSize);
}

void MasterEqDispPanel::handleMoved()
{
    // Starting a running timer again resets its countdown, so a quick run of drag events ends in a
    // single write 10 ms after the last of them.
    if (grabbedHandle != nullptr)
        startTimer (handleMovedTimer, 10);
}

void MasterEqDispPanel::mouseDown (const juce::MouseEvent& e)
{
    // Reached by two routes: forwarded from a handle, which has already set grabbedHandle, or
    // straight from a click on the background. In the second case the index becomes -1, which
    // makes a pending handleAsyncUpdate() do nothing.
    if (grabbedHandle != nullptr)
        dragger.startDraggingComponent (grabbedHandle, e);
    else
        grabbedIndex = -1;
}

void MasterEqDispPanel::mouseDrag (const juce::MouseEvent& e)
{
    if (grabbedHandle == nullptr)
        return;
    dragger.dragComponent (grabbedHandle, e, &grabbedHandle->constrainer);
    handleMoved();
}

void MasterEqDispPanel::mouseUp (const juce::MouseEvent&)
{
    // The last position is written 10 ms later, from the grabbed index.
    handleMoved();
    // This has to come after handleMoved(), which does nothing without a grabbed handle. Once it
    // is cleared, setHandlePosition() works again and can bring the handle in line with the stored
    // value.
    grabbedHandle = nullptr;
}

void MasterEqDispPanel::enablementChanged()
{
    // Switched off, the panel still shows its grid; only the curve and the handles disappear.
    curveShape.setVisible (isEnabled());
    for (auto& h : handles)
        h->setVisible (isEnabled());
}

void MasterEqDispPanel::resized()
{
    for (auto& h : handles)
    {
        h->setBounds (0, 0, handleSize, handleSize);
        // Because the limits start at half a handle, the constrainer allows left edges from 0 to
        // the panel width minus the handle. That is exactly the travel handleAsyncUpdate() maps to
        // 0..1, so both ends can be reached.
        h->constrainer.limits = { handleSize / 2, handleSize / 2, juce::jmax (getWidth() - handleSize, 0),
                                  juce::jmax (getHeight() - handleSize, 0) };
    }
    buildGrid();
    computeResponse();
    buildCurvePath();
}

void MasterEqDispPanel::timerCallback (int timerId)
{
    // The timer would repeat until stopped, so stopping it first makes it fire once per start.
    stopTimer (timerId);
    if (timerId == handleMovedTimer)
        triggerAsyncUpdate();
}

void MasterEqDispPanel::handleAsyncUpdate()
{
    if (getWidth() <= 0 || grabbedIndex < 0)
        return;
    const auto& handle = *handles[(size_t) juce::jlimit (0, 2, grabbedIndex)];
    const auto b = handle.getBounds();
    // Position is measured against the free travel, the panel size less the handle. In a 220 px
    // wide panel with a 20 px handle, a left edge at 50 gives 50 / 200 = 0.25. With no travel left
    // the value is 0, which avoids dividing by zero.
    const int freeX = getWidth() - b.getWidth(), freeY = getHeight() - b.getHeight();
    const double px = freeX > 0 ? juce::jlimit (0.0, 1.0, (double) b.getX() / freeX) : 0.0;
    const double py = freeY > 0 ? juce::jlimit (0.0, 1.0, 1.0 - (double) b.getY() / freeY) : 0.0;
    // The panel writes the values into its boxes, so the parameters and the curve follow the same
    // path as when a box is moved by hand.
    if (auto* panel = findParentComponentOfClass<MasterEqPanel>())
        panel->setBandFromPoint ({ px, py }, juce::jlimit (0, 2, grabbedIndex));
}

//==================================================================================================
MasterSectionPanel::MasterSectionPanel (juce::AudioProcessorValueTreeState& state, bool stepMode, const juce::String& caption, char section,
                                        const juce::String& powerTooltip)
    : forStepMode (stepMode), sectionLetter (section)
{
    using namespace MasterPagePieces;
    // The background shapes are added before any control, so that the controls paint on top of
    // them.
    sectionShapes.setFill (sectionFill (*palette));
    sectionTitles.setFill (juce::Colour (0xb2ffffff));
    for (auto* shape : { &sectionShapes, &sectionTitles })
    {
        addAndMakeVisible (*shape);
        shape->setInterceptsMouseClicks (false, false);
    }
    setUpCaption (titleLabel, caption, 0.8f, captionLook.get(), *this);
    setUpPowerButton (powerButton, powerTooltip, buttonLook.get(), *this);
    // The id depends on forStepMode and sectionLetter, which the initialiser list has already set.
    powerAttachment = attach (state, parameterId ('a'), powerButton);
}

juce::String MasterSectionPanel::parameterId (char field) const
{
    // The field letter picks the parameter inside a section, with 'a' for the power switch. The EQ
    // uses b to d for gains and e to g for frequencies, the compressor b to g for its boxes and h
    // for makeup, the clipper b for the type and c to e for its boxes. Reordering a control array
    // changes which parameter each control drives.
    return StateKeys::Param::masterEffect (forStepMode, sectionLetter, field);
}

MasterSectionPanel::~MasterSectionPanel()
{
    // The attachment refers to the button, so it goes while the button still exists. The looks are
    // then detached before the objects they point to are destroyed.
    powerAttachment.reset();
    MasterPagePieces::releaseLooks (*this);
}

int MasterSectionPanel::layOutCaption (int IW, int IH)
{
    // The caption strip takes at most 24 px and its width is returned, so the derived panel knows
    // where its content may start. At full width the power button is 16 px wide, set 4 px inside
    // the strip.
    const int L = juce::jmin (IW, 24);
    titleLabel.setBounds (2, 2, L, IH);
    powerButton.setBounds (6, 6, juce::jmax (L - 8, 0), juce::jmax (juce::jmin (IH, L) - 8, 0));
    return L;
}

//==================================================================================================
MasterEqPanel::MasterEqPanel (juce::AudioProcessorValueTreeState& state, MasterData*, bool stepMode)
    : MasterSectionPanel (state, stepMode, "EQ", 'A', "3Band EQ on/off")
{
    using namespace MasterPagePieces;
    addAndMakeVisible (display);
    display.setEnabled (false);
    // The power attachment was made in the base constructor, before this handler was set, so the
    // stored state is first applied by startUp().
    powerButton.onClick = [this] { updateEnablement(); };

    const char* bands[] = { "lowband", "midband", "highband" };
    for (int k = 0; k < 3; ++k)
    {
        auto& gain = gainBoxes[(size_t) k];
        setUpValueBox (gain, *palette, boxLook.get(), *this);
        gain.getProperties().set ("biflag", 1);
        sliderAttachments[(size_t) k] = attach (state, parameterId ((char) ('b' + k)), gain);
        gain.setTooltip (juce::String ("Sets the gain level of the ") + bands[k]);

        auto& frequency = frequencyBoxes[(size_t) k];
        setUpValueBox (frequency, *palette, boxLook.get(), *this);
        sliderAttachments[(size_t) k + 3] = attach (state, parameterId ((char) ('e' + k)), frequency);
        frequency.setTooltip (juce::String ("Sets the cutoff frequency of the ") + bands[k]);

        // Both boxes of a band share one handler. The 5 ms timer merges close changes, such as the
        // two writes in setBandFromPoint(), into one redraw. It is set after the attachments, so
        // loading the initial values does not start it.
        for (auto* box : { &gain, &frequency })
            box->onValueChange = [this, k]
            {
                changedBand = k;
                startTimer (bandChangedTimer, 5);
            };
    }
    // The display has no size inside the constructor, so the handles cannot be placed yet.
    // startUp() does it once, 300 ms later.
    startTimer (startUpTimer, 300);
}

MasterEqPanel::~MasterEqPanel()
{
    for (int i = 0; i < 3; ++i)
        stopTimer (i);
    // Attachments refer to the boxes and have to be gone before the boxes are destroyed.
    for (auto& a : sliderAttachments)
        a.reset();
}

void MasterEqPanel::startUp()
{
    updateDisplay();
    updateEnablement();
    // The boxes hold normalised values, so they can be used directly as a handle position without
    // converting to hertz or decibels.
    for (int k = 0; k < 3; ++k)
        display.setHandlePosition ({ frequencyBoxes[(size_t) k].getValue(), gainBoxes[(size_t) k].getValue() }, k);
}

void MasterEqPanel::timerCallback (int timerId)
{
    stopTimer (timerId);
    if (timerId == startUpTimer)
    {
        startUp();
        return;
    }
    if (timerId == bandChangedTimer)
    {
        const auto k = (size_t) changedBand;
        display.setHandlePosition ({ frequencyBoxes[k].getValue(), gainBoxes[k].getValue() }, changedBand);
        updateDisplay();
    }
}

void MasterEqPanel::updateDisplay()
{
    // The audio EQ's laws: 20 Hz..20 kHz logarithmic, gain value x 24 - 12 dB.
    std::array<float, 3> f {}, g {};
    for (size_t k = 0; k < 3; ++k)
    {
        // A frequency value of 0.5 means about 632 Hz, the middle of the log scale, and a gain
        // value of 0.75 means +6 dB. These laws have to match the display's axes, or the curve
        // would no longer line up with the handles, which are placed from the raw box values.
        f[k] = logFrequencyMap ((float) frequencyBoxes[k].getValue(), 20.0f, 20000.0f);
        g[k] = gainMap12dB ((float) gainBoxes[k].getValue());
    }
    display.setBands (f, g);
}

void MasterEqPanel::updateEnablement()
{
    const bool on = powerButton.getToggleState();
    for (size_t k = 0; k < 3; ++k)
    {
        gainBoxes[k].setEnabled (on);
        frequencyBoxes[k].setEnabled (on);
    }
    // Passing the state on makes the display hide or show its curve and handles through
    // enablementChanged().
    display.setEnabled (on);
}

void MasterEqPanel::setBandFromPoint (juce::Point<double> point, int band)
{
    const auto k = (size_t) juce::jlimit (0, 2, band);
    // Synchronous notification makes the attachments and onValueChange run before the call
    // returns. The latter starts the timer that redraws the curve.
    frequencyBoxes[k].setValue (point.x, juce::sendNotificationSync);
    gainBoxes[k].setValue (point.y, juce::sendNotificationSync);
}

void MasterEqPanel::resized()
{
    // Throughout the layout a gap is limited to the space that remains, so in a very small panel
    // the gaps shrink first and sizes do not turn negative. At a height of 204, IH is 200, the
    // display takes 100 px and the band boxes get the 94 px below a 6 px gap.
    const int W = getWidth(), H = getHeight(), IW = juce::jmax (W - 4, 0), IH = juce::jmax (H - 4, 0);
    const int L = layOutCaption (IW, IH);
    const int x0 = 2 + L + juce::jmin (IW - L, 6), RW = IW - L - juce::jmin (IW - L, 6);
    const int DH = juce::jmin (IH, (int) (IH * 0.5));
    display.setBounds (x0, 2, juce::jmax (RW, 0), DH);

    const int y0 = DH + 2 + juce::jmin (IH - DH, 6), BH = IH - DH - juce::jmin (IH - DH, 6);
    // Taking 3 px from each third makes room for the two 4 px gaps: with RW at 300, each column is
    // 96 px wide and the total is 296.
    const int c = (int) (RW * 0.3333) - 3;
    juce::Path shapes, titles;
    const char* names[] = { "Low", "Mid", "High" };
    int x = x0, rest = RW;
    for (int k = 0; k < 3; ++k)
    {
        if (k > 0)
        {
            const int gap = juce::jmin (rest, 4);
            x += gap;
            rest -= gap;
        }
        const int w = juce::jmax (juce::jmin (rest, c), 0);
        shapes.addRoundedRectangle ((float) x, (float) y0, (float) w, (float) BH, 2.0f);
        const int TW = juce::jmax (w - 8, 0), TH = juce::jmin (juce::jmax (BH - 2, 0), 16);
        MasterPagePieces::appendTitle (titles, names[k], { (float) x + 4.0f, (float) y0 + 1.0f, (float) TW, (float) TH }, 11.0f);

        // Places the gain box at the top and the frequency box at the bottom of the space under
        // the title. For BH = 94 and y0 = 108, the title takes 16 px, BY is 130 and A is 66; both
        // boxes are 27 px high and start at 130 and 169.
        const int R = juce::jmax (BH - 2, 0) - TH, BY = y0 + TH + juce::jmin (R, 4) + 2;
        const int A0 = juce::jmax (R - juce::jmin (R, 4) - 2, 0), A = A0 - juce::jmin (A0, 4);
        const int KH = juce::jmin (A, (int) (A * 0.41)), KW = juce::jmax (w - 20, 0), KH2 = juce::jmin (A - KH, KH);
        gainBoxes[(size_t) k].setBounds (x + 10, BY, KW, KH);
        frequencyBoxes[(size_t) k].setBounds (x + 10, BY + A - KH2, KW, KH2);
        x += w;
        rest -= w;
    }
    sectionShapes.setPath (shapes);
    bandTitles.setPath (titles);
}

//==================================================================================================
MasterCompDispPanel::MasterCompDispPanel (MasterData* source) : meterSource (source)
{
    const juce::uint32 fills[] = { 0xff434343, 0xffe0e0e0, 0xffa0a0a0, 0xffcccccc, 0xffffffff };
    // The order here is also the paint order, so the level dot ends up above the curve and the
    // crosshair. The fill colours are matched by index.
    juce::DrawablePath* shapes[] = { &gridShape, &curveShape, &meterBar, &crosshairShape, &levelDot };
    for (size_t i = 0; i < 5; ++i)
    {
        addAndMakeVisible (*shapes[i]);
        shapes[i]->setFill (juce::Colour (fills[i]));
        shapes[i]->setInterceptsMouseClicks (false, false);
    }
    // Reserving in advance lets pollMeter() copy up to 1024 levels without allocating memory while
    // it holds the lock.
    levels.reserve (1024);
    startTimer (meterPollTimer, 50);
    startTimer (meterPaintTimer, 50);
    startTimer (startUpRedrawTimer, 1500);
    startTimer (watchTimer, 1000);
}

MasterCompDispPanel::~MasterCompDispPanel()
{
    for (int i = 0; i <= lastTimer; ++i)
        stopTimer (i);
}

CompMeterRecord* MasterCompDispPanel::record() const noexcept
{
    // The record belongs to the source, which has to outlive this panel. With no source the curve
    // is still drawn, but pollMeter() returns early.
    return meterSource != nullptr ? &meterSource->gridMasterChain : nullptr;
}

float MasterCompDispPanel::kneeOnAxis (float t) noexcept
{
    // Bends the threshold value onto the level axis: 0.5 becomes about 0.616, which is near -19.4
    // dB on the axis used in updateMeter(). The clamp keeps negative input away from the
    // fractional power.
    return std::pow (juce::jlimit (0.0f, 1.0f, t), 0.7f);
}

void MasterCompDispPanel::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    lineWidth = juce::jlimit (1.0f, 4.0f, H * 0.015f);
    // The margin is 5 % of the height, the plot takes 90 % of the inner width and the meter column
    // fits into the rest. At 200 by 100 px the plot is 171 by 90 px at (5, 5), and the column is
    // 11.5 px wide starting at 181.75.
    const float m = H * 0.05f, iw = juce::jmax (W - 2.0f * m, 0.0f), ph = juce::jmax (H - 2.0f * m, 0.0f);
    dotSize = juce::jmax (iw * 0.1f, 0.0f);
    const float pw = iw - juce::jmin (iw * 0.1f, iw);
    plotArea = { m, m, pw, ph };
    const float cx = juce::jmin (W - 1.0f, m + pw), cw = juce::jmax (W - 1.0f - (m + pw), 0.0f), k = juce::jmax (cw * 0.25f, 2.0f);
    meterColumn = { cx + k, m, juce::jmax (cw - 2.0f * k, 0.0f), ph };
    meterBarArea = { cx + k, m + 0.12f * ph, juce::jmax (cw - 2.0f * k, 0.0f), juce::jmax (ph - 0.12f * ph, 0.0f) };
    buildGrid();
    // The curve is stored in pixels, so it has to be rebuilt from the last values once plotArea
    // and lineWidth are known.
    updateCurve (lastThreshold, lastRatio);
    // The dot and bar also depend on the new areas. The timer marks them for redrawing instead of
    // drawing during the layout.
    startTimer (redrawTimer, 100);
}

void MasterCompDispPanel::buildGrid()
{
    const auto p = plotArea;
    juce::Path grid;
    // Seven lines in each direction divide the plot into eighths; the outer edges are left open.
    for (int i = 1; i <= 7; ++i)
    {
        const float x = p.getX() + (float) i * p.getWidth() / 8.0f, y = p.getY() + (float) i * p.getHeight() / 8.0f;
        grid.addLineSegment ({ x, p.getY(), x, p.getBottom() }, 0.5f);
        grid.addLineSegment ({ p.getX(), y, p.getRight(), y }, 0.5f);
    }
    juce::Path frame, framed;
    frame.addRectangle (meterColumn);
    juce::PathStrokeType (0.5f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (framed, frame);
    grid.addPath (framed);
    gridShape.setPath (grid);
}

// Takes the raw 0..1 values of the threshold and ratio boxes. The threshold and slope computed
// here are also read by updateMeter(), which is why the level dot travels along the drawn curve.
void MasterCompDispPanel::updateCurve (float t, float r)
{
    lastThreshold = t;
    lastRatio = r;
    const auto p = plotArea;
    // The knee sits where the threshold lies on the level axis, the axis of the level dot.
    threshold = kneeOnAxis (t);
    const float kx = threshold * p.getWidth() + p.getX() - lineWidth * 0.5f;
    const float ky = (1.0f - threshold) * p.getHeight() + p.getY();

    juce::Path curve;
    // Below the knee output equals input, so this part runs along the diagonal from the bottom
    // left corner.
    curve.addLineSegment ({ p.getX(), p.getBottom(), kx, ky }, 1.2f);
    // The shaped value sets the ratio between 1 and 10, and the slope is its inverse: 0 gives
    // slope 1, no compression, and 1 gives 0.1. The floor of 1 keeps the slope from exceeding 1.
    slope = 1.0f / juce::jmax (exponentialCurve20f (juce::jlimit (0.0f, 1.0f, r)) * 9.0f + 1.0f, 1.0f);
    // Height of the curve at the right edge, flipped for the screen. With threshold 0.6 and slope
    // 0.25 the output is 0.4 x 0.25 + 0.6 = 0.7, so the line ends 0.3 of the way down.
    const float yn = juce::jmax (1.0f - ((1.0f - threshold) * slope + threshold), 0.0f);
    curve.addLineSegment ({ kx, ky, p.getRight() - lineWidth * 0.5f, yn * p.getHeight() + p.getY() }, lineWidth);
    curveShape.setPath (curve);
    crosshairShape.setPath (kneeMarkerPathTask (kx, ky, p));
}

void MasterCompDispPanel::pollMeter()
{
    auto* r = record();
    if (r == nullptr)
        return;
    float g = 0.0f;
    levels.clear();
    {
        // The lock covers only copying and emptying the history and reading the reduction value.
        // The smoothing works on the local copy afterwards, so the side that writes the record is
        // not held up.
        const juce::SpinLock::ScopedLockType sl (r->lock);
        levels.insert (levels.end(), r->levelHistory.begin(), r->levelHistory.end());
        r->levelHistory.clear();
        g = (float) r->historyValue.getValue();
    }

    float level = peakLevel;
    // With no new levels the peak decays by 15 % per poll, from 1.0 to 0.85 to 0.7225.
    if (levels.empty())
        level *= 0.85f;
    else
    {
        const float m = *std::max_element (levels.begin(), levels.end());
        // A higher level is taken at once, while a lower one pulls the peak down by a tenth of the
        // difference: from 1.0 with a new maximum of 0.5 it goes to 0.95.
        level = peakLevel > m ? m * 0.1f + peakLevel * 0.9f : m;
    }
    // Ends the decay at a true zero, so that a silent input stops causing redraws.
    if (level < 0.00005f)
        level = 0.0f;
    // Moves halfway to the new reading at each poll: a jump from 0 to 0.4 shows as 0.2, 0.3, 0.35
    // and so on.
    const float gr = (g + gainReduction) * 0.5f;
    if (level != peakLevel || gr != gainReduction)
    {
        peakLevel = level;
        gainReduction = gr;
        needsRedraw = true;
    }
}

void MasterCompDispPanel::timerCallback (int timerId)
{
    switch (timerId)
    {
        // The one-shot timers only set the flag. The drawing is left to the paint timer, so
        // several requests result in one update, and a request made while that timer is stopped
        // waits until it runs again.
        case redrawTimer:
        case startUpRedrawTimer:
            stopTimer (timerId);
            needsRedraw = true;
            break;
        case meterPollTimer: pollMeter(); break;
        case meterPaintTimer:
            if (needsRedraw)
            {
                needsRedraw = false;
                updateMeter();
            }
            break;
        case watchTimer:
            // Checked once a second: a hidden or disabled display stops polling and painting. When
            // it is shown again, only timers that are not running are started, since restarting a
            // running one would reset its countdown.
            if (isShowing() && isEnabled())
            {
                for (int id : { meterPollTimer, meterPaintTimer })
                    if (! isTimerRunning (id))
                        startTimer (id, 60);
                levelDot.setVisible (true);
            }
            else
            {
                for (int id : { meterPollTimer, meterPaintTimer })
                    stopTimer (id);
                levelDot.setVisible (false);
                // Reopened, the meter starts from no reduction rather than flashing a full bar.
                peakLevel = 0.0f;
                gainReduction = 0.0f;
            }
            break;
        default: break;
    }
}

void MasterCompDispPanel::updateMeter()
{
    if (! isEnabled())
        return;
    const auto p = plotArea;
    // The floor of 0.001 is -60 dB, which becomes 0 on the axis, so a silent input draws no dot.
    const float c = juce::jmax (peakLevel, 0.001f);
    // The level axis covers 66 dB, from -60 to +6 dB, so 0 dB lies at 60 / 66, about 0.91.
    const float dB = juce::jmax (20.0f * std::log10 (c), -100.0f), e = (dB + 60.0f) / 66.0f;
    // Above the knee the dot uses the same formula as the curve. With threshold 0.6, slope 0.25
    // and a level of 0.91, the output is about 0.68 and the dot sits about 0.32 down from the top.
    const float y = e > threshold ? 1.0f - ((e - threshold) * slope + threshold) : 1.0f - e;
    juce::Path dot, bar;
    if (e > 0.0f)
        dot.addEllipse (
            juce::Rectangle<float> (dotSize, dotSize).withCentre ({ e * p.getWidth() + p.getX(), y * p.getHeight() + p.getY() }));
    levelDot.setPath (dot);
    // The bar hangs from the top and grows downwards with the reduction, so 0.25 fills a quarter
    // of its area.
    if (gainReduction > 0.00001f)
        bar.addRectangle (meterBarArea.getX(), meterBarArea.getY(), meterBarArea.getWidth(), gainReduction * meterBarArea.getHeight());
    meterBar.setPath (bar);
}

void MasterCompDispPanel::enablementChanged()
{
    // The redraw is delayed by 10 ms because updateMeter() does nothing while the display is
    // disabled. The grid stays visible in both states.
    startTimer (redrawTimer, 10);
    for (auto* shape : { &curveShape, &crosshairShape, &meterBar, &levelDot })
        shape->setVisible (isEnabled());
}

//==================================================================================================
MasterCompPanel::MasterCompPanel (juce::AudioProcessorValueTreeState& state, MasterData* source, bool stepMode)
    : MasterSectionPanel (state, stepMode, "COMP", 'B', "Master compressor on/off"), display (source)
{
    using namespace MasterPagePieces;
    display.setEnabled (false);
    powerButton.onClick = [this] { updateEnablement(); };

    const char* tips[] = { "Sets the threshold level", "Sets the compression ratio", "Sets the attack time",
                           "Sets the release time",    "Sets the output gain",       "Adjusts the mix balance" };
    // The index order is threshold, ratio, attack, release, output gain and mix. The parameter
    // letters, the tooltips and the placing in resized() all rely on it.
    for (size_t i = 0; i < compBoxes.size(); ++i)
    {
        auto& box = compBoxes[i];
        setUpValueBox (box, *palette, boxLook.get(), *this);
        sliderAttachments[i] = attach (state, parameterId ((char) ('b' + i)), box);
        box.setTooltip (tips[i]);
        // Only threshold and ratio shape the curve. The handler is set after attaching, so the
        // stored values do not reach the display until the delayed call at the end of this
        // constructor.
        if (i < 2)
            box.onValueChange = [this] { display.updateCurve ((float) compBoxes[0].getValue(), (float) compBoxes[1].getValue()); };
    }

    setUpToggleButton (makeupButton, "Makeup", 0.7f, 2.0f, palette->selectorOn, palette->buttonOff, juce::Colour (0xff151515),
                       juce::Colour (0xff909090), *this);
    makeupButton.setEnabled (false);
    makeupButton.setLookAndFeel (&buttonLook.get());
    makeupButton.onColourBase = palette->selectorOn;
    makeupButton.offColourBase = palette->buttonOff;
    makeupButton.onFadeAmount = 0.2f;
    makeupButton.offFadeAmount = 0.09f;
    makeupButton.setTooltip ("With on, the level of the output signal will be adjusted automatically");
    makeupAttachment = attach (state, parameterId ('h'), makeupButton);

    addAndMakeVisible (display);

    // A delayed call cannot be cancelled, so it holds a SafePointer, which becomes null if the
    // panel is deleted within the 300 ms.
    juce::Timer::callAfterDelay (300,
                                 [safe = juce::Component::SafePointer<MasterCompPanel> (this)]
                                 {
                                     if (safe == nullptr)
                                         return;
                                     safe->display.updateCurve ((float) safe->compBoxes[0].getValue(),
                                                                (float) safe->compBoxes[1].getValue());
                                     safe->updateEnablement();
                                 });
}

MasterCompPanel::~MasterCompPanel()
{
    // The attachments refer to the button and boxes, so they are released while those still exist.
    makeupAttachment.reset();
    for (auto& a : sliderAttachments)
        a.reset();
}

void MasterCompPanel::updateEnablement()
{
    const bool on = powerButton.getToggleState();
    for (auto& box : compBoxes)
        box.setEnabled (on);
    makeupButton.setEnabled (on);
    // Disabling the display hides its curve and meter, and its watch timer stops the polling at
    // its next tick.
    display.setEnabled (on);
}

void MasterCompPanel::resized()
{
    const int W = getWidth(), H = getHeight(), IW = juce::jmax (W - 4, 0), IH = juce::jmax (H - 4, 0);
    const int L = layOutCaption (IW, IH);
    const int x0 = 2 + L + juce::jmin (IW - L, 6), CW = IW - L - juce::jmin (IW - L, 6);
    // Splits the content into a right column, a bottom strip and a top left column, and gives the
    // display what remains. At 404 by 204 px, CW is 370, A and B are 103, M is 263 and BH is 72,
    // so the display is 156 by 124 px at x = 139.
    const int A = juce::jmin (CW, (int) (CW * 0.28)), RX = x0 + CW - A;
    const int M = CW - A - juce::jmin (CW - A, 4);
    const int BH = juce::jmin (IH, (int) (IH * 0.36)), BY = IH - BH + 2;
    const int T = (IH - BH) - juce::jmin (IH - BH, 4), B = juce::jmin ((int) (CW * 0.28), M);

    juce::Path shapes, titles;
    shapes.addRoundedRectangle ((float) RX, 2.0f, (float) A, (float) IH, 2.0f);
    shapes.addRoundedRectangle ((float) x0, (float) BY, (float) M, (float) BH, 2.0f);
    shapes.addRoundedRectangle ((float) x0, 2.0f, (float) B, (float) T, 2.0f);
    const int g = juce::jmin (M - B, 4);
    display.setBounds (x0 + B + g, 2, juce::jmax (M - B - g, 0), juce::jmax (T, 0));

    auto title = [&titles] (const char* text, int x, int y, int w, int h)
    { MasterPagePieces::appendTitle (titles, text, juce::Rectangle<int> (x, y, juce::jmax (w, 0), juce::jmax (h, 0)).toFloat(), 11.0f); };
    auto box = [this] (size_t i, int x, int y, int w) { compBoxes[i].setBounds (x, y, juce::jmax (w, 0), 20); };

    const int h = juce::jmax (T - 4, 0), h1 = juce::jmin (h, (int) (h * 0.5)), h2 = h - h1;
    const int t1 = juce::jmin (h1, 18), t2 = juce::jmin (h2, 18);
    title ("Thresh", x0 + 6, 4, B - 12, t1);
    // Centres the 20 px box in the space under its title: with h1 = 60 and t1 = 18 the free space
    // runs from 22 to 64, so the box starts at 33.
    box (0, x0 + 10, t1 - 6 + (h1 - t1) / 2, B - 20);
    title ("Ratio", x0 + 6, h1 + 4, B - 12, t2);
    box (1, x0 + 10, h1 + 4 + t2 + (h2 - t2) / 2 - 10, B - 20);

    const int IR = juce::jmax (IH - 4, 0), R1 = juce::jmin (IR, (int) (IR * 0.333333)), R2 = juce::jmin (IR - R1, (int) (IR * 0.333333));
    const int u1 = juce::jmin (R1, 18), u2 = juce::jmin (R2, 18);
    title ("Out Gain", RX + 6, 4, A - 12, u1);
    box (4, RX + 10, 4 + u1 + (R1 - u1) / 2 - 10, A - 20);
    title ("Mix", RX + 6, R1 + 4, A - 12, u2);
    box (5, RX + 10, R1 + 4 + u2 + (R2 - u2) / 2 - 10, A - 20);
    // Makeup takes what two thirds of the column leave over: with IR = 196 and both thirds at 65,
    // it starts at 151 and is 32 px high.
    makeupButton.setBounds (RX + 10, R1 + R2 + 21, juce::jmax (A - 20, 0), juce::jmax (IR - R1 - R2 - 34, 0));

    const int IB = juce::jmax (M - 16, 0), HB = juce::jmax (BH - 4, 0), c1 = juce::jmin (IB, (int) (IB * 0.5)), c2 = IB - c1;
    const int v = juce::jmin (HB, 18), by = BY + 2 + v + (HB - v) / 2 - 10;
    title ("Attack", x0 + 8, BY + 2, c1, v);
    box (2, x0 + 14, by, c1 - 12);
    title ("Release", x0 + 8 + c1, BY + 2, c2, v);
    box (3, x0 + 14 + c1, by, c2 - 12);

    sectionShapes.setPath (shapes);
    sectionTitles.setPath (titles);
}

//==================================================================================================
MasterClipTypeButton::MasterClipTypeButton()
{
    // This slider is not made visible here. It holds the clip type for the parameter attachment
    // made in MasterClipPanel, while the four radio buttons are what the user sees.
    valueSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    valueSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
    valueSlider.addListener (this);

    const char* texts[] = { "Hard Clip", "Soft Clip", "Cubic", "Sine" };
    const char* tips[] = { "Hard clip", "Soft clip", "Cubic clip", "Sine clip" };
    const int edges[] = { juce::Button::ConnectedOnBottom, juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom,
                          juce::Button::ConnectedOnTop | juce::Button::ConnectedOnBottom, juce::Button::ConnectedOnTop };
    for (int k = 0; k < 4; ++k)
    {
        auto& b = typeButtons[(size_t) k];
        setUpRadioToggleButton (b, texts[k], 0.7f, 4.0f, 1000, palette->selectorOn, palette->selectorOff, palette->selectorTextOn,
                                palette->selectorTextOff, *this);
        b.setLookAndFeel (&look.get());
        // The stored index is both the slider value and the type passed to clipCurve(): 0 hard, 1
        // soft, 2 cubic, 3 sine.
        b.getProperties().set ("index", k);
        b.onColourBase = palette->selectorOn;
        b.offColourBase = palette->selectorOff;
        b.onFadeAmount = 0.2f;
        b.offFadeAmount = 0.09f;
        b.setConnectedEdges (edges[k]);
        b.setTooltip (tips[k]);
        b.onClick = [this, &b] { buttonClicked (b); };
    }
}

MasterClipTypeButton::~MasterClipTypeButton()
{
    stopTimer (followTimer);
    valueSlider.removeListener (this);
    // This listener was added by MasterClipPanel's constructor, not by this class, but it is
    // removed here because the slider is a member of this component.
    valueSlider.getValueObject().removeListener (this);
    MasterPagePieces::releaseLooks (*this);
}

void MasterClipTypeButton::resized()
{
    // The stack is 87 px high: three steps of 22 px plus a last button of 21 px. It is centred
    // vertically.
    const int top = (int) ((getHeight() - 87) * 0.5);
    for (int k = 0; k < 4; ++k)
        typeButtons[(size_t) k].setBounds (1, top + 22 * k, juce::jmax (getWidth() - 1, 0), 21);
}

void MasterClipTypeButton::buttonClicked (juce::Button& b)
{
    // In a radio group the button being switched off can report a click too; only the one now on
    // may set the type.
    if (! b.getToggleState())
        return;
    const int k = (int) b.getProperties().getWithDefault ("index", -1);
    if (k == selectedType || k < 0)
        return;
    // Stored before the slider changes, so that followSlider() finds the type already current and
    // does not handle the same change again.
    selectedType = k;
    valueSlider.setValue (k, juce::sendNotificationSync);
    if (auto* panel = findParentComponentOfClass<MasterClipPanel>())
        panel->updateCurve();
}

void MasterClipTypeButton::followSlider()
{
    // The opposite direction, from parameter to buttons. The value is rounded and clamped to a
    // valid index, and the button is set without notification so that nothing is written back to
    // the slider.
    const int k = juce::jlimit (0, 3, juce::roundToInt (valueSlider.getValue()));
    if (k == selectedType)
        return;
    selectedType = k;
    typeButtons[(size_t) k].setToggleState (true, juce::dontSendNotification);
    if (auto* panel = findParentComponentOfClass<MasterClipPanel>())
        panel->updateCurve();
}

void MasterClipTypeButton::timerCallback (int timerId)
{
    stopTimer (timerId);
    followSlider();
}

//==================================================================================================
MasterClipPanel::MasterClipPanel (juce::AudioProcessorValueTreeState& state, MasterData*, bool stepMode)
    : MasterSectionPanel (state, stepMode, "CLIP", 'C', "Master clipper on/off")
{
    using namespace MasterPagePieces;
    powerButton.onClick = [this] { updateEnablement(); };

    const char* tips[] = { "Sets the drive level", "Sets the cutoff frequency of the lowpass filter", "Adjusts the mix balance" };
    for (size_t i = 0; i < clipBoxes.size(); ++i)
    {
        setUpValueBox (clipBoxes[i], *palette, boxLook.get(), *this);
        clipBoxes[i].setEnabled (true);
        sliderAttachments[i] = attach (state, parameterId ((char) ('c' + i)), clipBoxes[i]);
        clipBoxes[i].setTooltip (tips[i]);
    }

    addAndMakeVisible (typeSelector);
    typeAttachment = attach (state, parameterId ('b'), typeSelector.valueSlider);
    typeSelector.valueSlider.getValueObject().addListener (&typeSelector);
    // Reads the type after attaching, when the slider already holds the parameter's value, and
    // sets the matching button silently. Without the parameter the slider's own value decides.
    typeSelector.selectedType = juce::jlimit (0, 3, juce::roundToInt (typeSelector.valueSlider.getValue()));
    typeSelector.typeButtons[(size_t) typeSelector.selectedType].setToggleState (true, juce::dontSendNotification);

    axesShape.setFill (juce::Colour (0xff555555));
    curveShape.setFill (juce::Colour (0xffe0e0e0));
    for (auto* shape : { &axesShape, &curveShape })
    {
        addAndMakeVisible (*shape);
        shape->setInterceptsMouseClicks (false, false);
    }
    // Applies the power state at once. No curve is drawn yet because curveArea is still empty;
    // resized() draws it later.
    updateEnablement();
}

MasterClipPanel::~MasterClipPanel()
{
    for (auto& a : sliderAttachments)
        a.reset();
    typeAttachment.reset();
}

float MasterClipPanel::clipCurve (int type, float x) noexcept
{
    switch (type)
    {
        case 1: return ZvClip::softClip (x);
        case 2: return ZvClip::cubicClip (x);
        case 3: return ZvClip::sineClip (x);
        // Type 0 and any unknown type clip hard, symmetrically at the ceiling defined by ZvClip.
        default: return juce::jlimit (-ZvClip::hardCeiling, ZvClip::hardCeiling, x);
    }
}

void MasterClipPanel::updateEnablement()
{
    const bool on = powerButton.getToggleState();
    for (auto& box : clipBoxes)
        box.setEnabled (on);
    typeSelector.setEnabled (on);
    // The axes stay visible when the clipper is off; only the curve is hidden.
    curveShape.setVisible (on);
    updateCurve();
}

void MasterClipPanel::updateCurve()
{
    const auto a = curveArea;
    // Nothing is rebuilt without an area or while this panel or its parent is disabled, so the
    // last outline is kept.
    if (a.getWidth() <= 0.0f || ! isEnabled() || (getParentComponent() != nullptr && ! getParentComponent()->isEnabled()))
        return;
    juce::Path curve;
    for (int i = 0; i < 1024; ++i)
    {
        // Sweeps the input from -3 to just under +3: i = 0 gives -3, i = 512 gives 0 and i = 1023
        // gives about 2.994.
        const float m = ((float) i / 1024.0f - 0.5f) * 6.0f;
        const juce::Point<float> p (a.getWidth() * m + a.getX(), -a.getHeight() * clipCurve (typeSelector.selectedType, m));
        if (i == 0)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }
    const float ix = juce::jmax (a.getWidth() * 0.03f, 1.0f), iy = juce::jmax (a.getHeight() * 0.06f, 1.0f);
    // Stretches both axes independently to fill the inset area, so the factors used for the points
    // do not affect the result. Every type fills the full height; the drawing compares shapes, not
    // output levels.
    curve.scaleToFit (a.getX() + ix, a.getY() + iy, juce::jmax (a.getWidth() - 2.0f * ix, 0.0f),
                      juce::jmax (a.getHeight() - 2.0f * iy, 0.0f), false);
    juce::Path outline;
    juce::PathStrokeType (1.8f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt).createStrokedPath (outline, curve);
    curveShape.setPath (outline);
}

void MasterClipPanel::resized()
{
    const int W = getWidth(), H = getHeight(), IH = juce::jmax (H - 4, 0), IW = juce::jmax (W - 8, 0);
    const int L = layOutCaption (IW, IH);
    const int x0 = 2 + L + juce::jmin (IW - L, 8), CW = IW - L - juce::jmin (IW - L, 8);
    const int RH = juce::jmin (IH, (int) (IH * 0.41)), BHt = RH - juce::jmin (RH, 4), BY = IH + 2 - BHt;
    juce::Path shapes, titles;
    shapes.addRoundedRectangle ((float) x0, (float) BY, (float) juce::jmax (CW, 0), (float) BHt, 2.0f);
    const int TA = juce::jmax (IH - RH - 2, 0);

    const int IC = juce::jmax (CW - 8, 0), C = (int) (IC * 0.3333);
    const int widths[] = { juce::jmin (IC, C), juce::jmin (IC - juce::jmin (IC, C), C), 0 };
    // The last column takes the rounding remainder, so an IC of 100 gives widths of 33, 33 and 34.
    const int cw[] = { widths[0], widths[1], IC - widths[0] - widths[1] };
    const int IB = juce::jmax (BHt - 6, 0), t = juce::jmin (IB, 18);
    const char* names[] = { "Drive", "LP", "Mix" };
    for (int j = 0, X = x0 + 4; j < 3; X += cw[j], ++j)
    {
        MasterPagePieces::appendTitle (titles, names[j],
                                       { (float) X + 4.0f, (float) BY + 2.0f, (float) juce::jmax (cw[j] - 8, 0), (float) t }, 12.0f);
        clipBoxes[(size_t) j].setBounds (X + 8, BY + 2 + t + (IB - t) / 2 - 10, juce::jmax (cw[j] - 16, 0), 20);
    }

    const int S = juce::jmin (juce::jmax (CW, 0), (int) (juce::jmax (CW, 0) * 0.33));
    typeSelector.setBounds (x0, 3, juce::jmax (S - 2, 0), TA);
    // updateCurve() draws into this area, so it has to be set before the call at the end. The axis
    // lines below repeat its top edge of 7 px as plain numbers and have to be changed along with
    // it.
    curveArea = { (float) (x0 + S + 5), 7.0f, (float) juce::jmax (juce::jmax (CW - S - 8, 0) - 1, 0), (float) juce::jmax (TA - 8, 0) };

    const auto a = curveArea;
    juce::Path axes;
    axes.addLineSegment ({ a.getX() + a.getWidth() * 0.5f - 0.25f, 7.25f, a.getX() + a.getWidth() * 0.5f - 0.25f, a.getHeight() + 6.75f },
                         0.5f);
    axes.addLineSegment ({ a.getX() + 0.25f, a.getHeight() * 0.5f + 6.75f, a.getX() + a.getWidth() - 0.25f, a.getHeight() * 0.5f + 6.75f },
                         0.5f);
    axesShape.setPath (axes);
    sectionShapes.setPath (shapes);
    sectionTitles.setPath (titles);
    updateCurve();
}

//==================================================================================================
MasterFxPanel::MasterFxPanel (juce::AudioProcessorValueTreeState& state, MasterData* source, juce::Component* ownerComponent, bool stepMode)
    : eqPanel (state, source, stepMode), compPanel (state, source, stepMode), clipPanel (state, source, stepMode), owner (ownerComponent)
{
    for (juce::Component* c : std::initializer_list<juce::Component*> { &eqPanel, &compPanel, &clipPanel })
        addAndMakeVisible (*c);
}

MasterFxPanel::~MasterFxPanel()
{
    // The message is posted, not delivered directly, so the owner handles it after this destructor
    // has returned.
    if (owner != nullptr)
        owner->postCommandMessage (PanelCommands::masterPageClosed (0));
}

void MasterFxPanel::resized()
{
    const int W = getWidth(), H = getHeight(), m = juce::jmin (W, 6), R = W - m;
    // Two sections get 33 % each with gaps of 0.5 %, and the clipper takes the rest, including
    // rounding losses. At a width of 1006, R is 1000 and the sections start at 6, 341 and 676,
    // each 330 px wide.
    const int s = (int) (R * 0.33), g = (int) (R * 0.005);
    const int w1 = juce::jmin (R, s);
    eqPanel.setBounds (m, 0, w1, H);
    int r = R - w1;
    const int x2 = m + w1 + juce::jmin (r, g), w2 = juce::jmin (r - juce::jmin (r, g), s);
    compPanel.setBounds (x2, 0, juce::jmax (w2, 0), H);
    r -= juce::jmin (r, g) + w2;
    const int gap3 = juce::jmin (r, g);
    clipPanel.setBounds (x2 + w2 + gap3, 0, juce::jmax (r - gap3, 0), H);
}
