#include "tests/unit/PlayingProcessorRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>

namespace test_block_size_independence
{

// The same pattern rendered in blocks of 1, 32, 64, 4096 samples and of seeded irregular sizes,
// against 512-sample blocks. Paths whose processing runs per sample are bit-identical. Some
// stages take their settings at a per-block control rate by design (the lo-fi bit depth, filter
// glides and the sample-and-hold counter that the two channels share across a block; the
// reverb's modulation-rate glide, which leaves its free-running modulation at a phase that
// depends on the block size); the master EQ updates its coefficients in 64-sample chunks that
// restart at each block, and the clipper differs in rounding only. Those are compared by level
// and onsets with measured tolerances.

using namespace playrig;

namespace
{
    using PathSetup = std::function<void (Zelmo2AudioProcessor&, StepPatternRecord&)>;
    using Stereo = std::array<std::vector<float>, 2>;

    struct Path
    {
        const char* what;
        PathSetup setup;
    };

    void setParameters (Zelmo2AudioProcessor& p, std::initializer_list<std::pair<const char*, float>> values)
    {
        for (const auto& [id, value] : values)
        {
            const auto index = p.parameterTable.indexOf (id);
            ASSERT_GE (index, 0) << id;
            p.setParameterValue (index, value);
        }
    }

    /** Three seconds of the pattern (one note every 6000 samples, each 2400 long; a 16-step cycle
        lasts two seconds) in the given
        blocks. The stopped warm-up lasts at least 64 blocks past the engine's own, so that the
        settings glides that advance once per block have arrived at every block size. */
    Stereo render (const PathSetup& setup, const std::vector<int>& blocks)
    {
        const auto largest = *std::max_element (blocks.begin(), blocks.end());
        Zelmo2AudioProcessor p;
        p.prepareToPlay (48000.0, largest);
        p.stageSampleHandover (0, toneSlot (48000));
        programEveryStep (p, 0.05f);
        auto& record = p.masterData.stepData.stepSampler.record (0, 0);
        record.mono = false;
        setup (p, record);
        p.mainEngine->getStepEngine().getUnitFx().getLofi().getChain().get<1>().setNoiseSeed (7);

        ScriptedPlayHead head;
        auto out = renderPlayingInBlocks (p, head, blocks, 3, 24000 + std::max (12000, 64 * largest));
        for (auto& channel : out)
            channel.resize (144000);
        return out;
    }

    /** Sizes from 1 to 1024 in a seeded irregular order, short ones common. */
    std::vector<int> irregularBlocks()
    {
        std::mt19937 random (20261215);
        std::vector<int> sizes;
        for (int i = 0; i < 97; ++i)
        {
            const auto kind = random() % 4;
            sizes.push_back (kind == 0 ? 1 + (int) (random() % 7) : kind == 1 ? 1 + (int) (random() % 64) : 1 + (int) (random() % 1024));
        }
        return sizes;
    }

    struct Blocking
    {
        const char* name;
        std::vector<int> sizes;
    };

    const std::vector<Blocking>& blockings()
    {
        static const std::vector<Blocking> all = {
            { "1", { 1 } }, { "32", { 32 } }, { "64", { 64 } }, { "4096", { 4096 } }, { "irregular", irregularBlocks() }
        };
        return all;
    }

    double largestDifference (const Stereo& a, const Stereo& b)
    {
        double worst = 0.0;
        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < a[c].size(); ++i)
                worst = std::max (worst, (double) std::abs (a[c][i] - b[c][i]));
        return worst;
    }

    /** RMS of the first difference against the RMS: clicks at block edges would raise it. */
    double roughness (const Stereo& a)
    {
        double sum = 0.0;
        for (const auto& channel : a)
            for (size_t i = 1; i < channel.size(); ++i)
                sum += (double) (channel[i] - channel[i - 1]) * (channel[i] - channel[i - 1]);
        return std::sqrt (sum / (double) (a[0].size() + a[1].size())) / juce::jmax (rms (a), 1.0e-9);
    }

    void expectSameOnsets (const Stereo& reference, const Stereo& out, int tolerance, const std::string& where, size_t channels = 2)
    {
        for (size_t c = 0; c < channels; ++c)
        {
            const auto expected = onsets (reference[c]);
            const auto found = onsets (out[c]);
            ASSERT_EQ (found.size(), expected.size()) << where << ", channel " << c;
            for (size_t k = 0; k < found.size(); ++k)
                EXPECT_NEAR (found[k], expected[k], tolerance) << where << ", channel " << c << ", onset " << k;
        }
    }

    void lanesOn (Zelmo2AudioProcessor&, StepPatternRecord& r)
    {
        using V = StepPatternValues;
        for (int row : { (int) V::laneA, (int) V::laneE, (int) V::laneF, (int) V::laneG, (int) V::laneH })
            r.laneRows[row].laneOn = true;
        for (int k = 0; k < 16; ++k)
        {
            r.laneRows[V::laneA].values[k].asFloat = 0.5f + 0.03f * (float) k; // level
            r.laneRows[V::laneE].values[k].asInt = k % 3;                      // rolls
            r.laneRows[V::laneE].secondValues[k].asInt = k % 3;
            r.laneRows[V::laneF].values[k].asInt = (k % 5) * 3 - 6;                   // pitch
            r.laneRows[V::laneG].values[k].asFloat = (float) (k % 5) * 40.0f - 80.0f; // pan
            r.laneRows[V::laneH].values[k].asFloat = 0.4f + 0.04f * (float) k;        // cutoff
        }
    }
}

TEST (BlockSizeIndependence, PerSamplePathsAreBitIdenticalAtEveryBlockSize)
{
    const Path paths[] = {
        { "dry voices", [] (Zelmo2AudioProcessor&, StepPatternRecord&) {} },
        { "step lanes", lanesOn },
        { "tilt insert",
          [] (Zelmo2AudioProcessor&, StepPatternRecord& r)
          {
              r.unitFx.tiltOn = true;
              r.unitFx.tilt[0].baseValue = 0.8f;
          } },
        { "compressor insert",
          [] (Zelmo2AudioProcessor&, StepPatternRecord& r)
          {
              r.unitFx.compOn = true;
              r.unitFx.comp[0].baseValue = 0.3f;
          } },
        { "drive insert",
          [] (Zelmo2AudioProcessor&, StepPatternRecord& r)
          {
              r.unitFx.driveOn = true;
              r.unitFx.drive[0].baseValue = 0.6f;
          } },
        { "send delay, ping-pong, modulation, ducking",
          [] (Zelmo2AudioProcessor& p, StepPatternRecord& r)
          {
              r.sendDelay = 1.0f;
              setParameters (p, { { "F_C_i", 0.8f }, { "F_C_d", 1.0f }, { "F_C_n", 0.5f }, { "F_C_o", 0.5f } });
          } },
        { "send reverb with ducking",
          [] (Zelmo2AudioProcessor& p, StepPatternRecord& r)
          {
              r.sendReverb = 1.0f;
              setParameters (p, { { "F_D_d", 0.8f }, { "F_D_j", 0.5f } });
          } },
        { "master compressor",
          [] (Zelmo2AudioProcessor& p, StepPatternRecord&) {
              setParameters (p, { { "I_B_a", 1.0f }, { "I_B_b", 0.3f } });
          } },
    };

    for (const auto& path : paths)
    {
        const std::string what = path.what;
        const auto reference = render (path.setup, { 512 });
        ASSERT_GT (rms (reference), 0.01) << what;
        // Without send tails the 24 notes stand apart; equal output then means equal onsets.
        if (what.find ("send") == std::string::npos)
        {
            ASSERT_EQ (onsets (reference[0]).size(), 24u) << what;
        }

        for (const auto& b : blockings())
        {
            const auto out = render (path.setup, b.sizes);
            // One-sample blocks round differently in the reverb's plate (measured 4.8e-7).
            const auto tolerance = what.find ("reverb") != std::string::npos && b.sizes == std::vector<int> { 1 } ? 2.0e-6 : 0.0;
            EXPECT_LE (largestDifference (reference, out), tolerance) << what << ", blocks of " << b.name;
        }
    }
}

TEST (BlockSizeIndependence, PerBlockControlRatesKeepLevelAndOnsets)
{
    struct Case
    {
        Path path;
        double maxDifference;      // largest sample difference against 512-sample blocks
        double levelTolerance;     // relative RMS
        double roughnessTolerance; // relative, see roughness()
        int onsetTolerance;        // samples; -1: tails leave no onsets to compare
        size_t onsetChannels;      // the lo-fi's right channel takes its samples at other instants
    };
    constexpr auto unbounded = std::numeric_limits<double>::infinity();
    // Measured: EQ 4.6e-7 and clipper 6.1e-9 at most; lo-fi 0.21 (peak 0.75), level within 1e-4,
    // roughness within 7.8 % (1-sample blocks), left onsets within 6 samples; the modulated
    // reverb swells and recedes over seconds with its modulation's phase: level within 28 %,
    // roughness within 4.2 %.
    const Case cases[] = {
        { { "master EQ",
            [] (Zelmo2AudioProcessor& p, StepPatternRecord&) {
                setParameters (p, { { "I_A_a", 1.0f }, { "I_A_b", 0.8f }, { "I_A_d", 0.2f } });
            } },
          1.0e-5,
          1.0e-5,
          1.0e-4,
          0,
          2 },
        { { "master clipper",
            [] (Zelmo2AudioProcessor& p, StepPatternRecord&) {
                setParameters (p, { { "I_C_a", 1.0f }, { "I_C_c", 0.7f } });
            } },
          1.0e-5,
          1.0e-5,
          1.0e-4,
          0,
          2 },
        { { "lo-fi insert",
            [] (Zelmo2AudioProcessor&, StepPatternRecord& r)
            {
                r.unitFx.lofiOn = true;
                r.unitFx.lofi[0].baseValue = 0.5f;
            } },
          0.5,
          0.01,
          0.15,
          8,
          1 },
        { { "send reverb with modulation",
            [] (Zelmo2AudioProcessor& p, StepPatternRecord& r)
            {
                r.sendReverb = 1.0f;
                setParameters (p, { { "F_D_d", 0.8f }, { "F_D_h", 0.5f } });
            } },
          unbounded,
          0.4,
          0.1,
          -1,
          0 },
    };

    for (const auto& c : cases)
    {
        const auto reference = render (c.path.setup, { 512 });
        const auto level = rms (reference);
        ASSERT_GT (level, 0.01) << c.path.what;

        for (const auto& b : blockings())
        {
            const auto where = std::string (c.path.what) + ", blocks of " + b.name;
            const auto out = render (c.path.setup, b.sizes);
            EXPECT_LE (largestDifference (reference, out), c.maxDifference) << where;
            EXPECT_NEAR (rms (out) / level, 1.0, c.levelTolerance) << where;
            EXPECT_NEAR (roughness (out) / roughness (reference), 1.0, c.roughnessTolerance) << where;
            if (c.onsetTolerance >= 0)
                expectSameOnsets (reference, out, c.onsetTolerance, where, c.onsetChannels);
            for (const auto& channel : out)
                for (auto v : channel)
                    ASSERT_TRUE (std::isfinite (v)) << where;
        }
    }
}

} // namespace test_block_size_independence
