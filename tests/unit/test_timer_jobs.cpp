#include "PatternTestSupport.h"
#include "StateTestSupport.h"

#include "tests/support/TestWaits.h"

#include <array>
#include <functional>
#include <thread>

namespace test_timer_jobs
{

using namespace statetest;

namespace
{
    using patterntest::ProbeEditor;

    /** A processor that counts its timer jobs' runs: the code's own clock. */
    struct ProbeProcessor : Zelmo2AudioProcessor
    {
        juce::AudioProcessorEditor* createEditor() override { return new ProbeEditor (*this, commands); }
        void timerCallback (int timerId) override
        {
            ++runs[(size_t) timerId];
            Zelmo2AudioProcessor::timerCallback (timerId);
        }
        std::vector<int> commands;
        std::array<int, 16> runs {};
    };

    using testwait::pumpUntil;
}

TEST (TimerJobs, ConstructionSequence)
{
    ProbeProcessor p;
    EXPECT_FALSE (p.stateReady.load());
    EXPECT_TRUE (p.patternSwitchSuspended.load());
    EXPECT_EQ ((int) p.modRefreshValue.getValue(), 0);

    auto count = [&] (int id) { return std::count (p.commands.begin(), p.commands.end(), id); };

    // Job 13 waits for an editor, ticking on without one; once one exists it posts 6000 once
    // and stops.
    EXPECT_TRUE (pumpUntil ([&] { return p.runs[13] >= 2; }, "job 13 to tick twice"));
    EXPECT_TRUE (p.isTimerRunning (13));
    EXPECT_EQ (count (6000), 0);
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return count (6000) == 1; }, "command 6000"));
    EXPECT_FALSE (p.isTimerRunning (13));

    // Job 11 at 1 s: command 4000, and the state is ready, while patterns stay suspended.
    EXPECT_TRUE (pumpUntil ([&] { return count (4000) == 1; }, "command 4000"));
    EXPECT_TRUE (p.stateReady.load());

    // At 2 s job 10 lifts the suspension and job 5 flips the value to 1; job 4's first tick flips
    // it back, because the models report a modulation change after construction.
    EXPECT_TRUE (pumpUntil ([&] { return ! p.patternSwitchSuspended.load(); }, "job 10 to lift the suspension"));
    EXPECT_TRUE (pumpUntil ([&] { return ! p.masterData.modulationChanged; }, "job 4 to take the modulation change"));
    EXPECT_TRUE (p.isTimerRunning (4));
    EXPECT_EQ ((int) p.modRefreshValue.getValue(), 0);

    // Later ticks flip it only when the models raised the flag again.
    const auto ticks = p.runs[4];
    EXPECT_TRUE (pumpUntil ([&] { return p.runs[4] >= ticks + 2; }, "two more ticks of job 4"));
    EXPECT_EQ ((int) p.modRefreshValue.getValue(), 0);
    p.masterData.modulationChanged = true;
    EXPECT_TRUE (pumpUntil ([&] { return (int) p.modRefreshValue.getValue() == 1; }, "job 4 to flip the value"));
    EXPECT_EQ (count (6000), 1);

    // Job 6 (after a grid pattern copy) posts 2000.
    p.startTimer (6, 50);
    EXPECT_TRUE (pumpUntil ([&] { return count (2000) == 1; }, "command 2000"));
}

TEST (TimerJobs, RestoreSuspendsThenReleasesAndNeverStaysSilent)
{
    Zelmo2AudioProcessor source;
    const auto blob = saveState (source);

    Zelmo2AudioProcessor p;
    p.sampleSlotsChanged = true; // rebuilt slot views that nothing has published yet
    p.requestSlotPublish();
    EXPECT_TRUE (p.isTimerRunning (7));

    loadState (p, blob);

    EXPECT_FALSE (p.isTimerRunning (7)); // a pending publication is dropped
    EXPECT_TRUE (p.patternSwitchSuspended.load());
    EXPECT_TRUE (p.restoreMute.load());
    EXPECT_TRUE (p.isTimerRunning (2));
    EXPECT_TRUE (p.isTimerRunning (10));

    EXPECT_TRUE (pumpUntil ([&] { return ! p.patternSwitchSuspended.load(); }, "job 10 to lift the suspension"));

    // Job 2 at 200 ms reloads: even with no sample files the mute ends, and the waiting slot
    // views are published by job 8 soon after.
    EXPECT_TRUE (pumpUntil ([&] { return ! p.restoreMute.load(); }, "job 2 to end the mute"));
    EXPECT_TRUE (pumpUntil ([&] { return ! p.sampleSlotsChanged.load(); }, "job 8 to publish the slots"));
}

TEST (TimerJobs, ARestoreTellsTheEditorBeforeItReturnsAndAgainAfterTheReload)
{
    // What a listener finds in the tree at the moment it is told: the restored step tree.
    struct Listener : StateRestoreListener
    {
        explicit Listener (Zelmo2AudioProcessor& p) : processor (p) {}
        void stateWasRestored() override
        {
            ++calls;
            onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            seen = processor.stateRoot.getChildWithName ("stepmodetree").getProperty ("Z_f").toString();
        }
        Zelmo2AudioProcessor& processor;
        int calls = 0;
        bool onMessageThread = false;
        juce::String seen;
    };

    ProbeProcessor p;
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    auto count = [&] (int id) { return std::count (p.commands.begin(), p.commands.end(), id); };
    ASSERT_TRUE (pumpUntil ([&] { return count (4000) == 1; }, "job 11's command 4000"));

    Listener listener (p);
    p.addRestoreListener (&listener);
    auto withPage = [&] (int page)
    {
        auto xml = stateXml (p);
        xml->getChildByName ("mastertree")->getChildByName ("stepmodetree")->setAttribute ("Z_f", page);
        return toBlob (*xml);
    };

    // On the message thread: told once, before the host's call returns.
    loadState (p, withPage (3));
    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (listener.seen, "3");
    EXPECT_TRUE (pumpUntil ([&] { return count (4000) == 2; }, "the reload job's command 4000"));

    // A state that restores nothing tells nobody, neither at once nor once its reload job has
    // run (it still posts its 4000).
    juce::XmlElement treeless ("ZELMO2FREE");
    const juce::String junk ("no state");
    p.setStateInformation (junk.toRawUTF8(), (int) junk.getNumBytesAsUTF8());
    loadState (p, toBlob (treeless));
    EXPECT_TRUE (pumpUntil ([&] { return count (4000) == 3; }, "the treeless restore's reload job"));
    EXPECT_EQ (listener.calls, 1);

    // From a host thread: told on the message thread once it has taken the restore in.
    const auto blob = withPage (4);
    std::thread host ([&] { loadState (p, blob); });
    host.join();
    EXPECT_EQ (listener.calls, 1) << "not on the host's thread";
    EXPECT_TRUE (pumpUntil ([&] { return listener.calls == 2; }, "the listener to be told on the message thread"));
    EXPECT_TRUE (listener.onMessageThread);
    EXPECT_EQ (listener.seen, "4");

    p.removeRestoreListener (&listener);
    editor.reset();
}

TEST (TimerJobs, SlotPublishRequestedOffTheMessageThread)
{
    Zelmo2AudioProcessor p;
    p.restoreStateFromXml (nullptr, {}); // starts the request poll
    // The restore's own jobs run out first: the reload (2), the switch (10), the publication (8).
    EXPECT_TRUE (pumpUntil (
        [&]
        {
            return ! p.restoreMute.load() && ! p.sampleSlotsChanged.load() && ! p.isTimerRunning (2) && ! p.isTimerRunning (8)
                   && ! p.isTimerRunning (10);
        },
        "the restore's jobs to end"));

    p.sampleSlotsChanged = true;
    std::thread audio ([&] { p.requestSlotPublish(); });
    audio.join();

    EXPECT_FALSE (p.isTimerRunning (7)); // nothing was started from the other thread
    EXPECT_TRUE (p.slotPublishRequested.load());
    EXPECT_TRUE (pumpUntil ([&] { return ! p.sampleSlotsChanged.load(); }, "the poll to publish the slots"));
    EXPECT_FALSE (p.slotPublishRequested.load());
}

TEST (TimerJobs, RestoreFromAnotherThreadWhileTimersRun)
{
    Zelmo2AudioProcessor source;
    for (int i : { 4, 9, 30 })
        source.setParameterValue (i, otherValue (source, i));
    source.stateRoot.getChildWithName ("stepmodetree").appendChild (juce::ValueTree ("ptrn1"), nullptr);
    const auto blob = saveState (source);

    Zelmo2AudioProcessor p;

    // A message-thread writer that edits the tree every millisecond, as a panel would.
    struct TreeWriter : juce::Timer
    {
        explicit TreeWriter (juce::ValueTree t) : tree (t) { startTimer (1); }
        ~TreeWriter() override { stopTimer(); }
        void timerCallback() override
        {
            auto node = tree.getChildWithName ("stepmodetree");
            node.setProperty ("Z_f", ++count, nullptr);
            node.appendChild (juce::ValueTree ("scratch"), nullptr);
            node.removeChild (node.getChildWithName ("scratch"), nullptr);
        }
        juce::ValueTree tree;
        int count = 0;
    } writer (p.stateRoot);

    // Every tree change, the restore's included, must happen while the message thread is held.
    struct HeldCheck : juce::ValueTree::Listener
    {
        void check()
        {
            if (! juce::MessageManager::getInstance()->currentThreadHasLockedMessageManager())
                ++unheld;
        }
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { check(); }
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { check(); }
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { check(); }
        std::atomic<int> unheld { 0 };
    } heldCheck;
    p.stateRoot.addListener (&heldCheck);

    std::atomic<bool> done { false };
    std::atomic<int> mismatches { 0 };
    juce::MemoryBlock saved;

    std::thread host (
        [&]
        {
            for (int round = 0; round < 20; ++round)
            {
                loadState (p, blob);

                // The call is synchronous: the restored values are in place when it returns.
                for (int i : { 4, 9, 30 })
                    if (p.getParameterValue (i) != source.getParameterValue (i))
                        ++mismatches;
            }
            p.getStateInformation (saved);
            done = true;
        });

    const bool finished = pumpUntil ([&] { return done.load(); }, "the host thread's restores");
    host.join();

    p.stateRoot.removeListener (&heldCheck);

    ASSERT_TRUE (finished);
    EXPECT_EQ (mismatches.load(), 0);
    EXPECT_EQ (heldCheck.unheld.load(), 0);
    EXPECT_GT (writer.count, 0);

    auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_NE (xml->getChildByName ("mastertree")->getChildByName ("stepmodetree")->getChildByName ("ptrn1"), nullptr);
}

TEST (TimerJobs, BankChangeSwitchesOnlyOutsideTheSuspension)
{
    // A bank change while the hold lasts (job 10, which ends it, still due once the messages the
    // change posted are handled) leaves job 9 unstarted. A machine that stalls for the hold's
    // whole length lets job 10 run first: such an attempt shows nothing of the hold and is made
    // again, so the case asks the processor's own timers, not the machine's clock.
    struct After
    {
        bool suspended = false, switching = true, holding = false;
    };
    const auto afterAChange = [] (Zelmo2AudioProcessor& p, float bank)
    {
        p.masterData.hostParameterChanged ("W_k", bank);
        After a;
        EXPECT_TRUE (testwait::drainMessages (
            [&]
            {
                a.suspended = p.patternSwitchSuspended.load();
                a.switching = p.isTimerRunning (9);
                a.holding = p.isTimerRunning (Zelmo2AudioProcessor::holdEndJob);
            }));
        return a;
    };
    constexpr int attempts = 20;

    // The first 2 s after construction.
    int seen = 0;
    for (int i = 0; i < attempts && seen == 0; ++i)
    {
        Zelmo2AudioProcessor fresh;
        const auto after = afterAChange (fresh, 2.0f);
        if (! after.holding)
            continue;
        ++seen;
        EXPECT_TRUE (after.suspended);
        EXPECT_FALSE (after.switching);
    }
    EXPECT_EQ (seen, 1) << "no attempt handled the change within the start-up hold";

    // Within 100 ms of a restore.
    Zelmo2AudioProcessor p;
    const auto blob = saveState (p);
    EXPECT_TRUE (pumpUntil ([&] { return ! p.patternSwitchSuspended.load(); }, "job 10 to lift the suspension"));
    seen = 0;
    for (int i = 0; i < attempts && seen == 0; ++i)
    {
        loadState (p, blob);
        const auto after = afterAChange (p, i % 2 == 0 ? 1.0f : 2.0f);
        if (after.holding)
        {
            ++seen;
            EXPECT_TRUE (after.suspended);
            EXPECT_FALSE (after.switching);
        }
        EXPECT_TRUE (pumpUntil ([&] { return ! p.patternSwitchSuspended.load() && ! p.isTimerRunning (9); },
                                "job 10 to lift the suspension and a switch it started to run"));
    }
    EXPECT_EQ (seen, 1) << "no attempt handled the change within the restore's hold";

    // Afterwards a bank change starts job 9.
    p.masterData.hostParameterChanged ("W_k", 3.0f);
    EXPECT_TRUE (p.isTimerRunning (9));
}

//==================================================================================================
// A host thread's restore is queued for the message thread; until it runs, the state reads as the
// one given.
namespace
{
    const juce::Identifier markerId ("zz_marker");

    /** A state whose parameters 4, 9 and 30 are not the defaults and whose step tree carries
        `marker`. Its preset name is the one any restore after a host's first one leaves. */
    juce::MemoryBlock markedState (const juce::String& marker)
    {
        Zelmo2AudioProcessor source;
        source.presetName = "--------";
        for (int i : { 4, 9, 30 })
            source.setParameterValue (i, otherValue (source, i));
        source.stateRoot.getChildWithName ("stepmodetree").setProperty (markerId, marker, nullptr);
        return saveState (source);
    }

    juce::String markerOf (Zelmo2AudioProcessor& p)
    {
        return p.stateRoot.getChildWithName ("stepmodetree")[markerId].toString();
    }

    void onHostThread (const std::function<void()>& fn)
    {
        std::thread host (fn);
        host.join();
    }
}

TEST (StateFromHostThreads, GivenStateReadsBackAtOnceAndReachesTheTreeWhenTheMessageThreadRuns)
{
    const auto given = markedState ("given");
    Zelmo2AudioProcessor p;
    juce::MemoryBlock readBack;
    onHostThread ([&] { loadState (p, given); });
    onHostThread ([&] { readBack = saveState (p); });

    // The message thread has not run: the tree is untouched, yet the host reads what it gave.
    EXPECT_TRUE (p.restoreQueued.load());
    EXPECT_EQ (markerOf (p), "");
    EXPECT_TRUE (readBack == given);
    for (int i : { 4, 9, 30 })
        EXPECT_EQ (p.getParameterValue (i), otherValue (p, i)) << "parameter " << i;

    ASSERT_TRUE (pumpUntil ([&] { return ! p.restoreQueued.load(); }, "the queued restore"));
    EXPECT_EQ (markerOf (p), "given");
    EXPECT_TRUE (saveState (p) == given);

    // Its jobs run and change nothing a host would see.
    EXPECT_TRUE (pumpUntil ([&] { return ! p.restoreMute.load(); }, "job 2 to end the mute"));
    onHostThread ([&] { readBack = saveState (p); });
    EXPECT_TRUE (readBack == given);
}

TEST (StateFromHostThreads, NewerRestoreSupersedesAQueuedOne)
{
    const auto first = markedState ("first");
    const auto second = markedState ("second");

    // What the tree receives, in order.
    struct MarkerLog : juce::ValueTree::Listener
    {
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree& child) override
        {
            if (child.hasProperty (markerId))
                seen.add (child[markerId].toString());
        }
        juce::StringArray seen;
    };

    for (const bool newerFromMessageThread : { false, true })
    {
        SCOPED_TRACE (newerFromMessageThread ? "newer from the message thread" : "newer from a host thread");
        Zelmo2AudioProcessor p;
        MarkerLog log;
        p.stateRoot.addListener (&log);

        onHostThread ([&] { loadState (p, first); });
        if (newerFromMessageThread)
            loadState (p, second);
        else
            onHostThread ([&] { loadState (p, second); });

        juce::MemoryBlock readBack;
        onHostThread ([&] { readBack = saveState (p); });
        EXPECT_TRUE (readBack == second);

        EXPECT_TRUE (pumpUntil ([&] { return ! p.restoreQueued.load() && ! p.restoreMute.load(); }, "the restore and its jobs"));
        EXPECT_TRUE (testwait::drainMessages()); // anything the superseded restore left posted
        p.stateRoot.removeListener (&log);
        EXPECT_EQ (log.seen, juce::StringArray ("second"));
        EXPECT_TRUE (saveState (p) == second);
    }
}

TEST (StateFromHostThreads, TextBetweenTheStoredElementsReadsBackAsTheTreeHoldsIt)
{
    // A stored tree with text before its first element, as a damaged or hand-edited project may
    // hold. The tree cannot keep text, and JUCE's one-line writer cannot write text followed by a
    // long element: the state read back before the message thread runs is the tree's.
    auto xml = juce::AudioProcessor::getXmlFromBinary (markedState ("text").getData(), (int) markedState ("text").getSize());
    ASSERT_NE (xml, nullptr);
    auto* tree = xml->getChildByName ("mastertree");
    ASSERT_NE (tree, nullptr);
    tree->insertChildElement (juce::XmlElement::createTextElement ("stray text"), 0);

    juce::MemoryBlock given;
    {
        juce::MemoryOutputStream out (given, false);
        out.writeInt (0x21324356); // "VC2!"
        out.writeInt (0);
        xml->writeTo (out); // line breaks: JUCE writes text before an element this way
        out.writeByte (0);
    }
    static_cast<juce::uint32*> (given.getData())[1] = (juce::uint32) given.getSize() - 9;

    Zelmo2AudioProcessor p;
    juce::MemoryBlock readBack;
    onHostThread ([&] { loadState (p, given); });
    onHostThread ([&] { readBack = saveState (p); });
    ASSERT_TRUE (p.restoreQueued.load());

    ASSERT_TRUE (pumpUntil ([&] { return ! p.restoreQueued.load(); }, "the queued restore"));
    EXPECT_EQ (markerOf (p), "text");
    EXPECT_TRUE (readBack == saveState (p));
}

} // namespace test_timer_jobs
