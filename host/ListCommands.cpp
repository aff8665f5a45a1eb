#include "host/ListCommands.h"

#include <cstdio>

#include "framework/plugin/PluginFactory.h"

namespace
{
bool noArguments(const std::vector<std::string>& args, const char* command)
{
    if (args.empty())
        return true;
    std::fprintf(stderr, "tolves-host: %s takes no arguments\n", command);
    return false;
}
} // namespace

int runParamsCommand(const std::vector<std::string>& args)
{
    if (!noArguments(args, "params"))
        return 2;
    const auto plugin = fw::makePlugin({});
    std::printf("%-3s %-18s %-10s %-10s %-10s %s\n", "id", "name", "default", "min", "max", "unit / options");
    for (int i = 0; i < plugin->paramCount(); ++i)
    {
        const fw::Param& p = plugin->param(i);
        if (p.kind() == fw::Param::Kind::None)
            continue;
        std::string options = p.label();
        for (int o = 0; o < p.optionCount(); ++o)
        {
            options += o == 0 ? "" : " | ";
            options += p.optionText(o);
        }
        std::printf("%-3d %-18s %-10s %-10s %-10s %s\n", i, p.name().c_str(), p.displayText(p.defaultValue()).c_str(),
                    p.displayText(p.minValue()).c_str(), p.displayText(p.maxValue()).c_str(), options.c_str());
    }
    return 0;
}

int runPresetsCommand(const std::vector<std::string>& args)
{
    if (!noArguments(args, "presets"))
        return 2;
    const auto plugin = fw::makePlugin({});
    const auto names = plugin->listPresetNames();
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
