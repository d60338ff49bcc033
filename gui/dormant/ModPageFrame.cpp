/*
 * Runs the tabbed modulation pages of the grid tracks: a drawn strip of five tabs, the source
 * pages under it and the stored choice of tab. The strip and its track panel share `currentIndex`.
 * A click sets it in selectTab, and the panel reads it back through syncModTab; a command or a new
 * state tree sets it from the panel's side in handleCommandMessage. Both ways end in showTab,
 * which turns the page and writes the tab to the track's settings. The index has to be set before
 * the strip is laid out, because the outline is drawn around the tab it names.
 */
#include "gui/dormant/ModPageFrame.h"

#include "gui/dormant/GridPageKit.h"
#include "gui/kit/CurveShapeSet.h"
#include "model/MasterData.h"
#include "model/StateKeys.h"

namespace mod_page_frame
{
const juce::Colour frameFill { 0xff909090 }, closedTabFill { 0xff141414 };

// Returns the outline of a one-pixel line rather than the bare line, since the drawables here get
// their colour through setFill.
static juce::Path strokedPolyline (std::initializer_list<juce::Point<float>> points)
{
    juce::Path result;
    juce::PathStrokeType (1.0f).createStrokedPath (result, ZvPaths::polyline (points));
    return result;
}
}

namespace mpf = mod_page_frame;

//==================================================================================================
ModBgPanel::ModBgPanel()
{
    const char* const texts[] = { "TRK", "LFO", "2D", "S&H", "ENV" };
    const char* const tips[] = { "Track sources", "LFOs", "2D LFOs", "Sample and hold", "Envelopes" };
    for (int i = 0; i < numTabs; ++i)
    {
        auto& b = tabButtons[i];
        GridPages::setUpToggle (b, texts[i], tips[i], *look, *this);
        b.getProperties().set (ZvStyle::fontsizeKey, 0.45);
        // The buttons mirror the selection and do not make it: code sets their state, and the
        // shared radio group lets JUCE switch the others off when one goes on.
        b.setClickingTogglesState (false);
        b.setRadioGroupId (1);
        // The strip takes the clicks: a click anywhere in a tab selects it.
        b.setInterceptsMouseClicks (false, false);
    }
    tabButtons[0].setToggleState (true, juce::dontSendNotification);

    const juce::SharedResourcePointer<ModSourceNameTable> names;
    for (int i = 0; i < numSourceItems; ++i)
    {
        // Source numbers start at 1 and identifiers at index 0, so item 0 carries source 1. Items
        // past the end of the table get an empty identifier.
        const auto id = i < names->identifiers.size() ? names->identifiers[i] : juce::String();
        sourceItems[(size_t) i] = std::make_unique<DdItem> (id, names->labelOf (i + 1), juce::Colour (0xffd0d0d0));
        addChildComponent (*sourceItems[(size_t) i]);
    }

    layers.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (layers);
    layers.toBack();
    // The strip has no parent while it is being constructed, so selectTab would not find its
    // GridTrkModPanel yet; the delayed call does.
    startTimer (0, 100);
}

ModBgPanel::~ModBgPanel()
{
    for (int id = 0; id < 4; ++id)
        stopTimer (id);
    // A DrawableComposite deletes the children it still holds when it goes, and these paths are
    // members of the panel, so they are detached first.
    layers.removeAllChildren();
    for (auto& b : tabButtons)
        b.setLookAndFeel (nullptr);
}

void ModBgPanel::resized()
{
    const float w = (float) juce::jmax (getWidth() - 1, 0), h = (float) juce::jmax (getHeight() - 1, 0);
    const float s = 0.165f * h;
    contentRect = { 0.5f, s + 0.5f, w, h - s };
    // Tab widths are cut to whole pixels and the last tab takes the remainder. With w = 403 the
    // first four are 80 wide, starting at 0.5, 80.5, 160.5 and 240.5, and the fifth gets 83.
    const float tw = (float) (int) (0.2f * w);
    for (int i = 0; i < numTabs; ++i)
    {
        const float x = 0.5f + (float) i * tw;
        const float width = i < numTabs - 1 ? juce::jmin (tw, juce::jmax (w - (float) i * tw, 0.0f)) : juce::jmax (w - 4.0f * tw, 0.0f);
        tabRects[(size_t) i] = { x, 0.5f, width, s };
        const auto& r = tabRects[(size_t) i];
        const float b = (i == 0 ? 0.24f : 0.32f) * juce::jmax (r.getWidth() - 2.0f, 0.0f);
        GridPages::setBoundsRounded (tabButtons[i], r.getX() + 1.0f, r.getY() + 1.0f, b, s - 2.0f);
    }
    layers.setBounds (getLocalBounds());
    updateTabShapes();
}

void ModBgPanel::updateTabShapes()
{
    const float x = contentRect.getX(), y = contentRect.getY(), cw = contentRect.getWidth(), ch = contentRect.getHeight();
    tabPaths[0].setPath (mpf::strokedPolyline ({ { x, y }, { x, y + ch }, { x + cw, y + ch }, { x + cw, y } }));
    tabPaths[0].setFill (mpf::frameFill);

    const int k = currentIndex;
    const auto tab = [this] (int i) { return juce::isPositiveAndBelow (i, numTabs) ? tabRects[(size_t) i] : juce::Rectangle<float>(); };
    const auto first = tab (0), selected = tab (k);
    // Follows the top of the content to the selected tab, climbs around it and runs on to the
    // right edge. Nothing is drawn below the selected tab, which makes it look open towards the
    // content. For tab 0 the first two points coincide.
    tabPaths[1].setPath (mpf::strokedPolyline ({ first.getBottomLeft(),
                                                 selected.getBottomLeft(),
                                                 selected.getTopLeft(),
                                                 selected.getTopRight(),
                                                 selected.getBottomRight(),
                                                 { x + cw, y } }));
    tabPaths[1].setFill (mpf::frameFill);

    juce::Path closed;
    for (int i = 0; i < numTabs; ++i)
        if (i != k)
        {
            const auto r = tabRects[(size_t) i];
            closed.addRectangle (r.getX() + 1.0f, r.getY() + 1.0f, juce::jmax (r.getWidth() - 2.0f, 0.0f),
                                 juce::jmax (r.getHeight() - 2.0f, 0.0f));
        }
    tabPaths[2].setPath (closed);
    tabPaths[2].setFill (mpf::closedTabFill);

    // Detaches the paths without deleting them. Adding them again in array order puts the fill of
    // the closed tabs above the two outlines.
    layers.removeAllChildren();
    for (auto& p : tabPaths)
    {
        p.setVisible (true);
        layers.addAndMakeVisible (p);
    }
}

// `tab` indexes the buttons unchecked, so callers must pass 0..4. currentIndex is set before the
// next two steps because both the outline and syncModTab read it.
void ModBgPanel::selectTab (int tab)
{
    tabButtons[tab].setToggleState (true, juce::dontSendNotification);
    currentIndex = tab;
    resized();
    if (auto* panel = findParentComponentOfClass<GridTrkModPanel>())
        panel->syncModTab();
}

void ModBgPanel::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    for (int i = 0; i < numTabs; ++i)
    {
        const auto& r = tabRects[(size_t) i];
        // The right and bottom edges are excluded, so a click on the border shared by two tabs
        // belongs to the right one.
        if (p.x >= r.getX() && p.y >= r.getY() && p.x < r.getRight() && p.y < r.getBottom())
        {
            selectTab (i);
            return;
        }
    }
}

void ModBgPanel::timerCallback (int timerId)
{
    if (timerId != 0)
        return;
    // Stopping first makes the timer one-shot. The selection that follows also stores the current
    // tab again, through the track's panel.
    stopTimer (0);
    selectTab (juce::jlimit (0, numTabs - 1, currentIndex));
}

//==================================================================================================
TrkModSrcPanel::TrkModSrcPanel (EditorServices* services)
{
    const juce::SharedResourcePointer<ModSourceNameTable> names;
    const char* const texts[] = { "Velocity", "Random 1", "Random 2", "Accent" };
    for (int i = 0; i < 4; ++i)
    {
        sourceItems[(size_t) i] =
            std::make_unique<DdItem> (names->identifiers[i], names->labelOf (i + 1), juce::Colour (0xffd0d0d0), services);
        addAndMakeVisible (*sourceItems[(size_t) i]);
        setUpPanelLabel (sourceLabels[i], texts[i], juce::Colour (0xffb0b0b0), 0.8f, "Medium", juce::Justification::centredLeft, *this);
        sourceLabels[i].setLookAndFeel (&look.get());
    }
}

void TrkModSrcPanel::resized()
{
    const float w = (float) juce::jmax (getWidth() - 1, 0), h = (float) juce::jmax (getHeight() - 1, 0);
    const float ix = 0.06f * w, iy = 0.1f * h, iw = w - 2.0f * ix, ih = h - 2.0f * iy;
    // The column starts 38% into the inner width and takes a quarter of what remains; below a 9%
    // top margin the height is shared by four rows.
    const float cx = ix + 0.38f * iw, cw = 0.25f * (iw - 0.38f * iw);
    const float r = ih - 0.09f * ih, row = 0.25f * r, itemHeight = 0.7f * row;
    for (int i = 0; i < 4; ++i)
    {
        const float y = iy + 0.09f * ih + (float) i * row + 0.15f * row;
        // The drag item sits at the right of its column, at most 1.8 times as wide as high, and
        // the label gets the rest. With cw = 40 and itemHeight = 10 that is 18 for the item and 22
        // for the label.
        const float q = juce::jmin (cw, 1.8f * itemHeight);
        GridPages::setBoundsRounded (*sourceItems[(size_t) i], cx + cw - q, y, q, itemHeight);
        GridPages::setBoundsRounded (sourceLabels[i], cx, y, cw - q, itemHeight);
    }
}

//==================================================================================================
GridTrkModPanel::GridTrkModPanel (int track, juce::ValueTree root, MasterData* data, EditorServices* services)
    : trackIndex (juce::jlimit (0, MasterData::numGridTracks - 1, track)), trackSourcePage (services),
      lfoPage (trackIndex, root, data, services), twoDLfoPage (trackIndex, root, data, services),
      sahPage (trackIndex, root, data, services), envelopePage (trackIndex, root, services), stateRoot (root)
{
    addAndMakeVisible (background);
    const char* const names[] = { "track", "lfo", "2dlfo", "sah", "env" };
    juce::Component* const content[] = { &trackSourcePage, &lfoPage, &twoDLfoPage, &sahPage, &envelopePage };
    // The final false keeps ownership of the pages with this panel, whose members they are.
    for (int i = 0; i < ModBgPanel::numTabs; ++i)
        pages.addTab (names[i], juce::Colours::transparentBlack, content[i], false);
    addAndMakeVisible (pages);

    // The stored tab shows at once; the strip's timer then shows its button.
    const int tab = storedTab();
    background.currentIndex = tab;
    background.tabButtons[tab].setToggleState (true, juce::dontSendNotification);
    pages.setCurrentTabIndex (tab);
}

GridTrkModPanel::~GridTrkModPanel()
{
    background.stopTimer (0);
    pages.clearTabs();
}

int GridTrkModPanel::storedTab() const
{
    const auto settings = GridPages::trackSettings (stateRoot, trackIndex);
    // A missing property or an invalid tree gives 0, and a stored 7 gives 4, so the result can
    // index the tabs directly.
    return juce::jlimit (0, ModBgPanel::numTabs - 1, (int) settings.getProperty (StateKeys::Grid::modulationTab, 0));
}

void GridTrkModPanel::setStateTree (juce::ValueTree root)
{
    // Must come first: storedTab at the end reads the new root. The tab is then applied by a
    // direct call, not a posted command, so it is in place on return.
    stateRoot = root;
    lfoPage.setStateTree (root);
    twoDLfoPage.setStateTree (root);
    sahPage.setStateTree (root);
    envelopePage.setStateTree (root);
    handleCommandMessage (firstTabCommand + storedTab());
}

void GridTrkModPanel::showTab (int tab)
{
    pages.setCurrentTabIndex (tab);
    auto settings = GridPages::trackSettings (stateRoot, trackIndex);
    // Without a settings node the page still turns, but the choice is not kept. The write bypasses
    // undo.
    if (settings.isValid())
        settings.setProperty (StateKeys::Grid::modulationTab, tab, nullptr);
}

void GridTrkModPanel::syncModTab()
{
    showTab (juce::jlimit (0, ModBgPanel::numTabs - 1, background.currentIndex));
}

void GridTrkModPanel::handleCommandMessage (int commandId)
{
    // Command 1003 gives tab 3 and 1009 gives 4; ids below 1000 give 0.
    const int tab = juce::jlimit (0, ModBgPanel::numTabs - 1, commandId - firstTabCommand);
    background.currentIndex = tab;
    background.tabButtons[tab].setToggleState (true, juce::dontSendNotification);
    // Called directly because the bounds have not changed, so setBounds would not redraw the
    // outline for the new index.
    background.resized();
    showTab (tab);
}

void GridTrkModPanel::resized()
{
    background.setBounds (getLocalBounds());
    const float w = (float) juce::jmax (getWidth() - 1, 0), h = (float) juce::jmax (getHeight() - 1, 0);
    // The 0.165 strip share has to match the one in ModBgPanel::resized, or the pages would
    // overlap the tabs or leave a gap. With h = 200 the strip is 33, the content 167 and the
    // margin about 2.5.
    const float s = 0.165f * h, c = h - s, m = juce::jmax (0.015f * c, 1.0f);
    if (pages.getTabBarDepth() != 0)
        pages.setTabBarDepth (0);
    GridPages::setBoundsRounded (pages, 0.5f + m, s + 0.5f + m, w - 2.0f * m, c - 2.0f * m);
}

//==================================================================================================
GridModeModMainPanel::GridModeModMainPanel (juce::ValueTree root, MasterData* data, EditorServices* services)
{
    for (int t = 0; t < numTracks; ++t)
    {
        trackPanels[(size_t) t] = std::make_unique<GridTrkModPanel> (t, root, data, services);
        pages.addTab ("track " + juce::String (t + 1), juce::Colours::transparentBlack, trackPanels[(size_t) t].get(), false);
    }
    addAndMakeVisible (pages);
}

GridModeModMainPanel::~GridModeModMainPanel()
{
    pages.clearTabs();
}

void GridModeModMainPanel::setStateTree (juce::ValueTree root)
{
    // Hidden tracks are bound again too, since each panel keeps its own copy of the root.
    for (auto& p : trackPanels)
        p->setStateTree (root);
}

void GridModeModMainPanel::setCurrentTrack (int track)
{
    pages.setCurrentTabIndex (juce::jlimit (0, numTracks - 1, track));
}

void GridModeModMainPanel::postToCurrentPage (int tab)
{
    // The command arrives later, at the page that was current when it was posted, so
    // setCurrentTrack has to be called before this.
    if (auto* page = pages.getCurrentContentComponent())
        page->postCommandMessage (GridTrkModPanel::firstTabCommand + tab);
}

void GridModeModMainPanel::resized()
{
    if (pages.getTabBarDepth() != 0)
        pages.setTabBarDepth (0);
    pages.setBounds (getLocalBounds());
}
