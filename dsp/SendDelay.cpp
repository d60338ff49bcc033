#include "dsp/SendDelay.h"
#include "dsp/VectorClones.h"

#include "dsp/RingDelay.h"
#include "dsp/VectorMath.h"

#include <cmath>
#include <utility>
#include <mutex>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

//==============================================================================
void SendDelayLine::allocate (int numChannels, int capacityInSamples)
{
    jassert (numChannels <= 2);
    channels = juce::jlimit (1, 2, numChannels);
    maximumCapacity = juce::jmax (4, capacityInSamples);
    stride = (size_t) maximumCapacity;
    reserved.reserve (0);
    // Not cleared: reads only reach samples written since the last clear, so the pages of a
    // long line are touched only as far as the delay actually runs.
    fixed.malloc ((size_t) channels * stride);
    next = resident = answeredOffer = answeredExtent = maximumCapacity;
    offered = takenUp = extent = maximumCapacity;
    length[0] = length[1] = maximumCapacity;
    clear();
}

void SendDelayLine::reserve (int numChannels, int maximumCapacityIn, int capacity)
{
    jassert (numChannels <= 2);
    channels = juce::jlimit (1, 2, numChannels);
    maximumCapacity = juce::jmax (4, maximumCapacityIn);
    // Each channel's ring starts on a page of its own, so that its pages are its own to hand back.
    const auto page = ReservedFloats::pageFloats();
    stride = ((size_t) maximumCapacity + page - 1) / page * page;
    fixed.free();
    if (reserved.size() != (size_t) channels * stride)
        reserved.reserve ((size_t) channels * stride);
    else
        reserved.release (0, reserved.size());
    resident = 0;
    next = juce::jlimit (4, maximumCapacity, capacity);
    provide (next);
    takenUp = extent = answeredOffer = answeredExtent = next;
    length[0] = length[1] = next;
    clear();
}

void SendDelayLine::clear() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        writePos[c] = written[c] = 0;
        length[c] = boundary[c] = next;
    }
}

void SendDelayLine::settle (int c) noexcept
{
    if (written[c] == writePos[c] && (next > length[c] || writePos[c] < next))
        length[c] = next; // not wrapped since the clear: the samples sit at the ring's start
    boundary[c] = next < length[c] && writePos[c] < next ? next : length[c];
}

void SendDelayLine::takeOffer() noexcept
{
    const auto o = offered.load (std::memory_order_acquire);
    if (o != next)
    {
        next = o;
        for (int c = 0; c < 2; ++c)
            settle (c);
    }

    // The answer changes when the offer does and when a ring has changed its length.
    const auto reach = juce::jmax (juce::jmax (length[0], length[1]), next);
    if (reach != answeredExtent || o != answeredOffer)
    {
        answeredExtent = reach;
        answeredOffer = o;
        extent.store (reach, std::memory_order_relaxed);
        takenUp.store (o, std::memory_order_release);
    }
}

int SendDelayLine::provide (int capacity) noexcept
{
    if (reserved.get() == nullptr)
        return resident;

    const auto want = juce::jlimit (4, maximumCapacity, capacity);
    if (want > resident)
    {
        for (int c = 0; c < channels; ++c)
            reserved.touch ((size_t) c * stride + (size_t) resident, (size_t) c * stride + (size_t) want);
        resident = want;
    }
    offered.store (want, std::memory_order_release);

    // Once the audio thread has taken this offer up, it touches nothing beyond its extent or
    // the offer again until a longer one comes.
    if (takenUp.load (std::memory_order_acquire) == want)
    {
        const auto keep = juce::jmax (want, extent.load (std::memory_order_relaxed));
        if (keep < resident)
        {
            for (int c = 0; c < channels; ++c)
                reserved.release ((size_t) c * stride + (size_t) keep, (size_t) c * stride + (size_t) resident);
            resident = keep;
        }
    }
    return resident;
}

void SendDelayLine::Cursor::readChunk (const float* delayIn, float* outIn, int nIn, float longestIn) const noexcept
{
    zvVectorCloned (
        [this] (const float* delay, float* out, int n, float longest) ZV_LAMBDA_ALWAYS_INLINE
        {
            int i = 0;
#if defined(__SSE2__) || defined(_M_X64)
            // The older sample of the read of delay[i] is the one at pos + i - 1 - floor (delay[i]); when
            // even the longest delay's lies at or after the ring's start, no read of the chunk wraps and
            // each one's two samples are neighbours, four reads at a time with readAhead()'s arithmetic.
            if (pos > (int) longest)
                i = readUnwrappedFours (ring, pos - 1, delay, out, n);
#else
            juce::ignoreUnused (longest);
#endif
            for (; i < n; ++i)
                out[i] = readAhead (i + 1, delay[i]);
        },
        delayIn, outIn, nIn, longestIn);
}

//==============================================================================
namespace send_delay
{
/** A side's time (ms) over a piece where it stands still: one value. */
struct StandingTime
{
    float value;
    float at (int) const noexcept { return value; }
#if defined(__SSE2__) || defined(_M_X64)
    __m128 four (int) const noexcept
    {
        return _mm_set1_ps (value);
    }
#endif
};

/** A side's time (ms) over a piece where it glides: one per sample. */
struct GlidingTime
{
    const float* t;
    float at (int i) const noexcept { return t[i]; }
#if defined(__SSE2__) || defined(_M_X64)
    __m128 four (int i) const noexcept
    {
        return _mm_loadu_ps (t + i);
    }
#endif
};

/** out[i] = (right[i] + left[i]) x 0.707: what ping-pong feeds the left line, before its feedback. */
static ZV_ALWAYS_INLINE void midOf (const float* __restrict left, const float* __restrict right, float* __restrict out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = (right[i] + left[i]) * 0.707f;
}

/** out[i] = a[i] - b[i] (out is a line's ring, the others a chunk's own spans). */
static ZV_ALWAYS_INLINE void difference (const float* __restrict a, const float* __restrict b, float* __restrict out, int n) noexcept
{
    for (int i = 0; i < n; ++i)
        out[i] = a[i] - b[i];
}

/** What a modulation value becomes as a delay in samples. */
struct DelayLimits
{
    float scale, depthOffset, perMs, maxDelay, readLimit;
};

/** out[i] = the delay (samples) of modulation value m[i] at time time.at (i); out may be m.
    Widens shortest..longest to take in the delays. */
template <typename Time>
static ZV_ALWAYS_INLINE void delaysOf (const float* m, float* out, int n, Time time, DelayLimits limits, float& shortest,
                                       float& longest) noexcept
{
    // The limits are locals, so that the stores to out cannot be taken to change them. d is at
    // least one millisecond (or NaN), so the clamp's lower bound of 0 never binds and is left out.
    const auto scale = limits.scale, depthOffset = limits.depthOffset, perMs = limits.perMs, maxDelay = limits.maxDelay,
               readLimit = limits.readLimit;
    int i = 0;
#if defined(__SSE2__) || defined(_M_X64)
    // Four at a time: maxps (1, v) is jmax (v, 1) and minps (limit, v) is jmin (v, limit), NaN
    // included. The range of the delays is taken in the same pass, as widenDelayRange() would.
    if (n >= 4)
    {
        const auto vScale = _mm_set1_ps (scale), vOffset = _mm_set1_ps (depthOffset), vPerMs = _mm_set1_ps (perMs);
        const auto one = _mm_set1_ps (1.0f), vMax = _mm_set1_ps (maxDelay), vLimit = _mm_set1_ps (readLimit);
        DelayRangeLanes range (shortest, longest);
        for (; i + 4 <= n; i += 4)
        {
            const auto v = _mm_add_ps (_mm_add_ps (_mm_mul_ps (vScale, _mm_loadu_ps (m + i)), time.four (i)), vOffset);
            const auto d = _mm_min_ps (vLimit, _mm_min_ps (vMax, _mm_mul_ps (_mm_max_ps (one, v), vPerMs)));
            _mm_storeu_ps (out + i, d);
            range.take (d);
        }
        range.finish (shortest, longest);
    }
#endif
    for (; i < n; ++i)
    {
        const auto d = juce::jmax (scale * m[i] + time.at (i) + depthOffset, 1.0f) * perMs;
        out[i] = juce::jmin (juce::jmin (d, maxDelay), readLimit);
        shortest = juce::jmin (shortest, out[i]);
        longest = juce::jmax (longest, out[i]);
    }
}
}

//==============================================================================
SendDelayCore::SendDelayCore()
    : waveTable ([] (float x) { return (1.0f - std::abs (std::sin (juce::MathConstants<float>::pi * x)) - 0.5f) * 2.0f; })
{
    highPass.setType (juce::dsp::FirstOrderTPTFilterType::highpass);
    lowPass.setType (juce::dsp::FirstOrderTPTFilterType::lowpass);
    timeSmoother.setType (juce::dsp::FirstOrderTPTFilterType::lowpass);
    timeSmoother.setCutoffFrequency (0.35);
}

float SendDelayCore::syncTime (int index, int type, float tempoReciprocal) noexcept
{
    // 1.875 s x 2^index per beat per minute: index 0 = 1/128 note .. 7 = a whole note.
    const float k = type == 1 ? 0.666667f : (type == 2 ? 1.5f : 1.0f);
    return 1.875f * (float) (1 << juce::jlimit (0, 7, index)) * k * tempoReciprocal;
}

void SendDelayCore::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    const auto r = (float) spec.sampleRate;
    const auto maxBlock = (size_t) juce::jmax (1u, spec.maximumBlockSize);

    samplesPerMs = r / 1000.0f;
    lowPassUpper = juce::jmin (0.49f * r, lowPassRange[1]);
    lowPassLower = juce::jmin (lowPassLower, lowPassUpper);
    logLowPassUpper = std::log (lowPassUpper);
    logLowPassLower = std::log (lowPassLower);

    timeBlock = juce::dsp::AudioBlock<float> (timeStorage, 2, maxBlock);
    timeBlock.clear();
    modulationBuffer.setSize (2, (int) maxBlock, false, false, true);

    // The line reserves room for the longest time any tempo down to 5 BPM can ask for and
    // holds in memory what the present tempo can reach; the message thread gives it more or
    // less as the tempo changes (serviceMemory), so nothing is allocated on the audio thread.
    const auto longest = lineLengthFor (1.0f / 5.0f);
    const auto capacity = quantisedLength (lineLengthFor (settings.tempoReciprocal), longest);
    const std::lock_guard<std::mutex> guard (memoryGuard);
    delayLine.reserve (2, longest, capacity);
    offeredLength = capacity;
    wantedLength = capacity;
    limitsKnown = false;
    updateMaxDelay();

    stereoBuffer.prepare (spec);
    ducker.prepare (spec);
    lfo.prepare (spec);

    const juce::dsp::ProcessSpec stereo { spec.sampleRate, spec.maximumBlockSize, 2 };
    timeSmoother.prepare (stereo);
    timeSmoother.setCutoffFrequency (0.35);
    highPass.prepare (stereo);
    highPass.setCutoffFrequency (20.0f);
    lowPass.prepare (stereo);
    lowPass.setCutoffFrequency (juce::jmin (12000.0f, lowPassUpper));
    drive.prepare (spec);

    const auto blockSteps = (int) std::floor (spec.sampleRate * 0.001);
    feedbackGain.reset (blockSteps);
    highPassControl.reset (blockSteps);
    lowPassControl.reset (blockSteps);
    modulationDepth.reset ((int) std::floor (spec.sampleRate * 0.02));
    inputGain.reset ((int) std::floor (spec.sampleRate * 0.01));
    for (auto* s : { &feedbackGain, &highPassControl, &lowPassControl, &modulationDepth, &inputGain })
        s->setCurrentAndTargetValue (s->getTargetValue());
}

void SendDelayCore::reset()
{
    delayLine.clear();
    highPass.reset();
    lowPass.reset();
    timeSmoother.reset();
    feedbackSample[0] = feedbackSample[1] = 0.0f;
    drive.reset();
    ducker.reset();
    lfo.reset(); // (the stereo buffer, which nothing writes, stays as its prepare cleared it)
    updateMaxDelay();
    refresh = true;
    clear = true;
}

float SendDelayCore::maximumTimeFor (float tempoReciprocal) noexcept
{
    return juce::jmax (juce::jmin (tempoReciprocal, 1.0f / 5.0f) * 360.0f * 1.5f, 1.5f);
}

int SendDelayCore::lineLengthFor (float tempoReciprocal) const noexcept
{
    // The longest delay's samples and the margin the reads and pieces need.
    const auto n = std::nearbyint (juce::jmax ((double) spec.sampleRate * (double) maximumTimeFor (tempoReciprocal), 2048.0));
    return (int) n + 129;
}

int SendDelayCore::quantisedLength (int samples, int longest) noexcept
{
    // Steps of at least an eighth, so that a tempo that glides asks for a new length rarely.
    const auto step = juce::jmax ((int) ReservedFloats::pageFloats(), juce::nextPowerOfTwo (samples) / 8);
    return juce::jmin (longest, (samples + step - 1) / step * step);
}

int SendDelayCore::serviceMemory() noexcept
{
    // A prepare on another thread is making the line anew: the next turn sees it.
    std::unique_lock<std::mutex> guard (memoryGuard, std::try_to_lock);
    if (! guard.owns_lock())
        return -1;

    const auto longest = delayLine.getMaximumCapacity();
    const auto wanted = quantisedLength (wantedLength.load (std::memory_order_relaxed), longest);
    // A longer line at once; a shorter one once the tempo asks for at most half.
    if (wanted > offeredLength || wanted * 2 <= offeredLength)
        offeredLength = wanted;
    return delayLine.provide (offeredLength);
}

void SendDelayCore::updateMaxDelay()
{
    // The limits follow the tempo alone (and the sample rate, which prepare sets before it calls
    // this): the rounding is taken again only when the tempo moves, compared bit for bit.
    if (! limitsKnown || ! sameBits (settings.tempoReciprocal, limitsTempo))
    {
        limitsKnown = true;
        limitsTempo = settings.tempoReciprocal;
        maximumTime = maximumTimeFor (settings.tempoReciprocal);
        roundedLongest = std::nearbyint (juce::jmax ((double) spec.sampleRate * (double) maximumTime, 2048.0));
        limitsLength = lineLengthFor (settings.tempoReciprocal);
    }
    maximumDelay = juce::jmin ((float) (roundedLongest - 16.0), (float) (delayLine.getCapacity() - 1));

    if (limitsLength != wantedLength.load (std::memory_order_relaxed))
        wantedLength.store (limitsLength, std::memory_order_relaxed);
}

void SendDelayCore::updateTiming()
{
    // The limit follows the present tempo; a longer line for a slower one comes from the
    // message thread, and the reads stay within the line until it has arrived.
    updateMaxDelay();

    const float t =
        settings.sync ? syncTime (settings.syncIndex, settings.syncType, settings.tempoReciprocal) : freeTimeSeconds (settings.freeTime);

    leftTime = t < 0.03f ? 0.03f : juce::jmin (t, maximumTime);
    const float f = rightTimeFactor (settings.timeOffset);
    rightTime = juce::jmin (f * leftTime, maximumTime);
    snapTime = refresh;
}

void SendDelayCore::updateParameters()
{
    inputGain.setTargetValue (1.0f);
    updateTiming();
    pingPong = settings.pingPong;
    feedbackGain.setTargetValue (juce::jlimit (0.00001f, 1.2f, settings.feedback * 1.2f));
    highPassControl.setTargetValue (juce::jlimit (0.00001f, 0.999999f, settings.highPass));
    lowPassControl.setTargetValue (juce::jlimit (0.00001f, 0.999999f, settings.lowPass));

    if (highPassControl.isSmoothing() || refresh)
    {
        const auto u = highPassControl.getNextValue();
        highPass.setCutoffFrequency (std::exp (logHighPassLower + u * (logHighPassUpper - logHighPassLower)));
    }

    if (lowPassControl.isSmoothing() || refresh)
    {
        const auto u = lowPassControl.getNextValue();
        lowPass.setCutoffFrequency (std::exp (logLowPassLower + u * (logLowPassUpper - logLowPassLower)));
    }

    drive.setDrive (juce::jlimit (0.000001f, 1.0f, settings.drive));

    const auto m = settings.modRate;
    const auto rateHz = rateCurve (m, [] (float v) { return std::abs ((std::pow (300.0f, v) - 1.0f) / 299.0f * 19.95f + 0.05f); });
    lfo.setRate (rateHz * lfo.inverseSampleRate);

    modulationDepth.setTargetValue (settings.modDepth * 0.5f);
    refresh = false;
}

template <typename Piece>
void SendDelayCore::forEachPiece (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<const float>& sideChain, Piece&& piece)
{
    delayLine.takeOffer();
    forEachPreparedPiece (block, sideChain, timeBlock.getNumSamples(), std::forward<Piece> (piece));
}

void SendDelayCore::processStepMode (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<const float>& sideChain)
{
    forEachPiece (block, sideChain,
                  [this] (juce::dsp::AudioBlock<float> b, const juce::dsp::AudioBlock<const float>& side) { processPiece (b, side); });
}

void SendDelayCore::processSilent (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<const float>& sideChain, bool running)
{
    jassert (clear);
    forEachPiece (block, sideChain,
                  [this, running] (juce::dsp::AudioBlock<float> b, const juce::dsp::AudioBlock<const float>& side)
                  { silentPiece ((int) b.getNumSamples(), (int) juce::jmin (b.getNumChannels(), (size_t) 2), side, running); });
}

void SendDelayCore::silentPiece (int n, int c, const juce::dsp::AudioBlock<const float>& sideChain, bool running)
{
    // processPiece step by step for an input of +0 into a clear delay. What it skips leaves +0
    // as +0: the line's reads of +0 interpolate to +0 (where the line stands makes no difference
    // to what it reads, so its writes of +0 are left out), the filters' states stay +0, the
    // feedback saturates +0 to +0, the drive shapes +0 to +0 and the ducking scales it by a
    // gain of at least 0. What keeps time is stepped the same way; while the transport stands,
    // only what a reset at its start keeps (the glides of the settings and the drive's curve).
    if (n <= 0 || c <= 0)
        return;

    updateParameters();
    advanceGlide (inputGain, n);
    feedbackGain.getNextValue();
    advanceGlide (modulationDepth, n);
    drive.advance ((size_t) n);

    const bool ducking = settings.duckSensitivity > 0.0f;
    if (ducking)
    {
        ducker.setSensitivity (settings.duckSensitivity);
        ducker.setRelease (settings.duckRelease);
    }
    if (! running)
        return;

    if (ducking)
        duckLevel (sideChain);
    else
        ducker.reset();

    lfo.advance (n, (int) modulationBuffer.getNumChannels());
    glideTimes (n);
}

void SendDelayCore::duckLevel (const juce::dsp::AudioBlock<const float>& sideChain) noexcept
{
    if (sideChain.getNumChannels() > 0 && sideChain.getNumSamples() > 0)
        ducker.computeGain (sideChain);
}

void SendDelayCore::glideTimes (int n) noexcept
{
    const float target[2] { leftTime * 1000.0f, rightTime * 1000.0f };
    if (snapTime)
    {
        // Both states start from the left side's time; the piece reads the set times.
        timeSmoother.reset ((double) target[0]);
        for (int ch = 0; ch < 2; ++ch)
            standingTime[ch] = target[ch];
        timeStands[0] = timeStands[1] = true;
        return;
    }

    // The piece's target is one value across it. A step that leaves the state as it was gives
    // the same output at every later step: that side's time stands still over the piece (the
    // usual case once a glide has settled) and is kept as one value. Else the glide runs
    // sample by sample into the time block from the state it had.
    for (int ch = 0; ch < 2; ++ch)
    {
        auto& state = timeSmoother.state (ch);
        const auto before = state;
        const auto x = (double) target[ch];
        const auto y = (float) timeSmoother.processSample (ch, x);
        timeStands[ch] = state == before;
        if (timeStands[ch])
        {
            standingTime[ch] = y;
            continue;
        }
        state = before;
        timeSmoother.processConstant (ch, x, timeBlock.getChannelPointer ((size_t) ch), n);
    }
}

void SendDelayCore::processPiece (juce::dsp::AudioBlock<float> blockIn, const juce::dsp::AudioBlock<const float>& sideChainIn)
{
    zvVectorCloned (
        [this] (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<const float>& sideChain) ZV_LAMBDA_ALWAYS_INLINE
        {
            const int n = (int) block.getNumSamples();
            const int c = (int) juce::jmin (block.getNumChannels(), (size_t) 2);
            if (n <= 0 || c <= 0)
                return;

            clear = false;
            updateParameters();

            // The input fades in once after a prepare; its target is always 1, which leaves every
            // sample as it is.
            if (inputGain.isSmoothing())
            {
                for (int i = 0; i < n; ++i)
                {
                    const auto g = inputGain.getNextValue();
                    for (int ch = 0; ch < c; ++ch)
                        block.getChannelPointer ((size_t) ch)[i] *= g;
                }
            }

            const auto fb = feedbackGain.getNextValue();

            const bool ducking = settings.duckSensitivity > 0.0f;
            if (ducking)
            {
                ducker.setSensitivity (settings.duckSensitivity);
                ducker.setRelease (settings.duckRelease);
                duckLevel (sideChain);
            }

            // Without a stereo offset the oscillator's two channels are alike, and so are their
            // shaped and scaled values: one channel is made and both sides' delays read it.
            auto* m0 = modulationBuffer.getWritePointer (0);
            auto* m1 = modulationBuffer.getWritePointer (1);
            const bool alike = c == 2 && lfo.rendersChannelsAlike();
            if (alike)
            {
                lfo.render (juce::dsp::AudioBlock<float> (&m0, 1, (size_t) n), n);
                waveTable.apply (m0, n);
                scaleByGlidingAmount (modulationDepth, m0, n);
            }
            else
            {
                juce::dsp::AudioBlock<float> modBlock (modulationBuffer);
                modBlock = modBlock.getSubBlock (0, (size_t) n);
                lfo.render (modBlock, n);
                for (int ch = 0; ch < c; ++ch)
                    waveTable.apply (modulationBuffer.getWritePointer (ch), n);
                scaleByGlidingAmount (modulationDepth, m0, m1, n);
            }

            glideTimes (n);

            // Delay per channel and sample, written over the modulation values (the right side's
            // first where both read the left's; the range of the delays does not depend on the order).
            const auto depthTarget = modulationDepth.getTargetValue();
            const auto readLimit = (float) (delayLine.getCapacity() - 1);
            const send_delay::DelayLimits limits { modulationScale, modulationScale * depthTarget, samplesPerMs, maximumDelay, readLimit };
            float shortest = readLimit, longestOf[2] {};
            const int order[2] { alike ? 1 : 0, alike ? 0 : 1 };
            for (const auto ch : order)
            {
                const auto* m = alike ? m0 : modulationBuffer.getReadPointer (ch);
                auto* out = modulationBuffer.getWritePointer (ch);
                if (timeStands[ch])
                    send_delay::delaysOf (m, out, n, send_delay::StandingTime { standingTime[ch] }, limits, shortest, longestOf[ch]);
                else
                    send_delay::delaysOf (m, out, n, send_delay::GlidingTime { timeBlock.getChannelPointer ((size_t) ch) }, limits,
                                          shortest, longestOf[ch]);
            }
            const bool unchecked = delayLine.readsOnlyWritten (0, longestOf[0]) && delayLine.readsOnlyWritten (1, longestOf[1]);

            // Once the line holds more than the longest read, the reads need no check of what has been
            // written (the usual case); and the reads of a run no longer than the shortest delay (at
            // least a millisecond) reach only samples pushed before it, so a run is done stage by
            // stage: reads, filters, feedback saturation, pushes.
            if (const auto chunk = juce::jmin (maxChunk, (int) shortest); unchecked && chunk >= 1)
            {
                runLineInChunks (chunk, block, c, fb, longestOf);
            }
            else
            {
                struct Checked
                {
                    SendDelayLine& line;
                    int channel;
                    void push (float x) noexcept { line.push (channel, x); }
                    float read (float delay) const noexcept { return line.read (channel, delay); }
                };
                Checked line0 { delayLine, 0 }, line1 { delayLine, 1 };
                runLine (line0, line1, block, c, fb);
            }

            drive.processBlockInChunks (block.getSubsetChannelBlock (0, (size_t) c));

            if (ducking)
                ducker.applyGain (block.getSubsetChannelBlock (0, (size_t) c));
            else
                ducker.reset();
        },
        blockIn, sideChainIn);
}

template <typename Line>
void SendDelayCore::runLine (Line& line0, Line& line1, juce::dsp::AudioBlock<float>& block, int numChannels, float fb) noexcept
{
    const int n = (int) block.getNumSamples();
    const auto highG = highPass.coefficient(), lowG = lowPass.coefficient();
    using Pole = TptOnePole<float>;

    // The high-pass then the low-pass of one channel, their states held by the caller.
    auto filter = [highG, lowG] (float& highState, float& lowState, float x)
    {
        const auto h = x - Pole::lowpassStep (highG, highState, x);
        return Pole::lowpassStep (lowG, lowState, h);
    };

    if (! (pingPong && numChannels > 1))
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& line = ch == 0 ? line0 : line1;
            auto* d = block.getChannelPointer ((size_t) ch);
            const auto* delay = modulationBuffer.getReadPointer (ch);
            auto fbs = feedbackSample[ch];
            auto hs = highPass.state (ch), ls = lowPass.state (ch);
            for (int i = 0; i < n; ++i)
            {
                line.push (d[i] - fbs);
                const auto y = filter (hs, ls, line.read (delay[i]));
                d[i] = y;
                fbs = vectormath::tanh (fb * y);
            }
            feedbackSample[ch] = fbs;
            highPass.state (ch) = hs;
            lowPass.state (ch) = ls;
        }
        return;
    }

    auto* left = block.getChannelPointer (0);
    auto* right = block.getChannelPointer (1);
    const auto* delay0 = modulationBuffer.getReadPointer (0);
    const auto* delay1 = modulationBuffer.getReadPointer (1);
    auto y0 = feedbackSample[0], fb1 = feedbackSample[1];
    auto hs0 = highPass.state (0), ls0 = lowPass.state (0), hs1 = highPass.state (1), ls1 = lowPass.state (1);
    for (int i = 0; i < n; ++i)
    {
        line0.push ((right[i] + left[i]) * 0.707f - fb1);
        y0 = filter (hs0, ls0, line0.read (delay0[i]));
        left[i] = y0;
        line1.push (y0);
        const auto y1 = filter (hs1, ls1, line1.read (delay1[i]));
        right[i] = y1;
        fb1 = vectormath::tanh (fb * y1);
    }
    feedbackSample[0] = y0;
    feedbackSample[1] = fb1;
    highPass.state (0) = hs0;
    lowPass.state (0) = ls0;
    highPass.state (1) = hs1;
    lowPass.state (1) = ls1;
}

void SendDelayCore::runLineInChunks (int chunkIn, juce::dsp::AudioBlock<float>& blockIn, int numChannelsIn, float fbIn,
                                     const float* longestIn) noexcept
{
    zvVectorClonedTagged (
        [this] (auto tag, int chunk, juce::dsp::AudioBlock<float>& block, int numChannels, float fb, const float* longest)
            ZV_LAMBDA_ALWAYS_INLINE
        {
            const int n = (int) block.getNumSamples();
            const auto highG = highPass.coefficient(), lowG = lowPass.coefficient();
            using Pole = TptOnePole<float>;
            const bool crossed = pingPong && numChannels > 1;

            SendDelayLine::Cursor lines[2] { delayLine.cursor (0), delayLine.cursor (1) };
            // saturated[0] is the feedback sample before the chunk, saturated[1 + i] that after its
            // sample i; pushed holds the inputs' sum of a crossed chunk.
            float y[2][maxChunk], saturated[maxChunk + 1], pushed[maxChunk];

            for (int start = 0; start < n; start += chunk)
            {
                const auto len = juce::jmin (chunk, n - start);
                const auto* delay0 = modulationBuffer.getReadPointer (0) + start;

                if (crossed)
                {
                    // Left takes both inputs less the right's saturated feedback; right takes left's
                    // output. The inputs' sum is taken first, so that the reads and the filters work
                    // in the block itself.
                    auto* left = block.getChannelPointer (0) + start;
                    auto* right = block.getChannelPointer (1) + start;
                    send_delay::midOf (left, right, pushed, len);
                    lines[0].readChunk (delay0, left, len, longest[0]);
                    lines[1].readChunk (modulationBuffer.getReadPointer (1) + start, right, len, longest[1]);
                    highThenLowPassStereo (highPass, lowPass, left, right, len);

                    saturated[0] = feedbackSample[1];
                    vectormath::tanhScaled (tag, right, fb, saturated + 1, len);
                    lines[0].pushMade (len, [&] (float* dest, int from, int count)
                                       { send_delay::difference (pushed + from, saturated + from, dest, count); });
                    lines[1].pushSpan (left, len);
                    feedbackSample[0] = left[len - 1];
                    feedbackSample[1] = saturated[len];
                    continue;
                }

                for (int ch = 0; ch < numChannels; ++ch)
                    lines[ch].readChunk (ch == 0 ? delay0 : modulationBuffer.getReadPointer (ch) + start, y[ch], len, longest[ch]);

                if (numChannels == 2)
                {
                    highThenLowPassStereo (highPass, lowPass, y[0], y[1], len);
                }
                else
                {
                    auto* out = y[0];
                    auto hs = highPass.state (0), ls = lowPass.state (0);
                    for (int i = 0; i < len; ++i)
                    {
                        const auto x = out[i];
                        out[i] = Pole::lowpassStep (lowG, ls, x - Pole::lowpassStep (highG, hs, x));
                    }
                    highPass.state (0) = hs;
                    lowPass.state (0) = ls;
                }

                for (int ch = 0; ch < numChannels; ++ch)
                {
                    saturated[0] = feedbackSample[ch];
                    vectormath::tanhScaled (tag, y[ch], fb, saturated + 1, len);

                    auto* d = block.getChannelPointer ((size_t) ch) + start;
                    lines[ch].pushMade (len, [&] (float* dest, int from, int count)
                                        { send_delay::difference (d + from, saturated + from, dest, count); });
                    std::copy (y[ch], y[ch] + len, d);
                    feedbackSample[ch] = saturated[len];
                }
            }

            delayLine.commit (0, lines[0]);
            delayLine.commit (1, lines[1]);
        },
        chunkIn, blockIn, numChannelsIn, fbIn, longestIn);
}
