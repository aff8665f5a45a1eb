#include "plugin/ParamTable.h"

#include "framework/PluginBase.h"

void defineParameters(fw::PluginBase& plugin)
{
    for (const ParamSpec& spec : kParamTable)
    {
        fw::Param& param = plugin.param(spec.id);
        switch (spec.kind)
        {
        case ParamSpec::Kind::Double:
            param.initDouble(spec.name, spec.defaultValue, spec.min, spec.max, spec.step, spec.label);
            break;
        case ParamSpec::Kind::Percentage:
            param.initPercentage(spec.name, spec.defaultValue, spec.min, spec.max);
            break;
        case ParamSpec::Kind::Bool:
            param.initBool(spec.name, spec.defaultValue >= 0.5);
            break;
        case ParamSpec::Kind::Enum:
            if (!spec.options[2].empty())
                param.initEnum(spec.name, static_cast<int>(spec.defaultValue),
                               {spec.options[0], spec.options[1], spec.options[2]});
            else
                param.initEnum(spec.name, static_cast<int>(spec.defaultValue), {spec.options[0], spec.options[1]});
            break;
        case ParamSpec::Kind::Int:
            param.initInt(spec.name, static_cast<int>(spec.defaultValue), static_cast<int>(spec.min),
                          static_cast<int>(spec.max), spec.label);
            break;
        }
    }
}
