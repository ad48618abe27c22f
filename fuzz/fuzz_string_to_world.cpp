// libFuzzer target over WorldJsonSerializer::StringToWorld: any text gives a world or null,
// never a crash, an abort, a leak or undefined behaviour; every world it gives writes and reads
// back to the same text in both float modes and can be stepped, staying finite or, where its
// joints blow it up, taken out body by body and still written as text that reads
// (WorldChecks.h).

#include "WorldChecks.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Nothing should reach the standard output; if anything does, it would drown the fuzzer's.
    std::cout.setstate(std::ios::badbit);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string problem = world_checks::CheckInput(data, size);
    if (!problem.empty())
    {
        std::fprintf(stderr, "%s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
