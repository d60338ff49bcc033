#include "dsp/PhaseRamp.h"
#include "dsp/SendDelayBlocks.h"
#include "dsp/VectorClones.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#endif

namespace phase_ramp
{
/** x[i] = w > 1 ? w - 1 : w with w = x[i] + o. Four at a time the wrap subtracts 1 or +0,
        and w - 0 is w for every w. */
static void addOffset (float* x, int n, float o) noexcept
{
    int i = 0;
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
    const auto offset = _mm_set1_ps (o), one = _mm_set1_ps (1.0f);
    for (; i + 4 <= n; i += 4)
    {
        const auto w = _mm_add_ps (_mm_loadu_ps (x + i), offset);
        _mm_storeu_ps (x + i, _mm_sub_ps (w, _mm_and_ps (_mm_cmplt_ps (one, w), one)));
    }
#endif
    for (; i < n; ++i)
    {
        auto w = x[i] + o;
        if (w > 1.0f)
            w -= 1.0f;
        x[i] = w;
    }
}
}

void PhaseRamp::setRate (float hz) noexcept
{
    const auto target = std::abs (hz) * incrementScale;

    if (target != targetIncrement)
    {
        targetIncrement = target;

        if (rampLength > 0)
        {
            countdown = rampLength;
            stepSize = (target - increment) / (float) rampLength;
        }
        else
        {
            increment = target;
            countdown = 0;
        }
    }

    if (hostLock)
        steadyIncrement = targetIncrement;
}

void PhaseRamp::setOffset (float x) noexcept
{
    if (x != offset)
        offset = juce::jlimit (0.0f, 0.9999f, x);
}

void PhaseRamp::setTempo (float bpm) noexcept
{
    tempo = juce::jmax (bpm, 10.0f);
    samplesPerBeat = sampleRate * 60.0f / tempo;
}

void PhaseRamp::setSampleRate (float newRate, int newRampLength) noexcept
{
    sampleRate = juce::jmax (newRate, 1000.0f);
    incrementScale = 1.0f / sampleRate;
    rampLength = juce::jmax (0, newRampLength);
    samplesPerBeat = sampleRate * 60.0f / tempo;
}

void PhaseRamp::restart() noexcept
{
    increment = targetIncrement;
    phase = 0.0f;
    countdown = 0;
    finished = false;
    hostLock = true;
}

template <typename Sink>
void PhaseRamp::run (int n, Sink&& out) noexcept
{
    // out (i, value) is given each sample's output as a function that computes it (the silent
    // step's sink computes nothing); out.addOffset (n, o) adds an offset to the stored phases.
    const auto o = offset;

    if (countdown <= 0)
    {
        steadyIncrement = targetIncrement;
        const auto inc = steadyIncrement;

        if (! oneShot)
        {
            // The running sum first (serial, in a local the stores cannot alias), then the
            // offset on the stored phases four at a time.
            auto p = phase;
            forEachSampleUnrolled (n,
                                   [&] (int i)
                                   {
                                       auto v = p + inc;
                                       if (v > 1.0f)
                                           v -= 1.0f;
                                       p = v;
                                       out (i, [v] { return v; });
                                   });
            phase = p;

            if (o != 0.0f)
                out.addOffset (n, o);

            phase -= std::floor (phase);
        }
        else if (o == 0.0f)
        {
            for (int i = 0; i < n; ++i)
            {
                phase = juce::jmin (phase + inc, oneShotLimit);
                out (i, [this] { return phase; });
            }

            if (phase >= oneShotLimit)
                finished = true;
            phase = juce::jmin (phase, oneShotLimit);
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                auto v = phase + inc;
                if (v > 1.0f)
                    v -= 1.0f;
                phase = v;
                out (i,
                     [this, v, o]
                     {
                         auto w = juce::jmin (v + o, o + oneShotLimit);
                         if (w > 1.0f)
                             w -= 1.0f;
                         return w;
                     });
            }

            if (phase >= oneShotLimit)
                finished = true;
            phase = juce::jmin (phase, oneShotLimit);
        }
        return;
    }

    auto nextIncrement = [this]
    {
        if (countdown > 0)
        {
            --countdown;
            increment = countdown > 0 ? increment + stepSize : targetIncrement;
            return increment;
        }
        return targetIncrement;
    };

    if (! oneShot)
    {
        if (o == 0.0f)
        {
            for (int i = 0; i < n; ++i)
            {
                phase = phase_ramp::fmodOne (phase + nextIncrement());
                out (i, [this] { return phase; });
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                phase += nextIncrement();
                out (i, [this, o] { return phase_ramp::fmodOne (phase + o); });
            }
            phase -= std::floor (phase);
        }
    }
    else if (o == 0.0f)
    {
        for (int i = 0; i < n; ++i)
        {
            phase = juce::jmin (phase + nextIncrement(), oneShotLimit);
            out (i, [this] { return phase; });
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            phase += nextIncrement();
            out (i, [this, o] { return phase_ramp::fmodOne (juce::jmin (o + oneShotLimit, phase)); });
        }
        phase = juce::jmin (phase, oneShotLimit);
    }
}

namespace phase_ramp
{
struct Store
{
    float* out;
    template <typename Value>
    void operator() (int i, Value&& value) const noexcept
    {
        out[i] = value();
    }
    void addOffset (int n, float o) const noexcept { phase_ramp::addOffset (out, n, o); }
};

struct Discard
{
    template <typename Value>
    void operator() (int, Value&&) const noexcept
    {}
    void addOffset (int, float) const noexcept {}
};
}

bool PhaseRamp::fillBlock (juce::dsp::AudioBlock<float> blockIn, int nIn) noexcept
{
    return zvVectorCloned (
        [this] (juce::dsp::AudioBlock<float> block, int n) ZV_LAMBDA_ALWAYS_INLINE
        {
            if (n <= 0 || block.getNumChannels() == 0)
                return true;

            run (n, phase_ramp::Store { block.getChannelPointer (0) });
            return true;
        },
        blockIn, nIn);
}

void PhaseRamp::advance (int n) noexcept
{
    if (n > 0 && countdown <= 0 && ! oneShot)
    {
        // run()'s steady cycling steps without their stores.
        steadyIncrement = targetIncrement;
        phase = phase_ramp::cycleAfter (phase, steadyIncrement, n);
        phase -= std::floor (phase);
    }
    else if (n > 0)
    {
        if (! oneShot && countdown > 1)
        {
            // The steps that leave the glide gliding add its step to the increment, then the
            // increment to the phase: those two sums alone, as run() makes them.
            const auto m = juce::jmin (n, countdown - 1);
            auto inc = increment, p = phase;
            const auto s = stepSize;
            if (offset == 0.0f)
                forEachSampleUnrolled (m,
                                       [&] (int)
                                       {
                                           inc += s;
                                           p = phase_ramp::fmodOne (p + inc);
                                       });
            else
                forEachSampleUnrolled (m,
                                       [&] (int)
                                       {
                                           inc += s;
                                           p += inc;
                                       });
            increment = inc;
            phase = p;
            countdown -= m;
            n -= m;
            // run() with an offset keeps the phase's whole part until the end of the call.
            if (n == 0 && offset != 0.0f)
                phase -= std::floor (phase);
            else if (n > 0 && offset != 0.0f)
            {
                // The glide's last step lands on the target, and the call's remaining steps add
                // it to the unwrapped phase: n sums of the target, wrapped once at the end.
                countdown = 0;
                increment = targetIncrement;
                phase = phase_ramp::sumAfter (phase, targetIncrement, n);
                phase -= std::floor (phase);
                return;
            }
        }
        if (n > 0)
            run (n, phase_ramp::Discard {});
    }
}

namespace phase_ramp
{
/** n steps of `v = p + inc`, each then wrapped (`p = v > 1 ? v - 1 : v`) where `wraps` says so,
    in single precision, bit for bit; see cycleAfter() for the jumps over a binade. */
template <bool wraps>
static float stepsAfter (float p, float inc, int n) noexcept
{
    const auto step = [inc] (float q) noexcept
    {
        const auto v = q + inc;
        if constexpr (wraps)
            return v > 1.0f ? v - 1.0f : v;
        else
            return v;
    };

    // The shortcut covers a phase within 0..1 (unwrapped, any finite phase from 0 up) and a
    // normal positive increment below a quarter (NaN included in neither); anything else is
    // stepped as it is.
    constexpr auto top = wraps ? 1.0f : 1.0e30f;
    if (! (inc >= std::numeric_limits<float>::min() && inc < 0.25f && p >= 0.0f && p <= top))
    {
        for (; n > 0; --n)
            p = step (p);
        return p;
    }

    constexpr std::int64_t unitsBelowTop = (std::int64_t (1) << 24) - 1;
    while (n > 0)
    {
        // A phase below the increment (just after a wrap) climbs out within a step or two; a
        // phase of exactly 1 wraps.
        if (p < inc || (wraps && p >= 1.0f))
        {
            p = step (p);
            --n;
            continue;
        }

        // p (normal: it is at least inc) lies in [2^(e-1), 2^e): P units u = 2^(e-24), P within
        // 2^23 .. 2^24 - 1, and inc is r units (both exact: the unit is a power of two).
        std::uint32_t pBits = 0;
        std::memcpy (&pBits, &p, sizeof pBits);
        const auto e = (int) ((pBits >> 23) & 0xffu) - 126;
        const auto uBits = (std::uint64_t) (1023 + e - 24) << 52;
        double u = 0.0;
        std::memcpy (&u, &uBits, sizeof u);
        auto P = (std::int64_t) ((double) p / u);
        const auto r = (double) inc / u;
        const auto whole = (double) (std::int64_t) r; // r is positive: truncation is its floor

        // Rounded to the nearest unit, p + inc is P + D units while it stays below the binade's
        // top: D is r rounded to the nearest whole; at a tie (r is a whole and a half) the even
        // sum wins, so from an even P the step is the even one of whole and whole + 1.
        std::int64_t D = 0;
        if (r - whole == 0.5)
        {
            if ((P & 1) != 0)
            {
                p = step (p);
                --n;
                continue;
            }
            D = (std::int64_t) whole + (((std::int64_t) whole & 1) != 0 ? 1 : 0);
        }
        else
        {
            D = (std::int64_t) whole + (r - whole > 0.5 ? 1 : 0);
        }

        if (D == 0)
            return p; // every sum rounds back to p

        // Each of these steps starts below top - D units, so its exact sum stays under half a
        // unit below the top: it rounds within the binade, below 1, with no wrap.
        const auto k = juce::jmin ((std::int64_t) n, (unitsBelowTop - P) / D);
        if (k > 0)
        {
            P += k * D;
            n -= (int) k;
            p = (float) ((double) P * u);
        }
        if (n > 0)
        {
            p = step (p);
            --n;
        }
    }
    return p;
}
}

float phase_ramp::cycleAfter (float p, float inc, int n) noexcept
{
    return stepsAfter<true> (p, inc, n);
}

float phase_ramp::sumAfter (float p, float inc, int n) noexcept
{
    return stepsAfter<false> (p, inc, n);
}

void advancePhaseRamps (PhaseRamp& a, PhaseRamp& b, int n) noexcept
{
    const auto steady = [] (const PhaseRamp& r) { return r.countdown <= 0 && ! r.oneShot; };
    if (n > 0 && steady (a) && steady (b))
    {
        // run() with its stores left out: the running sum, then the phase within 0..1.
        for (auto* r : { &a, &b })
        {
            r->steadyIncrement = r->targetIncrement;
            const auto p = phase_ramp::cycleAfter (r->phase, r->steadyIncrement, n);
            r->phase = p - std::floor (p);
        }
        return;
    }
    a.advance (n);
    b.advance (n);
}
