#pragma once

// Panels the frame holds whose contents are built elsewhere: they keep the interface the frame
// uses and their bounds, and show the frame's own background.

#include "gui/editor/MyAudioThumbnail.h"
#include "gui/kit/ZvKit.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

class MasterData;

/** The processor's eight waveform thumbnails, one per sample slot. */
using ThumbnailSet = std::array<std::unique_ptr<MyAudioThumbnail>, 8>;

/** The waveform page of one slicer unit. A row of the sample browser dropped on it (the drag
    description "samplefile") loads the browser's selected file into the current unit. */
class SlicerDispPanel : public ZvGuiBase,
                        public juce::DragAndDropTarget
{
public:
    SlicerDispPanel (ThumbnailSet& thumbs, int unitIndex) : thumbnails (thumbs), unit (unitIndex)
    {
        setInterceptsMouseClicks (true, false);
    }

    bool isInterestedInDragSource (const SourceDetails& details) override
    {
        return details.description.toString() == "samplefile";
    }
    /** Defined with the editor, whose loading it calls. */
    void itemDropped (const SourceDetails&) override;

    void setStateTree (juce::ValueTree tree) { stateTree = tree; }
    void refresh() { repaint(); }

    ThumbnailSet& thumbnails;
    const int unit;
    juce::ValueTree stateTree;
};
