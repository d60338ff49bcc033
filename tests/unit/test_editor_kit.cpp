// The widget kit's behaviour that a screenshot cannot show: which typeface a face word picks, the
// hover fade's timing and end values, the tree binder's default writes, and the lifetime of the
// shared looks across editor openings.

#include "core/Zelmo2AudioProcessor.h"
#include "gui/editor/Zelmo2AudioProcessorEditor.h"
#include "gui/kit/ZvWidgets.h"

#include "tests/support/TestWaits.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace test_editor_kit
{

namespace
{
    // Gives a null typeface a name as well, so that a failure message can be built without
    // dereferencing it.
    juce::String familyAndStyle (const juce::Typeface::Ptr& t)
    {
        return t == nullptr ? juce::String ("null") : t->getName() + " " + t->getStyle();
    }
}

TEST (EditorKit, FaceWordsPickTheEmbeddedTypefaces)
{
    const auto medium = ZvCLAF_Base::getEmbeddedTypefaceMedium();
    // Stops the test here, because the next line dereferences the pointer and the fallback rows
    // below compare against it.
    ASSERT_NE (medium, nullptr);
    EXPECT_EQ (medium->getName(), "Rubik");
    EXPECT_EQ (ZvCLAF_Base::getEmbeddedTypefaceNumb()->getName(), "Audiowide");

    struct Case
    {
        const char* word;
        juce::Typeface::Ptr expected;
    };
    // Seven of the words name a face, with "Thin" sharing the light one and "Black" the bold one;
    // a word that is not known falls back to medium.
    const Case cases[] = {
        { "Thin", ZvCLAF_Base::getEmbeddedTypefaceLight() },
        { "Light", ZvCLAF_Base::getEmbeddedTypefaceLight() },
        { "Regular", ZvCLAF_Base::getEmbeddedTypefaceRegular() },
        { "Medium", medium },
        { "SemiBold", ZvCLAF_Base::getEmbeddedTypefaceSemiBold() },
        { "Bold", ZvCLAF_Base::getEmbeddedTypefaceBold() },
        { "Black", ZvCLAF_Base::getEmbeddedTypefaceBold() },
        { "Numb", ZvCLAF_Base::getEmbeddedTypefaceNumb() },
        { "black", medium }, // the words are case-sensitive
        { "bold", medium },
        { "", medium },
    };

    ZvCLAF_Base look;
    for (const auto& c : cases)
    {
        // The face word travels as the font's typeface name, which is where the look reads it
        // from.
        const juce::Font font (c.word, 12.0f, juce::Font::plain);
        // Compares the objects, not their names, so each accessor must hand out the same instance
        // on every call.
        EXPECT_EQ (look.getTypefaceForFont (font).get(), c.expected.get())
            << c.word << " gave " << familyAndStyle (look.getTypefaceForFont (font));
    }
    EXPECT_EQ (look.getTypefaceForFont (juce::Font (12.0f)).get(), medium.get()) << "JUCE's default name";

    // The five Rubik weights are five different faces.
    juce::StringArray styles;
    // Repeated styles are dropped while the list is built, so two weights sharing one style would
    // leave four entries instead of five.
    for (auto* accessor :
         { &ZvCLAF_Base::getEmbeddedTypefaceLight, &ZvCLAF_Base::getEmbeddedTypefaceRegular, &ZvCLAF_Base::getEmbeddedTypefaceMedium,
           &ZvCLAF_Base::getEmbeddedTypefaceSemiBold, &ZvCLAF_Base::getEmbeddedTypefaceBold })
        styles.addIfNotAlreadyThere (accessor()->getStyle());
    EXPECT_EQ (styles.size(), 5) << styles.joinIntoString (", ");
}

TEST (EditorKit, HoverFadeRunsTenTicksAndStopsOnTheEleventh)
{
    AniButton button;
    // The on and off settings differ in both colour and amount, so using the wrong pair would show
    // in the colour check below.
    button.onColourBase = juce::Colour (0xff808080);
    button.offColourBase = juce::Colour (0xff202020);
    button.onFadeAmount = 0.2f;
    button.offFadeAmount = 0.5f;

    const juce::MouseEvent enter (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &button, &button,
                                  juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 0, false);
    button.mouseEnter (enter);
    ASSERT_TRUE (button.isTimerRunning());
    EXPECT_EQ (button.getTimerInterval(), 25) << "40 frames per second";

    // The ticks are called by hand. The message loop does not run in between, so the real timer
    // cannot add a tick of its own.
    for (int tick = 1; tick <= 10; ++tick)
    {
        button.timerCallback();
        // Each tick adds a tenth: the third gives 0.3, and the tenth is capped just below 1. The
        // tolerance absorbs the rounding of the repeated sums.
        EXPECT_NEAR ((double) button.getProperties()["fade"], std::min (0.1 * tick, 0.9999999), 1.0e-6) << tick;
        EXPECT_TRUE (button.isTimerRunning()) << tick;
    }
    EXPECT_FLOAT_EQ ((float) (double) button.getProperties()["fade"], 0.9999999f);
    // The button is toggled off, so the off colour is brightened by the fade times offFadeAmount,
    // here about 0.5.
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff202020).brighter (0.9999999f * 0.5f));

    // The eleventh tick finds the fade at its end and only stops the timer.
    button.timerCallback();
    EXPECT_FALSE (button.isTimerRunning());
    EXPECT_FLOAT_EQ ((float) (double) button.getProperties()["fade"], 0.9999999f) << "the stopping tick changes nothing";

    // A disabled button returns to its base look instead of fading.
    button.setEnabled (false);
    // The enter event serves for the exit too. With the button disabled the fade drops to 0 at
    // once, with no timer started.
    button.mouseExit (enter);
    EXPECT_FALSE (button.isTimerRunning());
    EXPECT_EQ ((double) button.getProperties()["fade"], 0.0);
    EXPECT_EQ (button.findColour (juce::TextButton::buttonColourId), juce::Colour (0xff202020));
}

TEST (EditorKit, BinderWritesAMissingDefaultOnceAndNeverOverwrites)
{
    juce::SharedResourcePointer<TreeBinder> binder;
    juce::ValueTree tree ("t");

    juce::Slider first, second;
    // The default is a float but must be stored as a double; 0.25 is exact in both, so the
    // comparison can be exact.
    binder->bindSlider (tree, "s", 0.25f, { 0.0, 1.0 }, first);
    ASSERT_TRUE (tree.getProperty ("s").isDouble());
    EXPECT_EQ ((double) tree["s"], 0.25);
    // Moves the stored value away from both defaults through the first binding, so that a second
    // bind that overwrote it with 0.1 would be noticed.
    first.setValue (0.75);
    binder->bindSlider (tree, "s", 0.1f, { 0.0, 1.0 }, second);
    EXPECT_EQ ((double) tree["s"], 0.75) << "a second bind keeps the value";
    EXPECT_EQ (second.getValue(), 0.75);

    juce::ToggleButton on, off, kept;
    binder->bindButton (tree, "on", true, on);
    binder->bindButton (tree, "off", false, off);
    // A missing button default is written as the integer 1 or 0, not as a boolean.
    EXPECT_TRUE (tree.getProperty ("on").isInt());
    EXPECT_EQ ((int) tree["on"], 1);
    EXPECT_EQ ((int) tree["off"], 0);
    EXPECT_TRUE (on.getToggleState());
    // The stored false contradicts the default of true, so both its type and its value show
    // whether the bind left it alone.
    tree.setProperty ("b", false, nullptr);
    binder->bindButton (tree, "b", true, kept);
    EXPECT_TRUE (tree.getProperty ("b").isBool()) << "an existing boolean is not rewritten";
    EXPECT_FALSE (kept.getToggleState());

    juce::ComboBox box;
    // Item ids start at 1, so the default of 3 selects "c".
    box.addItemList ({ "a", "b", "c" }, 1);
    binder->bindComboBox (tree, "c", 3, box);
    EXPECT_TRUE (tree.getProperty ("c").isInt());
    EXPECT_EQ (box.getSelectedId(), 3);

    // The link runs both ways: a tree change reaches the widget on the message loop.
    tree.setProperty ("s", 0.5, nullptr);
    EXPECT_TRUE (testwait::pumpUntil ([&] { return first.getValue() == 0.5; }, "the slider to follow the tree"));

    // A panel built before its tree exists binds to an invalid tree: the binding must not crash.
    juce::ValueTree invalid;
    juce::Slider loose;
    // There is nothing to compare afterwards: the test passes if the bind and the later
    // destruction of the slider get through.
    binder->bindSlider (invalid, "s", 0.3f, { 0.0, 1.0 }, loose);
}

TEST (EditorKit, EachEditorOpeningCreatesAndFreesEveryLook)
{
    {
        Zelmo2AudioProcessor processor;
        // Both counts are read after the processor is built, so looks it may have made belong to
        // the baseline. The live count falls again when looks are freed; the created count is a
        // running total.
        const int before = ZvCLAF_Base::liveLooks();
        const int createdBefore = ZvCLAF_Base::createdLooks();

        int perOpening = 0;
        for (int cycle = 0; cycle < 2; ++cycle)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
            // Only the first opening is measured; the second must then match it.
            if (cycle == 0)
                perOpening = ZvCLAF_Base::createdLooks() - createdBefore;
            EXPECT_EQ (ZvCLAF_Base::liveLooks() - before, perOpening);
            // The cast gives null if the default look is of another type, and the addresses then
            // differ.
            EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(),
                       dynamic_cast<ZvCLAF_Base*> (&juce::LookAndFeel::getDefaultLookAndFeel()));
            editor.reset();
            EXPECT_EQ (ZvCLAF_Base::liveLooks(), before) << "no look outlives the editor";
        }
        EXPECT_GE (perOpening, 7) << "the plain look, three label/button looks, the volume box and more";
        // The second opening must build its looks anew rather than reuse old ones: with 7 per
        // opening the total grows by 14.
        EXPECT_EQ (ZvCLAF_Base::createdLooks() - createdBefore, 2 * perOpening);
        EXPECT_EQ (dynamic_cast<ZvCLAF_Base*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr)
            << "the freed look is no longer the default";
    }
}

} // namespace test_editor_kit
