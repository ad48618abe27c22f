// The writer half of WorldJsonSerializer (world to document tree) and its name registry.

#include "WorldJsonSerializer.h"

#include "Box2DCompat.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace
{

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

/// Line comments of the body "type" member, indexed by b2BodyType.
const char* const k_bodyTypeComments[] = {"//static", "//kinematic", "//dynamic"};

/// The format's name of each joint type it covers, indexed by b2JointType; null where the
/// format has no kind (unknown and motor joints). Distance joints that read back as ropes are
/// written as "rope" instead.
const char* const k_jointTypeNames[] = {nullptr,  "revolute", "prismatic", "distance",
                                        "pulley", "mouse",    "gear",      "wheel",
                                        "weld",   "friction", "rope",      nullptr};

const char* JointTypeName(b2JointType type)
{
    const int count = int(sizeof k_jointTypeNames / sizeof k_jointTypeNames[0]);
    return type >= 0 && type < count ? k_jointTypeNames[type] : nullptr;
}

template <typename Key> int IndexOf(const std::map<Key*, int>& indices, Key* object)
{
    const auto it = indices.find(object);
    return it != indices.end() ? it->second : 0;
}

template <typename Object>
std::string NameIn(const std::map<Object*, std::string>& names, Object* object)
{
    const auto it = names.find(object);
    return it != names.end() ? it->second : std::string();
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

/// A float as a JSON real number (`numeric`) or as its hex string. Infinities and NaN are
/// always hex strings: jsoncpp would write them as 1e+9999 and null, which read back as
/// another number or as missing.
Json::Value NumberOrHex(float value, bool numeric)
{
    if (numeric && std::isfinite(value))
    {
        return Json::Value(double(value));
    }
    return Json::Value(HexFromFloat(value));
}

/// The float `steps` representable values away from x (negative steps go down).
float FloatSteps(float x, int steps)
{
    const float towards = steps < 0 ? -INFINITY : INFINITY;
    for (int i = 0; i < std::abs(steps); ++i)
    {
        x = std::nextafter(x, towards);
    }
    return x;
}

/// The vector nearest to `start` (within a few float steps in each component, nearest first)
/// that `accept` takes, or `start` when none is.
template <typename Accept> b2Vec2 NearestAccepted(b2Vec2 start, Accept accept)
{
    constexpr int k_reach = 4;
    for (int distance = 0; distance <= 2 * k_reach; ++distance)
    {
        for (int dx = -k_reach; dx <= k_reach; ++dx)
        {
            const int rest = distance - std::abs(dx);
            for (const int dy : {-rest, rest})
            {
                if (rest > k_reach || rest < 0 || (rest == 0 && dy < 0))
                {
                    continue;
                }
                const b2Vec2 candidate(FloatSteps(start.x, dx), FloatSteps(start.y, dy));
                if (accept(candidate))
                {
                    return candidate;
                }
            }
        }
    }
    return start;
}

/// A local point of `body` at the world point `anchor` that maps to a world point and back to
/// itself, so that a joint which keeps only its world anchor writes the same anchor again after
/// a read.
b2Vec2 StableLocalPoint(const b2Body* body, b2Vec2 anchor)
{
    return NearestAccepted(body->GetLocalPoint(anchor), [body](b2Vec2 local)
                           { return body->GetLocalPoint(body->GetWorldPoint(local)) == local; });
}

/// A world point near `anchor` whose local point on `body` maps back to it (the mouse joint
/// keeps its anchor in body coordinates but is written and read in world coordinates).
b2Vec2 StableWorldPoint(const b2Body* body, b2Vec2 anchor)
{
    return NearestAccepted(anchor, [body](b2Vec2 world)
                           { return body->GetWorldPoint(body->GetLocalPoint(world)) == world; });
}

/// An axis that the prismatic joint normalises into `axis`: `axis` itself when normalising
/// leaves it unchanged.
b2Vec2 AxisNormalisedTo(b2Vec2 axis)
{
    return NearestAccepted(axis,
                           [axis](b2Vec2 candidate)
                           {
                               candidate.Normalize();
                               return candidate == axis;
                           });
}

/// The "massData-I" to write for `body`: its inertia about the origin, or where that does not
/// read back (Box2D keeps the inertia about the centre of mass, and adding and taking away
/// mass times the squared centre rounds) the nearest value that gives a body which writes that
/// same value again, and that leaves an inertia above 0 about the centre.
float StableInertia(const b2Body* body)
{
    const float inertia = body->GetInertia();
    if (body->GetType() != b2_dynamicBody || body->IsFixedRotation() || !(inertia > 0.0f))
    {
        return inertia;
    }
    const b2Vec2 center = body->GetLocalCenter();
    const float shift = body->GetMass() * b2Dot(center, center);
    const auto readsBack = [shift](float written)
    {
        const float aboutCenter = written - shift;
        return aboutCenter > 0.0f && aboutCenter + shift == written;
    };
    constexpr int k_reach = 64;
    for (int distance = 0; distance <= k_reach; ++distance)
    {
        for (const int steps : {distance, -distance})
        {
            const float candidate = FloatSteps(inertia, steps);
            if (readsBack(candidate))
            {
                return candidate;
            }
        }
    }
    return inertia;
}

/// The local anchors of a joint kind that keeps them.
template <typename Joint> void LocalAnchors(const b2Joint* joint, b2Vec2 anchors[2])
{
    const Joint* kind = static_cast<const Joint*>(joint);
    anchors[0] = kind->GetLocalAnchorA();
    anchors[1] = kind->GetLocalAnchorB();
}

/// The limit and motor members that revolute and prismatic joints share; the motor's strength
/// is each kind's own.
template <typename Joint>
void PutLimitAndMotor(WorldJsonSerializer& writer, const Joint* joint, Json::Value& value)
{
    value["enableLimit"] = joint->IsLimitEnabled();
    writer.PutFloat("lowerLimit", joint->GetLowerLimit(), value);
    writer.PutFloat("upperLimit", joint->GetUpperLimit(), value);
    value["enableMotor"] = joint->IsMotorEnabled();
    writer.PutFloat("motorSpeed", joint->GetMotorSpeed(), value);
}

void PutSpring(WorldJsonSerializer& writer, const compat::Spring& spring, const char* frequencyKey,
               const char* dampingRatioKey, Json::Value& value)
{
    writer.PutFloat(frequencyKey, spring.frequencyHz, value);
    writer.PutFloat(dampingRatioKey, spring.dampingRatio, value);
}

} // namespace

std::string HexFromFloat(float value)
{
    // What "%08X" prints for the bit pattern, without the cost of a formatted print: hex mode
    // writes one of these for nearly every number in the document.
    static const char k_hexDigits[] = "0123456789ABCDEF";
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    std::string text(8, '0');
    for (int i = 7; i >= 0; --i, bits >>= 4)
    {
        text[size_t(i)] = k_hexDigits[bits & 0xFu];
    }
    return text;
}

WorldJsonSerializer::WorldJsonSerializer(bool numericFloats) : m_numericFloats(numericFloats) {}

void WorldJsonSerializer::SetMessageHandler(WorldJsonMessageHandler handler)
{
    m_messageHandler = std::move(handler);
}

void WorldJsonSerializer::Say(WorldJsonMessage::Kind kind, const std::string& text) const
{
    if (m_messageHandler)
    {
        m_messageHandler(WorldJsonMessage{kind, text});
    }
    else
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
    if (value == 0.0f)
    {
        target[key] = 0;
    }
    else if (value == 1.0f)
    {
        target[key] = 1;
    }
    else
    {
        target[key] = NumberOrHex(value, m_numericFloats);
    }
}

void WorldJsonSerializer::PutVector(const char* key, b2Vec2 vector, Json::Value& target, int index)
{
    if (index < 0)
    {
        if (vector.x == 0.0f && vector.y == 0.0f)
        {
            target[key] = 0;
        }
        else
        {
            PutFloat("x", vector.x, target[key]);
            PutFloat("y", vector.y, target[key]);
        }
        return;
    }
    const Json::ArrayIndex i = Json::ArrayIndex(index);
    const float components[] = {vector.x, vector.y};
    const char* const names[] = {"x", "y"};
    for (int c = 0; c < 2; ++c)
    {
        Json::Value& element = target[key][names[c]][i];
        if (!m_numericFloats && components[c] == 0.0f)
        {
            element = 0;
        }
        else
        {
            element = NumberOrHex(components[c], m_numericFloats);
        }
    }
}

Json::Value WorldJsonSerializer::WorldToValue(b2World* world)
{
    m_bodyIndex.clear();
    m_jointIndex.clear();
    Json::Value value;
    PutVector("gravity", world->GetGravity(), value);
    value["allowSleep"] = world->GetAllowSleeping();
    value["autoClearForces"] = world->GetAutoClearForces();
    value["warmStarting"] = world->GetWarmStarting();
    value["continuousPhysics"] = world->GetContinuousPhysics();
    value["subStepping"] = world->GetSubStepping();

    Json::ArrayIndex bodyCount = 0;
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        m_bodyIndex[body] = int(bodyCount);
        value["body"][bodyCount++] = BodyToValue(body);
    }

    // Gear joints go last so that the joints they couple already have their indices.
    Json::ArrayIndex jointCount = 0;
    for (const bool gears : {false, true})
    {
        for (b2Joint* joint = world->GetJointList(); joint != nullptr; joint = joint->GetNext())
        {
            if ((joint->GetType() == e_gearJoint) != gears)
            {
                continue;
            }
            value["joint"][jointCount] = JointToValue(joint);
            m_jointIndex[joint] = int(jointCount++);
        }
    }
    return value;
}

Json::Value WorldJsonSerializer::BodyToValue(b2Body* body)
{
    Json::Value value;
    const std::string name = NameOf(body);
    if (!name.empty())
    {
        value["name"] = name;
    }

    const int type = body->GetType();
    value["type"] = type;
    if (type >= 0 && type < int(sizeof k_bodyTypeComments / sizeof k_bodyTypeComments[0]))
    {
        value["type"].setComment(std::string(k_bodyTypeComments[type]),
                                 Json::commentAfterOnSameLine);
    }

    PutVector("position", body->GetPosition(), value);
    PutFloat("angle", body->GetAngle(), value);
    PutVector("linearVelocity", body->GetLinearVelocity(), value);
    PutFloat("angularVelocity", body->GetAngularVelocity(), value);

    // GetInertia is already about the body origin: the inertia about the centre of mass plus
    // mass times the squared length of the local centre.
    const b2Vec2 center = body->GetLocalCenter();
    const OptionalFloat floats[] = {
        {"linearDamping", body->GetLinearDamping(), 0.0f},
        {"angularDamping", body->GetAngularDamping(), 0.0f},
        {"gravityScale", body->GetGravityScale(), 1.0f},
        {"massData-mass", body->GetMass(), 0.0f},
        {"massData-I", StableInertia(body), 0.0f},
    };
    for (const OptionalFloat& member : floats)
    {
        if (member.value != member.omitted)
        {
            PutFloat(member.key, member.value, value);
        }
    }
    if (center.x != 0.0f || center.y != 0.0f)
    {
        PutVector("massData-center", center, value);
    }

    const OptionalBool bools[] = {
        {"bullet", body->IsBullet(), false},
        {"allowSleep", body->IsSleepingAllowed(), true},
        {"awake", body->IsAwake(), false},
        {"active", compat::IsActive(body), true},
        {"fixedRotation", body->IsFixedRotation(), false},
    };
    for (const OptionalBool& member : bools)
    {
        if (member.value != member.omitted)
        {
            value[member.key] = member.value;
        }
    }

    Json::ArrayIndex i = 0;
    for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr;
         fixture = fixture->GetNext())
    {
        value["fixture"][i++] = FixtureToValue(fixture);
    }
    return value;
}

Json::Value WorldJsonSerializer::FixtureToValue(b2Fixture* fixture)
{
    Json::Value value;
    const std::string name = NameOf(fixture);
    if (!name.empty())
    {
        value["name"] = name;
    }

    const OptionalFloat floats[] = {
        {"restitution", fixture->GetRestitution(), 0.0f},
        {"friction", fixture->GetFriction(), 0.0f},
        {"density", fixture->GetDensity(), 0.0f},
    };
    for (const OptionalFloat& member : floats)
    {
        if (member.value != member.omitted)
        {
            PutFloat(member.key, member.value, value);
        }
    }
    if (fixture->IsSensor())
    {
        value["sensor"] = true;
    }

    const b2Filter& filter = fixture->GetFilterData();
    const OptionalInt filterMembers[] = {
        {"filter-categoryBits", int(uint16_t(filter.categoryBits)), 0x0001},
        {"filter-maskBits", int(uint16_t(filter.maskBits)), 0xFFFF},
        {"filter-groupIndex", int(int16_t(filter.groupIndex)), 0},
    };
    for (const OptionalInt& member : filterMembers)
    {
        if (member.value != member.omitted)
        {
            value[member.key] = member.value;
        }
    }

    const b2Shape* shape = fixture->GetShape();
    switch (shape->GetType())
    {
    case b2Shape::e_circle:
    {
        const b2CircleShape* circle = static_cast<const b2CircleShape*>(shape);
        PutFloat("radius", circle->m_radius, value["circle"]);
        PutVector("center", circle->m_p, value["circle"]);
        break;
    }
    case b2Shape::e_edge:
    {
        // 2.4 edges are either two-sided (no ghost vertices) or one-sided with both. Ghost
        // vertices alone read back two-sided, as 2.3 documents do: "oneSided" says otherwise.
        const b2EdgeShape* edge = static_cast<const b2EdgeShape*>(shape);
        Json::Value& target = value["edge"];
        PutVector("vertex1", edge->m_vertex1, target);
        PutVector("vertex2", edge->m_vertex2, target);
        if (compat::IsOneSided(*edge))
        {
            target["oneSided"] = true;
            target["hasVertex0"] = true;
            target["hasVertex3"] = true;
            PutVector("vertex0", edge->m_vertex0, target);
            PutVector("vertex3", edge->m_vertex3, target);
        }
        break;
    }
    case b2Shape::e_polygon:
    {
        const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(shape);
        static_assert(b2_maxPolygonVertices == 8, "the format allows at most 8 polygon vertices");
        const int32 vertexCount = polygon->m_count;
        assert(vertexCount <= 8);
        for (int32 i = 0; i < vertexCount; ++i)
        {
            PutVector("vertices", polygon->m_vertices[i], value["polygon"], i);
        }
        break;
    }
    case b2Shape::e_chain:
    {
        const b2ChainShape* chain = static_cast<const b2ChainShape*>(shape);
        Json::Value& target = value["chain"];
        for (int32 i = 0; i < chain->m_count; ++i)
        {
            PutVector("vertices", chain->m_vertices[i], target, i);
        }
        if (compat::HasPrevVertex(*chain))
        {
            target["hasPrevVertex"] = true;
            PutVector("prevVertex", chain->m_prevVertex, target);
        }
        if (compat::HasNextVertex(*chain))
        {
            target["hasNextVertex"] = true;
            PutVector("nextVertex", chain->m_nextVertex, target);
        }
        break;
    }
    default:
        Say(WorldJsonMessage::e_skipped,
            "Unknown shape type : " + std::to_string(int(shape->GetType())));
        break;
    }
    return value;
}

Json::Value WorldJsonSerializer::JointToValue(b2Joint* joint)
{
    Json::Value value;
    b2Body* bodyA = joint->GetBodyA();
    b2Body* bodyB = joint->GetBodyB();
    value["bodyA"] = IndexOf(m_bodyIndex, bodyA);
    value["bodyB"] = IndexOf(m_bodyIndex, bodyB);
    if (joint->GetCollideConnected())
    {
        value["collideConnected"] = true;
    }
    const std::string name = NameOf(joint);
    if (!name.empty())
    {
        value["name"] = name;
    }

    b2JointType type = joint->GetType();
    if (type == e_distanceJoint && compat::GetDistanceKind(static_cast<b2DistanceJoint*>(joint)) ==
                                       compat::DistanceKind::e_rope)
    {
        type = e_ropeJoint;
    }
    const char* typeName = JointTypeName(type);
    if (typeName == nullptr)
    {
        Say(WorldJsonMessage::e_skipped,
            "Unknown joint type not stored in snapshot : " + std::to_string(int(type)));
        return value;
    }
    value["type"] = typeName;
    // The local anchors as the joint keeps them: recovering them from its world anchors would
    // lose their low bits, and a document written again would differ.
    b2Vec2 anchors[2];
    bool hasAnchors = true;
    switch (type)
    {
    case e_revoluteJoint:
        LocalAnchors<b2RevoluteJoint>(joint, anchors);
        break;
    case e_prismaticJoint:
        LocalAnchors<b2PrismaticJoint>(joint, anchors);
        break;
    case e_distanceJoint:
    case e_ropeJoint:
        LocalAnchors<b2DistanceJoint>(joint, anchors);
        break;
    case e_wheelJoint:
        LocalAnchors<b2WheelJoint>(joint, anchors);
        break;
    case e_weldJoint:
        LocalAnchors<b2WeldJoint>(joint, anchors);
        break;
    case e_frictionJoint:
        LocalAnchors<b2FrictionJoint>(joint, anchors);
        break;
    case e_pulleyJoint: // keeps no local anchors that can be asked for
        anchors[0] = StableLocalPoint(bodyA, joint->GetAnchorA());
        anchors[1] = StableLocalPoint(bodyB, joint->GetAnchorB());
        break;
    default:
        hasAnchors = false;
        break;
    }
    if (hasAnchors)
    {
        PutVector("anchorA", anchors[0], value);
        PutVector("anchorB", anchors[1], value);
    }

    switch (type)
    {
    case e_revoluteJoint:
    {
        b2RevoluteJoint* revolute = static_cast<b2RevoluteJoint*>(joint);
        // The joint's own reference angle: recovering it from the body angles and the joint
        // angle would lose its low bits once the bodies have turned far.
        PutFloat("refAngle", revolute->GetReferenceAngle(), value);
        PutFloat("jointSpeed", revolute->GetJointSpeed(), value);
        PutLimitAndMotor(*this, revolute, value);
        PutFloat("maxMotorTorque", revolute->GetMaxMotorTorque(), value);
        break;
    }
    case e_prismaticJoint:
    {
        b2PrismaticJoint* prismatic = static_cast<b2PrismaticJoint*>(joint);
        PutVector("localAxisA", AxisNormalisedTo(prismatic->GetLocalAxisA()), value);
        PutFloat("refAngle", prismatic->GetReferenceAngle(), value);
        PutLimitAndMotor(*this, prismatic, value);
        PutFloat("maxMotorForce", prismatic->GetMaxMotorForce(), value);
        break;
    }
    case e_distanceJoint:
    {
        b2DistanceJoint* distance = static_cast<b2DistanceJoint*>(joint);
        PutFloat("length", distance->GetLength(), value);
        PutSpring(*this, compat::GetDistanceSpring(distance), "frequency", "dampingRatio", value);
        break;
    }
    case e_pulleyJoint:
    {
        b2PulleyJoint* pulley = static_cast<b2PulleyJoint*>(joint);
        const b2Vec2 groundA = pulley->GetGroundAnchorA();
        const b2Vec2 groundB = pulley->GetGroundAnchorB();
        PutVector("groundAnchorA", groundA, value);
        PutVector("groundAnchorB", groundB, value);
        PutFloat("lengthA", (groundA - joint->GetAnchorA()).Length(), value);
        PutFloat("lengthB", (groundB - joint->GetAnchorB()).Length(), value);
        PutFloat("ratio", pulley->GetRatio(), value);
        break;
    }
    case e_mouseJoint:
    {
        b2MouseJoint* mouse = static_cast<b2MouseJoint*>(joint);
        PutVector("target", mouse->GetTarget(), value);
        PutVector("anchorB", StableWorldPoint(bodyB, joint->GetAnchorB()), value);
        PutFloat("maxForce", mouse->GetMaxForce(), value);
        PutSpring(*this, compat::GetMouseSpring(mouse), "frequency", "dampingRatio", value);
        break;
    }
    case e_gearJoint:
    {
        b2GearJoint* gear = static_cast<b2GearJoint*>(joint);
        value["joint1"] = IndexOf(m_jointIndex, gear->GetJoint1());
        value["joint2"] = IndexOf(m_jointIndex, gear->GetJoint2());
        value["ratio"] = NumberOrHex(gear->GetRatio(), true);
        break;
    }
    case e_wheelJoint:
    {
        b2WheelJoint* wheel = static_cast<b2WheelJoint*>(joint);
        PutVector("localAxisA", wheel->GetLocalAxisA(), value);
        value["enableMotor"] = wheel->IsMotorEnabled();
        PutFloat("motorSpeed", wheel->GetMotorSpeed(), value);
        PutFloat("maxMotorTorque", wheel->GetMaxMotorTorque(), value);
        PutSpring(*this, compat::GetWheelSpring(wheel), "springFrequency", "springDampingRatio",
                  value);
        break;
    }
    case e_weldJoint:
        PutFloat("refAngle", static_cast<b2WeldJoint*>(joint)->GetReferenceAngle(), value);
        break;
    case e_frictionJoint:
    {
        b2FrictionJoint* friction = static_cast<b2FrictionJoint*>(joint);
        PutFloat("maxForce", friction->GetMaxForce(), value);
        PutFloat("maxTorque", friction->GetMaxTorque(), value);
        break;
    }
    case e_ropeJoint:
        PutFloat("maxLength", static_cast<b2DistanceJoint*>(joint)->GetMaxLength(), value);
        break;
    default:
        break;
    }
    return value;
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

std::string WorldJsonSerializer::NameOf(b2Body* body) const
{
    return NameIn(m_bodyNames, body);
}

std::string WorldJsonSerializer::NameOf(b2Fixture* fixture) const
{
    return NameIn(m_fixtureNames, fixture);
}

std::string WorldJsonSerializer::NameOf(b2Joint* joint) const
{
    return NameIn(m_jointNames, joint);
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
