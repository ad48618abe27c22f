// Reading and writing world files for the commands, and the text forms of their values.

#ifndef WORLDJSON_TOOL_WORLD_FILE_H
#define WORLDJSON_TOOL_WORLD_FILE_H

#include "Tool.h"

#include "WorldJsonSerializer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tool
{

/// The name that stands for the standard input or output.
constexpr const char* k_standardStream = "-";

/// The file name to show in messages: "<stdin>" for "-".
std::string InputLabel(const std::string& path);

/// A world read from one file, with its serializer (which holds the names and the document
/// order of what it read) and counts of what the reader said about it.
class WorldFile
{
public:
    /// Reads `path` ("-": `io.in`). Each message of the reader but failures goes to
    /// `onMessage`; failures are kept for Failure. The serializer writes floats as
    /// numbers when `numericFloats` is set, as hex strings otherwise.
    WorldFile(const std::string& path, bool numericFloats, Streams& io,
              const worldjson::MessageHandler& onMessage);

    WorldFile(const WorldFile&) = delete;
    WorldFile& operator=(const WorldFile&) = delete;

    bool IsRead() const { return m_world != nullptr; }
    /// Why the last read or write failed, as the lines to show on the standard error (none
    /// when nothing failed): a parse error as "LABEL:LINE:COLUMN: message", one line per
    /// problem the parser names; any other failure as one "worldjson: ..." line that names
    /// `label` (the file) and ends with the system's reason where the call failed on one.
    std::vector<std::string> FailureLines(const std::string& label) const;
    /// Forgets the failures said so far (before a new call).
    void ClearFailures();

    WorldJsonSerializer m_serializer;
    std::unique_ptr<b2World> m_world; ///< null when the file could not be read
    int m_skipped = 0;                ///< entries the reader skipped
    int m_missing = 0;                ///< members the reader read as missing
    int m_dropped = 0;  ///< entries the reader passed over (as the format's reader always has)
    int m_unused = 0;   ///< members and text the reader did not use
    int m_warnings = 0; ///< traps of the format the document falls into
    /// Keeps one failure message of the library.
    void KeepFailure(const std::string& text);
    /// From now on the serializer's messages are dropped but its failures, which are kept.
    void KeepOnlyFailures();

    std::vector<std::string> m_failureLines; ///< the failure messages of the last call
    int m_failureErrno = 0; ///< errno when the first of them was said (the system's reason)
};

/// Shows the failure of `file` on `io.err` (FailureLines).
void ReportFailure(const WorldFile& file, const std::string& label, Streams& io);

/// Reads `path` for a command that reports only problems: skipped and dropped entries, missing
/// and unused members go to `io.err` as warnings ("worldjson: FILE: ..."), notes and the
/// format's traps nowhere (check shows them).
std::unique_ptr<WorldFile> ReadQuietly(const std::string& path, bool numericFloats, Streams& io);

/// Writes the world of `file` to `path` ("-": `io.out`) in the float mode of its serializer,
/// with the library's file text (WorldToFile, which replaces a file atomically), its bodies,
/// fixtures and joints in the order they were read (gear joints after the others), or as
/// plain JSON without the comment after each body's "type" when `plain`; "-" gets the same
/// text from the same writer. Each entry the writer leaves out is named on `io.err`. False,
/// with the reason on `io.err`, when it was not written or left anything out.
bool WriteWorld(WorldFile& file, const std::string& path, bool plain, Streams& io);

/// "Could not write the standard output: REASON", with the reason where `io` knows it.
std::string StandardOutputFailure(const Streams& io);

/// The writer's document of the world of `file`, with its bodies, each body's fixtures and its
/// joints in the order the reader took them from the file, and "bodyA", "bodyB", "joint1" and
/// "joint2" renumbered to match. Every body and joint keeps its place in the file, null where
/// the reader skipped it; a fixture's place counts only the fixtures read.
Json::Value DocumentInFileOrder(WorldFile& file);

/// The shortest decimal text that reads back as `value` ("0.2", "-10", "1e-07", "nan", "inf").
std::string FormatFloat(float value);
/// The same for a double (the shortest text that reads back as the double).
std::string FormatNumber(double value);
/// "1 body", "3 bodies".
std::string Counted(long long count, const char* one, const char* many);
/// `text` as a JSON string literal, quotes and escapes included.
std::string Quoted(const std::string& text);

} // namespace tool

#endif
