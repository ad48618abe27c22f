// The session's message log and the standard output's lines: runs of one kind of message cut
// short with their count, the log's bound, and the file and line each entry points at.

#include "MessageLog.h"
#include "MessageLogRepeats.h"
#include "TempFolder.h"
#include "TestProbe.h"
#include "WorldFileTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using worldjson::RepeatedLines;

// Feeds the lines through a RepeatedLines filter and returns what reaches its callback, in order.
// Finish comes after the last line because the counts of held-back lines are expected at the end;
// without it the "... and N more" lines would be missing from the result.
std::vector<std::string> Passed(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    RepeatedLines repeats([&](const std::string& line) { out.push_back(line); });
    for (const std::string& line : lines)
    {
        repeats.Line(line);
    }
    repeats.Finish();
    return out;
}

TEST(RepeatedLinesTest, ARunOfOneKindShowsItsFirstLinesThenItsCount)
{
    // Lines that differ just in their numbers are one kind, and three of a kind pass. In the
    // second case bodies 8, 9 and 10 pass, 11 and 12 are held back, and the closing line quotes
    // the first one held, body 11. In the third case "a 5" comes after "c" yet still adds to the
    // count of "a", and "b" is summed up first because it appeared first.
    const struct
    {
        const char* what;
        std::vector<std::string> in;
        std::vector<std::string> out;
    } cases[] = {
        {"three of a kind all pass",
         {"body 1: x", "body 2: x", "body 3: x"},
         {"body 1: x", "body 2: x", "body 3: x"}},
        {"numbers of any length are one kind",
         {"body 8: x", "body 9: x", "body 10: x", "body 11: x", "body 12: x"},
         {"body 8: x", "body 9: x", "body 10: x", "... and 2 more like \"body 11: x\""}},
        {"other kinds pass between them, the counts come in the kinds' order",
         {"b 1: y", "a 1: x", "a 2: x", "a 3: x", "a 4: x", "b 2: y", "b 3: y", "b 4: y", "c",
          "a 5: x"},
         {"b 1: y", "a 1: x", "a 2: x", "a 3: x", "b 2: y", "b 3: y", "c",
          "... and 1 more like \"b 4: y\"", "... and 2 more like \"a 4: x\""}},
        {"a different word is another kind",
         {"body 1: x", "body 1: y", "joint 1: x"},
         {"body 1: x", "body 1: y", "joint 1: x"}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Passed(c.in), c.out) << c.what;
    }
}

TEST(RepeatedLinesTest, CountsAreGroupedByThousands)
{
    // 999 and 1000 sit on either side of the first comma; 1234567 needs two.
    const std::pair<size_t, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {20000, "20,000"}, {1234567, "1,234,567"}};
    for (const auto& [count, text] : cases)
    {
        EXPECT_EQ(RepeatedLines::GroupedCount(count), text);
    }
}

// The tests share the log that TheMessageLog() returns, so it is emptied before and after each
// one. Entries left over would upset the exact sizes and dropped counts checked below.
class MessageLogTest : public FakeGlTest
{
protected:
    void SetUp() override
    {
        FakeGlTest::SetUp();
        TheMessageLog().Clear();
    }
    void TearDown() override
    {
        TheMessageLog().Clear();
        FakeGlTest::TearDown();
    }
};

TEST_F(MessageLogTest, KeepsTheNewestLinesAndCountsTheDropped)
{
    MessageLog& log = TheMessageLog();
    for (size_t i = 0; i < k_messageLogLines + 5; ++i)
    {
        log.Add("line " + std::to_string(i));
    }
    ASSERT_EQ(log.Lines().size(), k_messageLogLines);
    EXPECT_EQ(log.Dropped(), 5u);
    EXPECT_EQ(log.Lines().front().text, "line 5");
    EXPECT_EQ(log.Lines().back().text, "line " + std::to_string(k_messageLogLines + 4));
}

TEST_F(MessageLogTest, EachLineGoesWithItsFileAndTheLineItNames)
{
    // A place at the start of the text or named inside it gives the line and column; 0 means none
    // was found. The shown text gets the file's name without its folder, unless the text already
    // starts with that file's path or there is no file. In the last case the 3 is a count and the
    // path is another file's, so no line is taken from it.
    const struct
    {
        const char* text;
        const char* file;
        int line;
        int column;
        const char* shown;
    } cases[] = {
        {"/w/a.json:4:15: Missing ','", "/w/a.json", 4, 15, "a.json:4:15: Missing ','"},
        {"Failed to parse: Line 4, Column 15 Missing ','", "/w/a.json", 4, 15,
         "a.json:4: Failed to parse: Line 4, Column 15 Missing ','"},
        {"body 2: a number at line 7, column 3 is too big", "w/a.json", 7, 3,
         "a.json:7: body 2: a number at line 7, column 3 is too big"},
        {"body 2: member \"bogus\" is not part of the format", "a.json", 0, 0,
         "a.json: body 2: member \"bogus\" is not part of the format"},
        {"Saved /w/a.json", "", 0, 0, "Saved /w/a.json"},
        {"/w/a.json: 3 lines", "/w/b.json", 0, 0, "b.json: /w/a.json: 3 lines"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        TheMessageLog().Add(c.text, c.file);
        const LoggedMessage& logged = TheMessageLog().Lines().back();
        EXPECT_EQ(logged.file, c.file);
        EXPECT_EQ(logged.line, c.line);
        EXPECT_EQ(logged.column, c.column);
        EXPECT_EQ(MessageLine(logged), c.shown);
    }
}

/// `count` dynamic bodies without mass data: the reader warns about each.
std::string WorldWithoutMassData(int count)
{
    std::ostringstream text;
    text << "{\"gravity\": {\"x\": 0, \"y\": -10}, \"allowSleep\": true, \"autoClearForces\": "
            "true, \"warmStarting\": true, \"continuousPhysics\": true, \"body\": [";
    for (int i = 0; i < count; ++i)
    {
        // Bodies stand in rows of 100, 3 apart, so circles of radius 1 don't overlap: body 250
        // lands at x 150, y 6.
        text << (i > 0 ? ", " : "") << "{\"type\": 2, \"position\": {\"x\": " << i % 100 * 3
             << ", \"y\": " << i / 100 * 3
             << "}, \"fixture\": [{\"density\": 1, \"circle\": {\"center\": 0, "
                "\"radius\": 1}}]}";
    }
    text << "]}";
    return text.str();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // A final newline adds no empty entry, so the last element is the last line printed.
    for (std::string line; std::getline(in, line);)
    {
        lines.push_back(line);
    }
    return lines;
}

TEST_F(MessageLogTest, AWorldWithAWarningForEachOfItsBodiesSaysTheFirstFewAndTheCount)
{
    const TempFolder folder("message-log");
    const std::string path = folder.Path() + "/many.json";
    WriteFileText(path, WorldWithoutMassData(2000));
    testing::internal::CaptureStdout();
    {
        WorldFileTest test(path);
        EXPECT_GE(test.World()->GetBodyCount(), 2000) << "every body read";
    }
    const std::vector<std::string> out = Lines(testing::internal::GetCapturedStdout());
    // The closing count line quotes a body but starts with dots, so it isn't counted here.
    const auto warnings = std::count_if(
        out.begin(), out.end(), [](const std::string& line) { return line.find("body ") == 0; });
    EXPECT_EQ(warnings, 3) << "the first three of the run";
    ASSERT_FALSE(out.empty());
    // 2000 warnings less the 3 shown leave 1,997; bodies count from 0, so the first held back is
    // body 3.
    EXPECT_EQ(out.back().substr(0, 24), "... and 1,997 more like ") << out.back();
    EXPECT_NE(out.back().find("\"body 3: "), std::string::npos) << "the first held back";

    // The log holds the same lines, each about the file.
    const auto& logged = TheMessageLog().Lines();
    // Stops here on a size mismatch, as the loop indexes both lists by the same i.
    ASSERT_EQ(logged.size(), out.size());
    for (size_t i = 0; i < out.size(); ++i)
    {
        EXPECT_EQ(logged[i].text, out[i]);
        EXPECT_EQ(logged[i].file, path);
    }
}

} // namespace
