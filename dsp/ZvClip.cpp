#include "dsp/ZvClip.h"
#include "dsp/VectorClones.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Antiderivative of the hard clip at +-c: v^2/2 inside, c|v| - c^2/2 outside. It is
// continuous at +-c, so the averaged curve below has no jump where the clipping starts.
inline double hardClipIntegral (double v) noexcept
{
    constexpr double c = ZvClip::hardCeiling;
    if (v > c)
        return c * v - 0.5f * c * c;
    if (v < -c)
        return -c * v - 0.5f * c * c;
    return 0.5f * v * v;
}
}

float ZvClip::hardClipAntiderivative (float x, float p) noexcept
{
    // Between the ceilings the curve is the identity, whose average over the step is the mean
    // of its ends: exact in one rounding, where the difference quotient of the integrals is
    // within a unit of the last place of it.
    if (std::abs (x) <= hardCeiling && std::abs (p) <= hardCeiling)
        return 0.5f * (x + p);

    // In double precision: the difference quotient cancels badly in float for small steps.
    const auto dx = (double) x - (double) p;
    if (std::abs (dx) < 1.0e-7)
        return juce::jlimit (-hardCeiling, hardCeiling, 0.5f * (x + p));
    return (float) ((hardClipIntegral (x) - hardClipIntegral (p)) / dx);
}

void ZvClip::hardClipRun (float* dataIn, size_t nIn, float& previousIn) noexcept
{
    zvVectorCloned (
        [] (float* data, size_t n, float& lastInput) ZV_LAMBDA_ALWAYS_INLINE
        {
            // hardClipAntiderivative four samples at a time in vector lanes: each sample's integral is
            // computed once (it is the next sample's previous one too) and both branches are evaluated
            // and selected per lane. The operations per sample are those of the scalar form (the
            // integral of -v equals that of v bit for bit, so one branch serves both signs), so the
            // result has the same bits; the last samples of a run that does not fill four lanes take
            // the scalar form. Four samples whose steps all stay between the ceilings (the usual case
            // below the ceiling) need only the mean of each step, and no integral.
            using F4 = float __attribute__ ((vector_size (16)));
            using D2 = double __attribute__ ((vector_size (16)));
            using Bits2 = long long __attribute__ ((vector_size (16)));
            constexpr double c = hardCeiling;
            constexpr float cf = hardCeiling;
            constexpr double h = 0.5f * c * c;

            const auto magnitude = [] (D2 v) noexcept { return (D2) ((Bits2) v & 0x7fffffffffffffffLL); };
            const auto integral = [&] (D2 v) noexcept
            {
                const auto a = magnitude (v);
                return a > c ? c * a - h : 0.5f * v * v;
            };
#if defined(__SSE2__)
            // The compiler's own lowering of these conversions goes through scalar registers.
            const auto low = [] (F4 v) noexcept { return (D2) _mm_cvtps_pd ((__m128) v); };
            const auto high = [] (F4 v) noexcept { return (D2) _mm_cvtps_pd (_mm_movehl_ps ((__m128) v, (__m128) v)); };
            const auto narrow = [] (D2 a, D2 b) noexcept
            { return (F4) _mm_movelh_ps (_mm_cvtpd_ps ((__m128d) a), _mm_cvtpd_ps ((__m128d) b)); };
            // { last[3], x[0], x[1], x[2] }
            const auto shiftIn = [] (F4 last, F4 x) noexcept
            {
                const auto t = _mm_shuffle_ps ((__m128) last, (__m128) x, _MM_SHUFFLE (0, 0, 3, 3));
                return (F4) _mm_shuffle_ps (t, (__m128) x, _MM_SHUFFLE (2, 1, 2, 0));
            };
            // The clamp of jlimit: max and min return their second operand where the first comparison
            // fails, as the ternaries of jlimit do (NaN included).
            const auto hold = [] (F4 v) noexcept { return (F4) _mm_min_ps (_mm_set1_ps (cf), _mm_max_ps (_mm_set1_ps (-cf), (__m128) v)); };
#else
            const auto shiftIn = [] (F4 last, F4 x) noexcept { return __builtin_shufflevector (last, x, 3, 4, 5, 6); };
            const auto hold = [] (F4 v) noexcept
            {
                const F4 lowered = v < -cf ? -cf : v;
                return cf < lowered ? cf : lowered;
            };
            const auto low = [] (F4 v) noexcept { return __builtin_convertvector(__builtin_shufflevector (v, v, 0, 1), D2); };
            const auto high = [] (F4 v) noexcept { return __builtin_convertvector(__builtin_shufflevector (v, v, 2, 3), D2); };
            using F2 = float __attribute__ ((vector_size (8)));
            const auto narrow = [] (D2 a, D2 b) noexcept
            { return __builtin_shufflevector (__builtin_convertvector(a, F2), __builtin_convertvector(b, F2), 0, 1, 2, 3); };
#endif

            F4 lastGroup { 0.0f, 0.0f, 0.0f, lastInput };
            D2 lastHigh = high (lastGroup);
            D2 lastIntegralHigh = integral (lastHigh);
            bool integralsKnown = true; // lastHigh and lastIntegralHigh belong to lastGroup
            size_t i = 0;

            using Bits4 = int __attribute__ ((vector_size (16)));
            const auto magnitude4 = [] (F4 v) noexcept { return (F4) ((Bits4) v & 0x7fffffff); };

            // Groups of four from i up to end.
            const auto runGroups = [&] (size_t end) noexcept
            {
                for (; i + 4 <= end; i += 4)
                {
                    F4 x;
                    std::memcpy (&x, data + i, sizeof (x));
                    const F4 p = shiftIn (lastGroup, x);
                    const F4 mean = 0.5f * (x + p);
                    const auto inside = (magnitude4 (x) <= cf) & (magnitude4 (p) <= cf);

                    if (inside[0] & inside[1] & inside[2] & inside[3])
                    {
                        std::memcpy (data + i, &mean, sizeof (mean));
                        lastGroup = x;
                        integralsKnown = false;
                        continue;
                    }

                    if (! integralsKnown)
                    {
                        lastHigh = high (lastGroup);
                        lastIntegralHigh = integral (lastHigh);
                        integralsKnown = true;
                    }

                    const D2 xLow = low (x), xHigh = high (x);
                    const D2 pLow = __builtin_shufflevector (lastHigh, xLow, 1, 2);
                    const D2 pHigh = __builtin_shufflevector (xLow, xHigh, 1, 2);

                    const D2 integralLow = integral (xLow);
                    const D2 integralHigh = integral (xHigh);
                    const D2 previousIntegralLow = __builtin_shufflevector (lastIntegralHigh, integralLow, 1, 2);
                    const D2 previousIntegralHigh = __builtin_shufflevector (integralLow, integralHigh, 1, 2);

                    const D2 dxLow = xLow - pLow;
                    const D2 dxHigh = xHigh - pHigh;
                    const D2 quotientLow = (integralLow - previousIntegralLow) / dxLow;
                    const D2 quotientHigh = (integralHigh - previousIntegralHigh) / dxHigh;

                    const F4 held = hold (mean);

                    const D2 outLow = magnitude (dxLow) < 1.0e-7 ? low (held) : quotientLow;
                    const D2 outHigh = magnitude (dxHigh) < 1.0e-7 ? high (held) : quotientHigh;
                    const F4 out = inside ? mean : narrow (outLow, outHigh);
                    std::memcpy (data + i, &out, sizeof (out));

                    lastGroup = x;
                    lastHigh = xHigh;
                    lastIntegralHigh = integralHigh;
                }
            };

            // Pieces whose samples (and the sample before them) all stay between the ceilings are
            // only the means of their steps: one pass that copies the piece and tests it, one that
            // averages it, both in the widest vectors at hand. A piece that leaves the ceilings
            // goes through the groups of four.
            constexpr size_t piece = 32;
            for (; i + piece <= n;)
            {
                float before[piece + 1];
                before[0] = lastGroup[3];
                int outside = std::abs (before[0]) <= cf ? 0 : 1;
                for (size_t k = 0; k < piece; ++k)
                {
                    const auto v = data[i + k];
                    before[k + 1] = v;
                    outside |= std::abs (v) <= cf ? 0 : 1;
                }
                if (outside != 0)
                {
                    runGroups (i + piece);
                    continue;
                }
                for (size_t k = 0; k < piece; ++k)
                    data[i + k] = 0.5f * (before[k + 1] + before[k]);
                lastGroup[3] = before[piece];
                integralsKnown = false;
                i += piece;
            }
            runGroups (n);

            auto p = lastGroup[3];
            for (; i < n; ++i)
            {
                const auto x = data[i];
                data[i] = hardClipAntiderivative (x, p);
                p = x;
            }
            lastInput = p;
        },
        dataIn, nIn, previousIn);
}

void ZvClip::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = juce::jmax ((float) spec.sampleRate, 8000.0f);
    oversampler.prepare ((int) juce::jmax (1u, spec.numChannels), (int) juce::jmax (1u, spec.maximumBlockSize));
    prepared = true;
    reset();
}

void ZvClip::reset()
{
    previous[0] = previous[1] = 0.0f;
    oversampler.reset();
}

void ZvClip::process (const juce::dsp::ProcessContextReplacing<float>& contextIn)
{
    zvVectorCloned (
        [this] (const juce::dsp::ProcessContextReplacing<float>& context) ZV_LAMBDA_ALWAYS_INLINE
        {
            const auto& input = context.getInputBlock();
            auto output = context.getOutputBlock();

            if (context.isBypassed || ! prepared)
            {
                if (input != output)
                    output.copyFrom (input);
                return;
            }

            auto up = oversampler.processSamplesUp (input);
            const auto n = up.getNumSamples();

            for (size_t ch = 0; ch < up.getNumChannels(); ++ch)
            {
                auto* d = up.getChannelPointer (ch);

                switch (type)
                {
                    case 0:
                    {
                        // The state is the previous input: the antiderivative form then averages the
                        // curve over each input step (a half-sample FIR), not over its own output.
                        float p = ch < 2 ? previous[ch] : 0.0f;
                        hardClipRun (d, n, p);
                        if (ch < 2)
                            previous[ch] = p;
                        break;
                    }
                    case 1:
                        for (size_t i = 0; i < n; ++i)
                            d[i] = softClip (d[i]);
                        break;
                    case 2:
                        for (size_t i = 0; i < n; ++i)
                            d[i] = cubicClip (d[i]);
                        break;
                    case 3:
                        for (size_t i = 0; i < n; ++i)
                            d[i] = sineClip (d[i]);
                        break;
                    default: break;
                }
            }

            oversampler.processSamplesDown (output);
        },
        contextIn);
}
