// What the format's tables give at run time: the members left out at their defaults and the
// keys of each kind of object (both made from k_members), the kinds' names, and the texts of
// broken limits.

#include "WorldJsonFormat.h"

#include "Box2DCompat.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

namespace worldjson
{

namespace
{

using namespace key;

// Indexed by body type like k_bodyTypeNames; the slashes are part of the text.
const char* const k_bodyTypeComments[] = {"//static", "//kinematic", "//dynamic"};
// BodyTypeName and BodyTypeComment each check the type against their own table, so equal sizes
// make them return null for the same types.
static_assert(std::size(k_bodyTypeComments) == std::size(k_bodyTypeNames),
              "a comment for each body type");

/// The rows of k_members that the writer leaves out at their defaults, each key once (the first
/// row of a key that several objects share: the same default).
struct Omitted
{
    std::vector<const OmittedMember*> rows;
    Omitted()
    {
        for (const MemberRow& row : k_members)
        {
            if (row.written == Written::e_unlessDefault && Find(row.key) == nullptr)
            {
                rows.push_back(&row);
            }
        }
    }
    const OmittedMember* Find(const char* key) const
    {
        for (const OmittedMember* row : rows)
        {
            if (std::strcmp(row->key, key) == 0)
            {
                return row;
            }
        }
        return nullptr;
    }
};

const Omitted& TheOmitted()
{
    static const Omitted s_omitted;
    return s_omitted;
}

/// The keys of the rows that `belongs` takes, each once, in the rows' order.
template <typename Belongs> std::vector<const char*> KeysWhere(Belongs belongs)
{
    std::vector<const char*> keys;
    for (const MemberRow& row : k_members)
    {
        const auto same = [&row](const char* key) { return std::strcmp(key, row.key) == 0; };
        if (belongs(row) && std::none_of(keys.begin(), keys.end(), same))
        {
            keys.push_back(row.key);
        }
    }
    return keys;
}

/// The key lists, made from k_members once: one per ObjectKind, then one per joint kind (in
/// k_jointKinds' order).
const std::vector<std::vector<const char*>>& KeyLists()
{
    static const std::vector<std::vector<const char*>> s_lists = []
    {
        std::vector<std::vector<const char*>> lists;
        for (int kind = 0; kind <= int(ObjectKind::e_joint); ++kind)
        {
            lists.push_back(KeysWhere(
                [kind](const MemberRow& row)
                {
                    return row.object == ObjectKind(kind) &&
                           (row.object != ObjectKind::e_joint || row.joints == k_everyJointKind);
                }));
        }
        for (const JointKindRow& jointKind : k_jointKinds)
        {
            lists.push_back(KeysWhere([&jointKind](const MemberRow& row)
                                      { return row.Of(ObjectKind::e_joint, jointKind.type); }));
        }
        return lists;
    }();
    return s_lists;
}

KeyList ListOf(const std::vector<const char*>& keys)
{
    return KeyList{keys.data(), keys.size()};
}

bool IsIn(const KeyList& keys, const char* key, size_t length)
{
    for (const char* candidate : keys)
    {
        if (std::strlen(candidate) == length && std::memcmp(candidate, key, length) == 0)
        {
            return true;
        }
    }
    return false;
}

} // namespace

OmittedMembers AllOmittedMembers()
{
    const Omitted& omitted = TheOmitted();
    return OmittedMembers{omitted.rows.data(), omitted.rows.size()};
}

const OmittedMember* FindOmittedMember(const char* key)
{
    return TheOmitted().Find(key);
}

const char* BodyTypeName(int type)
{
    // With three names, types 0 to 2 give a name, while -1 and 3 give null.
    return type >= 0 && size_t(type) < std::size(k_bodyTypeNames) ? k_bodyTypeNames[type] : nullptr;
}

const char* BodyTypeComment(int type)
{
    return type >= 0 && size_t(type) < std::size(k_bodyTypeComments) ? k_bodyTypeComments[type]
                                                                     : nullptr;
}

const char* ShapeKindName(int type)
{
    return type >= 0 && size_t(type) < std::size(k_shapeKindNames) ? k_shapeKindNames[type]
                                                                   : nullptr;
}

const char* JointKindName(b2JointType type)
{
    const int index = JointKindIndex(type);
    return index >= 0 ? k_jointKinds[index].name : nullptr;
}

// The type under which a joint is written, which can differ from the one Box2D reports.
b2JointType WrittenJointType(b2Joint* joint)
{
    const b2JointType type = joint->GetType();
    // The type is tested first because the cast holds only for a distance joint.
    if (type == e_distanceJoint && compat::GetDistanceKind(static_cast<b2DistanceJoint*>(joint)) ==
                                       compat::DistanceKind::e_rope)
    {
        return e_ropeJoint;
    }
    return type;
}

// Goes through WrittenJointType, so a distance joint that acts as a rope gets the rope's name.
const char* JointKindName(b2Joint* joint)
{
    return JointKindName(WrittenJointType(joint));
}

b2JointType JointTypeOfKind(const char* name)
{
    for (const JointKindRow& kind : k_jointKinds)
    {
        if (std::strcmp(kind.name, name) == 0)
        {
            return kind.type;
        }
    }
    return e_unknownJoint;
}

KeyList KeysOf(ObjectKind kind)
{
    return ListOf(KeyLists()[size_t(kind)]);
}

KeyList KeysOf(b2JointType type)
{
    const int index = JointKindIndex(type);
    return index >= 0 ? ListOf(KeyLists()[size_t(ObjectKind::e_joint) + 1 + size_t(index)])
                      : KeysOf(ObjectKind::e_joint);
}

bool IsKeyOf(ObjectKind kind, const char* key, size_t length)
{
    return IsIn(KeysOf(kind), key, length);
}

bool IsKeyOf(b2JointType type, const char* key, size_t length)
{
    return IsIn(KeysOf(type), key, length);
}

std::string LimitNumberText(float value)
{
    // printf's "%g", with more than its 6 digits where the float needs them to be told from
    // its neighbours: 2048.0002 is not shown as 2048.
    char text[48];
    const std::to_chars_result shortest =
        std::to_chars(text, text + sizeof text, value, std::chars_format::scientific);
    int digits = 0;
    for (const char* c = text; c != shortest.ptr && *c != 'e'; ++c)
    {
        digits += *c >= '0' && *c <= '9';
    }
    std::snprintf(text, sizeof text, "%.*g", digits > 6 ? digits : 6, double(value));
    return text;
}

// Returns an empty text when the value keeps its limits, else one sentence naming the first reason
// that applies, from the most specific to the plain range.
std::string LimitProblem(const char* key, float value, float low, float high, float least)
{
    if (KeepsLimits(value, low, high, least))
    {
        return std::string(); // the usual case: no text to make
    }
    const bool tooSmall = BelowLeast(value, least);
    const std::string name = '"' + std::string(key) + '"';
    if (tooSmall)
    {
        // A negative value gets "in size" added, since "-0.001 is below 0.005" alone would not
        // tell that its magnitude is meant.
        return name + " " + LimitNumberText(value) + " is below " + LimitNumberText(least) +
               (value < 0.0f ? " in size" : "");
    }
    // Tested before the sign and the range, so that minus infinity is reported as not finite
    // rather than as negative.
    if (!std::isfinite(value))
    {
        return name + " is not finite";
    }
    // With limits 0 to 10, -2 "is negative"; with limits -1 to 10, the same value "is outside -1
    // to 10".
    if (low == 0.0f && value < 0.0f)
    {
        return name + " is negative";
    }
    return name + " " + LimitNumberText(value) + " is outside " + LimitNumberText(low) + " to " +
           LimitNumberText(high);
}

} // namespace worldjson
