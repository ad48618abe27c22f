/*
 * Checks the JSON that WorldJsonSerializer writes, from single floats and vectors through bodies
 * and fixtures up to whole worlds. Most cases build a Box2D object, turn it into a Json::Value and
 * compare members by value, type or float bits. Cases run in numeric mode, where floats are JSON
 * numbers, in hex mode, where they are strings of their bits, or in both. The BodyWriter and
 * FixtureWriter fixtures also write their world once more as they are torn down, to compare the
 * directly written text with the tree's. Names and written indexes live in the serializer, so the
 * whole-world cases build and write with the same one.
 */
#include "Box2DCompat.h"
#include "WorldJsonSerializer.h"
#include "WriterSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using writer_support::Bits;
using writer_support::CoutCapture;
using writer_support::StyledText;

namespace
{

const float k_inf = std::numeric_limits<float>::infinity();
const float k_nan = std::numeric_limits<float>::quiet_NaN();

TEST(WorldText, EmptyWorldHasExactlyTheSixWorldMembers)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    // Members stand in jsoncpp's name order. C1200000 is the bit pattern of -10.0f, and the zero
    // beside it is a plain integer because zero has a short form in either mode.
    const char* const hex = "{\n"
                            "   \"allowSleep\" : true,\n"
                            "   \"autoClearForces\" : true,\n"
                            "   \"continuousPhysics\" : true,\n"
                            "   \"gravity\" : {\n"
                            "      \"x\" : 0,\n"
                            "      \"y\" : \"C1200000\"\n"
                            "   },\n"
                            "   \"subStepping\" : false,\n"
                            "   \"warmStarting\" : true\n"
                            "}\n";
    WorldJsonSerializer hexWriter(false);
    EXPECT_EQ(writer_support::ExpectDirectTextsMatchTree(hexWriter, &world), hex);

    std::string numeric = hex;
    // The 10 characters replaced are the eight digits and their two quotes. Gravity's y is the one
    // value that differs between the modes here.
    numeric.replace(numeric.find("\"C1200000\""), 10, "-10.0");
    WorldJsonSerializer numericWriter(true);
    EXPECT_EQ(writer_support::ExpectDirectTextsMatchTree(numericWriter, &world), numeric);
}

TEST(WorldText, WorldSwitchesAreWrittenAsTheyStand)
{
    b2World world(b2Vec2(0.0f, 0.0f));
    // Each switch is set opposite to Box2D's default, so a writer that put out defaults would be
    // caught.
    world.SetAllowSleeping(false);
    world.SetAutoClearForces(false);
    world.SetWarmStarting(false);
    world.SetContinuousPhysics(false);
    world.SetSubStepping(true);
    const Json::Value value = WorldJsonSerializer(false).WorldToValue(&world);
    // Json::Value compares types before values, so Json::Value(0) matches an integer 0 and not a
    // real 0.0. The checks for short forms all through these tests depend on that.
    EXPECT_EQ(value["gravity"], Json::Value(0));
    EXPECT_EQ(value["allowSleep"], Json::Value(false));
    EXPECT_EQ(value["autoClearForces"], Json::Value(false));
    EXPECT_EQ(value["warmStarting"], Json::Value(false));
    EXPECT_EQ(value["continuousPhysics"], Json::Value(false));
    EXPECT_EQ(value["subStepping"], Json::Value(true));
}

/// One float and how each mode writes it: an integer, a real or a hex string.
struct FloatCase
{
    float value;
    Json::ValueType numericType;
    Json::ValueType hexType;
    const char* hex; // for hex strings
};

// Only 0, -0 and 1 take the integer form; -1 does not. 1.0000001f is the next float above 1 and
// must not be shortened to it, and 1.0e-45f is the smallest denormal, whose bits need all their
// leading zeros.
const FloatCase k_floatCases[] = {
    {0.0f, Json::intValue, Json::intValue, nullptr},
    {-0.0f, Json::intValue, Json::intValue, nullptr},
    {1.0f, Json::intValue, Json::intValue, nullptr},
    {-1.0f, Json::realValue, Json::stringValue, "BF800000"},
    {2.5f, Json::realValue, Json::stringValue, "40200000"},
    {-10.0f, Json::realValue, Json::stringValue, "C1200000"},
    {0.1f, Json::realValue, Json::stringValue, "3DCCCCCD"},
    {1.0000001f, Json::realValue, Json::stringValue, "3F800001"},
    {1.0e-45f, Json::realValue, Json::stringValue, "00000001"},
    {std::numeric_limits<float>::max(), Json::realValue, Json::stringValue, "7F7FFFFF"},
    // Non-finite values are hex strings in numeric mode too: jsoncpp writes them as numbers that
    // do not read back (1e+9999, null).
    {k_inf, Json::stringValue, Json::stringValue, "7F800000"},
    {-k_inf, Json::stringValue, Json::stringValue, "FF800000"},
    {k_nan, Json::stringValue, Json::stringValue, "7FC00000"},
};

TEST(FloatEncoding, ZeroAndOneAreIntegersEverythingElseRealOrHex)
{
    WorldJsonSerializer numeric(true);
    WorldJsonSerializer hex(false);
    for (const FloatCase& c : k_floatCases)
    {
        // The case is named by its bits, which tell -0 from 0.
        SCOPED_TRACE(worldjson::HexFromFloat(c.value));
        Json::Value n, h;
        numeric.PutFloat("v", c.value, n);
        hex.PutFloat("v", c.value, h);
        ASSERT_EQ(n["v"].type(), c.numericType);
        ASSERT_EQ(h["v"].type(), c.hexType);
        if (c.numericType == Json::intValue)
        {
            // int(-0.0f) is 0, so both zeros expect the same integer.
            EXPECT_EQ(n["v"].asInt(), int(c.value));
            EXPECT_EQ(h["v"].asInt(), int(c.value));
            // Integer cases have a null `hex`, which must not reach the string comparisons below.
            continue;
        }
        if (c.numericType == Json::stringValue)
        {
            EXPECT_EQ(n["v"].asString(), c.hex);
        }
        else
        {
            // Widening a float to double is exact, so this can ask for equality without a
            // tolerance.
            EXPECT_EQ(n["v"].asDouble(), double(c.value));
        }
        EXPECT_EQ(h["v"].asString(), c.hex);
        // NaN is unequal even to itself, so the comparison has to be false for NaN and true for
        // every other case. The bit comparison that follows is what really covers NaN.
        EXPECT_EQ(writer_support::DecodeFloat(h["v"]) == c.value, !std::isnan(c.value));
        EXPECT_EQ(Bits(writer_support::DecodeFloat(h["v"])), Bits(c.value));
    }
}

TEST(FloatEncoding, EveryValueReadsBackFromTheTextInBothModes)
{
    for (const bool numericFloats : {false, true})
    {
        WorldJsonSerializer serializer(numericFloats);
        for (const FloatCase& c : k_floatCases)
        {
            SCOPED_TRACE(worldjson::HexFromFloat(c.value));
            Json::Value written, read;
            serializer.PutFloat("v", c.value, written);
            // The list form is written beside the single form because it follows other rules for 0
            // and 1.
            serializer.PutVector("list", b2Vec2(c.value, c.value), written, 0);
            ASSERT_TRUE(writer_support::ParseText(StyledText(written), read));
            const float expected = c.value == 0.0f ? 0.0f : c.value; // -0 reads back as +0
            // The default of 5 is in none of the cases, so a member that was missing or not
            // understood could not pass by chance.
            EXPECT_EQ(Bits(worldjson::GetFloat("v", read, 5.0f)), Bits(expected));
            const float listed = worldjson::GetVector("list", read, 0).x;
            // A list in numeric mode writes zero as a real, which keeps the sign of -0. Hex mode
            // shortens both zeros to the integer 0, so -0 comes back as +0 there.
            EXPECT_EQ(Bits(listed), Bits(c.value == 0.0f && !numericFloats ? 0.0f : c.value));
        }
    }
}

TEST(FloatEncoding, HexFromFloatIsEightUppercaseDigits)
{
    EXPECT_EQ(worldjson::HexFromFloat(0.0f), "00000000");
    // The sign of zero is kept at this level; it is PutFloat that turns -0 into the integer 0.
    EXPECT_EQ(worldjson::HexFromFloat(-0.0f), "80000000");
    EXPECT_EQ(worldjson::HexFromFloat(1.0f), "3F800000");
    // The smallest negative denormal has just the sign bit and the lowest bit set, which shows
    // that the zeros between them are padded out.
    EXPECT_EQ(worldjson::HexFromFloat(-std::numeric_limits<float>::denorm_min()), "80000001");
}

TEST(VectorEncoding, ZeroVectorIsTheIntegerZeroElseAnObject)
{
    for (const bool numericFloats : {false, true})
    {
        SCOPED_TRACE(numericFloats ? "numeric" : "hex");
        WorldJsonSerializer serializer(numericFloats);
        Json::Value value;
        // Zero is judged by value, so a -0 component does not stop the short form.
        serializer.PutVector("zero", b2Vec2(0.0f, -0.0f), value);
        serializer.PutVector("v", b2Vec2(1.0f, 2.5f), value);
        // One zero component is not enough for the short form of the vector: the object stays,
        // with each component shortened on its own.
        serializer.PutVector("axis", b2Vec2(-0.0f, 1.0f), value);
        EXPECT_EQ(value["zero"], Json::Value(0));
        EXPECT_EQ(value["v"]["x"], Json::Value(1));
        EXPECT_EQ(value["v"]["y"], numericFloats ? Json::Value(2.5) : Json::Value("40200000"));
        EXPECT_EQ(value["v"].size(), 2u);
        EXPECT_EQ(value["axis"]["x"], Json::Value(0));
        EXPECT_EQ(value["axis"]["y"], Json::Value(1));
    }
}

TEST(VectorEncoding, ListsHaveNoShortFormsInNumericModeAndOnlyZeroInHexMode)
{
    // The points hold 0, 1 and -0 in different places, so each short form that a single float
    // could take gets its chance to appear in a list.
    const b2Vec2 points[] = {b2Vec2(0.0f, 1.0f), b2Vec2(1.0f, 0.0f), b2Vec2(-0.0f, 2.5f)};
    WorldJsonSerializer numeric(true);
    WorldJsonSerializer hex(false);
    Json::Value n, h;
    for (int i = 0; i < 3; ++i)
    {
        numeric.PutVector("vertices", points[i], n, i);
        hex.PutVector("vertices", points[i], h, i);
    }
    ASSERT_EQ(n["vertices"]["x"].size(), 3u);
    ASSERT_EQ(n["vertices"]["y"].size(), 3u);
    for (Json::ArrayIndex i = 0; i < 3; ++i)
    {
        for (const char* axis : {"x", "y"})
        {
            // Comparing types is what tells a real 0.0 or 1.0 from the integers a single float
            // would become.
            EXPECT_EQ(n["vertices"][axis][i].type(), Json::realValue) << axis << i;
        }
    }
    EXPECT_EQ(n["vertices"]["y"][2], Json::Value(2.5));

    // In hex mode 1 stays "3F800000" inside a list though a single float of 1 is written as an
    // integer. Both 0 and -0 are still shortened.
    const Json::Value hexX[] = {Json::Value(0), Json::Value("3F800000"), Json::Value(0)};
    const Json::Value hexY[] = {Json::Value("3F800000"), Json::Value(0), Json::Value("40200000")};
    for (Json::ArrayIndex i = 0; i < 3; ++i)
    {
        EXPECT_EQ(h["vertices"]["x"][i], hexX[i]) << i;
        EXPECT_EQ(h["vertices"]["y"][i], hexY[i]) << i;
    }
}

/// A world with one body, made from a definition that a case may change first.
class BodyWriter : public ::testing::Test
{
protected:
    BodyWriter() : world(b2Vec2(0.0f, -10.0f)) {}
    /// Whatever world a case left is also written straight to text.
    ~BodyWriter() override { writer_support::ExpectDirectTextsInBothModes(world); }

    // Creates a dynamic body unless `change` sets another type. Bodies pile up in the world over a
    // test, so the check on teardown writes all of them together.
    b2Body* MakeBody(const std::function<void(b2BodyDef&)>& change)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        change(def);
        return world.CreateBody(&def);
    }

    // Uses a new serializer for each call, so no name or index carries over from an earlier body.
    Json::Value Write(b2Body* body, bool numericFloats = true)
    {
        WorldJsonSerializer serializer(numericFloats);
        return serializer.BodyToValue(body);
    }

    // Members are destroyed after the destructor's body has run, so the world is still whole when
    // ~BodyWriter writes it.
    b2World world;
};

/// One member written only when it is not its default: the change to the definition and the
/// value written then.
template <typename Def> struct OptionalMemberCase
{
    const char* key;
    std::function<void(Def&)> change;
    Json::Value expected; // null: the member is left out
};

// A missing member reads as null through the const operator[], just like one written as null.
// isMember tells the two apart, so a null expectation really means that the key is absent.
void ExpectOptionalMember(const Json::Value& value, const char* key, const Json::Value& expected)
{
    if (expected.isNull())
    {
        EXPECT_FALSE(value.isMember(key)) << key << " in " << StyledText(value);
    }
    else
    {
        EXPECT_EQ(value[key], expected) << key << " in " << StyledText(value);
    }
}

TEST_F(BodyWriter, MembersAtTheirDefaultsAreLeftOut)
{
    // What counts as the default differs by member: gravityScale is left out at 1 and so must be
    // written at 0, while awake is left out when false. A static body has no awake member although
    // its definition asks for one, and a damping of -0 equals 0 and is dropped.
    const OptionalMemberCase<b2BodyDef> cases[] = {
        {"linearDamping", [](b2BodyDef&) {}, Json::Value()},
        {"linearDamping", [](b2BodyDef& d) { d.linearDamping = 0.5f; }, Json::Value(0.5)},
        {"linearDamping", [](b2BodyDef& d) { d.linearDamping = -0.0f; }, Json::Value()},
        {"angularDamping", [](b2BodyDef&) {}, Json::Value()},
        {"angularDamping", [](b2BodyDef& d) { d.angularDamping = 1.0f; }, Json::Value(1)},
        {"gravityScale", [](b2BodyDef&) {}, Json::Value()},
        {"gravityScale", [](b2BodyDef& d) { d.gravityScale = 0.0f; }, Json::Value(0)},
        {"gravityScale", [](b2BodyDef& d) { d.gravityScale = -2.0f; }, Json::Value(-2.0)},
        {"bullet", [](b2BodyDef&) {}, Json::Value()},
        {"bullet", [](b2BodyDef& d) { d.bullet = true; }, Json::Value(true)},
        {"allowSleep", [](b2BodyDef&) {}, Json::Value()},
        {"allowSleep", [](b2BodyDef& d) { d.allowSleep = false; }, Json::Value(false)},
        {"awake", [](b2BodyDef&) {}, Json::Value(true)},
        {"awake", [](b2BodyDef& d) { d.awake = false; }, Json::Value()},
        {"awake", [](b2BodyDef& d) { d.type = b2_staticBody; }, Json::Value()},
        {"active", [](b2BodyDef&) {}, Json::Value()},
        {"active", [](b2BodyDef& d) { compat::SetActive(d, false); }, Json::Value(false)},
        {"fixedRotation", [](b2BodyDef&) {}, Json::Value()},
        {"fixedRotation", [](b2BodyDef& d) { d.fixedRotation = true; }, Json::Value(true)},
    };
    for (const auto& c : cases)
    {
        const Json::Value value = Write(MakeBody(c.change));
        ExpectOptionalMember(value, c.key, c.expected);
    }
}

TEST_F(BodyWriter, BodyAtRestAtTheOriginHasIntegerZerosInBothModes)
{
    b2Body* body = MakeBody([](b2BodyDef&) {});
    for (const bool numericFloats : {false, true})
    {
        // The four members stay in the output even at zero, unlike the optional ones, and the
        // vectors among them shrink to a plain 0.
        const Json::Value value = Write(body, numericFloats);
        for (const char* key : {"position", "angle", "linearVelocity", "angularVelocity"})
        {
            EXPECT_EQ(value[key], Json::Value(0)) << key;
        }
    }
}

TEST_F(BodyWriter, MotionIsWrittenInTheFloatMode)
{
    b2Body* body = MakeBody(
        [](b2BodyDef& d)
        {
            // Mixes 0 and 1, which become integers, with values that need hex: -2 is C0000000, 0.5
            // is 3F000000, 3 is 40400000 and -0.25 is BE800000.
            d.position.Set(1.0f, -2.0f);
            d.angle = 0.5f;
            d.linearVelocity.Set(0.0f, 3.0f);
            d.angularVelocity = -0.25f;
        });
    const Json::Value value = Write(body, false);
    EXPECT_EQ(value["position"]["x"], Json::Value(1));
    EXPECT_EQ(value["position"]["y"], Json::Value("C0000000"));
    EXPECT_EQ(value["angle"], Json::Value("3F000000"));
    EXPECT_EQ(value["linearVelocity"]["x"], Json::Value(0));
    EXPECT_EQ(value["linearVelocity"]["y"], Json::Value("40400000"));
    EXPECT_EQ(value["angularVelocity"], Json::Value("BE800000"));
}

TEST_F(BodyWriter, MassDataHoldsTheInertiaAboutTheOrigin)
{
    b2Body* body = MakeBody([](b2BodyDef&) {});
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    // Placed off the origin so that the inertia about the origin and the one about the centre of
    // mass differ widely.
    circle.m_p.Set(2.0f, -1.0f);
    body->CreateFixture(&circle, 2.0f);

    const Json::Value value = Write(body, false);
    const float mass = body->GetMass();
    const float aboutCentre = 0.5f * mass * 0.25f;
    const float aboutOrigin = writer_support::DecodeFloat(value["massData-I"]);
    EXPECT_EQ(Bits(writer_support::DecodeFloat(value["massData-mass"])), Bits(mass));
    EXPECT_EQ(Bits(aboutOrigin), Bits(body->GetInertia()));
    // By the parallel axis theorem the distance adds mass * (2^2 + 1^2). The mass is 2 * pi *
    // 0.25, about 1.571, so the inertia is about 0.196 + 7.854 = 8.05; the inertia about the
    // centre would be the 0.196 alone.
    EXPECT_NEAR(aboutOrigin, aboutCentre + mass * 5.0f, 1e-4f);
    EXPECT_EQ(value["massData-center"]["x"], Json::Value("40000000"));
    EXPECT_EQ(value["massData-center"]["y"], Json::Value("BF800000"));
}

TEST_F(BodyWriter, MassDataIsLeftOutWhereItIsZero)
{
    b2CircleShape circle;
    circle.m_radius = 0.5f;

    b2Body* ground = MakeBody([](b2BodyDef& d) { d.type = b2_staticBody; });
    // A static body keeps zero mass whatever the density of its fixtures, so none of the three
    // members is due.
    ground->CreateFixture(&circle, 1.0f);
    const Json::Value groundValue = Write(ground);
    for (const char* key : {"massData-mass", "massData-center", "massData-I"})
    {
        EXPECT_FALSE(groundValue.isMember(key)) << key;
    }

    // Each member is decided on its own: a circle at the origin has mass and inertia, but its
    // centre is the zero vector and is left out.
    b2Body* centred = MakeBody([](b2BodyDef&) {});
    centred->CreateFixture(&circle, 1.0f);
    const Json::Value centredValue = Write(centred);
    EXPECT_TRUE(centredValue.isMember("massData-mass"));
    EXPECT_TRUE(centredValue.isMember("massData-I"));
    EXPECT_FALSE(centredValue.isMember("massData-center"));
}

TEST(BodyTypes, TypeCarriesItsCommentOnTheSameLine)
{
    const struct
    {
        b2BodyType type;
        const char* line;
    } cases[] = {
        {b2_staticBody, "\"type\" : 0 //static"},
        {b2_kinematicBody, "\"type\" : 1 //kinematic"},
        {b2_dynamicBody, "\"type\" : 2 //dynamic"},
    };
    for (const auto& c : cases)
    {
        b2World world(b2Vec2(0.0f, 0.0f));
        b2BodyDef def;
        def.type = c.type;
        world.CreateBody(&def);
        WorldJsonSerializer serializer(false);
        const Json::Value value = serializer.WorldToValue(&world);
        EXPECT_EQ(value["body"][0]["type"], Json::Value(int(c.type)));
        // "type" sorts after every other body member, so no comma stands before the comment.
        const std::string text = writer_support::ExpectDirectTextsMatchTree(serializer, &world);
        // The newline in the search makes sure that nothing, a comma least of all, follows the
        // comment on its line.
        EXPECT_NE(text.find(std::string(c.line) + "\n"), std::string::npos) << text;

        Json::Value parsed;
        // The comments make the text more than strict JSON, so it is parsed again to show that a
        // reader that allows comments still gets the type.
        ASSERT_TRUE(writer_support::ParseText(text, parsed));
        EXPECT_EQ(parsed["body"][0]["type"], Json::Value(int(c.type)));
    }
}

/// A world with one dynamic body whose single fixture a case makes.
class FixtureWriter : public ::testing::Test
{
protected:
    FixtureWriter() : world(b2Vec2(0.0f, -10.0f))
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        body = world.CreateBody(&def);
    }

    // Starts from a circle of radius 1 that `change` may alter or replace. CreateFixture clones
    // the shape, so the local circle may go out of scope while the fixture lives on.
    b2Fixture* MakeFixture(const std::function<void(b2FixtureDef&)>& change)
    {
        b2CircleShape circle;
        circle.m_radius = 1.0f;
        b2FixtureDef def;
        def.shape = &circle;
        change(def);
        return body->CreateFixture(&def);
    }

    // Runs while the world still exists, so every fixture a test has made on the shared body also
    // goes through both text writers in both modes.
    ~FixtureWriter() override { writer_support::ExpectDirectTextsInBothModes(world); }

    Json::Value Write(b2Fixture* fixture, bool numericFloats = true)
    {
        return WorldJsonSerializer(numericFloats).FixtureToValue(fixture);
    }

    b2World world;
    // Owned by the world; fixtures made in one test all hang on it.
    b2Body* body;
};

TEST_F(FixtureWriter, MembersAndFilterBitsAtTheirDefaultsAreLeftOut)
{
    // Friction is left out at 0, not at the 0.2 a definition starts with, so an untouched fixture
    // does write it, as the double that 0.2f widens to. The extreme filter values check signs:
    // category bits 0x8000 must give 32768 and not -32768, while the group index does go down to
    // -32768.
    const OptionalMemberCase<b2FixtureDef> cases[] = {
        {"restitution", [](b2FixtureDef&) {}, Json::Value()},
        {"restitution", [](b2FixtureDef& d) { d.restitution = 0.25f; }, Json::Value(0.25)},
        {"friction", [](b2FixtureDef&) {}, Json::Value(double(0.2f))},
        {"friction", [](b2FixtureDef& d) { d.friction = 0.0f; }, Json::Value()},
        {"friction", [](b2FixtureDef& d) { d.friction = 1.0f; }, Json::Value(1)},
        {"density", [](b2FixtureDef&) {}, Json::Value()},
        {"density", [](b2FixtureDef& d) { d.density = 3.0f; }, Json::Value(3.0)},
        {"sensor", [](b2FixtureDef&) {}, Json::Value()},
        {"sensor", [](b2FixtureDef& d) { d.isSensor = true; }, Json::Value(true)},
        {"filter-categoryBits", [](b2FixtureDef&) {}, Json::Value()},
        {"filter-categoryBits", [](b2FixtureDef& d) { d.filter.categoryBits = 0; }, Json::Value(0)},
        {"filter-categoryBits", [](b2FixtureDef& d) { d.filter.categoryBits = 0x8000; },
         Json::Value(32768)},
        {"filter-maskBits", [](b2FixtureDef&) {}, Json::Value()},
        {"filter-maskBits", [](b2FixtureDef& d) { d.filter.maskBits = 0; }, Json::Value(0)},
        {"filter-maskBits", [](b2FixtureDef& d) { d.filter.maskBits = 0xFFFE; },
         Json::Value(65534)},
        {"filter-groupIndex", [](b2FixtureDef&) {}, Json::Value()},
        {"filter-groupIndex", [](b2FixtureDef& d) { d.filter.groupIndex = -1; }, Json::Value(-1)},
        {"filter-groupIndex", [](b2FixtureDef& d) { d.filter.groupIndex = -32768; },
         Json::Value(-32768)},
        {"filter-groupIndex", [](b2FixtureDef& d) { d.filter.groupIndex = 32767; },
         Json::Value(32767)},
    };
    for (const auto& c : cases)
    {
        const Json::Value value = Write(MakeFixture(c.change));
        ExpectOptionalMember(value, c.key, c.expected);
    }
}

TEST_F(FixtureWriter, CircleInHexMode)
{
    b2CircleShape circle;
    circle.m_radius = 1.0f;
    circle.m_p.Set(0.5f, 0.0f);
    const Json::Value value = Write(body->CreateFixture(&circle, 1.0f), false);
    EXPECT_EQ(value["circle"]["radius"], Json::Value(1));
    EXPECT_EQ(value["circle"]["center"]["x"], Json::Value("3F000000"));
    EXPECT_EQ(value["circle"]["center"]["y"], Json::Value(0));
    // getMemberNames is sorted, so this fixes the exact set of members. Friction is there because
    // its starting value of 0.2 is not the one left out.
    EXPECT_EQ(value.getMemberNames(), (Json::Value::Members{"circle", "density", "friction"}));
}

TEST_F(FixtureWriter, TwoSidedEdgeHasNoGhostVertices)
{
    b2EdgeShape edge;
    compat::SetEdge(edge, b2Vec2(-1.0f, 0.0f), b2Vec2(2.0f, 0.5f));
    const Json::Value value = Write(body->CreateFixture(&edge, 0.0f))["edge"];
    // Comparing the whole list of names also shows that no flag for an absent ghost vertex is
    // written.
    EXPECT_EQ(value.getMemberNames(), (Json::Value::Members{"vertex1", "vertex2"}));
    EXPECT_EQ(value["vertex1"]["x"], Json::Value(-1.0));
    EXPECT_EQ(value["vertex1"]["y"], Json::Value(0));
    EXPECT_EQ(value["vertex2"]["y"], Json::Value(0.5));
}

TEST_F(FixtureWriter, OneSidedEdgeHasBothGhostVertices)
{
    b2EdgeShape edge;
    // The arguments run from ghost vertex 0 through the edge itself to ghost vertex 3. The two
    // ghosts have different coordinates, so swapping them would show.
    edge.SetOneSided(b2Vec2(-2.0f, 1.0f), b2Vec2(-1.0f, 0.0f), b2Vec2(1.0f, 0.0f),
                     b2Vec2(2.0f, 0.0f));
    const Json::Value value = Write(body->CreateFixture(&edge, 0.0f), false)["edge"];
    EXPECT_EQ(value.getMemberNames(),
              (Json::Value::Members{"hasVertex0", "hasVertex3", "oneSided", "vertex0", "vertex1",
                                    "vertex2", "vertex3"}));
    EXPECT_EQ(value["oneSided"], Json::Value(true));
    EXPECT_EQ(value["hasVertex0"], Json::Value(true));
    EXPECT_EQ(value["hasVertex3"], Json::Value(true));
    EXPECT_EQ(value["vertex0"]["x"], Json::Value("C0000000"));
    EXPECT_EQ(value["vertex0"]["y"], Json::Value(1));
    EXPECT_EQ(value["vertex3"]["x"], Json::Value("40000000"));
    EXPECT_EQ(value["vertex3"]["y"], Json::Value(0));
}

TEST_F(FixtureWriter, PolygonVerticesInTheirOwnOrder)
{
    b2PolygonShape box;
    box.SetAsBox(0.5f, 1.0f);
    const Json::Value value = Write(body->CreateFixture(&box, 1.0f), false)["polygon"];
    ASSERT_EQ(value["vertices"]["x"].size(), 4u);
    ASSERT_EQ(value["vertices"]["y"].size(), 4u);
    for (Json::ArrayIndex i = 0; i < 4; ++i)
    {
        // SetAsBox fills m_vertices, and the written order must follow it index by index.
        // Comparing bits shows that no rounding took place.
        EXPECT_EQ(Bits(writer_support::DecodeFloat(value["vertices"]["x"][i])),
                  Bits(box.m_vertices[i].x));
        EXPECT_EQ(Bits(writer_support::DecodeFloat(value["vertices"]["y"][i])),
                  Bits(box.m_vertices[i].y));
    }
    EXPECT_EQ(value["vertices"]["y"][2], Json::Value("3F800000")); // 1 has no short form
}

TEST_F(FixtureWriter, ChainWritesTheGhostVerticesItHas)
{
    const b2Vec2 vertices[] = {b2Vec2(1.0f, 0.0f), b2Vec2(2.0f, 0.0f), b2Vec2(3.0f, 1.0f)};
    const b2Vec2 prev(0.0f, 1.0f);
    const b2Vec2 next(4.0f, 0.0f);
    const struct
    {
        const b2Vec2* prev;
        const b2Vec2* next;
        // The names expected, in sorted order. None of the lists has "oneSided", since each chain
        // is made two-sided before it is written.
        Json::Value::Members members;
    } cases[] = {
        {nullptr, nullptr, {"vertices"}},
        {&prev, nullptr, {"hasPrevVertex", "prevVertex", "vertices"}},
        {nullptr, &next, {"hasNextVertex", "nextVertex", "vertices"}},
        {&prev, &next, {"hasNextVertex", "hasPrevVertex", "nextVertex", "prevVertex", "vertices"}},
    };
    for (const auto& c : cases)
    {
        b2ChainShape chain;
        compat::CreateChain(chain, vertices, 3, c.prev, c.next);
        b2Fixture* fixture = body->CreateFixture(&chain, 0.0f);
        // Acts on the fixture, whose shape is the copy that gets written, and not on the local
        // chain.
        compat::MakeTwoSided(fixture);
        const Json::Value value = Write(fixture, false)["chain"];
        SCOPED_TRACE(StyledText(value));
        EXPECT_EQ(value.getMemberNames(), c.members);
        // The first vertex is (1, 0): in a list the 1 stays hex and the 0 becomes an integer. The
        // ghost vertices below are single vectors, so there a 1 is shortened as well.
        EXPECT_EQ(value["vertices"]["x"][0], Json::Value("3F800000"));
        EXPECT_EQ(value["vertices"]["y"][0], Json::Value(0));
        EXPECT_EQ(value["vertices"]["x"].size(), 3u);
        if (c.prev != nullptr)
        {
            EXPECT_EQ(value["hasPrevVertex"], Json::Value(true));
            EXPECT_EQ(value["prevVertex"]["y"], Json::Value(1));
        }
        if (c.next != nullptr)
        {
            EXPECT_EQ(value["hasNextVertex"], Json::Value(true));
            EXPECT_EQ(value["nextVertex"]["x"], Json::Value("40800000"));
        }
    }
}

TEST_F(FixtureWriter, ClosedChainRepeatsItsFirstVertex)
{
    const b2Vec2 vertices[] = {b2Vec2(0.0f, 0.0f), b2Vec2(2.0f, 0.0f), b2Vec2(1.0f, 2.0f)};
    b2ChainShape loop;
    // CreateLoop stores the first vertex again at the end, so three points become four. The
    // fixture is written as a plain chain and the repeated vertex is what closes it.
    loop.CreateLoop(vertices, 3);
    const Json::Value value = Write(body->CreateFixture(&loop, 0.0f));
    EXPECT_FALSE(value.isMember("loop"));
    const Json::Value& xs = value["chain"]["vertices"]["x"];
    // Asserted first because the next check reads index 3.
    ASSERT_EQ(xs.size(), 4u);
    EXPECT_EQ(xs[3], xs[0]);
    EXPECT_EQ(value["chain"]["vertices"]["y"][3], value["chain"]["vertices"]["y"][0]);
}

TEST_F(FixtureWriter, UnknownShapeTypeIsReportedAndTheFixtureKept)
{
    b2Fixture* fixture = MakeFixture([](b2FixtureDef& d) { d.density = 2.0f; });
    // No shape of another type can be made; pretend for the write and restore it before the
    // world, which frees shapes by type, is destroyed.
    b2Shape* shape = fixture->GetShape();
    shape->m_type = b2Shape::e_typeCount;
    Json::Value document;
    std::string output;
    {
        // The block limits the redirection of std::cout to the write, and the text is taken out
        // before the capture ends.
        CoutCapture capture;
        document = WorldJsonSerializer(true).WorldToValue(&world);
        output = capture.Text();
    }
    // Put back ahead of the checks, and so also ahead of ~FixtureWriter, which writes this world
    // again and would meet the false type.
    shape->m_type = b2Shape::e_circle;
    // e_typeCount is 4, one past the last real shape type.
    EXPECT_EQ(output, "Unknown shape type : 4\n");
    const Json::Value& value = document["body"][0]["fixture"][0];
    // The fixture keeps its place and its other members and merely lacks a shape.
    EXPECT_EQ(value.getMemberNames(), (Json::Value::Members{"density", "friction"}));
}

/// A world with every kind of body, fixture and joint, named in part.
std::unique_ptr<b2World> MakeMixedWorld(WorldJsonSerializer& serializer)
{
    auto world = std::make_unique<b2World>(b2Vec2(0.0f, -10.0f));
    b2BodyDef def;
    b2Body* ground = world->CreateBody(&def);
    b2EdgeShape edge;
    compat::SetEdge(edge, b2Vec2(-10.0f, 0.0f), b2Vec2(10.0f, 0.0f));
    // Names are kept in the serializer and not in Box2D, so the caller has to write this world
    // with the same serializer to see them.
    serializer.AssignName(ground->CreateFixture(&edge, 0.0f), "floor");
    def.type = b2_dynamicBody;
    def.position.Set(0.0f, 2.0f);
    b2Body* wheel = world->CreateBody(&def);
    b2CircleShape circle;
    circle.m_radius = 0.4f;
    wheel->CreateFixture(&circle, 1.0f);
    serializer.AssignName(wheel, "wheel");
    def.position.Set(1.0f, 2.0f);
    b2Body* box = world->CreateBody(&def);
    b2PolygonShape polygon;
    polygon.SetAsBox(0.3f, 0.2f);
    box->CreateFixture(&polygon, 1.0f);

    b2RevoluteJointDef revolute;
    // The hinge and the slider both have the ground as first body, so the gear made from their
    // second bodies couples the wheel and the box.
    revolute.Initialize(ground, wheel, wheel->GetPosition());
    b2Joint* hinge = world->CreateJoint(&revolute);
    serializer.AssignName(hinge, "hinge");
    b2PrismaticJointDef prismatic;
    prismatic.Initialize(ground, box, box->GetPosition(), b2Vec2(0.0f, 1.0f));
    b2Joint* slider = world->CreateJoint(&prismatic);
    // Comes last because a gear refers to two joints that must already exist.
    writer_support::CreateGear(*world, hinge, slider, 2.0f);
    // One step under gravity makes the written state a result of the solver and not a copy of the
    // definitions.
    world->Step(1.0f / 60.0f, 8, 3);
    return world;
}

TEST(WholeWorld, WritingTheSameWorldTwiceGivesEqualText)
{
    for (const bool numericFloats : {false, true})
    {
        WorldJsonSerializer serializer(numericFloats);
        std::unique_ptr<b2World> world = MakeMixedWorld(serializer);
        // This call has already written the world as a tree, as a string and to a file, so the
        // write after it would show any state left behind by those.
        const std::string first =
            writer_support::ExpectDirectTextsMatchTree(serializer, world.get());
        const std::string second = StyledText(serializer.WorldToValue(world.get()));
        EXPECT_EQ(first, second);
        // The counts belong to the latest write: ground, wheel and box, then hinge, slider and
        // gear.
        EXPECT_EQ(serializer.WrittenBodyCount(), 3u);
        EXPECT_EQ(serializer.WrittenJointCount(), 3u);
        EXPECT_NE(first.find("\"name\" : \"hinge\""), std::string::npos);

        Json::Value parsed;
        ASSERT_TRUE(writer_support::ParseText(first, parsed));
        EXPECT_EQ(parsed["body"].size(), 3u);
        EXPECT_EQ(parsed["joint"].size(), 3u);

        // Every write starts its index maps afresh.
        b2World empty(b2Vec2(0.0f, 0.0f));
        // The same serializer writes an empty world, so the counts must drop from 3 to 0.
        serializer.WorldToValue(&empty);
        EXPECT_TRUE(serializer.WrittenBodyCount() == 0);
        EXPECT_TRUE(serializer.WrittenJointCount() == 0);
    }
}

TEST(WholeWorld, BodiesFollowTheWorldListAndIndexTheirPositions)
{
    WorldJsonSerializer serializer(false);
    std::unique_ptr<b2World> world = MakeMixedWorld(serializer);
    const Json::Value value = serializer.WorldToValue(world.get());
    int i = 0;
    // Box2D lists the newest body first, so the box has index 0, the wheel 1 and the ground 2.
    // Joints refer to bodies by such indexes, which is why each must match the body's place in the
    // written array.
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext(), ++i)
    {
        EXPECT_EQ(serializer.WrittenIndex(body), i);
        EXPECT_EQ(value["body"][i]["type"], Json::Value(int(body->GetType())));
        EXPECT_EQ(value["body"][i]["fixture"].size(), 1u);
    }
    // Goes from the name to the body, then to its written index and back to the name in the
    // document, which ties the serializer's name and index lookups together.
    EXPECT_EQ(value["body"][serializer.WrittenIndex(serializer.FindBody("wheel"))]["name"],
              Json::Value("wheel"));
}

} // namespace
