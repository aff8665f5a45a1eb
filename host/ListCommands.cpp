/*
 * Prints the plug-in's parameter table or its preset names, and each command refuses any argument
 * but a help flag. params builds every row as text first, measures each column, then pads and
 * prints. presets lists factory presets, then user ones.
 */
#include "host/ListCommands.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "framework/plugin/PluginFactory.h"

namespace
{
constexpr int kHelp = -1;

// 0 with no arguments; kHelp (usage printed) for --help or -h; otherwise 2 with a line.
int checkNoArguments(const std::vector<std::string>& args, const char* command)
{
    if (args.empty())
        return 0;
    // A help flag anywhere counts, even next to other arguments; callers turn kHelp into exit code
    // 0.
    if (std::find_if(args.begin(), args.end(), [](const std::string& a) { return a == "--help" || a == "-h"; }) !=
        args.end())
    {
        std::printf("usage: tolves-host %s\n", command);
        return kHelp;
    }
    std::fprintf(stderr, "tolves-host: %s takes no arguments\n", command);
    return 2;
}
} // namespace

int runParamsCommand(const std::vector<std::string>& args)
{
    if (const int code = checkNoArguments(args, "params"); code != 0)
        return code == kHelp ? 0 : code;
    const auto plugin = fw::makePlugin({});
    constexpr std::size_t kColumns = 6;
    using Row = std::array<std::string, kColumns>;
    std::vector<Row> rows{{"id", "name", "default", "min", "max", "unit / options"}};
    for (int i = 0; i < plugin->paramCount(); ++i)
    {
        const fw::Param& p = plugin->param(i);
        // Parameters of kind None get no row; the id column shows the index, so ids can skip
        // numbers.
        if (p.kind() == fw::Param::Kind::None)
            continue;
        // The unit label comes first, then the option texts joined by " | ".
        std::string options = p.label();
        for (int o = 0; o < p.optionCount(); ++o)
        {
            options += o == 0 ? "" : " | ";
            options += p.optionText(o);
        }
        rows.push_back({std::to_string(i), p.name(), p.displayText(p.defaultValue()), p.displayText(p.minValue()),
                        p.displayText(p.maxValue()), options});
    }
    // Each column as wide as its longest entry, one space between columns.
    std::array<std::size_t, kColumns> width{};
    for (const Row& row : rows)
        for (std::size_t c = 0; c < kColumns; ++c)
            width[c] = std::max(width[c], row[c].size());
    for (const Row& row : rows)
    {
        std::string line;
        for (std::size_t c = 0; c < kColumns; ++c)
        {
            line += row[c];
            // The last column gets no padding; each other column is padded to its width plus one
            // space. With a width of 2, "id" is followed by 1 space and "7" by 2.
            if (c + 1 < kColumns)
                line += std::string(width[c] - row[c].size() + 1, ' ');
        }
        // Trims the trailing spaces left when the last entries are empty; an all-blank line
        // becomes empty, since npos + 1 wraps to 0.
        line.erase(line.find_last_not_of(' ') + 1);
        std::printf("%s\n", line.c_str());
    }
    return 0;
}

int runPresetsCommand(const std::vector<std::string>& args)
{
    if (const int code = checkNoArguments(args, "presets"); code != 0)
        return code == kHelp ? 0 : code;
    const auto plugin = fw::makePlugin({});
    const auto names = plugin->listPresetNames();
    // Two passes over one list, factory presets first, with "(none)" for an empty group.
    for (const bool factory : {true, false})
    {
        std::printf("%s presets:\n", factory ? "factory" : "user");
        int shown = 0;
        for (const auto& preset : names)
            if (preset.factory == factory)
            {
                std::printf("  %s\n", preset.name.c_str());
                ++shown;
            }
        if (shown == 0)
            std::printf("  (none)\n");
    }
    return 0;
}
