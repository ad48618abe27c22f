// Differential libFuzzer target over the reading paths: StringToWorld and FileToWorld must give,
// for any text, what jsoncpp's tree path gives (ReadPaths.h): the same failure and messages, or
// a world that writes the same text in both float modes, with the same messages. Whether the
// reader keeps the document's polygon order comes from a hash of the input, so both settings
// are explored.

#include "ReadPaths.h"

#include <cstdint>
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
    uint32_t hash = 2166136261u; // FNV-1a
    for (size_t i = 0; i < size; ++i)
    {
        hash = (hash ^ data[i]) * 16777619u;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string problem = read_paths::Problem(text, (hash & 1) != 0);
    if (!problem.empty())
    {
        // The first line marked as an error: libFuzzer's fork mode shows such lines of every
        // job that failed, so a long run's log says what each finding was.
        std::fprintf(stderr, "ERROR: read paths: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
