// Large buffers of the world JSON library that are written once, front to back (a text being
// made, a parser's buffers): filling fresh memory a 4 KiB page at a time costs about as much as
// writing it. Internal to the library; not installed.

#ifndef WORLD_JSON_PAGES_H
#define WORLD_JSON_PAGES_H

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>

namespace worldjson
{

/// Asks the system to back the whole pages of the `size` bytes at `begin` (memory of the
/// program's heap, not yet written) with huge pages where it has them, for a range of several
/// of them; smaller ranges are left alone. Only advice: nothing changes if it is not taken.
inline void AskForHugePages(void* begin, size_t size)
{
    constexpr uintptr_t k_page = 4096;
    constexpr uintptr_t k_hugePage = uintptr_t(2) << 20;
    if (begin == nullptr)
    {
        return;
    }
    const uintptr_t start = reinterpret_cast<uintptr_t>(begin);
    const uintptr_t first = (start + k_page - 1) & ~(k_page - 1);
    const uintptr_t last = (start + size) & ~(k_page - 1);
    if (last > first + 2 * k_hugePage)
    {
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
}

} // namespace worldjson

#endif
