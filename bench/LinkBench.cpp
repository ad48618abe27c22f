// The world link against a program without it:
// - LinkStepAlone/1000 and LinkStepAndSend/1000: a pile of 1,000 awake dynamic bodies resting
//   on the ground (sleep off, so every step solves their contacts), stepped at 60 Hz, alone and
//   with worldjson::Link::Send after each step to a receiver on loopback that takes every
//   message it can; the goal is a ratio of their times.
// - LinkFramesPerSecond/10000: 10,000 such bodies stepped and sent for two seconds of wall
//   time; "frames_per_second" counts the whole messages the receiver took per second.
// The receiver is a thread reading a loopback socket into worldjson::LinkReader, as the
// testbed's listener does, without drawing.

#include "BenchNames.h"
#include "WorldGen.h"
#include "WorldJsonLink.h"
#include "WorldJsonSerializer.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace
{

/// Accepts one connection on a loopback port of its own and takes messages from it until it
/// is destroyed.
class Receiver
{
public:
    Receiver()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 1);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~Receiver()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }
    int Port() const { return m_port; }
    long long Messages() const { return m_messages.load(); }

private:
    void Run()
    {
        int connection = -1;
        worldjson::LinkReader reader;
        worldjson::LinkMessage message;
        std::unique_ptr<char[]> buffer(new char[1 << 20]);
        while (!m_stop)
        {
            pollfd watched{connection >= 0 ? connection : m_listener, POLLIN, 0};
            if (::poll(&watched, 1, 50) <= 0)
            {
                continue;
            }
            if (connection < 0)
            {
                connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                continue;
            }
            const ssize_t got = ::recv(connection, buffer.get(), 1 << 20, 0);
            if (got <= 0 || !reader.Feed(buffer.get(), size_t(got)))
            {
                break;
            }
            while (reader.Take(message))
            {
                ++m_messages;
            }
        }
        if (connection >= 0)
        {
            ::close(connection);
        }
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<long long> m_messages{0};
    std::thread m_thread;
};

/// The pile: GenerateScene's resting rows, kept awake.
std::unique_ptr<b2World> Pile(int bodies)
{
    const bench::WorldDefinition definition =
        bench::GenerateScene(bodies, bench::SceneKind::e_resting);
    std::unique_ptr<b2World> world(bench::BuildWorld(definition, nullptr));
    world->SetAllowSleeping(false);
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        body->SetAwake(true);
    }
    return world;
}

void Step(b2World& world)
{
    world.Step(1.0f / 60.0f, 8, 3);
}

/// Connects `link` to `receiver` and waits until it is connected.
bool Attach(worldjson::Link& link, const Receiver& receiver)
{
    link.Connect("127.0.0.1", receiver.Port());
    for (int i = 0; i < 500 && !link.Connected(); ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return link.Connected();
}

void BM_LinkStepAlone(benchmark::State& state)
{
    std::unique_ptr<b2World> world = Pile(int(state.range(0)));
    for (auto _ : state)
    {
        Step(*world);
    }
}

void BM_LinkStepAndSend(benchmark::State& state)
{
    std::unique_ptr<b2World> world = Pile(int(state.range(0)));
    Receiver receiver;
    worldjson::Link link;
    if (!Attach(link, receiver))
    {
        state.SkipWithError("the link did not connect");
        return;
    }
    for (auto _ : state)
    {
        Step(*world);
        link.Send(world.get());
    }
    const worldjson::LinkCounts counts = link.Counts();
    state.counters["sent"] = double(counts.sent);
    state.counters["dropped"] = double(counts.dropped);
}

void BM_LinkFramesPerSecond(benchmark::State& state)
{
    std::unique_ptr<b2World> world = Pile(int(state.range(0)));
    double frames = 0.0;
    double seconds = 0.0;
    for (auto _ : state)
    {
        Receiver receiver;
        worldjson::Link link;
        if (!Attach(link, receiver))
        {
            state.SkipWithError("the link did not connect");
            return;
        }
        const auto start = std::chrono::steady_clock::now();
        const long long before = receiver.Messages();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(2))
        {
            Step(*world);
            link.Send(world.get());
        }
        frames += double(receiver.Messages() - before);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters[bench::k_linkFramesPerSecond] = frames / seconds;
}

BENCHMARK(BM_LinkStepAlone)->Name(bench::k_linkStepAlone)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinkStepAndSend)
    ->Name(bench::k_linkStepAndSend)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinkFramesPerSecond)
    ->Name(bench::k_linkFrames)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
