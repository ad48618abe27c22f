/*
 * Turns live frames of a world into lines of text and back, leaving out text lines that repeat the
 * previous world under the same label. A "|" line starts a line of text, "+" continues it, "= N"
 * repeats N old lines and "~" carries body states as hexadecimal float bits. Encode and Decode
 * each remember the last whole text per label, so the two sides must handle the same frames in the
 * same order for "=" to mean the same lines. Text comes before states in a frame, and Decode
 * refuses the reverse.
 */
#include "LiveFrames.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{

// The digits are indexed by a four-bit value, so their order matters.
const char k_hexDigits[] = "0123456789abcdef";
// The bit just above the six value bits (1 to 32), so one two-digit number holds both the values
// given and the awake flag.
constexpr unsigned k_awakeBit = 64;

/// The six values of a state, in the order of LiveBodyChange's bits.
std::array<float*, 6> Values(worldjson::LinkBodyState& s)
{
    // The pointers lead into `s`, which must outlive their use. Encoding, decoding and comparing
    // all go by this order, so changing it changes the format.
    return {&s.x, &s.y, &s.angle, &s.vx, &s.vy, &s.spin};
}

uint32_t BitsOf(float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Writes the highest digit first with leading zeros, so the width is fixed: 0x41 in 2 digits
// shifts by 4, then 0, and gives "41". Bits above `digits` digits are dropped.
void AppendHex(std::string& out, uint32_t value, int digits)
{
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
    {
        out += k_hexDigits[(value >> shift) & 0xFu];
    }
}

/// The start of each line of `text` (lines end at '\n'; the text after the last one is a line
/// too, maybe empty), and one past the end of the text as a last entry.
std::vector<std::size_t> LineStarts(const std::string& text)
{
    std::vector<std::size_t> starts{0};
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
    {
        starts.push_back(at + 1);
    }
    starts.push_back(text.size() + 1);
    return starts;
}

/// Line `i` of a text whose LineStarts are `starts`, without its '\n'.
std::pair<std::size_t, std::size_t> LineAt(const std::vector<std::size_t>& starts, std::size_t i)
{
    return {starts[i], starts[i + 1] - 1 - starts[i]};
}

/// A whole token of decimal digits in [0, max].
bool ParseCount(const std::string& token, std::size_t max, std::size_t& value)
{
    // Twelve digits fit easily in 64 bits, so strtoull cannot overflow; the digit test also shuts
    // out the signs and spaces it would accept.
    if (token.empty() || token.size() > 12 || token.find_first_not_of("0123456789") != token.npos)
    {
        return false;
    }
    value = std::size_t(std::strtoull(token.c_str(), nullptr, 10));
    return value <= max;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f')
    {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F')
    {
        return c - 'A' + 10;
    }
    return -1;
}

// Splits at spaces, starting from position 1 to pass over the line's kind character. Runs of
// spaces count as one, and a line of just the kind character gives no words.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::size_t at = line.find_first_not_of(' ', 1);
    while (at != std::string::npos)
    {
        const std::size_t end = line.find(' ', at);
        words.push_back(line.substr(at, end == std::string::npos ? end : end - at));
        at = end == std::string::npos ? end : line.find_first_not_of(' ', end);
    }
    return words;
}

/// Reads `digits` hexadecimal digits of `word` from `at`; false when one is not.
bool ParseHexAt(const std::string& word, std::size_t at, int digits, uint32_t& value)
{
    value = 0;
    for (int i = 0; i < digits; ++i)
    {
        // There is no length check here; callers first make sure that the word reaches `at` +
        // `digits`.
        const int digit = HexValue(word[at + std::size_t(i)]);
        if (digit < 0)
        {
            return false;
        }
        value = value * 16 + uint32_t(digit);
    }
    return true;
}

/// Reads one body's change, "BB" and its values, into `change` (its index set already).
bool ParseChange(const std::string& word, LiveBodyChange& change)
{
    uint32_t bits = 0;
    // An awake body that gives only x = 1 is "413f800000": 41 is 64 + 1, then the eight digits of
    // the float.
    if (word.size() < 2 || !ParseHexAt(word, 0, 2, bits) || bits > (k_awakeBit | 63u))
    {
        return false;
    }
    change.given = bits & LiveBodyChange::e_all;
    change.state.awake = (bits & k_awakeBit) != 0;
    std::size_t at = 2;
    const std::array<float*, 6> values = Values(change.state);
    for (unsigned k = 0; k < 6; ++k)
    {
        if ((change.given & (1u << k)) == 0)
        {
            continue;
        }
        uint32_t value = 0;
        if (word.size() < at + 8 || !ParseHexAt(word, at, 8, value))
        {
            return false;
        }
        std::memcpy(values[k], &value, sizeof value);
        at += 8;
    }
    // Digits left over after the last value given make the word invalid.
    return at == word.size();
}

} // namespace

// Compares bit patterns through Between, plus the awake flag; index 0 is only a placeholder here.
bool SameBodyState(const worldjson::LinkBodyState& a, const worldjson::LinkBodyState& b)
{
    return LiveBodyChange::Between(0, a, b).None(a);
}

LiveBodyChange LiveBodyChange::Between(std::size_t index, const worldjson::LinkBodyState& from,
                                       const worldjson::LinkBodyState& to)
{
    LiveBodyChange change;
    change.index = index;
    change.state = to;
    // Values needs a state it may write to, hence the copy of the const argument.
    worldjson::LinkBodyState a = from;
    const std::array<float*, 6> old = Values(a);
    const std::array<float*, 6> now = Values(change.state);
    for (unsigned k = 0; k < 6; ++k)
    {
        change.given |= BitsOf(*old[k]) != BitsOf(*now[k]) ? 1u << k : 0u;
    }
    return change;
}

bool LiveBodyChange::None(const worldjson::LinkBodyState& from) const
{
    return given == 0 && state.awake == from.awake;
}

// Takes the given values from the change and the rest from `from`. The awake flag has no "given"
// bit and is always taken, as each encoded state carries it.
worldjson::LinkBodyState LiveBodyChange::Applied(const worldjson::LinkBodyState& from) const
{
    worldjson::LinkBodyState result = from;
    worldjson::LinkBodyState values = state;
    const std::array<float*, 6> to = Values(result);
    const std::array<float*, 6> given = Values(values);
    for (unsigned k = 0; k < 6; ++k)
    {
        // The local `given` hides the member of that name, so the mask needs `this->`.
        if ((this->given & (1u << k)) != 0)
        {
            *to[k] = *given[k];
        }
    }
    result.awake = state.awake;
    return result;
}

bool IsLiveFrameLine(const std::string& line)
{
    // The empty test is needed because strchr also finds the terminating NUL, which is what
    // line[0] is for an empty string.
    return !line.empty() && std::strchr("|+=~", line[0]) != nullptr;
}

// Each line is led by its '\n', so output that is not empty begins with one; Decode refuses an
// empty line, so it must be given the text without that first break.
std::string LiveFrameCoder::Encode(const std::string& label, const LiveFrame& frame)
{
    std::string out;
    if (frame.whole)
    {
        const auto previous = m_texts.find(label);
        const std::vector<std::size_t> old =
            previous != m_texts.end() ? LineStarts(previous->second) : std::vector<std::size_t>();
        const std::size_t oldLines = old.empty() ? 0 : old.size() - 1;
        const std::vector<std::size_t> lines = LineStarts(frame.text);
        std::size_t same = 0;
        const auto flush = [&]
        {
            if (same > 0)
            {
                out += "\n= " + std::to_string(same);
                same = 0;
            }
        };
        // Lines are compared with the old line of the same number, not searched for. A changed
        // line costs just itself, but one inserted at the top shifts the rest, which then match
        // only by chance.
        for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        {
            const auto [start, length] = LineAt(lines, i);
            if (i < oldLines)
            {
                const auto [oldStart, oldLength] = LineAt(old, i);
                if (oldLength == length &&
                    previous->second.compare(oldStart, oldLength, frame.text, start, length) == 0)
                {
                    ++same;
                    continue;
                }
            }
            flush();
            // The at == 0 case lets an empty line still go out as a bare "| "; without it the line
            // would vanish and the later ones would move up.
            for (std::size_t at = 0; at == 0 || at < length; at += k_liveTextChunk)
            {
                out += at == 0 ? "\n| " : "\n+ ";
                out.append(frame.text, start + at, std::min(k_liveTextChunk, length - at));
            }
        }
        flush();
        // Stored only after the loop, which still compares against the old text.
        m_texts[label] = frame.text;
    }
    std::size_t onLine = 0;
    for (std::size_t i = 0; i < frame.states.size(); ++i)
    {
        const LiveBodyChange& change = frame.states[i];
        // Only the first index is written on a line, so a gap starts a new one: bodies 3, 4 and 7
        // become "~ 3 S S" and "~ 7 S".
        if (i == 0 || change.index != frame.states[i - 1].index + 1 ||
            onLine == k_liveStatesPerLine)
        {
            out += "\n~ " + std::to_string(change.index);
            onLine = 0;
        }
        out += ' ';
        AppendHex(out, change.given | (change.state.awake ? k_awakeBit : 0u), 2);
        worldjson::LinkBodyState values = change.state;
        const std::array<float*, 6> given = Values(values);
        for (unsigned k = 0; k < 6; ++k)
        {
            if ((change.given & (1u << k)) != 0)
            {
                AppendHex(out, BitsOf(*given[k]), 8);
            }
        }
        ++onLine;
    }
    return out;
}

// Reads what Encode writes. On failure `error` says why, `badLine` is the zero-based number of the
// line at fault, `frame` may be partly filled, and the remembered text is unchanged.
bool LiveFrameCoder::Decode(const std::string& label, const std::string& lines, LiveFrame& frame,
                            std::string& error, std::size_t& badLine)
{
    frame = LiveFrame();
    const auto previous = m_texts.find(label);
    const std::vector<std::size_t> old =
        previous != m_texts.end() ? LineStarts(previous->second) : std::vector<std::size_t>();
    const std::size_t oldLines = old.empty() ? 0 : old.size() - 1;
    std::size_t textLines = 0; // lines of the new text so far, which "=" lines follow on from
    std::size_t nextBody = 0;  // the first body a "~" line may start at
    bool anyStates = false;
    char last = 0;
    badLine = 0;
    const auto fail = [&](const std::string& what)
    {
        error = what;
        return false;
    };
    for (std::size_t begin = 0; begin < lines.size(); ++badLine)
    {
        std::size_t end = lines.find('\n', begin);
        end = end == std::string::npos ? lines.size() : end;
        const std::string line = lines.substr(begin, end - begin);
        begin = end + 1;
        const char kind = line.empty() ? 0 : line[0];
        if (kind != '~' && anyStates)
        {
            return fail("received: a world's line after the bodies' states");
        }
        if (kind == '|' || kind == '+')
        {
            if (kind == '+' && last != '|' && last != '+')
            {
                return fail("received: a \"+\" line that continues no \"|\" line");
            }
            // The break goes before each text line but the first, so the text gets no trailing
            // '\n'. A "+" line adds neither a break nor to the count.
            if (kind == '|' && textLines++ > 0)
            {
                frame.text += '\n';
            }
            // Drops the kind character and the space after it; the minimum keeps a bare "|" from
            // starting past its end, where append would throw.
            frame.text.append(line, std::min<std::size_t>(2, line.size()), std::string::npos);
            frame.whole = true;
        }
        else if (kind == '=')
        {
            const std::vector<std::string> words = Words(line);
            std::size_t count = 0;
            if (words.size() != 1 || !ParseCount(words[0], oldLines, count) || count == 0 ||
                textLines + count > oldLines)
            {
                return fail("received: \"= N\" wants 1 to " +
                            std::to_string(oldLines > textLines ? oldLines - textLines : 0) +
                            " lines of the row's previous world, which has " +
                            std::to_string(oldLines));
            }
            if (textLines > 0)
            {
                frame.text += '\n';
            }
            // The old lines are taken from the number the new text has reached. With old text
            // "a\nb\nc" (starts 0, 2, 4, 6) and one line so far, "= 2" copies 6 - 1 - 2 = 3
            // characters from 2, "b\nc".
            const std::size_t from = old[textLines];
            frame.text.append(previous->second, from, old[textLines + count] - 1 - from);
            textLines += count;
            frame.whole = true;
        }
        else if (kind == '~')
        {
            const std::vector<std::string> words = Words(line);
            std::size_t first = 0;
            if (words.size() < 2 || !ParseCount(words[0], 1u << 30, first) || first < nextBody)
            {
                return fail("received: \"~ FIRST STATE...\" wants a body index after the last "
                            "line's bodies and at least one state");
            }
            for (std::size_t w = 1; w < words.size(); ++w)
            {
                LiveBodyChange change;
                change.index = first + w - 1;
                if (!ParseChange(words[w], change))
                {
                    return fail("received: body " + std::to_string(change.index) +
                                "'s state is not two hexadecimal digits of bits up to 7f and "
                                "eight for each value they give");
                }
                // The values given, each among the others at zero, are within the reader's
                // limits (a state of bodies the world has is).
                std::vector<worldjson::LinkBodyState> read;
                std::string why;
                if (!worldjson::ReadBodyStates(
                        worldjson::BodyStatesPayload({change.Applied(worldjson::LinkBodyState())}),
                        read, why))
                {
                    return fail("received: body " + std::to_string(change.index) +
                                "'s state is not one the reader takes");
                }
                frame.states.push_back(change);
            }
            // "~ 3 S S" has three words and covers bodies 3 and 4, so the next line may start at 3
            // + 3 - 1 = 5. Indexes therefore rise through the frame and no body comes twice.
            nextBody = first + words.size() - 1;
            anyStates = true;
        }
        else
        {
            return fail("received: \"" + line.substr(0, 20) + "\" is no line of a received world");
        }
        last = kind;
    }
    // Reached only when each line was accepted, so a refused frame cannot replace the text that
    // later "=" lines build on. A frame of states alone leaves it as it was.
    if (frame.whole)
    {
        m_texts[label] = frame.text;
    }
    return true;
}
