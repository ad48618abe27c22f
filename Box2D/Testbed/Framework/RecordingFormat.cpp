/*
 * Turns values, test-list rows, settings and world digests into a recording's text and back. The
 * number parsers accept a token only as a whole and within its limits, and the row and digest
 * readers build on them. A setting that holds a list row travels by name through RowName and
 * NamedRow, so it can be found again in a list whose rows have moved; other settings use the
 * settings table's own text. A value is to be checked with ValidRecordedValue before
 * ApplyRecordedValue sets it. DigestWorld hashes the bodies' state, and DigestText and ParseDigest
 * carry the result.
 */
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

// Sections: the values' text; digests. The header lines are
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
        // strtoll reads an empty text as 0 with its end at the terminator, which would pass for a
        // number.
        return false;
    }
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // refuse a good number.
    errno = 0;
    value = std::strtoll(token.c_str(), &end, 10);
    // `value` is already overwritten when this fails: "12x" leaves 12 in it. Limits with min above
    // max refuse everything, which NamedRow relies on.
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
    // Refuses "inf" and "nan" as well as overflow: "1e39" parses to infinity.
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
    // strtoull would skip a leading blank or take a sign, so the first character has to be a digit
    // itself.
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
    // Each pass skips blanks, then one token; a line that runs out stays at its end and gives an
    // empty text. RestAfter("file:2 a b", 1) stops at 6 and returns "a b", so blanks inside a path
    // survive, which Tokens would lose.
    for (int i = 0; i < count; ++i)
    {
        at = line.find_first_not_of(' ', at);
        at = at == std::string::npos ? line.size() : line.find(' ', at);
        at = at == std::string::npos ? line.size() : at;
    }
    at = line.find_first_not_of(' ', at);
    return at == std::string::npos ? std::string() : line.substr(at);
}

const SettingRow* RecordedSetting(const std::string& name)
{
    const SettingRow* row = FindSetting(name);
    return row != nullptr && row->recorded ? row : nullptr;
}

std::string RowName(int row)
{
    const int registryRows = RegistryRowCount();
    if (row < 0 || row >= g_testCount)
    {
        return std::to_string(row); // no row of the list: as the number it is
    }
    if (row < registryRows)
    {
        return std::string("\"") + g_testRegistry[row].name + "\"";
    }
    const std::string& path = WorldFilePath(row);
    // Counts the rows up to this one with the same path: the paths a, b, a become "file a", "file
    // b" and "file:2 a".
    int occurrence = 1;
    for (int other = registryRows; other < row; ++other)
    {
        occurrence += WorldFilePath(other) == path ? 1 : 0;
    }
    return (occurrence > 1 ? "file:" + std::to_string(occurrence) : std::string("file")) + " " +
           path;
}

int NamedRow(const std::string& text, const std::vector<std::string>& paths)
{
    const int registryRows = RegistryRowCount();
    long long number = 0;
    // With 10 registered tests and 2 paths, the numbers 0 to 11 are rows.
    if (ParseInt(text, 0, registryRows + long(paths.size()) - 1, number))
    {
        return int(number);
    }
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    {
        const std::string name = text.substr(1, text.size() - 2);
        for (int row = 0; row < registryRows; ++row)
        {
            if (name == g_testRegistry[row].name)
            {
                return row;
            }
        }
        return -1;
    }
    const std::string kind = text.substr(0, text.find(' '));
    long long occurrence = 1;
    // A plain "file" means the first occurrence, so "file:1" is refused, and so is a number above
    // the count of paths.
    if (kind != "file" && (kind.rfind("file:", 0) != 0 ||
                           !ParseInt(kind.substr(5), 2, long(paths.size()), occurrence)))
    {
        return -1;
    }
    const std::string path = RestAfter(text, 1);
    for (size_t i = 0; i < paths.size(); ++i)
    {
        // Only a matching path counts down: "file:2 a" in a, b, a goes to 1 at the first and to 0
        // at the third, giving registryRows + 2.
        if (paths[i] == path && --occurrence == 0)
        {
            return registryRows + int(i);
        }
    }
    return -1;
}

std::vector<std::string> ListedPaths()
{
    std::vector<std::string> paths;
    for (int row = RegistryRowCount(); row < g_testCount; ++row)
    {
        paths.push_back(WorldFilePath(row));
    }
    return paths;
}

std::string RecordedValue(const SettingRow& row)
{
    if (row.kind == SettingKind::e_row)
    {
        return RowName(*static_cast<int*>(row.variable()));
    }
    return SettingText(row);
}

bool ValidRecordedValue(const SettingRow& row, const std::string& value,
                        const std::vector<std::string>& paths)
{
    if (row.kind == SettingKind::e_row)
    {
        return NamedRow(value, paths) >= 0;
    }
    return ValidSettingText(row, value);
}

bool ApplyRecordedValue(const SettingRow& row, const std::string& value)
{
    if (row.kind != SettingKind::e_row)
    {
        SetSettingText(row, value);
        return true;
    }
    // Looks in the list as it is now, which may differ from the one the value was checked against,
    // so this can still fail; the setting then keeps its value.
    const int listRow = NamedRow(value, ListedPaths());
    if (listRow >= 0)
    {
        *static_cast<int*>(row.variable()) = listRow;
    }
    return listRow >= 0;
}

std::string SettingLine(const SettingRow& row, const std::string& value)
{
    return std::string("set ") + row.name + " " + value;
}

namespace
{

// ---------------------------------------------------------------------------------------------
// Digests.

constexpr uint32_t k_fnv32Offset = 2166136261u;
// These are the standard FNV parameters; other ones would make the digests in existing recordings
// mismatch.
constexpr uint32_t k_fnv32Prime = 16777619u;
constexpr uint64_t k_fnv64Offset = 14695981039346656037ull;
constexpr uint64_t k_fnv64Prime = 1099511628211ull;

} // namespace

bool ParseDigest(const std::vector<std::string>& tokens, size_t first, WorldDigest& digest)
{
    long long count = 0;
    uint64_t value = 0;
    // The order matters: the length is checked before the tokens are read, and the count is parsed
    // before the total is compared. A count of 2 needs exactly four tokens from `first` on.
    if (tokens.size() < first + 2 || !ParseInt(tokens[first], 0, 100000000, count) ||
        tokens.size() != first + 2 + size_t(count) || !ParseHex(tokens[first + 1], 16, value))
    {
        return false;
    }
    // From here on a failure leaves `digest` partly filled, so callers should use it only on
    // success.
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
    // Padded with zeros because ParseHex wants exactly 16 digits here and 8 for each body.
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
    // A world without bodies keeps this start value.
    digest.world = k_fnv64Offset;
    for (const b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        const b2Transform& xf = body->GetTransform();
        const b2Vec2 v = body->GetLinearVelocity();
        // Seven floats without padding are hashed as raw bytes, so even 0 and -0 differ.
        const float values[] = {
            xf.p.x, xf.p.y, xf.q.s, xf.q.c, v.x, v.y, body->GetAngularVelocity()};
        unsigned char bytes[sizeof values];
        std::memcpy(bytes, values, sizeof values);
        uint32_t hash = k_fnv32Offset;
        for (const unsigned char byte : bytes)
        {
            hash = (hash ^ byte) * k_fnv32Prime;
            // The world's hash runs on from body to body, so their order counts too, while each
            // body's own hash starts afresh and can show which one differs.
            digest.world = (digest.world ^ byte) * k_fnv64Prime;
        }
        digest.bodies.push_back(hash);
    }
    return digest;
}

bool IsPanelEvent(EventKind kind)
{
    // Every kind is listed and there is no default, so compilers that check switches over enums
    // can warn about a new kind.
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
    case EventKind::e_live:
        break;
    }
    return false;
}
