// The frame loop around the test's step: each frame's text starts again below the title, and a
// camera that the test moves, in either coordinate, is projected in the same frame.

#include "ShellFixture.h"

#include <gtest/gtest.h>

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

} // namespace
