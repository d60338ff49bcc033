// The grid sampler's voices (choke groups, retrigger, modulation offsets), the grid voice's ring
// modulator and the grid sequencer engine, measured on the classes themselves.

#include "AllocationCounter.h"
#include "DspTestTools.h"
#include "dsp/ZvFxEngines.h"
#include "engine/GridMode_Engine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace test_grid_sampler
{
// Test lengths are counted in blocks of 64 samples at 48 kHz: 20 blocks are 1280 samples, about 27
// ms, and 480 samples are 10 ms.
constexpr double rate = 48000.0;
constexpr int block = 64;

/** A grid sampler at 48 kHz whose tracks 2 and 5 hold 1 s of a constant 0.5 and sustain
        (hold at its longest). */
struct SamplerRig
{
    // Prepares the sampler first, then hands it the buffers. AudioBlock is a view that owns no
    // samples, so `scratch` and `sample` are members and stay in place as long as the rig renders.
    SamplerRig()
    {
        sampler.prepare ({ rate, (juce::uint32) block, 2 });
        scratch.clear();
        sampler.setInsertBlocks (juce::dsp::AudioBlock<float> (scratch));
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (sample.getWritePointer (c), 0.5f, sample.getNumSamples());
        sampler.setSampleSlot (0, juce::dsp::AudioBlock<float> (sample));
        for (const auto t : { 2, 5 })
        {
            // The base value goes in before updateTrackSound, so the track is updated with the
            // long hold already stored.
            data.gridTracks[t].soundN.baseValue = 1.0f;
            sampler.updateTrackSound (t, 0, 0.0, 1.0);
        }
    }

    /** Renders `blocks` blocks of one track's voice alone; returns channel 0. */
    juce::AudioBuffer<float> renderTrack (int track, int blocks)
    {
        // Each call continues the voice from where the last one stopped, so two calls in a row
        // read as one timeline. The buffer returned has both channels; the tests look at channel
        // 0.
        juce::AudioBuffer<float> out (2, blocks * block);
        out.clear();
        for (int b = 0; b < blocks; ++b)
            sampler.getTrackVoice (track)->renderNextBlock (out, b * block, block);
        // Only this track's voice has advanced; the voices of the other tracks stand still
        // meanwhile.
        return out;
    }

    // `data` must stay declared before `sampler`, which is constructed from it.
    MasterData data { nullptr };
    GridMode_SamplerEngine sampler { data };
    juce::AudioBuffer<float> sample { 2, 48000 }, scratch { 2, block };
};
}

using namespace test_grid_sampler;

TEST (GridSampler, ChokeGroupFadesTheOtherTrackOutWithin10ms)
{
    // Tracks 2 and 5 in group 1 choke each other; in different groups both keep sounding.
    for (const auto otherGroup : { 1, 2 })
    {
        // A new rig for each pass, so a faded voice from the first group setting can't influence
        // the second.
        SamplerRig rig;
        rig.data.gridTracks[2].chokeGroup = 1;
        rig.data.gridTracks[5].chokeGroup = otherGroup;

        // Notes map to tracks from 36 upwards, so 38 plays track 2 and 41 plays track 5.
        rig.sampler.noteOn (1, 36 + 2, 1.0f);
        const auto before = rig.renderTrack (2, 20);
        // Looks at samples 960 to 1279, past the attack. Without this check a voice that never
        // sounded would pass the choke test below.
        ASSERT_GT (dsptest::rms (before, 0, 15 * block, 5 * block), 0.05);

        rig.sampler.noteOn (1, 36 + 5, 1.0f);
        const auto after = rig.renderTrack (2, 40);
        // Skips the first 480 samples, the 10 ms allowed for the fade, and takes the peak of the
        // remaining 2080.
        const auto tail = dsptest::peak (after, 0, 480, after.getNumSamples() - 480);
        if (otherGroup == 1)
        {
            EXPECT_LT (tail, 1.0e-4f);
            EXPECT_FALSE (rig.sampler.getTrackVoice (2)->isVoiceActive());
        }
        else
        {
            // In different groups the level must still be there in the last ten blocks, samples
            // 1920 to 2559.
            EXPECT_GT (dsptest::rms (after, 0, 30 * block, 10 * block), 0.05);
        }
        // Track 5 is never rendered here, so this checks that its note started and that the choke
        // did not act on the new voice itself.
        EXPECT_TRUE (rig.sampler.getTrackVoice (5)->isVoiceActive());
    }
}

// The sample is a constant, so the output level shows the envelope: a restart appears as a drop
// from above 0.05 to below 0.01 between two neighbouring samples.
TEST (GridSampler, RetriggerRestartsTheNoteFromSilence)
{
    SamplerRig rig;
    rig.sampler.noteOn (1, 38, 1.0f);
    const auto first = rig.renderTrack (2, 20);
    ASSERT_GT (std::abs (first.getSample (0, first.getNumSamples() - 1)), 0.05f);

    // No note-off comes between, so the voice is still sounding when the same note arrives again.
    rig.sampler.noteOn (1, 38, 1.0f);
    const auto again = rig.renderTrack (2, 20);
    EXPECT_LT (std::abs (again.getSample (0, 0)), 0.01f); // the attack starts over
    EXPECT_GT (dsptest::rms (again, 0, 15 * block, 5 * block), 0.05);
}

// The offset is the sum of two routes, each a shaped amount times its source's value, and it is
// calculated directly without playing a note.
TEST (GridSampler, ModulationOffsetsFollowTheSlotsSwitchAndSources)
{
    juce::SharedResourcePointer<ShaperTables> shapers;
    // Every channel but LFO 1's stays at zero. Its two values, 0.8 and 0.4, reveal which sample
    // was read.
    juce::AudioBuffer<float> modulation (GridMode_SamplerVoice::numModChannels, 256);
    modulation.clear();
    juce::FloatVectorOperations::fill (modulation.getWritePointer (1), 0.8f, 256); // LFO 1 (source 5)
    modulation.setSample (1, 128, 0.4f);                                           // the sample read in a long block
    const juce::dsp::AudioBlock<float> modulationBlock (modulation);
    // Sources 1 to 4 read these entries in order: source 1 gives 0.9 and source 3 gives -0.2.
    const float perVoice[4] { 0.9f, 0.3f, -0.2f, 0.5f };

    struct Case
    {
        bool on;
        float amount1;
        int source1;
        float amount2;
        int source2;
        int n;
        float expected;
    };
    // The expected values pass the amount through the same shaper table as the voice, so they hold
    // whatever curve the table contains.
    const auto s = [&] (float a) { return shapers->shape0 (a); };
    for (const auto& c : { Case { false, 1.0f, 1, 1.0f, 5, 64, 0.0f },              // off: nothing
                           Case { true, 0.5f, 1, 0.0f, 5, 64, s (0.5f) * 0.9f },    // velocity
                           Case { true, 0.5f, 0, -1.0f, 3, 64, s (-1.0f) * -0.2f }, // none + random - 0.5
                           Case { true, 1.0f, 5, 0.0f, 0, 64, s (1.0f) * 0.8f },    // LFO 1 at sample 63
                           Case { true, 1.0f, 5, 0.0f, 0, 256, s (1.0f) * 0.4f },   // ... at sample 128
                           Case { true, 1.0f, 1, 1.0f, 4, 64, 0.9999999f } })       // limited
    {
        // The base value of 0.5 appears in no expected result, because the function returns the
        // offset alone.
        ModulatedValue v (0.5f);
        v.amount1 = c.amount1;
        v.source1 = c.source1;
        v.amount2 = c.amount2;
        v.source2 = c.source2;
        v.modulated = c.on;
        EXPECT_NEAR (GridMode_SamplerVoice::computeModulationOffset (v, modulationBlock, perVoice, c.n, *shapers), c.expected, 1.0e-6f)
            << c.source1 << " " << c.source2 << " " << c.n;
    }
}

TEST (GridSampler, AnyTrackSettingsStayFiniteAtEveryRateAndBlockSize)
{
    for (const auto r : { 22050.0, 44100.0, 192000.0 })
    {
        // One sample, an odd length and a long block; with three rates this makes nine
        // combinations, each with its own engine and data.
        for (const auto n : { 1, 333, 4096 })
        {
            MasterData data (nullptr);
            GridMode_Engine grid (data);
            grid.prepare ({ r, (juce::uint32) n, 2 });
            auto& track = data.gridTracks[0];
            for (auto* v : { &track.soundE, &track.soundF, &track.soundH, &track.soundI, &track.soundL, &track.soundQ, &track.soundO })
                v->baseValue = 7.0f;        // far out of range
            track.soundR.baseValue = -3.0f; // the cutoff (h) stays above the range: 22 kHz
            track.intJ = 9;
            track.flagV = track.flagT = track.flagU = true;
            auto& fx = track.trackFx;
            fx.tiltOn = fx.compOn = fx.lofiOn = fx.blockDOn = true;
            fx.lofiInt = 12;
            fx.blockD[3].baseValue = 4.0f;

            // Half a second of sine at the rate under test, for example 11025 samples at 22050 Hz.
            auto sample = dsptest::makeSine (2, (int) r / 2, r, 440.0, 0.9f);
            grid.setSampleSlot (0, juce::dsp::AudioBlock<float> (sample));
            grid.getSampler().updateTrackSound (0, 0, 0.0, 1.0);

            auto& sampler = grid.getSampler();
            sampler.noteOn (1, 36, 1.0f);
            sampler.getTrackVoice (0)->controllerMoved (24, 3); // a roll of three
            juce::AudioBuffer<float> out (2, n);
            // Renders about 8192 samples but at least four blocks: 8192 blocks of 1, 24 blocks of
            // 333, or 4 blocks of 4096.
            for (int b = 0; b < juce::jmax (4, 8192 / n); ++b)
            {
                // Cleared each time because a JUCE voice adds to its output; otherwise the blocks
                // would pile up.
                out.clear();
                sampler.getTrackVoice (0)->renderNextBlock (out, 0, n);
                ASSERT_TRUE (dsptest::allFinite (out)) << r << " " << n;
            }
        }
    }
}

TEST (GridSampler, VoiceRenderingAllocatesNothing)
{
    SamplerRig rig;
    auto& fx = rig.data.gridTracks[2].trackFx;
    fx.tiltOn = fx.compOn = fx.lofiOn = fx.blockDOn = true;
    juce::AudioBuffer<float> out (2, block);
    rig.sampler.noteOn (1, 38, 1.0f);
    // The first note and block run before counting starts, so work done only on first use is not
    // counted.
    rig.sampler.getTrackVoice (2)->renderNextBlock (out, 0, block);

    alloccount::start();
    for (int b = 0; b < 50; ++b)
    {
        // A retrigger in the middle of the run puts the note start under the same rule as the
        // rendering.
        if (b == 20)
            rig.sampler.noteOn (1, 38, 0.5f);
        rig.sampler.getTrackVoice (2)->renderNextBlock (out, 0, block);
    }
    EXPECT_EQ (alloccount::stop(), 0u);
}

// Multiplying two sines leaves their sum and difference and removes the originals. With 1000 Hz
// and 115.15 Hz that gives 1115.15 and 884.85 Hz.
TEST (GridRingModulator, SplitsOneKilohertzAroundTheCarrierWithARightOffset)
{
    // Frequency knob 0.5: a 115.15 Hz carrier. Offset 0.5 is 0 Hz (both channels alike); at 1 the
    // right carrier runs 500 Hz higher.
    for (const auto offsetKnob : { 0.5f, 1.0f })
    {
        RingModEngine ring;
        ring.prepare (dsptest::spec (rate, 512));
        ring.setFrequencyKnob (0.5f);
        ring.setOffsetKnob (offsetKnob);
        EXPECT_NEAR (ring.carrierHz (0.5f), 115.15f, 0.1f);

        auto signal = dsptest::makeSine (2, 72000, rate, 1000.0, 0.5f);
        dsptest::processInBlocks (signal, 512,
                                  [&] (juce::dsp::AudioBlock<float>& b) { ring.process (juce::dsp::ProcessContextReplacing<float> (b)); });
        // Drops the first half second, so the levels are measured on one settled second.
        juce::AudioBuffer<float> settled (2, 48000);
        for (int c = 0; c < 2; ++c)
            settled.copyFrom (c, 0, signal, c, 24000, 48000);

        for (int ch = 0; ch < 2; ++ch)
        {
            // With the offset knob at 1 the right carrier is 615.15 Hz, which moves its tones to
            // 1615.15 and 384.85 Hz.
            const double carrier = 115.15 + (ch == 1 && offsetKnob == 1.0f ? 500.0 : 0.0);
            EXPECT_GT (dsptest::toneLevel (settled, ch, 1000.0 + carrier, rate), 0.15) << ch;
            EXPECT_GT (dsptest::toneLevel (settled, ch, 1000.0 - carrier, rate), 0.15) << ch;
            EXPECT_LT (dsptest::toneLevel (settled, ch, 1000.0, rate), 0.01) << ch;
        }
    }
}

TEST (GridRingModulator, InsertMixFollowsThePowerCurveAndStaysFinite)
{
    ZvRingMod insert;
    juce::AudioBuffer<float> scratch (2, 256);
    insert.prepare (dsptest::spec (22050.0, 256));
    insert.setCoreScratchBlock (juce::dsp::AudioBlock<float> (scratch));
    insert.setParameters (0.25f, 2.0f, -1.0f, 3.0f); // out-of-range knobs
    // The mix of 0.25 must give 0.125, which equals 0.25 to the power of 1.5.
    EXPECT_FLOAT_EQ (insert.getWetProportion(), 0.125f);

    auto signal = dsptest::makeSine (2, 22050, 22050.0, 440.0, 1.0f);
    dsptest::processInBlocks (signal, 256,
                              [&] (juce::dsp::AudioBlock<float>& b) { insert.process (juce::dsp::ProcessContextReplacing<float> (b)); });
    EXPECT_TRUE (dsptest::allFinite (signal));
    // Finite output could also be silence, so the second half must carry a real level too.
    EXPECT_GT (dsptest::rms (signal, 0, 11025, 11025), 0.1);
}

TEST (GridSequencer, PrepareSetsTheClockRampAndResetRestartsIt)
{
    MasterData data (nullptr);
    GridSeq_Engine sequencer (&data);
    sequencer.prepare ({ 48000.0, 256, 2 });
    const auto& ramp = sequencer.getRamp();
    EXPECT_FLOAT_EQ (ramp.sampleRate, 48000.0f);
    // 60 / 120 s per beat times 48000 samples per second gives 24000.
    EXPECT_FLOAT_EQ (ramp.samplesPerBeat, 24000.0f); // 120 BPM
    // 240 samples are 5 ms at 48 kHz.
    EXPECT_EQ (ramp.rampLength, 240);
    EXPECT_EQ (sequencer.getPosition(), -1);
    EXPECT_TRUE (sequencer.isFresh());

    sequencer.prepare ({ 100.0, 16, 2 }); // a rate below 1 kHz counts as 1 kHz
    EXPECT_FLOAT_EQ (sequencer.getRamp().sampleRate, 1000.0f);
    EXPECT_FLOAT_EQ (sequencer.getRamp().phase, 0.0f);
}
