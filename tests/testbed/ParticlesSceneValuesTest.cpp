// The particles test's world as built, checked value by value against the scene as it was
// designed: the tables below are written out here independently of the scene's source tables,
// so a wrong constant there fails here.

#include "ParticlesProbe.h"

#include "Box2DCompat.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

/// One fixture's shape in its body's frame: `vertexCount` polygon vertices in creation order,
/// or a circle of radius 0.4 centred on the body origin when vertexCount is 0.
struct ExpectedShape
{
    // Selects the check as well as the length: 0 sends the fixture test down its circle branch,
    // and 3 to 6 makes it compare that many polygon vertices.
    int vertexCount;
    // Six is the largest piece in the tables. Shorter rows leave the rest zero-initialised, and
    // the test stops at vertexCount, so those zeros are not compared with anything.
    b2Vec2 vertices[6];
};

/// One body and its fixtures, in creation order. Every fixture of a body shares friction,
/// density and mask bits; restitution 0, category 0x0001, group 0, not a sensor.
struct ExpectedBody
{
    // Text for failure messages only; bodies are matched by their index, not by this name.
    const char* role;
    b2BodyType type;
    b2Vec2 position;       ///< m
    float angle;           ///< rad
    b2Vec2 linearVelocity; ///< m/s, of the body origin
    float angularVelocity; ///< rad/s
    // Has to equal the length of the array behind `shapes`, because the pointer carries no size.
    // The fixture test compares this number with the world's before it indexes `shapes`.
    int fixtureCount;
    float friction;
    float density; ///< kg/m²
    // Fixtures of category 0x0001 pass both masks used below: 0xFFFF accepts all sixteen
    // categories, 0xFFFD all but 0x0002.
    uint16 maskBits;
    const ExpectedShape* shapes; ///< fixtureCount entries
};

/// One wheel joint; bodies are creation indices.
struct ExpectedJoint
{
    // Index into k_bodies, which is also the index into the vector from
    // SceneBodiesInCreationOrder; the anchor body is not counted.
    int bodyA;
    int bodyB;
    bool collideConnected;
    b2Vec2 localAnchorA;
    b2Vec2 localAnchorB;
    b2Vec2 localAxisA;
    bool enableMotor;
    float maxMotorTorque; ///< N·m
    float motorSpeed;     ///< rad/s
    float frequencyHz;
    float dampingRatio;
};

// The middle stretch of ground as 27 convex pieces. Box2D stores a polygon's hull
// counter-clockwise from its rightmost vertex, taking the lower one on a tie, so a row has to be
// written in that order to match: the first piece starts at x = 5.81, and the piece with two
// vertices at x = 59.32 starts at y = 14.37.
const ExpectedShape k_middleGround[] = {
    {4,
     {{5.8115044f, 20.472961f},
      {4.032586f, 20.500832f},
      {-0.5177555f, 20.500872f},
      {-0.5177555f, 14.367212f}}},
    {3, {{5.8115044f, 20.472961f}, {4.832535f, 20.580408f}, {4.032586f, 20.500832f}}},
    {4,
     {{6.635273f, 20.496838f},
      {6.0025253f, 20.56847f},
      {5.8115044f, 20.472961f},
      {-0.5177555f, 14.367212f}}},
    {4,
     {{9.166271f, 20.413267f},
      {7.900772f, 20.65204f},
      {6.635273f, 20.496838f},
      {-0.5177555f, 14.367212f}}},
    {4,
     {{11.565941f, 20.472961f},
      {10.324322f, 20.544592f},
      {9.166271f, 20.413267f},
      {-0.5177555f, 14.367212f}}},
    {4,
     {{12.592667f, 20.4849f},
      {11.82859f, 20.520716f},
      {11.565941f, 20.472961f},
      {-0.5177555f, 14.367212f}}},
    {6,
     {{31.690739f, 14.366979f},
      {16.322857f, 20.481104f},
      {15.212734f, 20.686682f},
      {14.013367f, 20.616224f},
      {12.592667f, 20.4849f},
      {-0.5177555f, 14.367212f}}},
    {4,
     {{31.690739f, 14.366979f},
      {18.42215f, 20.435667f},
      {17.076885f, 20.516718f},
      {16.322857f, 20.481104f}}},
    {4,
     {{31.690739f, 14.366979f},
      {20.145744f, 20.495102f},
      {19.591026f, 20.574348f},
      {18.42215f, 20.435667f}}},
    {5,
     {{31.690739f, 14.366979f},
      {25.732582f, 20.73284f},
      {24.702385f, 20.772463f},
      {22.027836f, 20.772463f},
      {20.145744f, 20.495102f}}},
    {3, {{22.027836f, 20.772463f}, {21.215569f, 20.911142f}, {20.145744f, 20.495102f}}},
    {3, {{24.702385f, 20.772463f}, {23.275959f, 20.970577f}, {22.027836f, 20.772463f}}},
    {6,
     {{31.690739f, 14.366979f},
      {30.249603f, 20.772463f},
      {29.199593f, 20.930954f},
      {28.367512f, 20.970577f},
      {27.317497f, 20.89133f},
      {25.732582f, 20.73284f}}},
    {3, {{27.317497f, 20.89133f}, {26.465607f, 21.069635f}, {25.732582f, 20.73284f}}},
    {6,
     {{35.024166f, 20.59416f},
      {33.71661f, 20.831898f},
      {32.76566f, 20.871521f},
      {31.18074f, 20.930954f},
      {30.249603f, 20.772463f},
      {31.690739f, 14.366979f}}},
    {3, {{32.76566f, 20.871521f}, {31.814709f, 21.049824f}, {31.18074f, 20.930954f}}},
    {3, {{35.024166f, 20.59416f}, {34.27133f, 20.950766f}, {33.71661f, 20.831898f}}},
    {5,
     {{59.319435f, 14.366777f},
      {37.13806f, 20.661814f},
      {35.717567f, 20.812086f},
      {35.024166f, 20.59416f},
      {31.690739f, 14.366979f}}},
    {4,
     {{59.319435f, 14.366777f},
      {40.504562f, 20.661814f},
      {38.901466f, 20.886248f},
      {37.13806f, 20.661814f}}},
    {5,
     {{59.319435f, 14.366777f},
      {48.29561f, 20.565628f},
      {45.73065f, 20.758f},
      {43.678688f, 20.725937f},
      {40.504562f, 20.661814f}}},
    {3, {{43.678688f, 20.725937f}, {42.10766f, 20.886248f}, {40.504562f, 20.661814f}}},
    {3, {{48.29561f, 20.565628f}, {46.788696f, 20.918308f}, {45.73065f, 20.758f}}},
    {6,
     {{59.319435f, 14.366777f},
      {56.27903f, 20.469442f},
      {53.297264f, 20.693876f},
      {51.79036f, 20.725937f},
      {50.764374f, 20.725937f},
      {48.29561f, 20.565628f}}},
    {3, {{50.764374f, 20.725937f}, {49.51396f, 20.822123f}, {48.29561f, 20.565628f}}},
    {3, {{56.27903f, 20.469442f}, {54.227066f, 20.886248f}, {53.297264f, 20.693876f}}},
    {4,
     {{59.319435f, 14.366777f},
      {59.319435f, 20.500437f},
      {58.330994f, 20.565628f},
      {56.27903f, 20.469442f}}},
    {3, {{58.330994f, 20.565628f}, {57.240883f, 20.725937f}, {56.27903f, 20.469442f}}},
};

const ExpectedShape k_outerGround[] = {
    {4,
     {{-4.865343f, 20.5f},
      {-57.751644f, 20.5f},
      {-58.65258f, 14.366341f},
      {-6.320858f, 14.366341f}}},
    {4,
     {{-57.751644f, 20.5f},
      {-57.751644f, 28.49147f},
      {-58.65258f, 28.49147f},
      {-58.65258f, 14.366341f}}},
    {4,
     {{-4.865343f, 20.5f},
      {-5.4393177f, 20.738659f},
      {-7.352566f, 20.738659f},
      {-7.981205f, 20.5f}}},
    {4,
     {{11.340784f, 14.366341f}, {8.904533f, 20.5f}, {-4.865343f, 20.5f}, {-6.320858f, 14.366341f}}},
    {5,
     {{11.349863f, 20.57275f},
      {10.985622f, 20.838547f},
      {9.597748f, 20.838547f},
      {8.904533f, 20.5f},
      {11.340784f, 14.366341f}}},
    {5,
     {{13.595825f, 20.5f},
      {12.918732f, 20.838547f},
      {11.758402f, 20.838547f},
      {11.349863f, 20.57275f},
      {11.340784f, 14.366341f}}},
    {4,
     {{26.301413f, 14.365469f},
      {26.301413f, 20.499128f},
      {13.595825f, 20.5f},
      {11.340784f, 14.366341f}}},
    {3, {{101.09146f, 20.57275f}, {100.68292f, 20.838547f}, {99.52259f, 20.838547f}}},
    {3, {{101.09146f, 20.57275f}, {99.52259f, 20.838547f}, {98.8455f, 20.5f}}},
    {3, {{102.843575f, 20.838547f}, {101.455696f, 20.838547f}, {101.09146f, 20.57275f}}},
    {3, {{103.53679f, 20.5f}, {102.843575f, 20.838547f}, {101.09146f, 20.57275f}}},
    {3, {{119.79389f, 20.738659f}, {117.88064f, 20.738659f}, {117.30666f, 20.5f}}},
    {3, {{127.05445f, 28.49147f}, {126.15351f, 28.49147f}, {126.15351f, 20.5f}}},
    {3, {{127.05445f, 14.366341f}, {127.05445f, 28.49147f}, {126.15351f, 20.5f}}},
    {3, {{127.05445f, 14.366341f}, {126.15351f, 20.5f}, {120.42252f, 20.5f}}},
    {3, {{127.05445f, 14.366341f}, {120.42252f, 20.5f}, {118.762184f, 14.366341f}}},
    {3, {{120.42252f, 20.5f}, {119.79389f, 20.738659f}, {118.762184f, 14.366341f}}},
    {3, {{119.79389f, 20.738659f}, {117.30666f, 20.5f}, {118.762184f, 14.366341f}}},
    {3, {{118.762184f, 14.366341f}, {117.30666f, 20.5f}, {103.53679f, 20.5f}}},
    {3, {{118.762184f, 14.366341f}, {103.53679f, 20.5f}, {101.10054f, 14.366341f}}},
    {3, {{103.53679f, 20.5f}, {101.09146f, 20.57275f}, {101.10054f, 14.366341f}}},
    {3, {{101.10054f, 14.366341f}, {101.09146f, 20.57275f}, {98.8455f, 20.5f}}},
    {3, {{101.10054f, 14.366341f}, {98.8455f, 20.5f}, {86.1386f, 14.365032f}}},
    {3, {{98.8455f, 20.5f}, {86.1386f, 20.498692f}, {86.1386f, 14.365032f}}},
};

// A count of 0 marks a circle; its radius and centre are not in the row but are literals in the
// fixture test.
const ExpectedShape k_frontWheel[] = {{0, {}}};
const ExpectedShape k_carBody[] = {
    {6,
     {{1.5f, -0.5f}, {1.5f, 0.0f}, {0.0f, 0.9f}, {-1.15f, 0.9f}, {-1.5f, 0.2f}, {-1.5f, -0.5f}}}};
const ExpectedShape k_rearWheel[] = {{0, {}}};

// The order of the rows is part of the expectation: row i is compared with the i-th body created
// after the anchor, and k_joints refers to the rows by index (2 front wheel, 3 car body, 4 rear
// wheel). Inserting or moving a row means renumbering the joints.
const ExpectedBody k_bodies[] = {
    {"middle ground",
     b2_staticBody,
     {26.78408f, -20.580944f},
     0.0f,
     {0.0f, 0.0f},
     0.0f,
     27,
     0.25f,
     1.0f,
     0xFFFF,
     k_middleGround},
    {"outer ground with the two end walls",
     b2_staticBody,
     {-0.035087585f, -20.579199f},
     0.0f,
     {0.0f, 0.0f},
     0.0f,
     24,
     0.8f,
     1.0f,
     0xFFFF,
     k_outerGround},
    {"front wheel",
     b2_dynamicBody,
     {-51.578648f, 0.3655048f},
     10.187813f,
     {0.0437046f, 0.0f},
     -0.10997757f,
     1,
     0.9f,
     1.5f,
     0xFFFD,
     k_frontWheel},
    {"car body",
     b2_dynamicBody,
     {-52.560413f, 0.8890351f},
     6.247134f,
     {0.18594174f, 0.4062659f},
     -0.104570836f,
     1,
     0.5f,
     1.0f,
     0xFFFD,
     k_carBody},
    {"rear wheel",
     b2_dynamicBody,
     {-53.579792f, 0.3696106f},
     6.526381f,
     {0.03949823f, 0.0f},
     -0.09887694f,
     1,
     0.9f,
     1.0f,
     0xFFFD,
     k_rearWheel},
};

// The car body is body A in both rows, so the axis (0, 1) is fixed in the car's frame and the
// wheel travels along the car's own vertical. Anchor B is the wheel's centre. An enabled motor
// with speed 0 holds the wheel against turning relative to the car with up to 20 N·m.
const ExpectedJoint k_joints[] = {
    {3, 2, false, {1.0f, -0.6f}, {0.0f, 0.0f}, {0.0f, 1.0f}, true, 20.0f, 0.0f, 3.8f, 0.7f},
    {3, 4, false, {-0.9999982f, -0.65f}, {0.0f, 0.0f}, {0.0f, 1.0f}, true, 20.0f, 0.0f, 3.8f, 0.7f},
};

/// The world's bodies in creation order (Box2D lists them newest first), without the test's
/// fixture-less anchor body, which was created before the scene.
std::vector<b2Body*> SceneBodiesInCreationOrder(b2World* world)
{
    // Needs a world with at least one body, since the first element is erased unconditionally. The
    // pointers belong to the world and are good only while it and the bodies exist.
    std::vector<b2Body*> bodies;
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext())
    {
        // Inserting at the front undoes the newest-first order: the list C, B, A becomes C, then B
        // C, then A B C.
        bodies.insert(bodies.begin(), body);
    }
    // After the reversal the oldest body is at the front, and that is the anchor. Six bodies in
    // the world thus leave five, with the middle ground at index 0.
    bodies.erase(bodies.begin());
    return bodies;
}

// A body also lists its newest fixture first, so the same front insertion makes fixture j line up
// with shapes[j]. Nothing is dropped here.
std::vector<b2Fixture*> FixturesInCreationOrder(b2Body* body)
{
    std::vector<b2Fixture*> fixtures;
    for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext())
    {
        fixtures.insert(fixtures.begin(), fixture);
    }
    return fixtures;
}

// GoogleTest constructs this class anew for each test, so every test gets its own world. None of
// them steps it, which is why most values can be compared exactly.
class SceneAsDesigned : public ::testing::Test
{
protected:
    // Owns the world that the tests' body, fixture and joint pointers lead into.
    ParticlesProbe m_test;
};

TEST_F(SceneAsDesigned, GravityAndCounts)
{
    b2World* world = m_test.World();
    EXPECT_EQ(world->GetGravity(), b2Vec2(0.0f, -10.0f));
    // The added 1 is the anchor body, which has no row: 1 + 5 = 6 bodies.
    EXPECT_EQ(world->GetBodyCount(), 1 + static_cast<int>(std::size(k_bodies)));
    EXPECT_EQ(world->GetJointCount(), static_cast<int>(std::size(k_joints)));
}

TEST_F(SceneAsDesigned, BodiesHaveTheirPlacesVelocitiesAndDefaults)
{
    const std::vector<b2Body*> bodies = SceneBodiesInCreationOrder(m_test.World());
    // Fatal on purpose: with a different count, the loop would index past k_bodies or pair bodies
    // with the wrong rows.
    ASSERT_EQ(bodies.size(), std::size(k_bodies));
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        const ExpectedBody& row = k_bodies[i];
        b2Body* body = bodies[i];
        SCOPED_TRACE(row.role);
        EXPECT_EQ(body->GetType(), row.type);
        EXPECT_EQ(body->GetPosition(), row.position);
        // Box2D does not wrap angles, so the front wheel's 10.187813 rad, more than one full turn,
        // has to match as it stands; the equivalent 3.904628 would fail.
        EXPECT_EQ(body->GetAngle(), row.angle);
        // Box2D keeps the velocity of the centre of mass; the design gives the origin's.
        const b2Vec2 origin = body->GetLinearVelocityFromLocalPoint(b2Vec2(0.0f, 0.0f));
        // The origin's velocity is worked out from the centre's velocity, the angular velocity and
        // the offset between the two points. That arithmetic rounds, hence a tolerance here where
        // the neighbouring checks are exact.
        EXPECT_NEAR(origin.x, row.linearVelocity.x, 1e-6f);
        EXPECT_NEAR(origin.y, row.linearVelocity.y, 1e-6f);
        EXPECT_EQ(body->GetAngularVelocity(), row.angularVelocity);
        EXPECT_EQ(body->GetLinearDamping(), 0.0f);
        EXPECT_EQ(body->GetAngularDamping(), 0.0f);
        EXPECT_EQ(body->GetGravityScale(), 1.0f);
        EXPECT_TRUE(body->IsSleepingAllowed());
        // Box2D never marks a static body awake.
        EXPECT_EQ(body->IsAwake(), row.type != b2_staticBody);
        EXPECT_FALSE(body->IsFixedRotation());
        EXPECT_FALSE(body->IsBullet());
        EXPECT_TRUE(body->IsEnabled());
        EXPECT_EQ(body->GetUserData().pointer, 0u);
    }
}

// Walks bodies and fixtures in step with k_bodies and each row's `shapes`. A failed ASSERT ends
// the whole test, so later fixtures go unreported until the first such mismatch is resolved.
TEST_F(SceneAsDesigned, FixturesHaveTheirShapesMaterialsAndFilters)
{
    const std::vector<b2Body*> bodies = SceneBodiesInCreationOrder(m_test.World());
    ASSERT_EQ(bodies.size(), std::size(k_bodies));
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        const ExpectedBody& row = k_bodies[i];
        const std::vector<b2Fixture*> fixtures = FixturesInCreationOrder(bodies[i]);
        // Guards row.shapes[j] below, and has to come before the loop that runs to fixtureCount.
        ASSERT_EQ(static_cast<int>(fixtures.size()), row.fixtureCount) << row.role;
        for (int j = 0; j < row.fixtureCount; ++j)
        {
            // Fixtures and vertices are numbered from 1 in the messages, so "fixture 1" is
            // shapes[0].
            SCOPED_TRACE(::testing::Message() << row.role << ", fixture " << j + 1);
            b2Fixture* fixture = fixtures[j];
            EXPECT_EQ(fixture->GetFriction(), row.friction);
            EXPECT_EQ(fixture->GetDensity(), row.density);
            EXPECT_EQ(fixture->GetRestitution(), 0.0f);
            EXPECT_FALSE(fixture->IsSensor());
            EXPECT_EQ(fixture->GetFilterData().categoryBits, 0x0001);
            EXPECT_EQ(fixture->GetFilterData().maskBits, row.maskBits);
            EXPECT_EQ(fixture->GetFilterData().groupIndex, 0);
            EXPECT_EQ(fixture->GetUserData().pointer, 0u);

            const ExpectedShape& shape = row.shapes[j];
            if (shape.vertexCount == 0)
            {
                // The type is asserted before the static_cast, which does no check of its own; a
                // polygon read as a circle would be undefined behaviour.
                ASSERT_EQ(fixture->GetType(), b2Shape::e_circle);
                const auto* circle = static_cast<const b2CircleShape*>(fixture->GetShape());
                EXPECT_EQ(circle->m_radius, 0.4f);
                EXPECT_EQ(circle->m_p, b2Vec2(0.0f, 0.0f));
                continue;
            }
            ASSERT_EQ(fixture->GetType(), b2Shape::e_polygon);
            const auto* polygon = static_cast<const b2PolygonShape*>(fixture->GetShape());
            // A polygon's radius is the thin skin Box2D puts around it, not a size from the
            // design, so it is compared with the library's constant.
            EXPECT_EQ(polygon->m_radius, b2_polygonRadius);
            // Box2D builds a hull from the points it is given and may merge close points or drop
            // ones that are not corners, so the stored count can be lower than the number
            // supplied. Asserting it first keeps the vertex loop within the stored polygon.
            ASSERT_EQ(polygon->m_count, shape.vertexCount);
            for (int k = 0; k < shape.vertexCount; ++k)
            {
                EXPECT_EQ(polygon->m_vertices[k], shape.vertices[k]) << "vertex " << k + 1;
            }
        }
    }
}

TEST_F(SceneAsDesigned, WheelJointsHaveTheirBodiesAnchorsAxesMotorsAndSprings)
{
    b2World* world = m_test.World();
    const std::vector<b2Body*> bodies = SceneBodiesInCreationOrder(world);
    ASSERT_EQ(bodies.size(), std::size(k_bodies));
    std::vector<b2Joint*> joints;
    for (b2Joint* joint = world->GetJointList(); joint; joint = joint->GetNext())
    {
        // The world lists joints newest first too; front insertion restores the order of k_joints.
        joints.insert(joints.begin(), joint);
    }
    ASSERT_EQ(joints.size(), std::size(k_joints));
    for (size_t i = 0; i < joints.size(); ++i)
    {
        SCOPED_TRACE(::testing::Message() << "joint " << i);
        const ExpectedJoint& row = k_joints[i];
        ASSERT_EQ(joints[i]->GetType(), e_wheelJoint);
        auto* joint = static_cast<b2WheelJoint*>(joints[i]);
        // Compares addresses, so the joint must hold these very bodies: for joint 0 bodies[3] as A
        // and bodies[2] as B. Swapped bodies fail even if the anchors were swapped with them.
        EXPECT_EQ(joint->GetBodyA(), bodies[row.bodyA]);
        EXPECT_EQ(joint->GetBodyB(), bodies[row.bodyB]);
        EXPECT_EQ(joint->GetCollideConnected(), row.collideConnected);
        EXPECT_EQ(joint->GetLocalAnchorA(), row.localAnchorA);
        EXPECT_EQ(joint->GetLocalAnchorB(), row.localAnchorB);
        EXPECT_EQ(joint->GetLocalAxisA(), row.localAxisA);
        EXPECT_EQ(joint->IsMotorEnabled(), row.enableMotor);
        EXPECT_EQ(joint->GetMaxMotorTorque(), row.maxMotorTorque);
        EXPECT_EQ(joint->GetMotorSpeed(), row.motorSpeed);
        const compat::Spring spring = compat::GetWheelSpring(joint);
        // EXPECT_FLOAT_EQ allows four units in the last place, which leaves room for rounding in
        // spring values that are converted rather than read back as they were set.
        EXPECT_FLOAT_EQ(spring.frequencyHz, row.frequencyHz);
        EXPECT_FLOAT_EQ(spring.dampingRatio, row.dampingRatio);
        EXPECT_EQ(joint->GetUserData().pointer, 0u);
    }
}

} // namespace
