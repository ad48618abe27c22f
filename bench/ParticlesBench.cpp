// The particles test's frame, headless: the test's Step drawing to the recording GL stand-in
// while a scripted drive keeps particles spawning, against b2World::Step alone.
//
// ParticlesTestStep times the whole test Step of each frame and, from the world's own profile,
// the b2World::Step inside that very frame: the same world in the same state, which a separate
// run of b2World::Step alone cannot reproduce (without the test's drive and spawning the car
// coasts to rest and the world falls asleep). The summary reports their ratio. The world's
// profile times the whole b2World::Step, so the test's contact callbacks, which the world calls
// during it, count on the world's side.

#include "BenchNames.h"
#include "FakeGl.h"
#include "vantrel_PhysicsDrivenParticles.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace
{

using Clock = std::chrono::steady_clock;

/// The particles test with its world open to the benchmarks.
class DrivenParticles : public vantrel_PhysicsDrivenParticles
{
public:
    b2World* World() const { return m_world; }
};

/// One key event of the scripted drive, at a frame of its cycle.
struct DriveEvent
{
    int frame;
    unsigned char key;
    bool press;
};

/// Drive right, brake, drive left, coast; four-wheel drive toggles once a cycle. Spinning up and
/// braking make the wheels slide, which keeps particles spawning.
const DriveEvent k_drive[] = {
    {0, 'd', true},   {200, 'd', false}, {200, 's', true}, {240, 's', false},
    {240, 'a', true}, {440, 'a', false}, {440, '4', true},
};
constexpr int k_driveCycle = 480;
/// Frames driven before timing starts, so the pool is full and the car is moving.
constexpr int k_warmupFrames = k_driveCycle;
/// Frames timed by each benchmark: five cycles of the drive.
constexpr int k_timedFrames = 5 * k_driveCycle;

void Drive(Test& test, int frame)
{
    for (const DriveEvent& event : k_drive)
    {
        if (event.frame == frame % k_driveCycle)
        {
            if (event.press)
            {
                test.KeyPressed(event.key);
            }
            else
            {
                test.KeyReleased(event.key);
            }
        }
    }
}

/// Drives a new test through the warm-up; the rand sequence starts as in a fresh process.
void WarmUp(DrivenParticles& test, Settings& settings)
{
    for (int frame = 0; frame < k_warmupFrames; ++frame)
    {
        fakegl::Reset();
        Drive(test, frame);
        test.Step(&settings);
    }
}

void ParticlesStepBench(benchmark::State& state)
{
    std::srand(1);
    DrivenParticles test;
    Settings settings;
    WarmUp(test, settings);
    double worldStepSeconds = 0.0;
    int frame = k_warmupFrames;
    int spawned = 0;
    for (auto _ : state)
    {
        fakegl::Reset();
        Drive(test, frame++);
        const int32 slotBefore = test.m_nextParticle;
        const Clock::time_point start = Clock::now();
        test.Step(&settings);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        worldStepSeconds += double(test.World()->GetProfile().step) / 1000.0;
        spawned += (test.m_nextParticle - slotBefore + k_maxParticles) % k_maxParticles;
    }
    state.counters[bench::k_worldStepShare] =
        benchmark::Counter(worldStepSeconds, benchmark::Counter::kAvgIterations);
    state.counters["spawned/frame"] =
        benchmark::Counter(double(spawned), benchmark::Counter::kAvgIterations);
    state.counters["bodies"] = double(test.World()->GetBodyCount());
}

const bool s_registered = []
{
    benchmark::RegisterBenchmark(bench::k_particlesStep, ParticlesStepBench)
        ->UseManualTime()
        ->Iterations(k_timedFrames)
        ->Unit(benchmark::kMicrosecond);
    return true;
}();

} // namespace
