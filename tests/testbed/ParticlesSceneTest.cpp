// The particles test's scene and the roles its constructor finds in it.

#include "ParticlesScene.h"
#include "FakeGl.h"
#include "ParticlesProbe.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Box2D puts a new body at the head of its list, so index 0 is the body created last. The tests
// below find bodies by this position, which ties their indices to the order in which the scene is
// built.
std::vector<b2Body*> BodiesNewestFirst(b2World* world)
{
    std::vector<b2Body*> bodies;
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext())
    {
        bodies.push_back(body);
    }
    return bodies;
}

// Fixtures are listed newest first as well, so a body's last table shape comes out at index 0.
std::vector<b2Fixture*> FixturesNewestFirst(b2Body* body)
{
    std::vector<b2Fixture*> fixtures;
    for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext())
    {
        fixtures.push_back(fixture);
    }
    return fixtures;
}

// GoogleTest makes a new fixture object for each test, so every TEST_F here starts with its own
// freshly built world and may change it freely.
class ParticlesScene : public ::testing::Test
{
protected:
    // Runs after the member below has been constructed, so drawing recorded before the test body
    // starts is dropped.
    void SetUp() override { fakegl::Reset(); }

    ParticlesProbe m_test;
};

TEST_F(ParticlesScene, HoldsSixBodiesTwoJointsAndTheGroundFixtureCounts)
{
    b2World* world = m_test.World();
    EXPECT_EQ(world->GetBodyCount(), 6);
    EXPECT_EQ(world->GetJointCount(), 2);
    EXPECT_EQ(world->GetGravity(), b2Vec2(0.0f, -10.0f));

    // Newest first: rear wheel, car, front wheel, outer ground, middle ground, anchor body.
    const std::vector<b2Body*> bodies = BodiesNewestFirst(world);
    // An assertion that stops the test, because the fixed indices that follow would read past the
    // end of a shorter list.
    ASSERT_EQ(bodies.size(), 6u);
    EXPECT_EQ(FixturesNewestFirst(bodies[3]).size(), 24u);
    EXPECT_EQ(FixturesNewestFirst(bodies[4]).size(), 27u);
    EXPECT_EQ(bodies[3]->GetType(), b2_staticBody);
    EXPECT_EQ(bodies[4]->GetType(), b2_staticBody);
    // The anchor body is static too but has no fixtures, so it adds nothing to the 24 + 27 = 51
    // ground fixtures.
    EXPECT_TRUE(FixturesNewestFirst(bodies[5]).empty());
}

TEST_F(ParticlesScene, CarAndWheelsWeighWhatTheirShapesAndDensitiesGive)
{
    ASSERT_NE(m_test.m_carBody, nullptr);
    // The car's mass has to stay above 3 kg, the limit by which it is told from other bodies; the
    // wheels stay well below that but above the 0.4 kg of a heavy body.
    EXPECT_NEAR(m_test.m_carBody->GetMass(), 3.4025f, 1e-4f);
    // A wheel is a disc of radius 0.4: pi * 0.16 * 1.5 gives 0.75398 for the front one, and
    // density 1 gives 0.50265 for the rear.
    EXPECT_NEAR(m_test.m_frontWheelJoint->GetBodyB()->GetMass(), 0.7539822f, 1e-5f);
    EXPECT_NEAR(m_test.m_rearWheelJoint->GetBodyB()->GetMass(), 0.5026548f, 1e-5f);
    EXPECT_EQ(m_test.m_carFixture, m_test.m_carBody->GetFixtureList());
    EXPECT_EQ(m_test.m_carFixture->GetFriction(), 0.5f);
    // 0xFFFD leaves out bit 0x0002, the particles' category, so particles pass through the car.
    EXPECT_EQ(m_test.m_carFixture->GetFilterData().maskBits, 0xFFFD);
}

TEST_F(ParticlesScene, StartsWithNothingHeldAndEmptySetsAndPool)
{
    EXPECT_EQ(m_test.m_groundFixtures.size(), 51u);
    EXPECT_EQ(m_test.m_wheelFixtures.size(), 2u);
    // No step has run yet, so no contact can have been sorted; the four sets are compared with
    // empty ones in a single check.
    EXPECT_TRUE(SetsOf(m_test) == ContactSets());
    EXPECT_TRUE(m_test.m_particles.empty());
    EXPECT_EQ(m_test.m_nextParticle, 0);
    EXPECT_EQ(m_test.m_controlState, 0);
    EXPECT_EQ(m_test.m_fourWheelDrive, 0);
}

TEST_F(ParticlesScene, GroundFixturesAreOuterGroundThenMiddleGroundEachNewestFirst)
{
    const std::vector<b2Body*> bodies = BodiesNewestFirst(m_test.World());
    std::vector<b2Fixture*> expected = FixturesNewestFirst(bodies[3]);
    const std::vector<b2Fixture*> middle = FixturesNewestFirst(bodies[4]);
    // Outer ground first because its body is newer. The whole vector is compared, so order matters
    // here and not just membership.
    expected.insert(expected.end(), middle.begin(), middle.end());
    EXPECT_EQ(m_test.m_groundFixtures, expected);

    // The ends of the list also tell the two grounds apart by friction: 0.8 is high for the outer
    // ground, 0.25 low for the middle one.
    EXPECT_EQ(m_test.m_groundFixtures.front()->GetFriction(), 0.8f);
    EXPECT_EQ(m_test.m_groundFixtures.back()->GetFriction(), 0.25f);
    // The first is the outer ground's last triangle, the last the middle ground's first polygon.
    const auto* first = static_cast<const b2PolygonShape*>(m_test.m_groundFixtures[0]->GetShape());
    const auto* last = static_cast<const b2PolygonShape*>(m_test.m_groundFixtures[50]->GetShape());
    EXPECT_EQ(first->m_vertices[0], b2Vec2(98.8455f, 20.5f));
    EXPECT_EQ(last->m_vertices[3], b2Vec2(-0.5177555f, 14.367212f));
}

// Box2D builds a polygon from its convex hull, which may start at another vertex or drop some.
// Comparing index by index with the table shows that the table's order already is the one the hull
// yields.
TEST_F(ParticlesScene, EveryPolygonKeepsItsVertexOrderThroughTheHull)
{
    const std::vector<b2Body*> newestFirst = BodiesNewestFirst(m_test.World());
    int32 polygons = 0;
    for (int32 i = 0; i < k_sceneBodyCount; ++i)
    {
        const SceneBody& row = k_sceneBodies[i];
        // Table rows run in creation order and the list runs backwards, so row 0 is found at the
        // highest scene index. With five rows that is index 4, the middle ground; the anchor body
        // at index 5 is not visited.
        b2Body* body = newestFirst[k_sceneBodyCount - 1 - i];
        const std::vector<b2Fixture*> fixtures = FixturesNewestFirst(body);
        ASSERT_EQ(static_cast<int32>(fixtures.size()), row.shapeCount);
        for (int32 j = 0; j < row.shapeCount; ++j)
        {
            const SceneShape& shape = row.shapes[j];
            const b2Fixture* fixture = fixtures[row.shapeCount - 1 - j];
            // A vertex count of zero marks a circle in the table, so there are no vertices to
            // compare.
            if (shape.vertexCount == 0)
            {
                ASSERT_EQ(fixture->GetType(), b2Shape::e_circle);
                EXPECT_EQ(fixture->GetShape()->m_radius, 0.4f);
                continue;
            }
            ASSERT_EQ(fixture->GetType(), b2Shape::e_polygon) << "body " << i << " fixture " << j;
            const auto* polygon = static_cast<const b2PolygonShape*>(fixture->GetShape());
            // Checked before the loop, since a hull with fewer vertices would leave the later
            // indices without meaning.
            ASSERT_EQ(polygon->m_count, shape.vertexCount) << "body " << i << " fixture " << j;
            for (int32 k = 0; k < shape.vertexCount; ++k)
            {
                EXPECT_EQ(polygon->m_vertices[k], shape.vertices[k])
                    << "body " << i << " fixture " << j << " vertex " << k;
            }
            EXPECT_EQ(polygon->m_radius, b2_polygonRadius);
            ++polygons;
        }
    }
    // 27 middle and 24 outer ground shapes plus the car body. The total guards against a loop that
    // passes by comparing too little.
    EXPECT_EQ(polygons, 52);
}

TEST_F(ParticlesScene, FrontWheelJointHoldsTheHeavierWheelAtTheLargerX)
{
    b2WheelJoint* front = m_test.m_frontWheelJoint;
    b2WheelJoint* rear = m_test.m_rearWheelJoint;
    ASSERT_NE(front, nullptr);
    ASSERT_NE(rear, nullptr);
    // Both x values are negative, so the larger one, -51.58, is the front. The density of 1.5
    // confirms independently that the heavier wheel hangs there.
    EXPECT_EQ(front->GetBodyB()->GetPosition().x, -51.578648f);
    EXPECT_EQ(rear->GetBodyB()->GetPosition().x, -53.579792f);
    EXPECT_EQ(front->GetBodyB()->GetFixtureList()->GetDensity(), 1.5f);
    EXPECT_EQ(front->GetLocalAnchorA(), b2Vec2(1.0f, -0.6f));
    EXPECT_EQ(rear->GetLocalAnchorA(), b2Vec2(-0.9999982f, -0.65f));
    EXPECT_EQ(front->GetBodyA(), m_test.m_carBody);
    EXPECT_EQ(rear->GetBodyA(), m_test.m_carBody);
    // The front wheel must come first, although the joint list yields the rear joint first.
    const std::vector<b2Fixture*> wheels = {front->GetBodyB()->GetFixtureList(),
                                            rear->GetBodyB()->GetFixtureList()};
    EXPECT_EQ(m_test.m_wheelFixtures, wheels);
    // Box2D lists the joints newest first, so the scan saw the rear joint first.
    EXPECT_EQ(m_test.World()->GetJointList(), rear);
}

TEST_F(ParticlesScene, WheelJointsStartWithMotorsHeldAtZeroAndTheirSprings)
{
    for (b2WheelJoint* joint : {m_test.m_frontWheelJoint, m_test.m_rearWheelJoint})
    {
        EXPECT_TRUE(joint->IsMotorEnabled());
        // An enabled motor with target speed 0 acts as a brake: it resists turning with up to the
        // maximum torque of 20.
        EXPECT_EQ(joint->GetMotorSpeed(), 0.0f);
        EXPECT_EQ(joint->GetMaxMotorTorque(), 20.0f);
        EXPECT_FALSE(joint->GetCollideConnected());
        const compat::Spring spring = compat::GetWheelSpring(joint);
        EXPECT_EQ(spring.frequencyHz, 3.8f);
        EXPECT_EQ(spring.dampingRatio, 0.7f);
    }
}

// The other order of the joint list: the front joint re-created last comes first in the list.
TEST(ParticlesSceneRoles, FrontWheelJointFoundWhateverOrderTheJointListYields)
{
    // Rebuilds the front joint after the scene is complete, which moves it to the head of the
    // list. Spring and motor values are left at their defaults, as the role search is all this
    // test looks at.
    const auto frontJointNewest = [](b2World* world)
    {
        BuildParticlesScene(world);
        // The rear joint was created last and heads the list, so the next one is the front joint,
        // which is row 0 of the joint table.
        b2Joint* front = world->GetJointList()->GetNext();
        const SceneWheelJoint& row = k_sceneJoints[0];
        b2WheelJointDef def;
        // Both bodies must be read before DestroyJoint, after which the old joint may no longer be
        // touched.
        def.bodyA = front->GetBodyA();
        def.bodyB = front->GetBodyB();
        def.localAnchorA = row.localAnchorA;
        def.localAnchorB = row.localAnchorB;
        def.localAxisA = row.localAxisA;
        world->DestroyJoint(front);
        world->CreateJoint(&def);
    };
    ParticlesProbe test(frontJointNewest);
    ASSERT_NE(test.m_frontWheelJoint, nullptr);
    ASSERT_NE(test.m_rearWheelJoint, nullptr);
    // Confirms that the order really was reversed; otherwise the checks after it would repeat the
    // ordinary case.
    EXPECT_EQ(test.World()->GetJointList(), test.m_frontWheelJoint);
    EXPECT_EQ(test.m_frontWheelJoint->GetBodyB()->GetPosition().x, -51.578648f);
    EXPECT_EQ(test.m_wheelFixtures[0]->GetDensity(), 1.5f);
}

TEST_F(ParticlesScene, FirstStepStartsFromTheTableVelocitiesAndMovesTheCar)
{
    b2Body* car = m_test.m_carBody;
    b2Body* front = m_test.m_frontWheelJoint->GetBodyB();
    b2Body* rear = m_test.m_rearWheelJoint->GetBodyB();
    // Box2D keeps the velocity of the centre of mass; the table gives the body origin's.
    const b2Vec2 carOrigin = car->GetLinearVelocityFromLocalPoint(b2Vec2(0.0f, 0.0f));
    // The stored centre velocity is converted back to the origin here, which costs some rounding,
    // hence a tolerance where the wheels are compared exactly.
    EXPECT_NEAR(carOrigin.x, 0.18594174f, 1e-6f);
    EXPECT_NEAR(carOrigin.y, 0.4062659f, 1e-6f);
    EXPECT_EQ(car->GetAngularVelocity(), -0.104570836f);
    EXPECT_EQ(front->GetLinearVelocity(), b2Vec2(0.0437046f, 0.0f));
    EXPECT_EQ(front->GetAngularVelocity(), -0.10997757f);
    EXPECT_EQ(rear->GetLinearVelocity(), b2Vec2(0.03949823f, 0.0f));
    EXPECT_EQ(rear->GetAngularVelocity(), -0.09887694f);
    // Angles are kept as the table gives them and not reduced to one turn: 10.187813 is more than
    // two pi.
    EXPECT_EQ(car->GetAngle(), 6.247134f);
    EXPECT_EQ(front->GetAngle(), 10.187813f);
    EXPECT_EQ(rear->GetAngle(), 6.526381f);
    for (b2Body* body : {car, front, rear})
    {
        EXPECT_TRUE(body->IsAwake());
    }

    const b2Vec2 before = car->GetPosition();
    Settings settings;
    m_test.Step(&settings);
    EXPECT_NE(car->GetPosition(), before);
    EXPECT_TRUE(car->IsAwake());
}

// A scene without the car or without both wheel joints leaves those roles null; the step runs
// everything that does not need them.
TEST(ParticlesSceneRoles, StepSkipsWhatNeedsAMissingCarOrWheelJoint)
{
    const auto groundAndBox = [](b2World* world)
    {
        AddStaticBox(world, 0.0f, -1.0f, 20.0f, 1.0f, 0.8f);
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.5f);
        AddDynamic(world, 0.0f, 0.5f, box, 1.0f, 0.9f);
    };
    const auto carWithOneWheel = [](b2World* world)
    {
        BuildParticlesScene(world);
        // The list head is the rear joint, so the car keeps its front one.
        world->DestroyJoint(world->GetJointList());
    };

    struct Case
    {
        const char* name;
        vantrel_PhysicsDrivenParticles::SceneBuilder build;
        bool hasCar;
        bool hasFrontJoint;
    };
    const Case cases[] = {
        {"no car, no joints", groundAndBox, false, false},
        {"car with one wheel joint", carWithOneWheel, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticlesProbe test(c.build);
        EXPECT_EQ(test.m_carBody != nullptr, c.hasCar);
        EXPECT_EQ(test.m_carFixture != nullptr, c.hasCar);
        EXPECT_EQ(test.m_frontWheelJoint != nullptr, c.hasFrontJoint);
        EXPECT_EQ(test.m_rearWheelJoint, nullptr);
        // Holds in the second case too: the front joint is found, yet no wheel fixture is recorded
        // while its partner is missing.
        EXPECT_TRUE(test.m_wheelFixtures.empty());

        Settings settings;
        const b2Vec2 view = settings.viewCenter;
        // A step follows each key press and earlier keys stay down, so the controls are run in
        // growing combinations while some roles are null. Reaching the end without a crash is part
        // of what is tested.
        for (unsigned char key : {'a', 's', 'd', '4'})
        {
            test.KeyPressed(key);
            test.Step(&settings);
        }
        test.KeyReleased('a');
        test.KeyReleased('s');
        test.KeyReleased('d');
        test.Step(&settings);
        if (c.hasFrontJoint)
        {
            // Without its partner the remaining joint's motor is left as the scene made it.
            EXPECT_TRUE(test.m_frontWheelJoint->IsMotorEnabled());
            EXPECT_EQ(test.m_frontWheelJoint->GetMotorSpeed(), 0.0f);
        }
        // With no car there is nothing for the view to follow, so its centre must be unchanged
        // after all the steps.
        if (!c.hasCar)
        {
            EXPECT_EQ(settings.viewCenter, view);
        }
    }
}

} // namespace
