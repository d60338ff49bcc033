#include "dsp/SendDelay.h"
#include "dsp/SendReverb.h"
#include "DspTestTools.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

// A stage that holds nothing but +0 takes a block of +0 by its silent step instead of its
// processing: one copy of the stage processes the silent stretch, another steps through it
// silently, then both process the same signal. Every output sample, the silent stretch's
// included, must have the same bits, while the settings move, the side chain sounds and the
// blocks vary in size. A stretch stepped with the transport standing ends in the reset of the
// transport's start, for both copies.

namespace test_silent_stages
{

namespace
{
    bool sameBits (const float* a, const float* b, int n, int& at)
    {
        for (at = 0; at < n; ++at)
            if (std::memcmp (a + at, b + at, sizeof (float)) != 0)
                return false;
        return true;
    }

    /** Drives two copies of a stage. `process` and `silent` run one block of either copy with
        the side chain; `settle` sets the block's settings (the same for both, `phase` counts
        the blocks); `clear` asks whether the silent copy still holds nothing. */
    template <typename Stage>
    struct Pair
    {
        using Run = std::function<void (Stage&, juce::dsp::AudioBlock<float>, const juce::dsp::AudioBlock<const float>&)>;
        Run process;
        std::function<void (Stage&, juce::dsp::AudioBlock<float>, const juce::dsp::AudioBlock<const float>&, bool running)> silent;
        std::function<void (Stage&, int phase)> settle;
        std::function<bool (const Stage&)> clear;

        /** `silentSeconds` of +0, then `signalSeconds` of the signal; the side chain sounds
            throughout. */
        void expectSameOutput (Stage& a, Stage& b, double rate, const std::vector<int>& sizes, double silentSeconds, double signalSeconds,
                               bool running) const
        {
            const auto silentLength = (int) (silentSeconds * rate);
            const auto total = silentLength + (int) (signalSeconds * rate);
            juce::AudioBuffer<float> outA (2, total), outB (2, total);
            outA.clear();
            outB.clear();
            const auto tone = dsptest::burstThenTone (total - silentLength, rate, 0.5f);
            for (auto* out : { &outA, &outB })
                for (int c = 0; c < 2; ++c)
                    out->copyFrom (c, silentLength, tone, c, 0, total - silentLength);
            const auto side = dsptest::burstThenTone (total, rate, 0.5f);

            size_t next = 0;
            int blocks = 0;
            for (int done = 0; done < total; ++blocks)
            {
                const auto n = juce::jmin (sizes[next++ % sizes.size()], total - done);
                settle (a, blocks);
                settle (b, blocks);
                const juce::dsp::AudioBlock<const float> sideBlock (side.getArrayOfReadPointers(), 2, (size_t) done, (size_t) n);
                const auto blockOf = [&] (juce::AudioBuffer<float>& out)
                { return juce::dsp::AudioBlock<float> (out.getArrayOfWritePointers(), 2, (size_t) done, (size_t) n); };
                const auto silentBlock = done + n <= silentLength;
                process (a, blockOf (outA), sideBlock);
                if (silentBlock)
                {
                    ASSERT_TRUE (clear (b)) << "block " << blocks;
                    silent (b, blockOf (outB), sideBlock, running);
                }
                else
                {
                    process (b, blockOf (outB), sideBlock);
                }
                done += n;
                if (! running && silentBlock && done + juce::jmin (sizes[next % sizes.size()], total - done) > silentLength)
                {
                    // The transport starts.
                    a.reset();
                    b.reset();
                }
            }

            for (int c = 0; c < 2; ++c)
            {
                int at = 0;
                EXPECT_TRUE (sameBits (outA.getReadPointer (c), outB.getReadPointer (c), total, at))
                    << "channel " << c << " differs first at sample " << at << " (" << (at < silentLength ? "silent" : "signal")
                    << " part): " << outA.getSample (c, at) << " against " << outB.getSample (c, at);
            }
            EXPECT_GT (dsptest::peak (outA, 0, silentLength, total - silentLength), 1.0e-3f) << "the stage is silent";
        }
    };

    template <typename Settings>
    struct Case
    {
        const char* what;
        std::function<void (Settings&, int)> settings; // of a block, from the defaults
    };

    /** Every case at two rates, in fixed and irregular blocks, playing and standing, for a
        send core (processStepMode, processSilent, isClear, setSettings). */
    template <typename Core, typename Settings>
    void expectSilentStepsAsProcessing (const std::vector<Case<Settings>>& cases)
    {
        Pair<Core> pair;
        pair.process = [] (Core& core, juce::dsp::AudioBlock<float> b, const juce::dsp::AudioBlock<const float>& side)
        { core.processStepMode (b, side); };
        pair.silent = [] (Core& core, juce::dsp::AudioBlock<float> b, const juce::dsp::AudioBlock<const float>& side, bool running)
        { core.processSilent (b, side, running); };
        pair.clear = [] (const Core& core) { return core.isClear(); };

        for (const auto& c : cases)
            for (const auto rate : { 48000.0, 96000.0 })
                for (const auto irregular : { false, true })
                    for (const auto running : { true, false })
                    {
                        SCOPED_TRACE (juce::String (c.what) + ", " + juce::String (rate) + " Hz" + (irregular ? ", irregular blocks" : "")
                                      + (running ? ", playing" : ", standing"));
                        Core a, b;
                        pair.settle = [&c] (Core& core, int block)
                        {
                            Settings s;
                            c.settings (s, block);
                            core.setSettings (s);
                        };
                        for (auto* core : { &a, &b })
                        {
                            pair.settle (*core, 0);
                            core->prepare (dsptest::spec (rate, 512));
                            core->reset();
                        }
                        pair.expectSameOutput (a, b, rate, dsptest::blockSizes (512, irregular), 1.5, 1.5, running);
                    }
    }
}

TEST (SilentStages, SendDelayStepsThroughSilenceAsItProcessesIt)
{
    expectSilentStepsAsProcessing<SendDelayCore, SendDelaySettings> ({
        { "defaults", [] (SendDelaySettings&, int) {} },
        { "ping-pong, modulation, drive and ducking",
          [] (SendDelaySettings& s, int)
          {
              s.pingPong = true;
              s.modDepth = 0.7f;
              s.modRate = 0.6f;
              s.drive = 0.5f;
              s.duckSensitivity = 0.8f;
              s.feedback = 0.8f;
          } },
        { "settings that move while silent (time, offset, filters, feedback, depth, drive, tempo)",
          [] (SendDelaySettings& s, int block)
          {
              const auto t = (float) (block % 40) / 40.0f;
              s.sync = block % 80 < 40;
              s.syncIndex = 3 + block % 3;
              s.freeTime = 0.2f + 0.5f * t;
              s.timeOffset = 0.3f + 0.4f * t;
              s.highPass = 0.6f * t;
              s.lowPass = 1.0f - 0.5f * t;
              s.feedback = 0.9f * t;
              s.modDepth = t;
              s.drive = t;
              s.duckSensitivity = block % 50 < 25 ? 0.6f : 0.0f;
              s.tempoReciprocal = 1.0f / (90.0f + 60.0f * t);
          } },
    });
}

TEST (SilentStages, SendReverbStepsThroughSilenceAsItProcessesIt)
{
    expectSilentStepsAsProcessing<SendReverbCore, SendReverbSettings> ({
        { "defaults", [] (SendReverbSettings&, int) {} },
        { "the everything-on settings: decay, modulation and ducking",
          [] (SendReverbSettings& s, int)
          {
              s.decay = 0.8f;
              s.modDepth = 0.5f;
              s.duckSensitivity = 0.5f;
          } },
        { "settings that move while silent (pre-delay, damping, decay, filters, modulation, gain, ducking)",
          [] (SendReverbSettings& s, int block)
          {
              const auto t = (float) (block % 40) / 40.0f;
              s.preDelay = 0.4f * t;
              s.damping = t;
              s.decay = 0.3f + 0.6f * t;
              s.highPass = 0.5f * t;
              s.lowPass = 1.0f - 0.6f * t;
              s.modRate = t;
              s.modDepth = block % 60 < 30 ? t : 0.0f;
              s.gain = 0.2f + 0.6f * t;
              s.duckSensitivity = block % 50 < 25 ? 0.6f : 0.0f;
              s.duckRelease = t;
          } },
    });
}

} // namespace test_silent_stages
