/*
 * Converts springs between frequency with damping ratio and Box2D's stiffness with damping, and
 * adds distance joint kinds, two-sided chains and shape drawing. A conversion needs the effective
 * mass the spring acts on, so the setters compute that mass and pass it to StiffnessFrom, while
 * the getters ask for a kept setting before calculating with SpringFrom. Settings are stored
 * through worldjson together with the stiffness and damping they gave, so a joint must hold its
 * new values before KeepSpring runs. After a mass change, RefreshSprings recomputes those values.
 * Two-sided chains rely on a contact class that replaces entries in Box2D's process-wide contact
 * table.
 */
#include "Box2DCompat.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

namespace compat
{
namespace
{

constexpr double k_twoPi = 6.283185307179586476925286766559;

/// How far (in float steps) around the rounded exact value StiffnessFrom looks for a pair
/// that reads back bit for bit.
constexpr int k_searchSteps = 8;

// Calculates in double and rounds once at the end. StiffnessFrom tests its candidates with the
// same function SpringFrom reads with, so a pair that passes reads back with identical bits; a
// formula changed in only one of them would break that.
float ReadFrequency(double mass, float stiffness)
{
    return static_cast<float>(std::sqrt(stiffness / mass) / k_twoPi);
}

// Divides by the critical damping 2·sqrt(k·m): k = 8 and m = 2 give 2·4 = 8, so c = 4 reads as
// ratio 0.5. Mass and stiffness must be positive, which both callers check first.
float ReadRatio(double mass, float stiffness, float damping)
{
    return static_cast<float>(damping / (2.0 * std::sqrt(stiffness * mass)));
}

/// The float `steps` representable values away from x (negative steps go down).
float Step(float x, int steps)
{
    const float towards = steps < 0 ? -INFINITY : INFINITY;
    for (int i = 0; i < std::abs(steps); ++i)
    {
        // Moves one representable value per pass, so the size of a step follows the magnitude of
        // x.
        x = std::nextafter(x, towards);
    }
    return x;
}

// Inverses are stored so that zero can stand for immovable: a null or non-dynamic body adds
// nothing to the sum in WheelSpringMass, and fixed rotation removes just the inertia part.
struct BodyMass
{
    double invMass = 0.0;
    double invInertia = 0.0; // about the centre of mass
};

BodyMass MassOf(const b2Body* body)
{
    BodyMass result;
    if (body == nullptr || body->GetType() != b2_dynamicBody)
    {
        return result;
    }
    const double mass = body->GetMass();
    if (mass > 0.0)
    {
        result.invMass = 1.0 / mass;
    }
    const b2Vec2 c = body->GetLocalCenter();
    // GetInertia is about the body origin, so the parallel axis term is taken off to get the value
    // about the centre of mass. With mass 2, centre (3, 0) and inertia 20 this leaves 20 - 2·9 =
    // 2.
    const double inertia =
        double(body->GetInertia()) - mass * (double(c.x) * c.x + double(c.y) * c.y);
    // The subtraction can round to zero or slightly below, and the test keeps that from turning
    // into an infinite or negative inverse.
    if (!body->IsFixedRotation() && inertia > 0.0)
    {
        result.invInertia = 1.0 / inertia;
    }
    return result;
}

double Cross(const b2Vec2& r, const b2Vec2& axis)
{
    // The lever arm of a force along `axis` applied at r: r = (0, 2) with axis (1, 0) gives -2.
    // The sign does not matter to WheelSpringMass, which squares it.
    return double(r.x) * axis.y - double(r.y) * axis.x;
}

/// Wakes both bodies of `joint`, as every 2.3 motor command did.
void WakeBodies(b2Joint* joint)
{
    joint->GetBodyA()->SetAwake(true);
    joint->GetBodyB()->SetAwake(true);
}

/// The spring settings kept for `joint` while its stiffness and damping are those they gave.
bool KeptSpring(b2Joint* joint, StiffnessDamping sd, Spring* spring)
{
    return worldjson::RecallJointSpring(joint, sd.stiffness, sd.damping, &spring->frequencyHz,
                                        &spring->dampingRatio);
}

/// The spring of a joint: its kept settings, or what its stiffness gives on `mass`.
Spring SpringOf(b2Joint* joint, double mass, StiffnessDamping sd)
{
    Spring spring;
    // The kept setting goes first because it holds across mass changes. Calculating from an
    // unchanged stiffness after the mass has grown four times would report half the frequency.
    if (KeptSpring(joint, sd, &spring))
    {
        return spring;
    }
    return SpringFrom(mass, sd, joint->GetBodyA()->GetWorld());
}

/// Sets a joint's stiffness and damping from `spring` on `mass` and keeps the spring.
template <typename Joint> void SetKeptSpring(Joint* joint, double mass, Spring spring)
{
    const StiffnessDamping sd = StiffnessFrom(mass, spring, joint->GetBodyA()->GetWorld());
    joint->SetStiffness(sd.stiffness);
    joint->SetDamping(sd.damping);
    // KeepSpring reads stiffness and damping back from the joint, so both setters must have run;
    // any earlier, the spring would be tied to the old values.
    KeepSpring(joint, spring);
}

} // namespace

StiffnessDamping StiffnessFrom(double mass, Spring spring, const b2World* world)
{
    StiffnessDamping result;
    // The negated comparisons also turn away NaN, which `mass <= 0.0` would let through. The zero
    // result means no spring.
    if (!(mass > 0.0) || !(spring.frequencyHz > 0.0f) || !std::isfinite(mass))
    {
        return result;
    }
    const double omega = k_twoPi * spring.frequencyHz;
    // For mass 2, 1 Hz and ratio 0.5, omega is 6.283, so k0 = 2·39.478 = 78.96 and c0 =
    // 2·2·0.5·6.283 = 12.57.
    const float k0 = static_cast<float>(mass * omega * omega);
    const float c0 = static_cast<float>(2.0 * mass * spring.dampingRatio * omega);
    result.stiffness = k0;
    result.damping = c0;

    // Rounding k and c to float may move the values read back by one step. Look for the
    // nearest pair around (k0, c0) that gives back exactly the frequency and ratio asked for.
    bool found = false;
    // Tries up to 17 stiffness values, k0 and eight steps to each side, and up to 17 dampings for
    // each one that passes. The first full match stops both loops: `break` leaves the inner one
    // and `found` the outer.
    for (int dk = 0; dk <= 2 * k_searchSteps && !found; ++dk)
    {
        const int kSteps = (dk % 2 == 0) ? dk / 2 : -(dk + 1) / 2; // 0, -1, 1, -2, 2, ...
        const float k = Step(k0, kSteps);
        // The frequency does not depend on damping, so a stiffness that misses it is dropped
        // before any damping is tried.
        if (!(k > 0.0f) || ReadFrequency(mass, k) != spring.frequencyHz)
        {
            continue;
        }
        if (!found)
        {
            result.stiffness = k;
        }
        for (int dc = 0; dc <= 2 * k_searchSteps; ++dc)
        {
            const int cSteps = (dc % 2 == 0) ? dc / 2 : -(dc + 1) / 2;
            const float c = Step(c0, cSteps);
            if (ReadRatio(mass, k, c) == spring.dampingRatio)
            {
                result.stiffness = k;
                result.damping = c;
                found = true;
                break;
            }
        }
    }
    // No pair in reach reads back exactly, so the request is stored under the mass and the two
    // values returned here. SpringFrom passes the same three to its recall, so a caller has to
    // read back with an equally computed mass.
    if (!found && world != nullptr)
    {
        worldjson::RememberSpring(world, mass, result.stiffness, result.damping, spring.frequencyHz,
                                  spring.dampingRatio);
    }
    return result;
}

Spring SpringFrom(double mass, StiffnessDamping sd, const b2World* world)
{
    Spring result;
    if (!(mass > 0.0) || !(sd.stiffness > 0.0f))
    {
        return result;
    }
    // The recall has to precede the calculation, since for a remembered pair the calculation would
    // miss the requested values by a rounding.
    if (world != nullptr && worldjson::RecallSpring(world, mass, sd.stiffness, sd.damping,
                                                    &result.frequencyHz, &result.dampingRatio))
    {
        return result;
    }
    result.frequencyHz = ReadFrequency(mass, sd.stiffness);
    result.dampingRatio = ReadRatio(mass, sd.stiffness, sd.damping);
    return result;
}

double WheelSpringMass(const b2Body* bodyA, const b2Body* bodyB, const b2Vec2& localAnchorA,
                       const b2Vec2& localAnchorB, const b2Vec2& localAxisA)
{
    // The joint keeps its axis normalised in single precision; do the same so that the mass
    // computed from a definition equals the one computed from the joint.
    b2Vec2 axis = localAxisA;
    axis.Normalize();
    const BodyMass a = MassOf(bodyA);
    const BodyMass b = MassOf(bodyB);
    const double sA = Cross(localAnchorA - bodyA->GetLocalCenter(), axis);
    const double sB = Cross(localAnchorB - bodyB->GetLocalCenter(), axis);
    // Sums how easily each body gives way along the axis, by moving and by turning. Inverse mass
    // 0.5 and inverse inertia 1 at lever arm 0.5 on A, with B immovable, give 0.5 + 0.25 = 0.75
    // and a mass of 1.333. Two immovable bodies sum to zero and return 0, which StiffnessFrom
    // treats as no spring.
    const double invMass = a.invMass + b.invMass + a.invInertia * sA * sA + b.invInertia * sB * sB;
    return invMass > 0.0 ? 1.0 / invMass : 0.0;
}

// Two dynamic bodies act as their reduced mass: 2 and 6 give 12 / 8 = 1.5. If just one is dynamic
// the other counts as immovable and the result is the dynamic body's mass; if neither is, the
// result is 0.
double DistanceSpringMass(const b2Body* bodyA, const b2Body* bodyB)
{
    const double mA = bodyA->GetType() == b2_dynamicBody ? bodyA->GetMass() : 0.0;
    const double mB = bodyB->GetType() == b2_dynamicBody ? bodyB->GetMass() : 0.0;
    if (mA > 0.0 && mB > 0.0)
    {
        return mA * mB / (mA + mB);
    }
    return mA > 0.0 ? mA : mB;
}

double MouseSpringMass(const b2Body* bodyB)
{
    return bodyB->GetType() == b2_dynamicBody ? double(bodyB->GetMass()) : 0.0;
}

// No joint exists yet, so no setting is kept for one here; KeepSpring can do that once the joint
// has been created. Both bodies must be set, because their masses, their centres and the world are
// read.
void SetWheelSpring(b2WheelJointDef& def, Spring spring)
{
    const double mass =
        WheelSpringMass(def.bodyA, def.bodyB, def.localAnchorA, def.localAnchorB, def.localAxisA);
    const StiffnessDamping sd = StiffnessFrom(mass, spring, def.bodyA->GetWorld());
    def.stiffness = sd.stiffness;
    def.damping = sd.damping;
}

static double WheelSpringMass(b2WheelJoint* joint)
{
    return WheelSpringMass(joint->GetBodyA(), joint->GetBodyB(), joint->GetLocalAnchorA(),
                           joint->GetLocalAnchorB(), joint->GetLocalAxisA());
}

void SetWheelSpring(b2WheelJoint* joint, Spring spring)
{
    SetKeptSpring(joint, WheelSpringMass(joint), spring);
}

Spring GetWheelSpring(b2WheelJoint* joint)
{
    return SpringOf(joint, WheelSpringMass(joint), {joint->GetStiffness(), joint->GetDamping()});
}

void EnableMotor(b2WheelJoint* joint, bool flag)
{
    WakeBodies(joint);
    joint->EnableMotor(flag);
}

void SetMotorSpeed(b2WheelJoint* joint, float speed)
{
    WakeBodies(joint);
    joint->SetMotorSpeed(speed);
}

void SetMouseSpring(b2MouseJointDef& def, Spring spring)
{
    // Only body B counts for a mouse joint. If it is not dynamic the mass is 0, and the definition
    // gets zero stiffness and damping.
    const StiffnessDamping sd =
        StiffnessFrom(MouseSpringMass(def.bodyB), spring, def.bodyB->GetWorld());
    def.stiffness = sd.stiffness;
    def.damping = sd.damping;
}

void SetMouseSpring(b2MouseJoint* joint, Spring spring)
{
    SetKeptSpring(joint, MouseSpringMass(joint->GetBodyB()), spring);
}

Spring GetMouseSpring(b2MouseJoint* joint)
{
    return SpringOf(joint, MouseSpringMass(joint->GetBodyB()),
                    {joint->GetStiffness(), joint->GetDamping()});
}

void SetDistance(b2DistanceJointDef& def, float length, Spring spring)
{
    def.length = length;
    // Between bodies that are not dynamic the spring has no mass to act on, so no stiffness:
    // such a joint is rigid, which also keeps it from reading back as a rope.
    const StiffnessDamping sd =
        spring.frequencyHz > 0.0f
            ? StiffnessFrom(DistanceSpringMass(def.bodyA, def.bodyB), spring, def.bodyA->GetWorld())
            : StiffnessDamping();
    if (sd.stiffness > 0.0f)
    {
        // Limits this far apart leave the length to the spring, whereas the equal limits of the
        // other branch fix it.
        def.minLength = 0.0f;
        def.maxLength = k_softDistanceMaxLength;
        def.stiffness = sd.stiffness;
        def.damping = sd.damping;
    }
    else
    {
        def.minLength = length;
        def.maxLength = length;
        def.stiffness = 0.0f;
        def.damping = 0.0f;
    }
}

void SetRope(b2DistanceJointDef& def, float maxLength)
{
    def.length = maxLength;
    def.minLength = 0.0f;
    def.maxLength = maxLength;
    def.stiffness = 0.0f;
    def.damping = 0.0f;
}

DistanceKind GetDistanceKind(b2DistanceJoint* joint)
{
    // Stiffness must be tested before the limits: a soft joint made by SetDistance also has its
    // minimum below its maximum and would otherwise pass for a rope.
    if (joint->GetStiffness() > 0.0f)
    {
        return DistanceKind::e_soft;
    }
    if (joint->GetMinLength() < joint->GetMaxLength())
    {
        return DistanceKind::e_rope;
    }
    return DistanceKind::e_rigid;
}

b2Vec2 DistanceLimits(DistanceKind kind, float length)
{
    // As b2DistanceJoint's constructor keeps its definition's limits.
    float minLength = 0.0f;
    float maxLength = 0.0f;
    // For length 3, rigid gives (3, 3) and rope gives (b2_linearSlop, 3). Soft ignores the length
    // and gives (b2_linearSlop, k_softDistanceMaxLength).
    switch (kind)
    {
    case DistanceKind::e_rigid:
        minLength = length;
        maxLength = length;
        break;
    case DistanceKind::e_soft:
        maxLength = k_softDistanceMaxLength;
        break;
    case DistanceKind::e_rope:
        maxLength = length;
        break;
    }
    return b2Vec2(b2Max(minLength, b2_linearSlop), b2Max(minLength, maxLength));
}

Spring GetDistanceSpring(b2DistanceJoint* joint)
{
    if (GetDistanceKind(joint) != DistanceKind::e_soft)
    {
        return {};
    }
    return SpringOf(joint, DistanceSpringMass(joint->GetBodyA(), joint->GetBodyB()),
                    {joint->GetStiffness(), joint->GetDamping()});
}

void SetDistanceSpring(b2DistanceJoint* joint, Spring spring)
{
    SetKeptSpring(joint, DistanceSpringMass(joint->GetBodyA(), joint->GetBodyB()), spring);
}

namespace
{

/// A joint with a spring of the layer: where its stiffness and damping are, the mass its spring
/// acts on, and whether it keeps its last stiffness where the masses give none (a soft distance
/// joint left without one would read as a rope).
struct SpringJoint
{
    // These functions take the base joint pointer and cast it down themselves, so KeepSpring and
    // RefreshSpring can handle the three joint types without being templates.
    float (*stiffness)(b2Joint*);
    float (*damping)(b2Joint*);
    void (*set)(b2Joint*, StiffnessDamping);
    double (*mass)(b2Joint*);
    bool keepLastStiffness;
};

template <typename Joint> constexpr SpringJoint SpringJointOf(double (*mass)(b2Joint*), bool keep)
{
    // The lambdas capture nothing and therefore convert to plain function pointers. Their
    // static_cast checks nothing at run time, so an entry may only be used on its own joint type;
    // SpringJointFor ensures this by choosing on GetType.
    return {[](b2Joint* j) { return static_cast<Joint*>(j)->GetStiffness(); },
            [](b2Joint* j) { return static_cast<Joint*>(j)->GetDamping(); },
            [](b2Joint* j, StiffnessDamping sd)
            {
                static_cast<Joint*>(j)->SetStiffness(sd.stiffness);
                static_cast<Joint*>(j)->SetDamping(sd.damping);
            },
            mass, keep};
}

/// The spring description of `joint`, or null for a kind without a spring.
const SpringJoint* SpringJointFor(const b2Joint* joint)
{
    static const SpringJoint s_wheel = SpringJointOf<b2WheelJoint>(
        [](b2Joint* j) { return WheelSpringMass(static_cast<b2WheelJoint*>(j)); }, false);
    static const SpringJoint s_distance = SpringJointOf<b2DistanceJoint>(
        [](b2Joint* j) { return DistanceSpringMass(j->GetBodyA(), j->GetBodyB()); }, true);
    static const SpringJoint s_mouse = SpringJointOf<b2MouseJoint>(
        [](b2Joint* j) { return MouseSpringMass(j->GetBodyB()); }, false);
    switch (joint->GetType())
    {
    case e_wheelJoint:
        return &s_wheel;
    case e_distanceJoint:
        return &s_distance;
    case e_mouseJoint:
        return &s_mouse;
    case e_unknownJoint:
    case e_revoluteJoint:
    case e_prismaticJoint:
    case e_pulleyJoint:
    case e_gearJoint:
    case e_weldJoint:
    case e_frictionJoint:
    case e_ropeJoint:
    case e_motorJoint:
        return nullptr;
    }
    return nullptr;
}

/// Gives a joint whose spring settings are kept the stiffness they make for the masses now.
void RefreshSpring(b2Joint* joint)
{
    const SpringJoint* kind = SpringJointFor(joint);
    Spring spring;
    const StiffnessDamping now =
        kind != nullptr ? StiffnessDamping{kind->stiffness(joint), kind->damping(joint)}
                        : StiffnessDamping();
    // The recall is asked with the values the joint has now, so a joint whose stiffness was since
    // set directly through Box2D does not match and keeps what it was given.
    if (kind == nullptr || !KeptSpring(joint, now, &spring))
    {
        return;
    }
    // Holding the frequency on a new mass takes a stiffness in proportion: at 1 Hz, going from 2
    // to 4 kg raises it from 78.96 to 157.91.
    const StiffnessDamping sd =
        StiffnessFrom(kind->mass(joint), spring, joint->GetBodyA()->GetWorld());
    if ((sd.stiffness == now.stiffness && sd.damping == now.damping) ||
        (kind->keepLastStiffness && !(sd.stiffness > 0.0f)))
    {
        return;
    }
    kind->set(joint, sd);
    // The setting is stored again with the new stiffness and damping; without this, the next
    // recall would ask with values that nothing was stored for.
    KeepSpring(joint, spring);
}

} // namespace

void KeepSpring(b2Joint* joint, Spring spring)
{
    const SpringJoint* kind = SpringJointFor(joint);
    // Zero stiffness stands for no spring, so such a joint records nothing, and neither does a
    // joint type without an entry.
    if (kind != nullptr && kind->stiffness(joint) > 0.0f)
    {
        worldjson::RememberJointSpring(joint, kind->stiffness(joint), kind->damping(joint),
                                       spring.frequencyHz, spring.dampingRatio);
    }
}

void RefreshSprings(b2Body* body)
{
    // A joint is linked into the edge lists of both its bodies, so it is reached from whichever
    // one changed mass. Retuning does not relink the list, so the walk can go on.
    for (b2JointEdge* edge = body->GetJointList(); edge != nullptr; edge = edge->next)
    {
        RefreshSpring(edge->joint);
    }
}

void RefreshSprings(b2World* world)
{
    for (b2Joint* joint = world->GetJointList(); joint != nullptr; joint = joint->GetNext())
    {
        RefreshSpring(joint);
    }
}

void SetEdge(b2EdgeShape& edge, const b2Vec2& v1, const b2Vec2& v2)
{
    edge.SetTwoSided(v1, v2);
}

bool IsOneSided(const b2EdgeShape& edge)
{
    return edge.m_oneSided;
}

void CreateChain(b2ChainShape& chain, const b2Vec2* vertices, int32 count, const b2Vec2* prevVertex,
                 const b2Vec2* nextVertex)
{
    // With four vertices and no ghosts, prev becomes vertex 1 and next becomes vertex 2. Both
    // indices need a count of at least 2.
    const b2Vec2 prev = prevVertex != nullptr ? *prevVertex : vertices[1];
    const b2Vec2 next = nextVertex != nullptr ? *nextVertex : vertices[count - 2];
    chain.CreateChain(vertices, count, prev, next);
}

bool HasPrevVertex(const b2ChainShape& chain)
{
    // Absence is recognised by the folded-back value that CreateChain stores, compared exactly, so
    // a ghost vertex deliberately placed on vertex 1 also reads as missing.
    return chain.m_count >= 2 && !(chain.m_prevVertex == chain.m_vertices[1]);
}

bool HasNextVertex(const b2ChainShape& chain)
{
    // Mirrors HasPrevVertex at the far end, where the fold-back is the last vertex but one.
    return chain.m_count >= 2 && !(chain.m_nextVertex == chain.m_vertices[chain.m_count - 2]);
}

namespace
{

/// The skin radius that marks a two-sided chain.
float TwoSidedChainRadius()
{
    // IsTwoSided compares with this value exactly, so code that resets or rescales a chain's
    // radius removes the mark.
    return std::nextafter(b2_polygonRadius, 1.0f);
}

/// A contact of a chain's child edge with a polygon or a circle. On a two-sided chain, a shape
/// behind the edge as given is in front of the edge reversed: that one is tested where the first
/// gives no contact, so exactly one side acts at a time, with 2.4.1's one-sided smoothing.
class ChainContact : public b2Contact
{
public:
    ChainContact(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB)
        : b2Contact(fixtureA, indexA, fixtureB, indexB)
    {
    }

    static b2Contact* Create(b2Fixture* fixtureA, int32 indexA, b2Fixture* fixtureB, int32 indexB,
                             b2BlockAllocator* allocator)
    {
        // The block allocator sorts memory by size and runs no destructors. Destroy therefore
        // calls the destructor itself and frees with this same sizeof.
        void* memory = allocator->Allocate(sizeof(ChainContact));
        return new (memory) ChainContact(fixtureA, indexA, fixtureB, indexB);
    }

    /// Contacts made before the table changed are Box2D's own; they go back its own way.
    static void Destroy(b2Contact* contact, b2BlockAllocator* allocator)
    {
        // Box2D chooses the destroy function by shape types and not by which function made the
        // contact, so contacts older than Install arrive here too. The cast tells them apart, and
        // they go to the function Install saved, index 0 for circles and 1 for polygons.
        ChainContact* own = dynamic_cast<ChainContact*>(contact);
        if (own == nullptr)
        {
            const b2Shape::Type other = contact->GetFixtureB()->GetType();
            s_boxDestroy[other == b2Shape::e_circle ? 0 : 1](contact, allocator);
            return;
        }
        own->~ChainContact();
        allocator->Free(own, sizeof(ChainContact));
    }

    void Evaluate(b2Manifold* manifold, const b2Transform& xfA, const b2Transform& xfB) override
    {
        // Fixture A is the chain because the table entries name the chain type first, and Box2D
        // swaps the fixtures when they come in the other order.
        const b2ChainShape* chain = static_cast<const b2ChainShape*>(m_fixtureA->GetShape());
        b2EdgeShape edge;
        chain->GetChildEdge(&edge, m_indexA);
        Collide(manifold, edge, xfA, xfB);
        // The replaced table entries serve every chain in the process, so the mark is checked here
        // to leave unmarked chains one-sided. The collide functions reset pointCount on entry,
        // which lets the second test reuse the manifold.
        if (manifold->pointCount == 0 && IsTwoSided(*chain))
        {
            b2EdgeShape reversed;
            // An edge from (0, 0) to (1, 0) with ghosts (-1, 0) and (2, 0) collides with shapes
            // below it. Reversed, it runs from (1, 0) to (0, 0) with ghosts (2, 0) and (-1, 0) and
            // collides with shapes above.
            reversed.SetOneSided(edge.m_vertex3, edge.m_vertex2, edge.m_vertex1, edge.m_vertex0);
            reversed.m_radius = edge.m_radius;
            Collide(manifold, reversed, xfA, xfB);
        }
    }

    /// Puts the chain contacts into Box2D's table, once.
    static void Install()
    {
        static std::once_flag s_once;
        std::call_once(s_once,
                       []
                       {
                           // Box2D fills its table when it creates the first contact. Doing it now
                           // and setting the flag keeps that later fill from overwriting the
                           // entries added below.
                           if (!s_initialized)
                           {
                               InitializeRegisters();
                               s_initialized = true;
                           }
                           // The original functions must be saved before AddType replaces them. A
                           // second run would save Destroy itself, which would then call itself
                           // without end for Box2D's own contacts.
                           s_boxDestroy[0] =
                               s_registers[b2Shape::e_chain][b2Shape::e_circle].destroyFcn;
                           s_boxDestroy[1] =
                               s_registers[b2Shape::e_chain][b2Shape::e_polygon].destroyFcn;
                           AddType(Create, Destroy, b2Shape::e_chain, b2Shape::e_circle);
                           AddType(Create, Destroy, b2Shape::e_chain, b2Shape::e_polygon);
                       });
    }

private:
    void Collide(b2Manifold* manifold, const b2EdgeShape& edge, const b2Transform& xfA,
                 const b2Transform& xfB) const
    {
        const b2Shape* other = m_fixtureB->GetShape();
        if (other->GetType() == b2Shape::e_circle)
        {
            b2CollideEdgeAndCircle(manifold, &edge, xfA, static_cast<const b2CircleShape*>(other),
                                   xfB);
        }
        else
        {
            b2CollideEdgeAndPolygon(manifold, &edge, xfA, static_cast<const b2PolygonShape*>(other),
                                    xfB);
        }
    }

    /// Box2D's own destroy functions of chain-circle and chain-polygon contacts.
    static b2ContactDestroyFcn* s_boxDestroy[2];
};

b2ContactDestroyFcn* ChainContact::s_boxDestroy[2] = {nullptr, nullptr};

} // namespace

void MakeTwoSided(b2Fixture* fixture)
{
    if (fixture->GetType() != b2Shape::e_chain)
    {
        return;
    }
    // Only contacts created from now on use the new class; those that already exist keep the
    // behaviour they were made with until Box2D destroys them.
    ChainContact::Install();
    // Box2D clones the shape when it creates a fixture, so the mark goes on the fixture's copy and
    // not on the shape used in the definition.
    fixture->GetShape()->m_radius = TwoSidedChainRadius();
}

bool IsTwoSided(const b2ChainShape& chain)
{
    return chain.m_radius == TwoSidedChainRadius();
}

b2Color ShapeColor(const b2Body* body)
{
    // The order decides where states overlap: a disabled static body gets the disabled colour, and
    // a sleeping kinematic body keeps the kinematic one, because sleep is tested last.
    if (!body->IsEnabled())
    {
        return b2Color(0.5f, 0.5f, 0.3f);
    }
    if (body->GetType() == b2_staticBody)
    {
        return b2Color(0.5f, 0.9f, 0.5f);
    }
    if (body->GetType() == b2_kinematicBody)
    {
        return b2Color(0.5f, 0.5f, 0.9f);
    }
    if (!body->IsAwake())
    {
        return b2Color(0.6f, 0.6f, 0.6f);
    }
    return b2Color(0.9f, 0.7f, 0.7f);
}

void DrawShape(b2Draw& draw, const b2Fixture* fixture, const b2Transform& xf, const b2Color& color)
{
    switch (fixture->GetType())
    {
    case b2Shape::e_circle:
    {
        const b2CircleShape* circle = static_cast<const b2CircleShape*>(fixture->GetShape());
        const b2Vec2 center = b2Mul(xf, circle->m_p);
        // The axis is a direction, so it is only rotated; applying the whole transform would add
        // the body's position to it.
        const b2Vec2 axis = b2Mul(xf.q, b2Vec2(1.0f, 0.0f));
        draw.DrawSolidCircle(center, circle->m_radius, axis, color);
        break;
    }
    case b2Shape::e_edge:
    {
        const b2EdgeShape* edge = static_cast<const b2EdgeShape*>(fixture->GetShape());
        draw.DrawSegment(b2Mul(xf, edge->m_vertex1), b2Mul(xf, edge->m_vertex2), color);
        break;
    }
    case b2Shape::e_chain:
    {
        const b2ChainShape* chain = static_cast<const b2ChainShape*>(fixture->GetShape());
        // Each transformed end point is reused as the next start. Four vertices give three
        // segments and three circles, as the circle is drawn at the start of each segment.
        b2Vec2 v1 = b2Mul(xf, chain->m_vertices[0]);
        for (int32 i = 1; i < chain->m_count; ++i)
        {
            const b2Vec2 v2 = b2Mul(xf, chain->m_vertices[i]);
            draw.DrawSegment(v1, v2, color);
            draw.DrawCircle(v1, 0.05f, color);
            v1 = v2;
        }
        break;
    }
    case b2Shape::e_polygon:
    {
        const b2PolygonShape* poly = static_cast<const b2PolygonShape*>(fixture->GetShape());
        const int32 count = poly->m_count;
        // A polygon shape holds at most b2_maxPolygonVertices vertices, so this fixed buffer is
        // large enough for its count.
        b2Vec2 vertices[b2_maxPolygonVertices];
        for (int32 i = 0; i < count; ++i)
        {
            vertices[i] = b2Mul(xf, poly->m_vertices[i]);
        }
        draw.DrawSolidPolygon(vertices, count, color);
        break;
    }
    default:
        break;
    }
}

} // namespace compat
