// The plug-in plays its own step pattern as a host hears it: a state with a sample and programmed
// steps goes in through the host's state call, and the rendered onsets must sit on the host's
// tempo grid, one per switched-on step.

#include "HostTestFixture.h"
#include "PatternState.h"
#include "TestWaits.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace zhost
{
namespace pattern_tests
{

    namespace
    {
        struct PlayCase
        {
            const char* what;
            double rate;
            int blockSize;
            double bpm;
            const char* steps;
            std::vector<int> blockPattern {};
            bool stateBeforePrepare = false;
            double sampleFileRate = 0.0; // 0: the host's rate
        };
    }

    class PatternPlayback : public HostedPluginTest
    {
    protected:
        static ScriptedPlayHead::Script transport (double bpm, bool playing = true)
        {
            ScriptedPlayHead::Script s;
            s.bpm = bpm;
            s.playing = playing;
            return s;
        }

        static RenderResult play (juce::AudioPluginInstance& plugin, double rate, int blockSize, double bpm, int numSamples,
                                  std::vector<int> blockPattern = {})
        {
            ScriptedPlayHead playHead (transport (bpm), rate);
            RenderOptions options;
            options.numSamples = numSamples;
            options.blockPattern = std::move (blockPattern);
            return render (plugin, playHead, blockSize, options);
        }

        /** Automates "Step Pattern Bank" (51) to `bank` with the transport stopped, as a host does,
        waits until the switch has given the host the new pattern's track volume (50), which is
        `volume`, and lets the last notes ring out. */
        static void switchBank (juce::AudioPluginInstance& plugin, int bank, float volume)
        {
            auto& params = plugin.getParameters();
            params[51]->setValueNotifyingHost ((float) bank / 3.0f);
            ScriptedPlayHead stopped (transport (120.0, false), 48000.0);
            RenderOptions deliver;
            deliver.numSamples = 2048; // hands the change to the plug-in's audio side
            render (plugin, stopped, 512, deliver);
            // The switch itself runs on the plug-in's message thread.
            EXPECT_TRUE (testwait::pumpUntil ([&] { return std::abs (params[50]->getValue() - volume) < 0.001f; },
                                              "the switch to bank " + std::to_string (bank + 1) + " to set its track volume"));
            deliver.numSamples = 24000; // lets the last notes ring out
            render (plugin, stopped, 512, deliver);
        }

        static void expectFiniteAndBounded (const juce::AudioBuffer<float>& audio)
        {
            const auto levels = measure (audio);
            EXPECT_TRUE (levels.allFinite) << "NaN or infinite samples in the output";
            EXPECT_GE (levels.minSample, -20.0f);
            EXPECT_LE (levels.maxSample, 20.0f);
        }
    };

    TEST_P (PatternPlayback, OneOnsetPerSwitchedOnStepOnTheHostGrid)
    {
        const PlayCase cases[] = {
            { "120 bpm, 48 kHz, 512-sample blocks, every step", 48000.0, 512, 120.0, "1111111111111111" },
            { "140 bpm, 44.1 kHz, 256-sample blocks, gaps", 44100.0, 256, 140.0, "1011011101101001" },
            { "140 bpm, 48 kHz, irregular blocks, gaps", 48000.0, 512, 140.0, "1100110011110000", { 512, 1, 333, 64, 17, 128 } },
            { "120 bpm, 48 kHz, 1-sample blocks, every step", 48000.0, 64, 120.0, "1111111111111111", { 1 } },
            { "120 bpm, 44.1 kHz, 1024-sample blocks, state before prepare", 44100.0, 1024, 120.0, "1010101010101010", {}, true },
            // The sample is resampled on import; its notes may start about a sample later.
            { "140 bpm, 44.1 kHz, a 48 kHz sample", 44100.0, 256, 140.0, "1111000011110000", {}, false, 48000.0 },
        };

        for (auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            PatternSpec spec;
            spec.sample = burstSampleFile (c.sampleFileRate > 0.0 ? c.sampleFileRate : c.rate);
            ASSERT_TRUE (spec.setSteps (c.steps));

            auto plugin = loadPattern (spec, c.rate, c.blockSize, c.stateBeforePrepare);
            ASSERT_NE (plugin, nullptr);

            // Two bars and a bit, so that the second cycle repeats the first.
            const int numSamples = (int) (c.rate * 60.0 / c.bpm * 8.0 + 0.05 * c.rate);
            const auto result = play (*plugin, c.rate, c.blockSize, c.bpm, numSamples, c.blockPattern);
            plugin->releaseResources();

            expectFiniteAndBounded (result.audio);
            expectCentred (result.audio);
            const auto expected = expectedOnsets (spec, c.rate, c.bpm, numSamples);

            // Each side on its own holds every onset.
            MismatchList mismatches;

            for (int ch = 0; ch < 2; ++ch)
            {
                const auto found = findOnsets (result.audio, 1.0e-5f, 64, ch);
                const juce::String side (ch == 0 ? "left" : "right");

                if (found.size() != expected.size())
                    mismatches.add (side + ": " + juce::String ((int) found.size()) + " onsets for " + juce::String ((int) expected.size())
                                    + " expected");

                for (size_t k = 0; k < juce::jmax (found.size(), expected.size()); ++k)
                {
                    const auto f = k < found.size() ? juce::String (found[k]) : juce::String ("none");
                    const auto e = k < expected.size() ? juce::String (expected[k], 1) : juce::String ("none");

                    if (k >= found.size() || k >= expected.size() || std::abs (found[k] - expected[k]) > 2.0)
                        mismatches.add (side + " onset " + juce::String ((int) k) + ": found " + f + ", expected " + e);
                }
            }

            EXPECT_TRUE (mismatches.empty()) << mismatches.report();

            // Other block sizes change nothing: the same state in blocks of the prepared size gives
            // the same samples.
            if (! c.blockPattern.empty())
            {
                auto steady = loadPattern (spec, c.rate, c.blockSize, c.stateBeforePrepare);
                ASSERT_NE (steady, nullptr);
                const auto reference = play (*steady, c.rate, c.blockSize, c.bpm, numSamples);
                steady->releaseResources();

                float worst = 0.0f;
                int firstDifference = -1;
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < numSamples; ++i)
                    {
                        const auto d = std::abs (result.audio.getSample (ch, i) - reference.audio.getSample (ch, i));
                        if (d > 0.0f && firstDifference < 0)
                            firstDifference = i;
                        worst = std::max (worst, d);
                    }
                EXPECT_EQ (worst, 0.0f) << "first difference at sample " << firstDifference;
            }
        }
    }

    TEST_P (PatternPlayback, AutomatedBankSwitchKeepsEachPatternAndItsTrackSettings)
    {
        // "Step Pattern Bank" (51) moves from bank 1 to bank 2 and back: pattern 0's steps are saved
        // into its stored node and come back; pattern 8 is empty and silent; the four track
        // parameters (mute 89, solo 90, mono 88, volume 50) take pattern 8's defaults.
        PatternSpec spec;
        spec.sample = burstSampleFile();
        auto plugin = loadPattern (spec, 48000.0, 512);
        ASSERT_NE (plugin, nullptr);
        auto& params = plugin->getParameters();

        const auto onsetsNow = [&]
        {
            const auto result = play (*plugin, 48000.0, 512, 120.0, 96000);
            expectFiniteAndBounded (result.audio);
            const auto found = findOnsets (result.audio).size();

            if (found > 0)
                expectCentred (result.audio);

            return found;
        };

        params[50]->setValueNotifyingHost (0.5f); // pattern 0's own volume, delivered with the next block
        EXPECT_EQ (onsetsNow(), 16u);

        switchBank (*plugin, 1, 0.7f);
        EXPECT_EQ (onsetsNow(), 0u) << "pattern 8 has no steps";
        EXPECT_EQ (params[89]->getValue(), 0.0f);
        EXPECT_EQ (params[90]->getValue(), 0.0f);
        EXPECT_EQ (params[88]->getValue(), 1.0f);

        switchBank (*plugin, 0, 0.5f);
        EXPECT_EQ (onsetsNow(), 16u) << "pattern 0 came back";

        // Both patterns are stored in the state the host saves.
        const auto blob = extractPluginBlob (kind(), getState (*plugin));
        auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        ASSERT_NE (xml, nullptr);
        auto* stepTree =
            xml->getChildByName ("mastertree") != nullptr ? xml->getChildByName ("mastertree")->getChildByName ("stepmodetree") : nullptr;
        ASSERT_NE (stepTree, nullptr);
        EXPECT_NE (stepTree->getChildByName ("ptrn0"), nullptr);
        EXPECT_NE (stepTree->getChildByName ("ptrn8"), nullptr);
        plugin->releaseResources();
    }

    TEST_P (PatternPlayback, PlaysCentredWhetherOrNotAnEditorStoredTheTrackSettings)
    {
        // The step tree of an instance that no editor was opened on holds no track settings (pan,
        // length, direction ...): its steps must play exactly as the same steps with the settings
        // that the editor's controls store, in the centre of the stereo field.
        PatternSpec saved;
        saved.sample = burstSampleFile();
        PatternSpec stepsOnly = saved;
        stepsOnly.editorTrackKeys = false;

        std::vector<juce::AudioBuffer<float>> renders;

        for (const auto* spec : { &saved, &stepsOnly })
        {
            SCOPED_TRACE (spec->editorTrackKeys ? "with the editor's track settings" : "the steps alone");
            auto plugin = loadPattern (*spec, 48000.0, 512);
            ASSERT_NE (plugin, nullptr);
            auto result = play (*plugin, 48000.0, 512, 120.0, 96000);
            plugin->releaseResources();

            expectFiniteAndBounded (result.audio);
            expectCentred (result.audio);
            EXPECT_EQ (findOnsets (result.audio).size(), 16u);
            renders.push_back (std::move (result.audio));
        }

        EXPECT_EQ (maxDifference (renders[0], renders[1]), 0.0) << "the two states play differently";
    }

    TEST_P (PatternPlayback, AllStepsSwitchedOffPlayNothing)
    {
        // Pattern 8 is stored in the state with a slice on every step and every step switched off.
        // A host cannot see a silent state's samples arrive, so the state's current pattern 0 plays
        // every step first; then host automation switches to pattern 8, whose track volume (0.5)
        // shows the switch to the host.
        PatternSpec spec;
        spec.sample = burstSampleFile();
        ASSERT_TRUE (spec.addStoredPattern (8, "0000000000000000"));
        auto plugin = loadPattern (spec, 48000.0, 512, false,
                                   [] (juce::XmlElement& steps)
                                   {
                                       if (auto* stored = steps.getChildByName ("ptrn8"))
                                           stored->setAttribute ("J_A_a", 0.5);
                                   });
        ASSERT_NE (plugin, nullptr);
        switchBank (*plugin, 1, 0.5f);

        const auto result = play (*plugin, 48000.0, 512, 120.0, 96000);
        plugin->releaseResources();

        expectFiniteAndBounded (result.audio);
        EXPECT_LT (measure (result.audio).peak, 1.0e-5f);
    }

    TEST_P (PatternPlayback, MasterVolumeScalesTheLevel)
    {
        PatternSpec spec;
        spec.sample = burstSampleFile();

        struct Case
        {
            float value;
            double expectedDb;
        };
        const Case cases[] = { { 1.0f, 0.0 }, { 0.5f, -6.02 }, { 0.25f, -12.04 } };
        double referenceRms = 0.0;

        for (auto& c : cases)
        {
            SCOPED_TRACE ("master volume " + std::to_string (c.value));
            auto plugin = loadPattern (spec, 48000.0, 512);
            ASSERT_NE (plugin, nullptr);

            // The output gain glides to a new volume: the host hands the value over with the next
            // block, and a stopped stretch lets the gain get there.
            plugin->getParameters()[2]->setValue (c.value);
            ScriptedPlayHead stopped (transport (120.0, false), 48000.0);
            RenderOptions glide;
            glide.numSamples = 24000;
            render (*plugin, stopped, 512, glide);

            const auto result = play (*plugin, 48000.0, 512, 120.0, 96000);
            plugin->releaseResources();

            expectFiniteAndBounded (result.audio);
            const auto levels = measure (result.audio);

            if (c.value == 1.0f)
            {
                referenceRms = levels.rms;
                EXPECT_GT (levels.peak, 0.05f) << "the pattern is hardly audible at full volume";
                continue;
            }

            ASSERT_GT (referenceRms, 0.0);
            ASSERT_GT (levels.rms, 0.0);
            EXPECT_NEAR (20.0 * std::log10 (levels.rms / referenceRms), c.expectedDb, 0.5);
        }
    }

    INSTANTIATE_TEST_SUITE_P (Formats, PatternPlayback, ::testing::Values (PluginKind::vst3, PluginKind::vst2), printKind);

} // namespace pattern_tests
} // namespace zhost
