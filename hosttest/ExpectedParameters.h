/*
 * Builds the host's expected view of the parameters once, on the first call of the getter, and
 * hands out the same read-only table afterwards. The rows are appended in order, so a row's
 * position in the vector is the host index it stands for, and moving a row changes what it is
 * compared with. Ranges, defaults and text examples are held as real values; the row's own methods
 * turn them into the 0..1 scale that hosts use.
 */
#pragma once

// What a host must see of the plug-in's 95 parameters, in host index order: identifier, name,
// range, default (in the parameter's own units), the VST3 step count (0 for continuous) and
// value texts at given real values. Written by hand from the product's parameter definition;
// the host tests compare the loaded plug-in files against it.

#include <juce_core/juce_core.h>

#include <vector>

namespace zhost
{

struct TextExample
{
    float value;      // real value, in the parameter's own range
    const char* text; // exact text, blanks included
};

// An aggregate filled by position in braces, so the order of its members is part of how the table
// below is written.
struct ExpectedParameter
{
    juce::String id;
    juce::String name;
    float start = 0.0f;
    float end = 1.0f;
    float defaultValue = 0.0f;
    int stepCount = 0; // VST3 ParameterInfo::stepCount: (end - start) for stepped rows
    // Samples rather than a full list: a stepped row may give just its end points.
    std::vector<TextExample> texts;

    // A linear map without clamping, which needs end to differ from start. The step size row
    // (0..15, default 3) gives 3 / 15 = 0.2, and the shuffle row (-1..1, default 0) gives 1 / 2 =
    // 0.5.
    float toNormalised (float real) const { return (real - start) / (end - start); }
    float defaultNormalised() const { return toNormalised (defaultValue); }
};

inline const std::vector<ExpectedParameter>& getExpectedParameters()
{
    // A function-local static is initialised once, even with several threads, and the returned
    // reference stays valid until the program ends.
    static const std::vector<ExpectedParameter> table = []
    {
        std::vector<ExpectedParameter> t;

        // Lists shared by several rows. The texts are compared as written, so the odd mix of "Off"
        // and "ON" matters.
        const std::vector<TextExample> onOff { { 0.0f, "Off" }, { 1.0f, "ON" } };
        const std::vector<TextExample> hundredths { { 0.0f, "0" }, { 0.25f, "25" }, { 1.0f, "100" } };
        const std::vector<TextExample> percentNoBlank { { 0.0f, "0%" }, { 0.25f, "25%" }, { 1.0f, "100%" } };
        // There is no blank before "ms" here, unlike the other time rows.
        const std::vector<TextExample> duckRelease { { 0.25f, "15.3ms" }, { 0.5f, "45.2ms" }, { 1.0f, "477.5ms" } };
        // Both gain lists fit 24 dB across the range with the centre at 0 dB: (0.3 - 0.5) * 24 =
        // -4.8. They differ in format: this one writes "0 dB", while eqGain writes "0.0 dB" and
        // puts a plus sign before gains.
        const std::vector<TextExample> centiDb { { 0.5f, "0 dB" }, { 0.3f, "-4.8 dB" } };
        const std::vector<TextExample> eqGain {
            { 0.5f, "0.0 dB" }, { 0.75f, "+6.0 dB" }, { 0.3f, "-4.8 dB" }, { 0.0f, "-12.0 dB" }, { 1.0f, "+12.0 dB" }
        };

        // The texts come by value and are then moved into the row, so a shared list such as onOff
        // is copied for each call and stays intact for the next one.
        auto add = [&t] (const char* id, const char* name, float start, float end, float def, int steps, std::vector<TextExample> texts) {
            t.push_back ({ id, name, start, end, def, steps, std::move (texts) });
        };

        // The value counts from 0 and the text from 1. Eight positions make a step count of 7.
        add ("Z_a", "Slicer Unit", 0, 7, 0, 7, { { 0, "1" }, { 3, "4" }, { 7, "8" } });
        add ("Z_e", "Step Master Panel", 0, 3, 0, 3, { { 0, "1" }, { 3, "4" } });
        // The text is the gain in decibels: 20 * log10 (0.5) = -6.02, and 0 has no finite level.
        add ("Z_d", "Master Volume", 0, 1, 1, 0, { { 1, "0.00 dB" }, { 0.5f, "-6.02 dB" }, { 0, "-inf dB" } });
        add ("I_A_a", "Master EQ On/Off", 0, 1, 0, 1, onOff);
        add ("I_A_b", "Master EQ Lo Gain", 0, 1, 0.5f, 0, eqGain);
        add ("I_A_c", "Master EQ Mid Gain", 0, 1, 0.5f, 0, eqGain);
        add ("I_A_d", "Master EQ Hi Gain", 0, 1, 0.5f, 0, eqGain);
        // This row stays in Hz even at 20000, while the Mid and Hi rows change to kHz.
        add ("I_A_e", "Master EQ Lo Freq", 0, 1, 0.25f, 0, { { 0.25f, "112.5 Hz" }, { 1, "20000 Hz" } });
        add ("I_A_f", "Master EQ Mid Freq", 0, 1, 0.5f, 0, { { 0.5f, "632.6 Hz" }, { 0.9f, "10.02 kHz" } });
        add ("I_A_g", "Master EQ Hi Freq", 0, 1, 0.75f, 0, { { 0.75f, "3.55 kHz" } });
        add ("I_B_a", "Master Comp On/Off", 0, 1, 0, 1, onOff);
        add ("I_B_b", "Master Comp Thresh", 0, 1, 0.8728f, 0, { { 0.8728f, "0 dB" }, { 0.5f, "-19.38 dB" } });
        // Two blanks stand on each side of the colon.
        add ("I_B_c", "Master Comp Ratio", 0, 1, 0.552f, 0, { { 0.552f, "3.00  :  1" }, { 0.25f, "1.53  :  1" } });
        add ("I_B_d", "Master Comp Atk", 0, 1, 0.15f, 0, { { 0.15f, "15.91 ms" }, { 0.5f, "92.3 ms" } });
        add ("I_B_e", "Master Comp Rel", 0, 1, 0.43f, 0, { { 0.43f, "173.2 ms" }, { 0.9f, "875 ms" } });
        add ("I_B_f", "Master Comp Gain", 0, 1, 0.5f, 0, centiDb);
        // 0.335 is 33.5 %, so the example pins rounding to 34 instead of cutting to 33.
        add ("I_B_g", "Master Comp Mix", 0, 1, 1, 0, { { 1, "100 %" }, { 0.335f, "34 %" } });
        add ("I_B_h", "Master Comp Makeup", 0, 1, 0, 1, onOff);
        add ("I_C_a", "Master Clip On/Off", 0, 1, 0, 1, onOff);
        add ("I_C_b", "Master Clip Type", 0, 3, 0, 3, { { 0, "0" }, { 3, "3" } });
        add ("I_C_c", "Master Clip Drive", 0, 1, 0, 0, hundredths);
        add ("I_C_d", "Master Clip Color", 0, 1, 1, 0, hundredths);
        add ("I_C_e", "Master Clip Mix", 0, 1, 1, 0, { { 1, "100 %" }, { 0.335f, "34 %" } });
        // This name occurs again at F_D_a, so rows must be told apart by identifier or index, not
        // by name.
        add ("F_C_a", "Unused", 0, 1, 0, 1, onOff);
        add ("F_C_b", "STEP SndDelay Sync", 0, 1, 1, 1, onOff);
        add ("F_C_c", "STEP SndDelay SyncType", 0, 2, 2, 2, { { 0, "1" }, { 2, "3" } });
        add ("F_C_d", "STEP SndDelay PPong", 0, 1, 0, 1, onOff);
        add ("F_C_e", "STEP SndDelay Reverse", 0, 1, 0, 1, onOff);
        add ("F_C_f", "STEP SndDelay Free Time", 0, 1, 0.5f, 0, { { 0.5f, "173 ms" }, { 0.25f, "72 ms" } });
        add ("F_C_g", "STEP SndDelay Sync Time", 0, 7, 4, 7,
             { { 0, "1/128" }, { 1, "1/64" }, { 2, "1/32" }, { 3, "1/16" }, { 4, "1/8" }, { 5, "1/4" }, { 6, "1/2" }, { 7, "1/1" } });
        add ("F_C_h", "STEP SndDelay Time Offset", 0, 1, 0.5f, 0, { { 0.5f, "0.0%" }, { 0.25f, "-16.4%" } });
        // Not the plain hundredths of the other amounts, which would give 42.
        add ("F_C_i", "STEP SndDelay Feedback", 0, 1, 0.416666f, 0, { { 0.416666f, "49" } });
        // The middle of the filter rows is the geometric mean of their ends: sqrt (20 * 1500) =
        // 173.2 Hz here, and sqrt (200 * 20000) = 2000 Hz for the LP row.
        add ("F_C_j", "STEP SndDelay HP", 0, 1, 0, 0, { { 0.0f, "20 Hz" }, { 0.5f, "173.2 Hz" }, { 1.0f, "1.5 kHz" } });
        add ("F_C_k", "STEP SndDelay LP", 0, 1, 1, 0, { { 0.0f, "200 Hz" }, { 0.5f, "2 kHz" }, { 1.0f, "20 kHz" } });
        add ("F_C_l", "STEP SndDelay Drive", 0, 1, 0, 0, hundredths);
        add ("F_C_m", "STEP SndDelay Mod Rate", 0, 1, 0.3f, 0, { { 0.3f, "0.35 Hz" }, { 0.9f, "11.3 Hz" }, { 1.0f, "20.01Hz" } });
        add ("F_C_n", "STEP SndDelay Mod Dep", 0, 1, 0, 0, percentNoBlank);
        add ("F_C_o", "STEP SndDelay Duck Sens", 0, 1, 0, 0, hundredths);
        add ("F_C_p", "STEP SndDelay Duck Release", 0, 1, 0.5f, 0, duckRelease);
        add ("F_D_a", "Unused", 0, 1, 0, 1, onOff);
        add ("F_D_b", "Step SndRvrb PreDelay", 0, 1, 0, 0, { { 0, "0 ms" }, { 0.5f, "91 ms" } });
        add ("F_D_c", "Step SndRvrb Damp", 0, 1, 0.5f, 0, { { 0.5f, "50" } });
        add ("F_D_d", "Step SndRvrb Decay", 0, 1, 0.3f, 0, { { 0.3f, "30" } });
        add ("F_D_e", "Step SndRvrb HP", 0, 1, 0, 0, { { 0.0f, "20 Hz" }, { 0.5f, "161.2 Hz" }, { 1.0f, "1.3 kHz" } });
        add ("F_D_f", "Step SndRvrb LP", 0, 1, 1, 0, { { 0.0f, "300 Hz" }, { 0.5f, "2.45 kHz" }, { 1.0f, "20 kHz" } });
        add ("F_D_g", "Step SndRvrb Mod Rate", 0, 1, 0.3f, 0, { { 0.0f, "0.05 Hz" }, { 0.3f, "0.13 Hz" }, { 1.0f, "5.00 Hz" } });
        add ("F_D_h", "Step SndRvrb Mod Dep", 0, 1, 0, 0, percentNoBlank);
        add ("F_D_i", "Step SndRvrb Gain", 0, 1, 0.5f, 0, centiDb);
        add ("F_D_j", "Step SndRvrb Duck Sens", 0, 1, 0, 0, hundredths);
        add ("F_D_k", "Step SndRvrb Duck Release", 0, 1, 0.5f, 0, duckRelease);
        // 0.7 is unity gain, and half of it gives -6.0 dB. The top of the range reads 6.0 dB,
        // without a plus sign.
        add ("J_A_a", "StepTrk1 Vol", 0, 1, 0.7f, 0, { { 0.7f, "0.0 dB" }, { 1, "6.0 dB" }, { 0.35f, "-6.0 dB" }, { 0, "-inf dB" } });
        add ("W_k", "Step Pattern Bank", 0, 3, 0, 3, { { 0, "Step Pattern 1" }, { 3, "Step Pattern 4" } });
        // The blank at the end of the name belongs to it.
        add ("W_l", "Step Bank ", 0, 7, 0, 7, { { 0, "Bank1" }, { 7, "Bank8" } });
        add ("W_p", "Step Chainer On/Off", 0, 1, 0, 1, onOff);
        add ("W_q", "Step Chainer Step Inc", 0, 3, 0, 3,
             { { 0, "Every 16 pulses" }, { 1, "Every 32 pulses" }, { 2, "Every 64 pulses" }, { 3, "Every 128 pulses" } });
        add ("W_r", "Step Chainer Step size", 0, 15, 3, 15, { { 0, "1" }, { 3, "4" }, { 15, "16" } });

        // Chainer steps k = 1..16: identifiers carry 9 + k; no blank between "Step" and k.
        for (int k = 1; k <= 16; ++k)
            t.push_back ({ "W_s" + juce::String (9 + k),
                           "Step Chainer Step" + juce::String (k) + " Ptrn",
                           0,
                           32,
                           0,
                           32,
                           { { 0, "----" }, { 1, "Pattern 1" }, { 32, "Pattern 32" } } });

        // A loop of its own, because the host lists the 16 pattern parameters before the 16
        // repeats. Identifiers run from W_t10 for step 1 to W_t25 for step 16.
        for (int k = 1; k <= 16; ++k)
            t.push_back ({ "W_t" + juce::String (9 + k),
                           "Step Chainer Step" + juce::String (k) + " Repeat",
                           0,
                           7,
                           0,
                           7,
                           { { 0, "x 1" }, { 7, "x 8" } } });

        // Mono stands before Mute and Solo although its identifier sorts after theirs: the rows
        // keep host order, not alphabetical order.
        add ("B_C_A_Q_f", "Track1 Mono", 0, 1, 1, 1, onOff);
        add ("B_C_A_Q_a", "Track1 Mute", 0, 1, 0, 1, onOff);
        add ("B_C_A_Q_b", "Track1 Solo", 0, 1, 0, 1, onOff);
        add ("B_Z_a", "Master Clock Power", 0, 1, 1, 1, onOff);
        add ("B_Z_c", "Master Clock Speed", 0, 6, 4, 6,
             { { 0, "1/1" }, { 1, "1/2" }, { 2, "1/4" }, { 3, "1/8" }, { 4, "1/16" }, { 5, "1/32" }, { 6, "1/64" } });
        add ("B_Z_d", "Master Clock Type", 0, 2, 0, 2, { { 0, "Normal" }, { 1, "Triplet" }, { 2, "Dotted" } });
        add ("B_Z_f", "Master Clock Shuffle", -1, 1, 0, 0, { { 0, "0%" }, { -1, "-100%" }, { 1, "100%" }, { 0.25f, "25%" } });

        // 63 rows added singly and 2 * 16 chainer rows make 95. jassert checks this in debug
        // builds.
        jassert (t.size() == 95);
        return t;
    }();

    return table;
}

} // namespace zhost
