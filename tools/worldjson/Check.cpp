// worldjson check: reads world files and says what the reader said about them.

#include "Options.h"
#include "Simulation.h"
#include "WorldFile.h"

#include <climits>
#include <cstdint>
#include <ostream>

namespace tool
{

namespace
{

const char k_help[] = R"help(Usage: worldjson check [--steps N] [--quiet] FILE...

Reads each world file ("-" is the standard input), prints every message of the reader
prefixed with the file's name, then one summary line per file:
  FILE: 3 bodies, 4 fixtures, 1 joint read; 0 entries skipped, 0 members read as missing
A file that cannot be read gets "FILE: not read" and its reason on the standard error.

Options:
  --steps N  also steps each world N times at 60 Hz (8 velocity and 3 position
             iterations) and adds the steps and the bodies awake to the summary
  --quiet    prints nothing on the standard output: the exit status says it all
             (files that cannot be read are still named on the standard error)
  --help     shows this help

Exit status:
  0  every file read cleanly: no entry skipped, no member read as missing (notes
     about the world's settings are only notes)
  1  an entry was skipped, a member was read as missing (it had the wrong JSON kind),
     or a file could not be read
  2  a bad command line
)help";

const CommandDef k_command = {
    "check", k_help, {{"--steps", true}, {"--quiet", false}, {"-q", false}}, 1, SIZE_MAX};

/// Checks one file; true when it read cleanly. Prints nothing on `out` when `quiet`.
bool CheckFile(const std::string& path, int steps, bool quiet, Streams& io)
{
    const std::string label = InputLabel(path);
    const WorldJsonMessageHandler show = [&](const WorldJsonMessage& message)
    {
        if (!quiet)
        {
            io.out << label << ": " << message.text << '\n';
        }
    };
    WorldFile file(path, false, io, show);
    if (!file.IsRead())
    {
        ReportFailure(file, label, io);
        if (!quiet)
        {
            io.out << label << ": not read\n";
        }
        return false;
    }
    b2World& world = *file.m_world;
    const bool clean = file.m_skipped == 0 && file.m_missing == 0;
    if (quiet)
    {
        return clean;
    }
    io.out << label << ": " << Counted(world.GetBodyCount(), "body", "bodies") << ", "
           << Counted(CountFixtures(world), "fixture", "fixtures") << ", "
           << Counted(world.GetJointCount(), "joint", "joints") << " read; "
           << Counted(file.m_skipped, "entry", "entries") << " skipped, "
           << Counted(file.m_missing, "member", "members") << " read as missing";
    if (steps > 0)
    {
        const StepSettings settings;
        for (int i = 0; i < steps; ++i)
        {
            StepOnce(world, settings);
        }
        io.out << "; " << Counted(steps, "step", "steps") << " at " << FormatNumber(settings.hz)
               << " Hz, " << Counted(CountAwakeBodies(world), "body", "bodies") << " awake";
    }
    io.out << '\n';
    return clean;
}

} // namespace

int CheckCommand(const Arguments& args, Streams& io)
{
    CommandLine line;
    if (const std::optional<int> done = ParseCommand(k_command, args, io, line))
    {
        return *done;
    }
    long long steps = 0;
    std::string error;
    if (!line.Int("--steps", 0, INT_MAX, 0, &steps, error))
    {
        return UsageError(k_command.name, error, io);
    }
    int exitCode = e_success;
    for (const std::string& path : line.m_operands)
    {
        if (!CheckFile(path, int(steps), line.Has("--quiet") || line.Has("-q"), io))
        {
            exitCode = e_problem;
        }
    }
    return exitCode;
}

} // namespace tool
