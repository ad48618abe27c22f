// A shell in its start-up state around a recording test, for the shell's unit tests.

#ifndef SHELL_FIXTURE_H
#define SHELL_FIXTURE_H

#include "Recording.h"
#include "Shell.h"
#include "TestProbe.h"

#include <cstdlib>
#include <string>
#include <vector>

/// Records what the shell forwards to the running test.
class RecordingTest : public TestProbe
{
public:
    RecordingTest() : m_othersAlive(s_alive++) { ++s_created; }
    ~RecordingTest() override { --s_alive; }

    void Step(Settings* settings) override
    {
        s_events.push_back("step " + std::to_string(settings->hertz));
        m_swapsAtStep = fakegl::Get().swapCount;
        if (m_moveCamera)
        {
            settings->viewCenter += b2Vec2(3.0f, -2.0f);
        }
        Test::Step(settings);
    }
    void KeyPressed(unsigned char key) override
    {
        s_events.push_back(std::string("key ") + char(key));
    }
    void KeyReleased(unsigned char key) override
    {
        s_events.push_back(std::string("up ") + char(key));
    }
    void MouseDown(const b2Vec2& p) override
    {
        s_events.push_back("down");
        Test::MouseDown(p);
    }
    void MouseUp(const b2Vec2& p) override
    {
        s_events.push_back("mouse up");
        Test::MouseUp(p);
    }

    static Test* Create() { return new RecordingTest; }

    static inline int s_alive = 0;   ///< recording tests in existence
    static inline int s_created = 0; ///< recording tests ever created
    const int m_othersAlive;         ///< other recording tests alive at this one's creation
    static inline std::vector<std::string> s_events; ///< what every recording test was told
    int m_swapsAtStep = -1;
    bool m_moveCamera = false;
};

/// Replays the recording `path` headless in this process, its output kept off the test's (in
/// `printed` when given); returns the exit status a headless replay would have, or -1, with a
/// failure added, when it does not load.
inline int ReplayHeadless(const std::string& path, std::string* printed = nullptr)
{
    std::string error;
    if (!LoadReplay(path, error))
    {
        ADD_FAILURE() << error;
        return -1;
    }
    testing::internal::CaptureStdout();
    const int status = RunHeadlessReplay();
    const std::string output = testing::internal::GetCapturedStdout();
    if (printed != nullptr)
    {
        *printed = output;
    }
    g_drawingEnabled = true;
    return status;
}

/// The shell's state (ShellState, all of it) at its start-up values around each test; the test
/// running at the end is destroyed.
class ShellGlobalsTest : public FakeGlTest
{
protected:
    void SetUp() override
    {
        FakeGlTest::SetUp();
        ResetShellState();
    }

    void TearDown() override
    {
        ResetShellState();
        FakeGlTest::TearDown();
    }
};

/// The shell as the program starts it, on the particles test, with every random draw as at
/// the program's start; a replay left running ends with the test.
class ProgramStartTest : public ShellGlobalsTest
{
protected:
    void SetUp() override
    {
        ShellGlobalsTest::SetUp();
        std::srand(1);
        ForgetWorldFiles();
        CreateFirstTest();
    }

    void TearDown() override
    {
        EndReplay();
        g_drawingEnabled = true;
        ShellGlobalsTest::TearDown();
    }
};

class ShellTest : public ShellGlobalsTest
{
protected:
    void SetUp() override
    {
        ShellGlobalsTest::SetUp();
        RunRecordingTest();
    }

    /// Makes a new recording test the running test, the one row of the list.
    void RunRecordingTest()
    {
        g_testCount = 1;
        g_testSelection = 0;
        g_currentEntry = &s_entry;
        RecordingTest::s_events.clear();
        m_test = new RecordingTest;
        g_test = m_test;
        ApplyWindowSize(1280, 720);
    }

    /// The window pixel (from the top-left corner) where the projection in force draws `p`.
    static b2Vec2 WorldToPixel(const b2Vec2& p)
    {
        const fakegl::Ortho o = fakegl::OrthoOf(GL_PROJECTION);
        const auto& viewport = fakegl::Get().viewport;
        const double u = (p.x - o.left) / (o.right - o.left);
        const double v = (p.y - o.bottom) / (o.top - o.bottom);
        return b2Vec2(static_cast<float>(viewport[0] + u * viewport[2]),
                      static_cast<float>(g_windowHeight - (viewport[1] + v * viewport[3])));
    }

    static inline TestEntry s_entry = {"Recording", RecordingTest::Create};
    RecordingTest* m_test = nullptr; ///< g_test until a test replaces (and destroys) it
};

#endif
