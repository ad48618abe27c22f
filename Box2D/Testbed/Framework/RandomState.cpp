#include "RandomState.h"

#include <cstdlib>
#include <cstring>

namespace
{

// rand() draws from glibc's state of 32 words; the program takes that state into a buffer of its
// own, so that it can be saved and restored.
int32_t s_randomState[k_randomWords];
bool s_randomOwned = false;

void OwnRandomState()
{
    if (s_randomOwned)
    {
        return;
    }
    // initstate stores the old state's position in its first word and returns it; the copy
    // goes on from exactly there.
    char* old = initstate(1, reinterpret_cast<char*>(s_randomState), sizeof s_randomState);
    std::memmove(s_randomState, old, sizeof s_randomState);
    setstate(reinterpret_cast<char*>(s_randomState));
    s_randomOwned = true;
}

} // namespace

std::vector<uint32_t> SaveRandomState()
{
    OwnRandomState();
    // Makes the buffer's first word hold the current position.
    setstate(reinterpret_cast<char*>(s_randomState));
    std::vector<uint32_t> words(k_randomWords);
    std::memcpy(words.data(), s_randomState, sizeof s_randomState);
    return words;
}

void RestoreRandomState(const std::vector<uint32_t>& words)
{
    OwnRandomState();
    // setstate first writes the position of the state in use into that state's first word, so
    // the words come in through a second buffer.
    static int32_t s_incoming[k_randomWords];
    std::memcpy(s_incoming, words.data(), sizeof s_incoming);
    setstate(reinterpret_cast<char*>(s_incoming));
    std::memcpy(s_randomState, s_incoming, sizeof s_randomState);
    setstate(reinterpret_cast<char*>(s_randomState));
}
