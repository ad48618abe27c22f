// The timeline: the frames it keeps and tells its listeners of, its keys, the memory budget on
// a long run, and the branch: going on from a past frame gives the world a replay of the run
// cut there gives, bit for bit, and a run recorded after a branch replays.

#include "Timeline.h"

#include "FakeGl.h"
#include "Inspector.h"
#include "Recording.h"
#include "RecordingFormat.h"
#include "ShellFixture.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <GL/freeglut.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

std::string ExactText()
{
    return g_test->WorldText([](const WorldJsonMessage&) {}, true);
}

/// Writes down what the timeline tells it, one line per call.
class ListenerLog : public TimelineListener
{
public:
    void TimelineStarted() override { lines.push_back("started"); }
    void FrameKept(int frame, const b2World* world) override
    {
        lines.push_back("kept " + std::to_string(frame));
        worlds.push_back(world);
    }
    void FramesKept(int first, int last) override
    {
        lines.push_back("span " + std::to_string(first) + " " + std::to_string(last));
    }
    std::vector<std::string> lines;
    std::vector<const b2World*> worlds;
};

/// Input of the particles test on some frames: driving, a bomb, a drag of the car.
void DriveOnFrame(int frame)
{
    switch (frame)
    {
    case 5:
        HandleKey('a');
        break;
    case 40:
        HandleKey(' ');
        break;
    case 90:
        HandleKeyUp('a');
        HandleKey('d');
        break;
    case 130:
        HandleMouseButton(GLUT_LEFT_BUTTON, GLUT_DOWN, 510, 362);
        break;
    case 135:
        HandleMouseMotion(500, 300);
        break;
    case 145:
        HandleMouseButton(GLUT_LEFT_BUTTON, GLUT_UP, 500, 300);
        break;
    default:
        break;
    }
}

class TimelineTest : public ProgramStartTest
{
protected:
    void SetUp() override
    {
        ProgramStartTest::SetUp();
        AddTimelineListener(&m_log);
    }
    void TearDown() override
    {
        RemoveTimelineListener(&m_log);
        if (IsRecording())
        {
            StopRecording();
        }
        ProgramStartTest::TearDown();
        ResetTimeline();
    }

    /// Frames `first` to `last` - 1 of the scripted run, the text of each kept frame's world
    /// written down in `texts` when given.
    void Run(int first, int last, std::vector<std::string>* texts = nullptr)
    {
        for (int frame = first; frame < last; ++frame)
        {
            DriveOnFrame(frame);
            RunHeadlessFrame();
            if (texts != nullptr)
            {
                texts->push_back(ExactText());
            }
        }
    }

    /// The world a headless replay of the recording `path`, cut after frame `frame`, ends with.
    std::string ReplayCutAt(const std::string& path, int frame)
    {
        std::istringstream in(FileText(path));
        std::string cut;
        for (std::string line; std::getline(in, line);)
        {
            const bool event = !line.empty() && std::isdigit(static_cast<unsigned char>(line[0]));
            if (line.rfind("end ", 0) == 0 || (event && std::stoi(line) > frame))
            {
                break;
            }
            cut += line + "\n";
        }
        cut += "end " + std::to_string(frame + 1) + "\n";
        const std::string cutPath = m_folder.Path() + "/cut.run";
        WriteFileText(cutPath, cut);
        std::string error;
        EXPECT_TRUE(LoadReplay(cutPath, error)) << error;
        g_drawingEnabled = false;
        BeginReplay();
        for (int f = 0; f <= frame && ReplayActive(); ++f)
        {
            RunHeadlessFrame();
        }
        EXPECT_FALSE(ReplayFailed());
        EndReplay();
        g_drawingEnabled = true;
        return ExactText();
    }

    /// Starts the example world with joints in place of the particles test.
    void OpenJointsWorld()
    {
        delete g_test;
        g_test = nullptr;
        testing::internal::CaptureStdout();
        OpenWorldPaths({"example-worlds/joints.json"});
        CreateFirstTest();
        testing::internal::GetCapturedStdout();
    }

    std::string Record()
    {
        const std::string path = m_folder.Path() + "/run.run";
        std::string error;
        EXPECT_TRUE(StartRecording(path, error)) << error;
        return path;
    }

    ListenerLog m_log;
    TempFolder m_folder{"timeline-test"};
};

TEST_F(TimelineTest, FramesThatStepAreKeptAndTheListenersHearOfEachInOrder)
{
    m_log.lines.clear();
    Run(0, 3);
    TogglePause();
    Run(3, 6); // paused: the world does not step, nothing is kept
    RequestSingleStep();
    Run(6, 7);
    const TimelineSpan span = GetTimelineSpan();
    EXPECT_EQ(span.first, 0);
    EXPECT_EQ(span.last, 3);
    EXPECT_EQ(span.shown, 3);
    EXPECT_TRUE(span.live);
    EXPECT_EQ(m_log.lines, (std::vector<std::string>{"kept 0", "kept 1", "kept 2", "kept 3"}));
    EXPECT_EQ(m_log.worlds.back(), g_test->World());

    // A restart starts a new timeline, numbered from 0 again.
    RestartTest();
    TogglePause();
    Run(7, 9);
    EXPECT_EQ(m_log.lines.back(), "kept 1");
    EXPECT_EQ(m_log.lines[4], "started");
    EXPECT_EQ(GetTimelineSpan().last, 1);
}

TEST_F(TimelineTest, KeysStepThroughTheFramesAndBackToLive)
{
    Run(0, 200);
    const int last = GetTimelineSpan().last;
    struct Case
    {
        unsigned char key;
        int shown; ///< from the last frame
        bool live;
    };
    // Paused by the first key (as the key p, which a replay also sees) on the same frame.
    const Case cases[] = {
        {',', -1, false}, {',', -2, false}, {'.', -1, false}, {'<', -61, false},
        {'>', -1, false}, {'.', 0, true},   {',', -1, false}, {'l', 0, true},
    };
    for (const Case& c : cases)
    {
        HandleKey(c.key);
        RunHeadlessFrame();
        const TimelineSpan span = GetTimelineSpan();
        EXPECT_EQ(span.shown, last + c.shown) << c.key;
        EXPECT_EQ(span.live, c.live) << c.key;
        EXPECT_EQ(span.last, last) << c.key;
    }
    EXPECT_TRUE(g_settings.paused);
    // At the oldest frame a step back stays there.
    SeekTimeline(-5);
    EXPECT_EQ(GetTimelineSpan().shown, 0);
    HandleKey(',');
    EXPECT_EQ(GetTimelineSpan().shown, 0);
    EXPECT_EQ(TimelineLine(), "frame 0 of 199, 0.0 s");
    SeekTimeline(150);
    EXPECT_EQ(TimelineLine(), "frame 150 of 199, 2.5 s");
}

TEST_F(TimelineTest, FrameNumbersAreGroupedByThousands)
{
    TogglePause();
    Run(0, 1);
    TogglePause();
    g_panelHertz = 120.0f;
    Run(1, 1400);
    SeekTimeline(1234);
    EXPECT_EQ(TimelineLine(), "frame 1,234 of 1,398, 10.3 s");
}

TEST_F(TimelineTest, PastFrameHoldsTheBodiesAsTheyWere)
{
    const b2Body* body = g_test->World()->GetBodyList();
    Run(0, 120);
    // The body's states of each frame, compared with what the timeline kept.
    for (int frame : {0, 57, 119})
    {
        KeptBodyState kept;
        ASSERT_TRUE(KeptStateOf(frame, body, kept));
        if (frame == 119)
        {
            EXPECT_EQ(kept.position.x, body->GetPosition().x);
            EXPECT_EQ(kept.angle, body->GetAngle());
            EXPECT_EQ(kept.velocity.y, body->GetLinearVelocity().y);
        }
    }
    KeptBodyState a, b;
    ASSERT_TRUE(KeptStateOf(10, body, a));
    ASSERT_TRUE(KeptStateOf(110, body, b));
    EXPECT_NE(a.position.x, b.position.x);
    EXPECT_FALSE(KeptStateOf(120, body, a));
}

/// The shapes and points a frame drew in the world (text and its backdrops left out), with
/// their colours.
std::vector<std::string> DrawnInTheWorld()
{
    std::vector<std::string> drawn;
    for (const fakegl::Primitive& primitive : fakegl::Get().primitives)
    {
        std::ostringstream line;
        line << primitive.mode << " " << primitive.blend;
        for (const fakegl::Vertex& v : primitive.vertices)
        {
            line << " " << v.x << "," << v.y << ":" << v.color.r << "," << v.color.g << ","
                 << v.color.b << "," << v.color.a;
        }
        const bool backdrop =
            !primitive.vertices.empty() && primitive.vertices[0].color.a == k_textBackdropAlpha;
        if (!backdrop)
        {
            drawn.push_back(line.str());
        }
    }
    return drawn;
}

TEST_F(TimelineTest, PastFrameDrawsWhatItsFrameDrew)
{
    ApplyWindowSize(1280, 720);
    std::vector<std::vector<std::string>> drawn;
    for (int frame = 0; frame < 150; ++frame)
    {
        DriveOnFrame(frame);
        fakegl::Get().primitives.clear();
        RunHeadlessFrame();
        drawn.push_back(DrawnInTheWorld());
    }
    // The particles in their fading, the scene in the test's colours, the camera of the frame.
    for (int frame : {60, 120})
    {
        SeekTimeline(frame);
        fakegl::Get().primitives.clear();
        RunHeadlessFrame();
        EXPECT_EQ(DrawnInTheWorld(), drawn[size_t(frame)]) << frame;
    }
}

TEST_F(TimelineTest, BranchGivesTheWorldOfTheRunCutThereAndARecordingAfterItReplays)
{
    const std::string run = Record();
    std::vector<std::string> texts;
    Run(0, 200, &texts);
    StopRecording();
    const int k = 150;
    SeekTimeline(k);
    EXPECT_FALSE(GetTimelineSpan().live);
    m_log.lines.clear();
    HandleKey('p'); // resume: waits for the rebuild at the next frame's start
    RunHeadlessFrame();
    EXPECT_EQ(ExactText(), texts[size_t(k)]);
    TimelineSpan span = GetTimelineSpan();
    EXPECT_TRUE(span.live);
    EXPECT_EQ(span.last, k);
    EXPECT_EQ(m_log.lines, (std::vector<std::string>{"span 0 150"}));
    RunHeadlessFrame(); // the key p goes on
    EXPECT_FALSE(g_settings.paused);
    const std::string after = m_folder.Path() + "/after.run";
    std::string error;
    ASSERT_TRUE(StartRecording(after, error)) << error;
    Run(200, 260);
    StopRecording();
    EXPECT_EQ(GetTimelineSpan().last, k + 61);
    EXPECT_EQ(m_log.lines.back(), "kept 211");

    EXPECT_EQ(ReplayCutAt(run, k), texts[size_t(k)]);
    ASSERT_TRUE(LoadReplay(after, error)) << error;
    testing::internal::CaptureStdout();
    EXPECT_EQ(RunHeadlessReplay(), 0);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("digests match"), std::string::npos) << output;
}

TEST_F(TimelineTest, WorldFileWithJointsBranchesToTheWorldOfTheRunCutThere)
{
    OpenJointsWorld();
    ASSERT_NE(g_test->World()->GetJointCount(), 0);
    const std::string run = Record();
    std::vector<std::string> texts;
    for (int frame = 0; frame < 150; ++frame)
    {
        if (frame == 30)
        {
            HandleKey(' '); // a bomb: a body the world file did not have
        }
        RunHeadlessFrame();
        texts.push_back(ExactText());
    }
    StopRecording();
    for (int k : {100, 20})
    {
        SeekTimeline(k);
        // An edit at the past frame goes on from there too: the edit waits for the rebuild.
        HandleInspectorEvent("inspect end");
        RunHeadlessFrame();
        EXPECT_EQ(ExactText(), texts[size_t(k)]) << k;
        EXPECT_EQ(GetTimelineSpan().last, k);
        RunHeadlessFrame();
        HandleKey('p');
        for (int frame = 0; frame < 10; ++frame)
        {
            RunHeadlessFrame();
        }
        EXPECT_EQ(GetTimelineSpan().last, k + 10);
    }
    EXPECT_EQ(ReplayCutAt(run, 100), texts[100]);
}

TEST_F(TimelineTest, AfterAnUndoTheSelectedBodyIsFoundInTheFramesBefore)
{
    OpenJointsWorld();
    b2Body* body = nullptr;
    for (b2Body* b = g_test->World()->GetBodyList(); b != nullptr; b = b->GetNext())
    {
        body = b->GetType() == b2_dynamicBody ? b : body;
    }
    ASSERT_NE(body, nullptr);
    Run(0, 30);
    g_inspector.Select(g_test, body);
    g_inspector.BeginMove(body->GetPosition());
    g_inspector.MoveTo(g_test, body->GetPosition() + b2Vec2(1.0f, 0.0f));
    g_inspector.EndMove();
    Run(30, 40);
    // The undo puts in another world whose bodies stand for the old ones.
    ASSERT_TRUE(g_inspector.Undo(g_test));
    b2Body* const selected = g_inspector.Selected();
    ASSERT_NE(selected, nullptr);
    Run(40, 45);
    KeptBodyState kept;
    EXPECT_TRUE(KeptStateOf(10, selected, kept));
    EXPECT_TRUE(KeptStateOf(42, selected, kept));
}

/// Keeps a fixed number of bytes for each frame the timeline keeps, as the plots do.
class HeavyListener : public TimelineListener
{
public:
    void TimelineStarted() override { m_first = 0, m_last = -1; }
    void FrameKept(int frame, const b2World*) override { m_last = frame; }
    void FramesKept(int first, int last) override { m_first = first, m_last = last; }
    size_t BytesKept() const override
    {
        return m_last < m_first ? 0 : size_t(m_last - m_first + 1) * k_bytesPerFrame;
    }
    static constexpr size_t k_bytesPerFrame = 100000;

private:
    int m_first = 0;
    int m_last = -1;
};

TEST_F(TimelineTest, TheBudgetCountsWhatTheListenersKeepForTheFrames)
{
    HeavyListener heavy;
    AddTimelineListener(&heavy);
    Run(0, 60);
    const size_t budget = TimelineBytes() + TimelineListenersBytes() / 2;
    SetTimelineBudget(budget);
    EXPECT_LE(TimelineBytes() + TimelineListenersBytes(), budget);
    const TimelineSpan half = GetTimelineSpan();
    EXPECT_GT(half.first, 20);
    EXPECT_LT(half.first, 40);
    Run(60, 120);
    EXPECT_LE(TimelineBytes() + TimelineListenersBytes(), budget);
    RemoveTimelineListener(&heavy);
}

TEST_F(TimelineTest, MemoryBudgetHoldsOnALongRunDroppingTheOldestFrames)
{
    const size_t budget = size_t(256) << 10;
    SetTimelineBudget(budget);
    m_log.lines.clear();
    int frames = 0;
    for (; frames < 3000; ++frames)
    {
        RunHeadlessFrame();
        ASSERT_LE(TimelineBytes(), budget) << frames;
    }
    const TimelineSpan span = GetTimelineSpan();
    EXPECT_GT(span.first, 0);
    EXPECT_EQ(span.last, frames - 1);
    const std::string told = "span " + std::to_string(span.first) + " " + std::to_string(span.last);
    EXPECT_EQ(m_log.lines.back(), told);
    // The oldest frame kept still shows, and the timeline goes on from it.
    SeekTimeline(0);
    EXPECT_EQ(GetTimelineSpan().shown, span.first);
    HandleKey('p');
    RunHeadlessFrame();
    EXPECT_EQ(GetTimelineSpan().last, span.first);
    EXPECT_TRUE(GetTimelineSpan().live);
}

TEST_F(TimelineTest, FramesOfAWorldAtRestShareTheirStatesWithinTheBudget)
{
    // Fifty boxes without gravity fall asleep after half a second; from then on every frame is
    // the one before.
    b2World world(b2Vec2(0.0f, 0.0f));
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    for (int i = 0; i < 50; ++i)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(2.0f * float(i), 0.0f);
        world.CreateBody(&def)->CreateFixture(&box, 1.0f);
    }
    const std::string path = m_folder.Path() + "/rest.json";
    WorldJsonSerializer writer(false);
    ASSERT_TRUE(writer.WorldToFile(&world, path.c_str()));
    delete g_test;
    g_test = nullptr;
    testing::internal::CaptureStdout();
    OpenWorldPaths({path});
    CreateFirstTest();
    testing::internal::GetCapturedStdout();
    for (int frame = 0; frame < 100; ++frame)
    {
        RunHeadlessFrame();
    }
    const size_t asleep = TimelineBytes();
    for (int frame = 0; frame < 400; ++frame)
    {
        RunHeadlessFrame();
    }
    // 400 frames of 51 bodies' states would be 400 x 51 x 24 bytes.
    EXPECT_LT(TimelineBytes() - asleep, size_t(400) * 51 * 24 / 10);
    // Frames that share states give them back with the last of them, never twice.
    const size_t budget = TimelineBytes() - 1;
    SetTimelineBudget(budget);
    EXPECT_LE(TimelineBytes(), budget);
    EXPECT_GT(GetTimelineSpan().first, 0);
    SetTimelineBudget(1); // all but the newest frame go: its states and the world's text stay
    EXPECT_EQ(GetTimelineSpan().first, GetTimelineSpan().last);
    EXPECT_GT(TimelineBytes(), size_t(51) * 24);
    EXPECT_LT(TimelineBytes(), asleep);
    KeptBodyState state;
    EXPECT_TRUE(KeptStateOf(GetTimelineSpan().first, g_test->World()->GetBodyList(), state));
    EXPECT_FALSE(state.awake);
}

} // namespace
