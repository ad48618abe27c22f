// A world file's notes about its settings reach the standard output as one line per read, or
// with --notes as the reader says them.

#include "NotesOption.h"
#include "WorldFileTest.h"
#include "WorldFilesFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using world_files_fixture::WorldFilesTest;

// Constructs WorldFileTest on small files that switch some settings on, with the standard output
// captured, and searches the captured text for the notes. By default the notes share one "notes:"
// line and the reader's own sentences stay out; with NotesInFull() set it is the other way round.
// That flag outlives a test, so the second test clears it again before its checks.
TEST_F(WorldFilesTest, TheNotesOfAFileAreOneLineOnTheStandardOutput)
{
    // A setting that the file leaves out counts as off: the third case names only subStepping, so
    // its line reports auto clear forces off as well.
    const struct
    {
        const char* flags;
        const char* line; ///< null: no notes
    } cases[] = {
        {R"("autoClearForces": true)", nullptr},
        {R"("autoClearForces": true, "warmStarting": true, "continuousPhysics": true)",
         "notes: warm starting, continuous physics on\n"},
        {R"("subStepping": true)", "notes: auto clear forces off; sub stepping on\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        const std::string path =
            Write("flags.json", std::string("{") + c.flags + R"(, "allowSleep": true})");
        testing::internal::CaptureStdout();
        WorldFileTest test(path);
        const std::string out = testing::internal::GetCapturedStdout();
        // The search is case-sensitive, so the short line's "notes: " does not match "Note: ".
        EXPECT_EQ(out.find("Note: "), std::string::npos) << out;
        EXPECT_EQ(out.find("Recreated behaviour"), std::string::npos) << out;
        if (c.line != nullptr)
        {
            EXPECT_NE(out.find(c.line), std::string::npos) << out;
        }
        else
        {
            EXPECT_EQ(out.find("notes: "), std::string::npos) << out;
        }
    }
}

TEST_F(WorldFilesTest, WithNotesInFullTheReadersOwnLinesReachTheStandardOutput)
{
    const std::string path = Write("flags.json", R"({"autoClearForces": true, "warmStarting": true,
                                                     "continuousPhysics": true, "allowSleep": true})");
    NotesInFull() = true;
    testing::internal::CaptureStdout();
    {
        WorldFileTest test(path);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    NotesInFull() = false;
    // One search string for all three lines, so their order and that nothing stands between them
    // are checked too.
    EXPECT_NE(out.find("Note: world is set to use warm starting.\n"
                       "Note: world is set to use continuous physics.\n"
                       "Recreated behaviour may differ from original.\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("notes: "), std::string::npos) << out;
}

} // namespace
