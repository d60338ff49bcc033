// The damaged-sample corpus through every way the plug-in opens a sample: the import and the
// preview decode (readAudioFile), the header-only open of the browser's info rows, a drop and a
// preset's embedding check, and an archive entry read from memory. Each file is refused or
// plays, quickly, and a refused import leaves the unit as it was.

#include "SampleImportFixture.h"

#include "../corpus/DamagedSamples.h"
#include "core/SampleFileGuard.h"

#include <chrono>
#include <set>

namespace test_sample_file_guard
{

using namespace sampletest;

namespace
{
    using DamagedSampleFiles = Fixture;

    double secondsSince (std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    }
}

TEST_F (DamagedSampleFiles, EachIsRefusedOrPlaysOnEveryPathWithinTwoSeconds)
{
    using damaged_samples::Verdict;
    const auto corpus = damaged_samples::makeCorpus();
    ASSERT_TRUE (damaged_samples::writeCorpus (folder, corpus));

    const auto good = makeFile ("kept.wav", "wav", rate, 2, 3000, 16, clickTrain (1000));
    importFromEditor (good, 0);
    settle();
    const auto* kept = processor.getInstalledSlot (0);
    ASSERT_EQ (kept->getLength(), 3000);

    std::set<juce::String> names;
    for (const auto& c : corpus)
    {
        SCOPED_TRACE (c.name + " (" + damaged_samples::verdictName (c.verdict) + ")");
        ASSERT_TRUE (! c.bytes.empty() || c.name == "empty.wav") << "the case was built";
        ASSERT_TRUE (names.insert (c.name).second) << "each case has a file of its own";
        const auto file = folder.getChildFile (c.name);
        const auto start = std::chrono::steady_clock::now();

        juce::AudioBuffer<float> decoded;
        const auto plays = processor.readAudioFile (file, decoded);
        const auto header = SampleFileGuard::openReader (file, false);
        const auto entry =
            SampleFileGuard::openReader (std::make_unique<juce::MemoryInputStream> (c.bytes.data(), c.bytes.size(), false), true);
        auto why = juce::Result::ok();
        const auto whole = SampleFileGuard::openReader (file, true, &why);
        SCOPED_TRACE (why.failed() ? "refused: " + why.getErrorMessage() : juce::String ("opened"));

        EXPECT_LT (secondsSince (start), 2.0);
        EXPECT_EQ (entry != nullptr, whole != nullptr) << "an archive entry is read as the file is";

        if (c.verdict == Verdict::refused)
        {
            EXPECT_FALSE (plays);
        }
        if (c.verdict == Verdict::plays)
        {
            ASSERT_TRUE (plays);
            EXPECT_GT (decoded.getMagnitude (0, decoded.getNumSamples()), 0.1f);
        }
        if (plays)
        {
            EXPECT_NE (header, nullptr) << "a file that plays shows its info";
            EXPECT_EQ (decoded.getNumChannels(), 2);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < decoded.getNumSamples(); ++i)
                    ASSERT_TRUE (std::isfinite (decoded.getSample (ch, i)));
        }

        if (! plays)
        {
            importFromEditor (file, 0);
            EXPECT_EQ (processor.getInstalledSlot (0), kept);
            EXPECT_EQ (unitTree (0)["E_0_fname"].toString(), good.getFullPathName());
        }
    }
}

TEST_F (DamagedSampleFiles, AFileIsReadOnlyAsTheFormatItsNameGives)
{
    // As JUCE's format manager does for files: a WAV named .aiff (or .ZLM2FREE) is not read;
    // archive entries have no names and are read by their content.
    const auto corpus = damaged_samples::makeCorpus();
    const auto& wav = corpus.front();
    ASSERT_EQ (wav.name, "wav-good.wav");

    for (auto* name : { "renamed.aiff", "renamed.ZLM2FREE", "renamed.rx2" })
    {
        const auto f = folder.getChildFile (name);
        ASSERT_TRUE (f.replaceWithData (wav.bytes.data(), wav.bytes.size()));
        EXPECT_EQ (SampleFileGuard::openReader (f, true), nullptr) << name;
    }

    const auto upper = folder.getChildFile ("capitals.WAV");
    ASSERT_TRUE (upper.replaceWithData (wav.bytes.data(), wav.bytes.size()));
    EXPECT_NE (SampleFileGuard::openReader (upper, true), nullptr);
}

TEST_F (DamagedSampleFiles, TheReaderSeesOnlyTheAudioOfAFileWithMetadata)
{
    // The reader is shown the format and the audio: a file whose metadata chunks would cost a
    // parser its time gives exactly the frames of its audio chunk, and reads past its end give
    // silence, not the bytes that follow it in the file.
    const auto corpus = damaged_samples::makeCorpus();
    for (const auto& c : corpus)
    {
        if (c.name != "wav-list-labels-lie.wav" && c.name != "aiff-marks-65535.aiff")
            continue;

        SCOPED_TRACE (c.name);
        auto reader = SampleFileGuard::openReader (std::make_unique<juce::MemoryInputStream> (c.bytes.data(), c.bytes.size(), false), true);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, 4410);
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->metadataValues.size(), 0);

        juce::AudioBuffer<float> past (2, 100);
        past.clear();
        past.setSample (0, 0, 1.0f);
        ASSERT_TRUE (reader->read (&past, 0, 100, 4410, true, true));
        EXPECT_EQ (past.getMagnitude (0, 100), 0.0f);
    }
}

} // namespace test_sample_file_guard
