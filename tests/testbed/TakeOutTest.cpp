// Bodies whose physics blew up: after each step the test takes out of the simulation every body
// that left the finite range or the reader's limits, says so in one line until Restart, and the
// rest of the world steps on and saves.

#include "BlowingWorld.h"
#include "Box2DCompat.h"
#include "TempFolder.h"
#include "TestProbe.h"
#include "WorldFileTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <string>

namespace
{

class TakeOutTest : public FakeGlTest
{
protected:
    /// One frame, with the text lines it drew.
    std::vector<std::string> Frame(::Test& test)
    {
        fakegl::Reset();
        test.SetTextY(k_textTopY);
        Settings settings;
        test.Step(&settings);
        return fakegl::TextStrings();
    }

    TestProbe test;
};

TEST_F(TakeOutTest, ABodyOutsideTheFiniteRangeOrTheLimitsIsTakenOutAndSaidSoUntilRestart)
{
    const struct
    {
        const char* name;
        void (*spoil)(b2Body* body);
        const char* line;
    } cases[] = {
        {"a velocity that is NaN", [](b2Body* body) { body->SetLinearVelocity(b2Vec2(NAN, 0.0f)); },
         "body 0 left the finite range at step 1: taken out"},
        {"a position beyond the length limit",
         [](b2Body* body)
         { body->SetTransform(b2Vec2(2.0f * worldjson::k_maxLength, 0.0f), 0.0f); },
         "body 0 left the limits at step 1: taken out"},
        {"an angle beyond the angle limit",
         [](b2Body* body) { body->SetTransform(b2Vec2(0.0f, 0.0f), 2.0f * worldjson::k_maxAngle); },
         "body 0 left the limits at step 1: taken out"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestProbe probe;
        b2Body* spoilt = probe.AddBox(b2Vec2(0.0f, 5.0f), 0.5f);
        b2Body* other = probe.AddBox(b2Vec2(10.0f, 5.0f), 0.5f);
        c.spoil(spoilt);
        ASSERT_EQ(Frame(probe), std::vector<std::string>{c.line});
        EXPECT_FALSE(spoilt->IsEnabled());
        EXPECT_TRUE(other->IsEnabled());
        // The line stays on later frames while the rest of the world goes on.
        const float height = other->GetPosition().y;
        EXPECT_EQ(Frame(probe), std::vector<std::string>{c.line});
        EXPECT_LT(other->GetPosition().y, height);
    }
}

TEST_F(TakeOutTest, LaterBodiesAreCountedOnTheLineAndTheirDragAndGearsEnd)
{
    b2Body* ground = test.AddBox(b2Vec2(0.0f, 0.0f), 0.5f, b2_staticBody);
    b2Body* first = test.AddBox(b2Vec2(0.0f, 5.0f), 0.5f);
    b2Body* wheel = test.AddBox(b2Vec2(5.0f, 5.0f), 0.5f);
    b2Body* gearWheel = test.AddBox(b2Vec2(8.0f, 5.0f), 0.5f);
    b2RevoluteJointDef revolute;
    revolute.Initialize(ground, wheel, wheel->GetPosition());
    b2Joint* joint1 = test.m_world->CreateJoint(&revolute);
    revolute.Initialize(ground, gearWheel, gearWheel->GetPosition());
    b2Joint* joint2 = test.m_world->CreateJoint(&revolute);
    b2GearJointDef gear;
    gear.bodyA = wheel;
    gear.bodyB = gearWheel;
    gear.joint1 = joint1;
    gear.joint2 = joint2;
    b2Joint* gearJoint = test.m_world->CreateJoint(&gear);

    first->SetLinearVelocity(b2Vec2(0.0f, NAN));
    const std::string line = "body 1 left the finite range at step 1: taken out";
    EXPECT_EQ(Frame(test), std::vector<std::string>{line});

    test.MouseDown(wheel->GetPosition());
    ASSERT_NE(test.m_mouseJoint, nullptr);
    wheel->SetAngularVelocity(NAN);
    // The gear passes the NaN on to the other wheel within the step.
    EXPECT_EQ(Frame(test), std::vector<std::string>{line + " (2 more since)"});
    EXPECT_FALSE(wheel->IsEnabled());
    EXPECT_FALSE(gearWheel->IsEnabled());
    EXPECT_EQ(test.m_mouseJoint, nullptr);
    // The gear reads all four bodies of its joints: it goes, the revolute joints stay.
    EXPECT_EQ(test.m_destroyedJoints, std::vector<b2Joint*>{gearJoint});
    EXPECT_EQ(test.m_world->GetJointCount(), 2);
    EXPECT_EQ(Frame(test), std::vector<std::string>{line + " (2 more since)"});
}

TEST(TakeOutWorldFile, AWorldThatBlowsUpThroughItsJointsNamesTheBodyAndSavesTheRestWhole)
{
    TempFolder folder("testbed-take-out");
    const std::string path = folder.Path() + "/blowing.json";
    std::ofstream(path) << k_blowingWorld;
    fakegl::Reset();
    WorldFileTest test(path);
    Settings settings;
    // One line more than the key hints and the reader's messages. Under the panel's settings body 3
    // (pulled by the gear through the prismatic joint) leaves the limits first; once it is out, the
    // joint and gear that fought with it do not act any more.
    const size_t readerLines = test.TextLines().size() + 1; // and the key hints
    std::vector<std::string> lines;
    for (int frame = 0; frame < 1000 && lines.size() <= readerLines; ++frame)
    {
        fakegl::Reset();
        test.SetTextY(k_textTopY);
        test.Step(&settings);
        lines = fakegl::TextStrings();
    }
    ASSERT_EQ(lines.size(), readerLines + 1);
    const std::regex taken("body 3 left the limits at step [0-9]+: taken out");
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&taken](const std::string& line)
                            { return std::regex_match(line, taken); }),
              1);
    for (int frame = 0; frame < 100; ++frame)
    {
        test.Step(&settings);
    }

    // Saved, the world leaves out what left the limits, with its joints, and reads back whole.
    std::string written;
    const std::string saved = folder.Path() + "/saved.json";
    ASSERT_TRUE(test.SaveWorld(saved, false,
                               [&written](const WorldJsonMessage& message)
                               { written += message.text + "\n"; }));
    EXPECT_EQ(written, "body 3 left the limits, not written\n"
                       "joint 1 joins a body left out, not written\n");
    WorldJsonSerializer reader(false);
    std::string skipped;
    reader.SetMessageHandler(
        [&skipped](const WorldJsonMessage& message)
        {
            if (message.kind == WorldJsonMessage::e_skipped)
            {
                skipped += message.text + "\n";
            }
        });
    std::unique_ptr<b2World, compat::WorldDeleter> world(reader.FileToWorld(saved.c_str()));
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(skipped, "");
    EXPECT_EQ(world->GetBodyCount(), 3);
    EXPECT_EQ(world->GetJointCount(), 1);
    EXPECT_NE(reader.FindBody("crate"), nullptr);
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        EXPECT_EQ(worldjson::StateOf(body), worldjson::BodyState::e_within);
    }
}

} // namespace
