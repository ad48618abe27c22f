// The timeline's costs through the shell's own frames (drawing to the recording GL stand-in),
// with the particles test on a scripted drive and with the 2,000-body frame world: keeping
// frames (the share of the frame's time, the bytes per frame), showing a frame 10 s back, and
// going on from it (the journal replayed to it).

#include "BenchNames.h"
#include "FakeGl.h"
#include "Recording.h"
#include "Shell.h"
#include "Timeline.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{

using Clock = std::chrono::steady_clock;

constexpr int k_hertz = 60;
/// How far back a frame is shown and gone on from.
constexpr int k_secondsBack = 10;
/// The particles test runs this long before it branches.
constexpr int k_branchRunSeconds = 60;

/// The folder of the benchmarks' program, where the build writes the frame worlds.
std::string ProgramFolder()
{
    char path[4096];
    const ssize_t size = ::readlink("/proc/self/exe", path, sizeof path - 1);
    std::string text(path, size > 0 ? size_t(size) : 0);
    return text.substr(0, text.rfind('/') + 1);
}

/// A fresh shell running `scene`, as the program starts it.
bool StartScene(const char* scene)
{
    ResetShellState();
    std::srand(1);
    ForgetWorldFiles();
    if (std::string(scene) != "particles")
    {
        OpenWorldPaths({ProgramFolder() + "frame-worlds/" + scene + ".json"});
    }
    CreateFirstTest();
    ApplyWindowSize(1280, 720);
    return g_test != nullptr && g_test->World()->GetBodyCount() > 0;
}

/// The particles test's drive: right, brake, left, coast, in a cycle of 8 s (the other scene
/// drifts on its own).
void Drive(const char* scene, int frame)
{
    if (std::string(scene) != "particles")
    {
        return;
    }
    switch (frame % 480)
    {
    case 0:
        HandleKey('d');
        break;
    case 200:
        HandleKeyUp('d');
        HandleKey('s');
        break;
    case 240:
        HandleKeyUp('s');
        HandleKey('a');
        break;
    case 440:
        HandleKeyUp('a');
        break;
    default:
        break;
    }
}

/// One shell frame; its seconds.
double Frame(const char* scene, int frame)
{
    fakegl::Reset();
    Drive(scene, frame);
    const Clock::time_point start = Clock::now();
    RunHeadlessFrame();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// Runs `frames` frames from `first`; their seconds.
double RunFrames(const char* scene, int first, int frames)
{
    double seconds = 0.0;
    for (int frame = first; frame < first + frames; ++frame)
    {
        seconds += Frame(scene, frame);
    }
    return seconds;
}

/// The cost of keeping the frames: its share of the frames' time and the bytes per frame.
void TimelineFrameBench(benchmark::State& state, const char* scene)
{
    if (!StartScene(scene))
    {
        state.SkipWithError("the scene did not open");
        return;
    }
    // A cycle of the drive first: the particles' pool is full, the world's make-up settled.
    int frame = 480;
    RunFrames(scene, 0, frame);
    const double keepingBefore = TimelineKeepingSeconds();
    double seconds = 0.0;
    for (auto _ : state)
    {
        const double one = Frame(scene, frame++);
        state.SetIterationTime(one);
        seconds += one;
    }
    const TimelineSpan span = GetTimelineSpan();
    state.counters[bench::k_keepingShare] = (TimelineKeepingSeconds() - keepingBefore) / seconds;
    state.counters[bench::k_bytesPerFrame] =
        double(TimelineBytes()) / double(span.last - span.first + 1);
    ResetShellState();
}

/// Showing a frame 10 s back: the seek and the frame that draws it, against a live frame.
void TimelineShowPastBench(benchmark::State& state, const char* scene)
{
    if (!StartScene(scene))
    {
        state.SkipWithError("the scene did not open");
        return;
    }
    const int frames = (k_secondsBack + 1) * k_hertz;
    RunFrames(scene, 0, frames - k_hertz);
    const double live = RunFrames(scene, frames - k_hertz, k_hertz) / k_hertz;
    const int last = GetTimelineSpan().last;
    int turn = 0;
    for (auto _ : state)
    {
        fakegl::Reset();
        // Two frames in turn, so that each iteration puts the bodies where they were.
        const Clock::time_point start = Clock::now();
        SeekTimeline(last - k_secondsBack * k_hertz - (turn++ & 1));
        RunHeadlessFrame();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters[bench::k_liveFrameSeconds] = live;
    ResetShellState();
}

/// Going on from a frame 10 s back after a run of a minute (the particles test) or of 20 s:
/// the frame in which the world is rebuilt there.
void TimelineBranchBench(benchmark::State& state, const char* scene)
{
    if (!StartScene(scene))
    {
        state.SkipWithError("the scene did not open");
        return;
    }
    const int seconds = std::string(scene) == "particles" ? k_branchRunSeconds : 20;
    int frame = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        const int last = GetTimelineSpan().last;
        const int toRun = seconds * k_hertz - (last + 1);
        if (g_settings.paused)
        {
            HandleKey('p');
        }
        RunFrames(scene, frame, toRun);
        frame += toRun;
        SeekTimeline(GetTimelineSpan().last - k_secondsBack * k_hertz);
        HandleKey('p');
        fakegl::Reset();
        const Clock::time_point start = Clock::now();
        RunHeadlessFrame(); // the rebuild
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.ResumeTiming();
        RunHeadlessFrame(); // the key p goes on
        ++frame;
    }
    state.counters[bench::k_secondsBack] = k_secondsBack;
    ResetShellState();
}

const bool s_registered = []
{
    for (const char* scene : bench::k_timelineScenes)
    {
        benchmark::RegisterBenchmark(bench::TimelineName(bench::k_timelineFrame, scene).c_str(),
                                     TimelineFrameBench, scene)
            ->UseManualTime()
            ->Iterations(600)
            ->Unit(benchmark::kMicrosecond);
        if (std::string(scene) == "asleep-50000")
        {
            continue; // keeping its frames is what it shows; replaying it takes long
        }
        benchmark::RegisterBenchmark(bench::TimelineName(bench::k_timelineShowPast, scene).c_str(),
                                     TimelineShowPastBench, scene)
            ->UseManualTime()
            ->Iterations(60)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark(bench::TimelineName(bench::k_timelineBranch, scene).c_str(),
                                     TimelineBranchBench, scene)
            ->UseManualTime()
            ->Iterations(2)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
