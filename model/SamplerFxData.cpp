/*
 * Turns keyed parameter values and an order text into the settings of one effect chain. Order text
 * takes a delayed path: setFxOrder stores it and starts a timer, whose callback decodes it and
 * publishes four stage indices together through a HandOver. Effect values take a direct path:
 * setUnitField and setGridField pick section and field letters out of the identifier by position
 * and write the matching field at once. Both key forms share the tilt and compressor decoding,
 * then diverge.
 */
#include "model/SamplerFxData.h"

#include "model/TreeRead.h"

SamplerFxData::~SamplerFxData()
{
    stopTimer (orderDecodeJob);
}

void SamplerFxData::setFxOrder (const juce::String& text)
{
    orderText = text;
    // Starting a running job restarts its 5 ms, so texts arriving in quick succession lead to one
    // decode, of the last text.
    startTimer (orderDecodeJob, 5);
}

void SamplerFxData::timerCallback (int timerId)
{
    if (timerId != orderDecodeJob)
        return;

    // The job would otherwise repeat every 5 ms; stopping it makes each stored text decode once.
    stopTimer (orderDecodeJob);

    int newOrder[4];
    decodeOrder (orderText, newOrder);
    applyOrder (newOrder);
}

void SamplerFxData::decodeOrder (const juce::String& text, int (&result)[4])
{
    // The default goes in first, so every early return below leaves a valid order in result.
    for (int i = 0; i < 4; ++i)
        result[i] = i;

    const auto body = text.length() > 3 ? text.substring (3) : juce::String();
    const auto tokens = juce::StringArray::fromTokens (body, " \t\r\n", {});

    // Only an order that runs each stage exactly once is taken: any other text (a stage left out
    // or repeated, an unknown number, too few numbers) keeps the default order.
    int decoded[4] {};
    bool seen[4] {};
    int position = 0;

    for (const auto& token : tokens)
    {
        // Two separators in a row yield an empty token, which is skipped rather than rejected.
        if (token.isEmpty())
            continue;

        // Leaving before the checks means a bad fifth token cannot reject four good ones.
        if (position == 4)
            break;

        // "TB:3 1 2 4" gives 2, 0, 1, 3; a longer token such as "12" becomes -1 and fails the
        // range check, which must come before seen is indexed.
        const auto stage = token.length() == 1 ? (int) (token[0] - '1') : -1;

        if (! juce::isPositiveAndBelow (stage, 4) || seen[stage])
            return;

        seen[stage] = true;
        decoded[position++] = stage;
    }

    if (position < 4)
        return;

    for (int i = 0; i < 4; ++i)
        result[i] = decoded[i];
}

void SamplerFxData::applyOrder (const int (&newOrder)[4]) noexcept
{
    order = StageOrder { newOrder[0], newOrder[1], newOrder[2], newOrder[3] };
}

void SamplerFxData::copySettingsFrom (const SamplerFxData& other)
{
    if (&other == this)
        return;

    orderText = other.orderText;
    order = other.order;
    // Assigns only the settings base, field by field, so the timer base stays untouched.
    static_cast<SamplerFxSettings&> (*this) = static_cast<const SamplerFxSettings&> (other);
}

// Tilt ('A') and compressor ('B') fields read the same for a step unit and a grid track; only
// the positions of the section and field letters differ.
void SamplerFxData::setTiltOrCompField (char section, char f, const PropertyId& id, float value) noexcept
{
    const bool flag = value > 0.5f;

    if (section == 'A')
    {
        if (f == 'a')
            tiltOn = flag;
        else if (f >= 'b' && f <= 'd')
            tilt[f - 'b'].set (id, value);
    }
    else
    {
        if (f == 'a')
            compOn = flag;
        else if (f >= 'b' && f <= 'g')
            comp[f - 'b'].set (id, value);
        else if (f == 'h')
            compFlag = flag;
    }
}

void SamplerFxData::setUnitField (const PropertyId& id, float value) noexcept
{
    // In "B_C_A_R_B_c0", position 8 is 'B' and position 10 is 'c', which selects comp[1].
    constexpr int section = 8;
    const auto f = id[10];
    const bool flag = value > 0.5f;

    switch (id[section])
    {
        case 'A':
        case 'B': setTiltOrCompField (id[section], f, id, value); break;

        case 'C':
            if (f == 'a')
                lofiOn = flag;
            else if (f >= 'b' && f <= 'g')
                lofi[f - 'b'].set (id, value);
            else if (f == 'h')
                lofiInt = TreeRead::toInt (value);
            break;

        case 'D':
            if (f == 'a')
                driveOn = flag;
            else if (f >= 'b' && f <= 'd')
                drive[f - 'b'].set (id, value);
            else if (f == 'e')
                driveInt = TreeRead::toInt (value);
            break;

        default: break;
    }
}

void SamplerFxData::setGridField (const PropertyId& id, float value) noexcept
{
    constexpr int section = 4;
    const auto f = id[6];
    const bool flag = value > 0.5f;

    switch (id[section])
    {
        case 'A':
        case 'B': setTiltOrCompField (id[section], f, id, value); break;

        case 'C':
            // The grid letters differ from the step unit's: b is the int, e..h the first four
            // parameters, c and d the last two.
            if (f == 'a')
                lofiOn = flag;
            else if (f == 'b')
                lofiInt = TreeRead::toInt (value);
            else if (f >= 'e' && f <= 'h')
                lofi[f - 'e'].set (id, value);
            else if (f == 'c' || f == 'd')
                lofi[4 + (f - 'c')].set (id, value);
            break;

        // Section 'D' fills blockD here, whereas in the step-unit form it fills drive.
        case 'D':
            if (f == 'a')
                blockDOn = flag;
            else if (f >= 'b' && f <= 'e')
                blockD[f - 'b'].set (id, value);
            break;

        case 'E':
            if (f == 'a' || f == 'b')
                blockE[f - 'a'].set (id, value);
            break;

        default: break;
    }
}
