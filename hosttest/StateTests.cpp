// State through the built plug-in files: many parameters and state-tree values edited, restored
// into a fresh instance and saved again; and a few hundred damaged blobs that must change nothing.

#include "HostTestFixture.h"

#include <algorithm>
#include <cmath>

namespace zhost
{
namespace state_tests
{

    using HostedState = HostedPluginTest;

    namespace
    {

        bool equalBlocks (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
        {
            return a == b;
        }

        std::unique_ptr<juce::XmlElement> parseBlob (const juce::MemoryBlock& blob)
        {
            return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
        }

        juce::MemoryBlock toBlob (const juce::XmlElement& xml)
        {
            juce::MemoryBlock blob;
            juce::AudioProcessor::copyXmlToBinary (xml, blob);
            return blob;
        }

        juce::XmlElement* childPath (juce::XmlElement& root, std::initializer_list<const char*> path)
        {
            auto* e = &root;

            for (auto* tag : path)
                if (e != nullptr)
                    e = e->getChildByName (tag);

            return e;
        }

        /** Every parameter attribute and tree node of `a` and `b`, listed where they differ. */
        void compareXml (const juce::XmlElement& a, const juce::XmlElement& b, const juce::String& where, MismatchList& out)
        {
            if (a.getTagName() != b.getTagName())
            {
                out.add (where + ": tag " + a.getTagName() + " vs " + b.getTagName());
                return;
            }

            juce::StringArray names;

            for (int i = 0; i < a.getNumAttributes(); ++i)
                names.addIfNotAlreadyThere (a.getAttributeName (i));
            for (int i = 0; i < b.getNumAttributes(); ++i)
                names.addIfNotAlreadyThere (b.getAttributeName (i));

            for (auto& n : names)
            {
                const auto va = a.getStringAttribute (n, "<absent>");
                const auto vb = b.getStringAttribute (n, "<absent>");

                if (va != vb)
                    out.add (where + "/@" + n + ": " + quoted (va) + " vs " + quoted (vb));
            }

            if (a.getNumChildElements() != b.getNumChildElements())
            {
                out.add (where + ": " + juce::String (a.getNumChildElements()) + " vs " + juce::String (b.getNumChildElements())
                         + " children");
                return;
            }

            for (int i = 0; i < a.getNumChildElements(); ++i)
                compareXml (*a.getChildElement (i), *b.getChildElement (i), where + "/" + a.getChildElement (i)->getTagName(), out);
        }

        /** Half a second with the transport running and notes fed, every sample finite. */
        bool rendersFiniteAudio (juce::AudioPluginInstance& plugin)
        {
            plugin.setRateAndBufferSizeDetails (48000.0, 512);
            plugin.prepareToPlay (48000.0, 512);
            ScriptedPlayHead playHead ({}, 48000.0);
            RenderOptions options;
            options.numSamples = 24000;
            options.feedNotes = true;
            const bool finite = measure (render (plugin, playHead, 512, options).audio).allFinite;
            plugin.releaseResources();
            return finite;
        }

        float shuffleNormalised (float percent) // the shuffle's range is -1 .. 1
        {
            return (percent + 1.0f) * 0.5f;
        }
    }

    TEST_P (HostedState, EditedParametersAndTreeValuesRoundTrip)
    {
        auto first = makeInstance();
        ASSERT_NE (first, nullptr);
        const auto defaults = getState (*first);
        auto params = first->getParameters();
        ASSERT_GE (params.size(), 95);

        // Every third parameter (the discrete clock, chainer and switch ones among them) and the
        // clock shuffle at -50 %.
        std::vector<int> chosen;
        for (int i = 1; i < params.size(); i += 3)
            chosen.push_back (i);

        int shuffleIndex = -1;
        for (int i = 0; i < params.size(); ++i)
            if (params[i]->getName (100) == "Master Clock Shuffle")
                shuffleIndex = i;

        ASSERT_GE (shuffleIndex, 0);
        chosen.erase (std::remove (chosen.begin(), chosen.end(), shuffleIndex), chosen.end());

        for (size_t k = 0; k < chosen.size(); ++k)
        {
            auto* p = params[chosen[k]];
            // 0 and 1 lie on every discrete parameter's grid; VST3 tells which ones are continuous.
            const bool continuous = isVst3() && ! p->isDiscrete() && p->getNumSteps() > 1000;
            const auto far = p->getDefaultValue() > 0.5f ? 0.0f : 1.0f;
            const auto value = continuous ? std::abs (far - (0.2f + 0.05f * (float) (k % 5))) : far;
            p->setValueNotifyingHost (value);
        }

        params[shuffleIndex]->setValueNotifyingHost (shuffleNormalised (-0.5f));
        chosen.push_back (shuffleIndex);

        std::vector<float> expected;
        int moved = 0;
        for (auto i : chosen)
        {
            expected.push_back (params[i]->getValue());
            moved += std::abs (params[i]->getValue() - params[i]->getDefaultValue()) > 1.0e-4f ? 1 : 0;
        }

        EXPECT_GE (moved, 20) << "too few parameters moved away from their defaults";
        EXPECT_NEAR (params[shuffleIndex]->getValue(), 0.25f, 1.0e-5f);
        EXPECT_EQ (params[shuffleIndex]->getCurrentValueAsText(), "-50%");

        // State-tree values edited in the saved XML: two slice points of unit 1 and step values of
        // the step pattern (step 1 off, last step 8).
        const auto saved = getState (*first);
        auto xml = parseBlob (extractPluginBlob (kind(), saved));
        ASSERT_NE (xml, nullptr);
        auto* slicePoints = childPath (*xml, { "mastertree", "slicertree", "unit1tree", "sliceptree" });
        auto* stepMode = childPath (*xml, { "mastertree", "stepmodetree" });
        ASSERT_NE (slicePoints, nullptr);
        ASSERT_NE (stepMode, nullptr);
        slicePoints->setAttribute ("E_slp1", 0.25);
        slicePoints->setAttribute ("E_slp2", 0.5);
        stepMode->setAttribute ("B_C_A_S_a10", 0);
        stepMode->setAttribute ("B_I_a", 7);
        const auto edited = toBlob (*xml);
        first.reset();

        auto second = makeInstance();
        ASSERT_NE (second, nullptr);
        setState (*second, wrapPluginBlob (kind(), edited, getState (*second)));
        letRestoreJobsRun();

        auto restoredParams = second->getParameters();
        MismatchList mismatches;

        for (size_t k = 0; k < chosen.size(); ++k)
            if (std::abs (restoredParams[chosen[k]]->getValue() - expected[k]) > 1.0e-5f)
                mismatches.add (restoredParams[chosen[k]]->getName (100) + ": " + juce::String (restoredParams[chosen[k]]->getValue())
                                + " vs " + juce::String (expected[k]));

        const auto resaved = getState (*second);
        auto resavedXml = parseBlob (extractPluginBlob (kind(), resaved));
        ASSERT_NE (resavedXml, nullptr);
        compareXml (*xml, *resavedXml, xml->getTagName(), mismatches);
        EXPECT_TRUE (mismatches.empty()) << mismatches.report();
        EXPECT_FALSE (equalBlocks (resaved, defaults));
        second.reset();

        // Saving is a fixed point: the re-saved state restores into a third instance byte for byte.
        auto third = makeInstance();
        ASSERT_NE (third, nullptr);
        setState (*third, resaved);
        letRestoreJobsRun();
        EXPECT_TRUE (equalBlocks (getState (*third), resaved));
    }

    //==================================================================================================
    namespace
    {
        struct Garbage
        {
            juce::String what;
            juce::MemoryBlock pluginBlob;
            bool toHost = false; // handed to the host's setStateInformation unwrapped
        };

        juce::MemoryBlock noise (juce::Random& random, int size)
        {
            juce::MemoryBlock block ((size_t) size);

            for (int i = 0; i < size; ++i)
                block[(size_t) i] = (char) random.nextInt (256);

            return block;
        }

        /** Damaged blobs made from a good one: seeded, so every run sees the same ones. */
        std::vector<Garbage> makeGarbage (const juce::MemoryBlock& good, int count, juce::int64 seed)
        {
            juce::Random random (seed);
            std::vector<Garbage> cases;
            const auto goodXml = juce::AudioProcessor::getXmlFromBinary (good.getData(), (int) good.getSize());
            const int size = (int) good.getSize();

            for (int n = 0; n < count; ++n)
            {
                Garbage g;

                switch (n % 7)
                {
                    case 0:
                        g.what = "noise";
                        g.pluginBlob = noise (random, random.nextInt (4096));
                        g.toHost = random.nextBool();
                        break;

                    case 1:
                        g.what = "truncated";
                        g.pluginBlob = juce::MemoryBlock (good.getData(), (size_t) random.nextInt (size - 1));
                        break;

                    case 2:
                    {
                        // The container's magic broken, or its length field zero or negative; the
                        // body intact. (A length beyond the data is clipped to it and still parses.)
                        g.what = "bad header";
                        g.pluginBlob = good;
                        const int at = random.nextInt (8);

                        if (at < 4)
                            g.pluginBlob[(size_t) at] = (char) (g.pluginBlob[(size_t) at] ^ (1 + random.nextInt (255)));
                        else if (random.nextBool())
                            for (size_t i = 4; i < 8; ++i)
                                g.pluginBlob[i] = 0;
                        else
                            g.pluginBlob[7] = (char) (0x80 | random.nextInt (128));
                        break;
                    }

                    case 3:
                    {
                        g.what = "wrong root tag";
                        juce::XmlElement copy (*goodXml);
                        copy.setTagName ("Z" + juce::String::toHexString (random.nextInt()));
                        g.pluginBlob = toBlob (copy);
                        break;
                    }

                    case 4:
                    {
                        g.what = "XML text without the container";
                        const auto text = goodXml->toString().substring (0, random.nextInt (2000));
                        g.pluginBlob = juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8());
                        break;
                    }

                    case 5:
                    {
                        // A good container whose text holds a byte that is no UTF-8 (JUCE's parser
                        // would read past the end of such text).
                        g.what = "invalid UTF-8 in a good container";
                        g.pluginBlob = good;
                        const auto at = (size_t) (8 + random.nextInt (size - 9));
                        g.pluginBlob[at] = (char) (random.nextBool() ? 0xff : 0xc3);
                        if ((juce::uint8) g.pluginBlob[at] == 0xc3)
                            g.pluginBlob[at + 1] = '<'; // a lead byte without its continuation
                        break;
                    }

                    default:
                    {
                        // A good container whose text is cut off: not a complete document.
                        g.what = "cut-off text in a good container";
                        auto text = goodXml->toString();
                        text = text.substring (0, 10 + random.nextInt (juce::jmax (1, text.length() - 20)));
                        const auto bytes = (juce::uint32) text.getNumBytesAsUTF8() + 1;
                        juce::MemoryOutputStream out;
                        out.writeInt (0x21324356); // "VC2!"
                        out.writeInt ((int) bytes);
                        out.write (text.toRawUTF8(), bytes);
                        g.pluginBlob = out.getMemoryBlock();
                        break;
                    }
                }

                // JUCE's parser takes a text cut off right after "</" as complete (each "</" closes
                // an element, the name unchecked): such a cut is a smaller good state, not garbage.
                // (The wrong-root cases parse by design; the restore refuses them by their tag. Invalid
                // UTF-8 is not handed to the parser here.)
                if (n % 7 != 3 && n % 7 != 5
                    && juce::AudioProcessor::getXmlFromBinary (g.pluginBlob.getData(), (int) g.pluginBlob.getSize()) != nullptr)
                {
                    --n;
                    continue;
                }

                g.what << " #" << n;
                cases.push_back (std::move (g));
            }

            return cases;
        }
    }

    TEST_P (HostedState, HundredsOfDamagedBlobsChangeNothing)
    {
        auto plugin = makeInstance();
        ASSERT_NE (plugin, nullptr);

        auto params = plugin->getParameters();
        for (int i = 2; i < params.size(); i += 9)
            params[i]->setValueNotifyingHost (0.8f);

        // A restore after the first one names the preset "unnamed": the state to keep is the one
        // after such a restore, which a further restore of it leaves as it is.
        setState (*plugin, getState (*plugin));
        letRestoreJobsRun();
        setState (*plugin, getState (*plugin));
        letRestoreJobsRun();
        auto before = getState (*plugin);
        const auto goodBlob = extractPluginBlob (kind(), before);
        ASSERT_NE (parseBlob (goodBlob), nullptr);

        juce::StringArray changedBy;

        for (auto& g : makeGarbage (goodBlob, 300, 20261215))
        {
            setState (*plugin, g.toHost ? g.pluginBlob : wrapPluginBlob (kind(), g.pluginBlob, before));
            pumpMessages (2);

            const auto after = getState (*plugin);

            if (! equalBlocks (after, before))
            {
                if (changedBy.isEmpty())
                {
                    auto a = parseBlob (extractPluginBlob (kind(), before));
                    auto b = parseBlob (extractPluginBlob (kind(), after));
                    MismatchList diff;
                    if (a != nullptr && b != nullptr)
                        compareXml (*a, *b, a->getTagName(), diff);
                    const auto tail =
                        juce::String::fromUTF8 (static_cast<const char*> (g.pluginBlob.getData()) + 8, (int) g.pluginBlob.getSize() - 9)
                            .getLastCharacters (160);
                    ADD_FAILURE() << "first change, by " << g.what << " (ending " << quoted (tail) << "): " << diff.report();
                }

                changedBy.add (g.what);
                // Go on from the good state so that one fault is not reported for every later case.
                setState (*plugin, before);
                letRestoreJobsRun();
                before = getState (*plugin);
            }
        }

        letRestoreJobsRun();
        EXPECT_TRUE (changedBy.isEmpty()) << changedBy.size() << " blob(s) changed the state: " << changedBy.joinIntoString (", ");
        EXPECT_TRUE (equalBlocks (getState (*plugin), before));

        // The instance still renders finite audio with the transport running.
        EXPECT_TRUE (rendersFiniteAudio (*plugin));
    }

    //==================================================================================================
    // Damage to what the host stores and gives back whole: the VST3 IComponent stream (the plug-in's
    // block, then JUCE's private data, its 8-byte size and "JUCEPrivateData") and the VST2 chunk.
    namespace
    {
        const char* const privateDataId = "JUCEPrivateData";

        enum class Damage
        {
            noise,      // 2 % of the bytes changed anywhere
            truncation, // cut anywhere
            sizeField,  // the trailer's size (VST3) or the block's length (VST2): huge, zero, negative, just too big
            privateData // noise inside the private data only (VST3)
        };

        enum class Outcome
        {
            either,   // refused, or restored where the damage missed what the plug-in reads
            restored, // the plug-in's block is whole: it restores
            refused   // the state stays as it was
        };

        struct DamagedState
        {
            juce::String what;
            Damage damage;
            juce::MemoryBlock stream;
            Outcome outcome = Outcome::either;
        };

        /** The size field's offset from the end of a VST3 stream. */
        constexpr size_t trailerSizeFromEnd = 15 + sizeof (juce::uint64);

        void writeSizeField (juce::MemoryBlock& stream, size_t offset, juce::uint64 value, size_t width)
        {
            for (size_t i = 0; i < width; ++i)
                stream[offset + i] = (char) ((value >> (8 * i)) & 0xff); // little-endian, as written
        }

        /** A size that cannot describe the data around it: huge, zero, negative or just too big. */
        juce::uint64 badSize (juce::Random& random, juce::uint64 huge, juce::uint64 justTooBig, int variant)
        {
            switch (variant % 4)
            {
                case 0: return huge + (juce::uint64) random.nextInt (1 << 16);
                case 1: return 0;
                case 2: return (juce::uint64) - (1 + (juce::int64) random.nextInt (1 << 20));
                default: return justTooBig + (juce::uint64) random.nextInt (8);
            }
        }

        std::vector<DamagedState> damageStream (const juce::MemoryBlock& good, bool hasTrailer, int count, juce::int64 seed)
        {
            juce::Random random (seed);
            std::vector<DamagedState> cases;
            const auto size = good.getSize();
            const auto kinds = hasTrailer ? 4 : 3;

            for (int n = 0; n < count; ++n)
            {
                DamagedState d { {}, (Damage) (n % kinds), good };

                switch (d.damage)
                {
                    case Damage::noise:
                        d.what = "noise";
                        for (int i = 0; i < juce::jmax (1, (int) size / 50); ++i)
                            d.stream[(size_t) random.nextInt ((int) size)] = (char) random.nextInt (256);
                        break;

                    case Damage::truncation:
                        d.what = "truncated";
                        d.stream.setSize ((size_t) random.nextInt ((int) size));
                        break;

                    case Damage::sizeField:
                        if (hasTrailer)
                        {
                            // Whatever the size says, the block before the trailer is whole.
                            d.what = "trailer size";
                            d.outcome = Outcome::restored;
                            const auto tooBig = (juce::uint64) (size - trailerSizeFromEnd - sizeof (juce::uint64)) + 1;
                            writeSizeField (d.stream, size - trailerSizeFromEnd,
                                            badSize (random, (juce::uint64) 1 << 40, tooBig, n / kinds), 8);
                        }
                        else
                        {
                            // A length past the data is clipped to it and the text still parses;
                            // a zero or negative one is refused.
                            d.what = "block length";
                            const auto variant = n / kinds;
                            d.outcome = variant % 4 == 1 || variant % 4 == 2 ? Outcome::refused : Outcome::restored;
                            writeSizeField (d.stream, 4, badSize (random, 0x7fff0000u, size - 8 + 1, variant) & 0xffffffffu, 4);
                        }
                        break;

                    case Damage::privateData:
                    {
                        d.what = "private data";
                        d.outcome = Outcome::restored;
                        juce::uint64 privateSize = 0;
                        std::memcpy (&privateSize, static_cast<const char*> (good.getData()) + size - trailerSizeFromEnd, 8);
                        const auto first = size - trailerSizeFromEnd - (size_t) privateSize;
                        for (int i = 0; i < 1 + random.nextInt (4); ++i)
                            d.stream[first + (size_t) random.nextInt ((int) privateSize)] = (char) random.nextInt (256);
                        break;
                    }
                }

                d.what << " #" << n;
                cases.push_back (std::move (d));
            }

            return cases;
        }

        /** The plug-in's state as XML without the preset name (which a restore renames). */
        std::unique_ptr<juce::XmlElement> stateXml (PluginKind kind, const juce::MemoryBlock& hostState)
        {
            auto xml = parseBlob (extractPluginBlob (kind, hostState));
            if (xml != nullptr)
                xml->removeAttribute ("presetName");
            return xml;
        }
    }

    TEST_P (HostedState, DamagedStoredStatesAreRefusedOrRestored)
    {
        auto plugin = makeInstance();
        ASSERT_NE (plugin, nullptr);

        // Two states apart: A as loaded, B with parameters moved.
        const auto stateA = getState (*plugin);
        auto params = plugin->getParameters();
        for (int i = 3; i < params.size(); i += 7)
            params[i]->setValueNotifyingHost (params[i]->getDefaultValue() > 0.5f ? 0.0f : 1.0f);
        const auto stateB = getState (*plugin);
        const auto xmlA = stateXml (kind(), stateA);
        const auto xmlB = stateXml (kind(), stateB);
        ASSERT_NE (xmlA, nullptr);
        ASSERT_NE (xmlB, nullptr);
        ASSERT_FALSE (xmlA->isEquivalentTo (xmlB.get(), false));

        // The stream is what a host stores: for VST3 the plug-in's block with JUCE's trailer after it.
        const auto streamB = extractPluginStream (kind(), stateB);
        if (isVst3())
            ASSERT_EQ (juce::String::fromUTF8 (static_cast<const char*> (streamB.getData()) + streamB.getSize() - 15, 15), privateDataId);

        MismatchList faults;

        for (auto& d : damageStream (streamB, isVst3(), 400, 20261216))
        {
            setState (*plugin, stateA);
            setState (*plugin, wrapPluginBlob (kind(), d.stream, stateB));
            pumpMessages (1);

            auto after = stateXml (kind(), getState (*plugin));

            if (after == nullptr)
            {
                faults.add (d.what + ": the state asked for afterwards is no state");
                continue;
            }

            if (d.outcome == Outcome::restored && ! after->isEquivalentTo (xmlB.get(), false))
                faults.add (d.what + ": not restored");
            else if (d.outcome == Outcome::refused && ! after->isEquivalentTo (xmlA.get(), false))
                faults.add (d.what + ": not refused");
        }

        EXPECT_TRUE (faults.empty()) << faults.report();

        // Afterwards the good state restores as saved and the instance renders finite audio.
        setState (*plugin, stateB);
        letRestoreJobsRun();
        auto restored = stateXml (kind(), getState (*plugin));
        ASSERT_NE (restored, nullptr);
        EXPECT_TRUE (restored->isEquivalentTo (xmlB.get(), false));

        EXPECT_TRUE (rendersFiniteAudio (*plugin));
    }

    INSTANTIATE_TEST_SUITE_P (Formats, HostedState, ::testing::Values (PluginKind::vst3, PluginKind::vst2), printKind);

} // namespace state_tests
} // namespace zhost
