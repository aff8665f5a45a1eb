#pragma once

// One envelope follower of the transient detector: the envelope and the timing
// it was made for. setTiming fills the coefficients and steps; the owner runs it.
struct EnvelopeFollower
{
    // The curve that ramps linearly, by the steps, instead of smoothing.
    static constexpr int kLinearCurve = 2;

    // Whether it ramps by the steps rather than smoothing.
    bool linear() const noexcept { return curve == kLinearCurve && attackStep > 0.0 && releaseStep > 0.0; }

    // One sample of the rectified input a.
    void follow(double a) noexcept
    {
        if (linear())
        {
            // A ramp stops at its target rather than overshoot it.
            if (a > value)
            {
                value += attackStep;
                if (value > a)
                    value = a;
            }
            else
            {
                value -= releaseStep;
                if (value < a)
                    value = a;
            }
            return;
        }
        const double g = a > value ? attackCoeff : releaseCoeff;
        value = (1.0 - g) * a + g * value;
    }

    double value = 0.0;
    double attackCoeff = 0.0;  // smoothing while the input is above the envelope
    double releaseCoeff = 0.0; // smoothing while the input is at or below it
    double attackStep = 0.0;   // linear rise per sample (full scale 1.0)
    double releaseStep = 0.0;  // linear fall per sample
    int rate = 0;              // samples per second
    int curve = 0;             // timing mode the coefficients were made for
};
