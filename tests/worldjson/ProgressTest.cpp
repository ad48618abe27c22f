// The progress handler of long reads and writes: its fractions rise to 1 on both reading paths
// and in WorldToFile, and a handler that cancels leaves no world (a read) or the old file (a
// write) behind.

#include "TempFolder.h"
#include "WorldGen.h"
#include "WorldJsonReading.h"
#include "WorldJsonSerializer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

/// A world of a few thousand bodies with joints, and its text: several megabytes.
struct BigWorld
{
    BigWorld()
    {
        world.reset(bench::BuildWorld(bench::GenerateWorld(6000), nullptr));
        WorldJsonSerializer writer(true);
        writer.SetMessageHandler([](const WorldJsonMessage&) {});
        text = writer.WorldToString(world.get());
        // The expected counts come from reading the text without a handler, not from the built
        // world, so the tests compare one read with another.
        const std::unique_ptr<b2World> read(writer.StringToWorld(text));
        bodies = read->GetBodyCount();
        joints = read->GetJointCount();
    }
    std::unique_ptr<b2World> world;
    std::string text;
    int bodies = 0; ///< of the world the text reads as, without a progress handler
    int joints = 0;
};

const BigWorld& TheBigWorld()
{
    // Built at the first call and shared by the tests that follow in this process, because making
    // and reading a world of this size takes a while.
    static const BigWorld s_world;
    return s_world;
}

/// Every fraction a handler got; it cancels at the first one at or past `cancelAt`.
struct Calls
{
    // Fractions end at 1, so the default of 2.0 is never reached and the handler never cancels.
    explicit Calls(double cancelAt = 2.0) : cancelAt(cancelAt) {}
    WorldJsonSerializer::ProgressHandler Handler()
    {
        // The handler holds a pointer to this object, which must therefore stay where it is,
        // alive, for as long as the handler may be called.
        return [this](double done)
        {
            // Recorded before the decision, so the fraction that cancels is in the list as well.
            // Returning true goes on, false cancels.
            fractions.push_back(done);
            return done < cancelAt;
        };
    }
    /// Rising from below 1 to exactly 1, which comes once, last.
    void ExpectRisingToOne(size_t fewest) const
    {
        // An ASSERT, because front and back below need at least one element.
        ASSERT_GE(fractions.size(), fewest);
        EXPECT_LT(fractions.front(), 0.1);
        EXPECT_EQ(fractions.back(), 1.0);
        for (size_t i = 1; i < fractions.size(); ++i)
        {
            // Equal neighbours are allowed, but 1 may have nothing after it: 0.05, 0.5, 0.5, 1
            // passes, while 0.05, 1, 1 fails at call 2.
            EXPECT_LE(fractions[i - 1], fractions[i]) << "call " << i;
            EXPECT_LT(fractions[i - 1], 1.0) << "call " << i;
        }
    }

    double cancelAt;
    std::vector<double> fractions;
};

using Read = std::function<b2World*(WorldJsonSerializer&, const std::string&)>;

// Both ways to read a text behind one signature, so each test runs the same checks on both. The
// caller owns the world returned.
const struct
{
    const char* path;
    Read read;
} k_readingPaths[] = {
    {"simdjson's document", [](WorldJsonSerializer& reader, const std::string& text)
     { return reader.StringToWorld(text); }},
    {"jsoncpp's tree", [](WorldJsonSerializer& reader, const std::string& text)
     { return worldjson::StringToWorldThroughTree(reader, text); }},
};

TEST(Progress, ReadRisesToOneAndBuildsTheSameWorld)
{
    for (const auto& path : k_readingPaths)
    {
        SCOPED_TRACE(path.path);
        WorldJsonSerializer reader(true);
        reader.SetMessageHandler([](const WorldJsonMessage&) {});
        Calls calls;
        reader.SetProgressHandler(calls.Handler());
        std::unique_ptr<b2World> world(path.read(reader, TheBigWorld().text));
        ASSERT_NE(world, nullptr);
        EXPECT_EQ(world->GetBodyCount(), TheBigWorld().bodies);
        EXPECT_EQ(world->GetJointCount(), TheBigWorld().joints);
        // Together with the next line this bounds the number of calls: at least 100, so that
        // progress is visible, and at most 300, so that the handler costs little.
        calls.ExpectRisingToOne(100);
        EXPECT_LE(calls.fractions.size(), 300u) << "calls in chunks, not per entry";
    }
}

TEST(Progress, CancelledReadLeavesNoWorld)
{
    // Half way through the bodies, and at the very end (the call with 1).
    for (const double cancelAt : {0.5, 1.0})
    {
        for (const auto& path : k_readingPaths)
        {
            SCOPED_TRACE(std::string(path.path) + " at " + std::to_string(cancelAt));
            WorldJsonSerializer reader(true);
            std::vector<std::string> failures;
            reader.SetMessageHandler(
                [&](const WorldJsonMessage& message)
                {
                    // Other kinds of message are ignored; the check below wants exactly one
                    // failure, the cancellation.
                    if (message.kind == WorldJsonMessage::e_failure)
                    {
                        failures.push_back(message.text);
                    }
                });
            Calls calls(cancelAt);
            reader.SetProgressHandler(calls.Handler());
            EXPECT_EQ(path.read(reader, TheBigWorld().text), nullptr);
            // The lists of objects read must be emptied too, or they would point into a world that
            // no longer exists.
            EXPECT_TRUE(reader.ReadBodies().empty());
            EXPECT_TRUE(reader.ReadJoints().empty());
            EXPECT_EQ(failures, std::vector<std::string>{"Reading cancelled"});
            // With cancelAt 0.5, the fractions 0.2, 0.4, 0.5 give two below the limit plus the one
            // that cancelled, which is the 3 counted next. With 1.0 it is the final call that
            // cancels, so even a finished read has to be undone.
            EXPECT_GE(calls.fractions.back(), cancelAt);
            // No call after the one that cancelled.
            EXPECT_EQ(calls.fractions.size(),
                      size_t(std::count_if(calls.fractions.begin(), calls.fractions.end(),
                                           [&](double f) { return f < cancelAt; })) +
                          1);
        }
    }
}

TEST(Progress, WriteRisesToOneAndACancelledOneKeepsTheFile)
{
    const TempFolder folder("worldjson-progress");
    const std::string path = folder.Path() + "/big.json";
    b2World* world = TheBigWorld().world.get();
    WorldJsonSerializer writer(true);
    writer.SetMessageHandler([](const WorldJsonMessage&) {});
    ASSERT_TRUE(writer.WorldToFile(world, path.c_str()));
    // Written without a handler, as the measure for the next write: watching the progress may not
    // change a byte.
    const std::string unwatched = FileText(path);

    Calls calls;
    writer.SetProgressHandler(calls.Handler());
    ASSERT_TRUE(writer.WorldToFile(world, path.c_str()));
    EXPECT_EQ(FileText(path), unwatched);
    calls.ExpectRisingToOne(3); // a call a megabyte

    // Replaces the file with the text of an empty world. If the big world's text were still in it,
    // a cancelled write that replaced the file after all would go unnoticed.
    b2World small(b2Vec2(0.0f, -10.0f));
    ASSERT_TRUE(writer.WorldToFile(&small, path.c_str()));
    const std::string old = FileText(path);
    std::string failure;
    writer.SetMessageHandler([&](const WorldJsonMessage& message) { failure += message.text; });
    for (const double cancelAt : {0.2, 1.0})
    {
        Calls cancelling(cancelAt);
        writer.SetProgressHandler(cancelling.Handler());
        // At 1.0 the handler refuses in the last call, so the old file may not be replaced before
        // that call has returned.
        EXPECT_FALSE(writer.WorldToFile(world, path.c_str())) << cancelAt;
        EXPECT_EQ(FileText(path), old) << cancelAt;
        // Counts the entries of the folder: big.json alone makes 1, and a leftover from the
        // cancelled write would make 2.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                                std::filesystem::directory_iterator()),
                  1)
            << "a temporary file is left";
        EXPECT_NE(failure.find("Could not write file " + path + ": Operation canceled"),
                  std::string::npos)
            << failure;
        // Emptied so that the second round cannot pass on the message of the first.
        failure.clear();
    }
}

} // namespace
