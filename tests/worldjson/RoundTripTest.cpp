// A world written, read back and written again: the same world, listed the other way round.

#include "ReaderSupport.h"
#include "SampleWorld.h"
#include "WorldGen.h"
#include "WorldJsonSerializer.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

using reader_support::Read;
using reader_support::ReadText;
using writer_support::Parsed;
using writer_support::ParseText;

namespace
{

/// A copy of `array` in the reverse order.
Json::Value Reversed(const Json::Value& array)
{
    Json::Value result(Json::arrayValue);
    for (Json::ArrayIndex i = array.size(); i > 0; --i)
    {
        result.append(array[i - 1]);
    }
    return result;
}

/// The document that writing the world read from `document` gives: Box2D puts every new body,
/// fixture and joint at the head of its list, so each list comes out reversed (gear joints
/// still last) and the indices follow the new order. The weld joint's reference angle does not
/// survive a read.
Json::Value AsWrittenAgain(const Json::Value& document)
{
    Json::Value result = document;
    const Json::ArrayIndex bodyCount = document["body"].size();
    result["body"] = Reversed(document["body"]);
    for (Json::Value& body : result["body"])
    {
        if (body.isMember("fixture"))
        {
            body["fixture"] = Reversed(body["fixture"]);
        }
    }

    Json::Value plain(Json::arrayValue);
    Json::Value gears(Json::arrayValue);
    for (const Json::Value& joint : document["joint"])
    {
        (joint["type"] == "gear" ? gears : plain).append(joint);
    }
    const int plainCount = int(plain.size());
    const int gearCount = int(gears.size());
    const auto newJoint = [&](int old)
    {
        return old < plainCount ? plainCount - 1 - old
                                : plainCount + gearCount - 1 - (old - plainCount);
    };
    Json::Value joints = Reversed(plain);
    for (const Json::Value& gear : Reversed(gears))
    {
        joints.append(gear);
    }
    for (Json::Value& joint : joints)
    {
        for (const char* key : {"bodyA", "bodyB"})
        {
            joint[key] = int(bodyCount) - 1 - joint[key].asInt();
        }
        if (joint["type"] == "gear")
        {
            joint["joint1"] = newJoint(joint["joint1"].asInt());
            joint["joint2"] = newJoint(joint["joint2"].asInt());
        }
        if (joint["type"] == "weld")
        {
            joint["refAngle"] = 0;
        }
    }
    result["joint"] = joints;
    return result;
}

class RoundTrip : public ::testing::TestWithParam<bool>
{
protected:
    RoundTrip() : m_writer(GetParam()), m_world(sample_world::Make(m_writer))
    {
        m_text = writer_support::ExpectDirectTextsMatchTree(m_writer, m_world.get());
    }

    WorldJsonSerializer m_writer;
    std::unique_ptr<b2World> m_world;
    std::string m_text;
};

TEST_P(RoundTrip, SampleHoldsEveryKindOfTheFormat)
{
    const Json::Value document = Parsed(m_text);
    std::set<int> bodyTypes;
    std::set<std::string> shapes, joints;
    for (const Json::Value& body : document["body"])
    {
        bodyTypes.insert(body["type"].asInt());
        for (const Json::Value& fixture : body["fixture"])
        {
            for (const std::string& key : fixture.getMemberNames())
            {
                shapes.insert(key);
            }
        }
    }
    for (const Json::Value& joint : document["joint"])
    {
        joints.insert(joint["type"].asString());
    }
    EXPECT_EQ(bodyTypes, (std::set<int>{0, 1, 2}));
    for (const char* shape : {"circle", "edge", "chain", "polygon"})
    {
        EXPECT_EQ(shapes.count(shape), 1u) << shape;
    }
    EXPECT_EQ(joints, (std::set<std::string>{"revolute", "prismatic", "distance", "pulley", "mouse",
                                             "gear", "wheel", "weld", "friction", "rope"}));
}

TEST_P(RoundTrip, ReadingAndWritingAgainGivesTheSameWorldInReverseOrder)
{
    WorldJsonSerializer reader(GetParam());
    const Read read = ReadText(reader, m_text);
    ASSERT_NE(read.world, nullptr);
    EXPECT_EQ(read.output, "Note: world is set to use continuous physics.\n"
                           "Note: world is set to use sub stepping.\n"
                           "Recreated behaviour may differ from original.\n");
    const Json::Value first = Parsed(m_text);
    const Json::Value second =
        Parsed(writer_support::ExpectDirectTextsMatchTree(reader, read.world.get()));
    EXPECT_EQ(second, AsWrittenAgain(first)) << reader.WorldToString(read.world.get());
}

TEST_P(RoundTrip, NamesFindTheObjectsOfTheReadWorld)
{
    WorldJsonSerializer reader(GetParam());
    const Read read = ReadText(reader, m_text);
    ASSERT_NE(read.world, nullptr);
    b2Body* crate = reader.FindBody("crate");
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->GetWorld(), read.world.get());
    EXPECT_EQ(crate->GetMass(), 2.0f);
    EXPECT_EQ(reader.FindFixture("tyre")->GetBody(), reader.FindBody("wheel"));
    EXPECT_EQ(reader.FindJoint("gear")->GetType(), e_gearJoint);
    EXPECT_EQ(reader.FindJoint("hand")->GetBodyB(), crate);
    EXPECT_EQ(reader.BodyNameCount(), m_writer.BodyNameCount());
    EXPECT_EQ(reader.FixtureNameCount(), m_writer.FixtureNameCount());
    EXPECT_EQ(reader.JointNameCount(), m_writer.JointNameCount());
}

TEST_P(RoundTrip, TextWrittenAfterTwoReadsIsTheSameForBodiesOffTheGrid)
{
    // Turned and moved bodies put every joint anchor off the float grid of its world point.
    int i = 0;
    for (b2Body* body = m_world->GetBodyList(); body != nullptr; body = body->GetNext(), ++i)
    {
        body->SetTransform(body->GetPosition() + b2Vec2(0.1234567f * i, -3.7654321f),
                           body->GetAngle() + 0.7123457f + 0.31f * i);
    }
    // From a world that was read (a weld joint's reference angle does not survive the first
    // read), by one serializer whose earlier worlds are gone when the next one is read.
    WorldJsonSerializer reader(GetParam());
    std::string first;
    std::string text = m_writer.WorldToString(m_world.get());
    for (int read = 0; read < 3; ++read)
    {
        const Read again = ReadText(reader, text);
        ASSERT_NE(again.world, nullptr);
        text = reader.WorldToString(again.world.get());
        first = read == 0 ? text : first;
    }
    EXPECT_EQ(text, first);
}

INSTANTIATE_TEST_SUITE_P(FloatModes, RoundTrip, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info)
                         { return info.param ? "Numeric" : "Hex"; });

/// The world that writing `world` in the float mode and reading the text back gives.
Read WrittenAndRead(b2World& world, bool numericFloats)
{
    WorldJsonSerializer serializer(numericFloats);
    Read read = ReadText(serializer, serializer.WorldToString(&world));
    EXPECT_NE(read.world, nullptr);
    return read;
}

TEST(RoundTripShapes, OneSidedEdgeReadsBackOneSidedWithItsGhostVertices)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    b2BodyDef def;
    b2EdgeShape edge;
    edge.SetOneSided(b2Vec2(-2.0f, 1.0f), b2Vec2(-1.0f, 0.0f), b2Vec2(1.0f, 0.25f),
                     b2Vec2(2.5f, 0.0f));
    world.CreateBody(&def)->CreateFixture(&edge, 0.0f);
    for (const bool numericFloats : {false, true})
    {
        const Read read = WrittenAndRead(world, numericFloats);
        ASSERT_NE(read.world, nullptr);
        const b2Fixture* fixture = read.world->GetBodyList()->GetFixtureList();
        ASSERT_NE(fixture, nullptr);
        const b2EdgeShape* back = static_cast<const b2EdgeShape*>(fixture->GetShape());
        EXPECT_TRUE(back->m_oneSided);
        EXPECT_EQ(back->m_vertex0, edge.m_vertex0);
        EXPECT_EQ(back->m_vertex1, edge.m_vertex1);
        EXPECT_EQ(back->m_vertex2, edge.m_vertex2);
        EXPECT_EQ(back->m_vertex3, edge.m_vertex3);
    }
}

TEST(RoundTripJoints, SoftDistanceBetweenBodiesThatAreNotDynamicStaysADistanceJoint)
{
    const std::string text = R"({"body": [{"type": 0}, {"type": 1, "position": {"x": 3, "y": 0}}],
        "joint": [{"type": "distance", "bodyA": 0, "bodyB": 1, "length": 2.5, "frequency": 4,
        "dampingRatio": 0.5}]})";
    for (const bool numericFloats : {false, true})
    {
        WorldJsonSerializer serializer(numericFloats);
        const Read read = ReadText(serializer, text);
        ASSERT_NE(read.world, nullptr);
        const Json::Value joint = Parsed(serializer.WorldToString(read.world.get()))["joint"][0];
        EXPECT_EQ(joint["type"], Json::Value("distance"));
        EXPECT_EQ(worldjson::GetFloat("length", joint), 2.5f);
    }
}

TEST(RoundTripHex, EveryFloatComesBackBitForBit)
{
    // Values without a short form, down to the smallest subnormal, in members that the reader
    // passes on to Box2D as they are.
    WorldJsonSerializer serializer(false);
    const std::string text = R"({"gravity": {"x": "80000001", "y": "C11CCCCD"},
        "body": [{"type": 2, "gravityScale": "3DCCCCCD", "fixture": [
        {"friction": "3DCCCCCD", "restitution": "00000001", "circle": {"radius": "44FFFFFF"}}]}]})";
    const Read read = ReadText(serializer, text);
    ASSERT_NE(read.world, nullptr);
    const Json::Value written =
        Parsed(writer_support::ExpectDirectTextsMatchTree(serializer, read.world.get()));
    EXPECT_EQ(written["gravity"], Parsed(text)["gravity"]);
    EXPECT_EQ(written["body"][0]["gravityScale"], "3DCCCCCD");
    const Json::Value& fixture = written["body"][0]["fixture"][0];
    EXPECT_EQ(fixture["friction"], "3DCCCCCD");
    EXPECT_EQ(fixture["restitution"], "00000001");
    EXPECT_EQ(fixture["circle"]["radius"], "44FFFFFF");
}

/// A document of 70,000 prismatic joints between two bodies, each with its own axis that is
/// not of unit length (more than any bounded table of read axes holds).
std::string ManyPrismaticAxes(float y)
{
    std::string text = R"({"body": [{}, {"type": 2, "massData-mass": 1, "massData-I": 1}],
        "joint": [)";
    for (int i = 0; i < 70000; ++i)
    {
        text += std::string(i > 0 ? "," : "") +
                R"({"type": "prismatic", "bodyA": 0, "bodyB": 1, "localAxisA": {"x": )" +
                std::to_string(3.0 + i / 1024.0) + R"(, "y": )" + std::to_string(y) + "}}";
    }
    return text + "]}";
}

TEST(RoundTripMemory, AxesReadStayWithTheirWorldWhateverOtherWorldsRead)
{
    for (const bool numericFloats : {false, true})
    {
        WorldJsonSerializer serializer(numericFloats);
        serializer.SetMessageHandler([](const WorldJsonMessage&) {});
        const Read read = ReadText(serializer, ManyPrismaticAxes(4.0f));
        ASSERT_NE(read.world, nullptr);
        const std::string first = serializer.WorldToString(read.world.get());
        const Read other = ReadText(serializer, ManyPrismaticAxes(5.0f));
        ASSERT_NE(other.world, nullptr);
        EXPECT_EQ(serializer.WorldToString(read.world.get()), first);
        // Written as read (the list comes out reversed).
        const Json::Value joints = Parsed(first)["joint"];
        ASSERT_EQ(joints.size(), 70000u);
        for (const Json::ArrayIndex i : {0u, 69999u})
        {
            EXPECT_EQ(worldjson::GetVector("localAxisA", joints[i]),
                      b2Vec2(float(3.0 + (69999 - i) / 1024.0), 4.0f));
        }
    }
}

TEST(RoundTripVelocity, SleepingSpinningBodiesKeepTheirVelocityBitForBit)
{
    // A body made asleep keeps its velocity, but giving it its centre of mass adds the angular
    // velocity's share of the move, and setting the velocity afterwards would wake it. The
    // generated world has a fifth of its bodies asleep, spinning, with centres off their origin.
    const std::unique_ptr<b2World> built(bench::BuildWorld(bench::GenerateWorld(4000), nullptr));
    for (const bool numericFloats : {false, true})
    {
        WorldJsonSerializer serializer(numericFloats);
        serializer.m_keepOrder = true;
        serializer.SetMessageHandler([](const WorldJsonMessage&) {});
        const std::string written = serializer.WorldToString(built.get());
        const Read read = ReadText(serializer, written);
        ASSERT_NE(read.world, nullptr);
        int asleep = 0;
        for (const b2Body* body = read.world->GetBodyList(); body; body = body->GetNext())
        {
            asleep += body->GetType() == b2_dynamicBody && !body->IsAwake() &&
                      body->GetAngularVelocity() != 0.0f;
        }
        EXPECT_GT(asleep, 400);
        // The bodies as written from the built world and from the one read back: the same, every
        // velocity bit for bit (in numeric mode too, since each float is written exactly).
        const Json::Value before = Parsed(written)["body"];
        const Json::Value after = Parsed(serializer.WorldToString(read.world.get()))["body"];
        ASSERT_EQ(after.size(), before.size());
        for (Json::ArrayIndex i = 0; i < before.size(); ++i)
        {
            ASSERT_EQ(after[i], before[i]) << "body " << i;
        }
    }
}

} // namespace
