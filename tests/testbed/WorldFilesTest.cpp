// World files in the testbed: a file run as a test with the reader's messages on screen, reading
// it again when it changes on disk, listing files and folders from the command line, and saving
// the running world as a new file.

#include "WorldFilesFixture.h"
#include "vantrel_PhysicsDrivenParticles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace
{

using namespace world_files_fixture;

// Runs world files through WorldFileTest and through the shell's list, key and save functions,
// using real files in the fixture's temporary folder. A test writes a file, opens it directly or
// with OpenWorldPaths, moves on with Step, RunFrame or HandleKey, and then compares body counts,
// message lines and list rows. Reading a changed file again depends on s_clock, which stands still
// until a test or StepLater moves it. The list tests share g_test, g_testIndex and the rows, which
// the fixture resets around each test. The last test needs no world file and uses the plain shell
// fixture.
TEST_F(WorldFilesTest, AFileRunsItsWorldAndItsMessagesAreDrawnFirstFiveThenACount)
{
    WorldFileTest boxes(Write("box.json", k_boxWorld));
    EXPECT_EQ(SceneBodies(boxes.World()), 2);
    EXPECT_EQ(boxes.World()->GetJointCount(), 1);
    EXPECT_TRUE(boxes.TextLines().empty());

    WorldFileTest skipped(Write("skipped.json", WorldWithSkippedJoints(7)));
    EXPECT_EQ(SceneBodies(skipped.World()), 3);
    const std::vector<std::string> lines = skipped.TextLines();
    ASSERT_EQ(lines.size(), 6u);
    // Searching backwards from position 0 can match only at position 0, so rfind(prefix, 0) == 0
    // means "starts with". The tests below use the same check.
    EXPECT_EQ(lines[0].rfind("joint 0: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[4].rfind("joint 4: ", 0), 0u) << lines[4];
    EXPECT_EQ(lines[5], "... and 2 more");

    fakegl::Reset();
    skipped.SetTextY(k_textTopY);
    Settings settings;
    // Pausing makes the base step draw a line of its own, which shows where the messages go: hints
    // at index 0, the pause line at 1, the six message lines at 2 to 7, eight strings in all.
    settings.paused = 1;
    skipped.Step(&settings);
    const std::vector<std::string> drawn = fakegl::TextStrings();
    ASSERT_EQ(drawn.size(), 8u);
    EXPECT_EQ(drawn[0], WorldFileTest::k_keyHints) << "the key hints right under the title";
    EXPECT_EQ(drawn[1], "****PAUSED****") << "then the base step's lines";
    EXPECT_EQ(drawn[7], "... and 2 more");
    EXPECT_EQ(fakegl::Get().texts[7].y, k_textTopY + 7 * k_textLineStep);

    WorldFileTest five(Write("five.json", WorldWithSkippedJoints(5)));
    EXPECT_EQ(five.TextLines().size(), 5u) << "no count line when all are shown";
}

TEST_F(WorldFilesTest, AFileThatDoesNotReadGivesAnEmptyWorldAndOneLineSayingWhy)
{
    // Each case fails either at opening or at parsing, and the start of the message tells which.
    // An empty file opens but does not parse. A folder and a device count as not opened: /dev/zero
    // has no end, so reading it to the end would never finish.
    const struct
    {
        const char* title;
        std::string path;
        const char* start;
    } cases[] = {
        {"missing", m_dir + "/gone/none.json", "Could not open file "},
        {"syntax error", Write("broken.json", "{\"body\": [}"), "Failed to parse: "},
        {"empty", Write("empty.json", ""), "Failed to parse: "},
        {"folder", m_dir, "Could not open file "},
        {"device", "/dev/zero", "Could not open file "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        WorldFileTest test(c.path);
        // The constructor must leave a usable world even on failure, holding just the anchor body
        // and the usual gravity, because the shell goes on to step it as this loop does below.
        EXPECT_EQ(SceneBodies(test.World()), 0);
        EXPECT_EQ(test.World()->GetGravity(), b2Vec2(0.0f, -10.0f));
        const std::vector<std::string> lines = test.TextLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind(c.start, 0), 0u) << lines[0];
        const std::string end = ": " + c.path;
        // The sizes are unsigned: for a line shorter than the ending, the subtraction below would
        // wrap and substr would throw. Strictly greater also demands some text before the path.
        ASSERT_GT(lines[0].size(), end.size()) << lines[0];
        EXPECT_EQ(lines[0].substr(lines[0].size() - end.size()), end)
            << "the reason first, the path last: " << lines[0];
        Settings settings;
        test.Step(&settings);
    }
    // Opens the file that the "syntax error" case wrote into the same folder.
    WorldFileTest broken(m_dir + "/broken.json");
    EXPECT_EQ(broken.TextLines()[0].rfind("Failed to parse: Line 1, Column", 0), 0u)
        << "the parser's report is on the same line, before the path: " << broken.TextLines()[0];
}

TEST_F(WorldFilesTest, AChangedFileIsReadAgainAtMostEveryCheckPeriodAndTheWorldIsReplaced)
{
    const std::string path = Write("live.json", WorldWithSkippedJoints(0));
    WorldFileTest test(path);
    ASSERT_EQ(SceneBodies(test.World()), 3);

    Write("live.json", k_boxWorld);
    // One millisecond short of the period: the file has already changed, but this step must not
    // pick it up. StepLater then adds a whole period, which takes the clock past the limit.
    s_clock += WorldFileTest::k_checkPeriod - std::chrono::milliseconds(1);
    Settings settings;
    test.Step(&settings);
    EXPECT_EQ(SceneBodies(test.World()), 3) << "looked at the file before the period was over";
    StepLater(test);
    EXPECT_EQ(SceneBodies(test.World()), 2) << "an edit in place";
    EXPECT_EQ(test.World()->GetJointCount(), 1);

    // An editor that writes a new file and renames it over the old one.
    const std::string replacement = Write(".live.json.new", WorldWithSkippedJoints(1));
    // The rename puts a different file under the same path, so the change has to be noticed
    // through the path and not through the file first opened. The new version has three bodies and
    // one skipped joint, which tells it from the box world's two bodies and no messages.
    ASSERT_EQ(std::rename(replacement.c_str(), path.c_str()), 0);
    StepLater(test);
    EXPECT_EQ(SceneBodies(test.World()), 3) << "a rename over the file";
    EXPECT_EQ(test.TextLines().size(), 1u) << "the new version's messages";

    StepLater(test);
    EXPECT_FALSE(test.ReloadIfChanged()) << "an unchanged file is not read again";
}

TEST_F(WorldFilesTest, AVersionThatDoesNotReadKeepsTheRunningWorldAndShowsWhyUntilAGoodOne)
{
    const std::string path = Write("half.json", k_boxWorld);
    WorldFileTest test(path);
    b2World* running = test.World();
    // Neither body stands at (3, 4) in the file, so a world rebuilt from the file would be told
    // apart from the one kept. The pointer saved above checks the same for the world object
    // itself.
    test.World()->GetBodyList()->SetTransform(b2Vec2(3.0f, 4.0f), 0.0f);

    const std::string text = WorldWithSkippedJoints(2);
    // Half of the text lacks the closing brackets, so it cannot parse. The whole text, written
    // further down, is a valid version with three bodies and two messages.
    Write("half.json", text.substr(0, text.size() / 2)); // an editor's half-written save
    StepLater(test);
    EXPECT_EQ(test.World(), running);
    EXPECT_EQ(test.World()->GetBodyList()->GetPosition(), b2Vec2(3.0f, 4.0f))
        << "the world runs on where it was";
    ASSERT_EQ(test.TextLines().size(), 1u);
    EXPECT_EQ(test.TextLines()[0].rfind("Failed to parse: ", 0), 0u);
    StepLater(test);
    EXPECT_EQ(test.TextLines().size(), 1u) << "the error stays while the file stays";

    Write("half.json", text);
    StepLater(test);
    EXPECT_EQ(SceneBodies(test.World()), 3);
    EXPECT_EQ(test.TextLines().size(), 2u) << "the good version's messages, no error";

    // With the file gone, the world of the last good version stays, so three bodies are still
    // expected. The reason for the failure is looked for in the last line.
    std::remove(path.c_str());
    StepLater(test);
    EXPECT_EQ(SceneBodies(test.World()), 3) << "a deleted file keeps the world";
    EXPECT_EQ(test.TextLines().back().rfind("Could not open file ", 0), 0u);
}

TEST_F(WorldFilesTest, ASavedWorldReadsBackWithItsNamesWithoutTheTestsAnchorOrDrag)
{
    WorldFileTest test(Write("box.json", k_boxWorld));
    for (const bool numeric : {false, true})
    {
        SCOPED_TRACE(numeric ? "readable floats" : "hex floats");
        Settings settings;
        test.Step(&settings);
        // Pressing at the box's centre starts a drag, which hangs a mouse joint between the box
        // and the anchor body. The saved file must hold neither: two bodies and the tether alone,
        // as checked below.
        test.MouseDown(test.World()->GetBodyList()->GetPosition()); // newest body: the box
        const std::string saved = m_dir + (numeric ? "/numeric.json" : "/hex.json");
        ASSERT_TRUE(test.SaveWorld(saved, numeric, nullptr));
        // SceneBodies takes one off for the anchor, so a count of 2 means that the anchor is in
        // the running world again after the save.
        EXPECT_EQ(SceneBodies(test.World()), 2) << "the anchor is back";

        std::ifstream file(saved);
        std::stringstream text;
        text << file.rdbuf();
        EXPECT_EQ(text.str().find("\"mouse\""), std::string::npos);
        // 3F800000 is the bit pattern of 1.0f as an IEEE 754 single, the box's density for one. It
        // must appear in the hex file and must not appear in the readable one.
        EXPECT_EQ(text.str().find("\"3F800000\"") != std::string::npos, !numeric) << text.str();

        WorldJsonSerializer reader(false);
        reader.SetMessageHandler([](const WorldJsonMessage&) {});
        std::unique_ptr<b2World> world(reader.FileToWorld(saved.c_str()));
        ASSERT_NE(world, nullptr);
        EXPECT_EQ(world->GetBodyCount(), 2);
        EXPECT_EQ(world->GetJointCount(), 1);
        EXPECT_NE(reader.FindBody("box"), nullptr);
        EXPECT_NE(reader.FindBody("ground"), nullptr);
        EXPECT_NE(reader.FindFixture("box fixture"), nullptr);
        EXPECT_NE(reader.FindJoint("tether"), nullptr);
    }
}

TEST_F(WorldFilesTest, AWorldFileSavedAgainIsTheSameTextInTheFormatsStyle)
{
    // The example worlds were written by the library: opened and saved, each comes back byte
    // for byte (in its own float mode), its order and polygons' first vertices kept.
    int same = 0;
    for (const char* name : {"bridge", "car", "gears", "joints", "stacks", "windings"})
    {
        const std::string path = std::string("example-worlds/") + name + ".json";
        std::ifstream file(path);
        std::stringstream original;
        original << file.rdbuf();
        // The path is relative, so the test has to run in the folder that holds example-worlds. A
        // stream that did not open gives empty text, and this stops there with the path named.
        ASSERT_FALSE(original.str().empty()) << path;
        WorldFileTest test(path);
        for (const bool numeric : {false, true})
        {
            const std::string saved = m_dir + "/" + name + (numeric ? "-numeric" : "-hex");
            ASSERT_TRUE(test.SaveWorld(saved, numeric, nullptr));
            std::ifstream written(saved);
            std::stringstream text;
            text << written.rdbuf();
            EXPECT_NE(text.str().find("//dynamic"), std::string::npos) << "the format's text";
            same += text.str() == original.str() ? 1 : 0;
        }
    }
    // Six files saved in two float modes make twelve texts. Each file is in one of the modes, so
    // one of its two saves can match, and the count must be exactly six.
    EXPECT_EQ(same, 6);
}

TEST_F(WorldFilesTest, WhatTheReaderPassesOverIsShownUnderTheTitle)
{
    std::string text = k_boxWorld;
    // Two edits, two outcomes: the misspelt member is reported and the fixture goes on without it,
    // while the joint naming body 2 is skipped whole, since two bodies have only the indexes 0 and
    // 1.
    text.replace(text.find("\"density\""), std::strlen("\"density\""), "\"densty\"");
    text.replace(text.find("\"bodyA\": 1"), std::strlen("\"bodyA\": 1"), "\"bodyA\": 2");
    WorldFileTest test(Write("typos.json", text));
    EXPECT_EQ(test.TextLines(),
              (std::vector<std::string>{
                  "body 0 fixture 0: member \"densty\" is not part of the format",
                  "joint 0: bodyA 2 is not a body index (2 bodies), joint skipped"}));
}

TEST_F(WorldFilesTest, PathsListFolderFilesInNameOrderAfterTheRegistryAndTheFirstOneStarts)
{
    // Written b before a, so the order expected below comes from the names and not from creation.
    // The text file, the hidden file and the folder whose name ends in .json must all stay out of
    // the list.
    Write("b.json", k_boxWorld);
    Write("a.json", k_boxWorld);
    Write("notes.txt", "not a world");
    Write(".hidden.json", k_boxWorld);
    fs::create_directory(m_dir + "/sub.json");
    const std::string single = Write("sub.json/c.json", k_boxWorld);

    OpenWorldPaths({single, m_dir});
    EXPECT_EQ(SaveFolder(), m_dir) << "the first folder given";
    g_testIndex = 0;
    OpenWorldPaths({});
    EXPECT_EQ(g_testIndex, 0) << "no path changes nothing";
    // Clears what the first OpenWorldPaths listed, so that the same paths can be opened again and
    // each file still has one row. The zoom is set to another value first, to show that the second
    // call brings it to 1.
    ForgetWorldFiles();
    g_viewZoom = k_startViewZoom;
    OpenWorldPaths({single, m_dir});
    EXPECT_EQ(g_viewZoom, 1.0f) << "a world starts under the home camera";

    CreateFirstTest();
    // One registered test, the single file, and two files from the folder. Arguments keep the
    // order in which they were given; only the files inside a folder are sorted.
    ASSERT_EQ(g_testCount, 4);
    EXPECT_STREQ(TestRowName(0), "Physics-driven particles");
    EXPECT_STREQ(TestRowName(1), "c.json");
    EXPECT_STREQ(TestRowName(2), "a.json");
    EXPECT_STREQ(TestRowName(3), "b.json");
    EXPECT_EQ(g_testIndex, 1);
    EXPECT_STREQ(g_currentEntry->name, "c.json");
    ASSERT_NE(dynamic_cast<WorldFileTest*>(g_test), nullptr);
    Write("sub.json/c.json", WorldWithSkippedJoints(0));
    // The clock has not moved since the file was rewritten, so the three bodies come from the key
    // itself, without waiting for the check period.
    HandleKey('r');
    EXPECT_EQ(SceneBodies(static_cast<WorldFileTest*>(g_test)->World()), 3) << "r reads it again";

    // ] and [ walk the whole list; the switch opens the selected file.
    HandleKey(']');
    RunFrame(nullptr);
    ASSERT_NE(dynamic_cast<WorldFileTest*>(g_test), nullptr);
    EXPECT_EQ(static_cast<WorldFileTest*>(g_test)->Path(), m_dir + "/a.json");
    // Two presses before one frame move the selection from row 2 to row 0, past c.json, and the
    // frame then opens the row where it ended.
    HandleKey('[');
    HandleKey('[');
    RunFrame(nullptr);
    EXPECT_NE(dynamic_cast<vantrel_PhysicsDrivenParticles*>(g_test), nullptr);
    EXPECT_STREQ(g_currentEntry->name, "Physics-driven particles");
}

TEST_F(WorldFilesTest, SavePathsAreNamedAfterTheTestAndTheLocalTimeAndNeverReplaceAFile)
{
    OpenWorldPaths({m_dir});
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 23;
    local.tm_hour = 10;
    local.tm_min = 15;
    local.tm_sec = 2;
    // A negative value lets mktime work out whether summer time applies. The hour then comes back
    // as 10 when SavePath turns the time into local time again. Years count from 1900 and months
    // from 0, so 11 is December.
    local.tm_isdst = -1;
    const std::time_t time = std::mktime(&local);
    const std::string stamp = "_20261223-101502";
    // Letters become lower case, a run of other characters becomes one dash, and none is left at
    // the end. Only a lower-case .json ending is dropped: ".JSON" turns into "-json". A name with
    // nothing usable left becomes "world".
    const struct
    {
        const char* test;
        std::string expected;
    } cases[] = {
        {"Physics-driven particles", "physics-driven-particles" + stamp + ".json"},
        {"bridge.json", "bridge" + stamp + ".json"},
        {"My  World (2).JSON", "my-world-2-json" + stamp + ".json"},
        {"***", "world" + stamp + ".json"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(SavePath(c.test, time), m_dir + "/" + c.expected) << c.test;
    }
    // With the plain name and _2 both taken, the next free number is 3. Only the names count here,
    // so the contents need not be worlds.
    Write("bridge" + stamp + ".json", "taken");
    Write("bridge" + stamp + "_2.json", "taken");
    EXPECT_EQ(SavePath("bridge.json", time), m_dir + "/bridge" + stamp + "_3.json");
    // The list is in byte order: the original first, then its saves in the order made.
    const std::vector<std::string> names = {
        "bridge.json", "bridge" + stamp + ".json", "bridge" + stamp + "_2.json",
        "bridge" + stamp + "_3.json", "bridge_20261224-000000.json"};
    // Starts from the reversed list so that the sort has work to do. "." comes before "_" in
    // ASCII, so bridge.json precedes its saves, and a save ending in ".json" precedes the one with
    // "_2" after the same stamp.
    std::vector<std::string> sorted(names.rbegin(), names.rend());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, names);
}

TEST_F(WorldFilesTest, SavingListsTheNewFileAndSaysWhereOrWhyNotForAFewSeconds)
{
    // Static, because g_shellClock is a plain function pointer: only a lambda without captures
    // converts to one, and such a lambda can still use a static variable.
    static double s_seconds = 100.0;
    double (*const shellClock)() = g_shellClock;
    g_shellClock = [] { return s_seconds; };
    OpenWorldPaths({m_dir});
    g_testIndex = 0;
    CreateFirstTest();
    ASSERT_EQ(g_testCount, 1);
    g_test->LaunchRandomBomb();

    HandleKey(19); // Ctrl+S
    ASSERT_EQ(g_testCount, 2);
    const std::string saved = m_dir + "/" + TestRowName(1);
    EXPECT_EQ(std::string(TestRowName(1)).rfind("physics-driven-particles_", 0), 0u);
    EXPECT_EQ(StatusLine(), "Saved " + saved);
    WorldJsonSerializer reader(false);
    reader.SetMessageHandler([](const WorldJsonMessage&) {});
    std::unique_ptr<b2World> world(reader.FileToWorld(saved.c_str()));
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->GetBodyCount(), 6) << "the scene's five bodies and the bomb";

    fakegl::Reset();
    RunFrame(nullptr);
    const std::vector<fakegl::Text>& texts = fakegl::Get().texts;
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().text, "Saved " + saved);
    EXPECT_EQ(texts.back().y, g_windowHeight - 8);
    // Moves the clock by exactly the display time, so the line must already be gone when that time
    // is reached, not just after it.
    s_seconds += k_statusSeconds;
    fakegl::Reset();
    RunFrame(nullptr);
    EXPECT_NE(fakegl::TextStrings().back(), "Saved " + saved) << "gone after a few seconds";
    EXPECT_EQ(StatusLine(), "");

    // Selecting the new row runs the snapshot.
    g_testSelection = 1;
    RunFrame(nullptr);
    ASSERT_NE(dynamic_cast<WorldFileTest*>(g_test), nullptr);
    EXPECT_EQ(SceneBodies(static_cast<WorldFileTest*>(g_test)->World()), 6);

    // A folder that cannot be written keeps every file and lists nothing new.
    ASSERT_EQ(chmod(m_dir.c_str(), 0500), 0);
    // Root may write whatever the mode bits say, so the save could succeed there. Asking access()
    // first lets the checks for a refused save be left out in that case.
    const bool rootIgnoresModes = access(m_dir.c_str(), W_OK) == 0;
    SaveRunningWorld();
    // Gives write permission back before the checks, since files in a folder can be removed only
    // while the folder is writable.
    ASSERT_EQ(chmod(m_dir.c_str(), 0700), 0);
    if (!rootIgnoresModes)
    {
        EXPECT_EQ(g_testCount, 2);
        EXPECT_EQ(StatusLine().rfind("Not saved: Could not ", 0), 0u) << StatusLine();
    }
    ForgetWorldFiles();
    OpenWorldPaths({m_dir + "/x.json"});
    EXPECT_EQ(SavePath("x", 0).rfind("./x_", 0), 0u) << "without a folder: the working directory";
    g_shellClock = shellClock;
}

TEST_F(ShellTest, SceneAndItsTextAreClippedToTheViewportAndThePanelIsDrawnUnclipped)
{
    ApplyWindowSize(800, 600);
    // The callback runs inside the frame and must find clipping off. The texts recorded in that
    // same frame must each have been drawn with clipping on.
    RunFrame([] { EXPECT_FALSE(fakegl::Get().enabled[GL_SCISSOR_TEST]); });
    ASSERT_FALSE(fakegl::Get().texts.empty());
    for (const fakegl::Text& text : fakegl::Get().texts)
    {
        EXPECT_TRUE(text.scissored) << text.text;
        EXPECT_EQ(text.scissor, (std::array<int, 4>{0, 0, 800 - k_panelWidth, 600})) << text.text;
    }
}

} // namespace
