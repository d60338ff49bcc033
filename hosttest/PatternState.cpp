/*
 * Builds and edits plug-in states that hold a sliced sample and step patterns, and helps tests
 * play such a state and find where its steps sound. A state blob is XML in JUCE's binary wrapping:
 * the editing functions unpack it, change attributes below "mastertree" and pack a new blob.
 * withStepTreeEdit and withEverythingOn need a step tree, which makePatternBlob adds where it is
 * missing. For playback, renderedOnsetsMs calls renderSavedBar, which restores the state in a new
 * instance and waits until it sounds, and passes the audio to findOnsets. expectedOnsets computes
 * the matching positions from the pattern.
 */
#include "PatternState.h"

#include "HostTestConfig.h"
#include "TestWaits.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <map>
#include <utility>

namespace zhost
{

// '1' and 'x' switch a step on, '0' and '.' switch it off: "x...x...x...x..." sets steps 0, 4, 8
// and 12. A mask of the wrong length or with other characters returns false and leaves `steps`
// untouched.
bool PatternSpec::parseSteps (const juce::String& mask, std::array<bool, 16>& steps)
{
    if (mask.length() != 16 || ! mask.containsOnly ("01x."))
        return false;

    for (int s = 0; s < 16; ++s)
        steps[(size_t) s] = mask[s] == '1' || mask[s] == 'x';

    return true;
}

// Accepts indices 0 to 31 and adds nothing when the index or the mask is invalid. If an index is
// added twice, the later entry wins, because makePatternBlob writes both into the same node in
// order.
bool PatternSpec::addStoredPattern (int index, const juce::String& mask)
{
    std::array<bool, 16> steps {};

    if (index < 0 || index > 31 || ! parseSteps (mask, steps))
        return false;

    storedPatterns.emplace_back (index, steps);
    return true;
}

// Returns a four-slice burst sample for the rate, written on the first request and reused for the
// rest of the process.
juce::File burstSampleFile (double rate)
{
    static std::map<int, juce::File> written;
    // A reference into the map: operator[] inserts an empty File for a new rate, and assigning to
    // `file` below fills the cache entry itself.
    auto& file = written[(int) rate];

    if (file == juce::File())
    {
        file = runFolder ("zelmo2_pattern").getChildFile ("bursts" + juce::String ((int) rate) + ".wav");
        const auto result = writeBurstSample (file, rate, 4);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    }

    return file;
}

// Writes a stereo 16-bit WAV of equally long slices, each starting with a tone burst and silent
// after it, so that a slice played from its start gives one clear onset.
juce::Result writeBurstSample (const juce::File& file, double sampleRate, int numSlices, double sliceSeconds, double burstSeconds)
{
    const int sliceLength = (int) std::lround (sliceSeconds * sampleRate);
    // A burst is cut to the slice length, so it cannot run into the next slice or past the end of
    // the buffer.
    const int burstLength = juce::jmin (sliceLength, (int) std::lround (burstSeconds * sampleRate));
    juce::AudioBuffer<float> audio (2, juce::jmax (1, numSlices) * sliceLength);
    audio.clear();

    for (int k = 0; k < numSlices; ++k)
    {
        // Slices differ in pitch, at 440, 660, 880 and 1100 Hz for the first four, so the sound
        // tells which slice was played.
        const double frequency = 440.0 * (1.0 + 0.5 * k);

        for (int i = 0; i < burstLength; ++i)
        {
            const double t = i / sampleRate;
            // The fade falls from 1 at the first sample to almost 0 at the last. Both cosines
            // start at 1, so a burst opens at its full 0.6 on the slice's first sample, which
            // makes the onset exact, and it ends without a click.
            const double fade = 0.5 * (1.0 + std::cos (juce::MathConstants<double>::pi * i / burstLength));
            const auto x = (float) (0.6 * fade * std::cos (juce::MathConstants<double>::twoPi * frequency * t));

            for (int ch = 0; ch < 2; ++ch)
                audio.setSample (ch, k * sliceLength + i, x);
        }
    }

    // FileOutputStream appends to an existing file, so an old one has to go first or the new WAV
    // would follow its bytes.
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);

    if (! stream->openedOk())
        return juce::Result::fail ("cannot write " + file.getFullPathName());

    juce::WavAudioFormat wav;
    // The writer takes over the stream only if it is created. `stream` keeps ownership until that
    // is known, and the release() below prevents a double delete.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, 2, 16, {}, 0));

    if (writer == nullptr)
        return juce::Result::fail ("no WAV writer for " + file.getFullPathName());

    stream.release();

    if (! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
        return juce::Result::fail ("writing " + file.getFullPathName() + " failed");

    // On return the writer's destructor completes the WAV header and closes the stream, so callers
    // can open the file at once.
    return juce::Result::ok();
}

namespace
{
    /** The slice, step-value and step-switch keys of unit 1's 16 steps, step s playing slice
        s % numSlices, and the track settings the step editor stores when asked. */
    void writePatternSteps (juce::XmlElement& node, const std::array<bool, 16>& stepOn, int numSlices, bool editorTrackKeys)
    {
        // The voice maps a slice start f to sample (int) (f * (length - 1)): a start a hair past
        // k / N lands on the first sample of slice k's burst at any sample length up to a few
        // seconds.
        constexpr double startNudge = 3.0e-5;

        for (int s = 0; s < 16; ++s)
        {
            // Slice keys number the steps from 100 and the switch keys from 10. With 4 slices,
            // step 5 plays slice 1: its start is 0.25003, its end 0.5, and its switch is
            // B_C_A_S_a15. Without the nudge, a 96000-sample file would start at 0.25 * 95999 =
            // 23999.75, cut to 23999, one sample before the slice.
            const auto number = juce::String (100 + s);
            const int slice = s % numSlices;
            node.setAttribute ("B_A_A_" + number + "_slp1", (double) slice / numSlices + (slice > 0 ? startNudge : 0.0));
            node.setAttribute ("B_A_A_" + number + "_slp2", (double) (slice + 1) / numSlices);
            node.setAttribute ("B_A_A_" + number + "_slu", 0);
            node.setAttribute ("B_B_A_" + number + "_a", 0.0);
            node.setAttribute ("B_B_A_" + number + "_b", 1.0);
            // Just this key depends on the mask. Steps that are off still get their slice and
            // values, so switching one on later is enough to make it play its slice.
            node.setAttribute ("B_C_A_S_a" + juce::String (10 + s), stepOn[(size_t) s] ? 1 : 0);
        }

        if (! editorTrackKeys)
            return;

        // The controls' defaults, as the editor's bindings write them where the tree has none.
        const std::pair<const char*, juce::var> trackKeys[] = {
            { "B_C_A_G_h", 0.5 }, { "B_C_A_Q_c", 15.0 }, { "B_C_A_Q_d", 1 }, { "B_C_A_Q_e", 1 }, { "B_H_A_w", false },
        };

        // Values already in the node are kept, so a state taken from a running plug-in does not
        // lose its own track settings.
        for (const auto& [id, value] : trackKeys)
            if (! node.hasAttribute (id))
                node.setAttribute (id, value.toString());
    }
}

// Rewrites the sample path, the slice points and the steps, and leaves the rest of the state as it
// was. Missing child nodes are created, but a missing "mastertree" is an error: `error` is set and
// the blob comes back empty.
juce::MemoryBlock makePatternBlob (const juce::MemoryBlock& blob, const PatternSpec& spec, juce::String& error)
{
    // Bytes that are not JUCE's binary XML give a null pointer, which the check below treats like
    // a missing tree. The node pointers used from here on belong to `xml`.
    auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    auto* master = xml != nullptr ? xml->getChildByName ("mastertree") : nullptr;

    if (master == nullptr)
    {
        error = "the state holds no \"mastertree\"";
        return {};
    }

    auto* slicer = master->getChildByName ("slicertree");
    if (slicer == nullptr)
        slicer = master->createNewChildElement ("slicertree");

    auto* unit = slicer->getChildByName ("unit1tree");
    if (unit == nullptr)
        unit = slicer->createNewChildElement ("unit1tree");

    // The state stores the sample's full path, not its audio, so the file must still be there when
    // the state is loaded.
    unit->setAttribute ("E_0_fname", spec.sample.getFullPathName());

    auto* slicePoints = unit->getChildByName ("sliceptree");
    if (slicePoints == nullptr)
        slicePoints = unit->createNewChildElement ("sliceptree");

    // Clears old points first: going from 8 slices to 4 would otherwise leave E_slp4 to E_slp7
    // behind.
    slicePoints->removeAllAttributes();
    // At least one slice, because the count is a divisor here and in the steps' s % numSlices.
    const int numSlices = juce::jmax (1, spec.numSlices);

    // Stores the inner borders alone: 4 slices give 0.25, 0.5 and 0.75, and a single slice gives
    // none.
    for (int k = 1; k < numSlices; ++k)
        slicePoints->setAttribute ("E_slp" + juce::String (k), (double) k / numSlices);

    auto* steps = master->getChildByName ("stepmodetree");
    if (steps == nullptr)
        steps = master->createNewChildElement ("stepmodetree");

    // The attributes directly on the step tree are the current pattern; stored ones go into child
    // nodes below with the same keys.
    writePatternSteps (*steps, spec.stepOn, numSlices, spec.editorTrackKeys);

    // Stored patterns are children of the step tree, as a pattern switch leaves them.
    for (const auto& [index, stepOn] : spec.storedPatterns)
    {
        const auto type = "ptrn" + juce::String (index);
        auto* node = steps->getChildByName (type);
        if (node == nullptr)
            node = steps->createNewChildElement (type);

        writePatternSteps (*node, stepOn, numSlices, spec.editorTrackKeys);
    }

    juce::MemoryBlock out;
    juce::AudioProcessor::copyXmlToBinary (*xml, out);
    return out;
}

// Applies a caller's change to the step tree and returns the result as a new blob. Without a step
// tree it records a test failure and hands the input back, so `edit` is not called with null.
juce::MemoryBlock withStepTreeEdit (const juce::MemoryBlock& patternBlob, const std::function<void (juce::XmlElement&)>& edit)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (patternBlob.getData(), (int) patternBlob.getSize());
    auto* master = xml != nullptr ? xml->getChildByName ("mastertree") : nullptr;
    auto* steps = master != nullptr ? master->getChildByName ("stepmodetree") : nullptr;
    EXPECT_NE (steps, nullptr) << "the pattern state holds no step tree";

    if (steps == nullptr)
        return patternBlob;

    edit (*steps);
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    return blob;
}

// Turns on the inserts, the sends and both lanes of a pattern state. Unlike withStepTreeEdit, it
// reports a missing step tree through `error` and an empty blob, without failing the test itself.
juce::MemoryBlock withEverythingOn (const juce::MemoryBlock& patternBlob, juce::String& error)
{
    auto xml = juce::AudioProcessor::getXmlFromBinary (patternBlob.getData(), (int) patternBlob.getSize());
    auto* master = xml != nullptr ? xml->getChildByName ("mastertree") : nullptr;
    auto* steps = master != nullptr ? master->getChildByName ("stepmodetree") : nullptr;

    if (steps == nullptr)
    {
        error = "the pattern state holds no step tree";
        return {};
    }

    const std::pair<const char*, double> inserts[] = { { "A", 0.8 }, { "B", 0.4 }, { "C", 0.5 }, { "D", 0.6 } };

    for (const auto& [fx, setting] : inserts)
    {
        // Each insert has a switch ending in _a and a setting ending in _b: the first pair is
        // B_C_A_R_A_a = 1 and B_C_A_R_A_b = 0.8.
        steps->setAttribute (juce::String ("B_C_A_R_") + fx + "_a", 1);
        steps->setAttribute (juce::String ("B_C_A_R_") + fx + "_b", setting);
    }

    steps->setAttribute ("B_C_A_J_h", 0.7); // delay send
    steps->setAttribute ("B_C_A_K_h", 0.7); // reverb send

    for (const char lane : { 'G', 'H' })
    {
        const auto stem = juce::String ("B_C_A_") + lane + "_";
        steps->setAttribute (stem + "y", 1);

        // The lane values are numbered 10 to 25, one for each of the 16 steps, like the step
        // switches in writePatternSteps.
        for (int n = 10; n <= 25; ++n)
            steps->setAttribute (stem + "a" + juce::String (n), lane == 'G' ? 0.25 : 0.6);
    }

    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*xml, blob);
    return blob;
}

// Returns an empty string on success, otherwise the first name that was not found; parameters
// switched on before that stay on.
juce::String switchMasterChainOn (juce::AudioPluginInstance& plugin)
{
    for (const juce::String name : { "Master EQ On/Off", "Master Comp On/Off", "Master Clip On/Off" })
    {
        juce::AudioProcessorParameter* found = nullptr;

        for (auto* p : plugin.getParameters())
            if (p->getName (100).trim() == name)
                found = p;

        if (found == nullptr)
            return name;

        found->setValueNotifyingHost (1.0f);
    }

    return {};
}

// An onset is the first frame above the threshold after more than minSilence quiet frames. With
// minSilence 64, sound that returns after exactly 64 quiet frames continues the old event; after
// 65 it is a new one.
std::vector<int> findOnsets (const juce::AudioBuffer<float>& audio, float threshold, int minSilence, int channel)
{
    std::vector<int> found;
    // Starts as if enough silence had gone before, so a sound on frame 0 counts as an onset.
    int quiet = minSilence + 1;

    for (int i = 0; i < audio.getNumSamples(); ++i)
    {
        float level = 0.0f;

        for (int ch = 0; ch < audio.getNumChannels(); ++ch)
            if (channel < 0 || ch == channel)
                level = juce::jmax (level, std::abs (audio.getSample (ch, i)));

        const bool loud = level > threshold;

        if (loud && quiet > minSilence)
            found.push_back (i);

        // Any loud frame restarts the count, so the short quiet stretches where a tone crosses
        // zero do not split it.
        quiet = loud ? 0 : quiet + 1;
    }

    return found;
}

std::vector<double> expectedOnsets (const PatternSpec& spec, double sampleRate, double bpm, int numSamples)
{
    std::vector<double> positions;
    // Samples in four beats: 96000 at 48000 Hz and 120 bpm. Step 1 then falls at 240 / 3839.78 *
    // 96000 + 1, about 6001.34, not on an even sixteenth.
    const double cycleLength = sampleRate * 60.0 / bpm * 4.0;

    for (int c = 0;; ++c)
    {
        for (int s = 0; s < 16; ++s)
        {
            const double at = (c + 240.0 * s / 3839.78) * cycleLength + 1.0;

            // Positions rise from step to step and across cycles, so the first one past the end
            // finishes the search. The test comes before the stepOn check, so a pattern with no
            // steps on also ends.
            if (at >= numSamples)
                return positions;

            if (spec.stepOn[(size_t) s])
                positions.push_back (at);
        }
    }
}

//==================================================================================================
::testing::AssertionResult waitUntilRestoredStatePlays (juce::AudioPluginInstance& plugin, double sampleRate, int blockSize, double bpm,
                                                        double stoppedSeconds)
{
    // The plug-in must already be prepared. On success it has been prepared again and rendered
    // with the transport stopped, ready for the caller to start playing from the beginning.
    ScriptedPlayHead::Script script;
    script.bpm = bpm;
    auto stoppedScript = script;
    stoppedScript.playing = false;

    // Each try starts the transport at the start of a bar and plays it block by block until a
    // block sounds, at most a bar: some step of the pattern sounds within it once the samples
    // are in (the warm-up after the prepare and the fade from the restore's silence count the
    // audio rendered, so they end within a try or two). A stopped block after each try makes the
    // next a new transport start.
    const int barLength = (int) std::ceil (4.0 * 60.0 / bpm * sampleRate);
    juce::AudioBuffer<float> block (juce::jmax (2, plugin.getTotalNumOutputChannels()), blockSize);
    juce::MidiBuffer midi;
    auto renderBlock = [&] (ScriptedPlayHead& playHead)
    {
        // processBlock works in place, so without clearing, the last output would come back in as
        // input.
        block.clear();
        midi.clear();
        plugin.setPlayHead (&playHead);
        plugin.processBlock (block, midi);
        // The play heads are local to `sounds`, so the plug-in must not keep a pointer to one
        // after the block.
        plugin.setPlayHead (nullptr);
        playHead.advance (blockSize);
        return block.getMagnitude (0, blockSize) > 1.0e-4f;
    };

    auto sounds = [&]
    {
        ScriptedPlayHead playing (script, sampleRate), stopped (stoppedScript, sampleRate);
        auto heard = false;
        for (int done = 0; done < barLength && ! heard; done += blockSize)
            heard = renderBlock (playing);
        renderBlock (stopped);
        return heard;
    };

    auto played = testwait::pumpUntil (sounds, "the restored state's pattern to sound");
    // On failure the result goes back as it is, with its message, and the second prepare is
    // skipped.
    if (! played)
        return played;

    // The tries above have played part of the pattern. Releasing and preparing again starts the
    // caller's render from a fresh prepare instead of from their transport position.
    plugin.releaseResources();
    plugin.setRateAndBufferSizeDetails (sampleRate, blockSize);
    plugin.prepareToPlay (sampleRate, blockSize);

    ScriptedPlayHead stopped (stoppedScript, sampleRate);
    RenderOptions warmUp;
    warmUp.numSamples = (int) (stoppedSeconds * sampleRate);
    render (plugin, stopped, blockSize, warmUp);
    return ::testing::AssertionSuccess();
}

// Loads the VST3 file from HostTestConfig, so hostState must be a VST3 host state. If the load
// fails, it records a test failure and returns an empty buffer.
juce::AudioBuffer<float> renderSavedBar (PluginLoader& loader, const juce::MemoryBlock& hostState, double rate, double bpm)
{
    juce::String error;
    auto plugin = loader.load (HostTestConfig::get().vst3File, rate, 512, error);
    if (plugin == nullptr)
    {
        ADD_FAILURE() << error;
        return {};
    }
    plugin->setRateAndBufferSizeDetails (rate, 512);
    plugin->prepareToPlay (rate, 512);
    setState (*plugin, hostState);
    // An EXPECT because ASSERT cannot be used in a function that returns a value; after a failed
    // wait the render still runs and the failure is recorded.
    EXPECT_TRUE (waitUntilRestoredStatePlays (*plugin, rate, 512, bpm));

    ScriptedPlayHead::Script playingScript;
    playingScript.bpm = bpm;
    ScriptedPlayHead playing (playingScript, rate);
    RenderOptions bar;
    // Two seconds is one bar of four beats at 120 bpm. The length does not follow `bpm`.
    bar.numSamples = (int) (2.0 * rate);
    return render (*plugin, playing, 512, bar).audio;
}

std::vector<double> renderedOnsetsMs (PluginLoader& loader, const juce::MemoryBlock& hostState, double rate, double bpm)
{
    const auto audio = renderSavedBar (loader, hostState, rate, bpm);
    std::vector<double> ms;
    for (int c = 0; c < 2; ++c)
    {
        // Channel 0 supplies the times and channel 1 is just compared by count. The gap of 2000
        // frames, about 42 ms at 48000 Hz, keeps a decaying burst from counting twice.
        const auto onsets = findOnsets (audio, 1.0e-4f, 2000, c);
        if (c == 0)
            for (auto i : onsets)
                ms.push_back (1000.0 * i / rate);
        else
            EXPECT_EQ (onsets.size(), ms.size()) << "both channels sound the same steps";
    }
    return ms;
}

// Gives an invalid tree when the state has no readable XML or no "mastertree", so callers should
// test isValid().
juce::ValueTree savedMasterTree (const juce::MemoryBlock& hostState)
{
    const auto blob = extractPluginBlob (PluginKind::vst3, hostState);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    if (xml != nullptr)
        if (auto* master = xml->getChildByName ("mastertree"))
            return juce::ValueTree::fromXml (*master);
    return {};
}

juce::ValueTree savedStepTree (const juce::MemoryBlock& hostState)
{
    // Asking an invalid tree for a child gives another invalid tree, so a failure in
    // savedMasterTree passes through here without a check.
    return savedMasterTree (hostState).getChildWithName ("stepmodetree");
}

// Takes the area's top-left pixel as the background and returns the colour farthest from it, by
// the summed differences of red, green and blue. Alpha is ignored, and on a tie the first pixel in
// reading order wins.
juce::Colour mostDistinct (const juce::Image& image, juce::Rectangle<int> area)
{
    const auto ground = image.getPixelAt (area.getX(), area.getY());
    juce::Colour best = ground;
    // Below any real distance, so the first pixel is taken even at distance 0. An area of one
    // colour returns that colour.
    int bestDistance = -1;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            const int d = std::abs (c.getRed() - ground.getRed()) + std::abs (c.getGreen() - ground.getGreen())
                          + std::abs (c.getBlue() - ground.getBlue());
            if (d > bestDistance)
            {
                bestDistance = d;
                best = c;
            }
        }
    return best;
}

} // namespace zhost
