#include "UnloadCycles.h"

#include "../HostSupport.h"

#include <juce_events/juce_events.h>

#include <sys/utsname.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace zhost
{
namespace
{

    /** The shared library a host maps for a plug-in file: the file itself (VST2) or the binary inside
    a VST3 bundle, with links resolved as the kernel names mapped files. */
    juce::File pluginBinary (const juce::File& pluginFile)
    {
        if (kindOfFile (pluginFile) != PluginKind::vst3)
            return pluginFile;

        // Where JUCE's host (and the VST3 rules for Linux) look: Contents/<machine>-linux/<name>.so.
        struct utsname machine
        {};
        ::uname (&machine);
        const auto binary = pluginFile.getChildFile ("Contents")
                                .getChildFile (juce::String (machine.machine) + "-linux")
                                .getChildFile (pluginFile.getFileNameWithoutExtension() + ".so");

        char resolved[PATH_MAX] {};
        return ::realpath (binary.getFullPathName().toRawUTF8(), resolved) != nullptr ? juce::File (resolved) : binary;
    }

    /** The lines of /proc/self/maps that name `binary`. */
    int countMappings (const juce::File& binary)
    {
        juce::StringArray lines;
        juce::File ("/proc/self/maps").readLines (lines);
        const auto path = binary.getFullPathName();
        int n = 0;

        for (const auto& line : lines)
            if (line.endsWith (path))
                ++n;

        return n;
    }

    int countThreads()
    {
        return juce::File ("/proc/self/task").getNumberOfChildFiles (juce::File::findDirectories);
    }

    /** Waits until at most `wanted` threads run, for up to `deadlineMs`: a thread that has just
    been joined can still be listed for a moment. */
    bool waitForThreadCount (int wanted, int deadlineMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) deadlineMs;

        while (countThreads() > wanted)
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::Thread::yield();
        }

        return true;
    }

    /** What a host does with an instance between loading and unloading it. */
    juce::String useInstance (juce::AudioPluginInstance& plugin)
    {
        constexpr double rate = 48000.0;
        constexpr int block = 512;
        plugin.setRateAndBufferSizeDetails (rate, block);
        plugin.prepareToPlay (rate, block);

        ScriptedPlayHead playHead ({}, rate);
        RenderOptions options;
        options.numSamples = (int) rate;
        options.feedNotes = true;
        const auto first = render (plugin, playHead, block, options);

        setState (plugin, getState (plugin));
        options.numSamples = (int) rate / 4;
        const auto second = render (plugin, playHead, block, options);
        plugin.releaseResources();

        if (! measure (first.audio).allFinite || ! measure (second.audio).allFinite)
            return "the rendered audio is not finite";
        return {};
    }

    /** The cycles themselves; one PASS or FAIL line. */
    int runUnloadCycles (const juce::File& pluginFile, int cycles)
    {
        const auto name = pluginFile.getFileName();
        const auto binary = pluginBinary (pluginFile);
        const auto kind = kindOfFile (pluginFile);

        if (! binary.existsAsFile())
        {
            std::printf ("FAIL unload     no plug-in binary at %s\n", binary.getFullPathName().toRawUTF8());
            return 1;
        }

        if (countMappings (binary) != 0)
        {
            std::printf ("FAIL unload     %s is mapped before the first load\n", binary.getFullPathName().toRawUTF8());
            return 1;
        }

        // The threads the plug-in starts (JUCE's message and timer threads among them) end with it.
        const auto threadsBefore = countThreads();

        for (int cycle = 1; cycle <= cycles; ++cycle)
        {
            int mappedInUse = 0, threadsInUse = 0;
            {
                // A loader of its own per cycle, as a host that scans and loads the file anew.
                PluginLoader loader;
                juce::String error;
                auto plugin = loader.load (pluginFile, 48000.0, 512, error);

                if (plugin == nullptr)
                {
                    std::printf ("FAIL unload     cycle %d: cannot load %s: %s\n", cycle, kindName (kind), error.toRawUTF8());
                    return 1;
                }

                const auto problem = useInstance (*plugin);
                if (problem.isNotEmpty())
                {
                    std::printf ("FAIL unload     cycle %d: %s\n", cycle, problem.toRawUTF8());
                    return 1;
                }

                mappedInUse = countMappings (binary);
                threadsInUse = countThreads();
            }

            // JUCE's VST3 host keeps every module it opened until it shuts down (its module cache is
            // one of the objects deleted at shutdown), which then calls ModuleExit and unloads it.
            // Its VST2 host unloads a module with the last instance.
            if (kind == PluginKind::vst3)
                juce::DeletedAtShutdown::deleteAll();

            const auto mappedAfter = countMappings (binary);
            const bool threadsEnded = waitForThreadCount (threadsBefore, 10000);

            std::printf ("  cycle %d: %d mappings while in use, %d after unloading; %d threads in use, %d after\n", cycle, mappedInUse,
                         mappedAfter, threadsInUse, countThreads());

            if (mappedInUse == 0)
            {
                std::printf ("FAIL unload     cycle %d: %s was never seen mapped\n", cycle, binary.getFullPathName().toRawUTF8());
                return 1;
            }

            if (mappedAfter != 0)
            {
                std::printf ("FAIL unload     cycle %d: %s is still mapped after unloading\n", cycle, name.toRawUTF8());
                return 1;
            }

            if (! threadsEnded)
            {
                std::printf ("FAIL unload     cycle %d: %d threads still run 10 s after unloading, %d before the first load\n", cycle,
                             countThreads(), threadsBefore);
                return 1;
            }
        }

        std::printf ("PASS unload     %s unmapped after %d of %d cycles of loading, use and unloading\n", name.toRawUTF8(), cycles, cycles);
        return 0;
    }

} // namespace

int runUnloadCommand (int argc, char** argv, int first)
{
    juce::String path;
    int cycles = 20;
    bool understood = true;

    for (int i = first; i < argc; ++i)
    {
        const juce::String arg (argv[i]);

        if (arg == "--plugin" && i + 1 < argc)
            path = argv[++i];
        else if (arg == "--cycles" && i + 1 < argc)
            cycles = juce::jmax (1, juce::String (argv[++i]).getIntValue());
        else
            understood = false;
    }

    if (path.isEmpty() || ! understood)
    {
        std::fprintf (stderr, "usage: unload-cycles --plugin FILE [--cycles N]\n");
        return 2;
    }

    return runUnloadCycles (juce::File::getCurrentWorkingDirectory().getChildFile (path), cycles);
}

} // namespace zhost
