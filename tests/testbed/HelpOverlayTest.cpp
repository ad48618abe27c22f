// The help overlay's columns: one while the lines fit the scene's height, else side by side,
// each line wrapped within its column under its action; and the real overlay fits the scene.

#include "HelpOverlay.h"
#include "ShellFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

/// A title and `count` key lines padded as HelpLines pads them, the action starting at 12.
std::vector<std::string> KeyLines(int count, const std::string& action = "does a thing")
{
    std::vector<std::string> lines{"Keys:"};
    for (int i = 0; i < count; ++i)
    {
        std::string line = "  key " + std::to_string(i);
        line.resize(12, ' ');
        lines.push_back(line + action);
    }
    return lines;
}

std::vector<std::string> Joined(const HelpLayout& layout)
{
    std::vector<std::string> lines;
    for (const auto& column : layout.columns)
    {
        lines.insert(lines.end(), column.begin(), column.end());
    }
    return lines;
}

TEST(HelpOverlayTest, ColumnsAreAddedOnlyWhenTheLinesDoNotFitTheRows)
{
    const struct
    {
        int lines; ///< key lines under one title
        int rows;
        size_t columns;
    } cases[] = {
        {9, 10, 1},               // title and nine lines: just fits
        {10, 10, 2},              // one more
        {19, 10, 2},              // twenty lines in two columns of ten
        {20, 10, 3}, {60, 10, 3}, // no more than three: the rest runs on below
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.lines << " lines, " << c.rows << " rows");
        const std::vector<std::string> lines = KeyLines(c.lines);
        const HelpLayout layout = LayOutHelp(lines, c.rows, 200);
        EXPECT_EQ(layout.columns.size(), c.columns);
        EXPECT_EQ(Joined(layout), lines) << "every line, in order";
        for (size_t i = 0; i + 1 < layout.columns.size(); ++i)
        {
            EXPECT_LE(layout.columns[i].size(), size_t(c.rows));
            EXPECT_GT(layout.offsets[i + 1], layout.offsets[i] + 10) << "side by side";
        }
    }
}

TEST(HelpOverlayTest, ALineTooWideForItsColumnWrapsUnderItsAction)
{
    const std::string action = "moves the selection by one step of the grid, or of a pixel";
    const HelpLayout layout = LayOutHelp(KeyLines(3, action), 100, 40);
    ASSERT_EQ(layout.columns.size(), 1u);
    const std::vector<std::string>& lines = layout.columns[0];
    std::string words;
    for (size_t i = 1; i < lines.size(); ++i)
    {
        const std::string& line = lines[i];
        EXPECT_LE(line.size(), 40u) << line;
        ASSERT_GT(line.size(), 12u) << line;
        EXPECT_NE(line[12], ' ') << "under the action: " << line;
        const bool continued = line.compare(0, 12, std::string(12, ' ')) == 0;
        words += (continued ? " " : "|") + line.substr(12);
    }
    EXPECT_EQ(words, "|" + action + "|" + action + "|" + action) << "nothing lost or moved";
    EXPECT_LE(layout.width, 40);
}

TEST(HelpOverlayTest, ASectionsTitleNeverEndsAColumn)
{
    std::vector<std::string> lines = KeyLines(3);
    const std::vector<std::string> more = KeyLines(3);
    lines.insert(lines.end(), more.begin(), more.end()); // title at 4
    const HelpLayout layout = LayOutHelp(lines, 5, 200);
    ASSERT_EQ(layout.columns.size(), 2u);
    EXPECT_EQ(layout.columns[0].size(), 4u);
    EXPECT_EQ(layout.columns[1].front(), "Keys:");
}

using HelpOverlayFitTest = ProgramStartTest;

TEST_F(HelpOverlayFitTest, TheParticlesTestsHelpFitsTheSceneAtTheDefaultSize)
{
    // The scene's rows below the test's three text lines and above the status line, and its
    // columns at 8 pixels a character, in a 1280x720 window.
    const std::vector<std::string> lines = HelpLines(*g_test);
    const HelpLayout layout = LayOutHelp(lines, (720 - 45 - 8) / 15 - 2, (1280 - 260 - 5) / 8);
    EXPECT_LE(layout.rows, (720 - 45 - 8) / 15 - 2);
    EXPECT_LE(layout.width, (1280 - 260 - 5) / 8);
    EXPECT_GT(layout.rows, 0);
}

} // namespace
