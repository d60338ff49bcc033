/*
 * Plays notes and controllers into a multi-voice step sampler and checks which voices sound, which
 * fade and what they add up to. A test queues events at sample offsets, renders a span, then reads
 * voice state and output; voices live on between renders, so the calls within a test build on each
 * other. Slots hold constant audio, so an output sample is the sum of the sounding levels and a
 * wrong voice count shows as a wrong number. Step n of unit 0 is note 36 + n, and unit u renders
 * into channels 2u and 2u + 1.
 */
#include "AllocationCounter.h"
#include "StepSamplerRig.h"

#include <gtest/gtest.h>

namespace test_step_sampler
{

using namespace steprig;

namespace
{
    /** One second of constant 1 in slot 0 and long slices on every step of unit 0. */
    struct LongStepsRig : Rig
    {
        explicit LongStepsRig (bool mono)
        {
            fillConstantSlot (0, 48001, 1.0f);
            // At unison these slices last about 48000 samples, far longer than the few thousand a
            // test renders, so a voice that goes inactive was stopped by the engine and did not
            // just run out.
            for (int step = 0; step < 16; ++step)
                setStep (step, 0.0f, 1.0f, 0.0f, 1.0f, 0);
            rec().mono = mono;
        }

        // Searches unit 0's four voices and returns the first index on that note, or -1, which the
        // tests read as a dropped note.
        int voicePlaying (int note)
        {
            for (int k = 0; k < 4; ++k)
                if (voice (k)->getCurrentlyPlayingNote() == note)
                    return k;
            return -1;
        }
    };
}

TEST (StepSampler, MonoFadesTheSoundingNoteAndStartsOnTheLowestFreeVoice)
{
    LongStepsRig rig (true);
    auto out = rig.render (1000, { noteOn (0, 0) });
    EXPECT_EQ (rig.voicePlaying (36), 0);

    out = rig.render (1024, { noteOn (0, 1) });
    EXPECT_EQ (rig.voicePlaying (37), 1);
    EXPECT_FALSE (rig.voice (0)->isVoiceActive()); // faded out within 7 ms
    EXPECT_EQ (activeVoices (rig), 1);

    // The fade is 336 samples at 48 kHz: the sum falls from 2 voices' worth to one.
    EXPECT_NEAR (out.getSample (0, 400), 1.0f, 0.01f);
    // Sample 300 is still inside the fade, so voice 0 adds a remainder to voice 1's full level.
    EXPECT_GT (out.getSample (0, 300), 1.0f);
}

TEST (StepSampler, AtMostThreeHeldNotesPerUnitWithMonoOff)
{
    LongStepsRig rig (false);
    // The fourth note starts the oldest voice's fade at sample 300. By 512 only 212 of its 336
    // samples have passed, so that voice is active but no longer in the order: 3 against 4.
    rig.render (512, { noteOn (0, 0), noteOn (100, 1), noteOn (200, 2), noteOn (300, 3) });
    EXPECT_EQ (rig.engine->getOrderSize (0), 3);
    EXPECT_EQ (activeVoices (rig), 4);

    // Four voices are still active (the first one fading), so a fifth note is dropped.
    rig.render (64, { noteOn (0, 4) });
    EXPECT_EQ (rig.voicePlaying (40), -1);

    rig.render (512);
    EXPECT_FALSE (rig.voice (0)->isVoiceActive());
    // The dropped note must not cost a held one: had it sent the next oldest voice into a fade,
    // only 2 would be left.
    EXPECT_EQ (activeVoices (rig), 3);

    auto out = rig.render (512, { noteOn (0, 5) });
    EXPECT_EQ (rig.voicePlaying (41), 0);
    EXPECT_FALSE (rig.voice (1)->isVoiceActive()); // the next oldest went into its fade
    EXPECT_NEAR (out.getSample (0, 500), 3.0f, 0.02f);
}

TEST (StepSampler, MonoDropsTheNoteWhenEveryVoiceIsStillFading)
{
    LongStepsRig rig (true);
    rig.render (512, { noteOn (0, 0) });
    // Each note sends the previous one into its fade and takes the next voice. After these three
    // renders the oldest fade is just 48 samples old, so no voice is free yet.
    rig.render (16, { noteOn (0, 1) });
    rig.render (16, { noteOn (0, 2) });
    rig.render (16, { noteOn (0, 3) });
    EXPECT_EQ (activeVoices (rig), 4);

    rig.render (16, { noteOn (0, 4) });
    EXPECT_EQ (rig.voicePlaying (40), -1);
    rig.render (512);
    // The dropped note still faded the voice that was sounding, so silence follows and the old
    // note does not carry on.
    EXPECT_EQ (activeVoices (rig), 0);
}

TEST (StepSampler, ControllersReachOnlyTheVoiceOfTheirStep)
{
    LongStepsRig rig (false);
    // Step 4's controller 20 (level) on channel 5 silences only the step-4 note.
    auto out = rig.render (1024, { noteOn (0, 0), noteOn (0, 4), cc (0, 4, 0, 0) });
    EXPECT_NEAR (out.getSample (0, 800), 1.0f, 0.01f);

    // A unit-1 controller on that channel changes nothing of unit 0.
    LongStepsRig other (false);
    out = other.render (1024, { noteOn (0, 0), noteOn (0, 4), cc (0, 4, 0, 0, 1) });
    EXPECT_NEAR (out.getSample (0, 800), 2.0f, 0.01f);
}

TEST (StepSampler, NoteOffOnChannelOneStopsOnlyAStepZeroVoiceWithinSevenMs)
{
    struct Case
    {
        int step;
        bool stops;
    };
    for (const auto c : { Case { 0, true }, Case { 3, false } })
    {
        SCOPED_TRACE (c.step);
        LongStepsRig rig (true);
        // Channel n + 1 addresses step n, so a note-off on channel 1 leaves a step 3 voice alone
        // even though it carries that voice's note number.
        auto out = rig.render (3000, { noteOn (0, c.step), noteOff (1000, 1, 36 + c.step) });

        EXPECT_GT (std::abs (out.getSample (0, 999)), 0.9f);
        if (c.stops)
        {
            EXPECT_GE (lastAbove (out, 0), 1000);
            EXPECT_LE (lastAbove (out, 0), 1000 + 336);
            EXPECT_EQ (peakOf (out, 0, 1000 + 337, 1000), 0.0f);
            EXPECT_FALSE (rig.voice (0)->isVoiceActive());
        }
        else
        {
            EXPECT_GT (std::abs (out.getSample (0, 2500)), 0.9f);
            EXPECT_TRUE (rig.voice (0)->isVoiceActive());
        }
    }
}

TEST (StepSampler, StopVoicesUsingSlotSilencesThatSlotAtOnce)
{
    Rig rig;
    rig.rec().mono = false;
    rig.rec (1).mono = false;
    rig.fillConstantSlot (2, 48001, 0.5f);
    rig.fillConstantSlot (3, 48001, 0.25f);
    rig.setStep (0, 0.0f, 1.0f, 0.0f, 1.0f, 2);
    rig.setStep (1, 0.0f, 1.0f, 0.0f, 1.0f, 3);
    rig.setStep (0, 0.0f, 1.0f, 0.0f, 1.0f, 2, 1);

    // Unit 0 plays slots 2 and 3 together and unit 1 plays slot 2, so stopping slot 2 has to reach
    // across units yet spare the slot 3 voice.
    rig.render (1024, { noteOn (0, 0), noteOn (0, 1), noteOn (0, 0, 1) });
    EXPECT_EQ (activeVoices (rig, 0), 2);
    EXPECT_EQ (activeVoices (rig, 1), 1);

    rig.engine->stopVoicesUsingSlot (2);
    EXPECT_EQ (activeVoices (rig, 0), 1);
    EXPECT_EQ (activeVoices (rig, 1), 0);

    auto out = rig.render (512);
    // The very first sample is already 0.25; a 336-sample fade would leave it near 0.5 + 0.25 =
    // 0.75.
    EXPECT_NEAR (out.getSample (0, 0), 0.25f, 0.005f);
    EXPECT_EQ (peakOf (out, 2, 0, 512), 0.0f);

    rig.engine->stopAllVoices();
    out = rig.render (512);
    EXPECT_EQ (activeVoices (rig, 0), 0);
    EXPECT_EQ (lastAbove (out, 0), -1);
}

TEST (StepSampler, ReplacedSlotViewIsReadFromTheNextBlock)
{
    LongStepsRig rig (true);
    auto out = rig.render (512, { noteOn (0, 0) });
    EXPECT_NEAR (out.getSample (0, 400), 1.0f, 0.01f);

    // A new view of the same length over other audio.
    std::vector<float> other ((size_t) 48001, 0.125f);
    // An AudioBlock does not own its samples, so this vector must stay alive and unresized while
    // the engine renders from the view.
    float* chans[2] { other.data(), other.data() };
    rig.engine->setSlotView (0, juce::dsp::AudioBlock<float> (chans, 2, other.size()));
    out = rig.render (512);
    EXPECT_NEAR (out.getSample (0, 100), 0.125f, 0.01f);

    // A shorter view under a sounding note is never read past its end.
    rig.engine->setSlotView (0, juce::dsp::AudioBlock<float> (chans, 2, 10));
    // The voice is already about 1024 frames in, far beyond the 10 frames of the new view. Only
    // finite output is required here, not a certain level.
    out = rig.render (2048);
    EXPECT_TRUE (allFinite (out));
}

TEST (StepSampler, UnitsRenderIntoTheirOwnPairAndOtherNotesAreIgnored)
{
    Rig rig;
    rig.fillConstantSlot (0, 10001, 1.0f);
    for (int u = 0; u < 5; ++u)
        rig.setStep (7, 0.0f, 0.5f, 0.0f, 1.0f, 0, u);

    // All five units have a slice on step 7 but only unit 3 gets its note. Had note 30 or 120
    // started another unit's step, that unit's pair would exceed 0.5.
    auto out = rig.render (1024, { noteOn (0, 7, 3),
                                   { 0, juce::MidiMessage::noteOn (1, 30, (juce::uint8) 127) },
                                   { 0, juce::MidiMessage::noteOn (1, 120, (juce::uint8) 127) } });
    for (int c = 0; c < 10; ++c)
        EXPECT_EQ (peakOf (out, c, 0, 1024) > 0.5f, c == 6 || c == 7) << "channel " << c;
    // With four voices to a unit, index 12 is the first voice of unit 3.
    EXPECT_TRUE (rig.voice (12)->isVoiceActive());
}

TEST (StepSampler, RenderingDoesNotAllocate)
{
    LongStepsRig rig (false);
    rig.rec().sendDelay = 0.5f;
    rig.rec().filterDrive = 0.3f;
    rig.render (2048, { noteOn (0, 0), cc (0, 0, 4, 2), cc (0, 0, 5, 2) }); // warm up

    juce::AudioBuffer<float> block (10, Rig::blockSize);
    juce::MidiBuffer midi;
    // Storage and events are set up before counting starts, so the count covers the engine calls
    // and midi.clear(), which keeps its storage.
    midi.ensureSize (1024);
    midi.addEvent (juce::MidiMessage::noteOn (1, 37, (juce::uint8) 127), 10);
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 26, 36), 10);
    midi.addEvent (juce::MidiMessage::controllerEvent (2, 27, 20), 10);
    midi.addEvent (juce::MidiMessage::noteOn (1, 38, (juce::uint8) 127), 300);

    alloccount::start();
    rig.engine->renderNextBlock (block, midi, 0, Rig::blockSize);
    midi.clear();
    rig.engine->renderNextBlock (block, midi, 0, Rig::blockSize);
    rig.engine->stopVoicesUsingSlot (0);
    rig.engine->stopAllVoices();
    EXPECT_EQ (alloccount::stop(), 0u);
}

} // namespace test_step_sampler
