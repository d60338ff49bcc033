/*
 * Produces the ordered list of properties that make up one stored step pattern, each with the
 * default value and value kind to write when it is absent. A local builder appends the entries
 * group by group, and the order of those appends is the order in which users of the list walk it.
 * Plain tree properties and the four backed by host parameters share the list and are told apart
 * by their parameter index. The list is built on first use and then shared read-only.
 */
#include "core/PatternPropertySet.h"

#include "model/StateKeys.h"

namespace PatternPropertySet
{
namespace
{
    // Some defaults are single-precision values that the tree keeps widened to double.
    juce::var widened (float value)
    {
        // Widening keeps the single-precision rounding: 0.15f becomes about 0.150000006, which
        // does not compare equal to the double 0.15.
        return juce::var ((double) value);
    }

    struct Builder
    {
        std::vector<Entry> list;

        // The index -1 marks a plain tree property, which is what Entry::isParameter tests. The
        // type of the var passed in becomes the kind of the default.
        void add (const juce::Identifier& id, juce::var value) { list.push_back ({ id, std::move (value), -1, 0.0 }); }

        void addParameter (const juce::Identifier& id, double value, int index, double parameterDefault)
        {
            list.push_back ({ id, juce::var (value), index, parameterDefault });
        }
    };

    struct Extra
    {
        char field;
        // Selects whether the default is written as an int or a double; the number itself is held
        // as a double either way.
        bool isInt;
        double value;
    };

    struct Lane
    {
        char letter;
        // A separate flag is needed because 0.0 is a real default: lane F has this property at
        // 0.0, while lane D has none.
        bool hasH;
        double h;
        std::vector<Extra> extras;
        juce::var stepValue;
        // Marks lanes with a second value per step, again because 0.0 is a valid default, as in
        // lane C.
        bool hasSecond;
        double secondValue;
    };

    std::vector<Entry> build()
    {
        using namespace StateKeys;
        Builder b;
        // The groups below add up to 396 entries, so the vector does not reallocate while it is
        // filled.
        b.list.reserve (400);

        // Lock row.
        for (int s = 0; s < 16; ++s)
            b.add (Step::lock (s), Step::lockDefault);

        // Steps: slice start and end, the two step values, the sample slot, the on/off button.
        for (int s = 0; s < 16; ++s)
        {
            b.add (Step::sliceStart (0, s), Step::sliceStartDefault);
            b.add (Step::sliceEnd (0, s), Step::sliceEndDefault);
            b.add (Step::trimStart (0, s), Step::trimStartDefault);
            b.add (Step::trimEnd (0, s), Step::trimEndDefault);
            b.add (Step::sliceUnit (0, s), Step::sliceUnitDefault);
            b.add (Step::stepSwitch (0, s), Step::stepSwitchDefault);
        }

        // Track settings.
        b.addParameter (Track::mute (0), 0.0, muteParameter, 0.0);
        b.addParameter (Track::solo (0), 0.0, soloParameter, 0.0);
        b.add (Track::lastStep (0), Track::lastStepDefault);
        b.add (Track::direction (0), Track::directionDefault);
        b.add (Track::divide (0), Track::divideDefault);
        b.addParameter (Track::mono (0), 1.0, monoParameter, 1.0);
        // The tree default is the widened 0.7f, about 0.69999999, while the parameter default
        // beside it is the double 0.7, so the two are not exactly equal.
        b.addParameter (juce::Identifier (Param::trackVolume (0)), (double) 0.7f, volumeParameter, 0.7);

        // Step-parameter lanes A..K.
        const Lane lanes[] = {
            { 'A', true, 1.0, {}, widened (0.6667f), false, 0.0 },
            { 'B', true, 1.0, {}, juce::var (1.0), false, 0.0 },
            { 'C', true, 1.0, { { 'i', true, 0.0 } }, juce::var (1.0), true, 0.0 },
            { 'D', false, 0.0, {}, juce::var (1.0), true, 1.0 },
            { 'E', false, 0.0, {}, juce::var (0.0), true, 1.0 },
            { 'F', true, 0.0, { { 'i', false, 0.0 } }, juce::var (0.0), false, 0.0 },
            { 'G', true, 0.5, {}, juce::var (0.0), false, 0.0 },
            { 'H', true, 1.0, { { 'i', false, 0.0 }, { 'j', false, 0.0 }, { 'k', false, 0.0 } }, juce::var (1.0), false, 0.0 },
            { 'I', true, 0.0, { { 'i', false, 1.0 }, { 'j', false, 0.5 } }, juce::var (1.0), false, 0.0 },
            { 'J', true, 0.0, {}, juce::var (0.0), false, 0.0 },
            { 'K', true, 0.0, {}, juce::var (0.0), false, 0.0 },
        };

        // Lane C, for example, yields its control, base and one extra, then 16 pairs of step
        // values: 35 entries in all.
        for (const auto& lane : lanes)
        {
            b.add (StateKeys::Lane::stepControl (0, lane.letter), 0);

            if (lane.hasH)
                b.add (StateKeys::Lane::base (0, lane.letter), lane.h);

            for (const auto& e : lane.extras)
            {
                if (e.isInt)
                    b.add (StateKeys::Lane::field (0, lane.letter, e.field), (int) e.value);
                else
                    b.add (StateKeys::Lane::field (0, lane.letter, e.field), e.value);
            }

            // The second value directly follows the first of the same step, so the two are
            // interleaved rather than stored as two runs of 16.
            for (int s = 0; s < 16; ++s)
            {
                b.add (StateKeys::Lane::value (0, lane.letter, s), lane.stepValue);

                if (lane.hasSecond)
                    b.add (StateKeys::Lane::second (0, lane.letter, s), lane.secondValue);
            }
        }

        // Unit effects: the order, then tilt EQ, compressor, lo-fi and drive.
        b.add (UnitFx::order (0), UnitFx::orderDefault);

        b.add (UnitFx::power (0, UnitFx::tilt), 0);
        for (char f = 'b'; f <= 'd'; ++f)
            b.add (UnitFx::field (0, UnitFx::tilt, f), 0.5);

        // The same seven defaults as the Master Comp rows 11 to 17 in ParameterTable.cpp. Entry i
        // belongs to field 'b' + i, so the array order fixes the mapping from 'b' to 'h'.
        const juce::var comp[] = { widened (0.8728f), widened (0.552f), widened (0.15f), widened (0.43f),
                                   juce::var (0.5),   juce::var (1.0),  juce::var (0.0) };
        b.add (UnitFx::power (0, UnitFx::compressor), 0);
        for (int i = 0; i < 7; ++i)
            b.add (UnitFx::field (0, UnitFx::compressor, (char) ('b' + i)), comp[i]);

        const double lofi[] = { 1.0, 1.0, 1.0, 1.0, 0.0, 1.0, 0.0 };
        b.add (UnitFx::power (0, UnitFx::lofi), 0);
        for (int i = 0; i < 7; ++i)
            b.add (UnitFx::field (0, UnitFx::lofi, (char) ('b' + i)), lofi[i]);

        const double drive[] = { 0.0, 0.5, 1.0, 0.0 };
        b.add (UnitFx::power (0, UnitFx::drive), 0);
        for (int i = 0; i < 4; ++i)
            b.add (UnitFx::field (0, UnitFx::drive, (char) ('b' + i)), drive[i]);

        // The list is a member of b, so returning it without the move would copy it.
        return std::move (b.list);
    }
}

const std::vector<Entry>& entries()
{
    // Initialisation of a local static is thread-safe, and the first caller bears the cost of
    // building the whole list. Later calls return the same vector, so references to its entries
    // stay valid.
    static const std::vector<Entry> set = build();
    return set;
}

// Keeps one identifier for the effect order, equal to that entry's id in the list, so callers can
// compare against it without building it each time.
const juce::Identifier& fxOrderId()
{
    static const juce::Identifier id (StateKeys::UnitFx::order (0));
    return id;
}
}
