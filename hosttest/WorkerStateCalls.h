#pragma once

// The state calls a host makes off its message thread, as a DAW's autosave or project load does.

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <public.sdk/source/common/memorystream.h>

#include "HostSupport.h"

namespace zhost
{

/** The state calls a host makes off its message thread. JUCE's VST3 host class takes the
    message manager lock itself there, so VST3 goes to the plug-in's IComponent directly;
    JUCE's VST2 host class only takes its own lock around effGetChunk / effSetChunk. */
class WorkerStateCalls
{
public:
    explicit WorkerStateCalls (juce::AudioPluginInstance& p) : plugin (p)
    {
        struct Finder : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* component = nullptr;
        } finder;

        plugin.getExtensions (finder);
        component = finder.component;
    }

    juce::MemoryBlock get()
    {
        if (component == nullptr)
            return getState (plugin);

        Steinberg::MemoryStream stream;
        if (component->getState (&stream) != Steinberg::kResultOk)
            return {};
        return { stream.getData(), (size_t) stream.getSize() };
    }

    void set (const juce::MemoryBlock& state)
    {
        if (component == nullptr)
        {
            setState (plugin, state);
            return;
        }

        Steinberg::MemoryStream stream (const_cast<void*> (state.getData()), (Steinberg::TSize) state.getSize());
        component->setState (&stream);
    }

    /** Gives a host state of the plug-in's format (as getState returns it) the way `set` hands
        the format's state over: the IComponent stream for VST3, the chunk bank for VST2. */
    void setHostState (const juce::MemoryBlock& hostState)
    {
        set (component != nullptr ? extractPluginStream (PluginKind::vst3, hostState) : hostState);
    }

private:
    juce::AudioPluginInstance& plugin;
    Steinberg::Vst::IComponent* component = nullptr;
};

} // namespace zhost
