#include "WorldFile.h"

#include "MessageLogRepeats.h"
#include "Progress.h"
#include "WorldJsonFormat.h"
#include "WorldJsonText.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>
#include <iterator>
#include <ostream>

#include <sys/stat.h>

namespace tool
{

namespace
{

namespace key = worldjson::key;

/// Keeps one line of a failure, trimmed; blank lines are dropped.
void KeepFailureLine(std::vector<std::string>& lines, const std::string& line)
{
    const size_t begin = line.find_first_not_of(" \t");
    if (begin != std::string::npos)
    {
        lines.push_back(line.substr(begin, line.find_last_not_of(" \t") + 1 - begin));
    }
}

bool EndsWith(const std::string& text, const char* end)
{
    const size_t size = std::strlen(end);
    return text.size() >= size && text.compare(text.size() - size, size, end) == 0;
}

/// Hands a piece of the writer's text to the std::ostream `*context`.
bool WriteToStream(void* context, const char* data, size_t size)
{
    return bool(static_cast<std::ostream*>(context)->write(data, std::streamsize(size)));
}

std::string ReadStream(std::istream& in)
{
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Renumbers the index member `key` of `object` from a writer position to its file position
/// (`positions`); -1 for one that has none.
void Renumber(Json::Value& object, const char* key, const std::vector<int>& positions)
{
    if (!object.isObject() || !object.isMember(key))
    {
        return;
    }
    const int index = object[key].asInt();
    object[key] = index >= 0 && size_t(index) < positions.size() ? positions[size_t(index)] : -1;
}

/// The file position of each of the `written` writer positions: read[i] is the object the reader
/// made of entry i of the file (null: skipped), whose writer position the serializer knows.
template <typename Object>
std::vector<int> FilePositions(const WorldJsonSerializer& serializer,
                               const std::vector<Object*>& read, size_t written)
{
    std::vector<int> positions(written, -1);
    for (size_t i = 0; i < read.size(); ++i)
    {
        const int index = read[i] != nullptr ? serializer.WrittenIndex(read[i]) : -1;
        if (index >= 0)
        {
            positions[size_t(index)] = int(i);
        }
    }
    return positions;
}

/// Moves the writer's entries of `written` into `ordered` at their file positions.
void MoveToFilePositions(Json::Value& written, const std::vector<int>& positions,
                         Json::Value& ordered)
{
    for (size_t p = 0; p < positions.size(); ++p)
    {
        if (positions[p] >= 0)
        {
            ordered[Json::ArrayIndex(positions[p])].swap(written[Json::ArrayIndex(p)]);
        }
    }
}

} // namespace

std::string InputLabel(const std::string& path)
{
    return path == k_standardStream ? "<stdin>" : path;
}

WorldFile::WorldFile(const std::string& path, bool numericFloats, Streams& io,
                     const worldjson::MessageHandler& onMessage)
    : m_serializer(numericFloats)
{
    // What the tool writes keeps the order of what it read, and a polygon its first vertex.
    m_serializer.m_keepOrder = true;
    // A large file takes seconds to read: a terminal sees that it is being read, for how long
    // while its text comes in, and then how much of its world is built.
    Progress progress(io);
    const std::string label = InputLabel(path);
    std::atomic<int> percent{-1};
    progress.Tick(
        [label, &percent](double seconds)
        {
            const int built = percent.load();
            if (built >= 0)
            {
                return "worldjson: reading " + label + ", " + std::to_string(built) + "%";
            }
            char elapsed[32];
            std::snprintf(elapsed, sizeof elapsed, "%.1f s", seconds);
            return "worldjson: reading " + label + ", " + elapsed;
        });
    if (progress.IsActive())
    {
        m_serializer.SetProgressHandler(
            [&percent](double done)
            {
                percent = int(done * 100.0);
                return true;
            });
    }
    m_serializer.SetMessageHandler(
        [this, &onMessage, &progress](const WorldJsonMessage& message)
        {
            switch (message.kind)
            {
            case WorldJsonMessage::e_failure:
                KeepFailure(message.text);
                return;
            case WorldJsonMessage::e_skipped:
                ++m_skipped;
                break;
            case WorldJsonMessage::e_missing:
                ++m_missing;
                break;
            case WorldJsonMessage::e_note:
                break;
            case WorldJsonMessage::e_dropped:
                ++m_dropped;
                break;
            case WorldJsonMessage::e_unused:
                ++m_unused;
                break;
            case WorldJsonMessage::e_warning:
                ++m_warnings;
                break;
            }
            if (onMessage)
            {
                progress.Print([&] { onMessage(message); });
            }
        });
    // A pipe or a device is read to its end as the standard input is, whatever its size (the
    // library's FileToWorld stops such a file at k_maxStreamBytes).
    struct stat status;
    const bool stream = path != k_standardStream && ::stat(path.c_str(), &status) == 0 &&
                        !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode);
    std::ifstream named;
    if (stream)
    {
        named.open(path);
        if (!named.is_open())
        {
            KeepFailure("Could not open file " + path + " for reading");
        }
    }
    if (path == k_standardStream || named.is_open())
    {
        std::istream& in = named.is_open() ? named : io.in;
        const std::string text = ReadStream(in);
        if (in.bad())
        {
            m_failureLines.push_back("Could not read " +
                                     (named.is_open() ? "file " + path : "the standard input"));
        }
        else
        {
            m_world.reset(m_serializer.StringToWorld(text));
        }
    }
    else if (!stream)
    {
        m_world.reset(m_serializer.FileToWorld(path.c_str()));
    }
    m_serializer.SetProgressHandler(nullptr); // it counts into `percent`, which goes here
    KeepOnlyFailures();
}

void WorldFile::KeepOnlyFailures()
{
    // Later calls only keep their failures; nothing reaches the standard output.
    m_serializer.SetMessageHandler(
        [this](const WorldJsonMessage& message)
        {
            if (message.kind == WorldJsonMessage::e_failure)
            {
                KeepFailure(message.text);
            }
        });
}

void WorldFile::KeepFailure(const std::string& text)
{
    // The library says a failure right after the system call that failed.
    const int error = errno;
    if (m_failureLines.empty())
    {
        m_failureErrno = error;
    }
    KeepFailureLine(m_failureLines, text);
}

void WorldFile::ClearFailures()
{
    m_failureLines.clear();
    m_failureErrno = 0;
}

std::vector<std::string> WorldFile::FailureLines(const std::string& label) const
{
    std::vector<std::string> lines;
    if (m_failureLines.empty())
    {
        return lines;
    }
    const std::string& headline = m_failureLines[0];
    // A parser's report: "* Line L, Column C", the problem's lines, and perhaps "See Line L,
    // Column C for detail."; each problem becomes one line that editors can jump to.
    int line = 0;
    int column = 0;
    int seeLine = 0;
    int seeColumn = 0;
    std::string problem;
    bool located = false;
    const auto flush = [&]
    {
        if (located)
        {
            std::string text = label + ":" + std::to_string(line) + ":" + std::to_string(column) +
                               ": " + (problem.empty() ? "syntax error" : problem);
            if (seeLine > 0)
            {
                text += " (see " + std::to_string(seeLine) + ":" + std::to_string(seeColumn) + ")";
            }
            lines.push_back(text);
        }
        located = false;
        problem.clear();
        seeLine = 0;
    };
    std::string unlocated;
    for (size_t i = 1; i < m_failureLines.size(); ++i)
    {
        const std::string& text = m_failureLines[i];
        if (std::sscanf(text.c_str(), "* Line %d, Column %d", &line, &column) == 2)
        {
            flush();
            located = true;
        }
        else if (located &&
                 std::sscanf(text.c_str(), "See Line %d, Column %d", &seeLine, &seeColumn) == 2)
        {
        }
        else if (located)
        {
            problem += (problem.empty() ? "" : " ") + text;
        }
        else
        {
            unlocated += ": " + text;
        }
    }
    flush();
    if (!lines.empty())
    {
        return lines;
    }
    // Other failures name the file themselves, except a build failure.
    const bool namesFile = headline.find(" " + label) != std::string::npos;
    std::string text = "worldjson: " + (namesFile ? std::string() : label + ": ") + headline;
    text += unlocated;
    // The library's open and write failures leave the reason to errno.
    const bool wantsReason =
        unlocated.empty() && m_failureErrno != 0 &&
        (EndsWith(headline, " for reading") || EndsWith(headline, " for writing") ||
         headline.find(':') == std::string::npos);
    if (wantsReason)
    {
        text += std::string(": ") + std::strerror(m_failureErrno);
    }
    lines.push_back(text);
    return lines;
}

void ReportFailure(const WorldFile& file, const std::string& label, Streams& io)
{
    for (const std::string& line : file.FailureLines(label))
    {
        io.err << line << '\n';
    }
}

std::unique_ptr<WorldFile> ReadQuietly(const std::string& path, bool numericFloats, Streams& io)
{
    const std::string label = InputLabel(path);
    // A run of one kind (an entry skipped for each of 20,000 bodies) is cut short with its count.
    worldjson::RepeatedLines said([&](const std::string& line)
                                  { io.err << "worldjson: " << line << '\n'; });
    const worldjson::MessageHandler warn = [&](const WorldJsonMessage& message)
    {
        if (message.kind != WorldJsonMessage::e_note && message.kind != WorldJsonMessage::e_warning)
        {
            said.Line(label + ": " + message.text);
        }
    };
    auto file = std::make_unique<WorldFile>(path, numericFloats, io, warn);
    said.Finish();
    if (!file->IsRead())
    {
        ReportFailure(*file, label, io);
    }
    return file;
}

bool WriteWorld(WorldFile& file, const std::string& path, bool plain, Streams& io)
{
    WorldJsonSerializer& serializer = file.m_serializer;
    serializer.m_plainJson = plain;
    file.ClearFailures();
    // Each entry the writer leaves out (a body beyond the coordinate limit, its joints) is
    // named, and makes the write a failure: the file lacks part of the world.
    int leftOut = 0;
    const std::string label = path == k_standardStream ? "<stdout>" : path;
    // A large world takes seconds to write: a terminal sees how much of it is on disk.
    Progress progress(io);
    worldjson::RepeatedLines said(
        [&](const std::string& line)
        { progress.Print([&] { io.err << "worldjson: " << line << '\n'; }); });
    serializer.SetMessageHandler(
        [&](const WorldJsonMessage& message)
        {
            if (message.kind == WorldJsonMessage::e_failure)
            {
                file.KeepFailure(message.text);
            }
            else if (message.kind == WorldJsonMessage::e_skipped)
            {
                ++leftOut;
                said.Line(label + ": " + message.text);
            }
        });
    bool written = false;
    if (path != k_standardStream)
    {
        if (progress.IsActive())
        {
            serializer.SetProgressHandler(
                [&](double done)
                {
                    progress.Update(Progress::Clock::now(),
                                    [&] {
                                        return "worldjson: writing " + path + ", " +
                                               std::to_string(int(done * 100.0)) + "%";
                                    });
                    return true;
                });
        }
        serializer.WorldToFile(file.m_world.get(), path.c_str());
        serializer.SetProgressHandler(nullptr);
        progress.End();
        ReportFailure(file, path, io);
        written = file.m_failureLines.empty();
    }
    else
    {
        // The same direct writer as for files, in pieces: no document tree.
        std::string buffer;
        written = worldjson::WriteWorldText(serializer, file.m_world.get(),
                                            worldjson::TextStyle::e_styledStreamWriter, buffer,
                                            WriteToStream, &io.out) &&
                  io.out.flush();
        if (!written)
        {
            io.err << "worldjson: " << StandardOutputFailure(io) << '\n';
        }
    }
    said.Finish();
    file.KeepOnlyFailures();
    if (written && leftOut > 0)
    {
        io.err << "worldjson: " << label << ": " << Counted(leftOut, "entry", "entries")
               << " left out\n";
    }
    return written && leftOut == 0;
}

std::string StandardOutputFailure(const Streams& io)
{
    const int reason = io.outError != nullptr ? *io.outError : 0;
    return "Could not write the standard output" +
           (reason != 0 ? std::string(": ") + std::strerror(reason) : std::string());
}

Json::Value DocumentInFileOrder(WorldFile& file)
{
    WorldJsonSerializer& serializer = file.m_serializer;
    Json::Value document = serializer.WorldToValue(file.m_world.get());
    const std::vector<int> bodyPositions =
        FilePositions(serializer, serializer.ReadBodies(), serializer.WrittenBodyCount());
    const std::vector<int> jointPositions =
        FilePositions(serializer, serializer.ReadJoints(), serializer.WrittenJointCount());

    // Entries move (swap) into their places rather than being copied: a document of 100,000
    // bodies is a large tree.
    Json::Value bodies(Json::arrayValue);
    Json::Value joints(Json::arrayValue);
    MoveToFilePositions(document[key::k_body], bodyPositions, bodies);
    MoveToFilePositions(document[key::k_joint], jointPositions, joints);
    for (Json::Value& body : bodies)
    {
        // Box2D puts each new fixture at the head of its body's list, so the writer lists them
        // in the reverse of the order they were read unless it keeps that order.
        if (serializer.m_keepOrder)
        {
            break;
        }
        if (Json::Value* fixtures =
                body.isObject() && body.isMember(key::k_fixture) ? &body[key::k_fixture] : nullptr)
        {
            for (Json::ArrayIndex a = 0, b = fixtures->size(); a + 1 < b; ++a, --b)
            {
                (*fixtures)[a].swap((*fixtures)[b - 1]);
            }
        }
    }
    for (Json::Value& joint : joints)
    {
        Renumber(joint, key::k_bodyA, bodyPositions);
        Renumber(joint, key::k_bodyB, bodyPositions);
        Renumber(joint, key::k_joint1, jointPositions);
        Renumber(joint, key::k_joint2, jointPositions);
    }
    document.removeMember(key::k_body);
    document.removeMember(key::k_joint);
    if (!bodies.empty())
    {
        document[key::k_body].swap(bodies);
    }
    if (!joints.empty())
    {
        document[key::k_joint].swap(joints);
    }
    return document;
}

std::string FormatFloat(float value)
{
    char text[32];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string FormatNumber(double value)
{
    char text[32];
    const std::to_chars_result result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string Counted(long long count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text)
    {
        const unsigned char u = (unsigned char)c;
        if (c == '"' || c == '\\')
        {
            quoted += '\\';
            quoted += c;
        }
        else if (u < 0x20 || u == 0x7F)
        {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04X", u);
            quoted += escape;
        }
        else
        {
            quoted += c;
        }
    }
    return quoted + "\"";
}

} // namespace tool
