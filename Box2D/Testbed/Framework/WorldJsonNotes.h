// The format's notes about a world's settings: the lines the reader says after it has set the
// world's flags, and the one line that sums them up where a program shows them once per file
// ("notes: warm starting, continuous physics on"). The reader says the lines of k_notes; the
// tool's check and the testbed show the sum unless asked for the lines themselves.

#ifndef WORLD_JSON_NOTES_H
#define WORLD_JSON_NOTES_H

#include <cstddef>
#include <string>

namespace worldjson
{

/// One note: its line, and the setting it is about, which it says is `on` (or off).
struct NoteRow
{
    const char* text;
    const char* setting;
    bool on;
};

/// The notes in the order the reader says them, each where the world's setting is as it says.
inline constexpr NoteRow k_notes[] = {
    {"Note: world is not set to auto clear forces.", "auto clear forces", false},
    {"Note: world is set to use warm starting.", "warm starting", true},
    {"Note: world is set to use continuous physics.", "continuous physics", true},
    {"Note: world is set to use sub stepping.", "sub stepping", true},
};
inline constexpr size_t k_noteCount = sizeof k_notes / sizeof k_notes[0];
/// The line said after the notes, when there is any.
inline constexpr char k_notesClosing[] = "Recreated behaviour may differ from original.";

/// The notes of one read, taken line by line as the reader says them.
class NotesSummary
{
public:
    enum Taken
    {
        e_other, ///< not a note: show it as it is
        e_note,  ///< a note, kept for the sum
        e_last,  ///< the closing line: the sum is complete
    };

    Taken Take(const std::string& text)
    {
        for (size_t i = 0; i < k_noteCount; ++i)
        {
            if (text == k_notes[i].text)
            {
                m_seen |= 1u << i;
                return e_note;
            }
        }
        return text == k_notesClosing ? e_last : e_other;
    }

    /// "notes: auto clear forces off; warm starting, continuous physics on" (the settings that
    /// are off, then those that are on); empty when no note was taken.
    std::string Line() const
    {
        std::string line;
        for (const bool on : {false, true})
        {
            std::string part;
            for (size_t i = 0; i < k_noteCount; ++i)
            {
                if ((m_seen & (1u << i)) != 0 && k_notes[i].on == on)
                {
                    part += (part.empty() ? "" : ", ") + std::string(k_notes[i].setting);
                }
            }
            if (!part.empty())
            {
                line += (line.empty() ? "notes: " : "; ") + part + (on ? " on" : " off");
            }
        }
        return line;
    }

private:
    unsigned m_seen = 0;
};

} // namespace worldjson

#endif
