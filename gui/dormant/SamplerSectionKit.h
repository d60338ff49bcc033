#pragma once

// What the sections of a grid track's sampler page (its main settings and its effects) share
// beyond the grid pages' kit: a track index kept in range and the set-up of a section's knob.
// Message thread only.

#include "gui/dormant/GridPageKit.h"

namespace SamplerSections
{
/** `track` limited to the grid's tracks. */
inline int clampedTrack (int track)
{
    return juce::jlimit (0, GridSeqData::numTracks - 1, track);
}

/** A knob of a section: its caption, the flat knob look, rings for the track's sources. */
inline void setUpKnob (ZvModulatableKnob& knob, juce::Label& label, const juce::String& name, juce::LookAndFeel& look,
                       EditorServices* services, juce::Component& parent)
{
    GridPages::setUpCaption (label, name, parent);
    GridPages::setUpModKnob (knob, name, parent);
    knob.mainKnob.setLookAndFeel (&look);
    for (auto& ring : knob.rings)
        ring.services = services;
}
}
