#pragma once

#include "core/Zelmo2AudioProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace statetest
{
inline juce::MemoryBlock saveState (Zelmo2AudioProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

inline void loadState (Zelmo2AudioProcessor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

inline std::unique_ptr<juce::XmlElement> stateXml (Zelmo2AudioProcessor& p)
{
    const auto block = saveState (p);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

inline juce::MemoryBlock toBlob (const juce::XmlElement& xml)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

/** Runs the message loop for `milliseconds`: only to pace a scenario (the message thread's
        timers get a turn between the steps of a case that drives several threads); a case that
        waits for something waits for it with tests/support/TestWaits.h. */
inline void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** A value inside parameter i's range other than its default. */
inline float otherValue (const Zelmo2AudioProcessor& p, int i)
{
    const auto& r = p.parameterTable.ranges[(size_t) i];
    const auto def = p.parameterTable.defaultValues[(size_t) i];
    return r.snapToLegalValue (def == r.end ? r.start : r.end);
}

/** A scratch folder removed with the object. */
struct ScratchFolder
{
    ScratchFolder()
    {
        folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("zelmo2_state", "", false);
        folder.createDirectory();
    }
    ~ScratchFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name, const juce::String& content = "x") const
    {
        auto f = folder.getChildFile (name);
        f.replaceWithText (content);
        return f;
    }

    juce::File folder;
};
}
