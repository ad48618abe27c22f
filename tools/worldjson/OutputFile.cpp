/*
 * Writes a regular file through a temporary one that replaces it by rename. Open picks the target
 * and creates the descriptor, the caller writes to the stream, and Commit flushes, syncs, closes
 * and renames, in that order. m_temporary records whether a temporary file remains, and the
 * destructor removes it if so.
 */
#include "OutputFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tool
{

namespace
{

mode_t CurrentUmask()
{
    // The mask can only be read by setting it, so it is put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

OutputFile::~OutputFile()
{
    // The stream points at the buffer and so goes first.
    m_stream.reset();
    m_buffer.reset(); // closes the descriptor
    if (!m_temporary.empty())
    {
        ::unlink(m_temporary.c_str());
    }
}

bool OutputFile::Open(const std::string& path, std::string& error)
{
    m_path = path;
    m_target = path;
    struct stat status;
    const bool exists = ::stat(path.c_str(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode))
    {
        m_fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    }
    else
    {
        if (exists)
        {
            // Renaming over a link would replace the link itself.
            if (char* resolved = ::realpath(path.c_str(), nullptr))
            {
                m_target = resolved;
                std::free(resolved);
            }
        }
        // A rename needs no write permission on the file it replaces, so that is checked here.
        if (!exists || ::access(path.c_str(), W_OK) == 0)
        {
            std::string pattern = m_target + ".XXXXXX";
            std::vector<char> name(pattern.begin(), pattern.end());
            name.push_back('\0');
            m_fd = ::mkostemp(name.data(), O_CLOEXEC);
            if (m_fd >= 0)
            {
                // mkostemp creates the file with mode 0600, hence the change.
                m_temporary = name.data();
                ::fchmod(m_fd, exists ? status.st_mode & 07777 : 0666 & ~CurrentUmask());
            }
        }
    }
    if (m_fd < 0)
    {
        error = "Could not open file " + path + " for writing: " + std::strerror(errno);
        return false;
    }
    m_buffer = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(m_fd, std::ios::out, 1 << 16);
    m_stream = std::make_unique<std::ostream>(m_buffer.get());
    return true;
}

bool OutputFile::Commit(std::string& error)
{
    errno = 0;
    bool ok = m_stream->flush().good();
    ok = ok && (m_temporary.empty() || ::fsync(m_fd) == 0);
    ok = m_buffer->close() != nullptr && ok; // the buffer owns the descriptor
    m_fd = -1;
    ok = ok && (m_temporary.empty() || ::rename(m_temporary.c_str(), m_target.c_str()) == 0);
    if (!ok)
    {
        const int reason = errno;
        error = "Could not write file " + m_path +
                (reason != 0 ? std::string(": ") + std::strerror(reason) : std::string());
        return false;
    }
    m_temporary.clear();
    // With the name cleared, the destructor leaves the finished file alone.
    return true;
}

} // namespace tool
