/*
 * Plays the part of a host: it scans and creates plug-ins, feeds them blocks of silence or notes
 * under a scripted transport, and collects the first two output channels. PluginLoader goes from a
 * file to a description to an instance, and render drives that instance, moving the play head on
 * after each block. A second group of functions takes the format's wrapper off a saved state to
 * reach the plug-in's own bytes and puts it back on, using a template where the format needs one.
 * The rest measures audio and writes it to disk.
 */
#include "HostSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>

namespace zhost
{

const char* kindName (PluginKind kind)
{
    return kind == PluginKind::vst3 ? "VST3" : "VST2";
}

// Goes by the extension alone: whatever does not end in .vst3 counts as VST2, and the file need
// not exist.
PluginKind kindOfFile (const juce::File& file)
{
    return file.hasFileExtension ("vst3") ? PluginKind::vst3 : PluginKind::vst2;
}

//==================================================================================================
PluginLoader::PluginLoader()
{
    formats.addFormat (new juce::VST3PluginFormat());
    formats.addFormat (new juce::VSTPluginFormat());
}

juce::Result PluginLoader::describe (const juce::File& file, juce::PluginDescription& description)
{
    // Scanned files are answered from the cache before the disk is looked at, so a file described
    // once is still found after it has been removed. Comparing File objects, not strings, evens
    // out differences in how a path is written.
    for (auto& d : cache)
    {
        if (juce::File (d.fileOrIdentifier) == file)
        {
            description = d;
            return juce::Result::ok();
        }
    }

    if (! file.exists())
        return juce::Result::fail ("no such plug-in file: " + file.getFullPathName());

    // These are JUCE's own format names: VST2 is plain "VST" there, not the "VST2" that kindName
    // gives.
    const auto wanted = kindOfFile (file) == PluginKind::vst3 ? juce::String ("VST3") : juce::String ("VST");

    for (auto* format : formats.getFormats())
    {
        if (format->getName() != wanted)
            continue;

        juce::OwnedArray<juce::PluginDescription> found;
        format->findAllTypesForFile (found, file.getFullPathName());

        // A failed scan is not cached, so the next call scans again.
        if (found.isEmpty())
            return juce::Result::fail (wanted + " scan found no plug-in in " + file.getFullPathName());

        // The first type in the file is taken and others are ignored. It is copied because `found`
        // deletes its descriptions on return.
        description = *found.getFirst();
        cache.push_back (description);
        return juce::Result::ok();
    }

    // Reached only when no registered format bears the wanted name.
    return juce::Result::fail ("no hosting format " + wanted);
}

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::create (const juce::PluginDescription& description, double sampleRate,
                                                                 int blockSize, juce::String& error)
{
    // Instances must be created on the message thread; the assertion checks this in debug builds.
    // On failure the result is null and `error` says why.
    JUCE_ASSERT_MESSAGE_THREAD
    return formats.createPluginInstance (description, sampleRate, blockSize, error);
}

std::unique_ptr<juce::AudioPluginInstance> PluginLoader::load (const juce::File& file, double sampleRate, int blockSize,
                                                               juce::String& error)
{
    juce::PluginDescription description;
    const auto result = describe (file, description);

    if (result.failed())
    {
        error = result.getErrorMessage();
        return {};
    }

    return create (description, sampleRate, blockSize, error);
}

//==================================================================================================
ScriptedPlayHead::ScriptedPlayHead (Script s, double rate) : script (s), sampleRate (rate), ppq (s.startPpq) {}

juce::Optional<juce::AudioPlayHead::PositionInfo> ScriptedPlayHead::getPosition() const
{
    PositionInfo info;
    // The bar's length in quarter notes: 6/8 gives 6 * 4 / 8 = 3.
    const double barLength = script.numerator * 4.0 / script.denominator;
    // Time follows from the musical position at a constant tempo: ppq 4 at 120 bpm is 2 s, or
    // 96000 samples at 48 kHz. It therefore jumps back with ppq when a loop wraps.
    const double seconds = ppq * 60.0 / script.bpm;

    info.setBpm (script.bpm);
    info.setTimeSignature (TimeSignature { script.numerator, script.denominator });
    info.setIsPlaying (script.playing);
    info.setIsRecording (false);
    info.setPpqPosition (ppq);
    // At ppq 7.5 in 4/4 the last bar start is 4 and the bar count 1. Rounding down also suits a
    // pre-roll: ppq -1 lies in bar -1, which starts at -4.
    info.setPpqPositionOfLastBarStart (std::floor (ppq / barLength) * barLength);
    info.setBarCount ((juce::int64) std::floor (ppq / barLength));
    info.setTimeInSeconds (seconds);
    info.setTimeInSamples ((juce::int64) std::llround (seconds * sampleRate));
    info.setIsLooping (script.looping);

    if (script.looping)
        info.setLoopPoints (LoopPoints { script.loopStartPpq, script.loopEndPpq });

    return info;
}

void ScriptedPlayHead::advance (int numSamples)
{
    // A stopped transport keeps its position, however many blocks are rendered.
    if (! script.playing)
        return;

    // The position is worked out from the samples played, as hosts do, not summed block by
    // block: a sum rounds differently for every block pattern, which would move the beat edges
    // by a sample between block sizes.
    samplesPlayed += numSamples;
    // 24000 samples at 48 kHz and 120 bpm move the position on by 0.5 * 120 / 60 = 1 quarter note.
    ppq = script.startPpq + (double) samplesPlayed / sampleRate * script.bpm / 60.0;

    // A loop of zero or negative length is ignored, since subtracting it would never bring ppq
    // below the loop's end.
    if (script.looping && script.loopEndPpq > script.loopStartPpq)
    {
        const double length = script.loopEndPpq - script.loopStartPpq;

        // The loop's end belongs to the next pass: with a loop from 0 to 4, ppq 4 becomes 0. Since
        // ppq is rebuilt from the total each time, several lengths may have to come off, as from 9
        // to 1.
        while (ppq >= script.loopEndPpq)
            ppq -= length;
    }
}

//==================================================================================================
RenderResult render (juce::AudioPluginInstance& plugin, ScriptedPlayHead& playHead, int preparedBlockSize, const RenderOptions& options)
{
    RenderResult result;
    // One buffer carries both input and output, so it needs the larger channel count. The result
    // has two channels; a mono plug-in leaves the second one silent.
    const int numChannels = juce::jmax (2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    result.numOutputChannels = plugin.getTotalNumOutputChannels();
    result.audio.setSize (2, options.numSamples);
    result.audio.clear();

    // The plug-in must already be prepared for this block size, as render does not call
    // prepareToPlay.
    juce::AudioBuffer<float> block (numChannels, preparedBlockSize);
    juce::MidiBuffer midi;
    plugin.setPlayHead (&playHead);

    int done = 0;
    int blockIndex = 0;
    size_t patternIndex = 0;
    // Paced rendering sleeps until absolute deadlines, so a late wake-up shortens the next sleep
    // and delays do not add up.
    auto due = std::chrono::steady_clock::now();

    while (done < options.numSamples)
    {
        if (options.beforeBlock)
            options.beforeBlock (blockIndex);

        ++blockIndex;
        int n = preparedBlockSize;

        // The pattern repeats, and each entry is held between 1 and the prepared size: { 64, 4096
        // } with 512 prepared gives 64, 512, 64 and so on. The lower limit keeps the loop moving
        // when an entry is 0.
        if (! options.blockPattern.empty())
            n = juce::jlimit (1, preparedBlockSize, options.blockPattern[patternIndex++ % options.blockPattern.size()]);

        // The last block is cut to fit: 1000 samples in blocks of 512 end with one of 488.
        n = juce::jmin (n, options.numSamples - done);

        // The view shares the block's memory. Clearing it gives the plug-in silent input instead
        // of its own previous output.
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), numChannels, n);
        view.clear();
        midi.clear();

        if (options.feedNotes)
        {
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
            // In a block of one sample both events fall on sample 0; the note-on still comes
            // first, as it was added first.
            midi.addEvent (juce::MidiMessage::noteOff (1, 60), juce::jmax (0, n / 2));
        }

        plugin.processBlock (view, midi);
        // Counts what the buffer holds after the call, including fed notes that the plug-in leaves
        // there.
        result.midiEventsReturned += midi.getNumEvents();

        for (int ch = 0; ch < juce::jmin (2, result.numOutputChannels); ++ch)
            result.audio.copyFrom (ch, done, view, ch, 0, n);

        // Moved on only after processing, so the plug-in sees the position of the block's first
        // sample.
        playHead.advance (n);
        done += n;

        if (options.pacedRate > 0.0)
        {
            // 480 samples at a paced rate of 48000 add 10000 microseconds.
            due += std::chrono::microseconds ((juce::int64) std::llround (n * 1.0e6 / options.pacedRate));
            std::this_thread::sleep_until (due);
        }
    }

    // The plug-in holds a bare pointer to the caller's play head, so it is taken back before that
    // object can go away.
    plugin.setPlayHead (nullptr);
    return result;
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

//==================================================================================================
namespace
{
    const char* const juceTrailerId = "JUCEPrivateData";
    constexpr size_t fxChunkHeaderSize = 160; // fxChunkSet up to its chunk bytes
    constexpr size_t fxChunkSizeOffset = 156; // big-endian chunk size

    bool startsWith (const juce::MemoryBlock& data, const char* magic, size_t offset = 0)
    {
        // The length is checked first, so data too short for the magic gives false without being
        // read past its end.
        const auto len = std::strlen (magic);
        return data.getSize() >= offset + len && std::memcmp (static_cast<const char*> (data.getData()) + offset, magic, len) == 0;
    }

    /** The IComponent stream without JUCE's trailing private data. */
    juce::MemoryBlock stripJuceTrailer (const juce::MemoryBlock& stream)
    {
        const auto idLen = std::strlen (juceTrailerId);
        const auto size = stream.getSize();
        auto* bytes = static_cast<const char*> (stream.getData());

        // The trailer ends with the identifier. Its 15 characters and two 64-bit fields make 31
        // bytes, the least a stream with a trailer can have; other streams come back unchanged.
        if (size < idLen + 2 * sizeof (juce::uint64) || std::memcmp (bytes + size - idLen, juceTrailerId, idLen) != 0)
            return stream;

        juce::uint64 privateSize = 0;
        std::memcpy (&privateSize, bytes + size - idLen - sizeof (juce::uint64), sizeof (privateSize));
        // The size of the private data stands just before the identifier, in little-endian order.
        privateSize = juce::ByteOrder::swapIfBigEndian (privateSize);

        const auto overhead = idLen + 2 * sizeof (juce::uint64) + privateSize;

        // privateSize is compared on its own as well, because a huge value could wrap the unsigned
        // sum to a small overhead. With 20 private bytes the overhead is 15 + 16 + 20 = 51.
        if (privateSize > size || overhead > size)
            return stream;

        return juce::MemoryBlock (bytes, size - overhead);
    }
}

bool isHostState (PluginKind kind, const juce::MemoryBlock& data)
{
    if (kind == PluginKind::vst2)
        return startsWith (data, "CcnK") && startsWith (data, "FBCh", 8);

    // The plug-in's own state is binary XML too, so the tag name has to tell the two apart.
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize()))
        return xml->hasTagName ("VST3PluginState");

    return false;
}

juce::MemoryBlock hostStateForFile (PluginKind kind, const juce::MemoryBlock& fileData, const juce::MemoryBlock& templateState)
{
    // A complete host state passes through as it is; anything else is wrapped without a look at
    // its contents.
    return isHostState (kind, fileData) ? fileData : wrapPluginBlob (kind, fileData, templateState);
}

// An empty answer means that there is something to restore. The checks go from the outside in, so
// the message names the outermost layer that fails.
juce::String whyNothingRestores (const juce::MemoryBlock& pluginBlob)
{
    if (pluginBlob.isEmpty())
        return "it holds no plug-in state";

    const auto xml = juce::AudioProcessor::getXmlFromBinary (pluginBlob.getData(), (int) pluginBlob.getSize());
    if (xml == nullptr)
        return startsWith (pluginBlob, "VC2!")
                   ? "its \"VC2!\" container holds no readable XML"
                   : "it is neither the plug-in's own state (a \"VC2!\" container) nor a host state of this format";
    if (! xml->hasTagName ("ZELMO2FREE"))
        return "its XML element is <" + xml->getTagName() + ">, not a ZELMO2FREE state";

    // One child element is enough; text between the tags does not count.
    for (auto* child : xml->getChildIterator())
        if (! child->isTextElement())
            return {};
    return "its ZELMO2FREE element holds no state tree";
}

juce::MemoryBlock extractPluginBlob (PluginKind kind, const juce::MemoryBlock& hostState)
{
    const auto stream = extractPluginStream (kind, hostState);
    return kind == PluginKind::vst3 ? stripJuceTrailer (stream) : stream;
}

juce::MemoryBlock extractPluginStream (PluginKind kind, const juce::MemoryBlock& hostState)
{
    if (! isHostState (kind, hostState))
        return {};

    if (kind == PluginKind::vst2)
    {
        // isHostState has looked at the first 12 bytes only, so the full header length needs its
        // own check.
        if (hostState.getSize() < fxChunkHeaderSize)
            return {};

        auto* bytes = static_cast<const juce::uint8*> (hostState.getData());
        const auto chunkSize = (size_t) juce::ByteOrder::bigEndianInt (bytes + fxChunkSizeOffset);
        const auto available = hostState.getSize() - fxChunkHeaderSize;
        // The stated size is limited to the bytes present: 500 stated with 300 there gives 300.
        return juce::MemoryBlock (bytes + fxChunkHeaderSize, juce::jmin (chunkSize, available));
    }

    // The XML cannot be null here, since isHostState has already parsed the same bytes.
    auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    auto* component = xml->getChildByName ("IComponent");

    if (component == nullptr)
        return {};

    juce::MemoryBlock stream;

    // Reads JUCE's own base64 form, the counterpart of toBase64Encoding in wrapPluginBlob.
    if (! stream.fromBase64Encoding (component->getAllSubText()))
        return {};

    return stream;
}

juce::MemoryBlock wrapPluginBlob (PluginKind kind, const juce::MemoryBlock& pluginBlob, const juce::MemoryBlock& templateState)
{
    juce::MemoryBlock out;

    if (kind == PluginKind::vst2)
    {
        // A template too short to supply a header gives an empty block.
        if (templateState.getSize() < fxChunkHeaderSize)
            return out;

        out.append (templateState.getData(), fxChunkHeaderSize);
        auto* bytes = static_cast<juce::uint8*> (out.getData());
        // The size is written before the blob is appended, because appending may move the memory
        // that `bytes` points into.
        const auto size = juce::ByteOrder::swapIfLittleEndian ((juce::uint32) pluginBlob.getSize());
        std::memcpy (bytes + fxChunkSizeOffset, &size, sizeof (size));
        out.append (pluginBlob.getData(), pluginBlob.getSize());
        return out;
    }

    // VST3 does not use the template: the new state holds just the component's bytes, without
    // JUCE's trailer.
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (pluginBlob.toBase64Encoding());
    juce::AudioProcessor::copyXmlToBinary (state, out);
    return out;
}

juce::MemoryBlock getState (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock mb;
    plugin.getStateInformation (mb);
    return mb;
}

void setState (juce::AudioPluginInstance& plugin, const juce::MemoryBlock& data)
{
    plugin.setStateInformation (data.getData(), (int) data.getSize());
}

//==================================================================================================
Levels measure (const juce::AudioBuffer<float>& audio, int channel)
{
    Levels levels;
    double sumSquares = 0.0;
    juce::int64 count = 0;

    for (int ch = 0; ch < audio.getNumChannels(); ++ch)
    {
        // A negative channel takes all channels together; otherwise one is measured.
        if (channel >= 0 && ch != channel)
            continue;

        auto* data = audio.getReadPointer (ch);

        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            const float x = data[i];

            // A NaN or infinity is reported by the flag and left out of the figures, as it would
            // spoil the sum.
            if (! std::isfinite (x))
            {
                levels.allFinite = false;
                continue;
            }

            levels.peak = juce::jmax (levels.peak, std::abs (x));
            levels.minSample = juce::jmin (levels.minSample, x);
            levels.maxSample = juce::jmax (levels.maxSample, x);
            sumSquares += (double) x * x;
            ++count;
        }
    }

    // The mean runs over all samples counted: a channel of constant 1 beside a silent one gives
    // sqrt (0.5), about 0.707. With no samples the result is 0 and nothing is divided.
    levels.rms = count > 0 ? std::sqrt (sumSquares / (double) count) : 0.0;
    return levels;
}

juce::File runFolder (const juce::String& name)
{
    // One name gives the same folder throughout the run. The TemporaryFile objects are kept
    // because they delete their file when destroyed.
    static std::map<juce::String, std::unique_ptr<juce::TemporaryFile>> folders;
    auto& folder = folders[name];
    if (folder == nullptr)
        folder = std::make_unique<juce::TemporaryFile> (name);
    folder->getFile().createDirectory();
    return folder->getFile();
}

juce::Result writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // FileOutputStream appends to an existing file, so an old one must go first.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (! stream->openedOk())
        return juce::Result::fail ("cannot write " + file.getFullPathName());

    juce::WavAudioFormat wav;
    // 32 bits mean float samples in JUCE's WAV writer. The stream is passed as a bare pointer
    // because the writer takes it over only on success; on failure the unique_ptr still frees it.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
        return juce::Result::fail ("no WAV writer for " + file.getFullPathName());

    stream.release(); // the writer owns the stream now

    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        return juce::Result::fail ("writing " + file.getFullPathName() + " failed");

    // The writer completes the file's header when it is destroyed, so the file is finished once
    // this function has returned.
    return juce::Result::ok();
}

} // namespace zhost
