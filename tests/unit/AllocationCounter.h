#pragma once

#include <cstddef>

// Counts the heap allocations the calling thread makes between start() and stop(). The counting
// operator new lives in test_no_allocation_in_process.cpp (there can be one per test binary).
namespace alloccount
{
void start() noexcept;
std::size_t stop() noexcept;
}
