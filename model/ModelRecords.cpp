/*
 * Turns a one-letter field code and a float into a store on the matching record member, so
 * settings can be applied one at a time. Each store is a separate relaxed atomic, so the audio
 * thread may briefly see one field new and its neighbour still old.
 */
#include "model/ModelRecords.h"

#include "model/TreeRead.h"

void SendFxRecord::setDelayField (char f, float v) noexcept
{
    switch (f)
    {
        // Switches arrive as floats: 1.0 turns sync on, while exactly 0.5 or a NaN leaves it off.
        case 'b': delaySync = v > 0.5f; break;
        case 'c': delaySyncType = TreeRead::toInt (v); break;
        case 'd': delayPingPong = v > 0.5f; break;
        case 'e': delayReverse = v > 0.5f; break;
        case 'f': delayFreeTime = v; break;
        case 'g': delaySyncTime = TreeRead::toInt (v); break;
        case 'h': delayTimeOffset = v; break;
        case 'i': delayFeedback = v; break;
        case 'j': delayHighPass = v; break;
        case 'k': delayLowPass = v; break;
        // Letters do not follow declaration order: drive comes before the modulation pair here,
        // but after it in the record.
        case 'l': delayDrive = v; break;
        case 'm': delayModRate = v; break;
        case 'n': delayModDepth = v; break;
        case 'o': delayDuckSensitivity = v; break;
        case 'p': delayDuckRelease = v; break;
        default: break;
    }
}

void SendFxRecord::setReverbField (char f, float v) noexcept
{
    // The same letter means something else than in setDelayField ('e' is high pass here, reverse
    // there), so the caller must pick the section first. Letter 'a' reaches default and leaves
    // reverbReserved as it was.
    switch (f)
    {
        case 'b': reverbPreDelay = v; break;
        case 'c': reverbDamping = v; break;
        case 'd': reverbDecay = v; break;
        case 'e': reverbHighPass = v; break;
        case 'f': reverbLowPass = v; break;
        case 'g': reverbModRate = v; break;
        case 'h': reverbModDepth = v; break;
        case 'i': reverbGain = v; break;
        case 'j': reverbDuckSensitivity = v; break;
        case 'k': reverbDuckRelease = v; break;
        default: break;
    }
}

void initSendFxRecords (SendFxRecord* records, int count) noexcept
{
    // Both reserved flags end up off, unlike with resetValues(). A count of zero or less writes
    // nothing.
    for (int i = 0; i < count; ++i)
        records[i] = SendFxRecord();
}

void CompMeterRecord::setField (char part, char f, float v) noexcept
{
    // Only the switch letters use this; the others store v itself.
    const bool flag = v > 0.5f;

    // No lock is needed, since it guards the level history, which is not touched here.
    if (part == 'A')
    {
        switch (f)
        {
            case 'a': eqOn = flag; break;
            case 'b': eqLowGain = v; break;
            case 'c': eqMidGain = v; break;
            case 'd': eqHighGain = v; break;
            case 'e': eqLowFreq = v; break;
            case 'f': eqMidFreq = v; break;
            case 'g': eqHighFreq = v; break;
            default: break;
        }
    }
    else if (part == 'B')
    {
        switch (f)
        {
            case 'a': compOn = flag; break;
            case 'b': compThreshold = v; break;
            case 'c': compRatio = v; break;
            case 'd': compAttack = v; break;
            case 'e': compRelease = v; break;
            case 'f': compGain = v; break;
            case 'g': compMix = v; break;
            case 'h': compMakeup = flag; break;
            default: break;
        }
    }
    else if (part == 'C')
    {
        switch (f)
        {
            case 'a': clipOn = flag; break;
            case 'b': clipType = TreeRead::toInt (v); break;
            case 'c': clipDrive = v; break;
            case 'd': clipColour = v; break;
            case 'e': clipMix = v; break;
            default: break;
        }
    }
}
