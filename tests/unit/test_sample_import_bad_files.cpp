/*
 * Hands unusable inputs to the sample import and the preview decode and checks what the processor
 * still holds afterwards. Some inputs are text or empty; others are valid files that are then cut
 * short or get a header field overwritten. The main test first gives unit 0 a good sample, whose
 * slot pointer, slice points and stored name are the baseline for its list of cases. Further tests
 * cover a running preview, a pipe, relative paths and an import before any rate is set.
 */
#include "SampleImportFixture.h"

#include <sys/stat.h>

namespace test_sample_import_bad_files
{

using namespace sampletest;

namespace
{
    using ImportBadFiles = Fixture;

    /** Overwrites a 32-bit little-endian field `offset` bytes after the start of the WAV chunk
        named `chunk`. */
    void patchWavField (const juce::File& f, const char* chunk, int offset, juce::uint32 value)
    {
        // The search takes the first match of the four letters, byte by byte, and does not follow
        // chunk sizes. `offset` counts from the chunk's name, so 4 is its size field and 8 the
        // first byte of its body. A failed assertion returns from this helper, not from the
        // calling test.
        juce::MemoryBlock data;
        ASSERT_TRUE (f.loadFileAsData (data));
        const auto* bytes = static_cast<const char*> (data.getData());
        int at = -1;
        // The first 12 bytes are the RIFF name, the size and WAVE; i + 8 keeps a chunk's name and
        // size field inside the data.
        for (int i = 12; i + 8 <= (int) data.getSize(); ++i)
            if (std::memcmp (bytes + i, chunk, 4) == 0)
            {
                at = i;
                break;
            }
        ASSERT_GE (at, 0) << chunk;
        ASSERT_LE (at + offset + 4, (int) data.getSize());

        auto* p = static_cast<juce::uint8*> (data.getData()) + at + offset;
        // Lowest byte first: 1000000000 is 0x3B9ACA00 and is stored as 00 CA 9A 3B.
        for (int i = 0; i < 4; ++i)
            p[i] = (juce::uint8) ((value >> (8 * i)) & 0xff);
        ASSERT_TRUE (f.replaceWithData (data.getData(), data.getSize()));
    }
}

TEST_F (ImportBadFiles, NothingChangesAndTheUnitKeepsNamingItsSample)
{
    const auto good = makeFile ("good.wav", "wav", rate, 2, 8820, 16, clickTrain (2205));
    importFromEditor (good, 0);
    settle();

    // The pointer is kept too, so a swap for another slot of equal length would show.
    const auto* goodSlot = processor.getInstalledSlot (0);
    ASSERT_EQ (goodSlot->getLength(), 8820);
    const auto goodPoints = slicePointValues (0);
    ASSERT_FALSE (goodPoints.empty());

    // The bad inputs. The fixture files are written here; each case names one.
    folder.getChildFile ("text.wav").replaceWithText ("this is not a sound file, only some text");
    folder.getChildFile ("empty.wav").create();
    folder.getChildFile ("folder.wav").createDirectory();

    const auto truncated = makeFile ("truncated.wav", "wav", rate, 2, 20000, 16, clickTrain (100));
    {
        // Keeps the header and a third of the bytes: 20000 frames of 4 bytes are announced, and
        // fewer than 7000 remain.
        juce::MemoryBlock data;
        truncated.loadFileAsData (data);
        truncated.replaceWithData (data.getData(), data.getSize() / 3);
    }
    const auto truncatedFlac =
        makeFile ("truncated.flac", "flac", rate, 2, 60000, 16, [] (int, int i) { return 0.5f * std::sin ((float) i * 0.05f); });
    {
        juce::MemoryBlock data;
        truncatedFlac.loadFileAsData (data);
        truncatedFlac.replaceWithData (data.getData(), data.getSize() * 9 / 10);
    }
    const auto hugeRate = makeFile ("hugerate.wav", "wav", rate, 2, 2000, 16, clickTrain (100));
    patchWavField (hugeRate, "fmt ", 12, 1000000000u); // sample rate: 1 GHz
    const auto tinyRate = makeFile ("tinyrate.wav", "wav", rate, 2, 2000, 16, clickTrain (100));
    patchWavField (tinyRate, "fmt ", 12, 10u); // 10 Hz: 200 s, but absurd
    const auto hugeLength = makeFile ("hugelength.wav", "wav", rate, 2, 2000, 16, clickTrain (100));
    // The file really holds 2000 frames of 4 bytes, so the claimed 4294967280 bytes run far past
    // its end.
    patchWavField (hugeLength, "data", 4, 0xfffffff0u); // data chunk claims 4 GB

    // A mono AIFF whose header gives 3 bits a sample: less than a byte a frame.
    const auto threeBit = makeFile ("threebit.aiff", "aiff", rate, 1, 2000, 16, clickTrain (100));
    {
        juce::MemoryBlock data;
        threeBit.loadFileAsData (data);
        auto* bytes = static_cast<juce::uint8*> (data.getData());
        for (int i = 12; i + 16 <= (int) data.getSize(); ++i)
            if (std::memcmp (bytes + i, "COMM", 4) == 0)
            {
                // Name and size take 8 bytes, the channel count 2 and the frame count 4, which
                // puts the sample size at i + 14.
                bytes[i + 14] = 0; // sample size, big-endian, after channels and frame count
                bytes[i + 15] = 3;
                break;
            }
        threeBit.replaceWithData (data.getData(), data.getSize());
    }

    const auto rx2 = folder.getChildFile ("loop.rx2");
    rx2.replaceWithText ("REX2 data that no reader understands");
    const auto rx2Capitals = folder.getChildFile ("loop.RX2");
    rx2Capitals.replaceWithText ("REX2 data that no reader understands");

    const auto fifo = folder.getChildFile ("pipe.wav");
    // A pipe without a writer blocks a plain open for reading, so a decoder that opened it this
    // way would hang the test.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    const juce::File cases[] = {
        folder.getChildFile ("text.wav"),
        folder.getChildFile ("empty.wav"),
        folder.getChildFile ("folder.wav"),
        folder.getChildFile ("missing.wav"),
        truncated,
        truncatedFlac,
        hugeRate,
        tinyRate,
        hugeLength,
        threeBit,
        rx2,
        rx2Capitals,
        fifo,
        juce::File ("/dev/zero"),
    };

    // The cases share unit 0 and nothing is reset between them. Once one changes the unit, later
    // ones fail as well, so the first failing trace names the cause.
    for (const auto& f : cases)
    {
        SCOPED_TRACE (f.getFileName());
        importFromEditor (f, 0);
        settle();

        EXPECT_EQ (processor.getInstalledSlot (0), goodSlot);
        EXPECT_EQ (slicePointValues (0), goodPoints);
        EXPECT_EQ (unitTree (0)["E_0_fname"].toString(), good.getFullPathName());

        juce::AudioBuffer<float> out;
        EXPECT_FALSE (processor.readAudioFile (f, out));
        EXPECT_FALSE (processor.decodePreviewFile (f.getFullPathName(), out));
    }
}

TEST_F (ImportBadFiles, AMissingFileStopsARunningRegionPreviewAndChangesNothingElse)
{
    const auto tone = makeFile ("tone.wav", "wav", rate, 2, 8000, 16, [] (int, int i) { return i % 2 == 0 ? 0.5f : -0.5f; });
    processor.importSampleToUnit (tone, 1, false);
    settle();
    const auto* slot = processor.getInstalledSlot (1);
    ASSERT_EQ (slot->getLength(), 8000);

    processor.getOutputFade().setCurrentAndTargetValue (1.0f);
    const auto render = [this]
    {
        juce::AudioBuffer<float> b (2, 256);
        juce::MidiBuffer midi;
        processor.processBlock (b, midi);
        return b.getMagnitude (0, 256);
    };

    processor.previewSlice (1, 0.0f, 1.0f);
    EXPECT_GT (render(), 0.1f);

    processor.importSampleToUnit (folder.getChildFile ("nowhere.wav"), 1, false);
    // Exactly zero in the very next block: the preview stops without a tail, although the import
    // loads nothing.
    EXPECT_EQ (render(), 0.0f);
    EXPECT_EQ (processor.getInstalledSlot (1), slot);
}

TEST_F (ImportBadFiles, APreviewOfAPipeDoesNotHoldUpTheNextPreview)
{
    const auto fifo = folder.getChildFile ("preview-pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto tone = makeFile ("preview-tone.wav", "wav", rate, 2, 44100, 16, [] (int, int i) { return i % 2 == 0 ? 0.5f : -0.5f; });
    processor.getOutputFade().setCurrentAndTargetValue (1.0f);

    processor.previewFile (fifo.getFullPathName(), true);
    // The tone is requested after the first request's flag has fallen, so the pipe has been dealt
    // with and not just replaced.
    ASSERT_TRUE (
        testwait::pollUntil ([this] { return ! processor.filePreviewRequested.load(); }, "the preview worker to turn the pipe down"));
    processor.previewFile (tone.getFullPathName(), true);

    EXPECT_TRUE (testwait::pollUntil (
        [this]
        {
            juce::AudioBuffer<float> b (2, 256);
            juce::MidiBuffer midi;
            processor.processBlock (b, midi);
            return b.getMagnitude (0, 256) > 0.0f;
        },
        "the next preview to sound"));
    EXPECT_TRUE (processor.filePreviewPlaying.load());
}

TEST_F (ImportBadFiles, PreviewRefusesRelativeAndEmptyPaths)
{
    const auto good = makeFile ("preview.wav", "wav", rate, 1, 500, 16, clickTrain (100));
    juce::AudioBuffer<float> out;
    EXPECT_TRUE (processor.decodePreviewFile (good.getFullPathName(), out));
    EXPECT_EQ (out.getNumSamples(), 500);

    const auto previous = juce::File::getCurrentWorkingDirectory();
    // From inside the folder the bare name would resolve to the good file, so the refusal is due
    // to the path's form. The working directory belongs to the whole process and is put back
    // afterwards.
    folder.setAsCurrentWorkingDirectory();
    EXPECT_FALSE (processor.decodePreviewFile ("preview.wav", out));
    previous.setAsCurrentWorkingDirectory();
    EXPECT_FALSE (processor.decodePreviewFile ({}, out));
}

TEST_F (ImportBadFiles, AnImportBeforeTheRateIsKnownLoadsNothing)
{
    // This processor has had no prepareToPlay, so there is no rate to resample to. A name is
    // stored beforehand to show that the import empties it.
    Zelmo2AudioProcessor fresh;
    const auto f = makeFile ("early.wav", "wav", rate, 2, 1000, 16, clickTrain (100));
    fresh.stateRoot.getOrCreateChildWithName ("slicertree", nullptr)
        .getOrCreateChildWithName ("unit1tree", nullptr)
        .setProperty ("E_0_fname", f.getFullPathName(), nullptr);
    fresh.importSampleToUnit (f, 0, true);

    juce::AudioBuffer<float> out;
    double outRate = -1.0;
    fresh.copySampleSlot (0, out, outRate);
    EXPECT_EQ (out.getNumSamples(), 512) << "no zero-length sample is staged";
    EXPECT_EQ (fresh.stateRoot.getChildWithName ("slicertree").getChildWithName ("unit1tree")["E_0_fname"].toString(), "");
}

} // namespace test_sample_import_bad_files
