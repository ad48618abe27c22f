// The builder: a new world from a document (WorldJsonBuilder.h). Every body, fixture, shape and
// joint entry is read through the reader's rules (WorldJsonRules.h) over a document view, so the
// same code builds from jsoncpp's tree and from simdjson's DOM.
//
// Documents come from outside, and Box2D aborts the process on much of what a document can
// say, both while it builds a world and while it steps one, so everything is checked before
// Box2D sees it, against the limits that WorldJsonFormat.h lists. A member of the wrong JSON
// kind is read as missing; an entry that Box2D cannot build or step as written is skipped.
// Either way one message (see WorldJsonSerializer::SetMessageHandler) says which entry and why,
// and the rest of the document is still built. What the format's reader has always passed
// over without a word (a joint whose "bodyA" or "bodyB" is no body index of the document, a
// joint without a known "type", a fixture without a shape, array elements after a null one,
// members that are not part of the format) is said too, in kinds of its own that the standard
// output does not get; so are the traps of the format (warnings).

#include "WorldJsonBuilder.h"

#include "Box2DCompat.h"
#include "WorldJsonFloats.h"
#include "WorldJsonInternals.h"
#include "WorldJsonMemory.h"
#include "WorldJsonNotes.h"
#include "WorldJsonPolygon.h"
#include "WorldJsonProgress.h"
#include "WorldJsonRules.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace worldjson;
using namespace worldjson::reader;
using worldjson::JointKindName;
using worldjson::LimitNumberText;

/// Gives a new object exactly the name its document gives it, or none: an entry left by a
/// destroyed object at the same address must not name it.
template <typename Object>
void NameCreated(WorldJsonSerializer& serializer, Object* object, const std::string& name)
{
    if (name.empty())
    {
        serializer.ForgetName(object);
    }
    else
    {
        serializer.AssignName(object, name);
    }
}

/// The shapes a fixture object may hold, one of which the reader builds; Box2D copies it.
struct Shapes
{
    b2CircleShape circle;
    b2EdgeShape edge;
    b2ChainShape chain;
    b2PolygonShape polygon;
    bool keepPolygonStart = false; ///< BuildPolygon's keepStart
    bool oneSidedChain = false;    ///< the chain or loop says "oneSided": true
};

/// Builds the shape of one kind from its object into `shapes`; null with `problem` set when
/// Box2D would not accept it.
template <typename View>
using ShapeReader = const b2Shape* (*)(const Entry<View>& shape, Shapes& shapes,
                                       std::string& problem);

/// A ghost vertex `key` that its flag `flagKey` leaves unread.
template <typename View>
void UnusedUnlessFlag(const Entry<View>& shape, bool flag, const char* key, const char* flagKey)
{
    if (!flag)
    {
        shape.Unused(key, [&] { return shape.Quoted(flagKey) + " is not true"; });
    }
}

template <typename View>
const b2Shape* ReadCircle(const Entry<View>& shape, Shapes& shapes, std::string& problem)
{
    b2CircleShape& circle = shapes.circle;
    circle.m_radius = shape.Float(key::k_radius);
    circle.m_p = shape.Vector(key::k_center);
    problem =
        Broken({Length(key::k_radius, circle.m_radius), Coordinates(key::k_center, circle.m_p)});
    return problem.empty() ? &circle : nullptr;
}

template <typename View>
const b2Shape* ReadEdge(const Entry<View>& shape, Shapes& shapes, std::string& problem)
{
    const b2Vec2 v1 = shape.Vector(key::k_vertex1);
    const b2Vec2 v2 = shape.Vector(key::k_vertex2);
    // An edge is one-sided only where the document says so and gives both ghost vertices.
    // Otherwise it is two-sided, which has no smoothing in 2.4.1: its ghost vertices carry no
    // physics. They are still read so that members of the wrong kind are reported.
    const bool oneSided = shape.Bool(key::k_oneSided);
    const bool hasVertex0 = shape.Bool(key::k_hasVertex0);
    const bool hasVertex3 = shape.Bool(key::k_hasVertex3);
    const b2Vec2 v0 = hasVertex0 ? shape.Vector(key::k_vertex0) : b2Vec2(0.0f, 0.0f);
    const b2Vec2 v3 = hasVertex3 ? shape.Vector(key::k_vertex3) : b2Vec2(0.0f, 0.0f);
    UnusedUnlessFlag(shape, hasVertex0, key::k_vertex0, key::k_hasVertex0);
    UnusedUnlessFlag(shape, hasVertex3, key::k_vertex3, key::k_hasVertex3);
    problem = Broken({Coordinates(key::k_vertex1, v1), Coordinates(key::k_vertex2, v2),
                      Coordinates(key::k_vertex0, v0), Coordinates(key::k_vertex3, v3)});
    if (problem.empty() && !(b2DistanceSquared(v1, v2) > b2_linearSlop * b2_linearSlop))
    {
        // Box2D's edge collision divides by the squared length.
        problem = "edge vertices are too close";
    }
    if (!problem.empty())
    {
        return nullptr;
    }
    if (oneSided && hasVertex0 && hasVertex3)
    {
        shapes.edge.SetOneSided(v0, v1, v2, v3);
    }
    else
    {
        compat::SetEdge(shapes.edge, v1, v2);
        if (oneSided)
        {
            shape.Unused(key::k_oneSided,
                         [&]
                         {
                             return shape.Quoted(key::k_hasVertex0) + " and " +
                                    shape.Quoted(key::k_hasVertex3) + " are not both true";
                         });
        }
    }
    return &shapes.edge;
}

template <typename View>
const b2Shape* ReadLoop(const Entry<View>& shape, Shapes& shapes, std::string& problem)
{
    Json::ArrayIndex count = 0;
    const std::vector<b2Vec2> points = shape.Points(key::k_vertices, Json::ArrayIndex(-1), &count);
    problem = points.size() < 3 ? PointCountText(key::k_loop, points.size())
                                : ChainProblem(key::k_loop, points, true);
    if (!problem.empty())
    {
        return nullptr;
    }
    shapes.oneSidedChain = shape.Bool(key::k_oneSided);
    shapes.chain.CreateLoop(points.data(), int32(points.size()));
    return &shapes.chain;
}

template <typename View>
const b2Shape* ReadChain(const Entry<View>& shape, Shapes& shapes, std::string& problem)
{
    Json::ArrayIndex count = 0;
    const std::vector<b2Vec2> points = shape.Points(key::k_vertices, Json::ArrayIndex(-1), &count);
    problem = points.size() < 2 ? PointCountText(key::k_chain, points.size())
                                : ChainProblem(key::k_chain, points, false);
    const bool hasPrev = shape.Bool(key::k_hasPrevVertex);
    const bool hasNext = shape.Bool(key::k_hasNextVertex);
    const b2Vec2 prev = hasPrev ? shape.Vector(key::k_prevVertex) : b2Vec2(0.0f, 0.0f);
    const b2Vec2 next = hasNext ? shape.Vector(key::k_nextVertex) : b2Vec2(0.0f, 0.0f);
    UnusedUnlessFlag(shape, hasPrev, key::k_prevVertex, key::k_hasPrevVertex);
    UnusedUnlessFlag(shape, hasNext, key::k_nextVertex, key::k_hasNextVertex);
    if (problem.empty())
    {
        problem =
            Broken({Coordinates(key::k_prevVertex, prev), Coordinates(key::k_nextVertex, next)});
    }
    if (!problem.empty())
    {
        return nullptr;
    }
    shapes.oneSidedChain = shape.Bool(key::k_oneSided);
    compat::CreateChain(shapes.chain, points.data(), int32(points.size()),
                        hasPrev ? &prev : nullptr, hasNext ? &next : nullptr);
    return &shapes.chain;
}

template <typename View>
const b2Shape* ReadPolygon(const Entry<View>& shape, Shapes& shapes, std::string& problem)
{
    Json::ArrayIndex count = 0;
    const std::vector<b2Vec2> points =
        shape.Points(key::k_vertices, Json::ArrayIndex(b2_maxPolygonVertices), &count);
    if (count < 3 || count > Json::ArrayIndex(b2_maxPolygonVertices))
    {
        problem = PointCountText(key::k_polygon, count) + ", not 3 to 8";
        return nullptr;
    }
    problem = BuildPolygon(points, shapes.polygon, shapes.keepPolygonStart);
    return problem.empty() ? &shapes.polygon : nullptr;
}

template <typename View> struct ShapeReaderOf
{
    const char* key;
    ShapeReader<View> read;
};

/// The shape keys in the order a reader looks for them (worldjson::k_shapeKeys); the first
/// present one is built.
template <typename View>
const ShapeReaderOf<View> k_shapeReaders[] = {
    {key::k_circle, ReadCircle<View>},   {key::k_edge, ReadEdge<View>},
    {key::k_loop, ReadLoop<View>},       {key::k_chain, ReadChain<View>},
    {key::k_polygon, ReadPolygon<View>},
};

/// What a fixture without a shape says: "no shape (\"circle\", ... or \"polygon\"), fixture
/// skipped", every key a shape is read from in the order they are looked for.
const std::string& NoShapeText()
{
    static const std::string s_text = []
    {
        std::string text = "no shape (";
        const size_t count = std::size(worldjson::k_shapeKeys);
        for (size_t i = 0; i < count; ++i)
        {
            text += i == 0 ? "" : i + 1 == count ? " or " : ", ";
            text += '"' + std::string(worldjson::k_shapeKeys[i]) + '"';
        }
        return text + "), fixture skipped";
    }();
    return s_text;
}

/// The filter member `key` as an int from `low` to `high`; what lies beyond is said and
/// dropped, as Box2D's 16-bit fields do.
template <typename View>
int FilterBits(const Entry<View>& fixture, const char* key, int defaultValue, int low, int high)
{
    const int value = fixture.Int(key, defaultValue);
    if (value < low || value > high)
    {
        const int kept = low < 0 ? int(int16(value)) : int(uint16(value));
        fixture.Report(WorldJsonMessage::e_unused,
                       '"' + std::string(key) + "\" " + std::to_string(value) + " is outside " +
                           std::to_string(low) + " to " + std::to_string(high) + ", read as " +
                           std::to_string(kept));
    }
    return value;
}

template <typename View>
b2Fixture* ReadFixture(WorldJsonSerializer& serializer, b2Body* body, typename View::Value value,
                       const std::string& where)
{
    if (View::IsNull(value))
    {
        return nullptr;
    }
    const Entry<View> fixture(&serializer, value, where);
    if (!fixture.IsObject())
    {
        fixture.Report(WorldJsonMessage::e_skipped, "not an object, fixture skipped");
        return nullptr;
    }
    b2FixtureDef def;
    def.restitution = fixture.Float(key::k_restitution);
    def.restitutionThreshold = fixture.Float(
        key::k_restitutionThreshold,
        worldjson::DefaultOf<float>(worldjson::ObjectKind::e_fixture, key::k_restitutionThreshold));
    def.friction = fixture.Float(key::k_friction);
    const float density = fixture.Float(key::k_density);
    def.isSensor = fixture.Bool(key::k_sensor);
    def.filter.categoryBits = uint16(
        FilterBits(fixture, key::k_filterCategoryBits, defaults::k_filterCategoryBits, 0, 0xFFFF));
    def.filter.maskBits =
        uint16(FilterBits(fixture, key::k_filterMaskBits, defaults::k_filterMaskBits, 0, 0xFFFF));
    def.filter.groupIndex = int16(FilterBits(fixture, key::k_filterGroupIndex, 0, -0x8000, 0x7FFF));

    const auto& readers = k_shapeReaders<View>;
    const auto* reader = std::find_if(std::begin(readers), std::end(readers),
                                      [&fixture](const auto& candidate)
                                      { return fixture.Object(candidate.key) != nullptr; });
    if (reader == std::end(readers))
    {
        fixture.Report(WorldJsonMessage::e_dropped, NoShapeText());
        return nullptr;
    }
    Shapes shapes;
    shapes.keepPolygonStart = serializer.m_keepOrder;
    std::string problem =
        Broken({UpTo(key::k_friction, def.friction, k_maxFactor),
                UpTo(key::k_restitution, def.restitution, k_maxFactor),
                UpTo(key::k_restitutionThreshold, def.restitutionThreshold, k_maxSpeed),
                UpTo(key::k_density, density, k_maxMass)});
    const Entry<View> shape = fixture.Member(reader->key);
    if (problem.empty())
    {
        def.shape = reader->read(shape, shapes, problem);
    }
    if (def.shape == nullptr)
    {
        fixture.Report(WorldJsonMessage::e_skipped, problem + ", fixture skipped");
        return nullptr;
    }

    // Created without density so that Box2D does not compute the body's mass from the shapes:
    // it asserts on shapes whose mass overflows or whose inertia cancels out, and the mass data
    // that the reader applies afterwards replaces that mass anyway.
    b2Fixture* created = body->CreateFixture(&def);
    created->SetDensity(density);
    // Chains of the format collide on both sides, unless the document says otherwise.
    if (!shapes.oneSidedChain)
    {
        compat::MakeTwoSided(created);
    }
    NameCreated(serializer, created, fixture.String(key::k_name));
    // The keys before it were looked for: none of them holds an object.
    for (const auto* other = reader + 1; other != std::end(readers); ++other)
    {
        fixture.Unused(other->key, [reader]
                       { return std::string("the shape is read from \"") + reader->key + '"'; });
    }
    fixture.ReportUnused();
    shape.ReportUnused();
    return created;
}

/// Empty when b2Body::SetMassData accepts the mass data, which it ignores but for dynamic
/// bodies: finite numbers, and a rotational inertia left above 0 about the centre of mass
/// where Box2D keeps one.
std::string MassDataProblem(const b2BodyDef& def, const b2MassData& massData)
{
    if (def.type != b2_dynamicBody)
    {
        return std::string();
    }
    std::string problem =
        Broken({AtLeast(UpTo(key::k_massDataMass, massData.mass, k_maxMass), k_minMass),
                Coordinates(key::k_massDataCenter, massData.center),
                UpTo(key::k_massDataI, massData.I, k_maxInertia)});
    if (problem.empty() && massData.I > 0.0f && !def.fixedRotation)
    {
        const float mass = massData.mass > 0.0f ? massData.mass : 1.0f;
        const float aboutCenter = massData.I - mass * b2Dot(massData.center, massData.center);
        if (!(aboutCenter > 0.0f))
        {
            problem =
                Quote(key::k_massDataI) + " leaves no rotational inertia about the centre of mass";
        }
        else if (aboutCenter < k_minInertia)
        {
            problem = Quote(key::k_massDataI) +
                      " leaves a rotational inertia about the centre of mass of " +
                      LimitNumberText(aboutCenter) + ", below " + LimitNumberText(k_minInertia);
        }
    }
    return problem;
}

/// The float x for which x + shift rounds nearest to `wanted` (to it, where it can), and not
/// beyond k_maxSpeed, so that the velocity reads again.
float AddendFor(float wanted, float shift)
{
    float candidate = wanted - shift;
    float best = candidate;
    for (int step = 0; step < 8 && std::isfinite(candidate); ++step)
    {
        const float sum = candidate + shift;
        if (sum == wanted)
        {
            return candidate;
        }
        if (std::fabs(sum) <= k_maxSpeed &&
            (std::fabs(best + shift) > k_maxSpeed ||
             std::fabs(sum - wanted) < std::fabs(best + shift - wanted)))
        {
            best = candidate;
        }
        candidate = std::nextafter(candidate, sum < wanted ? INFINITY : -INFINITY);
    }
    return best;
}

/// How a sleeping dynamic body reaches the document's linear velocity exactly without being woken
/// (every velocity setter wakes a body): b2Body::SetMassData adds the angular velocity times each
/// move of the centre of mass, so the body is made with `initial` and, where one move from its
/// origin to the centre cannot land on the velocity, moved through the local centre `middle` first.
struct SleepingVelocity
{
    b2Vec2 initial = b2Vec2_zero;
    bool throughMiddle = false;
    b2Vec2 middle = b2Vec2_zero;
};

/// The float t with t + shift == wanted nearest to wanted - shift, or NaN when none is near.
float BeforeAdding(float wanted, float shift)
{
    float found = NAN;
    worldjson::NearestAcceptedFloat(
        wanted - shift, 4, worldjson::NudgeOrder::e_downFirst,
        [wanted, shift](float t) { return t + shift == wanted; }, &found);
    return found;
}

/// The way for a dynamic body of `def` made asleep to end with def.linearVelocity once its centre
/// of mass is `center`: the shifts are computed as Box2D computes them, from the body's origin
/// (where a new body's centre is) to each centre it is given.
SleepingVelocity VelocityWhileAsleep(const b2BodyDef& def, b2Vec2 center)
{
    const b2Transform xf(def.position, b2Rot(def.angle));
    const b2Vec2 wanted = def.linearVelocity;
    const b2Vec2 shift = b2Cross(def.angularVelocity, b2Mul(xf, center) - def.position);
    SleepingVelocity way;
    way.initial = b2Vec2(AddendFor(wanted.x, shift.x), AddendFor(wanted.y, shift.y));
    if (way.initial + shift == wanted)
    {
        return way;
    }
    // Where the velocity to start from lies in a coarser binade than the one wanted, only some of
    // the floats near it are sums. Two moves through a middle centre round elsewhere: try middles
    // at growing distances, from a few floats of the body's world position (a smaller move would
    // not move the centre's world point) to where the first move's velocity reaches a finer
    // binade, until both components land.
    constexpr int k_reach = 3;
    const float span = std::max({std::fabs(def.position.x) + std::fabs(center.x),
                                 std::fabs(def.position.y) + std::fabs(center.y), 1.0f});
    const float farthest = 4.0f * (std::max(std::fabs(wanted.x), std::fabs(wanted.y)) + 1.0f) /
                           std::fabs(def.angularVelocity);
    const b2Vec2 end = b2Mul(xf, center);
    for (float step = std::nextafter(span, INFINITY) - span;
         step <= farthest && std::isfinite(step); step *= 8.0f)
    {
        for (int dy = -k_reach; dy <= k_reach; ++dy)
        {
            for (int dx = -k_reach; dx <= k_reach; ++dx)
            {
                const b2Vec2 middle(center.x + step * float(dx), center.y + step * float(dy));
                const b2Vec2 through = b2Mul(xf, middle);
                const b2Vec2 first = b2Cross(def.angularVelocity, through - def.position);
                const b2Vec2 last = b2Cross(def.angularVelocity, end - through);
                const b2Vec2 between(BeforeAdding(wanted.x, last.x),
                                     BeforeAdding(wanted.y, last.y));
                const b2Vec2 initial(BeforeAdding(between.x, first.x),
                                     BeforeAdding(between.y, first.y));
                if (std::isfinite(initial.x) && std::isfinite(initial.y) &&
                    std::isfinite(middle.x) && std::isfinite(middle.y))
                {
                    way.initial = initial;
                    way.throughMiddle = true;
                    way.middle = middle;
                    return way;
                }
            }
        }
    }
    return way;
}

/// Says that the elements of the array `key` of `owner` after the null one at `end`, where the
/// reader stopped, are not read (when any of them is not null).
template <typename View>
void ReportUnread(const Entry<View>& owner, const char* key, typename View::Value array,
                  Json::ArrayIndex end)
{
    if (end >= View::Size(array))
    {
        return; // the usual case: read to its end
    }
    Json::ArrayIndex unread = 0;
    View::Elements(array,
                   [&](Json::ArrayIndex i, typename View::Value element)
                   {
                       unread += i > end && !View::IsNull(element) ? 1 : 0;
                       return true;
                   });
    if (unread > 0)
    {
        owner.Report(
            WorldJsonMessage::e_dropped,
            owner.Quoted(key) + " ends at its null element " + std::to_string(end) + ", the " +
                (unread == 1 ? std::string("element") : std::to_string(unread) + " elements") +
                " after it " + (unread == 1 ? "is" : "are") + " not read");
    }
}

/// The trap of a dynamic body without mass data: Box2D gives it a mass of 1, and without
/// rotational inertia it does not turn, whatever its fixtures' densities would give.
template <typename View>
void WarnOfMassData(const Entry<View>& body, const b2Body* created, const b2MassData& massData)
{
    if (created->GetType() != b2_dynamicBody || massData.mass > 0.0f)
    {
        return;
    }
    bool dense = false;
    for (const b2Fixture* f = created->GetFixtureList(); f != nullptr; f = f->GetNext())
    {
        dense = dense || f->GetDensity() > 0.0f;
    }
    const bool turns = massData.I > 0.0f || created->IsFixedRotation();
    if (!dense && !turns)
    {
        // Box2D gives a dynamic body without density the same mass 1 and no rotation: the
        // library writes such a body without mass data, and nothing is lost.
        return;
    }
    body.Report(WorldJsonMessage::e_warning,
                (turns ? "dynamic body without " + Quote(key::k_massDataMass) + " gets mass 1"
                       : "dynamic body without mass data gets mass 1 and no rotation") +
                    (dense ? ", whatever its fixtures' densities" : ""));
}

template <typename View>
b2Body* ReadBody(WorldJsonSerializer& serializer, b2World* world, typename View::Value value,
                 const std::string& where)
{
    const Entry<View> body(&serializer, value, where);
    if (!body.IsObject())
    {
        body.Report(WorldJsonMessage::e_skipped, "not an object, body skipped");
        return nullptr;
    }
    const int type = body.Int(key::k_type, defaults::k_bodyType);
    if (type < b2_staticBody || type > b2_dynamicBody)
    {
        body.Report(WorldJsonMessage::e_skipped, body.Quoted(key::k_type) + " " +
                                                     std::to_string(type) +
                                                     " is not 0, 1 or 2, body skipped");
        return nullptr;
    }
    b2BodyDef def;
    def.type = b2BodyType(type);
    def.position = body.Vector(key::k_position);
    def.angle = body.Float(key::k_angle);
    def.linearVelocity = body.Vector(key::k_linearVelocity);
    def.angularVelocity = body.Float(key::k_angularVelocity);
    def.linearDamping = body.Float(key::k_linearDamping);
    def.angularDamping = body.Float(key::k_angularDamping);
    def.gravityScale = body.Float(key::k_gravityScale, defaults::k_gravityScale);
    def.allowSleep = body.Bool(key::k_allowSleep, defaults::k_bodyAllowSleep);
    def.awake = body.Bool(key::k_awake, false);
    def.fixedRotation = body.Bool(key::k_fixedRotation, false);
    def.bullet = body.Bool(key::k_bullet, false);
    compat::SetActive(def, body.Bool(key::k_active, defaults::k_active));

    b2MassData massData;
    massData.mass = body.Float(key::k_massDataMass);
    massData.center = body.Vector(key::k_massDataCenter);
    massData.I = body.Float(key::k_massDataI);

    std::string problem = Broken({Coordinates(key::k_position, def.position),
                                  Within(key::k_angle, def.angle, k_maxAngle),
                                  Within(key::k_linearVelocity, def.linearVelocity, k_maxSpeed),
                                  Within(key::k_angularVelocity, def.angularVelocity, k_maxSpeed),
                                  UpTo(key::k_linearDamping, def.linearDamping, k_maxRate),
                                  UpTo(key::k_angularDamping, def.angularDamping, k_maxRate),
                                  Within(key::k_gravityScale, def.gravityScale, k_maxFactor)});
    if (problem.empty())
    {
        problem = MassDataProblem(def, massData);
    }
    if (!problem.empty())
    {
        body.Report(WorldJsonMessage::e_skipped, problem + ", body skipped");
        return nullptr;
    }

    const b2Vec2 velocity = def.linearVelocity;
    SleepingVelocity asleep;
    if (def.type == b2_dynamicBody && !def.awake)
    {
        asleep = VelocityWhileAsleep(def, massData.center);
        def.linearVelocity = asleep.initial;
    }
    b2Body* created = world->CreateBody(&def);
    def.linearVelocity = velocity;
    NameCreated(serializer, created, body.String(key::k_name));
    const typename View::Value* fixtures = body.Array(key::k_fixture);
    body.ReportUnused();
    if (fixtures != nullptr)
    {
        std::string place = where + " fixture ";
        const size_t prefix = place.size();
        const Json::ArrayIndex end = ForEachElement<View>(
            *fixtures, [&](typename View::Value fixture, Json::ArrayIndex i)
            { ReadFixture<View>(serializer, created, fixture, Place(place, prefix, i)); });
        ReportUnread(body, key::k_fixture, *fixtures, end);
    }
    WarnOfMassData(body, created, massData);
    if (def.type != b2_dynamicBody)
    {
        // Box2D keeps mass data of dynamic bodies only.
        const auto notDynamic = [] { return "the body is not dynamic"; };
        if (massData.mass != 0.0f)
        {
            body.Unused(key::k_massDataMass, notDynamic);
        }
        if (!(massData.center.x == 0.0f && massData.center.y == 0.0f))
        {
            body.Unused(key::k_massDataCenter, notDynamic);
        }
        if (massData.I != 0.0f)
        {
            body.Unused(key::k_massDataI, notDynamic);
        }
    }
    if (asleep.throughMiddle)
    {
        b2MassData middle = massData;
        middle.center = asleep.middle;
        middle.I = 0.0f;
        created->SetMassData(&middle);
    }
    created->SetMassData(&massData);
    // SetMassData moves the centre of mass and adds the angular velocity's share to the linear
    // velocity, but the document holds the centre's own velocity: put it back. A sleeping body
    // was made with a velocity that the shift turns into its own (setting one would wake it),
    // exactly (through a middle centre where one move cannot land on it), else to within a
    // rounding.
    if (created->IsAwake() || (def.linearVelocity.x == 0.0f && def.linearVelocity.y == 0.0f))
    {
        created->SetLinearVelocity(def.linearVelocity);
    }
    return created;
}

/// What one joint reader needs: the joint's object, its two bodies and the joints read so far.
template <typename View> struct JointContext
{
    const Entry<View>& joint;
    b2World* world;
    b2Body* bodyA;
    b2Body* bodyB;
    bool collideConnected;
    const std::vector<b2Joint*>& readJoints;

    template <typename Def> void Fill(Def& def) const
    {
        def.bodyA = bodyA;
        def.bodyB = bodyB;
        def.collideConnected = collideConnected;
    }
    template <typename Def> void Anchors(Def& def) const
    {
        def.localAnchorA = joint.Vector(key::k_anchorA);
        def.localAnchorB = joint.Vector(key::k_anchorB);
    }
    /// The spring of the members `frequencyKey` (Hz) and `dampingRatioKey`.
    compat::Spring Spring(const char* frequencyKey, const char* dampingRatioKey) const
    {
        compat::Spring spring;
        spring.frequencyHz = joint.Float(frequencyKey);
        spring.dampingRatio = joint.Float(dampingRatioKey);
        return spring;
    }
    /// Says that the spring members are not used when the spring that was asked for got no
    /// stiffness: no body it joins is dynamic, so it has no mass to act on.
    void SpringUnlessStiff(const compat::Spring& spring, float stiffness, const char* frequencyKey,
                           const char* dampingRatioKey) const
    {
        if (spring.frequencyHz > 0.0f && !(stiffness > 0.0f))
        {
            const auto reason = [] { return "the spring has no mass to act on, read as none"; };
            joint.Unused(frequencyKey, reason);
            joint.Unused(dampingRatioKey, reason);
        }
    }
    b2Joint* Skip(const std::string& why) const
    {
        joint.Report(WorldJsonMessage::e_skipped, why + ", joint skipped");
        return nullptr;
    }
    /// Creates the joint of `def` when every limit holds; skips it otherwise.
    b2Joint* Create(const b2JointDef& def, std::initializer_list<Limit> limits) const
    {
        const std::string problem = Broken(limits);
        return problem.empty() ? world->CreateJoint(&def) : Skip(problem);
    }
};

/// `joint` when the limits hold for what it will be written as; otherwise it is destroyed and
/// skipped.
template <typename View>
b2Joint* KeepIf(const JointContext<View>& c, b2Joint* joint, std::initializer_list<Limit> limits)
{
    const std::string problem = Broken(limits);
    if (problem.empty())
    {
        return joint;
    }
    c.world->DestroyJoint(joint);
    return c.Skip(problem + " once written");
}

/// `joint`, whose spring the document gives as `spring`: that stays its setting when masses
/// change (compat::KeepSpring).
b2Joint* Sprung(b2Joint* joint, const compat::Spring& spring)
{
    compat::KeepSpring(joint, spring);
    return joint;
}

static_assert(k_maxDistanceLimit == compat::k_softDistanceMaxLength,
              "a soft distance joint's upper limit is within the limits");

/// Why a distance joint's length limits cannot be built (out of range or out of order), or
/// empty.
template <typename View>
std::string LengthLimitsProblem(const JointContext<View>& c, const b2DistanceJointDef& def)
{
    std::string problem = Broken({UpTo(key::k_minLength, def.minLength, k_maxDistanceLimit),
                                  UpTo(key::k_maxLength, def.maxLength, k_maxDistanceLimit)});
    if (problem.empty() && !(def.minLength <= def.maxLength))
    {
        problem = c.joint.Quoted(key::k_minLength) + " is not at most " +
                  c.joint.Quoted(key::k_maxLength);
    }
    return problem;
}

/// The limits of a spring read by JointContext::Spring: a frequency of 0 or less is no spring.
Limit SpringFrequency(const char* key, const compat::Spring& spring)
{
    const Limit limit = Within(key, spring.frequencyHz, k_maxRate);
    return spring.frequencyHz > 0.0f ? AtLeast(limit, k_minFrequency) : limit;
}
Limit SpringDampingRatio(const char* key, const compat::Spring& spring)
{
    return UpTo(key, spring.dampingRatio, k_maxFactor);
}

/// The limits of the local anchors that JointContext::Anchors read.
template <typename Def> Limit AnchorA(const Def& def)
{
    return Coordinates(key::k_anchorA, def.localAnchorA);
}
template <typename Def> Limit AnchorB(const Def& def)
{
    return Coordinates(key::k_anchorB, def.localAnchorB);
}

template <typename View> b2Joint* ReadRevolute(const JointContext<View>& c)
{
    b2RevoluteJointDef def;
    c.Fill(def);
    c.Anchors(def);
    def.referenceAngle = c.joint.Float(key::k_refAngle);
    def.enableLimit = c.joint.Bool(key::k_enableLimit);
    def.lowerAngle = c.joint.Float(key::k_lowerLimit);
    def.upperAngle = c.joint.Float(key::k_upperLimit);
    def.enableMotor = c.joint.Bool(key::k_enableMotor);
    def.motorSpeed = c.joint.Float(key::k_motorSpeed);
    def.maxMotorTorque = c.joint.Float(key::k_maxMotorTorque);
    c.joint.Ignore(key::k_jointSpeed); // what the joint did when it was written
    return c.Create(def, {AnchorA(def), AnchorB(def),
                          Within(key::k_refAngle, def.referenceAngle, k_maxAngle),
                          Within(key::k_lowerLimit, def.lowerAngle, k_maxAngle),
                          Within(key::k_upperLimit, def.upperAngle, k_maxAngle),
                          Within(key::k_motorSpeed, def.motorSpeed, k_maxSpeed),
                          UpTo(key::k_maxMotorTorque, def.maxMotorTorque, k_maxForce)});
}

template <typename View> b2Joint* ReadPrismatic(const JointContext<View>& c)
{
    b2PrismaticJointDef def;
    c.Fill(def);
    c.Anchors(def);
    const bool axisA = c.joint.Find(key::k_localAxisA) != nullptr;
    def.localAxisA = axisA ? c.joint.Vector(key::k_localAxisA) : c.joint.Vector(key::k_localAxis1);
    if (axisA)
    {
        c.joint.Unused(key::k_localAxis1,
                       [&c] { return c.joint.Quoted(key::k_localAxisA) + " is given"; });
    }
    def.referenceAngle = c.joint.Float(key::k_refAngle);
    def.enableLimit = c.joint.Bool(key::k_enableLimit);
    def.lowerTranslation = c.joint.Float(key::k_lowerLimit);
    def.upperTranslation = c.joint.Float(key::k_upperLimit);
    def.enableMotor = c.joint.Bool(key::k_enableMotor);
    def.motorSpeed = c.joint.Float(key::k_motorSpeed);
    def.maxMotorForce = c.joint.Float(key::k_maxMotorForce);
    if (!(def.lowerTranslation <= def.upperTranslation))
    {
        return c.Skip(c.joint.Quoted(key::k_lowerLimit) + " is not at most " +
                      c.joint.Quoted(key::k_upperLimit));
    }
    b2Joint* joint =
        c.Create(def, {AnchorA(def), AnchorB(def), Coordinates(key::k_localAxisA, def.localAxisA),
                       Within(key::k_refAngle, def.referenceAngle, k_maxAngle),
                       Within(key::k_lowerLimit, def.lowerTranslation, k_maxLength),
                       Within(key::k_upperLimit, def.upperTranslation, k_maxLength),
                       Within(key::k_motorSpeed, def.motorSpeed, k_maxSpeed),
                       UpTo(key::k_maxMotorForce, def.maxMotorForce, k_maxForce)});
    if (joint != nullptr)
    {
        // The joint keeps its axis normalised; the writer writes the one read here again.
        RememberAxis(c.world, static_cast<b2PrismaticJoint*>(joint)->GetLocalAxisA(),
                     def.localAxisA);
    }
    return joint;
}

template <typename View> b2Joint* ReadDistance(const JointContext<View>& c)
{
    b2DistanceJointDef def;
    c.Fill(def);
    c.Anchors(def);
    // The spring first: its members are reported before "length", whatever the argument order.
    const compat::Spring spring = c.Spring(key::k_frequency, key::k_dampingRatio);
    const float length = c.joint.Float(key::k_length);
    const std::string problem = Broken({AnchorA(def), AnchorB(def), Length(key::k_length, length),
                                        SpringFrequency(key::k_frequency, spring),
                                        SpringDampingRatio(key::k_dampingRatio, spring)});
    if (!problem.empty())
    {
        return c.Skip(problem);
    }
    compat::SetDistance(def, length, spring);
    c.SpringUnlessStiff(spring, def.stiffness, key::k_frequency, key::k_dampingRatio);
    // Box2D 2.4's limits, where the document gives others than the kind's.
    def.minLength = c.joint.Float(key::k_minLength, def.minLength);
    def.maxLength = c.joint.Float(key::k_maxLength, def.maxLength);
    const std::string limits = LengthLimitsProblem(c, def);
    if (!limits.empty())
    {
        return c.Skip(limits);
    }
    return Sprung(c.world->CreateJoint(&def), spring);
}

template <typename View> b2Joint* ReadPulley(const JointContext<View>& c)
{
    b2PulleyJointDef def;
    c.Fill(def);
    def.groundAnchorA = c.joint.Vector(key::k_groundAnchorA);
    def.groundAnchorB = c.joint.Vector(key::k_groundAnchorB);
    c.Anchors(def);
    def.lengthA = c.joint.Float(key::k_lengthA);
    def.lengthB = c.joint.Float(key::k_lengthB);
    def.ratio = c.joint.Float(key::k_ratio);
    if (def.ratio == 0.0f)
    {
        return c.Skip(c.joint.Quoted(key::k_ratio) + " is 0");
    }
    b2Joint* joint =
        c.Create(def, {Coordinates(key::k_groundAnchorA, def.groundAnchorA),
                       Coordinates(key::k_groundAnchorB, def.groundAnchorB), AnchorA(def),
                       AnchorB(def), UpTo(key::k_lengthA, def.lengthA, k_maxPulleyLength),
                       UpTo(key::k_lengthB, def.lengthB, k_maxPulleyLength),
                       AtLeast(Within(key::k_ratio, def.ratio, k_maxFactor), k_minRatio)});
    // The pulley keeps world anchors only: the writer writes the local ones read here again,
    // or where it has forgotten them, ones it recovers, which must lie within the limits too.
    if (joint != nullptr)
    {
        RememberAnchor(def.bodyA, AnchorKind::e_local, joint->GetAnchorA(), def.localAnchorA);
        RememberAnchor(def.bodyB, AnchorKind::e_local, joint->GetAnchorB(), def.localAnchorB);
    }
    return joint != nullptr
               ? KeepIf(
                     c, joint,
                     {Coordinates(key::k_anchorA, StableLocalPoint(def.bodyA, joint->GetAnchorA())),
                      Coordinates(key::k_anchorB,
                                  StableLocalPoint(def.bodyB, joint->GetAnchorB()))})
               : nullptr;
}

template <typename View> b2Joint* ReadMouse(const JointContext<View>& c)
{
    b2MouseJointDef def;
    c.Fill(def);
    // The definition's target is where the joint takes hold of body B.
    def.target = c.joint.Vector(key::k_anchorB);
    def.maxForce = c.joint.Float(key::k_maxForce);
    const compat::Spring spring = c.Spring(key::k_frequency, key::k_dampingRatio);
    const b2Vec2 target = c.joint.Vector(key::k_target);
    const std::string problem = Broken(
        {Coordinates(key::k_anchorB, def.target), Coordinates(key::k_target, target),
         UpTo(key::k_maxForce, def.maxForce, k_maxForce), SpringFrequency(key::k_frequency, spring),
         SpringDampingRatio(key::k_dampingRatio, spring)});
    if (!problem.empty())
    {
        return c.Skip(problem);
    }
    compat::SetMouseSpring(def, spring);
    c.SpringUnlessStiff(spring, def.stiffness, key::k_frequency, key::k_dampingRatio);
    b2MouseJoint* joint = static_cast<b2MouseJoint*>(Sprung(c.world->CreateJoint(&def), spring));
    // Moving the target wakes body B. A body the document puts to sleep at rest stays asleep, as
    // it was where the document was written (a sleeping body with a velocity cannot be had).
    const bool restingAsleep = !def.bodyB->IsAwake() &&
                               def.bodyB->GetLinearVelocity() == b2Vec2(0.0f, 0.0f) &&
                               def.bodyB->GetAngularVelocity() == 0.0f;
    joint->SetTarget(target);
    if (restingAsleep)
    {
        def.bodyB->SetAwake(false);
    }
    // Its anchor is kept in body B's coordinates: the writer writes the world point read here
    // again, or one it recovers, which must lie within the limits too.
    RememberAnchor(def.bodyB, AnchorKind::e_world, joint->GetAnchorB(), def.target);
    return KeepIf(c, joint,
                  {Coordinates(key::k_anchorB, StableWorldPoint(def.bodyB, joint->GetAnchorB()))});
}

/// The revolute or prismatic joint that the gear member `key` names, or null with `problem`.
template <typename View>
b2Joint* GearPart(const JointContext<View>& c, const char* key, std::string& problem)
{
    const int index = c.joint.Int(key);
    b2Joint* part = unsigned(index) < c.readJoints.size() ? c.readJoints[size_t(index)] : nullptr;
    if (part == nullptr)
    {
        problem = c.joint.Quoted(key) + " " + std::to_string(index) + " names no joint read before";
    }
    else if (const char* refused = worldjson::GearPartProblem(part))
    {
        problem = c.joint.Quoted(key) + " names " + refused;
    }
    else
    {
        return part;
    }
    return nullptr;
}

template <typename View> b2Joint* ReadGear(const JointContext<View>& c)
{
    b2GearJointDef def;
    c.Fill(def);
    std::string problem;
    def.joint1 = GearPart(c, key::k_joint1, problem);
    if (def.joint1 != nullptr)
    {
        def.joint2 = GearPart(c, key::k_joint2, problem);
    }
    def.ratio = c.joint.Float(key::k_ratio);
    if (def.joint2 == nullptr)
    {
        return c.Skip(problem);
    }
    // Box2D couples the joints' bodies B, whatever the entry's "bodyA" and "bodyB" say.
    def.bodyA = def.joint1->GetBodyB();
    def.bodyB = def.joint2->GetBodyB();
    const struct
    {
        const char* key;
        const b2Body* given;
        const b2Body* used;
        const char* part;
    } bodies[] = {{key::k_bodyA, c.bodyA, def.bodyA, key::k_joint1},
                  {key::k_bodyB, c.bodyB, def.bodyB, key::k_joint2}};
    for (const auto& body : bodies)
    {
        if (body.given != body.used)
        {
            c.joint.Unused(body.key,
                           [&] {
                               return std::string("a gear joint moves body B of ") +
                                      c.joint.Quoted(body.part);
                           });
        }
    }
    if (def.bodyA == def.bodyB)
    {
        return c.Skip(c.joint.Quoted(key::k_joint1) + " and " + c.joint.Quoted(key::k_joint2) +
                      " move the same body");
    }
    return c.Create(def, {AtLeast(Within(key::k_ratio, def.ratio, k_maxFactor), k_minRatio)});
}

template <typename View> b2Joint* ReadWheel(const JointContext<View>& c)
{
    b2WheelJointDef def;
    c.Fill(def);
    c.Anchors(def);
    def.localAxisA = c.joint.Vector(key::k_localAxisA);
    def.enableMotor = c.joint.Bool(key::k_enableMotor);
    def.motorSpeed = c.joint.Float(key::k_motorSpeed);
    def.maxMotorTorque = c.joint.Float(key::k_maxMotorTorque);
    const compat::Spring spring = c.Spring(key::k_springFrequency, key::k_springDampingRatio);
    // Box2D 2.4's translation limits.
    def.enableLimit = c.joint.Bool(key::k_enableLimit);
    def.lowerTranslation = c.joint.Float(key::k_lowerTranslation);
    def.upperTranslation = c.joint.Float(key::k_upperTranslation);
    std::string problem =
        Broken({AnchorA(def), AnchorB(def), Coordinates(key::k_localAxisA, def.localAxisA),
                Within(key::k_motorSpeed, def.motorSpeed, k_maxSpeed),
                UpTo(key::k_maxMotorTorque, def.maxMotorTorque, k_maxForce),
                SpringFrequency(key::k_springFrequency, spring),
                SpringDampingRatio(key::k_springDampingRatio, spring),
                Within(key::k_lowerTranslation, def.lowerTranslation, k_maxLength),
                Within(key::k_upperTranslation, def.upperTranslation, k_maxLength)});
    if (problem.empty() && !(def.lowerTranslation <= def.upperTranslation))
    {
        problem = c.joint.Quoted(key::k_lowerTranslation) + " is not at most " +
                  c.joint.Quoted(key::k_upperTranslation);
    }
    if (!problem.empty())
    {
        return c.Skip(problem);
    }
    // Box2D uses the wheel's axis as given (it normalises a prismatic one): an axis that is not
    // of unit length scales the joint's constraint and its spring and can make them blow up. A
    // zero axis (a missing one) constrains nothing and stays.
    // The length of the axis scaled to its largest component: the square of a tiny axis such as
    // (1e-30, 0) underflows to 0 in single precision.
    const b2Vec2 axis = def.localAxisA;
    const double scale = std::max(std::fabs(double(axis.x)), std::fabs(double(axis.y)));
    const double scaledLength =
        scale > 0.0 ? std::hypot(double(axis.x) / scale, double(axis.y) / scale) : 0.0;
    const double length = scale * scaledLength;
    if (length > 0.0 && std::fabs(length - 1.0) > k_axisTolerance)
    {
        c.joint.Report(WorldJsonMessage::e_note, c.joint.Quoted(key::k_localAxisA) + " of length " +
                                                     LimitNumberText(float(length)) +
                                                     " normalised to length 1");
        def.localAxisA.Set(float(axis.x / scale / scaledLength),
                           float(axis.y / scale / scaledLength));
    }
    compat::SetWheelSpring(def, spring);
    c.SpringUnlessStiff(spring, def.stiffness, key::k_springFrequency, key::k_springDampingRatio);
    return Sprung(c.world->CreateJoint(&def), spring);
}

template <typename View> b2Joint* ReadWeld(const JointContext<View>& c)
{
    b2WeldJointDef def;
    c.Fill(def);
    c.Anchors(def);
    c.joint.Ignore(key::k_refAngle); // the format's weld joint is made without its reference angle
    def.referenceAngle = 0.0f;
    def.stiffness = c.joint.Float(key::k_stiffness); // Box2D 2.4's spring
    def.damping = c.joint.Float(key::k_damping);
    return c.Create(def,
                    {AnchorA(def), AnchorB(def), UpTo(key::k_stiffness, def.stiffness, k_maxForce),
                     UpTo(key::k_damping, def.damping, k_maxForce)});
}

template <typename View> b2Joint* ReadMotor(const JointContext<View>& c)
{
    b2MotorJointDef def;
    c.Fill(def);
    def.linearOffset = c.joint.Vector(key::k_linearOffset);
    def.angularOffset = c.joint.Float(key::k_angularOffset);
    def.maxForce = c.joint.Float(key::k_maxForce);
    def.maxTorque = c.joint.Float(key::k_maxTorque);
    def.correctionFactor = c.joint.Float(key::k_correctionFactor);
    return c.Create(def, {Coordinates(key::k_linearOffset, def.linearOffset),
                          Within(key::k_angularOffset, def.angularOffset, k_maxAngle),
                          UpTo(key::k_maxForce, def.maxForce, k_maxForce),
                          UpTo(key::k_maxTorque, def.maxTorque, k_maxForce),
                          UpTo(key::k_correctionFactor, def.correctionFactor, 1.0f)});
}

template <typename View> b2Joint* ReadFriction(const JointContext<View>& c)
{
    b2FrictionJointDef def;
    c.Fill(def);
    c.Anchors(def);
    def.maxForce = c.joint.Float(key::k_maxForce);
    def.maxTorque = c.joint.Float(key::k_maxTorque);
    return c.Create(def,
                    {AnchorA(def), AnchorB(def), UpTo(key::k_maxForce, def.maxForce, k_maxForce),
                     UpTo(key::k_maxTorque, def.maxTorque, k_maxForce)});
}

template <typename View> b2Joint* ReadRope(const JointContext<View>& c)
{
    b2DistanceJointDef def;
    c.Fill(def);
    c.Anchors(def);
    const float maxLength = c.joint.Float(key::k_maxLength);
    compat::SetRope(def, maxLength);
    def.minLength = c.joint.Float(key::k_minLength, def.minLength); // Box2D 2.4's
    const std::string limits = LengthLimitsProblem(c, def);
    if (!limits.empty())
    {
        return c.Skip(limits);
    }
    return c.Create(def, {AnchorA(def), AnchorB(def), Length(key::k_maxLength, maxLength)});
}

/// 1/m + |r|^2/I of `body`, r from its centre of mass to the local point `anchor` (0 for a body
/// that is not dynamic). It does not change as the body moves.
double InverseMassAt(const b2Body* body, b2Vec2 anchor)
{
    if (body->GetType() != b2_dynamicBody)
    {
        return 0.0;
    }
    const double mass = body->GetMass();
    const b2Vec2 c = body->GetLocalCenter();
    const double aboutCenter =
        double(body->GetInertia()) - mass * (double(c.x) * c.x + double(c.y) * c.y);
    const double rx = double(anchor.x) - c.x;
    const double ry = double(anchor.y) - c.y;
    const bool turns = !body->IsFixedRotation() && aboutCenter > 0.0;
    return (mass > 0.0 ? 1.0 / mass : 0.0) + (turns ? (rx * rx + ry * ry) / aboutCenter : 0.0);
}

template <typename Joint> double InverseMassOf(b2Joint* joint)
{
    Joint* kind = static_cast<Joint*>(joint);
    return InverseMassAt(joint->GetBodyA(), kind->GetLocalAnchorA()) +
           InverseMassAt(joint->GetBodyB(), kind->GetLocalAnchorB());
}

/// Empty when the sum over `joint`'s bodies of InverseMassAt its anchors, which bounds the
/// entries of the joint's mass matrix but for the share of the bodies' separation along a
/// prismatic or wheel axis, is at most k_maxInverseMass; else why not. Gear joints couple joints
/// checked before them, with a ratio of bounded size.
std::string InverseMassProblem(b2Joint* joint)
{
    double inverseMass = 0.0;
    switch (joint->GetType())
    {
    case e_revoluteJoint:
        inverseMass = InverseMassOf<b2RevoluteJoint>(joint);
        break;
    case e_prismaticJoint:
        inverseMass = InverseMassOf<b2PrismaticJoint>(joint);
        break;
    case e_distanceJoint:
        inverseMass = InverseMassOf<b2DistanceJoint>(joint);
        break;
    case e_pulleyJoint:
        inverseMass =
            InverseMassAt(joint->GetBodyA(),
                          joint->GetBodyA()->GetLocalPoint(joint->GetAnchorA())) +
            InverseMassAt(joint->GetBodyB(), joint->GetBodyB()->GetLocalPoint(joint->GetAnchorB()));
        break;
    case e_mouseJoint:
        // A mouse joint pulls body B alone.
        inverseMass =
            InverseMassAt(joint->GetBodyB(), joint->GetBodyB()->GetLocalPoint(joint->GetAnchorB()));
        break;
    case e_wheelJoint:
        inverseMass = InverseMassOf<b2WheelJoint>(joint);
        break;
    case e_weldJoint:
        inverseMass = InverseMassOf<b2WeldJoint>(joint);
        break;
    case e_frictionJoint:
        inverseMass = InverseMassOf<b2FrictionJoint>(joint);
        break;
    case e_motorJoint:
        // It holds body B's origin at the offset in body A's frame.
        inverseMass =
            InverseMassAt(joint->GetBodyA(), static_cast<b2MotorJoint*>(joint)->GetLinearOffset()) +
            InverseMassAt(joint->GetBodyB(), b2Vec2(0.0f, 0.0f));
        break;
    case e_gearJoint:
    case e_ropeJoint: // made as distance joints
    case e_unknownJoint:
        break;
    }
    if (inverseMass <= double(k_maxInverseMass))
    {
        return std::string();
    }
    return "the bodies are too light for the anchors: an inverse mass of " +
           LimitNumberText(float(std::min(inverseMass, 1e38))) + " 1/kg, above " +
           LimitNumberText(k_maxInverseMass);
}

/// How a joint of one kind is built from its entry.
template <typename View> struct JointReader
{
    b2JointType type; ///< the kind, named worldjson::JointKindName(type) in a document
    b2Joint* (*read)(const JointContext<View>&);
};

template <typename View>
constexpr JointReader<View> k_jointReaders[] = {
    {e_revoluteJoint, ReadRevolute<View>}, {e_prismaticJoint, ReadPrismatic<View>},
    {e_distanceJoint, ReadDistance<View>}, {e_pulleyJoint, ReadPulley<View>},
    {e_mouseJoint, ReadMouse<View>},       {e_gearJoint, ReadGear<View>},
    {e_wheelJoint, ReadWheel<View>},       {e_weldJoint, ReadWeld<View>},
    {e_frictionJoint, ReadFriction<View>}, {e_ropeJoint, ReadRope<View>},
    {e_motorJoint, ReadMotor<View>},
};
static_assert(worldjson::ListsEveryJointKind(k_jointReaders<TreeView>),
              "a reader for each joint kind of the format, in its order");

template <typename View>
b2Joint* ReadJoint(WorldJsonSerializer& serializer, b2World* world, typename View::Value value,
                   const std::string& where)
{
    const Entry<View> joint(&serializer, value, where);
    if (!joint.IsObject())
    {
        joint.Report(WorldJsonMessage::e_skipped, "not an object, joint skipped");
        return nullptr;
    }
    const char* const keys[] = {key::k_bodyA, key::k_bodyB};
    const int indices[] = {joint.Int(keys[0]), joint.Int(keys[1])};
    const std::vector<b2Body*>& bodies = serializer.ReadBodies();
    for (int i = 0; i < 2; ++i)
    {
        if (unsigned(indices[i]) >= bodies.size())
        {
            joint.Report(WorldJsonMessage::e_dropped,
                         std::string(keys[i]) + " " + std::to_string(indices[i]) +
                             " is not a body index (" + std::to_string(bodies.size()) +
                             (bodies.size() == 1 ? " body" : " bodies") + "), joint skipped");
            return nullptr;
        }
    }
    const std::string type = joint.String(key::k_type);
    const auto& readers = k_jointReaders<View>;
    const auto known =
        std::find_if(std::begin(readers), std::end(readers),
                     [&type](const auto& reader) { return type == JointKindName(reader.type); });
    if (known == std::end(readers))
    {
        joint.Report(WorldJsonMessage::e_dropped,
                     joint.Find(key::k_type) == nullptr
                         ? "no " + joint.Quoted(key::k_type) + ", joint skipped"
                         : joint.Quoted(key::k_type) + " \"" + Printable(type) +
                               "\" is not a joint type of the format, joint skipped");
        return nullptr;
    }
    for (const auto& reader : readers)
    {
        if (type != JointKindName(reader.type))
        {
            continue;
        }
        b2Body* bodyA = bodies[size_t(indices[0])];
        b2Body* bodyB = bodies[size_t(indices[1])];
        const JointContext<View> context = {joint,
                                            world,
                                            bodyA,
                                            bodyB,
                                            joint.Bool(key::k_collideConnected),
                                            serializer.ReadJoints()};
        for (const int index : indices)
        {
            if (bodies[size_t(index)] == nullptr)
            {
                return context.Skip("body " + std::to_string(index) + " was skipped");
            }
        }
        if (bodyA == bodyB)
        {
            return context.Skip(joint.Quoted(key::k_bodyA) + " and " + joint.Quoted(key::k_bodyB) +
                                " are the same body");
        }
        b2Joint* created = reader.read(context);
        const std::string inverseMass =
            created != nullptr ? InverseMassProblem(created) : std::string();
        if (!inverseMass.empty())
        {
            world->DestroyJoint(created);
            return context.Skip(inverseMass);
        }
        if (created != nullptr)
        {
            NameCreated(serializer, created, joint.String(key::k_name));
            joint.ReportUnused();
        }
        return created;
    }
    return nullptr;
}

/// Whether a joint entry's "type" (the last one, as jsoncpp keeps it) is "gear".
template <typename View> bool IsGearEntry(typename View::Value value)
{
    if (View::Type(value) != Json::objectValue)
    {
        return false;
    }
    bool gear = false;
    View::Members(
        value,
        [&gear](const char* name, size_t length, typename View::Value member)
        {
            if (length == sizeof key::k_type - 1 && std::memcmp(name, key::k_type, length) == 0)
            {
                const char* gearName = JointKindName(e_gearJoint);
                const size_t gearLength = std::strlen(gearName);
                const char* begin = nullptr;
                const char* end = nullptr;
                gear = View::GetString(member, &begin, &end) && size_t(end - begin) == gearLength &&
                       std::memcmp(begin, gearName, gearLength) == 0;
            }
        });
    return gear;
}

/// The trap of world flags left out: they read as off, where a new Box2D world has sleeping,
/// automatic clearing of forces, warm starting and continuous physics on.
template <typename View> void WarnOfMissingFlags(const Entry<View>& document)
{
    std::vector<const char*> missing;
    for (const char* key :
         {key::k_allowSleep, key::k_autoClearForces, key::k_warmStarting, key::k_continuousPhysics})
    {
        if (document.Find(key) == nullptr)
        {
            missing.push_back(key);
        }
    }
    if (missing.empty())
    {
        return;
    }
    std::string text;
    for (size_t i = 0; i < missing.size(); ++i)
    {
        text += i == 0 ? "" : i + 1 == missing.size() ? " and " : ", ";
        text += '"' + std::string(missing[i]) + '"';
    }
    document.Report(WorldJsonMessage::e_warning,
                    text + (missing.size() == 1 ? " is" : " are") +
                        " missing and read as off, unlike Box2D's defaults");
}

/// Thrown out of a read whose progress handler cancelled it.
struct ReadCancelled
{
};

/// The world of the document `value`, read through `View`, which is done with each body and
/// joint entry as soon as the reader is (View::Done).
template <typename View>
b2World* ReadWorld(WorldJsonSerializer& serializer, typename View::Value value)
{
    std::vector<b2Body*>& readBodies = SerializerInternals::ReadBodies(serializer);
    std::vector<b2Joint*>& readJoints = SerializerInternals::ReadJoints(serializer);
    readBodies.clear();
    readJoints.clear();
    const std::string where = "world";
    const Entry<View> document(&serializer, value, where);
    if (!document.IsObject())
    {
        document.Report(WorldJsonMessage::e_missing,
                        "the document is not a JSON object, read as an empty one");
    }
    // Held until every body and joint is in, so that nothing leaks if anything throws.
    b2Vec2 gravity = document.Vector(key::k_gravity);
    const std::string gravityProblem = Broken({Within(key::k_gravity, gravity, k_maxGravity)});
    if (!gravityProblem.empty())
    {
        document.Report(WorldJsonMessage::e_skipped, gravityProblem + ", read as 0");
        gravity.SetZero();
    }
    std::unique_ptr<b2World> world(new b2World(gravity));
    // Whatever is remembered of this address was a world deleted since.
    compat::ForgetWorld(world.get());

    const struct
    {
        const char* key;
        void (b2World::*set)(bool);
    } flags[] = {
        {key::k_allowSleep, &b2World::SetAllowSleeping},
        {key::k_autoClearForces, &b2World::SetAutoClearForces},
        {key::k_warmStarting, &b2World::SetWarmStarting},
        {key::k_continuousPhysics, &b2World::SetContinuousPhysics},
        {key::k_subStepping, &b2World::SetSubStepping},
    };
    for (const auto& flag : flags)
    {
        (world.get()->*flag.set)(document.Bool(flag.key, defaults::k_worldFlag));
    }

    // The settings of worldjson::k_notes, in its order.
    const bool settings[] = {world->GetAutoClearForces(), world->GetWarmStarting(),
                             world->GetContinuousPhysics(), world->GetSubStepping()};
    static_assert(std::size(settings) == worldjson::k_noteCount, "a setting for each note");
    bool anyNote = false;
    for (size_t i = 0; i < worldjson::k_noteCount; ++i)
    {
        if (settings[i] == worldjson::k_notes[i].on)
        {
            serializer.Say(WorldJsonMessage::e_note, worldjson::k_notes[i].text);
            anyNote = true;
        }
    }
    if (anyNote)
    {
        serializer.Say(WorldJsonMessage::e_note, worldjson::k_notesClosing);
    }
    WarnOfMissingFlags(document);
    // Asked for here (said below where they are not arrays), so that members that are not part
    // of the format are said before the bodies.
    document.Lookup(key::k_body);
    document.Lookup(key::k_joint);
    document.ReportUnused();

    const typename View::Value* bodies = document.Array(key::k_body);
    const typename View::Value* joints = document.Array(key::k_joint);
    // A body is two units of the progress, a joint one in each of its two walks.
    ProgressCalls progress(serializer.GetProgressHandler(),
                           2 * uint64_t(bodies != nullptr ? View::Size(*bodies) : 0) +
                               2 * uint64_t(joints != nullptr ? View::Size(*joints) : 0));
    const auto advance = [&progress](uint64_t units)
    {
        if (!progress.Advance(units))
        {
            throw ReadCancelled();
        }
    };
    if (bodies != nullptr)
    {
        std::string place = "body ";
        const Json::ArrayIndex end = ForEachElement<View>(
            *bodies,
            [&](typename View::Value body, Json::ArrayIndex i)
            {
                readBodies.push_back(
                    ReadBody<View>(serializer, world.get(), body, Place(place, 5, i)));
                View::Done(body);
                advance(2);
            },
            true);
        ReportUnread(document, key::k_body, *bodies, end);
    }
    // Gear joints last: they refer to joints by their position in creation order.
    if (joints != nullptr)
    {
        std::string place = "joint ";
        Json::ArrayIndex end = 0;
        for (const bool gears : {false, true})
        {
            end = ForEachElement<View>(
                *joints,
                [&](typename View::Value joint, Json::ArrayIndex i)
                {
                    if (IsGearEntry<View>(joint) == gears)
                    {
                        readJoints.push_back(
                            ReadJoint<View>(serializer, world.get(), joint, Place(place, 6, i)));
                    }
                    if (gears)
                    {
                        // The last walk, past this element already (a null one ends a walk
                        // only before it is visited).
                        View::Done(joint);
                    }
                    advance(1);
                });
        }
        ReportUnread(document, key::k_joint, *joints, end);
    }
    if (!progress.Finish())
    {
        throw ReadCancelled();
    }
    return world.release();
}

template <typename View>
b2World* ReadWorld(WorldJsonSerializer& serializer, typename View::Value value);

/// The world of an entry point's own document, with anything thrown reported instead of
/// escaping.
template <typename View>
b2World* BuildWorldThrough(WorldJsonSerializer& serializer, typename View::Value value)
{
    try
    {
        return ReadWorld<View>(serializer, value);
    }
    catch (const ReadCancelled&)
    {
        // The world went with its holder: nothing the read built is left.
        SerializerInternals::ReadBodies(serializer).clear();
        SerializerInternals::ReadJoints(serializer).clear();
        serializer.Say(WorldJsonMessage::e_failure, "Reading cancelled");
        return nullptr;
    }
    catch (const std::exception& error)
    {
        serializer.Say(WorldJsonMessage::e_failure,
                       std::string("Could not build the world: ") + error.what());
        return nullptr;
    }
}

} // namespace

b2World* worldjson::reader::BuildWorld(WorldJsonSerializer& serializer,
                                       const simdjson::dom::element& root)
{
    return BuildWorldThrough<DomView>(serializer, root);
}

b2World* worldjson::reader::BuildWorld(WorldJsonSerializer& serializer, Json::Value& consumed)
{
    return BuildWorldThrough<ConsumedTreeView>(serializer, &consumed);
}

float worldjson::FloatFromHex(const std::string& text)
{
    float result = 0.0f;
    BitsFromHex(text.data(), text.data() + text.size(), &result);
    return result;
}

namespace
{

/// The place of the free getters' objects, which say nothing.
const std::string& Nowhere()
{
    static const std::string s_nowhere;
    return s_nowhere;
}

} // namespace

float worldjson::GetFloat(const char* key, const Json::Value& value, float defaultValue)
{
    return Entry<TreeView>(nullptr, &value, Nowhere()).Float(key, defaultValue);
}

b2Vec2 worldjson::GetVector(const char* key, const Json::Value& value, int index,
                            b2Vec2 defaultValue)
{
    const Entry<TreeView> entry(nullptr, &value, Nowhere());
    return index < 0 ? entry.Vector(key, defaultValue)
                     : entry.Point(key, Json::ArrayIndex(index), defaultValue);
}

std::string worldjson::JointInverseMassProblem(b2Joint* joint)
{
    return InverseMassProblem(joint);
}

b2World* WorldJsonSerializer::ValueToWorld(const Json::Value& value)
{
    return ReadWorld<TreeView>(*this, &value);
}

b2Body* WorldJsonSerializer::ValueToBody(b2World* world, const Json::Value& value)
{
    return ReadBody<TreeView>(*this, world, &value, "body " + std::to_string(m_readBodies.size()));
}

b2Fixture* WorldJsonSerializer::ValueToFixture(b2Body* body, const Json::Value& value)
{
    return ReadFixture<TreeView>(*this, body, &value, key::k_fixture);
}

b2Joint* WorldJsonSerializer::ValueToJoint(b2World* world, const Json::Value& value)
{
    return ReadJoint<TreeView>(*this, world, &value,
                               "joint " + std::to_string(m_readJoints.size()));
}
