// Lets files grow to a few bytes only, for tests of writes that run out of room.

#ifndef FILE_SIZE_LIMIT_H
#define FILE_SIZE_LIMIT_H

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

/// While it lives, a file may grow to `bytes` only: a write beyond fails (EFBIG) instead of
/// raising SIGXFSZ, which is ignored meanwhile. Restores the limit and the handler when it ends.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_kept = ::getrlimit(RLIMIT_FSIZE, &m_previous) == 0;
        EXPECT_TRUE(m_kept) << "getrlimit(RLIMIT_FSIZE)";
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = m_previous;
        small.rlim_cur = bytes;
        m_set = m_kept && ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        if (m_kept)
        {
            ::setrlimit(RLIMIT_FSIZE, &m_previous);
        }
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    /// Whether the limit is in force.
    bool Set() const { return m_set; }

private:
    rlimit m_previous{};
    void (*m_handler)(int) = SIG_DFL;
    bool m_kept = false;
    bool m_set = false;
};

#endif
