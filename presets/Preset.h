#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

// A preset in memory: a display name and parameter values under their preset keys.
struct Preset
{
    std::string name;
    std::map<std::string, double, std::less<>> params; // keys in byte order

    double getParam(std::string_view key, double fallback) const;
    void setParam(std::string_view key, double value);
    bool hasParam(std::string_view key) const;

    bool operator==(const Preset&) const = default;
};
