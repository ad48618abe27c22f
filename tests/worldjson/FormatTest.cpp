// The format's lists of keys and defaults against what the writer writes and the reader reads.

#include "SampleWorld.h"
#include "WorldJsonFormat.h"
#include "WorldJsonSerializer.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

using worldjson::ObjectKind;
namespace key = worldjson::key;

/// The object kind of a fixture's shape member `name`.
ObjectKind ShapeKind(const std::string& name)
{
    const struct
    {
        const char* key;
        ObjectKind kind;
    } shapes[] = {{key::k_circle, ObjectKind::e_circle},
                  {key::k_edge, ObjectKind::e_edge},
                  {key::k_loop, ObjectKind::e_loop},
                  {key::k_chain, ObjectKind::e_chain},
                  {key::k_polygon, ObjectKind::e_polygon}};
    for (const auto& shape : shapes)
    {
        if (name == shape.key)
        {
            return shape.kind;
        }
    }
    // An unlisted name is recorded as a failure but still yields a kind, so the caller goes on
    // through the rest of the document. The shape is then checked as a circle, and later failures
    // under the same path may only follow from this one.
    ADD_FAILURE() << "no shape kind " << name;
    return ObjectKind::e_circle;
}

/// Every key of the objects in `value`, nested ones too.
void AllKeys(const Json::Value& value, std::set<std::string>& keys)
{
    // Descends through objects and arrays alike; a number, string, bool or null ends the
    // recursion. Names from every object land in one set, so the result tells which names occur,
    // not where.
    if (value.isObject())
    {
        for (const std::string& name : value.getMemberNames())
        {
            keys.insert(name);
            AllKeys(value[name], keys);
        }
    }
    else if (value.isArray())
    {
        for (const Json::Value& element : value)
        {
            AllKeys(element, keys);
        }
    }
}

/// Whether the writer writes member `key` of every object of `kind` (of joint type `type`).
bool AlwaysWritten(ObjectKind kind, b2JointType type, const char* key)
{
    for (const worldjson::MemberRow& row : worldjson::k_members)
    {
        // The object kind has to match as well as the name, because one name can belong to several
        // kinds: "type" is a member of bodies and of joints. The first matching row decides, and a
        // key without a row counts as not always written.
        if (row.Of(kind, type) && std::string(row.key) == key)
        {
            return row.written == worldjson::Written::e_always;
        }
    }
    return false;
}

/// Checks that every member of `object` (and of the objects in it) is a key of its kind (a
/// joint's: of its `type`) and that it has every member its kind always has, then adds each key
/// of its kind that it lacks, as null.
void CheckAndComplete(Json::Value& object, ObjectKind kind, const std::string& path,
                      b2JointType type = e_unknownJoint)
{
    const bool joint = kind == ObjectKind::e_joint;
    // getMemberNames returns a copy of the names, and this object gains its missing keys only
    // after the loop, so the nulls added below are never checked or descended into.
    for (const std::string& name : object.getMemberNames())
    {
        // EXPECT rather than ASSERT, so one run reports every stray name, each with its path, such
        // as "world.body0.fixture1.name".
        EXPECT_TRUE(joint ? worldjson::IsKeyOf(type, name.data(), name.size())
                          : worldjson::IsKeyOf(kind, name.data(), name.size()))
            << path << "." << name;
        Json::Value& member = object[name];
        // Only arrays under these three names hold objects of the format. Other arrays, such as
        // the x and y lists of a shape's vertices, hold plain numbers and are passed over.
        const bool entries = name == key::k_body || name == key::k_fixture || name == key::k_joint;
        if (member.isArray() && entries)
        {
            const ObjectKind elements = name == key::k_body      ? ObjectKind::e_body
                                        : name == key::k_fixture ? ObjectKind::e_fixture
                                                                 : ObjectKind::e_joint;
            for (Json::ArrayIndex i = 0; i < member.size(); ++i)
            {
                Json::Value& element = member[i];
                b2JointType elementType = e_unknownJoint;
                if (elements == ObjectKind::e_joint)
                {
                    elementType = worldjson::JointTypeOfKind(element[key::k_type].asCString());
                    // The type selects the joint's key list, so it must be known before
                    // descending. ASSERT returns from this call only: the remaining elements and
                    // the completion of this object are skipped, while the callers carry on.
                    ASSERT_NE(elementType, e_unknownJoint) << element[key::k_type];
                }
                CheckAndComplete(element, elements, path + "." + name + std::to_string(i),
                                 elementType);
            }
        }
        else if (member.isObject())
        {
            // An object inside a fixture is its shape. Anywhere else it is a vector, and
            // "vertices" counts as one too, since its members are x and y, though each is a list.
            const bool shape = kind == ObjectKind::e_fixture;
            CheckAndComplete(member, shape ? ShapeKind(name) : ObjectKind::e_vector,
                             path + "." + name);
        }
    }
    for (const char* listed : joint ? worldjson::KeysOf(type) : worldjson::KeysOf(kind))
    {
        if (!object.isMember(listed))
        {
            // A missing key is a failure only if its row says it is always written. Either way it
            // is then added as null, so the reader meets every key name of this object.
            EXPECT_FALSE(AlwaysWritten(kind, type, listed)) << path << "." << listed;
            object[listed] = Json::Value();
        }
    }
}

/// Gives `world` each setting of Box2D 2.4 that the writer writes only where it is set: a
/// restitution threshold, wheel limits, distance and rope length limits, a weld spring, and a
/// motor joint.
void AddBox2D24Settings(b2World* world)
{
    b2Body* first = world->GetBodyList();
    // Needs a first body that has a fixture. Box2D puts new bodies and fixtures at the head of
    // their lists, so with the caller's edge just added, this is the edge's fixture. The value
    // must differ from Box2D's default of 1 to count as set.
    first->GetFixtureList()->SetRestitutionThreshold(3.0f);
    for (b2Joint* joint = world->GetJointList(); joint != nullptr; joint = joint->GetNext())
    {
        if (joint->GetType() == e_wheelJoint)
        {
            static_cast<b2WheelJoint*>(joint)->EnableLimit(true);
            static_cast<b2WheelJoint*>(joint)->SetLimits(-1.0f, 1.0f);
        }
        else if (joint->GetType() == e_distanceJoint)
        {
            b2DistanceJoint* distance = static_cast<b2DistanceJoint*>(joint);
            // Both limits scale with the rest length, which keeps the minimum below the maximum
            // for any positive length: a length of 2 gives 1 and 4.
            distance->SetMinLength(0.5f * distance->GetLength());
            distance->SetMaxLength(2.0f * distance->GetLength());
        }
        else if (joint->GetType() == e_weldJoint)
        {
            static_cast<b2WeldJoint*>(joint)->SetStiffness(10.0f);
            static_cast<b2WeldJoint*>(joint)->SetDamping(1.0f);
        }
    }
    b2MotorJointDef motor;
    // Initialize reads the positions of both bodies to derive the offsets, so the world must hold
    // at least two bodies.
    motor.Initialize(first, first->GetNext());
    world->CreateJoint(&motor);
}

// Works in two halves for each float mode. The written document's key names are first compared
// with the table's writable ones; then the document is completed with every key its objects may
// have and read back, and no key may be reported as unknown.
TEST(FormatKeys, WrittenMembersAreTheKeysOfTheirKindAndTheReaderKnowsEveryKey)
{
    for (const bool numeric : {true, false})
    {
        WorldJsonSerializer serializer(numeric);
        std::unique_ptr<b2World> world(sample_world::Make(serializer));
        // With a one-sided edge, the sample holds every member the writer writes.
        b2EdgeShape edge;
        // The edge runs from (0, 0) to (1, 0); the outer points (-1, 0) and (2, 0) are the
        // neighbours that make it one-sided. CreateFixture clones the shape, so the local may go
        // out of scope.
        edge.SetOneSided(b2Vec2(-1.0f, 0.0f), b2Vec2(0.0f, 0.0f), b2Vec2(1.0f, 0.0f),
                         b2Vec2(2.0f, 0.0f));
        world->GetBodyList()->CreateFixture(&edge, 0.0f);
        // And with the settings of Box2D 2.4 that are written only where a world has them.
        AddBox2D24Settings(world.get());
        Json::Value document = serializer.WorldToValue(world.get());
        std::set<std::string> written;
        AllKeys(document, written);
        std::set<std::string> writable;
        for (const worldjson::MemberRow& row : worldjson::k_members)
        {
            if (row.written != worldjson::Written::e_never)
            {
                writable.insert(row.key);
            }
        }
        // Equality of the sets catches both a written name the table lacks and a writable name the
        // sample never produces. It ignores which object a name came from; CheckAndComplete tests
        // that.
        EXPECT_EQ(written, writable) << "the sample world (SampleWorld.h) sets every member";
        // The one kind the writer never writes: a closed chain read as a loop.
        Json::Value loop;
        // The first point is not repeated at the end, as a loop closes itself.
        const b2Vec2 points[] = {b2Vec2(0.0f, 0.0f), b2Vec2(1.0f, 0.0f), b2Vec2(1.0f, 1.0f)};
        for (const b2Vec2 point : points)
        {
            // Vertices are stored as two parallel lists, here x as [0, 1, 1] and y as [0, 0, 1].
            // jsoncpp turns the null values into objects and arrays on first use.
            loop[key::k_vertices][key::k_x].append(point.x);
            loop[key::k_vertices][key::k_y].append(point.y);
        }
        Json::Value fixture;
        fixture[key::k_loop] = loop;
        // Must come after the comparison of the sets, where the loop's key would count as written
        // although the table says it never is.
        document[key::k_body][0][key::k_fixture].append(fixture);

        CheckAndComplete(document, ObjectKind::e_world, "world");

        std::vector<std::string> unknown;
        WorldJsonSerializer reader(numeric);
        reader.SetMessageHandler(
            [&unknown](const WorldJsonMessage& message)
            {
                // Other messages are ignored: the null members and the added loop may draw some,
                // and only unknown keys matter here.
                if (message.text.find("not part of the format") != std::string::npos)
                {
                    unknown.push_back(message.text);
                }
            });
        std::unique_ptr<b2World> read(reader.ValueToWorld(document));
        ASSERT_NE(read, nullptr);
        // Comparing with an empty list, instead of testing for emptiness, prints the offending
        // messages on failure.
        EXPECT_EQ(unknown, std::vector<std::string>());
    }
}

TEST(FormatKeys, EveryJointKindHasAKeyList)
{
    for (const char* name : worldjson::k_jointKindNames)
    {
        // Going from name to type and back catches two names that share a type, since the second
        // would come back as the first.
        const b2JointType type = worldjson::JointTypeOfKind(name);
        ASSERT_NE(type, e_unknownJoint) << name;
        EXPECT_STREQ(worldjson::JointKindName(type), name);
        const worldjson::KeyList keys = worldjson::KeysOf(type);
        // The length is passed beside the name, so 5 has to match the letters of "bodyA".
        EXPECT_TRUE(worldjson::IsKeyOf(type, "bodyA", 5)) << name;
        EXPECT_GT(keys.count, 5u) << name;
    }
    EXPECT_STREQ(worldjson::JointKindName(e_motorJoint), "motor");
    EXPECT_EQ(worldjson::JointKindName(e_unknownJoint), nullptr);
}

TEST(FormatDefaults, MembersLeftOutHoldTheFormatsDefaults)
{
    using worldjson::ValueKind;
    const struct
    {
        const char* key;
        ValueKind kind;
        // One double stands for every kind: 0 or 1 for a bool, 0 for both parts of a vector. For
        // "filter-maskBits", 65535 sets all sixteen bits.
        double value;
    } cases[] = {
        {"name", ValueKind::e_string, 0},
        {"gravityScale", ValueKind::e_float, 1},
        {"linearDamping", ValueKind::e_float, 0},
        {"allowSleep", ValueKind::e_bool, 1},
        {"active", ValueKind::e_bool, 1},
        {"awake", ValueKind::e_bool, 0},
        {"massData-center", ValueKind::e_vector, 0},
        {"friction", ValueKind::e_float, 0},
        {"filter-categoryBits", ValueKind::e_int, 1},
        {"filter-maskBits", ValueKind::e_int, 65535},
        {"filter-groupIndex", ValueKind::e_int, 0},
        {"collideConnected", ValueKind::e_bool, 0},
        {"hasPrevVertex", ValueKind::e_bool, 0},
    };
    for (const auto& c : cases)
    {
        // The lookup takes the key alone, without an object kind, so a key has a single default
        // wherever it occurs.
        const worldjson::OmittedMember* member = worldjson::FindOmittedMember(c.key);
        ASSERT_NE(member, nullptr) << c.key;
        EXPECT_EQ(member->kind, c.kind) << c.key;
        EXPECT_EQ(member->value, c.value) << c.key;
    }
    // Always written.
    for (const char* always : {"type", "position", "angle", "gravity", "vertices", "refAngle"})
    {
        EXPECT_EQ(worldjson::FindOmittedMember(always), nullptr) << always;
    }
}

TEST(FormatLimits, ProblemTexts)
{
    const struct
    {
        float value;
        float low;
        float high;
        // The smallest size allowed for a value other than 0. Zero itself passes, as the row with
        // 0 and 0.5 shows, and a least of 0 sets no such limit.
        float least;
        const char* text;
    } cases[] = {
        {1.0f, 0.0f, 2.0f, 0.0f, ""},
        {INFINITY, 0.0f, 2.0f, 0.0f, "\"m\" is not finite"},
        {NAN, -2.0f, 2.0f, 0.0f, "\"m\" is not finite"},
        {-1.0f, 0.0f, 2.0f, 0.0f, "\"m\" is negative"},
        {3.0f, -2.0f, 2.0f, 0.0f, "\"m\" 3 is outside -2 to 2"},
        {0.0f, -2.0f, 2.0f, 0.5f, ""},
        {0.25f, -2.0f, 2.0f, 0.5f, "\"m\" 0.25 is below 0.5"},
        {-0.25f, -2.0f, 2.0f, 0.5f, "\"m\" -0.25 is below 0.5 in size"},
        {2048.5f, -2048.0f, 2048.0f, 0.0f, "\"m\" 2048.5 is outside -2048 to 2048"},
        // As many digits as tell the value from the limit it passed.
        {2048.0002f, -2048.0f, 2048.0f, 0.0f, "\"m\" 2048.0002 is outside -2048 to 2048"},
        {1e-9f, 0.0f, 2.0f, 1.0000001e-9f, "\"m\" 1e-09 is below 1.0000001e-09"},
    };
    for (const auto& c : cases)
    {
        // An empty text means no problem. Six digits would print 2048.0002 as 2048, the same as
        // its limit, which is why the texts carry more digits where needed.
        EXPECT_EQ(worldjson::LimitProblem("m", c.value, c.low, c.high, c.least), c.text);
    }
}

} // namespace
