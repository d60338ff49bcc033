// libFuzzer target: arbitrary bytes as a stored plug-in state. One processor for the whole run;
// after each input it must still render a block and save its state.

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
        }

        juce::ScopedJuceInitialiser_GUI juce;
        std::unique_ptr<Zelmo2AudioProcessor> processor;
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

    p.setStateInformation (data, (int) size);
    // Restore jobs that the plug-in's timers finish.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1);

    r.audio.clear();
    r.midi.clear();
    p.processBlock (r.audio, r.midi);

    for (int ch = 0; ch < r.audio.getNumChannels(); ++ch)
        for (int i = 0; i < r.audio.getNumSamples(); ++i)
            if (! std::isfinite (r.audio.getSample (ch, i)))
                std::abort();

    juce::MemoryBlock saved;
    p.getStateInformation (saved);

    if (saved.isEmpty())
        std::abort();

    return 0;
}
