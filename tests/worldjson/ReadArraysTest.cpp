// The reader takes the "body", "fixture" and "joint" arrays from position 0 up to their first
// missing or null element, whether the document was parsed or built in memory with gaps.

#include "ReaderSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

// One dynamic body with a square of side 2 as its only fixture. The tests use it both as text to
// splice into a document and as input to a parser.
const char k_box[] = R"({"type": 2, "fixture": [{"density": 1, "polygon": {"vertices":
    {"x": [-1, 1, 1, -1], "y": [-1, -1, 1, 1]}}}]})";

struct ArrayCase
{
    const char* name;
    std::string document;
    int bodies;
    // Compared only when bodies is above 0, so the 0 in the leading null row is never checked.
    int fixturesOfFirst;
    int joints;
};

TEST(ReaderArrays, EndAtTheFirstNullElement)
{
    const std::string box = k_box;
    const std::string weld = R"({"type": "weld", "bodyA": 0, "bodyB": 1})";
    const std::string twoFixtures =
        R"({"type": 2, "fixture": [{"circle": {"radius": 1}}, null, {"circle": {"radius": 2}}]})";
    // Where a null stands between elements, a valid element follows it. A reader that skipped
    // nulls instead of stopping would give 2 bodies in the null body row, not 1, and 2 fixtures or
    // joints in the rows for those.
    const ArrayCase cases[] = {
        {"all bodies", "{\"body\": [" + box + ", " + box + "]}", 2, 1, 0},
        {"null body", "{\"body\": [" + box + ", null, " + box + "]}", 1, 1, 0},
        {"leading null", "{\"body\": [null, " + box + "]}", 0, 0, 0},
        {"null fixture", "{\"body\": [" + twoFixtures + "]}", 1, 1, 0},
        {"null joint",
         "{\"body\": [" + box + ", " + box + "], \"joint\": [" + weld + ", null, " + weld + "]}", 2,
         1, 1},
    };
    for (const ArrayCase& c : cases)
    {
        WorldJsonSerializer serializer(false);
        const reader_support::Read read = reader_support::ReadText(serializer, c.document);
        ASSERT_NE(read.world, nullptr) << c.name;
        EXPECT_EQ(read.world->GetBodyCount(), c.bodies) << c.name;
        EXPECT_EQ(read.world->GetJointCount(), c.joints) << c.name;
        // With no bodies GetBodyList returns null, and the walk below would dereference it.
        if (c.bodies > 0)
        {
            // Box2D lists the body created first last.
            b2Body* first = read.world->GetBodyList();
            // With two boxes the list runs second, first, so the body whose next pointer is null
            // is the document's element 0.
            while (first->GetNext() != nullptr)
            {
                first = first->GetNext();
            }
            EXPECT_EQ(reader_support::FixtureCount(first), c.fixturesOfFirst) << c.name;
        }
    }
}

TEST(ReaderArrays, GapInAnArrayBuiltInMemoryEndsIt)
{
    Json::Reader reader;
    Json::Value box;
    ASSERT_TRUE(reader.parse(k_box, box));
    Json::Value document;
    // The index is written 0u because a plain 0 could also be taken as a null pointer to a key,
    // which makes the call ambiguous.
    document["body"][0u] = box;
    document["body"][2u] = box; // position 1 was never set
    // jsoncpp counts an array's size as its highest index plus one, so two stored elements at 0
    // and 2 give 3. This confirms that the gap exists before the reader is tried on it.
    ASSERT_EQ(document["body"].size(), 3u);
    WorldJsonSerializer serializer(false);
    writer_support::CoutCapture quiet;
    const std::unique_ptr<b2World> world(serializer.ValueToWorld(document));
    // The box at position 2 lies beyond the gap and is not read, although the array's size covers
    // it.
    EXPECT_EQ(world->GetBodyCount(), 1);
}

} // namespace

namespace
{

/// The vertices of the polygon of the first fixture of the only body.
std::vector<b2Vec2> PolygonOf(const b2World& world)
{
    const b2Shape* shape = world.GetBodyList()->GetFixtureList()->GetShape();
    // The cast is unchecked: the caller must have made sure that there is a body with a fixture
    // and that its shape is a polygon.
    const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(shape);
    // The vertices are copied out, so the result stays valid after the world is destroyed.
    return std::vector<b2Vec2>(polygon->m_vertices, polygon->m_vertices + polygon->m_count);
}

/// A body of one polygon fixture whose vertex list is built in memory from the elements given
/// (by index; an index not given is a gap).
Json::Value PolygonDocument(const std::vector<std::pair<Json::ArrayIndex, float>>& xs,
                            const std::vector<std::pair<Json::ArrayIndex, float>>& ys)
{
    Json::Value document;
    document["body"][0u]["type"] = 2;
    // A reference into the document, so the loops below fill the document itself. Indexes 0, 2 and
    // 3 make a list of size 4 whose element 1 was never set.
    Json::Value& list = document["body"][0u]["fixture"][0u]["polygon"]["vertices"];
    for (const auto& x : xs)
    {
        list["x"][x.first] = x.second;
    }
    for (const auto& y : ys)
    {
        list["y"][y.first] = y.second;
    }
    return document;
}

TEST(ReaderArrays, VertexListsBuiltInMemoryWithGapsReadTheMissingElementsAsZero)
{
    // The square (-1, 0), (0, -1), (1, 1), (-1, 1), its zeros left out as gaps: in x (whose
    // length is the point count), and in y, which also runs on past the points.
    const struct
    {
        const char* name;
        Json::Value document;
        // The exact messages expected, leaving out notes and warnings, which the handler drops.
        std::vector<std::string> messages;
    } cases[] = {
        {"gap in x",
         PolygonDocument({{0, -1.0f}, {2, 1.0f}, {3, -1.0f}},
                         {{0, 0.0f}, {1, -1.0f}, {2, 1.0f}, {3, 1.0f}}),
         {}},
        {"gap in y",
         PolygonDocument({{0, -1.0f}, {1, 0.0f}, {2, 1.0f}, {3, -1.0f}},
                         {{1, -1.0f}, {2, 1.0f}, {3, 1.0f}, {4, 7.0f}}),
         {"body 0 fixture 0: \"polygon.vertices.y\" has 1 element more than "
          "\"polygon.vertices.x\", not read"}},
    };
    // Set builds the convex hull and may reorder the points: these come out starting at (1, 1),
    // the rightmost one. The read polygon is therefore compared with another shape built by Set,
    // not with the points as listed.
    b2PolygonShape expected;
    const b2Vec2 points[] = {b2Vec2(-1.0f, 0.0f), b2Vec2(0.0f, -1.0f), b2Vec2(1.0f, 1.0f),
                             b2Vec2(-1.0f, 1.0f)};
    expected.Set(points, 4);
    for (const auto& c : cases)
    {
        WorldJsonSerializer serializer(false);
        std::vector<std::string> messages;
        // The handler holds messages by reference, so the vector has to outlive the read.
        serializer.SetMessageHandler(
            [&](const WorldJsonMessage& m)
            {
                if (m.kind != WorldJsonMessage::e_note && m.kind != WorldJsonMessage::e_warning)
                {
                    messages.push_back(m.text);
                }
            });
        const std::unique_ptr<b2World> world(serializer.ValueToWorld(c.document));
        // These two checks must stop the test on failure, because PolygonOf follows both pointers
        // without testing them.
        ASSERT_EQ(world->GetBodyCount(), 1) << c.name;
        ASSERT_NE(world->GetBodyList()->GetFixtureList(), nullptr) << c.name;
        const std::vector<b2Vec2> read = PolygonOf(*world);
        ASSERT_EQ(read.size(), size_t(expected.m_count)) << c.name;
        for (size_t i = 0; i < read.size(); ++i)
        {
            // Exact comparison works because the coordinates are 0, 1 and -1, which a float holds
            // without rounding.
            EXPECT_EQ(read[i].x, expected.m_vertices[i].x) << c.name << " " << i;
            EXPECT_EQ(read[i].y, expected.m_vertices[i].y) << c.name << " " << i;
        }
        // The whole list is compared, so an unexpected message fails as well. In the second case y
        // has size 5 against 4 points, hence 1 element more, and its 7 is not read.
        EXPECT_EQ(messages, c.messages) << c.name;
    }
}

TEST(ReaderArrays, WrongElementsAreNamedInPointOrder)
{
    WorldJsonSerializer serializer(false);
    std::vector<std::string> messages;
    serializer.SetMessageHandler(
        [&](const WorldJsonMessage& m)
        {
            if (m.kind != WorldJsonMessage::e_note && m.kind != WorldJsonMessage::e_warning)
            {
                messages.push_back(m.text);
            }
        });
    const std::unique_ptr<b2World> world(serializer.StringToWorld(
        R"({"body": [{"type": 2, "fixture": [{"polygon": {"vertices":
            {"x": [-1, 1, "zz", -1], "y": [-1, [], 1, 1]}}}]}]})"));
    ASSERT_NE(world, nullptr);
    // The error at y[1] comes before the one at x[2], so the lists are checked point by point.
    // Going through all of x first would name x[2] first.
    const std::vector<std::string> expected = {
        "body 0 fixture 0: \"polygon.vertices.y[1]\" is not a number, read as missing",
        "body 0 fixture 0: \"polygon.vertices.x[2]\" is not 8 uppercase hexadecimal digits, "
        "read as missing",
    };
    // Further messages may follow the two expected ones. This check also keeps begin() + 2 below
    // within the vector.
    ASSERT_GE(messages.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(messages.begin(), messages.begin() + 2), expected);
}

TEST(ReaderMembers, AreFoundWhateverElseTheObjectHolds)
{
    // Keys that sort before and after every key of the format (bytes above 0x7F sort last),
    // and more members than an entry keeps in its table.
    std::string body = R"({"type": 1, "angle": 0.5, "\u00e9": 3, " ": 4, "~": 5)";
    // Both texts are still missing their closing brace here, so that members can be appended. The
    // loop brings this one from 5 members to 45.
    std::string many = body;
    for (int i = 0; i < 40; ++i)
    {
        many += ", \"extra" + std::to_string(i) + "\": " + std::to_string(i);
    }
    for (const std::string& text : {body + "}", many + "}"})
    {
        WorldJsonSerializer serializer(false);
        serializer.SetMessageHandler([](const WorldJsonMessage&) {});
        const std::unique_ptr<b2World> world(
            serializer.StringToWorld("{\"body\": [" + text + "]}"));
        ASSERT_NE(world, nullptr);
        ASSERT_EQ(world->GetBodyCount(), 1) << text;
        // Type 1 and angle 0.5 both differ from Box2D's defaults, a static body at angle 0, so a
        // member that was not found would show up here.
        EXPECT_EQ(world->GetBodyList()->GetType(), b2_kinematicBody) << text;
        EXPECT_EQ(world->GetBodyList()->GetAngle(), 0.5f) << text;
    }
}

} // namespace
