#pragma once

// The set-up every editor case shares: skipped without a VST3 file or an X display; a fresh HOME
// (and so a settings file of its own) for each case, put back and deleted at its end; one plug-in
// loader for the run; screenshots kept for a person to look at.

#include "EditorSession.h"
#include "HostTestConfig.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace zhost
{

class EditorCase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (HostTestConfig::get().vst3File == juce::File())
            GTEST_SKIP() << "no VST3 file given";
        if (std::getenv ("DISPLAY") == nullptr || ! EditorSession::prepareDisplay())
            GTEST_SKIP() << "no X display: scripts/test.sh starts one for these cases";

        previousHome = std::getenv ("HOME");
        home = juce::File::createTempFile ("zelmo2-home");
        ASSERT_TRUE (home.createDirectory());
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        session.reset();
        if (home != juce::File())
        {
            ::setenv ("HOME", previousHome.toRawUTF8(), 1);
            home.deleteRecursively();
        }
    }

    /** Keeps a screenshot for a person to look at: $ZELMO_EDITOR_SHOTS or the temp folder. */
    void keepScreenshot (const juce::String& name)
    {
        const auto* dir = std::getenv ("ZELMO_EDITOR_SHOTS");
        const auto folder = dir != nullptr ? juce::File (dir)
                                           : juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("zelmo2-editor-shots");
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat().writeImageToStream (session->screenshot(), out);
    }

    static PluginLoader& loader()
    {
        static PluginLoader instance;
        return instance;
    }

    juce::String previousHome;
    juce::File home;
    std::unique_ptr<EditorSession> session;
};

} // namespace zhost
