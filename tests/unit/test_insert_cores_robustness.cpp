/*
 * Runs the tilt, compressor, lo-fi and drive effects outside the plugin and checks their output
 * for limits that hold at any setting tried and for exact equality where the signal must not
 * change. `Inserts` chains the four in place over one shared scratch block, and the first three
 * tests use it whole or in part. The last test instead runs two copies of a single stage side by
 * side and compares the moving one, bit for bit, with the held one mixed through a separate mixer.
 * Every stage has to be prepared, and given its scratch block if it takes one, before it
 * processes.
 */
#include <gtest/gtest.h>

#include "DspTestTools.h"
#include "dsp/CompressorFx.h"
#include "dsp/DriveFx.h"
#include "dsp/LofiFx.h"
#include "dsp/TiltEq.h"

#include <cstring>
#include <functional>

namespace test_insert_cores_robustness
{

namespace
{
    /** The four unit inserts sharing one dry scratch block, as the unit chain runs them. */
    struct Inserts
    {
        // The scratch gets two channels of the largest block, so no stage may be handed a block
        // longer than `spec` announces.
        explicit Inserts (const juce::dsp::ProcessSpec& spec) : scratch (2, (int) spec.maximumBlockSize), comp (nullptr, 0)
        {
            // `s` is a view that owns no samples, and three stages write to the same memory
            // through it. That works because they run one after another and none needs its dry
            // copy once it has finished. The tilt takes no scratch.
            juce::dsp::AudioBlock<float> s (scratch);
            tilt.prepare (spec);
            comp.prepare (spec);
            comp.setCoreScratchBlock (s);
            lofi.prepare (spec);
            lofi.setCoreScratchBlock (s);
            drive.prepare (spec);
            drive.setCoreScratchBlock (s);
        }

        void randomise (juce::Random& r)
        {
            tilt.setParameters (r.nextFloat(), r.nextFloat(), r.nextFloat());
            // Draws in a braced list are evaluated from left to right, so each field gets its own
            // fixed place in the random sequence. The floats lie in 0..1 with 1 excluded, and
            // `nextInt (3)` gives a type from 0 to 2.
            CompressorSettings cs {
                r.nextBool(), r.nextFloat(), r.nextFloat(), r.nextFloat(), r.nextFloat(), r.nextFloat(), r.nextFloat()
            };
            comp.setParameters (cs);
            LofiSettings ls { r.nextFloat(), r.nextFloat(), r.nextFloat(), r.nextFloat(), r.nextFloat(), r.nextFloat(), r.nextInt (3) };
            lofi.setParameters (ls);
            DriveSettings ds { r.nextFloat(), r.nextFloat(), r.nextFloat(), r.nextInt (3) };
            drive.setParameters (ds);
        }

        void process (juce::dsp::AudioBlock<float>& b)
        {
            // The context replaces its input, so each stage reads what the one before it wrote to
            // `b`.
            juce::dsp::ProcessContextReplacing<float> ctx (b);
            tilt.process (ctx);
            comp.process (ctx);
            lofi.process (ctx);
            drive.process (ctx);
        }

        // Declared ahead of the stages, so it is created before them and destroyed after them, as
        // they hold views of it.
        juce::AudioBuffer<float> scratch;
        TiltEq tilt;
        CompressorFx comp;
        LofiFx lofi;
        ZvOdDist drive;
    };
}

TEST (InsertCores, OutputsStayFiniteAcrossRatesAndBlockSizes)
{
    // A fixed seed makes a failing combination of rate and block size repeatable.
    juce::Random r (1234);
    for (double sr : { 22050.0, 44100.0, 48000.0, 96000.0, 192000.0 })
        for (int block : { 1, 7, 64, 512, 8192 })
        {
            Inserts inserts (dsptest::spec (sr, block));
            auto buffer = dsptest::makeSine (2, (int) (sr * 0.25), sr, 97.0, 1.0f);
            // Every third sample on the right becomes noise between -1 and 1, so the two channels
            // differ and the right one has steep jumps at full scale.
            for (int i = 0; i < buffer.getNumSamples(); i += 3)
                buffer.setSample (1, i, r.nextFloat() * 2.0f - 1.0f); // noise on the right

            int blocksSinceChange = 0;
            dsptest::processInBlocks (buffer, block,
                                      [&] (juce::dsp::AudioBlock<float>& b)
                                      {
                                          // The settings change once at least 2048 samples have
                                          // passed. With blocks of 512 the count reaches 4 * 512 =
                                          // 2048 at the fifth block, which gets new settings. With
                                          // blocks of 8192 it is every second block. Until the
                                          // first change the stages run on their defaults.
                                          if (blocksSinceChange++ * block >= 2048)
                                          {
                                              inserts.randomise (r);
                                              blocksSinceChange = 0;
                                          }
                                          inserts.process (b);
                                      });

            EXPECT_TRUE (dsptest::allFinite (buffer)) << "sr " << sr << " block " << block;
            // The bound is wide on purpose for a sine of amplitude 1: it catches a filter or gain
            // that runs away, not a level that is a little off.
            EXPECT_LT (dsptest::peak (buffer, 0, 0, buffer.getNumSamples()), 100.0f) << "sr " << sr << " block " << block;
        }
}

TEST (InsertCores, BypassedContextLeavesTheBlockUnchanged)
{
    const auto spec = dsptest::spec (48000.0, 256);
    Inserts inserts (spec);
    juce::Random r (7);
    // Random settings make sure that the stages would alter the sine if they ignored the bypass
    // flag.
    inserts.randomise (r);

    auto buffer = dsptest::makeSine (2, 256, 48000.0, 500.0, 0.9f);
    // Copying an AudioBuffer copies its samples, so this stays as it was while `buffer` is
    // processed in place.
    auto original = buffer;
    juce::dsp::AudioBlock<float> block (buffer);
    juce::dsp::ProcessContextReplacing<float> ctx (block);
    ctx.isBypassed = true;
    inserts.tilt.process (ctx);
    inserts.comp.process (ctx);
    inserts.lofi.process (ctx);
    inserts.drive.process (ctx);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (c, i), original.getSample (c, i));
}

TEST (InsertCores, NeutralSettingsPassAudioNearlyUnchanged)
{
    // Tilt flat, compressor threshold above the signal, drive type 0 at amount 0: each of these
    // passes a -6 dB sine within a small fraction of a dB.
    const double sr = 48000.0;
    Inserts inserts (dsptest::spec (sr, 256));
    CompressorSettings cs; // threshold 0 dB
    DriveSettings ds;      // OverDrive, amount 0, 0 dB, mix 1

    for (double f : { 100.0, 1000.0, 10000.0 })
    {
        const double db = dsptest::gainDbAt (sr, f, 256,
                                             [&] (juce::dsp::AudioBlock<float>& b)
                                             {
                                                 // The settings are passed again before each block,
                                                 // as a host's parameter updates would be, so
                                                 // repeating equal values must not disturb the signal
                                                 // either.
                                                 inserts.tilt.setParameters (0.5f, 0.5f, 0.5f);
                                                 inserts.comp.setParameters (cs);
                                                 inserts.drive.setParameters (ds);
                                                 juce::dsp::ProcessContextReplacing<float> ctx (b);
                                                 inserts.tilt.process (ctx);
                                                 inserts.comp.process (ctx);
                                                 inserts.drive.process (ctx);
                                             });
        // 0.05 dB is a change in amplitude of about 0.6 percent.
        EXPECT_NEAR (db, 0.0, 0.05) << f << " Hz";
    }
}

namespace
{
    /** A stage whose mix moves between fully and partly wet against a twin held fully wet whose
        output goes through a mixer of its own with the dry input: the bits must agree in every
        block, through the ramps, silence and negative zeros. configure returns the wet
        proportion the stage hands its mixer. */
    template <typename Stage>
    void expectTheMixersBits (const char* what, const std::function<float (Stage&, float mix)>& configure)
    {
        constexpr int block = 256;
        const auto spec = dsptest::spec (48000.0, block);
        // Each stage and the mixer get a store of their own. With a shared one, the second stage
        // would overwrite the dry signal that the first or the mixer still needs.
        juce::AudioBuffer<float> scratchMoving (2, block), scratchHeld (2, block), dryStore (2, block);
        Stage moving, held;
        moving.prepare (spec);
        held.prepare (spec);
        moving.setCoreScratchBlock (juce::dsp::AudioBlock<float> (scratchMoving));
        held.setCoreScratchBlock (juce::dsp::AudioBlock<float> (scratchHeld));

        ScratchDryWetMixer mixer (64);
        // The rule and the ramp time have to be those of the mixer inside the stage, or the bits
        // would differ as soon as the mix moves.
        mixer.setMixingRule (ScratchDryWetMixer::squareRoot3dB);
        mixer.setRampSeconds (0.05);
        mixer.prepare (spec);
        mixer.setDryBlock (juce::dsp::AudioBlock<float> (dryStore));

        auto input = dsptest::makeSine (2, 48000, 48000.0, 150.0, 0.7f);
        // One stretch of 1000 samples in every 4000 is silent, starting with samples 1000 to 1999.
        // There the left channel alternates between 0 and -0, and the right one holds only -0.
        for (int i = 0; i < input.getNumSamples(); ++i)
            if ((i / 1000) % 4 == 1)
            {
                input.setSample (0, i, (i & 1) != 0 ? -0.0f : 0.0f);
                input.setSample (1, i, -0.0f);
            }

        // The mixer's ramp is 2400 samples (about 9.4 blocks): the runs of 1 outlast it.
        const float mixes[] = {
            1, 1, 1, 1, 0.4f, 0.4f, 0.4f, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0.999f, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1
        };
        juce::AudioBuffer<float> a (2, block), b (2, block);
        // 48000 / 256 = 187.5, so 187 whole blocks run and the last 128 samples are left out. The
        // list of mixes is repeated throughout.
        for (int start = 0, k = 0; start + block <= input.getNumSamples(); start += block, ++k)
        {
            for (int c = 0; c < 2; ++c)
            {
                a.copyFrom (c, 0, input, c, start, block);
                b.copyFrom (c, 0, input, c, start, block);
            }

            const float mix = mixes[(size_t) k % std::size (mixes)];
            juce::dsp::AudioBlock<float> blockA (a), blockB (b);
            // The mixer follows the proportion that the moving stage reports, while the twin gets
            // the same settings at a mix of 1. Both therefore compute the same wet signal and
            // differ only in who mixes it.
            mixer.setWetMixProportion (configure (moving, mix));
            configure (held, 1.0f);
            moving.process (juce::dsp::ProcessContextReplacing<float> (blockA));
            held.process (juce::dsp::ProcessContextReplacing<float> (blockB));

            juce::dsp::AudioBlock<float> in (input);
            // The dry samples come from `input`, because `b` already holds the twin's wet output.
            // They have to be pushed before the mix of the same block.
            mixer.pushDrySamples (in.getSubBlock ((size_t) start, block));
            mixer.mixWetSamples (blockB);

            for (int c = 0; c < 2; ++c)
                ASSERT_EQ (std::memcmp (a.getReadPointer (c), b.getReadPointer (c), sizeof (float) * block), 0)
                    << what << ": block " << k << " channel " << c;
        }
    }
}

TEST (InsertCores, FullyWetStagesGiveTheMixersBits)
{
    // Type 7 lies beyond the 0 to 2 that `randomise` draws, so the agreement is also tested for a
    // type outside that range.
    for (int type : { 0, 1, 2, 7 })
        expectTheMixersBits<ZvOdDist> ("drive",
                                       [type] (ZvOdDist& d, float mix)
                                       {
                                           d.setParameters (DriveSettings { mix, 0.7f, 0.6f, type });
                                           return mix;
                                       });

    for (int type : { 0, 1, 2 })
        expectTheMixersBits<LofiFx> ("lo-fi",
                                     [type] (LofiFx& l, float mix)
                                     {
                                         // The same seed, set again before every block, gives both
                                         // copies the same noise; otherwise their wet signals
                                         // would differ before any mixing.
                                         l.getChain().get<1>().setNoiseSeed (3);
                                         l.setParameters (LofiSettings { 0.6f, 0.3f, mix, 0.7f, 0.5f, 0.8f, type });
                                         // The proportion is read back after the settings are
                                         // applied, since the lo-fi stage reports it itself,
                                         // whereas the drive's is simply `mix`.
                                         return l.getWetProportion();
                                     });
}

} // namespace test_insert_cores_robustness
