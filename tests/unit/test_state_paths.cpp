#include "core/StatePaths.h"

#include <gtest/gtest.h>

namespace test_state_paths
{

// Stored paths that reach a Windows device instead of a file are refused on Windows, as FIFOs
// and device nodes are elsewhere; the name check itself is plain syntax and runs everywhere.
TEST (StatePaths, WindowsDeviceNamesAreRecognisedAndFilesAreNot)
{
    struct Case
    {
        const char* path;
        bool device;
    };
    const Case cases[] = {
        // device namespace, NT and long-path prefixes
        { R"(\\.\COM1)", true },
        { R"(\\.\pipe\zelmo)", true },
        { R"(\\.\C:\samples\kick.wav)", true },
        { R"(\\?\GLOBALROOT\Device\Null)", true },
        { R"(\\?\pipe\zelmo)", true },
        { R"(\??\GLOBALROOT\Device\Null)", true },
        { "//./pipe/zelmo", true },
        // named pipes on a server, also through the long-path form
        { R"(\\studio\pipe\zelmo)", true },
        { R"(\\studio\PIPE\zelmo)", true },
        { R"(\\?\UNC\studio\pipe\zelmo)", true },
        // reserved names in any folder, any case, with an extension or trailing spaces
        { R"(C:\samples\NUL)", true },
        { R"(C:\samples\nul.wav)", true },
        { R"(C:\samples\Con .wav)", true },
        { R"(D:\AUX.tar.gz)", true },
        { R"(C:\com1.wav)", true },
        { R"(C:\lpt9)", true },
        { R"(C:\CONOUT$)", true },
        { "prn", true },
        // ordinary files and folders
        { R"(C:\samples\kick.wav)", false },
        { R"(\\?\C:\samples\kick.wav)", false },
        { R"(\\?\UNC\studio\share\kick.wav)", false },
        { R"(\\studio\share\pipe\kick.wav)", false },
        { R"(\\studio\pipes\kick.wav)", false },
        { R"(C:\samples\console.wav)", false },
        { R"(C:\samples\nul2.wav)", false },
        { R"(C:\samples\com0.wav)", false },
        { R"(C:\samples\com10.wav)", false },
        { R"(C:\samples\my nul.wav)", false },
        { R"(C:\nul\kick.wav)", false },
        { "/home/user/samples/kick.wav", false },
        { "", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (StatePaths::isWindowsDevicePath (c.path), c.device) << c.path;
}

} // namespace test_state_paths
