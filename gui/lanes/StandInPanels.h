#pragma once

// Panels the frame holds whose contents are built elsewhere: they keep the interface the frame
// uses and their bounds, and show the frame's own background.

#include "core/ThumbnailSet.h"
#include "gui/kit/ZvKit.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class MasterData;

/** The content of a step's start/end editor call-out (mode 1: the step's trim "a" and "b"): it
    keeps what it edits for and has the editor's size; the editing itself is not built yet. */
class SampleEditMainPanel : public ZvGuiBase
{
public:
    SampleEditMainPanel (juce::Component* ownerComponent, int track, juce::ValueTree root, ThumbnailSet& thumbs,
                         int editMode, int step)
        : owner (ownerComponent), trackIndex (track), stateTree (root), thumbnails (thumbs), mode (editMode), stepIndex (step)
    {
    }

    juce::Component::SafePointer<juce::Component> owner;
    const int trackIndex;
    juce::ValueTree stateTree;
    ThumbnailSet& thumbnails;
    const int mode, stepIndex;
};
