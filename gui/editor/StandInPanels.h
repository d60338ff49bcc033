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

/** The waveform page of one slicer unit. */
class SlicerDispPanel : public ZvGuiBase
{
public:
    SlicerDispPanel (ThumbnailSet& thumbs, int unitIndex) : thumbnails (thumbs), unit (unitIndex)
    {
        setInterceptsMouseClicks (false, false);
    }

    void setStateTree (juce::ValueTree tree) { stateTree = tree; }
    void refresh() { repaint(); }

    ThumbnailSet& thumbnails;
    const int unit;
    juce::ValueTree stateTree;
};

/** The sample browser; paints nothing yet. */
class BrowserMainPanel : public ZvGuiBase
{
public:
    BrowserMainPanel (juce::ValueTree bookmarks, juce::Value& folder) : bookmarkTree (bookmarks)
    {
        browserFolder.referTo (folder);
        setInterceptsMouseClicks (false, false);
    }

    void setStateTree (juce::ValueTree tree) { stateTree = tree; }

    juce::ValueTree bookmarkTree, stateTree;
    juce::Value browserFolder;
};
