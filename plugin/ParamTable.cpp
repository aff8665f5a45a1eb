/*
 * Registers each table entry with the plug-in's parameter of the same id, choosing the init call
 * by kind. Range, step and label go only to the kinds whose init takes them.
 */
#include "plugin/ParamTable.h"

#include "framework/plugin/PluginBase.h"
#include "plugin/EngineParamMapping.h"

void defineParameters(fw::PluginBase& plugin)
{
    for (const ParamSpec& entry : kParamTable)
    {
        fw::Param& param = plugin.param(entry.id);
        switch (entry.kind)
        {
        case ParamSpec::Kind::Double:
            param.initDouble(entry.name, entry.defaultValue, entry.min, entry.max, entry.step, entry.label);
            break;
        case ParamSpec::Kind::Percentage:
            param.initPercentage(entry.name, entry.defaultValue, entry.min, entry.max);
            break;
        case ParamSpec::Kind::Bool:
            // A Bool's default becomes true from kSwitchOnFrom, so 1.0 gives on and 0.0 gives off.
            param.initBool(entry.name, entry.defaultValue >= kSwitchOnFrom);
            break;
        case ParamSpec::Kind::Enum:
            // An enum whose third option text is empty is registered with two choices, as Auto
            // Release Mode is.
            if (!entry.options[2].empty())
                param.initEnum(entry.name, static_cast<int>(entry.defaultValue),
                               {entry.options[0], entry.options[1], entry.options[2]});
            else
                param.initEnum(entry.name, static_cast<int>(entry.defaultValue), {entry.options[0], entry.options[1]});
            break;
        case ParamSpec::Kind::Int:
            // Int parameters truncate default and range, so the 30.0 Hz default becomes 30.
            param.initInt(entry.name, static_cast<int>(entry.defaultValue), static_cast<int>(entry.min),
                          static_cast<int>(entry.max), entry.label);
            break;
        }
    }
}
