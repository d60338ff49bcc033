#include "dsp/PhaseRamp.h"
#include "dsp/SendDelayBlocks.h"

#include <cmath>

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
                phase = std::fmod (phase + nextIncrement(), 1.0f);
                out (i, [this] { return phase; });
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                phase += nextIncrement();
                out (i, [this, o] { return std::fmod (phase + o, 1.0f); });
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
            out (i, [this, o] { return std::fmod (juce::jmin (o + oneShotLimit, phase), 1.0f); });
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

bool PhaseRamp::fillBlock (juce::dsp::AudioBlock<float> block, int n) noexcept
{
    if (n <= 0 || block.getNumChannels() == 0)
        return true;

    run (n, phase_ramp::Store { block.getChannelPointer (0) });
    return true;
}

void PhaseRamp::advance (int n) noexcept
{
    if (n > 0)
        run (n, phase_ramp::Discard {});
}

void advancePhaseRamps (PhaseRamp& a, PhaseRamp& b, int n) noexcept
{
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
    const auto steady = [] (const PhaseRamp& r) { return r.countdown <= 0 && ! r.oneShot; };
    if (n > 0 && steady (a) && steady (b))
    {
        a.steadyIncrement = a.targetIncrement;
        b.steadyIncrement = b.targetIncrement;
        // v = p + inc; v > 1 ? v - 1 : v, as v - (1 or +0), which is v itself for +0.
        const auto inc = _mm_setr_ps (a.steadyIncrement, b.steadyIncrement, 0.0f, 0.0f);
        const auto one = _mm_set1_ps (1.0f);
        auto p = _mm_setr_ps (a.phase, b.phase, 0.0f, 0.0f);
        const auto step = [&]
        {
            const auto v = _mm_add_ps (p, inc);
            p = _mm_sub_ps (v, _mm_and_ps (_mm_cmplt_ps (one, v), one));
        };
        int i = 0;
        for (; i + 4 <= n; i += 4)
        {
            step();
            step();
            step();
            step();
        }
        for (; i < n; ++i)
            step();
        alignas (16) float lanes[4];
        _mm_store_ps (lanes, p);
        a.phase = lanes[0] - std::floor (lanes[0]);
        b.phase = lanes[1] - std::floor (lanes[1]);
        return;
    }
#endif
    a.advance (n);
    b.advance (n);
}
