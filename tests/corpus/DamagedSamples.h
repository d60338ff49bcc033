#pragma once

// A corpus of damaged sample files, made in memory for the tests that feed them to the plug-in:
// headers that lie about channels, rates, bit depths and lengths, chunks and blocks whose sizes
// run past the end of the file, metadata whose counts lie within a chunk that fits, cut-off
// files, and FLAC and Ogg Vorbis streams with damaged headers and frames. Each file is built
// from a small sound the case starts from, so that the one fault is the only thing wrong with
// it; "good" cases are the controls. JUCE only: the host-level program, which links none of the
// plug-in's code, uses it as the unit tests do.

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace damaged_samples
{
using Bytes = std::vector<std::uint8_t>;

/** What the plug-in may do with a file: each case is refused or played, never more. `either`
    marks damage a decoder may pass over (frames of noise) or may stop at. */
enum class Verdict
{
    refused,
    plays,
    either
};

struct Case
{
    juce::String name; // the file name, with the extension of the format it claims to be
    Bytes bytes;
    Verdict verdict;
};

inline const char* verdictName (Verdict v)
{
    return v == Verdict::refused ? "refused" : v == Verdict::plays ? "plays" : "either";
}

//==================================================================================================
namespace detail
{
    constexpr double rate = 44100.0;
    constexpr int frames = 4410; // 0.1 s

    inline void le16 (Bytes& b, std::uint32_t v)
    {
        b.push_back ((std::uint8_t) v);
        b.push_back ((std::uint8_t) (v >> 8));
    }
    inline void le32 (Bytes& b, std::uint32_t v)
    {
        le16 (b, v & 0xffff);
        le16 (b, v >> 16);
    }
    inline void be16 (Bytes& b, std::uint32_t v)
    {
        b.push_back ((std::uint8_t) (v >> 8));
        b.push_back ((std::uint8_t) v);
    }
    inline void be32 (Bytes& b, std::uint32_t v)
    {
        be16 (b, v >> 16);
        be16 (b, v & 0xffff);
    }
    inline void tag (Bytes& b, const char* t)
    {
        // One byte at a time: GCC 12 misreads a range insert into an empty vector as an overflow
        // (-Wstringop-overflow) in some unity batches.
        for (int i = 0; i < 4; ++i)
            b.push_back ((std::uint8_t) t[i]);
    }
    inline void append (Bytes& b, const Bytes& more)
    {
        b.insert (b.end(), more.begin(), more.end());
    }

    inline void putLe32 (Bytes& b, size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + (size_t) i] = (std::uint8_t) (v >> (8 * i));
    }

    inline void putBe32 (Bytes& b, size_t at, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b[at + (size_t) i] = (std::uint8_t) (v >> (24 - 8 * i));
    }

    inline std::uint32_t getLe32 (const Bytes& b, size_t at)
    {
        return (std::uint32_t) b[at] | ((std::uint32_t) b[at + 1] << 8) | ((std::uint32_t) b[at + 2] << 16)
               | ((std::uint32_t) b[at + 3] << 24);
    }

    inline float toneAt (int channel, int i)
    {
        return 0.5f * (float) std::sin (juce::MathConstants<double>::twoPi * (440.0 + 110.0 * channel) * i / rate);
    }

    /** Interleaved 16-bit frames of the tone, little- or big-endian. */
    inline Bytes pcm16 (int channels, int numFrames, bool bigEndian)
    {
        Bytes b;
        for (int i = 0; i < numFrames; ++i)
            for (int c = 0; c < channels; ++c)
            {
                const auto v = (std::uint32_t) (std::uint16_t) (std::int16_t) std::lround (toneAt (c, i) * 32767.0f);
                bigEndian ? be16 (b, v) : le16 (b, v);
            }
        return b;
    }

    /** A chunk: its name, the size its header gives, and its body (the real bytes). */
    struct Chunk
    {
        const char* id;
        std::uint32_t declaredSize;
        Bytes body;
    };

    inline Chunk chunk (const char* id, Bytes body)
    {
        const auto size = (std::uint32_t) body.size();
        return { id, size, std::move (body) };
    }

    inline void writeChunks (Bytes& b, const std::vector<Chunk>& chunks, bool bigEndian)
    {
        for (const auto& c : chunks)
        {
            tag (b, c.id);
            bigEndian ? be32 (b, c.declaredSize) : le32 (b, c.declaredSize);
            append (b, c.body);
            if ((c.body.size() & 1) != 0)
                b.push_back (0);
        }
    }

    //==============================================================================================
    struct WavFormat
    {
        std::uint32_t tag = 1, channels = 2, rate = 44100, bits = 16;
    };

    inline Bytes fmtBody (const WavFormat& f)
    {
        Bytes b;
        const auto align = f.channels * ((f.bits + 7) / 8);
        le16 (b, f.tag);
        le16 (b, f.channels);
        le32 (b, f.rate);
        le32 (b, f.rate * align);
        le16 (b, align);
        le16 (b, f.bits);
        return b;
    }

    /** RIFF/WAVE around `chunks`; the RIFF size is the real one unless `riffSize` is given. */
    inline Bytes riff (const std::vector<Chunk>& chunks, std::int64_t riffSize = -1)
    {
        Bytes body;
        writeChunks (body, chunks, false);
        Bytes b;
        tag (b, "RIFF");
        le32 (b, riffSize >= 0 ? (std::uint32_t) riffSize : (std::uint32_t) (4 + body.size()));
        tag (b, "WAVE");
        append (b, body);
        return b;
    }

    inline Chunk dataChunk (const WavFormat& f = {})
    {
        return chunk ("data", pcm16 ((int) f.channels, frames, false));
    }

    /** A stereo 16-bit WAV with `extra` chunks between the format and the audio. */
    inline Bytes wavWith (std::vector<Chunk> extra, WavFormat f = {})
    {
        std::vector<Chunk> chunks { chunk ("fmt ", fmtBody (f)) };
        for (auto& c : extra)
            chunks.push_back (std::move (c));
        chunks.push_back (dataChunk());
        return riff (chunks);
    }

    /** A chunk header that claims `size` bytes, followed by a few real ones and the audio: the
        audio lies inside the claimed size. */
    inline Bytes wavWithLyingChunk (const char* id, std::uint32_t size)
    {
        Bytes body (64, 0);
        return riff ({ chunk ("fmt ", fmtBody ({})), { id, size, body }, dataChunk() });
    }

    /** The WAV of `f`'s format chunk with the tone's audio (whatever the format claims), or
        with `frames` whole frames of the claimed format. */
    inline Bytes wavClaiming (WavFormat f, int claimedFrames = 0)
    {
        if (claimedFrames <= 0)
            return riff ({ chunk ("fmt ", fmtBody (f)), dataChunk() });
        Bytes audio ((size_t) claimedFrames * f.channels * ((f.bits + 7) / 8));
        for (size_t i = 0; i < audio.size(); ++i)
            audio[i] = (std::uint8_t) (i * 37);
        return riff ({ chunk ("fmt ", fmtBody (f)), chunk ("data", audio) });
    }

    //==============================================================================================
    /** An 80-bit extended float, big-endian, of `value` (an integer rate). */
    inline Bytes extended (double value)
    {
        Bytes b (10, 0);
        if (value <= 0.0)
            return b;
        int exponent = 0;
        const auto mantissa = std::frexp (value, &exponent); // value = mantissa x 2^exponent, 0.5 <= m < 1
        const auto e = (std::uint32_t) (exponent - 1 + 16383);
        const auto m = (std::uint64_t) std::ldexp (mantissa, 64);
        b[0] = (std::uint8_t) (e >> 8);
        b[1] = (std::uint8_t) e;
        for (int i = 0; i < 8; ++i)
            b[(size_t) (2 + i)] = (std::uint8_t) (m >> (56 - 8 * i));
        return b;
    }

    struct AiffCommon
    {
        std::uint32_t channels = 2, frames = detail::frames, bits = 16;
        Bytes rate = extended (44100.0);
        const char* compression = nullptr; // AIFF-C compression type, or plain AIFF
    };

    inline Chunk commChunk (const AiffCommon& c)
    {
        Bytes b;
        be16 (b, c.channels);
        be32 (b, c.frames);
        be16 (b, c.bits);
        append (b, c.rate);
        if (c.compression != nullptr)
        {
            tag (b, c.compression);
            b.push_back (0);
            b.push_back (0);
        }
        return chunk ("COMM", b);
    }

    inline Chunk ssndChunk (std::uint32_t offset = 0, bool littleEndian = false)
    {
        Bytes b;
        be32 (b, offset);
        be32 (b, 0);
        append (b, pcm16 (2, frames, ! littleEndian));
        return chunk ("SSND", b);
    }

    inline Bytes form (const std::vector<Chunk>& chunks, bool aifc)
    {
        Bytes body;
        writeChunks (body, chunks, true);
        Bytes b;
        tag (b, "FORM");
        be32 (b, (std::uint32_t) (4 + body.size()));
        tag (b, aifc ? "AIFC" : "AIFF");
        append (b, body);
        return b;
    }

    inline Bytes aiffWith (std::vector<Chunk> extra, AiffCommon c = {})
    {
        std::vector<Chunk> chunks { commChunk (c) };
        for (auto& e : extra)
            chunks.push_back (std::move (e));
        chunks.push_back (ssndChunk (0, c.compression != nullptr && std::strcmp (c.compression, "sowt") == 0));
        return form (chunks, c.compression != nullptr);
    }

    /** MARK with `count` markers announced and `real` of them present. */
    inline Chunk markChunk (std::uint32_t count, int real)
    {
        Bytes b;
        be16 (b, count);
        for (int i = 0; i < real; ++i)
        {
            be16 (b, (std::uint32_t) i + 1);
            be32 (b, (std::uint32_t) i * 100);
            b.push_back (1);
            b.push_back ('m');
        }
        return chunk ("MARK", b);
    }

    //==============================================================================================
    /** The tone written by JUCE's own writer for `format` ("flac" or "ogg"), `seconds` long. */
    inline Bytes encoded (const char* format, int channels, double seconds)
    {
        std::unique_ptr<juce::AudioFormat> f;
        if (std::strcmp (format, "flac") == 0)
            f = std::make_unique<juce::FlacAudioFormat>();
        else
            f = std::make_unique<juce::OggVorbisAudioFormat>();

        const auto n = (int) (rate * seconds);
        juce::AudioBuffer<float> audio (channels, n);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                audio.setSample (c, i, toneAt (c, i));

        juce::MemoryBlock block;
        {
            std::unique_ptr<juce::AudioFormatWriter> writer (
                f->createWriterFor (new juce::MemoryOutputStream (block, false), rate, (unsigned int) channels, 16, {}, 5));
            if (writer == nullptr)
                return {};
            writer->writeFromAudioSampleBuffer (audio, 0, n);
        }
        auto* data = static_cast<const std::uint8_t*> (block.getData());
        return Bytes (data, data + block.getSize());
    }

    // FLAC: "fLaC", then metadata blocks, STREAMINFO first (its 4-byte header here, its body
    // after it, with its fields at fixed bits).
    constexpr size_t streamInfo = 4;

    inline Bytes flacWith (const std::function<void (Bytes&)>& change)
    {
        auto b = encoded ("flac", 2, 0.5);
        change (b);
        return b;
    }

    /** Offset of the first metadata block of `type` (its 4-byte header), or 0. */
    inline size_t flacBlock (const Bytes& b, int type)
    {
        size_t pos = 4;
        while (pos + 4 <= b.size())
        {
            const auto length = (size_t) ((b[pos + 1] << 16) | (b[pos + 2] << 8) | b[pos + 3]);
            if ((b[pos] & 0x7f) == type)
                return pos;
            if ((b[pos] & 0x80) != 0)
                return 0;
            pos += 4 + length;
        }
        return 0;
    }

    /** Offset of the first audio frame (after the last metadata block). */
    inline size_t flacFrames (const Bytes& b)
    {
        size_t pos = 4;
        while (pos + 4 <= b.size())
        {
            const auto last = (b[pos] & 0x80) != 0;
            pos += 4 + (size_t) ((b[pos + 1] << 16) | (b[pos + 2] << 8) | b[pos + 3]);
            if (last)
                return pos;
        }
        return b.size();
    }

    inline void setTotalSamples (Bytes& b, std::uint64_t total)
    {
        auto* p = b.data() + streamInfo + 4 + 13;
        p[0] = (std::uint8_t) ((p[0] & 0xf0) | ((total >> 32) & 0x0f));
        for (int i = 0; i < 4; ++i)
            p[1 + i] = (std::uint8_t) (total >> (24 - 8 * i));
    }

    //==============================================================================================
    // Ogg: pages of a 27-byte header, a segment table and the body; each page's checksum is
    // made again after a change, so that the damage reaches the Vorbis decoder (libogg drops a
    // page whose checksum fails).
    struct Page
    {
        size_t start = 0, bodyStart = 0, end = 0;
    };

    inline std::vector<Page> pages (const Bytes& b)
    {
        std::vector<Page> found;
        size_t pos = 0;
        while (pos + 27 <= b.size() && std::memcmp (b.data() + pos, "OggS", 4) == 0)
        {
            const auto segments = b[pos + 26];
            size_t body = 0;
            for (int i = 0; i < segments; ++i)
                body += b[pos + 27 + (size_t) i];
            Page p { pos, pos + 27 + segments, pos + 27 + segments + body };
            if (p.end > b.size())
                break;
            found.push_back (p);
            pos = p.end;
        }
        return found;
    }

    inline void resealPage (Bytes& b, const Page& p)
    {
        static const auto table = []
        {
            std::array<std::uint32_t, 256> t {};
            for (std::uint32_t i = 0; i < 256; ++i)
            {
                auto r = i << 24;
                for (int k = 0; k < 8; ++k)
                    r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04c11db7u : r << 1;
                t[i] = r;
            }
            return t;
        }();

        putLe32 (b, p.start + 22, 0);
        std::uint32_t crc = 0;
        for (auto i = p.start; i < p.end; ++i)
            crc = (crc << 8) ^ table[((crc >> 24) & 0xff) ^ b[i]];
        putLe32 (b, p.start + 22, crc);
    }

    /** Two seconds of the tone as Ogg Vorbis: the headers' two pages and several audio pages. */
    inline Bytes oggTone (int channels = 2)
    {
        return encoded ("ogg", channels, 2.0);
    }

    /** The Ogg tone with `change` made to page `page` (counted from the end when negative). */
    inline Bytes oggWith (int page, const std::function<void (Bytes&, const Page&)>& change, bool reseal = true)
    {
        auto b = oggTone();
        const auto all = pages (b);
        const auto index = page >= 0 ? page : (int) all.size() + page;
        if (! juce::isPositiveAndBelow (index, (int) all.size()))
            return {}; // no such page: the case fails as an empty file would not
        const auto p = all[(size_t) index];
        change (b, p);
        if (reseal)
            resealPage (b, p);
        return b;
    }

    inline void flipBodyBytes (Bytes& b, const Page& p, std::uint8_t mask)
    {
        for (auto i = p.bodyStart + 3; i < p.end; i += 7)
            b[i] ^= mask;
    }
}

//==================================================================================================
/** Every case, in a fixed order. */
inline std::vector<Case> makeCorpus()
{
    using namespace detail;
    using V = Verdict;
    std::vector<Case> cases;
    const auto add = [&cases] (const char* name, Bytes bytes, Verdict v) { cases.push_back ({ name, std::move (bytes), v }); };

    // WAV: the control, then the format's own numbers.
    add ("wav-good.wav", wavWith ({}), V::plays);
    // (Frames of more than 5760 bytes, as these are, once stopped JUCE's WAV reader for good.)
    add ("wav-channels-32767.wav", wavClaiming ({ 1, 32767, 44100, 16 }, 8), V::refused);
    add ("wav-channels-65535.wav", wavClaiming ({ 1, 65535, 44100, 16 }, 4), V::refused);
    add ("wav-channels-9.wav", wavClaiming ({ 1, 9, 44100, 16 }, 4410), V::refused);
    add ("wav-channels-0.wav", wavClaiming ({ 1, 0, 44100, 16 }), V::refused);
    add ("wav-rate-0.wav", wavClaiming ({ 1, 2, 0, 16 }), V::refused);
    add ("wav-rate-ffffffff.wav", wavClaiming ({ 1, 2, 0xffffffffu, 16 }), V::refused);
    add ("wav-rate-999.wav", wavClaiming ({ 1, 2, 999, 16 }), V::refused);
    add ("wav-bits-0.wav", wavClaiming ({ 1, 2, 44100, 0 }), V::refused);
    add ("wav-bits-12.wav", wavClaiming ({ 1, 2, 44100, 12 }), V::refused);
    add ("wav-bits-65535.wav", wavClaiming ({ 1, 2, 44100, 65535 }), V::refused);
    add ("wav-float-bits-64.wav", wavClaiming ({ 3, 2, 44100, 64 }), V::refused);
    add ("wav-ogg-inside.wav", wavClaiming ({ 0x674f, 2, 44100, 16 }), V::refused);
    add ("wav-format-too-short.wav", riff ({ chunk ("fmt ", Bytes (8, 1)), dataChunk() }), V::refused);
    add ("wav-no-format.wav", riff ({ dataChunk() }), V::refused);

    // WAV: chunks whose sizes run past the end of the file.
    for (auto* id : { "bext", "cue ", "LIST", "smpl", "iXML", "JUNK" })
        for (auto size : { 0x7fffffffu, 0xffffff00u })
            add ((juce::String ("wav-") + juce::String (id).trim() + "-" + juce::String::toHexString ((juce::int64) size) + ".wav")
                     .toRawUTF8(),
                 wavWithLyingChunk (id, size), V::refused);
    {
        auto b = wavWith ({});
        putLe32 (b, b.size() - (size_t) frames * 4 - 4, 0xfffffff0u);
        add ("wav-data-fffffff0.wav", std::move (b), V::refused);
    }
    {
        auto b = wavWith ({});
        putLe32 (b, b.size() - (size_t) frames * 4 - 4, (std::uint32_t) frames * 4 + 1000);
        add ("wav-data-past-end.wav", std::move (b), V::refused);
    }
    {
        auto b = wavWith ({});
        b.resize (b.size() / 2);
        add ("wav-cut-in-half.wav", std::move (b), V::refused);
    }
    {
        // RF64 whose size table claims exabytes.
        Bytes b;
        tag (b, "RF64");
        le32 (b, 0xffffffffu);
        tag (b, "WAVE");
        tag (b, "ds64");
        le32 (b, 28);
        for (int i = 0; i < 3; ++i)
            le32 (b, 0xffffff00u), le32 (b, 0x7fffffffu);
        le32 (b, 0);
        writeChunks (b, { chunk ("fmt ", fmtBody ({})), { "data", 0xffffffffu, pcm16 (2, frames, false) } }, false);
        add ("wav-rf64-sizes-lie.wav", std::move (b), V::refused);
    }
    {
        std::vector<Chunk> junk;
        for (int i = 0; i < 5000; ++i)
            junk.push_back (chunk ("JUNK", {}));
        add ("wav-5000-chunks.wav", wavWith (std::move (junk)), V::refused);
    }

    // WAV: counts and sizes that lie inside chunks that fit the file. The reader never parses
    // them: the audio plays.
    {
        Bytes cue;
        le32 (cue, 0xffffffffu); // cue points announced
        le32 (cue, 1);
        add ("wav-cue-count-lies.wav", wavWith ({ chunk ("cue ", cue) }), V::plays);
    }
    {
        Bytes smpl (36, 0);
        putLe32 (smpl, 28, 0x7fffffffu); // loops announced
        add ("wav-smpl-loops-lie.wav", wavWith ({ chunk ("smpl", smpl) }), V::plays);
    }
    {
        Bytes list;
        tag (list, "adtl");
        for (int i = 0; i < 200; ++i)
        {
            tag (list, "labl");
            le32 (list, 0xffffffffu);
        }
        add ("wav-list-labels-lie.wav", wavWith ({ chunk ("LIST", list) }), V::plays);
    }
    {
        Bytes list;
        tag (list, "INFO");
        tag (list, "IART");
        le32 (list, 0x7fffffffu);
        tag (list, "ICMT");
        add ("wav-list-info-lies.wav", wavWith ({ chunk ("LIST", list) }), V::plays);
    }
    {
        Bytes xml;
        for (int i = 0; i < 20000; ++i)
            tag (xml, "<a>"); // deep nesting, for a recursive parser
        add ("wav-ixml-deep.wav", wavWith ({ chunk ("iXML", xml) }), V::plays);
    }
    add ("wav-riff-size-0.wav", riff ({ chunk ("fmt ", fmtBody ({})), dataChunk() }, 0), V::plays);
    add ("wav-riff-size-ffffffff.wav", riff ({ chunk ("fmt ", fmtBody ({})), dataChunk() }, 0xffffffffu), V::plays);

    // AIFF: the controls, the common chunk's numbers, chunks past the end, marker counts.
    add ("aiff-good.aiff", aiffWith ({}), V::plays);
    {
        AiffCommon c;
        c.compression = "sowt";
        add ("aiff-sowt-good.aif", aiffWith ({}, c), V::plays);
    }
    const auto aiffCommon = [] (const std::function<void (AiffCommon&)>& change)
    {
        AiffCommon c;
        change (c);
        return aiffWith ({}, c);
    };
    const auto aiffChannels = [] (std::uint32_t channels)
    {
        // Two whole frames of the claimed width.
        AiffCommon c;
        c.channels = channels;
        c.frames = 2;
        Bytes sound (8 + 2 * (size_t) channels * 2, 0x11);
        putBe32 (sound, 0, 0);
        putBe32 (sound, 4, 0);
        return form ({ commChunk (c), chunk ("SSND", sound) }, false);
    };
    add ("aiff-channels-32767.aiff", aiffChannels (32767), V::refused);
    add ("aiff-channels-65535.aiff", aiffChannels (65535), V::refused);
    add ("aiff-frames-ffffffff.aiff", aiffCommon ([] (AiffCommon& c) { c.frames = 0xffffffffu; }), V::refused);
    add ("aiff-frames-past-end.aiff", aiffCommon ([] (AiffCommon& c) { c.frames = detail::frames + 1; }), V::refused);
    add ("aiff-bits-0.aiff", aiffCommon ([] (AiffCommon& c) { c.bits = 0; }), V::refused);
    add ("aiff-bits-3.aiff", aiffCommon ([] (AiffCommon& c) { c.bits = 3; }), V::refused);
    add ("aiff-bits-65535.aiff", aiffCommon ([] (AiffCommon& c) { c.bits = 65535; }), V::refused);
    add ("aiff-rate-0.aiff", aiffCommon ([] (AiffCommon& c) { c.rate = extended (0.0); }), V::refused);
    add ("aiff-rate-1ghz.aiff", aiffCommon ([] (AiffCommon& c) { c.rate = extended (1.0e9); }), V::refused);
    add ("aiff-rate-infinite.aiff", aiffCommon ([] (AiffCommon& c) { c.rate = Bytes { 0x7f, 0xff, 0x80, 0, 0, 0, 0, 0, 0, 0 }; }),
         V::refused);
    add ("aiff-compression-ima4.aiff", aiffCommon ([] (AiffCommon& c) { c.compression = "ima4"; }), V::refused);
    add ("aiff-compression-fl64.aiff",
         aiffCommon (
             [] (AiffCommon& c)
             {
                 c.compression = "fl64";
                 c.bits = 64;
             }),
         V::refused);
    add ("aiff-marks-65535.aiff", aiffWith ({ markChunk (65535, 3) }), V::plays);
    {
        auto b = aiffWith ({ markChunk (3, 3) });
        auto at = (size_t) 12;
        while (std::memcmp (b.data() + at, "MARK", 4) != 0)
            at += 8 + ((((size_t) b[at + 4] << 24) | ((size_t) b[at + 5] << 16) | ((size_t) b[at + 6] << 8) | b[at + 7]) + 1) / 2 * 2;
        putBe32 (b, at + 4, 0x7fffffffu);
        add ("aiff-mark-7fffffff.aiff", std::move (b), V::refused);
    }
    {
        Bytes comt;
        be16 (comt, 65535);
        be32 (comt, 0);
        be16 (comt, 1);
        be16 (comt, 0xffff);
        add ("aiff-comments-lie.aiff", aiffWith ({ chunk ("COMT", comt) }), V::plays);
    }
    add ("aiff-inst-ffffff00.aiff", aiffWith ({ { "INST", 0xffffff00u, Bytes (20, 0) } }), V::refused);
    add ("aiff-ssnd-offset-past-end.aiff",
         form ({ commChunk ({}),
                 []
                 {
                     auto s = ssndChunk();
                     putBe32 (s.body, 0, 0x7fffffffu);
                     return s;
                 }() },
               false),
         V::refused);
    {
        auto b = aiffWith ({});
        b.resize (b.size() * 2 / 3);
        add ("aiff-cut.aiff", std::move (b), V::refused);
    }

    // FLAC: the control, stream information that lies, blocks past the end, damaged frames.
    add ("flac-good.flac", flacWith ([] (Bytes&) {}), V::plays);
    add ("flac-rate-0.flac",
         flacWith (
             [] (Bytes& b)
             {
                 auto* p = b.data() + streamInfo + 4 + 10;
                 p[0] = 0;
                 p[1] = 0;
                 p[2] &= 0x0f;
             }),
         V::refused);
    add ("flac-rate-fffff.flac",
         flacWith (
             [] (Bytes& b)
             {
                 auto* p = b.data() + streamInfo + 4 + 10;
                 p[0] = 0xff;
                 p[1] = 0xff;
                 p[2] |= 0xf0;
             }),
         V::refused);
    add ("flac-bits-2.flac",
         flacWith (
             [] (Bytes& b)
             {
                 auto* p = b.data() + streamInfo + 4 + 12;
                 p[0] &= 0xfe;
                 p[1] = (std::uint8_t) ((p[1] & 0x0f) | 0x10);
             }),
         V::refused);
    add ("flac-channels-8.flac", flacWith ([] (Bytes& b) { b[streamInfo + 4 + 12] |= 0x0e; }), V::either);
    add ("flac-blocksize-0.flac",
         flacWith (
             [] (Bytes& b)
             {
                 b[streamInfo + 4 + 2] = 0;
                 b[streamInfo + 4 + 3] = 0;
             }),
         V::refused);
    add ("flac-total-fffffffff.flac", flacWith ([] (Bytes& b) { setTotalSamples (b, 0xfffffffffull); }), V::refused);
    add ("flac-total-doubled.flac", flacWith ([] (Bytes& b) { setTotalSamples (b, (std::uint64_t) rate); }), V::refused);
    add ("flac-block-past-end.flac",
         flacWith (
             [] (Bytes& b)
             {
                 // The stream information claims to be followed by a block of 16 MB.
                 b[streamInfo] &= 0x7f;
                 const auto next = streamInfo + 4 + 34;
                 b[next] = 0x01; // padding, not the last
                 b[next + 1] = 0xff;
                 b[next + 2] = 0xff;
                 b[next + 3] = 0xff;
             }),
         V::refused);
    add ("flac-comment-count-lies.flac",
         flacWith (
             [] (Bytes& b)
             {
                 const auto at = flacBlock (b, 4);
                 if (at == 0)
                     return;
                 const auto vendor = getLe32 (b, at + 4);
                 putLe32 (b, at + 8 + vendor, 0xffffffffu);
             }),
         V::plays);
    add (
        "flac-no-stream-info.flac",
        []
        {
            Bytes b;
            tag (b, "fLaC");
            b.push_back (0x84);
            b.push_back (0);
            b.push_back (0);
            b.push_back (4);
            le32 (b, 0);
            append (b, Bytes (400, 0xff));
            return b;
        }(),
        V::refused);
    add ("flac-frames-noise.flac",
         flacWith (
             [] (Bytes& b)
             {
                 for (auto i = flacFrames (b) + 40; i < b.size(); i += 13)
                     b[i] ^= 0x5a;
             }),
         V::either);
    add ("flac-frame-header-channels.flac",
         flacWith (
             [] (Bytes& b)
             {
                 // The first frame's header says 8 independent channels (its checksum now fails).
                 const auto frame = flacFrames (b);
                 b[frame + 3] = (std::uint8_t) ((b[frame + 3] & 0x0f) | 0x70);
             }),
         V::either);
    add ("flac-cut.flac", flacWith ([] (Bytes& b) { b.resize (b.size() * 6 / 10); }), V::refused);

    // Ogg Vorbis: the control, the identification header's numbers, lying frame positions,
    // chained and cut streams, damaged audio and setup packets.
    add ("ogg-good.ogg", oggWith (0, [] (Bytes&, const Page&) {}), V::plays);
    const auto idField = [] (size_t offset, std::uint32_t value, int bytes)
    {
        return oggWith (0,
                        [=] (Bytes& b, const Page& p)
                        {
                            for (int i = 0; i < bytes; ++i)
                                b[p.bodyStart + offset + (size_t) i] = (std::uint8_t) (value >> (8 * i));
                        });
    };
    add ("ogg-channels-0.ogg", idField (11, 0, 1), V::refused);
    add ("ogg-channels-255.ogg", idField (11, 255, 1), V::refused);
    add ("ogg-rate-0.ogg", idField (12, 0, 4), V::refused);
    add ("ogg-rate-ffffffff.ogg", idField (12, 0xffffffffu, 4), V::refused);
    add ("ogg-blocksizes.ogg", idField (28, 0xff, 1), V::refused);
    add ("ogg-last-granule-huge.ogg",
         oggWith (-1,
                  [] (Bytes& b, const Page& p)
                  {
                      putLe32 (b, p.start + 6, 0xffffffffu);
                      putLe32 (b, p.start + 10, 0x7fffffffu);
                  }),
         V::refused);
    add ("ogg-last-granule-300s.ogg",
         oggWith (-1,
                  [] (Bytes& b, const Page& p)
                  {
                      putLe32 (b, p.start + 6, (std::uint32_t) (300 * rate));
                      putLe32 (b, p.start + 10, 0);
                  }),
         V::refused);
    add ("ogg-granules-backwards.ogg",
         oggWith (-2,
                  [] (Bytes& b, const Page& p)
                  {
                      putLe32 (b, p.start + 6, 0x7fffffffu);
                      putLe32 (b, p.start + 10, 0);
                  }),
         V::refused);
    add (
        "ogg-chained.ogg",
        [&]
        {
            auto a = oggTone();
            append (a, oggTone (1));
            return a;
        }(),
        V::refused);
    add (
        "ogg-cut.ogg",
        []
        {
            auto b = oggTone();
            b.resize (b.size() * 9 / 10);
            return b;
        }(),
        V::plays);
    add (
        "ogg-segments-past-end.ogg",
        []
        {
            auto b = oggTone();
            const auto all = pages (b);
            b.resize (all.back().bodyStart - 5);
            return b;
        }(),
        V::plays);
    // A second stream's first page hidden in an audio page's bytes (both pages sealed): no walk
    // from the start meets it, a reader that seeks into the page would.
    add ("ogg-page-hidden-in-audio.ogg",
         oggWith (3,
                  [] (Bytes& b, const Page& p)
                  {
                      auto other = oggTone (1);
                      const auto first = pages (other).front();
                      putLe32 (other, first.start + 14, 0x5eed5eedu);
                      resealPage (other, first);
                      if (p.end - p.bodyStart > first.end + 16)
                          std::copy (other.begin(), other.begin() + (std::ptrdiff_t) first.end,
                                     b.begin() + (std::ptrdiff_t) p.bodyStart + 16);
                  }),
         V::refused);
    add ("ogg-audio-noise.ogg", oggWith (3, [] (Bytes& b, const Page& p) { flipBodyBytes (b, p, 0xa5); }), V::either);
    add ("ogg-audio-noise-unsealed.ogg",
         oggWith (
             3, [] (Bytes& b, const Page& p) { flipBodyBytes (b, p, 0xa5); }, false),
         V::either);
    add ("ogg-setup-noise.ogg", oggWith (1, [] (Bytes& b, const Page& p) { flipBodyBytes (b, p, 0x3c); }), V::either);
    add ("ogg-comment-vendor-lies.ogg", oggWith (1, [] (Bytes& b, const Page& p) { putLe32 (b, p.bodyStart + 7, 0x7fffff00u); }),
         V::either);

    // Not samples at all.
    add ("empty.wav", {}, V::refused);
    add (
        "text.flac",
        []
        {
            const char* t = "fLaC but then only words";
            return Bytes (t, t + std::strlen (t));
        }(),
        V::refused);
    add (
        "riff-only.wav",
        []
        {
            Bytes b;
            tag (b, "RIFF");
            le32 (b, 4);
            tag (b, "WAVE");
            return b;
        }(),
        V::refused);

    return cases;
}

/** Writes every case into `folder` under its name; false if one cannot be written. */
inline bool writeCorpus (const juce::File& folder, const std::vector<Case>& cases)
{
    for (const auto& c : cases)
    {
        // JUCE deletes a file it is asked to replace with nothing: an empty one is made instead.
        const auto f = folder.getChildFile (c.name);
        const auto written = c.bytes.empty() ? (f.deleteFile() && f.create().wasOk()) : f.replaceWithData (c.bytes.data(), c.bytes.size());
        if (! written)
            return false;
    }
    return true;
}
}
