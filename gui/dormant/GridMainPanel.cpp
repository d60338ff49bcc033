/*
 * Builds the grid page, lays it out and passes changes between its parts. Calls from the parts
 * arrive here and are spread on: a pattern change goes to the grid, the step editor, the track
 * column and the sampler pages, and a focus change to the column, tabs, mixer and modulation
 * pages. Sampler pages are told by posted commands, so they react later from the message queue,
 * not inside the call. The cell geometry is worked out once per layout and handed to the three
 * grid layers, which therefore line up.
 */
#include "gui/dormant/GridMainPanel.h"

#include "gui/kit/EditorServices.h"
#include "model/MasterData.h"
#include "model/StateKeys.h"

namespace grid_main_panel
{
// Each value is rounded alone, so the right edge can differ from the rounded sum: x 10.4 and w
// 20.4 give 10 and 20, ending at 30 although 30.8 would round to 31.
static juce::Rectangle<int> nearest (float x, float y, float w, float h)
{
    return { juce::roundToInt (x), juce::roundToInt (y), juce::roundToInt (w), juce::roundToInt (h) };
}
}

GridMainPanel::GridMainPanel (juce::ValueTree root, juce::AudioProcessorValueTreeState& parameters, MasterData* data,
                              EditorServices* services)
    : stepLeds (data != nullptr ? &data->gridStepDisplay : nullptr), masterPanel (parameters, data), modulationPanel (root, data, services),
      patternPanel (data, services), trackSettings (services), state (root)
{
    using namespace StateKeys;
    // The order of adding sets the stacking: background, grid, LEDs on top. The LED panel ignores
    // the mouse, so clicks still reach the grid.
    addAndMakeVisible (gridBackground);
    addAndMakeVisible (grid);
    addAndMakeVisible (stepLeds);

    auto* gridModel = data != nullptr ? &data->gridData : nullptr;
    auto* thumbnails = services != nullptr ? &services->getThumbnails() : nullptr;
    for (int t = 0; t < numTracks; ++t)
    {
        // samplerPages owns the pages. The false passed to addTab keeps the tabs from deleting
        // them too.
        auto* page = samplerPages.add (new SamplerPanel (t, root, data, gridModel, thumbnails, services));
        trackPages.addTab (Grid::trackNameDefault (t), juce::Colours::transparentBlack, page, false);
    }
    addAndMakeVisible (trackPages);

    // The master band shows first; the modulation pages take its place on demand.
    addAndMakeVisible (masterPanel);
    masterPanel.setStateTree (root);
    // Added without being made visible; showTrackPage swaps it with the master band.
    addChildComponent (modulationPanel);

    addAndMakeVisible (patternPanel);
    addAndMakeVisible (trackSettings);
    trackSettings.setStateTree (root);
    grid.setTree (root.getChildWithName (Node::grid).getChildWithName (Node::gridPatterns), Node::gridPatternPrefix);
    trackPages.setCurrentTabIndex (0);

    // Attaching the strip tells this page its pattern: the grid then reads its blocks.
    patternPanel.attachToParameters (parameters);
}

GridMainPanel::~GridMainPanel()
{
    // The state, the shadow and the step editor go first, then the parts in reverse order.
    state = {};
    editorShadow.reset();
    stepEditor.reset();
    // This only takes the pages out of the tabs; samplerPages still deletes them.
    trackPages.clearTabs();
}

int GridMainPanel::getCurrentGridPattern() const
{
    return patternPanel.getCurrentPatternIndex();
}

// A track without a page is skipped quietly.
void GridMainPanel::postToTrackPage (int track, int command)
{
    if (auto* page = trackPage (track))
        page->postCommandMessage (command);
}

// Everything that shows pattern data reads it again. The grid and the column units do so at once,
// the sampler pages when their posted command arrives.
void GridMainPanel::refreshPattern()
{
    grid.readGridFromTree();
    // A closed step editor still exists off the page, so it follows the pattern as well.
    if (stepEditor != nullptr)
        stepEditor->setPattern (getCurrentGridPattern());
    for (auto* unit : trackSettings.units)
        unit->bindToTree();
    for (int t = 0; t < numTracks; ++t)
        postToTrackPage (t, refreshControlsCommand);
}

void GridMainPanel::focusTrackPage (int track)
{
    if (track < 0 || track >= numTracks)
        return;
    trackSettings.setFocusedTrack (track);
    trackPages.setCurrentTabIndex (track);
}

// Does what focusTrackPage does and also moves the mixer buttons and the modulation pages. An
// index outside 0 to 15 changes nothing.
void GridMainPanel::setFocusedTrack (int track)
{
    if (track < 0 || track >= numTracks)
        return;
    focusTrackPage (track);
    // Every strip is set, so the old track's button goes off as the new one goes on; without
    // notification, the change does not come back here as a click.
    for (int t = 0; t < masterPanel.mixer.strips.size(); ++t)
        masterPanel.mixer.strips[t]->trackButton.setToggleState (t == track, juce::dontSendNotification);
    modulationPanel.setCurrentTrack (track);
}

void GridMainPanel::setColumnFocusedTrack (int track)
{
    trackSettings.setFocusedTrack (track);
}

void GridMainPanel::showTrackPage (bool show, int track, int page)
{
    if (track < 0 || track >= numTracks)
        return;
    modulationPanel.setVisible (show);
    modulationPanel.setCurrentTrack (track);
    // Must follow setCurrentTrack, so that the page command reaches the new track's modulation
    // page.
    modulationPanel.postToCurrentPage (page);
    // The command goes to the sampler page in the current tab; this method does not change that
    // tab to `track`.
    if (show)
        if (auto* current = trackPages.getCurrentContentComponent())
            current->postCommandMessage (modulationButtonCommand);
    // Both panels share the bottom band, so exactly one of them is made visible.
    masterPanel.setVisible (! show);
}

void GridMainPanel::setTrackName (const juce::String& name, int track)
{
    if (track < 0 || track >= numTracks)
        return;
    if (auto* strip = masterPanel.mixer.stripOfTrack (track))
        strip->trackButton.setButtonText (name);
    masterPanel.sendDelay.sendPanel.refreshTrackNames();
    masterPanel.sendReverb.sendPanel.refreshTrackNames();
    if (auto* page = trackPage (track))
    {
        // The posted command carries only a number, so the name is left in the page's properties
        // first, ready when the command arrives.
        page->getProperties().set (StateKeys::Grid::trackName, name);
        page->postCommandMessage (trackNameCommand);
    }
}

void GridMainPanel::syncTrackPageSections (int track, int section)
{
    // Sections 0 and 1 map to two consecutive commands, and other values are limited to these. The
    // page that asked is skipped below.
    const int command = sectionCommandBase + juce::jlimit (0, 1, section);
    for (int t = 0; t < numTracks; ++t)
        if (t != track)
            postToTrackPage (t, command);
}

void GridMainPanel::refreshTrackPage (int track)
{
    postToTrackPage (track, refreshControlsCommand);
}

void GridMainPanel::applyTrackAction (int action, int lastStep, int track)
{
    grid.applyTrackAction (action, lastStep, track);
}

void GridMainPanel::openStepEditor (int track, juce::Rectangle<int> anchor)
{
    if (track < 0 || track >= numTracks)
        return;
    // The old shadow lets go of the old editor before that goes.
    editorShadow.reset();
    // Each opening builds a new editor for the track and the current pattern; the assignment
    // deletes the one before.
    stepEditor = std::make_unique<GridStepEditPanel> (track, getCurrentGridPattern(), state);
    addAndMakeVisible (*stepEditor);
    const int wide = juce::jmin (getWidth(), stepEditorMaxWidth);
    // Right aligned with 4 units free: a page 1400 wide gives x 380 and width 1016, one 800 wide
    // gives x 0 and width 796. The anchor must be in this page's coordinates, as its bottom is
    // used directly.
    stepEditor->setBounds (getWidth() - wide, anchor.getBottom() + 2, wide - juce::jmin (wide, 4), stepEditorHeight);
    editorShadow = std::make_unique<juce::DropShadower> (juce::DropShadow (juce::Colour (0xcc000000), 6, { 0, 4 }));
    editorShadow->setOwner (stepEditor.get());
}

// The editor is only taken off the page, not deleted; the next opening or the destructor does
// that.
void GridMainPanel::closeStepEditor()
{
    if (stepEditor != nullptr && stepEditor->getParentComponent() == this)
        removeChildComponent (stepEditor.get());
}

void GridMainPanel::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();

    // The upper block and the bottom band.
    const float T = juce::jmin (H, 0.217283f * H), U = H - T;
    const float m = juce::jmax (0.01f * U, 0.5f);
    const float IW = juce::jmax (W - 2.0f * m, 0.0f), IH = juce::jmax (U - 2.0f * m, 0.0f);
    // With H at 1000, T is about 217 and U 783. The margin m is then about 7.8 and IH 767, split
    // into S of about 153 for the track pages and A of about 614 for the strip and the grid.
    const float S = juce::jmin (IH, 0.199f * IH), A = IH - S;

    // The track pages under the grid.
    trackPages.setTabBarDepth (0);
    // S loses one unit above and below, then the gap b at the bottom and t1 at the top; the limits
    // keep small windows from giving negative sizes.
    const float S1 = juce::jmax (S - 2.0f, 0.0f), b = juce::jmin (juce::jmax (0.005f * S1, 1.0f), S1), S2 = S1 - b;
    const float t1 = juce::jmin (S2, 1.0f);
    trackPages.setBounds (grid_main_panel::nearest (m + 0.007f * IW, m + A + 1.0f + t1, juce::jmax (IW - 0.014f * IW, 0.0f), S2 - t1));

    // The pattern strip on top.
    const float P = juce::jmin (A, 0.043f * A);
    patternPanel.setBounds (grid_main_panel::nearest (m, m, IW, P));

    // The grid and the track column beside it.
    float R = A - P;
    // The top gap is taken off R before the bottom gap is worked out from what remains.
    const float gt = juce::jmin (juce::jmax (0.008f * R, 1.0f), R);
    R -= gt;
    const float gb = juce::jmin (juce::jmax (0.018f * R, 1.0f), R);
    const float LC = juce::jmin (IW, 0.22f * IW);
    const float X0 = m + LC + 1.0f, Y0 = m + P + gt + 1.0f;
    // 0.0625 is one sixteenth, one row per track: GH 480 gives rows of 30.
    const float GW = juce::jmax (IW - LC - 2.0f, 0.0f), GH = juce::jmax (R - gb - 2.0f, 0.0f), RH = GH * 0.0625f;
    const float e = juce::jmin (juce::jmax (0.012f * LC, 1.0f), LC);
    trackSettings.setBounds (grid_main_panel::nearest (m, Y0 + (GH - 16.0f * RH) * 0.5f, LC - e, GH));

    // One thirty-second, one column per step: GW 960 gives cells 30 wide.
    const float CW = GW * 0.03125f;
    for (int r = 0; r < numTracks; ++r)
    {
        auto& row = cells[(size_t) r];
        auto& ints = intCells[(size_t) r];
        // clearQuick keeps the storage, so later layouts refill the rows without allocating again.
        row.clearQuick();
        ints.clearQuick();
        const float y = Y0 + (float) r * GH * 0.0625f;
        for (int c = 0; c < numSteps; ++c)
        {
            // Multiplying by the column, rather than adding up widths, keeps float error from
            // building up along the row.
            const float x = X0 + (float) c * CW;
            const juce::Rectangle<float> cell (x, y, juce::jmin (CW, juce::jmax (GW - (float) c * CW, 0.0f)), juce::jmin (RH, GH));
            row.add (cell);
            ints.add (grid_main_panel::nearest (cell.getX(), cell.getY(), cell.getWidth(), cell.getHeight()));
        }
    }

    // The layers sit at rounded bounds while the cells stay fractional. Each layer is given cells
    // relative to (X0, Y0), so the first cell starts at its local corner.
    const auto gridBounds = grid_main_panel::nearest (X0, Y0, GW, GH);
    gridBackground.setBounds (gridBounds);
    gridBackground.buildFromCells ({ X0, Y0, GW, GH }, cells);
    stepLeds.setBounds (gridBounds);
    stepLeds.setCellRects ({ X0, Y0 }, cells);
    // The cells must be in place before setBounds, whose resized call moves them. The old bounds
    // are read in between, because setBounds calls resized only when the size changes.
    grid.setCellRects (cells);
    const auto oldGrid = grid.getBounds();
    grid.setBounds (gridBounds);
    // The grid moves the cells into its own corner when it is laid out: a layout that keeps its
    // size must still do that.
    if (oldGrid.getWidth() == gridBounds.getWidth() && oldGrid.getHeight() == gridBounds.getHeight())
        grid.resized();

    // The bottom band.
    const float g = juce::jmin (juce::jmax (0.025f * T, 1.0f), T), B = T - g, mb = juce::jmax (0.01f * B, 1.0f);
    masterPanel.setBounds (grid_main_panel::nearest (1.0f, U + g + mb, juce::jmax (W - 2.0f, 0.0f), juce::jmax (B - 2.0f * mb, 0.0f)));
    const float l = juce::jmax (0.013f * B, 1.0f);
    // Starts l further right than the master band but ends at the same place, since l + 1 + (W - 2
    // - l) is W - 1.
    modulationPanel.setBounds (
        grid_main_panel::nearest (l + 1.0f, U + g + mb, juce::jmax (W - 2.0f - l, 0.0f), juce::jmax (B - 2.0f * mb, 0.0f)));
}
