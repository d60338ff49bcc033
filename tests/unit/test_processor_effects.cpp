#include "tests/unit/PlayingProcessorRig.h"

#include <gtest/gtest.h>

using namespace playrig;

namespace
{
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
            auto& record = p.masterData.stepData.stepSampler.record (0, 0);
            record.sendDelay = 1.0f;
            record.sendReverb = 1.0f;
        }
        for (const auto& [id, value] : parameters)
        {
            const auto index = p.parameterTable.indexOf (id);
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
    ASSERT_GT (dryLevel, 0.01);

    struct Case { const char* what; std::vector<std::pair<const char*, float>> parameters; double minRatio, maxRatio; };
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

    const auto noFeedback = renderWith ({ { "F_C_i", 0.0f }, { "F_D_i", 0.0f } }, true);
    EXPECT_GT (rms (sent), rms (noFeedback));
}
