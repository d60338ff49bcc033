// The plug-in side by side with two peers from Debian on the same work, each hosted as a host
// would (JUCE's hosting classes: the built VST3, the peers as LV2), in alternating rounds so that
// the machine's noise falls on all of them alike:
//   pattern     the VST3 playing 16 steps of one slice each at 120 BPM (1/16), 8 s, 48 kHz, 512
//   drums       the drum sampler peer (avldrums.lv2, its first kit) with a note on each step
//   plate       the plate reverb peer (dragonfly-reverb-lv2) on the VST3's dry render
//   reverb      the plug-in's send reverb core alone on the same dry render (in process, with the
//               everything-on settings)
//   everything  the in-process everything-on render, and the same with both sends at 0
// Each prints the CPU time of the rendering thread per second of audio (the median of the rounds)
// and the resident memory it added when it was loaded; then the ratios. It measures only: no
// figure fails it. The peers are loaded and run as yardsticks, nothing else.
//
// Usage: zelmo2_side_by_side <plug-in.vst3> [rounds]   (default 5 rounds)

#include "bench/BenchRig.h"
#include "dsp/SendReverb.h"
#include "hosttest/HostSupport.h"
#include "hosttest/PatternState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace side_by_side
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    constexpr double seconds = 8.0;
    constexpr int numSamples = (int) (rate * seconds);
    constexpr int stepSamples = 6000; // a 1/16 step at 120 BPM

    double threadSeconds()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
    }

    /** The process's resident memory in MB (VmRSS). */
    double residentMegabytes()
    {
        std::ifstream status ("/proc/self/status");
        std::string line;
        while (std::getline (status, line))
            if (line.rfind ("VmRSS:", 0) == 0)
                return std::stod (line.substr (6)) / 1024.0;
        return 0.0;
    }

    struct Contestant
    {
        std::string name;
        std::function<void()> renderOnce; // 8 s of audio
        double memory = 0.0;
        std::vector<double> times;
    };

    double median (std::vector<double> v)
    {
        if (v.empty())
            return 0.0;
        std::sort (v.begin(), v.end());
        return v[v.size() / 2];
    }

    std::unique_ptr<juce::AudioPluginInstance> loadLv2 (juce::LV2PluginFormat& format, const juce::String& uri, juce::String& error)
    {
        juce::OwnedArray<juce::PluginDescription> found;
        format.findAllTypesForFile (found, uri);
        if (found.isEmpty())
        {
            error = "no LV2 plug-in " + uri + " (scripts/setup.sh installs the peers)";
            return {};
        }
        auto instance = format.createInstanceFromDescription (*found.getFirst(), rate, block, error);
        if (instance != nullptr)
        {
            instance->enableAllBuses();
            instance->setRateAndBufferSizeDetails (rate, block);
            instance->prepareToPlay (rate, block);
        }
        return instance;
    }

    /** Renders `input` (or silence) through `plugin` in prepared blocks, with `notes` as note
        ons at their sample positions (each note off half a step later); returns the output. */
    juce::AudioBuffer<float> renderThrough (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>* input,
                                            const std::vector<int>& notes, int note)
    {
        const auto channels = juce::jmax (2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, block), out (2, numSamples);
        juce::MidiBuffer midi;
        for (int done = 0; done < numSamples; done += block)
        {
            const auto n = juce::jmin (block, numSamples - done);
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, n);
            view.clear();
            if (input != nullptr)
                for (int c = 0; c < juce::jmin (2, input->getNumChannels()); ++c)
                    view.copyFrom (c, 0, *input, c, done, n);
            midi.clear();
            for (const auto at : notes)
            {
                if (at >= done && at < done + n)
                    midi.addEvent (juce::MidiMessage::noteOn (10, note, (juce::uint8) 100), at - done);
                const auto off = at + stepSamples / 2;
                if (off >= done && off < done + n)
                    midi.addEvent (juce::MidiMessage::noteOff (10, note), off - done);
            }
            plugin.processBlock (view, midi);
            for (int c = 0; c < 2; ++c)
                out.copyFrom (c, done, view, juce::jmin (c, plugin.getTotalNumOutputChannels() - 1), 0, n);
        }
        return out;
    }

    int run (const juce::File& vst3, int rounds)
    {
        juce::String error;
        const auto before = residentMegabytes();

        // The plug-in: a 16-slice sample, one slice per step, every step on.
        zhost::PluginLoader loader;
        auto plugin = loader.load (vst3, rate, block, error);
        if (plugin == nullptr)
        {
            std::fprintf (stderr, "cannot load %s: %s\n", vst3.getFullPathName().toRawUTF8(), error.toRawUTF8());
            return 2;
        }
        plugin->enableAllBuses();
        plugin->setRateAndBufferSizeDetails (rate, block);
        plugin->prepareToPlay (rate, block);

        const auto folder = juce::File::createTempFile ("side-by-side");
        folder.createDirectory();
        zhost::PatternSpec spec;
        spec.sample = folder.getChildFile ("slices.wav");
        spec.numSlices = 16;
        if (const auto written = zhost::writeBurstSample (spec.sample, rate, 16, 0.125, 0.1); written.failed())
        {
            std::fprintf (stderr, "%s\n", written.getErrorMessage().toRawUTF8());
            return 2;
        }
        const auto hostState = zhost::getState (*plugin);
        const auto blob = zhost::makePatternBlob (zhost::extractPluginBlob (zhost::PluginKind::vst3, hostState), spec, error);
        if (blob.isEmpty())
        {
            std::fprintf (stderr, "no pattern state: %s\n", error.toRawUTF8());
            return 2;
        }
        zhost::setState (*plugin, zhost::wrapPluginBlob (zhost::PluginKind::vst3, blob, hostState));
        zhost::pumpMessages (800); // the sample loads from the plug-in's timers

        zhost::ScriptedPlayHead::Script script;
        script.bpm = 120.0;
        auto renderPattern = [&]
        {
            zhost::ScriptedPlayHead head (script, rate);
            zhost::RenderOptions options;
            options.numSamples = numSamples;
            return zhost::render (*plugin, head, block, options).audio;
        };
        const auto dry = renderPattern();
        const auto afterPlugin = residentMegabytes();
        if (zhost::measure (dry).peak <= 0.0f)
            std::fprintf (stderr, "warning: the plug-in's pattern render is silent\n");

        // The peers.
        juce::LV2PluginFormat lv2;
        auto drums = loadLv2 (lv2, "http://gareus.org/oss/lv2/avldrums#BlackPearl", error);
        if (drums == nullptr)
        {
            std::fprintf (stderr, "%s\n", error.toRawUTF8());
            return 2;
        }
        std::vector<int> steps;
        for (int at = 0; at < numSamples; at += stepSamples)
            steps.push_back (at);
        // The kit loads in the background: wait until a note sounds (at most 10 s).
        for (int tries = 0; tries < 100 && zhost::measure (renderThrough (*drums, nullptr, { 0 }, 36)).peak <= 0.0f; ++tries)
            zhost::pumpMessages (100);
        const auto afterDrums = residentMegabytes();

        auto plate = loadLv2 (lv2, "urn:dragonfly:plate", error);
        if (plate == nullptr)
        {
            std::fprintf (stderr, "%s\n", error.toRawUTF8());
            return 2;
        }
        const auto afterPlate = residentMegabytes();

        // The plug-in's own send reverb with the everything-on settings (decay 0.8, ducking 0.5,
        // modulation depth 0.5), on the same dry render, the dry signal as its ducking side chain.
        SendReverbCore reverb;
        reverb.prepare ({ rate, (juce::uint32) block, 2 });
        SendReverbSettings settings;
        settings.decay = 0.8f;
        settings.duckSensitivity = 0.5f;
        settings.modDepth = 0.5f;
        reverb.setSettings (settings);
        juce::AudioBuffer<float> wet (2, block);
        auto renderReverb = [&]
        {
            for (int done = 0; done < numSamples; done += block)
            {
                const auto n = juce::jmin (block, numSamples - done);
                for (int c = 0; c < 2; ++c)
                    wet.copyFrom (c, 0, dry, c, done, n);
                const juce::dsp::AudioBlock<const float> side (dry.getArrayOfReadPointers(), 2, (size_t) done, (size_t) n);
                reverb.processStepMode (juce::dsp::AudioBlock<float> (wet).getSubBlock (0, (size_t) n), side);
            }
        };

        benchrig::Scenario all;
        all.everything = true;
        benchrig::Rig everything (all);
        auto sendsOffScenario = all;
        sendsOffScenario.sendsOff = true;
        benchrig::Rig sendsOff (sendsOffScenario);
        const auto afterRigs = residentMegabytes();
        auto renderRig = [] (benchrig::Rig& rig)
        {
            for (int b = rig.blocksIn (seconds); b > 0; --b)
                rig.processBlock();
        };

        std::vector<Contestant> contestants;
        contestants.push_back ({ "plug-in: pattern (VST3)", [&] { renderPattern(); }, afterPlugin - before, {} });
        contestants.push_back ({ "drum sampler peer: a note on each step (LV2)", [&] { renderThrough (*drums, nullptr, steps, 36); }, afterDrums - afterPlugin, {} });
        contestants.push_back ({ "plate reverb peer: on the dry render (LV2)", [&] { renderThrough (*plate, &dry, {}, 0); }, afterPlate - afterDrums, {} });
        contestants.push_back ({ "plug-in: send reverb core on the dry render", renderReverb, 0.0, {} });
        contestants.push_back ({ "plug-in: everything on (in process)", [&] { renderRig (everything); }, 0.0, {} });
        contestants.push_back ({ "plug-in: everything on, both sends at 0", [&] { renderRig (sendsOff); }, 0.0, {} });

        // What each one renders, so that a silent render (a peer that did not load its kit) shows.
        std::printf ("peak levels: plug-in pattern %.3f, drum sampler peer %.3f, plate reverb peer %.3f\n",
                     zhost::measure (dry).peak, zhost::measure (renderThrough (*drums, nullptr, steps, 36)).peak,
                     zhost::measure (renderThrough (*plate, &dry, {}, 0)).peak);

        for (int r = 0; r < rounds; ++r)
            for (auto& c : contestants)
            {
                const auto start = threadSeconds();
                c.renderOnce();
                c.times.push_back ((threadSeconds() - start) / seconds);
            }

        std::printf ("side by side: %d rounds of %.0f s, 48 kHz, %d-sample blocks; CPU of the rendering thread per second of audio (median)\n",
                     rounds, seconds, block);
        for (const auto& c : contestants)
        {
            std::printf ("  %-48s %8.3f ms", c.name.c_str(), 1000.0 * median (c.times));
            if (c.memory > 0.0)
                std::printf ("   resident memory added when loaded: %.1f MB", c.memory);
            std::printf ("\n");
        }
        std::printf ("  the two in-process renders together added %.1f MB; the whole process holds %.1f MB\n",
                     afterRigs - afterPlate, residentMegabytes());

        const auto t = [&] (size_t i) { return median (contestants[i].times); };
        std::printf ("ratios:\n");
        std::printf ("  pattern / drum sampler peer:                        %.2f\n", t (0) / t (1));
        std::printf ("  send reverb core / plate reverb peer:               %.2f\n", t (3) / t (2));
        std::printf ("  (everything on - both sends at 0) / plate peer:     %.2f (the sends run at 0 as well while playing)\n",
                     (t (4) - t (5)) / t (2));

        plugin->releaseResources();
        drums->releaseResources();
        plate->releaseResources();
        folder.deleteRecursively();
        return 0;
    }
}

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf (stderr, "usage: %s <plug-in.vst3> [rounds]\n", argv[0]);
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI init;
    const auto rounds = argc > 2 ? juce::jmax (1, std::atoi (argv[2])) : 5;
    return side_by_side::run (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]), rounds);
}
