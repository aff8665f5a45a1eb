#include "editor/MetersDocument.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace
{
constexpr float kDecibelsPerDecade = 20.0f;
}

double MetersDocument::levelDb(float level) noexcept
{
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
