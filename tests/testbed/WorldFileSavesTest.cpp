// Saving a world file: Ctrl+S into the file it was read from, in that file's own style, and
// Ctrl+Shift+S (or the panel's "Save World") as a new file named in the panel's field.

#include "WorldFilesFixture.h"

#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

namespace
{

using namespace world_files_fixture;

// Presses keys and panel buttons through HandleKey and RunPanelAction, then checks the status
// line, the rows of the test list and the text on disk. Expected texts come from BoxWorldText,
// which has the library write k_boxWorld in a given style, and StyleOfText tells the style of a
// text. The fixture replaces the modifier query, so a test chooses Ctrl or Ctrl+Shift through
// s_modifiers. A world is opened before any key is pressed, as the keys act on the running test.
// Ctrl+S arrives as control character 19, S being the 19th letter.
constexpr unsigned char k_ctrlS = 19;

// Gives an empty string for a file that does not open, so a missing file and an empty one look the
// same here.
std::string ReadText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

/// k_boxWorld as the library writes a file of it in `style`.
std::string BoxWorldText(const SaveStyle& style)
{
    // A folder of its own, so that no w.json turns up among the files of the test that asks for
    // the text.
    TempFolder folder("testbed-style");
    const std::string path = folder.Path() + "/w.json";
    WorldJsonSerializer serializer(style.numericFloats);
    serializer.SetMessageHandler([](const WorldJsonMessage&) {});
    serializer.m_shortestFloats = style.shortestFloats;
    serializer.m_plainJson = style.plainJson;
    serializer.m_keepOrder = true;
    // The same serializer reads and then writes, because the names of the bodies are kept in it
    // and not in the b2World.
    std::unique_ptr<b2World> world(serializer.StringToWorld(k_boxWorld));
    serializer.WorldToFile(world.get(), path.c_str());
    return ReadText(path);
}

// SetUp sets this to Ctrl before each test, so the Shift that one test adds does not reach the
// next.
int s_modifiers = 0;
int FakeModifiers()
{
    return s_modifiers;
}

class WorldFileSavesTest : public WorldFilesTest
{
protected:
    void SetUp() override
    {
        WorldFilesTest::SetUp();
        s_modifiers = GLUT_ACTIVE_CTRL;
        // glutGetModifiers answers only inside a GLUT input callback, and the tests call HandleKey
        // directly.
        g_inputModifiers = FakeModifiers;
    }
    void TearDown() override
    {
        g_inputModifiers = glutGetModifiers;
        WorldFilesTest::TearDown();
    }

    /// Opens `path` as the running test, the only world-file row.
    WorldFileTest& Open(const std::string& path)
    {
        OpenWorldPaths({path});
        CreateFirstTest();
        // The cast needs the running test to be the world file's. The reference is good only while
        // g_test keeps this object.
        return *static_cast<WorldFileTest*>(g_test);
    }

    /// The box of k_boxWorld, the world's first body.
    static b2Body* Box(WorldFileTest& test) { return test.Names().FindBody("box"); }
};

// A text is plain when no comment stands outside its strings: the name "a // b" leaves it plain, a
// leading block comment does not. Hex floats are strings of eight digits, such as "3F000000" for
// 0.5, but names of that shape, such as DEADBEEF, do not make a text hex. A text with nothing but
// integers counts as numeric, shortest and plain.
TEST(WorldFileStyle, TheStyleOfATextIsTheOneItsFloatsAndCommentsWereWrittenIn)
{
    const struct
    {
        const char* title;
        std::string text;
        // In the order of SaveStyle's braces: {true, true, false} is numeric floats in their
        // shortest spelling, in a text with comments.
        bool numeric, shortest, plain;
    } cases[] = {
        {"hex", BoxWorldText({false, false, false}), false, false, false},
        {"numbers of 17 digits", BoxWorldText({true, false, false}), true, false, false},
        {"readable numbers", BoxWorldText({true, true, false}), true, true, false},
        {"plain readable", BoxWorldText({true, true, true}), true, true, true},
        {"plain hex", BoxWorldText({false, false, true}), false, false, true},
        {"hand-written", k_boxWorld, true, true, true},
        {"integers only", R"({"gravity": {"x": 0, "y": -10}})", true, true, true},
        {"names like hex in numbers", R"({"body": [{"name": "DEADBEEF", "angle": 0.5},
            {"name": "CAFEF00D", "angle": 1.25, "position": {"x": 2.5, "y": 0.75}}]})",
         true, true, true},
        {"a comment in a string is no comment",
         R"({"body": [{"name": "a // b", "angle": "3F000000"}]})", false, false, true},
        {"block comment", "/* level */ {\"gravity\": {\"x\": 0.5, \"y\": -10}}", true, true, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        const SaveStyle style = StyleOfText(c.text);
        EXPECT_EQ(style.numericFloats, c.numeric);
        EXPECT_EQ(style.shortestFloats, c.shortest);
        EXPECT_EQ(style.plainJson, c.plain);
    }
}

TEST_F(WorldFileSavesTest, CtrlSSavesIntoTheFileInItsOwnStyleAndDoesNotReadItBack)
{
    const SaveStyle styles[] = {
        {false, false, false}, {true, false, false}, {true, true, false}, {true, true, true}};
    for (const SaveStyle& style : styles)
    {
        SCOPED_TRACE(std::to_string(style.numericFloats) + std::to_string(style.shortestFloats) +
                     std::to_string(style.plainJson));
        const std::string path = Write("level.json", BoxWorldText(style));
        WorldFileTest& test = Open(path);
        const int rows = g_testCount;
        Box(test)->SetTransform(b2Vec2(3.0f, 5.0f), 0.0f);
        HandleKey(k_ctrlS);
        EXPECT_EQ(StatusLine(), "Saved " + path);
        EXPECT_EQ(g_testCount, rows) << "no new row";

        const std::string text = ReadText(path);
        const SaveStyle saved = StyleOfText(text);
        EXPECT_EQ(saved.numericFloats, style.numericFloats);
        EXPECT_EQ(saved.shortestFloats, style.shortestFloats);
        EXPECT_EQ(saved.plainJson, style.plainJson);
        std::string expected = BoxWorldText(style);
        // The only change is the box's new x (0 before), in the file's own spelling.
        WorldJsonSerializer reader(false);
        reader.SetMessageHandler([](const WorldJsonMessage&) {});
        std::unique_ptr<b2World> back(reader.StringToWorld(text));
        ASSERT_NE(back, nullptr);
        // Exact equality is right: 3 has an exact float form and no step runs between SetTransform
        // and the save. The reader built with false reads the numeric styles as well.
        EXPECT_EQ(reader.FindBody("box")->GetPosition().x, 3.0f);
        // The texts differ in the spelling of x, so only their line counts are compared.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
                  std::count(expected.begin(), expected.end(), '\n'))
            << "the file's order and layout";

        const unsigned generation = test.WorldGeneration();
        // Makes the next look at the file due; without it ReloadIfChanged could return false
        // merely because it is too early.
        s_clock += WorldFileTest::k_checkPeriod;
        EXPECT_FALSE(test.ReloadIfChanged()) << "its own save is not a change on disk";
        EXPECT_EQ(test.WorldGeneration(), generation);
        // The next pass opens the same path again, so the test and its row both go; `test` dangles
        // from here on.
        delete g_test;
        g_test = nullptr;
        ForgetWorldFiles();
    }
}

TEST_F(WorldFileSavesTest, SaveAsOpensANameFieldWithATimestampedNameThatSortsAfterTheFile)
{
    const std::string path = Write("bridge.json", BoxWorldText({true, true, false}));
    Open(path);
    s_modifiers = GLUT_ACTIVE_CTRL | GLUT_ACTIVE_SHIFT;
    // The key code is the same as for a plain Ctrl+S; only the modifiers tell the two apart.
    HandleKey(k_ctrlS);
    ASSERT_TRUE(SaveAsOpen());
    const std::string suggested = SaveAsNameField();
    EXPECT_TRUE(std::regex_match(suggested, std::regex(R"(bridge_\d{8}-\d{6}\.json)")))
        << suggested;
    // The character after "bridge" decides: '.' (46) sorts before '_' (95).
    EXPECT_LT(std::string("bridge.json"), suggested) << "the original stays first in the list";
    EXPECT_EQ(ReadText(path), BoxWorldText({true, true, false})) << "nothing saved yet";

    RunPanelAction("Save World");
    EXPECT_FALSE(SaveAsOpen());
    EXPECT_EQ(StatusLine(), "Saved " + m_dir + "/" + suggested);
    // The row that needs no file, bridge.json, and the new file last, at index 2.
    ASSERT_EQ(g_testCount, 3);
    EXPECT_EQ(TestRowName(2), suggested);
    EXPECT_TRUE(StyleOfText(ReadText(m_dir + "/" + suggested)).shortestFloats)
        << "in the file's style";

    // The order matters: the first case creates copy.json and the fourth row, and the next two are
    // refused because of it. "copy" gets .json added, so both spellings name the same file. A
    // refused save leaves the number of rows at 4.
    const struct
    {
        const char* typed;
        std::string status;
        int rows;
    } cases[] = {
        {"copy", "Saved " + m_dir + "/copy.json", 4},
        {"copy", "Not saved: " + m_dir + "/copy.json exists", 4},
        {"copy.json", "Not saved: " + m_dir + "/copy.json exists", 4},
        {"../elsewhere.json", "Not saved: \"../elsewhere.json\" is no file name", 4},
        {"", "Not saved: \"\" is no file name", 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // A successful save closes the field, so each case opens it again and then overwrites the
        // suggested name.
        BeginSaveAs();
        std::snprintf(SaveAsNameField(), k_saveAsNameSize, "%s", c.typed);
        RunPanelAction("Save World");
        EXPECT_EQ(StatusLine(), c.status);
        EXPECT_EQ(g_testCount, c.rows);
    }
    EXPECT_EQ(ReadText(path), BoxWorldText({true, true, false})) << "the original never";
}

TEST_F(WorldFileSavesTest, ATestWithoutAFileSavesAsANewOneOnCtrlS)
{
    OpenWorldPaths({m_dir});
    // Row 0 is a test without a file. The folder is still empty, so it adds no row of its own and
    // the save below brings the count from 1 to 2.
    g_testIndex = 0;
    CreateFirstTest();
    HandleKey(k_ctrlS);
    // With Ctrl alone the file is written at once under a timestamped name, without asking for
    // one.
    EXPECT_FALSE(SaveAsOpen());
    ASSERT_EQ(g_testCount, 2);
    EXPECT_TRUE(std::regex_match(std::string(TestRowName(1)),
                                 std::regex(R"(physics-driven-particles_\d{8}-\d{6}\.json)")))
        << TestRowName(1);
}

} // namespace

// A missing file in an existing folder opens as an empty world with one line of text, and the file
// appears only with Ctrl+S. A missing folder is an error instead. The fixture is visible here
// because names of an unnamed namespace reach the rest of the file.
TEST_F(WorldFileSavesTest, APathThatNamesNoFileOpensANewWorldThatCtrlSWritesThere)
{
    const std::string path = m_dir + "/new.json";
    WorldFileTest& test = Open(path);
    EXPECT_EQ(test.TextLines(),
              std::vector<std::string>{"new.json: a new world; Ctrl+S writes it"});
    const b2World& world = *test.World();
    EXPECT_EQ(SceneBodies(&world), 0);
    EXPECT_EQ(world.GetJointCount(), 0);
    EXPECT_EQ(world.GetGravity(), b2Vec2(0.0f, -10.0f));
    // Box2D's own switches of a new world.
    EXPECT_TRUE(world.GetAllowSleeping());
    EXPECT_TRUE(world.GetWarmStarting());
    EXPECT_TRUE(world.GetContinuousPhysics());
    EXPECT_FALSE(world.GetSubStepping());
    EXPECT_TRUE(world.GetAutoClearForces());

    HandleKey(k_ctrlS);
    EXPECT_EQ(StatusLine(), "Saved " + path);
    WorldJsonSerializer reader(true);
    std::unique_ptr<b2World> saved(reader.StringToWorld(ReadText(path)));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetGravity(), b2Vec2(0.0f, -10.0f));
    // Counts every body, not just the scene's, so the file must hold none at all.
    EXPECT_EQ(saved->GetBodyCount(), 0);

    // Without its folder the path is an error with the system's reason.
    const std::string lost = m_dir + "/gone/new.json";
    EXPECT_EQ(Open(lost).TextLines(),
              std::vector<std::string>{
                  "Could not open file for reading: No such file or directory: " + lost});
    // Opening the path must not create the folder or the file.
    EXPECT_FALSE(fs::exists(lost));
}
