// The frame loop around the test's step: each frame's text starts again below the title, and a
// camera that the test moves, in either coordinate, is projected in the same frame.

#include "ShellFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace
{

/// A test whose every step moves the camera by `offset`.
class CameraMovingTest : public TestProbe
{
public:
    explicit CameraMovingTest(const b2Vec2& offset) : m_offset(offset) {}

    void Step(Settings* settings) override
    {
        settings->viewCenter += m_offset;
        Test::Step(settings);
    }

    const b2Vec2 m_offset;
};

using ShellFrame = ShellTest;

TEST_F(ShellFrame, ACameraTheStepMovesInEitherCoordinateIsProjectedInThatFrame)
{
    for (const b2Vec2& offset : {b2Vec2(0.0f, 1.5f), b2Vec2(-2.0f, 0.0f)})
    {
        SCOPED_TRACE(::testing::Message() << offset.x << ", " << offset.y);
        delete g_test;
        m_test = nullptr;
        g_test = new CameraMovingTest(offset);
        const b2Vec2 center = g_settings.viewCenter + offset;

        RunFrame(nullptr);
        ASSERT_EQ(g_settings.viewCenter, center);
        const fakegl::Ortho o = fakegl::OrthoOf(GL_PROJECTION);
        EXPECT_NEAR(0.5 * (o.left + o.right), center.x, 1e-4);
        EXPECT_NEAR(0.5 * (o.bottom + o.top), center.y, 1e-4);
    }
}

TEST_F(ShellFrame, EveryFrameStartsItsTextLinesBelowTheTitle)
{
    g_settings.paused = 1;
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        const size_t before = fakegl::Get().texts.size();
        RunFrame(nullptr);
        const std::vector<fakegl::Text>& texts = fakegl::Get().texts;
        ASSERT_EQ(texts.size(), before + 2);
        EXPECT_EQ(texts[before].text, "****PAUSED****");
        EXPECT_EQ(texts[before].y, 30.0);
        EXPECT_EQ(texts[before + 1].text, "Recording");
        EXPECT_EQ(texts[before + 1].x, 5.0);
        EXPECT_EQ(texts[before + 1].y, 15.0);
    }
}

/// The scissor box in force when the panel drew, as GL reports it.
std::array<int, 4> s_scissorAtPanel;

TEST_F(ShellFrame, NothingOfTheSceneIsDrawnWhereThePanelDrawsAtAnyWindowSize)
{
    // The panel's stored picture shows what the panel drew over the cleared framebuffer: the
    // scene's drawing must end left of the panel's area, also in a window no wider than the
    // panel (where the projection keeps the last viewport with an area).
    const int sizes[][2] = {{1280, 720}, {800, 600}, {300, 200}, {260, 400}, {200, 300}, {0, 0}};
    for (const auto& size : sizes)
    {
        SCOPED_TRACE(::testing::Message() << size[0] << "x" << size[1]);
        fakegl::SetWindowSize(size[0], size[1]);
        ApplyWindowSize(size[0], size[1]);
        RunFrame(
            []
            {
                glGetIntegerv(GL_SCISSOR_BOX, s_scissorAtPanel.data());
                EXPECT_FALSE(fakegl::Get().enabled[GL_SCISSOR_TEST]);
            });
        const Viewport scene = ViewportArea(size[0], size[1]);
        const Viewport panel = PanelArea(size[0], size[1]);
        EXPECT_EQ(s_scissorAtPanel, (std::array<int, 4>{0, 0, scene.width, scene.height}));
        EXPECT_LE(s_scissorAtPanel[0] + s_scissorAtPanel[2], panel.x);
        EXPECT_EQ(panel.x + panel.width, size[0]) << "the panel reaches the window's right edge";
        EXPECT_EQ(panel.height, size[1]);
        for (const fakegl::Text& text : fakegl::Get().texts)
        {
            EXPECT_TRUE(text.scissored) << text.text;
            EXPECT_LE(text.scissor[0] + text.scissor[2], panel.x) << text.text;
        }
        fakegl::Get().texts.clear();
    }
    fakegl::SetWindowSize(1280, 720);
}

} // namespace
