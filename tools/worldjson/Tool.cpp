/*
 * Turns the program's arguments into one action and an exit code. RunTool answers the global
 * options itself and otherwise looks the first argument up in the command table, parses the rest
 * against that command's definition and calls its function. HelpCommand reads the same table, so
 * usage texts and lists follow its rows. Output goes to the streams passed in, and RunTool flushes
 * the results at the end, because a failed write may show only then.
 */
#include "Options.h"
#include "WorldFile.h"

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

/// The tool's usage: its forms, then each command's usage line and summary.
void PrintUsage(std::ostream& out)
{
    out << "Usage: worldjson COMMAND [OPTIONS] FILE...\n"
           "       worldjson help [COMMAND] | --help | --version\n\n"
           "Checks, converts, inspects, runs and compares Box2D world JSON files.\n\n"
           "Commands:\n";
    for (const CommandDef& command : Commands())
    {
        out << WrapUsage(std::string("  ") + command.name + " ", command.usage) << "    "
            << command.summary << '\n';
    }
    out << "\n\"-\" as a file name is the standard input or output. Results go to the standard\n"
           "output, errors to the standard error. \"worldjson COMMAND --help\" describes a\n"
           "command and its exit status; 2 always means a bad command line. \"man worldjson\"\n"
           "has the whole manual.\n";
}

// The names start with a space because they are appended straight to an option's name: an option
// that takes a number is listed as its name followed by " number", and one without a value as its
// bare name.
const char* ValueKindName(OptionValue value)
{
    switch (value)
    {
    case OptionValue::e_none:
        return "";
    case OptionValue::e_number:
        return " number";
    case OptionValue::e_file:
        return " file";
    }
    return "";
}

} // namespace

int HelpCommand(const CommandLine& line, Streams& io)
{
    const CommandDef* command = nullptr;
    // The lookup runs only when an operand is given, so past this check a null command means that
    // none was named, never that the name is unknown.
    if (!line.m_operands.empty() && (command = FindCommand(line.m_operands[0])) == nullptr)
    {
        io.err << "worldjson help: unknown command '" << line.m_operands[0]
               << "' (see 'worldjson --help')\n";
        return e_usage;
    }
    if (line.Has("--list"))
    {
        if (command == nullptr)
        {
            for (const CommandDef& each : Commands())
            {
                io.out << each.name << '\n';
            }
        }
        else
        {
            for (const OptionDef& option : command->options)
            {
                io.out << option.name << ValueKindName(option.value) << '\n';
            }
        }
    }
    else if (command != nullptr)
    {
        PrintHelp(*command, io.out);
    }
    else
    {
        PrintUsage(io.out);
    }
    return e_success;
}

int RunTool(const Arguments& args, Streams& io)
{
    if (args.empty())
    {
        PrintUsage(io.err);
        return e_usage;
    }
    const std::string& first = args[0];
    const Arguments rest(args.begin() + 1, args.end());
    const bool global = first == "--help" || first == "-h" || first == "--version";
    if (global && !rest.empty())
    {
        io.err << "worldjson: " << first << " takes no arguments, not '" << rest[0]
               << "' (see 'worldjson --help')\n";
        return e_usage;
    }
    int exitCode = e_success;
    if (first == "--help" || first == "-h")
    {
        PrintUsage(io.out);
    }
    else if (first == "--version")
    {
        io.out << "worldjson " << WORLDJSON_TOOL_VERSION << "\nBox2D " << b2_version.major << '.'
               << b2_version.minor << '.' << b2_version.revision << "\njsoncpp "
               << JSONCPP_VERSION_STRING << '\n';
    }
    else if (const CommandDef* command = FindCommand(first))
    {
        CommandLine line;
        // A value in done means that parsing has settled the exit code, and the command is not
        // run; without one, line is ready for it.
        const std::optional<int> done = ParseCommand(*command, rest, io, line);
        exitCode = done ? *done : command->run(line, io);
    }
    else
    {
        io.err << "worldjson: unknown command '" << first << "' (see 'worldjson --help')\n";
        return e_usage;
    }
    // A command that failed has said why already (a failed write of "-" among the reasons).
    if (!io.out.flush() && exitCode == e_success)
    {
        // The stream may hold text back until the flush, so a command that returned e_success can
        // still end as e_problem here.
        io.err << "worldjson: " << StandardOutputFailure(io) << '\n';
        return e_problem;
    }
    return exitCode;
}

} // namespace tool
