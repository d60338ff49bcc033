#pragma once

#include "CurveFilterHelpers.h"
#include "dsp/SmoothGain.h"
#include "dsp/TptOnePole.h"
#include "dsp/VectorClones.h"
#include "Remembered.h"
#include "ScratchDryWetMixer.h"
#include "StereoLanes.h"

#include <array>
#include <vector>

/** Sample-rate reducer: sample-and-hold driven by a rate in Hz against a fixed base of 44100,
    whatever the host rate. One hold counter is shared by the channels, which are processed one
    after another, so the channels take new samples at different instants. */
class ZvSrr : public juce::dsp::ProcessorBase
{
public:
    ZvSrr();
    ~ZvSrr() override = default;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

    /** Control value 0..1: rate = int (exponentialCurve20f (x) x 44000 + 100), 100 .. 44054 Hz. */
    void setRate (float x);

    static int rateForControl (float x) noexcept { return (int) (exponentialCurve20f (x) * 44000.0f + 100.0f); }

    /** Integer linear ramp (truncating step), as the rate glides per sample. */
    struct IntSmoother
    {
        int current = 0, target = 0, remaining = 0, step = 0, rampLength = 0;

        void setTarget (int newTarget) noexcept;
        int next() noexcept;
        void jump() noexcept
        {
            current = target;
            remaining = 0;
        }
    };

private:
    float sampleRate = 44100.0f;
    std::vector<IntSmoother> rates;
    int holdCounter = 0;
    std::array<float, 2> held {};
};

/** Bit-depth reducer with three quantisers: 0 first-order noise-shaped with a little dither,
    1 second-order noise-shaped, 2 nearest step with the same dither; other types pass. */
class ZvBitCrusher : public juce::dsp::ProcessorBase
{
public:
    ZvBitCrusher();
    ~ZvBitCrusher() override = default;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

    void setType (int newType) noexcept { type = newType; }
    int getType() const noexcept { return type; }
    void setBits (float x) { bitDepth.setTargetValue (x); }
    /** Crusher level: lowers the signal against the steps by m (o..1) and restores it after. */
    void setDrive (float x);
    /** Restarts the dither noise from a fixed seed (for repeatable renders). */
    void setNoiseSeed (juce::int64 seed) noexcept { noiseGenerator.setSeed (seed); }

    /** Quantiser state of a channel (integrators and previous output). */
    std::array<float, 3> getState (int channel) const noexcept { return { s1[channel], s2[channel], y[channel] }; }

private:
    void processChunk (juce::dsp::AudioBlock<float>& block, float a);
    /** Quantises one or two channels with the gains fused in (1 while a gain glides: then it
        runs on its own before or after). */
    template <bool stereo, typename Tag>
    ZV_ALWAYS_INLINE void quantise (Tag, juce::dsp::AudioBlock<float>& block, float a, float preFactor, float postFactor) noexcept;

    float sampleRate = 44100.0f;
    int type = 0;
    float s1[2] {}, s2[2] {}, y[2] {};
    juce::SmoothedValue<float> bitDepth;
    Remembered driveCurve;
    SmoothGain preGain, postGain;
    juce::Random noiseGenerator;
    juce::HeapBlock<float> noiseStorage;
    size_t noiseSize = 0;
    juce::dsp::LookupTableTransform<float> stepTableA, stepTableB;
};

/** Reducer, crusher, high-pass and low-pass, in that order. Owners set the filter cutoffs and
    the bypass flags of the two filters (stages 2 and 3). */
class LofiChain : public juce::dsp::ProcessorChain<ZvSrr, ZvBitCrusher, TptOnePole<float>, TptOnePole<float>>
{
public:
    LofiChain();
};

/** Settings of the lo-fi insert (control values 0..1, type 0..2). */
struct LofiSettings
{
    float lowPass = 1.0f;
    float highPass = 0.0f;
    float mix = 1.0f;
    float crusherLevel = 1.0f;
    float bitDepth = 1.0f;
    float rate = 1.0f;
    int type = 0;
};

/** The lo-fi insert: a LofiChain with glide-smoothed filter cutoffs and a dry/wet mix. */
class LofiFx : public juce::dsp::ProcessorBase
{
public:
    LofiFx();
    ~LofiFx() override = default;

    void prepare (const juce::dsp::ProcessSpec& spec) override;
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

    /** Once per block before process while the stage is on; the cutoffs move one step per call. */
    void setParameters (const LofiSettings& settings);

    void setCoreScratchBlock (juce::dsp::AudioBlock<float> block) { mixer.setDryBlock (block); }

    LofiChain& getChain() noexcept { return chain; }
    float getWetProportion() const noexcept { return mixer.getMix(); }

private:
    void configureHighPass (float v);
    void configureLowPass (float v);

    juce::dsp::ProcessSpec spec { 44100.0, 0, 0 };
    LofiChain chain;
    ScratchDryWetMixer mixer; // no dry delay: the shaping adds no latency
    Remembered wetShare;
    juce::SmoothedValue<float> highPassValue { 0.1f }, lowPassValue { 0.99f };
    float highPassRange[2] { 20.0f, 1500.0f };
    float lowPassRange[2] { 100.0f, 21000.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LofiFx)
};
