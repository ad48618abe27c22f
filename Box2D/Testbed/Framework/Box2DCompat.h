// The Box2D 2.3 notions this program relies on, provided on top of Box2D 2.4.1.
//
// Everything in the program that needs a 2.3 behaviour which 2.4.1 changed or removed goes
// through this header: springs given by frequency and damping ratio, the three kinds of
// distance joint (rigid, soft, rope), two-sided edges and chains with optional ghost vertices,
// the body "active" flag, and drawing one fixture's shape the way the world draws shapes.

#ifndef BOX2D_COMPAT_H
#define BOX2D_COMPAT_H

#include "WorldJsonMemory.h"

#include <box2d/box2d.h>

namespace compat
{

// What is remembered of a world (springs among it) lives in WorldJsonMemory.h; the names its
// callers have always used from here stay.
using worldjson::DeleteWorld;
using worldjson::ForgetWorld;
using worldjson::RememberedCount;
using worldjson::WorldDeleter;

/// A 2.3 spring: frequency in Hz and damping ratio (dimensionless). Frequency 0 means no spring.
struct Spring
{
    float frequencyHz = 0.0f;
    float dampingRatio = 0.0f;
};

/// Stiffness (N/m or N·m/rad) and damping (N·s/m) of the 2.4.1 interface.
struct StiffnessDamping
{
    float stiffness = 0.0f;
    float damping = 0.0f;
};

/// Converts a spring on effective mass m (kg) into 2.4.1 terms: k = m·w², c = 2·m·z·w with
/// w = 2π·f. A frequency that is not positive, or m <= 0, gives k = c = 0 (no spring).
/// The result is chosen among the floats nearest to the exact values so that SpringFrom
/// returns the very same frequency and ratio bits; where no such floats exist, the spring asked
/// for is remembered with `world` (worldjson::RememberSpring, keyed by m, k and c) so that it
/// still reads back exactly from a joint of that world (without a world, within one float step).
StiffnessDamping StiffnessFrom(double mass, Spring spring, const b2World* world = nullptr);

/// Inverts StiffnessFrom: f = sqrt(k/m)/(2π), z = c/(2·sqrt(k·m)); k <= 0 or m <= 0 give (0, 0).
Spring SpringFrom(double mass, StiffnessDamping sd, const b2World* world = nullptr);

/// Effective spring masses as 2.3 computed them.
/// Wheel: 1 / (1/mA + 1/mB + iA·sA² + iB·sB²) at the joint's reference configuration, with
/// sA = cross(localAnchorA - localCenterA, axis) and sB = cross(localAnchorB - localCenterB, axis),
/// axis the normalised local axis; bodies that are not dynamic contribute nothing.
double WheelSpringMass(const b2Body* bodyA, const b2Body* bodyB, const b2Vec2& localAnchorA,
                       const b2Vec2& localAnchorB, const b2Vec2& localAxisA);
/// Distance: mA·mB/(mA + mB), or the one positive mass.
double DistanceSpringMass(const b2Body* bodyA, const b2Body* bodyB);
/// Mouse: the mass of body B.
double MouseSpringMass(const b2Body* bodyB);

/// Springs are settings, as in 2.3: a wheel, soft distance or mouse joint whose spring the layer
/// set on the joint (the Set...Spring calls on joints below, and KeepSpring) keeps its frequency
/// and damping ratio when masses change. Get...Spring return them while the joint has the
/// stiffness they gave; RefreshSprings gives the joints the stiffness they make for the masses as
/// they now are. A joint whose stiffness was set since through Box2D alone, and one made from a
/// definition without KeepSpring, has the spring its stiffness gives for the current masses.

/// Keeps `spring` as the setting of `joint` (wheel, distance or mouse), which has the stiffness
/// and damping it gave; nothing for a spring that gave no stiffness.
void KeepSpring(b2Joint* joint, Spring spring);
/// Retunes the springs of the joints of `body` (or of every joint of `world`) whose settings are
/// kept to the stiffness and damping they give for the masses as they now are. Call it after a
/// body's mass changed (b2Body::ResetMassData, SetMassData, a fixture added or removed). A soft
/// distance joint between bodies none of which is dynamic any more keeps its last stiffness.
void RefreshSprings(b2Body* body);
void RefreshSprings(b2World* world);

/// Wheel joint springs. The bodies of the definition must have their final mass.
void SetWheelSpring(b2WheelJointDef& def, Spring spring);
void SetWheelSpring(b2WheelJoint* joint, Spring spring);
Spring GetWheelSpring(b2WheelJoint* joint);

/// Wheel motor commands as 2.3 gave them: every command wakes both bodies of the joint, also
/// when it changes nothing (2.4.1 wakes them only on a change).
void EnableMotor(b2WheelJoint* joint, bool flag);
void SetMotorSpeed(b2WheelJoint* joint, float speed);

/// Mouse joint springs (2.3 defaults were 5 Hz and 0.7).
void SetMouseSpring(b2MouseJointDef& def, Spring spring);
void SetMouseSpring(b2MouseJoint* joint, Spring spring);
Spring GetMouseSpring(b2MouseJoint* joint);

/// The three kinds of 2.3 distance joint, told apart again when read back:
/// rope (min < max and k = 0), soft (k > 0), rigid (min = max).
enum class DistanceKind
{
    e_rigid,
    e_soft,
    e_rope,
};

/// Upper limit of a soft distance joint: large but finite, so that it stays finite when no
/// body is dynamic.
constexpr float k_softDistanceMaxLength = 100000.0f;

/// A 2.3 distance joint of rest length `length`: soft (a spring without limits) when the spring
/// gives a stiffness, rigid otherwise: when its frequency is not positive or no body is dynamic
/// (such a spring acts on no mass). Bodies must be set and have their mass.
void SetDistance(b2DistanceJointDef& def, float length, Spring spring);
/// A 2.3 rope joint: slack below maxLength, taut at it; no spring.
void SetRope(b2DistanceJointDef& def, float maxLength);
DistanceKind GetDistanceKind(b2DistanceJoint* joint);
/// The minimum and maximum lengths (x, y) Box2D gives a distance joint that SetDistance (kinds
/// rigid and soft) or SetRope makes of kind `kind` with rest length `length` (the rope's maximum
/// length), as the joint keeps them.
b2Vec2 DistanceLimits(DistanceKind kind, float length);
/// Spring of a soft distance joint; (0, 0) for the other kinds.
Spring GetDistanceSpring(b2DistanceJoint* joint);
/// Sets the stiffness and damping of a soft distance joint from `spring` and keeps it.
void SetDistanceSpring(b2DistanceJoint* joint, Spring spring);

/// Edges are two-sided as in 2.3; 2.4.1 has no two-sided smoothing, so ghost vertices of a
/// two-sided edge carry no physics and are not kept.
void SetEdge(b2EdgeShape& edge, const b2Vec2& v1, const b2Vec2& v2);
/// True for edges only 2.4 makes: one-sided, with both ghost vertices.
bool IsOneSided(const b2EdgeShape& edge);

/// An open chain with optional ghost vertices (null: none). A missing ghost vertex is the
/// neighbouring vertex folded back (prev = vertex 1, next = vertex n-2), which collides like a
/// 2.3 open end. Needs count >= 2 and consecutive vertices farther apart than b2_linearSlop.
void CreateChain(b2ChainShape& chain, const b2Vec2* vertices, int32 count, const b2Vec2* prevVertex,
                 const b2Vec2* nextVertex);
bool HasPrevVertex(const b2ChainShape& chain);
bool HasNextVertex(const b2ChainShape& chain);

/// Chains (open and closed) collide on both sides as in 2.3, smoothed on both sides by their
/// ghost vertices, once their fixture is made two-sided; 2.4.1 alone makes them collide only on
/// the right-hand side of their winding. The fixture stays one fixture of one chain: its contacts
/// with polygons and circles test each child edge as given and, where that finds no contact, the
/// same edge reversed (ghost vertices swapped), both one-sided and smoothed. A chain of 2.4 that
/// is not made two-sided keeps colliding on one side.
///
/// The mark is the chain's skin radius: b2_polygonRadius one float step larger (a difference of
/// 1e-9 m), which travels with the fixture's shape and needs no table that could go stale. The
/// first call installs the two-sided contacts for chains in Box2D's contact table, once per
/// process; chains that are not marked collide exactly as before. Does nothing for other shapes.
void MakeTwoSided(b2Fixture* fixture);
/// True for a chain made two-sided by MakeTwoSided.
bool IsTwoSided(const b2ChainShape& chain);

/// The 2.3 body flag "active" is 2.4.1's "enabled".
inline void SetActive(b2BodyDef& def, bool active)
{
    def.enabled = active;
}
inline bool IsActive(const b2Body* body)
{
    return body->IsEnabled();
}

/// Draws one fixture's shape at a transform in a colour, as the world's own debug drawing draws
/// shapes: circle as a solid circle with the transform's x axis, edge as a segment, chain as its
/// segments with a circle of radius 0.05 at each vertex but the last, polygon as a solid polygon.
void DrawShape(b2Draw& draw, const b2Fixture* fixture, const b2Transform& xf, const b2Color& color);
/// The colour the world's own drawing gives the shapes of `body`, from its state: disabled,
/// static, kinematic, asleep, else awake.
b2Color ShapeColor(const b2Body* body);

/// The library's version record (Debian's 2.4.1 reports 2.4.0).
inline const b2Version& Version()
{
    return b2_version;
}

} // namespace compat

#endif
