// The browser's file preview on the built processor: a stop fades the preview out over its own
// gain ramp instead of cutting it, and the next preview fades in over the same ramp.

#include "SampleImportFixture.h"
#include "tests/support/TestWaits.h"

#include <algorithm>

namespace test_file_preview
{

using namespace sampletest;

namespace
{
    using FilePreview = Fixture;

    /** One block of the processor's output, left channel. */
    std::vector<float> renderBlock (Zelmo2AudioProcessor& p)
    {
        juce::AudioBuffer<float> b (2, 256);
        juce::MidiBuffer midi;
        p.processBlock (b, midi);
        return { b.getReadPointer (0), b.getReadPointer (0) + 256 };
    }

    /** Renders blocks until the preview sounds (it is decoded on a thread of its own); the first
        sounding block, or nothing when the deadline passes. */
    std::vector<float> renderUntilSounding (Zelmo2AudioProcessor& p)
    {
        std::vector<float> block;
        auto sounds = [&]
        {
            block = renderBlock (p);
            return std::any_of (block.begin(), block.end(), [] (float v) { return v != 0.0f; });
        };

        const auto started = testwait::pollUntil (sounds, "the preview to start");
        EXPECT_TRUE (started);
        return started ? block : std::vector<float>();
    }
}

TEST_F (FilePreview, AStopFadesOutOverFiveMillisecondsAndTheNextStartFadesIn)
{
    // A constant file: the output is the preview's gain times 0.5.
    const auto file = makeFile ("constant.wav", "wav", rate, 2, 4 * (int) rate, 16, [] (int, int) { return 0.5f; });
    processor.getOutputFade().setCurrentAndTargetValue (1.0f);

    processor.previewFile (file.getFullPathName(), true);
    ASSERT_FALSE (renderUntilSounding (processor).empty());
    const auto steady = renderBlock (processor).back();
    EXPECT_GT (steady, 0.1f);

    processor.previewFile ({}, false);
    std::vector<float> out;
    for (int k = 0; k < 4; ++k)
    {
        const auto block = renderBlock (processor);
        out.insert (out.end(), block.begin(), block.end());
    }

    // floor (44100 x 0.005) = 220 samples from the preview's level down to silence, in even
    // steps, and silence after.
    const int fade = (int) std::floor (rate * 0.005);
    EXPECT_NEAR (out[0], steady * (1.0f - 1.0f / (float) fade), 1.0e-4f) << "no cut at the stop";
    EXPECT_NEAR (out[(size_t) fade / 2 - 1], steady * 0.5f, 1.0e-3f);
    for (int i = 1; i < fade; ++i)
        ASSERT_LT (out[(size_t) i], out[(size_t) i - 1]) << i;
    for (size_t i = (size_t) fade - 1; i < out.size(); ++i)
        ASSERT_EQ (out[i], 0.0f) << i;
    EXPECT_FALSE (processor.filePreviewPlaying.load());

    // The next preview fades in over the same ramp.
    processor.previewFile (file.getFullPathName(), true);
    auto first = renderUntilSounding (processor);
    ASSERT_FALSE (first.empty());
    const auto more = renderBlock (processor);
    first.insert (first.end(), more.begin(), more.end());
    const auto start =
        (size_t) std::distance (first.begin(), std::find_if (first.begin(), first.end(), [] (float v) { return v != 0.0f; }));
    ASSERT_LT (start + (size_t) fade, first.size());
    EXPECT_NEAR (first[start], steady / (float) fade, 1.0e-4f);
    EXPECT_NEAR (first[start + (size_t) fade - 1], steady, 1.0e-4f);
}

} // namespace test_file_preview
