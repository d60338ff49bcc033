// libFuzzer target: arbitrary bytes as a sample file, decoded by the processor's sample reader
// under each of the names (and so each of the formats) it accepts.

#include "core/Zelmo2AudioProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
    struct Rig
    {
        Rig()
        {
            processor = std::make_unique<Zelmo2AudioProcessor>();
            // The reader resamples to the prepared rate; before a rate it reads nothing.
            processor->setRateAndBufferSizeDetails (48000.0, 512);
            processor->prepareToPlay (48000.0, 512);
            folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getNonexistentChildFile ("zelmo2_fuzz_reader", "", false);
            folder.createDirectory();
        }

        ~Rig()  { folder.deleteRecursively(); }

        juce::ScopedJuceInitialiser_GUI juce;
        std::unique_ptr<Zelmo2AudioProcessor> processor;
        juce::File folder;
    };

    Rig& rig()
    {
        static Rig instance;
        return instance;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& r = rig();

    // The first byte picks the file name's extension; the format manager also sniffs content.
    static const char* const extensions[] = { ".wav", ".aif", ".flac", ".ogg" };
    const char* extension = extensions[size > 0 ? data[0] % 4 : 0];

    auto file = r.folder.getChildFile (juce::String ("input") + extension);

    if (! file.replaceWithData (data, size))
        return 0;

    juce::AudioBuffer<float> decoded;

    if (r.processor->readAudioFile (file, decoded))
    {
        // A decoded sample holds finite values only.
        for (int ch = 0; ch < decoded.getNumChannels(); ++ch)
        {
            auto* samples = decoded.getReadPointer (ch);

            for (int i = 0; i < decoded.getNumSamples(); ++i)
                if (! std::isfinite (samples[i]))
                    std::abort();
        }
    }

    return 0;
}
