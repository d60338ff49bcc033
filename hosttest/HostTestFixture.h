#pragma once

// The fixture of the host tests: one loaded plug-in file per test parameter (VST3 or VST2),
// fresh instances made on the message thread, and a collector that reports a whole table of
// mismatches in one failure.

#include "HostSupport.h"
#include "HostTestConfig.h"

#include <gtest/gtest.h>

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

    PluginKind kind() const                { return GetParam(); }
    bool isVst3() const                    { return GetParam() == PluginKind::vst3; }
    const juce::File& file() const         { return HostTestConfig::get().fileFor (GetParam()); }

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
};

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

    void add (const juce::String& line)    { lines.push_back (line.toStdString()); }
    bool empty() const                      { return lines.empty(); }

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

} // namespace zhost
