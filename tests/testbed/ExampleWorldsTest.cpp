// The example worlds that `make run` opens keep showing what they are for for a minute without
// input: nothing leaves the scene, the car keeps driving on its wheels, the gear train keeps
// turning.

#include "WorldJsonSerializer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace
{

constexpr float k_hertz = 60.0f;
constexpr int k_minuteOfSteps = 60 * 60;

std::unique_ptr<b2World> ReadExample(const std::string& name, WorldJsonSerializer& reader)
{
    reader.SetMessageHandler([](const WorldJsonMessage&) {});
    return std::unique_ptr<b2World>(reader.FileToWorld(("example-worlds/" + name).c_str()));
}

/// The box of every fixture at the start: the scene as it opens.
b2AABB SceneBox(const b2World& world)
{
    b2AABB box{{1e30f, 1e30f}, {-1e30f, -1e30f}};
    for (const b2Body* body = world.GetBodyList(); body; body = body->GetNext())
    {
        for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
        {
            for (int32 child = 0; child < f->GetShape()->GetChildCount(); ++child)
            {
                b2AABB shapeBox;
                f->GetShape()->ComputeAABB(&shapeBox, body->GetTransform(), child);
                box.Combine(shapeBox);
            }
        }
    }
    return box;
}

/// A kinematic body's box turns with it: the box of its fixtures at every angle is the circle
/// around it. Scenes with turning parts are bounded by that circle's box.
b2AABB TurningSceneBox(const b2World& world)
{
    b2AABB box = SceneBox(world);
    for (const b2Body* body = world.GetBodyList(); body; body = body->GetNext())
    {
        if (body->GetType() == b2_kinematicBody && body->GetAngularVelocity() != 0.0f)
        {
            float reach = 0.0f;
            const b2Vec2 p = body->GetPosition();
            for (const b2Vec2& corner :
                 {box.lowerBound, box.upperBound, b2Vec2(box.lowerBound.x, box.upperBound.y),
                  b2Vec2(box.upperBound.x, box.lowerBound.y)})
            {
                reach = b2Max(reach, (corner - p).Length());
            }
            box.Combine(b2AABB{p - b2Vec2(reach, reach), p + b2Vec2(reach, reach)});
        }
    }
    return box;
}

/// Within the scene's box, or at most 5 m beyond its sides or top (a ball may bounce up and
/// come back), never below its bottom.
bool Inside(const b2AABB& box, const b2Vec2& p)
{
    constexpr float k_slack = 5.0f;
    return p.x > box.lowerBound.x - k_slack && p.x < box.upperBound.x + k_slack &&
           p.y > box.lowerBound.y && p.y < box.upperBound.y + k_slack;
}

TEST(ExampleWorldsTest, NoBodyLeavesItsSceneInAMinute)
{
    for (const char* name : {"bridge.json", "car.json", "gears.json", "joints.json", "stacks.json"})
    {
        SCOPED_TRACE(name);
        WorldJsonSerializer reader(false);
        std::unique_ptr<b2World> world = ReadExample(name, reader);
        ASSERT_NE(world, nullptr);
        const b2AABB scene = TurningSceneBox(*world);
        for (int step = 0; step < k_minuteOfSteps; ++step)
        {
            world->Step(1.0f / k_hertz, 8, 3);
        }
        int index = 0;
        for (const b2Body* body = world->GetBodyList(); body; body = body->GetNext(), ++index)
        {
            EXPECT_TRUE(Inside(scene, body->GetPosition()))
                << "body " << index << " at " << body->GetPosition().x << ", "
                << body->GetPosition().y;
        }
    }
}

TEST(ExampleWorldsTest, TheCarDrivesOnItsWheelsOverTheDrumsHillsForAMinute)
{
    WorldJsonSerializer reader(false);
    std::unique_ptr<b2World> world = ReadExample("car.json", reader);
    ASSERT_NE(world, nullptr);
    b2Body* car = reader.FindBody("car");
    b2Body* drum = reader.FindBody("drum");
    b2Body* wheel = reader.FindBody("rear wheel");
    ASSERT_TRUE(car && drum && wheel);
    float lowestUp = 1.0f;
    float travelled = 0.0f; ///< along the drum's surface, m
    for (int step = 0; step < k_minuteOfSteps; ++step)
    {
        world->Step(1.0f / k_hertz, 8, 3);
        // The car's up against the direction to the drum's centre: 1 upright on the surface.
        const b2Vec2 inward = drum->GetPosition() - car->GetPosition();
        const float up = b2Dot(car->GetTransform().q.GetYAxis(), inward) / inward.Length();
        if (step > 120)
        {
            lowestUp = b2Min(lowestUp, up);
        }
        travelled +=
            (car->GetAngularVelocity() - drum->GetAngularVelocity()) * inward.Length() / k_hertz;
    }
    EXPECT_GT(lowestUp, 0.5f) << "the car tipped over";
    EXPECT_GT(std::fabs(travelled), 60.0f) << "the car stopped driving over the hills";
    EXPECT_GT(std::fabs(wheel->GetAngularVelocity()), 3.0f);
    EXPECT_TRUE(car->IsAwake());
}

TEST(ExampleWorldsTest, TheGearTrainTurnsForAMinuteAndItsPistonKeepsGoingBackAndForth)
{
    WorldJsonSerializer reader(false);
    std::unique_ptr<b2World> world = ReadExample("gears.json", reader);
    ASSERT_NE(world, nullptr);
    b2Body* driver = reader.FindBody("driver");
    b2Body* piston = reader.FindBody("piston");
    b2Body* pinion = reader.FindBody("pinion");
    ASSERT_TRUE(driver && piston && pinion);
    float lowest = 1e9f, highest = -1e9f;
    int pinionReversals = 0;
    float lastPinion = 0.0f;
    for (int step = 0; step < k_minuteOfSteps; ++step)
    {
        world->Step(1.0f / k_hertz, 8, 3);
        if (step >= k_minuteOfSteps / 2)
        {
            lowest = b2Min(lowest, piston->GetPosition().x);
            highest = b2Max(highest, piston->GetPosition().x);
            const float w = pinion->GetAngularVelocity();
            pinionReversals += (w > 0.0f) != (lastPinion > 0.0f) && std::fabs(w) > 0.01f;
            lastPinion = std::fabs(w) > 0.01f ? w : lastPinion;
        }
    }
    EXPECT_NEAR(driver->GetAngularVelocity(), 1.0f, 0.05f) << "the motor still turns";
    EXPECT_TRUE(driver->IsAwake());
    EXPECT_GT(highest - lowest, 3.0f) << "the piston's stroke in the last half minute";
    EXPECT_GE(pinionReversals, 2) << "the pinion turns back and forth with the piston";
}

} // namespace
