// The plots' samples per frame: the time PlotSamples::Keep takes after a frame's step, beside
// the step it follows, and the bytes each kept frame holds, with the 2,000-body frame world
// (every body awake) and the particles test (driven, so that particles keep spawning).
//
// Each benchmark's manual time is Keep's alone; the counter "frame_s" is the frame it follows,
// the test's Step with its drawing to the GL stand-in (the panel and the GL driver left out, so
// the share is if anything high), and "bytes/frame" the samples' memory over the frames kept.

#include "BenchNames.h"
#include "FakeGl.h"
#include "Plots.h"
#include "WorldGen.h"
#include "vantrel_PhysicsDrivenParticles.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace
{

using Clock = std::chrono::steady_clock;
constexpr int k_frames = 1200; ///< 20 s at 60 Hz

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/// Times Keep after each of `step`'s frames of `world`; `step` returns the frame's seconds.
template <typename Step>
void TimeKeep(benchmark::State& state, const b2World& world, const b2Body* anchor, Step step)
{
    PlotSamples samples;
    PlotContext context;
    context.anchor = anchor;
    double frameSeconds = 0.0;
    int frame = 0;
    for (auto _ : state)
    {
        frameSeconds += step();
        context.steps = frame + 1;
        const Clock::time_point start = Clock::now();
        samples.Keep(frame++, world, context);
        state.SetIterationTime(Seconds(start));
    }
    state.counters[bench::k_plotsFrameSeconds] =
        benchmark::Counter(frameSeconds, benchmark::Counter::kAvgIterations);
    state.counters[bench::k_plotsBytesPerFrame] =
        double(samples.Bytes()) / double(samples.Frames().size());
    state.counters["bodies"] = double(world.GetBodyCount());
}

/// A test running a world of the benchmarks' generator, drawn as the testbed draws it.
class GeneratedWorldTest : public Test
{
public:
    explicit GeneratedWorldTest(b2World* world) { AdoptWorld(world); }
    b2World* OwnWorld() const { return m_world; }
};

/// The test's frame: its step and drawing to the GL stand-in, timed.
double TimedStep(Test& test, Settings& settings)
{
    fakegl::Reset();
    const Clock::time_point start = Clock::now();
    test.Step(&settings);
    return Seconds(start);
}

void PlotsFrameWorld(benchmark::State& state)
{
    GeneratedWorldTest test(
        bench::BuildWorld(bench::GenerateScene(2000, bench::SceneKind::e_drifting), nullptr));
    Settings settings;
    TimeKeep(state, *test.OwnWorld(), test.AnchorBody(), [&] { return TimedStep(test, settings); });
}

/// The particles test with its world and anchor open to the benchmark.
class PlottedParticles : public vantrel_PhysicsDrivenParticles
{
public:
    b2World* OwnWorld() const { return m_world; }
};

void PlotsParticles(benchmark::State& state)
{
    std::srand(1);
    PlottedParticles test;
    Settings settings;
    int frame = 0;
    TimeKeep(state, *test.OwnWorld(), test.AnchorBody(),
             [&]
             {
                 // Right for 4 s, left for 4 s: the wheels spin up and slide each way.
                 if (frame % 480 == 0 || frame % 480 == 240)
                 {
                     test.KeyReleased(frame % 480 == 0 ? 'a' : 'd');
                     test.KeyPressed(frame % 480 == 0 ? 'd' : 'a');
                 }
                 ++frame;
                 return TimedStep(test, settings);
             });
}

const bool s_registered = []
{
    benchmark::RegisterBenchmark(bench::k_plotsFrameWorld, PlotsFrameWorld)
        ->UseManualTime()
        ->Iterations(k_frames)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark(bench::k_plotsParticles, PlotsParticles)
        ->UseManualTime()
        ->Iterations(k_frames)
        ->Unit(benchmark::kMicrosecond);
    return true;
}();

} // namespace
