// Writes the fuzzer's seed corpus: documents that the writer makes of the sample world (in
// both float modes) and of an empty world, one file each in the directory given.
//
// Built and run by scripts/make-seeds, which takes a build directory holding libworldjson.a.

#include "SampleWorld.h"
#include "WorldJsonSerializer.h"

#include <fstream>
#include <iostream>
#include <memory>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: make-seeds <directory>\n";
        return 2;
    }
    const std::string directory = argv[1];
    for (const bool numeric : {false, true})
    {
        WorldJsonSerializer serializer(numeric);
        const std::unique_ptr<b2World> sample(sample_world::Make(serializer));
        b2World empty(b2Vec2(0.0f, -10.0f));
        const std::string mode = numeric ? "numeric" : "hex";
        const struct
        {
            const char* name;
            b2World* world;
        } seeds[] = {{"sample", sample.get()}, {"empty", &empty}};
        for (const auto& seed : seeds)
        {
            std::ofstream file(directory + "/" + seed.name + "-" + mode + ".json");
            file << serializer.WorldToString(seed.world);
            if (!file.good())
            {
                std::cerr << "could not write the seed " << seed.name << "\n";
                return 1;
            }
        }
    }
    return 0;
}
