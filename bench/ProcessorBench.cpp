#include "core/Zelmo2AudioProcessor.h"

#include <benchmark/benchmark.h>

// Times the processor's audio callback for one second of audio at 48 kHz in 512-sample blocks.
static void BM_ProcessorOneSecond (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI init;
    Zelmo2AudioProcessor processor;
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    processor.prepareToPlay (rate, block);
    juce::AudioBuffer<float> buffer (2, block);
    juce::MidiBuffer midi;

    for (auto _ : state)
    {
        for (int done = 0; done < (int) rate; done += block)
        {
            processor.processBlock (buffer, midi);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }
    }
    state.SetLabel ("per second of audio");
}
BENCHMARK (BM_ProcessorOneSecond)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
