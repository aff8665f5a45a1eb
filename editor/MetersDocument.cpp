#include "editor/MetersDocument.h"

#include <cmath>
#include <limits>

#include <nlohmann/json.hpp>

namespace
{
constexpr float kDecibelsPerDecade = 20.0f;
}

double MetersDocument::levelDb(float level) noexcept
{
    // A level that is not finite (broken output) shows as the largest there is, far over
    // full scale: never as silence, and never as a JSON null that the page would skip.
    if (!(level <= std::numeric_limits<float>::max()))
        level = std::numeric_limits<float>::max();
    return level > kLevelFloor ? static_cast<double>(kDecibelsPerDecade * std::log10(level)) : kSilentDb;
}

std::string MetersDocument::text(const Levels& levels)
{
    const nlohmann::json document = {
        {"boost", static_cast<double>(levels.boost)},
        {"id", "meters"},
        {"inL", levelDb(levels.inL)},
        {"inR", levelDb(levels.inR)},
        {"lufs", kLoudness},
        {"lufsActive", false},
        {"outL", levelDb(levels.outL)},
        {"outR", levelDb(levels.outR)},
    };
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
}
