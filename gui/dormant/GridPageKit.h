#pragma once

// What the grid track's pages share: the interface of the grid page that holds them, the reading
// of a track's step-lane power switches in the current grid pattern, the track's nodes in the
// state tree, and a few layout and set-up helpers. The editor builds none of these pages in this
// edition. Message thread only.

#include "core/ThumbnailSet.h"
#include "gui/kit/ZvKitWidgets.h"
#include "gui/step/StepKit.h"
#include "model/GridSeqData.h"

#include <array>

class EditorServices;
class MasterData;

/** The grid page that holds the track pages (the sampler pages and the modulation pages). A page
    looks for the nearest one among its parents; without one, what it would ask does not happen.
    The grid main panel implements it. */
class GridTrackPageHost
{
public:
    virtual ~GridTrackPageHost() = default;

    /** Shows section `section` (0 main settings, 1 effects) on every track's sampler page. */
    virtual void syncTrackPageSections (int track, int section) = 0;
    /** Shows (or hides) the modulation page of `track` with its tab `page`. */
    virtual void showTrackPage (bool show, int track, int page) = 0;
};

namespace GridPages
{
/** The lanes of the grid step editor whose power switch takes a control over (switch k is
        "Y_Z_" + track + "_" + (10 + k) of the pattern's node). */
enum LaneSwitch
{
    velocityLane = 0,
    chanceLane,
    reverseLane,
    rollLane,
    tuneLane,
    panLane,
    cutoffLane,
    startPosLane,
    trigDelayLane,
    sendDelayLane,
    sendReverbLane,
    numLaneSwitches
};

/** The current grid pattern: bank x 8 + the slot chosen in that bank (the bank clamped to 0..3
        for the look-up, the result to 0..31); 0 without a grid model. */
int currentPattern (const GridSeqData*) noexcept;
/** Track `track`'s eleven lane switches in the current pattern; all off without a grid model. */
std::array<bool, numLaneSwitches> laneSwitches (const GridSeqData*, int track) noexcept;

/** The track's nodes under "gridtree" > "gridtrksettingtree": its settings ("trktree" + n), its
        sound and effect settings ("prmtree" + n) and its modulation sources ("modtree" + n);
        invalid when the root lacks them. */
juce::ValueTree trackSettings (const juce::ValueTree& root, int track);
juce::ValueTree trackParameters (const juce::ValueTree& root, int track);
juce::ValueTree trackSources (const juce::ValueTree& root, int track);

/** Bounds from floats, each to the nearest integer; a negative size as 0. */
void setBoundsRounded (juce::Component&, float x, float y, float w, float h);
void setBoundsRounded (juce::Component&, juce::Rectangle<float>);

/** The control cell of a column (x, width cw) in a band (y, height hb): inset max(k cw, 1) left
        and right and max(0.04 hb, 1) top and bottom; its label takes (x + 1, y + 1, w - 2,
        0.3 h - 2) and its knob (x + n w, y + 0.3 h, (1 - 2n) w, 0.7 h). Returns the cell. */
juce::Rectangle<float> placeControlCell (juce::Component* label, juce::Component* knob, float x, float y, float cw, float hb,
                                         float k = 0.05f, float n = 0.05f);

/** The outline of one line of text in the "Medium" face (bold when asked) at `height`, fitted into
        `area` (centred left, one line, squeezed down to `minScale`). */
juce::Path captionPath (const juce::String& text, bool bold, float height, juce::Rectangle<float> area, float minScale);

/** A knob's caption: a plain label in the pages' caption colour. */
void setUpCaption (juce::Label&, const juce::String& text, juce::Component& parent);
/** A modulatable knob of a page, named `name` (its look draws the name), with two rings. */
void setUpModKnob (ZvModulatableKnob&, const juce::String& name, juce::Component& parent);
/** A value slider of a page (a value box dragged up and down). */
void setUpValueSlider (AniSlider&, const juce::String& name, juce::LookAndFeel& look, juce::Component& parent);
/** A text toggle of a page. */
void setUpToggle (AniButton&, const juce::String& text, const juce::String& tooltip, juce::LookAndFeel& look, juce::Component& parent);

/** Binds a modulatable knob to a modulated setting: its value to `stem` + "0" (the base value)
        and its rings to `stem` + 1 .. 4 (source and amount of each ring), the rings of grid track
        `track`. Nothing without a tree. */
void bindModulatedKnob (ZvModulatableKnob&, juce::ValueTree tree, const juce::String& stem, double defaultValue,
                        juce::NormalisableRange<double>, int track);

/** The thumbnails to use: the given set, or an empty one for a page built without them. */
ThumbnailSet& thumbnailsOrNone (ThumbnailSet*);
}
