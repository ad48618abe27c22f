/*
 * Streams a Box2D world over TCP to a testbed and cuts such a stream back into messages. The
 * caller's thread runs Send, where MakeFrame picks either the whole world as JSON text or a
 * compact list of body states and leaves it in m_frame. A background thread in Run owns the
 * socket: it connects, writes the waiting frame, notices a closed connection and connects again.
 * Both threads share state under m_mutex and signal through m_wake. States name bodies only by
 * their index in the last whole world, so each connection has to begin with a whole one.
 */
#include "WorldJsonLink.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace worldjson
{

namespace
{

constexpr char k_magic[4] = {'W', 'J', 'L', 'K'};
/// How long one attempt to connect may take before it counts as failed, milliseconds.
constexpr int k_connectTimeoutMs = 1000;
/// How often an idle connection is looked at for the testbed having closed it.
constexpr auto k_idleCheck = std::chrono::milliseconds(100);

// Built byte by byte, so neither host byte order nor alignment matters: 2C 01 00 00 gives 300. The
// casts come before the shifts because a byte promoted to int could overflow when shifted by 24.
std::uint32_t LittleEndian32(const unsigned char* bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

/// A connected TCP socket to host:port (blocking from now on), or -1.
int ConnectTo(const std::string& host, int port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
    {
        return -1;
    }
    int connected = -1;
    // Addresses are tried in the resolver's order until one connects. Each may use up the full
    // timeout, so a name with three dead addresses can take three seconds.
    for (addrinfo* at = found; at != nullptr && connected < 0; at = at->ai_next)
    {
        const int s = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
        if (s < 0)
        {
            continue;
        }
        // Non-blocking only while connecting, so that poll can bound the wait; the saved flags are
        // put back on success.
        const int flags = ::fcntl(s, F_GETFL);
        ::fcntl(s, F_SETFL, flags | O_NONBLOCK);
        bool done = ::connect(s, at->ai_addr, at->ai_addrlen) == 0;
        if (!done && errno == EINPROGRESS)
        {
            pollfd waiting{s, POLLOUT, 0};
            int error = 0;
            socklen_t length = sizeof error;
            // The socket turns writable when a connect fails as well as when it succeeds; only
            // SO_ERROR tells the two apart.
            done = ::poll(&waiting, 1, k_connectTimeoutMs) == 1 &&
                   ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
        if (done)
        {
            ::fcntl(s, F_SETFL, flags);
            // Without this the last small segment of a frame could wait for the testbed to
            // acknowledge earlier data.
            const int on = 1;
            ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            connected = s;
        }
        else
        {
            ::close(s);
        }
    }
    ::freeaddrinfo(found);
    return connected;
}

/// Writes all of `data`; false when the connection broke (never SIGPIPE).
bool WriteAll(int socket, const char* data, std::size_t size, bool more)
{
    while (size > 0)
    {
        // MSG_MORE lets the kernel hold the header back and send it together with the payload that
        // follows.
        const ssize_t written = ::send(socket, data, size, MSG_NOSIGNAL | (more ? MSG_MORE : 0));
        if (written < 0 && errno == EINTR)
        {
            continue;
        }
        if (written <= 0)
        {
            return false;
        }
        // send may take only part of the data, so the loop goes on from the first byte not taken.
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

/// False when the testbed closed the connection. It sends nothing; whatever comes is dropped.
bool PeerStillThere(int socket)
{
    pollfd watched{socket, POLLIN, 0};
    // A zero timeout makes this a glance, not a wait. With nothing to report the connection counts
    // as alive.
    if (::poll(&watched, 1, 0) <= 0)
    {
        return true;
    }
    if ((watched.revents & (POLLERR | POLLHUP)) != 0)
    {
        return false;
    }
    char discard[256];
    const ssize_t got = ::recv(socket, discard, sizeof discard, MSG_DONTWAIT);
    // A readable socket that yields 0 bytes means the testbed closed its end; an error that only
    // says "not now" does not.
    return got > 0 || (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR));
}

void PutLittleEndian32(std::uint32_t value, std::string& out)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        out += char((value >> shift) & 0xFFu);
    }
}

// Copies the bit pattern so a float crosses the link exactly: 1.0f becomes 0x3F800000 and FloatOf
// turns it back.
std::uint32_t BitsOf(float value)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float FloatOf(std::uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Seconds on the steady clock, so setting the system time neither delays nor hastens the next
// whole world.
double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

LinkBodyState LinkBodyState::Of(const b2Body* body)
{
    LinkBodyState state;
    const b2Vec2 position = body->GetPosition();
    const b2Vec2 velocity = body->GetLinearVelocity();
    state.x = position.x;
    state.y = position.y;
    state.angle = body->GetAngle();
    state.vx = velocity.x;
    state.vy = velocity.y;
    state.spin = body->GetAngularVelocity();
    state.awake = body->IsAwake();
    return state;
}

void LinkBodyState::ApplyTo(b2Body* body) const
{
    // SetTransform makes the transform and the sweep from the origin and the angle exactly as
    // a body definition does, and wakes nothing.
    body->SetTransform(b2Vec2(x, y), angle);
    if (awake)
    {
        body->SetAwake(true);
        body->SetLinearVelocity(b2Vec2(vx, vy));
        body->SetAngularVelocity(spin);
        return;
    }
    // Falling asleep clears the velocities (Box2D's SetAwake(false) does, even when asleep), and
    // a velocity other than zero wakes a body: a sleeping body keeps the velocities it was made
    // with (the text's), or gets zero ones.
    if (body->IsAwake())
    {
        body->SetAwake(false);
    }
    // Tests the square because Box2D does so when deciding to wake a body. A velocity of 1e-30
    // squares to zero in float and can be set without waking it.
    if (vx * vx + vy * vy == 0.0f)
    {
        body->SetLinearVelocity(b2Vec2(vx, vy));
    }
    if (spin * spin == 0.0f)
    {
        body->SetAngularVelocity(spin);
    }
}

// Layout is a 32-bit count, then for each body six floats and an awake byte. Two bodies take 4 + 2
// * 25 = 54 bytes. The buffer is sized up front and filled through a moving pointer, so
// k_linkBodyStateSize has to equal the 25 bytes written per state.
std::string BodyStatesPayload(const std::vector<LinkBodyState>& states)
{
    std::string payload(4 + states.size() * k_linkBodyStateSize, '\0');
    char* out = payload.data();
    const auto put = [&out](std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
        {
            *out++ = char((value >> shift) & 0xFFu);
        }
    };
    put(std::uint32_t(states.size()));
    for (const LinkBodyState& state : states)
    {
        for (const float value : {state.x, state.y, state.angle, state.vx, state.vy, state.spin})
        {
            put(BitsOf(value));
        }
        *out++ = char(state.awake ? 1 : 0);
    }
    return payload;
}

// Takes the payload only if its size matches the count exactly. On false, states may already hold
// some decoded entries, so callers use it only after true.
bool ReadBodyStates(const std::string& payload, std::vector<LinkBodyState>& states,
                    std::string& error)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(payload.data());
    // The size test must stand first: the count can be read only when four bytes are there.
    if (payload.size() < 4 ||
        payload.size() != 4 + std::size_t(LittleEndian32(bytes)) * k_linkBodyStateSize)
    {
        error = "a bodies message of " + std::to_string(payload.size()) +
                " bytes, which is no count of states";
        return false;
    }
    states.resize(LittleEndian32(bytes));
    bytes += 4;
    for (std::size_t i = 0; i < states.size(); ++i, bytes += k_linkBodyStateSize)
    {
        LinkBodyState& state = states[i];
        float* const values[] = {&state.x,  &state.y,  &state.angle,
                                 &state.vx, &state.vy, &state.spin};
        for (int k = 0; k < 6; ++k)
        {
            *values[k] = FloatOf(LittleEndian32(bytes + 4 * k));
        }
        state.awake = (bytes[24] & 1u) != 0;
        const bool within =
            std::fabs(state.x) <= k_maxLength && std::fabs(state.y) <= k_maxLength &&
            std::fabs(state.angle) <= k_maxAngle && std::fabs(state.vx) <= k_maxSpeed &&
            std::fabs(state.vy) <= k_maxSpeed &&
            std::fabs(state.spin) <= k_maxSpeed; // false for NaN too
        // Only the lowest bit was read as the awake flag, so a byte above 1 is refused here
        // instead of passing as some flag.
        if (!within || bytes[24] > 1)
        {
            error = "body " + std::to_string(i) + "'s state is not one the reader takes";
            return false;
        }
    }
    return true;
}

// Twelve bytes: magic at 0, version at 4, kind at 5, two zero bytes at 6 and 7, payload length at
// 8. CheckHeader and Take read these same offsets.
std::string LinkHeader(LinkKind kind, std::uint32_t length)
{
    std::string header(k_magic, sizeof k_magic);
    header += char(k_linkVersion);
    header += char(kind);
    header += '\0';
    header += '\0';
    PutLittleEndian32(length, header);
    return header;
}

bool LinkReader::Feed(const char* data, std::size_t size)
{
    // An error is final. Message borders are known only from the lengths before them, so after a
    // bad header there is no place to pick up the stream again.
    if (!m_error.empty())
    {
        return false;
    }
    if (m_start > 0 && m_start == m_buffer.size())
    {
        m_buffer.clear();
        m_start = 0;
    }
    m_buffer.append(data, size);
    // A header is checked as soon as it is whole, before its payload arrives.
    return Pending() < k_linkHeaderSize || CheckHeader();
}

// Needs a whole header at m_start; both callers check Pending first. An excessive length is
// refused here, before anyone waits for that payload. A failure drops the buffer and leaves
// m_error set.
bool LinkReader::CheckHeader()
{
    const auto* header = reinterpret_cast<const unsigned char*>(m_buffer.data() + m_start);
    if (std::memcmp(header, k_magic, sizeof k_magic) != 0)
    {
        m_error = "not a world link stream";
    }
    else if (header[4] != k_linkVersion)
    {
        m_error = "world link version " + std::to_string(header[4]) + ", this testbed reads " +
                  std::to_string(k_linkVersion);
    }
    else if ((header[5] != std::uint8_t(LinkKind::e_world) &&
              header[5] != std::uint8_t(LinkKind::e_bodies)) ||
             header[6] != 0 || header[7] != 0)
    {
        m_error = "unknown world link message kind " + std::to_string(header[5]);
    }
    else if (LittleEndian32(header + 8) > k_linkMaxPayload)
    {
        m_error = "world link message of " + std::to_string(LittleEndian32(header + 8)) +
                  " bytes, over the limit of " + std::to_string(k_linkMaxPayload);
    }
    if (!m_error.empty())
    {
        m_buffer.clear();
        m_start = 0;
        return false;
    }
    return true;
}

// Hands out one message per call, so call it until it returns false. False means either that the
// next message is incomplete or that m_error is set.
bool LinkReader::Take(LinkMessage& message)
{
    if (!m_error.empty() || Pending() < k_linkHeaderSize)
    {
        return false;
    }
    const auto* header = reinterpret_cast<const unsigned char*>(m_buffer.data() + m_start);
    const std::size_t length = LittleEndian32(header + 8);
    if (Pending() < k_linkHeaderSize + length)
    {
        return false;
    }
    message.kind = LinkKind(header[5]);
    message.payload.assign(m_buffer, m_start + k_linkHeaderSize, length);
    m_start += k_linkHeaderSize + length;
    if (m_start == m_buffer.size())
    {
        m_buffer.clear();
        m_start = 0;
    }
    else if (m_start > m_buffer.size() / 2)
    {
        // Moving the rest down only once more than half is used keeps the copying cheap: with 60
        // of 100 bytes taken, 40 are moved.
        m_buffer.erase(0, m_start);
        m_start = 0;
    }
    // The next message's header, if it is all there, is held to the format at once.
    if (Pending() >= k_linkHeaderSize)
    {
        // The result is ignored because the message just taken is still good; a bad next header
        // shows in the following call.
        CheckHeader();
    }
    return true;
}

Link::~Link()
{
    Close();
}

// True means the thread was started, not that a testbed answered. A port out of range returns
// false and leaves a running link as it is.
bool Link::Connect(const std::string& host, int port)
{
    if (port < 1 || port > 65535)
    {
        return false;
    }
    // The old thread must be joined first, since assigning to a joinable std::thread ends the
    // program. Close also sets m_stop, which is why it is reset below.
    Close();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_host = host;
    m_port = port;
    m_stop = false;
    m_writer.m_keepOrder = true;
    m_writer.m_plainJson = true;
    m_writer.SetMessageHandler([](const WorldJsonMessage&) {});
    m_thread = std::thread(&Link::Run, this);
    return true;
}

void Link::Close()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        // Run resets m_socket and closes the descriptor under this same mutex, so the shutdown
        // cannot hit a number already reused for something else.
        if (m_socket >= 0)
        {
            ::shutdown(m_socket, SHUT_RDWR); // ends a write that the testbed does not read
        }
    }
    m_wake.notify_all();
    if (m_thread.joinable())
    {
        // Joined with the mutex released, because Run needs it to leave its loops. A connection
        // attempt in progress is waited out.
        m_thread.join();
    }
}

LinkCounts Link::Counts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counts;
}

// For changes SameLayout cannot see, such as a fixture's new friction. The next frame made is then
// a whole world.
void Link::Changed()
{
    m_changed = true;
}

void Link::SetWholeWorldPeriod(double seconds)
{
    m_wholePeriod = seconds;
}

// Compares the addresses of bodies, fixtures and joints, plus each body's type and enabled flag,
// with those of the last call. The new list replaces the old one either way, so a difference is
// reported just once and the caller must act on it.
bool Link::SameLayout(b2World* world)
{
    m_nextLayout.clear();
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        m_nextLayout.push_back(body);
        // Packs type and flag into one entry: an enabled dynamic body gives 2 * 2 + 1 = 5.
        m_nextLayout.push_back(
            reinterpret_cast<const void*>(std::uintptr_t(body->GetType()) * 2 + body->IsEnabled()));
        for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext())
        {
            m_nextLayout.push_back(fixture);
        }
    }
    m_nextLayout.push_back(nullptr);
    for (b2Joint* joint = world->GetJointList(); joint != nullptr; joint = joint->GetNext())
    {
        m_nextLayout.push_back(joint);
    }
    const bool same = m_nextLayout == m_layout;
    m_layout.swap(m_nextLayout);
    return same;
}

std::string Link::MakeFrame(b2World* world, WorldJsonSerializer* names, LinkKind& kind)
{
    const double now = Now();
    // SameLayout stands first so that it runs on every call and the stored layout stays current.
    // The count differs when the last text left a body out: with 9 of 10 written, whole worlds go
    // out until all are in.
    bool whole = SameLayout(world) == false || m_changed || now - m_lastWhole >= m_wholePeriod ||
                 m_sentBodies.size() != std::size_t(world->GetBodyCount());
    if (!whole)
    {
        m_states.resize(m_sentBodies.size());
        for (std::size_t i = 0; i < m_sentBodies.size() && !whole; ++i)
        {
            // A body beyond the limits is left out of a text: the texts change.
            whole = StateOf(m_sentBodies[i]) != BodyState::e_within;
            m_states[i] = LinkBodyState::Of(m_sentBodies[i]);
        }
    }
    if (!whole)
    {
        kind = LinkKind::e_bodies;
        return BodyStatesPayload(m_states);
    }
    kind = LinkKind::e_world;
    WorldJsonSerializer* writer = names != nullptr ? names : &m_writer;
    // Exact floats in the order of creation, whatever the caller's serializer writes.
    const bool numeric = writer->m_numericFloats;
    const bool keepOrder = writer->m_keepOrder;
    const bool plain = writer->m_plainJson;
    writer->m_numericFloats = false;
    writer->m_keepOrder = true;
    writer->m_plainJson = true;
    std::string text = writer->WorldToString(world);
    writer->m_numericFloats = numeric;
    writer->m_keepOrder = keepOrder;
    writer->m_plainJson = plain;
    // Rebuilds the map from index to body that later state lists follow. Box2D's body list starts
    // with the newest body, so the writer's index is asked for instead of counting along; a
    // negative one marks a body not written.
    m_sentBodies.assign(writer->WrittenBodyCount(), nullptr);
    for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        const int index = writer->WrittenIndex(body);
        if (index >= 0)
        {
            m_sentBodies[std::size_t(index)] = body;
        }
    }
    m_lastWhole = now;
    m_changed = false;
    return text;
}

// False means there is no connection; a dropped frame still returns true. A null world only asks
// whether the link is up.
bool Link::Send(b2World* world, WorldJsonSerializer* names)
{
    std::uint64_t connection = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_socket < 0)
        {
            return false;
        }
        if (world == nullptr)
        {
            return true;
        }
        // There is one slot for a frame, so a slow testbed costs frames and not the caller's time.
        // Dropping before MakeFrame leaves the layout and m_changed untouched, and no change is
        // lost.
        if (m_sending || !m_frame.empty())
        {
            ++m_counts.dropped;
            return true;
        }
        if (m_needWhole)
        {
            m_needWhole = false;
            m_changed = true;
        }
        connection = m_counts.connections;
    }
    LinkKind kind = LinkKind::e_world;
    // Made without the mutex, so Run is not held up meanwhile. The connection may go or be
    // replaced in that time, hence the checks repeated below.
    std::string frame = MakeFrame(world, names, kind);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_socket < 0)
    {
        return false;
    }
    if (m_counts.connections != connection)
    {
        // Connected again meanwhile: the new testbed gets a whole world first.
        ++m_counts.dropped;
        return true;
    }
    if (frame.empty() || frame.size() > k_linkMaxPayload)
    {
        ++m_counts.dropped;
        // MakeFrame has already noted this world as sent, so a whole one is forced next time.
        m_changed = true;
        return true;
    }
    m_frame = std::move(frame);
    m_frameKind = kind;
    m_wake.notify_all();
    return true;
}

// True once no frame is waiting or being written. That also holds with no connection, or when a
// frame was lost with one, so it is no proof of delivery.
bool Link::Flush(double seconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_wake.wait_for(lock, std::chrono::duration<double>(seconds),
                           [this] { return m_frame.empty() && !m_sending; });
}

// Runs without the mutex and relies on m_sending. The length fits 32 bits because Send drops
// frames above k_linkMaxPayload.
bool Link::SendPending(int socket)
{
    const std::string header = LinkHeader(m_frameKind, std::uint32_t(m_frame.size()));
    return WriteAll(socket, header.data(), header.size(), true) &&
           WriteAll(socket, m_frame.data(), m_frame.size(), false);
}

// Holds the mutex except while resolving, connecting, probing, writing or waiting, so Send and
// Close are not blocked by the network.
void Link::Run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stop)
    {
        const std::string host = m_host;
        const int port = m_port;
        lock.unlock();
        const int s = ConnectTo(host, port);
        lock.lock();
        if (s < 0)
        {
            m_wake.wait_for(lock, std::chrono::duration<double>(k_retrySeconds),
                            [this] { return m_stop; });
            continue;
        }
        m_socket = s;
        m_connected = true;
        // The testbed on a new connection knows no bodies yet; Send turns this into a whole world.
        m_needWhole = true;
        ++m_counts.connections;
        m_frame.clear();
        while (!m_stop)
        {
            // Wakes for a frame or a stop at once, otherwise after k_idleCheck to look whether the
            // testbed is still there.
            m_wake.wait_for(lock, k_idleCheck, [this] { return m_stop || !m_frame.empty(); });
            if (m_stop)
            {
                break;
            }
            bool alive = true;
            if (m_frame.empty())
            {
                lock.unlock();
                alive = PeerStillThere(s);
                lock.lock();
            }
            else
            {
                // Send may not touch m_frame while it goes out: m_sending keeps it away.
                m_sending = true;
                lock.unlock();
                alive = SendPending(s);
                lock.lock();
                m_sending = false;
                m_frame.clear();
                if (alive)
                {
                    ++m_counts.sent;
                }
                m_wake.notify_all(); // Flush
            }
            if (!alive)
            {
                break;
            }
        }
        m_connected = false;
        m_socket = -1;
        m_frame.clear();
        // Clearing the frame may complete a waiting Flush, which has to be told.
        m_wake.notify_all();
        ::close(s);
        if (!m_stop)
        {
            m_wake.wait_for(lock, std::chrono::duration<double>(k_retrySeconds),
                            [this] { return m_stop; });
        }
    }
}

} // namespace worldjson
