#include "Watchdog.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <execinfo.h>
#include <link.h>
#include <malloc.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <semaphore.h>
#include <signal.h>
#include <spawn.h>
#include <stddef.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
#include <optional>
#include <vector>
#include <cstdlib>
#include <cstdio>
#include <cstring>

#if ! defined(__x86_64__) || ! defined(__linux__)
#error "the watchdog's system-call trap is written for x86-64 Linux"
#endif

// glibc's own allocator entry points: the definitions below forward to them.
extern "C"
{
    void* __libc_malloc (size_t);
    void __libc_free (void*);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void* __libc_valloc (size_t);
    void* __libc_pvalloc (size_t);

    // The one instruction from which the trapped thread's system calls pass the filter:
    // long watchdogSyscall (long number, long a1, ..., long a6).
    long zhostWatchdogSyscall (long, long, long, long, long, long, long);

    // glibc's unlock under its second exported name: bound by the linker, so it needs no look-up
    // and works before start-up has resolved anything.
    int zhostRealMutexUnlock (pthread_mutex_t*);
    __asm__(".symver zhostRealMutexUnlock, __pthread_mutex_unlock@GLIBC_2.2.5");
    extern const char zhostWatchdogSyscallStart[];
    extern const char zhostWatchdogSyscallEnd[];
}

asm(R"(
    .text
    .globl zhostWatchdogSyscall
    .globl zhostWatchdogSyscallStart
    .globl zhostWatchdogSyscallEnd
    .type zhostWatchdogSyscall, @function
zhostWatchdogSyscall:
zhostWatchdogSyscallStart:
    movq %rdi, %rax
    movq %rsi, %rdi
    movq %rdx, %rsi
    movq %rcx, %rdx
    movq %r8, %r10
    movq %r9, %r8
    movq 8(%rsp), %r9
    syscall
zhostWatchdogSyscallEnd:
    ret
    .size zhostWatchdogSyscall, . - zhostWatchdogSyscall
)");

namespace zhost::watchdog
{
namespace
{
    enum Kind
    {
        allocation,
        release,
        lockWait,
        systemCall,
        notificationLockWait,
        notificationSystemCall, // inside JUCE's parameter notification
        numKinds
    };

    constexpr int keptPerKind = 8;
    constexpr int maxFrames = 40;

    struct KeptEvent
    {
        long detail; // bytes, system-call number, or which wait
        int depth;
        void* frames[maxFrames];
        std::atomic<bool> ready;
    };

    std::atomic<std::uint64_t> counters[numKinds];
    std::atomic<int> keptCount[numKinds];
    KeptEvent kept[numKinds][keptPerKind];

    // Thread state read inside malloc and the signal handler: static TLS, no allocation.
    thread_local bool watched __attribute__ ((tls_model ("initial-exec"))) = false;
    thread_local bool inHook __attribute__ ((tls_model ("initial-exec"))) = false;

    // While the thread waits for a lock taken inside JUCE's parameter notification.
    thread_local bool inNotification __attribute__ ((tls_model ("initial-exec"))) = false;

    // The lock this thread took last inside JUCE's parameter notification, recognised when it
    // was taken, and whether the thread is releasing it now. The notification releases its lock
    // through a chain of tail calls (setValueNotifyingHost jumps to
    // sendValueChangedMessageToListeners, which jumps to CriticalSection::exit, which jumps to
    // pthread_mutex_unlock), so at the release no notification frame is left on the stack: the
    // return address is the entry point's own. The lock itself tells the release apart.
    thread_local pthread_mutex_t* notificationLock __attribute__ ((tls_model ("initial-exec"))) = nullptr;
    thread_local bool releasingNotificationLock __attribute__ ((tls_model ("initial-exec"))) = false;

    bool takenInsideNotification (const void* caller) noexcept;

    std::atomic<bool> initialised { false };

    enum WaitKind : long
    {
        mutexWait,
        rwlockWait,
        semaphoreWait,
        conditionWait
    };

    void note (Kind kind, long detail) noexcept
    {
        if (! watched || inHook)
            return;

        inHook = true;

        if (inNotification && kind == lockWait)
            kind = notificationLockWait;

        if (kind == systemCall && (inNotification || releasingNotificationLock))
            kind = notificationSystemCall;

        counters[kind].fetch_add (1, std::memory_order_relaxed);
        const int slot = keptCount[kind].fetch_add (1, std::memory_order_relaxed);

        if (slot < keptPerKind)
        {
            auto& e = kept[kind][slot];
            e.detail = detail;
            e.depth = ::backtrace (e.frames, maxFrames);
            e.ready.store (true, std::memory_order_release);
        }

        inHook = false;
    }

    //==============================================================================================
    // The real lock functions, resolved before main (and before any thread is watched).
    using MutexFn = int (*) (pthread_mutex_t*);
    using RwFn = int (*) (pthread_rwlock_t*);
    using SemFn = int (*) (sem_t*);
    using SemTimedFn = int (*) (sem_t*, const struct timespec*);
    using CondWaitFn = int (*) (pthread_cond_t*, pthread_mutex_t*);
    using CondTimedFn = int (*) (pthread_cond_t*, pthread_mutex_t*, const struct timespec*);
    using CondClockFn = int (*) (pthread_cond_t*, pthread_mutex_t*, clockid_t, const struct timespec*);

    struct RealFunctions
    {
        MutexFn mutexLock = nullptr;
        RwFn rdlock = nullptr, wrlock = nullptr;
        SemFn semWait = nullptr;
        SemTimedFn semTimedWait = nullptr;
        CondWaitFn condWait = nullptr;
        CondTimedFn condTimedWait = nullptr;
        CondClockFn condClockWait = nullptr;
    };

    RealFunctions real;

    template <typename Fn>
    Fn resolve (const char* name, const char* version)
    {
        void* f = version != nullptr ? dlvsym (RTLD_NEXT, name, version) : nullptr;

        if (f == nullptr)
            f = dlsym (RTLD_NEXT, name);

        if (f == nullptr)
        {
            std::fprintf (stderr, "watchdog: cannot resolve %s\n", name);
            std::abort();
        }

        return reinterpret_cast<Fn> (f);
    }

    __attribute__ ((constructor (101))) void resolveRealFunctions()
    {
        RealFunctions r;
        r.mutexLock = resolve<MutexFn> ("pthread_mutex_lock", "GLIBC_2.2.5");
        r.rdlock = resolve<RwFn> ("pthread_rwlock_rdlock", "GLIBC_2.2.5");
        r.wrlock = resolve<RwFn> ("pthread_rwlock_wrlock", "GLIBC_2.2.5");
        r.semWait = resolve<SemFn> ("sem_wait", "GLIBC_2.34");
        r.semTimedWait = resolve<SemTimedFn> ("sem_timedwait", "GLIBC_2.34");
        r.condWait = resolve<CondWaitFn> ("pthread_cond_wait", "GLIBC_2.3.2");
        r.condTimedWait = resolve<CondTimedFn> ("pthread_cond_timedwait", "GLIBC_2.3.2");
        r.condClockWait = resolve<CondClockFn> ("pthread_cond_clockwait", "GLIBC_2.34");
        real = r;
    }

    bool watchedHere() noexcept
    {
        return watched && ! inHook;
    }

    /** For a wait that a library's constructor makes before the program's own constructors ran. */
    void ensureResolved()
    {
        if (real.condWait == nullptr)
            resolveRealFunctions();
    }

    //==============================================================================================
    // Where JUCE's parameter notification lies in the plug-in, found by
    // recogniseParameterNotification(). Written while no thread is watched, read by the
    // watched threads.
    enum Role
    {
        lockFunction = 1, // takes the lock for its caller
        notifies = 2,     // notifies the parameter's listeners under the parameter's lock
        passes = 4,       // on the way from the entry point to the notification
        entryPoint = 8    // a host calls it
    };

    struct NotificationFunction
    {
        const char* name; // as nm -C names it, without the parameter list
        int roles;
    };

    // The audio thread's way from VST3's process() to the lock: its processing of the host's
    // parameter changes. Functions the compiler inlined are simply not in the symbol table.
    constexpr NotificationFunction notificationFunctions[] = {
        { "juce::CriticalSection::enter", lockFunction },
        { "juce::AudioProcessorParameter::sendValueChangedMessageToListeners", notifies },
        { "juce::AudioProcessorParameter::setValueNotifyingHost", passes },
        { "juce::setValueAndNotifyIfChanged", passes },
        { "juce::JuceVST3Component::processParameterChanges", passes },
        { "juce::JuceVST3Component::process", entryPoint },
    };

    struct AddressRange
    {
        std::uintptr_t start = 0, end = 0;
        int roles = 0;

        bool contains (const void* a) const noexcept
        {
            const auto p = reinterpret_cast<std::uintptr_t> (a);
            return p >= start && p < end;
        }
    };

    constexpr int maxFunctionRanges = 64, maxObjects = 4;
    AddressRange functionRanges[maxFunctionRanges];
    AddressRange objectRanges[maxObjects];
    std::atomic<int> numFunctionRanges { 0 }, numObjectRanges { 0 };

    int rolesAt (const void* address) noexcept
    {
        int roles = 0;
        const int n = numFunctionRanges.load (std::memory_order_acquire);

        for (int i = 0; i < n; ++i)
            if (functionRanges[i].contains (address))
                roles |= functionRanges[i].roles;

        return roles;
    }

    bool inRecognisedObject (const void* address) noexcept
    {
        const int n = numObjectRanges.load (std::memory_order_acquire);

        for (int i = 0; i < n; ++i)
            if (objectRanges[i].contains (address))
                return true;

        return false;
    }

    /** Whether the lock that `caller` (the return address of pthread_mutex_lock) is about to take
        is taken inside JUCE's parameter notification: from the caller outwards every frame up to
        the first one outside the plug-in is the lock function (innermost only), the notifying
        function, the functions on the way, and at last the entry point that the host called. */
    bool takenInsideNotification (const void* caller) noexcept
    {
        // Cheap first: nearly every lock is taken from anywhere else.
        if ((rolesAt (caller) & (lockFunction | notifies)) == 0)
            return false;

        void* frames[maxFrames];
        const bool wasInHook = inHook;
        inHook = true;
        const int depth = ::backtrace (frames, maxFrames);
        inHook = wasInHook;

        int i = 0;

        while (i < depth && frames[i] != caller)
            ++i;

        if (i < depth && (rolesAt (frames[i]) & lockFunction) != 0)
            ++i;

        if (i >= depth || (rolesAt (frames[i]) & notifies) == 0)
            return false;

        for (++i; i < depth && (rolesAt (frames[i]) & passes) != 0; ++i)
        {}

        return i + 1 < depth && (rolesAt (frames[i]) & entryPoint) != 0 && ! inRecognisedObject (frames[i + 1]);
    }

    //==============================================================================================
    // The system-call trap.
    void onTrappedSystemCall (int, siginfo_t* info, void* context)
    {
        constexpr int fromSeccomp = 1; // si_code SYS_SECCOMP

        if (info->si_code != fromSeccomp)
            return;

        const int savedErrno = errno;
        auto* uc = static_cast<ucontext_t*> (context);
        auto* regs = uc->uc_mcontext.gregs;
        const long number = info->si_syscall;

        note (systemCall, number);

        long result;

        switch (number)
        {
            case SYS_rt_sigprocmask:
            {
                // The mask in force after this handler is the one in the context: change that.
                // SIGSYS stays open, or the next trapped call would end the process.
                const int how = (int) regs[REG_RDI];
                const auto* set = reinterpret_cast<const std::uint64_t*> (regs[REG_RSI]);
                auto* oldSet = reinterpret_cast<std::uint64_t*> (regs[REG_RDX]);
                std::uint64_t mask;
                std::memcpy (&mask, &uc->uc_sigmask, sizeof (mask));
                result = 0;

                if (regs[REG_R10] != (greg_t) sizeof (mask))
                {
                    result = -EINVAL;
                    break;
                }

                if (oldSet != nullptr)
                    *oldSet = mask;

                if (set != nullptr)
                {
                    if (how == SIG_BLOCK)
                        mask |= *set;
                    else if (how == SIG_UNBLOCK)
                        mask &= ~*set;
                    else if (how == SIG_SETMASK)
                        mask = *set;
                    else
                        result = -EINVAL;

                    mask &= ~(std::uint64_t (1) << (SIGSYS - 1));
                    std::memcpy (&uc->uc_sigmask, &mask, sizeof (mask));
                }
                break;
            }

            // A new thread would start on the handler's stack: refuse.
            case SYS_clone:
            case SYS_clone3:
            case SYS_vfork: result = -EPERM; break;

            default:
                result =
                    zhostWatchdogSyscall (number, regs[REG_RDI], regs[REG_RSI], regs[REG_RDX], regs[REG_R10], regs[REG_R8], regs[REG_R9]);
                break;
        }

        regs[REG_RAX] = result;
        errno = savedErrno;
    }

    const char* systemCallName (long n)
    {
        switch (n)
        {
            case SYS_read: return "read";
            case SYS_write: return "write";
            case SYS_open: return "open";
            case SYS_openat: return "openat";
            case SYS_close: return "close";
            case SYS_poll: return "poll";
            case SYS_mmap: return "mmap";
            case SYS_mprotect: return "mprotect";
            case SYS_munmap: return "munmap";
            case SYS_brk: return "brk";
            case SYS_madvise: return "madvise";
            case SYS_ioctl: return "ioctl";
            case SYS_sched_yield: return "sched_yield";
            case SYS_nanosleep: return "nanosleep";
            case SYS_clock_nanosleep: return "clock_nanosleep";
            case SYS_clock_gettime: return "clock_gettime";
            case SYS_gettimeofday: return "gettimeofday";
            case SYS_futex: return "futex";
            case SYS_getpid: return "getpid";
            case SYS_gettid: return "gettid";
            case SYS_getrandom: return "getrandom";
            case SYS_rt_sigprocmask: return "rt_sigprocmask";
            case SYS_clone: return "clone";
            case SYS_clone3: return "clone3";
            default: return "?";
        }
    }

    std::string describe (int kind, long detail)
    {
        if (kind == notificationLockWait)
            return describe (lockWait, detail);

        if (kind == notificationSystemCall)
            return describe (systemCall, detail);

        char text[96];

        switch (kind)
        {
            case allocation: std::snprintf (text, sizeof (text), "allocation of %ld bytes", detail); break;
            case release: std::snprintf (text, sizeof (text), "free"); break;
            case lockWait:
            {
                static const char* const names[] = { "mutex", "read/write lock", "semaphore", "condition variable" };
                std::snprintf (text, sizeof (text), "wait on a %s", names[detail >= 0 && detail < 4 ? detail : 0]);
                break;
            }
            default: std::snprintf (text, sizeof (text), "system call %ld (%s)", detail, systemCallName (detail)); break;
        }

        return text;
    }

    struct Frame
    {
        std::string file;         // empty when dladdr knows no object for the address
        unsigned long offset = 0; // of the calling instruction within the file
        std::string name;
    };

    Frame locate (void* address)
    {
        Frame frame;
        Dl_info info {};

        if (dladdr (address, &info) == 0 || info.dli_fname == nullptr)
        {
            char text[32];
            std::snprintf (text, sizeof (text), "%p", address);
            frame.name = text;
            return frame;
        }

        frame.file = info.dli_fname;
        frame.offset = (unsigned long) ((const char*) address - (const char*) info.dli_fbase - 1);

        if (info.dli_sname != nullptr)
        {
            int status = 0;
            char* demangled = abi::__cxa_demangle (info.dli_sname, nullptr, nullptr, &status);
            frame.name = status == 0 && demangled != nullptr ? demangled : info.dli_sname;
            std::free (demangled);
        }

        return frame;
    }

    /** Names the frames that no exported symbol names, from the files' own symbol tables and
        line tables, with addr2line (run directly, no shell); leaves them as they are without it. */
    /** Runs a tool and returns what it wrote to its standard output, empty if it cannot run.
        Spawned without fork(): a fork would mark every private page of this process copy-on-write,
        and the audio thread's next write to each page it did not write since would fault. */
    std::optional<std::string> outputOf (const std::vector<std::string>& command)
    {
        std::vector<char*> argv;

        for (const auto& a : command)
            argv.push_back (const_cast<char*> (a.c_str()));

        argv.push_back (nullptr);
        int fds[2];

        if (pipe2 (fds, O_CLOEXEC) != 0)
            return std::nullopt;

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int spawned = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy (&actions);
        ::close (fds[1]);

        std::string output;
        char buffer[4096];
        ssize_t n;

        while (spawned == 0 && ((n = ::read (fds[0], buffer, sizeof (buffer))) > 0 || (n < 0 && errno == EINTR)))
            if (n > 0)
                output.append (buffer, (size_t) n);

        ::close (fds[0]);
        int status = 0;

        if (spawned != 0 || waitpid (pid, &status, 0) != pid || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
            return std::nullopt;

        return output;
    }

    void nameFromSymbolTables (std::vector<Frame*>& frames)
    {
        std::map<std::string, std::vector<Frame*>> byFile;

        for (auto* f : frames)
            if (! f->file.empty())
                byFile[f->file].push_back (f);

        for (auto& [file, list] : byFile)
        {
            std::vector<std::string> command { "addr2line", "-f", "-C", "-e", file };

            for (auto* f : list)
                command.push_back ("0x" + juce::String::toHexString ((juce::int64) f->offset).toStdString());

            const auto output = outputOf (command);

            if (! output)
                return;

            const auto lines = juce::StringArray::fromLines (juce::String (*output));

            for (size_t i = 0; i < list.size() && (int) (2 * i + 1) < lines.size(); ++i)
            {
                const auto function = lines[(int) (2 * i)];
                const auto where = lines[(int) (2 * i + 1)];

                if (function != "??")
                    list[i]->name = function.toStdString() + (where.startsWith ("??") ? "" : "  " + where.toStdString());
            }
        }
    }
}

//==================================================================================================
void initialise()
{
    if (initialised.exchange (true))
        return;

    // backtrace() loads the unwinder on its first call, which allocates: do it now.
    void* frames[4];
    ::backtrace (frames, 4);

    struct sigaction action
    {};
    action.sa_sigaction = onTrappedSystemCall;
    action.sa_flags = SA_SIGINFO;
    sigemptyset (&action.sa_mask);
    sigaction (SIGSYS, &action, nullptr);
}

bool trapSystemCalls (std::string& error)
{
    if (! initialised.load())
    {
        error = "the watchdog is not initialised";
        return false;
    }

    const auto start = reinterpret_cast<std::uint64_t> (zhostWatchdogSyscallStart);
    const auto end = reinterpret_cast<std::uint64_t> (zhostWatchdogSyscallEnd);

    if ((start >> 32) != (end >> 32))
    {
        error = "the syscall instruction straddles a 4 GiB boundary";
        return false;
    }

    const auto high = (std::uint32_t) (start >> 32);
    const auto low = (std::uint32_t) start, lowEnd = (std::uint32_t) end;
    constexpr auto ipLow = offsetof (seccomp_data, instruction_pointer);
    constexpr auto ipHigh = ipLow + sizeof (std::uint32_t);

    // The reported instruction pointer is the one after the syscall instruction; anything
    // within the trampoline passes, and so does rt_sigreturn (the handler's own way back).
    sock_filter program[] = {
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, arch)),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, offsetof (seccomp_data, nr)),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, SYS_rt_sigreturn, 5, 0),
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, ipHigh),
        BPF_JUMP (BPF_JMP | BPF_JEQ | BPF_K, high, 0, 4),
        BPF_STMT (BPF_LD | BPF_W | BPF_ABS, ipLow),
        BPF_JUMP (BPF_JMP | BPF_JGE | BPF_K, low, 0, 2),
        BPF_JUMP (BPF_JMP | BPF_JGT | BPF_K, lowEnd, 1, 0),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT (BPF_RET | BPF_K, SECCOMP_RET_TRAP),
    };

    sock_fprog filter { (unsigned short) (sizeof (program) / sizeof (program[0])), program };

    // Without new privileges the filter needs no capability; both apply to this thread only.
    if (prctl (PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
    {
        error = std::string ("PR_SET_NO_NEW_PRIVS: ") + strerror (errno);
        return false;
    }

    // SIGSYS must reach this thread.
    sigset_t sys;
    sigemptyset (&sys);
    sigaddset (&sys, SIGSYS);
    pthread_sigmask (SIG_UNBLOCK, &sys, nullptr);

    if (syscall (SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) != 0)
    {
        error = std::string ("seccomp: ") + strerror (errno);
        return false;
    }

    return true;
}

void forgetParameterNotification() noexcept
{
    numFunctionRanges.store (0, std::memory_order_release);
    numObjectRanges.store (0, std::memory_order_release);
}

bool recogniseParameterNotification (const std::string& pluginPath, std::string& error)
{
    forgetParameterNotification();

    struct Loaded
    {
        std::string file;
        std::uintptr_t base = 0;
        AddressRange extent;
    };

    struct Search
    {
        const std::string& prefix;
        std::vector<Loaded> found;
    } search { pluginPath, {} };

    dl_iterate_phdr (
        [] (dl_phdr_info* info, size_t, void* context)
        {
            auto& into = *static_cast<Search*> (context);
            const std::string name (info->dlpi_name != nullptr ? info->dlpi_name : "");

            if (into.prefix.empty() || name.compare (0, into.prefix.size(), into.prefix) != 0)
                return 0;

            Loaded loaded { name, (std::uintptr_t) info->dlpi_addr, {} };
            loaded.extent.start = UINTPTR_MAX;

            for (int i = 0; i < info->dlpi_phnum; ++i)
            {
                const auto& segment = info->dlpi_phdr[i];

                if (segment.p_type == PT_LOAD)
                {
                    loaded.extent.start = std::min (loaded.extent.start, (std::uintptr_t) (info->dlpi_addr + segment.p_vaddr));
                    loaded.extent.end =
                        std::max (loaded.extent.end, (std::uintptr_t) (info->dlpi_addr + segment.p_vaddr + segment.p_memsz));
                }
            }

            into.found.push_back (loaded);
            return 0;
        },
        &search);

    if (search.found.empty())
    {
        error = "no loaded object under " + pluginPath;
        return false;
    }

    int ranges = 0, objects = 0;
    bool notifierFound = false;

    for (const auto& loaded : search.found)
    {
        if (objects == maxObjects)
            break;

        objectRanges[objects++] = loaded.extent;

        // Defined symbols with their sizes, demangled: "address size type name".
        const auto symbols = outputOf ({ "nm", "--defined-only", "-C", "-S", loaded.file });

        if (! symbols)
        {
            error = "cannot run nm on " + loaded.file;
            return false;
        }

        for (const auto& line : juce::StringArray::fromLines (juce::String (*symbols)))
        {
            const auto fields = juce::StringArray::fromTokens (line.upToFirstOccurrenceOf ("(", false, false), " ", "");

            if (fields.size() != 4 || ! fields[2].containsAnyOf ("tTwW"))
                continue;

            for (const auto& f : notificationFunctions)
            {
                if (fields[3] != f.name || ranges == maxFunctionRanges)
                    continue;

                auto& range = functionRanges[ranges++];
                range.start = loaded.base + (std::uintptr_t) fields[0].getHexValue64();
                range.end = range.start + (std::uintptr_t) fields[1].getHexValue64();
                range.roles = f.roles;
                notifierFound = notifierFound || (f.roles & notifies) != 0;
            }
        }
    }

    numObjectRanges.store (objects, std::memory_order_release);
    numFunctionRanges.store (ranges, std::memory_order_release);

    if (! notifierFound)
    {
        error = "the symbol table of " + search.found.front().file + " does not name JUCE's parameter notification";
        return false;
    }

    return true;
}

Faults threadFaults() noexcept
{
    struct rusage usage
    {};
    Faults f;

    if (zhostWatchdogSyscall (SYS_getrusage, RUSAGE_THREAD, (long) &usage, 0, 0, 0, 0) == 0)
    {
        f.minor = (std::uint64_t) usage.ru_minflt;
        f.major = (std::uint64_t) usage.ru_majflt;
    }

    return f;
}

void startWatching() noexcept
{
    notificationLock = nullptr; // a lock remembered in an earlier watched stretch may be free since
    watched = true;
}
void stopWatching() noexcept
{
    watched = false;
}

void reset()
{
    for (int k = 0; k < numKinds; ++k)
    {
        counters[k].store (0);
        keptCount[k].store (0);

        for (auto& e : kept[k])
            e.ready.store (false);
    }
}

Counts counts()
{
    Counts c;
    c.allocations = counters[allocation].load();
    c.frees = counters[release].load();
    c.lockWaits = counters[lockWait].load();
    c.systemCalls = counters[systemCall].load();
    c.notificationLockWaits = counters[notificationLockWait].load();
    c.notificationSystemCalls = counters[notificationSystemCall].load();
    return c;
}

std::string report()
{
    struct Described
    {
        std::string what;
        std::vector<Frame> frames;
        bool insideNotification = false;
    };

    std::vector<Described> events;

    for (int k = 0; k < numKinds; ++k)
    {
        for (auto& e : kept[k])
        {
            if (! e.ready.load (std::memory_order_acquire))
                continue;

            Described d { describe (k, e.detail), {}, k == notificationLockWait || k == notificationSystemCall };

            for (int f = 0; f < e.depth; ++f)
                d.frames.push_back (locate (e.frames[f]));

            events.push_back (std::move (d));
        }
    }

    std::vector<Frame*> all;

    for (auto& d : events)
        for (auto& f : d.frames)
            all.push_back (&f);

    nameFromSymbolTables (all);
    std::string text;
    bool headed = false;

    for (auto& d : events)
    {
        if (d.insideNotification && ! headed)
        {
            text += "Inside JUCE's parameter notification (not counted as the plug-in's):\n";
            headed = true;
        }

        text += d.what + ":\n";

        for (size_t i = 0; i < d.frames.size(); ++i)
        {
            const auto& f = d.frames[i];
            char offset[32];
            std::snprintf (offset, sizeof (offset), " +0x%lx ", f.offset);
            text += "    #" + std::to_string (i) + " " + (f.file.empty() ? "" : f.file + offset) + f.name + "\n";
        }
    }

    return text;
}

} // namespace zhost::watchdog

//==================================================================================================
// The interposed functions. They are exported from the executable (see CMakeLists.txt), so that
// the dynamic linker binds every library's and plug-in's calls to them.
using zhost::watchdog::note;
using zhost::watchdog::ensureResolved;
using zhost::watchdog::real;

extern "C"
{
    void* malloc (size_t size) noexcept
    {
        note (zhost::watchdog::allocation, (long) size);
        return __libc_malloc (size);
    }

    void free (void* p) noexcept
    {
        if (p != nullptr)
            note (zhost::watchdog::release, 0);

        __libc_free (p);
    }

    void* calloc (size_t n, size_t size) noexcept
    {
        note (zhost::watchdog::allocation, (long) (n * size));
        return __libc_calloc (n, size);
    }

    void* realloc (void* p, size_t size) noexcept
    {
        note (zhost::watchdog::allocation, (long) size);
        return __libc_realloc (p, size);
    }

    void* reallocarray (void* p, size_t n, size_t size) noexcept
    {
        size_t bytes;

        if (__builtin_mul_overflow (n, size, &bytes))
        {
            errno = ENOMEM;
            return nullptr;
        }

        return realloc (p, bytes);
    }

    void* memalign (size_t alignment, size_t size) noexcept
    {
        note (zhost::watchdog::allocation, (long) size);
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size) noexcept
    {
        return memalign (alignment, size);
    }

    int posix_memalign (void** out, size_t alignment, size_t size) noexcept
    {
        if (alignment % sizeof (void*) != 0 || (alignment & (alignment - 1)) != 0 || alignment == 0)
            return EINVAL;

        void* p = memalign (alignment, size);

        if (p == nullptr && size != 0)
            return ENOMEM;

        *out = p;
        return 0;
    }

    void* valloc (size_t size) noexcept
    {
        note (zhost::watchdog::allocation, (long) size);
        return __libc_valloc (size);
    }

    void* pvalloc (size_t size) noexcept
    {
        note (zhost::watchdog::allocation, (long) size);
        return __libc_pvalloc (size);
    }

    //==================================================================================================
    // A lock that is free is taken with a try-lock and is no wait; a lock that would block is.
    int pthread_mutex_lock (pthread_mutex_t* m) noexcept
    {
        using namespace zhost::watchdog;

        if (watchedHere() || real.mutexLock == nullptr)
        {
            const int r = pthread_mutex_trylock (m);
            const void* caller = __builtin_return_address (0);

            if (r != EBUSY)
            {
                // A free lock costs a backtrace only where JUCE's lock function or the notifying
                // function takes it, and only to remember whether its release is the notification's.
                if (r == 0 && real.mutexLock != nullptr && (rolesAt (caller) & (lockFunction | notifies)) != 0)
                    if (takenInsideNotification (caller))
                        notificationLock = m;
                return r;
            }

            if (real.mutexLock == nullptr) // before start-up resolved it: one thread only
            {
                int again;
                while ((again = pthread_mutex_trylock (m)) == EBUSY)
                    sched_yield();
                return again;
            }

            // The wait, and the system calls it makes, are the notification's if the lock is. Told
            // only now that the lock is taken: the backtrace is for waits, never for the free lock.
            inNotification = takenInsideNotification (caller);
            note (lockWait, mutexWait);
            const int locked = real.mutexLock (m);
            if (inNotification && locked == 0)
                notificationLock = m;
            inNotification = false;
            return locked;
        }

        return real.mutexLock (m);
    }

    // Releasing a lock that another thread waits for calls the kernel to hand it over: for a lock
    // taken inside JUCE's parameter notification, that call is the notification's too.
    int pthread_mutex_unlock (pthread_mutex_t* m) noexcept
    {
        using namespace zhost::watchdog;

        if (m != notificationLock || ! watchedHere())
            return zhostRealMutexUnlock (m);

        notificationLock = nullptr;
        releasingNotificationLock = true;
        const int r = zhostRealMutexUnlock (m);
        releasingNotificationLock = false;
        return r;
    }

    int pthread_rwlock_rdlock (pthread_rwlock_t* l) noexcept
    {
        ensureResolved();

        if (zhost::watchdog::watchedHere())
        {
            if (pthread_rwlock_tryrdlock (l) == 0)
                return 0;

            note (zhost::watchdog::lockWait, zhost::watchdog::rwlockWait);
        }

        return real.rdlock (l);
    }

    int pthread_rwlock_wrlock (pthread_rwlock_t* l) noexcept
    {
        ensureResolved();

        if (zhost::watchdog::watchedHere())
        {
            if (pthread_rwlock_trywrlock (l) == 0)
                return 0;

            note (zhost::watchdog::lockWait, zhost::watchdog::rwlockWait);
        }

        return real.wrlock (l);
    }

    int sem_wait (sem_t* s)
    {
        ensureResolved();

        if (zhost::watchdog::watchedHere())
        {
            if (sem_trywait (s) == 0)
                return 0;

            note (zhost::watchdog::lockWait, zhost::watchdog::semaphoreWait);
        }

        return real.semWait (s);
    }

    int sem_timedwait (sem_t* s, const struct timespec* until)
    {
        ensureResolved();

        if (zhost::watchdog::watchedHere())
        {
            if (sem_trywait (s) == 0)
                return 0;

            note (zhost::watchdog::lockWait, zhost::watchdog::semaphoreWait);
        }

        return real.semTimedWait (s, until);
    }

    // A condition wait always blocks.
    int pthread_cond_wait (pthread_cond_t* c, pthread_mutex_t* m)
    {
        ensureResolved();

        note (zhost::watchdog::lockWait, zhost::watchdog::conditionWait);
        return real.condWait (c, m);
    }

    int pthread_cond_timedwait (pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* until)
    {
        ensureResolved();

        note (zhost::watchdog::lockWait, zhost::watchdog::conditionWait);
        return real.condTimedWait (c, m, until);
    }

    int pthread_cond_clockwait (pthread_cond_t* c, pthread_mutex_t* m, clockid_t clock, const struct timespec* until)
    {
        ensureResolved();

        note (zhost::watchdog::lockWait, zhost::watchdog::conditionWait);
        return real.condClockWait (c, m, clock, until);
    }

} // extern "C"
