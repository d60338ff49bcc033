/*
 * Answers a panel's questions from objects it owns and turns the panel's requests into text.
 * Parameter reads and writes pass to the host, whose state tree the constructor also binds to the
 * model, so both work on one tree. Requests go through note(), which formats each argument with
 * text() and appends one line to the log; the work asked for is not carried out. Public members
 * let a test set the answers beforehand.
 */
#pragma once

// A stand-in for the editor's services, to build panels alone: a real default state tree, data
// models and host parameters, thumbnails a test may fill, settings that never touch the settings
// file, and a log of every operation a panel asks for ("previewSlice 0 0.25 0.5"). A call-out
// parent is none until a test gives one.

#include "BareParameterHost.h"

#include "gui/editor/PluginSettingState.h"
#include "gui/kit/EditorServices.h"

class FakeEditorServices : public EditorServices
{
public:
    FakeEditorServices()
    {
        // The default state is built first, because the model binds to the tree that stateRoot
        // refers to at the time of the call.
        host.buildDefaultState();
        model.referToState (host.stateRoot);
    }

    juce::ValueTree getStateRoot() override { return host.stateRoot; }
    juce::AudioProcessorValueTreeState& getParameters() override { return host.treeState; }
    MasterData& getMasterData() override { return model; }
    ThumbnailSet& getThumbnails() override { return thumbnails; }
    int getParameterIndex (const juce::String& id) override { return host.parameterTable.indexOf (id); }
    float getParameterValue (int index) override { return host.getParameterValue (index); }
    void setParameterValue (int index, float value) override { host.setParameterValue (index, value); }

    void previewSlice (int unit, float start, float end) override { note ("previewSlice", unit, start, end); }
    void previewFile (const juce::String& path, bool start) override { note ("previewFile", path, start); }
    void queuePreviewNote (int pad) override { note ("queuePreviewNote", pad); }

    void loadSampleIntoCurrentUnit (const juce::String& path) override { note ("loadSampleIntoCurrentUnit", path); }
    void loadBrowserSelection() override { note ("loadBrowserSelection"); }
    void showCurrentSlicerPageSoon() override { note ("showCurrentSlicerPageSoon"); }

    void copyStepPattern (int source, int target) override { note ("copyStepPattern", source, target); }
    void clearStepPattern (int pattern) override { note ("clearStepPattern", pattern); }
    void copyGridPattern (int source, int target) override { note ("copyGridPattern", source, target); }
    // The pointer is neither read nor logged: a test sees which unit was named, not the data
    // passed with it.
    void clearUnsetSteps (int unit, const juce::uint8*) override { note ("clearUnsetSteps", unit); }
    void rotateUnitSteps (int unit, int direction) override { note ("rotateUnitSteps", unit, direction); }
    // Returns the field itself, so a panel can write through the reference; such a write leaves no
    // log line.
    int& getPatternCopySource (bool stepPatterns) override { return stepPatterns ? stepCopySource : gridCopySource; }

    void showMainMenu (juce::Component&) override { note ("showMainMenu"); }
    void showPresetMenu (juce::Button&) override { note ("showPresetMenu"); }
    // Flags are logged by juce::var as 1 or 0, so stepPreset (true) gives "stepPreset 1".
    void stepPreset (bool next) override { note ("stepPreset", next); }
    void savePreset (bool saveAs, bool withSamples) override { note ("savePreset", saveAs, withSamples); }
    void loadPresetFile (const juce::String& path) override { note ("loadPresetFile", path); }

    PluginSettingState& getSettings() override { return settings; }
    juce::Value& getPresetName() override { return presetName; }
    juce::String getCurrentPresetFile() override { return currentPresetFile; }
    void setCurrentPresetFile (const juce::String& path) override { currentPresetFile = path; }
    juce::Value& getBrowserFolder() override { return browserFolder; }
    // Each call makes a new element that the caller owns, with a tag name but no attributes or
    // children, whatever the arguments.
    std::unique_ptr<juce::XmlElement> createPresetXml (bool, const juce::File&) override
    {
        return std::make_unique<juce::XmlElement> ("ZELMO2FREE");
    }
    // Only the name reaches the log, and no state is restored.
    void restorePresetFromArchive (const juce::XmlElement&, const juce::String& name, const juce::File&, bool) override
    {
        note ("restorePresetFromArchive", name);
    }
    juce::File getPresetArchive() override { return {}; }
    juce::int64 getMaxArchiveEntryBytes() override { return 1 << 20; }
    bool copySampleSlot (int, juce::AudioBuffer<float>&, double&) override { return false; }
    float getMaxSampleSeconds() override { return 300.0f; }

    juce::Value& getModRefreshValue() override { return modRefresh; }
    juce::Value& getModSourceValue() override { return modSource; }
    const juce::StringArray& getModSourceNames() override { return modSourceNames; }
    // Sources below 2 give 0 and the others 1, so a test reaches both answers by its choice of
    // source.
    int getStepSourcePolarity (int source) override { return source >= 2 ? 1 : 0; }
    int isModSourceAvailable (int, int) override { return 1; }

    juce::Component* getCalloutParent() override { return calloutParent; }
    void postEditorCommand (int commandId) override { note ("postEditorCommand", commandId); }
    bool refusesDrop() override { return dropRefused; }

    /** The calls made so far, one line each: the operation and its arguments. */
    juce::StringArray log;

    BareParameterHost host;
    // Declared after the host, so it is destroyed before the host whose tree it is bound to.
    MasterData model { nullptr };
    ThumbnailSet thumbnails;
    PluginSettingState settings;
    juce::Value presetName { juce::var ("Preset") }, browserFolder, modRefresh, modSource;
    juce::String currentPresetFile;
    bool dropRefused = false;
    juce::StringArray modSourceNames { "ts1",     "ts2",     "ts3",     "ts4",  "lfo1", "lfo2", "2dlfox1",
                                       "2dlfoy1", "2dlfox2", "2dlfoy2", "sah1", "sah2", "env1", "env2" };
    int stepCopySource = -1, gridCopySource = -1;
    juce::Component* calloutParent = nullptr;

private:
    /** Floats with at most six decimals and no trailing zeros: 0.25, 0.999999, 1. */
    static juce::String text (float v) { return juce::String (v, 6).trimCharactersAtEnd ("0").trimCharactersAtEnd ("."); }
    // Takes ints, bools and strings. A float picks the overload above, since a non-template wins
    // an equal match; a double would land here and miss the six-decimal trimming.
    template <typename T>
    static juce::String text (const T& v)
    {
        return juce::var (v).toString();
    }

    template <typename... Args>
    void note (const char* operation, Args... args)
    {
        // The fold below adds the arguments from left to right; with none, the line is the
        // operation alone. For previewSlice (2, 0.5f, 1.0f) the last one is "1.000000", which
        // loses its zeros and then its point, giving "previewSlice 2 0.5 1".
        juce::StringArray line { operation };
        (line.add (text (args)), ...);
        // Arguments are not quoted: a path with spaces reads as several words, and an empty one
        // leaves a trailing space.
        log.add (line.joinIntoString (" "));
    }
};
