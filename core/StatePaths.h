#pragma once

#include <juce_core/juce_core.h>

#if ! JUCE_WINDOWS
#include <sys/stat.h>
#endif

/** Checks for paths that come from stored state (host projects, preset files). Such a path is
    used only when it is absolute and names what the caller expects: a regular file to read, or a
    folder to show. Relative paths would resolve against whatever the host's working folder is,
    and a FIFO or device node would block the reader, so both are refused. */
namespace StatePaths
{
enum class Kind
{
    missing,
    regularFile,
    folder,
    other
};

/** True for a Windows path that reaches a device rather than a file on a disk: the device
        namespace (\\.\COM1, \\.\pipe\x, \\?\GLOBALROOT\...), a named pipe on a server
        (\\server\pipe\x), or a reserved DOS device name as the last component, with or without
        an extension (C:\music\NUL.wav, con, LPT1.txt). On Windows such a name opens the device,
        which blocks a reader as a FIFO does elsewhere. Plain syntax, so it is checked (and
        testable) on every platform. */
inline bool isWindowsDevicePath (const juce::String& path)
{
    const auto p = path.replaceCharacter ('/', '\\');

    auto rest = p;
    if (p.startsWith ("\\\\?\\") || p.startsWith ("\\??\\"))
    {
        // Long-path or NT prefix: a drive ("\\?\C:\...") or a share ("\\?\UNC\...") is a
        // path like any other; anything else ("\\?\GLOBALROOT", "\\?\pipe") names a device.
        rest = p.substring (4);
        if (rest.startsWithIgnoreCase ("UNC\\"))
            rest = "\\\\" + rest.substring (4);
        else if (! (rest.length() >= 3 && juce::CharacterFunctions::isLetter (rest[0]) && rest[1] == ':' && rest[2] == '\\'))
            return true;
    }
    else if (p.startsWith ("\\\\.\\"))
    {
        return true;
    }

    if (rest.startsWith ("\\\\"))
    {
        // \\server\share\...: the share "pipe" is the server's named pipes.
        const auto share = rest.substring (2).fromFirstOccurrenceOf ("\\", false, false).upToFirstOccurrenceOf ("\\", false, false);
        if (share.equalsIgnoreCase ("pipe"))
            return true;
    }

    // Windows maps these names to devices in any folder, ignoring an extension and trailing
    // spaces before it.
    const auto base = rest.fromLastOccurrenceOf ("\\", false, false)
                          .upToFirstOccurrenceOf (".", false, false)
                          .upToFirstOccurrenceOf (":", false, false)
                          .trimEnd();
    static const char* const reserved[] = { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" };
    for (auto* name : reserved)
        if (base.equalsIgnoreCase (name))
            return true;
    return base.length() == 4 && (base.startsWithIgnoreCase ("COM") || base.startsWithIgnoreCase ("LPT")) && base[3] >= '1'
           && base[3] <= '9';
}

inline Kind kindOf (const juce::String& path)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return Kind::missing;

#if JUCE_WINDOWS
    if (isWindowsDevicePath (path))
        return Kind::other;
    const juce::File f (path);
    return f.isDirectory() ? Kind::folder : (f.existsAsFile() ? Kind::regularFile : Kind::missing);
#else
    struct stat info;
    if (::stat (path.toRawUTF8(), &info) != 0)
        return Kind::missing;
    if (S_ISREG (info.st_mode))
        return Kind::regularFile;
    if (S_ISDIR (info.st_mode))
        return Kind::folder;
    return Kind::other;
#endif
}

/** True for an absolute path naming an existing regular file. */
inline bool isRegularFile (const juce::String& path)
{
    return kindOf (path) == Kind::regularFile;
}

/** True for an absolute path naming an existing folder. */
inline bool isFolder (const juce::String& path)
{
    return kindOf (path) == Kind::folder;
}

/** The file a stored path names when it is an absolute regular file, else an empty File. */
inline juce::File regularFile (const juce::String& path)
{
    return isRegularFile (path) ? juce::File (path) : juce::File();
}
}
