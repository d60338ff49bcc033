// zelmo2_host: loads the built plug-in files as a host does.
//   zelmo2_host test --vst3 BUNDLE --vst2 FILE [gtest flags]
//   zelmo2_host render --plugin FILE --seconds S --bpm B [--state STATEFILE] [--rate R] [--block N]
//                      [--warmup MS] --out OUT.wav
//   zelmo2_host dump-state --plugin FILE --out STATEFILE
//   zelmo2_host make-pattern-state (--plugin FILE | --from STATEFILE) --sample WAV [--make-sample]
//                                  [--slices N] [--steps MASK] [--steps-only] --out STATEFILE
//   zelmo2_host onsets --wav FILE [--threshold T] [--gap N] [--channel C]
//   zelmo2_host smoke FILE [--format VST3|VST]
//   zelmo2_host unload-cycles --plugin FILE [--cycles N]
//   zelmo2_host sample-corpus --plugin FILE --folder DIR --sample WAV   (SampleCorpusTests.cpp)
//   zelmo2_host sample-corpus --write DIR
//   zelmo2_host gui --plugin FILE        (the editor in a window; commands on stdin)
// The main thread is JUCE's message thread: plug-in instances are created, used and destroyed on it.

#include "EditorSession.h"
#include "HostSupport.h"
#include "PatternState.h"
#include "HostTestConfig.h"
#include "SampleCorpus.h"
#include "smoke/SmokeChecks.h"
#include "smoke/UnloadCycles.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{

// The usage goes to stderr, so stdout stays free for results such as the positions that onsets
// prints. Callers return 2 after it.
void printHostUsage()
{
    std::fprintf (stderr, "usage:\n"
                          "  zelmo2_host test [--vst3 BUNDLE] [--vst2 FILE] [gtest flags]\n"
                          "  zelmo2_host render --plugin FILE --seconds S --bpm B [--state STATEFILE] [--rate R]\n"
                          "                     [--block N] [--warmup MS] --out OUT.wav\n"
                          "  zelmo2_host dump-state --plugin FILE --out STATEFILE\n"
                          "  zelmo2_host make-pattern-state (--plugin FILE | --from STATEFILE) --sample WAV [--make-sample]\n"
                          "                                 [--slices N] [--steps MASK] [--steps-only] --out STATEFILE\n"
                          "  zelmo2_host onsets --wav FILE [--threshold T] [--gap N] [--channel C]\n"
                          "  zelmo2_host smoke FILE [--format VST3|VST]\n"
                          "  zelmo2_host unload-cycles --plugin FILE [--cycles N]   (load, use and unload N times)\n"
                          "  zelmo2_host sample-corpus --plugin FILE --folder DIR --sample WAV\n"
                          "  zelmo2_host sample-corpus --write DIR\n"
                          "  zelmo2_host gui --plugin FILE   (the editor in a window; stdin commands: resize W H, size?,\n"
                          "                  param? ID, param ID V, saveState F, loadState F, rms?, close, reopen, quit)\n"
                          "State files hold the plug-in's own state blob (as its getStateInformation returns it);\n"
                          "a host state of the plug-in's format (VST3PluginState XML, VST2 chunk bank) is accepted too.\n");
}

/** "--name value" options; anything else is kept in `rest` in order. */
struct Options
{
    // Keyed by the full name with its dashes, such as "--rate". A repeated option keeps its last
    // value, because set overwrites.
    juce::StringPairArray values;
    // Held as std::string so that runTests can hand GoogleTest writable characters through data().
    std::vector<std::string> rest;

    // Scanning begins at `first`, which is 2 here, past the program and command names. A listed
    // name takes the next argument whatever that looks like: "--state --out" stores "--out" as the
    // value of --state.
    Options (int argc, char** argv, int first, const juce::StringArray& names)
    {
        for (int i = first; i < argc; ++i)
        {
            const juce::String arg (argv[i]);

            // The bound check keeps ++i inside argv. A listed name at the very end therefore has
            // no value and goes to `rest`, and has() stays false for it.
            if (names.contains (arg) && i + 1 < argc)
                values.set (arg, juce::String (argv[++i]));
            else
                rest.push_back (argv[i]);
        }
    }

    bool has (const char* name) const { return values.containsKey (name); }
    // A missing option yields an empty string, which would convert to 0, so callers ask has()
    // first wherever a default or an error is wanted.
    juce::String get (const char* name) const { return values[name]; }
};

// getChildFile resolves a relative path against the working directory and takes an absolute path
// as it is, so both forms work on the command line.
juce::File fileArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

/** Keeps JUCE's hosting chatter ("Attempting to load VST: ...") out of the test report. */
struct HostQuietLogger : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

// Puts the plug-in files into the shared HostTestConfig, from which test helpers such as
// renderSavedBar read them, and passes the remaining arguments on to GoogleTest.
int runTests (int argc, char** argv)
{
    HostQuietLogger quiet;
    // JUCE keeps a bare pointer to this stack object, so it has to be taken out again before the
    // function returns.
    juce::Logger::setCurrentLogger (&quiet);

    Options options (argc, argv, 2, { "--vst3", "--vst2" });
    auto& config = zhost::HostTestConfig::get();

    if (options.has ("--vst3"))
        config.vst3File = fileArgument (options.get ("--vst3"));

    if (options.has ("--vst2"))
        config.vst2File = fileArgument (options.get ("--vst2"));

    // A default-constructed File means the format was not given. One format is enough to run.
    if (config.vst3File == juce::File() && config.vst2File == juce::File())
    {
        std::fprintf (stderr, "test: give --vst3 BUNDLE and/or --vst2 FILE\n");
        return 2;
    }

    // GoogleTest expects the program name at index 0. The other pointers refer to the strings
    // inside options.rest, which must neither be resized nor destroyed until the tests have run.
    std::vector<char*> gtestArgs { argv[0] };

    for (auto& s : options.rest)
        gtestArgs.push_back (s.data());

    // Counted before the terminating null goes in, since argc leaves it out: "test --vst3 X
    // --gtest_filter=A" gives a count of 2 and three pointers.
    int gtestArgc = (int) gtestArgs.size();
    gtestArgs.push_back (nullptr); // GoogleTest moves argv[argc] along when it removes its flags
    const int result = zhost::runHostTests (gtestArgc, gtestArgs.data());
    juce::Logger::setCurrentLogger (nullptr);
    return result;
}

// Loads the plug-in at a fixed 48000 Hz and 512 samples, reads its state and strips the format's
// wrapping. Returns 2 for wrong usage and 1 for a failed load, extraction or write.
int dumpState (int argc, char** argv)
{
    Options options (argc, argv, 2, { "--plugin", "--out" });

    if (! options.has ("--plugin") || ! options.has ("--out"))
    {
        printHostUsage();
        return 2;
    }

    const auto pluginFile = fileArgument (options.get ("--plugin"));
    const auto kind = zhost::kindOfFile (pluginFile);
    // Declared before the instance, so that on every return path the instance is destroyed before
    // its loader.
    zhost::PluginLoader loader;
    juce::String error;
    auto plugin = loader.load (pluginFile, 48000.0, 512, error);

    if (plugin == nullptr)
    {
        std::fprintf (stderr, "cannot load %s: %s\n", pluginFile.getFullPathName().toRawUTF8(), error.toRawUTF8());
        return 1;
    }

    // `kind` tells the extraction which host format wraps the state. The blob is a copy of its own
    // and outlives the instance reset on the next line.
    const auto blob = zhost::extractPluginBlob (kind, zhost::getState (*plugin));
    plugin.reset();

    // An empty blob has to stop here: replaceWithData with zero bytes deletes the target file
    // instead of writing it.
    if (blob.isEmpty())
    {
        std::fprintf (stderr, "the %s state holds no plug-in state\n", zhost::kindName (kind));
        return 1;
    }

    const auto out = fileArgument (options.get ("--out"));

    if (! out.replaceWithData (blob.getData(), blob.getSize()))
    {
        std::fprintf (stderr, "cannot write %s\n", out.getFullPathName().toRawUTF8());
        return 1;
    }

    std::printf ("wrote %d bytes of plug-in state to %s\n", (int) blob.getSize(), out.getFullPathName().toRawUTF8());
    return 0;
}

// Order matters here: the state is restored, the plug-in prepared, its timers given real time,
// then audio rendered with the transport stopped, and only then the part that is written to the
// file.
int renderToFile (int argc, char** argv)
{
    Options options (argc, argv, 2, { "--plugin", "--seconds", "--bpm", "--state", "--rate", "--block", "--warmup", "--out" });

    if (! options.has ("--plugin") || ! options.has ("--seconds") || ! options.has ("--bpm") || ! options.has ("--out"))
    {
        printHostUsage();
        return 2;
    }

    // Text that is not a number converts to 0, which the range check below rejects for seconds,
    // tempo, rate and block size. For --warmup, 0 is a valid value.
    const double seconds = options.get ("--seconds").getDoubleValue();
    const double bpm = options.get ("--bpm").getDoubleValue();
    const double rate = options.has ("--rate") ? options.get ("--rate").getDoubleValue() : 48000.0;
    const int blockSize = options.has ("--block") ? options.get ("--block").getIntValue() : 512;
    const int warmupMs = options.has ("--warmup") ? options.get ("--warmup").getIntValue() : 1000;

    // The floating-point ranges are tested as negated conditions because comparisons with NaN are
    // false, so a NaN is rejected as well.
    if (! (seconds > 0.0 && seconds <= 3600.0) || ! (bpm >= 1.0 && bpm <= 999.0) || ! (rate >= 8000.0 && rate <= 384000.0) || blockSize < 1
        || blockSize > 8192 || warmupMs < 0)
    {
        std::fprintf (stderr, "out of range: --seconds 0..3600, --bpm 1..999, --rate 8000..384000, --block 1..8192\n");
        return 2;
    }

    const auto pluginFile = fileArgument (options.get ("--plugin"));
    const auto kind = zhost::kindOfFile (pluginFile);
    zhost::PluginLoader loader;
    juce::String error;
    auto plugin = loader.load (pluginFile, rate, blockSize, error);

    if (plugin == nullptr)
    {
        std::fprintf (stderr, "cannot load %s: %s\n", pluginFile.getFullPathName().toRawUTF8(), error.toRawUTF8());
        return 1;
    }

    if (options.has ("--state"))
    {
        const auto stateFile = fileArgument (options.get ("--state"));
        juce::MemoryBlock data;

        if (! stateFile.loadFileAsData (data) || data.isEmpty())
        {
            std::fprintf (stderr, "cannot read state file %s\n", stateFile.getFullPathName().toRawUTF8());
            return 1;
        }

        // The file may hold the plug-in's own blob or a full host state, so hostStateForFile gets
        // the format and the instance's present state along with the data.
        zhost::setState (*plugin, zhost::hostStateForFile (kind, data, zhost::getState (*plugin)));
    }

    plugin->setRateAndBufferSizeDetails (rate, blockSize);
    plugin->prepareToPlay (rate, blockSize);
    zhost::pumpMessages (warmupMs); // the plug-in's timers (sample reload, warm-up) run in real time

    // The step engine's warm-up, rendered with the transport stopped and not written, so that
    // the transport starts at beat 0 with the engine ready.
    zhost::ScriptedPlayHead::Script stoppedScript;
    stoppedScript.bpm = bpm;
    stoppedScript.playing = false;
    zhost::ScriptedPlayHead stopped (stoppedScript, rate);
    zhost::RenderOptions preRoll;
    // Counted in rendered audio, not in wall time as --warmup is: at 48000 Hz this is 28800
    // samples. The result of the render is dropped.
    preRoll.numSamples = (int) std::ceil (0.6 * rate);
    zhost::render (*plugin, stopped, blockSize, preRoll);

    // A new play head, so the stopped run leaves no position behind. Just the tempo is set;
    // `playing` keeps its default.
    zhost::ScriptedPlayHead::Script script;
    script.bpm = bpm;
    zhost::ScriptedPlayHead playHead (script, rate);

    zhost::RenderOptions renderOptions;
    // The range check keeps this within an int: 3600 s at 384000 Hz is 1382400000 samples.
    renderOptions.numSamples = (int) std::llround (seconds * rate);
    const auto result = zhost::render (*plugin, playHead, blockSize, renderOptions);

    // The rendered audio lives in `result`, so the plug-in can be released and destroyed before
    // the levels are measured and the file is written.
    plugin->releaseResources();
    plugin.reset();

    const auto levels = zhost::measure (result.audio);
    const auto out = fileArgument (options.get ("--out"));
    const auto written = zhost::writeFloatWav (out, result.audio, rate);

    if (written.failed())
    {
        std::fprintf (stderr, "%s\n", written.getErrorMessage().toRawUTF8());
        return 1;
    }

    // Silence has no logarithm, so it prints as -999. A peak of 0.5 prints as -6.02 dBFS.
    const auto toDb = [] (double v) { return v > 0.0 ? 20.0 * std::log10 (v) : -999.0; };
    std::printf ("rendered %.3f s at %.0f Hz, %d-sample blocks, %.2f bpm to %s\n", seconds, rate, blockSize, bpm,
                 out.getFullPathName().toRawUTF8());
    std::printf ("peak %.6f (%.2f dBFS)  rms %.6f (%.2f dBFS)%s\n", (double) levels.peak, toDb (levels.peak), levels.rms, toDb (levels.rms),
                 levels.allFinite ? "" : "  NON-FINITE SAMPLES");
    // A render with NaN or infinite samples counts as a failure, though its WAV has already been
    // written and can be inspected.
    return levels.allFinite ? 0 : 1;
}

// Takes a base state from a plug-in or a file, makes sure the sample exists, and has
// makePatternBlob write the slices and steps into that state.
int makePatternState (int argc, char** argv)
{
    Options options (argc, argv, 2, { "--plugin", "--from", "--sample", "--slices", "--steps", "--out" });
    // Switches without a value are missing from the names above, so Options leaves them in `rest`,
    // where this looks them up.
    const auto flag = [&options] (const char* name)
    { return std::find (options.rest.begin(), options.rest.end(), name) != options.rest.end(); };
    const bool makeSample = flag ("--make-sample");

    // The two has() results are equal when both sources are given or neither is, so exactly one of
    // --plugin and --from passes.
    if ((options.has ("--plugin") == options.has ("--from")) || ! options.has ("--sample") || ! options.has ("--out"))
    {
        printHostUsage();
        return 2;
    }

    zhost::PatternSpec spec;
    spec.sample = fileArgument (options.get ("--sample"));
    spec.numSlices = options.has ("--slices") ? options.get ("--slices").getIntValue() : 4;
    spec.editorTrackKeys = ! flag ("--steps-only");

    // setSteps runs only when --steps is present; otherwise the spec keeps its default steps. A
    // slice count that is not a number becomes 0 and fails here too.
    if (spec.numSlices < 1 || spec.numSlices > 16 || (options.has ("--steps") && ! spec.setSteps (options.get ("--steps"))))
    {
        std::fprintf (stderr, "--slices 1..16; --steps is 16 characters of 1 (on) and 0 (off)\n");
        return 2;
    }

    juce::MemoryBlock blob;

    if (options.has ("--from"))
    {
        const auto from = fileArgument (options.get ("--from"));

        if (! from.loadFileAsData (blob) || blob.isEmpty())
        {
            std::fprintf (stderr, "cannot read state file %s\n", from.getFullPathName().toRawUTF8());
            return 1;
        }
    }
    else
    {
        const auto pluginFile = fileArgument (options.get ("--plugin"));
        const auto kind = zhost::kindOfFile (pluginFile);
        // Loader and instance live in this branch alone, so the plug-in is gone before any file is
        // written.
        zhost::PluginLoader loader;
        juce::String error;
        auto plugin = loader.load (pluginFile, 48000.0, 512, error);

        if (plugin == nullptr)
        {
            std::fprintf (stderr, "cannot load %s: %s\n", pluginFile.getFullPathName().toRawUTF8(), error.toRawUTF8());
            return 1;
        }

        blob = zhost::extractPluginBlob (kind, zhost::getState (*plugin));
    }

    if (makeSample)
    {
        // The sample gets as many bursts as the pattern has slices. makePatternBlob cuts at k /
        // numSlices, so burst k begins where slice k does.
        const auto written = zhost::writeBurstSample (spec.sample, 48000.0, spec.numSlices);

        if (written.failed())
        {
            std::fprintf (stderr, "%s\n", written.getErrorMessage().toRawUTF8());
            return 1;
        }
    }
    else if (! spec.sample.existsAsFile())
    {
        std::fprintf (stderr, "no sample file %s (--make-sample writes one)\n", spec.sample.getFullPathName().toRawUTF8());
        return 1;
    }

    juce::String error;
    const auto pattern = zhost::makePatternBlob (blob, spec, error);
    const auto out = fileArgument (options.get ("--out"));

    // An empty blob is how makePatternBlob reports failure, with the reason in `error`.
    if (pattern.isEmpty())
    {
        std::fprintf (stderr, "%s\n", error.toRawUTF8());
        return 1;
    }

    if (! out.replaceWithData (pattern.getData(), pattern.getSize()))
    {
        std::fprintf (stderr, "cannot write %s\n", out.getFullPathName().toRawUTF8());
        return 1;
    }

    std::printf ("wrote a pattern state (%d slices of %s) to %s\n", spec.numSlices, spec.sample.getFullPathName().toRawUTF8(),
                 out.getFullPathName().toRawUTF8());
    return 0;
}

// Prints one frame position per line on stdout. The summary goes to stderr, so the positions can
// be piped into another program.
int printOnsets (int argc, char** argv)
{
    Options options (argc, argv, 2, { "--wav", "--threshold", "--gap", "--channel" });

    if (! options.has ("--wav"))
    {
        printHostUsage();
        return 2;
    }

    const auto file = fileArgument (options.get ("--wav"));
    juce::AudioFormatManager formats;
    // Without registered formats the manager has nothing to try, and createReaderFor would return
    // null for any file.
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    // The length is 64-bit, while buffer sizes and positions are int. The limit of 1073741824
    // frames, about 6.2 hours at 48000 Hz, keeps the casts below exact.
    if (reader == nullptr || reader->lengthInSamples > (1 << 30))
    {
        std::fprintf (stderr, "cannot read %s\n", file.getFullPathName().toRawUTF8());
        return 1;
    }

    juce::AudioBuffer<float> audio ((int) juce::jmax (1u, reader->numChannels), (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);

    const auto threshold = options.has ("--threshold") ? options.get ("--threshold").getFloatValue() : 1.0e-5f;
    // The default gap of 64 frames is about 1.3 ms at 48000 Hz. Quiet stretches up to that length
    // inside a sound do not start a new onset.
    const auto gap = options.has ("--gap") ? options.get ("--gap").getIntValue() : 64;
    // A negative channel makes findOnsets use the loudest channel of each frame, which is why just
    // the upper bound is checked below.
    const auto channel = options.has ("--channel") ? options.get ("--channel").getIntValue() : -1;

    if (channel >= audio.getNumChannels())
    {
        std::fprintf (stderr, "--channel %d: the file has %d channel(s)\n", channel, audio.getNumChannels());
        return 2;
    }

    std::fprintf (stderr, "%s: %.0f Hz, %d frames, RMS per channel", file.getFullPathName().toRawUTF8(), reader->sampleRate,
                  audio.getNumSamples());

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
        std::fprintf (stderr, " %.6f", zhost::measure (audio, ch).rms);

    std::fprintf (stderr, "\n");

    for (auto position : zhost::findOnsets (audio, threshold, gap, channel))
        std::printf ("%d\n", position);

    return 0;
}

} // namespace

int main (int argc, char** argv)
{
    // Makes this thread JUCE's message thread. It must outlive the handlers below, whose plug-in
    // instances and editor need JUCE running, so it is the first object in main and is destroyed
    // last.
    juce::ScopedJuceInitialiser_GUI juce;

    if (argc < 2)
    {
        printHostUsage();
        return 2;
    }

    const juce::String command (argv[1]);

    if (command == "test")
        return runTests (argc, argv);

    if (command == "render")
        return renderToFile (argc, argv);

    if (command == "dump-state")
        return dumpState (argc, argv);

    if (command == "make-pattern-state")
        return makePatternState (argc, argv);

    if (command == "onsets")
        return printOnsets (argc, argv);

    if (command == "smoke")
        return zhost::runSmokeCommand (argc, argv, 2);

    if (command == "unload-cycles")
        return zhost::runUnloadCommand (argc, argv, 2);

    if (command == "sample-corpus")
        return zhost::runSampleCorpus (argc, argv);

    if (command == "gui")
    {
        Options options (argc, argv, 2, { "--plugin" });
        if (! options.has ("--plugin"))
        {
            printHostUsage();
            return 2;
        }
        return zhost::runGuiSession (fileArgument (options.get ("--plugin")));
    }

    // An unknown command ends like a missing one, with the usage and exit code 2.
    printHostUsage();
    return 2;
}
