/*
 * Fits message text to a fixed-width font by turning window geometry into a column count, cutting
 * text to that many bytes per line, and moving a path to the end of its message, all without
 * shared state.
 */
#include "TextLines.h"

#include <algorithm>

int TextColumns(int x, int viewportWidth, int windowWidth)
{
    if (windowWidth <= 0 || viewportWidth <= 0)
    {
        return 1;
    }
    // The product is taken in 64 bits so that it cannot overflow. With x 5, a viewport of 1000 and
    // a window of 1250, text starts at pixel 4 and (1000 - 4) / 8 gives 124 columns.
    const long long start = static_cast<long long>(x) * viewportWidth / windowWidth;
    return std::max(1, static_cast<int>((viewportWidth - start) / k_textGlyphWidth));
}

std::vector<std::string> WrapText(const std::string& text, int columns)
{
    if (columns <= 0 || static_cast<int>(text.size()) <= columns)
    {
        return {text};
    }
    std::vector<std::string> lines;
    size_t begin = 0;
    const size_t width = static_cast<size_t>(columns);
    while (text.size() - begin > width)
    {
        // The search includes the position just past the line, since a space there is dropped:
        // "hello world" at 5 columns cuts at index 5 into "hello" and "world". A cut at or before
        // begin would make no progress, so it counts as none.
        size_t cut = text.rfind(' ', begin + width);
        size_t next = cut + 1;
        if (cut == std::string::npos || cut <= begin)
        {
            // A slash stays on its line, so it must lie within the width itself.
            cut = text.rfind('/', begin + width - 1);
            if (cut == std::string::npos || cut <= begin)
            {
                cut = begin + width;
            }
            else
            {
                ++cut; // the slash ends its line
            }
            next = cut;
        }
        size_t end = cut;
        while (end > begin && text[end - 1] == ' ')
        {
            --end;
        }
        lines.push_back(text.substr(begin, end - begin));
        begin = next;
        while (begin < text.size() && text[begin] == ' ')
        {
            ++begin;
        }
    }
    if (begin < text.size())
    {
        lines.push_back(text.substr(begin));
    }
    return lines;
}

std::string ReasonBeforePath(const std::string& text, const std::string& path)
{
    const size_t at = path.empty() ? std::string::npos : text.find(path);
    const std::string end = ": " + path;
    const bool already =
        text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    // A message whose first mention of the path is already the closing ": path" stays unchanged.
    if (at == std::string::npos || (already && at == text.size() - path.size()))
    {
        return text;
    }
    std::string head = text.substr(0, at);
    while (!head.empty() && head.back() == ' ')
    {
        head.pop_back();
    }
    std::string tail = text.substr(at + path.size());
    tail.erase(0, tail.find_first_not_of(' ') == std::string::npos ? tail.size()
                                                                   : tail.find_first_not_of(' '));
    // A tail that opens with a colon joins directly: "Could not read P: bad number" becomes "Could
    // not read: bad number: P".
    if (!tail.empty() && tail[0] != ':' && !head.empty())
    {
        head += ' ';
    }
    std::string reason = head + tail;
    if (!reason.empty() && reason.back() == '.')
    {
        reason.pop_back(); // "... expected." reads "... expected: PATH"
    }
    return reason + ": " + path;
}
