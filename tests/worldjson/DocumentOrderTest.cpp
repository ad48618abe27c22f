// Keeping a document's order (m_keepOrder): the writer lists bodies, fixtures and joints from
// the oldest (gear joints still last), and the reader keeps each polygon's first vertex, so a
// text the library wrote, read and written again, is the same text.

#include "ReaderSupport.h"
#include "SampleWorld.h"
#include "WorldJsonSerializer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using reader_support::Read;
using reader_support::ReadText;
using writer_support::Parsed;

namespace
{

/// The "name" of each element of `array` ("" for none).
std::vector<std::string> Names(const Json::Value& array)
{
    std::vector<std::string> names;
    for (const Json::Value& element : array)
    {
        names.push_back(element["name"].asString());
    }
    return names;
}

/// A serializer of the float mode with the order kept, and plain JSON or not.
std::unique_ptr<WorldJsonSerializer> Keeping(bool numericFloats, bool plain)
{
    auto serializer = std::make_unique<WorldJsonSerializer>(numericFloats);
    serializer->m_keepOrder = true;
    serializer->m_plainJson = plain;
    return serializer;
}

TEST(DocumentOrder, WorldBuiltInCodeIsWrittenInTheOrderOfCreationWithGearJointsLast)
{
    for (const bool numericFloats : {false, true})
    {
        WorldJsonSerializer writer(numericFloats);
        writer.m_keepOrder = true;
        const std::unique_ptr<b2World> world(sample_world::Make(writer));
        const Json::Value document =
            Parsed(writer_support::ExpectDirectTextsMatchTree(writer, world.get()));
        std::vector<std::string> expected;
        for (const sample_world::SampleBody& body : sample_world::k_bodies)
        {
            expected.push_back(body.name);
        }
        EXPECT_EQ(Names(document["body"]), expected);
        const Json::Value& ground = document["body"][sample_world::e_ground]["fixture"];
        EXPECT_EQ(Names(ground), (std::vector<std::string>{"floor", "", "pit", ""}));
        EXPECT_TRUE(ground[1].isMember("chain")) << "the open chain, created second";
        const std::vector<std::string> joints = Names(document["joint"]);
        ASSERT_EQ(joints.size(), 11u);
        EXPECT_EQ(joints.front(), "axle");
        EXPECT_EQ(joints[3], "spring");
        EXPECT_EQ(joints.back(), "gear");
        // Indices follow the order written: the gear couples the first two joints.
        EXPECT_EQ(document["joint"][10]["joint1"], 0);
        EXPECT_EQ(document["joint"][10]["joint2"], 1);
        EXPECT_EQ(document["joint"][0]["bodyB"], int(sample_world::e_wheel));
        EXPECT_EQ(writer.WrittenIndex(world->GetBodyList()), sample_world::e_bodyCount - 1);
    }
}

TEST(DocumentOrder, TextWrittenReadAndWrittenAgainIsTheSameInEveryModeAndStyle)
{
    for (const bool numericFloats : {false, true})
    {
        for (const bool plain : {false, true})
        {
            SCOPED_TRACE(std::string(numericFloats ? "numeric" : "hex") + (plain ? " plain" : ""));
            // A text the library wrote of a world it read (a weld joint's reference angle does
            // not survive a read), in Box2D's order: the order kept is the document's, whatever
            // wrote it.
            WorldJsonSerializer maker(numericFloats);
            maker.m_plainJson = plain;
            const std::unique_ptr<b2World> made(sample_world::Make(maker));
            const Read once = ReadText(maker, maker.WorldToString(made.get()));
            ASSERT_NE(once.world, nullptr);
            const std::string first = maker.WorldToString(once.world.get());

            const auto serializer = Keeping(numericFloats, plain);
            const Read read = ReadText(*serializer, first);
            ASSERT_NE(read.world, nullptr);
            const std::string second =
                writer_support::ExpectDirectTextsMatchTree(*serializer, read.world.get());
            EXPECT_EQ(writer_support::FirstDifference(second, first), "");

            // And again, by another serializer.
            const auto again = Keeping(numericFloats, plain);
            const Read reread = ReadText(*again, second);
            ASSERT_NE(reread.world, nullptr);
            EXPECT_EQ(
                writer_support::FirstDifference(again->WorldToString(reread.world.get()), first),
                "");
        }
    }
}

TEST(DocumentOrder, ADocumentsJointOrderComesBackWithGearJointsAfterTheOthers)
{
    // A gear entry among the others is created after them, and so written after them.
    const std::string text = R"({"body": [{"type": 0}, {"type": 2, "massData-mass": 1,
        "massData-I": 1}, {"type": 2, "massData-mass": 1, "massData-I": 1}],
        "joint": [{"name": "a", "type": "revolute", "bodyA": 0, "bodyB": 1},
                  {"name": "g", "type": "gear", "bodyA": 1, "bodyB": 2, "joint1": 0,
                   "joint2": 1, "ratio": 2},
                  {"name": "b", "type": "revolute", "bodyA": 0, "bodyB": 2},
                  {"name": "c", "type": "weld", "bodyA": 1, "bodyB": 2}]})";
    const auto serializer = Keeping(true, false);
    const Read read = ReadText(*serializer, text);
    ASSERT_NE(read.world, nullptr);
    const Json::Value written = Parsed(serializer->WorldToString(read.world.get()));
    EXPECT_EQ(Names(written["joint"]), (std::vector<std::string>{"a", "b", "c", "g"}));
    EXPECT_EQ(written["joint"][3]["joint1"], 0);
    EXPECT_EQ(written["joint"][3]["joint2"], 1);
}

/// The vertices of the only polygon of the only body (none when it has no fixture).
std::vector<b2Vec2> PolygonOf(const b2World& world)
{
    const b2Fixture* fixture = world.GetBodyList()->GetFixtureList();
    if (fixture == nullptr)
    {
        return {};
    }
    const b2Shape* shape = fixture->GetShape();
    const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(shape);
    return std::vector<b2Vec2>(polygon->m_vertices, polygon->m_vertices + polygon->m_count);
}

std::string PolygonDocument(const char* xs, const char* ys)
{
    return std::string(R"({"body": [{"fixture": [{"polygon": {"vertices": {"x": )") + xs +
           R"(, "y": )" + ys + "}}}]}]}";
}

TEST(DocumentOrder, APolygonListedInOrderKeepsItsFirstVertex)
{
    const std::vector<b2Vec2> square = {b2Vec2(-1.0f, -1.0f), b2Vec2(1.0f, -1.0f),
                                        b2Vec2(1.0f, 1.0f), b2Vec2(-1.0f, 1.0f)};
    // Box2D's hull starts at the rightmost point, lowest first.
    const std::vector<b2Vec2> hull = {square[1], square[2], square[3], square[0]};
    const struct
    {
        const char* name;
        std::string document;
        std::vector<b2Vec2> kept;
    } cases[] = {
        {"counter-clockwise from the lower left",
         PolygonDocument("[-1, 1, 1, -1]", "[-1, -1, 1, 1]"), square},
        {"from the upper left",
         PolygonDocument("[-1, -1, 1, 1]", "[1, -1, -1, 1]"),
         {square[3], square[0], square[1], square[2]}},
        {"clockwise: the hull goes the other way",
         PolygonDocument("[-1, -1, 1, 1]", "[-1, 1, 1, -1]"), hull},
        {"a point inside: not every point is a vertex",
         PolygonDocument("[-1, 0, 1, 1, -1]", "[-1, 0, -1, 1, 1]"), hull},
    };
    for (const auto& c : cases)
    {
        for (const bool keep : {false, true})
        {
            WorldJsonSerializer serializer(false);
            serializer.m_keepOrder = keep;
            const Read read = ReadText(serializer, c.document);
            ASSERT_NE(read.world, nullptr);
            EXPECT_EQ(PolygonOf(*read.world), keep ? c.kept : hull) << c.name << " keep " << keep;
        }
    }

    // A box made with SetAsBox (which starts at the lower left) comes back as it was written.
    b2World world(b2Vec2(0.0f, 0.0f));
    b2BodyDef def;
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.25f, b2Vec2(0.125f, 2.0f), 0.75f);
    world.CreateBody(&def)->CreateFixture(&box, 0.0f);
    for (const bool numericFloats : {false, true})
    {
        const auto serializer = Keeping(numericFloats, false);
        const std::string text = serializer->WorldToString(&world);
        const Read read = ReadText(*serializer, text);
        ASSERT_NE(read.world, nullptr);
        EXPECT_EQ(PolygonOf(*read.world),
                  std::vector<b2Vec2>(box.m_vertices, box.m_vertices + box.m_count));
        EXPECT_EQ(serializer->WorldToString(read.world.get()), text);
    }
}

TEST(DocumentOrder, APolygonThatKeepsItsStartGetsTheNormalsAndCentroidOfThatOrder)
{
    const auto serializer = Keeping(false, false);
    const Read read =
        ReadText(*serializer, PolygonDocument("[-1, 3, 0.5, -2]", "[-1, 0.25, 2, 1.5]"));
    ASSERT_NE(read.world, nullptr);
    const b2PolygonShape* polygon =
        static_cast<const b2PolygonShape*>(read.world->GetBodyList()->GetFixtureList()->GetShape());
    ASSERT_EQ(polygon->m_count, 4);
    b2PolygonShape expected; // what Set makes, had Box2D's hull started at the same point
    expected.Set(polygon->m_vertices, 4);
    for (int start = 0; start < 4; ++start)
    {
        if (expected.m_vertices[0] == polygon->m_vertices[start])
        {
            // The same vertices and normals, turned round to the document's start.
            for (int i = 0; i < 4; ++i)
            {
                EXPECT_EQ(polygon->m_vertices[(start + i) % 4], expected.m_vertices[i]);
                EXPECT_EQ(polygon->m_normals[(start + i) % 4], expected.m_normals[i]);
            }
        }
    }
    EXPECT_EQ(polygon->m_vertices[0], b2Vec2(-1.0f, -1.0f));
    EXPECT_NEAR(polygon->m_centroid.x, expected.m_centroid.x, 1e-6f);
    EXPECT_NEAR(polygon->m_centroid.y, expected.m_centroid.y, 1e-6f);
}

} // namespace
