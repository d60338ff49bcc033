#pragma once

// The pages the step editor shows whose classes are lane, effect and sample panels (gui/lanes):
// the lane area's pages, the bottom strip's effect pages and a step's start/end editor. Those
// panels build on the step editor's own pieces, so the step editor never includes them: its
// containers ask this factory, which gui/lanes implements (gui/lanes/LanePanels.h) and the
// editor hands to the step editor when it builds it. Message thread only.

#include "core/ThumbnailSet.h"
#include "gui/kit/ZvKit.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class MasterData;

/** A page of the lane area (StepMode_StepPrmLane): a track's quick panel or one parameter lane.
    The lane area hands it the state tree and the lane menu's actions; commands (1000 refresh,
    1001 / 1002 shift, 4000 step control) arrive as command messages. */
class LanePage : public ZvGuiBase
{
public:
    virtual void setStateTree (juce::ValueTree root) = 0;
    /** A lane-menu action: 0 randomizes, 1 clears the lane's step row (locked steps kept). */
    virtual void applyLaneMenuAction (int action) = 0;
    /** Shows or hides the page's per-step controls as the lane's step control says. */
    virtual void applyStepControlState() = 0;
};

class LanePanelFactory
{
public:
    virtual ~LanePanelFactory() = default;

    /** The lane area's page of lane kind `kind` (0..10) of step unit `unit`, or its quick panel
        for kind 12 ("Main"). */
    virtual std::unique_ptr<LanePage> createLanePage (int unit, int kind, MasterData* model) const = 0;

    /** Page `page` of the step editor's bottom strip (0 master effects, 1 send delay, 2 send
        reverb), bound to the host parameters and, for the sends, to the state tree `root`;
        `owner` receives 6000 + page when the page goes. Null for any other page. */
    virtual std::unique_ptr<juce::Component> createMasterPage (int page, juce::AudioProcessorValueTreeState& parameters, MasterData* model,
                                                               juce::Component* owner, juce::ValueTree root) const = 0;

    /** Binds an open page made by createMasterPage to the state tree `root` again (after a
        restore replaced it); a page without tree bindings ignores it. */
    virtual void rebindMasterPage (juce::Component& page, juce::ValueTree root) const = 0;

    /** The start/end editor of step `step` of step unit `unit` (mode 1: the step's trim; any
        other mode edits grid track `unit`'s range instead), for the call-out that `owner` opens;
        `owner` receives 1001 after each step-mode write and 1000 when the editor goes. */
    virtual std::unique_ptr<juce::Component> createSampleEditor (juce::Component* owner, int unit, juce::ValueTree root,
                                                                 ThumbnailSet& thumbnails, int mode, int step) const = 0;
};
