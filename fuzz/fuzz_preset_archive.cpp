// libFuzzer target: arbitrary bytes as a preset archive: entry 0 "<name>.zlm2free" holds the state
// XML and the "unit1".."unit8" entries hold the slicer units' samples. The archive is loaded as the
// editor loads a preset (its state entry read and restored), then the processor reloads its units
// from it, hands the samples to the audio thread and must still render a finite block afterwards.

#include "FuzzRig.h"

#include "gui/editor/PresetFiles.h"
#include "gui/editor/Zelmo2AudioProcessorEditor.h"

#include <cstdint>

namespace
{
struct ArchiveRig : FuzzRig
{
    ArchiveRig() : FuzzRig (48000.0, 256, "zelmo2_fuzz_archive")
    {
        // Short samples keep each input quick; the size limit scales with this length.
        processor->maxSampleSeconds = 2.0f;
        archive = folder.getChildFile ("preset.zip");
    }

    juce::File archive;
};

ArchiveRig& rig()
{
    static ArchiveRig instance;
    return instance;
}
}

// libFuzzer's entry, which it declares itself.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& r = rig();
    auto& p = *r.processor;

    if (! r.archive.replaceWithData (data, size))
        return 0;

    ProcessorEditorServices services (p);
    PresetFiles::load (services, r.archive);

    p.samplesFromArchive = true;
    p.presetArchive = r.archive;
    p.reloadUnitSamples();

    // The sample reader thread decodes, the message thread (this one) installs.
    while (p.isSampleReloadPending())
        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    // The audio thread installs the staged samples; the publication job frees the ones it retired.
    r.renderFiniteBlock();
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

    r.renderFiniteBlock();

    return 0;
}
