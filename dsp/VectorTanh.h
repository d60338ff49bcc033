#pragma once

// tanh four samples at a time, for saturation inside feedback loops where the library's tanhf,
// called per sample, dominated a whole effect's cost.
//
// Small magnitudes take an odd minimax polynomial; larger ones 1 - 2 / (e^(2|x|) + 1) with a
// polynomial exp built on its power of two; beyond 9 the float result is 1. The absolute error
// against std::tanh stays below 2.5e-7 everywhere (a few units in the last place), NaN stays
// NaN and the sign of zero is kept.
//
// Every sample goes through the same four-lane arithmetic, the last ones of a run and a single
// sample included, so the value for an input never depends on where it falls in a block.

#include <cstdint>
#include <cstring>

namespace vectortanh
{

using F4 = float __attribute__ ((vector_size (16)));
using I4 = std::int32_t __attribute__ ((vector_size (16)));

inline F4 tanh4 (F4 x) noexcept
{
    const auto signBits = (I4) x & (I4) F4 { -0.0f, -0.0f, -0.0f, -0.0f };
    const auto a = (F4) ((I4) x & ~(I4) F4 { -0.0f, -0.0f, -0.0f, -0.0f });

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
    const auto n = __builtin_convertvector (t * 1.44269504088896341f + 0.5f, I4); // t > 0: truncation floors
    const auto nf = __builtin_convertvector (n, F4);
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

/** out[i] = tanh (scale * in[i]); in and out may be the same array. */
inline void tanhScaled (const float* in, float scale, float* out, int n) noexcept
{
    int i = 0;
    for (; i + 4 <= n; i += 4)
    {
        F4 v;
        std::memcpy (&v, in + i, sizeof (v));
        v = tanh4 (v * scale);
        std::memcpy (out + i, &v, sizeof (v));
    }

    if (i < n)
    {
        F4 v {};
        std::memcpy (&v, in + i, sizeof (float) * (size_t) (n - i));
        v = tanh4 (v * scale);
        std::memcpy (out + i, &v, sizeof (float) * (size_t) (n - i));
    }
}

inline float tanh (float x) noexcept
{
    return tanh4 (F4 { x, 0.0f, 0.0f, 0.0f })[0];
}

} // namespace vectortanh
