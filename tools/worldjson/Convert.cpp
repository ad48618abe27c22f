// worldjson convert: rewrites a world file in one float mode.

#include "Options.h"
#include "WorldFile.h"

#include <ostream>

namespace tool
{

namespace
{

const char k_help[] = R"help(Usage: worldjson convert [--hex | --numeric] [IN [OUT]]

Reads the world file IN and writes the world to OUT (the standard output when OUT is
left out); "-" is the standard input or output. Without IN, the standard input is read
unless it is a terminal. The output is the library's styled file
text. OUT is written only once IN has been read, and replaced atomically: a failed write
leaves an existing OUT as it was. Entries the reader skips and members it reads as
missing are reported on the standard error (worldjson check lists them all).

Like every world the library writes, the bodies, each body's fixtures and the joints
come out in Box2D's order, which is the reverse of their order in IN (the joints' indices
follow): converting twice gives the original order back.

Options:
  --hex      floats as exact 8-digit hexadecimal strings (the default)
  --numeric  floats as JSON numbers
  --help     shows this help

Exit status: 0 when the world was written, 1 when IN could not be read or OUT could
not be written, 2 for a bad command line.
)help";

const CommandDef k_command = {"convert", k_help, {{"--hex", false}, {"--numeric", false}}, 0, 2};

} // namespace

int ConvertCommand(const Arguments& args, Streams& io)
{
    CommandLine line;
    if (const std::optional<int> done = ParseCommand(k_command, args, io, line))
    {
        return *done;
    }
    if (line.Has("--hex") && line.Has("--numeric"))
    {
        return UsageError(k_command.name, "--hex and --numeric exclude each other", io);
    }
    if (line.m_operands.empty() && io.inIsTerminal)
    {
        return UsageError(k_command.name, "missing file operand (the standard input is a terminal)",
                          io);
    }
    const std::string in = line.m_operands.empty() ? k_standardStream : line.m_operands[0];
    const std::string out = line.m_operands.size() > 1 ? line.m_operands[1] : k_standardStream;
    const std::unique_ptr<WorldFile> file = ReadQuietly(in, line.Has("--numeric"), io);
    if (!file->IsRead())
    {
        return e_problem;
    }
    if (!WriteWorld(*file, out, io))
    {
        return e_problem;
    }
    return e_success;
}

} // namespace tool
