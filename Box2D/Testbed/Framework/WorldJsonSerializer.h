// WorldJsonSerializer: a whole Box2D world to and from a JSON document, with optional names
// for bodies, fixtures and joints.
//
// Floats are written either as JSON numbers (numeric mode) or as strings of their 8-digit
// uppercase hexadecimal bit patterns (hex mode, exact); a reader accepts both anywhere.
// Infinities and NaN are hex strings in numeric mode too (and so is a non-finite gear ratio,
// otherwise always a JSON number), so that everything written reads back exactly.
//
// Beyond the 2.3 format, a one-sided edge (the only edges 2.4 gives ghost vertices) carries
// "oneSided": true beside its two ghost vertices and reads back one-sided; edges without it read
// two-sided, as 2.3 documents always did.
//
// A world that was read writes the same text again. Where Box2D keeps a number only in another
// form (a pulley's local anchors as world points, a mouse joint's world anchor in body
// coordinates, a prismatic axis normalised, inertia about the centre of mass), the writer
// writes what was read, or a value that reads back to the same joint or body.
//
// Messages go to the standard output, one line each, unless a handler takes them (the kinds
// that the format's reader never said, WorldJsonMessage::PrintedByDefault, reach a handler
// only). By default the writer lists Box2D's bodies, fixtures and joints newest first, and its
// text has a comment after each body's "type"; m_keepOrder and m_plainJson change that.
// Nothing here depends on GL or GLUT.

#ifndef WORLD_JSON_SERIALIZER_H
#define WORLD_JSON_SERIALIZER_H

#include <box2d/box2d.h>
#include <json/json.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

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

/// Where a body's state (position, angle, velocities, which stepping changes) stands against the
/// limits above.
enum class BodyState
{
    e_within,    ///< finite and within the limits
    e_outside,   ///< finite, but outside the limits
    e_notFinite, ///< some number is infinite or NaN
};
BodyState StateOf(const b2Body* body);
/// "left the finite range", "left the limits", or empty for e_within.
const char* LeftText(BodyState state);

/// Takes `body` out of the simulation once its state left the limits: disables it and destroys
/// the gear joints that couple it (a gear reads all four of its bodies, which a disabled body
/// is not among), each after `goodbye(gear)` if given. The rest of the world steps on.
void TakeOutOfSimulation(b2Body* body, const std::function<void(b2Joint*)>& goodbye = nullptr);

/// FileToWorld reads at most this many bytes from a file that is not a regular one (a pipe, a
/// device such as /dev/zero); a directory it does not read at all.
constexpr size_t k_maxStreamBytes = size_t(64) << 20;

/// Empty when the reader would keep `joint` as far as the masses of its bodies go (the
/// k_maxInverseMass rule above); else the reason, as the reader says it. For programs that
/// change a world's masses and must keep it readable.
std::string JointInverseMassProblem(b2Joint* joint);

/// The 8 uppercase hexadecimal digits of the float's IEEE 754 bit pattern ("%08X").
std::string HexFromFloat(float value);
/// Decodes the first 8 characters of a HexFromFloat string into the float they spell.
float FloatFromHex(const std::string& text);

/// Reads the float member `key` of `value`: missing or null gives `defaultValue`; an integer is
/// converted, a string is decoded as hex, anything else is converted by jsoncpp.
float GetFloat(const char* key, const Json::Value& value, float defaultValue = 0.0f);
/// Reads the vector member `key` (index < 0) or point `index` of the vector list `key`.
b2Vec2 GetVector(const char* key, const Json::Value& value, int index = -1,
                 b2Vec2 defaultValue = b2Vec2(0.0f, 0.0f));

/// One line of what the serializer says while it reads or writes (no newline in `text`).
struct WorldJsonMessage
{
    enum Kind
    {
        e_note,    ///< about the world as a whole (a flag whose behaviour may differ); nothing lost
        e_missing, ///< a member of the wrong kind (or a document that is no object), read as
                   ///< missing
        e_skipped, ///< an entry that was not built (reading) or not written (writing)
        e_failure, ///< the call failed as a whole: a parse, open, read, build or write failure
        // The kinds below are not printed when no handler is set: the format's reader has
        // always passed over these without a word, and its output stays as it was.
        e_dropped, ///< an entry the format's reader passes over: a joint whose "bodyA" or
                   ///< "bodyB" is no body index or without a known "type", a fixture without a
                   ///< shape, the elements of an array after its first null one
        e_unused,  ///< what the reader does not use of a document it reads: a member that is
                   ///< not part of the format (or not used where it is), the fraction of an
                   ///< integer or the bits of a filter beyond 16, text after the document
        e_warning, ///< a trap of the format: the document reads as the format says, which may
                   ///< not be what its author meant (a dynamic body without mass data, world
                   ///< flags left out); the reader's behaviour is unchanged
    };
    Kind kind;
    std::string text;

    /// Whether the standard output gets messages of `kind` when no handler is set.
    static bool PrintedByDefault(Kind kind) { return kind <= e_failure; }
};

/// Receives every message of one serializer, in the order they are said.
using WorldJsonMessageHandler = std::function<void(const WorldJsonMessage& message)>;

class WorldJsonSerializer
{
public:
    /// numericFloats: true writes floats as JSON numbers, false as exact hex strings.
    explicit WorldJsonSerializer(bool numericFloats);

    // Entry points. Reading returns a new world that the caller owns, or null on failure.
    b2World* StringToWorld(const std::string& text);
    b2World* FileToWorld(const char* fileName);
    /// Byte for byte Json::StyledWriter's text of WorldToValue(world), made without the tree.
    std::string WorldToString(b2World* world);
    /// Byte for byte Json::StyledStreamWriter("   ")'s text of WorldToValue(world), made
    /// without the tree and written in pieces, so that a save needs little memory beyond the
    /// world; the file is replaced only once the whole text is on disk.
    void WorldToFile(b2World* world, const char* fileName);

    // Writer: world to document tree.
    Json::Value WorldToValue(b2World* world);
    Json::Value BodyToValue(b2Body* body);
    Json::Value FixtureToValue(b2Fixture* fixture);
    Json::Value JointToValue(b2Joint* joint);
    void PutFloat(const char* key, float value, Json::Value& target);
    void PutVector(const char* key, b2Vec2 vector, Json::Value& target, int index = -1);

    // Reader: document tree to a new world (owned by the caller).
    b2World* ValueToWorld(const Json::Value& value);
    b2Body* ValueToBody(b2World* world, const Json::Value& value);
    b2Fixture* ValueToFixture(b2Body* body, const Json::Value& value);
    b2Joint* ValueToJoint(b2World* world, const Json::Value& value);

    /// Sends every later message to `handler` instead of the standard output (an empty handler
    /// restores the standard output). A handler must not throw.
    void SetMessageHandler(WorldJsonMessageHandler handler);
    /// Says one message: to the handler, or as one line on the standard output.
    void Say(WorldJsonMessage::Kind kind, const std::string& text) const;
    /// Says `headline`, then each line of a multi-line `report` (a parser's), all as failures.
    void SayFailure(const std::string& headline, const std::string& report) const;

    // Name registry. Names are optional; many objects may share one name, and any string (the
    // empty one included) is a name. Entries are keyed by address and never removed: neither
    // writing nor reading clears them, and an entry outlives the object it names. An application
    // that destroys named objects should name the objects that take their place anew (a new
    // object may get a destroyed one's address, and with it that name) or use a new serializer.
    void AssignName(b2Body* body, const char* name);
    void AssignName(b2Fixture* fixture, const char* name);
    void AssignName(b2Joint* joint, const char* name);
    std::string NameOf(b2Body* body) const;
    std::string NameOf(b2Fixture* fixture) const;
    std::string NameOf(b2Joint* joint) const;
    /// The matching object of lowest address, or null.
    b2Body* FindBody(const std::string& name) const;
    b2Fixture* FindFixture(const std::string& name) const;
    b2Joint* FindJoint(const std::string& name) const;
    /// Appends every matching object, lowest address first; returns the vector's new size.
    int FindBodies(const std::string& name, std::vector<b2Body*>& bodies) const;
    int FindFixtures(const std::string& name, std::vector<b2Fixture*>& fixtures) const;
    int FindJoints(const std::string& name, std::vector<b2Joint*>& joints) const;

    bool m_numericFloats;
    /// Keeps a document's order. Writing: Box2D's lists are walked from their oldest entry, so
    /// bodies, each body's fixtures and the joints are written in the order they were created
    /// (gear joints still after every other joint) - for a world read by this library, the
    /// order of its document. Reading: a polygon whose document lists its hull in Box2D's
    /// (counter-clockwise) order keeps the document's first vertex as its own first. So a
    /// document that the library wrote, read and written again with this set, is the same
    /// text. Off by default: Box2D's order, newest first, as the format has it.
    bool m_keepOrder = false;
    /// Writes plain JSON: no line comment after a body's "type", every other byte the same.
    /// Off by default (the format's text). Reading always accepts comments.
    bool m_plainJson = false;
    std::map<b2Body*, int> m_bodyIndex;
    std::map<b2Joint*, int> m_jointIndex;
    std::vector<b2Body*> m_readBodies;
    std::vector<b2Joint*> m_readJoints;
    std::map<b2Body*, std::string> m_bodyNames;
    std::map<b2Fixture*, std::string> m_fixtureNames;
    std::map<b2Joint*, std::string> m_jointNames;
    WorldJsonMessageHandler m_messageHandler;
};

#endif
