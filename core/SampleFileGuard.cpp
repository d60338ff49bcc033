#include "core/SampleFileGuard.h"

#include "core/StatePaths.h"

#include <FLAC/stream_decoder.h>
#include <ogg/ogg.h>

#include <array>
#include <cstring>
#include <vector>

namespace SampleFileGuard
{
namespace
{
    // No real sample file has more chunks (RIFF, AIFF) or metadata blocks (FLAC) than this; the
    // walk stops refusing there, so a file of millions of empty chunks costs no time.
    constexpr int maxChunks = 4096;

    using juce::int64;
    using juce::uint8;
    using juce::uint16;
    using juce::uint32;
    using juce::uint64;

    uint16 le16 (const uint8* p)
    {
        return (uint16) (p[0] | (p[1] << 8));
    }
    uint32 le32 (const uint8* p)
    {
        return (uint32) p[0] | ((uint32) p[1] << 8) | ((uint32) p[2] << 16) | ((uint32) p[3] << 24);
    }
    uint64 le64 (const uint8* p)
    {
        return (uint64) le32 (p) | ((uint64) le32 (p + 4) << 32);
    }
    uint16 be16 (const uint8* p)
    {
        return (uint16) ((p[0] << 8) | p[1]);
    }
    uint32 be32 (const uint8* p)
    {
        return ((uint32) p[0] << 24) | ((uint32) p[1] << 16) | ((uint32) p[2] << 8) | (uint32) p[3];
    }

    bool is (const uint8* p, const char* fourCC)
    {
        return std::memcmp (p, fourCC, 4) == 0;
    }

    juce::Result refuse (const char* why)
    {
        return juce::Result::fail (why);
    }

    /** Reads of the source at given offsets, each checked against its real length. */
    struct Bytes
    {
        juce::InputStream& in;
        int64 size;

        bool readAt (int64 at, void* dest, int n)
        {
            return at >= 0 && n >= 0 && at <= size - n && in.setPosition (at) && in.read (dest, n) == n;
        }
    };

    bool rateIsPlausible (double rate)
    {
        return rate >= minSampleRate && rate <= maxSampleRate;
    }

    bool channelsArePlausible (int channels)
    {
        return channels >= 1 && channels <= maxChannels;
    }

    /** The checks of uncompressed audio (WAV, AIFF): what JUCE's readers decode, at most
        `maxChannels` channels at a plausible rate. */
    juce::Result checkPcm (int channels, uint32 rate, int bits, bool isFloat)
    {
        if (! channelsArePlausible (channels))
            return refuse ("more channels than a sample has");
        if (! rateIsPlausible ((double) rate))
            return refuse ("a sample rate no sample has");
        if (isFloat ? bits != 32 : ! (bits == 8 || bits == 16 || bits == 24 || bits == 32))
            return refuse ("a bit depth the reader does not decode");
        return juce::Result::ok();
    }

    /** Walks the chunks of a RIFF or AIFF file from `pos` to `end`: `sizeOf` gives a chunk's size
        from its header (RF64 takes some from elsewhere), `visit` sees each chunk whose body lies
        within the file. A chunk past the end, or more of them than a sample has, refuses. */
    template <typename SizeOf, typename Visit>
    juce::Result walkChunks (Bytes& b, int64 pos, int64 end, SizeOf&& sizeOf, Visit&& visit)
    {
        for (int count = 0; pos + 8 <= end; ++count)
        {
            if (count >= maxChunks)
                return refuse ("more chunks than a sample file has");

            uint8 chunk[8];
            if (! b.readAt (pos, chunk, 8))
                return refuse ("a chunk header runs past the end of the file");

            const auto body = pos + 8;
            const auto length = (uint64) sizeOf (chunk);
            if (length > (uint64) (b.size - body))
                return refuse ("a chunk runs past the end of the file");

            const auto visited = visit (chunk, body, (int64) length);
            if (visited.failed())
                return visited;

            pos = body + (int64) length + (int64) (length & 1);
        }
        return juce::Result::ok();
    }

    /** Appends integers to a header being written. */
    struct HeaderWriter
    {
        juce::MemoryOutputStream out;

        void tag (const char* fourCC) { out.write (fourCC, 4); }
        void le16 (uint32 v) { out.writeShort ((short) (uint16) v); }
        void le32 (uint32 v) { out.writeInt ((int) v); }
        void le64 (uint64 v) { out.writeInt64 ((juce::int64) v); }
        void be16 (uint32 v) { out.writeShortBigEndian ((short) (uint16) v); }
        void be32 (uint32 v) { out.writeIntBigEndian ((int) v); }
        juce::MemoryBlock take() { return out.getMemoryBlock(); }
    };

    //==============================================================================================
    // WAV (RIFF and RF64)
    const uint8 pcmGuid[16] = { 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
    const uint8 floatGuid[16] = { 3, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71 };
    const uint8 ambisonicGuid[16] = { 1, 0, 0, 0, 0x21, 0x07, 0xd3, 0x11, 0x86, 0x44, 0xc8, 0xc1, 0xca, 0, 0, 0 };

    juce::Result examineWav (Bytes& b, Layout& layout)
    {
        uint8 head[12];
        if (! b.readAt (0, head, 12))
            return refuse ("too short for a WAV file");

        const bool rf64 = is (head, "RF64");
        uint64 riffEnd = 8 + (uint64) le32 (head + 4);
        uint64 ds64DataLength = 0;
        int64 pos = 12;

        if (rf64)
        {
            // The 64-bit sizes come first, in the "ds64" chunk.
            uint8 ds[36];
            if (! b.readAt (12, ds, 36) || ! is (ds, "ds64") || le32 (ds + 4) < 28)
                return refuse ("an RF64 file without its size table");
            const auto length = (int64) le32 (ds + 4);
            if (length > b.size - 20)
                return refuse ("a chunk runs past the end of the file");
            riffEnd = 8 + le64 (ds + 8);
            ds64DataLength = le64 (ds + 16);
            pos = 20 + length + (length & 1);
        }

        // Bytes after the RIFF chunk's end are not part of it; a RIFF size that is plainly wrong
        // (larger than the file, or too small for any chunk) leaves the walk to the file's end.
        const auto end = (riffEnd >= (uint64) pos + 8 && riffEnd <= (uint64) b.size) ? (int64) riffEnd : b.size;

        bool haveFormat = false, haveData = false, isFloat = false;
        int channels = 0, bits = 0;
        uint32 rate = 0;
        int64 dataStart = 0;
        uint64 dataLength = 0;

        const auto walked = walkChunks (
            b, pos, end,
            [&] (const uint8* chunk)
            {
                const uint64 length = le32 (chunk + 4);
                return rf64 && is (chunk, "data") && length == 0xffffffffu ? ds64DataLength : length;
            },
            [&] (const uint8* chunk, int64 body, int64 length)
            {
                if (is (chunk, "fmt "))
                {
                    if (haveFormat)
                        return refuse ("two format chunks");
                    if (length < 16)
                        return refuse ("a format chunk too short to hold the format");

                    uint8 f[40] = {};
                    if (! b.readAt (body, f, (int) juce::jmin ((int64) 40, length)))
                        return refuse ("a chunk runs past the end of the file");

                    haveFormat = true;
                    const auto tag = le16 (f);
                    channels = le16 (f + 2);
                    rate = le32 (f + 4);
                    bits = le16 (f + 14);

                    if (tag == 3)
                    {
                        isFloat = true;
                    }
                    else if (tag == 0xfffe)
                    {
                        if (length < 40)
                            return refuse ("an extensible format chunk too short to hold its sub-format");
                        if (std::memcmp (f + 24, floatGuid, 16) == 0)
                            isFloat = true;
                        else if (std::memcmp (f + 24, pcmGuid, 16) != 0 && std::memcmp (f + 24, ambisonicGuid, 16) != 0)
                            return refuse ("an encoding the plug-in does not decode");
                    }
                    else if (tag != 1)
                    {
                        return refuse ("an encoding the plug-in does not decode");
                    }
                }
                else if (is (chunk, "data"))
                {
                    if (haveData)
                        return refuse ("two data chunks");
                    haveData = true;
                    dataStart = body;
                    dataLength = (uint64) length;
                }
                return juce::Result::ok();
            });
        if (walked.failed())
            return walked;

        if (! haveFormat || ! haveData)
            return refuse ("no format or no audio data");
        const auto format = checkPcm (channels, rate, bits, isFloat);
        if (format.failed())
            return format;

        const auto bytesPerFrame = (uint64) channels * (uint64) (bits / 8);
        const auto frames = dataLength / bytesPerFrame;
        const auto audioBytes = frames * bytesPerFrame;

        // The header the reader sees: the format and the audio chunk, nothing else; RF64 only
        // when the audio does not fit a RIFF size.
        HeaderWriter h;
        const bool bigAudio = audioBytes > 0xffffffffu - 64;
        h.tag (bigAudio ? "RF64" : "RIFF");
        h.le32 (bigAudio ? 0xffffffffu : (uint32) (36 + audioBytes));
        h.tag ("WAVE");
        if (bigAudio)
        {
            h.tag ("ds64");
            h.le32 (28);
            h.le64 (36 + 36 + audioBytes); // the RIFF size: "WAVE", ds64, fmt and data
            h.le64 (audioBytes);
            h.le64 (frames);
            h.le32 (0);
        }
        h.tag ("fmt ");
        h.le32 (16);
        h.le16 (isFloat ? 3 : 1);
        h.le16 ((uint32) channels);
        h.le32 (rate);
        h.le32 ((uint32) ((uint64) rate * bytesPerFrame));
        h.le16 ((uint32) bytesPerFrame);
        h.le16 ((uint32) bits);
        h.tag ("data");
        h.le32 (bigAudio ? 0xffffffffu : (uint32) audioBytes);

        layout.container = Container::wav;
        layout.numChannels = channels;
        layout.sampleRate = (double) rate;
        layout.maxFrames = (int64) frames;
        layout.framesExact = true;
        layout.header = h.take();
        layout.bodyStart = dataStart;
        layout.bodyLength = (int64) audioBytes;
        return juce::Result::ok();
    }

    //==============================================================================================
    // AIFF and AIFF-C
    /** The rate of an 80-bit extended float exactly as JUCE's reader works it out (the integer
        part; exponents outside 2^1..2^29 give 0, which the reader refuses). */
    uint32 aiffRate (const uint8* p)
    {
        const int exponent = be16 (p);
        if (exponent < 0x4000 || exponent > 0x401c)
            return 0;
        return be32 (p + 2) >> (16414 - exponent);
    }

    juce::Result examineAiff (Bytes& b, Layout& layout)
    {
        uint8 head[12];
        if (! b.readAt (0, head, 12))
            return refuse ("too short for an AIFF file");

        const auto formEnd = 8 + (uint64) be32 (head + 4);
        const auto end = (formEnd >= 20 && formEnd <= (uint64) b.size) ? (int64) formEnd : b.size;

        bool haveCommon = false, haveSound = false, littleEndian = false, isFloat = false;
        int channels = 0, bits = 0;
        uint32 frames = 0, rate = 0;
        uint8 rateBytes[10] = {};
        int64 soundStart = 0, soundLength = 0;
        int64 pos = 12;

        const auto walked = walkChunks (
            b, pos, end, [] (const uint8* chunk) { return (uint64) be32 (chunk + 4); },
            [&] (const uint8* chunk, int64 body, int64 length)
            {
                if (is (chunk, "COMM"))
                {
                    if (haveCommon)
                        return refuse ("two common chunks");
                    if (length < 18)
                        return refuse ("a common chunk too short to hold the format");

                    uint8 c[22] = {};
                    const auto withType = length > 18; // as the reader decides it, AIFF or AIFF-C
                    if (withType && length < 22)
                        return refuse ("a common chunk too short to hold its compression type");
                    if (! b.readAt (body, c, withType ? 22 : 18))
                        return refuse ("a chunk runs past the end of the file");

                    haveCommon = true;
                    channels = be16 (c);
                    frames = be32 (c + 2);
                    bits = be16 (c + 6);
                    std::memcpy (rateBytes, c + 8, 10);
                    rate = aiffRate (c + 8);

                    if (withType)
                    {
                        if (is (c + 18, "sowt"))
                            littleEndian = true;
                        else if (is (c + 18, "fl32") || is (c + 18, "FL32"))
                            isFloat = true;
                        else if (! is (c + 18, "NONE") && ! is (c + 18, "twos"))
                            return refuse ("an encoding the plug-in does not decode");
                    }
                }
                else if (is (chunk, "SSND"))
                {
                    if (haveSound)
                        return refuse ("two sound chunks");
                    uint8 sound[8];
                    if (length < 8 || ! b.readAt (body, sound, 8))
                        return refuse ("a sound chunk too short to hold its offset");

                    const auto offset = (int64) be32 (sound);
                    if (offset > length - 8)
                        return refuse ("a sound chunk whose audio starts past its end");

                    haveSound = true;
                    soundStart = body + 8 + offset;
                    soundLength = length - 8 - offset;
                }
                return juce::Result::ok();
            });
        if (walked.failed())
            return walked;

        if (! haveCommon || ! haveSound)
            return refuse ("no format or no audio data");
        const auto format = checkPcm (channels, rate, bits, isFloat);
        if (format.failed())
            return format;

        const auto bytesPerFrame = (int64) channels * (bits / 8);
        if ((int64) frames > soundLength / bytesPerFrame)
            return refuse ("more frames than the file holds");

        const auto audioBytes = (int64) frames * bytesPerFrame;

        // The header the reader sees: AIFF-C with the common chunk (the file's own rate bytes)
        // and the sound chunk, nothing else.
        HeaderWriter h;
        h.tag ("FORM");
        h.be32 ((uint32) (4 + 8 + 24 + 8 + 8 + audioBytes));
        h.tag ("AIFC");
        h.tag ("COMM");
        h.be32 (24);
        h.be16 ((uint32) channels);
        h.be32 (frames);
        h.be16 ((uint32) bits);
        h.out.write (rateBytes, 10);
        h.tag (isFloat ? "fl32" : (littleEndian ? "sowt" : "NONE"));
        h.be16 (0); // an empty name, padded to an even length
        h.tag ("SSND");
        h.be32 ((uint32) (8 + audioBytes));
        h.be32 (0);
        h.be32 (0);

        layout.container = Container::aiff;
        layout.numChannels = channels;
        layout.sampleRate = (double) rate;
        layout.maxFrames = (int64) frames;
        layout.framesExact = true;
        layout.header = h.take();
        layout.bodyStart = soundStart;
        layout.bodyLength = audioBytes;
        return juce::Result::ok();
    }

    //==============================================================================================
    // FLAC
    juce::Result examineFlac (Bytes& b, int64 start, Layout& layout)
    {
        int64 pos = start + 4;
        uint8 info[34] = {};

        for (int count = 0;; ++count)
        {
            if (count >= maxChunks)
                return refuse ("more metadata blocks than a sample file has");

            uint8 block[4];
            if (! b.readAt (pos, block, 4))
                return refuse ("metadata runs past the end of the file");

            const bool last = (block[0] & 0x80) != 0;
            const int type = block[0] & 0x7f;
            const auto length = (int64) ((block[1] << 16) | (block[2] << 8) | block[3]);

            if (length > b.size - (pos + 4))
                return refuse ("a metadata block runs past the end of the file");
            if (type == 127)
                return refuse ("a metadata block of an invalid type");
            if ((count == 0) != (type == 0))
                return refuse ("stream information missing or repeated");
            if (type == 0)
            {
                if (length != 34 || ! b.readAt (pos + 4, info, 34))
                    return refuse ("stream information of the wrong size");
            }

            pos += 4 + length;
            if (last)
                break;
        }

        const int maxBlockSize = (info[2] << 8) | info[3];
        const auto rate = (uint32) ((info[10] << 12) | (info[11] << 4) | (info[12] >> 4));
        const int channels = ((info[12] >> 1) & 7) + 1;
        const int bits = (((info[12] & 1) << 4) | (info[13] >> 4)) + 1;
        const auto total = ((uint64) (info[13] & 0x0f) << 32) | be32 (info + 14);

        if (! channelsArePlausible (channels))
            return refuse ("more channels than a sample has");
        if (! rateIsPlausible ((double) rate))
            return refuse ("a sample rate no sample has");
        if (bits < 4)
            return refuse ("a bit depth the format cannot have");
        if (maxBlockSize < 16)
            return refuse ("a block size the format cannot have");

        // A frame holds at most the largest block and takes at least 9 bytes (header, one
        // constant subframe, checksum): more frames announced than that are not in the file.
        const auto frameBytes = b.size - pos;
        const auto mostFrames = (uint64) (frameBytes / 9 + 1) * (uint64) maxBlockSize;
        if (frameBytes <= 0 || total > mostFrames)
            return refuse ("more frames than the file holds");

        // The stream the reader sees: the stream information alone, marked as the last block,
        // then the file's frames.
        HeaderWriter h;
        h.tag ("fLaC");
        const uint8 blockHeader[4] = { 0x80, 0, 0, 34 };
        h.out.write (blockHeader, 4);
        h.out.write (info, 34);

        layout.container = Container::flac;
        layout.numChannels = channels;
        layout.sampleRate = (double) rate;
        layout.maxFrames = total > 0 ? (int64) total : (int64) mostFrames;
        layout.framesExact = total > 0;
        layout.header = h.take();
        layout.bodyStart = pos;
        layout.bodyLength = frameBytes;
        return juce::Result::ok();
    }

    juce::Result examineFlacOrId3 (Bytes& b, Layout& layout)
    {
        // An ID3v2 tag may come first (libFLAC passes over it).
        uint8 id3[10];
        int64 start = 0;
        if (b.readAt (0, id3, 10) && std::memcmp (id3, "ID3", 3) == 0)
        {
            if (((id3[6] | id3[7] | id3[8] | id3[9]) & 0x80) != 0)
                return refuse ("a damaged ID3 tag");
            start = 10 + (((int64) id3[6] << 21) | (id3[7] << 14) | (id3[8] << 7) | id3[9]) + ((id3[5] & 0x10) != 0 ? 10 : 0);
        }

        uint8 magic[4];
        if (! b.readAt (start, magic, 4) || ! is (magic, "fLaC"))
            return refuse ("not a sample file the plug-in reads");
        return examineFlac (b, start, layout);
    }

    //==============================================================================================
    // Ogg Vorbis

    /** libogg's own judgement of a page, the one libvorbisfile applies wherever it looks: whether
        the bytes at the front of a span form a whole page whose checksum is right. */
    class PageCheck
    {
    public:
        PageCheck() { ogg_sync_init (&sync); }
        ~PageCheck() { ogg_sync_clear (&sync); }
        PageCheck (const PageCheck&) = delete;
        PageCheck& operator= (const PageCheck&) = delete;

        bool wholePageAt (const uint8* data, size_t size)
        {
            ogg_sync_reset (&sync);
            auto* buffer = ogg_sync_buffer (&sync, (long) size);
            if (buffer == nullptr)
                return false;
            std::memcpy (buffer, data, size);
            ogg_sync_wrote (&sync, (long) size);
            ogg_page page;
            return ogg_sync_pageseek (&sync, &page) > 0;
        }

    private:
        ogg_sync_state sync;
    };

    /** The largest page the format allows: its header, 255 lacing values and 255 full segments. */
    constexpr int64 largestOggPage = 27 + 255 + 255 * 255;

    /** Whether a page of another stream lies inside the bytes of the page at `pos`: libvorbisfile
        looks for pages by their capture pattern from wherever its seeks land, so such a page
        would be a second stream to it, one that no walk from the start sees (and a second
        stream whose headers fail leaks the library's list of serial numbers). A checksum holds by
        chance once in four billion times, so a page found there is taken for made up. */
    bool hidesAPage (Bytes& b, PageCheck& check, const std::vector<uint8>& page, int64 pos)
    {
        std::vector<uint8> candidate;
        for (size_t i = 1; i + 4 <= page.size(); ++i)
        {
            if (! is (page.data() + i, "OggS"))
                continue;
            const auto at = pos + (int64) i;
            candidate.resize ((size_t) juce::jmin (largestOggPage, b.size - at));
            if (b.readAt (at, candidate.data(), (int) candidate.size()) && check.wholePageAt (candidate.data(), candidate.size()))
                return true;
        }
        return false;
    }

    juce::Result examineOgg (Bytes& b, Layout& layout)
    {
        PageCheck check;
        std::vector<uint8> pageBytes;
        int64 pos = 0, lastWholePageEnd = 0;
        uint32 serial = 0;
        int64 packets = 0, firstGranule = -1, lastGranule = -1;
        int channels = 0, largeBlock = 0;
        uint32 rate = 0;

        for (int64 page = 0;; ++page)
        {
            uint8 h[27];
            if (! b.readAt (pos, h, 27))
                break; // trailing bytes after the last page
            if (! is (h, "OggS"))
            {
                if (page == 0)
                    return refuse ("not a sample file the plug-in reads");
                break; // the reader never sees what follows the last whole page
            }

            if (h[4] != 0)
                return refuse ("a damaged page");

            uint8 lacing[255];
            const int segments = h[26];
            if (! b.readAt (pos + 27, lacing, segments))
                break; // a page cut off by the end of the file

            int64 bodyLength = 0;
            int ended = 0;
            for (int i = 0; i < segments; ++i)
            {
                bodyLength += lacing[i];
                ended += lacing[i] < 255 ? 1 : 0;
            }

            const auto bodyStart = pos + 27 + segments;
            if (bodyLength > b.size - bodyStart)
                break; // a page cut off by the end of the file

            // The reader sees the pages libogg accepts: a page whose checksum fails ends what it is
            // shown, as a cut-off one does.
            pageBytes.resize ((size_t) (bodyStart + bodyLength - pos));
            if (! b.readAt (pos, pageBytes.data(), (int) pageBytes.size()) || ! check.wholePageAt (pageBytes.data(), pageBytes.size()))
            {
                if (page == 0)
                    return refuse ("a damaged page");
                break;
            }
            if (hidesAPage (b, check, pageBytes, pos))
                return refuse ("a page hidden inside another page");

            const auto pageSerial = le32 (h + 14);
            const bool firstOfStream = (h[5] & 0x02) != 0;
            const auto granule = (int64) le64 (h + 6);

            if (page == 0)
            {
                // One logical stream that opens with the Vorbis identification header alone.
                uint8 id[30];
                if (! firstOfStream || ended != 1 || lacing[0] < 30 || ! b.readAt (bodyStart, id, 30) || id[0] != 1
                    || std::memcmp (id + 1, "vorbis", 6) != 0 || le32 (id + 7) != 0 || (id[29] & 1) == 0)
                    return refuse ("not a Vorbis stream");

                serial = pageSerial;
                channels = id[11];
                rate = le32 (id + 12);
                const int small = id[28] & 0x0f, large = id[28] >> 4;
                if (small < 6 || large > 13 || small > large)
                    return refuse ("a block size the format cannot have");
                largeBlock = 1 << large;
            }
            else if (firstOfStream || pageSerial != serial)
            {
                return refuse ("more than one stream in the file");
            }

            packets += ended;

            // Granules of pages that finish audio packets (after the three headers) count frames.
            if (granule != -1 && packets > 3)
            {
                if (granule < 0 || (lastGranule >= 0 && granule < lastGranule))
                    return refuse ("frame positions that run backwards");
                if (firstGranule < 0)
                    firstGranule = granule;
                lastGranule = granule;
            }

            pos = bodyStart + bodyLength;
            lastWholePageEnd = pos;
        }

        if (! channelsArePlausible (channels))
            return refuse ("more channels than a sample has");
        if (! rateIsPlausible ((double) rate))
            return refuse ("a sample rate no sample has");
        if (packets <= 3)
            return refuse ("no audio packets");

        // Each audio packet adds at most half a large block of frames.
        const auto mostFrames = (packets - 3) * (int64) (largeBlock / 2);
        if (lastGranule >= 0 && lastGranule - firstGranule > mostFrames)
            return refuse ("more frames than the file holds");

        layout.container = Container::ogg;
        layout.numChannels = channels;
        layout.sampleRate = (double) rate;
        layout.maxFrames = mostFrames;
        layout.framesExact = false;
        layout.header.reset();
        layout.bodyStart = 0;
        layout.bodyLength = lastWholePageEnd;
        return juce::Result::ok();
    }

    //==============================================================================================
    /** The reader's view of a file: a header written by the examination, then a window of the
        source's bytes. Reads stop at the window's end whatever the reader asks for. */
    class GuardedStream : public juce::InputStream
    {
    public:
        GuardedStream (std::unique_ptr<juce::InputStream> s, const Layout& layout)
            : source (std::move (s)), header (layout.header), bodyStart (layout.bodyStart), bodyLength (layout.bodyLength)
        {}

        juce::int64 getTotalLength() override { return (int64) header.getSize() + bodyLength; }
        bool isExhausted() override { return position >= getTotalLength(); }
        juce::int64 getPosition() override { return position; }

        bool setPosition (juce::int64 newPosition) override
        {
            position = juce::jlimit ((int64) 0, getTotalLength(), newPosition);
            return true;
        }

        int read (void* destBuffer, int maxBytesToRead) override
        {
            auto* dest = static_cast<char*> (destBuffer);
            auto wanted = (int64) juce::jmax (0, maxBytesToRead);
            wanted = juce::jmin (wanted, getTotalLength() - position);
            int done = 0;

            const auto headerSize = (int64) header.getSize();
            if (position < headerSize && wanted > 0)
            {
                const auto n = (int) juce::jmin (wanted, headerSize - position);
                std::memcpy (dest, static_cast<const char*> (header.getData()) + position, (size_t) n);
                position += n;
                done += n;
                wanted -= n;
            }

            if (wanted > 0)
            {
                const auto at = bodyStart + (position - headerSize);
                if (source->getPosition() != at && ! source->setPosition (at))
                    return done;
                const auto got = source->read (dest + done, (int) wanted);
                if (got > 0)
                {
                    position += got;
                    done += got;
                }
            }

            return done;
        }

    private:
        std::unique_ptr<juce::InputStream> source;
        juce::MemoryBlock header;
        int64 bodyStart, bodyLength, position = 0;
    };

    /** Whether a FLAC stream holds the samples its header announces: libFLAC cannot seek to the
        last announced sample of a stream that is cut off or made up. */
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
                return in.isExhausted() ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM : FLAC__STREAM_DECODER_READ_STATUS_ABORT;
            }

            static FLAC__StreamDecoderSeekStatus seek (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data)
            {
                return static_cast<juce::InputStream*> (data)->setPosition ((juce::int64) offset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                                                                                  : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
            }

            static FLAC__StreamDecoderTellStatus tell (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data)
            {
                *offset = (FLAC__uint64) static_cast<juce::InputStream*> (data)->getPosition();
                return FLAC__STREAM_DECODER_TELL_STATUS_OK;
            }

            static FLAC__StreamDecoderLengthStatus length (const FLAC__StreamDecoder*, FLAC__uint64* size, void* data)
            {
                *size = (FLAC__uint64) static_cast<juce::InputStream*> (data)->getTotalLength();
                return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
            }

            static FLAC__bool eof (const FLAC__StreamDecoder*, void* data) { return static_cast<juce::InputStream*> (data)->isExhausted(); }

            static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame*, const FLAC__int32* const[], void*)
            {
                return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
            }

            static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}
        };

        std::unique_ptr<FLAC__StreamDecoder, decltype (&FLAC__stream_decoder_delete)> decoder (FLAC__stream_decoder_new(),
                                                                                               &FLAC__stream_decoder_delete);
        if (decoder == nullptr || ! input.setPosition (0))
            return false;

        if (FLAC__stream_decoder_init_stream (decoder.get(), Callbacks::read, Callbacks::seek, Callbacks::tell, Callbacks::length,
                                              Callbacks::eof, Callbacks::write, nullptr, Callbacks::error, &input)
            != FLAC__STREAM_DECODER_INIT_STATUS_OK)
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

    std::unique_ptr<juce::AudioFormat> formatFor (Container c)
    {
        switch (c)
        {
            case Container::wav: return std::make_unique<juce::WavAudioFormat>();
            case Container::aiff: return std::make_unique<juce::AiffAudioFormat>();
            case Container::flac: return std::make_unique<juce::FlacAudioFormat>();
            case Container::ogg: return std::make_unique<juce::OggVorbisAudioFormat>();
        }
        return {};
    }
}

//==================================================================================================
juce::Result examine (juce::InputStream& source, Layout& layout)
{
    const auto size = source.getTotalLength();
    if (size <= 0)
        return refuse ("an empty file");

    // Header reads jump about a little: a buffer keeps them from becoming one system call each.
    juce::BufferedInputStream buffered (&source, 1 << 15, false);
    Bytes b { buffered, size };

    uint8 magic[12];
    if (! b.readAt (0, magic, 12))
        return refuse ("too short for a sample file");

    if ((is (magic, "RIFF") || is (magic, "RF64")) && is (magic + 8, "WAVE"))
        return examineWav (b, layout);
    if (is (magic, "FORM") && (is (magic + 8, "AIFF") || is (magic + 8, "AIFC")))
        return examineAiff (b, layout);
    if (is (magic, "OggS"))
        return examineOgg (b, layout);
    return examineFlacOrId3 (b, layout);
}

namespace
{
    /** Opens `source`; with `named`, only as the format that the file's extension names (as
        JUCE's format manager picks readers for files). */
    std::unique_ptr<juce::AudioFormatReader> open (std::unique_ptr<juce::InputStream> source, bool wholeStream, juce::Result* result,
                                                   const juce::File* named)
    {
        juce::Result ignored = juce::Result::ok();
        auto& outcome = result != nullptr ? *result : ignored;

        if (source == nullptr)
        {
            outcome = refuse ("the file cannot be opened");
            return {};
        }

        Layout layout;
        outcome = examine (*source, layout);
        if (outcome.failed())
            return {};

        auto format = formatFor (layout.container);
        if (named != nullptr && ! format->canHandleFile (*named))
        {
            outcome = refuse ("a file whose name gives another format");
            return {};
        }

        auto stream = std::make_unique<GuardedStream> (std::move (source), layout);
        if (wholeStream && layout.container == Container::flac)
        {
            if (! flacStreamIsComplete (*stream))
            {
                outcome = refuse ("a FLAC stream that ends before its announced length");
                return {};
            }
            stream->setPosition (0);
        }

        std::unique_ptr<juce::AudioFormatReader> reader (format->createReaderFor (stream.get(), false));
        if (reader == nullptr)
        {
            outcome = refuse ("the format's reader does not open it");
            return {};
        }
        stream.release(); // the reader owns it now

        if ((int) reader->numChannels != layout.numChannels || reader->sampleRate != layout.sampleRate || reader->lengthInSamples < 0
            || reader->lengthInSamples > layout.maxFrames || (layout.framesExact && reader->lengthInSamples != layout.maxFrames))
        {
            outcome = refuse ("the reader disagrees with the file's structure");
            return {};
        }

        return reader;
    }
}

std::unique_ptr<juce::AudioFormatReader> openReader (std::unique_ptr<juce::InputStream> source, bool wholeStream, juce::Result* result)
{
    return open (std::move (source), wholeStream, result, nullptr);
}

std::unique_ptr<juce::AudioFormatReader> openReader (const juce::File& file, bool wholeStream, juce::Result* result)
{
    if (file == juce::File() || ! StatePaths::isRegularFile (file.getFullPathName()))
    {
        if (result != nullptr)
            *result = refuse ("not a regular file");
        return {};
    }

    auto in = std::make_unique<juce::FileInputStream> (file);
    if (! in->openedOk())
        in.reset();
    return open (std::move (in), wholeStream, result, &file);
}
}
