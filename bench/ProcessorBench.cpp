#include "bench/BenchRig.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <cstdio>

#if ! defined(_WIN32)
#include <time.h>
#include <unistd.h>
#endif

// Cost of the processor's audio callback per second of audio (the time of one iteration), and
// the slowest block as a fraction of the time that block lasts: "worst_block" by the thread's
// CPU time (what the callback itself costs, unaffected by other work on the machine) and
// "worst_block_wall" by the clock (which also counts the time the thread was preempted).
// Scenarios: idle (transport stopped), idle after the everything-on pattern has played and its
// tails have rung out, a 16-step pattern of slices, the same pattern with
// everything on (step lanes, unit inserts, sends, master chain), the same with both sends off,
// everything on at the busiest clock (1/64 at 300 BPM in 32-sample blocks, its slowest block of
// 10,000), everything on at 96 kHz in 2048-sample blocks, and everything on in 64- and
// 16-sample blocks.

namespace
{
/** CPU time consumed by the calling thread, in seconds (the wall clock where no per-thread
        clock exists). */
double threadSeconds()
{
#if defined(_WIN32)
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
#else
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
#endif
}

/** With `playSeconds`: that much playing, then the transport stopped until every stage
        is left out (its tails rung out, at most 600 s), before the measured seconds (which then
        run stopped); the counter "rung_out_s" says how long that took. The slowest block is
        taken from `timedBlocks` blocks (at least a second's). */
void runSecond (benchmark::State& state, const benchrig::Scenario& scenario, double playSeconds = 0.0, int timedBlocks = 0)
{
    juce::ScopedJuceInitialiser_GUI init;
    benchrig::Rig rig (scenario);
    const auto blocks = rig.blocksIn (1.0);
    if (playSeconds > 0.0)
    {
        rig.head.playing = true;
        for (int b = rig.blocksIn (playSeconds); b > 0; --b)
            rig.processBlock();
        rig.head.playing = false;
        int stopped = 0;
        for (; stopped < rig.blocksIn (600.0) && ! rig.processor.mainEngine->getStepEngine().isIdle(); ++stopped)
            rig.processBlock();
        if (! rig.processor.mainEngine->getStepEngine().isIdle())
        {
            state.SkipWithError ("the stages did not ring out within 600 s");
            return;
        }
        state.counters["rung_out_s"] = stopped * scenario.block / scenario.rate;
    }

    // The slowest block comes from one second timed block by block before the measured
    // iterations, which call no clock: a thread-time query costs about a microsecond here,
    // as much as a whole idle block.
    double worstCpu = 0.0, worstWall = 0.0;
    for (int b = 0; b < juce::jmax (blocks, timedBlocks); ++b)
    {
        const auto cpuStart = threadSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        rig.processBlock();
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
        worstCpu = std::max (worstCpu, threadSeconds() - cpuStart);
        worstWall = std::max (worstWall, wall.count());
    }

    for (auto _ : state)
    {
        for (int b = 0; b < blocks; ++b)
        {
            rig.processBlock();
            benchmark::DoNotOptimize (rig.buffer.getReadPointer (0));
        }
    }
    const auto period = (double) scenario.block / scenario.rate;
    state.counters["worst_block"] = worstCpu / period;
    state.counters["worst_block_wall"] = worstWall / period;
    state.SetLabel ("per second of audio");

    // The render repeats exactly (seeded, no message loop), so the least time of a block
    // over fresh repetitions leaves out what the machine's other work added to it; the
    // slowest block by that measure is the callback's own ("worst_block_least").
    if (timedBlocks > 0)
    {
        std::vector<double> least ((size_t) timedBlocks, 1.0e9);
        for (int round = 0; round < 5; ++round)
        {
            benchrig::Rig again (scenario);
            for (int b = 0; b < timedBlocks; ++b)
            {
                const auto cpuStart = threadSeconds();
                again.processBlock();
                least[(size_t) b] = std::min (least[(size_t) b], threadSeconds() - cpuStart);
            }
        }
        state.counters["worst_block_least"] = *std::max_element (least.begin(), least.end()) / period;
    }
}

benchrig::Scenario everythingOn()
{
    benchrig::Scenario s;
    s.everything = true;
    return s;
}
}

static void BM_Prepare (benchmark::State& state)
{
    // What a host's prepareToPlay costs with 512-sample blocks (each iteration re-prepares the
    // same processor, alternating 44.1 and 48 kHz so that every prepare has work to do), and the
    // process's resident memory after it ("rss_mb", Linux only).
    juce::ScopedJuceInitialiser_GUI init;
    Zelmo2AudioProcessor processor;
    bool high = false;
    for (auto _ : state)
    {
        high = ! high;
        processor.prepareToPlay (high ? 48000.0 : 44100.0, 512);
    }
#if defined(__linux__)
    long pages = 0, resident = 0;
    if (auto* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose (f);
    }
    state.counters["rss_mb"] = (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
#endif
}

static void BM_IdleSecond (benchmark::State& state)
{
    benchrig::Scenario s;
    s.playing = false;
    runSecond (state, s);
}

static void BM_IdleAfterEverythingOnSecond (benchmark::State& state)
{
    // Two seconds of the everything-on pattern without the lo-fi insert (which is never left
    // out: its hold counter and dither run on silence), then stopped until the echoes of the
    // send delay (feedback 0.8) and the reverb's tail have rung out below -120 dBFS.
    auto s = everythingOn();
    s.playing = false;
    s.lofiOff = true;
    runSecond (state, s, 2.0);
}

static void BM_PatternSecond (benchmark::State& state)
{
    runSecond (state, {});
}

static void BM_EverythingOnSecond (benchmark::State& state)
{
    runSecond (state, everythingOn());
}

static void BM_EverythingOnSendsOffSecond (benchmark::State& state)
{
    // Everything on but both sends at 0: against BM_EverythingOnSecond, the cost of the sends.
    auto s = everythingOn();
    s.sendsOff = true;
    runSecond (state, s);
}

static void BM_WorstClockSecond (benchmark::State& state)
{
    // The slowest of 10,000 blocks (6.7 s of audio), as timed and as the least of five
    // repetitions of each block.
    auto s = everythingOn();
    s.bpm = 300.0;
    s.clockSpeed = 6; // 1/64
    s.block = 32;
    runSecond (state, s, 0.0, 10000);
}

static void BM_SmallBlocksSecond (benchmark::State& state)
{
    // Everything on in blocks of the given size, against BM_EverythingOnSecond's 512.
    auto s = everythingOn();
    s.block = (int) state.range (0);
    runSecond (state, s);
}

static void BM_HighRateSecond (benchmark::State& state)
{
    auto s = everythingOn();
    s.rate = 96000.0;
    s.block = 2048;
    runSecond (state, s);
}

BENCHMARK (BM_Prepare)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_IdleSecond)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_IdleAfterEverythingOnSecond)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PatternSecond)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EverythingOnSecond)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_EverythingOnSendsOffSecond)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_WorstClockSecond)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_HighRateSecond)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SmallBlocksSecond)->Arg (64)->Arg (16)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
