// The example worlds that `make run` opens keep showing what they are for for a minute without
// input: nothing leaves the scene or falls through its ground, things keep moving, the car keeps
// driving on its wheels, the gear train keeps turning.

#include "TestProbe.h"
#include "WorldFileTest.h"
#include "WorldJsonSerializer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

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
/// around it that reaches its farthest fixture. Scenes with turning parts are bounded by the box
/// of that circle too.
b2AABB TurningSceneBox(const b2World& world)
{
    b2AABB box = SceneBox(world);
    for (const b2Body* body = world.GetBodyList(); body; body = body->GetNext())
    {
        if (body->GetType() == b2_kinematicBody && body->GetAngularVelocity() != 0.0f)
        {
            float reach = 0.0f;
            const b2Vec2 p = body->GetPosition();
            for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
            {
                for (int32 child = 0; child < f->GetShape()->GetChildCount(); ++child)
                {
                    b2AABB shapeBox;
                    f->GetShape()->ComputeAABB(&shapeBox, body->GetTransform(), child);
                    for (const b2Vec2& corner :
                         {shapeBox.lowerBound, shapeBox.upperBound,
                          b2Vec2(shapeBox.lowerBound.x, shapeBox.upperBound.y),
                          b2Vec2(shapeBox.upperBound.x, shapeBox.lowerBound.y)})
                    {
                        reach = b2Max(reach, (corner - p).Length());
                    }
                }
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

/// The files `make run` copies into its worlds folder, in name order.
std::vector<std::string> ExampleFiles()
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator("example-worlds"))
    {
        if (entry.path().extension() == ".json")
        {
            files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

/// A world file run as the testbed runs it: the testbed's settings with the file's own world
/// switches, at 60 Hz, drawn into the stand-in GL.
class ExampleWorldsTest : public FakeGlTest
{
protected:
    struct Run
    {
        explicit Run(const std::string& path) : test(path) { test.OwnWorldSwitches(&settings); }

        /// Steps `steps` times, calling `each(step)` after each.
        template <typename Each> void Steps(int steps, Each each)
        {
            for (int step = 0; step < steps; ++step)
            {
                fakegl::Reset();
                test.Step(&settings);
                each(step);
            }
        }
        b2Body* Body(const char* name) { return test.Names().FindBody(name); }
        /// The bodies, in the file's order, for which `keep(body)` holds.
        template <typename Keep> std::vector<b2Body*> Bodies(Keep keep)
        {
            std::vector<b2Body*> kept;
            for (b2Body* body : test.Names().ReadBodies())
            {
                if (keep(body))
                {
                    kept.push_back(body);
                }
            }
            return kept;
        }

        WorldFileTest test;
        Settings settings;
    };
};

TEST_F(ExampleWorldsTest, EveryExampleStaysInItsSceneAndKeepsTwoBodiesMovingForAMinute)
{
    const std::vector<std::string> files = ExampleFiles();
    for (const char* name : {"bridge", "car", "gears", "joints", "stacks", "windings"})
    {
        EXPECT_EQ(
            std::count(files.begin(), files.end(), std::string("example-worlds/") + name + ".json"),
            1)
            << name;
    }
    for (const std::string& path : files)
    {
        SCOPED_TRACE(path);
        Run run(path);
        // The bodies in the file's order, as the testbed numbers them.
        const std::vector<b2Body*> bodies = run.test.Names().ReadBodies();
        ASSERT_FALSE(bodies.empty());
        ASSERT_EQ(std::count(bodies.begin(), bodies.end(), nullptr), 0) << "every body reads";
        const b2AABB scene = TurningSceneBox(*run.test.World());
        // Each body's path and turns over the minute's last second: a pendulum at the top of
        // its swing or a box at the top of a bounce still counts as moving.
        constexpr int k_lastSecond = 60;
        std::vector<float> travel(bodies.size());
        std::vector<b2Vec2> position;
        std::vector<float> angle;
        for (const b2Body* body : bodies)
        {
            position.push_back(body->GetPosition());
            angle.push_back(body->GetAngle());
        }
        run.Steps(k_minuteOfSteps,
                  [&](int step)
                  {
                      for (size_t i = 0; i < bodies.size(); ++i)
                      {
                          if (step >= k_minuteOfSteps - k_lastSecond)
                          {
                              travel[i] += (bodies[i]->GetPosition() - position[i]).Length() +
                                           std::fabs(bodies[i]->GetAngle() - angle[i]);
                          }
                          position[i] = bodies[i]->GetPosition();
                          angle[i] = bodies[i]->GetAngle();
                      }
                  });
        int moving = 0;
        for (size_t i = 0; i < bodies.size(); ++i)
        {
            const b2Body* body = bodies[i];
            EXPECT_TRUE(body->IsEnabled()) << "body " << i << " was taken out";
            EXPECT_TRUE(Inside(scene, body->GetPosition()))
                << "body " << i << " at " << body->GetPosition().x << ", " << body->GetPosition().y;
            moving += body->GetType() == b2_dynamicBody && travel[i] > 0.05f;
        }
        EXPECT_GE(moving, 2) << "dynamic bodies that moved (m, rad) in the minute's last second";
    }
}

TEST_F(ExampleWorldsTest, TheBridgeHoldsItsLoadsAndSwaysWithItsPendulumForAMinute)
{
    Run run("example-worlds/bridge.json");
    b2Body* bob = run.Body("bob");
    ASSERT_NE(bob, nullptr);
    const std::vector<b2Body*> loads =
        run.Bodies([&run](b2Body* body) { return run.test.Names().NameOf(body) == "load"; });
    ASSERT_EQ(loads.size(), 3u);
    // The planks hang at 10 m from posts at x = -16 and 16; the valley's floor is at 0.
    float left = 0.0f, right = 0.0f; ///< the bob's farthest reach from the middle, m
    float lowestLoad = 1e9f;
    run.Steps(k_minuteOfSteps,
              [&](int step)
              {
                  if (step >= k_minuteOfSteps - 600)
                  {
                      left = b2Min(left, bob->GetPosition().x);
                      right = b2Max(right, bob->GetPosition().x);
                  }
                  for (const b2Body* load : loads)
                  {
                      lowestLoad =
                          step > 120 ? b2Min(lowestLoad, load->GetPosition().y) : lowestLoad;
                  }
              });
    EXPECT_LT(left, -3.0f) << "the pendulum's swing in the minute's last ten seconds";
    EXPECT_GT(right, 3.0f);
    EXPECT_GT(lowestLoad, 8.0f) << "a load fell off the bridge";
    for (const b2Body* load : loads)
    {
        EXPECT_LT(std::fabs(load->GetPosition().x), 16.0f);
    }
}

TEST_F(ExampleWorldsTest, TheBridgesPlanksAndLoadsCutLooseComeToRestOnTheValleysFloor)
{
    // The valley is drawn left to right; its floor holds what falls on it from above all the
    // same.
    Run run("example-worlds/bridge.json");
    b2World* world = run.test.World();
    while (world->GetJointList() != nullptr)
    {
        world->DestroyJoint(world->GetJointList());
    }
    const std::vector<b2Body*> falling =
        run.Bodies([](b2Body* body) { return body->GetType() == b2_dynamicBody; });
    ASSERT_EQ(falling.size(), 20u) << "16 planks, 3 loads and the bob";
    run.Steps(k_minuteOfSteps, [](int) {});
    for (const b2Body* body : falling)
    {
        // The floor at 0 from x = -10 to 10, its sides rising to 10 m at x = -16 and 16.
        const b2Vec2 p = body->GetPosition();
        const float ground = b2Max(0.0f, (std::fabs(p.x) - 10.0f) * 10.0f / 6.0f);
        EXPECT_TRUE(p.y > ground && p.y < ground + 3.0f && std::fabs(p.x) < 16.0f)
            << p.x << ", " << p.y;
    }
}

TEST_F(ExampleWorldsTest, ThePaddleKeepsKnockingTheTubsLoadAboutForAMinute)
{
    Run run("example-worlds/stacks.json");
    b2Body* paddle = run.Body("paddle");
    ASSERT_NE(paddle, nullptr);
    // What the tub holds: the bodies above the paddle at the start.
    const std::vector<b2Body*> load = run.Bodies(
        [paddle](b2Body* body)
        {
            const b2Vec2 d = body->GetPosition() - paddle->GetPosition();
            return body != paddle && std::fabs(d.x) < 4.0f && d.y > 0.0f && d.y < 9.0f;
        });
    ASSERT_GE(load.size(), 6u);
    // The paddle's knocks in the minute's last ten seconds: contacts with it that begin. A
    // paddle that stood still would hold what rests on it and knock nothing.
    std::vector<const b2Body*> touching, touched;
    int knocks = 0;
    run.Steps(k_minuteOfSteps,
              [&](int step)
              {
                  touched.clear();
                  for (const b2ContactEdge* c = paddle->GetContactList(); c; c = c->next)
                  {
                      if (c->contact->IsTouching())
                      {
                          touched.push_back(c->other);
                          knocks += step >= k_minuteOfSteps - 600 &&
                                    std::find(touching.begin(), touching.end(), c->other) ==
                                        touching.end();
                      }
                  }
                  touching.swap(touched);
              });
    EXPECT_GE(knocks, 20) << "the paddle's knocks in the minute's last ten seconds";
    for (const b2Body* body : load)
    {
        // The tub: 4 m either side of the paddle's hub, up to 14 m.
        EXPECT_LT(std::fabs(body->GetPosition().x - paddle->GetPosition().x), 4.0f);
        EXPECT_LT(body->GetPosition().y, 14.0f);
    }
}

TEST_F(ExampleWorldsTest, TheChainsOfBothWindingsHoldWhatRestsOnAndInThemForAMinute)
{
    Run run("example-worlds/windings.json");
    const std::vector<b2Body*> drums =
        run.Bodies([](b2Body* body) { return body->GetType() == b2_kinematicBody; });
    ASSERT_EQ(drums.size(), 2u);
    constexpr float k_drumRadius = 5.0f;
    const auto drumOf = [&drums](const b2Vec2& p) -> const b2Body*
    {
        for (const b2Body* drum : drums)
        {
            if ((p - drum->GetPosition()).Length() < k_drumRadius)
            {
                return drum;
            }
        }
        return nullptr;
    };
    struct Start
    {
        const b2Body* body;
        b2Vec2 position;
        const b2Body* drum;
    };
    std::vector<Start> starts;
    for (const b2Body* body :
         run.Bodies([](b2Body* body) { return body->GetType() == b2_dynamicBody; }))
    {
        starts.push_back({body, body->GetPosition(), drumOf(body->GetPosition())});
    }
    run.Steps(k_minuteOfSteps, [](int) {});
    int tumbling = 0;
    for (const Start& start : starts)
    {
        const b2Vec2 p = start.body->GetPosition();
        if (start.drum == nullptr)
        {
            EXPECT_LT((p - start.position).Length(), 0.3f)
                << "a body on or in a chain moved from " << start.position.x << ", "
                << start.position.y << " to " << p.x << ", " << p.y;
        }
        else
        {
            EXPECT_EQ(drumOf(p), start.drum) << "a drum's load left it";
            ++tumbling;
        }
    }
    EXPECT_GE(tumbling, 4);
}

TEST_F(ExampleWorldsTest, TheCarDrivesOnItsWheelsOverTheDrumsHillsForAMinute)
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

TEST_F(ExampleWorldsTest, TheGearTrainTurnsForAMinuteAndItsPistonKeepsGoingBackAndForth)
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
