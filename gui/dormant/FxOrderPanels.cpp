/*
 * Edits an effect order in two ways: as a toolbar strip tied to the state tree, and as a list of
 * draggable rows that keeps its order in memory. The strip reads the tree in refresh and writes it
 * back from a delayed timer, which takes the toolbar's text at the moment it fires. In the list, a
 * row starts the drag, the row under the pointer shows the insertion mark, and the drop reorders
 * the shared item data before the list box is told to refresh. Row components are then made anew,
 * because each keeps a fixed index.
 */
#include "gui/dormant/FxOrderPanels.h"

#include "gui/dormant/GridPageKit.h"
#include "model/StateKeys.h"

//==================================================================================================
FxOrderPanel2::FxOrderPanel2 (int trackIndex, juce::ValueTree root)
    : track (juce::jlimit (0, GridSeqData::numTracks - 1, trackIndex)), propertyKey (StateKeys::Grid::effectOrder)
{
    // The toolbar is set up before setStateTree, which at once fills it through refresh.
    toolbar.setUpAsOrderStrip (*this);
    setStateTree (root);
}

FxOrderPanel2::~FxOrderPanel2()
{
    // The loop relies on the timer ids being consecutive. An order write still waiting on
    // syncTimer is dropped.
    for (int id = syncTimer; id <= idleTimer; ++id)
        stopTimer (id);
}

juce::ValueTree FxOrderPanel2::settingsNode() const
{
    // Looked up on each call, so a replaced root or a node added later is picked up.
    return GridPages::trackSettings (stateRoot, track);
}

void FxOrderPanel2::setStateTree (juce::ValueTree root)
{
    stateRoot = root;
    refresh();
}

void FxOrderPanel2::refresh()
{
    const auto node = settingsNode();
    const auto& fallback = StateKeys::Grid::effectOrderDefault;
    // The default order stands in both for a missing node and for a node without the property.
    toolbar.showOrder (factory, node.isValid() ? node.getProperty (propertyKey, fallback).toString() : fallback, fallback);
}

void FxOrderPanel2::startBlinking (int durationMs)
{
    level = 1.0f;
    // The timer subtracts this step, so each blink starts downwards: the first tick takes level
    // from 1.0 to 0.9. A step left negative by an earlier blink would go up instead.
    currentStep = baseStep;
    startTimer (blinkTimer, 40);
    // A duration of zero or less becomes 1 ms. A second call while blinking restarts both timers.
    startTimer (endEditTimer, juce::jmax (1, durationMs));
}

void FxOrderPanel2::resized()
{
    toolbar.setBounds (1, 2, juce::jmax (getWidth() - 2, 0), juce::jmax (getHeight() - 4, 0));
}

void FxOrderPanel2::timerCallback (int timerId)
{
    switch (timerId)
    {
        case syncTimer:
        {
            // JUCE timers repeat until stopped, so this one stops itself to write once per
            // request. The null argument keeps the write out of any undo history.
            stopTimer (syncTimer);
            auto node = settingsNode();
            if (node.isValid())
                node.setProperty (propertyKey, toolbar.toString(), nullptr);
            break;
        }

        case blinkTimer:
            level -= currentStep;
            // Turning the sign at either end makes level swing between 0 and 1.
            if (level <= 0.0f || level >= 1.0f)
                currentStep = -currentStep;
            blinkColour = juce::Colour (0xffffffff);
            break;

        case endEditTimer:
            // Editing ends only if a blink was running, and only once, since the flag is never set
            // again here. The level and colour are reset in either case.
            if (isTimerRunning (blinkTimer))
            {
                stopTimer (blinkTimer);
                if (editing)
                {
                    toolbar.setEditingActive (false);
                    editing = false;
                }
            }
            stopTimer (endEditTimer);
            level = 1.0f;
            currentStep = baseStep;
            blinkColour = juce::Colour (0xff686868);
            break;

        case idleTimer: stopTimer (idleTimer); break;

        default: break;
    }
}

//==================================================================================================
DraggableListBoxItem::DraggableListBoxItem (int rowIndex, DraggableListBoxItemData& data, juce::ListBox& box)
    : row (rowIndex), items (data), listBox (box)
{}

void DraggableListBoxItem::paintRow (juce::Graphics& g)
{
    items.paintContents (row, g, getLocalBounds());
    g.setColour (juce::Colour (0xfffff352));
    // The mark spans the middle 90 percent of the row and is at most one pixel high: in a row 100
    // wide it runs from 5 to 95.
    const float w = (float) getWidth(), h = (float) getHeight();
    if (insertAfter)
        g.fillRect (0.05f * w, h - juce::jmin (h, 1.0f), 0.9f * w, juce::jmin (h, 1.0f));
    if (insertBefore)
        g.fillRect (0.05f * w, 0.0f, 0.9f * w, juce::jmin (h, 1.0f));
}

void DraggableListBoxItem::paint (juce::Graphics& g)
{
    paintRow (g);
}

void DraggableListBoxItem::mouseEnter (const juce::MouseEvent&)
{
    savedCursor = getMouseCursor();
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

void DraggableListBoxItem::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (savedCursor);
}

void DraggableListBoxItem::mouseDrag (const juce::MouseEvent&)
{
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        if (! container->isDragAndDropActive())
            container->startDragging (dragDescription, this, juce::ScaledImage(), false);
}

bool DraggableListBoxItem::isInterestedInDragSource (const SourceDetails& details)
{
    return details.description.toString() == dragDescription;
}

void DraggableListBoxItem::itemDragEnter (const SourceDetails& details)
{
    itemDragMove (details);
}

void DraggableListBoxItem::itemDragMove (const SourceDetails& details)
{
    // Just one of the two marks is set: in a row 24 high, y = 11 marks the top edge and y = 12 the
    // bottom.
    insertBefore = details.localPosition.y < getHeight() / 2;
    insertAfter = ! insertBefore;
    repaint();
}

void DraggableListBoxItem::itemDragExit (const SourceDetails&)
{
    insertBefore = insertAfter = false;
    repaint();
}

void DraggableListBoxItem::itemDropped (const SourceDetails& details)
{
    insertBefore = insertAfter = false;
    repaint();
    // The source is null when the dragged component has been deleted meanwhile or is not a row;
    // the list then stays unchanged.
    auto* source = dynamic_cast<DraggableListBoxItem*> (details.sourceComponent.get());
    if (source == nullptr)
        return;
    if (details.localPosition.y < getHeight() / 2)
        items.moveBefore (source->row, row);
    else
        items.moveAfter (source->row, row);
    // The list rebuilds its rows, this one among them: nothing of this row is touched after.
    listBox.updateContent();
}

//==================================================================================================
void FxOrderPanel::ItemList::paintContents (int row, juce::Graphics& g, juce::Rectangle<int> bounds)
{
    const auto b = bounds.toFloat();
    g.setColour (juce::Colour (0xff606060));
    g.fillRect (b.getX() + 0.5f - 0.25f, b.getY() + 0.5f, 0.5f, b.getHeight() - 1.0f);
    g.fillRect (b.getRight() - 0.5f - 0.25f, b.getY() + 0.5f, 0.5f, b.getHeight() - 1.0f);
    // The side lines are drawn even for a row without an item; only the text needs a valid index.
    if (! juce::isPositiveAndBelow (row, names.size()))
        return;
    juce::Font font (ZvCLAF_Base::getEmbeddedTypefaceBold());
    font.setHeight (juce::jlimit (0.1f, 10000.0f, (b.getHeight() - 1.0f) * 0.6f));
    g.setFont (font);
    g.setColour (juce::Colour (0xffd0d0d0));
    g.drawText (names[row], bounds, juce::Justification::centred, true);
}

void FxOrderPanel::ItemList::moveBefore (int from, int before)
{
    if (! juce::isPositiveAndBelow (from, names.size()) || ! juce::isPositiveAndBelow (before, names.size()) || from == before)
        return;
    // StringArray::move counts the target after the item is taken out, so moving down needs one
    // less. Moving 0 before 2 gives index 1: COMP, TILT, LOFI, DRIVE.
    names.move (from, from < before ? before - 1 : before);
}

void FxOrderPanel::ItemList::moveAfter (int from, int after)
{
    if (! juce::isPositiveAndBelow (from, names.size()) || ! juce::isPositiveAndBelow (after, names.size()) || from == after)
        return;
    // Taking the item out shifts the target up when moving down, so its old index is already the
    // place after it. Moving 0 after 2 gives COMP, LOFI, TILT, DRIVE.
    names.move (from, from < after ? after : after + 1);
}

// The list box hands over the old component, which has to be returned or deleted here, and owns
// the one it gets back. A valid row gets a new component each time, since its index is const.
juce::Component* FxOrderPanel::RowModel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    if (! closing && row < items.getNumItems())
    {
        delete existing;
        return new DraggableListBoxItem (row, items, listBox);
    }
    if (! closing && dynamic_cast<DraggableListBoxItem*> (existing) != nullptr)
        return existing;
    delete existing;
    return nullptr;
}

FxOrderPanel::FxOrderPanel()
{
    // The names are filled in before setModel, which makes the list ask for its row count.
    items.names = { "TILT", "COMP", "LOFI", "DRIVE" };
    button.setButtonText ("FX ORDER");
    addChildComponent (button);
    listBox.setColour (juce::ListBox::backgroundColourId, juce::Colour (0));
    listBox.setColour (juce::ListBox::outlineColourId, juce::Colour (0));
    listBox.setModel (&model);
    listBox.setOutlineThickness (0);
    addAndMakeVisible (listBox);
}

FxOrderPanel::~FxOrderPanel()
{
    // The rows go before the list box and its model.
    model.closing = true;
    // With closing set, the model deletes each row component it is handed and returns null.
    listBox.updateContent();
    // The model is declared after the list box and so destroyed before it; the list must not keep
    // the pointer.
    listBox.setModel (nullptr);
}

void FxOrderPanel::resized()
{
    const float W = (float) getWidth(), H = (float) getHeight();
    // Four rows of 24 percent fill the list's 96 percent: at H = 100 rows are 24 high and the list
    // covers 2 to 98. The minimum of 1 keeps the row height above zero in a panel without height.
    rowHeight = juce::jmax (1, (int) (H * 0.24f));
    listBox.setRowHeight (rowHeight);
    listBox.getViewport()->setSingleStepSizes (20, rowHeight);
    listBox.setBounds (1, juce::roundToInt ((H - 0.96f * H) * 0.5f), juce::roundToInt (juce::jmax (W - 2.0f, 0.0f)), (int) (0.96f * H));
}
