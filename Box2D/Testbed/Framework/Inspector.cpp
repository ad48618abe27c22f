/*
 * Reads and changes the bodies, fixtures and joints of a running test through tables of fields, a
 * row holding a range, a getter and a setter. Before an edit changes the world, the whole world is
 * written to text and pushed on the undo stack; undo, redo and the refusal of an edit that a save
 * could not hold read such text back as a new world. That replaces the objects, so numeric stamps
 * kept per address pair old objects with new ones, and pointers from before a restore must not be
 * used after it. Mouse input passes through a press, drags and a release that share the selection,
 * the grab point and the open edit. Edits can also be written as lines of text that name objects
 * by their place, oldest first, and applied again later through the same setters.
 */
#include "Inspector.h"

#include "Box2DCompat.h"
#include "MessageLog.h"
#include "MessageLogRepeats.h"
#include "Shell.h"
#include "Timeline.h"

#include <box2d/b2_distance.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

// The world JSON library's limits, which the edits keep to, and its float helpers.
using worldjson::FloatFromHex;
using worldjson::HexFromFloat;
using worldjson::JointInverseMassProblem;
using worldjson::k_maxAngle;
using worldjson::k_maxFactor;
using worldjson::k_maxForce;
using worldjson::k_maxInertia;
using worldjson::k_maxLength;
using worldjson::k_maxMass;
using worldjson::k_maxRate;
using worldjson::k_maxSpeed;
using worldjson::k_minFrequency;
using worldjson::k_minInertia;
using worldjson::k_minMass;
using worldjson::k_minRatio;

// The instance that ApplyInspectorEvent works on, so edits applied from text use its selection,
// open edit and undo stacks.
Inspector g_inspector;

namespace
{

/// The open edit of a move by Ctrl + drag and of a turn by Ctrl + wheel.
const char k_moveKey = 0;
// The values of these constants are not read: BeginEdit compares their addresses, beside the
// addresses of table rows, to tell whether a change continues the open edit. Distinct objects have
// distinct addresses, so none is mistaken for another or for a field.
const char k_rotateKey = 0;
const char k_typeKey = 0;
const char k_nameKey = 0;

/// The reader builds each body's fixtures in the document's order, so the body lists them the
/// other way.
constexpr bool k_readerReversesFixtures = true;

// A value that is not finite becomes 0 where the range holds 0, and otherwise the low end:
// infinity in -5 to 5 gives 0, not 5, and NaN in 2 to 5 gives 2. The test comes first because
// comparisons with NaN are false, which would make the result of b2Clamp depend on how it orders
// them.
float Clamp(float value, float low, float high)
{
    if (!std::isfinite(value))
    {
        return low <= 0.0f && high >= 0.0f ? 0.0f : low;
    }
    return b2Clamp(value, low, high);
}

// Number, Flag and Integer give the getter lambdas the common return type FieldValue and fix which
// alternative it holds. Integer also widens the 16-bit filter words to int64_t, so AsInteger reads
// them back without a detour through float.
FieldValue Number(float value)
{
    return value;
}

FieldValue Flag(bool value)
{
    return value;
}

FieldValue Integer(int64_t value)
{
    return value;
}

bool On(const FieldValue& value)
{
    return AsFlag(value);
}

// Setting a transform or a gravity scale does not itself wake a body, and the solver skips
// sleeping ones: without this call a body dragged into the air while asleep would hang there.
void WakeAfterSet(b2Body* body)
{
    body->SetAwake(true); // as SetTransform's callers in Box2D do; a static body stays asleep
}

/// The body's fixture-given mass data, as ResetMassData computes it.
b2MassData FixtureMassData(const b2Body* body)
{
    // Summed independently of the mass data in force, so that MassFromMassData can compare the
    // two. The sums are about the body's origin, as b2Fixture::GetMassData gives them.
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
        // Turns the mass-weighted sum into the centre of mass: a mass of 1 at x = 0 and a mass of
        // 3 at x = 4 sum to 12, and 12 / 4 puts the centre at x = 3. The division needs a positive
        // mass, hence the branch.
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
    // Zero passes unchanged because it has a meaning of its own, such as no spring. With a least
    // of 0.5, 0.2 becomes 0.5 and -0.2 becomes -0.5, so a gear ratio keeps its direction.
    if (value == 0.0f || std::fabs(value) >= least)
    {
        return value;
    }
    return value < 0.0f ? -least : least;
}

/// Brings the density of `fixture` to where its dynamic body's mass and rotational inertia are
/// within the reader's limits, if they are not 0: raised until the mass reaches k_minMass and
/// the inertia about the centre (where kept) k_minInertia, lowered until the mass is at most
/// k_maxMass and the inertia about the origin, which a document holds, at most k_maxInertia.
void KeepMassWithinLimits(b2Fixture* fixture)
{
    // Other body types have no mass to correct, and a density of 0 stays 0 whatever it is
    // multiplied by.
    b2Body* body = fixture->GetBody();
    if (body->GetType() != b2_dynamicBody || fixture->GetDensity() == 0.0f)
    {
        return;
    }
    // Scaling this fixture changes just its own share of the body's mass, so one step can fall
    // short when other fixtures contribute. Each pass measures the body again and corrects what is
    // left; after four passes the density stays where it is.
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        b2MassData data;
        body->GetMassData(&data);
        const bool rotates = data.I > 0.0f && !body->IsFixedRotation();
        // GetMassData reports the inertia about the body's origin; the parallel axis theorem takes
        // off mass times squared distance to get it about the centre. An inertia of 10 with a mass
        // of 2 whose centre lies 2 m from the origin leaves 10 - 2 * 4 = 2.
        const float aboutCenter = data.I - data.mass * b2Dot(data.center, data.center);
        float factor = 1.0f;
        if (data.mass > k_maxMass || (rotates && data.I > k_maxInertia))
        {
            // The smaller ratio satisfies both limits at once. Where just the inertia is too
            // large, the mass ratio is at least 1 and the inertia's wins. A body of twice the
            // largest mass gives 0.5, and the next line makes it 0.4995, so that rounding does not
            // leave it a hair above the limit.
            factor = b2Min(k_maxMass / data.mass, rotates ? k_maxInertia / data.I : 1.0f);
            factor *= 0.999f;
        }
        else
        {
            if (data.mass > 0.0f && data.mass < k_minMass)
            {
                factor = b2Max(factor, k_minMass / data.mass);
            }
            if (rotates && aboutCenter > 0.0f && aboutCenter < k_minInertia)
            {
                factor = b2Max(factor, k_minInertia / aboutCenter);
            }
            // The nudge past the limit applies only to a factor that was raised. An untouched
            // factor stays exactly 1, which the exact comparison below relies on to end the loop.
            factor *= factor > 1.0f ? 1.001f : 1.0f;
        }
        if (factor == 1.0f)
        {
            return;
        }
        // SetDensity stores the number without touching the body, so ResetMassData must follow
        // before the next pass measures. The density itself stays within the field's own upper
        // limit, even if the mass then remains too small.
        fixture->SetDensity(b2Min(fixture->GetDensity() * factor, k_maxMass));
        body->ResetMassData();
    }
}

/// Why a save would leave `body` out (the writer's reason) or one of its joints (the writer's,
/// or the reader's when the joint's bodies are too light for its anchors), or empty.
std::string SaveProblem(b2Body* body)
{
    // The body's own reason comes before those of its joints, and the first reason found is
    // returned. BodyLeftOutReason answers an empty text, not null, for a body that is saved, hence
    // the look at its first character. Callers take this text before and after an edit and
    // compare.
    if (const char* reason = worldjson::BodyLeftOutReason(body); *reason != '\0')
    {
        return std::string("the body ") + reason;
    }
    for (b2JointEdge* edge = body->GetJointList(); edge != nullptr; edge = edge->next)
    {
        std::string problem = JointInverseMassProblem(edge->joint);
        if (problem.empty())
        {
            problem = worldjson::JointLeftOutReason(edge->joint);
        }
        if (!problem.empty())
        {
            return std::string("a ") + JointKindText(edge->joint) + " joint: " + problem;
        }
    }
    return std::string();
}

// These overloads let the SetField template find the body whose mass or place an edit may change.
// A null result makes SetField skip the comparison of save problems.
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

// The tolerance is relative for large values and absolute for small ones: two numbers near 500 may
// differ by 0.05, two numbers below 1 by 0.0001. This absorbs the rounding of sums taken along
// different paths.
bool Near(float a, float b)
{
    return std::fabs(a - b) <= 1e-4f * b2Max(1.0f, b2Max(std::fabs(a), std::fabs(b)));
}

// A contact stores the mixed friction and restitution, so contacts that already exist would keep
// the old mix after a fixture changes. The loop covers the contacts of the whole body, not just
// those of the edited fixture; a mix set by hand on one of them is replaced too.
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
     [](b2Body* b) { return FieldValue(b->GetPosition()); },
     [](b2Body* b, const FieldValue& v)
     {
         // Box2D takes position and angle together, so this setter and the angle's pass the other
         // half back as it is.
         b->SetTransform(AsVector(v), b->GetAngle());
         WakeAfterSet(b);
     }},
    {"Angle (rad)", FieldKind::e_number, -k_maxAngle, k_maxAngle,
     [](b2Body* b) { return Number(b->GetAngle()); },
     [](b2Body* b, const FieldValue& v)
     {
         b->SetTransform(b->GetPosition(), AsNumber(v));
         WakeAfterSet(b);
     }},
    {"Linear velocity", FieldKind::e_vector, -k_maxSpeed, k_maxSpeed,
     [](b2Body* b) { return FieldValue(b->GetLinearVelocity()); },
     [](b2Body* b, const FieldValue& v) { b->SetLinearVelocity(AsVector(v)); }},
    {"Angular velocity", FieldKind::e_number, -k_maxSpeed, k_maxSpeed,
     [](b2Body* b) { return Number(b->GetAngularVelocity()); },
     [](b2Body* b, const FieldValue& v) { b->SetAngularVelocity(AsNumber(v)); }},
    {"Awake", FieldKind::e_flag, 0.0f, 1.0f, [](b2Body* b) { return Flag(b->IsAwake()); },
     [](b2Body* b, const FieldValue& v) { b->SetAwake(On(v)); }},
    {"Fixed rotation", FieldKind::e_flag, 0.0f, 1.0f,
     [](b2Body* b) { return Flag(b->IsFixedRotation()); },
     [](b2Body* b, const FieldValue& v)
     {
         // SetFixedRotation recomputes the mass data, which drops values set by SetMassData.
         // Springs in Box2D 2.4 hold a stiffness computed from the bodies' masses, so the same
         // stiffness would mean another frequency once the inertia changes; refreshing must come
         // after the change.
         b->SetFixedRotation(On(v));
         compat::RefreshSprings(b); // springs keep their frequency
     }},
    {"Bullet", FieldKind::e_flag, 0.0f, 1.0f, [](b2Body* b) { return Flag(b->IsBullet()); },
     [](b2Body* b, const FieldValue& v) { b->SetBullet(On(v)); }},
    {"Gravity scale", FieldKind::e_number, -k_maxFactor, k_maxFactor,
     [](b2Body* b) { return Number(b->GetGravityScale()); },
     [](b2Body* b, const FieldValue& v)
     {
         b->SetGravityScale(AsNumber(v));
         WakeAfterSet(b);
     }},
    {"Linear damping", FieldKind::e_number, 0.0f, k_maxRate,
     [](b2Body* b) { return Number(b->GetLinearDamping()); },
     [](b2Body* b, const FieldValue& v) { b->SetLinearDamping(AsNumber(v)); }},
    {"Angular damping", FieldKind::e_number, 0.0f, k_maxRate,
     [](b2Body* b) { return Number(b->GetAngularDamping()); },
     [](b2Body* b, const FieldValue& v) { b->SetAngularDamping(AsNumber(v)); }},
};

// ---------------------------------------------------------------------------------------------
// Fixture fields

const std::vector<FixtureField> k_fixtureFields = {
    {"Density", FieldKind::e_number, 0.0f, k_maxMass,
     [](b2Fixture* f) { return Number(f->GetDensity()); },
     [](b2Fixture* f, const FieldValue& v)
     {
         // The order matters: SetDensity just stores the number, ResetMassData makes the body use
         // it, KeepMassWithinLimits may then change the density again, and the springs are
         // refreshed last, from the final mass. The density read back can therefore differ from
         // the one asked for.
         f->SetDensity(AsNumber(v));
         f->GetBody()->ResetMassData();
         KeepMassWithinLimits(f);
         compat::RefreshSprings(f->GetBody()); // springs keep their frequency
     }},
    {"Friction", FieldKind::e_number, 0.0f, k_maxFactor,
     [](b2Fixture* f) { return Number(f->GetFriction()); },
     [](b2Fixture* f, const FieldValue& v)
     {
         f->SetFriction(AsNumber(v));
         ResetContactMixing(f->GetBody());
     }},
    {"Restitution", FieldKind::e_number, 0.0f, k_maxFactor,
     [](b2Fixture* f) { return Number(f->GetRestitution()); },
     [](b2Fixture* f, const FieldValue& v)
     {
         f->SetRestitution(AsNumber(v));
         ResetContactMixing(f->GetBody());
     }},
    {"Sensor", FieldKind::e_flag, 0.0f, 1.0f, [](b2Fixture* f) { return Flag(f->IsSensor()); },
     [](b2Fixture* f, const FieldValue& v)
     {
         f->SetSensor(On(v));
         f->GetBody()->SetAwake(true);
     }},
    {"Category bits", FieldKind::e_bits, 0.0, 65535.0,
     [](b2Fixture* f) { return Integer(f->GetFilterData().categoryBits); },
     [](b2Fixture* f, const FieldValue& v)
     {
         // The filter is read, changed in one word and set whole, which keeps the group index and
         // the other mask. SetField has clamped the value to 0 to 65535 by then, so the cast to 16
         // bits loses nothing.
         b2Filter filter = f->GetFilterData();
         filter.categoryBits = uint16(AsInteger(v));
         f->SetFilterData(filter);
     }},
    {"Mask bits", FieldKind::e_bits, 0.0, 65535.0,
     [](b2Fixture* f) { return Integer(f->GetFilterData().maskBits); },
     [](b2Fixture* f, const FieldValue& v)
     {
         b2Filter filter = f->GetFilterData();
         filter.maskBits = uint16(AsInteger(v));
         f->SetFilterData(filter);
     }},
};

// ---------------------------------------------------------------------------------------------
// Joint fields, by type. Each setter casts to its joint class.

template <typename J> J* As(b2Joint* joint)
{
    // The cast is unchecked: a row may be applied just to a joint of the class its table was made
    // for, which holds when the row comes from JointFields of that same joint.
    return static_cast<J*>(joint);
}

/// The motor and limit of a revolute or prismatic joint (J), whose limits are within
/// `limit` in size and whose motor's maximum is read and set by getMax and setMax.
template <typename J, float (J::*getMax)() const, void (J::*setMax)(float)>
std::vector<JointField> MotorAndLimitFields(const char* maxLabel, float maxLimit,
                                            const char* lowerLabel, const char* upperLabel,
                                            float limit)
{
    // The two joint classes share their method names except for those of the motor's maximum.
    // These come in as template arguments rather than function arguments, so the lambdas can use
    // them without capturing anything. Labels and ranges are plain arguments, as the angle and
    // translation limits differ in unit and size.
    return {
        {"Motor", FieldKind::e_flag, 0.0f, 1.0f,
         [](b2Joint* j) { return Flag(As<J>(j)->IsMotorEnabled()); },
         [](b2Joint* j, const FieldValue& v) { As<J>(j)->EnableMotor(On(v)); }},
        {"Motor speed", FieldKind::e_number, -k_maxSpeed, k_maxSpeed,
         [](b2Joint* j) { return Number(As<J>(j)->GetMotorSpeed()); },
         [](b2Joint* j, const FieldValue& v) { As<J>(j)->SetMotorSpeed(AsNumber(v)); }},
        {maxLabel, FieldKind::e_number, 0.0f, maxLimit,
         [](b2Joint* j) { return Number((As<J>(j)->*getMax)()); },
         [](b2Joint* j, const FieldValue& v) { (As<J>(j)->*setMax)(AsNumber(v)); }},
        {"Limit", FieldKind::e_flag, 0.0f, 1.0f,
         [](b2Joint* j) { return Flag(As<J>(j)->IsLimitEnabled()); },
         [](b2Joint* j, const FieldValue& v) { As<J>(j)->EnableLimit(On(v)); }},
        // The limits stay in order: each is kept on its side of the other.
        {lowerLabel, FieldKind::e_number, -limit, limit,
         [](b2Joint* j) { return Number(As<J>(j)->GetLowerLimit()); },
         [](b2Joint* j, const FieldValue& v)
         {
             // With limits of 0 and 1, asking for a lower limit of 3 gives 1 and leaves the upper
             // one alone. SetLimits asserts that lower is not above upper, so the value is fitted
             // before the call.
             J* joint = As<J>(j);
             joint->SetLimits(b2Min(AsNumber(v), joint->GetUpperLimit()), joint->GetUpperLimit());
         }},
        {upperLabel, FieldKind::e_number, -limit, limit,
         [](b2Joint* j) { return Number(As<J>(j)->GetUpperLimit()); },
         [](b2Joint* j, const FieldValue& v)
         {
             J* joint = As<J>(j);
             joint->SetLimits(joint->GetLowerLimit(), b2Max(AsNumber(v), joint->GetLowerLimit()));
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
         [](b2Joint* j, const FieldValue& v)
         {
             // Both spring numbers are read and set as a pair, since damping is worked out from
             // frequency and ratio together; changing one goes through the pair to keep the other.
             compat::Spring spring = get(As<J>(j));
             // A single range cannot say "0, or at least k_minFrequency", so the row allows values
             // from 0 and the gap above 0 is closed here.
             spring.frequencyHz = AtLeastInSize(AsNumber(v), k_minFrequency); // or 0: no spring
             set(As<J>(j), spring);
         }},
        {"Spring damping ratio", FieldKind::e_number, 0.0f, k_maxFactor,
         [](b2Joint* j) { return Number(get(As<J>(j)).dampingRatio); },
         [](b2Joint* j, const FieldValue& v)
         {
             compat::Spring spring = get(As<J>(j));
             spring.dampingRatio = AsNumber(v);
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

// Rows 0 to 2 are the motor's and rows 3 and 4 the spring's. These places are what edit events
// record, so a row put in between would shift the spring's.
const std::vector<JointField> k_wheelFields = Joined(
    {
        {"Motor", FieldKind::e_flag, 0.0f, 1.0f,
         [](b2Joint* j) { return Flag(As<b2WheelJoint>(j)->IsMotorEnabled()); },
         [](b2Joint* j, const FieldValue& v) { compat::EnableMotor(As<b2WheelJoint>(j), On(v)); }},
        {"Motor speed", FieldKind::e_number, -k_maxSpeed, k_maxSpeed,
         [](b2Joint* j) { return Number(As<b2WheelJoint>(j)->GetMotorSpeed()); },
         [](b2Joint* j, const FieldValue& v)
         { compat::SetMotorSpeed(As<b2WheelJoint>(j), AsNumber(v)); }},
        {"Max motor torque", FieldKind::e_number, 0.0f, k_maxForce,
         [](b2Joint* j) { return Number(As<b2WheelJoint>(j)->GetMaxMotorTorque()); },
         [](b2Joint* j, const FieldValue& v)
         { As<b2WheelJoint>(j)->SetMaxMotorTorque(AsNumber(v)); }},
    },
    SpringFields<b2WheelJoint, &compat::GetWheelSpring, &compat::SetWheelSpring>());

const std::vector<JointField> k_rigidDistanceFields = {
    {"Length", FieldKind::e_number, b2_linearSlop, k_maxLength,
     [](b2Joint* j) { return Number(As<b2DistanceJoint>(j)->GetLength()); },
     [](b2Joint* j, const FieldValue& v)
     {
         // The minimum and maximum lengths bound each other, so the minimum is first let down out
         // of the way. Going from 5 m to 2 m, the maximum could not drop below a minimum still at
         // 5; going from 5 m to 8 m, the minimum could not rise above a maximum still at 5.
         // Afterwards minimum, maximum and length are equal, which keeps the joint rigid.
         auto* d = As<b2DistanceJoint>(j);
         d->SetMinLength(b2_linearSlop);
         d->SetMaxLength(AsNumber(v));
         d->SetMinLength(AsNumber(v));
         d->SetLength(AsNumber(v));
     }},
};

const std::vector<JointField> k_softDistanceFields = {
    {"Length", FieldKind::e_number, b2_linearSlop, k_maxLength,
     [](b2Joint* j) { return Number(As<b2DistanceJoint>(j)->GetLength()); },
     [](b2Joint* j, const FieldValue& v) { As<b2DistanceJoint>(j)->SetLength(AsNumber(v)); }},
    // At least the reader's lowest frequency: a soft joint without a spring reads as a rope.
    {"Spring frequency (Hz)", FieldKind::e_number, k_minFrequency, k_maxRate,
     [](b2Joint* j)
     { return Number(compat::GetDistanceSpring(As<b2DistanceJoint>(j)).frequencyHz); },
     [](b2Joint* j, const FieldValue& v)
     {
         compat::Spring spring = compat::GetDistanceSpring(As<b2DistanceJoint>(j));
         // No AtLeastInSize here: the row's range starts at k_minFrequency, so a request for 0
         // arrives as that least frequency.
         spring.frequencyHz = AsNumber(v);
         compat::SetDistanceSpring(As<b2DistanceJoint>(j), spring);
     }},
    {"Spring damping ratio", FieldKind::e_number, 0.0f, k_maxFactor,
     [](b2Joint* j)
     { return Number(compat::GetDistanceSpring(As<b2DistanceJoint>(j)).dampingRatio); },
     [](b2Joint* j, const FieldValue& v)
     {
         compat::Spring spring = compat::GetDistanceSpring(As<b2DistanceJoint>(j));
         spring.dampingRatio = AsNumber(v);
         compat::SetDistanceSpring(As<b2DistanceJoint>(j), spring);
     }},
};

const std::vector<JointField> k_ropeFields = {
    {"Max length", FieldKind::e_number, b2_linearSlop, k_maxLength,
     [](b2Joint* j) { return Number(As<b2DistanceJoint>(j)->GetMaxLength()); },
     [](b2Joint* j, const FieldValue& v)
     {
         // With a minimum of 1 m, asking for a maximum of 0.5 m gives 1 m plus b2_linearSlop. The
         // minimum is not moved to make room.
         auto* d = As<b2DistanceJoint>(j);
         // A rope stays slack below its maximum: the minimum stays below it.
         d->SetMaxLength(b2Max(AsNumber(v), d->GetMinLength() + b2_linearSlop));
     }},
};

const std::vector<JointField> k_gearFields = {
    {"Ratio", FieldKind::e_number, -k_maxFactor, k_maxFactor,
     [](b2Joint* j) { return Number(As<b2GearJoint>(j)->GetRatio()); },
     [](b2Joint* j, const FieldValue& v)
     { As<b2GearJoint>(j)->SetRatio(AtLeastInSize(AsNumber(v), k_minRatio)); }},
};

const std::vector<JointField> k_frictionFields = {
    {"Max force", FieldKind::e_number, 0.0f, k_maxForce,
     [](b2Joint* j) { return Number(As<b2FrictionJoint>(j)->GetMaxForce()); },
     [](b2Joint* j, const FieldValue& v) { As<b2FrictionJoint>(j)->SetMaxForce(AsNumber(v)); }},
    {"Max torque", FieldKind::e_number, 0.0f, k_maxForce,
     [](b2Joint* j) { return Number(As<b2FrictionJoint>(j)->GetMaxTorque()); },
     [](b2Joint* j, const FieldValue& v) { As<b2FrictionJoint>(j)->SetMaxTorque(AsNumber(v)); }},
};

const std::vector<JointField> k_mouseFields = Joined(
    {
        {"Max force", FieldKind::e_number, 0.0f, k_maxForce,
         [](b2Joint* j) { return Number(As<b2MouseJoint>(j)->GetMaxForce()); },
         [](b2Joint* j, const FieldValue& v) { As<b2MouseJoint>(j)->SetMaxForce(AsNumber(v)); }},
    },
    SpringFields<b2MouseJoint, &compat::GetMouseSpring, &compat::SetMouseSpring>());

// Shared by the kinds with nothing to edit, so callers receive a reference to an empty list and
// need no test for null.
const std::vector<JointField> k_noFields;

/// The fields of each of the format's joint kinds, keyed by the type a joint is written as (a
/// distance joint that reads back as a rope is e_ropeJoint). A distance joint's fields depend
/// on whether it is rigid or soft: its row chooses them.
struct JointKindFields
{
    b2JointType type;
    // Null in the distance joint's row, where choose is called instead; each row sets exactly one
    // of the two.
    const std::vector<JointField>* fields;
    const std::vector<JointField>& (*choose)(b2DistanceJoint* joint);
};

// The kind is asked anew on each call, so a field index has meaning just together with the joint's
// present kind: index 0 is the length of a rigid or soft joint but the maximum length of a rope,
// and a rope has no index 1.
const std::vector<JointField>& DistanceFields(b2DistanceJoint* joint)
{
    switch (compat::GetDistanceKind(joint))
    {
    case compat::DistanceKind::e_rigid:
        return k_rigidDistanceFields;
    case compat::DistanceKind::e_soft:
        return k_softDistanceFields;
    case compat::DistanceKind::e_rope:
        return k_ropeFields;
    }
    return k_noFields;
}

/// One row per joint kind of the format, in its order; a joint of no kind has no fields.
constexpr JointKindFields k_jointKindFields[] = {
    {e_revoluteJoint, &k_revoluteFields, nullptr}, {e_prismaticJoint, &k_prismaticFields, nullptr},
    {e_distanceJoint, nullptr, &DistanceFields},   {e_pulleyJoint, &k_noFields, nullptr},
    {e_mouseJoint, &k_mouseFields, nullptr},       {e_gearJoint, &k_gearFields, nullptr},
    {e_wheelJoint, &k_wheelFields, nullptr},       {e_weldJoint, &k_noFields, nullptr},
    {e_frictionJoint, &k_frictionFields, nullptr}, {e_ropeJoint, &k_ropeFields, nullptr},
    {e_motorJoint, &k_noFields, nullptr},
};
// JointFields uses the format's kind index directly as the row number. A row missing or out of
// order would hand a joint the setters of another class, whose unchecked casts would then be
// wrong.
static_assert(worldjson::ListsEveryJointKind(k_jointKindFields),
              "the inspector has a row of fields for every joint kind, in the format's order");

template <typename Object>
FieldValue ClampValue(const Field<Object>& field, const FieldValue& value)
{
    // Brings a value into the field's kind and range before a setter sees it: 70000 for a bits
    // field becomes 65535. The two components of a vector are clamped separately, so a velocity
    // beyond the limit can change direction as well as size. A flag has no use for the range.
    const float low = float(field.low);
    const float high = float(field.high);
    switch (field.kind)
    {
    case FieldKind::e_number:
        return Clamp(AsNumber(value), low, high);
    case FieldKind::e_vector:
    {
        const b2Vec2 v = AsVector(value);
        return b2Vec2(Clamp(v.x, low, high), Clamp(v.y, low, high));
    }
    case FieldKind::e_flag:
        return AsFlag(value);
    case FieldKind::e_integer:
    case FieldKind::e_bits:
        return std::clamp(AsInteger(value), int64_t(field.low), int64_t(field.high));
    }
    return value;
}

/// Distance from p to the fixture's shape (0 inside it), metres.
float DistanceTo(const b2Fixture* fixture, const b2Vec2& p)
{
    // The nearest child counts, as a chain has one child per segment. The point is given to
    // Box2D's distance function as a shape of one vertex without radius, already in world
    // coordinates, hence the identity transform on its side.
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
        // Skin radii are subtracted, so the distance runs from the outline: a point 3 m from the
        // centre of a circle of radius 1 is 2 m away, not 3.
        input.useRadii = true;
        b2SimplexCache cache;
        // b2Distance starts from what the cache holds, so a fresh one must say it is empty; its
        // other members stay unset.
        cache.count = 0;
        b2DistanceOutput output;
        b2Distance(&output, &cache, &input);
        best = b2Min(best, output.distance);
    }
    return best;
}

} // namespace

// A row's place in this list is written into edit events and looked up again when they are
// applied. Moving or inserting rows changes what recorded events mean, while rows added at the end
// leave them alone. The same goes for the fixture and joint lists.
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
    // The helpers take a pointer that is not const; the joint is just asked for its kind here.
    b2Joint* j = const_cast<b2Joint*>(joint);
    const int kind = worldjson::JointKindIndex(worldjson::WrittenJointType(j));
    if (kind < 0)
    {
        return k_noFields;
    }
    const JointKindFields& row = k_jointKindFields[kind];
    // The cast to a distance joint holds because the one row without a fixed list is the distance
    // joint's.
    return row.fields != nullptr ? *row.fields : row.choose(static_cast<b2DistanceJoint*>(j));
}

const char* JointKindText(b2Joint* joint)
{
    const char* name = worldjson::JointKindName(joint);
    return name != nullptr ? name : "joint";
}

// Rebuilds a value so that it holds the alternative of the given kind, by the conversions below. A
// number read for a vector field becomes (number, 0), and a vector read for a number field gives
// its x.
FieldValue ValueAs(FieldKind kind, const FieldValue& value)
{
    switch (kind)
    {
    case FieldKind::e_number:
        return AsNumber(value);
    case FieldKind::e_vector:
        return AsVector(value);
    case FieldKind::e_flag:
        return AsFlag(value);
    case FieldKind::e_integer:
    case FieldKind::e_bits:
        return AsInteger(value);
    }
    return value;
}

// The three alternatives tested first leave a float for the last line; std::get would throw on
// anything else. Large integers lose precision on the way to float, which is why AsInteger looks
// for an integer before it comes here.
float AsNumber(const FieldValue& value)
{
    if (const bool* flag = std::get_if<bool>(&value))
    {
        return *flag ? 1.0f : 0.0f;
    }
    if (const int64_t* integer = std::get_if<int64_t>(&value))
    {
        return float(*integer);
    }
    if (const b2Vec2* vector = std::get_if<b2Vec2>(&value))
    {
        return vector->x;
    }
    return std::get<float>(value);
}

b2Vec2 AsVector(const FieldValue& value)
{
    if (const b2Vec2* vector = std::get_if<b2Vec2>(&value))
    {
        return *vector;
    }
    return b2Vec2(AsNumber(value), 0.0f);
}

bool AsFlag(const FieldValue& value)
{
    if (const int64_t* integer = std::get_if<int64_t>(&value))
    {
        return *integer != 0;
    }
    return AsNumber(value) != 0.0f;
}

// An integer passes through bit for bit. Other values are rounded to the nearest whole number with
// halves away from zero, so 2.5 gives 3 and -2.5 gives -3; infinity and NaN give 0.
int64_t AsInteger(const FieldValue& value)
{
    if (const int64_t* integer = std::get_if<int64_t>(&value))
    {
        return *integer;
    }
    const float number = AsNumber(value);
    constexpr float k_largest = 9.0e18f; // within int64_t, so that llround stays defined
    if (!std::isfinite(number))
    {
        return 0;
    }
    return std::llround(b2Clamp(number, -k_largest, k_largest));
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
        // With two vectors as arguments this is Box2D's plain distance between points, not the
        // shape distance function used in DistanceTo.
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
        // The box is taken under the identity transform, so the size runs along the body's own
        // axes and does not change as the body turns. For a polygon set askew in its body it is
        // the bounding box: a 1 by 1 square turned by 45 degrees reads about 1.414 each way.
        polygon->ComputeAABB(&box, b2Transform(b2Vec2(0.0f, 0.0f), b2Rot(0.0f)), 0);
        const b2Vec2 size = box.upperBound - box.lowerBound;
        // The box includes the polygon's skin radius on each side.
        std::snprintf(text, sizeof(text), "polygon %d points %g x %g", polygon->m_count,
                      double(size.x - 2.0f * polygon->m_radius),
                      double(size.y - 2.0f * polygon->m_radius));
        break;
    }
    case b2Shape::e_typeCount:
        std::snprintf(text, sizeof(text), "shape");
        break;
    }
    return text;
}

// True when the mass, centre or inertia in force is not what the fixtures would give, as after
// SetMassData. A call of ResetMassData, which a density edit makes, replaces such values with the
// fixtures'.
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
        // The gear joint stands in the joint lists of just the two bodies it is attached to. A
        // body A of a coupled joint, often the ground, is not refused unless it has such an edge
        // itself.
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
    // Drops whatever points into a world or was taken from it. The stamp counter is not set back,
    // so a number given out earlier does not come up again for another object.
    m_test = nullptr;
    m_generation = 0;
    m_selection.clear();
    m_joint = nullptr;
    m_moving = false;
    m_dragging = false;
    m_boxing = false;
    m_editObject = nullptr;
    m_editKey = nullptr;
    m_undo.clear();
    m_redo.clear();
    m_stamps.clear();
    m_problem.clear();
}

void Inspector::Follow(Test* test)
{
    // A new test or a new world generation means that the stored pointers belong to a world that
    // may be gone, so nothing is carried over, undo steps included. Methods that use the selection
    // or the stacks call this before anything else.
    if (test != m_test || test->WorldGeneration() != m_generation)
    {
        Reset();
        m_test = test;
        m_generation = test->WorldGeneration();
    }
    if (!m_selection.empty() || m_joint != nullptr)
    {
        DropDestroyed(test); // the test may have destroyed one (a bomb replaced by the next)
    }
}

void Inspector::DropDestroyed(Test* test)
{
    // Stored pointers are compared with the addresses of live bodies and joints and not followed,
    // since what they point to may already be destroyed.
    std::unordered_set<const b2Body*> live;
    for (b2Body* body = test->World()->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        live.insert(body);
    }
    const size_t before = m_selection.size();
    m_selection.erase(std::remove_if(m_selection.begin(), m_selection.end(),
                                     [&live](b2Body* body) { return live.count(body) == 0; }),
                      m_selection.end());
    bool jointLive = false;
    for (b2Joint* j = test->World()->GetJointList(); j != nullptr && m_joint != nullptr;
         j = j->GetNext())
    {
        jointLive = jointLive || j == m_joint;
    }
    const bool jointLost = m_joint != nullptr && !jointLive;
    if (jointLost)
    {
        m_joint = nullptr;
    }
    if (m_selection.size() != before || jointLost)
    {
        // The grab origins run parallel to the selection. Once a body has dropped out, the
        // remaining ones would be paired with the wrong origins, so a move in progress ends.
        m_moving = false;
        m_dragging = false; // its fixture or joint may have gone
    }
}

bool Inspector::IsSelected(const b2Body* body) const
{
    return std::find(m_selection.begin(), m_selection.end(), body) != m_selection.end();
}

std::vector<b2Body*> Inspector::BodiesAt(Test* test, const b2Vec2& p, float tolerance)
{
    // Bodies that contain the point come before those merely within tolerance, so a click inside a
    // body prefers it to a neighbour's edge. Within each group they stand in Box2D's order, newest
    // first.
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
            // Edge and chain shapes have no inside and answer false here, so they can be picked
            // just through the distance test below.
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
    // Read before the selection is cleared, as the choice of the next body depends on it.
    b2Body* const current = Selected();
    m_selection.clear();
    if (bodies.empty())
    {
        m_joint = nullptr;
        return;
    }
    const auto at = std::find(bodies.begin(), bodies.end(), current);
    // Repeated clicks on one spot go through the bodies stacked there. With A, B, C under the
    // point, a current B gives C, C wraps round to A, and a current body that is not among them,
    // or none, gives A.
    m_selection.push_back(at == bodies.end() || at + 1 == bodies.end() ? bodies.front()
                                                                       : *(at + 1));
    // A selected joint survives if it is attached to the newly selected body; otherwise the
    // selection would show a joint and a body that have nothing to do with each other.
    if (m_joint != nullptr && m_joint->GetBodyA() != Selected() &&
        m_joint->GetBodyB() != Selected())
    {
        m_joint = nullptr;
    }
}

// Adds or removes the foremost body at the point, without going through those beneath it. False
// means that nothing lies there, which PressAt takes as the start of a selection box.
bool Inspector::ToggleAt(Test* test, const b2Vec2& p, float tolerance)
{
    Follow(test);
    EndEdit();
    const std::vector<b2Body*> bodies = BodiesAt(test, p, tolerance);
    if (bodies.empty())
    {
        return false;
    }
    const auto at = std::find(m_selection.begin(), m_selection.end(), bodies.front());
    if (at != m_selection.end())
    {
        m_selection.erase(at);
    }
    else
    {
        m_selection.push_back(bodies.front());
    }
    return true;
}

void Inspector::SelectInRectangle(Test* test, const b2Vec2& a, const b2Vec2& b)
{
    Follow(test);
    EndEdit();
    const b2Vec2 low = b2Min(a, b);
    const b2Vec2 high = b2Max(a, b);
    const auto inside = [&](const b2Vec2& lower, const b2Vec2& upper)
    { return low.x <= lower.x && low.y <= lower.y && upper.x <= high.x && upper.y <= high.y; };
    // Oldest first, so that the selection's order does not hang on Box2D's list.
    std::vector<b2Body*> bodies;
    for (b2Body* body = test->World()->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        bodies.insert(bodies.begin(), body);
    }
    for (b2Body* body : bodies)
    {
        if (body == test->AnchorBody() || IsSelected(body))
        {
            continue;
        }
        // This result counts just for a body without fixtures. The first fixture sets it back to
        // true below, so a body whose origin lies outside the rectangle is still selected when its
        // shapes lie wholly inside.
        bool within = inside(body->GetPosition(), body->GetPosition());
        bool any = false;
        // The first fixture is looked at even when the origin lies outside; after that the loop
        // stops at the first shape that sticks out.
        for (b2Fixture* f = body->GetFixtureList(); f != nullptr && (within || !any);
             f = f->GetNext())
        {
            within = !any || within;
            any = true;
            for (int32 child = 0; child < f->GetShape()->GetChildCount(); ++child)
            {
                b2AABB box;
                f->GetShape()->ComputeAABB(&box, body->GetTransform(), child);
                within = within && inside(box.lowerBound, box.upperBound);
            }
        }
        if (within)
        {
            m_selection.push_back(body);
        }
    }
}

void Inspector::PressAt(Test* test, const b2Vec2& p, bool shift, float metresPerPixel)
{
    Follow(test);
    m_moving = false;
    m_dragging = false;
    m_boxing = false;
    m_problem.clear(); // what the release says is about this press's drag
    EndEdit();
    // Tolerances are set in pixels and turned into metres here, so picking feels the same at any
    // zoom: at 0.05 m per pixel, 10 pixels would be half a metre.
    const float tolerance = k_pickTolerancePixels * metresPerPixel;
    if (!shift && HandleAt(test, p, k_handlePixels * metresPerPixel, m_handle))
    {
        // In a read-only test the press on a handle is still taken and changes no selection, but
        // starts no drag. DragTo then falls through to MoveTo, which returns because no move was
        // begun.
        m_dragging = !test->ReadOnly();
        m_grabPoint = p;
        return;
    }
    if (shift)
    {
        if (!ToggleAt(test, p, tolerance))
        {
            m_boxing = true;
            m_boxStart = m_boxEnd = p;
        }
        return;
    }
    const std::vector<b2Body*> under = BodiesAt(test, p, tolerance);
    // A press on a member of a group keeps the whole group, so that the drag moves it together.
    // The member need not be the foremost body at the point. A press elsewhere selects anew.
    const bool inGroup = m_selection.size() > 1 &&
                         std::any_of(under.begin(), under.end(),
                                     [this](const b2Body* body) { return IsSelected(body); });
    if (!inGroup)
    {
        SelectAt(test, p, tolerance);
    }
    BeginMove(p);
}

void Inspector::DragTo(Test* test, const b2Vec2& p)
{
    if (m_boxing)
    {
        m_boxEnd = p;
    }
    else if (m_dragging)
    {
        // A box or handle drag just records the pointer until the release, while bodies follow the
        // pointer on each call.
        m_handle.point = p;
    }
    else
    {
        MoveTo(test, p);
    }
}

void Inspector::ReleaseAt(Test* test, const b2Vec2& p)
{
    // The flag is cleared before the selection is made, so the box is finished even when it
    // catches no body.
    if (m_boxing)
    {
        m_boxing = false;
        SelectInRectangle(test, m_boxStart, p);
    }
    if (m_dragging)
    {
        m_dragging = false;
        if (!(p == m_grabPoint)) // a click on a handle changes nothing
        {
            HandleMoveTo(test, m_handle, p);
        }
    }
    EndMove();
}

void Inspector::BeginMove(const b2Vec2& p)
{
    m_moving = false;
    EndEdit();
    m_moving = !m_selection.empty();
    m_grabPoint = p;
    // Positions at the start of the drag, in the order of the selection. No snapshot is taken yet,
    // so a click without a drag leaves no undo step.
    m_grabOrigins.clear();
    for (const b2Body* body : m_selection)
    {
        m_grabOrigins.push_back(body->GetPosition());
    }
}

void Inspector::MoveTo(Test* test, const b2Vec2& p)
{
    Follow(test);
    if (!m_moving || m_selection.empty() || m_grabOrigins.size() != m_selection.size() ||
        test->ReadOnly())
    {
        return;
    }
    b2Body* const first = m_selection.front();
    // The key stays the same through the drag, so just the first call takes a snapshot and one
    // undo brings the bodies back to where they were grabbed. This must stand before the first
    // SetTransform.
    BeginEdit(test, first, &k_moveKey);
    m_problem.clear();
    std::vector<std::string> before;
    for (b2Body* body : m_selection)
    {
        before.push_back(SaveProblem(body));
    }
    // Measured from the grab point, not from the last call, so rounding does not build up and a
    // body held at the limit catches up with the pointer again. Grabbed at (1, 1) with the pointer
    // now at (3, 2), a body that began at (5, 0) goes to (7, 1).
    const b2Vec2 shift = p - m_grabPoint;
    for (size_t i = 0; i < m_selection.size(); ++i)
    {
        b2Body* body = m_selection[i];
        b2Vec2 target = m_grabOrigins[i] + shift;
        target.x = Clamp(target.x, -k_maxLength, k_maxLength);
        target.y = Clamp(target.y, -k_maxLength, k_maxLength);
        body->SetTransform(target, body->GetAngle());
        WakeAfterSet(body);
    }
    // A copy, because a refusal restores an older world and rewrites m_selection while this loop
    // runs. After a refusal the pointers in the copy are stale too, hence the immediate return.
    const std::vector<b2Body*> moved = m_selection;
    for (size_t i = 0; i < moved.size(); ++i)
    {
        if (RefuseUnsaveable(test, moved[i], before[i]))
        {
            return; // the world is the one before the drag now
        }
    }
}

void Inspector::EndMove()
{
    m_moving = false;
    EndEdit();
}

bool Inspector::Rotate(Test* test, int notches)
{
    Follow(test);
    if (m_selection.empty() || notches == 0 || test->ReadOnly())
    {
        return false;
    }
    // Clearing the key makes BeginEdit take a snapshot even when the same body was turned just
    // before.
    m_editKey = nullptr; // each notch is an undo step
    m_problem.clear();
    BeginEdit(test, m_selection.front(), &k_rotateKey);
    // About the middle of the selection's centres of mass: one body turns about its own.
    b2Vec2 low(b2_maxFloat, b2_maxFloat);
    b2Vec2 high(-b2_maxFloat, -b2_maxFloat);
    std::vector<std::string> before;
    for (b2Body* body : m_selection)
    {
        low = b2Min(low, body->GetWorldCenter());
        high = b2Max(high, body->GetWorldCenter());
        before.push_back(SaveProblem(body));
    }
    // For a group this is the middle of the box around the centres, not their average: centres at
    // x = 0, 1 and 10 turn about 5.
    const b2Vec2 center =
        m_selection.size() == 1 ? m_selection.front()->GetWorldCenter() : 0.5f * (low + high);
    const float turn = float(notches) * k_rotateStep;
    for (b2Body* body : m_selection)
    {
        const float angle = Clamp(body->GetAngle() + turn, -k_maxAngle, k_maxAngle);
        // Built from the angle really gained after clamping, so at the limit the body's position
        // turns by just as much as its angle.
        const b2Rot rotation(angle - body->GetAngle());
        // The body's origin travels round the centre. For a single body whose centre of mass is
        // off its origin, the origin moves and the centre of mass stays put.
        b2Vec2 position = center + b2Mul(rotation, body->GetPosition() - center);
        position.x = Clamp(position.x, -k_maxLength, k_maxLength);
        position.y = Clamp(position.y, -k_maxLength, k_maxLength);
        body->SetTransform(position, angle);
        WakeAfterSet(body);
    }
    m_editKey = nullptr;
    const std::vector<b2Body*> turned = m_selection;
    for (size_t i = 0; i < turned.size(); ++i)
    {
        if (RefuseUnsaveable(test, turned[i], before[i]))
        {
            break;
        }
    }
    // True also when the turn was refused and taken back; false means there was nothing to turn,
    // no notch or a read-only test.
    return true;
}

// The route of a single field edit: snapshot, save problem before, clamped value, save problem
// after. The address of the row serves as the edit's key, so repeated changes to one field of one
// object, as from a slider, share an undo step until the edit ends. The row must therefore be the
// one in the table, not a copy.
template <typename Object>
FieldValue Inspector::SetField(Test* test, Object* object, const Field<Object>& field,
                               const FieldValue& value)
{
    Follow(test);
    m_problem.clear();
    // A move by Ctrl + drag sets the position field as one edit.
    if (m_editObject != object || m_editKey != &k_moveKey)
    {
        BeginEdit(test, object, &field);
    }
    b2Body* body = BodyOf(object);
    const std::string before = body != nullptr ? SaveProblem(body) : std::string();
    field.set(object, ClampValue(field, value));
    if (body != nullptr && RefuseUnsaveable(test, body, before))
    {
        // The restore has replaced the object, so it can no longer be read; the caller gets its
        // own request back in the field's kind.
        return ValueAs(field.kind, value); // the object is another world's now
    }
    // Returns what is in force, which can differ from the request after clamping or a correction
    // in the setter.
    return field.get(object);
}

bool Inspector::RefuseUnsaveable(Test* test, b2Body* body, const std::string& before)
{
    const std::string problem = SaveProblem(body);
    // Only an edit that introduces a problem is taken back. A body that could not be saved before
    // stays editable, or there would be no way to repair it step by step.
    if (problem.empty() || !before.empty())
    {
        return false; // saved whole, or not saved whole before the edit either
    }
    // Back to the world before the edit, which the edit's snapshot holds.
    if (!m_undo.empty() && Restore(test, m_undo.back()))
    {
        m_undo.pop_back();
    }
    m_problem = "Not changed: " + problem;
    return true;
}

FieldValue Inspector::Set(Test* test, b2Body* body, const BodyField& field, const FieldValue& value)
{
    return SetField(test, body, field, value);
}

FieldValue Inspector::Set(Test* test, b2Fixture* fixture, const FixtureField& field,
                          const FieldValue& value)
{
    return SetField(test, fixture, field, value);
}

FieldValue Inspector::Set(Test* test, b2Joint* joint, const JointField& field,
                          const FieldValue& value)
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
    // Opened and closed at once, so that each change of type is an undo step of its own and
    // nothing later joins it.
    BeginEdit(test, body, &k_typeKey);
    EndEdit();
    const std::string before = SaveProblem(body);
    body->SetType(type);
    // A change of type recomputes the body's mass, on which the stiffness of its springs depends.
    compat::RefreshSprings(body); // springs keep their frequency
    return !RefuseUnsaveable(test, body, before);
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
    const std::string* now = test->Names().NameEntry(object);
    // Asking for no name where there is none, or for the name already there, is not an edit.
    // Without this test, confirming an unchanged text would push a snapshot and clear the redo
    // stack.
    if ((now == nullptr && name.empty()) || (now != nullptr && *now == name))
    {
        return; // no change, no undo step
    }
    BeginEdit(test, object, &k_nameKey);
    // An empty name removes the entry rather than storing an empty text. Names are kept beside the
    // world in the test, so no save check is needed here.
    if (name.empty())
    {
        test->Names().ForgetName(object);
    }
    else
    {
        test->Names().AssignName(object, name.c_str());
    }
}

// Must be called before the change it announces, as it records the world as it stands. A call with
// the object and key of the open edit does nothing, which joins the changes into one undo step. A
// new edit also empties the redo stack, whose worlds no longer follow from this one.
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
    ++m_changes; // every edit, undo and redo pushes one snapshot
    stack.push_back(std::move(snapshot));
    // The oldest step is forgotten first, which bounds the memory held, as each snapshot contains
    // the text of a whole world.
    while (int(stack.size()) > k_undoDepth)
    {
        stack.pop_front();
    }
}

WorldSnapshot Inspector::Snapshot(Test* test)
{
    WorldSnapshot snapshot;
    // Every body whose numbers are finite, those outside the limits written at them.
    worldjson::RepeatedLines said([](const std::string& line) { SayMessage(line); });
    snapshot.text =
        test->WorldText([&](const WorldJsonMessage& message) { said.Line(message.text); }, true);
    said.Finish();
    // In the order the text has them (the writer keeps the world's order): bodies oldest first
    // (the anchor and those the writer leaves out left out), each body's fixtures oldest first,
    // the joints oldest first with gear joints after the others, but those the writer leaves
    // out. Box2D lists each newest first.
    b2World* world = test->World();
    std::vector<b2Body*> bodies;
    std::unordered_set<const void*> written;
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        // The filter must leave out exactly the bodies the writer leaves out, with the same flag
        // as the text was written with: Restore pairs stamps and objects by position, and one body
        // too many would shift the rest.
        if (body != test->AnchorBody() && *worldjson::BodyLeftOutReason(body, true) == '\0')
        {
            bodies.push_back(body);
            written.insert(body);
        }
    }
    std::reverse(bodies.begin(), bodies.end());
    const auto jointWritten = [&written](b2Joint* joint)
    {
        if (joint->GetType() == e_gearJoint)
        {
            auto* gear = static_cast<b2GearJoint*>(joint);
            // A gear joint is written if both joints it couples are. The set holds joints as well
            // as bodies, but joints enter it just in the loop over the two kinds further down.
            return written.count(gear->GetJoint1()) > 0 && written.count(gear->GetJoint2()) > 0;
        }
        return written.count(joint->GetBodyA()) > 0 && written.count(joint->GetBodyB()) > 0 &&
               *worldjson::JointLeftOutReason(joint) == '\0';
    };
    // Only the stamps of objects that exist now stay, so that the map does not grow with the
    // objects a test makes and destroys. (Box2D does not say when a body goes: one made at a
    // destroyed one's address before the next snapshot takes its stamp, and an undo to before
    // then gives the test the destroyed one's copy in its place, one object for one.)
    std::unordered_map<const void*, uintptr_t> live;
    // Gives the object its old stamp or a new one and notes it in the map of live objects in the
    // same step, so the snapshot and the map agree.
    const auto stamp = [&](const void* object) { return live[object] = StampOf(object); };
    for (b2Body* body : bodies)
    {
        snapshot.bodies.push_back(stamp(body));
        std::vector<uintptr_t>& fixtures = snapshot.fixtures.emplace_back();
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr;
             fixture = fixture->GetNext())
        {
            fixtures.push_back(stamp(fixture));
        }
        std::reverse(fixtures.begin(), fixtures.end());
    }
    // Two passes, gear joints second: by then the other joints are in the written set, where the
    // test for gears looks them up.
    for (const bool gears : {false, true})
    {
        std::vector<uintptr_t> joints;
        for (b2Joint* joint = world->GetJointList(); joint != nullptr; joint = joint->GetNext())
        {
            if ((joint->GetType() == e_gearJoint) == gears && jointWritten(joint))
            {
                joints.push_back(stamp(joint));
                written.insert(joint);
            }
        }
        // The list was gathered newest first, so appending it backwards puts the oldest first, as
        // in the text.
        snapshot.joints.insert(snapshot.joints.end(), joints.rbegin(), joints.rend());
    }
    m_stamps = std::move(live);
    return snapshot;
}

// An address does not survive a restore, but a stamp does. A body stamped 7 gets a new address
// when an undo rebuilds it and is stamped 7 again, so later snapshots and restores still know it
// as the same body.
uintptr_t Inspector::StampOf(const void* object)
{
    const auto found = m_stamps.find(object);
    return found != m_stamps.end() ? found->second : m_nextStamp++;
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
                    SayMessage(message.text);
                }
                // Keeps the first problem, since later ones may just follow from it.
                problem = problem.empty() ? message.text : problem;
            }
        });
    b2World* world = reader->StringToWorld(snapshot.text);
    std::cout.flush();
    // Up to here the running world is untouched, so a text that cannot be read leaves the test as
    // it was.
    if (world == nullptr)
    {
        m_problem = "Undo failed: " + problem;
        return false;
    }
    m_problem = problem.empty() ? std::string() : "Undo: " + problem;

    // The new objects by stamp, stamped as their places in the text say.
    std::unordered_map<const void*, uintptr_t> stamped;
    std::unordered_map<uintptr_t, b2Body*> bodies;
    std::unordered_map<uintptr_t, b2Fixture*> fixtures;
    std::unordered_map<uintptr_t, b2Joint*> joints;
    const std::vector<b2Body*>& readBodies = reader->ReadBodies();
    // Place i in the reader's list and in the snapshot's stamps mean the same body. A null entry
    // keeps its place, so the bodies after it still match.
    for (size_t i = 0; i < readBodies.size() && i < snapshot.bodies.size(); ++i)
    {
        b2Body* body = readBodies[i];
        if (body == nullptr)
        {
            continue;
        }
        stamped[body] = snapshot.bodies[i];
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
        // With a different count it is unknown which fixture is missing, and pairing by place
        // would give stamps to the wrong ones. The fixtures then stay without a stamp and count as
        // gone. The joints below are treated likewise.
        if (list.size() == stamps.size())
        {
            for (size_t k = 0; k < list.size(); ++k)
            {
                stamped[list[k]] = stamps[k];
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
                stamped[readJoints[i]] = snapshot.joints[i];
                joints[snapshot.joints[i]] = readJoints[i];
            }
        }
    }

    // Where each object of the running world goes.
    const auto newObject = [this](const void* old, const auto& byStamp)
    {
        // Goes from the old address to its stamp and from the stamp to the new object. Null comes
        // out when the object has no stamp or the snapshot does not know it, for instance a body
        // made after the snapshot was taken.
        const auto stamp = m_stamps.find(old);
        const auto found = stamp == m_stamps.end() ? byStamp.end() : byStamp.find(stamp->second);
        return found == byStamp.end() ? nullptr : found->second;
    };
    WorldRemap remap;
    // Objects without a counterpart are entered as well, with null, so that users of the remap can
    // tell them as gone.
    for (b2Body* body = test->World()->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        remap.bodies[body] = newObject(body, bodies);
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr;
             fixture = fixture->GetNext())
        {
            remap.fixtures[fixture] = newObject(fixture, fixtures);
        }
    }
    for (b2Joint* joint = test->World()->GetJointList(); joint != nullptr; joint = joint->GetNext())
    {
        remap.joints[joint] = newObject(joint, joints);
    }
    // Must come after the remap is built, which still looks up the old addresses in the old map.
    m_stamps = std::move(stamped);
    std::vector<b2Body*> selection;
    // Selected bodies are carried over to their new copies in the same order; those the restored
    // world lacks drop out.
    for (b2Body* body : m_selection)
    {
        if (b2Body* moved = remap.Body(body))
        {
            selection.push_back(moved);
        }
    }
    m_selection = std::move(selection);
    m_joint = remap.Joint(m_joint);
    m_dragging = false;
    m_boxing = false;
    m_moving = false;
    // The next change then takes a snapshot of the restored world instead of joining an edit made
    // in the old one.
    m_editKey = nullptr;
    // The test takes over the reader along with the world, so readBodies and readJoints are not
    // used past this point.
    test->ReplaceWorld(world, std::move(reader), remap);
    if (test == g_test)
    {
        TimelineWorldReplaced(remap); // the kept frames know the bodies by their new addresses
    }
    // Takes note of the replacement made here. Otherwise the next Follow could take it for a
    // foreign world and clear the selection and both stacks.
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
    // Taken before the restore for two reasons: it is the step back for the opposite stack, and it
    // brings the stamps up to date with the objects that exist now, which Restore needs to pair
    // them.
    WorldSnapshot current = Snapshot(test);
    if (!Restore(test, from.back()))
    {
        return false;
    }
    // The step moves between the stacks only after the restore has worked; on failure both stacks
    // keep their contents.
    from.pop_back();
    Push(to, std::move(current));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Edits as events

namespace
{

// The events are lines of words: "inspect fixture 2 0 3 1" is the third oldest body, its oldest
// fixture, field 3 (Sensor), switched on. Places are counted from 0.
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
    // Box2D lists the newest first. Counted from the oldest, a place stays valid when more bodies
    // are made, but not when an older one is destroyed, so an event belongs to the state of the
    // world in which it was written.
    std::reverse(bodies.begin(), bodies.end());
    return bodies;
}

// Works on lists linked by GetNext, here fixtures and joints; a null head gives an empty list.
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

// An object that is not in the list gives the list's size, a place for which At returns null.
template <typename Object> long PlaceIn(const std::vector<Object*>& objects, const Object* object)
{
    return long(std::find(objects.begin(), objects.end(), object) - objects.begin());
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
    // Nine digits at most, so the largest, 999999999, fits a long of 32 bits and std::stol cannot
    // throw. A sign is not a digit and is refused.
    if (!(in >> token) || token.empty() || token.size() > 9 ||
        token.find_first_not_of("0123456789") != std::string::npos)
    {
        return false;
    }
    value = std::stol(token);
    return true;
}

bool IsHexFloat(const std::string& token)
{
    return token.size() == 8 && token.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

/// The rest of the line after one space, or "".
std::string RestOf(std::istringstream& in)
{
    // Just the one separating space is removed, so a name that itself begins with a space keeps
    // it. When nothing is left on the line, getline leaves the text empty.
    std::string rest;
    std::getline(in, rest);
    return rest.empty() ? rest : rest.substr(1);
}

} // namespace

// The value is written as given; when the event is applied, Set clamps it again. A field index
// beyond the table makes at() throw.
std::string BodyEditEvent(Test* test, b2Body* body, size_t field, const FieldValue& value)
{
    return k_eventPrefix + std::string("body ") + std::to_string(BodyPlace(test, body)) + " " +
           std::to_string(field) + " " + FieldValueText(BodyFields().at(field).kind, value);
}

std::string FixtureEditEvent(Test* test, b2Fixture* fixture, size_t field, const FieldValue& value)
{
    return k_eventPrefix + std::string("fixture ") + FixturePlace(test, fixture) + " " +
           std::to_string(field) + " " + FieldValueText(FixtureFields().at(field).kind, value);
}

std::string JointEditEvent(Test* test, b2Joint* joint, size_t field, const FieldValue& value)
{
    return k_eventPrefix + std::string("joint ") + std::to_string(JointPlace(test, joint)) + " " +
           std::to_string(field) + " " + FieldValueText(JointFields(joint).at(field).kind, value);
}

std::string TypeEditEvent(Test* test, b2Body* body, b2BodyType type)
{
    return k_eventPrefix + std::string("type ") + std::to_string(BodyPlace(test, body)) + " " +
           std::to_string(int(type));
}

// The name stands last and unquoted because it may contain spaces: the reading side takes the rest
// of the line as it is.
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

std::string JointSelectEvent(Test* test, b2Joint* joint)
{
    return k_eventPrefix + std::string("select ") +
           (joint != nullptr ? "joint " + std::to_string(JointPlace(test, joint)) : "none");
}

// Numbers are written as the hex form of the float rather than in decimal, so the value applied
// later has the same bits and a simulation repeated from it does not drift away through rounding.
std::string FieldValueText(FieldKind kind, const FieldValue& value)
{
    switch (kind)
    {
    case FieldKind::e_number:
        return HexFromFloat(AsNumber(value));
    case FieldKind::e_vector:
    {
        const b2Vec2 v = AsVector(value);
        return HexFromFloat(v.x) + " " + HexFromFloat(v.y);
    }
    case FieldKind::e_flag:
        return AsFlag(value) ? "1" : "0";
    case FieldKind::e_integer:
    case FieldKind::e_bits:
        return std::to_string(AsInteger(value));
    }
    return std::string();
}

bool FieldValueFromText(FieldKind kind, const std::string& text, FieldValue& value)
{
    std::istringstream in(text);
    std::vector<std::string> tokens;
    // Stops at a third token, which is enough to know that there are too many: no kind takes more
    // than two.
    for (std::string token; in >> token && tokens.size() < 3;)
    {
        tokens.push_back(token);
    }
    // This form is accepted for all kinds; for one that is not a vector, ValueAs uses the first
    // float.
    if (tokens.size() == 2 && IsHexFloat(tokens[0]) && IsHexFloat(tokens[1]))
    {
        // Two hex floats, as every kind was once written.
        value = ValueAs(kind, b2Vec2(FloatFromHex(tokens[0]), FloatFromHex(tokens[1])));
        return true;
    }
    if (tokens.size() != 1 || kind == FieldKind::e_vector)
    {
        return false;
    }
    const std::string& token = tokens[0];
    switch (kind)
    {
    case FieldKind::e_number:
        if (!IsHexFloat(token))
        {
            return false;
        }
        value = FloatFromHex(token);
        return true;
    case FieldKind::e_flag:
        if (token != "0" && token != "1")
        {
            return false;
        }
        value = token == "1";
        return true;
    case FieldKind::e_integer:
    case FieldKind::e_bits:
    {
        const size_t digits = token[0] == '-' ? 1 : 0;
        // A lone minus is refused, and 18 digits at most keep the number below 10 to the 18th,
        // well within int64_t, so std::stoll cannot throw.
        if (token.size() == digits || token.size() > digits + 18 ||
            token.find_first_not_of("0123456789", digits) != std::string::npos)
        {
            return false;
        }
        value = int64_t(std::stoll(token));
        return true;
    }
    case FieldKind::e_vector:
        break;
    }
    return false;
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
    // The prefix constant ends in a space, which reading by words drops, so it is added again for
    // the comparison. A read-only test takes no events, the end of an edit and selections
    // included.
    if (prefix + " " != k_eventPrefix || test->ReadOnly())
    {
        return false;
    }
    if (kind == "end")
    {
        g_inspector.EndEdit();
        return true;
    }
    if (kind == "select")
    {
        std::string what;
        long place = 0;
        in >> what;
        b2Joint* joint = nullptr;
        if (what == "joint" && ReadIndex(in, place))
        {
            joint = At(OldestFirst(test->World()->GetJointList()), place);
            if (joint == nullptr)
            {
                return false;
            }
        }
        else if (what != "none")
        {
            return false;
        }
        g_inspector.SelectJoint(test, joint);
        return true;
    }
    const bool naming = kind == "name";
    // In a naming event the kind of object is the next word, as in "inspect name body 2 box", and
    // replaces "name" as the kind for the reads that follow.
    if (naming && !(in >> kind))
    {
        return false;
    }
    long body = 0;
    long second = 0;
    long field = 0;
    // Bodies and fixtures begin with a body's place; a fixture adds its own place within the body.
    // A joint has a single place, which is read into second.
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
        // Read after the places, so that just the name is left on the line. An empty rest removes
        // the name.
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
        // The values 0, 1 and 2 are Box2D's static, kinematic and dynamic types, so the cast below
        // gets a valid one; ReadIndex has refused negative numbers.
        if (!ReadIndex(in, type) || type > 2 || b == nullptr)
        {
            return false;
        }
        // The answer is not passed on: true from this function means that the event was
        // understood, even if the type was the same or the change refused.
        g_inspector.SetType(test, b, b2BodyType(type));
        return true;
    }
    if (!ReadIndex(in, field))
    {
        return false;
    }
    const std::string valueText = RestOf(in);
    // The field, and its value read in its kind; false when either is not there.
    const auto setField = [&](auto* object, const auto& fields)
    {
        FieldValue value;
        if (object == nullptr || size_t(field) >= fields.size() ||
            !FieldValueFromText(fields[size_t(field)].kind, valueText, value))
        {
            return false;
        }
        g_inspector.Set(test, object, fields[size_t(field)], value);
        return true;
    };
    if (kind == "body")
    {
        return setField(At(BodiesOldestFirst(test), body), BodyFields());
    }
    if (kind == "fixture")
    {
        b2Body* b = At(BodiesOldestFirst(test), body);
        return setField(b != nullptr ? At(OldestFirst(b->GetFixtureList()), second) : nullptr,
                        FixtureFields());
    }
    if (kind == "joint")
    {
        b2Joint* j = At(OldestFirst(test->World()->GetJointList()), second);
        // The list depends on the joint, so a null joint must be ruled out before JointFields is
        // asked.
        return j != nullptr && setField(j, JointFields(j));
    }
    return false;
}
