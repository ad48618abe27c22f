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

#include "WorldJsonFormat.h"

#include <box2d/box2d.h>
#include <json/json.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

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

namespace worldjson
{

/// Receives every message of one serializer, in the order they are said.
using MessageHandler = std::function<void(const WorldJsonMessage& message)>;

/// Where a body's state (position, angle, velocities, which stepping changes) stands against the
/// limits (WorldJsonFormat.h).
enum class BodyState
{
    e_within,    ///< finite and within the limits
    e_outside,   ///< finite, but outside the limits
    e_notFinite, ///< some number is infinite or NaN
};
BodyState StateOf(const b2Body* body);
/// "left the finite range", "left the limits", or empty for e_within.
const char* LeftText(BodyState state);

/// Why the writer leaves `body` out of a document, as its message says it ("left the limits",
/// "has a mass outside the limits", ...), or "" when it writes the body. For programs that edit
/// a world and must keep every body in what they save. `atTheLimits`: as a writer with
/// m_bodiesAtTheLimits decides.
const char* BodyLeftOutReason(const b2Body* body, bool atTheLimits = false);
/// Why the writer leaves `joint` out for a reason of its own ("has a world point outside the
/// limits": a mouse joint's), or ""; a joint of a body left out goes with the body.
const char* JointLeftOutReason(b2Joint* joint);

/// Takes `body` out of the simulation once its state left the limits: disables it and destroys
/// the gear joints that couple it (a gear reads all four of its bodies, which a disabled body
/// is not among), each after `goodbye(gear)` if given. The rest of the world steps on.
void TakeOutOfSimulation(b2Body* body, const std::function<void(b2Joint*)>& goodbye = nullptr);

/// Empty when the reader would keep `joint` as far as the masses of its bodies go (the
/// k_maxInverseMass rule of WorldJsonFormat.h); else the reason, as the reader says it. For
/// programs that change a world's masses and must keep it readable.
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

/// The library's own access to a serializer's index maps, reader lists and name registry (not
/// installed).
struct SerializerInternals;

} // namespace worldjson

class WorldJsonSerializer
{
public:
    using MessageHandler = worldjson::MessageHandler;

    /// numericFloats: true writes floats as JSON numbers, false as exact hex strings.
    explicit WorldJsonSerializer(bool numericFloats);

    // Entry points. Reading returns a new world that the caller owns, or null on failure.
    b2World* StringToWorld(const std::string& text);
    b2World* FileToWorld(const char* fileName);
    /// StringToWorld for the text a caller read from the file `fileName` itself: its failures
    /// name the file as FileToWorld's do ("Failed to parse NAME" and the parser's report).
    b2World* FileTextToWorld(const std::string& text, const char* fileName);
    /// Byte for byte Json::StyledWriter's text of WorldToValue(world), made without the tree.
    std::string WorldToString(b2World* world);
    /// Byte for byte Json::StyledStreamWriter("   ")'s text of WorldToValue(world), made
    /// without the tree and written in pieces, so that a save needs little memory beyond the
    /// world; the file is replaced only once the whole text is on disk. True when it saved
    /// (false, having said why, when it did not; false for a null world or file name).
    bool WorldToFile(b2World* world, const char* fileName);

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

    /// Long work's progress: the handler is called between chunks of a read (as bodies and
    /// joints are built) and of WorldToFile's write (as pieces of text reach the file) with the
    /// fraction done, from 0 to 1, never falling, 1 last once the work is done. Returning false
    /// cancels the work: a read then returns null with nothing of the world left, WorldToFile
    /// fails and the file keeps its old text; each says so as a failure. A read calls it about
    /// 200 times whatever its size, a write once a megabyte; an empty handler (the default) is
    /// never called and costs nothing.
    /// A handler must not throw.
    using ProgressHandler = std::function<bool(double done)>;
    void SetProgressHandler(ProgressHandler handler) { m_progressHandler = std::move(handler); }
    const ProgressHandler& GetProgressHandler() const { return m_progressHandler; }

    /// Sends every later message to `handler` instead of the standard output (an empty handler
    /// restores the standard output). A handler must not throw.
    void SetMessageHandler(MessageHandler handler);
    /// The handler SetMessageHandler set (empty: the standard output).
    const MessageHandler& GetMessageHandler() const { return m_messageHandler; }
    /// Says one message: to the handler, or as one line on the standard output.
    void Say(WorldJsonMessage::Kind kind, const std::string& text) const;
    /// Says `headline`, then each line of a multi-line `report` (a parser's), all as failures.
    void SayFailure(const std::string& headline, const std::string& report) const;

    // Name registry. Names are optional; many objects may share one name, and any string (the
    // empty one included) is a name. Entries are keyed by address and removed only by ForgetName:
    // neither writing nor reading clears them, and an entry outlives the object it names. An
    // application that destroys named objects should name the objects that take their place anew (a
    // new object may get a destroyed one's address, and with it that name) or use a new serializer.
    void AssignName(b2Body* body, const char* name);
    void AssignName(b2Fixture* fixture, const char* name);
    void AssignName(b2Joint* joint, const char* name);
    /// The same, for a name that may hold NUL bytes.
    void AssignName(b2Body* body, const std::string& name);
    void AssignName(b2Fixture* fixture, const std::string& name);
    void AssignName(b2Joint* joint, const std::string& name);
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
    /// The registry's entry for the object (its name, the empty one included), or null when it
    /// has none. The entry lives as long as the serializer.
    const std::string* NameEntry(b2Body* body) const;
    const std::string* NameEntry(b2Fixture* fixture) const;
    const std::string* NameEntry(b2Joint* joint) const;
    /// Removes the object's entry, so that it has no name (an editor's "no name").
    void ForgetName(b2Body* body);
    void ForgetName(b2Fixture* fixture);
    void ForgetName(b2Joint* joint);
    /// How many bodies (fixtures, joints) have an entry in the registry.
    size_t BodyNameCount() const { return m_bodyNames.size(); }
    size_t FixtureNameCount() const { return m_fixtureNames.size(); }
    size_t JointNameCount() const { return m_jointNames.size(); }
    /// Makes the registry a copy of `other`'s.
    void CopyNames(const WorldJsonSerializer& other);

    // What writing leaves out. A body or joint left out is not in the document and takes no
    // index (nor a place in the writer's messages); a joint on a body left out is left out too,
    // with a message, unless it is left out itself. The world is not changed: a program leaves
    // out what is its own, not the scene's (a drag's mouse joint, the ground it hangs from).
    void LeaveOut(const b2Body* body);
    void LeaveOut(const b2Joint* joint);
    /// Writes everything again.
    void ClearLeftOut();
    bool IsLeftOut(const b2Body* body) const;
    bool IsLeftOut(const b2Joint* joint) const;

    // What the last read and the last write made.
    /// The bodies (joints) the last read built, by their index in its document: null for an
    /// entry that was skipped or passed over.
    const std::vector<b2Body*>& ReadBodies() const { return m_readBodies; }
    const std::vector<b2Joint*>& ReadJoints() const { return m_readJoints; }
    /// The index the last write gave the body (joint) in its document, or -1 when it was not
    /// written.
    int WrittenIndex(b2Body* body) const;
    int WrittenIndex(b2Joint* joint) const;
    /// How many bodies (joints) the last write wrote.
    size_t WrittenBodyCount() const { return m_bodyIndex.size(); }
    size_t WrittenJointCount() const { return m_jointIndex.size(); }

    bool m_numericFloats;
    /// Keeps a document's order. Writing: Box2D's lists are walked from their oldest entry, so
    /// bodies, each body's fixtures and the joints are written in the order they were created
    /// (gear joints still after every other joint) - for a world read by this library, the
    /// order of its document. Reading: a polygon whose document lists its hull in Box2D's
    /// (counter-clockwise) order keeps the document's first vertex as its own first. So a
    /// document that the library wrote, read and written again with this set, is the same
    /// text. Off by default: Box2D's order, newest first, as the format has it.
    bool m_keepOrder = false;
    /// Writes each float that the text has as a JSON number (every float in numeric mode, the
    /// gear ratio in hex mode too) as the shortest decimal that reads back to the same float:
    /// 0.35, where the format's text has 0.34999999403953552. Off by default (17 digits). Only
    /// the text of WorldToString and WorldToFile changes; WorldToValue's tree holds the floats
    /// as ever.
    bool m_shortestFloats = false;
    /// Writes plain JSON: no line comment after a body's "type", every other byte the same.
    /// Off by default (the format's text). Reading always accepts comments.
    bool m_plainJson = false;
    /// Writes a body whose state left the limits (a finite one) with each of those numbers at
    /// its nearest limit and its angle taken by whole turns, instead of leaving it out: the
    /// text reads back with every body. For snapshots that must keep the whole world (undo);
    /// off by default.
    bool m_bodiesAtTheLimits = false;

private:
    friend struct worldjson::SerializerInternals;

    std::map<b2Body*, int> m_bodyIndex;
    std::map<b2Joint*, int> m_jointIndex;
    std::vector<b2Body*> m_readBodies;
    std::vector<b2Joint*> m_readJoints;
    std::map<b2Body*, std::string> m_bodyNames;
    std::map<b2Fixture*, std::string> m_fixtureNames;
    std::map<b2Joint*, std::string> m_jointNames;
    std::set<const b2Body*> m_leftOutBodies;
    std::set<const b2Joint*> m_leftOutJoints;
    MessageHandler m_messageHandler;
    ProgressHandler m_progressHandler;
};

#endif
