#include "core/PatternPropertySet.h"

namespace PatternPropertySet
{
namespace
{
    // Some defaults are single-precision values that the tree keeps widened to double.
    juce::var widened (float value) { return juce::var ((double) value); }

    juce::String letter (char c) { return juce::String::charToString ((juce::juce_wchar) c); }

    struct Builder
    {
        std::vector<Entry> list;

        void add (const juce::String& id, juce::var value)
        {
            list.push_back ({ juce::Identifier (id), std::move (value), -1, 0.0 });
        }

        void addParameter (const juce::String& id, double value, int index, double parameterDefault)
        {
            list.push_back ({ juce::Identifier (id), juce::var (value), index, parameterDefault });
        }
    };

    struct Extra
    {
        char field;
        bool isInt;
        double value;
    };

    struct Lane
    {
        char letter;
        bool hasH;
        double h;
        std::vector<Extra> extras;
        juce::var stepValue;
        bool hasSecond;
        double secondValue;
    };

    std::vector<Entry> build()
    {
        Builder b;
        b.list.reserve (400);

        // Lock row.
        for (int n = 10; n <= 25; ++n)
            b.add ("B_G_a" + juce::String (n), 0);

        // Steps: slice start and end, the two step values, the sample slot, the on/off button.
        for (int s = 0; s < 16; ++s)
        {
            const auto m = juce::String (100 + s);
            b.add ("B_A_A_" + m + "_slp1", -1.0);
            b.add ("B_A_A_" + m + "_slp2", -1.0);
            b.add ("B_B_A_" + m + "_a", 0.0);
            b.add ("B_B_A_" + m + "_b", 1.0);
            b.add ("B_A_A_" + m + "_slu", -1);
            b.add ("B_C_A_S_a" + juce::String (10 + s), 1);
        }

        // Track settings.
        b.addParameter ("B_C_A_Q_a", 0.0, muteParameter, 0.0);
        b.addParameter ("B_C_A_Q_b", 0.0, soloParameter, 0.0);
        b.add ("B_C_A_Q_c", 15.0);
        b.add ("B_C_A_Q_d", 1);
        b.add ("B_C_A_Q_e", 1);
        b.addParameter ("B_C_A_Q_f", 1.0, monoParameter, 1.0);
        b.addParameter ("J_A_a", (double) 0.7f, volumeParameter, 0.7);

        // Step-parameter lanes A..K.
        const Lane lanes[] = {
            { 'A', true,  1.0, {},                                                    widened (0.6667f), false, 0.0 },
            { 'B', true,  1.0, {},                                                    juce::var (1.0),   false, 0.0 },
            { 'C', true,  1.0, { { 'i', true, 0.0 } },                                juce::var (1.0),   true,  0.0 },
            { 'D', false, 0.0, {},                                                    juce::var (1.0),   true,  1.0 },
            { 'E', false, 0.0, {},                                                    juce::var (0.0),   true,  1.0 },
            { 'F', true,  0.0, { { 'i', false, 0.0 } },                               juce::var (0.0),   false, 0.0 },
            { 'G', true,  0.5, {},                                                    juce::var (0.0),   false, 0.0 },
            { 'H', true,  1.0, { { 'i', false, 0.0 }, { 'j', false, 0.0 }, { 'k', false, 0.0 } }, juce::var (1.0), false, 0.0 },
            { 'I', true,  0.0, { { 'i', false, 1.0 }, { 'j', false, 0.5 } },          juce::var (1.0),   false, 0.0 },
            { 'J', true,  0.0, {},                                                    juce::var (0.0),   false, 0.0 },
            { 'K', true,  0.0, {},                                                    juce::var (0.0),   false, 0.0 },
        };

        for (const auto& lane : lanes)
        {
            const auto stem = "B_C_A_" + letter (lane.letter) + "_";
            b.add (stem + "y", 0);

            if (lane.hasH)
                b.add (stem + "h", lane.h);

            for (const auto& e : lane.extras)
            {
                if (e.isInt)
                    b.add (stem + letter (e.field), (int) e.value);
                else
                    b.add (stem + letter (e.field), e.value);
            }

            for (int n = 10; n <= 25; ++n)
            {
                b.add (stem + "a" + juce::String (n), lane.stepValue);

                if (lane.hasSecond)
                    b.add (stem + "b" + juce::String (n), lane.secondValue);
            }
        }

        // Unit effects: the order, then tilt EQ, compressor, lo-fi and drive.
        b.add ("B_C_A_R_Z_a", "TB:1 2 3 4");

        b.add ("B_C_A_R_A_a", 0);
        for (char f = 'b'; f <= 'd'; ++f)
            b.add ("B_C_A_R_A_" + letter (f), 0.5);

        const juce::var comp[] = { widened (0.8728f), widened (0.552f), widened (0.15f), widened (0.43f),
                                   juce::var (0.5), juce::var (1.0), juce::var (0.0) };
        b.add ("B_C_A_R_B_a", 0);
        for (int i = 0; i < 7; ++i)
            b.add ("B_C_A_R_B_" + letter ((char) ('b' + i)), comp[i]);

        const double lofi[] = { 1.0, 1.0, 1.0, 1.0, 0.0, 1.0, 0.0 };
        b.add ("B_C_A_R_C_a", 0);
        for (int i = 0; i < 7; ++i)
            b.add ("B_C_A_R_C_" + letter ((char) ('b' + i)), lofi[i]);

        const double drive[] = { 0.0, 0.5, 1.0, 0.0 };
        b.add ("B_C_A_R_D_a", 0);
        for (int i = 0; i < 4; ++i)
            b.add ("B_C_A_R_D_" + letter ((char) ('b' + i)), drive[i]);

        return std::move (b.list);
    }
}

const std::vector<Entry>& entries()
{
    static const std::vector<Entry> set = build();
    return set;
}

const juce::Identifier& fxOrderId()
{
    static const juce::Identifier id ("B_C_A_R_Z_a");
    return id;
}
}
