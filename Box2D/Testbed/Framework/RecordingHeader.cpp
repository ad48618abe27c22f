// The header lines of a recording: the shell's state when the recorded test started.

#include "RecordingFormat.h"

#include "LiveLink.h"
#include "RandomState.h"

#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <iterator>

namespace
{

/// The camera of a recording stays within this many metres of the origin, where the view's
/// projection and the pointer's world points stay finite at every zoom.
constexpr float k_maxViewCoordinate = 1.0e7f;

// Parses straight into the caller's point, so a false result can leave a changed or out-of-range
// value there. A NaN fails too, since it compares false with the limit.
bool ViewPoint(const std::string& x, const std::string& y, b2Vec2& point)
{
    return ParseFloat(x, point.x) && ParseFloat(y, point.y) &&
           std::fabs(point.x) <= k_maxViewCoordinate && std::fabs(point.y) <= k_maxViewCoordinate;
}

// The limits are inclusive and are those named for the wheel zoom.
bool ViewZoom(const std::string& token, float& zoom)
{
    return ParseFloat(token, zoom) && zoom >= k_wheelZoomMin && zoom <= k_wheelZoomMax;
}

// The leading space lets the flag follow a name or number directly, as in "switch NAME 1".
std::string Flag(bool value)
{
    return value ? " 1" : " 0";
}

// ---------------------------------------------------------------------------------------------
// The header lines, one row per kind in the order a header holds them. `write` appends the
// kind's lines for the shell as it is; `read` takes one line of the kind into the run and
// returns false when it is malformed, with `error` set, or left empty for the plain "is not a
// header line".

struct HeaderLine
{
    // The line's tokens with the kind's name first, so arguments start at t[1]. Like the text,
    // this is a reference, good only during the call that reads the line.
    const std::vector<std::string>& t;
    // Stored with a "set" line, so that a bad value found after the whole recording is read is
    // still reported at its own line.
    int number;
    const std::string& text;
};

struct HeaderKind
{
    const char* name;
    void (*write)(std::string& header);
    bool (*read)(const HeaderLine& line, RecordedRun& run, std::string& error);
};

/// The switches of the first form of the "kept" line, "kept S1 S2 S3 S4", in its order.
const char* const k_firstKeptForm[] = {"useSleep", "useWarmStarting", "useTimeOfImpact",
                                       "useSubStepping"};

/// "kept" while the registry tests' switches are in force, else "kept NAME VALUE..." for each
/// switch world files keep (the registry tests' values, kept aside).
void WriteKept(std::string& h)
{
    const KeptShellState kept = GetKeptShellState();
    h += "kept";
    for (const SettingRow& row : SettingRows())
    {
        // When the switches are not kept, no pair is added and the line is the bare word "kept",
        // which ReadKept takes as switchesKept being false.
        if (kept.switchesKept && KeptByWorldFiles(row))
        {
            h += std::string(" ") + row.name + Flag(kept.switches.*row.field != 0);
        }
    }
    h += "\n";
}

/// One switch of a "kept" line; false with `error` set when either token is wrong.
bool ReadKeptSwitch(const std::string& name, const std::string& value, KeptShellState& kept,
                    std::string& error)
{
    // The name is looked up before the value is parsed, so an unknown name is reported even when
    // its value is wrong as well.
    const SettingRow* row = FindSetting(name);
    long long a = 0;
    if (row == nullptr || !KeptByWorldFiles(row[0]))
    {
        error = "kept: \"" + name + "\" is not a switch world files keep";
        return false;
    }
    if (!ParseInt(value, 0, 1, a))
    {
        error = "kept: a switch is not 0 or 1";
        return false;
    }
    kept.switches.*row->field = a == 1 ? 1 : 0;
    return true;
}

/// "kept", "kept NAME VALUE..." or the first form, four values without names.
bool ReadKept(const HeaderLine& l, RecordedRun& run, std::string& error)
{
    // Tells the two forms apart. "kept 1 0 1 1" has four values and starts with a digit, so it is
    // the first form. "kept useSleep 1 useSubStepping 0" also has four values but starts with a
    // letter, so it is read as two pairs.
    const size_t values = l.t.size() - 1;
    const size_t firstForm = std::size(k_firstKeptForm);
    // The count is tested first, so t[1] is read only when there are four values; a bare "kept"
    // has no t[1].
    const bool named = values != firstForm || !std::isdigit(static_cast<unsigned char>(l.t[1][0]));
    if (named && values % 2 != 0)
    {
        return false;
    }
    // Named pair i sits at t[1 + 2i] and t[2 + 2i], so the second pair is t[3] and t[4]. In the
    // first form value i is t[1 + i] and its name comes from the table. A name given twice takes
    // its last value.
    for (size_t i = 0; named ? 2 * i < values : i < firstForm; ++i)
    {
        const std::string name = named ? l.t[1 + 2 * i] : k_firstKeptForm[i];
        const std::string& value = l.t[named ? 2 + 2 * i : 1 + i];
        if (!ReadKeptSwitch(name, value, run.kept, error))
        {
            return false;
        }
    }
    run.hasKept = true;
    run.kept.switchesKept = values > 0;
    return true;
}

void WriteFit(std::string& h)
{
    const KeptShellState kept = GetKeptShellState();
    h += "fit";
    // Without a fit the line is the bare word "fit", which ReadFit records as a known state with
    // nothing fitted.
    if (kept.fitted)
    {
        h += " " + FloatText(kept.fit.center.x) + " " + FloatText(kept.fit.center.y) + " " +
             FloatText(kept.fit.zoom) + " " + std::to_string(kept.fitWidth) + " " +
             std::to_string(kept.fitHeight) + Flag(kept.fitCurrent);
    }
    h += "\n";
}

bool ReadFit(const HeaderLine& l, RecordedRun& run, std::string& error)
{
    KeptShellState& kept = run.kept;
    long long a = 0;
    long long b = 0;
    if (l.t.size() == 1)
    {
        run.hasFit = true;
        kept.fitted = false;
        return true;
    }
    // The size is checked first because the later operands index up to t[5]. A width or height of
    // 0 is accepted here, unlike in the "window" line.
    if (l.t.size() != 7 || !ViewPoint(l.t[1], l.t[2], kept.fit.center) ||
        !ViewZoom(l.t[3], kept.fit.zoom) || !ParseInt(l.t[4], 0, 16384, a) ||
        !ParseInt(l.t[5], 0, 16384, b))
    {
        return false;
    }
    // Stored before the next parse, which reuses a for the flag.
    kept.fitWidth = int(a);
    kept.fitHeight = int(b);
    if (!ParseInt(l.t[6], 0, 1, a))
    {
        error = "fit: the last value is not 0 or 1";
        return false;
    }
    kept.fitCurrent = a == 1;
    // Set once the six values have parsed, so a malformed line never marks a fit as present.
    kept.fitted = true;
    run.hasFit = true;
    return true;
}

bool ReadRandom(const HeaderLine& l, RecordedRun& run, std::string& error)
{
    if (l.t.size() != 1 + k_randomWords)
    {
        return false;
    }
    // A second "random" line replaces the words of the first instead of adding to them.
    run.random.clear();
    for (size_t i = 1; i < l.t.size(); ++i)
    {
        uint64_t word = 0;
        if (!ParseHex(l.t[i], 8, word))
        {
            error = "random: word " + std::to_string(i) + " is not 8 hexadecimal digits";
            return false;
        }
        // Eight hexadecimal digits hold 32 bits, so the narrowing loses nothing.
        run.random.push_back(uint32_t(word));
    }
    // The first word says which generator and where in it: type 3, position < 31.
    if (run.random[0] % 5 != 3 || run.random[0] / 5 >= k_randomWords - 1)
    {
        // For example, 153 (00000099) is type 3 at position 30 and passes, while 158 is position
        // 31 and fails.
        error = "random: the first word is not a position of the generator";
        return false;
    }
    return true;
}

// HeaderText writes in this order, and it matters for reading: "test" looks its name up among the
// rows read so far, so the row and live lines must precede it.
const HeaderKind k_headerKinds[] = {
    {"row",
     [](std::string& h)
     {
         // Starts after the registry's own rows, so just the rows added behind them are written,
         // live ones included, in list order.
         for (int row = RegistryRowCount(); row < g_testCount; ++row)
         {
             h += std::string(IsLiveRow(row) ? "live " : "row ") + WorldFilePath(row) + "\n";
         }
     },
     [](const HeaderLine& l, RecordedRun& run, std::string&)
     {
         if (l.t.size() < 2)
         {
             return false;
         }
         run.rows.push_back(RestAfter(l.text, 1));
         return true;
     }},
    {"live", [](std::string&) {}, // written in its place among the rows
     [](const HeaderLine& l, RecordedRun& run, std::string&)
     {
         if (l.t.size() < 2)
         {
             return false;
         }
         // Taken before the push, the size is the index the new row gets: with two rows read, 2 is
         // inserted and the path becomes rows[2].
         run.liveRows.insert(run.rows.size());
         run.rows.push_back(RestAfter(l.text, 1));
         return true;
     }},
    {"test", [](std::string& h) { h += "test " + RowName(g_testIndex) + "\n"; },
     [](const HeaderLine& l, RecordedRun& run, std::string&)
     {
         // A negative result means no such row; the run then keeps its earlier test and the line
         // is refused.
         const int row = NamedRow(RestAfter(l.text, 1), run.rows);
         run.test = row >= 0 ? row : run.test;
         return row >= 0;
     }},
    {"window",
     [](std::string& h) {
         h += "window " + std::to_string(g_windowWidth) + " " + std::to_string(g_windowHeight) +
              "\n";
     },
     [](const HeaderLine& l, RecordedRun& run, std::string&)
     {
         long long a = 0;
         long long b = 0;
         // Both sizes must parse before either is stored, so a bad height does not leave a new
         // width behind.
         const bool valid =
             l.t.size() == 3 && ParseInt(l.t[1], 1, 16384, a) && ParseInt(l.t[2], 1, 16384, b);
         run.width = valid ? int(a) : run.width;
         run.height = valid ? int(b) : run.height;
         return valid;
     }},
    {"camera",
     [](std::string& h)
     {
         h += "camera " + FloatText(g_settings.viewCenter.x) + " " +
              FloatText(g_settings.viewCenter.y) + " " + FloatText(g_viewZoom) + "\n";
     },
     [](const HeaderLine& l, RecordedRun& run, std::string&) {
         return l.t.size() == 4 && ViewPoint(l.t[1], l.t[2], run.camera) &&
                ViewZoom(l.t[3], run.zoom);
     }},
    {"pan",
     [](std::string& h)
     {
         h += std::string("pan ") + (g_panning ? "1 " : "0 ") + FloatText(g_panLastWorld.x) + " " +
              FloatText(g_panLastWorld.y) + "\n";
     },
     [](const HeaderLine& l, RecordedRun& run, std::string&)
     {
         long long a = 0;
         const bool valid =
             l.t.size() == 4 && ParseInt(l.t[1], 0, 1, a) && ViewPoint(l.t[2], l.t[3], run.panLast);
         run.panning = valid ? a == 1 : run.panning;
         return valid;
     }},
    {"random",
     [](std::string& h)
     {
         h += "random";
         for (const uint32_t word : SaveRandomState())
         {
             char text[16];
             // Padded with zeros to eight digits, the exact width ReadRandom asks for. Space,
             // digits and terminator take 10 of the 16 bytes.
             std::snprintf(text, sizeof text, " %08" PRIx32, word);
             h += text;
         }
         h += "\n";
     },
     ReadRandom},
    {"set",
     [](std::string& h)
     {
         for (const SettingRow& row : SettingRows())
         {
             if (row.recorded)
             {
                 h += SettingLine(row, RecordedValue(row)) + "\n";
             }
         }
     },
     [](const HeaderLine& l, RecordedRun& run, std::string& error)
     {
         if (l.t.size() < 3)
         {
             return false;
         }
         const SettingRow* variable = RecordedSetting(l.t[1]);
         if (variable == nullptr)
         {
             error = "set: unknown variable \"" + l.t[1] + "\"";
             return false;
         }
         // Only the name is checked here. The value waits for RecordingReader::CheckValues, which
         // runs when every row line is known.
         run.sets.push_back({variable, RestAfter(l.text, 2), l.number});
         return true;
     }},
    {"switch",
     [](std::string& h)
     {
         for (const TestSwitch* s = g_testSwitches; s->name != nullptr; ++s)
         {
             h += std::string("switch ") + s->name + Flag(*s->value) + "\n";
         }
     },
     [](const HeaderLine& l, RecordedRun& run, std::string& error)
     {
         long long a = 0;
         if (l.t.size() != 3 || !ParseInt(l.t[2], 0, 1, a))
         {
             return false;
         }
         const TestSwitch* found = nullptr;
         for (const TestSwitch* s = g_testSwitches; s->name != nullptr; ++s)
         {
             // Compares by content, since the left side is a std::string. The loop runs on to the
             // entry with a null name that ends the table.
             found = l.t[1] == s->name ? s : found;
         }
         if (found == nullptr)
         {
             error = "switch: unknown switch \"" + l.t[1] + "\"";
             return false;
         }
         // Remembers the switch and its value in the run; the switch itself is not changed while
         // reading.
         run.switches.emplace_back(found, a == 1);
         return true;
     }},
    {"kept", WriteKept, ReadKept},
    {"fit", WriteFit, ReadFit},
};

} // namespace

// Reads the shell's state at the moment of the call. Every line ends with a line break, because
// the journal's events are appended directly behind this text.
std::string HeaderText()
{
    std::string h = std::string(k_recordingMagic) + "\n";
    h += "# A recorded run of the testbed: the README describes the format (\"Recorded runs\").\n";
    for (const HeaderKind& kind : k_headerKinds)
    {
        kind.write(h);
    }
    return h;
}

// Needs at least one token; the recording's reader skips blank lines before calling. An unknown
// kind returns false with the error untouched, which the caller turns into "is not a header line".
bool ReadHeaderLine(const std::vector<std::string>& tokens, int number, const std::string& text,
                    RecordedRun& run, std::string& error)
{
    const HeaderKind* kind = FindKind(k_headerKinds, tokens[0]);
    return kind != nullptr && kind->read(HeaderLine{tokens, number, text}, run, error);
}
