/*
 * Computes one 2048-sample cycle of a wavetable from a family, a variant and a frame number.
 * generateFrame turns the frame into a position from 0 to 1, then takes one of two routes: a
 * formula evaluated sample by sample, or a list of harmonic strengths that addHarmonics turns into
 * samples with one inverse FFT. The first route overwrites the buffer and the second adds to it,
 * so the caller must clear it first. Random families seed from their arguments, so a frame comes
 * out the same on every build. Levels and DC are left uneven here because buildTable normalises
 * them.
 */
#include "engine/wavetables/Harmonics.h"

#include <juce_core/juce_core.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace qm
{
namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double twoPi = 2.0 * pi;

// F1, F2, F3 in Hz of the five vowels that family 2 morphs through.
constexpr double vowelFormants[5][3] = {
    { 800.0, 1150.0, 2900.0 }, { 400.0, 1700.0, 2600.0 }, { 300.0, 2200.0, 3000.0 }, { 450.0, 800.0, 2830.0 }, { 325.0, 700.0, 2530.0 }
};

// Whole numbers, so the modulators of family 3 complete full turns in a cycle and its end joins
// its start.
constexpr double modulationRatios[kSpectrumVariants] = { 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 9.0, 11.0 };

// Nine drawbars (0..8) for harmonics 1, 2, 3, 4, 6, 8, 10, 12, 16.
constexpr int drawbarHarmonics[9] = { 1, 2, 3, 4, 6, 8, 10, 12, 16 };
constexpr int drawbars[kSpectrumVariants][9] = {
    { 8, 8, 8, 0, 0, 0, 0, 0, 0 },
    { 8, 0, 8, 0, 8, 0, 0, 0, 8 },
    { 6, 8, 4, 6, 0, 0, 0, 3, 0 },
    { 8, 8, 8, 8, 8, 8, 8, 8, 8 },
    { 0, 8, 0, 8, 0, 8, 0, 8, 0 },
    { 8, 3, 0, 0, 0, 0, 0, 0, 8 },
    { 4, 8, 8, 4, 0, 4, 0, 0, 0 },
    { 8, 6, 4, 2, 6, 4, 2, 6, 8 },
};

double frac (double y) noexcept { return y - std::floor (y); }

// Fills out with one cycle of a direct formula of the phase x = n / 2048.
template <typename Formula>
void writeCycle (float* out, Formula&& formula)
{
    for (int n = 0; n < kCycleLength; ++n)
        out[n] = (float) formula (double (n) / double (kCycleLength));
}

void generateDirect (int family, int v, double pos, float* out)
{
    switch (family)
    {
        case 0:
        {
            // Dividing by tanh (g) keeps the peaks at 1 whatever the drive, which runs from 1 (v =
            // 0) to 6.6 (v = 7).
            const double g = 0.8 * v + 1.0;
            writeCycle (out, [&] (double x) { return std::tanh (g * shapedMorph (x, pos)) / std::tanh (g); });
            break;
        }
        case 1:
        {
            const double w = 0.5 - 0.46 * pos;
            // Mix of ramp and pulse: v = 0 is all pulse. At v = 7 b is a pure ramp, and only the
            // pulse shifted by half a cycle still follows pos.
            const double k = v / 7.0;
            const auto pulse = [w] (double y) { return w > y ? 1.0 : -1.0; };
            writeCycle (out, [&] (double x) {
                const double b = (2.0 * x - 1.0) * k + (1.0 - k) * pulse (x);
                return (v % 2 == 0) ? b : 0.6 * b + 0.4 * pulse (frac (x + 0.5));
            });
            break;
        }
        case 3:
        {
            const double r = modulationRatios[v];
            // Zero at pos 0, so every variant starts from a plain sine.
            const double index = (v + 5) * pos;
            writeCycle (out, [&] (double x) {
                const double a = twoPi * x;
                return std::sin (a + index * std::sin (r * a) + 0.35 * index * std::sin ((r + 2.0) * a));
            });
            break;
        }
        case 7:
        {
            const double k = (0.75 * v + 2.0) * pos + 1.0;
            writeCycle (out, [&] (double x) {
                const double g = frac (x * k);
                const double wave = (v % 2 == 0) ? 2.0 * g - 1.0 : std::sin (twoPi * g);
                // k is often fractional, which leaves a jump where the cycle repeats; from v = 4
                // the half-sine window brings both ends to zero and hides it.
                return v >= 4 ? wave * std::sin (pi * x) : wave;
            });
            break;
        }
        case 8:
        {
            // At k = 1 a peak of 1 lands on sin (pi / 2) = 1; larger k pushes it past the crest
            // and folds it back.
            const double k = (1.5 * v + 2.0) * pos + 1.0;
            writeCycle (out, [&] (double x) {
                const double h = v < 4 ? std::sin (twoPi * x) : shapedMorph (x, 0.33);
                return std::sin (h * k * pi / 2.0);
            });
            break;
        }
        case 9:
        {
            // Amplitude steps per unit, from 129 at pos 0 down to 3 at pos 1, where 0.5 becomes
            // round (1.5) / 3 = 0.667.
            const double q = std::pow (2.0, 7.0 - 6.0 * pos) + 1.0;
            const double steps = 64.0 - 6.0 * v;
            writeCycle (out, [&] (double x) {
                return std::round (q * shapedMorph (std::floor (x * steps) / steps, v / 7.0)) / q;
            });
            break;
        }
        case 10:
        {
            const double k = (2.0 * v + 4.0) * pos + 1.0;
            writeCycle (out, [&] (double x) {
                return std::cos (twoPi * frac (x * k)) * ((v % 2 == 0) ? std::sin (pi * x) : 1.0 - x);
            });
            break;
        }
        case 15:
        {
            // Share of each pulse period that is high. The v + 1 pulses per cycle are equal: at v
            // = 7 a period is 256 samples, so 0.01 leaves 3 of them high.
            const double w = 0.12 * pos + 0.01;
            writeCycle (out, [&] (double x) { return w > frac (x * (v + 1)) ? 1.0 : 0.0; });
            break;
        }
        default: break;
    }
}

void generateHarmonic (int family, int v, int frame, double pos, float* out)
{
    switch (family)
    {
        case 2:
        {
            const double f0 = 18.0 * v + 70.0;
            const double t = 4.0 * pos;
            // Capped at 3 because the last frame has t = 4: it then blends fully into vowel 4
            // instead of reading a sixth row.
            const int j = std::min ((int) t, 3);
            double formants[3];
            for (int i = 0; i < 3; ++i)
                formants[i] = vowelFormants[j][i] + (vowelFormants[j + 1][i] - vowelFormants[j][i]) * (t - j);

            addHarmonics (out, 200, [&] (int h) {
                double sum = 0.0;
                for (int i = 0; i < 3; ++i)
                {
                    const double d = (h * f0 - formants[i]) / (80.0 + 40.0 * i);
                    sum += std::exp (-d * d) / (i + 1);
                }
                // The small 1 / h term keeps harmonics far from every formant from vanishing.
                return 0.015 / h + sum / std::sqrt ((double) h);
            });
            break;
        }
        case 4:
        {
            // Scales only the drawbars from the fourth on, from 0.1 to 1.3. Variant 0 has none of
            // those pulled, so its frames are all alike.
            const double b = 1.2 * pos + 0.1;
            addHarmonics (out, 16, [&] (int h) {
                for (int i = 0; i < 9; ++i)
                    if (drawbarHarmonics[i] == h)
                        return (i < 3 ? 1.0 : b) * drawbars[v][i] / 8.0;
                return 0.0;
            });
            break;
        }
        case 5:
        {
            // Centre of the peak in harmonic numbers, moving from 1 to 61; its width grows with
            // it.
            const double c = 60.0 * std::pow (pos, 1.5) + 1.0;
            const double w = 0.6 * v + 0.8;
            addHarmonics (out, 200, [&] (int h) {
                const double d = (h - c) / (0.05 * c + w);
                return 1.6 * std::exp (-d * d) + 0.4 / h;
            });
            break;
        }
        case 6:
        {
            // A fresh generator per frame, one draw for the amplitude then one for the phase.
            juce::Random random (7 * frame + 101 * v + 1234);
            const double s = 1.8 - 1.5 * pos;
            addHarmonics (
                out, 600,
                [&] (int h) { return std::pow (1.0 / h, s) * (random.nextDouble() + 0.3); },
                [&] (int) { return twoPi * random.nextDouble(); });
            break;
        }
        case 11:
        {
            // The seed leaves out the frame, so all frames share one set of partials and only
            // their tilt changes, from 1.2 to 0.2.
            juce::Random random (v + 500);
            std::array<double, 64> partials {};
            for (auto& a : partials)
            {
                const double r = random.nextDouble();
                a = r > 0.6 ? random.nextDouble() : 0.0;
            }
            partials[0] = 1.0;
            addHarmonics (out, 64, [&] (int h) { return std::pow (1.0 / h, 1.2 - pos) * partials[(size_t) (h - 1)]; });
            break;
        }
        case 12:
        {
            const double w = 0.2 * v + 0.6;
            addHarmonics (out, 300, [&] (int h) {
                const double a = std::pow (1.0 / h, w) * ((h % 2 == 1) ? 1.0 - pos : pos);
                // The added 0.5 keeps the fundamental when pos = 1 has faded out all odd
                // harmonics.
                return h == 1 ? a + 0.5 : a;
            });
            break;
        }
        case 13:
        {
            // Spacing of the comb: a harmonic disappears where h * d is an odd half, such as h =
            // 25 at d = 0.02.
            const double d = 0.125 * (v + 1) * pos + 0.02;
            addHarmonics (out, 300, [&] (int h) { return std::abs (std::cos (pi * h * d)) / h; });
            break;
        }
        case 14:
        {
            // Two fixed spectra per variant, crossfaded by pos; the second falls off more slowly
            // with h.
            juce::Random first (v + 900), second (v + 1900);
            std::array<double, 128> a {}, b {};
            for (size_t i = 0; i < a.size(); ++i)
            {
                a[i] = first.nextDouble() / (0.15 * (double) i + 1.0);
                b[i] = second.nextDouble() / (0.08 * (double) i + 1.0);
            }
            addHarmonics (out, 128, [&] (int h) { return (1.0 - pos) * a[(size_t) (h - 1)] + pos * b[(size_t) (h - 1)]; });
            break;
        }
        default: break;
    }
}

// Must list exactly the cases of generateHarmonic: a family left out would go to generateDirect,
// match no case and leave the buffer as it was.
bool isHarmonicFamily (int family) noexcept
{
    switch (family)
    {
        case 2:
        case 4:
        case 5:
        case 6:
        case 11:
        case 12:
        case 13:
        case 14: return true;
        default: return false;
    }
}
} // namespace

// For each h in rising order, amp is called before phase; family 6 draws both from one generator
// and depends on that. Neither callback may call addHarmonics, since the nested call would clear
// the bins being filled.
void addHarmonics (float* out, int count, const HarmonicFunction& amp, const HarmonicFunction& phase)
{
    constexpr int order = 11;
    static_assert ((1 << order) == kCycleLength);

    // One transform and one buffer per thread: the bank thread and a test may build at once.
    thread_local juce::dsp::FFT fft (order);
    thread_local std::vector<float> bins ((size_t) (2 * kCycleLength));

    std::fill (bins.begin(), bins.end(), 0.0f);
    // Stops at 1023, below the Nyquist bin; bin 0 stays zero too.
    const int last = std::min (count, kCycleLength / 2 - 1);
    for (int h = 1; h <= last; ++h)
    {
        const double a = amp (h);
        const double p = phase ? phase (h) : 0.0;
        // The bin a * (sin p - i cos p) comes back as a sine of phase p, up to a common scale.
        // Without a phase function it is (0, -a), a sine starting at zero.
        bins[(size_t) (2 * h)] = (float) (a * std::sin (p));
        bins[(size_t) (2 * h + 1)] = (float) (-a * std::cos (p));
    }

    fft.performRealOnlyInverseTransform (bins.data());
    for (int n = 0; n < kCycleLength; ++n)
        out[n] += bins[(size_t) n];
}

// Blends sine, triangle, ramp and square in turn as m goes from 0 to 1, for x within one cycle.
// Neighbouring segments meet at m = 1/3 and 2/3. For x = 0.25, m = 0.5: k = 1.5, t = 1, w = -0.5,
// giving 0.25.
double shapedMorph (double x, double m) noexcept
{
    const double s = std::sin (twoPi * x);
    const double t = x < 0.25 ? 4.0 * x : (x < 0.75 ? 2.0 - 4.0 * x : 4.0 * x - 4.0);
    const double w = 2.0 * x - 1.0;
    const double q = x < 0.5 ? 1.0 : -1.0;
    const double k = 3.0 * m;
    if (k < 1.0)
        return s + (t - s) * k;
    if (k < 2.0)
        return t + (w - t) * (k - 1.0);
    return w + (q - w) * (k - 2.0);
}

void generateFrame (int family, int variant, int frame, float* out)
{
    // An unknown family or variant leaves out untouched, so a cleared buffer stays silent. It also
    // protects the table lookups by variant; frame is not checked and is expected in 0..31.
    if (family < 0 || family >= kSpectrumFamilies || variant < 0 || variant >= kSpectrumVariants)
        return;

    const double pos = frame / 31.0;
    if (isHarmonicFamily (family))
        generateHarmonic (family, variant, frame, pos, out);
    else
        generateDirect (family, variant, pos, out);
}
} // namespace qm
