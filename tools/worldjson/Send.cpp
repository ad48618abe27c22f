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

constexpr long long k_maxSteps = 100000000;
constexpr double k_minHz = 5.0;
constexpr double k_maxHz = 200.0;
constexpr double k_maxWaitSeconds = 3600.0;
/// How long the last frame may take to go out before the command ends.
constexpr double k_flushSeconds = 5.0;

} // namespace

int SendCommand(const CommandLine& line, Streams& io)
{
    long long port = 0;
    long long steps = 0;
    double wait = 0.0;
    StepSettings settings;
    std::string error;
    // The checks stop at the first one that fails, so error describes that option. The default of
    // 0 for --steps lies outside its range of 1 to k_maxSteps and therefore marks the option as
    // not given.
    if (!line.Int("--port", 1, 65535, worldjson::k_linkDefaultPort, &port, error) ||
        !line.Int("--steps", 1, k_maxSteps, 0, &steps, error) ||
        !line.Float("--hz", k_minHz, true, k_maxHz, 60.0, &settings.hz, error) ||
        !line.Float("--wait", 0.0, true, k_maxWaitSeconds, 10.0, &wait, error))
    {
        return UsageError("send", error, io);
    }
    const std::string* given = line.Value("--host");
    const std::string host = given != nullptr ? *given : "127.0.0.1";
    if (host.empty())
    {
        return UsageError("send", "--host needs a host name or address", io);
    }

    const std::unique_ptr<WorldFile> file = ReadQuietly(line.m_operands[0], false, io);
    if (!file->IsRead())
    {
        // ReadQuietly has already written the reason for a failed read, so only the exit code is
        // left to return.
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
    // The world goes out once before any step, so --steps 3 makes four Send calls.
    link.Send(&world, &file->m_serializer);
    // Without --steps the condition stays true, and nothing below the loop is reached.
    for (long long step = 1; steps == 0 || step <= steps; ++step)
    {
        // Deadlines count from start, not from the previous step: at 5 Hz, step 3 is due at 0.6 s.
        // A step that comes late does not sleep, so the loop catches up instead of drifting.
        std::this_thread::sleep_until(start + period * step);
        StepOnce(world, settings);
        link.Send(&world, &file->m_serializer);
    }
    link.Flush(k_flushSeconds);
    // Read after Flush, so that a last frame that goes out during the flush is counted too.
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
    // A missing testbed at the start was only worth a warning; the command fails when the whole
    // run sent no frame.
    if (counts.sent == 0)
    {
        io.err << "worldjson: no testbed at " << address << " took a frame\n";
        return e_problem;
    }
    return e_success;
}

} // namespace tool
