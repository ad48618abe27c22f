// worldjson convert: rewrites a world file in one float mode.

#include "Options.h"
#include "WorldFile.h"

#include <ostream>

namespace tool
{

// Checks the options, reads one world from the first operand or the standard input, and writes it
// to the second operand or the standard output. A usage error returns before anything is read, and
// a failed read before anything is written.
int ConvertCommand(const CommandLine& line, Streams& io)
{
    // --numeric and --readable may be given together; --readable then decides the float form
    // below.
    if (line.Has("--hex") && (line.Has("--numeric") || line.Has("--readable")))
    {
        return UsageError("convert",
                          std::string("--hex and ") +
                              (line.Has("--numeric") ? "--numeric" : "--readable") +
                              " exclude each other",
                          io);
    }
    if (line.m_operands.empty() && io.inIsTerminal)
    {
        return UsageError("convert", "missing file operand (the standard input is a terminal)", io);
    }
    const std::string in = line.m_operands.empty() ? k_standardStream : line.m_operands[0];
    // A single operand names the input only, so the result goes to the standard output.
    const std::string out = line.m_operands.size() > 1 ? line.m_operands[1] : k_standardStream;
    const std::unique_ptr<WorldFile> file =
        ReadQuietly(in, line.Has("--numeric") || line.Has("--readable"), io);
    if (!file->IsRead())
    {
        return e_problem;
    }
    file->m_serializer.m_shortestFloats = line.Has("--readable");
    if (!WriteWorld(*file, out, line.Has("--plain"), io))
    {
        return e_problem;
    }
    return e_success;
}

} // namespace tool
