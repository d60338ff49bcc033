// libFuzzer target: arbitrary bytes as a preset archive whose "unit1".."unit8" entries hold the
// slicer units' samples. The processor reloads its units from the archive, hands the samples to
// the audio thread and must still render a finite block afterwards.

#include "core/Zelmo2AudioProcessor.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    struct Rig
    {
        Rig()
        {
            processor = std::make_unique<Zelmo2AudioProcessor>();
            processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
            processor->prepareToPlay (sampleRate, blockSize);
            // Short samples keep each input quick; the size limit scales with this length.
            processor->maxSampleSeconds = 2.0f;
            folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                         .getNonexistentChildFile ("zelmo2_fuzz_archive", "", false);
            folder.createDirectory();
            archive = folder.getChildFile ("preset.zip");
        }

        ~Rig()  { folder.deleteRecursively(); }

        juce::ScopedJuceInitialiser_GUI juce;
        std::unique_ptr<Zelmo2AudioProcessor> processor;
        juce::File folder, archive;
        juce::AudioBuffer<float> audio { 2, blockSize };
        juce::MidiBuffer midi;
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
    auto& p = *r.processor;

    if (! r.archive.replaceWithData (data, size))
        return 0;

    p.samplesFromArchive = true;
    p.presetArchive = r.archive;
    p.reloadUnitSamples();

    // The audio thread installs the staged samples; the publication job frees the ones it retired.
    r.audio.clear();
    r.midi.clear();
    p.processBlock (r.audio, r.midi);
    p.publishSampleSlots();

    for (int slot = 0; slot < Zelmo2AudioProcessor::numSampleSlots; ++slot)
    {
        const auto* s = p.getInstalledSlot (slot);
        if (s == nullptr || s->getLength() <= 0)
            std::abort();

        // Every installed sample is read to its end, so that one shorter than it claims shows up.
        float sum = 0.0f;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < s->getLength(); ++i)
                sum += s->getChannel (c)[i];
        volatile float sink = sum;
        juce::ignoreUnused (sink);
    }

    r.audio.clear();
    p.processBlock (r.audio, r.midi);
    for (int ch = 0; ch < r.audio.getNumChannels(); ++ch)
        for (int i = 0; i < r.audio.getNumSamples(); ++i)
            if (! std::isfinite (r.audio.getSample (ch, i)))
                std::abort();

    return 0;
}
