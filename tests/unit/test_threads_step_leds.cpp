// The step LEDs polled as the slice lane polls them (every 45 ms on the message thread) while an
// audio thread plays the pattern: the light follows the step clock through the bar. Run under
// ThreadSanitizer, the case checks that the poll and the step clock share only atomics.

#include "gui/editor/Zelmo2AudioProcessorEditor.h"
#include "tests/unit/StepPageFixture.h"
#include "tests/support/TestWaits.h"
#include "tests/unit/PlayingProcessorRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

// Unity batches put several test files in one translation unit: each keeps its helpers here.
namespace test_threads_step_leds
{

/** The editor open on a processor prepared at 48 kHz in 256-sample blocks. */
struct StepLedThreads : step_page_fixture::StepPageFixture
{
    StepLedThreads() : StepPageFixture (false, true, 48000.0, 256) {}
};

TEST_F (StepLedThreads, PollFollowsTheStepClockWhileAudioPlays)
{
    constexpr double rate = 48000.0;
    constexpr int block = 256;
    auto& p = processor;
    auto& page = this->page();

    playrig::ScriptedPlayHead head;
    head.sampleRate = rate;
    p.setPlayHead (&head);
    auto audio = std::make_unique<playrig::RealTimeAudioThread> (p, head, block);

    auto& unit = *page.sliceLane.units[0];
    // The page polls while the audio plays, until the light has been on ten steps and the audio
    // has played 2.6 s (a bar and more): the audio's clock, not the machine's.
    std::set<int> lit;
    EXPECT_TRUE (testwait::pumpUntil (
        [&]
        {
            page.sliceLane.timerCallback (0); // the 45 ms poll (the page is off the desktop)
            if (unit.litStep >= 0)
                lit.insert (unit.litStep);
            return lit.size() >= 10 && audio->samplesPlayed() >= (juce::int64) (2.6 * rate);
        },
        "the light to visit ten steps"));
    audio.reset();
    p.setPlayHead (nullptr);

    EXPECT_GE ((int) lit.size(), 10) << "the light visits most of the 16 steps of a 2 s bar";
    for (int s : lit)
        EXPECT_TRUE (s >= 0 && s < 16) << s;
    editor.reset();
}

} // namespace test_threads_step_leds
