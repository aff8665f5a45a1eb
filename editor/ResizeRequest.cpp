/*
 * Reads the resize JSON without exceptions and gives a size only when both members convert to
 * 32-bit integers.
 */
#include "editor/ResizeRequest.h"

#include <nlohmann/json.hpp>

#include "framework/editor/PageJson.h"

std::optional<ResizeRequest> ResizeRequest::parse(std::string_view text)
{
    // With exceptions off, malformed text gives a discarded value instead of throwing.
    const auto request = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    const auto width = fw::pagejson::int32(fw::pagejson::member(request, "x"));
    const auto height = fw::pagejson::int32(fw::pagejson::member(request, "y"));
    if (!width || !height)
        return std::nullopt;
    return ResizeRequest{*width, *height};
}
