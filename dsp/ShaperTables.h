#pragma once

#include <juce_dsp/juce_dsp.h>

/** Six fixed rising curves on 0..1 (f(0) = 0, f(1) = 1) as 128-point interpolated lookup
    tables, and six odd, saturating shapers that apply them to a signed value.

    One process-wide instance is shared through juce::SharedResourcePointer<ShaperTables>:
    the first holder builds it (on the message thread, at plug-in construction), the last one
    frees it. It is read-only afterwards, so audio and message threads read it without a lock. */
class ShaperTables
{
public:
    static constexpr size_t numPoints = 128;

    ShaperTables();

    juce::dsp::LookupTableTransform<float> table0; // 3 x^2.3 - 2 x^3.3
    juce::dsp::LookupTableTransform<float> table1; // x^3
    juce::dsp::LookupTableTransform<float> table2; // x^4
    juce::dsp::LookupTableTransform<float> table3; // 3 x^1.6 - 2 x^2.4 (smoothstep of x^0.8)
    juce::dsp::LookupTableTransform<float> table4; // 3 x^3.2 - 2 x^4.8 (smoothstep of x^1.6)
    juce::dsp::LookupTableTransform<float> table5; // (256^x - 1) / 255

    float shape0 (float x) const noexcept { return shapeWith (table0, x); }
    float shape1 (float x) const noexcept { return shapeWith (table1, x); }
    float shape2 (float x) const noexcept { return shapeWith (table2, x); }
    float shape3 (float x) const noexcept { return shapeWith (table3, x); }
    float shape4 (float x) const noexcept { return shapeWith (table4, x); }
    float shape5 (float x) const noexcept { return shapeWith (table5, x); }

    /** Filter quality factor for a resonance setting r (0..1): 0.707 at 0, 8.0 at 1. */
    float resonanceToQ (float r) const noexcept { return 0.707f + 7.293f * shape4 (r); }

private:
    static float shapeWith (const juce::dsp::LookupTableTransform<float>& t, float x) noexcept
    {
        if (x > 0.0f)
            return t.processSample (x);
        if (x < 0.0f)
            return -t.processSample (-x);
        return 0.0f;
    }
};
