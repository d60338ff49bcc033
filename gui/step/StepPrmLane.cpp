/*
 * Lets the user pick a track tab and a lane, shows the matching lane page and stores both choices
 * in the step tree. A tab change moves a hidden slider, whose async update calls the step page's
 * selectTrack; that posts commands back here, and the lane list then re-reads its stored kind and
 * shows the lane. Lanes are numbered in two ways: kind 12 is "Main" at item and page 0, and kind n
 * from 0 up sits at item and page n + 1. The lane list and the lane area each hold a tab row bound
 * to the same page key. The tree has to be set before anything is read or stored, and the methods
 * that need it return early without it.
 */
#include "gui/step/StepPrmLane.h"

#include "core/EditorCommands.h"
#include "gui/step/StepModeMainPanel.h"
#include "model/StateKeys.h"
#include "model/TreeRead.h"

namespace step_prm_lane
{
const juce::Identifier& stepTreeType = StateKeys::Node::stepMode;
const juce::Identifier& pageKey = StateKeys::Track::page;
const juce::Identifier cornerKey ("corner"), scaleKey ("scale"), textposKey ("textpos"), prmindexKey ("prmindex"),
    istextdispKey ("istextdisp"), curvefactorKey ("curvefactor"), svgnameKey ("svgname"), outlinecolorKey ("outlinecolor");

/** The key of the selected lane kind of one step unit. */
static juce::Identifier selectionKey (int unit)
{
    return StateKeys::Track::laneKind (unit);
}

// Clamps a negative width or height to 0, so callers can subtract margins from a small window
// without checking; x and y are used as given.
static void place (juce::Component& c, int x, int y, int w, int h)
{
    c.setBounds (x, y, juce::jmax (w, 0), juce::jmax (h, 0));
}
}

//==================================================================================================
CenterTabButton::CenterTabButton()
{
    using B = juce::Button;
    const int edges[] = { B::ConnectedOnRight | B::ConnectedOnBottom, B::ConnectedOnLeft | B::ConnectedOnRight | B::ConnectedOnBottom,
                          B::ConnectedOnLeft | B::ConnectedOnBottom };
    for (int i = 0; i < (int) tabButtons.size(); ++i)
    {
        auto& b = tabButtons[(size_t) i];
        ZvLanePieces::setUpTabButton (b, juce::String (i), *look, *this);
        b.addListener (this);
        b.onColourBase = palette->buttonOn;
        b.onFadeAmount = 0.2f;
        b.offColourBase = palette->buttonOff;
        b.offFadeAmount = 0.09f;
        // Tab 0 takes the left-end pattern, tab 5 the right-end one and tabs 1 to 4 the middle
        // one, so that the row joins up as a single strip.
        b.setConnectedEdges (edges[i == 0 ? 0 : (i == 5 ? 2 : 1)]);
        b.setTooltip (i == 0 ? juce::String ("Step FX panel") : "Edits parameters of sampler Track " + juce::String (i));
    }
    pageSlider.setName ("Bank");
    pageSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    pageSlider.setTextBoxStyle (juce::Slider::NoTextBox, true, 20, 20);
    // No interval is given, so the slider can hold fractions; readers cast to int, and 2.7 counts
    // as tab 2.
    pageSlider.setRange (0.0, 5.0);
    pageSlider.addListener (this);
}

// Cancels the pending update and leaves the listener lists before the members go, so that no late
// callback reaches a half-destroyed row. The buttons let go of their look for the same reason.
CenterTabButton::~CenterTabButton()
{
    cancelPendingUpdate();
    pageSlider.removeListener (this);
    pageSlider.getValueObject().removeListener (this);
    for (auto& b : tabButtons)
        b.setLookAndFeel (nullptr);
}

// The first tab is 18 wide and the others 17, so tab 5 starts at 18 + 17 * 4 = 86 and the row ends
// at 103.
void CenterTabButton::resized()
{
    const int h = juce::jmax (getHeight() - 2, 0);
    tabButtons[0].setBounds (0, 1, 18, h);
    for (int n = 1; n < 6; ++n)
        tabButtons[(size_t) n].setBounds (18 + 17 * (n - 1), 1, 17, h);
}

// Without a step tree the slider keeps its present value and binding, and the row shows that
// value.
void CenterTabButton::attachToTree (juce::ValueTree root)
{
    // Binding to a (restored) tree is no page change: the row listens again once bound, so that
    // the tree a host gave is read back as given.
    pageSlider.getValueObject().removeListener (this);
    auto tree = root.getChildWithName (step_prm_lane::stepTreeType);
    if (tree.isValid())
        StepBinding::bindSlider (tree, step_prm_lane::pageKey, 0.0, { 0.0, 5.0, 0.0, 1.0 }, pageSlider);
    pageSlider.getValueObject().addListener (this);
    showTab ((int) pageSlider.getValue());
}

// dontSendNotification silences the slider's own listeners, but the listener on its Value still
// hears a real change, so this also ends in handleAsyncUpdate and selectTrack. The round trip
// stops because setting the same page again changes nothing: moving from tab 3 to 0 posts
// firstTab, which finds the slider at 0 already.
void CenterTabButton::setCurrentTab (int page)
{
    pageSlider.setValue (page, juce::dontSendNotification);
    showTab ((int) pageSlider.getValue());
}

// The clamp keeps the array index valid whatever the caller passes.
void CenterTabButton::showTab (int page)
{
    currentTab = juce::jlimit (0, 5, page);
    tabButtons[(size_t) currentTab].setToggleState (true, juce::dontSendNotification);
}

// Looks for the tab that is on instead of using the clicked button. Moving the slider stores the
// page through its binding and triggers the relay to the step page.
void CenterTabButton::buttonClicked (juce::Button*)
{
    for (int i = 0; i < (int) tabButtons.size(); ++i)
        if (tabButtons[(size_t) i].getToggleState())
        {
            pageSlider.setValue (i, juce::sendNotification);
            currentTab = i;
            return;
        }
}

// One move of the slider can arrive both here and in valueChanged; the async updater merges the
// two, so that the track is selected once.
void CenterTabButton::sliderValueChanged (juce::Slider*)
{
    triggerAsyncUpdate();
}

void CenterTabButton::valueChanged (juce::Value&)
{
    triggerAsyncUpdate();
}

void CenterTabButton::handleAsyncUpdate()
{
    const int page = (int) pageSlider.getValue();
    if (page == -1)
        return;
    for (int n = 0; n < (int) tabButtons.size(); ++n)
        tabButtons[(size_t) n].setToggleState (n == page, juce::dontSendNotification);
    currentTab = page;
    // Tab 0 becomes track -1, no track, and tab 3 becomes track 2. Passing true makes the step
    // page store the edit switches as well.
    if (auto* stepPage = findParentComponentOfClass<StepMode_MainPanel>())
        stepPage->selectTrack (page - 1, true);
}

//==================================================================================================
PrmItem::PrmItem (const juce::String& name, int laneKind, StepPrmLane_LaneAddPanel&) : kind (laneKind)
{
    using namespace step_prm_lane;

    addAndMakeVisible (nameButton);
    nameButton.setButtonText (name);
    nameButton.setLookAndFeel (&nameLook.get());
    nameButton.setClickingTogglesState (true);
    auto& names = nameButton.getProperties();
    names.set (ZvStyle::fontsizeKey, 0.83);
    names.set (ZvStyle::fontfaceKey, "Medium");
    names.set (cornerKey, 1.0);
    names.set (textposKey, 1);
    names.set (prmindexKey, kind);
    nameButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffaaaaaa));
    nameButton.setColour (juce::TextButton::buttonColourId, palette->stepCell);
    nameButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff131414));
    nameButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xffb0b0b0));
    nameButton.onColourBase = juce::Colour (0xffaaaaaa);
    nameButton.onFadeAmount = 0.2f;
    nameButton.offColourBase = palette->stepCell;
    nameButton.offFadeAmount = 0.12f;
    nameButton.onClick = [this] { nameClicked(); };

    addAndMakeVisible (stepControlButton);
    stepControlButton.setLookAndFeel (&stpLook.get());
    stepControlButton.setClickingTogglesState (true);
    auto& stp = stepControlButton.getProperties();
    stp.set (ZvStyle::fontsizeKey, 0.65);
    stp.set (ZvStyle::fontfaceKey, "SemiBold");
    stp.set (istextdispKey, 1);
    stp.set (curvefactorKey, 2.0);
    stp.set (svgnameKey, "stp");
    stp.set (outlinecolorKey, "ff000000");
    // The off body is the step cell lifted to 0xff404141, the off text the button text lifted to 0xff767676.
    stepControlButton.setColour (juce::TextButton::buttonOnColourId, palette->buttonOn);
    stepControlButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff404141));
    stepControlButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff767676));
    stepControlButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff101112));
    stepControlButton.setButtonText ("stp");
    stepControlButton.onColourBase = palette->buttonOn;
    stepControlButton.onFadeAmount = 0.6f;
    stepControlButton.offColourBase = juce::Colour (0xff404141);
    stepControlButton.offFadeAmount = 0.1f;
    stepControlButton.setTooltip ("Step control on/off");
    stepControlButton.onClick = [this] { stepControlClicked(); };
}

PrmItem::~PrmItem()
{
    stopTimer (0);
    nameButton.setLookAndFeel (nullptr);
    stepControlButton.setLookAndFeel (nullptr);
}

// In a row 63 wide and 15 high, w starts at 60 and s is 17, so the switch sits at x = 44 and the
// name runs from 2 to 39. Kinds 11 and 12 give the switch no bounds, which keeps it out of sight,
// yet their names stop at the same x as the others.
void PrmItem::resized()
{
    int w = juce::jmax (getWidth() - 3, 0);
    const int s = juce::jmin (w, getHeight() + 2);
    w -= s;
    if (kind != 11 && kind != 12)
        stepControlButton.setBounds (w + 1, 0, s, getHeight());
    w = juce::jmax (w - 2, 0);
    nameButton.setBounds (2, 0, w - juce::jmin (w, 4), getHeight());
}

void PrmItem::setStateTree (juce::ValueTree root)
{
    // Kinds 0 to 10 have a stored switch under the letters A to K; kind 2 uses C.
    if (kind >= 0 && kind <= 10)
    {
        const auto key = StateKeys::Lane::stepControl (unit, (char) ('A' + kind));
        StepBinding::bindButton (root.getChildWithName (step_prm_lane::stepTreeType), key, false, stepControlButton);
        // From now on the name follows the switch, whoever moves it (a click, a restore, another panel).
        stepControlButton.onStateChange = [this] { showStepControlInName(); };
    }
    // Kind 11 has no bound switch, so its name takes the dim colour; kind 12 keeps the colour set
    // in the constructor.
    if (kind != 12)
        showStepControlInName();
}

// Changes the colour of an unselected name only; a selected one is drawn in textColourOnId.
void PrmItem::showStepControlInName()
{
    nameButton.setColour (juce::TextButton::textColourOffId, juce::Colour (stepControlButton.getToggleState() ? 0xffcccccc : 0xff6a6a6a));
}

// The button has already flipped itself when this runs. Being off therefore means that the
// selected name was clicked again: it is put back on and nothing else happens, so one name stays
// selected as in a radio group.
void PrmItem::nameClicked()
{
    if (! nameButton.getToggleState())
    {
        nameButton.setToggleState (true, juce::dontSendNotification);
        return;
    }
    if (auto* panel = findParentComponentOfClass<StepPrmLane_LaneAddPanel>())
        panel->onItemClicked (kind);
}

// Runs after the switch has flipped. Switching on selects the lane and brings its page to the
// front; switching off leaves the shown page alone and refreshes this lane's page in the
// background. The posted message tells the quick page about either change.
void PrmItem::stepControlClicked()
{
    auto* lanes = findParentComponentOfClass<StepMode_StepPrmLane>();
    if (lanes == nullptr)
        return;
    lanes->postCommandMessage (PanelCommands::stepControlChanged);
    if (stepControlButton.getToggleState())
    {
        lanes->laneAddPanel.selectItem (kind + 1);
        lanes->showLane (kind, true);
    }
    lanes->showLane (kind, false);
    if (kind != 12)
        showStepControlInName();
}

//==================================================================================================
const char* StepPrmLane_LaneAddPanel::itemName (int itemIndex)
{
    // Index 0 is "Main" and index n names kind n - 1, so the order has to match the pages and the
    // kinds; "Roll" is index 5 and kind 4. An index out of range gives an empty text.
    static const char* const names[numItems] = { "Main", "Level",  "Chance",  "Reverse",    "Play FX",     "Roll",    "Tune",
                                                 "Pan",  "Filter", "Amp Env", "Send Delay", "Send Reverb", "Track FX" };
    return juce::isPositiveAndBelow (itemIndex, numItems) ? names[itemIndex] : "";
}

StepPrmLane_LaneAddPanel::StepPrmLane_LaneAddPanel (MasterData* model) : masterData (model)
{
    addAndMakeVisible (tabRow);
    for (int i = 0; i < numItems; ++i)
    {
        items[(size_t) i] = std::make_unique<PrmItem> (itemName (i), itemKind (i), *this);
        addAndMakeVisible (*items[(size_t) i]);
    }

    addAndMakeVisible (closeButton);
    closeButton.setButtonText ("Close");
    closeButton.setLookAndFeel (&closeLook.get());
    auto& props = closeButton.getProperties();
    props.set (ZvStyle::fontsizeKey, 0.7);
    props.set (ZvStyle::fontfaceKey, "Medium");
    props.set (step_prm_lane::cornerKey, 2.0);
    props.set (step_prm_lane::scaleKey, 1.0);
    closeButton.setColour (juce::TextButton::buttonOnColourId, juce::Colours::transparentBlack);
    closeButton.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    closeButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffeeeeee));
    closeButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff909090));
    closeButton.onClick = [this]
    {
        // The same as selecting no track.
        if (auto* stepPage = findParentComponentOfClass<StepMode_MainPanel>())
            stepPage->sliceLane.switchEditOff();
        // The posted command moves the lane area's tab row to tab 0, and that change runs on to
        // selectTrack with -1.
        if (auto* lanes = findParentComponentOfClass<StepMode_StepPrmLane>())
            lanes->postCommandMessage (PanelCommands::firstTab);
    };
}

StepPrmLane_LaneAddPanel::~StepPrmLane_LaneAddPanel()
{
    stopTimer (0);
    closeButton.setLookAndFeel (nullptr);
}

// Rows are 17 apart and start at y = 9, so item 3 sits at y = 61 with a height of 15. Rows past
// the bottom shrink to nothing: at H = 100, row 5 keeps 4 px and row 6 gets 0. The loop stops
// before the last item, which gets no bounds here.
void StepPrmLane_LaneAddPanel::resized()
{
    const int W = getWidth(), H = getHeight();
    const int firstRow = 1 + juce::jmin (8, H - 2);
    for (int i = 0; i < numItems - 1; ++i)
    {
        const int top = firstRow + 17 * i;
        const int rowHeight = juce::jlimit (0, 17, H - top);
        step_prm_lane::place (*items[(size_t) i], 3, top + 1, W - 10, rowHeight - 2);
    }
}

// The tree is kept first because refresh reads the selection from it, and writes it back through
// the member as well.
void StepPrmLane_LaneAddPanel::setStateTree (juce::ValueTree root)
{
    stateTree = root;
    refresh();
    tabRow.attachToTree (root);
    for (auto& item : items)
        item->setStateTree (root);
}

// Null tells refresh that a stored kind matches no item.
PrmItem* StepPrmLane_LaneAddPanel::itemForKind (int kind)
{
    for (auto& item : items)
        if (item->kind == kind)
            return item.get();
    return nullptr;
}

void StepPrmLane_LaneAddPanel::refresh()
{
    auto tree = stateTree.getChildWithName (step_prm_lane::stepTreeType);
    if (! tree.isValid())
        return;
    int stored = TreeRead::varInt (tree, step_prm_lane::selectionKey (unit), StateKeys::Track::laneKindDefault);
    // A stored kind that names no lane would leave the lane area empty: it reads as "Main".
    if (itemForKind (stored) == nullptr)
        stored = 12;

    int last = -1;
    for (int i = 0; i < numItems; ++i)
    {
        const bool match = items[(size_t) i]->kind == stored;
        items[(size_t) i]->setSelected (match);
        if (match)
            last = i;
    }
    // Turns the item index back into a kind: 0 gives 12 and 4 gives 3. Every item was set above,
    // so exactly the matching one is on, as onItemClicked expects.
    onItemClicked (last == 0 ? 12 : last - 1);
}

// Selects and stores without showing the page; callers follow up with showLane. An index out of
// range leaves no item selected, and kind 0 is then stored.
void StepPrmLane_LaneAddPanel::selectItem (int itemIndex)
{
    for (auto& item : items)
        item->setSelected (false);
    if (juce::isPositiveAndBelow (itemIndex, numItems))
        items[(size_t) itemIndex]->setSelected (true);
    writeSelectedKind();
}

// Does not switch the clicked item on itself: the button has done that on a click, and refresh
// does it before calling. It has to be on by now, or writeSelectedKind would store 0.
void StepPrmLane_LaneAddPanel::onItemClicked (int kind)
{
    for (auto& item : items)
        if (item->kind != kind)
            item->setSelected (false);
    if (auto* lanes = findParentComponentOfClass<StepMode_StepPrmLane>())
        lanes->showLane (kind, true);
    writeSelectedKind();
}

int StepPrmLane_LaneAddPanel::getSelectedKind() const
{
    for (auto& item : items)
        if (item->isSelected())
            return item->kind;
    return 0;
}

// Stores one kind for all five units, so the lane choice stays the same when another track is
// selected. With nothing selected it stores 0. No undo manager is passed, so the choice cannot be
// undone.
void StepPrmLane_LaneAddPanel::writeSelectedKind()
{
    auto tree = stateTree.getChildWithName (step_prm_lane::stepTreeType);
    if (! tree.isValid())
        return;
    int kind = 0;
    for (auto& item : items)
        if (item->isSelected())
            kind = item->kind;
    // A missing key reads as 12 ("Main"): only a kind that differs from what a key reads is
    // written, so that showing a restored tree leaves the state a host reads back as it was.
    for (int u = 0; u < 5; ++u)
        if (TreeRead::varInt (tree, step_prm_lane::selectionKey (u), StateKeys::Track::laneKindDefault) != kind)
            tree.setProperty (step_prm_lane::selectionKey (u), kind, nullptr);
}

//==================================================================================================
StepMode_StepPrmLane::StepMode_StepPrmLane (MasterData* model, const LanePanelFactory& lanePanels)
    : laneAddPanel (model), masterData (model)
{
    // Added first so that it paints behind the lane list.
    columnBackground.setFill (palette->stepCell);
    addAndMakeVisible (columnBackground);
    addAndMakeVisible (laneAddPanel);
    addAndMakeVisible (pageTabRow);

    const auto clear = juce::Colours::transparentBlack;
    // Page 0 shows kind 12 and page p shows kind p - 1, the same order as the items of the lane
    // list. The tabbed component takes ownership of each released page, because the last argument
    // is true, and deletes it with its tab.
    lanePages.addTab ("1", clear, lanePanels.createLanePage (unit, 12, masterData).release(), true);
    for (int page = 1; page < numPages; ++page)
        lanePages.addTab (juce::String (page + 1), clear, lanePanels.createLanePage (unit, page - 1, masterData).release(), true);
    addAndMakeVisible (lanePages);

    // The first lane choice, once the editor has handed out its tree.
    startTimer (300);
}

StepMode_StepPrmLane::~StepMode_StepPrmLane()
{
    stopTimer();
    stateTree = {};
}

// Runs once, as the timer is stopped first. The first selected item decides the lane, and kind 0
// is shown if none is selected.
void StepMode_StepPrmLane::timerCallback()
{
    stopTimer();
    int kind = 0;
    for (auto& item : laneAddPanel.items)
        if (item->isSelected())
        {
            kind = item->kind;
            break;
        }
    showLane (kind, true);
}

// The pages take up to 928 px on the right and the lane list gets the rest. At W = 988, L is 60
// and the list is 58 wide; at 928 or less, L is 0 and the list collapses to no width.
void StepMode_StepPrmLane::resized()
{
    const int W = getWidth(), H = getHeight();
    const int right = juce::jmin (W, 928), L = W - right;
    step_prm_lane::place (laneAddPanel, 1, 2, L - 2, H - 4);
    // A depth of 0 hides the built-in tab bar; pages are switched by showLane instead.
    if (lanePages.getTabBarDepth() != 0)
        lanePages.setTabBarDepth (0);
    step_prm_lane::place (lanePages, L, 0, right, H);

    juce::Path backdrop;
    backdrop.addRoundedRectangle (0.0f, 1.0f, (float) juce::jmax (L - 4, 0), (float) juce::jmax (H - 2, 0), 1.0f, 1.0f, false, false, true,
                                  true);
    columnBackground.setPath (backdrop);
}

// The lane list goes first and may already switch pages while the pages are still on the old tree.
// The refresh it asks for is a posted message, so it arrives once the loops below have bound them
// to the new one.
void StepMode_StepPrmLane::setStateTree (juce::ValueTree root)
{
    stateTree = root;
    laneAddPanel.setStateTree (root);
    pageTabRow.attachToTree (root);
    for (int page = 1; page < numPages; ++page)
        if (auto* lane = pageAt (page))
            lane->setStateTree (root);
    if (auto* quick = pageAt (0))
        quick->setStateTree (root);
}

// With selectTab false the page is enabled and refreshed without coming to the front, which is how
// a switched-off step control updates its lane.
void StepMode_StepPrmLane::showLane (int kind, bool selectTab)
{
    const int page = pageForKind (kind);
    if (selectTab)
        lanePages.setCurrentTabIndex (page);
    if (auto* content = lanePages.getTabContentComponent (juce::jlimit (0, numPages, page)))
    {
        content->setEnabled (true);
        content->postCommandMessage (PanelCommands::refresh);
    }
}

// Meant for the kinds 0 to 11, whose item index is kind + 1: kind 3 selects item 4. "Main" is kind
// 12 but item 0, so this sum does not reach it.
void StepMode_StepPrmLane::selectLane (int kind)
{
    laneAddPanel.selectItem (kind + 1);
    showLane (kind, true);
}

void StepMode_StepPrmLane::applyLaneMenuAction (int pageIndex, int action)
{
    // The quick panel (page 0) has no lane menu.
    if (auto* lane = pageIndex > 0 ? pageAt (pageIndex) : nullptr)
        lane->applyLaneMenuAction (action);
}

// Null for an index without a page and for content that is not a LanePage, so callers have to test
// the result.
LanePage* StepMode_StepPrmLane::pageAt (int pageIndex) const
{
    return dynamic_cast<LanePage*> (lanePages.getTabContentComponent (pageIndex));
}

void StepMode_StepPrmLane::postToPage (int pageIndex, int commandId)
{
    if (auto* content = lanePages.getTabContentComponent (pageIndex))
        content->postCommandMessage (commandId);
}

// Handles the commands that the step page, the lane list and its items post. A refresh is passed
// on to the shown page alone; showLane refreshes a page when it comes to the front. Unknown ids
// are ignored.
void StepMode_StepPrmLane::handleCommandMessage (int commandId)
{
    switch (commandId)
    {
        case PanelCommands::refresh:
            if (auto* shown = lanePages.getCurrentContentComponent())
                shown->postCommandMessage (PanelCommands::refresh);
            break;
        case PanelCommands::shiftLeft:
        case PanelCommands::shiftRight:
            // The lanes whose steps carry more than a value row: reverse, play effects, roll (its
            // per-step menus rotate with the steps) and pan.
            for (int page : { 3, 4, 5, 7 })
                postToPage (page, commandId);
            break;
        case PanelCommands::laneListChanged: laneAddPanel.refresh(); break;
        // Tab 0 belongs to no track, so a unit's tab is one higher than its number.
        case PanelCommands::trackTabChanged: laneAddPanel.tabRow.setCurrentTab (unit + 1); break;
        case PanelCommands::stepControlChanged: postToPage (0, PanelCommands::stepControlChanged); break;
        // Moves the lane area's own row, not the lane list's; both are bound to the same page key.
        case PanelCommands::firstTab: pageTabRow.setCurrentTab (0); break;
        default: break;
    }
}
