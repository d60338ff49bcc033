#include "bench/BenchRig.h"
#include "dsp/VectorClones.h"
#include "tests/unit/PlayingProcessorRig.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>

// The output pinned against a stored reference: every effect path alone, everything on at
// several block sizes and clocks, and everything on through a long stop of the transport and a
// restart. For each render the reference holds a hash of the samples' bits, the RMS and a
// seeded sign-weighted sum of every 1024-sample window on each channel, and the onsets. Paths
// marked exact must give the same bits; the others must stay within -100 dB of the render's
// level in every window and keep their onsets.
//
// ZELMO_WRITE_REFERENCE=path/to/ReferenceRenderData.h zelmo2_unit_tests --gtest_filter='ReferenceRender.*'
// rewrites the reference from the present code (only when a change of the output is intended).

#include "tests/unit/ReferenceRenderData.h"

namespace test_reference_render
{

using namespace playrig;

namespace
{
    using Stereo = std::array<std::vector<float>, 2>;
    using Setup = std::function<void (Zelmo2AudioProcessor&, StepPatternRecord&)>;

    constexpr int windowLength = 1024;

    struct Segment
    {
        bool playing;
        double seconds;
    };

    struct Case
    {
        const char* name;
        bool exact;
        Setup setup;
        std::vector<int> blocks { 512 };
        std::vector<Segment> transport { { true, 3.0 } };
        double bpm = 120.0;
        int clockSpeed = 4;
    };

    void setParameters (Zelmo2AudioProcessor& p, std::initializer_list<std::pair<const char*, float>> values)
    {
        for (const auto& [id, value] : values)
            p.setParameterValue (p.parameterTable.indexOf (id), value);
    }

    /** Renders the transport script after a stopped warm-up; each playing segment starts the
        transport again from beat 0. */
    Stereo render (const Case& c)
    {
        const auto largest = *std::max_element (c.blocks.begin(), c.blocks.end());
        Zelmo2AudioProcessor p;
        p.prepareToPlay (48000.0, largest);
        benchrig::programPattern (p, 48000.0);
        setParameters (p, { { "B_Z_c", (float) c.clockSpeed } });
        auto& record = p.masterData.stepData.stepSampler.record (0, 0);
        record.mono = false;
        c.setup (p, record);
        p.mainEngine->getStepEngine().getUnitFx().getLofi().getChain().get<1>().setNoiseSeed (7);

        ScriptedPlayHead head;
        head.bpm = c.bpm;
        p.setPlayHead (&head);
        juce::AudioBuffer<float> storage (2, largest);
        juce::MidiBuffer midi;
        size_t next = 0;
        const auto run = [&] (int samples, Stereo* out)
        {
            for (int done = 0; done < samples;)
            {
                const auto n = std::min (c.blocks[next], samples - done);
                next = (next + 1) % c.blocks.size();
                juce::AudioBuffer<float> buffer (storage.getArrayOfWritePointers(), 2, n);
                buffer.clear();
                p.processBlock (buffer, midi);
                if (out != nullptr)
                    for (int ch = 0; ch < 2; ++ch)
                        (*out)[(size_t) ch].insert ((*out)[(size_t) ch].end(), buffer.getReadPointer (ch), buffer.getReadPointer (ch) + n);
                if (head.playing)
                    head.samplePosition += n;
                done += n;
            }
        };

        run (48000, nullptr);
        Stereo out;
        for (const auto& s : c.transport)
        {
            if (s.playing && ! head.playing)
                head.samplePosition = 0;
            head.playing = s.playing;
            run ((int) (s.seconds * 48000.0), &out);
        }
        p.setPlayHead (nullptr);
        return out;
    }

    std::uint64_t hashOf (const Stereo& x)
    {
        std::uint64_t h = 1469598103934665603ull;
        for (const auto& channel : x)
            for (auto v : channel)
            {
                std::uint32_t bits;
                std::memcpy (&bits, &v, sizeof bits);
                for (int b = 0; b < 4; ++b)
                {
                    h ^= (bits >> (8 * b)) & 0xffu;
                    h *= 1099511628211ull;
                }
            }
        return h;
    }

    /** Per channel and 1024-sample window: the RMS and the sum of the samples weighted by a
        seeded sequence of signs over the root of the window's length (a linear feature, so that a
        shift or a change of phase shows where the RMS alone would hide it). */
    std::vector<double> featuresOf (const Stereo& x)
    {
        std::vector<double> f;
        for (const auto& channel : x)
        {
            std::mt19937 signs (1024);
            for (size_t start = 0; start + windowLength <= channel.size(); start += windowLength)
            {
                double energy = 0.0, weighted = 0.0;
                for (size_t i = start; i < start + windowLength; ++i)
                {
                    energy += (double) channel[i] * channel[i];
                    weighted += (signs() & 1u) != 0 ? channel[i] : -channel[i];
                }
                f.push_back (std::sqrt (energy / windowLength));
                f.push_back (weighted / std::sqrt ((double) windowLength));
            }
        }
        return f;
    }

    /** Rises from silence (sample-exact) and sharp rises of the level over tails (to 128
        samples), per channel, the channel's onsets after a marker -1. */
    std::vector<int> onsetsOf (const Stereo& x)
    {
        std::vector<int> all;
        for (const auto& channel : x)
        {
            all.push_back (-1);
            for (auto i : onsets (channel))
                all.push_back (i);
            double previous = 0.0;
            for (size_t start = 0; start + 128 <= channel.size(); start += 128)
            {
                double energy = 0.0;
                for (size_t i = start; i < start + 128; ++i)
                    energy += (double) channel[i] * channel[i];
                energy /= 128.0;
                if (energy > 1.0e-8 && energy > 8.0 * previous && previous > 0.0)
                    all.push_back (-2 - (int) start);
                previous = energy;
            }
        }
        return all;
    }

    void everythingOn (Zelmo2AudioProcessor& p, StepPatternRecord&)
    {
        benchrig::switchEverythingOn (p);
        p.masterData.stepData.stepSampler.record (0, 0).mono = false;
    }

    std::vector<int> irregularBlocks()
    {
        std::mt19937 random (20261216);
        std::vector<int> sizes;
        for (int i = 0; i < 61; ++i)
            sizes.push_back (random() % 3 == 0 ? 1 + (int) (random() % 16) : 1 + (int) (random() % 1024));
        return sizes;
    }

    const std::vector<Case>& cases()
    {
        using R = StepPatternRecord;
        using P = Zelmo2AudioProcessor;
        static const std::vector<Case> all = {
            { "dry voices", true, [] (P&, R&) {} },
            { "step lanes", false, [] (P&, R& r) { benchrig::switchLanesOn (r); } },
            { "tilt insert", true,
              [] (P&, R& r)
              {
                  r.unitFx.tiltOn = true;
                  r.unitFx.tilt[0].baseValue = 0.8f;
              } },
            { "compressor insert", true,
              [] (P&, R& r)
              {
                  r.unitFx.compOn = true;
                  r.unitFx.comp[0].baseValue = 0.3f;
              } },
            { "lo-fi insert", true,
              [] (P&, R& r)
              {
                  r.unitFx.lofiOn = true;
                  r.unitFx.lofi[0].baseValue = 0.5f;
              } },
            { "drive insert", false,
              [] (P&, R& r)
              {
                  r.unitFx.driveOn = true;
                  r.unitFx.drive[0].baseValue = 0.6f;
              } },
            { "send delay", false,
              [] (P& p, R& r)
              {
                  r.sendDelay = 1.0f;
                  setParameters (p, { { "F_C_i", 0.8f }, { "F_C_d", 1.0f }, { "F_C_n", 0.5f }, { "F_C_o", 0.5f } });
              } },
            { "send reverb", true,
              [] (P& p, R& r)
              {
                  r.sendReverb = 1.0f;
                  setParameters (p, { { "F_D_d", 0.8f }, { "F_D_j", 0.5f }, { "F_D_h", 0.5f } });
              } },
            { "master EQ", true,
              [] (P& p, R&) {
                  setParameters (p, { { "I_A_a", 1.0f }, { "I_A_b", 0.8f }, { "I_A_d", 0.2f } });
              } },
            { "master compressor", true,
              [] (P& p, R&) {
                  setParameters (p, { { "I_B_a", 1.0f }, { "I_B_b", 0.3f } });
              } },
            { "master clipper", false,
              [] (P& p, R&) {
                  setParameters (p, { { "I_C_a", 1.0f }, { "I_C_c", 0.7f } });
              } },
            { "everything on", false, everythingOn },
            { "everything on, 32-sample blocks", false, everythingOn, { 32 } },
            { "everything on, irregular blocks", false, everythingOn, irregularBlocks() },
            { "everything on, 1/64 at 300 BPM, 32-sample blocks", false, everythingOn, { 32 }, { { true, 3.0 } }, 300.0, 6 },
            { "everything on, stopped for ten seconds and restarted",
              false,
              everythingOn,
              { 512 },
              { { true, 2.0 }, { false, 10.0 }, { true, 2.0 } } },
        };
        return all;
    }

    void writeReference (const char* path)
    {
        auto* f = std::fopen (path, "w");
        ASSERT_NE (f, nullptr) << path;
        std::fprintf (f, "#pragma once\n\n// Written by test_reference_render.cpp (ZELMO_WRITE_REFERENCE); do not edit.\n\n"
                         "#include <cstdint>\n#include <iterator>\n\nnamespace reference\n{\n");
        const auto& all = cases();
        for (size_t k = 0; k < all.size(); ++k)
        {
            const auto out = render (all[k]);
            std::fprintf (f, "    inline const double features%zu[] = {", k);
            for (auto v : featuresOf (out))
                std::fprintf (f, " %.17g,", v);
            std::fprintf (f, " };\n    inline const int onsets%zu[] = {", k);
            for (auto v : onsetsOf (out))
                std::fprintf (f, " %d,", v);
            std::fprintf (f, " };\n    inline constexpr std::uint64_t hash%zu = 0x%016" PRIx64 "ull;\n", k, hashOf (out));
        }
        std::fprintf (f, "\n    struct Render { const char* name; std::uint64_t hash; const double* features; int numFeatures; "
                         "const int* onsets; int numOnsets; };\n\n    inline const Render renders[] = {\n");
        for (size_t k = 0; k < all.size(); ++k)
            std::fprintf (
                f, "        { \"%s\", hash%zu, features%zu, (int) std::size (features%zu), onsets%zu, (int) std::size (onsets%zu) },\n",
                all[k].name, k, k, k, k, k);
        std::fprintf (f, "    };\n}\n");
        std::fclose (f);
    }
}

namespace
{
    void expectTheStoredReference()
    {
        const auto& all = cases();
        ASSERT_EQ (std::size (reference::renders), all.size());
        for (size_t k = 0; k < all.size(); ++k)
        {
            const auto& c = all[k];
            const auto& stored = reference::renders[k];
            ASSERT_STREQ (stored.name, c.name);
            const auto out = render (c);
            const auto level = rms (out);
            ASSERT_GT (level, 1.0e-3) << c.name;
            for (const auto& channel : out)
                for (auto v : channel)
                    ASSERT_TRUE (std::isfinite (v)) << c.name;

            if (c.exact)
            {
                EXPECT_EQ (hashOf (out), stored.hash) << c.name << ": the samples' bits changed";
                continue;
            }

            const auto features = featuresOf (out);
            ASSERT_EQ ((int) features.size(), stored.numFeatures) << c.name;
            const auto tolerance = 1.0e-5 * level; // -100 dB of the render's level
            double worst = 0.0;
            for (size_t i = 0; i < features.size(); ++i)
                worst = std::max (worst, std::abs (features[i] - stored.features[i]));
            std::printf ("%s: the largest window difference is %.1f dB of the level\n", c.name,
                         worst > 0.0 ? juce::Decibels::gainToDecibels (worst / level, -400.0) : -400.0);
            EXPECT_LE (worst, tolerance) << c.name << ": a window differs by " << juce::Decibels::gainToDecibels (worst / level)
                                         << " dB of the level";

            const auto found = onsetsOf (out);
            EXPECT_EQ (found, std::vector<int> (stored.onsets, stored.onsets + stored.numOnsets)) << c.name;
        }
    }
}

TEST (ReferenceRender, OutputMatchesTheStoredReference)
{
    if (const auto* path = std::getenv ("ZELMO_WRITE_REFERENCE"))
    {
        writeReference (path);
        GTEST_SKIP() << "reference written to " << path;
    }

    expectTheStoredReference();
}

TEST (ReferenceRender, BaselineVersionsOfTheHotLoopsGiveTheSameOutput)
{
    // The hot loops run in versions for AVX2 where the processor has it (dsp/VectorClones.h);
    // the baseline versions must give the same output, bit for bit where it is exact.
    if (! vector_clones::useAvx2)
        GTEST_SKIP() << "the baseline versions run already (the test above)";

    struct Baseline
    {
        Baseline() { vector_clones::useAvx2 = false; }
        ~Baseline() { vector_clones::useAvx2 = vector_clones::hasAvx2; }
    } baseline;
    expectTheStoredReference();
}

} // namespace test_reference_render
