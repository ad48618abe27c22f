// Chains read from a document collide on both sides, as in 2.3, and stay one fixture of one
// chain; a one-sided chain of 2.4 built in code stays one-sided through a write and a read.

#include "Box2DCompat.h"
#include "WorldJsonSerializer.h"
#include "WriterSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using writer_support::CoutCapture;

// Makes a JSON array of one coordinate of the points, since a document keeps x and y in separate
// lists. With &b2Vec2::x the points (-20, 0) and (0, 0) give "[-20.000000, 0.000000]".
std::string List(const std::vector<b2Vec2>& points, float b2Vec2::*component)
{
    std::string text;
    for (const b2Vec2& p : points)
    {
        text += (text.empty() ? "" : ", ") + std::to_string(p.*component);
    }
    return "[" + text + "]";
}

/// A world of a static chain (or loop) and a 1 m box at `start`, under `gravityY`.
std::string ChainWorld(const char* shapeKey, const std::vector<b2Vec2>& points, b2Vec2 start,
                       float gravityY, const std::string& extra = "")
{
    // `extra` lands inside the chain object, straight after its vertices, so it has to start with
    // a comma. The box comes second in the body list, which BoxHeightAfterFourSeconds relies on.
    // Its inertia of 0.1667 is that of a 1 kg square of 1 m sides, (1 + 1) / 12.
    return std::string(R"({"gravity": {"x": 0, "y": )") + std::to_string(gravityY) +
           R"(}, "autoClearForces": true, "body": [
        {"type": 0, "fixture": [{"friction": 0.6, ")" +
           shapeKey + R"(": {"vertices": {"x": )" + List(points, &b2Vec2::x) + R"(, "y": )" +
           List(points, &b2Vec2::y) + "}" + extra + R"(}}]},
        {"type": 2, "awake": true, "position": {"x": )" +
           std::to_string(start.x) + R"(, "y": )" + std::to_string(start.y) +
           R"(}, "massData-mass": 1, "massData-I": 0.1667,
         "fixture": [{"friction": 0.6, "density": 1,
                      "polygon": {"vertices": {"x": [-0.5, 0.5, 0.5, -0.5], "y": [-0.5, -0.5, 0.5, 0.5]}}}]}]})";
}

/// Where the box of a world of ChainWorld's is after 4 s.
float BoxHeightAfterFourSeconds(b2World* world)
{
    // Box2D puts each new body at the head of its list, so a caller must create the box after all
    // other bodies.
    b2Body* box = world->GetBodyList(); // the body read last
    // 240 steps of 1/60 s make the 4 s. The longest drop here, 31.5 m under 10 m/s^2, takes about
    // 2.5 s, which leaves time to come to rest.
    for (int i = 0; i < 240; ++i)
    {
        world->Step(1.0f / 60.0f, 8, 3);
    }
    return box->GetPosition().y;
}

// Turns a left-to-right chain into a right-to-left one and a counter-clockwise loop into a
// clockwise one. In Box2D 2.4 this order decides which side of a one-sided chain is solid.
std::vector<b2Vec2> Reversed(std::vector<b2Vec2> points)
{
    return std::vector<b2Vec2>(points.rbegin(), points.rend());
}

TEST(TwoSidedChains, BoxesRestOnEitherSideOfChainsAndLoopsOfEitherWinding)
{
    const std::vector<b2Vec2> ground = {{-20, 0}, {0, 0}, {20, 0}};
    const std::vector<b2Vec2> square = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}}; // ccw
    const struct
    {
        const char* what;
        const char* key;
        std::vector<b2Vec2> points;
        b2Vec2 start;
        float gravityY;
        // Height of the box's centre at rest, half a metre off the surface it lies on: -10 + 0.5 =
        // -9.5 on the floor of the square, 10 + 0.5 = 10.5 on its top, and -0.5 when gravity
        // presses it up against a chain at 0.
        float restsAt;
    } cases[] = {
        {"open chain left to right, from above", "chain", ground, {0, 2}, -10, 0.5f},
        {"open chain left to right, from below", "chain", ground, {0, -2}, 10, -0.5f},
        {"open chain right to left, from above", "chain", Reversed(ground), {0, 2}, -10, 0.5f},
        {"open chain right to left, from below", "chain", Reversed(ground), {0, -2}, 10, -0.5f},
        {"counter-clockwise loop, inside", "loop", square, {0, 0}, -10, -9.5f},
        {"counter-clockwise loop, on top", "loop", square, {0, 12}, -10, 10.5f},
        {"clockwise loop, inside", "loop", Reversed(square), {0, 0}, -10, -9.5f},
        {"clockwise loop, on top", "loop", Reversed(square), {0, 12}, -10, 10.5f},
        {"closed chain as written, inside",
         "chain",
         {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}, {-10, -10}},
         {0, 0},
         -10,
         -9.5f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        WorldJsonSerializer serializer(true);
        CoutCapture quiet;
        std::unique_ptr<b2World, compat::WorldDeleter> world(
            serializer.StringToWorld(ChainWorld(c.key, c.points, c.start, c.gravityY)));
        ASSERT_NE(world, nullptr);
        const b2Fixture* chain = serializer.ReadBodies().at(0)->GetFixtureList();
        ASSERT_EQ(chain->GetType(), b2Shape::e_chain);
        // Rules out a chain made two-sided by a second, reversed fixture or split into separate
        // edges.
        EXPECT_EQ(chain->GetNext(), nullptr) << "one fixture";
        // The cast is valid because the type was asserted above.
        EXPECT_TRUE(compat::IsTwoSided(*static_cast<const b2ChainShape*>(chain->GetShape())));
        // The margin of 0.05 leaves room for the thin skin and slop that Box2D allows between
        // touching shapes.
        EXPECT_NEAR(BoxHeightAfterFourSeconds(world.get()), c.restsAt, 0.05f);
    }
}

TEST(TwoSidedChains, OneSidedChainsStayOneSidedThroughWriteAndRead)
{
    // Built in code as 2.4 builds chains: left to right, so solid only from below.
    b2World built(b2Vec2(0.0f, -10.0f));
    b2BodyDef groundDef;
    b2Body* ground = built.CreateBody(&groundDef);
    const b2Vec2 points[] = {{-20, 0}, {0, 0}, {20, 0}};
    b2ChainShape oneSided;
    compat::CreateChain(oneSided, points, 3, nullptr, nullptr);
    ground->CreateFixture(&oneSided, 0.0f);
    b2ChainShape twoSided;
    // The shelf runs left to right as well, so it would let the box through from above if it were
    // not made two-sided.
    const b2Vec2 shelf[] = {{-20, -30}, {20, -30}};
    compat::CreateChain(twoSided, shelf, 2, nullptr, nullptr);
    // CreateFixture clones the shape, so it is the fixture that is made two-sided, not the local
    // `twoSided`.
    compat::MakeTwoSided(ground->CreateFixture(&twoSided, 0.0f));

    WorldJsonSerializer writer(true);
    // The checks below take fixture 0 for the one-sided chain and 1 for the shelf. Box2D's own
    // fixture list runs from newest to oldest.
    writer.m_keepOrder = true;
    const std::string text = writer.WorldToString(&built);
    Json::Value document;
    ASSERT_TRUE(Json::Reader().parse(text, document));
    const Json::Value& fixtures = document["body"][0]["fixture"];
    EXPECT_EQ(fixtures[0]["chain"]["oneSided"], Json::Value(true));
    // A two-sided chain carries no mark at all, so a document without the member reads as
    // two-sided.
    EXPECT_FALSE(fixtures[1]["chain"].isMember("oneSided"));

    // Read back, a box dropped from above falls through the one-sided chain onto the shelf.
    WorldJsonSerializer reader(true);
    reader.m_keepOrder = true;
    CoutCapture quiet;
    std::unique_ptr<b2World, compat::WorldDeleter> read(reader.StringToWorld(text));
    ASSERT_NE(read, nullptr);
    // Compared before the box is added, since the box would appear in the text.
    EXPECT_EQ(reader.WorldToString(read.get()), text);
    b2BodyDef boxDef;
    boxDef.type = b2_dynamicBody;
    boxDef.position.Set(0.0f, 2.0f);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    // Created last, so that it heads the body list when its height is read.
    read->CreateBody(&boxDef)->CreateFixture(&box, 1.0f);
    // The shelf at -30 plus half the box. A box held by the upper chain would stay at 0.5.
    EXPECT_NEAR(BoxHeightAfterFourSeconds(read.get()), -29.5f, 0.05f);
}

TEST(TwoSidedChains, OneSidedMemberOfADocumentKeepsAChainOneSided)
{
    WorldJsonSerializer serializer(true);
    CoutCapture quiet;
    std::unique_ptr<b2World, compat::WorldDeleter> world(serializer.StringToWorld(
        ChainWorld("chain", {{-20, 0}, {0, 0}, {20, 0}}, {0, 2}, -10, R"(, "oneSided": true)")));
    ASSERT_NE(world, nullptr);
    // A two-sided chain would hold the box at 0.5, while free fall for 4 s takes it to about 2 -
    // 80 = -78, so -10 separates the two clearly.
    EXPECT_LT(BoxHeightAfterFourSeconds(world.get()), -10.0f) << "falls through from above";
}

} // namespace
