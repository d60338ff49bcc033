#include "bench/BenchRig.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>

// A fixed render for counting instructions under callgrind: the everything-on pattern at
// 48 kHz in 512-sample blocks, seeded and without a message loop, so that every run executes the
// same instructions. Only zelmo2RenderSeconds (named for --toggle-collect) is counted, on this
// thread alone; the CALLGRIND_* marks switch the instrumentation on for the same span, for runs
// started with --instr-atstart=no (faster: the set-up and warm-up run uninstrumented).
// Usage: zelmo2_instruction_render [seconds [everything|idle|fresh|fresh-default|pattern|busiest [block]]]
// (default 4 s of everything on in 512-sample blocks; `block` sets another block size)
// With "pattern" only the 16-step pattern of slices plays (no lane, insert, send or master stage);
// with "busiest" everything is on at the busiest clock, 1/64 at 300 BPM, in 32-sample blocks.
// With "idle" the everything-on pattern (without the lo-fi insert, which runs on silence) plays
// for two seconds, then the transport stops until every stage is left out, and the counted
// seconds run stopped: the cost of a stopped instance whose tails have rung out. With "fresh"
// the everything-on settings (without the lo-fi insert) and with "fresh-default" the default
// ones stay stopped from the end of the engine's warm-up on, nothing played: the cost of an
// instance that a host has just loaded, from its first block.

// Declared before it is defined: a function with C linkage of its own, named for the profiler.
extern "C" __attribute__ ((noinline)) void zelmo2RenderSeconds (benchrig::Rig& rig, int blocks);
extern "C" __attribute__ ((noinline)) void zelmo2RenderSeconds (benchrig::Rig& rig, int blocks)
{
    for (int b = 0; b < blocks; ++b)
        rig.processBlock();
}

int main (int argc, char** argv)
{
    const auto seconds = argc > 1 ? std::atoi (argv[1]) : 4;
    const auto idle = argc > 2 && std::strcmp (argv[2], "idle") == 0;
    const auto patternOnly = argc > 2 && std::strcmp (argv[2], "pattern") == 0;
    const auto busiest = argc > 2 && std::strcmp (argv[2], "busiest") == 0;
    const auto everything = argc <= 2 || std::strcmp (argv[2], "everything") == 0;
    const auto freshDefault = argc > 2 && std::strcmp (argv[2], "fresh-default") == 0;
    const auto fresh = freshDefault || (argc > 2 && std::strcmp (argv[2], "fresh") == 0);
    const auto block = argc > 3 ? std::atoi (argv[3]) : 0;
    if (seconds <= 0 || (argc > 2 && ! idle && ! patternOnly && ! busiest && ! everything && ! fresh) || (argc > 3 && block <= 0))
    {
        std::fprintf (stderr, "usage: %s [seconds > 0 [everything|idle|fresh|fresh-default|pattern|busiest [block > 0]]]\n", argv[0]);
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI init;
    benchrig::Scenario scenario;
    scenario.everything = ! patternOnly && ! freshDefault;
    scenario.lofiOff = idle || fresh;
    if (fresh)
    {
        scenario.playing = false;
        scenario.warmUpSeconds = 0.5;
    }
    if (busiest)
    {
        scenario.bpm = 300.0;
        scenario.clockSpeed = 6; // 1/64
        scenario.block = 32;
    }
    if (block > 0)
        scenario.block = block;
    benchrig::Rig rig (scenario);

    // Half a second of playing before counting, so that the counted span is all steady state.
    for (int b = fresh ? 0 : rig.blocksIn (idle ? 2.0 : 0.5); b > 0; --b)
        rig.processBlock();

    if (idle)
    {
        rig.head.playing = false;
        auto& engine = rig.processor.mainEngine->getStepEngine();
        for (int b = rig.blocksIn (600.0); b > 0 && ! engine.isIdle(); --b)
            rig.processBlock();
        if (! engine.isIdle())
        {
            std::fprintf (stderr, "the stages did not ring out within 600 s\n");
            return 1;
        }
    }

    CALLGRIND_START_INSTRUMENTATION;
    zelmo2RenderSeconds (rig, rig.blocksIn ((double) seconds));
    CALLGRIND_STOP_INSTRUMENTATION;

    // The output is read so that the render cannot be left out.
    double sum = 0.0;
    for (int i = 0; i < rig.buffer.getNumSamples(); ++i)
        sum += std::abs (rig.buffer.getSample (0, i));
    std::printf ("rendered %d s at %.0f Hz in %d-sample blocks (last block sum %.6f)\n", seconds, scenario.rate, scenario.block, sum);
    return 0;
}
