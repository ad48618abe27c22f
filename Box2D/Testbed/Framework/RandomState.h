// The state of the standard library's rand(), which a recording saves and a replay restores so
// that both runs draw the same numbers.

#ifndef RANDOM_STATE_H
#define RANDOM_STATE_H

#include <cstddef>
#include <cstdint>
#include <vector>

/// Words of glibc's generator state (type 3); the first word holds the generator's type and its
/// position: word % 5 == 3, word / 5 < k_randomWords - 1.
constexpr size_t k_randomWords = 32;

/// The generator's words now, its position in the first.
std::vector<uint32_t> SaveRandomState();
/// Puts back words SaveRandomState gave (k_randomWords of them): rand() goes on from there.
void RestoreRandomState(const std::vector<uint32_t>& words);

#endif
