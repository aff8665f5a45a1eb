/*
 * Reads the members of page messages without throwing, reporting every unusable value as an empty
 * optional so the caller can drop the message.
 */
#include "framework/editor/PageJson.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace fw::pagejson
{

const nlohmann::json* member(const nlohmann::json& object, std::string_view key)
{
    // A non-object such as an array or a discarded parse result counts as having no members.
    if (!object.is_object())
        return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

std::optional<double> number(const nlohmann::json* value)
{
    if (value == nullptr)
        return std::nullopt;
    if (value->is_boolean())
        return value->get<bool>() ? 1.0 : 0.0;
    if (!value->is_number())
        return std::nullopt;
    const double result = value->get<double>();
    // Non-finite results are turned away so that callers never receive infinity or NaN.
    if (!std::isfinite(result))
        return std::nullopt;
    return result;
}

std::optional<std::int32_t> int32(const nlohmann::json* value)
{
    const auto n = number(value);
    return n ? truncateToInt32(*n) : std::nullopt;
}

std::optional<bool> boolean(const nlohmann::json* value)
{
    if (value == nullptr || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

std::optional<std::int32_t> truncateToInt32(double value)
{
    constexpr double kLowest = std::numeric_limits<std::int32_t>::lowest();
    constexpr double kHighest = std::numeric_limits<std::int32_t>::max();
    const double whole = std::trunc(value);
    // The negated comparison also rejects NaN. For example, 2.9 gives 2, -2.9 gives -2, and 3e9
    // gives nothing.
    if (!(whole >= kLowest && whole <= kHighest))
        return std::nullopt;
    return static_cast<std::int32_t>(whole);
}

} // namespace fw::pagejson
