// WorldToFile says whether it saved: true once the file holds the world's text, false (with the
// message it always said) when it could not open or write the file, or had nothing to save.

#include "FileSizeLimit.h"
#include "TempFolder.h"
#include "WorldJsonSerializer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{

TEST(WorldToFileResult, TrueOnlyWhenTheFileHoldsTheWorld)
{
    const TempFolder folder("worldjson-result");
    const std::string path = folder.File("world.json");
    WorldJsonSerializer serializer(false);
    std::string messages;
    serializer.SetMessageHandler([&messages](const WorldJsonMessage& message)
                                 { messages += message.text + "\n"; });
    b2World world(b2Vec2(0.0f, -10.0f));

    EXPECT_TRUE(serializer.WorldToFile(&world, path.c_str()));
    EXPECT_EQ(FileText(path).substr(0, 1), "{");
    EXPECT_EQ(messages, "");

    EXPECT_FALSE(serializer.WorldToFile(&world, (path + ".missing/world.json").c_str()));
    EXPECT_NE(messages.find("Could not open file"), std::string::npos) << messages;

    // Files may grow to 16 bytes only: the text cannot be written in full.
    bool saved = true;
    {
        const FileSizeLimit limit(16);
        ASSERT_TRUE(limit.Set());
        saved = serializer.WorldToFile(&world, path.c_str());
    }
    EXPECT_FALSE(saved);
    EXPECT_NE(messages.find("Could not write file " + path), std::string::npos) << messages;

    EXPECT_FALSE(serializer.WorldToFile(nullptr, path.c_str()));
    EXPECT_FALSE(serializer.WorldToFile(&world, nullptr));
}

} // namespace
