// worldjson send: steps a world in real time and streams it to a testbed (testbed --listen).

#include "Options.h"
#include "Simulation.h"
#include "WorldFile.h"

#include "WorldJsonLink.h"

#include <chrono>
#include <ostream>
#include <thread>

namespace tool
{

namespace
{

const char k_help[] = R"help(Usage: worldjson send FILE [--port P] [--host H] [--steps N] [--hz 60]
                     [--wait S]

Reads the world file FILE ("-" is the standard input), connects to a testbed started
with "testbed --listen", and steps the world in real time, N steps of 1/hz seconds
(without --steps, until interrupted), sending the world after each step. The world as
read goes first. While no testbed is connected the world steps on and frames are
dropped; the link connects again when a testbed comes back.

Options:
  --port P     the testbed's port, 1 to 65535 (default 7766)
  --host H     the testbed's host name or address (default 127.0.0.1)
  --steps N    steps to run, 1 to 100000000 (default: until interrupted)
  --hz F       steps per second, of simulated and of wall-clock time, 5 to 200
               (default 60)
  --wait S     seconds to wait for a testbed before the first step, 0 to 3600
               (default 10)
  --help       shows this help
Prints how many frames went to the testbed and how many were dropped.

Exit status: 0 when the steps ran and a testbed took at least one frame, 1 when FILE
could not be read or no testbed took a frame, 2 for a bad command line.
)help";

const CommandDef k_command = {
    "send",
    k_help,
    {{"--port", true}, {"--host", true}, {"--steps", true}, {"--hz", true}, {"--wait", true}},
    1,
    1};

constexpr long long k_maxSteps = 100000000;
constexpr double k_minHz = 5.0;
constexpr double k_maxHz = 200.0;
constexpr double k_maxWaitSeconds = 3600.0;
/// How long the last frame may take to go out before the command ends.
constexpr double k_flushSeconds = 5.0;

} // namespace

int SendCommand(const Arguments& args, Streams& io)
{
    CommandLine line;
    if (const std::optional<int> done = ParseCommand(k_command, args, io, line))
    {
        return *done;
    }
    long long port = 0;
    long long steps = 0;
    double wait = 0.0;
    StepSettings settings;
    std::string error;
    if (!line.Int("--port", 1, 65535, worldjson::k_linkDefaultPort, &port, error) ||
        !line.Int("--steps", 1, k_maxSteps, 0, &steps, error) ||
        !line.Float("--hz", k_minHz, true, k_maxHz, 60.0, &settings.hz, error) ||
        !line.Float("--wait", 0.0, true, k_maxWaitSeconds, 10.0, &wait, error))
    {
        return UsageError(k_command.name, error, io);
    }
    const std::string* given = line.Value("--host");
    const std::string host = given != nullptr ? *given : "127.0.0.1";
    if (host.empty())
    {
        return UsageError(k_command.name, "--host needs a host name or address", io);
    }

    const std::unique_ptr<WorldFile> file = ReadQuietly(line.m_operands[0], false, io);
    if (!file->IsRead())
    {
        return e_problem;
    }
    b2World& world = *file->m_world;

    worldjson::Link link;
    link.Connect(host, int(port));
    using Clock = std::chrono::steady_clock;
    const auto waitEnd = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                            std::chrono::duration<double>(wait));
    while (!link.Connected() && Clock::now() < waitEnd)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string address = host + ":" + std::to_string(port);
    if (!link.Connected())
    {
        io.err << "worldjson: no testbed at " << address << " yet; stepping on\n";
    }

    // Real time: step k is sent at start + k / hz, whatever the steps before it took.
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(1.0 / settings.hz));
    const auto start = Clock::now();
    link.Send(&world, &file->m_serializer);
    for (long long step = 1; steps == 0 || step <= steps; ++step)
    {
        std::this_thread::sleep_until(start + period * step);
        StepOnce(world, settings);
        link.Send(&world, &file->m_serializer);
    }
    link.Flush(k_flushSeconds);
    const worldjson::LinkCounts counts = link.Counts();
    link.Close();

    io.out << Counted(steps, "step", "steps") << " at " << FormatNumber(settings.hz) << " Hz to "
           << address << ": " << Counted(static_cast<long long>(counts.sent), "frame", "frames")
           << " sent, " << counts.dropped << " dropped";
    if (counts.connections > 1)
    {
        io.out << ", " << counts.connections << " connections";
    }
    io.out << '\n';
    if (counts.sent == 0)
    {
        io.err << "worldjson: no testbed at " << address << " took a frame\n";
        return e_problem;
    }
    return e_success;
}

} // namespace tool
