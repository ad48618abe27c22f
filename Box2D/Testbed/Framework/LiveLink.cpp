/*
 * Accepts programs over non-blocking sockets and turns the world texts they send into Box2D worlds
 * that rows of the test list draw without simulating. Once a frame PollLiveLinks accepts
 * connections, reads each one's bytes and parses only the newest world and states into its
 * LiveSource, then gives a row to a source whose first world was read. The row's LiveTest finds
 * that source by label, takes ownership of the parsed world and copies in the states that differ.
 * Generation numbers tell the test whether its source holds something newer than what is shown.
 * While a recording is replayed the sockets are left alone, and the same test code takes its
 * changes from the frame log.
 */
#include "LiveLink.h"

#include "Box2DCompat.h"
#include "Inspector.h"
#include "LiveFrames.h"
#include "MessageLog.h"
#include "Recording.h"
#include "Shell.h"
#include "Timeline.h"
#include "WorldFiles.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <iostream>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace
{

// -1 means not listening; polling and ListeningAddress both go by this value.
int s_listener = -1;
// The host stays as it was asked for, but the port is the one really bound; row labels are built
// from it.
ListenAddress s_address;
// Held by pointer so that a LiveSource keeps its address when the vector grows or an entry is
// erased; PollLiveLinks and GiveRow hold references across such changes.
std::vector<std::unique_ptr<LiveSource>> s_sources;

void Say(const std::string& line)
{
    ShowStatus(line);
    std::cout << line << std::endl;
}

std::string PeerText(const sockaddr_storage& peer)
{
    char host[INET6_ADDRSTRLEN] = "?";
    int port = 0;
    if (peer.ss_family == AF_INET)
    {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(peer);
        ::inet_ntop(AF_INET, &v4.sin_addr, host, sizeof host);
        port = ntohs(v4.sin_port);
        return std::string(host) + ":" + std::to_string(port);
    }
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(peer);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, host, sizeof host);
    return "[" + std::string(host) + "]:" + std::to_string(ntohs(v6.sin6_port));
}

// May be called again on a closed source. The -1 is what marks a source as ended; its text and row
// stay for the test to show.
void CloseConnection(LiveSource& source)
{
    if (source.socket >= 0)
    {
        ::close(source.socket);
        source.socket = -1;
    }
}

// States batches draw from this counter too. It is incremented before use, so the first number
// given is 1 and 0 can stand for "nothing taken" in LiveTest.
unsigned s_generation = 0; ///< counts the worlds read from every source

/// Reads a live world's text, as the program wrote it: its polygons keep their first vertex.
/// Null when the reader refuses it, with its first failure line in `failure`.
b2World* ReadLiveText(const std::string& text, std::unique_ptr<WorldJsonSerializer>& names,
                      std::string& failure)
{
    names = std::make_unique<WorldJsonSerializer>(false);
    names->m_keepOrder = true;
    names->SetMessageHandler(
        [&failure](const WorldJsonMessage& message)
        {
            // Later failures are ignored, so the message shown is the first one. The caller passes
            // `failure` in empty.
            if (message.kind == WorldJsonMessage::e_failure && failure.empty())
            {
                failure = message.text;
            }
        });
    b2World* world = names->StringToWorld(text);
    // The handler refers to the caller's `failure`, while the serializer lives on with the world,
    // so it must be detached before returning.
    names->SetMessageHandler(nullptr);
    if (world == nullptr && failure.empty())
    {
        failure = "no world";
    }
    return world;
}

/// Gives a source that sent its first world a row: the row of the first source whose program
/// went away (it takes that source's label and place, and the old one goes), else a new one.
void GiveRow(LiveSource& source)
{
    // The newcomer's generation comes from the shared counter and so differs from the old
    // source's. A test already open on this label therefore notices the new world at its next
    // Sync. Erasing the old entry does not move `source` itself, only the pointers in the vector.
    for (auto it = s_sources.begin(); it != s_sources.end(); ++it)
    {
        LiveSource& old = **it;
        if (old.socket < 0 && old.row >= 0)
        {
            source.label = old.label;
            source.row = old.row;
            s_sources.erase(it);
            return;
        }
    }
    const auto taken = [&source](const std::string& label)
    {
        for (const auto& other : s_sources)
        {
            if (other.get() != &source && other->label == label)
            {
                return true;
            }
        }
        // Also a row no source keeps (a replayed live session's)
        for (int i = 0; i < WorldFileRowCount(); ++i)
        {
            if (WorldFileRowAt(i).path == label)
            {
                return true;
            }
        }
        return false;
    };
    source.label = "live: " + s_address.Text();
    for (int n = 2; taken(source.label); ++n)
    {
        source.label = "live: " + s_address.Text() + " (" + std::to_string(n) + ")";
    }
    JournalEvent("live " + source.label); // before the row: a header taken now lists it not
    source.row = AddLiveRow(source.label);
    // Selects the new row. A program that takes over an old row leaves the selection as it is.
    g_testSelection = source.row;
}

// Handles at most k_maxLiveConnections callers a frame, refused ones included, so a flood of
// connections cannot hold up the frame.
void Accept()
{
    for (int accepted = 0; accepted < k_maxLiveConnections; ++accepted)
    {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        // On Linux an accepted socket does not inherit the listener's non-blocking mode. Without
        // the flag here, Receive would block the whole testbed once the data ran out.
        const int s = ::accept4(s_listener, reinterpret_cast<sockaddr*>(&peer), &length,
                                SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (s < 0)
        {
            return; // EAGAIN: nobody waits; any other error: try again next frame
        }
        // Counts open sockets, not sources: an ended source that still keeps its row takes up no
        // connection.
        int open = 0;
        for (const auto& source : s_sources)
        {
            open += source->socket >= 0 ? 1 : 0;
        }
        if (open >= k_maxLiveConnections)
        {
            ::close(s);
            Say("live: refused a connection from " + PeerText(peer) + ": " +
                std::to_string(k_maxLiveConnections) + " programs are connected already");
            continue;
        }
        // The source has neither label nor row until its first world has been read, so a program
        // that only connects adds nothing to the test list.
        s_sources.push_back(std::make_unique<LiveSource>());
        LiveSource& source = *s_sources.back();
        source.socket = s;
        source.peer = PeerText(peer);
    }
}

/// Ends the source's connection; `why` empty: the program closed it.
void EndConnection(LiveSource& source, const std::string& why)
{
    CloseConnection(source);
    char stamp[16];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%H:%M:%S", &local);
    // Without a row there is no test to show an end line. A program that merely connected and left
    // goes unmentioned, and DropRowlessEnded removes the source in the same poll.
    if (source.row < 0)
    {
        if (!why.empty())
        {
            Say("live: closed the connection of " + source.peer + ": " + why);
        }
        return;
    }
    if (why.empty())
    {
        source.endLine = "The program " + source.peer + " disconnected at " + stamp +
                         "; this is the last world it sent.";
        SayMessage(source.label + ": " + source.endLine);
        std::cout.flush();
    }
    else
    {
        source.endLine = "Closed the connection of " + source.peer + " at " + stamp + ": " + why +
                         "; this is the last world it sent.";
        Say(source.label + ": closed the connection of " + source.peer + ": " + why);
    }
}

/// Reads what arrived on the source's connection; false when it ended.
bool Receive(LiveSource& source)
{
    // One buffer serves every connection in turn; Feed takes the bytes before the next recv
    // overwrites them.
    static std::vector<char> s_buffer(1 << 20);
    size_t total = 0;
    // The limit keeps one fast sender from holding the frame. It is tested before each read, so
    // the last read may pass it by up to a buffer less one byte.
    while (total < k_liveReadPerFrame)
    {
        const ssize_t got = ::recv(source.socket, s_buffer.data(), s_buffer.size(), 0);
        if (got < 0 && errno == EINTR)
        {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        {
            // Nothing more has arrived for now; the connection lives on, and a half-received
            // message waits in the reader.
            return true;
        }
        // Zero bytes is the peer's orderly close, passed on as an empty reason; a negative result
        // is a socket error, reported by its errno text.
        if (got <= 0)
        {
            EndConnection(source, got == 0 ? std::string() : std::strerror(errno));
            return false;
        }
        total += size_t(got);
        if (!source.reader.Feed(s_buffer.data(), size_t(got)))
        {
            EndConnection(source, source.reader.Error());
            return false;
        }
        worldjson::LinkMessage message;
        // Newer messages overwrite older ones before anything is parsed. If world A, states 1,
        // world B, states 2 and states 3 arrive in one frame, only B and states 3 are read.
        while (source.reader.Take(message))
        {
            // Only the last world counts, and the last bodies' states after it.
            if (message.kind == worldjson::LinkKind::e_world)
            {
                source.pendingText = std::move(message.payload);
                // States that came earlier belong to the bodies of the previous world, so they
                // must not be applied to this one.
                source.statesPending = false;
            }
            else if (source.pendingText.empty() && source.text.empty())
            {
                EndConnection(source, "bodies' states before any world");
                return false;
            }
            else
            {
                source.pendingStates = std::move(message.payload);
                source.statesPending = true;
            }
        }
        if (!source.reader.Error().empty())
        {
            EndConnection(source, source.reader.Error());
            return false;
        }
    }
    return true;
}

/// Reads the source's pending bodies' states; false (having closed the connection) when they are
/// not states of its world's bodies.
bool ReadPendingStates(LiveSource& source)
{
    // Cleared before parsing, so a refused message is not tried again.
    source.statesPending = false;
    std::string error;
    std::vector<worldjson::LinkBodyState> states;
    if (!worldjson::ReadBodyStates(source.pendingStates, states, error))
    {
        EndConnection(source, error);
        return false;
    }
    // States are matched to bodies by position alone, so the counts must agree exactly: two states
    // for a world of three bodies end the connection.
    if (states.size() != source.bodyCount)
    {
        EndConnection(source, "states of " + std::to_string(states.size()) +
                                  " bodies for a world of " + std::to_string(source.bodyCount));
        return false;
    }
    source.states = std::move(states);
    // A new number even if the values are the same; Sync compares the values themselves later.
    source.statesGeneration = ++s_generation;
    return true;
}

/// Reads the source's pending text into its world; false (having closed the connection) when
/// the reader refuses it.
bool ReadPending(LiveSource& source)
{
    std::unique_ptr<WorldJsonSerializer> names;
    std::string failure;
    // Parsed before the old world is touched, so a refused text leaves the source's last good
    // world and text in place.
    b2World* world = ReadLiveText(source.pendingText, names, failure);
    if (world == nullptr)
    {
        source.pendingText.clear();
        EndConnection(source, "the reader refuses its world (" + failure + ")");
        return false;
    }
    // This is a world no test took. Once TakeWorld has run, source.world is null and the test owns
    // the shown one.
    compat::DeleteWorld(source.world);
    source.world = world;
    source.names = std::move(names);
    source.text = std::move(source.pendingText);
    // A moved-from string has no guaranteed content, and an empty pendingText is what says that
    // nothing is waiting.
    source.pendingText.clear();
    source.generation = ++s_generation;
    source.bodyCount = source.names->ReadBodies().size();
    // The old states describe the replaced world. Sync skips an empty list, so the new world is
    // shown as read until states arrive for it.
    source.states.clear();
    return true;
}

/// Drops the sources that ended before they sent a world: they have no row.
void DropRowlessEnded()
{
    for (auto it = s_sources.begin(); it != s_sources.end();)
    {
        it = (*it)->socket < 0 && (*it)->row < 0 ? s_sources.erase(it) : it + 1;
    }
}

} // namespace

std::string ListenAddress::Text() const
{
    // Only an IPv6 host holds a colon; the brackets keep its colons apart from the one before the
    // port.
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

bool ListenAddress::Loopback() const
{
    in_addr v4{};
    in6_addr v6{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1)
    {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    if (::inet_pton(AF_INET6, host.c_str(), &v6) == 1)
    {
        return IN6_IS_ADDR_LOOPBACK(&v6);
    }
    return host == "localhost";
}

namespace
{

bool ParsePort(const std::string& text, int& port)
{
    // Five digits at most keep std::stoi from overflowing and throwing: 99999 is still converted,
    // then fails the range test below.
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos)
    {
        return false;
    }
    port = std::stoi(text);
    return port <= 65535;
}

} // namespace

bool ParseListenAddress(const std::string& text, ListenAddress& address, std::string& error)
{
    address = ListenAddress();
    if (text.empty())
    {
        return true;
    }
    // The last colon splits off the port: "[::1]:80" gives host "::1" and port 80. "::1:80" still
    // has colons in its unbracketed host and is refused, as is ":80" with its empty host.
    const size_t colon = text.rfind(':');
    std::string host;
    std::string port = text;
    if (colon != std::string::npos)
    {
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        {
            host = host.substr(1, host.size() - 2);
        }
        else if (host.find(':') != std::string::npos)
        {
            host.clear(); // an IPv6 address wants brackets
        }
        if (host.empty())
        {
            error = "--listen wants PORT or HOST:PORT (an IPv6 address in brackets), not '" + text +
                    "'";
            return false;
        }
        address.host = host;
    }
    if (!ParsePort(port, address.port))
    {
        error = "--listen wants a port from 0 to 65535, not '" + port + "'";
        return false;
    }
    return true;
}

// Looser than ParseListenAddress: only the part after the last colon must be digits. "box:99999"
// passes here and then gets a proper error from the parser, while "world.json" does not pass.
bool LooksLikeListenAddress(const std::string& text)
{
    const size_t colon = text.rfind(':');
    const std::string port = colon == std::string::npos ? text : text.substr(colon + 1);
    return !port.empty() && port.find_first_not_of("0123456789") == std::string::npos;
}

bool StartListening(const ListenAddress& address, std::string& error)
{
    // Done before anything can fail, so after a failed start the testbed listens nowhere and has
    // lost its earlier sources.
    StopListening();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const int lookup =
        ::getaddrinfo(address.host.c_str(), std::to_string(address.port).c_str(), &hints, &found);
    if (lookup != 0)
    {
        error = "cannot listen on " + address.Text() + ": " + ::gai_strerror(lookup);
        return false;
    }
    std::string reason = "no address";
    // A name may resolve to several addresses; the first that can be bound is used, and otherwise
    // the last one's error is reported.
    for (addrinfo* at = found; at != nullptr && s_listener < 0; at = at->ai_next)
    {
        const int s = ::socket(at->ai_family, at->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                               at->ai_protocol);
        const int on = 1;
        // SO_REUSEADDR lets a restarted testbed bind its port again while connections of the
        // previous run linger in TIME_WAIT.
        if (s >= 0 && ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0 &&
            ::bind(s, at->ai_addr, at->ai_addrlen) == 0 && ::listen(s, k_maxLiveConnections) == 0)
        {
            s_listener = s;
            sockaddr_storage bound{};
            socklen_t length = sizeof bound;
            ::getsockname(s, reinterpret_cast<sockaddr*>(&bound), &length);
            s_address = address;
            // For port 0 the system chose the port, so it is read back from the bound socket. The
            // text after the last colon is the port for both address families.
            const std::string text = PeerText(bound);
            s_address.port = std::stoi(text.substr(text.rfind(':') + 1));
        }
        else
        {
            // Saved before close, which may change errno.
            reason = std::strerror(errno);
            if (s >= 0)
            {
                ::close(s);
            }
        }
    }
    ::freeaddrinfo(found);
    if (s_listener < 0)
    {
        error = "cannot listen on " + address.Text() + ": " + reason;
        return false;
    }
    return true;
}

void StopListening()
{
    if (s_listener >= 0)
    {
        ::close(s_listener);
        s_listener = -1;
    }
    // The destructor of each source closes its socket and deletes the world it still holds. A
    // world already taken by a test is not affected.
    s_sources.clear();
}

const ListenAddress* ListeningAddress()
{
    return s_listener >= 0 ? &s_address : nullptr;
}

void PollLiveLinks()
{
    if (s_listener < 0 || ReplayActive())
    {
        return; // a replayed run's live rows take what the recording holds; programs wait
    }
    Accept();
    std::vector<LiveSource*> firstWorlds;
    for (const auto& source : s_sources)
    {
        if (source->socket < 0 || !Receive(*source))
        {
            continue;
        }
        // Noted before ReadPending fills `text`; afterwards a first world could not be told from a
        // later one.
        const bool first = source->text.empty();
        // The order matters: reading the world sets bodyCount, which the states are then checked
        // against. A source whose first world is fine but whose states are refused gets no row.
        if ((source->pendingText.empty() || ReadPending(*source)) &&
            (!source->statesPending || ReadPendingStates(*source)) && first &&
            !source->text.empty())
        {
            firstWorlds.push_back(source.get());
        }
    }
    // Sources in firstWorlds have open sockets, so neither this nor GiveRow's erase can remove one
    // of them.
    DropRowlessEnded();
    for (LiveSource* source : firstWorlds)
    {
        // Done after the loop because GiveRow may erase from s_sources, which would invalidate the
        // loop's iterators.
        GiveRow(*source);
        SayMessage(source->label + ": " + source->peer + " connected");
        std::cout.flush();
    }
}

LiveSource::~LiveSource()
{
    if (socket >= 0)
    {
        ::close(socket);
    }
    compat::DeleteWorld(world);
}

int AddLiveRow(const std::string& label)
{
    const int row = AddWorldFileRow(label);
    // World file rows follow the registry's rows: with 40 registry rows, row 42 is world file row
    // 2. This factory pointer is also the mark IsLiveRow looks for.
    WorldFileRowAt(row - RegistryRowCount()).open = LiveTest::Open;
    return row;
}

bool IsLiveRow(int row)
{
    const int index = row - RegistryRowCount();
    return index >= 0 && index < WorldFileRowCount() &&
           WorldFileRowAt(index).open == LiveTest::Open;
}

LiveSource* FindLiveSource(const std::string& label)
{
    // A source without a row has an empty label, so looking up a row's label does not find it.
    for (const auto& source : s_sources)
    {
        if (source->label == label)
        {
            return source.get();
        }
    }
    return nullptr;
}

int LiveSourceCount()
{
    return int(s_sources.size());
}

LiveSource& LiveSourceAt(int index)
{
    return *s_sources[size_t(index)];
}

LiveTest::LiveTest(const std::string& label) : m_label(label)
{
    // Takes the world at once if there is one, so the row does not start empty until its first
    // step.
    Sync();
}

void LiveTest::Sync()
{
    LiveFrameLog& log = RecordedLiveFrames();
    LiveFrame frame;
    if (log.Replaying())
    {
        // A replayed change is recorded again only if it could be taken; when it could not,
        // TakeRecorded has told the log.
        if (log.Replayed(m_label, false, frame) && TakeRecorded(frame))
        {
            log.Recorded(m_label, frame);
        }
        return;
    }
    LiveSource* source = FindLiveSource(m_label);
    if (source == nullptr || source->text.empty())
    {
        return;
    }
    // Tested for difference, not for being larger, so the 0 set by PrepareSave or a new test also
    // makes the row take the world again.
    if (source->generation != m_generation)
    {
        if (!TakeWorld(*source))
        {
            return;
        }
        frame.whole = true;
        frame.text = source->text;
    }
    // This follows TakeWorld, which resets m_statesGeneration, so states received for the world
    // are put into it again when a restarted test rereads the text.
    if (source->statesGeneration != m_statesGeneration && !source->states.empty())
    {
        // Only the bodies whose state is not the world's already: what a recording keeps.
        const std::vector<b2Body*>& bodies = Names().ReadBodies();
        for (size_t i = 0; i < bodies.size() && i < source->states.size(); ++i)
        {
            // An entry of the text may have no body. It is skipped but keeps its index, so later
            // states still reach the right bodies.
            if (bodies[i] == nullptr)
            {
                continue;
            }
            // Compared with the body as it is shown now, not with the previous message. A body
            // that moved from x 1 to x 2 gives a change holding x alone; one already at its new
            // state gives none.
            const worldjson::LinkBodyState now = worldjson::LinkBodyState::Of(bodies[i]);
            const LiveBodyChange change = LiveBodyChange::Between(i, now, source->states[i]);
            if (!change.None(now))
            {
                frame.states.push_back(change);
            }
        }
        ApplyStates(frame.states);
        m_statesGeneration = source->statesGeneration;
    }
    if (!frame.Empty())
    {
        log.Recorded(m_label, frame);
    }
}

bool LiveTest::TakeWorld(LiveSource& source)
{
    b2World* world = source.world;
    std::unique_ptr<WorldJsonSerializer> names = std::move(source.names);
    // Ownership passes to this test; left set, the pointer would be deleted again by the source's
    // destructor or its next ReadPending.
    source.world = nullptr;
    if (world == nullptr)
    {
        // Taken by an earlier test of this row (a restart): read the text again.
        std::string failure;
        world = ReadLiveText(source.text, names, failure);
        if (world == nullptr)
        {
            return false;
        }
    }
    m_generation = source.generation;
    // The world is as its text says, with no states in it yet, so any the source holds must count
    // as new.
    m_statesGeneration = 0;
    Show(world, std::move(names));
    return true;
}

void LiveTest::PrepareSave()
{
    LiveFrameLog& log = RecordedLiveFrames();
    LiveFrame frame;
    if (log.Replaying())
    {
        if (!log.Replayed(m_label, true, frame) || !TakeRecorded(frame))
        {
            return;
        }
    }
    else
    {
        std::string text;
        std::vector<KeptBodyState> kept;
        std::unique_ptr<WorldJsonSerializer> names;
        std::string failure;
        b2World* world = nullptr;
        // Both the frame's world text and its bodies' states are needed: the text gives the bodies
        // as first read, and `kept` where they stood in that frame.
        if (!ShownFrameWorld(text, kept) || (world = ReadLiveText(text, names, failure)) == nullptr)
        {
            return; // the live frame is on screen: the copy is the world as received
        }
        Show(world, std::move(names));
        frame.shown = true;
        frame.whole = true;
        frame.text = std::move(text);
        const std::vector<b2Body*>& bodies = Names().ReadBodies();
        for (size_t i = 0; i < bodies.size() && i < kept.size(); ++i)
        {
            if (bodies[i] == nullptr)
            {
                continue;
            }
            worldjson::LinkBodyState state;
            state.x = kept[i].position.x;
            state.y = kept[i].position.y;
            state.angle = kept[i].angle;
            state.vx = kept[i].velocity.x;
            state.vy = kept[i].velocity.y;
            state.spin = kept[i].angularVelocity;
            state.awake = kept[i].awake;
            const worldjson::LinkBodyState now = worldjson::LinkBodyState::Of(bodies[i]);
            const LiveBodyChange change = LiveBodyChange::Between(i, now, state);
            if (!change.None(now))
            {
                frame.states.push_back(change);
            }
        }
        ApplyStates(frame.states);
    }
    // Resumed, the row takes the program's newest world whole again.
    m_generation = 0;
    m_statesGeneration = 0;
    log.Recorded(m_label, frame);
}

bool LiveTest::TakeRecorded(const LiveFrame& frame)
{
    LiveFrameLog& log = RecordedLiveFrames();
    if (frame.whole)
    {
        std::unique_ptr<WorldJsonSerializer> names;
        std::string failure;
        b2World* world = ReadLiveText(frame.text, names, failure);
        if (world == nullptr)
        {
            log.Refused("the reader refuses the world " + m_label + " received (" + failure + ")");
            return false;
        }
        Show(world, std::move(names));
    }
    const size_t bodies = Names().ReadBodies().size();
    // The indices ascend, so checking the last one covers the list before ApplyStates indexes with
    // them unchecked. For 10 bodies, index 9 passes and index 10 is refused. A whole world in the
    // same frame is already shown by then.
    if (!frame.states.empty() && frame.states.back().index >= bodies)
    {
        log.Refused("the state of body " + std::to_string(frame.states.back().index) + " " +
                    m_label + " received, for a world of " + std::to_string(bodies) + " bodies");
        return false;
    }
    ApplyStates(frame.states);
    return true;
}

void LiveTest::Show(b2World* world, std::unique_ptr<WorldJsonSerializer> names)
{
    // The program's bodies are the same from one frame to the next: each old body's
    // counterpart is the new body at the same place in the list, so a selection stays.
    WorldRemap remap;
    b2Body* newBody = world->GetBodyList();
    // The anchor body is the test's own and has no counterpart in the program's world, so it is
    // stepped over without using up a new body. Old A, anchor, B against new P, Q pairs A with P
    // and B with Q. Bodies left over on either side stay unpaired.
    for (b2Body* old = m_world->GetBodyList(); old != nullptr && newBody != nullptr;
         old = old->GetNext())
    {
        if (old != m_anchorBody)
        {
            remap.bodies[old] = newBody;
            newBody = newBody->GetNext();
        }
    }
    // Fetched before ReplaceWorld drops the old world. Afterwards the pointer serves only as a key
    // into the remap.
    b2Body* const selected = g_inspector.Selected();
    // The inspector and the timeline follow the running test, so they are touched only when this
    // is that test.
    const bool ours = g_test == this;
    ReplaceWorld(world, std::move(names), remap);
    if (ours)
    {
        TimelineWorldReplaced(remap);
    }
    if (ours && selected != nullptr)
    {
        g_inspector.Select(this, remap.Body(selected));
    }
}

void LiveTest::ApplyStates(const std::vector<LiveBodyChange>& states)
{
    const std::vector<b2Body*>& bodies = Names().ReadBodies();
    for (const LiveBodyChange& change : states)
    {
        if (b2Body* body = bodies[change.index])
        {
            // Starts from the body's present state and overwrites only the values given, so the
            // rest stay as they are.
            change.Applied(worldjson::LinkBodyState::Of(body)).ApplyTo(body);
        }
    }
}

void LiveTest::Step(Settings* settings)
{
    // Paused, the row keeps the frame it shows (what the timeline and the recorder keep of the
    // session is what was shown); a single step takes the newest one.
    if (!settings->paused || settings->stepOnce)
    {
        Sync();
    }
    if (m_bombBody != nullptr)
    {
        m_world->DestroyBody(m_bombBody); // the world is the program's: no bombs
        m_bombBody = nullptr;
    }
    // Drawn as received: no time passes and the world keeps the program's switches.
    Settings shown = *settings;
    // Zero hertz keeps the base step from advancing the world. The changes go into a copy because
    // the caller's settings belong to the panel and to other tests.
    shown.hertz = 0.0f;
    shown.stepOnce = 0;
    // Without this the base step would be handed the panel's switches for sleeping, warm starting
    // and the like in place of the program's.
    OwnWorldSwitches(&shown);
    // Cleared in the caller's settings once Sync has had its chance, so one request takes one
    // frame and the row stays paused.
    settings->stepOnce = 0;
    Test::Step(&shown);
    for (const std::string& line : TextLines())
    {
        DrawTitle(5, m_textY, line.c_str());
        m_textY += k_textLineStep;
    }
}

bool LiveTest::OwnWorldSwitches(Settings* settings) const
{
    settings->useSleep = m_world->GetAllowSleeping() ? 1 : 0;
    settings->useWarmStarting = m_world->GetWarmStarting() ? 1 : 0;
    settings->useTimeOfImpact = m_world->GetContinuousPhysics() ? 1 : 0;
    settings->useSubStepping = m_world->GetSubStepping() ? 1 : 0;
    return true;
}

std::vector<std::string> LiveTest::TextLines() const
{
    // Comes first because a replayed row may have no source at all, and a source of the same label
    // would say nothing about the replay.
    if (RecordedLiveFrames().Replaying())
    {
        return {"Replaying the frames this row received."};
    }
    const LiveSource* source = FindLiveSource(m_label);
    // Happens once StopListening has dropped the sources, as their rows stay in the list.
    if (source == nullptr)
    {
        return {"No program streams to this row any more; this is the last world it sent."};
    }
    if (!source->endLine.empty())
    {
        return {source->endLine};
    }
    if (source->text.empty())
    {
        return {"Waiting for " + source->peer + " to send a world."};
    }
    return {};
}
