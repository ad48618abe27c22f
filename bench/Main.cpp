// The benchmarks' entry: runs every registered benchmark with the usual console report, then
// prints a summary of the ratios between each operation and its floor.

#include "BenchNames.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{

/// What the summary needs of one finished benchmark.
struct Result
{
    /// Per iteration, one entry per repetition (manual time where the benchmark sets it).
    std::vector<double> repetitions;
    std::map<std::string, double> counters;

    /// The median over the repetitions.
    double Seconds() const
    {
        std::vector<double> sorted = repetitions;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        return n % 2 == 1 ? sorted[n / 2] : 0.5 * (sorted[n / 2 - 1] + sorted[n / 2]);
    }
};

/// The console report, keeping each run's result for the summary. With repetitions, the
/// summary uses the median of the repetitions' runs (not the aggregates, which it skips).
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
            {
                continue;
            }
            Result& result = m_results[run.run_name.function_name];
            result.repetitions.push_back(run.real_accumulated_time / double(run.iterations));
            for (const auto& [name, counter] : run.counters)
            {
                result.counters[name] = counter.value;
            }
        }
    }

    const Result* Find(const std::string& name) const
    {
        const auto it = m_results.find(name);
        return it != m_results.end() ? &it->second : nullptr;
    }

private:
    std::map<std::string, Result> m_results;
};

/// A ratio of two results' times, or nothing when either is missing.
bool TimeRatio(const SummaryReporter& results, const std::string& top, const std::string& bottom,
               double* ratio)
{
    const Result* a = results.Find(top);
    const Result* b = results.Find(bottom);
    if (a == nullptr || b == nullptr || b->Seconds() <= 0.0)
    {
        return false;
    }
    *ratio = a->Seconds() / b->Seconds();
    return true;
}

const char* Verdict(double value, double goal)
{
    return value <= goal ? "ok" : "MISSED";
}

/// An operation compared with its floor at every size.
struct FloorPair
{
    const char* operation;
    const char* floor;
    double goal; ///< at 10,000 bodies
};

const FloorPair k_floorPairs[] = {
    {bench::k_worldToString, bench::k_writerFloor, 1.0},
    {bench::k_stringToWorld, bench::k_readerFloor, 1.15},
    {bench::k_treePath, bench::k_readerFloor, 1.15},
};

/// Operations whose cost per body must stay flat from 1,000 to 100,000 bodies.
const char* const k_scaledOperations[] = {
    bench::k_worldToString, bench::k_writerFloor, bench::k_stringToWorld, bench::k_treePath,
    bench::k_readerFloor,   bench::k_buildFloor,  bench::k_worldToFile,   bench::k_fileToWorld,
};
constexpr int k_growthFrom = 1000;
constexpr int k_growthTo = 100000;
constexpr double k_growthGoal = 1.2;
constexpr int k_goalSize = 10000;
constexpr double k_stepGoal = 1.3;
/// A world near the coordinate limit against the same world at the origin.
constexpr double k_farGoal = 1.5;
/// Growth of resident memory while WorldToFile saves the largest world, beyond the world.
constexpr double k_writePeakGoalMegabytes = 16.0;

/// WorldToString's time over Json::StyledWriter's on the same tree before the writer sized its
/// text ahead, by size and mode (medians of 3 repetitions on main at d615bbb, Release): the
/// goal compares today's ratio with these.
struct WriterBaseline
{
    int bodies;
    const char* mode;
    double ratio;
};
constexpr WriterBaseline k_writerBaseline[] = {
    {10000, "numeric", 82.2 / 235.0},
    {10000, "hex", 54.9 / 135.0},
    {100000, "numeric", 897.0 / 2559.0},
    {100000, "hex", 672.0 / 1288.0},
};
constexpr double k_treePathGoal = 0.35;
constexpr double k_buildFloorGoal = 3.5;
constexpr double k_simdjsonFloorGoal = 1.4;
constexpr double k_readPeakGoal = 2.0;
constexpr double k_writerGoal = 0.75;

/// One goal of reading or writing: its value at a size in a mode, false where it is missing.
struct Goal
{
    const char* title;
    double goal;
    std::function<bool(const SummaryReporter&, int bodies, const char* mode, double* value)> value;
};

bool WriterNowOverBefore(const SummaryReporter& results, int bodies, const char* mode,
                         double* value)
{
    double now = 0.0;
    if (!TimeRatio(results, bench::CaseName(bench::k_worldToString, mode, bodies),
                   bench::CaseName(bench::k_writerFloor, mode, bodies), &now))
    {
        return false;
    }
    for (const WriterBaseline& before : k_writerBaseline)
    {
        if (before.bodies == bodies && std::string(before.mode) == mode)
        {
            *value = now / before.ratio;
            return true;
        }
    }
    return false;
}

/// The growth of resident memory while FileToWorld reads a file, beyond what stays with the
/// world it made, over the size of the file.
bool ReadPeakOverFile(const SummaryReporter& results, int bodies, const char* mode, double* value)
{
    const Result* r = results.Find(bench::CaseName(bench::k_readPeakMemory, mode, bodies));
    if (r == nullptr || r->counters.count(bench::k_keptMegabytes) == 0)
    {
        return false;
    }
    *value = (r->counters.at(bench::k_peakMegabytes) - r->counters.at(bench::k_keptMegabytes)) /
             r->counters.at(bench::k_textMegabytes);
    return true;
}

/// StringToWorld's time over simdjson's parse of the same text plus Box2D's build of the world.
bool ReadOverSimdjsonFloor(const SummaryReporter& results, int bodies, const char* mode,
                           double* value)
{
    const Result* read = results.Find(bench::CaseName(bench::k_stringToWorld, mode, bodies));
    const Result* parse = results.Find(bench::CaseName(bench::k_simdjsonFloor, mode, bodies));
    const Result* build = results.Find(bench::CaseName(bench::k_buildFloor, mode, bodies));
    if (read == nullptr || parse == nullptr || build == nullptr)
    {
        return false;
    }
    const double floor = parse->Seconds() + build->Seconds();
    if (floor <= 0.0)
    {
        return false;
    }
    *value = read->Seconds() / floor;
    return true;
}

/// A goal that is a ratio of two operations' times.
Goal TimeGoal(const char* title, const char* top, const char* bottom, double goal)
{
    return {
        title, goal,
        [top, bottom](const SummaryReporter& results, int bodies, const char* mode, double* value)
        {
            return TimeRatio(results, bench::CaseName(top, mode, bodies),
                             bench::CaseName(bottom, mode, bodies), value);
        }};
}

/// Each goal of reading and writing at each of the goal sizes and in each mode: ok when it
/// holds at every size, MISSED when it does not at one, "-" when a figure is missing.
void PrintReadWriteGoals(const SummaryReporter& results)
{
    const Goal goals[] = {
        TimeGoal("StringToWorld / its jsoncpp path", bench::k_stringToWorld, bench::k_treePath,
                 k_treePathGoal),
        TimeGoal("StringToWorld / Box2D build floor", bench::k_stringToWorld, bench::k_buildFloor,
                 k_buildFloorGoal),
        {"StringToWorld / simdjson parse + build", k_simdjsonFloorGoal, ReadOverSimdjsonFloor},
        {"FileToWorld peak beyond the world / file", k_readPeakGoal, ReadPeakOverFile},
        {"WorldToString / before (to StyledWriter)", k_writerGoal, WriterNowOverBefore},
    };
    std::printf("\nReading and writing goals\n%-42s %-8s", "ratio", "mode");
    for (const int bodies : bench::k_goalSizes)
    {
        std::printf(" %9d", bodies);
    }
    std::printf("   goal\n");
    for (const Goal& goal : goals)
    {
        for (const bench::FloatMode& mode : bench::k_floatModes)
        {
            std::printf("%-42s %-8s", goal.title, mode.name);
            const char* verdict = "ok";
            for (const int bodies : bench::k_goalSizes)
            {
                double value = 0.0;
                if (goal.value(results, bodies, mode.name, &value))
                {
                    std::printf(" %8.3fx", value);
                    if (value > goal.goal)
                    {
                        verdict = "MISSED";
                    }
                }
                else
                {
                    std::printf(" %9s", "-");
                    verdict = std::string(verdict) == "MISSED" ? verdict : "-";
                }
            }
            std::printf("   <= %.2fx %s\n", goal.goal, verdict);
        }
    }
}

void PrintFloorRatios(const SummaryReporter& results)
{
    std::printf("\nRatio to the floor (time of the operation / time of its floor)\n");
    std::printf("%-24s %-8s", "operation", "mode");
    for (const int bodies : bench::k_worldSizes)
    {
        std::printf(" %9d", bodies);
    }
    std::printf("   goal at %d\n", k_goalSize);
    for (const FloorPair& pair : k_floorPairs)
    {
        for (const bench::FloatMode& mode : bench::k_floatModes)
        {
            std::printf("%-24s %-8s", pair.operation, mode.name);
            const char* verdict = "-";
            for (const int bodies : bench::k_worldSizes)
            {
                double ratio = 0.0;
                if (TimeRatio(results, bench::CaseName(pair.operation, mode.name, bodies),
                              bench::CaseName(pair.floor, mode.name, bodies), &ratio))
                {
                    std::printf(" %8.3fx", ratio);
                    if (bodies == k_goalSize)
                    {
                        verdict = Verdict(ratio, pair.goal);
                    }
                }
                else
                {
                    std::printf(" %9s", "-");
                }
            }
            std::printf("   <= %.2fx %s\n", pair.goal, verdict);
        }
    }
}

void PrintGrowth(const SummaryReporter& results)
{
    std::printf("\nCost per body at %d bodies / cost per body at %d bodies (goal <= %.2fx)\n",
                k_growthTo, k_growthFrom, k_growthGoal);
    for (const char* operation : k_scaledOperations)
    {
        for (const bench::FloatMode& mode : bench::k_floatModes)
        {
            double ratio = 0.0;
            if (TimeRatio(results, bench::CaseName(operation, mode.name, k_growthTo),
                          bench::CaseName(operation, mode.name, k_growthFrom), &ratio))
            {
                const double growth = ratio * k_growthFrom / k_growthTo;
                std::printf("%-24s %-8s %8.3fx %s\n", operation, mode.name, growth,
                            Verdict(growth, k_growthGoal));
            }
        }
    }
}

void PrintThroughput(const SummaryReporter& results)
{
    std::printf("\nFile throughput at %d bodies (MB/s) and peak memory of reading and writing\n",
                k_growthTo);
    for (const bench::FloatMode& mode : bench::k_floatModes)
    {
        for (const char* operation : {bench::k_worldToFile, bench::k_fileToWorld})
        {
            if (const Result* r = results.Find(bench::CaseName(operation, mode.name, k_growthTo)))
            {
                std::printf("%-20s %-8s %8.1f MB/s\n", operation, mode.name,
                            r->counters.at(bench::k_textMegabytes) / r->Seconds());
            }
        }
        if (const Result* r =
                results.Find(bench::CaseName(bench::k_readPeakMemory, mode.name, k_growthTo)))
        {
            const double peak = r->counters.at(bench::k_peakMegabytes);
            const double kept = r->counters.at(bench::k_keptMegabytes);
            const double text = r->counters.at(bench::k_textMegabytes);
            std::printf("%-20s %-8s %8.1f MB for %.1f MB of text: %.2fx the text; %.1f MB stay "
                        "with the world\n",
                        "FileToWorld peak", mode.name, peak, text, peak / text, kept);
        }
        if (const Result* r =
                results.Find(bench::CaseName(bench::k_writePeakMemory, mode.name, k_growthTo)))
        {
            const double peak = r->counters.at(bench::k_peakMegabytes);
            std::printf("%-20s %-8s %8.1f MB beyond the world for %.1f MB of text (goal <= %.0f "
                        "MB) %s\n",
                        "WorldToFile peak", mode.name, peak, r->counters.at(bench::k_textMegabytes),
                        k_writePeakGoalMegabytes, Verdict(peak, k_writePeakGoalMegabytes));
        }
    }
}

void PrintStepRatios(const SummaryReporter& results)
{
    const Result* step = results.Find(bench::k_particlesStep);
    if (step == nullptr)
    {
        return;
    }
    const double worldStep = step->counters.at(bench::k_worldStepShare);
    if (worldStep > 0.0)
    {
        const double ratio = step->Seconds() / worldStep;
        std::printf("\nParticles test step: %.1f us per frame, its b2World::Step %.1f us: %.3fx "
                    "(goal <= %.2fx) %s\n",
                    step->Seconds() * 1e6, worldStep * 1e6, ratio, k_stepGoal,
                    Verdict(ratio, k_stepGoal));
    }
}

void PrintFarRatios(const SummaryReporter& results)
{
    std::printf("\nFar from the origin (time near the place / time at the origin)\n");
    for (const char* scene : bench::k_farScenes)
    {
        double limit = 0.0;
        double former = 0.0;
        if (TimeRatio(results, bench::FarName(scene, bench::k_nearLimit),
                      bench::FarName(scene, bench::k_atOrigin), &limit) &&
            TimeRatio(results, bench::FarName(scene, bench::k_nearFormerLimit),
                      bench::FarName(scene, bench::k_atOrigin), &former))
        {
            std::printf("%-20s near the limit %6.2fx (goal <= %.1fx) %s, near 1e5 m %6.2fx\n",
                        scene, limit, k_farGoal, Verdict(limit, k_farGoal), former);
        }
    }
}

/// The world link's two goals: step and Send over the step alone, frames a second that reach a
/// receiver.
void PrintLinkGoals(const SummaryReporter& results)
{
    constexpr double k_sendGoal = 1.10;
    constexpr double k_framesGoal = 20.0;
    double ratio = 0.0;
    if (TimeRatio(results, bench::k_linkStepAndSend, bench::k_linkStepAlone, &ratio))
    {
        std::printf(
            "\nWorld link: 1,000 bodies, step + Send / step alone %.3fx (goal <= %.2fx) %s\n",
            ratio, k_sendGoal, Verdict(ratio, k_sendGoal));
    }
    if (const Result* frames = results.Find(bench::k_linkFrames))
    {
        const double rate = frames->counters.at(bench::k_linkFramesPerSecond);
        std::printf("World link: 10,000 bodies, %.1f frames a second reach the receiver (goal >= "
                    "%.0f) %s\n",
                    rate, k_framesGoal, rate >= k_framesGoal ? "ok" : "MISSED");
    }
}

/// The timeline's goals in each scene: keeping a frame's share of the frame, its bytes, showing
/// a frame 10 s back within one frame of 60 Hz, going on from it within 0.5 s after a minute.
void PrintTimelineGoals(const SummaryReporter& results)
{
    constexpr double k_keepingGoal = 0.05;
    constexpr double k_framePeriod = 1.0 / 60.0;
    constexpr double k_branchGoalSeconds = 0.5;
    constexpr double k_budgetBytes = 256.0 * 1024.0 * 1024.0;
    std::printf("\nTimeline\n");
    for (const char* scene : bench::k_timelineScenes)
    {
        if (const Result* frame = results.Find(bench::TimelineName(bench::k_timelineFrame, scene)))
        {
            const double share = frame->counters.at(bench::k_keepingShare);
            const double bytes = frame->counters.at(bench::k_bytesPerFrame);
            std::printf("%-13s keeping a frame: %.1f%% of the frame's %.0f us (goal <= %.0f%%) %s; "
                        "%.1f KB a frame, %.0f s at 60 Hz in 256 MB\n",
                        scene, 100.0 * share, frame->Seconds() * 1e6, 100.0 * k_keepingGoal,
                        Verdict(share, k_keepingGoal), bytes / 1024.0,
                        k_budgetBytes / bytes / 60.0);
        }
        if (const Result* show =
                results.Find(bench::TimelineName(bench::k_timelineShowPast, scene)))
        {
            const double live = show->counters.at(bench::k_liveFrameSeconds);
            const double ratio = show->Seconds() / k_framePeriod;
            std::printf("%-13s showing a frame 10 s back: %.0f us, %.3fx a frame of 60 Hz (goal <= "
                        "1.00x) %s; %.2fx a live frame's %.0f us\n",
                        scene, show->Seconds() * 1e6, ratio, Verdict(ratio, 1.0),
                        show->Seconds() / live, live * 1e6);
        }
        if (const Result* branch =
                results.Find(bench::TimelineName(bench::k_timelineBranch, scene)))
        {
            const bool particles = std::string(scene) == "particles";
            std::printf("%-13s going on from 10 s back after %s: %.3f s", scene,
                        particles ? "a minute" : "20 s", branch->Seconds());
            if (particles)
            {
                std::printf(" (goal <= %.1f s) %s", k_branchGoalSeconds,
                            Verdict(branch->Seconds(), k_branchGoalSeconds));
            }
            std::printf("\n");
        }
    }
}

/// The plots' samples: their share of the frame they follow and their memory per frame.
void PrintPlotsFigures(const SummaryReporter& results)
{
    constexpr double k_plotsShareGoal = 0.05;
    const std::pair<const char*, const char*> cases[] = {
        {bench::k_plotsFrameWorld, "2,000-body frame world"},
        {bench::k_plotsParticles, "particles test"},
    };
    for (const auto& [name, title] : cases)
    {
        const Result* r = results.Find(name);
        if (r == nullptr || r->counters.at(bench::k_plotsFrameSeconds) <= 0.0)
        {
            continue;
        }
        const double share = r->Seconds() / r->counters.at(bench::k_plotsFrameSeconds);
        std::printf("%sPlots, %s: %.1f us a frame, %.2f%% of its frame (goal <= %.0f%%) %s, "
                    "%.1f KB a frame kept\n",
                    name == bench::k_plotsFrameWorld ? "\n" : "", title, r->Seconds() * 1e6,
                    share * 100.0, k_plotsShareGoal * 100.0, Verdict(share, k_plotsShareGoal),
                    r->counters.at(bench::k_plotsBytesPerFrame) / 1024.0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        return 1;
    }
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintReadWriteGoals(reporter);
    PrintFloorRatios(reporter);
    PrintGrowth(reporter);
    PrintThroughput(reporter);
    PrintStepRatios(reporter);
    PrintFarRatios(reporter);
    PrintLinkGoals(reporter);
    PrintTimelineGoals(reporter);
    PrintPlotsFigures(reporter);
    benchmark::Shutdown();
    return 0;
}
