/*
 * Checks how one step sounds: where its voice starts and stops reading, and how pitch, roll,
 * envelope, chance, level, sends and filter shape it; the panner and the sine drive are also
 * tested alone. Most tests fill a slot with known audio, set a step, send a note with optional
 * lane controllers and render, so the frame read or the gain applied can be worked out from the
 * output. Slice bounds are fractions of the sample, and the markers a and b are fractions of the
 * slice. Tables build a fresh rig for each case, so no voice or controller state leaks from one
 * case into the next.
 */
#include "StepSamplerRig.h"

#include <gtest/gtest.h>

namespace test_step_voice
{

using namespace steprig;

namespace
{
    /** A 10001-frame marker sample (t = 10000) with step 0 on the slice 2000..3000 and the
        portion a = 0.25, b = 0.75. */
    struct PortionRig : Rig
    {
        PortionRig()
        {
            fillMarkerSlot (0, 10001);
            // The portion runs from 2000 + 0.25 * 1000 = 2250 to 2750, which is 500 samples at
            // unison.
            setStep (0, 0.2f, 0.3f, 0.25f, 0.75f, 0);
        }

        // Left carries a constant and right the frame number over 10000, so the ratio cancels
        // gains and fades common to both channels. At frame 2700 it is 0.27, giving 2700. Use it
        // only where the left output is not zero.
        float frameReadAt (const juce::AudioBuffer<float>& out, int i) const
        {
            return out.getSample (1, i) / out.getSample (0, i) * 1.0e4f;
        }
    };
}

TEST (StepVoice, PortionRunsFromTheStartMarkerToTheEndMarkerOfTheSlice)
{
    // The slice 2000..3000 of a 10001-frame sample (t = 10000); the markers are fractions of the
    // slice. The sample is silent up to a landmark 40 frames after the frame the start marker
    // names, so the output's onset shows where the voice began to read and the played length
    // where it stopped.
    struct Case
    {
        float a, b;
        int startFrame, length;
    };
    const Case cases[] = {
        { 0.25f, 0.75f, 2250, 500 },
        { 0.0f, 1.0f, 2000, 1000 },
        { 0.5f, 0.6f, 2500, 100 },
        { -0.5f, 1.5f, 2000, 1000 }, // stored markers outside the slice read as its ends
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.a) + " .. " + juce::String (c.b));
        Rig rig;
        const auto landmark = c.startFrame + 40;
        rig.fillSlot (0, 10001, [landmark] (int, int i) { return i >= landmark ? 1.0f : 0.0f; });
        rig.setStep (0, 0.2f, 0.3f, c.a, c.b, 0);
        auto out = rig.render (2048, { noteOn (0, 0) });

        for (int ch = 0; ch < 2; ++ch)
        {
            // At one frame a sample, an onset at 40 means reading began exactly on startFrame.
            // Starting earlier would give a larger index, starting later a smaller one.
            EXPECT_EQ (firstAbove (out, ch), 40) << "channel " << ch;
            const auto played = lastAbove (out, ch) + 1;
            // For a length of 500 the accepted range is 489 to 501 samples.
            EXPECT_GE (played, c.length - c.length / 50 - 1) << "channel " << ch; // the end fade reaches 0 at about 99.6 %
            EXPECT_LE (played, c.length + 1) << "channel " << ch;
        }
        EXPECT_FALSE (rig.voice (0)->isVoiceActive());
        EXPECT_TRUE (allFinite (out));
    }
}

TEST (StepVoice, ReversePlaysFromThePortionEndBackwards)
{
    struct Case
    {
        const char* name;
        bool unitSwitch;
        std::vector<Event> extra;
    };
    // Both routes must give the same frames. The controllers are listed after the note-on at the
    // same sample, yet the voice has to run backwards from its first frames.
    const Case cases[] = {
        { "unit reverse switch", true, {} },
        { "lane C controller", false, { cc (0, 0, 2, 1), cc (0, 0, 3, 100) } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PortionRig rig;
        rig.rec().reverseOn = c.unitSwitch;
        std::vector<Event> events { noteOn (0, 0) };
        events.insert (events.end(), c.extra.begin(), c.extra.end());
        auto out = rig.render (2048, events);

        // Reading begins at frame 2750 and drops one frame a sample: 2749 at sample 1, 2700 at 50,
        // 2350 at 400.
        EXPECT_NEAR (rig.frameReadAt (out, 1), 2749.0f, 2.0f);
        EXPECT_NEAR (rig.frameReadAt (out, 50), 2700.0f, 2.0f);
        EXPECT_NEAR (rig.frameReadAt (out, 400), 2350.0f, 2.0f);
        const auto played = lastAbove (out, 0) + 1;
        EXPECT_GE (played, 490);
        EXPECT_LE (played, 501);
    }
}

TEST (StepVoice, PitchChangesThePlayingTime)
{
    struct Case
    {
        int pitchValue;
        int expected;
    };
    // Value 24 is unison and each 12 is an octave: the 500-frame portion takes 500 / 2 = 250
    // samples at 36 and 500 * 2 = 1000 at 12.
    for (const auto c : { Case { 36, 250 }, Case { 24, 500 }, Case { 12, 1000 } })
    {
        SCOPED_TRACE (c.pitchValue);
        PortionRig rig;
        auto out = rig.render (4096, { noteOn (0, 0), cc (0, 0, 6, c.pitchValue) });
        const auto played = lastAbove (out, 0) + 1;
        EXPECT_GE (played, c.expected - c.expected / 50 - 2);
        EXPECT_LE (played, c.expected + 1);
        EXPECT_FALSE (rig.voice (0)->isVoiceActive());
    }
}

TEST (StepVoice, RollRepeatsTheFirstPartWithStepwiseGains)
{
    struct Case
    {
        // Repeats added to the first pass, so a count of 3 needs four gains.
        int count;
        int typeValue;
        std::vector<float> gains;
    };
    // The gains move by a constant factor: fading in, each is about 1.49 times the last; fading
    // out, about 0.548 times, so 1, 0.548, 0.3.
    const Case cases[] = {
        { 3, 2, { 0.3f, 0.447f, 0.666f, 0.992f } }, // fade in
        { 2, 3, { 1.0f, 0.548f, 0.300f } },         // fade out
        { 1, 1, { 1.0f, 1.0f } },                   // plain
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.count);
        Rig rig;
        rig.fillConstantSlot (0, 10001, 1.0f);
        rig.setStep (0, 0.1f, 0.3f, 0.0f, 1.0f, 0); // L = 2000
        auto out = rig.render (4096, { noteOn (0, 0), cc (0, 0, 4, c.count), cc (0, 0, 5, c.typeValue) });

        const auto reps = (int) c.gains.size();
        // The repetitions share the slice's playing time and do not extend it. Four take 500
        // samples each, with middles at 250, 750, 1250 and 1750. For three the division gives 666,
        // and the lost fraction hardly matters near the flat top of a bump.
        const auto repLength = 2000 / reps;
        for (int r = 0; r < reps; ++r)
        {
            // Each repetition is a rounded bump, 1 in its middle.
            EXPECT_NEAR (out.getSample (0, r * repLength + repLength / 2), c.gains[(size_t) r], 0.02f) << "repetition " << r;
            // Two samples in, the level must be under half the gain, which shows that every
            // repetition rises afresh and does not run on from the one before.
            EXPECT_LT (std::abs (out.getSample (0, r * repLength + 2)), 0.5f * c.gains[(size_t) r]);
        }

        EXPECT_LE (lastAbove (out, 0), 2000 + 2);
        EXPECT_FALSE (rig.voice (0)->isVoiceActive());
    }
}

TEST (StepVoice, NeverReadsPastTheSample)
{
    // The frame after each sample is NaN: a single read past the end makes the output NaN.
    for (int curveValue : { 1, 2, 4, 5, 9, 10, 13, 37, 38, 40 })
    {
        for (bool rev : { false, true })
        {
            for (float detune : { 0.0f, 0.37f, 1.0f })
            {
                SCOPED_TRACE (juce::String (curveValue) + (rev ? " reverse" : "") + " detune " + juce::String (detune));
                Rig rig;
                rig.fillConstantSlot (0, 3001, 0.5f);
                rig.setStep (0, 0.0f, 1.0f, 0.0f, 1.0f, 0); // slice end on the last frame
                rig.rec().reverseOn = rev;
                rig.rec().tuneDetune = detune;
                // Lane D is written straight into the unit's record, with no controller; entry 0
                // belongs to step 0, the step that plays.
                auto& lane = rig.rec().laneRows[StepPatternValues::laneD];
                lane.laneOn = true;
                lane.values[0].asFloat = 1.0f;
                lane.secondValues[0].asInt = curveValue;

                auto out = rig.render (8192, { noteOn (0, 0) });
                EXPECT_TRUE (allFinite (out));
                // Silence is finite too, so this check keeps a voice that never sounds from
                // passing.
                EXPECT_GT (peakOf (out, 0, 0, 8192), 0.1f);
                EXPECT_FALSE (rig.voice (0)->isVoiceActive());
            }
        }
    }

    // A slice end past the sample (out-of-range step data) reads only frames of the sample.
    Rig rig;
    rig.fillConstantSlot (0, 3001, 0.5f);
    // With 3000 as the last frame, 0.5 to 1.4 asks for frames 1500 to 4200. Pitch 31 is seven
    // semitones up, about 1.5 frames a sample, so reads also fall between frames.
    rig.setStep (0, 0.5f, 1.4f, 0.0f, 1.0f, 0);
    auto out = rig.render (8192, { noteOn (0, 0), cc (0, 0, 6, 31) });
    EXPECT_TRUE (allFinite (out));
    EXPECT_FALSE (rig.voice (0)->isVoiceActive());
}

TEST (StepVoice, StepWithoutASliceEndsAtOnceAndFreesItsVoice)
{
    Rig rig;
    rig.fillConstantSlot (0, 10001, 1.0f);
    rig.rec().mono = false;
    for (int step = 0; step < 4; ++step)
        rig.rec().steps[step] = StepEntry::empty(); // slice start -1
    rig.setStep (5, 0.0f, 0.5f, 0.0f, 1.0f, 0);

    // These four notes would take every voice of the unit if an empty step held on to its voice,
    // and the note on step 5 would then be dropped.
    auto out = rig.render (512, { noteOn (0, 0), noteOn (0, 1), noteOn (0, 2), noteOn (0, 3) });
    EXPECT_EQ (activeVoices (rig), 0);
    EXPECT_EQ (lastAbove (out, 0), -1);

    out = rig.render (512, { noteOn (0, 5) });
    EXPECT_GT (peakOf (out, 0, 200, 100), 0.9f);
}

TEST (StepVoice, StepChanceIsDrawnOncePerNote)
{
    struct Case
    {
        const char* name;
        // -1 sends no controller, which leaves the unit's own chance in force.
        int ccValue;
        float unitChance;
        float expected;
    };
    // The lane value replaces the unit's chance and does not scale it: 127 plays every note even
    // where the unit's chance is 0.
    const Case cases[] = {
        { "lane chance 50", 50, 1.0f, 0.5f },
        { "lane chance 0", 0, 1.0f, 0.0f },
        { "lane chance 127 (always)", 127, 0.0f, 1.0f },
        { "unit chance 0.5", -1, 0.5f, 0.5f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        rig.fillConstantSlot (0, 1001, 1.0f);
        rig.setStep (0, 0.0f, 1.0f, 0.0f, 1.0f, 0);
        rig.rec().triggerChance = c.unitChance;

        // At 400 notes the tolerance of 0.1 is 40 notes, or four sigma at p = 0.5, so an unlucky
        // run rarely fails the test.
        constexpr int trials = 400;
        int played = 0;
        for (int n = 0; n < trials; ++n)
        {
            std::vector<Event> events { noteOn (0, 0) };
            if (c.ccValue >= 0)
                events.push_back (cc (0, 0, 1, c.ccValue));
            // The rig is shared by all trials of a case. 1536 samples outlast the 1001-frame
            // sample, so the voice is free again before the next note and cannot be counted twice.
            auto out = rig.render (1536, events);
            if (lastAbove (out, 0) >= 0)
                ++played;
            EXPECT_EQ (activeVoices (rig), 0);
        }

        // 400 draws of p = 0.5: 200 +- 10 (one sigma); the square 0.25 would give 100.
        EXPECT_NEAR ((float) played / trials, c.expected, 0.1f);
    }
}

TEST (StepVoice, LevelPanAndMuteAreAppliedToTheStep)
{
    struct Case
    {
        const char* name;
        std::vector<Event> ccs;
        bool mute;
        bool otherSolo;
        float left;
        float right;
    };
    // Panning lowers only the side it moves away from. Value 0 is hard left and 75 is halfway
    // right, so left falls to 1 - 0.5 = 0.5 while right stays at 1. A solo on unit 2 silences unit
    // 0 just as its own mute does.
    const Case cases[] = {
        { "unit defaults", {}, false, false, 1.0f, 1.0f },
        { "lane level 127 is 1.5", { cc (0, 0, 0, 127) }, false, false, 1.5f, 1.5f },
        { "lane pan full left", { cc (0, 0, 7, 0) }, false, false, 1.0f, 0.0f },
        { "lane pan 75", { cc (0, 0, 7, 75) }, false, false, 0.5f, 1.0f },
        { "muted unit", {}, true, false, 0.0f, 0.0f },
        { "another unit soloed", {}, false, true, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        rig.fillConstantSlot (0, 10001, 0.5f);
        rig.setStep (0, 0.0f, 0.5f, 0.0f, 1.0f, 0);
        rig.rec().mute = c.mute;
        rig.rec (2).solo = c.otherSolo;
        std::vector<Event> events { noteOn (0, 0) };
        events.insert (events.end(), c.ccs.begin(), c.ccs.end());
        auto out = rig.render (1024, events);

        // A pan gliding over the 1440 samples that RampedPanner takes below would still be short
        // of its target here, so the lane's pan has to be in place from the start of the note.
        EXPECT_NEAR (out.getSample (0, 800), 0.5f * c.left, 0.01f);
        EXPECT_NEAR (out.getSample (1, 800), 0.5f * c.right, 0.01f);
    }
}

TEST (StepVoice, SendsFollowPanAndTheUnitVolume)
{
    Rig rig;
    rig.fillConstantSlot (0, 10001, 0.5f);
    rig.setStep (0, 0.0f, 0.5f, 0.0f, 1.0f, 0);
    rig.rec().sendReverb = 0.5f;
    rig.rec().trackVolume = 0.7f; // the level curve gives about 1.0003 here

    // Lane J at 127 jumps at once; the unit's send B ramps over 20 ms.
    auto out = rig.render (2048, { noteOn (0, 0), cc (0, 0, 11, 127) });
    // Comparing with the main output at the same index cancels the note's own fade-in, so the full
    // send can be checked as early as sample 10.
    EXPECT_NEAR (rig.sendOut.getSample (0, 10), out.getSample (0, 10), 0.002f);
    EXPECT_NEAR (rig.sendOut.getSample (1, 1500), out.getSample (1, 1500), 0.002f);

    // The send amount passes through a power curve: 0.50015 to the power 1.1 is about 0.467.
    const auto sendB = std::pow (0.5f * 1.0003f, 1.1f);
    // 20 ms is 960 samples, so at sample 100 the ramp is about a tenth done and must lie below
    // half its target.
    EXPECT_LT (rig.sendOut.getSample (2, 100), 0.5f * sendB * out.getSample (0, 100));
    EXPECT_NEAR (rig.sendOut.getSample (2, 1500), sendB * out.getSample (0, 1500), 0.003f);
    EXPECT_TRUE (allFinite (rig.sendOut));
}

TEST (StepVoice, ExtremeSettingsStayFinite)
{
    Rig rig;
    rig.fillSlot (0, 20001, [] (int c, int i) { return std::sin ((float) i * (c == 0 ? 0.05f : 0.31f)); });
    rig.rec().mono = false;
    rig.rec().filterResonance = 1.0f;
    rig.rec().filterDrive = 1.0f;
    rig.rec().ampAttack = 1.0f;
    rig.rec().ampDecay = 1.0f;
    rig.rec().sendDelay = 1.0f;
    rig.rec().trackVolume = 1.0f;

    std::vector<Event> events;
    // Each slice is 1250 frames and notes come 700 samples apart, so at unison or below
    // neighbouring steps overlap and compete for the four voices.
    for (int step = 0; step < 16; ++step)
    {
        rig.setStep (step, (float) step / 16.0f, (float) (step + 1) / 16.0f, 0.0f, 1.0f, 0);
        rig.rec().filterKind = step % 3;
        events.push_back (noteOn (step * 700, step));
        // Gives 0, 12, 24, 36 and 48 in turn, from two octaves below unison to two above.
        events.push_back (cc (step * 700, step, 6, 24 + (step % 5) * 12 - 24));
        events.push_back (cc (step * 700, step, 8, (step * 37) % 128));
        events.push_back (cc (step * 700, step, 4, step % 4));
        events.push_back (cc (step * 700, step, 5, 1 + step % 3));
    }

    // The extra 20000 samples let the last notes end: the slowest, at a quarter of the speed,
    // needs about 5000.
    auto out = rig.render (16 * 700 + 20000, events);
    EXPECT_TRUE (allFinite (out));
    EXPECT_TRUE (allFinite (rig.sendOut));
    EXPECT_GT (peakOf (out, 0, 0, out.getNumSamples()), 0.01f);
}

TEST (StepVoice, EnvelopeTimesFollowThePortionsPlayingTime)
{
    // Hold 0.5 and decay 0.5: the note ends at about 0.49 of its playing time, at any pitch.
    struct Case
    {
        int pitchValue;
        float playTime;
    };
    // Playing time is halved at 36, so the end should move from about 23520 samples to 11760. An
    // envelope measured in fixed time would stay put and fail the second case.
    for (const auto c : { Case { 24, 48000.0f }, Case { 36, 24000.0f } })
    {
        SCOPED_TRACE (c.pitchValue);
        Rig rig;
        rig.fillConstantSlot (0, 48001, 1.0f);
        rig.setStep (0, 0.0f, 1.0f, 0.0f, 1.0f, 0);
        rig.rec().ampHold = 0.5f;
        rig.rec().ampDecay = 0.5f;
        auto out = rig.render (50000, { noteOn (0, 0), cc (0, 0, 6, c.pitchValue) });

        // The low threshold follows the decay almost down to zero; a coarse one would cut the
        // measured length short.
        const auto played = (float) (lastAbove (out, 0, 1.0e-4f) + 1);
        EXPECT_NEAR (played / c.playTime, 0.49f, 0.015f);
        EXPECT_FALSE (rig.voice (0)->isVoiceActive());
    }
}

TEST (StepVoice, MuteIsTakenAtTheNoteOn)
{
    Rig rig;
    rig.fillConstantSlot (0, 48001, 1.0f);
    rig.setStep (0, 0.0f, 0.5f, 0.0f, 1.0f, 0);
    rig.setStep (1, 0.0f, 0.5f, 0.0f, 1.0f, 0);

    auto out = rig.render (1024, { noteOn (0, 0) });
    rig.rec().mute = true;
    out = rig.render (1024);
    EXPECT_NEAR (out.getSample (0, 1000), 1.0f, 0.01f); // the sounding note is unchanged

    out = rig.render (2048, { noteOn (0, 1) });
    // Starting at 400 skips the 336-sample fade of the step 0 note, which was started unmuted and
    // is still audible at the beginning of this render.
    EXPECT_LT (peakOf (out, 0, 400, 1648), 1.0e-3f); // the next note runs silently
    // Muting does not skip the note: it still takes a voice and runs its course.
    EXPECT_TRUE (rig.voice (1)->isVoiceActive());
}

TEST (StepVoice, FilterKindAndCutoff)
{
    struct Case
    {
        const char* name;
        int kind;
        // -1 sends no lane H controller, so the unit's own cutoff applies.
        int cutoffValue;
        float frequency;
        float expectedPeak;
        float tolerance;
    };
    const Case cases[] = {
        { "low-pass open, DC", 0, -1, 0.0f, 1.0f, 0.01f },
        { "low-pass open, 5 kHz", 0, -1, 5000.0f, 1.0f, 0.03f },
        { "low-pass closed by lane H, 5 kHz", 0, 0, 5000.0f, 0.0f, 0.01f },
        { "high-pass at the middle, DC", 2, 64, 0.0f, 0.0f, 0.01f },
        { "band-pass at the middle, DC", 1, 64, 0.0f, 0.0f, 0.01f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Rig rig;
        const auto w = juce::MathConstants<float>::twoPi * c.frequency / 48000.0f;
        // A cosine makes frequency 0 a constant 1, which serves as the DC input; a sine would give
        // silence there and the DC cases would prove nothing.
        rig.fillSlot (0, 48001, [w] (int, int i) { return std::cos (w * (float) i); });
        rig.setStep (0, 0.0f, 1.0f, 0.0f, 1.0f, 0);
        rig.rec().filterKind = c.kind;
        std::vector<Event> events { noteOn (0, 0) };
        if (c.cutoffValue >= 0)
            events.push_back (cc (0, 0, 8, c.cutoffValue));
        auto out = rig.render (8192, events);

        // Measured after the filter and the attack have settled.
        EXPECT_NEAR (peakOf (out, 0, 6000, 2000), c.expectedPeak, c.tolerance);
    }
}

TEST (StepVoiceBlocks, BalancedPannerIsUnityAtTheCentreAndGlides)
{
    RampedPanner panner;
    panner.prepare (48000.0);
    EXPECT_FLOAT_EQ (panner.getLeftGain(), 1.0f);
    EXPECT_FLOAT_EQ (panner.getRightGain(), 1.0f);

    panner.pan = -1.0f;
    // With true the gains glide to the new position, as the samples checked below show.
    panner.update (true);

    juce::AudioBuffer<float> buffer (2, 2048);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 1.0f, 2048);
    juce::dsp::AudioBlock<float> block (buffer);
    panner.process (juce::dsp::ProcessContextReplacing<float> (block));

    // 0.03 s ramp: 1440 samples at 48 kHz.
    EXPECT_NEAR (buffer.getSample (1, 720), 0.5f, 0.01f);
    // Sample 1439 is the last of the ramp, so the right gain has all but reached 0. The left gain
    // stays at 1, since a pan to the left lowers only the right side.
    EXPECT_NEAR (buffer.getSample (1, 1439), 0.0f, 0.002f);
    EXPECT_FLOAT_EQ (buffer.getSample (1, 2000), 0.0f);
    EXPECT_FLOAT_EQ (buffer.getSample (0, 2000), 1.0f);
}

TEST (StepVoiceBlocks, SineDriveKeepsFullScaleUntilItFolds)
{
    struct Case
    {
        float drive;
        float input;
        float expected;
    };
    // The values fit sin (k * input) with k = drive * 0.1 pi, divided by sin (k) only while k is
    // below pi / 2. Drive 5 with input 0.5 gives sin (pi / 4) = 0.7071; drive 10 gives sin (pi) =
    // 0, where dividing by sin (k) would break down.
    const Case cases[] = {
        { 1.0f, 1.0f, 1.0f },    // k = 0.1 pi: normalised to full scale
        { 5.0f, 1.0f, 1.0f },    // k = pi / 2: still full scale
        { 5.0f, 0.5f, 0.7071f }, // lifted below full scale
        { 10.0f, 1.0f, 0.0f },   // k = pi: folded back to 0
    };

    for (const auto c : cases)
    {
        SineDrive drive;
        drive.drive.setTargetValue (c.drive);
        juce::AudioBuffer<float> buffer (2, 8);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), c.input, 8);
        juce::dsp::AudioBlock<float> block (buffer);
        drive.process (juce::dsp::ProcessContextReplacing<float> (block));
        EXPECT_NEAR (buffer.getSample (0, 7), c.expected, 1.0e-3f) << c.drive << " " << c.input;
        // Sample 0 of the second channel already has the final value, so the drive set above acts
        // at once and equally on both channels.
        EXPECT_NEAR (buffer.getSample (1, 0), c.expected, 1.0e-3f);
    }
}

} // namespace test_step_voice
