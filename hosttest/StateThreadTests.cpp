// State asked for and given from a host worker thread (as a DAW's autosave does) while the
// editor is open, the audio renders on a thread of its own and the message thread keeps taking
// the host's own per-instance lock, which the worker holds around each call into the plug-in
// (JUCE's VST2 host does the same around every call, its editor window's idle calls included).
// A plug-in that waits for its message thread inside a state call never returns here: once the
// editor is on the desktop, the plug-in's message thread is the host's, and that one waits for
// the host lock.

#include "EditorSession.h"
#include "HostTestFixture.h"
#include "TestWaits.h"
#include "WorkerStateCalls.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cmath>
#include <functional>
#include <thread>

namespace zhost
{
namespace state_thread_tests
{

    using HostedStateThreads = HostedPluginTest;

    namespace
    {
        // Before main: JUCE reads the atoms once, when it first opens the display (the host's and
        // each loaded plug-in's copy alike).
        const bool windowManagerAtomsCreated = std::getenv ("DISPLAY") != nullptr && EditorSession::prepareDisplay();

        /** The host's audio thread: renders blocks with the transport running until stopped. */
        struct AudioThread
        {
            AudioThread (juce::AudioPluginInstance& p, int blockSize) : plugin (p), head ({}, 48000.0)
            {
                plugin.setPlayHead (&head);
                thread = std::thread (
                    [this, blockSize]
                    {
                        juce::AudioBuffer<float> buffer (juce::jmax (2, plugin.getTotalNumOutputChannels()), blockSize);
                        juce::MidiBuffer midi;
                        while (! stop.load())
                        {
                            buffer.clear();
                            midi.clear();
                            plugin.processBlock (buffer, midi);
                            head.advance (blockSize);
                            for (int c = 0; c < buffer.getNumChannels(); ++c)
                                for (int i = 0; i < blockSize; ++i)
                                    if (! std::isfinite (buffer.getSample (c, i)))
                                        nonFinite = true;
                            ++blocks;
                        }
                    });
            }

            ~AudioThread()
            {
                stop = true;
                thread.join();
                plugin.setPlayHead (nullptr);
            }

            juce::AudioPluginInstance& plugin;
            ScriptedPlayHead head;
            std::atomic<bool> stop { false }, nonFinite { false };
            std::atomic<int> blocks { 0 };
            std::thread thread;
        };
    }

    TEST_P (HostedStateThreads, WorkerThreadStateCallsWithTheEditorOpenFinishAndReadBackWhatWasGiven)
    {
        auto plugin = makeInstance();
        ASSERT_NE (plugin, nullptr);
        prepare (*plugin, 48000.0, 512);
        WorkerStateCalls calls (*plugin);

        // Two states that differ in a parameter, taken on the message thread after two restores (a
        // host's first restore keeps the stored preset name, later ones show the unnamed text).
        for (int i = 0; i < 2; ++i)
            calls.set (calls.get());
        const auto stateA = calls.get();
        auto* param = plugin->getParameters()[5];
        param->setValueNotifyingHost (param->getValue() > 0.5f ? 0.0f : 1.0f);
        const auto stateB = calls.get();
        ASSERT_GT (stateA.getSize(), 8u);
        ASSERT_FALSE (stateA == stateB);

        // The editor as a host makes it; on the desktop only where there is a display.
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        const bool onDesktop = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty();
        std::unique_ptr<juce::Component> window; // the host's window holding the editor
        if (onDesktop)
        {
            ASSERT_TRUE (windowManagerAtomsCreated);
            window = std::make_unique<juce::Component>();
            window->setOpaque (true);
            window->setBounds (0, 0, juce::jmax (100, editor->getWidth()), juce::jmax (100, editor->getHeight()));
            window->addToDesktop (0);
            window->setVisible (true);
            window->addAndMakeVisible (*editor);
        }
        EXPECT_TRUE (testwait::drainMessages ({}, "the editor's first messages"));

        AudioThread audio (*plugin, 512);

        juce::CriticalSection hostLock;
        constexpr int rounds = 40;
        std::atomic<bool> workerDone { false }, giveUp { false };
        std::atomic<int> mismatches { 0 }, callsMade { 0 };

        std::thread worker (
            [&]
            {
                const auto underHostLock = [&] (const std::function<void()>& call)
                {
                    const juce::ScopedLock sl (hostLock);
                    call();
                    ++callsMade;
                };

                for (int round = 0; round < rounds && ! giveUp.load(); ++round)
                {
                    const auto& given = round % 2 == 0 ? stateB : stateA;
                    juce::MemoryBlock readBack;
                    underHostLock ([&] { calls.set (given); });
                    underHostLock ([&] { readBack = calls.get(); });
                    if (! (readBack == given))
                        ++mismatches;
                }

                workerDone = true;
            });

        // The message thread: its own messages, and the host lock taken between them. It waits for
        // the lock without serving messages, as a thread blocked on it does, but gives up after a
        // deadline so that a hang fails the case instead of the whole run. (With VST2 a hang can
        // also sit in JUCE's own host lock, which the editor window's idle calls take here.)
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) testwait::deadlineMs;
        bool hung = false;
        while (! workerDone.load())
        {
            while (! hostLock.tryEnter())
            {
                if (juce::Time::getMillisecondCounter() > deadline)
                {
                    hung = true;
                    break;
                }
                std::this_thread::yield();
            }

            if (hung)
                break;

            hostLock.exit();
            pumpMessages (1);
        }

        if (hung)
        {
            // Free the worker: serve messages without the lock until it returns.
            giveUp = true;
            while (! workerDone.load())
                pumpMessages (10);
        }

        worker.join();

        EXPECT_FALSE (hung) << "the state calls did not return within " << testwait::deadlineMs / 1000 << " s (" << callsMade.load()
                            << " returned); the editor was " << (onDesktop ? "" : "not ") << "on the desktop";
        EXPECT_EQ (mismatches.load(), 0) << "a state given was not the state read back at once";

        // The last restore reaches the plug-in's tree and stays what the host reads.
        letRestoreJobsRun();
        EXPECT_TRUE (calls.get() == stateA);
        EXPECT_GT (audio.blocks.load(), 0);
        EXPECT_FALSE (audio.nonFinite.load());

        window.reset();
        editor.reset();
    }

    INSTANTIATE_TEST_SUITE_P (Formats, HostedStateThreads, ::testing::Values (PluginKind::vst3, PluginKind::vst2), printKind);

} // namespace state_thread_tests
} // namespace zhost
