// Every parameter whose text names a time, a frequency or a gain, checked against the sound: the
// parameter is set through its host parameter, its text is read as a host reads it, and the
// quantity is measured on the output of what the processor plays with that setting (the whole
// processor, or the send and master stages it runs, reading its records).

#include "engine/MasterChain.h"
#include "engine/SendFX_Delay.h"
#include "engine/SendFX_Reverb.h"
#include "tests/unit/ChainTestTools.h"
#include "tests/unit/PlayingProcessorRig.h"

#include <gtest/gtest.h>

#include <complex>
#include <functional>

namespace test_texts_match_sound
{

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    constexpr double pi = juce::MathConstants<double>::pi;

    /** A quantity measured on each output channel: left, right. */
    using PerChannel = std::array<double, 2>;

    template <typename Measure>
    PerChannel eachChannel (Measure&& measure)
    {
        return { measure (0), measure (1) };
    }

    //==============================================================================================
    // What a text says: its number in seconds, hertz, decibels or percent. A note value ("1/16")
    // is read at the 120 BPM every measurement here runs at (a whole note lasts 2 s).
    enum class Unit
    {
        seconds,
        hertz,
        decibels,
        percent
    };

    struct Figure
    {
        double value = 0.0;
        Unit unit = Unit::seconds;
    };

    Figure readFigure (const juce::String& text)
    {
        const auto t = text.trim();
        if (t.matchesWildcard ("1/*", false))
            return { 2.0 / t.fromFirstOccurrenceOf ("/", false, false).getDoubleValue(), Unit::seconds };

        const auto unit = t.retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ%");
        const auto number = t.getDoubleValue();
        if (unit == "ms")
            return { number * 0.001, Unit::seconds };
        if (unit == "s")
            return { number, Unit::seconds };
        if (unit == "kHz")
            return { number * 1000.0, Unit::hertz };
        if (unit == "Hz")
            return { number, Unit::hertz };
        if (unit == "dB")
            return { number, Unit::decibels };
        if (unit == "%")
            return { number, Unit::percent };

        ADD_FAILURE() << "a text with no unit to compare: " << text;
        return {};
    }

    /** Times and frequencies within 3 %, levels within 0.3 dB, percentages within 3 % (or a
        tenth of a point, the texts' own step, around 0). */
    bool agrees (const Figure& text, double measured)
    {
        const auto error = std::abs (measured - text.value);
        switch (text.unit)
        {
            case Unit::decibels: return error <= 0.3;
            case Unit::percent: return error <= 0.03 * std::abs (text.value) + 0.1;
            case Unit::seconds: return error <= 0.03 * std::abs (text.value) + 1.0e-5;
            case Unit::hertz: return error <= 0.03 * std::abs (text.value);
        }
        return false;
    }

    //==============================================================================================
    /** A processor as a host holds it: parameters set by real value through the host parameters,
        texts read as a host reads them. */
    struct Rig
    {
        Zelmo2AudioProcessor processor;

        void set (const char* id, float value)
        {
            const auto index = processor.parameterTable.indexOf (id);
            ASSERT_GE (index, 0) << id;
            processor.setParameterValue (index, value);
        }

        void set (std::initializer_list<std::pair<const char*, float>> values)
        {
            for (const auto& [id, value] : values)
                set (id, value);
        }

        juce::String text (const char* id)
        {
            return processor.getParameters()[processor.parameterTable.indexOf (id)]->getCurrentValueAsText();
        }

        MasterData& data() { return processor.masterData; }
    };

    juce::AudioBuffer<float> silence (double seconds, double sampleRate = rate)
    {
        juce::AudioBuffer<float> b (2, (int) (seconds * sampleRate));
        b.clear();
        return b;
    }

    juce::AudioBuffer<float> sine (double seconds, double hz, float amplitude, double sampleRate = rate)
    {
        auto b = silence (seconds, sampleRate);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (c, i, amplitude * (float) std::sin (2.0 * pi * hz * i / sampleRate));
        return b;
    }

    template <typename SendEffect>
    void run (SendEffect& effect, juce::AudioBuffer<float>& send, const juce::AudioBuffer<float>* side = nullptr)
    {
        chaintest::renderSend (effect, send, side, blockSize);
    }

    void run (MasterChain& chain, juce::AudioBuffer<float>& buffer)
    {
        juce::dsp::AudioBlock<float> whole (buffer);
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
            chain.process (whole.getSubBlock ((size_t) start, (size_t) juce::jmin (blockSize, buffer.getNumSamples() - start)));
    }

    /** The spectrum of samples from..to-1 of a channel at one frequency (a single DFT bin). */
    std::complex<double> spectrumAt (const float* x, int from, int to, double hz, double sampleRate = rate)
    {
        std::complex<double> sum {};
        const auto turn = std::polar (1.0, -2.0 * pi * hz / sampleRate);
        auto w = std::complex<double> (1.0);
        for (int i = from; i < to; ++i)
        {
            sum += (double) x[i] * w;
            w *= turn;
            if ((i & 1023) == 0)
                w /= std::abs (w);
        }
        return sum;
    }

    /** Bisection on a logarithmic scale for the point where `above` changes from true (at lo)
        to false (at hi). */
    double crossing (double lo, double hi, const std::function<bool (double)>& above)
    {
        for (int k = 0; k < 60; ++k)
        {
            const auto mid = std::sqrt (lo * hi);
            (above (mid) ? lo : hi) = mid;
        }
        return std::sqrt (lo * hi);
    }

    int loudestSample (const float* x, int from, int to)
    {
        int at = from;
        for (int i = from; i < to; ++i)
            if (std::abs (x[i]) > std::abs (x[at]))
                at = i;
        return at;
    }

    //==============================================================================================
    // The send delay as the engine plays it, on the processor's records, at 120 BPM: free time,
    // no feedback, no modulation or ducking, both filters open; each measurement changes what it
    // needs from there.
    void delayBaseline (Rig& r)
    {
        r.set ({ { "F_C_b", 0 },
                 { "F_C_c", 0 },
                 { "F_C_d", 0 },
                 { "F_C_f", 0.5f },
                 { "F_C_h", 0.5f },
                 { "F_C_i", 0 },
                 { "F_C_j", 0 },
                 { "F_C_k", 1 },
                 { "F_C_l", 0 },
                 { "F_C_n", 0 },
                 { "F_C_o", 0 } });
    }

    /** An impulse of 0.001 (small enough for the output stage's saturation to stay linear) through
        the delay, after the settings' glides have settled; the impulse is at sample 0. */
    juce::AudioBuffer<float> delayImpulseResponse (Rig& r, double seconds)
    {
        SendFX_Delay delay (&r.data(), true);
        delay.prepare ({ rate, (juce::uint32) blockSize, 2 });
        auto settle = silence (8.0); // the time glide (0.35 Hz) brings the right side to its time
        run (delay, settle);
        auto b = silence (seconds);
        b.setSample (0, 0, 0.001f);
        b.setSample (1, 0, 0.001f);
        run (delay, b);
        return b;
    }

    double echoSeconds (const juce::AudioBuffer<float>& b, int channel)
    {
        return loudestSample (b.getReadPointer (channel), 1, b.getNumSamples()) / rate;
    }

    PerChannel delayEchoTime (Rig& r, const char*, float)
    {
        const auto b = delayImpulseResponse (r, 2.5);
        return eachChannel ([&b] (int c) { return echoSeconds (b, c); });
    }

    /** How much later (or earlier) the right echo comes than the left one, in percent: one
        figure of both channels. */
    PerChannel delayRightOffset (Rig& r, const char*, float)
    {
        const auto b = delayImpulseResponse (r, 1.0);
        const auto offset = (echoSeconds (b, 1) / echoSeconds (b, 0) - 1.0) * 100.0;
        return { offset, offset };
    }

    /** The first echo's spectrum on a channel (the free time at 1 s) at a frequency. */
    double firstEchoSpectrum (const juce::AudioBuffer<float>& b, int channel, double hz)
    {
        const auto start = (int) rate - 200;
        return std::abs (spectrumAt (b.getReadPointer (channel), start, start + 40000, hz));
    }

    /** The -3 dB corner of the first echo, against the echo's level at 1 kHz with both filters
        open (the delay's own gain, which its output stage sets). */
    PerChannel delayCorner (Rig& r, const char* id, float value)
    {
        r.set ({ { "F_C_f", 1.0f }, { "F_C_j", 0.0f }, { "F_C_k", 1.0f } });
        const auto open = delayImpulseResponse (r, 2.0);
        r.set (id, value);
        const auto filtered = delayImpulseResponse (r, 2.0);
        const bool highPass = juce::String (id) == "F_C_j";

        return eachChannel (
            [&] (int c)
            {
                const auto half = std::sqrt (0.5) * firstEchoSpectrum (open, c, 1000.0);
                return crossing (5.0, 23000.0, [&] (double f) { return (firstEchoSpectrum (filtered, c, f) < half) == highPass; });
            });
    }

    /** Clicks every 256 samples through the delay with its time modulated (depth 20 %): the
        echo of each click arrives earlier and later as the modulation swings, and the rate is
        the number of its cycles (upward crossings of its mean) over their span. */
    PerChannel delayModulationRate (Rig& r, const char* id, float value)
    {
        r.set ({ { "F_C_n", 0.2f }, { id, value } });
        const auto seconds = 4.0 / readFigure (r.text (id)).value + 1.0; // four cycles of the rate the text names

        SendFX_Delay delay (&r.data(), true);
        delay.prepare ({ rate, (juce::uint32) blockSize, 2 });
        auto settle = silence (1.0); // the filters' glides
        run (delay, settle);
        auto b = silence (seconds);
        constexpr int period = 256;
        for (int i = 0; i < b.getNumSamples(); i += period)
            for (int c = 0; c < 2; ++c)
                b.setSample (c, i, 0.001f);
        run (delay, b);

        return eachChannel (
            [&b] (int channel)
            {
                const auto* y = b.getReadPointer (channel);
                const auto first = loudestSample (y, 1, period * 60); // a click's echo, about 173 ms on
                std::vector<double> times, delays;
                for (int click = 0; click + first + 200 < b.getNumSamples(); click += period)
                {
                    const auto k = loudestSample (y, click + first - 90, click + first + 90); // the swing is 72 samples
                    const auto before = std::abs (y[k - 1]), at = std::abs (y[k]), after = std::abs (y[k + 1]);
                    times.push_back (click / rate);
                    delays.push_back ((double) (k - click) + (after - before) / (before + at + after));
                }

                double mean = 0.0;
                for (auto d : delays)
                    mean += d / (double) delays.size();
                std::vector<double> rises;
                for (size_t j = 1; j < delays.size(); ++j)
                    if (delays[j - 1] < mean && delays[j] >= mean)
                        rises.push_back (times[j - 1] + (mean - delays[j - 1]) / (delays[j] - delays[j - 1]) * (times[j] - times[j - 1]));

                return rises.size() >= 3 ? (double) (rises.size() - 1) / (rises.back() - rises.front()) : 0.0;
            });
    }

    /** A ducked return's release, by the time-constant convention: the return carries a steady
        quiet tone while the side chain holds a tone for 1.5 s and then falls silent; the ducking
        (1 minus the return's level against an unducked render) must cover 63 % of its way back
        in the time the text names. */
    template <typename SendEffect>
    PerChannel duckingRelease (Rig& r, const char* sensitivityId)
    {
        constexpr double stopAt = 1.5;
        const auto stop = (int) (stopAt * rate);
        auto render = [&] (bool withSideChain)
        {
            SendEffect effect (&r.data(), true);
            effect.prepare ({ rate, (juce::uint32) blockSize, 2 });
            auto send = sine (4.0, 1000.0, 0.001f);
            auto side = sine (4.0, 313.0, 0.1f);
            for (int c = 0; c < 2; ++c)
                side.clear (c, stop, side.getNumSamples() - stop);
            run (effect, send, withSideChain ? &side : nullptr);
            return send;
        };

        r.set (sensitivityId, 0.5f);
        const auto ducked = render (true);
        r.set (sensitivityId, 0.0f);
        const auto plain = render (false);

        return eachChannel (
            [&] (int c)
            {
                const auto* d = ducked.getReadPointer (c);
                const auto* p = plain.getReadPointer (c);
                float loud = 0.0f;
                for (int i = stop - 4800; i < stop; ++i)
                    loud = juce::jmax (loud, std::abs (p[i]));

                // The ducking where the tone is well away from its zero crossings.
                double before = 0.0;
                int counted = 0;
                for (int i = stop - 960; i < stop; ++i)
                    if (std::abs (p[i]) > 0.7f * loud)
                    {
                        before += 1.0 - d[i] / p[i];
                        ++counted;
                    }
                before /= juce::jmax (1, counted);
                EXPECT_GT (before, 0.05) << "the side chain ducks the return";

                for (int i = stop; i < plain.getNumSamples(); ++i)
                    if (std::abs (p[i]) > 0.7f * loud && 1.0 - d[i] / p[i] < before / std::exp (1.0))
                        return (i - stop) / rate;
                return -1.0;
            });
    }

    PerChannel delayDuckRelease (Rig& r, const char*, float)
    {
        r.set ("F_C_f", 0.0f);
        return duckingRelease<SendFX_Delay> (r, "F_C_o");
    }

    //==============================================================================================
    // The send reverb as the engine plays it: no pre-delay, shortest decay, filters open, no
    // modulation or ducking, unity gain.
    void reverbBaseline (Rig& r)
    {
        r.set ({ { "F_D_b", 0 },
                 { "F_D_c", 0.5f },
                 { "F_D_d", 0 },
                 { "F_D_e", 0 },
                 { "F_D_f", 1 },
                 { "F_D_g", 0.3f },
                 { "F_D_h", 0 },
                 { "F_D_i", 0.5f },
                 { "F_D_j", 0 },
                 { "F_D_k", 0.5f } });
    }

    juce::AudioBuffer<float> reverbImpulseResponse (Rig& r, double seconds, float amplitude)
    {
        SendFX_Reverb reverb (&r.data(), true);
        reverb.prepare ({ rate, (juce::uint32) blockSize, 2 });
        auto settle = silence (0.5);
        run (reverb, settle);
        auto b = silence (seconds);
        b.setSample (0, 0, amplitude);
        b.setSample (1, 0, amplitude);
        run (reverb, b);
        return b;
    }

    /** The first sample of a channel above a thousandth of its peak. */
    int onsetOf (const juce::AudioBuffer<float>& b, int channel)
    {
        const auto threshold = 1.0e-3f * b.getMagnitude (channel, 0, b.getNumSamples());
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (std::abs (b.getSample (channel, i)) > threshold)
                return i;
        return -1;
    }

    /** The pre-delay is how much later the reverb starts than it does with none: the onset of its
        impulse response against that of the setting 0. */
    PerChannel reverbPreDelay (Rig& r, const char* id, float value)
    {
        r.set (id, 0.0f);
        const auto none = reverbImpulseResponse (r, 1.0, 1.0f);
        r.set (id, value);
        const auto delayed = reverbImpulseResponse (r, 1.0, 1.0f);
        return eachChannel ([&] (int c) { return (onsetOf (delayed, c) - onsetOf (none, c)) / rate; });
    }

    /** The level of the whole impulse response against the one at the gain's 0 dB position. */
    PerChannel reverbGain (Rig& r, const char* id, float value)
    {
        r.set (id, 0.5f);
        const auto unity = reverbImpulseResponse (r, 3.0, 0.01f);
        r.set (id, value);
        const auto scaled = reverbImpulseResponse (r, 3.0, 0.01f);
        return eachChannel (
            [&] (int c)
            {
                const auto n = unity.getNumSamples();
                return juce::Decibels::gainToDecibels ((double) scaled.getRMSLevel (c, 0, n) / unity.getRMSLevel (c, 0, n));
            });
    }

    /** The corner (-3 dB point, Hz) of a first-order filter from the power spectra (`size`-point
        transforms) of two renders that differ only in that filter's corner. Two first-order
        sections of corners a and b give |H_a / H_b|^2 = (1 + a^2/w^2) / (1 + b^2/w^2) (high-pass)
        or (1 + w^2/b^2) / (1 + w^2/a^2) (low-pass) in the bilinear frequency w, which is linear in
        a^2 and b^2 (or in their reciprocals): a least-squares fit over 1/12-octave band energies
        gives both; the measured render's is returned. */
    double fittedCorner (const std::vector<double>& measured, const std::vector<double>& reference, int size, bool highPass)
    {
        // Rows c1 x + c2 y = 1 - R, weighted so that each band counts alike.
        double s11 = 0, s12 = 0, s22 = 0, b1 = 0, b2 = 0;
        const auto step = std::pow (2.0, 1.0 / 12.0);
        for (double lo = 10.0; lo * step < 22000.0; lo *= step)
        {
            double e = 0.0, eRef = 0.0;
            for (auto k = (int) std::ceil (lo * size / rate); k < lo * step * size / rate; ++k)
            {
                e += measured[(size_t) k];
                eRef += reference[(size_t) k];
            }
            if (! (eRef > 0.0))
                continue;
            const auto ratio = e / eRef;
            const auto w = std::tan (pi * lo * std::sqrt (step) / rate) * rate / pi, w2 = w * w;
            const auto c1 = highPass ? ratio / w2 : ratio * w2, c2 = highPass ? -1.0 / w2 : -w2;
            const auto weight = 1.0 / (std::abs (c1) + std::abs (c2));
            s11 += weight * c1 * c1;
            s12 += weight * c1 * c2;
            s22 += weight * c2 * c2;
            b1 += weight * c1 * (1.0 - ratio);
            b2 += weight * c2 * (1.0 - ratio);
        }
        const auto det = s11 * s22 - s12 * s12;
        const auto x = (b1 * s22 - b2 * s12) / det; // the measured render's a^2 (or 1 / b^2)
        const auto warped = std::sqrt (highPass ? x : 1.0 / x);
        return std::atan (warped * pi / rate) * rate / pi;
    }

    /** The reverb's input filters sit before the plate, which colours every render alike, so the
        ratio of two renders' spectra is the ratio of their filters alone; the reference render
        has the filter at the other end of its range. */
    PerChannel reverbCorner (Rig& r, const char* id, float value)
    {
        constexpr int order = 17, size = 1 << order;
        r.set (id, value <= 0.5f ? 1.0f : 0.0f);
        const auto reference = reverbImpulseResponse (r, size / rate + 0.01, 0.01f);
        r.set (id, value);
        const auto filtered = reverbImpulseResponse (r, size / rate + 0.01, 0.01f);

        auto power = [] (const juce::AudioBuffer<float>& b, int channel)
        {
            juce::dsp::FFT fft (order);
            std::vector<float> work ((size_t) 2 * size, 0.0f);
            std::copy (b.getReadPointer (channel), b.getReadPointer (channel) + size, work.begin());
            fft.performFrequencyOnlyForwardTransform (work.data());
            std::vector<double> p ((size_t) size / 2 + 1);
            for (size_t k = 0; k < p.size(); ++k)
                p[k] = (double) work[k] * work[k];
            return p;
        };

        const bool highPass = juce::String (id) == "F_D_e";
        return eachChannel ([&] (int c) { return fittedCorner (power (filtered, c), power (reference, c), size, highPass); });
    }

    /** 1 / the first lag (in values at `valuesPerSecond`) at which a complex envelope correlates
        with itself about as well as at any lag past its first fall below zero. */
    double repetitionRate (std::vector<std::complex<double>> envelope, double valuesPerSecond)
    {
        std::complex<double> mean {};
        for (auto e : envelope)
            mean += e / (double) envelope.size();
        for (auto& e : envelope)
            e -= mean;

        auto correlation = [&envelope] (size_t lag)
        {
            double sum = 0.0;
            for (size_t i = 0; i + lag < envelope.size(); ++i)
                sum += (envelope[i] * std::conj (envelope[i + lag])).real();
            return sum / (double) (envelope.size() - lag);
        };

        // Past the first lag at which the correlation falls below zero, the first peak within 80 %
        // of the highest one.
        const auto lags = envelope.size() / 2;
        std::vector<double> c (lags + 1);
        for (size_t lag = 0; lag <= lags; ++lag)
            c[lag] = correlation (lag);
        size_t from = 1;
        while (from < lags && c[from] > 0.0)
            ++from;
        const auto best = *std::max_element (c.begin() + (long) from, c.end());
        for (auto lag = juce::jmax ((size_t) 1, from); lag < lags; ++lag)
            if (c[lag] >= 0.8 * best && c[lag] >= c[lag - 1] && c[lag] >= c[lag + 1])
            {
                const auto shift = 0.5 * (c[lag - 1] - c[lag + 1]) / (c[lag - 1] - 2.0 * c[lag] + c[lag + 1]);
                return valuesPerSecond / ((double) lag + shift);
            }
        return 0.0;
    }

    /** The reverb's modulation, seen apart from everything else the plate does: a steady 50 Hz
        tone through the reverb with full modulation depth, less the same render without it, leaves
        what the modulated reads add. Its complex envelope at 50 Hz repeats once per cycle of the
        modulation; the rate is 1 / the first lag at which it correlates with itself as well as at
        any lag (the tank's second modulation, at 0.7 of the rate, and the shape's harmonics leave
        lesser peaks). Run at 16 kHz, where the slowest rate's few cycles cost least. */
    PerChannel reverbModulationRate (Rig& r, const char* id, float value)
    {
        constexpr double sampleRate = 16000.0, toneHz = 50.0;
        r.set ({ { id, value }, { "F_D_c", 0.0f } });
        const auto seconds = 3.0 / readFigure (r.text (id)).value + 2.0; // three cycles of the text's rate

        std::array<juce::AudioBuffer<float>, 2> renders;
        for (int k = 0; k < 2; ++k)
        {
            r.set ("F_D_h", k == 0 ? 1.0f : 0.0f);
            SendFX_Reverb reverb (&r.data(), true);
            reverb.prepare ({ sampleRate, (juce::uint32) blockSize, 2 });
            renders[(size_t) k] = sine (seconds, toneHz, 0.1f, sampleRate);
            chaintest::renderSend (reverb, renders[(size_t) k], nullptr, blockSize);
        }

        return eachChannel (
            [&] (int channel)
            {
                // The envelope, one value per cycle of the tone, after the plate's first 2 s.
                const auto cycle = (int) (sampleRate / toneHz);
                std::vector<std::complex<double>> envelope;
                for (auto start = (int) (2.0 * sampleRate); start + cycle <= renders[0].getNumSamples(); start += cycle)
                {
                    std::complex<double> sum {};
                    for (int i = start; i < start + cycle; ++i)
                        sum += (double) (renders[0].getSample (channel, i) - renders[1].getSample (channel, i))
                               * std::polar (1.0, -2.0 * pi * toneHz * i / sampleRate);
                    envelope.push_back (sum);
                }
                return repetitionRate (envelope, toneHz);
            });
    }

    PerChannel reverbDuckRelease (Rig& r, const char*, float)
    {
        return duckingRelease<SendFX_Reverb> (r, "F_D_j");
    }

    //==============================================================================================
    // The master chain as the engine plays it, on the processor's records.
    void eqBaseline (Rig& r)
    {
        r.set ({ { "I_A_a", 1 },
                 { "I_B_a", 0 },
                 { "I_C_a", 0 },
                 { "I_A_b", 0.5f },
                 { "I_A_c", 0.5f },
                 { "I_A_d", 0.5f },
                 { "I_A_e", 0.25f },
                 { "I_A_f", 0.5f },
                 { "I_A_g", 0.75f } });
    }

    /** The master chain's response to an impulse of 0.001, after its glides have settled. */
    juce::AudioBuffer<float> chainImpulseResponse (Rig& r)
    {
        juce::AudioBuffer<float> scratch (2, blockSize);
        MasterChain chain (&r.data(), juce::dsp::AudioBlock<float> (scratch), true);
        chain.prepare ({ rate, (juce::uint32) blockSize, 2 });
        auto settle = silence (0.5);
        run (chain, settle);
        auto b = silence (0.5);
        b.setSample (0, 0, 0.001f);
        b.setSample (1, 0, 0.001f);
        run (chain, b);
        return b;
    }

    double responseDb (const juce::AudioBuffer<float>& ir, int channel, double hz)
    {
        return juce::Decibels::gainToDecibels (std::abs (spectrumAt (ir.getReadPointer (channel), 0, ir.getNumSamples(), hz)) / 0.001,
                                               -200.0);
    }

    /** A band's gain where the band acts fully: the shelves with their corner at 632.6 Hz, far
        below (20 Hz) or above (20 kHz) it; the peak at its centre. */
    PerChannel eqBandGain (Rig& r, const char* id, float value)
    {
        const auto band = juce::String (id);
        if (band == "I_A_b")
            r.set ("I_A_e", 0.5f);
        if (band == "I_A_d")
            r.set ("I_A_g", 0.5f);
        r.set (id, value);
        const auto ir = chainImpulseResponse (r);
        const auto hz = band == "I_A_b" ? 20.0 : band == "I_A_c" ? 632.6 : 20000.0;
        return eachChannel ([&] (int c) { return responseDb (ir, c, hz); });
    }

    /** A band's frequency at +12 dB: where a shelf has half its gain, where the peak is highest. */
    PerChannel eqBandFrequency (Rig& r, const char* id, float value)
    {
        const auto band = juce::String (id);
        r.set (band == "I_A_e" ? "I_A_b" : band == "I_A_f" ? "I_A_c" : "I_A_d", 1.0f);
        r.set (id, value);
        const auto ir = chainImpulseResponse (r);

        return eachChannel (
            [&] (int c)
            {
                const auto gain = [&] (double f) { return responseDb (ir, c, f); };
                if (band == "I_A_e")
                    return crossing (5.0, 23900.0, [&] (double f) { return gain (f) > 6.0; });
                if (band == "I_A_g")
                    return crossing (5.0, 23900.0, [&] (double f) { return gain (f) < 6.0; });

                // The peak: a coarse scan, then a golden-section search around its best point.
                double at = std::log (10.0);
                for (double x = std::log (10.0); x < std::log (23000.0); x += 0.05)
                    if (gain (std::exp (x)) > gain (std::exp (at)))
                        at = x;
                double a = at - 0.05, b = at + 0.05;
                for (int k = 0; k < 40; ++k)
                {
                    const auto m1 = a + 0.382 * (b - a), m2 = a + 0.618 * (b - a);
                    if (gain (std::exp (m1)) < gain (std::exp (m2)))
                        a = m1;
                    else
                        b = m2;
                }
                return std::exp (0.5 * (a + b));
            });
    }

    void compressorBaseline (Rig& r)
    {
        r.set ({ { "I_A_a", 0 },
                 { "I_C_a", 0 },
                 { "I_B_a", 1 },
                 { "I_B_b", 0.5f },
                 { "I_B_c", 1.0f },
                 { "I_B_d", 0.15f },
                 { "I_B_e", 0.43f },
                 { "I_B_f", 0.5f },
                 { "I_B_g", 1.0f },
                 { "I_B_h", 0 } });
    }

    /** The master chain over a signal of constant levels (a DC input: the detector reads its
        level directly), one level per segment. */
    juce::AudioBuffer<float> chainOverLevels (Rig& r, std::initializer_list<std::pair<double, float>> segments)
    {
        int total = 0;
        for (const auto& s : segments)
            total += (int) (s.first * rate);
        juce::AudioBuffer<float> b (2, total);
        int at = 0;
        for (const auto& [seconds, level] : segments)
            for (int i = 0; i < (int) (seconds * rate); ++i, ++at)
                for (int c = 0; c < 2; ++c)
                    b.setSample (c, at, level);

        juce::AudioBuffer<float> scratch (2, blockSize);
        MasterChain chain (&r.data(), juce::dsp::AudioBlock<float> (scratch), true);
        chain.prepare ({ rate, (juce::uint32) blockSize, 2 });
        run (chain, b);
        return b;
    }

    /** The threshold from the static curve at the highest ratio: two levels above it (6 and
        12 dB over what the text says) give the line out = T + (in - T) / R, solved for T. */
    PerChannel compressorThreshold (Rig& r, const char* id, float value)
    {
        r.set (id, value);
        const auto claimed = readFigure (r.text (id)).value;
        const double in[2] = { claimed + 6.0, claimed + 12.0 };
        std::array<juce::AudioBuffer<float>, 2> out;
        for (int k = 0; k < 2; ++k)
            out[(size_t) k] = chainOverLevels (r, { { 1.0, (float) juce::Decibels::decibelsToGain (in[k]) } });

        return eachChannel (
            [&] (int c)
            {
                double outDb[2];
                for (int k = 0; k < 2; ++k)
                    outDb[k] = juce::Decibels::gainToDecibels ((double) out[(size_t) k].getSample (c, out[(size_t) k].getNumSamples() - 1));
                const auto slope = (outDb[1] - outDb[0]) / (in[1] - in[0]);
                return (outDb[0] - slope * in[0]) / (1.0 - slope);
            });
    }

    /** The attack by the time-constant convention: a step from well below the threshold to 0 dB
        (19 dB above it); the gain covers 63 % of its way to its final value. */
    PerChannel compressorAttack (Rig& r, const char* id, float value)
    {
        r.set (id, value);
        const auto b = chainOverLevels (r, { { 1.0, 0.01f }, { 3.0, 1.0f } });
        return eachChannel (
            [&b] (int c)
            {
                // At level 1 the output is the gain; sample `step + n - 1` carries the gain after n steps.
                const auto* y = b.getReadPointer (c);
                const auto step = (int) rate;
                const auto target = 1.0 + ((double) y[b.getNumSamples() - 1] - 1.0) * (1.0 - std::exp (-1.0));
                for (int i = step; i < b.getNumSamples(); ++i)
                    if (y[i] <= target)
                        return (i - step + (y[i - 1] - target) / (y[i - 1] - y[i])) / rate;
                return -1.0;
            });
    }

    /** The release by the time-constant convention: after a step from 0 dB down to -40 dB (below
        the threshold), the gain's return to unity is exponential once the envelope is below the
        threshold; its time constant is fitted between 30 % and 3 % of the reduction. */
    PerChannel compressorRelease (Rig& r, const char* id, float value)
    {
        r.set ({ { "I_B_d", 0.0f }, { id, value } });
        constexpr float quiet = 0.01f;
        const auto b = chainOverLevels (r, { { 1.0, 1.0f }, { 8.0, quiet } });
        return eachChannel (
            [&b] (int c)
            {
                const auto* y = b.getReadPointer (c) + (int) rate;
                const auto n = b.getNumSamples() - (int) rate;
                auto reduction = [y] (int i) { return 1.0 - y[i] / quiet; };
                int from = 0;
                while (from < n && reduction (from) > 0.3 * reduction (0))
                    ++from;
                int to = from;
                while (to < n && reduction (to) > 0.03 * reduction (0))
                    ++to;
                return (to - from) / std::log (reduction (from) / reduction (to)) / rate;
            });
    }

    /** The output gain, on a tone below the threshold. */
    PerChannel compressorGain (Rig& r, const char* id, float value)
    {
        r.set ({ { "I_B_b", 1.0f }, { id, value } });
        const auto b = chainOverLevels (r, { { 1.0, 0.1f } });
        return eachChannel ([&b] (int c)
                            { return juce::Decibels::gainToDecibels ((double) b.getSample (c, b.getNumSamples() - 1) / 0.1); });
    }

    //==============================================================================================
    // The whole processor, playing a steady 1 kHz tone on every step of unit A at 120 BPM.
    juce::AudioBuffer<float> renderProcessor (Rig& r, double seconds, float sliceEnd)
    {
        auto& p = r.processor;
        p.prepareToPlay (rate, blockSize);
        auto slot = std::make_unique<SampleSlot> ((int) rate);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < (int) rate; ++i)
                slot->getChannel (c)[i] = 0.25f * (float) std::sin (2.0 * pi * 1000.0 * i / rate);
        p.stageSampleHandover (0, std::move (slot));
        playrig::programEveryStep (p, sliceEnd);

        playrig::ScriptedPlayHead head;
        head.sampleRate = rate;
        const auto out = playrig::renderPlayingInBlocks (p, head, { blockSize }, (int) std::ceil (seconds));
        juce::AudioBuffer<float> b (2, (int) out[0].size());
        for (int c = 0; c < 2; ++c)
            b.copyFrom (c, 0, out[(size_t) c].data(), b.getNumSamples());
        return b;
    }

    /** The output level against the level the fader's 0 dB position gives (the voices' own
        level is no part of the fader), over the second after the first half second. */
    PerChannel faderLevel (Rig& r, const char* id, float value, float unityPosition)
    {
        r.set (id, unityPosition);
        const auto unity = renderProcessor (r, 2.0, 1.0f);
        r.set (id, value);
        const auto faded = renderProcessor (r, 2.0, 1.0f);
        return eachChannel (
            [&] (int c)
            {
                const auto from = (int) (0.5 * rate), n = (int) rate;
                return juce::Decibels::gainToDecibels ((double) faded.getRMSLevel (c, from, n) / unity.getRMSLevel (c, from, n));
            });
    }

    PerChannel masterVolume (Rig& r, const char* id, float value)
    {
        return faderLevel (r, id, value, 1.0f);
    }
    PerChannel trackVolume (Rig& r, const char* id, float value)
    {
        return faderLevel (r, id, value, 0.7f);
    }

    /** The step length: the median spacing of the notes' onsets (short notes, silence between). */
    PerChannel stepLength (Rig& r, const char* id, float value)
    {
        r.set (id, value);
        const auto seconds = 3.0 * readFigure (r.text (id)).value + 1.0; // three steps of the text's length
        const auto b = renderProcessor (r, seconds, 0.004f);
        return eachChannel (
            [&b] (int c)
            {
                const std::vector<float> x (b.getReadPointer (c), b.getReadPointer (c) + b.getNumSamples());
                const auto onsets = playrig::onsets (x);
                std::vector<double> gaps;
                for (size_t k = 1; k < onsets.size(); ++k)
                    gaps.push_back ((onsets[k] - onsets[k - 1]) / rate);
                if (gaps.empty())
                    return -1.0;
                std::nth_element (gaps.begin(), gaps.begin() + (long) gaps.size() / 2, gaps.end());
                return gaps[gaps.size() / 2];
            });
    }

    //==============================================================================================
    struct Row
    {
        const char* id;
        std::vector<float> values;
        void (*baseline) (Rig&);
        PerChannel (*measure) (Rig&, const char* id, float value);
    };

    void noBaseline (Rig&) {}

    void delaySynced (Rig& r)
    {
        delayBaseline (r);
        r.set ("F_C_b", 1.0f);
    }

    const std::vector<float> across { 0.0f, 0.25f, 0.5f, 0.75f, 1.0f };
}

TEST (ValueTextsMatchTheSound, EveryTimeFrequencyAndGainTextAgreesWithTheOutput)
{
    // A row for every parameter whose text names a time (note values included), a frequency or a
    // level. The others name none: switches, choices, bare hundredths (drive, colour, damping,
    // decay, sensitivities), the feedback's bare 0..120, the percentages of a mix, a depth or the
    // shuffle, and the compressor's ratio.
    const std::vector<Row> rows {
        { "Z_d", { 0.1f, 0.25f, 0.5f, 0.75f, 1.0f }, noBaseline, masterVolume },
        { "I_A_b", across, eqBaseline, eqBandGain },
        { "I_A_c", across, eqBaseline, eqBandGain },
        { "I_A_d", across, eqBaseline, eqBandGain },
        { "I_A_e", across, eqBaseline, eqBandFrequency },
        { "I_A_f", across, eqBaseline, eqBandFrequency },
        { "I_A_g", across, eqBaseline, eqBandFrequency },
        { "I_B_b", across, compressorBaseline, compressorThreshold },
        { "I_B_d", across, compressorBaseline, compressorAttack },
        { "I_B_e", across, compressorBaseline, compressorRelease },
        { "I_B_f", across, compressorBaseline, compressorGain },
        { "F_C_f", across, delayBaseline, delayEchoTime },
        // 1/128 is left out: at 120 BPM it asks for 15.6 ms, below the delay's 30 ms floor.
        { "F_C_g", { 1, 2, 4, 6, 7 }, delaySynced, delayEchoTime },
        { "F_C_h", across, delayBaseline, delayRightOffset },
        { "F_C_j", across, delayBaseline, delayCorner },
        { "F_C_k", across, delayBaseline, delayCorner },
        { "F_C_m", across, delayBaseline, delayModulationRate },
        { "F_C_p", across, delayBaseline, delayDuckRelease },
        { "F_D_b", across, reverbBaseline, reverbPreDelay },
        { "F_D_e", across, reverbBaseline, reverbCorner },
        { "F_D_f", across, reverbBaseline, reverbCorner },
        { "F_D_g", across, reverbBaseline, reverbModulationRate },
        { "F_D_i", across, reverbBaseline, reverbGain },
        { "F_D_k", across, reverbBaseline, reverbDuckRelease },
        { "J_A_a", { 0.2f, 0.5f, 0.7f, 0.8f, 1.0f }, noBaseline, trackVolume },
        { "B_Z_c", { 0, 2, 4, 5, 6 }, noBaseline, stepLength },
    };

    for (const auto& row : rows)
    {
        Rig rig;
        for (const auto value : row.values)
        {
            row.baseline (rig);
            rig.set (row.id, value);
            const auto text = rig.text (row.id);
            const auto claimed = readFigure (text);
            const auto measured = row.measure (rig, row.id, value);
            for (int c = 0; c < 2; ++c)
                EXPECT_TRUE (agrees (claimed, measured[(size_t) c])) << row.id << " at " << value << " reads \"" << text << "\", measured "
                                                                     << measured[(size_t) c] << (c == 0 ? " on the left" : " on the right");
        }
    }
}

} // namespace test_texts_match_sound
