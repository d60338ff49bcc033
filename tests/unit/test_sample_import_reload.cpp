/*
 * Checks how units get their samples back after a state or preset is restored. A test writes file
 * names into the units' trees, or points the processor at a zip archive, then calls
 * reloadUnitSamples() or prepareToPlay(), waits with waitForReload() and reads the slots. The
 * reload finishes after the call that starts it, so the order of these steps matters, and several
 * tests act in the gap between. Files are given different lengths, so a slot's length tells which
 * source filled it; 512 is the length of a slot that has had no sample.
 */
#include "SampleImportFixture.h"

#include <chrono>
#include <future>

namespace test_sample_import_reload
{

using namespace sampletest;

namespace
{
    using ReloadSamples = Fixture;

    // Compares with exact zero, so even a tiny residue fails. An empty slot counts as silent,
    // which is why the tests look at the length as well.
    bool isSilent (const SampleSlot& s)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < s.getLength(); ++i)
                if (s.getChannel (c)[i] != 0.0f)
                    return false;
        return true;
    }

    float peakOf (const juce::AudioBuffer<float>& b)
    {
        return b.getMagnitude (0, b.getNumSamples());
    }
}

TEST_F (ReloadSamples, EveryUnitIsReloadedFromItsFileAndUnitsWithoutOneAreCleared)
{
    // Units 0 and 6 name files; unit 3 had a sample and now names a file that is gone.
    const auto a = makeFile ("a.wav", "wav", rate, 2, 3000, 16, clickTrain (1000));
    const auto g = makeFile ("g.flac", "flac", rate, 1, 5000, 16, clickTrain (1000));
    const auto d = makeFile ("d.wav", "wav", rate, 2, 4000, 16, clickTrain (1000));
    importFromEditor (d, 3);
    settle();
    ASSERT_EQ (installedLength (3), 4000);
    const auto keptPoints = slicePointValues (3);

    // Setting the property loads nothing by itself; it leaves the tree as a restored state would,
    // for the reload to read.
    unitTree (0).setProperty ("E_0_fname", a.getFullPathName(), nullptr);
    unitTree (6).setProperty ("E_0_fname", g.getFullPathName(), nullptr);
    unitTree (3).setProperty ("E_0_fname", folder.getChildFile ("gone.wav").getFullPathName(), nullptr);

    processor.restoreMute = true;
    ASSERT_TRUE (processor.reloadUnitSamples());
    ASSERT_TRUE (waitForReload (processor));
    EXPECT_FALSE (processor.restoreMute.load());
    settle();

    EXPECT_EQ (installedLength (0), 3000);
    EXPECT_EQ (installedLength (6), 5000);
    EXPECT_EQ (installedLength (3), 4000) << "a cleared unit keeps its length";
    // The length of 4000 would also fit an untouched slot; the silence is what shows that the unit
    // was cleared.
    EXPECT_TRUE (isSilent (*processor.getInstalledSlot (3)));
    EXPECT_EQ (processor.thumbnails[3]->getNumChannels(), 0);
    EXPECT_EQ (slicePointValues (3), keptPoints) << "a reload keeps the stored points";
    EXPECT_FALSE (processor.sampleSlotsChanged.load());
}

TEST_F (ReloadSamples, AReloadWithoutAnySampleStillUnmutesTheOutput)
{
    // Blocks keep arriving every few milliseconds while the slots are published: the output
    // must come back once the reload's jobs have run.
    ASSERT_TRUE (processor.reloadUnitSamples());
    ASSERT_TRUE (waitForReload (processor));
    EXPECT_FALSE (processor.restoreMute.load());
    processor.getOutputFade().setCurrentAndTargetValue (1.0f);

    // The flag is expected to fall while audio runs, so every poll processes a block before it
    // looks. settle() is not used, as the blocks themselves are under test.
    EXPECT_TRUE (testwait::pumpUntil (
        [this]
        {
            juce::AudioBuffer<float> b (2, 128);
            juce::MidiBuffer midi;
            processor.processBlock (b, midi);
            return ! processor.sampleSlotsChanged.load();
        },
        "the reloaded slots to be published"));
}

TEST_F (ReloadSamples, RelativeAndSpecialPathsFromAStateAreNotOpened)
{
    const auto f = makeFile ("rel.wav", "wav", rate, 2, 2000, 16, clickTrain (500));
    const auto previous = juce::File::getCurrentWorkingDirectory();
    // Makes "rel.wav" a name that would open if it were resolved. The old directory comes back
    // after the reload has finished; any earlier, the file might be passed over just because it
    // was not found.
    folder.setAsCurrentWorkingDirectory();

    unitTree (0).setProperty ("E_0_fname", "rel.wav", nullptr);
    unitTree (1).setProperty ("E_0_fname", "/dev/zero", nullptr);
    processor.reloadUnitSamples();
    ASSERT_TRUE (waitForReload (processor));
    settle();
    previous.setAsCurrentWorkingDirectory();

    EXPECT_EQ (installedLength (0), 512);
    EXPECT_TRUE (isSilent (*processor.getInstalledSlot (0)));
    EXPECT_EQ (installedLength (1), 512);
    EXPECT_EQ (unitTree (0)["E_0_fname"].toString(), "rel.wav") << "the stored name is kept";
}

TEST_F (ReloadSamples, AStateRestoredBeforeTheFirstPrepareLoadsAtThatPrepare)
{
    const auto f = makeFile ("late.wav", "wav", 48000.0, 2, 4800, 16, clickTrain (1200));

    // A processor of its own, since this test needs one that has not been prepared yet.
    Zelmo2AudioProcessor p;
    p.stateRoot.getOrCreateChildWithName ("slicertree", nullptr)
        .getOrCreateChildWithName ("unit1tree", nullptr)
        .setProperty ("E_0_fname", f.getFullPathName(), nullptr);
    p.initialStatePending = false; // as a restore leaves it
    p.reloadUnitSamples();         // the restore's job runs before the host gives a rate

    juce::AudioBuffer<float> b (2, 256);
    juce::MidiBuffer midi;
    p.processBlock (b, midi);
    ASSERT_EQ (p.getInstalledSlot (0)->getLength(), 512);

    p.setRateAndBufferSizeDetails (44100.0, 256);
    p.prepareToPlay (44100.0, 256); // reloads: the rate is new
    ASSERT_TRUE (waitForReload (p));
    p.processBlock (b, midi);
    // 4800 frames at 48 kHz are 0.1 s, which is 4410 frames at 44.1 kHz.
    EXPECT_EQ (p.getInstalledSlot (0)->getLength(), 4410);
}

TEST_F (ReloadSamples, ArchiveEntriesFillTheirUnitsAndMissingEntriesFallBackToFiles)
{
    const auto e1 = makeFile ("e1.wav", "wav", rate, 2, 1100, 16, clickTrain (300));
    const auto e2 = makeFile ("e2.flac", "flac", 22050.0, 1, 1100, 16, clickTrain (300));
    const auto bad = folder.getChildFile ("bad.bin");
    bad.replaceWithText ("not audio at all");
    const auto fallback = makeFile ("fallback.wav", "wav", rate, 2, 1300, 16, clickTrain (300));

    // Unit 3 holds a sample before the reload; its entry cannot be decoded.
    const auto before = makeFile ("before.wav", "wav", rate, 2, 900, 16, clickTrain (300));
    // Entry names count from 1 and unit indices from 0, so index 2 here belongs to the entry
    // "unit3".
    processor.importSampleToUnit (before, 2, false);
    settle();
    ASSERT_EQ (installedLength (2), 900);

    const auto archive = folder.getChildFile ("preset.zip");
    {
        juce::ZipFile::Builder builder;
        // The memory block is a temporary, so `true` makes the stream keep its own copy; the
        // builder then owns the stream. 13 is the length of the text without its closing zero.
        builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock ("<ZELMO2FREE/>", 13), true), 9, "state",
                          juce::Time (2020, 0, 1, 0, 0));
        builder.addFile (e1, 9, "unit1");
        // Level 0 stores this entry uncompressed, so both kinds of entry are read back.
        builder.addFile (e2, 0, "unit2");
        builder.addFile (bad, 9, "unit3");
        // The stored name for index 4 leads to 1300 frames, while this entry has 1100. Had the
        // capital letter been ignored, the length below would be 1100.
        builder.addFile (e1, 9, "Unit5"); // names match exactly: unit 5 has no entry
        // The stream lives in this block so that the archive is written out and closed before the
        // reload opens it.
        juce::FileOutputStream out (archive);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }

    unitTree (4).setProperty ("E_0_fname", fallback.getFullPathName(), nullptr);
    processor.samplesFromArchive = true;
    processor.presetArchive = archive;
    processor.reloadUnitSamples();
    ASSERT_TRUE (waitForReload (processor));
    settle();

    EXPECT_EQ (installedLength (0), 1100);
    EXPECT_EQ (installedLength (1), 2200) << "resampled from 22.05 kHz";
    EXPECT_EQ (installedLength (2), 900) << "an entry that does not decode keeps the slot";
    EXPECT_EQ (processor.thumbnails[2]->getNumChannels(), 0);
    EXPECT_EQ (installedLength (4), 1300);
    // A length alone could belong to a silent slot; the peak shows that the entry's audio arrived.
    EXPECT_GT (peakOf (
                   [&]
                   {
                       juce::AudioBuffer<float> o;
                       double r;
                       processor.copySampleSlot (0, o, r);
                       return o;
                   }()),
               0.5f);
}

TEST_F (ReloadSamples, AnArchiveEntryIsReadOnlyUpToTheSizeLimit)
{
    // With a 1 s limit an entry may hold about 2.5 MB. The oversized entry is a valid 0.5 s WAV
    // followed by 4 MB of padding, which compresses to almost nothing in the archive.
    processor.maxSampleSeconds = 1.0f;
    // Guards the premise: if the limit grew past 4 MB, the padded entry would fit and the test
    // would prove nothing.
    ASSERT_LT (processor.getMaxArchiveEntryBytes(), (juce::int64) 4 << 20);

    const auto small = makeFile ("small.wav", "wav", rate, 2, 1000, 16, clickTrain (300));
    const auto padded = makeFile ("padded.wav", "wav", rate, 2, 22050, 16, clickTrain (300));
    {
        juce::MemoryBlock zeros ((size_t) 4 << 20, true);
        // JUCE opens an existing file for appending, so the zeros land behind the WAV, whose
        // header still describes 0.5 s.
        juce::FileOutputStream out (padded);
        out.write (zeros.getData(), zeros.getSize());
    }

    const auto archive = folder.getChildFile ("big.zip");
    {
        juce::ZipFile::Builder builder;
        builder.addFile (small, 9, "unit1");
        builder.addFile (padded, 9, "unit2");
        juce::FileOutputStream out (archive);
        ASSERT_TRUE (builder.writeToStream (out, nullptr));
    }
    // The packed archive is under 1 MB, so the limit has to act on the unpacked bytes and not on
    // the size in the zip.
    ASSERT_LT (archive.getSize(), (juce::int64) 1 << 20);

    processor.samplesFromArchive = true;
    processor.presetArchive = archive;
    processor.reloadUnitSamples();
    ASSERT_TRUE (waitForReload (processor));
    settle();

    EXPECT_EQ (installedLength (0), 1000);
    // The 22050 frames would fit the 1 s limit, so the entry is refused for its size in bytes and
    // not for its duration.
    EXPECT_EQ (installedLength (1), 512);
}

TEST_F (ReloadSamples, AnArchiveThatCannotBeOpenedFallsBackToTheFiles)
{
    const auto f = makeFile ("own.wav", "wav", rate, 2, 1700, 16, clickTrain (300));
    unitTree (7).setProperty ("E_0_fname", f.getFullPathName(), nullptr);

    const auto notZip = folder.getChildFile ("broken.zip");
    // Begins with the two letters of a zip signature, but has no directory of entries.
    notZip.replaceWithText ("PK but not really");
    processor.samplesFromArchive = true;
    processor.presetArchive = notZip;
    processor.reloadUnitSamples();
    ASSERT_TRUE (waitForReload (processor));
    settle();

    EXPECT_EQ (installedLength (7), 1700);
}

TEST_F (ReloadSamples, AHostThreadsPrepareReadsNoFileAndTheMessageThreadBringsTheSample)
{
    const auto f = makeFile ("prepared.wav", "wav", 48000.0, 2, 4800, 16, clickTrain (1200));
    unitTree (0).setProperty ("E_0_fname", f.getFullPathName(), nullptr);
    processor.initialStatePending = false; // as a restore leaves it

    // This thread, the message thread, serves nothing while the host's thread prepares.
    auto prepared = std::async (std::launch::async,
                                [this]
                                {
                                    processor.setRateAndBufferSizeDetails (96000.0, 256);
                                    processor.prepareToPlay (96000.0, 256);
                                });
    ASSERT_EQ (prepared.wait_for (std::chrono::seconds (10)), std::future_status::ready) << "prepare waited for the message thread";

    EXPECT_TRUE (processor.restoreMute.load()) << "silent until the sample at the new rate is in";
    juce::AudioBuffer<float> b (2, 256);
    juce::MidiBuffer midi;
    // A block runs before this thread has served any message, so a sample read inside
    // prepareToPlay would already show here.
    processor.processBlock (b, midi);
    EXPECT_EQ (installedLength (0), 512) << "nothing was read on the host's thread";

    ASSERT_TRUE (waitForReload (processor));
    settle();
    // Doubling the rate from 48 to 96 kHz turns 4800 frames into 9600.
    EXPECT_EQ (installedLength (0), 9600);
    EXPECT_FALSE (processor.restoreMute.load());
}

TEST_F (ReloadSamples, AnImportAfterTheReloadWasPlannedKeepsItsSample)
{
    const auto stored = makeFile ("stored.wav", "wav", rate, 2, 2000, 16, clickTrain (500));
    const auto chosen = makeFile ("chosen.wav", "wav", rate, 2, 3000, 16, clickTrain (500));
    const auto other = makeFile ("other.wav", "wav", rate, 2, 4000, 16, clickTrain (500));
    unitTree (0).setProperty ("E_0_fname", stored.getFullPathName(), nullptr);
    unitTree (1).setProperty ("E_0_fname", other.getFullPathName(), nullptr);

    ASSERT_TRUE (processor.reloadUnitSamples());
    // The reload was planned with stored.wav as unit 0's name. A length of 2000 below would mean
    // that the older plan had overwritten the user's later choice; 3000 means the import won.
    importFromEditor (chosen, 0); // before the reload is installed
    ASSERT_TRUE (waitForReload (processor));
    settle();

    EXPECT_EQ (installedLength (0), 3000);
    EXPECT_EQ (unitTree (0)["E_0_fname"].toString(), chosen.getFullPathName());
    EXPECT_EQ (installedLength (1), 4000) << "the other units are reloaded";
}

} // namespace test_sample_import_reload
