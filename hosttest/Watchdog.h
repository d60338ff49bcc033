#pragma once

// An audio-thread watchdog for the host program. It counts, on threads that are being watched,
// what a real-time thread must not do:
//   - heap allocations and frees: the program defines malloc, free and their relatives itself
//     (exported, so the loaded plug-in's calls and libstdc++'s operator new land here) and
//     forwards them to glibc's allocator;
//   - lock waits: pthread_mutex_lock and the other blocking waits are defined here too; on a
//     watched thread a lock is tried first, and only a lock that would block counts;
//   - system calls: a thread that asks for it gets a seccomp filter of its own that traps every
//     system call not made from the watchdog's own syscall instruction; the SIGSYS handler
//     counts the call when the thread is being watched and then makes it for the thread, so
//     the thread keeps working. Calls served by the vDSO (clock_gettime) are no system calls.
// The first few events of each kind keep a backtrace, printed by report(). Page faults are no
// events of their own: threadFaults() reads a thread's counts, for a caller to compare around
// the code it watches.
//
// One kind of wait is JUCE's own and is counted apart (see recogniseParameterNotification):
// JUCE notifies a parameter's listeners under that parameter's lock, on whichever thread sets
// it. A VST3 host sets parameters through the plug-in's edit controller on its message thread
// too, and while the transport is stopped JUCE's VST3 wrapper hands those to the processor
// there, notifying under the same lock that the audio thread's processing of the host's
// parameter changes takes. So the audio thread can find that lock taken, and as JUCE's locks
// inherit priority, its release of the lock can call the kernel to hand it over. Both sides are
// JUCE's wrapper, not the plug-in's code, and they cannot change without changing JUCE. Such a
// wait, and the system calls of that wait or release, are counted apart only when every frame
// from the plug-in's entry point down to the lock is JUCE's parameter-notification code; a lock
// reached through any function of the plug-in's own (a listener, its processBlock) still counts.
// The release is told apart by the lock, as it was recognised when taken: the notification
// releases it through tail calls, which leave none of its frames on the stack by then.

#include <cstdint>
#include <string>

namespace zhost::watchdog
{

struct Counts
{
    std::uint64_t allocations = 0;
    std::uint64_t frees = 0;
    std::uint64_t lockWaits = 0;
    std::uint64_t systemCalls = 0;

    // Inside JUCE's parameter notification: reported, not the plug-in's.
    std::uint64_t notificationLockWaits = 0;
    std::uint64_t notificationSystemCalls = 0;

    /** What the plug-in did. */
    std::uint64_t total() const { return allocations + frees + lockWaits + systemCalls; }
};

/** Page faults of one thread: minor (served from memory: a first touch of a page, a page
    mapped again) and major (a page read from disk). */
struct Faults
{
    std::uint64_t minor = 0;
    std::uint64_t major = 0;
};

/** The calling thread's page faults so far (getrusage with RUSAGE_THREAD), made from the
    watchdog's own syscall instruction: on a trapped thread it counts as no system call and may
    be called between watched stretches without a signal. */
Faults threadFaults() noexcept;

/** Installs the SIGSYS handler and loads what a backtrace needs. Call once on the main thread
    before any thread is watched; later calls do nothing. */
void initialise();

/** Gives the calling thread (only it, and threads it creates later) the system-call trap.
    Returns false with `error` filled when the kernel refuses it. */
bool trapSystemCalls (std::string& error);

/** Finds JUCE's parameter-notification functions in the symbol tables of the loaded objects
    whose path begins with `pluginPath` (the plug-in's file or bundle), with nm. Call on the main
    thread while no thread is watched, after the plug-in is loaded and again whenever it may have
    been loaded anew; each call replaces what an earlier one found. Returns false with `error`
    filled when no such object is loaded or its symbol table does not name them. */
bool recogniseParameterNotification (const std::string& pluginPath, std::string& error);

/** Forgets what recogniseParameterNotification() found (before the plug-in may be unloaded). */
void forgetParameterNotification() noexcept;

/** Starts and stops counting on the calling thread. */
void startWatching() noexcept;
void stopWatching() noexcept;

/** Clears the counts and the kept backtraces. Call while no thread is being watched. */
void reset();

Counts counts();

/** The kept events, one line each and a symbolised backtrace under it (file and offset for
    frames without an exported symbol, for addr2line); those inside JUCE's parameter
    notification last, under a heading of their own. Empty if nothing was counted. */
std::string report();

/** Counts on the calling thread for the lifetime of the object. */
struct ScopedWatch
{
    ScopedWatch() noexcept { startWatching(); }
    ~ScopedWatch() { stopWatching(); }

    ScopedWatch (const ScopedWatch&) = delete;
    ScopedWatch& operator= (const ScopedWatch&) = delete;
};

} // namespace zhost::watchdog
