#pragma once

// First-order IIR section y = b0·v + b1·v[n-1] + a1·y[n-1], with v the input plus a
// tiny offset that keeps a decaying state out of the subnormal range.
struct OnePoleFilter
{
    double previousInput = 0.0;
    double previousOutput = 0.0;
    double b0 = 0.0;
    double b1 = 0.0;
    double a1 = 0.0;

    // One-pole designs from a cutoff and the working rate; a cutoff that is negative
    // or not a number designs for 0 Hz, so the pole stays within the unit circle.
    void designLowPass(double cutoffHz, double sampleRate) noexcept;
    void designHighPass(double cutoffHz, double sampleRate) noexcept;

    void clear() noexcept { previousInput = previousOutput = 0.0; }

    double process(double x) noexcept
    {
        const double v = x + kAntiDenormal;
        const double y = b0 * v + b1 * previousInput + a1 * previousOutput;
        previousInput = v;
        previousOutput = y;
        return y;
    }

    static constexpr double kAntiDenormal = 1e-25;
};
