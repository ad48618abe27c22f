// The world JSON library against the floors it cannot beat, for every world size and float mode:
// - WorldToString against jsoncpp's Json::StyledWriter alone on the same document tree;
// - StringToWorld and its jsoncpp path (StringToWorldThroughTree) against jsoncpp's parse of
//   the same text plus the direct Box2D build of the same world from its prepared definitions
//   (names included), against that build alone, and against simdjson's parse plus that build;
// - WorldToFile and FileToWorld throughput;
// - the peak memory of reading the two largest documents from their files, beyond the memory
//   of the world that stays, against the size of the text, and of writing the largest to a
//   file, beyond the memory of the world itself.
// Every case first checks that the entry points write, byte for byte, what jsoncpp's styled
// writers make of the writer's tree; a case whose text differs fails its write benchmarks.
// Each iteration times only the operation (manual time): CPU time of the thread for the string
// operations and their floors, wall-clock time for the file operations. Building inputs and
// deleting the worlds made happen outside it. Before each timed iteration of every operation the
// caches are evicted and the heap's free pages given back (ColdStart), so every size starts cold
// and takes its memory fresh from the kernel: otherwise a world small enough to stay in the
// caches after its case was built, or whose text fits in memory an earlier benchmark freed,
// looks cheaper per body than a large one. Each iteration's page faults are counted ("faults").

#include "BenchNames.h"
#include "WorldGen.h"
#include "WorldJsonReading.h"
#include "WorldJsonSerializer.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <malloc.h>
#include <memory>
#include <sstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{

/// One world of one size in one float mode, with everything its benchmarks start from.
struct Case
{
    int bodies = 0;
    bool numeric = true;
    bench::WorldDefinition definition;
    std::unique_ptr<WorldJsonSerializer> serializer; ///< holds the world's names
    std::unique_ptr<b2World> world;
    Json::Value document; ///< the writer's tree of `world`
    std::string text;     ///< WorldToString of `world`
    std::string file;     ///< WorldToFile of `world`
    double fileMegabytes = 0.0;
    /// What differs between the direct texts and the styled writers' texts of `document`
    /// (empty: nothing).
    std::string textMismatch;
};

/// The one case alive: benchmarks run size by size, so one at a time keeps memory bounded.
std::unique_ptr<Case> s_case;

/// Discards the standard output (the reader's notes) while it lives.
class QuietStdout
{
public:
    QuietStdout() : m_saved(std::cout.rdbuf(nullptr)) {}
    ~QuietStdout()
    {
        std::cout.rdbuf(m_saved);
        std::cout.clear();
    }

private:
    std::streambuf* m_saved;
};

std::string BenchFile(bool numeric)
{
    return (std::filesystem::temp_directory_path() /
            ("worldjson-bench-" + std::to_string(getpid()) + (numeric ? "-numeric" : "-hex") +
             ".json"))
        .string();
}

void ReleaseCase()
{
    if (s_case)
    {
        std::remove(s_case->file.c_str());
        s_case.reset();
    }
}

Case& CaseFor(int bodies, bool numeric)
{
    if (s_case && s_case->bodies == bodies && s_case->numeric == numeric)
    {
        return *s_case;
    }
    ReleaseCase();
    s_case = std::make_unique<Case>();
    Case& c = *s_case;
    c.bodies = bodies;
    c.numeric = numeric;
    c.definition = bench::GenerateWorld(bodies);
    c.serializer = std::make_unique<WorldJsonSerializer>(numeric);
    c.world.reset(bench::BuildWorld(c.definition, c.serializer.get()));
    c.document = c.serializer->WorldToValue(c.world.get());
    c.text = c.serializer->WorldToString(c.world.get());
    c.file = BenchFile(numeric);
    c.serializer->WorldToFile(c.world.get(), c.file.c_str());
    c.fileMegabytes = double(std::filesystem::file_size(c.file)) / 1e6;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (c.text != Json::StyledWriter().write(c.document))
    {
        c.textMismatch = "WorldToString differs from Json::StyledWriter on the tree";
    }
    else
    {
        std::ostringstream styled;
        Json::StyledStreamWriter("   ").write(styled, c.document);
        std::ifstream in(c.file, std::ios::binary);
        const std::string written((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
        if (written != styled.str())
        {
            c.textMismatch = "WorldToFile differs from Json::StyledStreamWriter on the tree";
        }
    }
#pragma GCC diagnostic pop
    return c;
}

/// Seconds of CPU time of this thread. The string operations and their floors are timed so: on a
/// shared machine their ratios then count the work done, not the time others ran meanwhile.
double CpuSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

/// Wall-clock seconds, for the file operations, which also wait for the disk.
double WallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

using Seconds = double (*)();

/// The size of the last-level cache in bytes, from sysfs (sysconf's figure can be that of the
/// host, not the one this machine sees); 0 when unknown.
size_t LastLevelCacheBytes()
{
    size_t largest = 0;
    for (int index = 0; index < 8; ++index)
    {
        std::ifstream in("/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) +
                         "/size");
        size_t size = 0;
        std::string unit;
        if (in >> size)
        {
            in >> unit;
            size *= unit == "K" ? 1024 : unit == "M" ? 1024 * 1024 : 1;
            largest = std::max(largest, size);
        }
    }
    return largest;
}

/// Writes to every cache line of a buffer twice the size of the last-level cache (at least
/// 64 MB), which evicts whatever the previous iteration or the building of the case left there,
/// and gives every free page of the heap back to the kernel. Called outside the timing, before
/// every timed iteration of every operation: every size then starts with cold caches and takes
/// all its memory fresh from the kernel (memory that an earlier benchmark or iteration freed
/// would otherwise serve a small world's text and trees without a page fault, where a large
/// world's never fit).
void ColdStart()
{
    static std::vector<unsigned char> buffer(
        std::max<size_t>(2 * LastLevelCacheBytes(), size_t(64) << 20));
    for (size_t i = 0; i < buffer.size(); i += 64)
    {
        buffer[i] = static_cast<unsigned char>(buffer[i] + 1);
    }
    malloc_trim(0);
    benchmark::ClobberMemory();
}

/// Minor page faults of this thread so far.
long MinorFaults()
{
    rusage usage;
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

/// Times the iterations of one benchmark, each from a cold start, and counts the page faults
/// they take.
class IterationClock
{
public:
    explicit IterationClock(Seconds now) : m_now(now) {}

    void Start()
    {
        ColdStart();
        m_startFaults = MinorFaults();
        m_start = m_now();
    }

    void Stop(benchmark::State& state)
    {
        state.SetIterationTime(m_now() - m_start);
        m_faults += MinorFaults() - m_startFaults;
        ++m_iterations;
    }

    double FaultsPerIteration() const
    {
        return m_iterations > 0 ? double(m_faults) / double(m_iterations) : 0.0;
    }

private:
    Seconds m_now;
    double m_start = 0.0;
    long m_startFaults = 0;
    long m_faults = 0;
    long m_iterations = 0;
};

/// The size of the text each iteration makes or reads, which the summary turns into throughput,
/// and the page faults of an iteration.
void SetCounters(benchmark::State& state, double megabytes, const IterationClock& clock)
{
    state.counters[bench::k_textMegabytes] = megabytes;
    state.counters[bench::k_pageFaults] = clock.FaultsPerIteration();
}

void WorldToStringBench(benchmark::State& state, int bodies, bool numeric)
{
    Case& c = CaseFor(bodies, numeric);
    if (!c.textMismatch.empty())
    {
        state.SkipWithError(c.textMismatch.c_str());
        return;
    }
    IterationClock clock(CpuSeconds);
    for (auto _ : state)
    {
        clock.Start();
        const std::string text = c.serializer->WorldToString(c.world.get());
        clock.Stop(state);
        if (text.size() != c.text.size())
        {
            state.SkipWithError("WorldToString wrote another text");
            break;
        }
    }
    SetCounters(state, double(c.text.size()) / 1e6, clock);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
void WriterFloorBench(benchmark::State& state, int bodies, bool numeric)
{
    Case& c = CaseFor(bodies, numeric);
    IterationClock clock(CpuSeconds);
    for (auto _ : state)
    {
        clock.Start();
        Json::StyledWriter writer;
        const std::string text = writer.write(c.document);
        benchmark::DoNotOptimize(text.data());
        clock.Stop(state);
    }
    SetCounters(state, double(c.text.size()) / 1e6, clock);
}

void ReaderFloorBench(benchmark::State& state, int bodies, bool numeric)
{
    Case& c = CaseFor(bodies, numeric);
    IterationClock clock(CpuSeconds);
    for (auto _ : state)
    {
        WorldJsonSerializer names(numeric);
        b2World* world = nullptr;
        clock.Start();
        {
            Json::Reader reader;
            Json::Value root;
            // The pointer form: the string form first copies the whole text.
            if (reader.parse(c.text.data(), c.text.data() + c.text.size(), root))
            {
                world = bench::BuildWorld(c.definition, &names);
            }
        }
        clock.Stop(state);
        delete world;
    }
    SetCounters(state, double(c.text.size()) / 1e6, clock);
}
#pragma GCC diagnostic pop

/// Times `read(serializer)`, which returns a new world, with a fresh serializer every iteration
/// (so the name registry does not grow across them); the world is deleted outside the timing.
/// A read that returns no world or not all `bodies` bodies stops the benchmark with `failure`.
template <typename Read>
void TimeReads(benchmark::State& state, IterationClock& clock, bool numeric, int bodies,
               const char* failure, Read read)
{
    for (auto _ : state)
    {
        WorldJsonSerializer serializer(numeric);
        b2World* world = nullptr;
        clock.Start();
        {
            QuietStdout quiet;
            world = read(serializer);
        }
        clock.Stop(state);
        const bool whole = world != nullptr && world->GetBodyCount() == bodies;
        delete world;
        if (!whole)
        {
            state.SkipWithError(failure);
            break;
        }
    }
}

void StringToWorldBench(benchmark::State& state, int bodies, bool numeric)
{
    Case& c = CaseFor(bodies, numeric);
    IterationClock clock(CpuSeconds);
    TimeReads(state, clock, numeric, bodies, "StringToWorld did not return the whole world",
              [&c](WorldJsonSerializer& serializer) { return serializer.StringToWorld(c.text); });
    SetCounters(state, double(c.text.size()) / 1e6, clock);
}

void TreePathBench(benchmark::State& state, int bodies, bool numeric)
{
    Case& c = CaseFor(bodies, numeric);
    IterationClock clock(CpuSeconds);
    TimeReads(state, clock, numeric, bodies, "the tree path did not return the whole world",
              [&c](WorldJsonSerializer& serializer)
              { return worldjson::StringToWorldThroughTree(serializer, c.text); });
    SetCounters(state, double(c.text.size()) / 1e6, clock);
}

void BuildFloorBench(benchmark::State& state, int bodies, bool numeric)
{
    Case& c = CaseFor(bodies, numeric);
    IterationClock clock(CpuSeconds);
    for (auto _ : state)
    {
        WorldJsonSerializer names(numeric);
        clock.Start();
        b2World* world = bench::BuildWorld(c.definition, &names);
        clock.Stop(state);
        delete world;
    }
    SetCounters(state, double(c.text.size()) / 1e6, clock);
}

/// The text with its comments ("//" to the end of the line, outside strings) turned to spaces,
/// as JSON proper, which simdjson reads.
std::string WithoutComments(const std::string& text)
{
    std::string plain = text;
    bool inString = false;
    for (size_t i = 0; i < plain.size(); ++i)
    {
        const char c = plain[i];
        if (inString)
        {
            if (c == '\\')
            {
                ++i;
            }
            else if (c == '"')
            {
                inString = false;
            }
        }
        else if (c == '"')
        {
            inString = true;
        }
        else if (c == '/' && i + 1 < plain.size() && plain[i + 1] == '/')
        {
            for (; i < plain.size() && plain[i] != '\n'; ++i)
            {
                plain[i] = ' ';
            }
        }
    }
    return plain;
}

void SimdjsonFloorBench(benchmark::State& state, int bodies, bool numeric)
{
    Case& c = CaseFor(bodies, numeric);
    const std::string plain = WithoutComments(c.text);
    IterationClock clock(CpuSeconds);
    for (auto _ : state)
    {
        clock.Start();
        {
            const simdjson::padded_string padded(plain);
            simdjson::dom::parser parser;
            simdjson::dom::element root;
            const simdjson::error_code error = parser.parse(padded).get(root);
            if (error != simdjson::SUCCESS)
            {
                clock.Stop(state);
                state.SkipWithError(simdjson::error_message(error));
                break;
            }
            benchmark::DoNotOptimize(root);
        }
        clock.Stop(state);
    }
    SetCounters(state, double(c.text.size()) / 1e6, clock);
}

void WorldToFileBench(benchmark::State& state, int bodies, bool numeric)
{
    Case& c = CaseFor(bodies, numeric);
    if (!c.textMismatch.empty())
    {
        state.SkipWithError(c.textMismatch.c_str());
        return;
    }
    IterationClock clock(WallSeconds);
    for (auto _ : state)
    {
        clock.Start();
        c.serializer->WorldToFile(c.world.get(), c.file.c_str());
        clock.Stop(state);
    }
    SetCounters(state, c.fileMegabytes, clock);
}

void FileToWorldBench(benchmark::State& state, int bodies, bool numeric)
{
    Case& c = CaseFor(bodies, numeric);
    IterationClock clock(WallSeconds);
    TimeReads(state, clock, numeric, bodies, "FileToWorld did not return the whole world",
              [&c](WorldJsonSerializer& serializer)
              { return serializer.FileToWorld(c.file.c_str()); });
    SetCounters(state, c.fileMegabytes, clock);
}

/// A "kB" field of /proc/self/status, in bytes; -1 when missing.
long StatusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
    {
        if (line.compare(0, prefix.size(), prefix) == 0)
        {
            return std::stol(line.substr(prefix.size())) * 1024;
        }
    }
    return -1;
}

/// Resident memory before, the peak during, and what stays after one operation, in bytes,
/// measured in a child process that first gives back the pages the operation must not count:
/// the peak counts everything the operation touches (parsers' documents, Box2D's allocators,
/// the name registry, buffers of text); what stays is measured with what the operation made
/// still alive, once the free pages of the heap are given back.
struct PeakMemory
{
    long before = -1;
    long peak = -1;
    long after = -1;
};

/// Runs `prepare()`, which gives back what the measurement must not count, and then
/// `operation()`, which returns false on failure, in a child process; the peak is that of the
/// operation alone.
template <typename Prepare, typename Operation>
PeakMemory MeasurePeak(Prepare prepare, Operation operation)
{
    PeakMemory result;
    int channel[2];
    if (pipe(channel) != 0)
    {
        return result;
    }
    const pid_t child = fork();
    if (child == 0)
    {
        close(channel[0]);
        prepare();
        malloc_trim(0);
        PeakMemory measured;
        std::ofstream("/proc/self/clear_refs") << "5"; // resets the peak to the current size
        measured.before = StatusBytes("VmRSS");
        {
            QuietStdout quiet;
            measured.peak = operation() ? StatusBytes("VmHWM") : -1;
        }
        malloc_trim(0);
        measured.after = StatusBytes("VmRSS");
        const bool sent = write(channel[1], &measured, sizeof measured) == sizeof measured;
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    if (child > 0)
    {
        if (read(channel[0], &result, sizeof result) != sizeof result)
        {
            result = PeakMemory();
        }
        waitpid(child, nullptr, 0);
    }
    close(channel[0]);
    return result;
}

void SetPeakCounters(benchmark::State& state, const PeakMemory& memory, double textMegabytes)
{
    if (memory.before < 0 || memory.peak < 0)
    {
        state.SkipWithError("could not measure the peak resident memory");
        return;
    }
    state.counters[bench::k_peakMegabytes] = double(memory.peak - memory.before) / 1e6;
    state.counters[bench::k_keptMegabytes] = double(memory.after - memory.before) / 1e6;
    state.counters[bench::k_textMegabytes] = textMegabytes;
}

/// The growth of resident memory while FileToWorld reads the case's file, with everything
/// the case holds given back first (the file stays: only the parent removes it), and what
/// stays of it with the world and its serializer (its names) alive.
void ReadPeakMemoryBench(benchmark::State& state, int bodies, bool numeric)
{
    Case& c = CaseFor(bodies, numeric);
    const std::string file = c.file;
    PeakMemory memory;
    for (auto _ : state)
    {
        std::unique_ptr<WorldJsonSerializer> serializer;
        std::unique_ptr<b2World> world;
        memory = MeasurePeak([] { s_case.reset(); },
                             [&file, numeric, &serializer, &world]
                             {
                                 serializer = std::make_unique<WorldJsonSerializer>(numeric);
                                 world.reset(serializer->FileToWorld(file.c_str()));
                                 return world != nullptr;
                             });
    }
    SetPeakCounters(state, memory, c.fileMegabytes);
}

/// The growth of resident memory while WorldToFile saves the case's world, which stays with
/// its names: only the case's tree and texts are given back first.
void WritePeakMemoryBench(benchmark::State& state, int bodies, bool numeric)
{
    Case& c = CaseFor(bodies, numeric);
    const std::string file = c.file + ".peak";
    PeakMemory memory;
    for (auto _ : state)
    {
        memory = MeasurePeak(
            [&c]
            {
                c.document = Json::Value();
                std::string().swap(c.text);
            },
            [&c, &file]
            {
                c.serializer->WorldToFile(c.world.get(), file.c_str());
                return std::filesystem::exists(file);
            });
    }
    std::remove(file.c_str());
    SetPeakCounters(state, memory, c.fileMegabytes);
}

using CaseBench = void (*)(benchmark::State&, int, bool);

struct Operation
{
    const char* name;
    CaseBench run;
};

/// In this order for every size and mode, so that each case is built once.
const Operation k_operations[] = {
    {bench::k_worldToString, WorldToStringBench}, {bench::k_writerFloor, WriterFloorBench},
    {bench::k_stringToWorld, StringToWorldBench}, {bench::k_treePath, TreePathBench},
    {bench::k_readerFloor, ReaderFloorBench},     {bench::k_buildFloor, BuildFloorBench},
    {bench::k_simdjsonFloor, SimdjsonFloorBench}, {bench::k_worldToFile, WorldToFileBench},
    {bench::k_fileToWorld, FileToWorldBench},
};

/// Registers everything at static initialisation, before the benchmark main runs.
const bool s_registered = []
{
    // Every text of at least 1 MiB gets fresh pages from the kernel, at every size. glibc
    // otherwise raises this threshold to the largest block freed (up to 32 MiB), so the texts of
    // small worlds would reuse pages already mapped while those of 100,000 bodies (about 200 MB)
    // fault every page in again on every iteration.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    const int largest = bench::k_worldSizes[std::size(bench::k_worldSizes) - 1];
    for (const int bodies : bench::k_worldSizes)
    {
        for (const bench::FloatMode& mode : bench::k_floatModes)
        {
            for (const Operation& operation : k_operations)
            {
                benchmark::RegisterBenchmark(
                    bench::CaseName(operation.name, mode.name, bodies).c_str(), operation.run,
                    bodies, mode.numeric)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            }
            for (const auto& peak :
                 {std::make_pair(bench::k_readPeakMemory, ReadPeakMemoryBench),
                  std::make_pair(bench::k_writePeakMemory, WritePeakMemoryBench)})
            {
                // Reading at the sizes of the memory goal, writing at the largest.
                if (bodies == largest ||
                    (peak.second == ReadPeakMemoryBench && bodies >= bench::k_goalSizes[0]))
                {
                    benchmark::RegisterBenchmark(
                        bench::CaseName(peak.first, mode.name, bodies).c_str(), peak.second, bodies,
                        mode.numeric)
                        ->Iterations(1)
                        ->Unit(benchmark::kMillisecond);
                }
            }
        }
    }
    std::atexit(ReleaseCase);
    return true;
}();

} // namespace
