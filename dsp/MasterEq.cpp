/*
 * Filters audio through a low shelf, a peak and a high shelf in series. setParameters() sets glide
 * targets; once a glide has started, process() works in 64-sample chunks, each preceded by one
 * glide step and new coefficients for the bands in motion, and until then whole blocks run with
 * fixed coefficients. The coefficients sit in the filter chain, the delay states in separate
 * channel pairs. While the clear flag holds, processSilence() may stand in for process() on a
 * silent block.
 */
#include "dsp/MasterEq.h"
#include "dsp/VectorClones.h"

#include <algorithm>

using Coeffs = juce::dsp::IIR::ArrayCoefficients<float>;

EQ3::EQ3()
{
    // Unity gain keeps all three bands flat until settings arrive, and gives each stage the
    // second-order coefficients that runBiquads() reads.
    setStageCoefficients (filters.get<0>(), Coeffs::makeLowShelf (44100.0, 119.0f, 0.75f, 1.0f));
    setStageCoefficients (filters.get<1>(), Coeffs::makePeakFilter (44100.0, 1100.0f, 0.7f, 1.0f));
    setStageCoefficients (filters.get<2>(), Coeffs::makeHighShelf (44100.0, 4890.0f, 0.75f, 1.0f));
}

void EQ3::setParameters (float hf, float hg, float mf, float mg, float lf, float lg)
{
    // The glides' targets change only here, and a glide that runs has set the chunked mode, which
    // stays: controls equal (by ==, as the targets compare them) to those of the last call set
    // nothing new (the master chain calls this twice a block, and settings mostly stand).
    const float controls[6] { hf, hg, mf, mg, lf, lg };
    // lastControls starts as zeros, so without firstUpdatePending a first call with six zeros
    // would be taken for a repeat and skipped.
    if (! firstUpdatePending && std::equal (controls, controls + 6, lastControls))
        return;
    std::copy (controls, controls + 6, lastControls);

    auto clampValue = [] (float v) { return juce::jlimit (1.0e-8f, 0.999999f, v); };

    lowGain.setTargetValue (clampValue (lg));
    lowFreq.setTargetValue (clampValue (lf));
    // Before prepare() the smoothers have no ramp length, so a new target is reached at once, mode
    // stays 0 and the later prepare() computes the coefficients.
    if (lowGain.isSmoothing() || lowFreq.isSmoothing())
        mode = 1;

    midGain.setTargetValue (clampValue (mg));
    midFreq.setTargetValue (clampValue (mf));
    if (midGain.isSmoothing() || midFreq.isSmoothing())
        mode = 1;

    highGain.setTargetValue (clampValue (hg));
    highFreq.setTargetValue (clampValue (hf));
    if (highGain.isSmoothing() || highFreq.isSmoothing())
        mode = 1;

    firstUpdatePending = false;
}

// Takes one step from both smoothers, so calling it more than once per chunk would shorten the
// glide. A control at rest just returns its target.
void EQ3::updateLowBand() noexcept
{
    const auto f = juce::jmax (20.0f, logFrequencyMap (lowFreq.getNextValue(), lowRange[0], lowRange[1]));
    const auto g = gainMap12dB (lowGain.getNextValue());
    setStageCoefficients (filters.get<0>(), Coeffs::makeLowShelf (spec.sampleRate, f, 0.75f, g));
}

void EQ3::updateMidBand() noexcept
{
    const auto f = juce::jmax (20.0f, logFrequencyMap (midFreq.getNextValue(), midRange[0], midRange[1]));
    const auto g = gainMap12dB (midGain.getNextValue());
    setStageCoefficients (filters.get<1>(), Coeffs::makePeakFilter (spec.sampleRate, f, 0.71f, g));
}

void EQ3::updateHighBand() noexcept
{
    const auto f = juce::jlimit (20.0f, highShelfCeiling, logFrequencyMap (highFreq.getNextValue(), highRange[0], highRange[1]));
    const auto g = gainMap12dB (highGain.getNextValue());
    setStageCoefficients (filters.get<2>(), Coeffs::makeHighShelf (spec.sampleRate, f, 0.75f, g));
}

// The test comes before the step, so the final step still recomputes the band, exactly at its
// targets; from the next chunk on the band is left alone.
void EQ3::updateGlidingBands() noexcept
{
    if (lowGain.isSmoothing() || lowFreq.isSmoothing())
        updateLowBand();
    if (midGain.isSmoothing() || midFreq.isSmoothing())
        updateMidBand();
    if (highGain.isSmoothing() || highFreq.isSmoothing())
        updateHighBand();
}

// Takes each sample through all three stages before the next one, in transposed direct form II
// with s1 and s2 as the two delays. Channels 2k and 2k + 1 use lanes 0 and 1 of states[k]; lanes 2
// and 3 carry zeros.
void EQ3::runBiquads (const juce::dsp::AudioBlock<float>& blockIn, bool bypassAllIn) noexcept
{
    zvVectorCloned (
        [this] (const juce::dsp::AudioBlock<float>& block, bool bypassAll) ZV_LAMBDA_ALWAYS_INLINE
        {
            // Per stage b0 b1 b2 a1 a2 (normalised by a0), as the chain's filters use them.
            Lanes b0[3], b1[3], b2[3], a1[3], a2[3];
            bool bypassed[3];
            const IirFilterStage* stages[3] { &filters.get<0>(), &filters.get<1>(), &filters.get<2>() };
            bool anyBypassed = false;
            for (int k = 0; k < 3; ++k)
            {
                const auto* c = stages[k]->state->getRawCoefficients();
                jassert (stages[k]->state->getFilterOrder() == 2);
                b0[k] = Lanes {} + c[0];
                b1[k] = Lanes {} + c[1];
                b2[k] = Lanes {} + c[2];
                a1[k] = Lanes {} + c[3];
                a2[k] = Lanes {} + c[4];
                bypassed[k] = bypassAll || (k == 0 ? filters.isBypassed<0>() : k == 1 ? filters.isBypassed<1>() : filters.isBypassed<2>());
                anyBypassed = anyBypassed || bypassed[k];
            }

            const auto n = block.getNumSamples();
            // Channels beyond the pairs allocated in prepare() stay as they are.
            const auto numChannels = juce::jmin (block.getNumChannels(), 2 * states.size());

            for (size_t c = 0; c < numChannels; c += 2)
            {
                auto* left = block.getChannelPointer (c);
                auto* right = c + 1 < numChannels ? block.getChannelPointer (c + 1) : nullptr;
                auto& state = states[c / 2];
                // The states work in locals, which the audio stores cannot alias, and are written
                // back once after the loop.
                auto s1 = state.s1, s2 = state.s2;

                // As JUCE's filter: the output of a bypassed stage is its input, its state runs on.
                const auto run = [&] (auto hasRight, auto withBypass)
                {
                    // hasRight and withBypass arrive as types, so their tests are settled at
                    // compile time and cost nothing per sample.
                    for (size_t i = 0; i < n; ++i)
                    {
                        Lanes x { left[i], hasRight ? right[i] : 0.0f, 0.0f, 0.0f };
                        for (int k = 0; k < 3; ++k)
                        {
                            const auto output = (x * b0[k]) + s1[(size_t) k];
                            s1[(size_t) k] = (x * b1[k]) - (output * a1[k]) + s2[(size_t) k];
                            s2[(size_t) k] = (x * b2[k]) - (output * a2[k]);
                            if (! withBypass || ! bypassed[k])
                                x = output;
                        }
                        left[i] = x[0];
                        if (hasRight)
                            right[i] = x[1];
                    }
                };

                if (right != nullptr)
                {
                    if (anyBypassed)
                        run (std::true_type(), std::true_type());
                    else
                        run (std::true_type(), std::false_type());
                }
                else
                {
                    run (std::false_type(), std::true_type());
                }

                for (auto* v : { &s1, &s2 })
                    for (auto& lanes : *v)
                        for (int lane = 0; lane < 4; ++lane)
                        {
                            // snapToZero() needs a float reference, which a vector lane cannot
                            // give, so the value is copied out and back. Clearing tiny leftovers
                            // keeps decaying tails from lingering as denormals.
                            auto value = lanes[lane];
                            juce::dsp::util::snapToZero (value);
                            lanes[lane] = value;
                        }
                state.s1 = s1;
                state.s2 = s2;
            }
        },
        blockIn, bypassAllIn);
}

void EQ3::processSilence (size_t numSamples) noexcept
{
    // Biquads that hold +0 and take +0 give +0 and end on +0 (their states are snapped).
    jassert (clear);
    // With no glide started yet the coefficients are fixed, so silence changes nothing.
    if (mode == 0)
        return;
    const auto glides = [this]
    {
        for (const auto* s : { &lowGain, &midGain, &highGain, &lowFreq, &midFreq, &highFreq })
            if (s->isSmoothing())
                return true;
        return false;
    };
    // Steps are counted as in process(): 100 samples take two, at 0 and 64. The loop ends early
    // once the glides have landed.
    for (size_t pos = 0; pos < numSamples && glides(); pos += chunkSize)
        updateGlidingBands();
}

void EQ3::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    clear = false;
    if (mode == 0)
    {
        // As the chain's own processing: every stage runs over the whole block, bypassed or not.
        auto block = context.getOutputBlock();
        if (context.getInputBlock() != block)
            block.copyFrom (context.getInputBlock());
        runBiquads (block, context.isBypassed);
        return;
    }

    auto block = context.getOutputBlock();
    const auto n = block.getNumSamples();

    // In chunked mode a bypassed block freezes both the filter states and the glides, whereas mode
    // 0 keeps the states running.
    if (context.isBypassed)
    {
        if (context.getInputBlock() != block)
            block.copyFrom (context.getInputBlock());
        return;
    }

    if (context.getInputBlock() != block)
        block.copyFrom (context.getInputBlock());

    // 150 samples run as 64, 64 and 22, and the short last piece also takes a full glide step.
    for (size_t pos = 0; pos < n; pos += chunkSize)
    {
        updateGlidingBands();

        runBiquads (block.getSubBlock (pos, juce::jmin ((size_t) chunkSize, n - pos)), false);
    }
}

void EQ3::jumpSmoothersToTargets() noexcept
{
    for (auto* s : { &lowGain, &midGain, &highGain, &lowFreq, &midFreq, &highFreq })
        s->setCurrentAndTargetValue (s->getTargetValue());
}

void EQ3::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    filters.prepare (spec);
    // Rounds up to whole pairs: three channels get two.
    states.assign ((juce::jmax (1u, spec.numChannels) + 1) / 2, PairState {});
    clear = true;

    // Keeps the band frequencies below Nyquist: 44100 Hz gives the 20000 cap, 32000 Hz gives
    // 15968.
    const auto upper = juce::jmin (0.499f * (float) spec.sampleRate, 20000.0f);
    lowRange[1] = midRange[1] = highRange[1] = upper;

    // Steps are taken per chunk, not per sample: 44100 Hz gives 22 steps, which over full chunks
    // last 1408 samples, about 32 ms.
    const auto steps = (int) std::floor (spec.sampleRate * 0.0005);
    for (auto* s : { &lowGain, &midGain, &highGain, &lowFreq, &midFreq, &highFreq })
        s->reset (steps);
    jumpSmoothersToTargets();

    // Once settings have arrived, the bands are retuned for the new rate here: they are only
    // recomputed while gliding, and after this jump nothing glides.
    if (! firstUpdatePending)
    {
        updateLowBand();
        updateMidBand();
        updateHighBand();
    }
}

void EQ3::reset()
{
    filters.reset();
    for (auto& s : states)
        s = PairState {};
    jumpSmoothersToTargets();
    clear = true;
}
