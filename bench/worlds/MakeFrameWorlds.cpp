// Writes the world files the frame benchmarks and picture checks open in the testbed, made by
// the benchmarks' world generator (bench/WorldGen.h, GenerateScene) and saved with the world
// JSON library:
//
//   make_frame_worlds DIRECTORY
//
//   awake-2000.json     2,000 bodies drifting and spinning without gravity, never asleep
//   asleep-10000.json   10,000 bodies in rows on a ground, every one asleep, as a world that has
//                       come to rest: nothing moves until something wakes it
//   asleep-50000.json   the same with 50,000 bodies
//
// The same build always writes the same files.

#include "WorldGen.h"
#include "WorldJsonSerializer.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

namespace
{

struct FrameWorld
{
    const char* fileName;
    int bodies;
    bench::SceneKind kind;
};

const FrameWorld k_frameWorlds[] = {
    {"awake-2000.json", 2000, bench::SceneKind::e_drifting},
    {"asleep-10000.json", 10000, bench::SceneKind::e_resting},
    {"asleep-50000.json", 50000, bench::SceneKind::e_resting},
};

bool Write(const FrameWorld& frameWorld, const std::filesystem::path& folder)
{
    const bench::WorldDefinition definition =
        bench::GenerateScene(frameWorld.bodies, frameWorld.kind);
    WorldJsonSerializer serializer(false);
    bool failed = false;
    serializer.SetMessageHandler(
        [&](const WorldJsonMessage& message)
        {
            std::cerr << frameWorld.fileName << ": " << message.text << '\n';
            failed = failed || message.kind == WorldJsonMessage::e_failure;
        });
    std::unique_ptr<b2World> world(bench::BuildWorld(definition, &serializer));
    const std::string path = (folder / frameWorld.fileName).string();
    serializer.WorldToFile(world.get(), path.c_str());
    return !failed;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: make_frame_worlds DIRECTORY\n";
        return 2;
    }
    const std::filesystem::path folder(argv[1]);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
    {
        std::cerr << "make_frame_worlds: cannot create " << folder.string() << ": "
                  << error.message() << '\n';
        return 1;
    }
    bool ok = true;
    for (const FrameWorld& frameWorld : k_frameWorlds)
    {
        ok = Write(frameWorld, folder) && ok;
    }
    return ok ? 0 : 1;
}
