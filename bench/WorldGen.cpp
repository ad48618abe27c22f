/*
 * Turns a body count and a seed into plain world definitions, and turns such definitions into live
 * Box2D worlds. One random stream feeds a whole definition: bodies come first, then the joints,
 * which read the bodies' positions and angles to start near a solved state. Because each choice
 * takes its numbers from that one stream, adding, removing or reordering a draw changes everything
 * generated after it. Bodies and joints refer to each other by position in their lists, so
 * building keeps the list order and creates all bodies before the first joint.
 */
#include "WorldGen.h"

#include "WorldJsonSerializer.h"

#include <algorithm>
#include <cmath>

namespace bench
{
namespace
{

constexpr float k_pi = 3.14159265358979f;
/// Distance between neighbouring body origins on the layout grid, m.
constexpr float k_gridSpacing = 4.0f;
/// One joint per this many bodies (at least one of each kind).
constexpr int k_bodiesPerJoint = 4;
/// Share of bodies, fixtures and joints that carry a name.
constexpr float k_namedShare = 0.1f;

/// Each cycle of joints makes one of each of the format's kinds, in their order: the gear comes
/// after a revolute and a prismatic joint for it to couple.
static_assert(worldjson::JointKindIndex(e_gearJoint) > worldjson::JointKindIndex(e_revoluteJoint) &&
                  worldjson::JointKindIndex(e_gearJoint) >
                      worldjson::JointKindIndex(e_prismaticJoint),
              "gear joints come after the joints they couple");
/// The joints of a cycle: the format's kinds of Box2D 2.3, which stand before Box2D 2.4's motor
/// joint (generated worlds stay as they were).
///
/// Generated worlds are not stable under long stepping, motor joints or not: GenerateWorld(300)
/// stepped at 1/60 s reaches speeds of 1e19 m/s in a distance joint's position solver by step
/// 99, and its steps grow slow well before that. With the motor joint in the cycle, the random
/// stream shifts and the same world blows up at step 4; it does so with its motor joints taken
/// out too. Once a body's position is NaN, the broad-phase hands Box2D 2.4.1 a contact list
/// that loops, and b2ContactManager::AddPair spins. Tests that step these worlds keep to a few
/// dozen steps.
constexpr int k_cycleKinds = worldjson::JointKindIndex(e_motorJoint);
// The cycle takes the kinds from the front of the format's table, so a kind added behind the motor
// joint would be left out unnoticed; this stops the build instead.
static_assert(k_cycleKinds == int(worldjson::k_jointKindCount) - 1,
              "the motor joint is the format's last kind, the one not generated");

/// A small, generator defined to the bit (xorshift64*), so a seed gives the same world everywhere.
class Random
{
public:
    // The seed changes only the low 32 bits of the constant, whose high bits are not all zero, so
    // no seed can give the state 0, which the shifts would never leave.
    explicit Random(uint32_t seed) : m_state(0x9E3779B97F4A7C15ull ^ seed) {}

    /// Uniform in [0, 1).
    float Unit()
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        // The shift by 40 keeps the top 24 bits, as many as a float's significand holds, so the
        // conversion is exact and the largest result is 1 - 2^-24, never 1.
        return float((m_state * 0x2545F4914F6CDD1Dull) >> 40) / float(1 << 24);
    }
    float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }
    /// Uniform integer in [lo, hi].
    int Int(int lo, int hi) { return lo + int(Unit() * float(hi - lo + 1)) % (hi - lo + 1); }
    // Takes one number from the stream whatever p is. The draws made behind a successful chance
    // are extra, so changing a probability also shifts what follows.
    bool Chance(float p) { return Unit() < p; }
    b2Vec2 Vector(float extent) { return b2Vec2(Range(-extent, extent), Range(-extent, extent)); }

private:
    // Never 0. Unit() moves it one step per call; Range, Int and Chance each cost one step, Vector
    // two.
    uint64_t m_state;
};

// Works from the definition's position and angle, so no b2Body has to exist yet. A body at (4, 0)
// with angle 0 sees the world point (6, 0) as (2, 0).
b2Vec2 LocalPoint(const b2BodyDef& body, const b2Vec2& worldPoint)
{
    return b2MulT(b2Transform(body.position, b2Rot(body.angle)), worldPoint);
}

// Places 3 to 8 corners on a circle around an offset centre, at rising angles, which gives the
// counter-clockwise order the definition promises.
ShapeDefinition Polygon(Random& random)
{
    ShapeDefinition shape;
    shape.kind = ShapeKind::e_polygon;
    const int count = random.Int(3, b2_maxPolygonVertices);
    const float radius = random.Range(0.25f, 0.8f);
    const b2Vec2 center = random.Vector(0.3f);
    const float step = 2.0f * k_pi / float(count);
    // The jitter of a quarter step each way leaves neighbours at least half a step apart. With 8
    // corners the step is 45 degrees and the smallest gap 22.5, which at radius 0.25 m is still a
    // side of about 0.1 m, well above the distance at which Box2D merges vertices.
    for (int k = 0; k < count; ++k)
    {
        // Points on one circle are in convex position; the jitter keeps them in order.
        const float angle = step * (float(k) + random.Range(-0.25f, 0.25f));
        shape.points.push_back(center + radius * b2Vec2(std::cos(angle), std::sin(angle)));
    }
    return shape;
}

ShapeDefinition Circle(Random& random)
{
    ShapeDefinition shape;
    shape.kind = ShapeKind::e_circle;
    shape.radius = random.Range(0.2f, 0.8f);
    shape.center = random.Vector(0.3f);
    return shape;
}

// Makes a segment 1 to 6 m long, turned about its midpoint and then shifted by up to 0.5 m on each
// axis.
ShapeDefinition Edge(Random& random)
{
    ShapeDefinition shape;
    shape.kind = ShapeKind::e_edge;
    const float half = random.Range(0.5f, 3.0f);
    const b2Rot rotation(random.Range(-k_pi, k_pi));
    const b2Vec2 offset = random.Vector(0.5f);
    shape.points = {offset + b2Mul(rotation, b2Vec2(-half, 0.0f)),
                    offset + b2Mul(rotation, b2Vec2(half, 0.0f))};
    return shape;
}

// Walks from left to right: x grows by at least 0.2 m per point, so the chain cannot cross itself.
// The mean step in x is 0.35 m, so starting at -0.175 m per point roughly centres it on the body;
// 100 points start at -17.5 m.
ShapeDefinition Chain(Random& random)
{
    ShapeDefinition shape;
    shape.kind = ShapeKind::e_chain;
    const int count = random.Int(10, 100);
    // Consecutive points at least 0.2 m apart, far above b2_linearSlop.
    b2Vec2 point(-0.175f * float(count), 0.0f);
    for (int i = 0; i < count; ++i)
    {
        shape.points.push_back(point);
        point += b2Vec2(random.Range(0.2f, 0.5f), random.Range(-0.2f, 0.2f));
    }
    // One draw decides both ghost vertices, so a chain has both or neither. They lie beyond the
    // ends in the walking direction and continue the line instead of folding back over it.
    if (random.Chance(0.5f))
    {
        shape.hasPrevVertex = true;
        shape.prevVertex = shape.points.front() - b2Vec2(0.3f, 0.1f);
        shape.hasNextVertex = true;
        shape.nextVertex = shape.points.back() + b2Vec2(0.3f, 0.1f);
    }
    return shape;
}

// The body type decides the shape and the density. Static bodies get a chain (40%), an edge (30%)
// or a polygon (30%) and keep the default density.
FixtureDefinition Fixture(Random& random, b2BodyType type, const std::string& name)
{
    FixtureDefinition fixture;
    if (type == b2_staticBody)
    {
        const float pick = random.Unit();
        fixture.shape = pick < 0.4f ? Chain(random) : pick < 0.7f ? Edge(random) : Polygon(random);
    }
    else
    {
        // Kinematic bodies come here too. Chains and edges have no area and so no mass, which a
        // dynamic body needs from its fixtures.
        fixture.shape = random.Chance(0.6f) ? Polygon(random) : Circle(random);
        fixture.def.density = random.Range(0.5f, 3.0f);
    }
    fixture.def.friction = random.Range(0.0f, 1.0f);
    fixture.def.restitution = random.Chance(0.3f) ? random.Range(0.1f, 0.6f) : 0.0f;
    fixture.def.isSensor = random.Chance(0.03f);
    if (random.Chance(0.1f))
    {
        // The category becomes 2, 4 or 8, and the mask 0xFFFD accepts all but category 2. Box2D
        // wants both fixtures to accept each other, so two of these with category 2 do not
        // collide.
        fixture.def.filter.categoryBits = uint16(1u << random.Int(1, 3));
        fixture.def.filter.maskBits = uint16(0xFFFFu & ~2u);
    }
    if (random.Chance(0.05f))
    {
        // Fixtures sharing a negative group never collide, whatever their categories and masks
        // say. Three groups make such matches likely in larger worlds.
        fixture.def.filter.groupIndex = int16(-random.Int(1, 3));
    }
    if (random.Chance(k_namedShare))
    {
        fixture.name = name;
    }
    return fixture;
}

// Places body `index` in its grid cell, row by row: with 3 columns, index 7 stands in column 1 of
// row 2, at (4, 8). About 10% of bodies are static, 5% kinematic and the rest dynamic.
BodyDefinition Body(Random& random, int index, int columns)
{
    BodyDefinition body;
    b2BodyDef& def = body.def;
    // The first body is static, so every world has ground for mouse joints.
    const float pick = index == 0 ? 0.0f : random.Unit();
    def.type = pick < 0.1f ? b2_staticBody : pick < 0.15f ? b2_kinematicBody : b2_dynamicBody;
    def.position.Set(k_gridSpacing * float(index % columns),
                     k_gridSpacing * float(index / columns));
    def.angle = random.Range(-k_pi, k_pi);
    if (def.type != b2_staticBody)
    {
        def.linearVelocity = random.Vector(5.0f);
        def.angularVelocity = random.Range(-2.0f, 2.0f);
    }
    // These settings matter for bodies moved by forces. The other types keep Box2D's defaults and
    // take no draws for them.
    if (def.type == b2_dynamicBody)
    {
        def.linearDamping = random.Chance(0.2f) ? random.Range(0.1f, 0.5f) : 0.0f;
        def.angularDamping = random.Chance(0.2f) ? random.Range(0.1f, 0.5f) : 0.0f;
        def.gravityScale = random.Chance(0.1f) ? 0.5f : 1.0f;
        def.bullet = random.Chance(0.02f);
        def.allowSleep = !random.Chance(0.05f);
        def.awake = random.Chance(0.8f);
        def.fixedRotation = random.Chance(0.05f);
        compat::SetActive(def, !random.Chance(0.03f));
    }
    const int fixtureCount = def.type == b2_dynamicBody ? random.Int(1, 3) : 1;
    for (int k = 0; k < fixtureCount; ++k)
    {
        body.fixtures.push_back(
            Fixture(random, def.type, "fixture" + std::to_string(index) + "." + std::to_string(k)));
    }
    if (random.Chance(k_namedShare))
    {
        body.name = "body" + std::to_string(index);
    }
    return body;
}

/// Fills the kind's fields of `joint`, whose bodies are already chosen.
void FillJoint(Random& random, const WorldDefinition& world, JointDefinition& joint)
{
    const b2BodyDef& a = world.bodies[joint.bodyA].def;
    const b2BodyDef& b = world.bodies[joint.bodyB].def;
    // Both local anchors name this one world point, so joints that keep them have no anchor error
    // at the start. Kinds that attach elsewhere overwrite them below.
    const b2Vec2 middle = 0.5f * (a.position + b.position);
    const float distance = b2Distance(a.position, b.position);
    joint.anchorA = LocalPoint(a, middle);
    joint.anchorB = LocalPoint(b, middle);
    switch (joint.kind)
    {
    case e_revoluteJoint:
        // With the present angle difference as reference, the joint angle starts at 0. The lower
        // limit is drawn at or below 0 and the upper at or above it, so the start lies within the
        // limits and lower <= upper holds.
        joint.referenceAngle = b.angle - a.angle;
        joint.enableLimit = random.Chance(0.5f);
        joint.lower = random.Range(-0.5f, 0.0f);
        joint.upper = random.Range(0.0f, 0.5f);
        joint.enableMotor = random.Chance(0.5f);
        joint.motorSpeed = random.Range(-2.0f, 2.0f);
        joint.maxMotor = random.Range(10.0f, 100.0f);
        break;
    case e_prismaticJoint:
    {
        const float angle = random.Range(-k_pi, k_pi);
        // The direction is chosen in world coordinates and turned into body A's frame, where Box2D
        // expects it; a rotation keeps its unit length.
        joint.axis = b2MulT(b2Rot(a.angle), b2Vec2(std::cos(angle), std::sin(angle)));
        joint.referenceAngle = b.angle - a.angle;
        joint.enableLimit = random.Chance(0.5f);
        joint.lower = random.Range(-1.0f, 0.0f);
        joint.upper = random.Range(0.0f, 1.0f);
        joint.enableMotor = random.Chance(0.5f);
        joint.motorSpeed = random.Range(-1.0f, 1.0f);
        joint.maxMotor = random.Range(10.0f, 100.0f);
        break;
    }
    case e_distanceJoint:
        joint.anchorA.SetZero();
        joint.anchorB.SetZero();
        // The anchors are the body origins, so the present distance is the rest length and the
        // joint starts without stretch. Half of these joints keep the default spring.
        joint.length = distance;
        if (random.Chance(0.5f))
        {
            joint.spring = {random.Range(1.0f, 4.0f), random.Range(0.1f, 0.9f)};
        }
        break;
    case e_pulleyJoint:
        joint.anchorA.SetZero();
        joint.anchorB.SetZero();
        // The ground anchors hang 6 m straight above the body origins, matching both lengths of 6
        // m, so the rope is exactly taut at the start for any ratio.
        joint.groundA = a.position + b2Vec2(0.0f, 6.0f);
        joint.groundB = b.position + b2Vec2(0.0f, 6.0f);
        joint.length = 6.0f;
        joint.lengthB = 6.0f;
        joint.ratio = random.Chance(0.5f) ? 1.0f : random.Range(0.5f, 2.0f);
        break;
    case e_mouseJoint:
        joint.anchorA.SetZero();
        // This is a world point, unlike the other kinds' local anchors. The target lies 0.3 m away
        // on each axis, so the joint has something to pull from the first step.
        joint.anchorB = b.position;
        joint.target = b.position + b2Vec2(0.3f, 0.3f);
        joint.maxForce = random.Range(100.0f, 1000.0f);
        joint.spring = {5.0f, 0.7f};
        break;
    case e_wheelJoint:
        // The wheel's centre, body B's origin, is expressed in body A's frame, and the axis is the
        // world's up direction in that frame, so the suspension starts with no offset.
        joint.anchorA = LocalPoint(a, b.position);
        joint.anchorB.SetZero();
        joint.axis = b2MulT(b2Rot(a.angle), b2Vec2(0.0f, 1.0f));
        joint.enableMotor = random.Chance(0.5f);
        joint.motorSpeed = random.Range(-10.0f, 10.0f);
        joint.maxMotor = random.Range(10.0f, 50.0f);
        joint.spring = {random.Range(2.0f, 6.0f), 0.7f};
        break;
    case e_frictionJoint:
        joint.maxForce = random.Range(1.0f, 20.0f);
        joint.maxTorque = random.Range(1.0f, 5.0f);
        break;
    case e_ropeJoint:
        joint.anchorA.SetZero();
        joint.anchorB.SetZero();
        // Half a metre more than the present distance, so the rope starts slack.
        joint.length = distance + 0.5f;
        break;
    case e_gearJoint:
    case e_weldJoint: // the reference angle stays 0, as a reader rebuilds it
        break;
    case e_motorJoint: // not generated
    case e_unknownJoint:
        break;
    }
}

/// A body near `body` other than it.
int Neighbour(Random& random, int body, int bodyCount)
{
    return (body + random.Int(1, 4)) % bodyCount;
}

// Appends joints in repeating cycles of the kinds. Needs at least one dynamic body for body B and
// one static body for mouse joints; the random pick from a list has no result for an empty one.
void GenerateJoints(Random& random, WorldDefinition& world)
{
    const int bodyCount = int(world.bodies.size());
    std::vector<int> dynamicBodies;
    std::vector<int> staticBodies;
    for (int i = 0; i < bodyCount; ++i)
    {
        const b2BodyType type = world.bodies[i].def.type;
        if (type == b2_dynamicBody)
        {
            dynamicBodies.push_back(i);
        }
        else if (type == b2_staticBody)
        {
            staticBodies.push_back(i);
        }
    }
    const int cycleLength = k_cycleKinds;
    // 2,000 bodies get 500 joints; a small world still gets one full cycle, so each generated kind
    // appears in the loop at least once.
    const int jointCount = std::max(cycleLength, bodyCount / k_bodiesPerJoint);
    int lastRevolute = -1;
    int lastPrismatic = -1;
    for (int j = 0; j < jointCount; ++j)
    {
        JointDefinition joint;
        joint.kind = worldjson::k_jointKinds[j % cycleLength].type;
        joint.bodyB = dynamicBodies[random.Int(0, int(dynamicBodies.size()) - 1)];
        // A mouse joint hangs on a static body as its ground. Otherwise body A lies 1 to 4 places
        // after body B in the list, wrapping at the end, which gives a different body when there
        // are more than four.
        joint.bodyA = joint.kind == e_mouseJoint
                          ? staticBodies[random.Int(0, int(staticBodies.size()) - 1)]
                          : Neighbour(random, joint.bodyB, bodyCount);
        if (joint.kind == e_gearJoint)
        {
            // A gear joins body B of each coupled joint; two joints on one body make none.
            joint.joint1 = lastRevolute;
            joint.joint2 = lastPrismatic;
            // In the first cycle both positions are already set, as the assertion on the kinds'
            // order guarantees. Later gears couple the newest pair.
            joint.bodyA = world.joints[lastRevolute].bodyB;
            joint.bodyB = world.joints[lastPrismatic].bodyB;
            joint.ratio = random.Range(0.5f, 2.0f);
            if (joint.bodyA == joint.bodyB)
            {
                // Box2D asserts that a joint's bodies differ, so the gear becomes a weld with a
                // fresh body A. The coupled positions and the ratio stay filled in, but building a
                // weld does not read them.
                joint.kind = e_weldJoint;
                joint.bodyA = Neighbour(random, joint.bodyB, bodyCount);
            }
        }
        joint.collideConnected = random.Chance(0.1f);
        // Has to follow the gear block, which can still change the kind and the bodies that the
        // anchors are computed from.
        FillJoint(random, world, joint);
        if (random.Chance(k_namedShare))
        {
            joint.name = "joint" + std::to_string(j);
        }
        if (joint.kind == e_revoluteJoint)
        {
            // `j` is also the position this joint gets in the list, since each pass appends
            // exactly one.
            lastRevolute = j;
        }
        else if (joint.kind == e_prismaticJoint)
        {
            lastPrismatic = j;
        }
        world.joints.push_back(joint);
    }
}

// The four shapes are declared outside the switch because the definition points at one of them
// until CreateFixture, which clones it. The fixture definition is copied first, so the caller's
// stays untouched.
b2Fixture* BuildFixture(b2Body* body, const FixtureDefinition& definition)
{
    const ShapeDefinition& shape = definition.shape;
    b2CircleShape circle;
    b2EdgeShape edge;
    b2ChainShape chain;
    b2PolygonShape polygon;
    b2FixtureDef def = definition.def;
    switch (shape.kind)
    {
    case ShapeKind::e_circle:
        circle.m_radius = shape.radius;
        circle.m_p = shape.center;
        def.shape = &circle;
        break;
    case ShapeKind::e_edge:
        compat::SetEdge(edge, shape.points[0], shape.points[1]);
        def.shape = &edge;
        break;
    case ShapeKind::e_chain:
        // A null pointer stands for an absent ghost vertex.
        compat::CreateChain(chain, shape.points.data(), int32(shape.points.size()),
                            shape.hasPrevVertex ? &shape.prevVertex : nullptr,
                            shape.hasNextVertex ? &shape.nextVertex : nullptr);
        def.shape = &chain;
        break;
    case ShapeKind::e_polygon:
        polygon.Set(shape.points.data(), int32(shape.points.size()));
        def.shape = &polygon;
        break;
    }
    return body->CreateFixture(&def);
}

// `bodies` and `joints` must be in the definitions' order, as the stored positions index straight
// into them. Kinds that are not generated yield null.
b2Joint* BuildJoint(b2World* world, const JointDefinition& definition,
                    const std::vector<b2Body*>& bodies, const std::vector<b2Joint*>& joints)
{
    b2Body* bodyA = bodies[definition.bodyA];
    b2Body* bodyB = bodies[definition.bodyB];
    // Every definition gets its bodies before the spring helpers read their masses.
    const auto attach = [&](b2JointDef& def)
    {
        def.bodyA = bodyA;
        def.bodyB = bodyB;
        def.collideConnected = definition.collideConnected;
    };
    switch (definition.kind)
    {
    case e_revoluteJoint:
    {
        b2RevoluteJointDef def;
        attach(def);
        def.localAnchorA = definition.anchorA;
        def.localAnchorB = definition.anchorB;
        def.referenceAngle = definition.referenceAngle;
        def.enableLimit = definition.enableLimit;
        def.lowerAngle = definition.lower;
        def.upperAngle = definition.upper;
        def.enableMotor = definition.enableMotor;
        def.motorSpeed = definition.motorSpeed;
        def.maxMotorTorque = definition.maxMotor;
        return world->CreateJoint(&def);
    }
    case e_prismaticJoint:
    {
        b2PrismaticJointDef def;
        attach(def);
        def.localAnchorA = definition.anchorA;
        def.localAnchorB = definition.anchorB;
        def.localAxisA = definition.axis;
        def.referenceAngle = definition.referenceAngle;
        def.enableLimit = definition.enableLimit;
        def.lowerTranslation = definition.lower;
        def.upperTranslation = definition.upper;
        def.enableMotor = definition.enableMotor;
        def.motorSpeed = definition.motorSpeed;
        def.maxMotorForce = definition.maxMotor;
        return world->CreateJoint(&def);
    }
    case e_distanceJoint:
    case e_ropeJoint:
    {
        // Ropes are built as distance joints too. Only the length handling differs: a rope passes
        // its maximum length, a distance joint its rest length and spring.
        b2DistanceJointDef def;
        attach(def);
        def.localAnchorA = definition.anchorA;
        def.localAnchorB = definition.anchorB;
        if (definition.kind == e_ropeJoint)
        {
            compat::SetRope(def, definition.length);
        }
        else
        {
            compat::SetDistance(def, definition.length, definition.spring);
        }
        return world->CreateJoint(&def);
    }
    case e_pulleyJoint:
    {
        b2PulleyJointDef def;
        attach(def);
        def.groundAnchorA = definition.groundA;
        def.groundAnchorB = definition.groundB;
        def.localAnchorA = definition.anchorA;
        def.localAnchorB = definition.anchorB;
        def.lengthA = definition.length;
        def.lengthB = definition.lengthB;
        def.ratio = definition.ratio;
        return world->CreateJoint(&def);
    }
    case e_mouseJoint:
    {
        b2MouseJointDef def;
        attach(def);
        // Box2D takes the grabbed point on body B from the target given at creation. The joint is
        // therefore created at the grab point and moved to its real target afterwards; creating it
        // with the real target would grab the body in another place.
        def.target = definition.anchorB;
        def.maxForce = definition.maxForce;
        compat::SetMouseSpring(def, definition.spring);
        b2MouseJoint* mouse = static_cast<b2MouseJoint*>(world->CreateJoint(&def));
        mouse->SetTarget(definition.target);
        return mouse;
    }
    case e_gearJoint:
    {
        b2GearJointDef def;
        attach(def);
        // The coupled joints come earlier in the list, so they are already built.
        def.joint1 = joints[definition.joint1];
        def.joint2 = joints[definition.joint2];
        def.ratio = definition.ratio;
        return world->CreateJoint(&def);
    }
    case e_wheelJoint:
    {
        b2WheelJointDef def;
        attach(def);
        def.localAnchorA = definition.anchorA;
        def.localAnchorB = definition.anchorB;
        def.localAxisA = definition.axis;
        def.enableMotor = definition.enableMotor;
        def.motorSpeed = definition.motorSpeed;
        def.maxMotorTorque = definition.maxMotor;
        compat::SetWheelSpring(def, definition.spring);
        return world->CreateJoint(&def);
    }
    case e_weldJoint:
    {
        b2WeldJointDef def;
        attach(def);
        def.localAnchorA = definition.anchorA;
        def.localAnchorB = definition.anchorB;
        return world->CreateJoint(&def);
    }
    case e_frictionJoint:
    {
        b2FrictionJointDef def;
        attach(def);
        def.localAnchorA = definition.anchorA;
        def.localAnchorB = definition.anchorB;
        def.maxForce = definition.maxForce;
        def.maxTorque = definition.maxTorque;
        return world->CreateJoint(&def);
    }
    case e_motorJoint: // not generated
    case e_unknownJoint:
        break;
    }
    return nullptr;
}

} // namespace

WorldDefinition GenerateWorld(int bodyCount, uint32_t seed)
{
    Random random(seed);
    WorldDefinition world;
    // The grid is about square: 300 bodies give 18 columns and 17 rows.
    const int columns = int(std::ceil(std::sqrt(double(bodyCount))));
    world.bodies.reserve(size_t(bodyCount));
    for (int i = 0; i < bodyCount; ++i)
    {
        world.bodies.push_back(Body(random, i, columns));
    }
    // Comes after the last body, since it sorts the bodies by type and reads their positions and
    // angles.
    GenerateJoints(random, world);
    return world;
}

// Finds the largest cell that fits the whole grid in the scene, scales the shapes by the same
// factor, and then fills the cells row by row from the bottom.
WorldDefinition GenerateScene(int bodyCount, SceneKind kind, uint32_t seed)
{
    // GenerateWorld's shapes reach at most 0.8 m + 0.3 m from their body's origin: a cell of
    // k_shapeCell holds one; smaller cells hold them scaled down.
    constexpr float k_shapeCell = 2.4f;
    constexpr float k_sceneWidth = 64.0f;
    constexpr float k_sceneHeight = 44.0f;
    constexpr float k_groundHalfHeight = 1.0f;
    Random random(seed);
    WorldDefinition world;
    // Columns and rows follow the scene's proportions: 2,000 bodies give 54 columns and 38 rows.
    // The lower bound of 1 keeps the divisions below defined for a scene of no bodies.
    const int columns =
        std::max(1, int(std::ceil(std::sqrt(double(bodyCount) * k_sceneWidth / k_sceneHeight))));
    const int rows = std::max(1, (bodyCount + columns - 1) / columns);
    // For 2,000 bodies the height decides: 44 / 38 is about 1.16 m, against 64 / 54 or 1.19 m, so
    // shapes shrink to about 0.48 of their size. For 100 bodies (13 by 8) the full 2.4 m fits and
    // the scale is 1.
    const float cell =
        std::min(k_shapeCell, std::min(k_sceneWidth / float(columns), k_sceneHeight / float(rows)));
    const float scale = cell / k_shapeCell;
    const float left = -0.5f * cell * float(columns - 1);
    if (kind == SceneKind::e_drifting)
    {
        world.gravity.SetZero();
    }
    else
    {
        BodyDefinition ground;
        // The slab's centre lies one half-height below 0, so its top is at y = 0, the lower edge
        // of the first row of cells.
        ground.def.position.Set(0.0f, -k_groundHalfHeight);
        FixtureDefinition slab;
        slab.shape.kind = ShapeKind::e_polygon;
        // Reaches half a cell past the outer edge of the grid on both sides.
        const float halfWidth = -left + cell;
        slab.shape.points = {
            b2Vec2(-halfWidth, -k_groundHalfHeight), b2Vec2(halfWidth, -k_groundHalfHeight),
            b2Vec2(halfWidth, k_groundHalfHeight), b2Vec2(-halfWidth, k_groundHalfHeight)};
        slab.def.friction = 0.6f;
        ground.fixtures.push_back(slab);
        world.bodies.push_back(ground);
    }
    for (int i = 0; i < bodyCount; ++i)
    {
        BodyDefinition body;
        b2BodyDef& def = body.def;
        def.type = b2_dynamicBody;
        def.position.Set(left + cell * float(i % columns), cell * (0.5f + float(i / columns)));
        def.angle = random.Range(-k_pi, k_pi);
        if (kind == SceneKind::e_drifting)
        {
            // The speed shrinks with the shapes, so a drift takes about as long to cross a small
            // cell as a large one.
            def.linearVelocity = random.Vector(0.3f * scale);
            def.angularVelocity = random.Range(-1.0f, 1.0f);
            def.allowSleep = false;
        }
        else
        {
            def.awake = false;
        }
        FixtureDefinition fixture;
        fixture.shape = random.Chance(0.6f) ? Polygon(random) : Circle(random);
        // Scales whatever the shape holds without asking its kind: a circle has no points, and a
        // polygon's radius and centre are not read when it is built.
        for (b2Vec2& point : fixture.shape.points)
        {
            point *= scale;
        }
        fixture.shape.radius *= scale;
        fixture.shape.center *= scale;
        fixture.def.density = random.Range(0.5f, 3.0f);
        fixture.def.friction = random.Range(0.2f, 1.0f);
        body.fixtures.push_back(fixture);
        world.bodies.push_back(body);
    }
    return world;
}

// Creates each body with its fixtures, then the joints. Joints must come last: they need the body
// pointers, and the spring settings depend on masses that come from the fixtures.
b2World* BuildWorld(const WorldDefinition& definition, WorldJsonSerializer* names)
{
    b2World* world = new b2World(definition.gravity);
    std::vector<b2Body*> bodies;
    bodies.reserve(definition.bodies.size());
    for (const BodyDefinition& bodyDefinition : definition.bodies)
    {
        b2Body* body = world->CreateBody(&bodyDefinition.def);
        // Kept in definition order, so that position i here is body i of the definition.
        bodies.push_back(body);
        for (const FixtureDefinition& fixtureDefinition : bodyDefinition.fixtures)
        {
            b2Fixture* fixture = BuildFixture(body, fixtureDefinition);
            if (names != nullptr && !fixtureDefinition.name.empty())
            {
                names->AssignName(fixture, fixtureDefinition.name.c_str());
            }
        }
        if (names != nullptr && !bodyDefinition.name.empty())
        {
            names->AssignName(body, bodyDefinition.name.c_str());
        }
    }
    std::vector<b2Joint*> joints;
    joints.reserve(definition.joints.size());
    for (const JointDefinition& jointDefinition : definition.joints)
    {
        b2Joint* joint = BuildJoint(world, jointDefinition, bodies, joints);
        // Appended at once, because a later gear looks up its coupled joints here by position.
        joints.push_back(joint);
        if (names != nullptr && !jointDefinition.name.empty())
        {
            names->AssignName(joint, jointDefinition.name.c_str());
        }
    }
    return world;
}

} // namespace bench
