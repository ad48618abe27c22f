/*
 * Checks the names a WorldJsonSerializer keeps for bodies, fixtures and joints: giving, replacing
 * and forgetting them, searching by them, and carrying them into and out of documents. Most tests
 * share a small world whose object pointers are sorted, so that an index in a vector is a rank by
 * address and search results can be compared with address order. The last test builds its worlds
 * from two documents instead, with one serializer, to see whether names outlive the world they
 * were read for.
 */
#include "WorldJsonSerializer.h"
#include "WriterSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

/// A world with four bodies (sorted by address), each with one fixture, and two joints.
class NameRegistry : public ::testing::Test
{
protected:
    NameRegistry() : world(b2Vec2(0.0f, -10.0f)), serializer(true)
    {
        b2CircleShape circle;
        circle.m_radius = 0.5f;
        for (int i = 0; i < 4; ++i)
        {
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.position.Set(float(i), 0.0f);
            bodies.push_back(world.CreateBody(&def));
            fixtures.push_back(bodies.back()->CreateFixture(&circle, 1.0f));
        }
        // Bodies and fixtures are sorted apart from each other, so fixtures[0] need not sit on
        // bodies[0]. A test that needs a fixture's body has to ask the fixture or search the
        // document.
        std::sort(bodies.begin(), bodies.end());
        std::sort(fixtures.begin(), fixtures.end());
        for (int i = 0; i < 2; ++i)
        {
            b2WeldJointDef def;
            // Joins bodies 0 and 2, then 1 and 3, so the four bodies are enough for two joints
            // without sharing one.
            def.Initialize(bodies[i], bodies[i + 2], bodies[i]->GetPosition());
            joints.push_back(world.CreateJoint(&def));
        }
        std::sort(joints.begin(), joints.end());
    }

    b2World world;
    WorldJsonSerializer serializer;
    // The world owns the objects in these three vectors; the pointers are borrowed, and ascending
    // by address once the constructor is done.
    std::vector<b2Body*> bodies;
    std::vector<b2Fixture*> fixtures;
    std::vector<b2Joint*> joints;
};

TEST_F(NameRegistry, NameOfAnUnnamedObjectIsEmptyAndAddsNoEntry)
{
    EXPECT_EQ(serializer.NameOf(bodies[0]), "");
    EXPECT_EQ(serializer.NameOf(fixtures[0]), "");
    EXPECT_EQ(serializer.NameOf(joints[0]), "");
    // Counted after the three lookups above, because a lookup that inserted a blank entry for an
    // unknown object would still return the right text and show up only here.
    EXPECT_EQ(serializer.BodyNameCount(), 0u);
    EXPECT_EQ(serializer.FixtureNameCount(), 0u);
    EXPECT_EQ(serializer.JointNameCount(), 0u);
}

TEST_F(NameRegistry, AssigningAgainReplacesTheName)
{
    serializer.AssignName(bodies[1], "first");
    serializer.AssignName(bodies[1], "second");
    EXPECT_EQ(serializer.NameOf(bodies[1]), "second");
    EXPECT_EQ(serializer.BodyNameCount(), 1u);
    // The search by name must follow the replacement too: the old name may not lead to the body
    // any more.
    EXPECT_EQ(serializer.FindBody("first"), nullptr);
    EXPECT_EQ(serializer.FindBody("second"), bodies[1]);
}

TEST_F(NameRegistry, TheEmptyStringIsAName)
{
    serializer.AssignName(fixtures[2], "");
    // NameOf gives an empty text for an unnamed object as well, so the count and the search are
    // what show that an entry exists.
    EXPECT_EQ(serializer.FixtureNameCount(), 1u);
    EXPECT_EQ(serializer.FindFixture(""), fixtures[2]);
}

TEST_F(NameRegistry, ForgettingANameLeavesNoEntryAndTouchesNoOther)
{
    serializer.AssignName(bodies[0], "");
    serializer.AssignName(bodies[1], "kept");
    serializer.AssignName(fixtures[0], "f");
    serializer.AssignName(joints[0], "j");
    serializer.ForgetName(bodies[0]);
    serializer.ForgetName(fixtures[0]);
    serializer.ForgetName(joints[0]);
    serializer.ForgetName(joints[1]); // had none
    // NameEntry returns a pointer, null when there is no entry, which tells a forgotten name from
    // an empty one.
    EXPECT_EQ(serializer.NameEntry(bodies[0]), nullptr);
    EXPECT_EQ(serializer.NameEntry(fixtures[0]), nullptr);
    EXPECT_EQ(serializer.NameEntry(joints[0]), nullptr);
    ASSERT_NE(serializer.NameEntry(bodies[1]), nullptr);
    EXPECT_EQ(*serializer.NameEntry(bodies[1]), "kept");
    // Bodies 2 and 3 were never named. A search must go through entries, not compare NameOf
    // results, or it would return one of them here.
    EXPECT_EQ(serializer.FindBody(""), nullptr);
}

TEST_F(NameRegistry, SharedNamesAreFoundLowestAddressFirst)
{
    // Named in descending address order, so that insertion order cannot pass for address order.
    serializer.AssignName(bodies[3], "wheel");
    // A different name between the two wheels in address order: the search has to pass over it and
    // go on to bodies[3].
    serializer.AssignName(bodies[2], "car");
    serializer.AssignName(bodies[1], "wheel");
    EXPECT_EQ(serializer.FindBody("wheel"), bodies[1]);

    std::vector<b2Body*> found;
    EXPECT_EQ(serializer.FindBodies("wheel", found), 2);
    EXPECT_EQ(found, (std::vector<b2Body*>{bodies[1], bodies[3]}));
}

TEST_F(NameRegistry, FindAllAppendsAndCountsWhatWasThere)
{
    serializer.AssignName(bodies[2], "wheel");
    serializer.AssignName(bodies[0], "wheel");
    // The vector starts with a repeated body and out of order. It must not be cleared, sorted or
    // rid of duplicates, and the result is its size after the call: 3 there before plus 2 found
    // makes 5.
    std::vector<b2Body*> found = {bodies[3], bodies[3], bodies[1]};
    EXPECT_EQ(serializer.FindBodies("wheel", found), 5);
    EXPECT_EQ(found, (std::vector<b2Body*>{bodies[3], bodies[3], bodies[1], bodies[0], bodies[2]}));

    std::vector<b2Body*> none = {bodies[1]};
    // Nothing matches, yet the result is 1, the element already there. A caller who wants the
    // number of matches must subtract the old size or pass an empty vector.
    EXPECT_EQ(serializer.FindBodies("nothing", none), 1);
}

TEST_F(NameRegistry, FixturesAndJointsAreFoundLikeBodies)
{
    serializer.AssignName(fixtures[3], "tyre");
    serializer.AssignName(fixtures[0], "tyre");
    serializer.AssignName(joints[1], "axle");
    serializer.AssignName(joints[0], "axle");
    EXPECT_EQ(serializer.FindFixture("tyre"), fixtures[0]);
    EXPECT_EQ(serializer.FindJoint("axle"), joints[0]);

    std::vector<b2Fixture*> foundFixtures;
    EXPECT_EQ(serializer.FindFixtures("tyre", foundFixtures), 2);
    EXPECT_EQ(foundFixtures, (std::vector<b2Fixture*>{fixtures[0], fixtures[3]}));
    // joints[1] is in the vector already and matches as well, so it appears twice: 1 before plus 2
    // found is 3.
    std::vector<b2Joint*> foundJoints = {joints[1]};
    EXPECT_EQ(serializer.FindJoints("axle", foundJoints), 3);
    EXPECT_EQ(foundJoints, (std::vector<b2Joint*>{joints[1], joints[0], joints[1]}));
}

TEST_F(NameRegistry, SearchIsExactAndCaseSensitive)
{
    serializer.AssignName(joints[0], "Hinge");
    serializer.AssignName(bodies[0], "Hinge");
    // Other case, a trailing space, a mere prefix and the empty string: near misses that a
    // trimming, folding or prefix search would accept.
    const char* const misses[] = {"hinge", "HINGE", "Hinge ", "Hing", ""};
    for (const char* miss : misses)
    {
        EXPECT_EQ(serializer.FindJoint(miss), nullptr) << miss;
        std::vector<b2Joint*> found;
        EXPECT_EQ(serializer.FindJoints(miss, found), 0) << miss;
    }
    EXPECT_EQ(serializer.FindJoint("Hinge"), joints[0]);
    // Each kind has its own names: a body's name does not name a fixture.
    EXPECT_EQ(serializer.FindFixture("Hinge"), nullptr);
}

TEST_F(NameRegistry, WritingUsesAndKeepsTheNames)
{
    serializer.AssignName(bodies[0], "ground");
    serializer.AssignName(fixtures[1], "tyre");
    serializer.AssignName(joints[0], "weld");
    const Json::Value document = serializer.WorldToValue(&world);
    writer_support::ExpectDirectTextsMatchTree(serializer, &world);

    int namedBodies = 0;
    int namedFixtures = 0;
    for (const Json::Value& body : document["body"])
    {
        // isMember gives a bool, added as 0 or 1. An unnamed body must have no "name" member at
        // all, since an empty one would be counted too.
        namedBodies += body.isMember("name");
        for (const Json::Value& fixture : body["fixture"])
        {
            namedFixtures += fixture.isMember("name");
            if (fixture.isMember("name"))
            {
                EXPECT_EQ(fixture["name"].asString(), "tyre");
            }
        }
    }
    EXPECT_EQ(namedBodies, 1);
    EXPECT_EQ(namedFixtures, 1);
    // The place in the document need not be the address rank, so WrittenIndex translates the
    // object into its index there.
    EXPECT_EQ(document["body"][serializer.WrittenIndex(bodies[0])]["name"].asString(), "ground");
    EXPECT_EQ(document["joint"][serializer.WrittenIndex(joints[0])]["name"].asString(), "weld");
    EXPECT_FALSE(document["joint"][serializer.WrittenIndex(joints[1])].isMember("name"));

    // Writing looks up the unnamed bodies as well, and must leave no entries for them: the count
    // stays at 1.
    EXPECT_EQ(serializer.BodyNameCount(), 1u);
    EXPECT_EQ(serializer.FindBody("ground"), bodies[0]);
}

TEST(NameRegistryReads, ReadObjectsCarryOnlyTheNamesOfTheirDocument)
{
    WorldJsonSerializer serializer(true);
    serializer.SetMessageHandler([](const WorldJsonMessage&) {});
    const std::string named = R"({"body": [{"name": "a", "fixture": [{"name": "f",
        "circle": {"radius": 1}}]}, {"name": "b", "type": 2}], "joint": [{"type": "weld",
        "bodyA": 0, "bodyB": 1, "name": "j"}]})";
    const std::string unnamed = R"({"body": [{"fixture": [{"circle": {"radius": 1}}]},
        {"type": 2}], "joint": [{"type": "weld", "bodyA": 0, "bodyB": 1}]})";
    // Both documents parsed first: between the two reads only the worlds allocate, so the
    // second one gets the first one's addresses back.
    Json::Value namedTree;
    Json::Value unnamedTree;
    ASSERT_TRUE(writer_support::ParseText(named, namedTree));
    ASSERT_TRUE(writer_support::ParseText(unnamed, unnamedTree));
    std::set<const void*> oldAddresses;
    {
        // The inner scope destroys the first world before the second is read, which frees its
        // addresses for reuse. The set keeps them as plain pointer values to compare, never to
        // follow.
        std::unique_ptr<b2World> first(serializer.ValueToWorld(namedTree));
        ASSERT_NE(first, nullptr);
        oldAddresses = {serializer.ReadBodies()[0], serializer.ReadBodies()[1],
                        serializer.ReadBodies()[0]->GetFixtureList(), serializer.ReadJoints()[0]};
    }
    std::unique_ptr<b2World> second(serializer.ValueToWorld(unnamedTree));
    ASSERT_NE(second, nullptr);
    b2Body* body = serializer.ReadBodies()[0];
    const std::set<const void*> newAddresses = {body, serializer.ReadBodies()[1],
                                                body->GetFixtureList(), serializer.ReadJoints()[0]};
    // Had the name "a" stayed registered under its old address, a new body placed there would
    // answer to it.
    EXPECT_EQ(serializer.NameOf(body), "");
    EXPECT_EQ(serializer.NameOf(serializer.ReadBodies()[1]), "");
    EXPECT_EQ(serializer.NameOf(body->GetFixtureList()), "");
    EXPECT_EQ(serializer.NameOf(serializer.ReadJoints()[0]), "");
    std::vector<const void*> reused;
    // Both ranges must be sorted the same way for set_intersection, which the two std::set objects
    // provide.
    std::set_intersection(oldAddresses.begin(), oldAddresses.end(), newAddresses.begin(),
                          newAddresses.end(), std::back_inserter(reused));
    if (reused.empty())
    {
        // Without a shared address a leftover name could not have shown, so the checks above prove
        // nothing and the test reports a skip rather than a pass.
        GTEST_SKIP() << "the second world got none of the first world's addresses";
    }
}

} // namespace
