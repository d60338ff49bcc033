#pragma once

// Small pieces shared by the send effects and several effect cores: a saturation stage, a
// side-chain ducker, a fast logarithmic range map and a stereo delay buffer record.

#include "dsp/Remembered.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <cstring>

/** Fast order-4 Pade approximation of e^x (the one of juce::dsp::FastMathApproximations::exp).
    Accurate to about 0.5 % for x in -6..4. */
inline float zvFastExp (float e) noexcept
{
    return ((((e + 20.0f) * e + 180.0f) * e + 840.0f) * e + 1680.0f) / ((((e - 20.0f) * e + 180.0f) * e - 840.0f) * e + 1680.0f);
}

/** A send's block in pieces of at most `maxBlock` samples (hosts keep blocks within the prepared
    size; a longer one is run in pieces of that size), each with the same stretch of the side
    chain, as far as it reaches: piece (block, sideChain). */
template <typename Piece>
inline void forEachPreparedPiece (juce::dsp::AudioBlock<float> block, const juce::dsp::AudioBlock<const float>& sideChain, size_t maxBlock,
                                  Piece&& piece)
{
    const auto n = block.getNumSamples();
    for (size_t start = 0; start < n; start += maxBlock)
    {
        const auto len = juce::jmin (maxBlock, n - start);
        const auto sideLen = start < sideChain.getNumSamples() ? juce::jmin (len, sideChain.getNumSamples() - start) : (size_t) 0;
        piece (block.getSubBlock (start, len), sideChain.getSubBlock (juce::jmin (start, sideChain.getNumSamples()), sideLen));
    }
}

/** Calls step (i) for i = 0 .. n - 1, four calls to a turn of the loop: a serial recurrence then
    pays the loop's count and branch once in four samples. */
template <typename Index, typename Step>
inline void forEachSampleUnrolled (Index n, Step&& step) noexcept
{
    Index i = 0;
    for (; i + 4 <= n; i += 4)
    {
        step (i);
        step (i + 1);
        step (i + 2);
        step (i + 3);
    }
    for (; i < n; ++i)
        step (i);
}

/** Two constants picked by the sign bit of a value: values[0] where it is clear, values[1] where
    it is set. In a one-pole follower, c = (x > y ? a : b) becomes the pair picked by y - x: a
    read by the bit is two operations where a select of floats is four. */
struct ConstantBySign
{
    float values[2];

    float operator() (float x) const noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return values[bits >> 31];
    }
};

/** Maps t (0..1) onto lo..hi on a logarithmic scale with the fast exponential. */
inline float logInterpolateFast (float t, float lo, float hi) noexcept
{
    const auto a = std::log (lo);
    const auto b = std::log (hi);
    return zvFastExp (a + t * (b - a));
}

//==============================================================================
/** Saturation with one drive setting, applied to one- or two-channel blocks in chunks of 64
    samples while the drive glides. */
class ZvOverDrive : public juce::dsp::ProcessorBase
{
public:
    ZvOverDrive();
    ~ZvOverDrive() override = default;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

    /** New drive 0..1 (callers clamp it); the stage works with 0.8 x the value. */
    void setDrive (float x);
    void processBlockInChunks (juce::dsp::AudioBlock<float> block);
    /** What processBlockInChunks() of numSamples leaves behind (the drive's glide), for a block
        whose shaped samples are all +0 (as +0 comes out). */
    void advance (size_t numSamples) noexcept;
    void updateDriveCurve();

    static float shape (float v) noexcept
    {
        if (v < -3.0f)
            return -1.0f;
        if (v > 3.0f)
            return 1.0f;
        const auto v2 = v * v;
        return v * (v2 + 27.0f) / (9.0f * v2 + 27.0f);
    }

    float getCurveCoefficient() const noexcept { return k; }
    float getOutputGain() const noexcept { return g; }
    int getRemainingSteps() const noexcept { return remainingSteps; }

private:
    void shapeRange (juce::dsp::AudioBlock<float>& block, size_t start, size_t num) noexcept;

    float currentDrive = 0.0f;
    float targetDrive = 0.0f;
    int remainingSteps = 0;
    float step = 0.0f;
    int rampLength = 0;
    float k = 1.0f;
    float g = 1.0f;
};

//==============================================================================
/** Side-chain ducker: computes one gain per sample (1 = untouched, 0 = silence) from a side-chain
    block; the holder multiplies it into its own output. */
class ZvDucker_Engine : public juce::dsp::ProcessorBase
{
public:
    ZvDucker_Engine();
    ~ZvDucker_Engine() override = default;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>&) override {}
    void reset() override;

    void setSensitivity (float x);
    void setRelease (float x);

    /** The release setting (ms) of a release control 0..1: 20.1 ms to 1.5 s. It sets the side
        chain's mean-square follower to a cut-off of 1000 / ms Hz, so the ducking (which follows
        the root of that mean square) returns to unity with a time constant of ms / pi. */
    static double releaseMilliseconds (float control) noexcept
    {
        return (std::pow (124.0, (double) control) - 1.0) / 123.0 * 1479.9 + 20.1;
    }

    /** The time constant (seconds) with which the ducking returns to unity for a release control:
        the time in which it covers 63 % of its way back once the side chain falls silent. */
    static double releaseTimeConstant (float control) noexcept
    {
        return releaseMilliseconds (control) * 0.001 / juce::MathConstants<double>::pi;
    }

    /** Fills the first n samples of the gain block from the side-chain block (n = its length,
        limited to the prepared maximum block size). */
    void computeGain (const juce::dsp::AudioBlock<const float>& sideChain);
    void computeGain (const juce::dsp::AudioBlock<float>& sideChain) { computeGain (juce::dsp::AudioBlock<const float> (sideChain)); }

    /** Multiplies every channel of the block, sample by sample, by the gain block. */
    void applyGain (juce::dsp::AudioBlock<float> block) const noexcept;

    const float* getGains() const noexcept { return gainBlock.getNumChannels() > 0 ? gainBlock.getChannelPointer (0) : nullptr; }
    size_t getGainCapacity() const noexcept { return gainBlock.getNumSamples(); }
    float getSensitivity() const noexcept { return sensitivity; }
    double getReleaseMs() const noexcept { return releaseMs; }

private:
    /** The one-pole constant of a time in ms, as juce::dsp::BallisticsFilter computes it. */
    float timeConstant (float ms) const noexcept;

    juce::dsp::ProcessSpec spec { 44100.0, 0, 0 };
    float sensitivity = 0.0f;
    // The RMS follower (100 ms attack): the arithmetic of juce::dsp::BallisticsFilter<float>
    // with its state in a register across a block.
    double expFactor = 0.0;
    float attackConstant = 0.0f, releaseConstant = 0.0f;
    float meanSquare = 0.0f;
    float lastReleaseControl = -1.0f;
    juce::HeapBlock<char> gainStorage;
    juce::dsp::AudioBlock<float> gainBlock;
    juce::dsp::LookupTableTransform<float> sensitivityCurve;
    Remembered sensitivityMap;
    double releaseMs = 500.0;
};

//==============================================================================
/** Two-channel buffer of one second plus 16 samples with a 256-point crossfade window. Its
    holders construct, prepare and reset it; no processing reads or writes it. */
struct StereoDelayBuffer
{
    StereoDelayBuffer();

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();

    static float window (float x) noexcept;

    float sampleRate = 44100.0f;
    float inverseSampleRate = 1.0f / 44100.0f;
    int integerSampleRate = 44100;
    int writePosition = 0;
    std::pair<float, float> state[4] {};
    juce::HeapBlock<char> storage;
    juce::dsp::AudioBlock<float> buffer;
    juce::dsp::LookupTableTransform<float> windowTable;
};
