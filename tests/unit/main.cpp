#include "tests/unit/DesktopAtoms.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

// JUCE's message manager and leak detectors need the library initialised for the whole run.
// The processor reads and the editor writes the per-user settings file under the home folder: the
// run keeps a home folder of its own, so no test touches the user's settings.
int main (int argc, char** argv)
{
    const auto home = juce::File::createTempFile ("zelmo2-unit-home");
    home.createDirectory();
    ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    desktop_atoms::available() = desktop_atoms::prepare(); // before JUCE opens the display

    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();
    home.deleteRecursively();
    return result;
}
