// libFuzzer target: arbitrary bytes as a sample file, through every way the plug-in opens one
// (all of them pass SampleFileGuard): the import's decode under each of the names (and so each
// of the formats: WAV, AIFF, FLAC, Ogg Vorbis) it accepts, the header-only open of the browser's
// info rows and of a drop under the same names, and an archive entry's open from memory with its
// samples read to the end.

#include "FuzzRig.h"

#include "core/SampleFileGuard.h"

#include <cstdint>

namespace
{
// The reader resamples to the prepared rate; before a rate it reads nothing.
FuzzRig& rig()
{
    static FuzzRig instance (48000.0, 512, "zelmo2_fuzz_reader");
    return instance;
}

/** A reader the guard gave must agree with its limits and read to its end, block by block. */
void readThrough (juce::AudioFormatReader& reader)
{
    if (reader.numChannels < 1 || (int) reader.numChannels > SampleFileGuard::maxChannels
        || ! (reader.sampleRate >= SampleFileGuard::minSampleRate && reader.sampleRate <= SampleFileGuard::maxSampleRate)
        || reader.lengthInSamples < 0)
        std::abort();

    // As far as the import would read (300 s), in blocks.
    const auto length = juce::jmin (reader.lengthInSamples, (juce::int64) (300.0 * reader.sampleRate));
    juce::AudioBuffer<float> block (2, 4096);
    for (juce::int64 at = 0; at < length; at += block.getNumSamples())
        reader.read (&block, 0, (int) juce::jmin ((juce::int64) block.getNumSamples(), length - at), at, true, true);
}
}

// libFuzzer's entry, which it declares itself.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& r = rig();

    // The format manager picks readers by the file's extension: the bytes go through each.
    for (auto* extension : { ".wav", ".aif", ".flac", ".ogg" })
    {
        auto file = r.folder.getChildFile (juce::String ("input") + extension);

        if (! file.replaceWithData (data, size))
            continue;

        juce::AudioBuffer<float> decoded;

        if (r.processor->readAudioFile (file, decoded))
        {
            // A decoded sample is stereo and not empty; every sample is read, so that a buffer
            // shorter than it claims shows up, and every one is finite.
            if (decoded.getNumChannels() != 2 || decoded.getNumSamples() <= 0)
                std::abort();

            for (int ch = 0; ch < decoded.getNumChannels(); ++ch)
            {
                auto* samples = decoded.getReadPointer (ch);

                for (int i = 0; i < decoded.getNumSamples(); ++i)
                    if (! std::isfinite (samples[i]))
                        std::abort();
            }
        }

        if (auto header = SampleFileGuard::openReader (file, false))
            readThrough (*header);

        file.deleteFile();
    }

    if (auto entry = SampleFileGuard::openReader (std::make_unique<juce::MemoryInputStream> (data, size, false), true))
        readThrough (*entry);

    return 0;
}
