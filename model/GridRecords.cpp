/*
 * Gives the grid records their non-zero starting values and resolves one-letter codes to the
 * fields that hold them. The two lookups return a pointer into the record, or nullptr for a letter
 * with no matching field, so callers must test the result. The setField methods take every value
 * as a float, convert it to the field's own type and ignore unknown letters.
 */
#include "model/GridRecords.h"

#include "model/TreeRead.h"

// Sets only what must not start at zero; the other arrays are zeroed by their initialisers in the
// class.
GridPatternRecord::GridPatternRecord()
{
    for (int t = 0; t < numTracks; ++t)
    {
        lastStep[t] = 15;

        for (int s = 0; s < numSteps; ++s)
        {
            velocity[t][s] = 0.79f;
            chance[t][s] = 1.0f;
            reverse[t][s] = 1.0f;
            cutoff[t][s] = 1.0f;
            startPos[t][s] = 0.5f;
            trigDelay[t][s] = 0.5f;
        }
    }
}

// Returns the first track's row, so a caller writes result[track][step] and must keep both indices
// in range itself. P, X and Y hold ints and therefore give nullptr here.
RelaxedAtomic<float> (*GridPatternRecord::floatArray (char letter) noexcept)[GridPatternRecord::numSteps]
{
    switch (letter)
    {
        case 'M': return velocity;
        case 'N': return chance;
        case 'O': return reverse;
        case 'Q': return tune;
        case 'R': return pan;
        case 'S': return cutoff;
        case 'T': return startPos;
        case 'U': return trigDelay;
        case 'V': return sendDelay;
        case 'W': return sendReverb;
        default: return nullptr;
    }
}

// Flags turn on strictly above 0.5, so 0.5 itself reads as false. phaseOut has no letter, which
// keeps it out of reach of incoming values.
void GridLfoSource::setField (char field, float v) noexcept
{
    const bool flag = v > 0.5f;

    switch (field)
    {
        case 'a': a = flag; break;
        case 'b': b = TreeRead::toInt (v); break;
        case 'c': c = flag; break;
        case 'd': d = TreeRead::toInt (v); break;
        case 'e': e = flag; break;
        case 'f': f = flag; break;
        case 'g': g = flag; break;
        case 'h': h = flag; break;
        case 'i': i = v; break;
        case 'j': j = TreeRead::toInt (v); break;
        case 'k': k = v; break;
        case 'l': l = v; break;
        case 'm': m = v; break;
        case 'n': n = v; break;
        default: break;
    }
}

// The letters are typed differently from GridLfoSource: e is a float here but a flag there, and f
// is an int here.
void Grid2dLfoSource::setField (char field, float v) noexcept
{
    const bool flag = v > 0.5f;

    switch (field)
    {
        case 'a': a = flag; break;
        case 'b': b = TreeRead::toInt (v); break;
        case 'c': c = flag; break;
        case 'd': d = TreeRead::toInt (v); break;
        case 'e': e = v; break;
        case 'f': f = TreeRead::toInt (v); break;
        case 'g': g = v; break;
        case 'h': h = v; break;
        default: break;
    }
}

void GridSahSource::setField (char field, float v) noexcept
{
    const bool flag = v > 0.5f;

    switch (field)
    {
        case 'a': a = flag; break;
        case 'b': b = flag; break;
        case 'c': c = TreeRead::toInt (v); break;
        case 'd': d = flag; break;
        case 'e': e = flag; break;
        case 'f': f = v; break;
        case 'g': g = TreeRead::toInt (v); break;
        case 'h': h = v; break;
        case 'i': i = v; break;
        default: break;
    }
}

void GridEnvSource::setField (char field, float v) noexcept
{
    switch (field)
    {
        case 'a': a = v > 0.5f; break;
        case 'b': b = v; break;
        case 'c': c = v; break;
        case 'd': d = v; break;
        default: break;
    }
}

// The pointer stays valid as long as the record. Letters inside the range that are plain ints or
// flags, such as j and s, give nullptr.
ModulatedValue* GridTrackRecord::soundValue (char letter) noexcept
{
    switch (letter)
    {
        case 'e': return &soundE;
        case 'f': return &soundF;
        case 'g': return &soundG;
        case 'h': return &soundH;
        case 'i': return &soundI;
        case 'k': return &soundK;
        case 'l': return &soundL;
        case 'm': return &soundM;
        case 'n': return &soundN;
        case 'o': return &soundO;
        case 'p': return &soundP;
        case 'q': return &soundQ;
        case 'r': return &soundR;
        case 'x': return &soundX;
        default: return nullptr;
    }
}
