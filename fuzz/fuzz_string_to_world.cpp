// libFuzzer target over WorldJsonSerializer::StringToWorld: any text gives a world or null,
// never a crash, an abort, a leak or undefined behaviour. A world that is read is written back
// and read once more, so that the writer meets whatever the reader lets through, and a written
// document must always read again.

#include "WorldJsonSerializer.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The reader's messages would drown the fuzzer's own output.
    std::cout.setstate(std::ios::badbit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WorldJsonSerializer serializer(false);
    b2World* world =
        serializer.StringToWorld(std::string(reinterpret_cast<const char*>(data), size));
    if (world != nullptr)
    {
        b2World* again = serializer.StringToWorld(serializer.WorldToString(world));
        if (again == nullptr)
        {
            std::abort();
        }
        delete again;
        delete world;
    }
    return 0;
}
