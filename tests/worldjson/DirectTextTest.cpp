// The entry points write their text straight from the world; these worlds check it against the
// text jsoncpp's styled writers make of WorldToValue's tree, byte for byte, where the two could
// part: how a double is printed, when an array goes on one line, how a string is escaped, where
// the comments go, and what unknown shapes and joints leave in the tree.

#include "Box2DCompat.h"
#include "SampleWorld.h"
#include "WorldGen.h"
#include "WorldJsonSerializer.h"
#include "WriterSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

using writer_support::ExpectDirectTextsMatchTree;

namespace
{

const bool k_floatModes[] = {false, true};

float FloatFromBits(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST(DirectText, SampleAndBenchmarkWorldsMatchTheTree)
{
    for (const bool numeric : k_floatModes)
    {
        WorldJsonSerializer serializer(numeric);
        std::unique_ptr<b2World> sample(sample_world::Make(serializer));
        ExpectDirectTextsMatchTree(serializer, sample.get());
        b2World empty(b2Vec2(0.0f, -10.0f));
        ExpectDirectTextsMatchTree(serializer, &empty);

        // 1,000 bodies make more text than one piece of a file write.
        for (const int bodies : {100, 1000})
        {
            WorldJsonSerializer names(numeric);
            const bench::WorldDefinition definition = bench::GenerateWorld(bodies);
            std::unique_ptr<b2World> world(bench::BuildWorld(definition, &names));
            ExpectDirectTextsMatchTree(names, world.get());
        }
    }
}

/// Static bodies without fixtures, one per name.
std::unique_ptr<b2World> WorldOfNames(WorldJsonSerializer& serializer,
                                      const std::vector<std::string>& names)
{
    auto world = std::make_unique<b2World>(b2Vec2(0.0f, 0.0f));
    b2BodyDef def;
    for (const std::string& name : names)
    {
        serializer.AssignName(world->CreateBody(&def), name); // embedded NULs too
    }
    return world;
}

TEST(DirectText, NamesAreEscapedAsJsoncppEscapesThem)
{
    std::vector<std::string> names = {
        "plain",
        "quote \" and backslash \\ and slash /",
        std::string("nul \0 inside", 12),
        "\b\f\n\r\t\x01\x1F\x7F",
        "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",   // 2-, 3- and 4-byte UTF-8
        "\xC0\x80 \xE0\x80\x80 \xF0\x80\x80\x80",      // overlong
        "\xED\xA0\x80 surrogate",                      // an encoded surrogate
        "\xF4\x90\x80\x80 \xF7\xBF\xBF\xBF above max", // beyond U+10FFFF
        "cut \xE2\x82",                                // cut off at the end
        "\x80\xBF stray continuation \xF8\xFF\xFE",    // no lead byte
    };
    // Every string of one and two bytes.
    for (unsigned a = 1; a < 256; ++a)
    {
        names.push_back(std::string(1, char(a)));
        for (unsigned b = 0; b < 256; ++b)
        {
            names.push_back(std::string{char(a), char(b)});
        }
    }
    // Lead bytes of longer sequences with continuation bytes of every class.
    const unsigned char tails[] = {0x00, 0x20, 0x7F, 0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xFF};
    for (unsigned lead = 0xE0; lead < 256; ++lead)
    {
        for (const unsigned char b : tails)
        {
            for (const unsigned char c : tails)
            {
                names.push_back(std::string{char(lead), char(b), char(c)});
                for (const unsigned char d : tails)
                {
                    names.push_back(std::string{char(lead), char(b), char(c), char(d), 'x'});
                }
            }
        }
    }
    std::mt19937 random(16);
    for (int i = 0; i < 2000; ++i)
    {
        std::string name(random() % 12, ' ');
        for (char& c : name)
        {
            c = char(random() % 2 == 0 ? 0x80 + random() % 128 : random() % 256);
        }
        names.push_back(name);
    }
    WorldJsonSerializer serializer(false);
    std::unique_ptr<b2World> world = WorldOfNames(serializer, names);
    ExpectDirectTextsMatchTree(serializer, world.get());
}

TEST(DirectText, RealsArePrintedAsJsoncppPrintsThem)
{
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> values = {
        0.5f,   -0.0f,  2.0f,         -1.0f,
        1e-45f, 1e-38f, 3.4e38f,      1e16f,
        1e17f,  1e21f,  123456789.0f, 0.1f,
        -0.3f,  inf,    -inf,         std::numeric_limits<float>::quiet_NaN()};
    std::mt19937 random(5);
    while (values.size() < 6000)
    {
        values.push_back(FloatFromBits(uint32_t(random())));
    }
    for (const bool numeric : k_floatModes)
    {
        // Bodies without fixtures take any float Box2D stores unchecked.
        WorldJsonSerializer serializer(numeric);
        b2World world(b2Vec2(values[0], values[1]));
        b2BodyDef def;
        def.type = b2_dynamicBody;
        for (size_t i = 0; i + 6 <= values.size(); i += 6)
        {
            b2Body* body = world.CreateBody(&def);
            body->SetTransform(b2Vec2(values[i], values[i + 1]), values[i + 2]);
            body->SetLinearVelocity(b2Vec2(values[i + 3], values[i + 4]));
            body->SetAngularVelocity(values[i + 5]);
            body->SetLinearDamping(values[i + 5]);
            body->SetGravityScale(values[i]);
        }
        ExpectDirectTextsMatchTree(serializer, &world);
    }
}

/// A static body with one open chain through `points`.
void AddChain(b2World& world, const std::vector<b2Vec2>& points)
{
    b2BodyDef def;
    b2ChainShape chain;
    compat::CreateChain(chain, points.data(), int32(points.size()), nullptr, nullptr);
    world.CreateBody(&def)->CreateFixture(&chain, 0.0f);
}

TEST(DirectText, ArraysGoOnOneLineWhereJsoncppPutsThem)
{
    // Element texts of many lengths, from "0" to 17 digits, and counts on both sides of 25
    // elements and of a 74-column line.
    const float ys[] = {0.0f, 1.0f, 0.5f, -2.25f, 0.1f, 1e-7f, -3.0e9f, 1.0f / 3.0f};
    std::mt19937 random(74);
    for (const bool numeric : k_floatModes)
    {
        WorldJsonSerializer serializer(numeric);
        b2World world(b2Vec2(0.0f, 0.0f));
        for (int count = 2; count <= 30; ++count)
        {
            for (int variant = 0; variant < 8; ++variant)
            {
                std::vector<b2Vec2> points;
                for (int i = 0; i < count; ++i)
                {
                    // x steps far enough apart for Box2D; y from the table, mostly short.
                    const float x = float(i) * (variant % 2 == 0 ? 1.0f : 0.75f);
                    const float y = variant < 4 ? ys[(i + variant) % 4] : ys[random() % 8];
                    points.emplace_back(x, y);
                }
                AddChain(world, points);
            }
        }
        b2BodyDef def;
        for (int count = 3; count <= b2_maxPolygonVertices; ++count)
        {
            for (const float radius : {1.0f, 0.5f, 2.0f, 0.3f})
            {
                b2Vec2 points[b2_maxPolygonVertices];
                for (int i = 0; i < count; ++i)
                {
                    const float angle = 6.2831853f * float(i) / float(count);
                    points[i] = radius * b2Vec2(std::cos(angle), std::sin(angle));
                }
                b2PolygonShape polygon;
                polygon.Set(points, count);
                world.CreateBody(&def)->CreateFixture(&polygon, 0.0f);
            }
        }
        ExpectDirectTextsMatchTree(serializer, &world);
    }
}

TEST(DirectText, UnknownShapesAndJointsWriteWhatTheTreeHolds)
{
    for (const bool numeric : k_floatModes)
    {
        WorldJsonSerializer serializer(numeric);
        b2World world(b2Vec2(0.0f, 0.0f));
        b2BodyDef def;
        def.type = b2_dynamicBody;
        b2CircleShape circle;
        circle.m_radius = 0.5f;
        b2FixtureDef fixture;
        fixture.shape = &circle;
        fixture.friction = 0.0f;
        // Bodies whose fixtures of an unknown shape leave nothing but null in the tree: 1 to
        // 13 of them (on one line up to 11), then one with a known fixture after two nulls.
        std::vector<b2Shape*> pretended;
        const int known = 14;
        for (int nulls = 1; nulls <= known; ++nulls)
        {
            b2Body* body = world.CreateBody(&def);
            if (nulls == known)
            {
                fixture.density = 1.0f;
                body->CreateFixture(&fixture);
                fixture.density = 0.0f;
            }
            for (int i = 0; i < (nulls == known ? 2 : nulls); ++i)
            {
                pretended.push_back(body->CreateFixture(&fixture)->GetShape());
            }
        }
        // No shape of another type can be made; pretend for the writes and restore it before
        // the world, which frees shapes by type, is destroyed.
        for (b2Shape* shape : pretended)
        {
            shape->m_type = b2Shape::e_typeCount;
        }
        b2Body* a = world.GetBodyList();
        b2Body* b = a->GetNext();
        b2MotorJointDef motor;
        motor.Initialize(a, b);
        b2Joint* motorJoint = world.CreateJoint(&motor);
        serializer.AssignName(motorJoint, "motor");
        b2RevoluteJointDef revolute;
        revolute.Initialize(a, b, b2Vec2(0.0f, 0.0f));
        world.CreateJoint(&revolute);
        ExpectDirectTextsMatchTree(serializer, &world);
        for (b2Shape* shape : pretended)
        {
            shape->m_type = b2Shape::e_circle;
        }
    }
}

} // namespace
