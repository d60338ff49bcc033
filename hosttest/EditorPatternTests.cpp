// The clock bar and the pattern strip in a real window at 100 %, as a person uses them and a host
// sees and hears them: the clock type buttons and their parameter, bank and slot clicks that
// switch the edited and played pattern (heard in a render at 120 BPM), the slot menu's Copy and
// Paste, and the chainer's cells with their popup and the mark on the chain step that plays.

#include "EditorWindowFixture.h"
#include "PatternState.h"

#include <gtest/gtest.h>

namespace zhost
{
namespace pattern_editor_window
{
    // Design coordinates: the step page's origin in the editor, the strips in the page.
    constexpr float pageX = 231.0f, pageY = 144.0f;
    constexpr float stripX = pageX + 6.0f, stripY = pageY + 6.0f, stripMid = stripY + 10.0f;
    constexpr float clockX = pageX + 6.0f, clockY = pageY + 613.0f - 238.0f;
    constexpr double rate = 48000.0, bpm = 120.0;

    static float bankCentre (int b)
    {
        return stripX + 57.0f + 3.0f + 19.0f * (float) b + 9.5f;
    }
    static float slotCentre (int s)
    {
        return stripX + 141.0f + 4.0f + 20.0f * (float) s + 10.0f;
    }
    static float cellLeft (int i)
    {
        return stripX + 525.0f + 31.0f * (float) i;
    }
    /** The N, T and D buttons: 15 wide from 2 px into the 50 px selector at bar (162, 12). */
    static float clockTypeLeft (int i)
    {
        return clockX + 162.0f + 2.0f + 15.0f * (float) i;
    }
    constexpr float clockTypeTop = clockY + 13.0f;

    static juce::XmlElement* findElement (juce::XmlElement& xml, const juce::String& tag)
    {
        if (xml.hasTagName (tag))
            return &xml;
        for (auto* child : xml.getChildIterator())
            if (auto* found = findElement (*child, tag))
                return found;
        return nullptr;
    }

    /** The plug-in's state with a sample of 16 slices on unit 1, pattern 0's step switches from
        `maskA` and a stored pattern `other` that plays the same slices with the switches of `maskB`. */
    static juce::MemoryBlock twoPatternState (const juce::MemoryBlock& hostState, const juce::File& sample, const char* maskA,
                                              const char* maskB, int other)
    {
        PatternSpec spec;
        spec.sample = sample;
        spec.numSlices = 16;
        juce::String error;
        EXPECT_TRUE (spec.setSteps (maskB));
        const auto blobB = makePatternBlob (extractPluginBlob (PluginKind::vst3, hostState), spec, error);
        EXPECT_TRUE (spec.setSteps (maskA));
        const auto blobA = makePatternBlob (extractPluginBlob (PluginKind::vst3, hostState), spec, error);
        auto xmlA = juce::AudioProcessor::getXmlFromBinary (blobA.getData(), (int) blobA.getSize());
        auto xmlB = juce::AudioProcessor::getXmlFromBinary (blobB.getData(), (int) blobB.getSize());
        if (xmlA == nullptr || xmlB == nullptr)
            return {};
        auto* stepsA = findElement (*xmlA, "stepmodetree");
        auto* stepsB = findElement (*xmlB, "stepmodetree");
        if (stepsA == nullptr || stepsB == nullptr)
            return {};
        auto* stored = stepsA->createNewChildElement ("ptrn" + juce::String (other));
        for (int i = 0; i < stepsB->getNumAttributes(); ++i)
            stored->setAttribute (stepsB->getAttributeName (i), stepsB->getAttributeValue (i));
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (*xmlA, blob);
        return wrapPluginBlob (PluginKind::vst3, blob, hostState);
    }

    /** Which of the 16 steps sound, from onset times of a 2 s bar (step n starts at n x 125 ms). */
    static juce::String soundingSteps (const std::vector<double>& onsetsMs)
    {
        juce::String mask ("0000000000000000");
        for (auto t : onsetsMs)
        {
            const int step = (int) std::round (t / 125.0);
            if (step >= 0 && step < 16 && std::abs (t - 125.0 * step) < 3.0)
                mask = mask.replaceSection (step, 1, "1");
        }
        return mask;
    }

    class PatternEditorWindow : public EditorWindowAt100
    {
    protected:
        /** Opens the editor on a state where pattern 0 and pattern `other` switch different steps,
            past the start-up hold. */
        EditorSession& openWithTwoPatterns (const char* maskA, const char* maskB, int other, bool running = false)
        {
            auto& s = openSettled (running);
            const auto sample = home.getChildFile ("bursts.wav");
            EXPECT_TRUE (writeBurstSample (sample, rate, 16, 0.25, 0.04).wasOk());
            const auto state = twoPatternState (s.state(), sample, maskA, maskB, other);
            EXPECT_FALSE (state.isEmpty());
            s.restoreState (state);
            EXPECT_TRUE (until ([this] { return firstSlotShowsAWaveform(); }, "the step slots to show the restored sample"));
            EXPECT_TRUE (showsAStillPicture (running));
            return s;
        }

        juce::Colour slotWave (int k)
        {
            return mostDistinct (session->screenshot(),
                                 { (int) (pageX + 115.0f + 58.0f * (float) k) + 3, (int) (pageY + 62.0f) + 3, 51, 27 });
        }
    };

    TEST_F (PatternEditorWindow, ClockTypeButtonsSetAndFollowTheirParameter)
    {
        auto& s = open();
        keepScreenshot ("pattern-strip-fresh");

        // The rows at design coordinates: bank "A" and slot "1" lit, the others dark; Mono on.
        EXPECT_TRUE (showsColour (bankCentre (0) - 7.0f, stripY + 3.0f, 0xffbbbbbb, 8)) << "bank A on";
        EXPECT_TRUE (showsColour (bankCentre (1) - 7.0f, stripY + 3.0f, 0xff212223, 8)) << "bank B off";
        EXPECT_TRUE (showsColour (slotCentre (0) - 7.0f, stripY + 3.0f, 0xffbbbbbb, 8)) << "slot 1 on";
        EXPECT_TRUE (showsColour (slotCentre (7) - 7.0f, stripY + 3.0f, 0xff212223, 8)) << "slot 8 off";
        EXPECT_TRUE (showsColour (clockX + 4.0f, clockY + 30.0f, 0xff2d2e2f, 3)) << "the clock bar's panel";
        EXPECT_EQ (s.parameter ("B_C_A_Q_f"), 1.0f);

        s.click (clockTypeLeft (1) + 7.0f, clockTypeTop + 9.0f);
        EXPECT_TRUE (until ([&s] { return s.parameter ("B_Z_d") == 1.0f; }, "the click to set Triplet"));
        s.movePointer (900.0f, 700.0f); // no hover glow on the buttons probed below
        EXPECT_TRUE (showsColour (clockTypeLeft (1) + 2.0f, clockTypeTop + 3.0f, 0xffbbbbbb, 8)) << "T lit";
        EXPECT_TRUE (showsAStillPicture());
        const auto dark = s.probe (clockTypeLeft (2) + 2.0f, clockTypeTop + 3.0f);
        EXPECT_FALSE (near (dark, 0xffbbbbbb, 40)) << "D dark";

        s.setParameter ("B_Z_d", 2.0f);
        EXPECT_TRUE (showsColour (clockTypeLeft (2) + 2.0f, clockTypeTop + 3.0f, 0xffbbbbbb, 8)) << "D lit";
        EXPECT_TRUE (showsColour (clockTypeLeft (1) + 2.0f, clockTypeTop + 3.0f, dark.getARGB(), 4)) << "T dark";
        EXPECT_EQ (s.parameter ("B_Z_d"), 2.0f);
    }

    TEST_F (PatternEditorWindow, BankAndSlotClicksSwitchWhatTheSlotsShowAndTheRenderPlays)
    {
        auto& s = openWithTwoPatterns ("1111111111111111", "1010101010101010", 10);
        EXPECT_EQ (soundingSteps (renderedOnsetsMs (loader(), s.state(), rate, bpm)), "1111111111111111");

        s.click (bankCentre (1), stripMid);
        s.click (slotCentre (2), stripMid);
        EXPECT_TRUE (
            until ([&s] { return s.parameter ("W_k") == 1.0f && s.parameter ("W_l") == 2.0f; }, "the clicks to select bank B, slot 3"));
        EXPECT_TRUE (until ([this] { return near (slotWave (1), 0xff404040, 3); }, "the slots to show pattern 10"))
            << "step 2 of pattern 10 off";
        EXPECT_TRUE (near (slotWave (0), 0xff7fd1ef, 3)) << "step 1 of pattern 10 on";
        keepScreenshot ("pattern-strip-b3");
        EXPECT_EQ (soundingSteps (renderedOnsetsMs (loader(), s.state(), rate, bpm)), "1010101010101010");

        // Automation of the slot lights its button without a click.
        s.movePointer (900.0f, 700.0f);
        s.setParameter ("W_l", 5.0f);
        EXPECT_TRUE (showsColour (slotCentre (5) - 7.0f, stripY + 3.0f, 0xffbbbbbb, 8)) << "slot 6 on";
        EXPECT_TRUE (showsColour (slotCentre (2) - 7.0f, stripY + 3.0f, 0xff212223, 8)) << "slot 3 off";
    }

    TEST_F (PatternEditorWindow, CopyFromOneBankPastesIntoAnother)
    {
        // Pattern 19 (bank C, slot 4) switches every other step.
        auto& s = openWithTwoPatterns ("1111111111111111", "1010101010101010", 19);
        auto chooseFromMenu = [this, &s] (float x, int item)
        {
            s.movePointer (x, stripMid);
            s.pointerButton (3, true);
            s.pointerButton (3, false);
            EXPECT_TRUE (showsAStillPicture()); // the menu is open
            // The menu opens under the button: items of about 33 px (editor width x 0.026).
            s.click (x + 20.0f, stripMid + 10.0f + 33.0f * ((float) item - 0.5f));
            EXPECT_TRUE (showsAStillPicture()); // and closed
        };

        s.click (bankCentre (2), stripMid);
        EXPECT_TRUE (until ([&s] { return s.parameter ("W_k") == 2.0f; }, "the click to select bank C"));
        chooseFromMenu (slotCentre (3), 1); // Copy
        EXPECT_EQ (s.parameter ("W_l"), 0.0f) << "a right click selects no slot";
        s.click (bankCentre (0), stripMid);
        EXPECT_TRUE (until ([&s] { return s.parameter ("W_k") == 0.0f; }, "the click to select bank A"));
        chooseFromMenu (slotCentre (0), 2); // Paste
        EXPECT_TRUE (until ([this] { return near (slotWave (1), 0xff404040, 3); }, "the pasted pattern to show"))
            << "pattern 0 now switches step 2 off";
        keepScreenshot ("pattern-strip-pasted");
        EXPECT_EQ (soundingSteps (renderedOnsetsMs (loader(), s.state(), rate, bpm)), "1010101010101010");
    }

    TEST_F (PatternEditorWindow, ChainerCellsTheirPopupAndTheMark)
    {
        auto& s = openWithTwoPatterns ("1111111111111111", "1010101010101010", 10, true);
        const float cellY = stripMid;
        s.setParameter ("W_s12", 10.0f);
        s.setParameter ("W_t12", 3.0f);
        EXPECT_TRUE (showsAStillPicture (true));
        const auto off = s.readText ({ cellLeft (2), stripY, 31.0f, 20.0f });

        s.click (stripX + 372.0f + 9.0f, stripMid); // chainer power
        EXPECT_TRUE (until ([&s] { return s.parameter ("W_p") == 1.0f; }, "the click to switch the chainer on"));
        // The small "x" of the repeat count is not always read: the pattern name, then the count.
        juce::String cellText;
        auto readsCell = [&]
        {
            cellText = s.readText ({ cellLeft (2), stripY, 31.0f, 20.0f });
            const int name = findReading (cellText, "B2");
            return name >= 0 && findReading (cellText, "4", name + 2) >= 0;
        };
        EXPECT_TRUE (until (readsCell, "the cell to read B2 x4")) << cellText.toStdString() << " (off: " << off.toStdString() << ")";

        // The popup edits the cell's repeat count: its value box, dragged up.
        // The chain mark moves on its own while the chainer plays.
        const std::vector<juce::Rectangle<float>> chainCells { { cellLeft (0), stripY, 31.0f * 16.0f, 22.0f } };
        s.click (cellLeft (2) + 15.0f, cellY);
        EXPECT_TRUE (showsAStillPicture (true, chainCells));
        keepScreenshot ("pattern-chain-popup");
        // The 115 x 85 popup sits centred under the cell, its top 17 px below the strip; its repeat
        // box is the 48 x 17 box at (62, 37) in it.
        const float boxX = cellLeft (2) + 15.5f - 57.5f + 62.0f + 24.0f, boxY = stripY + 20.0f + 17.0f + 37.0f + 8.0f;
        s.drag (boxX, boxY, boxX, boxY - 120.0f);
        EXPECT_TRUE (until ([&s] { return s.parameter ("W_t12") > 3.0f; }, "the drag to raise the repeat count"));
        s.pressKey ("Escape");
        EXPECT_TRUE (showsAStillPicture (true, chainCells));

        // The mark follows the chain step while the harness plays: cells 1 and 2 chain patterns 0 and 10.
        s.setParameter ("W_s10", 1.0f);
        s.setParameter ("W_s11", 11.0f);
        s.setParameter ("W_t12", 0.0f);
        s.setParameter ("W_r", 1.0f);
        // Until the chainer moves on, the mark stays where the four-step chain left it. Frames are
        // taken until the mark has visited both chain steps, and twenty more after that.
        juce::Array<int> seen;
        bool strayAfterwards = false;
        int framesAfterBoth = 0;
        auto lookAtAFrame = [&]
        {
            const auto frame = s.screenshot();
            for (int i = 0; i < 16; ++i)
            {
                const auto c = frame.getPixelAt ((int) cellLeft (i) + 4, (int) stripY + 16);
                // 0x4ceb6f98 over the strip's ground.
                if (c.getRed() > c.getGreen() + 25 && c.getRed() > 50)
                {
                    strayAfterwards = strayAfterwards || (i >= 2 && (seen.contains (0) || seen.contains (1)));
                    seen.addIfNotAlreadyThere (i);
                }
            }
            if (seen.contains (0) && seen.contains (1))
                ++framesAfterBoth;
            return framesAfterBoth > 20;
        };
        EXPECT_TRUE (until (lookAtAFrame, "the mark to visit both chain steps")) << "the mark visits both chain steps";
        EXPECT_FALSE (strayAfterwards) << "once on the two-step chain, the mark stays on its cells";
    }

} // namespace pattern_editor_window
} // namespace zhost
