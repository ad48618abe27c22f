// The session's timeline: the frames of the running test kept since it started (or since the
// oldest frame the memory budget still holds), to show a past frame as it was drawn and to go on
// from one (a branch). Switching tests, a restart and a reload start a new timeline.
//
// A frame is kept when the world stepped in it (a paused frame is the frame before it); kept
// frames are numbered from 0, the test's first, each knowing the recorder's frame it was. Other
// parts of the testbed that keep something per frame (the plots) listen to it and keep the same
// span.

#ifndef TIMELINE_H
#define TIMELINE_H

#include <box2d/box2d.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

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
    /// Bytes the listener holds for the frames kept: the budget counts them with the
    /// timeline's own.
    virtual size_t BytesKept() const { return 0; }
};
/// The listener stays registered until removed; it is called on the shell's thread.
void AddTimelineListener(TimelineListener* listener);
void RemoveTimelineListener(TimelineListener* listener);

/// Memory the kept frames may take, bytes (256 MB unless set), what the listeners keep for them
/// included: beyond it the oldest go first.
constexpr size_t k_defaultTimelineBudget = size_t(256) << 20;
size_t TimelineBudget();
/// Sets the budget (at least one frame is always kept) and drops what is beyond it now.
void SetTimelineBudget(size_t bytes);
/// Bytes the kept frames take now in the timeline itself (TimelineListenersBytes: in its
/// listeners).
size_t TimelineBytes();
size_t TimelineListenersBytes();
/// Seconds spent keeping frames since the timeline started (what keeping costs the frames).
double TimelineKeepingSeconds();
/// Simulated seconds of frame `frame` (a kept one; else 0): the sum of the time steps up to it.
double TimelineFrameTime(int frame);
/// "frame 812 of 1,340, 13.5 s": the frame on screen, the newest kept and the shown one's time.
std::string TimelineLine();

/// What one body was at the end of a kept frame.
struct KeptBodyState
{
    b2Vec2 position = b2Vec2(0.0f, 0.0f);
    float angle = 0.0f;
    b2Vec2 velocity = b2Vec2(0.0f, 0.0f);
    float angularVelocity = 0.0f;
    bool awake = false;
};
/// The state of `body` (a body of the running world) at the end of frame `frame`; false when
/// that frame is not kept or the body was not in the world as it was then.
bool KeptStateOf(int frame, const b2Body* body, KeptBodyState& state);

/// The past frame on screen as a world: the exact text of the running world as it was made up
/// then, and each body of the text's "body" array as it was at that frame. False while the live
/// frame is on screen.
bool ShownFrameWorld(std::string& text, std::vector<KeptBodyState>& states);

struct WorldRemap;
/// The running test put another world in place of its own (a live row's new whole world): the
/// kept frames know the old world's bodies by the new ones that stand for them (`remap`), so
/// that a body is found in the frames before (KeptStateOf, the selection at a past frame).
void TimelineWorldReplaced(const WorldRemap& remap);

/// The timeline's keys, taken before the shell's: ',' and '.' one frame back and forward,
/// '<' and '>' one second, 'l' back to the live frame. True when `key` was one of them.
bool TimelineKey(unsigned char key);

/// How an input event meets a past frame on screen.
enum class TimelineEvent
{
    e_view,   ///< leaves the world alone (camera, help, keys up): handled at once
    e_branch, ///< acts on the world: the world is rebuilt at the shown frame first
};
/// Called first by each input handler and panel action with a call that handles the event
/// again. While a past frame is shown, an e_branch event starts a branch: the world is
/// rebuilt as it was at that frame at the next frame's start, and every event from then until
/// the rebuilt world has settled waits and is handled after it, in order (input events before
/// a frame's step, panel events in the panel's phase, as a replay hands them over). True when
/// the event was taken to wait; the handler then returns.
/// `modifiers`: the event's modifier keys (g_inputModifiers), handed to it again with it; -1
/// for an event that reads none.
bool TimelineDefers(TimelineEvent kind, bool panelEvent, int modifiers,
                    std::function<void()> again);

// The shell's hooks, in the order of a frame.
/// A new test replaces the running one (switch, restart, reload): a new timeline.
void TimelineTestReplaced();
/// Before the journal's frame begins: carries out a branch asked for, and the events that
/// waited for it.
void TimelineBeginFrame();
/// Around the test's step: a past frame on screen keeps the running world's drawing off and
/// draws the kept frame instead; a live frame in which the world stepped is kept.
void TimelineBeforeStep();
void TimelineAfterStep();
/// Around the panel's drawing.
void TimelinePanelBegin();
void TimelinePanelEnd();
/// Whether the shell draws over the scene what belongs to the running world (the selection's
/// outline): false while a past frame is shown, which draws its own.
bool TimelineShowsLive();

/// The panel's "Timeline" section: where the timeline is, a slider that scrubs, the budget.
void DrawTimelineSection();

/// Forgets every kept frame, as at start-up (the listeners stay, told TimelineStarted).
void ResetTimeline();

#endif
