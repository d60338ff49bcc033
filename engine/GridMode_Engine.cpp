#include "engine/GridMode_Engine.h"

GridMode_Engine::GridMode_Engine (MasterData& d)
    : data (d), sendDelay (&d, false), sendReverb (&d, false)
{
}

void GridMode_Engine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    {
        // The track sounds' length limit reads the rate on the message thread.
        const std::lock_guard<std::mutex> guard (lock);
        spec = newSpec;
    }
    sendDelay.prepare (spec);
    sendReverb.prepare (spec);
    reset();
}

void GridMode_Engine::reset()
{
    sendDelay.reset();
    sendReverb.reset();
}

void GridMode_Engine::attachState (juce::ValueTree newRoot)
{
    root = newRoot;
    cachedMaster.referTo (root, "mastertree", nullptr);
}

void GridMode_Engine::setSampleSlots (const SlotViews& slots)
{
    const std::lock_guard<std::mutex> guard (lock);
    slotViews = slots;
}

void GridMode_Engine::setSampleSlot (int index, juce::dsp::AudioBlock<float> view)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (juce::isPositiveAndBelow (index, numSlots))
        slotViews[(size_t) index] = view;
}

void GridMode_Engine::updateTrackSounds (int track)
{
    if (! juce::isPositiveAndBelow (track, numTracks))
        return;

    const auto node = root.getChildWithName ("gridtree").getChildWithName ("gridtrksettingtree")
                          .getChildWithName ("trktree" + juce::String (track + 1));
    if (! node.isValid())
        return;

    const auto prefix = juce::String ("D_") + juce::String::charToString ((juce::juce_wchar) ('A' + track)) + "_";
    const int slot = node.getProperty (prefix + "slu", -1);
    const double p1 = node.getProperty (prefix + "slp1", -1.0);
    const double p2 = node.getProperty (prefix + "slp2", -1.0);
    if (slot < 0 || p1 < 0.0 || p2 < 0.0)
        return;

    // The points are fractions of the slot's length: limited to 0..1, so that a stored value
    // above 1 can never read past the slot.
    updateTrackSound (track, slot, juce::jlimit (0.0, 1.0, juce::jmin (p1, p2)), juce::jlimit (0.0, 1.0, juce::jmax (p1, p2)));
}

void GridMode_Engine::updateTrackSound (int track, int slot, double start, double end)
{
    if (! juce::isPositiveAndBelow (track, numTracks) || ! juce::isPositiveAndBelow (slot, numSlots))
        return;

    const std::lock_guard<std::mutex> guard (lock);
    const auto& view = slotViews[(size_t) slot];
    const auto n = (int) view.getNumSamples();
    const auto channels = (int) juce::jmin ((size_t) 2, view.getNumChannels());
    start = juce::jlimit (0.0, 1.0, start);
    end = juce::jlimit (0.0, 1.0, end);
    if (n <= 0 || channels <= 0 || end == start)
        return;

    const auto first = juce::jlimit (0, n, (int) (start * n));
    const auto last = juce::jlimit (first, n, (int) ((start + std::abs (end - start)) * n));
    const auto limit = (int) (maxSoundSeconds * (spec.sampleRate > 0.0 ? spec.sampleRate : 44100.0));
    const auto length = juce::jmin (last - first, limit);
    if (length <= 0)
        return;

    auto& sound = trackSounds[(size_t) track];
    sound.setSize (2, length, false, false, false);
    for (int c = 0; c < 2; ++c)
        sound.copyFrom (c, 0, view.getChannelPointer ((size_t) juce::jmin (c, channels - 1)) + first, length);
}

int GridMode_Engine::getTrackSoundLength (int track)
{
    const std::lock_guard<std::mutex> guard (lock);
    return juce::isPositiveAndBelow (track, numTracks) ? trackSounds[(size_t) track].getNumSamples() : 0;
}

float GridMode_Engine::getTrackSoundSample (int track, int channel, int index)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (! juce::isPositiveAndBelow (track, numTracks))
        return 0.0f;
    const auto& s = trackSounds[(size_t) track];
    return juce::isPositiveAndBelow (channel, s.getNumChannels()) && juce::isPositiveAndBelow (index, s.getNumSamples())
               ? s.getSample (channel, index) : 0.0f;
}
