// FileToWorld reads the whole file however it is offered: a regular file of any size, or a
// stream that cannot seek (a named pipe), and gets the same world as from the text itself.

#include "WorldJsonSerializer.h"
#include "WriterSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

/// A document of `bodies` bodies, each with one box, as WorldToString writes it.
std::string Document(int bodies)
{
    b2World world(b2Vec2(0.0f, -10.0f));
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

int BodyCount(const std::string& fileName)
{
    WorldJsonSerializer serializer(false);
    writer_support::CoutCapture quiet;
    const std::unique_ptr<b2World> world(serializer.FileToWorld(fileName.c_str()));
    return world ? world->GetBodyCount() : -1;
}

class FileRead : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/worldjson-read-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_directory = pattern;
        m_path = m_directory + "/world.json";
    }
    void TearDown() override
    {
        std::remove(m_path.c_str());
        ::rmdir(m_directory.c_str());
    }

    std::string m_directory;
    std::string m_path;
};

TEST_F(FileRead, RegularFilesOfEverySizeReadWhole)
{
    for (const int bodies : {0, 1, 500})
    {
        std::ofstream(m_path) << Document(bodies);
        EXPECT_EQ(BodyCount(m_path), bodies);
    }
}

TEST_F(FileRead, NamedPipeReadsWhole)
{
    ASSERT_EQ(::mkfifo(m_path.c_str(), 0600), 0);
    const std::string text = Document(200);
    std::thread writer([&] { std::ofstream(m_path) << text; });
    EXPECT_EQ(BodyCount(m_path), 200);
    writer.join();
}

} // namespace
