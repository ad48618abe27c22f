// The writer half of WorldJsonSerializer and its name registry.
//
// What the document holds is decided once, per object, as a list of members (Members, filled by
// the Describe functions). Two sinks turn that list into output: the tree sink makes the
// Json::Value of WorldToValue and its parts, and the text sink writes the text that jsoncpp's
// styled writers would make of that tree, straight from the world and without the tree. The
// tree stays the reference; the tests compare the two byte for byte.

#include "WorldJsonSerializer.h"

#include "Box2DCompat.h"
#include "WorldJsonAnchors.h"
#include "WorldJsonFormat.h"
#include "WorldJsonText.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace
{

namespace key = worldjson::key;
namespace defaults = worldjson::defaults;
using worldjson::FloatForm;
using worldjson::IsZeroVector;

// ---------------------------------------------------------------------------------------------
// What is written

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

Scalar IntScalar(int value)
{
    return {Scalar::e_int, value, 0.0, false, 0.0f, nullptr, 0};
}

Scalar RealScalar(double value)
{
    return {Scalar::e_real, 0, value, false, 0.0f, nullptr, 0};
}

Scalar BoolScalar(bool value)
{
    return {Scalar::e_bool, 0, 0.0, value, 0.0f, nullptr, 0};
}

Scalar HexScalar(float value)
{
    return {Scalar::e_hex, 0, 0.0, false, value, nullptr, 0};
}

Scalar StringScalar(const char* text, size_t length)
{
    return {Scalar::e_string, 0, 0.0, false, 0.0f, text, length};
}

/// The scalar of `value` written in the form `form` (WorldJsonFormat.h).
Scalar FloatScalarOf(float value, FloatForm form)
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
Scalar NumberOrHex(float value, bool numeric)
{
    return FloatScalarOf(value, worldjson::NumberOrHexForm(value, numeric));
}

/// The float encoding of a member.
Scalar FloatScalar(float value, bool numeric)
{
    return FloatScalarOf(value, worldjson::MemberFloatForm(value, numeric));
}

/// An element of a vector list.
Scalar ListScalar(float value, bool numeric)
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

/// A float member that the document leaves out while it holds `omitted`.
struct OptionalFloat
{
    const char* key;
    float value;
    float omitted;
};

/// A bool member that the document leaves out while it holds `omitted`.
struct OptionalBool
{
    const char* key;
    bool value;
    bool omitted;
};

/// An integer member that the document leaves out while it holds `omitted`.
struct OptionalInt
{
    const char* key;
    int value;
    int omitted;
};

/// Calls `add(key, value)` for each member that does not hold the value it is left out at.
template <typename Optional, size_t n, typename Add>
void AddUnlessOmitted(const Optional (&members)[n], Add add)
{
    for (const Optional& member : members)
    {
        if (member.value != member.omitted)
        {
            add(member.key, member.value);
        }
    }
}

template <typename Key> int IndexOf(const std::map<Key*, int>& indices, Key* object)
{
    const auto it = indices.find(object);
    return it != indices.end() ? it->second : 0;
}

/// The registry's name of `object`, or null when it has none.
template <typename Object>
const std::string* NameIn(const std::map<Object*, std::string>& names, Object* object)
{
    const auto it = names.find(object);
    return it != names.end() ? &it->second : nullptr;
}

/// The "name" member, written only for a non-empty name.
template <typename Object>
void AddName(const std::map<Object*, std::string>& names, Object* object, Members& out)
{
    const std::string* name = NameIn(names, object);
    if (name != nullptr && !name->empty())
    {
        out.String(key::k_name, name->data(), name->size());
    }
}

template <typename Object>
Object* FindIn(const std::map<Object*, std::string>& names, const std::string& name)
{
    for (const auto& entry : names)
    {
        if (entry.second == name)
        {
            return entry.first;
        }
    }
    return nullptr;
}

template <typename Object>
int FindAllIn(const std::map<Object*, std::string>& names, const std::string& name,
              std::vector<Object*>& found)
{
    for (const auto& entry : names)
    {
        if (entry.second == name)
        {
            found.push_back(entry.first);
        }
    }
    return int(found.size());
}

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

/// The float `steps` representable values away from x (negative steps go down).
float FloatSteps(float x, int steps)
{
    const float towards = steps < 0 ? -INFINITY : INFINITY;
    for (int i = 0; i < std::abs(steps); ++i)
    {
        x = std::nextafter(x, towards);
    }
    return x;
}

/// The vector nearest to `start` (within a few float steps in each component, nearest first)
/// that `accept` takes, or `start` when none is.
template <typename Accept> b2Vec2 NearestAccepted(b2Vec2 start, Accept accept)
{
    constexpr int k_reach = 4;
    for (int distance = 0; distance <= 2 * k_reach; ++distance)
    {
        for (int dx = -k_reach; dx <= k_reach; ++dx)
        {
            const int rest = distance - std::abs(dx);
            for (const int dy : {-rest, rest})
            {
                if (rest > k_reach || rest < 0 || (rest == 0 && dy < 0))
                {
                    continue;
                }
                const b2Vec2 candidate(FloatSteps(start.x, dx), FloatSteps(start.y, dy));
                if (accept(candidate))
                {
                    return candidate;
                }
            }
        }
    }
    return start;
}

/// The point that stands for `start` under `map`, the same for every point of the cycle that
/// repeating the map from `start` ends in: of that cycle's points within the reader's limits,
/// the least. Writing a world anchor through its body's coordinates and reading it back is such
/// a map, and it mostly ends in a point it keeps; so a written anchor reads back to a world
/// that writes it again. `start` when no cycle shows within a few repeats.
template <typename Map> b2Vec2 CyclePoint(b2Vec2 start, Map map)
{
    constexpr int k_repeats = 32;
    b2Vec2 seen[k_repeats];
    b2Vec2 point = start;
    for (int count = 0; count < k_repeats && point.IsValid(); ++count)
    {
        for (int i = 0; i < count; ++i)
        {
            if (!(seen[i] == point))
            {
                continue;
            }
            const b2Vec2* best = nullptr;
            for (int j = i; j < count; ++j)
            {
                const b2Vec2& candidate = seen[j];
                const bool within =
                    std::fabs(candidate.x) <= k_maxLength && std::fabs(candidate.y) <= k_maxLength;
                if (within && (best == nullptr || candidate.x < best->x ||
                               (candidate.x == best->x && candidate.y < best->y)))
                {
                    best = &candidate;
                }
            }
            return best != nullptr ? *best : point;
        }
        seen[count] = point;
        point = map(point);
    }
    return start;
}

/// The "massData-I" to write for `body`: its inertia about the origin, or where that does not
/// read back (Box2D keeps the inertia about the centre of mass, and adding and taking away
/// mass times the squared centre rounds) the nearest value that gives a body which writes that
/// same value again, and that leaves an inertia above 0 about the centre; 0 for a body that has
/// none about its centre.
float StableInertia(const b2Body* body)
{
    const float inertia = body->GetInertia();
    if (body->GetType() != b2_dynamicBody || body->IsFixedRotation() || !(inertia > 0.0f))
    {
        return inertia;
    }
    const b2Vec2 center = body->GetLocalCenter();
    const float shift = body->GetMass() * b2Dot(center, center);
    if (!(inertia - shift > 0.0f))
    {
        // No rotational inertia about the centre (Box2D keeps none): 0 reads back to none, where
        // any value near mass times the squared centre would read back to a little.
        return 0.0f;
    }
    const auto readsBack = [shift](float written)
    {
        const float aboutCenter = written - shift;
        return aboutCenter >= k_minInertia && aboutCenter + shift == written &&
               written <= k_maxInertia;
    };
    constexpr int k_reach = 64;
    for (int distance = 0; distance <= k_reach; ++distance)
    {
        for (const int steps : {distance, -distance})
        {
            const float candidate = FloatSteps(inertia, steps);
            if (readsBack(candidate))
            {
                return candidate;
            }
        }
    }
    return inertia;
}

/// The local anchors of a joint kind that keeps them.
template <typename Joint> void LocalAnchors(const b2Joint* joint, b2Vec2 anchors[2])
{
    const Joint* kind = static_cast<const Joint*>(joint);
    anchors[0] = kind->GetLocalAnchorA();
    anchors[1] = kind->GetLocalAnchorB();
}

/// Empty when the reader takes the mass data written for `body` (a dynamic body's mass and
/// inertia about its centre within the limits), else why not: a body given its mass through
/// Box2D (a density, SetMassData) may have less than the reader's lower bounds.
const char* MassProblem(const b2Body* body)
{
    if (body->GetType() != b2_dynamicBody)
    {
        return "";
    }
    const float mass = body->GetMass();
    if (mass != 0.0f && !(mass >= k_minMass && mass <= k_maxMass))
    {
        return worldjson::k_massOutsideText;
    }
    const float inertia = StableInertia(body);
    const b2Vec2 center = body->GetLocalCenter();
    const float aboutCenter = inertia - mass * b2Dot(center, center);
    if (inertia > k_maxInertia ||
        (!body->IsFixedRotation() && inertia > 0.0f && aboutCenter < k_minInertia))
    {
        return worldjson::k_inertiaOutsideText;
    }
    return "";
}

/// False for a mouse joint whose anchor, which it keeps on body B and the document holds in world
/// coordinates, or target lies outside the reader's limits: body B has turned or moved since
/// the joint was made. The other joints' points do not change as their bodies move.
bool WorldPointsWithin(b2Joint* joint)
{
    if (joint->GetType() != e_mouseJoint)
    {
        return true;
    }
    const auto within = [](b2Vec2 point)
    { return std::fabs(point.x) <= k_maxLength && std::fabs(point.y) <= k_maxLength; };
    b2MouseJoint* mouse = static_cast<b2MouseJoint*>(joint);
    return within(StableWorldPoint(joint->GetBodyB(), joint->GetAnchorB())) &&
           within(mouse->GetTarget());
}

/// "body 3 \"crate\"": the body's place in the world's list and its name, if it has one.
std::string BodyTitle(const WorldJsonSerializer& writer, b2Body* body, int place)
{
    const std::string* name = NameIn(writer.m_bodyNames, body);
    return "body " + std::to_string(place) +
           (name != nullptr && !name->empty() ? " \"" + *name + "\"" : std::string());
}

void Describe(WorldJsonSerializer& writer, b2World* world, Members& out)
{
    // Every body and joint has its index before any joint refers to one. A body whose state
    // is not finite or outside the reader's limits (a world whose physics blew up) is left out,
    // and so is every joint that needs it, so that the text always reads back.
    writer.m_bodyIndex.clear();
    writer.m_jointIndex.clear();
    int bodyCount = 0;
    int place = 0;
    ForEachInList(world->GetBodyList(), writer.m_keepOrder,
                  [&](b2Body* body)
                  {
                      const BodyState state = StateOf(body);
                      const char* problem =
                          state == BodyState::e_within ? MassProblem(body) : LeftText(state);
                      if (*problem == '\0')
                      {
                          writer.m_bodyIndex[body] = bodyCount++;
                      }
                      else
                      {
                          writer.Say(WorldJsonMessage::e_skipped, BodyTitle(writer, body, place) +
                                                                      " " + problem +
                                                                      worldjson::k_notWrittenText);
                      }
                      ++place;
                  });
    int jointCount = 0;
    place = 0;
    ForEachJoint(
        world, writer.m_keepOrder,
        [&](b2Joint* joint)
        {
            const bool bodiesKept =
                joint->GetType() == e_gearJoint
                    ? writer.m_jointIndex.count(static_cast<b2GearJoint*>(joint)->GetJoint1()) >
                              0 &&
                          writer.m_jointIndex.count(static_cast<b2GearJoint*>(joint)->GetJoint2()) >
                              0
                    : writer.m_bodyIndex.count(joint->GetBodyA()) > 0 &&
                          writer.m_bodyIndex.count(joint->GetBodyB()) > 0;
            const char* problem = !bodiesKept                 ? worldjson::k_joinsLeftOutText
                                  : !WorldPointsWithin(joint) ? worldjson::k_worldPointOutsideText
                                                              : nullptr;
            if (problem == nullptr)
            {
                writer.m_jointIndex[joint] = jointCount++;
            }
            else
            {
                const std::string* name = NameIn(writer.m_jointNames, joint);
                writer.Say(
                    WorldJsonMessage::e_skipped,
                    "joint " + std::to_string(place) +
                        (name != nullptr && !name->empty() ? " \"" + *name + "\"" : std::string()) +
                        " " + problem + worldjson::k_notWrittenText);
            }
            ++place;
        });

    out.Vector(key::k_gravity, world->GetGravity());
    out.Bool(key::k_allowSleep, world->GetAllowSleeping());
    out.Bool(key::k_autoClearForces, world->GetAutoClearForces());
    out.Bool(key::k_warmStarting, world->GetWarmStarting());
    out.Bool(key::k_continuousPhysics, world->GetContinuousPhysics());
    out.Bool(key::k_subStepping, world->GetSubStepping());
    if (bodyCount > 0)
    {
        out.Bodies(key::k_body, world);
    }
    if (jointCount > 0)
    {
        out.Joints(key::k_joint, world);
    }
}

void Describe(const WorldJsonSerializer& writer, b2Body* body, Members& out)
{
    AddName(writer.m_bodyNames, body, out);
    const int type = body->GetType();
    out.Int(key::k_type, type, !writer.m_plainJson ? worldjson::BodyTypeComment(type) : nullptr);
    out.Vector(key::k_position, body->GetPosition());
    out.Float(key::k_angle, body->GetAngle());
    out.Vector(key::k_linearVelocity, body->GetLinearVelocity());
    out.Float(key::k_angularVelocity, body->GetAngularVelocity());

    // GetInertia is already about the body origin: the inertia about the centre of mass plus
    // mass times the squared length of the local centre.
    const OptionalFloat floats[] = {
        {key::k_linearDamping, body->GetLinearDamping(), 0.0f},
        {key::k_angularDamping, body->GetAngularDamping(), 0.0f},
        {key::k_gravityScale, body->GetGravityScale(), defaults::k_gravityScale},
        {key::k_massDataMass, body->GetMass(), 0.0f},
        {key::k_massDataI, StableInertia(body), 0.0f},
    };
    AddUnlessOmitted(floats, [&out](const char* key, float value) { out.Float(key, value); });
    if (!IsZeroVector(body->GetLocalCenter()))
    {
        out.Vector(key::k_massDataCenter, body->GetLocalCenter());
    }
    const OptionalBool bools[] = {
        {key::k_bullet, body->IsBullet(), false},
        {key::k_allowSleep, body->IsSleepingAllowed(), defaults::k_bodyAllowSleep},
        {key::k_awake, body->IsAwake(), false},
        {key::k_active, compat::IsActive(body), defaults::k_active},
        {key::k_fixedRotation, body->IsFixedRotation(), false},
    };
    AddUnlessOmitted(bools, [&out](const char* key, bool value) { out.Bool(key, value); });
    if (body->GetFixtureList() != nullptr)
    {
        out.Fixtures(key::k_fixture, body);
    }
}

void Describe(const WorldJsonSerializer& writer, b2Fixture* fixture, Members& out)
{
    AddName(writer.m_fixtureNames, fixture, out);
    const OptionalFloat floats[] = {
        {key::k_restitution, fixture->GetRestitution(), 0.0f},
        {key::k_friction, fixture->GetFriction(), 0.0f},
        {key::k_density, fixture->GetDensity(), 0.0f},
    };
    AddUnlessOmitted(floats, [&out](const char* key, float value) { out.Float(key, value); });
    if (fixture->IsSensor())
    {
        out.Bool(key::k_sensor, true);
    }
    const b2Filter& filter = fixture->GetFilterData();
    const OptionalInt filterMembers[] = {
        {key::k_filterCategoryBits, int(uint16_t(filter.categoryBits)),
         defaults::k_filterCategoryBits},
        {key::k_filterMaskBits, int(uint16_t(filter.maskBits)), defaults::k_filterMaskBits},
        {key::k_filterGroupIndex, int(int16_t(filter.groupIndex)), defaults::k_filterGroupIndex},
    };
    AddUnlessOmitted(filterMembers, [&out](const char* key, int value) { out.Int(key, value); });

    const b2Shape* shape = fixture->GetShape();
    switch (shape->GetType())
    {
    case b2Shape::e_circle:
        out.Shape(key::k_circle, shape);
        break;
    case b2Shape::e_edge:
        out.Shape(key::k_edge, shape);
        break;
    case b2Shape::e_polygon:
        // A polygon without vertices (a default-made shape) has no member at all.
        if (static_cast<const b2PolygonShape*>(shape)->m_count > 0)
        {
            out.Shape(key::k_polygon, shape);
        }
        break;
    case b2Shape::e_chain:
        out.Shape(key::k_chain, shape);
        break;
    default:
        writer.Say(WorldJsonMessage::e_skipped,
                   "Unknown shape type : " + std::to_string(int(shape->GetType())));
        break;
    }
}

void DescribeShape(const b2Shape* shape, Members& out)
{
    switch (shape->GetType())
    {
    case b2Shape::e_circle:
    {
        const b2CircleShape* circle = static_cast<const b2CircleShape*>(shape);
        out.Float(key::k_radius, circle->m_radius);
        out.Vector(key::k_center, circle->m_p);
        break;
    }
    case b2Shape::e_edge:
    {
        // 2.4 edges are either two-sided (no ghost vertices) or one-sided with both. Ghost
        // vertices alone read back two-sided, as 2.3 documents do: "oneSided" says otherwise.
        const b2EdgeShape* edge = static_cast<const b2EdgeShape*>(shape);
        out.Vector(key::k_vertex1, edge->m_vertex1);
        out.Vector(key::k_vertex2, edge->m_vertex2);
        if (compat::IsOneSided(*edge))
        {
            out.Bool(key::k_oneSided, true);
            out.Bool(key::k_hasVertex0, true);
            out.Bool(key::k_hasVertex3, true);
            out.Vector(key::k_vertex0, edge->m_vertex0);
            out.Vector(key::k_vertex3, edge->m_vertex3);
        }
        break;
    }
    case b2Shape::e_polygon:
    {
        const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(shape);
        static_assert(b2_maxPolygonVertices == 8, "the format allows at most 8 polygon vertices");
        const int32 vertexCount = polygon->m_count;
        assert(vertexCount <= 8);
        out.Points(key::k_vertices, polygon->m_vertices, vertexCount);
        break;
    }
    case b2Shape::e_chain:
    {
        const b2ChainShape* chain = static_cast<const b2ChainShape*>(shape);
        out.Points(key::k_vertices, chain->m_vertices, chain->m_count);
        if (compat::HasPrevVertex(*chain))
        {
            out.Bool(key::k_hasPrevVertex, true);
            out.Vector(key::k_prevVertex, chain->m_prevVertex);
        }
        if (compat::HasNextVertex(*chain))
        {
            out.Bool(key::k_hasNextVertex, true);
            out.Vector(key::k_nextVertex, chain->m_nextVertex);
        }
        break;
    }
    default:
        break;
    }
}

/// The limit and motor members that revolute and prismatic joints share; the motor's strength
/// is each kind's own.
template <typename Joint> void AddLimitAndMotor(const Joint* joint, Members& out)
{
    out.Bool(key::k_enableLimit, joint->IsLimitEnabled());
    out.Float(key::k_lowerLimit, joint->GetLowerLimit());
    out.Float(key::k_upperLimit, joint->GetUpperLimit());
    out.Bool(key::k_enableMotor, joint->IsMotorEnabled());
    out.Float(key::k_motorSpeed, joint->GetMotorSpeed());
}

void AddSpring(const compat::Spring& spring, const char* frequencyKey, const char* dampingRatioKey,
               Members& out)
{
    out.Float(frequencyKey, spring.frequencyHz);
    out.Float(dampingRatioKey, spring.dampingRatio);
}

void Describe(const WorldJsonSerializer& writer, b2Joint* joint, Members& out)
{
    b2Body* bodyA = joint->GetBodyA();
    b2Body* bodyB = joint->GetBodyB();
    out.Int(key::k_bodyA, IndexOf(writer.m_bodyIndex, bodyA));
    out.Int(key::k_bodyB, IndexOf(writer.m_bodyIndex, bodyB));
    if (joint->GetCollideConnected())
    {
        out.Bool(key::k_collideConnected, true);
    }
    AddName(writer.m_jointNames, joint, out);

    const b2JointType type = worldjson::WrittenJointType(joint);
    const char* typeName = worldjson::JointKindName(type);
    if (typeName == nullptr)
    {
        writer.Say(WorldJsonMessage::e_skipped,
                   "Unknown joint type not stored in snapshot : " + std::to_string(int(type)));
        return;
    }
    out.String(key::k_type, typeName, std::strlen(typeName));
    // The local anchors as the joint keeps them: recovering them from its world anchors would
    // lose their low bits, and a document written again would differ.
    b2Vec2 anchors[2] = {b2Vec2(0.0f, 0.0f), b2Vec2(0.0f, 0.0f)};
    bool hasAnchors = true;
    switch (type)
    {
    case e_revoluteJoint:
        LocalAnchors<b2RevoluteJoint>(joint, anchors);
        break;
    case e_prismaticJoint:
        LocalAnchors<b2PrismaticJoint>(joint, anchors);
        break;
    case e_distanceJoint:
    case e_ropeJoint:
        LocalAnchors<b2DistanceJoint>(joint, anchors);
        break;
    case e_wheelJoint:
        LocalAnchors<b2WheelJoint>(joint, anchors);
        break;
    case e_weldJoint:
        LocalAnchors<b2WeldJoint>(joint, anchors);
        break;
    case e_frictionJoint:
        LocalAnchors<b2FrictionJoint>(joint, anchors);
        break;
    case e_pulleyJoint: // keeps no local anchors that can be asked for
        anchors[0] = StableLocalPoint(bodyA, joint->GetAnchorA());
        anchors[1] = StableLocalPoint(bodyB, joint->GetAnchorB());
        break;
    default:
        hasAnchors = false;
        break;
    }
    if (hasAnchors)
    {
        out.Vector(key::k_anchorA, anchors[0]);
        out.Vector(key::k_anchorB, anchors[1]);
    }

    switch (type)
    {
    case e_revoluteJoint:
    {
        b2RevoluteJoint* revolute = static_cast<b2RevoluteJoint*>(joint);
        // The joint's own reference angle: recovering it from the body angles and the joint
        // angle would lose its low bits once the bodies have turned far.
        out.Float(key::k_refAngle, revolute->GetReferenceAngle());
        out.Float(key::k_jointSpeed, revolute->GetJointSpeed());
        AddLimitAndMotor(revolute, out);
        out.Float(key::k_maxMotorTorque, revolute->GetMaxMotorTorque());
        break;
    }
    case e_prismaticJoint:
    {
        b2PrismaticJoint* prismatic = static_cast<b2PrismaticJoint*>(joint);
        out.Vector(key::k_localAxisA,
                   AxisNormalisedTo(joint->GetBodyA()->GetWorld(), prismatic->GetLocalAxisA()));
        out.Float(key::k_refAngle, prismatic->GetReferenceAngle());
        AddLimitAndMotor(prismatic, out);
        out.Float(key::k_maxMotorForce, prismatic->GetMaxMotorForce());
        break;
    }
    case e_distanceJoint:
    {
        b2DistanceJoint* distance = static_cast<b2DistanceJoint*>(joint);
        out.Float(key::k_length, distance->GetLength());
        AddSpring(compat::GetDistanceSpring(distance), key::k_frequency, key::k_dampingRatio, out);
        break;
    }
    case e_pulleyJoint:
    {
        b2PulleyJoint* pulley = static_cast<b2PulleyJoint*>(joint);
        const b2Vec2 groundA = pulley->GetGroundAnchorA();
        const b2Vec2 groundB = pulley->GetGroundAnchorB();
        out.Vector(key::k_groundAnchorA, groundA);
        out.Vector(key::k_groundAnchorB, groundB);
        // Measured to the anchors as written, which a read world has as its own.
        out.Float(key::k_lengthA, (groundA - bodyA->GetWorldPoint(anchors[0])).Length());
        out.Float(key::k_lengthB, (groundB - bodyB->GetWorldPoint(anchors[1])).Length());
        out.Float(key::k_ratio, pulley->GetRatio());
        break;
    }
    case e_mouseJoint:
    {
        b2MouseJoint* mouse = static_cast<b2MouseJoint*>(joint);
        out.Vector(key::k_target, mouse->GetTarget());
        out.Vector(key::k_anchorB, StableWorldPoint(bodyB, joint->GetAnchorB()));
        out.Float(key::k_maxForce, mouse->GetMaxForce());
        AddSpring(compat::GetMouseSpring(mouse), key::k_frequency, key::k_dampingRatio, out);
        break;
    }
    case e_gearJoint:
    {
        b2GearJoint* gear = static_cast<b2GearJoint*>(joint);
        out.Int(key::k_joint1, IndexOf(writer.m_jointIndex, gear->GetJoint1()));
        out.Int(key::k_joint2, IndexOf(writer.m_jointIndex, gear->GetJoint2()));
        out.Put(key::k_ratio, NumberOrHex(gear->GetRatio(), true));
        break;
    }
    case e_wheelJoint:
    {
        b2WheelJoint* wheel = static_cast<b2WheelJoint*>(joint);
        out.Vector(key::k_localAxisA, wheel->GetLocalAxisA());
        out.Bool(key::k_enableMotor, wheel->IsMotorEnabled());
        out.Float(key::k_motorSpeed, wheel->GetMotorSpeed());
        out.Float(key::k_maxMotorTorque, wheel->GetMaxMotorTorque());
        AddSpring(compat::GetWheelSpring(wheel), key::k_springFrequency, key::k_springDampingRatio,
                  out);
        break;
    }
    case e_weldJoint:
        out.Float(key::k_refAngle, static_cast<b2WeldJoint*>(joint)->GetReferenceAngle());
        break;
    case e_frictionJoint:
    {
        b2FrictionJoint* friction = static_cast<b2FrictionJoint*>(joint);
        out.Float(key::k_maxForce, friction->GetMaxForce());
        out.Float(key::k_maxTorque, friction->GetMaxTorque());
        break;
    }
    case e_ropeJoint:
        out.Float(key::k_maxLength, static_cast<b2DistanceJoint*>(joint)->GetMaxLength());
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// The tree sink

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
                          if (writer.m_bodyIndex.count(body) > 0)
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
                         if (writer.m_jointIndex.count(joint) > 0)
                         {
                             visit(joint);
                         }
                     });
        break;
    default:
        break;
    }
}

template <typename Subject> Json::Value TreeOf(WorldJsonSerializer& writer, Subject* subject);

Json::Value JsonOf(const Scalar& scalar)
{
    switch (scalar.kind)
    {
    case Scalar::e_int:
        return Json::Value(scalar.integer);
    case Scalar::e_real:
        return Json::Value(scalar.real);
    case Scalar::e_bool:
        return Json::Value(scalar.boolean);
    case Scalar::e_hex:
        return Json::Value(HexFromFloat(scalar.hex));
    case Scalar::e_string:
        return Json::Value(scalar.text, scalar.text + scalar.length);
    }
    return Json::Value();
}

/// Sets the members into `value`, which a null value becomes an object for.
void FillTree(WorldJsonSerializer& writer, const Members& members, Json::Value& value)
{
    for (const Member& member : members)
    {
        switch (member.kind)
        {
        case Member::e_scalar:
        {
            Json::Value& target = value[member.key];
            target = JsonOf(member.scalar);
            if (member.comment != nullptr)
            {
                target.setComment(std::string(member.comment), Json::commentAfterOnSameLine);
            }
            break;
        }
        case Member::e_vector:
            writer.PutVector(member.key, member.vector, value);
            break;
        case Member::e_points:
            for (int i = 0; i < member.count; ++i)
            {
                writer.PutVector(member.key, member.points[i], value, i);
            }
            break;
        case Member::e_shape:
        {
            Members shape(members.Numeric());
            DescribeShape(member.shape, shape);
            FillTree(writer, shape, value[member.key]);
            break;
        }
        case Member::e_bodies:
        case Member::e_fixtures:
        case Member::e_joints:
        {
            Json::Value& array = value[member.key];
            Json::ArrayIndex i = 0;
            ForEachElement(writer, member,
                           [&](auto* element) { array[i++] = TreeOf(writer, element); });
            break;
        }
        }
    }
}

/// The tree of what Describe decides for the world, a body, a fixture or a joint.
template <typename Subject> Json::Value TreeOf(WorldJsonSerializer& writer, Subject* subject)
{
    Members members(writer.m_numericFloats);
    Describe(writer, subject, members);
    Json::Value value;
    FillTree(writer, members, value);
    return value;
}

// ---------------------------------------------------------------------------------------------
// The text sink

/// Appends the decimal digits of an integer.
void AppendInt(std::string& out, long long value)
{
    char digits[24];
    const std::to_chars_result result = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, result.ptr);
}

/// A real number as jsoncpp's writers print it: "%.17g" (the C locale's point), with ".0"
/// added when that shows neither a point nor an exponent; the non-finite values as the texts
/// that jsoncpp writes without its special-float option.
void AppendReal(std::string& out, double value)
{
    if (!std::isfinite(value))
    {
        out += std::isnan(value) ? "null" : value < 0.0 ? "-1e+9999" : "1e+9999";
        return;
    }
    char digits[40];
    const float single = float(value);
    char* const end = double(single) == value ? worldjson::PrintG17(single, digits)
                                              : std::to_chars(digits, digits + sizeof digits, value,
                                                              std::chars_format::general, 17)
                                                    .ptr;
    out.append(digits, end);
    if (std::find_if(digits, end, [](char c) { return c == '.' || c == 'e'; }) == end)
    {
        out += ".0";
    }
}

/// "\u" and four lowercase hexadecimal digits.
void AppendUnicodeEscape(std::string& out, unsigned unit)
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
void AppendQuoted(std::string& out, const char* text, size_t length)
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

void AppendScalar(std::string& out, const Scalar& scalar)
{
    switch (scalar.kind)
    {
    case Scalar::e_int:
        AppendInt(out, scalar.integer);
        break;
    case Scalar::e_real:
        AppendReal(out, scalar.real);
        break;
    case Scalar::e_bool:
        out += scalar.boolean ? "true" : "false";
        break;
    case Scalar::e_hex:
    {
        static const char k_hexDigits[] = "0123456789ABCDEF";
        uint32_t bits;
        std::memcpy(&bits, &scalar.hex, sizeof bits);
        char text[10];
        text[0] = '"';
        for (int i = 8; i >= 1; --i, bits >>= 4)
        {
            text[i] = k_hexDigits[bits & 0xFu];
        }
        text[9] = '"';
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
        if (const std::string* name = NameIn(writer.m_bodyNames, body))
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
            default:
                break;
            }
            if (const std::string* name = NameIn(writer.m_fixtureNames, fixture))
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
    // Per joint kind (b2JointType): its own scalars and vectors (an anchor is 4 lines).
    static const unsigned char k_jointLines[] = {0,     8 + 8,  7 + 12, 3 + 8, 3 + 16, 3 + 8,
                                                 3 + 0, 5 + 12, 1 + 8,  2 + 8, 1 + 8,  0};
    for (b2Joint* joint = world->GetJointList(); joint != nullptr; joint = joint->GetNext())
    {
        size_t count = 2 + 4; // braces, "bodyA", "bodyB", "type", "collideConnected"
        if (const std::string* name = NameIn(writer.m_jointNames, joint))
        {
            bytes += 6 * name->size();
            ++count;
        }
        const size_t type = size_t(joint->GetType());
        count += type < sizeof k_jointLines ? k_jointLines[type] : 0;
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
            AppendScalar(m_text, member.scalar);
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
            AppendScalar(m_elements, ListScalar(member.points[i].*axis, m_writer.m_numericFloats));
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
    std::string& m_text;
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

/// The memory key of an anchor of `kind` that a joint keeps as `anchor` on a body at `xf`
/// (axes go under a kind of their own, with the identity transform).
compat::MemoryKey AnchorKey(uint32_t kind, const b2Transform& xf, b2Vec2 anchor)
{
    const float values[] = {xf.p.x, xf.p.y, xf.q.s, xf.q.c, anchor.x, anchor.y};
    compat::MemoryKey key{};
    key[0] = kind;
    std::memcpy(&key[1], values, sizeof values);
    return key;
}

constexpr uint32_t k_axisKind = 2;

compat::MemoryKey AxisKey(b2Vec2 axis)
{
    b2Transform identity;
    identity.SetIdentity();
    return AnchorKey(k_axisKind, identity, axis);
}

} // namespace

void RememberAnchor(const b2Body* body, AnchorKind kind, b2Vec2 anchor, b2Vec2 read)
{
    compat::Remember(body->GetWorld(), AnchorKey(uint32_t(kind), body->GetTransform(), anchor),
                     read);
}

void RememberAxis(const b2World* world, b2Vec2 axis, b2Vec2 read)
{
    compat::Remember(world, AxisKey(axis), read);
}

b2Vec2 StableLocalPoint(const b2Body* body, b2Vec2 anchor)
{
    b2Vec2 read;
    if (compat::Recall(body->GetWorld(),
                       AnchorKey(uint32_t(AnchorKind::e_local), body->GetTransform(), anchor),
                       &read))
    {
        return read;
    }
    return CyclePoint(body->GetLocalPoint(anchor), [body](b2Vec2 local)
                      { return body->GetLocalPoint(body->GetWorldPoint(local)); });
}

b2Vec2 StableWorldPoint(const b2Body* body, b2Vec2 anchor)
{
    b2Vec2 read;
    if (compat::Recall(body->GetWorld(),
                       AnchorKey(uint32_t(AnchorKind::e_world), body->GetTransform(), anchor),
                       &read))
    {
        return read;
    }
    return CyclePoint(anchor, [body](b2Vec2 world)
                      { return body->GetWorldPoint(body->GetLocalPoint(world)); });
}

b2Vec2 AxisNormalisedTo(const b2World* world, b2Vec2 axis)
{
    b2Vec2 read;
    if (compat::Recall(world, AxisKey(axis), &read))
    {
        return read;
    }
    return NearestAccepted(axis,
                           [axis](b2Vec2 candidate)
                           {
                               candidate.Normalize();
                               return candidate == axis;
                           });
}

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
    char text[17];
    for (int i = 16; i >= 0; --i, digits /= 10)
    {
        text[i] = char('0' + digits % 10);
    }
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

bool worldjson::WriteWorldText(WorldJsonSerializer& serializer, b2World* world, TextStyle style,
                               std::string& text, TextWrite write, void* context)
{
    text.reserve(text.size() + (write != nullptr ? k_textPieceBytes + k_textPieceBytes / 4
                                                 : TextSizeEstimate(serializer, world)));
    return StyledText(serializer, style, text, write, context).Document(world);
}

BodyState StateOf(const b2Body* body)
{
    const b2Vec2 position = body->GetPosition();
    const b2Vec2 velocity = body->GetLinearVelocity();
    const float angle = body->GetAngle();
    const float spin = body->GetAngularVelocity();
    const float values[] = {position.x, position.y, angle, velocity.x, velocity.y, spin};
    for (const float value : values)
    {
        if (!std::isfinite(value))
        {
            return BodyState::e_notFinite;
        }
    }
    const bool within = std::fabs(position.x) <= k_maxLength &&
                        std::fabs(position.y) <= k_maxLength && std::fabs(angle) <= k_maxAngle &&
                        std::fabs(velocity.x) <= k_maxSpeed &&
                        std::fabs(velocity.y) <= k_maxSpeed && std::fabs(spin) <= k_maxSpeed;
    return within ? BodyState::e_within : BodyState::e_outside;
}

const char* LeftText(BodyState state)
{
    switch (state)
    {
    case BodyState::e_notFinite:
        return worldjson::k_leftFiniteRangeText;
    case BodyState::e_outside:
        return worldjson::k_leftLimitsText;
    case BodyState::e_within:
        break;
    }
    return "";
}

void TakeOutOfSimulation(b2Body* body, const std::function<void(b2Joint*)>& goodbye)
{
    b2World* world = body->GetWorld();
    for (b2Joint* joint = world->GetJointList(); joint != nullptr;)
    {
        b2Joint* next = joint->GetNext();
        if (joint->GetType() == e_gearJoint)
        {
            b2GearJoint* gear = static_cast<b2GearJoint*>(joint);
            b2Joint* parts[] = {gear->GetJoint1(), gear->GetJoint2()};
            for (b2Joint* part : parts)
            {
                if (part->GetBodyA() == body || part->GetBodyB() == body)
                {
                    if (goodbye)
                    {
                        goodbye(joint);
                    }
                    world->DestroyJoint(joint);
                    break;
                }
            }
        }
        joint = next;
    }
    body->SetEnabled(false);
}

std::string HexFromFloat(float value)
{
    // What "%08X" prints for the bit pattern, without the cost of a formatted print: hex mode
    // writes one of these for nearly every number in the document.
    static const char k_hexDigits[] = "0123456789ABCDEF";
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    std::string text(8, '0');
    for (int i = 7; i >= 0; --i, bits >>= 4)
    {
        text[size_t(i)] = k_hexDigits[bits & 0xFu];
    }
    return text;
}

WorldJsonSerializer::WorldJsonSerializer(bool numericFloats) : m_numericFloats(numericFloats) {}

void WorldJsonSerializer::SetMessageHandler(WorldJsonMessageHandler handler)
{
    m_messageHandler = std::move(handler);
}

void WorldJsonSerializer::Say(WorldJsonMessage::Kind kind, const std::string& text) const
{
    if (m_messageHandler)
    {
        m_messageHandler(WorldJsonMessage{kind, text});
    }
    else if (WorldJsonMessage::PrintedByDefault(kind))
    {
        std::cout << text << '\n';
    }
}

void WorldJsonSerializer::SayFailure(const std::string& headline, const std::string& report) const
{
    Say(WorldJsonMessage::e_failure, headline);
    size_t begin = 0;
    while (begin < report.size())
    {
        size_t end = report.find('\n', begin);
        end = end == std::string::npos ? report.size() : end;
        Say(WorldJsonMessage::e_failure, report.substr(begin, end - begin));
        begin = end + 1;
    }
}

void WorldJsonSerializer::PutFloat(const char* key, float value, Json::Value& target)
{
    target[key] = JsonOf(FloatScalar(value, m_numericFloats));
}

void WorldJsonSerializer::PutVector(const char* key, b2Vec2 vector, Json::Value& target, int index)
{
    if (index < 0)
    {
        if (IsZeroVector(vector))
        {
            target[key] = 0;
        }
        else
        {
            PutFloat(key::k_x, vector.x, target[key]);
            PutFloat(key::k_y, vector.y, target[key]);
        }
        return;
    }
    const Json::ArrayIndex i = Json::ArrayIndex(index);
    Json::Value& list = target[key];
    list[key::k_x][i] = JsonOf(ListScalar(vector.x, m_numericFloats));
    list[key::k_y][i] = JsonOf(ListScalar(vector.y, m_numericFloats));
}

Json::Value WorldJsonSerializer::WorldToValue(b2World* world)
{
    return TreeOf(*this, world);
}

Json::Value WorldJsonSerializer::BodyToValue(b2Body* body)
{
    return TreeOf(*this, body);
}

Json::Value WorldJsonSerializer::FixtureToValue(b2Fixture* fixture)
{
    return TreeOf(*this, fixture);
}

Json::Value WorldJsonSerializer::JointToValue(b2Joint* joint)
{
    return TreeOf(*this, joint);
}

void WorldJsonSerializer::AssignName(b2Body* body, const char* name)
{
    m_bodyNames[body] = name;
}

void WorldJsonSerializer::AssignName(b2Fixture* fixture, const char* name)
{
    m_fixtureNames[fixture] = name;
}

void WorldJsonSerializer::AssignName(b2Joint* joint, const char* name)
{
    m_jointNames[joint] = name;
}

std::string WorldJsonSerializer::NameOf(b2Body* body) const
{
    const std::string* name = NameIn(m_bodyNames, body);
    return name != nullptr ? *name : std::string();
}

std::string WorldJsonSerializer::NameOf(b2Fixture* fixture) const
{
    const std::string* name = NameIn(m_fixtureNames, fixture);
    return name != nullptr ? *name : std::string();
}

std::string WorldJsonSerializer::NameOf(b2Joint* joint) const
{
    const std::string* name = NameIn(m_jointNames, joint);
    return name != nullptr ? *name : std::string();
}

b2Body* WorldJsonSerializer::FindBody(const std::string& name) const
{
    return FindIn(m_bodyNames, name);
}

b2Fixture* WorldJsonSerializer::FindFixture(const std::string& name) const
{
    return FindIn(m_fixtureNames, name);
}

b2Joint* WorldJsonSerializer::FindJoint(const std::string& name) const
{
    return FindIn(m_jointNames, name);
}

int WorldJsonSerializer::FindBodies(const std::string& name, std::vector<b2Body*>& bodies) const
{
    return FindAllIn(m_bodyNames, name, bodies);
}

int WorldJsonSerializer::FindFixtures(const std::string& name,
                                      std::vector<b2Fixture*>& fixtures) const
{
    return FindAllIn(m_fixtureNames, name, fixtures);
}

int WorldJsonSerializer::FindJoints(const std::string& name, std::vector<b2Joint*>& joints) const
{
    return FindAllIn(m_jointNames, name, joints);
}

const std::string* WorldJsonSerializer::NameEntry(b2Body* body) const
{
    return NameIn(m_bodyNames, body);
}

const std::string* WorldJsonSerializer::NameEntry(b2Fixture* fixture) const
{
    return NameIn(m_fixtureNames, fixture);
}

const std::string* WorldJsonSerializer::NameEntry(b2Joint* joint) const
{
    return NameIn(m_jointNames, joint);
}

int WorldJsonSerializer::WrittenIndex(b2Body* body) const
{
    const auto it = m_bodyIndex.find(body);
    return it != m_bodyIndex.end() ? it->second : -1;
}

int WorldJsonSerializer::WrittenIndex(b2Joint* joint) const
{
    const auto it = m_jointIndex.find(joint);
    return it != m_jointIndex.end() ? it->second : -1;
}
