/*
 * Checks five effect stages with one generic comparison. A test gives expectVariants a maker, a
 * function that applies a settings struct, and named functions that derive the settings from the
 * block number. For each variant, expectSilentStepsAsProcessing builds two copies, settles and
 * prepares them, lends mixer storage where the stage needs it, runs both over the same input and
 * compares the outputs. Because settings depend on the block number alone, both copies see the
 * same moves whichever path they take through the silence.
 */
#include "dsp/ClipperFx.h"
#include "dsp/CompressorFx.h"
#include "dsp/DriveFx.h"
#include "dsp/MasterCompFx.h"
#include "dsp/MasterEq.h"
#include "dsp/TiltEq.h"
#include "DspTestTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

// An insert that holds nothing but +0 takes a block of +0 by its silent step instead of its
// processing (which gives +0 or -0 there): one copy of a stage processes a silent stretch,
// another steps through it, then both process the same signal while the settings move. The
// signal's output must have the same bits, the silent stretch the same values; the blocks vary
// in size.

namespace test_silent_inserts
{

namespace
{
    /** Stages with a dry/wet mixer take its storage after prepare, as their owners lend it. */
    template <typename Stage>
    constexpr bool hasMixer = ! (std::is_same_v<Stage, TiltEq> || std::is_same_v<Stage, EQ3>);

    /** `silentSeconds` of +0 into both copies (one processes them, one steps), then a second of
        signal into both. `make` builds a stage, `settle` gives it the settings of a block. */
    template <typename Stage>
    void expectSilentStepsAsProcessing (const juce::String& what, const std::function<std::unique_ptr<Stage>()>& make,
                                        const std::function<void (Stage&, int block)>& settle, double silentSeconds = 0.7)
    {
        // Four runs per variant, each with newly made stages, so no state carries over from one
        // rate or block pattern to the next.
        for (const auto rate : { 48000.0, 96000.0 })
            for (const auto irregular : { false, true })
            {
                SCOPED_TRACE (what + ", " + juce::String (rate) + " Hz" + (irregular ? ", irregular blocks" : ""));
                auto a = make(), b = make();
                // The heap blocks own the memory and the audio blocks just point into it, so they
                // have to last as long as the stages process. Each copy gets its own, since
                // scratch data must not pass between them.
                juce::HeapBlock<char> storageA, storageB;
                juce::dsp::AudioBlock<float> scratchA (storageA, 2, 512), scratchB (storageB, 2, 512);
                for (auto* stage : { a.get(), b.get() })
                {
                    // Settled before prepare and reset, so both copies start from the settings of
                    // block 0 and not from a stage's own defaults.
                    settle (*stage, 0);
                    stage->prepare (dsptest::spec (rate, 512));
                    stage->reset();
                }
                // Decided at compile time: the calls are not instantiated for TiltEq and EQ3,
                // which therefore need no such method.
                if constexpr (hasMixer<Stage>)
                {
                    a->setCoreScratchBlock (scratchA);
                    b->setCoreScratchBlock (scratchB);
                }

                const auto sizes = dsptest::blockSizes (512, irregular);
                // At 48 kHz, 0.7 s makes 33600 silent samples, followed by 48000 of signal.
                const auto silentLength = (int) (silentSeconds * rate);
                const auto total = silentLength + (int) rate;
                // The stages work in place, so these buffers hold the input first and the output
                // afterwards.
                juce::AudioBuffer<float> outA (2, total), outB (2, total);
                outA.clear();
                const auto tone = dsptest::burstThenTone (total - silentLength, rate, 0.9f);
                for (int c = 0; c < 2; ++c)
                    outA.copyFrom (c, silentLength, tone, c, 0, total - silentLength);
                outB.makeCopyOf (outA);

                size_t next = 0;
                int steps = 0;
                for (int done = 0, block = 0; done < total; ++block)
                {
                    // Cycles through the block sizes and shortens the last block to end exactly at
                    // the total.
                    const auto n = juce::jmin (sizes[next++ % sizes.size()], total - done);
                    // Both copies get the settings of the same block number before either runs, so
                    // parameter ramps stay in step.
                    settle (*a, block);
                    settle (*b, block);
                    const auto blockOf = [&] (juce::AudioBuffer<float>& out)
                    { return juce::dsp::AudioBlock<float> (out.getArrayOfWritePointers(), 2, (size_t) done, (size_t) n); };
                    auto blockA = blockOf (outA), blockB = blockOf (outB);
                    a->process (juce::dsp::ProcessContextReplacing<float> (blockA));
                    // A block that reaches into the signal is processed by both copies. With 512
                    // samples at 48 kHz, 65 blocks (33280 samples) are stepped; the next one would
                    // end at 33792, past 33600, and is processed.
                    if (done + n <= silentLength)
                    {
                        // The silent step is valid only for a stage that holds nothing, so this is
                        // asked again before every step, while the settings are still moving.
                        ASSERT_TRUE (b->isClear()) << "block " << block;
                        // Stages with a mixer also take the channel count.
                        if constexpr (hasMixer<Stage>)
                            b->processSilence (2, (size_t) n);
                        else
                            b->processSilence ((size_t) n);
                        ++steps;
                    }
                    else
                    {
                        b->process (juce::dsp::ProcessContextReplacing<float> (blockB));
                        // Once signal has gone in, the stage must stop reporting itself clear, or
                        // an owner would step over its remaining sound.
                        EXPECT_FALSE (b->isClear()) << "block " << block;
                    }
                    done += n;
                }
                // Guards against a run that passes without having used the silent step enough to
                // prove anything.
                EXPECT_GT (steps, 10);

                for (int c = 0; c < 2; ++c)
                {
                    // Compares values, not bits: -0 equals +0 here, and processing may leave
                    // either.
                    for (int i = 0; i < silentLength; ++i)
                        ASSERT_EQ (outA.getSample (c, i), 0.0f) << "channel " << c << ", silent sample " << i;
                    // The silent step is given no buffer, so this stretch must still be the
                    // cleared input.
                    for (int i = 0; i < silentLength; ++i)
                        ASSERT_EQ (outB.getSample (c, i), 0.0f) << "channel " << c << ", silent sample " << i;
                    // Compares bits, since == would accept +0 against -0. The assertion stops at
                    // the first mismatch, which makes the reported sample the place where the
                    // copies part.
                    for (int i = silentLength; i < total; ++i)
                        ASSERT_EQ (0, std::memcmp (outA.getReadPointer (c) + i, outB.getReadPointer (c) + i, sizeof (float)))
                            << "channel " << c << " differs first at sample " << i << ": " << outA.getSample (c, i) << " against "
                            << outB.getSample (c, i);
                }
                // Two outputs that are both silent would match without testing anything.
                EXPECT_GT (dsptest::peak (outA, 0, silentLength, total - silentLength), 1.0e-3f) << "the stage is silent";
            }
    }

    /** Moves from a to b over the first `blocks` blocks, then stays. */
    float glide (float a, float b, int block, int blocks = 60)
    {
        // t stops at 1, so the value stays at b after the last step. From 0.2 to 0.8 over 60
        // blocks, block 0 gives 0.2, block 30 gives 0.5, and block 60 onwards 0.8. The block count
        // must be above 0, as 0 / 0 is not a number.
        const auto t = juce::jmin (1.0f, (float) block / (float) blocks);
        return a + (b - a) * t;
    }

    /** Each settings function of `variants` (named) over a stage made by `make`. */
    template <typename Stage, typename Settings>
    void expectVariants (const std::function<std::unique_ptr<Stage>()>& make, const std::function<void (Stage&, const Settings&)>& apply,
                         const std::vector<std::pair<const char*, std::function<void (Settings&, int)>>>& variants)
    {
        for (const auto& [what, settings] : variants)
        {
            // C++17 lambdas can't capture a structured binding, so the function gets an ordinary
            // reference first.
            const auto& change = settings;
            expectSilentStepsAsProcessing<Stage> (what, make,
                                                  [&] (Stage& stage, int block)
                                                  {
                                                      // Built anew for every block, so a variant changes
                                                      // just the fields it names, and nothing accumulates
                                                      // from block to block or between the two copies.
                                                      Settings s;
                                                      change (s, block);
                                                      apply (stage, s);
                                                  });
        }
    }

    // Bundles the separate arguments of setParameters so that the stage fits expectVariants, which
    // works on one settings object. The two structs below do the same for the equaliser and the
    // clipper.
    struct TiltSettings
    {
        float q = 0.501f, tilt = 0.501f, frequency = 0.501f;
    };
    struct EqSettings
    {
        float highFreq = 0.7f, highGain = 0.5f, midFreq = 0.5f, midGain = 0.5f, lowFreq = 0.2f, lowGain = 0.5f;
    };
    struct ClipSettings
    {
        float mix = 1.0f, tone = 0.99f, drive = 0.0f;
        int type = 0;
    };
}

TEST (SilentInserts, TiltEqStepsThroughSilenceAsItProcessesIt)
{
    expectVariants<TiltEq, TiltSettings> ([] { return std::make_unique<TiltEq>(); },
                                          [] (TiltEq& t, const TiltSettings& s) { t.setParameters (s.q, s.tilt, s.frequency); },
                                          {
                                              { "standing settings", [] (TiltSettings&, int) {} },
                                              { "moving settings",
                                                [] (TiltSettings& s, int block)
                                                {
                                                    // With 512-sample blocks at 48 kHz these 60-block
                                                    // moves finish inside the 65 silent blocks, so the
                                                    // stepping copy must arrive at the same filter state
                                                    // as the processing one before the signal starts.
                                                    s.q = glide (0.2f, 0.8f, block);
                                                    s.tilt = glide (0.9f, 0.1f, block);
                                                    s.frequency = glide (0.3f, 0.6f, block);
                                                } },
                                          });
}

TEST (SilentInserts, CompressorStepsThroughSilenceAsItProcessesIt)
{
    const auto apply = [] (CompressorFx& fx, const CompressorSettings& s) { fx.setParameters (s); };
    const std::vector<std::pair<const char*, std::function<void (CompressorSettings&, int)>>> variants {
        { "defaults", [] (CompressorSettings&, int) {} },
        { "moving mix, gain and threshold",
          [] (CompressorSettings& s, int block)
          {
              s.mix = glide (1.0f, 0.4f, block);
              s.outputGain = glide (0.5f, 0.8f, block);
              s.threshold = glide (0.9f, 0.4f, block);
          } },
        { "automatic make-up, half wet",
          [] (CompressorSettings& s, int block)
          {
              // Mixes fixed values with a moving ratio, so the automatic make-up has to follow the
              // ratio through the silence.
              s.autoMakeUp = true;
              s.mix = 0.5f;
              s.ratio = glide (0.3f, 0.9f, block);
              s.attack = 0.0f;
              s.release = 0.1f;
          } },
    };
    // The same variants run twice: with the constructor's default for its third argument, then
    // with the ramp time that MasterCompFx supplies.
    expectVariants<CompressorFx, CompressorSettings> ([] { return std::make_unique<CompressorFx> (nullptr, 0); }, apply, variants);
    expectVariants<CompressorFx, CompressorSettings> (
        [] { return std::make_unique<CompressorFx> (nullptr, 0, MasterCompFx::outputRampSeconds); }, apply, variants);
}

TEST (SilentInserts, DriveStepsThroughSilenceAsItProcessesIt)
{
    std::vector<std::pair<const char*, std::function<void (DriveSettings&, int)>>> variants;
    static const char* const names[] = { "overdrive", "distortion", "saturation", "no curve" };
    for (int type = 0; type < 4; ++type)
    {
        // The type is captured by value because the lambda runs after the loop has ended, when a
        // reference to the counter would dangle. Each type appears twice under one name: first
        // with amount and output gain moving, then with the mix moving.
        variants.push_back ({ names[type], [type] (DriveSettings& s, int block)
                              {
                                  s.type = type;
                                  s.amount = glide (0.1f, 0.7f, block);
                                  s.outputGain = glide (0.5f, 0.3f, block, 20);
                              } });
        variants.push_back ({ names[type], [type] (DriveSettings& s, int block)
                              {
                                  s.type = type;
                                  s.amount = 0.4f;
                                  // 90 blocks outlast the 65 silent ones at 48 kHz with 512-sample
                                  // blocks, so the mix is still moving when the signal arrives.
                                  s.mix = glide (1.0f, 0.6f, block, 90);
                              } });
    }
    expectVariants<ZvOdDist, DriveSettings> ([] { return std::make_unique<ZvOdDist>(); },
                                             [] (ZvOdDist& d, const DriveSettings& s) { d.setParameters (s); }, variants);
}

TEST (SilentInserts, MasterEqStepsThroughSilenceAsItProcessesIt)
{
    expectVariants<EQ3, EqSettings> ([] { return std::make_unique<EQ3>(); },
                                     [] (EQ3& eq, const EqSettings& s)
                                     { eq.setParameters (s.highFreq, s.highGain, s.midFreq, s.midGain, s.lowFreq, s.lowGain); },
                                     {
                                         { "standing settings", [] (EqSettings&, int) {} },
                                         { "moving settings",
                                           [] (EqSettings& s, int block)
                                           {
                                               s.highGain = glide (0.5f, 0.9f, block);
                                               s.midFreq = glide (0.5f, 0.2f, block);
                                               // Slower than the other two moves, so at 48 kHz with
                                               // 512-sample blocks one band is still changing
                                               // during the signal while the others have settled.
                                               s.lowGain = glide (0.5f, 0.1f, block, 120);
                                           } },
                                     });
}

TEST (SilentInserts, ClipperStepsThroughSilenceAsItProcessesIt)
{
    std::vector<std::pair<const char*, std::function<void (ClipSettings&, int)>>> variants;
    static const char* const names[] = { "hard clip", "soft clip", "cubic", "sine" };
    for (int type = 0; type < 4; ++type)
    {
        variants.push_back ({ names[type], [type] (ClipSettings& s, int block)
                              {
                                  // Drive and tone move together at full wet here; the second
                                  // variant holds both and moves the mix, which separates a mixer
                                  // mismatch from one in the clipping path.
                                  s.type = type;
                                  s.drive = glide (0.0f, 0.8f, block);
                                  s.tone = glide (0.99f, 0.6f, block);
                              } });
        variants.push_back ({ names[type], [type] (ClipSettings& s, int block)
                              {
                                  s.type = type;
                                  s.drive = 0.5f;
                                  s.mix = glide (1.0f, 0.5f, block, 90);
                              } });
    }
    // The order mix, tone, drive, type has to match setParameters: the first three are all floats,
    // so a swap would compile unnoticed.
    expectVariants<ClipperFx, ClipSettings> ([] { return std::make_unique<ClipperFx>(); },
                                             [] (ClipperFx& c, const ClipSettings& s) { c.setParameters (s.mix, s.tone, s.drive, s.type); },
                                             variants);
}

} // namespace test_silent_inserts
