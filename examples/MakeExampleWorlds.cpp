// Writes the example world files that `make run` opens: each one a small scene built with
// Box2D (through the 2.3-interface layer) and saved with the world JSON library. Together they
// use every joint kind and every shape kind the format writes, and name some of their objects.
//
//   make_example_worlds DIRECTORY

#include "Box2DCompat.h"
#include "WorldJsonSerializer.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>

namespace
{

const b2Vec2 k_gravity(0.0f, -10.0f);

/// Builds a scene in `world` and names its objects in `names`.
using SceneFcn = void (*)(b2World& world, WorldJsonSerializer& names);

b2Body* AddBody(b2World& world, b2BodyType type, const b2Vec2& position, float angle = 0.0f)
{
    b2BodyDef def;
    def.type = type;
    def.position = position;
    def.angle = angle;
    return world.CreateBody(&def);
}

b2Fixture* AddBox(b2Body* body, float halfWidth, float halfHeight, float density,
                  const b2Vec2& center = b2Vec2(0.0f, 0.0f), float friction = 0.6f)
{
    b2PolygonShape box;
    box.SetAsBox(halfWidth, halfHeight, center, 0.0f);
    b2FixtureDef def;
    def.shape = &box;
    def.density = density;
    def.friction = friction;
    return body->CreateFixture(&def);
}

b2Fixture* AddCircle(b2Body* body, float radius, float density, float restitution = 0.0f)
{
    b2CircleShape circle;
    circle.m_radius = radius;
    b2FixtureDef def;
    def.shape = &circle;
    def.density = density;
    def.friction = 0.6f;
    def.restitution = restitution;
    return body->CreateFixture(&def);
}

b2Fixture* AddEdge(b2Body* body, const b2Vec2& v1, const b2Vec2& v2)
{
    b2EdgeShape edge;
    compat::SetEdge(edge, v1, v2);
    return body->CreateFixture(&edge, 0.0f);
}

/// A chain on `body`, open or closed (`loop`), that collides on both sides as the chains of a
/// world file do, named `name`.
b2Fixture* AddChain(b2Body* body, const b2Vec2* vertices, int32 count, bool loop,
                    WorldJsonSerializer& names, const char* name, float friction = 0.2f)
{
    b2ChainShape chain;
    if (loop)
    {
        chain.CreateLoop(vertices, count);
    }
    else
    {
        compat::CreateChain(chain, vertices, count, nullptr, nullptr);
    }
    b2FixtureDef def;
    def.shape = &chain;
    def.friction = friction;
    b2Fixture* fixture = body->CreateFixture(&def);
    compat::MakeTwoSided(fixture);
    names.AssignName(fixture, name);
    return fixture;
}

/// A flat edge ground from x = -halfWidth to halfWidth at y = 0, named "ground".
b2Body* AddGround(b2World& world, WorldJsonSerializer& names, float halfWidth)
{
    b2Body* ground = AddBody(world, b2_staticBody, b2Vec2(0.0f, 0.0f));
    AddEdge(ground, b2Vec2(-halfWidth, 0.0f), b2Vec2(halfWidth, 0.0f));
    names.AssignName(ground, "ground");
    return ground;
}

b2Joint* AddRevolute(b2World& world, b2Body* a, b2Body* b, const b2Vec2& anchor)
{
    b2RevoluteJointDef def;
    def.Initialize(a, b, anchor);
    return world.CreateJoint(&def);
}

/// Pyramids, a column of boxes and a pile of balls, and between them a tub whose round bottom
/// holds a kinematic paddle turning: the boxes and balls in the tub fall back into its reach
/// and are knocked about again and again.
void Stacks(b2World& world, WorldJsonSerializer& names)
{
    b2Body* ground = AddGround(world, names, 30.0f);
    AddEdge(ground, b2Vec2(-30.0f, 0.0f), b2Vec2(-30.0f, 25.0f));
    AddEdge(ground, b2Vec2(30.0f, 0.0f), b2Vec2(30.0f, 25.0f));

    const struct
    {
        float x;    ///< centre of the bottom row, m
        int rows;   ///< rows of the pyramid; 1 box less in each row above
        float size; ///< half-size of each box, m
        const char* name;
    } pyramids[] = {{-15.0f, 8, 0.5f, "small pyramid"}, {12.0f, 6, 0.8f, "large pyramid"}};
    for (const auto& pyramid : pyramids)
    {
        for (int row = 0; row < pyramid.rows; ++row)
        {
            const int count = pyramid.rows - row;
            for (int i = 0; i < count; ++i)
            {
                const b2Vec2 position(pyramid.x + (2.0f * i - (count - 1)) * (pyramid.size + 0.01f),
                                      pyramid.size + row * 2.0f * pyramid.size);
                b2Body* box = AddBody(world, b2_dynamicBody, position);
                AddBox(box, pyramid.size, pyramid.size, 1.0f);
                if (row == pyramid.rows - 1)
                {
                    names.AssignName(box, pyramid.name);
                }
            }
        }
    }
    for (int i = 0; i < 10; ++i)
    {
        b2Body* box = AddBody(world, b2_dynamicBody, b2Vec2(-24.0f, 0.5f + 1.0f * i));
        AddBox(box, 0.5f, 0.5f, 1.0f);
        names.AssignName(box, "column");
    }
    for (int i = 0; i < 12; ++i)
    {
        b2Body* ball =
            AddBody(world, b2_dynamicBody, b2Vec2(22.0f + (i % 3) * 1.1f, 1.0f + (i / 3) * 1.1f));
        AddCircle(ball, 0.5f, 1.0f, 0.3f);
    }

    // The tub: straight sides and a bottom round the paddle's circle, one open chain. The gap
    // between the paddle's ends and the bottom is less than anything in the tub is wide, so
    // nothing rests out of the paddle's reach.
    const b2Vec2 hub(0.0f, 5.0f);
    constexpr float k_paddleHalfLength = 3.5f;
    constexpr float k_tubRadius = 4.0f;
    constexpr float k_tubTop = 14.0f;
    constexpr int k_bottomPoints = 17;
    b2Vec2 tub[k_bottomPoints + 2];
    tub[0].Set(hub.x - k_tubRadius, k_tubTop);
    for (int i = 0; i < k_bottomPoints; ++i)
    {
        const float angle = b2_pi + b2_pi * float(i) / float(k_bottomPoints - 1);
        tub[i + 1] = hub + k_tubRadius * b2Vec2(std::cos(angle), std::sin(angle));
    }
    tub[k_bottomPoints + 1].Set(hub.x + k_tubRadius, k_tubTop);
    AddChain(ground, tub, int32(std::size(tub)), false, names, "tub");
    for (int i = 0; i < 12; ++i)
    {
        b2Body* body =
            AddBody(world, b2_dynamicBody,
                    hub + b2Vec2(-2.5f + 1.0f * float(i % 6), 4.0f + 1.0f * float(i / 6)));
        if (i % 2 == 0)
        {
            AddBox(body, 0.4f, 0.4f, 1.0f);
        }
        else
        {
            AddCircle(body, 0.4f, 1.0f, 0.3f);
        }
    }

    b2Body* paddle = AddBody(world, b2_kinematicBody, hub);
    AddBox(paddle, k_paddleHalfLength, 0.25f, 0.0f);
    paddle->SetAngularVelocity(2.0f);
    names.AssignName(paddle, "paddle");
}

/// A bridge of planks hanging between two posts, linked by revolute joints, over a chain
/// ground, with a few loads dropped on it.
void Bridge(b2World& world, WorldJsonSerializer& names)
{
    b2Body* ground = AddBody(world, b2_staticBody, b2Vec2(0.0f, 0.0f));
    names.AssignName(ground, "ground");
    const b2Vec2 valley[] = {{-30.0f, 10.0f}, {-16.0f, 10.0f}, {-10.0f, 0.0f},
                             {10.0f, 0.0f},   {16.0f, 10.0f},  {30.0f, 10.0f}};
    AddChain(ground, valley, int32(std::size(valley)), false, names, "valley");

    constexpr int k_planks = 16;
    constexpr float k_halfLength = 1.0f;
    const float left = -16.0f;
    b2Body* previous = ground;
    b2Body* middle = nullptr; ///< the plank whose right end is the bridge's middle
    for (int i = 0; i < k_planks; ++i)
    {
        b2Body* plank = AddBody(world, b2_dynamicBody,
                                b2Vec2(left + k_halfLength + 2.0f * k_halfLength * i, 10.0f));
        AddBox(plank, k_halfLength, 0.125f, 20.0f, b2Vec2(0.0f, 0.0f), 0.2f);
        b2Joint* link =
            AddRevolute(world, previous, plank, b2Vec2(left + 2.0f * k_halfLength * i, 10.0f));
        if (i == 0)
        {
            names.AssignName(link, "left end");
        }
        names.AssignName(plank, "plank");
        middle = i == k_planks / 2 - 1 ? plank : middle;
        previous = plank;
    }
    names.AssignName(AddRevolute(world, previous, ground, b2Vec2(16.0f, 10.0f)), "right end");

    // A heavy bob on a long pendulum hanging from the middle of the bridge, let go from the side:
    // its joint has no friction, so it swings on for minutes and the bridge sways with it.
    const b2Vec2 pivot(0.0f, 10.0f);
    constexpr float k_length = 6.0f;
    constexpr float k_startAngle = b2_pi / 3.0f;
    b2Body* bob =
        AddBody(world, b2_dynamicBody,
                pivot + k_length * b2Vec2(std::sin(k_startAngle), -std::cos(k_startAngle)));
    AddCircle(bob, 0.7f, 20.0f);
    names.AssignName(bob, "bob");
    names.AssignName(AddRevolute(world, middle, bob, pivot), "pendulum");

    for (int i = 0; i < 3; ++i)
    {
        b2Body* load = AddBody(world, b2_dynamicBody, b2Vec2(-6.0f + 6.0f * i, 15.0f));
        if (i == 1)
        {
            AddCircle(load, 0.8f, 1.0f);
        }
        else
        {
            b2PolygonShape triangle;
            const b2Vec2 corners[] = {{-1.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.5f}};
            triangle.Set(corners, 3);
            load->CreateFixture(&triangle, 1.0f);
        }
        names.AssignName(load, "load");
    }
}

/// A car in a drum with hills on its inside: the drum turns slowly against the car's drive, so
/// that the car climbs a little way up its side and drives over hill after hill for ever, like
/// on a treadmill, and can never leave the course.
void Car(b2World& world, WorldJsonSerializer& names)
{
    const b2Vec2 center(0.0f, 20.0f);
    constexpr float k_radius = 20.0f;
    constexpr int k_points = 96;
    constexpr int k_hills = 12;
    b2Body* drum = AddBody(world, b2_kinematicBody, center);
    names.AssignName(drum, "drum");
    b2Vec2 hills[k_points];
    for (int i = 0; i < k_points; ++i)
    {
        // Clockwise; a chain collides on both sides, so either winding holds the car.
        const float angle = -2.0f * b2_pi * float(i) / float(k_points);
        const float r = k_radius - 0.35f * (1.0f + std::sin(float(k_hills) * angle));
        hills[i].Set(r * std::cos(angle), r * std::sin(angle));
    }
    AddChain(drum, hills, k_points, true, names, "hills", 0.9f);
    drum->SetAngularVelocity(-0.2f); // clockwise: the bottom runs against the car at 4 m/s

    const b2Vec2 start = center + b2Vec2(0.0f, 1.2f - k_radius);
    b2Body* car = AddBody(world, b2_dynamicBody, start);
    b2PolygonShape chassis;
    const b2Vec2 outline[] = {{-1.5f, -0.5f}, {1.5f, -0.5f},  {1.5f, 0.0f},
                              {0.0f, 0.9f},   {-1.15f, 0.9f}, {-1.5f, 0.2f}};
    chassis.Set(outline, 6);
    car->CreateFixture(&chassis, 1.0f);
    names.AssignName(car, "car");

    const struct
    {
        float x; ///< along the car, m
        float radius;
        bool motor;
        const char* wheelName;
        const char* jointName;
    } wheels[] = {{-1.0f, 0.4f, true, "rear wheel", "rear suspension"},
                  {1.0f, 0.4f, false, "front wheel", "front suspension"}};
    for (const auto& w : wheels)
    {
        b2Body* wheel = AddBody(world, b2_dynamicBody, start + b2Vec2(w.x, -0.65f));
        AddCircle(wheel, w.radius, 1.0f);
        names.AssignName(wheel, w.wheelName);
        b2WheelJointDef def;
        def.Initialize(car, wheel, wheel->GetPosition(), b2Vec2(0.0f, 1.0f));
        def.enableMotor = w.motor;
        def.motorSpeed = -15.0f;
        // Enough to climb the drum's side to about 30 degrees, not to loop it.
        def.maxMotorTorque = 8.0f;
        compat::SetWheelSpring(def, compat::Spring{4.0f, 0.7f});
        names.AssignName(world.CreateJoint(&def), w.jointName);
    }
}

/// A gear train turned by a motor without end: three wheels on revolute joints coupled by gear
/// joints, the first driven by its axle's motor. A crank pin on the last wheel pushes a piston
/// back and forth on a prismatic joint (a rigid distance joint as the rod), and the piston, a
/// rack, turns a pinion back and forth through a gear joint.
void Gears(b2World& world, WorldJsonSerializer& names)
{
    b2Body* ground = AddGround(world, names, 20.0f);

    const struct
    {
        float x;
        float radius;
    } wheels[] = {{-8.0f, 2.0f}, {-4.0f, 2.0f}, {2.0f, 4.0f}};
    b2Joint* axles[3];
    b2Body* bodies[3];
    for (int i = 0; i < 3; ++i)
    {
        bodies[i] = AddBody(world, b2_dynamicBody, b2Vec2(wheels[i].x, 10.0f));
        AddCircle(bodies[i], wheels[i].radius, 5.0f);
        b2RevoluteJointDef def;
        def.Initialize(ground, bodies[i], bodies[i]->GetPosition());
        if (i == 0)
        {
            def.enableMotor = true;
            def.motorSpeed = 1.0f;
            def.maxMotorTorque = 10000.0f;
        }
        axles[i] = world.CreateJoint(&def);
    }
    names.AssignName(bodies[0], "driver");
    names.AssignName(axles[0], "driver axle");

    const struct
    {
        b2Joint* joint2;
        b2Body* bodyB;
        float ratio;
        const char* name;
    } couplings[] = {
        {axles[1], bodies[1], wheels[1].radius / wheels[0].radius, "first pair"},
        {axles[2], bodies[2], wheels[2].radius / wheels[1].radius, "second pair"},
    };
    b2Joint* previousAxle = axles[0];
    b2Body* previousBody = bodies[0];
    for (const auto& coupling : couplings)
    {
        b2GearJointDef def;
        def.bodyA = previousBody;
        def.bodyB = coupling.bodyB;
        def.joint1 = previousAxle;
        def.joint2 = coupling.joint2;
        def.ratio = coupling.ratio;
        names.AssignName(world.CreateJoint(&def), coupling.name);
        previousAxle = coupling.joint2;
        previousBody = coupling.bodyB;
    }

    // The crank: a pin 2 m from the big wheel's centre, a 9 m rod to the piston, whose stroke
    // runs from 9 to 13 m right of the wheel's centre.
    const b2Vec2 pin(wheels[2].x + 2.0f, 10.0f);
    b2Body* piston = AddBody(world, b2_dynamicBody, pin + b2Vec2(9.0f, 0.0f));
    AddBox(piston, 1.5f, 0.25f, 2.0f);
    names.AssignName(piston, "piston");
    b2PrismaticJointDef slide;
    slide.Initialize(ground, piston, piston->GetPosition(), b2Vec2(1.0f, 0.0f));
    b2Joint* slider = world.CreateJoint(&slide);
    b2DistanceJointDef rod;
    rod.Initialize(bodies[2], piston, pin, piston->GetPosition());
    compat::SetDistance(rod, (piston->GetPosition() - pin).Length(), compat::Spring{});
    names.AssignName(world.CreateJoint(&rod), "rod");

    constexpr float k_pinionRadius = 1.0f;
    b2Body* pinion = AddBody(world, b2_dynamicBody, piston->GetPosition() + b2Vec2(0.0f, 1.3f));
    AddCircle(pinion, k_pinionRadius, 1.0f);
    names.AssignName(pinion, "pinion");
    b2RevoluteJointDef pinionAxle;
    pinionAxle.Initialize(ground, pinion, pinion->GetPosition());
    b2GearJointDef rack;
    rack.bodyA = pinion;
    rack.bodyB = piston;
    rack.joint1 = world.CreateJoint(&pinionAxle);
    rack.joint2 = slider;
    rack.ratio = -1.0f / k_pinionRadius;
    names.AssignName(world.CreateJoint(&rack), "rack and pinion");
}

/// One of each joint kind the other scenes do not show, and a closed chain with balls on it.
void Joints(b2World& world, WorldJsonSerializer& names)
{
    b2Body* ground = AddGround(world, names, 36.0f);
    // Walls at both ends keep every ball in the scene.
    AddEdge(ground, b2Vec2(-36.0f, 0.0f), b2Vec2(-36.0f, 25.0f));
    AddEdge(ground, b2Vec2(36.0f, 0.0f), b2Vec2(36.0f, 25.0f));

    // A rigid distance pendulum, a spring and a rope, hanging from the ground body.
    const struct
    {
        float x;
        const char* name;
    } hangers[] = {{-30.0f, "pendulum"}, {-24.0f, "spring"}, {-18.0f, "rope"}};
    for (const auto& hanger : hangers)
    {
        b2Body* bob = AddBody(world, b2_dynamicBody, b2Vec2(hanger.x + 3.0f, 15.0f));
        AddCircle(bob, 0.5f, 2.0f);
        b2DistanceJointDef def;
        const b2Vec2 top(hanger.x, 20.0f);
        def.Initialize(ground, bob, top, bob->GetPosition());
        const float length = (bob->GetPosition() - top).Length();
        if (std::string(hanger.name) == "spring")
        {
            compat::SetDistance(def, length, compat::Spring{1.0f, 0.1f});
        }
        else if (std::string(hanger.name) == "rope")
        {
            compat::SetRope(def, length + 2.0f);
        }
        else
        {
            compat::SetDistance(def, length, compat::Spring{});
        }
        names.AssignName(world.CreateJoint(&def), hanger.name);
    }

    // A pulley with unequal loads.
    b2Body* heavy = AddBody(world, b2_dynamicBody, b2Vec2(-10.0f, 10.0f));
    AddBox(heavy, 1.0f, 1.0f, 2.0f);
    b2Body* light = AddBody(world, b2_dynamicBody, b2Vec2(-4.0f, 10.0f));
    AddBox(light, 1.0f, 1.0f, 1.0f);
    b2PulleyJointDef pulley;
    pulley.Initialize(heavy, light, b2Vec2(-10.0f, 20.0f), b2Vec2(-4.0f, 20.0f),
                      heavy->GetPosition(), light->GetPosition(), 1.5f);
    names.AssignName(world.CreateJoint(&pulley), "pulley");

    // An elevator on a prismatic joint with a motor and limits, and a swing on a limited
    // revolute joint.
    b2Body* elevator = AddBody(world, b2_dynamicBody, b2Vec2(4.0f, 2.0f));
    AddBox(elevator, 2.0f, 0.25f, 1.0f);
    b2PrismaticJointDef lift;
    lift.Initialize(ground, elevator, elevator->GetPosition(), b2Vec2(0.0f, 1.0f));
    lift.enableLimit = true;
    lift.lowerTranslation = 0.0f;
    lift.upperTranslation = 10.0f;
    lift.enableMotor = true;
    lift.maxMotorForce = 500.0f;
    lift.motorSpeed = 2.0f;
    names.AssignName(world.CreateJoint(&lift), "elevator");

    b2Body* swing = AddBody(world, b2_dynamicBody, b2Vec2(12.0f, 14.0f));
    AddBox(swing, 0.25f, 3.0f, 1.0f);
    b2RevoluteJointDef hinge;
    hinge.Initialize(ground, swing, b2Vec2(12.0f, 17.0f));
    hinge.enableLimit = true;
    hinge.lowerAngle = -0.25f * b2_pi;
    hinge.upperAngle = 0.25f * b2_pi;
    names.AssignName(world.CreateJoint(&hinge), "swing");
    swing->SetAngularVelocity(2.0f);

    // Two boxes welded into an L, a puck held back by a friction joint, a balloon on a mouse
    // joint.
    b2Body* foot = AddBody(world, b2_dynamicBody, b2Vec2(18.0f, 0.5f));
    AddBox(foot, 1.5f, 0.5f, 1.0f);
    b2Body* leg = AddBody(world, b2_dynamicBody, b2Vec2(16.5f, 2.5f));
    AddBox(leg, 0.5f, 1.5f, 1.0f);
    b2WeldJointDef weld;
    weld.Initialize(foot, leg, b2Vec2(16.5f, 1.0f));
    names.AssignName(world.CreateJoint(&weld), "weld");

    // The puck floats as on a table seen from above: without gravity, its friction joint
    // brings it to rest.
    b2Body* puck = AddBody(world, b2_dynamicBody, b2Vec2(21.0f, 6.0f));
    AddBox(puck, 0.5f, 0.5f, 1.0f);
    puck->SetGravityScale(0.0f);
    puck->SetLinearVelocity(b2Vec2(2.0f, 0.0f));
    puck->SetAngularVelocity(3.0f);
    b2FrictionJointDef friction;
    friction.Initialize(ground, puck, puck->GetPosition());
    friction.maxForce = 5.0f;
    friction.maxTorque = 1.0f;
    names.AssignName(world.CreateJoint(&friction), "friction");

    b2Body* balloon = AddBody(world, b2_dynamicBody, b2Vec2(25.5f, 8.0f));
    AddCircle(balloon, 1.0f, 0.2f);
    b2MouseJointDef mouse;
    mouse.bodyA = ground;
    mouse.bodyB = balloon;
    mouse.target = balloon->GetPosition();
    mouse.maxForce = 50.0f;
    compat::SetMouseSpring(mouse, compat::Spring{1.0f, 0.5f});
    b2MouseJoint* string = static_cast<b2MouseJoint*>(world.CreateJoint(&mouse));
    string->SetTarget(b2Vec2(25.5f, 14.0f));
    names.AssignName(string, "balloon string");

    // A closed chain: a rock that balls bounce off.
    b2Body* rock = AddBody(world, b2_staticBody, b2Vec2(31.0f, 3.0f));
    const b2Vec2 outline[] = {{-3.0f, -3.0f}, {3.0f, -3.0f}, {3.0f, 0.0f},
                              {1.0f, 2.0f},   {-1.0f, 2.0f}, {-3.0f, 0.0f}};
    AddChain(rock, outline, int32(std::size(outline)), true, names, "rock");
    for (int i = 0; i < 3; ++i)
    {
        b2Body* ball = AddBody(world, b2_dynamicBody, b2Vec2(29.5f + 1.5f * i, 9.0f + 1.5f * i));
        AddCircle(ball, 0.4f, 1.0f, 0.5f);
    }
}

/// Chains of both windings with bodies on them and in them, on both sides of the chains (a
/// chain of Box2D 2.4 alone collides on its right-hand side only and would let half of them
/// through): boxes on a ground drawn left to right and on a shelf drawn right to left, balloons
/// under the shelf, a box on and a ball in a loop of each winding, and a turning drum of each
/// winding with boxes and balls tumbling inside.
void Windings(b2World& world, WorldJsonSerializer& names)
{
    b2Body* ground = AddBody(world, b2_staticBody, b2Vec2(0.0f, 0.0f));
    names.AssignName(ground, "ground");
    const b2Vec2 floor[] = {{-32.0f, 16.0f}, {-32.0f, 0.0f}, {32.0f, 0.0f}, {32.0f, 16.0f}};
    AddChain(ground, floor, int32(std::size(floor)), false, names, "left to right");
    for (const float x : {-6.0f, 6.0f})
    {
        AddBox(AddBody(world, b2_dynamicBody, b2Vec2(x, 0.5f)), 0.5f, 0.5f, 1.0f);
    }

    // The shelf's ends bend down, so that a balloon under it stays there.
    const b2Vec2 shelf[] = {{4.0f, 8.0f}, {3.0f, 9.0f}, {-3.0f, 9.0f}, {-4.0f, 8.0f}};
    AddChain(ground, shelf, int32(std::size(shelf)), false, names, "right to left");
    AddBox(AddBody(world, b2_dynamicBody, b2Vec2(0.0f, 9.5f)), 0.5f, 0.5f, 1.0f);
    for (const float x : {-1.5f, 1.5f})
    {
        b2Body* balloon = AddBody(world, b2_dynamicBody, b2Vec2(x, 8.4f));
        AddCircle(balloon, 0.6f, 0.2f);
        balloon->SetGravityScale(-1.0f);
        names.AssignName(balloon, "balloon");
    }

    // A hollow rock of each winding, a box on it and a ball in it.
    const b2Vec2 outline[] = {{-2.5f, -1.5f}, {2.5f, -1.5f}, {2.5f, 0.5f},
                              {1.5f, 1.5f},   {-1.5f, 1.5f}, {-2.5f, 0.5f}};
    b2Vec2 reversed[std::size(outline)];
    std::reverse_copy(std::begin(outline), std::end(outline), reversed);
    const struct
    {
        float x;
        const b2Vec2* outline;
        const char* name;
    } rocks[] = {{-25.0f, outline, "counter-clockwise"}, {25.0f, reversed, "clockwise"}};
    for (const auto& r : rocks)
    {
        const b2Vec2 center(r.x, 3.0f);
        AddChain(AddBody(world, b2_staticBody, center), r.outline, int32(std::size(outline)), true,
                 names, r.name);
        AddBox(AddBody(world, b2_dynamicBody, center + b2Vec2(0.0f, 2.0f)), 0.5f, 0.5f, 1.0f);
        AddCircle(AddBody(world, b2_dynamicBody, center + b2Vec2(0.0f, -0.8f)), 0.5f, 1.0f);
    }

    // A drum of each winding, turning the way its points run, with a load tumbling inside.
    constexpr int k_drumPoints = 32;
    constexpr float k_drumRadius = 5.0f;
    const struct
    {
        float x;
        float turn; ///< +1 counter-clockwise
        const char* name;
    } drums[] = {{-14.0f, 1.0f, "counter-clockwise"}, {14.0f, -1.0f, "clockwise"}};
    for (const auto& d : drums)
    {
        const b2Vec2 center(d.x, 6.0f);
        b2Body* drum = AddBody(world, b2_kinematicBody, center);
        b2Vec2 rim[k_drumPoints];
        for (int i = 0; i < k_drumPoints; ++i)
        {
            const float angle = d.turn * 2.0f * b2_pi * float(i) / float(k_drumPoints);
            rim[i] = k_drumRadius * b2Vec2(std::cos(angle), std::sin(angle));
        }
        AddChain(drum, rim, k_drumPoints, true, names, d.name, 0.6f);
        drum->SetAngularVelocity(0.4f * d.turn);
        names.AssignName(drum, "drum");
        for (int i = 0; i < 4; ++i)
        {
            b2Body* load = AddBody(world, b2_dynamicBody,
                                   center + b2Vec2(-1.5f + 1.0f * float(i), -3.5f + (i % 2)));
            if (i % 2 == 0)
            {
                AddBox(load, 0.5f, 0.5f, 1.0f);
            }
            else
            {
                AddCircle(load, 0.5f, 1.0f);
            }
        }
    }
}

const struct
{
    const char* file;
    SceneFcn build;
    bool numericFloats; ///< readable numbers, else exact hex strings
} k_scenes[] = {
    {"bridge.json", Bridge, true},  {"car.json", Car, true},
    {"gears.json", Gears, true},    {"joints.json", Joints, true},
    {"stacks.json", Stacks, false}, {"windings.json", Windings, true},
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: make_example_worlds DIRECTORY\n";
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    int failures = 0;
    for (const auto& scene : k_scenes)
    {
        WorldJsonSerializer writer(scene.numericFloats);
        writer.m_shortestFloats = scene.numericFloats; // as the testbed's "Readable floats" saves
        writer.SetMessageHandler(
            [&](const WorldJsonMessage& message)
            {
                std::cerr << scene.file << ": " << message.text << "\n";
                failures += message.kind != WorldJsonMessage::e_note;
            });
        b2World world(k_gravity);
        scene.build(world, writer);
        writer.WorldToFile(&world, (std::filesystem::path(argv[1]) / scene.file).c_str());
    }
    return failures == 0 ? 0 : 1;
}
