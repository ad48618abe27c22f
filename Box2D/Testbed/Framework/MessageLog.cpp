/*
 * Keeps a bounded queue of messages, each with the place its text gives. Add parses that place
 * once and drops the oldest line past the bound. SayMessage also echoes the text to standard
 * output, and MessageLine shortens a stored message for a narrow view.
 */
#include "MessageLog.h"

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <iostream>

namespace
{

MessageLog s_log;

/// The line and column that `text` gives about `file`: at its start ("FILE:LINE:COLUMN: "),
/// or in words as the reader says them ("at line 4, column 2") and as the parser does ("Line 4,
/// Column 2").
void TakePlace(const std::string& text, const std::string& file, LoggedMessage& message)
{
    int line = 0;
    int column = 0;
    if (!file.empty() && text.compare(0, file.size() + 1, file + ":") == 0 &&
        std::sscanf(text.c_str() + file.size() + 1, "%d:%d", &line, &column) >= 1)
    {
        message.line = line;
        message.column = column;
        return;
    }
    for (const char* words : {"line %d, column %d", "Line %d, Column %d"})
    {
        // The first five characters, "line " or "Line ", are the literal start of the format, so
        // sscanf begins where they are found.
        const size_t at = text.find(std::string(words, 5));
        if (at != std::string::npos && std::sscanf(text.c_str() + at, words, &line, &column) >= 1)
        {
            message.line = line;
            message.column = column;
            return;
        }
    }
}

} // namespace

void MessageLog::Add(const std::string& text, const std::string& file)
{
    LoggedMessage message{text, file, 0, 0};
    TakePlace(text, file, message);
    // %d also accepts a minus sign; one negative number discards both, as 0 stands for none.
    if (message.line < 0 || message.column < 0)
    {
        message.line = message.column = 0;
    }
    m_lines.push_back(std::move(message));
    ++m_added;
    if (m_lines.size() > k_messageLogLines)
    {
        m_lines.pop_front();
        ++m_dropped;
    }
}

void MessageLog::Clear()
{
    *this = MessageLog();
}

MessageLog& TheMessageLog()
{
    return s_log;
}

void SayMessage(const std::string& text, const std::string& file)
{
    s_log.Add(text, file);
    std::cout << text << '\n';
}

std::string MessageLine(const LoggedMessage& message)
{
    const std::string& file = message.file;
    if (file.empty())
    {
        return message.text;
    }
    const std::string name = std::filesystem::path(file).filename().string();
    // The text already holds its place, so only the folders go: "w/a.json:4:2: bad" becomes
    // "a.json:4:2: bad".
    if (message.text.compare(0, file.size() + 1, file + ":") == 0)
    {
        return name + message.text.substr(file.size());
    }
    const std::string line = message.line > 0 ? ":" + std::to_string(message.line) : "";
    return name + line + ": " + message.text;
}
