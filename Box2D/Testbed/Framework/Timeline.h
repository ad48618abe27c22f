// The session's timeline: the frames of the running test kept since it started (or since the
// oldest frame the memory budget still holds), to show a past frame as it was drawn and to go on
// from one (a branch). Switching tests, a restart and a reload start a new timeline.
//
// Frames are numbered from 0, the test's first frame, as the recorder numbers them. Other parts
// of the testbed that keep something per frame (the plots) listen to it and keep the same span.

#ifndef TIMELINE_H
#define TIMELINE_H

#include <box2d/box2d.h>

/// The frames the timeline holds and the one on screen.
struct TimelineSpan
{
    int first = 0;    ///< oldest frame kept
    int last = -1;    ///< newest frame kept (the live one); -1 before the first frame
    int shown = -1;   ///< the frame on screen: `last` while live, else a past frame
    bool live = true; ///< the running world is on screen
};
TimelineSpan GetTimelineSpan();

/// Shows frame `frame` (clamped to the span; pauses the test). `last` goes back to live.
void SeekTimeline(int frame);

/// Told of what the timeline keeps and drops, in the order it happens.
class TimelineListener
{
public:
    virtual ~TimelineListener() = default;
    /// A new timeline starts (test switch, restart, reload): everything kept is dropped.
    virtual void TimelineStarted() = 0;
    /// Live frame `frame` was kept; `world` is the running world as it is at the end of that
    /// frame's step.
    virtual void FrameKept(int frame, const b2World* world) = 0;
    /// Only frames first..last are kept from now on (the budget dropped older ones, or a branch
    /// dropped the later ones).
    virtual void FramesKept(int first, int last) = 0;
};
/// The listener stays registered until removed; it is called on the shell's thread.
void AddTimelineListener(TimelineListener* listener);
void RemoveTimelineListener(TimelineListener* listener);

#endif
