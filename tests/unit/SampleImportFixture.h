#pragma once

#include "core/Zelmo2AudioProcessor.h"
#include "tests/support/TestWaits.h"

#include <gtest/gtest.h>

#include <functional>

/** Helpers for the sample-import tests: a prepared processor, small generated audio files in a
    temporary folder, and the steps that bring an import into the installed slots. */
namespace sampletest
{
using Generator = std::function<float (int channel, int frame)>;

inline juce::String slicePointId (int k)
{
    return "E_slp" + juce::String (k);
}

/** Writes `frames` frames of `generator` with the given format ("wav", "aiff", "flac" or
        "ogg"). */
inline bool writeAudioFile (const juce::File& file, const juce::String& format, double rate, int channels, int frames, int bits,
                            const Generator& generator)
{
    std::unique_ptr<juce::AudioFormat> fmt;
    if (format == "wav")
        fmt = std::make_unique<juce::WavAudioFormat>();
    else if (format == "aiff")
        fmt = std::make_unique<juce::AiffAudioFormat>();
    else if (format == "flac")
        fmt = std::make_unique<juce::FlacAudioFormat>();
    else
        fmt = std::make_unique<juce::OggVorbisAudioFormat>();

    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    if (! stream->openedOk())
        return false;

    const int quality = format == "ogg" ? 8 : 0;
    std::unique_ptr<juce::AudioFormatWriter> writer (fmt->createWriterFor (stream.get(), rate, (unsigned int) channels, bits, {}, quality));
    if (writer == nullptr)
        return false;
    stream.release();

    juce::AudioBuffer<float> b (channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            b.setSample (c, i, generator (c, i));

    return writer->writeFromAudioSampleBuffer (b, 0, frames);
}

/** A click train: a short burst every `period` frames, channel c scaled by 1 / (c + 1). */
inline Generator clickTrain (int period)
{
    return [period] (int c, int i)
    {
        const auto k = i % period;
        return k < 8 ? (0.8f - 0.1f * (float) k) / (float) (c + 1) : 0.0f;
    };
}

struct Fixture : ::testing::Test
{
    static constexpr double rate = 44100.0;

    void SetUp() override
    {
        folder = juce::File::createTempFile ("zelmo2-samples");
        ASSERT_TRUE (folder.createDirectory());
        prepare (rate);
    }

    void TearDown() override { folder.deleteRecursively(); }

    void prepare (double r)
    {
        processor.setRateAndBufferSizeDetails (r, 256);
        processor.prepareToPlay (r, 256);
    }

    juce::File makeFile (const juce::String& name, const juce::String& format, double fileRate, int channels, int frames, int bits,
                         const Generator& g)
    {
        auto f = folder.getChildFile (name);
        EXPECT_TRUE (writeAudioFile (f, format, fileRate, channels, frames, bits, g)) << name;
        return f;
    }

    /** Brings the sample work to its end as the audio and message threads do between them:
            renders an audio block (which installs staged samples) and runs the message loop,
            until no restore waits and the slots a reload rebuilt are published (jobs 2, 7 and 8;
            the fallback publication after an import, job 8, publishes only rebuilt slots). */
    void settle()
    {
        EXPECT_TRUE (testwait::pumpUntil (
            [this]
            {
                juce::AudioBuffer<float> b (2, 256);
                juce::MidiBuffer midi;
                processor.processBlock (b, midi);
                return ! processor.sampleSlotsChanged.load() && ! processor.restoreQueued.load() && ! processor.isTimerRunning (2)
                       && ! processor.isTimerRunning (7);
            },
            "the sample jobs to end"));
    }

    /** Runs the message loop until the reload that `p` has under way is installed (the
            sample reader thread decodes, the message thread installs). */
    static ::testing::AssertionResult waitForReload (Zelmo2AudioProcessor& p)
    {
        return testwait::pumpUntil ([&p] { return ! p.isSampleReloadPending(); }, "the sample reload to be installed");
    }

    juce::ValueTree unitTree (int unit)
    {
        return processor.stateRoot.getOrCreateChildWithName ("slicertree", nullptr)
            .getOrCreateChildWithName ("unit" + juce::String (unit + 1) + "tree", nullptr);
    }

    juce::ValueTree slicePoints (int unit) { return unitTree (unit).getOrCreateChildWithName ("sliceptree", nullptr); }

    std::vector<double> slicePointValues (int unit)
    {
        std::vector<double> v;
        auto t = slicePoints (unit);
        for (int k = 1; t.hasProperty (slicePointId (k)); ++k)
            v.push_back ((double) t.getProperty (slicePointId (k)));
        return v;
    }

    /** What the editor does: name the file in the unit's tree, then import it. */
    void importFromEditor (const juce::File& f, int unit)
    {
        unitTree (unit).setProperty ("E_0_fname", f.getFullPathName(), nullptr);
        processor.importSampleToUnit (f, unit, true);
    }

    int installedLength (int unit)
    {
        const auto* s = processor.getInstalledSlot (unit);
        return s != nullptr ? s->getLength() : -1;
    }

    juce::File folder;
    Zelmo2AudioProcessor processor;
};
}
