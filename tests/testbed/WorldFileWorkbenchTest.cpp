// What a user meets first with world files: the view framed on the world, the world's own
// switches, message lines that fit the scene, titles and rows that tell files apart, watched
// folders, save names, the help overlay and the frame figures.

#include "FrameRateMeter.h"
#include "TextLines.h"
#include "WorldFilesFixture.h"
#include "vantrel_PhysicsDrivenParticles.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

namespace
{

using namespace world_files_fixture;

/// A static box from (x0, y0) to (x1, y1), far from the home camera's centre (0, 20).
std::string BoxWorld(float x0, float y0, float x1, float y1)
{
    // The corners run anticlockwise from the lower left: for (100, -50) to (140, -40), x is 100,
    // 140, 140, 100 and y is -50, -50, -40, -40.
    std::ostringstream text;
    text << R"({"gravity": {"x": 0, "y": -10}, "allowSleep": true, "warmStarting": true,
      "continuousPhysics": true, "body": [{"type": 0, "fixture": [{"polygon": {"vertices":
      {"x": [)"
         << x0 << ", " << x1 << ", " << x1 << ", " << x0 << R"(], "y": [)" << y0 << ", " << y0
         << ", " << y1 << ", " << y1 << "]}}}]}]}";
    return text.str();
}

// Seconds that the shell's clock reports; static because the captureless lambda put into
// g_shellClock cannot hold a reference to the fixture.
double s_shellSeconds = 100.0;

/// The shell's clock under the test's control, and a window of the default size.
class WorkbenchTest : public WorldFilesTest
{
protected:
    void SetUp() override
    {
        WorldFilesTest::SetUp();
        // Kept before it is replaced, so TearDown can hand the next test the clock it would have
        // had.
        m_shellClock = g_shellClock;
        s_shellSeconds = 100.0;
        g_shellClock = [] { return s_shellSeconds; };
        // The window size is global and some tests here change it, so each starts again from 1280
        // x 720.
        ApplyWindowSize(1280, 720);
    }
    void TearDown() override
    {
        g_shellClock = m_shellClock;
        WorldFilesTest::TearDown();
    }

    /// The world rectangle the camera in force shows.
    static ViewBounds View()
    {
        // Worked out afresh from the camera and window globals, so it shows a change of either
        // without a frame being drawn.
        return ProjectionBounds(g_settings.viewCenter, g_viewZoom,
                                ViewportArea(g_windowWidth, g_windowHeight));
    }

    /// One frame after the file checks are due.
    static void FrameLater()
    {
        // Two clocks must move: s_clock makes the running file's own check due, and half a second
        // on the shell's clock makes the look into watched folders due.
        s_clock += WorldFileTest::k_checkPeriod;
        s_shellSeconds += 0.5;
        RunFrame(nullptr);
    }

    // The clock found by SetUp, put back by TearDown.
    double (*m_shellClock)() = nullptr;
};

/// Whether the view holds [lo, hi] with a margin of 2% to 10% of its size on each side along x
/// (the box's tighter direction in the tests) and holds it along y.
void ExpectFramedAlongX(const ViewBounds& view, float x0, float x1, float y0, float y1)
{
    // A fit leaves the box nine tenths of the view. From x 100 to 140 the view is 40 / 0.9 = 44.4
    // wide, with 2.2 or 5% free on each side, well inside the limits of 2% and 10%.
    const float width = view.upper.x - view.lower.x;
    EXPECT_GT(x0 - view.lower.x, 0.02f * width);
    EXPECT_LT(x0 - view.lower.x, 0.1f * width);
    EXPECT_GT(view.upper.x - x1, 0.02f * width);
    EXPECT_LT(view.upper.x - x1, 0.1f * width);
    EXPECT_LT(view.lower.y, y0);
    EXPECT_GT(view.upper.y, y1);
    // Along y the margin depends on the window's shape, so only the centring is exact there.
    EXPECT_NEAR(0.5f * (view.lower.y + view.upper.y), 0.5f * (y0 + y1), 1e-3f);
}

// Checks centre and zoom for boxes limited by width, by height and by the minimum size, then the
// input that FitView must refuse or limit.
TEST(FitViewTest, AWorldsBoxFillsTheViewAlongItsTighterDirectionWithAMargin)
{
    // The viewport is wider than high, so a box is limited by its width only if it is wider still
    // in proportion than 1020 to 720.
    const Viewport area{0, 0, 1020, 720};
    // For the wide box, half the width is 20, which gives a half height of 20 x 720 / 1020 = 14.1,
    // and 15.7 after dividing by 0.9. The tall box needs 45 / 0.9 = 50. The point counts as 1 m
    // high, so 0.5 / 0.9 = 0.56.
    const struct
    {
        const char* title;
        b2AABB box;
        float expectedHalfHeight; ///< of the view
    } cases[] = {
        {"wide", {{100.0f, -50.0f}, {140.0f, -40.0f}}, 20.0f * 720.0f / 1020.0f / 0.9f},
        {"tall", {{-1.0f, 0.0f}, {1.0f, 90.0f}}, 45.0f / 0.9f},
        {"a point: at least 1 m high", {{3.0f, 4.0f}, {3.0f, 4.0f}}, 0.5f / 0.9f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        FittedView view{};
        ASSERT_TRUE(FitView(c.box, area, &view));
        EXPECT_NEAR(view.center.x, 0.5f * (c.box.lowerBound.x + c.box.upperBound.x), 1e-4f);
        EXPECT_NEAR(view.center.y, 0.5f * (c.box.lowerBound.y + c.box.upperBound.y), 1e-4f);
        // Zoom is a factor on k_viewHalfHeight, so the product is the half height in metres.
        EXPECT_NEAR(view.zoom * k_viewHalfHeight, c.expectedHalfHeight, 1e-3f);
    }
    FittedView view{};
    const float inf = std::numeric_limits<float>::infinity();
    // An infinite bound, a lower bound above the upper one and a viewport without width each have
    // no usable fit, so the result is false.
    EXPECT_FALSE(FitView(b2AABB{{0.0f, 0.0f}, {inf, 1.0f}}, area, &view));
    EXPECT_FALSE(FitView(b2AABB{{1.0f, 0.0f}, {0.0f, 1.0f}}, area, &view)) << "an empty box";
    EXPECT_FALSE(FitView(b2AABB{{0.0f, 0.0f}, {1.0f, 1.0f}}, Viewport{0, 0, 0, 720}, &view));
    // A huge but finite box is still accepted; the zoom stops at the limit, so the view does not
    // hold all of it.
    ASSERT_TRUE(FitView(b2AABB{{-1e30f, -1e30f}, {1e30f, 1e30f}}, area, &view));
    EXPECT_EQ(view.zoom, k_wheelZoomMax) << "within the wheel's limits";
}

// One file is rewritten with boxes in different places, so the rectangle in view tells which
// contents were framed last, and whether the user's own camera was respected.
TEST_F(WorkbenchTest, AWorldFileOpensFramedAndHomeReloadAndResizeFrameItAgain)
{
    const std::string path = Write("far.json", BoxWorld(100, -50, 140, -40));
    OpenWorldPaths({path});
    CreateFirstTest();
    ApplyProjection();
    ExpectFramedAlongX(View(), 100, 140, -50, -40);

    // Moves and zooms the camera away from the fit, so that Home has something to undo. For a
    // world file Home means the fit, not the fixed home view.
    HandleSpecialKey(GLUT_KEY_LEFT);
    HandleKey('z');
    HandleSpecialKey(GLUT_KEY_HOME);
    ExpectFramedAlongX(View(), 100, 140, -50, -40);

    // A reload with the camera where the fit left it frames the new world.
    Write("far.json", BoxWorld(200, 0, 260, 10));
    FrameLater();
    ExpectFramedAlongX(View(), 200, 260, 0, 10);
    HandleKey('r');
    ExpectFramedAlongX(View(), 200, 260, 0, 10);

    // The window's new size frames it again while the camera is unmoved.
    ApplyWindowSize(800, 600);
    ExpectFramedAlongX(View(), 200, 260, 0, 10);

    // Once the user moved the camera, reloads and restarts leave it.
    HandleSpecialKey(GLUT_KEY_UP);
    // Compared exactly below, as a camera that is left alone keeps the very same numbers.
    const b2Vec2 moved = g_settings.viewCenter;
    Write("far.json", BoxWorld(-500, 0, -400, 10));
    FrameLater();
    EXPECT_EQ(g_settings.viewCenter, moved);
    HandleKey('r');
    EXPECT_EQ(g_settings.viewCenter, moved);

    // The particles test keeps its own camera: the home camera of a test switch.
    HandleKey('[');
    RunFrame(nullptr);
    // Row 0, before the world files, is the particles test.
    ASSERT_NE(dynamic_cast<vantrel_PhysicsDrivenParticles*>(g_test), nullptr);
    // The switch frames the box at -500 to -400, which was written while the moved camera was
    // being kept.
    HandleKey(']');
    RunFrame(nullptr);
    ExpectFramedAlongX(View(), -500, -400, 0, 10); // a switch to a file frames it
    // There are only two rows, so ] on the last one goes round to the particles test, where Home
    // gives the fixed centre and zoom 1.
    HandleKey(']');
    RunFrame(nullptr);
    HandleSpecialKey(GLUT_KEY_HOME);
    EXPECT_EQ(g_viewZoom, 1.0f);
    EXPECT_EQ(g_settings.viewCenter, k_homeViewCenter);
}

// Follows the four switches from the file into g_settings, back into the saved file, and through a
// switch to the particles test and to a file that names none of them.
TEST_F(WorkbenchTest, TheWorldsOwnSwitchesAreInForceAndSavedAndOtherTestsKeepTheirs)
{
    const std::string path = Write("flags.json", R"({"allowSleep": false, "warmStarting": false,
        "continuousPhysics": false, "subStepping": true, "autoClearForces": true,
        "body": [{"type": 2, "position": {"x": 0, "y": 5}, "fixture": [{"density": 1,
        "circle": {"radius": 1}}]}]})");
    // Sleep, time of impact and sub-stepping start opposite to what the file says, so the checks
    // after CreateFirstTest can pass only if the file's values were taken over.
    g_settings.useSleep = 1;
    g_settings.useWarmStarting = 0; // the user's choice for the particles test
    g_settings.useTimeOfImpact = 1;
    g_settings.useSubStepping = 0;
    OpenWorldPaths({m_dir});
    CreateFirstTest();
    EXPECT_EQ(g_settings.useSleep, 0);
    EXPECT_EQ(g_settings.useWarmStarting, 0);
    EXPECT_EQ(g_settings.useTimeOfImpact, 0);
    EXPECT_EQ(g_settings.useSubStepping, 1);

    // Saves the running world and reads the file back with a reader of its own, so the checks see
    // what was written and not the world in memory. An unchanged row count shows that the save
    // went into the same file. The caller owns the world and must check it for null before use.
    const auto savedWorld = [&]
    {
        const int rows = g_testCount;
        SaveRunningWorld();
        EXPECT_EQ(g_testCount, rows) << "saved into the file: " << StatusLine();
        WorldJsonSerializer reader(false);
        // Takes the reader's messages silently; the checks on the world decide the result.
        reader.SetMessageHandler([](const WorldJsonMessage&) {});
        return std::unique_ptr<b2World>(reader.FileToWorld(path.c_str()));
    };
    RunFrame(nullptr);
    std::unique_ptr<b2World> saved = savedWorld();
    ASSERT_NE(saved, nullptr);
    EXPECT_FALSE(saved->GetAllowSleeping()) << "an open and save keeps the file's switches";
    EXPECT_FALSE(saved->GetWarmStarting());
    EXPECT_FALSE(saved->GetContinuousPhysics());
    EXPECT_TRUE(saved->GetSubStepping());

    g_settings.useSleep = 1; // the user's change is what runs and what a save writes
    RunFrame(nullptr);
    saved = savedWorld();
    ASSERT_NE(saved, nullptr);
    EXPECT_TRUE(saved->GetAllowSleeping());

    // Only the selection changes here; the frame that follows notices the difference and makes the
    // switch.
    g_testSelection = 0;
    RunFrame(nullptr);
    EXPECT_EQ(g_settings.useSleep, 1);
    EXPECT_EQ(g_settings.useWarmStarting, 0) << "the particles test's switches come back";
    EXPECT_EQ(g_settings.useTimeOfImpact, 1);
    EXPECT_EQ(g_settings.useSubStepping, 0);

    // A file without the switches reads them as off, as the format says.
    Write("bare.json", R"({"body": [{"type": 0}]})");
    AddWorldFileRow(m_dir + "/bare.json");
    // A row added by hand goes to the end of the list, so the last index is the new file.
    g_testSelection = g_testCount - 1;
    RunFrame(nullptr);
    // The switches hold 0 or 1, so a sum of 0 means that all four are off.
    EXPECT_EQ(g_settings.useSleep + g_settings.useWarmStarting + g_settings.useTimeOfImpact +
                  g_settings.useSubStepping,
              0);
}

// Two files share the name level.json, so their rows gain the folder. The first path is given
// twice, so its second row gains a number as well. The name other.json is unique and stays short.
TEST_F(WorkbenchTest, TheTitleIsThePathAsGivenAndRowsThatWouldReadAlikeAreToldApart)
{
    fs::create_directories(m_dir + "/one");
    fs::create_directories(m_dir + "/two");
    const std::string first = Write("one/level.json", k_boxWorld);
    const std::string second = Write("two/level.json", k_boxWorld);
    const std::string other = Write("other.json", k_boxWorld);
    OpenWorldPaths({first, second, first, other});
    CreateFirstTest();
    // The particles test and the four paths as given: a repeated path still gets its own row.
    ASSERT_EQ(g_testCount, 5);
    EXPECT_STREQ(TestRowName(1), "one/level.json");
    EXPECT_STREQ(TestRowName(2), "two/level.json");
    EXPECT_STREQ(TestRowName(3), "one/level.json (2)");
    EXPECT_STREQ(TestRowName(4), "other.json");

    // Clears the recorded drawing, so the texts looked at below are those of one frame.
    fakegl::Reset();
    RunFrame(nullptr);
    ASSERT_FALSE(fakegl::Get().texts.empty());
    // The title is the last text of a frame that has no notice or status line to draw.
    const fakegl::Text& title = fakegl::Get().texts.back();
    EXPECT_EQ(title.text, first);
    EXPECT_EQ(title.y, k_titleY);
    g_testSelection = 0;
    RunFrame(nullptr);
    EXPECT_STREQ(TestTitle(), "Physics-driven particles");
}

// Two listings give two rows for a.json, three with the particles test. Both watches then see
// b.json, yet it may add only one row, which makes four.
TEST_F(WorkbenchTest, ANewFileOfAFolderGivenTwiceJoinsTheListOnce)
{
    Write("a.json", k_boxWorld);
    OpenWorldPaths({m_dir, m_dir});
    CreateFirstTest();
    ASSERT_EQ(g_testCount, 3) << "each listing of the folder gives its rows";
    Write("b.json", k_boxWorld);
    FrameLater();
    ASSERT_EQ(g_testCount, 4);
    EXPECT_STREQ(TestRowName(3), "b.json");
}

TEST_F(WorkbenchTest, NewFilesOfAWatchedFolderJoinTheListAndADeletedFilesRowStays)
{
    const std::string a = Write("a.json", k_boxWorld);
    OpenWorldPaths({m_dir});
    CreateFirstTest();
    ASSERT_EQ(g_testCount, 2);
    Write("b.json", k_boxWorld);
    // Only *.json files count as worlds, so this one must not add a row.
    Write("notes.txt", "not a world");
    // 0.4 and then 0.1 seconds test both sides of the half second between looks into the folder.
    s_shellSeconds += 0.4;
    RunFrame(nullptr);
    EXPECT_EQ(g_testCount, 2) << "looked before half a second had passed";
    s_shellSeconds += 0.1;
    RunFrame(nullptr);
    ASSERT_EQ(g_testCount, 3);
    EXPECT_STREQ(TestRowName(2), "b.json");
    EXPECT_EQ(static_cast<WorldFileTest*>(g_test)->Path(), a) << "the running row stays";

    std::remove(a.c_str());
    // Two looks go by without the file, so the row is not merely waiting for the next one to
    // remove it.
    FrameLater();
    FrameLater();
    EXPECT_EQ(g_testCount, 3) << "a deleted file keeps its row";
    // Leaving the row and coming back creates its test anew. The file is gone by then, so the new
    // test holds nothing but the line saying that it could not be opened.
    g_testSelection = 2;
    RunFrame(nullptr);
    g_testSelection = 1;
    RunFrame(nullptr);
    const std::vector<std::string> lines = static_cast<WorldFileTest*>(g_test)->TextLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("Could not open file ", 0), 0u) << lines[0];
}

// Without the cut, each save of a saved world would add one more timestamp to its name.
TEST_F(WorkbenchTest, ASavedWorldsSaveIsNamedAfterItsStemWithoutTheEarlierTimestamp)
{
    // What is cut is one ending of - or _, eight digits, -, six digits and perhaps a counter. Five
    // digits at the end do not match, a stem that is only a timestamp stays because nothing would
    // be left of it, and of two timestamps only the last goes.
    const struct
    {
        const char* stem;
        const char* expected;
    } cases[] = {
        {"stacks-20261225-005710", "stacks"},
        {"stacks-20261225-005710-3", "stacks"},
        {"stacks_20261225-005710", "stacks"},
        {"stacks_20261225-005710_3", "stacks"},
        {"a_b-20261225-005710", "a_b"},
        {"my-level", "my-level"},
        {"level-2026", "level-2026"},
        {"a-20261225-00571", "a-20261225-00571"},
        {"20261225-005710", "20261225-005710"},
        {"x-20261225-005710-20261225-005730", "x-20261225-005710"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(WithoutTimestamp(c.stem), c.expected) << c.stem;
    }

    // The folder is still empty when it is opened, so the file's row is added by hand and chosen
    // through g_testIndex before the first test is created.
    OpenWorldPaths({m_dir});
    Write("stacks-20261225-005710.json", k_boxWorld);
    AddWorldFileRow(m_dir + "/stacks-20261225-005710.json");
    g_testIndex = 1;
    CreateFirstTest();
    SaveWorldAs();
    // The new file's row goes to the end of the list. Its name joins the timestamp with _, and the
    // pattern allows a number after it.
    const std::string saved = TestRowName(g_testCount - 1);
    EXPECT_TRUE(std::regex_match(saved, std::regex(R"(stacks_\d{8}-\d{6}(_\d+)?\.json)"))) << saved;
}

// Compares the lines drawn before, during and after the help, then checks that the help finds room
// below a world file's own lines.
TEST_F(WorkbenchTest, HelpShowsEveryKeyWithTheTestsOwnOnQuestionMarkOrHUntilPressedAgain)
{
    CreateFirstTest(); // the particles test
    // Gives the texts of one fresh frame, so lines of an earlier frame cannot satisfy a check.
    const auto drawn = []
    {
        fakegl::Reset();
        RunFrame(nullptr);
        return fakegl::TextStrings();
    };
    // A part of a line is enough, so the tests do not depend on how key and description are laid
    // out.
    const auto has = [](const std::vector<std::string>& lines, const std::string& part)
    {
        for (const std::string& line : lines)
        {
            if (line.find(part) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    };
    EXPECT_FALSE(has(drawn(), "Ctrl+S"));
    // Each key has to open the help and close it again, so the second round starts with the help
    // hidden as the first did.
    for (const unsigned char key : {'?', 'h'})
    {
        HandleKey(key);
        EXPECT_TRUE(HelpShown());
        const std::vector<std::string> lines = drawn();
        // The last three parts concern the car, and so stand for the particles test's own keys;
        // the others belong to the shell.
        for (const char* part : {"Ctrl+S", "right drag", "Home", "[ / ]", "Esc", "space",
                                 "drive left / right", "four-wheel drive", "following the car"})
        {
            EXPECT_TRUE(has(lines, part)) << part;
        }
        HandleKey(key);
        EXPECT_FALSE(HelpShown());
        EXPECT_FALSE(has(drawn(), "Ctrl+S"));
    }
    WorldFileTest file(Write("box.json", k_boxWorld));
    EXPECT_FALSE(has(HelpLines(file), "This test")) << "a world file has no keys of its own";

    // The help starts below the test's own lines: no two lines share a baseline.
    OpenWorldPaths({m_dir + "/box.json"});
    CreateFirstTest();
    HandleKey('?');
    fakegl::Reset();
    RunFrame(nullptr);
    // A set refuses a value it already holds, so the second text at the same y makes insert return
    // false and names the clash.
    std::set<double> baselines;
    for (const fakegl::Text& text : fakegl::Get().texts)
    {
        EXPECT_TRUE(baselines.insert(text.y).second)
            << "two lines at y " << text.y << ": " << text.text;
    }
}

// Covers three worlds with nothing to show: an empty folder, a file whose key is bodies instead of
// body, and a file with flags but no content. A normal file must stay silent.
TEST_F(WorkbenchTest, AFolderWithoutWorldFilesAndAnEmptyWorldFromMisspeltKeysEachSayOneLine)
{
    fs::create_directories(m_dir + "/empty");
    // The capture goes round the call that reports, as the notice must reach standard output as
    // well as the window.
    testing::internal::CaptureStdout();
    OpenWorldPaths({m_dir + "/empty"});
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_EQ(Notices()[0], "No world files (*.json) in folder " + m_dir + "/empty");
    EXPECT_NE(out.find(Notices()[0]), std::string::npos);
    CreateFirstTest();
    fakegl::Reset();
    RunFrame(nullptr);
    // The notice is drawn last, 8 pixels above the window's lower edge; y grows downwards.
    EXPECT_EQ(fakegl::TextStrings().back(), Notices()[0]);
    EXPECT_EQ(fakegl::Get().texts.back().y, g_windowHeight - 8);

    // The reader names what it did not use; the lines show with the others.
    const std::string misspelt = Write("misspelt.json", R"({"bodies": [{"type": 2}]})");
    testing::internal::CaptureStdout();
    // The file is read in the constructor, so the capture has to be running already when the test
    // object is made.
    WorldFileTest test(misspelt);
    out = testing::internal::GetCapturedStdout();
    ASSERT_FALSE(test.TextLines().empty());
    // One line naming the unused key is enough, but every line held must also have been printed.
    bool named = false;
    for (const std::string& line : test.TextLines())
    {
        named = named || line.find("\"bodies\"") != std::string::npos;
        EXPECT_NE(out.find(line), std::string::npos) << line;
    }
    EXPECT_TRUE(named) << test.TextLines()[0];
    // A world without anything, and without a word from the reader, gets one line.
    WorldFileTest empty(Write("empty.json", "{" WORLD_FLAGS "}"));
    // The flags are present, so the reader has nothing to remark on, and the only line is the one
    // about the missing bodies and joints.
    ASSERT_EQ(empty.TextLines().size(), 1u);
    EXPECT_EQ(empty.TextLines()[0], "No bodies or joints read: " + m_dir + "/empty.json");
    EXPECT_TRUE(WorldFileTest(Write("box.json", k_boxWorld)).TextLines().empty());

    // The misspelt file becomes the row after the particles test, which gives ] somewhere to go;
    // the frame then makes the switch.
    AddWorldFileRow(misspelt);
    HandleKey(']');
    RunFrame(nullptr);
    EXPECT_TRUE(Notices().empty()) << "gone once the user switches tests";
}

// A narrow window and long paths force lines to break: first in a test's own messages, then in the
// status line of a failed save.
TEST_F(WorkbenchTest, MessageLinesWrapAtTheScenesRightEdgeAndASaveSaysWhyItFailed)
{
    // 800 pixels wide: the scene is 540, and text starts at 5 x 540 / 800 = 3 pixels.
    ApplyWindowSize(800, 600);
    fakegl::SetWindowSize(800, 600);
    const int columns = TextColumns(k_titleX, 540, 800);
    // A character is 8 pixels wide, so (540 - 3) / 8 gives 67 whole characters.
    EXPECT_EQ(columns, (540 - 3) / 8);
    const std::string deep = m_dir + "/a-rather-long-folder-name/and-another-one/missing.json";
    OpenWorldPaths({deep});
    CreateFirstTest();
    fakegl::Reset();
    RunFrame(nullptr);
    // Collects the message lines with | after each, so that a | in the searched text proves a line
    // break at that place.
    std::string joined;
    for (const fakegl::Text& text : fakegl::Get().texts)
    {
        if (text.y == k_titleY)
        {
            // The title is not wrapped, so it is checked whole and kept out of the length check.
            EXPECT_EQ(text.text, deep) << "the title is the path as given";
            continue;
        }
        EXPECT_LE(int(text.text.size()), columns) << text.text;
        // Only the band below k_textTopY and above y 200 counts, which leaves out texts drawn
        // further down.
        if (text.y > k_textTopY && text.y < 200)
        {
            joined += text.text + "|";
        }
    }
    // The reason takes 59 of the 67 columns and the path does not fit behind it, so the break
    // falls at the space between them.
    EXPECT_NE(joined.find("Could not open file for reading: No such file or directory:|"),
              std::string::npos)
        << joined;
    EXPECT_NE(joined.find("missing.json"), std::string::npos) << joined;

    // A save into a folder that is gone says why in the system's words, before the path.
    const std::string gone = m_dir + "/gone";
    // The folder has to exist while it is opened and vanish only before the save, so that the
    // failure comes from writing.
    fs::create_directories(gone);
    // Drops the rows of the first half, so the empty folder alone is open and the particles test
    // is what gets saved.
    ForgetWorldFiles();
    OpenWorldPaths({gone});
    CreateFirstTest();
    fs::remove(gone);
    SaveRunningWorld();
    EXPECT_EQ(StatusLine().rfind("Not saved: ", 0), 0u) << StatusLine();
    // The search ends at the slash after the folder, so the name chosen for the file does not
    // matter here.
    EXPECT_NE(StatusLine().find("(No such file or directory): " + gone + "/"), std::string::npos)
        << StatusLine();
    fakegl::Reset();
    RunFrame(nullptr);
    const std::vector<fakegl::Text>& texts = fakegl::Get().texts;
    // The message must have been wrapped into at least two parts, or there would be no line above
    // the last to measure.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts.back().y, 600 - 8) << "the status line's last part is at the bottom";
    EXPECT_EQ(texts[texts.size() - 2].y, 600 - 8 - k_textLineStep);
}

TEST(TextLinesTest, WrapCutsAtSpacesThenAtSlashesThenAtTheEdge)
{
    // With 8 columns, /a/bb/ takes 6 and ccc/ would make it 10, so the path breaks after the
    // slash. Spaces at a break are dropped, however many there are. A word without space or slash
    // is cut at the column, and 0 columns means no limit.
    const struct
    {
        const char* text;
        int columns;
        std::vector<std::string> expected;
    } cases[] = {
        {"short", 10, {"short"}},
        {"one two three", 7, {"one two", "three"}},
        {"one   two", 4, {"one", "two"}},
        {"see /a/bb/ccc/d.json", 8, {"see", "/a/bb/", "ccc/", "d.json"}},
        {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
        {"no limit at all", 0, {"no limit at all"}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(WrapText(c.text, c.columns), c.expected) << c.text;
    }
}

// A long path in the middle of a message would push the reason out of sight, so the path moves to
// the end.
TEST(TextLinesTest, TheReasonComesBeforeThePath)
{
    // The path is taken out with the space before it and put back after a colon; a full stop at
    // the end of the message goes. A message with the path already last, without the path, or with
    // an empty path comes back unchanged.
    const struct
    {
        const char* text;
        const char* path;
        const char* expected;
    } cases[] = {
        {"Could not open file /p/a.json for reading", "/p/a.json",
         "Could not open file for reading: /p/a.json"},
        {"Could not read file /p/a.json: is a directory", "/p/a.json",
         "Could not read file: is a directory: /p/a.json"},
        {"Failed to parse /p/a.json: Line 1, Column 2: Syntax error", "/p/a.json",
         "Failed to parse: Line 1, Column 2: Syntax error: /p/a.json"},
        {"Failed to parse /p/a.json: Line 1, Column 1: Syntax error: value expected.", "/p/a.json",
         "Failed to parse: Line 1, Column 1: Syntax error: value expected: /p/a.json"},
        {"Could not open file for reading: /p/a.json", "/p/a.json",
         "Could not open file for reading: /p/a.json"},
        {"Nothing about it", "/p/a.json", "Nothing about it"},
        {"No path at all", "", "No path at all"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(ReasonBeforePath(c.text, c.path), c.expected);
    }
}

// Frame takes the clock in seconds and the time the frame took, also in seconds; Rate reports the
// latter in milliseconds.
TEST(FrameRateMeterTest, FiguresAreThoseOfTheLastSecondOnceASecondHasPassed)
{
    FrameRateMeter meter;
    EXPECT_FALSE(meter.Rate().measured);
    // Frames 0 to 59 reach only 59/60 of a second, one frame short of a measurement.
    for (int i = 0; i < 60; ++i)
    {
        meter.Frame(i / 60.0, 0.004);
    }
    EXPECT_FALSE(meter.Rate().measured) << "not a whole second yet";
    for (int i = 60; i < 90; ++i)
    {
        // The last frame is at 89/60, so its second holds frames 30 to 89: 45 frames of 4 ms and
        // 15 of 10 ms, on average 330 / 60 = 5.5 ms. Frame 29 lies exactly one second back and is
        // out.
        meter.Frame(i / 60.0, i < 75 ? 0.004 : 0.010);
    }
    FrameRate rate = meter.Rate();
    ASSERT_TRUE(rate.measured);
    EXPECT_EQ(rate.fps, 60.0f);
    EXPECT_NEAR(rate.frameMs, (45 * 4.0 + 15 * 10.0) / 60, 1e-3);
    // Every earlier frame is now more than a second old, so one frame of 2 ms is left.
    meter.Frame(10.0, 0.002);
    rate = meter.Rate();
    EXPECT_EQ(rate.fps, 1.0f) << "after a pause of seconds only the last frame counts";
    EXPECT_NEAR(rate.frameMs, 2.0f, 1e-4f);
    FrameRateMeter still; // a clock that stands still never makes a second
    for (int i = 0; i < 5000; ++i)
    {
        still.Frame(0.0, 0.0);
    }
    EXPECT_FALSE(still.Rate().measured);
}

// A size needs the -geometry option and both numbers after it. The leading =, a capital X and an
// offset are allowed, but an offset alone, a missing height, a missing value or a size without the
// option gives none.
TEST(CommandLineSizeTest, OnlyAGeometryWithWidthAndHeightGivesASize)
{
    const struct
    {
        std::vector<const char*> args;
        bool expected;
    } cases[] = {
        {{"testbed", "-geometry", "800x600"}, true},
        {{"testbed", "worlds", "-geometry", "=640X480+10+20"}, true},
        {{"testbed", "-geometry", "+10+20"}, false},
        {{"testbed", "-geometry", "800x"}, false},
        {{"testbed", "-geometry"}, false},
        {{"testbed", "800x600"}, false},
    };
    for (const auto& c : cases)
    {
        std::vector<char*> argv;
        for (const char* arg : c.args)
        {
            // The cast only meets the type that main's argv has; the texts are string literals and
            // must not be written to.
            argv.push_back(const_cast<char*>(arg));
        }
        // The array has no null entry at its end, unlike main's argv, so the count is the only
        // bound. With -geometry as the last argument, looking at the next entry would read past
        // the array.
        EXPECT_EQ(CommandLineGivesSize(int(argv.size()), argv.data()), c.expected) << c.args.back();
    }
}

} // namespace
