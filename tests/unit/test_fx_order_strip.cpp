// The effect-order strip of a step track over a real state tree: what a stored order shows, what
// a drag writes and when, and what it leaves alone.

#include "tests/unit/DisplayRenderTools.h"
#include "tests/unit/MessagePump.h"
#include "gui/lanes/FxOrderPanel3.h"

#include <gtest/gtest.h>

namespace fx_order_strip_tests
{
using message_pump::pump;
using message_pump::pumpUntil;

/** The strip of track A on a root with a "stepmodetree", at its quick-panel size. */
struct Strip
{
    explicit Strip (const juce::var& stored = {})
    {
        root.appendChild (step, nullptr);
        if (! stored.isVoid())
            step.setProperty (key, stored, nullptr);
        panel.setBounds (0, 0, 16, 150);
        panel.setStateTree (root);
    }

    juce::StringArray tiles() const
    {
        juce::StringArray texts;
        for (int i = 0; i < panel.toolbar.getNumItems(); ++i)
            texts.add (panel.toolbar.getItemComponent (i)->getButtonText());
        return texts;
    }

    /** Drags tile `from` so that its top lies at y on the toolbar, then drops it. */
    void dragTo (int from, int y, bool dropOnStrip = true)
    {
        auto* tile = panel.toolbar.getItemComponent (from);
        juce::DragAndDropTarget::SourceDetails details (juce::Toolbar::toolbarDragDescriptor, tile, { 5, y });
        panel.toolbar.itemDragMove (details);
        if (dropOnStrip)
            panel.toolbar.itemDropped (details);
        else
            panel.toolbar.itemDragExit (details);
    }

    juce::ValueTree root { "mastertree" }, step { "stepmodetree" };
    const juce::Identifier key { "B_C_A_R_Z_a" };
    FxOrderPanel3 panel { 0 };
};
}

namespace fost = fx_order_strip_tests;

TEST (EffectOrderStrip, StoredOrdersAndWhatTheyShow)
{
    {
        fost::Strip fresh;
        EXPECT_EQ (fresh.tiles(), juce::StringArray ({ "TILT", "COMP", "LOFI", "DRIVE" }));
        fost::pump (120);
        EXPECT_FALSE (fresh.step.hasProperty (fresh.key)) << "a fresh tree is not written";
        EXPECT_EQ (fresh.panel.toolbar.getItemComponent (0)->getTooltip(), "You can change the FX order by dragging");
        for (int i = 1; i < 4; ++i)
            EXPECT_GT (fresh.panel.toolbar.getItemComponent (i)->getY(), fresh.panel.toolbar.getItemComponent (i - 1)->getY());
    }

    struct Case
    {
        const char* stored;
        juce::StringArray shown;
    };
    const Case cases[] = {
        { "TB:3 1 2 4", { "LOFI", "TILT", "COMP", "DRIVE" } },
        { "TB:7 1 2 3", { "----", "TILT", "COMP", "LOFI" } },
        { "XX", { "TILT", "COMP", "LOFI", "DRIVE" } }, // not a toolbar text: the tiles stay
    };
    for (const auto& c : cases)
    {
        fost::Strip s (c.stored);
        EXPECT_EQ (s.tiles().joinIntoString (" "), c.shown.joinIntoString (" ")) << c.stored;
        EXPECT_EQ (s.step[s.key].toString(), juce::String (c.stored)) << "the stored text is kept";
    }

    // "XX" after an order leaves that order in place.
    fost::Strip s ("TB:4 3 2 1");
    s.step.setProperty (s.key, "XX", nullptr);
    s.panel.refresh();
    EXPECT_EQ (s.tiles(), juce::StringArray ({ "DRIVE", "LOFI", "COMP", "TILT" }));

    // A damaged text with thousands of ids shows a bounded strip.
    juce::String many ("TB:");
    for (int i = 0; i < 5000; ++i)
        many << "1 ";
    fost::Strip damaged (many.trimEnd());
    EXPECT_EQ (damaged.panel.toolbar.getNumItems(), FxOrderPanel3::maximumTiles);

    // Without a "stepmodetree" the default order shows and nothing is written.
    juce::ValueTree bare ("mastertree");
    FxOrderPanel3 panel (2);
    panel.setStateTree (bare);
    EXPECT_EQ (panel.toolbar.toString(), "TB:1 2 3 4");
    panel.timerCallback (FxOrderPanel3::syncTimer);
    EXPECT_EQ (bare.getNumProperties(), 0);
}

TEST (EffectOrderStrip, ADropWritesTheNewOrderFiftyMillisecondsLater)
{
    fost::Strip s;
    s.dragTo (3, 0);
    EXPECT_EQ (s.panel.toolbar.toString(), "TB:4 1 2 3");
    EXPECT_FALSE (s.step.hasProperty (s.key)) << "written by the timer, not at once";
    EXPECT_EQ (s.panel.getTimerInterval (FxOrderPanel3::syncTimer), 50);
    ASSERT_TRUE (fost::pumpUntil ([&] { return s.step.hasProperty (s.key); })) << "waited for the order to be written";
    EXPECT_EQ (s.step[s.key].toString(), "TB:4 1 2 3");

    // The next track writes its own key.
    juce::ValueTree root ("mastertree"), step ("stepmodetree");
    root.appendChild (step, nullptr);
    FxOrderPanel3 third (2);
    third.setBounds (0, 0, 16, 150);
    third.setStateTree (root);
    third.timerCallback (FxOrderPanel3::syncTimer);
    EXPECT_EQ (step["B_C_C_R_Z_a"].toString(), "TB:1 2 3 4");
}

TEST (EffectOrderStrip, ATileDraggedOffTheStripStaysOnIt)
{
    fost::Strip s;
    s.dragTo (2, s.panel.toolbar.getItemComponent (2)->getY(), false);
    EXPECT_EQ (s.panel.toolbar.getNumItems(), 4);
    auto* lofi = s.panel.toolbar.getItemComponent (2);
    EXPECT_EQ (lofi->getParentComponent(), &s.panel.toolbar);
    ASSERT_TRUE (fost::pumpUntil ([&] { return s.step.hasProperty (s.key); })) << "waited for the order to be written";
    EXPECT_EQ (s.tiles().joinIntoString (" "), "TILT COMP LOFI DRIVE");
    EXPECT_EQ (s.step[s.key].toString(), "TB:1 2 3 4");
}

TEST (EffectOrderStrip, Picture)
{
    fost::Strip s ("TB:3 1 2 4");
    s.panel.setBounds (0, 0, 52, 200);
    const auto image = display_render::render (s.panel, "order-strip");
    // The tiles' labels are drawn in light grey on a transparent strip.
    int lit = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 52; ++x)
            lit += image.getPixelAt (x, y).getBrightness() > 0.6f && image.getPixelAt (x, y).getAlpha() > 100 ? 1 : 0;
    EXPECT_GT (lit, 40);
}
