/*
 * Defines a plug-in parameter and converts its value between plain, normalized and displayed
 * forms. Every init form goes through define, which resets all fields, so whatever an init form
 * adds, such as option texts or the percentage unit, is set after that call. jsonDescription
 * writes the definition as a compact JSON object through DescriptionText. displayText shows an
 * option text when the value indexes one, and a fixed-point number otherwise.
 */
#include "framework/plugin/Param.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

namespace fw
{

namespace
{
constexpr std::string_view kPercentLabel = "%";
constexpr int kMaxDecimals = 6;
constexpr int kDescriptionDecimals = 6;
constexpr std::string_view kControlRate = "control";

// None has no name, and jsonDescription then leaves out the type member.
std::string_view kindName(Param::Kind kind) noexcept
{
    switch (kind)
    {
    case Param::Kind::Double: return "float";
    case Param::Kind::Bool: return "bool";
    case Param::Kind::Enum: return "enum";
    case Param::Kind::Int: return "int";
    case Param::Kind::None: break;
    }
    return {};
}

// Builds a compact JSON object member by member, numbers as "%f" writes them in the C
// locale whatever the process locale is.
class DescriptionText
{
public:
    DescriptionText& integer(std::string_view key, int value)
    {
        beginMember(key);
        mText += std::to_string(value);
        return *this;
    }

    DescriptionText& fixed(std::string_view key, double value)
    {
        beginMember(key);
        std::array<char, 400> buffer{}; // room for any double in fixed notation
        // to_chars ignores the locale, so 0.5 is written as "0.500000".
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                          std::chars_format::fixed, kDescriptionDecimals);
        mText.append(buffer.data(), result.ptr);
        return *this;
    }

    DescriptionText& text(std::string_view key, std::string_view value)
    {
        beginMember(key);
        // The JSON library quotes and escapes the text.
        mText += nlohmann::json(value).dump();
        return *this;
    }

    std::string finish()
    {
        mText += '}';
        return std::move(mText);
    }

private:
    // The first member opens the object and each later one is preceded by a comma; finish closes
    // it, so every member must be added before finish.
    void beginMember(std::string_view key)
    {
        mText += mText.empty() ? '{' : ',';
        mText += '"';
        mText += key;
        mText += "\":";
    }

    std::string mText;
};

// Decimals needed to show multiples of the step: none for 1 and above, one for 0.1, two for 0.01.
int decimalsForStep(double step) noexcept
{
    // Also catches NaN, since the comparison is then false.
    if (!(step < 1.0))
        return 0;
    double scaled = step;
    for (int decimals = 1; decimals < kMaxDecimals; ++decimals)
    {
        scaled *= 10.0;
        // For 0.25, scaled is 2.5 after one pass and 25 after two, giving two decimals; a step of
        // 1e-7 never lands near a whole number and gets kMaxDecimals.
        if (std::abs(scaled - std::round(scaled)) < 1e-9)
            return decimals;
    }
    return kMaxDecimals;
}
} // namespace

void Param::define(Kind kind, std::string_view name, double defaultValue, double min, double max, double step,
                   bool stepped, std::string_view label)
{
    mKind = kind;
    mUnit = Unit::Custom;
    // Built then moved: assigning a view in place trips a false -Wrestrict in GCC 12.
    mName = std::string(name);
    mLabel = std::string(label);
    mDefault = defaultValue;
    mMin = min;
    mMax = max;
    mStep = step;
    mStepped = stepped;
    mOptions.clear();
    // The current value restarts at the default on every define.
    mValue.store(defaultValue);
}

void Param::initDouble(std::string_view name, double defaultValue, double min, double max, double step,
                       std::string_view label)
{
    define(Kind::Double, name, defaultValue, min, max, step, false, label);
}

void Param::initBool(std::string_view name, bool defaultValue, std::string_view offText, std::string_view onText)
{
    define(Kind::Bool, name, defaultValue ? 1.0 : 0.0, 0.0, 1.0, 1.0, true, {});
    // Indices 0 and 1 match the values 0.0 and 1.0.
    mOptions = {std::string(offText), std::string(onText)};
}

void Param::initEnum(std::string_view name, int defaultValue, std::initializer_list<std::string_view> options)
{
    // An enum with n options spans 0 to n - 1; with no options its only value is 0.
    const double max = options.size() > 0 ? static_cast<double>(options.size() - 1) : 0.0;
    define(Kind::Enum, name, defaultValue, 0.0, max, 1.0, true, {});
    // Assigned after define, which clears the options.
    mOptions.assign(options.begin(), options.end());
}

void Param::initInt(std::string_view name, int defaultValue, int min, int max, std::string_view label)
{
    define(Kind::Int, name, defaultValue, min, max, 1.0, true, label);
}

void Param::initPercentage(std::string_view name, double defaultValue, double min, double max)
{
    define(Kind::Double, name, defaultValue, min, max, 1.0, false, kPercentLabel);
    // Set after define, which resets the unit to Custom.
    mUnit = Unit::Percentage;
}

double Param::constrain(double value) const noexcept
{
    if (mStepped)
        value = std::round(value / mStep) * mStep; // std::round takes halves away from zero
    return std::clamp(value, mMin, mMax);
}

double Param::toNormalized(double value) const noexcept
{
    const double range = mMax - mMin;
    // An empty or inverted range maps every value to 0; with min -10 and max 10, 5 gives 0.75.
    return range > 0.0 ? (value - mMin) / range : 0.0;
}

double Param::fromNormalized(double normalized) const noexcept
{
    // Neither the input nor the result is clamped.
    return mMin + normalized * (mMax - mMin);
}

std::string_view Param::optionText(int value) const noexcept
{
    return hasOptionText(value) ? std::string_view(mOptions[static_cast<std::size_t>(value)]) : std::string_view();
}

std::string_view Param::labelForValue() const noexcept
{
    // The value is truncated to an index; when that index names an option, the label is left out.
    return hasOptionText(static_cast<int>(value())) ? std::string_view() : std::string_view(mLabel);
}

std::string Param::jsonDescription(int index) const
{
    DescriptionText description;
    // Members always come out in one order, for example
    // {"id":3,"name":"Gain","type":"float","min":...}.
    description.integer("id", index).text("name", mName);
    if (mKind != Kind::None)
        description.text("type", kindName(mKind));
    return description.fixed("min", mMin)
        .fixed("max", mMax)
        .fixed("default", mDefault)
        .text("rate", kControlRate)
        .fixed("step", mStep)
        .text("label", labelForValue())
        .integer("displayType", displayType())
        .finish();
}

std::string Param::displayText(double value) const
{
    // Values in [0, optionCount) are truncated to an option index, so 1.7 shows option 1.
    if (value >= 0.0 && value < static_cast<double>(optionCount()))
        return std::string(optionText(static_cast<int>(value)));

    std::array<char, 400> buffer{}; // room for any double in fixed notation
    // Otherwise the step sets the decimals: with step 0.01, 3.14159 shows as "3.14".
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, decimalsForStep(mStep));
    return std::string(buffer.data(), result.ptr);
}

} // namespace fw
