// A progress line on the standard error while long work goes on, for a terminal only.

#ifndef WORLDJSON_TOOL_PROGRESS_H
#define WORLDJSON_TOOL_PROGRESS_H

#include "Tool.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tool
{

/// One line on `io.err`, rewritten in place ("\r...", erased to the end of the line) at most
/// k_updatesPerSecond times a second and first after the first interval, so that quick work
/// shows nothing. It does nothing unless `io.errIsTerminal`; the line is erased when the
/// progress ends and before anything else is written through Print.
class Progress
{
public:
    static constexpr int k_updatesPerSecond = 10;
    using Clock = std::chrono::steady_clock;

    explicit Progress(Streams& io);
    /// Ends the ticker, if any, and erases the line.
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    bool IsActive() const { return m_active; }
    /// Shows `text()` when an update is due at `now`; `text` is called only then.
    void Update(Clock::time_point now, const std::function<std::string()>& text);
    /// Shows `text(elapsed seconds)` from a thread of its own until the progress ends, for work
    /// that cannot say how far it got (a file being read).
    void Tick(std::function<std::string(double seconds)> text);
    /// Runs `write` (which writes whole lines to the tool's streams) with the line erased.
    void Print(const std::function<void()>& write);
    /// Erases the line, if shown, and stops the ticker.
    void End();

private:
    void Show(const std::string& text); ///< with m_mutex held
    void Erase();                       ///< with m_mutex held

    Streams& m_io;
    bool m_active;
    bool m_shown = false;
    bool m_ending = false;
    Clock::time_point m_start;
    Clock::time_point m_next;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_ticker;
};

} // namespace tool

#endif
