// The settings file's load and save rules, as the file on disk shows them.

#include "gui/editor/PluginSettingState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <map>

namespace test_settings_file
{

namespace
{
    /** A private home folder, and so application-data folder, for one case. */
    struct ConfigFolder
    {
        // Redirects HOME, which the settings path is resolved from, to a new folder. The old value
        // is kept first because the destructor puts it back.
        ConfigFolder() : previous (std::getenv ("HOME"))
        {
            // createTempFile only picks an unused name and creates nothing on disk, so the
            // directory has to be made before HOME points at it.
            folder = juce::File::createTempFile ("zelmo2-home");
            folder.createDirectory();
            ::setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        }
        // HOME goes back before the folder is deleted, so later path lookups don't lead into a
        // removed directory.
        ~ConfigFolder()
        {
            ::setenv ("HOME", previous.toRawUTF8(), 1);
            folder.deleteRecursively();
        }
        juce::String previous;
        juce::File folder;
    };

    // Writes raw text with the storage options the plugin itself uses, so a case can hold values
    // that the plugin would not save, such as a scale factor of 20. A ConfigFolder must be alive,
    // otherwise this writes to the real home folder.
    void writeSettings (const std::map<juce::String, juce::String>& keys)
    {
        juce::PropertiesFile file (PluginSettingState::getSettingsFile(), PluginSettingState::storageOptions());
        for (const auto& [key, value] : keys)
            file.setValue (key, value);
        // A failed assertion returns from this helper alone; the calling test carries on.
        ASSERT_TRUE (file.save());
    }

    // Opens the file anew on each call, so the checks see what reached the disk and not what the
    // state holds in memory.
    std::unique_ptr<juce::PropertiesFile> readBack()
    {
        return std::make_unique<juce::PropertiesFile> (PluginSettingState::getSettingsFile(), PluginSettingState::storageOptions());
    }
}

TEST (SettingsFile, LivesInTheApplicationDataFolder)
{
    // Has to exist before getSettingsFile() is called, since the expected path lies below its
    // folder.
    ConfigFolder config;
    EXPECT_EQ (PluginSettingState::getSettingsFile(), config.folder.getChildFile (".config/Zv-Plugins/Zelmo2free.ini"));
}

TEST (SettingsFile, LoadAndSaveRules)
{
    // One run of load, optional change, save and check.
    struct Case
    {
        const char* name;
        std::map<juce::String, juce::String> stored; // empty: no file at all
        // Runs between load and save; nullptr means the loaded state is saved unchanged.
        std::function<void (PluginSettingState&)> beforeSave;
        // Gets the state after saving and the file as read back from disk.
        std::function<void (const PluginSettingState&, const juce::PropertiesFile&)> check;
    };

    const Case cases[] = {
        { "no file: every default, written out",
          {},
          nullptr,
          [] (const PluginSettingState& s, const juce::PropertiesFile& f)
          {
              EXPECT_FLOAT_EQ (s.scaleFactor, 0.6f);
              EXPECT_EQ (f.getIntValue ("window_width"), 1280);
              EXPECT_EQ (f.getIntValue ("window_height"), 980);
              // 0.6f widens to about 0.60000002 as a double, too far from 0.6 for this comparison,
              // so the expected value has to be the float literal.
              EXPECT_DOUBLE_EQ (f.getDoubleValue ("window_scalefactor"), 0.6f);
              EXPECT_DOUBLE_EQ (f.getDoubleValue ("brws_vol"), 0.8f);
              EXPECT_TRUE (f.getBoolValue ("brws_autoply"));
              EXPECT_TRUE (f.getBoolValue ("resize_rightcorner"));
              EXPECT_EQ (f.getValue ("presetLocation"), juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                                                            .getChildFile ("Zv-Plugins/Zelmo2 free")
                                                            .getFullPathName());
              EXPECT_EQ (f.getValue ("brws_root"), juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName());
              // Compared as text: an empty tree is a single element with no XML declaration.
              EXPECT_EQ (f.getValue ("bookmark"), "<Bookmark/>");
          } },
        { "scale factor 20 loads and saves as 8",
          { { "window_scalefactor", "20" } },
          nullptr,
          [] (const PluginSettingState& s, const juce::PropertiesFile& f)
          {
              EXPECT_FLOAT_EQ (s.scaleFactor, 8.0f);
              // The limit has to reach the file too, not just the state in memory.
              EXPECT_DOUBLE_EQ (f.getDoubleValue ("window_scalefactor"), 8.0);
          } },
        { "scale factor 0.1 loads as 0.25",
          { { "window_scalefactor", "0.1" } },
          nullptr,
          [] (const PluginSettingState& s, const juce::PropertiesFile&) { EXPECT_FLOAT_EQ (s.scaleFactor, 0.25f); } },
        { "a height is taken only with a different width",
          { { "window_width", "1280" }, { "window_height", "500" } },
          nullptr,
          [] (const PluginSettingState& s, const juce::PropertiesFile&) { EXPECT_EQ (s.storedWindowHeight, 980); } },
        { "a different width brings its height",
          { { "window_width", "900" }, { "window_height", "500" } },
          nullptr,
          [] (const PluginSettingState& s, const juce::PropertiesFile&)
          {
              // 900 differs from the default 1280, so the height of 500 comes with it. In the case
              // above the width equals the default and 500 is dropped for 980.
              EXPECT_EQ (s.storedWindowWidth, 900);
              EXPECT_EQ (s.storedWindowHeight, 500);
          } },
        { "a stored width of 0 saves the default size",
          {},
          [] (PluginSettingState& s)
          {
              // A width of 0 discards the pair: the height of 17 must not survive either.
              s.storedWindowWidth = 0;
              s.storedWindowHeight = 17;
          },
          [] (const PluginSettingState&, const juce::PropertiesFile& f)
          {
              EXPECT_EQ (f.getIntValue ("window_width"), 1280);
              EXPECT_EQ (f.getIntValue ("window_height"), 980);
          } },
        { "an empty preset location stays void",
          { { "presetLocation", "" } },
          nullptr,
          [] (const PluginSettingState& s, const juce::PropertiesFile&) { EXPECT_TRUE (s.presetLocation.getValue().isVoid()); } },
        { "bookmarks round trip",
          { { "bookmark", "<Bookmark bookmark0=\"/a\" bookmark1=\"/b c\"/>" } },
          nullptr,
          [] (const PluginSettingState& s, const juce::PropertiesFile& f)
          {
              EXPECT_EQ (s.bookmarkTree.getType().toString(), "Bookmark");
              EXPECT_EQ (s.bookmarkTree["bookmark1"].toString(), "/b c");
              // The text must return unchanged, attribute order and the space in the path
              // included.
              EXPECT_EQ (f.getValue ("bookmark"), "<Bookmark bookmark0=\"/a\" bookmark1=\"/b c\"/>");
          } },
        { "bookmark text that is not XML leaves the empty tree",
          { { "bookmark", "<<not xml" } },
          nullptr,
          [] (const PluginSettingState& s, const juce::PropertiesFile&)
          {
              // After a failed parse the tree must still be a valid one of the expected type, just
              // without properties.
              EXPECT_EQ (s.bookmarkTree.getType().toString(), "Bookmark");
              EXPECT_EQ (s.bookmarkTree.getNumProperties(), 0);
          } },
        { "a preview volume out of range is limited",
          { { "brws_vol", "50" }, { "brws_autoply", "0" } },
          nullptr,
          [] (const PluginSettingState& s, const juce::PropertiesFile&)
          {
              EXPECT_FLOAT_EQ (s.browserPreviewVolume.load(), 1.0f);
              EXPECT_FALSE (s.browserAutoPreview);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new home for each case: a file left by the case before would break those that expect
        // none. Declared before the settings, it also outlives them.
        ConfigFolder config;
        if (! c.stored.empty())
            writeSettings (c.stored);

        PluginSettingState settings;
        settings.loadSettings();
        // Calling an empty std::function throws, hence the test.
        if (c.beforeSave)
            c.beforeSave (settings);
        settings.saveSettings();

        // Without a file, readBack() would yield an empty set and the checks would fail with
        // misleading values.
        ASSERT_TRUE (PluginSettingState::getSettingsFile().existsAsFile());
        // The temporary from readBack() lives until the end of this statement, long enough for the
        // reference given to the check.
        c.check (settings, *readBack());
    }
}

TEST (SettingsFile, ScaleChangesAreSavedAtOnce)
{
    ConfigFolder config;
    PluginSettingState settings;
    settings.loadSettings();
    settings.setScaleFactor (0.9f);
    // saveSettings() is not called here, so the value can be on disk only if setScaleFactor()
    // wrote it.
    EXPECT_DOUBLE_EQ (readBack()->getDoubleValue ("window_scalefactor"), 0.9f);

    // 1000 differs from the default width of 1280, so this size is accepted; the next call repeats
    // the width and its height of 700 is dropped.
    settings.setWindowSize (1000, 609);
    settings.setWindowSize (1000, 700); // same width: ignored
    EXPECT_EQ (settings.getWindowSize(), juce::Point<int> (1000, 609));
}

} // namespace test_settings_file
