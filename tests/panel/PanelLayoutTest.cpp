// The panel's layout: sections that stay open or closed as the user left them, and the width
// that a drag on the panel's left edge sets for the panel and the scene.

#include "PanelLayout.h"
#include "Inspector.h"
#include "PanelFixture.h"

#include <gtest/gtest.h>

namespace
{

using PanelLayout = PanelTest;

/// Height of everything the panel draws, pixels, once its layout has settled (a scroll bar
/// that comes or goes lays the panel out again in the next frames).
float ContentHeight()
{
    for (int i = 0; i < 3; ++i)
    {
        PanelDraw();
    }
    return ImGui::FindWindowByName("Controls")->ContentSize.y;
}

TEST_F(PanelLayout, ASectionClosedStaysClosedAcrossASelectionChangeAndAnUndo)
{
    auto* test = static_cast<TestProbe*>(g_test);
    b2Body* first = test->AddBox(b2Vec2(0.0f, 0.0f), 0.5f);
    b2Body* second = test->AddBox(b2Vec2(3.0f, 0.0f), 0.5f);
    g_inspector.Select(g_test, first);
    PanelFrame();
    PanelFrame();
    const float open = ContentHeight();
    const int header = FindItemY(1100, "###section Selected");
    ASSERT_GE(header, 0) << "the Selected section's header";
    ClickAt(1100, header);
    PanelFrame();
    ASSERT_FALSE(PanelSectionOpen("Selected"));
    const float closed = ContentHeight();
    ASSERT_LT(closed, open - 100.0f) << "the section's fields are gone";

    // Another body: the header shows its name, the section stays closed.
    g_inspector.Select(g_test, second);
    PanelFrame();
    PanelFrame();
    EXPECT_EQ(ContentHeight(), closed) << "after selecting another body";

    // An edit and its undo rebuild the world, and the selection with it.
    ASSERT_TRUE(ApplyInspectorEvent(g_test, BodyEditEvent(g_test, second, 0, b2Vec2(1.0f, 2.0f))));
    ASSERT_TRUE(g_inspector.Undo(g_test));
    ASSERT_NE(g_inspector.Selected(), nullptr);
    PanelFrame();
    PanelFrame();
    EXPECT_EQ(ContentHeight(), closed) << "after an undo";
    EXPECT_TRUE(PanelSectionOpen("Draw")) << "the other sections keep their own state";

    ClickAt(1100, FindItemY(1100, "###section Selected"));
    PanelFrame();
    EXPECT_EQ(ContentHeight(), open) << "a second click opens it again";
}

TEST_F(PanelLayout, ADragOnTheLeftEdgeSetsTheWidthWithinItsLimitsAndTheSceneFollows)
{
    const struct
    {
        int pressX;   ///< window x of the press; the edge is at 1280 - 260 = 1020
        int releaseX; ///< where the drag ends
        int width;    ///< the panel's width after it
    } cases[] = {
        {1021, 921, 360},  // a drag of 100 px to the left widens the panel by as much
        {1024, 924, 360},  // wherever on the grip it starts
        {1021, 1061, 220}, // to the right: narrower
        {1021, 100, k_maxPanelWidth},
        {1021, 1279, k_minPanelWidth},
        {1040, 940, k_panelWidth}, // a press inside the panel, off the edge, is no drag
        {1000, 900, k_panelWidth}, // nor one in the scene
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.pressX << " to " << c.releaseX);
        g_panelWidth = k_panelWidth;
        FinishFrame();
        PanelPassiveMotion(c.pressX, 300);
        PanelFrame();
        PanelMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, c.pressX, 300);
        PanelFrame();
        PanelMouseMotion(c.releaseX, 300);
        PanelFrame();
        PanelMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, c.releaseX, 300);
        PanelFrame();
        PanelPassiveMotion(10, 10);
        PanelFrame();
        EXPECT_EQ(g_panelWidth, c.width);
        FinishFrame();
        EXPECT_EQ(TheShell().projected.width, 1280 - c.width) << "the scene has the rest";
        EXPECT_EQ(PanelArea(1280, 720).x, 1280 - c.width);
    }
    g_panelWidth = k_panelWidth;
    FinishFrame();
}

} // namespace
