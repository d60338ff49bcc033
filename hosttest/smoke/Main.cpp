// zelmo2_smoke_host FILE [--format VST3|VST]: the smoke checks of one plug-in file, as a program
// of its own for the 32-bit and Windows builds, which build no test framework.

#include "SmokeChecks.h"

#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    return zhost::runSmokeCommand (argc, argv, 1);
}
