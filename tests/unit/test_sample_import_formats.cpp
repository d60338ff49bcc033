/*
 * Writes audio files from generator functions, imports them and compares the installed slots with
 * what the same generators give, so no reference files are needed. The tests cover file formats,
 * channel layouts, resampling, the length limit, the choice of unit and non-finite samples. Most
 * import, call settle() and then read the slot; the copy test leaves settle() out on purpose. The
 * last test decodes without a slot and checks the result against one interpolation over the whole
 * file.
 */
#include "SampleImportFixture.h"

namespace test_sample_import_formats
{

using namespace sampletest;

namespace
{
    using ImportFormats = Fixture;

    // The slot's channel and the generator's are given separately, so both sides of a mono import
    // can be held against channel 0. `frames` must not exceed the slot's length.
    float maxDifference (const SampleSlot& s, int channel, const Generator& g, int sourceChannel, int frames)
    {
        float worst = 0.0f;
        for (int i = 0; i < frames; ++i)
            worst = juce::jmax (worst, std::abs (s.getChannel (channel)[i] - g (sourceChannel, i)));
        return worst;
    }

    int risingZeroCrossings (const float* x, int n)
    {
        int count = 0;
        for (int i = 1; i < n; ++i)
            count += (x[i - 1] < 0.0f && x[i] >= 0.0f) ? 1 : 0;
        return count;
    }
}

TEST_F (ImportFormats, EachBasicFormatLoadsIntoItsUnitWithSlicePoints)
{
    struct Case
    {
        const char* format;
        int bits;
        float tolerance;
    };
    // A 16-bit step is 1/32768, about 3.1e-5, so 1.0e-4 allows some three steps; a 24-bit step is
    // about 1.2e-7. Ogg is lossy and gets a far wider margin.
    const Case cases[] = {
        { "wav", 16, 1.0e-4f },
        { "aiff", 24, 1.0e-6f },
        { "flac", 16, 1.0e-4f },
        { "ogg", 16, 0.15f },
    };

    const int frames = 22050;
    const auto g = clickTrain (4410);
    int unit = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.format);
        const auto f = makeFile (juce::String ("clicks.") + c.format, c.format, rate, 2, frames, c.bits, g);
        importFromEditor (f, unit);
        settle();

        const auto* s = processor.getInstalledSlot (unit);
        ASSERT_NE (s, nullptr);
        EXPECT_EQ (s->getLength(), frames);
        EXPECT_LE (maxDifference (*s, 0, g, 0, frames), c.tolerance);
        EXPECT_LE (maxDifference (*s, 1, g, 1, frames), c.tolerance);
        EXPECT_FALSE (processor.sampleSlotsChanged.load());

        // One point per click, ascending, as fractions of the length.
        const auto points = slicePointValues (unit);
        // Clicks 4410 frames apart in 22050 frames make five.
        EXPECT_EQ (points.size(), 5u);
        EXPECT_TRUE (std::is_sorted (points.begin(), points.end()));
        for (auto p : points)
            EXPECT_TRUE (p >= 0.0 && p < 1.0) << p;

        EXPECT_EQ (unitTree (unit)["E_0_fname"].toString(), f.getFullPathName());
        EXPECT_NEAR (processor.thumbnails[(size_t) unit]->getTotalLength(), (double) frames / rate, 512.0 / rate);
        ++unit;
    }
}

TEST_F (ImportFormats, MonoFillsBothSidesAndSixChannelsGiveTheFirstChannel)
{
    // Channel 0 differs from the rest in sign and size: at frame 0 it gives -0.78125 and the
    // others 0.390625. A mixdown or a wrong channel would therefore miss the tolerance by far.
    const auto ramp = [] (int c, int i) { return (float) ((i % 200) - 100) / 128.0f * (c == 0 ? 1.0f : -0.5f); };

    const auto mono = makeFile ("mono.wav", "wav", rate, 1, 4000, 24, ramp);
    const auto six = makeFile ("six.wav", "wav", rate, 6, 4000, 24, ramp);
    processor.importSampleToUnit (mono, 0, false);
    processor.importSampleToUnit (six, 1, false);
    settle();

    for (int unit : { 0, 1 })
    {
        SCOPED_TRACE (unit);
        const auto* s = processor.getInstalledSlot (unit);
        ASSERT_NE (s, nullptr);
        ASSERT_EQ (s->getLength(), 4000);
        EXPECT_LE (maxDifference (*s, 0, ramp, 0, 4000), 1.0e-6f);
        EXPECT_LE (maxDifference (*s, 1, ramp, 0, 4000), 1.0e-6f);
    }
}

TEST_F (ImportFormats, ResamplesToTheProcessorRateKeepingPitch)
{
    const auto sine = [] (double fileRate)
    { return [fileRate] (int, int i) { return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / fileRate); }; };

    struct Case
    {
        double processorRate, fileRate;
        int frames, expectedLength;
    };
    // The first length is 44099 because frames / ratio is cut to a whole number: in doubles, 48000
    // / (48000 / 44100) comes out just under 44100.
    const Case cases[] = {
        { 44100.0, 48000.0, 48000, 44099 },
        { 48000.0, 44100.0, 44100, 48000 },
        { 44100.0, 44100.0, 44100, 44100 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileRate);
        // The rate has to be set before the import, since the slot's length is worked out from it.
        prepare (c.processorRate);
        const auto f = makeFile ("sine.wav", "wav", c.fileRate, 1, c.frames, 24, sine (c.fileRate));
        processor.importSampleToUnit (f, 2, false);
        settle();

        const auto* s = processor.getInstalledSlot (2);
        ASSERT_NE (s, nullptr);
        EXPECT_EQ (s->getLength(), c.expectedLength);

        // One second of a 1 kHz tone, whatever the rate.
        const auto crossings = risingZeroCrossings (s->getChannel (0), s->getLength());
        // The sine starts at zero with no negative sample before it, so its first cycle adds no
        // crossing; the margin of 2 covers this and the ends of the resampled data.
        EXPECT_NEAR (crossings, 1000, 2);
    }
}

TEST_F (ImportFormats, ExactlyTheLongestLengthLoadsAndOneFrameMoreIsRefused)
{
    // A low rate keeps the files small: 300 s at 1 kHz into an 8 kHz processor.
    prepare (8000.0);
    const auto tone = [] (int, int i) { return (i / 10) % 2 == 0 ? 0.25f : -0.25f; };
    const auto exact = makeFile ("exact.wav", "wav", 1000.0, 1, 300000, 8, tone);
    const auto over = makeFile ("over.wav", "wav", 1000.0, 1, 300001, 8, tone);

    importFromEditor (exact, 0);
    settle();
    // 300000 frames at 1 kHz are 300 s, and 300 * 8000 = 2400000. The other file is longer by a
    // single millisecond.
    ASSERT_EQ (installedLength (0), 2400000);
    const auto* before = processor.getInstalledSlot (0);

    importFromEditor (over, 0);
    settle();
    EXPECT_EQ (processor.getInstalledSlot (0), before);
    EXPECT_EQ (unitTree (0)["E_0_fname"].toString(), exact.getFullPathName());
}

TEST_F (ImportFormats, CopySampleSlotGivesTheNewestSampleAndTheRate)
{
    const auto g = clickTrain (1000);
    const auto f = makeFile ("copy.flac", "flac", rate, 2, 3000, 24, g);
    processor.importSampleToUnit (f, 5, false);

    // Before the audio thread has installed it, the preset saver still gets the new sample.
    juce::AudioBuffer<float> out (1, 10);
    // The buffer starts with the wrong shape and the rate at 0, so the checks below show that the
    // call sets both.
    double outRate = 0.0;
    EXPECT_TRUE (processor.copySampleSlot (5, out, outRate));
    EXPECT_EQ (outRate, rate);
    ASSERT_EQ (out.getNumChannels(), 2);
    ASSERT_EQ (out.getNumSamples(), 3000);
    for (int i = 0; i < 3000; ++i)
        ASSERT_NEAR (out.getSample (1, i), g (1, i), 1.0e-6f) << i;
}

TEST_F (ImportFormats, UnitMinusOneTargetsTheCurrentSlicerUnit)
{
    const auto index = processor.parameterTable.indexOf ("Z_a");
    if (index < 0)
        GTEST_SKIP() << "no Slicer Unit parameter in this table";

    processor.setParameterValue (index, 4.0f);
    const auto f = makeFile ("current.wav", "wav", rate, 2, 1500, 16, clickTrain (500));
    processor.importSampleToUnit (f, -1, true);
    settle();
    EXPECT_EQ (installedLength (4), 1500);
    // Unit 0 still has the 512 frames of a slot without a sample, so the import did not fall back
    // to the first unit.
    EXPECT_EQ (installedLength (0), 512);
}

TEST_F (ImportFormats, NonFiniteSamplesOfAFloatFileLoadAsSilence)
{
    // The file has the processor's rate, so no interpolation spreads a bad value to its
    // neighbours. 0.25 is exact in a float, which lets the check ask for equality: frames 7, 107,
    // 207 and so on become zero and those between stay untouched.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    const auto inf = std::numeric_limits<float>::infinity();
    const auto f = makeFile ("nonfinite.wav", "wav", rate, 2, 4000, 32,
                             [nan, inf] (int c, int i)
                             {
                                 if (i % 100 == 7)
                                     return c == 0 ? nan : -inf;
                                 return 0.25f;
                             });

    importFromEditor (f, 2);
    settle();

    const auto* slot = processor.getInstalledSlot (2);
    ASSERT_NE (slot, nullptr);
    ASSERT_EQ (slot->getLength(), 4000);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4000; ++i)
            ASSERT_EQ (slot->getChannel (c)[i], i % 100 == 7 ? 0.0f : 0.25f) << c << " " << i;
}

TEST_F (ImportFormats, ALongFileReadInPiecesResamplesAsOneCallOverTheWholeFileWould)
{
    // Longer than several of the reader's pieces; the pieces' edges must not show.
    struct Case
    {
        double processorRate, fileRate;
        int channels;
    };
    const Case cases[] = {
        { 44100.0, 48000.0, 2 },
        { 48000.0, 44100.0, 1 },
        { 44100.0, 96000.0, 2 },
        { 8000.0, 768000.0, 1 }, // nearly a hundred inputs an output
    };
    // A fixed formula between -0.5 and 0.5, so every run gets the same data. The product stays
    // within an int up to about 271000 frames; a longer file would need a wider type.
    const auto noise = [] (int c, int i) { return (float) (((i * 7919 + c * 104729) % 2001) - 1000) / 2000.0f; };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fileRate);
        prepare (c.processorRate);
        const int frames = 210000;
        const auto f = makeFile ("long.wav", "wav", c.fileRate, c.channels, frames, 24, noise);

        juce::AudioBuffer<float> pieces;
        ASSERT_TRUE (processor.readAudioFile (f, pieces));

        // The reference: the whole file read at once and interpolated in one call.
        juce::WavAudioFormat wav;
        // The reader takes over the released stream, and `true` has it deleted if no reader can be
        // made.
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (f.createInputStream().release(), true));
        ASSERT_NE (reader, nullptr);
        juce::AudioBuffer<float> whole (2, frames);
        // Without the right channel, JUCE copies the left one to both sides, which gives the mono
        // reference two equal channels.
        reader->read (&whole, 0, frames, 0, true, c.channels == 2);
        const auto ratio = c.fileRate / c.processorRate;
        const auto length = (int) ((double) frames / ratio);
        ASSERT_EQ (pieces.getNumSamples(), length);

        for (int ch = 0; ch < 2; ++ch)
        {
            std::vector<float> expected ((size_t) length);
            // The interpolator keeps past inputs between calls, so each channel starts with a new
            // one.
            juce::LagrangeInterpolator interpolator;
            interpolator.process (ratio, whole.getReadPointer (ch), expected.data(), length, frames, 0);
            // Equality without a tolerance: a piece that began with lost history or a shifted
            // position would differ at its edge. In the last case the ratio is 96, and 210000 / 96
            // = 2187.5 gives 2187 samples.
            for (int i = 0; i < length; ++i)
                ASSERT_EQ (pieces.getSample (ch, i), expected[(size_t) i]) << "channel " << ch << ", sample " << i;
        }
    }
}

} // namespace test_sample_import_formats
