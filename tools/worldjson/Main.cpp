// The worldjson program: its arguments and standard streams to tool::RunTool.

#include "Tool.h"

#include <cerrno>
#include <csignal>
#include <iostream>

#include <unistd.h>

namespace
{

/// The standard output as a stream buffer that keeps the reason of a failed write, which
/// std::cout forgets: "Could not write the standard output: No space left on device".
class StandardOutput : public std::streambuf
{
public:
    StandardOutput() { setp(m_buffer, m_buffer + sizeof m_buffer); }
    ~StandardOutput() override { sync(); }
    int m_error = 0; ///< errno of the first write that failed

protected:
    int overflow(int c) override
    {
        if (sync() != 0)
        {
            return traits_type::eof();
        }
        if (c != traits_type::eof())
        {
            *pptr() = char(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override
    {
        const char* data = pbase();
        while (data < pptr() && m_error == 0)
        {
            const ssize_t written = ::write(STDOUT_FILENO, data, size_t(pptr() - data));
            if (written < 0 && errno == EINTR)
            {
                continue;
            }
            m_error = written > 0 ? 0 : written < 0 ? errno : EIO;
            data += written > 0 ? written : 0;
        }
        setp(m_buffer, m_buffer + sizeof m_buffer);
        return m_error == 0 ? 0 : -1;
    }

private:
    char m_buffer[1 << 16];
};

} // namespace

int main(int argc, char** argv)
{
    // A write beyond the file-size limit or into a closed pipe fails with its reason (EFBIG,
    // EPIPE) instead of ending the program, so that it says so and leaves no temporary file.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    std::ios::sync_with_stdio(false);
    StandardOutput buffer;
    std::ostream out(&buffer);
    tool::Streams io{std::cin, out, std::cerr, ::isatty(STDIN_FILENO) == 1,
                     ::isatty(STDERR_FILENO) == 1};
    io.outError = &buffer.m_error;
    return tool::RunTool(tool::Arguments(argv + 1, argv + argc), io);
}
