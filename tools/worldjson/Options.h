// The command line of one worldjson command: options (`--name`, `--name VALUE` or
// `--name=VALUE`, anywhere among the operands, the last one given winning; "--" ends them) and
// operands ("-" is an operand: the standard input or output).

#ifndef WORLDJSON_TOOL_OPTIONS_H
#define WORLDJSON_TOOL_OPTIONS_H

#include "Tool.h"

#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tool
{

/// What an option's value is, for the shell's completion: a switch takes none.
enum class OptionValue
{
    e_none,
    e_number,
    e_file,
};

/// One option a command accepts.
struct OptionDef
{
    const char* name; ///< with its dashes: "--steps"
    OptionValue value;
    bool TakesValue() const { return value != OptionValue::e_none; }
};

class CommandLine;

/// One subcommand: a row of the tool's command table (Commands.cpp), from which the dispatch,
/// `help`, the usage and the shell's completion are all made.
struct CommandDef
{
    const char* name;    ///< "check"
    const char* usage;   ///< what follows "worldjson NAME " in a usage line
    const char* summary; ///< one line for the list of commands
    const char* help;    ///< the rest of its --help text, after the usage line
    std::vector<OptionDef> options;
    size_t minOperands;
    size_t maxOperands; ///< SIZE_MAX: any number
    /// Does the work of a parsed command line; returns an ExitCode.
    int (*run)(const CommandLine& line, Streams& io);
};

/// The tool's commands, in the order the usage lists them.
const std::vector<CommandDef>& Commands();
/// The command called `name`, or null.
const CommandDef* FindCommand(const std::string& name);

class CommandLine
{
public:
    bool Has(const char* name) const { return m_options.count(name) != 0; }
    /// The option's value, or null when it was not given.
    const std::string* Value(const char* name) const;

    /// An integer option in [min, max], `defaultValue` when not given. False with `error` set
    /// when its value is not such an integer.
    bool Int(const char* name, long long min, long long max, long long defaultValue,
             long long* result, std::string& error) const;
    /// A finite number option above `min` (or at least `min` when `minIncluded`) and at most
    /// `max`, likewise.
    bool Float(const char* name, double min, bool minIncluded, double max, double defaultValue,
               double* result, std::string& error) const;

    std::vector<std::string> m_operands;
    std::map<std::string, std::string> m_options;
};

/// `lead` and then `usage` wrapped at its spaces (outside brackets) before k_usageWidth
/// columns, each later line indented by the width of `lead`; every line ends with a line break.
constexpr size_t k_usageWidth = 88;
std::string WrapUsage(const std::string& lead, const std::string& usage);
/// Prints `command`'s whole --help text on `out`: its usage line, a blank line, its help.
void PrintHelp(const CommandDef& command, std::ostream& out);

/// Parses `args` for `command`. Returns the exit code when the command is done already: 0 after
/// printing the help for "--help", e_usage after one line on `io.err` for a bad command line;
/// nothing when the command should go on with `line`.
std::optional<int> ParseCommand(const CommandDef& command, const Arguments& args, Streams& io,
                                CommandLine& line);

/// One line "worldjson COMMAND: MESSAGE (see ...)" on `io.err`; returns e_usage.
int UsageError(const char* command, const std::string& message, Streams& io);

} // namespace tool

#endif
