/*
 * Turns the arguments of one command into a CommandLine and reports misuse. ParseCommand checks
 * options against the CommandDef but stores their values as raw text; Int and Float convert that
 * text when a command asks for it, so a malformed number is found only after parsing has
 * succeeded. An empty result from ParseCommand means that the command should run, while a value is
 * the status to end with. Help goes to the output stream and usage errors go to the error stream.
 */
#include "Options.h"

#include "WorldFile.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>

namespace tool
{

namespace
{

// Names must match whole, so an abbreviated option is unknown. The pointer refers into the
// command's own table.
const OptionDef* FindOption(const CommandDef& command, const std::string& name)
{
    for (const OptionDef& option : command.options)
    {
        if (name == option.name)
        {
            return &option;
        }
    }
    return nullptr;
}

bool IsHelp(const std::string& arg)
{
    return arg == "--help" || arg == "-h";
}

} // namespace

// Null means that the option was not given; an option without a value gives a pointer to an empty
// string.
const std::string* CommandLine::Value(const char* name) const
{
    const auto it = m_options.find(name);
    return it != m_options.end() ? &it->second : nullptr;
}

// An absent option yields defaultValue, which is not checked against the range. On failure error
// is set and *result stays as it was.
bool CommandLine::Int(const char* name, long long min, long long max, long long defaultValue,
                      long long* result, std::string& error) const
{
    const std::string* text = Value(name);
    if (text == nullptr)
    {
        *result = defaultValue;
        return true;
    }
    // strtoll sets errno on overflow but never clears it, so an ERANGE left from earlier would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text->c_str(), &end, 10);
    // The test of the first character refuses what strtoll would skip or accept, such as " 5" and
    // "+5". "12x" fails because end stops at the x.
    if (text->empty() || *end != '\0' || errno == ERANGE || value < min || value > max ||
        !(std::isdigit((unsigned char)(*text)[0]) || (*text)[0] == '-'))
    {
        error = std::string(name) + " wants an integer from " + std::to_string(min) + " to " +
                std::to_string(max) + ", not '" + *text + "'";
        return false;
    }
    *result = value;
    return true;
}

// An infinite max means no upper bound, and the message then names only the lower one: with min 0
// excluded, "0" is refused as not "above 0".
bool CommandLine::Float(const char* name, double min, bool minIncluded, double max,
                        double defaultValue, double* result, std::string& error) const
{
    const std::string* text = Value(name);
    if (text == nullptr)
    {
        *result = defaultValue;
        return true;
    }
    char* end = nullptr;
    const double value = std::strtod(text->c_str(), &end);
    const bool inRange = (minIncluded ? value >= min : value > min) && value <= max;
    // strtod also reads "inf" and "nan" and turns "1e999" into infinity; isfinite refuses all
    // three.
    if (text->empty() || std::isspace((unsigned char)(*text)[0]) || *end != '\0' ||
        !std::isfinite(value) || !inRange)
    {
        const std::string bounds =
            std::isfinite(max) ? "from " + FormatNumber(min) + " to " + FormatNumber(max)
                               : (minIncluded ? "of at least " : "above ") + FormatNumber(min);
        error = std::string(name) + " wants a finite number " + bounds + ", not '" + *text + "'";
        return false;
    }
    *result = value;
    return true;
}

// Later lines are indented by the width of lead. The lead must end in a space, because the last
// character of each line is cut off as the separator.
std::string WrapUsage(const std::string& lead, const std::string& usage)
{
    const std::string indent(lead.size(), ' ');
    std::string text;
    std::string line = lead;
    size_t begin = 0;
    while (begin < usage.size())
    {
        // Words are split at spaces, but not inside brackets: "[--out OUT [--plain]]" stays one.
        size_t end = begin;
        int depth = 0;
        while (end < usage.size() && (usage[end] != ' ' || depth > 0))
        {
            depth += usage[end] == '[' ? 1 : usage[end] == ']' ? -1 : 0;
            ++end;
        }
        const std::string word = usage.substr(begin, end - begin);
        // A line that holds no word yet is never broken, so a word wider than the limit gets a
        // line to itself instead of leaving an empty one before it.
        if (line.size() > indent.size() && line.size() + word.size() > k_usageWidth)
        {
            text += line.substr(0, line.size() - 1) + "\n";
            line = indent;
        }
        line += word + " ";
        begin = end + 1;
    }
    return text + line.substr(0, line.size() - 1) + "\n";
}

void PrintHelp(const CommandDef& command, std::ostream& out)
{
    out << WrapUsage(std::string("Usage: worldjson ") + command.name + " ", command.usage) << '\n'
        << command.help;
}

// Fills line while it reads, so line may hold only part of the arguments when a status is
// returned.
std::optional<int> ParseCommand(const CommandDef& command, const Arguments& args, Streams& io,
                                CommandLine& line)
{
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i)
    {
        const std::string& arg = args[i];
        // A lone "-" and an empty argument count as operands, as does everything after "--".
        if (optionsEnded || arg == "-" || arg.compare(0, 1, "-") != 0)
        {
            line.m_operands.push_back(arg);
            continue;
        }
        if (arg == "--")
        {
            optionsEnded = true;
            continue;
        }
        if (IsHelp(arg))
        {
            // Returns before the operands are counted, so help works without a file.
            PrintHelp(command, io.out);
            return e_success;
        }
        const size_t equals = arg.find('=');
        // Only the first '=' separates: "--out=a=b" gives the value "a=b". Without one, equals is
        // npos and the whole argument is the name.
        const std::string name = arg.substr(0, equals);
        const OptionDef* option = FindOption(command, name);
        if (option == nullptr)
        {
            return UsageError(command.name, "unknown option '" + name + "'", io);
        }
        if (!option->TakesValue())
        {
            if (equals != std::string::npos)
            {
                return UsageError(command.name, name + " takes no value", io);
            }
            // Indexing alone creates the entry, with an empty value; its presence is what counts.
            line.m_options[name];
        }
        else if (equals != std::string::npos)
        {
            line.m_options[name] = arg.substr(equals + 1);
        }
        else if (i + 1 < args.size())
        {
            // Takes the next argument whatever it looks like, so a value may start with '-'. A
            // repeated option keeps its last value.
            line.m_options[name] = args[++i];
        }
        else
        {
            return UsageError(command.name, name + " wants a value", io);
        }
    }
    // Counted only after the loop, since operands may stand between options.
    if (line.m_operands.size() < command.minOperands)
    {
        return UsageError(command.name, "missing file operand", io);
    }
    if (line.m_operands.size() > command.maxOperands)
    {
        // With maxOperands 1 and operands a and b, index 1 names b, the first one too many.
        return UsageError(command.name,
                          "unexpected operand '" + line.m_operands[command.maxOperands] + "'", io);
    }
    return std::nullopt;
}

// Returns the status so that a caller can report and leave in one statement.
int UsageError(const char* command, const std::string& message, Streams& io)
{
    io.err << "worldjson " << command << ": " << message << " (see 'worldjson " << command
           << " --help')\n";
    return e_usage;
}

} // namespace tool
