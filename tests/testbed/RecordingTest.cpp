// Recorded runs: a run recorded through the shell replays headless to the same worlds, also in
// a fresh process with another heap layout and from the middle of a run; a changed event fails
// at the next digest; malformed recordings are refused with their line number.

#include "Recording.h"
#include "Inspector.h"
#include "MemoryCheckers.h"
#include "RecordingFormat.h"
#include "ShellFixture.h"
#include "TempFolder.h"
#include "WorldFileTest.h"

#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace
{

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

/// The panel of the scripted run: edits and buttons on some frames, as ImGui would make them.
int s_panelFrame = 0;
void ScriptedPanel()
{
    const int frame = s_panelFrame++;
    if (frame == 40)
    {
        g_panelHertz = 50.0f;
    }
    if (frame == 90)
    {
        RunPanelAction("Pause");
    }
    if (frame == 95 || frame == 97)
    {
        RunPanelAction("Single Step");
    }
    if (frame == 100)
    {
        RunPanelAction("Pause");
        g_settings.velocityIters = 12;
    }
    if (frame == 300)
    {
        RunPanelAction("Restart");
    }
}

/// Frames `first` to `last` - 1 of a scripted run of the particles test through the shell's
/// handlers and window frames: driving, bombs, a slingshot, a drag of the car, a restart by key
/// and the panel.
void RunScript(int first, int last)
{
    for (int frame = first; frame < last; ++frame)
    {
        switch (frame)
        {
        case 0:
            HandleKey('a');
            break;
        case 60:
            HandleKey(' ');
            break;
        case 120:
            HandleKeyUp('a');
            HandleKey('4');
            HandleKey('d');
            break;
        case 170:
            fakegl::Get().modifiers = GLUT_ACTIVE_SHIFT;
            HandleMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 700, 200);
            fakegl::Get().modifiers = 0;
            HandleMouseMotion(650, 300);
            HandleMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, 650, 300);
            break;
        case 200:
            HandleMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 510, 362);
            break;
        case 205:
            HandleMouseMotion(500, 300);
            break;
        case 215:
            HandleMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, 500, 300);
            HandleMouseWheel(1, 400, 400);
            break;
        case 250:
            HandleKeyUp('d');
            HandleKey('s');
            break;
        case 280:
            HandleKey('r'); // a restart in the input phase: this frame steps the new test
            break;
        default:
            break;
        }
        s_panelFrame = frame;
        RunFrame(ScriptedPanel);
    }
}

class RecordingTest : public ProgramStartTest
{
protected:
    /// Replays `path` in this process; returns the exit status a headless replay would have.
    int Replay(const std::string& path, std::string* output = nullptr)
    {
        return ReplayHeadless(path, output);
    }

    /// Writes `text` as box.json in the test's folder and starts it as the running world file,
    /// its read's lines kept off the output; returns the file's path.
    std::string StartWorldFile(const std::string& text)
    {
        const std::string world = m_folder.Path() + "/box.json";
        WriteFile(world, text);
        delete g_test;
        g_test = nullptr;
        testing::internal::CaptureStdout();
        OpenWorldPaths({world});
        CreateFirstTest();
        testing::internal::GetCapturedStdout();
        return world;
    }

    std::string Record(int first, int last)
    {
        const std::string path = m_folder.Path() + "/run-" + std::to_string(first) + ".run";
        std::string error;
        EXPECT_TRUE(StartRecording(path, error)) << error;
        testing::internal::CaptureStdout();
        RunScript(first, last);
        StopRecording();
        testing::internal::GetCapturedStdout();
        return path;
    }

    TempFolder m_folder{"recording-test"};
};

TEST_F(RecordingTest, RecordedRunReplaysHeadlessToTheSameDigests)
{
    const std::string path = Record(0, 400);
    const std::string text = ReadFile(path);
    EXPECT_EQ(text.rfind(k_recordingMagic, 0), 0u);
    for (const char* line :
         {"\n0 key 97 0\n", "\n120 keyup 97 0\n", "\n170 button 0 0 700 200 1\n",
          "\n170 motion 650 300\n", "\n215 wheel 1 400 400 0\n", "\n40 set hertz 50\n",
          "\n95 panel Single Step\n", "\n100 set velocityIters 12\n", "\n300 panel Restart\n",
          "\n359 digest ", "\nend 400 "})
    {
        EXPECT_NE(text.find(line), std::string::npos) << line;
    }
    // Pause's own change is the action's, not an edit of the panel's.
    EXPECT_EQ(text.find("set paused"), text.find("set paused 0\n")) << text.substr(0, 2000);

    std::string output;
    EXPECT_EQ(Replay(path, &output), 0) << output;
    EXPECT_NE(output.find("400 frames replayed, 7 digests match"), std::string::npos) << output;
}

TEST_F(RecordingTest, ChangedEventFailsAtTheNextDigestNamingTheFrameAndTheBody)
{
    const std::string path = Record(0, 400);
    std::string text = ReadFile(path);
    // The bomb falls one frame later than it was recorded.
    const size_t bomb = text.find("\n60 key 32 0\n");
    ASSERT_NE(bomb, std::string::npos);
    text.replace(bomb, 13, "\n61 key 32 0\n");
    WriteFile(path, text);

    std::string output;
    EXPECT_EQ(Replay(path, &output), 1);
    EXPECT_NE(output.find(": frame 119 differs from the recording (line "), std::string::npos)
        << output;
    // The bomb, the newest body: the last of the 106 a save writes (the anchor is not one).
    EXPECT_NE(output.find("first body that differs: body 105 (107 in the world)"),
              std::string::npos)
        << output;
}

TEST_F(RecordingTest, HeadlessReplayDrawsNothing)
{
    const std::string path = Record(0, 120);
    fakegl::Reset();
    EXPECT_EQ(Replay(path), 0);
    const fakegl::State& gl = fakegl::Get();
    EXPECT_TRUE(gl.primitives.empty());
    EXPECT_TRUE(gl.texts.empty());
    EXPECT_EQ(gl.clearCount, 0);
    EXPECT_EQ(gl.swapCount, 0);
    EXPECT_EQ(gl.projection.size(), 1u);
    EXPECT_EQ(gl.matrixMode, GLenum(GL_MODELVIEW));
}

TEST_F(RecordingTest, WorldFileRunReplaysFromTheTextsItRead)
{
    const std::string world = StartWorldFile(R"({"gravity": {"x": 0, "y": -10}, "body": [
        {"type": 2, "position": {"x": 0, "y": 5}, "fixture": [{"density": 1,
         "polygon": {"vertices": {"x": [-1, 1, 1, -1], "y": [-1, -1, 1, 1]}}}]},
        {"type": 0, "fixture": [{"edge": {"vertex1": {"x": -10, "y": 0},
         "vertex2": {"x": 10, "y": 0}}}]}]})");
    const std::string path = Record(0, 130);
    // The file is gone: the replay reads nothing but the recording.
    std::filesystem::remove(world);
    EXPECT_NE(ReadFile(path).find("\nrow " + world + "\ntest file " + world + "\n"),
              std::string::npos);
    std::string output;
    EXPECT_EQ(Replay(path, &output), 0) << output;
    EXPECT_FALSE(std::filesystem::exists(world));
}

double s_clock = 0.0;
int s_selectAt = -1; ///< the frame on which the panel selects the last row
int s_frame = 0;

TEST_F(RecordingTest, FileThatJoinsAWatchedFolderJoinsTheReplayedListToo)
{
    const std::string first = m_folder.Path() + "/a.json";
    const std::string later = m_folder.Path() + "/b.json";
    const char* const world = R"({"body": [{"type": 2, "position": {"x": 0, "y": 5},
        "fixture": [{"density": 1, "circle": {"radius": 1}}]}]})";
    WriteFile(first, world);
    delete g_test;
    g_test = nullptr;
    double (*const clock)() = g_shellClock;
    g_shellClock = [] { return s_clock; };
    testing::internal::CaptureStdout();
    OpenWorldPaths({m_folder.Path()});
    CreateFirstTest();
    std::string error;
    const std::string path = m_folder.Path() + "/watched.run";
    ASSERT_TRUE(StartRecording(path, error)) << error;
    s_selectAt = 30;
    for (s_frame = 0; s_frame < 90; ++s_frame)
    {
        if (s_frame == 10)
        {
            WriteFile(later, world);
            s_clock += 10.0;
        }
        RunFrame(
            []
            {
                if (s_frame == s_selectAt)
                {
                    g_testSelection = g_testCount - 1;
                }
            });
    }
    StopRecording();
    testing::internal::GetCapturedStdout();
    g_shellClock = clock;
    const int firstFileRow = RegistryRowCount();
    EXPECT_EQ(g_testCount, firstFileRow + 2);
    std::filesystem::remove(first);
    std::filesystem::remove(later);

    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("\n10 row " + later + "\n"), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find("\n30 set selection file " + later + "\n"), std::string::npos);
    std::string output;
    EXPECT_EQ(Replay(path, &output), 0) << output;
    EXPECT_EQ(g_testCount, firstFileRow + 2);
    EXPECT_EQ(g_testIndex, firstFileRow + 1);
}

// ---------------------------------------------------------------------------------------------
// Other processes.

const char* const k_childReplay = "RECORDING_TEST_REPLAY";
const char* const k_childHeap = "RECORDING_TEST_HEAP";

/// Leaves the heap of this process laid out differently for each `layout`: blocks the size of
/// Box2D's allocator chunks taken and given back in a pattern of the layout's, so that the
/// world's memory lands elsewhere and in another order.
void ShiftHeap(int layout)
{
    static std::vector<void*> kept;
    std::vector<void*> blocks;
    for (int i = 0; i < 64 * layout; ++i)
    {
        blocks.push_back(std::malloc(16 * 1024 + size_t(48 * (i % 5))));
        kept.push_back(std::malloc(size_t(24 + 40 * (i % 9))));
    }
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        if ((i * 7 + size_t(layout)) % 3 != 0)
        {
            std::free(blocks[i]);
        }
        else
        {
            kept.push_back(blocks[i]);
        }
    }
}

/// Replays `path` headless in a new process of this program with heap layout `layout`; returns
/// its lines: the exit status and where the world's first contact lies.
std::string ReplayInChild(const std::string& path, int layout)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command =
        std::string(k_childReplay) + "='" + path + "' " + k_childHeap + "=" +
        std::to_string(layout) + " '" + self +
        "' --gtest_filter=RecordingChild.* --gtest_also_run_disabled_tests 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        return "";
    }
    std::string lines;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
    {
        if (std::strncmp(buffer, "child ", 6) == 0)
        {
            lines += buffer;
        }
    }
    pclose(pipe);
    return lines;
}

std::string ChildValue(const std::string& lines, const std::string& name)
{
    const size_t at = lines.find("child " + name + " ");
    if (at == std::string::npos)
    {
        return "";
    }
    const size_t begin = at + 7 + name.size();
    return lines.substr(begin, lines.find('\n', begin) - begin);
}

TEST(RecordingChild, DISABLED_Replay)
{
    const char* path = std::getenv(k_childReplay);
    if (path == nullptr)
    {
        return; // runs only as a child process of the tests below
    }
    ShiftHeap(std::atoi(std::getenv(k_childHeap)));
    std::string error;
    if (!LoadReplay(path, error))
    {
        std::printf("child error %s\n", error.c_str());
        return;
    }
    const int status = RunHeadlessReplay();
    const b2Contact* contact = g_test->World()->GetContactList();
    std::printf("child status %d\nchild contact %p\n", status, static_cast<const void*>(contact));
}

TEST_F(RecordingTest, TwoProcessesWithDifferentHeapLayoutsReplayTheSameDigests)
{
    // Recorded by the testbed program, replayed here under three heap layouts. With contacts
    // kept in address order, layouts 1 and 2 put them in another order than the recording's
    // process did and the long drives differ within 20 s of simulated time.
    const std::string replays = std::string(TESTBED_SOURCE_DIR) + "/tests/replays/";
    for (const char* name :
         {"particles-driving.run", "particles-long-drive.run", "particles-bombs-and-drags.run"})
    {
        const std::string base = ReplayInChild(replays + name, 0);
        EXPECT_EQ(ChildValue(base, "status"), "0") << name << "\n" << base;
        for (const int layout : {1, 2})
        {
            const std::string other = ReplayInChild(replays + name, layout);
            EXPECT_EQ(ChildValue(other, "status"), "0") << name << " layout " << layout << "\n"
                                                        << other;
            // The same run with its contacts elsewhere in memory.
            EXPECT_NE(ChildValue(base, "contact"), ChildValue(other, "contact")) << name;
        }
    }
}

TEST_F(RecordingTest, RecordingStartedInTheMiddleOfARunReplaysInAFreshProcess)
{
    testing::internal::CaptureStdout();
    RunScript(0, 180); // not recorded: the recording keeps it as its lead-in
    testing::internal::GetCapturedStdout();
    const std::string path = Record(180, 420);
    EXPECT_NE(ReadFile(path).find("\n180 record\n"), std::string::npos);
    for (const int layout : {0, 2})
    {
        const std::string child = ReplayInChild(path, layout);
        EXPECT_EQ(ChildValue(child, "status"), "0") << "heap layout " << layout << "\n" << child;
    }
}

void NoPanel() {}

WorldFileTest::Clock::time_point s_fileClock;
std::string s_recordingPath;

/// The dynamic body of the running world.
const b2Body* DynamicBody()
{
    for (const b2Body* body = g_test->World()->GetBodyList(); body; body = body->GetNext())
    {
        if (body->GetType() == b2_dynamicBody)
        {
            return body;
        }
    }
    return nullptr;
}

/// Replays `path` as the window does: the lead-in at once, then frame by frame with the panel's
/// phase, until the replay ends.
void ReplayAsTheWindowDoes(const std::string& path)
{
    std::string error;
    ASSERT_TRUE(LoadReplay(path, error)) << error;
    const int leadIn = BeginReplay();
    for (int frame = 0; frame < leadIn && ReplayActive(); ++frame)
    {
        RunHeadlessFrame();
    }
    while (ReplayActive())
    {
        RunFrame(NoPanel);
    }
    EXPECT_FALSE(ReplayFailed());
}

TEST_F(RecordingTest, RunRecordedAfterAWindowReplayReplaysHeadless)
{
    // A world file's run and the particles test's: each replayed in the window, then going on
    // live while the panel's "Record" records part of it.
    const std::string world = m_folder.Path() + "/ball.json";
    WriteFile(world, R"({"gravity": {"x": 0, "y": -10}, "body": [
        {"type": 2, "position": {"x": 0, "y": 5}, "fixture": [{"density": 1,
         "circle": {"radius": 0.5}}]},
        {"type": 0, "fixture": [{"edge": {"vertex1": {"x": -10, "y": 0},
         "vertex2": {"x": 10, "y": 0}}}]}]})");
    for (const bool worldFile : {true, false})
    {
        SCOPED_TRACE(worldFile ? "world file" : "particles test");
        delete g_test;
        g_test = nullptr;
        ForgetWorldFiles();
        g_testIndex = 0;
        testing::internal::CaptureStdout();
        OpenWorldPaths(worldFile ? std::vector<std::string>{world} : std::vector<std::string>{});
        CreateFirstTest();
        testing::internal::GetCapturedStdout();
        // The first recording starts in the middle of its run: its replay has a lead-in.
        testing::internal::CaptureStdout();
        RunScript(0, 100);
        testing::internal::GetCapturedStdout();
        const std::string first = Record(100, 300);
        WorldFileTest::s_now = [] { return s_fileClock; };
        testing::internal::CaptureStdout();
        ReplayAsTheWindowDoes(first);
        for (int frame = 0; frame < 30; ++frame)
        {
            s_fileClock += std::chrono::milliseconds(100);
            RunFrame(NoPanel);
        }
        // The box is checked and unchecked in the panel, in the frame's panel phase.
        s_recordingPath = m_folder.Path() + "/after-replay.run";
        const std::string second = s_recordingPath;
        HandleKey('d');
        for (s_frame = 0; s_frame < 200; ++s_frame)
        {
            s_fileClock += std::chrono::milliseconds(100);
            RunFrame(
                []
                {
                    if (s_frame == 10)
                    {
                        std::string error;
                        EXPECT_TRUE(StartRecording(s_recordingPath, error)) << error;
                    }
                    if (s_frame == 190)
                    {
                        StopRecording();
                    }
                });
        }
        testing::internal::GetCapturedStdout();
        WorldFileTest::s_now = WorldFileTest::Clock::now;
        std::string output;
        EXPECT_EQ(Replay(second, &output), 0) << output;
    }
}

TEST_F(RecordingTest, WindowReplayOfAWorldFileHandsOverTheWorldAsItEnded)
{
    const std::string world = StartWorldFile(R"({"gravity": {"x": 0, "y": -10}, "body": [
        {"type": 2, "position": {"x": 0, "y": 5}, "fixture": [{"density": 1,
         "circle": {"radius": 0.5}}]}]})");
    const std::string path = Record(0, 90);
    // The file is there when the replay ends: the world goes on from where the replay left it,
    // and the file is read again only once it changes.
    WorldFileTest::s_now = [] { return s_fileClock; };
    testing::internal::CaptureStdout();
    ReplayAsTheWindowDoes(path);
    const float ended = DynamicBody()->GetPosition().y;
    s_fileClock += std::chrono::seconds(1);
    RunFrame(NoPanel);
    const float handedOver = DynamicBody()->GetPosition().y;
    WriteFile(world, R"({"body": [{"type": 2, "position": {"x": 0, "y": 5}}]})");
    s_fileClock += std::chrono::seconds(1);
    RunFrame(NoPanel);
    testing::internal::GetCapturedStdout();
    WorldFileTest::s_now = WorldFileTest::Clock::now;
    EXPECT_LT(ended, 4.0f);
    EXPECT_LT(handedOver, ended) << "the world was read again from its file";
    EXPECT_EQ(DynamicBody()->GetPosition().y, 5.0f) << "a change of the file is read";
}

int s_switchAt = -1; ///< the frame on which the panel selects the particles test again

TEST_F(RecordingTest, RecordingStartedInAWorldFileKeepsTheSwitchesASwitchBackRestores)
{
    // The particles test runs without warm starting; a world file that asks for it runs a
    // while; the recording starts there, and a switch back to the particles test must give it
    // the switches it had, in a fresh process too.
    const std::string world = m_folder.Path() + "/flags.json";
    WriteFile(world, R"({"gravity": {"x": 0, "y": -10}, "warmStarting": true,
        "allowSleep": true, "continuousPhysics": true, "body": [{"type": 2, "awake": true,
        "position": {"x": 0, "y": 5}, "massData-mass": 1, "massData-I": 1,
        "fixture": [{"density": 1, "circle": {"radius": 1}}]}]})");
    delete g_test;
    g_test = nullptr;
    testing::internal::CaptureStdout();
    OpenWorldPaths({world});
    g_testIndex = 0;
    CreateFirstTest();
    g_settings.useWarmStarting = false;
    for (s_frame = 0; s_frame < 120; ++s_frame)
    {
        RunFrame([] { g_testSelection = s_frame == 30 ? 1 : g_testSelection; });
    }
    ASSERT_EQ(g_testIndex, 1);
    ASSERT_TRUE(g_settings.useWarmStarting);
    const std::string path = m_folder.Path() + "/from-file.run";
    std::string error;
    ASSERT_TRUE(StartRecording(path, error)) << error;
    s_switchAt = 150;
    for (; s_frame < 420; ++s_frame)
    {
        if (s_frame > s_switchAt)
        {
            HandleKey('d');
        }
        RunFrame([] { g_testSelection = s_frame == s_switchAt ? 0 : g_testSelection; });
    }
    StopRecording();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(g_testIndex, 0);
    EXPECT_FALSE(g_settings.useWarmStarting);
    EXPECT_NE(ReadFile(path).find("\nkept useSleep 1 useWarmStarting 0 useTimeOfImpact 1 "
                                  "useSubStepping 0\n"),
              std::string::npos)
        << ReadFile(path);
    const std::string child = ReplayInChild(path, 1);
    EXPECT_EQ(ChildValue(child, "status"), "0") << child;
}

TEST_F(RecordingTest, KeptSwitchesReadByNameAndInTheFirstFormOfFourValues)
{
    // A switch a "kept" line leaves out (a recording older than the switch) keeps its start-up
    // value.
    const struct
    {
        const char* line;
        bool kept;
        int32 warmStarting;
    } cases[] = {
        {"kept", false, 1},
        {"kept 1 0 1 0", true, 0},
        {"kept useSleep 1 useWarmStarting 0 useTimeOfImpact 1 useSubStepping 0", true, 0},
        {"kept useWarmStarting 0", true, 0},
        {"kept useSubStepping 0", true, 1},
    };
    const std::string path = m_folder.Path() + "/kept.run";
    for (const auto& c : cases)
    {
        WriteFile(path, std::string("testbed-recording 1\n") + c.line + "\nend 0\n");
        std::string error;
        ASSERT_TRUE(LoadReplay(path, error)) << error;
        BeginReplay();
        const KeptShellState state = GetKeptShellState();
        EndReplay();
        EXPECT_EQ(state.switchesKept, c.kept) << c.line;
        EXPECT_EQ(state.switches.useWarmStarting, c.warmStarting) << c.line;
        EXPECT_EQ(state.switches.useSleep, 1) << c.line;
        EXPECT_EQ(state.switches.useTimeOfImpact, 1) << c.line;
        EXPECT_EQ(state.switches.useSubStepping, 0) << c.line;
    }
}

TEST_F(RecordingTest, RowsAreNamedByTestNameOrPathAndTheirNumbersStillRead)
{
    // Registered tests by name, world files by path (a path listed again by its count), and the
    // first form, the row's number.
    const std::vector<std::string> paths = {"a.json", "w/level.json", "a.json"};
    const int files = RegistryRowCount(); // the first world file's row
    const struct
    {
        std::string text;
        int row;
    } cases[] = {
        {"\"Physics-driven particles\"", 0},
        {"file a.json", files},
        {"file w/level.json", files + 1},
        {"file:2 a.json", files + 2},
        {"0", 0},
        {std::to_string(files + 2), files + 2},
        {std::to_string(files + 3), -1},
        {"\"Physics-driven\"", -1},
        {"Physics-driven particles", -1},
        {"file b.json", -1},
        {"file:3 a.json", -1},
        {"file:1 a.json", -1},
        {"file", -1},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(NamedRow(c.text, paths), c.row) << c.text;
    }
    // What the journal writes names what it wrote it for.
    testing::internal::CaptureStdout();
    for (const std::string& path : paths)
    {
        AddWorldFileRow(path);
    }
    testing::internal::GetCapturedStdout();
    for (int row = 0; row < g_testCount; ++row)
    {
        EXPECT_EQ(NamedRow(RowName(row), paths), row) << RowName(row);
    }
}

// ---------------------------------------------------------------------------------------------
// Malformed recordings: one line naming the line.

struct MalformedCase
{
    const char* text;
    int line;
    const char* reason;
};

const MalformedCase k_malformed[] = {
    {"", 1, "empty file"},
    {"hello\n", 1, "not a recording"},
    {"testbed-recording 1\ntest 0\n0 key 97 0\n", 3, "no end line"},
    {"testbed-recording 1\ntest 7\nend 1\n", 2, "is not a header line"},
    {"testbed-recording 1\ntest \"Nothing\"\nend 1\n", 2, "is not a header line"},
    {"testbed-recording 1\nrow a.json\ntest file b.json\nend 1\n", 3, "is not a header line"},
    {"testbed-recording 1\nset selection file a.json\nend 1\n", 2, "out of range"},
    {"testbed-recording 1\n0 set selection file a.json\nend 1\n", 2, "out of range"},
    {"testbed-recording 1\nwindow 0 720\nend 1\n", 2, "is not a header line"},
    {"testbed-recording 1\ncamera 0 nan 1\nend 1\n", 2, "is not a header line"},
    {"testbed-recording 1\ncamera 3e38 0 1\nend 1\n", 2, "is not a header line"},
    {"testbed-recording 1\nrandom 1 2 3\nend 1\n", 2, "is not a header line"},
    {"testbed-recording 1\nset hertz 500\nend 1\n", 2, "out of range"},
    {"testbed-recording 1\nset gravity 1\nend 1\n", 2, "unknown variable"},
    {"testbed-recording 1\nswitch followCar 2\nend 1\n", 2, "is not a header line"},
    {"testbed-recording 1\nkept 1 2 0 0\nend 1\n", 2, "kept: a switch is not 0 or 1"},
    {"testbed-recording 1\nkept useSleep 2\nend 1\n", 2, "kept: a switch is not 0 or 1"},
    {"testbed-recording 1\nkept showShapes 1\nend 1\n", 2, "not a switch world files keep"},
    {"testbed-recording 1\nkept useSleep\nend 1\n", 2, "is not a header line"},
    {"testbed-recording 1\nfit 0 0 1\nend 1\n", 2, "is not a header line"},
    {"testbed-recording 1\n5 key 97 0\n4 key 97 0\nend 9\n", 3, "not a frame number at or after 5"},
    {"testbed-recording 1\n0 key 300 0\nend 1\n", 2, "out of range"},
    {"testbed-recording 1\n0 button 0 1 5\nend 1\n", 2, "out of range"},
    {"testbed-recording 1\n0 fly 1\nend 1\n", 2, "unknown event"},
    {"testbed-recording 1\n0 panel Explode\nend 1\n", 2, "unknown action"},
    {"testbed-recording 1\n0 set selection 3\nend 1\n", 2, "out of range"},
    // A row that joins the list later is not there yet: by its number or by its path.
    {"testbed-recording 1\n0 set selection 1\n5 row a.json\nend 9\n", 2, "out of range"},
    {"testbed-recording 1\n0 set selection file a.json\n5 row a.json\nend 9\n", 2, "out of range"},
    {"testbed-recording 1\n5 row a.json\n5 set selection 1\n6 set selection 2\nend 9\n", 4,
     "out of range"},
    {"testbed-recording 1\n0 panel Pause\n0 key 97 0\nend 1\n", 3, "input event after a panel"},
    {"testbed-recording 1\n| text\nend 1\n", 2, "follows no file"},
    {"testbed-recording 1\n0 file a.json\n! broken\n| text\nend 1\n", 4, "after the error"},
    {"testbed-recording 1\n59 digest 2 00 1 2\nend 60\n", 2, "digest: expected"},
    {"testbed-recording 1\n3 key 97 0\nend 2\n", 3, "end: expected"},
    // At most a day of frames at 60 Hz.
    {"testbed-recording 1\nend 5184001\n", 2, "at most 5184000"},
    {"testbed-recording 1\n5184001 key 97 0\nend 5184001\n", 2, "at most 5184000"},
    {"testbed-recording 1\nend 2\n0 key 97 0\n", 3, "after the end line"},
    {"testbed-recording 1\n0 key 97 0\ntest 0\nend 2\n", 3, "header lines come first"},
};

TEST_F(RecordingTest, MalformedRecordingIsRefusedWithItsLineNumber)
{
    const std::string path = m_folder.Path() + "/bad.run";
    for (const MalformedCase& c : k_malformed)
    {
        WriteFile(path, c.text);
        std::string error;
        EXPECT_FALSE(LoadReplay(path, error)) << c.text;
        EXPECT_EQ(error.rfind(path + ":" + std::to_string(c.line) + ": ", 0), 0u)
            << c.text << " -> " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " -> " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
    std::string error;
    EXPECT_FALSE(LoadReplay(m_folder.Path() + "/missing.run", error));
    EXPECT_NE(error.find("could not open the recording"), std::string::npos) << error;
}

TEST_F(RecordingTest, RecordingBeyondTheMemoryOrTheLineLimitIsRefusedWithItsLine)
{
    // A comment line of more than 64 MiB: refused at its line, without holding all of it.
    const std::string path = m_folder.Path() + "/long.run";
    {
        std::ofstream file(path, std::ios::binary);
        file << k_recordingMagic << "\n# " << std::string((size_t(64) << 20) - 1, 'x')
             << "\nend 1\n";
    }
    std::string error;
    EXPECT_FALSE(LoadReplay(path, error));
    EXPECT_EQ(error, path + ":2: a line longer than 64 MiB, the limit of a recording's line");

    // A recording whose read text does not fit in the memory left: the line where it ran out.
    if (testsupport::FailedAllocationsAbort())
    {
        GTEST_SKIP() << "a failed allocation ends the process under this memory checker";
    }
    const std::string big = m_folder.Path() + "/big.run";
    {
        std::ofstream file(big, std::ios::binary);
        file << k_recordingMagic << "\n0 file w.json\n";
        const std::string line = "| " + std::string(1000, ' ') + "\n";
        for (int i = 0; i < 300000; ++i)
        {
            file << line;
        }
        file << "end 1\n";
    }
    EXPECT_EXIT(
        {
            // Room for about 100 MB more than the process holds now.
            size_t pages = 0;
            std::ifstream("/proc/self/statm") >> pages;
            rlimit limit;
            ::getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(100) << 20);
            ::setrlimit(RLIMIT_AS, &limit);
            std::string outOfMemory;
            const bool loaded = LoadReplay(big, outOfMemory);
            std::fprintf(stderr, "%s\n", outOfMemory.c_str());
            std::exit(loaded ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), ":[0-9]+: out of memory reading the recording");
}

} // namespace
