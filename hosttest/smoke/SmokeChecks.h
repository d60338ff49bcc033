#pragma once

namespace zhost
{

/** Loads one plug-in file and checks identity, buses, parameter count, a silent finite render
    with the transport running and a state round trip; one line per check on stdout.
    Arguments from argv[first]: FILE [--format VST3|VST]. Returns 0 when every check passes,
    1 when one fails, 2 for a usage error. Call on JUCE's message thread, with JUCE initialised. */
int runSmokeCommand (int argc, char** argv, int first);

} // namespace zhost
