#include "RecordingFormat.h"

#include "RandomState.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <sstream>

// Sections: the values' text; the live variables; digests. The header lines are
// RecordingHeader.cpp's, the event lines and the reading of a whole recording
// RecordingReader.cpp's.

std::string FloatText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

bool ParseInt(const std::string& token, long long min, long long max, long long& value)
{
    if (token.empty())
    {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(token.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && value >= min && value <= max;
}

bool ParseFloat(const std::string& token, float& value)
{
    if (token.empty())
    {
        return false;
    }
    char* end = nullptr;
    value = std::strtof(token.c_str(), &end);
    return *end == '\0' && std::isfinite(value);
}

bool ParseHex(const std::string& token, int digits, uint64_t& value)
{
    if (token.size() != size_t(digits))
    {
        return false;
    }
    char* end = nullptr;
    value = std::strtoull(token.c_str(), &end, 16);
    return *end == '\0' && std::isxdigit(static_cast<unsigned char>(token[0]));
}

std::vector<std::string> Tokens(const std::string& line)
{
    std::vector<std::string> tokens;
    std::istringstream stream(line);
    std::string token;
    while (stream >> token)
    {
        tokens.push_back(token);
    }
    return tokens;
}

std::string RestAfter(const std::string& line, int count)
{
    size_t at = 0;
    for (int i = 0; i < count; ++i)
    {
        at = line.find_first_not_of(' ', at);
        at = at == std::string::npos ? line.size() : line.find(' ', at);
        at = at == std::string::npos ? line.size() : at;
    }
    at = line.find_first_not_of(' ', at);
    return at == std::string::npos ? std::string() : line.substr(at);
}

// ---------------------------------------------------------------------------------------------
// The live variables.

const LiveVariable k_liveVariables[] = {
    {"selection", LiveVariable::e_row, &g_testSelection, 0, 0},
    {"hertz", LiveVariable::e_float, &g_panelHertz, 5, 200},
    {"velocityIters", LiveVariable::e_int, &g_settings.velocityIters, 1, 500},
    {"positionIters", LiveVariable::e_int, &g_settings.positionIters, 0, 100},
    {"useSleep", LiveVariable::e_int, &g_settings.useSleep, 0, 1},
    {"useWarmStarting", LiveVariable::e_int, &g_settings.useWarmStarting, 0, 1},
    {"useTimeOfImpact", LiveVariable::e_int, &g_settings.useTimeOfImpact, 0, 1},
    {"useSubStepping", LiveVariable::e_int, &g_settings.useSubStepping, 0, 1},
    {"showShapes", LiveVariable::e_int, &g_settings.showShapes, 0, 1},
    {"showJoints", LiveVariable::e_int, &g_settings.showJoints, 0, 1},
    {"showAABBs", LiveVariable::e_int, &g_settings.showAABBs, 0, 1},
    {"showContactPoints", LiveVariable::e_int, &g_settings.showContactPoints, 0, 1},
    {"showContactNormals", LiveVariable::e_int, &g_settings.showContactNormals, 0, 1},
    {"showContactImpulses", LiveVariable::e_int, &g_settings.showContactImpulses, 0, 1},
    {"showFrictionImpulses", LiveVariable::e_int, &g_settings.showFrictionImpulses, 0, 1},
    {"showCentersOfMass", LiveVariable::e_int, &g_settings.showCentersOfMass, 0, 1},
    {"showStatistics", LiveVariable::e_int, &g_settings.showStatistics, 0, 1},
    {"showProfile", LiveVariable::e_int, &g_settings.showProfile, 0, 1},
    {"paused", LiveVariable::e_int, &g_settings.paused, 0, 1},
    {"stepOnce", LiveVariable::e_int, &g_settings.stepOnce, 0, 1},
    {"readableFloats", LiveVariable::e_bool, &g_readableFloats, 0, 1},
};
const size_t k_liveCount = sizeof k_liveVariables / sizeof k_liveVariables[0];

std::string LiveValue(const LiveVariable& variable)
{
    switch (variable.kind)
    {
    case LiveVariable::e_float:
        return FloatText(*static_cast<float*>(variable.value));
    case LiveVariable::e_bool:
        return *static_cast<bool*>(variable.value) ? "1" : "0";
    case LiveVariable::e_int:
    case LiveVariable::e_row:
        break;
    }
    return std::to_string(*static_cast<int*>(variable.value));
}

void ApplyLive(const LiveVariable& variable, const std::string& value)
{
    switch (variable.kind)
    {
    case LiveVariable::e_float:
        *static_cast<float*>(variable.value) = std::strtof(value.c_str(), nullptr);
        return;
    case LiveVariable::e_bool:
        *static_cast<bool*>(variable.value) = value == "1";
        return;
    case LiveVariable::e_int:
    case LiveVariable::e_row:
        break;
    }
    *static_cast<int*>(variable.value) = int(std::strtol(value.c_str(), nullptr, 10));
}

std::string LiveLine(const LiveVariable& variable, const std::string& value)
{
    return std::string("set ") + variable.name + " " + value;
}

const LiveVariable* FindLive(const std::string& name)
{
    for (const LiveVariable& variable : k_liveVariables)
    {
        if (name == variable.name)
        {
            return &variable;
        }
    }
    return nullptr;
}

bool ValidLiveValue(const LiveVariable& variable, const std::string& value, int rowCount)
{
    long long number = 0;
    float real = 0.0f;
    switch (variable.kind)
    {
    case LiveVariable::e_float:
        return ParseFloat(value, real) && real >= variable.min && real <= variable.max;
    case LiveVariable::e_row:
        return ParseInt(value, 0, rowCount - 1, number);
    case LiveVariable::e_int:
    case LiveVariable::e_bool:
        break;
    }
    return ParseInt(value, (long long)variable.min, (long long)variable.max, number);
}

namespace
{

// ---------------------------------------------------------------------------------------------
// Digests.

constexpr uint32_t k_fnv32Offset = 2166136261u;
constexpr uint32_t k_fnv32Prime = 16777619u;
constexpr uint64_t k_fnv64Offset = 14695981039346656037ull;
constexpr uint64_t k_fnv64Prime = 1099511628211ull;

} // namespace

bool ParseDigest(const std::vector<std::string>& tokens, size_t first, WorldDigest& digest)
{
    long long count = 0;
    uint64_t value = 0;
    if (tokens.size() < first + 2 || !ParseInt(tokens[first], 0, 100000000, count) ||
        tokens.size() != first + 2 + size_t(count) || !ParseHex(tokens[first + 1], 16, value))
    {
        return false;
    }
    digest.world = value;
    digest.bodies.clear();
    for (size_t i = first + 2; i < tokens.size(); ++i)
    {
        if (!ParseHex(tokens[i], 8, value))
        {
            return false;
        }
        digest.bodies.push_back(uint32_t(value));
    }
    return true;
}

std::string DigestText(const WorldDigest& digest)
{
    char hash[24];
    std::snprintf(hash, sizeof hash, "%016" PRIx64, digest.world);
    std::string text = std::to_string(digest.bodies.size()) + " " + hash;
    for (const uint32_t body : digest.bodies)
    {
        std::snprintf(hash, sizeof hash, " %08" PRIx32, body);
        text += hash;
    }
    return text;
}

WorldDigest DigestWorld(const b2World* world)
{
    WorldDigest digest;
    digest.world = k_fnv64Offset;
    for (const b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        const b2Transform& xf = body->GetTransform();
        const b2Vec2 v = body->GetLinearVelocity();
        const float values[] = {
            xf.p.x, xf.p.y, xf.q.s, xf.q.c, v.x, v.y, body->GetAngularVelocity()};
        unsigned char bytes[sizeof values];
        std::memcpy(bytes, values, sizeof values);
        uint32_t hash = k_fnv32Offset;
        for (const unsigned char byte : bytes)
        {
            hash = (hash ^ byte) * k_fnv32Prime;
            digest.world = (digest.world ^ byte) * k_fnv64Prime;
        }
        digest.bodies.push_back(hash);
    }
    return digest;
}

bool IsPanelEvent(EventKind kind)
{
    switch (kind)
    {
    case EventKind::e_panel:
    case EventKind::e_set:
    case EventKind::e_inspect:
        return true;
    case EventKind::e_key:
    case EventKind::e_keyup:
    case EventKind::e_special:
    case EventKind::e_button:
    case EventKind::e_motion:
    case EventKind::e_wheel:
    case EventKind::e_resize:
    case EventKind::e_row:
        break;
    }
    return false;
}
