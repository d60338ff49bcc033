#pragma once

#include <juce_core/juce_core.h>

/** The user folders the plug-in starts from. On Windows these are the shell's special folders;
    elsewhere the equivalents JUCE reports. */
namespace PlatformPaths
{
/** The user's profile (home) folder, or the empty string when it cannot be found. */
inline juce::String profileFolder()
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    return home.isDirectory() ? home.getFullPathName() : juce::String();
}

inline juce::File documentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

inline juce::File appDataFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}
}
