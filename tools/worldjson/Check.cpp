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

// Loads each operand as a WorldFile, gathers what its reader reported, and shows the outcome as
// text, as one JSON object or through the exit status alone. CheckCommand settles the options once
// and calls CheckFile per operand in command-line order. CheckFile prints text as it goes but only
// adds JSON to the shared report, which CheckCommand prints after the last file. One false from
// CheckFile makes the whole command end with e_problem, yet the remaining files are still checked.
const char k_help[] =
    R"help(Usage: worldjson check [--steps N] [--strict] [--quiet | --json] FILE...

Reads each world file ("-" is the standard input), prints every message of the reader
prefixed with the file's name, then one summary line per file:
  FILE: 3 bodies, 4 fixtures, 1 joint read; 0 entries skipped, 0 members read as
  missing, 0 members not used; 0 warnings
(on one line). Entries skipped are those the reader did not build and those it passes
over as the format's reader always has (a joint whose body index is out of range or
whose type is unknown, a fixture without a shape); members not used are misspelt or
misplaced members, fractions of integers, filter bits beyond 16 and text after the
document. Warnings ("FILE: warning: ...") are traps of the format, read as it says but
perhaps not as meant: a dynamic body without mass data, world flags left out.
A file that cannot be read gets "FILE: not read" and its reason on the standard error.

Options:
  --steps N  also steps each world N times at 60 Hz (8 velocity and 3 position
             iterations) and adds the steps and the bodies awake to the summary
  --strict   warnings count as problems
  --quiet    prints nothing on the standard output: the exit status says it all
             (files that cannot be read are still named on the standard error)
  --json     prints one JSON object instead: {"clean": ..., "files": [...]}, each file
             with "file", "read", "failure", its counts, "messages" (each with "kind"
             and "text") and, with --steps, "steps" and "awake"
  --help     shows this help

Exit status:
  0  every file read cleanly: nothing skipped, read as missing or not used (notes about
     the world's settings are only notes, and warnings too unless --strict)
  1  something was skipped, read as missing or not used, a warning with --strict, or a
     file could not be read
  2  a bad command line
)help";

// At least one operand, with no upper bound; the flag beside an option says whether it takes a
// value. "-q" is an entry of its own, which is why CheckCommand asks for both spellings.
const CommandDef k_command = {
    "check",
    k_help,
    {{"--steps", true}, {"--quiet", false}, {"-q", false}, {"--strict", false}, {"--json", false}},
    1,
    SIZE_MAX};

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

/// Checks one file; true when it read cleanly. Prints its lines on `out` for e_text, adds its
/// object to `report` for e_json.
bool CheckFile(const std::string& path, int steps, bool strict, Output output, Json::Value& report,
               Streams& io)
{
    const std::string label = InputLabel(path);
    Json::Value result(Json::objectValue);
    result["file"] = label;
    // A reference into `result`: the handler below appends straight to it, so `result` may be
    // copied into the report only after the file was read.
    Json::Value& messages = result["messages"] = Json::Value(Json::arrayValue);
    // Only shows messages; the verdict and the counts come from the file's own counters, so
    // e_quiet can ignore every message here without changing the result. It captures locals by
    // reference and must not outlive this call.
    const WorldJsonMessageHandler show = [&](const WorldJsonMessage& message)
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
        // Outside the test of `output`, so an unreadable file is reported in e_quiet and e_json
        // too.
        ReportFailure(file, label, io);
        if (output == Output::e_text)
        {
            io.out << label << ": not read\n";
        }
        // An array of lines for a file that was not read, null for one that was. The early return
        // below leaves such a file's object without counts and without "clean".
        Json::Value& failure = result["failure"] = Json::Value(Json::arrayValue);
        for (const std::string& line : file.FailureLines(label))
        {
            failure.append(line);
        }
        report["files"].append(result);
        return false;
    }
    b2World& world = *file.m_world;
    // Two counters share one figure: 2 skipped and 1 dropped give "3 entries skipped", while the
    // messages in --json keep the two kinds apart.
    const int skipped = file.m_skipped + file.m_dropped;
    // Settled before any stepping, so the simulation cannot change the verdict. With one warning
    // and every other count 0, this is true without `strict` and false with it.
    const bool clean = skipped == 0 && file.m_missing == 0 && file.m_unused == 0 &&
                       (!strict || file.m_warnings == 0);
    // The -1 is never shown: both places that output `awake` are guarded by the same `steps > 0`.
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
    // Appends a copy, so every member must be set by now; one added to `result` later would not
    // reach the report.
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
        // Takes the rate from fresh default settings, which matches the stepping above only as
        // long as `settings` there keeps its defaults too.
        io.out << "; " << Counted(steps, "step", "steps") << " at "
               << FormatNumber(StepSettings().hz) << " Hz, " << Counted(awake, "body", "bodies")
               << " awake";
    }
    io.out << '\n';
    return clean;
}

} // namespace

int CheckCommand(const Arguments& args, Streams& io)
{
    CommandLine line;
    // A value means the command is already over and is its exit status; otherwise `line` holds the
    // parsed options and operands.
    if (const std::optional<int> done = ParseCommand(k_command, args, io, line))
    {
        return *done;
    }
    long long steps = 0;
    std::string error;
    // The INT_MAX limit is what keeps the later int(steps) from losing digits. Without the option
    // `steps` is 0, and CheckFile then neither steps the world nor mentions steps.
    if (!line.Int("--steps", 0, INT_MAX, 0, &steps, error))
    {
        return UsageError(k_command.name, error, io);
    }
    const bool quiet = line.Has("--quiet") || line.Has("-q");
    if (quiet && line.Has("--json"))
    {
        return UsageError(k_command.name, "--quiet and --json exclude each other", io);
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
            // Never set back: if only the second of three files has a problem, the third one's
            // true leaves this as it is.
            exitCode = e_problem;
        }
    }
    if (output == Output::e_json)
    {
        // Derived from the exit status, so the report's overall "clean" and the status cannot
        // disagree, --strict included.
        report["clean"] = exitCode == e_success;
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "   ";
        io.out << Json::writeString(builder, report) << '\n';
    }
    return exitCode;
}

} // namespace tool
