// The searches that nudge a float a representable value at a time.

#include "WorldJsonFloats.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using worldjson::NudgeOrder;

TEST(FloatNudge, TriesTheStartThenEachDistanceInItsOrderUpToTheReach)
{
    const struct
    {
        NudgeOrder order;
        int reach;
        std::vector<int> tried; ///< in float steps from the start
    } cases[] = {
        {NudgeOrder::e_upFirst, 2, {0, 1, -1, 2, -2}},
        {NudgeOrder::e_downFirst, 2, {0, -1, 1, -2, 2}},
        {NudgeOrder::e_upFirst, 0, {0}},
    };
    for (const auto& c : cases)
    {
        const float start = 3.0f;
        std::vector<int> tried;
        float found = 0.0f;
        const bool any = worldjson::NearestAcceptedFloat(
            start, c.reach, c.order,
            [&](float candidate)
            {
                // Turns the candidate back into a signed step count by walking from the start one
                // float at a time. At most one of the two loops runs, and a candidate equal to the
                // start leaves 0.
                int steps = 0;
                for (float x = start; x < candidate; x = std::nextafter(x, INFINITY))
                {
                    ++steps;
                }
                for (float x = start; x > candidate; x = std::nextafter(x, -INFINITY))
                {
                    --steps;
                }
                tried.push_back(steps);
                // Refusing every candidate makes the search run to the end of its reach, so
                // `tried` holds the whole order.
                return false;
            },
            &found);
        EXPECT_FALSE(any);
        EXPECT_EQ(found, 0.0f) << "left as it was";
        EXPECT_EQ(tried, c.tried);
    }
    float found = 0.0f;
    // Two steps down comes fifth in this order (0, 1, -1, 2, -2), so the search has to pass four
    // refusals and then stop early, inside its reach of 4.
    const float wanted = worldjson::FloatSteps(3.0f, -2);
    EXPECT_TRUE(worldjson::NearestAcceptedFloat(
        3.0f, 4, NudgeOrder::e_upFirst, [wanted](float x) { return x == wanted; }, &found));
    EXPECT_EQ(found, wanted);
}

TEST(FloatNudge, VectorSearchTakesTheNearestInTheSumOfSteps)
{
    const b2Vec2 start(1.0f, 1.0f);
    // 3 steps in sum (2 + 1), against 2 for `near` (1 + 1), so the order of the search decides
    // which one is found.
    const b2Vec2 far(worldjson::FloatSteps(1.0f, 2), worldjson::FloatSteps(1.0f, 1));
    const b2Vec2 near(worldjson::FloatSteps(1.0f, -1), worldjson::FloatSteps(1.0f, 1));
    const b2Vec2 found =
        worldjson::NearestAcceptedVector(start, 4, [&](b2Vec2 v) { return v == far || v == near; });
    EXPECT_EQ(found, near);
    // With nothing accepted the start comes back, so the result alone does not tell this from an
    // accepted start.
    EXPECT_EQ(worldjson::NearestAcceptedVector(start, 4, [](b2Vec2) { return false; }), start);
}

} // namespace
