// Step lanes and unit settings as a host hears them, read off a ramp sample whose value is its
// own playback position; then the master effects and the send delay switched through host
// parameters while a pattern plays, and random automation of every parameter.

#include "HostTestFixture.h"
#include "PatternState.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <functional>
#include <map>
#include <random>

namespace zhost
{
namespace lane_tests
{

    namespace
    {
        // At 120 BPM a 4/4 bar lasts 2 s, which is 96000 samples at this rate. The pan and send
        // delay tests render exactly one bar, the master effect test two.
        constexpr double laneRate = 48000.0;
        constexpr int laneBlock = 512;
        constexpr double laneBpm = 120.0;

        /** A stereo 24-bit WAV whose sample i holds i / length. */
        juce::File rampSample (int length)
        {
            // Keyed by length and kept for the whole test run, so each ramp is written once and
            // later cases read the same file. References into a std::map stay valid when other
            // lengths are added.
            static std::map<int, juce::File> written;
            auto& file = written[length];

            // A new map entry holds a default-constructed File, which marks a length not requested
            // before.
            if (file != juce::File())
                return file;

            file = runFolder ("zelmo2_lanes").getChildFile ("ramp" + juce::String (length) + ".wav");
            juce::AudioBuffer<float> audio (2, length);

            // Both channels carry the same ramp, so a centred note must come out equal on both
            // sides. The largest value is (length - 1) / length, just under full scale.
            for (int i = 0; i < length; ++i)
                for (int ch = 0; ch < 2; ++ch)
                    audio.setSample (ch, i, (float) i / (float) length);

            // A FileOutputStream appends to a file that exists, so a ramp left by an earlier run
            // has to go before the stream is opened.
            file.deleteFile();
            auto stream = std::make_unique<juce::FileOutputStream> (file);
            juce::WavAudioFormat wav;
            std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), laneRate, 2, 24, {}, 0));
            EXPECT_NE (writer, nullptr);

            if (writer != nullptr)
            {
                // createWriterFor takes over the stream only when it succeeds. Releasing here
                // prevents a double delete, and when the writer is null the unique_ptr still frees
                // the stream. The writer completes the WAV header in its destructor, which runs
                // before the caller gets the file.
                stream.release();
                EXPECT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, length));
            }

            return file;
        }

        using StepTreeEdit = std::function<void (juce::XmlElement&)>;

        /** Sets every step value of lane `letter` of unit 1 and switches the lane on. */
        void setLane (juce::XmlElement& steps, char letter, juce::var value, juce::var second = {})
        {
            // For lane F the stem is B_C_A_F_, giving the switch B_C_A_F_y and the step values
            // B_C_A_F_a10 to B_C_A_F_a25.
            const auto stem = juce::String ("B_C_A_") + letter + "_";
            steps.setAttribute (stem + "y", 1);

            // The sixteen steps are numbered 10 to 25 in the attribute names, one for each
            // character of the patterns given to setSteps.
            for (int n = 10; n <= 25; ++n)
            {
                steps.setAttribute (stem + "a" + juce::String (n), value.toString());

                // Without a second value the b attributes keep what the step tree already holds.
                if (! second.isVoid())
                    steps.setAttribute (stem + "b" + juce::String (n), second.toString());
            }
        }

        /** Where step `s` of the first cycle sounds. */
        int stepOnset (int s)
        {
            // The product before the + 1.0 is the step's share of a 96000-sample bar. One step
            // comes to 6000.34 samples, so steps 0, 1, 2 and 8 start at 1, 6001, 12002 and 48004.
            // Rounding happens once per onset, so the fraction does not build up from step to
            // step. The result holds for laneRate and laneBpm only.
            return (int) std::lround (240.0 * s / 3839.78 * laneRate * 60.0 / laneBpm * 4.0 + 1.0);
        }

        // Gives 6001 - 1 = 6000 samples. Because of the rounding, other neighbouring onsets can
        // lie one sample further apart, so the tests take note starts from stepOnset rather than
        // from multiples of this length.
        int stepLength()
        {
            return stepOnset (1) - stepOnset (0);
        }

        /** Least-squares slope of channel 0 over [from, to). */
        double slope (const juce::AudioBuffer<float>& audio, int from, int to)
        {
            // Sums for the usual closed form of a line fit. The range needs at least two samples,
            // since one alone makes the divisor zero. For the values 0.5, 0.6, 0.7 the sums are 3,
            // 1.8, 5 and 2.0, and the slope is (3 * 2.0 - 3 * 1.8) / (3 * 5 - 3 * 3) = 0.1 per
            // sample.
            double sx = 0, sy = 0, sxx = 0, sxy = 0;
            const double n = to - from;

            for (int i = from; i < to; ++i)
            {
                const double x = i - from, y = audio.getSample (0, i);
                sx += x;
                sy += y;
                sxx += x * x;
                sxy += x * y;
            }

            return (n * sxy - sx * sy) / (n * sxx - sx * sx);
        }

        /** Samples from `from` to the last one above `threshold` before `to`. */
        int soundingLength (const juce::AudioBuffer<float>& audio, int from, int to, float threshold = 1.0e-4f)
        {
            // Starting at `from` makes a silent range return 0. Gaps inside the note do not end
            // the count, because the last loud sample wins; `to` must therefore lie before the
            // next note.
            int last = from;

            for (int i = from; i < to; ++i)
                if (std::abs (audio.getSample (0, i)) > threshold)
                    last = i;

            return last - from;
        }

        /** Positions in [from, to) where channel 0 rises through half of `peak` after falling below
        a fifth of it: the starts of the repetitions of a note. */
        std::vector<int> rises (const juce::AudioBuffer<float>& audio, int from, int to, float peak)
        {
            std::vector<int> found;
            // Starting in the low state lets a note that is already loud at `from` count as the
            // first rise. The two thresholds form a hysteresis: small wobbles around half the peak
            // do not count twice, and a repetition is seen only if the level dips below a fifth of
            // the peak before it.
            bool low = true;

            for (int i = from; i < to; ++i)
            {
                const auto x = audio.getSample (0, i);

                if (low && x > 0.5f * peak)
                {
                    found.push_back (i);
                    low = false;
                }
                else if (x < 0.2f * peak)
                {
                    low = true;
                }
            }

            return found;
        }

        // Looks a parameter up by its name, ignoring blanks at either end. An unknown name records
        // a test failure and returns -1, so a caller must check the index before using it;
        // setParameter does that itself.
        int parameterIndex (juce::AudioPluginInstance& plugin, const juce::String& name)
        {
            auto& params = plugin.getParameters();

            for (int i = 0; i < params.size(); ++i)
                if (params[i]->getName (100).trim() == name.trim())
                    return i;

            ADD_FAILURE() << "no parameter " << quoted (name);
            return -1;
        }

        /** The share of `audio`'s energy that no scaled copy of `reference` explains: near zero for
        a gain change, larger as a non-linear stage adds partials. */
        double unexplainedShare (const juce::AudioBuffer<float>& audio, const juce::AudioBuffer<float>& reference)
        {
            // The two buffers are compared sample by sample, so they must be aligned in time: a
            // shifted copy would count as unexplained energy too. The common length is used when
            // they differ.
            double ar = 0.0, rr = 0.0, aa = 0.0;

            for (int ch = 0; ch < 2; ++ch)
            {
                for (int i = 0; i < juce::jmin (audio.getNumSamples(), reference.getNumSamples()); ++i)
                {
                    const double a = audio.getSample (ch, i), r = reference.getSample (ch, i);
                    ar += a * r;
                    rr += r * r;
                    aa += a * a;
                }
            }

            // Silence on either side returns 0 and avoids a division by zero. In the clipper
            // check, which demands more than 0.01, a silent output therefore fails.
            if (aa <= 0.0 || rr <= 0.0)
                return 0.0;

            // g is the least-squares gain from the reference to the audio, and the return value is
            // the energy of audio - g * reference over that of the audio. For a plain halving, ar
            // = 0.5 rr and aa = 0.25 rr, so g = 0.5 and the remainder is 0.25 - 0.5 + 0.25 = 0.
            const auto g = ar / rr;
            return (aa - 2.0 * g * ar + g * g * rr) / aa;
        }

        // Converts an amplitude ratio to decibels: a ratio of 4 gives about 12 dB. The floor of
        // 1e-12 turns a ratio of zero into -240 dB instead of minus infinity.
        double db (double ratio)
        {
            return 20.0 * std::log10 (juce::jmax (ratio, 1.0e-12));
        }
    }

    // Each test loads its own instance with load, changes parameters through setParameter while
    // the transport stands still, renders with play, and calls releaseResources before it judges
    // the audio. An assertion that ends a test early thus leaves no prepared plug-in behind once
    // rendering is done.
    class LanePlayback : public HostedPluginTest
    {
    protected:
        /** An instance playing `spec` with `edit` applied to its step tree, once it sounds, started
        afresh and warmed up while stopped. */
        std::unique_ptr<juce::AudioPluginInstance> load (const PatternSpec& spec, const StepTreeEdit& edit = {}, double rate = laneRate,
                                                         int blockSize = laneBlock)
        {
            return loadPattern (spec, rate, blockSize, false, edit, laneBpm);
        }

        // Renders with the transport stopped and drops the audio. Its purpose is to give the
        // plug-in blocks in which to take in changes without moving through the pattern.
        static void idle (juce::AudioPluginInstance& plugin, double rate, int blockSize, int numSamples)
        {
            ScriptedPlayHead stopped (transport (false), rate);
            RenderOptions options;
            options.numSamples = numSamples;
            render (plugin, stopped, blockSize, options);
        }

        // The tempo must be laneBpm here as well as in load, because stepOnset and the expected
        // echo spacing are worked out from it.
        static ScriptedPlayHead::Script transport (bool playing = true)
        {
            ScriptedPlayHead::Script s;
            s.bpm = laneBpm;
            s.playing = playing;
            return s;
        }

        // Every call builds its own play head, so tests can read positions in the returned audio
        // as positions in the pattern, counted by stepOnset. `beforeBlock` receives the block
        // number and is where the automation test changes parameters between blocks.
        static RenderResult play (juce::AudioPluginInstance& plugin, int numSamples, double rate = laneRate, int blockSize = laneBlock,
                                  std::function<void (int)> beforeBlock = {}, std::vector<int> blockPattern = {})
        {
            ScriptedPlayHead playHead (transport(), rate);
            RenderOptions options;
            options.numSamples = numSamples;
            options.beforeBlock = std::move (beforeBlock);
            options.blockPattern = std::move (blockPattern);
            return render (plugin, playHead, blockSize, options);
        }

        /** Sets a host parameter and lets the plug-in take it in: the host hands it over with the
        next block it renders (VST3 in the block's parameter changes, VST2 at once), and the
        stopped blocks after it let the plug-in's smoothing settle. */
        static void setParameter (juce::AudioPluginInstance& plugin, int index, float value)
        {
            // Stops a failed parameterIndex lookup from indexing the list with -1. The assertion
            // leaves this function only; the calling test carries on with the parameter unchanged
            // and is already marked as failed.
            ASSERT_GE (index, 0);
            plugin.getParameters()[index]->setValueNotifyingHost (value);
            // Four blocks of 512 samples, about 43 ms. Rate and block size are fixed, so this
            // helper suits only instances loaded with the default rate and block size.
            idle (plugin, laneRate, laneBlock, 2048);
        }

        // The limit of 20 is about 26 dB above full scale: boosted or resonant output passes, a
        // runaway filter or feedback loop does not. These are expectations, so the test goes on to
        // its more specific checks.
        static void expectFiniteAndBounded (const juce::AudioBuffer<float>& audio)
        {
            const auto levels = measure (audio);
            EXPECT_TRUE (levels.allFinite) << "NaN or infinite samples in the output";
            EXPECT_GE (levels.minSample, -20.0f);
            EXPECT_LE (levels.maxSample, 20.0f);
        }
    };

    TEST_P (LanePlayback, RampReadsForwardsBackwardsFasterAndRolled)
    {
        // Four slices of one step each; steps 0, 2, 4 ... play slices 0 and 2, with a silent step
        // between the notes. The note at step 2 reads the ramp from 0.5 to 0.75.
        const int L = stepLength();
        // With L = 6000 the ramp is 24000 samples long and slice 2 covers samples 12000 to 18000.
        // Up to the gain, a forward note climbs by 1/24000 per output sample.
        PatternSpec spec;
        spec.sample = rampSample (4 * L);
        ASSERT_TRUE (spec.setSteps ("1010101010101010"));

        struct Case
        {
            const char* what;
            StepTreeEdit edit;
            double slopeRatio;  // slope of the ramp against the plain note
            double lengthRatio; // sounding length against one slice
            int restarts;       // restarts of the portion inside the note
        };

        // The plain case has to stay first, because the slopes of the later cases are divided by
        // the slope it measures. A coarse shift of 12 semitones doubles the reading speed, which
        // doubles the slope and halves the length. A roll of 3 means three restarts, so four
        // repetitions.
        const Case cases[] = {
            { "plain", {}, 1.0, 1.0, 0 },
            { "unit reverse", [] (juce::XmlElement& s) { s.setAttribute ("B_C_A_C_i", 1); }, -1.0, 1.0, 0 },
            { "lane C reverse", [] (juce::XmlElement& s) { setLane (s, 'C', 1.0, 1); }, -1.0, 1.0, 0 },
            { "unit coarse +12", [] (juce::XmlElement& s) { s.setAttribute ("B_C_A_F_h", 12.0); }, 2.0, 0.5, 0 },
            { "lane F +12", [] (juce::XmlElement& s) { setLane (s, 'F', 12); }, 2.0, 0.5, 0 },
            { "lane E roll 3", [] (juce::XmlElement& s) { setLane (s, 'E', 3, 1); }, 1.0, 1.0, 3 },
        };

        const int onset = stepOnset (2);
        double plainSlope = 0.0;

        for (auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            auto plugin = load (spec, c.edit);
            ASSERT_NE (plugin, nullptr);
            // Stopping at step 8 gives four notes, at steps 0, 2, 4 and 6. The measured one is at
            // step 2: it reads far from zero, so it starts and ends with a clear edge, whereas
            // slice 0 rises from silence.
            const auto result = play (*plugin, stepOnset (8));
            plugin->releaseResources();
            expectFiniteAndBounded (result.audio);
            expectCentred (result.audio);

            const auto& audio = result.audio;
            const int repeats = c.restarts + 1;
            // Length of one repetition in output samples: 6000 for the plain note, 3000 for +12
            // and 6000 / 4 = 1500 for the roll.
            const int span = (int) (L * c.lengthRatio / repeats);
            // The window runs through the silent step and ends 100 samples before the note at step
            // 4, so a note that is too long is still measured. The tolerance of 0.06 below amounts
            // to 360 samples.
            const auto length = soundingLength (audio, onset, onset + 2 * L - 100);
            const auto peak = measure (audio).peak;
            // The window opens 8 samples early to catch an onset that falls slightly before the
            // computed one. The start of slice 2 is at about two thirds of the peak (0.5 against
            // 0.75), so it crosses the half-peak threshold at once.
            const auto starts = rises (audio, onset - 8, onset + L + 100, peak);

            EXPECT_NEAR ((double) length / L, c.lengthRatio, 0.06);
            ASSERT_EQ ((int) starts.size(), repeats) << "repetitions of the portion within the note";

            if (repeats == 1)
            {
                // The fit covers 10 % to 70 % of the note, keeping clear of its edges, where a
                // fade would bend the line. A reversed note gives a negative slope.
                const auto k = slope (audio, onset + span / 10, onset + span * 7 / 10);

                // Zero means not measured yet. The plain note sets the yardstick, and its own
                // ratio below is then 1 by construction; what tests it is the assertion that the
                // slope is positive and the position check that follows.
                if (plainSlope == 0.0)
                {
                    plainSlope = k;
                    ASSERT_GT (plainSlope, 0.0) << "the plain note does not read the ramp forwards";
                }

                EXPECT_NEAR (k / plainSlope, c.slopeRatio, 0.05 * std::abs (c.slopeRatio));

                // The value over the slope per read frame is the position in the ramp, whatever the
                // gain: the middle of the note reads the middle of slice 2, 5/8 of the sample.
                const auto middle = audio.getSample (0, onset + span / 2);
                // With gain g the plain slope is g / 24000 and the middle value 0.625 g, so 0.625
                // g / (g / 24000 * 24000) = 0.625. Dividing by the slope ratio brings the doubled
                // slope of +12 back to one read frame, and the absolute values let reversed notes,
                // which pass the same middle, use the same formula.
                EXPECT_NEAR (middle / (std::abs (k) / std::abs (c.slopeRatio) * 4 * L), 0.625, 0.01);
                continue;
            }

            // Each repetition reads the same start of the portion again.
            MismatchList mismatches;

            for (int r = 1; r < repeats; ++r)
            {
                // The allowed deviation is 0.02 * 6000 = 120 samples on a spacing of 1500.
                if (std::abs (starts[(size_t) r] - starts[(size_t) r - 1] - span) > 0.02 * L)
                    mismatches.add ("repetition " + juce::String (r) + " starts "
                                    + juce::String (starts[(size_t) r] - starts[(size_t) r - 1])
                                    + " samples after the one before, expected " + juce::String (span));

                // Three points are compared at the same distance from the start of each
                // repetition. Had the ramp read on instead of restarting, the value 1500 samples
                // later would be higher by 1500 / 24000 = 0.0625 of the gain, well over the
                // tolerance of 0.03 * 0.75 = 0.0225.
                for (const double at : { 0.3, 0.5, 0.7 })
                {
                    const auto first = audio.getSample (0, onset + (int) (at * span));
                    const auto again = audio.getSample (0, onset + r * span + (int) (at * span));

                    if (std::abs (again - first) > 0.03f * peak)
                        mismatches.add ("repetition " + juce::String (r) + " at " + juce::String (at) + ": " + juce::String (again)
                                        + ", the first has " + juce::String (first));
                }
            }

            EXPECT_TRUE (mismatches.empty()) << mismatches.report();
        }
    }

    TEST_P (LanePlayback, MonoCutsTheRingingNoteAtTheNextStep)
    {
        // One slice: the whole ramp, eight steps long, played at steps 0 and 1.
        const int L = stepLength();
        // The ramp is 48000 samples long, so the first note is still climbing when the second
        // starts 6000 samples later. The level then tells whether one note sounds or two.
        PatternSpec spec;
        spec.sample = rampSample (8 * L);
        spec.numSlices = 1;
        ASSERT_TRUE (spec.setSteps ("1100000000000000"));

        for (const bool mono : { true, false })
        {
            SCOPED_TRACE (mono ? "mono on" : "mono off");
            auto plugin = load (spec);
            ASSERT_NE (plugin, nullptr);
            // The parameter is addressed by its position in the list, so a change in parameter
            // order, or an order that differs between the plug-in formats, breaks this test.
            setParameter (*plugin, 88, mono ? 1.0f : 0.0f);
            const auto result = play (*plugin, stepOnset (4));
            plugin->releaseResources();
            expectFiniteAndBounded (result.audio);
            expectCentred (result.audio);

            const auto& audio = result.audio;
            const int next = stepOnset (1);
            // Read just ahead of the second onset, where the first note alone sounds at about 6000
            // / 48000 = 0.125 of the gain. The other two levels are judged relative to it, which
            // cancels the gain.
            const auto before = audio.getSample (0, next - 8);
            const auto cutWindow = (int) (0.007 * laneRate);
            const auto after = audio.getSample (0, next + cutWindow);
            const auto later = audio.getSample (0, next + L / 2);

            ASSERT_GT (before, 0.05f) << "the first note does not sound";

            if (mono)
            {
                // 7 ms is 336 samples. With the first note gone, the second has only reached 336 /
                // 48000 = 0.007, under the limit of 0.0125. Half a step in it is at 0.0625, half
                // of `before`.
                EXPECT_LT (after, 0.1f * before) << "the first note still sounds 7 ms after the next onset";
                EXPECT_LT (later, 0.75f * before);
            }
            else
            {
                // Both notes add up here: after 7 ms about 0.132 + 0.007 = 0.139, some 1.1 times
                // `before`, and half a step in 0.1875 + 0.0625 = 0.25, twice `before`.
                EXPECT_GT (after, 0.95f * before) << "the first note was cut";
                EXPECT_GT (later, 1.2f * before);
            }
        }
    }

    TEST_P (LanePlayback, PanPlacesTheNotesInTheStereoField)
    {
        // The track's pan and the pan lane (steps -100 .. 100) at their ends silence the other side;
        // at their centres both sides are equal. A pan lane that is on overrides the track's pan.
        PatternSpec spec;
        spec.sample = burstSampleFile (laneRate);

        enum Side
        {
            centre,
            leftOnly,
            rightOnly
        };
        struct Case
        {
            const char* what;
            StepTreeEdit edit;
            Side side;
        };

        const Case cases[] = {
            { "track pan 0.5", [] (juce::XmlElement& s) { s.setAttribute ("B_C_A_G_h", 0.5); }, centre },
            { "track pan 0", [] (juce::XmlElement& s) { s.setAttribute ("B_C_A_G_h", 0.0); }, leftOnly },
            { "track pan 1", [] (juce::XmlElement& s) { s.setAttribute ("B_C_A_G_h", 1.0); }, rightOnly },
            { "pan lane 0", [] (juce::XmlElement& s) { setLane (s, 'G', 0); }, centre },
            { "pan lane -100", [] (juce::XmlElement& s) { setLane (s, 'G', -100); }, leftOnly },
            { "pan lane 100", [] (juce::XmlElement& s) { setLane (s, 'G', 100); }, rightOnly },
            { "pan lane -100 over track pan 1",
              [] (juce::XmlElement& s)
              {
                  // The track's pan and the lane point to opposite sides, so the result shows
                  // which of the two wins.
                  s.setAttribute ("B_C_A_G_h", 1.0);
                  setLane (s, 'G', -100);
              },
              leftOnly },
        };

        for (auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            auto plugin = load (spec, c.edit);
            ASSERT_NE (plugin, nullptr);
            const auto result = play (*plugin, (int) (laneRate * 2.0));
            plugin->releaseResources();
            expectFiniteAndBounded (result.audio);

            if (c.side == centre)
            {
                expectCentred (result.audio);
                continue;
            }

            // Channel 0 is left. A positive balanceDb means the left is louder, and 60 dB is an
            // amplitude ratio of 1000. The absolute value is tested apart from the sign, so a
            // failure tells leakage from swapped sides.
            const int sounding = c.side == leftOnly ? 0 : 1;
            EXPECT_GT (measure (result.audio, sounding).peak, 0.05f) << "the panned side is silent";
            EXPECT_GT (std::abs (balanceDb (result.audio)), 60.0) << "the other side is not silent";
            EXPECT_EQ (balanceDb (result.audio) > 0.0, sounding == 0) << "panned to the wrong side";
        }
    }

    TEST_P (LanePlayback, MasterEffectsActOnlyWhenSwitchedOn)
    {
        PatternSpec spec;
        spec.sample = burstSampleFile (laneRate);
        const int numSamples = (int) (laneRate * 4.0);

        struct Setting
        {
            const char* name;
            float value;
        };
        struct Case
        {
            const char* what;
            const char* switchName;
            std::vector<Setting> settings;
            std::function<void (const juce::AudioBuffer<float>& on, const juce::AudioBuffer<float>& reference)> check;
        };

        // Values are normalised host parameters from 0 to 1. The gain checks compare the RMS level
        // with the untouched reference: -6 dB is half the amplitude, -4 dB about 0.63 of it. The
        // clipper is judged by the shape of the signal instead, since a drive that merely changed
        // the level would leave unexplainedShare near zero.
        const Case cases[] = {
            { "EQ +12 dB in every band",
              "Master EQ On/Off",
              { { "Master EQ Lo Gain", 1.0f }, { "Master EQ Mid Gain", 1.0f }, { "Master EQ Hi Gain", 1.0f } },
              [] (auto& on, auto& ref)
              {
                  const auto gain = db (measure (on).rms / measure (ref).rms);
                  EXPECT_GT (gain, 8.0);
                  EXPECT_LT (gain, 14.0);
              } },
            { "EQ mid cut",
              "Master EQ On/Off",
              { { "Master EQ Mid Gain", 0.0f } },
              [] (auto& on, auto& ref)
              {
                  const auto gain = db (measure (on).rms / measure (ref).rms);
                  EXPECT_LT (gain, -4.0);
              } },
            { "compressor at the lowest threshold",
              "Master Comp On/Off",
              { { "Master Comp Thresh", 0.0f }, { "Master Comp Ratio", 1.0f }, { "Master Comp Atk", 0.0f } },
              [] (auto& on, auto& ref)
              {
                  const auto gain = db (measure (on).rms / measure (ref).rms);
                  EXPECT_LT (gain, -6.0);
              } },
            { "clipper at full drive",
              "Master Clip On/Off",
              { { "Master Clip Drive", 1.0f } },
              [] (auto& on, auto& ref)
              {
                  const auto share = unexplainedShare (on, ref);
                  EXPECT_GT (share, 0.01) << "the clipper adds no partials";
              } },
        };

        // Rendered once with default settings and used by every case. The inner scope destroys
        // that instance before the cases load their own.
        juce::AudioBuffer<float> reference;
        {
            auto plugin = load (spec);
            ASSERT_NE (plugin, nullptr);
            reference = play (*plugin, numSamples).audio;
            plugin->releaseResources();
            ASSERT_GT (measure (reference).peak, 0.05f);
            expectCentred (reference);
        }

        for (auto& c : cases)
        {
            SCOPED_TRACE (c.what);
            auto plugin = load (spec);
            ASSERT_NE (plugin, nullptr);

            for (auto& s : c.settings)
                setParameter (*plugin, parameterIndex (*plugin, s.name), s.value);

            // First half of the case: the settings are changed but the effect's switch is not
            // touched, so the output must match the reference sample by sample.
            const auto off = play (*plugin, numSamples).audio;
            expectFiniteAndBounded (off);
            EXPECT_LT (maxDifference (off, reference), 1.0e-4) << "the settings act with the effect switched off";
            plugin->releaseResources();

            // A fresh instance, so that the second render starts from the same state as the
            // reference rather than from the tails and envelopes of the first.
            auto second = load (spec);
            ASSERT_NE (second, nullptr);

            for (auto& s : c.settings)
                setParameter (*second, parameterIndex (*second, s.name), s.value);

            setParameter (*second, parameterIndex (*second, c.switchName), 1.0f);
            const auto on = play (*second, numSamples).audio;
            second->releaseResources();
            expectFiniteAndBounded (on);
            c.check (on, reference);
        }
    }

    TEST_P (LanePlayback, SendDelayEchoesOnTheSyncedGrid)
    {
        // One short burst per bar; the unit's delay send fully up and the feedback high: the silence
        // after the burst fills with echoes one synced delay time apart. The time comes from the
        // parameter texts: a note value "1/n" of a 4/4 bar, type "1" straight, "2" triplet, "3" dotted.
        PatternSpec spec;
        spec.sample = burstSampleFile (laneRate);
        ASSERT_TRUE (spec.setSteps ("1000000000000000"));
        const int numSamples = (int) (laneRate * 2.0);

        {
            auto dry = load (spec);
            ASSERT_NE (dry, nullptr);
            const auto dryAudio = play (*dry, numSamples).audio;
            dry->releaseResources();
            // Makes sure that further onsets found in the wet render come from the delay and not
            // from the pattern. The render is one bar long, so the burst occurs once.
            EXPECT_EQ (findOnsets (dryAudio, 1.0e-3f, 256).size(), 1u) << "the dry pattern is one burst per bar";
        }

        struct Case
        {
            int syncTime;
            int syncType;
        }; // -1: the default
        // Indices of the choices, made into host values by dividing by the highest index: time 4
        // becomes 4 / 7 = 0.571, and types 0, 1 and 2 become 0, 0.5 and 1. The first case leaves
        // both parameters as loaded.
        const Case cases[] = { { -1, -1 }, { 4, 0 }, { 5, 1 }, { 3, 2 } };

        for (auto& c : cases)
        {
            auto plugin = load (spec, [] (juce::XmlElement& s) { s.setAttribute ("B_C_A_J_h", 1.0); });
            ASSERT_NE (plugin, nullptr);
            auto& params = plugin->getParameters();
            const auto syncTime = parameterIndex (*plugin, "STEP SndDelay Sync Time");
            const auto syncType = parameterIndex (*plugin, "STEP SndDelay SyncType");
            ASSERT_GE (syncTime, 0);
            ASSERT_GE (syncType, 0);
            setParameter (*plugin, parameterIndex (*plugin, "STEP SndDelay Feedback"), 0.8f);

            if (c.syncTime >= 0)
                setParameter (*plugin, syncTime, (float) c.syncTime / 7.0f);

            if (c.syncType >= 0)
                setParameter (*plugin, syncType, (float) c.syncType / 2.0f);

            // The expectation is built from the displayed texts, so the test needs no table of
            // which index stands for which note value.
            const auto timeText = params[syncTime]->getCurrentValueAsText();
            const auto typeText = params[syncType]->getCurrentValueAsText().trim();
            SCOPED_TRACE ((timeText + ", type " + typeText).toStdString());

            const auto denominator = timeText.fromFirstOccurrenceOf ("/", false, false).getDoubleValue();
            // A text without a slash yields an empty string and thus 0, which would otherwise be a
            // divisor below.
            ASSERT_GT (denominator, 0.0) << "sync time text " << quoted (timeText);
            const double typeFactor = typeText == "2" ? 2.0 / 3.0 : typeText == "3" ? 1.5 : 1.0;
            // A text of 1/8 gives 96000 / 8 = 12000 samples straight, 8000 as a triplet and 18000
            // dotted.
            const double expectedSpacing = laneRate * 60.0 / laneBpm * 4.0 / denominator * typeFactor;

            const auto wet = play (*plugin, numSamples).audio;
            plugin->releaseResources();
            expectFiniteAndBounded (wet);

            const auto echoes = findOnsets (wet, 1.0e-3f, 256);
            // The first onset is the burst itself, so three onsets mean at least two echoes. They
            // fit into the 96000 rendered samples only while the spacing is below half a bar.
            ASSERT_GE (echoes.size(), 3u) << "the silence after the burst holds no echoes";

            MismatchList mismatches;

            // Checks at most the first three gaps. The tolerance is 1 % plus 32 samples, so 152
            // samples for a spacing of 12000.
            for (size_t k = 1; k < juce::jmin ((size_t) 4, echoes.size()); ++k)
                if (std::abs ((echoes[k] - echoes[k - 1]) - expectedSpacing) > 0.01 * expectedSpacing + 32.0)
                    mismatches.add ("echo " + juce::String ((int) k) + " follows after " + juce::String (echoes[k] - echoes[k - 1])
                                    + " samples, expected " + juce::String (expectedSpacing, 1));

            EXPECT_TRUE (mismatches.empty()) << mismatches.report();
        }
    }

    TEST_P (LanePlayback, RandomAutomationOfEveryParameterStaysFiniteAndBounded)
    {
        PatternSpec spec;
        spec.sample = burstSampleFile (laneRate);

        struct Case
        {
            double rate;
            int blockSize;
        };
        const Case cases[] = { { 44100.0, 256 }, { 96000.0, 1024 }, { 44100.0, 1000 }, { 96000.0, 64 } };
        // The fixed seed makes a failure repeatable. The generator lives outside the loop, so each
        // case continues the sequence and gets different values; reordering the cases changes what
        // each one receives.
        std::mt19937 random (20261215);

        for (auto& c : cases)
        {
            SCOPED_TRACE ("rate " + std::to_string (c.rate) + ", block " + std::to_string (c.blockSize));
            auto plugin = load (spec, {}, c.rate, c.blockSize);
            ASSERT_NE (plugin, nullptr);
            auto& params = plugin->getParameters();
            std::uniform_real_distribution<float> unit (0.0f, 1.0f);

            // Parameters are set directly in the callback. setParameter would not do here: it
            // renders blocks of its own, at laneRate, in the middle of this render.
            const auto result = play (*plugin, (int) (10.0 * c.rate), c.rate, c.blockSize,
                                      [&] (int block)
                                      {
                                          // Blocks per 50 ms, rounded down: 8 for 256 samples at
                                          // 44.1 kHz, 75 for 64 samples at 96 kHz. The lower bound
                                          // of 1 keeps the modulo below from dividing by zero when
                                          // a block is longer than 50 ms.
                                          const auto everyBlocks = juce::jmax (1, (int) (0.05 * c.rate) / c.blockSize);

                                          if (block % everyBlocks != 0)
                                              return;

                                          // Each parameter has a 30 % chance to jump at every
                                          // visit. Bypass is left out, since a bypassed plug-in
                                          // would not put its processing to the test.
                                          for (auto* p : params)
                                              if (p != plugin->getBypassParameter() && unit (random) < 0.3f)
                                                  p->setValueNotifyingHost (unit (random));

                                          pumpMessages (1); // changes that the plug-in carries out on its message thread
                                      });

            plugin->releaseResources();
            expectFiniteAndBounded (result.audio);
        }
    }

    // Runs every test above once per plug-in format, so the parameter names and the fixed index
    // used in them must hold for both.
    INSTANTIATE_TEST_SUITE_P (Formats, LanePlayback, ::testing::Values (PluginKind::vst3, PluginKind::vst2), printKind);

} // namespace lane_tests
} // namespace zhost
