/*
 * Turns one NAME=VALUE text into a parameter index and a value in that parameter's unit. findParam
 * resolves the name, and parseNumber or the option texts resolve the value. The result must lie
 * within the parameter's minimum and maximum.
 */
#include "host/ParamAssignment.h"

#include <charconv>
#include <cmath>

#include "framework/plugin/PluginBase.h"

namespace
{
// Folds only ASCII A to Z; every other byte must match exactly.
bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

int findParam(const fw::PluginBase& plugin, std::string_view name)
{
    // An exact match anywhere beats a case-folded one earlier in the list, and among case-folded
    // matches the first wins. Unnamed parameters never match.
    int folded = -1;
    for (int i = 0; i < plugin.paramCount(); ++i)
    {
        const std::string& candidate = plugin.param(i).name();
        if (candidate.empty())
            continue;
        if (candidate == name)
            return i;
        if (folded < 0 && equalIgnoringCase(candidate, name))
            folded = i;
    }
    return folded;
}

bool parseNumber(std::string_view text, double& value)
{
    // from_chars rejects a leading '+', so it is dropped here: "+3.5" reads as 3.5.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "3dB" fails, and so do infinities and NaN.
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}
} // namespace

bool ParamAssignment::parse(const std::string& text, const fw::PluginBase& plugin, ParamAssignment& out,
                            std::string& error)
{
    const auto equals = text.find('=');
    // equals at 0 means an empty name, as in "=5".
    if (equals == std::string::npos || equals == 0)
    {
        error = "--set expects NAME=VALUE, got '" + text + "'";
        return false;
    }
    const std::string name = text.substr(0, equals);
    const std::string valueText = text.substr(equals + 1);
    const int index = findParam(plugin, name);
    if (index < 0)
    {
        error = "unknown parameter '" + name + "' (tolves-host params lists them)";
        return false;
    }
    const fw::Param& param = plugin.param(index);

    // A switch or choice takes an option by its text or its index, never a fraction.
    const bool choice = param.kind() == fw::Param::Kind::Bool || param.kind() == fw::Param::Kind::Enum;
    double value = 0.0;
    // A number is tried before the option texts, so "1" on a choice means option index 1; "1.5" is
    // not whole and falls through to the texts.
    bool found = parseNumber(valueText, value) && (!choice || value == std::floor(value));
    for (int option = 0; !found && option < param.optionCount(); ++option)
        if (equalIgnoringCase(param.optionText(option), valueText))
        {
            value = option;
            found = true;
        }
    if (!found)
    {
        error = "'" + valueText + "' is not a value of " + param.name();
        return false;
    }
    // An option index is checked too, against the parameter's minimum and maximum.
    if (value < param.minValue() || value > param.maxValue())
    {
        error = param.name() + " takes values from " + param.displayText(param.minValue()) + " to " +
                param.displayText(param.maxValue()) + ", not " + valueText;
        return false;
    }
    out.index = index;
    out.value = value;
    return true;
}
