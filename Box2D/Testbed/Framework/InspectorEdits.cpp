// The inspector's editing actions: delete, duplicate, copy and paste of the selection.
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
#include <memory>
#include <sstream>

namespace key = worldjson::key;
using worldjson::k_maxLength;

namespace
{

const char k_deleteKey = 0;
const char k_insertKey = 0;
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

std::vector<b2Body*> Inspector::Selection() const
{
    return m_selected != nullptr ? std::vector<b2Body*>{m_selected} : std::vector<b2Body*>{};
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
    m_selected = nullptr;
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
        return refuse(problem.empty() ? std::string("the fragment does not read") : problem);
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
                object.removeMember(member); // a zero vector is written as 0
                writer.PutVector(member, moved, object);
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
    m_selected = size_t(bodyBase) < read.size() ? read[size_t(bodyBase)] : nullptr;
    return true;
}
