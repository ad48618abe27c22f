// WorldJsonFormat: the world JSON format itself, written once. Every member key, every member's
// default, the names of body types, shape kinds and joint kinds, how floats and vectors are
// encoded, the limits of what the reader builds and the texts that say a limit is broken. The
// writer, the reader and the worldjson tool take them from here; a key spelt wrong does not
// compile.
//
// A document is one object, the world; its "body" array holds body objects, each with a
// "fixture" array of fixture objects, each holding one shape object under its kind's key; its
// "joint" array holds joint objects, whose "type" names their kind. Vectors are objects with
// "x" and "y" (the zero vector may be the integer 0); a vector list is one object whose "x" and
// "y" are arrays. Nothing here depends on GL or GLUT.

#ifndef WORLD_JSON_FORMAT_H
#define WORLD_JSON_FORMAT_H

#include <box2d/box2d.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

namespace worldjson
{

/// What the reader builds. Every world it returns can be stepped for as long as one likes, with
/// any solver settings, without Box2D aborting or computing with infinities: each number it
/// passes on is finite and within these bounds, and the shapes and joints are ones Box2D can
/// collide and solve. An entry (body, fixture, joint) that breaks one is skipped with one
/// message naming it and the reason; the rest of the document is built. A world "gravity"
/// outside them reads as zero, with a message.
///
/// - Lengths and coordinates, in metres: body positions, shape points, radii, ghost vertices,
///   centres of mass, joint anchors, ground anchors and targets, joint lengths and translation
///   limits: at most k_maxLength in size (radii and lengths also not negative).
///   Pulley lengths, which the writer measures from ground anchor to body anchor, up to
///   k_maxPulleyLength.
/// - Speeds: linear (m/s) and angular (rad/s) velocities, motor speeds: at most k_maxSpeed.
/// - Angles (rad): body angles, reference angles, angle limits: at most k_maxAngle in size.
/// - Gravity (m/s^2): each component at most k_maxGravity in size.
/// - Factors without unit: gravity scale, gear and pulley ratios at most k_maxFactor in size;
///   friction, restitution and spring damping ratios from 0 to k_maxFactor (friction mixes as
///   the square root of a product, which is NaN for a negative one).
/// - Rates (1/s, Hz): linear and angular damping, spring frequencies: from 0 to k_maxRate
///   (a frequency of 0 or less is no spring, as in 2.3; a spring's frequency at least
///   k_minFrequency, below which its softness term overflows).
/// - Pulley and gear ratios: at least k_minRatio in size (the ratio squared times an inverse mass
///   would underflow the joint's mass to a denormal, whose inverse is infinite).
/// - A wheel joint's axis: Box2D uses it as given, so one whose length is neither 0 (no axis)
///   nor 1 (within k_axisTolerance) is normalised, with a message.
/// - Mass (kg) and density (kg/m^2): from 0 to k_maxMass, and a dynamic body's mass, where not 0
///   (which Box2D reads as 1 kg), at least k_minMass; rotational inertia (kg m^2) from 0 to
///   k_maxInertia, and where it is kept (above 0, rotation not fixed) at least k_minInertia about
///   the centre of mass (below, 1/I overflows the joints' and contacts' mass matrices).
/// - Joints on dynamic bodies: the sum over its bodies of 1/m + |r|^2/I, r from the centre of mass
///   to the anchor (the largest entry of the joint's mass matrix, in 1/kg), at most
///   k_maxInverseMass, so that the solver's determinants stay finite.
/// - Forces (N) and torques (N m) of motors, friction and mouse joints: from 0 to k_maxForce.
/// - Shapes: polygons of 3 to 8 distinct points with an area; chains and edges whose
///   consecutive points lie farther apart than b2_linearSlop.
/// - Joints: two different bodies that were built; prismatic translation limits in order; a
///   pulley ratio that is not 0; gear joints coupling two revolute or prismatic joints read
///   before, of active bodies, whose bodies B are dynamic and different.
/// Coordinates up to 2048 m have a float spacing of at most 2^-13 m (0.12 mm), a tenth of the
/// tolerance (a quarter of b2_linearSlop, 1.25 mm) to which Box2D's time of impact converges;
/// farther out, the coarser spacing keeps it from converging and stepping slows down many times.
constexpr float k_maxLength = 2048.0f;
constexpr float k_maxPulleyLength = 5.0f * k_maxLength;
constexpr float k_maxSpeed = 1.0e4f;
constexpr float k_maxAngle = 1.0e5f;
constexpr float k_maxGravity = 1.0e4f;
constexpr float k_maxFactor = 1.0e3f;
constexpr float k_maxRate = 1.0e4f;
constexpr float k_maxMass = 1.0e9f;
constexpr float k_maxInertia = 4.0f * k_maxMass * k_maxLength * k_maxLength;
constexpr float k_maxForce = 1.0e15f;
constexpr float k_minMass = 1.0f / k_maxMass;
constexpr float k_minInertia = 1.0e-12f;
constexpr float k_maxInverseMass = 1.0e12f;
constexpr float k_minFrequency = 1.0e-3f;
constexpr float k_minRatio = 1.0f / k_maxFactor;
constexpr float k_axisTolerance = 1.0e-4f;
/// A distance joint's length limits (Box2D 2.4) reach up to the upper limit the 2.3 layer gives
/// a soft distance joint (compat::k_softDistanceMaxLength).
constexpr float k_maxDistanceLimit = 1.0e5f;

/// FileToWorld reads at most this many bytes from a file that is not a regular one (a pipe, a
/// device such as /dev/zero); a directory it does not read at all.
constexpr size_t k_maxStreamBytes = size_t(64) << 20;

/// Every member key of the format. One constant per key; a key that several objects share
/// ("allowSleep" of the world and of a body, "name", "type", "vertices", ...) is one constant.
namespace key
{
// The world.
inline constexpr char k_gravity[] = "gravity";
inline constexpr char k_allowSleep[] = "allowSleep"; ///< also a body's
inline constexpr char k_autoClearForces[] = "autoClearForces";
inline constexpr char k_warmStarting[] = "warmStarting";
inline constexpr char k_continuousPhysics[] = "continuousPhysics";
inline constexpr char k_subStepping[] = "subStepping";
inline constexpr char k_body[] = "body";
inline constexpr char k_joint[] = "joint";
// Bodies, fixtures and joints.
inline constexpr char k_name[] = "name";
inline constexpr char k_type[] = "type";
// A body.
inline constexpr char k_position[] = "position";
inline constexpr char k_angle[] = "angle";
inline constexpr char k_linearVelocity[] = "linearVelocity";
inline constexpr char k_angularVelocity[] = "angularVelocity";
inline constexpr char k_linearDamping[] = "linearDamping";
inline constexpr char k_angularDamping[] = "angularDamping";
inline constexpr char k_gravityScale[] = "gravityScale";
inline constexpr char k_massDataMass[] = "massData-mass";
inline constexpr char k_massDataCenter[] = "massData-center";
inline constexpr char k_massDataI[] = "massData-I";
inline constexpr char k_bullet[] = "bullet";
inline constexpr char k_awake[] = "awake";
inline constexpr char k_active[] = "active";
inline constexpr char k_fixedRotation[] = "fixedRotation";
inline constexpr char k_fixture[] = "fixture";
// A fixture, and the key of its shape object (the shape's kind).
inline constexpr char k_restitution[] = "restitution";
inline constexpr char k_friction[] = "friction"; ///< also a joint kind's name
inline constexpr char k_density[] = "density";
inline constexpr char k_sensor[] = "sensor";
inline constexpr char k_filterCategoryBits[] = "filter-categoryBits";
inline constexpr char k_filterMaskBits[] = "filter-maskBits";
inline constexpr char k_filterGroupIndex[] = "filter-groupIndex";
inline constexpr char k_circle[] = "circle";
inline constexpr char k_edge[] = "edge";
inline constexpr char k_loop[] = "loop"; ///< read only: a closed chain, written as "chain"
inline constexpr char k_chain[] = "chain";
inline constexpr char k_polygon[] = "polygon";
// Shapes.
inline constexpr char k_radius[] = "radius";
inline constexpr char k_center[] = "center";
inline constexpr char k_vertex0[] = "vertex0";
inline constexpr char k_vertex1[] = "vertex1";
inline constexpr char k_vertex2[] = "vertex2";
inline constexpr char k_vertex3[] = "vertex3";
inline constexpr char k_hasVertex0[] = "hasVertex0";
inline constexpr char k_hasVertex3[] = "hasVertex3";
inline constexpr char k_oneSided[] = "oneSided";
inline constexpr char k_vertices[] = "vertices";
inline constexpr char k_hasPrevVertex[] = "hasPrevVertex";
inline constexpr char k_hasNextVertex[] = "hasNextVertex";
inline constexpr char k_prevVertex[] = "prevVertex";
inline constexpr char k_nextVertex[] = "nextVertex";
// Vectors and vector lists.
inline constexpr char k_x[] = "x";
inline constexpr char k_y[] = "y";
// Joints.
inline constexpr char k_bodyA[] = "bodyA";
inline constexpr char k_bodyB[] = "bodyB";
inline constexpr char k_collideConnected[] = "collideConnected";
inline constexpr char k_anchorA[] = "anchorA";
inline constexpr char k_anchorB[] = "anchorB";
inline constexpr char k_refAngle[] = "refAngle";
inline constexpr char k_jointSpeed[] = "jointSpeed"; ///< written, never read
inline constexpr char k_enableLimit[] = "enableLimit";
inline constexpr char k_lowerLimit[] = "lowerLimit";
inline constexpr char k_upperLimit[] = "upperLimit";
inline constexpr char k_enableMotor[] = "enableMotor";
inline constexpr char k_motorSpeed[] = "motorSpeed";
inline constexpr char k_maxMotorTorque[] = "maxMotorTorque";
inline constexpr char k_maxMotorForce[] = "maxMotorForce";
inline constexpr char k_localAxisA[] = "localAxisA";
inline constexpr char k_localAxis1[] = "localAxis1"; ///< read only: the older "localAxisA"
inline constexpr char k_length[] = "length";
inline constexpr char k_frequency[] = "frequency";
inline constexpr char k_dampingRatio[] = "dampingRatio";
inline constexpr char k_groundAnchorA[] = "groundAnchorA";
inline constexpr char k_groundAnchorB[] = "groundAnchorB";
inline constexpr char k_lengthA[] = "lengthA";
inline constexpr char k_lengthB[] = "lengthB";
inline constexpr char k_ratio[] = "ratio";
inline constexpr char k_target[] = "target";
inline constexpr char k_maxForce[] = "maxForce";
inline constexpr char k_joint1[] = "joint1";
inline constexpr char k_joint2[] = "joint2";
inline constexpr char k_springFrequency[] = "springFrequency";
inline constexpr char k_springDampingRatio[] = "springDampingRatio";
inline constexpr char k_maxTorque[] = "maxTorque";
inline constexpr char k_maxLength[] = "maxLength";
// Members of Box2D 2.4 that 2.3 did not have: written only where they differ from what a
// document without them reads as, so that the documents of 2.3 worlds stay as they were.
inline constexpr char k_restitutionThreshold[] = "restitutionThreshold";
inline constexpr char k_lowerTranslation[] = "lowerTranslation";
inline constexpr char k_upperTranslation[] = "upperTranslation";
inline constexpr char k_minLength[] = "minLength";
inline constexpr char k_stiffness[] = "stiffness";
inline constexpr char k_damping[] = "damping";
inline constexpr char k_linearOffset[] = "linearOffset";
inline constexpr char k_angularOffset[] = "angularOffset";
inline constexpr char k_correctionFactor[] = "correctionFactor";
} // namespace key

/// The kinds of object a document holds. A joint's members depend on its kind (b2JointType) as
/// well: see MemberRow::joints.
enum class ObjectKind
{
    e_world,
    e_body,
    e_fixture,
    e_circle,
    e_edge,
    e_loop,
    e_chain,
    e_polygon,
    e_vector, ///< a vector, and a vector list ("x", "y")
    e_joint,
};

/// The JSON kind of a member's value and its encoding.
enum class ValueKind
{
    e_float,  ///< the float encoding
    e_real,   ///< a JSON number in both float modes (a non-finite one as hex)
    e_int,    ///< a JSON integer
    e_index,  ///< a JSON integer: a position in the document's "body" or "joint" array
    e_bool,   ///< a JSON boolean
    e_vector, ///< the vector encoding (its default, the zero vector, is written as 0)
    e_points, ///< a vector list
    e_string, ///< a JSON string (its default is the empty string)
    e_object, ///< a nested object (a fixture's shape)
    e_array,  ///< an array of objects (bodies, fixtures, joints)
};

/// When the writer writes a member.
enum class Written
{
    e_always,
    e_unlessDefault, ///< left out while it holds its default
    e_withFlag,      ///< only beside its "has..." flag (a ghost vertex)
    e_whenAny,       ///< an array when it has elements; a shape under its kind's key
    e_never,         ///< read only (an older or another spelling)
    e_unlessAsRead,  ///< left out while it holds what a document without it reads as, which
                     ///< depends on other members (a distance joint's limits on its kind)
};

/// The numbers a member is read within (each component of a vector): finite, from `low` to
/// `high`, and where not 0 at least `least` in size. Unbounded where the reader takes any float.
struct Range
{
    float low;
    float high;
    float least;
};
inline constexpr float k_unbounded = std::numeric_limits<float>::infinity();
inline constexpr Range k_anyNumber = {-k_unbounded, k_unbounded, 0.0f};
constexpr Range UpToSize(float high, float least = 0.0f)
{
    return Range{-high, high, least};
}
constexpr Range FromZero(float high, float least = 0.0f)
{
    return Range{0.0f, high, least};
}

/// A set of joint kinds, one bit per b2JointType.
using JointKinds = uint32_t;
constexpr JointKinds JointBit(b2JointType type)
{
    return JointKinds(1) << unsigned(type);
}
inline constexpr JointKinds k_everyJointKind = ~JointKinds(0);

/// One member of the format: where it is (`object`, and for joints the `joints` kinds that have
/// it), what it holds, the default a document that leaves it out (or holds null) reads as, when
/// the writer writes it and the numbers the reader takes.
struct MemberRow
{
    const char* key;
    ObjectKind object;
    JointKinds joints; ///< for ObjectKind::e_joint; 0 for every other object
    ValueKind kind;
    double value; ///< the default: 0 or 1 for e_bool; 0 (zero vector, empty string) for others
    Written written;
    Range range;

    /// Whether the member holds an integer (a body type, filter bits, an index).
    constexpr bool Integer() const
    {
        return kind == ValueKind::e_int || kind == ValueKind::e_index;
    }
    /// Whether the member belongs to objects of `in` (for joints, of kind `type`).
    constexpr bool Of(ObjectKind in, b2JointType type = e_unknownJoint) const
    {
        return object == in && (in != ObjectKind::e_joint || (joints & JointBit(type)) != 0);
    }
};

/// Every member of the format, each object's members together. A key that several objects share
/// ("allowSleep" of the world and of a body, "name", "vertices", ...) has a row for each; a joint
/// member a row for each set of kinds that reads it within one range.
inline constexpr MemberRow k_members[] = {
#define WORLD_JSON_ROW(name, object, joints, kind, value, written, range)                          \
    MemberRow                                                                                      \
    {                                                                                              \
        name, ObjectKind::object, joints, ValueKind::kind, value, Written::written, range          \
    }
#define WORLD_JSON_MEMBER(name, object, kind, value, written, range)                               \
    WORLD_JSON_ROW(key::name, object, 0, kind, value, written, range)
#define WORLD_JSON_JOINT(name, joints, kind, written, range)                                       \
    WORLD_JSON_ROW(key::name, e_joint, joints, kind, 0.0, written, range)
    // The world.
    WORLD_JSON_MEMBER(k_gravity, e_world, e_vector, 0.0, e_always, UpToSize(k_maxGravity)),
    WORLD_JSON_MEMBER(k_allowSleep, e_world, e_bool, 0.0, e_always, k_anyNumber),
    WORLD_JSON_MEMBER(k_autoClearForces, e_world, e_bool, 0.0, e_always, k_anyNumber),
    WORLD_JSON_MEMBER(k_warmStarting, e_world, e_bool, 0.0, e_always, k_anyNumber),
    WORLD_JSON_MEMBER(k_continuousPhysics, e_world, e_bool, 0.0, e_always, k_anyNumber),
    WORLD_JSON_MEMBER(k_subStepping, e_world, e_bool, 0.0, e_always, k_anyNumber),
    WORLD_JSON_MEMBER(k_body, e_world, e_array, 0.0, e_whenAny, k_anyNumber),
    WORLD_JSON_MEMBER(k_joint, e_world, e_array, 0.0, e_whenAny, k_anyNumber),
    // A body.
    WORLD_JSON_MEMBER(k_name, e_body, e_string, 0.0, e_unlessDefault, k_anyNumber),
    WORLD_JSON_MEMBER(k_type, e_body, e_int, 0.0, e_always, FromZero(2.0f)),
    WORLD_JSON_MEMBER(k_position, e_body, e_vector, 0.0, e_always, UpToSize(k_maxLength)),
    WORLD_JSON_MEMBER(k_angle, e_body, e_float, 0.0, e_always, UpToSize(k_maxAngle)),
    WORLD_JSON_MEMBER(k_linearVelocity, e_body, e_vector, 0.0, e_always, UpToSize(k_maxSpeed)),
    WORLD_JSON_MEMBER(k_angularVelocity, e_body, e_float, 0.0, e_always, UpToSize(k_maxSpeed)),
    WORLD_JSON_MEMBER(k_linearDamping, e_body, e_float, 0.0, e_unlessDefault, FromZero(k_maxRate)),
    WORLD_JSON_MEMBER(k_angularDamping, e_body, e_float, 0.0, e_unlessDefault, FromZero(k_maxRate)),
    WORLD_JSON_MEMBER(k_gravityScale, e_body, e_float, 1.0, e_unlessDefault, UpToSize(k_maxFactor)),
    WORLD_JSON_MEMBER(k_bullet, e_body, e_bool, 0.0, e_unlessDefault, k_anyNumber),
    WORLD_JSON_MEMBER(k_allowSleep, e_body, e_bool, 1.0, e_unlessDefault, k_anyNumber),
    WORLD_JSON_MEMBER(k_awake, e_body, e_bool, 0.0, e_unlessDefault, k_anyNumber),
    WORLD_JSON_MEMBER(k_active, e_body, e_bool, 1.0, e_unlessDefault, k_anyNumber),
    WORLD_JSON_MEMBER(k_fixedRotation, e_body, e_bool, 0.0, e_unlessDefault, k_anyNumber),
    WORLD_JSON_MEMBER(k_massDataMass, e_body, e_float, 0.0, e_unlessDefault,
                      FromZero(k_maxMass, k_minMass)),
    WORLD_JSON_MEMBER(k_massDataCenter, e_body, e_vector, 0.0, e_unlessDefault,
                      UpToSize(k_maxLength)),
    WORLD_JSON_MEMBER(k_massDataI, e_body, e_float, 0.0, e_unlessDefault, FromZero(k_maxInertia)),
    WORLD_JSON_MEMBER(k_fixture, e_body, e_array, 0.0, e_whenAny, k_anyNumber),
    // A fixture, and its shape under the key of the shape's kind.
    WORLD_JSON_MEMBER(k_name, e_fixture, e_string, 0.0, e_unlessDefault, k_anyNumber),
    WORLD_JSON_MEMBER(k_restitution, e_fixture, e_float, 0.0, e_unlessDefault,
                      FromZero(k_maxFactor)),
    WORLD_JSON_MEMBER(k_friction, e_fixture, e_float, 0.0, e_unlessDefault, FromZero(k_maxFactor)),
    WORLD_JSON_MEMBER(k_density, e_fixture, e_float, 0.0, e_unlessDefault, FromZero(k_maxMass)),
    WORLD_JSON_MEMBER(k_restitutionThreshold, e_fixture, e_float, 1.0, e_unlessDefault,
                      FromZero(k_maxSpeed)),
    WORLD_JSON_MEMBER(k_sensor, e_fixture, e_bool, 0.0, e_unlessDefault, k_anyNumber),
    WORLD_JSON_MEMBER(k_filterCategoryBits, e_fixture, e_int, 1.0, e_unlessDefault,
                      FromZero(65535.0f)),
    WORLD_JSON_MEMBER(k_filterMaskBits, e_fixture, e_int, 65535.0, e_unlessDefault,
                      FromZero(65535.0f)),
    WORLD_JSON_MEMBER(k_filterGroupIndex, e_fixture, e_int, 0.0, e_unlessDefault,
                      (Range{-32768.0f, 32767.0f, 0.0f})),
    WORLD_JSON_MEMBER(k_circle, e_fixture, e_object, 0.0, e_whenAny, k_anyNumber),
    WORLD_JSON_MEMBER(k_edge, e_fixture, e_object, 0.0, e_whenAny, k_anyNumber),
    WORLD_JSON_MEMBER(k_loop, e_fixture, e_object, 0.0, e_never, k_anyNumber),
    WORLD_JSON_MEMBER(k_chain, e_fixture, e_object, 0.0, e_whenAny, k_anyNumber),
    WORLD_JSON_MEMBER(k_polygon, e_fixture, e_object, 0.0, e_whenAny, k_anyNumber),
    // Shapes; points are in the body's coordinates.
    WORLD_JSON_MEMBER(k_radius, e_circle, e_float, 0.0, e_always, FromZero(k_maxLength)),
    WORLD_JSON_MEMBER(k_center, e_circle, e_vector, 0.0, e_always, UpToSize(k_maxLength)),
    WORLD_JSON_MEMBER(k_vertex1, e_edge, e_vector, 0.0, e_always, UpToSize(k_maxLength)),
    WORLD_JSON_MEMBER(k_vertex2, e_edge, e_vector, 0.0, e_always, UpToSize(k_maxLength)),
    WORLD_JSON_MEMBER(k_oneSided, e_edge, e_bool, 0.0, e_unlessDefault, k_anyNumber),
    WORLD_JSON_MEMBER(k_hasVertex0, e_edge, e_bool, 0.0, e_unlessDefault, k_anyNumber),
    WORLD_JSON_MEMBER(k_hasVertex3, e_edge, e_bool, 0.0, e_unlessDefault, k_anyNumber),
    WORLD_JSON_MEMBER(k_vertex0, e_edge, e_vector, 0.0, e_withFlag, UpToSize(k_maxLength)),
    WORLD_JSON_MEMBER(k_vertex3, e_edge, e_vector, 0.0, e_withFlag, UpToSize(k_maxLength)),
    WORLD_JSON_MEMBER(k_vertices, e_loop, e_points, 0.0, e_always, UpToSize(k_maxLength)),
    WORLD_JSON_MEMBER(k_oneSided, e_loop, e_bool, 0.0, e_never, k_anyNumber),
    WORLD_JSON_MEMBER(k_vertices, e_chain, e_points, 0.0, e_always, UpToSize(k_maxLength)),
    WORLD_JSON_MEMBER(k_oneSided, e_chain, e_bool, 0.0, e_unlessDefault, k_anyNumber),
    WORLD_JSON_MEMBER(k_hasPrevVertex, e_chain, e_bool, 0.0, e_unlessDefault, k_anyNumber),
    WORLD_JSON_MEMBER(k_hasNextVertex, e_chain, e_bool, 0.0, e_unlessDefault, k_anyNumber),
    WORLD_JSON_MEMBER(k_prevVertex, e_chain, e_vector, 0.0, e_withFlag, UpToSize(k_maxLength)),
    WORLD_JSON_MEMBER(k_nextVertex, e_chain, e_vector, 0.0, e_withFlag, UpToSize(k_maxLength)),
    WORLD_JSON_MEMBER(k_vertices, e_polygon, e_points, 0.0, e_always, UpToSize(k_maxLength)),
    // A vector, and a vector list's arrays.
    WORLD_JSON_MEMBER(k_x, e_vector, e_float, 0.0, e_always, k_anyNumber),
    WORLD_JSON_MEMBER(k_y, e_vector, e_float, 0.0, e_always, k_anyNumber),
    // Every joint.
    WORLD_JSON_JOINT(k_type, k_everyJointKind, e_string, e_always, k_anyNumber),
    WORLD_JSON_JOINT(k_bodyA, k_everyJointKind, e_index, e_always, k_anyNumber),
    WORLD_JSON_JOINT(k_bodyB, k_everyJointKind, e_index, e_always, k_anyNumber),
    WORLD_JSON_JOINT(k_collideConnected, k_everyJointKind, e_bool, e_unlessDefault, k_anyNumber),
    WORLD_JSON_JOINT(k_name, k_everyJointKind, e_string, e_unlessDefault, k_anyNumber),
    // The joint kinds' own members, each always written for the kinds that have it.
    WORLD_JSON_JOINT(k_anchorA,
                     JointBit(e_revoluteJoint) | JointBit(e_prismaticJoint) |
                         JointBit(e_distanceJoint) | JointBit(e_pulleyJoint) |
                         JointBit(e_wheelJoint) | JointBit(e_weldJoint) |
                         JointBit(e_frictionJoint) | JointBit(e_ropeJoint),
                     e_vector, e_always, UpToSize(k_maxLength)),
    WORLD_JSON_JOINT(k_anchorB,
                     JointBit(e_revoluteJoint) | JointBit(e_prismaticJoint) |
                         JointBit(e_distanceJoint) | JointBit(e_pulleyJoint) |
                         JointBit(e_mouseJoint) | JointBit(e_wheelJoint) | JointBit(e_weldJoint) |
                         JointBit(e_frictionJoint) | JointBit(e_ropeJoint),
                     e_vector, e_always, UpToSize(k_maxLength)),
    WORLD_JSON_JOINT(k_refAngle, JointBit(e_revoluteJoint) | JointBit(e_prismaticJoint), e_float,
                     e_always, UpToSize(k_maxAngle)),
    // Written, not read: a weld joint is made with a reference angle of 0.
    WORLD_JSON_JOINT(k_refAngle, JointBit(e_weldJoint), e_float, e_always, k_anyNumber),
    WORLD_JSON_JOINT(k_jointSpeed, JointBit(e_revoluteJoint), e_float, e_always, k_anyNumber),
    WORLD_JSON_JOINT(k_enableLimit, JointBit(e_revoluteJoint) | JointBit(e_prismaticJoint), e_bool,
                     e_always, k_anyNumber),
    WORLD_JSON_JOINT(k_lowerLimit, JointBit(e_revoluteJoint), e_float, e_always,
                     UpToSize(k_maxAngle)),
    WORLD_JSON_JOINT(k_upperLimit, JointBit(e_revoluteJoint), e_float, e_always,
                     UpToSize(k_maxAngle)),
    WORLD_JSON_JOINT(k_lowerLimit, JointBit(e_prismaticJoint), e_float, e_always,
                     UpToSize(k_maxLength)),
    WORLD_JSON_JOINT(k_upperLimit, JointBit(e_prismaticJoint), e_float, e_always,
                     UpToSize(k_maxLength)),
    WORLD_JSON_JOINT(k_enableMotor,
                     JointBit(e_revoluteJoint) | JointBit(e_prismaticJoint) |
                         JointBit(e_wheelJoint),
                     e_bool, e_always, k_anyNumber),
    WORLD_JSON_JOINT(k_motorSpeed,
                     JointBit(e_revoluteJoint) | JointBit(e_prismaticJoint) |
                         JointBit(e_wheelJoint),
                     e_float, e_always, UpToSize(k_maxSpeed)),
    WORLD_JSON_JOINT(k_maxMotorTorque, JointBit(e_revoluteJoint) | JointBit(e_wheelJoint), e_float,
                     e_always, FromZero(k_maxForce)),
    WORLD_JSON_JOINT(k_maxMotorForce, JointBit(e_prismaticJoint), e_float, e_always,
                     FromZero(k_maxForce)),
    WORLD_JSON_JOINT(k_localAxisA, JointBit(e_prismaticJoint) | JointBit(e_wheelJoint), e_vector,
                     e_always, UpToSize(k_maxLength)),
    WORLD_JSON_JOINT(k_localAxis1, JointBit(e_prismaticJoint), e_vector, e_never,
                     UpToSize(k_maxLength)),
    WORLD_JSON_JOINT(k_length, JointBit(e_distanceJoint), e_float, e_always, FromZero(k_maxLength)),
    WORLD_JSON_JOINT(k_frequency, JointBit(e_distanceJoint) | JointBit(e_mouseJoint), e_float,
                     e_always, UpToSize(k_maxRate, k_minFrequency)),
    WORLD_JSON_JOINT(k_dampingRatio, JointBit(e_distanceJoint) | JointBit(e_mouseJoint), e_float,
                     e_always, FromZero(k_maxFactor)),
    WORLD_JSON_JOINT(k_groundAnchorA, JointBit(e_pulleyJoint), e_vector, e_always,
                     UpToSize(k_maxLength)),
    WORLD_JSON_JOINT(k_groundAnchorB, JointBit(e_pulleyJoint), e_vector, e_always,
                     UpToSize(k_maxLength)),
    WORLD_JSON_JOINT(k_lengthA, JointBit(e_pulleyJoint), e_float, e_always,
                     FromZero(k_maxPulleyLength)),
    WORLD_JSON_JOINT(k_lengthB, JointBit(e_pulleyJoint), e_float, e_always,
                     FromZero(k_maxPulleyLength)),
    WORLD_JSON_JOINT(k_ratio, JointBit(e_pulleyJoint), e_float, e_always,
                     UpToSize(k_maxFactor, k_minRatio)),
    WORLD_JSON_JOINT(k_target, JointBit(e_mouseJoint), e_vector, e_always, UpToSize(k_maxLength)),
    WORLD_JSON_JOINT(k_maxForce,
                     JointBit(e_mouseJoint) | JointBit(e_frictionJoint) | JointBit(e_motorJoint),
                     e_float, e_always, FromZero(k_maxForce)),
    WORLD_JSON_JOINT(k_joint1, JointBit(e_gearJoint), e_index, e_always, k_anyNumber),
    WORLD_JSON_JOINT(k_joint2, JointBit(e_gearJoint), e_index, e_always, k_anyNumber),
    WORLD_JSON_JOINT(k_ratio, JointBit(e_gearJoint), e_real, e_always,
                     UpToSize(k_maxFactor, k_minRatio)),
    WORLD_JSON_JOINT(k_springFrequency, JointBit(e_wheelJoint), e_float, e_always,
                     UpToSize(k_maxRate, k_minFrequency)),
    WORLD_JSON_JOINT(k_springDampingRatio, JointBit(e_wheelJoint), e_float, e_always,
                     FromZero(k_maxFactor)),
    WORLD_JSON_JOINT(k_maxTorque, JointBit(e_frictionJoint) | JointBit(e_motorJoint), e_float,
                     e_always, FromZero(k_maxForce)),
    WORLD_JSON_JOINT(k_maxLength, JointBit(e_ropeJoint), e_float, e_always, FromZero(k_maxLength)),
    // Box2D 2.4's own: a wheel joint's translation limits, a distance joint's length limits (a
    // soft one reads as 0 to k_softDistanceMaxLength, a rigid one as its length, a rope from 0),
    // a weld joint's spring as a stiffness (N m/rad) and damping (N m s/rad), and the motor joint.
    WORLD_JSON_JOINT(k_enableLimit, JointBit(e_wheelJoint), e_bool, e_unlessDefault, k_anyNumber),
    WORLD_JSON_JOINT(k_lowerTranslation, JointBit(e_wheelJoint), e_float, e_unlessDefault,
                     UpToSize(k_maxLength)),
    WORLD_JSON_JOINT(k_upperTranslation, JointBit(e_wheelJoint), e_float, e_unlessDefault,
                     UpToSize(k_maxLength)),
    WORLD_JSON_JOINT(k_minLength, JointBit(e_distanceJoint) | JointBit(e_ropeJoint), e_float,
                     e_unlessAsRead, FromZero(k_maxDistanceLimit)),
    WORLD_JSON_JOINT(k_maxLength, JointBit(e_distanceJoint), e_float, e_unlessAsRead,
                     FromZero(k_maxDistanceLimit)),
    WORLD_JSON_JOINT(k_stiffness, JointBit(e_weldJoint), e_float, e_unlessDefault,
                     FromZero(k_maxForce)),
    WORLD_JSON_JOINT(k_damping, JointBit(e_weldJoint), e_float, e_unlessDefault,
                     FromZero(k_maxForce)),
    WORLD_JSON_JOINT(k_linearOffset, JointBit(e_motorJoint), e_vector, e_always,
                     UpToSize(k_maxLength)),
    WORLD_JSON_JOINT(k_angularOffset, JointBit(e_motorJoint), e_float, e_always,
                     UpToSize(k_maxAngle)),
    WORLD_JSON_JOINT(k_correctionFactor, JointBit(e_motorJoint), e_float, e_always, FromZero(1.0f)),
#undef WORLD_JSON_JOINT
#undef WORLD_JSON_MEMBER
#undef WORLD_JSON_ROW
};

/// Whether two keys are the same (for use at compile time).
constexpr bool SameKey(const char* a, const char* b)
{
    for (; *a != '\0' && *a == *b; ++a, ++b)
    {
    }
    return *a == *b;
}

/// The row of member `key` of `object` (for joints, of kind `type`). Used at compile time, a
/// member that has no row does not compile.
constexpr const MemberRow& Row(ObjectKind object, const char* key,
                               b2JointType type = e_unknownJoint)
{
    for (const MemberRow& row : k_members)
    {
        if (row.Of(object, type) && SameKey(row.key, key))
        {
            return row;
        }
    }
    throw "the format has no such member";
}

/// The default of a member that the writer leaves out at it (e_unlessDefault), as `Value`.
template <typename Value>
constexpr Value DefaultOf(ObjectKind object, const char* key, b2JointType type = e_unknownJoint)
{
    const MemberRow& row = Row(object, key, type);
    if (row.written != Written::e_unlessDefault)
    {
        throw "the member is not left out at a default";
    }
    return Value(row.value);
}

/// What a member that a document leaves out (or holds as null) reads as, and the value the
/// writer leaves it out at where it leaves one out, from the rows above. Members not named here
/// read as 0, false, the zero vector or the empty string; the world's flags ("allowSleep",
/// "autoClearForces", "warmStarting", "continuousPhysics", "subStepping") read as false, unlike
/// a new Box2D world.
namespace defaults
{
inline constexpr int k_bodyType = int(Row(ObjectKind::e_body, key::k_type).value);
inline constexpr float k_gravityScale = DefaultOf<float>(ObjectKind::e_body, key::k_gravityScale);
inline constexpr bool k_bodyAllowSleep = DefaultOf<bool>(ObjectKind::e_body, key::k_allowSleep);
inline constexpr bool k_active = DefaultOf<bool>(ObjectKind::e_body, key::k_active);
inline constexpr bool k_worldFlag = Row(ObjectKind::e_world, key::k_allowSleep).value != 0.0;
inline constexpr int k_filterCategoryBits =
    DefaultOf<int>(ObjectKind::e_fixture, key::k_filterCategoryBits);
inline constexpr int k_filterMaskBits =
    DefaultOf<int>(ObjectKind::e_fixture, key::k_filterMaskBits);
inline constexpr int k_filterGroupIndex =
    DefaultOf<int>(ObjectKind::e_fixture, key::k_filterGroupIndex);
} // namespace defaults

/// A member that the writer leaves out while it holds its default.
using OmittedMember = MemberRow;

/// Every member the writer may leave out, with its default: the rows of k_members that it
/// leaves out, each key once.
struct OmittedMembers
{
    const OmittedMember* const* first;
    size_t count;
    const OmittedMember* const* begin() const { return first; }
    const OmittedMember* const* end() const { return first + count; }
};
OmittedMembers AllOmittedMembers();
/// The member `key` (of any object) that the writer leaves out at its default, or null.
const OmittedMember* FindOmittedMember(const char* key);

/// The names of the body types, indexed by b2BodyType ("static", "kinematic", "dynamic").
inline constexpr const char* k_bodyTypeNames[] = {"static", "kinematic", "dynamic"};
/// The name of body type `type`, or null when it is none of them.
const char* BodyTypeName(int type);
/// The line comment the writer puts after a body's "type" ("//static", ...), or null.
const char* BodyTypeComment(int type);

/// The shape kinds' keys, indexed by b2Shape::Type.
inline constexpr const char* k_shapeKindNames[] = {key::k_circle, key::k_edge, key::k_polygon,
                                                   key::k_chain};
/// The key of the shape of `type`, or null when the format has no such kind.
const char* ShapeKindName(int type);
/// Every key a fixture's shape may be read from, in the order the reader looks for them.
inline constexpr const char* k_shapeKeys[] = {key::k_circle, key::k_edge, key::k_loop, key::k_chain,
                                              key::k_polygon};

/// One joint kind of the format: the b2JointType a joint of it is written from and built as,
/// and its name, the value of a joint's "type". The writer's describers and the reader's
/// builders are tables of their own in this order, checked against this one when they compile;
/// the kind's members are the rows of k_members that name it.
struct JointKindRow
{
    b2JointType type;
    const char* name;
};

/// The format's joint kinds, in the order of b2JointType (the kinds' order wherever they are
/// listed). Box2D 2.4 makes ropes as distance joints: a distance joint that reads back as a
/// rope is written as one (WrittenJointType).
inline constexpr JointKindRow k_jointKinds[] = {
    {e_revoluteJoint, "revolute"},
    {e_prismaticJoint, "prismatic"},
    {e_distanceJoint, "distance"},
    {e_pulleyJoint, "pulley"},
    {e_mouseJoint, "mouse"},
    {e_gearJoint, "gear"},
    {e_wheelJoint, "wheel"},
    {e_weldJoint, "weld"},
    {e_frictionJoint, key::k_friction},
    {e_ropeJoint, "rope"},
    {e_motorJoint, "motor"},
};
inline constexpr size_t k_jointKindCount = sizeof k_jointKinds / sizeof k_jointKinds[0];

/// The kinds' names, in k_jointKinds' order.
inline constexpr std::array<const char*, k_jointKindCount> k_jointKindNames = []
{
    std::array<const char*, k_jointKindCount> names{};
    for (size_t i = 0; i < k_jointKindCount; ++i)
    {
        names[i] = k_jointKinds[i].name;
    }
    return names;
}();

/// The place of joint type `type` in k_jointKinds, or -1 where the format has no kind.
constexpr int JointKindIndex(b2JointType type)
{
    for (size_t i = 0; i < k_jointKindCount; ++i)
    {
        if (k_jointKinds[i].type == type)
        {
            return int(i);
        }
    }
    return -1;
}

/// Whether `table`, a table of one row per joint kind with a `type` member, lists the kinds of
/// k_jointKinds in its order: the writer's and the reader's tables check themselves with it.
template <typename Row, size_t n> constexpr bool ListsEveryJointKind(const Row (&table)[n])
{
    if (n != k_jointKindCount)
    {
        return false;
    }
    for (size_t i = 0; i < n; ++i)
    {
        if (table[i].type != k_jointKinds[i].type)
        {
            return false;
        }
    }
    return true;
}

/// How many lines the members of a joint of type `type` take beyond those of every joint, a
/// vector taken as an object of four lines: what the text sink's size estimate counts.
constexpr size_t JointKindLines(b2JointType type)
{
    size_t lines = 0;
    for (const MemberRow& row : k_members)
    {
        if (row.object == ObjectKind::e_joint && row.joints != k_everyJointKind &&
            row.Of(ObjectKind::e_joint, type) && row.written == Written::e_always)
        {
            lines += row.kind == ValueKind::e_vector ? 4 : 1;
        }
    }
    return lines;
}

/// The format's name of joint type `type`, or null where the format has no kind (unknown and
/// motor joints).
const char* JointKindName(b2JointType type);
/// The type `joint` is written as: its own, but e_ropeJoint for a distance joint that reads
/// back as a rope (Box2D 2.4 makes ropes as distance joints).
b2JointType WrittenJointType(b2Joint* joint);
/// The format's name of the kind `joint` is written as (a "rope", say); null where the format
/// has no kind.
const char* JointKindName(b2Joint* joint);
/// The b2JointType of the kind `name`, or e_unknownJoint when the format has none.
b2JointType JointTypeOfKind(const char* name);

/// The keys an object of one kind may have.
struct KeyList
{
    const char* const* first;
    size_t count;
    const char* const* begin() const { return first; }
    const char* const* end() const { return first + count; }
};
/// Every key of the format that an object of `kind` may hold (for ObjectKind::e_joint, those of
/// every joint), each once; a member under any other key is "not part of the format".
KeyList KeysOf(ObjectKind kind);
/// Every key a joint of type `type` may hold, those of every joint ("bodyA", "type", ...)
/// included; those of every joint only for a type the format has no kind for.
KeyList KeysOf(b2JointType type);
/// Whether `key` (`length` bytes, NULs among them maybe) is one of KeysOf(kind).
bool IsKeyOf(ObjectKind kind, const char* key, size_t length);
bool IsKeyOf(b2JointType type, const char* key, size_t length);

/// How one float is written. The float encoding of a member: a value equal to 0 or 1 as that
/// JSON integer, any other as a JSON number (numeric mode) or as the string of its
/// k_hexDigits-digit uppercase hexadecimal bit pattern (hex mode). Infinities and NaN are hex
/// strings in both modes: jsoncpp would write them as 1e+9999 and null, which read back as
/// another number or as missing. A reader accepts every form anywhere.
enum class FloatForm
{
    e_zero,   ///< the integer 0
    e_one,    ///< the integer 1
    e_number, ///< a JSON number
    e_hex,    ///< a hex string
};

/// Digits of a hex float.
constexpr size_t k_hexDigits = 8;

/// A float as a number (`numeric`) or as hex: a non-finite one always as hex. The gear ratio's
/// encoding in both modes, with `numeric` true.
inline FloatForm NumberOrHexForm(float value, bool numeric)
{
    return numeric && std::isfinite(value) ? FloatForm::e_number : FloatForm::e_hex;
}

/// The float encoding of a member.
inline FloatForm MemberFloatForm(float value, bool numeric)
{
    if (value == 0.0f)
    {
        return FloatForm::e_zero;
    }
    if (value == 1.0f)
    {
        return FloatForm::e_one;
    }
    return NumberOrHexForm(value, numeric);
}

/// An element of a vector list's "x" or "y" array: a number or hex, but in hex mode the integer
/// 0 for a value equal to 0.
inline FloatForm ListFloatForm(float value, bool numeric)
{
    if (!numeric && value == 0.0f)
    {
        return FloatForm::e_zero;
    }
    return NumberOrHexForm(value, numeric);
}

/// The vector encoding writes a vector equal to (0, 0) as the integer 0, any other as an object
/// of "x" and "y" in the float encoding.
inline bool IsZeroVector(b2Vec2 vector)
{
    return vector.x == 0.0f && vector.y == 0.0f;
}

/// A number in a limit's message, as "%g" prints it ("2048", "1e+15").
std::string LimitNumberText(float value);
/// Whether `value` is not 0 and below `least` in size.
inline bool BelowLeast(float value, float least)
{
    return std::fabs(value) < least && value != 0.0f;
}
/// Whether `value` is finite, from `low` to `high` and, where not 0, at least `least` in size:
/// what LimitProblem checks, for callers that check many numbers and want a text only for one
/// that breaks its limits.
inline bool KeepsLimits(float value, float low, float high, float least = 0.0f)
{
    return std::isfinite(value) && value >= low && value <= high && !BelowLeast(value, least);
}
/// What member `key` says when its `value` must be finite, from `low` to `high` and, where not 0,
/// at least `least` in size, and is not: "\"key\" is not finite", "\"key\" is negative" (for
/// limits from 0), "\"key\" <value> is outside <low> to <high>", "\"key\" <value> is below
/// <least>" (" in size" after it for a negative value). Empty when the value keeps its limits.
std::string LimitProblem(const char* key, float value, float low, float high, float least = 0.0f);

// What the writer says of a body or joint it leaves out, after its title ("body 3 \"crate\"").
/// A body whose state left the limits (see BodyState in WorldJsonSerializer.h).
inline constexpr char k_leftFiniteRangeText[] = "left the finite range";
inline constexpr char k_leftLimitsText[] = "left the limits";
/// A dynamic body whose mass or inertia (about its centre) the reader would not take.
inline constexpr char k_massOutsideText[] = "has a mass outside the limits";
inline constexpr char k_inertiaOutsideText[] = "has a rotational inertia outside the limits";
/// A mouse joint whose anchor or target, as written, lies outside the limits.
inline constexpr char k_worldPointOutsideText[] = "has a world point outside the limits";
/// A joint whose body (or, for a gear, joint) is left out.
inline constexpr char k_joinsLeftOutText[] = "joins a body left out";
/// The end of each such message.
inline constexpr char k_notWrittenText[] = ", not written";

/// Why the reader builds no gear joint that couples `part`, as the end of "names ..." (reader) or
/// "couples ..." (writer, which leaves such a gear out); null when it builds one. The gear's
/// solver reads the island places of all four bodies, which inactive bodies do not have.
inline const char* GearPartProblem(b2Joint* part)
{
    if (part->GetType() != e_revoluteJoint && part->GetType() != e_prismaticJoint)
    {
        return "a joint that is not revolute or prismatic";
    }
    if (part->GetBodyB()->GetType() != b2_dynamicBody)
    {
        return "a joint whose body B is not dynamic";
    }
    if (!part->GetBodyA()->IsEnabled() || !part->GetBodyB()->IsEnabled())
    {
        return "a joint with a body that is not active";
    }
    return nullptr;
}

} // namespace worldjson

#endif
