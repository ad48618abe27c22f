// The replay of a recording: the shell rebuilt as the recording starts, its events handed to the
// shell on their frames, its digests compared with the world's, and the world files' texts it
// holds read in place of the files.

#include "Inspector.h"
#include "LiveFrames.h"
#include "LiveLink.h"
#include "RandomState.h"
#include "Recording.h"
#include "RecordingFormat.h"
#include "RecordingInternal.h"
#include "WorldFileReads.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

namespace
{

// Thrown by ReplayQuitHere to unwind out of the handler of a recorded event. DispatchPhase catches
// it around Dispatch and finishes the replay, so the rest of that handler does not run.
struct ReplayQuit
{
};

// The state of the one replay, held in s_replay. Loading a recording replaces it whole. The events
// are only indexed through next, but the reads, received changes and saves of run are taken off
// the front of their queues, so a second replay needs the recording loaded again.
struct Replay
{
    RecordedRun run;

    size_t next = 0; ///< the next event of run.events
    // The frame being run, counted from 0 and advanced by ReplayFrameEnd.
    int frame = 0;
    bool active = false;
    bool failed = false;
    int checked = 0;
    // The modifiers of the last key, button or wheel event dispatched; other events leave them as
    // they are.
    int modifiers = 0;
    // What g_inputModifiers was before the replay put ReplayModifiers there; null while there is
    // nothing to give back.
    int (*liveModifiers)() = nullptr;
    bool rerecording = false; ///< the run is recorded again: digests are written, not checked
    LiveFrameCoder live;      ///< reads the live rows' received changes
};

Replay s_replay;

int ReplayModifiers()
{
    return s_replay.modifiers;
}

/// The replay is over: the program's own input comes back.
void StopReplaying()
{
    s_replay.active = false;
    // Cleared once given back, so stopping twice, as EndReplay after a mismatch does, leaves the
    // input function alone.
    if (s_replay.liveModifiers != nullptr)
    {
        g_inputModifiers = s_replay.liveModifiers;
        s_replay.liveModifiers = nullptr;
    }
}

void ReplayMessage(const std::string& text)
{
    std::cout << s_replay.run.path << ": " << text << std::endl;
}

/// Ends the replay with a failure.
void ReplayMismatch(const std::string& text)
{
    ReplayMessage(text);
    // Outlives active: FinishReplay and RunHeadlessReplay read it after the replay has stopped.
    s_replay.failed = true;
    StopReplaying();
    ShowStatus("Replay: " + text);
}

/// Where the first body that differs is and how it moves.
std::string FirstDifference(const WorldDigest& now, const WorldDigest& recorded)
{
    // Compared first, because the walk below indexes both lists with one index and needs them
    // equally long.
    if (now.bodies.size() != recorded.bodies.size())
    {
        return "the world has " + std::to_string(now.bodies.size()) + " bodies, the recording " +
               std::to_string(recorded.bodies.size());
    }
    size_t index = 0;
    while (index < now.bodies.size() && now.bodies[index] == recorded.bodies[index])
    {
        ++index;
    }
    // A digest entry does not lead back to its body, so the body is found by taking index steps
    // along the world's list. This relies on DigestWorld listing the bodies in that same order.
    const b2Body* body = g_test->World()->GetBodyList();
    for (size_t i = 0; body != nullptr && i < index; ++i)
    {
        body = body->GetNext();
    }
    // With 3 bodies that all match, index ends at 3, the third step leaves the list and body is
    // null: the difference lies outside the bodies.
    if (body == nullptr)
    {
        return "every body matches, the rest of the world differs";
    }
    // Named as a saved file numbers it, as the panel and the messages do.
    std::string text =
        "first body that differs: " +
        (body == g_test->AnchorBody() ? std::string("the test's anchor body")
                                      : g_test->BodyTitle(const_cast<b2Body*>(body))) +
        " (" + std::to_string(now.bodies.size()) + " in the world)";
    const b2Vec2 p = body->GetPosition();
    const b2Vec2 v = body->GetLinearVelocity();
    return text + ", now at (" + FloatText(p.x) + ", " + FloatText(p.y) + "), angle " +
           FloatText(body->GetAngle()) + ", velocity (" + FloatText(v.x) + ", " + FloatText(v.y) +
           "), angular velocity " + FloatText(body->GetAngularVelocity());
}

void CompareDigest(const WorldDigest& recorded, int line, const std::string& where)
{
    if (s_replay.rerecording)
    {
        return;
    }
    const WorldDigest now = DigestWorld(g_test->World());
    // Counted before the comparison, a mismatch included. The count is printed only when nothing
    // failed, and then it is the number of matches.
    ++s_replay.checked;
    if (now == recorded)
    {
        return;
    }
    ReplayMismatch(where + " differs from the recording (line " + std::to_string(line) +
                   "): " + FirstDifference(now, recorded));
}

void FinishReplay()
{
    // A recorded quit on the end frame comes here twice, from DispatchPhase and then from
    // ReplayFrameBegin; the second call must do nothing.
    if (!s_replay.active)
    {
        return;
    }
    if (s_replay.rerecording)
    {
        StopReplaying();
        CloseRecording();
        return;
    }
    const RecordedRun& run = s_replay.run;
    if (run.hasEndDigest)
    {
        CompareDigest(run.endDigest, run.endLine,
                      "the end (frame " + std::to_string(run.endFrame) + ")");
    }
    // CompareDigest has already reported the mismatch and stopped the replay; going on would print
    // a success message after it.
    if (s_replay.failed)
    {
        return;
    }
    StopReplaying();
    const std::string text = std::to_string(s_replay.frame) + " frames replayed, " +
                             std::to_string(s_replay.checked) + " digests match";
    ReplayMessage(text);
    ShowStatus("Replay: " + text);
}

/// Handles one recorded event as the shell handled it.
void Dispatch(const RecordedEvent& event)
{
    const std::vector<std::string>& t = event.tokens;
    // Arguments start at token 1. The index is not checked here, so an event has to arrive with
    // all the tokens its kind uses.
    const auto arg = [&](size_t i) { return int(std::strtol(t[i].c_str(), nullptr, 10)); };
    switch (event.kind)
    {
    case EventKind::e_key:
        // Set before the handler is called, here and in the cases below, so that a handler asking
        // g_inputModifiers gets the recorded keys and not those held now.
        s_replay.modifiers = arg(2);
        HandleKey(static_cast<unsigned char>(arg(1)));
        return;
    case EventKind::e_keyup:
        s_replay.modifiers = arg(2);
        HandleKeyUp(static_cast<unsigned char>(arg(1)));
        return;
    case EventKind::e_special:
        s_replay.modifiers = arg(2);
        HandleSpecialKey(arg(1));
        return;
    case EventKind::e_button:
        s_replay.modifiers = arg(5);
        HandleMouseButton(arg(1), arg(2), arg(3), arg(4));
        return;
    case EventKind::e_motion:
        HandleMouseMotion(arg(1), arg(2));
        return;
    case EventKind::e_wheel:
        s_replay.modifiers = arg(4);
        HandleMouseWheel(arg(1), arg(2), arg(3));
        return;
    case EventKind::e_resize:
        HandleWindowResize(arg(1), arg(2));
        return;
    case EventKind::e_row:
        JournalEvent("row " + event.rest);
        AddWorldFileRow(event.rest);
        return;
    case EventKind::e_panel:
        RunPanelAction(event.rest);
        return;
    case EventKind::e_set:
        // A known setting (ReadRecording checked it), but a row may not have joined the list.
        if (!ApplyRecordedValue(*RecordedSetting(t[1]), RestAfter(event.rest, 1)))
        {
            ReplayMismatch("frame " + std::to_string(s_replay.frame) + " (line " +
                           std::to_string(event.line) + "): the list holds no row " +
                           RestAfter(event.rest, 1));
        }
        return;
    case EventKind::e_inspect:
        HandleInspectorEvent("inspect " + event.rest); // journalled again, as the panel does
        return;
    case EventKind::e_live:
        JournalEvent("live " + event.rest);
        g_testSelection = AddLiveRow(event.rest); // as a program's first world does
        return;
    }
}

/// Dispatches the events of this frame's input phase or its panel phase in the file's order.
void DispatchPhase(bool panelPhase)
{
    const std::vector<RecordedEvent>& events = s_replay.run.events;
    // Tests active on each turn, because an event can end the replay through ReplayMismatch.
    while (s_replay.active && s_replay.next < events.size())
    {
        const RecordedEvent& event = events[s_replay.next];
        // The first event of another frame or phase stays at next for its turn. With a key and
        // then a panel action on frame 5, the input phase handles the key and stops, and the panel
        // phase handles the action. Within a frame the input events must therefore stand ahead of
        // the panel events.
        if (event.frame != s_replay.frame || IsPanelEvent(event.kind) != panelPhase)
        {
            return;
        }
        // Moved on before the dispatch, so an event that throws still counts as handled.
        ++s_replay.next;
        try
        {
            Dispatch(event);
        }
        catch (const ReplayQuit&)
        {
            FinishReplay(); // the recorded run ended here
            return;
        }
    }
}

/// The world files' reads of a replayed run come from the recording.
class RecordingReads : public WorldFileReads
{
public:
    bool Replaying() const override { return s_replay.active; }

    void Recorded(const std::string& path, bool reload, const std::string* text,
                  const std::string& error) override
    {
        JournalRead(path, reload, text, error);
    }

    void Replayed(const std::string& path, bool reload, std::string& text,
                  std::string& error) override
    {
        std::deque<RecordedRead>& reads = s_replay.run.reads;
        // Reads must come in the recorded order: only the front entry is looked at, and both its
        // path and its reload flag have to match.
        if (reads.empty() || reads.front().path != path || reads.front().reload != reload)
        {
            // The caller gets an error as well, since the mismatch only stops the replay and the
            // reading code still goes on from here.
            error = "Could not read " + path + ": the recording holds no such read";
            ReplayMismatch("frame " + std::to_string(s_replay.frame) + ": the run reads " + path +
                           ", which the recording does not");
            return;
        }
        // A copy, because pop_front destroys the entry that a reference would name.
        const RecordedRead read = reads.front();
        reads.pop_front();
        text = read.text;
        error = read.error;
        JournalRead(path, reload, error.empty() ? &text : nullptr, error);
    }

    bool ReloadDue(const std::string& path) override
    {
        // A reload happens on the frame the recording gives it, whatever the file on disk does
        // meanwhile. The front entry alone decides, so an earlier read not yet taken holds it
        // back.
        const std::deque<RecordedRead>& reads = s_replay.run.reads;
        return !reads.empty() && reads.front().reload && reads.front().frame == s_replay.frame &&
               reads.front().path == path;
    }
};

/// The live rows of a replayed run take the changes the recording holds.
class RecordingLiveFrames : public LiveFrameLog
{
public:
    bool Replaying() const override { return s_replay.active; }

    void Recorded(const std::string& label, const LiveFrame& frame) override
    {
        JournalLive(label, frame);
    }

    bool Replayed(const std::string& label, bool shown, LiveFrame& frame) override
    {
        std::deque<RecordedLive>& received = s_replay.run.received;
        // Nothing to take yet: no change is left, the next one is for a later frame, or it is for
        // the other shown state on this frame. On frame 10 a front entry of frame 12 waits, while
        // one of frame 9 passes this test and is reported below as missed.
        if (received.empty() || received.front().frame > s_replay.frame ||
            (received.front().frame == s_replay.frame && received.front().shown != shown))
        {
            return false;
        }
        const RecordedLive entry = std::move(received.front());
        received.pop_front();
        if (entry.frame < s_replay.frame)
        {
            ReplayMismatch("frame " + std::to_string(s_replay.frame) +
                           ": the run did not take the change of " + entry.label +
                           " that the recording holds on frame " + std::to_string(entry.frame) +
                           " (line " + std::to_string(entry.line) + ")");
            return false;
        }
        // The order among the rows counts too: a change is not kept for a later row but ends the
        // replay.
        if (entry.label != label)
        {
            ReplayMismatch("frame " + std::to_string(s_replay.frame) + ": the run's row " + label +
                           " takes a change the recording gives " + entry.label + " (line " +
                           std::to_string(entry.line) + ")");
            return false;
        }
        std::string error;
        size_t bad = 0;
        if (!s_replay.live.Decode(label, entry.lines, frame, error, bad))
        {
            Refused(error + " (line " + std::to_string(entry.line + 1 + int(bad)) + ")");
            return false;
        }
        frame.shown = entry.shown;
        return true;
    }

    void Refused(const std::string& why) override
    {
        ReplayMismatch("frame " + std::to_string(s_replay.frame) + ": " + why);
    }
};

/// Puts back the world switches and the fit the recording kept aside.
void RestoreKeptState(const RecordedRun& run)
{
    if (!run.hasKept && !run.hasFit)
    {
        return;
    }
    // Starts from the shell's present state, so whichever half the recording lacks, switches or
    // fit, keeps its value when the whole is set again.
    KeptShellState state = GetKeptShellState();
    if (run.hasKept)
    {
        state.switchesKept = run.kept.switchesKept;
        state.switches = run.kept.switches;
    }
    if (run.hasFit)
    {
        state.fitted = run.kept.fitted;
        state.fit = run.kept.fit;
        state.fitWidth = run.kept.fitWidth;
        state.fitHeight = run.kept.fitHeight;
        state.fitCurrent = run.kept.fitCurrent;
    }
    SetKeptShellState(state);
}

} // namespace

// The object has no state of its own; its answers come from s_replay, so one instance serves each
// recording loaded.
WorldFileReads& RecordedReads()
{
    static RecordingReads s_reads;
    return s_reads;
}

LiveFrameLog& RecordedLiveFrames()
{
    static RecordingLiveFrames s_frames;
    return s_frames;
}

bool Rerecording()
{
    return s_replay.rerecording;
}

void ReplayFrameBegin()
{
    DispatchPhase(false);
    // Tested after the input phase, so input events recorded on the end frame still act on the
    // world before the end digest is compared. With endFrame at 100, frames 0 to 99 have been
    // completed and the message says 100 frames replayed.
    if (s_replay.frame == s_replay.run.endFrame)
    {
        FinishReplay();
    }
}

void ReplayPanelEnd()
{
    DispatchPhase(true);
}

void ReplayFrameEnd()
{
    // Frames without a recorded digest pass unchecked. An entry pairs the line number, first, with
    // the digest, second.
    const auto digest = s_replay.run.digests.find(s_replay.frame);
    if (digest != s_replay.run.digests.end())
    {
        CompareDigest(digest->second.second, digest->second.first,
                      "frame " + std::to_string(s_replay.frame));
    }
    // Comes last, so that the lookup and the messages above name the frame that has just run.
    ++s_replay.frame;
}

void ReplayQuitHere()
{
    if (s_replay.rerecording)
    {
        CloseRecording();
    }
    // Has to be reached from within Dispatch, as the catch in DispatchPhase stands around that
    // call only.
    throw ReplayQuit();
}

bool LoadReplayText(const std::string& name, const std::string& text, std::string& error)
{
    std::istringstream in(text);
    // Read into a local, so that a recording that fails to read leaves the loaded one untouched.
    RecordedRun run;
    run.path = name;
    if (!ReadRecording(in, run, error))
    {
        return false;
    }
    // Also clears rerecording and liveModifiers, so loading belongs before BeginReplay, and
    // RunHeadlessReplay sets its flag after it.
    s_replay = Replay();
    s_replay.run = std::move(run);
    return true;
}

bool LoadReplay(const std::string& path, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file.is_open())
    {
        error = path + ": could not open the recording: " + std::strerror(errno);
        return false;
    }
    RecordedRun run;
    run.path = path;
    if (!ReadRecording(file, run, error))
    {
        return false;
    }
    // A failing device can look like the end of the file to the reader, so a run that was read
    // without complaint is still refused here.
    if (file.bad())
    {
        error = path + ": could not read the recording";
        return false;
    }
    s_replay = Replay();
    s_replay.run = std::move(run);
    return true;
}

int BeginReplay()
{
    Replay& r = s_replay;
    const RecordedRun& run = r.run;
    // Set before the rows and the test are made: from here on RecordingReads answers that it is
    // replaying, so files read during the setup come from the recording too.
    r.active = true;
    r.failed = false;
    r.frame = 0;
    r.next = 0;
    r.checked = 0;
    r.live.Reset();
    r.liveModifiers = g_inputModifiers;
    g_inputModifiers = ReplayModifiers;

    ForgetWorldFiles();
    for (size_t i = 0; i < run.rows.size(); ++i)
    {
        // liveRows holds positions in run.rows, and both kinds join in the recorded order.
        if (run.liveRows.count(i) != 0)
        {
            AddLiveRow(run.rows[i]);
        }
        else
        {
            AddWorldFileRow(run.rows[i]);
        }
    }
    g_testIndex = run.test;
    CreateFirstTest();
    // The view, the settings and the switches follow the test's creation, so the recorded values
    // replace whatever creating it set.
    g_windowWidth = run.width;
    g_windowHeight = run.height;
    g_panelWidth = k_panelWidth; // a recording without a "panelWidth" line had the first width
    g_settings.viewCenter = run.camera;
    g_viewZoom = run.zoom;
    g_panning = run.panning;
    g_panLastWorld = run.panLast;
    // Comes after the default panel width above, so that a recorded panelWidth wins over it.
    for (const RecordedRun::Set& set : run.sets)
    {
        ApplyRecordedValue(*set.row, set.value); // the rows are the header's: it names one
    }
    for (const auto& [flag, value] : run.switches)
    {
        *flag->value = value;
    }
    RestoreKeptState(run);
    // Restored after the test is created, so random numbers drawn in creating it do not shift
    // those the replayed frames draw.
    if (!run.random.empty())
    {
        RestoreRandomState(run.random);
    }
    ApplyWindowSize(run.width, run.height);
    return run.leadIn;
}

bool ReplayActive()
{
    return s_replay.active;
}

bool ReplayFailed()
{
    return s_replay.failed;
}

// Stops without comparing the end digest or printing a result.
void EndReplay()
{
    StopReplaying();
}

std::string ReplaySavedPath()
{
    // Each call uses up one recorded save, in order; an empty string means that none is left.
    std::deque<std::string>& saves = s_replay.run.saves;
    if (saves.empty())
    {
        return std::string();
    }
    std::string path = saves.front();
    saves.pop_front();
    return path;
}

namespace
{

/// While a long headless replay runs with the standard error on a terminal, one line there,
/// rewritten in place at most ten times a second and erased at the end: "FILE: frame F of E
/// (P%)". A replay shorter than a tenth of a second shows nothing.
class ReplayProgress
{
public:
    ReplayProgress() : m_shown(false), m_terminal(::isatty(STDERR_FILENO) == 1) {}
    ~ReplayProgress()
    {
        if (m_shown)
        {
            // Goes back to the start of the line and clears it, leaving the terminal as if nothing
            // had been shown.
            std::cerr << "\r\033[K" << std::flush;
        }
    }
    ReplayProgress(const ReplayProgress&) = delete;
    ReplayProgress& operator=(const ReplayProgress&) = delete;

    void Update(int frame, int endFrame)
    {
        // The mask lets through frames 0, 256, 512 and so on, so the clock is not read on every
        // frame.
        if (!m_terminal || (frame & 255) != 0)
        {
            return;
        }
        const Clock::time_point now = Clock::now();
        if (now < m_next)
        {
            return;
        }
        m_next = now + std::chrono::milliseconds(100);
        if (!m_started)
        {
            m_started = true; // the first interval passes quietly
            return;
        }
        // 100LL makes the product 64 bits wide, as a 32-bit one would overflow beyond frame
        // 21474836. Frame 512 of 2048 gives 25, and an end frame of 0 gives 100 instead of a
        // division by zero.
        const long long percent = endFrame > 0 ? 100LL * frame / endFrame : 100;
        std::cerr << "\r" << s_replay.run.path << ": frame " << frame << " of " << endFrame << " ("
                  << percent << "%)\033[K" << std::flush;
        m_shown = true;
    }

private:
    using Clock = std::chrono::steady_clock;
    bool m_shown;
    bool m_terminal;
    bool m_started = false;
    Clock::time_point m_next = Clock::now() + std::chrono::milliseconds(100);
};

} // namespace

int RunHeadlessReplay(const std::string& recordPath)
{
    g_drawingEnabled = false;
    s_replay.rerecording = !recordPath.empty();
    BeginReplay();
    if (s_replay.rerecording)
    {
        // Started once BeginReplay has rebuilt the shell, and before the first frame runs.
        std::string error;
        if (!StartRecording(recordPath, error))
        {
            std::cout << "Not recording: " << error << std::endl;
            return 1;
        }
    }
    {
        ReplayProgress progress;
        // Ends when FinishReplay or a mismatch clears active, so RunHeadlessFrame has to go
        // through the replay's frame functions.
        while (s_replay.active)
        {
            RunHeadlessFrame();
            progress.Update(s_replay.frame, s_replay.run.endFrame);
        }
    }
    if (s_replay.rerecording)
    {
        return RecordingWriteFailed() ? 1 : 0;
    }
    return s_replay.failed ? 1 : 0;
}
