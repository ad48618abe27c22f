// worldjson check: reads world files and says what the reader said about them.

#include "Options.h"
#include "Simulation.h"
#include "WorldFile.h"
#include "WorldJsonNotes.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <ostream>

namespace tool
{

namespace
{

enum class Output
{
    e_text,
    e_quiet,
    e_json,
};

// These strings are the "kind" values of --json, so changing one changes the output that scripts
// read. A kind without a case here comes out as an empty string.
const char* KindName(WorldJsonMessage::Kind kind)
{
    switch (kind)
    {
    case WorldJsonMessage::e_note:
        return "note";
    case WorldJsonMessage::e_missing:
        return "missing";
    case WorldJsonMessage::e_skipped:
        return "skipped";
    case WorldJsonMessage::e_failure:
        return "failure";
    case WorldJsonMessage::e_dropped:
        return "dropped";
    case WorldJsonMessage::e_unused:
        return "unused";
    case WorldJsonMessage::e_warning:
        return "warning";
    }
    return "";
}

/// The version of the --json report's shape; a change to it that a script could trip on gets
/// a new one.
constexpr int k_jsonVersion = 1;

/// The object and member a message of the reader is about, from its text: the text starts
/// with the object ("world", "body 2", "body 0 fixture 1", "joint 3") and a colon, and names
/// a member as its first quoted word after it. Null for what it does not name; a place in the
/// text ("at line 4, column 2") gives the line and column.
Json::Value MessageObject(const char* kind, const std::string& text)
{
    Json::Value item(Json::objectValue);
    item["kind"] = kind;
    item["object"] = Json::Value();
    item["member"] = Json::Value();
    item["line"] = Json::Value();
    item["column"] = Json::Value();
    item["text"] = text;
    const size_t colon = text.find(": ");
    const bool named = colon != std::string::npos &&
                       (text.compare(0, colon, "world") == 0 || text.compare(0, 5, "body ") == 0 ||
                        text.compare(0, 6, "joint ") == 0);
    if (named)
    {
        item["object"] = text.substr(0, colon);
        const size_t open = text.find('"', colon);
        const size_t close = open != std::string::npos ? text.find('"', open + 1) : open;
        const size_t rest = text.find_first_not_of(' ', colon + 1);
        if (close != std::string::npos &&
            (open == rest || text.compare(rest, open - rest, "member ") == 0))
        {
            item["member"] = text.substr(open + 1, close - open - 1);
        }
    }
    int line = 0;
    int column = 0;
    const size_t at = text.find(" at line ");
    if (at != std::string::npos &&
        std::sscanf(text.c_str() + at, " at line %d, column %d", &line, &column) == 2)
    {
        item["line"] = line;
        item["column"] = column;
    }
    return item;
}

/// A failure line of FailureLines as a message: "LABEL:LINE:COLUMN: text" gives its place.
Json::Value FailureObject(const std::string& label, const std::string& failure)
{
    int line = 0;
    int column = 0;
    int length = 0;
    if (failure.compare(0, label.size() + 1, label + ":") == 0 &&
        std::sscanf(failure.c_str() + label.size() + 1, "%d:%d: %n", &line, &column, &length) ==
            2 &&
        length > 0)
    {
        Json::Value item = MessageObject("failure", failure.substr(label.size() + 1 + length));
        item["line"] = line;
        item["column"] = column;
        return item;
    }
    return MessageObject("failure", failure);
}

/// Checks one file; true when it read cleanly. Prints its lines on `out` for e_text (the notes
/// about the world's settings as one line, or each as the reader says it with `notes`), adds its
/// object to `report` for e_json.
bool CheckFile(const std::string& path, int steps, bool strict, bool notes, Output output,
               Json::Value& report, Streams& io)
{
    const std::string label = InputLabel(path);
    Json::Value result(Json::objectValue);
    result["file"] = label;
    Json::Value& messages = result["messages"] = Json::Value(Json::arrayValue);
    worldjson::NotesSummary summary;
    const worldjson::MessageHandler show = [&](const WorldJsonMessage& message)
    {
        if (output == Output::e_text && !notes && message.kind == WorldJsonMessage::e_note)
        {
            switch (summary.Take(message.text))
            {
            case worldjson::NotesSummary::e_note:
                return;
            case worldjson::NotesSummary::e_last:
                io.out << label << ": " << summary.Line() << '\n';
                return;
            case worldjson::NotesSummary::e_other:
                break;
            }
        }
        if (output == Output::e_text)
        {
            io.out << label << ": "
                   << (message.kind == WorldJsonMessage::e_warning ? "warning: " : "")
                   << message.text << '\n';
        }
        else if (output == Output::e_json)
        {
            messages.append(MessageObject(KindName(message.kind), message.text));
        }
    };
    WorldFile file(path, false, io, show);
    // Every file has every member, whether it was read or not.
    b2World* world = file.m_world.get();
    const int skipped = file.m_skipped + file.m_dropped;
    const bool clean = world != nullptr && skipped == 0 && file.m_missing == 0 &&
                       file.m_unused == 0 && (!strict || file.m_warnings == 0);
    result["read"] = world != nullptr;
    result["failure"] = Json::Value();
    if (world == nullptr)
    {
        ReportFailure(file, label, io);
        Json::Value& failure = result["failure"] = Json::Value(Json::arrayValue);
        for (const std::string& text : file.FailureLines(label))
        {
            failure.append(text);
            messages.append(FailureObject(label, text));
        }
    }
    Json::Value awake;
    if (steps > 0 && world != nullptr)
    {
        const StepSettings settings;
        for (int i = 0; i < steps; ++i)
        {
            StepOnce(*world, settings);
        }
        awake = CountAwakeBodies(*world);
    }
    result["bodies"] = world != nullptr ? world->GetBodyCount() : 0;
    result["fixtures"] = world != nullptr ? CountFixtures(*world) : 0;
    result["joints"] = world != nullptr ? world->GetJointCount() : 0;
    result["skipped"] = skipped;
    result["missing"] = file.m_missing;
    result["unused"] = file.m_unused;
    result["warnings"] = file.m_warnings;
    result["clean"] = clean;
    result["steps"] = steps > 0 && world != nullptr ? Json::Value(steps) : Json::Value();
    result["awake"] = awake;
    report["files"].append(result);
    if (output != Output::e_text)
    {
        return clean;
    }
    if (world == nullptr)
    {
        io.out << label << ": not read\n";
        return false;
    }
    io.out << label << ": " << Counted(world->GetBodyCount(), "body", "bodies") << ", "
           << Counted(CountFixtures(*world), "fixture", "fixtures") << ", "
           << Counted(world->GetJointCount(), "joint", "joints") << " read; "
           << Counted(skipped, "entry", "entries") << " skipped, "
           << Counted(file.m_missing, "member", "members") << " read as missing, "
           << Counted(file.m_unused, "member", "members") << " not used; "
           << Counted(file.m_warnings, "warning", "warnings");
    if (steps > 0)
    {
        io.out << "; " << Counted(steps, "step", "steps") << " at "
               << FormatNumber(StepSettings().hz) << " Hz, "
               << Counted(awake.asInt(), "body", "bodies") << " awake";
    }
    io.out << '\n';
    return clean;
}

} // namespace

int CheckCommand(const CommandLine& line, Streams& io)
{
    long long steps = 0;
    std::string error;
    if (!line.Int("--steps", 0, INT_MAX, 0, &steps, error))
    {
        return UsageError("check", error, io);
    }
    const bool quiet = line.Has("--quiet") || line.Has("-q");
    if (quiet && line.Has("--json"))
    {
        return UsageError("check", "--quiet and --json exclude each other", io);
    }
    const Output output = quiet                ? Output::e_quiet
                          : line.Has("--json") ? Output::e_json
                                               : Output::e_text;
    Json::Value report(Json::objectValue);
    report["files"] = Json::Value(Json::arrayValue);
    int exitCode = e_success;
    for (const std::string& path : line.m_operands)
    {
        if (!CheckFile(path, int(steps), line.Has("--strict"), line.Has("--notes"), output, report,
                       io))
        {
            exitCode = e_problem;
        }
    }
    if (output == Output::e_json)
    {
        report["version"] = k_jsonVersion;
        report["clean"] = exitCode == e_success;
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "   ";
        io.out << Json::writeString(builder, report) << '\n';
    }
    return exitCode;
}

} // namespace tool
