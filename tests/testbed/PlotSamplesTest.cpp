// The plots' samples: each kept frame's quantities against hand computations, the places bodies
// and joints are known by, and the frames kept as the timeline keeps and drops them.

#include "Plots.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

constexpr float k_hertz = 60.0f;
constexpr float k_gravity = 10.0f;

/// A world under gravity with a static anchor body made first, as a test's is.
struct PlotWorld
{
    PlotWorld() : world(std::make_unique<b2World>(b2Vec2(0.0f, -k_gravity)))
    {
        b2BodyDef def;
        anchor = world->CreateBody(&def);
    }

    b2Body* Box(b2BodyType type, const b2Vec2& position, float halfSize, float density = 1.0f)
    {
        b2BodyDef def;
        def.type = type;
        def.position = position;
        b2Body* body = world->CreateBody(&def);
        b2PolygonShape box;
        box.SetAsBox(halfSize, halfSize);
        body->CreateFixture(&box, density);
        return body;
    }

    PlotContext Context(int steps = 0) const
    {
        PlotContext context;
        context.anchor = anchor;
        context.steps = steps;
        context.hertz = k_hertz;
        return context;
    }

    /// Steps `count` times at k_hertz, keeping a frame after each.
    void Run(PlotSamples& samples, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            world->Step(1.0f / k_hertz, 8, 3);
            const int frame = samples.Frames().empty() ? 0 : samples.Frames().back().frame + 1;
            samples.Keep(frame, *world, Context(frame + 1));
        }
    }

    std::unique_ptr<b2World> world;
    b2Body* anchor = nullptr;
};

TEST(PlotSamples, KineticEnergyIsOfTheCentreOfMassAndTheSpinAboutIt)
{
    PlotWorld w;
    w.world->SetGravity(b2Vec2(0.0f, 0.0f));
    // A disc of radius 0.5 at (1, 0) from its body's origin: its centre of mass is off the
    // origin, where GetInertia's inertia is measured.
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(3.0f, 4.0f);
    b2Body* disc = w.world->CreateBody(&def);
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    circle.m_p.Set(1.0f, 0.0f);
    disc->CreateFixture(&circle, 2.0f);
    disc->SetLinearVelocity(b2Vec2(3.0f, -4.0f));
    disc->SetAngularVelocity(2.0f);
    b2Body* wall = w.Box(b2_staticBody, b2Vec2(-20.0f, 0.0f), 1.0f);

    PlotSamples samples;
    samples.Keep(0, *w.world, w.Context());
    const double mass = 2.0 * b2_pi * 0.25;
    const double spin = 0.5 * mass * 0.25; // a disc's about its centre, ½ m r²
    const double expected = 0.5 * mass * 25.0 + 0.5 * spin * 4.0;
    EXPECT_NEAR(KineticEnergy(*disc), expected, 1e-5);
    EXPECT_EQ(KineticEnergy(*wall), 0.0);

    const PlotFrame& frame = samples.Frames().back();
    ASSERT_EQ(frame.bodies, 2); // the anchor left out
    EXPECT_NEAR(frame.Body(0, e_bodyKineticEnergy), expected, 1e-5);
    EXPECT_NEAR(frame.kineticEnergy, expected, 1e-5);
    EXPECT_EQ(frame.Body(0, e_bodyX), 3.0f);
    EXPECT_EQ(frame.Body(0, e_bodyVelocityY), -4.0f);
    EXPECT_EQ(frame.Body(0, e_bodyAngularVelocity), 2.0f);
    EXPECT_EQ(frame.Body(1, e_bodyX), -20.0f);
    EXPECT_TRUE(std::isnan(frame.Body(2, e_bodyX))) << "no third body";
    EXPECT_EQ(frame.awakeBodies, 1) << "a static body is never awake";
}

TEST(PlotSamples, WorldCountsAwakeBodiesTouchingContactsAndTheStep)
{
    PlotWorld w;
    w.Box(b2_staticBody, b2Vec2(0.0f, 0.0f), 5.0f);
    w.Box(b2_dynamicBody, b2Vec2(0.0f, 5.4f), 0.5f);  // resting on the ground's top
    w.Box(b2_dynamicBody, b2Vec2(0.0f, 30.0f), 0.5f); // falling, far from both
    b2Body* asleep = w.Box(b2_dynamicBody, b2Vec2(20.0f, 30.0f), 0.5f);
    asleep->SetAwake(false);

    PlotSamples samples;
    w.Run(samples, 3);
    const PlotFrame& frame = samples.Frames().back();
    EXPECT_EQ(frame.awakeBodies, 2);
    EXPECT_EQ(frame.touchingContacts, 1);
    EXPECT_EQ(frame.steps, 3);
    EXPECT_EQ(frame.stepMs, w.world->GetProfile().step);
}

TEST(PlotSamples, BodiesAndJointsAreKnownByTheirPlaceOldestFirstWithoutTheAnchor)
{
    PlotWorld w;
    b2Body* first = w.Box(b2_dynamicBody, b2Vec2(1.0f, 0.0f), 0.5f);
    b2Body* second = w.Box(b2_dynamicBody, b2Vec2(2.0f, 0.0f), 0.5f);
    b2DistanceJointDef distance;
    distance.Initialize(first, second, first->GetPosition(), second->GetPosition());
    w.world->CreateJoint(&distance);
    // A drag: the mouse joint from the anchor is the test's own, not the world's.
    b2MouseJointDef drag;
    drag.bodyA = w.anchor;
    drag.bodyB = second;
    drag.target = second->GetPosition();
    drag.maxForce = 10.0f;
    w.world->CreateJoint(&drag);

    const std::vector<const b2Body*> bodies = PlotBodies(*w.world, w.anchor);
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], first);
    EXPECT_EQ(bodies[1], second);
    ASSERT_EQ(PlotJoints(*w.world, w.anchor).size(), 1u);
    EXPECT_EQ(PlotJoints(*w.world, w.anchor)[0]->GetType(), e_distanceJoint);

    PlotSamples samples;
    samples.Keep(0, *w.world, w.Context());
    const PlotFrame& frame = samples.Frames().back();
    EXPECT_EQ(frame.Body(0, e_bodyX), 1.0f);
    EXPECT_EQ(frame.Body(1, e_bodyX), 2.0f);
    ASSERT_EQ(frame.joints, 1);
    EXPECT_FLOAT_EQ(frame.Joint(0, e_jointPosition), 1.0f) << "the distance joint's length";
    EXPECT_TRUE(std::isnan(frame.Joint(0, e_jointMotor)));
}

/// A box of `half` m hung from the ground by a joint that `join` makes; the joint holds it
/// still at k_hertz, so its reaction force on the box is the box's weight.
struct HeldWeight
{
    const char* name;
    b2Joint* (*join)(b2World& world, b2Body* ground, b2Body* box);
    int motorOrNot; ///< 1: the motor holds it, its force is the weight too
};

const HeldWeight k_heldWeights[] = {
    {"revolute",
     [](b2World& world, b2Body* ground, b2Body* box)
     {
         b2RevoluteJointDef def;
         def.Initialize(ground, box, box->GetPosition());
         return world.CreateJoint(&def);
     },
     0},
    {"prismatic motor",
     [](b2World& world, b2Body* ground, b2Body* box)
     {
         b2PrismaticJointDef def;
         def.Initialize(ground, box, box->GetPosition(), b2Vec2(0.0f, 1.0f));
         def.enableMotor = true;
         def.motorSpeed = 0.0f;
         def.maxMotorForce = 1000.0f;
         return world.CreateJoint(&def);
     },
     1},
};

TEST(PlotSamples, TheReactionForceOfAJointHoldingAWeightIsTheWeight)
{
    for (const HeldWeight& held : k_heldWeights)
    {
        SCOPED_TRACE(held.name);
        PlotWorld w;
        b2Body* ground = w.Box(b2_staticBody, b2Vec2(0.0f, 10.0f), 0.5f);
        b2Body* box = w.Box(b2_dynamicBody, b2Vec2(0.0f, 5.0f), 0.5f, 3.0f); // 3 kg
        held.join(*w.world, ground, box);
        PlotSamples samples;
        w.Run(samples, 120);

        const double weight = box->GetMass() * k_gravity;
        ASSERT_NEAR(weight, 30.0, 1e-4);
        const PlotFrame& frame = samples.Frames().back();
        EXPECT_NEAR(frame.Joint(0, e_jointForceX), 0.0, 1e-3);
        EXPECT_NEAR(frame.Joint(0, e_jointForceY), weight, 1e-2);
        if (held.motorOrNot == 1)
        {
            EXPECT_NEAR(frame.Joint(0, e_jointMotor), weight, 1e-2);
            EXPECT_NEAR(frame.Joint(0, e_jointPosition), 0.0, 1e-3) << "held where it was";
        }
        else
        {
            EXPECT_NEAR(frame.Joint(0, e_jointMotor), 0.0, 1e-6) << "no motor enabled";
        }
    }
}

TEST(PlotSamples, KeepsTheFramesTheTimelineKeeps)
{
    PlotWorld w;
    w.Box(b2_dynamicBody, b2Vec2(0.0f, 0.0f), 0.5f);
    PlotSamples samples;
    w.Run(samples, 10); // frames 0..9
    const auto frames = [&]
    {
        std::vector<int> numbers;
        for (const PlotFrame& frame : samples.Frames())
        {
            numbers.push_back(frame.frame);
        }
        return numbers;
    };

    samples.Trim(3, 7); // the budget dropped 0..2, a branch at 7 dropped 8..9
    EXPECT_EQ(frames(), (std::vector<int>{3, 4, 5, 6, 7}));
    const float yAt5 = samples.Frames()[2].Body(0, e_bodyY);

    // Going on from frame 5 replaces it and what came after it.
    samples.Keep(5, *w.world, w.Context());
    EXPECT_EQ(frames(), (std::vector<int>{3, 4, 5}));
    EXPECT_NE(samples.Frames().back().Body(0, e_bodyY), yAt5) << "frame 5 sampled anew";

    EXPECT_EQ(samples.IndexAtOrBefore(2), -1);
    EXPECT_EQ(samples.IndexAtOrBefore(4), 1);
    EXPECT_EQ(samples.IndexAtOrBefore(99), 2);

    const size_t perFrame = samples.Bytes() / samples.Frames().size();
    EXPECT_GE(perFrame, sizeof(PlotFrame) + k_bodyValues * sizeof(float));

    samples.Trim(10, 20);
    EXPECT_TRUE(samples.Frames().empty());
    EXPECT_EQ(samples.Bytes(), 0u);
}

} // namespace
