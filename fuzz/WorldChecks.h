// What the fuzz target asks of every world that StringToWorld returns, shared with the unit test
// that replays the inputs the fuzzer once failed on (fuzz/regressions).
//
// A world is written in each float mode and each text must read again and give the same text
// once a second read has undone the reversal of the lists by the first. Then the world is
// stepped a few hundred times with settings drawn from the input: the panel's iteration ranges
// (velocity 1 to 500, position 0 to 100), step frequencies from 5 to 200 Hz and paused steps,
// sleep, warm starting, time of impact and sub-stepping each on and off, and the debug drawing
// with every flag now and then. Box2D aborts the process on anything it cannot step.

#ifndef WORLD_CHECKS_H
#define WORLD_CHECKS_H

#include "WorldJsonSerializer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace world_checks
{

/// Takes every drawing call and draws nothing.
class NullDraw : public b2Draw
{
public:
    void DrawPolygon(const b2Vec2*, int32, const b2Color&) override {}
    void DrawSolidPolygon(const b2Vec2*, int32, const b2Color&) override {}
    void DrawCircle(const b2Vec2&, float, const b2Color&) override {}
    void DrawSolidCircle(const b2Vec2&, float, const b2Vec2&, const b2Color&) override {}
    void DrawSegment(const b2Vec2&, const b2Vec2&, const b2Color&) override {}
    void DrawTransform(const b2Transform&) override {}
    void DrawPoint(const b2Vec2&, float, const b2Color&) override {}
};

/// Numbers for the settings, drawn from a hash of the input (FNV-1a, then splitmix64).
class Choices
{
public:
    Choices(const uint8_t* data, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
        {
            m_state = (m_state ^ data[i]) * 1099511628211ull;
        }
    }

    uint64_t Next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    /// A count from `low` to `high`: mostly one of a few typical values and the extremes, one
    /// time in sixteen any value of the range (large counts make steps slow).
    int Count(int low, int high)
    {
        const int typical[] = {low, low + 1, 2, 3, 4, 6, 8, 8, 10, 10, 20, high};
        const uint64_t r = Next();
        if (r % 16 != 0)
        {
            const int value = typical[(r >> 4) % (sizeof typical / sizeof typical[0])];
            return value < low ? low : value > high ? high : value;
        }
        return low + int((r >> 4) % uint64_t(high - low + 1));
    }

    bool Flag() { return (Next() & 1) != 0; }

private:
    uint64_t m_state = 1469598103934665603ull;
};

/// Empty when `world`, written in the float mode with the names of `names`, reads again twice
/// and the last text is the first; otherwise what went wrong, with both texts.
inline std::string RewriteProblem(const WorldJsonSerializer& names, b2World* world,
                                  bool numericFloats)
{
    WorldJsonSerializer serializer(numericFloats);
    serializer.SetMessageHandler([](const WorldJsonMessage&) {});
    serializer.m_bodyNames = names.m_bodyNames;
    serializer.m_fixtureNames = names.m_fixtureNames;
    serializer.m_jointNames = names.m_jointNames;
    const std::string first = serializer.WorldToString(world);
    std::string text = first;
    for (int read = 0; read < 2; ++read)
    {
        std::unique_ptr<b2World> again(serializer.StringToWorld(text));
        if (again == nullptr)
        {
            return "a written document does not read\n" + text;
        }
        text = serializer.WorldToString(again.get());
    }
    if (text != first)
    {
        return "a document written again differs\n--- first text ---\n" + first +
               "\n--- second text ---\n" + text;
    }
    return std::string();
}

/// Steps `world` as a user of the panel might: fewer steps for large worlds.
inline void StepAsThePanelMay(b2World* world, Choices& choices)
{
    const int objects = world->GetBodyCount() + world->GetJointCount();
    const int steps = objects > 64 ? 64 : 256;
    NullDraw draw;
    draw.SetFlags(b2Draw::e_shapeBit | b2Draw::e_jointBit | b2Draw::e_aabbBit | b2Draw::e_pairBit |
                  b2Draw::e_centerOfMassBit);
    world->SetDebugDraw(&draw);
    float timeStep = 1.0f / 60.0f;
    int velocityIterations = 8;
    int positionIterations = 3;
    for (int i = 0; i < steps; ++i)
    {
        if (i % 64 == 0)
        {
            world->SetAllowSleeping(choices.Flag());
            world->SetWarmStarting(choices.Flag());
            world->SetContinuousPhysics(choices.Flag());
            world->SetSubStepping(choices.Flag());
            velocityIterations = choices.Count(1, 500);
            positionIterations = choices.Count(0, 100);
            const float hertz = float(5 + choices.Next() % 196);
            timeStep = choices.Next() % 8 == 0 ? 0.0f : 1.0f / hertz;
            world->DebugDraw();
        }
        world->Step(timeStep, velocityIterations, positionIterations);
    }
    world->DebugDraw();
    world->SetDebugDraw(nullptr);
}

/// Reads the input and, when it gives a world, checks it as above. Empty when all is well.
inline std::string CheckInput(const uint8_t* data, size_t size)
{
    WorldJsonSerializer serializer(false);
    serializer.SetMessageHandler([](const WorldJsonMessage&) {});
    std::unique_ptr<b2World> world(
        serializer.StringToWorld(std::string(reinterpret_cast<const char*>(data), size)));
    if (world == nullptr)
    {
        return std::string();
    }
    for (const bool numericFloats : {false, true})
    {
        const std::string problem = RewriteProblem(serializer, world.get(), numericFloats);
        if (!problem.empty())
        {
            return problem;
        }
    }
    Choices choices(data, size);
    StepAsThePanelMay(world.get(), choices);
    return std::string();
}

} // namespace world_checks

#endif
