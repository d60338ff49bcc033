/*
 * Replaces the plain, array and nothrow forms of operator new with versions over malloc that can
 * count calls, then uses the count to check that four insert effects do not allocate while taking
 * settings or processing. start() zeroes the count and switches it on; stop() switches it off and
 * returns it. The operators serve the whole program they are linked into, so other code allocates
 * through them too, uncounted until start() is called on its thread.
 */
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "DspTestTools.h"
#include "dsp/CompressorFx.h"
#include "dsp/DriveFx.h"
#include "dsp/LofiFx.h"
#include "dsp/TiltEq.h"

#include <cstdlib>
#include <memory>
#include <vector>
#include <new>

namespace
{
// One pair per thread, so allocations on other threads do not disturb a count and no lock is
// needed.
thread_local bool counting = false;
thread_local std::size_t allocations = 0;

void* countedAlloc (std::size_t size)
{
    if (counting)
        ++allocations;
    // malloc may return null for size 0, which would look like a failure, so one byte is requested
    // instead.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
}

void alloccount::start() noexcept
{
    allocations = 0;
    counting = true;
}
std::size_t alloccount::stop() noexcept
{
    counting = false;
    return allocations;
}

void* operator new (std::size_t size)
{
    return countedAlloc (size);
}
void* operator new[] (std::size_t size)
{
    return countedAlloc (size);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // countedAlloc throws on failure, and an exception leaving a noexcept function would end the
    // program, so it is turned into null here.
    try
    {
        return countedAlloc (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return countedAlloc (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void operator delete (void* p) noexcept
{
    // Memory from the operators above comes from malloc, so each delete form has to hand it to
    // free, which ignores null.
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
// The sized forms are declared by <new> only where the compiler deallocates with sizes.
#if ! defined(__cpp_sized_deallocation)
void operator delete (void* p, std::size_t) noexcept;
void operator delete[] (void* p, std::size_t) noexcept;
#endif
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, const std::nothrow_t&) noexcept
{
    std::free (p);
}

namespace test_no_allocation_in_process
{
TEST (InsertCoresRealtime, SettingsAndProcessNeverAllocate)
{
    // The counter itself must see allocations, or the check below proves nothing.
    alloccount::start();
    auto probe = std::make_unique<std::vector<int>> (10);
    // Two allocations: the vector object itself and its storage for 10 ints.
    EXPECT_EQ (alloccount::stop(), 2u);
    probe.reset();

    const int block = 512;
    const auto spec = dsptest::spec (48000.0, block);
    juce::AudioBuffer<float> scratch (2, block);
    // Refers to scratch without owning it. Three effects share this memory, which works because
    // they run one after another.
    juce::dsp::AudioBlock<float> scratchBlock (scratch);

    TiltEq tilt;
    CompressorFx comp (nullptr, 0);
    CompressorMeterBuffer meter;
    LofiFx lofi;
    ZvOdDist drive;
    tilt.prepare (spec);
    comp.setMeterSink (&meter);
    comp.prepare (spec);
    comp.setCoreScratchBlock (scratchBlock);
    lofi.prepare (spec);
    lofi.setCoreScratchBlock (scratchBlock);
    drive.prepare (spec);
    drive.setCoreScratchBlock (scratchBlock);

    auto buffer = dsptest::makeSine (2, block, 48000.0, 220.0, 0.9f);
    juce::dsp::AudioBlock<float> audio (buffer);

    // Counting starts only now, so whatever the constructors, prepare() and the test signal
    // allocate is left out.
    alloccount::start();
    for (int i = 0; i < 400; ++i)
    {
        // Settings that keep moving, so every glide and coefficient update runs.
        const float v = (float) (i % 50) / 49.0f;
        // v climbs from 0 to 1 over 50 rounds and then jumps back, eight times in 400 rounds.
        tilt.setParameters (v, 1.0f - v, v);
        CompressorSettings cs;
        cs.threshold = 0.3f + 0.5f * v;
        cs.ratio = v;
        cs.attack = v;
        cs.release = 1.0f - v;
        cs.autoMakeUp = (i & 1) != 0;
        cs.mix = v;
        comp.setParameters (cs);
        LofiSettings ls;
        ls.type = i % 4;
        ls.highPass = v;
        ls.lowPass = 1.0f - v;
        ls.bitDepth = v;
        ls.rate = 1.0f - v;
        ls.mix = v;
        lofi.setParameters (ls);
        DriveSettings ds;
        ds.type = i % 3;
        ds.amount = v;
        ds.mix = 1.0f - v;
        drive.setParameters (ds);

        juce::dsp::ProcessContextReplacing<float> ctx (audio);
        tilt.process (ctx);
        comp.process (ctx);
        lofi.process (ctx);
        drive.process (ctx);
    }
    // Stopped before the expectations, whose own allocations would otherwise be counted.
    const auto count = alloccount::stop();

    EXPECT_EQ (count, 0u);
    EXPECT_TRUE (dsptest::allFinite (buffer));
}

} // namespace test_no_allocation_in_process
