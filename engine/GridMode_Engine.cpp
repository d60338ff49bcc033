/*
 * Sets up the grid mode's sequencer, sampler and send effects, and turns a track's stored settings
 * into a request for part of a sample slot. Preparing passes the spec down and ends in a reset.
 * For a track's sound, the state tree must be attached first, since updateTrackSounds() finds the
 * settings there and hands slot and range to the sampler.
 */
#include "engine/GridMode_Engine.h"

#include "model/TreeRead.h"

#include <cmath>

GridSeq_Engine::GridSeq_Engine (MasterData* d) : chainer (d, false)
{
    random.setSeedRandomly();
}

void GridSeq_Engine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    // The floor of 1000 Hz keeps the 5 ms ramp from shrinking to no samples at a zero rate; 44100
    // Hz gives 220.
    const auto rate = (float) juce::jmax (spec.sampleRate, 1000.0);
    ramp.setSampleRate (rate, (int) std::floor (rate * 0.005f));
    ramp.phase = 0.0f;
    ramp.increment = ramp.targetIncrement;
    phaseBlock.setSize (1, (int) juce::jmax (1u, spec.maximumBlockSize));
    reset();
}

void GridSeq_Engine::reset()
{
    chainer.reset();
    position = -1;
    subPosition = 0;
    phaseBlock.clear();
    ramp.restart();
    clockValues.fill (0);
    fresh = true;
}

//==================================================================================================
GridMode_Engine::GridMode_Engine (MasterData& d) : sampler (d), sequencer (&d), sendDelay (&d, false), sendReverb (&d, false) {}

void GridMode_Engine::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    sequencer.prepare (spec);
    sampler.prepare (spec);
    insertScratch.setSize (2, (int) juce::jmax (1u, spec.maximumBlockSize));
    // An AudioBlock only points into the buffer, so it is handed over after the resize; any later
    // resize needs this call again.
    sampler.setInsertBlocks (juce::dsp::AudioBlock<float> (insertScratch));
    sendDelay.prepare (spec);
    sendReverb.prepare (spec);
    reset();
}

void GridMode_Engine::reset()
{
    sequencer.reset();
    sendDelay.reset();
    sendReverb.reset();
}

void GridMode_Engine::attachState (juce::ValueTree newRoot)
{
    // A ValueTree is a handle to shared data, so later edits of the settings are seen without
    // attaching again.
    root = newRoot;
    cachedMaster.referTo (root, "mastertree", nullptr);
    sampler.attachState (root);
}

void GridMode_Engine::setSampleSlots (const SlotViews& slots)
{
    sampler.setSampleSlots (slots);
}

void GridMode_Engine::setSampleSlot (int index, juce::dsp::AudioBlock<float> view)
{
    sampler.setSampleSlot (index, view);
}

void GridMode_Engine::updateTrackSounds (int track)
{
    if (! juce::isPositiveAndBelow (track, numTracks))
        return;

    // A missing child yields an invalid tree whose own lookups are invalid too, so one check
    // covers the whole path. Nodes count from 1 and property names from A: track 0 reads
    // "trktree1" and "D_A_".
    const auto node =
        root.getChildWithName ("gridtree").getChildWithName ("gridtrksettingtree").getChildWithName ("trktree" + juce::String (track + 1));
    if (! node.isValid())
        return;

    const auto prefix = juce::String ("D_") + juce::String::charToString ((juce::juce_wchar) ('A' + track)) + "_";
    // Stored numbers: NaN and infinities read as the defaults, which play nothing.
    const int slot = TreeRead::varInt (node, prefix + "slu", -1);
    const double p1 = TreeRead::varNumber (node, prefix + "slp1", -1.0);
    const double p2 = TreeRead::varNumber (node, prefix + "slp2", -1.0);
    // The defaults of -1 make a missing value end here too, leaving the sound as it was. Points
    // stored as 0.75 and 0.25 pass and are sorted to 0.25..0.75 below.
    if (slot < 0 || p1 < 0.0 || p2 < 0.0)
        return;

    // The points are fractions of the slot's length: limited to 0..1, so that a stored value
    // above 1 can never read past the slot.
    sampler.updateTrackSound (track, slot, juce::jlimit (0.0, 1.0, juce::jmin (p1, p2)), juce::jlimit (0.0, 1.0, juce::jmax (p1, p2)));
}
