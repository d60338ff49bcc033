// Preset archives written and read with a real processor in temporary folders, hostile archives
// through the same reader, and the preset list's scan and stepping.

#include "SampleImportFixture.h"
#include "StateTestSupport.h"
#include "ProcessorJobs.h"

#include "gui/editor/PluginSettingState.h"
#include "gui/editor/PresetDialogs.h"
#include "gui/editor/PresetFiles.h"
#include "gui/editor/Zelmo2AudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace preset_files_tests
{
struct LocalEntry
{
    juce::String name;
    int method = -1;
    juce::MemoryBlock data; // as stored
};

static juce::uint16 le16 (const juce::uint8* p)
{
    return (juce::uint16) (p[0] | (p[1] << 8));
}
static juce::uint32 le32 (const juce::uint8* p)
{
    return (juce::uint32) le16 (p) | (juce::uint32) (le16 (p + 2) << 16);
}

/** The local headers of an archive in file order: names, compression methods. */
static std::vector<LocalEntry> localEntries (const juce::File& archive)
{
    juce::MemoryBlock bytes;
    archive.loadFileAsData (bytes);
    const auto* d = static_cast<const juce::uint8*> (bytes.getData());
    std::vector<LocalEntry> entries;
    size_t pos = 0;
    while (pos + 30 <= bytes.getSize() && le32 (d + pos) == 0x04034b50)
    {
        LocalEntry e;
        e.method = le16 (d + pos + 8);
        const auto compressed = le32 (d + pos + 18);
        const auto nameLength = le16 (d + pos + 26), extra = le16 (d + pos + 28);
        e.name = juce::String::fromUTF8 ((const char*) d + pos + 30, nameLength);
        pos += 30u + (size_t) nameLength + (size_t) extra + (size_t) compressed;
        entries.push_back (std::move (e));
    }
    return entries;
}

static juce::StringArray entryNames (const juce::File& archive)
{
    juce::StringArray names;
    juce::ZipFile zip (archive);
    for (int i = 0; i < zip.getNumEntries(); ++i)
        names.add (zip.getEntry (i)->filename);
    return names;
}

static juce::MemoryBlock entryData (const juce::File& archive, const juce::String& name)
{
    juce::MemoryBlock data;
    juce::ZipFile zip (archive);
    std::unique_ptr<juce::InputStream> in (zip.createStreamForEntry (zip.getIndexOfFileName (name)));
    if (in != nullptr)
        in->readIntoMemoryBlock (data);
    return data;
}

static juce::StringArray filesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& e : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        names.add (e.getFile().getRelativePathFrom (folder));
    names.sort (false);
    return names;
}

/** An archive written by hand: entries in order, each deflated or stored. */
static void writeZip (const juce::File& file, const std::vector<std::pair<juce::String, juce::MemoryBlock>>& entries)
{
    juce::ZipFile::Builder builder;
    for (const auto& [name, data] : entries)
        builder.addEntry (new juce::MemoryInputStream (data, true), 6, name, juce::Time (2020, 0, 1, 0, 0));
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (builder.writeToStream (out, nullptr));
}

static juce::MemoryBlock textBlock (const juce::String& s)
{
    return { s.toRawUTF8(), s.getNumBytesAsUTF8() };
}

/** The preset operations on a processor without an editor, through the editor's services. */
namespace presetOps
{
    static bool saveAs (Zelmo2AudioProcessor& p, const juce::File& archive, bool withSamples)
    {
        ProcessorEditorServices services (p);
        return PresetFiles::saveAs (services, archive, withSamples);
    }

    static bool saveCurrent (Zelmo2AudioProcessor& p)
    {
        ProcessorEditorServices services (p);
        return PresetFiles::saveCurrent (services);
    }

    static bool load (Zelmo2AudioProcessor& p, const juce::File& archive)
    {
        ProcessorEditorServices services (p);
        return PresetFiles::load (services, archive);
    }

    static bool writeArchive (Zelmo2AudioProcessor& p, const juce::File& archive, bool withSamples)
    {
        ProcessorEditorServices services (p);
        return PresetFiles::writeArchive (services, archive, withSamples);
    }
}

struct PresetFilesTest : sampletest::Fixture
{
    juce::File presets() { return folder.getChildFile ("presets"); }

    juce::File sample (const juce::String& name, int period = 100)
    {
        return makeFile (name, "wav", rate, 1, 4410, 16, sampletest::clickTrain (period));
    }

    /** Units 1 and 3 hold samples loaded from files. */
    void loadUnits13()
    {
        importFromEditor (sample ("one.wav", 100), 0);
        importFromEditor (sample ("three.wav", 300), 2);
        settle();
        ASSERT_GT (installedLength (0), 0);
        ASSERT_GT (installedLength (2), 0);
    }

    float drive() { return processor.getParameterValue (1); }
};

TEST_F (PresetFilesTest, SaveWithSamplesWritesTheArchiveAloneAndLoadsBack)
{
    loadUnits13();
    processor.setParameterValue (1, statetest::otherValue (processor, 1));
    const auto archive = presets().getChildFile ("Kit.zip");
    ASSERT_TRUE (presetOps::saveAs (processor, archive, true));

    EXPECT_EQ (filesIn (presets()), juce::StringArray ("Kit.zip")) << "no loose state file";
    const auto local = localEntries (archive);
    ASSERT_EQ (local.size(), 3u);
    const char* expected[] = { "Kit.zlm2free", "unit1", "unit3" };
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ (local[i].name, expected[i]);
        EXPECT_EQ (local[i].method, 8) << "deflated";
    }

    const auto text = entryData (archive, "Kit.zlm2free").toString();
    EXPECT_TRUE (text.startsWith ("<?xml")) << text.substring (0, 60);
    EXPECT_TRUE (text.contains ("\r\n"));
    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName ("ZELMO2FREE"));
    EXPECT_EQ (xml->getStringAttribute ("presetName"), "Kit");
    const auto* tree = xml->getChildByName ("mastertree");
    ASSERT_NE (tree, nullptr);
    EXPECT_EQ (tree->getStringAttribute ("V_a"), "1");
    EXPECT_EQ (tree->getStringAttribute ("V_b"), archive.getFullPathName());
    EXPECT_EQ (processor.currentPresetFile, archive.getFullPathName());
    EXPECT_EQ (processor.presetName.toString(), "Kit");

    // The unit entries are the files themselves.
    juce::MemoryBlock own;
    folder.getChildFile ("one.wav").loadFileAsData (own);
    EXPECT_EQ (entryData (archive, "unit1"), own);

    // Another processor takes the samples from the archive even with the files gone.
    folder.getChildFile ("one.wav").deleteFile();
    folder.getChildFile ("three.wav").deleteFile();
    Zelmo2AudioProcessor q;
    q.setRateAndBufferSizeDetails (rate, 256);
    q.prepareToPlay (rate, 256);
    ASSERT_TRUE (presetOps::load (q, archive));
    EXPECT_TRUE (processorjobs::run (q)); // the restore's reload from the archive
    juce::AudioBuffer<float> b (2, 256);
    juce::MidiBuffer midi;
    q.processBlock (b, midi);
    EXPECT_EQ (q.presetName.toString(), "Kit");
    EXPECT_EQ (q.getParameterValue (1), processor.getParameterValue (1));
    EXPECT_TRUE (q.samplesFromArchive.load());
    EXPECT_EQ (q.presetArchive, archive);
    EXPECT_EQ (q.currentPresetFile, archive.getFullPathName());
    EXPECT_EQ (q.getSettings().presetFolder, presets().getFullPathName());
    const auto* s = q.getInstalledSlot (0);
    EXPECT_TRUE (s != nullptr && s->getLength() == 4410);
}

TEST_F (PresetFilesTest, ChosenNamesGiveOneArchive)
{
    struct Case
    {
        const char* typed;
        const char* archive;
    };
    const Case cases[] = {
        { "/d/Kit", "/d/Kit.zip" },
        { "/d/Kit.zip", "/d/Kit.zip" },
        { "/d/Kit.ZIP", "/d/Kit.zip" },
        { "/d/Kit.zlm2free", "/d/Kit.zip" },
        { "/d/Kit.v2", "/d/Kit.v2.zip" },
        { "/d/my.zip.presets/Kit.zip", "/d/my.zip.presets/Kit.zip" },
        { "/d/my.zip.presets/Kit", "/d/my.zip.presets/Kit.zip" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (PresetFiles::archiveForChosenPath (c.typed).getFullPathName(), c.archive) << c.typed;

    // Typed with and without ".zip" in a folder whose name holds ".zip": the same one file.
    const auto dotted = folder.getChildFile ("my.zip.presets");
    for (auto* typed : { "Kit", "Kit.zip" })
    {
        ASSERT_TRUE (
            presetOps::saveAs (processor, PresetFiles::archiveForChosenPath (dotted.getChildFile (typed).getFullPathName()), false));
        EXPECT_EQ (filesIn (dotted), juce::StringArray ("Kit.zip")) << typed;
        EXPECT_EQ (entryNames (dotted.getChildFile ("Kit.zip")), juce::StringArray ("Kit.zlm2free"));
    }
    EXPECT_FALSE (folder.getChildFile ("my").exists()) << "no folder made from a mangled path";
}

TEST_F (PresetFilesTest, AUsersStateFileBesideTheArchiveStays)
{
    presets().createDirectory();
    const auto mine = presets().getChildFile ("Kit.zlm2free");
    ASSERT_TRUE (mine.replaceWithText ("my own notes"));
    ASSERT_TRUE (presetOps::saveAs (processor, presets().getChildFile ("Kit.zip"), false));
    ASSERT_TRUE (presetOps::saveCurrent (processor));
    EXPECT_EQ (mine.loadFileAsString(), "my own notes");
}

TEST_F (PresetFilesTest, SaveAfterLoadingRewritesTheArchiveWithSamplesWhenItCarriedThem)
{
    for (const bool withSamples : { true, false })
    {
        SCOPED_TRACE (withSamples);
        loadUnits13();
        const auto archive = presets().getChildFile (withSamples ? "With.zip" : "Without.zip");
        ASSERT_TRUE (presetOps::saveAs (processor, archive, withSamples));
        const auto unit1 = withSamples ? entryData (archive, "unit1") : juce::MemoryBlock();

        Zelmo2AudioProcessor q;
        q.setRateAndBufferSizeDetails (rate, 256);
        q.prepareToPlay (rate, 256);
        ASSERT_TRUE (presetOps::load (q, archive));
        EXPECT_TRUE (processorjobs::run (q)); // the restore's reload from the archive

        // The files have gone: the samples come from the loaded archive itself.
        folder.getChildFile ("one.wav").deleteFile();
        folder.getChildFile ("three.wav").deleteFile();
        q.setParameterValue (1, statetest::otherValue (q, 1));
        ASSERT_TRUE (presetOps::saveCurrent (q));

        if (withSamples)
        {
            EXPECT_EQ (entryNames (archive), juce::StringArray ("With.zlm2free", "unit1", "unit3"));
            EXPECT_EQ (entryData (archive, "unit1"), unit1);
        }
        else
        {
            EXPECT_EQ (entryNames (archive), juce::StringArray ("Without.zlm2free"));
        }
        Zelmo2AudioProcessor r;
        ASSERT_TRUE (presetOps::load (r, archive));
        EXPECT_FLOAT_EQ (r.getParameterValue (1), statetest::otherValue (q, 1));
    }
}

TEST_F (PresetFilesTest, ADroppedPresetFileIsOpenedAsAnArchive)
{
    processor.setParameterValue (1, statetest::otherValue (processor, 1));
    const auto saved = presets().getChildFile ("Kit.zip");
    ASSERT_TRUE (presetOps::saveAs (processor, saved, false));
    const auto dropped = folder.getChildFile ("Dropped.zlm2free");
    ASSERT_TRUE (saved.copyFileTo (dropped));

    Zelmo2AudioProcessor q;
    q.restoreStateFromXml (nullptr, {}); // the host's first restore: later ones take the file's name
    std::unique_ptr<juce::AudioProcessorEditor> editor (q.createEditor());
    auto* e = dynamic_cast<Zelmo2AudioProcessorEditor*> (editor.get());
    ASSERT_NE (e, nullptr);
    e->filesDropped ({ dropped.getFullPathName() }, 0, 0);
    EXPECT_EQ (q.presetName.toString(), "Dropped");
    EXPECT_EQ (q.getParameterValue (1), processor.getParameterValue (1));
    EXPECT_EQ (q.currentPresetFile, dropped.getFullPathName());
    editor.reset();
}

TEST_F (PresetFilesTest, AnArchiveWithOnlyTheStateClearsTheSamplesFlag)
{
    loadUnits13();
    const auto full = presets().getChildFile ("Full.zip");
    ASSERT_TRUE (presetOps::saveAs (processor, full, true));

    // The same state ("V_a" 1) alone in an archive.
    const auto stateOnly = presets().getChildFile ("Bare.zip");
    writeZip (stateOnly, { { "Bare.zlm2free", entryData (full, "Full.zlm2free") } });

    ASSERT_TRUE (presetOps::load (processor, full));
    EXPECT_TRUE (processor.samplesFromArchive.load());
    ASSERT_TRUE (presetOps::load (processor, stateOnly));
    EXPECT_FALSE (processor.samplesFromArchive.load());
    EXPECT_EQ (processor.presetName.toString(), "Bare");
}

TEST_F (PresetFilesTest, TheLoadedArchiveHoldsTheSamplesWhateverVbNames)
{
    loadUnits13();
    const auto archive = presets().getChildFile ("Kit.zip");
    ASSERT_TRUE (presetOps::saveAs (processor, archive, true));

    // Another existing archive that "V_b" of a copied preset names.
    const auto other = presets().getChildFile ("Other.zip");
    ASSERT_TRUE (presetOps::saveAs (processor, other, true));
    const auto copy = presets().getChildFile ("Copy.zip");
    writeZip (copy, { { "Copy.zlm2free", entryData (other, "Other.zlm2free") }, { "unit1", entryData (other, "unit1") } });
    ASSERT_TRUE (entryData (copy, "Copy.zlm2free").toString().contains (other.getFullPathName()));

    Zelmo2AudioProcessor q;
    ASSERT_TRUE (presetOps::load (q, copy));
    EXPECT_EQ (q.presetArchive, copy);
    EXPECT_EQ (q.stateRoot["V_b"].toString(), copy.getFullPathName());
}

TEST_F (PresetFilesTest, HostileArchivesRestoreAndWriteNothing)
{
    const auto xmlFor = [] (const juce::String& name) {
        return textBlock ("<?xml version=\"1.0\"?><ZELMO2FREE presetName=\"" + name
                          + "\" Z_b=\"0.7\"><mastertree V_a=\"1\"/></ZELMO2FREE>");
    };
    juce::MemoryBlock bomb;
    {
        juce::MemoryOutputStream out (bomb, false);
        out << "<?xml version=\"1.0\"?><ZELMO2FREE presetName=\"Bomb\" ";
        out.writeRepeatedByte (' ', (size_t) PresetFiles::maxStateBytes + 1024);
        out << "/>";
    }
    juce::MemoryBlock wav;
    folder.getChildFile ("hostile").createDirectory();
    sample ("hostile/s.wav").loadFileAsData (wav);
    folder.getChildFile ("hostile/s.wav").deleteFile();

    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> make;
    };
    const Case cases[] = {
        { "state past the cap",
          [&] (auto& f) {
              writeZip (f, { { "Bomb.zlm2free", bomb } });
          } },
        { "entries climbing out",
          [&] (auto& f) {
              writeZip (f, { { "../../evil.zlm2free", xmlFor ("Evil") }, { "../../evil", wav } });
          } },
        { "entry 0 in a folder",
          [&] (auto& f) {
              writeZip (f, { { "sub\\Evil.zlm2free", xmlFor ("Evil") } });
          } },
        { "entry 0 wrongly named",
          [&] (auto& f) {
              writeZip (f, { { "state.xml", xmlFor ("Evil") }, { "unit1", wav } });
          } },
        { "unit entry first",
          [&] (auto& f) {
              writeZip (f, { { "unit1", wav }, { "Evil.zlm2free", xmlFor ("Evil") } });
          } },
        { "plain XML", [&] (auto& f) { f.replaceWithData (xmlFor ("Evil").getData(), xmlFor ("Evil").getSize()); } },
        { "truncated",
          [&] (auto& f)
          {
              writeZip (f, { { "Evil.zlm2free", xmlFor ("Evil") }, { "unit1", wav } });
              juce::MemoryBlock all;
              f.loadFileAsData (all);
              f.replaceWithData (all.getData(), all.getSize() / 2);
          } },
        { "garbage",
          [&] (auto& f)
          {
              juce::MemoryBlock junk (5000);
              juce::Random rng (7);
              rng.fillBitsRandomly (junk.getData(), junk.getSize());
              f.replaceWithData (junk.getData(), junk.getSize());
          } },
    };

    processor.presetName = "Before";
    const auto before = processor.stateRoot.toXmlString();
    const auto parameter = processor.getParameterValue (1);
    const auto climbedTo = [&]
    {
        return juce::File::getCurrentWorkingDirectory().getChildFile ("../../evil").exists()
               || folder.getParentDirectory().getChildFile ("evil").exists();
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile ("hostile/Evil.zlm2free");
        c.make (file);
        const auto listing = filesIn (folder);

        EXPECT_FALSE (presetOps::load (processor, file));
        EXPECT_TRUE (processorjobs::run (processor));

        EXPECT_EQ (processor.presetName.toString(), "Before");
        EXPECT_EQ (processor.stateRoot.toXmlString(), before);
        EXPECT_EQ (processor.getParameterValue (1), parameter);
        EXPECT_EQ (processor.currentPresetFile, "");
        EXPECT_EQ (filesIn (folder), listing);
        EXPECT_FALSE (climbedTo());
        file.deleteFile();
    }
}

TEST_F (PresetFilesTest, OnlyAudioFilesAreEmbeddedOtherwiseTheSampleFromMemory)
{
    importFromEditor (sample ("one.wav"), 0);
    settle();
    const auto secret = folder.getChildFile ("id_rsa");
    ASSERT_TRUE (secret.replaceWithText ("-----BEGIN PRIVATE KEY----- do not share"));

    for (const auto& name : juce::StringArray { secret.getFullPathName(), "one.wav", folder.getFullPathName() })
    {
        SCOPED_TRACE (name);
        unitTree (0).setProperty ("E_0_fname", name, nullptr);
        const auto archive = presets().getChildFile ("Kit.zip");
        ASSERT_TRUE (presetOps::saveAs (processor, archive, true));

        const auto data = entryData (archive, "unit1");
        EXPECT_FALSE (data.toString().contains ("PRIVATE KEY"));
        std::unique_ptr<juce::AudioFormatReader> reader (
            juce::WavAudioFormat().createReaderFor (new juce::MemoryInputStream (data, true), true));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->bitsPerSample, 24u);
        EXPECT_EQ (reader->lengthInSamples, 4410);
        EXPECT_EQ (reader->sampleRate, rate);
    }
}

TEST_F (PresetFilesTest, AFailingWriteLeavesTheOldArchiveWhole)
{
    loadUnits13();
    const auto archive = presets().getChildFile ("Kit.zip");
    ASSERT_TRUE (presetOps::saveAs (processor, archive, false));
    juce::MemoryBlock old;
    archive.loadFileAsData (old);

    // Files may not grow past 2 KB: the archive with its samples cannot be written.
    struct rlimit previous
    {};
    ::getrlimit (RLIMIT_FSIZE, &previous);
    const auto previousHandler = std::signal (SIGXFSZ, SIG_IGN);
    struct rlimit small = previous;
    small.rlim_cur = 2048;
    ::setrlimit (RLIMIT_FSIZE, &small);
    const bool saved = presetOps::writeArchive (processor, archive, true);
    ::setrlimit (RLIMIT_FSIZE, &previous);
    std::signal (SIGXFSZ, previousHandler);

    EXPECT_FALSE (saved);
    EXPECT_EQ (processor.presetName.toString(), "Kit");
    EXPECT_EQ ((int) processor.stateRoot["V_a"], 0) << "the state still names the preset as saved";
    juce::MemoryBlock now;
    archive.loadFileAsData (now);
    EXPECT_EQ (now, old);
    EXPECT_EQ (filesIn (presets()), juce::StringArray ("Kit.zip")) << "no temporary file left";
}

//==============================================================================================
struct PresetList : ::testing::Test
{
    void SetUp() override
    {
        root = juce::File::createTempFile ("zelmo2-presets");
        ASSERT_TRUE (root.createDirectory());
    }
    void TearDown() override { root.deleteRecursively(); }

    juce::File archive (const juce::String& path)
    {
        auto f = root.getChildFile (path);
        f.getParentDirectory().createDirectory();
        f.replaceWithText ("x");
        return f;
    }

    juce::File root;
    ZvMainMenuHandler handler;
};

TEST_F (PresetList, SubfoldersFirstThenTheRootsArchives)
{
    archive ("b.zip");
    archive ("a.ZIP");
    archive ("notes.txt");
    archive (".hidden.zip");
    archive ("x/c.zip");
    archive ("x/y/d.zip");
    archive ("W/e.zip");
    archive (".h/f.zip");

    const auto menu = handler.createPresetMenu (root.getFullPathName(), root.getChildFile ("x/c.zip").getFullPathName());
    ASSERT_EQ (handler.presetList.size(), 5u);
    // "W" sorts before "x" without regard to case; within x its subfolder y comes first.
    EXPECT_EQ (handler.presetList[0], root.getChildFile ("W/e.zip").getFullPathName());
    EXPECT_EQ (handler.presetList[1], root.getChildFile ("x/y/d.zip").getFullPathName());
    EXPECT_EQ (handler.presetList[2], root.getChildFile ("x/c.zip").getFullPathName());
    juce::StringArray rootItems { handler.presetList[3], handler.presetList[4] };
    rootItems.sort (false);
    EXPECT_EQ (rootItems, juce::StringArray (root.getChildFile ("a.ZIP").getFullPathName(), root.getChildFile ("b.zip").getFullPathName()));

    juce::PopupMenu::MenuItemIterator it (menu);
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().text, "W");
    ASSERT_TRUE (it.next());
    EXPECT_EQ (it.getItem().text, "x");
    juce::PopupMenu::MenuItemIterator inX (*it.getItem().subMenu);
    ASSERT_TRUE (inX.next());
    EXPECT_EQ (inX.getItem().text, "y");
    ASSERT_TRUE (inX.next());
    EXPECT_EQ (inX.getItem().text, "c");
    EXPECT_EQ (inX.getItem().itemID, 3);
    EXPECT_TRUE (inX.getItem().isTicked);

    EXPECT_EQ (handler.getPresetFile (3, root.getFullPathName()), root.getChildFile ("x/c.zip"));
    EXPECT_EQ (handler.getPresetFile (0, root.getFullPathName()), juce::File());
    EXPECT_EQ (handler.getPresetFile (6, root.getFullPathName()), juce::File());
}

TEST_F (PresetList, FolderLinkCyclesEndTheScan)
{
    archive ("a/x.zip");
    ASSERT_EQ (::symlink (root.getFullPathName().toRawUTF8(), root.getChildFile ("a/loop").getFullPathName().toRawUTF8()), 0);
    ASSERT_EQ (
        ::symlink (root.getChildFile ("a").getFullPathName().toRawUTF8(), root.getChildFile ("a/self").getFullPathName().toRawUTF8()), 0);
    handler.createPresetMenu (root.getFullPathName(), {});
    EXPECT_EQ (handler.presetList.size(), 1u);
    EXPECT_EQ (handler.presetList[0], root.getChildFile ("a/x.zip").getFullPathName());
}

TEST_F (PresetList, DeepFoldersAreLeftOut)
{
    juce::String deep;
    for (int i = 0; i < ZvMainMenuHandler::maxScanDepth + 3; ++i)
        deep += "d/";
    archive (deep + "deep.zip");
    archive ("d/shallow.zip");
    handler.createPresetMenu (root.getFullPathName(), {});
    EXPECT_EQ (handler.presetList.size(), 1u);
}

TEST_F (PresetList, StepsWrapAround)
{
    archive ("x/c.zip");
    archive ("b.zip");
    archive ("a.zip");
    handler.createPresetMenu (root.getFullPathName(), {});
    const auto list = handler.presetList;
    ASSERT_EQ (list.size(), 3u);
    const auto name = [&] (int i) { return juce::File (list[(size_t) i]).getFileNameWithoutExtension(); };

    struct Case
    {
        int current;
        const char* presetName;
        bool next;
        int expected;
    };
    const Case cases[] = {
        { 2, "", true, 1 },                                             // last -> first
        { 0, "", false, 3 },                                            // first -> last
        { 0, "", true, 2 },   { 1, "", false, 1 }, { -1, "", true, 1 }, // nothing current, no name
        { -1, "", false, 3 }, { -2, "", true, 1 },                      // a current preset no longer listed
        { -2, "", false, 3 }, { -3, "", true, 3 },                      // no current path: the name of the second archive
        { -3, "", false, 1 },
    };
    for (const auto& c : cases)
    {
        juce::String current, preset = c.presetName;
        if (c.current >= 0)
            current = list[(size_t) c.current];
        else if (c.current == -2)
            current = root.getChildFile ("gone.zip").getFullPathName();
        else if (c.current == -3)
            preset = name (1);
        SCOPED_TRACE (juce::String (c.current) + (c.next ? " next" : " previous"));
        EXPECT_EQ (handler.findNeighbourPreset (c.next, current, root.getFullPathName(), preset), c.expected);
    }

    // An empty folder gives nothing to step to.
    EXPECT_EQ (handler.findNeighbourPreset (false, {}, root.getChildFile ("x/none").getFullPathName(), {}), 0);
}

//==============================================================================================
TEST (PresetDialogs, MessageWindowAndOverwriteQuestionLayouts)
{
    const juce::Colour outline (0xff505050), text (0xffdddddd);
    ZvMessageWindow plain ("About", {}, 0.12f, outline, text);
    plain.setSize (300, 120);
    EXPECT_EQ (plain.boxArea, juce::Rectangle<int> (42, 42, 216, 36));
    EXPECT_FLOAT_EQ (plain.sizeFactor, 0.12f);
    ZvMessageWindow two ("About", "more", 0.12f, outline, text);
    two.setSize (300, 120);
    EXPECT_FLOAT_EQ (two.sizeFactor, 0.33f);
    EXPECT_FALSE (two.secondTextArea.isEmpty());

    const juce::Colour dark (0xff141414);
    ZvOverWritePresetWndw2 question (nullptr, "My \"best\" Kit", dark, text, dark, text, text, dark);
    question.setSize (243, 108);
    EXPECT_EQ (question.questionText(), "\"My \"best\" Kit\"  already exists.");
    EXPECT_EQ (question.buttons[0].getButtonText(), "Overwrite");
    EXPECT_EQ (question.buttons[1].getButtonText(), "Save as new");
    ASSERT_EQ (question.buttonAreas.size(), 2);
    EXPECT_EQ (question.buttonAreas[0].getX(), 24);
    EXPECT_EQ (question.buttonAreas[1].getRight(), 243 - 24);
    EXPECT_EQ (question.buttonAreas[0].getWidth(), question.buttonAreas[1].getWidth());
    EXPECT_LT (question.buttonAreas[0].getRight(), question.buttonAreas[1].getX());
}
}
