#include "WorldJsonLink.h"

#include <cerrno>
#include <chrono>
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
    for (addrinfo* at = found; at != nullptr && connected < 0; at = at->ai_next)
    {
        const int s = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
        if (s < 0)
        {
            continue;
        }
        const int flags = ::fcntl(s, F_GETFL);
        ::fcntl(s, F_SETFL, flags | O_NONBLOCK);
        bool done = ::connect(s, at->ai_addr, at->ai_addrlen) == 0;
        if (!done && errno == EINPROGRESS)
        {
            pollfd waiting{s, POLLOUT, 0};
            int error = 0;
            socklen_t length = sizeof error;
            done = ::poll(&waiting, 1, k_connectTimeoutMs) == 1 &&
                   ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
        }
        if (done)
        {
            ::fcntl(s, F_SETFL, flags);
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
        const ssize_t written = ::send(socket, data, size, MSG_NOSIGNAL | (more ? MSG_MORE : 0));
        if (written < 0 && errno == EINTR)
        {
            continue;
        }
        if (written <= 0)
        {
            return false;
        }
        data += written;
        size -= std::size_t(written);
    }
    return true;
}

/// False when the testbed closed the connection. It sends nothing; whatever comes is dropped.
bool PeerStillThere(int socket)
{
    pollfd watched{socket, POLLIN, 0};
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
    return got > 0 || (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR));
}

} // namespace

std::string LinkHeader(LinkKind kind, std::uint32_t length)
{
    std::string header(k_magic, sizeof k_magic);
    header += char(k_linkVersion);
    header += char(kind);
    header += '\0';
    header += '\0';
    for (int shift = 0; shift < 32; shift += 8)
    {
        header += char((length >> shift) & 0xFFu);
    }
    return header;
}

bool LinkReader::Feed(const char* data, std::size_t size)
{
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
    else if (header[5] != std::uint8_t(LinkKind::e_world) || header[6] != 0 || header[7] != 0)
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
        m_buffer.erase(0, m_start);
        m_start = 0;
    }
    // The next message's header, if it is all there, is held to the format at once.
    if (Pending() >= k_linkHeaderSize)
    {
        CheckHeader();
    }
    return true;
}

Link::~Link()
{
    Close();
}

bool Link::Connect(const std::string& host, int port)
{
    if (port < 1 || port > 65535)
    {
        return false;
    }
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
        if (m_socket >= 0)
        {
            ::shutdown(m_socket, SHUT_RDWR); // ends a write that the testbed does not read
        }
    }
    m_wake.notify_all();
    if (m_thread.joinable())
    {
        m_thread.join();
    }
}

LinkCounts Link::Counts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counts;
}

bool Link::Send(b2World* world, WorldJsonSerializer* names)
{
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
        if (m_sending || !m_frame.empty())
        {
            ++m_counts.dropped;
            return true;
        }
    }
    std::string text;
    if (names == nullptr)
    {
        text = m_writer.WorldToString(world);
    }
    else
    {
        // Exact floats in the order of creation, whatever the caller's serializer writes.
        const bool numeric = names->m_numericFloats;
        const bool keepOrder = names->m_keepOrder;
        const bool plain = names->m_plainJson;
        names->m_numericFloats = false;
        names->m_keepOrder = true;
        names->m_plainJson = true;
        text = names->WorldToString(world);
        names->m_numericFloats = numeric;
        names->m_keepOrder = keepOrder;
        names->m_plainJson = plain;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_socket < 0)
    {
        return false;
    }
    if (text.empty() || text.size() > k_linkMaxPayload)
    {
        ++m_counts.dropped;
        return true;
    }
    m_frame = std::move(text);
    m_wake.notify_all();
    return true;
}

bool Link::Flush(double seconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_wake.wait_for(lock, std::chrono::duration<double>(seconds),
                           [this] { return m_frame.empty() && !m_sending; });
}

bool Link::SendPending(int socket)
{
    const std::string header = LinkHeader(LinkKind::e_world, std::uint32_t(m_frame.size()));
    return WriteAll(socket, header.data(), header.size(), true) &&
           WriteAll(socket, m_frame.data(), m_frame.size(), false);
}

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
        ++m_counts.connections;
        m_frame.clear();
        while (!m_stop)
        {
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
