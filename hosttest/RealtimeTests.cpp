// The audio callback in steady state, watched. A render thread of its own calls processBlock
// (as a host's audio thread does) while the message thread runs its loop; during the watched
// blocks that thread must not allocate, free, wait on a lock, make a system call or take a page
// fault. The watchdog's own cases first show that it sees each of these.

#include "HostTestFixture.h"
#include "PatternState.h"
#include "TestWaits.h"
#include "Watchdog.h"

#include <pluginterfaces/vst2.x/aeffect.h>

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace zhost
{
namespace realtime_tests
{

    namespace
    {
        /** A thread with the system-call trap that runs one job at a time for the message thread. */
        class RenderThread
        {
        public:
            RenderThread()
            {
                watchdog::initialise();
                worker = std::thread ([this] { loop(); });
                std::unique_lock<std::mutex> l (mutex);
                wake.wait (l, [this] { return started; });
            }

            ~RenderThread()
            {
                {
                    const std::lock_guard<std::mutex> l (mutex);
                    quit = true;
                }

                wake.notify_all();
                worker.join();
            }

            bool trapped() const { return trapOk; }
            const std::string& error() const { return trapError; }

            /** Runs `job` on the render thread; the message loop runs meanwhile, and `meanwhile`
            between its turns. */
            void run (std::function<void()> job, const std::function<void()>& meanwhile = {})
            {
                finished = false;
                {
                    const std::lock_guard<std::mutex> l (mutex);
                    pending = std::move (job);
                }

                wake.notify_all();

                while (! finished.load())
                {
                    pumpMessages (2);

                    if (meanwhile)
                        meanwhile();
                }
            }

        private:
            void loop()
            {
                // glibc gives a thread its own malloc arena on its first allocation (with mmap):
                // that happens here, not in the first watched block.
                void* volatile first = std::malloc (1);
                std::free (first);
                trapOk = watchdog::trapSystemCalls (trapError);
                {
                    const std::lock_guard<std::mutex> l (mutex);
                    started = true;
                }
                wake.notify_all();

                for (;;)
                {
                    std::function<void()> job;
                    {
                        std::unique_lock<std::mutex> l (mutex);
                        wake.wait (l, [this] { return quit || pending != nullptr; });

                        if (quit)
                            return;

                        job = std::move (pending);
                        pending = nullptr;
                    }

                    job();
                    finished = true;
                }
            }

            std::mutex mutex;
            std::condition_variable wake;
            std::function<void()> pending;
            std::atomic<bool> finished { true };
            bool started = false, quit = false;
            bool trapOk = false;
            std::string trapError;
            std::thread worker;
        };

        std::string countsText (const watchdog::Counts& c)
        {
            auto text = std::to_string (c.allocations) + " allocation(s), " + std::to_string (c.frees) + " free(s), "
                        + std::to_string (c.lockWaits) + " lock wait(s), " + std::to_string (c.systemCalls) + " system call(s)";

            if (c.notificationLockWaits + c.notificationSystemCalls > 0)
                text += " (not counted: " + std::to_string (c.notificationLockWaits) + " lock wait(s) and "
                        + std::to_string (c.notificationSystemCalls) + " system call(s) inside JUCE's parameter notification)";

            return text;
        }

        std::string faultsText (const watchdog::Faults& f)
        {
            return std::to_string (f.minor) + " minor and " + std::to_string (f.major) + " major page fault(s)";
        }

        /** Locks the process's pages in memory while it lives, as a real-time host does
            (mlockall): without swap the kernel can still take back any page mapped from a file
            (the code and constant data of the plug-in and of every library) when memory runs
            short, and the next instruction there faults it in again, from the page cache or from
            the disk. Pages are locked as they are touched (MCL_ONFAULT), so a page that the
            plug-in touches for the first time still faults and is still counted. */
        struct MemoryLock
        {
            MemoryLock()
            {
                locked = mlockall (MCL_CURRENT | MCL_FUTURE | MCL_ONFAULT) == 0;
                if (! locked)
                    error = std::strerror (errno);
            }
            ~MemoryLock()
            {
                if (locked)
                    munlockall();
            }
            bool locked = false;
            std::string error;
        };

        /** The pages the kernel has migrated (compaction) or reclaimed since it started, from
        /proc/vmstat; 0 where that cannot be read. */
        std::uint64_t pagesMovedByKernel()
        {
            std::uint64_t total = 0;
            const auto lines = juce::StringArray::fromLines (juce::File ("/proc/vmstat").loadFileAsString());
            for (const auto& line : lines)
                for (const char* key : { "pgmigrate_success", "pgsteal_kswapd", "pgsteal_direct", "pgsteal_khugepaged" })
                    if (line.upToFirstOccurrenceOf (" ", false, false) == key)
                        total += (std::uint64_t) line.fromFirstOccurrenceOf (" ", false, false).getLargeIntValue();
            return total;
        }
    }

    TEST (RealtimeWatchdog, CountsTheThreadsPageFaultsWithoutASystemCall)
    {
        // Fresh anonymous pages fault on their first touch, and only then; reading the counts is
        // no system call on the trapped thread.
        RenderThread thread;
        ASSERT_TRUE (thread.trapped()) << thread.error();
        constexpr int pages = 64;
        const auto pageSize = (size_t) sysconf (_SC_PAGESIZE);
        void* region = mmap (nullptr, pages * pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        ASSERT_NE (region, MAP_FAILED);
        auto* bytes = static_cast<volatile char*> (region);

        watchdog::Faults first, again;
        watchdog::reset();
        thread.run (
            [&]
            {
                const watchdog::ScopedWatch watch;
                const auto before = watchdog::threadFaults();
                for (size_t i = 0; i < pages; ++i)
                    bytes[i * pageSize] = 1;
                const auto middle = watchdog::threadFaults();
                for (size_t i = 0; i < pages; ++i)
                    bytes[i * pageSize] = 2;
                const auto after = watchdog::threadFaults();
                first = { middle.minor - before.minor, middle.major - before.major };
                again = { after.minor - middle.minor, after.major - middle.major };
            });
        munmap (region, pages * pageSize);

        EXPECT_GE (first.minor, (std::uint64_t) pages) << "first touches: " << faultsText (first);
        EXPECT_EQ (again.minor + again.major, 0u) << "touches of resident pages: " << faultsText (again);
        EXPECT_EQ (watchdog::counts().systemCalls, 0u) << watchdog::report();
    }

    TEST (RealtimeWatchdog, PagesTheKernelTakesBackFaultUnlessLocked)
    {
        // Pages of a file mapping (as code and constant data are) that the kernel takes back, as
        // its reclaim does when memory runs short, fault again on their next touch, though the
        // thread touched them before; locked pages stay. MADV_PAGEOUT takes them back on request.
        RenderThread thread;
        ASSERT_TRUE (thread.trapped()) << thread.error();
        constexpr size_t pages = 64;
        const auto pageSize = (size_t) sysconf (_SC_PAGESIZE);
        const auto file = juce::File::createTempFile ("pages");
        ASSERT_TRUE (file.replaceWithData (std::vector<char> (pages * pageSize, 1).data(), pages * pageSize));
        juce::MemoryMappedFile mapped (file, juce::MemoryMappedFile::readOnly);
        ASSERT_NE (mapped.getData(), nullptr);
        const auto* bytes = static_cast<const volatile char*> (mapped.getData());

        const auto touchAll = [&]
        {
            int sum = 0;
            for (size_t i = 0; i < pages; ++i)
                sum += bytes[i * pageSize];
            return sum;
        };
        const auto faultsOfTouches = [&]
        {
            watchdog::Faults faults;
            watchdog::reset();
            thread.run (
                [&]
                {
                    const watchdog::ScopedWatch watch;
                    const auto before = watchdog::threadFaults();
                    touchAll();
                    const auto after = watchdog::threadFaults();
                    faults = { after.minor - before.minor, after.major - before.major };
                });
            return faults;
        };

        faultsOfTouches();
        EXPECT_EQ (faultsOfTouches().minor, 0u) << "resident pages";
        auto* start = const_cast<void*> (mapped.getData());
        if (madvise (start, pages * pageSize, MADV_PAGEOUT) != 0)
            GTEST_SKIP() << "MADV_PAGEOUT: " << std::strerror (errno);
        const auto takenBack = faultsOfTouches();
        EXPECT_GT (takenBack.minor + takenBack.major, 0u) << "pages taken back: " << faultsText (takenBack);

        ASSERT_EQ (mlock (start, pages * pageSize), 0) << std::strerror (errno);
        madvise (start, pages * pageSize, MADV_PAGEOUT); // refused for locked pages (EINVAL)
        const auto locked = faultsOfTouches();
        EXPECT_EQ (locked.minor + locked.major, 0u) << "locked pages: " << faultsText (locked);
        munlock (start, pages * pageSize);
        file.deleteFile();
    }

    //==================================================================================================
    TEST (RealtimeWatchdog, SeesAllocationsLockWaitsAndSystemCallsButNotFreeLocks)
    {
        RenderThread thread;
        ASSERT_TRUE (thread.trapped()) << thread.error();

        std::mutex held;
        std::mutex unheld;
        std::condition_variable never;

        struct Case
        {
            const char* what;
            std::function<void()> action;
            bool contendedLock; // another thread holds `held` meanwhile
            bool allocates, frees, waits, callsKernel;
            const char* inBacktrace; // a function the kept backtraces pass through
        };

        const Case cases[] = {
            { "malloc and free",
              []
              {
                  void* volatile p = std::malloc (64);
                  std::free (p);
              },
              false, true, true, false, false, "malloc" },
            { "operator new",
              []
              {
                  int* volatile p = new int[100];
                  delete[] p;
              },
              false, true, true, false, false, "operator new" },
            { "write", [] { [[maybe_unused]] auto n = ::write (-1, "", 0); }, false, false, false, false, true, "write" },
            { "sched_yield", [] { std::this_thread::yield(); }, false, false, false, false, true, "sched_yield" },
            { "free mutex",
              [&]
              {
                  unheld.lock();
                  unheld.unlock();
              },
              false, false, false, false, false, "" },
            { "held mutex",
              [&]
              {
                  held.lock();
                  held.unlock();
              },
              true, false, false, true, true, "pthread_mutex_lock" },
            { "condition wait",
              [&]
              {
                  std::unique_lock<std::mutex> l (unheld);
                  never.wait_for (l, std::chrono::milliseconds (1));
              },
              false, false, false, true, true, "pthread_cond_clockwait" },
        };

        for (auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            std::thread holder;
            std::atomic<bool> holding { false };

            if (c.contendedLock)
            {
                holder = std::thread (
                    [&]
                    {
                        // Held until the watched thread has found it held and, where the case expects
                        // it, gone into the kernel to wait for it, however late that thread gets there.
                        const std::lock_guard<std::mutex> l (held);
                        holding = true;
                        const bool kernel = c.callsKernel;
                        EXPECT_TRUE (testwait::pollUntil (
                            [kernel]
                            {
                                const auto n = watchdog::counts();
                                return n.lockWaits > 0 && (! kernel || n.systemCalls > 0);
                            },
                            "the watched thread to meet the held mutex and wait for it"));
                    });

                while (! holding)
                    std::this_thread::yield();
            }

            watchdog::reset();
            thread.run (
                [&]
                {
                    const watchdog::ScopedWatch watch;
                    c.action();
                });

            if (holder.joinable())
                holder.join();

            const auto n = watchdog::counts();
            EXPECT_EQ (n.allocations > 0, c.allocates) << countsText (n);
            EXPECT_EQ (n.frees > 0, c.frees) << countsText (n);
            EXPECT_EQ (n.lockWaits > 0, c.waits) << countsText (n);
            EXPECT_EQ (n.systemCalls > 0, c.callsKernel) << countsText (n);

            const auto report = watchdog::report();
            EXPECT_EQ (report.empty(), n.total() == 0) << report;
            EXPECT_NE (report.find (c.inBacktrace), std::string::npos) << report;
        }
    }

    //==================================================================================================
    namespace
    {
        constexpr double rtRate = 48000.0;
        constexpr int rtMaxBlock = 512;
        // The longest line the plug-in writes while playing is the send delay's, which holds its
        // longest delay at the present tempo (540 / BPM seconds, at least 1.5 s) and a margin: at
        // 240 BPM 2.4 s (4.8 s, 120 BPM's, until the message thread has shortened it), which the
        // watched windows' five seconds of continuous playing pass at every rate.
        constexpr double rtBpm = 240.0;

        /** What one watched window renders: block sizes in turn, and the transport's phases. */
        struct Window
        {
            const char* what;
            std::vector<int> blockSizes;
            std::vector<std::pair<double, bool>> phases; // seconds, playing
        };

        /** A host's automation of a few parameters. A VST2 host calls the plug-in's setParameter
        entry from its audio thread; JUCE's VST2 host wraps that call in the lock it holds
        through every other call into the plug-in (state saves, parameter texts), so for VST2
        the entry is called directly, and the watched code is the plug-in's alone. */
        struct Automation
        {
            std::vector<juce::AudioProcessorParameter*> parameters;
            AEffect* vst2 = nullptr;

            void apply (float phase) const
            {
                for (size_t i = 0; i < parameters.size(); ++i)
                {
                    const auto value = 0.5f + 0.3f * std::sin (phase + (float) i);

                    if (vst2 != nullptr)
                        vst2->setParameter (vst2, parameters[i]->getParameterIndex(), value);
                    else
                        parameters[i]->setValue (value);
                }
            }
        };

        struct WindowResult
        {
            float peak = 0.0f;
            bool finite = true;
            int blocks = 0;
            watchdog::Faults faults; // of the render thread in the watched calls
        };
    }

    class RealtimePlayback : public HostedPluginTest
    {
    protected:
        /** An instance playing a four-slice pattern with everything on, its state restored and
        heard to play; the master chain switched on through host parameters. */
        std::unique_ptr<juce::AudioPluginInstance> loadEverythingOn (double rate)
        {
            auto plugin = makeInstance (rate, rtMaxBlock);
            if (plugin == nullptr)
                return {};

            const auto hostState = getState (*plugin);
            PatternSpec spec;
            spec.sample = burstSampleFile (rtRate);
            juce::String error;
            const auto blob = withEverythingOn (makePatternBlob (extractPluginBlob (kind(), hostState), spec, error), error);
            if (blob.isEmpty())
            {
                ADD_FAILURE() << error;
                return {};
            }

            prepare (*plugin, rate, rtMaxBlock);
            setState (*plugin, wrapPluginBlob (kind(), blob, hostState));
            EXPECT_TRUE (waitUntilRestoredStatePlays (*plugin, rate, rtMaxBlock, rtBpm));

            if (const auto missing = switchMasterChainOn (*plugin); missing.isNotEmpty())
            {
                ADD_FAILURE() << "no parameter " << quoted (missing);
                return {};
            }

            return plugin;
        }

        static juce::AudioProcessorParameter* parameter (juce::AudioPluginInstance& plugin, const juce::String& name)
        {
            for (auto* p : plugin.getParameters())
                if (p->getName (100).trim() == name)
                    return p;

            ADD_FAILURE() << "no parameter " << quoted (name);
            return nullptr;
        }

        /** Renders `window` at `rate` on the calling thread from `ppq` on, paced at real time,
        and watches each block's automation and processBlock call, counting the thread's page
        faults around them. */
        static WindowResult render (juce::AudioPluginInstance& plugin, double rate, const Window& window, const Automation& automation,
                                    double& ppq, bool watch)
        {
            WindowResult result;
            const int numChannels = juce::jmax (2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
            juce::AudioBuffer<float> block (numChannels, rtMaxBlock);
            juce::MidiBuffer midi;
            midi.ensureSize (8192);
            size_t sizeIndex = 0;
            auto deadline = std::chrono::steady_clock::now();

            for (const auto& [seconds, playing] : window.phases)
            {
                ScriptedPlayHead::Script script;
                script.bpm = rtBpm;
                script.playing = playing;
                script.startPpq = ppq;
                ScriptedPlayHead playHead (script, rate);
                plugin.setPlayHead (&playHead);

                for (int left = (int) (seconds * rate); left > 0;)
                {
                    const int n = juce::jmin (left, rtMaxBlock, window.blockSizes[sizeIndex++ % window.blockSizes.size()]);
                    juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), numChannels, n);
                    view.clear();
                    midi.clear();

                    // A host's automation: a few parameters move on every fourth block.
                    const auto phase = (float) result.blocks * 0.05f;
                    const bool automate = result.blocks % 4 == 0;

                    const auto faultsBefore = watchdog::threadFaults();

                    if (watch)
                        watchdog::startWatching();

                    if (automate)
                        automation.apply (phase);

                    plugin.processBlock (view, midi);

                    if (watch)
                        watchdog::stopWatching();

                    const auto faultsAfter = watchdog::threadFaults();
                    result.faults.minor += faultsAfter.minor - faultsBefore.minor;
                    result.faults.major += faultsAfter.major - faultsBefore.major;

                    for (int ch = 0; ch < juce::jmin (2, plugin.getTotalNumOutputChannels()); ++ch)
                    {
                        const auto* data = view.getReadPointer (ch);

                        for (int i = 0; i < n; ++i)
                        {
                            result.finite = result.finite && std::isfinite (data[i]);
                            result.peak = juce::jmax (result.peak, std::abs (data[i]));
                        }
                    }

                    playHead.advance (n);
                    left -= n;
                    ++result.blocks;
                    deadline += std::chrono::microseconds ((juce::int64) (n * 1.0e6 / rate));
                    std::this_thread::sleep_until (deadline);
                }

                ppq = playHead.getPpq();
            }

            plugin.setPlayHead (nullptr);
            return result;
        }
    };

    TEST_P (RealtimePlayback, SteadyStateCallbackNeitherAllocatesNorWaitsNorCallsTheKernelNorFaults)
    {
        for (const auto rate : { rtRate, 192000.0 })
        {
            SCOPED_TRACE (juce::String (rate / 1000.0) + " kHz");
            auto plugin = loadEverythingOn (rate);
            ASSERT_NE (plugin, nullptr);

            // A VST3 host's parameter changes on its message thread meet the audio thread's inside
            // JUCE's own parameter notification: the watchdog counts those apart (see Watchdog.h).
            struct Recognition
            {
                ~Recognition() { watchdog::forgetParameterNotification(); }
            } recognition;

            std::string unrecognised;
            ASSERT_TRUE (watchdog::recogniseParameterNotification (file().getFullPathName().toStdString(), unrecognised)) << unrecognised;

            Automation automation;

            if (! isVst3())
            {
                // The plug-in's AEffect, which the automation below calls directly.
                struct FindEffect : juce::ExtensionsVisitor
                {
                    void visitVSTClient (const VSTClient& client) override { effect = client.getAEffectPtr(); }
                    AEffect* effect = nullptr;
                } find;
                plugin->getExtensions (find);
                automation.vst2 = find.effect;
            }

            for (const char* name : { "Master EQ Mid Gain", "Master Comp Thresh", "Master Clip Drive", "STEP SndDelay Feedback",
                                      "Step SndRvrb Decay", "StepTrk1 Vol", "Master Clock Shuffle", "Master Clock Speed", "Track1 Mono" })
            {
                automation.parameters.push_back (parameter (*plugin, name));
                ASSERT_NE (automation.parameters.back(), nullptr);
            }

            // Locked before the warm-up, so that what it makes resident stays so.
            const MemoryLock memoryLock;
            if (! memoryLock.locked)
                std::printf ("memory not locked (%s): the kernel may take back its pages\n", memoryLock.error.c_str());

            RenderThread thread;
            ASSERT_TRUE (thread.trapped()) << thread.error();

            // The step engine's warm-up, transport stopped, then a little playing, on the thread that
            // renders from now on, so that the watched windows run code that has run before. The
            // host automates one parameter in it: the first parameter change that reaches the
            // plug-in on a thread allocates once, inside JUCE's plug-in wrapper (VST2: a
            // ThreadLocalValue holder for that thread; VST3: glibc's block for a thread_local of a
            // dlopen'ed library). The other parameters are first automated in the watched windows.
            // The stop at its end makes the first watched block a transport start, which clears the
            // delay lines: the windows then write every position of them for the first time since.
            double ppq = 0.0;
            auto firstOnly = automation;
            firstOnly.parameters.resize (1);
            const Window warmUp { "warm-up", { rtMaxBlock }, { { 0.6, false }, { 0.5, true }, { 0.1, false } } };
            thread.run ([&] { render (*plugin, rate, warmUp, firstOnly, ppq, false); });

            const Window windows[] = {
                { "blocks of 512", { 512 }, { { 2.0, true } } },
                { "blocks of 32", { 32 }, { { 1.0, true } } },
                { "varying blocks", { 512, 1, 97, 32, 300, 511, 7, 256, 64 }, { { 2.0, true } } },
                { "playing, stopped, playing", { 512, 128 }, { { 1.0, true }, { 0.5, false }, { 1.0, true } } },
            };

            // Meanwhile the host does on its message thread what hosts do while playing: it reads
            // every parameter's text for its displays and saves the state.
            const auto hostWork = [&plugin]
            {
                for (auto* p : plugin->getParameters())
                    p->getCurrentValueAsText();

                juce::MemoryBlock state;
                plugin->getStateInformation (state);
            };

            for (auto& w : windows)
            {
                SCOPED_TRACE (w.what);
                WindowResult result;
                std::string movedByKernel;

                // A window with page faults is played again, a few times at most, and each faulting
                // attempt is printed; faults that come back in every attempt (memory the plug-in
                // takes afresh each time) fail the case. Where the host may not lock the memory (no
                // CAP_IPC_LOCK and a small RLIMIT_MEMLOCK), the kernel's reclaim of mapped file pages
                // under memory pressure faults them in again (RealtimeWatchdog,
                // PagesTheKernelTakesBackFaultUnlessLocked); locked, a quiet machine's first window
                // does not fault, but beside other busy processes the kernel still moves locked
                // pages now and then (compaction may migrate them), which a replay tells apart.
                for (int attempt = 0; attempt < 5; ++attempt)
                {
                    const auto movedBefore = pagesMovedByKernel();
                    watchdog::reset();
                    thread.run ([&] { result = render (*plugin, rate, w, automation, ppq, true); }, hostWork);
                    const auto moved = pagesMovedByKernel() - movedBefore;
                    const auto n = watchdog::counts();

                    EXPECT_EQ (n.total(), 0u) << countsText (n) << " in " << result.blocks << " blocks\n" << watchdog::report();

                    if (n.total() == 0 && n.notificationLockWaits + n.notificationSystemCalls > 0)
                        std::printf ("%s: %s in %d blocks\n%s", w.what, countsText (n).c_str(), result.blocks, watchdog::report().c_str());

                    EXPECT_TRUE (result.finite);
                    EXPECT_GT (result.peak, 0.01f) << "the pattern does not sound";

                    if (result.faults.minor + result.faults.major == 0)
                        break;
                    movedByKernel +=
                        "\n" + faultsText (result.faults) + " while the kernel moved or took back " + std::to_string (moved) + " page(s)";
                    std::printf ("%s: attempt %d: %s in %d blocks (the kernel moved or took back %s page(s))\n", w.what, attempt + 1,
                                 faultsText (result.faults).c_str(), result.blocks, std::to_string (moved).c_str());
                }

                EXPECT_EQ (result.faults.minor + result.faults.major, 0u)
                    << faultsText (result.faults) << " in " << result.blocks << " blocks" << movedByKernel;
            }

            plugin->releaseResources();
        }
    }

    TEST_P (RealtimePlayback, WatchdogSeesThePluginsOwnAllocations)
    {
        // A state save allocates inside the plug-in: the plug-in's calls reach the hooks, so a
        // silent window above means a silent plug-in, not an unseen one.
        auto plugin = makeInstance (rtRate, rtMaxBlock);
        ASSERT_NE (plugin, nullptr);
        RenderThread thread;
        ASSERT_TRUE (thread.trapped()) << thread.error();

        // A first call unwatched: the host's own string pool collects its garbage at most every
        // 30 s, and a collection inside the watched call can fill every kept backtrace on its own.
        thread.run (
            [&]
            {
                juce::MemoryBlock state;
                plugin->getStateInformation (state);
            });

        watchdog::reset();
        thread.run (
            [&]
            {
                juce::MemoryBlock state;
                const watchdog::ScopedWatch watch;
                plugin->getStateInformation (state);
            });

        EXPECT_GT (watchdog::counts().allocations, 0u);
        const auto pluginFile = file().getFileNameWithoutExtension().toStdString();
        EXPECT_NE (watchdog::report().find (pluginFile), std::string::npos) << "no kept backtrace passes through " << pluginFile << ":\n"
                                                                            << watchdog::report();
    }

    INSTANTIATE_TEST_SUITE_P (Formats, RealtimePlayback, ::testing::Values (PluginKind::vst3, PluginKind::vst2), printKind);

} // namespace realtime_tests
} // namespace zhost
