// The testbed's end of the world link (WorldJsonLink.h, docs/live-link.md): `testbed --listen`
// listens on one address, and every program that connects gets a row "live: HOST:PORT" in the
// test list whose world is the last one the program sent.
//
// Nothing blocks: the listening socket and the connections are non-blocking and looked at once a
// frame (PollLiveLinks). A connection that breaks the protocol (a bad header, a message over
// worldjson::k_linkMaxPayload, a text the reader refuses) is closed with one status line; the
// testbed and the other connections go on. When a program disconnects, its row keeps the last
// world, and the next program to connect takes over the first such row.

#ifndef LIVE_LINK_H
#define LIVE_LINK_H

#include "LiveFrames.h"
#include "Test.h"
#include "WorldJsonLink.h"

#include <memory>
#include <string>
#include <vector>

/// Where the testbed listens.
struct ListenAddress
{
    std::string host = "127.0.0.1";
    int port = worldjson::k_linkDefaultPort;

    /// "127.0.0.1:7766", "[::1]:7766".
    std::string Text() const;
    /// Whether only this machine can reach it (127.0.0.0/8, ::1, "localhost").
    bool Loopback() const;
};

/// Reads the value of --listen: empty (the default address), "PORT" or "HOST:PORT" (an IPv6
/// address in brackets). False with `error` set for anything else.
bool ParseListenAddress(const std::string& text, ListenAddress& address, std::string& error);
/// Whether `text` reads as a --listen value (so that a world file after a bare --listen is not
/// taken for one).
bool LooksLikeListenAddress(const std::string& text);

/// Connections served at once; one more is closed at once with a status line.
constexpr int k_maxLiveConnections = 16;
/// Bytes read from one connection in one frame at most (the rest waits for the next frame).
constexpr size_t k_liveReadPerFrame = size_t(worldjson::k_linkMaxPayload) + 4096;

/// Starts listening; false with `error` ("cannot listen on ...: reason"). A second call replaces
/// the first listener.
bool StartListening(const ListenAddress& address, std::string& error);
/// Closes the listener and every connection and forgets every source (their rows stay).
void StopListening();
/// The address listened on (port 0 given: the one the system chose), or null when not
/// listening.
const ListenAddress* ListeningAddress();
/// Once a frame: accepts connections, reads what arrived, reads the last world text of each
/// connection into a world, adds a row for a program's first world (and runs it), and closes
/// connections that broke the protocol, each with one status line.
void PollLiveLinks();

/// What the testbed keeps of one program: its connection while it lasts, and its last world.
struct LiveSource
{
    /// The row's path and title: "live: 127.0.0.1:7766", then " (2)", ...; empty until the
    /// program's first world gave it a row.
    std::string label;
    std::string peer; ///< the program's address, "127.0.0.1:53122"
    int socket = -1;  ///< -1 once the program disconnected (or was disconnected)
    worldjson::LinkReader reader;
    std::string pendingText; ///< the last world text received and not yet read
    /// The last bodies message received after it (or after `text`), not yet read.
    std::string pendingStates;
    bool statesPending = false;
    std::string text;        ///< the text of the last world read
    unsigned generation = 0; ///< of its last world, counted over every source's
    /// The bodies' states received since that world, by the text's body index (none: as read).
    std::vector<worldjson::LinkBodyState> states;
    unsigned statesGeneration = 0; ///< of `states`, counted like `generation`
    size_t bodyCount = 0;          ///< bodies of the text (entries of its "body" array)
    /// The world of `text` and its names, until a LiveTest takes them.
    b2World* world = nullptr;
    std::unique_ptr<WorldJsonSerializer> names;
    std::string endLine; ///< after a disconnect: the line the row's test shows; else empty
    int row = -1;        ///< its row in the test list, once it sent a world

    LiveSource() = default;
    LiveSource(const LiveSource&) = delete;
    LiveSource& operator=(const LiveSource&) = delete;
    ~LiveSource();
};

/// Adds a live row labelled `label` at the end of the test list (a program's first world, or a
/// replayed run's); returns its row.
int AddLiveRow(const std::string& label);
/// Whether row `row` of the test list is a live row.
bool IsLiveRow(int row);

/// The source of the row labelled `label`, or null.
LiveSource* FindLiveSource(const std::string& label);
/// Sources in the order they were made.
int LiveSourceCount();
LiveSource& LiveSourceAt(int index);

/// A live row's test: draws the last world its source sent, at the frame rate, without stepping
/// it; paused, it keeps the frame it shows, and a single step takes the newest. Read-only: no
/// dragging or bombs, the inspector shows values only; a save ("Take a copy") writes the world
/// as received.
class LiveTest : public Test
{
public:
    explicit LiveTest(const std::string& label);
    /// The factory of live rows.
    static Test* Open(const std::string& label) { return new LiveTest(label); }

    void Step(Settings* settings) override;
    void MouseDown(const b2Vec2&) override {}
    void KeyPressed(unsigned char) override {}
    bool ReadOnly() const override { return true; }
    /// At a past frame of the timeline, takes that frame's world (and tells the recorder), so
    /// that "Take a copy" writes the world on screen.
    void PrepareSave() override;
    /// The program's world switches, which the panel then shows.
    bool OwnWorldSwitches(Settings* settings) const override;

    /// The lines drawn under the base step's: the source's end line, or a wait for its world.
    std::vector<std::string> TextLines() const;
    /// Takes the source's newer world, if any, in place of the shown one, and puts the bodies'
    /// states received since into it; while a recorded run is replayed, the change the
    /// recording holds instead. Either way the recorder is told what changed.
    void Sync();

private:
    /// Puts the source's world (or, taken already, its text read again) in place of the shown
    /// one; false when there is none.
    bool TakeWorld(LiveSource& source);
    /// Takes a change a recording holds; false (the recorder told) when it does not fit.
    bool TakeRecorded(const LiveFrame& frame);
    /// Puts `world` in place of the shown one, the selection following its body.
    void Show(b2World* world, std::unique_ptr<WorldJsonSerializer> names);
    /// Puts states into the bodies of the world's text (indices within it).
    void ApplyStates(const std::vector<LiveBodyChange>& states);

    std::string m_label;
    unsigned m_generation = 0;       ///< of the world shown
    unsigned m_statesGeneration = 0; ///< of the states put into it
};

#endif
