#include "core/Zelmo2AudioProcessor.h"
#include "dsp/VectorClones.h"

#include <cmath>
#include <limits>

float Zelmo2AudioProcessor::slicePreviewGain (float masterVolume) noexcept
{
    return std::pow (juce::jmax (0.0f, masterVolume), 0.8f);
}

void Zelmo2AudioProcessor::clipAndSanitise (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    // Non-finite samples become 0, the rest is clipped to -20..20, in one pass the compiler
    // vectorises (the comparisons select, they do not branch), for AVX2 where the processor has it.
    zvVectorCloned (
        [] (float* const* channels, int numChannels, int n) ZV_LAMBDA_ALWAYS_INLINE
        {
            constexpr auto largest = std::numeric_limits<float>::max();
            for (int c = 0; c < numChannels; ++c)
            {
                auto* d = channels[c];
                for (int i = 0; i < n; ++i)
                {
                    const auto v = d[i];
                    const auto clipped = v < -20.0f ? -20.0f : (v > 20.0f ? 20.0f : v);
                    d[i] = std::abs (v) <= largest ? clipped : 0.0f;
                }
            }
        },
        buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);
}

static void applySmoothedGain (juce::LinearSmoothedValue<float>& gain, juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (gain.isSmoothing())
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto g = gain.getNextValue();
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.getWritePointer (c)[i] *= g;
        }
        return;
    }

    const auto target = gain.getTargetValue();
    if (target == 1.0f)
        return;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        if (target == 0.0f)
            juce::FloatVectorOperations::clear (buffer.getWritePointer (c), numSamples);
        else
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (c), target, numSamples);
    }
}

bool Zelmo2AudioProcessor::mixSlicePreview (juce::AudioBuffer<float>& buffer, int n) noexcept
{
    const auto request = slicePreviewRequest.exchange (0);
    if (request != 0)
    {
        slicePreview.slot = (int) (request >> 60) - 1;
        slicePreview.position = (int) ((request >> 30) & 0x3fffffff);
        slicePreview.remaining = (int) (request & 0x3fffffff);
    }

    if (slicePreview.slot < 0)
        return false;

    auto* slot = installedSlots[(size_t) slicePreview.slot].load();
    // Never read past the installed sample, whatever length the request was made for.
    const auto available = slot != nullptr ? slot->getLength() - slicePreview.position : 0;
    const auto k = juce::jmin (n, slicePreview.remaining, juce::jmax (0, available));
    const auto g = slicePreviewGain (masterData.masterVolume.load());

    if (k > 0)
        for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
            juce::FloatVectorOperations::addWithMultiply (buffer.getWritePointer (c), slot->getChannel (c) + slicePreview.position, g, k);

    slicePreview.remaining -= k;
    slicePreview.position += k;
    if (slicePreview.remaining <= 0 || k <= 0)
        slicePreview = {};
    return k > 0;
}

bool Zelmo2AudioProcessor::mixFilePreview (juce::AudioBuffer<float>& buffer, int n) noexcept
{
    if (! filePreviewPlaying.load() || filePreviewBuffer == nullptr)
        return false;

    // A stop glides the gain to 0 over its ramp (5 ms) and ends the preview there.
    const bool stopping = filePreviewStopRequested.load();
    const auto target = stopping ? 0.0f : filePreviewVolume() * 1.08f;
    if (target != filePreviewGain.getTargetValue())
        filePreviewGain.setTargetValue (target);

    const auto length = filePreviewBuffer->getNumSamples();
    const auto k = juce::jmin (length - filePreviewPosition, n);

    if (k > 0 && filePreviewBuffer->getNumChannels() > 0)
    {
        // The gain shapes the preview alone, so the sequencer keeps its level while a file plays.
        for (int i = 0; i < k; ++i)
        {
            const auto g = filePreviewGain.getNextValue();
            for (int c = 0; c < juce::jmin (2, buffer.getNumChannels()); ++c)
            {
                const auto src = filePreviewBuffer->getReadPointer (juce::jmin (c, filePreviewBuffer->getNumChannels() - 1));
                buffer.getWritePointer (c)[i] += g * src[filePreviewPosition + i];
            }
        }
    }

    filePreviewPosition += juce::jmax (0, k);
    if (filePreviewPosition >= length || (stopping && ! filePreviewGain.isSmoothing()))
    {
        filePreviewPlaying = false;
        filePreviewStopRequested = false;
    }
    return k > 0;
}

bool Zelmo2AudioProcessor::rampTowardsSilence() noexcept
{
    if (outputFadeInRequested.exchange (false))
        fadeInPending = true;

    // A fade-in asked for while sound still plays (a restore that began and ended between two
    // blocks) fades out first, like any restore.
    const bool silenceWanted = restoreMute.load() || restoreQueued.load() || fadeInPending;
    silenceRamp.setRising (! silenceWanted);

    if (! silenceWanted || ! silenceRamp.isSilent())
    {
        voicesStoppedForSilence = false;
        return false;
    }

    // Silent now: the restored state's fade-in starts from here, and the step engine's voices
    // stop before it plays again.
    if (fadeInPending)
    {
        outputFade.setCurrentAndTargetValue (0.0f);
        outputFade.setTargetValue (1.0f);
        fadeInPending = false;
    }

    if (! voicesStoppedForSilence && mainEngine != nullptr)
        mainEngine->requestStopAll();
    voicesStoppedForSilence = true;
    return true;
}

void Zelmo2AudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    const auto n = buffer.getNumSamples();

    // 1. Sample hand-over.
    installPendingSamples();

    // 2./3. While reloaded slot views wait for their publication (scheduled by the message
    // thread that rebuilt them), a decoded preview file waits too; otherwise it starts playing.
    if (! sampleSlotsChanged.load())
        takePendingPreviewFile();

    juce::ScopedNoDenormals noDenormals;

    for (int c = getTotalNumInputChannels(); c < buffer.getNumChannels(); ++c)
        buffer.clear (c, 0, n);

    juce::Optional<juce::AudioPlayHead::PositionInfo> position;
    if (auto* host = getPlayHead())
        position = host->getPosition();

    if (n <= 0)
    {
        midiMessages.clear();
        return;
    }

    // While reloaded slot views wait for their publication the engine must not run at all: the
    // output is silent at once, and rises through the silence ramp when it plays again.
    const bool slotsPending = sampleSlotsChanged.load();
    if (rampTowardsSilence() || slotsPending)
    {
        if (slotsPending)
            silenceRamp.setSilent();
        midiMessages.clear();
        return;
    }

    engineMidi.clear();
    int note = 0;
    while (previewNoteQueue.try_dequeue (note))
        engineMidi.addEvent (juce::MidiMessage::noteOn (1, note & 127, (juce::uint8) 127), 0);

    auto silent = false;
    if (mainEngine != nullptr)
    {
        mainEngine->processBlock (buffer, engineMidi, position);
        silent = mainEngine->wasOutputSilent() && buffer.getNumChannels() <= 2;
    }

    midiMessages.clear();

    silent = ! mixSlicePreview (buffer, n) && silent;
    silent = ! mixFilePreview (buffer, n) && silent;
    applySmoothedGain (outputFade, buffer, n);
    silenceRamp.apply (buffer, n);
    // Silence needs neither clipping nor cleaning.
    if (! silent)
        clipAndSanitise (buffer, n);
}
