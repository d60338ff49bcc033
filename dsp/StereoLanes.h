#pragma once

// Small pieces of the unit inserts' block loops: two channels side by side in the low lanes of
// one SSE register, and the lo-fi dither's random sequence inline.
//
// A lane pair runs the same IEEE single-precision operation on each lane as the scalar code
// does on each channel, so a loop over pairs gives the scalar loop's bits. Where SSE2 is
// missing, a pair is two floats.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "dsp/VectorClones.h"

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#endif

namespace stereolanes
{

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)

/** Left in lane 0, right in lane 1; lanes 2 and 3 carry whatever and are never read. */
struct Pair
{
    __m128 v;
};

/** Per lane all ones where a comparison held. */
struct Mask
{
    __m128 v;
};

inline Pair load (float left, float right) noexcept
{
    return { _mm_unpacklo_ps (_mm_set_ss (left), _mm_set_ss (right)) };
}
inline Pair splat (float x) noexcept
{
    return { _mm_set1_ps (x) };
}
inline float left (Pair p) noexcept
{
    return _mm_cvtss_f32 (p.v);
}
inline float right (Pair p) noexcept
{
    return _mm_cvtss_f32 (_mm_shuffle_ps (p.v, p.v, _MM_SHUFFLE (1, 1, 1, 1)));
}

inline Pair operator+ (Pair a, Pair b) noexcept
{
    return { _mm_add_ps (a.v, b.v) };
}
inline Pair operator- (Pair a, Pair b) noexcept
{
    return { _mm_sub_ps (a.v, b.v) };
}
inline Pair operator* (Pair a, Pair b) noexcept
{
    return { _mm_mul_ps (a.v, b.v) };
}
inline Pair operator/ (Pair a, Pair b) noexcept
{
    return { _mm_div_ps (a.v, b.v) };
}

inline Mask absLess (Pair a, Pair limit) noexcept
{
    const auto magnitude = _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v);
    return { _mm_cmplt_ps (magnitude, limit.v) };
}

/** +0 where the mask holds, a elsewhere. */
inline Pair zeroWhere (Mask m, Pair a) noexcept
{
    return { _mm_andnot_ps (m.v, a.v) };
}

/** The mask of each lane or'ed with the left lane's: what the left channel decides at a sample
    also holds for the right one. */
inline Mask orLeft (Mask m) noexcept
{
    return { _mm_or_ps (m.v, _mm_shuffle_ps (m.v, m.v, _MM_SHUFFLE (0, 0, 0, 0))) };
}

/** std::floor per lane: the truncation moved down where it rounded up, the sign of a zero kept,
    and values from 2^23 on (already whole), infinities and NaNs passed as they are. */
inline Pair floor (Pair a) noexcept
{
    const auto signBit = _mm_set1_ps (-0.0f);
    const auto small = _mm_cmplt_ps (_mm_andnot_ps (signBit, a.v), _mm_set1_ps (8388608.0f));
    auto t = _mm_cvtepi32_ps (_mm_cvttps_epi32 (a.v));
    t = _mm_sub_ps (t, _mm_and_ps (_mm_cmpgt_ps (t, a.v), _mm_set1_ps (1.0f)));
    t = _mm_or_ps (t, _mm_and_ps (a.v, signBit));
    return { _mm_or_ps (_mm_and_ps (small, t), _mm_andnot_ps (small, a.v)) };
}

/** floor (a) in the version Tag of a hot loop (dsp/VectorClones.h): in the AVX2 version the
    rounding instruction those processors have (written out: a helper compiled for AVX2 would not
    be inlined into the body, which is compiled for both), the same values. */
template <typename Tag>
inline Pair floor (Tag, Pair a) noexcept
{
#if ZV_HAS_VECTOR_CLONES
    if constexpr (Tag::avx2)
    {
        __m128 rounded;
        asm("vroundps $1, %1, %0" : "=x"(rounded) : "x"(a.v));
        return { rounded };
    }
    else
#endif
        return floor (a);
}

/** Two biquads in a row over a left and a right channel, in place, with the expression order of
    juce::dsp::IIR::Filter's second-order loop (a0 divided out, transposed direct form II).
    Lanes 0 and 1 run the first biquad on sample i while lanes 2 and 3 run the second on the
    first's output of sample i - 1. coefficients: b0 b1 b2 a1 a2 of each biquad;
    memory[m][k][c]: memory m (0, 1) of biquad k on channel c. */
inline void cascadeStereo (float* l, float* r, size_t n, const float (&first)[5], const float (&second)[5],
                           float (&memory)[2][2][2]) noexcept
{
    if (n == 0)
        return;

    const auto both = [&] (int k) { return _mm_setr_ps (first[k], first[k], second[k], second[k]); };
    const auto b0 = both (0), b1 = both (1), b2 = both (2), a1 = both (3), a2 = both (4);
    auto lv1 = _mm_loadu_ps (&memory[0][0][0]);
    auto lv2 = _mm_loadu_ps (&memory[1][0][0]);

    const auto step = [&] (__m128 input)
    {
        const auto output = _mm_add_ps (_mm_mul_ps (input, b0), lv1);
        lv1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (input, b1), _mm_mul_ps (output, a1)), lv2);
        lv2 = _mm_sub_ps (_mm_mul_ps (input, b2), _mm_mul_ps (output, a2));
        return output;
    };
    const auto sample = [l, r] (size_t i) { return _mm_unpacklo_ps (_mm_load_ss (l + i), _mm_load_ss (r + i)); };
    const auto storeSecond = [l, r] (size_t i, __m128 v)
    {
        _mm_store_ss (l + i, _mm_movehl_ps (v, v));
        _mm_store_ss (r + i, _mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 3, 3, 3)));
    };

    // Sample 0 through the first biquad alone: the second's lanes keep their memories.
    auto keep1 = lv1, keep2 = lv2;
    auto previous = step (sample (0));
    lv1 = _mm_shuffle_ps (lv1, keep1, _MM_SHUFFLE (3, 2, 1, 0));
    lv2 = _mm_shuffle_ps (lv2, keep2, _MM_SHUFFLE (3, 2, 1, 0));

    for (size_t i = 1; i < n; ++i)
    {
        previous = step (_mm_shuffle_ps (sample (i), previous, _MM_SHUFFLE (1, 0, 1, 0)));
        storeSecond (i - 1, previous);
    }

    // The last sample through the second biquad alone: the first's lanes keep their memories.
    keep1 = lv1;
    keep2 = lv2;
    storeSecond (n - 1, step (_mm_shuffle_ps (previous, previous, _MM_SHUFFLE (1, 0, 1, 0))));
    lv1 = _mm_shuffle_ps (keep1, lv1, _MM_SHUFFLE (3, 2, 1, 0));
    lv2 = _mm_shuffle_ps (keep2, lv2, _MM_SHUFFLE (3, 2, 1, 0));

    _mm_storeu_ps (&memory[0][0][0], lv1);
    _mm_storeu_ps (&memory[1][0][0], lv2);
}

#else

struct Pair
{
    float l, r;
};

struct Mask
{
    bool l, r;
};

inline Pair load (float l, float r) noexcept
{
    return { l, r };
}
inline Pair splat (float x) noexcept
{
    return { x, x };
}
inline float left (Pair p) noexcept
{
    return p.l;
}
inline float right (Pair p) noexcept
{
    return p.r;
}

inline Pair operator+ (Pair a, Pair b) noexcept
{
    return { a.l + b.l, a.r + b.r };
}
inline Pair operator- (Pair a, Pair b) noexcept
{
    return { a.l - b.l, a.r - b.r };
}
inline Pair operator* (Pair a, Pair b) noexcept
{
    return { a.l * b.l, a.r * b.r };
}
inline Pair operator/ (Pair a, Pair b) noexcept
{
    return { a.l / b.l, a.r / b.r };
}

inline Mask absLess (Pair a, Pair limit) noexcept
{
    return { std::abs (a.l) < limit.l, std::abs (a.r) < limit.r };
}
inline Pair zeroWhere (Mask m, Pair a) noexcept
{
    return { m.l ? 0.0f : a.l, m.r ? 0.0f : a.r };
}
inline Mask orLeft (Mask m) noexcept
{
    return { m.l, m.l || m.r };
}
inline Pair floor (Pair a) noexcept
{
    return { std::floor (a.l), std::floor (a.r) };
}
template <typename Tag>
inline Pair floor (Tag, Pair a) noexcept
{
    return floor (a);
}

inline void cascadeStereo (float* l, float* r, size_t n, const float (&first)[5], const float (&second)[5],
                           float (&memory)[2][2][2]) noexcept
{
    float* channels[2] { l, r };
    for (int c = 0; c < 2; ++c)
        for (size_t i = 0; i < n; ++i)
        {
            auto x = channels[c][i];
            for (int k = 0; k < 2; ++k)
            {
                const auto& q = k == 0 ? first : second;
                auto& lv1 = memory[0][k][c];
                auto& lv2 = memory[1][k][c];
                const auto y = (x * q[0]) + lv1;
                lv1 = (x * q[1]) - (y * q[3]) + lv2;
                lv2 = (x * q[2]) - (y * q[4]);
                x = y;
            }
            channels[c][i] = x;
        }
}

#endif

/** juce::Random's nextFloat() sequence, inline: the same 48-bit linear congruential step and
    the same conversion, so that a seed taken from a juce::Random gives the same numbers. The
    state runs on in 64 bits: its low 48 bits are juce::Random's seed. */
class RandomSequence
{
public:
    explicit RandomSequence (std::int64_t seed) noexcept : state ((std::uint64_t) seed) {}

    /** What juce::Random::nextInt() returns, as unsigned bits. */
    std::uint32_t nextBits() noexcept
    {
        state = state * 0x5deece66dull + 11;
        return (std::uint32_t) (state >> 16);
    }

    /** nextFloat() of the bits: (float) bits / 2^32, held below 1. */
    static float toFloat (std::uint32_t bits) noexcept
    {
        const auto r = (float) bits / 4294967296.0f;
        return r == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : r;
    }

    float nextFloat() noexcept { return toFloat (nextBits()); }

    /** toFloat of n bits. */
    static void toFloats (const std::uint32_t* bits, float* out, size_t n) noexcept;

    /** The seed for juce::Random::setSeed to go on from here. */
    std::int64_t getSeed() const noexcept { return (std::int64_t) (state & 0xffffffffffffull); }

private:
    std::uint64_t state;
};

inline void RandomSequence::toFloats (const std::uint32_t* bits, float* out, size_t n) noexcept
{
    size_t i = 0;
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
    // Four at a time: the high and the low 16 bits convert exactly, and their sum rounds once,
    // as the conversion of the whole does.
    const auto low16 = _mm_set1_epi32 (0xffff);
    const auto scale = _mm_set1_ps (1.0f / 4294967296.0f);
    const auto one = _mm_set1_ps (1.0f);
    const auto belowOne = _mm_set1_ps (1.0f - std::numeric_limits<float>::epsilon());
    for (; i + 4 <= n; i += 4)
    {
        const auto v = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (bits + i));
        const auto high = _mm_mul_ps (_mm_cvtepi32_ps (_mm_srli_epi32 (v, 16)), _mm_set1_ps (65536.0f));
        const auto whole = _mm_add_ps (high, _mm_cvtepi32_ps (_mm_and_si128 (v, low16)));
        const auto r = _mm_mul_ps (whole, scale);
        const auto isOne = _mm_cmpeq_ps (r, one);
        _mm_storeu_ps (out + i, _mm_or_ps (_mm_and_ps (isOne, belowOne), _mm_andnot_ps (isOne, r)));
    }
#endif
    for (; i < n; ++i)
        out[i] = toFloat (bits[i]);
}

} // namespace stereolanes
