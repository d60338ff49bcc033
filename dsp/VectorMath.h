#pragma once

// tanh and sin four samples at a time, for saturation and wave-shaping curves where the
// library's tanhf and sinf, called per sample, dominated a whole effect's cost.
//
// Every sample goes through the same four-lane arithmetic, the last ones of a run and a single
// sample included, so the value for an input never depends on where it falls in a block.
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

namespace vectormath
{

using F4 = float __attribute__ ((vector_size (16)));
using I4 = std::int32_t __attribute__ ((vector_size (16)));

/** The magnitude up to which sin4() reduces its argument accurately. */
constexpr float sinReach = 8192.0f;

inline I4 signOf (F4 x) noexcept
{
    return (I4) x & (I4) F4 { -0.0f, -0.0f, -0.0f, -0.0f };
}
inline F4 magnitudeOf (F4 x) noexcept
{
    return (F4) ((I4) x & ~(I4) F4 { -0.0f, -0.0f, -0.0f, -0.0f });
}

inline F4 tanh4 (F4 x) noexcept
{
    const auto signBits = signOf (x);
    const auto a = magnitudeOf (x);

    // |x| < 0.625
    const auto s = x * x;
    auto p = F4 {} - 5.70498872745e-3f;
    p = p * s + 2.06390887954e-2f;
    p = p * s - 5.37397155531e-2f;
    p = p * s + 1.33314422036e-1f;
    p = p * s - 3.33332819422e-1f;
    const auto small = p * s * x + x;

    // e^(2|x|) for 0.625 <= |x| <= 9: 2|x| = n ln 2 + r, |r| <= ln 2 / 2.
    const auto t = (a < 9.0f ? a : 9.0f) * 2.0f;
    const auto n = __builtin_convertvector(t * 1.44269504088896341f + 0.5f, I4); // t > 0: truncation floors
    const auto nf = __builtin_convertvector(n, F4);
    auto r = t - nf * 0.693359375f;
    r = r + nf * 2.12194440e-4f;
    const auto r2 = r * r;
    auto q = F4 {} + 1.9875691500e-4f;
    q = q * r + 1.3981999507e-3f;
    q = q * r + 8.3334519073e-3f;
    q = q * r + 4.1665795894e-2f;
    q = q * r + 1.6666665459e-1f;
    q = q * r + 5.0000001201e-1f;
    const auto e = (q * r2 + r + 1.0f) * (F4) ((n + 127) << 23);
    const auto large = 1.0f - 2.0f / (e + 1.0f);

    // NaN fails both comparisons and takes the polynomial, which carries it through. The sign
    // is x's in every branch; setting it again keeps that of a zero.
    const auto useLarge = a >= 0.625f;
    const auto useOne = a > 9.0f;
    const F4 magnitude = useLarge ? (useOne ? F4 {} + 1.0f : large) : small;
    return (F4) ((I4) magnitude | signBits);
}

inline F4 sin4 (F4 x) noexcept
{
    const auto signBits = signOf (x);
    const auto a = magnitudeOf (x);
    const auto inReach = a <= sinReach; // false for NaN too
    const F4 r0 = inReach ? a : F4 {};

    // The octant, rounded up to even: 0, 2, 4 or 6 after the wrap; 4 and 6 flip the sign, 2 and
    // 6 take the cosine polynomial.
    auto j = __builtin_convertvector(r0 * 1.27323954473516f, I4); // r0 >= 0: truncation floors
    j = (j + 1) & ~1;
    const auto y = __builtin_convertvector(j, F4);
    const auto flip = (j & 4) << 29;
    const auto useCosine = (j & 2) != 0;

    const auto r = ((r0 - y * 0.78515625f) - y * 2.4187564849853515625e-4f) - y * 3.77489497744594108e-8f;
    const auto z = r * r;
    auto s = F4 {} - 1.9515295891e-4f;
    s = s * z + 8.3321608736e-3f;
    s = s * z - 1.6666654611e-1f;
    s = s * z * r + r;
    auto c = F4 {} + 2.443315711809948e-5f;
    c = c * z - 1.388731625493765e-3f;
    c = c * z + 4.166664568298827e-2f;
    c = c * z * z - 0.5f * z + 1.0f;

    const F4 magnitude = useCosine ? c : s;
    return (F4) ((I4) magnitude ^ signBits ^ flip);
}

namespace detail
{
    /** out[i] = f (scale * in[i]) in runs of four; in and out may be the same array. */
    template <typename Function>
    inline void scaledRun (const float* in, float scale, float* out, int n, Function f) noexcept
    {
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            F4 v;
            std::memcpy (&v, in + i, sizeof (v));
            v = f (v * scale);
            std::memcpy (out + i, &v, sizeof (v));
        }

        if (i < n)
        {
            F4 v {};
            std::memcpy (&v, in + i, sizeof (float) * (size_t) (n - i));
            v = f (v * scale);
            std::memcpy (out + i, &v, sizeof (float) * (size_t) (n - i));
        }
    }

    inline float sinOutOfReach (float x, float lane) noexcept
    {
        return std::abs (x) <= sinReach ? lane : std::sin (x);
    }
}

/** out[i] = tanh (scale * in[i]); in and out may be the same array. */
inline void tanhScaled (const float* in, float scale, float* out, int n) noexcept
{
    detail::scaledRun (in, scale, out, n, [] (F4 v) noexcept { return tanh4 (v); });
}

/** out[i] = sin (scale * in[i]); in and out may be the same array. */
inline void sinScaled (const float* in, float scale, float* out, int n) noexcept
{
    detail::scaledRun (in, scale, out, n,
                       [] (F4 v) noexcept
                       {
                           auto s = sin4 (v);
                           const auto outside = ! (magnitudeOf (v) <= sinReach);
                           if (outside[0] | outside[1] | outside[2] | outside[3])
                               for (int k = 0; k < 4; ++k)
                                   s[k] = detail::sinOutOfReach (v[k], s[k]);
                           return s;
                       });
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
