// The writer half of WorldJsonSerializer: what the document holds of each object (the Describe
// functions, see WorldJsonMembers.h), the tree sink that makes the Json::Value of WorldToValue
// and its parts from it, and the name registry. The text sink, which writes the styled text
// straight from the same descriptions, is WorldJsonText.cpp.

#include "WorldJsonSerializer.h"

#include "Box2DCompat.h"
#include "WorldJsonFloats.h"
#include "WorldJsonFormat.h"
#include "WorldJsonInternals.h"
#include "WorldJsonMembers.h"
#include "WorldJsonMemory.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>

namespace worldjson
{
namespace
{

using worldjson::FloatScalar;
using worldjson::IsZeroVector;
using worldjson::ListScalar;
using worldjson::Member;
using worldjson::Members;
using worldjson::Scalar;

/// The default a body's (fixture's) member `key` is left out at, from the format's table.
template <typename Value, const char* key>
constexpr Value BodyLeft = worldjson::DefaultOf<Value>(worldjson::ObjectKind::e_body, key);
template <typename Value, const char* key>
constexpr Value FixtureLeft = worldjson::DefaultOf<Value>(worldjson::ObjectKind::e_fixture, key);

/// A float member that the document leaves out while it holds `omitted`.
struct OptionalFloat
{
    const char* key;
    float value;
    float omitted;
};

/// A bool member that the document leaves out while it holds `omitted`.
struct OptionalBool
{
    const char* key;
    bool value;
    bool omitted;
};

/// An integer member that the document leaves out while it holds `omitted`.
struct OptionalInt
{
    const char* key;
    int value;
    int omitted;
};

/// Calls `add(key, value)` for each member that does not hold the value it is left out at.
template <typename Optional, size_t n, typename Add>
void AddUnlessOmitted(const Optional (&members)[n], Add add)
{
    for (const Optional& member : members)
    {
        if (member.value != member.omitted)
        {
            add(member.key, member.value);
        }
    }
}

template <typename Key> int IndexOf(const std::map<Key*, int>& indices, Key* object)
{
    const auto it = indices.find(object);
    return it != indices.end() ? it->second : 0;
}

/// The registry's name of `object`, or null when it has none.
template <typename Object>
const std::string* NameIn(const std::map<Object*, std::string>& names, Object* object)
{
    const auto it = names.find(object);
    return it != names.end() ? &it->second : nullptr;
}

/// The "name" member, written only for a non-empty name (`name` is the registry's entry, or
/// null).
void AddName(const std::string* name, Members& out)
{
    if (name != nullptr && !name->empty())
    {
        out.String(key::k_name, name->data(), name->size());
    }
}

template <typename Object>
Object* FindIn(const std::map<Object*, std::string>& names, const std::string& name)
{
    for (const auto& entry : names)
    {
        if (entry.second == name)
        {
            return entry.first;
        }
    }
    return nullptr;
}

template <typename Object>
int FindAllIn(const std::map<Object*, std::string>& names, const std::string& name,
              std::vector<Object*>& found)
{
    for (const auto& entry : names)
    {
        if (entry.second == name)
        {
            found.push_back(entry.first);
        }
    }
    return int(found.size());
}

/// The "massData-I" to write for `body`: its inertia about the origin, or where that does not
/// read back (Box2D keeps the inertia about the centre of mass, and adding and taking away
/// mass times the squared centre rounds) the nearest value that gives a body which writes that
/// same value again, and that leaves an inertia above 0 about the centre; 0 for a body that has
/// none about its centre.
float StableInertia(const b2Body* body)
{
    const float inertia = body->GetInertia();
    if (body->GetType() != b2_dynamicBody || body->IsFixedRotation() || !(inertia > 0.0f))
    {
        return inertia;
    }
    const b2Vec2 center = body->GetLocalCenter();
    const float shift = body->GetMass() * b2Dot(center, center);
    if (!(inertia - shift > 0.0f))
    {
        // No rotational inertia about the centre (Box2D keeps none): 0 reads back to none, where
        // any value near mass times the squared centre would read back to a little.
        return 0.0f;
    }
    const auto readsBack = [shift](float written)
    {
        const float aboutCenter = written - shift;
        return aboutCenter >= k_minInertia && aboutCenter + shift == written &&
               written <= k_maxInertia;
    };
    float found = inertia;
    worldjson::NearestAcceptedFloat(inertia, 64, worldjson::NudgeOrder::e_upFirst, readsBack,
                                    &found);
    return found;
}

/// The local anchors of a joint kind that keeps them.
template <typename Joint> void LocalAnchors(const b2Joint* joint, b2Vec2 anchors[2])
{
    const Joint* kind = static_cast<const Joint*>(joint);
    anchors[0] = kind->GetLocalAnchorA();
    anchors[1] = kind->GetLocalAnchorB();
}

/// Empty when the reader takes the mass data written for `body` (a dynamic body's mass and
/// inertia about its centre within the limits), else why not: a body given its mass through
/// Box2D (a density, SetMassData) may have less than the reader's lower bounds.
const char* MassProblem(const b2Body* body)
{
    if (body->GetType() != b2_dynamicBody)
    {
        return "";
    }
    const float mass = body->GetMass();
    if (mass != 0.0f && !(mass >= k_minMass && mass <= k_maxMass))
    {
        return worldjson::k_massOutsideText;
    }
    const float inertia = StableInertia(body);
    const b2Vec2 center = body->GetLocalCenter();
    const float aboutCenter = inertia - mass * b2Dot(center, center);
    if (inertia > k_maxInertia ||
        (!body->IsFixedRotation() && inertia > 0.0f && aboutCenter < k_minInertia))
    {
        return worldjson::k_inertiaOutsideText;
    }
    return "";
}

/// False for a mouse joint whose anchor, which it keeps on body B and the document holds in world
/// coordinates, or target lies outside the reader's limits: body B has turned or moved since
/// the joint was made. The other joints' points do not change as their bodies move.
bool WorldPointsWithin(b2Joint* joint)
{
    if (joint->GetType() != e_mouseJoint)
    {
        return true;
    }
    const auto within = [](b2Vec2 point)
    { return std::fabs(point.x) <= k_maxLength && std::fabs(point.y) <= k_maxLength; };
    b2MouseJoint* mouse = static_cast<b2MouseJoint*>(joint);
    return within(StableWorldPoint(joint->GetBodyB(), joint->GetAnchorB())) &&
           within(mouse->GetTarget());
}

/// A body's state brought within the limits: each number to the nearest limit, the angle by
/// whole turns (so the body keeps its orientation). The numbers are finite.
void BringWithinLimits(b2Vec2& position, float& angle, b2Vec2& velocity, float& spin)
{
    const auto clamp = [](float& value, float limit) { value = b2Clamp(value, -limit, limit); };
    clamp(position.x, k_maxLength);
    clamp(position.y, k_maxLength);
    if (std::fabs(angle) > k_maxAngle)
    {
        angle = float(std::remainder(double(angle), 2.0 * double(b2_pi)));
    }
    clamp(velocity.x, k_maxSpeed);
    clamp(velocity.y, k_maxSpeed);
    clamp(spin, k_maxSpeed);
}

/// "body 3 \"crate\"", "joint 2": the entry's place in the world's list (its entries left out
/// on purpose not counted) and its name, if it has one.
template <typename Object>
std::string Title(const char* entry, const WorldJsonSerializer& writer, Object* object, int place)
{
    const std::string* name = writer.NameEntry(object);
    return entry + (" " + std::to_string(place)) +
           (name != nullptr && !name->empty() ? " \"" + *name + "\"" : std::string());
}

/// Says that `title`'s user data, which the format does not hold, is not written.
void SayUserDataLeft(const WorldJsonSerializer& writer, uintptr_t userData,
                     const std::function<std::string()>& title)
{
    if (userData != 0)
    {
        writer.Say(WorldJsonMessage::e_skipped, title() + ": user data is not written");
    }
}

/// "body 3 fixture 1": the fixture's place among its body's fixtures as written.
std::string FixtureTitle(const WorldJsonSerializer& writer, b2Fixture* fixture)
{
    int place = 0;
    int found = 0;
    worldjson::ForEachInList(fixture->GetBody()->GetFixtureList(), writer.m_keepOrder,
                             [&](b2Fixture* f)
                             {
                                 found = f == fixture ? place : found;
                                 ++place;
                             });
    return Title("body", writer, fixture->GetBody(), writer.WrittenIndex(fixture->GetBody())) +
           " fixture " + std::to_string(found);
}

/// Whether every body (for a gear joint, every joint) that `joint` needs is written.
bool PartsWritten(const WorldJsonSerializer& writer, b2Joint* joint)
{
    if (joint->GetType() == e_gearJoint)
    {
        b2GearJoint* gear = static_cast<b2GearJoint*>(joint);
        return writer.WrittenIndex(gear->GetJoint1()) >= 0 &&
               writer.WrittenIndex(gear->GetJoint2()) >= 0;
    }
    return writer.WrittenIndex(joint->GetBodyA()) >= 0 &&
           writer.WrittenIndex(joint->GetBodyB()) >= 0;
}

/// The limit and motor members that revolute and prismatic joints share; the motor's strength
/// is each kind's own.
template <typename Joint> void AddLimitAndMotor(const Joint* joint, Members& out)
{
    out.Bool(key::k_enableLimit, joint->IsLimitEnabled());
    out.Float(key::k_lowerLimit, joint->GetLowerLimit());
    out.Float(key::k_upperLimit, joint->GetUpperLimit());
    out.Bool(key::k_enableMotor, joint->IsMotorEnabled());
    out.Float(key::k_motorSpeed, joint->GetMotorSpeed());
}

void AddSpring(const compat::Spring& spring, const char* frequencyKey, const char* dampingRatioKey,
               Members& out)
{
    out.Float(frequencyKey, spring.frequencyHz);
    out.Float(dampingRatioKey, spring.dampingRatio);
}

/// Why a gear joint would not read back as written (it couples a joint the reader refuses for
/// a gear), or empty.
std::string GearProblem(b2Joint* joint)
{
    if (joint->GetType() != e_gearJoint)
    {
        return std::string();
    }
    b2GearJoint* gear = static_cast<b2GearJoint*>(joint);
    for (b2Joint* part : {gear->GetJoint1(), gear->GetJoint2()})
    {
        if (const char* problem = worldjson::GearPartProblem(part))
        {
            return std::string("couples ") + problem;
        }
    }
    return std::string();
}

} // namespace

void Describe(WorldJsonSerializer& writer, b2World* world, Members& out)
{
    // Every body and joint has its index before any joint refers to one. A body whose state
    // is not finite or outside the reader's limits (a world whose physics blew up) is left out,
    // and so is every joint that needs it, so that the text always reads back.
    std::map<b2Body*, int>& bodyIndex = SerializerInternals::BodyIndex(writer);
    std::map<b2Joint*, int>& jointIndex = SerializerInternals::JointIndex(writer);
    bodyIndex.clear();
    jointIndex.clear();
    int bodyCount = 0;
    int place = 0;
    ForEachInList(world->GetBodyList(), writer.m_keepOrder,
                  [&](b2Body* body)
                  {
                      if (writer.IsLeftOut(body))
                      {
                          return;
                      }
                      const char* problem = BodyLeftOutReason(body, writer.m_bodiesAtTheLimits);
                      if (*problem == '\0')
                      {
                          bodyIndex[body] = bodyCount++;
                      }
                      else
                      {
                          writer.Say(WorldJsonMessage::e_skipped,
                                     Title("body", writer, body, place) + " " + problem +
                                         k_notWrittenText);
                      }
                      ++place;
                  });
    int jointCount = 0;
    place = 0;
    ForEachJoint(
        world, writer.m_keepOrder,
        [&](b2Joint* joint)
        {
            if (writer.IsLeftOut(joint))
            {
                return;
            }
            const std::string problemText = !PartsWritten(writer, joint) ? k_joinsLeftOutText
                                            : !WorldPointsWithin(joint)  ? k_worldPointOutsideText
                                                                         : GearProblem(joint);
            const char* problem = problemText.empty() ? nullptr : problemText.c_str();
            if (problem == nullptr)
            {
                jointIndex[joint] = jointCount++;
            }
            else
            {
                writer.Say(WorldJsonMessage::e_skipped,
                           Title("joint", writer, joint, place) + " " + problem + k_notWrittenText);
            }
            ++place;
        });

    out.Vector(key::k_gravity, world->GetGravity());
    out.Bool(key::k_allowSleep, world->GetAllowSleeping());
    out.Bool(key::k_autoClearForces, world->GetAutoClearForces());
    out.Bool(key::k_warmStarting, world->GetWarmStarting());
    out.Bool(key::k_continuousPhysics, world->GetContinuousPhysics());
    out.Bool(key::k_subStepping, world->GetSubStepping());
    if (bodyCount > 0)
    {
        out.Bodies(key::k_body, world);
    }
    if (jointCount > 0)
    {
        out.Joints(key::k_joint, world);
    }
}

void Describe(const WorldJsonSerializer& writer, b2Body* body, Members& out)
{
    AddName(writer.NameEntry(body), out);
    SayUserDataLeft(writer, body->GetUserData().pointer,
                    [&] { return Title("body", writer, body, writer.WrittenIndex(body)); });
    const int type = body->GetType();
    out.Int(key::k_type, type, !writer.m_plainJson ? worldjson::BodyTypeComment(type) : nullptr);
    b2Vec2 position = body->GetPosition();
    float angle = body->GetAngle();
    b2Vec2 velocity = body->GetLinearVelocity();
    float spin = body->GetAngularVelocity();
    if (writer.m_bodiesAtTheLimits)
    {
        BringWithinLimits(position, angle, velocity, spin);
    }
    out.Vector(key::k_position, position);
    out.Float(key::k_angle, angle);
    out.Vector(key::k_linearVelocity, velocity);
    out.Float(key::k_angularVelocity, spin);

    // GetInertia is already about the body origin: the inertia about the centre of mass plus
    // mass times the squared length of the local centre.
    const OptionalFloat floats[] = {
        {key::k_linearDamping, body->GetLinearDamping(), BodyLeft<float, key::k_linearDamping>},
        {key::k_angularDamping, body->GetAngularDamping(), BodyLeft<float, key::k_angularDamping>},
        {key::k_gravityScale, body->GetGravityScale(), BodyLeft<float, key::k_gravityScale>},
        {key::k_massDataMass, body->GetMass(), BodyLeft<float, key::k_massDataMass>},
        {key::k_massDataI, StableInertia(body), BodyLeft<float, key::k_massDataI>},
    };
    AddUnlessOmitted(floats, [&out](const char* key, float value) { out.Float(key, value); });
    if (!IsZeroVector(body->GetLocalCenter()))
    {
        out.Vector(key::k_massDataCenter, body->GetLocalCenter());
    }
    const OptionalBool bools[] = {
        {key::k_bullet, body->IsBullet(), BodyLeft<bool, key::k_bullet>},
        {key::k_allowSleep, body->IsSleepingAllowed(), BodyLeft<bool, key::k_allowSleep>},
        {key::k_awake, body->IsAwake(), BodyLeft<bool, key::k_awake>},
        {key::k_active, compat::IsActive(body), BodyLeft<bool, key::k_active>},
        {key::k_fixedRotation, body->IsFixedRotation(), BodyLeft<bool, key::k_fixedRotation>},
    };
    AddUnlessOmitted(bools, [&out](const char* key, bool value) { out.Bool(key, value); });
    if (body->GetFixtureList() != nullptr)
    {
        out.Fixtures(key::k_fixture, body);
    }
}

void Describe(const WorldJsonSerializer& writer, b2Fixture* fixture, Members& out)
{
    AddName(writer.NameEntry(fixture), out);
    SayUserDataLeft(writer, fixture->GetUserData().pointer,
                    [&] { return FixtureTitle(writer, fixture); });
    const OptionalFloat floats[] = {
        {key::k_restitution, fixture->GetRestitution(), FixtureLeft<float, key::k_restitution>},
        {key::k_friction, fixture->GetFriction(), FixtureLeft<float, key::k_friction>},
        {key::k_density, fixture->GetDensity(), FixtureLeft<float, key::k_density>},
        {key::k_restitutionThreshold, fixture->GetRestitutionThreshold(),
         FixtureLeft<float, key::k_restitutionThreshold>},
    };
    AddUnlessOmitted(floats, [&out](const char* key, float value) { out.Float(key, value); });
    if (fixture->IsSensor())
    {
        out.Bool(key::k_sensor, true);
    }
    const b2Filter& filter = fixture->GetFilterData();
    const OptionalInt filterMembers[] = {
        {key::k_filterCategoryBits, int(uint16_t(filter.categoryBits)),
         FixtureLeft<int, key::k_filterCategoryBits>},
        {key::k_filterMaskBits, int(uint16_t(filter.maskBits)),
         FixtureLeft<int, key::k_filterMaskBits>},
        {key::k_filterGroupIndex, int(int16_t(filter.groupIndex)),
         FixtureLeft<int, key::k_filterGroupIndex>},
    };
    AddUnlessOmitted(filterMembers, [&out](const char* key, int value) { out.Int(key, value); });

    const b2Shape* shape = fixture->GetShape();
    switch (shape->GetType())
    {
    case b2Shape::e_circle:
        out.Shape(key::k_circle, shape);
        return;
    case b2Shape::e_edge:
        out.Shape(key::k_edge, shape);
        return;
    case b2Shape::e_polygon:
        // A polygon without vertices (a default-made shape) has no member at all.
        if (static_cast<const b2PolygonShape*>(shape)->m_count > 0)
        {
            out.Shape(key::k_polygon, shape);
        }
        return;
    case b2Shape::e_chain:
        out.Shape(key::k_chain, shape);
        return;
    case b2Shape::e_typeCount: // no shape kind, as any other value
        break;
    }
    writer.Say(WorldJsonMessage::e_skipped,
               "Unknown shape type : " + std::to_string(int(shape->GetType())));
}

void DescribeShape(const b2Shape* shape, Members& out)
{
    switch (shape->GetType())
    {
    case b2Shape::e_circle:
    {
        const b2CircleShape* circle = static_cast<const b2CircleShape*>(shape);
        out.Float(key::k_radius, circle->m_radius);
        out.Vector(key::k_center, circle->m_p);
        break;
    }
    case b2Shape::e_edge:
    {
        // 2.4 edges are either two-sided (no ghost vertices) or one-sided with both. Ghost
        // vertices alone read back two-sided, as 2.3 documents do: "oneSided" says otherwise.
        const b2EdgeShape* edge = static_cast<const b2EdgeShape*>(shape);
        out.Vector(key::k_vertex1, edge->m_vertex1);
        out.Vector(key::k_vertex2, edge->m_vertex2);
        if (compat::IsOneSided(*edge))
        {
            out.Bool(key::k_oneSided, true);
            out.Bool(key::k_hasVertex0, true);
            out.Bool(key::k_hasVertex3, true);
            out.Vector(key::k_vertex0, edge->m_vertex0);
            out.Vector(key::k_vertex3, edge->m_vertex3);
        }
        break;
    }
    case b2Shape::e_polygon:
    {
        const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(shape);
        static_assert(b2_maxPolygonVertices == 8, "the format allows at most 8 polygon vertices");
        const int32 vertexCount = polygon->m_count;
        assert(vertexCount <= 8);
        out.Points(key::k_vertices, polygon->m_vertices, vertexCount);
        break;
    }
    case b2Shape::e_chain:
    {
        const b2ChainShape* chain = static_cast<const b2ChainShape*>(shape);
        out.Points(key::k_vertices, chain->m_vertices, chain->m_count);
        // Chains read back two-sided, as 2.3 made them; a chain of 2.4 not made two-sided says so.
        if (!compat::IsTwoSided(*chain))
        {
            out.Bool(key::k_oneSided, true);
        }
        if (compat::HasPrevVertex(*chain))
        {
            out.Bool(key::k_hasPrevVertex, true);
            out.Vector(key::k_prevVertex, chain->m_prevVertex);
        }
        if (compat::HasNextVertex(*chain))
        {
            out.Bool(key::k_hasNextVertex, true);
            out.Vector(key::k_nextVertex, chain->m_nextVertex);
        }
        break;
    }
    case b2Shape::e_typeCount: // no shape kind: nothing to describe
        break;
    }
}

namespace
{

/// The local anchors as the joint keeps them: recovering them from its world anchors would lose
/// their low bits, and a document written again would differ.
template <typename Joint> void AddLocalAnchors(const b2Joint* joint, Members& out)
{
    b2Vec2 anchors[2];
    LocalAnchors<Joint>(joint, anchors);
    out.Vector(key::k_anchorA, anchors[0]);
    out.Vector(key::k_anchorB, anchors[1]);
}

void DescribeRevolute(const WorldJsonSerializer&, b2Joint* joint, Members& out)
{
    AddLocalAnchors<b2RevoluteJoint>(joint, out);
    b2RevoluteJoint* revolute = static_cast<b2RevoluteJoint*>(joint);
    // The joint's own reference angle: recovering it from the body angles and the joint angle
    // would lose its low bits once the bodies have turned far.
    out.Float(key::k_refAngle, revolute->GetReferenceAngle());
    out.Float(key::k_jointSpeed, revolute->GetJointSpeed());
    AddLimitAndMotor(revolute, out);
    out.Float(key::k_maxMotorTorque, revolute->GetMaxMotorTorque());
}

void DescribePrismatic(const WorldJsonSerializer&, b2Joint* joint, Members& out)
{
    AddLocalAnchors<b2PrismaticJoint>(joint, out);
    b2PrismaticJoint* prismatic = static_cast<b2PrismaticJoint*>(joint);
    out.Vector(key::k_localAxisA,
               AxisNormalisedTo(joint->GetBodyA()->GetWorld(), prismatic->GetLocalAxisA()));
    out.Float(key::k_refAngle, prismatic->GetReferenceAngle());
    AddLimitAndMotor(prismatic, out);
    out.Float(key::k_maxMotorForce, prismatic->GetMaxMotorForce());
}

void DescribeDistance(const WorldJsonSerializer&, b2Joint* joint, Members& out)
{
    AddLocalAnchors<b2DistanceJoint>(joint, out);
    b2DistanceJoint* distance = static_cast<b2DistanceJoint*>(joint);
    out.Float(key::k_length, distance->GetLength());
    AddSpring(compat::GetDistanceSpring(distance), key::k_frequency, key::k_dampingRatio, out);
    // Limits that the kind does not give (Box2D 2.4's, such as a rigid joint with a stiffness).
    const b2Vec2 asRead =
        compat::DistanceLimits(compat::GetDistanceKind(distance), distance->GetLength());
    if (distance->GetMinLength() != asRead.x)
    {
        out.Float(key::k_minLength, distance->GetMinLength());
    }
    if (distance->GetMaxLength() != asRead.y)
    {
        out.Float(key::k_maxLength, distance->GetMaxLength());
    }
}

void DescribePulley(const WorldJsonSerializer&, b2Joint* joint, Members& out)
{
    // A pulley keeps no local anchors that can be asked for.
    b2Body* bodyA = joint->GetBodyA();
    b2Body* bodyB = joint->GetBodyB();
    const b2Vec2 anchorA = StableLocalPoint(bodyA, joint->GetAnchorA());
    const b2Vec2 anchorB = StableLocalPoint(bodyB, joint->GetAnchorB());
    out.Vector(key::k_anchorA, anchorA);
    out.Vector(key::k_anchorB, anchorB);
    b2PulleyJoint* pulley = static_cast<b2PulleyJoint*>(joint);
    const b2Vec2 groundA = pulley->GetGroundAnchorA();
    const b2Vec2 groundB = pulley->GetGroundAnchorB();
    out.Vector(key::k_groundAnchorA, groundA);
    out.Vector(key::k_groundAnchorB, groundB);
    // Measured to the anchors as written, which a read world has as its own.
    out.Float(key::k_lengthA, (groundA - bodyA->GetWorldPoint(anchorA)).Length());
    out.Float(key::k_lengthB, (groundB - bodyB->GetWorldPoint(anchorB)).Length());
    out.Float(key::k_ratio, pulley->GetRatio());
}

void DescribeMouse(const WorldJsonSerializer&, b2Joint* joint, Members& out)
{
    b2MouseJoint* mouse = static_cast<b2MouseJoint*>(joint);
    out.Vector(key::k_target, mouse->GetTarget());
    out.Vector(key::k_anchorB, StableWorldPoint(joint->GetBodyB(), joint->GetAnchorB()));
    out.Float(key::k_maxForce, mouse->GetMaxForce());
    AddSpring(compat::GetMouseSpring(mouse), key::k_frequency, key::k_dampingRatio, out);
}

void DescribeGear(const WorldJsonSerializer& writer, b2Joint* joint, Members& out)
{
    b2GearJoint* gear = static_cast<b2GearJoint*>(joint);
    out.Int(key::k_joint1, std::max(writer.WrittenIndex(gear->GetJoint1()), 0));
    out.Int(key::k_joint2, std::max(writer.WrittenIndex(gear->GetJoint2()), 0));
    out.Put(key::k_ratio, NumberOrHex(gear->GetRatio(), true));
}

void DescribeWheel(const WorldJsonSerializer&, b2Joint* joint, Members& out)
{
    AddLocalAnchors<b2WheelJoint>(joint, out);
    b2WheelJoint* wheel = static_cast<b2WheelJoint*>(joint);
    out.Vector(key::k_localAxisA, wheel->GetLocalAxisA());
    out.Bool(key::k_enableMotor, wheel->IsMotorEnabled());
    out.Float(key::k_motorSpeed, wheel->GetMotorSpeed());
    out.Float(key::k_maxMotorTorque, wheel->GetMaxMotorTorque());
    AddSpring(compat::GetWheelSpring(wheel), key::k_springFrequency, key::k_springDampingRatio,
              out);
    // Box2D 2.4's translation limits, where set.
    if (wheel->IsLimitEnabled())
    {
        out.Bool(key::k_enableLimit, true);
    }
    if (wheel->GetLowerLimit() != 0.0f)
    {
        out.Float(key::k_lowerTranslation, wheel->GetLowerLimit());
    }
    if (wheel->GetUpperLimit() != 0.0f)
    {
        out.Float(key::k_upperTranslation, wheel->GetUpperLimit());
    }
}

void DescribeWeld(const WorldJsonSerializer&, b2Joint* joint, Members& out)
{
    AddLocalAnchors<b2WeldJoint>(joint, out);
    const b2WeldJoint* weld = static_cast<b2WeldJoint*>(joint);
    out.Float(key::k_refAngle, weld->GetReferenceAngle());
    // Box2D 2.4's spring, where there is one.
    if (weld->GetStiffness() != 0.0f)
    {
        out.Float(key::k_stiffness, weld->GetStiffness());
    }
    if (weld->GetDamping() != 0.0f)
    {
        out.Float(key::k_damping, weld->GetDamping());
    }
}

void DescribeFriction(const WorldJsonSerializer&, b2Joint* joint, Members& out)
{
    AddLocalAnchors<b2FrictionJoint>(joint, out);
    b2FrictionJoint* friction = static_cast<b2FrictionJoint*>(joint);
    out.Float(key::k_maxForce, friction->GetMaxForce());
    out.Float(key::k_maxTorque, friction->GetMaxTorque());
}

void DescribeRope(const WorldJsonSerializer&, b2Joint* joint, Members& out)
{
    AddLocalAnchors<b2DistanceJoint>(joint, out);
    const b2DistanceJoint* rope = static_cast<b2DistanceJoint*>(joint);
    out.Float(key::k_maxLength, rope->GetMaxLength());
    if (rope->GetMinLength() != compat::DistanceLimits(compat::DistanceKind::e_rope, 0.0f).x)
    {
        out.Float(key::k_minLength, rope->GetMinLength());
    }
}

void DescribeMotor(const WorldJsonSerializer&, b2Joint* joint, Members& out)
{
    const b2MotorJoint* motor = static_cast<b2MotorJoint*>(joint);
    out.Vector(key::k_linearOffset, motor->GetLinearOffset());
    out.Float(key::k_angularOffset, motor->GetAngularOffset());
    out.Float(key::k_maxForce, motor->GetMaxForce());
    out.Float(key::k_maxTorque, motor->GetMaxTorque());
    out.Float(key::k_correctionFactor, motor->GetCorrectionFactor());
}

/// What the document holds of a joint of one kind beyond the members of every joint.
struct JointWriter
{
    b2JointType type; ///< the kind's type, as written (WrittenJointType)
    void (*describe)(const WorldJsonSerializer& writer, b2Joint* joint, Members& out);
};

/// In worldjson::k_jointKinds' order.
constexpr JointWriter k_jointWriters[] = {
    {e_revoluteJoint, DescribeRevolute}, {e_prismaticJoint, DescribePrismatic},
    {e_distanceJoint, DescribeDistance}, {e_pulleyJoint, DescribePulley},
    {e_mouseJoint, DescribeMouse},       {e_gearJoint, DescribeGear},
    {e_wheelJoint, DescribeWheel},       {e_weldJoint, DescribeWeld},
    {e_frictionJoint, DescribeFriction}, {e_ropeJoint, DescribeRope},
    {e_motorJoint, DescribeMotor},
};
static_assert(worldjson::ListsEveryJointKind(k_jointWriters),
              "a describer for each joint kind of the format, in its order");

} // namespace

void Describe(const WorldJsonSerializer& writer, b2Joint* joint, Members& out)
{
    out.Int(key::k_bodyA, std::max(writer.WrittenIndex(joint->GetBodyA()), 0));
    out.Int(key::k_bodyB, std::max(writer.WrittenIndex(joint->GetBodyB()), 0));
    if (joint->GetCollideConnected())
    {
        out.Bool(key::k_collideConnected, true);
    }
    AddName(writer.NameEntry(joint), out);
    SayUserDataLeft(writer, joint->GetUserData().pointer,
                    [&] { return Title("joint", writer, joint, writer.WrittenIndex(joint)); });

    const b2JointType type = worldjson::WrittenJointType(joint);
    const int kind = worldjson::JointKindIndex(type);
    if (kind < 0)
    {
        writer.Say(WorldJsonMessage::e_skipped,
                   "Unknown joint type not stored in snapshot : " + std::to_string(int(type)));
        return;
    }
    const char* typeName = worldjson::k_jointKinds[kind].name;
    out.String(key::k_type, typeName, std::strlen(typeName));
    k_jointWriters[kind].describe(writer, joint, out);
}

const char* BodyLeftOutReason(const b2Body* body, bool atTheLimits)
{
    const BodyState state = StateOf(body);
    return state == BodyState::e_within || (atTheLimits && state == BodyState::e_outside)
               ? MassProblem(body)
               : LeftText(state);
}

const char* JointLeftOutReason(b2Joint* joint)
{
    return WorldPointsWithin(joint) ? "" : k_worldPointOutsideText;
}

namespace
{

// ---------------------------------------------------------------------------------------------
// The tree sink

template <typename Subject> Json::Value TreeOf(WorldJsonSerializer& writer, Subject* subject);

Json::Value JsonOf(const Scalar& scalar)
{
    switch (scalar.kind)
    {
    case Scalar::e_int:
        return Json::Value(scalar.integer);
    case Scalar::e_real:
        return Json::Value(scalar.real);
    case Scalar::e_bool:
        return Json::Value(scalar.boolean);
    case Scalar::e_hex:
        return Json::Value(HexFromFloat(scalar.hex));
    case Scalar::e_string:
        return Json::Value(scalar.text, scalar.text + scalar.length);
    }
    return Json::Value();
}

/// Sets the members into `value`, which a null value becomes an object for.
void FillTree(WorldJsonSerializer& writer, const Members& members, Json::Value& value)
{
    for (const Member& member : members)
    {
        switch (member.kind)
        {
        case Member::e_scalar:
        {
            Json::Value& target = value[member.key];
            target = JsonOf(member.scalar);
            if (member.comment != nullptr)
            {
                target.setComment(std::string(member.comment), Json::commentAfterOnSameLine);
            }
            break;
        }
        case Member::e_vector:
            writer.PutVector(member.key, member.vector, value);
            break;
        case Member::e_points:
            for (int i = 0; i < member.count; ++i)
            {
                writer.PutVector(member.key, member.points[i], value, i);
            }
            break;
        case Member::e_shape:
        {
            Members shape(members.Numeric());
            DescribeShape(member.shape, shape);
            FillTree(writer, shape, value[member.key]);
            break;
        }
        case Member::e_bodies:
        case Member::e_fixtures:
        case Member::e_joints:
        {
            Json::Value& array = value[member.key];
            Json::ArrayIndex i = 0;
            ForEachElement(writer, member,
                           [&](auto* element) { array[i++] = TreeOf(writer, element); });
            break;
        }
        }
    }
}

/// The tree of what Describe decides for the world, a body, a fixture or a joint.
template <typename Subject> Json::Value TreeOf(WorldJsonSerializer& writer, Subject* subject)
{
    Members members(writer.m_numericFloats);
    Describe(writer, subject, members);
    Json::Value value;
    FillTree(writer, members, value);
    return value;
}

} // namespace

BodyState StateOf(const b2Body* body)
{
    const b2Vec2 position = body->GetPosition();
    const b2Vec2 velocity = body->GetLinearVelocity();
    const float angle = body->GetAngle();
    const float spin = body->GetAngularVelocity();
    const float values[] = {position.x, position.y, angle, velocity.x, velocity.y, spin};
    for (const float value : values)
    {
        if (!std::isfinite(value))
        {
            return BodyState::e_notFinite;
        }
    }
    const bool within = std::fabs(position.x) <= k_maxLength &&
                        std::fabs(position.y) <= k_maxLength && std::fabs(angle) <= k_maxAngle &&
                        std::fabs(velocity.x) <= k_maxSpeed &&
                        std::fabs(velocity.y) <= k_maxSpeed && std::fabs(spin) <= k_maxSpeed;
    return within ? BodyState::e_within : BodyState::e_outside;
}

const char* LeftText(BodyState state)
{
    switch (state)
    {
    case BodyState::e_notFinite:
        return worldjson::k_leftFiniteRangeText;
    case BodyState::e_outside:
        return worldjson::k_leftLimitsText;
    case BodyState::e_within:
        break;
    }
    return "";
}

void TakeOutOfSimulation(b2Body* body, const std::function<void(b2Joint*)>& goodbye)
{
    b2World* world = body->GetWorld();
    for (b2Joint* joint = world->GetJointList(); joint != nullptr;)
    {
        b2Joint* next = joint->GetNext();
        if (joint->GetType() == e_gearJoint)
        {
            b2GearJoint* gear = static_cast<b2GearJoint*>(joint);
            b2Joint* parts[] = {gear->GetJoint1(), gear->GetJoint2()};
            for (b2Joint* part : parts)
            {
                if (part->GetBodyA() == body || part->GetBodyB() == body)
                {
                    if (goodbye)
                    {
                        goodbye(joint);
                    }
                    world->DestroyJoint(joint);
                    break;
                }
            }
        }
        joint = next;
    }
    body->SetEnabled(false);
}

std::string HexFromFloat(float value)
{
    std::string text(worldjson::k_hexDigits, '0');
    worldjson::HexDigitsOf(value, &text[0]);
    return text;
}

} // namespace worldjson

using namespace worldjson;

WorldJsonSerializer::WorldJsonSerializer(bool numericFloats) : m_numericFloats(numericFloats) {}

void WorldJsonSerializer::SetMessageHandler(MessageHandler handler)
{
    m_messageHandler = std::move(handler);
}

void WorldJsonSerializer::Say(WorldJsonMessage::Kind kind, const std::string& text) const
{
    if (m_messageHandler)
    {
        m_messageHandler(WorldJsonMessage{kind, text});
    }
    else if (WorldJsonMessage::PrintedByDefault(kind))
    {
        std::cout << text << '\n';
    }
}

void WorldJsonSerializer::SayFailure(const std::string& headline, const std::string& report) const
{
    Say(WorldJsonMessage::e_failure, headline);
    size_t begin = 0;
    while (begin < report.size())
    {
        size_t end = report.find('\n', begin);
        end = end == std::string::npos ? report.size() : end;
        Say(WorldJsonMessage::e_failure, report.substr(begin, end - begin));
        begin = end + 1;
    }
}

void WorldJsonSerializer::PutFloat(const char* key, float value, Json::Value& target)
{
    target[key] = JsonOf(FloatScalar(value, m_numericFloats));
}

void WorldJsonSerializer::PutVector(const char* key, b2Vec2 vector, Json::Value& target, int index)
{
    if (index < 0)
    {
        if (IsZeroVector(vector))
        {
            target[key] = 0;
        }
        else
        {
            PutFloat(key::k_x, vector.x, target[key]);
            PutFloat(key::k_y, vector.y, target[key]);
        }
        return;
    }
    const Json::ArrayIndex i = Json::ArrayIndex(index);
    Json::Value& list = target[key];
    list[key::k_x][i] = JsonOf(ListScalar(vector.x, m_numericFloats));
    list[key::k_y][i] = JsonOf(ListScalar(vector.y, m_numericFloats));
}

Json::Value WorldJsonSerializer::WorldToValue(b2World* world)
{
    return TreeOf(*this, world);
}

Json::Value WorldJsonSerializer::BodyToValue(b2Body* body)
{
    return TreeOf(*this, body);
}

Json::Value WorldJsonSerializer::FixtureToValue(b2Fixture* fixture)
{
    return TreeOf(*this, fixture);
}

Json::Value WorldJsonSerializer::JointToValue(b2Joint* joint)
{
    return TreeOf(*this, joint);
}

void WorldJsonSerializer::AssignName(b2Body* body, const char* name)
{
    m_bodyNames[body] = name;
}

void WorldJsonSerializer::AssignName(b2Fixture* fixture, const char* name)
{
    m_fixtureNames[fixture] = name;
}

void WorldJsonSerializer::AssignName(b2Joint* joint, const char* name)
{
    m_jointNames[joint] = name;
}

void WorldJsonSerializer::AssignName(b2Body* body, const std::string& name)
{
    m_bodyNames[body] = name;
}

void WorldJsonSerializer::AssignName(b2Fixture* fixture, const std::string& name)
{
    m_fixtureNames[fixture] = name;
}

void WorldJsonSerializer::AssignName(b2Joint* joint, const std::string& name)
{
    m_jointNames[joint] = name;
}

void WorldJsonSerializer::CopyNames(const WorldJsonSerializer& other)
{
    m_bodyNames = other.m_bodyNames;
    m_fixtureNames = other.m_fixtureNames;
    m_jointNames = other.m_jointNames;
}

std::string WorldJsonSerializer::NameOf(b2Body* body) const
{
    const std::string* name = NameIn(m_bodyNames, body);
    return name != nullptr ? *name : std::string();
}

std::string WorldJsonSerializer::NameOf(b2Fixture* fixture) const
{
    const std::string* name = NameIn(m_fixtureNames, fixture);
    return name != nullptr ? *name : std::string();
}

std::string WorldJsonSerializer::NameOf(b2Joint* joint) const
{
    const std::string* name = NameIn(m_jointNames, joint);
    return name != nullptr ? *name : std::string();
}

b2Body* WorldJsonSerializer::FindBody(const std::string& name) const
{
    return FindIn(m_bodyNames, name);
}

b2Fixture* WorldJsonSerializer::FindFixture(const std::string& name) const
{
    return FindIn(m_fixtureNames, name);
}

b2Joint* WorldJsonSerializer::FindJoint(const std::string& name) const
{
    return FindIn(m_jointNames, name);
}

int WorldJsonSerializer::FindBodies(const std::string& name, std::vector<b2Body*>& bodies) const
{
    return FindAllIn(m_bodyNames, name, bodies);
}

int WorldJsonSerializer::FindFixtures(const std::string& name,
                                      std::vector<b2Fixture*>& fixtures) const
{
    return FindAllIn(m_fixtureNames, name, fixtures);
}

int WorldJsonSerializer::FindJoints(const std::string& name, std::vector<b2Joint*>& joints) const
{
    return FindAllIn(m_jointNames, name, joints);
}

const std::string* WorldJsonSerializer::NameEntry(b2Body* body) const
{
    return NameIn(m_bodyNames, body);
}

const std::string* WorldJsonSerializer::NameEntry(b2Fixture* fixture) const
{
    return NameIn(m_fixtureNames, fixture);
}

const std::string* WorldJsonSerializer::NameEntry(b2Joint* joint) const
{
    return NameIn(m_jointNames, joint);
}

void WorldJsonSerializer::ForgetName(b2Body* body)
{
    m_bodyNames.erase(body);
}

void WorldJsonSerializer::ForgetName(b2Fixture* fixture)
{
    m_fixtureNames.erase(fixture);
}

void WorldJsonSerializer::ForgetName(b2Joint* joint)
{
    m_jointNames.erase(joint);
}

int WorldJsonSerializer::WrittenIndex(b2Body* body) const
{
    const auto it = m_bodyIndex.find(body);
    return it != m_bodyIndex.end() ? it->second : -1;
}

int WorldJsonSerializer::WrittenIndex(b2Joint* joint) const
{
    const auto it = m_jointIndex.find(joint);
    return it != m_jointIndex.end() ? it->second : -1;
}

void WorldJsonSerializer::LeaveOut(const b2Body* body)
{
    m_leftOutBodies.insert(body);
}

void WorldJsonSerializer::LeaveOut(const b2Joint* joint)
{
    m_leftOutJoints.insert(joint);
}

void WorldJsonSerializer::ClearLeftOut()
{
    m_leftOutBodies.clear();
    m_leftOutJoints.clear();
}

bool WorldJsonSerializer::IsLeftOut(const b2Body* body) const
{
    return !m_leftOutBodies.empty() && m_leftOutBodies.count(body) > 0;
}

bool WorldJsonSerializer::IsLeftOut(const b2Joint* joint) const
{
    return !m_leftOutJoints.empty() && m_leftOutJoints.count(joint) > 0;
}
