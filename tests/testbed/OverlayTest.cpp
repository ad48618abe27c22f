/*
 * Steps small Box2D scenes through a probe and checks what the overlay keeps and what it draws:
 * contact points, statistics lines and profile lines. A test builds its scene, sets switches in
 * Settings and calls Step, which runs the world and draws in one go. Results are then read from
 * two places: the probe's members, such as m_contactPoints and m_profileTotal, and the primitives
 * and text strings recorded by fakegl. Calling fakegl::Reset() before a step keeps its output
 * apart from that of the steps before.
 */
#include "TestProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>

namespace
{

using fakegl::Primitive;

// googletest constructs a new fixture for each test, so contacts, step counts and profile totals
// start afresh. The base class is constructed before the probe and destroyed after it.
class OverlayTest : public FakeGlTest
{
protected:
    /// A box of half-size 0.5 sinking 0.01 into the ground, so it touches from the first step.
    b2Body* RestingBox(float x = 0.0f) { return test.AddBox({x, 0.49f}, 0.5f); }

    /// Enough resting boxes that a step takes several microseconds, Box2D's timer resolution.
    void BusyScene()
    {
        // Box centres run from -150 to -150 + 1.5 * 199 = 148.5. Boxes 1 wide placed 1.5 apart
        // leave gaps of 0.5, so they touch the ground but not each other.
        test.AddGround(200.0f);
        for (int i = 0; i < 200; ++i)
        {
            RestingBox(-150.0f + 1.5f * i);
        }
    }

    /// Quiet, and without continuous physics: its sub-steps update a resting contact again, so
    /// PreSolve would record the same points twice in one step.
    static Settings Recording()
    {
        Settings settings = QuietSettings();
        settings.useTimeOfImpact = 0;
        return settings;
    }

    TestProbe test;
};

// Box2D calls PreSolve while colliding, before its solver runs. A point seen for the first time
// therefore has no impulse yet, and a persisting one carries the impulse solved in the step
// before.
TEST_F(OverlayTest, PreSolveRecordsNewThenPersistingPointsOfTheLastStepOnly)
{
    b2Body* ground = test.AddGround();
    b2Body* box = RestingBox();
    Settings settings = Recording();

    test.Step(&settings);
    // A box lying flat gives a manifold of two points. Any other count ends the test here, before
    // the loop could read entries that were not filled.
    ASSERT_EQ(test.m_contactPointCount, 2);
    for (int i = 0; i < 2; ++i)
    {
        const ContactPoint& cp = test.m_contactPoints[i];
        EXPECT_EQ(cp.state, b2_addState);
        EXPECT_EQ(cp.normalImpulse, 0.0f);
        EXPECT_EQ(cp.tangentImpulse, 0.0f);
        const b2Body* a = cp.fixtureA->GetBody();
        const b2Body* b = cp.fixtureB->GetBody();
        // Box2D decides which fixture becomes A, so both orders are accepted and the expected sign
        // of the normal follows the order found.
        EXPECT_TRUE((a == ground && b == box) || (a == box && b == ground));
        // The normal points from A to B; the ground is below the box.
        EXPECT_NEAR(cp.normal.y, a == ground ? 1.0f : -1.0f, 1e-6f);
        // The box's bottom is at 0.49 - 0.5 = -0.01 and the ground's top at 0, so a point between
        // them is well within 0.02. The points sit at the bottom corners, x = -0.5 and 0.5, in
        // either order, hence the absolute value below.
        EXPECT_NEAR(cp.position.y, 0.0f, 0.02f);
        EXPECT_NEAR(std::fabs(cp.position.x), 0.5f, 0.02f);
    }

    test.Step(&settings);
    // Still two and not four: the count starts again with each step instead of adding to the first
    // step's points.
    ASSERT_EQ(test.m_contactPointCount, 2);
    for (int i = 0; i < 2; ++i)
    {
        EXPECT_EQ(test.m_contactPoints[i].state, b2_persistState);
        EXPECT_GT(test.m_contactPoints[i].normalImpulse, 0.0f);
    }
}

TEST_F(OverlayTest, PausedFramesStillRecordContactPoints)
{
    test.AddGround();
    RestingBox();
    Settings settings = Recording();
    // A paused frame must still run the world's collision phase, or PreSolve would not be called
    // and the count would stay 0.
    settings.paused = 1;
    test.Step(&settings);
    EXPECT_EQ(test.m_contactPointCount, 2);
}

TEST_F(OverlayTest, MoreThanCapacityPointsInOneStepRecordsAndDrawsExactlyTheCapacity)
{
    test.AddGround(900.0f);
    // Centres run from -800 to -800 + 1.5 * 1099 = 848.5, again without boxes touching each other.
    for (int i = 0; i < 1100; ++i) // two points each: 2200 in all
    {
        RestingBox(-800.0f + 1.5f * i);
    }
    Settings settings = Recording();
    settings.showContactPoints = 1;
    test.Step(&settings);

    // Of the 2200 points 2048 are kept and the other 152 dropped. The contact count below proves
    // that the world really had more to offer, so the limit lies in the recording and not in the
    // scene.
    EXPECT_EQ(test.m_contactPointCount, 2048);
    EXPECT_EQ(test.m_world->GetContactCount(), 1100);
    EXPECT_EQ(fakegl::PrimitivesOf(GL_POINTS).size(), 2048u);
}

TEST_F(OverlayTest, StatisticsLinesShowTheWorldsCounts)
{
    // Three bodies: the probe's anchor body, the ground and the box. The hinge joins the box to
    // the anchor and not to the ground, so it doesn't suppress the contact between box and ground.
    test.AddGround();
    b2Body* box = RestingBox();
    b2RevoluteJointDef hinge;
    hinge.Initialize(test.m_anchorBody, box, {0.0f, 0.5f});
    test.m_world->CreateJoint(&hinge);
    Settings settings = Recording();
    settings.showStatistics = 1;
    test.Step(&settings);

    const std::vector<std::string> lines = fakegl::TextStrings();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "bodies/contacts/joints = 3/1/1");
    char expected[128];
    // The tree's numbers depend on how Box2D balances it, so they are asked of the world after the
    // step. The proxy count is fixed at 2, one for the ground and one for the box; the anchor body
    // adds none.
    std::snprintf(expected, sizeof expected, "proxies/height/balance/quality = 2/%d/%d/%g",
                  test.m_world->GetTreeHeight(), test.m_world->GetTreeBalance(),
                  static_cast<double>(test.m_world->GetTreeQuality()));
    EXPECT_EQ(lines[1], expected);
    EXPECT_EQ(lines[2], "frame time/fps = -/- (measuring)") << "before a second was measured";
    std::snprintf(expected, sizeof expected, "step = %.2f ms",
                  static_cast<double>(test.m_world->GetProfile().step));
    EXPECT_EQ(lines[3], expected);

    // The values are chosen to show the rounding: 3.456 prints as 3.46 with two decimals, and 59.0
    // prints without any.
    FrameRate rate;
    rate.measured = true;
    rate.frameMs = 3.456f;
    rate.fps = 59.0f;
    test.SetFrameRate(rate);
    // Without the reset, indices 2 and 3 would not be sure to mean the lines of the second step.
    fakegl::Reset();
    test.Step(&settings);
    EXPECT_EQ(fakegl::TextStrings().at(2), "frame time/fps = 3.46 ms/59 (last second)");
    // The step's share of that frame time.
    std::snprintf(expected, sizeof expected, "step = %.2f ms, %.0f%% of the frame",
                  static_cast<double>(test.m_world->GetProfile().step),
                  static_cast<double>(StepShare(test.m_world->GetProfile().step, 3.456f)));
    EXPECT_EQ(fakegl::TextStrings().at(3), expected);
}

/// The eight profile fields in the order of their lines.
float b2Profile::*const k_fields[] = {
    &b2Profile::step,      &b2Profile::collide,       &b2Profile::solve,
    &b2Profile::solveInit, &b2Profile::solveVelocity, &b2Profile::solvePosition,
    &b2Profile::solveTOI,  &b2Profile::broadphase,
};

/// Values printed with two decimals, read back: half a unit in the last place, plus float slack.
constexpr double k_printTolerance = 0.0051;

// One profile line parsed back from its text. The numbers carry the rounding to two decimals, so
// they are compared with k_printTolerance and not exactly.
struct ProfileLineValues
{
    std::string label;
    double current;
    double average;
    double maximum;
};

/// The profile lines drawn, read back; every line but the pause line must be one.
std::vector<ProfileLineValues> ProfileLines()
{
    // Three numbers with two decimals, right-aligned in at least 5, 6 and 6 characters.
    const std::regex format(R"(^(.+) \[ave\] \(max\) = ( *\d+\.\d\d) \[( *\d+\.\d\d)\] )"
                            R"(\(( *\d+\.\d\d)\)$)");
    std::vector<ProfileLineValues> result;
    for (const std::string& line : fakegl::TextStrings())
    {
        if (line == "****PAUSED****")
        {
            continue;
        }
        std::smatch m;
        EXPECT_TRUE(std::regex_match(line, m, format)) << line;
        // A full match has five entries, the whole line and four groups; a failed one has none. A
        // bad line is thus reported above and left out of the result, which also makes the
        // callers' check for eight lines fail.
        if (m.size() == 5)
        {
            // Padded to exactly 5, 6 and 6 characters: no space beyond the field widths.
            const int widths[] = {5, 6, 6};
            for (int i = 0; i < 3; ++i)
            {
                const std::string number = m[i + 2];
                // The length without the padding. An average of 0.00 has 4 characters and must be
                // padded to 6, while 1234.56 has 7, overflows the field and must stand without
                // padding.
                const long digits =
                    static_cast<long>(number.size() - number.find_first_not_of(' '));
                EXPECT_EQ(m.length(i + 2), std::max<long>(widths[i], digits)) << line;
            }
            // std::stod skips leading blanks, so the padded groups can be passed as they are.
            result.push_back({m[1], std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
        }
    }
    return result;
}

TEST_F(OverlayTest, ProfileWhilePausedShowsZeroAveragesWhileMaximaAndTotalsGrow)
{
    BusyScene();
    Settings settings = Recording();
    settings.paused = 1;
    settings.showProfile = 1;

    double stepSum = 0.0;
    for (int frame = 0; frame < 3; ++frame)
    {
        fakegl::Reset();
        // Taken before the step, so the comparison below shows that this very frame added to the
        // total.
        const float previousTotal = test.m_profileTotal.step;
        test.Step(&settings);
        const b2Profile& p = test.m_world->GetProfile();
        stepSum += p.step;

        // Paused frames add to totals and maxima but not to the number of steps. The average would
        // divide by zero here, so the lines must show 0.00 instead.
        EXPECT_EQ(test.m_stepsTaken, 0);
        EXPECT_GT(test.m_profileTotal.step, previousTotal);
        // The sum is kept in double and narrowed once, while the probe adds in float;
        // EXPECT_FLOAT_EQ allows for the few last-place units between them.
        EXPECT_FLOAT_EQ(test.m_profileTotal.step, static_cast<float>(stepSum));
        EXPECT_GE(test.m_profileMax.step, p.step);

        const std::vector<ProfileLineValues> lines = ProfileLines();
        ASSERT_EQ(lines.size(), 8u);
        // Same order as k_fields, so one index picks both the label and the field it is checked
        // against.
        const char* labels[] = {"step",           "collide",        "solve",    "solve init",
                                "solve velocity", "solve position", "solveTOI", "broad-phase"};
        for (int i = 0; i < 8; ++i)
        {
            const ProfileLineValues& line = lines[i];
            EXPECT_EQ(line.label, labels[i]);
            EXPECT_EQ(line.average, 0.0) << line.label;
            EXPECT_NEAR(line.current, p.*k_fields[i], k_printTolerance) << line.label;
            EXPECT_NEAR(line.maximum, test.m_profileMax.*k_fields[i], k_printTolerance)
                << line.label;
        }
    }
}

TEST_F(OverlayTest, ProfileAverageDividesTheTotalOfAllFramesByTheFramesThatStepped)
{
    BusyScene();
    Settings settings = Recording();
    settings.paused = 1;
    test.Step(&settings); // bookkeeping happens with the lines off too
    test.Step(&settings);
    EXPECT_GT(test.m_profileTotal.collide, 0.0f);

    settings.paused = 0;
    settings.showProfile = 1;
    fakegl::Reset();
    test.Step(&settings);
    // Three frames went into the totals but one counts as a step, so the average equals the whole
    // total. With frames of 0.20, 0.30 and 0.25 ms it would be 0.75, while the maximum is 0.30.
    ASSERT_EQ(test.m_stepsTaken, 1);
    const std::vector<ProfileLineValues> lines = ProfileLines();
    ASSERT_EQ(lines.size(), 8u);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_NEAR(lines[i].average, test.m_profileTotal.*k_fields[i], k_printTolerance)
            << lines[i].label;
        EXPECT_LE(test.m_profileMax.*k_fields[i], test.m_profileTotal.*k_fields[i]);
    }
}

/// Segments drawn for each point under one combination of the three line switches.
struct LineCase
{
    // The three switches as they are put into Settings; the two flags after them say which segment
    // should appear. Friction needs no flag, as its switch alone decides.
    int32 normals;
    int32 impulses;
    int32 friction;
    bool expectNormal;
    bool expectImpulse;
};

TEST_F(OverlayTest, NormalsWinOverImpulsesAndFrictionIsDrawnWithEither)
{
    // All eight combinations of the three switches. With both normals and impulses on, one segment
    // is expected for the pair, the normal.
    const LineCase cases[] = {
        {0, 0, 0, false, false}, {1, 0, 0, true, false},  {0, 1, 0, false, true},
        {1, 1, 0, true, false},  {0, 0, 1, false, false}, {1, 0, 1, true, false},
        {0, 1, 1, false, true},  {1, 1, 1, true, false},
    };
    for (const LineCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "normals " << c.normals << " impulses " << c.impulses
                                        << " friction " << c.friction);
        // A new probe for each case, so that every combination starts from the same scene with
        // fresh contacts.
        TestProbe probe;
        probe.AddGround();
        b2Body* box = probe.AddBox({0.0f, 0.49f}, 0.5f);
        Settings settings = Recording();
        for (int i = 0; i < 3; ++i) // sliding, so both impulses are non-zero
        {
            box->SetLinearVelocity({5.0f, 0.0f});
            probe.Step(&settings);
        }
        // Friction slows the box in each step, so the speed is set again. The impulses drawn in
        // the next step were solved in the previous one, which is why the box has to slide before
        // the step under test.
        box->SetLinearVelocity({5.0f, 0.0f});
        settings.showContactPoints = 1;
        settings.showContactNormals = c.normals;
        settings.showContactImpulses = c.impulses;
        settings.showFrictionImpulses = c.friction;
        fakegl::Reset();
        probe.Step(&settings);

        ASSERT_EQ(probe.m_contactPointCount, 2);
        const std::vector<Primitive> segments = fakegl::PrimitivesOf(GL_LINES);
        // The flags add up as 0 or 1. Normals with friction give 2 segments for a point, so 4 for
        // the two points.
        const size_t perPoint = (c.expectNormal || c.expectImpulse) + (c.friction == 1);
        ASSERT_EQ(segments.size(), 2 * perPoint);
        for (int i = 0; i < 2; ++i)
        {
            const ContactPoint& cp = probe.m_contactPoints[i];
            // Segments come point by point, and within a point the normal or impulse comes before
            // friction. The lambda moves s on by one with each call, so the calls below must keep
            // that order.
            size_t s = i * perPoint;
            const auto expectSegment = [&](const b2Vec2& delta, float r, float g, float b)
            {
                const Primitive& seg = segments[s++];
                EXPECT_EQ(seg.vertices[0].x, cp.position.x);
                EXPECT_EQ(seg.vertices[0].y, cp.position.y);
                EXPECT_NEAR(seg.vertices[1].x - cp.position.x, delta.x, 1e-5f);
                EXPECT_NEAR(seg.vertices[1].y - cp.position.y, delta.y, 1e-5f);
                EXPECT_FLOAT_EQ(seg.vertices[1].color.r, r);
                EXPECT_FLOAT_EQ(seg.vertices[1].color.g, g);
                EXPECT_FLOAT_EQ(seg.vertices[1].color.b, b);
            };
            if (c.expectNormal)
            {
                // The normal has a fixed length of 0.3, whereas impulse segments grow with the
                // impulse: 2.0 would give a length of 0.2.
                expectSegment(0.3f * cp.normal, 0.9f, 0.9f, 0.9f);
            }
            if (c.expectImpulse)
            {
                ASSERT_GT(cp.normalImpulse, 0.0f);
                expectSegment(0.1f * cp.normalImpulse * cp.normal, 0.9f, 0.9f, 0.3f);
            }
            if (c.friction == 1)
            {
                ASSERT_NE(cp.tangentImpulse, 0.0f);
                // The normal turned clockwise by a right angle: (0, 1) gives (1, 0). The impulse
                // along it can have either sign, so the check above asks for non-zero and not for
                // positive.
                const b2Vec2 tangent(cp.normal.y, -cp.normal.x);
                expectSegment(0.1f * cp.tangentImpulse * tangent, 0.9f, 0.9f, 0.3f);
            }
        }
    }
}

TEST_F(OverlayTest, ContactPointsAreSizedAndColouredByTheirState)
{
    test.AddGround();
    RestingBox();
    Settings settings = Recording();
    settings.showContactPoints = 1;
    const struct
    {
        const char* name;
        float size;
        float r, g, b;
    } frames[] = {{"new", 10.0f, 0.3f, 0.95f, 0.3f}, {"persisting", 5.0f, 0.3f, 0.3f, 0.95f}};
    // The order of the frames matters: one scene is stepped twice, so the points are new in the
    // first pass and persist in the second.
    for (const auto& frame : frames)
    {
        SCOPED_TRACE(frame.name);
        fakegl::Reset();
        test.Step(&settings);
        const std::vector<Primitive> points = fakegl::PrimitivesOf(GL_POINTS);
        ASSERT_EQ(points.size(), 2u);
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(points[i].pointSize, frame.size);
            ASSERT_EQ(points[i].vertices.size(), 1u);
            const fakegl::Vertex& v = points[i].vertices[0];
            EXPECT_EQ(v.x, test.m_contactPoints[i].position.x);
            EXPECT_EQ(v.y, test.m_contactPoints[i].position.y);
            EXPECT_FLOAT_EQ(v.color.r, frame.r);
            EXPECT_FLOAT_EQ(v.color.g, frame.g);
            EXPECT_FLOAT_EQ(v.color.b, frame.b);
            EXPECT_FLOAT_EQ(v.color.a, 1.0f);
        }
        // The size must be back at 1 after drawing, or points drawn later would inherit 10 or 5.
        EXPECT_EQ(fakegl::Get().pointSize, 1.0f);
    }

    // Normals belong to the drawn points: with the points off, their switch alone must draw
    // nothing.
    settings.showContactPoints = 0;
    settings.showContactNormals = 1;
    fakegl::Reset();
    test.Step(&settings);
    EXPECT_TRUE(fakegl::Get().primitives.empty());
}

} // namespace
