#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace zhost
{

/** The program lists a VST3 plug-in publishes through its IUnitInfo, as a VST3 host reads them
    (JUCE's own host lists programs only when there is a program-change parameter). */
struct Vst3ProgramLists
{
    bool hasUnitInfo = false;
    int numLists = 0;
    juce::StringArray programNames; // of the first list
};

Vst3ProgramLists readVst3ProgramLists (juce::AudioPluginInstance&);

} // namespace zhost
