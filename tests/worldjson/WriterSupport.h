// Helpers for the writer tests: styled text of a tree, a written file's text, a parse, a
// std::cout capture, an independent decoder of the float encoding so that written values can be
// checked bit for bit, and gears.

#ifndef WRITER_SUPPORT_H
#define WRITER_SUPPORT_H

#include "TempFolder.h"
#include "WorldJsonSerializer.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

namespace writer_support
{

/// The text jsoncpp's string writer makes of the tree.
inline std::string StyledText(const Json::Value& value)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return Json::StyledWriter().write(value);
#pragma GCC diagnostic pop
}

/// The text jsoncpp's stream writer makes of the tree, indented by three spaces (the file form).
inline std::string StreamText(const Json::Value& value)
{
    std::ostringstream text;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::StyledStreamWriter("   ").write(text, value);
#pragma GCC diagnostic pop
    return text.str();
}

/// Where two texts first differ, with a little of each around it; empty when they are equal.
/// (gtest's own diff of texts of megabytes would take far too much memory.)
inline std::string FirstDifference(const std::string& actual, const std::string& expected)
{
    if (actual == expected)
    {
        return std::string();
    }
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
    {
        ++at;
    }
    const size_t from = at > 80 ? at - 80 : 0;
    return "first difference at byte " + std::to_string(at) + " of " +
           std::to_string(actual.size()) + " / " + std::to_string(expected.size()) +
           "\nwritten: ..." + actual.substr(from, 160) + "\nexpected: ..." +
           expected.substr(from, 160);
}

/// The text WorldToFile writes of `world`, read back from a file in a folder of its own.
inline std::string FileTextOf(WorldJsonSerializer& serializer, b2World* world)
{
    const TempFolder folder("worldjson-written");
    const std::string path = folder.File("world.json");
    serializer.WorldToFile(world, path.c_str());
    return FileText(path);
}

/// Checks that the entry points write, without a tree, exactly the text that jsoncpp's styled
/// writers make of WorldToValue's tree: WorldToString the StyledWriter text, WorldToFile the
/// stream writer's. The writes' messages are dropped. Returns the tree's string text.
inline std::string ExpectDirectTextsMatchTree(WorldJsonSerializer& serializer, b2World* world)
{
    const worldjson::MessageHandler saved = serializer.GetMessageHandler();
    serializer.SetMessageHandler([](const WorldJsonMessage&) {});
    const Json::Value tree = serializer.WorldToValue(world);
    const std::string text = StyledText(tree);
    EXPECT_EQ(FirstDifference(serializer.WorldToString(world), text), "")
        << "WorldToString differs from the tree";

    const std::string written = FileTextOf(serializer, world);
    EXPECT_EQ(FirstDifference(written, StreamText(tree)), "")
        << "WorldToFile differs from the tree";
    serializer.SetMessageHandler(saved);
    return text;
}

/// The same check for a world without names, in both float modes.
inline void ExpectDirectTextsInBothModes(b2World& world)
{
    for (const bool numericFloats : {false, true})
    {
        WorldJsonSerializer serializer(numericFloats);
        ExpectDirectTextsMatchTree(serializer, &world);
    }
}

/// Parses text with comments allowed; fails the calling test through the returned flag.
inline bool ParseText(const std::string& text, Json::Value& value)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return Json::Reader().parse(text, value);
#pragma GCC diagnostic pop
}

/// The tree of `text`, which must parse.
inline Json::Value Parsed(const std::string& text)
{
    Json::Value value;
    EXPECT_TRUE(ParseText(text, value));
    return value;
}

/// Redirects std::cout into a string for as long as it lives.
class CoutCapture
{
public:
    CoutCapture() : m_previous(std::cout.rdbuf(m_buffer.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(m_previous); }
    CoutCapture(const CoutCapture&) = delete;
    CoutCapture& operator=(const CoutCapture&) = delete;
    std::string Text() const { return m_buffer.str(); }

private:
    std::ostringstream m_buffer;
    std::streambuf* m_previous;
};

inline uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

/// Decodes one value of the float encoding: a number, or a string of 8 hexadecimal digits.
inline float DecodeFloat(const Json::Value& value)
{
    if (value.isString())
    {
        unsigned bits = 0;
        std::sscanf(value.asCString(), "%8X", &bits);
        float result;
        std::memcpy(&result, &bits, sizeof result);
        return result;
    }
    return value.asFloat();
}

/// A gear joint coupling two revolute or prismatic joints, between their second bodies.
inline b2Joint* CreateGear(b2World& world, b2Joint* joint1, b2Joint* joint2, float ratio)
{
    b2GearJointDef def;
    def.bodyA = joint1->GetBodyB();
    def.bodyB = joint2->GetBodyB();
    def.joint1 = joint1;
    def.joint2 = joint2;
    def.ratio = ratio;
    return world.CreateJoint(&def);
}

} // namespace writer_support

#endif
