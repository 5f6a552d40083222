#include "engine/fx/MasterChain.h"

#include "engine/Simd.h"
#include "model/Params.h"

#include <complex>
#include <cstring>

namespace bx
{
namespace
{
constexpr float eqCentres[numEqBands] = { 50.0f, 110.0f, 250.0f, 630.0f, 1600.0f, 4000.0f, 8000.0f, 13000.0f };
constexpr double twoPiD = 6.283185307179586;

float validRate (double sampleRate) { return sampleRate > 0.0 && std::isfinite (sampleRate) ? float (sampleRate) : 48000.0f; }

float finiteOr (float x, float fallback) { return std::isfinite (x) ? x : fallback; }

// A design frequency must stay inside (0, Nyquist) or the cookbook formulas fold over.
double designOmega (float frequency, float sampleRate)
{
    const double sr = validRate (sampleRate);
    const double f = std::clamp (double (finiteOr (frequency, 1000.0f)), 1.0, 0.49 * sr);
    return twoPiD * f / sr;
}

void storeNormalised (EqBand& band, double b0, double b1, double b2, double a0, double a1, double a2)
{
    band.b0 = float (b0 / a0);
    band.b1 = float (b1 / a0);
    band.b2 = float (b2 / a0);
    band.a1 = float (a1 / a0);
    band.a2 = float (a2 / a0);
}

double bandMagnitude (const EqBand& b, double omega)
{
    const std::complex<double> z1 = std::polar (1.0, -omega);
    const std::complex<double> z2 = z1 * z1;
    const std::complex<double> num = double (b.b0) + double (b.b1) * z1 + double (b.b2) * z2;
    const std::complex<double> den = 1.0 + double (b.a1) * z1 + double (b.a2) * z2;
    return std::abs (num) / std::abs (den);
}

float releaseCoefficient (float releaseMs, float sampleRate)
{
    return std::exp (-1.0f / (std::max (releaseMs, 5.0f) * 0.001f * sampleRate));
}

float dbToGain (float db) { return std::pow (10.0f, db / 20.0f); }

// e^x for |x| up to 0.03 (release coefficients: at least 5 ms at 8 kHz and above): the cubic's
// error, x^4 / 24, stays below a float rounding of the result.
inline float expOfSmall (float x) { return 1.0f + x * (1.0f + x * (0.5f + x * (1.0f / 6.0f))); }

// max (|a|, |b|) for finite a and b, from the magnitude bits (equal to std::max of the magnitudes).
inline float largerMagnitude (float a, float b)
{
    uint32_t x, y;
    std::memcpy (&x, &a, sizeof (x));
    std::memcpy (&y, &b, sizeof (y));
    x &= 0x7FFFFFFFu;
    y &= 0x7FFFFFFFu;
    const uint32_t z = x < y ? y : x;
    float out;
    std::memcpy (&out, &z, sizeof (out));
    return out;
}
} // namespace

//==============================================================================
void shelfCoefficients (EqBand& band, float frequency, float gainDb, float sampleRate, bool high)
{
    const double a = std::pow (10.0, double (finiteOr (gainDb, 0.0f)) / 40.0);
    const double w = designOmega (frequency, sampleRate);
    const double cw = std::cos (w);
    const double alpha = std::sin (w) / 2.0 * std::sqrt (2.0);
    const double twoSqrtAAlpha = 2.0 * std::sqrt (a) * alpha;

    if (high)
        storeNormalised (band,
                         a * ((a + 1.0) + (a - 1.0) * cw + twoSqrtAAlpha),
                         -2.0 * a * ((a - 1.0) + (a + 1.0) * cw),
                         a * ((a + 1.0) + (a - 1.0) * cw - twoSqrtAAlpha),
                         (a + 1.0) - (a - 1.0) * cw + twoSqrtAAlpha,
                         2.0 * ((a - 1.0) - (a + 1.0) * cw),
                         (a + 1.0) - (a - 1.0) * cw - twoSqrtAAlpha);
    else
        storeNormalised (band,
                         a * ((a + 1.0) - (a - 1.0) * cw + twoSqrtAAlpha),
                         2.0 * a * ((a - 1.0) - (a + 1.0) * cw),
                         a * ((a + 1.0) - (a - 1.0) * cw - twoSqrtAAlpha),
                         (a + 1.0) + (a - 1.0) * cw + twoSqrtAAlpha,
                         -2.0 * ((a - 1.0) + (a + 1.0) * cw),
                         (a + 1.0) + (a - 1.0) * cw - twoSqrtAAlpha);
}

void peakingCoefficients (EqBand& band, float frequency, float q, float gainDb, float sampleRate)
{
    const double a = std::pow (10.0, double (finiteOr (gainDb, 0.0f)) / 40.0);
    const double w = designOmega (frequency, sampleRate);
    const double cw = std::cos (w);
    const double alpha = std::sin (w) / (2.0 * std::max (double (finiteOr (q, 1.0f)), 0.01));
    storeNormalised (band, 1.0 + alpha * a, -2.0 * cw, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * cw, 1.0 - alpha / a);
}

float eqBandFrequency (int index, float sampleRate)
{
    return std::min (eqCentres[std::clamp (index, 0, numEqBands - 1)], 0.45f * validRate (sampleRate));
}

void eqBandCoefficients (EqBand& band, int index, float gainDb, float sampleRate)
{
    const float f = eqBandFrequency (index, sampleRate);
    if (index <= 0)
        shelfCoefficients (band, f, gainDb, sampleRate, false);
    else if (index >= numEqBands - 1)
        shelfCoefficients (band, f, gainDb, sampleRate, true);
    else
        peakingCoefficients (band, f, 1.1f, gainDb, sampleRate);
}

//==============================================================================
void MasterEq::prepare (double newSampleRate)
{
    sampleRate = validRate (newSampleRate);
    for (int i = 0; i < numEqBands; ++i)
    {
        EqBand& b = bands[i];
        b.s1L = b.s1R = b.s2L = b.s2R = 0.0f;
        lastGains[i] = -99.0f;
    }
}

void MasterEq::process (float* left, float* right, int count, const float* gainsDb)
{
    if (left == nullptr || right == nullptr || gainsDb == nullptr || count <= 0)
        return;

    bool flat = true;
    for (int i = 0; i < numEqBands; ++i)
    {
        const float g = finiteOrZero (gainsDb[i]);
        if (std::fabs (g - lastGains[i]) > 0.01f)
        {
            lastGains[i] = g;
            eqBandCoefficients (bands[i], i, g, sampleRate);
        }
        if (std::fabs (g) > 0.05f)
            flat = false;
    }
    if (flat)
        return;

    EqBand* active[numEqBands];
    int activeCount = 0;
    for (int i = 0; i < numEqBands; ++i)
        if (std::fabs (lastGains[i]) > 0.05f)
            active[activeCount++] = &bands[i];

    // Sample by sample through the cascade, both channels together: every band's recurrence is its
    // own chain, so the bands and channels overlap instead of waiting on one another.
    for (int n = 0; n < count; ++n)
    {
        float l = left[n];
        float r = right[n];
        for (int a = 0; a < activeCount; ++a)
        {
            EqBand& b = *active[a];
            l = eqBandTickLeft (b, finiteOrZero (l));
            r = eqBandTickRight (b, finiteOrZero (r));
            if (! std::isfinite (l))
                b.s1L = b.s2L = l = 0.0f;
            if (! std::isfinite (r))
                b.s1R = b.s2R = r = 0.0f;
        }
        left[n] = l;
        right[n] = r;
    }
}

float MasterEq::responseDb (const float* gainsDb, float frequency, float sampleRate)
{
    if (gainsDb == nullptr)
        return 0.0f;
    const double omega = designOmega (frequency, sampleRate);
    double product = 1.0;
    for (int i = 0; i < numEqBands; ++i)
    {
        const float g = finiteOrZero (gainsDb[i]);
        if (std::fabs (g) < 0.05f)
            continue;
        EqBand band;
        eqBandCoefficients (band, i, g, sampleRate);
        product *= bandMagnitude (band, omega);
    }
    return float (20.0 * std::log10 (std::max (product, 0.000001)));
}

//==============================================================================
CompressorCurve compressorCurve (int mode, float thresholdDb, float ratio, float attackMs, float releaseMs)
{
    CompressorCurve c { thresholdDb, ratio, 6.0f, attackMs, releaseMs, false, false };
    switch (mode)
    {
        case compPunch:
            c.attackMs = std::max (attackMs, 20.0f);
            c.ratio = ratio * 1.5f;
            c.kneeDb = 2.0f;
            break;
        case compGlue:
            c.ratio = std::min (ratio, 4.0f);
            c.kneeDb = 10.0f;
            c.programRelease = true;
            break;
        case compPump:
            c.attackMs = 0.5f;
            c.ratio = ratio * 3.0f;
            c.releaseMs = releaseMs * 2.0f;
            c.thresholdDb = thresholdDb - 6.0f;
            c.kneeDb = 3.0f;
            break;
        case compCrush:
            c.attackMs = 0.1f;
            c.ratio = std::max (ratio, 20.0f);
            c.kneeDb = 0.5f;
            c.saturate = true;
            break;
        default:
            break;
    }
    return c;
}

namespace
{
// condition ? a : b on the bits. The compiler does not turn a float ternary into a vector blend
// (the compare might trap), but it does this one.
inline float pickBits (bool condition, float a, float b)
{
    uint32_t x, y;
    std::memcpy (&x, &a, sizeof (x));
    std::memcpy (&y, &b, sizeof (y));
    const uint32_t mask = condition ? 0xFFFFFFFFu : 0u;
    const uint32_t z = (x & mask) | (y & ~mask);
    float out;
    std::memcpy (&out, &z, sizeof (out));
    return out;
}

// The static curve with its per-chunk constants worked out, so the per-sample part is a few
// multiplies and two picks (both branches computed), which vectorises.
struct KneeCurve
{
    float thresholdDb, slope, halfWidth, kneeScale;

    explicit KneeCurve (const CompressorCurve& c)
        : thresholdDb (c.thresholdDb), slope (1.0f - 1.0f / std::max (c.ratio, 1.0f)), halfWidth (c.kneeDb * 0.5f),
          kneeScale (-slope / (2.0f * c.kneeDb))
    {
    }

    float targetDb (float levelDb) const
    {
        const float o = levelDb - thresholdDb;
        const float t = o + halfWidth;
        const float over = -o * slope;
        const float knee = t * t * kneeScale; // -S t^2 / 2W with the division done once
        return pickBits (o > halfWidth, over, pickBits (o > -halfWidth, knee, 0.0f));
    }
};
} // namespace

float compressorTargetDb (const CompressorCurve& c, float levelDb) { return KneeCurve (c).targetDb (levelDb); }

void BusCompressor::prepare (double newSampleRate)
{
    sampleRate = validRate (newSampleRate);
    gainDb = 0.0f;
}

namespace
{
// The release coefficient for a smoothed gain G (dB). With program release the release time is
// release x L ms with L = 1 + min (-0.15 G, 2) = -0.15 D, D = G - 1 / 0.15, for D down to -3 / 0.15
// (where L stops at three). The exponent -1 / (release x L x 0.001 x rate) is then x = k / D, and
// e^x comes from its [2/2] Pade form 1 + x / (1 - x/2 + x^2/12), whose error (about x^5 / 720) is
// far below a float rounding of the coefficient for |x| up to 0.03. Multiplied through by D^2 it is
// 1 + k D / (u^2 + k^2/48) with u = D - k/4: one division in the recurrence instead of a
// reciprocal, a division and a polynomial in a row. The recurrence carries D and u beside the gain.
struct ReleaseCoefficient
{
    float fixed = 0.0f;
    bool program = false;
    bool padeForm = false; // the 5 ms floor cannot apply and |x| stays within 0.03
    bool squareVanishes = false;
    float releaseMs = 0.0f;
    float sampleRate = 48000.0f;
    float k = 0.0f, pivot = 0.0f, shift = 0.0f, lowestOffset = 0.0f, lowestShifted = 0.0f, square = 0.0f;

    ReleaseCoefficient (const CompressorCurve& c, float rate)
        : fixed (releaseCoefficient (c.releaseMs, rate)), program (c.programRelease),
          padeForm (c.releaseMs >= 5.0f && c.releaseMs * 0.001f * rate >= 34.0f), releaseMs (c.releaseMs),
          sampleRate (rate)
    {
        // In double from the float constants of the plain formula, so only the final roundings differ.
        const double slope = double (0.15f);
        const double kd = 1.0 / (slope * double (c.releaseMs) * double (0.001f) * double (rate));
        k = float (kd);
        pivot = float (1.0 / slope);
        shift = float (1.0 / slope + kd / 4.0);
        lowestOffset = float (-3.0 / slope);
        lowestShifted = float (-3.0 / slope - kd / 4.0);
        square = float (kd * kd / 48.0);
        // A gain of 0 dB or below keeps u below -6.6, so u^2 is at least 32, and an addend below half
        // its rounding step leaves it unchanged: true for releases of more than 700 samples.
        squareVanishes = square < 0x1p-19f;
    }

    // Gains and targets from -13.3 dB up (the lengthening stops at three below -13.33 dB) keep
    // every step clear of the limit by far more than a rounding: the clamps are then no-ops.
    static constexpr float unlimitedFrom = -13.3f;

    // offset = G - pivot and shifted = G - shift, carried by the caller. belowZero: the gain is
    // known to be 0 dB or below. unlimited: the gain is known to stay above the limit of the
    // lengthening (unlimitedFrom).
    template <bool belowZero, bool unlimited>
    float at (float gainDb, float offset, float shifted) const
    {
        if (! program)
            return fixed;
        const float lengthen = 1.0f + std::min (-gainDb * 0.15f, 2.0f);
        if (lengthen == 1.0f) // no reduction to speak of: exactly the fixed coefficient
            return fixed;
        if (! padeForm)
            return expOfSmall (-1.0f / (std::max (releaseMs * lengthen, 5.0f) * 0.001f * sampleRate));
        const float d = unlimited ? offset : std::max (offset, lowestOffset);
        const float u = unlimited ? shifted : std::max (shifted, lowestShifted);
        if (belowZero && squareVanishes)
            return 1.0f + k * d / (u * u);
        return 1.0f + k * d / (u * u + square);
    }
};

// The smoothed gain over one run: the recurrence alone. A non-finite detector level holds the gain.
// With guard, a step that would leave the finite range holds it too; without, the gain is 0 dB or
// below throughout (each step stays between the gain and its target). unlimited: the gain and all
// targets of the run are at least ReleaseCoefficient::unlimitedFrom. The offsets of the gain for
// the release coefficient are updated from the same product as the gain, a step shorter than
// from the gain itself.
template <bool guard, bool unlimited>
void smoothGain (const float* level, const float* target, float* smoothed, int m, float attackCoef,
                 const ReleaseCoefficient& release, float& gainDb, float& lowest)
{
    float gain = gainDb;
    float offset = gain - release.pivot;
    float shifted = gain - release.shift;
    float low = lowest;
    for (int i = 0; i < m; ++i)
    {
        if (std::isfinite (level[i]))
        {
            const float g = target[i];
            const float coef = g < gain ? attackCoef : release.template at<! guard, unlimited> (gain, offset, shifted);
            const float step = (gain - g) * coef;
            const float next = step + g;
            if (! guard || std::isfinite (next))
            {
                gain = next;
                offset = step + (g - release.pivot);
                shifted = step + (g - release.shift);
            }
        }
        low = std::min (low, gain);
        smoothed[i] = gain;
    }
    gainDb = gain;
    lowest = low;
}
} // namespace

void BusCompressor::process (float* left, float* right, const float* sidechain, int count, int mode,
                             float thresholdDb, float ratio, float attackMs, float releaseMs, float makeupDb, float mix)
{
    if (left == nullptr || right == nullptr || count <= 0)
        return;

    // Host values are range-checked already; a non-finite one must still not reach the smoothed gain.
    const CompressorCurve c = compressorCurve (mode, finiteOr (thresholdDb, -10.0f), finiteOr (ratio, 3.0f),
                                               finiteOr (attackMs, 10.0f), finiteOr (releaseMs, 120.0f));
    const float makeup = dbToGain (finiteOr (makeupDb, 0.0f));
    const float wetMix = std::clamp (finiteOr (mix, 1.0f), 0.0f, 1.0f);
    const float attackCoef = std::exp (-1.0f / (std::max (c.attackMs, 0.05f) * 0.001f * sampleRate));
    const ReleaseCoefficient release (c, sampleRate);
    const KneeCurve knee (c);

    float smoothedGain = std::isfinite (gainDb) ? gainDb : 0.0f;
    float lowest = 0.0f;
    // The targets are finite and 0 or below. Every coefficient in 0..1 keeps each smoothing step
    // between the gain and its target, so a gain that starts at 0 or below cannot leave the finite
    // range and the per-sample guard is not needed. The release cubic stays in 0..1 down to an
    // exponent of -1, which only a sample rate in the low hundreds of hertz reaches.
    const bool staysFinite = smoothedGain <= 0.0f && attackCoef >= 0.0f && attackCoef <= 1.0f
                             && release.fixed >= 0.0f && release.fixed <= 1.0f
                             && std::max (c.releaseMs, 5.0f) * 0.001f * sampleRate >= 1.0f;

    const float quietBelow = dbToGain (c.thresholdDb - c.kneeDb * 0.5f) * 0.9999f;
    constexpr float dbPerOctave = 6.02059991f;  // 20 log10 (2)
    constexpr float octavesPerDb = 0.16609640f; // 1 / dbPerOctave

    // Runs of samples in three passes: the detector and the target over the run, which vectorise,
    // the smoothed gain (the only recurrence), then the gain applied, which vectorises again.
    constexpr int kRun = 64;
    for (int start = 0; start < count; start += kRun)
    {
        const int m = std::min (kRun, count - start);
        float* l = left + start;
        float* r = right + start;

        float dryL[kRun], dryR[kRun], level[kRun], target[kRun];
        for (int i = 0; i < m; ++i)
        {
            dryL[i] = finiteOrZeroVector (l[i]);
            dryR[i] = finiteOrZeroVector (r[i]);
        }
        if (sidechain != nullptr)
            for (int i = 0; i < m; ++i)
                level[i] = std::fabs (sidechain[start + i]) * 1.5f;
        else
            for (int i = 0; i < m; ++i) // both finite and not negative: the larger has the larger bits
                level[i] = largerMagnitude (dryL[i], dryR[i]);
        // A run that stays clearly below the knee has targets of 0 dB; the margin of quietBelow
        // (about 0.001 dB) covers the rounding of the logarithm, so the test changes no target.
        uint32_t loud = 0;
        for (int i = 0; i < m; ++i)
            loud |= level[i] + 1e-7f < quietBelow ? 0u : 1u;
        // Whether the gain may reach the limit of the lengthening in this run (then it is clamped).
        constexpr float limit = ReleaseCoefficient::unlimitedFrom;
        uint32_t deep = smoothedGain < limit ? 1u : 0u;
        // A non-finite level gives a meaningless target here; the recurrence skips that sample.
        if (loud != 0)
            for (int i = 0; i < m; ++i)
            {
                target[i] = knee.targetDb (log2Fast (level[i] + 1e-7f) * dbPerOctave);
                deep |= target[i] < limit ? 1u : 0u;
            }
        else
            std::fill (target, target + m, 0.0f);

        float smoothed[kRun];
        if (staysFinite && deep == 0)
            smoothGain<false, true> (level, target, smoothed, m, attackCoef, release, smoothedGain, lowest);
        else if (staysFinite)
            smoothGain<false, false> (level, target, smoothed, m, attackCoef, release, smoothedGain, lowest);
        else
            smoothGain<true, false> (level, target, smoothed, m, attackCoef, release, smoothedGain, lowest);

        // exp2Fast (0) is exactly 1, so a gain at rest multiplies by the makeup alone.
        float gain[kRun];
        for (int i = 0; i < m; ++i)
            gain[i] = exp2Fast (smoothed[i] * octavesPerDb) * makeup;
        if (c.saturate)
            for (int i = 0; i < m; ++i)
            {
                const float wetL = softClipRationalVector (dryL[i] * gain[i] * 1.4f) / 1.4f;
                const float wetR = softClipRationalVector (dryR[i] * gain[i] * 1.4f) / 1.4f;
                l[i] = dryL[i] + (wetL - dryL[i]) * wetMix;
                r[i] = dryR[i] + (wetR - dryR[i]) * wetMix;
            }
        else
            for (int i = 0; i < m; ++i)
            {
                const float wetL = dryL[i] * gain[i];
                const float wetR = dryR[i] * gain[i];
                l[i] = dryL[i] + (wetL - dryL[i]) * wetMix;
                r[i] = dryR[i] + (wetR - dryR[i]) * wetMix;
            }
    }
    gainDb = smoothedGain;

    const float previous = gainReductionDb.load (std::memory_order_relaxed);
    gainReductionDb.store (std::min (previous * 0.5f + lowest * 0.5f, previous * 0.9f + lowest * 0.1f),
                           std::memory_order_relaxed);
}

//==============================================================================
float djFilterCutoff (float amount, float sampleRate)
{
    const float m = finiteOrZero (amount);
    if (std::fabs (m) <= 0.02f)
        return 0.0f;
    if (m < 0.0f)
        return std::min (20000.0f * std::exp2 (8.0f * m), 0.45f * validRate (sampleRate));
    return 20.0f * std::exp2 (9.0f * m);
}

void processDjFilter (SvfState (&djFilter)[4], float* left, float* right, int count, float amount, float sampleRate)
{
    const float cutoff = djFilterCutoff (amount, sampleRate);
    if (cutoff <= 0.0f || left == nullptr || right == nullptr)
        return;
    const float sr = validRate (sampleRate);
    const bool lowPass = amount < 0.0f;
    SvfState& sl = djFilter[lowPass ? 0 : 2];
    SvfState& sr2 = djFilter[lowPass ? 1 : 3];
    svfCoefficients (sl, cutoff, 0.3f, sr);
    svfCoefficients (sr2, cutoff, 0.3f, sr);
    // Both channels in one pass: two independent recurrences that overlap.
    SvfState a = sl, b = sr2;
    for (int n = 0; n < count; ++n)
    {
        const SvfOutput ol = svfTick (a, finiteOrZero (left[n]));
        const SvfOutput orr = svfTick (b, finiteOrZero (right[n]));
        float yl = lowPass ? ol.lp : ol.hp;
        float yr = lowPass ? orr.lp : orr.hp;
        if (! std::isfinite (yl))
            a.ic1eq = a.ic2eq = yl = 0.0f;
        if (! std::isfinite (yr))
            b.ic1eq = b.ic2eq = yr = 0.0f;
        left[n] = yl;
        right[n] = yr;
    }
    sl = a;
    sr2 = b;
}

void processMasterDrive (float* left, float* right, int count, float drive)
{
    const float d = finiteOrZero (drive);
    if (d <= 0.001f || left == nullptr || right == nullptr)
        return;
    const float k = 8.0f * d + 1.0f;
    const float norm = 0.6f / softClipRational (0.6f * k);
    for (int n = 0; n < count; ++n)
    {
        left[n] = softClipRationalVector (k * finiteOrZeroVector (left[n])) * norm;
        right[n] = softClipRationalVector (k * finiteOrZeroVector (right[n])) * norm;
    }
}

void processMasterGainClip (float* left, float* right, int count, float master)
{
    if (left == nullptr || right == nullptr)
        return;
    const float m = finiteOrZero (master);
    const float gain = m * m * 1.78f;
    // The knee passes finite samples up to 0.85 unchanged. The chunk is scaled in place while one
    // test on the magnitude bits, which also catches non-finite samples, notes whether any sample
    // needs the knee; a chunk that stays below it (the usual case) is done after this one pass.
    constexpr uint32_t knee = 0x3F59999Au; // 0.85f
    uint32_t over = 0;
    for (int n = 0; n < count; ++n)
    {
        const float l = left[n] * gain;
        const float r = right[n] * gain;
        left[n] = l;
        right[n] = r;
        uint32_t a, b;
        std::memcpy (&a, &l, sizeof (a));
        std::memcpy (&b, &r, sizeof (b));
        over |= ((a & 0x7FFFFFFFu) > knee ? 1u : 0u) | ((b & 0x7FFFFFFFu) > knee ? 1u : 0u);
    }
    if (over == 0)
        return;
    for (int n = 0; n < count; ++n)
    {
        left[n] = softClipKnee (left[n]);
        right[n] = softClipKnee (right[n]);
    }
}

//==============================================================================
MasterSettings masterSettingsFromGlobals (const float* g)
{
    MasterSettings s;
    if (g == nullptr)
        return s;
    auto on = [g] (int index) { return g[index] > 0.5f; };
    auto choice = [g] (int index, int count) {
        const float v = g[index];
        return std::isfinite (v) ? std::clamp (int (std::clamp (v, -1.0f, float (count))), 0, count - 1) : 0;
    };
    s.eqOn = on (GlobalParam::eqon);
    for (int i = 0; i < numEqBands; ++i)
        s.eqGainsDb[i] = g[GlobalParam::eq1 + i];
    s.compOn = on (GlobalParam::compon);
    s.compMode = choice (GlobalParam::compmode, compCrush + 1);
    s.compThresholdDb = g[GlobalParam::compthr];
    s.compRatio = g[GlobalParam::compratio];
    s.compAttackMs = g[GlobalParam::compatk];
    s.compReleaseMs = g[GlobalParam::comprel];
    s.compMakeupDb = g[GlobalParam::compgain];
    s.compMix = g[GlobalParam::compmix];
    s.compSidechain = choice (GlobalParam::compsc, SidechainSource::audioInput + 1);
    s.filter = g[GlobalParam::mfilter];
    s.drive = g[GlobalParam::mdrive];
    s.master = g[GlobalParam::master];
    return s;
}

void prepareMasterChain (MasterEq& eq, BusCompressor& compressor, SvfState (&djFilter)[4], double sampleRate)
{
    eq.prepare (sampleRate);
    compressor.prepare (sampleRate);
    for (SvfState& s : djFilter)
        s = SvfState {};
}

namespace
{
void masterChainBlock (MasterEq& eq, BusCompressor& compressor, SvfState (&djFilter)[4], const MasterSettings& settings,
                       float* left, float* right, int count, const float* trackSidechain, const float* inputSidechain)
{
    if (left == nullptr || right == nullptr || count <= 0)
        return;

    if (settings.eqOn)
        eq.process (left, right, count, settings.eqGainsDb);

    if (settings.compOn)
    {
        const int source = std::clamp (settings.compSidechain, (int) SidechainSource::self, (int) SidechainSource::audioInput);
        const float* sidechain = source == SidechainSource::self         ? nullptr
                                 : source == SidechainSource::audioInput ? inputSidechain
                                                                         : trackSidechain;
        compressor.process (left, right, sidechain, count, settings.compMode, settings.compThresholdDb,
                            settings.compRatio, settings.compAttackMs, settings.compReleaseMs,
                            settings.compMakeupDb, settings.compMix);
    }
    else
    {
        compressor.gainReductionDb.store (0.0f, std::memory_order_relaxed);
    }

    processDjFilter (djFilter, left, right, count, settings.filter, eq.sampleRate);
    processMasterDrive (left, right, count, settings.drive);
    processMasterGainClip (left, right, count, settings.master);
}
} // namespace

void processMasterChain (MasterEq& eq, BusCompressor& compressor, SvfState (&djFilter)[4], const MasterSettings& settings,
                         float* left, float* right, int count, const float* trackSidechain,
                         const float* inputSidechain)
{
    simd::dispatch<masterChainBlock> (eq, compressor, djFilter, settings, left, right, count, trackSidechain, inputSidechain);
}
} // namespace bx
