// What the run recorder keeps of a live row's world (LiveLink.h): every change the running live
// row took from its program, so that a recorded live session replays, headless or in the
// window, with no program connected. The framework owns this interface; the live row calls it,
// and the recorder (RecordingJournal.cpp, RecordingReplay.cpp) answers it.
//
// A change is a recording's "received" entry (the README's "The recording format"), or a
// "shown" one, of the same lines, for the timeline's past frame a save took:
//
//     FRAME received LABEL
//     | TEXT          a line of the program's whole world, as it sent it
//     + TEXT          more of the same line (a line is cut every k_liveTextChunk bytes)
//     = N             N lines the same as at the same place in the row's previous world text
//     ~ FIRST S...    the states of bodies FIRST, FIRST + 1, ... (the text's body index)
//
// A whole world comes first, then the states of the bodies whose state is not the world's
// already, each with only what changed: two hexadecimal digits of bits (1 x, 2 y, 4 angle,
// 8 and 16 the linear velocity's x and y, 32 the angular velocity: given; 64 awake), then each
// value given as the 8 hexadecimal digits of its float's bits (a body at rest costs nothing, a
// body moving straight on its origin's two values).

#ifndef LIVE_FRAMES_H
#define LIVE_FRAMES_H

#include "WorldJsonLink.h"

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

/// A body's state where it changed: the values of `given` (bits of LiveBodyChange::Field),
/// and whether it is awake; the others stay as they are.
struct LiveBodyChange
{
    enum Field : unsigned
    {
        e_x = 1,
        e_y = 2,
        e_angle = 4,
        e_vx = 8,
        e_vy = 16,
        e_spin = 32,
        e_all = 63,
    };
    std::size_t index = 0; ///< the body's place in the world text's "body" array
    unsigned given = 0;
    worldjson::LinkBodyState state;

    /// What `to` changes of `from`: the values whose bits differ, and `to`'s awake flag.
    static LiveBodyChange Between(std::size_t index, const worldjson::LinkBodyState& from,
                                  const worldjson::LinkBodyState& to);
    /// Whether nothing changes.
    bool None(const worldjson::LinkBodyState& from) const;
    /// `from` with the change made.
    worldjson::LinkBodyState Applied(const worldjson::LinkBodyState& from) const;
};

/// One change of a live row's world: the program's whole world and/or bodies' states.
struct LiveFrame
{
    /// Not from the program: the timeline's past frame on screen, which the row took for a
    /// save ("Take a copy"); a "shown" entry.
    bool shown = false;
    bool whole = false; ///< `text` is a whole world, put in place of the shown one first
    std::string text;
    /// The bodies whose state is not the world's, by index, ascending.
    std::vector<LiveBodyChange> states;

    bool Empty() const { return !whole && states.empty(); }
};

/// Whether two states are the same bit for bit.
bool SameBodyState(const worldjson::LinkBodyState& a, const worldjson::LinkBodyState& b);

/// The bytes of a text line one "|" or "+" line holds at most.
constexpr std::size_t k_liveTextChunk = std::size_t(1) << 20;
/// The states one "~" line holds at most.
constexpr std::size_t k_liveStatesPerLine = 4096;

/// Writes and reads the lines of "received" entries. Both ends keep each row's last whole text,
/// which the next one's "=" lines refer to; a journal, a recording and a replay each start with
/// none (Reset).
class LiveFrameCoder
{
public:
    /// The lines of row `label`'s change `frame`, each after a '\n'.
    std::string Encode(const std::string& label, const LiveFrame& frame);
    /// Reads an entry's `lines` (each ending in '\n') for row `label`. False when they are not
    /// an entry, with `error` set and `badLine` the 0-based line of `lines` that is wrong.
    bool Decode(const std::string& label, const std::string& lines, LiveFrame& frame,
                std::string& error, std::size_t& badLine);
    void Reset() { m_texts.clear(); }

private:
    std::map<std::string, std::string> m_texts; ///< each row's last whole text
};

/// Whether `line` is a line of a "received" entry (it starts with '|', '+', '=' or '~').
bool IsLiveFrameLine(const std::string& line);

/// The recorder's side of live rows; lives as long as the program.
class LiveFrameLog
{
public:
    virtual ~LiveFrameLog() = default;
    /// True while a recorded run is replayed: live rows take their changes from Replayed.
    virtual bool Replaying() const = 0;
    /// The running live row `label` took `frame` (from its program, or from Replayed).
    virtual void Recorded(const std::string& label, const LiveFrame& frame) = 0;
    /// While replaying: the change the recorded run's row `label` took at this point, if any,
    /// from its program or (`shown`) from the timeline.
    virtual bool Replayed(const std::string& label, bool shown, LiveFrame& frame) = 0;
    /// While replaying: a recorded change could not be taken (a world the reader refuses, a
    /// state of a body the world does not have): the run is off the recording.
    virtual void Refused(const std::string& why) = 0;
};
LiveFrameLog& RecordedLiveFrames();

#endif
