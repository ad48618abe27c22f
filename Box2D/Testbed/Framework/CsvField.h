// One field of a CSV row, as the tool's traces and the testbed's plotted series write them.

#ifndef CSV_FIELD_H
#define CSV_FIELD_H

#include <string>

/// `text` as one CSV field: quoted (with quotes doubled) when it holds a comma, a quote or a
/// line break.
inline std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
    {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text)
    {
        quoted += c == '"' ? "\"\"" : std::string(1, c);
    }
    return quoted + "\"";
}

#endif
