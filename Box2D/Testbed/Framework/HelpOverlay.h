// The help overlay's layout: its lines (HelpLines in Shell.h) in as many columns side by side
// as it takes for them to fit the scene's height, each line wrapped to its column's width with
// the action of a key under the action, not under the key.

#ifndef HELP_OVERLAY_H
#define HELP_OVERLAY_H

#include <string>
#include <vector>

/// Characters between two columns of the overlay.
constexpr int k_helpColumnGap = 3;
/// Columns the overlay uses at most; lines beyond what they hold run on below the last.
constexpr int k_helpMaxColumns = 3;

struct HelpLayout
{
    /// Each column's lines, top to bottom; the columns left to right.
    std::vector<std::vector<std::string>> columns;
    /// Each column's first character from the overlay's left edge.
    std::vector<int> offsets;
    int width = 0; ///< characters from the overlay's left edge to the end of its widest row
    int rows = 0;  ///< lines of the longest column
};

/// `lines` laid out in the fewest columns (up to k_helpMaxColumns) of at most `rows` lines
/// within `columns` characters. A line that is too wide for its column is wrapped, its
/// continuation indented to where a key's action starts ("  Ctrl+S    save ..."); a line and
/// its continuation stay in one column, and a section's title ("This test (...):") never ends
/// a column. `rows` and `columns` below 1 count as 1.
HelpLayout LayOutHelp(const std::vector<std::string>& lines, int rows, int columns);

#endif
