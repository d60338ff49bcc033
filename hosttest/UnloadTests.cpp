// The built Linux files unload: 20 cycles of loading, use and unloading in a process of their own
// (zelmo2_host unload-cycles, hosttest/smoke/UnloadCycles.cpp), where no other case holds the file
// open.

#include "HostTestFixture.h"

namespace zhost
{

using HostedUnload = HostedPluginTest;

TEST_P (HostedUnload, TheFileIsUnmappedAfterEachOfTwentyLoadUseUnloadCycles)
{
    constexpr int cycles = 20;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile);

    juce::ChildProcess child;
    ASSERT_TRUE (child.start (juce::StringArray { self.getFullPathName(), "unload-cycles", "--plugin", file().getFullPathName(), "--cycles",
                                                  juce::String (cycles) }));

    // Generous: the cycles take a few seconds, many times that under the sanitizers.
    const auto finished = child.waitForProcessToFinish (900 * 1000);
    const auto output = child.readAllProcessOutput();

    if (! finished)
        child.kill();

    ASSERT_TRUE (finished) << "the unload cycles did not end within 900 s:\n" << output;
    EXPECT_EQ (child.getExitCode(), 0u) << output;
    EXPECT_TRUE (output.contains ("PASS unload ") && output.contains ("unmapped after " + juce::String (cycles) + " of ")) << output;
}

INSTANTIATE_TEST_SUITE_P (Formats, HostedUnload, ::testing::Values (PluginKind::vst3, PluginKind::vst2), printKind);

} // namespace zhost
