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
    enum class Kind { missing, regularFile, folder, other };

    inline Kind kindOf (const juce::String& path)
    {
        if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
            return Kind::missing;

       #if JUCE_WINDOWS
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
    inline bool isRegularFile (const juce::String& path)   { return kindOf (path) == Kind::regularFile; }

    /** True for an absolute path naming an existing folder. */
    inline bool isFolder (const juce::String& path)        { return kindOf (path) == Kind::folder; }

    /** The file a stored path names when it is an absolute regular file, else an empty File. */
    inline juce::File regularFile (const juce::String& path)
    {
        return isRegularFile (path) ? juce::File (path) : juce::File();
    }
}
