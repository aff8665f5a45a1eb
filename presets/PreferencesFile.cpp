/*
 * Turns the preferences file in the settings folder into a Preferences record and back.
 * LoadPreferences reads the whole file and hands it to parsePreferences. That function parses
 * strict JSON, reads "dark" through themeFrom and validTheme, and reads "defaultPreset" only when
 * it is a string. Any JSON error falls back to the defaults. SavePreferences builds a two-key
 * object and serialises it, treating invalid UTF-8 as an error, and only then replaces the file
 * whole.
 */
#include "presets/PreferencesFile.h"

#include <nlohmann/json.hpp>

#include <optional>

#include "presets/FileAccess.h"

namespace
{
using nlohmann::json;

constexpr const char* kDarkKey = "dark";
constexpr const char* kDefaultPresetKey = "defaultPreset";
constexpr std::int32_t kThemeCount = 3; // 0 automatic, 1 light, 2 dark
constexpr std::int32_t kAutomaticTheme = 0;

// Any integer outside 0..2 becomes the automatic theme: 5 and -1 both give 0, while 2 stays 2.
std::int32_t validTheme(std::int64_t theme)
{
    return theme >= 0 && theme < kThemeCount ? static_cast<std::int32_t>(theme) : kAutomaticTheme;
}

// The theme a stored value stands for. Numbers are range-checked before any
// integer conversion, so a huge value is simply out of range. Nothing for a value
// that is no number or boolean: such a file counts as unreadable.
std::optional<std::int32_t> themeFrom(const json& value)
{
    switch (value.type())
    {
    case json::value_t::boolean:
        return value.get<bool>() ? 1 : 0;
    case json::value_t::number_integer:
        return validTheme(value.get<std::int64_t>());
    case json::value_t::number_unsigned:
        // Unsigned values above the int64 range arrive here. Comparing before the cast means 2^64
        // − 1 gives 0 and never a wrapped number.
        return value.get<std::uint64_t>() < kThemeCount ? static_cast<std::int32_t>(value.get<std::uint64_t>())
                                                        : kAutomaticTheme;
    case json::value_t::number_float:
    {
        // Truncation toward zero lands in 0..2 exactly for -1 < d < 3 (NaN fails both tests).
        const double d = value.get<double>();
        return d > -1.0 && d < kThemeCount ? static_cast<std::int32_t>(d) : kAutomaticTheme;
    }
    default:
        return std::nullopt;
    }
}

Preferences parsePreferences(const std::string& text)
{
    const json root = json::parse(text, nullptr, /*allow_exceptions=*/true, /*ignore_comments=*/false);
    Preferences result;
    if (!root.is_object())
        return result;
    if (const auto dark = root.find(kDarkKey); dark != root.end())
    {
        const auto theme = themeFrom(*dark);
        // A "dark" of the wrong type, such as a string, drops the whole file, defaultPreset
        // included, not just the theme.
        if (!theme)
            return Preferences{};
        result.dark = *theme;
    }
    // A name that is no string is skipped, and the theme read above stays.
    if (const auto name = root.find(kDefaultPresetKey); name != root.end() && name->is_string())
        result.defaultPreset = name->get<std::string>();
    return result;
}
} // namespace

std::string PreferencesFile::path(const std::string& settingsFolder)
{
    return settingsFolder + "/" + std::string(kFileName);
}

Preferences PreferencesFile::LoadPreferences(const std::string& settingsFolder)
{
    if (settingsFolder.empty())
        return {};
    // The result is not checked: when the folder is still missing, the read below fails and the
    // defaults come back.
    file_access::ensureFolder(settingsFolder);
    const auto text = file_access::readWhole(path(settingsFolder));
    if (!text)
        return {};
    try
    {
        return parsePreferences(*text);
    }
    catch (const json::exception&)
    {
        return {};
    }
}

bool PreferencesFile::SavePreferences(Preferences preferences, const std::string& settingsFolder)
{
    if (settingsFolder.empty())
        return false;
    json document = json::object();
    document[kDarkKey] = preferences.dark;
    document[kDefaultPresetKey] = std::move(preferences.defaultPreset);

    std::string text;
    try
    {
        // Indent -1 gives one compact line. The strict handler throws type_error on invalid UTF-8,
        // which is caught below, so nothing is written.
        text = document.dump(-1, ' ', /*ensure_ascii=*/false, json::error_handler_t::strict);
    }
    catch (const json::type_error&)
    {
        return false;
    }
    file_access::ensureFolder(settingsFolder);
    return file_access::replaceWhole(path(settingsFolder), text);
}
