#pragma once

// Every state-tree key in one place: the node types and the property identifiers, one small
// builder per family, each beside the default a missing key reads as. Readers and writers in
// core/, model/ and gui/ take their keys from here and build none themselves, so that a search
// for a builder finds every use of its keys. (The host parameters' own identifiers are the
// parameter table's, core/ParameterTable.cpp; those built from parts are built here, in Param.
// The data models' decoders classify identifiers character by character, model/PropertyId.h.)
//
// Numbers in keys: step units 0..4 are the letters A..E, grid tracks 0..15 the letters A..P; a
// step's slice and join keys carry 100 + step, its switches and lane values 10 + step; the slicer
// units, grid tracks and grid patterns of node names count from 1, the step patterns of "ptrn"
// nodes from 0. An index outside its range builds the key of the nearest one.
//
// Any thread may build a key; building one interns its text (juce::Identifier), so the audio
// thread never does.

#include <juce_data_structures/juce_data_structures.h>

namespace StateKeys
{
namespace detail
{
    inline juce::String letter (int index, int count)
    {
        return juce::String::charToString ((juce::juce_wchar) ('A' + juce::jlimit (0, count - 1, index)));
    }

    inline juce::String character (char c)
    {
        return juce::String::charToString ((juce::juce_wchar) c);
    }

    /** "A_" .. "E_": the prefix of step unit `unit` (0..4). */
    inline juce::String unitPrefix (int unit)
    {
        return letter (unit, 5) + "_";
    }

    /** "A".. "P": grid track `track` (0..15). */
    inline juce::String trackLetter (int track)
    {
        return letter (track, 16);
    }
}

/** The sixteen keys of a step row: stem + (10 + step) for steps 0..15, the form of the lock row,
        the on/off row and the lanes' value rows. A widget that binds a whole row takes one. */
class StepRow
{
public:
    explicit StepRow (juce::String rowStem) : stem (std::move (rowStem)) {}
    juce::Identifier operator() (int step) const { return stem + juce::String (10 + juce::jlimit (0, 15, step)); }

private:
    juce::String stem;
};

/** Part `part` of the modulation of a value stored under `valueKey`: the value's key and the
        part's one digit (1..9; a ring n of a modulatable knob has source 2n - 1 and amount 2n). */
inline juce::Identifier modulationPart (const juce::String& valueKey, int part)
{
    return valueKey + juce::String (juce::jlimit (1, 9, part));
}

//==============================================================================================
/** Node types: the shape of the tree. */
namespace Node
{
    inline const juce::Identifier root { "mastertree" };
    inline const juce::Identifier slicer { "slicertree" };
    /** A slicer unit's record (unit 0..7): "unit1tree" .. "unit8tree". */
    inline juce::Identifier slicerUnit (int unit)
    {
        return "unit" + juce::String (juce::jlimit (0, 7, unit) + 1) + "tree";
    }
    /** A slicer unit's slice points, a child of its record. */
    inline const juce::Identifier slicePoints { "sliceptree" };

    /** The step units' working set, the current pattern's values. */
    inline const juce::Identifier stepMode { "stepmodetree" };
    /** A stored step pattern (0..31) under "stepmodetree": "ptrn0" .. "ptrn31". */
    inline juce::Identifier stepPattern (int pattern)
    {
        return "ptrn" + juce::String (juce::jlimit (0, 31, pattern));
    }

    inline const juce::Identifier grid { "gridtree" };
    inline const juce::Identifier gridPatterns { "gridptrnmaintree" };
    /** The start of a grid pattern's node name, to which the pattern's number (1..32) is appended. */
    inline const juce::String gridPatternPrefix { "gridptrn" };
    /** A grid pattern's note blocks (0..31) under "gridptrnmaintree": "gridptrn1" .. "gridptrn32". */
    inline juce::Identifier gridPattern (int pattern)
    {
        return gridPatternPrefix + juce::String (juce::jlimit (0, 31, pattern) + 1);
    }
    inline const juce::Identifier gridTrackSettings { "gridtrksettingtree" };
    inline const juce::Identifier gridSteps { "gridsteptree" };
    /** A grid track's node (0..15), under "gridtrksettingtree" and under "gridsteptree" alike:
            "trktree1" .. "trktree16". */
    inline juce::Identifier gridTrack (int track)
    {
        return "trktree" + juce::String (juce::jlimit (0, 15, track) + 1);
    }
    /** A grid track's parameter modulations and its modulation sources (0..15). */
    inline juce::Identifier gridTrackParameters (int track)
    {
        return "prmtree" + juce::String (juce::jlimit (0, 15, track) + 1);
    }
    inline juce::Identifier gridTrackSources (int track)
    {
        return "modtree" + juce::String (juce::jlimit (0, 15, track) + 1);
    }
    /** A grid track's step values of pattern 0..31 (under its "gridsteptree" node). */
    inline juce::Identifier gridStepPattern (int pattern)
    {
        return "ptrntree" + juce::String (juce::jlimit (0, 31, pattern) + 1);
    }
    /** A grid track's last step, settings and mute of pattern 0..31 (under its "gridsteptree" node). */
    inline juce::Identifier gridTrackPattern (int pattern)
    {
        return "dirsizetree" + juce::String (juce::jlimit (0, 31, pattern) + 1);
    }

    /** The pattern 0..31 whose node `type` names as `build` builds it, -1 for any other type.
            The 32 names are built once; a look-up compares identifiers only. */
    template <juce::Identifier (*build) (int)>
    int patternOf (const juce::Identifier& type)
    {
        static const auto names = []
        {
            std::array<juce::Identifier, 32> t;
            for (int p = 0; p < 32; ++p)
                t[(size_t) p] = build (p);
            return t;
        }();

        for (int p = 0; p < 32; ++p)
            if (names[(size_t) p] == type)
                return p;

        return -1;
    }

    /** Which stored step pattern, which grid track's step values or its settings node a node
            holds (-1: none). */
    inline int stepPatternOf (const juce::Identifier& type)
    {
        return patternOf<stepPattern> (type);
    }
    inline int gridStepPatternOf (const juce::Identifier& type)
    {
        return patternOf<gridStepPattern> (type);
    }
    inline int gridTrackPatternOf (const juce::Identifier& type)
    {
        return patternOf<gridTrackPattern> (type);
    }

    inline const juce::Identifier steps { "steptree" };
    inline const juce::Identifier triggers { "trigtree" };
}

//==============================================================================================
/** Properties of the root. */
namespace Root
{
    /** Whether the preset carries its samples (an int, 1 or 0); missing: 0. */
    inline const juce::Identifier presetSamples { "V_a" };
    /** The archive the samples are read from (text). */
    inline const juce::Identifier samplePath { "V_b" };
    /** The mode switch on "slicertree" (0 step, 1 grid); missing: 0. */
    inline const juce::Identifier mode { "Z_m" };
}

//==============================================================================================
/** A slicer unit's record ("unit<n>tree") and its slice points ("sliceptree"). */
namespace Slicer
{
    /** The sample's path (text); missing: none loaded. */
    inline const juce::Identifier fileName { "E_0_fname" };
    /** Slice point k (k >= 1, ascending), a fraction 0..1 of the sample. */
    inline juce::Identifier slicePoint (int k)
    {
        return "E_slp" + juce::String (juce::jmax (1, k));
    }
    /** The k of a slice point's key, 0 for any other key. */
    inline int slicePointNumber (const juce::String& key)
    {
        if (! key.startsWith ("E_slp"))
            return 0;
        const auto digits = key.substring (5);
        if (digits.isEmpty() || ! digits.containsOnly ("0123456789") || digits.length() > 6)
            return 0;
        return digits.getIntValue();
    }
    /** The waveform page's zoom (1..64) and view position (0..1). */
    inline const juce::Identifier zoom { "zoomf" };
    constexpr double zoomDefault = 1.0;
    inline const juce::Identifier viewPosition { "dispxf" };
    constexpr double viewPositionDefault = 0.0;
}

//==============================================================================================
/** Per step of a step unit, in "stepmodetree" and its "ptrn" copies: the slice it plays, its
        trim, its switch, its join flag; and the rows that hold one flag per step. */
namespace Step
{
    namespace detail
    {
        inline juce::String stepStem (const char* section, int unit, int step)
        {
            return juce::String (section) + StateKeys::detail::unitPrefix (unit) + juce::String (100 + juce::jlimit (0, 15, step)) + "_";
        }
    }

    /** The slice: start and end (fractions 0..1 of the sample, -1 for none) and the sample
            slot it is cut from (0..7, -1 for none). */
    inline juce::Identifier sliceStart (int unit, int step)
    {
        return detail::stepStem ("B_A_", unit, step) + "slp1";
    }
    inline juce::Identifier sliceEnd (int unit, int step)
    {
        return detail::stepStem ("B_A_", unit, step) + "slp2";
    }
    inline juce::Identifier sliceUnit (int unit, int step)
    {
        return detail::stepStem ("B_A_", unit, step) + "slu";
    }
    constexpr double sliceStartDefault = -1.0, sliceEndDefault = -1.0;
    constexpr int sliceUnitDefault = -1;

    /** The part of the slice that plays: from "a" to "b" (fractions 0..1 of the slice). */
    inline juce::Identifier trimStart (int unit, int step)
    {
        return detail::stepStem ("B_B_", unit, step) + "a";
    }
    inline juce::Identifier trimEnd (int unit, int step)
    {
        return detail::stepStem ("B_B_", unit, step) + "b";
    }
    constexpr double trimStartDefault = 0.0, trimEndDefault = 1.0;

    /** Whether the step sounds (the switch in its slot); missing: on. */
    inline juce::Identifier stepSwitch (int unit, int step)
    {
        return StepRow ("B_C_" + StateKeys::detail::unitPrefix (unit) + "S_a") (step);
    }
    constexpr int stepSwitchDefault = 1;

    /** Whether the step joins the next one; missing: 0. */
    inline juce::Identifier join (int unit, int step)
    {
        return detail::stepStem ("B_H_", unit, step) + "c";
    }

    /** The lock row (one flag per step, shared by the step units) and the on/off row. */
    inline StepRow lockRow()
    {
        return StepRow ("B_G_a");
    }
    inline juce::Identifier lock (int step)
    {
        return lockRow() (step);
    }
    inline StepRow onOffRow()
    {
        return StepRow ("B_D_a");
    }
    constexpr int lockDefault = 0;
}

//==============================================================================================
/** Per step unit, in "stepmodetree" and its "ptrn" copies: the track's settings, the editor's
        selections and the step clock's unit switch. */
namespace Track
{
    /** A track setting: 'a' mute, 'b' solo, 'f' mono (host parameters for unit A, tree
            properties of every pattern), 'c' last step (0..15), 'd' direction (1..6), 'e' divide
            (1..4). */
    inline juce::Identifier setting (int unit, char field)
    {
        return "B_C_" + StateKeys::detail::unitPrefix (unit) + "Q_" + StateKeys::detail::character (field);
    }
    inline juce::Identifier mute (int unit)
    {
        return setting (unit, 'a');
    }
    inline juce::Identifier solo (int unit)
    {
        return setting (unit, 'b');
    }
    inline juce::Identifier lastStep (int unit)
    {
        return setting (unit, 'c');
    }
    inline juce::Identifier direction (int unit)
    {
        return setting (unit, 'd');
    }
    inline juce::Identifier divide (int unit)
    {
        return setting (unit, 'e');
    }
    inline juce::Identifier mono (int unit)
    {
        return setting (unit, 'f');
    }
    constexpr double lastStepDefault = 15.0;
    constexpr int directionDefault = 1, divideDefault = 1;

    /** The lane kind the lane area shows for the unit (0..10, 12 "Main"); missing: 12. */
    inline juce::Identifier laneKind (int unit)
    {
        return "B_C_" + StateKeys::detail::unitPrefix (unit) + "Z_b";
    }
    constexpr int laneKindDefault = 12;

    /** Whether the unit's track editor is on; missing: off. */
    inline juce::Identifier editSwitch (int unit)
    {
        return "B_H_" + StateKeys::detail::unitPrefix (unit) + "w";
    }

    /** The lane area's page (0 step effects, 1..5 tracks). */
    inline const juce::Identifier page { "Z_f" };
}

//==============================================================================================
/** A step unit's parameter lanes A..K (constants below): per lane a row of step values ("a"),
        a second row for some ("b"), and the lane's own fields ("y" step control on, "h" base
        value, "i" .. "k" more base values). */
namespace Lane
{
    constexpr char amp = 'A', chance = 'B', reverse = 'C', playEffect = 'D', roll = 'E', tune = 'F', pan = 'G', filter = 'H',
                   envelope = 'I', sendDelay = 'J', sendReverb = 'K';
    /** The letter of lane kind `kind` (0..10: amp .. sendReverb; clamped). */
    inline char letterOfKind (int kind)
    {
        return (char) ('A' + juce::jlimit (0, 10, kind));
    }

    inline juce::String stem (int unit, char lane)
    {
        return "B_C_" + StateKeys::detail::unitPrefix (unit) + StateKeys::detail::character (lane) + "_";
    }
    inline juce::Identifier field (int unit, char lane, char name)
    {
        return stem (unit, lane) + StateKeys::detail::character (name);
    }
    inline juce::Identifier stepControl (int unit, char lane)
    {
        return field (unit, lane, 'y');
    }
    inline juce::Identifier base (int unit, char lane)
    {
        return field (unit, lane, 'h');
    }
    inline StepRow valueRow (int unit, char lane)
    {
        return StepRow (stem (unit, lane) + "a");
    }
    inline StepRow secondRow (int unit, char lane)
    {
        return StepRow (stem (unit, lane) + "b");
    }
    inline juce::Identifier value (int unit, char lane, int step)
    {
        return valueRow (unit, lane) (step);
    }
    inline juce::Identifier second (int unit, char lane, int step)
    {
        return secondRow (unit, lane) (step);
    }
}

//==============================================================================================
/** A step unit's insert effects: tilt EQ 'A', compressor 'B', lo-fi 'C', drive 'D', each with its
        power ("a") and parameters ("b" ..), and their order ("Z" "a", text "TB:" + four ids). */
namespace UnitFx
{
    constexpr char tilt = 'A', compressor = 'B', lofi = 'C', drive = 'D';

    inline juce::String prefix (int unit, char effect);
    inline juce::Identifier field (int unit, char effect, char name)
    {
        return prefix (unit, effect) + StateKeys::detail::character (name);
    }
    inline juce::Identifier power (int unit, char effect)
    {
        return field (unit, effect, 'a');
    }
    inline juce::Identifier order (int unit)
    {
        return field (unit, 'Z', 'a');
    }
    inline const juce::String orderDefault { "TB:1 2 3 4" };
    /** The order key as the effect-order strip of track 0..15 (letters A..P) names it; the
            step units' tracks 0..4 give order (unit). */
    inline juce::Identifier trackOrder (int track)
    {
        return "B_C_" + StateKeys::detail::trackLetter (track) + "_R_Z_a";
    }
    /** The start of the keys of one effect of a unit, to which a page appends the field's
            letter: "B_C_" + unit + "R_" + effect + "_". */
    inline juce::String prefix (int unit, char effect)
    {
        return "B_C_" + StateKeys::detail::unitPrefix (unit) + "R_" + StateKeys::detail::character (effect) + "_";
    }
}

//==============================================================================================
/** The step-effect slots 0..3 (letters M..P) and their clock, in "stepmodetree". */
namespace StepFx
{
    inline juce::Identifier field (int slot, char name)
    {
        return "B_C_" + StateKeys::detail::character ((char) ('M' + juce::jlimit (0, 3, slot))) + "_" + StateKeys::detail::character (name);
    }
    /** The row of slot `slot`'s step switches ("l" + 10 + step); missing: off. */
    inline StepRow stepRow (int slot)
    {
        return StepRow ("B_C_" + StateKeys::detail::character ((char) ('M' + juce::jlimit (0, 3, slot))) + "_l");
    }
    /** Whether slot `slot` is on at step `step`. */
    inline juce::Identifier step (int slot, int s)
    {
        return stepRow (slot) (s);
    }
    /** Defaults a missing field reads as: type 'b' 1 (bypass), switches 'c'..'f' off, knobs
            'g'..'j' 0.5 (the mix 'k' takes its type's default). */
    constexpr int typeDefault = 1;
    constexpr double knobDefault = 0.5;
    /** The step-effect clock: 'a' last step (missing 15), 'b' direction (1), 'c' divide (1). */
    inline juce::Identifier clock (char name)
    {
        return "B_I_" + StateKeys::detail::character (name);
    }
    constexpr double lastStepDefault = 15.0;
    constexpr int directionDefault = 1, divideDefault = 1;
    /** Whether the step-effect clock drives step unit `unit`; missing: on. */
    inline juce::Identifier unitSwitch (int unit)
    {
        return "B_H_" + StateKeys::detail::unitPrefix (unit) + "v";
    }
}

//==============================================================================================
/** The grid: pattern note blocks, track settings and their step values, as the grid model and
        the dormant grid pages read them. */
namespace Grid
{
    /** Note block n of a grid pattern's node: text "track_start_length". */
    inline juce::Identifier noteBlock (int n)
    {
        return "Y_G_" + juce::String (n);
    }
    /** A grid pattern's blocks: at most 16 tracks of 32 steps. */
    constexpr int numTracks = 16, numSteps = 32;

    /** The start of the step values of array `array` ('M'..'Z') of a track, to which the step's
            number (10 + index) is appended: "Y_" + array + "_" + track + "_". */
    inline juce::String stepValuePrefix (char array, int track)
    {
        return "Y_" + StateKeys::detail::character (array) + "_" + StateKeys::detail::trackLetter (track) + "_";
    }
    /** Step value `index` of array `array` ('M'..'Z') of a track's step pattern node:
            "Y_" + array + "_" + track + "_" + (10 + index); the switches 'Z' take indices 0..10.
            The arrays: 'M' velocity (missing 0.79), 'N' chance (1), 'O' reverse amount (1), 'P' roll
            (0), 'Q' tune (0), 'R' pan (0), 'S' cutoff (1), 'T' start position (0), 'U' trigger delay
            (0), 'V' send delay (0), 'W' send reverb (0); 'X' roll shape (item id, 1), 'Y' reverse
            switch (0), 'Z' lane power (0). */
    inline juce::Identifier stepValue (char array, int track, int index)
    {
        return stepValuePrefix (array, track) + juce::String (10 + index);
    }
    /** The lane the step editor shows, in a track's step pattern node (0..10); missing: 0. */
    inline const juce::Identifier selectedLane { "z_z_z" };
    constexpr int selectedLaneDefault = 0;
    /** The start of a track's slice keys, to which "slu", "slp1" and "slp2" are appended: "D_" + track + "_". */
    inline juce::String slicePrefix (int track)
    {
        return "D_" + StateKeys::detail::trackLetter (track) + "_";
    }
    /** A track's slice, in its settings node: start and end (fractions 0..1 of the sample, -1
            for none) and the sample slot it is cut from (0..7, -1 for none). */
    inline juce::Identifier sliceStart (int track)
    {
        return slicePrefix (track) + "slp1";
    }
    inline juce::Identifier sliceEnd (int track)
    {
        return slicePrefix (track) + "slp2";
    }
    inline juce::Identifier sliceUnit (int track)
    {
        return slicePrefix (track) + "slu";
    }
    constexpr int sliceUnitDefault = -1;
    /** The start of a track's range keys, to which 'a' or 'b' is appended: "F_" + track + "_". */
    inline juce::String rangePrefix (int track)
    {
        return "F_" + StateKeys::detail::trackLetter (track) + "_";
    }
    /** A track's value range ('a' low, missing 0; 'b' high, missing 1), in its settings node:
            the part of its slice that plays, as fractions 0..1 of the slice. */
    inline juce::Identifier range (int track, char name)
    {
        return rangePrefix (track) + StateKeys::detail::character (name);
    }
    constexpr double rangeLowDefault = 0.0, rangeHighDefault = 1.0;
    /** A track's last step ('a', missing 15), setting 'b', mute 'c' and solo 'd' of a pattern
            ("dirsizetree" node). */
    inline juce::Identifier patternSetting (int track, char name)
    {
        return "A_" + StateKeys::detail::trackLetter (track) + "_" + StateKeys::detail::character (name);
    }
    constexpr double lastStepDefault = 15.0, patternSettingBDefault = 0.0;
    /** A track's sound parameter `parameter` ('e' .. 'r'), modulation part `part` (1..4: source,
            amount, source, amount), in its parameter node. */
    inline juce::Identifier parameterModulation (int track, char parameter, int part)
    {
        return modulationPart ("A_" + StateKeys::detail::trackLetter (track) + "_" + StateKeys::detail::character (parameter), part);
    }
    /** A track's sound setting `parameter` ('e' .. 'x'), in its parameter node: the ints and
            flags ('j' filter type, 's' choke group, 't' reverse, 'u' invert, 'v' drive on) under
            this key itself; a modulated value ('e' .. 'i', 'k' .. 'r', 'x') keeps its base under
            soundBase and its modulation parts under parameterModulation. */
    inline juce::Identifier soundSetting (int track, char parameter)
    {
        return "A_" + StateKeys::detail::trackLetter (track) + "_" + StateKeys::detail::character (parameter);
    }
    /** The base value of a modulated sound setting: its key with the part digit 0. */
    inline juce::Identifier soundBase (int track, char parameter)
    {
        return soundSetting (track, parameter).toString() + "0";
    }
    /** A track effect's setting, in its parameter node: "X_" + track + "_" + effect ('A' tilt,
            'B' compressor, 'C' lo-fi, 'D' ring modulator, 'E' sends) + "_" + field; 'a' is an
            effect's on switch. A modulated setting keeps its base under effectBase and its
            modulation parts under effectPart. */
    inline juce::Identifier effectSetting (int track, char effect, char name)
    {
        return "X_" + StateKeys::detail::trackLetter (track) + "_" + StateKeys::detail::character (effect) + "_"
               + StateKeys::detail::character (name);
    }
    inline juce::Identifier effectBase (int track, char effect, char name)
    {
        return effectSetting (track, effect, name).toString() + "0";
    }
    /** Modulation part 1..4 of a track effect's setting, in the form the grid model decodes. */
    inline juce::Identifier effectPart (int track, char effect, char name, int part)
    {
        return modulationPart (effectSetting (track, effect, name).toString(), part);
    }
    /** A track effect's modulation part, as the default tree stores it: "X_" + track + "__" +
            effect + "_" + field + part. */
    inline juce::Identifier effectModulation (int track, char effect, char name, int part)
    {
        return modulationPart ("X_" + StateKeys::detail::trackLetter (track) + "__" + StateKeys::detail::character (effect) + "_"
                                   + StateKeys::detail::character (name),
                               part);
    }
    /** Field `name` of modulation source `source` ('B' .. 'I') of a track, in its source node. */
    inline juce::Identifier sourceField (int track, char source, char name)
    {
        return "G_" + StateKeys::detail::trackLetter (track) + "_" + StateKeys::detail::character (source) + "_"
               + StateKeys::detail::character (name);
    }

    /** A track's settings node: effect order (text), name, modulation tab. */
    inline const juce::Identifier effectOrder { "fxorder" };
    inline const juce::String effectOrderDefault { "TB:1 2 3 4" };
    inline const juce::Identifier trackName { "trkname" };
    inline juce::String trackNameDefault (int track)
    {
        return "TRK " + juce::String (juce::jlimit (0, 15, track) + 1);
    }
    inline const juce::Identifier modulationTab { "modtab" };
    /** The sampler page a track shows (an int: 0 main settings, 1 effects); missing: 0. */
    inline const juce::Identifier samplerPage { "smppage" };
    constexpr int samplerPageDefault = 0;
    /** The focused track ("gridtrksettingtree") and a track's selected parameter ("gridsteptree"). */
    inline const juce::Identifier focusTrack { "focustrk" };
    inline const juce::Identifier parameterSelection { "prmsel" };
}

//==============================================================================================
/** The stored state around the tree: the element a host state and a preset hold (its
        attributes, then one per host parameter, then the tree), and a preset archive's entries. */
namespace HostState
{
    inline const juce::String tag { "ZELMO2FREE" };
    inline const juce::Identifier version { "pluginVersion" };
    inline const juce::Identifier presetName { "presetName" };
    inline const juce::Identifier browserFolder { "lastBrwsPath" };
    inline const juce::Identifier samplePath { "sampPath" };
    /** The entry of a preset archive that holds slicer unit `unit`'s sample (0..2): "unit1" .. "unit3". */
    inline juce::String sampleEntry (int unit)
    {
        return "unit" + juce::String (juce::jlimit (0, 7, unit) + 1);
    }
}

//==============================================================================================
/** Host parameter identifiers: those named outside the parameter table, and those built from parts. */
namespace Param
{
    /** The host parameters named outside the parameter table (its rows use these names too). */
    inline constexpr const char* slicerUnit = "Z_a";
    inline constexpr const char* masterVolume = "Z_d";
    inline constexpr const char* patternBank = "W_k";
    inline constexpr const char* patternSlot = "W_l";
    inline constexpr const char* chainerOn = "W_p";
    inline constexpr const char* chainerPeriod = "W_q";
    inline constexpr const char* chainerLength = "W_r";
    inline constexpr const char* clockPower = "B_Z_a";
    inline constexpr const char* clockSpeed = "B_Z_c";
    inline constexpr const char* clockType = "B_Z_d";
    inline constexpr const char* clockShuffle = "B_Z_f";

    /** A step unit's volume. */
    inline juce::String trackVolume (int unit)
    {
        return "J_" + StateKeys::detail::unitPrefix (unit) + "a";
    }
    /** The pattern and the repeat count of chain step 0..15. */
    inline juce::String chainPattern (int step)
    {
        return "W_s" + juce::String (10 + juce::jlimit (0, 15, step));
    }
    inline juce::String chainRepeat (int step)
    {
        return "W_t" + juce::String (10 + juce::jlimit (0, 15, step));
    }
    /** A send effect's field: the step editor's delay "F_C", reverb "F_D"; the grid's "F_A", "F_B". */
    inline juce::String sendDelay (bool stepMode, char name)
    {
        return juce::String (stepMode ? "F_C_" : "F_A_") + StateKeys::detail::character (name);
    }
    inline juce::String sendReverb (bool stepMode, char name)
    {
        return juce::String (stepMode ? "F_D_" : "F_B_") + StateKeys::detail::character (name);
    }
    /** A master effect's field: EQ 'A', compressor 'B', clipper 'C'; the step editor's "I", the grid's "H". */
    inline juce::String masterEffect (bool stepMode, char section, char name)
    {
        return juce::String (stepMode ? "I_" : "H_") + StateKeys::detail::character (section) + "_" + StateKeys::detail::character (name);
    }
    /** A step unit's track setting as a host parameter (see Track::setting). */
    inline juce::String trackSetting (int unit, char field)
    {
        return Track::setting (unit, field).toString();
    }
}
}
