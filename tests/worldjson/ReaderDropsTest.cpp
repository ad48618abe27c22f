// Nothing the reader passes over goes unsaid: entries it drops, members and text it does not
// use, and the traps of the format, each reach the message handler with a kind of its own,
// naming where they are. Without a handler the standard output is what it always was.

#include "ReaderSupport.h"
#include "SampleWorld.h"
#include "WorldJsonSerializer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Said = std::pair<WorldJsonMessage::Kind, std::string>;

/// The world flags of a new Box2D world: a document that leaves them out is warned about.
const std::string k_flags =
    R"("allowSleep": true, "autoClearForces": true, "warmStarting": true, "continuousPhysics": true)";

/// A document of the world flags and `members`.
std::string Document(const std::string& members)
{
    // The separator goes in only when there are members, since a comma before the closing brace
    // would not be valid JSON. `Document("")` is therefore the smallest document that draws no
    // message about the flags, and text can be appended to it to test what follows a document.
    return "{" + k_flags + (members.empty() ? "" : ", " + members) + "}";
}

/// `count` static bodies without fixtures, as the members of a "body" array.
std::string StaticBodies(int count)
{
    // An index is valid from 0 to `count` - 1, so the number passed here decides which joint
    // references the reader must refuse.
    std::string bodies;
    for (int i = 0; i < count; ++i)
    {
        // Each separator precedes its element, and the first element has none, so no trailing
        // comma is left: a count of 2 gives `{"type": 0}, {"type": 0}`, and 0 gives an empty
        // string.
        bodies += std::string(i > 0 ? ", " : "") + R"({"type": 0})";
    }
    return bodies;
}

/// A document of four static bodies and the joint entry given.
std::string WithJoint(const std::string& joint)
{
    // The bodies take indices 0 to 3, so 4 is the first index out of range. `joint` is pasted
    // between the brackets as it is and may hold several entries separated by commas; messages
    // then call them joint 0, joint 1 and so on.
    return Document(R"("body": [)" + StaticBodies(4) + R"(], "joint": [)" + joint + "]");
}

/// A document of one static body with the fixture entry given.
std::string WithFixture(const std::string& fixture)
{
    // The text goes in unchanged between the brackets, so one call can pass several fixtures, or a
    // null among them. The body is static, which keeps the warnings about the mass of dynamic
    // bodies out of the expected messages.
    return Document(R"("body": [{"type": 0, "fixture": [)" + fixture + "]}]");
}

// What one reading produced: the messages and the world together, so that a test can check that a
// complaint did or did not change what was built.
struct Heard
{
    std::vector<Said> said; ///< every message but the notes, in order
    // Owns the world, which outlives the serializer that built it. Tests check it for null before
    // they use it.
    std::unique_ptr<b2World> world;
};

// Reads a document with a new serializer, so no state passes from one case to the next. The
// handler writes into the local `heard` by reference, which is sound because the serializer
// holding the handler ends with this function.
Heard Hear(const std::string& text)
{
    Heard heard;
    WorldJsonSerializer serializer(false);
    serializer.SetMessageHandler(
        [&](const WorldJsonMessage& m)
        {
            // Notes come with ordinary documents too, for instance because `k_flags` turns warm
            // starting on. Left in, they would have to be repeated in the expected list of nearly
            // every case.
            if (m.kind != WorldJsonMessage::e_note)
            {
                heard.said.emplace_back(m.kind, m.text);
            }
        });
    // The handler has to be set before this call, as the messages arrive while the text is being
    // read. The raw pointer returned is owned by `heard` from here on.
    heard.world.reset(serializer.StringToWorld(text));
    return heard;
}

// Short names for the kinds the tables use most, so that an expected message fits beside its
// document.
const WorldJsonMessage::Kind e_dropped = WorldJsonMessage::e_dropped;
const WorldJsonMessage::Kind e_unused = WorldJsonMessage::e_unused;
const WorldJsonMessage::Kind e_warning = WorldJsonMessage::e_warning;

// One document with everything the reader must say about it. The same rows serve two tests: one
// compares the messages a handler gets, the other the text printed without a handler.
struct DropCase
{
    const char* name;
    std::string document;
    // Compared as a whole, so the order counts. It is the order in which the reader reports, not
    // that of the text: in the filter case the category bits stand last in the document but are
    // reported first. Notes are not listed.
    std::vector<Said> said;
    // Tells an entry that was dropped from one that was read despite a complaint. The gear case
    // draws a message about `bodyA` and still builds all 3 joints, while an unknown type leaves 0.
    int joints; ///< joints built
};

// The table is built at the first call and then shared, so callers get a reference to constant
// rows and must not expect a fresh copy. A new row is picked up by both tests that loop over it.
const std::vector<DropCase>& DropCases()
{
    // Some expected values need working out. Filter numbers keep their low 16 bits: 70000 - 65536
    // = 4464, and -40000 + 65536 = 25536. After a null element only the non-null ones are counted,
    // so the body array with null at 1 and 4 loses 2 elements, not 3. Unused members whose value
    // is 0 pass in silence, as `massData-I` of the kinematic body and the frequency of the last
    // distance joint show. A dropped entry gets one message, and its misspelt members, such as
    // `fricton` in the first row, are not listed.
    static const std::vector<DropCase> s_cases = {
        {"body index past the bodies",
         WithJoint(R"({"type": "weld", "bodyA": 0, "bodyB": 4, "fricton": 1})"),
         {{e_dropped, "joint 0: bodyB 4 is not a body index (4 bodies), joint skipped"}},
         0},
        {"negative body index",
         WithJoint(R"({"type": "weld", "bodyA": -1, "bodyB": 1})"),
         {{e_dropped, "joint 0: bodyA -1 is not a body index (4 bodies), joint skipped"}},
         0},
        {"body index of one body",
         Document(R"("body": [{"type": 0}], "joint": [{"type": "weld", "bodyB": 1}])"),
         {{e_dropped, "joint 0: bodyB 1 is not a body index (1 body), joint skipped"}},
         0},
        {"body index with a fraction, read as its integer part",
         WithJoint(R"({"type": "weld", "bodyA": 3.5, "bodyB": 1})"),
         {{e_unused, "joint 0: \"bodyA\" 3.5 is not an integer, read as 3"}},
         1},
        {"unknown joint type",
         WithJoint(R"({"type": "hinge", "bodyA": 0, "bodyB": 1})"),
         {{e_dropped,
           "joint 0: \"type\" \"hinge\" is not a joint type of the format, joint skipped"}},
         0},
        {"joint without a type (the writer's motor joints)",
         WithJoint(R"({"bodyB": 1})"),
         {{e_dropped, "joint 0: no \"type\", joint skipped"}},
         0},
        {"fixture without a shape",
         WithFixture(R"({"friction": 0.5, "name": "lost"})"),
         {{e_dropped, "body 0 fixture 0: no shape (\"circle\", \"edge\", \"loop\", \"chain\" or "
                      "\"polygon\"), fixture skipped"}},
         0},
        {"misspelt fixture member",
         WithFixture(R"({"fricton": 0.5, "circle": {"radius": 1}})"),
         {{e_unused, "body 0 fixture 0: member \"fricton\" is not part of the format"}},
         0},
        {"misspelt member at the top",
         Document(R"("bodies": [{"type": 2}], "body": [{"type": 0}])"),
         {{e_unused, "world: member \"bodies\" is not part of the format"}},
         0},
        {"members of nested objects, named by their path",
         Document(R"("body": [{"position": {"x": 1, "y": 2, "z": 3}, "fixture": [
             {"circle": {"radius": 1, "centre": {"x": 1, "y": 0}}}]}])"),
         {{e_unused, "body 0: member \"position.z\" is not part of the format"},
          {e_unused, "body 0 fixture 0: member \"circle.centre\" is not part of the format"}},
         0},
        {"a second shape",
         WithFixture(R"({"circle": {"radius": 1}, "polygon": {"vertices": 0}})"),
         {{e_unused, "body 0 fixture 0: member \"polygon\" is not used, the shape is read from "
                     "\"circle\""}},
         0},
        {"ghost vertices without their flags",
         WithFixture(R"({"edge": {"vertex1": {"x": -1, "y": 0}, "vertex2": {"x": 1, "y": 0},
             "vertex0": {"x": -2, "y": 0}, "hasVertex3": false, "vertex3": {"x": 2, "y": 0}}},
             {"chain": {"vertices": {"x": [0, 1], "y": [0, 0]}, "nextVertex": {"x": 2, "y": 1}}})"),
         {{e_unused, "body 0 fixture 0: member \"edge.vertex0\" is not used, \"edge.hasVertex0\" "
                     "is not true"},
          {e_unused, "body 0 fixture 0: member \"edge.vertex3\" is not used, \"edge.hasVertex3\" "
                     "is not true"},
          {e_unused, "body 0 fixture 1: member \"chain.nextVertex\" is not used, "
                     "\"chain.hasNextVertex\" is not true"}},
         0},
        {"one-sided edge without both ghost vertices",
         WithFixture(R"({"edge": {"vertex1": {"x": -1, "y": 0}, "vertex2": {"x": 1, "y": 0},
             "oneSided": true, "hasVertex0": true, "vertex0": {"x": -2, "y": 0}}})"),
         {{e_unused, "body 0 fixture 0: member \"edge.oneSided\" is not used, \"edge.hasVertex0\" "
                     "and \"edge.hasVertex3\" are not both true"}},
         0},
        {"hex float with more after its digits",
         WithFixture(R"({"friction": "3F800000 ", "circle": {"radius": 1, "center":
             {"x": "3F800000x", "y": 0}}}, {"chain": {"vertices": {"x": [0, "3F8000001"],
             "y": [0, 0]}}})"),
         {{e_unused, "body 0 fixture 0: \"friction\" has text after its 8 hexadecimal digits, not "
                     "read"},
          {e_unused, "body 0 fixture 0: \"circle.center.x\" has text after its 8 hexadecimal "
                     "digits, not read"},
          {e_unused, "body 0 fixture 1: \"chain.vertices.x[1]\" has text after its 8 hexadecimal "
                     "digits, not read"}},
         0},
        {"mass data of a body that is not dynamic",
         Document(R"("body": [{"type": 1, "massData-mass": 2, "massData-I": 0,
             "massData-center": {"x": 1, "y": 0}}])"),
         {{e_unused, "body 0: member \"massData-mass\" is not used, the body is not dynamic"},
          {e_unused, "body 0: member \"massData-center\" is not used, the body is not dynamic"}},
         0},
        {"gear joint bodies other than its joints' bodies B",
         Document(R"("body": [{"type": 0}, {"type": 2, "massData-mass": 1, "massData-I": 1},
             {"type": 2, "massData-mass": 1, "massData-I": 1}],
             "joint": [{"type": "revolute", "bodyA": 0, "bodyB": 1},
                       {"type": "revolute", "bodyA": 0, "bodyB": 2},
                       {"type": "gear", "bodyA": 0, "bodyB": 2, "joint1": 0, "joint2": 1,
                        "ratio": 1}])"),
         {{e_unused, "joint 2: member \"bodyA\" is not used, a gear joint moves body B of "
                     "\"joint1\""}},
         3},
        {"springs between bodies that are not dynamic",
         Document(R"("body": [{"type": 0}, {"type": 1, "position": {"x": 3, "y": 0}}],
             "joint": [{"type": "distance", "bodyA": 0, "bodyB": 1, "length": 3,
                        "frequency": 4, "dampingRatio": 0.5},
                       {"type": "wheel", "bodyA": 0, "bodyB": 1, "localAxisA": {"x": 0, "y": 1},
                        "springFrequency": 4},
                       {"type": "mouse", "bodyA": 0, "bodyB": 1, "maxForce": 10,
                        "frequency": 5, "dampingRatio": 0.7},
                       {"type": "distance", "bodyA": 0, "bodyB": 1, "length": 3,
                        "frequency": 0, "dampingRatio": 0}])"),
         {{e_unused, "joint 0: member \"frequency\" is not used, the spring has no mass to act "
                     "on, read as none"},
          {e_unused, "joint 0: member \"dampingRatio\" is not used, the spring has no mass to "
                     "act on, read as none"},
          {e_unused, "joint 1: member \"springFrequency\" is not used, the spring has no mass "
                     "to act on, read as none"},
          {e_unused, "joint 2: member \"frequency\" is not used, the spring has no mass to act "
                     "on, read as none"},
          {e_unused, "joint 2: member \"dampingRatio\" is not used, the spring has no mass to "
                     "act on, read as none"}},
         4},
        {"prismatic axis given twice",
         WithJoint(R"({"type": "prismatic", "bodyA": 0, "bodyB": 1,
             "localAxisA": {"x": 1, "y": 0}, "localAxis1": {"x": 0, "y": 1}})"),
         {{e_unused, "joint 0: member \"localAxis1\" is not used, \"localAxisA\" is given"}},
         1},
        {"filter bits beyond 16",
         WithFixture(R"({"circle": {"radius": 1}, "filter-maskBits": 70000,
             "filter-groupIndex": -40000, "filter-categoryBits": 2.5})"),
         {{e_unused, "body 0 fixture 0: \"filter-categoryBits\" 2.5 is not an integer, read as 2"},
          {e_unused, "body 0 fixture 0: \"filter-maskBits\" 70000 is outside 0 to 65535, read as "
                     "4464"},
          {e_unused, "body 0 fixture 0: \"filter-groupIndex\" -40000 is outside -32768 to 32767, "
                     "read as 25536"}},
         0},
        {"elements after a null one",
         Document(R"("body": [{"type": 0}, null, {"type": 0}, {"type": 0}, null],
             "joint": [null, {"type": "weld", "bodyA": 0, "bodyB": 1}])"),
         {{e_dropped, "world: \"body\" ends at its null element 1, the 2 elements after it are "
                      "not read"},
          {e_dropped, "world: \"joint\" ends at its null element 0, the element after it is not "
                      "read"}},
         0},
        {"fixtures after a null one",
         WithFixture(R"({"circle": {"radius": 1}}, null, {"circle": {"radius": 2}})"),
         {{e_dropped, "body 0: \"fixture\" ends at its null element 1, the element after it is "
                      "not read"}},
         0},
        {"text after the document",
         Document("") + "\n  {\"body\": []}",
         {{e_unused, "world: text after the document's end, at line 2, column 3, is not read"}},
         0},
        {"comments and space after the document", Document("") + " // end\n/* more */ \n", {}, 0},
        {"members the format has but the reader does not need",
         WithJoint(R"({"type": "revolute", "bodyA": 0, "bodyB": 1, "jointSpeed": 2},
             {"type": "weld", "bodyA": 2, "bodyB": 3, "refAngle": 0.5})"),
         {},
         2},
        {"members of a skipped entry are not listed",
         WithJoint(R"({"type": "pulley", "bodyA": 0, "bodyB": 1, "ratio": 0, "rattio": 2})"),
         {{WorldJsonMessage::e_skipped, "joint 0: \"ratio\" is 0, joint skipped"}},
         0},
    };
    return s_cases;
}

TEST(ReaderDrops, EachIsSaidOnceWithItsKindAndPlace)
{
    for (const DropCase& c : DropCases())
    {
        const Heard heard = Hear(c.document);
        // The lines below dereference the world, so a null one has to end the test here; the
        // remaining rows are then not run. The row's name is printed because the loop gives no
        // other clue to which document failed.
        ASSERT_NE(heard.world, nullptr) << c.name;
        // Equality of the whole list also fails on a message too many or one said twice, not just
        // on a missing one.
        EXPECT_EQ(heard.said, c.said) << c.name;
        EXPECT_EQ(heard.world->GetJointCount(), c.joints) << c.name;
    }
}

// Reads each document twice, once with a handler and once without, and checks that the printed
// text equals the handler's messages filtered by `PrintedByDefault`. Existing users of the plain
// output thus see no new lines.
TEST(ReaderDrops, TheDefaultOutputLeavesOutTheNewKinds)
{
    // Each case's standard output without a handler is the lines of the kinds printed before.
    EXPECT_TRUE(WorldJsonMessage::PrintedByDefault(WorldJsonMessage::e_note));
    EXPECT_TRUE(WorldJsonMessage::PrintedByDefault(WorldJsonMessage::e_skipped));
    // With the two kinds above, these are the kinds this file uses. Making one of them print by
    // default would change the output for callers that set no handler.
    for (const WorldJsonMessage::Kind kind : {e_dropped, e_unused, e_warning})
    {
        EXPECT_FALSE(WorldJsonMessage::PrintedByDefault(kind)) << kind;
    }
    for (const DropCase& c : DropCases())
    {
        // This serializer gets a handler and the later one does not; the handler must not be
        // present on the one whose printed output is measured.
        WorldJsonSerializer heard(false);
        std::string expected;
        heard.SetMessageHandler(
            [&](const WorldJsonMessage& m)
            {
                if (WorldJsonMessage::PrintedByDefault(m.kind))
                {
                    // The text is expected to be printed unaltered, one message to a line, hence
                    // the newline added to each.
                    expected += m.text + '\n';
                }
            });
        // Only the messages matter here, so the world is freed at once; the caller owns what
        // `StringToWorld` returns.
        delete heard.StringToWorld(c.document);
        WorldJsonSerializer plain(false);
        EXPECT_EQ(reader_support::ReadText(plain, c.document).output, expected) << c.name;
    }
    WorldJsonSerializer plain(false);
    // The loop above takes its expectation from the library's own predicate and texts, so this
    // case spells the lines out. The joint has an unknown type and a body index beyond 0 to 3, yet
    // the output holds nothing about it.
    EXPECT_EQ(reader_support::ReadText(plain, WithJoint(R"({"type": "hinge", "bodyB": 9})")).output,
              "Note: world is set to use warm starting.\n"
              "Note: world is set to use continuous physics.\n"
              "Recreated behaviour may differ from original.\n");
}

// The body gets 4 known members and 30 unknown ones, 34 in all, to show that the report stays
// complete when an object is large and that the known members are still read.
TEST(ReaderDrops, EveryUnknownMemberOfALargeObjectIsNamed)
{
    // More members than an entry keeps in its table of keys.
    std::string body = R"({"type": 2, "massData-mass": 1, "angle": 0.5, "awake": true)";
    std::vector<Said> expected;
    for (int i = 0; i < 30; ++i)
    {
        body += ", \"extra" + std::to_string(i) + "\": " + std::to_string(i);
    }
    // Keys compare as text, character by character, so `extra10` to `extra19` come before
    // `extra2`, and `extra3` follows `extra29`. Counting from 0 to 29 would give the right
    // messages in the wrong order.
    for (int i : {0,  1,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 2, 20, 21,
                  22, 23, 24, 25, 26, 27, 28, 29, 3,  4,  5,  6,  7, 8,  9}) // in the order of the
                                                                             // object's keys
    {
        expected.emplace_back(e_unused, "body 0: member \"extra" + std::to_string(i) +
                                            "\" is not part of the format");
    }
    // The body's text was left open so that the loop could append members; its closing brace is
    // added here. It includes a mass, because a dynamic body without one would add a warning to
    // the list.
    const Heard heard = Hear(Document("\"body\": [" + body + "}]"));
    ASSERT_NE(heard.world, nullptr);
    EXPECT_EQ(heard.said, expected);
    // 0.5 has an exact float value, so plain equality is enough.
    EXPECT_EQ(heard.world->GetBodyList()->GetAngle(), 0.5f);
}

// Covers reading from a file, which `Hear` does not do as it takes a string; the handler is
// therefore set up again here.
TEST(ReaderDrops, TextAfterADocumentInAFileIsSaid)
{
    WorldJsonSerializer serializer(false);
    std::vector<Said> said;
    serializer.SetMessageHandler(
        [&](const WorldJsonMessage& m)
        {
            if (m.kind != WorldJsonMessage::e_note)
            {
                said.emplace_back(m.kind, m.text);
            }
        });
    const std::unique_ptr<b2World> world(
        reader_support::WorldFromFile(serializer, Document("") + "\n}\n"));
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(said, (std::vector<Said>{{e_unused, "world: text after the document's end, at line "
                                                  "2, column 1, is not read"}}));
}

// Checks both halves of each trap: the warning is given, and the mass and inertia stay what the
// reader gives them. In the first case Box2D would compute a mass of 3 * pi * 1 * 1, about 9.42,
// from the density, but the expected mass is 1 with inertia 0.
TEST(ReaderTraps, AreWarningsAndTheWorldIsReadAsBefore)
{
    // The cases about the world flags write their document out in full, since `Document` would add
    // the very flags they leave out. A flag that is null counts as missing, while one given as
    // false draws no warning.
    const struct
    {
        const char* name;
        std::string document;
        std::vector<Said> said;
        // Mass and inertia are those of the first body in the document; later bodies are not
        // checked.
        float mass;
        float inertia;
    } cases[] = {
        {"dynamic body without mass data",
         Document(R"("body": [{"type": 2, "fixture": [{"density": 3, "circle": {"radius": 1}}]}])"),
         {{e_warning, "body 0: dynamic body without mass data gets mass 1 and no rotation, "
                      "whatever its fixtures' densities"}},
         1.0f,
         0.0f},
        {"dynamic body without density or mass data, as Box2D makes it too",
         Document(R"("body": [{"type": 2, "fixture": [{"circle": {"radius": 1}}]}])"),
         {},
         1.0f,
         0.0f},
        {"dynamic body with inertia only",
         Document(R"("body": [{"type": 2, "massData-I": 2}])"),
         {{e_warning, "body 0: dynamic body without \"massData-mass\" gets mass 1"}},
         1.0f,
         2.0f},
        {"dynamic body of fixed rotation",
         Document(R"("body": [{"type": 2, "fixedRotation": true}])"),
         {{e_warning, "body 0: dynamic body without \"massData-mass\" gets mass 1"}},
         1.0f,
         0.0f},
        {"dynamic body with its mass",
         Document(R"("body": [{"type": 2, "massData-mass": 3}])"),
         {},
         3.0f,
         0.0f},
        {"static and kinematic bodies",
         Document(R"("body": [{"type": 0, "fixture": [{"density": 3, "circle": {"radius": 1}}]},
             {"type": 1}])"),
         {},
         0.0f,
         0.0f},
        {"world flags left out",
         "{\"body\": [{}]}",
         {{e_warning, "world: \"allowSleep\", \"autoClearForces\", \"warmStarting\" and "
                      "\"continuousPhysics\" are missing and read as off, unlike Box2D's "
                      "defaults"}},
         0.0f,
         0.0f},
        {"one flag left out and one null",
         R"({"allowSleep": true, "autoClearForces": null, "warmStarting": false,
             "continuousPhysics": false, "subStepping": false, "body": [{}]})",
         {{e_warning,
           "world: \"autoClearForces\" is missing and read as off, unlike Box2D's defaults"}},
         0.0f,
         0.0f},
    };
    for (const auto& c : cases)
    {
        const Heard heard = Hear(c.document);
        ASSERT_NE(heard.world, nullptr) << c.name;
        EXPECT_EQ(heard.said, c.said) << c.name;
        // The first body the document lists, last in Box2D's list.
        b2Body* first = heard.world->GetBodyList();
        // Box2D puts a new body at the head of its list, so the walk to the tail finds the one
        // created first. Every case must list at least one body, or `first` would be null here.
        // With a static and a kinematic body the loop takes one step and ends at the static one.
        while (first->GetNext() != nullptr)
        {
            first = first->GetNext();
        }
        // The expected values are small whole numbers, exact as floats, so no tolerance is needed.
        EXPECT_EQ(first->GetMass(), c.mass) << c.name;
        EXPECT_EQ(first->GetInertia(), c.inertia) << c.name;
    }
    // An empty object leaves out all the flags. Box2D starts a world with sleeping and warm
    // starting on, so finding them off shows that the reader sets them itself and that the warning
    // did not alter this.
    const Heard flags = Hear("{}");
    EXPECT_FALSE(flags.world->GetAllowSleeping()) << "the reader's behaviour is unchanged";
    EXPECT_FALSE(flags.world->GetWarmStarting());
}

// Guards against false alarms: whatever the writer puts out must count as known and used by the
// reader. A member added to the writer alone would show up here as a message.
TEST(ReaderDrops, NothingIsSaidOfADocumentTheLibraryWrote)
{
    for (const bool numericFloats : {false, true})
    {
        // `keep` switches two writer options together, which with `numericFloats` makes four forms
        // of the document.
        for (const bool keep : {false, true})
        {
            WorldJsonSerializer writer(numericFloats);
            writer.m_keepOrder = keep;
            writer.m_plainJson = keep;
            const std::unique_ptr<b2World> world(sample_world::Make(writer));
            // `Hear` builds its own serializer, with the same settings each time, so the text
            // alone has to carry what the reader needs in all four forms.
            const Heard heard = Hear(writer.WorldToString(world.get()));
            ASSERT_NE(heard.world, nullptr);
            // On failure the two flags are printed side by side, so `01` means `numericFloats` off
            // and `keep` on.
            EXPECT_EQ(heard.said, std::vector<Said>()) << numericFloats << keep;
        }
    }
}

} // namespace
