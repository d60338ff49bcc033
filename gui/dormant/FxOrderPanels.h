#pragma once

// The effect-order editors of a grid track: FxOrderPanel2, the step track's order strip as the
// grid track's (the same draggable toolbar and tiles, the order kept in the track's settings
// node), and FxOrderPanel, the same order as a list whose rows are dragged above or below one
// another. The editor builds neither in this edition. Message thread only.

#include "gui/lanes/FxOrderPanel3.h"
#include "gui/kit/ZvKit.h"

#include <memory>

//==================================================================================================
/** The grid track's order strip. The order is kept as the toolbar's text ("TB:" and the tile ids
    top to bottom) in "gridtree" > "gridtrksettingtree" > "trktree" + (track + 1), property
    "fxorder" (StateKeys::Grid::effectOrder); a drop on the toolbar writes it 50 ms later. Without
    that node the strip shows the default order and writes nothing. */
class FxOrderPanel2 : public juce::Component, public juce::Button::Listener, public juce::MultiTimer, public FxOrderSyncTarget
{
public:
    /** The tiles of the strip: those of the step track's strip, listened to by this editor. */
    class ItemFactory : public FxOrderTileFactory
    {
    public:
        explicit ItemFactory (FxOrderPanel2& owner) : FxOrderTileFactory (owner), ownerPanel (owner) {}

        FxOrderPanel2& ownerPanel;
    };

    /** The strip of grid track `track` (0..15) over the state root (may be invalid). */
    explicit FxOrderPanel2 (int track, juce::ValueTree root = {});
    ~FxOrderPanel2() override;

    void setStateTree (juce::ValueTree root);
    /** Shows the stored order (a text that is no toolbar text leaves the tiles as they are). */
    void refresh();
    /** The track's settings node (invalid without one). */
    juce::ValueTree settingsNode() const;

    /** Lets the tiles blink for `durationMs`, then leaves the toolbar's editing state. */
    void startBlinking (int durationMs);

    void resized() override;
    void buttonClicked (juce::Button*) override {}
    void timerCallback (int timerId) override;
    void scheduleOrderSync (int delayMs) override { startTimer (syncTimer, delayMs); }

    /** Timers: the order write, the blink, the end of editing, one that only stops. */
    enum TimerId
    {
        syncTimer = 0,
        blinkTimer = 1,
        endEditTimer = 2,
        idleTimer = 3
    };
    static constexpr int maximumTiles = FxOrderPanel3::maximumTiles;

    const int track;
    ZvDraggableToolbar toolbar;
    ItemFactory factory { *this };
    juce::Colour blinkColour { 0xff686868 };
    float baseStep = 0.1f, level = 1.0f, currentStep = 0.1f;
    juce::ValueTree stateRoot;
    juce::Identifier propertyKey;
    /** Whether the toolbar is in its editing state (from construction until a blink ends it). */
    bool editing = true;
};

//==================================================================================================
/** The items of a list whose rows can be moved before or after one another. */
class DraggableListBoxItemData
{
public:
    virtual ~DraggableListBoxItemData() = default;
    virtual int getNumItems() = 0;
    virtual void paintContents (int row, juce::Graphics&, juce::Rectangle<int> bounds) = 0;
    virtual void moveBefore (int indexOfItemToMove, int indexOfItemToPlaceBefore) = 0;
    virtual void moveAfter (int indexOfItemToMove, int indexOfItemToPlaceAfter) = 0;
    virtual void deleteItem (int) {}
    virtual void addItemAtEnd() {}
};

/** One row: draws its item, and is dragged onto another row to move its item there. */
class DraggableListBoxItem : public juce::Component, public juce::DragAndDropTarget
{
public:
    static inline const juce::String dragDescription { "DraggableListBoxItem" };

    DraggableListBoxItem (int row, DraggableListBoxItemData&, juce::ListBox&);

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;

    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragMove (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    /** Moves the dragged row before this one (pointer in the upper half) or after it. The list
        then rebuilds its rows, this one among them. */
    void itemDropped (const SourceDetails&) override;

    const int row;
    DraggableListBoxItemData& items;
    juce::ListBox& listBox;
    juce::MouseCursor savedCursor;
    bool insertAfter = false, insertBefore = false;

protected:
    void paintRow (juce::Graphics&);
};

/** The same row with a paint of its own (the same drawing) and no layout of its own. */
class MyListComponent : public DraggableListBoxItem
{
public:
    using DraggableListBoxItem::DraggableListBoxItem;
    void paint (juce::Graphics& g) override { paintRow (g); }
    void resized() override {}
};

/** The grid track's order as a list of four rows ("TILT", "COMP", "LOFI", "DRIVE" as first
    shown), dragged above or below one another. The editor is its rows' drag container. */
class FxOrderPanel : public ZvGuiBase, public juce::DragAndDropContainer
{
public:
    /** The item list: owned names, in the order shown. */
    class ItemList : public DraggableListBoxItemData
    {
    public:
        int getNumItems() override { return names.size(); }
        void paintContents (int row, juce::Graphics&, juce::Rectangle<int> bounds) override;
        void moveBefore (int indexOfItemToMove, int indexOfItemToPlaceBefore) override;
        void moveAfter (int indexOfItemToMove, int indexOfItemToPlaceAfter) override;

        juce::StringArray names;
    };

    /** Makes a row component for each row of the list. */
    class RowModel : public juce::ListBoxModel
    {
    public:
        RowModel (ItemList& list, juce::ListBox& box) : items (list), listBox (box) {}
        int getNumRows() override { return items.getNumItems(); }
        void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
        juce::Component* refreshComponentForRow (int row, bool selected, juce::Component* existing) override;

        ItemList& items;
        juce::ListBox& listBox;
        /** Set while the editor goes: every row is removed. */
        bool closing = false;
    };

    FxOrderPanel();
    ~FxOrderPanel() override;

    void resized() override;

    juce::TextButton button;
    juce::ListBox listBox;
    ItemList items;
    int rowHeight = 1;
    RowModel model { items, listBox };
};
