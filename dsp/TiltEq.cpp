/*
 * Runs a low shelf into a high shelf, in place, over at most two channels; both shelves follow the
 * same three smoothed controls. prepare fixes the rate and the glide length, setParameters sets
 * the glide targets, and process draws glide values, rebuilds the shelves and filters. Until a
 * glide has started (mode 0) process filters the whole block with fixed shelves; afterwards it
 * works in chunks. The filter memories persist between calls, and processSilence may replace
 * process only while they are clear, since it moves the glides and coefficients but leaves the
 * memories alone.
 */
#include "TiltEq.h"
#include "dsp/VectorClones.h"

#include "StereoLanes.h"

#include <limits>
#include <type_traits>

namespace tilt_eq
{
// Also the length of one glide step, because a coefficient update draws a single value from each
// smoother: changing this changes how long a glide lasts.
constexpr int chunkSize = 64;

template <typename V>
struct BiquadLanes
{
    V b0, b1, b2, a1, a2;

    /** One sample with the expression order of juce::dsp::IIR::Filter's second-order loop. */
    V step (V input, V& lv1, V& lv2) const noexcept
    {
        const auto output = (input * b0) + lv1;
        // The order matters: output needs the old lv1, and this line needs the old lv2 before the
        // next one overwrites it.
        lv1 = (input * b1) - (output * a1) + lv2;
        lv2 = (input * b2) - (output * a2);
        return output;
    }
};
}

TiltEq::TiltEq()
{
    for (auto* s : { &lowTilt, &highTilt, &lowFrequency, &highFrequency, &lowQ, &highQ })
    {
        s->reset ((int) std::floor (44100.0 * (double) 0.0004f));
        // A target equal to the current one starts no glide, so a setting of exactly 0.501 leaves
        // mode at 0, while even a flat 0.5 starts a short glide.
        s->setCurrentAndTargetValue (0.501f);
    }

    // Placeholder shelves at the geometric middle of 50 and 12000 Hz; the first setParameters
    // replaces them.
    const float middle = std::sqrt (50.0f * 12000.0f);
    lowShelf.set (juce::dsp::IIR::ArrayCoefficients<float>::makeLowShelf (44100.0, middle, 0.71f, 0.0f));
    highShelf.set (juce::dsp::IIR::ArrayCoefficients<float>::makeHighShelf (44100.0, middle, 0.71f, 0.0f));
    std::fill (std::begin (lastValues), std::end (lastValues), std::numeric_limits<float>::quiet_NaN());
}

// raw holds b0, b1, b2, a0, a1, a2 in that order. If a0 is 0 every coefficient becomes 0, and the
// shelf then gives out its two held memories followed by silence instead of dividing by zero.
void TiltEq::Shelf::set (const std::array<float, 6>& raw) noexcept
{
    // As juce::dsp::IIR::Coefficients stores an array: each value times the reciprocal of a0.
    const auto a0 = raw[3];
    const auto a0Inv = a0 != 0.0f ? 1.0f / a0 : 0.0f;
    b0 = raw[0] * a0Inv;
    b1 = raw[1] * a0Inv;
    b2 = raw[2] * a0Inv;
    a1 = raw[4] * a0Inv;
    a2 = raw[5] * a0Inv;
}

TiltEq::~TiltEq() = default;

void TiltEq::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    // NaN compares unequal to everything, so the next updateCoefficients cannot return early and
    // rebuilds the shelves for the new rate and ceiling.
    std::fill (std::begin (lastValues), std::end (lastValues), std::numeric_limits<float>::quiet_NaN());

    // Counted in coefficient updates, not samples: 44100 Hz gives 22 steps, which at one step per
    // full chunk of 64 spread over 1408 samples.
    const int rampLength = (int) std::floor (spec.sampleRate * (double) 0.0005f);
    for (auto* s : { &lowTilt, &highTilt, &lowFrequency, &highFrequency, &lowQ, &highQ })
        s->reset (rampLength);

    // Stays just below half the sample rate: 44100 Hz gives 20000, 32000 Hz gives 15968.
    frequencyCeiling = (float) juce::jmin (0.499 * spec.sampleRate, 20000.0);
    reset();
}

void TiltEq::reset()
{
    std::fill (&memory[0][0][0], &memory[0][0][0] + 8, 0.0f);
    clear = true;
    // Ends a running glide by jumping to its target, so playback restarts with settled settings.
    for (auto* s : { &lowTilt, &highTilt, &lowFrequency, &highFrequency, &lowQ, &highQ })
        s->setCurrentAndTargetValue (s->getTargetValue());
}

void TiltEq::setParameters (float qValue, float tiltValue, float frequencyValue)
{
    // Keeps the controls off the exact ends, so the 1 - tilt taken for the low shelf never reaches
    // 0.
    const float q = juce::jlimit (1e-8f, 0.999999f, qValue);
    const float t = juce::jlimit (1e-8f, 0.999999f, tiltValue);
    const float f = juce::jlimit (1e-8f, 0.999999f, frequencyValue);

    lowTilt.setTargetValue (t);
    lowFrequency.setTargetValue (f);
    lowQ.setTargetValue (q);
    highTilt.setTargetValue (t);
    highFrequency.setTargetValue (f);
    highQ.setTargetValue (q);

    for (auto* s : { &lowTilt, &highTilt, &lowFrequency, &highFrequency, &lowQ, &highQ })
        if (s->isSmoothing())
            mode = 1; // stays in chunked mode from now on

    // Happens once in the object's life, after the targets are set, and already uses up the first
    // glide step. In mode 0 process never updates the coefficients, so this call is what gives it
    // its shelves.
    if (firstUpdatePending)
    {
        updateCoefficients();
        firstUpdatePending = false;
    }
}

void TiltEq::updateCoefficients()
{
    // Each call moves all six glides on by one step, even when it returns early below. The low and
    // high smoothers share targets and step together, so their values stay equal.
    const float values[6] { lowFrequency.getNextValue(),  lowTilt.getNextValue(),  lowQ.getNextValue(),
                            highFrequency.getNextValue(), highTilt.getNextValue(), highQ.getNextValue() };

    // The coefficients follow from these values and the prepared rate alone: once the glides
    // stand still, the shelves stay as they are.
    if (std::equal (std::begin (values), std::end (values), std::begin (lastValues)))
        return;

    std::copy (std::begin (values), std::end (values), std::begin (lastValues));
    const double sampleRate = spec.sampleRate;

    const float lowF = juce::jmax (20.0f, logFrequencyMap (values[0], frequencyFloor, frequencyCeiling));
    // The low shelf takes the mirrored tilt and the high shelf the plain one: at tilt 0.25 the
    // maps receive 0.75 and 0.25.
    const float lowGain = gainMap12dB (1.0f - values[1]);
    // Maps the control 0..1 to a Q of 0.38 to 0.90; 0.5 gives 0.64.
    const float lowShelfQ = 0.52f * values[2] + 0.38f;
    lowShelf.set (juce::dsp::IIR::ArrayCoefficients<float>::makeLowShelf (sampleRate, lowF, lowShelfQ, lowGain));

    const float highF = juce::jmin (highShelfCeiling, juce::jmax (20.0f, logFrequencyMap (values[3], frequencyFloor, frequencyCeiling)));
    const float highGain = gainMap12dB (values[4]);
    const float highShelfQ = 0.52f * values[5] + 0.38f;
    highShelf.set (juce::dsp::IIR::ArrayCoefficients<float>::makeHighShelf (sampleRate, highF, highShelfQ, highGain));
}

void TiltEq::runShelves (juce::dsp::AudioBlock<float>& pieceIn, bool bypassedIn) noexcept
{
    zvVectorCloned (
        [this] (juce::dsp::AudioBlock<float>& piece, bool bypassed) ZV_LAMBDA_ALWAYS_INLINE
        {
            const auto n = piece.getNumSamples();
            // Channels past the second are left as they are, and a piece without channels falls
            // through all the branches.
            const auto numChannels = juce::jmin (piece.getNumChannels(), (size_t) 2);

            // The value of lanes is unused; its type alone selects float or a stereo pair for the
            // arithmetic. load and store are overloaded: an index reaches samples, a pointer
            // reaches filter memories.
            const auto run = [&] (auto lanes, auto load, auto store)
            {
                using V = decltype (lanes);
                const auto coefficients = [] (const Shelf& s)
                {
                    const auto lanesOf = [] (float c)
                    {
                        if constexpr (std::is_same_v<V, float>)
                            return c;
                        else
                            return stereolanes::splat (c);
                    };
                    return tilt_eq::BiquadLanes<V> { lanesOf (s.b0), lanesOf (s.b1), lanesOf (s.b2), lanesOf (s.a1), lanesOf (s.a2) };
                };
                const auto low = coefficients (lowShelf);
                const auto high = coefficients (highShelf);
                // Working copies for the loop, written back after it so that the next piece
                // continues from them. The first index picks lv1 or lv2, the second the shelf.
                auto l1 = load (memory[0][0]), l2 = load (memory[1][0]);
                auto h1 = load (memory[0][1]), h2 = load (memory[1][1]);

                for (size_t i = 0; i < n; ++i)
                {
                    const auto x = load (i);
                    const auto y = low.step (x, l1, l2);
                    // A bypassed filter passes its input on, so the high shelf then sees the input.
                    const auto z = high.step (bypassed ? x : y, h1, h2);
                    if (! bypassed)
                        store (i, z);
                }

                store (memory[0][0], l1);
                store (memory[1][0], l2);
                store (memory[0][1], h1);
                store (memory[1][1], h2);
            };

            if (numChannels == 2 && ! bypassed)
            {
                // Both arrays list b0, b1, b2, a1, a2, the order in which cascadeStereo is handed
                // its coefficients.
                const float low[5] { lowShelf.b0, lowShelf.b1, lowShelf.b2, lowShelf.a1, lowShelf.a2 };
                const float high[5] { highShelf.b0, highShelf.b1, highShelf.b2, highShelf.a1, highShelf.a2 };
                stereolanes::cascadeStereo (piece.getChannelPointer (0), piece.getChannelPointer (1), n, low, high, memory);
            }
            else if (numChannels == 2)
            {
                using namespace stereolanes;
                auto* left = piece.getChannelPointer (0);
                auto* right = piece.getChannelPointer (1);
                struct Load
                {
                    float* l;
                    float* r;
                    Pair operator() (size_t i) const noexcept { return stereolanes::load (l[i], r[i]); }
                    Pair operator() (const float* m) const noexcept { return stereolanes::load (m[0], m[1]); }
                };
                struct Store
                {
                    float* l;
                    float* r;
                    void operator() (size_t i, Pair p) const noexcept
                    {
                        l[i] = stereolanes::left (p);
                        r[i] = stereolanes::right (p);
                    }
                    void operator() (float* m, Pair p) const noexcept
                    {
                        m[0] = stereolanes::left (p);
                        m[1] = stereolanes::right (p);
                    }
                };
                run (splat (0.0f), Load { left, right }, Store { left, right });
            }
            else if (numChannels == 1)
            {
                auto* mono = piece.getChannelPointer (0);
                struct Load
                {
                    float* x;
                    float operator() (size_t i) const noexcept { return x[i]; }
                    float operator() (const float* m) const noexcept { return m[0]; }
                };
                struct Store
                {
                    float* x;
                    void operator() (size_t i, float v) const noexcept { x[i] = v; }
                    void operator() (float* m, float v) const noexcept { m[0] = v; }
                };
                run (0.0f, Load { mono }, Store { mono });
            }

            // Decaying feedback would otherwise sink into denormal numbers, which are slow on many
            // processors. In chunked mode this happens after every chunk.
            for (auto& lv : memory)
                for (auto& shelf : lv)
                    for (size_t c = 0; c < numChannels; ++c)
                        juce::dsp::util::snapToZero (shelf[c]);
        },
        pieceIn, bypassedIn);
}

void TiltEq::processSilence (size_t numSamples) noexcept
{
    // Shelves that hold +0 and take +0 give +0 and end on +0 (their memories are snapped).
    jassert (clear);
    // Without glides the coefficients are fixed, so silence changes nothing.
    if (mode == 0)
        return;
    // Steps as process does: 200 samples start chunks at 0, 64, 128 and 192, so a running glide
    // moves up to four steps.
    for (size_t start = 0; start < numSamples && (start == 0 || glides()); start += tilt_eq::chunkSize)
        updateCoefficients();
}

bool TiltEq::glides() const noexcept
{
    // Once a coefficient update has drawn values from glides that stand still, the next one
    // draws the same values and leaves everything as it is.
    for (const auto* s : { &lowTilt, &highTilt, &lowFrequency, &highFrequency, &lowQ, &highQ })
        if (s->isSmoothing())
            return true;
    return false;
}

void TiltEq::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    clear = false;
    auto block = context.getOutputBlock();

    if (mode == 0)
    {
        runShelves (block, context.isBypassed);
        return;
    }

    const size_t numSamples = block.getNumSamples();

    for (size_t start = 0; start < numSamples; start += tilt_eq::chunkSize)
    {
        // The sub-block refers to the same samples, so filtering stays in place. 200 samples give
        // chunks of 64, 64, 64 and 8, and the short one still costs a whole glide step.
        auto chunk = block.getSubBlock (start, juce::jmin ((size_t) tilt_eq::chunkSize, numSamples - start));
        // The first chunk updates even with the glides at rest, which picks up a new rate after
        // prepare; updateCoefficients returns early if nothing changed.
        if (start == 0 || glides())
            updateCoefficients();
        runShelves (chunk, context.isBypassed);
    }
}
