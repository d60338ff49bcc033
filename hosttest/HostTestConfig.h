#pragma once

#include "HostSupport.h"

namespace zhost
{

/** The plug-in files the host tests load, from the command line. */
struct HostTestConfig
{
    juce::File vst3File;
    juce::File vst2File;

    const juce::File& fileFor (PluginKind kind) const { return kind == PluginKind::vst3 ? vst3File : vst2File; }

    static HostTestConfig& get()
    {
        static HostTestConfig config;
        return config;
    }
};

/** Runs the GoogleTest cases; argv holds only GoogleTest's own flags. */
int runHostTests (int argc, char** argv);

} // namespace zhost
