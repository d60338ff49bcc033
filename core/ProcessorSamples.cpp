#include "core/Zelmo2AudioProcessor.h"
#include "core/StatePaths.h"

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
#endif

#include <FLAC/stream_decoder.h>

#include <new>

// Sample reading for the slicer units. Everything here runs on the message thread (the file
// preview decode on the preview worker); finished samples reach the audio thread only through
// stageSampleHandover.

namespace
{
    // Sample rates a file may declare; anything outside is a damaged or hostile header.
    constexpr double minFileRate = 1000.0;
    constexpr double maxFileRate = 768000.0;

    juce::String slicePointId (int k)
    {
        return "E_slp" + juce::String (k);
    }

    juce::String unitTreeType (int unit)
    {
        return "unit" + juce::String (unit + 1) + "tree";
    }

    /** Whether a FLAC stream holds the samples its header announces. The format reader pads a
        cut-off stream with silence without telling; libFLAC cannot seek to the last announced
        sample of such a stream, which costs only a few frame reads. */
    bool flacStreamIsComplete (juce::InputStream& input)
    {
        struct Callbacks
        {
            static FLAC__StreamDecoderReadStatus read (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data)
            {
                auto& in = *static_cast<juce::InputStream*> (data);
                const auto wanted = (int) juce::jmin (*bytes, (size_t) (1 << 20));
                const auto got = in.read (buffer, wanted);
                *bytes = (size_t) juce::jmax (0, got);
                if (got > 0)
                    return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
                return in.isExhausted() ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                                        : FLAC__STREAM_DECODER_READ_STATUS_ABORT;
            }

            static FLAC__StreamDecoderSeekStatus seek (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data)
            {
                return static_cast<juce::InputStream*> (data)->setPosition ((juce::int64) offset)
                           ? FLAC__STREAM_DECODER_SEEK_STATUS_OK : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
            }

            static FLAC__StreamDecoderTellStatus tell (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data)
            {
                *offset = (FLAC__uint64) static_cast<juce::InputStream*> (data)->getPosition();
                return FLAC__STREAM_DECODER_TELL_STATUS_OK;
            }

            static FLAC__StreamDecoderLengthStatus length (const FLAC__StreamDecoder*, FLAC__uint64* size, void* data)
            {
                const auto total = static_cast<juce::InputStream*> (data)->getTotalLength();
                if (total < 0)
                    return FLAC__STREAM_DECODER_LENGTH_STATUS_UNSUPPORTED;
                *size = (FLAC__uint64) total;
                return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
            }

            static FLAC__bool eof (const FLAC__StreamDecoder*, void* data)
            {
                return static_cast<juce::InputStream*> (data)->isExhausted();
            }

            static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[], void*)
            {
                return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
            }

            static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}
        };

        std::unique_ptr<FLAC__StreamDecoder, decltype (&FLAC__stream_decoder_delete)>
            decoder (FLAC__stream_decoder_new(), &FLAC__stream_decoder_delete);
        if (decoder == nullptr || ! input.setPosition (0))
            return false;

        if (FLAC__stream_decoder_init_stream (decoder.get(), Callbacks::read, Callbacks::seek, Callbacks::tell,
                                              Callbacks::length, Callbacks::eof, Callbacks::write, nullptr,
                                              Callbacks::error, &input) != FLAC__STREAM_DECODER_INIT_STATUS_OK)
            return false;

        bool complete = false;
        if (FLAC__stream_decoder_process_until_end_of_metadata (decoder.get()))
        {
            const auto total = FLAC__stream_decoder_get_total_samples (decoder.get());
            // Without an announced length the reader counts the frames itself.
            complete = total == 0 || FLAC__stream_decoder_seek_absolute (decoder.get(), total - 1);
        }

        FLAC__stream_decoder_finish (decoder.get());
        return complete;
    }
}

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
    // The longest accepted sample as 2 channels of 32-bit samples at 192 kHz (or the host rate
    // when higher), plus room for headers.
    const auto rate = juce::jmax (192000.0, getImportSampleRate());
    return (juce::int64) ((double) maxSampleSeconds * rate * 2.0 * 4.0) + (1 << 20);
}

juce::ValueTree Zelmo2AudioProcessor::getUnitTree (int unit, bool createIfMissing)
{
    auto slicer = stateRoot.getChildWithName ("slicertree");
    if (! slicer.isValid() && createIfMissing)
        slicer = stateRoot.getOrCreateChildWithName ("slicertree", nullptr);
    if (! slicer.isValid())
        return {};

    return createIfMissing ? slicer.getOrCreateChildWithName (unitTreeType (unit), nullptr)
                           : slicer.getChildWithName (unitTreeType (unit));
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
bool Zelmo2AudioProcessor::decodeReader (juce::AudioFormatReader& reader, juce::int64 sourceBytes,
                                         juce::AudioBuffer<float>& destination)
{
    const auto targetRate = getImportSampleRate();
    const auto fileRate = reader.sampleRate;
    const auto length = reader.lengthInSamples;
    const auto channels = (int) reader.numChannels;

    // Before the host gives a rate there is nothing to resample to; the first prepareToPlay
    // reloads the units.
    if (! (targetRate > 0.0) || channels < 1)
        return false;

    if (! (fileRate >= minFileRate && fileRate <= maxFileRate) || length <= 0)
        return false;

    const auto duration = (double) length / fileRate;
    const auto ratio = fileRate / targetRate;
    if (! (duration <= (double) maxSampleSeconds) || ! (ratio > 0.0))
        return false;

    // An uncompressed file must hold the frames its header claims; a cut-off file would
    // otherwise load with silence in place of its missing end.
    const auto format = reader.getFormatName();
    if ((format == "WAV file" || format == "AIFF file") && sourceBytes >= 0)
    {
        // These readers step through the data by (channels x bits) / 8 bytes, rounded down: a
        // header with fewer than 8 bits a frame would have them divide by zero.
        if ((juce::int64) channels * (juce::int64) reader.bitsPerSample < 8)
            return false;

        const auto bytesPerFrame = (juce::int64) channels * (juce::int64) ((reader.bitsPerSample + 7) / 8);
        if (bytesPerFrame <= 0 || length > sourceBytes / bytesPerFrame)
            return false;
    }

    const auto newLength = ratio == 1.0 ? length : (juce::int64) ((double) length / ratio);
    if (newLength <= 0 || newLength > (juce::int64) std::numeric_limits<int>::max() - 8)
        return false;

    try
    {
        juce::AudioBuffer<float> decoded (2, (int) length);
        decoded.clear();

        // The reader's left channel always; its right one only for a stereo file. A mono file,
        // or one of more than 2 channels, gives its first channel on both sides.
        if (! reader.read (&decoded, 0, (int) length, 0, true, channels == 2))
            return false;

        if (channels == 1)
            decoded.copyFrom (1, 0, decoded, 0, 0, (int) length);

        // A float file can hold NaN or infinity; one such sample would poison the voice filters
        // and the send effects' delay lines, so it is read as silence.
        for (int c = 0; c < 2; ++c)
        {
            auto* d = decoded.getWritePointer (c);
            for (int i = 0; i < (int) length; ++i)
                if (! std::isfinite (d[i]))
                    d[i] = 0.0f;
        }

        if (ratio == 1.0)
        {
            destination = std::move (decoded);
            return true;
        }

        juce::AudioBuffer<float> resampled (2, (int) newLength);
        for (int c = 0; c < 2; ++c)
        {
            juce::LagrangeInterpolator interpolator;
            interpolator.reset();
            interpolator.process (ratio, decoded.getReadPointer (c), resampled.getWritePointer (c),
                                  (int) newLength, (int) length, 0);
        }

        destination = std::move (resampled);
        return true;
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
}

bool Zelmo2AudioProcessor::readAudioFile (const juce::File& file, juce::AudioBuffer<float>& destination)
{
    if (! isRegularFile (file))
        return false;

    // A file no registered format reads is a failure, whatever its name (".rx2" included).
    std::unique_ptr<juce::AudioFormatReader> reader (formatManager.createReaderFor (file));
    if (reader == nullptr)
        return false;

    if (reader->getFormatName() == "FLAC file")
    {
        juce::FileInputStream check (file);
        if (! check.openedOk() || ! flacStreamIsComplete (check))
            return false;
    }

    return decodeReader (*reader, file.getSize(), destination);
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
void Zelmo2AudioProcessor::setUnitSample (int unit, const juce::AudioBuffer<float>& sample)
{
    const auto n = sample.getNumSamples();
    auto& thumbnail = *thumbnails[(size_t) unit];
    thumbnail.reset (2, processSpec.sampleRate > 0.0 ? processSpec.sampleRate : getImportSampleRate(), 0);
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
    auto slicePoints = getUnitTree (unit, true).getOrCreateChildWithName ("sliceptree", nullptr);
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

        slicePoints.setProperty (slicePointId (k++), value, nullptr);
        last = value;
    }
}

bool Zelmo2AudioProcessor::loadFileIntoUnit (const juce::File& file, int unit, bool rebuildSlicePoints)
{
    juce::AudioBuffer<float> sample (2, 1000);
    if (! readAudioFile (file, sample))
        return false;

    setUnitSample (unit, sample);

    if (rebuildSlicePoints)
    {
        const auto rate = processSpec.sampleRate > 0.0 ? processSpec.sampleRate : getImportSampleRate();
        onsetDetector.detectOnsets (juce::dsp::AudioBlock<float> (sample), rate);
        writeSlicePoints (unit, sample.getNumSamples());

        if (auto* editor = getActiveEditor())
            editor->postCommandMessage (1001);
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
        unit = (int) getParameterValue (parameterTable.indexOf ("Z_a"));

    if (! juce::isPositiveAndBelow (unit, numSampleSlots))
        return;

    if (! isRegularFile (file))
    {
        // The editor names the file in the tree before the import: a file that is not loaded
        // must not stay named there.
        if (rebuildSlicePoints)
            getUnitTree (unit, true).setProperty ("E_0_fname", unitSampleNames[(size_t) unit], nullptr);
        return;
    }

    if (loadFileIntoUnit (file, unit, rebuildSlicePoints))
    {
        unitSampleNames[(size_t) unit] = file.getFullPathName();
        getUnitTree (unit, true).setProperty ("E_0_fname", unitSampleNames[(size_t) unit], nullptr);
    }
    else if (rebuildSlicePoints)
    {
        getUnitTree (unit, true).setProperty ("E_0_fname", unitSampleNames[(size_t) unit], nullptr);
    }

    startTimer (8, 300);
}

//==================================================================================================
void Zelmo2AudioProcessor::reloadUnitSamples()
{
    // Without a rate the samples cannot be read at the right length; the first prepareToPlay
    // with a rate reloads them (a restored state clears initialStatePending).
    if (! (getImportSampleRate() > 0.0))
        return;

    const juce::ScopedLock sl (sampleImportLock);

    std::array<bool, numSampleSlots> fromArchive {};

    if (samplesFromArchive.load() && isRegularFile (presetArchive))
    {
        juce::ZipFile archive (presetArchive);
        const auto maxBytes = getMaxArchiveEntryBytes();

        for (int u = 0; u < numSampleSlots; ++u)
        {
            const auto index = archive.getIndexOfFileName ("unit" + juce::String (u + 1), false);
            if (index < 0)
                continue;

            fromArchive[(size_t) u] = true;

            std::unique_ptr<juce::InputStream> entry (archive.createStreamForEntry (index));
            if (entry == nullptr)
            {
                thumbnails[(size_t) u]->reset (0, 0.0, 0);
                continue;
            }

            // Read at most one byte beyond the limit, whatever size the entry declares.
            juce::MemoryBlock data;
            entry->readIntoMemoryBlock (data, (ssize_t) (maxBytes + 1));
            entry.reset();
            if ((juce::int64) data.getSize() > maxBytes)
                continue;

            std::unique_ptr<juce::AudioFormatReader> reader (
                formatManager.createReaderFor (std::make_unique<juce::MemoryInputStream> (data, false)));
            if (reader == nullptr)
            {
                thumbnails[(size_t) u]->reset (0, 0.0, 0);
                continue;
            }

            if (reader->getFormatName() == "RX2 file")
                continue;

            if (reader->getFormatName() == "FLAC file")
            {
                juce::MemoryInputStream check (data, false);
                if (! flacStreamIsComplete (check))
                    continue;
            }

            juce::AudioBuffer<float> sample;
            if (decodeReader (*reader, (juce::int64) data.getSize(), sample))
                setUnitSample (u, sample);
        }
    }

    // Units without an archive entry take their sample files; only absolute paths of regular
    // files are opened.
    for (int u = 0; u < numSampleSlots; ++u)
    {
        if (fromArchive[(size_t) u])
            continue;

        const auto name = getUnitTree (u, false).getProperty ("E_0_fname", "").toString();
        unitSampleNames[(size_t) u] = name;

        const auto file = juce::File::isAbsolutePath (name) ? juce::File (name) : juce::File();
        if (isRegularFile (file))
            loadFileIntoUnit (file, u, false); // a file that no longer decodes keeps the old slot
        else
            clearUnitSample (u);
    }

    sampleSlotsChanged = true;
    restoreMute = false;

    // The slots are published soon after, and again after 300 ms whatever happened above, so
    // the output never waits for a publication that does not come.
    if (! isTimerRunning (7))
        startTimer (7, 10);
    startTimer (8, 300);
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
