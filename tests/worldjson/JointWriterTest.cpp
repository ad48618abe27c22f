/*
 * Checks how joints are written to the world JSON, down to the bits of their floats. The table
 * test takes one setup at a time: its maker adds a joint to a fresh JointWorld, the world is
 * written in both float modes, and the parsed text must hold the listed members and no others.
 * GearWorld puts five joints on the same bodies for the tests of order, names and references
 * between joints. Indices come from the serializer's last write of a world, so the tests write
 * first and ask afterwards. JointWorld's destructor runs one more text check on the joints still
 * there.
 */
#include "Box2DCompat.h"
#include "WorldJsonSerializer.h"
#include "WriterSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

using writer_support::Bits;
using writer_support::CoutCapture;
using writer_support::DecodeFloat;
using writer_support::StyledText;

namespace
{

/// A weightless world with a static ground at the origin and two dynamic unit boxes (1 kg) at
/// (1, 0) and (3, 1), placed so that every anchor below has exact local coordinates.
struct JointWorld
{
    JointWorld() : world(b2Vec2(0.0f, 0.0f))
    {
        // One definition serves all three bodies, so the order matters: the ground is made while
        // the type is still the default, static, and the switch to dynamic comes after it.
        b2BodyDef def;
        ground = world.CreateBody(&def);
        def.type = b2_dynamicBody;
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        def.position.Set(1.0f, 0.0f);
        a = world.CreateBody(&def);
        a->CreateFixture(&box, 1.0f);
        def.position.Set(3.0f, 1.0f);
        b = world.CreateBody(&def);
        b->CreateFixture(&box, 1.0f);
    }
    /// Whatever joints a case made are also written straight to text, in both float modes.
    ~JointWorld() { writer_support::ExpectDirectTextsInBothModes(world); }

    b2World world;
    b2Body* ground;
    b2Body* a;
    b2Body* b;
};

/// The document as text and parsed back, as a reader would see it.
Json::Value WriteAndParse(WorldJsonSerializer& serializer, b2World& world)
{
    Json::Value parsed;
    const std::string text = writer_support::ExpectDirectTextsMatchTree(serializer, &world);
    EXPECT_TRUE(writer_support::ParseText(text, parsed));
    return parsed;
}

b2Vec2 DecodeVector(const Json::Value& value)
{
    // A missing member reads as null and so gives (0, 0), which alone would hide the loss of a
    // zero anchor such as the pulley's. The comparison of key sets in the table test is what
    // catches that.
    if (!value.isObject())
    {
        return b2Vec2(0.0f, 0.0f);
    }
    return b2Vec2(DecodeFloat(value["x"]), DecodeFloat(value["y"]));
}

/// A distance joint from the right side of box A to the top of box B.
b2DistanceJointDef DistanceDef(const JointWorld& w)
{
    b2DistanceJointDef def;
    // The bodies are not turned, so a local anchor is the world point minus the body's position:
    // (1.5, 0) - (1, 0) = (0.5, 0) on A and (3, 1.5) - (3, 1) = (0, 0.5) on B. Initialize also
    // sets the length to the distance between the points, about 2.12, which the distance cases
    // below replace.
    def.Initialize(w.a, w.b, b2Vec2(1.5f, 0.0f), b2Vec2(3.0f, 1.5f));
    return def;
}

/// One joint kind: how to make it and every member it must be written with.
struct JointCase
{
    const char* type;
    std::function<b2Joint*(JointWorld&)> make;
    std::vector<std::pair<const char*, float>> floats;
    std::vector<std::pair<const char*, b2Vec2>> vectors;
    std::vector<std::pair<const char*, bool>> bools;
};

// The lists have to be complete, since the test compares key sets. That also pins down
// collideConnected: the revolute and pulley entries list it as true, and where the definition
// leaves it false the key must be missing.
const JointCase k_jointCases[] = {
    {"revolute",
     [](JointWorld& w)
     {
         b2RevoluteJointDef def;
         def.Initialize(w.a, w.b, b2Vec2(2.0f, 0.5f));
         // Set after Initialize, which would overwrite it with the difference of the bodies'
         // angles, here 0.
         def.referenceAngle = 0.3f;
         def.enableLimit = true;
         def.lowerAngle = -0.5f;
         def.upperAngle = 0.75f;
         def.enableMotor = true;
         def.motorSpeed = 2.0f;
         def.maxMotorTorque = 10.0f;
         def.collideConnected = true;
         // The bodies are at rest, so the joint speed, which no member of the definition gives, is
         // expected as 0.
         return w.world.CreateJoint(&def);
     },
     {{"refAngle", 0.3f},
      {"jointSpeed", 0.0f},
      {"lowerLimit", -0.5f},
      {"upperLimit", 0.75f},
      {"motorSpeed", 2.0f},
      {"maxMotorTorque", 10.0f}},
     {{"anchorA", b2Vec2(1.0f, 0.5f)}, {"anchorB", b2Vec2(-1.0f, -0.5f)}},
     {{"enableLimit", true}, {"enableMotor", true}, {"collideConnected", true}}},
    {"prismatic",
     [](JointWorld& w)
     {
         b2PrismaticJointDef def;
         def.Initialize(w.a, w.b, b2Vec2(2.0f, 0.5f), b2Vec2(0.0f, 1.0f));
         def.referenceAngle = 0.25f;
         def.enableLimit = true;
         def.lowerTranslation = -1.0f;
         def.upperTranslation = 2.0f;
         def.maxMotorForce = 50.0f;
         // The motor is left disabled, yet its speed and force are still expected in the text.
         def.motorSpeed = -3.0f;
         return w.world.CreateJoint(&def);
     },
     {{"refAngle", 0.25f},
      {"lowerLimit", -1.0f},
      {"upperLimit", 2.0f},
      {"maxMotorForce", 50.0f},
      {"motorSpeed", -3.0f}},
     {{"anchorA", b2Vec2(1.0f, 0.5f)},
      {"anchorB", b2Vec2(-1.0f, -0.5f)},
      {"localAxisA", b2Vec2(0.0f, 1.0f)}},
     {{"enableLimit", true}, {"enableMotor", false}}},
    {"distance",
     [](JointWorld& w)
     {
         b2DistanceJointDef def = DistanceDef(w);
         compat::SetDistance(def, 2.5f, compat::Spring());
         return w.world.CreateJoint(&def);
     },
     {{"length", 2.5f}, {"frequency", 0.0f}, {"dampingRatio", 0.0f}},
     {{"anchorA", b2Vec2(0.5f, 0.0f)}, {"anchorB", b2Vec2(0.0f, 0.5f)}},
     {}},
    {"distance",
     [](JointWorld& w)
     {
         b2DistanceJointDef def = DistanceDef(w);
         // The length differs from the anchors' distance of about 2.12, so a writer that measured
         // the distance instead of reading the length would fail.
         compat::SetDistance(def, 2.0f, {2.0f, 0.5f});
         return w.world.CreateJoint(&def);
     },
     {{"length", 2.0f}, {"frequency", 2.0f}, {"dampingRatio", 0.5f}},
     {{"anchorA", b2Vec2(0.5f, 0.0f)}, {"anchorB", b2Vec2(0.0f, 0.5f)}},
     {}},
    {"rope",
     [](JointWorld& w)
     {
         b2DistanceJointDef def = DistanceDef(w);
         // Starts from the same definition as a distance joint, but the expected kind is rope,
         // with a maximum length and no length, frequency or damping ratio.
         compat::SetRope(def, 3.0f);
         return w.world.CreateJoint(&def);
     },
     {{"maxLength", 3.0f}},
     {{"anchorA", b2Vec2(0.5f, 0.0f)}, {"anchorB", b2Vec2(0.0f, 0.5f)}},
     {}},
    {"pulley",
     [](JointWorld& w)
     {
         b2PulleyJointDef def;
         // Each anchor is its body's centre, hence the local (0, 0). The lengths come from
         // Initialize as the distances to the ground anchors: (1, 0) to (1, 5) is 5 and (3, 1) to
         // (3, 5) is 4.
         def.Initialize(w.a, w.b, b2Vec2(1.0f, 5.0f), b2Vec2(3.0f, 5.0f), b2Vec2(1.0f, 0.0f),
                        b2Vec2(3.0f, 1.0f), 1.5f);
         return w.world.CreateJoint(&def);
     },
     {{"lengthA", 5.0f}, {"lengthB", 4.0f}, {"ratio", 1.5f}},
     {{"groundAnchorA", b2Vec2(1.0f, 5.0f)},
      {"groundAnchorB", b2Vec2(3.0f, 5.0f)},
      {"anchorA", b2Vec2(0.0f, 0.0f)},
      {"anchorB", b2Vec2(0.0f, 0.0f)}},
     {{"collideConnected", true}}}, // the pulley definition's default
    {"mouse",
     [](JointWorld& w)
     {
         b2MouseJointDef def;
         def.bodyA = w.ground;
         def.bodyB = w.b;
         def.target.Set(3.5f, 1.0f);
         def.maxForce = 100.0f;
         compat::SetMouseSpring(def, {4.0f, 0.7f});
         b2MouseJoint* joint = static_cast<b2MouseJoint*>(w.world.CreateJoint(&def));
         // Moves the target away from the point where the joint took hold of B, so that mixing up
         // target and anchorB would show: (4, 2) against (3.5, 1).
         joint->SetTarget(b2Vec2(4.0f, 2.0f));
         return joint;
     },
     {{"maxForce", 100.0f}, {"frequency", 4.0f}, {"dampingRatio", 0.7f}},
     {{"target", b2Vec2(4.0f, 2.0f)}, {"anchorB", b2Vec2(3.5f, 1.0f)}}, // world coordinates
     {}},
    {"wheel",
     [](JointWorld& w)
     {
         b2WheelJointDef def;
         def.Initialize(w.a, w.b, w.b->GetPosition(), b2Vec2(0.0f, 1.0f));
         def.enableMotor = true;
         def.motorSpeed = -5.0f;
         def.maxMotorTorque = 20.0f;
         compat::SetWheelSpring(def, {4.0f, 0.7f});
         return w.world.CreateJoint(&def);
     },
     {{"motorSpeed", -5.0f},
      {"maxMotorTorque", 20.0f},
      {"springFrequency", 4.0f},
      {"springDampingRatio", 0.7f}},
     {{"anchorA", b2Vec2(2.0f, 1.0f)},
      {"anchorB", b2Vec2(0.0f, 0.0f)},
      {"localAxisA", b2Vec2(0.0f, 1.0f)}},
     {{"enableMotor", true}}},
    {"weld",
     [](JointWorld& w)
     {
         b2WeldJointDef def;
         def.Initialize(w.a, w.b, b2Vec2(2.0f, 0.5f));
         def.referenceAngle = -0.4f;
         return w.world.CreateJoint(&def);
     },
     {{"refAngle", -0.4f}},
     {{"anchorA", b2Vec2(1.0f, 0.5f)}, {"anchorB", b2Vec2(-1.0f, -0.5f)}},
     {}},
    {"friction",
     [](JointWorld& w)
     {
         b2FrictionJointDef def;
         def.Initialize(w.a, w.b, b2Vec2(2.0f, 0.5f));
         def.maxForce = 7.0f;
         def.maxTorque = 3.0f;
         return w.world.CreateJoint(&def);
     },
     {{"maxForce", 7.0f}, {"maxTorque", 3.0f}},
     {{"anchorA", b2Vec2(1.0f, 0.5f)}, {"anchorB", b2Vec2(-1.0f, -0.5f)}},
     {}},
};

TEST(JointWriter, EveryKindRoundTripsItsMembersThroughTheText)
{
    for (const bool numericFloats : {false, true})
    {
        for (const JointCase& c : k_jointCases)
        {
            // A new world for each case and mode, so the joint under test is the sole one and sits
            // at index 0 of the array.
            JointWorld w;
            b2Joint* joint = c.make(w);
            WorldJsonSerializer serializer(numericFloats);
            const Json::Value document = WriteAndParse(serializer, w.world);
            const Json::Value& value = document["joint"][0];
            SCOPED_TRACE(StyledText(value));

            std::set<std::string> expectedKeys = {"bodyA", "bodyB", "type"};
            EXPECT_EQ(value["type"].asString(), c.type);
            EXPECT_EQ(value["bodyA"], Json::Value(serializer.WrittenIndex(joint->GetBodyA())));
            EXPECT_EQ(value["bodyB"], Json::Value(serializer.WrittenIndex(joint->GetBodyB())));
            for (const auto& member : c.floats)
            {
                expectedKeys.insert(member.first);
                EXPECT_EQ(Bits(DecodeFloat(value[member.first])), Bits(member.second))
                    << member.first;
            }
            for (const auto& member : c.vectors)
            {
                expectedKeys.insert(member.first);
                const b2Vec2 v = DecodeVector(value[member.first]);
                EXPECT_EQ(Bits(v.x), Bits(member.second.x)) << member.first;
                EXPECT_EQ(Bits(v.y), Bits(member.second.y)) << member.first;
            }
            for (const auto& member : c.bools)
            {
                expectedKeys.insert(member.first);
                EXPECT_EQ(value[member.first], Json::Value(member.second)) << member.first;
            }
            const Json::Value::Members keys = value.getMemberNames();
            // Comparing the whole sets fails on an unexpected member as well as on a missing one.
            EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()), expectedKeys);
        }
    }
}

TEST(JointWriter, RevoluteReferenceAngleStaysExactAfterTheBodiesTurn)
{
    JointWorld w;
    b2RevoluteJointDef def;
    def.Initialize(w.a, w.b, b2Vec2(2.0f, 0.5f));
    def.referenceAngle = 0.3f;
    b2RevoluteJoint* joint = static_cast<b2RevoluteJoint*>(w.world.CreateJoint(&def));
    w.a->SetTransform(w.a->GetPosition(), 0.1f);
    // Near 1000 neighbouring floats are 2^-14, roughly 0.00006, apart, so a difference of such
    // angles cannot carry all the bits of 0.3.
    w.b->SetTransform(w.b->GetPosition(), 1000.7f);
    // Recovered from the angles, the reference angle would have lost its low bits.
    const float recovered = (w.b->GetAngle() - w.a->GetAngle()) - joint->GetJointAngle();
    // Proves that the chosen angles do lose precision; without it the check below could pass for a
    // writer that recovers the value.
    ASSERT_NE(Bits(recovered), Bits(0.3f));

    WorldJsonSerializer serializer(false);
    const Json::Value value = serializer.WorldToValue(&w.world)["joint"][0];
    EXPECT_EQ(value["refAngle"], Json::Value(worldjson::HexFromFloat(0.3f)));
}

/// Joints whose world list is: gear, motor (named, colliding), prismatic, motor, revolute.
struct GearWorld : JointWorld
{
    GearWorld()
    {
        // Box2D puts a new joint at the head of the world's list, so the joints are created in the
        // reverse of the order given above. The gear has to come after the revolute and the
        // prismatic joint in any case, as it refers to both.
        b2RevoluteJointDef revoluteDef;
        revoluteDef.Initialize(ground, a, a->GetPosition());
        revolute = world.CreateJoint(&revoluteDef);
        b2MotorJointDef motorDef;
        motorDef.Initialize(a, b);
        world.CreateJoint(&motorDef);
        b2PrismaticJointDef prismaticDef;
        prismaticDef.Initialize(ground, b, b->GetPosition(), b2Vec2(1.0f, 0.0f));
        prismatic = world.CreateJoint(&prismaticDef);
        // The same definition is used again; the first motor joint was created before this flag
        // was set and stays without it.
        motorDef.collideConnected = true;
        namedMotor = world.CreateJoint(&motorDef);
        gear = writer_support::CreateGear(world, revolute, prismatic, 1.0f);
    }

    b2Joint* revolute;
    b2Joint* prismatic;
    b2Joint* namedMotor;
    b2Joint* gear;
};

TEST(JointWriter, MotorJointsAreWrittenAsTheMotorKindInTheirPlaces)
{
    GearWorld w;
    ASSERT_EQ(w.world.GetJointList(), w.gear);
    WorldJsonSerializer serializer(false);
    serializer.AssignName(w.namedMotor, "drive");
    Json::Value value;
    std::string output;
    {
        CoutCapture capture;
        value = serializer.WorldToValue(&w.world);
        output = capture.Text();
    }
    EXPECT_EQ(output, "");

    const Json::Value& joints = value["joint"];
    ASSERT_EQ(joints.size(), 5u);
    EXPECT_EQ(joints[0].getMemberNames(),
              (Json::Value::Members{"angularOffset", "bodyA", "bodyB", "collideConnected",
                                    "correctionFactor", "linearOffset", "maxForce", "maxTorque",
                                    "name", "type"}));
    // With the gear moved to the end, the array is: named motor 0, prismatic 1, motor 2, revolute
    // 3, gear 4.
    EXPECT_EQ(joints[0]["type"], Json::Value("motor"));
    EXPECT_EQ(joints[0]["name"], Json::Value("drive"));
    // An integer 1 here, while 0.3 is hex in the same mode. The equality of jsoncpp also compares
    // types, so a real 1.0 would fail.
    EXPECT_EQ(joints[0]["maxForce"], Json::Value(1)); // b2MotorJointDef's defaults
    EXPECT_EQ(joints[0]["correctionFactor"], Json::Value(worldjson::HexFromFloat(0.3f)));
    EXPECT_EQ(joints[1]["type"], Json::Value("prismatic"));
    EXPECT_EQ(joints[2]["type"], Json::Value("motor"));
    EXPECT_EQ(joints[2]["bodyA"], Json::Value(serializer.WrittenIndex(w.a)));
    EXPECT_EQ(joints[2]["bodyB"], Json::Value(serializer.WrittenIndex(w.b)));
    EXPECT_EQ(joints[3]["type"], Json::Value("revolute"));
}

TEST(JointWriter, GearJointComesAfterItsJointsAndRefersToTheirPlaces)
{
    GearWorld w;
    for (const bool numericFloats : {false, true})
    {
        WorldJsonSerializer serializer(numericFloats);
        CoutCapture quiet;
        const Json::Value joints = serializer.WorldToValue(&w.world)["joint"];
        ASSERT_EQ(joints.size(), 5u);
        const Json::Value& gear = joints[4];
        EXPECT_EQ(gear.getMemberNames(),
                  (Json::Value::Members{"bodyA", "bodyB", "joint1", "joint2", "ratio", "type"}));
        EXPECT_EQ(gear["type"], Json::Value("gear"));
        // Places in the written array, not in the world's list, where the revolute is at 4 and the
        // prismatic at 2.
        EXPECT_EQ(gear["joint1"], Json::Value(3));
        EXPECT_EQ(gear["joint2"], Json::Value(1));
        EXPECT_EQ(serializer.WrittenIndex(w.gear), 4);
        // The ratio is a real number even in hex mode and even when whole, unlike the motor's
        // maxForce above.
        EXPECT_EQ(gear["ratio"].type(), Json::realValue);
        EXPECT_EQ(gear["ratio"].asDouble(), 1.0);
        EXPECT_NE(StyledText(gear).find("\"ratio\" : 1.0,"), std::string::npos);
    }
}

TEST(JointWriter, InfiniteGearRatioIsTheHexStringInBothModes)
{
    GearWorld w;
    b2Joint* infinite = writer_support::CreateGear(w.world, w.revolute, w.prismatic,
                                                   std::numeric_limits<float>::infinity());
    for (const bool numericFloats : {false, true})
    {
        WorldJsonSerializer serializer(numericFloats);
        CoutCapture quiet;
        serializer.WorldToValue(&w.world);
        // 7F800000 is the bit pattern of positive infinity in a 32-bit float. JSON has no number
        // for it, so the string is expected in numeric mode too.
        EXPECT_EQ(serializer.JointToValue(infinite)["ratio"], Json::Value("7F800000"));
    }
    // Removed before w goes, so the destructor's text check runs on the five joints GearWorld
    // made.
    w.world.DestroyJoint(infinite);
}

TEST(JointWriter, JointsOutsideAWholeWorldWriteIndexZeroAndIndexNothing)
{
    GearWorld w;
    WorldJsonSerializer serializer(true);
    // No world was written with this serializer, so there are no indices to refer to and each
    // reference falls back to 0. That is also the index of a real first body or joint, so a joint
    // written this way cannot be used to find its bodies.
    const Json::Value gear = serializer.JointToValue(w.gear);
    EXPECT_EQ(gear["bodyA"], Json::Value(0));
    EXPECT_EQ(gear["bodyB"], Json::Value(0));
    EXPECT_EQ(gear["joint1"], Json::Value(0));
    EXPECT_EQ(gear["joint2"], Json::Value(0));
    EXPECT_TRUE(serializer.WrittenBodyCount() == 0);
    EXPECT_TRUE(serializer.WrittenJointCount() == 0);
}

} // namespace
