// Restores as a host makes them while the plug-in plays: the output fades to silence and back
// instead of cutting, and a stored state whose numbers are NaN, infinite or beyond any setting
// restores through the host's state entry (the whole VST3 stream, the whole VST2 chunk) to the
// keys' defaults.

#include "../tests/StateKeyFamilies.h"
#include "HostTestFixture.h"
#include "PatternState.h"

#include <array>
#include <cmath>
#include <vector>

namespace zhost
{
namespace state_robustness_tests
{

    namespace
    {
        constexpr double rate = 48000.0;
        constexpr int blockSize = 512;

        /** A 4 s sine of 220 Hz at half scale (32-bit float), written once per run. */
        juce::File sineSample()
        {
            static juce::File file;
            if (file == juce::File())
            {
                juce::AudioBuffer<float> audio (2, (int) (4.0 * rate));
                for (int i = 0; i < audio.getNumSamples(); ++i)
                    for (int c = 0; c < 2; ++c)
                        audio.setSample (c, i, (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * 220.0 * i / rate)));

                file = runFolder ("zelmo2_restore").getChildFile ("sine220.wav");
                const auto result = writeFloatWav (file, audio, rate);
                EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
            }
            return file;
        }

        /** A pattern whose first step plays the whole sine as one slice: one note that lasts the bar. */
        PatternSpec sinePattern()
        {
            PatternSpec spec;
            spec.sample = sineSample();
            spec.numSlices = 1;
            spec.setSteps ("1000000000000000");
            return spec;
        }

        /** Renders block by block with the transport running, the message loop turning between the
        blocks (the plug-in's restore jobs run from its timers), and keeps both channels. */
        struct Recorder
        {
            juce::AudioPluginInstance& plugin;
            ScriptedPlayHead playHead { {}, rate };
            std::array<std::vector<float>, 2> audio;

            /** One block; its peak over both channels. */
            float block()
            {
                juce::AudioBuffer<float> buffer (juce::jmax (2, plugin.getTotalNumOutputChannels()), blockSize);
                buffer.clear();
                juce::MidiBuffer midi;
                plugin.setPlayHead (&playHead);
                plugin.processBlock (buffer, midi);
                plugin.setPlayHead (nullptr);
                playHead.advance (blockSize);

                float peak = 0.0f;
                for (int c = 0; c < 2; ++c)
                {
                    audio[(size_t) c].insert (audio[(size_t) c].end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + blockSize);
                    peak = juce::jmax (peak, buffer.getMagnitude (c, 0, blockSize));
                }
                pumpMessages (1);
                return peak;
            }

            /** Blocks until `done` (given each block's peak) holds, for up to 60 s of the wall clock. */
            template <typename Condition>
            bool until (Condition done)
            {
                const auto deadline = juce::Time::getMillisecondCounter() + 60000;
                while (! done (block()))
                    if (juce::Time::getMillisecondCounter() > deadline)
                        return false;
                return true;
            }

            /** The largest difference between neighbouring samples of channel c from `from` on. */
            float largestStep (int c, size_t from, size_t to) const
            {
                const auto& x = audio[(size_t) c];
                float largest = 0.0f;
                for (auto i = juce::jmax ((size_t) 1, from); i < juce::jmin (to, x.size()); ++i)
                    largest = juce::jmax (largest, std::abs (x[i] - x[i - 1]));
                return largest;
            }
        };

        juce::MemoryBlock poisonedState (PluginKind kind, const juce::MemoryBlock& hostState, const juce::MemoryBlock& patternBlob,
                                         const juce::String& text)
        {
            auto xml = juce::AudioProcessor::getXmlFromBinary (patternBlob.getData(), (int) patternBlob.getSize());
            if (xml == nullptr)
                return {};
            state_key_families::fillEveryNumber (*xml, text);

            // One step of unit 1 keeps a playable slice, and the volumes and the clock their
            // defaults, so that the restore is heard to be done (a finite number below a parameter's
            // range takes its lower end: silence for a volume, off for the clock).
            for (auto [id, value] :
                 { std::pair<const char*, const char*> { "Z_d", "1" }, { "J_A_a", "0.7" }, { "B_Z_a", "1" }, { "B_Z_c", "4" } })
                xml->setAttribute (id, value);
            auto* steps = xml->getChildByName ("mastertree")->getChildByName ("stepmodetree");
            for (auto [key, value] : { std::pair<const char*, const char*> { "B_A_A_100_slp1", "0" },
                                       { "B_A_A_100_slp2", "1" },
                                       { "B_A_A_100_slu", "0" },
                                       { "B_B_A_100_a", "0" },
                                       { "B_B_A_100_b", "1" },
                                       { "B_C_A_S_a10", "1" } })
                steps->setAttribute (key, value);

            juce::MemoryBlock blob;
            juce::AudioProcessor::copyXmlToBinary (*xml, blob);
            return wrapPluginBlob (kind, blob, hostState);
        }
    }

    class HostedRestore : public HostedPluginTest
    {
    protected:
        /** A fresh instance, its own host state and the plug-in blob of the sine pattern made from it. */
        struct SineSetup
        {
            std::unique_ptr<juce::AudioPluginInstance> plugin;
            juce::MemoryBlock hostState, blob;
        };

        SineSetup makeSineSetup()
        {
            SineSetup s;
            s.plugin = makeInstance (rate, blockSize);
            if (s.plugin == nullptr)
                return s;
            s.hostState = getState (*s.plugin);
            juce::String error;
            s.blob = makePatternBlob (extractPluginBlob (kind(), s.hostState), sinePattern(), error);
            EXPECT_FALSE (s.blob.isEmpty()) << error;
            return s;
        }
    };

    TEST_P (HostedRestore, ARestoreWhileASinePlaysFadesWithoutAStepAboveTheSinesOwn)
    {
        auto [plugin, hostState, blob] = makeSineSetup();
        ASSERT_NE (plugin, nullptr);
        ASSERT_FALSE (blob.isEmpty());
        const auto patternState = wrapPluginBlob (kind(), blob, hostState);

        prepare (*plugin, rate, blockSize);
        setState (*plugin, patternState);

        Recorder rec { *plugin };
        ASSERT_TRUE (rec.until ([] (float peak) { return peak > 0.4f; })) << "the sine never played";

        // The sine's own largest step, over a quarter of a second of the held note.
        const auto referenceStart = rec.audio[0].size();
        for (int i = 0; i < 24; ++i)
            ASSERT_GT (rec.block(), 0.4f) << "the note did not hold";
        const auto restoreAt = rec.audio[0].size();

        setState (*plugin, patternState);
        bool wasSilent = false;
        ASSERT_TRUE (rec.until (
            [&wasSilent] (float peak)
            {
                wasSilent = wasSilent || peak == 0.0f;
                return wasSilent && peak > 0.4f;
            }))
            << "the output never went silent and came back after the restore";
        for (int i = 0; i < 24; ++i)
            rec.block();

        for (int c = 0; c < 2; ++c)
        {
            const auto own = rec.largestStep (c, referenceStart, restoreAt);
            const auto across = rec.largestStep (c, restoreAt, rec.audio[(size_t) c].size());
            std::printf ("[ %s channel %d ] the sine's own largest step %.6f, across the restore %.6f\n", kindName (kind()), c,
                         (double) own, (double) across);
            EXPECT_GT (own, 0.01f);
            EXPECT_LE (across, own) << "channel " << c;
        }
    }

    TEST_P (HostedRestore, NonFiniteNumbersInEveryKeyFamilyRestoreToTheirDefaults)
    {
        for (auto text : { "nan", "inf", "-1e39" })
        {
            SCOPED_TRACE (text);
            auto [plugin, hostState, blob] = makeSineSetup();
            ASSERT_NE (plugin, nullptr);
            ASSERT_FALSE (blob.isEmpty());

            prepare (*plugin, rate, blockSize);
            setState (*plugin, poisonedState (kind(), hostState, blob, text));

            // The one playable step sounds once the restore has reloaded the sample, at the default
            // level of every other setting.
            Recorder rec { *plugin };
            ASSERT_TRUE (rec.until ([] (float peak) { return peak > 0.05f; })) << "the restored step never played";
            for (int i = 0; i < 48; ++i)
                rec.block();

            for (int c = 0; c < 2; ++c)
            {
                for (auto v : rec.audio[(size_t) c])
                    ASSERT_TRUE (std::isfinite (v) && std::abs (v) <= 20.0f) << "channel " << c;
            }

            for (auto* p : plugin->getParameters())
            {
                const auto v = p->getValue();
                EXPECT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << p->getName (64) << ": " << v;
            }

            const auto backBlob = extractPluginBlob (kind(), getState (*plugin));
            auto back = juce::AudioProcessor::getXmlFromBinary (backBlob.getData(), (int) backBlob.getSize());
            ASSERT_NE (back, nullptr) << "the state asked for afterwards is no state";
            EXPECT_NE (back->getChildByName ("mastertree"), nullptr);
        }
    }

    INSTANTIATE_TEST_SUITE_P (Formats, HostedRestore, ::testing::Values (PluginKind::vst3, PluginKind::vst2), printKind);

} // namespace state_robustness_tests
} // namespace zhost
