#include "Inspector.h"

#include "Box2DCompat.h"

#include <box2d/b2_distance.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <unordered_map>

Inspector g_inspector;

namespace
{

/// The open edit of a move by Ctrl + drag and of a turn by Ctrl + wheel.
const char k_moveKey = 0;
const char k_rotateKey = 0;
const char k_typeKey = 0;
const char k_nameKey = 0;

/// The reader builds each body's fixtures in the document's order, so the body lists them the
/// other way.
constexpr bool k_readerReversesFixtures = true;

float Clamp(float value, float low, float high)
{
    if (!std::isfinite(value))
    {
        return low <= 0.0f && high >= 0.0f ? 0.0f : low;
    }
    return b2Clamp(value, low, high);
}

b2Vec2 Number(float value)
{
    return b2Vec2(value, 0.0f);
}

b2Vec2 Flag(bool value)
{
    return b2Vec2(value ? 1.0f : 0.0f, 0.0f);
}

bool On(const b2Vec2& value)
{
    return value.x != 0.0f;
}

void WakeAfterSet(b2Body* body)
{
    body->SetAwake(true); // as SetTransform's callers in Box2D do; a static body stays asleep
}

/// The body's fixture-given mass data, as ResetMassData computes it.
b2MassData FixtureMassData(const b2Body* body)
{
    b2MassData sum;
    sum.mass = 0.0f;
    sum.center.SetZero();
    sum.I = 0.0f;
    if (body->GetType() != b2_dynamicBody)
    {
        return sum;
    }
    for (const b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr;
         fixture = fixture->GetNext())
    {
        if (fixture->GetDensity() == 0.0f)
        {
            continue;
        }
        b2MassData data;
        fixture->GetMassData(&data);
        sum.mass += data.mass;
        sum.center += data.mass * data.center;
        sum.I += data.I;
    }
    if (sum.mass > 0.0f)
    {
        sum.center *= 1.0f / sum.mass;
    }
    else
    {
        sum.mass = 1.0f;
    }
    if (!(sum.I > 0.0f) || body->IsFixedRotation())
    {
        sum.I = 0.0f; // as about the origin, which GetMassData reports
    }
    return sum;
}

/// `value`, or `least` with its sign where it is not 0 but smaller than that in size.
float AtLeastInSize(float value, float least)
{
    if (value == 0.0f || std::fabs(value) >= least)
    {
        return value;
    }
    return value < 0.0f ? -least : least;
}

/// Raises the density of `fixture` until its dynamic body's mass and rotational inertia (about
/// the centre, where kept) reach the reader's lowest, k_minMass and k_minInertia, if they are
/// not 0.
void KeepMassReadable(b2Fixture* fixture)
{
    b2Body* body = fixture->GetBody();
    if (body->GetType() != b2_dynamicBody || fixture->GetDensity() == 0.0f)
    {
        return;
    }
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        float factor = 1.0f;
        if (body->GetMass() > 0.0f && body->GetMass() < k_minMass)
        {
            factor = b2Max(factor, k_minMass / body->GetMass());
        }
        if (body->GetInertia() > 0.0f && !body->IsFixedRotation())
        {
            b2MassData data;
            body->GetMassData(&data);
            const float aboutCenter = data.I - data.mass * b2Dot(data.center, data.center);
            if (aboutCenter > 0.0f && aboutCenter < k_minInertia)
            {
                factor = b2Max(factor, k_minInertia / aboutCenter);
            }
        }
        if (factor == 1.0f)
        {
            return;
        }
        fixture->SetDensity(b2Min(fixture->GetDensity() * factor * 1.001f, k_maxMass));
        body->ResetMassData();
    }
}

/// Why the reader would not take the body as its masses stand (its mass or inertia below the
/// lowest, or one of its joints with too light bodies for its anchors), or empty.
std::string MassProblem(b2Body* body)
{
    if (body->GetType() == b2_dynamicBody)
    {
        b2MassData data;
        body->GetMassData(&data);
        const float aboutCenter = data.I - data.mass * b2Dot(data.center, data.center);
        if (data.mass > 0.0f && data.mass < k_minMass)
        {
            return "the body's mass would be below " + std::to_string(k_minMass) + " kg";
        }
        if (!body->IsFixedRotation() && data.I > 0.0f && aboutCenter < k_minInertia)
        {
            return "the body's rotational inertia would be below the reader's lowest";
        }
    }
    for (b2JointEdge* edge = body->GetJointList(); edge != nullptr; edge = edge->next)
    {
        const std::string problem = JointInverseMassProblem(edge->joint);
        if (!problem.empty())
        {
            return std::string("a ") + JointKindName(edge->joint) + " joint: " + problem;
        }
    }
    return std::string();
}

b2Body* BodyOf(b2Body* body)
{
    return body;
}
b2Body* BodyOf(b2Fixture* fixture)
{
    return fixture->GetBody();
}
b2Body* BodyOf(b2Joint*)
{
    return nullptr; // no joint field changes a mass
}

bool Near(float a, float b)
{
    return std::fabs(a - b) <= 1e-4f * b2Max(1.0f, b2Max(std::fabs(a), std::fabs(b)));
}

void ResetContactMixing(b2Body* body)
{
    for (b2ContactEdge* edge = body->GetContactList(); edge != nullptr; edge = edge->next)
    {
        edge->contact->ResetFriction();
        edge->contact->ResetRestitution();
    }
}

// ---------------------------------------------------------------------------------------------
// Body fields

const std::vector<BodyField> k_bodyFields = {
    {"Position", FieldKind::e_vector, -k_maxLength, k_maxLength,
     [](b2Body* b) { return b->GetPosition(); },
     [](b2Body* b, const b2Vec2& v)
     {
         b->SetTransform(v, b->GetAngle());
         WakeAfterSet(b);
     }},
    {"Angle (rad)", FieldKind::e_number, -k_maxAngle, k_maxAngle,
     [](b2Body* b) { return Number(b->GetAngle()); },
     [](b2Body* b, const b2Vec2& v)
     {
         b->SetTransform(b->GetPosition(), v.x);
         WakeAfterSet(b);
     }},
    {"Linear velocity", FieldKind::e_vector, -k_maxSpeed, k_maxSpeed,
     [](b2Body* b) { return b->GetLinearVelocity(); },
     [](b2Body* b, const b2Vec2& v) { b->SetLinearVelocity(v); }},
    {"Angular velocity", FieldKind::e_number, -k_maxSpeed, k_maxSpeed,
     [](b2Body* b) { return Number(b->GetAngularVelocity()); },
     [](b2Body* b, const b2Vec2& v) { b->SetAngularVelocity(v.x); }},
    {"Awake", FieldKind::e_flag, 0.0f, 1.0f, [](b2Body* b) { return Flag(b->IsAwake()); },
     [](b2Body* b, const b2Vec2& v) { b->SetAwake(On(v)); }},
    {"Fixed rotation", FieldKind::e_flag, 0.0f, 1.0f,
     [](b2Body* b) { return Flag(b->IsFixedRotation()); },
     [](b2Body* b, const b2Vec2& v) { b->SetFixedRotation(On(v)); }},
    {"Bullet", FieldKind::e_flag, 0.0f, 1.0f, [](b2Body* b) { return Flag(b->IsBullet()); },
     [](b2Body* b, const b2Vec2& v) { b->SetBullet(On(v)); }},
    {"Gravity scale", FieldKind::e_number, -k_maxFactor, k_maxFactor,
     [](b2Body* b) { return Number(b->GetGravityScale()); },
     [](b2Body* b, const b2Vec2& v)
     {
         b->SetGravityScale(v.x);
         WakeAfterSet(b);
     }},
    {"Linear damping", FieldKind::e_number, 0.0f, k_maxRate,
     [](b2Body* b) { return Number(b->GetLinearDamping()); },
     [](b2Body* b, const b2Vec2& v) { b->SetLinearDamping(v.x); }},
    {"Angular damping", FieldKind::e_number, 0.0f, k_maxRate,
     [](b2Body* b) { return Number(b->GetAngularDamping()); },
     [](b2Body* b, const b2Vec2& v) { b->SetAngularDamping(v.x); }},
};

// ---------------------------------------------------------------------------------------------
// Fixture fields

const std::vector<FixtureField> k_fixtureFields = {
    {"Density", FieldKind::e_number, 0.0f, k_maxMass,
     [](b2Fixture* f) { return Number(f->GetDensity()); },
     [](b2Fixture* f, const b2Vec2& v)
     {
         f->SetDensity(v.x);
         f->GetBody()->ResetMassData();
         KeepMassReadable(f);
     }},
    {"Friction", FieldKind::e_number, 0.0f, k_maxFactor,
     [](b2Fixture* f) { return Number(f->GetFriction()); },
     [](b2Fixture* f, const b2Vec2& v)
     {
         f->SetFriction(v.x);
         ResetContactMixing(f->GetBody());
     }},
    {"Restitution", FieldKind::e_number, 0.0f, k_maxFactor,
     [](b2Fixture* f) { return Number(f->GetRestitution()); },
     [](b2Fixture* f, const b2Vec2& v)
     {
         f->SetRestitution(v.x);
         ResetContactMixing(f->GetBody());
     }},
    {"Sensor", FieldKind::e_flag, 0.0f, 1.0f, [](b2Fixture* f) { return Flag(f->IsSensor()); },
     [](b2Fixture* f, const b2Vec2& v)
     {
         f->SetSensor(On(v));
         f->GetBody()->SetAwake(true);
     }},
    {"Category bits", FieldKind::e_bits, 0.0f, 65535.0f,
     [](b2Fixture* f) { return Number(float(f->GetFilterData().categoryBits)); },
     [](b2Fixture* f, const b2Vec2& v)
     {
         b2Filter filter = f->GetFilterData();
         filter.categoryBits = uint16(v.x);
         f->SetFilterData(filter);
     }},
    {"Mask bits", FieldKind::e_bits, 0.0f, 65535.0f,
     [](b2Fixture* f) { return Number(float(f->GetFilterData().maskBits)); },
     [](b2Fixture* f, const b2Vec2& v)
     {
         b2Filter filter = f->GetFilterData();
         filter.maskBits = uint16(v.x);
         f->SetFilterData(filter);
     }},
};

// ---------------------------------------------------------------------------------------------
// Joint fields, by type. Each setter casts to its joint class.

template <typename J> J* As(b2Joint* joint)
{
    return static_cast<J*>(joint);
}

/// The motor and limit of a revolute or prismatic joint (J), whose limits are within
/// `limit` in size and whose motor's maximum is read and set by getMax and setMax.
template <typename J, float (J::*getMax)() const, void (J::*setMax)(float)>
std::vector<JointField> MotorAndLimitFields(const char* maxLabel, float maxLimit,
                                            const char* lowerLabel, const char* upperLabel,
                                            float limit)
{
    return {
        {"Motor", FieldKind::e_flag, 0.0f, 1.0f,
         [](b2Joint* j) { return Flag(As<J>(j)->IsMotorEnabled()); },
         [](b2Joint* j, const b2Vec2& v) { As<J>(j)->EnableMotor(On(v)); }},
        {"Motor speed", FieldKind::e_number, -k_maxSpeed, k_maxSpeed,
         [](b2Joint* j) { return Number(As<J>(j)->GetMotorSpeed()); },
         [](b2Joint* j, const b2Vec2& v) { As<J>(j)->SetMotorSpeed(v.x); }},
        {maxLabel, FieldKind::e_number, 0.0f, maxLimit,
         [](b2Joint* j) { return Number((As<J>(j)->*getMax)()); },
         [](b2Joint* j, const b2Vec2& v) { (As<J>(j)->*setMax)(v.x); }},
        {"Limit", FieldKind::e_flag, 0.0f, 1.0f,
         [](b2Joint* j) { return Flag(As<J>(j)->IsLimitEnabled()); },
         [](b2Joint* j, const b2Vec2& v) { As<J>(j)->EnableLimit(On(v)); }},
        // The limits stay in order: each is kept on its side of the other.
        {lowerLabel, FieldKind::e_number, -limit, limit,
         [](b2Joint* j) { return Number(As<J>(j)->GetLowerLimit()); },
         [](b2Joint* j, const b2Vec2& v)
         {
             J* joint = As<J>(j);
             joint->SetLimits(b2Min(v.x, joint->GetUpperLimit()), joint->GetUpperLimit());
         }},
        {upperLabel, FieldKind::e_number, -limit, limit,
         [](b2Joint* j) { return Number(As<J>(j)->GetUpperLimit()); },
         [](b2Joint* j, const b2Vec2& v)
         {
             J* joint = As<J>(j);
             joint->SetLimits(joint->GetLowerLimit(), b2Max(v.x, joint->GetLowerLimit()));
         }},
    };
}

const std::vector<JointField> k_revoluteFields =
    MotorAndLimitFields<b2RevoluteJoint, &b2RevoluteJoint::GetMaxMotorTorque,
                        &b2RevoluteJoint::SetMaxMotorTorque>(
        "Max motor torque", k_maxForce, "Lower angle", "Upper angle", k_maxAngle);
const std::vector<JointField> k_prismaticFields =
    MotorAndLimitFields<b2PrismaticJoint, &b2PrismaticJoint::GetMaxMotorForce,
                        &b2PrismaticJoint::SetMaxMotorForce>(
        "Max motor force", k_maxForce, "Lower translation", "Upper translation", k_maxLength);

/// A spring's frequency (0: none, else at least the reader's least) and damping ratio, through
/// the 2.3 layer's getter and setter of joint kind J.
template <typename J, compat::Spring (*get)(J*), void (*set)(J*, compat::Spring)>
std::vector<JointField> SpringFields()
{
    return {
        {"Spring frequency (Hz)", FieldKind::e_number, 0.0f, k_maxRate,
         [](b2Joint* j) { return Number(get(As<J>(j)).frequencyHz); },
         [](b2Joint* j, const b2Vec2& v)
         {
             compat::Spring spring = get(As<J>(j));
             spring.frequencyHz = AtLeastInSize(v.x, k_minFrequency); // or 0: no spring
             set(As<J>(j), spring);
         }},
        {"Spring damping ratio", FieldKind::e_number, 0.0f, k_maxFactor,
         [](b2Joint* j) { return Number(get(As<J>(j)).dampingRatio); },
         [](b2Joint* j, const b2Vec2& v)
         {
             compat::Spring spring = get(As<J>(j));
             spring.dampingRatio = v.x;
             set(As<J>(j), spring);
         }},
    };
}

/// `fields` followed by `more`.
std::vector<JointField> Joined(std::vector<JointField> fields, const std::vector<JointField>& more)
{
    fields.insert(fields.end(), more.begin(), more.end());
    return fields;
}

const std::vector<JointField> k_wheelFields = Joined(
    {
        {"Motor", FieldKind::e_flag, 0.0f, 1.0f,
         [](b2Joint* j) { return Flag(As<b2WheelJoint>(j)->IsMotorEnabled()); },
         [](b2Joint* j, const b2Vec2& v) { compat::EnableMotor(As<b2WheelJoint>(j), On(v)); }},
        {"Motor speed", FieldKind::e_number, -k_maxSpeed, k_maxSpeed,
         [](b2Joint* j) { return Number(As<b2WheelJoint>(j)->GetMotorSpeed()); },
         [](b2Joint* j, const b2Vec2& v) { compat::SetMotorSpeed(As<b2WheelJoint>(j), v.x); }},
        {"Max motor torque", FieldKind::e_number, 0.0f, k_maxForce,
         [](b2Joint* j) { return Number(As<b2WheelJoint>(j)->GetMaxMotorTorque()); },
         [](b2Joint* j, const b2Vec2& v) { As<b2WheelJoint>(j)->SetMaxMotorTorque(v.x); }},
    },
    SpringFields<b2WheelJoint, &compat::GetWheelSpring, &compat::SetWheelSpring>());

/// A soft distance joint's spring on the mass 2.3 gave it.
void SetDistanceSpring(b2DistanceJoint* joint, compat::Spring spring)
{
    const compat::StiffnessDamping sd =
        compat::StiffnessFrom(compat::DistanceSpringMass(joint->GetBodyA(), joint->GetBodyB()),
                              spring, joint->GetBodyA()->GetWorld());
    joint->SetStiffness(sd.stiffness);
    joint->SetDamping(sd.damping);
}

const std::vector<JointField> k_rigidDistanceFields = {
    {"Length", FieldKind::e_number, b2_linearSlop, k_maxLength,
     [](b2Joint* j) { return Number(As<b2DistanceJoint>(j)->GetLength()); },
     [](b2Joint* j, const b2Vec2& v)
     {
         auto* d = As<b2DistanceJoint>(j);
         d->SetMinLength(b2_linearSlop);
         d->SetMaxLength(v.x);
         d->SetMinLength(v.x);
         d->SetLength(v.x);
     }},
};

const std::vector<JointField> k_softDistanceFields = {
    {"Length", FieldKind::e_number, b2_linearSlop, k_maxLength,
     [](b2Joint* j) { return Number(As<b2DistanceJoint>(j)->GetLength()); },
     [](b2Joint* j, const b2Vec2& v) { As<b2DistanceJoint>(j)->SetLength(v.x); }},
    // At least the reader's lowest frequency: a soft joint without a spring reads as a rope.
    {"Spring frequency (Hz)", FieldKind::e_number, k_minFrequency, k_maxRate,
     [](b2Joint* j)
     { return Number(compat::GetDistanceSpring(As<b2DistanceJoint>(j)).frequencyHz); },
     [](b2Joint* j, const b2Vec2& v)
     {
         compat::Spring spring = compat::GetDistanceSpring(As<b2DistanceJoint>(j));
         spring.frequencyHz = v.x;
         SetDistanceSpring(As<b2DistanceJoint>(j), spring);
     }},
    {"Spring damping ratio", FieldKind::e_number, 0.0f, k_maxFactor,
     [](b2Joint* j)
     { return Number(compat::GetDistanceSpring(As<b2DistanceJoint>(j)).dampingRatio); },
     [](b2Joint* j, const b2Vec2& v)
     {
         compat::Spring spring = compat::GetDistanceSpring(As<b2DistanceJoint>(j));
         spring.dampingRatio = v.x;
         SetDistanceSpring(As<b2DistanceJoint>(j), spring);
     }},
};

const std::vector<JointField> k_ropeFields = {
    {"Max length", FieldKind::e_number, b2_linearSlop, k_maxLength,
     [](b2Joint* j) { return Number(As<b2DistanceJoint>(j)->GetMaxLength()); },
     [](b2Joint* j, const b2Vec2& v)
     {
         auto* d = As<b2DistanceJoint>(j);
         // A rope stays slack below its maximum: the minimum stays below it.
         d->SetMaxLength(b2Max(v.x, d->GetMinLength() + b2_linearSlop));
     }},
};

const std::vector<JointField> k_gearFields = {
    {"Ratio", FieldKind::e_number, -k_maxFactor, k_maxFactor,
     [](b2Joint* j) { return Number(As<b2GearJoint>(j)->GetRatio()); },
     [](b2Joint* j, const b2Vec2& v)
     { As<b2GearJoint>(j)->SetRatio(AtLeastInSize(v.x, k_minRatio)); }},
};

const std::vector<JointField> k_frictionFields = {
    {"Max force", FieldKind::e_number, 0.0f, k_maxForce,
     [](b2Joint* j) { return Number(As<b2FrictionJoint>(j)->GetMaxForce()); },
     [](b2Joint* j, const b2Vec2& v) { As<b2FrictionJoint>(j)->SetMaxForce(v.x); }},
    {"Max torque", FieldKind::e_number, 0.0f, k_maxForce,
     [](b2Joint* j) { return Number(As<b2FrictionJoint>(j)->GetMaxTorque()); },
     [](b2Joint* j, const b2Vec2& v) { As<b2FrictionJoint>(j)->SetMaxTorque(v.x); }},
};

const std::vector<JointField> k_mouseFields = Joined(
    {
        {"Max force", FieldKind::e_number, 0.0f, k_maxForce,
         [](b2Joint* j) { return Number(As<b2MouseJoint>(j)->GetMaxForce()); },
         [](b2Joint* j, const b2Vec2& v) { As<b2MouseJoint>(j)->SetMaxForce(v.x); }},
    },
    SpringFields<b2MouseJoint, &compat::GetMouseSpring, &compat::SetMouseSpring>());

const std::vector<JointField> k_noFields;

template <typename Object> b2Vec2 ClampValue(const Field<Object>& field, b2Vec2 value)
{
    value.x = Clamp(value.x, field.low, field.high);
    value.y = field.kind == FieldKind::e_vector ? Clamp(value.y, field.low, field.high) : 0.0f;
    if (field.kind == FieldKind::e_flag)
    {
        value.x = value.x != 0.0f ? 1.0f : 0.0f;
    }
    else if (field.kind == FieldKind::e_bits)
    {
        value.x = std::floor(value.x);
    }
    return value;
}

/// Distance from p to the fixture's shape (0 inside it), metres.
float DistanceTo(const b2Fixture* fixture, const b2Vec2& p)
{
    const b2Shape* shape = fixture->GetShape();
    float best = b2_maxFloat;
    for (int32 child = 0; child < shape->GetChildCount(); ++child)
    {
        b2DistanceInput input;
        input.proxyA.Set(shape, child);
        input.proxyB.m_vertices = &p;
        input.proxyB.m_count = 1;
        input.proxyB.m_radius = 0.0f;
        input.transformA = fixture->GetBody()->GetTransform();
        input.transformB.SetIdentity();
        input.useRadii = true;
        b2SimplexCache cache;
        cache.count = 0;
        b2DistanceOutput output;
        b2Distance(&output, &cache, &input);
        best = b2Min(best, output.distance);
    }
    return best;
}

/// The object's stamp, given now (the next one) when it has none.
template <typename UserData> uintptr_t StampOf(UserData& data, uintptr_t& next)
{
    if (data.pointer == 0)
    {
        data.pointer = next++;
    }
    return data.pointer;
}

} // namespace

const std::vector<BodyField>& BodyFields()
{
    return k_bodyFields;
}

const std::vector<FixtureField>& FixtureFields()
{
    return k_fixtureFields;
}

const std::vector<JointField>& JointFields(const b2Joint* joint)
{
    switch (joint->GetType())
    {
    case e_revoluteJoint:
        return k_revoluteFields;
    case e_prismaticJoint:
        return k_prismaticFields;
    case e_wheelJoint:
        return k_wheelFields;
    case e_gearJoint:
        return k_gearFields;
    case e_frictionJoint:
        return k_frictionFields;
    case e_mouseJoint:
        return k_mouseFields;
    case e_distanceJoint:
        switch (compat::GetDistanceKind(
            const_cast<b2DistanceJoint*>(static_cast<const b2DistanceJoint*>(joint))))
        {
        case compat::DistanceKind::e_rigid:
            return k_rigidDistanceFields;
        case compat::DistanceKind::e_soft:
            return k_softDistanceFields;
        case compat::DistanceKind::e_rope:
            return k_ropeFields;
        }
        return k_noFields;
    default:
        return k_noFields;
    }
}

const char* JointKindName(const b2Joint* joint)
{
    switch (joint->GetType())
    {
    case e_revoluteJoint:
        return "revolute";
    case e_prismaticJoint:
        return "prismatic";
    case e_distanceJoint:
        return compat::GetDistanceKind(const_cast<b2DistanceJoint*>(
                   static_cast<const b2DistanceJoint*>(joint))) == compat::DistanceKind::e_rope
                   ? "rope"
                   : "distance";
    case e_pulleyJoint:
        return "pulley";
    case e_mouseJoint:
        return "mouse";
    case e_gearJoint:
        return "gear";
    case e_wheelJoint:
        return "wheel";
    case e_weldJoint:
        return "weld";
    case e_frictionJoint:
        return "friction";
    case e_motorJoint:
        return "motor";
    default:
        return "unknown";
    }
}

std::string ShapeSummary(const b2Fixture* fixture)
{
    char text[96];
    const b2Shape* shape = fixture->GetShape();
    switch (shape->GetType())
    {
    case b2Shape::e_circle:
        std::snprintf(text, sizeof(text), "circle r %g", double(shape->m_radius));
        break;
    case b2Shape::e_edge:
    {
        const auto* edge = static_cast<const b2EdgeShape*>(shape);
        std::snprintf(text, sizeof(text), "edge %g m",
                      double(b2Distance(edge->m_vertex1, edge->m_vertex2)));
        break;
    }
    case b2Shape::e_chain:
        std::snprintf(text, sizeof(text), "chain %d points",
                      static_cast<const b2ChainShape*>(shape)->m_count);
        break;
    case b2Shape::e_polygon:
    {
        const auto* polygon = static_cast<const b2PolygonShape*>(shape);
        b2AABB box;
        polygon->ComputeAABB(&box, b2Transform(b2Vec2(0.0f, 0.0f), b2Rot(0.0f)), 0);
        const b2Vec2 size = box.upperBound - box.lowerBound;
        // The box includes the polygon's skin radius on each side.
        std::snprintf(text, sizeof(text), "polygon %d points %g x %g", polygon->m_count,
                      double(size.x - 2.0f * polygon->m_radius),
                      double(size.y - 2.0f * polygon->m_radius));
        break;
    }
    default:
        std::snprintf(text, sizeof(text), "shape");
        break;
    }
    return text;
}

bool MassFromMassData(const b2Body* body)
{
    if (body->GetType() != b2_dynamicBody)
    {
        return false;
    }
    const b2MassData fixtures = FixtureMassData(body);
    b2MassData actual;
    body->GetMassData(&actual);
    return !Near(actual.mass, fixtures.mass) || !Near(actual.center.x, fixtures.center.x) ||
           !Near(actual.center.y, fixtures.center.y) || !Near(actual.I, fixtures.I);
}

bool TypeChangeAllowed(const b2Body* body)
{
    // A gear joint is attached to the bodies B of the two joints it couples.
    for (const b2JointEdge* edge = body->GetJointList(); edge != nullptr; edge = edge->next)
    {
        if (edge->joint->GetType() == e_gearJoint)
        {
            return false;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Inspector

void Inspector::Reset()
{
    m_test = nullptr;
    m_generation = 0;
    m_selected = nullptr;
    m_moving = false;
    m_editObject = nullptr;
    m_editKey = nullptr;
    m_undo.clear();
    m_redo.clear();
    m_problem.clear();
}

void Inspector::Follow(Test* test)
{
    if (test != m_test || test->WorldGeneration() != m_generation)
    {
        Reset();
        m_test = test;
        m_generation = test->WorldGeneration();
    }
    if (m_selected == nullptr)
    {
        return;
    }
    // The test may have destroyed it (a bomb replaced by the next).
    for (b2Body* body = test->World()->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (body == m_selected)
        {
            return;
        }
    }
    m_selected = nullptr;
    m_moving = false;
}

std::vector<b2Body*> Inspector::BodiesAt(Test* test, const b2Vec2& p, float tolerance)
{
    std::vector<b2Body*> inside;
    std::vector<b2Body*> near;
    for (b2Body* body = test->World()->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (body == test->AnchorBody())
        {
            continue;
        }
        bool isInside = false;
        bool isNear = false;
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr;
             fixture = fixture->GetNext())
        {
            if (fixture->TestPoint(p))
            {
                isInside = true;
                break;
            }
            isNear = isNear || DistanceTo(fixture, p) <= tolerance;
        }
        if (isInside)
        {
            inside.push_back(body);
        }
        else if (isNear)
        {
            near.push_back(body);
        }
    }
    inside.insert(inside.end(), near.begin(), near.end());
    return inside;
}

void Inspector::SelectAt(Test* test, const b2Vec2& p, float tolerance)
{
    Follow(test);
    EndEdit();
    const std::vector<b2Body*> bodies = BodiesAt(test, p, tolerance);
    if (bodies.empty())
    {
        m_selected = nullptr;
        return;
    }
    const auto current = std::find(bodies.begin(), bodies.end(), m_selected);
    m_selected =
        current == bodies.end() || current + 1 == bodies.end() ? bodies.front() : *(current + 1);
}

void Inspector::BeginMove(const b2Vec2& p)
{
    m_moving = false;
    EndEdit();
    m_moving = m_selected != nullptr;
    if (m_moving)
    {
        m_grabOffset = m_selected->GetPosition() - p;
    }
}

void Inspector::MoveTo(Test* test, const b2Vec2& p)
{
    Follow(test);
    if (!m_moving || m_selected == nullptr || test->ReadOnly())
    {
        return;
    }
    BeginEdit(test, m_selected, &k_moveKey);
    const b2Vec2 target = p + m_grabOffset;
    Set(test, m_selected, k_bodyFields[0], target);
}

void Inspector::EndMove()
{
    m_moving = false;
    EndEdit();
}

bool Inspector::Rotate(Test* test, int notches)
{
    Follow(test);
    if (m_selected == nullptr || notches == 0 || test->ReadOnly())
    {
        return false;
    }
    m_editKey = nullptr; // each notch is an undo step
    BeginEdit(test, m_selected, &k_rotateKey);
    const float turn = float(notches) * k_rotateStep;
    const float angle = Clamp(m_selected->GetAngle() + turn, -k_maxAngle, k_maxAngle);
    const b2Vec2 center = m_selected->GetWorldCenter();
    const b2Rot rotation(angle - m_selected->GetAngle());
    b2Vec2 position = center + b2Mul(rotation, m_selected->GetPosition() - center);
    position.x = Clamp(position.x, -k_maxLength, k_maxLength);
    position.y = Clamp(position.y, -k_maxLength, k_maxLength);
    m_selected->SetTransform(position, angle);
    WakeAfterSet(m_selected);
    m_editKey = nullptr;
    return true;
}

template <typename Object>
b2Vec2 Inspector::SetField(Test* test, Object* object, const Field<Object>& field, b2Vec2 value)
{
    Follow(test);
    m_problem.clear();
    // A move by Ctrl + drag sets the position field as one edit.
    if (m_editObject != object || m_editKey != &k_moveKey)
    {
        BeginEdit(test, object, &field);
    }
    field.set(object, ClampValue(field, value));
    if (b2Body* body = BodyOf(object))
    {
        if (RefuseUnreadable(test, body))
        {
            return value; // the object is another world's now: no value to read
        }
    }
    return field.get(object);
}

bool Inspector::RefuseUnreadable(Test* test, b2Body* body)
{
    const std::string problem = MassProblem(body);
    if (problem.empty())
    {
        return false;
    }
    // Back to the world before the edit, which the edit's snapshot holds.
    if (!m_undo.empty() && Restore(test, m_undo.back()))
    {
        m_undo.pop_back();
    }
    m_problem = "Not changed: " + problem;
    return true;
}

b2Vec2 Inspector::Set(Test* test, b2Body* body, const BodyField& field, b2Vec2 value)
{
    return SetField(test, body, field, value);
}

b2Vec2 Inspector::Set(Test* test, b2Fixture* fixture, const FixtureField& field, b2Vec2 value)
{
    return SetField(test, fixture, field, value);
}

b2Vec2 Inspector::Set(Test* test, b2Joint* joint, const JointField& field, b2Vec2 value)
{
    return SetField(test, joint, field, value);
}

bool Inspector::SetType(Test* test, b2Body* body, b2BodyType type)
{
    Follow(test);
    if (body->GetType() == type || !TypeChangeAllowed(body))
    {
        return false;
    }
    EndEdit();
    m_problem.clear();
    BeginEdit(test, body, &k_typeKey);
    EndEdit();
    body->SetType(type);
    return !RefuseUnreadable(test, body);
}

void Inspector::SetName(Test* test, b2Body* body, const std::string& name)
{
    Rename(test, body, name);
}

void Inspector::SetName(Test* test, b2Fixture* fixture, const std::string& name)
{
    Rename(test, fixture, name);
}

void Inspector::SetName(Test* test, b2Joint* joint, const std::string& name)
{
    Rename(test, joint, name);
}

template <typename Object>
void Inspector::Rename(Test* test, Object* object, const std::string& name)
{
    Follow(test);
    BeginEdit(test, object, &k_nameKey);
    if (name.empty())
    {
        test->Names().ForgetName(object);
    }
    else
    {
        test->Names().AssignName(object, name.c_str());
    }
}

void Inspector::BeginEdit(Test* test, const void* object, const void* field)
{
    if (m_editKey == field && m_editObject == object)
    {
        return;
    }
    Push(m_undo, Snapshot(test));
    m_redo.clear();
    m_editObject = object;
    m_editKey = field;
}

void Inspector::Push(std::deque<WorldSnapshot>& stack, WorldSnapshot snapshot)
{
    stack.push_back(std::move(snapshot));
    while (int(stack.size()) > k_undoDepth)
    {
        stack.pop_front();
    }
}

WorldSnapshot Inspector::Snapshot(Test* test)
{
    WorldSnapshot snapshot;
    snapshot.text =
        test->WorldText([](const WorldJsonMessage& message) { std::cout << message.text << '\n'; });
    // In the order the text has them (the writer keeps the world's order): bodies oldest first
    // (the anchor left out), each body's fixtures oldest first, the joints oldest first with
    // gear joints after the others. Box2D lists each newest first.
    b2World* world = test->World();
    std::vector<b2Body*> bodies;
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (body != test->AnchorBody())
        {
            bodies.push_back(body);
        }
    }
    std::reverse(bodies.begin(), bodies.end());
    for (b2Body* body : bodies)
    {
        snapshot.bodies.push_back(StampOf(body->GetUserData(), m_nextStamp));
        std::vector<uintptr_t>& fixtures = snapshot.fixtures.emplace_back();
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr;
             fixture = fixture->GetNext())
        {
            fixtures.push_back(StampOf(fixture->GetUserData(), m_nextStamp));
        }
        std::reverse(fixtures.begin(), fixtures.end());
    }
    for (const bool gears : {false, true})
    {
        std::vector<uintptr_t> joints;
        for (b2Joint* joint = world->GetJointList(); joint != nullptr; joint = joint->GetNext())
        {
            if ((joint->GetType() == e_gearJoint) == gears)
            {
                joints.push_back(StampOf(joint->GetUserData(), m_nextStamp));
            }
        }
        snapshot.joints.insert(snapshot.joints.end(), joints.rbegin(), joints.rend());
    }
    return snapshot;
}

bool Inspector::Restore(Test* test, const WorldSnapshot& snapshot)
{
    auto reader = std::make_unique<WorldJsonSerializer>(false);
    reader->m_keepOrder = true; // the polygons keep their first vertex, as written
    std::string problem;
    reader->SetMessageHandler(
        [&](const WorldJsonMessage& message)
        {
            // The notes and warnings about the world were said when it was first read.
            if (message.kind != WorldJsonMessage::e_note &&
                message.kind != WorldJsonMessage::e_warning)
            {
                if (WorldJsonMessage::PrintedByDefault(message.kind))
                {
                    std::cout << message.text << '\n';
                }
                problem = problem.empty() ? message.text : problem;
            }
        });
    b2World* world = reader->StringToWorld(snapshot.text);
    std::cout.flush();
    if (world == nullptr)
    {
        m_problem = "Undo failed: " + problem;
        return false;
    }
    m_problem = problem.empty() ? std::string() : "Undo: " + problem;

    // The new objects by stamp, stamped as their places in the text say.
    std::unordered_map<uintptr_t, b2Body*> bodies;
    std::unordered_map<uintptr_t, b2Fixture*> fixtures;
    std::unordered_map<uintptr_t, b2Joint*> joints;
    const std::vector<b2Body*>& readBodies = reader->ReadBodies();
    for (size_t i = 0; i < readBodies.size() && i < snapshot.bodies.size(); ++i)
    {
        b2Body* body = readBodies[i];
        if (body == nullptr)
        {
            continue;
        }
        body->GetUserData().pointer = snapshot.bodies[i];
        bodies[snapshot.bodies[i]] = body;
        std::vector<b2Fixture*> list;
        for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
        {
            list.push_back(f);
        }
        if (k_readerReversesFixtures)
        {
            std::reverse(list.begin(), list.end());
        }
        const std::vector<uintptr_t>& stamps = snapshot.fixtures[i];
        if (list.size() == stamps.size())
        {
            for (size_t k = 0; k < list.size(); ++k)
            {
                list[k]->GetUserData().pointer = stamps[k];
                fixtures[stamps[k]] = list[k];
            }
        }
    }
    const std::vector<b2Joint*>& readJoints = reader->ReadJoints();
    if (readJoints.size() == snapshot.joints.size())
    {
        for (size_t i = 0; i < readJoints.size(); ++i)
        {
            if (readJoints[i] != nullptr)
            {
                readJoints[i]->GetUserData().pointer = snapshot.joints[i];
                joints[snapshot.joints[i]] = readJoints[i];
            }
        }
    }

    // Where each object of the running world goes.
    WorldRemap remap;
    for (b2Body* body = test->World()->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        const auto found = bodies.find(body->GetUserData().pointer);
        remap.bodies[body] = found == bodies.end() ? nullptr : found->second;
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr;
             fixture = fixture->GetNext())
        {
            const auto it = fixtures.find(fixture->GetUserData().pointer);
            remap.fixtures[fixture] = it == fixtures.end() ? nullptr : it->second;
        }
    }
    for (b2Joint* joint = test->World()->GetJointList(); joint != nullptr; joint = joint->GetNext())
    {
        const auto it = joints.find(joint->GetUserData().pointer);
        remap.joints[joint] = it == joints.end() ? nullptr : it->second;
    }
    m_selected = remap.Body(m_selected);
    m_moving = false;
    m_editKey = nullptr;
    test->ReplaceWorld(world, std::move(reader), remap);
    m_generation = test->WorldGeneration();
    return true;
}

bool Inspector::Undo(Test* test)
{
    return StepThrough(test, m_undo, m_redo);
}

bool Inspector::Redo(Test* test)
{
    return StepThrough(test, m_redo, m_undo);
}

bool Inspector::StepThrough(Test* test, std::deque<WorldSnapshot>& from,
                            std::deque<WorldSnapshot>& to)
{
    Follow(test);
    EndEdit();
    m_problem.clear();
    if (from.empty())
    {
        return false;
    }
    WorldSnapshot current = Snapshot(test);
    if (!Restore(test, from.back()))
    {
        return false;
    }
    from.pop_back();
    Push(to, std::move(current));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Edits as events

namespace
{

const char k_eventPrefix[] = "inspect ";
const std::string k_endEvent = "inspect end";

/// The test's bodies oldest first, the anchor left out.
std::vector<b2Body*> BodiesOldestFirst(Test* test)
{
    std::vector<b2Body*> bodies;
    for (b2Body* body = test->World()->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (body != test->AnchorBody())
        {
            bodies.push_back(body);
        }
    }
    std::reverse(bodies.begin(), bodies.end());
    return bodies;
}

template <typename Object> std::vector<Object*> OldestFirst(Object* newest)
{
    std::vector<Object*> objects;
    for (Object* object = newest; object != nullptr; object = object->GetNext())
    {
        objects.push_back(object);
    }
    std::reverse(objects.begin(), objects.end());
    return objects;
}

template <typename Object> long PlaceIn(const std::vector<Object*>& objects, const Object* object)
{
    return long(std::find(objects.begin(), objects.end(), object) - objects.begin());
}

std::string Values(const b2Vec2& value)
{
    return HexFromFloat(value.x) + " " + HexFromFloat(value.y);
}

long BodyPlace(Test* test, const b2Body* body)
{
    return PlaceIn(BodiesOldestFirst(test), body);
}

std::string FixturePlace(Test* test, const b2Fixture* fixture)
{
    b2Body* body = const_cast<b2Fixture*>(fixture)->GetBody();
    return std::to_string(BodyPlace(test, body)) + " " +
           std::to_string(PlaceIn(OldestFirst(body->GetFixtureList()), fixture));
}

long JointPlace(Test* test, const b2Joint* joint)
{
    return PlaceIn(OldestFirst(test->World()->GetJointList()), joint);
}

/// Element `place` of `objects`, or null.
template <typename Object> Object* At(const std::vector<Object*>& objects, long place)
{
    return place >= 0 && size_t(place) < objects.size() ? objects[size_t(place)] : nullptr;
}

/// Reads the next token as a place or index (a non-negative integer); false if it is none.
bool ReadIndex(std::istringstream& in, long& value)
{
    std::string token;
    if (!(in >> token) || token.empty() || token.size() > 9 ||
        token.find_first_not_of("0123456789") != std::string::npos)
    {
        return false;
    }
    value = std::stol(token);
    return true;
}

/// Reads two hex floats; false unless both are 8 hexadecimal digits.
bool ReadValues(std::istringstream& in, b2Vec2& value)
{
    std::string x, y;
    const auto isHex = [](const std::string& t)
    { return t.size() == 8 && t.find_first_not_of("0123456789ABCDEF") == std::string::npos; };
    if (!(in >> x >> y) || !isHex(x) || !isHex(y))
    {
        return false;
    }
    value.Set(FloatFromHex(x), FloatFromHex(y));
    return true;
}

/// The rest of the line after one space, or "".
std::string RestOf(std::istringstream& in)
{
    std::string rest;
    std::getline(in, rest);
    return rest.empty() ? rest : rest.substr(1);
}

} // namespace

std::string BodyEditEvent(Test* test, b2Body* body, size_t field, const b2Vec2& value)
{
    return k_eventPrefix + std::string("body ") + std::to_string(BodyPlace(test, body)) + " " +
           std::to_string(field) + " " + Values(value);
}

std::string FixtureEditEvent(Test* test, b2Fixture* fixture, size_t field, const b2Vec2& value)
{
    return k_eventPrefix + std::string("fixture ") + FixturePlace(test, fixture) + " " +
           std::to_string(field) + " " + Values(value);
}

std::string JointEditEvent(Test* test, b2Joint* joint, size_t field, const b2Vec2& value)
{
    return k_eventPrefix + std::string("joint ") + std::to_string(JointPlace(test, joint)) + " " +
           std::to_string(field) + " " + Values(value);
}

std::string TypeEditEvent(Test* test, b2Body* body, b2BodyType type)
{
    return k_eventPrefix + std::string("type ") + std::to_string(BodyPlace(test, body)) + " " +
           std::to_string(int(type));
}

std::string BodyNameEvent(Test* test, b2Body* body, const std::string& name)
{
    return k_eventPrefix + std::string("name body ") + std::to_string(BodyPlace(test, body)) + " " +
           name;
}

std::string FixtureNameEvent(Test* test, b2Fixture* fixture, const std::string& name)
{
    return k_eventPrefix + std::string("name fixture ") + FixturePlace(test, fixture) + " " + name;
}

std::string JointNameEvent(Test* test, b2Joint* joint, const std::string& name)
{
    return k_eventPrefix + std::string("name joint ") + std::to_string(JointPlace(test, joint)) +
           " " + name;
}

const std::string& EndEditEvent()
{
    return k_endEvent;
}

bool ApplyInspectorEvent(Test* test, const std::string& event)
{
    std::istringstream in(event);
    std::string prefix, kind;
    in >> prefix >> kind;
    if (prefix + " " != k_eventPrefix || test->ReadOnly())
    {
        return false;
    }
    if (kind == "end")
    {
        g_inspector.EndEdit();
        return true;
    }
    const bool naming = kind == "name";
    if (naming && !(in >> kind))
    {
        return false;
    }
    long body = 0;
    long second = 0;
    long field = 0;
    b2Vec2 value(0.0f, 0.0f);
    if (kind == "body" || kind == "fixture" || kind == "type")
    {
        if (!ReadIndex(in, body))
        {
            return false;
        }
    }
    if (kind == "fixture" && !ReadIndex(in, second))
    {
        return false;
    }
    if (kind == "joint" && !ReadIndex(in, second))
    {
        return false;
    }
    if (naming)
    {
        const std::string name = RestOf(in);
        b2Body* b = At(BodiesOldestFirst(test), body);
        if (kind == "body" && b != nullptr)
        {
            g_inspector.SetName(test, b, name);
            return true;
        }
        b2Fixture* f = b != nullptr ? At(OldestFirst(b->GetFixtureList()), second) : nullptr;
        if (kind == "fixture" && f != nullptr)
        {
            g_inspector.SetName(test, f, name);
            return true;
        }
        b2Joint* j = At(OldestFirst(test->World()->GetJointList()), second);
        if (kind == "joint" && j != nullptr)
        {
            g_inspector.SetName(test, j, name);
            return true;
        }
        return false;
    }
    if (kind == "type")
    {
        long type = 0;
        b2Body* b = At(BodiesOldestFirst(test), body);
        if (!ReadIndex(in, type) || type > 2 || b == nullptr)
        {
            return false;
        }
        g_inspector.SetType(test, b, b2BodyType(type));
        return true;
    }
    if (!ReadIndex(in, field) || !ReadValues(in, value))
    {
        return false;
    }
    if (kind == "body")
    {
        b2Body* b = At(BodiesOldestFirst(test), body);
        if (b == nullptr || size_t(field) >= BodyFields().size())
        {
            return false;
        }
        g_inspector.Set(test, b, BodyFields()[size_t(field)], value);
        return true;
    }
    if (kind == "fixture")
    {
        b2Body* b = At(BodiesOldestFirst(test), body);
        b2Fixture* f = b != nullptr ? At(OldestFirst(b->GetFixtureList()), second) : nullptr;
        if (f == nullptr || size_t(field) >= FixtureFields().size())
        {
            return false;
        }
        g_inspector.Set(test, f, FixtureFields()[size_t(field)], value);
        return true;
    }
    if (kind == "joint")
    {
        b2Joint* j = At(OldestFirst(test->World()->GetJointList()), second);
        if (j == nullptr || size_t(field) >= JointFields(j).size())
        {
            return false;
        }
        g_inspector.Set(test, j, JointFields(j)[size_t(field)], value);
        return true;
    }
    return false;
}
