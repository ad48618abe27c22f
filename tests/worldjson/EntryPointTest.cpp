/*
 * Checks what the calls that read or write a world as text or as a file return, what they print
 * and what they leave on disk, mostly when they fail. String tests hand text straight to a
 * serializer. File tests work in a folder of their own through the EntryFiles fixture, comparing
 * captured output, file contents and the folder's listing after each call. A listing that holds
 * just the target file is the proof that no temporary file stayed behind. Some tests bring
 * failures about with process limits, pipes, devices or sparse files, so the order of setting up,
 * saving and restoring matters in them.
 */
#include "FileSizeLimit.h"
#include "MemoryCheckers.h"
#include "ReaderSupport.h"
#include "SampleWorld.h"
#include "TempFolder.h"
#include "WorldJsonSerializer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using reader_support::Read;
using reader_support::ReadText;
using writer_support::CoutCapture;

namespace
{

using testsupport::UnderValgrind;

/// A fresh directory for one test's files, removed with everything in it afterwards.
class EntryFiles : public ::testing::Test
{
protected:
    // Builds a path without creating anything, which lets a test name a file and then expect an
    // empty folder.
    std::string Path(const char* name) const { return m_folder.File(name); }

    /// The names of the files in the directory, in no order.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_directory))
        {
            // The bare name, without the folder, so that tests can compare against fixed strings.
            // Subfolders and pipes are listed as well as regular files.
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    static std::string Contents(const std::string& path) { return FileText(path); }
    static void Put(const std::string& path, const std::string& text) { WriteFileText(path, text); }

    // Must stay above m_directory, which is initialised from it: members are initialised in the
    // order of their declaration.
    const TempFolder m_folder{"worldjson-test"};
    const std::string m_directory = m_folder.Path();
};

std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

TEST(StringEntry, EmptyTextFailsToParse)
{
    WorldJsonSerializer serializer(false);
    const Read read = ReadText(serializer, "");
    EXPECT_EQ(read.world, nullptr);
    EXPECT_EQ(FirstLine(read.output), "Failed to parse string");
    // Strictly longer than the headline with its line break, so at least one more character must
    // follow.
    EXPECT_GT(read.output.size(), std::string("Failed to parse string\n").size())
        << "the parser's report follows";
}

TEST(StringEntry, EmptyObjectGivesANewWorldWithTheNotes)
{
    WorldJsonSerializer serializer(false);
    // The comment after the object must not make the parse fail. The object sets no
    // autoClearForces, which is what brings up the two lines of the note below.
    const Read read = ReadText(serializer, "{} // a comment");
    ASSERT_NE(read.world, nullptr);
    EXPECT_EQ(read.world->GetGravity(), b2Vec2(0.0f, 0.0f));
    EXPECT_EQ(read.output, "Note: world is not set to auto clear forces.\n"
                           "Recreated behaviour may differ from original.\n");
}

TEST(StringEntry, NestingDeeperThanTheParserAllowsIsAParseFailure)
{
    // jsoncpp reports nesting beyond its stack limit by throwing, not by returning false. 5000
    // levels exceed that limit both at the top of a document and inside a "body" array, so the
    // same failure is expected in the two places.
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    const std::string deepInBody = "{\"body\": [" + deep + "]}";
    for (const std::string& text : {deep, deepInBody})
    {
        WorldJsonSerializer serializer(false);
        Read read;
        // The read is assigned inside the macro so that the result stays usable afterwards; an
        // exception that escaped from the parser would end the test here.
        ASSERT_NO_THROW(read = ReadText(serializer, text));
        EXPECT_EQ(read.world, nullptr);
        EXPECT_EQ(FirstLine(read.output), "Failed to parse string");
        EXPECT_NE(read.output.find("Exceeded stackLimit"), std::string::npos) << read.output;
    }
}

TEST(StringEntry, NestingWithinTheLimitReadsAsWrongKinds)
{
    WorldJsonSerializer serializer(false);
    // 500 levels parse, so the fault is found later, when the value turns out not to be a vector.
    // autoClearForces is set to keep its note out of the output, which is compared whole.
    const std::string text = "{\"autoClearForces\": true, \"gravity\": " + std::string(500, '[') +
                             std::string(500, ']') + "}";
    const Read read = ReadText(serializer, text);
    ASSERT_NE(read.world, nullptr);
    EXPECT_EQ(read.output, "world: \"gravity\" is not a vector, read as missing\n");
}

TEST(StringEntry, TwoReadsGiveTwoIndependentWorlds)
{
    WorldJsonSerializer writer(false);
    const std::unique_ptr<b2World> sample(sample_world::Make(writer));
    const std::string text = writer.WorldToString(sample.get());
    WorldJsonSerializer serializer(false);
    Read first = ReadText(serializer, text);
    const Read second = ReadText(serializer, text);
    ASSERT_NE(first.world, nullptr);
    ASSERT_NE(second.world, nullptr);
    // The first world goes before the second is used, so anything the two shared would now be
    // freed memory. The 60 steps of 1/60 second then walk the second world's bodies, contacts and
    // joints for one simulated second.
    first.world.reset();
    for (int i = 0; i < 60; ++i)
    {
        second.world->Step(1.0f / 60.0f, 8, 3);
    }
    EXPECT_EQ(second.world->GetBodyCount(), sample->GetBodyCount());
    EXPECT_EQ(second.world->GetJointCount(), sample->GetJointCount());
}

TEST(StringEntry, NullWorldWritesTheEmptyString)
{
    WorldJsonSerializer serializer(false);
    EXPECT_EQ(serializer.WorldToString(nullptr), "");
}

TEST_F(EntryFiles, MissingFileCannotBeOpened)
{
    WorldJsonSerializer serializer(false);
    const std::string path = Path("missing.json");
    // One capture spans both calls. The text expected below has a single line, for the missing
    // file, so the call with a null path must print nothing.
    CoutCapture capture;
    EXPECT_EQ(serializer.FileToWorld(path.c_str()), nullptr);
    EXPECT_EQ(serializer.FileToWorld(nullptr), nullptr);
    EXPECT_EQ(capture.Text(), "Could not open file " + path + " for reading\n");
}

TEST_F(EntryFiles, FileThatDoesNotParseNamesTheFile)
{
    const std::string path = Path("broken.json");
    Put(path, "{\"body\": [");
    WorldJsonSerializer serializer(false);
    CoutCapture capture;
    EXPECT_EQ(serializer.FileToWorld(path.c_str()), nullptr);
    EXPECT_EQ(FirstLine(capture.Text()), "Failed to parse " + path);
    EXPECT_NE(capture.Text().find("Line 1"), std::string::npos) << "the parser's report follows";
}

TEST_F(EntryFiles, NullArgumentsCreateNoFile)
{
    WorldJsonSerializer serializer(false);
    b2World world(b2Vec2(0.0f, -10.0f));
    CoutCapture capture;
    serializer.WorldToFile(nullptr, Path("world.json").c_str());
    serializer.WorldToFile(&world, nullptr);
    // Neither the target nor a temporary file may appear, although the first call was given a
    // usable path.
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(capture.Text(), "");
}

TEST_F(EntryFiles, WrittenFileReadsBackAsTheSameWorld)
{
    // The two modes save to the same path, so the second pass also writes over the file of the
    // first.
    for (const bool numeric : {false, true})
    {
        WorldJsonSerializer writer(numeric);
        const std::unique_ptr<b2World> sample(sample_world::Make(writer));
        const std::string path = Path("world.json");
        writer.WorldToFile(sample.get(), path.c_str());
        EXPECT_EQ(Names(), std::vector<std::string>{"world.json"}) << "no temporary file is left";
        EXPECT_NE(Contents(path).find("\n   \"allowSleep\" : "), std::string::npos)
            << "indented by three spaces";

        // A serializer of its own, so the names looked up below can have come from the file alone
        // and not from what the writer was told while the sample was made.
        WorldJsonSerializer reader(numeric);
        CoutCapture capture;
        const std::unique_ptr<b2World> read(reader.FileToWorld(path.c_str()));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetBodyCount(), sample->GetBodyCount());
        EXPECT_EQ(read->GetJointCount(), sample->GetJointCount());
        EXPECT_EQ(read->GetGravity(), sample->GetGravity());
        EXPECT_EQ(read->GetSubStepping(), sample->GetSubStepping());
        EXPECT_EQ(reader.FindBody("crate")->GetMass(), 2.0f);
        EXPECT_NE(reader.FindFixture("pit"), nullptr);
        EXPECT_NE(reader.FindJoint("spring"), nullptr);
        // Writing the read world again gives the text a second read of the first text would.
        const std::unique_ptr<b2World> again(reader.StringToWorld(Contents(path)));
        // Compared with another read of the same text and not with the sample's own text, because
        // a weld joint's reference angle does not survive a read.
        EXPECT_EQ(reader.WorldToString(read.get()), reader.WorldToString(again.get()));
    }
}

TEST_F(EntryFiles, SavingOverAFileReplacesItAndKeepsItsMode)
{
    const std::string path = Path("world.json");
    Put(path, "old");
    // 0640 differs from 0600 and 0644, the modes a new file commonly gets, so a replacement that
    // did not take over the old mode would show.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const std::string link = Path("link.json");
    ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
    WorldJsonSerializer serializer(false);
    b2World world(b2Vec2(0.0f, -10.0f));
    CoutCapture capture;
    // Saved through the link: the new text must reach the file it points to, and the link itself
    // must not be replaced.
    serializer.WorldToFile(&world, link.c_str());
    EXPECT_EQ(capture.Text(), "");
    EXPECT_NE(Contents(path).find("\"gravity\""), std::string::npos);
    struct stat status;
    // lstat does not follow links, so the check of the link further down would notice a regular
    // file put in its place. The mask 07777 drops the file type and keeps the permission bits with
    // setuid, setgid and sticky.
    ASSERT_EQ(::lstat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    ASSERT_EQ(::lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the link still names the file";
}

TEST_F(EntryFiles, FailedSaveKeepsTheOldFileAndSaysSo)
{
    const std::string path = Path("world.json");
    Put(path, "old");
    WorldJsonSerializer serializer(false);
    const std::unique_ptr<b2World> sample(sample_world::Make(serializer));

    // Files may grow to 64 bytes only: the temporary file cannot be written in full.
    std::string output;
    {
        const FileSizeLimit limit(64);
        ASSERT_TRUE(limit.Set());
        CoutCapture capture;
        serializer.WorldToFile(sample.get(), path.c_str());
        // Copied out because the capture ends with this block, while the text is checked after it.
        output = capture.Text();
    }

    // "File too large" is the system's text for EFBIG, which a write beyond the size limit gives
    // once SIGXFSZ does not end the process.
    EXPECT_EQ(output, "Could not write file " + path + ": File too large\n");
    EXPECT_EQ(Contents(path), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"world.json"}) << "the temporary file is gone";
}

TEST_F(EntryFiles, NoSignalEndsTheProgramForAFailedSave)
{
    const std::string path = Path("world.json");
    const std::string fifo = Path("reader-gone");
    Put(path, "old");
    // The pipe and the old file are made before the child starts, so the parent can inspect both
    // once it has exited. Limits and signal handlers changed in the child do not reach the parent.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // In a child whose SIGXFSZ and SIGPIPE are at their defaults, which end it unless the save
    // keeps them off while it writes: the child exits 0 only when both saves said why they
    // failed and left nothing behind.
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_DFL);
            std::signal(SIGPIPE, SIG_DFL);
            WorldJsonSerializer serializer(false);
            b2World world(b2Vec2(0.0f, -10.0f));
            for (int i = 0; i < 20000; ++i) // a text of megabytes, more than a pipe holds
            {
                b2BodyDef def;
                def.position.Set(float(i) / 16.0f, 0.0f);
                world.CreateBody(&def);
            }
            std::string said;
            serializer.SetMessageHandler([&](const WorldJsonMessage& message)
                                         { said += message.text + "\n"; });
            rlimit limit;
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 64;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const bool beyondLimit = serializer.WorldToFile(&world, path.c_str());
            // A reader that takes one byte and goes.
            std::thread reader(
                [&]
                {
                    // Opening a pipe for reading blocks until someone opens it for writing, and
                    // the other way round. The reader therefore needs a thread of its own while
                    // the save runs on the main one.
                    const int fd = ::open(fifo.c_str(), O_RDONLY);
                    char byte;
                    (void)!::read(fd, &byte, 1);
                    ::close(fd);
                });
            const bool intoClosedPipe = serializer.WorldToFile(&world, fifo.c_str());
            reader.join();
            const bool handlersBack = std::signal(SIGXFSZ, SIG_DFL) == SIG_DFL &&
                                      std::signal(SIGPIPE, SIG_DFL) == SIG_DFL;
            std::exit(!beyondLimit && !intoClosedPipe && handlersBack &&
                              said == "Could not write file " + path +
                                          ": File too large\nCould not write file " + fifo +
                                          ": Broken pipe\n"
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(Contents(path), "old");
    std::vector<std::string> names = Names();
    // Directory iteration has no fixed order, so two names must be sorted before they are
    // compared. The pipe itself is expected to remain.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"reader-gone", "world.json"}));
}

TEST_F(EntryFiles, SaveThatCannotMakeItsTemporaryFileSaysSoAndKeepsTheOldFile)
{
    if (UnderValgrind())
    {
        // Its descriptor limit creates the file, then refuses the descriptor.
        GTEST_SKIP() << "valgrind applies descriptor limits after the file is made";
    }
    const std::string path = Path("world.json");
    Put(path, "old");
    WorldJsonSerializer serializer(false);
    b2World world(b2Vec2(0.0f, -10.0f));

    // No descriptor can be opened, as in a directory that takes no new file (which root, who
    // runs the tests in CI, could still write to): the file itself stays writable.
    rlimit previous;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &previous), 0);
    // dup returns the lowest free descriptor, and the limit is one above the highest number
    // allowed. With 0 to 4 open, it returns 5, and a limit of 5 refuses the next open while those
    // already open keep working.
    const int lowestFree = ::dup(0);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    // Copied from the previous limits so that just the soft limit changes. With the hard limit
    // untouched, the process may raise the soft one again afterwards without privileges.
    rlimit none = previous;
    none.rlim_cur = rlim_t(lowestFree);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &none), 0);
    std::string output;
    {
        CoutCapture capture;
        serializer.WorldToFile(&world, path.c_str());
        output = capture.Text();
    }
    ::setrlimit(RLIMIT_NOFILE, &previous);

    // rfind with position 0 can match at the very start only, so this tests a prefix. The system's
    // reason inside the brackets is left open.
    EXPECT_EQ(output.rfind("Could not write file " + path +
                               ": no temporary file could be made beside it (",
                           0),
              0u)
        << output;
    EXPECT_NE(output.find("), the file is unchanged\n"), std::string::npos) << output;
    EXPECT_EQ(Contents(path), "old");
    EXPECT_EQ(Names(), std::vector<std::string>{"world.json"});
}

TEST_F(EntryFiles, ADirectoryIsNotRead)
{
    WorldJsonSerializer serializer(false);
    CoutCapture capture;
    EXPECT_EQ(serializer.FileToWorld(m_directory.c_str()), nullptr);
    EXPECT_EQ(capture.Text(), "Could not read file " + m_directory + ": is a directory\n");
}

TEST(DeviceEntry, AnEndlessDeviceIsReadOnlyUpToTheBound)
{
    struct stat status;
    // Skips also when the path exists but is not a character device.
    if (::stat("/dev/zero", &status) != 0 || !S_ISCHR(status.st_mode))
    {
        GTEST_SKIP() << "no /dev/zero";
    }
    WorldJsonSerializer serializer(false);
    CoutCapture capture;
    // The device has no end, so this call returns only because reading stops at a bound.
    EXPECT_EQ(serializer.FileToWorld("/dev/zero"), nullptr);
    EXPECT_EQ(capture.Text(),
              "Could not read file /dev/zero: is not a regular file and gives more than 64 MiB\n");
}

TEST_F(EntryFiles, FileInAMissingDirectoryCannotBeOpenedForWriting)
{
    const std::string path = Path("no/such/dir.json");
    WorldJsonSerializer serializer(false);
    b2World world(b2Vec2(0.0f, -10.0f));
    CoutCapture capture;
    serializer.WorldToFile(&world, path.c_str());
    EXPECT_EQ(capture.Text(), "Could not open file " + path + " for writing\n");
    // Subfolders would be listed too, so this also shows that no folder "no" was created on the
    // way.
    EXPECT_TRUE(Names().empty());
}

TEST_F(EntryFiles, ADirectoryIsNotReplaced)
{
    WorldJsonSerializer serializer(false);
    b2World world(b2Vec2(0.0f, -10.0f));
    CoutCapture capture;
    serializer.WorldToFile(&world, m_directory.c_str());
    EXPECT_EQ(capture.Text(), "Could not open file " + m_directory + " for writing\n");
    struct stat status;
    ASSERT_EQ(::stat(m_directory.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    // The listing would throw if the directory had gone, and would show a temporary file left
    // inside it.
    EXPECT_TRUE(Names().empty());
}

TEST(DeviceEntry, AFullDeviceIsWrittenDirectlyAndTheFailureReported)
{
    struct stat status;
    if (::stat("/dev/full", &status) != 0 || !S_ISCHR(status.st_mode))
    {
        GTEST_SKIP() << "no /dev/full";
    }
    WorldJsonSerializer serializer(false);
    b2World world(b2Vec2(0.0f, -10.0f));
    CoutCapture capture;
    // The device can be opened but refuses every write for lack of space. A save through a
    // temporary file and a rename would not meet that error, so the message shows that the text
    // went to the device itself.
    serializer.WorldToFile(&world, "/dev/full");
    EXPECT_EQ(capture.Text(), "Could not write file /dev/full: No space left on device\n");
}

/// A document of `bodies` dynamic bodies with one box each, as WorldToString writes it.
std::string BoxesDocument(int bodies)
{
    b2World world(b2Vec2(0.0f, -10.0f));
    // With 0 bodies the loop does nothing and the result is still a complete document of an empty
    // world.
    for (int i = 0; i < bodies; ++i)
    {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.position.Set(float(i), 2.0f);
        b2PolygonShape box;
        box.SetAsBox(0.5f, 0.25f);
        world.CreateBody(&def)->CreateFixture(&box, 1.0f);
    }
    WorldJsonSerializer serializer(false);
    return serializer.WorldToString(&world);
}

// Gives -1 when no world comes back, so that a failed read differs from an empty world, which
// counts 0. Messages are swallowed by the capture, so a failure shows in the count alone.
int BodiesReadFrom(const std::string& path)
{
    WorldJsonSerializer serializer(false);
    CoutCapture quiet;
    const std::unique_ptr<b2World> world(serializer.FileToWorld(path.c_str()));
    return world ? world->GetBodyCount() : -1;
}

TEST_F(EntryFiles, RegularFilesOfEverySizeReadWhole)
{
    for (const int bodies : {0, 1, 500})
    {
        Put(Path("world.json"), BoxesDocument(bodies));
        EXPECT_EQ(BodiesReadFrom(Path("world.json")), bodies);
    }
}

TEST_F(EntryFiles, NamedPipeThatCannotSeekReadsWhole)
{
    const std::string path = Path("pipe.json");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const std::string text = BoxesDocument(200);
    // The writer runs in a thread because opening the pipe blocks until the read below opens the
    // other end; on one thread the test would hang.
    std::thread writer([&] { Put(path, text); });
    EXPECT_EQ(BodiesReadFrom(path), 200);
    // Joined before path and text, which the thread uses by reference, go out of scope. Destroying
    // a thread that is still joinable would end the program.
    writer.join();
}

// AddressSanitizer aborts on an allocation this large instead of throwing.
#if !defined(TESTS_UNDER_ADDRESS_SANITIZER)
TEST_F(EntryFiles, FileTooLargeForMemoryIsReportedNotThrown)
{
    if (UnderValgrind())
    {
        GTEST_SKIP() << "valgrind aborts on a failed allocation instead of throwing";
    }
    const std::string path = Path("huge.json");
    Put(path, "{");
    // The cast comes before the shift because 1 << 43 would overflow a 32-bit int. 2^43 bytes is 8
    // times 2^40.
    ASSERT_EQ(::truncate(path.c_str(), off_t(1) << 43), 0); // 8 TiB, sparse
    WorldJsonSerializer serializer(false);
    CoutCapture output;
    // Declared outside the macro, whose statement has a scope of its own, so that the result can
    // be checked afterwards.
    b2World* world = nullptr;
    EXPECT_NO_THROW(world = serializer.FileToWorld(path.c_str()));
    EXPECT_EQ(world, nullptr);
    // Just the start of the line is fixed; the reason after the colon may vary.
    EXPECT_EQ(FirstLine(output.Text()).rfind("Could not read file " + path + ": ", 0), 0u)
        << output.Text();
}
#endif

} // namespace
