// The track-effect page set of a step unit over a real state tree and data block: the defaults a
// binding writes, the enablement that follows each page's on/off property, the tilt display's
// drag reaching its page's controls and the tree, and the layout's worked numbers.

#include "tests/unit/DisplayRenderTools.h"
#include "tests/unit/MessagePump.h"
#include "tests/unit/ModelTestHelpers.h"
#include "gui/lanes/TrackFxPages.h"

#include <gtest/gtest.h>

namespace track_fx_page_tests
{
using display_render::mouseAt;
using message_pump::pump;
using message_pump::pumpUntil;

// Only the data block is passed in at construction. Each test calls setStateTree() itself, so it
// can seed or omit properties before the pages see the tree.
struct Pages
{
    explicit Pages (int unit = 0) : fx (unit, block.data.get()) { fx.setBounds (0, 0, 1000, 300); }

    // Must stay declared before fx: members are built in declaration order and fx's constructor
    // takes block.data. Destruction runs in reverse, so the pages go before the data they point
    // to.
    modeltest::BoundBlock block;
    StepMode_TrackFX fx;
};
}

namespace tfpt = track_fx_page_tests;

TEST (TrackFxPages, BindingATreeWithoutTheKeysWritesTheDefaults)
{
    tfpt::Pages p (0);
    auto& step = p.block.stepTree;
    step.setProperty ("B_C_A_R_B_b", 0.3, nullptr); // an existing value is kept
    p.fx.setStateTree (p.block.root);

    struct Key
    {
        const char* key;
        double value;
    };
    // The 25 keys of unit 0's four pages. The four switches, ending in A_a, B_a, C_a and D_a,
    // start at 0, so a freshly bound unit has each effect off.
    const Key expected[] = {
        { "B_C_A_R_A_a", 0 },   { "B_C_A_R_A_b", 0.5 },   { "B_C_A_R_A_c", 0.5 },  { "B_C_A_R_A_d", 0.5 },  { "B_C_A_R_B_a", 0 },
        { "B_C_A_R_B_b", 0.3 }, { "B_C_A_R_B_c", 0.552 }, { "B_C_A_R_B_d", 0.15 }, { "B_C_A_R_B_e", 0.43 }, { "B_C_A_R_B_f", 0.5 },
        { "B_C_A_R_B_g", 1.0 }, { "B_C_A_R_B_h", 0 },     { "B_C_A_R_C_a", 0 },    { "B_C_A_R_C_b", 1 },    { "B_C_A_R_C_c", 1 },
        { "B_C_A_R_C_d", 1 },   { "B_C_A_R_C_e", 1 },     { "B_C_A_R_C_f", 0 },    { "B_C_A_R_C_g", 1 },    { "B_C_A_R_C_h", 0 },
        { "B_C_A_R_D_a", 0 },   { "B_C_A_R_D_b", 0 },     { "B_C_A_R_D_c", 0.5 },  { "B_C_A_R_D_d", 1 },    { "B_C_A_R_D_e", 0 },
    };
    for (const auto& k : expected)
    {
        // The presence check has to come first, because a missing property converts to 0.0 and
        // would pass for the rows whose default is 0.
        ASSERT_TRUE (step.hasProperty (k.key)) << k.key;
        EXPECT_NEAR ((double) step[k.key], k.value, 1.0e-9) << k.key;
    }
    // Each expected key was found above, so an equal count leaves no room for an extra one.
    EXPECT_EQ (step.getNumProperties(), (int) std::size (expected)) << "nothing else is written (not even the order)";

    // Another unit's pages bind that unit's keys.
    tfpt::Pages third (2);
    third.fx.setStateTree (third.block.root);
    // Unit 0's copy of this setting was seeded with 0.3, so this is where its written default gets
    // checked.
    EXPECT_NEAR ((double) third.block.stepTree["B_C_C_R_B_b"], 0.8728, 1.0e-9);
    EXPECT_FALSE (third.block.stepTree.hasProperty ("B_C_A_R_B_b"));

    // A tree without "stepmodetree" is bound to nothing and nothing breaks.
    juce::ValueTree bare ("mastertree");
    StepMode_TrackFX loose;
    loose.setStateTree (bare);
    loose.refresh();
    EXPECT_EQ (bare.getNumChildren(), 0);
}

TEST (TrackFxPages, APageIsEnabledExactlyWhileItsSwitchIsOn)
{
    tfpt::Pages p;
    p.fx.setStateTree (p.block.root);
    auto& fx = p.fx;
    // Samples ten controls across the four pages and is true only if all of them match. A mixed
    // state fails for both arguments, so a false result for true does not mean that everything is
    // off.
    auto controlsEnabled = [&] (bool on)
    {
        return fx.tiltPage.sliders[0].isEnabled() == on && fx.tiltPage.display.isEnabled() == on && fx.compPage.sliders[5].isEnabled() == on
               && fx.compPage.makeupButton.isEnabled() == on && fx.compPage.display.isEnabled() == on
               && fx.lofiPage.knobs[1].isEnabled() == on && fx.lofiPage.typeButton.isEnabled() == on
               && fx.lofiPage.display.isEnabled() == on && fx.drivePage.modeButton.isEnabled() == on
               && fx.drivePage.knobs[2].isEnabled() == on;
    };
    EXPECT_TRUE (controlsEnabled (false));
    // JUCE reports a component as disabled when its parent is, so a page must disable its controls
    // one by one, not itself.
    EXPECT_TRUE (fx.tiltPage.powerButton.isEnabled()) << "the switch itself stays usable";

    for (char effect : { 'A', 'B', 'C', 'D' })
        p.block.stepTree.setProperty (StateKeys::UnitFx::power (0, effect), 1, nullptr);
    // The pages follow a property change through the message loop, so the state is polled while
    // messages are pumped instead of being read straight after the write.
    ASSERT_TRUE (tfpt::pumpUntil ([&] { return controlsEnabled (true); })) << "waited for the pages to follow their switches";

    // One page off: only that one goes.
    p.block.stepTree.setProperty ("B_C_A_R_B_a", 0, nullptr);
    ASSERT_TRUE (tfpt::pumpUntil ([&] { return ! fx.compPage.display.isEnabled(); })) << "waited for the compressor page";
    EXPECT_TRUE (fx.tiltPage.display.isEnabled());
    // A full refresh from the tree must agree with what the property change produced: compressor
    // off, its neighbours still on.
    fx.refresh();
    EXPECT_FALSE (fx.compPage.sliders[0].isEnabled());
    EXPECT_TRUE (fx.lofiPage.display.isEnabled());
}

TEST (TrackFxPages, APressOnTheTiltDisplaySetsItsPagesCentreAndTilt)
{
    tfpt::Pages p;
    p.fx.setStateTree (p.block.root);
    p.block.stepTree.setProperty ("B_C_A_R_A_a", 1, nullptr);
    auto& display = p.fx.tiltPage.display;
    ASSERT_GT (display.getWidth(), 0);

    // The bottom-left corner is zero on both axes, as y counts upwards from the bottom edge. Both
    // keys start at 0.5, so reading 0 proves that the press wrote them.
    const auto corner = juce::Point<float> (0.0f, (float) display.getHeight());
    display.mouseDown (tfpt::mouseAt (display, corner));
    ASSERT_TRUE (tfpt::pumpUntil ([&] { return (double) p.block.stepTree["B_C_A_R_A_b"] == 0.0; })) << "waited for the drag's update";
    EXPECT_EQ ((double) p.block.stepTree["B_C_A_R_A_c"], 0.0);
    display.mouseUp (tfpt::mouseAt (display, corner));
    // The return path: the tree's new values come back through the page into the display's own
    // fields.
    ASSERT_TRUE (tfpt::pumpUntil ([&] { return display.centreValue == 0.0f; })) << "waited for the page to feed the display";
    EXPECT_EQ (display.tiltValue, 0.0f);

    // Outside the display both clamp to 0..1.
    display.mouseDrag (tfpt::mouseAt (display, { 5000.0f, -300.0f }));
    // x = 5000 lies past the right edge and y = -300 above the top, so both values stop at 1.
    ASSERT_TRUE (tfpt::pumpUntil ([&] { return (double) p.block.stepTree["B_C_A_R_A_b"] == 1.0; })) << "waited for the clamped drag";
    EXPECT_EQ ((double) p.block.stepTree["B_C_A_R_A_c"], 1.0);
}

TEST (TrackFxPages, LayoutAndPicture)
{
    tfpt::Pages p;
    p.fx.setStateTree (p.block.root);
    for (char effect : { 'A', 'B', 'C', 'D' })
        p.block.stepTree.setProperty (StateKeys::UnitFx::power (0, effect), 1, nullptr);
    tfpt::pumpUntil ([&] { return p.fx.lofiPage.display.isEnabled(); });
    p.fx.refresh();

    // Gaps between pages are 10 px: 79 + 180 + 10 = 269, 269 + 230 + 10 = 509, 509 + 240 + 10 =
    // 759. The order panel ends at 66, 13 px before the first page.
    EXPECT_EQ (p.fx.orderPanel.getBounds(), juce::Rectangle<int> (14, 40, 52, 220));
    EXPECT_EQ (p.fx.tiltPage.getBounds(), juce::Rectangle<int> (79, 40, 180, 220));
    EXPECT_EQ (p.fx.compPage.getBounds(), juce::Rectangle<int> (269, 40, 230, 220));
    EXPECT_EQ (p.fx.lofiPage.getBounds(), juce::Rectangle<int> (509, 40, 240, 220));
    EXPECT_EQ (p.fx.drivePage.getBounds(), juce::Rectangle<int> (759, 40, 222, 220));
    // The base frame: a 24-px side strip with the switch square at (4, 9).
    EXPECT_EQ (p.fx.tiltPage.powerButton.getBounds(), juce::Rectangle<int> (4, 9, 18, 18));
    // A 1-px edge plus the 24-px strip puts the left side at 25, leaving 180 - 25 - 1 = 154 across
    // and 220 - 2 = 218 down.
    EXPECT_EQ (p.fx.tiltPage.content, juce::Rectangle<int> (25, 1, 154, 218));

    // The wave's path is filled in later, so wait for it or the picture could show an empty
    // display.
    tfpt::pumpUntil ([&] { return ! p.fx.lofiPage.display.wave.getPath().isEmpty(); });
    display_render::render (p.fx, "track-fx-pages");
    // The tilt page's display, fed by the page: flat at the middle in the curve's colour.
    auto& tilt = p.fx.tiltPage.display;
    const auto image = display_render::render (tilt, "track-fx-tilt-display");
    // Tilt is still at its default 0.5, so the curve crosses x = 20 at half the height that
    // remains after 2 px are taken off.
    EXPECT_TRUE (display_render::showsNear (image, 20, juce::roundToInt ((float) (tilt.getHeight() - 2) / 2.0f), juce::Colours::white));
}
