#include "core/Zelmo2AudioProcessor.h"
#include "core/EditorCommands.h"
#include "core/SampleFileGuard.h"
#include "core/StatePaths.h"
#include "model/StateKeys.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>

// Sample reading for the slicer units. Files are opened only through SampleFileGuard. Imports
// from the editor run on the message thread; the reloads after a restore or a rate change read
// and decode on the sample reader thread and are installed on the message thread; the file
// preview decodes on the preview worker. Finished samples reach the audio thread only through
// stageSampleHandover.

namespace
{
// A resample step larger than this would need more input than a sensible read; no host runs
// at a rate that low.
constexpr double maxResampleRatio = 4096.0;

// How long the message thread waits for the restore's reload before it lets the reading
// finish on its own.
constexpr int restoreReloadWaitMs = 1000;

/** Whether the calling thread may touch the tree: the message thread, a thread that holds its
        lock, or any thread while there is no message manager. */
bool mayTouchTree()
{
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    return mm == nullptr || mm->currentThreadHasLockedMessageManager();
}

/** The Lagrange interpolation of one long input, fed in pieces: the same output as one call
        over the whole input, without holding the whole input at the file's rate. */
class PiecewiseResampler
{
public:
    explicit PiecewiseResampler (double r) : ratio (r) {}

    /** How many outputs the next `available` inputs give without reading past them. */
    int outputsFrom (int available, int wanted) const
    {
        // The interpolator takes one input each time its position reaches 1, before each
        // output; the same arithmetic here tells where the inputs run out.
        auto pos = position;
        int used = 0, made = 0;
        while (made < wanted)
        {
            auto p = pos;
            int take = 0;
            while (p >= 1.0)
            {
                ++take;
                p -= 1.0;
            }
            if (used + take > available)
                break;
            used += take;
            pos = p + ratio;
            ++made;
        }
        return made;
    }

    /** Makes `count` outputs per channel from `input` and says how many inputs they took; a
            last call with fewer inputs than it needs reads silence after them. */
    int process (const juce::AudioBuffer<float>& input, int available, juce::AudioBuffer<float>& output, int outputStart, int count)
    {
        int used = 0;
        for (int c = 0; c < 2; ++c)
            used = interpolators[(size_t) c].process (ratio, input.getReadPointer (c), output.getWritePointer (c, outputStart), count,
                                                      available, 0);
        for (int i = 0; i < count; ++i)
        {
            while (position >= 1.0)
                position -= 1.0;
            position += ratio;
        }
        return used;
    }

private:
    double ratio;
    double position = 1.0; // the interpolator's own starting position
    std::array<juce::LagrangeInterpolator, 2> interpolators;
};

void silenceNonFinite (juce::AudioBuffer<float>& buffer, int start, int count)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* d = buffer.getWritePointer (c, start);
        for (int i = 0; i < count; ++i)
            if (! std::isfinite (d[i]))
                d[i] = 0.0f;
    }
}

/** Decodes a whole sample as 2 channels at `targetRate`: a mono file (or one of more than 2
        channels) gives its first channel on both sides. The file is read in pieces and each piece
        resampled at once, so memory holds the result and one piece, never the whole file at its
        own rate. Non-finite samples (a float file can hold them) are read as silence. */
bool decodeSample (juce::AudioFormatReader& reader, double targetRate, double maxSeconds, juce::AudioBuffer<float>& destination)
{
    const auto fileRate = reader.sampleRate;
    const auto length = reader.lengthInSamples;

    // Before the host gives a rate there is nothing to resample to; the first prepareToPlay
    // reloads the units.
    if (! (targetRate > 0.0) || reader.numChannels < 1 || length <= 0)
        return false;

    const auto duration = (double) length / fileRate;
    const auto ratio = fileRate / targetRate;
    if (! (duration <= maxSeconds) || ! (ratio > 0.0) || ! (ratio <= maxResampleRatio))
        return false;

    const auto newLength = ratio == 1.0 ? length : (juce::int64) ((double) length / ratio);
    if (newLength <= 0 || newLength > (juce::int64) std::numeric_limits<int>::max() - 8)
        return false;

    try
    {
        constexpr int pieceFrames = 1 << 16;
        const auto carry = (int) std::ceil (ratio) + 8; // inputs one output may still need
        juce::AudioBuffer<float> result (2, (int) newLength);
        juce::AudioBuffer<float> piece (2, pieceFrames + carry);
        PiecewiseResampler resampler (ratio);

        int held = 0, made = 0;
        for (juce::int64 at = 0; at < length;)
        {
            const auto n = (int) juce::jmin ((juce::int64) pieceFrames, length - at);
            piece.clear (held, n);
            if (! reader.read (&piece, held, n, at, true, reader.numChannels == 2))
                return false;

            silenceNonFinite (piece, held, n);

            at += n;
            held += n;

            if (ratio == 1.0)
            {
                for (int c = 0; c < 2; ++c)
                    result.copyFrom (c, made, piece, c, 0, held);
                made += held;
                held = 0;
                continue;
            }

            // Outputs from what is held; at the end the rest, with silence after the input
            // as one call over the whole input would read it.
            const auto wanted = (int) newLength - made;
            const auto count = at < length ? resampler.outputsFrom (held, wanted) : wanted;
            const auto used = resampler.process (piece, held, result, made, count);
            // Finite inputs far out of range can still interpolate to infinity.
            silenceNonFinite (result, made, count);
            made += count;

            held -= juce::jmin (held, used);
            for (int c = 0; c < 2; ++c)
                std::memmove (piece.getWritePointer (c), piece.getReadPointer (c, used), sizeof (float) * (size_t) held);
        }

        destination = std::move (result);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}
}

//==================================================================================================
/** The reloads of every unit's sample after a restore or a rate change.

    The message thread makes a plan (the units' sample names and the archive, from the tree);
    the sample reader thread opens and decodes the files and hands the finished samples back;
    the message thread installs them. A newer plan makes an older one's result void, and a unit
    the editor imported into after the plan was made keeps its import. A host thread only asks
    for a plan (prepareToPlay): it never reads a file and never waits. */
class Zelmo2AudioProcessor::SampleReloader : private juce::AsyncUpdater
{
public:
    enum class Outcome
    {
        keep,
        load,
        clear,
        clearThumbnail
    };

    struct Plan
    {
        int generation = 0;
        double rate = 0.0;
        double maxSeconds = 300.0;
        juce::int64 maxEntryBytes = 0;
        juce::File archive; // none: every unit from its file
        std::array<juce::String, numSampleSlots> names;
        std::array<int, numSampleSlots> imports {};
    };

    struct Result
    {
        Plan plan;
        std::array<Outcome, numSampleSlots> outcomes {};
        std::array<bool, numSampleSlots> fromArchive {};
        std::array<juce::AudioBuffer<float>, numSampleSlots> samples;
    };

    explicit SampleReloader (Zelmo2AudioProcessor& p) : owner (p) {}

    ~SampleReloader() override
    {
        ++requested; // a running read stops at its next unit
        reader.stop();
        cancelPendingUpdate();
    }

    /** Message thread: reads the plan on the reader thread. With `waitMs`, waits that long at
        most for the reading and installs the samples at once when it is done by then (as the
        restore's reload always did); otherwise they are installed when the reading is done. */
    void start (Plan plan, int waitMs)
    {
        const auto generation = plan.generation = ++requested;
        reader.addJob ([this, plan] { run (plan); });

        if (waitMs <= 0)
            return;

        std::unique_ptr<Result> done;
        {
            std::unique_lock<std::mutex> sl (finishedLock);
            finishedReading.wait_for (sl, std::chrono::milliseconds (waitMs),
                                      [&] { return finished != nullptr && finished->plan.generation == generation; });
            if (finished != nullptr && finished->plan.generation == generation)
                std::swap (done, finished);
        }

        if (done != nullptr)
        {
            install (*done);
            installed = generation;
        }
    }

    /** Any thread: asks the message thread for a plan (at the rate given). */
    void request (double rate)
    {
        requestedRate = rate;
        planWanted = true;
        triggerAsyncUpdate();
    }

    /** Whether a reload asked for or started has not been installed yet. */
    bool isPending() const { return planWanted.load() || installed.load() != requested.load(); }

private:
    bool isCurrent (const Plan& plan) const { return plan.generation == requested.load(); }

    void run (const Plan& plan)
    {
        if (! isCurrent (plan))
            return;

        auto result = std::make_unique<Result>();
        result->plan = plan;

        if (plan.archive != juce::File())
            readArchive (*result);

        for (int u = 0; u < numSampleSlots && isCurrent (plan); ++u)
        {
            if (result->fromArchive[(size_t) u])
                continue;

            // Only absolute paths of regular files are opened; a file that no longer decodes
            // keeps the old slot.
            const auto& name = plan.names[(size_t) u];
            const auto file = juce::File::isAbsolutePath (name) ? juce::File (name) : juce::File();
            if (! Zelmo2AudioProcessor::isRegularFile (file))
            {
                result->outcomes[(size_t) u] = Outcome::clear;
                continue;
            }

            auto fileReader = SampleFileGuard::openReader (file, true);
            if (fileReader != nullptr && decodeSample (*fileReader, plan.rate, plan.maxSeconds, result->samples[(size_t) u]))
                result->outcomes[(size_t) u] = Outcome::load;
        }

        if (! isCurrent (plan))
            return;

        {
            const std::lock_guard<std::mutex> sl (finishedLock);
            finished = std::move (result);
        }
        finishedReading.notify_all();
        triggerAsyncUpdate();
    }

    void readArchive (Result& result)
    {
        const auto& plan = result.plan;
        juce::ZipFile archive (plan.archive);

        for (int u = 0; u < numSampleSlots && isCurrent (plan); ++u)
        {
            const auto index = archive.getIndexOfFileName (StateKeys::HostState::sampleEntry (u), false);
            if (index < 0)
                continue;

            result.fromArchive[(size_t) u] = true;
            auto& outcome = result.outcomes[(size_t) u];

            std::unique_ptr<juce::InputStream> entry (archive.createStreamForEntry (index));
            if (entry == nullptr)
            {
                outcome = Outcome::clearThumbnail;
                continue;
            }

            // Read at most one byte beyond the limit, whatever size the entry declares.
            juce::MemoryBlock data;
            entry->readIntoMemoryBlock (data, (ssize_t) (plan.maxEntryBytes + 1));
            entry.reset();
            if ((juce::int64) data.getSize() > plan.maxEntryBytes)
                continue;

            auto entryReader = SampleFileGuard::openReader (std::make_unique<juce::MemoryInputStream> (data, false), true);
            if (entryReader == nullptr)
                outcome = Outcome::clearThumbnail;
            else if (decodeSample (*entryReader, plan.rate, plan.maxSeconds, result.samples[(size_t) u]))
                outcome = Outcome::load;
        }
    }

    /** Message thread: installs a finished reload. */
    void install (Result& result)
    {
        const juce::ScopedLock sl (owner.sampleImportLock);

        for (int u = 0; u < numSampleSlots; ++u)
        {
            // An import from the editor after the plan was made is newer than what the plan read.
            if (owner.unitImports[(size_t) u] != result.plan.imports[(size_t) u])
                continue;

            if (! result.fromArchive[(size_t) u])
                owner.unitSampleNames[(size_t) u] = result.plan.names[(size_t) u];

            switch (result.outcomes[(size_t) u])
            {
                case Outcome::load: owner.setUnitSample (u, result.samples[(size_t) u], result.plan.rate); break;
                case Outcome::clear: owner.clearUnitSample (u); break;
                case Outcome::clearThumbnail: owner.thumbnails[(size_t) u]->reset (0, 0.0, 0); break;
                case Outcome::keep: break;
            }
        }

        owner.sampleSlotsChanged = true;
        owner.restoreMute = false;

        // The slots are published soon after, and again after 300 ms whatever happened above, so
        // the output never waits for a publication that does not come.
        if (! owner.isTimerRunning (publishSlotsJob))
            owner.startTimer (publishSlotsJob, 10);
        owner.startTimer (publishFallbackJob, 300);
    }

    void handleAsyncUpdate() override
    {
        if (planWanted.exchange (false))
            owner.startSampleReload (requestedRate.load(), 0);

        std::unique_ptr<Result> done;
        {
            const std::lock_guard<std::mutex> sl (finishedLock);
            std::swap (done, finished);
        }

        if (done != nullptr && isCurrent (done->plan))
        {
            install (*done);
            installed = done->plan.generation;
        }
    }

    Zelmo2AudioProcessor& owner;
    std::atomic<int> requested { 0 }, installed { 0 };
    std::atomic<bool> planWanted { false };
    std::atomic<double> requestedRate { 0.0 };
    std::mutex finishedLock;
    std::condition_variable finishedReading;
    std::unique_ptr<Result> finished;
    JobThread reader; // the sample reading thread
};

//==================================================================================================
bool Zelmo2AudioProcessor::isRegularFile (const juce::File& file)
{
    return file != juce::File() && StatePaths::isRegularFile (file.getFullPathName());
}

double Zelmo2AudioProcessor::getImportSampleRate() const
{
    const auto hostRate = getSampleRate();
    if (hostRate > 0.0 && std::isfinite (hostRate))
        return hostRate;

    const auto prepared = processSpec.sampleRate;
    return prepared > 0.0 && std::isfinite (prepared) ? prepared : 0.0;
}

juce::int64 Zelmo2AudioProcessor::getMaxArchiveEntryBytes() const
{
    return getMaxArchiveEntryBytes (getImportSampleRate());
}

juce::int64 Zelmo2AudioProcessor::getMaxArchiveEntryBytes (double importRate) const
{
    // The longest accepted sample as 2 channels of 32-bit samples at 192 kHz (or the host rate
    // when higher), plus room for headers.
    const auto rate = juce::jmax (192000.0, importRate);
    return (juce::int64) ((double) maxSampleSeconds * rate * 2.0 * 4.0) + (1 << 20);
}

juce::ValueTree Zelmo2AudioProcessor::getUnitTree (int unit, bool createIfMissing)
{
    auto slicer = stateRoot.getChildWithName (StateKeys::Node::slicer);
    if (! slicer.isValid() && createIfMissing)
        slicer = stateRoot.getOrCreateChildWithName (StateKeys::Node::slicer, nullptr);
    if (! slicer.isValid())
        return {};

    return createIfMissing ? slicer.getOrCreateChildWithName (StateKeys::Node::slicerUnit (unit), nullptr)
                           : slicer.getChildWithName (StateKeys::Node::slicerUnit (unit));
}

const SampleSlot* Zelmo2AudioProcessor::getNewestSlot (int slot) const
{
    // Only the message thread frees samples, so a staged one stays valid here even when the
    // audio thread installs it meanwhile.
    if (! juce::isPositiveAndBelow (slot, numSampleSlots))
        return nullptr;
    if (auto* pending = pendingSlots[(size_t) slot].load())
        return pending;
    return installedSlots[(size_t) slot].load();
}

//==================================================================================================
bool Zelmo2AudioProcessor::readAudioFile (const juce::File& file, juce::AudioBuffer<float>& destination)
{
    // A file no reader opens (".rx2" included) or that the guard refuses is a failure.
    auto reader = SampleFileGuard::openReader (file, true);
    return reader != nullptr && decodeSample (*reader, getImportSampleRate(), (double) maxSampleSeconds, destination);
}

bool Zelmo2AudioProcessor::decodePreviewFile (const juce::String& path, juce::AudioBuffer<float>& destination)
{
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return false;

    return readAudioFile (juce::File (path), destination);
}

void Zelmo2AudioProcessor::loadPreviewFile (const juce::String& path)
{
    const juce::File file = juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File();
    if (! isRegularFile (file))
    {
        filePreviewRequested = false;
        return;
    }

    auto buffer = std::make_unique<juce::AudioBuffer<float>>();
    if (decodePreviewFile (path, *buffer))
    {
        // A buffer decoded earlier and not yet taken by the audio thread was never played.
        delete pendingPreviewBuffer.exchange (buffer.release());
    }
    else
    {
        filePreviewStopRequested = true;
        filePreviewRequested = false;
    }
}

//==================================================================================================
void Zelmo2AudioProcessor::setUnitSample (int unit, const juce::AudioBuffer<float>& sample, double rate)
{
    const auto n = sample.getNumSamples();
    auto& thumbnail = *thumbnails[(size_t) unit];
    thumbnail.reset (2, rate, 0);
    thumbnail.addBlock (0, sample, 0, n);

    auto slot = std::make_unique<SampleSlot> (n);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::copy (slot->getChannel (c), sample.getReadPointer (juce::jmin (c, sample.getNumChannels() - 1)), n);

    stageSampleHandover (unit, std::move (slot));
}

void Zelmo2AudioProcessor::clearUnitSample (int unit)
{
    thumbnails[(size_t) unit]->reset (0, 0.0, 0);

    const auto* current = getNewestSlot (unit);
    stageSampleHandover (unit, std::make_unique<SampleSlot> (current != nullptr ? current->getLength() : 512));
}

void Zelmo2AudioProcessor::writeSlicePoints (int unit, int numSamples)
{
    auto slicePoints = getUnitTree (unit, true).getOrCreateChildWithName (StateKeys::Node::slicePoints, nullptr);
    slicePoints.removeAllProperties (nullptr);

    if (numSamples <= 0)
        return;

    // Ascending and each once: refined points may have crossed or met.
    const auto scale = 1.0f / (float) numSamples;
    double last = -1.0;
    int k = 1;

    for (const auto position : onsetDetector.getSortedPositions())
    {
        const auto value = (double) ((float) position * scale);
        if (! (value > last) || ! (value < 1.0))
            continue;

        slicePoints.setProperty (StateKeys::Slicer::slicePoint (k++), value, nullptr);
        last = value;
    }
}

bool Zelmo2AudioProcessor::loadFileIntoUnit (const juce::File& file, int unit, bool rebuildSlicePoints)
{
    juce::AudioBuffer<float> sample (2, 1000);
    if (! readAudioFile (file, sample))
        return false;

    const auto rate = processSpec.sampleRate > 0.0 ? processSpec.sampleRate : getImportSampleRate();
    setUnitSample (unit, sample, rate);

    if (rebuildSlicePoints)
    {
        onsetDetector.detectOnsets (juce::dsp::AudioBlock<float> (sample), rate);
        writeSlicePoints (unit, sample.getNumSamples());

        if (auto* editor = getActiveEditor())
            editor->postCommandMessage (EditorCommands::slicePointsWritten);
    }

    return true;
}

void Zelmo2AudioProcessor::importSampleToUnit (const juce::File& file, int unit, bool rebuildSlicePoints)
{
    const juce::ScopedLock sl (sampleImportLock);

    // Stop both previews. A region request without a slot ends the audio thread's preview; the
    // file preview fades out.
    slicePreviewRequest.store (1);
    filePreviewStopRequested = true;

    if (unit == -1)
        unit = (int) getParameterValue (parameterTable.indexOf (StateKeys::Param::slicerUnit));

    if (! juce::isPositiveAndBelow (unit, numSampleSlots))
        return;

    // Whatever this import does, a reload planned before it leaves the unit alone.
    ++unitImports[(size_t) unit];

    if (! isRegularFile (file))
    {
        // The editor names the file in the tree before the import: a file that is not loaded
        // must not stay named there.
        if (rebuildSlicePoints)
            getUnitTree (unit, true).setProperty (StateKeys::Slicer::fileName, unitSampleNames[(size_t) unit], nullptr);
        return;
    }

    if (loadFileIntoUnit (file, unit, rebuildSlicePoints))
    {
        unitSampleNames[(size_t) unit] = file.getFullPathName();
        getUnitTree (unit, true).setProperty (StateKeys::Slicer::fileName, unitSampleNames[(size_t) unit], nullptr);
    }
    else if (rebuildSlicePoints)
    {
        getUnitTree (unit, true).setProperty (StateKeys::Slicer::fileName, unitSampleNames[(size_t) unit], nullptr);
    }

    startTimer (publishFallbackJob, 300);
}

//==================================================================================================
void Zelmo2AudioProcessor::createSampleReloader()
{
    sampleReloader = std::make_shared<SampleReloader> (*this);
}

void Zelmo2AudioProcessor::destroySampleReloader()
{
    sampleReloader.reset();
}

bool Zelmo2AudioProcessor::isSampleReloadPending() const
{
    return sampleReloader != nullptr && sampleReloader->isPending();
}

bool Zelmo2AudioProcessor::reloadUnitSamples()
{
    // The restore's reload: the message thread waits a bounded time for the reading, so that a
    // restored project's samples are in as soon as they are read; a slow file is installed later.
    return startSampleReload (getImportSampleRate(), restoreReloadWaitMs);
}

void Zelmo2AudioProcessor::requestSampleReload (double rate)
{
    if (! (rate > 0.0) || sampleReloader == nullptr)
        return;

    // Silent until the samples at the new rate are in: the installation lifts it.
    restoreMute = true;
    if (mayTouchTree())
        startSampleReload (rate, 0);
    else
        sampleReloader->request (rate);
}

bool Zelmo2AudioProcessor::startSampleReload (double rate, int waitMs)
{
    // Without a rate the samples cannot be read at the right length; the first prepareToPlay
    // with a rate reloads them (a restored state clears initialStatePending).
    if (! (rate > 0.0) || ! std::isfinite (rate) || sampleReloader == nullptr)
        return false;

    SampleReloader::Plan plan;
    plan.rate = rate;
    plan.maxSeconds = (double) maxSampleSeconds;
    plan.maxEntryBytes = getMaxArchiveEntryBytes (rate);
    if (samplesFromArchive.load() && isRegularFile (presetArchive))
        plan.archive = presetArchive;

    for (int u = 0; u < numSampleSlots; ++u)
    {
        plan.names[(size_t) u] = getUnitTree (u, false).getProperty (StateKeys::Slicer::fileName, "").toString();
        plan.imports[(size_t) u] = unitImports[(size_t) u];
    }

    sampleReloader->start (std::move (plan), waitMs);
    return true;
}

bool Zelmo2AudioProcessor::copySampleSlot (int slot, juce::AudioBuffer<float>& destination, double& sampleRate)
{
    sampleRate = getImportSampleRate();

    const auto* s = getNewestSlot (slot);
    if (s == nullptr)
        return true;

    const auto n = s->getLength();
    if (destination.getNumChannels() != 2 || destination.getNumSamples() != n)
        destination.setSize (2, n);

    for (int c = 0; c < 2; ++c)
        destination.copyFrom (c, 0, s->getChannel (c), n);

    return true;
}
