// The inspector's editing actions: delete, duplicate, copy and paste of the selection, and the
// moves of a body's handles (its shapes' points, a circle's radius, its joints' anchors).
//
// Each one is a text edit of the world through the library: the writer writes the world (or
// the selection, for a fragment) as the undo snapshots do, the document is changed (bodies left
// out, or a fragment's bodies and joints appended with their indices moved past the world's),
// and the result takes the running world's place as an undo does (Restore), with the stamps of
// the objects that stay, so that the test's pointers follow them and the history stays whole.
// The world's other objects keep their places: a save after an edit differs from the one before
// by the edit.

#include "Inspector.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <sstream>

namespace key = worldjson::key;
using worldjson::k_maxLength;

namespace
{

const char k_deleteKey = 0;
const char k_insertKey = 0;
const char k_handleKey = 0;
const char* const k_pasteRefusal = "Not pasted: ";
const char* const k_createRefusal = "Not created: ";

/// A writer that writes the world as an undo snapshot does: exact hex floats, the world's
/// order, a body outside the limits at them, the test's names, the anchor left out (and with it
/// a drag's mouse joint). Its messages (the joints left out with a body) are not the user's.
void PrepareWriter(Test* test, WorldJsonSerializer& writer)
{
    writer.m_keepOrder = true;
    writer.m_bodiesAtTheLimits = true;
    writer.LeaveOut(test->AnchorBody());
    writer.SetMessageHandler([](const WorldJsonMessage&) {});
    test->NameObjects(writer);
}

std::string TextOf(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "   ";
    return Json::writeString(builder, value);
}

/// The first message of a read that means something of the document was not built as written.
bool Spoils(WorldJsonMessage::Kind kind)
{
    return kind == WorldJsonMessage::e_missing || kind == WorldJsonMessage::e_skipped ||
           kind == WorldJsonMessage::e_failure || kind == WorldJsonMessage::e_dropped;
}

bool WithinLimits(const b2Vec2& p)
{
    return std::abs(p.x) <= k_maxLength && std::abs(p.y) <= k_maxLength;
}

/// Sets a vector member of `object` as the writer writes it (replacing a zero vector's 0).
void SetVector(WorldJsonSerializer& writer, const char* member, const b2Vec2& v,
               Json::Value& object)
{
    object.removeMember(member);
    writer.PutVector(member, v, object);
}

/// The JSON object that `text` holds; false when it holds none.
bool ParseObject(const std::string& text, Json::Value& value)
{
    Json::CharReaderBuilder builder;
    std::istringstream in(text);
    std::string errors;
    bool parsed = false;
    try
    {
        parsed = Json::parseFromStream(builder, in, &value, &errors);
    }
    catch (const std::exception&)
    {
    }
    return parsed && value.isObject();
}

/// `document` read by `reader` into a world of its own; `problem` gets the first message that
/// means something of it was not built as written.
std::unique_ptr<b2World> ReadAlone(WorldJsonSerializer& reader, const Json::Value& document,
                                   std::string& problem)
{
    reader.SetMessageHandler(
        [&problem](const WorldJsonMessage& message)
        {
            if (Spoils(message.kind) && problem.empty())
            {
                problem = message.text;
            }
        });
    return std::unique_ptr<b2World>(reader.ValueToWorld(document));
}

/// The place of `fixture` among its body's fixtures as written, oldest first.
int FixturePlace(const b2Fixture* fixture)
{
    int place = 0;
    for (const b2Fixture* f = fixture->GetNext(); f != nullptr; f = f->GetNext())
    {
        ++place;
    }
    return place;
}

/// The fixture at `place` (oldest first) of `body`, or null.
const b2Fixture* FixtureAt(const b2Body* body, int place)
{
    std::vector<const b2Fixture*> fixtures;
    for (const b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
    {
        fixtures.insert(fixtures.begin(), f);
    }
    return place >= 0 && size_t(place) < fixtures.size() ? fixtures[size_t(place)] : nullptr;
}

/// Moves point `old` of a shape's vertex list (every element at the same place) to `to`, and
/// the ghost vertex `ghost` too where it is at the same place; both in the body's coordinates.
void MovePointOfList(WorldJsonSerializer& writer, Json::Value& shape, const b2Vec2& old,
                     const b2Vec2& to, int count, std::initializer_list<const char*> ghosts)
{
    for (int i = 0; i < count; ++i)
    {
        if (worldjson::GetVector(key::k_vertices, shape, i) == old)
        {
            writer.PutVector(key::k_vertices, to, shape, i);
        }
    }
    for (const char* ghost : ghosts)
    {
        if (shape.isMember(ghost) && worldjson::GetVector(ghost, shape) == old)
        {
            SetVector(writer, ghost, to, shape);
        }
    }
}

/// Edits the written `fixture` (of `body`, written as `object`) as the move of `handle` to world
/// point `to` asks; returns why not, or "".
std::string EditFixture(WorldJsonSerializer& writer, Json::Value& object, const b2Fixture* fixture,
                        const ShapeHandle& handle, const b2Vec2& to)
{
    const b2Body* body = fixture->GetBody();
    const b2Vec2 local = body->GetLocalPoint(to);
    const b2Shape* shape = fixture->GetShape();
    switch (shape->GetType())
    {
    case b2Shape::e_circle:
    {
        const auto* circle = static_cast<const b2CircleShape*>(shape);
        const float radius = b2Clamp(b2Distance(local, circle->m_p), b2_linearSlop, k_maxLength);
        writer.PutFloat(key::k_radius, radius, object[key::k_circle]);
        return std::string();
    }
    case b2Shape::e_edge:
        SetVector(writer, handle.index == 0 ? key::k_vertex1 : key::k_vertex2, local,
                  object[key::k_edge]);
        return std::string();
    case b2Shape::e_chain:
    {
        const auto* chain = static_cast<const b2ChainShape*>(shape);
        if (handle.index < 0 || handle.index >= chain->m_count)
        {
            break;
        }
        MovePointOfList(writer, object[key::k_chain], chain->m_vertices[handle.index], local,
                        chain->m_count, {key::k_prevVertex, key::k_nextVertex});
        return std::string();
    }
    case b2Shape::e_polygon:
    {
        const auto* polygon = static_cast<const b2PolygonShape*>(shape);
        if (handle.index < 0 || handle.index >= polygon->m_count)
        {
            break;
        }
        MovePointOfList(writer, object[key::k_polygon], polygon->m_vertices[handle.index], local,
                        polygon->m_count, {});
        return std::string();
    }
    case b2Shape::e_typeCount:
        break;
    }
    return "the shape has no such point";
}

/// Edits the written `joint` (`object`) as the move of its anchor `handle` to world point
/// `to` asks: a pulley's lengths are those to its ground anchors then.
void EditJoint(WorldJsonSerializer& writer, Json::Value& object, b2Joint* joint,
               const ShapeHandle& handle, const b2Vec2& to)
{
    const bool a = handle.index != 1;
    const bool b = handle.index != 0;
    if (a)
    {
        SetVector(writer, key::k_anchorA, joint->GetBodyA()->GetLocalPoint(to), object);
    }
    if (b)
    {
        SetVector(writer, key::k_anchorB, joint->GetBodyB()->GetLocalPoint(to), object);
    }
    if (joint->GetType() == e_pulleyJoint)
    {
        const auto* pulley = static_cast<const b2PulleyJoint*>(joint);
        if (a)
        {
            writer.PutFloat(key::k_lengthA, b2Distance(pulley->GetGroundAnchorA(), to), object);
        }
        if (b)
        {
            writer.PutFloat(key::k_lengthB, b2Distance(pulley->GetGroundAnchorB(), to), object);
        }
    }
}

/// The members of a body or joint that are points of the world, not of a body.
constexpr const char* k_worldPoints[] = {key::k_position, key::k_groundAnchorA,
                                         key::k_groundAnchorB, key::k_target};

} // namespace

std::string WorldFragment(Test* test, const std::vector<b2Body*>& bodies)
{
    WorldJsonSerializer writer(false);
    PrepareWriter(test, writer);
    for (b2Body* body = test->World()->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (std::find(bodies.begin(), bodies.end(), body) == bodies.end())
        {
            writer.LeaveOut(body);
        }
    }
    Json::Value world = writer.WorldToValue(test->World());
    Json::Value fragment(Json::objectValue);
    fragment[key::k_body] = world.get(key::k_body, Json::Value(Json::arrayValue));
    fragment[key::k_joint] = world.get(key::k_joint, Json::Value(Json::arrayValue));
    return TextOf(fragment);
}

WorldSnapshot Inspector::StampsOfWritten(Test* test, WorldJsonSerializer& writer)
{
    WorldSnapshot snapshot;
    snapshot.bodies.resize(writer.WrittenBodyCount());
    snapshot.fixtures.resize(writer.WrittenBodyCount());
    snapshot.joints.resize(writer.WrittenJointCount());
    const auto stamp = [this](const void* object)
    {
        const uintptr_t given = StampOf(object);
        m_stamps[object] = given;
        return given;
    };
    for (b2Body* body = test->World()->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        const int place = writer.WrittenIndex(body);
        if (place < 0)
        {
            continue;
        }
        snapshot.bodies[size_t(place)] = stamp(body);
        std::vector<uintptr_t>& fixtures = snapshot.fixtures[size_t(place)];
        for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
        {
            fixtures.push_back(stamp(f));
        }
        std::reverse(fixtures.begin(), fixtures.end()); // oldest first, as written
    }
    for (b2Joint* joint = test->World()->GetJointList(); joint != nullptr; joint = joint->GetNext())
    {
        const int place = writer.WrittenIndex(joint);
        if (place >= 0)
        {
            snapshot.joints[size_t(place)] = stamp(joint);
        }
    }
    return snapshot;
}

bool Inspector::DeleteSelection(Test* test)
{
    Follow(test);
    const std::vector<b2Body*> doomed = Selection();
    if (doomed.empty() || test->ReadOnly())
    {
        return false;
    }
    m_moving = false;
    EndEdit();
    m_problem.clear();
    BeginEdit(test, doomed.front(), &k_deleteKey);
    EndEdit();
    WorldJsonSerializer writer(false);
    PrepareWriter(test, writer);
    for (b2Body* body : doomed)
    {
        writer.LeaveOut(body);
    }
    const Json::Value world = writer.WorldToValue(test->World());
    WorldSnapshot after = StampsOfWritten(test, writer);
    after.text = TextOf(world);
    m_selection.clear();
    if (!Restore(test, after))
    {
        m_undo.pop_back();
        return false;
    }
    return true;
}

bool Inspector::CopySelection(Test* test)
{
    Follow(test);
    const std::vector<b2Body*> bodies = Selection();
    if (bodies.empty())
    {
        return false;
    }
    m_clipboard = WorldFragment(test, bodies);
    return true;
}

bool Inspector::DuplicateSelection(Test* test)
{
    Follow(test);
    const std::vector<b2Body*> bodies = Selection();
    if (bodies.empty() || test->ReadOnly())
    {
        return false;
    }
    // The width of the box around the selection's fixtures.
    b2AABB box;
    bool any = false;
    for (b2Body* body : bodies)
    {
        for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext())
        {
            for (int32 child = 0; child < f->GetShape()->GetChildCount(); ++child)
            {
                b2AABB shapeBox;
                f->GetShape()->ComputeAABB(&shapeBox, body->GetTransform(), child);
                if (any)
                {
                    box.Combine(shapeBox);
                }
                else
                {
                    box = shapeBox;
                }
                any = true;
            }
        }
    }
    const float width = any ? box.upperBound.x - box.lowerBound.x : 0.0f;
    const b2Vec2 shift(width + k_duplicateGap, 0.0f);
    return Insert(
        test, WorldFragment(test, bodies), [shift](const b2Vec2& centre) { return centre + shift; },
        k_pasteRefusal);
}

bool Inspector::PasteAt(Test* test, const b2Vec2& p)
{
    Follow(test);
    if (m_clipboard.empty() || test->ReadOnly())
    {
        return false;
    }
    return Insert(
        test, m_clipboard, [p](const b2Vec2&) { return p; }, k_pasteRefusal);
}

bool Inspector::AddBodies(Test* test, const std::string& fragment)
{
    Follow(test);
    if (test->ReadOnly())
    {
        return false;
    }
    return Insert(
        test, fragment, [](const b2Vec2& centre) { return centre; }, k_createRefusal);
}

bool Inspector::AddJoint(Test* test, const std::string& entry, b2Body* a, b2Body* b, b2Joint* j1,
                         b2Joint* j2)
{
    Follow(test);
    m_problem.clear();
    if (test->ReadOnly())
    {
        return false;
    }
    Json::Value joint;
    if (!ParseObject(entry, joint))
    {
        m_problem = std::string(k_createRefusal) + "the joint is no JSON object";
        return false;
    }
    WorldJsonSerializer writer(false);
    PrepareWriter(test, writer);
    Json::Value world = writer.WorldToValue(test->World());
    const bool gear = joint[key::k_type] == Json::Value(worldjson::JointKindName(e_gearJoint));
    const int indexA = writer.WrittenIndex(a);
    const int indexB = writer.WrittenIndex(b);
    const int index1 = gear ? writer.WrittenIndex(j1) : 0;
    const int index2 = gear ? writer.WrittenIndex(j2) : 0;
    if (indexA < 0 || indexB < 0 || index1 < 0 || index2 < 0)
    {
        m_problem = std::string(k_createRefusal) + "the joint's bodies are not all in the world";
        return false;
    }
    joint[key::k_bodyA] = indexA;
    joint[key::k_bodyB] = indexB;
    if (gear)
    {
        joint[key::k_joint1] = index1;
        joint[key::k_joint2] = index2;
    }
    // The reader makes the gears after every other joint: a new joint goes after the others,
    // a new gear after everything, and the gears' indices of the others stay as they are.
    Json::Value& joints = world[key::k_joint];
    if (!joints.isArray())
    {
        joints = Json::Value(Json::arrayValue);
    }
    Json::ArrayIndex place = joints.size();
    const Json::Value gearName(worldjson::JointKindName(e_gearJoint));
    while (!gear && place > 0 && joints[place - 1][key::k_type] == gearName)
    {
        --place;
    }
    Json::Value merged(Json::arrayValue);
    for (Json::ArrayIndex j = 0; j <= joints.size(); ++j)
    {
        if (j == place)
        {
            merged.append(joint);
        }
        if (j < joints.size())
        {
            merged.append(joints[j]);
        }
    }
    joints = merged;

    // The library's reader decides whether the joint is built in this world.
    WorldJsonSerializer check(false);
    std::string problem;
    const std::unique_ptr<b2World> built = ReadAlone(check, world, problem);
    if (built == nullptr || place >= check.ReadJoints().size() ||
        check.ReadJoints()[place] == nullptr)
    {
        m_problem = std::string(k_createRefusal) +
                    (problem.empty() ? std::string("the joint does not read back") : problem);
        return false;
    }

    m_moving = false;
    EndEdit();
    BeginEdit(test, test, &k_insertKey);
    EndEdit();
    WorldSnapshot after = StampsOfWritten(test, writer);
    after.joints.insert(after.joints.begin() + place, m_nextStamp++);
    after.text = TextOf(world);
    if (!Restore(test, after))
    {
        m_undo.pop_back();
        return false;
    }
    return true;
}

bool Inspector::Insert(Test* test, const std::string& text,
                       const std::function<b2Vec2(const b2Vec2& centre)>& placeCentre,
                       const char* refusal)
{
    m_problem.clear();
    const auto refuse = [this, refusal](const std::string& why)
    {
        m_problem = refusal + why;
        return false;
    };
    Json::Value fragment;
    if (!ParseObject(text, fragment))
    {
        return refuse("the clipboard holds no JSON object");
    }
    const Json::Value& bodies = fragment[key::k_body];
    const Json::Value& joints = fragment[key::k_joint];
    if (!bodies.isArray() || bodies.empty() || !(joints.isNull() || joints.isArray()))
    {
        return refuse("the clipboard holds no bodies of a world");
    }

    // The library's reader decides whether the fragment reads whole, alone.
    WorldJsonSerializer check(false);
    std::string problem;
    const std::unique_ptr<b2World> alone = ReadAlone(check, fragment, problem);
    if (alone == nullptr || !problem.empty())
    {
        return refuse(problem);
    }
    std::vector<size_t> fixtureCounts;
    for (b2Body* body : check.ReadBodies())
    {
        size_t count = 0;
        for (b2Fixture* f = body != nullptr ? body->GetFixtureList() : nullptr; f != nullptr;
             f = f->GetNext())
        {
            ++count;
        }
        fixtureCounts.push_back(count);
    }

    // Where it goes: the offset that takes the centre of its bodies' origins to its place.
    b2Vec2 low(b2_maxFloat, b2_maxFloat);
    b2Vec2 high(-b2_maxFloat, -b2_maxFloat);
    for (const Json::Value& body : bodies)
    {
        const b2Vec2 p = worldjson::GetVector(key::k_position, body);
        low = b2Min(low, p);
        high = b2Max(high, p);
    }
    const b2Vec2 centre = 0.5f * (low + high);
    const b2Vec2 offset = placeCentre(centre) - centre;
    WorldJsonSerializer writer(false);
    const auto move = [&](Json::Value& object)
    {
        for (const char* member : k_worldPoints)
        {
            if (object.isObject() && object.isMember(member))
            {
                const b2Vec2 moved = worldjson::GetVector(member, object) + offset;
                if (!WithinLimits(moved))
                {
                    return false;
                }
                SetVector(writer, member, moved, object);
            }
        }
        return true;
    };

    std::vector<Json::Value> movedBodies;
    for (Json::Value body : bodies)
    {
        if (!move(body))
        {
            return refuse("a body would leave the limits of " + std::to_string(int(k_maxLength)) +
                          " m");
        }
        movedBodies.push_back(body);
    }
    std::vector<Json::Value> movedJoints;
    for (Json::Value joint : joints)
    {
        if (!move(joint))
        {
            return refuse("a joint would leave the limits of " + std::to_string(int(k_maxLength)) +
                          " m");
        }
        movedJoints.push_back(joint);
    }

    // The world as it is, then the fragment after it, its indices moved past the world's.
    m_moving = false;
    EndEdit();
    BeginEdit(test, test, &k_insertKey);
    EndEdit();
    PrepareWriter(test, writer);
    Json::Value world = writer.WorldToValue(test->World());
    WorldSnapshot after = StampsOfWritten(test, writer);
    const int bodyBase = int(after.bodies.size());
    Json::Value& worldBodies = world[key::k_body];
    for (size_t i = 0; i < movedBodies.size(); ++i)
    {
        worldBodies.append(movedBodies[i]);
        after.bodies.push_back(m_nextStamp++);
        after.fixtures.emplace_back();
        for (size_t k = 0; k < fixtureCounts.at(i); ++k)
        {
            after.fixtures.back().push_back(m_nextStamp++);
        }
    }
    // The reader makes the gear joints after every other and names a gear's joints by their
    // place in that order; the writer writes them so. The fragment's other joints go before
    // the world's gears, its gears last, each gear's joints moved past the world's others.
    const Json::Value gearName(worldjson::JointKindName(e_gearJoint));
    const auto isGear = [&gearName](const Json::Value& joint)
    { return joint.isObject() && joint[key::k_type] == gearName; };
    const Json::Value worldJoints = world.get(key::k_joint, Json::Value(Json::arrayValue));
    int others = 0;
    for (const Json::Value& joint : worldJoints)
    {
        others += isGear(joint) ? 0 : 1;
    }
    const auto shiftIndex = [](Json::Value& joint, const char* member, int base)
    {
        if (joint[member].isInt())
        {
            joint[member] = joint[member].asInt() + base;
        }
    };
    Json::Value merged(Json::arrayValue);
    std::vector<uintptr_t> jointStamps;
    for (const bool gears : {false, true})
    {
        for (Json::ArrayIndex j = 0; j < worldJoints.size(); ++j)
        {
            if (isGear(worldJoints[j]) == gears)
            {
                merged.append(worldJoints[j]);
                jointStamps.push_back(after.joints.at(j));
            }
        }
        for (Json::Value& joint : movedJoints)
        {
            if (isGear(joint) != gears)
            {
                continue;
            }
            shiftIndex(joint, key::k_bodyA, bodyBase);
            shiftIndex(joint, key::k_bodyB, bodyBase);
            if (gears)
            {
                shiftIndex(joint, key::k_joint1, others);
                shiftIndex(joint, key::k_joint2, others);
            }
            merged.append(joint);
            jointStamps.push_back(m_nextStamp++);
        }
    }
    world[key::k_joint] = merged;
    after.joints = jointStamps;
    after.text = TextOf(world);
    if (!Restore(test, after))
    {
        m_undo.pop_back();
        return false;
    }
    const std::vector<b2Body*>& read = test->Names().ReadBodies();
    m_selection.clear();
    for (size_t i = size_t(bodyBase); i < read.size(); ++i)
    {
        if (read[i] != nullptr)
        {
            m_selection.push_back(read[i]);
        }
    }
    return true;
}

bool Inspector::HandleMoveTo(Test* test, const ShapeHandle& handle, const b2Vec2& to)
{
    Follow(test);
    m_problem.clear();
    if (test->ReadOnly() || !std::isfinite(to.x) || !std::isfinite(to.y))
    {
        return false;
    }
    const auto refuse = [this](const std::string& why)
    {
        m_problem = "Not changed: " + why;
        return false;
    };
    // The handle's objects must still be the world's: the test may have destroyed them.
    b2Body* body = handle.fixture != nullptr ? handle.fixture->GetBody() : nullptr;
    bool found = false;
    for (b2Body* b = test->World()->GetBodyList(); b != nullptr && !found; b = b->GetNext())
    {
        for (b2Fixture* f = b->GetFixtureList(); f != nullptr && !found; f = f->GetNext())
        {
            found = f == handle.fixture && b == body;
        }
    }
    for (b2Joint* j = test->World()->GetJointList(); j != nullptr && !found; j = j->GetNext())
    {
        found = j == handle.joint && handle.kind == ShapeHandle::e_anchor;
    }
    if (!found)
    {
        return false;
    }

    m_moving = false;
    EndEdit();
    WorldJsonSerializer writer(false);
    PrepareWriter(test, writer);
    Json::Value world = writer.WorldToValue(test->World());
    WorldSnapshot after = StampsOfWritten(test, writer);
    const void* edited = handle.fixture;
    int bodyPlace = -1;
    if (handle.kind == ShapeHandle::e_anchor)
    {
        const int place = writer.WrittenIndex(handle.joint);
        if (place < 0)
        {
            return refuse("the joint is not saved");
        }
        EditJoint(writer, world[key::k_joint][place], handle.joint, handle, to);
        edited = handle.joint;
    }
    else
    {
        bodyPlace = writer.WrittenIndex(body);
        if (bodyPlace < 0)
        {
            return refuse("the body is not saved");
        }
        Json::Value& fixture =
            world[key::k_body][bodyPlace][key::k_fixture][FixturePlace(handle.fixture)];
        const std::string why = EditFixture(writer, fixture, handle.fixture, handle, to);
        if (!why.empty())
        {
            return refuse(why);
        }
    }

    // The reader decides: it reads the edited world whole, and builds the polygon with every
    // point (Box2D would make the hull of points that are not convex, dropping some).
    WorldJsonSerializer check(false);
    std::string problem;
    check.m_keepOrder = true; // as Restore reads it
    const std::unique_ptr<b2World> read = ReadAlone(check, world, problem);
    if (read == nullptr || !problem.empty())
    {
        return refuse(problem.empty() ? std::string("the world does not read") : problem);
    }
    if (bodyPlace >= 0 && handle.fixture->GetType() == b2Shape::e_polygon)
    {
        const b2Body* readBody = check.ReadBodies().at(size_t(bodyPlace));
        const b2Fixture* readFixture =
            readBody != nullptr ? FixtureAt(readBody, FixturePlace(handle.fixture)) : nullptr;
        const int count = static_cast<const b2PolygonShape*>(handle.fixture->GetShape())->m_count;
        if (readFixture == nullptr || readFixture->GetType() != b2Shape::e_polygon ||
            static_cast<const b2PolygonShape*>(readFixture->GetShape())->m_count != count)
        {
            return refuse("the polygon would not stay convex with all its points");
        }
    }

    if (bodyPlace >= 0 && body->GetType() == b2_dynamicBody && !MassFromMassData(body))
    {
        // The mass follows the new shape, as it follows a density: from the fixtures, as Box2D
        // computes it, written as the writer writes mass data. The reader checks it again.
        b2Body* readBody = check.ReadBodies().at(size_t(bodyPlace));
        readBody->ResetMassData();
        b2MassData mass;
        readBody->GetMassData(&mass);
        Json::Value& written = world[key::k_body][bodyPlace];
        writer.PutFloat(key::k_massDataMass, mass.mass, written);
        SetVector(writer, key::k_massDataCenter, mass.center, written);
        writer.PutFloat(key::k_massDataI, mass.I, written);
        WorldJsonSerializer again(false);
        if (ReadAlone(again, world, problem) == nullptr || !problem.empty())
        {
            return refuse(problem.empty() ? std::string("the world does not read") : problem);
        }
    }

    BeginEdit(test, edited, &k_handleKey);
    EndEdit();
    after.text = TextOf(world);
    if (!Restore(test, after))
    {
        m_undo.pop_back();
        return false;
    }
    return true;
}
