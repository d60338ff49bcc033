// The 95 host parameters as a host sees them: order, identifiers, names, step counts, defaults,
// flags and value texts, checked against the expected table.

#include "ExpectedParameters.h"
#include "HostTestFixture.h"

#include <cmath>

namespace zhost
{
namespace parameter_tests
{

    using HostedParameters = HostedPluginTest;

    namespace
    {
        // Builds the label that opens a mismatch line: the index, which counts from 0, then the
        // expected string id.
        juce::String rowName (int index, const ExpectedParameter& e)
        {
            return "#" + juce::String (index) + " " + e.id;
        }

        /** The VST3 id JUCE's wrapper gives a parameter: the string id's hash, top bit cleared. */
        juce::String vst3IdFor (const juce::String& id)
        {
            // hashCode is signed. The cast to unsigned comes before the mask, so a negative hash
            // also prints as a positive decimal number: -1 becomes 2147483647.
            return juce::String ((juce::uint32) id.hashCode() & 0x7fffffffu);
        }

        /** Runs `check` on every parameter that has a row in the expected table; each returns the
        mismatches it found for its row. */
        template <typename Check>
        MismatchList checkEachParameter (juce::AudioPluginInstance& plugin, Check&& check)
        {
            auto params = plugin.getParameters();
            const auto& expected = getExpectedParameters();
            MismatchList mismatches;

            // Stops at the shorter of the two lists. Parameters without a row, such as the VST3
            // bypass, are skipped, and a missing parameter raises no mismatch here;
            // ListsThe95ParametersAndNothingElse checks the count.
            for (int i = 0; i < (int) expected.size() && i < params.size(); ++i)
                check (i, expected[(size_t) i], *params[i], mismatches);

            return mismatches;
        }

        /** JUCE's VST2 host trims the texts it reads through the plug-in's opcodes. */
        juce::String asSeen (PluginKind kind, const juce::String& text)
        {
            return kind == PluginKind::vst2 ? text.trim() : text;
        }
    }

    //==================================================================================================
    TEST_P (HostedParameters, ListsThe95ParametersAndNothingElse)
    {
        auto plugin = makeInstance();
        // A null instance must end the test, because the lines after it dereference the pointer.
        // The other tests begin with the same guard.
        ASSERT_NE (plugin, nullptr);
        auto params = plugin->getParameters();

        // An ASSERT, so the checks below can rely on indices 0 to 94 being there.
        ASSERT_GE (params.size(), 95);

        if (isVst3())
        {
            // JUCE's VST3 wrapper adds its bypass parameter last; no MIDI-controller parameters.
            ASSERT_LE (params.size(), 96) << "extra parameters (MIDI CC emulation?)";

            if (params.size() == 96)
            {
                // Compares pointers: the 96th entry, index 95, must be the very object the host
                // treats as the bypass parameter, not just one with the same name.
                EXPECT_EQ (params[95], plugin->getBypassParameter());
                EXPECT_EQ (params[95]->getName (1024), "Bypass");
            }
        }
        else
        {
            EXPECT_EQ (params.size(), 95);
        }

        // Runs over the whole list, the bypass included. EXPECT lets the loop go on, so every
        // offending index is reported.
        for (int i = 0; i < params.size(); ++i)
            EXPECT_FALSE (params[i]->getName (1024).startsWith ("MIDI CC")) << "parameter " << i;
    }

    TEST_P (HostedParameters, Vst3IdsAreTheIdentifierHashesInOrder)
    {
        if (! isVst3())
            GTEST_SKIP() << "VST2 addresses parameters by index only";

        auto plugin = makeInstance();
        ASSERT_NE (plugin, nullptr);

        const auto mismatches =
            checkEachParameter (*plugin,
                                [] (int i, const ExpectedParameter& e, juce::AudioProcessorParameter& p, MismatchList& out)
                                {
                                    // The string id is offered by JUCE's hosted parameter class,
                                    // not by the base class. If the cast fails, the id stays
                                    // empty, which cannot equal a decimal number, so the row is
                                    // reported as a mismatch.
                                    auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (&p);
                                    const auto id = hosted != nullptr ? hosted->getParameterID() : juce::String();

                                    if (id != vst3IdFor (e.id))
                                        out.add (rowName (i, e) + ": VST3 id " + id + ", expected " + vst3IdFor (e.id));
                                });

        EXPECT_TRUE (mismatches.empty()) << mismatches.report();
    }

    TEST_P (HostedParameters, HaveTheirNames)
    {
        auto plugin = makeInstance();
        ASSERT_NE (plugin, nullptr);

        const auto mismatches = checkEachParameter (
            *plugin,
            [this] (int i, const ExpectedParameter& e, juce::AudioProcessorParameter& p, MismatchList& out)
            {
                // The argument is a maximum length, chosen large enough that long names are not
                // cut before the comparison.
                const auto name = p.getName (1024);
                if (name != asSeen (kind(), e.name))
                    out.add (rowName (i, e) + ": name " + quoted (name) + ", expected " + quoted (asSeen (kind(), e.name)));
            });

        EXPECT_TRUE (mismatches.empty()) << mismatches.report();
    }

    TEST_P (HostedParameters, DeclareTheirSteps)
    {
        if (! isVst3())
            GTEST_SKIP() << "JUCE's VST2 host learns no step counts from a VST2 plug-in";

        auto plugin = makeInstance();
        ASSERT_NE (plugin, nullptr);

        const auto mismatches = checkEachParameter (
            *plugin,
            [] (int i, const ExpectedParameter& e, juce::AudioProcessorParameter& p, MismatchList& out)
            {
                // JUCE's host reports a VST3 step count s as s + 1 states.
                const bool ok = e.stepCount > 0 ? (p.isDiscrete() && p.getNumSteps() == e.stepCount + 1) : ! p.isDiscrete();
                // A stepCount of 1, a two-way switch, must show as discrete with 2 states, and 3
                // as discrete with 4. A count of 0 means continuous; the state number is then
                // printed on a mismatch but not compared.
                if (! ok)
                    out.add (rowName (i, e) + ": " + (p.isDiscrete() ? "discrete" : "continuous") + " with "
                             + juce::String (p.getNumSteps()) + " states, expected "
                             + (e.stepCount > 0 ? juce::String (e.stepCount + 1) + " states" : juce::String ("continuous")));
            });

        EXPECT_TRUE (mismatches.empty()) << mismatches.report();
    }

    TEST_P (HostedParameters, StartAtTheirDefaults)
    {
        auto plugin = makeInstance();
        ASSERT_NE (plugin, nullptr);

        const auto mismatches = checkEachParameter (
            *plugin,
            [this] (int i, const ExpectedParameter& e, juce::AudioProcessorParameter& p, MismatchList& out)
            {
                const float wanted = e.defaultNormalised();
                const float current = p.getValue();

                // The tolerance absorbs float rounding on the way through the format and the host.
                // Values are printed with six decimals, so a difference just above it can still be
                // read in the report.
                if (std::abs (current - wanted) > 1.0e-5f)
                    out.add (rowName (i, e) + ": value " + juce::String (current, 6) + ", expected " + juce::String (wanted, 6));

                // VST2 carries no default; VST3 declares one.
                if (isVst3() && std::abs (p.getDefaultValue() - wanted) > 1.0e-5f)
                    out.add (rowName (i, e) + ": declared default " + juce::String (p.getDefaultValue(), 6) + ", expected "
                             + juce::String (wanted, 6));
            });

        EXPECT_TRUE (mismatches.empty()) << mismatches.report();
    }

    TEST_P (HostedParameters, AreAutomatableWithoutUnitLabels)
    {
        auto plugin = makeInstance();
        ASSERT_NE (plugin, nullptr);
        auto params = plugin->getParameters();
        MismatchList mismatches;

        // Needs no expected row, so it loops over indices directly. The limit of 95 leaves out the
        // bypass parameter that JUCE's VST3 wrapper may add.
        for (int i = 0; i < 95 && i < params.size(); ++i)
        {
            if (! params[i]->isAutomatable())
                mismatches.add ("#" + juce::String (i) + " is not automatable");

            if (params[i]->getLabel().isNotEmpty())
                mismatches.add ("#" + juce::String (i) + " has the label " + quoted (params[i]->getLabel()));
        }

        EXPECT_TRUE (mismatches.empty()) << mismatches.report();
    }

    TEST_P (HostedParameters, ShowTheirValueTexts)
    {
        auto plugin = makeInstance();
        ASSERT_NE (plugin, nullptr);

        const auto mismatches =
            checkEachParameter (*plugin,
                                [this] (int i, const ExpectedParameter& e, juce::AudioProcessorParameter& p, MismatchList& out)
                                {
                                    // A row can carry several examples. Their values are in the
                                    // parameter's own units, and toNormalised turns each into the
                                    // 0 to 1 range that hosts use.
                                    for (auto& example : e.texts)
                                    {
                                        const float normalised = e.toNormalised (example.value);
                                        const auto wanted = asSeen (kind(), example.text);

                                        // The value has to be set before the text is read, since
                                        // getCurrentValueAsText describes the present value. It is
                                        // not put back afterwards; the next example sets its own.
                                        p.setValue (normalised);
                                        const auto current = p.getCurrentValueAsText();

                                        if (current != wanted)
                                            out.add (rowName (i, e) + " at " + juce::String (example.value) + ": " + quoted (current)
                                                     + ", expected " + quoted (wanted));

                                        // A VST3 host can also ask for the text of a value it has not set.
                                        if (isVst3())
                                        {
                                            // Passes the value along instead of relying on the one
                                            // just set, so this exercises the plug-in's
                                            // value-to-text conversion by itself. The text must be
                                            // the same either way.
                                            const auto byValue = p.getText (normalised, 1024);

                                            if (byValue != wanted)
                                                out.add (rowName (i, e) + " text of " + juce::String (example.value) + ": "
                                                         + quoted (byValue) + ", expected " + quoted (wanted));
                                        }
                                    }
                                });

        EXPECT_TRUE (mismatches.empty()) << mismatches.report();
    }

    // Runs each test above once per format. isVst3() and kind() then tell a test which one it has,
    // and printKind supplies the readable part of the test name.
    INSTANTIATE_TEST_SUITE_P (Formats, HostedParameters, ::testing::Values (PluginKind::vst3, PluginKind::vst2), printKind);

} // namespace parameter_tests
} // namespace zhost
