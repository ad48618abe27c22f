// What the fuzz target asks of every world that StringToWorld returns, shared with the unit test
// that replays the inputs the fuzzer once failed on (fuzz/regressions).
//
// A world is written in each float mode and each text must read again and give the same text
// once a second read has undone the reversal of the lists by the first. Both entry points must
// write, byte for byte, what jsoncpp's styled writers make of WorldToValue's tree (they make
// their text without it). Then the world is
// stepped a few hundred times with settings drawn from the input: the panel's iteration ranges
// (velocity 1 to 500, position 0 to 100), step frequencies from 5 to 200 Hz and paused steps,
// sleep, warm starting, time of impact and sub-stepping each on and off, and the debug drawing
// with every flag now and then. Box2D aborts the process on anything it cannot step.
//
// After every step each body is checked as the testbed checks it, and one that left the limits
// or the finite range is taken out of the simulation as the testbed takes it out. Worlds of
// ordinary numbers can blow up through their joints (a weld and a distance joint with other
// anchors, say), and no limit on a number stops that: the product contains it. A world without
// joints has no such cause: a body of it that is not finite is a fault, some number that a limit
// of the reader should have refused. Once stepped, the world is written in each float mode
// again and must read back without a single entry skipped (the writer leaves out what was taken
// out), and it steps on.

#ifndef WORLD_CHECKS_H
#define WORLD_CHECKS_H

#include "Box2DCompat.h"
#include "WorldJsonSerializer.h"

#include <json/json.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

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

/// Empty when WorldToString wrote `text` and WorldToFile writes, for `world`, what the styled
/// writers make of the tree; otherwise which one differs.
inline std::string DirectTextProblem(WorldJsonSerializer& serializer, b2World* world,
                                     const std::string& text)
{
    const Json::Value tree = serializer.WorldToValue(world);
    std::ostringstream stream;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (text != Json::StyledWriter().write(tree))
    {
        return "WorldToString differs from Json::StyledWriter on the tree\n" + text;
    }
    Json::StyledStreamWriter("   ").write(stream, tree);
#pragma GCC diagnostic pop
    const char* directory = std::getenv("TMPDIR");
    const std::string file = std::string(directory != nullptr ? directory : "/tmp") +
                             "/worldjson-check-" + std::to_string(getpid()) + ".json";
    serializer.WorldToFile(world, file.c_str());
    std::ifstream in(file, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    std::remove(file.c_str());
    if (written != stream.str())
    {
        return "WorldToFile differs from Json::StyledStreamWriter on the tree\n" + written;
    }
    return std::string();
}

/// Makes `serializer` say nothing and name what `names` names.
inline void Quietly(WorldJsonSerializer& serializer, const WorldJsonSerializer& names)
{
    serializer.SetMessageHandler([](const WorldJsonMessage&) {});
    serializer.CopyNames(names);
}

/// Empty when `world`, written in the float mode with the names of `names`, reads again twice
/// and the last text is the first, in Box2D's order and with the order kept (as plain JSON),
/// and the reader finds nothing in the library's text that it drops or does not use; otherwise
/// what went wrong, with both texts.
inline std::string RewriteProblem(const WorldJsonSerializer& names, b2World* world,
                                  bool numericFloats)
{
    for (const bool keep : {false, true})
    {
        WorldJsonSerializer serializer(numericFloats);
        Quietly(serializer, names);
        serializer.m_keepOrder = keep;
        serializer.m_plainJson = keep;
        const std::string first = serializer.WorldToString(world);
        const std::string direct = DirectTextProblem(serializer, world, first);
        if (!direct.empty())
        {
            return direct;
        }
        std::string unused;
        std::string text = first;
        for (int read = 0; read < 2; ++read)
        {
            serializer.SetMessageHandler(
                [&unused](const WorldJsonMessage& message)
                {
                    if (message.kind == WorldJsonMessage::e_dropped ||
                        message.kind == WorldJsonMessage::e_unused)
                    {
                        unused += message.text + "\n";
                    }
                });
            std::unique_ptr<b2World, compat::WorldDeleter> again(serializer.StringToWorld(text));
            serializer.SetMessageHandler([](const WorldJsonMessage&) {});
            if (again == nullptr)
            {
                return "a written document does not read\n" + text;
            }
            if (!unused.empty())
            {
                return "the reader passes over what the writer wrote\n" + unused + text;
            }
            text = serializer.WorldToString(again.get());
        }
        if (text != first)
        {
            return std::string("a document written again ") + (keep ? "with the order kept " : "") +
                   "differs\n--- first text ---\n" + first + "\n--- second text ---\n" + text;
        }
    }
    return std::string();
}

/// Takes out every enabled body that left the limits or the finite range after `step`. Empty
/// unless one that is not finite is in a world without joints: then which one, as a fault.
inline std::string CheckBodies(b2World* world, int step, bool jointed)
{
    int place = 0;
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext(), ++place)
    {
        if (!body->IsEnabled())
        {
            continue;
        }
        const worldjson::BodyState state = worldjson::StateOf(body);
        if (state == worldjson::BodyState::e_notFinite && !jointed)
        {
            return "body " + std::to_string(place) + " of a world without joints " +
                   worldjson::LeftText(state) + " at step " + std::to_string(step);
        }
        if (state != worldjson::BodyState::e_within)
        {
            worldjson::TakeOutOfSimulation(body);
        }
    }
    return std::string();
}

/// Empty when `world`, written in either float mode, reads back with nothing skipped.
inline std::string SteppedRewriteProblem(const WorldJsonSerializer& names, b2World* world)
{
    for (const bool numericFloats : {false, true})
    {
        WorldJsonSerializer serializer(numericFloats);
        Quietly(serializer, names);
        const std::string text = serializer.WorldToString(world);
        std::string skipped;
        WorldJsonSerializer reader(numericFloats);
        reader.SetMessageHandler(
            [&skipped](const WorldJsonMessage& message)
            {
                if (message.kind == WorldJsonMessage::e_skipped ||
                    message.kind == WorldJsonMessage::e_failure)
                {
                    skipped += message.text + "\n";
                }
            });
        std::unique_ptr<b2World, compat::WorldDeleter> again(reader.StringToWorld(text));
        if (again == nullptr || !skipped.empty())
        {
            return "a stepped world's text does not read back whole\n" + skipped + text;
        }
    }
    return std::string();
}

/// Steps `world` as a user of the panel might: fewer steps for large worlds. Empty when every
/// step kept the bodies finite or took out those that left the limits first.
inline std::string StepAsThePanelMay(b2World* world, Choices& choices)
{
    const int objects = world->GetBodyCount() + world->GetJointCount();
    const int steps = objects > 64 ? 64 : 256;
    const bool jointed = world->GetJointCount() > 0;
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
        const std::string problem = CheckBodies(world, i + 1, jointed);
        if (!problem.empty())
        {
            world->SetDebugDraw(nullptr);
            return problem;
        }
    }
    world->DebugDraw();
    world->SetDebugDraw(nullptr);
    return std::string();
}

/// Empty when every joint of `world` is of one of the format's kinds (worldjson::k_jointKinds),
/// the only ones the reader builds; else the first that is not.
inline std::string JointKindProblem(b2World* world)
{
    int place = 0;
    for (b2Joint* joint = world->GetJointList(); joint != nullptr;
         joint = joint->GetNext(), ++place)
    {
        const b2JointType type = worldjson::WrittenJointType(joint);
        if (worldjson::JointKindIndex(type) < 0)
        {
            return "joint " + std::to_string(place) + " read as type " + std::to_string(int(type)) +
                   ", no joint kind of the format";
        }
    }
    return std::string();
}

/// Reads the input and, when it gives a world, checks it as above. Empty when all is well.
inline std::string CheckInput(const uint8_t* data, size_t size)
{
    WorldJsonSerializer serializer(false);
    serializer.SetMessageHandler([](const WorldJsonMessage&) {});
    std::unique_ptr<b2World, compat::WorldDeleter> world(
        serializer.StringToWorld(std::string(reinterpret_cast<const char*>(data), size)));
    if (world == nullptr)
    {
        return std::string();
    }
    const std::string kindProblem = JointKindProblem(world.get());
    if (!kindProblem.empty())
    {
        return kindProblem;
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
    const std::string problem = StepAsThePanelMay(world.get(), choices);
    return problem.empty() ? SteppedRewriteProblem(serializer, world.get()) : problem;
}

} // namespace world_checks

#endif
