// libFuzzer target: arbitrary bytes as a sample file, decoded by the processor's sample reader
// under each of the names (and so each of the formats: WAV, AIFF, FLAC, Ogg Vorbis) it accepts.

#include "FuzzRig.h"

#include <cstdint>

namespace
{
    // The reader resamples to the prepared rate; before a rate it reads nothing.
    FuzzRig& rig()
    {
        static FuzzRig instance (48000.0, 512, "zelmo2_fuzz_reader");
        return instance;
    }
}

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
            // shorter than it claims shows up. (Non-finite samples in a float file pass through:
            // the playback path deals with them.)
            if (decoded.getNumChannels() != 2 || decoded.getNumSamples() <= 0)
                std::abort();

            float sum = 0.0f;

            for (int ch = 0; ch < decoded.getNumChannels(); ++ch)
            {
                auto* samples = decoded.getReadPointer (ch);

                for (int i = 0; i < decoded.getNumSamples(); ++i)
                    sum += samples[i];
            }

            volatile float sink = sum;
            juce::ignoreUnused (sink);
        }

        file.deleteFile();
    }

    return 0;
}
