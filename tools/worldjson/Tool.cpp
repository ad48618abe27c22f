#include "Options.h"

#include <box2d/box2d.h>
#include <json/version.h>

#include <ostream>

#ifndef WORLDJSON_TOOL_VERSION
#define WORLDJSON_TOOL_VERSION "unknown"
#endif

namespace tool
{

namespace
{

const char k_help[] = R"help(Usage: worldjson COMMAND [OPTIONS] FILE...
       worldjson help [COMMAND] | --help | --version

Checks, converts, inspects, runs and compares Box2D world JSON files.

Commands:
  check FILE... [--strict] [--json]
                                 reads each file and prints what the reader says
  convert [--hex|--numeric] [--plain] [IN [OUT]]
                                 rewrites a world in one float mode, or as plain JSON
  info FILE [--json]             gravity, flags, counts, names, mass, bounding box
  run FILE --steps N [...]       steps a world headless and times the steps
  diff A B [--tolerance T] [--json]
                                 compares two worlds entry by entry, member by member
  send FILE [--port P] [--steps N]
                                 steps a world in real time and streams it to a testbed
  help [COMMAND]                 shows this help, or a command's

"-" as a file name is the standard input or output. Results go to the standard output,
errors to the standard error. "worldjson COMMAND --help" describes a command and its exit
status; 2 always means a bad command line. "man worldjson" has the whole manual.
)help";

struct CommandEntry
{
    const char* name;
    int (*run)(const Arguments& args, Streams& io);
};

const CommandEntry k_commands[] = {
    {"check", CheckCommand}, {"convert", ConvertCommand}, {"info", InfoCommand},
    {"run", RunCommand},     {"diff", DiffCommand},       {"send", SendCommand},
};

const CommandEntry* FindCommand(const std::string& name)
{
    for (const auto& command : k_commands)
    {
        if (name == command.name)
        {
            return &command;
        }
    }
    return nullptr;
}

} // namespace

int RunTool(const Arguments& args, Streams& io)
{
    if (args.empty())
    {
        io.err << k_help;
        return e_usage;
    }
    const std::string& first = args[0];
    const Arguments rest(args.begin() + 1, args.end());
    int exitCode = e_usage;
    const bool global = first == "--help" || first == "-h" || first == "--version";
    if (global && !rest.empty())
    {
        io.err << "worldjson: " << first << " takes no arguments, not '" << rest[0]
               << "' (see 'worldjson --help')\n";
        return e_usage;
    }
    if (first == "--help" || first == "-h")
    {
        io.out << k_help;
        exitCode = e_success;
    }
    else if (first == "--version")
    {
        io.out << "worldjson " << WORLDJSON_TOOL_VERSION << "\nBox2D " << b2_version.major << '.'
               << b2_version.minor << '.' << b2_version.revision << "\njsoncpp "
               << JSONCPP_VERSION_STRING << '\n';
        exitCode = e_success;
    }
    else if (first == "help")
    {
        if (rest.size() > 1)
        {
            return UsageError("help", "unexpected operand '" + rest[1] + "'", io);
        }
        if (rest.empty())
        {
            io.out << k_help;
            exitCode = e_success;
        }
        else if (const auto* command = FindCommand(rest[0]))
        {
            exitCode = command->run({"--help"}, io);
        }
        else
        {
            io.err << "worldjson help: unknown command '" << rest[0]
                   << "' (see 'worldjson --help')\n";
            return e_usage;
        }
    }
    else if (const auto* command = FindCommand(first))
    {
        exitCode = command->run(rest, io);
    }
    else
    {
        io.err << "worldjson: unknown command '" << first << "' (see 'worldjson --help')\n";
        return e_usage;
    }
    // A command that failed has said why already (a failed write of "-" among the reasons).
    if (!io.out.flush() && exitCode == e_success)
    {
        io.err << "worldjson: Could not write the standard output\n";
        return e_problem;
    }
    return exitCode;
}

} // namespace tool
