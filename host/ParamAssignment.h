#pragma once

#include <string>

namespace fw
{
class PluginBase;
}

// One "--set NAME=VALUE": a parameter found by its name and a value in its unit.
struct ParamAssignment
{
    int index = -1;
    double value = 0.0;

    // Parses text against the plug-in's parameters. Names match exactly, or ignoring
    // case; values are numbers in the parameter's unit; switches and choices take one of
    // the option texts or a whole index. False with a one-line error otherwise.
    static bool parse(const std::string& text, const fw::PluginBase& plugin, ParamAssignment& out,
                      std::string& error);
};
