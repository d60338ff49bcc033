#include "dsp/PlateReverb.h"
#include "dsp/CurveFilterHelpers.h"
#include "dsp/Glide.h"
#include "dsp/ReservedMemory.h"
#include "dsp/RingDelay.h"
#include "dsp/SendDelayBlocks.h"
#include "dsp/VectorClones.h"

#include <cmath>
#include <initializer_list>

#if ZV_HAS_VECTOR_CLONES
#include <immintrin.h>

namespace
{
/** The four-lane loop of DattoroTank::shiftsFromPhases eight lanes wide, the shape's points read
    by the gathers of AVX2 processors: the same steps per lane. Does the largest multiple of eight
    phases not above n and returns it. */
__attribute__ ((target ("avx2"))) int plateShiftsEightWide (const float* shape, float* m, int n, float amount, float depth) noexcept
{
    const auto zero = _mm256_setzero_ps(), one = _mm256_set1_ps (1.0f), points = _mm256_set1_ps (127.0f);
    const auto amountV = _mm256_set1_ps (amount), depthV = _mm256_set1_ps (depth);
    int j = 0;
    for (; j + 8 <= n; j += 8)
    {
        const auto index = _mm256_mul_ps (points, _mm256_min_ps (_mm256_max_ps (_mm256_loadu_ps (m + j), zero), one));
        const auto whole = _mm256_cvttps_epi32 (index);
        const auto fraction = _mm256_sub_ps (index, _mm256_cvtepi32_ps (whole));
        const auto x0 = _mm256_i32gather_ps (shape, whole, 4);
        const auto x1 = _mm256_i32gather_ps (shape + 1, whole, 4);
        const auto v = _mm256_mul_ps (_mm256_add_ps (x0, _mm256_mul_ps (fraction, _mm256_sub_ps (x1, x0))), amountV);
        _mm256_storeu_ps (m + j, _mm256_mul_ps (depthV, _mm256_min_ps (_mm256_max_ps (v, zero), one)));
    }
    return j;
}
}
#endif

namespace
{
// A first-order TPT low-pass is stable only below Nyquist; every fixed or mapped cut-off of
// the reverb is kept below 0.49 of the sample rate so that low host rates stay finite.
float safeCutoff (float hz, float sampleRate) noexcept
{
    return juce::jlimit (1.0f, 0.49f * sampleRate, hz);
}
}

//==============================================================================
APF_For_Reverb::APF_For_Reverb()
{
    resize();
}

void APF_For_Reverb::resize()
{
    length = juce::jmax (1, (int) (delayTime * sampleRate));
    capacity = length + slack;
    // Written through here, on the thread that prepares: the window reaches the slack's pages
    // only as it slides, and the audio thread must not be the first to touch a page.
    data.malloc ((size_t) capacity);
    std::fill (data.get(), data.get() + capacity, 0.0f);
    position = 0;
}

void APF_For_Reverb::prepare (const juce::dsp::ProcessSpec& spec)
{
    const auto rate = (float) spec.sampleRate;
    if (rate != sampleRate || (int) (delayTime * rate) != length)
    {
        sampleRate = rate;
        resize();
    }
    reset();
}

void APF_For_Reverb::reset()
{
    // The window alone is read before it is written.
    position = 0;
    std::fill (data.get(), data.get() + length, 0.0f);
}

void APF_For_Reverb::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    if (context.isBypassed || block.getNumChannels() == 0)
        return;

    processBlock (block.getChannelPointer (0), (int) block.getNumSamples());
}

namespace
{
// The runs of APF_For_Reverb in functions of their own, whose restrict-qualified parameters tell
// the compiler (once they are inlined) that the spans do not overlap: the loops vectorise without
// a check of the pointers at run time.

/** One all-pass step: u the sample written D samples ago, w where this one's write goes. */
ZV_ALWAYS_INLINE float plateAllPassStep (float g, float u, float& w, float x) noexcept
{
    const auto wi = x - g * u;
    w = wi;
    return g * wi + u;
}

ZV_ALWAYS_INLINE void plateAllPassRun (float g, const float* __restrict u, float* __restrict w, float* __restrict x, int run) noexcept
{
    for (int i = 0; i < run; ++i)
        x[i] = plateAllPassStep (g, u[i], w[i], x[i]);
}

/** Four stages in series: gains g, reads u and writes w of each. */
ZV_ALWAYS_INLINE void plateAllPassSeriesRun (const float* g, const float* __restrict ua, const float* __restrict ub,
                                             const float* __restrict uc, const float* __restrict ud, float* __restrict wa,
                                             float* __restrict wb, float* __restrict wc, float* __restrict wd, float* __restrict x,
                                             int run) noexcept
{
    const auto ga = g[0], gb = g[1], gc = g[2], gd = g[3];
    for (int i = 0; i < run; ++i)
    {
        auto v = plateAllPassStep (ga, ua[i], wa[i], x[i]);
        v = plateAllPassStep (gb, ub[i], wb[i], v);
        v = plateAllPassStep (gc, uc[i], wc[i], v);
        x[i] = plateAllPassStep (gd, ud[i], wd[i], v);
    }
}

/** Two stages side by side, on xa and xb. */
ZV_ALWAYS_INLINE void plateAllPassPairRun (float ga, const float* __restrict ua, float* __restrict wa, float* __restrict xa, float gb,
                                           const float* __restrict ub, float* __restrict wb, float* __restrict xb, int run) noexcept
{
    for (int i = 0; i < run; ++i)
    {
        xa[i] = plateAllPassStep (ga, ua[i], wa[i], xa[i]);
        xb[i] = plateAllPassStep (gb, ub[i], wb[i], xb[i]);
    }
}
}

void APF_For_Reverb::processBlock (float* samplesIn, int nIn) noexcept
{
    zvVectorCloned (
        [this] (float* samples, int n) ZV_LAMBDA_ALWAYS_INLINE
        {
            for (int done = 0; done < n;)
            {
                const auto run = startRun (n - done);
                plateAllPassRun (gain, readSpan(), writeSpan(), samples + done, run);
                position += run;
                done += run;
            }
        },
        samplesIn, nIn);
}

void APF_For_Reverb::processSeries (APF_For_Reverb& a, APF_For_Reverb& b, APF_For_Reverb& c, APF_For_Reverb& d, float* samplesIn,
                                    int nIn) noexcept
{
    zvVectorCloned (
        [&a, &b, &c, &d] (float* samples, int n) ZV_LAMBDA_ALWAYS_INLINE
        {
            const float gains[4] { a.gain, b.gain, c.gain, d.gain };
            for (int done = 0; done < n;)
            {
                // Every stage's run ends where the first of them must.
                const auto m = n - done;
                const auto run = juce::jmin (juce::jmin (a.startRun (m), b.startRun (m)), juce::jmin (c.startRun (m), d.startRun (m)));
                plateAllPassSeriesRun (gains, a.readSpan(), b.readSpan(), c.readSpan(), d.readSpan(), a.writeSpan(), b.writeSpan(),
                                       c.writeSpan(), d.writeSpan(), samples + done, run);
                for (auto* stage : { &a, &b, &c, &d })
                    stage->position += run;
                done += run;
            }
        },
        samplesIn, nIn);
}

void APF_For_Reverb::processPair (APF_For_Reverb& a, float* xaIn, APF_For_Reverb& b, float* xbIn, int nIn) noexcept
{
    zvVectorCloned (
        [&a, &b] (float* xa, float* xb, int n) ZV_LAMBDA_ALWAYS_INLINE
        {
            for (int done = 0; done < n;)
            {
                const auto m = n - done;
                const auto run = juce::jmin (a.startRun (m), b.startRun (m));
                plateAllPassPairRun (a.gain, a.readSpan(), a.writeSpan(), xa + done, b.gain, b.readSpan(), b.writeSpan(), xb + done, run);
                a.position += run;
                b.position += run;
                done += run;
            }
        },
        xaIn, xbIn, nIn);
}

//==============================================================================
namespace
{
/** `count` steps of ModulatedAPF_For_Reverb::advancePhase(). A phase within 0..1 that a
        non-negative increment keeps below 1 never wraps (each sum is at least the one before),
        so the steps then are plain additions, eight to a loop pass. */
void advanceModulatedApfPhase (float& phase, float increment, int count) noexcept
{
    if (phase >= 0.0f && increment >= 0.0f)
    {
        auto p = phase;
        int i = 0;
        for (; i + 8 <= count; i += 8)
            for (int j = 0; j < 8; ++j)
                p += increment;
        for (; i < count; ++i)
            p += increment;

        if (p < 1.0f)
        {
            phase = p;
            return;
        }
    }

    for (int i = 0; i < count; ++i)
    {
        phase += increment;
        if (phase >= 1.0f || phase < 0.0f)
            phase -= std::floor (phase);
    }
}

/** The damping low-pass of both halves' line taps, times the decay k, into outA and outB. */
void plateDampLines (const float* tapA, const float* tapB, float* outA, float* outB, int len, float G, float k, float& dampingLeft,
                     float& dampingRight) noexcept
{
#if defined(__SSE2__) || defined(_M_X64)
    const auto gv = _mm_set1_ps (G), kv = _mm_set1_ps (k);
    auto s = _mm_setr_ps (dampingLeft, dampingRight, 0.0f, 0.0f);
    for (int i = 0; i < len; ++i)
        plate_one_pole::storePair (_mm_mul_ps (kv, plate_one_pole::lowPass (gv, s, plate_one_pole::loadPair (tapA + i, tapB + i))),
                                   outA + i, outB + i);
    plate_one_pole::readPair (s, dampingLeft, dampingRight);
#else
    auto sl = dampingLeft, sr = dampingRight;
    for (int i = 0; i < len; ++i)
    {
        outA[i] = k * plate_one_pole::lowPass (G, sl, tapA[i]);
        outB[i] = k * plate_one_pole::lowPass (G, sr, tapB[i]);
    }
    dampingLeft = sl;
    dampingRight = sr;
#endif
}
}

namespace
{
/** in[i] plus k times the other half's read of the sample before (cross[i - 1]; for
        i = 0 the feed carried over from the last piece), into out. cross[-1] is a guard that
        holds a number: the loop takes i = 0 as well, so that it runs whole vectors over a
        whole piece, and its sum there is then replaced. */
void plateCrossFeed (const float* __restrict in, const float* __restrict cross, float carried, float k, float* __restrict out,
                     int len) noexcept
{
    for (int i = 0; i < len; ++i)
        out[i] = in[i] + k * cross[i - 1];
    out[0] = in[0] + carried;
}

/** 0.6 (p1 + p2 + p3 - m1 - m2) per sample: one output channel's taps. */
void plateMixTaps (const float* __restrict p1, const float* __restrict p2, const float* __restrict p3, const float* __restrict m1,
                   const float* __restrict m2, float* __restrict out, int len) noexcept
{
    for (int i = 0; i < len; ++i)
        out[i] = 0.6f * (p1[i] + p2[i] + p3[i] - m1[i] - m2[i]);
}
}

ModulatedAPF_For_Reverb::ModulatedAPF_For_Reverb()
    : modulationTable (
        [] (float x)
        {
            return 0.46f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * x)
                   + 0.04f * std::cos (2.0f * juce::MathConstants<float>::twoPi * x);
        },
        0.0f, 1.0f, 128)
{
    resize();
}

void ModulatedAPF_For_Reverb::resize()
{
    const auto r = juce::jmax (sampleRate, 1000.0f);
    length = juce::jmax (1, (int) (r * delayTime));
    excursion = 16.0f / r;
    baseTime = delayTime - 16.0f / r;
    // Two spare samples: the read at `whole + 1` never reaches past the ring.
    ringSize = length + 2;
    mask = juce::nextPowerOfTwo (ringSize) - 1;
    data.calloc ((size_t) mask + 1);
    writePosition = 0;
}

void ModulatedAPF_For_Reverb::prepare (const juce::dsp::ProcessSpec& spec)
{
    const auto rate = (float) spec.sampleRate;
    if (rate != sampleRate || (int) (juce::jmax (rate, 1000.0f) * delayTime) != length)
    {
        sampleRate = rate;
        lfoIncrement = 0.1f / juce::jmax (rate, 1.0f);
        resize();
    }
    reset();
}

void ModulatedAPF_For_Reverb::reset()
{
    std::fill (data.get(), data.get() + mask + 1, 0.0f);
    restartSweep();
}

void ModulatedAPF_For_Reverb::updateReadPosition() noexcept
{
    updateCounter = 64;
    lastModulation = modulationTable.processSample (lfoPhase);
    const auto d = (lastModulation * excursion + baseTime) * sampleRate;
    const auto fl = std::floor (d);
    whole = juce::jlimit (1, ringSize - 1, (int) fl);
    fraction = juce::jmin (d - fl, 1.0f);
}

float ModulatedAPF_For_Reverb::processSample (float x) noexcept
{
    advancePhase();
    if (--updateCounter <= 0)
        updateReadPosition();

    const auto a = data[(writePosition - whole) & mask];
    const auto b = data[(writePosition - whole - 1) & mask];
    const auto v = a + fraction * (b - a);
    const auto w = x + gain * v;
    data[writePosition] = w;
    writePosition = (writePosition + 1) & mask;
    return v - gain * w;
}

template <typename Span>
void ModulatedAPF_For_Reverb::sweep (int n, Span&& span) noexcept
{
    for (int done = 0; done < n;)
    {
        advancePhase();
        if (--updateCounter <= 0)
            updateReadPosition();

        // This sample and the ones before the next move of the read position share it.
        const auto count = juce::jmin (updateCounter, n - done);
        advanceModulatedApfPhase (lfoPhase, lfoIncrement, count - 1);
        updateCounter -= count - 1;
        span (done, count);
        done += count;
    }
}

void ModulatedAPF_For_Reverb::processBlock (float* samplesIn, int nIn) noexcept
{
    zvVectorCloned (
        [this] (float* samples, int n) ZV_LAMBDA_ALWAYS_INLINE
        {
            const auto size = mask + 1;
            const auto g = gain;
            sweep (n,
                   [&] (int done, int count)
                   {
                       const auto f = fraction;
                       for (int end = done + count; done < end;)
                       {
                           // A run wraps none of the three positions; it is shorter than the delay (at most
                           // 64 samples), so its writes never reach its reads.
                           const auto readA = (writePosition - whole) & mask;
                           const auto readB = (writePosition - whole - 1) & mask;
                           const auto run = juce::jmin (end - done, whole, juce::jmin (size - writePosition, size - readA, size - readB));
                           const float* __restrict a = data.get() + readA;
                           const float* __restrict b = data.get() + readB;
                           float* __restrict w = data.get() + writePosition;
                           float* __restrict x = samples + done;
                           for (int i = 0; i < run; ++i)
                           {
                               const auto v = a[i] + f * (b[i] - a[i]);
                               const auto wi = x[i] + g * v;
                               w[i] = wi;
                               x[i] = v - g * wi;
                           }
                           writePosition = (writePosition + run) & mask;
                           done += run;
                       }
                   });
        },
        samplesIn, nIn);
}

void ModulatedAPF_For_Reverb::advanceSilent (int n) noexcept
{
    // processBlock() less the samples.
    sweep (n, [this] (int, int count) { writePosition = (writePosition + count) & mask; });
}

void ModulatedAPF_For_Reverb::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto block = context.getOutputBlock();
    if (context.isBypassed || block.getNumChannels() == 0)
        return;

    processBlock (block.getChannelPointer (0), (int) block.getNumSamples());
}

//==============================================================================
void ZvNoFbMtapDelay::setup (int newLength, int t0, int t1, int t2, int t3, int ahead, int reach)
{
    length = juce::jmax (1, newLength);
    ringSize = length + 1;
    mask = juce::nextPowerOfTwo (ringSize + juce::jmax (0, ahead)) - 1;
    mirrored = juce::jmin (mask + 1, juce::jmax (0, ahead) + juce::jmax (0, reach));
    data.calloc ((size_t) (mask + 1 + mirrored));
    // The pre-delay keeps its contents across resets, so no clear touches its pages before
    // the audio thread's writes sweep through them.
    makeResident (data.get(), sizeof (float) * (size_t) (mask + 1 + mirrored));
    writePosition = 0;
    pending = 0;
    taps[0] = t0;
    taps[1] = t1;
    taps[2] = t2;
    taps[3] = t3;
}

void ZvNoFbMtapDelay::reset()
{
    if (data != nullptr)
        std::fill (data.get(), data.get() + mask + 1 + mirrored, 0.0f);
}

void ZvNoFbMtapDelay::writeBlock (const float* x, int n) noexcept
{
    jassert (n <= mask + 1);
    const auto size = mask + 1;
    for (int done = 0; done < n;)
    {
        const auto run = juce::jmin (n - done, size - writePosition);
        std::copy (x + done, x + done + run, data.get() + writePosition);
        if (writePosition < mirrored)
        {
            const auto m = juce::jmin (run, mirrored - writePosition);
            std::copy (x + done, x + done + m, data.get() + size + writePosition);
        }
        writePosition = (writePosition + run) & mask;
        done += run;
    }
    pending = n;
}

namespace
{
/** ZvModMtapDelay::readModulatedAhead() of `count` taps at the same shifts in one pass: each
    tap's reads take the steps of a call of its own. */
template <size_t count>
ZV_ALWAYS_INLINE void plateModulatedReads (const ZvModMtapDelay& line, const int* taps, const float* shift, float* const* out,
                                           int n) noexcept
{
    int back[count];
    const float* q[count];
    float t[count];
    for (size_t k = 0; k < count; ++k)
    {
        jassert (taps[k] > (int) line.getDepth (0) && taps[k] <= line.getLength());
        back[k] = taps[k] + 1;
        q[k] = line.spanAhead (back[k]);
        t[k] = (float) taps[k];
    }
    int i = 0;

#if defined(__SSE2__) || defined(_M_X64)
    // Four reads at a time, the same single-precision steps per lane.
    __m128 tv[count];
    __m128i at[count]; // of the second read, b
    for (size_t k = 0; k < count; ++k)
    {
        tv[k] = _mm_set1_ps (t[k]);
        at[k] = _mm_setr_epi32 (back[k] - 1, back[k], back[k] + 1, back[k] + 2);
    }
    for (; i + 4 <= n; i += 4)
    {
        const auto s = _mm_loadu_ps (shift + i);
        for (size_t k = 0; k < count; ++k)
        {
            const auto x = _mm_sub_ps (tv[k], s);
            const auto whole = _mm_cvttps_epi32 (x);
            const auto fraction = _mm_sub_ps (x, _mm_cvtepi32_ps (whole));
            __m128 a, b;
            loadReadPairs (q[k], at[k], whole, b, a);
            _mm_storeu_ps (out[k] + i, _mm_add_ps (a, _mm_mul_ps (fraction, _mm_sub_ps (b, a))));
            at[k] = _mm_add_epi32 (at[k], _mm_set1_epi32 (4));
        }
    }
#endif

    for (; i < n; ++i)
        for (size_t k = 0; k < count; ++k)
        {
            const auto x = t[k] - shift[i];
            const auto whole = (int) x;
            const auto a = q[k][i + back[k] - whole];
            const auto b = q[k][i + back[k] - 1 - whole];
            out[k][i] = a + (x - (float) whole) * (b - a);
        }
}
}

void ZvModMtapDelay::readModulatedAhead (int tapIn, const float* shiftIn, float* outIn, int nIn) const noexcept
{
    zvVectorCloned ([this] (int tap, const float* shift, float* out, int n) ZV_LAMBDA_ALWAYS_INLINE
                    { plateModulatedReads<1> (*this, &tap, shift, &out, n); },
                    tapIn, shiftIn, outIn, nIn);
}

void ZvModMtapDelay::readModulatedAhead (int tapAIn, int tapBIn, const float* shiftIn, float* outAIn, float* outBIn, int nIn) const noexcept
{
    zvVectorCloned (
        [this] (int tapA, int tapB, const float* shift, float* outA, float* outB, int n) ZV_LAMBDA_ALWAYS_INLINE
        {
            const int tapPair[2] { tapA, tapB };
            float* const out[2] { outA, outB };
            plateModulatedReads<2> (*this, tapPair, shift, out, n);
        },
        tapAIn, tapBIn, shiftIn, outAIn, outBIn, nIn);
}

void ZvModMtapDelay::setup (int newLength, int t0, int t1, int t2, int t3, float depthFactor, int ahead)
{
    const auto depth = (float) juce::jmax (1, newLength) * depthFactor;
    // A modulated span reaches the depth, and the one sample of the interpolation, past the
    // ahead of the block.
    ZvNoFbMtapDelay::setup (newLength, t0, t1, t2, t3, ahead, (int) std::ceil (depth) + 2);
    const int t[4] { t0, t1, t2, t3 };
    for (int i = 0; i < 4; ++i)
    {
        tapPositions[i] = (float) t[i];
        depths[i] = depth;
    }
}

//==============================================================================
namespace
{
/** The diffuser's mono sum of the channels x and r, into x or into out. */
ZV_ALWAYS_INLINE void plateMonoSum (float* __restrict x, const float* __restrict r, int len) noexcept
{
    for (int i = 0; i < len; ++i)
        x[i] = (x[i] + r[i]) * 0.707f;
}

ZV_ALWAYS_INLINE void plateMonoSumInto (const float* __restrict x, const float* __restrict r, float* __restrict out, int len) noexcept
{
    for (int i = 0; i < len; ++i)
        out[i] = (x[i] + r[i]) * 0.707f;
}
}

DattoroDiffuser::DattoroDiffuser()
{
    stage1.setGain (0.75f);
    stage2.setGain (0.75f);
    stage3.setGain (0.625f);
    stage4.setGain (0.625f);
    preDelay.setCurrentAndTargetValue (0.0f);
}

int DattoroDiffuser::getStageLength (int stage) const noexcept
{
    switch (stage)
    {
        case 1: return stage1.getDelayLength();
        case 2: return stage2.getDelayLength();
        case 3: return stage3.getDelayLength();
        default: return stage4.getDelayLength();
    }
}

void DattoroDiffuser::prepare (const juce::dsp::ProcessSpec& spec)
{
    const juce::dsp::ProcessSpec mono { spec.sampleRate, spec.maximumBlockSize, 1 };
    const auto r = (float) spec.sampleRate;
    sampleRate = r;

    bandLimit = safeCutoff (12000.0f, r);
    bandLimitGain = plate_one_pole::gainFor (bandLimit, spec.sampleRate);

    stage1.setDelayTime (139.0f / r);
    stage2.setDelayTime (107.0f / r);
    stage3.setDelayTime (379.0f / r);
    stage4.setDelayTime (277.0f / r);
    stage1.prepare (mono);
    stage2.prepare (mono);
    stage3.prepare (mono);
    stage4.prepare (mono);

    // Delays up to `longest` samples read the samples written `longest` and `longest + 1` ago
    // (0 = the sample just written).
    const auto longest = juce::jmax (4, (int) (0.52f * r));
    preDelayMaximum = (float) longest;
    preDelayLine.setup (longest + 1, 0, 0, 0, 0, piece);
    prepared = true;

    reset();
}

float DattoroDiffuser::preDelaySeconds (float setting) noexcept
{
    return exponentialCurve20f (setting) * 0.5f;
}

float DattoroDiffuser::preDelayInSamples (float setting) const noexcept
{
    return preDelaySeconds (setting) * sampleRate;
}

void DattoroDiffuser::reset()
{
    stage1.reset();
    stage2.reset();
    stage3.reset();
    stage4.reset();
    resetSilent();
}

void DattoroDiffuser::resetSilent()
{
    bandLimitState = 0.0f;

    // After a reset the pre-delay sits at the stored setting at once, so that an unchanged
    // setting keeps its time across transport restarts and re-prepares.
    preDelay.reset ((int) std::floor (sampleRate * 0.03f));
    preDelay.setCurrentAndTargetValue (preDelayInSamples (preDelaySetting));
}

void DattoroDiffuser::setPreDelay (float x)
{
    if (x == preDelaySetting)
        return;

    preDelaySetting = x;
    preDelay.setTargetValue (preDelayInSamples (x));
}

void DattoroDiffuser::process (const juce::dsp::ProcessContextReplacing<float>& contextIn)
{
    zvVectorCloned (
        [this] (const juce::dsp::ProcessContextReplacing<float>& context) ZV_LAMBDA_ALWAYS_INLINE
        {
            auto block = context.getOutputBlock();
            const auto numChannels = block.getNumChannels();
            const auto n = block.getNumSamples();

            if (context.isBypassed || numChannels == 0 || ! prepared)
                return;

            auto* d = block.getChannelPointer (0);
            const auto* r = numChannels >= 2 ? block.getChannelPointer (1) : nullptr;

            // Per sample the mono sum, then the pre-delay writes and reads `delay` samples behind
            // that write (0 = the sample itself). A piece is written first, then read as spans.
            for (size_t start = 0; start < n; start += (size_t) piece)
            {
                const auto len = (int) juce::jmin ((size_t) piece, n - start);
                auto* x = d + start;
                if (! preDelay.isSmoothing())
                {
                    const auto delay = juce::jlimit (0.0f, preDelayMaximum, preDelay.getTargetValue());
                    const auto whole = (int) delay; // the floor: delay is not negative
                    const auto fraction = delay - (float) whole;
                    // The mono sum goes into the line itself where it can (see beginBlock()).
                    if (r != nullptr)
                    {
                        auto* in = preDelayLine.beginBlock (len, x);
                        if (in == x)
                            plateMonoSum (x, r + start, len);
                        else
                            plateMonoSumInto (x, r + start, in, len);
                        preDelayLine.endBlock (in, len);
                    }
                    else
                    {
                        preDelayLine.writeBlock (x, len);
                    }
                    const float* __restrict a = preDelayLine.spanAhead (whole);
                    const float* __restrict b = preDelayLine.spanAhead (whole + 1);
                    for (int i = 0; i < len; ++i)
                        x[i] = a[i] + fraction * (b[i] - a[i]);
                    preDelayLine.finishBlock();
                }
                else
                {
                    if (r != nullptr)
                        plateMonoSum (x, r + start, len);
                    for (int i = 0; i < len; ++i)
                    {
                        preDelayLine.write (x[i]);
                        const auto delay = juce::jlimit (0.0f, preDelayMaximum, preDelay.getNextValue());
                        const auto whole = (int) delay;
                        const auto a = preDelayLine.readFixedTap (whole + 1);
                        x[i] = a + (delay - (float) whole) * (preDelayLine.readFixedTap (whole + 2) - a);
                    }
                }
            }

            {
                const auto G = bandLimitGain;
                auto s = bandLimitState;
                for (size_t i = 0; i < n; ++i)
                    d[i] = plate_one_pole::lowPass (G, s, d[i]);
                bandLimitState = s;
            }
            APF_For_Reverb::processSeries (stage1, stage2, stage3, stage4, d, (int) n);

            if (numChannels >= 2)
                juce::FloatVectorOperations::copy (block.getChannelPointer (1), d, (int) n);
        },
        contextIn);
}

void DattoroDiffuser::advanceSilent (int n) noexcept
{
    // process() less the samples: the mono sum, the pre-delay's reads, the band limit and the
    // all-passes turn +0 into +0 and write +0 where +0 stands (where the rings stand makes no
    // difference to what they read). The pre-delay's glide, stepped per sample piece by piece,
    // comes to the same as n steps.
    if (prepared)
        advanceGlide (preDelay, n);
}

//==============================================================================
DattoroTank::DattoroTank()
{
    for (int i = 0; i < 128; ++i)
        modulationShape[i] = std::abs (std::cos (juce::MathConstants<float>::pi * ((float) i / 127.0f)));
    modulationShape[128] = modulationShape[127];

    allPassLeft.setGain (0.51f);
    allPassRight.setGain (0.51f);
    modAllPassLeft.setGain (0.7f);
    modAllPassRight.setGain (0.7f);

    decay.setCurrentAndTargetValue (0.7421f);
    dampingAmount.setCurrentAndTargetValue (0.5f);
    modulationRate.setCurrentAndTargetValue (0.5f);
    modulationDepth.setCurrentAndTargetValue (0.1f);
}

float DattoroTank::getDampingTop() const noexcept
{
    return juce::jmin (0.49f * (float) spec.sampleRate, 14000.0f);
}

void DattoroTank::updateDampingCutoff (float s) noexcept
{
    const auto top = getDampingTop();
    dampingCutoff = safeCutoff (2000.0f + s * (top - 2000.0f), (float) spec.sampleRate);
    dampingGain = plate_one_pole::gainFor (dampingCutoff, spec.sampleRate);
}

void DattoroTank::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const auto r = (float) spec.sampleRate;
    const auto maxBlock = juce::jmax ((size_t) 1, (size_t) spec.maximumBlockSize);

    modulationBlock = juce::dsp::AudioBlock<float> (modulationStorage, 2, maxBlock);
    modulationBlock.clear();

    const auto rampRate = juce::jmax (r, 1000.0f);
    for (auto* ramp : { &ramp1, &ramp2 })
    {
        ramp->setSampleRate (rampRate, (int) std::floor (0.005f * rampRate));
        ramp->phase = 0.0f;
        ramp->offset = 0.375f;
        ramp->countdown = 0;
    }
    ramp1.increment = ramp1.targetIncrement = 1.08f * ramp1.incrementScale;
    ramp2.increment = ramp2.targetIncrement = 0.73f * ramp2.incrementScale;

    const juce::dsp::ProcessSpec mono { spec.sampleRate, spec.maximumBlockSize, 1 };
    modAllPassLeft.setDelayTime (683.0f / r);
    modAllPassRight.setDelayTime (929.0f / r);
    modAllPassLeft.prepare (mono);
    modAllPassRight.prepare (mono);
    allPassLeft.setDelayTime (1801.0f / r);
    allPassRight.setDelayTime (2657.0f / r);
    allPassLeft.prepare (mono);
    allPassRight.prepare (mono);

    lineA.setup (4451, 4451, 353, 3623, 1987, piece);
    lineB.setup (4217, 4217, 263, 2971, 2111, piece);
    lineC.setup (3719, 3719, 1063, 2671, 0, 0.03f, piece);
    lineD.setup (3163, 3163, 127, 1997, 0, 0.03f, piece);

    decay.reset ((int) std::floor (0.0007f * r));
    dampingAmount.reset ((int) std::floor (0.0004f * r));
    modulationRate.reset ((int) std::floor (0.0005f * r));
    modulationDepth.reset ((int) std::floor (0.005f * r));

    // The damping filter follows the present setting at once (also after a re-prepare, when
    // the smoother already sits at its target and would never recompute it).
    updateDampingCutoff (dampingAmount.getTargetValue());

    reset();
}

void DattoroTank::reset()
{
    allPassLeft.reset();
    allPassRight.reset();
    modAllPassLeft.reset();
    modAllPassRight.reset();
    lineA.reset();
    lineB.reset();
    lineC.reset();
    lineD.reset();
    resetSilent();
}

void DattoroTank::resetSilent()
{
    crossFeedLeft = crossFeedRight = 0.0f;
    modAllPassLeft.restartSweep();
    modAllPassRight.restartSweep();
    dampingLeft = dampingRight = 0.0f;
}

void DattoroTank::setDamping (float x)
{
    dampingAmount.setTargetValue (dampingCurve (x, [] (float v) { return (zvFastExp (std::log (8.0f) * (1.0f - v)) - 1.0f) / 7.0f; }));
}

void DattoroTank::setDecay (float x)
{
    decay.setTargetValue (decayCurve (x, [] (float v) { return std::pow (v, 0.4f) * 0.8895f + 0.11f; }));
}

void DattoroTank::setModulation (float rateHz, float depth)
{
    modulationRate.setTargetValue (rateHz);
    modulationDepth.setTargetValue (depth);
}

void DattoroTank::restartModulation() noexcept
{
    ramp1.restart();
    ramp2.restart();
}

void DattoroTank::shiftsFromPhases (float* m1In, float* m2In, int nIn) noexcept
{
    zvVectorClonedTagged (
        [this] (auto tag, float* m1, float* m2, int n) ZV_LAMBDA_ALWAYS_INLINE
        {
            // The shape keeps the modulation within 0..1 and so does the depth, so the lines'
            // modulated reads stay within their spans; the clamp (which never binds) makes that hold
            // for any value.
            const auto* shape = modulationShape;
            const auto depthC = lineC.getDepth (0);
            const auto depthD = lineD.getDepth (0);
            const auto shiftFor = [shape] (float phase, float amount, float depth) noexcept
            {
                const auto index = 127.0f * juce::jlimit (0.0f, 1.0f, phase);
                const auto whole = (int) index;
                const auto x0 = shape[whole];
                const auto v = x0 + (index - (float) whole) * (shape[whole + 1] - x0);
                return depth * juce::jmin (1.0f, juce::jmax (0.0f, v * amount));
            };

            int i = 0;
            if (modulationDepth.isSmoothing())
            {
                for (; i < n; ++i)
                {
                    const auto g = modulationDepth.getNextValue();
                    m1[i] = shiftFor (m1[i], g, depthC);
                    m2[i] = shiftFor (m2[i], g, depthD);
                }
                return;
            }

            const auto g = modulationDepth.getTargetValue();

            // Eight phases at a time in the AVX2 version, then four, the same single-precision steps
            // per lane.
            int wide = 0;
#if ZV_HAS_VECTOR_CLONES
            if constexpr (decltype (tag)::avx2)
            {
                wide = plateShiftsEightWide (shape, m1, n, g, depthC);
                plateShiftsEightWide (shape, m2, n, g, depthD);
            }
#else
            juce::ignoreUnused (tag);
#endif
            i = wide;

#if defined(__SSE2__) || defined(_M_X64)
            const auto zero = _mm_setzero_ps(), one = _mm_set1_ps (1.0f), points = _mm_set1_ps (127.0f);
            const auto amount = _mm_set1_ps (g);
            for (auto [m, depth] : { std::pair<float*, float> { m1, depthC }, std::pair<float*, float> { m2, depthD } })
            {
                const auto dv = _mm_set1_ps (depth);
                for (int j = wide; j + 4 <= n; j += 4)
                {
                    const auto index = _mm_mul_ps (points, _mm_min_ps (_mm_max_ps (_mm_loadu_ps (m + j), zero), one));
                    const auto whole = _mm_cvttps_epi32 (index);
                    const auto fraction = _mm_sub_ps (index, _mm_cvtepi32_ps (whole));
                    __m128 x0, x1;
                    // The phases move slowly: the four mostly share one pair of points.
                    if (allLanesEqual (whole))
                    {
                        const auto* p = shape + _mm_cvtsi128_si32 (whole);
                        x0 = _mm_set1_ps (p[0]);
                        x1 = _mm_set1_ps (p[1]);
                    }
                    else
                    {
                        alignas (16) int k[4];
                        _mm_store_si128 (reinterpret_cast<__m128i*> (k), whole);
                        gatherAdjacentPairs (shape, k, x0, x1);
                    }
                    const auto v = _mm_mul_ps (_mm_add_ps (x0, _mm_mul_ps (fraction, _mm_sub_ps (x1, x0))), amount);
                    _mm_storeu_ps (m + j, _mm_mul_ps (dv, _mm_min_ps (_mm_max_ps (v, zero), one)));
                }
            }
            i = juce::jmax (wide, n & ~3);
#endif

            for (; i < n; ++i)
            {
                m1[i] = shiftFor (m1[i], g, depthC);
                m2[i] = shiftFor (m2[i], g, depthD);
            }
        },
        m1In, m2In, nIn);
}

void DattoroTank::advanceSilent (int n, bool running) noexcept
{
    // process() less the samples: every line, all-pass and filter of the loop turns +0 into
    // +0 (the decay and the gains are positive), so the cross feeds and dampings stay +0, and
    // where the rings stand makes no difference to what they read. Standing, the all-passes'
    // sweeps are left too: a reset restarts them.
    if (modulationBlock.getNumChannels() != 2)
        return;
    n = juce::jmin (n, (int) modulationBlock.getNumSamples());
    if (n <= 0)
        return;

    if (dampingAmount.isSmoothing())
        updateDampingCutoff (dampingAmount.getNextValue());

    const auto q = modulationRate.getNextValue();
    ramp1.setRate (q);
    ramp2.setRate (0.7f * q);
    advancePhaseRamps (ramp1, ramp2, n);
    advanceGlide (modulationDepth, n);
    decay.getNextValue();

    if (running)
    {
        modAllPassLeft.advanceSilent (n);
        modAllPassRight.advanceSilent (n);
    }
}

void DattoroTank::process (const juce::dsp::ProcessContextReplacing<float>& contextIn)
{
    zvVectorCloned (
        [this] (const juce::dsp::ProcessContextReplacing<float>& context) ZV_LAMBDA_ALWAYS_INLINE
        {
            auto block = context.getOutputBlock();
            if (context.isBypassed || block.getNumChannels() != 2 || modulationBlock.getNumChannels() != 2)
                return;

            const auto n = (int) juce::jmin (block.getNumSamples(), modulationBlock.getNumSamples());
            if (n <= 0)
                return;

            if (dampingAmount.isSmoothing())
                updateDampingCutoff (dampingAmount.getNextValue());

            const auto q = modulationRate.getNextValue();
            ramp1.setRate (q);
            ramp2.setRate (0.7f * q);

            auto* m1 = modulationBlock.getChannelPointer (0);
            auto* m2 = modulationBlock.getChannelPointer (1);
            ramp1.fillBlock (modulationBlock.getSingleChannelBlock (0), n);
            ramp2.fillBlock (modulationBlock.getSingleChannelBlock (1), n);

            shiftsFromPhases (m1, m2, n);

            const auto k = decay.getNextValue();
            const auto G = dampingGain;

            auto* left = block.getChannelPointer (0);
            auto* right = block.getChannelPointer (1);

            // Per sample the loop reads each line before writing it. Every read that feeds the loop
            // back (the cross feeds from lines C and D, the damped taps of lines A and B, the all-pass
            // rings) reaches further back than a piece is long, so over a piece each stage can run to
            // its end before the next: the arithmetic and its order per sample stay those of the
            // sample-by-sample loop.
            for (int start = 0; start < n; start += piece)
            {
                const auto len = juce::jmin (piece, n - start);
                auto* __restrict l = left + start;
                auto* __restrict r = right + start;
                const auto* shiftC = m1 + start;
                const auto* shiftD = m2 + start;

                // The cross feeds: the first from the last piece, the others from this piece's reads.
                auto* crossC = crossReadC + 1;
                auto* crossD = crossReadD + 1;
                lineC.readModulatedAhead (3719, shiftC, crossC, len);
                lineD.readModulatedAhead (3163, shiftD, crossD, len);
                // Lines A and B take what the modulated all-passes give, lines C and D what the
                // damping and the all-passes give, computed in the lines where they can be.
                auto* toA = lineA.beginBlock (len, feedA);
                auto* toB = lineB.beginBlock (len, feedB);
                plateCrossFeed (l, crossD, crossFeedLeft, k, toA, len);
                plateCrossFeed (r, crossC, crossFeedRight, k, toB, len);
                crossFeedRight = k * crossC[len - 1];
                crossFeedLeft = k * crossD[len - 1];

                modAllPassLeft.processBlock (toA, len);
                modAllPassRight.processBlock (toB, len);
                lineA.endBlock (toA, len);
                lineB.endBlock (toB, len);

                auto* toC = lineC.beginBlock (len, lineInA);
                auto* toD = lineD.beginBlock (len, lineInB);
                plateDampLines (lineA.spanAhead (4451), lineB.spanAhead (4217), toC, toD, len, G, k, dampingLeft, dampingRight);
                APF_For_Reverb::processPair (allPassLeft, toC, allPassRight, toD, len);
                lineC.endBlock (toC, len);
                lineD.endBlock (toD, len);

                lineC.readModulatedAhead (1063, 2671, shiftC, readC, readC2, len);
                lineD.readModulatedAhead (127, 1997, shiftD, readD, readD2, len);
                plateMixTaps (lineB.spanAhead (263), lineB.spanAhead (2971), readD2, lineA.spanAhead (1987), readC, l, len);
                plateMixTaps (lineA.spanAhead (353), lineA.spanAhead (3623), readC2, lineB.spanAhead (2111), readD, r, len);

                for (auto* line : std::initializer_list<ZvNoFbMtapDelay*> { &lineA, &lineB, &lineC, &lineD })
                    line->finishBlock();
            }

            if (std::abs (crossFeedLeft) <= 1.0e-8f)
                crossFeedLeft = 0.0f;
            if (std::abs (crossFeedRight) <= 1.0e-8f)
                crossFeedRight = 0.0f;
        },
        contextIn);
}
