// Every input the fuzz target once failed on (fuzz/regressions), checked again as the fuzz
// target checks it: the world it reads writes and reads back to the same text in both float
// modes and can be stepped with the panel's settings. Box2D aborts the program on a world it
// cannot step.

#include "TempFolder.h"
#include "WorldChecks.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> RegressionFiles()
{
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(WORLDJSON_FUZZ_REGRESSIONS))
    {
        while (const dirent* entry = ::readdir(dir))
        {
            if (entry->d_name[0] != '.')
            {
                names.push_back(std::string(WORLDJSON_FUZZ_REGRESSIONS "/") + entry->d_name);
            }
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FuzzRegressions, EachOnceFailingInputNowPasses)
{
    const std::vector<std::string> files = RegressionFiles();
    ASSERT_FALSE(files.empty()) << "no inputs in " WORLDJSON_FUZZ_REGRESSIONS;
    for (const std::string& file : files)
    {
        SCOPED_TRACE(file);
        const std::string text = FileText(file);
        EXPECT_EQ(
            world_checks::CheckInput(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
            "");
    }
}

} // namespace
