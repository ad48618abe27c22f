// The entry points of WorldJsonSerializer for texts and files: StringToWorld and FileToWorld
// (text in: simdjson's DOM where it reads the text as jsoncpp would, jsoncpp's tree otherwise,
// and the builder), WorldToString and WorldToFile (text out: the writer's styled text, a file
// replaced only once its new text is safely on disk), and the file input and output they need.

#include "WorldJsonSerializer.h"

#include "WorldJsonBuilder.h"
#include "WorldJsonDocument.h"
#include "WorldJsonProgress.h"
#include "WorldJsonReading.h"
#include "WorldJsonText.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using namespace worldjson::reader;

/// Says that the text after the document, from `offset` on, is not read.
void ReportTextAfter(const WorldJsonSerializer& serializer, std::string_view text, size_t offset)
{
    if (offset == std::string::npos)
    {
        return;
    }
    const size_t lineStart = text.rfind('\n', offset == 0 ? 0 : offset - 1);
    const size_t line = 1 + size_t(std::count(text.begin(), text.begin() + long(offset), '\n'));
    const size_t column = lineStart == std::string::npos ? offset + 1 : offset - lineStart;
    serializer.Say(WorldJsonMessage::e_unused, "world: text after the document's end, at line " +
                                                   std::to_string(line) + ", column " +
                                                   std::to_string(column) + ", is not read");
}

/// The value of the 4 hexadecimal digits at `at`, or -1.
long HexAt(std::string_view text, size_t at)
{
    if (at + 4 > text.size())
    {
        return -1;
    }
    long value = 0;
    for (size_t k = at; k < at + 4; ++k)
    {
        const char c = text[k];
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
        {
            return -1;
        }
        value = value * 16 + digit;
    }
    return value;
}

/// Says where a string escapes a high surrogate (D800 to DBFF) that no escaped
/// low one follows: jsoncpp's tree reads the two escapes as another character, without a
/// word (an unescaped lone surrogate or stray byte gets its word where the string is read).
void ReportLoneSurrogates(const WorldJsonSerializer& serializer, std::string_view text)
{
    enum class In
    {
        e_code,
        e_string,
        e_lineComment,
        e_blockComment,
    };
    In in = In::e_code;
    size_t line = 1;
    size_t lineStart = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '\n')
        {
            ++line;
            lineStart = i + 1;
            in = in == In::e_lineComment ? In::e_code : in;
            continue;
        }
        switch (in)
        {
        case In::e_code:
            in = c == '"'                  ? In::e_string
                 : c == '/' && next == '/' ? In::e_lineComment
                 : c == '/' && next == '*' ? In::e_blockComment
                                           : In::e_code;
            i += in == In::e_lineComment || in == In::e_blockComment ? 1 : 0;
            continue;
        case In::e_lineComment:
            continue;
        case In::e_blockComment:
            if (c == '*' && next == '/')
            {
                in = In::e_code;
                ++i;
            }
            continue;
        case In::e_string:
            break;
        }
        if (c == '"')
        {
            in = In::e_code;
            continue;
        }
        if (c != '\\' || next == '\n')
        {
            continue;
        }
        const size_t escape = i++;
        const long high = next == 'u' ? HexAt(text, i + 1) : -1;
        if (high < 0xD800 || high > 0xDBFF)
        {
            continue;
        }
        const bool paired = i + 6 < text.size() && text[i + 5] == '\\' && text[i + 6] == 'u' &&
                            HexAt(text, i + 7) >= 0xDC00 && HexAt(text, i + 7) <= 0xDFFF;
        i += paired ? 10 : 4;
        if (!paired)
        {
            serializer.Say(WorldJsonMessage::e_warning,
                           "world: an escaped high surrogate at line " + std::to_string(line) +
                               ", column " + std::to_string(escape - lineStart + 1) +
                               " has no low one after it and reads as another character");
        }
    }
}

/// The whole of an open file into `text`: a regular file read once into a buffer of its size
/// with the padding simdjson needs (a growing buffer and its copy would hold the text up to
/// three times over), anything else (a pipe, a device) as a stream of at most k_maxStreamBytes.
/// Empty when that is all, else why not.
std::string ReadAll(std::ifstream& file, bool regular, PaddedText& text)
{
    std::streamoff size = 0;
    if (regular)
    {
        file.seekg(0, std::ios::end);
        size = file.tellg();
        file.seekg(0, std::ios::beg);
    }
    if (size > 0)
    {
        text = PaddedText(size_t(size));
        file.read(text.Data(), size);
        text.Shrink(size_t(file.gcount()));
    }
    if (!file.good() || size <= 0)
    {
        // Not seekable or shorter than reported: read what remains as a stream, in pieces.
        file.clear();
        std::string whole(text.View());
        char piece[1 << 16];
        while (file.read(piece, sizeof piece), file.gcount() > 0)
        {
            if (!regular && whole.size() + size_t(file.gcount()) > worldjson::k_maxStreamBytes)
            {
                return "is not a regular file and gives more than " +
                       std::to_string(worldjson::k_maxStreamBytes >> 20) + " MiB";
            }
            whole.append(piece, size_t(file.gcount()));
        }
        text = PaddedText();
        text = PaddedText(whole);
    }
    return std::string();
}

/// Builds the world of `text` straight from simdjson's document where ParseDom takes the text,
/// into `world` (null when the building failed, which says why); the text is freed once it is
/// parsed, before the world is built. False, having said nothing, when the text is for the tree
/// instead (ParseDom), once what `blanked` holds is put back.
bool ReadThroughDom(WorldJsonSerializer& serializer, PaddedText& text, BlankedComments& blanked,
                    b2World*& world)
{
    simdjson::dom::document document;
    if (!ParseDom(text, blanked, document))
    {
        return false;
    }
    text.Release();
    world = BuildWorld(serializer, document.root());
    return true;
}

/// StringToWorldThroughTree's work on any text: the world of `text` through jsoncpp's tree,
/// or null having said `headline` and jsoncpp's report.
b2World* ReadThroughTree(WorldJsonSerializer& serializer, std::string_view text,
                         const std::string& headline)
{
    Json::Value value;
    std::string report;
    size_t after = std::string::npos;
    if (!ParseTree(text, value, report, after))
    {
        serializer.SayFailure(headline, report);
        return nullptr;
    }
    b2World* world = BuildWorld(serializer, value);
    if (world != nullptr)
    {
        ReportTextAfter(serializer, text, after);
        ReportLoneSurrogates(serializer, text);
    }
    return world;
}

/// Where WriteAll writes: an open descriptor, and the progress of the bytes written.
struct FileSink
{
    int fd;
    worldjson::ProgressCalls& progress;
};

/// Writes all `size` bytes to the sink `*context` (a FileSink); false on failure, and with
/// errno ECANCELED when the progress handler cancelled the write.
bool WriteAll(void* context, const char* data, size_t size)
{
    FileSink& sink = *static_cast<FileSink*>(context);
    for (size_t done = 0; done < size;)
    {
        const ssize_t written = ::write(sink.fd, data + done, size - done);
        if (written < 0 && errno == EINTR)
        {
            continue;
        }
        if (written <= 0)
        {
            return false;
        }
        done += size_t(written);
    }
    if (!sink.progress.Advance(size))
    {
        errno = ECANCELED;
        return false;
    }
    return true;
}

/// Streams the styled text of `world` into the open descriptor and closes it, after syncing
/// it to the disk when `sync`; false when any step failed.
bool WriteAndClose(WorldJsonSerializer& serializer, b2World* world, int fd, bool sync)
{
    bool ok = false;
    try
    {
        const WorldJsonSerializer::ProgressHandler& handler = serializer.GetProgressHandler();
        worldjson::ProgressCalls progress(
            handler, handler ? worldjson::EstimatedTextSize(serializer, world) : 0);
        FileSink sink{fd, progress};
        std::string buffer;
        ok = worldjson::WriteWorldText(
            serializer, world, worldjson::TextStyle::e_styledStreamWriter, buffer, WriteAll, &sink);
        if (ok && !progress.Finish())
        {
            errno = ECANCELED;
            ok = false;
        }
    }
    catch (const std::exception&) // no memory for the buffer
    {
        ok = false;
    }
    if (ok && sync)
    {
        ok = ::fsync(fd) == 0;
    }
    return ::close(fd) == 0 && ok;
}

/// While it lives, SIGXFSZ and SIGPIPE, which end a program by default, are ignored: a write
/// beyond the file-size limit or into a pipe without a reader then fails with its reason
/// (EFBIG, EPIPE), the save says so and its temporary file goes. A handler of the program's
/// own is left alone.
class WriteSignalsIgnored
{
public:
    WriteSignalsIgnored()
    {
        for (size_t i = 0; i < 2; ++i)
        {
            struct sigaction ignore = {};
            ignore.sa_handler = SIG_IGN;
            m_changed[i] = ::sigaction(k_signals[i], nullptr, &m_previous[i]) == 0 &&
                           (m_previous[i].sa_flags & SA_SIGINFO) == 0 &&
                           m_previous[i].sa_handler == SIG_DFL &&
                           ::sigaction(k_signals[i], &ignore, nullptr) == 0;
        }
    }
    ~WriteSignalsIgnored()
    {
        for (size_t i = 0; i < 2; ++i)
        {
            if (m_changed[i])
            {
                ::sigaction(k_signals[i], &m_previous[i], nullptr);
            }
        }
    }
    WriteSignalsIgnored(const WriteSignalsIgnored&) = delete;
    WriteSignalsIgnored& operator=(const WriteSignalsIgnored&) = delete;

private:
    static constexpr int k_signals[2] = {SIGXFSZ, SIGPIPE};
    struct sigaction m_previous[2] = {};
    bool m_changed[2] = {false, false};
};

/// A file beside `target` that no one else uses, opened for writing with the mode a new file
/// gets; -1 when none can be made.
int OpenTemporary(const std::string& target, std::string& name)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        name = target + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
        {
            return fd;
        }
    }
    return -1;
}

/// The world of `text` through simdjson's document where it takes the text, else through
/// jsoncpp's tree, which says `headline` when the text does not parse.
b2World* ReadText(WorldJsonSerializer& serializer, const std::string& text,
                  const std::string& headline)
{
    try
    {
        PaddedText padded(text);
        BlankedComments blanked;
        b2World* world = nullptr;
        if (ReadThroughDom(serializer, padded, blanked, world))
        {
            return world;
        }
    }
    catch (const std::bad_alloc&) // no memory for the copy: the tree reads the text in place
    {
    }
    return ReadThroughTree(serializer, text, headline);
}

} // namespace

b2World* worldjson::StringToWorldThroughTree(WorldJsonSerializer& serializer,
                                             const std::string& text)
{
    return ReadThroughTree(serializer, text, "Failed to parse string");
}

b2World* WorldJsonSerializer::StringToWorld(const std::string& text)
{
    return ReadText(*this, text, "Failed to parse string");
}

b2World* WorldJsonSerializer::FileTextToWorld(const std::string& text, const char* fileName)
{
    return ReadText(*this, text, std::string("Failed to parse ") + (fileName ? fileName : ""));
}

b2World* WorldJsonSerializer::FileToWorld(const char* fileName)
{
    if (fileName == nullptr)
    {
        return nullptr;
    }
    std::ifstream file(fileName);
    if (!file.is_open())
    {
        Say(WorldJsonMessage::e_failure,
            std::string("Could not open file ") + fileName + " for reading");
        return nullptr;
    }
    struct stat status;
    const bool known = ::stat(fileName, &status) == 0;
    PaddedText text;
    std::string problem;
    if (known && S_ISDIR(status.st_mode))
    {
        problem = "is a directory";
    }
    else
    {
        try
        {
            problem = ReadAll(file, known && S_ISREG(status.st_mode), text);
        }
        catch (const std::exception& error) // a file larger than the memory that can hold it
        {
            problem = error.what();
        }
    }
    if (!problem.empty())
    {
        Say(WorldJsonMessage::e_failure,
            std::string("Could not read file ") + fileName + ": " + problem);
        return nullptr;
    }
    file.close();
    BlankedComments blanked;
    b2World* world = nullptr;
    if (ReadThroughDom(*this, text, blanked, world))
    {
        return world;
    }
    blanked.Restore(text.Data());
    return ReadThroughTree(*this, text.View(), std::string("Failed to parse ") + fileName);
}

std::string WorldJsonSerializer::WorldToString(b2World* world)
{
    if (world == nullptr)
    {
        return std::string();
    }
    // The text of Json::StyledWriter().write(WorldToValue(world)), without the tree.
    std::string text;
    worldjson::WriteWorldText(*this, world, worldjson::TextStyle::e_styledWriter, text);
    return text;
}

bool WorldJsonSerializer::WorldToFile(b2World* world, const char* fileName)
{
    if (world == nullptr || fileName == nullptr)
    {
        return false;
    }
    // A regular file (or a new one) is replaced only once its new text is safely on disk, so
    // that a failed save keeps the old file; anything else (a device, a pipe) is written to.
    struct stat status;
    const bool exists = ::stat(fileName, &status) == 0;
    const bool replace = !exists || S_ISREG(status.st_mode);
    std::string target = fileName;
    if (exists && replace)
    {
        char* resolved = ::realpath(fileName, nullptr);
        if (resolved != nullptr)
        {
            target = resolved; // a link keeps pointing at the file it named
            std::free(resolved);
        }
    }
    std::string temporary;
    int fd = -1;
    if (!replace)
    {
        fd = ::open(fileName, O_WRONLY | O_TRUNC | O_CLOEXEC);
    }
    else if (!exists || ::access(fileName, W_OK) == 0)
    {
        fd = OpenTemporary(target, temporary);
    }
    if (fd < 0 && exists && !temporary.empty())
    {
        // The file itself is writable: it is its directory that takes no new file.
        const int error = errno;
        Say(WorldJsonMessage::e_failure, std::string("Could not write file ") + fileName +
                                             ": no temporary file could be made beside it (" +
                                             std::strerror(error) + "), the file is unchanged");
        return false;
    }
    if (fd < 0)
    {
        Say(WorldJsonMessage::e_failure,
            std::string("Could not open file ") + fileName + " for writing");
        return false;
    }
    if (exists && replace)
    {
        ::fchmod(fd, status.st_mode & 07777);
    }

    // The text of Json::StyledStreamWriter("   ") on WorldToValue(world), made and written
    // piece by piece without the tree.
    bool ok = false;
    {
        const WriteSignalsIgnored ignored;
        errno = 0;
        ok = WriteAndClose(*this, world, fd, replace);
    }
    ok = ok && (!replace || ::rename(temporary.c_str(), target.c_str()) == 0);
    const int error = errno;
    if (!ok && replace)
    {
        ::unlink(temporary.c_str());
    }
    if (!ok)
    {
        Say(WorldJsonMessage::e_failure,
            std::string("Could not write file ") + fileName +
                (error != 0 ? std::string(": ") + std::strerror(error) : std::string()));
    }
    return ok;
}
