// What the recorder's journal (RecordingJournal.cpp) and its replay (RecordingReplay.cpp) ask of
// each other.

#ifndef RECORDING_INTERNAL_H
#define RECORDING_INTERNAL_H

#include <string>

// The journal's side.
/// Ends the recording now: the end line, then the file renamed over its name.
void CloseRecording();
/// Journals a read of a world file: its text, or (text null) the error it failed with.
void JournalRead(const std::string& path, bool reload, const std::string* text,
                 const std::string& error);
/// Journals a change the running live row `label` took (LiveFrames.h).
void JournalLive(const std::string& label, const struct LiveFrame& frame);
/// Whether writing the recording failed.
bool RecordingWriteFailed();
/// The frame the journal is at: the current one within a frame, else the next one.
int JournalFrame();
/// The journal as a recording of the run through frame `lastFrame` (the events of later
/// frames left out, an end line after it), from which a replay rebuilds the run as it was at
/// the end of that frame. Empty when the journal does not hold the run from its start (it was
/// let go as too long) or no frame has begun since the test was replaced.
std::string JournalTextThrough(int lastFrame);

/// Reads the recording `text` (named `name` in messages) and makes it the run to replay, as
/// LoadReplay does a file's.
bool LoadReplayText(const std::string& name, const std::string& text, std::string& error);

// The replay's side, each called while a replay is active.
/// The run is replayed to be recorded again: digests are written, not checked.
bool Rerecording();
/// The frame's input events; the replay's end when this is its last frame.
void ReplayFrameBegin();
/// The frame's panel events.
void ReplayPanelEnd();
/// Checks the frame's digest and goes on to the next frame.
void ReplayFrameEnd();
/// The recorded run quit here: unwinds to the dispatch of the replay's event.
[[noreturn]] void ReplayQuitHere();

#endif
