// The shell's plot samples through the timeline: the particles test's frames as the timeline
// keeps them, through the budget dropping the oldest, a branch dropping the later ones and a
// restart starting again.

#include "Plots.h"

#include "ShellFixture.h"
#include "Timeline.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

class PlotTimelineTest : public ProgramStartTest
{
protected:
    void SetUp() override
    {
        ProgramStartTest::SetUp();
        AddTimelineListener(&PlotsListener());
    }
    void TearDown() override
    {
        RemoveTimelineListener(&PlotsListener());
        ProgramStartTest::TearDown();
        ResetTimeline();
        ThePlotSamples().Clear();
    }

    static void Run(int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            RunHeadlessFrame();
        }
    }

    /// The samples hold exactly the frames the timeline keeps, the newest of the running world.
    static void ExpectTheTimelinesFrames()
    {
        const TimelineSpan span = GetTimelineSpan();
        const std::deque<PlotFrame>& frames = ThePlotSamples().Frames();
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.front().frame, span.first);
        EXPECT_EQ(frames.back().frame, span.last);
        for (size_t i = 1; i < frames.size(); ++i)
        {
            ASSERT_LT(frames[i - 1].frame, frames[i].frame);
        }
        const PlotFrame& last = frames.back();
        const std::vector<const b2Body*> bodies =
            PlotBodies(*g_test->World(), g_test->AnchorBody());
        ASSERT_EQ(size_t(last.bodies), bodies.size());
        for (size_t b = 0; b < bodies.size(); ++b)
        {
            ASSERT_EQ(last.Body(int(b), e_bodyX), bodies[b]->GetPosition().x) << b;
            ASSERT_EQ(last.Body(int(b), e_bodyAngularVelocity), bodies[b]->GetAngularVelocity());
        }
        EXPECT_EQ(last.steps, g_test->StepsTaken());
    }
};

TEST_F(PlotTimelineTest, TheSamplesAreTheFramesTheTimelineKeeps)
{
    HandleKey('d'); // the car drives: its wheels' joints work
    Run(30);
    HandleKey('p');
    Run(5); // the world does not step: no frame is kept
    HandleKey('p');
    Run(30);
    ExpectTheTimelinesFrames();
    EXPECT_EQ(ThePlotSamples().Frames().size(), 60u);
    EXPECT_GT(ThePlotSamples().Frames().back().joints, 0) << "the car's wheels";

    // The budget drops the oldest frames.
    SetTimelineBudget(TimelineBytes() / 2);
    ASSERT_GT(GetTimelineSpan().first, 0);
    ExpectTheTimelinesFrames();

    // Going on from ten frames back drops the later ones and keeps the new ones.
    const int branchAt = GetTimelineSpan().last - 10;
    SeekTimeline(branchAt);
    HandleKey('p'); // resume: the world is rebuilt at the frame, as it was
    Run(1);
    EXPECT_EQ(GetTimelineSpan().last, branchAt);
    ExpectTheTimelinesFrames();
    Run(3);
    EXPECT_GT(GetTimelineSpan().last, branchAt);
    ExpectTheTimelinesFrames();

    // A restart starts again from frame 0.
    RestartTest();
    EXPECT_TRUE(ThePlotSamples().Frames().empty()) << "the old run's samples dropped at once";
    Run(2);
    ExpectTheTimelinesFrames();
    EXPECT_EQ(ThePlotSamples().Frames().front().frame, 0);
}

} // namespace
