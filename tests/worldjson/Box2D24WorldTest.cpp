// A world built with Box2D 2.4 keeps through a write and a read what 2.3 did not have: a
// fixture's restitution threshold, a wheel joint's limits, a distance joint's length limits (and
// the rigid joint 2.4's Initialize makes), a weld joint's spring and the motor joint; what the
// format cannot hold (user data) is said.

#include "Box2DCompat.h"
#include "WorldJsonSerializer.h"
#include "WriterSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

/// A ground, two dynamic boxes, and one joint of each kind with 2.4 settings between them.
struct World24
{
    // The order of creation matters, because the tests find things by index: the ground is body 0
    // and the boxes are 1 and 2; the joints are wheel 0, soft 1, rigid 2, rope 3, weld 4 and motor
    // 5. Adding one in the middle shifts the indexes in the tests and in the expected messages.
    World24() : world(b2Vec2(0.0f, -10.0f))
    {
        b2BodyDef groundDef;
        ground = world.CreateBody(&groundDef);
        for (int i = 0; i < 2; ++i)
        {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(3.0f * i, 4.0f);
            boxes[i] = world.CreateBody(&def);
            b2PolygonShape box;
            box.SetAsBox(0.5f, 0.5f);
            b2FixtureDef fixture;
            fixture.shape = &box;
            fixture.density = 1.0f;
            fixture.restitutionThreshold = 3.0f;
            // CreateFixture copies the shape, so the local polygon may go out of scope. The
            // fixtures also give the boxes their mass, which the stiffness calculations below
            // need.
            boxes[i]->CreateFixture(&fixture);
        }
        b2WheelJointDef wheel;
        wheel.Initialize(ground, boxes[0], boxes[0]->GetPosition(), b2Vec2(0.0f, 1.0f));
        wheel.enableLimit = true;
        wheel.lowerTranslation = -0.5f;
        wheel.upperTranslation = 0.25f;
        world.CreateJoint(&wheel);

        b2DistanceJointDef soft;
        soft.Initialize(ground, boxes[1], b2Vec2(3.0f, 8.0f), boxes[1]->GetPosition());
        soft.minLength = 0.5f;
        soft.maxLength = 2.0f;
        // Turns a frequency of 2 Hz and a damping ratio of 0.5 into stiffness and damping for
        // these bodies. The ground has no mass, so the box's 1 kg counts alone: omega is 2 * pi *
        // 2 = 12.57, the stiffness 12.57 squared, about 158, and the damping 2 * 0.5 * 12.57,
        // about 12.6.
        b2LinearStiffness(soft.stiffness, soft.damping, 2.0f, 0.5f, ground, boxes[1]);
        world.CreateJoint(&soft);

        // As 2.4 makes a spring: Initialize leaves min = max = length, which 2.4 keeps rigid.
        b2DistanceJointDef rigid;
        rigid.Initialize(boxes[0], boxes[1], boxes[0]->GetPosition(), boxes[1]->GetPosition());
        b2LinearStiffness(rigid.stiffness, rigid.damping, 1.0f, 0.3f, boxes[0], boxes[1]);
        world.CreateJoint(&rigid);

        b2DistanceJointDef rope;
        rope.Initialize(ground, boxes[0], b2Vec2(0.0f, 9.0f), boxes[0]->GetPosition());
        compat::SetRope(rope, 6.0f);
        // A 2.3 rope had a maximum only; here the minimum is set as well, so both ends of the
        // range have to survive the file.
        rope.minLength = 1.5f;
        world.CreateJoint(&rope);

        b2WeldJointDef weld;
        weld.Initialize(boxes[0], boxes[1], b2Vec2(1.5f, 4.0f));
        weld.stiffness = 30.0f;
        weld.damping = 0.75f;
        world.CreateJoint(&weld);

        b2MotorJointDef motor;
        // Initialize takes the offset from where the bodies stand, here (3, 4) and angle 0. The
        // angle set below must therefore come after this call, or it would be overwritten.
        motor.Initialize(ground, boxes[1]);
        motor.angularOffset = 0.5f;
        motor.maxForce = 12.0f;
        motor.maxTorque = 7.0f;
        motor.correctionFactor = 0.6f;
        world.CreateJoint(&motor);
    }

    b2World world;
    b2Body* ground;
    b2Body* boxes[2];
};

/// The joints of `world` oldest first.
std::vector<b2Joint*> JointsOf(b2World* world)
{
    std::vector<b2Joint*> joints;
    for (b2Joint* j = world->GetJointList(); j != nullptr; j = j->GetNext())
    {
        // Box2D puts a new joint at the head of its list, so walking the list gives newest first.
        // Inserting each at the front turns that round, and the index becomes the order of
        // creation.
        joints.insert(joints.begin(), j);
    }
    return joints;
}

TEST(Box2D24World, EverySettingSurvivesAWriteAndARead)
{
    World24 built;
    for (const bool numericFloats : {false, true})
    {
        SCOPED_TRACE(numericFloats ? "numeric" : "hex");
        WorldJsonSerializer serializer(numericFloats);
        // The checks below pair joint i of the read world with joint i of the built one, so the
        // order has to last through the write and the read.
        serializer.m_keepOrder = true;
        std::vector<std::string> messages;
        serializer.SetMessageHandler(
            [&](const WorldJsonMessage& m)
            {
                // Notes are let through. A message of another kind lands in the list and fails the
                // comparison with an empty one below.
                if (m.kind != WorldJsonMessage::e_note)
                {
                    messages.push_back(m.text);
                }
            });
        const std::string text = serializer.WorldToString(&built.world);
        std::unique_ptr<b2World, compat::WorldDeleter> read(serializer.StringToWorld(text));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(messages, std::vector<std::string>());
        // Writing the read world again shows a loss or change in whatever the writer puts down. A
        // setting the writer left out would be missing from both texts, so the getters below
        // compare the values themselves.
        EXPECT_EQ(serializer.WorldToString(read.get()), text);

        EXPECT_EQ(serializer.ReadBodies().at(1)->GetFixtureList()->GetRestitutionThreshold(), 3.0f);
        const std::vector<b2Joint*> was = JointsOf(&built.world);
        const std::vector<b2Joint*> is = JointsOf(read.get());
        ASSERT_EQ(is.size(), was.size());

        const auto* wheel = static_cast<b2WheelJoint*>(is[0]);
        EXPECT_TRUE(wheel->IsLimitEnabled());
        EXPECT_EQ(wheel->GetLowerLimit(), -0.5f);
        EXPECT_EQ(wheel->GetUpperLimit(), 0.25f);

        // The soft joint, the rigid one and the rope: all three are b2DistanceJoint in 2.4 and
        // differ only in their lengths and spring.
        for (size_t i : {1u, 2u, 3u})
        {
            SCOPED_TRACE(i);
            const auto* before = static_cast<b2DistanceJoint*>(was[i]);
            const auto* after = static_cast<b2DistanceJoint*>(is[i]);
            EXPECT_EQ(after->GetMinLength(), before->GetMinLength());
            EXPECT_EQ(after->GetMaxLength(), before->GetMaxLength());
            EXPECT_EQ(after->GetLength(), before->GetLength());
            // The spring is written as a frequency: its stiffness reads back to float precision.
            EXPECT_FLOAT_EQ(after->GetStiffness(), before->GetStiffness());
            EXPECT_FLOAT_EQ(after->GetDamping(), before->GetDamping());
        }

        // Unlike the distance joints' springs above, the weld's stiffness and damping must come
        // back exactly.
        const auto* weld = static_cast<b2WeldJoint*>(is[4]);
        EXPECT_EQ(weld->GetStiffness(), 30.0f);
        EXPECT_EQ(weld->GetDamping(), 0.75f);

        ASSERT_EQ(is[5]->GetType(), e_motorJoint);
        const auto* motor = static_cast<b2MotorJoint*>(is[5]);
        const auto* motorWas = static_cast<b2MotorJoint*>(was[5]);
        // Compared with the built joint and not with a constant, because Initialize worked this
        // offset out from the bodies' positions.
        EXPECT_EQ(motor->GetLinearOffset(), motorWas->GetLinearOffset());
        EXPECT_EQ(motor->GetAngularOffset(), 0.5f);
        EXPECT_EQ(motor->GetMaxForce(), 12.0f);
        EXPECT_EQ(motor->GetMaxTorque(), 7.0f);
        EXPECT_EQ(motor->GetCorrectionFactor(), 0.6f);
    }
}

TEST(Box2D24World, ARigidDistanceJointWithAStiffnessStaysRigid)
{
    World24 built;
    WorldJsonSerializer serializer(false);
    writer_support::CoutCapture quiet;
    std::unique_ptr<b2World, compat::WorldDeleter> read(
        serializer.StringToWorld(serializer.WorldToString(&built.world)));
    ASSERT_NE(read, nullptr);
    // Steps both worlds for two seconds, 120 steps of 1/60 s, so that a joint which had turned
    // into a spring would have time to sag under load.
    for (b2World* world : {&built.world, read.get()})
    {
        for (int i = 0; i < 120; ++i)
        {
            world->Step(1.0f / 60.0f, 8, 3);
        }
    }
    // Returns how far the rigid joint is from its set length. It is found by its equal minimum and
    // maximum, which passes over the soft joint (0.5 and 2) and the rope (minimum 1.5). If the
    // read made it soft, no joint qualifies and the huge value returned fails the comparison.
    const auto gap = [](b2World* world)
    {
        for (b2Joint* j = world->GetJointList(); j != nullptr; j = j->GetNext())
        {
            if (j->GetType() != e_distanceJoint)
            {
                continue;
            }
            auto* d = static_cast<b2DistanceJoint*>(j);
            if (d->GetMinLength() == d->GetMaxLength())
            {
                return (j->GetAnchorA() - j->GetAnchorB()).Length() - d->GetLength();
            }
        }
        return 1e9f;
    };
    EXPECT_NEAR(gap(&built.world), 0.0f, 0.01f);
    EXPECT_NEAR(gap(read.get()), 0.0f, 0.01f);
}

TEST(Box2D24World, AWorldOf23SettingsHasNoneOfTheNewMembers)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    b2BodyDef groundDef;
    b2Body* ground = world.CreateBody(&groundDef);
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(0.0f, 2.0f);
    b2Body* box = world.CreateBody(&def);
    b2PolygonShape square;
    square.SetAsBox(0.5f, 0.5f);
    box->CreateFixture(&square, 1.0f);
    b2WheelJointDef wheel;
    wheel.Initialize(ground, box, box->GetPosition(), b2Vec2(0.0f, 1.0f));
    compat::SetWheelSpring(wheel, {4.0f, 0.7f});
    world.CreateJoint(&wheel);
    // One distance joint with a spring and one with the default Spring, so that both forms are
    // written and searched for 2.4 members.
    for (const compat::Spring spring : {compat::Spring{2.0f, 0.3f}, compat::Spring{}})
    {
        b2DistanceJointDef distance;
        distance.Initialize(ground, box, b2Vec2(0.0f, 5.0f), box->GetPosition());
        compat::SetDistance(distance, 3.0f, spring);
        world.CreateJoint(&distance);
    }
    b2DistanceJointDef rope;
    rope.Initialize(ground, box, b2Vec2(0.0f, 5.0f), box->GetPosition());
    compat::SetRope(rope, 4.0f);
    world.CreateJoint(&rope);
    b2WeldJointDef weld;
    weld.Initialize(ground, box, box->GetPosition());
    world.CreateJoint(&weld);

    const std::string text = WorldJsonSerializer(true).WorldToString(&world);
    // The quotes around the key make it match a whole member name, so "damping" does not match a
    // longer name that contains it. The world has no revolute or prismatic joint, so an
    // "enableLimit" could come only from the wheel.
    for (const char* key : {"restitutionThreshold", "enableLimit", "lowerTranslation",
                            "upperTranslation", "minLength", "stiffness", "damping"})
    {
        EXPECT_EQ(text.find(std::string("\"") + key + "\""), std::string::npos) << key;
    }
}

TEST(Box2D24World, UserDataIsNamedAsNotWritten)
{
    World24 built;
    // In 2.4 user data is an integer that starts at 0, so any other value marks it as set. One
    // body, one fixture and one joint get a value; the rest stay at 0 and must give no message.
    built.boxes[1]->GetUserData().pointer = 7;
    built.boxes[1]->GetFixtureList()->GetUserData().pointer = 8;
    built.world.GetJointList()->GetUserData().pointer = 9; // the motor joint, made last
    WorldJsonSerializer writer(true);
    writer.m_keepOrder = true;
    writer.AssignName(built.boxes[1], "crate");
    std::vector<std::string> messages;
    writer.SetMessageHandler([&](const WorldJsonMessage& m) { messages.push_back(m.text); });
    // The text is dropped, since only the messages matter here. They come in the order of writing:
    // the body, its fixture, then the joint. The body's name is shown for the fixture too, while
    // the unnamed joint has its index alone.
    writer.WorldToString(&built.world);
    EXPECT_EQ(messages,
              (std::vector<std::string>{"body 2 \"crate\": user data is not written",
                                        "body 2 \"crate\" fixture 0: user data is not written",
                                        "joint 5: user data is not written"}));
}

TEST(Box2D24World, SettingsBox2DCannotBuildSkipTheJointWithOneLine)
{
    // Each joint breaks one rule: a lower limit of 1 over an upper one of -1, a minimum length of
    // 2 over a maximum of 1, a rope's minimum of 3 over 1, and a factor of 2 where 0 to 1 is
    // allowed. Equal lengths are no error, as the rigid joint above needs them.
    const struct
    {
        const char* joint;
        const char* message;
    } cases[] = {
        {R"("type": "wheel", "enableLimit": true, "lowerTranslation": 1, "upperTranslation": -1)",
         "joint 0: \"lowerTranslation\" is not at most \"upperTranslation\", joint skipped"},
        {R"("type": "distance", "length": 1, "minLength": 2, "maxLength": 1)",
         "joint 0: \"minLength\" is not at most \"maxLength\", joint skipped"},
        {R"("type": "rope", "maxLength": 1, "minLength": 3)",
         "joint 0: \"minLength\" is not at most \"maxLength\", joint skipped"},
        {R"("type": "motor", "correctionFactor": 2)",
         "joint 0: \"correctionFactor\" 2 is outside 0 to 1, joint skipped"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.joint);
        WorldJsonSerializer reader(true);
        std::vector<std::string> messages;
        reader.SetMessageHandler(
            [&](const WorldJsonMessage& m)
            {
                // Only the messages about skipped objects are collected, so other remarks on these
                // very short documents do not disturb the comparison with one line.
                if (m.kind == WorldJsonMessage::e_skipped)
                {
                    messages.push_back(m.text);
                }
            });
        // The case's members are placed inside a joint object that already names two valid bodies,
        // so the setting under test is the reason for the skip. The world itself must still be
        // read, just without the joint.
        std::unique_ptr<b2World, compat::WorldDeleter> world(reader.StringToWorld(
            std::string(R"({"body": [{"type": 0}, {"type": 2, "massData-mass": 1}],)"
                        R"( "joint": [{"bodyA": 0, "bodyB": 1, )") +
            c.joint + "}]}"));
        ASSERT_NE(world, nullptr);
        EXPECT_EQ(world->GetJointCount(), 0);
        EXPECT_EQ(messages, std::vector<std::string>{c.message});
    }
}

} // namespace
