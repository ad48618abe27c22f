// The particles test draws the scene in its own colours and switches the world's drawing off;
// bodies it does not know (a bomb) are drawn as the world would draw them, and nothing else.

#include "ParticlesProbe.h"
#include "TestProbe.h"

#include <gtest/gtest.h>

namespace
{

/// Solid shapes whose fill is the world's colour of an awake or sleeping dynamic body.
std::vector<fakegl::Primitive> WorldColouredFills()
{
    std::vector<fakegl::Primitive> fills;
    for (const fakegl::Primitive& fan : fakegl::PrimitivesOf(GL_TRIANGLE_FAN))
    {
        const fakegl::Color& c = fan.vertices.front().color;
        if ((c.r == 0.45f && c.g == 0.35f && c.b == 0.35f) ||
            (c.r == 0.3f && c.g == 0.3f && c.b == 0.3f))
        {
            fills.push_back(fan);
        }
    }
    return fills;
}

class ParticlesOtherBodiesTest : public FakeGlTest
{
};

TEST_F(ParticlesOtherBodiesTest, ABombIsDrawnInTheWorldsColoursWhileShapesAreOn)
{
    ParticlesProbe test;
    Settings settings;
    test.KeyPressed('a');
    for (int i = 0; i < 60; ++i)
    {
        test.Step(&settings);
    }
    ASSERT_GT(test.m_particles.size(), 10u);
    fakegl::Reset();
    test.Step(&settings);
    EXPECT_TRUE(WorldColouredFills().empty()) << "particles are points, not shapes";

    test.LaunchRandomBomb();
    const b2Body* bombBody = test.World()->GetBodyList(); // the newest body
    fakegl::Reset();
    test.Step(&settings);
    const std::vector<fakegl::Primitive> fills = WorldColouredFills();
    ASSERT_EQ(fills.size(), 1u);
    ASSERT_EQ(fills[0].vertices.size(), size_t(k_circleSegments));
    const b2Vec2 bomb = bombBody->GetPosition();
    EXPECT_NEAR(fills[0].vertices[0].x, bomb.x + 0.3f, 1e-4);
    EXPECT_NEAR(fills[0].vertices[0].y, bomb.y, 1e-4);

    settings.showShapes = 0;
    fakegl::Reset();
    test.Step(&settings);
    EXPECT_TRUE(WorldColouredFills().empty()) << "the world draws no shapes without \"Shapes\"";
}

} // namespace
