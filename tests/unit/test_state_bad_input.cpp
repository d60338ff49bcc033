/*
 * Restores damaged, foreign and out-of-range states and checks what the processor keeps. Most
 * tests save a source processor to XML, alter one part, pack it into a blob again and load it into
 * a new processor, so no case inherits anything from the one before. The checks run from outside
 * in: a blob that cannot be read changes nothing, readable XML of the wrong shape changes no value
 * but still starts the mute and fade, and a single bad value is limited to its range or falls back
 * while the restore goes on.
 */
#include "StateTestSupport.h"

#include <sys/stat.h>

namespace test_state_bad_input
{

using namespace statetest;

namespace
{
    // Builds a blob by hand: four magic bytes, a 32-bit length, then the text as UTF-8 without an
    // ending zero. The length is written as given and not measured, so a case can declare more or
    // fewer bytes than follow.
    juce::MemoryBlock rawBlob (const char* magic, int declaredLength, const juce::String& text)
    {
        juce::MemoryOutputStream out;
        out.write (magic, 4);
        out.writeInt (declaredLength);
        out << text;
        return out.getMemoryBlock();
    }

    /** A fresh processor that has restored `xml`. */
    struct RestoreProbe
    {
        explicit RestoreProbe (const juce::XmlElement& xml) { loadState (p, toBlob (xml)); }
        Zelmo2AudioProcessor p;
    };
}

TEST (StateBadInput, UnreadableBlobsChangeNothing)
{
    Zelmo2AudioProcessor reference;
    const auto valid = saveState (reference);
    // Eight bytes of header come off the front; the size shrinks by nine because the saved blob
    // also ends in a zero byte that is not text.
    const auto text = juce::String::fromUTF8 ((const char*) valid.getData() + 8, (int) valid.getSize() - 9);

    struct Case
    {
        const char* name;
        juce::MemoryBlock blob;
    };
    // Each row breaks one thing. "eight bytes" is a header promising 4 bytes with none behind it;
    // "truncated XML" has the whole text but declares only 40 bytes of it; "not XML" has a correct
    // magic and length (11), so only the parser can refuse it.
    const Case cases[] = {
        { "empty", juce::MemoryBlock() },
        { "eight bytes", rawBlob ("VC2!", 4, {}) },
        { "no magic", rawBlob ("VC3!", (int) text.getNumBytesAsUTF8(), text) },
        { "zero length", rawBlob ("VC2!", 0, text) },
        { "negative length", rawBlob ("VC2!", -20, text) },
        { "truncated XML", rawBlob ("VC2!", 40, text) },
        { "not XML", rawBlob ("VC2!", 11, "hello world") },
    };

    for (const auto& c : cases)
    {
        Zelmo2AudioProcessor p;
        // The edit comes before the snapshot, so the comparison covers a processor already in use
        // and not just a new one.
        p.setParameterValue (3, otherValue (p, 3));
        const auto before = saveState (p);

        loadState (p, c.blob);

        EXPECT_EQ (saveState (p), before) << c.name;
        // Equal values are not enough: a refused blob must not count as a restore either, so the
        // initial state stays pending and no mute is requested.
        EXPECT_TRUE (p.initialStatePending.load()) << c.name;
        EXPECT_FALSE (p.restoreMute.load()) << c.name;
    }

    Zelmo2AudioProcessor p;
    // The size claims 100 bytes, so the pointer itself has to be checked before anything is read.
    p.setStateInformation (nullptr, 100);
    EXPECT_TRUE (p.initialStatePending.load());
}

TEST (StateBadInput, WrongTagOrNoChildStillMutesAndFadesIn)
{
    Zelmo2AudioProcessor source;
    // Every parameter is set on the source, so values taken over from the wrongly tagged copy
    // would show in the comparison below.
    for (int i = 0; i < ParameterTable::numParameters; ++i)
        source.setParameterValue (i, otherValue (source, i));
    auto good = stateXml (source);

    auto wrongTag = std::make_unique<juce::XmlElement> (*good);
    wrongTag->setTagName ("ZELMO2");
    auto noChild = std::make_unique<juce::XmlElement> (*good);
    noChild->deleteAllChildElements();

    // Here the root does have a child, but it is a text node that merely reads "mastertree", not
    // an element with that tag.
    auto textOnly = std::make_unique<juce::XmlElement> (*noChild);
    textOnly->addTextElement ("mastertree");

    for (auto* xml : { wrongTag.get(), noChild.get(), textOnly.get() })
    {
        Zelmo2AudioProcessor p;
        p.prepareToPlay (48000.0, 256);
        // Runs the start-up fade to its end, so the 0 found later can only come from the restore.
        p.getOutputFade().skip (48000);
        ASSERT_EQ (p.getOutputFade().getCurrentValue(), 1.0f);
        const auto before = saveState (p);

        loadState (p, toBlob (*xml));

        EXPECT_EQ (saveState (p), before);
        EXPECT_TRUE (p.restoreMute.load());
        EXPECT_FALSE (p.initialStatePending.load());

        // The audio thread ramps the output to silence and then starts the fade-in.
        juce::AudioBuffer<float> block (2, 64);
        juce::MidiBuffer midi;
        // At most 16 blocks of 64 samples, about 21 ms at 48 kHz, so a ramp that never falls
        // silent fails the checks below instead of hanging the test.
        for (int i = 0; i < 16 && ! p.getSilenceRamp().isSilent(); ++i)
            p.processBlock (block, midi);
        p.processBlock (block, midi);
        // A value of 0 with a target of 1 means the fade-in is set up but has not advanced yet.
        EXPECT_EQ (p.getOutputFade().getCurrentValue(), 0.0f);
        EXPECT_EQ (p.getOutputFade().getTargetValue(), 1.0f);
        EXPECT_TRUE (p.getOutputFade().isSmoothing());
    }
}

TEST (StateBadInput, ParameterTextsAreLimitedToTheirRanges)
{
    Zelmo2AudioProcessor source;
    const int index = 20;
    const auto& range = source.parameterTable.ranges[(size_t) index];
    const auto id = source.parameterTable.parameterIds[(size_t) index];

    // Text without a number counts as 0 and is then limited, so a range that excludes 0 gives its
    // nearest end. 1e40 fits a double but not a float (about 3.4e38 at most), so narrowing it must
    // not let an infinity through.
    const std::pair<const char*, float> cases[] = {
        { "abc", juce::jlimit (range.start, range.end, 0.0f) },
        { "", juce::jlimit (range.start, range.end, 0.0f) },
        { "1e300", range.end },
        { "-1e300", range.start },
        { "1e40", range.end },
        { "99999", range.end },
    };

    for (const auto& [text, expected] : cases)
    {
        auto xml = stateXml (source);
        xml->setAttribute (id, text);
        RestoreProbe probe (*xml);
        EXPECT_FLOAT_EQ (probe.p.getParameterValue (index), expected) << text;
    }

    // Which value these give is left open; it only has to be finite and inside the range.
    for (auto text : { "nan", "NaN", "inf", "-inf" })
    {
        auto xml = stateXml (source);
        xml->setAttribute (id, text);
        RestoreProbe probe (*xml);
        const auto v = probe.p.getParameterValue (index);
        EXPECT_TRUE (std::isfinite (v)) << text;
        EXPECT_TRUE (v >= range.start && v <= range.end) << text;
    }
}

TEST (StateBadInput, PatternIndicesAreLimited)
{
    Zelmo2AudioProcessor source;
    struct Case
    {
        const char* bank;
        const char* slot;
        int expectedBank;
        int expectedSlot;
    };
    // A null entry means the attribute is absent. Banks run from 0 to 3 and slots from 0 to 7:
    // "99" stops at 3, and "1e20", far beyond any int, stops at 7. Text that gives no number
    // selects 0.
    const Case cases[] = {
        { nullptr, nullptr, 0, 0 }, { "2", "5", 2, 5 },      { "2.9", "6.2", 3, 6 }, // stepped parameters round to their nearest step
        { "99", "1e20", 3, 7 },     { "-5", "-1e20", 0, 0 }, { "abc", "nan", 0, 0 },
    };

    for (const auto& c : cases)
    {
        auto xml = stateXml (source);
        xml->removeAttribute ("W_k");
        xml->removeAttribute ("W_l");
        if (c.bank != nullptr)
            xml->setAttribute ("W_k", c.bank);
        if (c.slot != nullptr)
            xml->setAttribute ("W_l", c.slot);

        RestoreProbe probe (*xml);
        EXPECT_EQ (probe.p.masterData.stepData.bank, c.expectedBank) << (c.bank ? c.bank : "none");
        EXPECT_EQ (probe.p.masterData.stepData.slot, c.expectedSlot) << (c.slot ? c.slot : "none");
    }
}

TEST (StateBadInput, StoredPathsMustBeAbsoluteAndOfTheRightKind)
{
    ScratchFolder scratch;
    const auto regular = scratch.file ("preset.zelmo");
    const auto fifo = scratch.folder.getChildFile ("pipe");
    // A pipe exists but is neither folder nor regular file, and opening one to read can block
    // until a writer appears, so a test for existence alone would not do.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    Zelmo2AudioProcessor source;

    // The browser folder: a folder or a file is taken; anything else falls back to the root.
    const std::pair<juce::String, bool> folders[] = {
        { scratch.folder.getFullPathName(), true },
        { regular.getFullPathName(), true },
        { fifo.getFullPathName(), false },
        { "relative/folder", false },
        { scratch.folder.getChildFile ("missing").getFullPathName(), false },
        { "", false },
    };
    for (const auto& [path, accepted] : folders)
    {
        auto xml = stateXml (source);
        xml->setAttribute ("lastBrwsPath", path);
        RestoreProbe probe (*xml);
        EXPECT_EQ (probe.p.browserFolder.toString(), accepted ? path : probe.p.browserRoot) << path;
    }

    // The sample archive: only an absolute regular file.
    const std::pair<juce::String, bool> archives[] = {
        { regular.getFullPathName(), true },
        { fifo.getFullPathName(), false },
        { scratch.folder.getFullPathName(), false },
        { "preset.zelmo", false },
    };
    for (const auto& [path, accepted] : archives)
    {
        auto xml = stateXml (source);
        auto* tree = xml->getChildByName ("mastertree");
        tree->setAttribute ("V_a", "1");
        tree->setAttribute ("V_b", path);
        RestoreProbe probe (*xml);
        // The flag and the path are restored separately: a refused path leaves the flag set and
        // the archive empty.
        EXPECT_TRUE (probe.p.samplesFromArchive.load()) << path;
        EXPECT_EQ (probe.p.presetArchive, accepted ? regular : juce::File()) << path;
    }

    // "sampPath" names the archive only when it is a regular file.
    Zelmo2AudioProcessor p;
    // The flag is the same for all three calls, so only the kind of file decides.
    p.samplesFromArchive = true;
    EXPECT_TRUE (p.createPresetXml (true, regular)->hasAttribute ("sampPath"));
    EXPECT_FALSE (p.createPresetXml (true, fifo)->hasAttribute ("sampPath"));
    EXPECT_FALSE (p.createPresetXml (true, scratch.folder)->hasAttribute ("sampPath"));
}

TEST (StateBadInput, TreeFlagTextsReadByConversion)
{
    Zelmo2AudioProcessor source;
    // The number decides, not whether there is text: 1 and 2.5 switch the flag on, while 0.5 and
    // -1 leave it off.
    const std::pair<const char*, bool> cases[] = {
        { "1", true }, { "2.5", true }, { "0.5", false }, { "abc", false }, { "nan", false }, { "-1", false },
    };
    for (const auto& [text, expected] : cases)
    {
        auto xml = stateXml (source);
        xml->getChildByName ("mastertree")->setAttribute ("V_a", text);
        RestoreProbe probe (*xml);
        EXPECT_EQ (probe.p.samplesFromArchive.load(), expected) << text;
    }
}

} // namespace test_state_bad_input
