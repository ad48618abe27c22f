/*
 * Checks how window size, zoom and view centre become an orthographic projection, and how keys,
 * wheel and right-drag change it. The tests call the testbed's handlers directly, then read the
 * result from the recorded GL matrix or through ScreenToWorld. Zoom and centre live in globals, so
 * a test that sets them by hand has to apply the projection, or go through a handler that does,
 * before it reads the matrix.
 */
#include "ShellFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using CameraTest = ShellTest;

// The half height is 25 m times the zoom, so the start zoom of 0.25 gives 6.25 m either side of y
// = 20, from 13.75 to 26.25. The width follows from the viewport's aspect ratio, with k_panelWidth
// taken off the window first.
TEST_F(CameraTest, StartUpViewSpansTwelveAndAHalfMetresAroundTheStartCentre)
{
    const fakegl::Ortho o = fakegl::OrthoOf(GL_PROJECTION);
    const double halfWidth = 25.0 * 0.25 * (1280.0 - k_panelWidth) / 720.0;
    EXPECT_NEAR(o.bottom, 13.75, 1e-4);
    EXPECT_NEAR(o.top, 26.25, 1e-4);
    EXPECT_NEAR(o.left, -halfWidth, 1e-4);
    EXPECT_NEAR(o.right, halfWidth, 1e-4);
    const auto& viewport = fakegl::Get().viewport;
    EXPECT_EQ(viewport[2], 1280 - k_panelWidth);
    EXPECT_EQ(viewport[3], 720);
}

// Centre and zoom are both moved away first, so the key has to restore each. Zoom 1 around y = 20
// gives -5 to 45, and bounds that cancel out put the centre at x = 0.
TEST_F(CameraTest, HomeShowsFiftyMetresAroundTheHomeCentre)
{
    g_settings.viewCenter.Set(7.0f, -3.0f);
    g_viewZoom = 3.0f;
    HandleSpecialKey(GLUT_KEY_HOME);
    const fakegl::Ortho o = fakegl::OrthoOf(GL_PROJECTION);
    EXPECT_NEAR(o.bottom, -5.0, 1e-4);
    EXPECT_NEAR(o.top, 45.0, 1e-4);
    EXPECT_NEAR(o.left + o.right, 0.0, 1e-4);
}

struct WindowCase
{
    int width;
    int height;
};

TEST_F(CameraTest, ScreenToWorldInvertsTheProjectionAtCornersAndCentre)
{
    const float zooms[] = {0.02f, 0.25f, 1.0f, 20.0f, 300.0f};
    const WindowCase windows[] = {{1280, 720}, {800, 600}, {1920, 1080}, {300, 900}};
    for (const WindowCase& window : windows)
    {
        for (float zoom : zooms)
        {
            g_viewZoom = zoom;
            g_settings.viewCenter.Set(-4.0f, 31.0f);
            ApplyWindowSize(window.width, window.height);
            // Pixels count within the viewport, which is k_panelWidth narrower than the window.
            // The values w and h lie on its far edges.
            const int w = window.width - k_panelWidth;
            const int h = window.height;
            const int pixels[][2] = {{0, 0}, {w, 0}, {0, h}, {w, h}, {w / 2, h / 2}};
            for (const auto& pixel : pixels)
            {
                const b2Vec2 back = WorldToPixel(ScreenToWorld(pixel[0], pixel[1]));
                // The allowed error grows with the window height: 0.6 pixel at 600, 1.08 at 1080.
                const double tolerance = 1e-3 * h;
                EXPECT_NEAR(back.x, pixel[0], tolerance)
                    << window.width << "x" << window.height << " zoom " << zoom;
                EXPECT_NEAR(back.y, pixel[1], tolerance)
                    << window.width << "x" << window.height << " zoom " << zoom;
            }
        }
    }
}

// A larger zoom shows more of the world. One wheel notch scales it by 1.1 without regard to the
// key limits: 20 becomes 22, and 0.02 becomes about 0.018.
TEST_F(CameraTest, KeysStopAtTheirZoomLimitsAndTheWheelGoesPastThem)
{
    for (int i = 0; i < 100; ++i)
    {
        HandleKey('z');
    }
    EXPECT_FLOAT_EQ(g_viewZoom, 20.0f);
    HandleMouseWheel(-1);
    EXPECT_FLOAT_EQ(g_viewZoom, 22.0f);

    for (int i = 0; i < 200; ++i)
    {
        HandleKey('x');
    }
    EXPECT_FLOAT_EQ(g_viewZoom, 0.02f);
    HandleMouseWheel(1);
    EXPECT_FLOAT_EQ(g_viewZoom, 0.02f / 1.1f);
}

// At 1.1 a notch, 2000 notches make a factor above 1e82, beyond a float's range, so an unbounded
// zoom would end at zero or infinity. The second direction starts where the first one stopped.
TEST_F(CameraTest, EndlessWheelingKeepsAUsableProjection)
{
    for (int direction : {1, -1})
    {
        for (int i = 0; i < 2000; ++i)
        {
            HandleMouseWheel(direction);
        }
        const fakegl::Ortho o = fakegl::OrthoOf(GL_PROJECTION);
        EXPECT_TRUE(std::isfinite(o.left) && std::isfinite(o.right));
        EXPECT_GT(o.top - o.bottom, 1e-2) << "direction " << direction;
        EXPECT_GT(o.right, o.left) << "direction " << direction;
    }
}

TEST_F(CameraTest, AnEmptyViewportKeepsTheLastProjection)
{
    const fakegl::Ortho before = fakegl::OrthoOf(GL_PROJECTION);
    const b2Vec2 cornerBefore = ScreenToWorld(0, 0);
    for (const WindowCase& window : {WindowCase{1280, 0}, WindowCase{k_panelWidth, 720},
                                     WindowCase{100, 720}, WindowCase{0, 0}})
    {
        ApplyWindowSize(window.width, window.height);
        // Zooming is a second way to rebuild the projection, and it too must leave the bounds
        // exactly as they were.
        HandleKey('z');
        const fakegl::Ortho o = fakegl::OrthoOf(GL_PROJECTION);
        EXPECT_EQ(o.bottom, before.bottom) << window.width << "x" << window.height;
        EXPECT_EQ(o.left, before.left) << window.width << "x" << window.height;
        const b2Vec2 p = ScreenToWorld(10, 10);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        // Back to the start zoom, so that the restored window below can be compared with the first
        // view.
        g_viewZoom = k_startViewZoom;
    }
    // The last window was 0 wide, and the width stops at 0 instead of going to minus k_panelWidth,
    // which glViewport would reject.
    EXPECT_EQ(fakegl::Get().viewport[2], 0);

    ApplyWindowSize(1280, 720);
    const b2Vec2 cornerAfter = ScreenToWorld(0, 0);
    EXPECT_FLOAT_EQ(cornerAfter.x, cornerBefore.x);
    EXPECT_FLOAT_EQ(cornerAfter.y, cornerBefore.y);
}

TEST_F(CameraTest, ArrowKeysAndF1PanHalfAMetreWhateverTheZoom)
{
    struct PanCase
    {
        int key;
        b2Vec2 step;
    };
    const PanCase cases[] = {
        {GLUT_KEY_LEFT, b2Vec2(-0.5f, 0.0f)},  {GLUT_KEY_F1, b2Vec2(-0.5f, 0.0f)},
        {GLUT_KEY_RIGHT, b2Vec2(0.5f, 0.0f)},  {GLUT_KEY_UP, b2Vec2(0.0f, 0.5f)},
        {GLUT_KEY_DOWN, b2Vec2(0.0f, -0.5f)},  {GLUT_KEY_F2, b2Vec2(0.0f, 0.0f)},
        {GLUT_KEY_PAGE_UP, b2Vec2(0.0f, 0.0f)}};
    for (float zoom : {0.25f, 7.0f})
    {
        for (const PanCase& c : cases)
        {
            g_viewZoom = zoom;
            g_settings.viewCenter.Set(1.0f, 2.0f);
            // F2 and Page Up change nothing, so without this call the bottom edge checked below
            // would still belong to the previous case.
            ApplyProjection();
            HandleSpecialKey(c.key);
            EXPECT_FLOAT_EQ(g_settings.viewCenter.x, 1.0f + c.step.x) << "key " << c.key;
            EXPECT_FLOAT_EQ(g_settings.viewCenter.y, 2.0f + c.step.y) << "key " << c.key;
            // Shows that the key also renewed the matrix: Up at zoom 7 gives 2.5 - 175 = -172.5.
            EXPECT_NEAR(fakegl::OrthoOf(GL_PROJECTION).bottom,
                        g_settings.viewCenter.y - 25.0 * zoom, 1e-3)
                << "key " << c.key;
        }
    }
    EXPECT_TRUE(RecordingTest::s_events.empty()) << "special keys never reach the test";
}

TEST_F(CameraTest, RightDragKeepsTheGrabbedPointUnderTheCursor)
{
    const b2Vec2 grabbed = ScreenToWorld(400, 300);
    const b2Vec2 unset(-1000.0f, -1000.0f);
    m_test->m_mouseWorldPos = unset;
    HandleMouseButton(GLUT_RIGHT_BUTTON, GLUT_DOWN, 400, 300);
    // The third point lies left of the window, as a drag may leave it while the button is held.
    const int path[][2] = {{410, 290}, {600, 100}, {-50, 700}, {900, 650}};
    for (const auto& to : path)
    {
        HandleMouseMotion(to[0], to[1]);
        const b2Vec2 under = ScreenToWorld(to[0], to[1]);
        EXPECT_NEAR(under.x, grabbed.x, 1e-3);
        EXPECT_NEAR(under.y, grabbed.y, 1e-3);
    }
    EXPECT_NE(m_test->m_mouseWorldPos.x, unset.x) << "motion also reaches the test";
    HandleMouseButton(GLUT_RIGHT_BUTTON, GLUT_UP, 900, 650);
    // With the button released, further motion must not pan, so the centre is compared exactly.
    const b2Vec2 center = g_settings.viewCenter;
    HandleMouseMotion(100, 100);
    EXPECT_EQ(g_settings.viewCenter.x, center.x);
    EXPECT_EQ(g_settings.viewCenter.y, center.y);
}

} // namespace
