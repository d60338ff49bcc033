// The processor driven by several threads at once, as a host drives it: an audio thread renders
// blocks without pause while the message thread (the test's own) and a further host thread
// restore states, automate parameters, import samples and switch patterns. Each case checks
// the end state; run under ThreadSanitizer (scripts/tsan.sh) the same cases check that no two
// threads touch the same data without ordering.

#include "tests/unit/PlayingProcessorRig.h"
#include "tests/unit/SampleImportFixture.h"
#include "tests/unit/StateTestSupport.h"
#include "tests/support/TestWaits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace test_threads_playing
{

namespace
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;

    /** The host's audio thread: a warm-up with the transport stopped, then playing blocks until
        stopped. Counts the blocks and those with sound. `beforeBlock`, when set, runs on the audio
        thread before each block, as host automation delivered with the block does. */
    struct AudioThread
    {
        explicit AudioThread (Zelmo2AudioProcessor& proc) : p (proc) {}
        ~AudioThread() { stop(); }

        void start()
        {
            p.setPlayHead (&head);
            thread = std::thread (
                [this]
                {
                    juce::AudioBuffer<float> buffer (2, block);
                    juce::MidiBuffer midi;
                    for (int done = 0; done < 36000; done += block)
                        p.processBlock (buffer, midi);

                    head.playing = true;
                    for (int k = 0; ! stopRequested.load(); ++k)
                    {
                        if (beforeBlock)
                            beforeBlock (k);
                        buffer.clear();
                        midi.clear();
                        p.processBlock (buffer, midi);
                        head.samplePosition += block;

                        if (buffer.getMagnitude (0, block) > 1.0e-4f)
                            ++loudBlocks;
                        ++blocks;
                        std::this_thread::yield();
                    }
                });
        }

        void stop()
        {
            stopRequested = true;
            if (thread.joinable())
                thread.join();
            p.setPlayHead (nullptr);
        }

        /** Whether the audio thread renders sound again (message loop running). */
        ::testing::AssertionResult soundsAgain()
        {
            const auto before = loudBlocks.load();
            return testwait::pumpUntil ([&] { return loudBlocks.load() > before + 4; }, "the audio thread to sound again");
        }

        /** Whether the audio thread renders more blocks (message loop running). */
        ::testing::AssertionResult rendersOn()
        {
            const auto before = blocks.load();
            return testwait::pumpUntil ([&] { return blocks.load() > before; }, "the audio thread to render on");
        }

        Zelmo2AudioProcessor& p;
        playrig::ScriptedPlayHead head;
        std::function<void (int)> beforeBlock;
        std::atomic<bool> stopRequested { false };
        std::atomic<int> blocks { 0 }, loudBlocks { 0 };
        std::thread thread;
    };

    /** A prepared processor playing a tone sample on every step of unit A. */
    struct PlayingThreads : ::testing::Test
    {
        void SetUp() override
        {
            folder = juce::File::createTempFile ("zelmo2-threads");
            ASSERT_TRUE (folder.createDirectory());
            p.setRateAndBufferSizeDetails (rate, block);
            p.prepareToPlay (rate, block);
            p.stageSampleHandover (0, playrig::toneSlot ((int) rate));
            playrig::programEveryStep (p, 0.05f);
        }

        void TearDown() override
        {
            audio.stop();
            folder.deleteRecursively();
        }

        /** A stereo WAV of `frames` frames of a 0.4 level tone. */
        juce::File toneFile (const juce::String& name, int frames)
        {
            auto f = folder.getChildFile (name);
            EXPECT_TRUE (sampletest::writeAudioFile (f, "wav", rate, 2, frames, 16,
                                                     [] (int, int i) { return 0.4f * std::sin (0.05f * (float) i); }));
            return f;
        }

        juce::File folder;
        Zelmo2AudioProcessor p;
        AudioThread audio { p };
    };
}

TEST_F (PlayingThreads, StateRestoresFromTheMessageAndAHostThreadWhileAudioPlays)
{
    // Two states that differ in three parameters; the last one restored must be in place.
    Zelmo2AudioProcessor first, second;
    for (int i : { 4, 9, 30 })
        second.setParameterValue (i, statetest::otherValue (second, i));
    const auto blobA = statetest::saveState (first);
    const auto blobB = statetest::saveState (second);

    audio.start();
    ASSERT_TRUE (audio.soundsAgain());

    std::atomic<bool> done { false };
    std::thread host (
        [&]
        {
            for (int round = 0; round < 6; ++round)
                statetest::loadState (p, round % 2 == 0 ? blobA : blobB);
            done = true;
        });

    // The message thread restores too, between its own timer jobs.
    for (int round = 0; round < 3; ++round)
    {
        statetest::loadState (p, blobA);
        statetest::pump (30);
    }

    ASSERT_TRUE (testwait::pumpUntil ([&] { return done.load(); }, "the host thread's restores"));
    host.join();
    statetest::loadState (p, blobB);

    // The restore's jobs run: the mute ends and the reloaded slots are published.
    EXPECT_TRUE (
        testwait::pumpUntil ([&] { return ! p.restoreMute.load() && ! p.sampleSlotsChanged.load(); }, "the restore's jobs to end"));
    EXPECT_TRUE (audio.rendersOn());

    for (int i : { 4, 9, 30 })
        EXPECT_EQ (p.getParameterValue (i), second.getParameterValue (i)) << "parameter " << i;
}

TEST_F (PlayingThreads, HostAutomationFromAnotherThreadAndTheAudioThread)
{
    auto& params = p.getParameters();
    // Every parameter but the master volume and the clock, which would silence the output, and
    // the pattern bank and slot, whose switch job rewrites the track parameters.
    std::vector<int> kept;
    for (auto* id : { "Z_d", "B_Z_a", "W_k", "W_l" })
        kept.push_back (p.parameterTable.indexOf (id));
    auto automated = [&] (int i) { return i < params.size() && std::find (kept.begin(), kept.end(), i) == kept.end(); };

    // The audio thread sweeps a few parameters itself, as hosts deliver automation in the block.
    audio.beforeBlock = [&] (int k)
    {
        for (int i : { 20, 40, 60 })
            if (automated (i))
                params[i]->setValue ((float) ((k + i) % 17) / 16.0f);
    };
    audio.start();
    ASSERT_TRUE (audio.soundsAgain());

    std::atomic<bool> done { false };
    juce::Random random (7);
    std::vector<float> last ((size_t) params.size(), -1.0f);
    std::thread automation (
        [&]
        {
            for (int round = 0; round < 40; ++round)
                for (int i = 0; i < params.size(); ++i)
                    if (automated (i) && i != 20 && i != 40 && i != 60)
                    {
                        const auto v = random.nextFloat();
                        params[i]->setValueNotifyingHost (v);
                        last[(size_t) i] = v;
                    }
            done = true;
        });

    ASSERT_TRUE (testwait::pumpUntil ([&] { return done.load(); }, "the automation thread"));
    automation.join();
    audio.stop();

    // The last value of each parameter arrived, snapped to its steps.
    for (int i = 0; i < params.size(); ++i)
        if (last[(size_t) i] >= 0.0f)
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
            ASSERT_NE (ranged, nullptr);
            EXPECT_FLOAT_EQ (p.getParameterValue (i), ranged->convertFrom0to1 (last[(size_t) i])) << ranged->getParameterID();
        }
}

TEST_F (PlayingThreads, SendDelayLineFollowsTheTempoWhilePlaying)
{
    // The audio thread plays at the tempo the test sets; the message thread's turns make the
    // send delay's line as long as the slow tempo reaches (18 s at 30 BPM) and later shorter
    // for a fast one, while the audio thread keeps writing and reading it.
    std::atomic<double> bpm { 30.0 };
    audio.beforeBlock = [&] (int) { audio.head.bpm = bpm.load(); };
    audio.start();
    ASSERT_TRUE (audio.soundsAgain());

    auto& delay = p.mainEngine->getStepEngine().getSendDelay().getCore();
    int resident = 0;
    const auto residentReaches = [&] (auto enough)
    {
        return testwait::pumpUntil (
            [&]
            {
                if (const auto r = delay.serviceMemory(); r >= 0)
                    resident = r;
                return enough (resident);
            },
            "the delay line's resident length");
    };

    EXPECT_TRUE (residentReaches ([] (int r) { return r >= (int) (18.0 * rate); })) << "holds " << resident;
    bpm = 300.0;
    EXPECT_TRUE (residentReaches ([] (int r) { return r <= (int) (3.0 * rate); })) << "holds " << resident;
    EXPECT_TRUE (audio.soundsAgain());
}

TEST_F (PlayingThreads, SampleImportsAndFilePreviewsWhilePlaying)
{
    const int lengths[] = { 6000, 9000, 12000 };
    std::vector<juce::File> files;
    for (auto n : lengths)
        files.push_back (toneFile ("tone" + juce::String (n) + ".wav", n));

    audio.start();
    ASSERT_TRUE (audio.soundsAgain());

    for (int round = 0; round < 4; ++round)
    {
        for (size_t k = 0; k < files.size(); ++k)
        {
            p.importSampleToUnit (files[k], 0, k == 0);
            p.previewFile (files[(k + 1) % files.size()].getFullPathName(), true);
            statetest::pump (20);
        }
    }

    // The last import reaches the audio thread and the engines; unit A plays it.
    EXPECT_TRUE (testwait::pumpUntil (
        [&]
        {
            const auto* s = p.getInstalledSlot (0);
            return s != nullptr && s->getLength() == lengths[2];
        },
        "the last import to be installed"));
    p.previewFile ({}, false);
    EXPECT_TRUE (audio.soundsAgain());
}

TEST_F (PlayingThreads, PatternBankSwitchesWhilePlaying)
{
    p.stopTimer (9);
    p.patternSwitchSuspended = false;
    auto& params = p.getParameters();
    auto* bank = dynamic_cast<juce::RangedAudioParameter*> (params[p.parameterTable.indexOf ("W_k")]);
    auto* slot = dynamic_cast<juce::RangedAudioParameter*> (params[p.parameterTable.indexOf ("W_l")]);
    ASSERT_TRUE (bank != nullptr && slot != nullptr);

    audio.start();
    ASSERT_TRUE (audio.soundsAgain());

    // The host moves bank and slot from its own thread; the switch job runs on the message thread.
    std::atomic<bool> done { false };
    std::thread host (
        [&]
        {
            for (int round = 0; round < 12; ++round)
            {
                bank->setValueNotifyingHost (bank->convertTo0to1 ((float) (round % 4)));
                slot->setValueNotifyingHost (slot->convertTo0to1 ((float) ((round * 3) % 8)));
                std::this_thread::sleep_for (std::chrono::milliseconds (15));
            }
            bank->setValueNotifyingHost (bank->convertTo0to1 (1.0f));
            slot->setValueNotifyingHost (slot->convertTo0to1 (2.0f));
            done = true;
        });

    ASSERT_TRUE (testwait::pumpUntil ([&] { return done.load(); }, "the host thread's switches"));
    host.join();

    // And the message thread switches directly, as the editor does.
    for (int round = 0; round < 6; ++round)
    {
        p.masterData.hostParameterChanged ("W_k", (float) (round % 2));
        p.masterData.hostParameterChanged ("W_l", 2.0f);
        p.timerCallback (9);
        statetest::pump (10);
    }

    EXPECT_TRUE (testwait::pumpUntil ([&] { return p.masterData.stepData.getCurrentPattern() == 10; }, "the switch to pattern 10"));
    EXPECT_TRUE (audio.rendersOn());
}

TEST_F (PlayingThreads, SliceOrderAndStepValueEditsWhilePlaying)
{
    auto stepTree = p.stateRoot.getChildWithName ("stepmodetree");
    ASSERT_TRUE (stepTree.isValid());

    audio.start();
    ASSERT_TRUE (audio.soundsAgain());

    // A host thread automates the steps' "a" and "b" values meanwhile.
    std::atomic<bool> done { false };
    std::thread host (
        [&]
        {
            for (int round = 0; round < 200; ++round)
            {
                const auto step = juce::String (100 + round % 16);
                p.masterData.hostParameterChanged ("B_B_A_" + step + "_a", 0.0f);
                p.masterData.hostParameterChanged ("B_B_A_" + step + "_b", round % 2 == 0 ? 1.0f : 0.5f);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
            done = true;
        });

    // The message thread moves every step's slice between two settings and reorders unit A's
    // chain, as the editor does; the re-read and order jobs hand them to the audio thread.
    // Each round's edits reach the records before the next round starts.
    const char* orders[] { "TB:4 3 2 1", "TB:1 2 3 4" };
    const auto& records = p.masterData.stepData.stepSampler.record (0, 0);
    const auto arrived = [&records] (bool late)
    {
        int order[4];
        records.unitFx.readOrder (order);
        for (int s = 0; s < 16; ++s)
        {
            const StepEntry e = records.steps[s];
            if (e.sampleSlot != 0 || e.sliceStart != (late ? 0.5f : 0.0f) || e.sliceEnd != (late ? 0.55f : 0.05f))
                return false;
        }
        return order[0] == (late ? 3 : 0);
    };
    for (int round = 0; round < 12; ++round)
    {
        const bool late = round % 2 == 0;
        for (int s = 0; s < 16; ++s)
        {
            const auto prefix = "B_A_A_" + juce::String (100 + s);
            stepTree.setProperty (prefix + "_slu", 0, nullptr);
            stepTree.setProperty (prefix + "_slp1", late ? 0.5 : 0.0, nullptr);
            stepTree.setProperty (prefix + "_slp2", late ? 0.55 : 0.05, nullptr);
        }
        stepTree.setProperty ("B_C_A_R_Z_a", orders[round % 2], nullptr);
        ASSERT_TRUE (
            testwait::pumpUntil ([&] { return arrived (late); }, "round " + std::to_string (round) + "'s edits to reach the records"));
    }

    ASSERT_TRUE (testwait::pumpUntil ([&] { return done.load(); }, "the host thread's step values"));
    host.join();
    const auto& rec = p.masterData.stepData.stepSampler.record (0, 0);
    EXPECT_TRUE (testwait::pumpUntil ([&] { return arrived (false); }, "the last slices and order to reach the records"));
    EXPECT_TRUE (audio.soundsAgain()) << "the steps sound after the edits";
    audio.stop();

    // The last settings arrived: the early slice on every step, the forward order.
    for (int s = 0; s < 16; ++s)
    {
        const StepEntry e = rec.steps[s];
        EXPECT_FLOAT_EQ (e.sliceStart, 0.0f) << "step " << s;
        EXPECT_FLOAT_EQ (e.sliceEnd, 0.05f) << "step " << s;
        EXPECT_EQ (e.sampleSlot, 0) << "step " << s;
    }
    int order[4];
    rec.unitFx.readOrder (order);
    EXPECT_EQ (order[0], 0);
    EXPECT_EQ (order[3], 3);
}

TEST_F (PlayingThreads, RestoreGivenWhileTheMessageThreadIsBusyIsAppliedOnceItRuns)
{
    // A state that plays: unit A's sample from a file, every step but the first on with a short
    // slice, and a marker in the step tree.
    p.importSampleToUnit (toneFile ("tone.wav", 24000), 0, true);
    auto xml = statetest::stateXml (p);
    ASSERT_NE (xml, nullptr);
    auto* steps = xml->getChildByName ("mastertree")->getChildByName ("stepmodetree");
    ASSERT_NE (steps, nullptr);
    for (int s = 0; s < 16; ++s)
    {
        const auto number = juce::String (100 + s);
        steps->setAttribute ("B_A_A_" + number + "_slp1", 0.0);
        steps->setAttribute ("B_A_A_" + number + "_slp2", 0.05);
        steps->setAttribute ("B_A_A_" + number + "_slu", 0);
        steps->setAttribute ("B_B_A_" + number + "_a", 0.0);
        steps->setAttribute ("B_B_A_" + number + "_b", 1.0);
        steps->setAttribute ("B_C_A_S_a" + juce::String (10 + s), s == 0 ? 0 : 1);
    }
    steps->setAttribute ("zz_marker", "restored");
    const auto blob = statetest::toBlob (*xml);
    const auto marker = [this] { return p.stateRoot.getChildWithName ("stepmodetree")["zz_marker"].toString(); };
    const auto& record = p.masterData.stepData.stepSampler.record (0, 0);

    audio.start();
    ASSERT_TRUE (audio.soundsAgain());

    std::thread host ([&] { statetest::loadState (p, blob); });
    host.join();

    // The message thread is busy (this thread serves no messages): the audio thread fades to
    // silence and stays there, the tree and the step records are untouched.
    const auto loudAtRestore = audio.loudBlocks.load();
    const auto blocksAtRestore = audio.blocks.load();
    EXPECT_TRUE (testwait::pollUntil ([&] { return audio.blocks.load() > blocksAtRestore + 4; }, "five more blocks"));
    const auto fadeBlocks = (int) std::ceil (rate * Zelmo2AudioProcessor::silenceRampSeconds / block);
    EXPECT_LE (audio.loudBlocks.load(), loudAtRestore + 1 + fadeBlocks) << "at most the block under way and the fade-out";
    EXPECT_NE (marker(), "restored");
    EXPECT_TRUE (record.stepSwitches[0]);

    // Once it runs: the tree, the records and the sound.
    ASSERT_TRUE (testwait::pumpUntil ([&] { return ! p.restoreQueued.load(); }, "the queued restore"));
    EXPECT_EQ (marker(), "restored");
    EXPECT_TRUE (testwait::pumpUntil ([&] { return ! p.restoreMute.load(); }, "the restore's reload to end the mute"));
    EXPECT_FALSE (record.stepSwitches[0]);
    EXPECT_TRUE (record.stepSwitches[1]);
    EXPECT_TRUE (audio.soundsAgain());
}

TEST_F (PlayingThreads, SamplePublicationAgainstAHostThreadPrepare)
{
    // A grid track names a portion of slot 0: every publication reloads its sound.
    auto settings = p.stateRoot.getChildWithName ("gridtree").getChildWithName ("gridtrksettingtree");
    auto trackA = settings.getChildWithName ("trktree1");
    ASSERT_TRUE (trackA.isValid());
    trackA.setProperty ("D_A_slu", 0, nullptr);
    trackA.setProperty ("D_A_slp1", 0.5, nullptr);
    trackA.setProperty ("D_A_slp2", 0.1, nullptr);

    std::atomic<bool> stop { false };
    std::thread host (
        [&]
        {
            for (int i = 0; i < 20 && ! stop; ++i)
                p.prepareToPlay (i % 2 == 0 ? rate : 44100.0, block);
        });
    for (int i = 0; i < 40; ++i)
    {
        p.publishSampleSlots();
        statetest::pump (2);
    }
    stop = true;
    host.join();
    p.publishSampleSlots();
    EXPECT_GT (p.mainEngine->getGridEngine().getTrackSoundLength (0), 0);
}

TEST_F (PlayingThreads, SampleHandOversWhileTheMessageThreadPublishes)
{
    // Grid track A takes the whole of slot 1: every publication copies its sound from the slot.
    auto trackA = p.stateRoot.getChildWithName ("gridtree").getChildWithName ("gridtrksettingtree").getChildWithName ("trktree1");
    ASSERT_TRUE (trackA.isValid());
    trackA.setProperty ("D_A_slu", 1, nullptr);
    trackA.setProperty ("D_A_slp1", 0.0, nullptr);
    trackA.setProperty ("D_A_slp2", 1.0, nullptr);
    const auto gridLength = [this] { return p.mainEngine->getGridEngine().getTrackSoundLength (0); };

    audio.start();
    ASSERT_TRUE (audio.soundsAgain());

    // The message thread stages samples for unit A (which plays) and slot 1 and publishes both
    // before and after the audio thread installs them at its next block.
    constexpr int rounds = 300;
    for (int i = 0; i < rounds; ++i)
    {
        p.stageSampleHandover (0, playrig::toneSlot (4000 + i));
        p.stageSampleHandover (1, playrig::toneSlot (2000 + i));
        p.publishSampleSlots();
        ASSERT_TRUE (testwait::pumpUntil (
            [&] { return p.getInstalledSlot (0)->getLength() == 4000 + i && p.getInstalledSlot (1)->getLength() == 2000 + i; },
            "the installs"))
            << "the audio thread installs the samples of round " << i;
        p.publishSampleSlots();
    }
    EXPECT_EQ (gridLength(), 2000 + rounds - 1);

    // A sample the audio thread installs reaches the grid without a publication asked for here:
    // the audio thread asks for it.
    p.stageSampleHandover (1, playrig::toneSlot (1234));
    EXPECT_TRUE (testwait::pumpUntil ([&] { return gridLength() == 1234; }, "the grid's publication"))
        << "the publication after the install";
    EXPECT_TRUE (audio.soundsAgain()) << "unit A plays its last sample";
    audio.stop();

    // The step sampler reads exactly the installed samples.
    const auto& views = p.mainEngine->getStepEngine().getSampler().getSlotViews();
    for (int slot = 0; slot < Zelmo2AudioProcessor::numSampleSlots; ++slot)
    {
        const auto* installed = p.getInstalledSlot (slot);
        ASSERT_NE (installed, nullptr);
        EXPECT_EQ (views[(size_t) slot].getChannelPointer (0), installed->getChannel (0)) << "slot " << slot;
        EXPECT_EQ ((int) views[(size_t) slot].getNumSamples(), installed->getLength()) << "slot " << slot;
    }
}

TEST_F (PlayingThreads, SampleReloadsAHostThreadsPreparesAskForArriveFromTheReaderThread)
{
    // A restored state names a file for unit 1; the host's thread prepares again and again at
    // changing rates while the message thread serves the reloads it asks for (the sample reader
    // thread decodes them) and the audio thread plays between the prepares, as a host does.
    const auto f = toneFile ("reloaded.wav", 24000);
    p.stateRoot.getOrCreateChildWithName ("slicertree", nullptr)
        .getOrCreateChildWithName ("unit1tree", nullptr)
        .setProperty ("E_0_fname", f.getFullPathName(), nullptr);
    p.initialStatePending = false;

    std::atomic<bool> done { false };
    std::thread host (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, block);
            juce::MidiBuffer midi;
            for (int i = 0; i < 12; ++i)
            {
                const auto r = i % 2 == 0 ? 44100.0 : rate;
                p.setRateAndBufferSizeDetails (r, block);
                p.prepareToPlay (r, block);
                for (int k = 0; k < 20; ++k)
                    p.processBlock (buffer, midi);
                std::this_thread::sleep_for (std::chrono::milliseconds (3));
            }
            done = true;
        });
    ASSERT_TRUE (testwait::pumpUntil ([&] { return done.load(); }, "the host thread's prepares"));
    host.join();

    // The last prepare was at 48 kHz: once its reload is in, unit 1 holds the file at that rate.
    ASSERT_TRUE (testwait::pumpUntil ([&] { return ! p.isSampleReloadPending(); }, "the last prepare's reload to be installed"));
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;
    p.processBlock (buffer, midi);
    EXPECT_EQ (p.getInstalledSlot (0)->getLength(), 24000);
    EXPECT_FALSE (p.restoreMute.load());
}

} // namespace test_threads_playing
