#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>

/** The per-user settings shared by every instance through one settings file, "Zelmo2free.ini" in
    the folder "Zv-Plugins" of the user's application-data folder (on Linux
    ~/.config/Zv-Plugins/Zelmo2free.ini): preset folder, browser preview volume, auto-preview, root
    folder and bookmarks, and the editor's window size, scale factor and resize-corner flag.
    Message thread only, except browserPreviewVolume, which the audio thread reads. */
class PluginSettingState
{
public:
    PluginSettingState();
    virtual ~PluginSettingState();

    /** Opens the settings file and reads every key; a missing file or key keeps its default. */
    void loadSettings();
    /** Writes every key, and the file at once when a value changed. Without a settings file
        (it cannot be opened) nothing is written. */
    void saveSettings();

    /** Stores a new scale factor and saves when it differs from the stored one. */
    void setScaleFactor (float factor);
    /** Stores both when the width differs from the stored width; does not save. */
    void setWindowSize (int width, int height);
    /** The stored size, or the default size when the stored width is 0 or less. */
    juce::Point<int> getWindowSize() const;

    /** Opens a folder chooser for the preset folder (asynchronously). */
    void choosePresetFolder();
    /** The preset-folder chooser's result: a chosen folder becomes the preset location and is saved. */
    void presetLocationChosen (const juce::FileChooser&);

    static juce::PropertiesFile::Options storageOptions();
    static juce::File getSettingsFile() { return storageOptions().getDefaultFile(); }

    static constexpr float minScaleFactor = 0.25f, maxScaleFactor = 8.0f;
    static constexpr int defaultWindowWidth = 1280, defaultWindowHeight = 980;

    juce::ApplicationProperties appProperties;
    juce::String presetFolder;    // not stored
    juce::String browserRootText; // "brws_root"
    int storedWindowWidth = defaultWindowWidth, storedWindowHeight = defaultWindowHeight;
    float scaleFactor = 0.6f;      // "window_scalefactor", 0.25 .. 8
    bool resizeRightCorner = true; // "resize_rightcorner"
    juce::Value presetLocation;    // "presetLocation"
    std::unique_ptr<juce::FileChooser> presetFolderChooser;
    juce::ValueTree bookmarkTree { "Bookmark" };
    std::atomic<float> browserPreviewVolume { 0.8f }; // "brws_vol", read by the audio thread
    bool browserAutoPreview = true;                   // "brws_autoply"

    JUCE_DECLARE_NON_COPYABLE (PluginSettingState)
};
