/*
 * Turns the one display function the program registers into a progress handler that stays quiet
 * until a deadline fixed when the handler is made, then passes it a line on each call.
 */
#include "LongWork.h"

#include <chrono>

namespace
{

LongWorkDisplay s_display = nullptr;

} // namespace

void SetLongWorkDisplay(LongWorkDisplay display)
{
    s_display = display;
}

WorldJsonSerializer::ProgressHandler LongWorkProgress(const std::string& what, bool cancellable)
{
    if (s_display == nullptr)
    {
        return nullptr;
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point shownFrom =
        Clock::now() +
        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(k_longWorkDelay));
    return [what, shownFrom, cancellable](double done)
    {
        if (Clock::now() < shownFrom)
        {
            return true;
        }
        const std::string line = what + ": " + std::to_string(int(done * 100.0)) + "%";
        const bool goOn = s_display(cancellable ? line + "  (Esc cancels)" : line);
        // Work that is not cancellable goes on even when the display returns false.
        return goOn || !cancellable;
    };
}
