// The format's tables: the members left out at their defaults, the kinds' names, the keys of
// each kind of object, and the texts of broken limits.

#include "WorldJsonFormat.h"

#include "Box2DCompat.h"

#include <cstdio>
#include <cstring>
#include <iterator>

namespace worldjson
{

namespace
{

using namespace key;

const OmittedMember k_omittedMembers[] = {
    {k_name, ValueKind::e_string, 0.0},
    {k_linearDamping, ValueKind::e_float, 0.0},
    {k_angularDamping, ValueKind::e_float, 0.0},
    {k_gravityScale, ValueKind::e_float, double(defaults::k_gravityScale)},
    {k_bullet, ValueKind::e_bool, 0.0},
    {k_allowSleep, ValueKind::e_bool, double(defaults::k_bodyAllowSleep)},
    {k_awake, ValueKind::e_bool, 0.0},
    {k_active, ValueKind::e_bool, double(defaults::k_active)},
    {k_fixedRotation, ValueKind::e_bool, 0.0},
    {k_massDataMass, ValueKind::e_float, 0.0},
    {k_massDataCenter, ValueKind::e_vector, 0.0},
    {k_massDataI, ValueKind::e_float, 0.0},
    {k_restitution, ValueKind::e_float, 0.0},
    {k_friction, ValueKind::e_float, 0.0},
    {k_density, ValueKind::e_float, 0.0},
    {k_sensor, ValueKind::e_bool, 0.0},
    {k_filterCategoryBits, ValueKind::e_int, double(defaults::k_filterCategoryBits)},
    {k_filterMaskBits, ValueKind::e_int, double(defaults::k_filterMaskBits)},
    {k_filterGroupIndex, ValueKind::e_int, double(defaults::k_filterGroupIndex)},
    {k_collideConnected, ValueKind::e_bool, 0.0},
    {k_hasVertex0, ValueKind::e_bool, 0.0},
    {k_hasVertex3, ValueKind::e_bool, 0.0},
    {k_oneSided, ValueKind::e_bool, 0.0},
    {k_hasPrevVertex, ValueKind::e_bool, 0.0},
    {k_hasNextVertex, ValueKind::e_bool, 0.0},
};

const char* const k_bodyTypeComments[] = {"//static", "//kinematic", "//dynamic"};
static_assert(std::size(k_bodyTypeComments) == std::size(k_bodyTypeNames),
              "a comment for each body type");

// The keys of each kind of object.
const char* const k_worldKeys[] = {
    k_gravity, k_allowSleep, k_autoClearForces, k_warmStarting, k_continuousPhysics, k_subStepping,
    k_body,    k_joint};
const char* const k_bodyKeys[] = {k_name,           k_type,           k_position,
                                  k_angle,          k_linearVelocity, k_angularVelocity,
                                  k_linearDamping,  k_angularDamping, k_gravityScale,
                                  k_allowSleep,     k_awake,          k_fixedRotation,
                                  k_bullet,         k_active,         k_massDataMass,
                                  k_massDataCenter, k_massDataI,      k_fixture};
const char* const k_fixtureKeys[] = {
    k_name,           k_restitution,      k_friction, k_density, k_sensor, k_filterCategoryBits,
    k_filterMaskBits, k_filterGroupIndex, k_circle,   k_edge,    k_loop,   k_chain,
    k_polygon};
const char* const k_circleKeys[] = {k_radius, k_center};
const char* const k_edgeKeys[] = {k_vertex1,    k_vertex2, k_oneSided, k_hasVertex0,
                                  k_hasVertex3, k_vertex0, k_vertex3};
const char* const k_loopKeys[] = {k_vertices, k_oneSided};
const char* const k_chainKeys[] = {k_vertices,      k_oneSided,   k_hasPrevVertex,
                                   k_hasNextVertex, k_prevVertex, k_nextVertex};
const char* const k_polygonKeys[] = {k_vertices};
const char* const k_vectorKeys[] = {k_x, k_y};

// Joints: the members of every joint, then the kind's own.
#define WORLD_JSON_JOINT_KEYS k_bodyA, k_bodyB, k_type, k_collideConnected, k_name
const char* const k_revoluteKeys[] = {
    WORLD_JSON_JOINT_KEYS, k_anchorA,     k_anchorB,       k_refAngle,
    k_jointSpeed,          k_enableLimit, k_lowerLimit,    k_upperLimit,
    k_enableMotor,         k_motorSpeed,  k_maxMotorTorque};
const char* const k_prismaticKeys[] = {WORLD_JSON_JOINT_KEYS, k_anchorA,    k_anchorB,
                                       k_localAxisA,          k_localAxis1, k_refAngle,
                                       k_enableLimit,         k_lowerLimit, k_upperLimit,
                                       k_enableMotor,         k_motorSpeed, k_maxMotorForce};
const char* const k_distanceKeys[] = {WORLD_JSON_JOINT_KEYS, k_anchorA,     k_anchorB, k_length,
                                      k_frequency,           k_dampingRatio};
const char* const k_pulleyKeys[] = {WORLD_JSON_JOINT_KEYS, k_anchorA, k_anchorB, k_groundAnchorA,
                                    k_groundAnchorB,       k_lengthA, k_lengthB, k_ratio};
const char* const k_mouseKeys[] = {WORLD_JSON_JOINT_KEYS, k_target,      k_anchorB, k_maxForce,
                                   k_frequency,           k_dampingRatio};
const char* const k_gearKeys[] = {WORLD_JSON_JOINT_KEYS, k_joint1, k_joint2, k_ratio};
const char* const k_wheelKeys[] = {WORLD_JSON_JOINT_KEYS, k_anchorA,         k_anchorB,
                                   k_localAxisA,          k_enableMotor,     k_motorSpeed,
                                   k_maxMotorTorque,      k_springFrequency, k_springDampingRatio};
const char* const k_weldKeys[] = {WORLD_JSON_JOINT_KEYS, k_anchorA, k_anchorB, k_refAngle};
const char* const k_frictionKeys[] = {WORLD_JSON_JOINT_KEYS, k_anchorA, k_anchorB, k_maxForce,
                                      k_maxTorque};
const char* const k_ropeKeys[] = {WORLD_JSON_JOINT_KEYS, k_anchorA, k_anchorB, k_maxLength};
#undef WORLD_JSON_JOINT_KEYS

template <size_t n> KeyList ListOf(const char* const (&keys)[n])
{
    return KeyList{keys, n};
}

/// Indexed by ObjectKind.
const KeyList k_keyLists[] = {
    ListOf(k_worldKeys),  ListOf(k_bodyKeys),     ListOf(k_fixtureKeys),   ListOf(k_circleKeys),
    ListOf(k_edgeKeys),   ListOf(k_loopKeys),     ListOf(k_chainKeys),     ListOf(k_polygonKeys),
    ListOf(k_vectorKeys), ListOf(k_revoluteKeys), ListOf(k_prismaticKeys), ListOf(k_distanceKeys),
    ListOf(k_pulleyKeys), ListOf(k_mouseKeys),    ListOf(k_gearKeys),      ListOf(k_wheelKeys),
    ListOf(k_weldKeys),   ListOf(k_frictionKeys), ListOf(k_ropeKeys),
};
static_assert(std::size(k_keyLists) == size_t(ObjectKind::e_rope) + 1, "a list for each kind");
static_assert(size_t(ObjectKind::e_rope) - size_t(ObjectKind::e_revolute) + 1 ==
                  std::size(k_jointKindNames),
              "an object kind for each joint kind");

} // namespace

OmittedMembers AllOmittedMembers()
{
    return OmittedMembers{k_omittedMembers, std::size(k_omittedMembers)};
}

const OmittedMember* FindOmittedMember(const char* key)
{
    for (const OmittedMember& member : k_omittedMembers)
    {
        if (std::strcmp(member.key, key) == 0)
        {
            return &member;
        }
    }
    return nullptr;
}

const char* BodyTypeName(int type)
{
    return type >= 0 && size_t(type) < std::size(k_bodyTypeNames) ? k_bodyTypeNames[type] : nullptr;
}

const char* BodyTypeComment(int type)
{
    return type >= 0 && size_t(type) < std::size(k_bodyTypeComments) ? k_bodyTypeComments[type]
                                                                     : nullptr;
}

const char* ShapeKindName(int type)
{
    return type >= 0 && size_t(type) < std::size(k_shapeKindNames) ? k_shapeKindNames[type]
                                                                   : nullptr;
}

const char* JointKindName(b2JointType type)
{
    const int index = int(type) - int(e_revoluteJoint);
    return index >= 0 && size_t(index) < std::size(k_jointKindNames) ? k_jointKindNames[index]
                                                                     : nullptr;
}

b2JointType WrittenJointType(b2Joint* joint)
{
    const b2JointType type = joint->GetType();
    if (type == e_distanceJoint && compat::GetDistanceKind(static_cast<b2DistanceJoint*>(joint)) ==
                                       compat::DistanceKind::e_rope)
    {
        return e_ropeJoint;
    }
    return type;
}

const char* JointKindName(b2Joint* joint)
{
    return JointKindName(WrittenJointType(joint));
}

b2JointType JointTypeOfKind(const char* name)
{
    for (size_t i = 0; i < std::size(k_jointKindNames); ++i)
    {
        if (std::strcmp(k_jointKindNames[i], name) == 0)
        {
            return b2JointType(int(e_revoluteJoint) + int(i));
        }
    }
    return e_unknownJoint;
}

KeyList KeysOf(ObjectKind kind)
{
    return k_keyLists[size_t(kind)];
}

bool IsKeyOf(ObjectKind kind, const char* key, size_t length)
{
    for (const char* candidate : KeysOf(kind))
    {
        if (std::strlen(candidate) == length && std::memcmp(candidate, key, length) == 0)
        {
            return true;
        }
    }
    return false;
}

ObjectKind JointObjectKind(b2JointType type)
{
    return ObjectKind(int(ObjectKind::e_revolute) + (int(type) - int(e_revoluteJoint)));
}

std::string LimitNumberText(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

std::string LimitProblem(const char* key, float value, float low, float high, float least)
{
    if (KeepsLimits(value, low, high, least))
    {
        return std::string(); // the usual case: no text to make
    }
    const bool tooSmall = BelowLeast(value, least);
    const std::string name = '"' + std::string(key) + '"';
    if (tooSmall)
    {
        return name + " " + LimitNumberText(value) + " is below " + LimitNumberText(least) +
               (value < 0.0f ? " in size" : "");
    }
    if (!std::isfinite(value))
    {
        return name + " is not finite";
    }
    if (low == 0.0f && value < 0.0f)
    {
        return name + " is negative";
    }
    return name + " " + LimitNumberText(value) + " is outside " + LimitNumberText(low) + " to " +
           LimitNumberText(high);
}

} // namespace worldjson
