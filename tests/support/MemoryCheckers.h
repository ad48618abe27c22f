// What the memory checkers the tests run under do differently from a plain build.
#ifndef TESTS_SUPPORT_MEMORY_CHECKERS_H
#define TESTS_SUPPORT_MEMORY_CHECKERS_H

#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define TESTS_UNDER_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESTS_UNDER_ADDRESS_SANITIZER 1
#endif
#endif

namespace testsupport
{

/// True under valgrind, which virtualises descriptor limits and aborts on failed allocations.
inline bool UnderValgrind()
{
    const char* preload = std::getenv("LD_PRELOAD");
    return preload != nullptr && std::strstr(preload, "vgpreload") != nullptr;
}

/// True where an allocation that fails ends the process instead of throwing std::bad_alloc
/// (AddressSanitizer's allocator, valgrind), so that a test of running out of memory cannot run.
inline bool FailedAllocationsAbort()
{
#if defined(TESTS_UNDER_ADDRESS_SANITIZER)
    return true;
#else
    return UnderValgrind();
#endif
}

} // namespace testsupport

#endif
