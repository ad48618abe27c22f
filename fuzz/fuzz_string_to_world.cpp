// libFuzzer target over WorldJsonSerializer::StringToWorld: any text gives a world or null,
// never a crash, an abort, a leak or undefined behaviour. A world that is read is written back
// and read once more, so that the writer meets whatever the reader lets through, and a written
// document must always read again. Both writes must also be, byte for byte, what jsoncpp's
// styled writers make of WorldToValue's tree (the entry points write their text without it).

#include "WorldJsonSerializer.h"

#include <json/json.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>

namespace
{

/// A file of this process for WorldToFile, in the temporary directory.
const std::string& ScratchFile()
{
    static const std::string s_name = []
    {
        const char* directory = std::getenv("TMPDIR");
        return std::string(directory != nullptr ? directory : "/tmp") + "/fuzz-worldjson-" +
               std::to_string(getpid()) + ".json";
    }();
    return s_name;
}

/// Aborts unless both entry points write what the styled writers make of the tree.
void CheckDirectTexts(WorldJsonSerializer& serializer, b2World* world, const std::string& text)
{
    const Json::Value tree = serializer.WorldToValue(world);
    std::ostringstream stream;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (text != Json::StyledWriter().write(tree))
    {
        std::abort();
    }
    Json::StyledStreamWriter("   ").write(stream, tree);
#pragma GCC diagnostic pop
    serializer.WorldToFile(world, ScratchFile().c_str());
    std::ifstream file(ScratchFile(), std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
    std::remove(ScratchFile().c_str());
    if (written != stream.str())
    {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The reader's messages would drown the fuzzer's own output.
    std::cout.setstate(std::ios::badbit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (const bool numericFloats : {false, true})
    {
        WorldJsonSerializer serializer(numericFloats);
        b2World* world =
            serializer.StringToWorld(std::string(reinterpret_cast<const char*>(data), size));
        if (world == nullptr)
        {
            return 0;
        }
        const std::string text = serializer.WorldToString(world);
        CheckDirectTexts(serializer, world, text);
        b2World* again = serializer.StringToWorld(text);
        if (again == nullptr)
        {
            std::abort();
        }
        delete again;
        delete world;
    }
    return 0;
}
