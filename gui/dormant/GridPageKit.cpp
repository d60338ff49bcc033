/*
 * Small shared helpers for the grid page's parts, with no state of their own beyond one static
 * empty thumbnail set. One group reads the model and the state tree and answers missing data with
 * a default or an invalid tree. The other places, dresses and binds controls. Looks are passed by
 * reference and not owned, so a look must outlive the controls set up with it or be cleared from
 * them first.
 */
#include "gui/dormant/GridPageKit.h"

#include "model/StateKeys.h"

namespace GridPages
{
// Each bank remembers its own slot, and a bank spans 8 patterns: bank 2 with slot 5 is pattern 21.
// The bank is limited before it indexes slots, and without a grid the answer is 0.
int currentPattern (const GridSeqData* grid) noexcept
{
    if (grid == nullptr)
        return 0;
    const int bank = juce::jlimit (0, 3, grid->bank.get());
    return juce::jlimit (0, GridSeqData::numPatterns - 1, bank * 8 + grid->slots[bank].get());
}

// Reads the switches of the current pattern. Without a grid they are all off, and a track out of
// range is moved to the nearest valid one.
std::array<bool, numLaneSwitches> laneSwitches (const GridSeqData* grid, int track) noexcept
{
    std::array<bool, numLaneSwitches> on {};
    if (grid == nullptr)
        return on;
    const auto& pattern = grid->patterns[currentPattern (grid)];
    const int t = juce::jlimit (0, GridSeqData::numTracks - 1, track);
    for (int k = 0; k < numLaneSwitches; ++k)
        on[(size_t) k] = pattern.stepFlags[t][k].get();
    return on;
}

// Looking for a child of an invalid tree gives another invalid tree, so a missing node at either
// level needs no check here.
static juce::ValueTree settingsNode (const juce::ValueTree& root)
{
    return root.getChildWithName (StateKeys::Node::grid).getChildWithName (StateKeys::Node::gridTrackSettings);
}

// This and the next two pick different children of the same settings node. The result is invalid
// when the node is missing, which callers must expect.
juce::ValueTree trackSettings (const juce::ValueTree& root, int track)
{
    return settingsNode (root).getChildWithName (StateKeys::Node::gridTrack (track));
}

juce::ValueTree trackParameters (const juce::ValueTree& root, int track)
{
    return settingsNode (root).getChildWithName (StateKeys::Node::gridTrackParameters (track));
}

juce::ValueTree trackSources (const juce::ValueTree& root, int track)
{
    return settingsNode (root).getChildWithName (StateKeys::Node::gridTrackSources (track));
}

// Negative sizes become 0, so callers may subtract margins without checking.
void setBoundsRounded (juce::Component& c, float x, float y, float w, float h)
{
    c.setBounds (juce::roundToInt (x), juce::roundToInt (y), juce::jmax (0, juce::roundToInt (w)), juce::jmax (0, juce::roundToInt (h)));
}

void setBoundsRounded (juce::Component& c, juce::Rectangle<float> r)
{
    setBoundsRounded (c, r.getX(), r.getY(), r.getWidth(), r.getHeight());
}

// Puts the label in the top 30 percent of the inset cell and the knob in the rest; either may be
// null. With cw 60, hb 100, k 0.1 and n 0.1, the insets are 6 and 4 and the inner area is 48 by
// 92, giving a knob of about 38 by 64. The inner area is returned.
juce::Rectangle<float> placeControlCell (juce::Component* label, juce::Component* knob, float x, float y, float cw, float hb, float k,
                                         float n)
{
    const float ix = juce::jmax (k * cw, 1.0f), iy = juce::jmax (0.04f * hb, 1.0f);
    const float cx = x + ix, cy = y + iy, w = cw - 2.0f * ix, h = hb - 2.0f * iy;
    if (label != nullptr)
        setBoundsRounded (*label, cx + 1.0f, cy + 1.0f, w - 2.0f, 0.3f * h - 2.0f);
    if (knob != nullptr)
        setBoundsRounded (*knob, cx + n * w, cy + 0.3f * h, (1.0f - 2.0f * n) * w, 0.7f * h);
    return { cx, cy, w, h };
}

juce::Path captionPath (const juce::String& text, bool bold, float height, juce::Rectangle<float> area, float minScale)
{
    juce::Path path;
    if (text.isEmpty() || area.isEmpty() || height <= 0.0f)
        return path;
    juce::Font font (ZvCLAF_Base::getEmbeddedTypefaceMedium());
    font.setHeight (height);
    font.setBold (bold);
    juce::GlyphArrangement glyphs;
    // The text stays on one line and is squeezed sideways down to minScale to fit the width.
    glyphs.addFittedText (font, text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), juce::Justification::centredLeft, 1,
                          minScale);
    glyphs.createPath (path);
    return path;
}

void setUpCaption (juce::Label& label, const juce::String& text, juce::Component& parent)
{
    setUpPanelLabel (label, text, juce::Colour (0xffb0b0b0), 0.85f, "Medium", juce::Justification::centred, parent);
    // Lets clicks on the caption through to what lies beneath.
    label.setInterceptsMouseClicks (false, false);
}

void setUpModKnob (ZvModulatableKnob& knob, const juce::String& name, juce::Component& parent)
{
    knob.setName (name);
    // The inner knob is a component of its own and needs the name as well.
    knob.mainKnob.setName (name);
    parent.addAndMakeVisible (knob);
}

void setUpValueSlider (AniSlider& slider, const juce::String& name, juce::LookAndFeel& look, juce::Component& parent)
{
    setupValueSlider (slider, name, juce::Colour (0x26c0c0c0), juce::Colour (0xff505050), 0.58f, parent);
    slider.setLookAndFeel (&look);
    slider.setRange (0.0, 1.0);
}

void setUpToggle (AniButton& button, const juce::String& text, const juce::String& tooltip, juce::LookAndFeel& look,
                  juce::Component& parent)
{
    const juce::SharedResourcePointer<GuiPalette> p;
    setUpPanelButton (button, text, true, 0.8f, 2.0f, p->buttonOn, p->buttonOff, p->buttonTextOn, p->buttonTextOff, parent);
    button.setLookAndFeel (&look);
    button.setTooltip (tooltip);
    button.onColourBase = p->buttonOn;
    button.offColourBase = p->buttonOff;
    button.onFadeAmount = 0.2f;
    button.offFadeAmount = 0.09f;
}

void bindModulatedKnob (ZvModulatableKnob& knob, juce::ValueTree tree, const juce::String& stem, double defaultValue,
                        juce::NormalisableRange<double> range, int track)
{
    // An invalid tree leaves the knob unbound.
    if (! tree.isValid())
        return;
    knob.binder->bindSlider (tree, stem + "0", defaultValue, range, knob.mainKnob);
    for (int i = 0; i < knob.ringCount; ++i)
    {
        // Part 0 belongs to the main knob, and each ring takes the next two: ring 0 uses parts 1
        // and 2, ring 1 parts 3 and 4.
        knob.rings[i].attachToTree (tree, StateKeys::modulationPart (stem, 2 * i + 1), StateKeys::modulationPart (stem, 2 * i + 2));
        knob.rings[i].trackIndex = juce::jlimit (0, GridSeqData::numTracks - 1, track);
    }
}

ThumbnailSet& thumbnailsOrNone (ThumbnailSet* thumbnails)
{
    // A static, so the returned reference stays valid after the call; every caller passing null
    // shares this one set.
    static ThumbnailSet none;
    return thumbnails != nullptr ? *thumbnails : none;
}
}
