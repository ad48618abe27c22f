// The create tools. Sections:
//   the tables (tools, joint kinds), the tools' state and the grid
//   the fragments of the world format that the tools make
//   the tools: box, circle, polygon, edge, chain, joint
//   the keys, the buttons, motion
//   drawing, the on-screen line, the help rows

#include "CreateTools.h"

#include "DebugDraw.h"
#include "Inspector.h"
#include "Recording.h"
#include "Shell.h"
#include "WorldJsonSerializer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>

namespace key = worldjson::key;

namespace
{

// Key lookup, the active tool, the on-screen line and the help rows all read this table, so a new
// row reaches them by itself. The switches in CreateToolButton and DrawCreateTools need a case of
// their own for it.
const std::vector<CreateToolRow> k_tools = {
    {CreateTool::e_box, 'b', "b", "Box", "box: click for a 1 m box, drag to size it"},
    {CreateTool::e_circle, 'c', "c", "Circle", "circle: click for r 0.5 m, drag sets the radius"},
    {CreateTool::e_polygon, 'g', "g", "Polygon",
     "polygon: clicks add points (up to 8); Return or the first point ends it"},
    {CreateTool::e_edge, 'e', "e", "Edge", "edge: two clicks lay a static edge"},
    {CreateTool::e_chain, 'n', "n", "Chain",
     "chain: clicks add points; Return ends it, the first point closes a loop"},
    {CreateTool::e_joint, 'j', "j", "Joint", "joint: click two bodies (the kind: Create section)"},
};

// g_settings.createJointKind is an index into this table, not an enum value: 0 is revolute, 3
// prismatic, 9 motor. Moving a row changes which joint a given setting makes.
const std::vector<CreateJointRow> k_jointKinds = {
    {CreateJointKind::e_revolute, "revolute"}, {CreateJointKind::e_weld, "weld"},
    {CreateJointKind::e_distance, "distance"}, {CreateJointKind::e_prismatic, "prismatic"},
    {CreateJointKind::e_wheel, "wheel"},       {CreateJointKind::e_rope, "rope"},
    {CreateJointKind::e_pulley, "pulley"},     {CreateJointKind::e_gear, "gear"},
    {CreateJointKind::e_friction, "friction"}, {CreateJointKind::e_motor, "motor"},
};

/// The key GLUT gives for Return.
constexpr unsigned char k_returnKey = 13;
/// What the tools draw of what they have begun.
const b2Color k_createColor(0.3f, 0.9f, 0.9f);
const b2Color k_gridColor(0.22f, 0.22f, 0.22f);
/// The grid's lines are at least this many pixels apart (whole multiples of its spacing).
constexpr float k_gridMinPixels = 8.0f;
/// Force and torque of a new friction or motor joint (N, N m).
constexpr float k_createJointForce = 100.0f;
/// Spring of a new wheel joint.
constexpr float k_createWheelHertz = 4.0f;
constexpr float k_createWheelDamping = 0.7f;

/// What a tool has begun and not yet made, and the grid's spacing.
struct CreateState
{
    CreateTool tool = CreateTool::e_none; ///< the tool the rest belongs to
    const Test* test = nullptr;           ///< the test it was begun in
    std::vector<b2Vec2> points;           ///< polygon, edge, chain: the points so far
    bool pressed = false;                 ///< box, circle: the button is down
    b2Vec2 press = b2Vec2_zero;           ///< where it went down (snapped)
    b2Vec2 drag = b2Vec2_zero;            ///< where it is now (snapped)
    // Not owned, and the world may destroy the body between the two clicks. Compare the pointer
    // with the world's bodies before reading through it, as ClickJoint and DrawCreateTools do.
    b2Body* first = nullptr;              ///< joint: the first body clicked
    const b2World* firstWorld = nullptr;  ///< the world it is a body of
    unsigned long firstChanges = 0;       ///< the inspector's Changes() then
    // In world coordinates and snapped; MakeJoint turns it into a body's local coordinates.
    b2Vec2 firstPoint = b2Vec2_zero;
    float gridSize = k_createGridDefault;
};

// Shared by all the tools, of which one at a time has something begun. It is reset by assignment
// and never replaced, so the reference that CreateGridSize gives out stays valid.
CreateState s_create;

void ForgetBegun()
{
    // The spacing is a preference and not part of what was begun, so it is carried over the reset.
    // Storing the current tool and test makes the next Follow find no difference.
    const float grid = s_create.gridSize;
    s_create = CreateState();
    s_create.gridSize = grid;
    s_create.tool = ActiveCreateTool();
    s_create.test = g_test;
}

/// Drops what was begun with another tool or in another test.
void Follow()
{
    // A tool chosen through the settings or a switch of test is noticed only here, so a function
    // that uses begun state has to call Follow first.
    if (s_create.tool != ActiveCreateTool() || s_create.test != g_test)
    {
        ForgetBegun();
    }
}

/// One line on the status line and the standard output.
void Say(const std::string& text)
{
    ShowStatus(text);
    std::cout << text << std::endl;
}

// Null for e_none, which has no row; CreateToolLine turns that into an empty line.
const CreateToolRow* ToolRow(CreateTool tool)
{
    for (const CreateToolRow& row : k_tools)
    {
        if (row.tool == tool)
        {
            return &row;
        }
    }
    return nullptr;
}

// ---- The fragments of the world format that the tools make ----

std::string TextOf(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    // With an empty indentation jsoncpp writes the whole value on one line.
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

/// A shape's vector list of `points`, less `origin`.
Json::Value PointList(const std::vector<b2Vec2>& points, const b2Vec2& origin)
{
    WorldJsonSerializer writer(false);
    Json::Value shape(Json::objectValue);
    for (size_t i = 0; i < points.size(); ++i)
    {
        // The vertices are local to the body, so a body placed at `origin` puts them back where
        // they were clicked: a point (3, 1) with origin (2, 1) is written as (1, 0).
        writer.PutVector(key::k_vertices, points[i] - origin, shape, int(i));
    }
    return shape;
}

/// A fragment of one awake body of `type` at `position`, with one fixture of the tools' density
/// and friction whose shape is `shape` under `shapeKey`.
std::string BodyFragment(b2BodyType type, const b2Vec2& position, const char* shapeKey,
                         const Json::Value& shape)
{
    WorldJsonSerializer writer(false);
    Json::Value body(Json::objectValue);
    // Written as b2BodyType's number: 0 static, 1 kinematic, 2 dynamic.
    body[key::k_type] = int(type);
    writer.PutVector(key::k_position, position, body);
    body[key::k_awake] = true;
    Json::Value fixture(Json::objectValue);
    writer.PutFloat(key::k_density, k_createDensity, fixture);
    writer.PutFloat(key::k_friction, k_createFriction, fixture);
    fixture[shapeKey] = shape;
    // Appending to a member that does not exist yet makes it an array, so even a single fixture is
    // written as a list. The same holds for the body below.
    body[key::k_fixture].append(fixture);
    Json::Value fragment(Json::objectValue);
    fragment[key::k_body].append(body);
    return TextOf(fragment);
}

/// The type of a new box, circle or polygon: the Create section's.
b2BodyType ChosenBodyType()
{
    const int type = g_settings.createBodyType;
    // Any number other than the static or the kinematic one gives a dynamic body, so a setting out
    // of range still yields a valid type.
    return type == b2_staticBody      ? b2_staticBody
           : type == b2_kinematicBody ? b2_kinematicBody
                                      : b2_dynamicBody;
}

/// The centre of the box around `points`.
b2Vec2 MiddleOf(const std::vector<b2Vec2>& points)
{
    // Needs at least one point, which the size checks in MakePolygon and MakeChain ensure. The
    // result is the middle of the extent and not the mean: x values 0, 1 and 10 give 5.
    b2Vec2 low = points.front();
    b2Vec2 high = points.front();
    for (const b2Vec2& p : points)
    {
        low = b2Min(low, p);
        high = b2Max(high, p);
    }
    return 0.5f * (low + high);
}

/// Adds the body of `fragment`; a refusal is said.
bool AddBody(const std::string& fragment)
{
    if (g_inspector.AddBodies(g_test, fragment))
    {
        return true;
    }
    // A refusal for which the inspector has no text goes by without a message; the caller still
    // gets false.
    if (!g_inspector.Problem().empty())
    {
        Say(g_inspector.Problem());
    }
    return false;
}

// Returns false so that a caller can report the reason and fail in one statement.
bool Refuse(const std::string& why)
{
    Say("Not created: " + why);
    return false;
}

// ---- The tools ----

bool MakeBox(const b2Vec2& a, const b2Vec2& b, bool click)
{
    // For a click, a is the centre of a box of the default size. For a drag, a and b are opposite
    // corners in either order: from (4, 1) to (2, 2) the centre is (3, 1.5) and the half sizes are
    // (1, 0.5).
    const b2Vec2 centre = click ? a : 0.5f * (a + b);
    const b2Vec2 half = click ? b2Vec2(0.5f * k_createBoxSide, 0.5f * k_createBoxSide)
                              : 0.5f * b2Vec2(std::abs(b.x - a.x), std::abs(b.y - a.y));
    if (2.0f * std::min(half.x, half.y) < k_createMinSize)
    {
        return Refuse("a box needs both sides of at least 0.01 m");
    }
    // Counterclockwise around the body's origin, which lies at the centre of the box.
    const std::vector<b2Vec2> corners = {b2Vec2(-half.x, -half.y), b2Vec2(half.x, -half.y),
                                         b2Vec2(half.x, half.y), b2Vec2(-half.x, half.y)};
    return AddBody(
        BodyFragment(ChosenBodyType(), centre, key::k_polygon, PointList(corners, b2Vec2_zero)));
}

bool MakeCircle(const b2Vec2& centre, const b2Vec2& rim, bool click)
{
    const float radius = click ? k_createCircleRadius : (rim - centre).Length();
    // Written as a negation so that a radius that is not a number is refused too.
    if (!(radius >= k_createMinSize))
    {
        return Refuse("a circle needs a radius of at least 0.01 m");
    }
    WorldJsonSerializer writer(false);
    Json::Value circle(Json::objectValue);
    writer.PutFloat(key::k_radius, radius, circle);
    writer.PutVector(key::k_center, b2Vec2_zero, circle);
    return AddBody(BodyFragment(ChosenBodyType(), centre, key::k_circle, circle));
}

bool MakePolygon(const std::vector<b2Vec2>& points)
{
    // The order of the clicks does not matter, and points inside the outline are dropped, so an
    // outline with a dent is filled out. Points on one line leave a hull of two and end in the
    // refusal below.
    const std::vector<b2Vec2> hull = ConvexHull(points);
    if (hull.size() < 3)
    {
        return Refuse("a polygon needs 3 points that are not on one line");
    }
    const b2Vec2 middle = MiddleOf(hull);
    return AddBody(BodyFragment(ChosenBodyType(), middle, key::k_polygon, PointList(hull, middle)));
}

bool MakeEdge(const b2Vec2& a, const b2Vec2& b)
{
    if (!((b - a).Length() >= k_createMinSize))
    {
        return Refuse("an edge needs two points at least 0.01 m apart");
    }
    // The body sits halfway along the edge: from (0, 0) to (4, 0) it is placed at (2, 0), with
    // local vertices (-2, 0) and (2, 0).
    const b2Vec2 middle = 0.5f * (a + b);
    WorldJsonSerializer writer(false);
    Json::Value edge(Json::objectValue);
    writer.PutVector(key::k_vertex1, a - middle, edge);
    writer.PutVector(key::k_vertex2, b - middle, edge);
    return AddBody(BodyFragment(b2_staticBody, middle, key::k_edge, edge));
}

bool MakeChain(const std::vector<b2Vec2>& points, bool loop)
{
    // ClickPoint closes a loop only from three points on, but Return can come at any time, so an
    // open chain with no point or just one is caught here.
    if (points.size() < (loop ? 3u : 2u))
    {
        return Refuse(loop ? "a loop needs 3 points" : "a chain needs 2 points");
    }
    const b2Vec2 middle = MiddleOf(points);
    // The points are the same for both shapes, with the first one not repeated at the end; the
    // shape key alone says whether the last point joins up with the first.
    return AddBody(BodyFragment(b2_staticBody, middle, loop ? key::k_loop : key::k_chain,
                                PointList(points, middle)));
}

/// The point of `points` within `distance` of p, or -1.
int PointNear(const std::vector<b2Vec2>& points, const b2Vec2& p, float distance)
{
    // Gives the first match in list order, which need not be the nearest; a point exactly at
    // `distance` counts.
    for (size_t i = 0; i < points.size(); ++i)
    {
        if ((points[i] - p).Length() <= distance)
        {
            return int(i);
        }
    }
    return -1;
}

/// Polygon and chain: a click adds a point, or on the first one (with enough points) ends the
/// shape. A point where there is one already is refused.
void ClickPoint(const b2Vec2& p, float metresPerPixel)
{
    std::vector<b2Vec2>& points = s_create.points;
    const bool polygon = s_create.tool == CreateTool::e_polygon;
    // Has to come before the test for a duplicate, which would otherwise refuse the closing click.
    // With fewer than three points, a click on the first one does fall through to that refusal.
    // The reach is set in pixels, so it feels the same at every zoom.
    if (points.size() >= 3 && (points.front() - p).Length() <= k_createClosePixels * metresPerPixel)
    {
        // Copied and cleared before the shape is made, so the next click starts a new one even
        // when this one is refused.
        const std::vector<b2Vec2> shape = points;
        points.clear();
        polygon ? MakePolygon(shape) : MakeChain(shape, true);
        return;
    }
    // Box2D asserts that neighbouring chain vertices are more than b2_linearSlop apart. Refusing a
    // click within that distance of any point keeps the list valid for a chain.
    if (PointNear(points, p, b2_linearSlop) >= 0)
    {
        Say(std::string("Not added: the ") + (polygon ? "polygon" : "chain") +
            " has a point there already");
        return;
    }
    points.push_back(p);
    // Ends the polygon without Return once the limit is reached, so the hull can never have more
    // vertices than a Box2D polygon holds.
    if (polygon && points.size() == size_t(b2_maxPolygonVertices))
    {
        const std::vector<b2Vec2> shape = points;
        points.clear();
        MakePolygon(shape);
    }
}

/// Return: the polygon or the open chain in progress is made.
void EndShape()
{
    // The points are gone even when there are too few of them and the shape is refused.
    const std::vector<b2Vec2> shape = s_create.points;
    s_create.points.clear();
    if (s_create.tool == CreateTool::e_polygon)
    {
        MakePolygon(shape);
    }
    else if (s_create.tool == CreateTool::e_chain)
    {
        MakeChain(shape, false);
    }
}

bool InWorld(const b2World* world, const b2Body* body)
{
    // Compares addresses and never reads through `body`, so a pointer to a body destroyed since
    // may be passed. Null gives false. The cost grows with the number of bodies.
    for (const b2Body* b = world->GetBodyList(); b != nullptr; b = b->GetNext())
    {
        if (b == body)
        {
            return true;
        }
    }
    return false;
}

/// The revolute or prismatic joint of `body` that a gear turns: the newest of those whose
/// body B it is, else the newest of those it is body A of; null when it has none.
b2Joint* GearableJoint(b2Body* body)
{
    b2Joint* asA = nullptr;
    // Box2D puts a new joint at the front of its bodies' lists, so the first match on this walk is
    // the newest one.
    for (b2JointEdge* edge = body->GetJointList(); edge != nullptr; edge = edge->next)
    {
        b2Joint* joint = edge->joint;
        const b2JointType type = joint->GetType();
        if (type != e_revoluteJoint && type != e_prismaticJoint)
        {
            continue;
        }
        if (joint->GetBodyB() == body)
        {
            return joint;
        }
        // Keeps the first candidate and goes on, since an older joint that has the body as its B
        // still wins.
        asA = asA != nullptr ? asA : joint;
    }
    return asA;
}

/// The joint of the chosen kind between a (clicked at pa) and b (clicked at pb).
bool MakeJoint(b2Body* a, const b2Vec2& pa, b2Body* b, const b2Vec2& pb)
{
    if (a->GetType() == b2_staticBody && b->GetType() == b2_staticBody)
    {
        return Refuse("a joint between two static bodies holds nothing");
    }
    // A setting out of range picks the nearest end of the table: -1 gives revolute and 12 gives
    // motor.
    const int chosen = std::clamp(g_settings.createJointKind, 0, int(k_jointKinds.size()) - 1);
    const CreateJointKind kind = k_jointKinds[size_t(chosen)].kind;
    WorldJsonSerializer writer(false);
    Json::Value joint(Json::objectValue);
    const auto anchors = [&](const b2Vec2& onA, const b2Vec2& onB)
    {
        // Each world point is stored in its own body's frame. When both are the same world point,
        // the joint is satisfied as the bodies stand and does not pull them together.
        writer.PutVector(key::k_anchorA, a->GetLocalPoint(onA), joint);
        writer.PutVector(key::k_anchorB, b->GetLocalPoint(onB), joint);
    };
    // The relative angle at creation becomes the rest angle, so the joint does not twist the
    // bodies: a at 0.2 rad and b at 0.5 rad give 0.3.
    const float angle = b->GetAngle() - a->GetAngle();
    const b2Vec2 line = pb - pa;
    const float length = line.Length();
    // Distance and rope take their length from the two clicks, prismatic and wheel their axis;
    // clicks on one spot would give neither.
    const bool needsLine = kind == CreateJointKind::e_distance || kind == CreateJointKind::e_rope ||
                           kind == CreateJointKind::e_prismatic || kind == CreateJointKind::e_wheel;
    if (needsLine && !(length >= k_createMinSize))
    {
        return Refuse("the two clicks must be at least 0.01 m apart for this joint");
    }
    // The fixed axis only avoids a division by zero. The kinds that read `axis` have passed the
    // length check above, so they get the direction between the clicks.
    const b2Vec2 axis = length > 0.0f ? (1.0f / length) * line : b2Vec2(1.0f, 0.0f);
    b2Joint* gear1 = nullptr;
    b2Joint* gear2 = nullptr;
    switch (kind)
    {
    case CreateJointKind::e_revolute:
        joint[key::k_type] = worldjson::JointKindName(e_revoluteJoint);
        anchors(pb, pb);
        writer.PutFloat(key::k_refAngle, angle, joint);
        break;
    case CreateJointKind::e_weld:
        joint[key::k_type] = worldjson::JointKindName(e_weldJoint);
        anchors(pb, pb);
        writer.PutFloat(key::k_refAngle, angle, joint);
        break;
    case CreateJointKind::e_distance:
        joint[key::k_type] = worldjson::JointKindName(e_distanceJoint);
        anchors(pa, pb);
        writer.PutFloat(key::k_length, length, joint);
        break;
    case CreateJointKind::e_prismatic:
        joint[key::k_type] = worldjson::JointKindName(e_prismaticJoint);
        anchors(pb, pb);
        writer.PutVector(key::k_localAxisA, a->GetLocalVector(axis), joint);
        writer.PutFloat(key::k_refAngle, angle, joint);
        break;
    case CreateJointKind::e_wheel:
        // The wheel turns about its own origin.
        joint[key::k_type] = worldjson::JointKindName(e_wheelJoint);
        // Both anchors come from b's position, so the clicks choose only the direction of the
        // suspension.
        anchors(b->GetPosition(), b->GetPosition());
        writer.PutVector(key::k_localAxisA, a->GetLocalVector(axis), joint);
        writer.PutFloat(key::k_springFrequency, k_createWheelHertz, joint);
        writer.PutFloat(key::k_springDampingRatio, k_createWheelDamping, joint);
        break;
    case CreateJointKind::e_rope:
        joint[key::k_type] = worldjson::JointKindName(e_ropeJoint);
        anchors(pa, pb);
        // The present distance is the limit: the bodies may come closer, but not move further
        // apart.
        writer.PutFloat(key::k_maxLength, length, joint);
        break;
    case CreateJointKind::e_pulley:
    {
        joint[key::k_type] = worldjson::JointKindName(e_pulleyJoint);
        // Both ground anchors hang at one height, straight above their clicks. With clicks at
        // heights 2 and 5 and a pulley height h, the top is 5 + h and the lengths are 3 + h and h;
        // at ratio 1 the joint keeps their sum.
        const float top = std::max(pa.y, pb.y) + k_createPulleyHeight;
        const b2Vec2 groundA(pa.x, top);
        const b2Vec2 groundB(pb.x, top);
        anchors(pa, pb);
        writer.PutVector(key::k_groundAnchorA, groundA, joint);
        writer.PutVector(key::k_groundAnchorB, groundB, joint);
        writer.PutFloat(key::k_lengthA, (pa - groundA).Length(), joint);
        writer.PutFloat(key::k_lengthB, (pb - groundB).Length(), joint);
        writer.PutFloat(key::k_ratio, 1.0f, joint);
        break;
    }
    case CreateJointKind::e_gear:
        gear1 = GearableJoint(a);
        gear2 = GearableJoint(b);
        if (gear1 == nullptr || gear2 == nullptr)
        {
            return Refuse("a gear joins two bodies that each have a revolute or prismatic joint");
        }
        // Happens when one joint is all that both bodies have: GearableJoint then finds it from
        // either side.
        if (gear1 == gear2)
        {
            return Refuse("a gear needs two different revolute or prismatic joints");
        }
        joint[key::k_type] = worldjson::JointKindName(e_gearJoint);
        joint[key::k_ratio] = 1.0;
        // b2GearJoint couples the B bodies of its two joints, so these replace the clicked bodies,
        // which may be the A side.
        a = gear1->GetBodyB();
        b = gear2->GetBodyB();
        break;
    case CreateJointKind::e_friction:
        joint[key::k_type] = worldjson::JointKindName(e_frictionJoint);
        anchors(pb, pb);
        writer.PutFloat(key::k_maxForce, k_createJointForce, joint);
        writer.PutFloat(key::k_maxTorque, k_createJointForce, joint);
        break;
    case CreateJointKind::e_motor:
        joint[key::k_type] = worldjson::JointKindName(e_motorJoint);
        // The offsets describe b as it now stands in a's frame, so the motor holds the present
        // pose instead of driving b somewhere else.
        writer.PutVector(key::k_linearOffset, a->GetLocalPoint(b->GetPosition()), joint);
        writer.PutFloat(key::k_angularOffset, angle, joint);
        writer.PutFloat(key::k_maxForce, k_createJointForce, joint);
        writer.PutFloat(key::k_maxTorque, k_createJointForce, joint);
        writer.PutFloat(key::k_correctionFactor, b2MotorJointDef().correctionFactor, joint);
        break;
    }
    // gear1 and gear2 stay null for every kind but the gear.
    if (g_inspector.AddJoint(g_test, TextOf(joint), a, b, gear1, gear2))
    {
        return true;
    }
    if (!g_inspector.Problem().empty())
    {
        Say(g_inspector.Problem());
    }
    return false;
}

/// Joint: the first click takes the body under the pointer, the second another one and makes
/// the joint.
void ClickJoint(const b2Vec2& raw, const b2Vec2& p, float metresPerPixel)
{
    // The body is looked up at the unsnapped pointer, since snapping could move the point off a
    // small body; the snapped point serves as the anchor.
    const std::vector<b2Body*> under =
        Inspector::BodiesAt(g_test, raw, k_pickTolerancePixels * metresPerPixel);
    b2Body* first = s_create.first;
    // The remembered body counts only while the world, the change count and the body list all
    // still fit. The list alone is not enough, because a new body can get the address of a
    // destroyed one.
    if (first != nullptr &&
        (s_create.firstWorld != g_test->World() || s_create.firstChanges != g_inspector.Changes() ||
         !InWorld(g_test->World(), first)))
    {
        first = nullptr; // the world changed under it: begin again
    }
    // Also reached when the remembered body was just dropped, so this click then counts as the
    // first one.
    if (first == nullptr)
    {
        s_create.first = nullptr;
        if (under.empty())
        {
            Say("Joint: no body under the pointer");
            return;
        }
        s_create.first = under.front();
        s_create.firstWorld = g_test->World();
        s_create.firstChanges = g_inspector.Changes();
        s_create.firstPoint = p;
        return;
    }
    // Passes over the first body, so two overlapping bodies can be joined with both clicks on the
    // same spot.
    const auto second = std::find_if(under.begin(), under.end(),
                                     [first](const b2Body* body) { return body != first; });
    if (second == under.end())
    {
        // The first body stays chosen, so a miss costs only one more click.
        Say("Joint: click a second body");
        return;
    }
    // Cleared before the joint is made, so a refused joint also starts over with a new first body.
    s_create.first = nullptr;
    MakeJoint(first, s_create.firstPoint, *second, p);
}

} // namespace

// ---- The tables, the grid ----

const std::vector<CreateToolRow>& CreateTools()
{
    return k_tools;
}

const std::vector<CreateJointRow>& CreateJointKinds()
{
    return k_jointKinds;
}

// Callers can write through the reference. A value of zero or less turns off both the snapping and
// the grid lines.
float& CreateGridSize()
{
    return s_create.gridSize;
}

// Unlike ForgetBegun, this puts the grid spacing back to its default as well.
void ResetCreateTools()
{
    s_create = CreateState();
}

CreateTool ActiveCreateTool()
{
    const int tool = g_settings.createTool;
    // The setting is a plain number, so it is checked against the table; one without a row means
    // no tool.
    for (const CreateToolRow& row : k_tools)
    {
        if (int(row.tool) == tool)
        {
            return row.tool;
        }
    }
    return CreateTool::e_none;
}

b2Vec2 SnapToGrid(const b2Vec2& p)
{
    const float grid = s_create.gridSize;
    if (g_settings.createGrid == 0 || !(grid > 0.0f))
    {
        return p;
    }
    // Each axis goes to its nearest multiple, halves away from zero: with a spacing of 0.5, 1.3
    // becomes 1.5 and -0.25 becomes -0.5.
    return b2Vec2(grid * std::round(p.x / grid), grid * std::round(p.y / grid));
}

std::vector<b2Vec2> ConvexHull(const std::vector<b2Vec2>& points)
{
    // Andrew's monotone chain over the points sorted by x, then y.
    std::vector<b2Vec2> sorted;
    for (const b2Vec2& p : points)
    {
        // Of points that nearly coincide, the earliest is kept. Dropping the others first keeps
        // tiny edges out of the hull.
        if (PointNear(sorted, p, 0.5f * b2_linearSlop) < 0)
        {
            sorted.push_back(p);
        }
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const b2Vec2& a, const b2Vec2& b)
              { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // One or two points come back as they are, so a caller that needs an area must check the size.
    if (sorted.size() < 3)
    {
        return sorted;
    }
    const auto turn = [](const b2Vec2& o, const b2Vec2& a, const b2Vec2& b)
    { return b2Cross(a - o, b - o); };
    // The lower pass leaves at most n points and the upper adds at most n - 1, so 2n entries are
    // enough.
    std::vector<b2Vec2> hull(2 * sorted.size());
    size_t k = 0;
    for (size_t i = 0; i < sorted.size(); ++i) // lower hull
    {
        // Pops right turns and straight runs alike, so the hull is counterclockwise with no vertex
        // in the middle of a side. For (0, 0), (1, 0), (2, 0) the middle point goes.
        while (k >= 2 && turn(hull[k - 2], hull[k - 1], sorted[i]) <= 0.0f)
        {
            --k;
        }
        hull[k++] = sorted[i];
    }
    // Starts at the last but one point, as the rightmost already ends the lower hull. `lower`
    // keeps this pass from popping the points of the lower one.
    for (size_t i = sorted.size() - 1, lower = k + 1; i-- > 0;) // upper hull
    {
        while (k >= lower && turn(hull[k - 2], hull[k - 1], sorted[i]) <= 0.0f)
        {
            --k;
        }
        hull[k++] = sorted[i];
    }
    hull.resize(k - 1); // the last point is the first
    // The lowest of the leftmost points first.
    const auto start = std::min_element(hull.begin(), hull.end(),
                                        [](const b2Vec2& a, const b2Vec2& b)
                                        { return a.y < b.y || (a.y == b.y && a.x < b.x); });
    // The hull now begins at the point with the smallest y, and of several such at the one with
    // the smallest x. Rotating keeps the counterclockwise order.
    std::rotate(hull.begin(), start, hull.end());
    return hull;
}

const std::vector<b2Vec2>& CreatePoints()
{
    Follow();
    return s_create.points;
}

// ---- The keys, the buttons, motion ----

bool ChoosesCreateTool(unsigned char key)
{
    return std::any_of(k_tools.begin(), k_tools.end(),
                       [key](const CreateToolRow& row) { return row.key == key; });
}

bool CreateToolKey(unsigned char key)
{
    Follow();
    for (const CreateToolRow& row : k_tools)
    {
        if (row.key == key)
        {
            // The active tool's own key turns it off. The setting must change before ForgetBegun,
            // which stores the tool that is active by then.
            g_settings.createTool = ActiveCreateTool() == row.tool ? 0 : int(row.tool);
            ForgetBegun();
            return true;
        }
    }
    const CreateTool tool = ActiveCreateTool();
    // Return is taken only while one of these two tools is active, even with no points yet;
    // otherwise the result is false and the key stays free for other uses.
    if (key == k_returnKey && (tool == CreateTool::e_polygon || tool == CreateTool::e_chain))
    {
        EndShape();
        return true;
    }
    return false;
}

bool CreateToolButton(bool down, const b2Vec2& raw, float metresPerPixel)
{
    Follow();
    const CreateTool tool = ActiveCreateTool();
    if (tool == CreateTool::e_none)
    {
        return false;
    }
    // Both press and release are taken, so a click on a live world with a tool active has no other
    // effect. From here on, an active tool needs a g_test.
    if (g_test->ReadOnly())
    {
        if (down)
        {
            Say("Not created: a live world is shown, not edited");
        }
        return true;
    }
    const b2Vec2 p = SnapToGrid(raw);
    switch (tool)
    {
    case CreateTool::e_box:
    case CreateTool::e_circle:
        if (down)
        {
            s_create.pressed = true;
            s_create.press = s_create.drag = p;
        }
        else if (s_create.pressed)
        {
            s_create.pressed = false;
            // A release that snaps to the same grid point also counts as a click, as a drag of no
            // length would be refused: with a spacing of 0.5, 1.1 and 1.2 both snap to 1.0, and a
            // default-sized shape appears there.
            const bool click =
                (raw - s_create.press).Length() <= k_createClickPixels * metresPerPixel ||
                (p - s_create.press).Length() == 0.0f;
            tool == CreateTool::e_box ? MakeBox(s_create.press, p, click)
                                      : MakeCircle(s_create.press, p, click);
        }
        return true;
    case CreateTool::e_polygon:
    case CreateTool::e_chain:
        if (down)
        {
            ClickPoint(p, metresPerPixel);
        }
        return true;
    case CreateTool::e_edge:
        if (down)
        {
            if (s_create.points.empty())
            {
                s_create.points.push_back(p);
            }
            else
            {
                // A copy and not a reference, since the list is cleared before the edge is made.
                const b2Vec2 first = s_create.points.front();
                s_create.points.clear();
                MakeEdge(first, p);
            }
        }
        return true;
    case CreateTool::e_joint:
        if (down)
        {
            ClickJoint(raw, p, metresPerPixel);
        }
        return true;
    case CreateTool::e_none:
        break;
    }
    return false;
}

void CreateToolMotion(const b2Vec2& p)
{
    Follow();
    // Only the box and the circle set `pressed`. The drag point feeds the preview alone; the shape
    // is made from the point of the release.
    if (s_create.pressed)
    {
        s_create.drag = SnapToGrid(p);
    }
}

// ---- Drawing, the on-screen line, the help rows ----

std::string CreateToolLine()
{
    const CreateToolRow* row = ToolRow(ActiveCreateTool());
    if (row == nullptr)
    {
        return std::string();
    }
    std::string line = std::string("Tool: ") + row->action + "; " + row->keyText + " ends it";
    if (row->tool == CreateTool::e_joint)
    {
        // The same clamp as in MakeJoint, so the line names the kind that a click would make.
        const int chosen = std::clamp(g_settings.createJointKind, 0, int(k_jointKinds.size()) - 1);
        line += std::string(" (") + k_jointKinds[size_t(chosen)].name + ")";
    }
    return line;
}

bool DrawCreateGrid(DebugDraw& draw, const b2Vec2& lower, const b2Vec2& upper, float metresPerPixel)
{
    if (g_settings.createGrid == 0 || !(s_create.gridSize > 0.0f) || !(metresPerPixel > 0.0f))
    {
        return false;
    }
    float step = s_create.gridSize;
    // Doubles the spacing until the lines are far enough apart, so each drawn line is still one
    // that points snap to. With a spacing of 0.25 m at 0.125 m per pixel, 2 pixels become 4 and
    // then 8, and the step is 1 m.
    while (step / metresPerPixel < k_gridMinPixels)
    {
        step *= 2.0f;
    }
    // Starts at the first multiple inside the view, so the lines stay fixed to the world while it
    // pans: lower.x = -3.2 with a step of 1 starts at -3.
    for (float x = step * std::ceil(lower.x / step); x <= upper.x; x += step)
    {
        draw.DrawSegment(b2Vec2(x, lower.y), b2Vec2(x, upper.y), k_gridColor);
    }
    for (float y = step * std::ceil(lower.y / step); y <= upper.y; y += step)
    {
        draw.DrawSegment(b2Vec2(lower.x, y), b2Vec2(upper.x, y), k_gridColor);
    }
    return true;
}

void DrawCreateTools(DebugDraw& draw)
{
    Follow();
    const std::vector<b2Vec2>& points = s_create.points;
    for (const b2Vec2& p : points)
    {
        draw.DrawPoint(p, 5.0f, k_createColor);
    }
    switch (ActiveCreateTool())
    {
    case CreateTool::e_polygon:
    {
        // Previews the hull that MakePolygon would use, so a point that will be dropped is seen to
        // lie inside the outline. Two points show as a line.
        const std::vector<b2Vec2> hull = ConvexHull(points);
        if (hull.size() >= 2)
        {
            draw.DrawPolygon(hull.data(), int32(hull.size()), k_createColor);
        }
        break;
    }
    case CreateTool::e_chain:
        for (size_t i = 1; i < points.size(); ++i)
        {
            draw.DrawSegment(points[i - 1], points[i], k_createColor);
        }
        break;
    case CreateTool::e_box:
        if (s_create.pressed)
        {
            const b2Vec2 a = s_create.press;
            const b2Vec2 b = s_create.drag;
            const b2Vec2 corners[] = {a, b2Vec2(b.x, a.y), b, b2Vec2(a.x, b.y)};
            draw.DrawPolygon(corners, 4, k_createColor);
        }
        break;
    case CreateTool::e_circle:
        if (s_create.pressed)
        {
            draw.DrawCircle(s_create.press, (s_create.drag - s_create.press).Length(),
                            k_createColor);
        }
        break;
    case CreateTool::e_joint:
        // DrawOutline reads the body, so the pointer is checked against the current world's list
        // first.
        if (s_create.first != nullptr && s_create.firstWorld == g_test->World() &&
            InWorld(g_test->World(), s_create.first))
        {
            g_test->DrawOutline(s_create.first, k_createColor);
            draw.DrawPoint(s_create.firstPoint, 5.0f, k_createColor);
        }
        break;
    // The edge's first point has already been drawn by the loop above.
    case CreateTool::e_edge:
    case CreateTool::e_none:
        break;
    }
}

std::vector<KeyHelp> CreateToolHelp()
{
    std::vector<KeyHelp> rows;
    for (const CreateToolRow& row : k_tools)
    {
        rows.push_back(KeyHelp{row.keyText, row.action});
    }
    rows.push_back(KeyHelp{"Return", "end the polygon or the open chain in progress"});
    rows.push_back(KeyHelp{"a tool's key again", "no tool: left clicks drag bodies again"});
    return rows;
}

// ---- New World ----

namespace
{

bool ListsWorldFile(const std::string& path)
{
    // AddNewWorld lists a path without writing a file itself, so a check of the disk alone would
    // miss a name that is already taken.
    for (int i = 0; i < WorldFileRowCount(); ++i)
    {
        if (WorldFileRowAt(i).path == path)
        {
            return true;
        }
    }
    return false;
}

/// "new-world.json", else "new-world-2.json", ...: the first that names no file of `folder`
/// and no row of the list.
std::string FreeWorldName(const std::string& folder)
{
    for (int n = 1;; ++n)
    {
        const std::string name =
            n == 1 ? std::string("new-world.json") : "new-world-" + std::to_string(n) + ".json";
        const std::string path = (std::filesystem::path(folder) / name).string();
        std::error_code error;
        // symlink_status does not follow links, so a link whose target is missing still counts as
        // taken. The form with an error code does not throw.
        if (!std::filesystem::exists(std::filesystem::symlink_status(path, error)) &&
            !ListsWorldFile(path))
        {
            return name;
        }
    }
}

} // namespace

bool AddNewWorld(const std::string& typed)
{
    const std::string folder = SaveFolder();
    std::string name = typed.empty() ? FreeWorldName(folder) : typed;
    // Keeps the new world directly in the save folder: a name with a slash could lead elsewhere.
    if (name == "." || name == ".." || name.find('/') != std::string::npos)
    {
        Say("No new world: \"" + name + "\" is no file name");
        return false;
    }
    // "map" becomes "map.json", while a name with an extension of its own, such as "map.txt",
    // stays as typed.
    if (std::filesystem::path(name).extension().empty())
    {
        name += ".json";
    }
    const std::string path = (std::filesystem::path(folder) / name).string();
    std::error_code error;
    // A typed name has not been through FreeWorldName, so this keeps a new world from taking over
    // an existing file or row.
    if (std::filesystem::exists(std::filesystem::symlink_status(path, error)) ||
        ListsWorldFile(path))
    {
        Say("No new world: " + path + " exists");
        return false;
    }
    JournalEvent("row " + path); // a replay lists it where the run did
    const int row = AddWorldFileRow(path);
    // AddWorldFileRow counts over the whole list, where the registry's rows come first, but
    // WorldFileRowAt counts world files alone: with 12 registry rows, row 14 is world file 2.
    WorldFileRowAt(row - RegistryRowCount()).newFile = true;
    g_testSelection = row;
    return true;
}
