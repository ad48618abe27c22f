// The event lines of a recording, "FRAME KIND ARG...", and the reading of a whole recording.

#include "RecordingFormat.h"

#include "LiveFrames.h"

#include <cctype>
#include <cstdint>
#include <initializer_list>
#include <istream>
#include <new>
#include <stdexcept>

namespace
{

// ---------------------------------------------------------------------------------------------
// The event lines, "FRAME KIND ARG...", one row per kind. `read` checks one line of the kind
// (and takes what is not a shell event into the run) and returns false when it is malformed,
// with `error` set, or left empty for the plain "arguments missing or out of range".

struct Range
{
    long long min;
    long long max;
};
constexpr long long k_pixel = 1000000;
constexpr Range k_pixelRange{-k_pixel, k_pixel};
constexpr Range k_modifierRange{0, 7};

struct EventLine
{
    const std::vector<std::string>& t; ///< the frame number, the kind, the arguments
    int number;
    int frame;
    const std::string& text;

    size_t Args() const { return t.size() - 2; }
    std::string Rest() const { return RestAfter(text, 2); }
    /// Whether the arguments are integers, one in each range.
    bool Ints(std::initializer_list<Range> ranges) const
    {
        if (Args() != ranges.size())
        {
            return false;
        }
        size_t i = 2;
        for (const Range& range : ranges)
        {
            long long value = 0;
            if (!ParseInt(t[i++], range.min, range.max, value))
            {
                return false;
            }
        }
        return true;
    }
};

/// What the reader keeps between lines beside the run.
struct ReaderState
{
    RecordedRun& run;
    RecordedRead* openRead = nullptr; ///< the read whose text lines follow
    /// The paths of the rows that join the list during the run (from a folder, by a save),
    /// each with the line that adds it.
    std::vector<std::pair<int, std::string>> addedPaths;
    RecordedLive* openLive = nullptr; ///< the received change whose lines follow
    LiveFrameCoder live;              ///< checks the received changes as a replay reads them
};

enum class LineRole
{
    e_event, ///< a shell event the replay hands on (its EventKind)
    e_data,  ///< taken into the run by its reader
};

struct EventLineKind
{
    const char* name;
    LineRole role;
    EventKind kind; ///< of an e_event line
    bool (*read)(const EventLine& line, ReaderState& state, std::string& error);
};

bool ReadPanelAction(const EventLine& l, ReaderState&, std::string& error)
{
    const std::string name = l.Rest();
    for (const PanelAction* action = g_panelActions; action->name != nullptr; ++action)
    {
        if (name == action->name)
        {
            return true;
        }
    }
    error = "panel: unknown action \"" + name + "\"";
    return false;
}

bool ReadFileRead(const EventLine& l, ReaderState& state, std::string& error)
{
    if (l.Args() == 0)
    {
        error = l.t[1] + ": no path";
        return false;
    }
    state.run.reads.push_back(
        RecordedRead{l.number, l.frame, l.t[1] == "reload", l.Rest(), "", ""});
    state.openRead = &state.run.reads.back();
    return true;
}

/// A change of a live row: "received LABEL" or "shown LABEL", its lines after it.
bool ReadLiveChange(const EventLine& l, ReaderState& state, std::string& error)
{
    if (l.Args() == 0)
    {
        error = l.t[1] + ": no row";
        return false;
    }
    state.run.received.push_back(RecordedLive{l.number, l.frame, l.Rest(), "", l.t[1] == "shown"});
    state.openLive = &state.run.received.back();
    return true;
}

const EventLineKind k_eventKinds[] = {
    {"key", LineRole::e_event, EventKind::e_key,
     [](const EventLine& l, ReaderState&, std::string&) {
         return l.Ints({{0, 255}, k_modifierRange});
     }},
    {"keyup", LineRole::e_event, EventKind::e_keyup,
     [](const EventLine& l, ReaderState&, std::string&) {
         return l.Ints({{0, 255}, k_modifierRange});
     }},
    {"special", LineRole::e_event, EventKind::e_special,
     [](const EventLine& l, ReaderState&, std::string&) {
         return l.Ints({{0, 1000}, k_modifierRange});
     }},
    {"button", LineRole::e_event, EventKind::e_button,
     [](const EventLine& l, ReaderState&, std::string&) {
         return l.Ints({{0, 31}, {0, 1}, k_pixelRange, k_pixelRange, k_modifierRange});
     }},
    {"motion", LineRole::e_event, EventKind::e_motion,
     [](const EventLine& l, ReaderState&, std::string&) {
         return l.Ints({k_pixelRange, k_pixelRange});
     }},
    {"wheel", LineRole::e_event, EventKind::e_wheel,
     [](const EventLine& l, ReaderState&, std::string&) {
         return l.Ints({{-1, 1}, k_pixelRange, k_pixelRange, k_modifierRange});
     }},
    {"resize", LineRole::e_event, EventKind::e_resize,
     [](const EventLine& l, ReaderState&, std::string&) {
         return l.Ints({{0, 16384}, {0, 16384}});
     }},
    {"row", LineRole::e_event, EventKind::e_row,
     [](const EventLine& l, ReaderState& state, std::string&)
     {
         state.addedPaths.emplace_back(l.number, l.Rest()); // joined the list from a folder
         return l.Args() > 0;
     }},
    {"panel", LineRole::e_event, EventKind::e_panel, ReadPanelAction},
    {"set", LineRole::e_event, EventKind::e_set,
     [](const EventLine& l, ReaderState&, std::string& error)
     {
         const bool known = l.Args() >= 2 && RecordedSetting(l.t[2]) != nullptr;
         error = known ? "" : "set: expected \"set NAME VALUE\" with a known NAME";
         return known;
     }},
    {"inspect", LineRole::e_event, EventKind::e_inspect,
     [](const EventLine& l, ReaderState&, std::string&)
     { return l.Args() > 0; }}, // an edit that names no object changes nothing
    {"live", LineRole::e_event, EventKind::e_live,
     [](const EventLine& l, ReaderState& state, std::string&)
     {
         state.addedPaths.emplace_back(l.number, l.Rest()); // a program's first world
         return l.Args() > 0;
     }},
    {"received", LineRole::e_data, EventKind::e_row, ReadLiveChange},
    {"shown", LineRole::e_data, EventKind::e_row, ReadLiveChange},
    {"file", LineRole::e_data, EventKind::e_row, ReadFileRead},
    {"reload", LineRole::e_data, EventKind::e_row, ReadFileRead},
    {"saved", LineRole::e_data, EventKind::e_row,
     [](const EventLine& l, ReaderState& state, std::string& error)
     {
         if (l.Args() == 0)
         {
             error = "saved: no path";
             return false;
         }
         state.addedPaths.emplace_back(l.number, l.Rest());
         state.run.saves.push_back(l.Rest());
         return true;
     }},
    {"digest", LineRole::e_data, EventKind::e_row,
     [](const EventLine& l, ReaderState& state, std::string& error)
     {
         WorldDigest digest;
         if (!ParseDigest(l.t, 2, digest))
         {
             error = "digest: expected \"FRAME digest BODIES HASH BODY-HASH...\"";
             return false;
         }
         state.run.digests[l.frame] = {l.number, digest};
         return true;
     }},
    {"record", LineRole::e_data, EventKind::e_row,
     [](const EventLine& l, ReaderState& state, std::string&)
     {
         state.run.leadIn = l.frame;
         return true;
     }},
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Reading a whole recording.

namespace
{

class RecordingReader
{
public:
    RecordingReader(RecordedRun& run, std::string& error)
        : m_state{run, nullptr, {}, nullptr, {}}, m_error(error)
    {
    }

    /// Reads the recording's text line by line, holding one line at a time.
    bool Read(std::istream& in);
    /// Says that memory ran out at the line being read.
    bool OutOfMemory() { return Fail("out of memory reading the recording"); }

private:
    bool Fail(const std::string& what)
    {
        m_error = m_state.run.path + ":" + std::to_string(m_line) + ": " + what;
        return false;
    }
    bool ReadLine(const std::string& line);
    /// Checks the received change whose lines ended.
    bool EndLive();
    bool ReadTextLine(const std::string& line);
    bool ReadHeaderLine(const std::vector<std::string>& t, const std::string& line);
    bool ReadEventLine(const std::vector<std::string>& t, const std::string& line);
    bool ReadEndLine(const std::vector<std::string>& t);
    bool CheckValues();

    ReaderState m_state;
    std::string& m_error;
    int m_line = 0;
    bool m_ended = false;
    bool m_inEvents = false;
    int m_lastFrame = 0;
    bool m_panelSeen = false; ///< a panel event of m_lastFrame came already
};

/// The next line of `in`, without its line break, into `line`; false at the end of the text,
/// or with `tooLong` set at a line of more than `max` bytes (of which only `max` are read).
bool NextLine(std::istream& in, std::string& line, size_t max, bool& tooLong)
{
    line.clear();
    std::streambuf& text = *in.rdbuf();
    bool any = false;
    for (int c = text.sbumpc(); c != std::char_traits<char>::eof(); c = text.sbumpc())
    {
        if (c == '\n')
        {
            return true;
        }
        if (line.size() == max)
        {
            tooLong = true;
            return false;
        }
        line.push_back(char(c));
        any = true;
    }
    return any;
}

bool RecordingReader::Read(std::istream& in)
{
    std::string raw;
    bool tooLong = false;
    while (NextLine(in, raw, k_maxRecordingLineBytes, tooLong))
    {
        ++m_line;
        if (!raw.empty() && raw.back() == '\r' && raw[0] != '|' && raw[0] != '+')
        {
            raw.pop_back();
        }
        if (!ReadLine(raw))
        {
            return false;
        }
    }
    if (tooLong)
    {
        ++m_line;
        return Fail("a line longer than " + std::to_string(k_maxRecordingLineBytes >> 20) +
                    " MiB, the limit of a recording's line");
    }
    if (m_line == 0)
    {
        m_line = 1;
        return Fail("empty file");
    }
    if (!m_ended)
    {
        return Fail("no end line (the recording was cut short)");
    }
    return CheckValues();
}

bool RecordingReader::ReadLine(const std::string& line)
{
    if (m_line == 1)
    {
        return line == k_recordingMagic ||
               Fail(std::string("not a recording (the first line is not \"") + k_recordingMagic +
                    "\")");
    }
    if (m_state.openLive != nullptr && IsLiveFrameLine(line))
    {
        m_state.openLive->lines += line;
        m_state.openLive->lines += '\n';
        return true;
    }
    if (!EndLive())
    {
        return false;
    }
    if (!line.empty() && (line[0] == '|' || line[0] == '!'))
    {
        return ReadTextLine(line);
    }
    m_state.openRead = nullptr;
    const std::vector<std::string> t = Tokens(line);
    if (t.empty() || t[0][0] == '#')
    {
        return true;
    }
    if (m_ended)
    {
        return Fail("a line after the end line");
    }
    if (!std::isdigit(static_cast<unsigned char>(t[0][0])) && t[0] != "end")
    {
        return ReadHeaderLine(t, line);
    }
    m_inEvents = true;
    return t[0] == "end" ? ReadEndLine(t) : ReadEventLine(t, line);
}

bool RecordingReader::EndLive()
{
    RecordedLive* live = m_state.openLive;
    m_state.openLive = nullptr;
    if (live == nullptr)
    {
        return true;
    }
    LiveFrame frame;
    std::string error;
    size_t bad = 0;
    if (m_state.live.Decode(live->label, live->lines, frame, error, bad))
    {
        return true;
    }
    m_line = live->line + 1 + int(bad);
    return Fail(error);
}

/// A line of the text a read got ("| TEXT"), or the error it failed with ("! ERROR").
bool RecordingReader::ReadTextLine(const std::string& line)
{
    RecordedRead* read = m_state.openRead;
    if (read == nullptr)
    {
        return Fail("a text line that follows no file or reload line");
    }
    if (line[0] == '!')
    {
        if (!read->text.empty() || !read->error.empty())
        {
            return Fail("an error line after the text of a read");
        }
        read->error = RestAfter(line, 1);
        return !read->error.empty() || Fail("an empty error line");
    }
    if (!read->error.empty())
    {
        return Fail("a text line after the error of a read");
    }
    read->text += line.size() > 2 ? line.substr(2) : std::string();
    read->text += '\n';
    return true;
}

bool RecordingReader::ReadHeaderLine(const std::vector<std::string>& t, const std::string& line)
{
    if (m_inEvents)
    {
        return Fail("\"" + t[0] + "\" after the first event: header lines come first");
    }
    std::string error;
    if (::ReadHeaderLine(t, m_line, line, m_state.run, error))
    {
        return true;
    }
    return Fail(error.empty() ? "\"" + line + "\" is not a header line" : error);
}

bool RecordingReader::ReadEndLine(const std::vector<std::string>& t)
{
    RecordedRun& run = m_state.run;
    long long a = 0;
    run.hasEndDigest = t.size() > 2;
    if (!ParseInt(t.size() > 1 ? t[1] : "", m_lastFrame, k_maxRecordingFrames, a) ||
        (run.hasEndDigest && !ParseDigest(t, 2, run.endDigest)))
    {
        return Fail("end: expected \"end FRAME [BODIES HASH BODY-HASH...]\" at or after frame " +
                    std::to_string(m_lastFrame) + ", at most " +
                    std::to_string(k_maxRecordingFrames) + " (a day at 60 Hz)");
    }
    run.endFrame = int(a);
    run.endLine = m_line;
    m_ended = true;
    return true;
}

bool RecordingReader::ReadEventLine(const std::vector<std::string>& t, const std::string& line)
{
    long long a = 0;
    if (!ParseInt(t[0], m_lastFrame, k_maxRecordingFrames, a))
    {
        return Fail("\"" + t[0] + "\" is not a frame number at or after " +
                    std::to_string(m_lastFrame) + ", at most " +
                    std::to_string(k_maxRecordingFrames));
    }
    const int frame = int(a);
    m_panelSeen = frame == m_lastFrame && m_panelSeen;
    m_lastFrame = frame;
    if (t.size() < 2)
    {
        return Fail("a frame number without an event");
    }
    const std::string& name = t[1];
    const EventLineKind* kind = FindKind(k_eventKinds, name);
    if (kind == nullptr)
    {
        return Fail("unknown event \"" + name + "\"");
    }
    std::string error;
    if (!kind->read(EventLine{t, m_line, frame, line}, m_state, error))
    {
        return Fail(error.empty() ? name + ": arguments missing or out of range" : error);
    }
    if (kind->role == LineRole::e_data)
    {
        return true;
    }
    if (IsPanelEvent(kind->kind))
    {
        m_panelSeen = true;
    }
    else if (m_panelSeen)
    {
        return Fail(name + ": an input event after a panel event of the same frame");
    }
    if (m_state.run.events.size() == k_maxRecordingEvents)
    {
        return Fail("more than " + std::to_string(k_maxRecordingEvents) +
                    " events, the limit of a recording");
    }
    RecordedEvent event;
    event.line = m_line;
    event.frame = frame;
    event.kind = kind->kind;
    event.tokens.assign(t.begin() + 1, t.end());
    event.rest = RestAfter(line, 2);
    m_state.run.events.push_back(event);
    return true;
}

/// The values of the variables, in the header and in events, and the events' frames.
bool RecordingReader::CheckValues()
{
    const RecordedRun& run = m_state.run;
    // A header's rows are those of its row lines; an event's may have joined since.
    std::vector<std::string> paths = run.rows;
    for (const RecordedRun::Set& set : run.sets)
    {
        if (!ValidRecordedValue(*set.row, set.value, paths))
        {
            m_line = set.line;
            return Fail(std::string("set ") + set.row->name + ": " + set.value +
                        " is out of range");
        }
    }
    // An event's rows are those that joined the list on an earlier line: a row that joins
    // later does not exist yet when the event comes.
    size_t added = 0;
    for (const RecordedEvent& event : run.events)
    {
        while (added < m_state.addedPaths.size() && m_state.addedPaths[added].first < event.line)
        {
            paths.push_back(m_state.addedPaths[added++].second);
        }
        const std::string value = RestAfter(event.rest, 1);
        if (event.kind == EventKind::e_set &&
            !ValidRecordedValue(*RecordedSetting(event.tokens[1]), value, paths))
        {
            m_line = event.line;
            return Fail("set " + event.tokens[1] + ": " + value + " is out of range");
        }
    }
    for (const RecordedEvent& event : run.events)
    {
        if (event.frame > run.endFrame)
        {
            m_line = event.line;
            return Fail("an event after the end frame " + std::to_string(run.endFrame));
        }
    }
    return true;
}

} // namespace

bool ReadRecording(std::istream& in, RecordedRun& run, std::string& error)
{
    RecordingReader reader(run, error);
    try
    {
        return reader.Read(in);
    }
    catch (const std::bad_alloc&)
    {
        return reader.OutOfMemory();
    }
    catch (const std::length_error&)
    {
        return reader.OutOfMemory();
    }
}
