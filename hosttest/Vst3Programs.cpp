/*
 * Reaches through JUCE's wrapper to the plug-in's own component, asks that for its unit interface
 * and copies out the list count and the first list's program names.
 */
#include "Vst3Programs.h"

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

namespace zhost
{

namespace
{
    struct ComponentFinder : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }

        // Stays null when the visited plug-in is not VST3, which readVst3ProgramLists turns into a
        // default result. Borrowed, so never released here.
        Steinberg::Vst::IComponent* component = nullptr;
    };

    juce::String toJuceString (const Steinberg::Vst::String128 text)
    {
        // Both character types are 16 bits wide but distinct, hence the cast; reading stops at the
        // terminating zero.
        return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
    }
}

Vst3ProgramLists readVst3ProgramLists (juce::AudioPluginInstance& plugin)
{
    Vst3ProgramLists result;
    ComponentFinder finder;
    plugin.getExtensions (finder);

    if (finder.component == nullptr)
        return result;

    void* unitInfoPtr = nullptr;

    // Success hands over a reference, so every path below must reach the release().
    if (finder.component->queryInterface (Steinberg::Vst::IUnitInfo_iid, &unitInfoPtr) != Steinberg::kResultOk || unitInfoPtr == nullptr)
        return result;

    auto* unitInfo = static_cast<Steinberg::Vst::IUnitInfo*> (unitInfoPtr);
    result.hasUnitInfo = true;
    result.numLists = unitInfo->getProgramListCount();

    Steinberg::Vst::ProgramListInfo info {};

    if (result.numLists > 0 && unitInfo->getProgramListInfo (0, info) == Steinberg::kResultOk)
    {
        for (Steinberg::int32 i = 0; i < info.programCount; ++i)
        {
            Steinberg::Vst::String128 name {};

            // A failed name is skipped, shifting later ones: if program 1 of 3 fails, index 1
            // holds program 2.
            if (unitInfo->getProgramName (info.id, i, name) == Steinberg::kResultOk)
                result.programNames.add (toJuceString (name));
        }
    }

    unitInfo->release();
    return result;
}

} // namespace zhost
