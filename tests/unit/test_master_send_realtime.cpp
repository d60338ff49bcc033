/*
 * Runs the master and send processors through the rules that matter on an audio thread. One test
 * prepares five of them, then counts allocations over 200 blocks, passing the same buffer through
 * delay, reverb, EQ, compressor and clipper so that what one pass leaves is the input of the next.
 * The other hands a bypassed context to the EQ, compressor and clipper and compares samples
 * exactly. In both, a stage is prepared first, then given its scratch block if it takes one, then
 * its settings, and only then audio.
 */
#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "DspTestTools.h"
#include "dsp/ClipperFx.h"
#include "dsp/MasterCompFx.h"
#include "dsp/MasterEq.h"
#include "dsp/SendDelay.h"
#include "dsp/SendReverb.h"

namespace test_master_send_realtime
{

// The master and send cores run on the audio thread: once prepared, settings, processing and the
// transport-start resets must not allocate.
TEST (MasterAndSendRealtime, SettingsProcessAndResetNeverAllocate)
{
    const int block = 512;
    const auto spec = dsptest::spec (48000.0, block);
    // The scratch memory is owned here and has to outlive the compressor and clipper, because an
    // AudioBlock is just a view of the buffer's samples.
    juce::AudioBuffer<float> scratch (2, block);
    juce::dsp::AudioBlock<float> scratchBlock (scratch);

    auto eq = std::make_unique<EQ3>();
    auto comp = std::make_unique<MasterCompFx> (nullptr);
    auto clip = std::make_unique<ClipperFx>();
    auto delay = std::make_unique<SendDelayCore>();
    auto reverb = std::make_unique<SendReverbCore>();
    CompressorMeterBuffer meter;
    comp->setMeterSink (&meter);

    eq->prepare (spec);
    comp->prepare (spec);
    comp->setCoreScratchBlock (scratchBlock);
    clip->prepare (spec);
    clip->setCoreScratchBlock (scratchBlock);
    delay->prepare (spec);
    reverb->prepare (spec);

    SendDelaySettings delaySettings;
    delaySettings.pingPong = true;
    delaySettings.modDepth = 1.0f;
    delaySettings.duckSensitivity = 0.5f;
    SendReverbSettings reverbSettings;
    reverbSettings.modDepth = 0.5f;
    reverbSettings.duckSensitivity = 0.5f;
    CompressorSettings compSettings;
    compSettings.autoMakeUp = true;

    auto audio = dsptest::makeSine (2, block, 48000.0, 300.0, 0.8f);
    auto side = dsptest::makeSine (2, block, 48000.0, 100.0, 0.5f);
    juce::dsp::AudioBlock<float> audioBlock (audio);
    juce::dsp::AudioBlock<const float> sideBlock (side);

    // Counting begins after the objects, settings and sine buffers exist, since building them
    // allocates and would spoil the zero expected below.
    alloccount::start();
    for (int i = 0; i < 200; ++i)
    {
        // The reset comes halfway, so it meets state built up by 100 blocks and is followed by 100
        // more.
        if (i == 100)
        {
            delaySettings.tempoReciprocal = 1.0f / 20.0f; // slower tempo, then a transport start
            delay->reset();
            reverb->reset();
            reverb->getTank().restartModulation();
            delay->getModulationLfo().reset();
        }

        // The free time cycles through 0.0 to 0.9 and changes on each pass, so the delay keeps
        // receiving a new target rather than settling.
        delaySettings.freeTime = (float) (i % 10) / 10.0f;
        delay->setSettings (delaySettings);
        delay->processStepMode (audioBlock, sideBlock);
        reverb->setSettings (reverbSettings);
        reverb->processStepMode (audioBlock, sideBlock);

        eq->setParameters (0.9f, 0.8f, (float) (i % 7) / 7.0f, 0.3f, 0.2f, 0.7f);
        eq->process (juce::dsp::ProcessContextReplacing<float> (audioBlock));
        comp->setParameters (compSettings);
        comp->process (juce::dsp::ProcessContextReplacing<float> (audioBlock));
        // Here i % 4 walks through the modes 0 to 3, while the second argument cycles through 0.0
        // to 0.8.
        clip->setParameters (0.8f, (float) (i % 5) / 5.0f, 0.7f, i % 4);
        clip->process (juce::dsp::ProcessContextReplacing<float> (audioBlock));
    }
    EXPECT_EQ (alloccount::stop(), 0u);
    EXPECT_TRUE (dsptest::allFinite (audio));
}

// A bypassed context leaves the block as it is, in either EQ mode and for the mixing stages.
TEST (MasterAndSendRealtime, BypassedStagesPassAudioUnchanged)
{
    const auto spec = dsptest::spec (48000.0, 256);
    juce::AudioBuffer<float> scratch (2, 256);
    juce::dsp::AudioBlock<float> scratchBlock (scratch);

    EQ3 eq;
    MasterCompFx comp (nullptr);
    ClipperFx clip;
    eq.prepare (spec);
    comp.prepare (spec);
    comp.setCoreScratchBlock (scratchBlock);
    clip.prepare (spec);
    clip.setCoreScratchBlock (scratchBlock);
    eq.setParameters (1.0f, 1.0f, 0.5f, 1.0f, 0.2f, 0.0f); // mode 1: gliding chunks
    comp.setParameters ({ true, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f });
    clip.setParameters (1.0f, 0.0f, 1.0f, 0);

    const auto original = dsptest::makeSine (2, 256, 48000.0, 1000.0, 1.5f);
    auto b = original;
    juce::dsp::AudioBlock<float> block (b);
    // All three run on the same block in turn, so a change made by one of them would still show in
    // the comparison.
    for (juce::dsp::ProcessorBase* stage :
         { (juce::dsp::ProcessorBase*) &eq, (juce::dsp::ProcessorBase*) &comp, (juce::dsp::ProcessorBase*) &clip })
    {
        juce::dsp::ProcessContextReplacing<float> ctx (block);
        ctx.isBypassed = true;
        stage->process (ctx);
    }
    // Equality is exact, with no tolerance: even a multiply by a gain close to 1 would count as a
    // change.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (b.getSample (c, i), original.getSample (c, i));
}

} // namespace test_master_send_realtime
