#pragma once

namespace RBJ
{

// A biquad in direct form I with coefficients from the RBJ cookbook, normalised by a0.
// Starts as the identity with cleared history. The subclasses add only their design;
// `design` keeps the history, so a running signal carries on with new coefficients.
class BiquadFilter
{
public:
    virtual ~BiquadFilter() = default;

    // Runs n samples through the filter in place.
    void process(double* samples, int n) noexcept;
    void copyCoefficientsFrom(const BiquadFilter& other) noexcept;

    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double a1 = 0.0, a2 = 0.0;
    double x1 = 0.0, x2 = 0.0;
    double y1 = 0.0, y2 = 0.0;

protected:
    // Stores the six cookbook coefficients divided by a0.
    void setNormalised(double nb0, double nb1, double nb2, double na0, double na1, double na2) noexcept;
};

// Every design takes the working rate and the frequency in Hz, the gain in dB (only the
// peaking and shelving types use it) and Q. The caller keeps the frequency within
// (0, rate/2) and Q above 0.

class LowPass : public BiquadFilter
{
public:
    void design(double sampleRate, double frequency, double gainDb, double q) noexcept;
};

class HighPass : public BiquadFilter
{
public:
    void design(double sampleRate, double frequency, double gainDb, double q) noexcept;
};

class PeakingEQ : public BiquadFilter
{
public:
    void design(double sampleRate, double frequency, double gainDb, double q) noexcept;
};

// The shelves use Q limited to kMinShelfQ .. kMaxShelfQ.
inline constexpr double kMinShelfQ = 0.1;
inline constexpr double kMaxShelfQ = 10.0;

class LowShelf : public BiquadFilter
{
public:
    void design(double sampleRate, double frequency, double gainDb, double q) noexcept;
};

class HighShelf : public BiquadFilter
{
public:
    void design(double sampleRate, double frequency, double gainDb, double q) noexcept;
};

// Constant skirt gain: the gain at the centre frequency is Q.
class BandPass : public BiquadFilter
{
public:
    void design(double sampleRate, double frequency, double gainDb, double q) noexcept;
};

} // namespace RBJ
