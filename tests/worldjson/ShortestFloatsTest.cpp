// Readable numbers (m_shortestFloats): each float written as a JSON number is the shortest
// decimal that reads back to the very same float.

#include "SampleWorld.h"
#include "WorldJsonSerializer.h"
#include "WorldJsonText.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{

uint32_t BitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float FloatOfBits(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string Shortest(float value)
{
    char text[32];
    return std::string(text, worldjson::PrintShortest(value, text));
}

/// How a JSON reader takes a number: the nearest double, then the nearest float to that.
float ReadBack(const std::string& text)
{
    return float(std::strtod(text.c_str(), nullptr));
}

TEST(ShortestFloats, EveryKindOfFiniteFloatReadsBackBitForBit)
{
    const struct
    {
        const char* what;
        float value;
        const char* text; ///< what a person would write
    } cases[] = {
        {"a jq edit", 0.35f, "0.35"},
        {"a tenth", 0.1f, "0.1"},
        {"negative", -2.5f, "-2.5"},
        {"an integer", 100.0f, "100"},
        {"2^24 + 2, beyond the integers every float holds", 16777218.0f, "16777218"},
        {"a large power of ten", 1.0e10f, "1e+10"},
        {"a third", 1.0f / 3.0f, "0.33333334"},
        {"the smallest subnormal", FloatOfBits(0x00000001u), "1e-45"},
        {"the largest subnormal", FloatOfBits(0x007FFFFFu), "1.1754942e-38"},
        {"the smallest normal", FLT_MIN, "1.1754944e-38"},
        {"the largest float", FLT_MAX, "3.4028235e+38"},
        {"the largest negative", -FLT_MAX, "-3.4028235e+38"},
        {"one ulp above 1", FloatOfBits(0x3F800001u), "1.0000001"},
        {"one ulp below 1", FloatOfBits(0x3F7FFFFFu), "0.99999994"},
        {"negative zero", -0.0f, "-0"},
        // The shortest text that parses straight to this float, 7.038531e-26, lies so near the
        // middle between two floats that its nearest double rounds to the other one: of all
        // 2^32 patterns, this and its negative are the only such.
        {"a text that rounding through a double would miss", FloatOfBits(0x15AE43FDu),
         "7.0385307e-26"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Shortest(c.value), c.text);
        EXPECT_EQ(BitsOf(ReadBack(Shortest(c.value))), BitsOf(c.value));
    }
}

TEST(ShortestFloats, ASweepOfBitPatternsReadsBackBitForBit)
{
    // A stride prime to 2^32 visits patterns of every exponent, sign and mantissa shape; about
    // 1.3 million of them. (All 2^32 pass as well; that takes minutes.)
    const uint64_t k_stride = 3299;
    int checked = 0;
    for (uint64_t bits = 0; bits < (uint64_t(1) << 32); bits += k_stride)
    {
        const float value = FloatOfBits(uint32_t(bits));
        if (!std::isfinite(value))
        {
            continue;
        }
        const std::string text = Shortest(value);
        ASSERT_EQ(BitsOf(ReadBack(text)), uint32_t(bits)) << text;
        ASSERT_LE(text.size(), 15u) << text; // 9 digits, sign, point, "e-45"
        ++checked;
    }
    EXPECT_GT(checked, 1000000);
}

/// The exact (hex) text of the world that `text` reads as, in file order.
std::string ReadBackExact(const std::string& text)
{
    WorldJsonSerializer reader(false);
    reader.SetMessageHandler([](const WorldJsonMessage&) {});
    reader.m_keepOrder = true;
    const std::unique_ptr<b2World> copy(reader.StringToWorld(text));
    return copy ? reader.WorldToString(copy.get()) : std::string("not read");
}

/// The text of `world` in numeric mode, with or without shortest floats, in file order.
std::string NumericText(b2World* world, bool shortest)
{
    WorldJsonSerializer writer(true);
    writer.m_keepOrder = true;
    writer.m_shortestFloats = shortest;
    return writer.WorldToString(world);
}

TEST(ShortestFloats, AWorldReadsBackToTheSameTextInEitherFloatMode)
{
    b2World world(b2Vec2(0.0f, -9.8f));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(0.35f, -1.0f / 3.0f);
    def.angle = FloatOfBits(0x00000001u);
    b2Body* body = world.CreateBody(&def);
    b2ChainShape chain;
    const b2Vec2 points[] = {b2Vec2(-0.0f, 0.0f), b2Vec2(1.0f, 0.1f), b2Vec2(2.0f, 0.0f)};
    chain.CreateChain(points, 3, points[0], points[2]);
    body->CreateFixture(&chain, 0.0f)->SetFriction(0.2f);

    const std::string text = NumericText(&world, true);
    EXPECT_NE(text.find("\"x\" : 0.35,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"friction\" : 0.2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"angle\" : 1e-45,"), std::string::npos) << text;
    EXPECT_NE(text.find("[ -0.0, 1.0, 2.0 ]"), std::string::npos) << "vector lists: " << text;
    EXPECT_NE(NumericText(&world, false).find("0.34999999403953552"), std::string::npos)
        << "the format's numeric mode stays as it was";

    // Read back, every float is the one the format's own text gives.
    WorldJsonSerializer hex(false);
    hex.m_keepOrder = true;
    const std::string fromReadable = ReadBackExact(text);
    EXPECT_TRUE(fromReadable == ReadBackExact(hex.WorldToString(&world))) << fromReadable;
}

TEST(ShortestFloats, TheSampleWorldReadsBackToTheSameHexText)
{
    WorldJsonSerializer maker(true);
    maker.m_keepOrder = true;
    maker.m_shortestFloats = true;
    const std::unique_ptr<b2World> world(sample_world::Make(maker));
    const std::string readable = maker.WorldToString(world.get());
    maker.m_numericFloats = false;
    const std::string exact = maker.WorldToString(world.get());

    // What the format keeps of the world (a weld's reference angle it does not) is the same
    // read from either text.
    const std::string fromReadable = ReadBackExact(readable);
    EXPECT_TRUE(fromReadable == ReadBackExact(exact)) << fromReadable;
}

} // namespace
