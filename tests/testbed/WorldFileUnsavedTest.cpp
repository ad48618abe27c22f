// Unsaved edits of a world file: marked on its row and title, kept when the file changes on
// disk, asked about before r, Restart, a test switch, Esc or Quit discards them, and copied
// beside the file first.

#include "WorldFilesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

namespace
{

using namespace world_files_fixture;

// A control key arrives as its letter's place in the alphabet, so S, the 19th letter, gives 19 and
// R gives 18; 27 is the ASCII escape code.
constexpr unsigned char k_ctrlS = 19;
constexpr unsigned char k_ctrlR = 18;
constexpr unsigned char k_escape = 27;

// Time as g_shellClock reports it here. It moves only when a test adds to it, so a question on the
// status line cannot run out by itself, however slow the machine.
double s_seconds = 0.0;
double FakeSeconds()
{
    return s_seconds;
}

// A file that cannot be opened gives an empty text, so a search for a name in it fails the
// expectation instead of stopping the test.
std::string ReadText(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Starts each test with level.json running from row 1 without edits, and other.json in the row
// after it as the target of a switch.
class UnsavedEditsTest : public WorldFilesTest
{
protected:
    void SetUp() override
    {
        WorldFilesTest::SetUp();
        // The clock value is static and one test moves it on, so it is set again for each test.
        s_seconds = 100.0;
        g_shellClock = FakeSeconds;
        m_path = Write("level.json", k_boxWorld);
        Write("other.json", k_boxWorld);
        OpenWorldPaths({m_dir});
        CreateFirstTest(); // level.json, row 1
    }

    // Looks at g_test on each call, so it follows a reload or restart that puts another object
    // there. The cast is unchecked: it holds only while a world file is the running test.
    WorldFileTest& File() { return *static_cast<WorldFileTest*>(g_test); }
    /// Names the box (body 0) through the inspector, as the panel's name field does.
    void Edit(const char* name = "crate")
    {
        HandleInspectorEvent(std::string("inspect name body 0 ") + name);
    }
    // Finds the copies by name in the world's own folder. The whole name must match, so level.json
    // itself is left out. Directory order is unspecified, so callers take the first entry only
    // after checking that there is exactly one.
    std::vector<std::string> RecoveryCopies() const
    {
        std::vector<std::string> copies;
        for (const auto& entry : fs::directory_iterator(m_dir))
        {
            const std::string name = entry.path().filename().string();
            if (std::regex_match(name, std::regex(R"(level\.json\.recovered-\d{8}-\d{6}(-\d+)?)")))
            {
                copies.push_back(entry.path().string());
            }
        }
        return copies;
    }
    /// Rewrites level.json with another world (the box lighter), as an editor would.
    void ChangeOnDisk()
    {
        std::string text = k_boxWorld;
        // The text searched for is 18 characters long, and only its last one changes, from 4 to 3.
        // If k_boxWorld no longer held it, find would return npos and replace would throw.
        text.replace(text.find("\"massData-mass\": 4"), 18, "\"massData-mass\": 3");
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the clock step makes the next check due.
        std::ofstream(m_path) << text;
        s_clock += WorldFileTest::k_checkPeriod;
    }

    std::string m_path;
};

// Follows the mark through edit, save and undo: the undo takes the world away from what was just
// saved, so the mark must return.
TEST_F(UnsavedEditsTest, AnEditMarksTheRowAndTitleUntilCtrlSSavesIt)
{
    ASSERT_EQ(std::string(TestTitle()), m_path);
    EXPECT_FALSE(UnsavedEdits());
    Edit();
    EXPECT_TRUE(UnsavedEdits());
    EXPECT_EQ(std::string(TestTitle()), m_path + " *");
    EXPECT_EQ(std::string(TestRowName(g_testIndex)), "level.json *");
    EXPECT_EQ(std::string(TestRowName(g_testIndex + 1)), "other.json") << "only the running row";
    fakegl::Reset();
    RunFrame(nullptr);
    const std::vector<std::string> drawn = fakegl::TextStrings();
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), m_path + " *"), drawn.end())
        << "the title line drawn";

    HandleKey(k_ctrlS);
    EXPECT_FALSE(UnsavedEdits());
    EXPECT_EQ(std::string(TestTitle()), m_path);
    EXPECT_NE(ReadText(m_path).find("\"crate\""), std::string::npos);
    HandleKey(26); // Ctrl+Z: an undo is an edit too
    EXPECT_TRUE(UnsavedEdits());
}

TEST_F(UnsavedEditsTest, AChangeOnDiskKeepsTheEditsAndSaysSoUntilCtrlROrCtrlS)
{
    Edit();
    ChangeOnDisk();
    RunFrame(nullptr);
    ASSERT_NE(File().Names().FindBody("crate"), nullptr) << "the edits are kept";
    // The box weighs 4 in memory and 3 on disk, so the mass tells which version is running.
    EXPECT_EQ(File().Names().FindBody("crate")->GetMass(), 4.0f);
    const std::string line = m_path + " changed on disk: Ctrl+R reloads it, Ctrl+S overwrites it";
    ASSERT_FALSE(File().TextLines().empty());
    EXPECT_EQ(File().TextLines().back(), line);
    const std::vector<std::string> drawn = fakegl::TextStrings();
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), line), drawn.end()) << "on screen";
    // Another frame must not drop the state or reload by itself; only a key settles it.
    RunFrame(nullptr);
    EXPECT_TRUE(File().ChangedOnDisk());

    // Ctrl+S overwrites the new version with the edited world.
    HandleKey(k_ctrlS);
    EXPECT_FALSE(File().ChangedOnDisk());
    EXPECT_TRUE(File().TextLines().empty());
    EXPECT_NE(ReadText(m_path).find("\"crate\""), std::string::npos);

    // Ctrl+R reads the new version at once, the edits copied beside the file first.
    Edit("barrel");
    ChangeOnDisk();
    RunFrame(nullptr);
    ASSERT_TRUE(File().ChangedOnDisk());
    // Noticing the change writes nothing yet; the copy is made at the moment the edits are
    // discarded.
    EXPECT_TRUE(RecoveryCopies().empty());
    HandleKey(k_ctrlR);
    EXPECT_FALSE(UnsavedEdits());
    EXPECT_EQ(File().Names().FindBody("box")->GetMass(), 3.0f) << "the version on disk";
    const std::vector<std::string> copies = RecoveryCopies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NE(ReadText(copies[0]).find("\"barrel\""), std::string::npos);
    EXPECT_EQ(StatusLine(), "Unsaved edits kept in " + copies[0]);
    EXPECT_EQ(g_testCount, 3) << "a recovery copy is no row";

    // Without edits a change is read as before.
    ChangeOnDisk();
    // The running box already weighs 3, so the file just written would show no difference. The
    // first text goes over it and a mass of 4 proves the reload; the call before is needed for its
    // clock step.
    std::ofstream(m_path) << k_boxWorld;
    RunFrame(nullptr);
    EXPECT_EQ(File().Names().FindBody("box")->GetMass(), 4.0f);
}

TEST_F(UnsavedEditsTest, DiscardingActionsAskOnceThenGoOnAfterARecoveryCopy)
{
    // Each action runs twice per case. The key ] only moves the selection, and the frame after it
    // makes the switch, so that case needs a RunFrame of its own.
    const struct
    {
        const char* title;
        void (*act)();
        bool switches;
    } cases[] = {
        {"r", [] { HandleKey('r'); }, false},
        {"Restart", [] { RunPanelAction("Restart"); }, false},
        {"]",
         []
         {
             HandleKey(']');
             RunFrame(nullptr);
         },
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        // Index and selection are set together, since a difference between them is what the next
        // frame takes as a switch.
        g_testSelection = g_testIndex = 1;
        RestartTest();
        // Leftovers of the case before would spoil the count of one below. The list is complete
        // before the first removal, so no directory is being walked while it changes.
        for (const std::string& copy : RecoveryCopies())
        {
            fs::remove(copy);
        }
        Edit();
        c.act();
        EXPECT_TRUE(UnsavedEdits()) << "the first time only asks";
        EXPECT_NE(File().Names().FindBody("crate"), nullptr);
        EXPECT_EQ(g_testIndex, 1);
        EXPECT_EQ(g_testSelection, 1) << "the list shows the running row again";
        EXPECT_NE(StatusLine().find(m_path + " has unsaved edits: "), std::string::npos)
            << StatusLine();
        EXPECT_TRUE(RecoveryCopies().empty());

        HandleKey('p'); // another key between asks nothing
        c.act();
        EXPECT_FALSE(UnsavedEdits()) << "the second time goes on";
        EXPECT_EQ(g_testIndex, c.switches ? 2 : 1);
        ASSERT_EQ(RecoveryCopies().size(), 1u);
        EXPECT_NE(ReadText(RecoveryCopies()[0]).find("\"crate\""), std::string::npos);
        // Undoes the p pressed above, so the next case starts unpaused.
        g_settings.paused = 0;
    }

    // The question lasts as long as its line: later, the same key asks again.
    g_testSelection = g_testIndex = 1;
    RestartTest();
    Edit();
    HandleKey('r');
    // Exactly the lifetime of the line has passed, which already counts as too late to confirm.
    s_seconds += k_statusSeconds;
    HandleKey('r');
    EXPECT_TRUE(UnsavedEdits()) << "asked again";
    // Without edits nothing asks.
    HandleKey(k_ctrlS);
    HandleKey('r');
    EXPECT_EQ(StatusLine().find("has unsaved edits"), std::string::npos);
}

// EXPECT_EXIT runs its statement in a child process. The parent therefore lives on with its edits
// still unsaved and can go on to try Quit, while the copy the child wrote stays on disk to be
// counted.
TEST_F(UnsavedEditsTest, EscAndQuitAskOnceAndQuitAfterARecoveryCopy)
{
    Edit();
    HandleKey(k_escape);
    EXPECT_NE(StatusLine().find("Esc again to quit"), std::string::npos) << StatusLine();
    EXPECT_EXIT(HandleKey(k_escape), testing::ExitedWithCode(0), "");
    EXPECT_EQ(RecoveryCopies().size(), 1u) << "written before the program ended";

    RunPanelAction("Quit");
    EXPECT_NE(StatusLine().find("Quit again to quit"), std::string::npos) << StatusLine();
    EXPECT_EXIT(RunPanelAction("Quit"), testing::ExitedWithCode(0), "");
}

TEST_F(UnsavedEditsTest, ARecoveryCopyThatCannotBeWrittenSaysWhyAndAsksOnceMore)
{
    Edit();
    // Without write permission on the folder no new file can be made in it, so the recovery copy
    // fails while level.json stays readable.
    ASSERT_EQ(chmod(m_dir.c_str(), 0500), 0);
    const bool rootIgnoresModes = access(m_dir.c_str(), W_OK) == 0;
    HandleKey('r');
    HandleKey('r');
    // The results are kept in variables and checked only after the folder is writable again, so a
    // failed check cannot leave it read-only for the cleanup.
    const std::string status = StatusLine();
    const bool kept = UnsavedEdits();
    // The first r asked, the second failed to write the copy and asked again, and this third one
    // discards without a copy.
    HandleKey('r');
    ASSERT_EQ(chmod(m_dir.c_str(), 0700), 0);
    if (rootIgnoresModes)
    {
        GTEST_SKIP() << "root writes into a read-only folder";
    }
    EXPECT_TRUE(kept) << "no copy, no discard";
    EXPECT_EQ(status.rfind("No recovery copy: ", 0), 0u) << status;
    EXPECT_NE(status.find("(Permission denied)"), std::string::npos) << status;
    EXPECT_NE(status.find("r again to reload anyway"), std::string::npos) << status;
    EXPECT_FALSE(UnsavedEdits()) << "the third time goes on";
}

} // namespace
