#pragma once

// Small pieces of the unit inserts' block loops: two channels side by side in the low lanes of
// one SSE register, the lo-fi dither's random sequence inline, and a watch that tells when a
// dry/wet mixer stands fully wet.
//
// A lane pair runs the same IEEE single-precision operation on each lane as the scalar code
// does on each channel, so a loop over pairs gives the scalar loop's bits. Where SSE2 is
// missing, a pair is two floats.

#include "ScratchDryWetMixer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#if defined (__SSE2__) || defined (_M_X64) || (defined (_M_IX86_FP) && _M_IX86_FP >= 2)
 #include <emmintrin.h>
#endif

namespace stereolanes
{

#if defined (__SSE2__) || defined (_M_X64) || (defined (_M_IX86_FP) && _M_IX86_FP >= 2)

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

inline Pair load (float left, float right) noexcept   { return { _mm_unpacklo_ps (_mm_set_ss (left), _mm_set_ss (right)) }; }
inline Pair splat (float x) noexcept                  { return { _mm_set1_ps (x) }; }
inline float left (Pair p) noexcept                   { return _mm_cvtss_f32 (p.v); }
inline float right (Pair p) noexcept                  { return _mm_cvtss_f32 (_mm_shuffle_ps (p.v, p.v, _MM_SHUFFLE (1, 1, 1, 1))); }

inline Pair operator+ (Pair a, Pair b) noexcept       { return { _mm_add_ps (a.v, b.v) }; }
inline Pair operator- (Pair a, Pair b) noexcept       { return { _mm_sub_ps (a.v, b.v) }; }
inline Pair operator* (Pair a, Pair b) noexcept       { return { _mm_mul_ps (a.v, b.v) }; }
inline Pair operator/ (Pair a, Pair b) noexcept       { return { _mm_div_ps (a.v, b.v) }; }

inline Mask absLess (Pair a, Pair limit) noexcept
{
    const auto magnitude = _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v);
    return { _mm_cmplt_ps (magnitude, limit.v) };
}

/** +0 where the mask holds, a elsewhere. */
inline Pair zeroWhere (Mask m, Pair a) noexcept       { return { _mm_andnot_ps (m.v, a.v) }; }

/** The mask of each lane or'ed with the left lane's: what the left channel decides at a sample
    also holds for the right one. */
inline Mask orLeft (Mask m) noexcept                  { return { _mm_or_ps (m.v, _mm_shuffle_ps (m.v, m.v, _MM_SHUFFLE (0, 0, 0, 0))) }; }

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

#else

struct Pair
{
    float l, r;
};

struct Mask
{
    bool l, r;
};

inline Pair load (float l, float r) noexcept          { return { l, r }; }
inline Pair splat (float x) noexcept                  { return { x, x }; }
inline float left (Pair p) noexcept                   { return p.l; }
inline float right (Pair p) noexcept                  { return p.r; }

inline Pair operator+ (Pair a, Pair b) noexcept       { return { a.l + b.l, a.r + b.r }; }
inline Pair operator- (Pair a, Pair b) noexcept       { return { a.l - b.l, a.r - b.r }; }
inline Pair operator* (Pair a, Pair b) noexcept       { return { a.l * b.l, a.r * b.r }; }
inline Pair operator/ (Pair a, Pair b) noexcept       { return { a.l / b.l, a.r / b.r }; }

inline Mask absLess (Pair a, Pair limit) noexcept     { return { std::abs (a.l) < limit.l, std::abs (a.r) < limit.r }; }
inline Pair zeroWhere (Mask m, Pair a) noexcept       { return { m.l ? 0.0f : a.l, m.r ? 0.0f : a.r }; }
inline Mask orLeft (Mask m) noexcept                  { return { m.l, m.l || m.r }; }
inline Pair floor (Pair a) noexcept                   { return { std::floor (a.l), std::floor (a.r) }; }

#endif

/** juce::Random's nextFloat() sequence, inline: the same 48-bit linear congruential step and
    the same conversion, so that a seed taken from a juce::Random gives the same numbers. */
struct RandomSequence
{
    std::int64_t seed = 0;

    float nextFloat() noexcept
    {
        seed = (std::int64_t) ((((std::uint64_t) seed) * 0x5deece66dull + 11) & 0xffffffffffffull);
        const auto bits = (std::uint32_t) (int) (seed >> 16);
        const auto r = (float) bits / 4294967296.0f;
        return r == 1.0f ? 1.0f - std::numeric_limits<float>::epsilon() : r;
    }
};

/** Tells when a ScratchDryWetMixer stands at wet gain 1 and dry gain 0 with both ramps run out.
    Mixing then multiplies each wet sample by exactly 1 and adds the dry one times exactly 0:
    a finite wet sample stays as it is unless it is a zero whose sign the dry one's zero would
    flip. An owner whose wet path makes no negative zero that a positive dry sample could meet
    may then leave the dry copy and the mix out and get the same bits. */
class WetOnlyWatch
{
public:
    /** The length of the dry block lent to the mixer (0: none). */
    void setDryLength (size_t dryBlockLength) noexcept  { dryLength = dryBlockLength; }

    /** After the mixer's reset (its prepare resets), which snaps its gains. */
    void reset() noexcept                               { rampLeft = 0; }

    /** Hands the mixer a new mix; a change restarts the count of its ramp. */
    void setMix (ScratchDryWetMixer& mixer, float newMix)
    {
        if (newMix != mixer.getMix())
            rampLeft = mixer.getRampLengthInSamples();
        mixer.setWetMixProportion (newMix);
    }

    bool isWetOnly (const ScratchDryWetMixer& mixer) const noexcept
    {
        return rampLeft <= 0 && mixer.getWetGainTarget() == 1.0f && mixer.getDryGainTarget() == 0.0f;
    }

    /** After a push and a mix of numSamples: the dry gain steps once per stored dry sample,
        and the mixer stores at most the lent block's length. */
    void mixed (size_t numSamples) noexcept
    {
        const auto steps = dryLength > 0 ? std::min (numSamples, dryLength) : numSamples;
        rampLeft -= (int) std::min (steps, (size_t) 1 << 30);
    }

private:
    size_t dryLength = 0;
    int rampLeft = 0;
};

} // namespace stereolanes
