#pragma once

// Address space for floats taken whole but made resident in parts: a long delay line can reserve
// room for the longest delay it may ever need while holding in memory only what its present use
// reaches. The system calls behind touch() and release() run off the audio thread; the audio
// thread then reads and writes only what has been touched, and never faults on it.
//   Linux: an anonymous private mapping that reserves no swap; touch() populates the page
//          tables writable (MADV_POPULATE_WRITE, or a write per page where the kernel lacks it),
//          release() drops the pages (MADV_DONTNEED: they read as zeros again).
//   Windows: committed pages, resident on first touch; release() resets them (MEM_RESET), so
//          that the system may take them without writing them out.

#include <cstddef>

class ReservedFloats
{
public:
    ReservedFloats() = default;
    ~ReservedFloats();

    ReservedFloats (const ReservedFloats&) = delete;
    ReservedFloats& operator= (const ReservedFloats&) = delete;

    /** Reserves `count` floats (zeros, none resident), freeing what was reserved before. Returns
        false when the system refuses; the block is then empty. */
    bool reserve (size_t count);

    float* get() const noexcept { return data; }
    size_t size() const noexcept { return count; }

    /** Makes the floats from `from` up to `to` resident without changing any value; the floats
        before `from` in its first page are not written, so another thread may be using them. */
    void touch (size_t from, size_t to) noexcept;

    /** Hands the whole pages between `from` and `to` back to the system (pages that hold floats
        before `from` or from `to` on are kept). What they held is lost: they read as zeros or as
        what they held. No other thread may be using them. */
    void release (size_t from, size_t to) noexcept;

    /** The system's page size in floats. */
    static size_t pageFloats() noexcept;

private:
    void free() noexcept;

    float* data = nullptr;
    size_t count = 0;
    size_t bytes = 0;
};

/** Writes one byte of every page of an allocation with the value it holds, so that its pages
    are resident before the audio thread writes there: a long ring whose write position sweeps
    through fresh pages would otherwise fault on the audio thread once per page. Off the audio
    thread, while no other thread uses the memory. */
void makeResident (void* data, size_t bytes) noexcept;
