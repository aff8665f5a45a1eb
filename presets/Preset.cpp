/*
 * Lookups in the std::less<> map take a string_view without building a std::string. setParam
 * overwrites an existing key in place and copies the key only when it inserts a new one.
 */
#include "presets/Preset.h"

double Preset::getParam(std::string_view key, double fallback) const
{
    const auto found = params.find(key);
    return found != params.end() ? found->second : fallback;
}

void Preset::setParam(std::string_view key, double value)
{
    if (const auto found = params.find(key); found != params.end())
        found->second = value;
    else
        params.emplace(std::string(key), value);
}

bool Preset::hasParam(std::string_view key) const
{
    return params.contains(key);
}
