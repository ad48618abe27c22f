// The testbed's end of the world link, headless: live rows, what a program's disconnect leaves,
// bad peers, the read-only inspector, "Take a copy", recorded live sessions, and the --listen
// addresses.

#include "LiveLink.h"
#include "Inspector.h"
#include "Plots.h"
#include "Recording.h"
#include "Timeline.h"
#include "WorldFilesFixture.h"
#include "WorldJsonMemory.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

using namespace world_files_fixture;

/// A world of `count` boxes in a row over a ground edge; `shift` moves the boxes along x.
std::unique_ptr<b2World> Boxes(int count, float shift = 0.0f)
{
    auto world = std::make_unique<b2World>(b2Vec2(0.0f, -10.0f));
    b2BodyDef groundDef;
    // The ground is created before the boxes, so in creation order it is body 0 and box i is body
    // i + 1. The tests index by that: Bodies()[5] is box 4.
    b2Body* ground = world->CreateBody(&groundDef);
    b2EdgeShape edge;
    edge.SetTwoSided(b2Vec2(-40.0f, 0.0f), b2Vec2(40.0f, 0.0f));
    ground->CreateFixture(&edge, 0.0f);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    for (int i = 0; i < count; ++i)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        // Each box differs from its neighbour in x, height and angle, so a mixed-up order would
        // show. With no shift, box 0 starts at (-10, 3) and box 19 at (18.5, 4.9), still over the
        // edge that ends at x = 40. A shift of 5 puts box 0 at x = -5.
        def.position.Set(shift + 1.5f * float(i) - 10.0f, 3.0f + 0.1f * float(i));
        def.angle = 0.01f * float(i);
        world->CreateBody(&def)->CreateFixture(&box, 1.0f);
    }
    return world;
}

/// A plain connection to the listener, for peers that break the protocol.
class Peer
{
public:
    explicit Peer(int port)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(port));
        EXPECT_EQ(::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    ~Peer() { ::close(m_socket); }
    void Write(const std::string& bytes)
    {
        ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
    /// Whether the testbed closed this connection (looked at without waiting).
    bool Closed() const
    {
        pollfd watched{m_socket, POLLIN, 0};
        char byte = 0;
        // Poll returns 0 at once while nothing has happened, which counts as open. When the socket
        // is ready, recv tells why: 0 bytes is an orderly close, -1 a reset, and a byte means the
        // other end wrote something and is still there. Such a byte is consumed by the look.
        return ::poll(&watched, 1, 0) == 1 && ::recv(m_socket, &byte, 1, MSG_DONTWAIT) <= 0;
    }

private:
    int m_socket = -1;
};

/// The world's bodies in creation order, but `left` (may be null).
std::vector<b2Body*> InCreationOrder(b2World& world, const b2Body* left = nullptr)
{
    std::vector<b2Body*> bodies;
    for (b2Body* body = world.GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (body != left)
        {
            // Box2D puts a new body at the head of the world's list, so the list runs from newest
            // to oldest. Inserting at the front turns it round.
            bodies.insert(bodies.begin(), body);
        }
    }
    return bodies;
}

// Opens a listener on a port of its own and a first test to run frames on. A test connects links
// to m_port and then drives both ends from one thread: nothing arrives unless it polls and runs
// frames, which FramesUntil does.
class LiveLinkTest : public WorldFilesTest
{
protected:
    void SetUp() override
    {
        WorldFilesTest::SetUp();
        ListenAddress any;
        any.port = 0; // the system picks a free one
        std::string error;
        ASSERT_TRUE(StartListening(any, error)) << error;
        // The port asked for was 0, so the real one has to be read back from the listener before a
        // link can connect or Label() can name a row.
        m_port = ListeningAddress()->port;
        OpenWorldPaths({m_dir});
        CreateFirstTest();
    }
    void TearDown() override
    {
        // The running test is destroyed while the listener is still open, and the pointer is
        // cleared so that nothing later in the teardown finds a deleted test. StopListening may be
        // the second call here, since the replaying tests have already stopped the listener.
        delete g_test;
        g_test = nullptr;
        StopListening();
        WorldFilesTest::TearDown();
    }

    /// Runs frames (a bounded number) until `condition` holds.
    template <typename Condition> bool FramesUntil(Condition condition)
    {
        // The condition is asked before each frame and once more on return, up to 401 times. It
        // must therefore bear repeating and still hold on the second asking; several callers put a
        // Send in it on purpose, to repeat it until the connection takes it. With 5 ms a frame,
        // giving up takes two seconds or more.
        for (int frame = 0; frame < 400 && !condition(); ++frame)
        {
            // Polling comes before the frame, so what has arrived by now can be shown by this very
            // frame.
            PollLiveLinks();
            RunHeadlessFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return condition();
    }

    // Null while a test of another kind is running, which is how the tests wait for the live row
    // to be opened.
    LiveTest* Live() const { return dynamic_cast<LiveTest*>(g_test); }
    std::string Label() const { return "live: 127.0.0.1:" + std::to_string(m_port); }

    /// Bodies of the running test's world in creation order, its anchor left out.
    std::vector<b2Body*> Bodies() const
    {
        // The anchor belongs to the testbed, not to the program's world. Without it the indexes
        // here match those of InCreationOrder on the world that was sent.
        return InCreationOrder(*g_test->World(), g_test->AnchorBody());
    }

    int m_port = 0;
};

/// Whether the bodies of `shown` stand exactly where those of `sent` do, in creation order.
void ExpectSameStates(const std::vector<b2Body*>& shown, b2World& sent)
{
    const std::vector<b2Body*> bodies = InCreationOrder(sent);
    // A failed assertion leaves this function alone and the calling test goes on. It has to stop
    // here because the loop indexes `shown` by the size of the other list.
    ASSERT_EQ(shown.size(), bodies.size());
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        // Comparing the hexadecimal text of the floats allows no tolerance: a state that was
        // rounded on its way through the link would fail. Velocities are not compared here;
        // ShowsStates does compare whole body states.
        EXPECT_EQ(worldjson::HexFromFloat(shown[i]->GetPosition().x),
                  worldjson::HexFromFloat(bodies[i]->GetPosition().x));
        EXPECT_EQ(worldjson::HexFromFloat(shown[i]->GetPosition().y),
                  worldjson::HexFromFloat(bodies[i]->GetPosition().y));
        EXPECT_EQ(worldjson::HexFromFloat(shown[i]->GetAngle()),
                  worldjson::HexFromFloat(bodies[i]->GetAngle()));
        EXPECT_EQ(shown[i]->IsAwake(), bodies[i]->IsAwake());
    }
}

TEST_F(LiveLinkTest, AProgramGetsARowShowingItsLastWorldWhichStaysWhenItDisconnects)
{
    std::unique_ptr<b2World> world = Boxes(20);
    const int rowsBefore = g_testCount;
    auto link = std::make_unique<worldjson::Link>();
    link->Connect("127.0.0.1", m_port);
    // Connect may not have finished when the first frames run, so the world is sent again each
    // time round until Send succeeds and the row is open.
    ASSERT_TRUE(FramesUntil([&] { return link->Send(world.get()) && Live() != nullptr; }));
    EXPECT_EQ(g_testCount, rowsBefore + 1);
    EXPECT_STREQ(TestRowName(g_testIndex), Label().c_str());
    EXPECT_STREQ(TestTitle(), Label().c_str());

    // Frames follow the program's steps, bit for bit; the selection follows its body.
    g_inspector.Select(g_test, Bodies()[5]);
    // Thirty steps are half a second. Body 5 is the box that starts at y = 3.4; it falls about 1.3
    // and is still in the air, so its height is sure to differ from the one on screen.
    for (int i = 0; i < 30; ++i)
    {
        world->Step(1.0f / 60.0f, 8, 3);
    }
    // A copy of the position still on screen, taken before the new state goes out. The wait below
    // ends when the shown height departs from it.
    const b2Vec2 moved = Bodies()[5]->GetPosition();
    // What was sent while the row was being opened goes out first, so the stepped world is the
    // last thing the testbed receives.
    ASSERT_TRUE(link->Flush(5.0));
    ASSERT_TRUE(link->Send(world.get()));
    ASSERT_TRUE(FramesUntil([&] { return Bodies()[5]->GetPosition().y != moved.y; }));
    ExpectSameStates(Bodies(), *world);
    EXPECT_EQ(g_inspector.Selected(), Bodies()[5]);
    EXPECT_TRUE(Live()->TextLines().empty());
    EXPECT_EQ(Live()->World()->GetBodyCount(), 22) << "the ground, the boxes, the anchor";

    // The program goes: the last world stays, with a line that says so.
    link.reset();
    ASSERT_TRUE(FramesUntil([&] { return !Live()->TextLines().empty(); }));
    EXPECT_NE(Live()->TextLines()[0].find("disconnected"), std::string::npos)
        << Live()->TextLines()[0];
    // The program's world has not been stepped since its last send, so it still serves as the
    // expected picture after the link is gone.
    ExpectSameStates(Bodies(), *world);

    // The next program to connect takes the row over.
    std::unique_ptr<b2World> other = Boxes(3, 5.0f);
    worldjson::Link next;
    next.Connect("127.0.0.1", m_port);
    // The ground and three boxes make 4 bodies. The row held 21 until now, so the count alone
    // tells that the second program's world has replaced the first one's.
    ASSERT_TRUE(FramesUntil([&] { return next.Send(other.get()) && Bodies().size() == 4; }));
    EXPECT_EQ(g_testCount, rowsBefore + 1);
    EXPECT_TRUE(Live()->TextLines().empty());
    ExpectSameStates(Bodies(), *other);
}

TEST_F(LiveLinkTest, TwoProgramsGetARowEach)
{
    std::unique_ptr<b2World> a = Boxes(2);
    std::unique_ptr<b2World> b = Boxes(4);
    worldjson::Link first;
    worldjson::Link second;
    first.Connect("127.0.0.1", m_port);
    second.Connect("127.0.0.1", m_port);
    // Connecting opens no row by itself, as nothing is polled before the first frame. The count
    // taken here is therefore the one without either program.
    const int rowsBefore = g_testCount;
    ASSERT_TRUE(FramesUntil(
        [&]
        {
            first.Send(a.get());
            second.Send(b.get());
            return g_testCount == rowsBefore + 2;
        }));
    std::vector<std::string> names = {TestRowName(rowsBefore), TestRowName(rowsBefore + 1)};
    // Either connection may be taken first, so which program got the plain label is not fixed.
    // Sorting makes the check independent of that; the plain label is a prefix of the one with "
    // (2)" and comes first.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{Label(), Label() + " (2)"}));
}

std::string Message(worldjson::LinkKind kind, const std::string& payload)
{
    // The header carries the payload's length, so the two always agree here. The cases that need a
    // header that does not fit its payload call LinkHeader themselves.
    return worldjson::LinkHeader(kind, uint32_t(payload.size())) + payload;
}

/// The payload of `count` bodies' states, the first at x = `x`.
std::string States(size_t count, float x = 0.0f)
{
    std::vector<worldjson::LinkBodyState> states(count);
    // The count must be at least 1, since the first state is written without a check.
    states[0].x = x;
    return worldjson::BodyStatesPayload(states);
}

TEST_F(LiveLinkTest, ABadPeerIsClosedWithOneLineWhileTheTestbedAndOtherProgramsGoOn)
{
    std::unique_ptr<b2World> world = Boxes(5);
    worldjson::Link good;
    good.Connect("127.0.0.1", m_port);
    // A well-behaved program is connected first and stays so throughout. Its row is both the proof
    // that the testbed goes on and the count that the bad peers must not change.
    ASSERT_TRUE(FramesUntil([&] { return good.Send(world.get()) && Live() != nullptr; }));
    const int rows = g_testCount;

    // A fixed seed gives the same noise in each run, so a failure can be repeated.
    std::mt19937 random(37);
    std::string noise(5000, '\0');
    for (char& byte : noise)
    {
        byte = char(random());
    }
    // The first four bytes are set by hand, so the noise can't happen to start like a genuine
    // header.
    noise.replace(0, 4, "HTTP");
    std::string wrongVersion = worldjson::LinkHeader(worldjson::LinkKind::e_world, 2) + "{}";
    // The version is read from the byte at offset 4 of the header: writing 3 there is what makes
    // the expected line say version 3. The rest of the message is well formed.
    wrongVersion[4] = 3;
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* line;
    };
    // Each case gets one step further than a plain refusal of the header. The one over the limit
    // sends no payload at all, so the announced length must be enough to close it: 67108864 + 1.
    // The text "{ nope " is 7 bytes, as its header says, and fails in the reader instead. "{}" is
    // a valid world with no bodies, so two states don't fit it. In the last case the count fits
    // and the x of a million is what is refused.
    const Case cases[] = {
        {"random bytes", noise, "not a world link stream"},
        {"over the limit",
         worldjson::LinkHeader(worldjson::LinkKind::e_world, worldjson::k_linkMaxPayload + 1),
         "over the limit of 67108864"},
        {"a wrong version", wrongVersion, "world link version 3"},
        {"a text the reader refuses",
         worldjson::LinkHeader(worldjson::LinkKind::e_world, 7) + "{ nope ",
         "the reader refuses its world (Failed to parse string)"},
        {"states before any world", Message(worldjson::LinkKind::e_bodies, States(1)),
         "bodies' states before any world"},
        {"states of other bodies",
         Message(worldjson::LinkKind::e_world, "{}") +
             Message(worldjson::LinkKind::e_bodies, States(2)),
         "states of 2 bodies for a world of 0"},
        {"a state beyond the limits",
         Message(worldjson::LinkKind::e_world, R"({"body": [{"type": 2}]})") +
             Message(worldjson::LinkKind::e_bodies, States(1, 1e6f)),
         "body 0's state is not one the reader takes"},
    };
    for (const Case& c : cases)
    {
        // A new connection for each case, closed at the end of the round, so no case inherits what
        // an earlier one sent.
        Peer peer(m_port);
        peer.Write(c.bytes);
        ASSERT_TRUE(FramesUntil([&] { return peer.Closed(); })) << c.what;
        EXPECT_NE(StatusLine().find(c.line), std::string::npos) << c.what << ": " << StatusLine();
        EXPECT_EQ(StatusLine().find('\n'), std::string::npos) << "one line";
        EXPECT_EQ(g_testCount, rows) << c.what << ": no row";
    }

    // The good program's frames still arrive.
    world->Step(1.0f / 60.0f, 8, 3);
    // Read from the row, which still shows the world before this step. One step of free fall
    // lowers a box by 10 / 3600, about 0.003, which is enough for the exact comparison below.
    const float before = Bodies()[1]->GetPosition().y;
    ASSERT_TRUE(good.Flush(5.0));
    good.Send(world.get());
    EXPECT_TRUE(FramesUntil([&] { return Bodies()[1]->GetPosition().y != before; }));
    ExpectSameStates(Bodies(), *world);
}

TEST_F(LiveLinkTest, TheInspectorOnlyShowsALiveWorldAndTakeACopyOpensAsAnOrdinaryWorld)
{
    std::unique_ptr<b2World> world = Boxes(3);
    worldjson::Link link;
    link.Connect("127.0.0.1", m_port);
    ASSERT_TRUE(FramesUntil([&] { return link.Send(world.get()) && Live() != nullptr; }));
    b2Body* body = Bodies()[1];
    const b2Vec2 position = body->GetPosition();
    // Three ways to change a body are tried in turn: an edit event applied directly, the
    // inspector's own drag and rotation, and the mouse and bomb of the test itself. The row must
    // hold against each.
    EXPECT_FALSE(
        ApplyInspectorEvent(g_test, BodyEditEvent(g_test, body, 0, position + b2Vec2(1.0f, 1.0f))));
    g_inspector.Select(g_test, body);
    g_inspector.BeginMove(position);
    g_inspector.MoveTo(g_test, position + b2Vec2(3.0f, 0.0f));
    g_inspector.EndMove();
    EXPECT_FALSE(g_inspector.Rotate(g_test, 3));
    g_test->MouseDown(position);
    g_test->LaunchBomb(position, b2Vec2(0.0f, 0.0f));
    // A change might take effect only when a frame runs, so one is run before looking at the
    // bodies.
    RunHeadlessFrame();
    EXPECT_EQ(Bodies()[1]->GetPosition(), position);
    EXPECT_EQ(Bodies()[1]->GetAngle(), InCreationOrder(*world)[1]->GetAngle());
    EXPECT_EQ(Bodies().size(), 4u) << "no bomb, no drag";

    SaveRunningWorld();
    // A search from the end that is limited to position 0 is a test for "starts with". The path
    // follows the six characters of "Saved ".
    ASSERT_EQ(StatusLine().rfind("Saved ", 0), 0u) << StatusLine();
    const std::string path = StatusLine().substr(6);
    EXPECT_EQ(fs::path(path).parent_path(), fs::path(m_dir));
    EXPECT_EQ(fs::path(path).filename().string().rfind("live-127-0-0-1-", 0), 0u) << path;
    // The copy has been added as the last row. Setting the selection only asks for it; the next
    // frame is what switches the running test.
    g_testSelection = g_testCount - 1;
    RunHeadlessFrame();
    ASSERT_NE(dynamic_cast<WorldFileTest*>(g_test), nullptr);
    EXPECT_FALSE(g_test->ReadOnly());
    ExpectSameStates(Bodies(), *world);
}

/// Whether the bodies of `shown` stand exactly where those of `sent` do, in creation order.
bool ShowsStates(const std::vector<b2Body*>& shown, b2World& sent)
{
    // Unlike ExpectSameStates this compares whole link states and reports no failure, so it can be
    // asked again and again as a condition while a frame is on its way, or expected to be false.
    const std::vector<b2Body*> bodies = InCreationOrder(sent);
    // An ordinary outcome while waiting: a world with one more body has been sent and the row
    // still shows the one before it.
    if (shown.size() != bodies.size())
    {
        return false;
    }
    for (size_t i = 0; i < bodies.size(); ++i)
    {
        if (!SameBodyState(worldjson::LinkBodyState::Of(shown[i]),
                           worldjson::LinkBodyState::Of(bodies[i])))
        {
            return false;
        }
    }
    return true;
}

std::string FileText(const std::string& path)
{
    // Opened as binary so that line ends are compared as they were written. A file that can't be
    // opened gives an empty text.
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class LiveRecordingTest : public LiveLinkTest
{
protected:
    /// Sends the program's world and runs frames until the live row shows it.
    void Stream(worldjson::Link& link, b2World& world)
    {
        // Sending and showing go in lockstep: the old data is flushed, one world is sent, and the
        // function waits until the row matches it. No frame is overtaken by the next, so a
        // recording holds the whole run of them.
        ASSERT_TRUE(link.Flush(5.0));
        ASSERT_TRUE(link.Send(&world));
        ASSERT_TRUE(FramesUntil([&] { return Live() != nullptr && ShowsStates(Bodies(), world); }));
    }

    /// Replays `path` headless with no program connected; returns its exit status.
    int ReplayWithoutProgram(const std::string& path, std::string& printed)
    {
        // With the listener gone, the frames of the replay can come from the recording alone.
        StopListening();
        return ReplayHeadless(path, &printed);
    }

    std::string RunPath() const { return m_dir + "/live.run"; }
};

TEST_F(LiveRecordingTest, ARecordedLiveSessionReplaysToTheSameDigestsWithNoProgram)
{
    std::unique_ptr<b2World> world = Boxes(12);
    worldjson::Link link;
    link.Connect("127.0.0.1", m_port);
    ASSERT_TRUE(FramesUntil([&] { return link.Send(world.get()) && Live() != nullptr; }));
    // Recorded in the middle: the part since the row started is kept too.
    for (int i = 0; i < 10; ++i)
    {
        world->Step(1.0f / 60.0f, 8, 3);
        Stream(link, *world);
    }
    std::string error;
    ASSERT_TRUE(StartRecording(RunPath(), error)) << error;
    for (int i = 0; i < 150; ++i)
    {
        world->Step(1.0f / 60.0f, 8, 3);
        if (i == 40)
        {
            link.Changed(); // a whole world with the same bodies
        }
        // From here the world has 14 bodies instead of 13, so bodies' states alone can't describe
        // it.
        if (i == 90)
        {
            b2BodyDef def; // a new body: a whole world with another layout
            def.type = b2_dynamicBody;
            def.position.Set(0.0f, 8.0f);
            b2CircleShape circle;
            circle.m_radius = 0.5f;
            world->CreateBody(&def)->CreateFixture(&circle, 1.0f);
        }
        Stream(link, *world);
    }
    // StopRecording and the frame after it print to the console. The output is captured and
    // dropped to keep the test's own log readable; each capture has to be ended before the next
    // begins.
    testing::internal::CaptureStdout();
    StopRecording();
    RunHeadlessFrame();
    testing::internal::GetCapturedStdout();
    const std::string text = FileText(RunPath());
    // The marks checked here are the parts of a received entry: "| " brings a line of the world's
    // text, "= N" keeps N lines of the previous text, and "~ " gives bodies' states. Finding "= "
    // shows that the resent world was written as a difference.
    EXPECT_NE(text.find("\nlive " + Label() + "\n"), std::string::npos) << text.substr(0, 400);
    EXPECT_NE(text.find(" received " + Label() + "\n| {"), std::string::npos);
    EXPECT_NE(text.find("\n= "), std::string::npos) << "a whole world as the lines that changed";
    EXPECT_NE(text.find("\n~ "), std::string::npos);
    EXPECT_NE(text.find(" digest "), std::string::npos);

    link.Close();
    std::string printed;
    EXPECT_EQ(ReplayWithoutProgram(RunPath(), printed), 0) << printed;
    EXPECT_NE(printed.find("digests match"), std::string::npos) << printed;
    ASSERT_NE(Live(), nullptr);
    EXPECT_TRUE(ShowsStates(Bodies(), *world)) << "the replay ends on the program's last world";
}

TEST_F(LiveRecordingTest, PausedTheRowKeepsItsFrameASingleStepTakesTheNewestAndAReplayAgrees)
{
    std::unique_ptr<b2World> world = Boxes(6);
    worldjson::Link link;
    link.Connect("127.0.0.1", m_port);
    ASSERT_TRUE(FramesUntil([&] { return link.Send(world.get()) && Live() != nullptr; }));
    std::string error;
    ASSERT_TRUE(StartRecording(RunPath(), error)) << error;
    // Sends without waiting for the row, unlike Stream: while paused, the row is not supposed to
    // show what was sent.
    const auto stepAndSend = [&]
    {
        world->Step(1.0f / 60.0f, 8, 3);
        ASSERT_TRUE(link.Flush(5.0));
        ASSERT_TRUE(link.Send(world.get()));
    };
    stepAndSend();
    ASSERT_TRUE(FramesUntil([&] { return ShowsStates(Bodies(), *world); }));
    HandleKey('p');
    const float shown = Bodies()[3]->GetPosition().y;
    // The source counts whole worlds and bodies' states separately, so the larger of the two rises
    // whichever kind arrives. This looks at what was received, not at what the row shows.
    const auto newest = [&]
    {
        const LiveSource* source = FindLiveSource(Label());
        return std::max(source->generation, source->statesGeneration);
    };
    const unsigned had = newest();
    stepAndSend();
    // Waiting on the source makes the next check mean something: the new frame is known to be
    // here, and the row still keeps the old height.
    ASSERT_TRUE(FramesUntil([&] { return newest() > had; })) << "the frame arrives";
    RunHeadlessFrame();
    EXPECT_EQ(Bodies()[3]->GetPosition().y, shown) << "paused";
    // The action runs inside a frame and only requests the step. The row is unchanged right after
    // it and takes the newest world in the frame that follows.
    RunFrame([] { RunPanelAction("Single Step"); });
    EXPECT_FALSE(ShowsStates(Bodies(), *world));
    RunHeadlessFrame();
    EXPECT_TRUE(ShowsStates(Bodies(), *world)) << "a single step takes the newest frame";
    stepAndSend();
    // Ten rounds of polling give the new frame a chance to arrive and be shown wrongly, were the
    // pause not back in force.
    for (int i = 0; i < 10; ++i)
    {
        PollLiveLinks();
        RunHeadlessFrame();
    }
    EXPECT_FALSE(ShowsStates(Bodies(), *world)) << "paused again after the single step";
    HandleKey('p');
    ASSERT_TRUE(FramesUntil([&] { return ShowsStates(Bodies(), *world); }));
    for (int i = 0; i < 60; ++i)
    {
        stepAndSend();
        ASSERT_TRUE(FramesUntil([&] { return ShowsStates(Bodies(), *world); }));
    }
    testing::internal::CaptureStdout();
    StopRecording();
    RunHeadlessFrame();
    testing::internal::GetCapturedStdout();
    std::string printed;
    EXPECT_EQ(ReplayWithoutProgram(RunPath(), printed), 0) << printed;
    EXPECT_TRUE(ShowsStates(Bodies(), *world));
}

/// The shell's plots listen to the timeline while it lives.
struct PlotsListening
{
    PlotsListening() { AddTimelineListener(&PlotsListener()); }
    ~PlotsListening()
    {
        // The listener and the samples are shared by the whole process. Undoing both in the
        // destructor leaves nothing for the next test, even when a failed assertion returns early.
        RemoveTimelineListener(&PlotsListener());
        ThePlotSamples().Clear();
    }
};

TEST_F(LiveRecordingTest, TheTimelineAndThePlotsKeepTheReceivedFramesToScrubBackOver)
{
    PlotsListening plots;
    std::unique_ptr<b2World> world = Boxes(4);
    worldjson::Link link;
    link.Connect("127.0.0.1", m_port);
    ASSERT_TRUE(FramesUntil([&] { return link.Send(world.get()) && Live() != nullptr; }));
    std::string error;
    ASSERT_TRUE(StartRecording(RunPath(), error)) << error;
    std::map<int, worldjson::LinkBodyState> sent; // body 2 as received by the kept frame
    // Forty frames are kept, with the bodies replaced halfway. Body 2 is the second box; its state
    // is stored under the newest kept frame once the row is known to show it.
    for (int i = 0; i < 40; ++i)
    {
        world->Step(1.0f / 60.0f, 8, 3);
        if (i == 20)
        {
            link.Changed(); // a whole world: new bodies in the testbed
        }
        Stream(link, *world);
        sent[GetTimelineSpan().last] = worldjson::LinkBodyState::Of(InCreationOrder(*world)[2]);
    }
    const int early = sent.begin()->first;
    const int late = sent.rbegin()->first;
    ASSERT_TRUE(GetTimelineSpan().live);
    EXPECT_LE(GetTimelineSpan().first, early);

    // The plots hold each body's values as received, over the whole world that came between.
    const std::deque<PlotFrame>& samples = ThePlotSamples().Frames();
    for (const auto& [frame, state] : sent)
    {
        // The lookup may return an earlier sample if this frame has none, so the frame number is
        // checked for equality before the values are.
        const int index = ThePlotSamples().IndexAtOrBefore(frame);
        ASSERT_GE(index, 0) << frame;
        const PlotFrame& sample = samples[size_t(index)];
        ASSERT_EQ(sample.frame, frame);
        EXPECT_EQ(sample.Body(2, e_bodyY), state.y) << frame;
        EXPECT_EQ(sample.Body(2, e_bodyAngle), state.angle) << frame;
        EXPECT_EQ(sample.Body(2, e_bodyVelocityY), state.vy) << frame;
    }

    // Scrubbed back over the session: each frame shows the world received by then.
    for (const auto& [frame, state] : sent)
    {
        // Seeking sets the frame wanted, and the headless frame afterwards brings the row to it.
        SeekTimeline(frame);
        RunHeadlessFrame();
        ASSERT_EQ(GetTimelineSpan().shown, frame);
        KeptBodyState kept;
        // The body is fetched anew in each round. Scrubbing across the whole world sent at i = 20
        // replaces the bodies, and a pointer from an earlier round could be to one that no longer
        // exists.
        ASSERT_TRUE(KeptStateOf(frame, Bodies()[2], kept)) << frame;
        EXPECT_EQ(kept.position.y, state.y) << frame;
        EXPECT_EQ(kept.angle, state.angle) << frame;
        EXPECT_EQ(kept.velocity.y, state.vy) << frame;
    }
    SeekTimeline(early);
    RunHeadlessFrame();
    EXPECT_FALSE(GetTimelineSpan().live);
    EXPECT_TRUE(g_settings.paused);
    // The program goes on meanwhile; the row holds its frame and the timeline the past one.
    world->Step(1.0f / 60.0f, 8, 3);
    link.Flush(5.0);
    link.Send(world.get());
    // The newer world is given twenty frames to arrive; the timeline must stay on the early one
    // and the row must not match the program.
    for (int i = 0; i < 20; ++i)
    {
        PollLiveLinks();
        RunHeadlessFrame();
    }
    EXPECT_EQ(GetTimelineSpan().shown, early);
    EXPECT_FALSE(ShowsStates(Bodies(), *world));

    // A copy taken there is the world on screen.
    testing::internal::CaptureStdout();
    HandleKey(19); // Ctrl+S: "Take a copy"
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(StatusLine().rfind("Saved ", 0), 0u) << StatusLine();
    WorldJsonSerializer reader(false);
    // Body 2 is picked by creation order below, so the reader must keep the order of the file.
    reader.m_keepOrder = true;
    std::unique_ptr<b2World, worldjson::WorldDeleter> copy(
        reader.FileToWorld(StatusLine().substr(6).c_str()));
    ASSERT_NE(copy, nullptr);
    const worldjson::LinkBodyState copied = worldjson::LinkBodyState::Of(InCreationOrder(*copy)[2]);
    // The copy matches the early frame and not the program's newest world, which has moved on by
    // then.
    EXPECT_TRUE(SameBodyState(copied, sent[early]));
    RunHeadlessFrame();
    EXPECT_EQ(GetTimelineSpan().shown, early);

    // Going on from the past frame: back to the program's newest, nothing kept is lost.
    HandleKey('p');
    ASSERT_TRUE(FramesUntil([&] { return ShowsStates(Bodies(), *world); }));
    EXPECT_TRUE(GetTimelineSpan().live);
    // The world sent during the scrubbing has been appended after the late frame, and the late
    // frame itself can still be read back.
    EXPECT_GT(GetTimelineSpan().last, late);
    KeptBodyState kept;
    ASSERT_TRUE(KeptStateOf(late, Bodies()[2], kept));
    EXPECT_EQ(kept.position.y, sent[late].y);

    // The session with its scrubbing and its copy replays.
    testing::internal::CaptureStdout();
    StopRecording();
    RunHeadlessFrame();
    testing::internal::GetCapturedStdout();
    EXPECT_NE(FileText(RunPath()).find(" shown " + Label() + "\n"), std::string::npos);
    std::string printed;
    EXPECT_EQ(ReplayWithoutProgram(RunPath(), printed), 0) << printed;
    EXPECT_TRUE(ShowsStates(Bodies(), *world));
}

TEST_F(LiveRecordingTest, ARecordingKeepsOnlyWhatChangedOfEachReceivedWorld)
{
    // A resting pile of 200 boxes and one box that moves: each frame's states are one body's,
    // and a whole world resent is the lines of that body.
    auto world = std::make_unique<b2World>(b2Vec2(0.0f, 0.0f));
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    b2Body* mover = nullptr;
    for (int i = 0; i <= 200; ++i)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        // Twenty boxes to a row, 2 apart and 1 wide, so none touch. The last one, i = 200, stands
        // alone at (0, 20) above ten full rows. In 120 steps at speed 1 it travels from x = 0 to 2
        // and meets nothing, so no other box is woken.
        def.position.Set(float(i % 20) * 2.0f, float(i / 20) * 2.0f);
        // Without gravity a sleeping box has nothing to move it, which leaves the last one as the
        // single body whose state changes.
        def.awake = i == 200;
        b2Body* body = world->CreateBody(&def);
        body->CreateFixture(&box, 1.0f);
        // Overwritten in each round, so it ends as the last body, the one that is awake.
        mover = body;
    }
    mover->SetLinearVelocity(b2Vec2(1.0f, 0.0f));
    worldjson::Link link;
    link.Connect("127.0.0.1", m_port);
    ASSERT_TRUE(FramesUntil([&] { return link.Send(world.get()) && Live() != nullptr; }));
    const size_t wholeText = WorldJsonSerializer(false).WorldToString(world.get()).size();
    std::string error;
    testing::internal::CaptureStdout();
    RestartTest(); // the recording starts with the row's world
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(StartRecording(RunPath(), error)) << error;
    for (int i = 0; i < 120; ++i)
    {
        world->Step(1.0f / 60.0f, 8, 3);
        // Twelve of the 120 frames, from i = 0 to 110, are whole worlds. They have to be stored as
        // differences for the size to stay within the bound.
        if (i % 10 == 0)
        {
            link.Changed();
        }
        Stream(link, *world);
    }
    testing::internal::CaptureStdout();
    StopRecording();
    RunHeadlessFrame();
    testing::internal::GetCapturedStdout();
    const size_t size = FileText(RunPath()).size();
    // The first world whole, then some 100 bytes a frame.
    EXPECT_LT(size, wholeText + 120 * 400) << "whole text " << wholeText;
    std::string printed;
    EXPECT_EQ(ReplayWithoutProgram(RunPath(), printed), 0) << printed;
}

TEST_F(LiveRecordingTest, AMalformedReceivedEntryIsRefusedWithItsLine)
{
    // Two digits of bits come first, then eight digits for each value given. Here 03 has two bits
    // set, followed by 00000000 for 0 and bf800000 for -1, 18 digits in all. The cases below spoil
    // it by cutting one digit, adding one, or replacing the last two.
    const std::string state = "0300000000bf800000"; // asleep at (0, -1)
    const std::string beyond = "017fc00000";        // awake at x: NaN
    const std::string row = "live live: 127.0.0.1:1\ntest file live: 127.0.0.1:1\n";
    const std::string head = "testbed-recording 1\n" + row + "0 received live: 127.0.0.1:1\n";
    struct Case
    {
        std::string lines; ///< after the entry's line
        int line;          ///< of the error
        const char* reason;
    };
    // The first case asks to keep 2 lines when there is no earlier world, so there are 0 to keep.
    // Bodies must come in rising order, hence body 2 after body 3 is refused. Several states on
    // one "~" line belong to consecutive bodies: after "~ 2" with one state, the "80" is read for
    // body 3, and it is above the highest allowed bits, 7f.
    const Case cases[] = {
        {"= 2\n", 5, "\"= N\" wants 1 to 0 lines"},
        {"| {}\n= 0\n", 6, "\"= N\" wants"},
        {"+ {}\n", 5, "continues no"},
        {"~ 0 " + state + "\n| {}\n", 6, "a world's line after the bodies' states"},
        {"~ 3 " + state + "\n~ 2 " + state + "\n", 6, "after the last line's bodies"},
        {"~ 0 " + state.substr(1) + "\n", 5, "body 0's state is not two hexadecimal digits"},
        {"~ 0 " + state + "0\n", 5, "is not two hexadecimal digits"},
        {"~ 0 " + state.substr(0, 16) + "zz\n", 5, "is not two hexadecimal digits"},
        {"~ 2 " + state + " 80\n", 5,
         "body 3's state is not two hexadecimal digits of bits up to 7f"},
        {"~ 0\n", 5, "at least one state"},
        {"~ 0 " + beyond + "\n", 5, "not one the reader takes"},
    };
    for (const Case& c : cases)
    {
        // The unnamed stream is destroyed at the end of this statement, which closes the file
        // before LoadReplay opens it. It also replaces what the previous case wrote.
        std::ofstream(RunPath(), std::ios::binary) << head << c.lines << "end 1\n";
        std::string error;
        EXPECT_FALSE(LoadReplay(RunPath(), error)) << c.lines;
        EXPECT_EQ(error.rfind(RunPath() + ":" + std::to_string(c.line) + ": ", 0), 0u)
            << c.lines << " -> " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.lines << " -> " << error;
    }
    std::ofstream(RunPath(), std::ios::binary) << "testbed-recording 1\n0 received\nend 1\n";
    std::string error;
    EXPECT_FALSE(LoadReplay(RunPath(), error));
    EXPECT_NE(error.find(":2: received: no row"), std::string::npos) << error;

    // Well formed, but not this world's: the replay stops there.
    std::ofstream(RunPath(), std::ios::binary)
        << head << "| {}\n0 received live: 127.0.0.1:1\n~ 0 " << state << "\nend 2\n";
    std::string printed;
    // Loading accepts this file, since each entry is well formed by itself. Only the replay knows
    // that the world "{}" has no body 0, and it ends with status 1.
    EXPECT_EQ(ReplayWithoutProgram(RunPath(), printed), 1) << printed;
    EXPECT_NE(printed.find("the state of body 0 live: 127.0.0.1:1 received, for a world of 0"),
              std::string::npos)
        << printed;
}

TEST(LiveFrameCoder, AWorldReadsBackExactlyWhateverItsLinesAndThePreviousOne)
{
    // Longer than two chunks, so the writer has to cut the line into at least three pieces, with
    // its "\r\n" after the last.
    const std::string longLine(k_liveTextChunk * 2 + 3, 'x');
    struct Case
    {
        const char* what;
        std::string previous; ///< empty: none
        std::string text;
    };
    const Case cases[] = {
        {"the first", "", "{\n  \"body\": []\n}\n"},
        {"no line break at the end", "", "{}"},
        {"an empty text", "", ""},
        {"lines the same, others not", "a\nb\nc\nd\n", "a\nB\nc\nd\ne\n"},
        {"fewer lines", "a\nb\nc\nd\n", "a\nb\n"},
        {"line ends kept", "a\r\nb\r\n", "a\r\nc\r\n\r"},
        {"a line cut in chunks", "", "{\n" + longLine + "\r\n}"},
    };
    for (const Case& c : cases)
    {
        // Writer and reader each remember the last text of a row and must be given the same
        // sequence of worlds, or a "keep N lines" would refer to different texts.
        LiveFrameCoder writer;
        LiveFrameCoder reader;
        LiveFrame first;
        first.whole = true;
        first.text = c.previous;
        std::string error;
        size_t bad = 0;
        if (!c.previous.empty())
        {
            // Encode's first character is dropped and a line break added at the end, which gives
            // Decode complete lines.
            const std::string lines = writer.Encode("row", first).substr(1) + "\n";
            ASSERT_TRUE(reader.Decode("row", lines, first, error, bad)) << c.what << ": " << error;
        }
        LiveFrame frame;
        frame.whole = true;
        frame.text = c.text;
        frame.states.resize(3);
        // The three states cover a body with everything given, one with two values, and one with
        // none but its being awake. Indexes 0 and 1 are neighbours while 7 leaves a gap, so both a
        // run and a jump are written.
        frame.states[0].given = LiveBodyChange::e_all;
        frame.states[1] = {1, LiveBodyChange::e_x | LiveBodyChange::e_spin, {}};
        // Negative zero equals zero in a plain comparison; it is here to have a value whose sign
        // must survive.
        frame.states[1].state.x = -0.0f;
        frame.states[1].state.spin = 3.5f;
        frame.states[2] = {7, 0, {}};
        frame.states[2].state.awake = true;
        const std::string lines = writer.Encode("row", frame).substr(1) + "\n";
        LiveFrame read;
        ASSERT_TRUE(reader.Decode("row", lines, read, error, bad)) << c.what << ": " << error;
        EXPECT_TRUE(read.whole) << c.what;
        EXPECT_EQ(read.text, c.text) << c.what;
        ASSERT_EQ(read.states.size(), 3u) << c.what;
        for (size_t i = 0; i < 3; ++i)
        {
            const LiveBodyChange& sent = frame.states[i];
            EXPECT_EQ(read.states[i].index, sent.index) << c.what;
            EXPECT_EQ(read.states[i].given, sent.given) << c.what;
            worldjson::LinkBodyState before;
            // Values that were not given are taken from the earlier state. Body 1 gives x and
            // spin, so after applying it keeps y = 9, while the first state gives its own y and
            // ends with 0.
            before.y = 9.0f;
            EXPECT_TRUE(SameBodyState(read.states[i].Applied(before), sent.Applied(before)))
                << c.what;
        }
        for (size_t at = lines.find('\n'); at + 1 < lines.size(); at = lines.find('\n', at + 1))
        {
            // The distance between two line breaks is a line's length plus its break. A piece of
            // at most one chunk, the two characters of its mark and the break make k_liveTextChunk
            // + 3.
            EXPECT_LE(lines.find('\n', at + 1) - at, k_liveTextChunk + 3) << c.what;
        }
    }
}

TEST(ListenAddress, ReadsAPortOrAHostAndPort)
{
    struct Case
    {
        const char* text;
        bool reads;
        const char* address; ///< ListenAddress::Text(), or the error's start
        bool loopback;
    };
    const Case cases[] = {
        {"", true, "127.0.0.1:7766", true},
        {"7800", true, "127.0.0.1:7800", true},
        {"0.0.0.0:7800", true, "0.0.0.0:7800", false},
        {"localhost:1", true, "localhost:1", true},
        {"[::1]:7800", true, "[::1]:7800", true},
        {"[::]:7800", true, "[::]:7800", false},
        {"127.1.2.3:9", true, "127.1.2.3:9", true},
        {"65536", false, "--listen wants a port from 0 to 65535, not '65536'", false},
        {"::1:7800", false, "--listen wants PORT or HOST:PORT", false},
        {":7800", false, "--listen wants PORT or HOST:PORT", false},
        {"host:", false, "--listen wants a port", false},
        {"x7", false, "--listen wants a port", false},
    };
    for (const Case& c : cases)
    {
        ListenAddress address;
        std::string error;
        EXPECT_EQ(ParseListenAddress(c.text, address, error), c.reads) << c.text;
        if (c.reads)
        {
            EXPECT_EQ(address.Text(), c.address) << c.text;
            EXPECT_EQ(address.Loopback(), c.loopback) << c.text;
        }
        else
        {
            // Only the start of the message is compared, so the table can hold a short beginning
            // for the longer errors.
            EXPECT_EQ(error.rfind(c.address, 0), 0u) << c.text << ": " << error;
        }
    }
    EXPECT_TRUE(LooksLikeListenAddress("7766"));
    EXPECT_TRUE(LooksLikeListenAddress("0.0.0.0:7766"));
    // An argument may be an address or a path to worlds, and a path with neither a port nor a
    // colon must not be taken for an address.
    EXPECT_FALSE(LooksLikeListenAddress("worlds/a.json"));
    EXPECT_FALSE(LooksLikeListenAddress("worlds"));
}

} // namespace
