// The chain row's poll (every 50 ms on the message thread) while an audio thread plays with the
// pattern chainer on: the mark follows the chain step the chainer plays. Run under
// ThreadSanitizer, the case checks that the poll and the chainer share only atomics.

#include "gui/editor/Zelmo2AudioProcessorEditor.h"
#include "tests/unit/StepPageFixture.h"
#include "tests/support/TestWaits.h"
#include "tests/unit/PlayingProcessorRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

// Unity batches put several test files in one translation unit: each keeps its helpers here.
namespace test_threads_chainer
{

static void setParameter (Zelmo2AudioProcessor& p, const juce::String& id, float value)
{
    auto* parameter = p.treeState.getParameter (id);
    ASSERT_NE (parameter, nullptr) << id;
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** The editor open on a processor prepared at 48 kHz in 256-sample blocks. */
struct ChainerThreads : step_page_fixture::StepPageFixture
{
    ChainerThreads() : StepPageFixture (false, true, 48000.0, 256) {}
};

TEST_F (ChainerThreads, ChainMarkFollowsTheChainerWhileAudioPlays)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    auto& p = processor;
    auto& page = this->page();

    // A chain of two steps, patterns 1 and 2, advancing every 16 pulses of a 1/64 clock.
    setParameter (p, "B_Z_c", 6.0f);
    setParameter (p, "W_s10", 1.0f);
    setParameter (p, "W_s11", 2.0f);
    setParameter (p, "W_r", 1.0f);
    setParameter (p, "W_q", 0.0f);
    setParameter (p, "W_p", 1.0f);
    auto& row = page.patternPanel.chainSteps;
    ASSERT_TRUE (row.isEnabled());

    playrig::ScriptedPlayHead head;
    head.sampleRate = rate;
    head.bpm = 240.0;
    p.setPlayHead (&head);
    auto audio = std::make_unique<playrig::RealTimeAudioThread> (p, head, block);

    // The page polls while the audio plays, until it has marked two steps and the audio has
    // played two seconds of the chain (four rounds of it): the audio's clock, not the machine's.
    std::set<int> marked;
    EXPECT_TRUE (testwait::pumpUntil (
        [&]
        {
            row.pollChainPosition(); // the 50 ms poll (the page is off the desktop)
            if (row.shownStep >= 0)
            {
                marked.insert (row.shownStep);
                EXPECT_EQ (row.highlight.getPath().getBounds(), row.unitBounds[juce::jmin (15, row.shownStep)].reduced (1.0f));
            }
            return marked.size() >= 2 && audio->samplesPlayed() >= (juce::int64) (2.0 * rate);
        },
        "the chain mark to visit two steps"));
    audio.reset();
    p.setPlayHead (nullptr);

    EXPECT_EQ (marked, (std::set<int> { 0, 1 })) << "the mark visits both chain steps of 0.25 s each";
    editor.reset();
}

} // namespace test_threads_chainer
