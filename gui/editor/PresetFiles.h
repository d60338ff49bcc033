#pragma once

// Preset archives and the preset menus. A preset is a ZIP archive "<name>.zip": entry 0
// "<name>.zlm2free" holds the state XML, then "unit1".."unit3" hold the samples of slicer units 1 to
// 3 when the preset was saved with them. Archives come from anywhere, so reading one never
// extracts an entry by its stored name, reads a bounded amount and leaves everything as it was
// when it is not a preset; writing one goes to a temporary file beside the target that replaces
// it only when complete. Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class EditorServices;

namespace PresetFiles
{
inline const juce::String presetExtension { ".zlm2free" };
inline const juce::String archiveExtension { ".zip" };
inline const juce::String archivePattern { "*.zip" };

constexpr int compressionLevel = 6;
/** The largest state entry read, whatever the archive's header claims. */
constexpr juce::int64 maxStateBytes = 32 * 1024 * 1024;

/** Whether an archive's entry 0 may be taken as the state: a plain name ending in ".zlm2free". */
bool isStateEntryName (const juce::String& name);

/** The archive a path chosen in the save dialog writes: a trailing ".zip" and a trailing
        ".zlm2free" are the extension already, anything else gets ".zip" appended; characters a
        file name cannot hold are removed. */
juce::File archiveForChosenPath (const juce::String& chosenPath);

/** What an archive holds for a load. */
struct ReadResult
{
    std::unique_ptr<juce::XmlElement> state; // null when the file is not a preset
    int numEntries = 0;
};

/** Reads the state entry of an archive (at most maxStateBytes of it, parsed without any
        external entity); a file that is not a regular file, not a ZIP or has no valid entry 0
        gives no state. */
ReadResult readArchive (const juce::File& archive);

/** Whether a unit's sample file may go into an archive: an absolute path of a regular file
        that an audio reader opens and that lasts less than the import's length limit. */
bool isEmbeddableSample (EditorServices&, const juce::String& path);

/** Adds "unit1".."unit3" for the units that have a sample name: the unit's own file when it
        may be embedded, else the same entry of the archive the current preset was loaded from,
        else the sample the processor holds as a 24-bit WAV written in memory. Returns the number
        of entries added. */
int addUnitSamplesToArchive (EditorServices&, juce::ZipFile::Builder&);

/** Writes the preset `archive` from the plug-in's state: the preset name becomes the
        archive's name, then the state and (withSamples) the samples go into a temporary file in
        the same folder that replaces the archive only when it is complete. The folder is created
        when missing. False when nothing could be written; the old archive is then unchanged. */
bool writeArchive (EditorServices&, const juce::File& archive, bool withSamples);

/** Save As to `archive`: writes it and makes it the current preset (path, folder, name). */
bool saveAs (EditorServices&, const juce::File& archive, bool withSamples);

/** Save: rewrites the current preset's archive, with samples when "V_a" of the state says
        the preset carries them. False (and nothing written) without a current preset or when its
        folder cannot be written. */
bool saveCurrent (EditorServices&);

/** Loads a preset archive into the plug-in; true when a state was restored. A file that is
        not a preset changes nothing. */
bool load (EditorServices&, const juce::File& archive);

/** Starts `xdg-open` with one argument (a folder or a web address) as its own process, without
        a shell (Windows: the shell opens the folder or address). */
bool openWithDesktop (const juce::String& target);
}

//==================================================================================================
/** The preset bar's two pop-up menus: the main menu and the preset menu with the preset list
    behind it, whose entry i is the archive of item id i + 1. */
class ZvMainMenuHandler
{
public:
    ZvMainMenuHandler();
    virtual ~ZvMainMenuHandler() = default;

    /** The main menu's item ids; the preset menu's items are 1 .. the number of presets. */
    enum MenuItem
    {
        saveItem = 100000001,
        saveAsItem = 100000002,
        presetFolderItem = 100000006,
        openPresetFolderItem = 100000007,
        homePageItem = 100000008,
        manualItem = 100000009,
        contactItem = 100000010,
        aboutItem = 100000013,
        resetSizeItem = 100000014,
        /** "50%" .. "200%": the sixteen sizes of the resize menu. */
        firstSizeItem = 100000019,
        lastSizeItem = 100000034,
        /** Preset items lie below it. */
        firstMainMenuItem = 100000000
    };

    /** A main-menu or preset-menu item was chosen (ids above 0). */
    virtual void menuItemChosen (int itemId) { juce::ignoreUnused (itemId); }

    static juce::PopupMenu createMainMenu();
    void showMainMenu (juce::Rectangle<int> editorBounds, juce::Component& button, juce::Component* editor);

    /** Rescans `folder` into the preset list and returns the preset menu; the first item whose
        path equals `currentPath` is ticked. */
    juce::PopupMenu createPresetMenu (const juce::String& folder, const juce::String& currentPath);
    void showPresetMenu (juce::Rectangle<int> editorBounds, juce::Component& button, const juce::String& folder,
                         const juce::String& currentPath, juce::Component* editor);

    /** The archive of item `id`, or no file. */
    juce::File getPresetFile (int id, const juce::String& folder);
    /** The item id of the archive after (or before) the current one, wrapping around; 0 when
        the folder holds none. */
    int findNeighbourPreset (bool next, const juce::String& currentPath, const juce::String& folder, const juce::String& presetName);

    /** The scan's bounds against folder links that form cycles. */
    static constexpr int maxScanDepth = 8, maxPresetItems = 5000;

    std::vector<juce::String> presetList;
    bool tickFound = false;

    static constexpr const char* homeLink = "https://zv-plugins.com/";
    static constexpr const char* manualLink = "https://zv-plugins.com/manual/zelmo2-free";
    static constexpr const char* contactLink = "https://zv-plugins.com/contact";

private:
    struct Scan;
    void scan (juce::PopupMenu& menu, const juce::File& folder, const juce::String& currentPath, bool sortRoot);
};
