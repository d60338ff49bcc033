#pragma once

// The grid mode's modulation page: GridModeModMainPanel holds one GridTrkModPanel per grid track;
// a track's panel shows a strip of five tabs (drawn by its ModBgPanel) over the five source pages
// of the track: the track sources (TrkModSrcPanel), the LFOs, the 2D LFOs, the sample-and-holds
// and the envelopes. The chosen tab of each track is kept as "modtab" (an int 0..4) in the
// track's settings node "trktree" + (track + 1) (StateKeys::Grid::modulationTab). The editor
// builds none of them in this edition. Message thread only.

#include "gui/dormant/ModSourceUnits.h"
#include "gui/kit/ZvKitWidgets.h"

#include <array>
#include <memory>

class EditorServices;
class MasterData;
class GridTrkModPanel;

//==================================================================================================
/** The tab strip of a track's modulation page: five tabs over the content frame, the selected one
    open towards the content. A click on a tab selects it and the track's panel shows its page.
    Timer 0 (one-shot, started at construction at 100 ms) shows the selected tab's button and lets
    the track's panel show its page. */
class ModBgPanel : public ZvGuiBase, public juce::MultiTimer
{
public:
    ModBgPanel();
    ~ModBgPanel() override;

    void updateTabShapes();

    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void timerCallback (int timerId) override;

    static constexpr int numTabs = 5, numSourceItems = 16;

    juce::SharedResourcePointer<ZvCLAF_FlatButton> look;
    int currentIndex = 0;
    AniButton tabButtons[numTabs];
    /** The fourteen sources' drag items and two without a source; the source units carry the
        items that are placed, so these stay hidden. */
    std::array<std::unique_ptr<DdItem>, numSourceItems> sourceItems;
    juce::DrawableComposite layers;
    juce::DrawablePath tabPaths[numTabs];
    std::array<juce::Rectangle<float>, numTabs> tabRects;
    juce::Rectangle<float> contentRect;

private:
    void selectTab (int tab);
};

/** An empty panel of the modulation page's family. */
class GridModUnitPanel : public ZvGuiBase
{
public:
    void resized() override {}
};

/** The track sources' page: the drag items of the four track sources (velocity, random 1,
    random 2, accent; sources 1 to 4) with their names. */
class TrkModSrcPanel : public ZvGuiBase
{
public:
    explicit TrkModSrcPanel (EditorServices* services);

    void resized() override;

    juce::SharedResourcePointer<ZvCLAF_Base> look;
    std::array<std::unique_ptr<DdItem>, 4> sourceItems;
    juce::Label sourceLabels[4];
};

//==================================================================================================
/** The modulation page of one grid track: the tab strip and the five source pages. Command
    1000 + t shows tab t (clamped to 0..4) and stores it as the track's "modtab". */
class GridTrkModPanel : public ZvGuiBase
{
public:
    /** Grid track `track` (0..15) over the state root (may be invalid); `data` feeds the source
        displays, `services` the drag items' hover; both may be null. */
    GridTrkModPanel (int track, juce::ValueTree root, MasterData* data, EditorServices* services);
    ~GridTrkModPanel() override;

    static constexpr int firstTabCommand = 1000;

    void setStateTree (juce::ValueTree root);
    /** Shows the background's selected tab and stores it, without touching the tab buttons. */
    void syncModTab();
    /** The stored tab of the track (0 when there is none). */
    int storedTab() const;

    void resized() override;
    void handleCommandMessage (int commandId) override;

    const int trackIndex;
    TrkModSrcPanel trackSourcePage;
    LfoPanel lfoPage;
    TwoDLfoPanel twoDLfoPage;
    SahPanel sahPage;
    EnvelopePanel envelopePage;
    MyTabbedComp pages;
    ModBgPanel background;
    juce::ValueTree stateRoot;

private:
    void showTab (int tab);
};

//==================================================================================================
/** The grid mode's modulation page: one GridTrkModPanel per grid track, the focused track's shown.

    What the grid main panel hands it (every pointer may be null, the tree invalid):
    - `root`: the state root ("mastertree"): the sources' settings ("modtree" + n) and each
      track's "modtab"; setStateTree after a restore binds again;
    - `data`: the real-time block whose source records the LFO, 2D-LFO and sample-and-hold
      displays read;
    - `services`: the drag items' hover publication of the source they carry.
    The grid main panel's showTrackPage calls setCurrentTrack (track) and postToCurrentPage (tab). */
class GridModeModMainPanel : public ZvGuiBase
{
public:
    GridModeModMainPanel (juce::ValueTree root, MasterData* data, EditorServices* services);
    ~GridModeModMainPanel() override;

    void setStateTree (juce::ValueTree root);
    /** Makes track `track`'s page (clamped to 0..15) current. */
    void setCurrentTrack (int track);
    /** Posts command 1000 + tab to the current track's page. */
    void postToCurrentPage (int tab);

    void resized() override;

    static constexpr int numTracks = 16;

    std::array<std::unique_ptr<GridTrkModPanel>, numTracks> trackPanels;
    MyTabbedComp pages;
};
