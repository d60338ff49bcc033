#pragma once

// Everything the editor's panels ask of the plug-in, in one interface: the editor implements it
// over the processor (gui/editor/Zelmo2AudioProcessorEditor.h, ProcessorEditorServices) and hands
// it to its panels when it builds them; a test builds panels over a stand-in of its own. No panel
// includes the processor or looks for it among its parents.
//
// Message thread only, like the panels: none of the calls waits for the audio thread.

#include "core/ThumbnailSet.h"
#include "model/MasterData.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class PluginSettingState;

class EditorServices
{
public:
    virtual ~EditorServices() = default;

    //==============================================================================================
    // What the panels show and edit

    /** The state tree's root ("mastertree"). A restore replaces its children: the editor hands
        the panels the root again (setStateTree) after one. */
    virtual juce::ValueTree getStateRoot() = 0;
    /** The 95 host parameters, for attachments. */
    virtual juce::AudioProcessorValueTreeState& getParameters() = 0;
    /** The real-time models: the step data (with the playing-step readouts, see below), the grid
        data and the unit, send and master records. */
    virtual MasterData& getMasterData() = 0;
    GridSeqData& getGridData() { return getMasterData().gridData; }
    /** The eight sample slots' waveforms. */
    virtual ThumbnailSet& getThumbnails() = 0;

    /** Host parameter `id`'s index in the parameter table (-1 for none), its current real value,
        and a new value for it (notifying the host). */
    virtual int getParameterIndex (const juce::String& id) = 0;
    virtual float getParameterValue (int index) = 0;
    virtual void setParameterValue (int index, float value) = 0;

    /** The step that plays in step unit `unit` (0..4) as the audio thread last wrote it, -1 for
        none. The step clock writes unit A's only in this edition. */
    int getPlayingStep (int unit) { return getMasterData().stepData.currentStep[juce::jlimit (0, StepModeData::numUnits - 1, unit)].get(); }

    //==============================================================================================
    // Previews

    /** Plays the part start..end (fractions 0..1) of a slicer unit's sample once; an empty or
        reversed range, or a sample under 64 frames, plays nothing. */
    virtual void previewSlice (int unit, float start, float end) = 0;
    /** Starts the preview of a sample file (decoded off the audio thread), or with start false
        stops the one that plays. */
    virtual void previewFile (const juce::String& path, bool start) = 0;
    /** Queues the note of pad `pad` (36 + pad) for the next audio block. */
    virtual void queuePreviewNote (int pad) = 0;

    //==============================================================================================
    // Samples

    /** Loads a sample file into the current slicer unit (the unit host parameter "Z_a" selects). */
    virtual void loadSampleIntoCurrentUnit (const juce::String& path) = 0;
    /** Loads the sample browser's selected file into the current slicer unit; a folder, a missing
        path or no selection changes nothing. */
    virtual void loadBrowserSelection() = 0;
    /** Shows the current slicer unit's waveform page a moment later (after a unit change). */
    virtual void showCurrentSlicerPageSoon() = 0;

    //==============================================================================================
    // Pattern operations: each changes the tree and the models together; patterns are
    // bank x 8 + slot (0..31), step units 0..4, and anything outside is ignored.

    virtual void copyStepPattern (int source, int target) = 0;
    virtual void clearStepPattern (int pattern) = 0;
    virtual void copyGridPattern (int source, int target) = 0;
    /** Empties every step of the unit's current pattern whose keep byte (16 of them) is 0. */
    virtual void clearUnsetSteps (int unit, const juce::uint8* keep) = 0;
    /** Rotates the unit's step row by one step: direction 0 left, 1 right. */
    virtual void rotateUnitSteps (int unit, int direction) = 0;
    /** The pattern the slot menus' "Copy" picked (-1 for none): one for step patterns, one for
        grid patterns, kept by the processor so that it outlives the editor. */
    virtual int& getPatternCopySource (bool stepPatterns) = 0;

    //==============================================================================================
    // Preset actions of the preset bar and the main menu

    /** The main menu under `button`; a chosen item is the editor's to carry out. */
    virtual void showMainMenu (juce::Component& button) = 0;
    /** The preset list of the preset folder under `button`. */
    virtual void showPresetMenu (juce::Button& button) = 0;
    /** Loads the preset after (or before) the current one in the preset folder. */
    virtual void stepPreset (bool next) = 0;
    /** "Save" (saveAs false: the current preset, or the save dialog without one) or "Save As",
        with or without the samples. */
    virtual void savePreset (bool saveAs, bool withSamples) = 0;
    /** Loads a preset archive; the panels refresh a moment later. */
    virtual void loadPresetFile (const juce::String& path) = 0;

    //==============================================================================================
    // What the preset archives read and write (gui/editor/PresetFiles.h)

    /** The per-user settings: preset folder and location, the browser's settings, window size. */
    virtual PluginSettingState& getSettings() = 0;
    /** The preset name on the preset bar (text). */
    virtual juce::Value& getPresetName() = 0;
    /** The full path of the current preset, empty for none. */
    virtual juce::String getCurrentPresetFile() = 0;
    virtual void setCurrentPresetFile (const juce::String& path) = 0;
    /** The sample browser's folder (text; the host state stores it). */
    virtual juce::Value& getBrowserFolder() = 0;

    /** The state as a preset stores it (see Zelmo2AudioProcessor::createPresetXml). */
    virtual std::unique_ptr<juce::XmlElement> createPresetXml (bool withSamples, const juce::File& archive) = 0;
    /** Restores a preset read from `archive` (see Zelmo2AudioProcessor::restorePresetFromArchive). */
    virtual void restorePresetFromArchive (const juce::XmlElement& state, const juce::String& presetName, const juce::File& archive,
                                           bool archiveHasSamples) = 0;
    /** The archive the current preset was loaded from (no file for none). */
    virtual juce::File getPresetArchive() = 0;
    /** The largest archive entry read into memory. */
    virtual juce::int64 getMaxArchiveEntryBytes() = 0;
    /** A copy of the sample slot `slot` (0..7) holds, with its rate; false for an empty slot. */
    virtual bool copySampleSlot (int slot, juce::AudioBuffer<float>& destination, double& sampleRate) = 0;
    /** The longest sample the import takes (seconds). Samples are opened through
        core/SampleFileGuard.h only. */
    virtual float getMaxSampleSeconds() = 0;

    //==============================================================================================
    // Modulation sources (the modulatable knobs)

    /** Flipped when the modulation sources change; the knobs listen to it. */
    virtual juce::Value& getModRefreshValue() = 0;
    /** The hovered source's position among the source names, or the text "-1". */
    virtual juce::Value& getModSourceValue() = 0;
    /** The modulation sources' identifiers ("ts1" .. "env2"). */
    virtual const juce::StringArray& getModSourceNames() = 0;
    /** The polarity of track source `source` (0..3): 1 bipolar, 0 unipolar. */
    virtual int getStepSourcePolarity (int source) = 0;
    /** Whether source `source` can modulate grid track `track` (see the processor). */
    virtual int isModSourceAvailable (int source, int track) = 0;

    //==============================================================================================
    // The editor

    /** The editor's own component: the parent of call-out boxes and pop-up menus, and the size
        they scale with. Null when no editor is open (a panel built alone). */
    virtual juce::Component* getCalloutParent() = 0;
    /** Posts a command message to the editor (the ids of EditorCommands); nothing without one. */
    virtual void postEditorCommand (int commandId) = 0;
    /** Whether a drop arriving now ends a drag that a state restore overtook: its target then
        writes nothing into the restored state. */
    virtual bool refusesDrop() = 0;
};

/** The editor window above `component`: the parent of call-out boxes and pop-up menus for a widget
    that holds no EditorServices of its own. It finds the window only, never the processor; null
    outside an editor. */
inline juce::Component* findCalloutParent (juce::Component& component)
{
    return component.findParentComponentOfClass<juce::AudioProcessorEditor>();
}
