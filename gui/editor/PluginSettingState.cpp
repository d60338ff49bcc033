/*
 * Loads the plugin's per-user settings from a JUCE properties file into plain members and writes
 * the whole set back. The audio gain and the scale factor are range-checked on loading, because
 * the file can hold any number. A new scale factor or a chosen preset folder is saved at once,
 * while a new window size stays in memory until the next saveSettings call. Loading and saving
 * both take the file's place and format from storageOptions.
 */
#include "gui/editor/PluginSettingState.h"

#include "core/PlatformPaths.h"

#include <cmath>

PluginSettingState::PluginSettingState() = default;

PluginSettingState::~PluginSettingState() = default;

juce::PropertiesFile::Options PluginSettingState::storageOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Zelmo2free";
    options.filenameSuffix = "ini";
    // On Linux and BSD the absolute path set below replaces this relative name: JUCE resolves the
    // folder against the home folder, and an absolute path overrides that base.
    options.folderName = "Zv-Plugins";
#if JUCE_LINUX || JUCE_BSD
    // JUCE would put the folder straight into the home folder; the settings belong in the
    // application-data folder (~/.config) as on the other systems.
    options.folderName = PlatformPaths::appDataFolder().getChildFile ("Zv-Plugins").getFullPathName();
#endif
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    // The content is XML in spite of the "ini" suffix.
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

void PluginSettingState::loadSettings()
{
    appProperties.setStorageParameters (storageOptions());
    auto* props = appProperties.getUserSettings();
    if (props == nullptr)
        return;

    const auto defaultPresets = PlatformPaths::documentsFolder().getChildFile ("Zv-Plugins/Zelmo2 free").getFullPathName();
    const auto location = props->getValue ("presetLocation", defaultPresets);
    // An empty stored value is skipped, so presetLocation keeps what it held; the default folder
    // applies only when the key is missing.
    if (location.isNotEmpty())
        presetLocation = location;

    // The preview volume is a gain the audio thread applies: a damaged file must not make it loud.
    const auto volume = (float) props->getDoubleValue ("brws_vol", browserPreviewVolume.load());
    // The finite test must come first because jlimit works by comparisons, which a NaN passes
    // unchanged. A stored 1.7 becomes 1.0, -0.2 becomes 0.0 and NaN becomes 0.8.
    browserPreviewVolume = std::isfinite (volume) ? juce::jlimit (0.0f, 1.0f, volume) : 0.8f;
    browserAutoPreview = props->getBoolValue ("brws_autoply", browserAutoPreview);

    // Without the key, or with text that does not parse as XML, the current bookmark tree stays.
    if (auto xml = props->getXmlValue ("bookmark"))
        bookmarkTree = juce::ValueTree::fromXml (*xml);

    browserRootText = props->getValue ("brws_root", PlatformPaths::profileFolder());

    const auto width = props->getIntValue ("window_width", defaultWindowWidth);
    const auto height = props->getIntValue ("window_height", defaultWindowHeight);
    if (width != storedWindowWidth)
    {
        storedWindowWidth = width;
        storedWindowHeight = height;
    }

    const auto scale = (float) props->getDoubleValue ("window_scalefactor", 0.6);
    scaleFactor = std::isfinite (scale) ? juce::jlimit (minScaleFactor, maxScaleFactor, scale) : 0.6f;
    resizeRightCorner = props->getBoolValue ("resize_rightcorner", true);
}

void PluginSettingState::saveSettings()
{
    // An empty application name means loadSettings has not run yet; getUserSettings needs the
    // options before it can open a file.
    if (appProperties.getStorageParameters().applicationName.isEmpty())
        appProperties.setStorageParameters (storageOptions());
    auto* props = appProperties.getUserSettings();
    if (props == nullptr)
        return;

    // A width below 1 counts as "no size known", and then both defaults are written, whatever the
    // height is.
    const bool sizeKnown = storedWindowWidth >= 1;
    props->setValue ("presetLocation", presetLocation.toString());
    props->setValue ("window_width", sizeKnown ? storedWindowWidth : defaultWindowWidth);
    props->setValue ("window_height", sizeKnown ? storedWindowHeight : defaultWindowHeight);
    // The limit applies to the written value only: a factor of 10 is stored as 8 while scaleFactor
    // itself stays 10.
    props->setValue ("window_scalefactor", (double) juce::jlimit (minScaleFactor, maxScaleFactor, scaleFactor));
    props->setValue ("resize_rightcorner", resizeRightCorner);
    props->setValue ("brws_vol", (double) browserPreviewVolume.load());
    props->setValue ("brws_autoply", browserAutoPreview);
    props->setValue ("brws_root", browserRootText);
    props->setValue ("bookmark", bookmarkTree.toXmlString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));

    // Setting an equal value does not mark the file as changed, so an unchanged set costs no disk
    // write. A changed one is written here without waiting for the 3000 ms delay.
    if (props->needsToBeSaved())
        props->save();
}

void PluginSettingState::setScaleFactor (float factor)
{
    if (factor != scaleFactor)
    {
        scaleFactor = factor;
        saveSettings();
    }
}

void PluginSettingState::setWindowSize (int width, int height)
{
    if (width != storedWindowWidth)
    {
        storedWindowWidth = width;
        storedWindowHeight = height;
    }
}

juce::Point<int> PluginSettingState::getWindowSize() const
{
    if (storedWindowWidth <= 0)
        return { defaultWindowWidth, defaultWindowHeight };
    return { storedWindowWidth, storedWindowHeight };
}

void PluginSettingState::choosePresetFolder()
{
    // The chooser is a member because launchAsync returns before the user has picked anything; a
    // local one would be destroyed while its dialog is open.
    presetFolderChooser = std::make_unique<juce::FileChooser> ("Select the preset folder", juce::File (presetLocation.toString()));
    presetFolderChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                                      [this] (const juce::FileChooser& chooser) { presetLocationChosen (chooser); });
}

void PluginSettingState::presetLocationChosen (const juce::FileChooser& chooser)
{
    const auto result = chooser.getResult();
    // A cancelled dialog gives an empty File, which leaves the stored location alone.
    if (result.getFullPathName().isNotEmpty())
    {
        presetLocation = result.getFullPathName();
        saveSettings();
    }
}
