// The journal: the running test's state when it started and what happened since, one line per
// event, and the recording that writes it to a file.

#include "LiveFrames.h"
#include "Recording.h"
#include "RecordingFormat.h"
#include "RecordingInternal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

/// The journal is let go (and a recording then starts with a restart) beyond this size.
constexpr size_t k_journalLimit = size_t(256) << 20;

struct Journal
{
    std::string header;
    std::string body;
    bool headerPending = true; ///< the test was replaced; the header is taken at the next event
    bool overflow = false;
    int frame = 0;
    bool inFrame = false;
    bool inPanel = false;
    std::vector<std::string> values; ///< the settings' values when the panel began
    LiveFrameCoder live;             ///< the live rows' last worlds the journal holds

    FILE* file = nullptr;
    std::string path;
    std::string tempPath;
    size_t written = 0; ///< bytes of body already in the file
    bool headerWritten = false;
    bool stopAtFrameEnd = false;
    bool failed = false;
};

Journal s_journal;

void WriteOut()
{
    Journal& j = s_journal;
    if (j.file == nullptr || j.headerPending)
    {
        return;
    }
    if (!j.headerWritten)
    {
        j.failed = j.failed || std::fputs(j.header.c_str(), j.file) < 0;
        j.headerWritten = true;
    }
    if (j.written < j.body.size())
    {
        const size_t size = j.body.size() - j.written;
        j.failed = j.failed || std::fwrite(j.body.data() + j.written, 1, size, j.file) != size;
        j.written = j.body.size();
    }
}

void AppendLine(const std::string& line)
{
    Journal& j = s_journal;
    j.body += line;
    j.body += '\n';
    WriteOut();
    if (j.overflow || j.body.size() > k_journalLimit)
    {
        // Too long to keep: a recording goes on in its file, a later one starts afresh.
        j.overflow = true;
        if (j.written == j.body.size() || j.file == nullptr)
        {
            j.body.clear();
            j.written = 0;
        }
    }
}

void SnapshotSettings()
{
    s_journal.values.resize(k_settingCount);
    for (size_t i = 0; i < k_settingCount; ++i)
    {
        s_journal.values[i] = RecordedValue(k_settingRows[i]);
    }
}

/// The header: the shell's state now, which a replay rebuilds before its first frame.
void TakeHeader()
{
    s_journal.header = HeaderText();
    s_journal.headerPending = false;
    WriteOut();
}

/// Appends an event of the current frame, unless the test was replaced in this frame: the
/// header taken at the next frame holds what it did.
void AppendEvent(const std::string& event)
{
    Journal& j = s_journal;
    if (j.headerPending)
    {
        if (j.inFrame)
        {
            return;
        }
        TakeHeader();
    }
    AppendLine(std::to_string(j.frame) + " " + event);
}

/// A "set" event for each setting the panel changed since SnapshotSettings.
void RecordSettingChanges()
{
    if (!s_journal.inPanel)
    {
        return;
    }
    for (size_t i = 0; i < k_settingCount; ++i)
    {
        const SettingRow& row = k_settingRows[i];
        const std::string value = RecordedValue(row);
        if (row.recorded && value != s_journal.values[i])
        {
            s_journal.values[i] = value;
            AppendEvent(SettingLine(row, value));
        }
    }
}

} // namespace

void JournalRead(const std::string& path, bool reload, const std::string* text,
                 const std::string& error)
{
    std::string entry = std::to_string(s_journal.frame) + (reload ? " reload " : " file ") + path;
    if (text == nullptr)
    {
        entry += "\n! " + error;
    }
    else
    {
        size_t begin = 0;
        while (begin < text->size())
        {
            size_t end = text->find('\n', begin);
            end = end == std::string::npos ? text->size() : end;
            entry += "\n| ";
            entry.append(*text, begin, end - begin);
            begin = end + 1;
        }
    }
    AppendLine(entry);
}

void JournalLive(const std::string& label, const LiveFrame& frame)
{
    AppendLine(std::to_string(s_journal.frame) + (frame.shown ? " shown " : " received ") + label +
               s_journal.live.Encode(label, frame));
}

void CloseRecording()
{
    Journal& j = s_journal;
    if (j.file == nullptr)
    {
        return;
    }
    if (j.headerPending)
    {
        TakeHeader();
    }
    const int endFrame = j.inFrame ? j.frame + 1 : j.frame;
    WriteOut();
    // The end goes to the file only: the journal goes on from the same start.
    const std::string end =
        "end " + std::to_string(endFrame) + " " + DigestText(DigestWorld(g_test->World())) + "\n";
    j.failed = j.failed || std::fputs(end.c_str(), j.file) < 0;
    FILE* file = j.file;
    j.file = nullptr;
    j.stopAtFrameEnd = false;
    bool failed = j.failed || std::fflush(file) != 0 || ::fsync(fileno(file)) != 0;
    failed = std::fclose(file) != 0 || failed;
    if (!failed && std::rename(j.tempPath.c_str(), j.path.c_str()) != 0)
    {
        failed = true;
    }
    if (failed)
    {
        std::remove(j.tempPath.c_str());
        ShowStatus("Recording not saved: could not write " + j.path);
    }
    else
    {
        ShowStatus("Recorded " + j.path + " (" + std::to_string(endFrame) + " frames)");
    }
    std::cout << StatusLine() << std::endl;
}

bool RecordingWriteFailed()
{
    return s_journal.failed;
}

int JournalFrame()
{
    return s_journal.frame;
}

std::string JournalTextThrough(int lastFrame)
{
    const Journal& j = s_journal;
    if (j.headerPending || j.overflow)
    {
        return std::string();
    }
    // Event lines start with their frame; a read's text lines ("| ", "! ") follow their event.
    size_t cut = 0;
    while (cut < j.body.size())
    {
        const char c = j.body[cut];
        if (c >= '0' && c <= '9' && std::strtoll(j.body.c_str() + cut, nullptr, 10) > lastFrame)
        {
            break;
        }
        const size_t end = j.body.find('\n', cut);
        cut = end == std::string::npos ? j.body.size() : end + 1;
    }
    return j.header + j.body.substr(0, cut) + "end " + std::to_string(lastFrame + 1) + "\n";
}

void JournalEvent(const std::string& event)
{
    AppendEvent(event);
}

void JournalPanelAction(const std::string& name)
{
    RecordSettingChanges();
    AppendEvent("panel " + name);
}

void JournalTestReplaced()
{
    Journal& j = s_journal;
    if (j.file != nullptr)
    {
        return; // a recording goes on through restarts and switches
    }
    // The memory goes back too: a long run's journal is not kept for the next.
    std::string().swap(j.body);
    j.header.clear();
    j.overflow = false;
    j.live.Reset();
    j.headerPending = true;
    j.frame = 0;
}

void JournalFrameBegin()
{
    // A replay hands the frame's input to the shell before the frame, as the window does, so a
    // test it replaces is the one this frame steps, and the header describes it unstepped.
    if (ReplayActive())
    {
        ReplayFrameBegin();
    }
    if (s_journal.headerPending)
    {
        TakeHeader();
    }
    s_journal.inFrame = true;
}

void JournalPanelBegin()
{
    s_journal.inPanel = true;
    SnapshotSettings();
}

void JournalPanelEnd()
{
    if (ReplayActive())
    {
        ReplayPanelEnd();
    }
    RecordSettingChanges();
    s_journal.inPanel = false;
}

void JournalFrameEnd()
{
    if (ReplayActive())
    {
        ReplayFrameEnd();
    }
    Journal& j = s_journal;
    j.inFrame = false;
    if (j.headerPending)
    {
        return; // the new test's frames start at the next frame
    }
    if ((j.frame + 1) % k_digestPeriod == 0)
    {
        AppendLine(std::to_string(j.frame) + " digest " + DigestText(DigestWorld(g_test->World())));
    }
    ++j.frame;
    if (j.stopAtFrameEnd)
    {
        CloseRecording();
    }
}

void JournalQuit(int)
{
    if (ReplayActive())
    {
        ReplayQuitHere();
    }
    CloseRecording();
}

bool StartRecording(const std::string& path, std::string& error)
{
    Journal& j = s_journal;
    if (j.file != nullptr)
    {
        error = "a recording is running already";
        return false;
    }
    if (ReplayActive() && !Rerecording())
    {
        error = "a run is being replayed";
        return false;
    }
    // Written beside its name and renamed over it when the recording stops.
    std::string temp = path + ".XXXXXX";
    const int descriptor = ::mkstemp(temp.data());
    if (descriptor >= 0)
    {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(descriptor, 0666 & ~mask); // as a file the program created plainly
    }
    FILE* file = descriptor >= 0 ? ::fdopen(descriptor, "wb") : nullptr;
    if (file == nullptr)
    {
        error = "could not create a file beside " + path + ": " + std::strerror(errno);
        if (descriptor >= 0)
        {
            ::close(descriptor);
            std::remove(temp.c_str());
        }
        return false;
    }
    j.tempPath = temp;
    if (j.overflow)
    {
        // The run so far is not kept (too long, or recorded before): start from a restart.
        RestartTest();
    }
    j.file = file;
    j.path = path;
    j.written = 0;
    j.headerWritten = false;
    j.failed = false;
    j.stopAtFrameEnd = false;
    if (!j.headerPending)
    {
        WriteOut();
        AppendLine(std::to_string(j.inFrame ? j.frame + 1 : j.frame) + " record");
    }
    return true;
}

void StopRecording()
{
    if (s_journal.inFrame)
    {
        s_journal.stopAtFrameEnd = true;
    }
    else
    {
        CloseRecording();
    }
}

bool IsRecording()
{
    return s_journal.file != nullptr && !s_journal.stopAtFrameEnd;
}

const std::string& RecordingPath()
{
    return s_journal.path;
}
