#pragma once

namespace fw
{

// Second-order IIR section with the RBJ cookbook designs. Frequencies are
// normalised by the rate the filter runs at (Hz / rate). Redesigning changes
// the coefficients only, so a filter can be retuned while it runs.
class Biquad
{
public:
    void setLowPass(double normalisedFreq, double q) noexcept;
    void setHighPass(double normalisedFreq, double q) noexcept;
    void setPeaking(double normalisedFreq, double gainDb, double q) noexcept;
    void setHighShelf(double normalisedFreq, double gainDb, double shelfSlope) noexcept;
    void setLowShelf(double normalisedFreq, double gainDb, double shelfSlope) noexcept;
    void setAllPass(double normalisedFreq, double q) noexcept;

    void clear() noexcept { mS1 = mS2 = 0.0; }

    // The two state variables, for kernels that run several sections side by side.
    double state1() const noexcept { return mS1; }
    double state2() const noexcept { return mS2; }
    void setState(double s1, double s2) noexcept
    {
        mS1 = s1;
        mS2 = s2;
    }

    // Transposed direct form II.
    double process(double x) noexcept
    {
        const double y = mB0 * x + mS1;
        mS1 = mB1 * x - mA1 * y + mS2;
        mS2 = mB2 * x - mA2 * y;
        return y;
    }

    double b0() const noexcept { return mB0; }
    double b1() const noexcept { return mB1; }
    double b2() const noexcept { return mB2; }
    double a1() const noexcept { return mA1; }
    double a2() const noexcept { return mA2; }

private:
    // Divides through by a0; a design whose frequency lies outside (0, 0.5) is ignored.
    void set(double b0, double b1, double b2, double a0, double a1, double a2) noexcept;

    // Until designed the section passes its input unchanged.
    double mB0 = 1.0, mB1 = 0.0, mB2 = 0.0, mA1 = 0.0, mA2 = 0.0;
    double mS1 = 0.0, mS2 = 0.0;
};

} // namespace fw
