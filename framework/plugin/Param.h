#pragma once

#include <atomic>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace fw
{

// One parameter slot of a plug-in. A default-constructed Param is an empty slot:
// no kind, no name, range 0 to 1, step 1, value 0. An init call turns it into a
// defined parameter and stores its default as the current value.
// The value is atomic so the audio thread can read it while another thread sets it;
// the definition itself must not change once the plug-in runs.
class Param
{
public:
    enum class Kind
    {
        None,
        Double,
        Bool,
        Enum,
        Int,
    };

    // What the parameter reports to hosts as its unit.
    enum class Unit
    {
        Custom,
        Percentage,
    };

    // Display type of the linear shape, the only shape there is.
    static constexpr int kLinearDisplayType = 0;

    Param() = default;
    Param(const Param&) = delete;
    Param& operator=(const Param&) = delete;

    void initDouble(std::string_view name, double defaultValue, double min, double max, double step,
                    std::string_view label = {});
    void initBool(std::string_view name, bool defaultValue, std::string_view offText = "off",
                  std::string_view onText = "on");
    // Range 0 to options - 1; the texts belong to the values 0, 1, 2 ... in order.
    void initEnum(std::string_view name, int defaultValue, std::initializer_list<std::string_view> options);
    void initInt(std::string_view name, int defaultValue, int min, int max, std::string_view label = {});
    // A double with step 1, label "%" and the percentage unit.
    void initPercentage(std::string_view name, double defaultValue, double min = 0.0, double max = 100.0);

    double value() const noexcept { return mValue.load(); }
    // Rounds to the step when stepped, limits to the range, stores.
    void set(double value) noexcept { mValue.store(constrain(value)); }
    void setNormalized(double normalized) noexcept { set(fromNormalized(normalized)); }
    // Stores the default as it stands.
    void setToDefault() noexcept { mValue.store(mDefault); }

    // Stepped: nearest multiple of the step, halves away from zero; then limited to min .. max.
    double constrain(double value) const noexcept;
    // Linear shape; not limited to 0 .. 1.
    double toNormalized(double value) const noexcept;
    double fromNormalized(double normalized) const noexcept;
    double normalized() const noexcept { return toNormalized(value()); }

    Kind kind() const noexcept { return mKind; }
    Unit unit() const noexcept { return mUnit; }
    const std::string& name() const noexcept { return mName; }
    const std::string& label() const noexcept { return mLabel; }
    double defaultValue() const noexcept { return mDefault; }
    double minValue() const noexcept { return mMin; }
    double maxValue() const noexcept { return mMax; }
    double step() const noexcept { return mStep; }
    bool isStepped() const noexcept { return mStepped; }
    int displayType() const noexcept { return kLinearDisplayType; }

    int optionCount() const noexcept { return static_cast<int>(mOptions.size()); }
    bool hasOptionText(int value) const noexcept { return value >= 0 && value < optionCount(); }
    // Empty when the value has no option text.
    std::string_view optionText(int value) const noexcept;

    // The option text of the value taken as an integer when it has one, else the number
    // with as many decimals as the step needs ("." as the separator, whatever the locale).
    std::string displayText(double value) const;
    std::string displayText() const { return displayText(value()); }
    // The unit label, or nothing when the current value has an option text.
    std::string_view labelForValue() const noexcept;

    // The framework's JSON description of the parameter at the index: "id", "name",
    // "type" (absent for an empty slot), "min", "max", "default", "rate", "step", "label"
    // and "displayType", numbers written with six decimals and "." as the separator.
    std::string jsonDescription(int index) const;

private:
    void define(Kind kind, std::string_view name, double defaultValue, double min, double max, double step,
                bool stepped, std::string_view label);

    std::atomic<double> mValue{0.0};
    Kind mKind = Kind::None;
    Unit mUnit = Unit::Custom;
    std::string mName;
    std::string mLabel;
    double mDefault = 0.0;
    double mMin = 0.0;
    double mMax = 1.0;
    double mStep = 1.0;
    bool mStepped = false;
    std::vector<std::string> mOptions;
};

} // namespace fw
