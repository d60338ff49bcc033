#pragma once

// The effect-order strip of a step track: four labelled tiles (TILT, COMP, LOFI, DRIVE) in a
// vertical toolbar, reordered by dragging. The order is kept in "stepmodetree" as the toolbar's
// text form ("TB:" and the tile ids top to bottom); the data model turns it into the order the
// track's inserts run in. Message thread only.

#include "gui/kit/ZvControlLooks.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** An effect-order editor that keeps its toolbar's order somewhere else than a step track's key
    (the grid track's order editor): a toolbar's order sync goes to the nearest one among its
    parents first, and to the nearest FxOrderPanel3 only without one. */
class FxOrderSyncTarget
{
public:
    virtual ~FxOrderSyncTarget() = default;
    /** Starts the write of the toolbar's order, `delayMs` from now. */
    virtual void scheduleOrderSync (int delayMs) = 0;
};

/** A toolbar that is its own drag container and target, whose tiles stay on it when dragged off. */
class ZvDraggableToolbar : public juce::Toolbar
{
public:
    /** Tokens of an order text beyond these are not shown (a damaged text cannot fill the strip
        with tiles). */
    static constexpr int maximumTiles = 16;

    ZvDraggableToolbar() = default;
    /** A drag still in progress ends with the toolbar (its container). */
    ~ZvDraggableToolbar() override = default;

    /** Makes this the vertical, text-only order strip of `owner`, shown, its tiles draggable. */
    void setUpAsOrderStrip (juce::Component& owner);
    /** Shows an order text ("TB:" and the tile ids top to bottom; tokens beyond maximumTiles
        dropped). A text that is no toolbar text leaves the tiles as they are; a strip that has
        none yet shows `fallback` rather than nothing. */
    void showOrder (juce::ToolbarItemFactory&, juce::String text, const juce::String& fallback);

    void resized() override;
    void itemDropped (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;

private:
    /** Starts the owning editor's write of the order, 50 ms on: the nearest FxOrderSyncTarget's,
        else the nearest FxOrderPanel3's. */
    void scheduleOrderSync();
};

/** The tiles of an order strip: ids 1..4 (the four effects) and the toolbar's spacers, the four
    in their default order, each tile listened to by `tileListener`. */
class FxOrderTileFactory : public juce::ToolbarItemFactory
{
public:
    explicit FxOrderTileFactory (juce::Button::Listener& listener) : tileListener (listener) {}

    void getAllToolbarItemIds (juce::Array<int>& ids) override;
    void getDefaultItemSet (juce::Array<int>& ids) override;
    juce::ToolbarItemComponent* createItem (int itemId) override;

    juce::SharedResourcePointer<ZvCLAF_ToolbarButton> look;
    juce::Button::Listener& tileListener;
};

class FxOrderPanel3 : public juce::Component, public juce::Button::Listener, public juce::MultiTimer
{
public:
    class DemoToolbarItemFactory : public FxOrderTileFactory
    {
    public:
        explicit DemoToolbarItemFactory (FxOrderPanel3& owner) : FxOrderTileFactory (owner), ownerPanel (owner) {}

        class CustomToolbarButton : public juce::ToolbarItemComponent
        {
        public:
            CustomToolbarButton (int id, const juce::String& label);
            ~CustomToolbarButton() override;

            bool getToolbarItemSizes (int, bool, int& preferred, int& minimum, int& maximum) override;
            void paintButtonArea (juce::Graphics&, int, int, bool, bool) override {}
            void contentAreaChanged (const juce::Rectangle<int>&) override {}
            void handleCommandMessage (int) override;

            juce::SharedResourcePointer<ZvCLAF_ToolbarButton2> look;
        };

        /** The tile text of an item id: "TILT", "COMP", "LOFI", "DRIVE" or "----". */
        static juce::String textOf (int itemId);

        FxOrderPanel3& ownerPanel;
    };

    explicit FxOrderPanel3 (int track);
    ~FxOrderPanel3() override;

    void setStateTree (juce::ValueTree tree);
    void refresh();

    void resized() override;
    void buttonClicked (juce::Button*) override {}
    void timerCallback (int timerId) override;

    static constexpr int syncTimer = 0;
    static constexpr int maximumTiles = ZvDraggableToolbar::maximumTiles;

    const int track;
    ZvDraggableToolbar toolbar;
    DemoToolbarItemFactory factory { *this };
    juce::ValueTree stateTree;
    juce::Identifier propertyKey;
};
