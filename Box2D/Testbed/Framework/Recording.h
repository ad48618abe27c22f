// Recorded runs: the journal of the running test (its state when it was created and every input
// event the shell has handled since, by frame), its recording to a file, and the replay of such
// a file, in the window or headless. The format is described in the README ("Recorded runs").

#ifndef RECORDING_H
#define RECORDING_H

#include <box2d/box2d.h>

#include <cstdint>
#include <string>
#include <vector>

/// Frames between two digests of the world in a recording.
constexpr int k_digestPeriod = 60;
/// The first line of every recording.
const char* const k_recordingMagic = "testbed-recording 1";

/// Every body's transform and velocities, bit for bit, in the world's body order (newest
/// first): one 32-bit FNV-1a hash per body and a 64-bit one over all of them.
struct WorldDigest
{
    uint64_t world = 0;
    std::vector<uint32_t> bodies;

    bool operator==(const WorldDigest& other) const
    {
        return world == other.world && bodies == other.bodies;
    }
};
WorldDigest DigestWorld(const b2World* world);

/// The text of a recording's line after its first `count` blank-separated tokens and the
/// blanks after them (a path, a name, a field's label).
std::string RestAfter(const std::string& line, int count);

// The shell's hooks: each input handler and panel action reports itself, the frame reports
// its phases. Outside a recording they keep the journal from which a recording started in the
// middle of a run begins.
/// An input event the shell is about to handle, as "NAME ARG...".
void JournalEvent(const std::string& event);
/// A panel action about to run; first records what the panel changed before it.
void JournalPanelAction(const std::string& name);
/// The running test is about to be replaced: without a recording, the journal starts again.
void JournalTestReplaced();
void JournalFrameBegin();
void JournalPanelBegin();
void JournalPanelEnd();
void JournalFrameEnd();
/// The program is about to end with `code`: a recording ends here. While a run is replayed,
/// ends the replay instead (the program goes on).
void JournalQuit(int code);

/// Starts writing the journal to `path` (replaced atomically when the recording stops) and
/// every event from now on. On failure returns false with the reason in `error`.
bool StartRecording(const std::string& path, std::string& error);
/// Ends the recording at the end of the current frame (at once between frames).
void StopRecording();
bool IsRecording();
/// Where the recording goes (or went last).
const std::string& RecordingPath();

/// Reads the recording `path` and, if it is well formed, makes it the run to replay. Otherwise
/// returns false with one line in `error` that names the line number.
bool LoadReplay(const std::string& path, std::string& error);
/// Rebuilds the shell as the recording starts (list rows, test, settings, camera, random
/// numbers) and starts replaying it. Returns the frames of the lead-in: the part of the run
/// before the recording began, which a window replay runs through at once.
int BeginReplay();
/// True from BeginReplay until the recording's end, a recorded quit or a mismatch.
bool ReplayActive();
/// True once a digest differed (or the replay went off the recording).
bool ReplayFailed();
/// Stops replaying; the run goes on live.
void EndReplay();
/// The path a recorded save went to, taken from the recording; empty when it failed.
std::string ReplaySavedPath();
/// Replays the loaded recording without a window or GL, as fast as the machine goes; returns
/// the exit status: 0 when every digest matched, 1 at the first that did not. With a
/// `recordPath`, records the replayed run there instead of checking it (new digests: how a
/// recording is made again after a change that alters what the testbed computes).
int RunHeadlessReplay(const std::string& recordPath = std::string());

#endif
