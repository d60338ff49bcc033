#include "core/Zelmo2AudioProcessor.h"

#include <benchmark/benchmark.h>

// Cost of the processor's audio callback per second of audio, at 48 kHz in 512-sample blocks:
// idle (transport stopped) and playing a 16-step pattern of slices.

namespace
{
    struct BenchPlayHead : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm (120.0);
            info.setIsPlaying (playing);
            info.setTimeInSamples (samplePosition);
            info.setPpqPosition ((double) samplePosition / 48000.0 * 2.0);
            return info;
        }

        bool playing = false;
        juce::int64 samplePosition = 0;
    };

    void programPattern (Zelmo2AudioProcessor& p)
    {
        auto slot = std::make_unique<SampleSlot> (48000);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 48000; ++i)
                slot->getChannel (c)[i] = 0.5f * std::sin (0.03f * (float) i);
        p.stageSampleHandover (0, std::move (slot));

        auto& record = p.masterData.stepData.stepSampler.record (0, 0);
        for (int k = 0; k < 16; ++k)
        {
            record.steps[k] = { 1.0f, 0.0f, (float) (k + 1) / 16.0f, (float) k / 16.0f, 0 };
            record.stepSwitches[k] = true;
        }
    }

    void runSecond (benchmark::State& state, bool playing)
    {
        juce::ScopedJuceInitialiser_GUI init;
        Zelmo2AudioProcessor processor;
        constexpr int rate = 48000, block = 512;
        processor.prepareToPlay (rate, block);
        programPattern (processor);

        BenchPlayHead head;
        processor.setPlayHead (&head);
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;

        // Past the warm-up before timing.
        for (int done = 0; done < rate; done += block)
            processor.processBlock (buffer, midi);
        head.playing = playing;

        for (auto _ : state)
        {
            for (int done = 0; done < rate; done += block)
            {
                buffer.clear();
                processor.processBlock (buffer, midi);
                head.samplePosition += block;
                benchmark::DoNotOptimize (buffer.getReadPointer (0));
            }
        }
        processor.setPlayHead (nullptr);
        state.SetLabel ("per second of audio");
    }
}

static void BM_IdleSecond (benchmark::State& state) { runSecond (state, false); }
static void BM_PatternSecond (benchmark::State& state) { runSecond (state, true); }

BENCHMARK (BM_IdleSecond)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PatternSecond)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
