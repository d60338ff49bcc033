/*
 * Checks the mixer's target gains, ramp lengths and sample output. In the blending tests dry
 * samples go in through pushDrySamples(), the caller's block then holds the wet signal, and
 * mixWetSamples() blends the two in place. The storage for the dry samples belongs to the test,
 * which lends it with setDryBlock() and keeps it alive as long as the mixer uses it. Results are
 * compared with a gain times the input, or with a second mixer fed the same blocks.
 */
#include <gtest/gtest.h>

#include "dsp/ScratchDryWetMixer.h"
#include "DspTestTools.h"

namespace test_scratch_mixer
{

// The targets are read without prepare() and without any audio, so they have to follow from the
// rule and the mix alone.
TEST (ScratchDryWetMixer, RuleGains)
{
    struct Case
    {
        int rule;
        float mix, wet, dry;
    };
    // The balanced rows show that rule's plateau: at mix 0.5 both gains are 1, and at 0.25 the wet
    // gain has halved while the dry gain stays at 1.
    const Case cases[] = {
        { ScratchDryWetMixer::squareRoot3dB, 1.0f, 1.0f, 0.0f }, { ScratchDryWetMixer::squareRoot3dB, 0.5f, 0.70711f, 0.70711f },
        { ScratchDryWetMixer::linear, 0.25f, 0.25f, 0.75f },     { ScratchDryWetMixer::balanced, 0.5f, 1.0f, 1.0f },
        { ScratchDryWetMixer::balanced, 0.25f, 0.5f, 1.0f },     { ScratchDryWetMixer::sin3dB, 0.5f, 0.70711f, 0.70711f },
        { ScratchDryWetMixer::sin6dB, 0.5f, 0.5f, 0.5f },
    };

    for (const auto& c : cases)
    {
        ScratchDryWetMixer mixer;
        mixer.setMixingRule (c.rule);
        mixer.setWetMixProportion (c.mix);
        EXPECT_NEAR (mixer.getWetGainTarget(), c.wet, 1e-5f) << "rule " << c.rule << " mix " << c.mix;
        EXPECT_NEAR (mixer.getDryGainTarget(), c.dry, 1e-5f) << "rule " << c.rule << " mix " << c.mix;
    }
}

TEST (ScratchDryWetMixer, RampLengths)
{
    ScratchDryWetMixer mixer;
    mixer.prepare (dsptest::spec (48000.0, 64));
    // With no ramp time set, 2400 samples at 48 kHz means a default of 0.05 s.
    EXPECT_EQ (mixer.getRampLengthInSamples(), 2400);

    // The float 0.01f lies just below 0.01, so widened to double and multiplied by 48000 it gives
    // about 479.99999. The length is cut down, not rounded, hence 479 and not 480.
    mixer.setRampSeconds ((double) 0.01f);
    mixer.reset();
    EXPECT_EQ (mixer.getRampLengthInSamples(), 479);
}

TEST (ScratchDryWetMixer, BlendsThroughTheLentBlockForAnyBlockSize)
{
    // Wet silenced, mix 0.5 linear: the output is half the dry input, sample for sample, for
    // block sizes up to the lent block's length, with or without the dry delay line.
    for (int latency : { 0, 64 })
    {
        juce::AudioBuffer<float> storage (2, 512);
        ScratchDryWetMixer mixer (latency);
        mixer.setMixingRule (ScratchDryWetMixer::linear);
        // The mix is set before prepare() because the comparison starts at sample 0 and leaves no
        // room for a gain still gliding to 0.5.
        mixer.setWetMixProportion (0.5f);
        mixer.prepare (dsptest::spec (44100.0, 512));
        mixer.setDryBlock (juce::dsp::AudioBlock<float> (storage));

        auto input = dsptest::makeSine (2, 4000, 44100.0, 440.0, 0.8f);
        juce::AudioBuffer<float> output (2, 4000);
        juce::dsp::AudioBlock<float> in (input), out (output);
        int pos = 0;
        for (int size : { 1, 7, 512, 300, 64, 511, 2, 512, 100 })
        {
            auto block = out.getSubBlock ((size_t) pos, (size_t) size);
            mixer.pushDrySamples (in.getSubBlock ((size_t) pos, (size_t) size));
            // A juce::AudioBuffer made with a size does not clear its samples, so without this the
            // wet half would be arbitrary memory.
            block.clear(); // the "wet" signal
            mixer.mixWetSamples (block);
            pos += size;
        }

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < pos; ++i)
                ASSERT_NEAR (output.getSample (c, i), 0.5f * input.getSample (c, i), 1e-6f) << "latency " << latency << " at " << i;
    }
}

TEST (ScratchDryWetMixer, WithoutALentBlockOnlyTheWetSignalRemains)
{
    ScratchDryWetMixer mixer;
    mixer.setWetMixProportion (0.5f);
    mixer.prepare (dsptest::spec (44100.0, 64));

    auto buffer = dsptest::makeSine (2, 64, 44100.0, 440.0, 0.8f);
    // A deep copy, needed because the mix overwrites the buffer in place.
    auto original = buffer;
    juce::dsp::AudioBlock<float> block (buffer);
    mixer.pushDrySamples (block);
    mixer.mixWetSamples (block);
    // Wet and dry are the same samples here, so any dry part would lift the result above half.
    for (int i = 0; i < 64; ++i)
        ASSERT_NEAR (buffer.getSample (0, i), 0.5f * original.getSample (0, i), 1e-6f);
}

// An owner that skips the fully wet blocks (skipDrySamples in place of push and mix) against one
// that mixes every block: the same bits throughout, also after the mix leaves fully wet and the
// delayed dry path comes back, for no delay, a whole and fractional delays; blocks of changing
// length, one of them past the delay ring's span.
TEST (ScratchDryWetMixer, SkippingFullyWetBlocksKeepsTheDelayedDryPath)
{
    for (const float delay : { 0.0f, 1.0f, 2.4f, 5.7f })
    {
        juce::AudioBuffer<float> storageA (2, 512), storageB (2, 512);
        ScratchDryWetMixer skipping (64), mixing (64);
        for (auto* m : { &skipping, &mixing })
        {
            m->setMixingRule (ScratchDryWetMixer::squareRoot3dB);
            // A ramp of 48 samples at 48 kHz outlasts the 37-sample block, so the glide to mix 0.5
            // runs on into the block after it.
            m->setRampSeconds (0.001);
            m->prepare (dsptest::spec (48000.0, 512));
            m->setDryDelay (delay);
        }
        skipping.setDryBlock (juce::dsp::AudioBlock<float> (storageA));
        mixing.setDryBlock (juce::dsp::AudioBlock<float> (storageB));

        const auto dry = dsptest::makeSine (2, 6000, 48000.0, 440.0, 0.8f);
        const auto wet = dsptest::makeSine (2, 6000, 48000.0, 3100.0, 0.5f);
        // Both outputs start as copies of the wet signal, so a skipped block already holds its
        // finished result.
        juce::AudioBuffer<float> outA (wet), outB (wet);
        juce::dsp::AudioBlock<const float> in (dry);
        juce::dsp::AudioBlock<float> a (outA), b (outB);
        int pos = 0, skipped = 0;
        // The 700-sample block is longer than the lent dry block; the block after it reads its
        // dry history.
        for (const auto& [size, mix] : { std::pair { 300, 1.0f },
                                         { 200, 1.0f },
                                         { 512, 1.0f },
                                         { 700, 1.0f },
                                         { 37, 0.5f },
                                         { 512, 0.5f },
                                         { 100, 1.0f },
                                         { 512, 1.0f },
                                         { 3, 1.0f },
                                         { 500, 0.7f },
                                         { 400, 0.7f } })
        {
            const auto dryPart = in.getSubBlock ((size_t) pos, (size_t) size);
            auto blockA = a.getSubBlock ((size_t) pos, (size_t) size);
            auto blockB = b.getSubBlock ((size_t) pos, (size_t) size);
            skipping.setWetMixProportion (mix);
            mixing.setWetMixProportion (mix);
            // Asked after the new mix is set: it must stay false while the dry gain still glides
            // down, or the skipped block would lack dry signal that the other mixer adds.
            if (skipping.isFullyWet())
            {
                // The dry samples still have to be taken in. With a delay of 5.7, the 37-sample
                // block starting at 1712 first reads near 1706.3, inside the skipped block before
                // it.
                skipping.skipDrySamples (dryPart);
                ++skipped;
            }
            else
            {
                skipping.pushDrySamples (dryPart);
                skipping.mixWetSamples (blockA);
            }
            mixing.pushDrySamples (dryPart);
            mixing.mixWetSamples (blockB);
            pos += size;
        }

        // Seven blocks ask for mix 1; unless at least four were skipped, the comparison would say
        // little about skipping.
        EXPECT_GE (skipped, 4) << delay;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < pos; ++i)
                ASSERT_EQ (outA.getSample (c, i), outB.getSample (c, i)) << "delay " << delay << ", channel " << c << " at " << i;
    }
}

} // namespace test_scratch_mixer
