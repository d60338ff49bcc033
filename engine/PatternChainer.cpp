/*
 * Chooses the pattern to play by walking a chain of steps, each lasting one period plus its
 * repeats. advance takes whole periods out of pulseCount, moves position and writes the caller's
 * pattern; after reset it first derives the place in the chain from the host position. Settings
 * are read afresh on each call, and publish reports moves to the record of the current mode.
 */
#include "engine/PatternChainer.h"

#include <cmath>

PatternChainer::PatternChainer (MasterData* d, bool isStepMode) noexcept : stepMode (isStepMode), data (d) {}

void PatternChainer::reset() noexcept
{
    // The -1 marks that no step has been reached; resync makes the next advance locate one.
    position = -1;
    pulseCount = 1;
    resync = true;
}

PatternChainer::Settings PatternChainer::readSettings() const noexcept
{
    Settings s;
    if (stepMode)
    {
        const auto& sd = data->stepData;
        s.on = sd.chainerOn;
        s.periodExponent = sd.chainerStepIncrement;
        // The stored size is zero-based: 3 means four steps.
        s.count = sd.chainerStepSize + 1;
        s.patterns = sd.chainPatterns;
        s.repeats = sd.chainRepeats;
    }
    else
    {
        const auto& gd = data->gridData;
        s.on = gd.chainerOn;
        s.periodExponent = gd.chainerStepIncrement;
        s.count = gd.chainerStepSize + 1;
        s.patterns = gd.chainSteps;
        s.repeats = gd.chainRepeats;
    }

    // Stored settings outside their ranges would index past the chain or divide by zero.
    s.count = juce::jlimit (1, maxChainSteps, s.count);
    s.periodExponent = juce::jlimit (0, 3, s.periodExponent);
    return s;
}

int PatternChainer::patternAt (const Settings& s, int index) noexcept
{
    // An unusable entry becomes -1, which is handed on as the pattern.
    const int p = s.patterns[juce::jlimit (0, maxChainSteps - 1, index)];
    return juce::isPositiveAndBelow (p, MasterData::numPatterns) ? p : -1;
}

int PatternChainer::repeatsAt (const Settings& s, int index) noexcept
{
    return juce::jlimit (0, 7, s.repeats[juce::jlimit (0, maxChainSteps - 1, index)]);
}

void PatternChainer::publish (int chainPosition, bool matches) noexcept
{
    if (stepMode)
    {
        data->stepData.chainerPosition = chainPosition;
        data->stepData.shownPattern = matches;
        data->stepData.chainMoved = true;
    }
    else
    {
        data->gridData.chainPosition = chainPosition;
    }
}

void PatternChainer::holdNearLoopEnd (bool& flag) const noexcept
{
    // With the loop end at 16 and the host at 15.95 only 0.05 is left, so the change is held back.
    if (data->inLoop && data->loopEnd - data->hostPosition < 0.085f)
        flag = false;
}

void PatternChainer::advance (int& pattern) noexcept
{
    const auto s = readSettings();
    const auto period = periodOf (s);
    auto base = juce::jmax (position, 0);

    // Locating leaves pulseCount below one period, so the loop is skipped and the located pattern
    // is used as it stands.
    if (resync)
        locateFromHostPosition (pattern);

    bool stepped = false;

    // A long host block can carry several periods' worth of pulses: each full period moves
    // the chain on by the same rule, so none is lost.
    while (pulseCount >= period)
    {
        pulseCount -= period;

        // A step with one repeat starts with repeatsLeft at 2: the first period lowers it to 1 and
        // stays, the second to 0 and moves on.
        bool stays = false;
        if (repeatsLeft > 0)
            stays = --repeatsLeft > 0;

        if (! stays && ! resync)
            ++base;

        // base is wrapped only for the lookup and keeps growing, so even a one-step chain sees a
        // new position and reloads its repeats.
        if (base != position)
            repeatsLeft = repeatsAt (s, base % s.count) + 1;

        position = juce::jmax (base, 0);
        base = position;
        stepped = true;
    }

    if (stepped)
        holdNearLoopEnd (stepped);

    // Counting went on above, so the position keeps moving while the chain is off; only the
    // caller's pattern is left alone.
    if (! s.on)
    {
        if (stepMode)
            data->stepData.shownPattern = true;
        resync = false;
        return;
    }

    if (! stepped)
    {
        pattern = currentPattern;
        resync = false;
        return;
    }

    const auto i = position % s.count;
    const auto p = patternAt (s, i);
    // Compared before pattern is overwritten, or it would always match.
    const bool matches = pattern == p;
    currentPattern = p;
    pattern = p;
    publish (i, matches);
    resync = false;
}

void PatternChainer::locateFromHostPosition (int& pattern) noexcept
{
    const auto s = readSettings();
    const auto period = periodOf (s);

    // The chain as (step, periods left) pairs, one per period.
    int listLength = 0;
    juce::int64 total = 0;
    for (int i = 0; i < s.count; ++i)
    {
        const auto r = repeatsAt (s, i) + 1;
        listLength += r;
        total += (juce::int64) period * r;
    }

    // Position in steps of the 16-step cycle, taken 0.099 beats early so that a position just
    // before a step boundary counts as the next step.
    const auto steps = std::floor (((double) data->hostPosition + 0.099) * 4.0 * (double) data->resyncRate);
    // Positions before the start count as step 0.
    const auto x = (juce::uint32) (juce::int64) juce::jmax (0.0, steps);
    locatedStep = (juce::int64) x;
    // With a period of 16, repeats of 1 and 0 and resyncRate 1, the chain is 48 long. Position 9
    // gives step 36, so pairIndex 2: the first entry uses up two, leaving the second with one
    // period left and pulseCount 4.
    const auto u = (juce::int64) x % total;
    auto pairIndex = (int) ((u / period) % listLength);

    int step = 0, left = 1;
    for (int i = 0; i < s.count; ++i)
    {
        const auto r = repeatsAt (s, i) + 1;
        if (pairIndex < r)
        {
            step = i;
            left = r - pairIndex;
            break;
        }
        pairIndex -= r;
    }

    position = juce::jlimit (0, maxChainSteps - 1, step);
    repeatsLeft = left;
    pulseCount = (int) (u % period);

    const auto p = patternAt (s, position);
    publish (position, pattern == p);
    if (s.on)
        pattern = p;
    // Noted even while the chain is off, because advance falls back on it when no step was taken.
    currentPattern = p;
}
