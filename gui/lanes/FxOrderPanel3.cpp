/*
 * Shows a track's effects as draggable tiles and saves their order as text. refresh() works out
 * the property key, reads the order from the step-mode child and hands it to the toolbar, which
 * has the factory make the tiles. A drop, or a drag leaving the strip, starts a short timer on the
 * owning editor; in FxOrderPanel3 its callback writes the toolbar's text back under the key
 * refresh() stored, so setStateTree() has to come before any write.
 */
#include "gui/lanes/FxOrderPanel3.h"

#include "model/StateKeys.h"

//==================================================================================================
void ZvDraggableToolbar::resized()
{
    // False places the tiles at once; a resize should not set them gliding.
    updateAllItemPositions (false);
}

void ZvDraggableToolbar::itemDropped (const SourceDetails& details)
{
    juce::Toolbar::itemDropped (details);
    scheduleOrderSync();
}

void ZvDraggableToolbar::itemDragExit (const SourceDetails&)
{
    // The base takes a tile dragged off the toolbar out of it; here it stays, so no effect is
    // lost by dragging it away.
    updateAllItemPositions (true);
    // The drag may already have moved the tile among its neighbours before it left, so the order
    // is saved here as on a drop.
    scheduleOrderSync();
}

void ZvDraggableToolbar::setUpAsOrderStrip (juce::Component& owner)
{
    setColour (juce::Toolbar::backgroundColourId, juce::Colour (0));
    owner.addAndMakeVisible (*this);
    // Editing mode is what makes a toolbar's items draggable instead of clickable.
    setEditingActive (true);
    setVertical (true);
    setStyle (juce::Toolbar::textOnly);
}

void ZvDraggableToolbar::showOrder (juce::ToolbarItemFactory& factory, juce::String text, const juce::String& fallback)
{
    if (text.startsWith ("TB:"))
    {
        juce::StringArray tokens;
        tokens.addTokens (text.substring (3), false);
        tokens.removeEmptyStrings();
        if (tokens.size() > maximumTiles)
        {
            // The second argument is a count, not an end index; removeRange clips it to what is
            // left. With 20 tokens, those at 16 to 19 go and the first 16 stay.
            tokens.removeRange (maximumTiles, tokens.size());
            text = "TB:" + tokens.joinIntoString (" ");
        }
    }
    // restoreFromString refuses a text without the "TB:" prefix before it clears anything, so
    // tiles already shown survive a refusal.
    if (! restoreFromString (factory, text) && getNumItems() == 0)
        restoreFromString (factory, fallback);
}

void ZvDraggableToolbar::scheduleOrderSync()
{
    // Starting a timer that is already running restarts its interval, so in the panel's case
    // several moves within 50 ms end in a single write.
    if (auto* editor = findParentComponentOfClass<FxOrderSyncTarget>())
        editor->scheduleOrderSync (50);
    else if (auto* owner = findParentComponentOfClass<FxOrderPanel3>())
        owner->startTimer (FxOrderPanel3::syncTimer, 50);
}

//==================================================================================================
FxOrderPanel3::DemoToolbarItemFactory::CustomToolbarButton::CustomToolbarButton (int id, const juce::String& label)
    : juce::ToolbarItemComponent (id, label, true)
{
    setLookAndFeel (&look.get());
    getProperties().set ("id", id);
    getProperties().set ("fontsize", 0.9);
    getProperties().set ("outlinecolor", juce::Colour (0xffd0d0d0).toString());
    // The top byte is alpha: 0x00e0e0e0 is fully transparent, so the button colour is invisible
    // until handleCommandMessage() replaces it.
    setColour (juce::TextButton::buttonColourId, juce::Colour (0x00e0e0e0));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (0x00e0e0e0));
    setColour (juce::TextButton::textColourOffId, juce::Colour (0xffe0e0e0));
    setColour (juce::TextButton::textColourOnId, juce::Colour (0xffd0d0d0));
    setColour (juce::Toolbar::buttonMouseDownBackgroundColourId, juce::Colour (0));
    setColour (juce::Toolbar::buttonMouseOverBackgroundColourId, juce::Colour (0));
    setColour (juce::Toolbar::backgroundColourId, juce::Colour (0));
    setTooltip ("You can change the FX order by dragging");
}

FxOrderPanel3::DemoToolbarItemFactory::CustomToolbarButton::~CustomToolbarButton()
{
    // The look is a member and is released after this body, so the component must let go of it
    // first.
    setLookAndFeel (nullptr);
}

bool FxOrderPanel3::DemoToolbarItemFactory::CustomToolbarButton::getToolbarItemSizes (int, bool, int& preferred, int& minimum, int& maximum)
{
    // These run along the toolbar, so in the vertical strip they are tile heights.
    preferred = 100;
    minimum = 20;
    maximum = 500;
    return true;
}

void FxOrderPanel3::DemoToolbarItemFactory::CustomToolbarButton::handleCommandMessage (int)
{
    // The command id is ignored: any command message makes the button colour opaque.
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xffd7d7d7));
    repaint();
}

juce::String FxOrderPanel3::DemoToolbarItemFactory::textOf (int itemId)
{
    static const char* const texts[] = { "TILT", "COMP", "LOFI", "DRIVE" };
    // Ids start at 1 and the array at 0: id 3 gives texts[2], "LOFI". Saved orders hold these ids,
    // so reordering the array would relabel them.
    return itemId >= 1 && itemId <= 4 ? juce::String (texts[itemId - 1]) : juce::String ("----");
}

//==================================================================================================
void FxOrderTileFactory::getAllToolbarItemIds (juce::Array<int>& ids)
{
    for (int id : { 1, 2, 3, 4, (int) separatorBarId, (int) spacerId, (int) flexibleSpacerId })
        ids.add (id);
}

void FxOrderTileFactory::getDefaultItemSet (juce::Array<int>& ids)
{
    for (int id : { 1, 2, 3, 4 })
        ids.add (id);
}

juce::ToolbarItemComponent* FxOrderTileFactory::createItem (int itemId)
{
    using Tiles = FxOrderPanel3::DemoToolbarItemFactory;
    // The toolbar makes its own spacers, and an unknown id from a saved text still gets a tile,
    // labelled "----". The caller takes ownership.
    auto* tile = new Tiles::CustomToolbarButton (itemId, Tiles::textOf (itemId));
    tile->addListener (&tileListener);
    return tile;
}

//==================================================================================================
FxOrderPanel3::FxOrderPanel3 (int trackIndex) : track (juce::jlimit (0, 15, trackIndex))
{
    toolbar.setUpAsOrderStrip (*this);
}

FxOrderPanel3::~FxOrderPanel3()
{
    stopTimer (syncTimer);
}

void FxOrderPanel3::setStateTree (juce::ValueTree tree)
{
    // A ValueTree is a handle to shared data, so the later write reaches the caller's tree.
    stateTree = tree;
    refresh();
}

void FxOrderPanel3::refresh()
{
    propertyKey = StateKeys::UnitFx::trackOrder (track);
    // An invalid tree yields an invalid child, and refresh() then shows the default order.
    const auto step = stateTree.getChildWithName (StateKeys::Node::stepMode);
    const auto& fallback = StateKeys::UnitFx::orderDefault;
    toolbar.showOrder (factory, step.isValid() ? step.getProperty (propertyKey, fallback).toString() : fallback, fallback);
}

void FxOrderPanel3::resized()
{
    // Leaves 1 pixel at the sides and 2 above and below; a panel smaller than that gives size 0,
    // not a negative one.
    toolbar.setBounds (1, 2, juce::jmax (getWidth() - 2, 0), juce::jmax (getHeight() - 4, 0));
}

void FxOrderPanel3::timerCallback (int timerId)
{
    if (timerId != syncTimer)
        return;
    // JUCE timers repeat, so stopping here makes this a single write per request.
    stopTimer (syncTimer);
    auto step = stateTree.getChildWithName (StateKeys::Node::stepMode);
    if (step.isValid())
        step.setProperty (propertyKey, toolbar.toString(), nullptr);
}
