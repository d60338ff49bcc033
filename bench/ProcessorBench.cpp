#include "core/Zelmo2AudioProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>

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

    /** Every insert on, both sends at full with ping-pong, modulation and ducking, the master
        EQ, compressor and clipper on. */
    void switchEverythingOn (Zelmo2AudioProcessor& p)
    {
        auto& record = p.masterData.stepData.stepSampler.record (0, 0);
        record.mono = false;
        record.sendDelay = 1.0f;
        record.sendReverb = 1.0f;
        record.unitFx.tiltOn = record.unitFx.compOn = record.unitFx.lofiOn = record.unitFx.driveOn = true;

        const std::pair<const char*, float> parameters[] = {
            { "I_A_a", 1.0f }, { "I_B_a", 1.0f }, { "I_C_a", 1.0f }, { "I_C_c", 0.5f },
            { "F_C_d", 1.0f }, { "F_C_n", 0.5f }, { "F_C_o", 0.5f }, { "F_C_i", 0.8f },
            { "F_D_h", 0.5f }, { "F_D_j", 0.5f }, { "F_D_d", 0.8f },
        };
        for (const auto& [id, value] : parameters)
            p.setParameterValue (p.parameterTable.indexOf (id), value);
    }

    void runSecond (benchmark::State& state, bool playing, bool everything = false)
    {
        juce::ScopedJuceInitialiser_GUI init;
        Zelmo2AudioProcessor processor;
        constexpr int rate = 48000, block = 512;
        processor.prepareToPlay (rate, block);
        programPattern (processor);
        if (everything)
            switchEverythingOn (processor);

        BenchPlayHead head;
        processor.setPlayHead (&head);
        juce::AudioBuffer<float> buffer (2, block);
        juce::MidiBuffer midi;

        // Past the warm-up before timing.
        for (int done = 0; done < rate; done += block)
            processor.processBlock (buffer, midi);
        head.playing = playing;

        double worstBlockSeconds = 0.0;
        for (auto _ : state)
        {
            for (int done = 0; done < rate; done += block)
            {
                buffer.clear();
                const auto start = std::chrono::steady_clock::now();
                processor.processBlock (buffer, midi);
                const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
                worstBlockSeconds = std::max (worstBlockSeconds, took.count());
                head.samplePosition += block;
                benchmark::DoNotOptimize (buffer.getReadPointer (0));
            }
        }
        processor.setPlayHead (nullptr);
        // The slowest block as a fraction of the time the block lasts (512 / 48000 s).
        state.counters["worst_block"] = worstBlockSeconds / ((double) block / rate);
        state.SetLabel ("per second of audio");
    }
}

static void BM_IdleSecond (benchmark::State& state) { runSecond (state, false); }
static void BM_PatternSecond (benchmark::State& state) { runSecond (state, true); }
static void BM_EverythingOnSecond (benchmark::State& state) { runSecond (state, true, true); }

BENCHMARK (BM_IdleSecond)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PatternSecond)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EverythingOnSecond)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
