/*
 * Reads, writes and lists preset archives for the editor. A save lets the processor build the
 * state XML, adds the unit samples and puts the finished ZIP in place of the old one; a load
 * parses the state first and hands it to the processor only when it is a preset. The menu half
 * walks the preset folder into a flat list of paths, and an item id is an index into that list
 * plus one. Each scan renumbers the items, so an id is good only until the next scan.
 */
#include "gui/editor/PresetFiles.h"

#include "core/SampleFileGuard.h"
#include "core/StatePaths.h"
#include "gui/editor/PluginSettingState.h"
#include "gui/kit/EditorServices.h"
#include "model/StateKeys.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#if ! JUCE_WINDOWS
#include <climits>
#endif

namespace preset_files
{
namespace
{
    /** The archive entry of slicer unit 1..3's sample. */
    juce::String unitEntryName (int unit)
    {
        // Units count from 1 here while the state keys count from 0, so unit 1 asks for
        // sampleEntry (0).
        return StateKeys::HostState::sampleEntry (unit - 1);
    }

    juce::ValueTree unitTree (EditorServices& p, int unit)
    {
        // A missing slicer or unit node yields an invalid tree rather than a failure; reading a
        // property from it gives the caller's default, so such a unit counts as having no sample.
        return p.getStateRoot().getChildWithName (StateKeys::Node::slicer).getChildWithName (StateKeys::Node::slicerUnit (unit - 1));
    }

    bool rootSaysSamples (EditorServices& p)
    {
        return (int) p.getStateRoot().getProperty (StateKeys::Root::presetSamples, 0) > 0;
    }

    bool isRegularFile (const juce::File& file)
    {
        return StatePaths::isRegularFile (file.getFullPathName());
    }

    /** Reads at most `limit` bytes of a stream; false when it holds more. */
    bool readBounded (juce::InputStream& in, juce::int64 limit, juce::MemoryBlock& data)
    {
        // One byte more than allowed is requested, so that an exact fit can be told from an
        // overrun: with a limit of 100, a stream of 100 bytes passes and a longer one yields 101
        // and fails. The read appends to the block, so `data` has to arrive empty.
        in.readIntoMemoryBlock (data, (ssize_t) (limit + 1));
        return (juce::int64) data.getSize() <= limit;
    }

    /** The entry "unit<n>" of the archive the current preset was loaded from, read into memory. */
    bool entryOfLoadedArchive (EditorServices& p, int unit, juce::MemoryBlock& data)
    {
        // This may be the same archive that is being saved over. That works because the entry is
        // copied into memory here, before writeArchiveFile replaces the file.
        const auto archive = p.getPresetArchive();
        if (! isRegularFile (archive))
            return false;

        juce::ZipFile zip (archive);
        const auto index = zip.getIndexOfFileName (unitEntryName (unit), false);
        if (index < 0)
            return false;

        // The entry stream reads through `zip`, so it is declared after it and destroyed before
        // it. An entry of zero bytes counts as no sample.
        std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (index));
        return in != nullptr && readBounded (*in, p.getMaxArchiveEntryBytes(), data) && data.getSize() > 0;
    }

    /** The sample the processor holds for a unit, as a 24-bit WAV in memory. */
    bool sampleAsWav (EditorServices& p, int unit, juce::MemoryBlock& data)
    {
        juce::AudioBuffer<float> sample;
        double rate = 0.0;
        if (! p.copySampleSlot (unit - 1, sample, rate) || sample.getNumSamples() <= 0)
            return false;
        // Written as a negated comparison so that NaN also falls back to 44100, as zero and
        // negative rates do.
        if (! (rate > 0.0))
            rate = 44100.0;

        juce::WavAudioFormat wav;
        const auto channels = (unsigned int) sample.getNumChannels();
        // The stream starts at the beginning of the block instead of appending, so bytes left
        // there by a failed entryOfLoadedArchive do not end up in front of the WAV.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (
            new juce::MemoryOutputStream (data, false), rate, juce::AudioChannelSet::canonicalChannelSet ((int) channels), 24, {}, 0));
        if (writer == nullptr)
            return false;
        const auto ok = writer->writeFromAudioSampleBuffer (sample, 0, sample.getNumSamples());
        writer.reset(); // completes the header
        return ok;
    }

    // Gives a folder one spelling, so that Scan recognises it when it is reached again. realpath
    // follows links; when it fails, the plain path is used. On Windows only the letter case is
    // levelled.
    juce::String canonicalPath (const juce::File& folder)
    {
#if JUCE_WINDOWS
        return folder.getFullPathName().toLowerCase();
#else
        char resolved[PATH_MAX];
        if (::realpath (folder.getFullPathName().toRawUTF8(), resolved) != nullptr)
            return juce::String::fromUTF8 (resolved);
        return folder.getFullPathName();
#endif
    }

    bool isArchiveName (const juce::File& f)
    {
        // "*.zip" without regard to case, as on Windows.
        return f.getFileExtension().equalsIgnoreCase (PresetFiles::archiveExtension);
    }

    void sortByPath (juce::Array<juce::File>& files)
    {
        struct ByPath
        {
            static int compareElements (const juce::File& a, const juce::File& b)
            {
                return a.getFullPathName().compareIgnoreCase (b.getFullPathName());
            }
        } order;
        files.sort (order);
    }

    // Does the writing for writeArchive. Each early return leaves the target untouched, and the
    // temporary file is deleted when `temp` goes out of scope, but changes to the processor's
    // state are not undone here.
    bool writeArchiveFile (EditorServices& p, const juce::File& archive, bool withSamples)
    {
        using namespace PresetFiles;
        // The name changes before anything is known to succeed, which is why the caller remembers
        // the previous one.
        p.getPresetName() = archive.getFileNameWithoutExtension();
        const auto xml = p.createPresetXml (withSamples, archive);

        // The state entry comes from memory: no loose state file is made beside the archive.
        juce::MemoryBlock text;
        {
            // The inner scope matters: the stream trims the block to the written length when it is
            // destroyed, and only then may the block be moved into the archive.
            juce::MemoryOutputStream out (text, false);
            xml->writeTo (out);
        }

        juce::ZipFile::Builder builder;
        builder.addEntry (new juce::MemoryInputStream (std::move (text)), compressionLevel,
                          archive.getFileNameWithoutExtension() + presetExtension, juce::Time::getCurrentTime());
        // The state entry plus the samples really added. With two samples this is 3, and the
        // finished file has to report the same number before it is accepted.
        const int entries = 1 + (withSamples ? addUnitSamplesToArchive (p, builder) : 0);

        juce::TemporaryFile temp (archive, juce::TemporaryFile::useHiddenFile);
        juce::int64 written = 0;
        {
            // The stream is closed at the end of this scope, so the size check and the replacement
            // below work on a closed file.
            juce::FileOutputStream out (temp.getFile(), 16384);
            if (! out.openedOk() || ! builder.writeToStream (out, nullptr))
                return false;
            // Flushing first pushes buffered bytes out, so that an error they cause shows up in
            // the status tested below.
            out.flush();
            written = out.getPosition();
            if (out.getStatus().failed())
                return false;
        }

        // The stream does not report a short write (a full disk, a size limit): the file must hold
        // every byte and read back as an archive of every entry before it replaces the old one.
        if (temp.getFile().getSize() != written || juce::ZipFile (temp.getFile()).getNumEntries() != entries)
            return false;
        return temp.overwriteTargetFileWithTemporary();
    }
}
}

//==================================================================================================
bool PresetFiles::isStateEntryName (const juce::String& name)
{
    // The comparison is case-sensitive and needs a stem: "Bass.zlm2free" passes, while
    // ".zlm2free", "a/Bass.zlm2free" and "Bass..zlm2free" are refused.
    return name.endsWith (presetExtension) && name.length() > presetExtension.length() && ! name.containsChar ('/')
           && ! name.containsChar ('\\') && ! name.contains ("..");
}

juce::File PresetFiles::archiveForChosenPath (const juce::String& chosenPath)
{
    auto path = chosenPath;
    // At most one extension is dropped: "Bass.zip" and "Bass.zlm2free" both become "Bass", but
    // "Bass.zlm2free.zip" keeps its inner one.
    if (path.endsWithIgnoreCase (archiveExtension))
        path = path.dropLastCharacters (archiveExtension.length());
    else if (path.endsWithIgnoreCase (presetExtension))
        path = path.dropLastCharacters (presetExtension.length());

    const juce::File stem (juce::File::createLegalPathName (path));
    // The extension is appended to the whole name instead of replacing what follows the last dot,
    // so "Bass.v2" becomes "Bass.v2.zip" and not "Bass.zip".
    return stem.getSiblingFile (stem.getFileName() + archiveExtension);
}

PresetFiles::ReadResult PresetFiles::readArchive (const juce::File& archive)
{
    // `numEntries` may be filled in although `state` stays null, so callers have to test `state`
    // to learn whether the read worked.
    ReadResult result;
    if (! preset_files::isRegularFile (archive))
        return result;

    juce::ZipFile zip (archive);
    result.numEntries = zip.getNumEntries();
    if (result.numEntries < 1)
        return result;

    const auto* entry = zip.getEntry (0);
    if (entry == nullptr || ! isStateEntryName (entry->filename))
        return result;

    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (0));
    juce::MemoryBlock data;
    if (in == nullptr || ! preset_files::readBounded (*in, maxStateBytes, data))
        return result;

    // No input source: an external entity or DTD is never fetched.
    juce::XmlDocument document (data.toString());
    // Malformed XML gives null here, which callers see just like a file that is no archive.
    result.state = document.getDocumentElement();
    return result;
}

bool PresetFiles::isEmbeddableSample (EditorServices& p, const juce::String& path)
{
    if (! juce::File::isAbsolutePath (path) || ! preset_files::isRegularFile (juce::File (path)))
        return false;

    const auto reader = SampleFileGuard::openReader (juce::File (path), true);
    // The rate is tested before it is used as a divisor. 88200 samples at 44100 Hz last 2 seconds,
    // and a sample exactly as long as the limit is refused.
    return reader != nullptr && reader->sampleRate > 0.0 && reader->lengthInSamples > 0
           && (double) reader->lengthInSamples / reader->sampleRate < (double) p.getMaxSampleSeconds();
}

int PresetFiles::addUnitSamplesToArchive (EditorServices& p, juce::ZipFile::Builder& builder)
{
    const auto now = juce::Time::getCurrentTime();
    int added = 0;

    // A unit whose sample cannot be had from any source is left out without failing the save. It
    // is not counted either, so the caller's entry check still holds.
    for (int unit = 1; unit <= 3; ++unit)
    {
        const auto fname = preset_files::unitTree (p, unit).getProperty (StateKeys::Slicer::fileName, "").toString();
        if (fname.isEmpty())
            continue;

        const auto name = preset_files::unitEntryName (unit);

        if (isEmbeddableSample (p, fname))
        {
            auto in = std::make_unique<juce::FileInputStream> (juce::File (fname));
            if (in->openedOk())
            {
                // The builder takes over the stream and reads it only when the archive is written,
                // so the sample file must stay readable until then. If opening it failed, control
                // falls through to the other sources.
                builder.addEntry (in.release(), compressionLevel, name, now);
                ++added;
                continue;
            }
        }

        juce::MemoryBlock data;
        if (preset_files::entryOfLoadedArchive (p, unit, data) || preset_files::sampleAsWav (p, unit, data))
        {
            builder.addEntry (new juce::MemoryInputStream (std::move (data)), compressionLevel, name, now);
            ++added;
        }
    }
    return added;
}

bool PresetFiles::writeArchive (EditorServices& p, const juce::File& archive, bool withSamples)
{
    const auto folder = archive.getParentDirectory();
    // These checks come before any state is touched, so failing here needs no restoring.
    if (! folder.createDirectory() || ! folder.hasWriteAccess() || archive.isDirectory())
        return false;

    // A save that fails changes nothing: the name and the root's sample properties go back.
    auto root = p.getStateRoot();
    const auto previousName = p.getPresetName().toString();
    // A property that does not exist reads as void. That is kept as a marker, so the restore below
    // removes the property instead of creating it with an empty value.
    const auto previousFlag = root.getProperty (StateKeys::Root::presetSamples),
               previousPath = root.getProperty (StateKeys::Root::samplePath);
    if (preset_files::writeArchiveFile (p, archive, withSamples))
        return true;

    p.getPresetName() = previousName;
    for (auto [id, value] :
         { std::pair { StateKeys::Root::presetSamples, previousFlag }, std::pair { StateKeys::Root::samplePath, previousPath } })
    {
        if (value.isVoid())
            root.removeProperty (id, nullptr);
        else
            root.setProperty (id, value, nullptr);
    }
    return false;
}

bool PresetFiles::saveAs (EditorServices& p, const juce::File& archive, bool withSamples)
{
    if (! writeArchive (p, archive, withSamples))
        return false;

    // The settings and the current preset move only after the archive is in place; a failed save
    // keeps pointing at the old preset.
    p.getSettings().presetFolder = archive.getParentDirectory().getFullPathName();
    p.setCurrentPresetFile (archive.getFullPathName());
    return true;
}

bool PresetFiles::saveCurrent (EditorServices& p)
{
    const auto current = p.getCurrentPresetFile();
    if (current.isEmpty() || ! juce::File::isAbsolutePath (current))
        return false;

    // A current path with another extension is redirected to the archive beside it:
    // "/p/Bass.zlm2free" saves to "/p/Bass.zip".
    const auto archive = juce::File (current).withFileExtension (archiveExtension);
    if (! archive.getParentDirectory().hasWriteAccess())
        return false;
    return writeArchive (p, archive, preset_files::rootSaysSamples (p));
}

bool PresetFiles::load (EditorServices& p, const juce::File& archive)
{
    // The archive is read and its root tag checked before the processor is touched, so the early
    // return leaves the current preset as it was.
    auto read = readArchive (archive);
    if (read.state == nullptr || ! read.state->hasTagName (StateKeys::HostState::tag))
        return false;

    p.setCurrentPresetFile (archive.getFullPathName());
    p.getSettings().presetFolder = archive.getParentDirectory().getFullPathName();
    // Entry 0 is the state, so more than one entry is taken to mean that the archive carries
    // samples.
    p.restorePresetFromArchive (*read.state, archive.getFileNameWithoutExtension(), archive, read.numEntries > 1);
    return true;
}

bool PresetFiles::openWithDesktop (const juce::String& target)
{
#if JUCE_WINDOWS
    // The shell opens a folder or a web address; no command line is parsed.
    return juce::File::isAbsolutePath (target) ? juce::File (target).startAsProcess() : juce::URL (target).launchInDefaultBrowser();
#else
    // An argument list, never a shell command line: the target is never parsed.
    // xdg-open hands the target to the desktop and exits soon; the processes started earlier are
    // reaped here once they have ended, without waiting for any of them.
    static std::vector<std::unique_ptr<juce::ChildProcess>> started;
    // The list is static and has no lock, so it relies on calls coming from one thread. Ended
    // processes are dropped only on the next call.
    started.erase (std::remove_if (started.begin(), started.end(), [] (auto& c) { return ! c->isRunning(); }), started.end());

    auto process = std::make_unique<juce::ChildProcess>();
    // The target is one array element, so a path with spaces stays a single argument. The flags of
    // 0 ask for none of the child's output.
    if (! process->start (juce::StringArray { "xdg-open", target }, 0))
        return false;
    started.push_back (std::move (process));
    return true;
#endif
}

//==================================================================================================
struct ZvMainMenuHandler::Scan
{
    ZvMainMenuHandler& owner;
    juce::String currentPath;
    // Canonical paths of the folders entered so far in this scan.
    std::set<juce::String> visited;

    // Lists one level only; `what` selects folders or files. Hidden entries are skipped, and files
    // must also have the archive extension.
    static juce::Array<juce::File> list (const juce::File& folder, int what)
    {
        juce::Array<juce::File> found;
        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", what))
        {
            const auto f = entry.getFile();
            if (f.isHidden())
                continue;
            if (what == juce::File::findFiles && ! preset_files::isArchiveName (f))
                continue;
            found.add (f);
        }
        return found;
    }

    bool full() const { return (int) owner.presetList.size() >= maxPresetItems; }

    /** The first visit of a folder's canonical path, within the depth limit. */
    bool enter (const juce::File& folder, int depth)
    {
        // The depth is tested first, so a folder refused as too deep is not marked as visited and
        // can still be entered by a shorter route. The preset folder itself is depth 0, its
        // subfolders start at 1.
        return depth <= maxScanDepth && visited.insert (preset_files::canonicalPath (folder)).second;
    }

    void addItem (juce::PopupMenu& menu, const juce::File& archive)
    {
        if (full())
            return;
        const auto path = archive.getFullPathName();
        // The id is taken before the path is appended: the first archive gets id 1 and lands at
        // index 0. Both steps must stay together, or ids and list entries drift apart.
        const int id = (int) owner.presetList.size() + 1;
        const bool tick = ! owner.tickFound && path == currentPath;
        owner.tickFound = owner.tickFound || tick;
        menu.addItem (id, archive.getFileNameWithoutExtension(), true, tick);
        owner.presetList.push_back (path);
    }

    void addSubfolders (juce::PopupMenu& menu, const juce::File& folder, int depth)
    {
        auto folders = list (folder, juce::File::findDirectories);
        preset_files::sortByPath (folders);
        for (const auto& sub : folders)
        {
            if (full() || ! enter (sub, depth))
                continue;
            juce::PopupMenu subMenu;
            // Nested folders are filled before this folder's own files, so ids follow the order in
            // which the menu shows the items.
            addSubfolders (subMenu, sub, depth + 1);
            auto files = list (sub, juce::File::findFiles);
            preset_files::sortByPath (files);
            for (const auto& f : files)
                addItem (subMenu, f);
            menu.addSubMenu (sub.getFileName(), subMenu, true);
        }
    }
};

ZvMainMenuHandler::ZvMainMenuHandler()
{
    // Until the first scan the list holds 1000 empty strings, so getPresetFile answers an id with
    // no file rather than starting a scan.
    presetList.assign (1000, juce::String());
}

juce::PopupMenu ZvMainMenuHandler::createMainMenu()
{
    juce::PopupMenu menu;
    menu.addItem (presetFolderItem, "Set Preset Folder Location");
    menu.addItem (openPresetFolderItem, "Open Preset Folder");
    menu.addSeparator();
    juce::PopupMenu resize;
    // Item firstSizeItem + i stands for 50 + 10 * i percent: i = 5 gives "100%" and the last, i =
    // 15, "200%".
    for (int i = 0; i <= lastSizeItem - firstSizeItem; ++i)
        resize.addItem (firstSizeItem + i, juce::String (50 + 10 * i) + "%");
    menu.addSubMenu ("Resize", resize);
    menu.addSeparator();
    menu.addItem (resetSizeItem, "Reset Window Size");
    menu.addSeparator();
    menu.addItem (homePageItem, "Visit Zv-Plugins");
    menu.addItem (manualItem, "Go to Manual Page");
    menu.addItem (contactItem, "Bug Report");
    menu.addSeparator();
    menu.addItem (aboutItem, "About");
    return menu;
}

namespace preset_files
{
namespace
{
    /** Shows a menu next to `button` inside `editor`; a chosen item (id above 0) goes to the handler. */
    void showNextTo (juce::PopupMenu menu, juce::Component& button, juce::Component& editor, int minWidth, int itemHeight, int maxColumns,
                     ZvMainMenuHandler& handler)
    {
        // The menu is answered later, when the editor may be gone; the callback then does nothing.
        // The handler is captured by reference, so it must live at least as long as the editor.
        juce::Component::SafePointer<juce::Component> safeEditor (&editor);
        auto options = juce::PopupMenu::Options()
                           .withTargetComponent (&button)
                           .withParentComponent (&editor)
                           .withMinimumWidth (minWidth)
                           .withStandardItemHeight (itemHeight);
        // Zero leaves the number of columns at the menu's default, as the preset menu does.
        if (maxColumns > 0)
            options = options.withMaximumNumColumns (maxColumns);
        menu.showMenuAsync (options,
                            [safeEditor, &handler] (int result)
                            {
                                // A result of 0 means the menu was dismissed without a choice.
                                if (safeEditor != nullptr && result > 0)
                                    handler.menuItemChosen (result);
                            });
    }
}
}

void ZvMainMenuHandler::showMainMenu (juce::Rectangle<int> editorBounds, juce::Component& button, juce::Component* editor)
{
    if (editor == nullptr)
        return;
    preset_files::showNextTo (createMainMenu(), button, *editor, (int) (editorBounds.getWidth() * 0.2),
                              (int) (editorBounds.getHeight() * 0.028), 16, *this);
}

void ZvMainMenuHandler::scan (juce::PopupMenu& menu, const juce::File& folder, const juce::String& currentPath, bool sortRoot)
{
    // Cleared before the folder is checked, so a folder that is missing leaves an empty list and
    // not the paths of the previous one.
    presetList.clear();
    tickFound = false;
    if (! folder.isDirectory())
        return;

    Scan s { *this, currentPath, {} };
    // Marks the preset folder itself as visited, so a link further down that leads back to it is
    // not followed.
    s.enter (folder, 0);
    // Subfolders take their ids before the folder's own files. When the item limit is reached, it
    // is therefore the files at the top level that are dropped first.
    s.addSubfolders (menu, folder, 1);

    auto files = Scan::list (folder, juce::File::findFiles);
    if (sortRoot)
        preset_files::sortByPath (files);
    for (const auto& f : files)
        s.addItem (menu, f);
}

juce::PopupMenu ZvMainMenuHandler::createPresetMenu (const juce::String& folder, const juce::String& currentPath)
{
    juce::PopupMenu menu;
    // A relative path becomes an empty File, which scan turns away as not being a folder. The top
    // level's files keep the directory's order here.
    scan (menu, juce::File::isAbsolutePath (folder) ? juce::File (folder) : juce::File(), currentPath, false);
    return menu;
}

void ZvMainMenuHandler::showPresetMenu (juce::Rectangle<int> editorBounds, juce::Component& button, const juce::String& folder,
                                        const juce::String& currentPath, juce::Component* editor)
{
    if (editor == nullptr || folder.isEmpty())
        return;
    preset_files::showNextTo (createPresetMenu (folder, currentPath), button, *editor, (int) (editorBounds.getWidth() * 0.15),
                              (int) (editorBounds.getHeight() * 0.028), 0, *this);
}

juce::File ZvMainMenuHandler::getPresetFile (int id, const juce::String& folder)
{
    if (id < 1)
        return {};

    // Reached after a scan that found nothing; the folder is scanned once more in case archives
    // have appeared since.
    if (presetList.empty())
    {
        juce::PopupMenu unused;
        scan (unused, juce::File::isAbsolutePath (folder) ? juce::File (folder) : juce::File(), {}, true);
    }

    // Id 1 is index 0, so with three presets id 3 is the last valid one and id 4 gives no file.
    if ((size_t) id > presetList.size() || presetList[(size_t) id - 1].isEmpty())
        return {};
    const juce::File f (presetList[(size_t) id - 1]);
    // The file may have been deleted or moved since the scan.
    return f.existsAsFile() ? f : juce::File();
}

int ZvMainMenuHandler::findNeighbourPreset (bool next, const juce::String& currentPath, const juce::String& folder,
                                            const juce::String& presetName)
{
    // Called only to refresh `presetList`; the menu is discarded. Going through the same function
    // keeps the order, and so the ids, as the preset menu would have them.
    createPresetMenu (folder, currentPath);
    const int count = (int) presetList.size();

    auto current = currentPath;
    // Without a current path the first archive with the preset's name stands in for it.
    if (current.isEmpty() && presetName.isNotEmpty())
        for (const auto& p : presetList)
            if (juce::File (p).getFileNameWithoutExtension() == presetName)
            {
                current = p;
                break;
            }

    // With nothing to start from, next gives the first item and previous the last; for an empty
    // folder both come to 0.
    if (current.isEmpty())
        return next ? juce::jmin (1, count) : count;
    if (count == 0)
        return 0;

    // `count` marks a current preset that is not in the list. The formulas below then give item 1
    // for next and the last item for previous.
    int c = count;
    for (int i = 0; i < count; ++i)
        if (presetList[(size_t) i] == current)
        {
            c = i;
            break;
        }

    // `c` counts from 0 and the result from 1. With three presets, next turns c = 0 into 2 and c =
    // 2 into 1, while previous turns c = 2 into 2 and c = 0 into 3.
    if (next)
        return c + 1 > count - 1 ? 1 : c + 2;
    return c - 1 < 0 ? count : c;
}
