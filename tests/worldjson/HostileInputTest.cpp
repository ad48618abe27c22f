// Documents that Box2D would abort on, or that jsoncpp would throw on, if the reader passed them
// through. Each one must give a world, exactly its message lines, and everything else built.

#include "HostileDocuments.h"
#include "ReaderSupport.h"
#include "WorldJsonSerializer.h"

#include <gtest/gtest.h>

using reader_support::Built;
using reader_support::FixtureCount;
using reader_support::Read;
using reader_support::ReadText;

namespace
{

using hostile::Document;
using hostile::HostileCase;
using hostile::k_cases;

// Whatever its entry holds, each document must still give three body places, two joint places and
// the named good objects, so a bad entry can neither shift nor take down its neighbours.
TEST(HostileInput, EachEntryGivesItsMessagesAndTheRestIsBuilt)
{
    for (const HostileCase& c : k_cases)
    {
        SCOPED_TRACE(c.title);
        WorldJsonSerializer serializer(false);
        Read read;
        // The assignment sits inside the macro so that a throw is caught here and reported under
        // the case's title. A failed ASSERT ends the whole test, leaving later cases unrun.
        ASSERT_NO_THROW(read = ReadText(serializer, Document(c)));
        ASSERT_NE(read.world, nullptr);
        EXPECT_EQ(read.output, c.output);
        // A skipped body keeps its place in the list, so this stays 3 even where fewer are built,
        // and joints that name bodies by index still reach the right ones.
        ASSERT_EQ(serializer.ReadBodies().size(), 3u) << "indices stay aligned";
        EXPECT_EQ(Built(serializer.ReadBodies()), c.bodies);
        ASSERT_NE(serializer.FindBody("a"), nullptr);
        EXPECT_NE(serializer.FindBody("b"), nullptr);
        EXPECT_NE(serializer.FindFixture("goodFixture"), nullptr);
        EXPECT_EQ(FixtureCount(serializer.FindBody("a")), c.fixtures);
        ASSERT_EQ(serializer.ReadJoints().size(), 2u);
        EXPECT_EQ(Built(serializer.ReadJoints()), c.joints);
        EXPECT_NE(serializer.FindJoint("goodJoint"), nullptr);
        // Comes last because an abort inside Box2D would end the program before the checks above
        // could report.
        read.world->Step(1.0f / 60.0f, 8, 3);
    }
}

TEST(HostileInput, GearsThatBox2DCannotStepAreSkipped)
{
    WorldJsonSerializer serializer(false);
    // Joints 0 to 4 are plain, and gears 5 to 8 each break one rule. Gear 5 uses joint 0, whose
    // body B is the static body 1; gear 6 uses a weld; gear 7 uses joint 2, attached to the
    // inactive body 3; gear 8 has a ratio with the bits of an infinite float. Gear 9 repeats gear
    // 8 with a ratio of 2 and must be built.
    const Read read = ReadText(serializer, R"({"autoClearForces": true,
        "body": [{"type": 2}, {}, {"type": 2}, {"type": 2, "active": false}, {"type": 2}],
        "joint": [
        {"type": "revolute", "bodyA": 0, "bodyB": 1},
        {"type": "weld", "bodyA": 0, "bodyB": 2},
        {"type": "revolute", "bodyA": 3, "bodyB": 2},
        {"type": "revolute", "bodyA": 1, "bodyB": 0},
        {"type": "prismatic", "bodyA": 1, "bodyB": 4},
        {"type": "gear", "bodyA": 1, "bodyB": 2, "joint1": 0, "joint2": 0},
        {"type": "gear", "bodyA": 0, "bodyB": 2, "joint1": 1, "joint2": 1},
        {"type": "gear", "bodyA": 0, "bodyB": 2, "joint1": 3, "joint2": 2},
        {"type": "gear", "bodyA": 0, "bodyB": 4, "joint1": 3, "joint2": 4, "ratio": "7F800000"},
        {"type": "gear", "bodyA": 0, "bodyB": 4, "joint1": 3, "joint2": 4, "ratio": 2}]})");
    EXPECT_EQ(read.output,
              "joint 5: \"joint1\" names a joint whose body B is not dynamic, joint skipped\n"
              "joint 6: \"joint1\" names a joint that is not revolute or prismatic, joint "
              "skipped\n"
              "joint 7: \"joint2\" names a joint with a body that is not active, joint skipped\n"
              "joint 8: \"ratio\" is not finite, joint skipped\n");
    // The five plain joints and gear 9; the four skipped gears are not counted.
    EXPECT_EQ(Built(serializer.ReadJoints()), 6);
    for (int i = 0; i < 60; ++i)
    {
        read.world->Step(1.0f / 60.0f, 8, 3);
    }
}

TEST(HostileInput, GravityBeyondTheLimitsReadsAsZero)
{
    WorldJsonSerializer serializer(false);
    // -1e30 is finite as a float, so it is the range that rejects it. Setting "autoClearForces"
    // keeps the notes about that setting out of the output, which is compared whole.
    const Read read = ReadText(serializer, R"({"autoClearForces": true,
        "gravity": {"x": 0, "y": -1e30}})");
    ASSERT_NE(read.world, nullptr);
    EXPECT_EQ(read.world->GetGravity(), b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(read.output, "world: \"gravity\" -1e+30 is outside -10000 to 10000, read as 0\n");
}

TEST(HostileInput, MembersOfTheWorldWithTheWrongKindReadAsMissing)
{
    WorldJsonSerializer serializer(false);
    // A lone joint object is not taken as a list of one. Each bad member gets its own line, and
    // reading goes on to the next.
    const Read read = ReadText(serializer, R"({"autoClearForces": true, "gravity": true,
        "warmStarting": "on", "body": 5, "joint": {"type": "weld"}})");
    ASSERT_NE(read.world, nullptr);
    EXPECT_EQ(read.world->GetGravity(), b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(read.output, "world: \"gravity\" is not a vector, read as missing\n"
                           "world: \"warmStarting\" is not a bool, read as missing\n"
                           "world: \"body\" is not an array, read as missing\n"
                           "world: \"joint\" is not an array, read as missing\n");
}

TEST(HostileInput, ATopLevelValueThatIsNotAnObjectReadsAsAnEmptyDocument)
{
    // The first text wraps an object in an array, which is not unwrapped. The two notes in the
    // expected output appear because an empty document does not set "autoClearForces".
    for (const char* text : {"[{\"body\": []}]", "42", "\"world\"", "null", "true"})
    {
        SCOPED_TRACE(text);
        WorldJsonSerializer serializer(false);
        const Read read = ReadText(serializer, text);
        ASSERT_NE(read.world, nullptr);
        EXPECT_EQ(read.world->GetBodyCount(), 0);
        EXPECT_EQ(read.output, "world: the document is not a JSON object, read as an empty one\n"
                               "Note: world is not set to auto clear forces.\n"
                               "Recreated behaviour may differ from original.\n");
    }
}

} // namespace
