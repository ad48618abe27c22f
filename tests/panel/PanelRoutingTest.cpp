// Which side gets each input event: the control panel or the shell. The window callbacks offer
// every event to the panel first and hand to the shell only what the panel does not keep; these
// tests take the same route and check what reaches the running test and the camera.

#include "PanelFixture.h"

#include <gtest/gtest.h>

namespace
{

/// What the window callbacks do with each event.
void Wheel(int direction, int x, int y)
{
    if (!PanelMouseWheel(0, direction, x, y))
    {
        HandleMouseWheel(direction);
    }
}

void Button(int button, int state, int x, int y)
{
    if (!PanelMouseButton(button, state, x, y))
    {
        HandleMouseButton(button, state, x, y);
    }
}

void Motion(int x, int y)
{
    if (!PanelMouseMotion(x, y))
    {
        HandleMouseMotion(x, y);
    }
}

void Key(unsigned char key)
{
    if (!PanelKey(key, 0, 0))
    {
        HandleKey(key);
    }
}

void KeyUp(unsigned char key)
{
    if (!PanelKeyUp(key, 0, 0))
    {
        HandleKeyUp(key);
    }
}

/// In a 1280-pixel-wide window the scene is x 0 to 1019 and the panel x 1020 to 1279.
constexpr int k_lastScenePixel = 1280 - k_panelWidth - 1;
constexpr int k_firstPanelPixel = 1280 - k_panelWidth;
constexpr int k_y = 360;

class PanelRouting : public PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // A dynamic box under the centre of the scene, to be grabbed there.
        m_box = m_test->AddBox(ScreenToWorld(k_lastScenePixel / 2, k_y), 1.0f);
    }

    b2Body* m_box = nullptr;
};

TEST_F(PanelRouting, WheelZoomsOnlyOverTheScene)
{
    struct Case
    {
        int x;
        bool zooms;
    };
    const Case cases[] = {
        {0, true}, {k_lastScenePixel, true}, {k_firstPanelPixel, false}, {1279, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.x);
        const float zoom = g_viewZoom;
        const fakegl::Ortho before = fakegl::OrthoOf(GL_PROJECTION);
        Wheel(1, c.x, k_y);
        EXPECT_EQ(g_viewZoom != zoom, c.zooms);
        EXPECT_EQ(fakegl::OrthoOf(GL_PROJECTION).top != before.top, c.zooms);
    }
}

TEST_F(PanelRouting, PressOverThePanelAndItsReleaseNeverReachTheScene)
{
    const int buttons[] = {GLUT_LEFT_BUTTON, GLUT_RIGHT_BUTTON};
    for (int button : buttons)
    {
        SCOPED_TRACE(button);
        Button(button, GLUT_DOWN, k_firstPanelPixel, k_y);
        EXPECT_FALSE(g_panning);
        // A drag from the panel into the scene and a release there stay with the panel too.
        const b2Vec2 center = g_settings.viewCenter;
        Motion(k_lastScenePixel / 2, k_y);
        Motion(100, k_y);
        Button(button, GLUT_UP, 100, k_y);
        EXPECT_EQ(g_settings.viewCenter, center);
    }
    EXPECT_TRUE(RecordingTest::s_events.empty());
    EXPECT_EQ(m_test->m_mouseJoint, nullptr);
}

// A drag that starts in the scene belongs to the scene until its release, wherever the pointer
// goes: a release over the panel must still end it, or the mouse joint would stay behind.
TEST_F(PanelRouting, DragFromTheSceneFollowsThePointerOverThePanelAndEndsThere)
{
    Button(GLUT_LEFT_BUTTON, GLUT_DOWN, k_lastScenePixel / 2, k_y);
    ASSERT_NE(m_test->m_mouseJoint, nullptr);
    Motion(k_firstPanelPixel + 50, k_y - 40);
    EXPECT_EQ(m_test->m_mouseJoint->GetTarget(), ScreenToWorld(k_firstPanelPixel + 50, k_y - 40));
    Button(GLUT_LEFT_BUTTON, GLUT_UP, k_firstPanelPixel + 50, k_y - 40);
    EXPECT_EQ(m_test->m_mouseJoint, nullptr);
    EXPECT_EQ(RecordingTest::s_events, (std::vector<std::string>{"down", "mouse up"}));

    // The same for a right-button pan: it moves the camera over the panel and ends there.
    Button(GLUT_RIGHT_BUTTON, GLUT_DOWN, 500, k_y);
    ASSERT_TRUE(g_panning);
    const b2Vec2 center = g_settings.viewCenter;
    Motion(k_firstPanelPixel + 100, k_y);
    EXPECT_NE(g_settings.viewCenter, center);
    Button(GLUT_RIGHT_BUTTON, GLUT_UP, k_firstPanelPixel + 100, k_y);
    EXPECT_FALSE(g_panning);
}

// A key's release goes to the side that got its press, whoever has the keyboard by then: a
// release kept by the panel would leave the test's drive key held.
TEST_F(PanelRouting, KeyReleaseGoesWhereItsPressWent)
{
    SetPanelHasKeyboard(false);
    Key('a');
    SetPanelHasKeyboard(true); // say a click put a panel field in charge meanwhile
    KeyUp('a');
    EXPECT_EQ(RecordingTest::s_events, (std::vector<std::string>{"key a", "up a"}));

    // A key typed into a panel field stays there, release included.
    RecordingTest::s_events.clear();
    SetPanelHasKeyboard(true);
    Key('d');
    SetPanelHasKeyboard(false);
    KeyUp('d');
    EXPECT_TRUE(RecordingTest::s_events.empty());
    Key('d');
    KeyUp('d');
    EXPECT_EQ(RecordingTest::s_events, (std::vector<std::string>{"key d", "up d"}));
}

} // namespace
