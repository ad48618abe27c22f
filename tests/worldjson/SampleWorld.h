// A world with every body type, every shape kind and every joint kind of the JSON world format,
// and names on bodies, fixtures and joints. The round-trip tests and the fuzzer's seed corpus
// start from it.
//
// Bodies that joints hold stay unrotated at positions and anchors of few binary digits, so that
// the writer's local-to-world-to-local anchor conversions are exact and a world read back from
// its document writes the very same numbers again.

#ifndef SAMPLE_WORLD_H
#define SAMPLE_WORLD_H

#include "Box2DCompat.h"
#include "WorldJsonSerializer.h"

namespace sample_world
{

/// Bodies of the world by their creation order (the writer lists them the other way round).
enum BodyIndex
{
    // The values count up from zero and index both k_bodies and the array in Make, so an
    // enumerator and its table row must move together. e_bodyCount stays last, since it sizes both
    // arrays.
    e_ground,
    e_platform,
    e_crate,
    e_wheel,
    e_slider,
    e_sleeper,
    e_pendulum,
    e_weight,
    e_bodyCount
};

// Holds what Make copies into a b2BodyDef; damping, bullet, enabled and similar settings are
// applied after creation instead.
struct SampleBody
{
    const char* name;
    b2BodyType type;
    b2Vec2 position;
    // In radians. Only the platform, which no joint holds, has an angle other than zero.
    float angle;
    b2Vec2 linearVelocity;
    float angularVelocity;
    bool awake;
};

const SampleBody k_bodies[e_bodyCount] = {
    {"ground", b2_staticBody, b2Vec2(0.0f, 0.0f), 0.0f, b2Vec2(0.0f, 0.0f), 0.0f, false},
    {"platform", b2_kinematicBody, b2Vec2(2.0f, 3.0f), 0.5f, b2Vec2(1.0f, 0.0f), 0.25f, true},
    {"crate", b2_dynamicBody, b2Vec2(4.0f, 5.0f), 0.0f, b2Vec2(1.0f, 2.0f), 1.5f, true},
    {"wheel", b2_dynamicBody, b2Vec2(6.0f, 2.0f), 0.0f, b2Vec2(0.5f, -1.0f), 2.0f, true},
    {"", b2_dynamicBody, b2Vec2(8.0f, 2.0f), 0.0f, b2Vec2(0.0f, 0.0f), 0.0f, true},
    {"sleeper", b2_dynamicBody, b2Vec2(10.0f, 1.0f), 0.0f, b2Vec2(0.0f, 0.0f), 0.0f, false},
    {"pendulum", b2_dynamicBody, b2Vec2(12.0f, 4.0f), 0.0f, b2Vec2(0.0f, 0.0f), 0.0f, true},
    {"weight", b2_dynamicBody, b2Vec2(14.0f, 6.0f), 0.0f, b2Vec2(0.0f, 0.0f), 0.0f, true},
};

inline b2Fixture* AddFixture(b2Body* body, const b2Shape& shape, float density)
{
    b2FixtureDef def;
    // Box2D clones the shape in CreateFixture, so callers may pass shapes that live on their
    // stack.
    def.shape = &shape;
    def.density = density;
    def.friction = 0.5f;
    return body->CreateFixture(&def);
}

/// Made with Set, as the reader makes polygons: SetAsBox would list the same corners from
/// another one, and a read box would start elsewhere.
inline b2Fixture* AddBox(b2Body* body, float halfWidth, float halfHeight, float density)
{
    // Counter-clockwise from the lower left: half sizes 0.5 and 0.25 give (-0.5, -0.25), (0.5,
    // -0.25), (0.5, 0.25), (-0.5, 0.25). Set builds the convex hull and chooses the first vertex
    // itself.
    const b2Vec2 corners[] = {b2Vec2(-halfWidth, -halfHeight), b2Vec2(halfWidth, -halfHeight),
                              b2Vec2(halfWidth, halfHeight), b2Vec2(-halfWidth, halfHeight)};
    b2PolygonShape box;
    box.Set(corners, 4);
    return AddFixture(body, box, density);
}

/// Builds the world; the names go into `serializer`'s registry. The caller owns the world.
inline b2World* Make(WorldJsonSerializer& serializer)
{
    b2World* world = new b2World(b2Vec2(0.0f, -10.0f));
    // Both settings differ from Box2D's defaults (warm starting on, sub-stepping off), so losing
    // either one in a document would change the world.
    world->SetWarmStarting(false);
    world->SetSubStepping(true);

    b2Body* bodies[e_bodyCount];
    for (int i = 0; i < e_bodyCount; ++i)
    {
        const SampleBody& sample = k_bodies[i];
        b2BodyDef def;
        def.type = sample.type;
        def.position = sample.position;
        def.angle = sample.angle;
        def.linearVelocity = sample.linearVelocity;
        def.angularVelocity = sample.angularVelocity;
        def.awake = sample.awake;
        bodies[i] = world->CreateBody(&def);
        // A body whose name is empty is not entered in the registry.
        if (sample.name[0] != '\0')
        {
            serializer.AssignName(bodies[i], sample.name);
        }
    }
    bodies[e_wheel]->SetLinearDamping(0.25f);
    bodies[e_wheel]->SetAngularDamping(0.125f);
    bodies[e_wheel]->SetGravityScale(0.5f);
    bodies[e_wheel]->SetSleepingAllowed(false);
    bodies[e_crate]->SetBullet(true);
    bodies[e_slider]->SetFixedRotation(true);
    // Disabled before its box is added further down; the fixture is still created, but gets no
    // broad-phase proxies while the body is disabled.
    bodies[e_sleeper]->SetEnabled(false);

    // Ground: every kind of static shape.
    b2EdgeShape edge;
    compat::SetEdge(edge, b2Vec2(-20.0f, 0.0f), b2Vec2(20.0f, 0.0f));
    serializer.AssignName(AddFixture(bodies[e_ground], edge, 0.0f), "floor");
    const b2Vec2 steps[] = {b2Vec2(-20.0f, 4.0f), b2Vec2(-18.0f, 2.0f), b2Vec2(-16.0f, 2.0f)};
    // Continues the slope of the first segment, from (-22, 6) through (-20, 4) to (-18, 2). The
    // other end passes null, so the two ends differ.
    const b2Vec2 before(-22.0f, 6.0f);
    b2ChainShape open;
    compat::CreateChain(open, steps, 3, &before, nullptr);
    AddFixture(bodies[e_ground], open, 0.0f);
    const b2Vec2 pit[] = {b2Vec2(20.0f, 0.0f), b2Vec2(24.0f, 0.0f), b2Vec2(24.0f, -4.0f),
                          b2Vec2(20.0f, -4.0f)};
    b2ChainShape loop;
    // CreateLoop adds the closing edge itself, so the first corner must not be repeated: four
    // corners give four edges.
    loop.CreateLoop(pit, 4);
    serializer.AssignName(AddFixture(bodies[e_ground], loop, 0.0f), "pit");
    b2Fixture* sensor = AddBox(bodies[e_ground], 1.0f, 0.5f, 0.0f);
    sensor->SetSensor(true);
    // All three values differ from Box2D's defaults of 0x0001, 0xFFFF and 0, and the negative
    // group needs its sign kept.
    b2Filter filter;
    filter.categoryBits = 0x0004;
    filter.maskBits = 0x00F0;
    filter.groupIndex = -3;
    sensor->SetFilterData(filter);

    const b2Vec2 triangle[] = {b2Vec2(0.0f, 0.0f), b2Vec2(1.5f, 0.0f), b2Vec2(0.0f, 0.75f)};
    b2PolygonShape wedge;
    wedge.Set(triangle, 3);
    b2Fixture* wedgeFixture = AddFixture(bodies[e_platform], wedge, 1.0f);
    // Replaces the 0.5 that AddFixture gives each fixture.
    wedgeFixture->SetFriction(1.0f);
    wedgeFixture->SetRestitution(0.5f);

    AddBox(bodies[e_crate], 0.5f, 0.5f, 2.0f);
    b2MassData crateMass;
    crateMass.mass = 2.0f;
    crateMass.center = b2Vec2(0.5f, 0.25f);
    crateMass.I = 3.0f;
    bodies[e_crate]->SetMassData(&crateMass);

    b2CircleShape tyre;
    tyre.m_radius = 0.5f;
    serializer.AssignName(AddFixture(bodies[e_wheel], tyre, 1.0f), "tyre");
    AddBox(bodies[e_slider], 0.5f, 0.25f, 1.0f);
    AddBox(bodies[e_sleeper], 0.25f, 0.25f, 1.0f);
    b2CircleShape bob;
    bob.m_radius = 0.25f;
    // Puts the centre of mass below the body's origin; with no spin, this leaves the velocity at
    // zero.
    bob.m_p = b2Vec2(0.0f, -0.5f);
    AddFixture(bodies[e_pendulum], bob, 4.0f);
    AddBox(bodies[e_weight], 0.5f, 0.5f, 1.0f);

    // Joints, one of each kind; the gear joint is created last, so it heads the joint list.
    b2RevoluteJointDef axle;
    // Initialize turns the world point into local anchors from the current positions: (6, 2) on
    // the ground and (0, 0) on the wheel.
    axle.Initialize(bodies[e_ground], bodies[e_wheel], bodies[e_wheel]->GetPosition());
    axle.enableLimit = true;
    axle.lowerAngle = -0.5f;
    axle.upperAngle = 0.75f;
    axle.enableMotor = true;
    axle.motorSpeed = 1.5f;
    axle.maxMotorTorque = 10.0f;
    // Kept, like the prismatic joint below, because the gear joint needs pointers to both.
    b2Joint* revolute = world->CreateJoint(&axle);
    serializer.AssignName(revolute, "axle");

    b2PrismaticJointDef rail;
    rail.Initialize(bodies[e_ground], bodies[e_slider], bodies[e_slider]->GetPosition(),
                    b2Vec2(1.0f, 0.0f));
    rail.enableLimit = true;
    rail.lowerTranslation = -1.0f;
    rail.upperTranslation = 2.0f;
    rail.enableMotor = true;
    rail.maxMotorForce = 20.0f;
    rail.motorSpeed = -0.5f;
    b2Joint* prismatic = world->CreateJoint(&rail);

    b2DistanceJointDef rod;
    rod.bodyA = bodies[e_crate];
    rod.bodyB = bodies[e_pendulum];
    rod.localAnchorA = b2Vec2(0.5f, 0.0f);
    // The 3.0 is given, not measured: the anchors start at (4.5, 5) and (12, 4), about 7.6 apart.
    compat::SetDistance(rod, 3.0f, compat::Spring());
    world->CreateJoint(&rod);

    b2DistanceJointDef spring;
    spring.bodyA = bodies[e_pendulum];
    spring.bodyB = bodies[e_weight];
    compat::SetDistance(spring, 2.5f, compat::Spring{4.0f, 0.5f});
    serializer.AssignName(world->CreateJoint(&spring), "spring");

    b2DistanceJointDef rope;
    rope.bodyA = bodies[e_ground];
    rope.bodyB = bodies[e_pendulum];
    // Straight above the pendulum at (12, 4), so the distance at the start equals the 6.0 passed
    // below.
    rope.localAnchorA = b2Vec2(12.0f, 10.0f);
    compat::SetRope(rope, 6.0f);
    world->CreateJoint(&rope);

    b2PulleyJointDef pulley;
    // The ground anchors lie straight above the bodies, so Initialize measures lengths of 5 and 4;
    // with the ratio 1.5 the joint keeps 5 + 1.5 * 4 = 11.
    pulley.Initialize(bodies[e_crate], bodies[e_weight], b2Vec2(4.0f, 10.0f), b2Vec2(14.0f, 10.0f),
                      bodies[e_crate]->GetPosition(), bodies[e_weight]->GetPosition(), 1.5f);
    world->CreateJoint(&pulley);

    b2MouseJointDef mouse;
    mouse.bodyA = bodies[e_ground];
    mouse.bodyB = bodies[e_crate];
    mouse.target = b2Vec2(4.0f, 5.0f);
    mouse.maxForce = 100.0f;
    compat::SetMouseSpring(mouse, compat::Spring{5.0f, 0.75f});
    b2MouseJoint* hand = static_cast<b2MouseJoint*>(world->CreateJoint(&mouse));
    // The joint fixes its anchor on the crate from the target at creation, here the crate's
    // origin. Moving the target afterwards keeps that anchor at (0, 0); creating the joint with
    // (4.5, 6) would put it at (0.5, 1).
    hand->SetTarget(b2Vec2(4.5f, 6.0f));
    serializer.AssignName(hand, "hand");

    b2WheelJointDef suspension;
    // The anchor at (6, 2) becomes (-2, 0) on the slider and (0, 0) on the wheel.
    suspension.Initialize(bodies[e_slider], bodies[e_wheel], bodies[e_wheel]->GetPosition(),
                          b2Vec2(0.0f, 1.0f));
    suspension.enableMotor = true;
    suspension.motorSpeed = 3.0f;
    suspension.maxMotorTorque = 7.5f;
    compat::SetWheelSpring(suspension, compat::Spring{3.0f, 0.5f});
    world->CreateJoint(&suspension);

    b2WeldJointDef weld;
    weld.Initialize(bodies[e_pendulum], bodies[e_sleeper], b2Vec2(11.0f, 2.0f));
    // Set after Initialize, which would overwrite it with the difference of the body angles, here
    // 0.
    weld.referenceAngle = 0.25f;
    world->CreateJoint(&weld);

    b2FrictionJointDef friction;
    friction.Initialize(bodies[e_ground], bodies[e_crate], bodies[e_crate]->GetPosition());
    friction.maxForce = 5.0f;
    friction.maxTorque = 2.0f;
    world->CreateJoint(&friction);

    b2GearJointDef gear;
    // The gear acts on the second body of each joint it couples: the wheel for the axle and the
    // slider for the rail. Box2D accepts only revolute and prismatic joints here.
    gear.bodyA = bodies[e_wheel];
    gear.bodyB = bodies[e_slider];
    gear.joint1 = revolute;
    gear.joint2 = prismatic;
    gear.ratio = 2.5f;
    serializer.AssignName(world->CreateJoint(&gear), "gear");
    return world;
}

} // namespace sample_world

#endif
