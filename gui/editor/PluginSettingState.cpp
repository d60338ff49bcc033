#include "gui/editor/PluginSettingState.h"

#include "core/PlatformPaths.h"

PluginSettingState::PluginSettingState()
    : browserRootText (PlatformPaths::profileFolder())
{
}

juce::File PluginSettingState::getSettingsFile()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Zelmo2free";
    options.filenameSuffix = "ini";
    options.folderName = "Zv-Plugins";
    options.osxLibrarySubFolder = "Application Support";
    return options.getDefaultFile();
}

void PluginSettingState::loadSettings()
{
    const auto file = getSettingsFile();
    if (! file.existsAsFile())
        return;

    juce::PropertiesFile::Options options;
    juce::PropertiesFile props (file, options);

    browserRootText = props.getValue ("brws_root", browserRootText);
    const auto volume = (float) props.getDoubleValue ("brws_vol", 0.8);
    browserPreviewVolume = std::isfinite (volume) ? juce::jlimit (0.0f, 1.0f, volume) : 0.8f;

    if (auto xml = props.getXmlValue ("bookmarks"))
        bookmarkTree = juce::ValueTree::fromXml (*xml);
}
