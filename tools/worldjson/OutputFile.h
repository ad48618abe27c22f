// A text file that the tool writes and that appears only once it is whole.

#ifndef WORLDJSON_TOOL_OUTPUT_FILE_H
#define WORLDJSON_TOOL_OUTPUT_FILE_H

#include <ext/stdio_filebuf.h>

#include <memory>
#include <ostream>
#include <string>

namespace tool
{

/// Writes a regular file (or a new one) beside its name and renames it over the name once all
/// of it is on disk, so that a failed write (a full disk) leaves the file as it was and no
/// partial text under its name; anything else (a device, a pipe) is written to directly. A
/// link keeps pointing at the file it named, and a replaced file keeps its permissions.
class OutputFile
{
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    /// Removes what was written when Commit was not reached.
    ~OutputFile();

    /// False with `error` set ("Could not open file X for writing: reason") on failure.
    bool Open(const std::string& path, std::string& error);
    std::ostream& Stream() { return *m_stream; }
    /// Puts the text in place. False with `error` set ("Could not write file X: reason").
    bool Commit(std::string& error);

private:
    std::string m_path;
    std::string m_target;    ///< the file renamed over, links resolved
    std::string m_temporary; ///< empty when written in place
    int m_fd = -1;
    std::unique_ptr<__gnu_cxx::stdio_filebuf<char>> m_buffer;
    std::unique_ptr<std::ostream> m_stream;
};

} // namespace tool

#endif
