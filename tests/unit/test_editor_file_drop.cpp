// Files dropped on the editor: which of them reach the current slicer unit.

#include "SampleImportFixture.h"

#include "gui/editor/Zelmo2AudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace test_editor_file_drop
{

namespace
{
    struct FileDrop : sampletest::Fixture
    {
        void SetUp() override
        {
            sampletest::Fixture::SetUp();
            editor.reset (dynamic_cast<Zelmo2AudioProcessorEditor*> (processor.createEditor()));
            ASSERT_NE (editor, nullptr);
        }

        void TearDown() override
        {
            editor.reset();
            sampletest::Fixture::TearDown();
        }

        /** A mono 8-bit WAV of the given length at 1 kHz (small files for long durations). */
        juce::File longWav (const juce::String& name, double seconds)
        {
            return makeFile (name, "wav", 1000.0, 1, (int) std::llround (seconds * 1000.0), 8, sampletest::clickTrain (250));
        }

        juce::String unitFile() { return unitTree (0)["E_0_fname"].toString(); }

        std::unique_ptr<Zelmo2AudioProcessorEditor> editor;
    };
}

TEST_F (FileDrop, LoadsTheFirstReadableFileOfUnderFiveMinutes)
{
    const auto shorter = longWav ("short.wav", 299.9);
    const auto other = longWav ("other.wav", 1.0);

    editor->filesDropped ({ shorter.getFullPathName(), other.getFullPathName() }, 0, 0);
    settle();
    EXPECT_EQ (unitFile(), shorter.getFullPathName()) << "only the first file is used";

    struct Case
    {
        const char* what;
        juce::File file;
    };
    const Case refused[] = {
        { "300 s", longWav ("long.wav", 300.0) },
        { "a preset extension in capitals is tried as audio", longWav ("x.ZLM2FREE", 1.0) },
        { "a folder", folder },
        { "a missing file", folder.getChildFile ("gone.wav") },
    };
    for (const auto& c : refused)
    {
        editor->filesDropped ({ c.file.getFullPathName() }, 0, 0);
        settle();
        EXPECT_EQ (unitFile(), shorter.getFullPathName()) << c.what;
    }
}

TEST_F (FileDrop, AFifoIsNotOpened)
{
    const auto fifo = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    // A reader that opens the FIFO waits in the open until a writer comes: this writer keeps
    // coming while the drop runs, tells that it found a reader, and so also lets the drop return.
    std::atomic<bool> dropped { false }, opened { false };
    std::thread writer (
        [&, path = fifo.getFullPathName()]
        {
            EXPECT_TRUE (testwait::pollUntil (
                [&]
                {
                    const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0)
                    {
                        opened = true;
                        ::close (fd);
                    }
                    return dropped.load();
                },
                "the drop to return"));
        });

    editor->filesDropped ({ fifo.getFullPathName() }, 0, 0);
    dropped = true;
    writer.join();

    EXPECT_FALSE (opened.load()) << "the drop opened the FIFO";
    EXPECT_TRUE (unitFile().isEmpty());
}

} // namespace test_editor_file_drop
