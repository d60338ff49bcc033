#include "core/Zelmo2AudioProcessor.h"

// The one file of core/ that includes editor headers: it creates the editor, the per-user
// settings and the editor's waveform thumbnails.
#include "gui/editor/MyAudioThumbnail.h"
#include "gui/editor/PluginSettingState.h"
#include "gui/editor/Zelmo2AudioProcessorEditor.h"

Zelmo2AudioProcessor::Zelmo2AudioProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      ZvParamBase (static_cast<juce::AudioProcessor&> (*this))
{
    settings = std::make_unique<PluginSettingState>();

    for (int i = 0; i < numSampleSlots; ++i)
    {
        thumbnailCaches[(size_t) i] = std::make_unique<juce::AudioThumbnailCache> (5);
        thumbnails[(size_t) i] = std::make_unique<MyAudioThumbnail> (formatManager, *thumbnailCaches[(size_t) i]);
    }

    presetName = "Preset";
    initialStatePending = true;
    patternSwitchSuspended = true;
    processSpec.maximumBlockSize = 128;

    browserRoot = PlatformPaths::profileFolder();
    browserFolder = browserRoot;

    // Every slot starts as two channels of 512 silent samples.
    for (int i = 0; i < numSampleSlots; ++i)
        installedSlots[(size_t) i].store (new SampleSlot (512));
    sampleSlots = currentSlotViews();

    modRefreshValue = 0;
    modSourceValue = 0;

    buildDefaultState();
    settings->loadSettings();

    browserRoot = settings->browserRootText;
    browserFolder = browserRoot;

    masterData.referToState (stateRoot);
    formatManager.registerBasicFormats();

    mainEngine = std::make_unique<Zelmo2_MainEngine> (masterData, sampleSlots);
    mainEngine->attachState (stateRoot);
    mainEngine->beatAlignedStart = hostWantsBeatAlignedStart (juce::PluginHostType().type);

    attachStateHandover();
    createSampleReloader();

    startTimer (modulationStartJob, 2000);
    startTimer (holdEndJob, 2000);
    startTimer (stateReadyJob, 1000);
    startTimer (editorSeenJob, 100);
}

Zelmo2AudioProcessor::~Zelmo2AudioProcessor()
{
    for (int id = 0; id <= lastTimerJob; ++id)
        stopTimer (id);
    destroySampleReloader();
    stateHandover.reset();

    previewDecoder.stop();
    mainEngine.reset();

    // The thumbnail caches' threads are asked to end and waited for: their own destructors kill
    // a thread that has not ended within 2 s, which a loaded machine can take to schedule it.
    for (auto& cache : thumbnailCaches)
        cache->getTimeSliceThread().signalThreadShouldExit();
    for (auto& cache : thumbnailCaches)
        cache->getTimeSliceThread().stopThread (-1);

    for (auto& slot : pendingSlots)
        delete slot.exchange (nullptr);
    for (auto& slot : installedSlots)
        delete slot.exchange (nullptr);

    SampleSlot* retired = nullptr;
    while (retiredSamples.try_dequeue (retired))
        delete retired;

    delete pendingPreviewBuffer.exchange (nullptr);
    delete filePreviewBuffer;
    juce::AudioBuffer<float>* preview = nullptr;
    while (retiredPreviews.try_dequeue (preview))
        delete preview;
}

//==================================================================================================
bool Zelmo2AudioProcessor::isLayoutAccepted (const BusesLayout& layouts)
{
    if (! layouts.inputBuses.isEmpty() && layouts.getMainInputChannels() != 0)
        return false;

    for (const auto& in : layouts.inputBuses)
        if (in.size() != 0)
            return false;

    return ! layouts.outputBuses.isEmpty() && layouts.getMainOutputChannels() == 2;
}

bool Zelmo2AudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    return isLayoutAccepted (layouts);
}

bool Zelmo2AudioProcessor::hostWantsBeatAlignedStart (juce::PluginHostType::HostType type)
{
    const auto t = (int) type;
    return t == (int) juce::PluginHostType::AppleLogic
           || (t >= (int) juce::PluginHostType::SteinbergCubase4 && t <= (int) juce::PluginHostType::SteinbergTestHost);
}

float Zelmo2AudioProcessor::filePreviewVolume() const noexcept
{
    return settings->browserPreviewVolume.load();
}

juce::AudioProcessorEditor* Zelmo2AudioProcessor::createEditor()
{
    return new Zelmo2AudioProcessorEditor (*this);
}

//==================================================================================================
void Zelmo2AudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const auto rateChanged = ! (sampleRate == processSpec.sampleRate);

    processSpec = { sampleRate, (juce::uint32) juce::jmax (1, samplesPerBlock), 2 };

    // The engine's MIDI buffer never grows on the audio thread in steady state.
    engineMidi.ensureSize (1 << 17);

    // The slot views stay as they are: the audio thread set each one as it installed the sample.
    if (mainEngine != nullptr)
        mainEngine->prepare (processSpec);

    filePreviewGain.reset ((int) std::floor (sampleRate * 0.005));

    silenceRamp.prepare ((int) std::floor (sampleRate * silenceRampSeconds), restoreMute.load() || restoreQueued.load());

    const auto fadeLength = (int) std::floor (sampleRate * 0.5);
    if (fadeLength > 0)
    {
        outputFade.reset (fadeLength);
        outputFade.setCurrentAndTargetValue (0.0f);
        outputFade.setTargetValue (1.0f);
    }
    else
    {
        outputFade.setCurrentAndTargetValue (1.0f);
    }

    // A state restored before the first prepare was read without a rate: that prepare counts as a
    // rate change as well. A restore still waiting for the message thread reloads the samples
    // itself, from the tree it brings: the current tree is not the one to reload. The reload
    // reads on the sample reader thread; this returns at once.
    if (! initialStatePending && ! restoreQueued.load() && rateChanged)
        requestSampleReload (sampleRate);
}

//==================================================================================================
Zelmo2_MainEngine::SlotViews Zelmo2AudioProcessor::currentSlotViews() const
{
    Zelmo2_MainEngine::SlotViews views;
    for (size_t i = 0; i < views.size(); ++i)
        if (auto* s = installedSlots[i].load())
            views[i] = s->view();
    return views;
}

const SampleSlot* Zelmo2AudioProcessor::getInstalledSlot (int slot) const
{
    return juce::isPositiveAndBelow (slot, numSampleSlots) ? installedSlots[(size_t) slot].load() : nullptr;
}

void Zelmo2AudioProcessor::stageSampleHandover (int slot, std::unique_ptr<SampleSlot> sample)
{
    if (! juce::isPositiveAndBelow (slot, numSampleSlots) || sample == nullptr)
        return;

    // A sample staged for the same slot and not yet taken is replaced; the audio thread never
    // sees it, so it can be freed here.
    delete pendingSlots[(size_t) slot].exchange (sample.release());
    samplesStaged.store (true);
}

void Zelmo2AudioProcessor::installPendingSamples() noexcept
{
    // The step sampler's views change here alone, together with installedSlots: no other thread
    // writes them, so they always show the installed samples. A hand-over is staged before it is
    // flagged, so a block that finds no flag has nothing to look for.
    if (! samplesStaged.exchange (false))
        return;

    auto installedAny = false;
    for (int i = 0; i < numSampleSlots; ++i)
    {
        // The retire queue has room for many hand-overs between two publications; while it is
        // full, staged samples wait for a later block rather than being freed here.
        if (mainEngine == nullptr || retiredSamples.size_approx() >= retiredSamples.max_capacity())
        {
            samplesStaged.store (true);
            break;
        }

        auto* incoming = pendingSlots[(size_t) i].exchange (nullptr);
        if (incoming == nullptr)
            continue;

        mainEngine->stopVoicesOfTrack (i);
        auto* previous = installedSlots[(size_t) i].exchange (incoming);
        mainEngine->setSlotView (i, incoming->view());

        // A region preview of the replaced sample must not read on into the new one.
        if (slicePreview.slot == i)
            slicePreview = {};

        if (previous != nullptr)
            retiredSamples.try_enqueue (previous);
        installedAny = true;
    }

    // The publication frees the replaced samples and gives the grid engine the new views.
    if (installedAny)
        requestSlotPublish();
}

void Zelmo2AudioProcessor::publishSampleSlots()
{
    // Take what the audio thread retired before reading the installed views: each retired sample
    // was replaced before it was queued, so the views read below no longer point at it.
    std::vector<SampleSlot*> retired;
    SampleSlot* item = nullptr;
    while (retiredSamples.try_dequeue (item))
        retired.push_back (item);

    // The step sampler is not written here: the audio thread gave it each view as it installed
    // the sample.
    sampleSlots = currentSlotViews();

    if (mainEngine != nullptr)
    {
        mainEngine->setGridSampleSlots (sampleSlots);
        for (int track = 0; track < GridMode_Engine::numTracks; ++track)
            mainEngine->getGridEngine().updateTrackSounds (track);
    }

    for (auto* r : retired)
        delete r;

    juce::AudioBuffer<float>* preview = nullptr;
    while (retiredPreviews.try_dequeue (preview))
        delete preview;

    sampleSlotsChanged = false;
}

//==================================================================================================
void Zelmo2AudioProcessor::previewFile (const juce::String& path, bool start)
{
    if (start)
    {
        // Buffers of earlier previews that the audio thread handed back are freed here.
        juce::AudioBuffer<float>* retired = nullptr;
        while (retiredPreviews.try_dequeue (retired))
            delete retired;

        filePreviewPath = path;
        filePreviewRequested = true;
        startPreviewDecode (path);
    }
    else
    {
        // A cut would click: the audio thread fades the preview out.
        filePreviewStopRequested = true;
    }
}

void Zelmo2AudioProcessor::startPreviewDecode (const juce::String& path)
{
    // Decoding a file can take long: it runs on the preview thread, and the finished buffer is
    // handed to the audio thread, which starts playing it at its next block.
    previewDecoder.removeQueuedJobs();
    previewDecoder.addJob ([this, path] { loadPreviewFile (path); });
}

void Zelmo2AudioProcessor::takePendingPreviewFile() noexcept
{
    auto* incoming = pendingPreviewBuffer.exchange (nullptr);
    if (incoming == nullptr)
        return;

    if (filePreviewBuffer != nullptr && ! retiredPreviews.try_enqueue (filePreviewBuffer))
    {
        // No room to hand the old buffer back: keep playing it and try again next block.
        juce::AudioBuffer<float>* expected = nullptr;
        if (! pendingPreviewBuffer.compare_exchange_strong (expected, incoming))
            retiredPreviews.try_enqueue (incoming);
        return;
    }

    filePreviewBuffer = incoming;
    filePreviewPosition = 0;
    filePreviewPlaying = true;
    filePreviewRequested = false;

    // A preview that starts after one that faded out fades in over the same ramp, as the first
    // preview of all does.
    filePreviewStopRequested = false;
}

Zelmo2AudioProcessor::SlicePreviewRequest Zelmo2AudioProcessor::makeSlicePreview (int slot, int n, float startFraction, float endFraction)
{
    if (! juce::isPositiveAndBelow (slot, numSampleSlots) || n < 64 || ! std::isfinite (startFraction) || ! std::isfinite (endFraction)
        || ! (endFraction > startFraction))
        return {};

    const auto start = juce::jlimit (0.0f, 1.0f, startFraction);
    const auto end = juce::jlimit (0.0f, 1.0f, endFraction);

    SlicePreviewRequest r;
    r.slot = slot;
    r.position = juce::jmin ((int) (start * (float) n), n - 1);
    r.remaining = juce::jmin ((int) ((end - start) * (float) n), n - r.position - 1);
    if (r.remaining <= 0)
        return {};
    return r;
}

void Zelmo2AudioProcessor::previewSlice (int slot, float startFraction, float endFraction)
{
    const auto* s = getInstalledSlot (slot);
    const auto r = makeSlicePreview (slot, s != nullptr ? s->getLength() : 0, startFraction, endFraction);
    if (r.slot < 0)
        return;

    // Packed: 4 bits slot + 1, 30 bits position, 30 bits count.
    const auto packed =
        ((uint64_t) (r.slot + 1) << 60) | ((uint64_t) (r.position & 0x3fffffff) << 30) | (uint64_t) (r.remaining & 0x3fffffff);
    slicePreviewRequest.store (packed);
}

void Zelmo2AudioProcessor::queuePreviewNote (int pad)
{
    previewNoteQueue.try_enqueue (pad + 36);
}

int Zelmo2AudioProcessor::isModSourceAvailable (int source, int track) const
{
    if (source < 4)
        return stepSourceEnabled[(size_t) juce::jmax (source, 0)];
    if (source >= 6 && source <= 9)
        return 1;
    if (! juce::isPositiveAndBelow (track, MasterData::numGridTracks))
        return 0;
    // The switches of the track's LFOs (4, 5) and sample-and-hold sources (10, 11).
    const auto& record = masterData.gridTracks[track];
    if (source == 4 || source == 5)
        return record.lfo[source - 4].a ? 1 : 0;
    if (source == 10 || source == 11)
        return record.sampleAndHold[source - 10].a ? 1 : 0;
    return 0;
}

//==================================================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new Zelmo2AudioProcessor();
}
