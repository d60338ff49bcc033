// The modulation sources of the grid voices and their shapes, on the built classes: waveform
// values, the smoother, the 2D curves, the synced LFO's rate, the sample-and-hold's spacing, and
// the editor's curve drawings and source names.

#include "dsp/ModSourceNameTable.h"
#include "dsp/ModulationShapes.h"
#include "gui/kit/CurveShapeSet.h"
#include "core/Zelmo2AudioProcessor.h"
#include "engine/GridMode_Engine.h"
#include "engine/ModulationEngines.h"

#include <gtest/gtest.h>

#include <vector>

// Unity batches put several test files in one translation unit: each keeps its helpers here.
namespace test_modulation_sources
{

namespace modulation_source_tests
{
    // One channel, because the sources under test render a single control signal. The cast is
    // needed since braces do not allow narrowing from int.
    static juce::dsp::ProcessSpec specAt (double rate, int block)
    {
        return { rate, (juce::uint32) block, 1 };
    }

    /** The number of elements of each kind a path holds. */
    struct PathCounts
    {
        int starts = 0, lines = 0, quads = 0, cubics = 0;
    };

    // Walks the path once and tallies its elements. Closing a sub-path is not counted, so a single
    // straight line gives one start and one line.
    static PathCounts countsOf (const juce::Path& p)
    {
        PathCounts c;
        juce::Path::Iterator it (p);
        // The iterator holds no element until next() has returned true, so it has to be called
        // before elementType is read.
        while (it.next())
        {
            switch (it.elementType)
            {
                case juce::Path::Iterator::startNewSubPath: ++c.starts; break;
                case juce::Path::Iterator::lineTo: ++c.lines; break;
                case juce::Path::Iterator::quadraticTo: ++c.quads; break;
                case juce::Path::Iterator::cubicTo: ++c.cubics; break;
                case juce::Path::Iterator::closePath: break;
            }
        }
        return c;
    }
}

using namespace modulation_source_tests;

TEST (ModulationShapes, LfoWaveformValues)
{
    struct Case
    {
        int shape;
        bool invert;
        float phase, value;
    };
    // Inverting turns a value into 1 minus itself, as shape 0 shows at phases 0 and 0.5. Shape 4
    // falls as 1 - phase, 0.35 giving 0.65, yet phase 1.0 gives 1.0, the value that formula has at
    // phase 0. The two rows of shape 5 fix its jump between 0.49 and 0.5.
    const Case cases[] {
        { 0, false, 0.0f, 0.0f },   { 0, false, 0.25f, 0.5f },  { 0, false, 0.5f, 1.0f },
        { 0, false, 0.75f, 0.5f },  { 0, true, 0.0f, 1.0f },    { 0, true, 0.5f, 0.0f },
        { 1, false, 0.25f, 0.5f },  { 1, false, 0.75f, 0.5f },  { 3, false, 1.0f, 0.9967f },
        { 4, false, 0.35f, 0.65f }, { 4, false, 0.65f, 0.35f }, { 4, false, 1.0f, 1.0f },
        { 5, false, 0.5f, 1.0f },   { 5, false, 0.49f, 0.0f },  { 6, false, 1.0f / 3.0f, 0.0f },
        { 6, false, 0.5f, 0.5f },   { 7, false, 0.25f, 0.0f },  { 7, false, 0.6f, 2.0f / 3.0f },
        { 8, false, 0.3f, 0.3f },   { -1, true, 0.3f, 0.3f }, // outside 0..7: the phases stay
    };
    for (const auto& c : cases)
    {
        // Rendering works in place: the block refers to v, which holds the phase going in and the
        // waveform value coming out. The copy keeps c.phase for the failure message.
        float v = c.phase;
        float* channels[] { &v };
        LfoWaveRenderer::render (juce::dsp::AudioBlock<float> (channels, 1, 1), c.shape, c.invert);
        EXPECT_NEAR (v, c.value, 1.0e-4f) << "shape " << c.shape << " at " << c.phase;
    }
}

TEST (ModulationShapes, OnePoleSmootherCoefficientAndFlush)
{
    OnePoleSmoother s;
    s.setSampleRate (44100.0);
    s.setTime (0.005f);
    // The value fits exp (-2 pi / (time x rate)): 0.005 x 44100 is 220.5 samples, and exp
    // (-0.028495) is 0.971907.
    EXPECT_NEAR (s.getCoefficient(), 0.971907f, 1.0e-5f);
    s.setTime (0.0f);
    EXPECT_FALSE (s.isActive());

    // The time goes back to 5 ms because the zero above switched the smoother off, and the loop
    // divides by the coefficient.
    s.setTime (0.005f);
    // The two states bracket the flush limit: 5e-9 has to become exactly 0 while 2e-8 has to
    // survive.
    for (const auto& [state, expected] : { std::pair { 0.000000005f, 0.0f }, std::pair { 0.00000002f, 0.00000002f } })
    {
        // A zero block keeps the state at a x state: start from state / a to land on it.
        s.setState (state / s.getCoefficient());
        float v = 0.0f;
        float* channels[] { &v };
        s.processBlock (juce::dsp::AudioBlock<float> (channels, 1, 1), 1);
        // The tolerance is far below 5e-9, so a state that was not flushed cannot pass as 0.
        EXPECT_NEAR (s.getState(), expected, 1.0e-12f);
    }
}

TEST (ModulationShapes, TdLfoCurves)
{
    struct Case
    {
        int shape;
        float phase, p, x, y;
    };
    const auto pi = juce::MathConstants<float>::pi;
    // The shape 4 points lie on a unit circle and fit cos and sin of (2 pi x phase - p): phase 0
    // with p at pi / 2 gives the angle -pi / 2 and so the point (0, -1). The shape 0 points fit
    // sin (2 pi x phase) across and twice that frequency upwards, which at phase 0.125 is sin (pi
    // / 4) and 1.
    const Case cases[] {
        { 4, 0.0f, 0.0f, 1.0f, 0.0f },
        { 4, 0.25f, 0.0f, 0.0f, 1.0f },
        { 4, 0.0f, pi / 2.0f, 0.0f, -1.0f },
        { 0, 0.0f, 0.0f, 0.0f, 0.0f },
        { 0, 0.125f, 0.0f, std::sin (pi / 4.0f), 1.0f },
    };
    for (const auto& c : cases)
    {
        // On entry x holds the phase and y the parameter p; on return they hold the point. x is
        // passed twice, so the call also covers buffers that share memory.
        float x = c.phase, y = c.p;
        renderTdLfoShape (c.shape, &x, &y, &x, 1);
        EXPECT_NEAR (x, c.x, 1.0e-5f) << c.shape << " " << c.phase;
        EXPECT_NEAR (y, c.y, 1.0e-5f) << c.shape << " " << c.phase;
    }
    float x = 0.3f, y = 0.7f;
    // Shape 6 is not drawn by the renderer, so both inputs have to come back exactly as they went
    // in.
    renderTdLfoShape (6, &x, &y, &x, 1);
    EXPECT_EQ (x, 0.3f);
    EXPECT_EQ (y, 0.7f);

    juce::Path path;
    // The right edge of the bounds lands on 100 only if the curve is scaled to the full width of
    // the box.
    addTdLfoShapeToPath (path, 4, { 0, 0, 100, 100 }, 0.0f, 1.0f);
    EXPECT_EQ (countsOf (path).lines, 100);
    EXPECT_NEAR (path.getBounds().getRight(), 100.0f, 0.01f);
    juce::Path none;
    addTdLfoShapeToPath (none, 6, { 0, 0, 100, 100 }, 0.0f, 1.0f);
    EXPECT_TRUE (none.isEmpty());
}

TEST (ModulationShapes, CurveShapeDrawings)
{
    juce::SharedResourcePointer<CurveShapeSet> set;
    // ASSERT rather than EXPECT, because the lines below index up to path 39 and would read past
    // the end of a shorter list.
    ASSERT_EQ (set->paths.size(), 40u);
    const auto first = countsOf (set->paths[0]);
    EXPECT_EQ (first.starts + first.lines, 2) << "path 0 is two points";
    for (const auto index : { 6, 7, 10 })
        EXPECT_GT (countsOf (set->paths[(size_t) index]).quads, 0) << index;
    EXPECT_EQ (countsOf (set->paths[8]).lines, 100);

    // The half-height drawings reach the top of the box through their mark; path 15 ends at the bottom.
    for (const auto index : { 11, 13, 15, 17, 19, 21, 24, 27, 30, 33 })
    {
        // y grows downwards, so 0 is the top of the box and 100 the bottom. The bounds take in the
        // mark as well as the curve.
        const auto b = set->paths[(size_t) index].getBounds();
        EXPECT_NEAR (b.getY(), 0.0f, 0.01f) << index;
        EXPECT_NEAR (b.getBottom(), 100.0f, 0.01f) << index;
    }
    // The bounds cannot tell where a curve stops, so the path's last point is read instead.
    EXPECT_NEAR (set->paths[16].getCurrentPosition().y, 100.0f, 0.01f) << "powSine ends at the bottom";
    EXPECT_LT (set->paths[39].getCurrentPosition().y, 100.0f);
    EXPECT_GT (set->paths[39].getCurrentPosition().y, 90.0f) << "path 39 returns to nearly 0";
}

TEST (ModulationShapes, SourceNames)
{
    ModSourceNameTable names;
    EXPECT_TRUE (names.contains ("lfo2"));
    // Names match whole and by case: a missing number, an unknown number, capitals and the empty
    // string are all refused.
    for (const auto* s : { "lfo", "lfo3", "LFO1", "" })
        EXPECT_FALSE (names.contains (s)) << s;
    struct Case
    {
        const char* id;
        int source;
        const char* label;
    };
    for (const auto& c : { Case { "sah1", 11, "1" }, Case { "ts1", 1, "V" }, Case { "2dlfox1", 7, "x1" }, Case { "2dlfoy1", 8, "y1" },
                           Case { "2dlfox2", 9, "x2" }, Case { "2dlfoy2", 10, "y2" } })
    {
        // Both directions are checked: from the id to the source number, then from that number to
        // the short label.
        EXPECT_EQ (names.sourceOf (c.id), c.source) << c.id;
        EXPECT_EQ (names.labelOf (c.source), juce::String (c.label)) << c.id;
    }
    EXPECT_EQ (names.labelOf (0), juce::String ("-"));
}

TEST (ModulationEngines, SyncedLfoRunsAtTheDivisionsRate)
{
    MasterData data (nullptr);
    data.tempo = 120.0f;
    // A reference into data, so the settings below reach the engine, which is built for the same
    // track 3 and LFO 1 and is given a pointer to data.
    auto& rec = data.gridTracks[3].lfo[1];
    rec.a = true; // on
    rec.b = 2;    // ramp up: one wrap per cycle
    rec.c = true; // synced
    rec.j = 9;    // a quarter bar
    rec.l = 0.5f; // no offset
    ZvLfoEngine lfo (3, 1, &data);
    lfo.prepare (specAt (48000.0, 480));
    lfo.reset();

    std::vector<float> out (480);
    float* channels[] { out.data() };
    // At 120 beats a minute a beat lasts 0.5 s. A quarter of a four-beat bar is one beat, so the
    // LFO should run at 2 Hz and wrap about twice in the second rendered.
    int wraps = 0;
    float last = 0.0f;
    for (int b = 0; b < 100; ++b) // 1 s
    {
        lfo.renderModulation (juce::dsp::AudioBlock<float> (channels, 1, out.size()), false);
        for (const auto v : out)
        {
            // The ramp climbs by only 2 / 48000 per sample, so a drop of more than 0.5 can only be
            // a wrap. Keeping last across blocks also catches a wrap that falls on a block's first
            // sample.
            if (v < last - 0.5f)
                ++wraps;
            last = v;
            ASSERT_GE (v, 0.0f);
            ASSERT_LE (v, 1.0f);
        }
    }
    EXPECT_NEAR (lfo.getRamp().targetIncrement * 48000.0f, 2.0f, 1.0e-3f);
    // One wrap either way is allowed, since the start phase decides whether a wrap falls just
    // inside or just outside the second.
    EXPECT_NEAR (wraps, 2, 1);
    EXPECT_GT (rec.phaseOut, 0.0f);
}

TEST (ModulationEngines, SampleAndHoldAtTwentyHertzTakesANewValueEvery2400Samples)
{
    MasterData data (nullptr);
    auto& rec = data.gridTracks[0].sampleAndHold[0];
    rec.a = true;
    rec.f = 1.0f; // free rate 1: 20 Hz
    rec.h = 0.0f; // no smoothing
    rec.i = 1.0f;
    SahEngine sah (0, 0, &data);
    // A fixed seed makes the run repeatable. Two equal values in a row would hide a change and
    // double the measured spacing.
    sah.setSeed (5);
    sah.prepare (specAt (48000.0, 128));
    sah.reset();

    std::vector<float> out (128);
    float* channels[] { out.data() };
    std::vector<long> changes;
    float last = -1.0f;
    // 375 blocks of 128 are 48000 samples, enough for about 20 values. 2400 is not a multiple of
    // 128, so the changes also have to come at the right place inside a block.
    for (long b = 0; b < 375; ++b) // 1 s
    {
        sah.renderModulation (juce::dsp::AudioBlock<float> (channels, 1, out.size()), false);
        for (size_t i = 0; i < out.size(); ++i)
        {
            // The first block is left out of the list, but last still follows it, so the second
            // block is compared with a real output value.
            if (out[i] != last && b > 0)
                changes.push_back (b * 128 + (long) i);
            last = out[i];
        }
    }
    ASSERT_GE (changes.size(), 10u);
    // Begins at 2, which leaves out the first recorded spacing. The size check above makes sure
    // that there are spacings to compare.
    for (size_t k = 2; k < changes.size(); ++k)
        EXPECT_NEAR ((double) (changes[k] - changes[k - 1]), 2400, 1) << k;
}

TEST (ModulationEngines, EnvelopeSourceWithAllSettingsAtZero)
{
    MasterData data (nullptr);
    auto& rec = data.gridTracks[2].envelope[0];
    rec.a = true;
    rec.b = rec.c = rec.d = 0.0f;
    EnvEngine env (2, 0, &data);
    env.prepare (specAt (48000.0, 64));
    env.start();
    // A setting of 0 still gives 1 ms, or 48 samples at 48 kHz, so neither attack nor decay has
    // zero length.
    EXPECT_NEAR (env.getEnvelope().attackTime, 0.001f, 1.0e-7f);
    EXPECT_NEAR (env.getEnvelope().decayTime, 0.001f, 1.0e-7f);
    EXPECT_EQ (env.getEnvelope().holdCounter, 4);

    std::vector<float> out (64);
    float* channels[] { out.data() };
    float peak = 0.0f;
    // Ten blocks of 64 are 640 samples, well beyond the 48 + 4 + 48 of attack, hold and decay, so
    // the last sample must have fallen back to nearly 0.
    for (int b = 0; b < 10; ++b)
    {
        env.renderModulation (juce::dsp::AudioBlock<float> (channels, 1, out.size()), true);
        for (const auto v : out)
            peak = juce::jmax (peak, v);
    }
    EXPECT_GT (peak, 0.9f);
    EXPECT_LT (out.back(), 0.01f);
    // Switching the source off takes effect at the next render, which has to overwrite the old
    // block with 0.
    rec.a = false;
    env.renderModulation (juce::dsp::AudioBlock<float> (channels, 1, out.size()), true);
    EXPECT_EQ (out.front(), 0.0f);
}

TEST (GridEngine, TrackSoundsLoadTheNamedPortionOfTheirSlot)
{
    MasterData data (nullptr);
    GridMode_Engine grid (data);
    grid.prepare ({ 48000.0, 512, 2 });

    // Left holds each sample's own index and right its negative, so one value read back shows both
    // the position and the channel it came from.
    juce::AudioBuffer<float> sample (2, 1000);
    for (int i = 0; i < 1000; ++i)
    {
        sample.setSample (0, i, (float) i);
        sample.setSample (1, i, (float) -i);
    }
    grid.setSampleSlot (2, juce::dsp::AudioBlock<float> (sample));

    juce::ValueTree root ("mastertree"), gridTree ("gridtree"), settings ("gridtrksettingtree");
    // Tree nodes count from 1 and tracks from 0: trktree1 with letter A is track 0, and trktree16
    // with letter P is track 15.
    juce::ValueTree trackA ("trktree1"), trackP ("trktree16");
    settings.appendChild (trackA, nullptr);
    settings.appendChild (trackP, nullptr);
    settings.appendChild (juce::ValueTree ("trktree2"), nullptr);
    gridTree.appendChild (settings, nullptr);
    root.appendChild (gridTree, nullptr);
    grid.attachState (root);

    // Reversed points load min..max; a point beyond the slot is limited to its end.
    struct Case
    {
        int track;
        juce::ValueTree node;
        const char* letter;
        double p1, p2;
        int length, first;
    };
    // The points are fractions of the 1000 samples. A gives 250 to 750, so 500 samples from 250. P
    // starts at 900 and its 3.0 is limited to 1000, which leaves 100.
    for (const auto& c : { Case { 0, trackA, "A", 0.75, 0.25, 500, 250 }, Case { 15, trackP, "P", 0.9, 3.0, 100, 900 } })
    {
        const auto prefix = juce::String ("D_") + c.letter + "_";
        auto node = c.node; // the same tree node, not a copy of its properties
        node.setProperty (prefix + "slu", 2, nullptr);
        node.setProperty (prefix + "slp1", c.p1, nullptr);
        node.setProperty (prefix + "slp2", c.p2, nullptr);
        grid.updateTrackSounds (c.track);
        EXPECT_EQ (grid.getTrackSoundLength (c.track), c.length) << c.letter;
        EXPECT_EQ (grid.getTrackSoundSample (c.track, 0, 0), (float) c.first) << c.letter;
        // Checks the far end on the right channel: -(250 + 500 - 1) is -749 for A, and -999 for P.
        EXPECT_EQ (grid.getTrackSoundSample (c.track, 1, c.length - 1), (float) -(c.first + c.length - 1)) << c.letter;
    }

    // A track without a slot keeps its sound (100 samples of silence from the start); so does a
    // negative track.
    grid.updateTrackSounds (1);
    grid.updateTrackSounds (-1);
    EXPECT_EQ (grid.getTrackSoundLength (1), 100);
    EXPECT_EQ (grid.getTrackSoundSample (1, 0, 50), 0.0f);
    // Taking the slot away after a load leaves the loaded sound in place, still 500 samples long.
    trackA.setProperty ("D_A_slu", -1, nullptr);
    grid.updateTrackSounds (0);
    EXPECT_EQ (grid.getTrackSoundLength (0), 500);
}

TEST (GridEngine, ModulationSourcesFollowTheTrackSwitches)
{
    // The query belongs to the processor, so a whole one is built and its own masterData is
    // edited.
    Zelmo2AudioProcessor p;
    auto& track = p.masterData.gridTracks[3];
    track.lfo[1].a = true;
    track.sampleAndHold[0].a = true;
    struct Case
    {
        int source, track, available;
    };
    // Source 5 is available on track 3, where switches were set, but not on track 2, which keeps
    // its defaults. Track 16 and sources 0 and 12 answer 0 as well.
    for (const auto& c : { Case { 4, 3, 0 }, Case { 5, 3, 1 }, Case { 10, 3, 1 }, Case { 11, 3, 0 }, Case { 5, 2, 0 }, Case { 7, 3, 1 },
                           Case { 9, 0, 1 }, Case { 5, 16, 0 }, Case { 12, 3, 0 }, Case { 2, 3, 1 }, Case { 0, 3, 0 } })
        EXPECT_EQ (p.isModSourceAvailable (c.source, c.track), c.available) << c.source << " " << c.track;
}

} // namespace test_modulation_sources
