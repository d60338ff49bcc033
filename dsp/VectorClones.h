#pragma once

#include <utility>

// The signal path's hot loops, compiled twice on x86-64: for the baseline (SSE2) and for AVX2,
// one of the two picked by the processor the plug-in runs on. A hot function hands its body and
// its arguments over:
//
//     void Stage::run (float* xIn, int nIn) noexcept
//     {
//         zvVectorCloned ([this] (float* x, int n) ZV_LAMBDA_ALWAYS_INLINE { ...the body... }, xIn, nIn);
//     }
//
// The body is inlined into two instances of a small template, one compiled for AVX2, so that it
// and what it inlines are compiled for both; the choice is one test of a flag set once.
// AVX2 alone, without FMA: each lane of each vector still does the IEEE single-precision
// operations of the code in its order (no operation is fused, none reordered), so both versions
// give the same bits; the wider vectors and three-operand forms take fewer instructions for the
// same work. Elsewhere (32-bit builds, other processors, other compilers) the body runs as it
// is. ZELMO_NO_VECTOR_CLONES keeps the baseline alone everywhere.

#if defined(__GNUC__) || defined(__clang__)
#define ZV_ALWAYS_INLINE inline __attribute__ ((always_inline))
#define ZV_LAMBDA_ALWAYS_INLINE __attribute__ ((always_inline))
#else
#define ZV_ALWAYS_INLINE inline
#define ZV_LAMBDA_ALWAYS_INLINE
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && ! defined(ZELMO_NO_VECTOR_CLONES)
#define ZV_HAS_VECTOR_CLONES 1
#else
#define ZV_HAS_VECTOR_CLONES 0
#endif

namespace vector_clones
{
#if ZV_HAS_VECTOR_CLONES
/** Whether the processor and the system run AVX2: found when the library is loaded (before any
    audio thread can ask), a plain read afterwards. */
inline const bool hasAvx2 = []
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") != 0;
}();

template <typename Body, typename... Args>
__attribute__ ((target ("avx2"))) decltype (auto) runAvx2 (Body& body, Args&&... args)
{
    return body (std::forward<Args> (args)...);
}
#else
inline const bool hasAvx2 = false;
#endif

/** Whether the AVX2 versions run: hasAvx2, unless a test asks for the baseline (set while no
    audio thread runs). */
inline bool useAvx2 = hasAvx2;

/** What a body given to zvVectorClonedTagged is compiled for, as its first argument: a body can
    pick wider vectors, or instructions that only AVX2 processors have (inline assembly, or a call
    to a function compiled for AVX2 that does a whole run), under `if constexpr (Tag::avx2)`. */
struct Baseline
{
    static constexpr bool avx2 = false;
};
struct Avx2
{
    static constexpr bool avx2 = true;
};

template <typename Body, typename... Args>
decltype (auto) runBaseline (Body& body, Args&&... args)
{
    return body (std::forward<Args> (args)...);
}
}

/** body (args...) (a lambda marked ZV_LAMBDA_ALWAYS_INLINE), compiled for the processor at hand.
    The arguments come in as the lambda's own parameters: a body that read the enclosing
    function's parameters through a capture by reference would reload them at every use (its
    stores may alias them), where a parameter stays in a register. */
template <typename Body, typename... Args>
ZV_ALWAYS_INLINE decltype (auto) zvVectorCloned (Body&& body, Args&&... args)
{
#if ZV_HAS_VECTOR_CLONES
    if (vector_clones::useAvx2)
        return vector_clones::runAvx2 (body, std::forward<Args> (args)...);
#endif
    return vector_clones::runBaseline (body, std::forward<Args> (args)...);
}

/** zvVectorCloned with the version as the body's first argument (vector_clones::Avx2 or
    vector_clones::Baseline), for bodies that differ between the two beyond what the compiler picks
    on its own. Both must still give the same bits. */
template <typename Body, typename... Args>
ZV_ALWAYS_INLINE decltype (auto) zvVectorClonedTagged (Body&& body, Args&&... args)
{
#if ZV_HAS_VECTOR_CLONES
    if (vector_clones::useAvx2)
        return vector_clones::runAvx2 (body, vector_clones::Avx2 {}, std::forward<Args> (args)...);
#endif
    return vector_clones::runBaseline (body, vector_clones::Baseline {}, std::forward<Args> (args)...);
}
