// "New World": a row for a new world file in the save folder, which the shell switches to and
// Ctrl+S writes; names that would replace a file or leave the folder are refused.

#include "CreateTools.h"
#include "WorldFilesFixture.h"

#include <fstream>
#include <sstream>

using namespace world_files_fixture;

namespace
{

class NewWorldTest : public WorldFilesTest
{
protected:
    void SetUp() override
    {
        WorldFilesTest::SetUp();
        OpenWorldPaths({m_dir}); // the save folder
        CreateFirstTest();
    }
};

constexpr unsigned char k_ctrlS = 19;

} // namespace

TEST_F(NewWorldTest, ANewWorldIsARowThatOpensEmptyAndCtrlSWrites)
{
    ASSERT_TRUE(AddNewWorld("level"));
    const std::string path = m_dir + "/level.json";
    ASSERT_EQ(g_testCount, 2);
    EXPECT_EQ(WorldFilePath(1), path);
    RunHeadlessFrame(); // the switch to the selected row
    EXPECT_EQ(g_testIndex, 1);
    EXPECT_EQ(SceneBodies(g_test->World()), 0);
    EXPECT_EQ(g_test->World()->GetGravity(), b2Vec2(0.0f, -10.0f));
    EXPECT_FALSE(fs::exists(path));

    HandleKey('b');
    HandleMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 500, 300);
    HandleMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, 500, 300);
    HandleKey(k_ctrlS);
    EXPECT_EQ(StatusLine(), "Saved " + path);
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    WorldJsonSerializer reader(false);
    std::unique_ptr<b2World> saved(reader.StringToWorld(text.str()));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->GetBodyCount(), 1);

    // Without a name: the first free "new-world" name.
    ASSERT_TRUE(AddNewWorld(""));
    EXPECT_EQ(WorldFilePath(2), m_dir + "/new-world.json");
    ASSERT_TRUE(AddNewWorld(""));
    EXPECT_EQ(WorldFilePath(3), m_dir + "/new-world-2.json");
}

TEST_F(NewWorldTest, ANameOfAFileThatExistsOrWithAFolderIsRefused)
{
    Write("taken.json", "{}");
    for (const char* name : {"taken", "taken.json", "../elsewhere", "..", "sub/level.json"})
    {
        SCOPED_TRACE(name);
        const int rows = g_testCount;
        EXPECT_FALSE(AddNewWorld(name));
        EXPECT_EQ(g_testCount, rows);
        EXPECT_EQ(StatusLine().rfind("No new world: ", 0), 0u) << StatusLine();
    }
}
