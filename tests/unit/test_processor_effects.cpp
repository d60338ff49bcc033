/*
 * Renders a tone pattern through whole processors and judges the output by measured level and
 * sample bounds, with no stored reference audio. The first two tests go through one render helper
 * that builds a new processor per call, so no tail or setting carries over, and they compare RMS
 * levels between renders. The last test drives the block loop itself, because parameters and tempo
 * have to change between blocks, and checks every output sample.
 */
#include "tests/unit/PlayingProcessorRig.h"

#include <gtest/gtest.h>

namespace test_processor_effects
{

using namespace playrig;

namespace
{
    // Mean is taken over the samples from `from` onwards. The divisor is held at 1 or more, so an
    // empty vector gives 0 instead of dividing zero by zero.
    double rms (const std::vector<float>& x, size_t from = 0)
    {
        double sum = 0.0;
        for (size_t i = from; i < x.size(); ++i)
            sum += (double) x[i] * x[i];
        return std::sqrt (sum / (double) juce::jmax ((size_t) 1, x.size() - from));
    }

    /** Renders two seconds of the pattern with the given parameters set (real values). */
    std::vector<float> renderWith (const std::vector<std::pair<const char*, float>>& parameters, bool sends = false)
    {
        Zelmo2AudioProcessor p;
        p.prepareToPlay (48000.0, 512);
        p.stageSampleHandover (0, toneSlot (48000));
        programEveryStep (p, 0.03f);
        if (sends)
        {
            // The send amounts are written straight into the record for track 0, pattern 0, not
            // through the parameter table.
            auto& record = p.masterData.stepData.stepSampler.record (0, 0);
            record.sendDelay = 1.0f;
            record.sendReverb = 1.0f;
        }
        for (const auto& [id, value] : parameters)
        {
            const auto index = p.parameterTable.indexOf (id);
            // A fatal ASSERT needs a function returning void, so this one can only record the
            // failure; the streamed id tells which key was not found.
            EXPECT_GE (index, 0) << id;
            p.setParameterValue (index, value);
        }

        ScriptedPlayHead head;
        return renderPlaying (p, head, 512, 2);
    }
}

TEST (ProcessorEffects, EachMasterStageChangesTheOutputOnlyWhenSwitchedOn)
{
    const auto dry = renderWith ({});
    const auto dryLevel = rms (dry);
    // Guards the divisions below: a silent dry render would make each ratio meaningless.
    ASSERT_GT (dryLevel, 0.01);

    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, float>> parameters;
        double minRatio, maxRatio;
    };
    // Bounds are wet RMS over dry RMS. A flat 12 dB boost is a factor of about 3.98 and a 12 dB
    // cut about 0.25, both well inside their wide ranges. The first row allows only 0.1 % of
    // change, since its stage stays off.
    const Case cases[] = {
        { "EQ settings while the EQ is off", { { "I_A_b", 1.0f }, { "I_A_c", 1.0f }, { "I_A_d", 1.0f } }, 0.999, 1.001 },
        { "EQ on, all bands +12 dB", { { "I_A_a", 1.0f }, { "I_A_b", 1.0f }, { "I_A_c", 1.0f }, { "I_A_d", 1.0f } }, 1.5, 10.0 },
        { "EQ on, all bands -12 dB", { { "I_A_a", 1.0f }, { "I_A_b", 0.0f }, { "I_A_c", 0.0f }, { "I_A_d", 0.0f } }, 0.05, 0.6 },
        { "compressor on, low threshold", { { "I_B_a", 1.0f }, { "I_B_b", 0.3f } }, 0.05, 0.9 },
        { "clipper on, full drive", { { "I_C_a", 1.0f }, { "I_C_c", 1.0f } }, 1.05, 20.0 },
        { "master volume at half", { { "Z_d", 0.5f } }, 0.45, 0.55 },
    };

    for (const auto& c : cases)
    {
        const auto wet = renderWith (c.parameters);
        const auto ratio = rms (wet) / dryLevel;
        EXPECT_GE (ratio, c.minRatio) << c.what;
        EXPECT_LE (ratio, c.maxRatio) << c.what;
        for (auto v : wet)
            ASSERT_TRUE (std::isfinite (v) && std::abs (v) <= 20.0f) << c.what;
    }
}

TEST (ProcessorEffects, SendsAddTailsThatTheirParametersShape)
{
    // Short notes leave silence between steps; the sends fill it.
    const auto dry = renderWith ({}, false);
    const auto sent = renderWith ({ { "F_C_i", 0.8f }, { "F_D_i", 1.0f } }, true);
    EXPECT_GT (rms (sent), rms (dry) * 1.05);

    // The sends stay on here, so the two parameters are the only difference from `sent`.
    const auto noFeedback = renderWith ({ { "F_C_i", 0.0f }, { "F_D_i", 0.0f } }, true);
    EXPECT_GT (rms (sent), rms (noFeedback));
}

TEST (ProcessorEffects, RandomAutomationOfEveryParameterStaysFiniteAndClipped)
{
    struct Case
    {
        double rate;
        int block;
    };
    // Each rate runs for three seconds, so the block count varies widely: 66150 blocks of 1 sample
    // at 22050 Hz, but 71 blocks of 8192 at 192000 Hz.
    const Case cases[] = { { 22050.0, 1 }, { 44100.0, 333 }, { 96000.0, 4096 }, { 192000.0, 8192 } };

    for (const auto& c : cases)
    {
        Zelmo2AudioProcessor p;
        p.prepareToPlay (c.rate, c.block);
        p.stageSampleHandover (0, toneSlot ((int) c.rate / 2));
        programEveryStep (p, 0.2f);
        auto& record = p.masterData.stepData.stepSampler.record (0, 0);
        record.sendDelay = record.sendReverb = 1.0f;
        record.unitFx.tiltOn = record.unitFx.compOn = record.unitFx.lofiOn = record.unitFx.driveOn = true;

        ScriptedPlayHead head;
        head.sampleRate = c.rate;
        head.playing = true;
        p.setPlayHead (&head);

        // The fixed seed repeats the same sequence of moves, so a failing block number can be
        // reproduced.
        juce::Random random (1234);
        juce::AudioBuffer<float> buffer (2, c.block);
        juce::MidiBuffer midi;
        const auto total = (juce::int64) (c.rate * 3.0);
        int blocks = 0;
        for (head.samplePosition = 0; head.samplePosition < total; head.samplePosition += c.block, ++blocks)
        {
            // A few parameters move every block, and the tempo now and then.
            for (int k = 0; k < 3; ++k)
            {
                auto* param = p.getParameters()[random.nextInt (ParameterTable::numParameters)];
                // This call takes a normalised value from 0 to 1, unlike setParameterValue above,
                // which gets real values.
                param->setValueNotifyingHost (random.nextFloat());
            }
            // Block 0 also matches, so each run starts on a random tempo from 5 up to just under
            // 999 BPM. With 398 blocks at 44100 Hz it is drawn five times.
            if (blocks % 97 == 0)
                head.bpm = 5.0 + random.nextDouble() * 994.0;

            // The buffer is reused, so without clearing, the previous output would come back as
            // input.
            buffer.clear();
            p.processBlock (buffer, midi);
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < c.block; ++i)
                {
                    const auto v = buffer.getSample (ch, i);
                    ASSERT_TRUE (std::isfinite (v) && std::abs (v) <= 20.0f)
                        << c.rate << " Hz, blocks of " << c.block << ", block " << blocks;
                }
        }
        // `head` is declared after `p` and is destroyed first; detaching it keeps the processor
        // from holding a dangling pointer during its own destruction.
        p.setPlayHead (nullptr);
    }
}

} // namespace test_processor_effects
