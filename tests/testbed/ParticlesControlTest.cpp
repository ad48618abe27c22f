// The particles test's keys, wheel motors, camera following, own drawing and help lines.

#include "FakeGl.h"
#include "ParticlesProbe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// In radians per second, the unit of Box2D's motor speed. Left uses it as it stands and right uses
// it negated.
const float k_drive = 27.925268f;

TEST(ParticlesKeys, DriveSpeedIsSixteenHundredDegreesPerSecond)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &k_drive, sizeof bits);
    EXPECT_EQ(bits, 0x41DF66F3u);
    // 1600.0 is a double, so the product and quotient are worked out in double and rounded to
    // float once, by the cast.
    EXPECT_EQ(k_drive, static_cast<float>(1600.0 * b2_pi / 180.0));
}

TEST(ParticlesKeys, KeysSetExactlyTheDriveBitsAndFourWheelDrive)
{
    struct Case
    {
        const char* events;
        // Left is 1, right 2 and brake 4, added up while held: "+a+d-a" goes 1, 3, 2, and all
        // three together give 7.
        int32 controlState;
        // Each press of 4 flips it and a release does nothing, so an odd number of presses leaves
        // 1.
        int32 fourWheelDrive;
    };
    // Capital letters and unknown keys leave the state alone: in "+A+D+S+a-A" only the small a
    // counts, and releasing A does not clear it.
    const Case cases[] = {
        {"+a", 1, 0},       {"+d", 2, 0},     {"+s", 4, 0},           {"+a+d+s", 7, 0},
        {"+a+d-a", 2, 0},   {"+s+a-s", 1, 0}, {"+a-a+d-d+s-s", 0, 0}, {"+4", 0, 1},
        {"+4+4", 0, 0},     {"+4+4+4", 0, 1}, {"+4-4", 0, 1},         {"+A+D+S+a-A", 1, 0},
        {"+a-x-4-f", 1, 0}, {"+x+1+ ", 0, 0},
    };
    for (const Case& c : cases)
    {
        ParticlesProbe test;
        Keys(test, c.events);
        EXPECT_EQ(test.m_controlState, c.controlState) << c.events;
        EXPECT_EQ(test.m_fourWheelDrive, c.fourWheelDrive) << c.events;
    }
}

TEST(ParticlesKeys, StepTurnsTheHeldKeysIntoWheelMotorCommands)
{
    struct Motor
    {
        bool enabled;
        float speed;
    };
    struct Case
    {
        std::vector<std::string> frames; ///< key events before each frame
        Motor rear;
        Motor front;
    };
    // The brake enables both motors at speed 0, with or without four-wheel drive, and wins over a
    // direction key that is still held, as in {"+4+a", "+s"}. Otherwise the front motor runs only
    // with four-wheel drive.
    const Case cases[] = {
        {{""}, {false, 0.0f}, {false, 0.0f}},
        {{"+a"}, {true, k_drive}, {false, 0.0f}},
        {{"+4+a"}, {true, k_drive}, {true, k_drive}},
        {{"+d"}, {true, -k_drive}, {false, 0.0f}},
        {{"+4+d"}, {true, -k_drive}, {true, -k_drive}},
        {{"+s"}, {true, 0.0f}, {true, 0.0f}},
        {{"+4+a", "+s"}, {true, 0.0f}, {true, 0.0f}},
        {{"+d", "+s"}, {true, 0.0f}, {true, 0.0f}},
        // Left and right together keep the speeds last set.
        {{"+a", "+d"}, {true, k_drive}, {false, 0.0f}},
        {{"+a+d"}, {true, 0.0f}, {false, 0.0f}},
        {{"+4+a+d"}, {true, 0.0f}, {true, 0.0f}},
        {{"+s", "-s+a+d"}, {true, 0.0f}, {false, 0.0f}},
        // Four-wheel drive pressed while driving takes effect at the next frame.
        {{"+a", "+4"}, {true, k_drive}, {true, k_drive}},
        // Released, the motors let go and keep their speeds.
        {{"+4+a", "-a"}, {false, k_drive}, {false, k_drive}},
        {{"+A", "+S"}, {false, 0.0f}, {false, 0.0f}},
    };
    for (const Case& c : cases)
    {
        std::string trace;
        ParticlesProbe test;
        Settings settings;
        // One step per entry, so an empty string still runs a frame. Splitting the events over
        // frames matters: {"+a", "+d"} keeps the drive speed set by the first frame, while
        // {"+a+d"} never had one and stays at 0.
        for (const std::string& events : c.frames)
        {
            trace += events + " | ";
            Keys(test, events);
            fakegl::Reset();
            test.Step(&settings);
        }
        SCOPED_TRACE(trace);
        EXPECT_EQ(test.m_rearWheelJoint->IsMotorEnabled(), c.rear.enabled);
        // The speed is checked even for a disabled motor, because letting go of the keys must not
        // reset it.
        EXPECT_EQ(test.m_rearWheelJoint->GetMotorSpeed(), c.rear.speed);
        EXPECT_EQ(test.m_frontWheelJoint->IsMotorEnabled(), c.front.enabled);
        EXPECT_EQ(test.m_frontWheelJoint->GetMotorSpeed(), c.front.speed);
    }
}

// Box2D 2.4 wakes the bodies only for a command that changes the motor; the car is kept awake
// by every command, as in 2.3, also when the keys have not changed since the last frame.
TEST(ParticlesKeys, MotorCommandsWakeTheCarEveryFramePausedOrNot)
{
    for (const char* events : {"", "+d", "+s", "+a+d"})
    {
        for (int32 paused : {0, 1})
        {
            SCOPED_TRACE(std::string(events) + (paused ? " paused" : ""));
            ParticlesProbe test;
            Settings settings;
            settings.paused = paused;
            Keys(test, events);
            // These frames bring the motors to their final state first, so the command in the
            // frame under test changes nothing and Box2D's own setters would not wake the bodies.
            for (int i = 0; i < 2; ++i)
            {
                fakegl::Reset();
                test.Step(&settings);
            }
            b2Body* bodies[] = {test.m_carBody, test.m_frontWheelJoint->GetBodyB(),
                                test.m_rearWheelJoint->GetBodyB()};
            // All three are put to sleep before the step, so that none of them is awake merely
            // from the frames before.
            for (b2Body* body : bodies)
            {
                body->SetAwake(false);
            }
            fakegl::Reset();
            test.Step(&settings);
            for (b2Body* body : bodies)
            {
                EXPECT_TRUE(body->IsAwake());
            }
        }
    }
}

// s_followCar is shared by every test object; this leaves it on as the program starts.
TEST(ParticlesCamera, FollowsTheCarOneFrameBehindUntilFIsPressedAndFSurvivesARestart)
{
    auto test = std::make_unique<ParticlesProbe>();
    Settings settings;
    // Never released, so the car keeps moving and a view one frame behind can be told from one
    // that is up to date.
    test->KeyPressed('d');
    for (int i = 0; i < 30; ++i)
    {
        // Read before the step: the view must end up where the car was before this frame's
        // physics, overriding the user's panning.
        const b2Vec2 car = test->m_carBody->GetPosition();
        settings.viewCenter.Set(5.0f, 5.0f); // the user panned
        fakegl::Reset();
        test->Step(&settings);
        ASSERT_EQ(settings.viewCenter, car) << "frame " << i;
    }
    // The last step moved the car on from the point the view was given. If the car stood still,
    // the comparison in the loop would prove nothing about the lag.
    EXPECT_NE(settings.viewCenter, test->m_carBody->GetPosition());

    test->KeyPressed('f');
    test->KeyReleased('f');
    const b2Vec2 view(1.0f, 2.0f);
    settings.viewCenter = view;
    test->Step(&settings);
    EXPECT_EQ(settings.viewCenter, view);

    // The old test is destroyed before the new one is built, as in a restart, so the two never
    // exist side by side.
    test.reset();
    test = std::make_unique<ParticlesProbe>();
    test->Step(&settings);
    EXPECT_EQ(settings.viewCenter, view) << "following came back on with a new test";
    // The key state belongs to the object, unlike the follow switch, so the d still held in the
    // old test is forgotten.
    EXPECT_EQ(test->m_controlState, 0);

    test->KeyPressed('F');
    test->Step(&settings);
    EXPECT_EQ(settings.viewCenter, view);
    // The second effective press, which undoes the first and leaves the shared switch on for later
    // tests.
    test->KeyPressed('f');
    const b2Vec2 car = test->m_carBody->GetPosition();
    test->Step(&settings);
    EXPECT_EQ(settings.viewCenter, car);
}

TEST(ParticlesDrawing, FixturesInTheTestsColoursWhateverTheDrawSwitches)
{
    ParticlesProbe test;
    Settings settings;
    // Each switch is set against what is expected: shapes appear although they are off, and the
    // line count below leaves no room for joints, bounding boxes or mass centres although they are
    // on.
    settings.showShapes = 0;
    settings.showJoints = 1;
    settings.showAABBs = 1;
    settings.showCentersOfMass = 1;
    fakegl::Reset();
    test.Step(&settings);

    // Each solid shape is a half-bright fill and an outline.
    const std::vector<fakegl::Primitive> fills = fakegl::PrimitivesOf(GL_TRIANGLE_FAN);
    ASSERT_EQ(fills.size(), 54u);
    EXPECT_EQ(fakegl::PrimitivesOf(GL_LINE_LOOP).size(), 54u);
    EXPECT_EQ(fakegl::PrimitivesOf(GL_LINES).size(), 2u); // the wheels' radius lines only
    struct Run
    {
        size_t count;
        b2Color color;
    };
    // Runs of equal colour in drawing order, 24 + 27 + 2 + 1 = 54. They cover fills 0 to 23, 24 to
    // 50, 51 to 52 (the wheels) and 53 (the car).
    const Run runs[] = {
        {24, b2Color(0.9f, 0.9f, 0.9f)},
        {27, b2Color(1.0f, 0.6f, 0.4f)},
        {2, b2Color(0.5f, 0.5f, 0.5f)},
        {1, b2Color(1.0f, 0.0f, 0.0f)},
    };
    size_t index = 0;
    for (const Run& run : runs)
    {
        for (size_t i = 0; i < run.count; ++i, ++index)
        {
            const fakegl::Color& fill = fills[index].vertices.at(0).color;
            // A fill has half the outline's brightness, so the 0.9 grey is expected as 0.45.
            EXPECT_EQ(fill.r, 0.5f * run.color.r) << "fill " << index;
            EXPECT_EQ(fill.g, 0.5f * run.color.g) << "fill " << index;
            EXPECT_EQ(fill.b, 0.5f * run.color.b) << "fill " << index;
        }
    }
    // The wheels are the 16-gons, the car its hexagon.
    EXPECT_EQ(fills[51].vertices.size(), 16u);
    EXPECT_EQ(fills[53].vertices.size(), 6u);

    // Then three batches of blended 8-pixel points, one per kind, empty so far.
    std::vector<fakegl::Primitive> batches;
    for (const fakegl::Primitive& p : fakegl::PrimitivesOf(GL_POINTS))
    {
        // Points of other sizes are not the particles' and must not count as batches.
        if (p.pointSize == 8.0f)
        {
            batches.push_back(p);
        }
    }
    ASSERT_EQ(batches.size(), 3u);
    for (const fakegl::Primitive& batch : batches)
    {
        EXPECT_TRUE(batch.blend);
        EXPECT_TRUE(batch.vertices.empty());
    }
}

TEST(ParticlesDrawing, HelpLinesFollowTheBaseLinesAndShowFourWheelDrive)
{
    ParticlesProbe test;
    Settings settings;
    // Pausing adds the base line that the help lines have to follow.
    settings.paused = 1;
    for (const char* state : {"off", "on"})
    {
        fakegl::Reset();
        // A step moves the text position on, so it is put back for each pass. Lines are 15 apart:
        // the base line at 30, the help at 45 and 60, and 75 is left for the next one.
        test.SetTextY(30);
        test.Step(&settings);
        const std::vector<fakegl::Text>& texts = fakegl::Get().texts;
        ASSERT_EQ(texts.size(), 3u);
        EXPECT_EQ(texts[0].text, "****PAUSED****");
        EXPECT_EQ(texts[1].text,
                  "Keys: a/s/d = left/brake/right, 4 = toggle 4wd, f = toggle follow car");
        EXPECT_EQ(texts[2].text, std::string("4wd is ") + state);
        EXPECT_EQ(texts[1].y, 45.0);
        EXPECT_EQ(texts[2].y, 60.0);
        EXPECT_EQ(test.TextY(), 75);
        // Pressed after the checks, so the first pass sees "off" and the second "on".
        test.KeyPressed('4');
    }
}

} // namespace
