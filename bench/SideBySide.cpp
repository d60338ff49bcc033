// The plug-in side by side with two peers from Debian on the same work, each hosted as a host
// would (JUCE's hosting classes: the built VST3, the peers as LV2), in alternating rounds so that
// the machine's noise falls on all of them alike:
//   pattern     the VST3 playing 16 steps of one slice each at 120 BPM (1/16), 8 s, 48 kHz, 512
//   everything  a second VST3 instance playing the same pattern with everything on (the unit's
//               four inserts, both sends, the pan and filter lanes, the master EQ, compressor
//               and clipper)
//   drums 36/38 the drum sampler peer (avldrums.lv2, its first kit) with a note on each step, once
//               with note 36 and once with 38 (the peer's cost differs between its sounds)
//   plate       the plate reverb peer (dragonfly-reverb-lv2) on the pattern's dry render
//   reverb      the plug-in's send reverb core alone on the same dry render (in process, with the
//               everything-on settings)
// Each prints the CPU time of the rendering thread per second of audio (median, min and max of
// the rounds) and the resident memory it added when it was loaded; then the ratios, the
// plug-in's against the cheaper of the drum sampler's two notes. The machine's load average is
// printed before and after. It measures only: no figure fails it. The peers are loaded and run as
// yardsticks, nothing else.
//
// Usage: zelmo2_side_by_side <plug-in.vst3> [rounds]           (default 7 rounds)
//        zelmo2_side_by_side --memory <plug-in.vst3> <rate> [seconds]
//        zelmo2_side_by_side --memory-peer <rate> [seconds]
// The memory forms run one instance (the plug-in with everything on, or the drum sampler peer
// with a note on each step) for `seconds` of audio (default 300) at 120 BPM and print the
// resident memory it added to the bare host: after loading, and after the render. Run each in
// a process of its own, so that the bare host's figure is the process's own.
// scripts/side_by_side.sh runs them pinned to one core, on a quiet machine or with every other
// core busy.

#include "dsp/SendReverb.h"
#include "hosttest/HostSupport.h"
#include "hosttest/PatternState.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace side_by_side
{
constexpr int block = 512;
constexpr double seconds = 8.0;
constexpr double bpm = 120.0;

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

std::string loadAverage()
{
    std::ifstream in ("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

struct Contestant
{
    std::string name;
    std::function<void()> renderOnce; // 8 s of audio
    double memory = 0.0;
    std::vector<double> times;

    double median() const
    {
        auto v = times;
        if (v.empty())
            return 0.0;
        std::sort (v.begin(), v.end());
        return v.size() % 2 == 1 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
    }
    double min() const { return times.empty() ? 0.0 : *std::min_element (times.begin(), times.end()); }
    double max() const { return times.empty() ? 0.0 : *std::max_element (times.begin(), times.end()); }
};

std::unique_ptr<juce::AudioPluginInstance> loadLv2 (juce::LV2PluginFormat& format, const juce::String& uri, double rate,
                                                    juce::String& error)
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

/** A note on at each step position of a 1/16 clock at 120 BPM, its note off half a step later,
        for the blocks from `done` on of `n` samples. */
void addStepNotes (juce::MidiBuffer& midi, juce::int64 done, int n, double rate, int note)
{
    const auto step = (juce::int64) std::lround (rate * 60.0 / bpm / 4.0);
    const auto half = step / 2;
    for (auto at = juce::jmax ((juce::int64) 0, (done - half) / step * step); at < done + n; at += step)
    {
        if (at >= done)
            midi.addEvent (juce::MidiMessage::noteOn (10, note, (juce::uint8) 100), (int) (at - done));
        if (at + half >= done && at + half < done + n)
            midi.addEvent (juce::MidiMessage::noteOff (10, note), (int) (at + half - done));
    }
}

/** Renders `numSamples` through `plugin` in prepared blocks: `input` (or silence) in, a note
        on each step when `note` is 0 or more; `out` (when given) takes the output. */
void renderThrough (juce::AudioPluginInstance& plugin, double rate, juce::int64 numSamples, const juce::AudioBuffer<float>* input, int note,
                    juce::AudioBuffer<float>* out, const std::function<void (juce::int64)>& everyBlock = {})
{
    const auto channels = juce::jmax (2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    juce::AudioBuffer<float> buffer (channels, block);
    juce::MidiBuffer midi;
    for (juce::int64 done = 0; done < numSamples; done += block)
    {
        const auto n = (int) juce::jmin ((juce::int64) block, numSamples - done);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, n);
        view.clear();
        if (input != nullptr)
            for (int c = 0; c < juce::jmin (2, input->getNumChannels()); ++c)
                view.copyFrom (c, 0, *input, c, (int) done, n);
        midi.clear();
        if (note >= 0)
            addStepNotes (midi, done, n, rate, note);
        plugin.processBlock (view, midi);
        if (out != nullptr)
            for (int c = 0; c < 2; ++c)
                out->copyFrom (c, (int) done, view, juce::jmin (c, plugin.getTotalNumOutputChannels() - 1), 0, n);
        if (everyBlock)
            everyBlock (done);
    }
}

/** The drum sampler peer loads its kit in the background: waits until a note sounds (at
        most 10 s). */
void waitForKit (juce::AudioPluginInstance& drums, double rate)
{
    juce::AudioBuffer<float> probe (2, block * 16);
    for (int tries = 0; tries < 100; ++tries)
    {
        renderThrough (drums, rate, probe.getNumSamples(), nullptr, 36, &probe);
        if (zhost::measure (probe).peak > 0.0f)
            return;
        zhost::pumpMessages (100);
    }
}

/** A VST3 instance at `rate` playing a 16-slice sample, one slice per step, every step on;
        with `everything`, everything in the unit's path and the master chain on. */
std::unique_ptr<juce::AudioPluginInstance> loadPlugin (zhost::PluginLoader& loader, const juce::File& vst3, const juce::File& sample,
                                                       double rate, bool everything, juce::String& error)
{
    auto plugin = loader.load (vst3, rate, block, error);
    if (plugin == nullptr)
        return {};
    plugin->enableAllBuses();
    plugin->setRateAndBufferSizeDetails (rate, block);
    plugin->prepareToPlay (rate, block);

    zhost::PatternSpec spec;
    spec.sample = sample;
    spec.numSlices = 16;
    const auto hostState = zhost::getState (*plugin);
    auto blob = zhost::makePatternBlob (zhost::extractPluginBlob (zhost::PluginKind::vst3, hostState), spec, error);
    if (everything)
        blob = zhost::withEverythingOn (blob, error);
    if (blob.isEmpty())
        return {};
    zhost::setState (*plugin, zhost::wrapPluginBlob (zhost::PluginKind::vst3, blob, hostState));
    zhost::pumpMessages (800); // the sample loads from the plug-in's timers
    if (everything)
    {
        if (const auto missing = zhost::switchMasterChainOn (*plugin); missing.isNotEmpty())
        {
            error = "no parameter " + missing;
            return {};
        }
        zhost::pumpMessages (50);
    }
    return plugin;
}

/** Renders `numSamples` of the plug-in's pattern at 120 BPM from bar 0. */
void renderPattern (juce::AudioPluginInstance& plugin, double rate, juce::int64 numSamples, juce::AudioBuffer<float>* out,
                    const std::function<void (juce::int64)>& everyBlock = {})
{
    zhost::ScriptedPlayHead::Script script;
    script.bpm = bpm;
    zhost::ScriptedPlayHead head (script, rate);
    plugin.setPlayHead (&head);
    renderThrough (plugin, rate, numSamples, nullptr, -1, out,
                   [&] (juce::int64 done)
                   {
                       head.advance (block);
                       if (everyBlock)
                           everyBlock (done);
                   });
    plugin.setPlayHead (nullptr);
}

juce::File writeSample (const juce::File& folder, double rate, juce::String& error)
{
    folder.createDirectory();
    const auto sample = folder.getChildFile ("slices.wav");
    if (const auto written = zhost::writeBurstSample (sample, rate, 16, 0.125, 0.1); written.failed())
        error = written.getErrorMessage();
    return sample;
}

int compare (const juce::File& vst3, int rounds)
{
    constexpr double rate = 48000.0;
    constexpr auto numSamples = (juce::int64) (rate * seconds);
    std::printf ("load average before: %s\n", loadAverage().c_str());

    juce::String error;
    const auto folder = juce::File::createTempFile ("side-by-side");
    const auto sample = writeSample (folder, rate, error);
    zhost::PluginLoader loader;
    const auto before = residentMegabytes();
    auto pattern = loadPlugin (loader, vst3, sample, rate, false, error);
    const auto afterPattern = residentMegabytes();
    auto everything = pattern != nullptr ? loadPlugin (loader, vst3, sample, rate, true, error) : nullptr;
    const auto afterEverything = residentMegabytes();
    if (everything == nullptr)
    {
        std::fprintf (stderr, "cannot load %s: %s\n", vst3.getFullPathName().toRawUTF8(), error.toRawUTF8());
        return 2;
    }

    juce::AudioBuffer<float> dry (2, (int) numSamples);
    renderPattern (*pattern, rate, numSamples, &dry);
    if (zhost::measure (dry).peak <= 0.0f)
        std::fprintf (stderr, "warning: the plug-in's pattern render is silent\n");

    // The peers.
    juce::LV2PluginFormat lv2;
    auto drums = loadLv2 (lv2, "http://gareus.org/oss/lv2/avldrums#BlackPearl", rate, error);
    if (drums == nullptr)
    {
        std::fprintf (stderr, "%s\n", error.toRawUTF8());
        return 2;
    }
    waitForKit (*drums, rate);
    const auto afterDrums = residentMegabytes();

    auto plate = loadLv2 (lv2, "urn:dragonfly:plate", rate, error);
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
        for (int done = 0; done < (int) numSamples; done += block)
        {
            const auto n = juce::jmin (block, (int) numSamples - done);
            for (int c = 0; c < 2; ++c)
                wet.copyFrom (c, 0, dry, c, done, n);
            const juce::dsp::AudioBlock<const float> side (dry.getArrayOfReadPointers(), 2, (size_t) done, (size_t) n);
            reverb.processStepMode (juce::dsp::AudioBlock<float> (wet).getSubBlock (0, (size_t) n), side);
        }
    };

    std::vector<Contestant> contestants;
    contestants.push_back (
        { "plug-in: pattern (VST3)", [&] { renderPattern (*pattern, rate, numSamples, nullptr); }, afterPattern - before, {} });
    contestants.push_back ({ "drum sampler peer: note 36 on each step (LV2)",
                             [&] { renderThrough (*drums, rate, numSamples, nullptr, 36, nullptr); },
                             afterDrums - afterEverything,
                             {} });
    contestants.push_back ({ "plug-in: everything on (VST3)",
                             [&] { renderPattern (*everything, rate, numSamples, nullptr); },
                             afterEverything - afterPattern,
                             {} });
    contestants.push_back ({ "drum sampler peer: note 38 on each step (LV2)",
                             [&] { renderThrough (*drums, rate, numSamples, nullptr, 38, nullptr); },
                             0.0,
                             {} });
    contestants.push_back ({ "plate reverb peer: on the dry render (LV2)",
                             [&] { renderThrough (*plate, rate, numSamples, &dry, -1, nullptr); },
                             afterPlate - afterDrums,
                             {} });
    contestants.push_back ({ "plug-in: send reverb core on the dry render", renderReverb, 0.0, {} });

    // What each one renders, so that a silent render (a peer that did not load its kit) shows.
    juce::AudioBuffer<float> check (2, (int) numSamples);
    renderThrough (*drums, rate, numSamples, nullptr, 36, &check);
    const auto peak36 = zhost::measure (check).peak;
    renderThrough (*drums, rate, numSamples, nullptr, 38, &check);
    const auto peak38 = zhost::measure (check).peak;
    renderPattern (*everything, rate, numSamples, &check);
    const auto peakEverything = zhost::measure (check).peak;
    renderThrough (*plate, rate, numSamples, &dry, -1, &check);
    std::printf (
        "peak levels: plug-in pattern %.3f, everything on %.3f, drum sampler peer note 36 %.3f, note 38 %.3f, plate reverb peer %.3f\n",
        zhost::measure (dry).peak, peakEverything, peak36, peak38, zhost::measure (check).peak);

    for (int r = 0; r < rounds; ++r)
        for (auto& c : contestants)
        {
            const auto start = threadSeconds();
            c.renderOnce();
            c.times.push_back ((threadSeconds() - start) / seconds);
        }

    std::printf ("side by side: %d rounds of %.0f s, 48 kHz, %d-sample blocks; CPU of the rendering thread per second of audio: median "
                 "(min to max)\n",
                 rounds, seconds, block);
    for (const auto& c : contestants)
    {
        std::printf ("  %-48s %7.3f ms (%.3f to %.3f)", c.name.c_str(), 1000.0 * c.median(), 1000.0 * c.min(), 1000.0 * c.max());
        if (c.memory > 0.0)
            std::printf ("   resident memory added when loaded: %.1f MB", c.memory);
        std::printf ("\n");
    }

    const auto& pat = contestants[0];
    const auto& note36 = contestants[1];
    const auto& all = contestants[2];
    const auto& note38 = contestants[3];
    const auto& cheaper = note36.median() <= note38.median() ? note36 : note38;
    std::printf ("ratios (medians; the drum sampler peer's cheaper note is %s):\n", &cheaper == &note36 ? "36" : "38");
    std::printf ("  pattern / drum sampler peer:                        %.2f\n", pat.median() / cheaper.median());
    std::printf ("  everything on / drum sampler peer:                  %.2f\n", all.median() / cheaper.median());
    std::printf ("  drum sampler peer, note 38 / note 36:               %.2f\n", note38.median() / note36.median());
    std::printf ("  send reverb core / plate reverb peer:               %.2f\n", contestants[5].median() / contestants[4].median());
    std::printf ("load average after: %s\n", loadAverage().c_str());

    for (auto* p : { pattern.get(), everything.get(), drums.get(), plate.get() })
        p->releaseResources();
    folder.deleteRecursively();
    return 0;
}

int memory (const juce::File* vst3, double rate, double renderSeconds)
{
    juce::String error;
    const auto folder = juce::File::createTempFile ("side-by-side");
    const auto sample = writeSample (folder, rate, error);
    zhost::PluginLoader loader;
    juce::LV2PluginFormat lv2;
    const auto bare = residentMegabytes();

    auto instance = vst3 != nullptr ? loadPlugin (loader, *vst3, sample, rate, true, error)
                                    : loadLv2 (lv2, "http://gareus.org/oss/lv2/avldrums#BlackPearl", rate, error);
    if (instance == nullptr)
    {
        std::fprintf (stderr, "cannot load: %s\n", error.toRawUTF8());
        return 2;
    }
    if (vst3 == nullptr)
        waitForKit (*instance, rate);
    const auto loaded = residentMegabytes();

    // The host's message loop gets a turn every second of audio, as the plug-in's timers would.
    const auto numSamples = (juce::int64) (renderSeconds * rate);
    const auto second = (juce::int64) rate;
    const auto turn = [second] (juce::int64 done)
    {
        if ((done + block) / second != done / second)
            zhost::pumpMessages (1);
    };
    if (vst3 != nullptr)
        renderPattern (*instance, rate, numSamples, nullptr, turn);
    else
        renderThrough (*instance, rate, numSamples, nullptr, 36, nullptr, turn);
    const auto after = residentMegabytes();

    std::printf (
        "%s at %.0f Hz, %.0f s of audio at 120 BPM: bare host %.1f MB; added when loaded %.1f MB; added after the render %.1f MB\n",
        vst3 != nullptr ? "plug-in, everything on (VST3)" : "drum sampler peer, note 36 on each step (LV2)", rate, renderSeconds, bare,
        loaded - bare, after - bare);
    instance->releaseResources();
    folder.deleteRecursively();
    return 0;
}
}

int main (int argc, char** argv)
{
    const auto usage = [argv]
    {
        std::fprintf (stderr,
                      "usage: %s <plug-in.vst3> [rounds]\n"
                      "       %s --memory <plug-in.vst3> <rate> [seconds]\n"
                      "       %s --memory-peer <rate> [seconds]\n",
                      argv[0], argv[0], argv[0]);
        return 2;
    };
    if (argc < 2)
        return usage();

    juce::ScopedJuceInitialiser_GUI init;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    if (std::strcmp (argv[1], "--memory") == 0)
    {
        if (argc < 4)
            return usage();
        const auto vst3 = cwd.getChildFile (argv[2]);
        return side_by_side::memory (&vst3, std::atof (argv[3]), argc > 4 ? std::atof (argv[4]) : 300.0);
    }
    if (std::strcmp (argv[1], "--memory-peer") == 0)
    {
        if (argc < 3)
            return usage();
        return side_by_side::memory (nullptr, std::atof (argv[2]), argc > 3 ? std::atof (argv[3]) : 300.0);
    }
    const auto rounds = argc > 2 ? juce::jmax (1, std::atoi (argv[2])) : 7;
    return side_by_side::compare (cwd.getChildFile (argv[1]), rounds);
}
