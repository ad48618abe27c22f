#include "WorldFile.h"

#include <charconv>
#include <cstdio>
#include <istream>
#include <iterator>
#include <ostream>

namespace tool
{

namespace
{

/// Keeps one line of a failure, trimmed; blank lines are dropped.
void KeepFailureLine(std::vector<std::string>& lines, const std::string& line)
{
    const size_t begin = line.find_first_not_of(" \t");
    if (begin != std::string::npos)
    {
        lines.push_back(line.substr(begin, line.find_last_not_of(" \t") + 1 - begin));
    }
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

/// The file position of each writer position: read[i] is the object the reader made of entry
/// i of the file (null: skipped), `writerIndex` the writer's position of each object.
template <typename Object>
std::vector<int> FilePositions(const std::vector<Object*>& read,
                               const std::map<Object*, int>& writerIndex)
{
    std::vector<int> positions(writerIndex.size(), -1);
    for (size_t i = 0; i < read.size(); ++i)
    {
        const auto it = writerIndex.find(read[i]);
        if (read[i] != nullptr && it != writerIndex.end())
        {
            positions[size_t(it->second)] = int(i);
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
                     const WorldJsonMessageHandler& onMessage)
    : m_serializer(numericFloats)
{
    m_serializer.SetMessageHandler(
        [this, &onMessage](const WorldJsonMessage& message)
        {
            switch (message.kind)
            {
            case WorldJsonMessage::e_failure:
                KeepFailureLine(m_failureLines, message.text);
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
            case WorldJsonMessage::e_unused:
            case WorldJsonMessage::e_warning:
                return; // what the format's reader passes over without a word, as before
            }
            if (onMessage)
            {
                onMessage(message);
            }
        });
    if (path == k_standardStream)
    {
        const std::string text = ReadStream(io.in);
        if (io.in.bad())
        {
            m_failureLines.push_back("Could not read the standard input");
        }
        else
        {
            m_world.reset(m_serializer.StringToWorld(text));
        }
    }
    else
    {
        m_world.reset(m_serializer.FileToWorld(path.c_str()));
    }
    // Later calls (the writer's) only keep their failures; nothing reaches the standard output.
    m_serializer.SetMessageHandler(
        [this](const WorldJsonMessage& message)
        {
            if (message.kind == WorldJsonMessage::e_failure)
            {
                KeepFailureLine(m_failureLines, message.text);
            }
        });
}

std::string WorldFile::Failure() const
{
    std::string text;
    for (size_t i = 0; i < m_failureLines.size(); ++i)
    {
        text += (i == 0 ? "" : i == 1 ? ": " : " ") + m_failureLines[i];
    }
    return text;
}

std::unique_ptr<WorldFile> ReadQuietly(const std::string& path, bool numericFloats, Streams& io)
{
    const std::string label = InputLabel(path);
    const WorldJsonMessageHandler warn = [&](const WorldJsonMessage& message)
    {
        if (message.kind != WorldJsonMessage::e_note)
        {
            io.err << "worldjson: " << label << ": " << message.text << '\n';
        }
    };
    auto file = std::make_unique<WorldFile>(path, numericFloats, io, warn);
    if (!file->IsRead())
    {
        io.err << "worldjson: " << label << ": " << file->Failure() << '\n';
    }
    return file;
}

bool WriteWorld(WorldFile& file, const std::string& path, Streams& io, std::string& error)
{
    if (path != k_standardStream)
    {
        file.m_failureLines.clear();
        file.m_serializer.WorldToFile(file.m_world.get(), path.c_str());
        error = file.Failure();
        return error.empty();
    }
    // The text the library writes to files (its strings are styled differently).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::StyledStreamWriter("   ").write(io.out,
                                          file.m_serializer.WorldToValue(file.m_world.get()));
#pragma GCC diagnostic pop
    if (!io.out.flush())
    {
        error = "Could not write the standard output";
        return false;
    }
    return true;
}

Json::Value DocumentInFileOrder(WorldFile& file)
{
    WorldJsonSerializer& serializer = file.m_serializer;
    Json::Value document = serializer.WorldToValue(file.m_world.get());
    const std::vector<int> bodyPositions =
        FilePositions(serializer.m_readBodies, serializer.m_bodyIndex);
    const std::vector<int> jointPositions =
        FilePositions(serializer.m_readJoints, serializer.m_jointIndex);

    // Entries move (swap) into their places rather than being copied: a document of 100,000
    // bodies is a large tree.
    Json::Value bodies(Json::arrayValue);
    Json::Value joints(Json::arrayValue);
    MoveToFilePositions(document["body"], bodyPositions, bodies);
    MoveToFilePositions(document["joint"], jointPositions, joints);
    for (Json::Value& body : bodies)
    {
        // Box2D puts each new fixture at the head of its body's list, so the writer lists them
        // in the reverse of the order they were read.
        if (Json::Value* fixtures =
                body.isObject() && body.isMember("fixture") ? &body["fixture"] : nullptr)
        {
            for (Json::ArrayIndex a = 0, b = fixtures->size(); a + 1 < b; ++a, --b)
            {
                (*fixtures)[a].swap((*fixtures)[b - 1]);
            }
        }
    }
    for (Json::Value& joint : joints)
    {
        Renumber(joint, "bodyA", bodyPositions);
        Renumber(joint, "bodyB", bodyPositions);
        Renumber(joint, "joint1", jointPositions);
        Renumber(joint, "joint2", jointPositions);
    }
    document.removeMember("body");
    document.removeMember("joint");
    if (!bodies.empty())
    {
        document["body"].swap(bodies);
    }
    if (!joints.empty())
    {
        document["joint"].swap(joints);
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
