/*
 * Draws and erases one status line, either when the caller polls Update or from the thread Tick
 * starts. Drawing, erasing and Print's output share m_mutex, so they do not mix. End stops the
 * thread before the last erase, and may be called again.
 */
#include "Progress.h"

#include <ostream>

namespace tool
{

namespace
{

// Cast first: whole seconds divided by 10 would give 0, not 100 ms.
constexpr Progress::Clock::duration k_interval =
    std::chrono::duration_cast<Progress::Clock::duration>(std::chrono::seconds(1)) /
    Progress::k_updatesPerSecond;

} // namespace

Progress::Progress(Streams& io)
    : m_io(io), m_active(io.errIsTerminal), m_start(Clock::now()), m_next(m_start + k_interval)
{
}

Progress::~Progress()
{
    End();
}

void Progress::Update(Clock::time_point now, const std::function<std::string()>& text)
{
    if (!m_active || now < m_next)
    {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_next = now + k_interval;
    Show(text());
}

void Progress::Tick(std::function<std::string(double seconds)> text)
{
    // Assigning to a running std::thread would terminate the program.
    if (!m_active || m_ticker.joinable())
    {
        return;
    }
    m_ticker = std::thread(
        [this, text = std::move(text)]
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            while (!m_wake.wait_until(lock, m_next, [this] { return m_ending; }))
            {
                const Clock::time_point now = Clock::now();
                m_next = now + k_interval;
                Show(text(std::chrono::duration<double>(now - m_start).count()));
            }
        });
}

void Progress::Print(const std::function<void()>& write)
{
    if (!m_active)
    {
        write();
        return;
    }
    // Not recursive, so `write` must not call back into Update or Print.
    std::lock_guard<std::mutex> lock(m_mutex);
    Erase();
    write();
    m_io.out.flush();
    m_io.err.flush();
}

void Progress::End()
{
    if (!m_active)
    {
        return;
    }
    {
        // Released before the join, as the ticker needs the mutex to wake and finish.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_all();
    if (m_ticker.joinable())
    {
        m_ticker.join();
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    Erase();
}

void Progress::Show(const std::string& text)
{
    m_io.err << '\r' << text << "\033[K" << std::flush;
    m_shown = true;
}

void Progress::Erase()
{
    if (m_shown)
    {
        m_io.err << "\r\033[K" << std::flush;
        m_shown = false;
    }
}

} // namespace tool
