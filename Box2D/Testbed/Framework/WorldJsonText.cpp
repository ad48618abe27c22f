// The text sink of the writer: the styled JSON text of a world, made straight from the writer's
// descriptions (WorldJsonMembers.h), byte for byte what jsoncpp's styled writers make of the
// tree that the tree sink makes of the same descriptions.

#include "WorldJsonText.h"

#include "Box2DCompat.h"
#include "WorldJsonFloats.h"
#include "WorldJsonFormat.h"
#include "WorldJsonMembers.h"
#include "WorldJsonSerializer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

namespace key = worldjson::key;
namespace defaults = worldjson::defaults;
using worldjson::IsZeroVector;
using worldjson::ListScalar;
using worldjson::Member;
using worldjson::Members;
using worldjson::Scalar;

/// Text written into a string's own storage: the string is resized to its capacity at once
/// (and to twice its size whenever that is full), the text copied into it through a pointer,
/// and the string cut to what was written when the buffer goes. Appending a few bytes is then a
/// copy, not a call into the string that checks and grows it each time.
class TextBuffer
{
public:
    explicit TextBuffer(std::string& text) : m_text(text), m_used(text.size())
    {
        m_text.resize(std::max(m_text.capacity(), m_used + 64));
        m_data = &m_text[0];
    }
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;
    ~TextBuffer() { m_text.resize(m_used); }

    bool empty() const { return m_used == 0; }
    size_t size() const { return m_used; }
    const char* data() const { return m_data; }
    char back() const { return m_data[m_used - 1]; }
    void clear() { m_used = 0; }

    void operator+=(char c)
    {
        Room(1);
        m_data[m_used++] = c;
    }
    void operator+=(const char* text) { append(text, std::strlen(text)); }
    void append(const char* text, size_t length)
    {
        Room(length);
        std::memcpy(m_data + m_used, text, length);
        m_used += length;
    }
    void append(const char* first, const char* last) { append(first, size_t(last - first)); }
    void append(const std::string& text, size_t begin, size_t length)
    {
        append(text.data() + begin, length);
    }
    void append(size_t count, char c)
    {
        Room(count);
        std::memset(m_data + m_used, c, count);
        m_used += count;
    }

private:
    void Room(size_t length)
    {
        if (m_text.size() - m_used < length)
        {
            m_text.resize(std::max(2 * m_text.size(), m_used + length));
            m_data = &m_text[0];
        }
    }

    std::string& m_text;
    size_t m_used; ///< the text's length; the string's bytes past it are room
    char* m_data;
};

/// Appends the decimal digits of an integer.
template <typename Out> void AppendInt(Out& out, long long value)
{
    char digits[24];
    const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

/// A real number as jsoncpp's writers print it: "%.17g" (the C locale's point), with ".0"
/// added when that shows neither a point nor an exponent; the non-finite values as the texts
/// that jsoncpp writes without its special-float option. With `shortest`, a float's value gets
/// the fewest digits that read back to it (PrintShortest) instead of 17.
template <typename Out> void AppendReal(Out& out, double value, bool shortest = false)
{
    if (!std::isfinite(value))
    {
        out += std::isnan(value) ? "null" : value < 0.0 ? "-1e+9999" : "1e+9999";
        return;
    }
    char digits[40];
    const float single = float(value);
    char* const end = double(single) != value ? std::to_chars(digits, digits + sizeof digits, value,
                                                              std::chars_format::general, 17)
                                                    .ptr
                      : shortest ? worldjson::PrintShortest(single, digits)
                                 : worldjson::PrintG17(single, digits);
    out.append(digits, end);
    if (std::find_if(digits, end, [](char c) { return c == '.' || c == 'e'; }) == end)
    {
        out += ".0";
    }
}

/// "\u" and four lowercase hexadecimal digits.
template <typename Out> void AppendUnicodeEscape(Out& out, unsigned unit)
{
    static const char k_digits[] = "0123456789abcdef";
    const char escape[] = {'\\',
                           'u',
                           k_digits[(unit >> 12) & 0xFu],
                           k_digits[(unit >> 8) & 0xFu],
                           k_digits[(unit >> 4) & 0xFu],
                           k_digits[unit & 0xFu]};
    out.append(escape, sizeof escape);
}

/// The code point of the UTF-8 sequence that starts at `*s`, moving `*s` to its last byte, as
/// jsoncpp's writers decode it: the lead byte alone gives the length, continuation bytes are not
/// checked, and a sequence that is cut off, overlong or a surrogate gives U+FFFD.
unsigned DecodeUtf8(const char** s, const char* end)
{
    const unsigned k_replacement = 0xFFFD;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*s);
    const unsigned lead = p[0];
    const ptrdiff_t left = end - *s;
    if (lead < 0xE0)
    {
        if (left < 2)
        {
            return k_replacement;
        }
        const unsigned code = ((lead & 0x1Fu) << 6) | (p[1] & 0x3Fu);
        *s += 1;
        return code < 0x80 ? k_replacement : code;
    }
    if (lead < 0xF0)
    {
        if (left < 3)
        {
            return k_replacement;
        }
        const unsigned code = ((lead & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
        *s += 2;
        if (code >= 0xD800 && code <= 0xDFFF)
        {
            return k_replacement;
        }
        return code < 0x800 ? k_replacement : code;
    }
    if (lead < 0xF8)
    {
        if (left < 4)
        {
            return k_replacement;
        }
        const unsigned code = ((lead & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) |
                              ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
        *s += 3;
        return code < 0x10000 ? k_replacement : code;
    }
    return k_replacement;
}

/// A string in quotes as jsoncpp's writers escape it (without their UTF-8 option): quote,
/// backslash and the control characters escaped, everything outside ASCII as \u escapes of
/// its UTF-16 units.
template <typename Out> void AppendQuoted(Out& out, const char* text, size_t length)
{
    out += '"';
    const char* end = text + length;
    for (const char* c = text; c < end; ++c)
    {
        const unsigned char byte = static_cast<unsigned char>(*c);
        switch (byte)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (byte < 0x20)
            {
                AppendUnicodeEscape(out, byte);
            }
            else if (byte < 0x80)
            {
                out += char(byte);
            }
            else
            {
                unsigned code = DecodeUtf8(&c, end);
                if (code < 0x10000)
                {
                    AppendUnicodeEscape(out, code);
                }
                else
                {
                    code -= 0x10000;
                    AppendUnicodeEscape(out, 0xD800 + ((code >> 10) & 0x3FFu));
                    AppendUnicodeEscape(out, 0xDC00 + (code & 0x3FFu));
                }
            }
            break;
        }
    }
    out += '"';
}

/// `shortest`: reals as the fewest digits that read back (WorldJsonSerializer::m_shortestFloats).
template <typename Out> void AppendScalar(Out& out, const Scalar& scalar, bool shortest)
{
    switch (scalar.kind)
    {
    case Scalar::e_int:
        AppendInt(out, scalar.integer);
        break;
    case Scalar::e_real:
        AppendReal(out, scalar.real, shortest);
        break;
    case Scalar::e_bool:
        out += scalar.boolean ? "true" : "false";
        break;
    case Scalar::e_hex:
    {
        char text[worldjson::k_hexDigits + 2];
        text[0] = '"';
        worldjson::HexDigitsOf(scalar.hex, text + 1);
        text[sizeof text - 1] = '"';
        out.append(text, sizeof text);
        break;
    }
    case Scalar::e_string:
        AppendQuoted(out, scalar.text, scalar.length);
        break;
    }
}

/// About as many bytes as the styled text of `world` takes, and rarely fewer: the text is made
/// in a string of this capacity, so that it seldom grows (growing a string of many megabytes
/// copies it and touches twice its pages). Counted from the bodies, fixtures and joints, each
/// line at its depth taken as long as its longest key and value could make it.
size_t TextSizeEstimate(const WorldJsonSerializer& writer, b2World* world)
{
    // A number's length, "%.17g" at most; a quoted hex. Members are lines of their indentation,
    // a key and a value that are often short (0, 1, true), or braces.
    const size_t value = writer.m_numericFloats ? 24 : 10;
    const auto lines = [value](size_t count, size_t depth)
    { return count * (3 * depth + 8 + value / 2); };
    const auto vector = [](b2Vec2 v) { return IsZeroVector(v) ? size_t(1) : size_t(4); };
    size_t bytes = lines(12, 1);
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        // Braces, "type", "angle", "angularVelocity", the fixture array's key and bracket, the
        // vectors, the members written where they differ from their defaults.
        size_t count = 2 + 3 + 2 + vector(body->GetPosition()) + vector(body->GetLinearVelocity()) +
                       (IsZeroVector(body->GetLocalCenter()) ? 0 : 4);
        count += size_t(body->GetLinearDamping() != 0.0f) +
                 size_t(body->GetAngularDamping() != 0.0f) +
                 size_t(body->GetGravityScale() != defaults::k_gravityScale) +
                 size_t(body->GetMass() != 0.0f) + size_t(body->GetInertia() != 0.0f) +
                 size_t(body->IsBullet()) +
                 size_t(body->IsSleepingAllowed() != defaults::k_bodyAllowSleep) +
                 size_t(body->IsAwake()) + size_t(compat::IsActive(body) != defaults::k_active) +
                 size_t(body->IsFixedRotation());
        if (const std::string* name = writer.NameEntry(body))
        {
            bytes += 6 * name->size(); // escaped as \u00XX at most
            ++count;
        }
        bytes += lines(count, 3);
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr;
             fixture = fixture->GetNext())
        {
            const b2Fixture& f = *fixture;
            const b2Filter& filter = f.GetFilterData();
            // Braces, members, the shape's key and braces, and its members.
            size_t fixtureLines = 2 + size_t(f.GetRestitution() != 0.0f) +
                                  size_t(f.GetFriction() != 0.0f) + size_t(f.GetDensity() != 0.0f) +
                                  size_t(f.IsSensor()) +
                                  size_t(filter.categoryBits != defaults::k_filterCategoryBits) +
                                  size_t(filter.maskBits != defaults::k_filterMaskBits) +
                                  size_t(filter.groupIndex != defaults::k_filterGroupIndex) + 3;
            size_t points = 0;
            const b2Shape* shape = f.GetShape();
            switch (shape->GetType())
            {
            case b2Shape::e_circle:
                fixtureLines += 1 + vector(static_cast<const b2CircleShape*>(shape)->m_p);
                break;
            case b2Shape::e_edge:
                fixtureLines += 8 + 2 + 8; // the vertices; one-sided, its flags and ghosts
                break;
            case b2Shape::e_polygon:
                points = size_t(static_cast<const b2PolygonShape*>(shape)->m_count);
                break;
            case b2Shape::e_chain:
                points = size_t(static_cast<const b2ChainShape*>(shape)->m_count);
                fixtureLines += 2 * (1 + 4);
                break;
            case b2Shape::e_typeCount: // no shape is written
                break;
            }
            if (const std::string* name = writer.NameEntry(fixture))
            {
                bytes += 6 * name->size();
                ++fixtureLines;
            }
            // A vector list: its key and braces, and per coordinate a key and brackets, then an
            // element a line at depth 8.
            const size_t list = points > 0 ? lines(3 + 4, 7) + 2 * points * (3 * 8 + 2 + value) : 0;
            bytes += lines(fixtureLines + 2, 5) + list;
        }
    }
    // Per joint kind (b2JointType): its own scalars and vectors, from the format's members.
    static constexpr auto k_jointLines = []
    {
        std::array<unsigned char, size_t(e_motorJoint) + 1> lines{};
        for (size_t type = 0; type < lines.size(); ++type)
        {
            lines[type] = static_cast<unsigned char>(worldjson::JointKindLines(b2JointType(type)));
        }
        return lines;
    }();
    for (b2Joint* joint = world->GetJointList(); joint != nullptr; joint = joint->GetNext())
    {
        size_t count = 2 + 4; // braces, "bodyA", "bodyB", "type", "collideConnected"
        if (const std::string* name = writer.NameEntry(joint))
        {
            bytes += 6 * name->size();
            ++count;
        }
        const size_t type = size_t(joint->GetType());
        count += type < k_jointLines.size() ? k_jointLines[type] : 0;
        bytes += lines(count, 3);
    }
    return bytes;
}

/// Writes members as jsoncpp's styled writers lay out the tree they make: objects one member a
/// line, ordered by key; an array on one line ("[ a, b ]") only when it holds no non-empty
/// container, has fewer than 25 elements and "[ a, b ]" is shorter than 74 characters (the key
/// and the indentation before it not counted), else one element a line. The two writers differ
/// in where a container's opening bracket goes: after the key (StyledWriter) or on a line of
/// its own (StyledStreamWriter); both indent by three spaces. Reals are printed as "%.17g",
/// with ".0" where that shows no point or exponent; strings escaped as jsoncpp 1.9.5 escapes
/// them: quote, backslash and control characters, and every byte above 0x7F decoded as UTF-8
/// (its own lenient way) into \u escapes. The tests check each rule against jsoncpp.
class StyledText
{
public:
    StyledText(WorldJsonSerializer& writer, worldjson::TextStyle style, std::string& text,
               worldjson::TextWrite write, void* context)
        : m_writer(writer), m_stream(style == worldjson::TextStyle::e_styledStreamWriter),
          m_text(text), m_write(write), m_context(context)
    {
    }

    bool Document(b2World* world)
    {
        Members members(m_writer.m_numericFloats);
        Describe(m_writer, world, members);
        m_indented = true;
        Object(members);
        CommentAfter(nullptr);
        m_text += '\n';
        Flush();
        return !m_failed;
    }

private:
    static constexpr unsigned k_rightMargin = 74;

    void Indent()
    {
        static const char k_spaces[] = "                                "; // 32
        size_t spaces = size_t(m_depth) * 3;
        for (; spaces > sizeof k_spaces - 1; spaces -= sizeof k_spaces - 1)
        {
            m_text.append(k_spaces, sizeof k_spaces - 1);
        }
        m_text.append(k_spaces, spaces);
    }

    /// Starts a new line at the current depth. StyledWriter looks at the text so far: it
    /// does nothing after a space (a key's " : " or an indentation) and adds no second line
    /// break; StyledStreamWriter's callers check m_indented instead.
    void WriteIndent()
    {
        if (!m_stream)
        {
            const char last = m_text.empty() ? m_lastFlushed : m_text.back();
            if (last == ' ')
            {
                return;
            }
            if (last != '\0' && last != '\n')
            {
                m_text += '\n';
            }
        }
        else
        {
            m_text += '\n';
        }
        Indent();
    }

    template <typename Text> void WriteWithIndent(const Text& text)
    {
        if (!m_stream || !m_indented)
        {
            WriteIndent();
        }
        m_text += text;
        m_indented = false;
    }

    void CommentAfter(const char* comment)
    {
        if (comment != nullptr)
        {
            m_text += ' ';
            m_text += comment;
        }
        m_indented = false;
    }

    /// The indentation before an element of a multi-line array.
    void StartElement()
    {
        if (!m_stream || !m_indented)
        {
            WriteIndent();
        }
        m_indented = true;
    }

    void Object(Members& members)
    {
        if (members.Count() == 0)
        {
            m_text += "null"; // the tree never made the object
            return;
        }
        members.SortByKey();
        WriteWithIndent('{');
        ++m_depth;
        const int count = members.Count();
        for (int i = 0; i < count; ++i)
        {
            const Member& member = members.Sorted(i);
            WriteIndentedKey(member.key, member.keyLength);
            m_text.append(" : ", 3);
            Value(member);
            if (i + 1 != count)
            {
                m_text += ',';
            }
            CommentAfter(member.kind == Member::e_scalar ? member.comment : nullptr);
        }
        --m_depth;
        WriteWithIndent('}');
    }

    void WriteIndentedKey(const char* key, size_t length)
    {
        if (!m_stream || !m_indented)
        {
            WriteIndent();
        }
        m_text += '"';
        m_text.append(key, length);
        m_text += '"';
        m_indented = false;
    }

    void Value(const Member& member)
    {
        switch (member.kind)
        {
        case Member::e_scalar:
            AppendScalar(m_text, member.scalar, m_writer.m_shortestFloats);
            break;
        case Member::e_vector:
            if (IsZeroVector(member.vector))
            {
                m_text += '0';
            }
            else
            {
                Members vector(m_writer.m_numericFloats);
                vector.Float(key::k_x, member.vector.x);
                vector.Float(key::k_y, member.vector.y);
                Object(vector);
            }
            break;
        case Member::e_points:
            WriteWithIndent('{');
            ++m_depth;
            WriteIndentedKey(key::k_x, 1);
            m_text += " : ";
            PointArray(member, &b2Vec2::x);
            m_text += ',';
            CommentAfter(nullptr);
            WriteIndentedKey(key::k_y, 1);
            m_text += " : ";
            PointArray(member, &b2Vec2::y);
            CommentAfter(nullptr);
            --m_depth;
            WriteWithIndent('}');
            break;
        case Member::e_shape:
        {
            Members shape(m_writer.m_numericFloats);
            DescribeShape(member.shape, shape);
            Object(shape);
            break;
        }
        case Member::e_bodies:
        case Member::e_fixtures:
        case Member::e_joints:
            ObjectArray(
                [&](auto element)
                {
                    ForEachElement(m_writer, member,
                                   [&](auto* subject)
                                   {
                                       Members members(m_writer.m_numericFloats);
                                       Describe(m_writer, subject, members);
                                       element(members);
                                   });
                });
            break;
        }
    }

    /// The array of one coordinate of a vector list: its elements are scalars, so it goes on
    /// one line when it is short enough.
    void PointArray(const Member& member, float b2Vec2::*axis)
    {
        m_elements.clear();
        m_elementEnds.clear();
        for (int i = 0; i < member.count; ++i)
        {
            AppendScalar(m_elements, ListScalar(member.points[i].*axis, m_writer.m_numericFloats),
                         m_writer.m_shortestFloats);
            m_elementEnds.push_back(m_elements.size());
        }
        const size_t count = m_elementEnds.size();
        const size_t length = 4 + (count - 1) * 2 + m_elements.size(); // "[ ", ", "s, " ]"
        size_t begin = 0;
        if (count * 3 < k_rightMargin && length < k_rightMargin)
        {
            m_text += "[ ";
            for (size_t i = 0; i < count; ++i)
            {
                m_text.append(m_elements, begin, m_elementEnds[i] - begin);
                m_text += i + 1 < count ? ", " : " ]";
                begin = m_elementEnds[i];
            }
            return;
        }
        WriteWithIndent('[');
        ++m_depth;
        for (size_t i = 0; i < count; ++i)
        {
            if (i > 0)
            {
                m_text += ',';
                CommentAfter(nullptr);
            }
            StartElement();
            m_text.append(m_elements, begin, m_elementEnds[i] - begin);
            m_indented = false;
            begin = m_elementEnds[i];
        }
        CommentAfter(nullptr);
        --m_depth;
        WriteWithIndent(']');
    }

    /// An array of objects, which `each(element)` describes one by one by calling
    /// `element(members)`. An object with no members is null in the tree; the array is on
    /// several lines as soon as one object has members (the usual case, decided by the first),
    /// and the leading nulls before it are held back until then.
    template <typename Each> void ObjectArray(Each each)
    {
        size_t nulls = 0;
        size_t written = 0;
        bool open = false;
        const auto next = [&]()
        {
            if (written++ > 0)
            {
                m_text += ',';
                CommentAfter(nullptr);
            }
            StartElement();
        };
        each(
            [&](Members& members)
            {
                if (!open && members.Count() == 0)
                {
                    ++nulls;
                    return;
                }
                if (!open)
                {
                    WriteWithIndent('[');
                    ++m_depth;
                    open = true;
                    for (; nulls > 0; --nulls)
                    {
                        next();
                        m_text += "null";
                        m_indented = false;
                    }
                }
                next();
                Object(members);
                m_indented = false;
                MaybeFlush();
            });
        if (open)
        {
            CommentAfter(nullptr);
            --m_depth;
            WriteWithIndent(']');
            return;
        }
        // Nulls only (a list of fixtures of unknown shapes): on one line if short enough.
        const size_t length = 4 + (nulls - 1) * 2 + nulls * 4;
        if (nulls * 3 < k_rightMargin && length < k_rightMargin)
        {
            m_text += "[ ";
            for (size_t i = 0; i < nulls; ++i)
            {
                m_text += i + 1 < nulls ? "null, " : "null ]";
            }
            return;
        }
        WriteWithIndent('[');
        ++m_depth;
        for (; nulls > 0; --nulls)
        {
            next();
            m_text += "null";
            m_indented = false;
        }
        CommentAfter(nullptr);
        --m_depth;
        WriteWithIndent(']');
    }

    void MaybeFlush()
    {
        if (m_write != nullptr && m_text.size() >= worldjson::k_textPieceBytes)
        {
            Flush();
        }
    }

    void Flush()
    {
        if (m_write == nullptr)
        {
            return;
        }
        if (m_text.empty())
        {
            return;
        }
        if (!m_failed)
        {
            m_failed = !m_write(m_context, m_text.data(), m_text.size());
        }
        m_lastFlushed = m_text.back();
        m_text.clear();
    }

    WorldJsonSerializer& m_writer;
    const bool m_stream;
    TextBuffer m_text;
    const worldjson::TextWrite m_write;
    void* const m_context;
    bool m_failed = false;
    /// The last character handed to m_write; 0 before any.
    char m_lastFlushed = '\0';
    int m_depth = 0;
    /// StyledStreamWriter's own state: the current line is already indented.
    bool m_indented = true;
    /// The elements of the array being written, one after the other, and where each ends.
    std::string m_elements;
    std::vector<size_t> m_elementEnds;
};

} // namespace

namespace
{

/// The 17 significant decimal digits of `mantissa` * 2^`exponent` (mantissa < 2^24) when its
/// decimal exponent is `decimal`, rounded half to even, into `*digits`; false when the value
/// does not have that decimal exponent (the digits would be fewer or more than 17), or lies
/// outside what 128-bit integers take exactly here.
bool Digits17(uint32_t mantissa, int exponent, int decimal, uint64_t* digits)
{
    // value * 10^p = mantissa * 5^p * 2^(exponent + p), exact in 128 bits for p up to 27.
    static constexpr uint64_t k_powersOf5[] = {1u,
                                               5u,
                                               25u,
                                               125u,
                                               625u,
                                               3125u,
                                               15625u,
                                               78125u,
                                               390625u,
                                               1953125u,
                                               9765625u,
                                               48828125u,
                                               244140625u,
                                               1220703125u,
                                               6103515625u,
                                               30517578125u,
                                               152587890625u,
                                               762939453125u,
                                               3814697265625u,
                                               19073486328125u,
                                               95367431640625u,
                                               476837158203125u,
                                               2384185791015625u,
                                               11920928955078125u,
                                               59604644775390625u,
                                               298023223876953125u,
                                               1490116119384765625u,
                                               7450580596923828125u};
    constexpr uint64_t k_low = 10000000000000000u; // 10^16
    const int p = 16 - decimal;
    if (p < 0 || p >= int(sizeof k_powersOf5 / sizeof k_powersOf5[0]))
    {
        return false;
    }
    const unsigned __int128 scaled = (unsigned __int128)mantissa * k_powersOf5[p];
    const int shift = exponent + p;
    unsigned __int128 whole;
    unsigned __int128 rest = 0;
    unsigned __int128 half = 0;
    if (shift >= 0)
    {
        if (shift > 60)
        {
            return false;
        }
        whole = scaled << shift;
    }
    else
    {
        if (-shift >= 127)
        {
            return false;
        }
        whole = scaled >> -shift;
        rest = scaled - (whole << -shift);
        half = (unsigned __int128)1 << (-shift - 1);
    }
    if (whole < k_low || whole >= 10 * (unsigned __int128)k_low)
    {
        return false;
    }
    uint64_t result = uint64_t(whole);
    if (rest > half || (rest == half && half != 0 && (result & 1u) != 0))
    {
        ++result; // may reach 10^17, which the caller takes as 10^16 of the next exponent
    }
    *digits = result;
    return true;
}

} // namespace

char* worldjson::PrintShortest(float value, char* out)
{
    // std::to_chars gives the shortest text that parses straight to the float; a reader parses
    // JSON numbers as doubles and rounds those to floats, which a text close enough to the
    // middle between two floats misses (of all floats, two do). Such a float gets a digit more
    // until it reads back; 17 digits always do.
    const auto readsBack = [value](const char* first, const char* last)
    {
        double read = 0.0;
        std::from_chars(first, last, read);
        const float back = float(read);
        return std::memcmp(&back, &value, sizeof value) == 0;
    };
    char* end = std::to_chars(out, out + 32, value).ptr;
    const int digits = int(
        std::count_if(out, std::find(out, end, 'e'), [](char c) { return c >= '0' && c <= '9'; }));
    for (int precision = digits + 1; !readsBack(out, end); ++precision)
    {
        if (precision > 9)
        {
            return PrintG17(value, out);
        }
        end = std::to_chars(out, out + 32, value, std::chars_format::general, precision).ptr;
    }
    return end;
}

char* worldjson::PrintG17(float value, char* out)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const uint32_t biased = (bits >> 23) & 0xFFu;
    const uint32_t fraction = bits & 0x7FFFFFu;
    if (biased == 0xFFu || (biased == 0 && fraction == 0))
    {
        return std::to_chars(out, out + 32, double(value), std::chars_format::general, 17).ptr;
    }
    const uint32_t mantissa = biased == 0 ? fraction : fraction | 0x800000u;
    const int exponent = biased == 0 ? -149 : int(biased) - 150;
    // floor(log10(value)) is floor(log2(value) * log10(2)) or one more.
    int highBit = 31 - __builtin_clz(mantissa);
    const int log2 = exponent + highBit;
    int decimal = (log2 * 78913) >> 18; // floor(log2 * log10(2)), for |log2| < 2^10
    uint64_t digits = 0;
    if (!Digits17(mantissa, exponent, decimal, &digits))
    {
        ++decimal;
        if (!Digits17(mantissa, exponent, decimal, &digits))
        {
            return std::to_chars(out, out + 32, double(value), std::chars_format::general, 17).ptr;
        }
    }
    constexpr uint64_t k_high = 100000000000000000u; // 10^17
    if (digits == k_high)
    {
        digits /= 10;
        ++decimal;
    }
    // The 17 digits two at a time, in two halves that do not wait for each other.
    static const char k_pairs[] = "00010203040506070809101112131415161718192021222324"
                                  "25262728293031323334353637383940414243444546474849"
                                  "50515253545556575859606162636465666768697071727374"
                                  "75767778798081828384858687888990919293949596979899";
    char text[17];
    uint32_t high = uint32_t(digits / 100000000u); // 9 digits
    uint32_t low = uint32_t(digits % 100000000u);  // 8 digits
    for (int i = 7; i >= 1; i -= 2, low /= 100, high /= 100)
    {
        std::memcpy(&text[9 + i - 1], &k_pairs[2 * (low % 100)], 2);
        std::memcpy(&text[i], &k_pairs[2 * (high % 100)], 2);
    }
    text[0] = char('0' + high);
    // %g: fixed notation for exponents from -4 to 16, else scientific; trailing zeros of the
    // fraction removed, and the point with them when none is left.
    int significant = 17;
    while (significant > 1 && text[significant - 1] == '0')
    {
        --significant;
    }
    char* o = out;
    if ((bits >> 31) != 0)
    {
        *o++ = '-';
    }
    if (decimal < -4 || decimal >= 17)
    {
        *o++ = text[0];
        if (significant > 1)
        {
            *o++ = '.';
            for (int i = 1; i < significant; ++i)
            {
                *o++ = text[i];
            }
        }
        *o++ = 'e';
        *o++ = decimal < 0 ? '-' : '+';
        const int magnitude = decimal < 0 ? -decimal : decimal;
        if (magnitude >= 100)
        {
            *o++ = char('0' + magnitude / 100);
        }
        *o++ = char('0' + magnitude / 10 % 10);
        *o++ = char('0' + magnitude % 10);
        return o;
    }
    if (decimal < 0)
    {
        *o++ = '0';
        *o++ = '.';
        for (int i = 0; i < -decimal - 1; ++i)
        {
            *o++ = '0';
        }
        for (int i = 0; i < significant; ++i)
        {
            *o++ = text[i];
        }
        return o;
    }
    for (int i = 0; i <= decimal; ++i)
    {
        *o++ = text[i];
    }
    if (significant > decimal + 1)
    {
        *o++ = '.';
        for (int i = decimal + 1; i < significant; ++i)
        {
            *o++ = text[i];
        }
    }
    return o;
}

size_t worldjson::EstimatedTextSize(const WorldJsonSerializer& serializer, b2World* world)
{
    return TextSizeEstimate(serializer, world);
}

bool worldjson::WriteWorldText(WorldJsonSerializer& serializer, b2World* world, TextStyle style,
                               std::string& text, TextWrite write, void* context)
{
    text.reserve(text.size() + (write != nullptr ? k_textPieceBytes + k_textPieceBytes / 4
                                                 : TextSizeEstimate(serializer, world)));
    return StyledText(serializer, style, text, write, context).Document(world);
}
