#pragma once

// The plug-in's window. Everything runs on the message thread: the host creates and destroys it
// there, and it reaches the audio side only through the state tree, the host parameters and the
// processor's operations. No call a host may make from its own thread waits for it.

#include "gui/editor/BrowserMainPanel.h"
#include "gui/editor/PluginMainPanel.h"
#include "gui/editor/PresetDialogs.h"
#include "gui/editor/PresetFiles.h"
#include "gui/editor/RestoreGestureGuard.h"
#include "gui/kit/EditorServices.h"

#include "core/StateRestoreListener.h"

class Zelmo2AudioProcessor;
class Zelmo2AudioProcessorEditor;

/** The editor's services to its panels (gui/kit/EditorServices.h), over the processor and the
    editor itself. Without an editor (a test's, over a processor alone) the editor's own parts do
    nothing: the browser, the window, the menus and the preset dialogs. */
class ProcessorEditorServices final : public EditorServices
{
public:
    explicit ProcessorEditorServices (Zelmo2AudioProcessor& processor, Zelmo2AudioProcessorEditor* editor = nullptr);

    juce::ValueTree getStateRoot() override;
    juce::AudioProcessorValueTreeState& getParameters() override;
    MasterData& getMasterData() override;
    ThumbnailSet& getThumbnails() override;
    int getParameterIndex (const juce::String& id) override;
    float getParameterValue (int index) override;
    void setParameterValue (int index, float value) override;

    void previewSlice (int unit, float start, float end) override;
    void previewFile (const juce::String& path, bool start) override;
    void queuePreviewNote (int pad) override;

    void loadSampleIntoCurrentUnit (const juce::String& path) override;
    void loadBrowserSelection() override;
    void showCurrentSlicerPageSoon() override;

    void copyStepPattern (int source, int target) override;
    void clearStepPattern (int pattern) override;
    void copyGridPattern (int source, int target) override;
    void clearUnsetSteps (int unit, const juce::uint8* keep) override;
    void rotateUnitSteps (int unit, int direction) override;
    int& getPatternCopySource (bool stepPatterns) override;

    void showMainMenu (juce::Component& button) override;
    void showPresetMenu (juce::Button& button) override;
    void stepPreset (bool next) override;
    void savePreset (bool saveAs, bool withSamples) override;
    void loadPresetFile (const juce::String& path) override;

    PluginSettingState& getSettings() override;
    juce::Value& getPresetName() override;
    juce::String getCurrentPresetFile() override;
    void setCurrentPresetFile (const juce::String& path) override;
    juce::Value& getBrowserFolder() override;
    std::unique_ptr<juce::XmlElement> createPresetXml (bool withSamples, const juce::File& archive) override;
    void restorePresetFromArchive (const juce::XmlElement& state, const juce::String& presetName, const juce::File& archive,
                                   bool archiveHasSamples) override;
    juce::File getPresetArchive() override;
    juce::int64 getMaxArchiveEntryBytes() override;
    bool copySampleSlot (int slot, juce::AudioBuffer<float>& destination, double& sampleRate) override;
    float getMaxSampleSeconds() override;

    juce::Value& getModRefreshValue() override;
    juce::Value& getModSourceValue() override;
    const juce::StringArray& getModSourceNames() override;
    int getStepSourcePolarity (int source) override;
    int isModSourceAvailable (int source, int track) override;

    juce::Component* getCalloutParent() override;
    void postEditorCommand (int commandId) override;
    bool refusesDrop() override;

private:
    Zelmo2AudioProcessor& processor;
    Zelmo2AudioProcessorEditor* const editor;
};

/** The editor: the sample browser on the left and the main panel on the right, laid out once in a
    1280 x 780 design and scaled as a whole to the window; it remembers the window's size and scale
    in the settings, turns the processor's command messages into refreshes and accepts dropped
    preset and audio files.

    A state restore (host state on any thread, a preset, an undo step of the host) replaces the
    children of the processor's tree, so every panel's bindings and copies then belong to a tree
    that is gone. The processor tells the editor from within the restore itself, before any user
    event can reach a panel; the editor then hands the tree to every panel again, and each re-reads
    all it shows. A gesture held through the restore ends without writing. */
class Zelmo2AudioProcessorEditor : public juce::AudioProcessorEditor,
                                   public ZvMainMenuHandler,
                                   public juce::DragAndDropContainer,
                                   public juce::FileDragAndDropTarget,
                                   public juce::ChangeListener,
                                   public juce::MultiTimer,
                                   private StateRestoreListener
{
public:
    explicit Zelmo2AudioProcessorEditor (Zelmo2AudioProcessor& processor);
    ~Zelmo2AudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void handleCommandMessage (int commandId) override;
    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback (int timerId) override;
    void dragOperationStarted (const juce::DragAndDropTarget::SourceDetails&) override { gestureGuard.dragStarted(); }
    /** The drag image's window fades out after the drag has ended; where no compositor keeps the
        window's pixels (X11 without one), the place it last stood is painted again once it has
        gone (a drop that wrote nothing repaints nothing there itself). */
    void dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&) override { startTimer (dragEndRepaintTimer, 250); }

    /** Whether a drop arriving now ends a drag that a restore overtook: its target writes nothing. */
    bool refusesDrop() const noexcept { return gestureGuard.refusesDrop(); }

    /** Loads a sample file into the current slicer unit (the unit "Z_a" selects). */
    void loadSampleIntoCurrentUnit (const juce::String& path);
    /** Loads the sample browser's selected file into the current slicer unit; a folder, a missing
        path or nothing selected changes nothing. */
    void loadBrowserSelection();
    /** Previews the part start..end (fractions 0..1) of a slicer unit's sample; an empty or
        reversed range, or a sample under 64 frames, plays nothing. */
    void previewSampleRegion (int unit, float start, float end);
    /** Starts the preview of a file (decoded off the audio thread), or with start false stops it. */
    void previewFile (const juce::String& path, bool start);
    Zelmo2AudioProcessor& getProcessor() noexcept { return owner; }
    /** What the editor's panels are built over. */
    EditorServices& getServices() noexcept { return services; }
    BrowserMainPanel& getBrowser() noexcept { return browser; }

    /** Loads a preset archive (a dropped file, a menu item, a step); the panels refresh 300 ms later. */
    void loadPresetFile (const juce::String& path);

    // Presets and the main menu
    void menuItemChosen (int itemId) override;
    void showPresetMenu (juce::Button& button);
    void stepPreset (bool next);
    void loadPresetByIndex (int id);
    /** "Save" (saveAs false: the current preset, or the save dialog without one) or "Save As". */
    void savePreset (bool saveAs, bool withSamples);
    void presetFileChosen (const juce::FileChooser& chooser, bool withSamples);
    /** Writes the chosen archive and makes it the current preset. */
    void writeChosenPreset (const juce::File& archive, bool withSamples);
    void showAboutBox();
    void closeMessageWindow();
    void openPresetFolder();

    static constexpr int designWidth = 1280, designHeight = 780;

    /** The editor's timers: a refresh after a sample load, the first tree hand-over, the refresh
        after a preset load, the slicer page of the current unit, the one the processor's first
        sight of the editor starts (it does nothing but stop), the stored window size, the repaint
        after a drag's image has gone. */
    enum TimerId
    {
        refreshTimer = 0,
        firstTreeTimer = 1,
        presetLoadedTimer = 2,
        slicerPageTimer = 3,
        editorSeenTimer = 4,
        windowSizeTimer = 5,
        dragEndRepaintTimer = 6,
        lastTimer = dragEndRepaintTimer
    };
    static constexpr double aspectRatio = (double) designWidth / designHeight;

    PluginMainPanel* getMainPanel() noexcept { return mainPanel.get(); }
    ZvMessageWindow* getMessageWindow() noexcept { return messageWindow.get(); }

private:
    void storeWindowSize();
    void stateWasRestored() override;
    /** Hands the processor's tree to every panel (command 4000). */
    void rebindPanels();

    Zelmo2AudioProcessor& owner;
    ProcessorEditorServices services { owner, this };
    juce::SharedResourcePointer<ZvCLAF_Base> look;
    juce::SharedResourcePointer<GuiPalette> palette;
    ZvBgComp backdrop;
    BrowserMainPanel browser;
    std::unique_ptr<PluginMainPanel> mainPanel;
    std::unique_ptr<ZvMessageWindow> messageWindow;
    std::unique_ptr<juce::FileChooser> presetChooser;
    ThumbnailSet& thumbnails;
    juce::ValueTree stateTree;
    RestoreGestureGuard gestureGuard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Zelmo2AudioProcessorEditor)
};
