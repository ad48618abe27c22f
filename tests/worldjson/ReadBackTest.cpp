// Worlds the library writes read back as they were: a sleeping body held by a mouse joint stays
// asleep, and a gear the reader would refuse is left out by the writer with a message.

#include "Box2DCompat.h"
#include "WorldJsonSerializer.h"
#include "WriterSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using writer_support::CoutCapture;

// Box2D wakes the held body when a mouse joint's target is set to a different point. Here target
// and anchor are (1, 1) apart, so a reader that creates the joint at the anchor and then moves its
// target has to put the body back to sleep.
TEST(ReadBack, ASleepingBodyHeldByAMouseJointStaysAsleep)
{
    // Body 1 asleep at rest, held at (0, 2) and pulled towards (1, 3).
    const std::string document = R"({"gravity": {"x": 0, "y": -10}, "allowSleep": true,
        "body": [{"type": 0},
                 {"type": 2, "position": {"x": 0, "y": 2}, "massData-mass": 1, "massData-I": 0.2,
                  "fixture": [{"density": 1, "circle": {"radius": 0.5}}]}],
        "joint": [{"type": "mouse", "bodyA": 0, "bodyB": 1, "target": {"x": 1, "y": 3},
                   "anchorB": {"x": 0, "y": 2}, "maxForce": 100, "frequency": 5,
                   "dampingRatio": 0.7}]})";
    // The document read is the same in both rounds; the float mode matters for the text written
    // from it.
    for (const bool numericFloats : {false, true})
    {
        SCOPED_TRACE(numericFloats ? "numeric" : "hex");
        WorldJsonSerializer serializer(numericFloats);
        serializer.m_keepOrder = true;
        CoutCapture quiet;
        std::unique_ptr<b2World, compat::WorldDeleter> world(serializer.StringToWorld(document));
        ASSERT_NE(world, nullptr);
        // The document has no "awake" for this body, and it reads as asleep.
        EXPECT_FALSE(serializer.ReadBodies().at(1)->IsAwake());
        const std::string text = serializer.WorldToString(world.get());
        // The other half of the same rule: the writer leaves the member out for a sleeping body,
        // so a joint that woke it would show up here as text.
        EXPECT_EQ(text.find("\"awake\""), std::string::npos) << text;
        // Reads the library's own text and writes it again. Equal texts mean that nothing drifts
        // from one conversion to the next.
        std::unique_ptr<b2World, compat::WorldDeleter> again(serializer.StringToWorld(text));
        EXPECT_EQ(serializer.WorldToString(again.get()), text) << "converts to the same text";
    }
}

TEST(ReadBack, AGearCouplingAJointOfAnInactiveBodyIsLeftOutWithAMessage)
{
    const struct
    {
        const char* what;
        int inactive; ///< which body is made inactive: 0 the ground, 1 or 2 a wheel
    } cases[] = {{"the ground of both axles", 0}, {"the first wheel", 1}};
    // The ground is part of both axles, the first wheel of one only, so the writer must refuse the
    // gear whether both coupled joints are affected or just one.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        b2World world(b2Vec2(0.0f, -10.0f));
        b2BodyDef groundDef;
        b2Body* ground = world.CreateBody(&groundDef);
        b2Body* wheels[2];
        b2Joint* axles[2];
        for (int i = 0; i < 2; ++i)
        {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            // The wheels stand at x = 0 and x = 2 with a radius of 0.9, which leaves a gap of 0.2
            // between them.
            def.position.Set(2.0f * i, 1.0f);
            wheels[i] = world.CreateBody(&def);
            b2CircleShape circle;
            circle.m_radius = 0.9f;
            wheels[i]->CreateFixture(&circle, 1.0f);
            b2RevoluteJointDef axle;
            // The ground comes first and the wheel second, because Box2D's gear joint turns the
            // second body of each joint it couples.
            axle.Initialize(ground, wheels[i], wheels[i]->GetPosition());
            axles[i] = world.CreateJoint(&axle);
        }
        b2GearJointDef gearDef;
        gearDef.bodyA = wheels[0];
        gearDef.bodyB = wheels[1];
        gearDef.joint1 = axles[0];
        gearDef.joint2 = axles[1];
        gearDef.ratio = 1.0f;
        // The gear is made while the bodies are all active, and one is disabled only afterwards,
        // which leaves the joints in the world for the writer to find. A case value of 1 or 2
        // picks wheels[0] or wheels[1].
        world.CreateJoint(&gearDef);
        (c.inactive == 0 ? ground : wheels[c.inactive - 1])->SetEnabled(false);

        WorldJsonSerializer writer(true);
        writer.m_keepOrder = true;
        std::vector<std::string> messages;
        writer.SetMessageHandler([&](const WorldJsonMessage& m) { messages.push_back(m.text); });
        const std::string text = writer.WorldToString(&world);
        // The comparison is with the whole list, so this is the one message allowed: the axles,
        // joints 0 and 1, are written without complaint although a body of theirs is inactive.
        EXPECT_EQ(messages,
                  std::vector<std::string>{
                      "joint 2 couples a joint with a body that is not active, not written"});

        WorldJsonSerializer reader(true);
        std::vector<std::string> read;
        reader.SetMessageHandler(
            [&](const WorldJsonMessage& m)
            {
                // Notes are let through; any other kind would mean that the reader objected to
                // something the writer had put in the text.
                if (m.kind != WorldJsonMessage::e_note)
                {
                    read.push_back(m.text);
                }
            });
        std::unique_ptr<b2World, compat::WorldDeleter> back(reader.StringToWorld(text));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(read, std::vector<std::string>{}) << "every entry written reads back";
        // Three joints were made and the gear was left out, so the two axles remain.
        EXPECT_EQ(back->GetJointCount(), 2);
    }
}

} // namespace
