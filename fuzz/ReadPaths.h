// What the differential fuzz target asks of every input, shared with the unit test that replays
// the inputs on which the reading paths once differed (fuzz/read-paths/regressions).
//
// The library reads a text along two paths: StringToWorld and FileToWorld parse with simdjson
// where the text allows, and jsoncpp's tree path (worldjson::StringToWorldThroughTree) is the
// reference they must match. For every input both entry points must give what the tree path
// gives: no world and the same messages, or a world whose text, written in hex and in numeric
// mode by the serializer that read it (so the names it registered count), is the same, with
// the same messages said while reading and writing.

#ifndef READ_PATHS_H
#define READ_PATHS_H

#include "Box2DCompat.h"
#include "WorldJsonReading.h"
#include "WorldJsonSerializer.h"

#include <cstdio>
#include <memory>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace read_paths
{

/// What one reading path made of a text.
struct Outcome
{
    bool world = false;
    std::string messages; ///< one line a message, "kind: text", in the order said
    std::string hexText;  ///< WorldToString in hex mode, empty without a world
    std::string numericText;
};

/// Reads `text` with a fresh serializer through `read`, then writes the world in both float
/// modes with the same serializer.
template <typename Read> Outcome ReadWith(Read read, bool keepOrder)
{
    Outcome outcome;
    WorldJsonSerializer serializer(false);
    serializer.m_keepOrder = keepOrder;
    serializer.SetMessageHandler(
        [&outcome](const WorldJsonMessage& message)
        { outcome.messages += std::to_string(int(message.kind)) + ": " + message.text + "\n"; });
    std::unique_ptr<b2World, compat::WorldDeleter> world(read(serializer));
    if (world != nullptr)
    {
        outcome.world = true;
        outcome.hexText = serializer.WorldToString(world.get());
        serializer.m_numericFloats = true;
        outcome.numericText = serializer.WorldToString(world.get());
    }
    return outcome;
}

/// The outcome of jsoncpp's tree path, the reference.
inline Outcome ThroughTree(const std::string& text, bool keepOrder)
{
    return ReadWith([&text](WorldJsonSerializer& serializer)
                    { return worldjson::StringToWorldThroughTree(serializer, text); },
                    keepOrder);
}

inline Outcome ThroughString(const std::string& text, bool keepOrder)
{
    return ReadWith([&text](WorldJsonSerializer& serializer)
                    { return serializer.StringToWorld(text); },
                    keepOrder);
}

/// FileToWorld on a file in memory that holds `text`, its messages said as StringToWorld would
/// say them (the file's name in the failure's headline in place of "string"). Empty messages
/// and no world, with `problem` set, when the file could not be made.
inline Outcome ThroughFile(const std::string& text, bool keepOrder, std::string& problem)
{
    const int fd = memfd_create("read-paths", MFD_CLOEXEC);
    if (fd < 0 || write(fd, text.data(), text.size()) != ssize_t(text.size()))
    {
        if (fd >= 0)
        {
            close(fd);
        }
        problem = "could not make a file in memory";
        return Outcome();
    }
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    Outcome outcome = ReadWith([&name](WorldJsonSerializer& serializer)
                               { return serializer.FileToWorld(name.c_str()); },
                               keepOrder);
    close(fd);
    const std::string headline =
        std::to_string(int(WorldJsonMessage::e_failure)) + ": Failed to parse " + name + "\n";
    if (outcome.messages.compare(0, headline.size(), headline) == 0)
    {
        outcome.messages.replace(0, headline.size(),
                                 std::to_string(int(WorldJsonMessage::e_failure)) +
                                     ": Failed to parse string\n");
    }
    return outcome;
}

/// Where two texts first differ: the line's number and each side's line.
inline std::string FirstDifferentLine(const std::string& a, const std::string& b)
{
    size_t start = 0;
    int line = 1;
    for (size_t i = 0; i < a.size() && i < b.size() && a[i] == b[i]; ++i)
    {
        if (a[i] == '\n')
        {
            start = i + 1;
            ++line;
        }
    }
    const auto lineOf = [start](const std::string& text)
    {
        const size_t end = text.find('\n', start);
        return start > text.size()
                   ? std::string()
                   : text.substr(start, end == std::string::npos ? end : end - start);
    };
    return "line " + std::to_string(line) + "\n  this path: " + lineOf(a) +
           "\n  tree path: " + lineOf(b) + "\n";
}

/// Empty when `outcome` of `path` is the reference's; otherwise what differs, and where.
inline std::string Difference(const char* path, const Outcome& outcome, const Outcome& reference)
{
    std::string what;
    if (outcome.world != reference.world)
    {
        what = std::string(" whether a world is read: ") + (outcome.world ? "yes" : "no") +
               " on this path\n";
    }
    else if (outcome.messages != reference.messages)
    {
        what = " the messages, at " + FirstDifferentLine(outcome.messages, reference.messages);
    }
    else if (outcome.hexText != reference.hexText)
    {
        what =
            " the world's hex text, at " + FirstDifferentLine(outcome.hexText, reference.hexText);
    }
    else if (outcome.numericText != reference.numericText)
    {
        what = " the world's numeric text, at " +
               FirstDifferentLine(outcome.numericText, reference.numericText);
    }
    else
    {
        return std::string();
    }
    return std::string(path) + " and the tree path differ in" + what +
           "--- this path's messages ---\n" + outcome.messages +
           "--- the tree path's messages ---\n" + reference.messages;
}

/// Empty when StringToWorld and FileToWorld both give, for `text`, the tree path's outcome;
/// otherwise the first difference.
inline std::string Problem(const std::string& text, bool keepOrder)
{
    const Outcome reference = ThroughTree(text, keepOrder);
    std::string problem = Difference("StringToWorld", ThroughString(text, keepOrder), reference);
    if (problem.empty())
    {
        const Outcome file = ThroughFile(text, keepOrder, problem);
        if (problem.empty())
        {
            problem = Difference("FileToWorld", file, reference);
        }
    }
    return problem;
}

} // namespace read_paths

#endif
