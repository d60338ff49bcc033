#pragma once

// What the damaged-sample cases share (SampleCorpusTests.cpp, EditorBrowserTests.cpp): the
// child command that restores states naming the corpus's files, and the process's memory as
// the kernel counts it.

#include <juce_core/juce_core.h>

namespace zhost
{

/** `zelmo2_host sample-corpus --plugin FILE --folder DIR --sample WAV`: restores, in one
    instance of the plug-in, a state per file of DIR that names the file in unit 2 while unit 1
    plays a pattern of WAV, activates it at a new rate from another thread, and prints for each
    file how long the restore, the activation and the wait for unit 1's sound took and how far the
    peak memory grew (SampleCorpusTests.cpp). `zelmo2_host sample-corpus --write DIR` writes the
    corpus's files into DIR. */
int runSampleCorpus (int argc, char** argv);

/** A number from /proc/self/status ("VmRSS", "VmHWM"), in kB. */
inline double processStatusKb (const char* key)
{
    const auto lines = juce::StringArray::fromLines (juce::File ("/proc/self/status").loadFileAsString());
    for (const auto& line : lines)
        if (line.startsWith (juce::String (key) + ":"))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getDoubleValue();
    return 0.0;
}

/** Starts a new peak: the kernel's high-water mark of the resident set becomes its size now,
    which is returned (kB). */
inline double resetPeakResidentKb()
{
    juce::File ("/proc/self/clear_refs").replaceWithText ("5");
    return processStatusKb ("VmRSS");
}

/** How far the resident set's peak rose above `residentKb` (from resetPeakResidentKb), in MB. */
inline double peakGrowthMb (double residentKb)
{
    return (processStatusKb ("VmHWM") - residentKb) / 1024.0;
}

} // namespace zhost
