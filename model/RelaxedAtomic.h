#pragma once

// Field types of the real-time records, which the audio thread reads while the message thread
// and host threads write them (and the other way round for the fields the audio thread owns).
//
// - RelaxedAtomic<T>: a field that stands alone. Every load and store is one relaxed atomic
//   access, which on the targets here is the plain move it replaces, so readers see a whole
//   value and the accesses are free of data races. It reads and assigns like a T and copies by
//   value, so records built of it stay copyable.
// - HandOver<T>: fields that belong together (a step's slice start and end with its values and
//   slot, a chain's stage order). Two copies: the writer fills the copy readers are not using
//   and then publishes it, so a reader always takes a whole copy without waiting, even while a
//   writer is suspended half-way through.

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <type_traits>

template <typename T>
class RelaxedAtomic
{
public:
    static_assert (std::atomic<T>::is_always_lock_free, "a record field must be lock-free");

    constexpr RelaxedAtomic() noexcept : value (T {}) {}
    constexpr RelaxedAtomic (T initial) noexcept : value (initial) {}
    RelaxedAtomic (const RelaxedAtomic& other) noexcept : value (other.get()) {}

    RelaxedAtomic& operator= (const RelaxedAtomic& other) noexcept
    {
        set (other.get());
        return *this;
    }
    RelaxedAtomic& operator= (T newValue) noexcept
    {
        set (newValue);
        return *this;
    }

    operator T() const noexcept { return get(); }

    T get() const noexcept { return value.load (std::memory_order_relaxed); }
    void set (T newValue) noexcept { value.store (newValue, std::memory_order_relaxed); }

    // Read-modify-write for a field with one writer: a load and a store, not one atomic step.
    RelaxedAtomic& operator+= (T delta) noexcept
    {
        set (static_cast<T> (get() + delta));
        return *this;
    }
    RelaxedAtomic& operator-= (T delta) noexcept
    {
        set (static_cast<T> (get() - delta));
        return *this;
    }
    RelaxedAtomic& operator++() noexcept { return *this += T (1); }
    RelaxedAtomic& operator--() noexcept { return *this -= T (1); }
    T operator++ (int) noexcept
    {
        const auto old = get();
        set (static_cast<T> (old + 1));
        return old;
    }
    T operator-- (int) noexcept
    {
        const auto old = get();
        set (static_cast<T> (old - 1));
        return old;
    }

private:
    std::atomic<T> value;
};

// JUCE's clamps deduce one type from all their arguments; these take a field as its value.
namespace juce
{
template <typename T>
T jlimit (T low, T high, const RelaxedAtomic<T>& v) noexcept
{
    return jlimit (low, high, v.get());
}

template <typename T>
T jmax (T a, const RelaxedAtomic<T>& b) noexcept
{
    return jmax (a, b.get());
}
template <typename T>
T jmax (const RelaxedAtomic<T>& a, T b) noexcept
{
    return jmax (a.get(), b);
}
template <typename T>
T jmin (T a, const RelaxedAtomic<T>& b) noexcept
{
    return jmin (a, b.get());
}
template <typename T>
T jmin (const RelaxedAtomic<T>& a, T b) noexcept
{
    return jmin (a.get(), b);
}
}

//==================================================================================================
/** A group of fields handed over whole. One writer at a time (the message thread, or a thread
    holding it); any number of readers on any thread. T must be trivially copyable; it is kept as
    relaxed atomic 32-bit words, in two copies: readers take the current copy, the writer fills
    the other one and then makes it current. A reader marks the copy it is on, and the writer
    waits for the readers of a copy to leave it before refilling it, so a reader never waits and
    never sees a copy half written; the wait is a reader's few dozen loads. */
template <typename T>
class HandOver
{
public:
    static_assert (std::is_trivially_copyable_v<T>, "a handed-over group must be trivially copyable");

    HandOver() noexcept : HandOver (T {}) {}
    HandOver (const T& initial) noexcept
    {
        writeCopy (0, initial);
        writeCopy (1, initial);
    }

    HandOver (const HandOver& other) noexcept : HandOver (other.load()) {}
    HandOver& operator= (const HandOver& other) noexcept
    {
        store (other.load());
        return *this;
    }
    HandOver& operator= (const T& newValue) noexcept
    {
        store (newValue);
        return *this;
    }

    operator T() const noexcept { return load(); }

    /** A whole copy; any thread, without waiting or allocating. */
    T load() const noexcept
    {
        auto v = version.load();

        // A read moves to the newer copy when the writer published between taking the version
        // and marking the copy (a window of two instructions). Should that happen again and
        // again, the last copy marked is read all the same.
        for (int attempt = 1;; ++attempt)
        {
            const auto index = v & 1u;
            readers[index].fetch_add (1);
            const auto now = version.load();

            if (now == v || attempt == maxAttempts)
            {
                T result;
                readCopy (index, result);
                readers[index].fetch_sub (1, std::memory_order_release);
                return result;
            }

            readers[index].fetch_sub (1, std::memory_order_relaxed);
            v = now;
        }
    }

    /** Fills the copy readers are not using, then makes it the current one. */
    void store (const T& newValue) noexcept
    {
        const auto v = version.load (std::memory_order_relaxed);
        const auto index = (v + 1u) & 1u;

        while (readers[index].load() != 0)
            std::this_thread::yield();

        writeCopy (index, newValue);
        version.store (v + 1u);
    }

    /** Changes some fields of the current value (the writer's load, change and store). */
    template <typename Change>
    void update (Change&& change) noexcept
    {
        auto value = load();
        change (value);
        store (value);
    }

    /** Writes one field that stands alone (a host parameter) into both copies, from any thread,
        without waiting: readers see it like any single-field change. offset is the field's
        offsetof in T; the field is one aligned 32-bit word. */
    template <typename Field>
    void storeField (std::size_t offset, Field newValue) noexcept
    {
        static_assert (sizeof (Field) == sizeof (Word), "a stand-alone field is one word");
        Word w;
        std::memcpy (&w, &newValue, sizeof (w));
        copies[0][offset / sizeof (Word)].store (w, std::memory_order_relaxed);
        copies[1][offset / sizeof (Word)].store (w, std::memory_order_relaxed);
    }

private:
    using Word = std::uint32_t;
    static constexpr std::size_t numWords = (sizeof (T) + sizeof (Word) - 1) / sizeof (Word);
    static constexpr int maxAttempts = 64;

    void writeCopy (unsigned index, const T& from) noexcept
    {
        Word words[numWords] {};
        std::memcpy (words, &from, sizeof (T));

        for (std::size_t i = 0; i < numWords; ++i)
            copies[index][i].store (words[i], std::memory_order_relaxed);
    }

    void readCopy (unsigned index, T& to) const noexcept
    {
        Word words[numWords];

        for (std::size_t i = 0; i < numWords; ++i)
            words[i] = copies[index][i].load (std::memory_order_relaxed);

        std::memcpy (&to, words, sizeof (T));
    }

    std::atomic<Word> copies[2][numWords];
    std::atomic<unsigned> version { 0 };
    mutable std::atomic<int> readers[2] {};
};
