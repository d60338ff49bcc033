// What a host sees of the plug-in: identity, buses and layouts, programs, tail, state save and
// restore, and rendered audio with a running transport.

#include "HostTestFixture.h"
#include "Vst3Programs.h"

#include <cmath>

namespace zhost
{
namespace host_tests
{

    using Hosted = HostedPluginTest;

    //==================================================================================================
    TEST_P (Hosted, ReportsItsIdentity)
    {
        // A failed scan is reported by `describe` with a non-fatal check, which hands back an
        // empty description. The name checks below then fail too instead of crashing.
        const auto description = describe();
        // A VST3 host reads the name from the factory; JUCE's VST2 host lists a plug-in under its
        // file name and shows the effect's own name as the descriptive name.
        if (isVst3())
            EXPECT_EQ (description.name, "Zelmo2 free");
        else
            EXPECT_EQ (description.descriptiveName, "Zelmo2 free");
        EXPECT_EQ (description.manufacturerName, "Zv-Plugins");
        // VST2 carries the version as one integer, which JUCE's host spells with four parts.
        if (isVst3())
            EXPECT_EQ (description.version, "1.0.5");
        else
            EXPECT_EQ (description.version, "1.0.5.0");
        EXPECT_TRUE (description.isInstrument);

        // The identity is read a second time from a live instance, because the description above
        // comes from the format's scan. The ASSERT leaves the test at once on nullptr, as every
        // line after it dereferences the pointer.
        auto plugin = makeInstance();
        ASSERT_NE (plugin, nullptr);
        EXPECT_EQ (plugin->getName(), "Zelmo2 free");
        EXPECT_TRUE (plugin->acceptsMidi());
        EXPECT_FALSE (plugin->producesMidi());
        EXPECT_FALSE (plugin->isMidiEffect());
    }

    TEST_P (Hosted, Vst3CategoryIsInstrumentAndSampler)
    {
        if (! isVst3())
            GTEST_SKIP() << "VST2 carries a plug-in category code, not VST3 sub-categories";

        // VST3 sub-categories arrive as one string joined with "|". Splitting it makes `contains`
        // match whole entries: "Instrument|Sampler" gives two tokens, whatever their order, while
        // a longer word that merely includes "Sampler" would not count.
        const auto categories = juce::StringArray::fromTokens (describe().category, "|", {});
        EXPECT_TRUE (categories.contains ("Instrument")) << describe().category;
        EXPECT_TRUE (categories.contains ("Sampler")) << describe().category;
    }

    //==================================================================================================
    TEST_P (Hosted, HasNoInputAndOneStereoOutput)
    {
        auto plugin = makeInstance();
        ASSERT_NE (plugin, nullptr);

        EXPECT_EQ (plugin->getBusCount (true), 0);
        EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
        EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);

        // VST2: JUCE's host builds its buses from the output pins' flags and speaker arrangements;
        // pins reported with flags 0 read as two mono buses.
        ASSERT_EQ (plugin->getBusCount (false), 1);
        // `getBus` is dereferenced without a null check, so this relies on the ASSERT just above
        // having proved that output bus 0 exists.
        auto* bus = plugin->getBus (false, 0);
        EXPECT_EQ (bus->getName(), "Output");
        EXPECT_TRUE (bus->isEnabled());
        EXPECT_EQ (bus->getCurrentLayout(), juce::AudioChannelSet::stereo());
    }

    TEST_P (Hosted, AcceptsOnlyStereoOutWithoutInput)
    {
        if (! isVst3())
            GTEST_SKIP() << "JUCE's VST2 host judges layouts by channel counts alone";

        auto plugin = makeInstance();
        ASSERT_NE (plugin, nullptr);

        struct Case
        {
            const char* what;
            juce::Array<juce::AudioChannelSet> inputs, outputs;
            bool accepted;
        };

        // An empty input list means no input bus at all, which is the only input side expected to
        // be accepted. The stereo row comes first and is the layout the plug-in already has, so
        // each refused row after it starts from the same 0 in, 2 out.
        const Case cases[] = {
            { "stereo out", {}, { juce::AudioChannelSet::stereo() }, true },
            { "mono out", {}, { juce::AudioChannelSet::mono() }, false },
            { "3 channels out", {}, { juce::AudioChannelSet::createLCR() }, false },
            { "4 channels out", {}, { juce::AudioChannelSet::quadraphonic() }, false },
            { "5.1 out", {}, { juce::AudioChannelSet::create5point1() }, false },
            { "mono in, stereo out", { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::stereo() }, false },
            { "stereo in, stereo out", { juce::AudioChannelSet::stereo() }, { juce::AudioChannelSet::stereo() }, false },
        };

        for (auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses = c.inputs;
            layout.outputBuses = c.outputs;

            // The first call only asks and the second tries to apply the layout. Both must give
            // the same answer, so a layout that is refused when asked about cannot get in through
            // the setter.
            EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted);
            EXPECT_EQ (plugin->setBusesLayout (layout), c.accepted);

            // A refused layout leaves the plug-in as it was.
            EXPECT_EQ (plugin->getTotalNumInputChannels(), 0);
            EXPECT_EQ (plugin->getTotalNumOutputChannels(), 2);
        }
    }

    //==================================================================================================
    TEST_P (Hosted, HasOneProgramWithAnEmptyName)
    {
        auto plugin = makeInstance();
        ASSERT_NE (plugin, nullptr);

        if (isVst3())
        {
            // A VST3 host reads the program list through IUnitInfo. (JUCE's own host lists programs
            // only for plug-ins with a program-change parameter, which needs two programs or more.)
            const auto lists = readVst3ProgramLists (*plugin);
            // The ASSERT guards the two checks below, which mean nothing if the plug-in offers no
            // unit interface to read lists from.
            ASSERT_TRUE (lists.hasUnitInfo);
            EXPECT_EQ (lists.numLists, 1);
            // `StringArray { "" }` holds one empty string and differs from an empty array. The
            // check therefore demands exactly one program whose name is empty; a list without
            // programs fails it.
            EXPECT_EQ (lists.programNames, juce::StringArray { "" });
            EXPECT_EQ (plugin->getCurrentProgram(), 0);
            EXPECT_EQ (plugin->getProgramName (plugin->getCurrentProgram()), "");
            return;
        }

        EXPECT_EQ (plugin->getNumPrograms(), 1);
        EXPECT_EQ (plugin->getCurrentProgram(), 0);
        EXPECT_EQ (plugin->getProgramName (0), "");
    }

    TEST_P (Hosted, ReportsAnInfiniteTail)
    {
        auto plugin = makeInstance();
        ASSERT_NE (plugin, nullptr);
        prepare (*plugin, 48000.0, 512);

        // NaN fails in both branches below: it is not infinite, and it does not compare as 0 or
        // more. The sign test in the VST3 branch also rules out negative infinity.
        const double tail = plugin->getTailLengthSeconds();

        if (isVst3())
        {
            EXPECT_TRUE (std::isinf (tail) && tail > 0.0) << "tail " << tail;
        }
        else
        {
            // The tail-size opcode is unknown to the VST2 headers this plug-in is built on: the request
            // goes unanswered, and the host must get a usable number.
            EXPECT_TRUE (tail >= 0.0) << "tail " << tail;
        }

        plugin->releaseResources();
    }

    //==================================================================================================
    namespace
    {
        /** A few parameters moved away from their defaults, as normalised values: master volume,
        delay sync time, clock shuffle. */
        const std::pair<int, float> changedParameters[] = { { 2, 0.5f }, { 29, 1.0f }, { 94, 0.75f } };

        // Indices past the end of the parameter list are skipped quietly here. The round-trip test
        // catches that case itself with an ASSERT on the same indices before it reads the values
        // back.
        void changeSomeParameters (juce::AudioPluginInstance& plugin)
        {
            auto params = plugin.getParameters();

            for (auto [index, value] : changedParameters)
                if (index < params.size())
                    params[index]->setValue (value);
        }

        // The seed fixes the sequence, so the same size and seed give the same bytes on each run
        // and a failure can be repeated. `nextInt (256)` yields 0 to 255, the full range of a
        // byte.
        juce::MemoryBlock randomBytes (int size, juce::int64 seed)
        {
            juce::Random random (seed);
            juce::MemoryBlock block ((size_t) size);

            for (int i = 0; i < size; ++i)
                static_cast<juce::uint8*> (block.getData())[i] = (juce::uint8) random.nextInt (256);

            return block;
        }

        ::testing::AssertionResult sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
        {
            if (a == b)
                return ::testing::AssertionSuccess();

            // The search stops at the shorter length, so a state that is a prefix of the other one
            // is reported at its end: 100 against 120 bytes with the first 100 equal gives "first
            // difference at byte 100".
            size_t firstDifference = 0;
            const auto common = juce::jmin (a.getSize(), b.getSize());

            while (firstDifference < common && a[firstDifference] == b[firstDifference])
                ++firstDifference;

            return ::testing::AssertionFailure()
                   << "states differ: " << a.getSize() << " vs " << b.getSize() << " bytes, first difference at byte " << firstDifference;
        }
    }

    TEST_P (Hosted, DefaultStateRoundTripsByteForByte)
    {
        auto first = makeInstance();
        ASSERT_NE (first, nullptr);
        const auto saved = getState (*first);
        ASSERT_FALSE (saved.isEmpty());
        EXPECT_FALSE (extractPluginBlob (kind(), saved).isEmpty()) << "the host state holds no plug-in state";
        // The first instance is gone before the second is made, so the state can reach the second
        // one through the saved bytes alone and not through anything the two might share while
        // alive.
        first.reset();

        auto second = makeInstance();
        ASSERT_NE (second, nullptr);
        setState (*second, saved);
        letRestoreJobsRun();

        EXPECT_TRUE (sameBytes (getState (*second), saved));
        second.reset();

        // The plug-in's own blob, re-wrapped for the format (as "render --state" does), restores the
        // same state.
        auto third = makeInstance();
        ASSERT_NE (third, nullptr);
        // The template comes from the third instance itself, since `wrapPluginBlob` wants a host
        // state of the instance that is to receive the blob. It is taken while the arguments are
        // evaluated, so before the restore changes anything.
        setState (*third, wrapPluginBlob (kind(), extractPluginBlob (kind(), saved), getState (*third)));
        letRestoreJobsRun();
        EXPECT_TRUE (sameBytes (extractPluginBlob (kind(), getState (*third)), extractPluginBlob (kind(), saved)));
    }

    TEST_P (Hosted, ChangedStateRoundTripsIntoAFreshInstance)
    {
        auto first = makeInstance();
        ASSERT_NE (first, nullptr);
        changeSomeParameters (*first);
        const auto saved = getState (*first);
        // A second, unchanged instance supplies the default state for comparison. Without it, a
        // plug-in that left parameters out of its state would still pass the byte comparison at
        // the end, because default bytes would simply match default bytes.
        auto untouched = makeInstance();
        ASSERT_NE (untouched, nullptr);
        const auto defaults = getState (*untouched);
        untouched.reset();
        EXPECT_FALSE (sameBytes (saved, defaults)) << "changing parameters did not change the saved state";
        first.reset();

        auto second = makeInstance();
        ASSERT_NE (second, nullptr);
        setState (*second, saved);
        letRestoreJobsRun();

        auto params = second->getParameters();

        for (auto [index, value] : changedParameters)
        {
            ASSERT_LT (index, params.size());
            EXPECT_NEAR (params[index]->getValue(), value, 1.0e-6f) << "parameter " << index << " after restore";
        }

        // The loop above covers three parameters; comparing the whole state also catches a change
        // in anything else that is saved.
        EXPECT_TRUE (sameBytes (getState (*second), saved));
    }

    TEST_P (Hosted, BadStateBlobsChangeNothing)
    {
        auto plugin = makeInstance();
        ASSERT_NE (plugin, nullptr);
        // The parameters are moved off their defaults first, so that a bad blob which resets the
        // plug-in shows up. With default values, a reset would look the same as no change.
        changeSomeParameters (*plugin);
        const auto before = getState (*plugin);
        const auto goodBlob = extractPluginBlob (kind(), before);

        juce::MemoryBlock wrongRoot;
        // `copyXmlToBinary` writes a well-formed binary container, so only the root element's name
        // is wrong in this case. The plain XML case below is the reverse: the right root name, but
        // no binary header.
        juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SOMEOTHERPLUGIN"), wrongRoot);

        const juce::String plainXml ("<ZELMO2FREE pluginVersion=\"1.05\"/>");
        juce::MemoryBlock halfBlob (goodBlob.getData(), goodBlob.getSize() / 2);

        struct Case
        {
            const char* what;
            juce::MemoryBlock hostState;
        };

        // The first row goes to the host's state entry unwrapped, so it tests how the host layer
        // copes with bytes it cannot read. The other rows are wrapped as real host states, so that
        // the damaged bytes get through to the plug-in.
        const Case cases[] = {
            { "random bytes to the host", randomBytes (1000, 1) },
            { "random bytes to the plug-in", wrapPluginBlob (kind(), randomBytes (1000, 2), before) },
            { "one byte to the plug-in", wrapPluginBlob (kind(), randomBytes (1, 3), before) },
            { "binary XML with a foreign root", wrapPluginBlob (kind(), wrongRoot, before) },
            { "plain XML text without the header",
              wrapPluginBlob (kind(), juce::MemoryBlock (plainXml.toRawUTF8(), plainXml.getNumBytesAsUTF8()), before) },
            { "first half of a good state", wrapPluginBlob (kind(), halfBlob, before) },
        };

        for (auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            // All cases run on the one instance and compare with the same `before`, so damage done
            // by one row also shows in the rows after it. The first failing trace is the one to
            // look at.
            setState (*plugin, c.hostState);
            letRestoreJobsRun();
            EXPECT_TRUE (sameBytes (getState (*plugin), before));

            auto params = plugin->getParameters();

            for (auto [index, value] : changedParameters)
                if (index < params.size())
                {
                    EXPECT_NEAR (params[index]->getValue(), value, 1.0e-6f) << "parameter " << index;
                }
        }

        // The instance still plays after all of that.
        prepare (*plugin, 48000.0, 512);
        ScriptedPlayHead playHead ({}, 48000.0);
        RenderOptions options;
        options.numSamples = 9600;
        EXPECT_TRUE (measure (render (*plugin, playHead, 512, options).audio).allFinite);
        plugin->releaseResources();
    }

    //==================================================================================================
    struct RenderScenario
    {
        const char* what;
        double rate = 48000.0;
        int blockSize = 512;
        ScriptedPlayHead::Script script;
        std::vector<int> blockPattern;
        bool feedNotes = false;
        bool automate = false; // move every parameter across its range while rendering
    };

    // `loopStart` and `loopEnd` are quarter-note positions, so 0 and 2 loop over two beats in 4/4.
    // The start position and time signature keep the defaults of `Script`: position 0 and 4/4.
    static ScriptedPlayHead::Script transport (double bpm, bool playing = true, bool looping = false, double loopStart = 0.0,
                                               double loopEnd = 4.0)
    {
        ScriptedPlayHead::Script s;
        s.bpm = bpm;
        s.playing = playing;
        s.looping = looping;
        s.loopStartPpq = loopStart;
        s.loopEndPpq = loopEnd;
        return s;
    }

    TEST_P (Hosted, RendersFiniteBoundedAudioWithTheTransportRunning)
    {
        const RenderScenario scenarios[] = {
            { "120 bpm at 48 kHz in 512-sample blocks", 48000.0, 512, transport (120.0), {}, false },
            { "host MIDI notes at 120 bpm", 48000.0, 512, transport (120.0), {}, true },
            { "174 bpm looping over two beats", 48000.0, 512, transport (174.0, true, true, 0, 2), {}, false },
            { "irregular block sizes at 96 bpm", 48000.0, 512, transport (96.0), { 512, 1, 333, 64, 17, 128 }, true },
            { "44.1 kHz in 256-sample blocks", 44100.0, 256, transport (133.0), {}, false },
            { "stopped transport", 48000.0, 512, transport (120.0, false), {}, false },
            { "every parameter automated at 140 bpm", 48000.0, 256, transport (140.0), {}, true, true },
        };

        for (auto& s : scenarios)
        {
            SCOPED_TRACE (s.what);
            // Each scenario gets an instance of its own, so automated parameters or a running
            // sequence cannot carry over into the next row.
            auto plugin = makeInstance (s.rate, s.blockSize);
            ASSERT_NE (plugin, nullptr);
            prepare (*plugin, s.rate, s.blockSize);

            // Past the step engine's warm-up after the prepare, which counts the audio rendered.
            ScriptedPlayHead::Script stoppedScript;
            stoppedScript.playing = false;
            // The warm-up has its own stopped play head, so the scenario's play head still begins
            // at its start position. At 48 kHz the warm-up lasts 0.6 * 48000 = 28800 samples.
            ScriptedPlayHead stopped (stoppedScript, s.rate);
            RenderOptions warmUp;
            warmUp.numSamples = (int) (0.6 * s.rate);
            render (*plugin, stopped, s.blockSize, warmUp);

            ScriptedPlayHead playHead (s.script, s.rate);
            RenderOptions options;
            options.numSamples = (int) s.rate; // one second
            options.blockPattern = s.blockPattern;
            options.feedNotes = s.feedNotes;

            juce::Random random (42);
            auto params = plugin->getParameters();

            if (s.automate)
                options.beforeBlock = [&] (int block)
                {
                    // Four parameters per block, to extremes and in between; the whole list is
                    // covered several times within the second.
                    for (int k = 0; k < 4; ++k)
                    {
                        // The index walks through the first 95 parameters at most and wraps. With
                        // 95, block 0 sets 0 to 3 and block 23 sets 92, 93, 94 and 0. One second
                        // in 256-sample blocks is 188 blocks, or 752 changes: nearly eight passes.
                        auto* p = params[(block * 4 + k) % juce::jmin (95, params.size())];
                        // One draw in four gives the minimum, one in four the maximum, and the
                        // other half a value in between. The fixed seed above repeats the same
                        // automation on each run.
                        const int pick = random.nextInt (4);
                        p->setValue (pick == 0 ? 0.0f : pick == 1 ? 1.0f : random.nextFloat());
                    }
                };

            const auto result = render (*plugin, playHead, s.blockSize, options);
            const auto levels = measure (result.audio);

            EXPECT_EQ (result.numOutputChannels, 2);
            EXPECT_TRUE (levels.allFinite) << "NaN or infinite samples in the output";
            // A loose bound against runaway output, not a level check: 20 is about 26 dB above
            // full scale.
            EXPECT_GE (levels.minSample, -20.0f);
            EXPECT_LE (levels.maxSample, 20.0f);
            EXPECT_EQ (result.midiEventsReturned, 0) << "the host received MIDI from the plug-in";

            if (s.script.playing)
            {
                // One second at the slowest tempo, 96 bpm, moves 1.6 quarter notes, so 1.0 is
                // passed in each unlooped row. In the looped row 174 bpm moves 2.9, which wraps at
                // 2 to about 0.9, so only the loop start can serve as the limit.
                EXPECT_GT (playHead.getPpq(), s.script.looping ? s.script.loopStartPpq : 1.0);
            }

            plugin->releaseResources();
        }
    }

    TEST_P (Hosted, RendersAfterBeingPreparedAgainAtAnotherRate)
    {
        auto plugin = makeInstance();
        ASSERT_NE (plugin, nullptr);

        // One instance goes through all three setups, with `releaseResources` between them. The
        // last run returns to the first rate with a much smaller block, so buffers or rates left
        // over from the 96 kHz run would be put to use there.
        const std::pair<double, int> runs[] = { { 48000.0, 512 }, { 96000.0, 1024 }, { 48000.0, 64 } };

        for (auto [rate, blockSize] : runs)
        {
            SCOPED_TRACE ("rate " + std::to_string ((int) rate) + ", block " + std::to_string (blockSize));
            prepare (*plugin, rate, blockSize);
            ScriptedPlayHead playHead (transport (120.0), rate);
            RenderOptions options;
            options.numSamples = (int) (rate / 4);
            const auto levels = measure (render (*plugin, playHead, blockSize, options).audio);
            EXPECT_TRUE (levels.allFinite);
            EXPECT_LE (levels.peak, 20.0f);
            plugin->releaseResources();
        }
    }

    TEST_P (Hosted, SurvivesEmptyBlocksBetweenFullOnes)
    {
        // Some hosts call with 0 samples, e.g. to pass parameter changes while stopped.
        auto plugin = makeInstance();
        ASSERT_NE (plugin, nullptr);
        prepare (*plugin, 48000.0, 512);
        ScriptedPlayHead playHead (transport (120.0), 48000.0);
        // This test calls `processBlock` itself and not through `render`, so it has to install the
        // play head and advance it by hand.
        plugin->setPlayHead (&playHead);

        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;
        auto params = plugin->getParameters();

        for (int i = 0; i < 40; ++i)
        {
            const int n = (i % 2 == 0) ? 0 : 512;
            // The view borrows the channel memory of `block` and changes only the length, so an
            // empty block still has two valid channels, as a host would pass it.
            juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, n);
            view.clear();
            midi.clear();

            // Parameters change only in the empty blocks, so each change has to survive a call
            // that renders nothing. For i = 0, 2, 4, 6, 8 the values are 0, 0.5, 1, 0.25 and 0.75,
            // then they repeat.
            if (n == 0 && params.size() > 2)
                params[2]->setValue ((float) (i % 5) / 4.0f);

            plugin->processBlock (view, midi);
            playHead.advance (n);

            EXPECT_TRUE (measure (view).allFinite) << "block " << i;
            EXPECT_LE (measure (view).peak, 20.0f) << "block " << i;
        }

        // `playHead` is declared after `plugin` and so is destroyed before it. Clearing the
        // pointer keeps the plug-in from holding the address of a dead object.
        plugin->setPlayHead (nullptr);
        plugin->releaseResources();
    }

    // Each test above runs once per format. A format whose file was not given is skipped in
    // `SetUp`, so a run with a single plug-in file still works.
    INSTANTIATE_TEST_SUITE_P (Formats, Hosted, ::testing::Values (PluginKind::vst3, PluginKind::vst2), printKind);

} // namespace host_tests

//==================================================================================================
int runHostTests (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // The result is 0 when no test failed and 1 otherwise. The files in `HostTestConfig` must be
    // set before this call, because the fixture reads them as each test starts.
    return RUN_ALL_TESTS();
}

} // namespace zhost
