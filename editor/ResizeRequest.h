#pragma once

#include <optional>
#include <string_view>

// The page's request for a new editor size: the JSON text {"x": width, "y": height}
// in pixels. Each member is a number (or a boolean as 1 or 0) truncated toward zero;
// a member that is missing, of another type or outside the 32-bit range makes the
// whole request unusable.
struct ResizeRequest
{
    int width = 0;
    int height = 0;

    static std::optional<ResizeRequest> parse(std::string_view text);
};
