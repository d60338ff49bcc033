#pragma once

// The grid mode's editor page: the step grid of 16 sample tracks by 32 steps with its background
// and LEDs, the track column on its left, the grid pattern strip on top, one sampler page per
// track below the grid, and a bottom band showing either the grid master band or the tracks'
// modulation pages. It floats a step editor for one track over itself on demand, and keeps its
// parts in step when the grid pattern, the focused track or a track's name changes. The parts and
// the shared strips reach it as their GridPageLink (and the track pages as their
// GridTrackPageHost). The editor of this edition builds none of it. Message thread only.

#include "gui/dormant/GridBgLedPanels.h"
#include "gui/dormant/GridMasterPanel.h"
#include "gui/dormant/GridPageKit.h"
#include "gui/dormant/GridPanel.h"
#include "gui/dormant/GridStepEditor.h"
#include "gui/dormant/GridTrackColumn.h"
#include "gui/dormant/ModPageFrame.h"
#include "gui/dormant/SamplerPanel.h"
#include "gui/kit/GridPageLink.h"
#include "gui/step/PatternPanel.h"

#include <array>
#include <memory>

class EditorServices;
class MasterData;

class GridMainPanel : public ZvGuiBase, public GridPageLink, public GridTrackPageHost
{
public:
    /** Every part binds to `root` and attaches to `parameters`; `data` (may be null) gives the
        grid model, the step display record and the displays' feeds; `services` (may be null) the
        thumbnails, the editor window and the previews. */
    GridMainPanel (juce::ValueTree root, juce::AudioProcessorValueTreeState& parameters, MasterData* data, EditorServices* services);
    ~GridMainPanel() override;

    // GridPageLink
    int getCurrentGridPattern() const override;
    void refreshPattern() override;
    void setFocusedTrack (int track) override;
    void setColumnFocusedTrack (int track) override;
    void setTrackName (const juce::String& name, int track) override;
    void refreshTrackPage (int track) override;
    void applyTrackAction (int action, int lastStep, int track) override;
    void openStepEditor (int track, juce::Rectangle<int> anchor) override;
    void closeStepEditor() override;
    juce::Component& getPageComponent() override { return *this; }

    // GridPageLink and GridTrackPageHost
    void showTrackPage (bool show, int track, int page) override;
    void syncTrackPageSections (int track, int section) override;

    /** The track column's focus and the track page shown, alone. */
    void focusTrackPage (int track);
    SamplerPanel* trackPage (int track) const noexcept { return track >= 0 && track < samplerPages.size() ? samplerPages[track] : nullptr; }

    void resized() override;

    /** The commands posted to the track pages and the modulation pages. */
    enum Command
    {
        trackNameCommand = SamplerPanel::refreshTrackName,
        modulationButtonCommand = SamplerPanel::showModulationOn,
        refreshControlsCommand = SamplerPanel::refreshControls,
        sectionCommandBase = SamplerPanel::showMainPage,
        modulationTabCommandBase = GridTrkModPanel::firstTabCommand
    };
    static constexpr int numTracks = 16, numSteps = 32;
    /** The step editor's height, its widest and its shadow. */
    static constexpr int stepEditorHeight = 222, stepEditorMaxWidth = 1020;

    using CellRows = std::array<juce::Array<juce::Rectangle<float>>, numTracks>;
    CellRows cells;
    std::array<juce::Array<juce::Rectangle<int>>, numTracks> intCells;
    GridBgPanel gridBackground;
    GridPanel grid;
    GridLedPanel stepLeds;
    juce::OwnedArray<SamplerPanel> samplerPages;
    MyTabbedComp trackPages;
    MasterPanel masterPanel;
    GridModeModMainPanel modulationPanel;
    GridPatternPanel patternPanel;
    GridTrkSettingPanel trackSettings;
    std::unique_ptr<GridStepEditPanel> stepEditor;
    std::unique_ptr<juce::DropShadower> editorShadow;
    juce::ValueTree state;

private:
    void postToTrackPage (int track, int command);
};
