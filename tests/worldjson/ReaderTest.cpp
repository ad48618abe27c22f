/*
 * Reads small JSON documents into Box2D worlds and checks what comes out: world flags, bodies,
 * fixtures, joints and the text written on std::cout. Most tests make a serializer of their own,
 * pass the inside of a world object to ReadWorld, which completes it and hands it to ReadText, and
 * then pick objects by their place in ReadBodies and ReadJoints. Those lists hold plain pointers
 * into the world that the returned Read owns, so the Read must stay in scope while they are used,
 * even where the test does not name it again. Most of the encoding tests call the free worldjson
 * functions instead, with no world in between.
 */
#include "Box2DCompat.h"
#include "ReaderSupport.h"
#include "WorldJsonSerializer.h"

#include <gtest/gtest.h>

#include <cmath>

using reader_support::Built;
using reader_support::Read;
using reader_support::ReadText;

namespace
{

/// A document's settings that write no notes, so that a test sees only its own lines.
const std::string k_quiet = R"("autoClearForces": true)";

/// Reads `members` (the inside of the world object, after the quiet settings).
Read ReadWorld(WorldJsonSerializer& serializer, const std::string& members)
{
    // A comma always follows the quiet settings, so `members` should hold at least one member. For
    // example, "subStepping": true becomes {"autoClearForces": true,"subStepping": true}.
    return ReadText(serializer, "{" + k_quiet + "," + members + "}");
}

// Missing world flags read as false, although a new b2World has sleeping, auto clearing, warm
// starting and continuous physics switched on. A reader that left the flags alone when the
// document lacks them would fail here.
TEST(ReaderWorld, EmptyObjectGivesAStillWorldAndTwoNotes)
{
    WorldJsonSerializer serializer(false);
    const Read read = ReadText(serializer, "{}");
    ASSERT_NE(read.world, nullptr);
    EXPECT_EQ(read.world->GetGravity(), b2Vec2(0.0f, 0.0f));
    EXPECT_FALSE(read.world->GetAllowSleeping());
    EXPECT_FALSE(read.world->GetAutoClearForces());
    EXPECT_FALSE(read.world->GetWarmStarting());
    EXPECT_FALSE(read.world->GetContinuousPhysics());
    EXPECT_FALSE(read.world->GetSubStepping());
    EXPECT_EQ(read.world->GetBodyCount(), 0);
    EXPECT_EQ(read.world->GetJointCount(), 0);
    // The second line closes the notes and comes only when there is a note before it: the reads
    // below that expect an empty output would show it otherwise.
    EXPECT_EQ(read.output, "Note: world is not set to auto clear forces.\n"
                           "Recreated behaviour may differ from original.\n");
}

TEST(ReaderWorld, NewWorldFlagsGiveThreeNoteLines)
{
    WorldJsonSerializer serializer(false);
    // The y of gravity is a float written as the hex of its bits: C1200000 has the sign set,
    // exponent 130 - 127 = 3 and fraction 1.25, so it is -1.25 * 8 = -10.
    const Read read = ReadText(serializer, R"({"gravity": {"x": 0, "y": "C1200000"},
        "allowSleep": true, "autoClearForces": true, "warmStarting": true,
        "continuousPhysics": true, "subStepping": false})");
    ASSERT_NE(read.world, nullptr);
    EXPECT_EQ(read.world->GetGravity(), b2Vec2(0.0f, -10.0f));
    EXPECT_TRUE(read.world->GetAllowSleeping());
    // Two flags are noted here, but the closing line is written once for both.
    EXPECT_EQ(read.output, "Note: world is set to use warm starting.\n"
                           "Note: world is set to use continuous physics.\n"
                           "Recreated behaviour may differ from original.\n");
}

TEST(ReaderWorld, SubSteppingAddsItsNote)
{
    WorldJsonSerializer serializer(false);
    // Warm starting and continuous physics are missing, thus off, and the quiet settings silence
    // the note on auto clearing, which leaves sub stepping alone to be noted.
    const Read read = ReadWorld(serializer, R"("subStepping": true)");
    EXPECT_EQ(read.output, "Note: world is set to use sub stepping.\n"
                           "Recreated behaviour may differ from original.\n");
}

// Missing body members do not all read as zero: "awake" becomes false, while permission to sleep,
// the enabled state and a gravity scale of 1 are kept.
TEST(ReaderBodies, MissingFlagsGiveASleepingActiveBodyThatMaySleep)
{
    WorldJsonSerializer serializer(false);
    const Read read = ReadWorld(serializer, R"("body": [{"type": 2}])");
    ASSERT_EQ(serializer.ReadBodies().size(), 1u);
    const b2Body* body = serializer.ReadBodies()[0];
    // The world itself has sleeping switched off here, as "allowSleep" is missing. Since
    // b2World::SetAllowSleeping(false) wakes the bodies that exist when it switches the flag,
    // doing that after the bodies are made would fail this check.
    EXPECT_FALSE(body->IsAwake());
    EXPECT_TRUE(body->IsSleepingAllowed());
    EXPECT_TRUE(body->IsEnabled());
    EXPECT_FALSE(body->IsBullet());
    EXPECT_FALSE(body->IsFixedRotation());
    EXPECT_EQ(body->GetGravityScale(), 1.0f);
    EXPECT_EQ(read.output, "");
}

// The 2 by 2 square of density 5 would by itself give a mass of 20 and a centre at (1, 1). Without
// mass data in the document none of that may remain on the body. A mass of 1 is also what
// b2Body::SetMassData makes of a mass of zero or less.
TEST(ReaderBodies, DynamicBodyWithoutMassDataHasMassOneAndNoInertia)
{
    WorldJsonSerializer serializer(false);
    const Read read = ReadWorld(serializer, R"("body": [{"type": 2, "fixture": [
        {"density": 5, "polygon": {"vertices": {"x": [0, 2, 2, 0], "y": [0, 0, 2, 2]}}}]}])");
    const b2Body* body = serializer.ReadBodies().at(0);
    EXPECT_EQ(body->GetMass(), 1.0f);
    EXPECT_EQ(body->GetInertia(), 0.0f);
    EXPECT_EQ(body->GetLocalCenter(), b2Vec2(0.0f, 0.0f));
    // The fixture still keeps its density, although the body's mass does not follow from it.
    EXPECT_EQ(body->GetFixtureList()->GetDensity(), 5.0f);
}

// Moving the centre of mass of a turning body changes its linear velocity in Box2D by the cross
// product of angular velocity and shift. Here the local centre (0.5, 0.3), turned by 0.7, is a
// shift of about (0.19, 0.55); at 2.3 radians per second that adds about (-1.27, 0.44). Without
// something to offset this, the body would not end with the velocity of the document.
TEST(ReaderBodies, MassDataReplacesTheFixturesMassAndKeepsTheCentreVelocity)
{
    for (const char* awake : {"true", "false"})
    {
        SCOPED_TRACE(awake);
        WorldJsonSerializer serializer(false);
        const Read read = ReadWorld(serializer, std::string(R"("body": [{"type": 2, "awake": )") +
                                                    awake + R"(, "angularVelocity": 2.3,
            "linearVelocity": {"x": 1, "y": 0.1}, "angle": 0.7, "position": {"x": 3.3, "y": 1},
            "massData-mass": 4, "massData-center": {"x": 0.5, "y": 0.3}, "massData-I": 3,
            "fixture": [{"density": 1, "circle": {"radius": 1}}]}])");
        const b2Body* body = serializer.ReadBodies().at(0);
        EXPECT_EQ(body->IsAwake(), std::string(awake) == "true");
        EXPECT_EQ(body->GetMass(), 4.0f);
        EXPECT_EQ(body->GetLocalCenter(), b2Vec2(0.5f, 0.3f));
        // The document's inertia is about the body's origin. Box2D keeps it about the centre, 3 -
        // 4 * (0.25 + 0.09) = 1.64, and GetInertia adds the 1.36 back. The value about the centre
        // has to stay positive, or SetMassData asserts.
        EXPECT_EQ(body->GetInertia(), 3.0f);
        EXPECT_EQ(body->GetAngularVelocity(), 2.3f);
        // A sleeping body cannot be given a velocity without waking it: it is made with one
        // that the move of its centre turns into its own, to within a rounding.
        const float tolerance = body->IsAwake() ? 0.0f : 1e-7f;
        // For the awake body the tolerance is 0, so the velocity has to be the very float of the
        // document.
        EXPECT_NEAR(body->GetLinearVelocity().x, 1.0f, tolerance);
        EXPECT_NEAR(body->GetLinearVelocity().y, 0.1f, tolerance);
    }
}

TEST(ReaderBodies, NamesGoIntoTheRegistry)
{
    WorldJsonSerializer serializer(false);
    const Read read = ReadWorld(serializer, R"("body": [{"name": "car", "fixture": [
        {"name": "hull", "circle": {"radius": 1}}, {"name": "", "circle": {"radius": 1}}]},
        {"type": 2}, {"type": 2}],
        "joint": [{"name": "hinge", "type": "revolute", "bodyA": 1, "bodyB": 2}])");
    EXPECT_EQ(serializer.FindBody("car"), serializer.ReadBodies().at(0));
    // The fixture is checked through its owner, since b2Body puts a new fixture at the head of its
    // list and the head is therefore the last one made, not necessarily the hull.
    EXPECT_EQ(serializer.FindFixture("hull")->GetBody(), serializer.ReadBodies().at(0));
    EXPECT_EQ(serializer.FindJoint("hinge"), serializer.ReadJoints().at(0));
    // Three bodies are read, but the two without a name take no place in the registry.
    EXPECT_EQ(serializer.BodyNameCount(), 1u);
    EXPECT_EQ(serializer.FixtureNameCount(), 1u);
}

TEST(ReaderFixtures, MissingMembersTakeTheDocumentsDefaults)
{
    WorldJsonSerializer serializer(false);
    const Read read =
        ReadWorld(serializer, R"("body": [{"fixture": [{"circle": {"radius": 1}}]}])");
    const b2Fixture* fixture = serializer.ReadBodies().at(0)->GetFixtureList();
    ASSERT_NE(fixture, nullptr);
    // Box2D's own fixture definition would give a friction of 0.2; a missing member reads as 0
    // instead. The filter checked below does keep Box2D's defaults: category 1, all mask bits and
    // group 0.
    EXPECT_EQ(fixture->GetFriction(), 0.0f);
    EXPECT_EQ(fixture->GetRestitution(), 0.0f);
    EXPECT_EQ(fixture->GetDensity(), 0.0f);
    EXPECT_FALSE(fixture->IsSensor());
    EXPECT_EQ(fixture->GetFilterData().categoryBits, 0x0001);
    EXPECT_EQ(fixture->GetFilterData().maskBits, 0xFFFF);
    EXPECT_EQ(fixture->GetFilterData().groupIndex, 0);
}

// The category is the largest unsigned and the group the smallest signed 16-bit value. The mask of
// 0 shows that a given zero is kept and not taken for a missing member, which would read as
// 0xFFFF.
TEST(ReaderFixtures, FilterBitsAreStoredIn16Bits)
{
    WorldJsonSerializer serializer(false);
    const Read read = ReadWorld(serializer, R"("body": [{"fixture": [{"filter-categoryBits": 65535,
        "filter-maskBits": 0, "filter-groupIndex": -32768, "circle": {"radius": 1}}]}])");
    const b2Filter filter = serializer.ReadBodies().at(0)->GetFixtureList()->GetFilterData();
    EXPECT_EQ(filter.categoryBits, 0xFFFF);
    EXPECT_EQ(filter.maskBits, 0);
    EXPECT_EQ(filter.groupIndex, -32768);
}

TEST(ReaderFixtures, CircleWinsOverPolygon)
{
    WorldJsonSerializer serializer(false);
    const Read read = ReadWorld(serializer, R"("body": [{"fixture": [{"circle": {"radius": 2},
        "polygon": {"vertices": {"x": [0, 1, 0], "y": [0, 0, 1]}}}]}])");
    const b2Fixture* fixture = serializer.ReadBodies().at(0)->GetFixtureList();
    ASSERT_NE(fixture, nullptr);
    EXPECT_EQ(fixture->GetType(), b2Shape::e_circle);
    EXPECT_EQ(fixture->GetShape()->m_radius, 2.0f);
    // The polygon beside the circle must not become a second fixture on the body.
    EXPECT_EQ(fixture->GetNext(), nullptr);
}

// A null member counts as one that is not there, so the search goes on to "edge". The second
// fixture object has no shape at all and must add nothing to the body's list, neither before nor
// after the edge.
TEST(ReaderFixtures, NullShapeIsPassedOverForTheNextKind)
{
    WorldJsonSerializer serializer(false);
    const Read read = ReadWorld(serializer, R"("body": [{"fixture": [{"circle": null,
        "edge": {"vertex1": 0, "vertex2": {"x": 1, "y": 0}}}, {"restitution": 1}]}])");
    const b2Fixture* fixture = serializer.ReadBodies().at(0)->GetFixtureList();
    ASSERT_NE(fixture, nullptr);
    EXPECT_EQ(fixture->GetType(), b2Shape::e_edge);
    EXPECT_EQ(fixture->GetNext(), nullptr) << "a fixture without a shape yields none";
}

// One-sided collision needs the flag and both ghost vertices together. The third case sets the
// flag but gives only vertex0, so the edge stays two-sided; the fourth gives both ghosts but
// denies the flag.
TEST(ReaderFixtures, EdgesAreOneSidedOnlyWhenTheDocumentSaysSoAndGivesBothGhosts)
{
    const struct
    {
        const char* members;
        bool oneSided;
    } cases[] = {
        {R"("hasVertex0": true, "vertex0": {"x": -1, "y": 1}, "hasVertex3": true,
            "vertex3": {"x": 3, "y": 1})",
         false}, // a 2.3 document: two-sided, whatever its ghost vertices
        {R"("oneSided": true, "hasVertex0": true, "vertex0": {"x": -1, "y": 1},
            "hasVertex3": true, "vertex3": {"x": 3, "y": 1})",
         true},
        {R"("oneSided": true, "hasVertex0": true, "vertex0": {"x": -1, "y": 1})", false},
        {R"("oneSided": false, "hasVertex0": true, "vertex0": {"x": -1, "y": 1},
            "hasVertex3": true, "vertex3": {"x": 3, "y": 1})",
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.members);
        WorldJsonSerializer serializer(false);
        // The number 0 given for "vertex1" reads as the point (0, 0), as a plain number does
        // wherever a vector is expected.
        const Read read = ReadWorld(serializer, std::string(R"("body": [{"fixture": [{"edge": {
            "vertex1": 0, "vertex2": {"x": 2, "y": 0}, )") +
                                                    c.members + "}}]}]");
        const b2Fixture* fixture = serializer.ReadBodies().at(0)->GetFixtureList();
        ASSERT_NE(fixture, nullptr);
        const b2EdgeShape* edge = static_cast<const b2EdgeShape*>(fixture->GetShape());
        EXPECT_EQ(compat::IsOneSided(*edge), c.oneSided);
        EXPECT_EQ(edge->m_vertex2, b2Vec2(2.0f, 0.0f));
        // The ghost vertices are compared only for the one-sided edge; nothing is asked of them in
        // the other cases.
        if (c.oneSided)
        {
            EXPECT_EQ(edge->m_vertex0, b2Vec2(-1.0f, 1.0f));
            EXPECT_EQ(edge->m_vertex3, b2Vec2(3.0f, 1.0f));
        }
    }
}

TEST(ReaderFixtures, LoopMakesAClosedChain)
{
    WorldJsonSerializer serializer(false);
    const Read read = ReadWorld(serializer, R"("body": [{"fixture": [
        {"loop": {"vertices": {"x": [0, 4, 4, 0], "y": [0, 0, 3, 3]}}}]}])");
    const b2Fixture* fixture = serializer.ReadBodies().at(0)->GetFixtureList();
    ASSERT_NE(fixture, nullptr);
    const b2ChainShape* chain = static_cast<const b2ChainShape*>(fixture->GetShape());
    // A loop stores its first point again at the end: four points make five vertices, and the five
    // vertices make four edges, which are the children counted below.
    ASSERT_EQ(chain->m_count, 5);
    EXPECT_EQ(chain->m_vertices[4], chain->m_vertices[0]);
    EXPECT_EQ(chain->m_vertices[2], b2Vec2(4.0f, 3.0f));
    EXPECT_EQ(chain->GetChildCount(), 4);
}

// Only the previous ghost vertex is in the document. The two ends have to be told apart, so that
// the missing one is not reported as present because its neighbour is.
TEST(ReaderFixtures, ChainKeepsTheGhostVerticesItHas)
{
    WorldJsonSerializer serializer(false);
    const Read read = ReadWorld(serializer, R"("body": [{"fixture": [{"chain": {
        "vertices": {"x": [0, 1, 2], "y": [0, 0, 1]},
        "hasPrevVertex": true, "prevVertex": {"x": -1, "y": 1}}}]}])");
    const b2ChainShape* chain = static_cast<const b2ChainShape*>(
        serializer.ReadBodies().at(0)->GetFixtureList()->GetShape());
    ASSERT_EQ(chain->m_count, 3);
    EXPECT_EQ(chain->m_prevVertex, b2Vec2(-1.0f, 1.0f));
    EXPECT_TRUE(compat::HasPrevVertex(*chain));
    EXPECT_FALSE(compat::HasNextVertex(*chain));
}

TEST(ReaderFixtures, PolygonIsSetFromItsPoints)
{
    WorldJsonSerializer serializer(false);
    // A hex string may stand among plain numbers in a coordinate list: 3F800000 is 1, so the
    // points span a 2 by 1 rectangle with its centroid at (1, 0.5). The order of the vertices is
    // not checked, since building the hull may change where it starts.
    const Read read = ReadWorld(serializer, R"("body": [{"fixture": [
        {"polygon": {"vertices": {"x": [0, 2, 2, 0], "y": [0, 0, "3F800000", 1]}}}]}])");
    const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(
        serializer.ReadBodies().at(0)->GetFixtureList()->GetShape());
    ASSERT_EQ(polygon->m_count, 4);
    EXPECT_EQ(polygon->m_centroid, b2Vec2(1.0f, 0.5f));
}

/// How one float member of the document reads.
struct FloatCase
{
    // Raw JSON text, pasted in behind the key, so a string has to bring its own quotes.
    const char* json;
    float expected;
};

// Besides numbers, a member may be a boolean, a hex string or null. Only the first eight
// characters of a hex string count, so trailing text does no harm. 5000000000 does not fit in 32
// bits and would fail if integers were read through an int; as 9765625 * 512 it is exact in a
// float.
TEST(ReaderEncodings, FloatMembersReadEveryForm)
{
    const FloatCase cases[] = {
        {"2", 2.0f},
        {"-3", -3.0f},
        {"0.5", 0.5f},
        {"true", 1.0f},
        {"false", 0.0f},
        {"\"3F800000\"", 1.0f},
        {"\"C1200000\"", -10.0f},
        {"\"3F800000trailing\"", 1.0f},
        {"5000000000", 5.0e9f},
        {"null", 0.0f},
    };
    for (const FloatCase& c : cases)
    {
        // Through the free reader: a body would refuse the huge angle.
        Json::Value body;
        ASSERT_TRUE(writer_support::ParseText(std::string(R"({"angle": )") + c.json + "}", body));
        EXPECT_EQ(worldjson::GetFloat("angle", body), c.expected) << c.json;
    }
}

// Neither a plain number nor null is an error where a vector belongs. The third body shows that
// components are filled in one by one: x is kept and the missing y is 0.
TEST(ReaderEncodings, AnIntegerVectorIsTheZeroVector)
{
    WorldJsonSerializer serializer(false);
    const Read read =
        ReadWorld(serializer, R"("gravity": 5, "body": [{"position": 5}, {"position": null},
        {"position": {"x": 1}}])");
    EXPECT_EQ(serializer.ReadBodies().at(0)->GetPosition(), b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(serializer.ReadBodies().at(1)->GetPosition(), b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(serializer.ReadBodies().at(2)->GetPosition(), b2Vec2(1.0f, 0.0f));
}

TEST(ReaderEncodings, HexStringsDecodeBitForBit)
{
    const struct
    {
        const char* text;
        uint32_t bits;
    } cases[] = {
        {"3F800000", 0x3F800000u}, {"7F800000", 0x7F800000u}, {"7FC00001", 0x7FC00001u},
        {"80000000", 0x80000000u}, {"00000001", 0x00000001u}, {"DEADBEEF0", 0xDEADBEEFu},
    };
    for (const auto& c : cases)
    {
        // Bits are compared, not floats, because a NaN such as 7FC00001 is unequal to itself and
        // negative zero, 80000000, equals positive zero. The nine characters of DEADBEEF0 show
        // that the ninth is ignored.
        EXPECT_EQ(writer_support::Bits(worldjson::FloatFromHex(c.text)), c.bits) << c.text;
    }
}

TEST(ReaderEncodings, EveryByteInEveryPlaceIsOneDigitOrSpoilsTheFloat)
{
    const std::string base = "3F800000";
    const uint32_t baseBits = 0x3F800000u;
    for (int place = 0; place < 8; ++place)
    {
        // The first character holds the highest four bits: place 0 shifts by 28, place 7 by 0.
        const int shift = 4 * (7 - place);
        for (int byte = 0; byte < 256; ++byte)
        {
            std::string text = base;
            // The loop covers the zero byte and those above 127, which are negative where char is
            // signed, so a digit lookup indexed by a plain char would go wrong here. The text
            // stays eight characters long throughout.
            text[size_t(place)] = char(byte);
            const int digit = byte >= '0' && byte <= '9'   ? byte - '0'
                              : byte >= 'A' && byte <= 'F' ? byte - 'A' + 10
                                                           : -1;
            // A digit replaces just its own four bits: 'A' in place 1 shifts by 24 and turns
            // 3F800000 into 3A800000. One bad byte makes the whole float zero, not only its place.
            // Lower-case letters count as bad.
            const uint32_t expected =
                digit < 0 ? 0u : (baseBits & ~(0xFu << shift)) | (uint32_t(digit) << shift);
            EXPECT_EQ(writer_support::Bits(worldjson::FloatFromHex(text)), expected)
                << "byte " << byte << " at " << place;
        }
    }
}

TEST(ReaderEncodings, TextThatIsNotAHexFloatDecodesToZero)
{
    // Seven digits, lower-case letters and a leading space would all pass through strtoul; here
    // they spoil the text. Comparing the bits also rules out a negative zero.
    for (const char* text : {"", "3F80000", "3f800000", "3F80000G", " 3F80000"})
    {
        EXPECT_EQ(writer_support::Bits(worldjson::FloatFromHex(text)), 0u) << '"' << text << '"';
    }
}

// The default serves for a member that is missing, for one of the wrong kind such as an array, and
// for a parent that is not an object at all. A vector given as a number is the zero vector.
TEST(ReaderEncodings, FreeGettersApplyDefaultsAndNeverThrow)
{
    Json::Value object;
    writer_support::ParseText(R"({"f": "40200000", "i": 7, "bad": [1], "v": 3,
        "list": {"x": [1, "40200000"], "y": [2]}})",
                              object);
    EXPECT_EQ(worldjson::GetFloat("f", object), 2.5f);
    EXPECT_EQ(worldjson::GetFloat("i", object), 7.0f);
    EXPECT_EQ(worldjson::GetFloat("missing", object, 4.0f), 4.0f);
    EXPECT_EQ(worldjson::GetFloat("bad", object, 4.0f), 4.0f);
    EXPECT_EQ(worldjson::GetFloat("x", Json::Value(5), 4.0f), 4.0f);
    EXPECT_EQ(worldjson::GetVector("v", object), b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(worldjson::GetVector("missing", object, -1, b2Vec2(1.0f, 2.0f)), b2Vec2(1.0f, 2.0f));
    // The third argument picks one point from parallel "x" and "y" lists, while -1 above is passed
    // for a plain vector. At index 1, x is 40200000, which is 2.5, and the y list has run out,
    // which gives 0.
    EXPECT_EQ(worldjson::GetVector("list", object, 1), b2Vec2(2.5f, 0.0f));
    EXPECT_EQ(worldjson::GetVector("list", object, 0), b2Vec2(1.0f, 2.0f));
}

// With two bodies the valid indices are 0 and 1, so -1 and 2 fall just outside on either side. An
// unknown type and a missing type fail in the same silent way.
TEST(ReaderJoints, OutOfRangeBodiesYieldNothingAndPrintNothing)
{
    WorldJsonSerializer serializer(false);
    const Read read = ReadWorld(serializer, R"("body": [{"type": 2}, {"type": 2}], "joint": [
        {"type": "weld", "bodyA": -1, "bodyB": 1},
        {"type": "weld", "bodyA": 2, "bodyB": 1},
        {"type": "weld", "bodyA": 0, "bodyB": 1},
        {"type": "spring", "bodyA": 0, "bodyB": 1},
        {"bodyA": 0, "bodyB": 1}])");
    // Each entry that yields no joint leaves a null in the list, so users of ReadJoints have to
    // check before they dereference.
    ASSERT_EQ(serializer.ReadJoints().size(), 5u);
    EXPECT_EQ(serializer.ReadJoints()[0], nullptr);
    EXPECT_EQ(serializer.ReadJoints()[1], nullptr);
    EXPECT_NE(serializer.ReadJoints()[2], nullptr);
    EXPECT_EQ(serializer.ReadJoints()[3], nullptr);
    EXPECT_EQ(serializer.ReadJoints()[4], nullptr);
    EXPECT_EQ(read.world->GetJointCount(), 1);
    EXPECT_EQ(read.output, "");
}

// Box2D needs both joints of a gear to exist before the gear itself, so the gear moves behind the
// revolute joint that follows it in the text. Its indices then count in the order of creation:
// "joint2": 1 means "second", although entry 1 of the text is the gear.
TEST(ReaderJoints, GearJointsAreCreatedLastAndResolveByCreationOrder)
{
    WorldJsonSerializer serializer(false);
    const Read read = ReadWorld(
        serializer, R"("body": [{}, {"type": 2}, {"type": 2, "position": {"x": 2, "y": 0}}],
        "joint": [
        {"type": "revolute", "bodyA": 0, "bodyB": 1, "name": "first"},
        {"type": "gear", "bodyA": 1, "bodyB": 2, "joint1": 0, "joint2": 1, "ratio": 2.5},
        {"type": "revolute", "bodyA": 0, "bodyB": 2, "name": "second"}])");
    const std::vector<b2Joint*>& joints = serializer.ReadJoints();
    ASSERT_EQ(joints.size(), 3u);
    EXPECT_EQ(joints[0]->GetType(), e_revoluteJoint);
    EXPECT_EQ(joints[1]->GetType(), e_revoluteJoint);
    ASSERT_EQ(joints[2]->GetType(), e_gearJoint);
    b2GearJoint* gear = static_cast<b2GearJoint*>(joints[2]);
    EXPECT_EQ(gear->GetJoint1(), serializer.FindJoint("first"));
    EXPECT_EQ(gear->GetJoint2(), serializer.FindJoint("second"));
    EXPECT_EQ(gear->GetRatio(), 2.5f);
}

// The entry without a type keeps index 0 as a null, the prismatic joint is 1, the revolute joint 2
// and the gear, made last, 3. If the null were dropped, "joint1": 1 would name the revolute joint.
TEST(ReaderJoints, AnEntryWithoutAJointStillTakesItsPlace)
{
    WorldJsonSerializer serializer(false);
    const Read read = ReadWorld(serializer, R"("body": [{}, {"type": 2}, {"type": 2}], "joint": [
        {"bodyA": 0, "bodyB": 1},
        {"type": "prismatic", "bodyA": 0, "bodyB": 2, "localAxisA": {"x": 1, "y": 0}},
        {"type": "gear", "bodyA": 2, "bodyB": 1, "joint1": 1, "joint2": 2},
        {"type": "revolute", "bodyA": 0, "bodyB": 1}])");
    ASSERT_EQ(serializer.ReadJoints().size(), 4u);
    EXPECT_EQ(serializer.ReadJoints()[0], nullptr);
    ASSERT_NE(serializer.ReadJoints()[3], nullptr);
    EXPECT_EQ(static_cast<b2GearJoint*>(serializer.ReadJoints()[3])->GetJoint1(),
              serializer.ReadJoints()[1]);
    EXPECT_EQ(static_cast<b2GearJoint*>(serializer.ReadJoints()[3])->GetJoint2(),
              serializer.ReadJoints()[2]);
}

// The older key serves when "localAxisA" is missing or null, and loses when both are given. A
// wheel joint ignores it and gets the zero vector, not the (1, 0) of Box2D's definition.
TEST(ReaderJoints, LocalAxis1IsAFallbackForPrismaticJointsOnly)
{
    WorldJsonSerializer serializer(false);
    const Read read = ReadWorld(serializer, R"("body": [{}, {"type": 2}], "joint": [
        {"type": "prismatic", "bodyA": 0, "bodyB": 1, "localAxis1": {"x": 0, "y": 1}},
        {"type": "prismatic", "bodyA": 0, "bodyB": 1, "localAxisA": null,
         "localAxis1": {"x": 0, "y": 1}},
        {"type": "prismatic", "bodyA": 0, "bodyB": 1, "localAxisA": {"x": 1, "y": 0},
         "localAxis1": {"x": 0, "y": 1}},
        {"type": "wheel", "bodyA": 0, "bodyB": 1, "localAxis1": {"x": 0, "y": 1}}])");
    const std::vector<b2Joint*>& joints = serializer.ReadJoints();
    ASSERT_EQ(joints.size(), 4u);
    EXPECT_EQ(static_cast<b2PrismaticJoint*>(joints[0])->GetLocalAxisA(), b2Vec2(0.0f, 1.0f));
    EXPECT_EQ(static_cast<b2PrismaticJoint*>(joints[1])->GetLocalAxisA(), b2Vec2(0.0f, 1.0f));
    EXPECT_EQ(static_cast<b2PrismaticJoint*>(joints[2])->GetLocalAxisA(), b2Vec2(1.0f, 0.0f));
    EXPECT_EQ(static_cast<b2WheelJoint*>(joints[3])->GetLocalAxisA(), b2Vec2(0.0f, 0.0f));
}

// A new b2MouseJoint grabs its body at the target of its definition. To hold the body at one point
// and pull it to another, the joint has to be made with its target at anchorB and given the real
// target afterwards; otherwise GetAnchorB would answer (4, 3) as well.
TEST(ReaderJoints, MouseJointHoldsBodyBAtAnchorBAndPullsTowardsTarget)
{
    WorldJsonSerializer serializer(false);
    const Read read =
        ReadWorld(serializer, R"("body": [{}, {"type": 2, "position": {"x": 2, "y": 1}}],
        "joint": [{"type": "mouse", "bodyA": 0, "bodyB": 1, "anchorB": {"x": 2.5, "y": 1},
        "target": {"x": 4, "y": 3}, "maxForce": 50, "frequency": 5, "dampingRatio": 0.75}])");
    b2MouseJoint* mouse = static_cast<b2MouseJoint*>(serializer.ReadJoints().at(0));
    ASSERT_EQ(mouse->GetType(), e_mouseJoint);
    EXPECT_EQ(mouse->GetAnchorB(), b2Vec2(2.5f, 1.0f));
    EXPECT_EQ(mouse->GetTarget(), b2Vec2(4.0f, 3.0f));
    EXPECT_EQ(mouse->GetMaxForce(), 50.0f);
    const compat::Spring spring = compat::GetMouseSpring(mouse);
    EXPECT_EQ(spring.frequencyHz, 5.0f);
    EXPECT_EQ(spring.dampingRatio, 0.75f);
}

TEST(ReaderJoints, WeldJointReadsWithReferenceAngleZero)
{
    WorldJsonSerializer serializer(false);
    const Read read = ReadWorld(serializer, R"("body": [{}, {"type": 2}], "joint": [{"type": "weld",
        "bodyA": 0, "bodyB": 1, "refAngle": 0.5, "anchorA": {"x": 1, "y": 2}}])");
    const b2WeldJoint* weld = static_cast<const b2WeldJoint*>(serializer.ReadJoints().at(0));
    // The document's "refAngle" of 0.5 does not reach the joint, whereas its "anchorA" does, as a
    // point local to body A.
    EXPECT_EQ(weld->GetReferenceAngle(), 0.0f);
    EXPECT_EQ(weld->GetLocalAnchorA(), b2Vec2(1.0f, 2.0f));
    EXPECT_EQ(weld->GetStiffness(), 0.0f);
    EXPECT_EQ(weld->GetDamping(), 0.0f);
}

// Box2D's definitions would put the pulley's ground anchors at (-1, 1) and (1, 1), let its bodies
// collide and give the wheel the axis (1, 0). The pulley's ratio is in the text because Box2D
// asserts that it is not zero.
TEST(ReaderJoints, MissingJointMembersAreZeroNotBox2DsDefaults)
{
    WorldJsonSerializer serializer(false);
    const Read read = ReadWorld(serializer, R"("body": [{}, {"type": 2}], "joint": [
        {"type": "pulley", "bodyA": 0, "bodyB": 1, "ratio": 1},
        {"type": "wheel", "bodyA": 0, "bodyB": 1},
        {"type": "distance", "bodyA": 0, "bodyB": 1},
        {"type": "rope", "bodyA": 0, "bodyB": 1, "maxLength": 2}])");
    const std::vector<b2Joint*>& joints = serializer.ReadJoints();
    // Makes sure that no entry is null before the casts below are dereferenced.
    ASSERT_EQ(Built(joints), 4);
    const b2PulleyJoint* pulley = static_cast<const b2PulleyJoint*>(joints[0]);
    EXPECT_EQ(pulley->GetGroundAnchorA(), b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(pulley->GetGroundAnchorB(), b2Vec2(0.0f, 0.0f));
    EXPECT_FALSE(pulley->GetCollideConnected());
    const b2WheelJoint* wheel = static_cast<const b2WheelJoint*>(joints[1]);
    EXPECT_EQ(wheel->GetStiffness(), 0.0f);
    EXPECT_EQ(wheel->GetLocalAxisA(), b2Vec2(0.0f, 0.0f));
    b2DistanceJoint* distance = static_cast<b2DistanceJoint*>(joints[2]);
    EXPECT_EQ(compat::GetDistanceKind(distance), compat::DistanceKind::e_rigid);
    // A "rope" entry becomes a b2DistanceJoint too, and only its kind sets it apart from the rigid
    // one above.
    b2DistanceJoint* rope = static_cast<b2DistanceJoint*>(joints[3]);
    EXPECT_EQ(compat::GetDistanceKind(rope), compat::DistanceKind::e_rope);
    EXPECT_EQ(rope->GetMaxLength(), 2.0f);
    EXPECT_EQ(rope->GetLocalAnchorA(), b2Vec2(0.0f, 0.0f));
}

// A spring's stiffness is computed from the masses of its bodies, so the mass data has to be in
// place before the joints are made.
TEST(ReaderJoints, SpringsSeeTheFinalMasses)
{
    WorldJsonSerializer serializer(false);
    const Read read = ReadWorld(serializer, R"("body": [{}, {"type": 2, "massData-mass": 3,
        "fixture": [{"density": 1, "circle": {"radius": 1}}]}], "joint": [
        {"type": "wheel", "bodyA": 0, "bodyB": 1, "localAxisA": {"x": 0, "y": 1},
         "springFrequency": 4, "springDampingRatio": 0.5},
        {"type": "distance", "bodyA": 0, "bodyB": 1, "length": 1, "frequency": 2,
         "dampingRatio": 0.25}])");
    b2WheelJoint* wheel = static_cast<b2WheelJoint*>(serializer.ReadJoints().at(0));
    const compat::Spring spring = compat::GetWheelSpring(wheel);
    EXPECT_EQ(spring.frequencyHz, 4.0f);
    EXPECT_EQ(spring.dampingRatio, 0.5f);
    const float omega = 2.0f * b2_pi * 4.0f;
    // Against a static body the stiffness is mass * omega^2, about 3 * 631.7 = 1895. The circle's
    // own mass, pi, would give about 1984, nearly 5 percent more and far outside the tolerance of
    // 0.1 percent.
    EXPECT_NEAR(wheel->GetStiffness(), 3.0f * omega * omega, 1e-3f * 3.0f * omega * omega);
    const compat::Spring soft =
        compat::GetDistanceSpring(static_cast<b2DistanceJoint*>(serializer.ReadJoints().at(1)));
    EXPECT_EQ(soft.frequencyHz, 2.0f);
    EXPECT_EQ(soft.dampingRatio, 0.25f);
}

// One serializer serves both reads, and its lists then describe the second world alone.
TEST(ReaderRepeat, TwoReadsGiveIndependentWorlds)
{
    const std::string text = R"({"body": [{}, {"type": 2}, {"type": 2}], "joint": [
        {"type": "revolute", "bodyA": 0, "bodyB": 1},
        {"type": "revolute", "bodyA": 0, "bodyB": 2},
        {"type": "gear", "bodyA": 1, "bodyB": 2, "joint1": 0, "joint2": 1}]})";
    WorldJsonSerializer serializer(false);
    Read first = ReadText(serializer, text);
    const Read second = ReadText(serializer, text);
    ASSERT_NE(first.world, nullptr);
    ASSERT_NE(second.world, nullptr);
    ASSERT_EQ(serializer.ReadJoints().size(), 3u);
    b2GearJoint* gear = static_cast<b2GearJoint*>(serializer.ReadJoints()[2]);
    EXPECT_EQ(gear->GetJoint1(), serializer.ReadJoints()[0]);
    // b2World puts each new joint at the head of its list, so finding the gear there shows that it
    // was made last and belongs to the second world.
    EXPECT_EQ(second.world->GetJointList(), gear);
    // The first world goes before the second one steps, so that a pointer from one into the other
    // would dangle during the step.
    first.world.reset();
    second.world->Step(1.0f / 60.0f, 8, 3);
    EXPECT_EQ(second.world->GetBodyCount(), 3);
}

} // namespace
