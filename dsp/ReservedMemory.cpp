/*
 * Maps blocks of floats straight from the operating system and moves parts of them in and out of
 * physical memory. reserve() sets the pointer, the float count and the mapped byte length
 * together; touch() and release() clamp their ranges to that count and turn float indices into
 * page boundaries. None of them locks, so the caller must keep reserve() and destruction apart
 * from other use of the block.
 */
#include "dsp/ReservedMemory.h"

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <atomic>

namespace
{
size_t pageBytes() noexcept
{
#if JUCE_WINDOWS
    SYSTEM_INFO info {};
    GetSystemInfo (&info);
    return (size_t) juce::jmax ((DWORD) 4096, info.dwPageSize);
#else
    const auto page = sysconf (_SC_PAGESIZE);
    return page > 0 ? (size_t) page : (size_t) 4096;
#endif
}
}

ReservedFloats::~ReservedFloats()
{
    free();
}

size_t ReservedFloats::pageFloats() noexcept
{
    static const size_t floats = pageBytes() / sizeof (float);
    return floats;
}

void ReservedFloats::free() noexcept
{
    if (data != nullptr)
    {
#if JUCE_WINDOWS
        VirtualFree (data, 0, MEM_RELEASE);
#else
        munmap (data, bytes);
#endif
    }

    data = nullptr;
    count = bytes = 0;
}

bool ReservedFloats::reserve (size_t newCount)
{
    free();
    if (newCount == 0)
        return true;

    const auto page = pageBytes();
    // Rounded up to whole pages: with 4096-byte pages, 1025 floats need 4100 bytes and get 8192.
    const auto wanted = (newCount * sizeof (float) + page - 1) / page * page;

#if JUCE_WINDOWS
    void* p = VirtualAlloc (nullptr, wanted, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (p == nullptr)
        return false;
#else
    void* p = mmap (nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return false;
#endif

    data = static_cast<float*> (p);
    count = newCount;
    bytes = wanted;
    return true;
}

void ReservedFloats::touch (size_t from, size_t to) noexcept
{
    to = juce::jmin (to, count);
    if (data == nullptr || from >= to)
        return;

    const auto perPage = pageFloats();

#if ! JUCE_WINDOWS && defined(MADV_POPULATE_WRITE)
    // Whole pages from the one that holds `from`: populating changes no value.
    static std::atomic<bool> populates { true };
    if (populates.load (std::memory_order_relaxed))
    {
        const auto first = from / perPage * perPage;
        const auto last = (to + perPage - 1) / perPage * perPage;
        if (madvise (data + first, (last - first) * sizeof (float), MADV_POPULATE_WRITE) == 0)
            return;
        populates.store (false, std::memory_order_relaxed); // an older kernel: write instead
    }
#endif

    // A write of the value a float holds, to one float of each page at or after `from`.
    for (auto i = from; i < to; i = (i / perPage + 1) * perPage)
    {
        // volatile keeps the compiler from dropping a store of the value just read. With 1024
        // floats a page, touch (1000, 3000) writes floats 1000, 1024 and 2048.
        auto* f = reinterpret_cast<volatile float*> (data + i);
        *f = *f;
    }
}

void ReservedFloats::release (size_t from, size_t to) noexcept
{
    to = juce::jmin (to, count);
    if (data == nullptr || from >= to)
        return;

    const auto perPage = pageFloats();
    const auto first = (from + perPage - 1) / perPage * perPage;
    // A range that ends at count also takes the padding of the last page, which holds no floats.
    // With 1024 floats a page and a count of 2500, release (1000, 2500) drops 1024 up to 3072,
    // while release (1000, 2000) drops nothing.
    const auto last = to == count ? (bytes / sizeof (float)) : to / perPage * perPage;
    if (first >= last)
        return;

#if JUCE_WINDOWS
    VirtualAlloc (data + first, (last - first) * sizeof (float), MEM_RESET, PAGE_READWRITE);
#else
    madvise (data + first, (last - first) * sizeof (float), MADV_DONTNEED);
#endif
}

void makeResident (void* data, size_t bytes) noexcept
{
    auto* p = static_cast<volatile unsigned char*> (data);
    const auto page = pageBytes();
    for (size_t i = 0; p != nullptr && i < bytes; i += page)
        p[i] = p[i];
    // The block need not start on a page boundary, so the strides can miss its last page; the last
    // byte covers it.
    if (p != nullptr && bytes > 0)
        p[bytes - 1] = p[bytes - 1];
}
