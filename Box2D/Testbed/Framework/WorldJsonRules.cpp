// The reader's rules that are not templates over a view (WorldJsonRules.h).

#include "WorldJsonRules.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace worldjson::reader
{

// Decodes and checks single values, then words the messages about the ones that fail. BitsFromHex,
// IsUtf8, RealText and Printable work on raw text, while the Limit builders pair a name and value
// with a range that Broken tests. ChainProblem asks PointsProblem first, which in turn asks
// Broken, and an empty string means no problem at every level. Nothing here keeps state between
// calls; Place alone changes a string its caller owns.
bool BitsFromHex(const char* begin, const char* end, float* result)
{
    // Eight bytes are copied below whatever they hold, so a shorter text has to leave first;
    // `*result` stays unwritten on every false return.
    if (end - begin < 8)
    {
        return false;
    }
    constexpr uint64_t k_bytes = 0x0101010101010101u;
    constexpr uint64_t k_tops = 0x80 * k_bytes;
    uint64_t text = 0;
    std::memcpy(&text, begin, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    text = __builtin_bswap64(text);
#endif
    // begin[0] is in the low byte.
    const uint64_t from0 = text + (0x80 - 0x30) * k_bytes;
    // 0x3A and 0x47 are one past '9' and 'F'. For 'G' (0x47) both letter sums, 0x86 and 0x80, have
    // the top bit set, so it is no letter; for 'A' pastF gives 0x7A, top bit clear.
    const uint64_t past9 = text + (0x80 - 0x3A) * k_bytes;
    const uint64_t fromA = text + (0x80 - 0x41) * k_bytes;
    const uint64_t pastF = text + (0x80 - 0x47) * k_bytes;
    const uint64_t letters = fromA & ~pastF & k_tops;
    const uint64_t digits = (from0 & ~past9 & k_tops) | letters;
    if ((text & k_tops) != 0 || digits != k_tops)
    {
        return false;
    }
    // Each byte's value ('A' is 0x41: its low 4 bits plus 9), then the 8 values packed into
    // 4 bytes, the first digit highest.
    uint64_t values = (text & (0x0F * k_bytes)) + (letters >> 7) * 9;
    values = ((values & 0x000F000F000F000Fu) << 4) | ((values >> 8) & 0x000F000F000F000Fu);
    values = (values | (values >> 8)) & 0x0000FFFF0000FFFFu;
    values = (values | (values >> 16)) & 0xFFFFFFFFu;
    // The first digit pair sits in the lowest byte, so the bytes are reversed: "3F800000" packs to
    // 0x0000803F and becomes 0x3F800000, which is 1.0f.
    const uint32_t bits = __builtin_bswap32(uint32_t(values));
    std::memcpy(result, &bits, sizeof bits);
    return true;
}

bool IsUtf8(const char* begin, const char* end)
{
    const auto* p = reinterpret_cast<const unsigned char*>(begin);
    const auto* last = reinterpret_cast<const unsigned char*>(end);
    while (p < last)
    {
        const unsigned char c = *p++;
        if (c < 0x80)
        {
            continue;
        }
        // The continuation bytes that follow, and the range the second of them must be in.
        int more = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF)
        {
            more = 1;
        }
        else if (c >= 0xE0 && c <= 0xEF)
        {
            more = 2;
            low = c == 0xE0 ? 0xA0 : 0x80;  // not overlong
            high = c == 0xED ? 0x9F : 0xBF; // no surrogate
        }
        else if (c >= 0xF0 && c <= 0xF4)
        {
            more = 3;
            low = c == 0xF0 ? 0x90 : 0x80;  // not overlong
            high = c == 0xF4 ? 0x8F : 0xBF; // not beyond U+10FFFF
        }
        else
        {
            // Reached by a continuation byte with no lead (0x80 to 0xBF), by 0xC0 and 0xC1, and by
            // 0xF5 and up.
            return false;
        }
        // The narrowed range holds for the first continuation byte only; the loop step restores
        // 0x80 to 0xBF. So E0 80 80 fails at its second byte.
        for (int i = 0; i < more; ++i, low = 0x80, high = 0xBF)
        {
            // Testing for the end first keeps a sequence cut short from being read past `last`.
            if (p == last || *p < low || *p > high)
            {
                return false;
            }
            ++p;
        }
    }
    return true;
}

std::string RealText(double value)
{
    char text[32];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    // to_chars writes no terminating NUL, so the string is made from the pointer range.
    return std::string(text, result.ptr);
}

std::string Printable(const std::string& key)
{
    std::string text;
    for (const char c : key)
    {
        // Unsigned, so that bytes of 0x80 and up are not taken for control characters where char
        // is signed; UTF-8 text passes through unchanged.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
        {
            text += '\\';
            text += c;
        }
        else if (byte < 0x20 || byte == 0x7F)
        {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", unsigned(byte));
            text += escape;
        }
        else
        {
            text += c;
        }
    }
    return text;
}

const std::string& Place(std::string& text, size_t prefixLength, Json::ArrayIndex index)
{
    char digits[16];
    const char* end = std::to_chars(digits, digits + sizeof digits, unsigned(index)).ptr;
    // Cuts off the previous index: with a prefix length of 5, "body 12" becomes "body 3". The
    // returned reference is `text` itself, so the next call changes what earlier holders see.
    text.resize(prefixLength);
    text.append(digits, size_t(end - digits));
    return text;
}

Limit Within(const char* name, float value, float bound)
{
    return Limit(name, value, -bound, bound);
}

Limit Within(const char* name, b2Vec2 value, float bound)
{
    return Limit(name, value, -bound, bound);
}

Limit UpTo(const char* name, float value, float bound)
{
    return Limit(name, value, 0.0f, bound);
}

Limit Length(const char* name, float value)
{
    return UpTo(name, value, k_maxLength);
}

Limit Coordinates(const char* name, b2Vec2 value)
{
    return Within(name, value, k_maxLength);
}

std::string Broken(std::initializer_list<Limit> limits)
{
    // Limits are tried in the order listed, x before y, so that order decides which problem is
    // told.
    for (const Limit& limit : limits)
    {
        for (int i = 0; i < limit.count; ++i)
        {
            if (!worldjson::KeepsLimits(limit.values[i], limit.low, limit.high, limit.least))
            {
                return worldjson::LimitProblem(limit.name, limit.values[i], limit.low, limit.high,
                                               limit.least);
            }
        }
    }
    return std::string();
}

std::string PointCountText(const char* kind, size_t count, const char* adjective)
{
    // `adjective` follows the count directly and must bring its own leading space.
    return std::string(kind) + " has " + std::to_string(count) + adjective +
           (count == 1 ? " point" : " points");
}

std::string PointsProblem(const char* kind, const std::vector<b2Vec2>& points)
{
    for (size_t i = 0; i < points.size(); ++i)
    {
        const b2Vec2 point = points[i];
        // A NaN fails both comparisons and so goes on to Broken.
        if (std::fabs(point.x) <= k_maxLength && std::fabs(point.y) <= k_maxLength)
        {
            continue; // finite and in range: no text to make
        }
        const std::string problem = Broken({Coordinates("", point)});
        if (!problem.empty())
        {
            // Broken names the member "": say which point instead.
            return std::string(kind) + " point " + std::to_string(i) + problem.substr(2);
        }
    }
    return std::string();
}

std::string ChainProblem(const char* kind, const std::vector<b2Vec2>& points, bool closed)
{
    // Comes first so that the distances below are taken between finite points only.
    const std::string pointProblem = PointsProblem(kind, points);
    if (!pointProblem.empty())
    {
        return pointProblem;
    }
    // A closed chain has one more pair: with 4 points, i = 3 gives next = 0.
    const size_t pairs = closed ? points.size() : points.size() - 1;
    for (size_t i = 0; i < pairs; ++i)
    {
        const size_t next = (i + 1) % points.size();
        // Negated so that a distance of exactly b2_linearSlop is refused too; comparing squares
        // saves the root.
        if (!(b2DistanceSquared(points[i], points[next]) > b2_linearSlop * b2_linearSlop))
        {
            return std::string(kind) + " points " + std::to_string(i) + " and " +
                   std::to_string(next) + " are too close";
        }
    }
    return std::string();
}

} // namespace worldjson::reader
