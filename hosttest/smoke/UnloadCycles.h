#pragma once

#include <juce_core/juce_core.h>

namespace zhost
{

/** `unload-cycles --plugin FILE [--cycles N]` (Linux): loads the plug-in file, uses an instance
    (prepare, a rendered second with notes, its state saved and restored), destroys it and unloads
    the file, N times (default 20) in this process, and checks after each cycle that the file is
    no longer mapped (/proc/self/maps) and that no thread it started still runs. It wants a process
    of its own: nothing else there may hold the file open. One PASS or FAIL line on stdout, after
    a line per cycle; exit code 0 when every cycle unloaded the file, 1 when one did not, 2 for a
    usage error. Arguments from argv[first]. Call on JUCE's message thread. */
int runUnloadCommand (int argc, char** argv, int first);

} // namespace zhost
