#pragma once

// tanh and sin four samples at a time, for saturation and wave-shaping curves where the
// library's tanhf and sinf, called per sample, dominated a whole effect's cost.
//
// Every sample goes through the same lane arithmetic, the last ones of a run and a single sample
// included, so the value for an input never depends on where it falls in a block. The AVX2
// versions of the hot loops (dsp/VectorClones.h) run it eight lanes wide: each lane still does the
// same operations in the same order, so the bits are those of the four-lane form. The wide forms
// take and give their vectors by reference, which keeps the vectors out of any function's
// argument registers (whose use for 32-byte vectors differs with AVX).
//
// tanh: small magnitudes take an odd minimax polynomial; larger ones 1 - 2 / (e^(2|x|) + 1) with a
// polynomial exp built on its power of two; beyond 9 the float result is 1. The absolute error
// against std::tanh stays below 2.5e-7 everywhere (a few units in the last place), NaN stays
// NaN and the sign of zero is kept.
//
// sin: the argument is reduced by multiples of pi/4 in three parts, then a sine or cosine
// polynomial of the remainder; the absolute error against std::sin stays below 2.5e-7 up to
// 8192 in magnitude. Beyond that (and for NaN and infinities) the library's sinf is called for
// that sample, so every input still gets a close value.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

namespace vectormath
{

using F4 = float __attribute__ ((vector_size (16)));
using I4 = std::int32_t __attribute__ ((vector_size (16)));
using F8 = float __attribute__ ((vector_size (32)));
using I8 = std::int32_t __attribute__ ((vector_size (32)));

/** The magnitude up to which sin4() reduces its argument accurately. */
constexpr float sinReach = 8192.0f;

namespace detail
{
    template <typename F>
    struct IntLanes;
    template <>
    struct IntLanes<F4>
    {
        using type = I4;
        using wide = std::uint64_t __attribute__ ((vector_size (16)));
    };
    template <>
    struct IntLanes<F8>
    {
        using type = I8;
        using wide = std::uint64_t __attribute__ ((vector_size (32)));
    };
    template <typename F>
    using IntOf = typename IntLanes<F>::type;

    /** Whether any lane of a comparison's result is set, from the wider lanes. */
    template <typename F>
    inline bool anyLaneSet (const IntOf<F>& m) noexcept
    {
        using W = typename IntLanes<F>::wide;
        const auto w = (W) m;
        std::uint64_t all = 0;
        for (size_t k = 0; k < sizeof (W) / sizeof (std::uint64_t); ++k)
            all |= w[k];
        return all != 0;
    }

    template <typename F>
    inline void signAndMagnitude (const F& x, IntOf<F>& signBits, F& magnitude) noexcept
    {
        using I = IntOf<F>;
        const I signMask = I {} + std::numeric_limits<std::int32_t>::min();
        signBits = (I) x & signMask;
        magnitude = (F) ((I) x & ~signMask);
    }
}

inline I4 signOf (F4 x) noexcept
{
    return (I4) x & (I4) F4 { -0.0f, -0.0f, -0.0f, -0.0f };
}
inline F4 magnitudeOf (F4 x) noexcept
{
    return (F4) ((I4) x & ~(I4) F4 { -0.0f, -0.0f, -0.0f, -0.0f });
}

/** x = tanh (x) per lane, four or eight lanes wide. */
template <typename F>
inline void tanhInPlace (F& x) noexcept
{
    using I = detail::IntOf<F>;
    I signBits;
    F a;
    detail::signAndMagnitude (x, signBits, a);

    // |x| < 0.625
    const auto s = x * x;
    auto p = F {} - 5.70498872745e-3f;
    p = p * s + 2.06390887954e-2f;
    p = p * s - 5.37397155531e-2f;
    p = p * s + 1.33314422036e-1f;
    p = p * s - 3.33332819422e-1f;
    const auto small = p * s * x + x;

    // e^(2|x|) for 0.625 <= |x| <= 9: 2|x| = n ln 2 + r, |r| <= ln 2 / 2.
    const auto t = (a < 9.0f ? a : 9.0f) * 2.0f;
    const auto n = __builtin_convertvector(t * 1.44269504088896341f + 0.5f, I); // t > 0: truncation floors
    const auto nf = __builtin_convertvector(n, F);
    auto r = t - nf * 0.693359375f;
    r = r + nf * 2.12194440e-4f;
    const auto r2 = r * r;
    auto q = F {} + 1.9875691500e-4f;
    q = q * r + 1.3981999507e-3f;
    q = q * r + 8.3334519073e-3f;
    q = q * r + 4.1665795894e-2f;
    q = q * r + 1.6666665459e-1f;
    q = q * r + 5.0000001201e-1f;
    const auto e = (q * r2 + r + 1.0f) * (F) ((n + 127) << 23);
    const auto large = 1.0f - 2.0f / (e + 1.0f);

    // NaN fails both comparisons and takes the polynomial, which carries it through. The sign
    // is x's in every branch; setting it again keeps that of a zero.
    const auto useLarge = a >= 0.625f;
    const auto useOne = a > 9.0f;
    const F magnitude = useLarge ? (useOne ? F {} + 1.0f : large) : small;
    x = (F) ((I) magnitude | signBits);
}

/** x = sin (x) per lane for |x| up to sinReach, four or eight lanes wide. */
template <typename F>
inline void sinInPlace (F& x) noexcept
{
    using I = detail::IntOf<F>;
    I signBits;
    F a;
    detail::signAndMagnitude (x, signBits, a);
    const auto inReach = a <= sinReach; // false for NaN too
    const F r0 = inReach ? a : F {};

    // The octant, rounded up to even: 0, 2, 4 or 6 after the wrap; 4 and 6 flip the sign, 2 and
    // 6 take the cosine polynomial.
    auto j = __builtin_convertvector(r0 * 1.27323954473516f, I); // r0 >= 0: truncation floors
    j = (j + 1) & ~1;
    const auto y = __builtin_convertvector(j, F);
    const auto flip = (j & 4) << 29;
    const auto useCosine = (j & 2) != 0;

    const auto r = ((r0 - y * 0.78515625f) - y * 2.4187564849853515625e-4f) - y * 3.77489497744594108e-8f;
    const auto z = r * r;
    auto s = F {} - 1.9515295891e-4f;
    s = s * z + 8.3321608736e-3f;
    s = s * z - 1.6666654611e-1f;
    s = s * z * r + r;
    auto c = F {} + 2.443315711809948e-5f;
    c = c * z - 1.388731625493765e-3f;
    c = c * z + 4.166664568298827e-2f;
    c = c * z * z - 0.5f * z + 1.0f;

    const F magnitude = useCosine ? c : s;
    x = (F) ((I) magnitude ^ signBits ^ flip);
}

inline F4 tanh4 (F4 x) noexcept
{
    tanhInPlace (x);
    return x;
}

inline F4 sin4 (F4 x) noexcept
{
    sinInPlace (x);
    return x;
}

namespace detail
{
    /** out[i] = f (scale * in[i]) in runs of four (of eight first where Tag::avx2); in and out may
        be the same array. f takes its vector by reference and changes it. */
    template <typename Tag, typename Function>
    inline void scaledRun (Tag, const float* in, float scale, float* out, int n, Function f) noexcept
    {
        int i = 0;
        if constexpr (Tag::avx2)
        {
            for (; i + 8 <= n; i += 8)
            {
                F8 v;
                std::memcpy (&v, in + i, sizeof (v));
                v *= scale;
                f (v);
                std::memcpy (out + i, &v, sizeof (v));
            }
        }

        for (; i + 4 <= n; i += 4)
        {
            F4 v;
            std::memcpy (&v, in + i, sizeof (v));
            v *= scale;
            f (v);
            std::memcpy (out + i, &v, sizeof (v));
        }

        if (i < n)
        {
            F4 v {};
            std::memcpy (&v, in + i, sizeof (float) * (size_t) (n - i));
            v *= scale;
            f (v);
            std::memcpy (out + i, &v, sizeof (float) * (size_t) (n - i));
        }
    }

    inline float sinOutOfReach (float x, float lane) noexcept
    {
        return std::abs (x) <= sinReach ? lane : std::sin (x);
    }

    /** The arithmetic of the baseline versions. */
    struct FourLanes
    {
        static constexpr bool avx2 = false;
    };
}

/** out[i] = tanh (scale * in[i]); in and out may be the same array. Tag: the version of the hot
    loop that calls it (vector_clones::Avx2 or vector_clones::Baseline), same bits in both. */
template <typename Tag>
inline void tanhScaled (Tag tag, const float* in, float scale, float* out, int n) noexcept
{
    detail::scaledRun (tag, in, scale, out, n, [] (auto& v) noexcept { tanhInPlace (v); });
}

/** out[i] = sin (scale * in[i]); in and out may be the same array. Tag as for tanhScaled. */
template <typename Tag>
inline void sinScaled (Tag tag, const float* in, float scale, float* out, int n) noexcept
{
    detail::scaledRun (tag, in, scale, out, n,
                       [] (auto& v) noexcept
                       {
                           using F = std::remove_reference_t<decltype (v)>;
                           const auto x = v;
                           sinInPlace (v);
                           detail::IntOf<F> signBits;
                           F magnitude;
                           detail::signAndMagnitude (x, signBits, magnitude);
                           if (detail::anyLaneSet<F> (! (magnitude <= sinReach)))
                               for (size_t k = 0; k < sizeof (F) / sizeof (float); ++k)
                                   v[k] = detail::sinOutOfReach (x[k], v[k]);
                       });
}

inline void tanhScaled (const float* in, float scale, float* out, int n) noexcept
{
    tanhScaled (detail::FourLanes {}, in, scale, out, n);
}

inline void sinScaled (const float* in, float scale, float* out, int n) noexcept
{
    sinScaled (detail::FourLanes {}, in, scale, out, n);
}

inline float tanh (float x) noexcept
{
    return tanh4 (F4 { x, 0.0f, 0.0f, 0.0f })[0];
}

inline float sin (float x) noexcept
{
    return detail::sinOutOfReach (x, sin4 (F4 { x, 0.0f, 0.0f, 0.0f })[0]);
}

} // namespace vectormath
