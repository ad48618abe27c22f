// The solver iteration counts of the settings record (the panel's "Vel Iters" and "Pos Iters")
// reach the world's step through the shell's frame.

#include "ShellFixture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

/// A stack of boxes that start sunk into each other and into the ground, so that both the
/// velocity and the position iterations shape the first steps.
std::vector<b2Body*> AddSunkenStack(TestProbe& test)
{
    test.AddGround();
    std::vector<b2Body*> boxes;
    for (int i = 0; i < 6; ++i)
    {
        boxes.push_back(test.AddBox(b2Vec2(0.1f * (i % 2), 0.4f + 0.85f * i), 0.5f));
    }
    return boxes;
}

std::vector<b2Vec2> Positions(const std::vector<b2Body*>& bodies)
{
    std::vector<b2Vec2> positions;
    for (const b2Body* body : bodies)
    {
        positions.push_back(body->GetPosition());
    }
    return positions;
}

constexpr int k_frames = 20;

using SolverIterations = ShellTest;

// Each frame must step the world exactly as a direct step with the record's counts does.
TEST_F(SolverIterations, FramesStepTheWorldWithTheSettingsCounts)
{
    struct Case
    {
        int32 velocityIters;
        int32 positionIters;
    };
    const Case cases[] = {{1, 0}, {1, 3}, {8, 0}, {8, 3}, {30, 10}};
    std::vector<std::vector<b2Vec2>> results;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.velocityIters << "/" << c.positionIters);
        delete g_test;
        m_test = new RecordingTest;
        g_test = m_test;
        const std::vector<b2Body*> boxes = AddSunkenStack(*m_test);
        g_settings.velocityIters = c.velocityIters;
        g_settings.positionIters = c.positionIters;

        TestProbe reference;
        const std::vector<b2Body*> referenceBoxes = AddSunkenStack(reference);
        for (int i = 0; i < k_frames; ++i)
        {
            RunFrame(nullptr);
            reference.m_world->Step(1.0f / 60.0f, c.velocityIters, c.positionIters);
        }
        EXPECT_EQ(Positions(boxes), Positions(referenceBoxes));
        results.push_back(Positions(boxes));
    }
    // The scene tells every pair of counts apart, so a count the step ignored shows above.
    for (size_t i = 0; i < results.size(); ++i)
    {
        for (size_t j = i + 1; j < results.size(); ++j)
        {
            EXPECT_NE(results[i], results[j]) << "cases " << i << " and " << j;
        }
    }
}

} // namespace
