// worldjson::Link: streams a running program's world to a testbed over TCP, and the wire format
// both ends speak (docs/live-link.md).
//
//     worldjson::Link link;             // one per world to show
//     link.Connect("127.0.0.1", 7766);  // returns at once; connects and reconnects on its thread
//     world.Step(...);
//     link.Send(&world);                // false while no testbed is connected
//
// Send writes the world's exact text (hex floats) in the calling thread, and only when the
// link's thread is free to take a frame: while the testbed is slow or gone, frames are dropped
// and cost nothing. Nothing blocks beyond that write; a closed connection never raises SIGPIPE.
//
// The wire: a stream of messages, each a 12-byte header then its payload. The header is the
// four bytes "WJLK", the version (k_linkVersion), the kind (LinkKind), two zero bytes and the
// payload's length (little-endian, at most k_linkMaxPayload). Nothing here depends on GL.

#ifndef WORLD_JSON_LINK_H
#define WORLD_JSON_LINK_H

#include "WorldJsonSerializer.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace worldjson
{

/// The port a testbed listens on by default.
constexpr int k_linkDefaultPort = 7766;
/// The version every header carries; a reader closes a stream of any other.
constexpr std::uint8_t k_linkVersion = 1;
constexpr std::size_t k_linkHeaderSize = 12;
/// The longest payload a reader takes (64 MiB, a world of about 80,000 boxes); a longer one
/// closes the stream.
constexpr std::uint32_t k_linkMaxPayload = 64u << 20;

enum class LinkKind : std::uint8_t
{
    e_world = 1, ///< the whole world: the library's exact text (hex floats, creation order)
};

/// The header of one message of `kind` with a payload of `length` bytes.
std::string LinkHeader(LinkKind kind, std::uint32_t length);

/// One message taken from a stream.
struct LinkMessage
{
    LinkKind kind = LinkKind::e_world;
    std::string payload;
};

/// Cuts a received stream into messages. It reads only what the format allows: the first bad
/// header (not "WJLK", another version, an unknown kind, a payload over k_linkMaxPayload)
/// breaks the stream for good, and what follows is not looked at.
class LinkReader
{
public:
    /// Adds received bytes. False once the stream is broken (Error says how).
    bool Feed(const char* data, std::size_t size);
    /// Moves the oldest complete message into `message`; false when none is complete.
    bool Take(LinkMessage& message);
    /// Why the stream is broken, one line; empty while it is not.
    const std::string& Error() const { return m_error; }
    /// Bytes received and not yet taken as messages.
    std::size_t Pending() const { return m_buffer.size() - m_start; }

private:
    /// Checks the header at m_start once it is all there; false when it breaks the stream.
    bool CheckHeader();

    std::string m_buffer;
    std::size_t m_start = 0; ///< where the next message begins in m_buffer
    std::string m_error;
};

/// What a Link did so far.
struct LinkCounts
{
    std::uint64_t sent = 0;        ///< frames written whole to a testbed
    std::uint64_t dropped = 0;     ///< frames not sent: the previous one was still going out
    std::uint64_t connections = 0; ///< connections made (reconnects included)
};

/// Streams one world to one testbed. Connects in the background and again after the testbed
/// went away (every k_retrySeconds). Send is called from one thread at a time (the one that
/// steps the world); the destructor closes the connection and joins the link's thread.
class Link
{
public:
    /// Seconds between two attempts to connect.
    static constexpr double k_retrySeconds = 0.25;

    Link() = default;
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    /// Starts connecting to `host` (a name or a numeric address) at `port`, and returns at once.
    /// A second call goes to the new address. False (and nothing starts) for a port outside 1
    /// to 65535.
    bool Connect(const std::string& host, int port);
    /// Offers the world's state after a step: its exact text, named by `names` when given (the
    /// serializer's float and order settings are put back as they were). Reads the world only.
    /// False while no testbed is connected; true when connected, even when this frame is
    /// dropped because the last one is still going out.
    bool Send(b2World* world, WorldJsonSerializer* names = nullptr);
    /// Waits up to `seconds` for the frame offered last to go out (a program about to end);
    /// true when none is left to send.
    bool Flush(double seconds);
    /// Whether a testbed is connected now.
    bool Connected() const { return m_connected.load(); }
    LinkCounts Counts() const;
    /// Closes the connection and stops connecting; Connect starts again.
    void Close();

private:
    void Run();
    /// Sends the pending frame on `socket`; false when the connection broke.
    bool SendPending(int socket);

    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_host;
    int m_port = 0;
    bool m_stop = false;
    int m_socket = -1;      ///< the connected socket, or -1 (under m_mutex)
    std::string m_frame;    ///< the frame waiting to go out (header and payload), or empty
    bool m_sending = false; ///< the link's thread is writing a frame
    std::atomic<bool> m_connected{false};
    LinkCounts m_counts;
    WorldJsonSerializer m_writer{false};
};

} // namespace worldjson

#endif
