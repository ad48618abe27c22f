// The reader takes the "body", "fixture" and "joint" arrays from position 0 up to their first
// missing or null element, whether the document was parsed or built in memory with gaps.

#include "ReaderSupport.h"

#include <gtest/gtest.h>

namespace
{

const char k_box[] = R"({"type": 2, "fixture": [{"density": 1, "polygon": {"vertices":
    {"x": [-1, 1, 1, -1], "y": [-1, -1, 1, 1]}}}]})";

struct ArrayCase
{
    const char* name;
    std::string document;
    int bodies;
    int fixturesOfFirst;
    int joints;
};

TEST(ReaderArrays, EndAtTheFirstNullElement)
{
    const std::string box = k_box;
    const std::string weld = R"({"type": "weld", "bodyA": 0, "bodyB": 1})";
    const std::string twoFixtures =
        R"({"type": 2, "fixture": [{"circle": {"radius": 1}}, null, {"circle": {"radius": 2}}]})";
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
        if (c.bodies > 0)
        {
            // Box2D lists the body created first last.
            b2Body* first = read.world->GetBodyList();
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
    document["body"][0u] = box;
    document["body"][2u] = box; // position 1 was never set
    ASSERT_EQ(document["body"].size(), 3u);
    WorldJsonSerializer serializer(false);
    writer_support::CoutCapture quiet;
    const std::unique_ptr<b2World> world(serializer.ValueToWorld(document));
    EXPECT_EQ(world->GetBodyCount(), 1);
}

} // namespace
