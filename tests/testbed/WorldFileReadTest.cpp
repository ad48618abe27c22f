// How a world file is read: through one descriptor that never blocks, with the system's reason
// when it does not open, and the bytes of that one read given to the world and to a recording.

#include "Recording.h"
#include "ShellFixture.h"
#include "TempFolder.h"
#include "WorldFileTest.h"
#include "WorldFilesFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <future>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using namespace world_files_fixture;

/// What `work` gives, run on another thread: a read of the pipe `pipe` that blocks fails the
/// test instead of hanging it (a writer opening the pipe then lets the read go on).
template <typename Work> auto WithoutBlocking(const std::string& pipe, Work work)
{
    auto running = std::async(std::launch::async, work);
    if (running.wait_for(std::chrono::seconds(10)) != std::future_status::ready)
    {
        ADD_FAILURE() << "the read of " << pipe << " blocked";
        ::close(::open(pipe.c_str(), O_WRONLY));
    }
    return running.get();
}

TEST_F(WorldFilesTest, APipeInPlaceOfTheFileIsAnErrorAtOnceNotABlockingRead)
{
    const std::string pipe = m_dir + "/pipe.json";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string expected = "Could not open file for reading: not a regular file: ";
    const std::unique_ptr<WorldFileTest> opened =
        WithoutBlocking(pipe, [&] { return std::make_unique<WorldFileTest>(pipe); });
    ASSERT_EQ(opened->TextLines().size(), 1u);
    EXPECT_EQ(opened->TextLines()[0], expected + pipe);

    // A pipe renamed over a watched file: the running world stays and says why.
    const std::string path = Write("watched.json", k_boxWorld);
    WorldFileTest watched(path);
    ASSERT_EQ(std::rename(pipe.c_str(), path.c_str()), 0);
    WithoutBlocking(path, [&] { StepLater(watched); });
    EXPECT_EQ(SceneBodies(watched.World()), 2);
    ASSERT_FALSE(watched.TextLines().empty());
    EXPECT_EQ(watched.TextLines().back(), expected + path);
}

TEST_F(WorldFilesTest, AFileThatDoesNotOpenSaysTheSystemsReason)
{
    const std::string loop = m_dir + "/loop.json";
    ASSERT_EQ(::symlink(loop.c_str(), loop.c_str()), 0);
    const std::string locked = Write("locked.json", k_boxWorld);
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    const struct
    {
        std::string path;
        const char* reason;
    } cases[] = {
        {m_dir + "/gone/none.json", "No such file or directory"},
        {loop, "Too many levels of symbolic links"},
        {locked, "Permission denied"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        if (c.path == locked && ::geteuid() == 0)
        {
            continue; // root reads any file
        }
        WorldFileTest test(c.path);
        ASSERT_EQ(test.TextLines().size(), 1u);
        EXPECT_EQ(test.TextLines()[0],
                  std::string("Could not open file for reading: ") + c.reason + ": " + c.path);
    }
}

/// Counts the opens of a file while it lives (each open after the last one closed: two at once
/// are one event).
class OpenCounter
{
public:
    explicit OpenCounter(const std::string& path) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // Closes too: inotify folds an event into an unread one just like it.
        ::inotify_add_watch(m_fd, path.c_str(), IN_OPEN | IN_CLOSE);
    }
    ~OpenCounter() { ::close(m_fd); }
    int Opens() const
    {
        int opens = 0;
        alignas(inotify_event) char buffer[4096];
        ssize_t got;
        while ((got = ::read(m_fd, buffer, sizeof buffer)) > 0)
        {
            for (char* at = buffer; at < buffer + got;)
            {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                opens += (event->mask & IN_OPEN) != 0;
                at += sizeof(inotify_event) + event->len;
            }
        }
        return opens;
    }

private:
    int m_fd;
};

class WorldFileRecordingTest : public ProgramStartTest
{
protected:
    TempFolder m_folder{"world-file-read"};
};

TEST_F(WorldFileRecordingTest, TheRecordingKeepsTheBytesTheWorldWasReadFromInOneOpen)
{
    const std::string world = m_folder.Path() + "/box.json";
    WriteFileText(world, k_boxWorld);
    delete g_test;
    g_test = nullptr;
    testing::internal::CaptureStdout();
    OpenWorldPaths({world});
    int opens = 0;
    {
        const OpenCounter counter(world);
        CreateFirstTest();
        opens = counter.Opens();
    }
    const std::string run = m_folder.Path() + "/box.run";
    std::string error;
    ASSERT_TRUE(StartRecording(run, error)) << error;
    for (int frame = 0; frame < 30; ++frame)
    {
        RunFrame(nullptr);
    }
    StopRecording();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(opens, 1) << "the file is read once for the world and the recording";

    // The file replaced after the recording: the replay is the recorded world.
    WriteFileText(world, WorldWithSkippedJoints(1));
    ASSERT_TRUE(LoadReplay(run, error)) << error;
    testing::internal::CaptureStdout();
    const int status = RunHeadlessReplay();
    const std::string output = testing::internal::GetCapturedStdout();
    g_drawingEnabled = true;
    EXPECT_EQ(status, 0) << output;
}

} // namespace
