// Documents that Box2D would abort on, or that jsoncpp would throw on, if the reader passed them
// through: one sound document with one hostile entry dropped in, case by case. The reader's
// tests check each one's messages; the testbed's tests run each one as a world file.

#ifndef HOSTILE_DOCUMENTS_H
#define HOSTILE_DOCUMENTS_H

#include <string>

namespace hostile
{

/// One hostile entry dropped into a document that is otherwise sound: the fixture becomes the
/// second fixture of body 0 ("a"), the body becomes body 2, the joint becomes joint 1. Empty
/// parts keep a harmless default. The counts say what must still be built: bodies of 3,
/// fixtures on "a" of 2, joints of 2.
struct HostileCase
{
    // Says what is wrong with the entry or, where the reader accepts it, what becomes of it: the
    // mass data of a static body "is ignored" and gives no message.
    const char* title;
    // JSON text of one array element, pasted in as it stands, so it must parse by itself; the
    // hostility lies in the values, not the syntax. It need not be an object: R"("circle")" keeps
    // its quotes and is a JSON string. Distances matter in the shape cases. The polygon points (0,
    // 0), (1, 1) and (0.001, 0) count as 2 distinct points, because the last lies too close to the
    // first, and the chain points at x 1 and 1.001 are refused for the same reason.
    const char* fixture;
    // Also one JSON element, such as 5 for a body that is a number. The inertia cases turn on what
    // is left about the centre of mass, I - m * |c|^2. Mass 1 at (1, 0) with I 0.5 leaves -0.5,
    // and mass 2 at (0.5, 0) leaves 0.5 - 2 * 0.25 = 0; both are refused. Mass -1 would leave 1.5,
    // so the sign of the mass needs a check of its own.
    const char* body;
    // Body indices count from 0 in document order: 0 is "a", 1 is "b" and 2 is this case's body.
    // Joint 0 is "goodJoint", the only joint read before this one, so a gear here can name just
    // that one. Naming joint 1 means naming itself, and joint 5 does not exist.
    const char* joint;
    // The messages expected for the whole document, in order, one per line with its newline. Empty
    // means the entry is accepted silently. One entry can give two lines: a chain whose x is the
    // number 5 is first reported as not an array, then as having 0 points. The places named, such
    // as "body 0 fixture 1", follow from where Document() puts the parts, so moving an entry there
    // changes these texts.
    const char* output;
    // 3 where the hostile body is built, 2 where it is skipped. A member that is merely read as
    // missing does not cost the body: an angle given as an object still leaves 3, while an
    // infinite angle leaves 2.
    int bodies;
    // 1 where the hostile fixture is lost, which the message does not always say. {"circle": 5} is
    // only reported as read as missing, yet no shape remains to build, so the count is 1. With a
    // good polygon beside the bad circle it is 2. Fixtures on the hostile body are not counted
    // here.
    int fixtures;
    // 1 where the hostile joint is lost. An index of the wrong kind is read as missing and the
    // joint is still built, giving 2, but a type of the wrong kind leaves nothing to build and
    // gives 1 without a "skipped" message. A skipped body takes the joints that name it along, as
    // in the case that joins body 1 to a body 2 of type 9.
    int joints;
};

// Has a shape and no unusual values, so cases about bodies or joints still count 2 fixtures on "a"
// and get no message from it.
inline const char* const k_defaultFixture = R"({"circle": {"radius": 0.25}})";
// Placed at x 6 because "a" sits at the origin and "b" at x 3. The bodies stay apart, with circles
// of radius 0.5 at most on "a".
inline const char* const k_defaultBody = R"({"type": 2, "position": {"x": 6, "y": 0}})";
// Joins bodies 1 and 0 and leaves out body 2 on purpose of the counts: when a case's body is
// skipped, this joint is still built and the case expects 2 joints. Naming body 2 here would add a
// message and lose a joint in those cases.
inline const char* const k_defaultJoint = R"({"type": "revolute", "bodyA": 1, "bodyB": 0})";

// Returns the complete JSON text for one case. Only the parts the case gives differ from the sound
// document, so a message or a missing object can be put down to the hostile entry.
inline std::string Document(const HostileCase& c)
{
    // Looks at the first character, so a part left out must be "" and not a null pointer.
    const auto part = [](const char* given, const char* fallback)
    { return std::string(given[0] != '\0' ? given : fallback); };
    // The good fixture, the two good bodies and the good joint come first and the case's part last
    // in its array. That fixes the indices the messages name, and shows that the good entries
    // before a bad one survive it. A comma precedes each part, so an empty part would leave the
    // array ending in a comma; this is why the defaults are needed. With a body of 5 the array
    // reads "a", "b", 5, and element 2 is reported as not an object.
    return std::string(R"({"autoClearForces": true, "body": [
        {"name": "a", "type": 2, "fixture": [{"name": "goodFixture", "circle": {"radius": 0.5}}, )") +
           part(c.fixture, k_defaultFixture) + R"(]},
        {"name": "b", "type": 2, "position": {"x": 3, "y": 0}}, )" +
           part(c.body, k_defaultBody) + R"(], "joint": [
        {"name": "goodJoint", "type": "revolute", "bodyA": 0, "bodyB": 1}, )" +
           part(c.joint, k_defaultJoint) + "]}";
}

// Values follow the field order: title, fixture, body, joint, output, then the three counts. Two
// outcomes recur. A member of the wrong JSON kind is read as missing and the entry goes on, while
// a value of the right kind but outside its limits skips the entry. So 99999999999 as a body type
// is read as missing, being no 32-bit integer, but as an angle it is a number out of range and
// skips the body. Strings of 8 uppercase hexadecimal digits are float bits, which lets a case hold
// a NaN ("7FC00000") or an infinity ("7F800000") that a JSON number cannot express.
inline const HostileCase k_cases[] = {
    // Members of the wrong JSON kind read as missing.
    {"object as a float", "", R"({"angle": {}})", "",
     "body 2: \"angle\" is not a number, read as missing\n", 3, 2, 2},
    {"array as a vector", "", R"({"position": [1, 2]})", "",
     "body 2: \"position\" is not a vector, read as missing\n", 3, 2, 2},
    {"real number as a vector", "", R"({"linearVelocity": 2.5})", "",
     "body 2: \"linearVelocity\" is not a vector, read as missing\n", 3, 2, 2},
    {"array inside a vector", "", R"({"linearVelocity": {"x": [1], "y": 2}})", "",
     "body 2: \"linearVelocity.x\" is not a number, read as missing\n", 3, 2, 2},
    {"string as a bool", "", R"({"awake": "yes"})", "",
     "body 2: \"awake\" is not a bool, read as missing\n", 3, 2, 2},
    {"string as an int", "", R"({"type": "dynamic"})", "",
     "body 2: \"type\" is not an integer, read as missing\n", 3, 2, 2},
    {"number as a string", "", R"({"name": 5})", "",
     "body 2: \"name\" is not a string, read as missing\n", 3, 2, 2},
    {"object as an array", "", R"({"fixture": {"circle": {"radius": 1}}})", "",
     "body 2: \"fixture\" is not an array, read as missing\n", 3, 2, 2},
    {"string that is not hex", R"({"density": "12", "circle": {"radius": 1}})", "", "",
     "body 0 fixture 1: \"density\" is not 8 uppercase hexadecimal digits, read as missing\n", 3, 2,
     2},
    {"lowercase hex", R"({"friction": "3f800000", "circle": {"radius": 1}})", "", "",
     "body 0 fixture 1: \"friction\" is not 8 uppercase hexadecimal digits, read as missing\n", 3,
     2, 2},
    {"number as a shape", R"({"circle": 5})", "", "",
     "body 0 fixture 1: \"circle\" is not an object, read as missing\n", 3, 1, 2},
    {"number as a shape before a good one",
     R"({"circle": 5, "polygon": {"vertices": {"x": [0, 1, 0], "y": [0, 0, 1]}}})", "", "",
     "body 0 fixture 1: \"circle\" is not an object, read as missing\n", 3, 2, 2},
    {"number as a vertex list", R"({"chain": {"vertices": {"x": 5}}})", "", "",
     "body 0 fixture 1: \"chain.vertices.x\" is not an array, read as missing\n"
     "body 0 fixture 1: chain has 0 points, fixture skipped\n",
     3, 1, 2},
    {"object as a vertex", R"({"polygon": {"vertices": {"x": [0, 1, {}], "y": [0, 0, 1]}}})", "",
     "", "body 0 fixture 1: \"polygon.vertices.x[2]\" is not a number, read as missing\n", 3, 2, 2},
    {"string as an index", "", "", R"({"type": "revolute", "bodyA": "1", "bodyB": 2})",
     "joint 1: \"bodyA\" is not an integer, read as missing\n", 3, 2, 2},
    {"number as a joint type", "", "", R"({"type": 7, "bodyA": 1, "bodyB": 2})",
     "joint 1: \"type\" is not a string, read as missing\n", 3, 2, 1},
    {"number as a body", "", "5", "", "body 2: not an object, body skipped\n", 2, 2, 2},
    {"string as a fixture", R"("circle")", "", "",
     "body 0 fixture 1: not an object, fixture skipped\n", 3, 1, 2},
    {"array as a joint", "", "", "[1]", "joint 1: not an object, joint skipped\n", 3, 2, 1},
    // Integers outside the 32-bit range.
    {"huge integer type", "", R"({"type": 99999999999})", "",
     "body 2: \"type\" is not a 32-bit integer, read as missing\n", 3, 2, 2},
    {"huge real index", "", "", R"({"type": "revolute", "bodyA": 1e300, "bodyB": 2})",
     "joint 1: \"bodyA\" is not a 32-bit integer, read as missing\n", 3, 2, 2},
    {"huge unsigned filter bits",
     R"({"filter-maskBits": 18446744073709551615, "circle": {"radius": 1}})", "", "",
     "body 0 fixture 1: \"filter-maskBits\" is not a 32-bit integer, read as missing\n", 3, 2, 2},
    {"huge integer as a float", "", R"({"angle": 99999999999, "type": 2})", "",
     "body 2: \"angle\" 1e+11 is outside -100000 to 100000, body skipped\n", 2, 2, 2},
    // Bodies that Box2D asserts on.
    {"type out of range", "", R"({"type": 3})", "",
     "body 2: \"type\" 3 is not 0, 1 or 2, body skipped\n", 2, 2, 2},
    {"negative type", "", R"({"type": -1})", "",
     "body 2: \"type\" -1 is not 0, 1 or 2, body skipped\n", 2, 2, 2},
    {"NaN position", "", R"({"position": {"x": "7FC00000", "y": 0}})", "",
     "body 2: \"position\" is not finite, body skipped\n", 2, 2, 2},
    {"infinite angle", "", R"({"angle": "7F800000"})", "",
     "body 2: \"angle\" is not finite, body skipped\n", 2, 2, 2},
    {"infinite velocity", "", R"({"linearVelocity": {"x": 0, "y": "FF800000"}})", "",
     "body 2: \"linearVelocity\" is not finite, body skipped\n", 2, 2, 2},
    {"NaN angular velocity", "", R"({"angularVelocity": "FFFFFFFF"})", "",
     "body 2: \"angularVelocity\" is not finite, body skipped\n", 2, 2, 2},
    {"negative linear damping", "", R"({"linearDamping": -1})", "",
     "body 2: \"linearDamping\" is negative, body skipped\n", 2, 2, 2},
    {"NaN angular damping", "", R"({"angularDamping": "7FC00000"})", "",
     "body 2: \"angularDamping\" is not finite, body skipped\n", 2, 2, 2},
    {"inertia below the centre's share", "",
     R"({"type": 2, "massData-mass": 1, "massData-center": {"x": 1, "y": 0}, "massData-I": 0.5})",
     "",
     "body 2: \"massData-I\" leaves no rotational inertia about the centre of mass, body "
     "skipped\n",
     2, 2, 2},
    {"inertia with a negative mass", "",
     R"({"type": 2, "massData-mass": -1, "massData-center": {"x": 1, "y": 0}, "massData-I": 0.5})",
     "", "body 2: \"massData-mass\" is negative, body skipped\n", 2, 2, 2},
    {"inertia about the centre used up by the mass", "",
     R"({"type": 2, "massData-mass": 2, "massData-center": {"x": 0.5, "y": 0}, "massData-I": 0.5})",
     "",
     "body 2: \"massData-I\" leaves no rotational inertia about the centre of mass, body "
     "skipped\n",
     2, 2, 2},
    {"NaN mass", "", R"({"type": 2, "massData-mass": "7FC00000", "massData-I": 1})", "",
     "body 2: \"massData-mass\" is not finite, body skipped\n", 2, 2, 2},
    {"mass data of a static body is ignored", "",
     R"({"massData-mass": "7FC00000", "massData-center": {"x": 1, "y": 0}, "massData-I": 0.5})", "",
     "", 3, 2, 2},
    {"inertia on a fixed rotation body is ignored", "",
     R"({"type": 2, "fixedRotation": true, "massData-center": {"x": 1, "y": 0}, "massData-I": 0.5})",
     "", "", 3, 2, 2},
    // Fixtures and shapes that Box2D asserts on.
    {"negative density", R"({"density": -1, "circle": {"radius": 1}})", "", "",
     "body 0 fixture 1: \"density\" is negative, fixture skipped\n", 3, 1, 2},
    {"infinite density", R"({"density": "7F800000", "circle": {"radius": 1}})", "", "",
     "body 0 fixture 1: \"density\" is not finite, fixture skipped\n", 3, 1, 2},
    {"huge circle with density", R"({"density": 1, "circle": {"radius": 1e30}})", "", "",
     "body 0 fixture 1: \"radius\" 1e+30 is outside 0 to 2048, fixture skipped\n", 3, 1, 2},
    {"negative radius", R"({"circle": {"radius": -1}})", "", "",
     "body 0 fixture 1: \"radius\" is negative, fixture skipped\n", 3, 1, 2},
    {"NaN radius", R"({"circle": {"radius": "7FC00000"}})", "", "",
     "body 0 fixture 1: \"radius\" is not finite, fixture skipped\n", 3, 1, 2},
    {"infinite circle centre", R"({"circle": {"radius": 1, "center": {"x": "7F800000"}}})", "", "",
     "body 0 fixture 1: \"center\" is not finite, fixture skipped\n", 3, 1, 2},
    {"NaN edge vertex", R"({"edge": {"vertex1": {"x": "7FC00000", "y": 0}, "vertex2": 0}})", "", "",
     "body 0 fixture 1: \"vertex1\" is not finite, fixture skipped\n", 3, 1, 2},
    {"polygon of 2 points", R"({"polygon": {"vertices": {"x": [0, 1], "y": [0, 1]}}})", "", "",
     "body 0 fixture 1: polygon has 2 points, not 3 to 8, fixture skipped\n", 3, 1, 2},
    {"polygon of 9 points",
     R"({"polygon": {"vertices": {"x": [0, 1, 2, 3, 4, 5, 6, 7, 8], "y": [0, 1, 4, 9, 16, 25, 36, 49, 64]}}})",
     "", "", "body 0 fixture 1: polygon has 9 points, not 3 to 8, fixture skipped\n", 3, 1, 2},
    {"polygon of 2 distinct points",
     R"({"polygon": {"vertices": {"x": [0, 1, 0.001], "y": [0, 1, 0]}}})", "", "",
     "body 0 fixture 1: polygon has 2 distinct points, fixture skipped\n", 3, 1, 2},
    {"collinear polygon", R"({"polygon": {"vertices": {"x": [0, 1, 2], "y": [0, 1, 2]}}})", "", "",
     "body 0 fixture 1: polygon has no area, fixture skipped\n", 3, 1, 2},
    {"sliver polygon", R"({"polygon": {"vertices": {"x": [0, 1, 2], "y": [0, 0.0000001, 0]}}})", "",
     "", "body 0 fixture 1: polygon has no area, fixture skipped\n", 3, 1, 2},
    {"NaN polygon point", R"({"polygon": {"vertices": {"x": [0, 1, "7FC00000"], "y": [0, 0, 1]}}})",
     "", "", "body 0 fixture 1: polygon point 2 is not finite, fixture skipped\n", 3, 1, 2},
    {"far thin polygon with density",
     R"({"density": 1, "polygon": {"vertices": {"x": [2000, 2001, 2000], "y": [2000, 2000, 2000.01]}}})",
     "", "", "", 3, 2, 2},
    {"chain of 1 point", R"({"chain": {"vertices": {"x": [0], "y": [0]}}})", "", "",
     "body 0 fixture 1: chain has 1 point, fixture skipped\n", 3, 1, 2},
    {"chain with repeated points",
     R"({"chain": {"vertices": {"x": [0, 1, 1.001, 2], "y": [0, 0, 0, 0]}}})", "", "",
     "body 0 fixture 1: chain points 1 and 2 are too close, fixture skipped\n", 3, 1, 2},
    {"chain with an infinite point",
     R"({"chain": {"vertices": {"x": [0, "7F800000"], "y": [0, 0]}}})", "", "",
     "body 0 fixture 1: chain point 1 is not finite, fixture skipped\n", 3, 1, 2},
    {"chain with a NaN ghost vertex",
     R"({"chain": {"vertices": {"x": [0, 1], "y": [0, 0]}, "hasNextVertex": true, "nextVertex": {"x": "7FC00000", "y": 0}}})",
     "", "", "body 0 fixture 1: \"nextVertex\" is not finite, fixture skipped\n", 3, 1, 2},
    {"loop of 2 points", R"({"loop": {"vertices": {"x": [0, 1], "y": [0, 0]}}})", "", "",
     "body 0 fixture 1: loop has 2 points, fixture skipped\n", 3, 1, 2},
    {"loop closing on its first point",
     R"({"loop": {"vertices": {"x": [0, 1, 1, 0], "y": [0, 0, 1, 0]}}})", "", "",
     "body 0 fixture 1: loop points 3 and 0 are too close, fixture skipped\n", 3, 1, 2},
    // Joints that Box2D asserts on.
    {"joint on one body", "", "", R"({"type": "weld", "bodyA": 2, "bodyB": 2})",
     "joint 1: \"bodyA\" and \"bodyB\" are the same body, joint skipped\n", 3, 2, 1},
    {"joint on a skipped body", "", R"({"type": 9})",
     R"({"type": "revolute", "bodyA": 1, "bodyB": 2})",
     "body 2: \"type\" 9 is not 0, 1 or 2, body skipped\n"
     "joint 1: body 2 was skipped, joint skipped\n",
     2, 2, 1},
    {"prismatic limits the wrong way round", "", "",
     R"({"type": "prismatic", "bodyA": 1, "bodyB": 2, "lowerLimit": 1, "upperLimit": -1})",
     "joint 1: \"lowerLimit\" is not at most \"upperLimit\", joint skipped\n", 3, 2, 1},
    {"prismatic NaN limit", "", "",
     R"({"type": "prismatic", "bodyA": 1, "bodyB": 2, "upperLimit": "7FC00000"})",
     "joint 1: \"lowerLimit\" is not at most \"upperLimit\", joint skipped\n", 3, 2, 1},
    {"pulley ratio 0", "", "", R"({"type": "pulley", "bodyA": 1, "bodyB": 2, "ratio": 0})",
     "joint 1: \"ratio\" is 0, joint skipped\n", 3, 2, 1},
    {"pulley without ratio", "", "", R"({"type": "pulley", "bodyA": 1, "bodyB": 2})",
     "joint 1: \"ratio\" is 0, joint skipped\n", 3, 2, 1},
    {"gear on a joint not read", "", "",
     R"({"type": "gear", "bodyA": 1, "bodyB": 2, "joint1": 0, "joint2": 5})",
     "joint 1: \"joint2\" 5 names no joint read before, joint skipped\n", 3, 2, 1},
    {"gear on a negative index", "", "",
     R"({"type": "gear", "bodyA": 1, "bodyB": 2, "joint1": -1, "joint2": 0})",
     "joint 1: \"joint1\" -1 names no joint read before, joint skipped\n", 3, 2, 1},
    {"gear on itself", "", "", R"({"type": "gear", "bodyA": 1, "bodyB": 2, "joint1": 1})",
     "joint 1: \"joint1\" 1 names no joint read before, joint skipped\n", 3, 2, 1},
    {"gear on one joint twice", "", "",
     R"({"type": "gear", "bodyA": 1, "bodyB": 2, "joint1": 0, "joint2": 0})",
     "joint 1: \"joint1\" and \"joint2\" move the same body, joint skipped\n", 3, 2, 1},
    // Entries that Box2D builds but cannot step.
    {"zero-length edge", R"({"edge": {}})", "", "",
     "body 0 fixture 1: edge vertices are too close, fixture skipped\n", 3, 1, 2},
    {"NaN friction", R"({"friction": "7FC00000", "circle": {"radius": 1}})", "", "",
     "body 0 fixture 1: \"friction\" is not finite, fixture skipped\n", 3, 1, 2},
    {"negative friction", R"({"friction": -0.5, "circle": {"radius": 1}})", "", "",
     "body 0 fixture 1: \"friction\" is negative, fixture skipped\n", 3, 1, 2},
    {"infinite restitution", R"({"restitution": "7F800000", "circle": {"radius": 1}})", "", "",
     "body 0 fixture 1: \"restitution\" is not finite, fixture skipped\n", 3, 1, 2},
    {"far polygon vertex", R"({"polygon": {"vertices": {"x": [0, 1e29, 0], "y": [0, 0, 1]}}})", "",
     "", "body 0 fixture 1: polygon point 1 1e+29 is outside -2048 to 2048, fixture skipped\n",
     3, 1, 2},
    {"far one-sided edge ghost",
     R"({"edge": {"vertex2": {"x": 1, "y": 0}, "oneSided": true, "hasVertex0": true,
         "vertex0": {"x": -1e6, "y": 0}, "hasVertex3": true, "vertex3": 0}})",
     "", "", "body 0 fixture 1: \"vertex0\" -1e+06 is outside -2048 to 2048, fixture skipped\n",
     3, 1, 2},
    {"huge speed", "", R"({"type": 2, "linearVelocity": {"x": 0, "y": -3e20}})", "",
     "body 2: \"linearVelocity\" -3e+20 is outside -10000 to 10000, body skipped\n", 2, 2, 2},
    {"huge mass", "", R"({"type": 2, "massData-mass": 1e30})", "",
     "body 2: \"massData-mass\" 1e+30 is outside 0 to 1e+09, body skipped\n", 2, 2, 2},
    {"huge gravity scale", "", R"({"type": 2, "gravityScale": -1e20})", "",
     "body 2: \"gravityScale\" -1e+20 is outside -1000 to 1000, body skipped\n", 2, 2, 2},
    {"far anchor", "", "",
     R"({"type": "weld", "bodyA": 1, "bodyB": 2, "anchorB": {"x": 0, "y": 1e10}})",
     "joint 1: \"anchorB\" 1e+10 is outside -2048 to 2048, joint skipped\n", 3, 2, 1},
    {"huge motor torque", "", "",
     R"({"type": "revolute", "bodyA": 1, "bodyB": 2, "maxMotorTorque": 1e30})",
     "joint 1: \"maxMotorTorque\" 1e+30 is outside 0 to 1e+15, joint skipped\n", 3, 2, 1},
    {"negative spring damping", "", "",
     R"({"type": "distance", "bodyA": 1, "bodyB": 2, "length": 1, "frequency": 2, "dampingRatio": -1})",
     "joint 1: \"dampingRatio\" is negative, joint skipped\n", 3, 2, 1},
    {"negative rope length", "", "", R"({"type": "rope", "bodyA": 1, "bodyB": 2, "maxLength": -1})",
     "joint 1: \"maxLength\" is negative, joint skipped\n", 3, 2, 1},
};

} // namespace hostile

#endif
