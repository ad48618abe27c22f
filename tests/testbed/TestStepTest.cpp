/*
 * Checks the settings table and one test's frame step against fixed expectations. The first tests
 * compare the table's rows and a fresh settings record with a hand-written list. The fixture tests
 * then put a settings record through the probe's step and read the outcome from three places: the
 * world (velocities, switches), the probe's own counters and text cursor, and the recorded GL
 * calls. That GL record is shared state outside the probe, so a loop that reads it from index 0
 * has to reset it for each case. The last tests cover two small numeric helpers.
 */
#include "SettingsTable.h"
#include "TestProbe.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace
{

using fakegl::Get;

/// The panel's settings as the testbed documents them, in the panel's order, group by group:
/// the recording's name, the label, the start-up value, the limits, and whether world files keep
/// it (in the world's flags).
const struct
{
    const char* name;
    // Null for settings of the group e_other; the string comparison below takes two null pointers
    // as equal and a null against any text as different.
    const char* label;
    SettingGroup group;
    // Numbers are held as double whatever the setting's own type, so switches read 0 or 1 and one
    // column serves all rows.
    double initial;
    double min;
    double max;
    bool worldFiles;
} k_documentedSettings[] = {
    {"velocityIters", "Vel Iters", SettingGroup::e_spinner, 8, 1, 500, false},
    {"positionIters", "Pos Iters", SettingGroup::e_spinner, 3, 0, 100, false},
    {"hertz", "Hertz", SettingGroup::e_spinner, 60, 5, 200, false},
    {"useSleep", "Sleep", SettingGroup::e_worldSwitch, 1, 0, 1, true},
    {"useWarmStarting", "Warm Starting", SettingGroup::e_worldSwitch, 1, 0, 1, true},
    {"useTimeOfImpact", "Time of Impact", SettingGroup::e_worldSwitch, 1, 0, 1, true},
    {"useSubStepping", "Sub-Stepping", SettingGroup::e_worldSwitch, 0, 0, 1, true},
    {"showShapes", "Shapes", SettingGroup::e_drawSwitch, 1, 0, 1, false},
    {"showJoints", "Joints", SettingGroup::e_drawSwitch, 1, 0, 1, false},
    {"showAABBs", "AABBs", SettingGroup::e_drawSwitch, 0, 0, 1, false},
    {"showContactPoints", "Contact Points", SettingGroup::e_drawSwitch, 0, 0, 1, false},
    {"showContactNormals", "Contact Normals", SettingGroup::e_drawSwitch, 0, 0, 1, false},
    {"showContactImpulses", "Contact Impulses", SettingGroup::e_drawSwitch, 0, 0, 1, false},
    {"showFrictionImpulses", "Friction Impulses", SettingGroup::e_drawSwitch, 0, 0, 1, false},
    {"showCentersOfMass", "Center of Masses", SettingGroup::e_drawSwitch, 0, 0, 1, false},
    {"showStatistics", "Statistics", SettingGroup::e_drawSwitch, 0, 0, 1, false},
    {"showProfile", "Profile", SettingGroup::e_drawSwitch, 0, 0, 1, false},
    {"readableFloats", "Readable floats", SettingGroup::e_saveSwitch, 0, 0, 1, false},
    {"selection", nullptr, SettingGroup::e_other, 0, 0, 0, false},
    {"paused", nullptr, SettingGroup::e_other, 0, 0, 1, false},
    {"stepOnce", nullptr, SettingGroup::e_other, 0, 0, 1, false},
    {"panelWidth", nullptr, SettingGroup::e_other, 260, 200, 640, false},
    {"createTool", nullptr, SettingGroup::e_other, 0, 0, 6, false},
    {"createBodyType", nullptr, SettingGroup::e_other, 2, 0, 2, false},
    {"createJointKind", nullptr, SettingGroup::e_other, 0, 0, 9, false},
    {"createGrid", nullptr, SettingGroup::e_other, 0, 0, 1, false},
    {"createGridSize", nullptr, SettingGroup::e_other, 0.25, 0.05f, 10, false},
};

TEST(SettingsTest, TheTableHoldsTheDocumentedSettingsInThePanelsOrder)
{
    // Rows sorted by group keep the table's order within each group, as the panel draws them.
    std::vector<const SettingRow*> rows;
    // One pass over the whole table per group, so rows come out in the order of this list and,
    // inside a group, in table order. A row whose group is not listed here would be dropped, and
    // the size check below would then fail.
    for (const SettingGroup group :
         {SettingGroup::e_spinner, SettingGroup::e_worldSwitch, SettingGroup::e_drawSwitch,
          SettingGroup::e_saveSwitch, SettingGroup::e_other})
    {
        for (const SettingRow& row : SettingRows())
        {
            if (row.group == group)
            {
                rows.push_back(&row);
            }
        }
    }
    // Must stop the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(rows.size(), std::size(k_documentedSettings));
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const SettingRow& row = *rows[i];
        const auto& documented = k_documentedSettings[i];
        SCOPED_TRACE(documented.name);
        EXPECT_STREQ(row.name, documented.name);
        EXPECT_STREQ(row.label, documented.label);
        EXPECT_EQ(row.initial, documented.initial);
        // Compared exactly. The lower limit of createGridSize is written 0.05f, which is the float
        // nearest 0.05 widened to double and not the double 0.05, so the table has to hold the
        // same widened float.
        EXPECT_EQ(row.min, documented.min);
        EXPECT_EQ(row.max, documented.max);
        EXPECT_EQ(KeptByWorldFiles(row), documented.worldFiles);
        EXPECT_TRUE(row.recorded);
    }
}

TEST(SettingsTest, StartsWithTheDocumentedValues)
{
    const Settings s;
    EXPECT_EQ(s.viewCenter, b2Vec2(0.0f, 20.0f));
    EXPECT_EQ(s.hertz, 60.0f);
    for (const auto& documented : k_documentedSettings)
    {
        const SettingRow* row = FindSetting(documented.name);
        ASSERT_NE(row, nullptr) << documented.name;
        // The field is a pointer to member and can be null; reading the record through a null one
        // would be undefined, so such a row is only checked for being found.
        if (row->field != nullptr)
        {
            EXPECT_EQ(s.*row->field, documented.initial) << documented.name;
        }
    }
}

class TestStepTest : public FakeGlTest
{
protected:
    /// A free-falling body: after one step its vertical velocity is -10 times the time step.
    b2Body* Faller() { return test.AddBox(b2Vec2(0.0f, 50.0f), 0.5f); }

    // GoogleTest builds a new fixture for each test, so every test starts with its own world and a
    // step count of 0.
    TestProbe test;
};

TEST_F(TestStepTest, ConstructorBuildsTheWorldAndItsAnchor)
{
    EXPECT_EQ(test.m_world->GetGravity(), b2Vec2(0.0f, -10.0f));
    // The anchor is the one body of a new world, so tests that add bodies count from 1. Having no
    // fixture, it neither collides nor adds a shape to what is drawn.
    ASSERT_EQ(test.BodyCount(), 1);
    EXPECT_EQ(test.m_world->GetBodyList(), test.m_anchorBody);
    EXPECT_EQ(test.m_anchorBody->GetType(), b2_staticBody);
    EXPECT_EQ(test.m_anchorBody->GetPosition(), b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(test.m_anchorBody->GetFixtureList(), nullptr);
    EXPECT_EQ(test.m_textY, k_textTopY);
    EXPECT_EQ(test.m_bombBody, nullptr);
    EXPECT_EQ(test.m_mouseJoint, nullptr);
    EXPECT_FALSE(test.m_bombAiming);
    EXPECT_EQ(test.m_bombAimStart, b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(test.m_mouseWorldPos, b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(test.m_stepsTaken, 0);
    EXPECT_EQ(test.m_contactPointCount, 0);
    EXPECT_EQ(test.m_profileMax.step, 0.0f);
    EXPECT_EQ(test.m_profileTotal.solveTOI, 0.0f);
    EXPECT_EQ(test.m_debugDraw.GetFlags(), 0u);
}

/// One frame under each combination of pause, single-step request and frequency.
struct PauseCase
{
    const char* name;
    float hertz;
    int32 paused;
    int32 stepOnce;
    // Seconds; 0 stands for a frame that must not advance the world or the step count.
    float expectedTimeStep;
    // What the frame leaves in the record: a request is used up only while paused, and a running
    // frame leaves it at 1.
    int32 expectedStepOnce;
    bool pausedLine;
};

TEST_F(TestStepTest, PauseAndSingleStepDecideTheTimeStep)
{
    // The last row's frequency is above zero, yet 1 / 1e-40 is 1e40, beyond the largest float
    // (about 3.4e38), so the time step would be infinite and is expected to become 0.
    const PauseCase cases[] = {
        {"running", 60.0f, 0, 0, 1.0f / 60.0f, 0, false},
        {"running ignores a step request", 60.0f, 0, 1, 1.0f / 60.0f, 1, false},
        {"paused", 60.0f, 1, 0, 0.0f, 0, true},
        {"paused single step", 60.0f, 1, 1, 1.0f / 60.0f, 0, true},
        {"single step at 30 Hz", 30.0f, 1, 1, 1.0f / 30.0f, 0, true},
        {"zero hertz", 0.0f, 0, 0, 0.0f, 0, false},
        {"negative hertz", -5.0f, 0, 0, 0.0f, 0, false},
        {"hertz so small the step is infinite", 1e-40f, 0, 0, 0.0f, 0, false},
    };
    for (const PauseCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        fakegl::Reset();
        TestProbe probe;
        b2Body* body = probe.AddBox(b2Vec2(0.0f, 50.0f), 0.5f);
        Settings settings;
        settings.hertz = c.hertz;
        settings.paused = c.paused;
        settings.stepOnce = c.stepOnce;

        probe.Step(&settings);

        // Starting from rest, one step gives gravity times the time step: about -0.167 at 60 Hz,
        // -0.333 at 30 Hz, and 0 when no time passes.
        EXPECT_FLOAT_EQ(body->GetLinearVelocity().y, -10.0f * c.expectedTimeStep);
        EXPECT_EQ(settings.stepOnce, c.expectedStepOnce);
        EXPECT_EQ(settings.paused, c.paused);
        EXPECT_EQ(probe.m_stepsTaken, c.expectedTimeStep > 0.0f ? 1 : 0);
        const std::vector<std::string> lines = fakegl::TextStrings();
        if (c.pausedLine)
        {
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines[0], "****PAUSED****");
            EXPECT_EQ(Get().texts[0].y, 30.0);
            EXPECT_EQ(Get().texts[0].x, 5.0);
            // The line was drawn at 30 and moved the cursor down by 15, ready for the next line.
            EXPECT_EQ(probe.m_textY, 45);
        }
        else
        {
            EXPECT_TRUE(lines.empty());
            EXPECT_EQ(probe.m_textY, 30);
        }
    }
}

TEST_F(TestStepTest, PausedFramesNeverCountAndASingleStepCountsOnce)
{
    b2Body* body = Faller();
    Settings settings;
    settings.paused = 1;
    for (int i = 0; i < 3; ++i)
    {
        test.Step(&settings);
    }
    EXPECT_EQ(test.m_stepsTaken, 0);
    EXPECT_EQ(body->GetPosition().y, 50.0f);

    settings.stepOnce = 1;
    test.Step(&settings);
    // The first of these two frames clears the request, so this one is an ordinary paused frame. A
    // request left standing would give two steps and twice the velocity checked below.
    test.Step(&settings);
    EXPECT_EQ(test.m_stepsTaken, 1);
    EXPECT_FLOAT_EQ(body->GetLinearVelocity().y, -10.0f / 60.0f);
}

TEST_F(TestStepTest, SettingsReachTheWorldAndTheDrawFlagsEveryFrame)
{
    Settings settings;
    const struct
    {
        int32 on;
        uint32 flags;
    } rounds[] = {{0, 0u},
                  {1, b2Draw::e_shapeBit | b2Draw::e_jointBit | b2Draw::e_aabbBit |
                          b2Draw::e_centerOfMassBit}};
    // Both rounds run on the same world, off first and then on, so a switch applied only on the
    // first frame would fail the second round.
    for (const auto& round : rounds)
    {
        SCOPED_TRACE(round.on);
        settings.showShapes = settings.showJoints = settings.showAABBs = round.on;
        settings.showCentersOfMass = round.on;
        settings.useSleep = settings.useWarmStarting = round.on;
        settings.useTimeOfImpact = settings.useSubStepping = round.on;
        test.Step(&settings);
        EXPECT_EQ(test.m_debugDraw.GetFlags(), round.flags);
        EXPECT_EQ(test.m_world->GetAllowSleeping(), round.on == 1);
        EXPECT_EQ(test.m_world->GetWarmStarting(), round.on == 1);
        EXPECT_EQ(test.m_world->GetContinuousPhysics(), round.on == 1);
        EXPECT_EQ(test.m_world->GetSubStepping(), round.on == 1);
    }
}

TEST_F(TestStepTest, TheWorldDrawsItselfThroughTheTestsDrawer)
{
    test.AddBox(b2Vec2(0.0f, 5.0f), 1.0f);
    Settings settings = QuietSettings();
    test.Step(&settings);
    EXPECT_TRUE(fakegl::PrimitivesOf(GL_TRIANGLE_FAN).empty());

    settings.showShapes = 1;
    test.Step(&settings);
    // Exactly one fan, since the frame before drew none and the anchor has no shape; its four
    // vertices are the box's corners.
    ASSERT_EQ(fakegl::PrimitivesOf(GL_TRIANGLE_FAN).size(), 1u);
    EXPECT_EQ(fakegl::PrimitivesOf(GL_TRIANGLE_FAN)[0].vertices.size(), 4u);
}

TEST_F(TestStepTest, TextLinesStackDownwardsInTheirFixedOrder)
{
    Settings settings;
    settings.paused = 1;
    settings.showStatistics = 1;
    settings.showProfile = 1;
    test.SetTextY(k_textTopY);
    test.Step(&settings);

    const std::vector<std::string> lines = fakegl::TextStrings();
    const char* prefixes[] = {"****PAUSED****",
                              "bodies/contacts/joints = ",
                              "proxies/height/balance/quality = ",
                              "frame time/fps = ",
                              "step = ",
                              "step [ave] (max) = ",
                              "collide [ave] (max) = ",
                              "solve [ave] (max) = ",
                              "solve init [ave] (max) = ",
                              "solve velocity [ave] (max) = ",
                              "solve position [ave] (max) = ",
                              "solveTOI [ave] (max) = ",
                              "broad-phase [ave] (max) = "};
    ASSERT_EQ(lines.size(), std::size(prefixes));
    for (size_t i = 0; i < lines.size(); ++i)
    {
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix and leaves out the numbers, which vary with timing.
        EXPECT_EQ(lines[i].rfind(prefixes[i], 0), 0u) << lines[i];
        EXPECT_EQ(Get().texts[i].x, 5.0);
        EXPECT_EQ(Get().texts[i].y, 30.0 + 15.0 * i);
    }
    // Thirteen lines of 15 below the top at 30 put the cursor at 225; the last line itself stands
    // at 210.
    EXPECT_EQ(test.m_textY, 30 + 15 * 13);
}

TEST_F(TestStepTest, TitleIsDrawnAsItStandsEvenWithPercentSigns)
{
    // Used as a printf format, this title would read arguments nobody passed, and the double
    // percent sign would shrink to one.
    test.DrawTitle(5, 15, "100% %s %n %d");
    ASSERT_EQ(Get().texts.size(), 1u);
    EXPECT_EQ(Get().texts[0].text, "100% %s %n %d");
    EXPECT_EQ(Get().texts[0].x, 5.0);
    EXPECT_EQ(Get().texts[0].y, 15.0);
}

TEST(StepShareTest, IsTheStepsPercentOfTheFrameWithin0And100)
{
    struct Case
    {
        float stepMs;
        float frameMs;
        float share;
    };
    // Plain shares are 100 * step / frame, so 4 of 16 gives 25. The rest are edges: a frame time
    // of 0 or NaN gives 0, a negative step gives 0, and 20 of 16, which would be 125, is held at
    // 100.
    const Case cases[] = {
        {4.0f, 16.0f, 25.0f}, {16.0f, 16.0f, 100.0f}, {900.0f, 950.0f, 94.736842f},
        {0.0f, 16.0f, 0.0f},  {3.0f, 0.0f, 0.0f},     {20.0f, 16.0f, 100.0f}, // timer jitter
        {-1.0f, 16.0f, 0.0f}, {1.0f, NAN, 0.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(StepShare(c.stepMs, c.frameMs), c.share) << c.stepMs << " of " << c.frameMs;
    }
}

TEST(RandomInRangeTest, MapsRandToTheClosedRange)
{
    const int seeds[] = {1, 7, 12345};
    for (int seed : seeds)
    {
        std::srand(seed);
        const int raw = std::rand();
        // Seeding again makes the helper draw the same number as the raw one above, so its result
        // can be predicted exactly.
        std::srand(seed);
        const float value = RandomInRange(-15.0f, 15.0f);
        // The low 15 bits give 0 to 32767, and dividing by 32767 reaches both 0 and 1. Bits of 0
        // map to -15 and bits of 32767 to 15, which is why both ends of the range are allowed
        // below.
        EXPECT_EQ(value, 30.0f * (static_cast<float>(raw & 32767) / 32767.0f) - 15.0f);
        EXPECT_GE(value, -15.0f);
        EXPECT_LE(value, 15.0f);
    }
}

} // namespace
