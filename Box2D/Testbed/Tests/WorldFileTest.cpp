#include "WorldFileTest.h"

#include "LongWork.h"
#include "MessageLog.h"
#include "MessageLogRepeats.h"
#include "NotesOption.h"
#include "Recording.h"
#include "SettingsTable.h"
#include "TextLines.h"
#include "WorldFileReads.h"
#include "WorldJsonNotes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>

namespace
{

constexpr int k_textX = 5;

/// The reader's failure when its progress handler cancelled the read.
const char* const k_readCancelled = "Reading cancelled";

/// One line out of a failure's headline and the lines of the parser's report that follow it.
void AppendFailure(std::string& line, const std::string& text)
{
    if (line.empty())
    {
        line = text;
        return;
    }
    const size_t begin = text.find_first_not_of(" *");
    if (begin == std::string::npos)
    {
        return;
    }
    line += line.back() == ':' ? " " : (line.find(": ") == std::string::npos ? ": " : " ");
    line += text.substr(begin);
}

/// The line for a file that read as a world without bodies or joints and without a message
/// from the reader (which names what it did not use, a misspelt "bodies" among them).
std::string EmptyWorldLine(const std::string& path)
{
    return "No bodies or joints read: " + path;
}

/// Reads the whole of the world file `path` into `text` through one descriptor: opened without
/// blocking (a pipe renamed over the file must not stop the program), checked to be a regular
/// file by that descriptor, so that what is checked is what is read, and `version` is of that
/// descriptor (or of the path, when it does not open). False with `error` set, in the words
/// the library's FileToWorld uses and the system's reason, when it cannot.
bool ReadWorldFile(const std::string& path, std::string& text, FileVersion& version,
                   std::string& error)
{
    version = FileVersion::Of(path);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
    {
        error = "Could not open file " + path + " for reading: " + std::strerror(errno);
        return false;
    }
    struct stat status;
    if (::fstat(fd, &status) != 0)
    {
        error = "Could not read file " + path + ": " + std::strerror(errno);
    }
    else if (!S_ISREG(status.st_mode))
    {
        // A pipe would block the program and a device would never end.
        error = "Could not open file " + path + " for reading: not a regular file";
    }
    else
    {
        version = FileVersion::Of(status);
        try
        {
            text.clear();
            text.reserve(size_t(status.st_size));
            char piece[1 << 16];
            for (;;)
            {
                const ssize_t got = ::read(fd, piece, sizeof piece);
                if (got < 0 && errno == EINTR)
                {
                    continue;
                }
                if (got < 0)
                {
                    error = "Could not read file " + path + ": " + std::strerror(errno);
                }
                if (got <= 0)
                {
                    break;
                }
                text.append(piece, size_t(got));
            }
        }
        catch (const std::bad_alloc&) // a file larger than the memory that can hold it
        {
            error = "Could not read file " + path + ": " + std::strerror(ENOMEM);
        }
    }
    ::close(fd);
    if (!error.empty())
    {
        text.clear();
        text.shrink_to_fit();
    }
    return error.empty();
}

/// The document of a new world (gravity (0, -10) and Box2D's own switches), which a path that
/// names no file yet, in a folder that exists, opens as.
const std::string& NewWorldText()
{
    static const std::string s_text = []
    {
        b2World world(b2Vec2(0.0f, -10.0f));
        WorldJsonSerializer writer(true);
        writer.m_shortestFloats = true;
        return writer.WorldToString(&world);
    }();
    return s_text;
}

} // namespace

const char* const WorldFileTest::k_keyHints =
    "? help  r reload  Home fit view  [ ] tests  Ctrl+S save  p pause";

FileVersion FileVersion::Of(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? Of(status) : FileVersion();
}

FileVersion FileVersion::Of(const struct stat& status)
{
    FileVersion version;
    version.exists = true;
    version.regular = S_ISREG(status.st_mode);
    version.size = static_cast<long long>(status.st_size);
    version.modifiedNs = static_cast<long long>(status.st_mtim.tv_sec) * 1000000000LL +
                         static_cast<long long>(status.st_mtim.tv_nsec);
    version.inode = static_cast<unsigned long long>(status.st_ino);
    version.device = static_cast<unsigned long long>(status.st_dev);
    return version;
}

bool FileVersion::operator==(const FileVersion& other) const
{
    return exists == other.exists && regular == other.regular && size == other.size &&
           modifiedNs == other.modifiedNs && inode == other.inode && device == other.device;
}

WorldFileTest::WorldFileTest(const std::string& path, bool newFile)
    : m_path(path), m_newFile(newFile)
{
    Read(false);
}

void WorldFileTest::Fail(const std::string& error)
{
    m_error = ReasonBeforePath(error, m_path);
    SayMessage(error, m_path);
    std::cout.flush();
}

bool WorldFileTest::Read(bool reload)
{
    WorldFileReads& reads = RecordedReads();
    const bool replaying = reads.Replaying();
    // The version is taken before the text: a write that lands during the read shows as a
    // change at the next check. A replayed read takes the file's version too (its text comes
    // from the recording), so that the world the replay ends with is what the run goes on
    // with, until the file changes.
    m_nextCheck = s_now() + k_checkPeriod;
    std::string text;
    std::string error;
    if (replaying)
    {
        m_version = FileVersion::Of(m_path);
        reads.Replayed(m_path, reload, text, error);
    }
    else
    {
        // One open and one read: the journal gets the very bytes the world is read from.
        bool textRead = ReadWorldFile(m_path, text, m_version, error);
        if (!textRead && !reload && m_newFile && NamesANewFile(m_path))
        {
            text = NewWorldText(); // recorded as read, so that a replay has the same world
            error.clear();
            textRead = true;
        }
        reads.Recorded(m_path, reload, textRead ? &text : nullptr, ReasonBeforePath(error, m_path));
    }
    if (!error.empty())
    {
        Fail(error);
        return false;
    }

    auto reader = std::make_unique<WorldJsonSerializer>(false);
    reader->m_keepOrder = true; // a save writes the file's polygons as the file has them
    std::vector<std::string> messages;
    std::string failure;
    // The notes about the world's settings go to the standard output as one line (as the
    // reader says them with --notes).
    worldjson::NotesSummary notes;
    const bool notesInFull = NotesInFull();
    // A run of one kind (a warning for each of 20,000 bodies) is cut short with its count.
    worldjson::RepeatedLines said([&](const std::string& line) { SayMessage(line, m_path); });
    reader->SetMessageHandler(
        [&](const WorldJsonMessage& message)
        {
            const worldjson::NotesSummary::Taken taken =
                message.kind == WorldJsonMessage::e_note && !notesInFull
                    ? notes.Take(message.text)
                    : worldjson::NotesSummary::e_other;
            if (message.kind == WorldJsonMessage::e_failure)
            {
                // Its lines go to the log as one, with the file's line, once the read ends.
                std::cout << message.text << '\n';
                AppendFailure(failure, message.text);
            }
            else if (taken != worldjson::NotesSummary::e_note)
            {
                said.Line(taken == worldjson::NotesSummary::e_last ? notes.Line() : message.text);
            }
            if (message.kind != WorldJsonMessage::e_failure &&
                message.kind != WorldJsonMessage::e_note)
            {
                messages.push_back(message.text);
            }
        });
    // A large file shows its progress in the window, where Esc cancels the read; a replay
    // reads what the recorded run read, and while a run is recorded the read is not cancelled
    // (the recording holds its text, which its replay reads in full).
    if (!replaying && text.size() > k_longWorkBytes)
    {
        reader->SetProgressHandler(LongWorkProgress("Opening " + m_path, !IsRecording()));
    }
    b2World* world = reader->FileTextToWorld(text, m_path.c_str());
    said.Finish();
    if (world == nullptr)
    {
        if (failure == k_readCancelled)
        {
            m_error = "Opening cancelled: " + m_path + " (r opens it again)";
            std::cout << m_error << '\n';
        }
        else
        {
            m_error =
                ReasonBeforePath(failure.empty() ? "Could not read " + m_path : failure, m_path);
        }
        std::cout.flush();
        TheMessageLog().Add(m_error, m_path);
        return false;
    }
    if (text == NewWorldText() && !m_version.exists)
    {
        messages.push_back(NewWorldLine());
        SayMessage(messages.back(), m_path);
    }
    else if (world->GetBodyCount() == 0 && world->GetJointCount() == 0 && messages.empty())
    {
        messages.push_back(EmptyWorldLine(m_path));
        SayMessage(messages.back(), m_path);
    }
    std::cout.flush();
    m_style = StyleOfText(text);
    TakeWorldSwitches(*world, m_fileSwitches);
    m_fileRead = true;
    AdoptWorld(world);
    m_names = std::move(reader); // the reader holds the names the file gave the world's objects
    m_messages = std::move(messages);
    m_error.clear();
    return true;
}

void WorldFileTest::TookSave()
{
    if (!RecordedReads().Replaying())
    {
        m_version = FileVersion::Of(m_path);
    }
    m_changedOnDisk = false;
}

std::string WorldFileTest::NewWorldLine() const
{
    return std::filesystem::path(m_path).filename().string() + ": a new world; Ctrl+S writes it";
}

std::string WorldFileTest::ChangedOnDiskLine() const
{
    return m_path + " changed on disk: Ctrl+R reloads it, Ctrl+S overwrites it";
}

bool WorldFileTest::ReloadIfChanged()
{
    m_nextCheck = s_now() + k_checkPeriod;
    if (FileVersion::Of(m_path) == m_version)
    {
        return false;
    }
    if (m_holdChanges)
    {
        if (!m_changedOnDisk)
        {
            SayMessage(ChangedOnDiskLine(), m_path);
            std::cout.flush();
        }
        m_changedOnDisk = true; // the edits stay; Ctrl+R reads the file, Ctrl+S overwrites it
        return false;
    }
    return Read(true);
}

void WorldFileTest::Step(Settings* settings)
{
    if (RecordedReads().Replaying())
    {
        // A replayed run reads again exactly where the recorded one did.
        if (RecordedReads().ReloadDue(m_path))
        {
            Read(true);
        }
    }
    else if (s_now() >= m_nextCheck)
    {
        ReloadIfChanged();
    }
    m_debugDraw.DrawScreenText(k_textX, m_textY, "%s", k_keyHints);
    m_textY += k_textLineStep;
    Test::Step(settings);
    for (const std::string& message : TextLines())
    {
        for (const std::string& line : WrapText(message, m_textColumns))
        {
            m_debugDraw.DrawScreenText(k_textX, m_textY, "%s", line.c_str());
            m_textY += k_textLineStep;
        }
    }
}

bool WorldFileTest::OwnWorldSwitches(Settings* settings) const
{
    if (!m_fileRead)
    {
        return false;
    }
    CopyWorldSwitches(m_fileSwitches, *settings);
    return true;
}

std::vector<std::string> WorldFileTest::TextLines() const
{
    std::vector<std::string> lines;
    const size_t shown = std::min(m_messages.size(), size_t(k_shownMessages));
    lines.assign(m_messages.begin(), m_messages.begin() + long(shown));
    if (m_messages.size() > shown)
    {
        lines.push_back("... and " + std::to_string(m_messages.size() - shown) + " more");
    }
    if (!m_error.empty())
    {
        lines.push_back(m_error);
    }
    if (m_changedOnDisk)
    {
        lines.push_back(ChangedOnDiskLine());
    }
    return lines;
}
