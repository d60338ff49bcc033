/*
 * Calls the audio processor the way a host does, with no editor open, and compares its answers,
 * slot contents and output samples with exact figures. Most tests of sound use a fixture that
 * prepares the processor and renders blocks. They share one order of calls: a sample is staged for
 * a slot, the next processed block installs it, and only then can a preview of that slot play it.
 * Constant-valued samples make the output easy to judge, since counting non-zero samples shows how
 * long something played and a sample's value shows its gain.
 */
#include "core/Zelmo2AudioProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace test_processor_callback
{

namespace
{
    using Layout = juce::AudioProcessor::BusesLayout;

    // Adds one bus per channel set. An empty list gives a layout with no bus at all, which differs
    // from a list holding a disabled set: that is a bus with zero channels. The layout cases need
    // both.
    Layout makeLayout (std::vector<juce::AudioChannelSet> ins, std::vector<juce::AudioChannelSet> outs)
    {
        Layout l;
        for (auto& i : ins)
            l.inputBuses.add (i);
        for (auto& o : outs)
            l.outputBuses.add (o);
        return l;
    }

    // Fills both channels with one value, so any change in the output comes from the processor's
    // gain or from the playback's start and end, not from the sample. The length is in samples per
    // channel, and the caller passes the ownership on when staging the slot.
    std::unique_ptr<SampleSlot> constantSlot (int length, float value)
    {
        auto s = std::make_unique<SampleSlot> (length);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (s->getChannel (c), value, length);
        return s;
    }

    // Compares with exact zero, so a very quiet remainder still counts as sound. With a slot of
    // constant non-zero values the result is the number of samples played.
    int countNonZero (const juce::AudioBuffer<float>& b, int channel)
    {
        int n = 0;
        for (int i = 0; i < b.getNumSamples(); ++i)
            n += b.getSample (channel, i) != 0.0f ? 1 : 0;
        return n;
    }

    struct PreparedProcessor : ::testing::Test
    {
        void SetUp() override
        {
            processor.prepareToPlay (48000.0, 256);
            // Preparing restarts the output fade at 0 with half a second to go, so this has to
            // come after it. Without the jump to 1, the first blocks of each test would be scaled
            // by the fade and the level checks would fail.
            processor.getOutputFade().setCurrentAndTargetValue (1.0f);
        }

        // Runs one block of n samples without MIDI. Each call moves the processor on, so tests
        // also use it just to let a staged sample be installed or a preview advance.
        juce::AudioBuffer<float> render (int n)
        {
            juce::AudioBuffer<float> b (2, n);
            juce::MidiBuffer midi;
            processor.processBlock (b, midi);
            return b;
        }

        Zelmo2AudioProcessor processor;
    };
}

TEST (ProcessorHostAnswers, IdentityProgramsTailAndMidi)
{
    Zelmo2AudioProcessor p;
    EXPECT_EQ (p.getName(), "Zelmo2 free");
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_TRUE (p.getProgramName (0).isEmpty());
    // The sign is checked too, because isinf also accepts negative infinity.
    EXPECT_TRUE (std::isinf (p.getTailLengthSeconds()) && p.getTailLengthSeconds() > 0);
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getTotalNumInputChannels(), 0);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
}

TEST (ProcessorHostAnswers, BusLayouts)
{
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto mono = juce::AudioChannelSet::mono();
    const auto none = juce::AudioChannelSet::disabled();

    struct Case
    {
        Layout layout;
        bool accepted;
        const char* what;
    };
    const Case cases[] = {
        { makeLayout ({}, { stereo }), true, "stereo out, no input" },
        { makeLayout ({ none }, { stereo }), true, "disabled input, stereo out" },
        { makeLayout ({}, { mono }), false, "mono out" },
        { makeLayout ({}, { juce::AudioChannelSet::createLCR() }), false, "3 channels out" },
        { makeLayout ({ stereo }, { stereo }), false, "stereo input" },
        { makeLayout ({ mono }, { stereo }), false, "mono input" },
        { makeLayout ({}, {}), false, "no output bus" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Zelmo2AudioProcessor::isLayoutAccepted (c.layout), c.accepted) << c.what;
}

// The decision takes the host type as an argument, so each host can be checked without running
// inside it.
TEST (ProcessorHostAnswers, BeatAlignedStartOnlyForLogicAndSteinbergHosts)
{
    using H = juce::PluginHostType;
    EXPECT_TRUE (Zelmo2AudioProcessor::hostWantsBeatAlignedStart (H::AppleLogic));
    EXPECT_TRUE (Zelmo2AudioProcessor::hostWantsBeatAlignedStart (H::SteinbergCubase4));
    EXPECT_TRUE (Zelmo2AudioProcessor::hostWantsBeatAlignedStart (H::SteinbergNuendo5));
    EXPECT_TRUE (Zelmo2AudioProcessor::hostWantsBeatAlignedStart (H::SteinbergTestHost));
    EXPECT_FALSE (Zelmo2AudioProcessor::hostWantsBeatAlignedStart (H::Ardour));
    EXPECT_FALSE (Zelmo2AudioProcessor::hostWantsBeatAlignedStart (H::Reaper));
    EXPECT_FALSE (Zelmo2AudioProcessor::hostWantsBeatAlignedStart (H::UnknownHost));
    EXPECT_FALSE (Zelmo2AudioProcessor::hostWantsBeatAlignedStart (H::AbletonLive10));
}

TEST (ProcessorSlots, EverySlotStartsAsTwoChannelsOf512Zeros)
{
    Zelmo2AudioProcessor p;
    for (int i = 0; i < Zelmo2AudioProcessor::numSampleSlots; ++i)
    {
        const auto* s = p.getInstalledSlot (i);
        ASSERT_NE (s, nullptr);
        EXPECT_EQ (s->getLength(), 512);
        for (int c = 0; c < 2; ++c)
        {
            // Each channel must start on a 16-byte boundary, not just the first one.
            EXPECT_EQ (reinterpret_cast<uintptr_t> (s->getChannel (c)) % 16, 0u);
            // ASSERT ends the test at the first wrong sample instead of reporting up to 512
            // failures for one channel.
            for (int k = 0; k < 512; ++k)
                ASSERT_EQ (s->getChannel (c)[k], 0.0f);
        }
    }
}

TEST (ProcessorPrepare, FadeInOverHalfASecondAndPreviewRampOf5ms)
{
    Zelmo2AudioProcessor p;
    p.prepareToPlay (48000.0, 512);

    auto& fade = p.getOutputFade();
    EXPECT_EQ (fade.getCurrentValue(), 0.0f);
    EXPECT_EQ (fade.getTargetValue(), 1.0f);
    // Half a second at 48000 Hz is 24000 samples. After 23999 the fade must still be running, and
    // one more must end it, which pins the length to the sample.
    fade.skip (23999);
    EXPECT_TRUE (fade.isSmoothing());
    fade.skip (1);
    EXPECT_FALSE (fade.isSmoothing());
    EXPECT_EQ (fade.getCurrentValue(), 1.0f);

    auto& gain = p.getFilePreviewGain();
    // The ramp starts only when a new target is set. 5 ms at 48000 Hz is 240 samples, checked at
    // 239 and 240 in the same way as the fade.
    gain.setTargetValue (1.08f);
    gain.skip (239);
    EXPECT_TRUE (gain.isSmoothing());
    gain.skip (1);
    EXPECT_FLOAT_EQ (gain.getCurrentValue(), 1.08f);
}

TEST (ProcessorLifecycle, HundredConstructPrepareDestroyCycles)
{
    // Every engine (the step and grid paths, their voices, inserts and modulation sources) is
    // built, prepared at changing rates and block sizes, run a block and torn down again; the
    // sanitized build checks each cycle for leaks and bad accesses.
    for (int i = 0; i < 100; ++i)
    {
        auto p = std::make_unique<Zelmo2AudioProcessor>();
        // Three block sizes against two alternating rates repeat every six cycles, so each size
        // meets each rate: 64 samples runs at 48000 Hz for i = 0 and at 44100 Hz for i = 3.
        const auto block = i % 3 == 0 ? 64 : (i % 3 == 1 ? 512 : 2048);
        p->prepareToPlay (i % 2 == 0 ? 48000.0 : 44100.0, block);
        juce::AudioBuffer<float> buffer (2, block);
        buffer.clear();
        juce::MidiBuffer midi;
        p->processBlock (buffer, midi);
        p->releaseResources();
        p.reset();
    }
}

TEST (ProcessorPreviewArithmetic, SliceRegionFromFractions)
{
    struct Case
    {
        int length;
        float start, end;
        int slot, position, remaining;
    };
    // The end is held to the last sample index: 0.9 to 1.0 of 1000 samples starts at 900 and
    // leaves 999 - 900 = 99, not 100. An end inside the sample is not shortened, so 0.25 to 0.5
    // gives 500 - 250 = 250.
    const Case cases[] = {
        { 1000, 0.25f, 0.5f, 2, 250, 250 }, { 1000, 0.9f, 1.0f, 2, 900, 99 },
        { 1000, 0.0f, 1.0f, 2, 0, 999 },    { 63, 0.0f, 1.0f, -1, 0, 0 }, // too short to preview
        { 1000, 0.5f, 0.5f, -1, 0, 0 },                                   // empty region
        { 1000, -0.5f, 0.25f, 2, 0, 250 },                                // start clamped into the sample
    };

    for (const auto& c : cases)
    {
        const auto r = Zelmo2AudioProcessor::makeSlicePreview (2, c.length, c.start, c.end);
        EXPECT_EQ (r.slot, c.slot) << c.length << " " << c.start << " " << c.end;
        // A rejected region is marked by slot -1 alone; its position and remaining count are not
        // checked.
        if (c.slot >= 0)
        {
            EXPECT_EQ (r.position, c.position);
            EXPECT_EQ (r.remaining, c.remaining);
        }
    }

    // The region is valid here, so the slot index is what gets these two refused, one on each side
    // of the range.
    EXPECT_EQ (Zelmo2AudioProcessor::makeSlicePreview (8, 1000, 0.0f, 1.0f).slot, -1);
    EXPECT_EQ (Zelmo2AudioProcessor::makeSlicePreview (-1, 1000, 0.0f, 1.0f).slot, -1);
    EXPECT_NEAR (Zelmo2AudioProcessor::slicePreviewGain (0.5f), 0.574f, 0.001f);
}

TEST (ProcessorPreviewArithmetic, OutputClipAndNonFiniteSamples)
{
    juce::AudioBuffer<float> b (2, 6);
    const float in[] = { 30.0f,
                         -25.0f,
                         19.5f,
                         std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity() };
    // Finite values are limited to 20 either way, and those within the limit pass unchanged.
    // Non-finite values become 0 rather than the limit: an infinity that was merely clipped would
    // come out as a full 20.
    const float out[] = { 20.0f, -20.0f, 19.5f, 0.0f, 0.0f, 0.0f };
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 6; ++i)
            b.setSample (c, i, in[i]);

    Zelmo2AudioProcessor::clipAndSanitise (b, 6);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ (b.getSample (c, i), out[i]) << "sample " << i;
}

TEST_F (PreparedProcessor, SlicePreviewPlaysItsRegionAcrossBlocks)
{
    processor.setParameterValue (2, 0.5f); // master volume
    processor.stageSampleHandover (3, constantSlot (2000, 1.0f));
    render (256); // installs the sample

    processor.previewSlice (3, 0.25f, 0.75f);
    std::vector<int> played;
    for (int i = 0; i < 5; ++i)
    {
        auto b = render (256);
        played.push_back (countNonZero (b, 0));
        if (played.back() > 0)
        {
            // Sample 0 is read because the last sounding block is only partly filled. The expected
            // level is the slice preview gain for a volume of 0.5, and it already holds at the
            // region's first sample.
            EXPECT_NEAR (b.getSample (1, 0), 0.574f, 0.002f);
        }
    }

    // The region runs from 500 to 1500 in a slot of 2000, so 1000 samples play: three full blocks
    // make 768, the fourth holds the other 232 and the fifth is silent.
    EXPECT_EQ (played, (std::vector<int> { 256, 256, 256, 232, 0 }));
}

TEST_F (PreparedProcessor, HandOverReplacesOnlyItsSlotAndSurvivesPublication)
{
    const auto* before0 = processor.getInstalledSlot (0);
    processor.stageSampleHandover (3, constantSlot (777, 0.25f));
    processor.stageSampleHandover (3, constantSlot (1500, 0.5f)); // replaces the one still waiting
    // Staging alone leaves the installed slot as it was, still the 512 zeros from construction.
    EXPECT_EQ (processor.getInstalledSlot (3)->getLength(), 512);

    render (64);
    EXPECT_EQ (processor.getInstalledSlot (3)->getLength(), 1500);
    EXPECT_EQ (processor.getInstalledSlot (3)->getChannel (1)[1499], 0.5f);
    // Compares the pointer, so slot 0 must keep the same object and not just equal contents.
    EXPECT_EQ (processor.getInstalledSlot (0), before0);

    // Publishing copies nothing back into the installed slots here; it brings the processor's
    // sampleSlots entries in line with them, both the replaced slot and the untouched one.
    processor.publishSampleSlots();
    EXPECT_EQ (processor.sampleSlots[3].getNumSamples(), 1500u);
    EXPECT_EQ (processor.sampleSlots[0].getNumSamples(), 512u);
}

TEST_F (PreparedProcessor, PreviewOfReplacedSampleStopsInsteadOfReadingOn)
{
    processor.stageSampleHandover (1, constantSlot (10000, 1.0f));
    render (16);
    processor.previewSlice (1, 0.0f, 1.0f);
    render (256);

    // The preview stands 256 samples in, already past the end of the new 100-sample slot.
    processor.stageSampleHandover (1, constantSlot (100, 1.0f));
    auto b = render (256);
    // Only the last of the four blocks is checked, so the test does not fix how quickly the
    // preview stops. The old preview would still have had thousands of samples to play by then, so
    // silence shows that it was ended.
    for (int i = 0; i < 3; ++i)
        b = render (256);
    EXPECT_EQ (countNonZero (b, 0), 0);
}

TEST_F (PreparedProcessor, RestoreMuteRampsToSilenceAndBackAndEmptiesHostMidi)
{
    // A full-scale constant (the region preview of a slot of ones) is the hardest case for a
    // cut: without the ramp the first muted sample would step by 1.0.
    processor.stageSampleHandover (0, constantSlot (40000, 1.0f));
    render (16);
    processor.previewSlice (0, 0.0f, 1.0f);
    render (256);

    const auto rampLength = (int) std::floor (48000.0 * Zelmo2AudioProcessor::silenceRampSeconds);
    // The change per sample if the ramp were a straight line from 1 to 0, used as the unit for the
    // step limits below.
    const auto meanStep = 1.0f / (float) rampLength;

    // rampLength + 16 samples in blocks of 128, with the host's MIDI of each block checked.
    auto renderRamp = [this, rampLength]
    {
        // The 16 extra samples show the state after the ramp has ended. The last block is
        // shortened to fit when the total is not a multiple of 128.
        juce::AudioBuffer<float> out (2, rampLength + 16);
        for (int done = 0; done < out.getNumSamples(); done += 128)
        {
            const auto n = juce::jmin (128, out.getNumSamples() - done);
            juce::AudioBuffer<float> b (2, n);
            b.clear();
            juce::MidiBuffer midi;
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            processor.processBlock (b, midi);
            // This holds in all three runs, so the host's MIDI is emptied with the mute off as
            // well as on.
            EXPECT_TRUE (midi.isEmpty());
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, done, b, c, 0, n);
        }
        return out;
    };
    // The previous value stands for the sample just before the buffer: 1 when fading down, 0 when
    // coming back. A jump at the very first sample is therefore counted too.
    auto largestStep = [] (const juce::AudioBuffer<float>& b, float previous)
    {
        float largest = 0.0f;
        for (int i = 0; i < b.getNumSamples(); ++i)
        {
            largest = juce::jmax (largest, std::abs (b.getSample (0, i) - previous));
            previous = b.getSample (0, i);
        }
        return largest;
    };

    processor.restoreMute = true;
    const auto down = renderRamp();

    // A raised cosine: it leaves full level with a step far below the ramp's mean, changes
    // fastest halfway (pi / 2 times the mean step), and is silent after its length.
    EXPECT_LT (1.0f - down.getSample (0, 0), 0.01f * meanStep) << "the ramp starts where the sound was";
    EXPECT_LE (largestStep (down, 1.0f), 1.01f * juce::MathConstants<float>::halfPi * meanStep);
    // The ramp's last sample must be exactly 0, as must the 16 after it, so one fewer than the
    // ramp length is non-zero.
    EXPECT_EQ (countNonZero (down, 0), rampLength - 1);

    // Silent while the mute lasts.
    EXPECT_EQ (countNonZero (renderRamp(), 0), 0);

    // Back in through the same ramp, where the preview left off.
    processor.restoreMute = false;
    const auto up = renderRamp();
    EXPECT_LE (largestStep (up, 0.0f), 1.01f * juce::MathConstants<float>::halfPi * meanStep);
    // Full level 15 samples after the ramp also shows that the preview is still playing and was
    // not used up during the mute.
    EXPECT_FLOAT_EQ (up.getSample (1, rampLength + 15), 1.0f);
}

TEST_F (PreparedProcessor, ZeroLengthBlockStillCompletesHandOver)
{
    processor.stageSampleHandover (5, constantSlot (300, 0.1f));
    // An empty block has no samples to render, yet the staged slot must be installed all the same.
    render (0);
    EXPECT_EQ (processor.getInstalledSlot (5)->getLength(), 300);
}

} // namespace test_processor_callback
