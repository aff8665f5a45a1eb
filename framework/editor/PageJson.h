#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace fw
{

// Readers for the members of the JSON messages the editor page posts. Each gives nothing
// when the member is absent or cannot be read as asked, so a message with a bad member
// is dropped rather than acted on with a made-up value.
namespace pagejson
{

// The member of an object, or null when the value is not an object or has no such member.
const nlohmann::json* member(const nlohmann::json& object, std::string_view key);

// A JSON number, or a boolean as 1 or 0.
std::optional<double> number(const nlohmann::json* value);
// A number truncated toward zero, when the result fits a 32-bit signed integer.
std::optional<std::int32_t> int32(const nlohmann::json* value);
// A JSON boolean; numbers are not taken for booleans.
std::optional<bool> boolean(const nlohmann::json* value);

// int32 with a value known to be finite: truncated toward zero and range-checked
// before the conversion.
std::optional<std::int32_t> truncateToInt32(double value);

} // namespace pagejson
} // namespace fw
