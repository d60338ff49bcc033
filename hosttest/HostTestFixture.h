#pragma once

// The fixture of the host tests: one loaded plug-in file per test parameter (VST3 or VST2),
// fresh instances made on the message thread (bare, or playing a restored pattern), and a collector that reports a whole table of
// mismatches in one failure.

#include "HostSupport.h"
#include "HostTestConfig.h"
#include "PatternState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace zhost
{

class HostedPluginTest : public ::testing::TestWithParam<PluginKind>
{
protected:
    void SetUp() override
    {
        if (file() == juce::File())
            GTEST_SKIP() << "no " << kindName (GetParam()) << " file given on the command line";
    }

    PluginKind kind() const { return GetParam(); }
    bool isVst3() const { return GetParam() == PluginKind::vst3; }
    const juce::File& file() const { return HostTestConfig::get().fileFor (GetParam()); }

    static PluginLoader& loader()
    {
        static PluginLoader instance;
        return instance;
    }

    /** The description the format's scan gives; fails the test if the file does not scan. */
    juce::PluginDescription describe()
    {
        juce::PluginDescription description;
        const auto result = loader().describe (file(), description);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        return description;
    }

    /** A fresh instance; nullptr (with a test failure) if it does not load. */
    std::unique_ptr<juce::AudioPluginInstance> makeInstance (double rate = 48000.0, int blockSize = 512)
    {
        juce::PluginDescription description;
        const auto result = loader().describe (file(), description);

        if (result.failed())
        {
            ADD_FAILURE() << result.getErrorMessage();
            return {};
        }

        juce::String error;
        auto instance = loader().create (description, rate, blockSize, error);
        EXPECT_NE (instance, nullptr) << "cannot create " << kindName (kind()) << " instance: " << error;
        return instance;
    }

    static void prepare (juce::AudioPluginInstance& plugin, double rate, int blockSize)
    {
        plugin.setRateAndBufferSizeDetails (rate, blockSize);
        plugin.prepareToPlay (rate, blockSize);
    }

    /** A fresh instance with `spec` restored (`editStepTree` applied to its step tree; before the
        prepare when `stateBeforePrepare`), once it sounds at `bpm`, started afresh and warmed up
        (600 ms rendered with the transport stopped); nullptr when it does not load. */
    std::unique_ptr<juce::AudioPluginInstance> loadPattern (const PatternSpec& spec, double rate, int blockSize,
                                                            bool stateBeforePrepare = false,
                                                            const std::function<void (juce::XmlElement&)>& editStepTree = {},
                                                            double bpm = 120.0)
    {
        auto plugin = makeInstance (rate, blockSize);
        if (plugin == nullptr)
            return {};

        const auto hostState = getState (*plugin);
        juce::String error;
        auto blob = makePatternBlob (extractPluginBlob (kind(), hostState), spec, error);
        EXPECT_FALSE (blob.isEmpty()) << error;

        if (editStepTree)
            blob = withStepTreeEdit (blob, editStepTree);

        if (! stateBeforePrepare)
            prepare (*plugin, rate, blockSize);

        setState (*plugin, wrapPluginBlob (kind(), blob, hostState));

        if (stateBeforePrepare)
            prepare (*plugin, rate, blockSize);

        EXPECT_TRUE (waitUntilRestoredStatePlays (*plugin, rate, blockSize, bpm));
        return plugin;
    }
};

/** Runs the message loop for 400 ms after a restore, so that the plug-in's deferred restore jobs
    (its timers reload the samples and the step data) get their time before a check that the
    restore left the state as given. A host cannot see those jobs end when the state holds no
    sample (a state with a pattern that sounds is waited for with waitUntilRestoredStatePlays
    instead), so this is the host tests' one fixed wait: the state reads back at once, and a job
    that a busy machine runs late can only let a fault pass unseen, never fail a sound plug-in. */
inline void letRestoreJobsRun()
{
    pumpMessages (400);
}

/** Lets GoogleTest name the format in its messages. */
inline void PrintTo (PluginKind kind, std::ostream* os)
{
    *os << kindName (kind);
}

inline std::string printKind (const ::testing::TestParamInfo<PluginKind>& info)
{
    return kindName (info.param);
}

/** Collects mismatches of a table check so that one failure lists all of them. */
struct MismatchList
{
    std::vector<std::string> lines;

    void add (const juce::String& line) { lines.push_back (line.toStdString()); }
    bool empty() const { return lines.empty(); }

    std::string report() const
    {
        std::string text = std::to_string (lines.size()) + " mismatch(es):\n";

        for (auto& l : lines)
            text += "  " + l + "\n";

        return text;
    }
};

inline juce::String quoted (const juce::String& s)
{
    return "\"" + s + "\"";
}

/** Left RMS over right RMS in dB: 0 for a centred signal, large and positive when the right side
    is (nearly) silent, large and negative when the left one is. */
inline double balanceDb (const juce::AudioBuffer<float>& audio)
{
    const auto left = measure (audio, 0).rms, right = measure (audio, 1).rms;
    return 20.0 * std::log10 (juce::jmax (left, 1.0e-15) / juce::jmax (right, 1.0e-15));
}

/** The largest difference between two renders, over both channels. */
inline double maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    double m = 0.0;

    for (int ch = 0; ch < juce::jmin (a.getNumChannels(), b.getNumChannels()); ++ch)
        for (int i = 0; i < juce::jmin (a.getNumSamples(), b.getNumSamples()); ++i)
            m = juce::jmax (m, (double) std::abs (a.getSample (ch, i) - b.getSample (ch, i)));

    return m;
}

/** Both output channels sound, at the same level within `toleranceDb`, as a slice in the centre
    of the stereo field plays: fails when either side is silent. */
inline void expectCentred (const juce::AudioBuffer<float>& audio, double toleranceDb = 0.05)
{
    EXPECT_GT (measure (audio, 0).peak, 1.0e-3f) << "the left channel is silent";
    EXPECT_GT (measure (audio, 1).peak, 1.0e-3f) << "the right channel is silent";
    EXPECT_NEAR (balanceDb (audio), 0.0, toleranceDb) << "left against right, dB";
}

} // namespace zhost
