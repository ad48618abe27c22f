// Springs given by frequency and damping ratio stay the joint's settings when masses change, and
// what the library remembers of a world freed without compat::DeleteWorld passes to no other.

#include "Box2DCompat.h"
#include "WorldJsonSerializer.h"
#include "WriterSupport.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>
#include <new>
#include <string>

namespace
{

using writer_support::CoutCapture;

/// A wheel, a soft distance and a mouse joint on a 1 kg box and a wheel.
const char* const k_springs = R"({"gravity": 0, "body": [
    {"type": 0},
    {"type": 2, "position": {"x": 0, "y": 2}, "massData-mass": 1, "massData-I": 0.2,
     "fixture": [{"density": 1, "polygon": {"vertices": {"x": [-0.5, 0.5, 0.5, -0.5], "y": [-0.5, -0.5, 0.5, 0.5]}}}]},
    {"type": 2, "position": {"x": 1, "y": 1}, "massData-mass": 0.5, "massData-I": 0.05,
     "fixture": [{"density": 1, "circle": {"radius": 0.4}}]}],
  "joint": [
    {"type": "wheel", "bodyA": 1, "bodyB": 2, "anchorA": {"x": 1, "y": -1}, "anchorB": 0,
     "localAxisA": {"x": 0, "y": 1}, "springFrequency": 4, "springDampingRatio": 0.7},
    {"type": "distance", "bodyA": 0, "bodyB": 1, "anchorA": {"x": 0, "y": 5}, "anchorB": 0,
     "length": 3, "frequency": 2, "dampingRatio": 0.3},
    {"type": "mouse", "bodyA": 0, "bodyB": 1, "target": {"x": 0, "y": 3}, "anchorB": {"x": 0, "y": 2},
     "maxForce": 100, "frequency": 5, "dampingRatio": 0.9}]})";

// Typed views of the three joints in k_springs. The pointers are borrowed: the world owns the
// joints, so a Springs must not be used once its world is gone.
struct Springs
{
    b2WheelJoint* wheel;
    b2DistanceJoint* distance;
    b2MouseJoint* mouse;
};

// Picks the joints by their place in the document, wheel, distance, then mouse. The casts are
// unchecked, so a change to the order in k_springs has to be made here too; at() throws when fewer
// joints were read.
Springs SpringsOf(const WorldJsonSerializer& serializer)
{
    return {static_cast<b2WheelJoint*>(serializer.ReadJoints().at(0)),
            static_cast<b2DistanceJoint*>(serializer.ReadJoints().at(1)),
            static_cast<b2MouseJoint*>(serializer.ReadJoints().at(2))};
}

/// The spring members of the written joints, as numbers.
std::string WrittenSprings(WorldJsonSerializer& writer, b2World* world)
{
    Json::Value document;
    EXPECT_TRUE(Json::Reader().parse(writer.WorldToString(world), document));
    std::string text;
    for (const Json::Value& joint : document["joint"])
    {
        // The wheel joint has its own pair of keys while the distance and mouse joints share the
        // other pair, so the text tells those two apart by joint order alone. A key that is absent
        // adds nothing, and a lost setting therefore shows as shorter text.
        for (const char* key :
             {"springFrequency", "springDampingRatio", "frequency", "dampingRatio"})
        {
            if (joint.isMember(key))
            {
                text += std::string(key) + " " + std::to_string(joint[key].asFloat()) + "; ";
            }
        }
    }
    return text;
}

// std::to_string prints six decimals, which hides float rounding: 0.7f comes out as 0.700000. That
// is why whole texts can be compared for equality.
const std::string k_readSprings = "springFrequency 4.000000; springDampingRatio 0.700000; "
                                  "frequency 2.000000; dampingRatio 0.300000; "
                                  "frequency 5.000000; dampingRatio 0.900000; ";

/// Doubles the density of the box's fixture, as the inspector or a program does.
void DoubleTheBoxsMass(b2Body* box)
{
    // SetDensity alone leaves the body's mass as it was; ResetMassData works it out again. The box
    // covers 1 square metre, so its mass goes from 1 kg to 2 kg.
    box->GetFixtureList()->SetDensity(2.0f);
    box->ResetMassData();
}

TEST(SpringSettings, SurviveAMassChangeAndRetuneTheStiffnessOnRefresh)
{
    WorldJsonSerializer serializer(true);
    // k_readSprings lists the joints in document order, whereas Box2D puts each new joint at the
    // head of its list.
    serializer.m_keepOrder = true;
    CoutCapture quiet;
    std::unique_ptr<b2World, compat::WorldDeleter> world(serializer.StringToWorld(k_springs));
    ASSERT_NE(world, nullptr);
    const Springs s = SpringsOf(serializer);
    const float wheelStiffness = s.wheel->GetStiffness();
    const float distanceStiffness = s.distance->GetStiffness();
    const float mouseStiffness = s.mouse->GetStiffness();
    EXPECT_EQ(WrittenSprings(serializer, world.get()), k_readSprings);

    b2Body* box = serializer.ReadBodies().at(1);
    DoubleTheBoxsMass(box);
    // The masses have changed but the stiffnesses have not. A writer that worked the frequency
    // back from stiffness and mass would give other numbers here, so equal text shows that the
    // settings themselves are kept.
    EXPECT_EQ(WrittenSprings(serializer, world.get()), k_readSprings) << "before a refresh";

    compat::RefreshSprings(world.get());
    EXPECT_EQ(WrittenSprings(serializer, world.get()), k_readSprings) << "after a refresh";
    const double boxMass = box->GetMass();
    // The mouse joint's stiffness depends on its second body, the box. At 5 Hz it is mass * (2 *
    // pi * 5)^2, about 987 for 1 kg and 1974 for 2 kg.
    EXPECT_EQ(s.mouse->GetStiffness(), compat::StiffnessFrom(boxMass, {5.0f, 0.9f}).stiffness);
    EXPECT_GT(s.mouse->GetStiffness(), mouseStiffness);
    EXPECT_GT(s.distance->GetStiffness(), distanceStiffness);
    EXPECT_GT(s.wheel->GetStiffness(), wheelStiffness);
    EXPECT_EQ(compat::GetWheelSpring(s.wheel).frequencyHz, 4.0f);

    // A stiffness set through Box2D alone is what the joint has: its spring is what that gives.
    s.mouse->SetStiffness(mouseStiffness);
    // Frequency goes with the square root of stiffness over mass. The old stiffness meant 5 Hz at
    // 1 kg, so at 2 kg it means 5 / 1.414, about 3.54 Hz.
    EXPECT_NEAR(compat::GetMouseSpring(s.mouse).frequencyHz, 5.0f / std::sqrt(2.0f), 1e-4f);
}

TEST(SpringSettings, RefreshOfABodyRetunesOnlyItsJoints)
{
    WorldJsonSerializer serializer(true);
    CoutCapture quiet;
    std::unique_ptr<b2World, compat::WorldDeleter> world(serializer.StringToWorld(k_springs));
    ASSERT_NE(world, nullptr);
    const Springs s = SpringsOf(serializer);
    // The wheel is a body of the wheel joint alone; the distance joint links bodies 0 and 1 and so
    // must keep its stiffness.
    b2Body* wheel = serializer.ReadBodies().at(2);
    const float distanceStiffness = s.distance->GetStiffness();
    const float wheelStiffness = s.wheel->GetStiffness();
    wheel->GetFixtureList()->SetDensity(3.0f);
    // This replaces the 0.5 kg given in the document by 3 * pi * 0.4^2, about 1.51 kg, enough to
    // move the stiffness clearly.
    wheel->ResetMassData();
    compat::RefreshSprings(wheel);
    EXPECT_NE(s.wheel->GetStiffness(), wheelStiffness);
    EXPECT_EQ(s.distance->GetStiffness(), distanceStiffness);
}

TEST(StaleMemory, AWorldFreedWithoutForgettingPassesNothingToTheNextAtItsAddress)
{
    WorldJsonSerializer serializer(true);
    CoutCapture quiet;
    // Held as a raw pointer because the world is destroyed in place below, which an owning pointer
    // would repeat.
    b2World* world = serializer.StringToWorld(k_springs);
    ASSERT_NE(world, nullptr);
    const b2Joint* readWheel = serializer.ReadJoints().at(0);
    // With nothing remembered there would be nothing stale to pass on, and the rest would prove
    // nothing.
    ASSERT_GT(compat::RememberedCount(world), 0u);

    // Freed as plain `delete` frees it, and a world built by hand in its place: the same world
    // address, and the same addresses for its bodies and joints.
    world->~b2World();
    // The destructor call did not give back the world's own memory, so this address is certain to
    // be the same. Those of bodies and joints depend on the allocator, hence the same kinds of
    // objects made in the same order as in k_springs.
    b2World* built = new (world) b2World(b2Vec2(0.0f, 0.0f));
    b2BodyDef groundDef;
    b2Body* ground = built->CreateBody(&groundDef);
    b2BodyDef boxDef;
    boxDef.type = b2_dynamicBody;
    boxDef.position.Set(0.0f, 2.0f);
    b2Body* box = built->CreateBody(&boxDef);
    b2PolygonShape square;
    square.SetAsBox(0.5f, 0.5f);
    box->CreateFixture(&square, 1.0f);
    b2BodyDef wheelDef = boxDef;
    wheelDef.position.Set(1.0f, 1.0f);
    b2Body* wheelBody = built->CreateBody(&wheelDef);
    b2CircleShape circle;
    circle.m_radius = 0.4f;
    wheelBody->CreateFixture(&circle, 1.0f);
    b2WheelJointDef def;
    def.Initialize(box, wheelBody, wheelBody->GetPosition(), b2Vec2(0.0f, 1.0f));
    // Chosen to differ from the 4 Hz and 0.7 of the joint read earlier, so that a remembered value
    // would show in the text.
    compat::SetWheelSpring(def, {3.0f, 0.5f});
    const b2Joint* builtWheel = built->CreateJoint(&def);
    (void)ground;
    // readWheel dangles by now and is only compared, not followed. Without the same address the
    // case cannot arise, so the test is skipped and not failed; the world is freed first because
    // GTEST_SKIP returns.
    if (builtWheel != readWheel)
    {
        compat::DeleteWorld(built);
        GTEST_SKIP() << "the new joint did not get the old one's address";
    }
    Json::Value document;
    ASSERT_TRUE(Json::Reader().parse(serializer.WorldToString(built), document));
    EXPECT_FLOAT_EQ(document["joint"][0]["springFrequency"].asFloat(), 3.0f);
    EXPECT_FLOAT_EQ(document["joint"][0]["springDampingRatio"].asFloat(), 0.5f);
    compat::DeleteWorld(built);
}

} // namespace
