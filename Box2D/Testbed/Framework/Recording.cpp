/*
 * Keeps a text journal of the running test, writes it to a file as a recording, and runs such a
 * file again while checking digests of the bodies. Events pass through AppendEvent, which takes a
 * pending header first, to AppendLine, which grows the text in memory and writes it out while a
 * file is open. LoadReplay checks a whole file before BeginReplay puts the shell into the recorded
 * state. The frame and panel hooks must then be called in order, begin before end, since they
 * dispatch recorded events, count frames and compare digests. Replayed events are journalled
 * again, so a replay can itself be recorded.
 */
#include "Recording.h"

#include "Inspector.h"
#include "Shell.h"
#include "WorldFileTest.h"

#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// ---------------------------------------------------------------------------------------------
// The random number generator. rand() draws from glibc's state of 32 words; the program takes
// that state into a buffer of its own, so that it can be saved and restored.

constexpr size_t k_randomWords = 32;
// Word 0 holds the generator's type and position, the other 31 its values. At 128 bytes initstate
// picks glibc's type 3 generator, the kind LoadReplay insists on.
int32_t s_randomState[k_randomWords];
// Guards the take-over: a second initstate would seed the buffer afresh and lose the sequence in
// progress.
bool s_randomOwned = false;

void OwnRandomState()
{
    if (s_randomOwned)
    {
        return;
    }
    // initstate stores the old state's position in its first word and returns it; the copy
    // goes on from exactly there.
    char* old = initstate(1, reinterpret_cast<char*>(s_randomState), sizeof s_randomState);
    std::memmove(s_randomState, old, sizeof s_randomState);
    setstate(reinterpret_cast<char*>(s_randomState));
    s_randomOwned = true;
}

// Returns a copy of the 32 words. Setting the buffer that is already in use leaves the sequence
// where it was, so taking a header does not disturb the test's random numbers.
std::vector<uint32_t> SaveRandomState()
{
    OwnRandomState();
    // Makes the buffer's first word hold the current position.
    setstate(reinterpret_cast<char*>(s_randomState));
    std::vector<uint32_t> words(k_randomWords);
    std::memcpy(words.data(), s_randomState, sizeof s_randomState);
    return words;
}

// Expects at least 32 words, which LoadReplay ensures for a recording's "random" line; fewer would
// make the first memcpy read past the vector.
void RestoreRandomState(const std::vector<uint32_t>& words)
{
    OwnRandomState();
    // setstate first writes the position of the state in use into that state's first word, so
    // the words come in through a second buffer.
    static int32_t s_incoming[k_randomWords];
    std::memcpy(s_incoming, words.data(), sizeof s_incoming);
    // With s_incoming in use, the main buffer can be overwritten freely. The second setstate then
    // stores its outgoing position in s_incoming and reads the restored one from s_randomState.
    setstate(reinterpret_cast<char*>(s_incoming));
    std::memcpy(s_randomState, s_incoming, sizeof s_randomState);
    setstate(reinterpret_cast<char*>(s_randomState));
}

// ---------------------------------------------------------------------------------------------
// The variables the panel edits in place, by name, with the limits a recording may give them.

struct LiveVariable
{
    enum Kind
    {
        e_int,
        e_float,
        e_bool,
        e_row, ///< an int that names a row of the test list
    };
    const char* name;
    Kind kind;
    // Points to an int, a float or a bool as `kind` says. LiveValue and ApplyLive cast by `kind`
    // alone, so a wrong kind in the table would read or write the wrong type.
    void* value;
    double min;
    double max;
};

// The names are part of the file format, and the index of an entry is also its index in
// Journal::live. The limits of "selection" are left at 0 because its range depends on the rows of
// the list, which LoadReplay works out from the file.
const LiveVariable k_liveVariables[] = {
    {"selection", LiveVariable::e_row, &g_testSelection, 0, 0},
    {"hertz", LiveVariable::e_float, &g_panelHertz, 5, 200},
    {"velocityIters", LiveVariable::e_int, &g_settings.velocityIters, 1, 500},
    {"positionIters", LiveVariable::e_int, &g_settings.positionIters, 0, 100},
    {"useSleep", LiveVariable::e_int, &g_settings.useSleep, 0, 1},
    {"useWarmStarting", LiveVariable::e_int, &g_settings.useWarmStarting, 0, 1},
    {"useTimeOfImpact", LiveVariable::e_int, &g_settings.useTimeOfImpact, 0, 1},
    {"useSubStepping", LiveVariable::e_int, &g_settings.useSubStepping, 0, 1},
    {"showShapes", LiveVariable::e_int, &g_settings.showShapes, 0, 1},
    {"showJoints", LiveVariable::e_int, &g_settings.showJoints, 0, 1},
    {"showAABBs", LiveVariable::e_int, &g_settings.showAABBs, 0, 1},
    {"showContactPoints", LiveVariable::e_int, &g_settings.showContactPoints, 0, 1},
    {"showContactNormals", LiveVariable::e_int, &g_settings.showContactNormals, 0, 1},
    {"showContactImpulses", LiveVariable::e_int, &g_settings.showContactImpulses, 0, 1},
    {"showFrictionImpulses", LiveVariable::e_int, &g_settings.showFrictionImpulses, 0, 1},
    {"showCentersOfMass", LiveVariable::e_int, &g_settings.showCentersOfMass, 0, 1},
    {"showStatistics", LiveVariable::e_int, &g_settings.showStatistics, 0, 1},
    {"showProfile", LiveVariable::e_int, &g_settings.showProfile, 0, 1},
    {"paused", LiveVariable::e_int, &g_settings.paused, 0, 1},
    {"stepOnce", LiveVariable::e_int, &g_settings.stepOnce, 0, 1},
    {"readableFloats", LiveVariable::e_bool, &g_readableFloats, 0, 1},
};
constexpr size_t k_liveCount = sizeof k_liveVariables / sizeof k_liveVariables[0];

// Nine significant digits are enough to bring a 32-bit float back bit for bit: 0.1f becomes
// 0.100000001, and strtof turns that into the same float. With fewer digits a replay could start
// from slightly different values and drift away.
std::string FloatText(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

// The text serves both as the value in a "set" line and as the form in which RecordLiveChanges
// compares old and new.
std::string LiveValue(const LiveVariable& variable)
{
    switch (variable.kind)
    {
    case LiveVariable::e_float:
        return FloatText(*static_cast<float*>(variable.value));
    case LiveVariable::e_bool:
        return *static_cast<bool*>(variable.value) ? "1" : "0";
    default:
        return std::to_string(*static_cast<int*>(variable.value));
    }
}

/// Parses a whole token as an integer in [min, max].
bool ParseInt(const std::string& token, long long min, long long max, long long& value)
{
    // strtoll reads an empty string as 0 and leaves `end` at the terminator, which the test below
    // would take for a number.
    if (token.empty())
    {
        return false;
    }
    char* end = nullptr;
    // strtoll reports overflow through errno and leaves it alone on success, so an older error has
    // to be cleared first.
    errno = 0;
    value = std::strtoll(token.c_str(), &end, 10);
    // "12x" fails because `end` stops at the x, and a number too long for 64 bits fails through
    // errno. `value` is written even when the result is false.
    return errno == 0 && *end == '\0' && value >= min && value <= max;
}

/// Parses a whole token as a finite float (decimal or C99 hex).
bool ParseFloat(const std::string& token, float& value)
{
    if (token.empty())
    {
        return false;
    }
    char* end = nullptr;
    value = std::strtof(token.c_str(), &end);
    // strtof accepts "inf" and "nan" and turns 1e50 into infinity. isfinite keeps these out of the
    // camera, the zoom and the panel's variables.
    return *end == '\0' && std::isfinite(value);
}

// Takes exactly `digits` characters, at most 16 in this file's calls, so the value fits 64 bits.
bool ParseHex(const std::string& token, int digits, uint64_t& value)
{
    if (token.size() != size_t(digits))
    {
        return false;
    }
    char* end = nullptr;
    value = std::strtoull(token.c_str(), &end, 16);
    // strtoull would accept a leading sign: "-0000001" has eight characters and would wrap to a
    // huge number. Testing the first character turns it away.
    return *end == '\0' && std::isxdigit(static_cast<unsigned char>(token[0]));
}

// ---------------------------------------------------------------------------------------------
// Digests.

constexpr uint32_t k_fnv32Offset = 2166136261u;
constexpr uint32_t k_fnv32Prime = 16777619u;
constexpr uint64_t k_fnv64Offset = 14695981039346656037ull;
constexpr uint64_t k_fnv64Prime = 1099511628211ull;

// Writes the form ParseDigest reads: the body count, the world hash in 16 digits and one 8-digit
// hash per body in the world's list order. Two bodies give "2 0123456789abcdef 89abcdef 01234567".
// The zero padding matters, since ParseHex checks the length.
std::string DigestText(const WorldDigest& digest)
{
    char hash[24];
    std::snprintf(hash, sizeof hash, "%016" PRIx64, digest.world);
    std::string text = std::to_string(digest.bodies.size()) + " " + hash;
    for (const uint32_t body : digest.bodies)
    {
        std::snprintf(hash, sizeof hash, " %08" PRIx32, body);
        text += hash;
    }
    return text;
}

/// Reads "N HASH h1 ... hN" from tokens[first...].
bool ParseDigest(const std::vector<std::string>& tokens, size_t first, WorldDigest& digest)
{
    long long count = 0;
    uint64_t value = 0;
    // The order of the tests matters: the first one makes tokens[first] and tokens[first + 1]
    // exist, and the count is parsed before it is used. For "59 digest 2 HASH h1 h2", first is 2
    // and the size must be 2 + 2 + 2 = 6.
    if (tokens.size() < first + 2 || !ParseInt(tokens[first], 0, 100000000, count) ||
        tokens.size() != first + 2 + size_t(count) || !ParseHex(tokens[first + 1], 16, value))
    {
        return false;
    }
    digest.world = value;
    digest.bodies.clear();
    for (size_t i = first + 2; i < tokens.size(); ++i)
    {
        if (!ParseHex(tokens[i], 8, value))
        {
            return false;
        }
        digest.bodies.push_back(uint32_t(value));
    }
    return true;
}

// Splits at white space and drops it, so a path or name with spaces falls apart here. Callers take
// such text from the line with RestAfter instead.
std::vector<std::string> Tokens(const std::string& line)
{
    std::vector<std::string> tokens;
    std::istringstream stream(line);
    std::string token;
    while (stream >> token)
    {
        tokens.push_back(token);
    }
    return tokens;
}

// ---------------------------------------------------------------------------------------------
// The replay.

/// The camera of a recording stays within this many metres of the origin, where the view's
/// projection and the pointer's world points stay finite at every zoom.
constexpr float k_maxViewCoordinate = 1.0e7f;

// Thrown by JournalQuit to unwind from the handler that asked to quit back to DispatchPhase, which
// ends the replay there. It carries nothing, as the catch needs only its type.
struct ReplayQuit
{
};

// An input or panel event that LoadReplay has checked, so Dispatch indexes `tokens` and converts
// numbers without testing again. tokens[0] is the kind.
struct ReplayEvent
{
    int line = 0;
    int frame = 0;
    std::vector<std::string> tokens; ///< after the frame number
    std::string rest;                ///< the text after the kind ("panel NAME", ...)
};

// One read of a world file as the recorded run saw it. Either `error` is set or `text` holds the
// content; both are empty for an empty file. `frame` decides when a reload is due.
struct ReplayRead
{
    int line = 0;
    int frame = 0;
    bool reload = false;
    std::string path;
    std::string text;
    std::string error;
};

// Holds the header's values first, then what happens during the run, then the progress of the
// replay itself. `reads` and `saves` are used up from the front, while `events` stays whole and
// `next` moves through it.
struct Replay
{
    std::string path;
    std::vector<std::string> rows;
    int test = 0;
    int width = 1280;
    int height = 720;
    // Lines a hand-written recording leaves out keep the values the program starts with.
    b2Vec2 camera = k_homeViewCenter;
    float zoom = k_startViewZoom;
    bool panning = false;
    b2Vec2 panLast = b2Vec2(0.0f, 0.0f);
    std::vector<uint32_t> random;
    std::vector<std::pair<const LiveVariable*, std::string>> sets;
    std::vector<std::pair<const TestSwitch*, bool>> switches;
    bool hasKept = false; ///< the "kept" line was given
    bool hasFit = false;  ///< the "fit" line was given
    KeptShellState kept;

    std::vector<ReplayEvent> events;
    std::deque<ReplayRead> reads;
    std::deque<std::string> saves;
    std::map<int, std::pair<int, WorldDigest>> digests; ///< frame -> (line, digest)
    // The frame of the last "record" line, or 0 without one. The frames before it ran before the
    // recording was asked for, and BeginReplay hands the number to its caller.
    int leadIn = 0;
    int endFrame = 0;
    int endLine = 0;
    WorldDigest endDigest;

    // Index of the first event not yet dispatched.
    size_t next = 0;
    int frame = 0;
    bool active = false;
    bool failed = false;
    int checked = 0;
    int modifiers = 0;
    // The program's own modifier function, put aside by BeginReplay. Null means there is nothing
    // to give back.
    int (*liveModifiers)() = nullptr;
    bool hasEndDigest = false;
    bool rerecording = false; ///< the run is recorded again: digests are written, not checked
};

Replay s_replay;

// Takes the place of g_inputModifiers during a replay, so code that asks for the modifiers gets
// the recorded ones and not those of the real keyboard. A "motion" event carries none and leaves
// the last value standing.
int ReplayModifiers()
{
    return s_replay.modifiers;
}

// An event that LoadReplay stores must match this function or IsPanelKind. One that matched
// neither would stay at the head of the queue and hold up the events behind it, so a new event
// kind has to be added here or there.
bool IsInputKind(const std::string& kind)
{
    return kind == "key" || kind == "keyup" || kind == "special" || kind == "button" ||
           kind == "motion" || kind == "wheel" || kind == "resize" || kind == "row";
}

bool IsPanelKind(const std::string& kind)
{
    return kind == "panel" || kind == "set" || kind == "inspect";
}

// Returns a pointer into the constant table, which stays valid for the whole run, or null for an
// unknown name.
const LiveVariable* FindLive(const std::string& name)
{
    for (const LiveVariable& variable : k_liveVariables)
    {
        if (name == variable.name)
        {
            return &variable;
        }
    }
    return nullptr;
}

// Converts without checking: LoadReplay has already tested the kind and range of the values that
// reach this point.
void ApplyLive(const LiveVariable& variable, const std::string& value)
{
    switch (variable.kind)
    {
    case LiveVariable::e_float:
        *static_cast<float*>(variable.value) = std::strtof(value.c_str(), nullptr);
        break;
    case LiveVariable::e_bool:
        *static_cast<bool*>(variable.value) = value == "1";
        break;
    default:
        *static_cast<int*>(variable.value) = int(std::strtol(value.c_str(), nullptr, 10));
        break;
    }
}

/// The replay is over: the program's own input comes back.
void StopReplaying()
{
    s_replay.active = false;
    // The null test lets the function run twice, as happens when a mismatch has stopped the replay
    // and EndReplay is called later.
    if (s_replay.liveModifiers != nullptr)
    {
        g_inputModifiers = s_replay.liveModifiers;
        s_replay.liveModifiers = nullptr;
    }
}

void ReplayMessage(const std::string& text)
{
    std::cout << s_replay.path << ": " << text << std::endl;
}

/// Ends the replay with a failure at `frame`.
void ReplayMismatch(const std::string& text)
{
    ReplayMessage(text);
    s_replay.failed = true;
    StopReplaying();
    ShowStatus("Replay: " + text);
}

void CompareDigest(const WorldDigest& recorded, int line, const std::string& where)
{
    // A run that is being recorded again writes new digests, so the old ones are not compared or
    // counted.
    if (s_replay.rerecording)
    {
        return;
    }
    const WorldDigest now = DigestWorld(g_test->World());
    ++s_replay.checked;
    if (now == recorded)
    {
        return;
    }
    std::string text = where + " differs from the recording (line " + std::to_string(line) + "): ";
    // With different body counts the hashes no longer pair up by index, so the message gives the
    // counts alone.
    if (now.bodies.size() != recorded.bodies.size())
    {
        text += "the world has " + std::to_string(now.bodies.size()) + " bodies, the recording " +
                std::to_string(recorded.bodies.size());
    }
    else
    {
        size_t index = 0;
        while (index < now.bodies.size() && now.bodies[index] == recorded.bodies[index])
        {
            ++index;
        }
        // The hashes were taken in GetBodyList order, so walking `index` steps from the head
        // reaches the body that the differing hash belongs to.
        const b2Body* body = g_test->World()->GetBodyList();
        for (size_t i = 0; body != nullptr && i < index; ++i)
        {
            body = body->GetNext();
        }
        text += "first body " + std::to_string(index) + " of " + std::to_string(now.bodies.size());
        // Null if the body hashes all match and the difference lies in the world hash: `index`
        // then equals the count and the walk runs off the end of the list.
        if (body != nullptr)
        {
            const b2Vec2 p = body->GetPosition();
            const b2Vec2 v = body->GetLinearVelocity();
            text += " (in the world's body order), now at (" + FloatText(p.x) + ", " +
                    FloatText(p.y) + "), angle " + FloatText(body->GetAngle()) + ", velocity (" +
                    FloatText(v.x) + ", " + FloatText(v.y) + "), angular velocity " +
                    FloatText(body->GetAngularVelocity());
        }
    }
    ReplayMismatch(text);
}

void CloseRecording();

// Ends the replay at its end frame or at a recorded quit. A second call finds `active` false and
// does nothing, so the closing message appears once.
void FinishReplay()
{
    if (!s_replay.active)
    {
        return;
    }
    if (s_replay.rerecording)
    {
        // Replaying stops first; CloseRecording then writes the end line from the world as it
        // stands and gives the file its final name.
        StopReplaying();
        CloseRecording();
        return;
    }
    if (s_replay.hasEndDigest)
    {
        CompareDigest(s_replay.endDigest, s_replay.endLine,
                      "the end (frame " + std::to_string(s_replay.endFrame) + ")");
    }
    // CompareDigest may just have failed, and ReplayMismatch has then stopped the replay and shown
    // its own message.
    if (s_replay.failed)
    {
        return;
    }
    StopReplaying();
    const std::string text = std::to_string(s_replay.frame) + " frames replayed, " +
                             std::to_string(s_replay.checked) + " digests match";
    ReplayMessage(text);
    ShowStatus("Replay: " + text);
}

/// Handles one recorded event as the shell handled it.
void Dispatch(const ReplayEvent& event)
{
    const std::vector<std::string>& t = event.tokens;
    // For "12 button 0 1 400 300 2" the tokens start at "button", so arg(1) is 0, arg(3) and
    // arg(4) are the point 400, 300 and arg(5) is the modifiers value 2.
    const auto arg = [&](size_t i) { return int(std::strtol(t[i].c_str(), nullptr, 10)); };
    const std::string& kind = t[0];
    if (kind == "key" || kind == "keyup" || kind == "special")
    {
        // Set before the handler runs, because the handler can read the modifiers through
        // ReplayModifiers.
        s_replay.modifiers = arg(2);
        if (kind == "key")
        {
            HandleKey(static_cast<unsigned char>(arg(1)));
        }
        else if (kind == "keyup")
        {
            HandleKeyUp(static_cast<unsigned char>(arg(1)));
        }
        else
        {
            HandleSpecialKey(arg(1));
        }
    }
    else if (kind == "button")
    {
        s_replay.modifiers = arg(5);
        HandleMouseButton(arg(1), arg(2), arg(3), arg(4));
    }
    else if (kind == "motion")
    {
        HandleMouseMotion(arg(1), arg(2));
    }
    else if (kind == "wheel")
    {
        s_replay.modifiers = arg(4);
        HandleMouseWheel(arg(1), arg(2), arg(3));
    }
    else if (kind == "resize")
    {
        HandleWindowResize(arg(1), arg(2));
    }
    else if (kind == "row")
    {
        // Journalled before the row is added, so a recording made from this replay holds the row
        // too.
        JournalEvent("row " + event.rest);
        AddWorldFileRow(event.rest);
    }
    else if (kind == "panel")
    {
        RunPanelAction(event.rest);
    }
    else if (kind == "set")
    {
        // FindLive cannot return null here, as LoadReplay refuses unknown names. The change is not
        // journalled at this point: RecordLiveChanges notices it, either before the next panel
        // action or at the panel's end.
        ApplyLive(*FindLive(t[1]), t[2]);
    }
    else if (kind == "inspect")
    {
        HandleInspectorEvent("inspect " + event.rest); // journalled again, as the panel does
    }
}

/// Dispatches the events of this frame's phase (input or panel) in the file's order.
void DispatchPhase(bool (*inPhase)(const std::string&))
{
    // With "3 key", "3 panel" and "4 key" queued, the input phase of frame 3 takes the first and
    // stops at the panel event, and the panel phase takes that and stops at frame 4. `active` is
    // tested again because an event can end the replay.
    while (s_replay.active && s_replay.next < s_replay.events.size())
    {
        const ReplayEvent& event = s_replay.events[s_replay.next];
        if (event.frame != s_replay.frame || !inPhase(event.tokens[0]))
        {
            return;
        }
        // Moved on before the dispatch, so an event that throws is not left at the head of the
        // queue.
        ++s_replay.next;
        try
        {
            Dispatch(event);
        }
        catch (const ReplayQuit&)
        {
            FinishReplay(); // the recorded run ended here
            return;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The journal: the running test's state when it started and what happened since, one line per
// event, and the recording that writes it to a file.

/// The journal is let go (and a recording then starts with a restart) beyond this size.
constexpr size_t k_journalLimit = size_t(256) << 20;

// The run as text, split into a header taken once and a body that grows. Without a file the text
// waits in memory, so a recording started later can still begin with the start of the test.
struct Journal
{
    std::string header;
    std::string body;
    bool headerPending = true; ///< the test was replaced; the header is taken at the next event
    bool overflow = false;
    // Counts whole frames since the header, not since the program began. Between frames it is the
    // number of the coming frame.
    int frame = 0;
    bool inFrame = false;
    bool inPanel = false;
    // The value of each live variable as last seen in the panel, at the same index as
    // k_liveVariables.
    std::string live[k_liveCount];

    // Open while a recording runs, including the rest of the frame in which a stop was asked for.
    FILE* file = nullptr;
    std::string path;
    std::string tempPath;
    size_t written = 0; ///< bytes of body already in the file
    bool headerWritten = false;
    bool stopAtFrameEnd = false;
    bool failed = false;
};

Journal s_journal;

// Brings the file up to date with the memory, and may be called at any moment. If the body has 500
// bytes and 420 are written, it adds the last 80. Nothing goes out while the header is pending,
// because the header must come first in the file.
void WriteOut()
{
    Journal& j = s_journal;
    if (j.file == nullptr || j.headerPending)
    {
        return;
    }
    if (!j.headerWritten)
    {
        j.failed = j.failed || std::fputs(j.header.c_str(), j.file) < 0;
        j.headerWritten = true;
    }
    if (j.written < j.body.size())
    {
        const size_t size = j.body.size() - j.written;
        // After a first failure the write is skipped, but `written` still moves on, so the body
        // can be let go and CloseRecording reports the failure.
        j.failed = j.failed || std::fwrite(j.body.data() + j.written, 1, size, j.file) != size;
        j.written = j.body.size();
    }
}

void AppendLine(const std::string& line)
{
    Journal& j = s_journal;
    j.body += line;
    j.body += '\n';
    WriteOut();
    if (j.overflow || j.body.size() > k_journalLimit)
    {
        // Too long to keep: a recording goes on in its file, a later one starts afresh.
        j.overflow = true;
        // While a file is open but its header is pending, WriteOut has written nothing. The body
        // is then kept, since clearing it would lose lines the file still needs.
        if (j.written == j.body.size() || j.file == nullptr)
        {
            j.body.clear();
            j.written = 0;
        }
    }
}

// Gives "set hertz 60" for a header line; AppendEvent puts the frame number before it for an
// event.
std::string LiveLine(const LiveVariable& variable, const std::string& value)
{
    return std::string("set ") + variable.name + " " + value;
}

// Sets the baseline as the panel begins, so a variable that changed elsewhere since the last
// panel, by a key for instance, is not written as a panel edit.
void SnapshotLive()
{
    for (size_t i = 0; i < k_liveCount; ++i)
    {
        s_journal.live[i] = LiveValue(k_liveVariables[i]);
    }
}

/// The header: the shell's state now, which a replay rebuilds before its first frame.
void TakeHeader()
{
    Journal& j = s_journal;
    std::string h = std::string(k_recordingMagic) + "\n";
    h += "# A recorded run of the testbed: the README describes the format (\"Recorded runs\").\n";
    const int registryRows = RegistryRowCount();
    // Rows past the registry are world files. They are written before the "test" line because
    // LoadReplay checks the test index against the rows it has read so far.
    for (int row = registryRows; row < g_testCount; ++row)
    {
        h += std::string("row ") + WorldFilePath(row) + "\n";
    }
    h += "test " + std::to_string(g_testIndex) + "\n";
    h += "window " + std::to_string(g_windowWidth) + " " + std::to_string(g_windowHeight) + "\n";
    h += "camera " + FloatText(g_settings.viewCenter.x) + " " + FloatText(g_settings.viewCenter.y) +
         " " + FloatText(g_viewZoom) + "\n";
    h += std::string("pan ") + (g_panning ? "1 " : "0 ") + FloatText(g_panLastWorld.x) + " " +
         FloatText(g_panLastWorld.y) + "\n";
    h += "random";
    // Saved at the same moment as the rest of the state, so that a replay draws the same numbers
    // from its first frame on.
    for (const uint32_t word : SaveRandomState())
    {
        char text[16];
        std::snprintf(text, sizeof text, " %08" PRIx32, word);
        h += text;
    }
    h += "\n";
    for (const LiveVariable& variable : k_liveVariables)
    {
        h += LiveLine(variable, LiveValue(variable)) + "\n";
    }
    // The table ends with an entry whose name is null.
    for (const TestSwitch* s = g_testSwitches; s->name != nullptr; ++s)
    {
        h += std::string("switch ") + s->name + (*s->value ? " 1" : " 0") + "\n";
    }
    const KeptShellState kept = GetKeptShellState();
    // A bare "kept" or "fit" line says that nothing is kept. That differs from a line left out,
    // which makes BeginReplay hold on to the program's current state.
    h += "kept";
    if (kept.switchesKept)
    {
        for (const int32 value : {kept.switches.useSleep, kept.switches.useWarmStarting,
                                  kept.switches.useTimeOfImpact, kept.switches.useSubStepping})
        {
            h += value ? " 1" : " 0";
        }
    }
    h += "\nfit";
    if (kept.fitted)
    {
        h += " " + FloatText(kept.fit.center.x) + " " + FloatText(kept.fit.center.y) + " " +
             FloatText(kept.fit.zoom) + " " + std::to_string(kept.fitWidth) + " " +
             std::to_string(kept.fitHeight) + (kept.fitCurrent ? " 1" : " 0");
    }
    h += "\n";
    j.header = h;
    // Cleared before WriteOut, which returns at once while the header is pending.
    j.headerPending = false;
    WriteOut();
}

/// Appends an event of the current frame, unless the test was replaced in this frame: the
/// header taken at the next frame holds what it did.
void AppendEvent(const std::string& event)
{
    Journal& j = s_journal;
    if (j.headerPending)
    {
        // Outside a frame the header is taken right here, so the event that follows it becomes the
        // first line of frame 0.
        if (j.inFrame)
        {
            return;
        }
        TakeHeader();
    }
    AppendLine(std::to_string(j.frame) + " " + event);
}

void RecordLiveChanges()
{
    // Changes made outside the panel are left to the events that caused them, which a replay
    // dispatches again.
    if (!s_journal.inPanel)
    {
        return;
    }
    for (size_t i = 0; i < k_liveCount; ++i)
    {
        const std::string value = LiveValue(k_liveVariables[i]);
        if (value != s_journal.live[i])
        {
            // Updated before the line is appended: the function runs before panel actions and
            // again at the panel's end, and a change must not be written twice.
            s_journal.live[i] = value;
            AppendEvent(LiveLine(k_liveVariables[i], value));
        }
    }
}

// Appends one read as a "file" or "reload" line with its content below. It goes to AppendLine
// directly, so a read made while the header is pending is kept, where AppendEvent would drop it
// inside a frame. A null `text` means the read failed, and `error` is written instead.
void AppendRead(const std::string& path, bool reload, const std::string* text,
                const std::string& error)
{
    std::string entry = std::to_string(s_journal.frame) + (reload ? " reload " : " file ") + path;
    if (text == nullptr)
    {
        entry += "\n! " + error;
    }
    else
    {
        // The text "a\n\nb\n" becomes the lines "| a", "| " and "| b". The prefix keeps a line of
        // the world file from being taken for an event, and empty text adds no lines.
        size_t begin = 0;
        while (begin < text->size())
        {
            size_t end = text->find('\n', begin);
            // A last line without a newline runs to the end of the text; `begin` then passes the
            // size and the loop stops.
            end = end == std::string::npos ? text->size() : end;
            entry += "\n| ";
            entry.append(*text, begin, end - begin);
            begin = end + 1;
        }
    }
    AppendLine(entry);
}

void CloseRecording()
{
    Journal& j = s_journal;
    if (j.file == nullptr)
    {
        return;
    }
    // Happens when a recording starts with a restart and stops before an event or frame has taken
    // the header. Without it the file would lack its header.
    if (j.headerPending)
    {
        TakeHeader();
    }
    // Inside a frame the current one counts as run, so closing in frame 9 gives the end frame 10.
    // Between frames j.frame is already the number of frames run.
    const int endFrame = j.inFrame ? j.frame + 1 : j.frame;
    WriteOut();
    // The end goes to the file only: the journal goes on from the same start.
    const std::string end =
        "end " + std::to_string(endFrame) + " " + DigestText(DigestWorld(g_test->World())) + "\n";
    j.failed = j.failed || std::fputs(end.c_str(), j.file) < 0;
    FILE* file = j.file;
    // From here the journal has no file, so lines that follow stay in memory.
    j.file = nullptr;
    j.stopAtFrameEnd = false;
    // The data is flushed and synced before the rename, so the final name does not come to stand
    // for a file whose content has not reached the disk.
    bool failed = j.failed || std::fflush(file) != 0 || ::fsync(fileno(file)) != 0;
    // fclose comes first in the expression so that the file is closed even after an earlier
    // failure.
    failed = std::fclose(file) != 0 || failed;
    if (!failed && std::rename(j.tempPath.c_str(), j.path.c_str()) != 0)
    {
        failed = true;
    }
    if (failed)
    {
        // The temporary file goes away, and a previous recording under the final name is left as
        // it was.
        std::remove(j.tempPath.c_str());
        ShowStatus("Recording not saved: could not write " + j.path);
    }
    else
    {
        ShowStatus("Recorded " + j.path + " (" + std::to_string(endFrame) + " frames)");
    }
    std::cout << StatusLine() << std::endl;
}

// Stands between world file tests and their files: it journals real reads, and during a replay it
// answers from the recording, so the run does not depend on what the files hold now.
class JournalReads : public WorldFileReads
{
public:
    bool Replaying() const override { return s_replay.active; }

    void Recorded(const std::string& path, bool reload, const std::string* text,
                  const std::string& error) override
    {
        AppendRead(path, reload, text, error);
    }

    void Replayed(const std::string& path, bool reload, std::string& text,
                  std::string& error) override
    {
        // The run must ask for its files in the recorded order, with the same path and the same
        // kind of read. If it does not, the replay ends with a mismatch, `text` is left alone and
        // the caller gets an error.
        if (s_replay.reads.empty() || s_replay.reads.front().path != path ||
            s_replay.reads.front().reload != reload)
        {
            error = "Could not read " + path + ": the recording holds no such read";
            ReplayMismatch("frame " + std::to_string(s_replay.frame) + ": the run reads " + path +
                           ", which the recording does not");
            return;
        }
        // Copied before the pop, which destroys the front element.
        const ReplayRead read = s_replay.reads.front();
        s_replay.reads.pop_front();
        text = read.text;
        error = read.error;
        // Journalled like a real read, with a null text for a failure, so that a recording of this
        // replay carries the file contents as well.
        AppendRead(path, reload, error.empty() ? &text : nullptr, error);
    }

    // Decides by the recorded frame and not by a change of the file. Looking at the front alone
    // keeps reads in order: a reload waits until the reads before it have been used.
    bool ReloadDue(const std::string& path) override
    {
        return !s_replay.reads.empty() && s_replay.reads.front().reload &&
               s_replay.reads.front().frame == s_replay.frame &&
               s_replay.reads.front().path == path;
    }
};

JournalReads s_journalReads;

/// The recorder sees every read of a world file from the start.
struct InstallReads
{
    InstallReads() { WorldFileTest::s_reads = &s_journalReads; }
} s_installReads;

} // namespace

// Skips `count` words and the blanks after them and returns the rest with its inner spaces.
// RestAfter("12 row my file.json", 2) gives "my file.json". If the line has fewer words, `at`
// stops at the end of the line and the result is empty.
std::string RestAfter(const std::string& line, int count)
{
    size_t at = 0;
    for (int i = 0; i < count; ++i)
    {
        at = line.find_first_not_of(' ', at);
        at = at == std::string::npos ? line.size() : line.find(' ', at);
        at = at == std::string::npos ? line.size() : at;
    }
    at = line.find_first_not_of(' ', at);
    return at == std::string::npos ? std::string() : line.substr(at);
}

// Hashes position, rotation and velocities with FNV-1a, 28 bytes per body: a 32-bit hash for the
// body, and a 64-bit one that runs on through the bodies and so depends on their order. Bits are
// compared and not values, so 0.0 and -0.0 differ. An empty world gives no body hashes and the
// 64-bit offset.
WorldDigest DigestWorld(const b2World* world)
{
    WorldDigest digest;
    digest.world = k_fnv64Offset;
    for (const b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        const b2Transform& xf = body->GetTransform();
        const b2Vec2 v = body->GetLinearVelocity();
        const float values[] = {
            xf.p.x, xf.p.y, xf.q.s, xf.q.c, v.x, v.y, body->GetAngularVelocity()};
        unsigned char bytes[sizeof values];
        // The floats are copied to bytes so that the loop hashes their exact representation.
        std::memcpy(bytes, values, sizeof values);
        uint32_t hash = k_fnv32Offset;
        for (const unsigned char byte : bytes)
        {
            hash = (hash ^ byte) * k_fnv32Prime;
            digest.world = (digest.world ^ byte) * k_fnv64Prime;
        }
        digest.bodies.push_back(hash);
    }
    return digest;
}

void JournalEvent(const std::string& event)
{
    AppendEvent(event);
}

void JournalPanelAction(const std::string& name)
{
    // Variables edited earlier in the same panel pass are written first, so on replay the action
    // runs with the values it had.
    RecordLiveChanges();
    AppendEvent("panel " + name);
}

// Starts a fresh journal for the new test. The header is not taken here but at the next event
// outside a frame or at the next frame, when the state after the replacement can be read.
void JournalTestReplaced()
{
    Journal& j = s_journal;
    if (j.file != nullptr)
    {
        return; // a recording goes on through restarts and switches
    }
    // The memory goes back too: a long run's journal is not kept for the next.
    std::string().swap(j.body);
    j.header.clear();
    j.overflow = false;
    j.headerPending = true;
    j.frame = 0;
}

void JournalFrameBegin()
{
    // Before the dispatch below, so replayed events are numbered from a header that describes the
    // state they start from.
    if (s_journal.headerPending)
    {
        TakeHeader();
    }
    if (s_replay.active)
    {
        // Input that arrives after the last whole frame carries the end frame's number. It is
        // dispatched before FinishReplay compares the end digest, because the recorded digest was
        // taken after it.
        if (s_replay.frame == s_replay.endFrame)
        {
            DispatchPhase(IsInputKind);
            FinishReplay();
        }
        else
        {
            DispatchPhase(IsInputKind);
        }
    }
    // Set after the dispatch, so replayed input is journalled as arriving between frames.
    s_journal.inFrame = true;
}

void JournalPanelBegin()
{
    s_journal.inPanel = true;
    SnapshotLive();
}

void JournalPanelEnd()
{
    // Recorded panel events run before RecordLiveChanges, which then sees a replayed "set" as it
    // would see an edit made by hand.
    if (s_replay.active)
    {
        DispatchPhase(IsPanelKind);
    }
    RecordLiveChanges();
    s_journal.inPanel = false;
}

void JournalFrameEnd()
{
    if (s_replay.active)
    {
        // Looked up before the frame number goes up: the digest line of frame n describes the
        // world at the end of frame n.
        const auto digest = s_replay.digests.find(s_replay.frame);
        if (digest != s_replay.digests.end())
        {
            CompareDigest(digest->second.second, digest->second.first,
                          "frame " + std::to_string(s_replay.frame));
        }
        ++s_replay.frame;
    }
    Journal& j = s_journal;
    j.inFrame = false;
    if (j.headerPending)
    {
        return; // the new test's frames start at the next frame
    }
    // Frames count from 0, so the first digest comes at frame k_digestPeriod - 1, when that many
    // frames have run.
    if ((j.frame + 1) % k_digestPeriod == 0)
    {
        AppendLine(std::to_string(j.frame) + " digest " + DigestText(DigestWorld(g_test->World())));
    }
    ++j.frame;
    // Comes after `inFrame` is cleared and the frame counted, so CloseRecording takes j.frame as
    // the number of whole frames.
    if (j.stopAtFrameEnd)
    {
        CloseRecording();
    }
}

// In a live run a quit just completes the recording. In a replay it throws instead, so it has to
// be called from within Dispatch, where DispatchPhase catches the exception.
void JournalQuit(int)
{
    if (s_replay.active)
    {
        if (s_replay.rerecording)
        {
            // The recording is closed while the world is as the quit found it. FinishReplay calls
            // CloseRecording again after the throw, and that call finds no file and returns.
            CloseRecording();
        }
        throw ReplayQuit();
    }
    CloseRecording();
}

bool StartRecording(const std::string& path, std::string& error)
{
    Journal& j = s_journal;
    if (j.file != nullptr)
    {
        error = "a recording is running already";
        return false;
    }
    // A checked replay and a recording exclude each other; RunHeadlessReplay sets `rerecording`
    // beforehand to be let through.
    if (s_replay.active && !s_replay.rerecording)
    {
        error = "a run is being replayed";
        return false;
    }
    // Written beside its name and renamed over it when the recording stops.
    std::string temp = path + ".XXXXXX";
    // mkstemp replaces the X's with a unique ending and creates the file. Being in the same
    // directory as the final name, it can be renamed without crossing file systems.
    const int descriptor = ::mkstemp(temp.data());
    if (descriptor >= 0)
    {
        // The mask can be read only by setting it, so it is set to 0 and put back at once. mkstemp
        // creates files with mode 0600; with a mask of 022 the file ends up as 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(descriptor, 0666 & ~mask); // as a file the program created plainly
    }
    FILE* file = descriptor >= 0 ? ::fdopen(descriptor, "wb") : nullptr;
    if (file == nullptr)
    {
        error = "could not create a file beside " + path + ": " + std::strerror(errno);
        // If fdopen failed, the descriptor is still open and the temporary file exists, and both
        // have to go.
        if (descriptor >= 0)
        {
            ::close(descriptor);
            std::remove(temp.c_str());
        }
        return false;
    }
    j.tempPath = temp;
    if (j.overflow)
    {
        // The run so far is not kept (too long, or recorded before): start from a restart.
        RestartTest();
    }
    // Set after the restart: with a file open, JournalTestReplaced returns early and the
    // overflowed journal would not be started afresh.
    j.file = file;
    j.path = path;
    j.written = 0;
    j.headerWritten = false;
    j.failed = false;
    j.stopAtFrameEnd = false;
    // With a header taken, the run so far goes into the file at once and the "record" line marks
    // where the recording was asked for. With the header still pending, the recording simply
    // begins at frame 0.
    if (!j.headerPending)
    {
        WriteOut();
        AppendLine(std::to_string(j.inFrame ? j.frame + 1 : j.frame) + " record");
    }
    return true;
}

void StopRecording()
{
    // Inside a frame the stop waits for JournalFrameEnd, so the end digest describes a whole
    // frame.
    if (s_journal.inFrame)
    {
        s_journal.stopAtFrameEnd = true;
    }
    else
    {
        CloseRecording();
    }
}

// False as soon as a stop is asked for, although the file stays open until the frame ends.
bool IsRecording()
{
    return s_journal.file != nullptr && !s_journal.stopAtFrameEnd;
}

const std::string& RecordingPath()
{
    return s_journal.path;
}

// Parses into a local Replay and moves it to s_replay at the very end, so a file that fails leaves
// the current replay alone. Errors take the form "path:line: what".
bool LoadReplay(const std::string& path, std::string& error)
{
    Replay replay;
    replay.path = path;
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
    {
        error = path + ": could not open the recording: " + std::strerror(errno);
        return false;
    }
    // The lines are kept because a value found out of range after the first pass is searched for
    // again to report its line.
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);)
    {
        lines.push_back(line);
    }
    if (file.bad())
    {
        error = path + ": could not read the recording";
        return false;
    }

    const int registryRows = RegistryRowCount();
    int lineNumber = 0;
    // Reads `lineNumber` by reference, so checks after the main loop set it before they call this.
    const auto fail = [&](const std::string& what)
    {
        error = path + ":" + std::to_string(lineNumber) + ": " + what;
        return false;
    };
    bool ended = false;
    bool inEvents = false;
    int lastFrame = 0;
    bool panelSeen = false; ///< a panel event of lastFrame came already
    // The read whose text or error lines may follow, or null.
    ReplayRead* openRead = nullptr;
    int addedRows = 0; ///< rows that join the list during the run, at most

    for (const std::string& raw : lines)
    {
        ++lineNumber;
        // A carriage return at the end is dropped, so files with Windows line ends load. A "|"
        // line keeps it, because there it belongs to the recorded content.
        const std::string line = !raw.empty() && raw.back() == '\r' && raw[0] != '|'
                                     ? raw.substr(0, raw.size() - 1)
                                     : raw;
        if (lineNumber == 1)
        {
            if (line != k_recordingMagic)
            {
                return fail(std::string("not a recording (the first line is not \"") +
                            k_recordingMagic + "\")");
            }
            continue;
        }
        if (!line.empty() && (line[0] == '|' || line[0] == '!'))
        {
            if (openRead == nullptr)
            {
                return fail("a text line that follows no file or reload line");
            }
            if (line[0] == '!')
            {
                if (!openRead->text.empty() || !openRead->error.empty())
                {
                    return fail("an error line after the text of a read");
                }
                openRead->error = RestAfter(line, 1);
                if (openRead->error.empty())
                {
                    return fail("an empty error line");
                }
            }
            else
            {
                if (!openRead->error.empty())
                {
                    return fail("a text line after the error of a read");
                }
                // Drops the "| " prefix; a bare "|" stands for an empty line.
                openRead->text += line.size() > 2 ? line.substr(2) : std::string();
                openRead->text += '\n';
            }
            continue;
        }
        // A line of another sort ends the read, even a blank one or a comment.
        openRead = nullptr;
        const std::vector<std::string> t = Tokens(line);
        if (t.empty() || t[0][0] == '#')
        {
            continue;
        }
        if (ended)
        {
            return fail("a line after the end line");
        }
        const std::string& key = t[0];
        long long a = 0;
        long long b = 0;
        // A line that starts with a digit, or with "end", belongs to the events; other keys are
        // header lines.
        if (!std::isdigit(static_cast<unsigned char>(key[0])) && key != "end")
        {
            if (inEvents)
            {
                return fail("\"" + key + "\" after the first event: header lines come first");
            }
            if (key == "row" && t.size() >= 2)
            {
                // A "test" line can name just the rows read before it: with 60 registry rows and 2
                // "row" lines above, 0 to 61 are valid.
                replay.rows.push_back(RestAfter(line, 1));
            }
            else if (key == "test" && t.size() == 2 &&
                     ParseInt(t[1], 0, registryRows + long(replay.rows.size()) - 1, a))
            {
                replay.test = int(a);
            }
            else if (key == "window" && t.size() == 3 && ParseInt(t[1], 1, 16384, a) &&
                     ParseInt(t[2], 1, 16384, b))
            {
                replay.width = int(a);
                replay.height = int(b);
            }
            else if (key == "camera" && t.size() == 4 && ParseFloat(t[1], replay.camera.x) &&
                     ParseFloat(t[2], replay.camera.y) && ParseFloat(t[3], replay.zoom) &&
                     replay.zoom >= k_wheelZoomMin && replay.zoom <= k_wheelZoomMax &&
                     std::fabs(replay.camera.x) <= k_maxViewCoordinate &&
                     std::fabs(replay.camera.y) <= k_maxViewCoordinate)
            {
            }
            else if (key == "pan" && t.size() == 4 && ParseInt(t[1], 0, 1, a) &&
                     ParseFloat(t[2], replay.panLast.x) && ParseFloat(t[3], replay.panLast.y) &&
                     std::fabs(replay.panLast.x) <= k_maxViewCoordinate &&
                     std::fabs(replay.panLast.y) <= k_maxViewCoordinate)
            {
                // The conditions for "camera" and "pan" parse straight into `replay`, which is why
                // the camera's branch is empty. A line that fails halfway does no harm, since the
                // whole local replay is then dropped.
                replay.panning = a == 1;
            }
            else if (key == "random" && t.size() == 1 + k_randomWords)
            {
                replay.random.clear();
                for (size_t i = 1; i < t.size(); ++i)
                {
                    uint64_t word = 0;
                    if (!ParseHex(t[i], 8, word))
                    {
                        return fail("random: word " + std::to_string(i) +
                                    " is not 8 hexadecimal digits");
                    }
                    replay.random.push_back(uint32_t(word));
                }
                // The first word says which generator and where in it: type 3, position < 31.
                if (replay.random[0] % 5 != 3 || replay.random[0] / 5 >= k_randomWords - 1)
                {
                    // Such a word would make setstate expect another generator or a position
                    // outside the 31 values. For example 0000002b is 43: 43 % 5 is 3 and 43 / 5 is
                    // 8, so it passes.
                    return fail("random: the first word is not a position of the generator");
                }
            }
            else if (key == "set" && t.size() == 3)
            {
                const LiveVariable* variable = FindLive(t[1]);
                if (variable == nullptr)
                {
                    return fail("set: unknown variable \"" + t[1] + "\"");
                }
                // Kept as text and checked after the main loop, since the range of "selection"
                // depends on rows that later lines add.
                replay.sets.emplace_back(variable, t[2]);
            }
            else if (key == "switch" && t.size() == 3 && ParseInt(t[2], 0, 1, a))
            {
                const TestSwitch* found = nullptr;
                for (const TestSwitch* s = g_testSwitches; s->name != nullptr; ++s)
                {
                    found = t[1] == s->name ? s : found;
                }
                if (found == nullptr)
                {
                    return fail("switch: unknown switch \"" + t[1] + "\"");
                }
                replay.switches.emplace_back(found, a == 1);
            }
            else if (key == "kept" && (t.size() == 1 || t.size() == 5))
            {
                // In the order in which TakeHeader writes them; the two lists must stay alike.
                int32* const values[] = {
                    &replay.kept.switches.useSleep, &replay.kept.switches.useWarmStarting,
                    &replay.kept.switches.useTimeOfImpact, &replay.kept.switches.useSubStepping};
                for (size_t i = 1; i < t.size(); ++i)
                {
                    if (!ParseInt(t[i], 0, 1, a))
                    {
                        return fail("kept: a switch is not 0 or 1");
                    }
                    *values[i - 1] = a == 1 ? 1 : 0;
                }
                replay.hasKept = true;
                replay.kept.switchesKept = t.size() == 5;
            }
            else if (key == "fit" && t.size() == 1)
            {
                replay.hasFit = true;
                replay.kept.fitted = false;
            }
            else if (key == "fit" && t.size() == 7 && ParseFloat(t[1], replay.kept.fit.center.x) &&
                     ParseFloat(t[2], replay.kept.fit.center.y) &&
                     ParseFloat(t[3], replay.kept.fit.zoom) &&
                     std::fabs(replay.kept.fit.center.x) <= k_maxViewCoordinate &&
                     std::fabs(replay.kept.fit.center.y) <= k_maxViewCoordinate &&
                     replay.kept.fit.zoom >= k_wheelZoomMin &&
                     replay.kept.fit.zoom <= k_wheelZoomMax && ParseInt(t[4], 0, 16384, a) &&
                     ParseInt(t[5], 0, 16384, b))
            {
                // Stored before `a` is parsed again for the last value.
                replay.kept.fitWidth = int(a);
                replay.kept.fitHeight = int(b);
                if (!ParseInt(t[6], 0, 1, a))
                {
                    return fail("fit: the last value is not 0 or 1");
                }
                replay.kept.fitCurrent = a == 1;
                replay.kept.fitted = true;
                replay.hasFit = true;
            }
            else
            {
                return fail("\"" + line + "\" is not a header line");
            }
            continue;
        }
        inEvents = true;
        if (key == "end")
        {
            // A recording written by hand may give the end frame alone, and the end is then not
            // compared.
            replay.hasEndDigest = t.size() > 2;
            if (!ParseInt(t.size() > 1 ? t[1] : "", lastFrame, INT32_MAX, a) ||
                (replay.hasEndDigest && !ParseDigest(t, 2, replay.endDigest)))
            {
                return fail("end: expected \"end FRAME [BODIES HASH BODY-HASH...]\" at or "
                            "after frame " +
                            std::to_string(lastFrame));
            }
            replay.endFrame = int(a);
            replay.endLine = lineNumber;
            ended = true;
            continue;
        }
        // Frame numbers may repeat but not go back. DispatchPhase walks the events once, and an
        // event from an earlier frame would block it.
        if (!ParseInt(key, lastFrame, INT32_MAX, a))
        {
            return fail("\"" + key + "\" is not a frame number at or after " +
                        std::to_string(lastFrame));
        }
        const int frame = int(a);
        if (frame != lastFrame)
        {
            panelSeen = false;
        }
        lastFrame = frame;
        if (t.size() < 2)
        {
            return fail("a frame number without an event");
        }
        const std::string& kind = t[1];
        const size_t args = t.size() - 2;
        // Checks that the arguments match the ranges in number and order. "12 wheel 1 400 300 0"
        // has args 4 and passes; a missing or an extra argument fails.
        const auto ints = [&](std::initializer_list<std::pair<long long, long long>> ranges)
        {
            if (args != ranges.size())
            {
                return false;
            }
            size_t i = 2;
            for (const auto& range : ranges)
            {
                long long value = 0;
                if (!ParseInt(t[i++], range.first, range.second, value))
                {
                    return false;
                }
            }
            return true;
        };
        constexpr long long k_pixel = 1000000;
        const std::pair<long long, long long> pixel(-k_pixel, k_pixel);
        const std::pair<long long, long long> modifiers(0, 7);
        bool valid = true;
        if (kind == "key" || kind == "keyup")
        {
            valid = ints({{0, 255}, modifiers});
        }
        else if (kind == "special")
        {
            valid = ints({{0, 1000}, modifiers});
        }
        else if (kind == "button")
        {
            valid = ints({{0, 31}, {0, 1}, pixel, pixel, modifiers});
        }
        else if (kind == "motion")
        {
            valid = ints({pixel, pixel});
        }
        else if (kind == "wheel")
        {
            valid = ints({{-1, 1}, pixel, pixel, modifiers});
        }
        else if (kind == "resize")
        {
            valid = ints({{0, 16384}, {0, 16384}});
        }
        else if (kind == "row")
        {
            valid = args > 0; // a file that joined the list from a watched folder
            ++addedRows;
        }
        else if (kind == "panel")
        {
            const std::string name = RestAfter(line, 2);
            // Compares the rest of the line and not one token, so action names may contain spaces.
            valid = false;
            for (const PanelAction* action = g_panelActions; action->name != nullptr; ++action)
            {
                valid = valid || name == action->name;
            }
            if (!valid)
            {
                return fail("panel: unknown action \"" + name + "\"");
            }
        }
        else if (kind == "set")
        {
            const LiveVariable* variable = args == 2 ? FindLive(t[2]) : nullptr;
            if (variable == nullptr)
            {
                return fail("set: expected \"set NAME VALUE\" with a known NAME");
            }
        }
        else if (kind == "inspect")
        {
            valid = args > 0; // an edit that names no object changes nothing
        }
        else if (kind == "file" || kind == "reload")
        {
            if (args == 0)
            {
                return fail(kind + ": no path");
            }
            // Kept apart from the events, because the run asks for its reads itself and they are
            // not dispatched.
            replay.reads.push_back(
                ReplayRead{lineNumber, frame, kind == "reload", RestAfter(line, 2), "", ""});
            // Stays valid while it is used: the next push to `reads` comes after `openRead` has
            // been reset.
            openRead = &replay.reads.back();
            continue;
        }
        else if (kind == "saved")
        {
            if (args == 0)
            {
                return fail("saved: no path");
            }
            ++addedRows;
            replay.saves.push_back(RestAfter(line, 2));
            continue;
        }
        else if (kind == "digest")
        {
            WorldDigest digest;
            if (!ParseDigest(t, 2, digest))
            {
                return fail("digest: expected \"FRAME digest BODIES HASH BODY-HASH...\"");
            }
            // A second digest line for the same frame replaces the first.
            replay.digests[frame] = {lineNumber, digest};
            continue;
        }
        else if (kind == "record")
        {
            replay.leadIn = frame;
            continue;
        }
        else
        {
            return fail("unknown event \"" + kind + "\"");
        }
        if (!valid)
        {
            return fail(kind + ": arguments missing or out of range");
        }
        if (IsPanelKind(kind))
        {
            panelSeen = true;
        }
        else if (panelSeen)
        {
            // Input is dispatched as the frame begins and panel events at the panel's end. An
            // input event behind a panel event would miss its phase, and its frame number would
            // hold up the rest of the run.
            return fail(kind + ": an input event after a panel event of the same frame");
        }
        ReplayEvent event;
        event.line = lineNumber;
        event.frame = frame;
        // Leaves out the frame number, so tokens[0] is the kind, as Dispatch and DispatchPhase
        // expect.
        event.tokens.assign(t.begin() + 1, t.end());
        event.rest = RestAfter(line, 2);
        replay.events.push_back(event);
    }
    lineNumber = int(lines.size());
    if (lines.empty())
    {
        lineNumber = 1;
        return fail("empty file");
    }
    if (!ended)
    {
        return fail("no end line (the recording was cut short)");
    }
    // Values of the variables, in the header and in events.
    const int rowCount = registryRows + int(replay.rows.size()) + addedRows;
    // The table's limits apply except for a row, which may be any in the list at its longest: 60
    // registry rows, 1 header row and 1 added during the run allow 0 to 61.
    const auto validValue = [&](const LiveVariable& variable, const std::string& value)
    {
        long long number = 0;
        float real = 0.0f;
        switch (variable.kind)
        {
        case LiveVariable::e_float:
            return ParseFloat(value, real) && real >= variable.min && real <= variable.max;
        case LiveVariable::e_row:
            return ParseInt(value, 0, rowCount - 1, number);
        default:
            return ParseInt(value, (long long)variable.min, (long long)variable.max, number);
        }
    };
    for (const auto& [variable, value] : replay.sets)
    {
        if (!validValue(*variable, value))
        {
            // `sets` holds no line numbers, so the first line with the same name and value is
            // looked up for the message.
            lineNumber = 0;
            for (const std::string& line : lines)
            {
                ++lineNumber;
                const std::vector<std::string> t = Tokens(line);
                if (t.size() == 3 && t[0] == "set" && t[1] == variable->name && t[2] == value)
                {
                    break;
                }
            }
            return fail(std::string("set ") + variable->name + ": " + value + " is out of range");
        }
    }
    for (const ReplayEvent& event : replay.events)
    {
        if (event.tokens[0] == "set" && !validValue(*FindLive(event.tokens[1]), event.tokens[2]))
        {
            lineNumber = event.line;
            return fail("set " + event.tokens[1] + ": " + event.tokens[2] + " is out of range");
        }
    }
    for (const ReplayEvent& event : replay.events)
    {
        if (event.frame > replay.endFrame)
        {
            lineNumber = event.line;
            return fail("an event after the end frame " + std::to_string(replay.endFrame));
        }
    }
    s_replay = std::move(replay);
    return true;
}

int BeginReplay()
{
    Replay& r = s_replay;
    // Set before the test is created, so the files that it reads come from the recording and not
    // from the disk.
    r.active = true;
    r.failed = false;
    r.frame = 0;
    r.next = 0;
    r.checked = 0;
    r.liveModifiers = g_inputModifiers;
    g_inputModifiers = ReplayModifiers;

    // The list is rebuilt from the recorded rows before the index is set, so that the index names
    // the same test as in the recorded run.
    ForgetWorldFiles();
    for (const std::string& row : r.rows)
    {
        AddWorldFileRow(row);
    }
    g_testIndex = r.test;
    CreateFirstTest();
    // These follow CreateFirstTest so that the recorded values have the last word over whatever
    // creating the test sets.
    g_windowWidth = r.width;
    g_windowHeight = r.height;
    g_settings.viewCenter = r.camera;
    g_viewZoom = r.zoom;
    g_panning = r.panning;
    g_panLastWorld = r.panLast;
    for (const auto& [variable, value] : r.sets)
    {
        ApplyLive(*variable, value);
    }
    for (const auto& [flag, value] : r.switches)
    {
        *flag->value = value;
    }
    if (r.hasKept || r.hasFit)
    {
        // Begins with the program's current state, so a "kept" or "fit" line that the file leaves
        // out changes nothing.
        KeptShellState state = GetKeptShellState();
        if (r.hasKept)
        {
            state.switchesKept = r.kept.switchesKept;
            state.switches = r.kept.switches;
        }
        if (r.hasFit)
        {
            state.fitted = r.kept.fitted;
            state.fit = r.kept.fit;
            state.fitWidth = r.kept.fitWidth;
            state.fitHeight = r.kept.fitHeight;
            state.fitCurrent = r.kept.fitCurrent;
        }
        SetKeptShellState(state);
    }
    if (!r.random.empty())
    {
        // Restored after the test is created: numbers drawn while building it must not move the
        // sequence, since the header saved its state at a later point.
        RestoreRandomState(r.random);
    }
    ApplyWindowSize(r.width, r.height);
    return r.leadIn;
}

bool ReplayActive()
{
    return s_replay.active;
}

bool ReplayFailed()
{
    return s_replay.failed;
}

void EndReplay()
{
    StopReplaying();
}

// Hands out the recorded save paths one by one, in file order, and an empty string once they are
// used up.
std::string ReplaySavedPath()
{
    if (s_replay.saves.empty())
    {
        return std::string();
    }
    std::string path = s_replay.saves.front();
    s_replay.saves.pop_front();
    return path;
}

int RunHeadlessReplay(const std::string& recordPath)
{
    g_drawingEnabled = false;
    // Set before the replay begins, as StartRecording refuses a running replay without it and
    // CompareDigest skips its checks by it.
    s_replay.rerecording = !recordPath.empty();
    BeginReplay();
    if (s_replay.rerecording)
    {
        std::string error;
        if (!StartRecording(recordPath, error))
        {
            std::cout << "Not recording: " << error << std::endl;
            return 1;
        }
    }
    // Ends when StopReplaying clears `active`, at the end frame, at a recorded quit or at the
    // first mismatch.
    while (s_replay.active)
    {
        RunHeadlessFrame();
    }
    if (s_replay.rerecording)
    {
        return s_journal.failed ? 1 : 0;
    }
    return s_replay.failed ? 1 : 0;
}
