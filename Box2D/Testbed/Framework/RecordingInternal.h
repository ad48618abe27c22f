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
