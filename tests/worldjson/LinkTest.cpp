// The world link: the stream's framing and what a reader refuses, and worldjson::Link against a
// receiver on loopback (exact worlds, no blocking, no SIGPIPE, reconnects).

#include "WorldGen.h"
#include "WorldJsonLink.h"
#include "WorldJsonSerializer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <thread>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

using worldjson::k_linkHeaderSize;
using worldjson::k_linkMaxPayload;
using worldjson::LinkHeader;
using worldjson::LinkKind;
using worldjson::LinkMessage;
using worldjson::LinkReader;

// Builds a whole message by hand: the header, carrying the payload's size, then the payload. An
// empty payload gives a message of the header alone.
std::string WorldMessage(const std::string& payload)
{
    return LinkHeader(LinkKind::e_world, uint32_t(payload.size())) + payload;
}

TEST(LinkReader, CutsAStreamFedInAnyPiecesIntoItsMessages)
{
    const std::string stream = WorldMessage("{}") + WorldMessage("") + WorldMessage("{\"a\": 1}");
    // One byte at a time, sizes that cut across headers and payloads, and the whole stream at
    // once: the reader has to keep what is incomplete between calls. The second message has an
    // empty payload and must still come out as a message.
    for (const size_t piece : {size_t(1), size_t(5), size_t(13), stream.size()})
    {
        LinkReader reader;
        std::vector<std::string> payloads;
        for (size_t at = 0; at < stream.size(); at += piece)
        {
            ASSERT_TRUE(reader.Feed(stream.data() + at, std::min(piece, stream.size() - at)));
            LinkMessage message;
            // A loop, since one piece can complete several messages; fed whole, the stream gives
            // all three at once.
            while (reader.Take(message))
            {
                EXPECT_EQ(message.kind, LinkKind::e_world);
                payloads.push_back(message.payload);
            }
        }
        EXPECT_EQ(payloads, (std::vector<std::string>{"{}", "", "{\"a\": 1}"})) << piece;
        EXPECT_EQ(reader.Pending(), 0u);
        EXPECT_TRUE(reader.Error().empty());
    }
}

TEST(LinkReader, AHeaderTheFormatDoesNotAllowBreaksTheStreamAsSoonAsItIsWhole)
{
    const std::string good = LinkHeader(LinkKind::e_world, 3);
    // Copies the good header with one byte replaced, so each case differs from it in a single
    // place. As the cases show, byte 4 holds the version and byte 5 the kind.
    const auto with = [&](size_t at, char byte)
    {
        std::string header = good;
        header[at] = byte;
        return header;
    };
    struct Case
    {
        const char* what;
        std::string header;
        const char* error;
    };
    // The error is the exact text expected. A reserved byte that is set is reported in the same
    // words as an unknown kind. The size case is one byte over: 64 * 1024 * 1024 = 67108864, so
    // 67108865 is refused from the header alone, before a payload arrives.
    const Case cases[] = {
        {"not the magic", with(0, 'X'), "not a world link stream"},
        {"HTTP", std::string("GET / HTTP/1.1\r\n"), "not a world link stream"},
        {"another version", with(4, 2), "world link version 2, this testbed reads 1"},
        {"an unknown kind", with(5, 7), "unknown world link message kind 7"},
        {"reserved bytes set", with(6, 1), "unknown world link message kind 1"},
        {"over the limit", LinkHeader(LinkKind::e_world, k_linkMaxPayload + 1),
         "world link message of 67108865 bytes, over the limit of 67108864"},
    };
    for (const Case& c : cases)
    {
        LinkReader reader;
        // Whole but for its last byte, a header is not judged yet.
        ASSERT_TRUE(reader.Feed(c.header.data(), k_linkHeaderSize - 1)) << c.what;
        // The last header byte settles it: Feed itself returns false, with no payload fed and no
        // Take needed.
        EXPECT_FALSE(reader.Feed(c.header.data() + k_linkHeaderSize - 1, 1)) << c.what;
        EXPECT_EQ(reader.Error(), c.error) << c.what;
        // An error is lasting: even a good header fed afterwards is refused, and nothing can be
        // taken.
        EXPECT_FALSE(reader.Feed(good.data(), good.size())) << "broken for good: " << c.what;
        LinkMessage message;
        EXPECT_FALSE(reader.Take(message));
        EXPECT_EQ(reader.Pending(), 0u) << "nothing kept of a broken stream";
    }

    // At the limit, a header is taken and its payload awaited; a bad header after a good
    // message breaks the stream once that message is taken.
    LinkReader atLimit;
    const std::string limit = LinkHeader(LinkKind::e_world, k_linkMaxPayload);
    EXPECT_TRUE(atLimit.Feed(limit.data(), limit.size()));
    LinkReader second;
    const std::string stream = WorldMessage("{}") + with(4, 9);
    // Feed still succeeds although the bad header is already in the buffer, because the message
    // ahead of it has not been taken. Take then hands out that message and moves on to the bad
    // header, so success and error are seen together.
    EXPECT_TRUE(second.Feed(stream.data(), stream.size()));
    LinkMessage message;
    EXPECT_TRUE(second.Take(message));
    EXPECT_EQ(message.payload, "{}");
    EXPECT_EQ(second.Error(), "world link version 9, this testbed reads 1");
}

TEST(LinkReader, RandomBytesNeverGiveAMessage)
{
    std::mt19937 random(37);
    for (int round = 0; round < 200; ++round)
    {
        std::string bytes(size_t(random() % 4096), '\0');
        for (char& byte : bytes)
        {
            byte = char(random());
        }
        LinkReader reader;
        reader.Feed(bytes.data(), bytes.size());
        LinkMessage message;
        EXPECT_FALSE(reader.Take(message));
        // Too few bytes for a header is no error, just an unfinished stream; from a full header
        // on, the random bytes must have broken it.
        EXPECT_TRUE(bytes.size() < k_linkHeaderSize || !reader.Error().empty());
    }
}

TEST(LinkBodyStates, TravelBitForBitAndStatesTheReaderWouldRefuseAreRefused)
{
    worldjson::LinkBodyState odd;
    // Values that a careless encoding would alter or refuse: a negative zero, the smallest
    // denormal, and speeds exactly at the limit, which must still be accepted.
    odd.x = -0.0f;
    odd.y = 1e-45f; // a denormal
    odd.angle = -3.25f;
    odd.vx = worldjson::k_maxSpeed;
    odd.vy = -worldjson::k_maxSpeed;
    odd.spin = 0.1f;
    odd.awake = true;
    std::vector<worldjson::LinkBodyState> states = {odd, worldjson::LinkBodyState()};
    const std::string payload = worldjson::BodyStatesPayload(states);
    ASSERT_EQ(payload.size(), 4 + 2 * worldjson::k_linkBodyStateSize);
    std::vector<worldjson::LinkBodyState> read;
    std::string error;
    ASSERT_TRUE(worldjson::ReadBodyStates(payload, read, error)) << error;
    ASSERT_EQ(read.size(), 2u);
    // Encoding the result again and comparing bytes checks all the fields at once, including
    // differences that == on floats cannot see, such as the sign of zero.
    EXPECT_EQ(worldjson::BodyStatesPayload(read), payload);
    EXPECT_TRUE(std::signbit(read[0].x));
    EXPECT_EQ(read[0].y, 1e-45f);
    EXPECT_TRUE(read[0].awake);
    EXPECT_FALSE(read[1].awake);

    const auto with = [&](size_t at, char byte)
    {
        std::string bad = payload;
        bad[at] = byte;
        return bad;
    };
    // Takes a pointer to a member, so a case can name the field it changes. BodyStatesPayload
    // encodes the value whatever it is, which means that the refusal has to come from
    // ReadBodyStates.
    const auto first = [&](float worldjson::LinkBodyState::*member, float value)
    {
        std::vector<worldjson::LinkBodyState> bad = states;
        bad[0].*member = value;
        return worldjson::BodyStatesPayload(bad);
    };
    using S = worldjson::LinkBodyState;
    struct Case
    {
        const char* what;
        std::string payload;
    };
    // In the first four the size and the count do not fit each other. The others have the right
    // size and one bad field. The length case is a single float step above the limit, so it tests
    // the bound itself. The awake byte of the first state is at 4 + 24: the count, then six floats
    // of 4 bytes.
    const Case cases[] = {
        {"shorter than a count", payload.substr(0, 3)},
        {"a state short", payload.substr(0, payload.size() - 1)},
        {"a byte more", payload + 'x'},
        {"another count", with(0, 3)},
        {"not finite", first(&S::x, std::nanf(""))},
        {"infinite", first(&S::spin, INFINITY)},
        {"beyond the length limit", first(&S::y, std::nextafter(worldjson::k_maxLength, 1e9f))},
        {"beyond the speed limit", first(&S::vx, -2.0f * worldjson::k_maxSpeed)},
        {"beyond the angle limit", first(&S::angle, 2.0f * worldjson::k_maxAngle)},
        {"awake neither 0 nor 1", with(4 + 24, 2)},
    };
    for (const Case& c : cases)
    {
        error.clear();
        EXPECT_FALSE(worldjson::ReadBodyStates(c.payload, read, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

/// A receiver on a loopback port of its own: accepts one connection at a time and reads it.
class Receiver
{
public:
    // With port 0 the system picks a free port, which getsockname then reads back into m_port. A
    // given port lets a test return to one used earlier.
    explicit Receiver(int port = 0)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // SO_REUSEADDR allows binding a port again while connections of an earlier listener on it
        // are still winding down, as happens in the reconnect test.
        const int on = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(uint16_t(port));
        socklen_t length = sizeof address;
        EXPECT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::listen(m_listener, 4);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~Receiver()
    {
        Hang();
        ::close(m_listener);
    }
    int Port() const { return m_port; }

    /// Waits (a bounded time) for the next whole message.
    bool Next(LinkMessage& message)
    {
        // Bounds the whole wait, not each poll. The polls below last at most 50 ms, so the
        // deadline is looked at often even when nothing arrives.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!m_reader.Take(message))
        {
            if (std::chrono::steady_clock::now() > end || !m_reader.Error().empty())
            {
                return false;
            }
            if (m_connection < 0)
            {
                pollfd waiting{m_listener, POLLIN, 0};
                if (::poll(&waiting, 1, 50) == 1)
                {
                    m_connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                    // A new connection starts a new stream; keeping the old reader would join its
                    // unfinished message to the new bytes.
                    m_reader = LinkReader();
                }
                continue;
            }
            pollfd waiting{m_connection, POLLIN, 0};
            if (::poll(&waiting, 1, 50) == 1)
            {
                char buffer[65536];
                const ssize_t got = ::recv(m_connection, buffer, sizeof buffer, 0);
                // Zero means that the other side closed, a negative value an error. Both drop the
                // connection and go on waiting for another one until the deadline.
                if (got <= 0)
                {
                    Hang();
                    continue;
                }
                m_reader.Feed(buffer, size_t(got));
            }
        }
        return true;
    }
    /// Closes the connection.
    void Hang()
    {
        if (m_connection >= 0)
        {
            ::close(m_connection);
            m_connection = -1;
        }
    }
    /// Accepts the waiting connection without reading it.
    void AcceptOnly()
    {
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, 5000) == 1)
        {
            m_connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        }
    }

private:
    int m_listener = -1;
    int m_port = 0;
    int m_connection = -1;
    LinkReader m_reader;
};

// Tries for about 5 seconds, 1000 times 5 ms. The condition is evaluated once more for the result,
// so after a success in the loop it has run at least twice: a condition that sends will send
// again.
template <typename Condition> bool WaitFor(Condition condition)
{
    for (int i = 0; i < 1000 && !condition(); ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

/// The text a world reads back to, in the link's settings.
std::string LinkText(b2World* world, WorldJsonSerializer& serializer)
{
    // Both settings stay on in the caller's serializer after the call. The float mode is not set
    // here, so callers pass a serializer made with false, for exact hex floats.
    serializer.m_keepOrder = true;
    serializer.m_plainJson = true;
    return serializer.WorldToString(world);
}

/// Names in `to` every object of `world` that `from` names.
void CopyNames(b2World* world, const WorldJsonSerializer& from, WorldJsonSerializer& to)
{
    // Fixtures are reached through their bodies; joints have a list of their own. Objects without
    // an entry are skipped, so they stay unnamed in the target.
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        if (const std::string* name = from.NameEntry(body))
        {
            to.AssignName(body, name->c_str());
        }
        for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext())
        {
            if (const std::string* name = from.NameEntry(fixture))
            {
                to.AssignName(fixture, name->c_str());
            }
        }
    }
    for (b2Joint* joint = world->GetJointList(); joint != nullptr; joint = joint->GetNext())
    {
        if (const std::string* name = from.NameEntry(joint))
        {
            to.AssignName(joint, name->c_str());
        }
    }
}

TEST(Link, TheReceivedTextRebuildsTheSentWorldBitForBitWithItsNames)
{
    // Numeric floats and no kept order, unlike the link's own settings, so the checks after Send
    // can tell whether the caller's were restored.
    WorldJsonSerializer names(true);
    std::unique_ptr<b2World> world(bench::BuildWorld(bench::GenerateWorld(300), &names));
    for (int i = 0; i < 30; ++i)
    {
        world->Step(1.0f / 60.0f, 8, 3);
    }
    Receiver receiver;
    worldjson::Link link;
    EXPECT_FALSE(link.Send(world.get())) << "not connected yet";
    ASSERT_TRUE(link.Connect("127.0.0.1", receiver.Port()));
    LinkMessage message;
    ASSERT_TRUE(WaitFor([&] { return link.Connected(); }));
    ASSERT_TRUE(link.Send(world.get(), &names));
    ASSERT_TRUE(receiver.Next(message));
    EXPECT_TRUE(names.m_numericFloats) << "the caller's serializer is put back";
    EXPECT_FALSE(names.m_keepOrder);

    // A separate hex-float serializer writes the expected text, so it needs the names copied from
    // the caller's.
    WorldJsonSerializer exact(false);
    exact.SetMessageHandler([](const WorldJsonMessage&) {});
    CopyNames(world.get(), names, exact);
    EXPECT_EQ(message.payload, LinkText(world.get(), exact));
    WorldJsonSerializer reader(false);
    // Needed before reading as well as for writing: the order of a polygon's vertices is part of
    // the text compared below.
    reader.m_keepOrder = true;
    reader.SetMessageHandler([](const WorldJsonMessage&) {});
    std::unique_ptr<b2World> received(reader.StringToWorld(message.payload));
    ASSERT_NE(received, nullptr);
    // The way back: the world rebuilt from the text, written with the names the reader took from
    // it, gives the same text.
    EXPECT_EQ(LinkText(received.get(), reader), message.payload);
    EXPECT_EQ(size_t(received->GetBodyCount()), exact.WrittenBodyCount());
    EXPECT_GT(exact.WrittenBodyCount(), 250u);
    EXPECT_NE(message.payload.find("\"name\""), std::string::npos);
    EXPECT_TRUE(link.Flush(5.0));
    EXPECT_EQ(link.Counts().sent, 1u);
}

/// The first line where two texts differ, with its number and both versions; empty when equal.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    std::istringstream left(a);
    std::istringstream right(b);
    std::string x;
    std::string y;
    for (int line = 1; std::getline(left, x) ? true : bool(std::getline(right, y)); ++line)
    {
        if (!std::getline(right, y))
        {
            y = "(nothing)";
        }
        if (x != y)
        {
            return "line " + std::to_string(line) + ": " + x + " | " + y;
        }
        x.clear();
    }
    // Equal line by line but not as a whole, as when one text ends with a newline and the other
    // does not.
    return a == b ? "" : "the same lines, not the same text";
}

/// What a testbed does with a stream: a world message read into a world, a bodies message put
/// into that world's bodies (in the order the reader built them).
class Mirror
{
public:
    void Take(const LinkMessage& message)
    {
        if (message.kind == LinkKind::e_world)
        {
            // A new serializer for each world, because ReadBodies must list the bodies of the
            // world just read.
            m_reader = std::make_unique<WorldJsonSerializer>(false);
            m_reader->m_keepOrder = true; // a polygon keeps its first vertex
            m_reader->SetMessageHandler([](const WorldJsonMessage&) {});
            m_world.reset(m_reader->StringToWorld(message.payload));
            ASSERT_NE(m_world, nullptr);
            return;
        }
        ASSERT_NE(m_world, nullptr) << "states before a world";
        std::vector<worldjson::LinkBodyState> states;
        std::string error;
        ASSERT_TRUE(worldjson::ReadBodyStates(message.payload, states, error)) << error;
        // The i-th state belongs to the i-th body the reader built, so the counts must match
        // before the loop pairs them.
        const std::vector<b2Body*>& bodies = m_reader->ReadBodies();
        ASSERT_EQ(states.size(), bodies.size());
        for (size_t i = 0; i < states.size(); ++i)
        {
            states[i].ApplyTo(bodies[i]);
        }
    }
    // Works once a world has been taken; it writes with the serializer that read it, which holds
    // the names.
    std::string Text() { return LinkText(m_world.get(), *m_reader); }

private:
    std::unique_ptr<WorldJsonSerializer> m_reader;
    std::unique_ptr<b2World> m_world;
};

TEST(Link, BetweenWholeWorldsTheBodiesStatesRebuildTheSentWorldBitForBit)
{
    WorldJsonSerializer names(false);
    names.SetMessageHandler([](const WorldJsonMessage&) {});
    std::unique_ptr<b2World> world(bench::BuildWorld(bench::GenerateWorld(300), &names));
    Receiver receiver;
    worldjson::Link link;
    // A period far longer than the test, so whole worlds come from changes and not from time.
    link.SetWholeWorldPeriod(1e9);
    link.Connect("127.0.0.1", receiver.Port());
    ASSERT_TRUE(WaitFor([&] { return link.Connected(); }));
    Mirror mirror;
    LinkMessage message;
    std::vector<LinkKind> kinds;
    const auto step = [&]
    {
        world->Step(1.0f / 60.0f, 8, 3);
        // Waits until the frame before has gone out; otherwise this one could be dropped and Next
        // would wait for a message that never comes.
        ASSERT_TRUE(link.Flush(5.0));
        ASSERT_TRUE(link.Send(world.get(), &names));
        ASSERT_TRUE(receiver.Next(message));
        kinds.push_back(message.kind);
        mirror.Take(message);
        EXPECT_EQ(FirstDifference(mirror.Text(), LinkText(world.get(), names)), "")
            << "frame " << kinds.size();
    };
    for (int i = 0; i < 4; ++i)
    {
        step();
    }
    EXPECT_EQ(kinds, (std::vector<LinkKind>{LinkKind::e_world, LinkKind::e_bodies,
                                            LinkKind::e_bodies, LinkKind::e_bodies}));
    EXPECT_LT(message.payload.size(), 4 + 300 * worldjson::k_linkBodyStateSize + 1);

    // Whatever is not a body's state goes as a whole world: a body gone, a body's type, a
    // change the program announces, and a new connection.
    kinds.clear();
    b2Body* last = world->GetBodyList();
    names.ForgetName(last);
    world->DestroyBody(last);
    step();
    world->GetBodyList()->SetType(b2_staticBody);
    step();
    step();
    world->GetBodyList()->GetFixtureList()->SetFriction(0.75f);
    // Friction is not part of a body's state, so the program has to announce the change.
    link.Changed();
    step();
    EXPECT_EQ(kinds, (std::vector<LinkKind>{LinkKind::e_world, LinkKind::e_world,
                                            LinkKind::e_bodies, LinkKind::e_world}));

    // A pile that comes to rest: bodies fall asleep (Box2D clears their velocities) frame by
    // frame, and the states say so exactly.
    world.reset(new b2World(b2Vec2(0.0f, -10.0f)));
    b2BodyDef groundDef;
    b2PolygonShape shape;
    shape.SetAsBox(20.0f, 1.0f);
    world->CreateBody(&groundDef)->CreateFixture(&shape, 0.0f);
    shape.SetAsBox(0.5f, 0.5f);
    for (int i = 0; i < 30; ++i)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        // Six columns and five rows: box 13 is at x = 1 - 3 = -2 and y = 1.6 + 1.1 * 2 = 3.8. The
        // ground's top is at y = 1, so the lowest boxes start 0.1 above it.
        def.position.Set(float(i % 6) - 3.0f, 1.6f + 1.1f * float(i / 6));
        world->CreateBody(&def)->CreateFixture(&shape, 1.0f);
    }
    kinds.clear();
    for (int i = 0; i < 200; ++i)
    {
        step();
    }
    // The first frame of the new world and no other: falling asleep is sent as states.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), LinkKind::e_world), 1);
    int asleep = 0;
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        asleep += body->IsAwake() ? 0 : 1;
    }
    // 30 boxes and the static ground, which also counts as not awake.
    EXPECT_EQ(asleep, 31) << "the pile came to rest";
}

TEST(Link, WithAPeriodOfZeroEveryFrameIsAWholeWorld)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    world.CreateBody(&def);
    Receiver receiver;
    worldjson::Link link;
    link.SetWholeWorldPeriod(0.0);
    link.Connect("127.0.0.1", receiver.Port());
    ASSERT_TRUE(WaitFor([&] { return link.Connected(); }));
    LinkMessage message;
    for (int i = 0; i < 3; ++i)
    {
        world.Step(1.0f / 60.0f, 8, 3);
        ASSERT_TRUE(link.Flush(5.0));
        link.Send(&world);
        ASSERT_TRUE(receiver.Next(message));
        EXPECT_EQ(message.kind, LinkKind::e_world);
    }
}

TEST(Link, ATestbedThatDoesNotReadOrGoesAwayNeverBlocksTheProgramAndItConnectsAgain)
{
    std::unique_ptr<b2World> world(bench::BuildWorld(bench::GenerateWorld(2000), nullptr));
    auto receiver = std::make_unique<Receiver>();
    const int port = receiver->Port();
    worldjson::Link link;
    link.Connect("127.0.0.1", port);
    receiver->AcceptOnly(); // and never reads: the socket's buffers fill up
    ASSERT_TRUE(WaitFor([&] { return link.Connected(); }));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 200; ++i)
    {
        // Send returns true for a dropped frame as well; it tells of the connection, not of
        // delivery.
        EXPECT_TRUE(link.Send(world.get()));
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const worldjson::LinkCounts stuck = link.Counts();
    EXPECT_GT(stuck.dropped, 150u) << "frames are dropped while one cannot go out";
    EXPECT_LT(seconds, 5.0);

    // The testbed goes away in the middle of a frame: no SIGPIPE (this process would end), and
    // Send says so once the link has seen it.
    receiver.reset();
    EXPECT_TRUE(WaitFor(
        [&]
        {
            link.Send(world.get());
            return !link.Connected();
        }));
    EXPECT_FALSE(link.Send(world.get()));

    // A testbed on the same port again: the link finds it by itself.
    Receiver again(port);
    LinkMessage message;
    // The system completes a connection to a listening socket before accept is called, so Send can
    // succeed although the new receiver has not accepted yet.
    EXPECT_TRUE(WaitFor([&] { return link.Send(world.get()); }));
    ASSERT_TRUE(again.Next(message));
    EXPECT_EQ(message.kind, LinkKind::e_world) << "a new connection starts with a whole world";
    EXPECT_EQ(link.Counts().connections, 2u);
    WorldJsonSerializer reader(false);
    reader.SetMessageHandler([](const WorldJsonMessage&) {});
    std::unique_ptr<b2World> received(reader.StringToWorld(message.payload));
    EXPECT_NE(received, nullptr);
}

TEST(Link, ConnectRefusesAPortOutsideTheRangeAndCloseStopsItAtOnce)
{
    worldjson::Link link;
    // Ports run from 1 to 65535, so these are the values just outside.
    EXPECT_FALSE(link.Connect("127.0.0.1", 0));
    EXPECT_FALSE(link.Connect("127.0.0.1", 65536));
    // The .invalid domain is reserved and never resolves, yet Connect returns true: its result
    // does not say that the host was found.
    ASSERT_TRUE(link.Connect("no-such-host.invalid", 7766));
    b2World world(b2Vec2(0.0f, -10.0f));
    EXPECT_FALSE(link.Send(&world));
    const auto start = std::chrono::steady_clock::now();
    link.Close();
    // Close must not wait out a name lookup or a retry.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 3.0);
}

} // namespace
