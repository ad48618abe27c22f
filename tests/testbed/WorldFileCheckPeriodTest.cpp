// How often the world files are looked at, measured on the checks' clocks: a running file that
// changes again right after every read is read at every look, and a watched folder that gets a
// new file right after every listing lists one at every look, so the reads' and the listings'
// times are the looks' times. Both come twice a second.

#include "Shell.h"
#include "WorldFiles.h"
#include "WorldFilesFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace
{

using namespace world_files_fixture;

class WorldFileCheckPeriod : public WorldFilesTest
{
};

TEST_F(WorldFileCheckPeriod, AChangingFileIsLookedAtEveryHalfSecondOfTheClock)
{
    const std::string path = Write("live.json", WorldWithSkippedJoints(0));
    WorldFileTest test(path);
    const WorldFileTest::Clock::time_point start = s_clock;
    std::vector<int> reads; // milliseconds after the start
    int version = 0;
    for (int ms = 0; ms <= 3000; ms += 5)
    {
        s_clock = start + std::chrono::milliseconds(ms);
        const unsigned generation = test.WorldGeneration();
        Settings settings;
        test.Step(&settings);
        if (test.WorldGeneration() != generation)
        {
            reads.push_back(ms);
            // Another size at once, so that the next look sees a change.
            Write("live.json", WorldWithSkippedJoints(++version % 2));
        }
        else if (ms == 0)
        {
            Write("live.json", WorldWithSkippedJoints(++version % 2));
        }
    }
    ASSERT_EQ(reads.size(), 6u) << "twice a second for 3 s";
    EXPECT_EQ(reads.front(), 500);
    for (size_t i = 1; i < reads.size(); ++i)
    {
        EXPECT_EQ(reads[i] - reads[i - 1], 500) << "between read " << i << " and the one before";
    }
}

double s_shellSeconds = 0.0;

TEST_F(WorldFileCheckPeriod, AWatchedFolderIsListedEveryHalfSecondOfTheShellsClock)
{
    double (*const shellClock)() = g_shellClock;
    s_shellSeconds = 100.0;
    g_shellClock = [] { return s_shellSeconds; };
    Write("a.json", k_boxWorld);
    OpenWorldPaths({m_dir});
    CreateFirstTest();
    RunFrame(nullptr);
    std::vector<int> listings; // milliseconds after the first frame
    int rows = g_testCount;
    int added = 0;
    Write("new" + std::to_string(added++) + ".json", k_boxWorld);
    for (int ms = 5; ms <= 3000; ms += 5)
    {
        s_shellSeconds = 100.0 + ms / 1000.0;
        RunFrame(nullptr);
        if (g_testCount != rows)
        {
            listings.push_back(ms);
            rows = g_testCount;
            Write("new" + std::to_string(added++) + ".json", k_boxWorld);
        }
    }
    g_shellClock = shellClock;
    ASSERT_EQ(listings.size(), 6u) << "twice a second for 3 s";
    for (size_t i = 1; i < listings.size(); ++i)
    {
        EXPECT_EQ(listings[i] - listings[i - 1], 500)
            << "between listing " << i << " and the one before";
    }
}

} // namespace
