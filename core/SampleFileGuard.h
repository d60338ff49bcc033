#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** The one way the plug-in opens a sample: every file the host's state, a preset archive, the
    browser or a drop names is examined here before a JUCE reader sees a byte of it.

    The examination walks the container itself (RIFF and RF64 chunks, AIFF chunks, FLAC metadata
    blocks, Ogg pages) with every size checked against the bytes that are really there, and
    refuses what cannot be a sample the plug-in plays: more than `maxChannels` channels, a rate
    outside `minSampleRate`..`maxSampleRate`, a bit depth or encoding the readers do not decode,
    a chunk, block or page that runs past the end, audio frames the file does not hold, more
    chunks than any real file has. It reads headers only, a bounded number of them.

    A file that passes reaches JUCE's reader of its format through a stream that shows the reader
    a header written here (the format and the audio, nothing else) followed by the file's own audio
    bytes, and ends where they end. So JUCE's parsers of metadata chunks (bext, cue, LIST, smpl,
    axml, iXML, MARK, COMT, INST...) and of FLAC metadata blocks never run on a file's own sizes
    and counts: the plug-in uses no metadata. Ogg Vorbis files are shown as they are, cut before
    the first page that is cut off or fails its checksum, and refused when a page lies hidden in
    another page's bytes; their headers are libvorbis's own to check. After the reader
    opens, its channels, rate and length must agree with what the examination found.

    Any thread but the audio thread. The length limit of a loaded sample is the callers' (the
    browser shows a longer file as too long, the import refuses it before it allocates). */
namespace SampleFileGuard
{
constexpr int maxChannels = 8;
constexpr double minSampleRate = 1000.0;
constexpr double maxSampleRate = 768000.0;

enum class Container
{
    wav,
    aiff,
    flac,
    ogg
};

/** What the examination found, and what the reader is shown. */
struct Layout
{
    Container container = Container::wav;
    int numChannels = 0;
    double sampleRate = 0.0;
    /** The most frames the reader may report: the audio's own frame count for WAV and AIFF,
            an upper bound from the stream's structure for FLAC and Ogg. */
    juce::int64 maxFrames = 0;
    /** Whether the reader must report exactly `maxFrames`. */
    bool framesExact = false;

    /** The header the reader parses in place of the file's own (empty: the file as it is),
            then `bodyLength` bytes of the file from `bodyStart`. */
    juce::MemoryBlock header;
    juce::int64 bodyStart = 0;
    juce::int64 bodyLength = 0;
};

/** Examines the whole of `source` (from position 0 to its total length); the result says why
        a file is refused. The stream's position is left anywhere. */
juce::Result examine (juce::InputStream& source, Layout& layout);

/** JUCE's reader for `source` when the examination accepts it and the reader agrees with
        it, otherwise null (with the reason in `result` when given). With `wholeStream`, a FLAC
        stream must also hold the last frame its header announces (the reader pads a cut-off
        stream with silence without telling); that costs a few frame reads, so header-only uses
        (the browser's info, a drop's length check) leave it out. */
std::unique_ptr<juce::AudioFormatReader> openReader (std::unique_ptr<juce::InputStream> source, bool wholeStream,
                                                     juce::Result* result = nullptr);

/** The same for a file: only a regular file is opened (never a FIFO or a device). */
std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file, bool wholeStream, juce::Result* result = nullptr);
}
