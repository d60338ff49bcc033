#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <atomic>

/** The per-user settings kept in the settings file "Zv-Plugins/Zelmo2free.ini" of the user's
    application data folder: preset name shown on the preset bar, browser root and bookmarks,
    browser preview volume. */
class PluginSettingState
{
public:
    PluginSettingState();
    virtual ~PluginSettingState() = default;

    /** Reads the settings file once; missing or unreadable entries keep their defaults. */
    void loadSettings();

    static juce::File getSettingsFile();

    juce::Value presetName;                 // text on the preset bar
    juce::String currentPresetFile;         // full path of the preset file being loaded
    juce::String browserRootText;           // "brws_root"
    juce::ValueTree bookmarkTree { "bookmarks" };
    std::atomic<float> browserPreviewVolume { 0.8f }; // "brws_vol", read by the audio thread

    JUCE_DECLARE_NON_COPYABLE (PluginSettingState)
};
