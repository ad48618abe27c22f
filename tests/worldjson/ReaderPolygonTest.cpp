// The reader makes each polygon it accepts itself, from the hull its checks compute: the shape
// must be, to the bit, the one b2PolygonShape::Set makes of the same points.

#include "ReaderSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{

/// A fixture object holding a polygon of `points`, every coordinate exact (hex).
Json::Value PolygonFixture(const std::vector<b2Vec2>& points)
{
    Json::Value fixture(Json::objectValue);
    Json::Value& vertices = fixture["polygon"]["vertices"];
    for (const b2Vec2& point : points)
    {
        vertices["x"].append(worldjson::HexFromFloat(point.x));
        vertices["y"].append(worldjson::HexFromFloat(point.y));
    }
    return fixture;
}

/// Points of several kinds around the limits of Set's steps: scattered (hulls with fewer
/// points), on a circle (convex as given), with neighbours within the welding distance, in
/// lines, tiny and far from the origin.
std::vector<b2Vec2> RandomPoints(std::mt19937& random)
{
    std::uniform_int_distribution<int> countOf(3, b2_maxPolygonVertices);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    const int count = countOf(random);
    const int kind = int(random() % 6);
    const float scale = kind == 4 ? 0.01f : kind == 5 ? 1.0e4f : 1.0f;
    const b2Vec2 offset = kind == 5 ? b2Vec2(3.0e4f * unit(random), 3.0e4f * unit(random))
                                    : b2Vec2(unit(random), unit(random));
    std::vector<b2Vec2> points;
    for (int i = 0; i < count; ++i)
    {
        b2Vec2 point(unit(random), unit(random));
        if (kind == 1)
        {
            const float angle = 6.2831853f * (float(i) + 0.3f * unit(random)) / float(count);
            point.Set(std::cos(angle), std::sin(angle));
        }
        else if (kind == 2 && i > 0)
        {
            point = points.back() - offset + b2Vec2(0.002f * unit(random), 0.002f * unit(random));
        }
        else if (kind == 3)
        {
            point.Set(unit(random), i % 3 == 0 ? unit(random) : 0.5f);
        }
        points.push_back(offset + scale * point);
    }
    return points;
}

TEST(ReaderPolygon, IsTheShapeSetMakesToTheBit)
{
    WorldJsonSerializer serializer(false);
    serializer.SetMessageHandler([](const WorldJsonMessage&) {});
    b2World world(b2Vec2(0.0f, 0.0f));
    b2BodyDef def;
    b2Body* body = world.CreateBody(&def);
    std::mt19937 random(20261223u);
    int accepted = 0;
    for (int round = 0; round < 20000; ++round)
    {
        const std::vector<b2Vec2> points = RandomPoints(random);
        const b2Fixture* fixture = serializer.ValueToFixture(body, PolygonFixture(points));
        if (fixture == nullptr)
        {
            continue; // Set would assert on these
        }
        ++accepted;
        const auto& read = *static_cast<const b2PolygonShape*>(fixture->GetShape());
        b2PolygonShape set;
        set.Set(points.data(), int32(points.size()));
        ASSERT_EQ(read.m_count, set.m_count) << "round " << round;
        const size_t bytes = sizeof(b2Vec2) * size_t(set.m_count);
        EXPECT_EQ(std::memcmp(read.m_vertices, set.m_vertices, bytes), 0) << "round " << round;
        EXPECT_EQ(std::memcmp(read.m_normals, set.m_normals, bytes), 0) << "round " << round;
        EXPECT_EQ(std::memcmp(&read.m_centroid, &set.m_centroid, sizeof(b2Vec2)), 0)
            << "round " << round;
        EXPECT_EQ(read.m_radius, set.m_radius);
        body->DestroyFixture(body->GetFixtureList());
    }
    // Most of the kinds give polygons that Set accepts, and some that it does not.
    EXPECT_GT(accepted, 10000);
    EXPECT_LT(accepted, 20000);
}

} // namespace
