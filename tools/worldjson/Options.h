// The command line of one worldjson command: options (`--name`, `--name VALUE` or
// `--name=VALUE`, anywhere among the operands, the last one given winning; "--" ends them) and
// operands ("-" is an operand: the standard input or output).

#ifndef WORLDJSON_TOOL_OPTIONS_H
#define WORLDJSON_TOOL_OPTIONS_H

#include "Tool.h"

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tool
{

/// One option a command accepts.
struct OptionDef
{
    const char* name; ///< with its dashes: "--steps"
    bool takesValue;
};

/// What a command was asked to do, and the grammar it was parsed with.
struct CommandDef
{
    const char* name; ///< "check"
    const char* help; ///< the whole --help text
    std::initializer_list<OptionDef> options;
    size_t minOperands;
    size_t maxOperands; ///< SIZE_MAX: any number
};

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

/// Parses `args` for `command`. Returns the exit code when the command is done already: 0 after
/// printing the help for "--help", e_usage after one line on `io.err` for a bad command line;
/// nothing when the command should go on with `line`.
std::optional<int> ParseCommand(const CommandDef& command, const Arguments& args, Streams& io,
                                CommandLine& line);

/// One line "worldjson COMMAND: MESSAGE (see ...)" on `io.err`; returns e_usage.
int UsageError(const char* command, const std::string& message, Streams& io);

} // namespace tool

#endif
