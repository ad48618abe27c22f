// Worlds far from the origin: the same scene stepped at the origin, near the reader's coordinate
// limit (worldjson::k_maxLength) and, for comparison, near 1e5 m, where float spacing (7.8 mm) is
// coarser than the time-of-impact tolerance (1.25 mm) and the solver cannot converge. The summary
// reports the ratio of each placement's time to the origin's.

#include "BenchNames.h"
#include "WorldJsonSerializer.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace
{

/// Steps each scene is timed for, at 60 Hz with the panel's default iterations.
constexpr int k_steps = 600;

/// A fixed sequence of numbers in [0, 1), the same in every run.
class Sequence
{
public:
    float Next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return float(m_state >> 8) / float(1u << 24);
    }

private:
    uint32_t m_state = 12345u;
};

/// Four static walls of a square box of half-size `half` around `center`.
void AddBox(b2World& world, b2Vec2 center, float half)
{
    b2BodyDef def;
    def.position = center;
    b2Body* walls = world.CreateBody(&def);
    b2PolygonShape wall;
    wall.SetAsBox(half, 0.1f, b2Vec2(0.0f, -half), 0.0f);
    walls->CreateFixture(&wall, 0.0f);
    wall.SetAsBox(half, 0.1f, b2Vec2(0.0f, half), 0.0f);
    walls->CreateFixture(&wall, 0.0f);
    wall.SetAsBox(0.1f, half, b2Vec2(-half, 0.0f), 0.0f);
    walls->CreateFixture(&wall, 0.0f);
    wall.SetAsBox(0.1f, half, b2Vec2(half, 0.0f), 0.0f);
    walls->CreateFixture(&wall, 0.0f);
}

/// `count` small fast bullets in a box of half-size 2 m around `center`.
void Bullets(b2World& world, b2Vec2 center, int count)
{
    AddBox(world, center, 2.0f);
    Sequence random;
    for (int i = 0; i < count; ++i)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.bullet = true;
        def.position = center + b2Vec2(0.3f * float(i % 10) - 1.4f, 0.3f * float(i / 10) - 1.4f);
        def.linearVelocity.Set(100.0f * random.Next() - 50.0f, 100.0f * random.Next() - 50.0f);
        def.angularVelocity = 20.0f * random.Next();
        b2Body* body = world.CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = 0.05f;
        b2FixtureDef fixture;
        fixture.shape = &circle;
        fixture.density = 1.0f;
        fixture.restitution = 0.5f;
        body->CreateFixture(&fixture);
    }
}

void TwentySevenBullets(b2World& world, b2Vec2 center)
{
    Bullets(world, center, 27);
}

void NinetyEightBullets(b2World& world, b2Vec2 center)
{
    Bullets(world, center, 98);
}

/// Four boxes spinning at 1,000 rad/s about centres of mass 1 m off their shapes, in a box.
void SpinningOffCentre(b2World& world, b2Vec2 center)
{
    AddBox(world, center, 4.0f);
    for (int i = 0; i < 4; ++i)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.bullet = true;
        def.position = center + b2Vec2(1.5f * float(i) - 2.25f, 0.0f);
        def.angularVelocity = 1000.0f;
        b2Body* body = world.CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(0.25f, 0.25f);
        body->CreateFixture(&box, 1.0f);
        b2MassData mass;
        body->GetMassData(&mass);
        mass.center.Set(1.0f, 0.0f);
        mass.I += mass.mass * b2Dot(mass.center, mass.center);
        body->SetMassData(&mass);
    }
}

void StepScene(benchmark::State& state, void (*scene)(b2World&, b2Vec2), b2Vec2 center)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        b2World world(b2Vec2(0.0f, -10.0f));
        scene(world, center);
        state.ResumeTiming();
        for (int step = 0; step < k_steps; ++step)
        {
            world.Step(1.0f / 60.0f, 8, 3);
        }
        benchmark::DoNotOptimize(world.GetBodyList()->GetPosition());
    }
}

/// Near the limit: the scene's extent (at most 4 m) and a margin inside worldjson::k_maxLength.
const float k_nearLimit = worldjson::k_maxLength - 8.0f;

const struct
{
    const char* name;
    void (*scene)(b2World&, b2Vec2);
} k_scenes[] = {
    {bench::k_farScenes[0], TwentySevenBullets},
    {bench::k_farScenes[1], NinetyEightBullets},
    {bench::k_farScenes[2], SpinningOffCentre},
};

const struct
{
    const char* name;
    b2Vec2 center;
} k_placements[] = {
    {bench::k_atOrigin, b2Vec2(0.0f, 0.0f)},
    {bench::k_nearLimit, b2Vec2(k_nearLimit, k_nearLimit)},
    {bench::k_nearFormerLimit, b2Vec2(99900.0f, 99900.0f)},
};

const bool s_registered = []
{
    for (const auto& scene : k_scenes)
    {
        for (const auto& placement : k_placements)
        {
            benchmark::RegisterBenchmark(bench::FarName(scene.name, placement.name).c_str(),
                                         [scene, placement](benchmark::State& state)
                                         { StepScene(state, scene.scene, placement.center); })
                ->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

} // namespace
