// tolves-host: runs the plug-in on this machine the way a DAW would.
#include <cstdio>
#include <string>
#include <vector>

#include "host/EditorCommand.h"
#include "host/ListCommands.h"
#include "host/RenderCommand.h"

namespace
{
// Writes the usage text to the given stream: stderr for mistakes, stdout when help was asked for.
void printUsage(std::FILE* to)
{
    std::fputs("usage: tolves-host render [INPUT] OUTPUT [--preset NAME] [--set NAME=VALUE ...] [--tempo BPM]\n"
               "                          [--block N] [--format vst3|aax] [--load-state FILE] [--save-state FILE]\n"
               "       tolves-host params\n"
               "       tolves-host presets\n"
               "       tolves-host editor [--input FILE | --no-audio]\n",
               to);
}
} // namespace

int main(int argc, char** argv)
{
    // With no command at all the usage goes to stderr and the exit code is 2, as for an unknown
    // command.
    if (argc < 2)
    {
        printUsage(stderr);
        return 2;
    }
    const std::string command = argv[1];
    // The subcommand sees only what follows its name: `tolves-host render in.wav out.wav` passes
    // {"in.wav", "out.wav"}.
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (command == "render")
        return runRenderCommand(args);
    if (command == "params")
        return runParamsCommand(args);
    if (command == "presets")
        return runPresetsCommand(args);
    if (command == "editor")
        return runEditorCommand(args);
    // Help is recognised only as the first argument; it prints to stdout and exits 0.
    if (command == "--help" || command == "-h" || command == "help")
    {
        printUsage(stdout);
        return 0;
    }
    std::fprintf(stderr, "tolves-host: unknown command '%s'\n", command.c_str());
    printUsage(stderr);
    return 2;
}
