// The grid track's effect displays: where they differ from the step track's, over a real data
// block, and their pictures.

#include "tests/unit/DisplayRenderTools.h"
#include "tests/unit/ModelTestHelpers.h"
#include "gui/dormant/TrackFxTwins.h"

#include <gtest/gtest.h>

TEST (GridTrackDisplays, TiltTwinSpacingTailStrokeAndHandle)
{
    TiltEqDispPanel twin;
    TiltEqDispPanel2 step;
    for (auto* d : { (TiltEqDisplay*) &twin, (TiltEqDisplay*) &step })
    {
        d->setBounds (0, 0, 150, 57);
        d->setValues (0.5f, 0.5f, 0.5f);
    }
    const float w = 148.0f;
    // The twin's points are 0.013 w' apart and a last run of 0.1 w' follows; its stroke is 1.2.
    EXPECT_NEAR (twin.curve.getPath().getBounds().getRight(), w * (0.013f * 79.0f + 0.1f), 0.01f);
    EXPECT_NEAR (step.curve.getPath().getBounds().getRight(), w * 0.0132f * 79.0f, 0.01f);
    EXPECT_NEAR (twin.curve.getPath().getBounds().getHeight(), 1.2f, 1.0e-3f);
    EXPECT_EQ (twin.minorGrid.getFill().colour, juce::Colour (0xff3a3a3a));
    EXPECT_EQ (twin.majorGrid.getFill().colour, juce::Colour (0xff555555));

    // Tilt 1: the handle touches the top edge of the full bounds (the step display's stays 0.5 in).
    twin.setValues (0.5f, 1.0f, 0.5f);
    step.setValues (0.5f, 1.0f, 0.5f);
    EXPECT_NEAR (twin.handle.getPath().getBounds().getY(), 0.0f, 0.6f);
    EXPECT_NEAR (step.handle.getPath().getBounds().getY(), 0.5f, 0.6f);

    // Enablement shows and hides the curve but does not rebuild it; a drag has no owner yet.
    twin.setValues (0.5f, 0.5f, 0.5f);
    const auto before = twin.curve.getPath().getBounds();
    twin.tiltValue = 1.0f;
    twin.setEnabled (false);
    EXPECT_FALSE (twin.curve.isVisible());
    twin.setEnabled (true);
    EXPECT_EQ (twin.curve.getPath().getBounds(), before);
    twin.lastMouse = { 0.0f, 57.0f };
    twin.handleAsyncUpdate();
    EXPECT_EQ (twin.centreValue, 0.5f);

    twin.setValues (0.5f, 0.25f, 0.3f);
    const auto image = display_render::render (twin, "grid-tilt");
    EXPECT_TRUE (display_render::showsNear (image, 2, juce::roundToInt (55.0f * (float) (1.0 - ((6.0 + 12.9) * 0.9 / 25.8 + 0.05))),
                                            juce::Colours::white));
}

TEST (GridTrackDisplays, CompressorTwinPollsItsTracksMeter)
{
    modeltest::BoundBlock block;
    CompDispPanel twin (5, block.data.get());
    twin.setBounds (0, 0, 124, 62);
    const float p = 0.07f * 62.0f, firstGraphWidth = 124.0f - 2.0f * p;
    EXPECT_NEAR (twin.dotSide, 0.1f * firstGraphWidth, 1.0e-4f);
    twin.setCurve (0.5f, 0.5f);

    auto& meter = block.data->gridTracks[5].compressorMeter;
    meter.pushLevel (0.25f);
    meter.pushLevel (0.5f);
    meter.setGainReduction (0.6f);
    twin.pollMeter();
    EXPECT_FLOAT_EQ (twin.level, 0.5f);
    EXPECT_FLOAT_EQ (twin.value, 0.3f);
    EXPECT_TRUE (meter.copyLevels().empty()) << "the poll takes the history";
    twin.rebuildMeter();
    EXPECT_FALSE (twin.bar.getPath().isEmpty());

    // Another track's meter is not this display's.
    CompDispPanel other (6, block.data.get());
    other.pollMeter();
    EXPECT_EQ (other.level, 0.0f);
    CompDispPanel loose (0, nullptr);
    loose.pollMeter();
    EXPECT_EQ (loose.value, 0.0f);

    display_render::render (twin, "grid-compressor");
}

TEST (GridTrackDisplays, LofiTwinAndVerticalSelector)
{
    LofiDispPanel twin;
    twin.setBounds (0, 0, 124, 62);
    EXPECT_EQ (twin.grid.getFill().colour, juce::Colour (0xff383838));
    twin.showReduction (11025, 16);
    EXPECT_FALSE (twin.wave.getPath().isEmpty());
    display_render::render (twin, "grid-lofi");

    LofiTypeButton selector;
    selector.setBounds (0, 0, 30, 62);
    const int b = (int) (0.33 * 60), first = 1 + (60 - 3 * b) / 2;
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (selector.buttons[i].getBounds(), juce::Rectangle<int> (1, first + i * b, 28, b)) << i;
        EXPECT_EQ (selector.buttons[i].getButtonText(), juce::String (i + 1));
    }
    // Its owner drives the hidden slider; the buttons follow 100 ms later.
    selector.valueSlider.setRange (0.0, 2.0, 1.0);
    selector.valueSlider.setValue (2.0);
    selector.timerCallback (ZvThreeWaySelector::syncTimer);
    EXPECT_TRUE (selector.buttons[2].getToggleState());
}
