/*
 * Exercises fw::Param, one parameter's definition and current value. The tests cover how each kind
 * (double, percentage, bool, enum, int, empty slot) is defined, how set and constrain round
 * stepped kinds before limiting to the range, how values map linearly to and from 0..1, and what
 * displayText shows. Params defines one of each kind the way the plug-in does. The table-driven
 * tests reach a chosen member through a pointer-to-member and build fresh Params per case, so no
 * case sees another's value.
 */
#include "framework/plugin/Param.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A few parameters defined the way the plug-in defines its own.
struct Params
{
    // empty is never initialised and stays the undefined-slot default.
    fw::Param tolve, mix, peakLength, autoOutput, lowerLimit, detectorMode, focusHpf, bellQ, driveAmount, offset, empty;

    Params()
    {
        // Arguments are name, default, min, max, step and an optional label.
        tolve.initDouble("Tolve", 0.0, -100.0, 100.0, 0.1, "%");
        mix.initDouble("Mix", 100.0, 0.0, 100.0, 0.1, "%");
        peakLength.initDouble("Peak Length", 30.0, 10.0, 100.0, 1.0, "ms");
        autoOutput.initBool("Auto Output", true);
        lowerLimit.initDouble("Lower Gain Limit", -12.0, -12.0, -1.0, 1.0, "dB");
        // Three options give a stepped range 0..2 and no label.
        detectorMode.initEnum("Detector Mode", 0, {"Transparent", "Punchy", "Smooth"});
        focusHpf.initInt("Focus HPF Freq", 30, 20, 500, "Hz");
        bellQ.initDouble("Focus Bell Q", 1.0, 0.5, 4.0, 0.01);
        // A percentage spans 0..100 with label "%" and step 1, yet the value is not rounded to
        // that step.
        driveAmount.initPercentage("Drive Amount", 0.0);
        offset.initInt("Offset", 0, -10, 10);
    }
};

using Member = fw::Param Params::*;
} // namespace

TEST(Param, SetRoundsSteppedKindsThenLimitsToTheRange)
{
    struct Case
    {
        const char* what;
        Member param;
        double input;
        double stored;
    };
    // Stepped kinds round half away from zero before limiting. Enum 2.5 becomes 3 and is then
    // limited to 2, and -0.5 becomes -1 and is then limited to 0. Int -2.5 becomes -3, and bool
    // 0.5 becomes on.
    const Case cases[] = {
        {"percentage is not stepped", &Params::driveAmount, 33.3, 33.3},
        {"double keeps its decimals", &Params::tolve, 33.3, 33.3},
        {"double is not stepped by a step of 1", &Params::peakLength, 30.4, 30.4},
        {"enum half rounds up, then limited", &Params::detectorMode, 2.5, 2.0},
        {"enum half rounds away from zero", &Params::detectorMode, 1.5, 2.0},
        {"enum just below a half", &Params::detectorMode, 0.49, 0.0},
        {"enum negative half", &Params::detectorMode, -0.5, 0.0},
        {"enum above range", &Params::detectorMode, 7.0, 2.0},
        {"double above range", &Params::mix, 150.0, 100.0},
        {"double below range", &Params::mix, -1.0, 0.0},
        {"double below a raised minimum", &Params::peakLength, -20.0, 10.0},
        {"double above a negative maximum", &Params::lowerLimit, 0.0, -1.0},
        {"int rounds down", &Params::focusHpf, 100.4, 100.0},
        {"int rounds half up", &Params::focusHpf, 100.5, 101.0},
        {"int above range", &Params::focusHpf, 600.0, 500.0},
        {"int negative half away from zero", &Params::offset, -2.5, -3.0},
        {"int negative below half", &Params::offset, -2.4, -2.0},
        {"bool half is on", &Params::autoOutput, 0.5, 1.0},
        {"bool below half is off", &Params::autoOutput, 0.49, 0.0},
        {"bool negative is off", &Params::autoOutput, -3.0, 0.0},
    };
    for (const Case& c : cases)
    {
        Params p;
        (p.*c.param).set(c.input);
        EXPECT_DOUBLE_EQ((p.*c.param).value(), c.stored) << c.what;
        // constrain must give the same result as set without storing it.
        EXPECT_DOUBLE_EQ((p.*c.param).constrain(c.input), c.stored) << c.what;
    }
}

TEST(Param, DefinitionsFollowTheirKind)
{
    const Params p;
    EXPECT_EQ(p.tolve.kind(), fw::Param::Kind::Double);
    EXPECT_FALSE(p.tolve.isStepped());
    EXPECT_EQ(p.tolve.label(), "%");
    // A double given the label "%" keeps the Custom unit; only initPercentage yields the
    // Percentage unit.
    EXPECT_EQ(p.tolve.unit(), fw::Param::Unit::Custom);
    EXPECT_DOUBLE_EQ(p.mix.value(), 100.0) << "the default is stored as the value";

    EXPECT_EQ(p.autoOutput.kind(), fw::Param::Kind::Bool);
    EXPECT_TRUE(p.autoOutput.isStepped());
    EXPECT_DOUBLE_EQ(p.autoOutput.minValue(), 0.0);
    EXPECT_DOUBLE_EQ(p.autoOutput.maxValue(), 1.0);
    EXPECT_DOUBLE_EQ(p.autoOutput.value(), 1.0);
    EXPECT_EQ(p.autoOutput.optionText(0), "off");
    EXPECT_EQ(p.autoOutput.optionText(1), "on");

    EXPECT_EQ(p.detectorMode.kind(), fw::Param::Kind::Enum);
    EXPECT_TRUE(p.detectorMode.isStepped());
    EXPECT_DOUBLE_EQ(p.detectorMode.maxValue(), 2.0);
    EXPECT_DOUBLE_EQ(p.detectorMode.step(), 1.0);
    EXPECT_EQ(p.detectorMode.label(), "");
    EXPECT_EQ(p.detectorMode.optionCount(), 3);
    EXPECT_EQ(p.detectorMode.optionText(2), "Smooth");
    // Indices outside the options have no text, and optionText then returns an empty string.
    EXPECT_FALSE(p.detectorMode.hasOptionText(3));
    EXPECT_EQ(p.detectorMode.optionText(-1), "");

    EXPECT_EQ(p.focusHpf.kind(), fw::Param::Kind::Int);
    EXPECT_TRUE(p.focusHpf.isStepped());
    EXPECT_DOUBLE_EQ(p.focusHpf.step(), 1.0);
    EXPECT_FALSE(p.focusHpf.hasOptionText(0));

    EXPECT_EQ(p.driveAmount.kind(), fw::Param::Kind::Double);
    EXPECT_EQ(p.driveAmount.unit(), fw::Param::Unit::Percentage);
    EXPECT_EQ(p.driveAmount.label(), "%");
    EXPECT_DOUBLE_EQ(p.driveAmount.step(), 1.0);
    EXPECT_DOUBLE_EQ(p.driveAmount.maxValue(), 100.0);
    EXPECT_FALSE(p.driveAmount.isStepped());
}

// An undefined slot reads as kind None with range 0..1, step 1, value 0 and the linear display
// type.
TEST(Param, EmptySlotHasNoKindNameOrValue)
{
    fw::Param empty;
    EXPECT_EQ(empty.kind(), fw::Param::Kind::None);
    EXPECT_EQ(empty.name(), "");
    EXPECT_EQ(empty.label(), "");
    EXPECT_DOUBLE_EQ(empty.minValue(), 0.0);
    EXPECT_DOUBLE_EQ(empty.maxValue(), 1.0);
    EXPECT_DOUBLE_EQ(empty.step(), 1.0);
    EXPECT_DOUBLE_EQ(empty.defaultValue(), 0.0);
    EXPECT_DOUBLE_EQ(empty.value(), 0.0);
    EXPECT_EQ(empty.displayType(), fw::Param::kLinearDisplayType);
    EXPECT_EQ(empty.optionCount(), 0);
}

TEST(Param, NormalisationIsLinearOverTheRangeAndInverts)
{
    Params p;
    // Tolve spans -100..100, so 50 maps to (50 + 100) / 200 = 0.75, and 0.25 maps back to -100 +
    // 200*0.25 = -50.
    EXPECT_DOUBLE_EQ(p.tolve.toNormalized(50.0), 0.75);
    EXPECT_DOUBLE_EQ(p.tolve.fromNormalized(0.25), -50.0);
    EXPECT_DOUBLE_EQ(p.lowerLimit.toNormalized(-1.0), 1.0);
    EXPECT_DOUBLE_EQ(p.focusHpf.toNormalized(20.0), 0.0);
    EXPECT_DOUBLE_EQ(p.tolve.toNormalized(150.0), 1.25) << "not limited";
    for (const double n : {0.0, 0.1, 0.3335, 0.5, 0.999, 1.0})
        EXPECT_NEAR(p.bellQ.toNormalized(p.bellQ.fromNormalized(n)), n, 1e-12);

    p.tolve.set(33.3);
    // The stored 33.3 maps to 133.3 / 200 = 0.6665.
    EXPECT_DOUBLE_EQ(p.tolve.normalized(), 0.6665);
    // The automatic output gain's use: Output Gain at |1 - n| of Tolve 33.3 is -3.996 dB.
    fw::Param outputGain;
    outputGain.initDouble("Output Gain", 0.0, -12.0, 12.0, 0.1, "dB");
    // The normalised value here is 1 - 0.6665 = 0.3335, which gives -12 + 24*0.3335 for the output
    // gain.
    outputGain.setNormalized(std::abs(1.0 - p.tolve.normalized()));
    EXPECT_NEAR(outputGain.value(), -3.996, 1e-12);
}

// Rounding happens on the real value after conversion, not on the normalised input. A normalised
// 1.5 for Mix gives 150, which is then limited to 100.
TEST(Param, SetNormalizedStepsAfterConversion)
{
    Params p;
    p.detectorMode.setNormalized(0.74); // 1.48
    EXPECT_DOUBLE_EQ(p.detectorMode.value(), 1.0);
    p.detectorMode.setNormalized(0.75); // 1.5
    EXPECT_DOUBLE_EQ(p.detectorMode.value(), 2.0);
    p.mix.setNormalized(1.5);
    EXPECT_DOUBLE_EQ(p.mix.value(), 100.0);
}

TEST(Param, SetToDefaultStoresTheDefault)
{
    Params p;
    p.mix.set(12.0);
    p.mix.setToDefault();
    EXPECT_DOUBLE_EQ(p.mix.value(), 100.0);
}

TEST(Param, DisplayTextShowsOptionTextsOrTheStepsDecimals)
{
    struct Case
    {
        Member param;
        double value;
        const char* text;
    };
    // Decimals follow the step: 0.1 gives one, 0.01 gives two, and a step of 1 gives none. That is
    // why the percentage 33.3 shows as "33". Enums and bools show their option text instead.
    const Case cases[] = {
        {&Params::tolve, 12.34, "12.3"},      {&Params::tolve, -100.0, "-100.0"},
        {&Params::bellQ, 2.5, "2.50"},         {&Params::peakLength, 30.0, "30"},
        {&Params::focusHpf, 500.0, "500"},     {&Params::driveAmount, 33.3, "33"},
        {&Params::detectorMode, 1.0, "Punchy"}, {&Params::detectorMode, 2.0, "Smooth"},
        {&Params::autoOutput, 0.0, "off"},     {&Params::autoOutput, 1.0, "on"},
        {&Params::empty, 0.0, "0"},
    };
    const Params p;
    for (const Case& c : cases)
        EXPECT_EQ((p.*c.param).displayText(c.value), c.text) << c.text;
    // Without an argument the current value is shown; the enum's default 0 is "Transparent".
    EXPECT_EQ(p.detectorMode.displayText(), "Transparent") << "current value";
}
