/*
 * Drives the step engine with hand-made events and checks the raw bytes and sample positions of
 * the MIDI it writes. The fixture prepares the engine at 48 kHz with blocks of 512 samples. Tests
 * render events into a shared buffer, usually age the held notes by the block length, then decode
 * the buffer. Held notes outlive a render call, so a later block can begin with the release of an
 * earlier note.
 */
#include "engine/StepMode_Engine.h"

#include <gtest/gtest.h>

namespace test_step_events_midi
{

namespace
{
    struct Message
    {
        int sample, status, data1, data2;
    };

    // Reads three bytes from each message, so it suits only messages with two data bytes, such as
    // notes and controllers.
    std::vector<Message> messagesOf (const juce::MidiBuffer& midi)
    {
        std::vector<Message> out;
        for (const auto m : midi)
        {
            // The message's bytes live inside the message object: keep it while reading them.
            const auto message = m.getMessage();
            const auto* raw = message.getRawData();
            out.push_back ({ m.samplePosition, raw[0], raw[1], raw[2] });
        }
        return out;
    }

    // Step 5 gives note 36 + 5 = 41.
    StepEvent stepEvent (int step, int offset)
    {
        StepEvent e;
        e.note = 36 + step;
        e.sampleOffset = offset;
        return e;
    }

    struct EventsFixture : ::testing::Test
    {
        void SetUp() override { engine.prepare ({ 48000.0, 512, 2 }); }

        // The engine is built from this data, so it must be declared first.
        MasterData data { nullptr };
        StepMode_Engine engine { data, {} };
        juce::MidiBuffer midi;
    };
}

TEST_F (EventsFixture, NoteOnThenOneControllerPerLaneValue)
{
    struct Case
    {
        const char* what;
        void (*set) (StepEvent&);
        int controller;
        int value;
    };
    // Lanes differ in scale: A maps 0.5 to 63.5 of 127, which rounds to 64, while B maps 0.25 to
    // 25 of 100.
    const Case cases[] = {
        { "lane A at 1.0", [] (StepEvent& e) { e.level = 1.0f; }, 20, 127 },
        { "lane A at 0.5 rounds to even", [] (StepEvent& e) { e.level = 0.5f; }, 20, 64 },
        { "lane B at 0.25", [] (StepEvent& e) { e.chance = 0.25f; }, 21, 25 },
        { "lane G at the centre", [] (StepEvent& e) { e.pan = 0.5f; }, 27, 50 },
        { "lane F at -24 is still sent", [] (StepEvent& e) { e.pitch = 0.0f; }, 26, 0 },
        { "send B", [] (StepEvent& e) { e.sendB = 1.0f; }, 32, 127 },
    };

    for (const auto& c : cases)
    {
        midi.clear();
        std::vector<StepEvent> events { stepEvent (5, 100) };
        c.set (events[0]);
        engine.renderEventsToMidi (midi, events, 512);
        engine.ageHeldNotes (512);

        const auto m = messagesOf (midi);
        ASSERT_EQ (m.size(), 2u) << c.what;
        EXPECT_EQ (m[0].status, 0x90) << c.what;
        EXPECT_EQ (m[0].data1, 41) << c.what;
        EXPECT_EQ (m[0].data2, 127) << c.what;
        EXPECT_EQ (m[1].status, 0xB0 + 5) << c.what; // channel step + 1
        EXPECT_EQ (m[1].data1, c.controller) << c.what;
        EXPECT_EQ (m[1].data2, c.value) << c.what;
        EXPECT_EQ (m[1].sample, 100) << c.what;
    }
}

TEST_F (EventsFixture, AllLanesOffSendsOnlyTheNoteAndNoNoteOffsFollow)
{
    std::vector<StepEvent> first { stepEvent (5, 10) };
    engine.renderEventsToMidi (midi, first, 256);
    engine.ageHeldNotes (256);
    // The buffer is not cleared between the blocks, so a stray note-off from either would raise
    // the count above two.
    std::vector<StepEvent> second { stepEvent (6, 20) };
    engine.renderEventsToMidi (midi, second, 256);
    engine.ageHeldNotes (256);

    const auto m = messagesOf (midi);
    ASSERT_EQ (m.size(), 2u);
    EXPECT_EQ (m[0].status, 0x90);
    EXPECT_EQ (m[1].status, 0x90);
    EXPECT_EQ (m[1].data1, 42);
}

TEST_F (EventsFixture, HeldNoteIsReleasedJustBeforeTheNextEvent)
{
    auto held = stepEvent (2, 1);
    held.duration = 10000; // a note with a length, as the grid would send
    std::vector<StepEvent> first { held };
    engine.renderEventsToMidi (midi, first, 512);
    midi.clear();

    // The held note still has most of its 10000 samples left, so this event is what ends it.
    std::vector<StepEvent> next { stepEvent (3, 0) };
    engine.renderEventsToMidi (midi, next, 512);

    const auto m = messagesOf (midi);
    ASSERT_EQ (m.size(), 2u);
    EXPECT_EQ (m[0].status, 0x80);
    EXPECT_EQ (m[0].sample, 0);
    EXPECT_EQ (m[1].status, 0x90);
    EXPECT_EQ (m[1].sample, 1); // moved off sample 0 so the note-off comes first
}

} // namespace test_step_events_midi
