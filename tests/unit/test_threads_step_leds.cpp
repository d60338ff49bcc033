// The step LEDs polled as the slice lane polls them (every 45 ms on the message thread) while an
// audio thread plays the pattern: the light follows the step clock through the bar. Run under
// ThreadSanitizer, the case checks that the poll and the step clock share only atomics.

#include "gui/editor/Zelmo2AudioProcessorEditor.h"
#include "tests/unit/StepPageFixture.h"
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
    StepLedThreads() : StepPageFixture (0, true, 48000.0, 256) {}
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
    std::set<int> lit;
    const auto end = juce::Time::getMillisecondCounter() + 2600;
    while (juce::Time::getMillisecondCounter() < end)
    {
        page.sliceLane.timerCallback (0); // the 45 ms poll (the page is off the desktop)
        if (unit.litStep >= 0)
            lit.insert (unit.litStep);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (45);
    }
    audio.reset();
    p.setPlayHead (nullptr);

    EXPECT_GE ((int) lit.size(), 10) << "the light visits most of the 16 steps of a 2 s bar";
    for (int s : lit)
        EXPECT_TRUE (s >= 0 && s < 16) << s;
    editor.reset();
}

} // namespace test_threads_step_leds
