/*
 * Checks the compat layer over Box2D 2.4 from both ends: a value is put in through a compat setter
 * and must come out of the matching getter unchanged, or the physics must behave as the value
 * says. Spring tests turn a frequency and damping ratio into stiffness and damping for a given
 * mass and back again; the joint tests do the same through a joint definition and the live joint
 * made from it. Conversions that name a world can leave entries remembered for that world, which
 * one test clears before it counts them. Drawing is checked by recording the primitives that reach
 * a b2Draw.
 */
#include "Box2DCompat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace
{

// Comparing bit patterns is stricter than comparing floats, which would accept -0.0 for 0.0. For
// non-negative finite floats the patterns also count upwards one by one, so the difference of two
// of them is the number of float steps between the values.
uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

/// A world with one static anchor body and dynamic bodies made on demand.
class CompatWorld : public ::testing::Test
{
protected:
    CompatWorld() : world(b2Vec2(0.0f, -10.0f))
    {
        // A default b2BodyDef is static and sits at the origin without rotation, so local anchors
        // on this body are also world coordinates.
        b2BodyDef def;
        ground = world.CreateBody(&def);
    }

    // The side is twice halfSize, so the mass is (2 * halfSize)^2 * density: 0.5 at density 1
    // gives mass 1 and a rotational inertia of 1/6 about the centre. The world owns the body that
    // is returned.
    b2Body* Box(b2Vec2 position, float halfSize, float density, b2BodyType type = b2_dynamicBody)
    {
        b2BodyDef def;
        def.type = type;
        def.position = position;
        b2Body* body = world.CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(halfSize, halfSize);
        body->CreateFixture(&box, density);
        return body;
    }

    // Owns the bodies and joints the tests make, including ground, so pointers to them end with
    // the fixture.
    b2World world;
    b2Body* ground;
};

TEST(SpringConversion, RoundTripsFrequencyAndRatioBitForBit)
{
    // Zero is left out on purpose: without a frequency there is no spring, and the ratio could not
    // be read back.
    const float frequencies[] = {0.1f, 1.0f,  2.0f,  3.8f,     4.0f,   5.0f,
                                 7.3f, 30.0f, 60.0f, 123.456f, 1000.0f};
    const float ratios[] = {0.0f, 0.05f, 0.1f, 0.5f, 0.7f, 1.0f, 1.3f, 2.0f, 10.0f};
    const double masses[] = {0.0031415926, 0.25, 0.5, 0.75, 1.0, 3.4, 17.0, 1234.5, 1.0e6};
    const b2World world(b2Vec2(0.0f, 0.0f));
    // Counts 9 masses * 11 frequencies * 9 ratios = 891 combinations; the check at the end fails
    // if an emptied table makes the loops run zero times.
    int checked = 0;
    for (double m : masses)
    {
        for (float f : frequencies)
        {
            for (float z : ratios)
            {
                const compat::StiffnessDamping sd = compat::StiffnessFrom(m, {f, z}, &world);
                const compat::Spring back = compat::SpringFrom(m, sd, &world);
                ASSERT_EQ(Bits(back.frequencyHz), Bits(f)) << "m=" << m << " f=" << f << " z=" << z;
                ASSERT_EQ(Bits(back.dampingRatio), Bits(z))
                    << "m=" << m << " f=" << f << " z=" << z;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 0);
}

TEST(SpringConversion, RoundTripsArbitrarySpringsBitForBit)
{
    // Values off any round grid, over many decades of mass: some of them have no float pair
    // (k, c) that reads back exactly, and must still come back as they were asked for in the
    // world that asked, and within a float step in another one.
    const b2World world(b2Vec2(0.0f, 0.0f));
    // Never asked for a conversion, so reading through it shows what the float pair alone yields,
    // without help from memory.
    const b2World other(b2Vec2(0.0f, 0.0f));
    // Worlds on the stack can take the address of an earlier test's world, which nothing read.
    compat::ForgetWorld(&world);
    compat::ForgetWorld(&other);
    int remembered = 0;
    // A fixed seed makes the same 20000 springs on each run, so a failure can be repeated.
    uint32_t state = 12345u;
    const auto next = [&state]
    {
        // A linear congruential step; the unsigned product wraps modulo 2^32, which is well
        // defined. The low bits of such a generator repeat quickly, so the next line drops eight
        // of them and keeps 24, giving at most 1 - 2^-24.
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24); // [0, 1)
    };
    for (int i = 0; i < 20000; ++i)
    {
        // The exponent runs from -3 to 6, which spreads the masses evenly over nine decades
        // instead of crowding them near the top. Each draw has its own statement, so the order of
        // the calls to next is fixed.
        const double m = std::pow(10.0, -3.0 + 9.0 * next());
        const float f = static_cast<float>(0.01 + 200.0 * next());
        const float z = static_cast<float>(5.0 * next());
        const compat::StiffnessDamping sd = compat::StiffnessFrom(m, {f, z}, &world);
        const compat::Spring back = compat::SpringFrom(m, sd, &world);
        ASSERT_EQ(Bits(back.frequencyHz), Bits(f)) << "m=" << m << " f=" << f << " z=" << z;
        ASSERT_EQ(Bits(back.dampingRatio), Bits(z)) << "m=" << m << " f=" << f << " z=" << z;
        const compat::Spring elsewhere = compat::SpringFrom(m, sd, &other);
        // Widened to int64_t before subtracting, because an unsigned difference would wrap when
        // the value read back is one step too low.
        EXPECT_LE(std::abs(int64_t(Bits(elsewhere.frequencyHz)) - int64_t(Bits(f))), 1);
        EXPECT_LE(std::abs(int64_t(Bits(elsewhere.dampingRatio)) - int64_t(Bits(z))), 1);
        // Adds one when the pair alone does not give the spring back exactly. The asking world has
        // just returned it bit for bit, so there it must have been remembered.
        remembered +=
            Bits(elsewhere.frequencyHz) != Bits(f) || Bits(elsewhere.dampingRatio) != Bits(z);
    }
    // Only the world that asked remembers, and it forgets when told to.
    EXPECT_GT(remembered, 0);
    EXPECT_EQ(compat::RememberedCount(&other), 0u);
    // A lower bound only: the asking world may hold more entries than the springs seen to differ.
    EXPECT_GE(compat::RememberedCount(&world), size_t(remembered));
    compat::ForgetWorld(&world);
    EXPECT_EQ(compat::RememberedCount(&world), 0u);
}

TEST(SpringConversion, StaysCloseToTheTextbookFormula)
{
    // With omega = 2 * pi * 3, about 18.85, the stiffness m * omega^2 is about 710.6 and the
    // damping 2 * m * ratio * omega about 37.7. The tolerance is relative, one part in 100000, far
    // wider than a float step.
    const double m = 2.0;
    const compat::StiffnessDamping sd = compat::StiffnessFrom(m, {3.0f, 0.5f});
    const double omega = 2.0 * M_PI * 3.0;
    EXPECT_NEAR(sd.stiffness, m * omega * omega, 1e-5 * m * omega * omega);
    EXPECT_NEAR(sd.damping, 2.0 * m * 0.5 * omega, 1e-5 * 2.0 * m * 0.5 * omega);
}

TEST(SpringConversion, NoSpringWithoutFrequencyOrMass)
{
    const compat::StiffnessDamping noFrequency = compat::StiffnessFrom(1.0, {0.0f, 0.7f});
    EXPECT_EQ(noFrequency.stiffness, 0.0f);
    EXPECT_EQ(noFrequency.damping, 0.0f);
    const compat::StiffnessDamping noMass = compat::StiffnessFrom(0.0, {4.0f, 0.7f});
    EXPECT_EQ(noMass.stiffness, 0.0f);
    // Damping 3 without stiffness: the ratio is damping / (2 * m * omega), which has no value at
    // omega 0, so both numbers must read as 0 rather than infinity or NaN.
    const compat::Spring back = compat::SpringFrom(1.0, {0.0f, 3.0f});
    EXPECT_EQ(back.frequencyHz, 0.0f);
    EXPECT_EQ(back.dampingRatio, 0.0f);
}

TEST_F(CompatWorld, WheelSpringReadsBackFromTheJoint)
{
    b2Body* car = Box(b2Vec2(0.0f, 2.0f), 1.0f, 1.0f);
    b2BodyDef wheelDef;
    wheelDef.type = b2_dynamicBody;
    wheelDef.position.Set(1.0f, 1.4f);
    b2Body* wheel = world.CreateBody(&wheelDef);
    b2CircleShape circle;
    circle.m_radius = 0.4f;
    wheel->CreateFixture(&circle, 1.5f);

    b2WheelJointDef def;
    def.bodyA = car;
    def.bodyB = wheel;
    // The car's centre (0, 2) plus this anchor is (1, 1.4), the wheel's centre, so the joint
    // starts without an offset.
    def.localAnchorA.Set(1.0f, -0.6f);
    // Three times unit length: used as it stands it would scale the inverse mass along the axis by
    // nine, and the frequency would not read back as 3.8.
    def.localAxisA.Set(0.0f, 3.0f); // not normalised: the joint normalises it
    // Comes after the bodies, anchor and axis, because the stiffness depends on the mass they give
    // along the axis.
    compat::SetWheelSpring(def, {3.8f, 0.7f});
    b2WheelJoint* joint = static_cast<b2WheelJoint*>(world.CreateJoint(&def));
    const compat::Spring spring = compat::GetWheelSpring(joint);
    EXPECT_EQ(spring.frequencyHz, 3.8f);
    EXPECT_EQ(spring.dampingRatio, 0.7f);

    // The same round trip on a joint that already exists, replacing the spring it was created
    // with.
    compat::SetWheelSpring(joint, {2.0f, 0.25f});
    EXPECT_EQ(compat::GetWheelSpring(joint).frequencyHz, 2.0f);
    EXPECT_EQ(compat::GetWheelSpring(joint).dampingRatio, 0.25f);
}

TEST_F(CompatWorld, WheelSpringMassMatchesTheTwoBodyFormula)
{
    b2Body* a = Box(b2Vec2(0.0f, 0.0f), 0.5f, 1.0f);  // mass 1, I about centre 1/6
    b2Body* b = Box(b2Vec2(0.0f, -1.0f), 0.5f, 2.0f); // mass 2
    const double iA = 1.0 / (1.0 / 6.0);
    const double iB = 1.0 / (2.0 / 6.0);
    const double sA = 1.0; // cross((1, 0), (0, 1))
    const double sB = 0.0;
    // In numbers 1 / (1 + 0.5 + 6 * 1 + 3 * 0) = 1 / 7.5, about 0.133. The anchor one unit off A's
    // centre lets A turn, and that term outweighs both masses.
    const double expected = 1.0 / (1.0 + 0.5 + iA * sA * sA + iB * sB * sB);
    const double m =
        compat::WheelSpringMass(a, b, b2Vec2(1.0f, 0.0f), b2Vec2(0.0f, 0.0f), b2Vec2(0.0f, 1.0f));
    EXPECT_NEAR(m, expected, 1e-6);

    // A static body A contributes nothing.
    const double m2 = compat::WheelSpringMass(ground, b, b2Vec2(1.0f, 0.0f), b2Vec2(0.0f, 0.0f),
                                              b2Vec2(0.0f, 1.0f));
    // The static body has zero inverse mass and inertia, and b is held at its centre, so b's own
    // mass of 2 is left.
    EXPECT_NEAR(m2, 2.0, 1e-6);
}

TEST_F(CompatWorld, WheelMotorCommandsWakeBothBodiesEvenWithoutAChange)
{
    b2Body* car = Box(b2Vec2(0.0f, 2.0f), 1.0f, 1.0f);
    b2Body* wheel = Box(b2Vec2(1.0f, 1.0f), 0.3f, 1.0f);
    b2WheelJointDef def;
    def.Initialize(car, wheel, wheel->GetPosition(), b2Vec2(0.0f, 1.0f));
    def.enableMotor = true;
    b2WheelJoint* joint = static_cast<b2WheelJoint*>(world.CreateJoint(&def));

    // Must run before each command under test, or the bodies would still be awake from the one
    // before and the checks would prove nothing. The world is not stepped, so only the command can
    // wake them.
    const auto sleep = [&]
    {
        car->SetAwake(false);
        wheel->SetAwake(false);
    };
    sleep();
    compat::EnableMotor(joint, true); // already enabled
    EXPECT_TRUE(car->IsAwake());
    EXPECT_TRUE(wheel->IsAwake());
    sleep();
    compat::SetMotorSpeed(joint, 0.0f); // already 0
    EXPECT_TRUE(car->IsAwake());
    EXPECT_TRUE(wheel->IsAwake());
    // Real changes must still reach the joint, besides the waking.
    compat::SetMotorSpeed(joint, 3.0f);
    EXPECT_EQ(joint->GetMotorSpeed(), 3.0f);
    compat::EnableMotor(joint, false);
    EXPECT_FALSE(joint->IsMotorEnabled());
}

TEST_F(CompatWorld, MouseJointPullsItsBodyToTheTarget)
{
    b2Body* body = Box(b2Vec2(0.0f, 5.0f), 0.5f, 1.0f);
    // Without gravity the joint alone moves the body, and it settles on the target instead of
    // hanging slightly below it.
    world.SetGravity(b2Vec2(0.0f, 0.0f));
    b2MouseJointDef def;
    def.bodyA = ground;
    def.bodyB = body;
    // Box2D takes the target at creation as the point where the joint grips the body. Starting at
    // the body's centre means the later SetTarget pulls on the centre and does not spin the box.
    def.target = body->GetPosition();
    def.maxForce = 1000.0f * body->GetMass();
    compat::SetMouseSpring(def, {5.0f, 0.7f});
    b2MouseJoint* joint = static_cast<b2MouseJoint*>(world.CreateJoint(&def));
    EXPECT_EQ(compat::GetMouseSpring(joint).frequencyHz, 5.0f);
    EXPECT_EQ(compat::GetMouseSpring(joint).dampingRatio, 0.7f);

    joint->SetTarget(b2Vec2(3.0f, 5.0f));
    // Three seconds, or 15 periods of a 5 Hz spring, which at damping ratio 0.7 is ample time to
    // settle.
    for (int i = 0; i < 180; ++i)
    {
        world.Step(1.0f / 60.0f, 8, 3);
    }
    EXPECT_NEAR(body->GetPosition().x, 3.0f, 0.05f);
    EXPECT_NEAR(body->GetPosition().y, 5.0f, 0.05f);
}

TEST_F(CompatWorld, RopeStopsAFallingBodyAtItsLength)
{
    b2Body* body = Box(b2Vec2(0.0f, 9.0f), 0.25f, 1.0f);
    b2DistanceJointDef def;
    def.bodyA = ground;
    def.bodyB = body;
    // The body starts one unit below this anchor, so a rope of length 4 is slack for three units
    // and should go taut with the body at y = 10 - 4 = 6.
    def.localAnchorA.Set(0.0f, 10.0f);
    def.collideConnected = true;
    compat::SetRope(def, 4.0f);
    b2DistanceJoint* joint = static_cast<b2DistanceJoint*>(world.CreateJoint(&def));
    EXPECT_EQ(compat::GetDistanceKind(joint), compat::DistanceKind::e_rope);

    // Starts above the body so that the first step replaces it. The lowest point shows an
    // overshoot when the rope goes taut, which the resting position after four seconds would hide.
    float lowest = 100.0f;
    for (int i = 0; i < 240; ++i)
    {
        world.Step(1.0f / 60.0f, 8, 3);
        lowest = std::min(lowest, body->GetPosition().y);
    }
    EXPECT_NEAR(body->GetPosition().y, 6.0f, 0.05f);
    EXPECT_GT(lowest, 6.0f - 0.1f);
}

TEST_F(CompatWorld, EachDistanceKindReadsBackAsItself)
{
    b2Body* a = Box(b2Vec2(0.0f, 0.0f), 0.5f, 1.0f);
    // Side 1 and density 3 make mass 3, so the pair's effective mass along the line of centres is
    // 1 / (1 + 1/3) = 0.75. Unequal masses catch a conversion that uses only one of the bodies.
    b2Body* b = Box(b2Vec2(3.0f, 0.0f), 0.5f, 3.0f);
    struct Case
    {
        const char* name;
        bool rope;
        compat::Spring spring;
        compat::DistanceKind kind;
    };
    const Case cases[] = {
        {"rigid", false, {0.0f, 0.0f}, compat::DistanceKind::e_rigid},
        {"soft", false, {4.0f, 0.5f}, compat::DistanceKind::e_soft},
        {"rope", true, {0.0f, 0.0f}, compat::DistanceKind::e_rope},
    };
    for (const Case& c : cases)
    {
        b2DistanceJointDef def;
        def.bodyA = a;
        def.bodyB = b;
        if (c.rope)
        {
            compat::SetRope(def, 3.0f);
        }
        else
        {
            compat::SetDistance(def, 3.0f, c.spring);
        }
        b2DistanceJoint* joint = static_cast<b2DistanceJoint*>(world.CreateJoint(&def));
        EXPECT_EQ(compat::GetDistanceKind(joint), c.kind) << c.name;
        const compat::Spring spring = compat::GetDistanceSpring(joint);
        EXPECT_EQ(spring.frequencyHz, c.spring.frequencyHz) << c.name;
        EXPECT_EQ(spring.dampingRatio, c.spring.dampingRatio) << c.name;
        // A rope keeps its length as the upper limit, while the other kinds keep it as the joint's
        // length.
        EXPECT_EQ(c.rope ? joint->GetMaxLength() : joint->GetLength(), 3.0f) << c.name;
        EXPECT_TRUE(std::isfinite(joint->GetMaxLength())) << c.name;
        // Removed before the next case so that the two bodies carry one joint at a time; the
        // pointer must not be used after this.
        world.DestroyJoint(joint);
    }
}

TEST_F(CompatWorld, SoftDistanceBetweenBodiesThatAreNotDynamicIsRigidWithItsLength)
{
    b2BodyDef def;
    def.type = b2_kinematicBody;
    def.position.Set(3.0f, 0.0f);
    b2Body* kinematic = world.CreateBody(&def);
    b2DistanceJointDef jointDef;
    jointDef.bodyA = ground;
    jointDef.bodyB = kinematic;
    // Neither a static nor a kinematic body has inverse mass, so there is no mass for a spring to
    // act on and the requested 4 Hz is dropped. The length must survive: 2.5 differs from the
    // actual distance of 3, so it can only come from this call.
    compat::SetDistance(jointDef, 2.5f, {4.0f, 0.5f});
    b2DistanceJoint* joint = static_cast<b2DistanceJoint*>(world.CreateJoint(&jointDef));
    EXPECT_EQ(compat::GetDistanceKind(joint), compat::DistanceKind::e_rigid);
    EXPECT_EQ(joint->GetLength(), 2.5f);
}

TEST(Chains, MissingGhostVerticesFoldBackAndReadBackAsMissing)
{
    const b2Vec2 points[] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {2.0f, 1.0f}, {3.0f, 1.0f}};
    const b2Vec2 before(-1.0f, -1.0f);
    const b2Vec2 after(4.0f, 2.0f);

    b2ChainShape none;
    compat::CreateChain(none, points, 4, nullptr, nullptr);
    EXPECT_FALSE(compat::HasPrevVertex(none));
    EXPECT_FALSE(compat::HasNextVertex(none));
    // The missing neighbour of the first vertex is the second vertex, and that of the last is the
    // one before it, points[4 - 2]. The ghost edge thus doubles back over the end edge.
    EXPECT_TRUE(none.m_prevVertex == points[1]);
    EXPECT_TRUE(none.m_nextVertex == points[2]);

    // A new shape for each case, because b2ChainShape asserts that it is still empty when a chain
    // is created.
    b2ChainShape both;
    compat::CreateChain(both, points, 4, &before, &after);
    EXPECT_TRUE(compat::HasPrevVertex(both));
    EXPECT_TRUE(compat::HasNextVertex(both));
    EXPECT_TRUE(both.m_prevVertex == before);
    EXPECT_TRUE(both.m_nextVertex == after);

    b2ChainShape onlyNext;
    // The shortest chain, with one edge: the folded previous vertex is points[1], the edge's other
    // end. The given next vertex (4, 2) is not points[0], the fold at that end.
    compat::CreateChain(onlyNext, points, 2, nullptr, &after);
    EXPECT_FALSE(compat::HasPrevVertex(onlyNext));
    EXPECT_TRUE(compat::HasNextVertex(onlyNext));
}

TEST(Edges, AreTwoSided)
{
    b2EdgeShape edge;
    compat::SetEdge(edge, b2Vec2(0.0f, 0.0f), b2Vec2(1.0f, 0.0f));
    EXPECT_FALSE(compat::IsOneSided(edge));
    b2EdgeShape oneSided;
    // The edge runs from the second point to the third; the outer two are ghost vertices.
    oneSided.SetOneSided(b2Vec2(-1, 0), b2Vec2(0, 0), b2Vec2(1, 0), b2Vec2(2, 0));
    EXPECT_TRUE(compat::IsOneSided(oneSided));
}

TEST(Bodies, ActiveIsEnabled)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    b2BodyDef def;
    compat::SetActive(def, false);
    b2Body* body = world.CreateBody(&def);
    EXPECT_FALSE(compat::IsActive(body));
    // Set through Box2D itself, so the getter must follow the body's own state and not a value
    // kept from the definition.
    body->SetEnabled(true);
    EXPECT_TRUE(compat::IsActive(body));
}

/// Records the primitives a b2Draw receives.
struct RecordingDraw : b2Draw
{
    // One entry per primitive in the order drawn, so a comparison checks kind, count and order
    // together.
    std::vector<std::string> calls;
    std::vector<b2Vec2> points;
    void DrawPolygon(const b2Vec2*, int32, const b2Color&) override { calls.push_back("polygon"); }
    void DrawSolidPolygon(const b2Vec2* v, int32 n, const b2Color&) override
    {
        calls.push_back("solidPolygon");
        // Replaces the earlier points, while the circle methods append theirs.
        points.assign(v, v + n);
    }
    void DrawCircle(const b2Vec2& c, float r, const b2Color&) override
    {
        // The radius goes into the text, so comparing calls also checks the size of the circle.
        calls.push_back("circle " + std::to_string(r));
        points.push_back(c);
    }
    void DrawSolidCircle(const b2Vec2& c, float, const b2Vec2& axis, const b2Color&) override
    {
        calls.push_back("solidCircle");
        points.push_back(c);
        points.push_back(axis);
    }
    // Keeps no end points, so after drawing a chain the points hold the circle centres alone.
    void DrawSegment(const b2Vec2&, const b2Vec2&, const b2Color&) override
    {
        calls.push_back("segment");
    }
    void DrawTransform(const b2Transform&) override { calls.push_back("transform"); }
    void DrawPoint(const b2Vec2&, float, const b2Color&) override { calls.push_back("point"); }
};

TEST(DrawShape, DrawsEachKindLikeTheWorld)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    b2BodyDef def;
    b2Body* body = world.CreateBody(&def);
    // A quarter turn about the origin and then a shift, which takes (x, y) to (1 - y, 2 + x). The
    // body itself stays at the origin, so the results also show that the transform passed in is
    // used, not the body's.
    const b2Transform xf(b2Vec2(1.0f, 2.0f), b2Rot(0.5f * b2_pi));
    const b2Color color(1.0f, 0.0f, 0.0f);

    b2CircleShape circle;
    circle.m_radius = 0.5f;
    circle.m_p.Set(1.0f, 0.0f);
    RecordingDraw d1;
    compat::DrawShape(d1, body->CreateFixture(&circle, 1.0f), xf, color);
    // Asserted rather than expected, so the test stops before it indexes points that were not
    // recorded.
    ASSERT_EQ(d1.calls, std::vector<std::string>{"solidCircle"});
    EXPECT_NEAR(d1.points[0].x, 1.0f, 1e-6f); // centre rotated by 90 degrees
    EXPECT_NEAR(d1.points[0].y, 3.0f, 1e-6f);
    EXPECT_NEAR(d1.points[1].x, 0.0f, 1e-6f); // the transform's x axis
    EXPECT_NEAR(d1.points[1].y, 1.0f, 1e-6f);

    b2EdgeShape edge;
    compat::SetEdge(edge, b2Vec2(0, 0), b2Vec2(1, 0));
    RecordingDraw d2;
    compat::DrawShape(d2, body->CreateFixture(&edge, 0.0f), xf, color);
    EXPECT_EQ(d2.calls, std::vector<std::string>{"segment"});

    const b2Vec2 points[] = {{0, 0}, {1, 0}, {2, 1}};
    b2ChainShape chain;
    compat::CreateChain(chain, points, 3, nullptr, nullptr);
    RecordingDraw d3;
    compat::DrawShape(d3, body->CreateFixture(&chain, 0.0f), xf, color);
    // Built with the same std::to_string as the recorder, so both sides round the radius alike.
    const std::string small = "circle " + std::to_string(0.05f);
    EXPECT_EQ(d3.calls, (std::vector<std::string>{"segment", small, "segment", small}));
    // Each small circle sits on the first vertex of its segment.
    ASSERT_EQ(d3.points.size(), 2u);
    EXPECT_NEAR(d3.points[0].x, 1.0f, 1e-6f); // (0, 0) turned a quarter about (1, 2)
    EXPECT_NEAR(d3.points[0].y, 2.0f, 1e-6f);
    EXPECT_NEAR(d3.points[1].x, 1.0f, 1e-6f); // (1, 0): (1, 3)
    EXPECT_NEAR(d3.points[1].y, 3.0f, 1e-6f);

    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    RecordingDraw d4;
    compat::DrawShape(d4, body->CreateFixture(&box, 1.0f), xf, color);
    ASSERT_EQ(d4.calls, std::vector<std::string>{"solidPolygon"});
    ASSERT_EQ(d4.points.size(), 4u);
    EXPECT_NEAR(d4.points[0].x, 1.0f + 0.5f, 1e-6f); // (-0.5, -0.5) turned a quarter: (0.5, -0.5)
    EXPECT_NEAR(d4.points[0].y, 2.0f - 0.5f, 1e-6f);
}

// The revision is left unchecked, so a change of that number alone does not fail the test.
TEST(Version, IsTheLibraryRecord)
{
    EXPECT_EQ(compat::Version().major, 2);
    EXPECT_EQ(compat::Version().minor, 4);
}

} // namespace
