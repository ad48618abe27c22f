/*
 * Feeds mouse presses, moves and releases, given directly as world points, to a test object and
 * checks the state they leave behind. A plain press may create a mouse joint on a body, moves
 * shift that joint's target, and a release destroys it. A shifted press starts an aim instead, and
 * the release turns it into a bomb. Joint, aim flag, bomb and last mouse position all live in the
 * probe, so the order of calls within a test matters. The later tests cover bodies destroyed while
 * held, non-finite input and the overlays drawn for both gestures.
 */
#include "Box2DCompat.h"
#include "TestProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{

// GoogleTest builds a new fixture object for every test, so no joint, bomb or aim carries over
// from one test to the next.
class PickingTest : public FakeGlTest
{
protected:
    /// The number of bomb-shaped bodies: dynamic circles of radius 0.3.
    int BombCount()
    {
        int count = 0;
        for (b2Body* b = test.m_world->GetBodyList(); b != nullptr; b = b->GetNext())
        {
            const b2Fixture* f = b->GetFixtureList();
            // The null test has to come first, since a body without fixtures has an empty list.
            // The whole condition is a bool, adding 1 or 0, and only the first fixture in the list
            // is looked at.
            count += f != nullptr && f->GetType() == b2Shape::e_circle &&
                     f->GetShape()->m_radius == 0.3f;
        }
        return count;
    }

    TestProbe test;
};

TEST_F(PickingTest, OnlyADynamicBodyContainingThePointIsPicked)
{
    // The box spans x from -1 to 1, so 1.01 misses its edge by 0.01. The static and kinematic
    // cases press the exact centre, which leaves the body type as the only reason to refuse.
    const struct
    {
        const char* name;
        b2BodyType type;
        b2Vec2 press;
        bool picked;
    } cases[] = {
        {"dynamic, inside", b2_dynamicBody, {0.5f, 10.5f}, true},
        {"dynamic, just outside", b2_dynamicBody, {1.01f, 10.0f}, false},
        {"static", b2_staticBody, {0.0f, 10.0f}, false},
        {"kinematic", b2_kinematicBody, {0.0f, 10.0f}, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets its own probe: the boxes share one position, and the joint count must
        // start from 0.
        TestProbe probe;
        probe.AddBox({0.0f, 10.0f}, 1.0f, c.type);
        probe.MouseDown(c.press);
        EXPECT_EQ(probe.m_mouseJoint != nullptr, c.picked);
        EXPECT_EQ(probe.m_world->GetJointCount(), c.picked ? 1 : 0);
        // The mouse position is recorded whether or not the press picked something.
        EXPECT_EQ(probe.m_mouseWorldPos, c.press);
    }
}

TEST_F(PickingTest, DynamicBodyIsPickedThroughAStaticBodyOverIt)
{
    b2Body* dynamic = test.AddBox({0.0f, 10.0f}, 1.0f);
    // The static box covers the dynamic one completely, so the search for a body must not end at
    // the first fixture that contains the point.
    test.AddBox({0.0f, 10.0f}, 2.0f, b2_staticBody);
    test.MouseDown({0.2f, 10.2f});
    ASSERT_NE(test.m_mouseJoint, nullptr);
    EXPECT_EQ(test.m_mouseJoint->GetBodyB(), dynamic);
}

TEST_F(PickingTest, MouseJointPullsWithAThousandTimesTheMassAndWakesTheBody)
{
    // Half-size 0.5 and density 2: mass 2 kg.
    b2Body* body = test.AddBox({3.0f, 4.0f}, 0.5f, b2_dynamicBody, 2.0f);
    // Put to sleep first, so that being awake at the end can only come from the press.
    body->SetAwake(false);
    const b2Vec2 p(3.1f, 4.2f);
    test.MouseDown(p);

    ASSERT_NE(test.m_mouseJoint, nullptr);
    b2MouseJoint* joint = test.m_mouseJoint;
    EXPECT_FLOAT_EQ(body->GetMass(), 2.0f);
    // 1000 x 2 kg = 2000.
    EXPECT_FLOAT_EQ(joint->GetMaxForce(), 2000.0f);
    EXPECT_EQ(joint->GetBodyA(), test.m_anchorBody);
    EXPECT_EQ(joint->GetBodyB(), body);
    EXPECT_FALSE(joint->GetCollideConnected());
    EXPECT_EQ(joint->GetTarget(), p);
    const compat::Spring spring = compat::GetMouseSpring(joint);
    EXPECT_FLOAT_EQ(spring.frequencyHz, 5.0f);
    EXPECT_FLOAT_EQ(spring.dampingRatio, 0.7f);
    EXPECT_TRUE(body->IsAwake());
}

TEST_F(PickingTest, DragFollowsTheMouseAndEndsAtTheRelease)
{
    b2Body* body = test.AddBox({0.0f, 10.0f}, 0.5f);
    test.MouseDown({0.0f, 10.0f});
    ASSERT_NE(test.m_mouseJoint, nullptr);

    test.MouseMove({5.0f, 12.0f});
    // The target jumps at once, before any step; the body only catches up as the steps below apply
    // the joint's force.
    EXPECT_EQ(test.m_mouseJoint->GetTarget(), b2Vec2(5.0f, 12.0f));
    EXPECT_EQ(test.m_mouseWorldPos, b2Vec2(5.0f, 12.0f));
    Settings settings = QuietSettings();
    for (int i = 0; i < 60; ++i)
    {
        test.Step(&settings);
    }
    // The body started at x = 0 and is pulled towards 5; the margin of 1 leaves room for the
    // spring's lag.
    EXPECT_GT(body->GetPosition().x, 4.0f);

    test.MouseUp({5.0f, 12.0f});
    EXPECT_EQ(test.m_mouseJoint, nullptr);
    EXPECT_EQ(test.m_world->GetJointCount(), 0);
}

TEST_F(PickingTest, PressesWhileDraggingNeitherPickAgainNorAim)
{
    test.AddBox({0.0f, 10.0f}, 0.5f);
    test.AddBox({5.0f, 10.0f}, 0.5f);
    test.MouseDown({0.0f, 10.0f});
    b2MouseJoint* joint = test.m_mouseJoint;

    // The second box lies under this press and would be picked if no drag were running.
    test.MouseDown({5.0f, 10.0f});
    test.MouseDownShift({5.0f, 10.0f});
    EXPECT_EQ(test.m_mouseJoint, joint);
    EXPECT_EQ(test.m_world->GetJointCount(), 1);
    EXPECT_FALSE(test.m_bombAiming);
    EXPECT_EQ(test.m_mouseWorldPos, b2Vec2(5.0f, 10.0f));
}

TEST_F(PickingTest, ShiftDragLaunchesABombFromTheAimStartAwayFromTheRelease)
{
    test.MouseDownShift({0.0f, 10.0f});
    EXPECT_TRUE(test.m_bombAiming);
    // Aiming creates no body; the bomb appears only at the release.
    EXPECT_EQ(test.m_bombBody, nullptr);
    test.MouseMove({1.0f, 9.0f});
    test.MouseUp({1.0f, 9.0f});

    EXPECT_FALSE(test.m_bombAiming);
    b2Body* bomb = test.m_bombBody;
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb->GetPosition(), b2Vec2(0.0f, 10.0f));
    // 30 times the aim start minus the release point: 30 x (0 - 1, 10 - 9) = (-30, 30).
    EXPECT_EQ(bomb->GetLinearVelocity(), b2Vec2(-30.0f, 30.0f));
    EXPECT_EQ(bomb->GetType(), b2_dynamicBody);
    // Box2D sweeps a bullet against other dynamic bodies too, so a fast bomb does not pass through
    // them between steps.
    EXPECT_TRUE(bomb->IsBullet());
    EXPECT_EQ(bomb->GetAngle(), 0.0f);
    const b2Fixture* fixture = bomb->GetFixtureList();
    ASSERT_NE(fixture, nullptr);
    EXPECT_EQ(fixture->GetNext(), nullptr);
    ASSERT_EQ(fixture->GetType(), b2Shape::e_circle);
    const b2CircleShape* circle = static_cast<const b2CircleShape*>(fixture->GetShape());
    EXPECT_EQ(circle->m_radius, 0.3f);
    EXPECT_EQ(circle->m_p, b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(fixture->GetDensity(), 20.0f);
    EXPECT_EQ(fixture->GetFriction(), 0.2f);
    EXPECT_EQ(fixture->GetRestitution(), 0.0f);
    EXPECT_FALSE(fixture->IsSensor());
    EXPECT_EQ(fixture->GetFilterData().categoryBits, 1);
    EXPECT_EQ(fixture->GetFilterData().maskBits, 0xFFFF);
}

TEST_F(PickingTest, ReleaseWithoutAimLaunchesNothingAndAZeroAimDropsTheBomb)
{
    test.MouseUp({1.0f, 1.0f});
    EXPECT_EQ(test.m_bombBody, nullptr);

    // A press and release at one point give 30 x (0, 0): the bomb is still created, but starts at
    // rest.
    test.MouseDownShift({2.0f, 3.0f});
    test.MouseUp({2.0f, 3.0f});
    ASSERT_NE(test.m_bombBody, nullptr);
    EXPECT_EQ(test.m_bombBody->GetPosition(), b2Vec2(2.0f, 3.0f));
    EXPECT_EQ(test.m_bombBody->GetLinearVelocity(), b2Vec2(0.0f, 0.0f));
}

TEST_F(PickingTest, SpaceBarBombFallsFromHeightThirtyTowardsTheAxis)
{
    const int seeds[] = {1, 2, 3, 99, 2024};
    for (int seed : seeds)
    {
        SCOPED_TRACE(seed);
        std::srand(seed);
        test.LaunchRandomBomb();
        ASSERT_NE(test.m_bombBody, nullptr);
        const b2Vec2 p = test.m_bombBody->GetPosition();
        EXPECT_EQ(p.y, 30.0f);
        EXPECT_GE(p.x, -15.0f);
        EXPECT_LE(p.x, 15.0f);
        const b2Vec2 v = test.m_bombBody->GetLinearVelocity();
        // The velocity is -5 times the position, which aims at the origin: from (10, 30) it is
        // (-50, -150).
        EXPECT_EQ(v.x, -5.0f * p.x);
        EXPECT_EQ(v.y, -150.0f);
        // Each launch replaces the previous bomb, so the count stays 1 across the seeds.
        EXPECT_EQ(BombCount(), 1);
    }
    EXPECT_EQ(test.BodyCount(), 2); // the anchor and the one bomb
}

TEST_F(PickingTest, ReplacingADraggedBombClearsTheMouseJoint)
{
    test.LaunchBomb({0.0f, 10.0f}, {0.0f, 0.0f});
    test.MouseDown({0.0f, 10.0f});
    ASSERT_NE(test.m_mouseJoint, nullptr);

    // Destroying the old bomb also destroys the joint attached to it, so the pointer must be
    // cleared or the move and release below would use a freed joint.
    test.LaunchBomb({4.0f, 10.0f}, {0.0f, 0.0f});
    EXPECT_EQ(test.m_mouseJoint, nullptr);
    EXPECT_TRUE(test.m_destroyedJoints.empty());
    EXPECT_EQ(BombCount(), 1);
    EXPECT_EQ(test.m_world->GetJointCount(), 0);
    test.MouseMove({1.0f, 1.0f});
    test.MouseUp({1.0f, 1.0f});
}

TEST_F(PickingTest, ImplicitJointDestructionNullsTheMouseJointOrReachesJointDestroyed)
{
    b2Body* dragged = test.AddBox({0.0f, 10.0f}, 0.5f);
    b2Body* hinged = test.AddBox({5.0f, 10.0f}, 0.5f);
    b2RevoluteJointDef hingeDef;
    hingeDef.Initialize(test.m_anchorBody, hinged, {5.0f, 10.5f});
    b2Joint* hinge = test.m_world->CreateJoint(&hingeDef);
    test.MouseDown({0.0f, 10.0f});
    ASSERT_NE(test.m_mouseJoint, nullptr);

    // Box2D destroys the joints of a destroyed body itself. The mouse joint is handled by nulling
    // its pointer and is not reported; the hinge below is any other joint and is.
    test.m_world->DestroyBody(dragged);
    EXPECT_EQ(test.m_mouseJoint, nullptr);
    EXPECT_TRUE(test.m_destroyedJoints.empty());
    test.MouseMove({1.0f, 1.0f});
    test.MouseUp({1.0f, 1.0f});

    test.m_world->DestroyBody(hinged);
    ASSERT_EQ(test.m_destroyedJoints.size(), 1u);
    // Only the address is compared, because the hinge no longer exists here.
    EXPECT_EQ(test.m_destroyedJoints[0], hinge);
}

TEST_F(PickingTest, NonFinitePointsNeitherPickNorLaunchNorMoveTheTarget)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    test.AddBox({0.0f, 10.0f}, 0.5f);

    test.MouseDown({nan, nan});
    EXPECT_EQ(test.m_mouseJoint, nullptr);
    // A bad position and a bad velocity are tried separately; either one alone must stop the
    // launch.
    test.LaunchBomb({inf, 0.0f}, {0.0f, 0.0f});
    test.LaunchBomb({0.0f, 0.0f}, {0.0f, nan});
    EXPECT_EQ(test.m_bombBody, nullptr);

    // Finite ends whose difference overflows to an infinite launch velocity.
    test.MouseDownShift({3e38f, 0.0f});
    // 3e38 - (-3e38) = 6e38 exceeds the largest float, about 3.4e38. The aim must end even though
    // no bomb results.
    test.MouseUp({-3e38f, 0.0f});
    EXPECT_EQ(test.m_bombBody, nullptr);
    EXPECT_FALSE(test.m_bombAiming);

    test.MouseDown({0.0f, 10.0f});
    ASSERT_NE(test.m_mouseJoint, nullptr);
    test.MouseMove({inf, -inf});
    // The target keeps its last finite value; an infinite one would spread through the solver into
    // the body's position.
    EXPECT_EQ(test.m_mouseJoint->GetTarget(), b2Vec2(0.0f, 10.0f));
    Settings settings = QuietSettings();
    test.Step(&settings);
    EXPECT_TRUE(std::isfinite(test.m_mouseJoint->GetBodyB()->GetPosition().x));
}

TEST_F(PickingTest, DragAndAimOverlaysDrawTheirPointsAndLines)
{
    test.AddBox({0.0f, 10.0f}, 0.5f);
    test.MouseDown({0.25f, 10.0f});
    test.MouseMove({2.0f, 11.0f});
    Settings settings = QuietSettings();
    // The points are compared exactly, so the body must not move between the drawing and the
    // reading of its anchor.
    settings.paused = 1;
    test.Step(&settings);

    const b2Vec2 anchor = test.m_mouseJoint->GetAnchorB();
    std::vector<fakegl::Primitive> drawn = fakegl::ShapePrimitives(); // without the pause line's
    // Two green points, at the anchor and the target, then the line joining them.
    ASSERT_EQ(drawn.size(), 3u);
    const b2Vec2 points[] = {anchor, {2.0f, 11.0f}};
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(drawn[i].mode, static_cast<GLenum>(GL_POINTS));
        EXPECT_EQ(drawn[i].pointSize, 4.0f);
        EXPECT_EQ(drawn[i].vertices[0].x, points[i].x);
        EXPECT_EQ(drawn[i].vertices[0].y, points[i].y);
        EXPECT_EQ(drawn[i].vertices[0].color.g, 1.0f);
        EXPECT_EQ(drawn[i].vertices[0].color.r, 0.0f);
    }
    EXPECT_EQ(drawn[2].mode, static_cast<GLenum>(GL_LINES));
    EXPECT_FLOAT_EQ(drawn[2].vertices[0].color.r, 0.8f);
    EXPECT_EQ(drawn[2].vertices[1].x, 2.0f);

    // The drag has to end first, since a shifted press during a drag does not start an aim.
    test.MouseUp({2.0f, 11.0f});
    test.MouseDownShift({-3.0f, 5.0f});
    test.MouseMove({-4.0f, 4.0f});
    // Drops the drag overlay's primitives, so the count below covers the aim overlay alone.
    fakegl::Reset();
    test.Step(&settings);
    drawn = fakegl::ShapePrimitives();
    // One blue point at the aim start, then a line from the current mouse position back to it.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].mode, static_cast<GLenum>(GL_POINTS));
    EXPECT_EQ(drawn[0].pointSize, 4.0f);
    EXPECT_EQ(drawn[0].vertices[0].x, -3.0f);
    EXPECT_EQ(drawn[0].vertices[0].color.b, 1.0f);
    EXPECT_EQ(drawn[0].vertices[0].color.g, 0.0f);
    EXPECT_EQ(drawn[1].mode, static_cast<GLenum>(GL_LINES));
    EXPECT_EQ(drawn[1].vertices[0].x, -4.0f);
    EXPECT_EQ(drawn[1].vertices[1].x, -3.0f);
    EXPECT_FLOAT_EQ(drawn[1].vertices[1].color.g, 0.8f);
}

} // namespace
