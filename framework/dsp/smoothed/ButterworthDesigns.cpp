#include "framework/dsp/smoothed/ButterworthDesigns.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace fw
{
namespace
{
using Complex = std::complex<double>;

// The lower band edge never falls below this fraction of the rate.
constexpr double kLowestBandEdge = 1e-5;

// The roots of one section in the z plane: a conjugate pair or two real roots,
// or one real root for a first-order section.
struct Roots
{
    Complex first, second;
    bool single = false;
};

Complex bilinear(Complex s) noexcept { return (1.0 + s) / (1.0 - s); }

Roots pairOf(Complex s) noexcept { return {bilinear(s), bilinear(std::conj(s))}; }

// 1 - (r0 + r1) z^-1 + r0 r1 z^-2; the imaginary parts cancel for conjugates.
void polynomial(const Roots& r, double& c1, double& c2) noexcept
{
    if (r.single)
    {
        c1 = -r.first.real();
        c2 = 0.0;
        return;
    }
    c1 = -(r.first + r.second).real();
    c2 = (r.first * r.second).real();
}

// Prewarped analog frequency of a normalised digital one.
double prewarp(double normalisedFreq) noexcept { return std::tan(std::numbers::pi * normalisedFreq); }

// The two analog roots that the low-pass to band-pass substitution
// s' = (s^2 + w0^2) / (s bw) makes of one prototype root q.
struct BandRoots
{
    Complex upper, lower;
};

BandRoots toBand(Complex q, double w0, double bw) noexcept
{
    const Complex qb = q * bw;
    const Complex root = std::sqrt(qb * qb - 4.0 * w0 * w0);
    return {(qb + root) / 2.0, (qb - root) / 2.0};
}

class SectionBuilder
{
public:
    void add(const Roots& zeros, const Roots& poles) noexcept
    {
        BiquadSection& s = mDesign.sections[mDesign.count++];
        polynomial(zeros, s.b1, s.b2);
        polynomial(poles, s.a1, s.a2);
    }

    // Scales every section to unit magnitude at the frequency where the whole
    // design has a gain of exactly 1, keeping the design's sign there positive.
    CascadeDesign normalisedAt(double normalisedFreq) noexcept
    {
        for (int i = 0; i < mDesign.count; ++i)
        {
            BiquadSection& s = mDesign.sections[i];
            CascadeDesign one;
            one.count = 1;
            one.sections[0] = s;
            const double scale = 1.0 / std::abs(one.response(normalisedFreq));
            s.b0 *= scale;
            s.b1 *= scale;
            s.b2 *= scale;
        }
        if (mDesign.count > 0 && mDesign.response(normalisedFreq).real() < 0.0)
        {
            BiquadSection& s = mDesign.sections[0];
            s.b0 = -s.b0;
            s.b1 = -s.b1;
            s.b2 = -s.b2;
        }
        return mDesign;
    }

private:
    CascadeDesign mDesign;
};

// The prototype's poles on the unit circle in the left half-plane: one of each
// conjugate pair (upper half), and -1 last for odd orders.
int prototypePoles(int order, Complex* poles) noexcept
{
    int n = 0;
    for (int k = 0; k < order / 2; ++k)
        poles[n++] = std::polar(1.0, std::numbers::pi / 2.0 + std::numbers::pi * (2 * k + 1) / (2.0 * order));
    if (order % 2 != 0)
        poles[n++] = -1.0;
    return n;
}

bool isReal(Complex q) noexcept { return q.imag() == 0.0; }

// Low-pass, high-pass and both shelves: one section per prototype pole pair.
// For the shelves the poles sit on a circle of radius g^(-1/2N) and the zeros on
// one of g^(1/2N) (g the linear gain), so the gain is g at one end, 1 at the
// other and sqrt(g) at the corner.
CascadeDesign designLowHigh(FilterDesign design, int order, double freq, double gainDb) noexcept
{
    const double w = prewarp(freq);
    const double g = std::pow(10.0, gainDb / 20.0);
    const double poleRadius = std::pow(g, -0.5 / order);
    const double zeroRadius = std::pow(g, 0.5 / order);

    Complex prototype[kButterworthMaxOrder];
    const int n = prototypePoles(order, prototype);
    SectionBuilder builder;
    for (int i = 0; i < n; ++i)
    {
        const Complex q = prototype[i];
        Complex pole, zero;
        double fixedZero = 0.0; // z-plane zero of the low- and high-pass
        switch (design)
        {
        case FilterDesign::ButterworthLowPass:
            pole = w * q;
            fixedZero = -1.0;
            break;
        case FilterDesign::ButterworthHighPass:
            pole = w / q;
            fixedZero = 1.0;
            break;
        case FilterDesign::ButterworthLowShelf:
            pole = w * poleRadius * q;
            zero = w * zeroRadius * q;
            break;
        default: // high shelf: the low shelf with s -> w / s
            pole = w / (poleRadius * q);
            zero = w / (zeroRadius * q);
            break;
        }
        const bool shelf = fixedZero == 0.0;
        if (isReal(q))
            builder.add({shelf ? bilinear(zero) : fixedZero, 0.0, true}, {bilinear(pole), 0.0, true});
        else
            builder.add(shelf ? pairOf(zero) : Roots{fixedZero, fixedZero}, pairOf(pole));
    }
    const bool unitAtNyquist =
        design == FilterDesign::ButterworthHighPass || design == FilterDesign::ButterworthLowShelf;
    return builder.normalisedAt(unitAtNyquist ? 0.5 : 0.0);
}

// Band-pass and band shelf: every prototype root becomes two, so an order-N
// design has N sections. The band-pass has a zero at DC and one at Nyquist in
// every section.
CascadeDesign designBand(FilterDesign design, int order, double centre, double width, double gainDb) noexcept
{
    const double high = std::min(centre + width / 2.0, kBandEdgeLimit);
    const double low = std::max(centre - width / 2.0, kLowestBandEdge);
    if (!(low < high))
        return {};
    const double wl = prewarp(low);
    const double wh = prewarp(high);
    const double w0 = std::sqrt(wl * wh);
    const double bw = wh - wl;
    const double g = std::pow(10.0, gainDb / 20.0);
    const double poleRadius = std::pow(g, -0.5 / order);
    const double zeroRadius = std::pow(g, 0.5 / order);
    const bool bandPass = design == FilterDesign::ButterworthBandPass;

    Complex prototype[kButterworthMaxOrder];
    const int n = prototypePoles(order, prototype);
    SectionBuilder builder;
    const Roots dcAndNyquist{1.0, -1.0};
    for (int i = 0; i < n; ++i)
    {
        const Complex q = prototype[i];
        const BandRoots poles = toBand(bandPass ? q : poleRadius * q, w0, bw);
        const BandRoots zeros = toBand(zeroRadius * q, w0, bw);
        if (isReal(q))
        {
            // A real prototype root gives a conjugate pair or two real roots: one section.
            builder.add(bandPass ? dcAndNyquist : Roots{bilinear(zeros.upper), bilinear(zeros.lower)},
                        {bilinear(poles.upper), bilinear(poles.lower)});
            continue;
        }
        builder.add(bandPass ? dcAndNyquist : pairOf(zeros.upper), pairOf(poles.upper));
        builder.add(bandPass ? dcAndNyquist : pairOf(zeros.lower), pairOf(poles.lower));
    }
    return builder.normalisedAt(bandPass ? std::atan(w0) / std::numbers::pi : 0.0);
}
} // namespace

CascadeDesign designButterworth(FilterDesign design, const FilterParams& p, double sampleRate) noexcept
{
    const double orderValue = std::round(p[indexOf(FilterParam::Order)]);
    const int order = static_cast<int>(std::clamp(orderValue, 1.0, static_cast<double>(kButterworthMaxOrder)));
    const double freq = p[indexOf(FilterParam::Frequency)] / sampleRate;
    const double gainDb = p[indexOf(FilterParam::Gain)];
    switch (design)
    {
    case FilterDesign::ButterworthLowPass:
    case FilterDesign::ButterworthHighPass:
    case FilterDesign::ButterworthLowShelf:
    case FilterDesign::ButterworthHighShelf:
        return designLowHigh(design, order, freq, gainDb);
    case FilterDesign::ButterworthBandPass:
    case FilterDesign::ButterworthBandShelf:
        return designBand(design, order, freq, p[indexOf(FilterParam::BandwidthHz)] / sampleRate, gainDb);
    default:
        return {};
    }
}

} // namespace fw
