// worldjson::Link: streams a running program's world to a testbed over TCP, and the wire format
// both ends speak (docs/live-link.md).
//
//     worldjson::Link link;             // one per world to show
//     link.Connect("127.0.0.1", 7766);  // returns at once; connects and reconnects on its thread
//     world.Step(...);
//     link.Send(&world);                // false while no testbed is connected
//
// Send reads the world in the calling thread, and only when the link's thread is free to take a
// frame: while the testbed is slow or gone, frames are dropped and cost nothing. A frame is the
// world's exact text (hex floats) when anything but the bodies' states may have changed, else
// only those states, bit for bit. Nothing blocks beyond that; a closed connection never raises
// SIGPIPE.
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
#include <vector>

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
    e_world = 1,  ///< the whole world: the library's exact text (hex floats, creation order)
    e_bodies = 2, ///< the state of every body of the last whole world: LinkBodyState, below
};

/// What stepping changes of a body, as an e_bodies message carries it: a 4-byte count of
/// bodies (little-endian), then for each body of the last whole world's text, in its order,
/// the bit patterns of the six floats (little-endian) and a byte whose bit 0 is "awake".
struct LinkBodyState
{
    float x = 0.0f; ///< the body's origin, m
    float y = 0.0f;
    float angle = 0.0f; ///< rad
    float vx = 0.0f;    ///< linear velocity, m/s
    float vy = 0.0f;    ///< linear velocity, m/s
    float spin = 0.0f;  ///< angular velocity, rad/s
    bool awake = false;

    static LinkBodyState Of(const b2Body* body);
    /// Puts the state into `body` as the reader would have built it from a text with it.
    void ApplyTo(b2Body* body) const;
};
constexpr std::size_t k_linkBodyStateSize = 6 * 4 + 1;
/// The payload of an e_bodies message.
std::string BodyStatesPayload(const std::vector<LinkBodyState>& states);
/// Reads an e_bodies payload; false with `error` set when it is not one, or a state is not one
/// the reader would take (not finite, or beyond the format's limits).
bool ReadBodyStates(const std::string& payload, std::vector<LinkBodyState>& states,
                    std::string& error);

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
    /// Longest time between two whole worlds while only bodies' states are sent, by default.
    static constexpr double k_wholeWorldSeconds = 0.5;

    Link() = default;
    ~Link();
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    /// Starts connecting to `host` (a name or a numeric address) at `port`, and returns at once.
    /// A second call goes to the new address. False (and nothing starts) for a port outside 1
    /// to 65535.
    bool Connect(const std::string& host, int port);
    /// Offers the world after a step. Sends its exact text, named by `names` when given (the
    /// serializer's float and order settings are put back as they were), to a new connection,
    /// when bodies, fixtures or joints came or went, a body changed its type or was enabled or
    /// disabled, and at least every WholeWorldPeriod; otherwise only the bodies' states. Reads
    /// the world only. False while no testbed is connected; true when connected, even when this
    /// frame is dropped because the last one is still going out.
    bool Send(b2World* world, WorldJsonSerializer* names = nullptr);
    /// Makes the next frame a whole world: after a change that is not a body's state (a motor's
    /// speed, a friction, a name), so that the testbed shows it at once.
    void Changed();
    /// Seconds at most between two whole worlds (0: every frame is a whole world, for a program
    /// whose every frame changes more than the bodies' states).
    void SetWholeWorldPeriod(double seconds);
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
    /// The world's frame: its text, or its bodies' states when the last text still holds.
    std::string MakeFrame(b2World* world, WorldJsonSerializer* names, LinkKind& kind);
    /// Whether the bodies, fixtures and joints (and bodies' types and enabled flags) are those
    /// of the last whole world; keeps the new ones.
    bool SameLayout(b2World* world);

    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::string m_host;
    int m_port = 0;
    bool m_stop = false;
    int m_socket = -1;   ///< the connected socket, or -1 (under m_mutex)
    std::string m_frame; ///< the payload waiting to go out, or empty
    LinkKind m_frameKind = LinkKind::e_world;
    bool m_needWhole = true; ///< a new connection: the next frame is a whole world
    bool m_sending = false;  ///< the link's thread is writing a frame
    std::atomic<bool> m_connected{false};
    LinkCounts m_counts;
    WorldJsonSerializer m_writer{false};
    // Of the calling thread only (Send):
    double m_wholePeriod = k_wholeWorldSeconds;
    double m_lastWhole = -1.0e300;     ///< when the last whole world was made, seconds
    std::vector<b2Body*> m_sentBodies; ///< the last whole world's bodies, in its text's order
    std::vector<const void*> m_layout; ///< what SameLayout compares
    std::vector<const void*> m_nextLayout;
    std::vector<LinkBodyState> m_states;
    bool m_changed = true;
};

} // namespace worldjson

#endif
