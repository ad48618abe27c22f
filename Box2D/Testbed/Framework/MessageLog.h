// The session's message log: every line the testbed said about reading, writing and saving
// worlds, recordings and live links (its status lines, the reader's and the writer's messages,
// the notices about the command line), each with the file and line it is about where it has
// one. The panel's "Messages" section shows it; the standard output gets the same lines.
//
// It holds at most k_messageLogLines lines: the oldest go first, and the log counts them.

#ifndef MESSAGE_LOG_H
#define MESSAGE_LOG_H

#include <cstddef>
#include <deque>
#include <string>

/// Lines the log keeps; older ones are dropped and counted.
constexpr size_t k_messageLogLines = 1000;

struct LoggedMessage
{
    std::string text;
    std::string file; ///< the file the message is about, or empty
    int line = 0;     ///< its line in the file, from 1; 0 for none
    int column = 0;   ///< its column, from 1; 0 for none
};

class MessageLog
{
public:
    /// Adds a line of `text` about `file` (may be empty). A line or column the text gives
    /// ("FILE:LINE:COLUMN: ..." or "... at line LINE, column COLUMN") goes with it.
    void Add(const std::string& text, const std::string& file = std::string());

    const std::deque<LoggedMessage>& Lines() const { return m_lines; }
    /// Lines dropped since the start (or Clear) to keep the bound.
    size_t Dropped() const { return m_dropped; }
    /// Lines added since the start: a count that only grows, for a view to follow new ones.
    size_t Added() const { return m_added; }
    void Clear();

private:
    std::deque<LoggedMessage> m_lines;
    size_t m_dropped = 0;
    size_t m_added = 0;
};

/// The session's log, the one there is.
MessageLog& TheMessageLog();

/// Adds `text` to the session's log (about `file`) and writes it on the standard output.
void SayMessage(const std::string& text, const std::string& file = std::string());

/// The message as the panel shows it, its file by its name alone (the panel is narrow):
/// "NAME:LINE: TEXT", "NAME: TEXT" or TEXT; a text that starts with its file's path
/// ("PATH:LINE:COLUMN: ...") has the name in the path's place.
std::string MessageLine(const LoggedMessage& message);

/// The panel's "Messages" section: the log, newest last, scrolled to the newest line as lines
/// come while it was there; a line's whole text (its file's path in full) shows when the pointer
/// rests on it. Needs an ImGui frame.
void DrawMessageLogSection();

#endif
