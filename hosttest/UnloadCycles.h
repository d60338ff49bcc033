#pragma once

#include <juce_core/juce_core.h>

namespace zhost
{

/** `zelmo2_host unload-cycles --plugin FILE --cycles N`: loads the plug-in file, uses an instance
    (prepare, a rendered second with notes, its state saved and restored, release), destroys it
    and unloads the file, N times in this process, and checks after each cycle that the file is
    no longer mapped (/proc/self/maps) and that no thread it started still runs. It runs as a
    process of its own: the test program's other cases keep the files loaded. Exit code 0 when
    every cycle unloaded the file. */
int runUnloadCycles (const juce::File& pluginFile, int cycles);

/** The shared library a host maps for a plug-in file: the file itself (VST2) or the binary
    inside a VST3 bundle. */
juce::File pluginBinary (const juce::File& pluginFile);

/** The lines of /proc/self/maps that name `binary`. */
int countMappings (const juce::File& binary);

} // namespace zhost
