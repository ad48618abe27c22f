// What the writer decides to write of a world, shared by its two sinks: each object of the
// document is described once, as a list of members (Members, filled by the Describe functions
// in WorldJsonSerializer.cpp); the tree sink (WorldJsonSerializer.cpp) makes the Json::Value of
// WorldToValue from the list, the text sink (WorldJsonText.cpp) the styled text, straight from
// the world and without the tree. The tree stays the reference; the tests compare the two byte
// for byte. Internal to the world JSON library; not installed.

#ifndef WORLD_JSON_MEMBERS_H
#define WORLD_JSON_MEMBERS_H

#include "WorldJsonFormat.h"
#include "WorldJsonSerializer.h"

#include <box2d/box2d.h>

#include <cassert>
#include <cstddef>
#include <cstring>
#include <vector>

namespace worldjson
{

/// One JSON scalar as the writer decides it.
struct Scalar
{
    enum Kind
    {
        e_int,
        e_real,
        e_bool,
        e_hex,    ///< `hex` as the string of its 8-digit bit pattern
        e_string, ///< the `length` bytes at `text`
    };
    Kind kind;
    int integer;
    double real;
    bool boolean;
    float hex;
    const char* text;
    size_t length;
};

inline Scalar IntScalar(int value)
{
    return {Scalar::e_int, value, 0.0, false, 0.0f, nullptr, 0};
}

inline Scalar RealScalar(double value)
{
    return {Scalar::e_real, 0, value, false, 0.0f, nullptr, 0};
}

inline Scalar BoolScalar(bool value)
{
    return {Scalar::e_bool, 0, 0.0, value, 0.0f, nullptr, 0};
}

inline Scalar HexScalar(float value)
{
    return {Scalar::e_hex, 0, 0.0, false, value, nullptr, 0};
}

inline Scalar StringScalar(const char* text, size_t length)
{
    return {Scalar::e_string, 0, 0.0, false, 0.0f, text, length};
}

/// The scalar of `value` written in the form `form` (WorldJsonFormat.h).
inline Scalar FloatScalarOf(float value, FloatForm form)
{
    switch (form)
    {
    case FloatForm::e_zero:
        return IntScalar(0);
    case FloatForm::e_one:
        return IntScalar(1);
    case FloatForm::e_number:
        return RealScalar(double(value));
    case FloatForm::e_hex:
        break;
    }
    return HexScalar(value);
}

/// A float as a JSON real number (`numeric`) or as its hex string.
inline Scalar NumberOrHex(float value, bool numeric)
{
    return FloatScalarOf(value, worldjson::NumberOrHexForm(value, numeric));
}

/// The float encoding of a member.
inline Scalar FloatScalar(float value, bool numeric)
{
    return FloatScalarOf(value, worldjson::MemberFloatForm(value, numeric));
}

/// An element of a vector list.
inline Scalar ListScalar(float value, bool numeric)
{
    return FloatScalarOf(value, worldjson::ListFloatForm(value, numeric));
}

/// One member of an object: its key and what it holds. Nested kinds name their subject; the
/// sinks describe it when they come to it.
struct Member
{
    enum Kind
    {
        e_scalar,   ///< `scalar`, with the line comment `comment` after it unless null
        e_vector,   ///< `vector` in the vector encoding
        e_points,   ///< the vector list of `count` points from `points`
        e_shape,    ///< the shape object of `shape`
        e_bodies,   ///< the array of the bodies of `world`
        e_fixtures, ///< the array of the fixtures of `body`
        e_joints,   ///< the array of the joints of `world`, gear joints last
    };
    const char* key;
    size_t keyLength;
    Kind kind;
    Scalar scalar;
    const char* comment;
    b2Vec2 vector;
    const b2Vec2* points;
    int count;
    const b2Shape* shape;
    b2World* world;
    b2Body* body;
};

/// The members of one object in the order they were decided (the sinks order them by key, as
/// jsoncpp's tree does). Floats are encoded as they are added, in the list's float mode.
class Members
{
public:
    explicit Members(bool numeric) : m_numeric(numeric) {}
    Members(const Members&) = delete;
    Members& operator=(const Members&) = delete;

    bool Numeric() const { return m_numeric; }
    int Count() const { return m_count; }
    Member* begin() { return m_members; }
    Member* end() { return m_members + m_count; }
    const Member* begin() const { return m_members; }
    const Member* end() const { return m_members + m_count; }

    void Put(const char* key, const Scalar& value, const char* comment = nullptr)
    {
        Member& member = Add(key, Member::e_scalar);
        member.scalar = value;
        member.comment = comment;
    }
    void Int(const char* key, int value, const char* comment = nullptr)
    {
        Put(key, IntScalar(value), comment);
    }
    void Bool(const char* key, bool value) { Put(key, BoolScalar(value)); }
    void Float(const char* key, float value) { Put(key, FloatScalar(value, m_numeric)); }
    /// `length` bytes at `text`, which outlive the list.
    void String(const char* key, const char* text, size_t length)
    {
        Put(key, StringScalar(text, length));
    }
    void Vector(const char* key, b2Vec2 value) { Add(key, Member::e_vector).vector = value; }
    /// A list without points is left out: the tree never makes its arrays.
    void Points(const char* key, const b2Vec2* points, int count)
    {
        if (count > 0)
        {
            Member& member = Add(key, Member::e_points);
            member.points = points;
            member.count = count;
        }
    }
    void Shape(const char* key, const b2Shape* shape) { Add(key, Member::e_shape).shape = shape; }
    void Bodies(const char* key, b2World* world) { Add(key, Member::e_bodies).world = world; }
    void Fixtures(const char* key, b2Body* body) { Add(key, Member::e_fixtures).body = body; }
    void Joints(const char* key, b2World* world) { Add(key, Member::e_joints).world = world; }

    /// Orders the members by key, bytes compared as unsigned, as jsoncpp's object map does:
    /// Sorted(i) is then the i-th. The members stay where they are; their order is kept aside.
    void SortByKey()
    {
        for (int i = 0; i < m_count; ++i)
        {
            const unsigned char index = static_cast<unsigned char>(i);
            const Member& member = m_members[i];
            int j = i;
            for (; j > 0 && KeyBefore(member, m_members[m_order[j - 1]]); --j)
            {
                m_order[j] = m_order[j - 1];
            }
            m_order[j] = index;
        }
    }
    /// The member at place `i` of the order SortByKey made.
    const Member& Sorted(int i) const { return m_members[m_order[i]]; }

private:
    /// More than the members of any object of the format.
    static constexpr int k_capacity = 24;

    Member& Add(const char* key, Member::Kind kind)
    {
        assert(m_count < k_capacity);
        Member& member = m_members[m_count++];
        member.key = key;
        member.keyLength = std::strlen(key);
        member.kind = kind;
        return member;
    }

    /// Whether `a`'s key comes before `b`'s (most keys differ in their first byte).
    static bool KeyBefore(const Member& a, const Member& b)
    {
        const unsigned char first = static_cast<unsigned char>(a.key[0]);
        const unsigned char other = static_cast<unsigned char>(b.key[0]);
        return first != other ? first < other : std::strcmp(a.key, b.key) < 0;
    }

    bool m_numeric;
    int m_count = 0;
    Member m_members[k_capacity];      ///< the first m_count are set
    unsigned char m_order[k_capacity]; ///< after SortByKey, the members' indices by key
};

/// Calls `visit(entry)` for every entry of a Box2D list from `head` on: in the list's order
/// (newest first), or with `oldestFirst` from its last entry back to `head`.
template <typename Entry, typename Visit>
void ForEachInList(Entry* head, bool oldestFirst, Visit visit)
{
    if (!oldestFirst)
    {
        for (Entry* entry = head; entry != nullptr; entry = entry->GetNext())
        {
            visit(entry);
        }
        return;
    }
    // The lists link forwards only: held in a few words on the stack (a body's fixtures), or
    // in a vector (a world's bodies and joints).
    constexpr size_t k_held = 16;
    Entry* held[k_held];
    std::vector<Entry*> more;
    size_t count = 0;
    for (Entry* entry = head; entry != nullptr; entry = entry->GetNext(), ++count)
    {
        if (count < k_held)
        {
            held[count] = entry;
        }
        else
        {
            if (count == k_held)
            {
                more.assign(held, held + k_held);
            }
            more.push_back(entry);
        }
    }
    Entry* const* entries = count <= k_held ? held : more.data();
    for (size_t i = count; i > 0; --i)
    {
        visit(entries[i - 1]);
    }
}

/// Calls `visit(joint)` for every joint of the world in the document's order: every joint that
/// is not a gear joint, then every gear joint, each in the order of the world's list (or from
/// its oldest entry, with `oldestFirst`).
template <typename Visit> void ForEachJoint(b2World* world, bool oldestFirst, Visit visit)
{
    for (const bool gears : {false, true})
    {
        ForEachInList(world->GetJointList(), oldestFirst,
                      [&](b2Joint* joint)
                      {
                          if ((joint->GetType() == e_gearJoint) == gears)
                          {
                              visit(joint);
                          }
                      });
    }
}

/// What the document holds of the world, a body, a fixture, a joint and a shape, in the order
/// the writer decides it. Describing the world also numbers the bodies and joints it writes
/// (the serializer's index maps) and says what it leaves out.
void Describe(WorldJsonSerializer& writer, b2World* world, Members& out);
void Describe(const WorldJsonSerializer& writer, b2Body* body, Members& out);
void Describe(const WorldJsonSerializer& writer, b2Fixture* fixture, Members& out);
void Describe(const WorldJsonSerializer& writer, b2Joint* joint, Members& out);
void DescribeShape(const b2Shape* shape, Members& out);

/// Calls `visit(element)` for every body, fixture or joint of an array member that the writer
/// writes, in the order it writes them.
template <typename Visit>
void ForEachElement(const WorldJsonSerializer& writer, const Member& member, Visit visit)
{
    switch (member.kind)
    {
    case Member::e_bodies:
        ForEachInList(member.world->GetBodyList(), writer.m_keepOrder,
                      [&](b2Body* body)
                      {
                          if (writer.WrittenIndex(body) >= 0)
                          {
                              visit(body);
                          }
                      });
        break;
    case Member::e_fixtures:
        ForEachInList(member.body->GetFixtureList(), writer.m_keepOrder, visit);
        break;
    case Member::e_joints:
        ForEachJoint(member.world, writer.m_keepOrder,
                     [&](b2Joint* joint)
                     {
                         if (writer.WrittenIndex(joint) >= 0)
                         {
                             visit(joint);
                         }
                     });
        break;
    default:
        break;
    }
}

} // namespace worldjson

#endif
