// The worldjson tool's check and convert commands against the bare library calls they stand on,
// on the 100,000-body benchmark world in each float mode:
// - check FILE against FileToWorld of FILE and deleting the world;
// - convert IN OUT (in the file's own float mode) against FileToWorld of IN, WorldToFile of OUT
//   and deleting the world.
// Each iteration runs both, in turns (one first, then the other first), so that a change in the
// machine's load falls on both alike. The manual time is the tool's; the counters give the
// library's time and the ratio of the two sums, in CPU time of the thread (the goal) and in wall
// time (which also waits for the disk: the writes sync their files).

#include "BenchNames.h"
#include "Tool.h"
#include "WorldGen.h"
#include "WorldJsonSerializer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <sstream>
#include <streambuf>
#include <unistd.h>

namespace
{

constexpr int k_toolBodies = 100000;
constexpr double k_toolGoal = 1.1;

/// A stream buffer that takes everything and keeps nothing.
class Discard : public std::streambuf
{
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

std::string ToolBenchFile(const char* role, bool numeric)
{
    return (std::filesystem::temp_directory_path() /
            ("worldjson-tool-bench-" + std::to_string(getpid()) + "-" + role +
             (numeric ? "-numeric" : "-hex") + ".json"))
        .string();
}

/// The benchmark world written to a file in one float mode; removed with the object.
struct WorldFileCase
{
    std::string in;
    std::string out;
    bool numeric = false;

    ~WorldFileCase()
    {
        std::remove(in.c_str());
        std::remove(out.c_str());
    }
};

/// The one file alive: the cases run mode by mode.
std::unique_ptr<WorldFileCase> s_file;

const WorldFileCase& FileFor(bool numeric)
{
    if (!s_file || s_file->numeric != numeric)
    {
        s_file.reset();
        auto c = std::make_unique<WorldFileCase>();
        c->numeric = numeric;
        c->in = ToolBenchFile("in", numeric);
        c->out = ToolBenchFile("out", numeric);
        WorldJsonSerializer serializer(numeric);
        const bench::WorldDefinition definition = bench::GenerateWorld(k_toolBodies);
        std::unique_ptr<b2World> world(bench::BuildWorld(definition, &serializer));
        serializer.WorldToFile(world.get(), c->in.c_str());
        s_file = std::move(c);
    }
    return *s_file;
}

/// CPU seconds of this thread and wall seconds, read together.
struct Clock
{
    double cpu;
    double wall;

    static Clock Now()
    {
        timespec now;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        return Clock{double(now.tv_sec) + double(now.tv_nsec) * 1e-9, wall};
    }
    Clock operator-(const Clock& start) const { return Clock{cpu - start.cpu, wall - start.wall}; }
    Clock& operator+=(const Clock& other)
    {
        cpu += other.cpu;
        wall += other.wall;
        return *this;
    }
};

/// The library calls a command stands on: read `in` and, when `out` is not empty, write the
/// world to it. False when the read failed.
bool LibraryCalls(const WorldFileCase& c, const std::string& out)
{
    WorldJsonSerializer serializer(c.numeric);
    serializer.m_keepOrder = true; // as the tool reads and writes
    serializer.SetMessageHandler([](const WorldJsonMessage&) {});
    std::unique_ptr<b2World> world(serializer.FileToWorld(c.in.c_str()));
    if (world && !out.empty())
    {
        serializer.WorldToFile(world.get(), out.c_str());
    }
    return world != nullptr;
}

/// Whether the command did its work: check also reports 1 for a world that read with entries
/// skipped, which a stricter reader may find in the generated world.
bool ToolSucceeds(int exitCode, bool convert)
{
    return exitCode == tool::e_success || (!convert && exitCode == tool::e_problem);
}

/// Times the tool's command `args` and LibraryCalls(`out`) in turns, as described above.
void ToolAgainstLibrary(benchmark::State& state, bool numeric, bool convert)
{
    const WorldFileCase& c = FileFor(numeric);
    tool::Arguments args = {"check", c.in};
    if (convert)
    {
        args = {"convert", numeric ? "--numeric" : "--hex", c.in, c.out};
    }
    const std::string libraryOut = convert ? c.out : std::string();
    Discard discard;
    std::istringstream in;
    std::ostream out(&discard);
    std::ostream err(&discard);
    tool::Streams io{in, out, err};

    Clock toolTotal{0.0, 0.0};
    Clock libraryTotal{0.0, 0.0};
    bool toolFirst = true;
    for (auto _ : state)
    {
        Clock toolTime{0.0, 0.0};
        for (int turn = 0; turn < 2; ++turn)
        {
            const bool toolTurn = (turn == 0) == toolFirst;
            const Clock start = Clock::Now();
            const bool ok = toolTurn ? ToolSucceeds(tool::RunTool(args, io), convert)
                                     : LibraryCalls(c, libraryOut);
            const Clock time = Clock::Now() - start;
            if (!ok)
            {
                state.SkipWithError(toolTurn ? "the tool failed" : "the library calls failed");
                return;
            }
            (toolTurn ? toolTime : libraryTotal) += time;
        }
        toolTotal += toolTime;
        state.SetIterationTime(toolTime.cpu);
        toolFirst = !toolFirst;
    }
    const double iterations = double(state.iterations());
    const double ratio = toolTotal.cpu / libraryTotal.cpu;
    state.counters["library_s"] = libraryTotal.cpu / iterations;
    state.counters["ratio"] = ratio;
    state.counters["wall_ratio"] = toolTotal.wall / libraryTotal.wall;
    char label[96];
    std::snprintf(label, sizeof label, "tool/library %.3fx (goal <= %.2fx) %s", ratio, k_toolGoal,
                  ratio <= k_toolGoal ? "ok" : "MISSED");
    state.SetLabel(label);
}

const bool s_registered = []
{
    const struct
    {
        const char* name;
        bool convert;
    } commands[] = {{"ToolCheck", false}, {"ToolConvert", true}};
    for (const bench::FloatMode& mode : bench::k_floatModes)
    {
        for (const auto& command : commands)
        {
            const std::string name = bench::CaseName(command.name, mode.name, k_toolBodies);
            benchmark::RegisterBenchmark(name.c_str(), ToolAgainstLibrary, mode.numeric,
                                         command.convert)
                ->UseManualTime()
                ->Iterations(3)
                ->Unit(benchmark::kMillisecond);
        }
    }
    std::atexit([] { s_file.reset(); });
    return true;
}();

} // namespace
