// The recording's file format: its header lines (the shell's state when the recorded test
// started), its event lines (one per handled input, panel action, file read, save and digest,
// each after its frame number) and its end line. Each line kind is one row of a table in
// RecordingFormat.cpp that writes and reads it; the journal writes these lines, the replay
// plays what ReadRecording made of them.

#ifndef RECORDING_FORMAT_H
#define RECORDING_FORMAT_H

#include "Recording.h"
#include "SettingsTable.h"
#include "Shell.h"

#include <deque>
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

/// "%.9g": a float's text that reads back to the same float.
std::string FloatText(double value);
/// Parses a whole token as an integer in [min, max].
bool ParseInt(const std::string& token, long long min, long long max, long long& value);
/// Parses a whole token as a finite float (decimal or C99 hex).
bool ParseFloat(const std::string& token, float& value);
/// Parses a whole token of exactly `digits` hexadecimal digits.
bool ParseHex(const std::string& token, int digits, uint64_t& value);
/// The blank-separated tokens of a line.
std::vector<std::string> Tokens(const std::string& line);
/// "N HASH h1 ... hN", as digest and end lines hold it.
std::string DigestText(const WorldDigest& digest);
/// Reads DigestText's form from tokens[first...], which it must fill.
bool ParseDigest(const std::vector<std::string>& tokens, size_t first, WorldDigest& digest);

/// The row of a table of line kinds whose `name` is `name`, or null.
template <typename Kind, size_t N>
const Kind* FindKind(const Kind (&kinds)[N], const std::string& name)
{
    for (const Kind& kind : kinds)
    {
        if (name == kind.name)
        {
            return &kind;
        }
    }
    return nullptr;
}

/// How a recording names row `row` of the test list as it is: "\"NAME\"" for a registered
/// test, "file PATH" for a world file, "file:N PATH" for the N-th row (N >= 2) of the same PATH;
/// a number outside the list as the number.
std::string RowName(int row);
/// The row that `text` names in a list of the registry's rows and then world files of `paths`:
/// a name as RowName gives it, or (the first form) the row's number. -1 when it names none.
int NamedRow(const std::string& text, const std::vector<std::string>& paths);
/// The world-file paths of the test list as it is, in its order.
std::vector<std::string> ListedPaths();

/// A setting's value as a recording writes it: a row by its name, others as SettingText.
std::string RecordedValue(const SettingRow& row);
/// Whether a recording may give the setting `value` in a list of the registry's rows and then
/// world files of `paths`.
bool ValidRecordedValue(const SettingRow& row, const std::string& value,
                        const std::vector<std::string>& paths);
/// Sets a setting from a value ValidRecordedValue accepts; false when it names a row the list
/// does not hold now.
bool ApplyRecordedValue(const SettingRow& row, const std::string& value);

/// The setting `name` when recordings keep it, else null.
const SettingRow* RecordedSetting(const std::string& name);
/// The "set NAME VALUE" line of a setting.
std::string SettingLine(const SettingRow& row, const std::string& value);

/// The events a replay hands to the shell, in the frame's input phase or its panel phase.
enum class EventKind
{
    e_key,
    e_keyup,
    e_special,
    e_button,
    e_motion,
    e_wheel,
    e_resize,
    e_row,
    e_panel,
    e_set,
    e_inspect,
    e_live,
};
/// Panel events come after the frame's input events (the panel draws after the step).
bool IsPanelEvent(EventKind kind);

struct RecordedEvent
{
    int line = 0;
    int frame = 0;
    EventKind kind = EventKind::e_key;
    std::vector<std::string> tokens; ///< after the frame number: the kind, then its arguments
    std::string rest;                ///< the text after the kind ("panel NAME", ...)
};

/// One read of a world file: its text, or the error line it failed with.
struct RecordedRead
{
    int line = 0;
    int frame = 0;
    bool reload = false;
    std::string path;
    std::string text;
    std::string error;
};

/// A change a live row took from its program, a "received" entry (or, "shown", the timeline's
/// frame on screen before a save), its lines as the file holds them (LiveFrames.h reads them).
struct RecordedLive
{
    int line = 0;
    int frame = 0;
    std::string label;
    std::string lines;
    bool shown = false; ///< a "shown" entry: the timeline's frame a save took
};

/// A recording as ReadRecording reads it. Lines a hand-written recording leaves out keep the
/// values the program starts with.
struct RecordedRun
{
    std::string path;
    std::vector<std::string> rows; ///< world-file rows of the list, after the registry's
    std::set<size_t> liveRows;     ///< which of `rows` are live rows ("live" lines)
    int test = 0;
    int width = 1280;
    int height = 720;
    b2Vec2 camera = k_homeViewCenter;
    float zoom = k_startViewZoom;
    bool panning = false;
    b2Vec2 panLast = b2Vec2(0.0f, 0.0f);
    std::vector<uint32_t> random; ///< empty: the generator goes on as it is
    struct Set
    {
        const SettingRow* row;
        std::string value;
        int line;
    };
    std::vector<Set> sets;
    std::vector<std::pair<const TestSwitch*, bool>> switches;
    bool hasKept = false; ///< the "kept" line was given
    bool hasFit = false;  ///< the "fit" line was given
    KeptShellState kept;

    std::vector<RecordedEvent> events;
    std::deque<RecordedRead> reads;
    std::deque<std::string> saves;
    std::deque<RecordedLive> received;
    std::map<int, std::pair<int, WorldDigest>> digests; ///< frame -> (line, digest)
    int leadIn = 0; ///< the frame the recording began on (its "record" line)
    int endFrame = 0;
    int endLine = 0;
    bool hasEndDigest = false;
    WorldDigest endDigest;
};

/// The header of a recording of the shell as it is now.
std::string HeaderText();
/// Takes the header line `text` (line `number`, split into `tokens`) into `run`. A malformed
/// one returns false with `error` set, or left empty when the line is no header line at all.
bool ReadHeaderLine(const std::vector<std::string>& tokens, int number, const std::string& text,
                    RecordedRun& run, std::string& error);
/// The limits of a recording, which a replay refuses beyond: the bytes of one line, the events
/// (input, panel and edit lines) of the whole run, and its frames (a day at 60 Hz).
constexpr size_t k_maxRecordingLineBytes = size_t(64) << 20;
constexpr size_t k_maxRecordingEvents = 1000000;
constexpr int k_maxRecordingFrames = 60 * 60 * 60 * 24;

/// Reads the recording `run.path` from `in`, a line at a time. A malformed one (or one beyond
/// the limits above, or one that memory does not hold) returns false with one line in `error`:
/// "PATH:LINE: what is wrong".
bool ReadRecording(std::istream& in, RecordedRun& run, std::string& error);

#endif
