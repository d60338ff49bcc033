// zelmo2_smoke_host FILE [--format VST3|VST]: the smoke checks of one plug-in file, as a program
// of its own for the 32-bit and Windows builds, which build no test framework.
// zelmo2_smoke_host unload-cycles --plugin FILE [--cycles N] (Linux): the file loaded, used and
// unloaded N times, and unmapped after each time.

#include "SmokeChecks.h"

#if ZELMO_SMOKE_UNLOAD
#include "UnloadCycles.h"
#endif

#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

#if ZELMO_SMOKE_UNLOAD
    if (argc > 1 && juce::String (argv[1]) == "unload-cycles")
        return zhost::runUnloadCommand (argc, argv, 2);
#endif

    return zhost::runSmokeCommand (argc, argv, 1);
}
