#pragma once

#include "engine/StepMode_ClockHandler.h"
#include "engine/Zelmo2_MainEngine.h"
#include "model/MasterData.h"

#include <cmath>
#include <memory>
#include <vector>

// Drives the main engine's transport sync and the step clock the way the step-mode engine
// does, from a simulated host transport, and records where each step event lands.
namespace clocktest
{
struct Hit
{
    long long sample; // absolute sample of the event (block start + offset)
    int step;         // step index (note - 36)
};

struct Rig
{
    std::unique_ptr<MasterData> data = std::make_unique<MasterData> (nullptr);
    Zelmo2_MainEngine::SlotViews slots {};
    std::unique_ptr<Zelmo2_MainEngine> engine;
    std::unique_ptr<StepMode_ClockHandler> clock;
    std::vector<StepEvent> events;
    double sampleRate = 48000.0;
    double bpm = 120.0;
    int maxBlock = 8192;

    // host loop, in beats; off when loopEnd <= loopStart
    double loopStart = 0.0, loopEnd = 0.0;
    bool splitAtLoopEnd = true; // hosts that end a block at the loop end

    Rig (double rate, double tempo, int maximumBlock = 8192) : sampleRate (rate), bpm (tempo), maxBlock (maximumBlock)
    {
        engine = std::make_unique<Zelmo2_MainEngine> (*data, slots);
        clock = std::make_unique<StepMode_ClockHandler> (data.get());
        engine->setStepClock (clock.get());

        auto& rec = unit0 (0);
        for (int s = 0; s < 16; ++s)
        {
            rec.stepSwitches[s] = true;
            rec.steps[s].update ([&] (StepEntry& e) { e.sampleSlot = 0; });
        }
    }

    StepPatternRecord& unit0 (int pattern) { return data->stepData.stepSampler.record (0, pattern); }

    void prepare()
    {
        const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) maxBlock, 2 };
        engine->prepare (spec);
        clock->prepare (spec);
        events.reserve ((size_t) StepMode_ClockHandler::maxEventsPerBlock (maxBlock));
    }

    double samplesPerBeat() const { return sampleRate * 60.0 / bpm; }

    juce::AudioPlayHead::PositionInfo positionAt (double ppq, bool isPlaying = true) const
    {
        juce::AudioPlayHead::PositionInfo p;
        p.setIsPlaying (isPlaying);
        p.setBpm (bpm);
        p.setPpqPosition (ppq);
        if (loopEnd > loopStart)
        {
            p.setIsLooping (true);
            p.setLoopPoints (juce::AudioPlayHead::LoopPoints { loopStart, loopEnd });
        }
        return p;
    }

    /** One block at host position ppq; appends the hits with absolute sample base + offset. */
    void block (double ppq, int n, long long base, std::vector<Hit>& hits, bool isPlaying = true)
    {
        engine->syncToHost (positionAt (ppq, isPlaying), n);
        events.clear();
        if (engine->playing && StepMode_ClockHandler::shouldRun (*data))
            clock->processBlock (true, engine->getPhaseBlock (n), events, engine->nearLoopEnd, n);
        else
            clock->processBlock (false, engine->getPhaseBlock (n), events, engine->nearLoopEnd, n);

        for (const auto& e : events)
            hits.push_back ({ base + e.sampleOffset, e.note - 36 });
    }

    /** Plays `total` samples from host sample `start` in blocks of `blockSize`. Returns the
            hits on the output timeline (sample 0 = first rendered sample). Within a loop the
            host position wraps from the loop end to the loop start. */
    std::vector<Hit> play (long long start, long long total, int blockSize)
    {
        std::vector<Hit> hits;
        const auto spb = samplesPerBeat();
        auto hostPos = (double) start; // host position in samples
        long long rendered = 0;

        while (rendered < total)
        {
            auto n = (int) std::min<long long> (blockSize, total - rendered);
            const bool looping = loopEnd > loopStart;
            if (looping && splitAtLoopEnd)
            {
                const auto untilEnd = (long long) std::ceil (loopEnd * spb - hostPos);
                if (untilEnd > 0 && untilEnd < n)
                    n = (int) untilEnd;
            }

            block (hostPos / spb, n, rendered, hits);
            rendered += n;
            hostPos += n;
            if (looping && hostPos >= loopEnd * spb - 1.0e-6)
                hostPos -= (loopEnd - loopStart) * spb;
        }
        return hits;
    }
};
}
