#include "HelpOverlay.h"

#include "TextLines.h"

#include <algorithm>

namespace
{

/// Where the action of a key's line starts: after the spaces that pad its keys (a key's line
/// is two spaces, the keys, at least two spaces, the action); 2 for a line of another kind.
size_t ActionStart(const std::string& line)
{
    if (line.compare(0, 2, "  ") != 0)
    {
        return 2;
    }
    const size_t pad = line.find("  ", 2);
    const size_t action = pad == std::string::npos ? pad : line.find_first_not_of(' ', pad);
    return action == std::string::npos ? 2 : action;
}

/// `line` as lines of at most `width` characters, the continuation indented to its action.
std::vector<std::string> WrapHelpLine(const std::string& line, int width)
{
    if (int(line.size()) <= width)
    {
        return {line};
    }
    size_t indent = ActionStart(line);
    if (int(indent) > width / 2)
    {
        indent = 2; // a column too narrow for the keys beside their action
    }
    std::vector<std::string> out;
    const std::string head = line.substr(0, std::min(indent, line.size()));
    const std::vector<std::string> parts = WrapText(line.substr(head.size()), width - int(indent));
    for (size_t i = 0; i < parts.size(); ++i)
    {
        out.push_back((i == 0 ? head : std::string(indent, ' ')) + parts[i]);
    }
    return out;
}

bool IsTitle(const std::string& line)
{
    return !line.empty() && line[0] != ' ';
}

/// The lines in columns of `width` characters and at most `rows` lines, as many as they take.
std::vector<std::vector<std::string>> Fill(const std::vector<std::string>& lines, int rows,
                                           int width)
{
    std::vector<std::vector<std::string>> columns(1);
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const std::vector<std::string> block = WrapHelpLine(lines[i], width);
        std::vector<std::string>& column = columns.back();
        // A title goes with the first line of its section.
        const size_t needed = block.size() + (IsTitle(lines[i]) && i + 1 < lines.size() ? 1 : 0);
        if (!column.empty() && column.size() + needed > size_t(rows))
        {
            columns.emplace_back();
        }
        columns.back().insert(columns.back().end(), block.begin(), block.end());
    }
    return columns;
}

} // namespace

HelpLayout LayOutHelp(const std::vector<std::string>& lines, int rows, int columns)
{
    rows = std::max(rows, 1);
    columns = std::max(columns, 1);
    HelpLayout layout;
    for (int count = 1; count <= k_helpMaxColumns; ++count)
    {
        const int width = std::max(1, (columns - (count - 1) * k_helpColumnGap) / count);
        layout.columns = Fill(lines, rows, width);
        if (int(layout.columns.size()) <= count)
        {
            break;
        }
    }
    while (int(layout.columns.size()) > k_helpMaxColumns)
    {
        std::vector<std::string>& last = layout.columns[layout.columns.size() - 2];
        last.insert(last.end(), layout.columns.back().begin(), layout.columns.back().end());
        layout.columns.pop_back();
    }
    int left = 0;
    for (const std::vector<std::string>& column : layout.columns)
    {
        size_t widest = 0;
        for (const std::string& line : column)
        {
            widest = std::max(widest, line.size());
        }
        layout.offsets.push_back(left);
        layout.width = left + int(widest);
        layout.rows = std::max(layout.rows, int(column.size()));
        left += int(widest) + k_helpColumnGap;
    }
    return layout;
}
