// worldjson check: reads world files and says what the reader said about them.

#include "Options.h"
#include "Simulation.h"
#include "WorldFile.h"

#include <climits>
#include <cstdint>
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

/// Checks one file; true when it read cleanly. Prints its lines on `out` for e_text, adds its
/// object to `report` for e_json.
bool CheckFile(const std::string& path, int steps, bool strict, Output output, Json::Value& report,
               Streams& io)
{
    const std::string label = InputLabel(path);
    Json::Value result(Json::objectValue);
    result["file"] = label;
    Json::Value& messages = result["messages"] = Json::Value(Json::arrayValue);
    const worldjson::MessageHandler show = [&](const WorldJsonMessage& message)
    {
        if (output == Output::e_text)
        {
            io.out << label << ": "
                   << (message.kind == WorldJsonMessage::e_warning ? "warning: " : "")
                   << message.text << '\n';
        }
        else if (output == Output::e_json)
        {
            Json::Value item(Json::objectValue);
            item["kind"] = KindName(message.kind);
            item["text"] = message.text;
            messages.append(item);
        }
    };
    WorldFile file(path, false, io, show);
    result["read"] = file.IsRead();
    if (!file.IsRead())
    {
        ReportFailure(file, label, io);
        if (output == Output::e_text)
        {
            io.out << label << ": not read\n";
        }
        Json::Value& failure = result["failure"] = Json::Value(Json::arrayValue);
        for (const std::string& line : file.FailureLines(label))
        {
            failure.append(line);
        }
        report["files"].append(result);
        return false;
    }
    b2World& world = *file.m_world;
    const int skipped = file.m_skipped + file.m_dropped;
    const bool clean = skipped == 0 && file.m_missing == 0 && file.m_unused == 0 &&
                       (!strict || file.m_warnings == 0);
    int awake = -1;
    if (steps > 0)
    {
        const StepSettings settings;
        for (int i = 0; i < steps; ++i)
        {
            StepOnce(world, settings);
        }
        awake = CountAwakeBodies(world);
    }
    result["failure"] = Json::Value();
    result["bodies"] = world.GetBodyCount();
    result["fixtures"] = CountFixtures(world);
    result["joints"] = world.GetJointCount();
    result["skipped"] = skipped;
    result["missing"] = file.m_missing;
    result["unused"] = file.m_unused;
    result["warnings"] = file.m_warnings;
    result["clean"] = clean;
    if (steps > 0)
    {
        result["steps"] = steps;
        result["awake"] = awake;
    }
    report["files"].append(result);
    if (output != Output::e_text)
    {
        return clean;
    }
    io.out << label << ": " << Counted(world.GetBodyCount(), "body", "bodies") << ", "
           << Counted(CountFixtures(world), "fixture", "fixtures") << ", "
           << Counted(world.GetJointCount(), "joint", "joints") << " read; "
           << Counted(skipped, "entry", "entries") << " skipped, "
           << Counted(file.m_missing, "member", "members") << " read as missing, "
           << Counted(file.m_unused, "member", "members") << " not used; "
           << Counted(file.m_warnings, "warning", "warnings");
    if (steps > 0)
    {
        io.out << "; " << Counted(steps, "step", "steps") << " at "
               << FormatNumber(StepSettings().hz) << " Hz, " << Counted(awake, "body", "bodies")
               << " awake";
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
        if (!CheckFile(path, int(steps), line.Has("--strict"), output, report, io))
        {
            exitCode = e_problem;
        }
    }
    if (output == Output::e_json)
    {
        report["clean"] = exitCode == e_success;
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "   ";
        io.out << Json::writeString(builder, report) << '\n';
    }
    return exitCode;
}

} // namespace tool
