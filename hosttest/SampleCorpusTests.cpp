// Damaged sample files named in a host state, as a host meets them when it opens a project: the
// built plug-in restores a state whose unit 2 names one file of the damaged-sample corpus
// (tests/corpus/DamagedSamples.h) while unit 1 plays a step pattern of a good sample, and the
// host then activates it at a new rate from a thread of its own. For every file the restore, the
// activation and the good unit's sound (which comes when the reload that reads the damaged file
// is installed) must come within 2 s, and the process's peak memory may grow by 100 MB at most.
//
// The cases run in a child process (`zelmo2_host sample-corpus`), one per plug-in file, so that a
// crash or a hang ends the child and not the test program; natively the child runs under an
// address-space limit of 2.5 GB (`ulimit -v`), where a multi-gigabyte allocation fails.

#include "HostTestFixture.h"
#include "PatternState.h"
#include "SampleCorpus.h"
#include "TestWaits.h"

#include "../tests/corpus/DamagedSamples.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace zhost
{
namespace sample_corpus_tests
{

#if defined(__SANITIZE_ADDRESS__)
    constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    constexpr bool sanitized = true;
#else
    constexpr bool sanitized = false;
#endif
#else
    constexpr bool sanitized = false;
#endif

    constexpr double limitSeconds = 2.0;
    constexpr double limitMegabytes = 100.0;
    constexpr const char* addressSpaceKb = "2621440"; // 2.5 GB

    static double millisecondsSince (std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    }

    struct Measured
    {
        juce::String name;
        double restoreMs = 0, prepareMs = 0, soundMs = 0, peakMb = 0;
        bool finished = false;
    };

    /** "case NAME restore_ms prepare_ms sound_ms peak_mb" lines of the child's output. */
    static std::vector<Measured> parse (const juce::String& output)
    {
        std::vector<Measured> found;
        for (const auto& line : juce::StringArray::fromLines (output))
        {
            auto tokens = juce::StringArray::fromTokens (line, " ", "");
            if (tokens.size() == 2 && tokens[0] == "begin")
                found.push_back ({ tokens[1] });
            else if (tokens.size() == 6 && tokens[0] == "case" && ! found.empty() && found.back().name == tokens[1])
            {
                auto& m = found.back();
                m.restoreMs = tokens[2].getDoubleValue();
                m.prepareMs = tokens[3].getDoubleValue();
                m.soundMs = tokens[4].getDoubleValue();
                m.peakMb = tokens[5].getDoubleValue();
                m.finished = true;
            }
        }
        return found;
    }

    class DamagedSampleStates : public HostedPluginTest
    {};

    TEST_P (DamagedSampleStates, EachFileIsRefusedOrPlaysWithinTwoSecondsAndAHundredMegabytes)
    {
        const auto corpus = damaged_samples::makeCorpus();
        const auto folder = juce::File::createTempFile ("zelmo2-damaged-states");
        ASSERT_TRUE (folder.getChildFile ("files").createDirectory().wasOk());
        ASSERT_TRUE (damaged_samples::writeCorpus (folder.getChildFile ("files"), corpus));
        const auto good = folder.getChildFile ("good.wav");
        ASSERT_TRUE (writeBurstSample (good, 48000.0, 4).wasOk());

        juce::StringArray command;
        if (! sanitized)
            command.addArray ({ "/bin/sh", "-c", juce::String ("ulimit -v ") + addressSpaceKb + " && exec \"$0\" \"$@\"" });
        command.addArray ({ juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName(), "sample-corpus",
                            "--plugin", file().getFullPathName(), "--folder", folder.getChildFile ("files").getFullPathName(), "--sample",
                            good.getFullPathName() });

        // Generous: a hang is what only a fault reaches.
        juce::ChildProcess child;
        ASSERT_TRUE (child.start (command));
        juce::String output;
        const auto finished = testwait::pollUntil (
            [&]
            {
                char buffer[4096];
                const auto n = child.readProcessOutput (buffer, sizeof (buffer));
                if (n > 0)
                    output += juce::String::fromUTF8 (buffer, n);
                return ! child.isRunning();
            },
            "the sample-corpus child to finish", 900000);
        output += child.readAllProcessOutput();
        if (! finished)
            child.kill();
        folder.deleteRecursively();

        ASSERT_TRUE (finished) << "the child hung; its output:\n" << output;
        EXPECT_EQ (child.getExitCode(), 0u) << output;
        ASSERT_TRUE (output.contains ("all cases done")) << output;

        const auto measured = parse (output);
        ASSERT_EQ (measured.size(), corpus.size()) << output;

        MismatchList slow;
        std::printf ("%s%s: restore, activation, good unit's sound (ms), peak growth (MB)\n", kindName (kind()),
                     sanitized ? " (sanitized)" : " (ulimit -v 2.5 GB)");
        for (const auto& m : measured)
        {
            std::printf ("  %-36s %7.1f %7.1f %7.1f %7.1f\n", m.name.toRawUTF8(), m.restoreMs, m.prepareMs, m.soundMs, m.peakMb);
            if (! m.finished || m.soundMs > limitSeconds * 1000.0 || m.peakMb > limitMegabytes || m.prepareMs > 1000.0)
                slow.add (m.name + (m.finished ? "" : " (did not finish)") + ": sound after " + juce::String (m.soundMs, 1)
                          + " ms, activation " + juce::String (m.prepareMs, 1) + " ms, " + juce::String (m.peakMb, 1) + " MB");
        }
        for (const auto& line : juce::StringArray::fromLines (output))
            if (line.startsWith ("again "))
                std::printf ("  measured %s\n", line.toRawUTF8());
        EXPECT_TRUE (slow.empty()) << slow.report();
    }

    INSTANTIATE_TEST_SUITE_P (Formats, DamagedSampleStates, ::testing::Values (PluginKind::vst3, PluginKind::vst2), printKind);

} // namespace sample_corpus_tests

//==================================================================================================
int runSampleCorpus (int argc, char** argv)
{
    using namespace sample_corpus_tests;

    // `sample-corpus --write DIR`: the corpus's files alone, to measure a file from outside.
    if (argc == 4 && juce::String (argv[2]) == "--write")
    {
        const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]);
        if (! target.createDirectory().wasOk() || ! damaged_samples::writeCorpus (target, damaged_samples::makeCorpus()))
        {
            std::fprintf (stderr, "sample-corpus: cannot write into %s\n", argv[3]);
            return 1;
        }
        return 0;
    }

    juce::String pluginPath, folderPath, samplePath;
    for (int i = 2; i + 1 < argc; i += 2)
    {
        const juce::String key (argv[i]), value (argv[i + 1]);
        if (key == "--plugin")
            pluginPath = value;
        else if (key == "--folder")
            folderPath = value;
        else if (key == "--sample")
            samplePath = value;
    }

    const auto pluginFile = juce::File::getCurrentWorkingDirectory().getChildFile (pluginPath);
    const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile (folderPath);
    const auto sample = juce::File::getCurrentWorkingDirectory().getChildFile (samplePath);
    if (pluginPath.isEmpty() || ! folder.isDirectory() || ! sample.existsAsFile())
    {
        std::fprintf (stderr, "sample-corpus: give --plugin FILE --folder DIR --sample WAV\n");
        return 2;
    }

    const auto kind = kindOfFile (pluginFile);
    PluginLoader loader;
    juce::String error;
    constexpr int block = 512;
    auto plugin = loader.load (pluginFile, 48000.0, block, error);
    if (plugin == nullptr)
    {
        std::fprintf (stderr, "sample-corpus: %s\n", error.toRawUTF8());
        return 1;
    }
    plugin->setRateAndBufferSizeDetails (48000.0, block);
    plugin->prepareToPlay (48000.0, block);
    const auto hostTemplate = getState (*plugin);

    PatternSpec spec;
    spec.sample = sample;
    const auto patternBlob = makePatternBlob (extractPluginBlob (kind, hostTemplate), spec, error);
    if (patternBlob.isEmpty())
    {
        std::fprintf (stderr, "sample-corpus: %s\n", error.toRawUTF8());
        return 1;
    }

    auto files = folder.findChildFiles (juce::File::findFiles, false);
    files.sort();
    int index = 0;

    for (const auto& f : files)
    {
        std::printf ("begin %s\n", f.getFileName().toRawUTF8());
        std::fflush (stdout);

        // Unit 2 names the damaged file; unit 1 plays the pattern of the good sample.
        auto xml = juce::AudioProcessor::getXmlFromBinary (patternBlob.getData(), (int) patternBlob.getSize());
        auto* slicer = xml->getChildByName ("mastertree")->getChildByName ("slicertree");
        auto* unit2 = slicer->getChildByName ("unit2tree");
        if (unit2 == nullptr)
            unit2 = slicer->createNewChildElement ("unit2tree");
        unit2->setAttribute ("E_0_fname", f.getFullPathName());
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*xml, blob);
        const auto hostState = wrapPluginBlob (kind, blob, hostTemplate);

        // A case over the limit is measured once more: the machine may have been busy with
        // other work. A file the plug-in needs that long for fails both times.
        double restoreMs = 0.0, soundMs = 0.0, peakMb = 0.0;
        std::atomic<double> prepareMs { -1.0 };
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            if (attempt > 0)
            {
                std::printf ("again %s after %.1f ms\n", f.getFileName().toRawUTF8(), soundMs);
                std::fflush (stdout);
            }

            const auto residentKb = resetPeakResidentKb();
            const auto start = std::chrono::steady_clock::now();
            setState (*plugin, hostState);
            restoreMs = millisecondsSince (start);

            // The host activates the plug-in from its own thread at another rate. (JUCE's VST3
            // hosting takes the message manager's lock there: this thread keeps serving it.)
            const auto rate = index++ % 2 == 0 ? 44100.0 : 48000.0;
            const auto activation = std::chrono::steady_clock::now();
            prepareMs = -1.0;
            std::thread host (
                [&]
                {
                    plugin->setRateAndBufferSizeDetails (rate, block);
                    plugin->prepareToPlay (rate, block);
                    prepareMs = millisecondsSince (activation);
                });
            while (prepareMs.load() < 0.0)
                pumpMessages (1);
            host.join();

            // Silence first (the restore mutes), then the good unit's pattern.
            ScriptedPlayHead::Script script;
            ScriptedPlayHead playHead (script, rate);
            RenderOptions one;
            one.numSamples = block;
            bool silent = false, sound = false;
            while (! sound && millisecondsSince (start) < 20000.0)
            {
                const auto peak = measure (render (*plugin, playHead, block, one).audio).peak;
                silent = silent || peak < 1.0e-6f;
                sound = silent && peak > 1.0e-3f;
                pumpMessages (1);
            }
            soundMs = sound ? millisecondsSince (start) : 1.0e9;
            peakMb = peakGrowthMb (residentKb);

            if (soundMs <= limitSeconds * 1000.0 && peakMb <= limitMegabytes)
                break;
        }

        std::printf ("case %s %.1f %.1f %.1f %.1f\n", f.getFileName().toRawUTF8(), restoreMs, prepareMs.load(), soundMs, peakMb);
        std::fflush (stdout);
    }

    plugin.reset();
    std::printf ("all cases done\n");
    std::fflush (stdout);
    return 0;
}

} // namespace zhost
