// Helpers for the writer tests: styled text of a tree, a std::cout capture, an independent
// decoder of the float encoding so that written values can be checked bit for bit, and gears.

#ifndef WRITER_SUPPORT_H
#define WRITER_SUPPORT_H

#include <box2d/box2d.h>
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

/// Parses text with comments allowed; fails the calling test through the returned flag.
inline bool ParseText(const std::string& text, Json::Value& value)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    return Json::Reader().parse(text, value);
#pragma GCC diagnostic pop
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
