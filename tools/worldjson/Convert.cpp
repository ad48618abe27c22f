// worldjson convert: rewrites a world file in one float mode.

#include "Options.h"
#include "WorldFile.h"

#include <ostream>

namespace tool
{

namespace
{

// Reads one world and writes it back in the chosen float mode. The mode is handed over when the
// file is read, --plain only when it is written. A bad command line returns before anything is
// read, and a failed read returns before WriteWorld is called, so neither touches OUT.
const char k_help[] = R"help(Usage: worldjson convert [--hex | --numeric] [--plain] [IN [OUT]]

Reads the world file IN and writes the world to OUT (the standard output when OUT is
left out); "-" is the standard input or output. Without IN, the standard input is read
unless it is a terminal. The output is the library's styled file text. OUT is written
only once IN has been read, and replaced atomically: a failed write leaves an existing
OUT as it was. What the reader skips, passes over or does not use is reported on the
standard error (worldjson check lists everything it says).

The bodies, each body's fixtures and the joints keep their order in IN (gear joints
come after the other joints), so a file the library wrote converts to the same text in
its own float mode, and a version-control diff of a converted file shows what changed.

Options:
  --hex      floats as exact 8-digit hexadecimal strings (the default)
  --numeric  floats as JSON numbers
  --plain    plain JSON, which any JSON parser reads: no comment after each body's
             "type" (the format's text has "type" : 2 //dynamic)
  --help     shows this help

Exit status: 0 when the world was written, 1 when IN could not be read or OUT could
not be written, 2 for a bad command line.
)help";

// Both operands may be left out, hence the minimum of 0.
const CommandDef k_command = {
    "convert", k_help, {{"--hex", false}, {"--numeric", false}, {"--plain", false}}, 0, 2};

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
    // Without this, a bare "convert" at a terminal would sit waiting for typed input. An explicit
    // "-" is an operand and so still reads from the terminal.
    if (line.m_operands.empty() && io.inIsTerminal)
    {
        return UsageError(k_command.name, "missing file operand (the standard input is a terminal)",
                          io);
    }
    // With no operands both ends are standard streams; with one, it is IN and the world goes to
    // the standard output.
    const std::string in = line.m_operands.empty() ? k_standardStream : line.m_operands[0];
    const std::string out = line.m_operands.size() > 1 ? line.m_operands[1] : k_standardStream;
    // Only --numeric is passed on: hexadecimal is simply its absence, so --hex matters just for
    // the conflict test above.
    const std::unique_ptr<WorldFile> file = ReadQuietly(in, line.Has("--numeric"), io);
    if (!file->IsRead())
    {
        return e_problem;
    }
    // Shares its status with a failed read, so the exit status alone does not tell which side
    // failed.
    if (!WriteWorld(*file, out, line.Has("--plain"), io))
    {
        return e_problem;
    }
    return e_success;
}

} // namespace tool
