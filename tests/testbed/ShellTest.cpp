#include "ShellFixture.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

using Events = std::vector<std::string>;

TEST_F(ShellTest, StartUpClampsTheIndexIntoTheRegistryAndCreatesItsTest)
{
    // With one row in the registry the only valid index is 0, so an index past the end (5) and a
    // negative one (-3) must both land there.
    for (int index : {0, 5, -3})
    {
        g_testIndex = index;
        CreateFirstTest();
        EXPECT_EQ(g_testCount, 1);
        EXPECT_EQ(g_testIndex, 0);
        EXPECT_EQ(g_testSelection, 0);
        EXPECT_EQ(g_currentEntry, &g_testRegistry[0]);
        EXPECT_STREQ(g_currentEntry->name, "Physics-driven particles");
        EXPECT_NE(g_test, nullptr);
    }
    // The list ends with a row whose name and creator are null; the count of 1 leaves that row
    // out.
    EXPECT_EQ(g_testRegistry[1].name, nullptr);
    EXPECT_EQ(g_testRegistry[1].create, nullptr);
}

TEST_F(ShellTest, ResettingTheShellDestroysTheTestAndForgetsWhatTheRunLeft)
{
    const int alive = RecordingTest::s_alive;
    // Opening the empty folder may print its notice, so stdout is captured until the world-file
    // calls are done.
    testing::internal::CaptureStdout();
    const TempFolder empty("shell-reset");
    OpenWorldPaths({empty.Path()}); // a folder without world files: a notice
    AddWorldFileRow("a.json");
    testing::internal::GetCapturedStdout();
    ShowStatus("saved");
    HandleKey('?');
    g_settings.useSleep = 0;
    g_panelHertz = 7.0f;
    // Makes sure there is a notice to lose; without it the check for an empty list after the reset
    // would prove nothing.
    ASSERT_FALSE(Notices().empty());
    ResetShellState();
    // The fixture's recording test was counted in `alive`, so exactly one fewer remains. TearDown
    // resets the shell a second time, which means a reset must also work when g_test is already
    // null.
    EXPECT_EQ(RecordingTest::s_alive, alive - 1);
    EXPECT_EQ(g_test, nullptr);
    EXPECT_EQ(WorldFileRowCount(), 0);
    EXPECT_EQ(SaveFolder(), ".");
    EXPECT_TRUE(Notices().empty());
    EXPECT_EQ(StatusLine(), "");
    EXPECT_FALSE(HelpShown());
    EXPECT_EQ(g_settings.useSleep, 1);
    EXPECT_EQ(g_panelHertz, 60.0f);
    EXPECT_EQ(g_viewZoom, k_startViewZoom);
}

TEST_F(ShellTest, WindowTitleNamesTheLibraryVersion)
{
    EXPECT_EQ(WindowTitle(), "Box2D Version 2.4.0");
}

TEST_F(ShellTest, ShellKeysActOnTheShellAndEveryOtherKeyGoesToTheTest)
{
    HandleKey('p');
    EXPECT_EQ(g_settings.paused, 1);
    HandleKey('p');
    EXPECT_EQ(g_settings.paused, 0);

    HandleKey('z');
    EXPECT_FLOAT_EQ(g_viewZoom, 0.275f);
    HandleKey('x');
    // x scales by 0.9, so it does not exactly undo the z before it: 0.275 * 0.9 = 0.2475. The
    // view's half height is 25 times the zoom around y = 20, which puts the top at 26.1875.
    EXPECT_FLOAT_EQ(g_viewZoom, 0.2475f);
    EXPECT_NEAR(fakegl::OrthoOf(GL_PROJECTION).top, 20.0 + 25.0 * 0.2475, 1e-4);

    HandleKey(' ');
    EXPECT_NE(m_test->m_bombBody, nullptr);
    const b2Vec2 bomb = m_test->m_bombBody->GetPosition();
    EXPECT_EQ(bomb.y, 30.0f);
    // The bomb's height is fixed but its x varies, so only the range is checked.
    EXPECT_LE(std::abs(bomb.x), 15.0f);

    for (unsigned char key : {'a', 'Z', 'X', 'R', 'P', '4', '\r'})
    {
        HandleKey(key);
        HandleKeyUp(key);
    }
    HandleKeyUp('p');
    // The event list was not cleared since the start, so this comparison also proves that the
    // presses of p, z, x and space never reached the test. Releases are passed on even for a shell
    // key, hence the final "up p". Shell letters are lower case only: Z, X, R and P go to the
    // test.
    EXPECT_EQ(RecordingTest::s_events,
              (Events{"key a", "up a", "key Z", "up Z", "key X", "up X", "key R", "up R", "key P",
                      "up P", "key 4", "up 4", "key \r", "up \r", "up p"}));
}

TEST_F(ShellTest, BracketsWrapTheSelectionWithoutSwitchingAtOnce)
{
    struct BracketCase
    {
        int count;
        int selection;
        unsigned char key;
        int expected;
    };
    // A single row wraps onto itself; with three rows, '[' at 0 gives 2 and ']' at 2 gives 0.
    const BracketCase cases[] = {{1, 0, '[', 0}, {1, 0, ']', 0}, {3, 0, '[', 2},
                                 {3, 2, ']', 0}, {3, 1, ']', 2}, {3, 1, '[', 0}};
    for (const BracketCase& c : cases)
    {
        g_testCount = c.count;
        g_testSelection = c.selection;
        HandleKey(c.key);
        EXPECT_EQ(g_testSelection, c.expected) << c.count << " tests, " << c.selection << c.key;
    }
    // The keys change only the selection. The switch belongs to RunFrame, which is not called
    // here, so the made-up count of 3 never leads to a row being created.
    EXPECT_EQ(g_test, m_test);
    EXPECT_TRUE(RecordingTest::s_events.empty());
}

TEST_F(ShellTest, EscapeEndsTheProcessWithStatusZero)
{
    // The exit happens in a child process, so the test program itself goes on.
    EXPECT_EXIT(HandleKey(27), ::testing::ExitedWithCode(0), "");
}

TEST_F(ShellTest, RestartReplacesTheTestAndKeepsTheCamera)
{
    g_viewZoom = 3.0f;
    g_settings.viewCenter.Set(5.0f, 6.0f);
    g_settings.paused = 1;
    // A restart creates its test from the registry, so row 0 is swapped for the recording entry;
    // the cast of g_test below relies on this. The row must be put back for later cases, and the
    // checks in the loop are EXPECTs so that a failure still reaches that line.
    const TestEntry registered = g_testRegistry[0];
    g_testRegistry[0] = s_entry;
    // The unary plus turns both lambdas into plain function pointers, giving the list a single
    // element type.
    for (auto restart : {+[] { RestartTest(); }, +[] { HandleKey('r'); }})
    {
        const int created = RecordingTest::s_created;
        restart();
        EXPECT_EQ(RecordingTest::s_created, created + 1);
        EXPECT_EQ(RecordingTest::s_alive, 1);
        EXPECT_EQ(static_cast<RecordingTest*>(g_test)->m_othersAlive, 0)
            << "the old test is destroyed before the new one is created";
        EXPECT_EQ(g_currentEntry, &g_testRegistry[0]);
        EXPECT_FLOAT_EQ(g_viewZoom, 3.0f);
        EXPECT_FLOAT_EQ(g_settings.viewCenter.x, 5.0f);
        // Half height is 25 * 3 = 75 around the kept centre y = 6, so the bottom edge is at -69.
        EXPECT_NEAR(fakegl::OrthoOf(GL_PROJECTION).bottom, 6.0 - 75.0, 1e-3);
        EXPECT_EQ(g_settings.paused, 1);
    }
    g_testRegistry[0] = registered;
}

TEST_F(ShellTest, PauseAndSingleStepButtonsSetTheFlags)
{
    TogglePause();
    EXPECT_EQ(g_settings.paused, 1);
    TogglePause();
    EXPECT_EQ(g_settings.paused, 0);
    RequestSingleStep();
    EXPECT_EQ(g_settings.paused, 1);
    EXPECT_EQ(g_settings.stepOnce, 1);
    // A second request must leave the pause on: it sets the flag, where TogglePause would flip it.
    RequestSingleStep();
    EXPECT_EQ(g_settings.paused, 1);
}

// Ctrl + left press selects (the inspector's) and neither picks nor aims, with Shift too.
TEST_F(ShellTest, ShiftAloneAimsABombCtrlSelectsAndEveryOtherLeftPressPicks)
{
    struct PressCase
    {
        int modifiers;
        const char* reaches; ///< "aim", "pick" or "select"
    };
    const PressCase cases[] = {{0, "pick"},
                               {GLUT_ACTIVE_SHIFT, "aim"},
                               {GLUT_ACTIVE_SHIFT | GLUT_ACTIVE_CTRL, "select"},
                               {GLUT_ACTIVE_SHIFT | GLUT_ACTIVE_ALT, "pick"},
                               {GLUT_ACTIVE_CTRL, "select"},
                               {GLUT_ACTIVE_CTRL | GLUT_ACTIVE_ALT, "select"}};
    for (const PressCase& c : cases)
    {
        const std::string reaches = c.reaches;
        RecordingTest::s_events.clear();
        // Zeroed so that a selecting press, which must not pass its position to the test, can be
        // told from one that does.
        m_test->m_mouseWorldPos.SetZero();
        fakegl::Get().modifiers = c.modifiers;
        HandleMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 300, 200);
        EXPECT_EQ(m_test->m_bombAiming, reaches == "aim") << "modifiers " << c.modifiers;
        const b2Vec2 p = ScreenToWorld(300, 200);
        EXPECT_EQ(m_test->m_mouseWorldPos.x, reaches == "select" ? 0.0f : p.x);
        EXPECT_EQ(RecordingTest::s_events, reaches == "pick" ? Events{"down"} : Events{});

        // The release comes with Ctrl held whatever the press had: modifiers must not keep it from
        // the test, or a drag or an aim would never end.
        fakegl::Get().modifiers = GLUT_ACTIVE_CTRL;
        HandleMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, 300, 200);
        EXPECT_EQ(RecordingTest::s_events.back(), "mouse up");
        EXPECT_FALSE(m_test->m_bombAiming);
    }
    // The last event is already "mouse up" from the loop, so only comparing the whole list shows
    // that the middle button added nothing.
    const Events beforeMiddle = RecordingTest::s_events;
    HandleMouseButton(GLUT_MIDDLE_BUTTON, GLUT_DOWN, 300, 200);
    HandleMouseButton(GLUT_MIDDLE_BUTTON, GLUT_UP, 300, 200);
    EXPECT_EQ(RecordingTest::s_events.back(), "mouse up");
    EXPECT_EQ(RecordingTest::s_events, beforeMiddle) << "the middle button reaches no test";
    EXPECT_FALSE(m_test->m_bombAiming);
}

TEST_F(ShellTest, LeftDragMovesThePickedBodysJointTarget)
{
    // The box is centred on the world point under the pixel pressed next, so the press hits it and
    // creates the mouse joint.
    b2Body* box = m_test->AddBox(ScreenToWorld(500, 400), 1.0f);
    HandleMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 500, 400);
    ASSERT_NE(m_test->m_mouseJoint, nullptr);
    EXPECT_EQ(m_test->m_mouseJoint->GetBodyB(), box);
    HandleMouseMotion(520, 380);
    const b2Vec2 target = ScreenToWorld(520, 380);
    EXPECT_EQ(m_test->m_mouseJoint->GetTarget().x, target.x);
    EXPECT_EQ(m_test->m_mouseJoint->GetTarget().y, target.y);
    HandleMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, 520, 380);
    EXPECT_EQ(m_test->m_mouseJoint, nullptr);
}

TEST_F(ShellTest, FrameStepsWithThePanelsHertzThenDrawsTitleAndPanelBeforeTheSwap)
{
    // The panel callback is a plain function pointer and cannot capture, so it reports through
    // statics. They outlive the case, hence the clear; the texts stay empty unless the callback
    // runs.
    static std::vector<std::string> s_textsAtPanel;
    static int s_swapsAtPanel;
    s_textsAtPanel.clear();
    g_panelHertz = 25.0f;
    g_settings.paused = 1;
    RunFrame(+[]
             {
                 s_textsAtPanel = fakegl::TextStrings();
                 s_swapsAtPanel = fakegl::Get().swapCount;
             });

    EXPECT_EQ(RecordingTest::s_events, Events{"step 25.000000"});
    EXPECT_EQ(g_settings.hertz, 25.0f);
    // m_swapsAtStep starts at -1, so 0 shows both that the step ran and that it came before the
    // swap.
    EXPECT_EQ(m_test->m_swapsAtStep, 0);
    EXPECT_EQ(s_swapsAtPanel, 0);
    EXPECT_EQ(fakegl::Get().swapCount, 1);
    EXPECT_EQ(s_textsAtPanel, (std::vector<std::string>{"****PAUSED****", "Recording"}));
    EXPECT_EQ(fakegl::Get().clearCount, 1);
    EXPECT_EQ(fakegl::Get().lastClearMask,
              static_cast<GLbitfield>(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));

    const fakegl::Text& title = fakegl::Get().texts.back();
    EXPECT_EQ(title.x, 5.0);
    EXPECT_EQ(title.y, 15.0);
    // The paused line is drawn at y = 30 and moves the next line down by 15, giving 45.
    EXPECT_EQ(m_test->m_textY, 45) << "text lines restart at y = 30 every frame";
}

TEST_F(ShellTest, ACameraMovedByTheTestIsProjectedInTheSameFrame)
{
    m_test->m_moveCamera = true;
    RunFrame(nullptr);
    const fakegl::Ortho o = fakegl::OrthoOf(GL_PROJECTION);
    // The recording test's step moves the centre by (3, -2) from its start at (0, 20), giving (3,
    // 18).
    EXPECT_NEAR((o.bottom + o.top) / 2.0, 18.0, 1e-4);
    EXPECT_NEAR((o.left + o.right) / 2.0, 3.0, 1e-4);
}

TEST_F(ShellTest, ASelectionChangeSwitchesAfterTheFrameAndResetsTheCamera)
{
    g_testCount = 2;
    g_testSelection = 0;
    // A selection that differs from the running index is what makes RunFrame switch.
    g_testIndex = 1; // the running test counts as row 1; row 0 is selected
    g_viewZoom = 0.25f;
    RunFrame(nullptr);
    EXPECT_EQ(RecordingTest::s_events, Events{"step 60.000000"}) << "the old test draws that frame";
    EXPECT_EQ(g_testIndex, 0);
    EXPECT_EQ(RecordingTest::s_alive, 0) << "the old test is destroyed";
    EXPECT_EQ(dynamic_cast<RecordingTest*>(g_test), nullptr) << "row 0 runs";
    EXPECT_EQ(g_currentEntry, &g_testRegistry[0]);
    // A switch sets the zoom to 1, not back to the 0.25 set above; with the centre at y = 20 the
    // view then spans 20 - 25 = -5 to 20 + 25 = 45.
    EXPECT_FLOAT_EQ(g_viewZoom, 1.0f);
    const fakegl::Ortho o = fakegl::OrthoOf(GL_PROJECTION);
    EXPECT_NEAR(o.bottom, -5.0, 1e-4);
    EXPECT_NEAR(o.top, 45.0, 1e-4);
}

} // namespace
