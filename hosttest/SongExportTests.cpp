// An export sounds like playback. A host bounces a song as fast as it can render (an offline
// export, with its message loop running and often busy with other work) and plays the same song
// at the real-time rate; every render must hold the same samples. The songs automate the
// parameters whose work the plug-in finishes on its message thread: the pattern bank and slot,
// whose pattern switch saves and loads the working set there, and the track settings that the
// switch loads into the host parameters.

#include "ExpectedParameters.h"
#include "HostTestFixture.h"
#include "PatternState.h"
#include "TestWaits.h"

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace zhost
{
namespace song_export_tests
{

    namespace
    {
        constexpr double rate = 48000.0;
        constexpr int blockSize = 512;
        constexpr double bpm = 120.0;
        constexpr int barLength = 96000; // one 4/4 bar at 120 BPM, in samples
        constexpr int numBars = 4;
        constexpr int silentBar = -1;

        /** The first sample of bar n + 1 (n counted from 0). */
        constexpr int bar (int n)
        {
            return n * barLength;
        }

        /** A host's automation point: just before the block that holds sample `at` of the song, the
        parameter `id` moves to `value` (in its own range), from the render thread. */
        struct Move
        {
            const char* id;
            float value;
            int at;
        };

        struct Song
        {
            const char* what;
            std::vector<Move> moves;
            std::array<int, numBars> patternOfBar; // the pattern each bar sounds (silentBar: none)
            int offlineRenders;                    // half of them with the message thread kept busy
            bool quieterAfterTheMoves = false;
        };

        // Pattern 0, the current one, sounds every step; the stored patterns 1, 8 and 9 step 5 alone.
        const char* const everyStep = "1111111111111111";
        const char* const stepFive = "0000100000000000";

        PatternSpec songState()
        {
            PatternSpec spec;
            spec.sample = burstSampleFile (rate);
            EXPECT_TRUE (spec.setSteps (everyStep));

            for (int p : { 1, 8, 9 })
                EXPECT_TRUE (spec.addStoredPattern (p, stepFive));

            return spec;
        }

        std::vector<double> songOnsets (const std::array<int, numBars>& patternOfBar)
        {
            std::vector<double> positions;

            for (int n = 0; n < numBars; ++n)
            {
                if (patternOfBar[(size_t) n] == silentBar)
                    continue;

                PatternSpec pattern;
                EXPECT_TRUE (pattern.setSteps (patternOfBar[(size_t) n] == 0 ? everyStep : stepFive));

                for (auto at : expectedOnsets (pattern, rate, bpm, barLength))
                    positions.push_back (at + bar (n));
            }

            return positions;
        }

        int hostIndexOf (const juce::String& id)
        {
            const auto& table = getExpectedParameters();

            for (size_t i = 0; i < table.size(); ++i)
                if (table[i].id == id)
                    return (int) i;

            ADD_FAILURE() << "no parameter " << quoted (id);
            return -1;
        }

        ScriptedPlayHead::Script transport (bool playing, double startPpq = 0.0)
        {
            ScriptedPlayHead::Script s;
            s.bpm = bpm;
            s.playing = playing;
            s.startPpq = startPpq;
            return s;
        }

        /** Renders on a thread of its own, as a host's audio or export thread does, while this
        thread runs the message loop; `busy` keeps it at other work 25 ms of every 27, as a host
        whose editor redraws does. */
        RenderResult renderBesideTheMessageLoop (juce::AudioPluginInstance& plugin, ScriptedPlayHead& playHead,
                                                 const RenderOptions& options, bool busy)
        {
            RenderResult result;
            std::atomic<bool> finished { false };
            std::thread audio (
                [&]
                {
                    result = render (plugin, playHead, blockSize, options);
                    finished = true;
                });

            while (! finished.load())
            {
                pumpMessages (2);

                const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (25);
                while (busy && ! finished.load() && std::chrono::steady_clock::now() < until)
                    std::this_thread::yield();
            }

            audio.join();
            return result;
        }
    }

    class SongExport : public HostedPluginTest
    {
    protected:
        enum class Pace
        {
            realTime,
            offline,
            offlineBusy
        };

        static const char* paceName (Pace pace)
        {
            return pace == Pace::realTime ? "paced at the real-time rate"
                                          : (pace == Pace::offline ? "offline" : "offline, the message thread busy");
        }

        /** The song from `blob`, in a fresh instance prepared as a host prepares for `pace`. */
        juce::AudioBuffer<float> renderSong (const juce::MemoryBlock& blob, const Song& song, Pace pace)
        {
            auto plugin = makeInstance (rate, blockSize);
            if (plugin == nullptr)
                return {};

            // As Reaper and Ardour tell a plug-in before they export.
            plugin->setNonRealtime (pace != Pace::realTime);
            const auto hostState = getState (*plugin);
            prepare (*plugin, rate, blockSize);
            setState (*plugin, wrapPluginBlob (kind(), blob, hostState));

            // Until the plug-in has taken in the state and its samples it is silent; the shared
            // wait starts the transport afresh for each try, then prepares the plug-in again.
            const auto played = waitUntilRestoredStatePlays (*plugin, rate, blockSize, bpm, 1.0);
            EXPECT_TRUE (played);
            if (! played)
                return {};

            struct Automation
            {
                int block;
                juce::AudioProcessorParameter* parameter;
                float normalised;
            };
            std::vector<Automation> automation;
            const auto& params = plugin->getParameters();

            for (const auto& m : song.moves)
            {
                const auto index = hostIndexOf (m.id);
                if (index < 0 || index >= params.size())
                    return {};
                automation.push_back ({ m.at / blockSize, params[index], getExpectedParameters()[(size_t) index].toNormalised (m.value) });
            }

            RenderOptions options;
            options.numSamples = numBars * barLength;
            options.pacedRate = pace == Pace::realTime ? rate : 0.0;
            options.beforeBlock = [&automation] (int block)
            {
                for (const auto& a : automation)
                    if (a.block == block)
                        a.parameter->setValueNotifyingHost (a.normalised);
            };

            ScriptedPlayHead playing (transport (true), rate);
            auto result = renderBesideTheMessageLoop (*plugin, playing, options, pace == Pace::offlineBusy);
            plugin->releaseResources();
            return std::move (result.audio);
        }

        /** The onsets of each channel against the bars' patterns, one line per mismatch. */
        static void checkOnsets (const juce::AudioBuffer<float>& audio, const std::vector<double>& expected, MismatchList& mismatches)
        {
            for (int ch = 0; ch < 2; ++ch)
            {
                const auto found = findOnsets (audio, 1.0e-5f, 64, ch);
                const juce::String side (ch == 0 ? "left" : "right");

                for (size_t k = 0; k < juce::jmax (found.size(), expected.size()); ++k)
                {
                    if (k < found.size() && k < expected.size() && std::abs (found[k] - expected[k]) <= 2.0)
                        continue;

                    mismatches.add (side + " onset " + juce::String ((int) k) + ": found "
                                    + (k < found.size() ? juce::String (found[k]) : juce::String ("none")) + ", expected "
                                    + (k < expected.size() ? juce::String (expected[k], 1) : juce::String ("none")));
                }
            }
        }

        static int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
        {
            for (int i = 0; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
                for (int ch = 0; ch < 2; ++ch)
                    if (a.getSample (ch, i) != b.getSample (ch, i))
                        return i;

            return a.getNumSamples() == b.getNumSamples() ? -1 : juce::jmin (a.getNumSamples(), b.getNumSamples());
        }
    };

    TEST_P (SongExport, OfflineBouncesOfAnAutomatedSongEqualItsPlayback)
    {
        const Song songs[] = {
            { "the slot (\"Step Bank \") to 1 at bar 3", { { "W_l", 1.0f, bar (2) } }, { 0, 0, 1, 1 }, 10 },
            { "the bank (\"Step Pattern Bank\") to 1 at bar 3", { { "W_k", 1.0f, bar (2) } }, { 0, 0, 8, 8 }, 10 },
            { "bank and slot to 1 in the block of bar 3", { { "W_k", 1.0f, bar (2) }, { "W_l", 1.0f, bar (2) } }, { 0, 0, 9, 9 }, 10 },
            { "the slot to 1 at bar 2 and back to 0 at bar 3", { { "W_l", 1.0f, bar (1) }, { "W_l", 0.0f, bar (2) } }, { 0, 1, 0, 0 }, 2 },
            // The switch loads the new pattern's track settings into their parameters: it must not
            // undo what the host set since.
            { "the slot at bar 3, the track volume a block later",
              { { "W_l", 1.0f, bar (2) }, { "J_A_a", 0.3f, bar (2) + blockSize } },
              { 0, 0, 1, 1 },
              2,
              true },
            { "the slot at bar 3, the track mute a block later",
              { { "W_l", 1.0f, bar (2) }, { "B_C_A_Q_a", 1.0f, bar (2) + blockSize } },
              { 0, 0, silentBar, silentBar },
              2 },
        };

        juce::MemoryBlock blob;
        {
            auto plugin = makeInstance (rate, blockSize);
            ASSERT_NE (plugin, nullptr);
            juce::String error;
            blob = makePatternBlob (extractPluginBlob (kind(), getState (*plugin)), songState(), error);
            ASSERT_FALSE (blob.isEmpty()) << error;
        }

        for (const auto& song : songs)
        {
            SCOPED_TRACE (song.what);
            const auto expected = songOnsets (song.patternOfBar);
            const auto played = renderSong (blob, song, Pace::realTime);
            ASSERT_EQ (played.getNumSamples(), numBars * barLength);

            MismatchList mismatches;
            checkOnsets (played, expected, mismatches);
            EXPECT_TRUE (mismatches.empty()) << paceName (Pace::realTime) << ": " << mismatches.report();

            if (song.quieterAfterTheMoves)
            {
                const auto before = played.getMagnitude (0, bar (2)), after = played.getMagnitude (bar (2), bar (2));
                EXPECT_LT (juce::Decibels::gainToDecibels (after / before), -3.0)
                    << "the track volume the host set after the switch does not hold";
            }

            int equal = 0;
            juce::StringArray differing;

            for (int k = 0; k < song.offlineRenders; ++k)
            {
                const auto pace = k % 2 == 0 ? Pace::offline : Pace::offlineBusy;
                const auto bounced = renderSong (blob, song, pace);
                const auto at = firstDifference (bounced, played);

                if (at < 0)
                {
                    ++equal;
                    continue;
                }

                MismatchList onsets;
                checkOnsets (bounced, expected, onsets);
                differing.add (juce::String ("render ") + juce::String (k + 1) + " (" + paceName (pace) + ") from sample "
                               + juce::String (at) + (onsets.empty() ? juce::String() : ", " + juce::String (onsets.report())));
            }

            EXPECT_EQ (equal, song.offlineRenders) << "offline renders that differ from the paced one:\n"
                                                   << differing.joinIntoString ("\n");
        }
    }

    INSTANTIATE_TEST_SUITE_P (Formats, SongExport, ::testing::Values (PluginKind::vst3, PluginKind::vst2), printKind);

} // namespace song_export_tests
} // namespace zhost
