// The timeline: what each live frame in which the world stepped left behind (every body's
// transform, velocities and whether it was awake), the world's exact text each time its make-up
// changed (bodies, fixtures, joints, an edit), and the branch that rebuilds the running world
// at a kept frame by replaying the journal to it.
//
// Index: the kept frames and their budget; drawing a past frame; seeking and the keys; the
// branch (events that wait for it, the rebuild, the frames that settle it); the shell's hooks.

#include "Timeline.h"

#include "Camera.h"
#include "DebugDraw.h"
#include "Inspector.h"
#include "Recording.h"
#include "RecordingFormat.h"
#include "RecordingInternal.h"
#include "Shell.h"
#include "Test.h"
#include "WorldFiles.h"
#include "WorldJsonMemory.h"
#include "WorldJsonSerializer.h"

#include <GL/freeglut.h>
#include <GL/glu.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <iostream>
#include <memory>
#include <unordered_map>
#include <vector>

namespace
{

/// Floats kept per body and frame: position (2), angle, linear velocity (2), angular velocity.
constexpr size_t k_floatsPerBody = 6;

/// The world's make-up at a frame: its text in the library's exact form, and for each body the
/// text holds (in the order a world read from it lists them, newest first) its place in the
/// running world's body list at the time.
struct Keyframe
{
    size_t Bytes() const
    {
        return sizeof(*this) + places.capacity() * sizeof(int) +
               bodies.capacity() * sizeof(const b2Body*);
    }
    uint64_t id = 0;
    uint64_t makeUp = 0; ///< MakeUpOf the world it was taken of
    std::string text;
    std::vector<int> places;
    /// The running world's bodies then, in its list's order: a body's place in a kept frame.
    std::vector<const b2Body*> bodies;
};

struct KeptFrame
{
    int journalFrame = 0;
    double time = 0.0;     ///< simulated seconds since the timeline began
    uint64_t keyframe = 0; ///< Keyframe::id of the world's make-up
    /// The camera the frame was drawn with (the test may move it in its step).
    b2Vec2 center = b2Vec2(0.0f, 0.0f);
    float zoom = 1.0f;
    size_t bodies = 0; ///< in the running world's body list
    /// k_floatsPerBody per body in the body list's order, then one bit a body (awake), 32 to
    /// a float's bits: one allocation a frame.
    /// Shared with the frame before when the same (nothing moved: a world asleep), counted once
    /// in the timeline's bytes (not in Bytes()).
    std::shared_ptr<const float[]> states;
    size_t StateFloats() const { return StateFloats(bodies); }
    static size_t StateFloats(size_t bodies)
    {
        return bodies * k_floatsPerBody + (bodies + 31) / 32;
    }
    std::vector<float> drawing; ///< what the test's drawing needs beyond the world

    bool Awake(size_t place) const
    {
        uint32_t word;
        std::memcpy(&word, &states[bodies * k_floatsPerBody + place / 32], sizeof word);
        return (word >> (place % 32) & 1u) != 0;
    }
    size_t Bytes() const { return sizeof(*this) + drawing.capacity() * sizeof(float); }
};

/// An event that waits for a branch, with the modifier keys it came with (-1: none read).
struct Waiting
{
    int modifiers;
    std::function<void()> again;
};

/// The modifiers of the waiting event handed over now.
int s_waitingModifiers = 0;
int WaitingModifiers()
{
    return s_waitingModifiers;
}

/// The waiting of a branch: asked (the rebuild comes at the next frame's start), then settling
/// (the frame after the rebuild: the panel's events and settings come back in its panel
/// phase; the input events at the start of the frame after).
enum class BranchStage
{
    e_none,
    e_asked,
    e_settling,
};

struct TimelineState
{
    std::deque<KeptFrame> frames;
    int first = 0; ///< number of frames.front()
    std::deque<Keyframe> keyframes;
    uint64_t nextKeyframe = 1;
    size_t bytes = 0;
    size_t budget = k_defaultTimelineBudget;
    int shown = -1;
    bool live = true;
    double time = 0.0;
    double keepingSeconds = 0.0;
    unsigned generation = 0; ///< the running test's world generation the frames are of

    // The step under way.
    bool stepping = false;    ///< the world steps in this frame (not paused, a time step)
    bool drawingWasOn = true; ///< g_drawingEnabled before a past frame turned it off
    b2Vec2 stepCenter = b2Vec2(0.0f, 0.0f); ///< the camera when the step began
    float stepZoom = 1.0f;
    /// The camera once the timeline left the live frame (after the first step that shows a past
    /// frame: a test that follows a body has moved it there): a past frame is drawn with its
    /// own, moved and zoomed as the user has moved and zoomed the view since.
    b2Vec2 seekCenter = b2Vec2(0.0f, 0.0f);
    float seekZoom = 1.0f;
    bool seekCameraDue = false;
    bool inPanel = false;

    // A branch.
    BranchStage stage = BranchStage::e_none;
    int branchFrame = -1;
    std::vector<Waiting> inputEvents;
    std::vector<Waiting> panelEvents;
    std::vector<std::string> settings; ///< the recorded settings' values when it was asked
    bool rebuilding = false;           ///< a rebuild's replay runs: the hooks keep still
    bool handingOver = false; ///< the timeline hands events to the shell itself: none waits
    std::unique_ptr<float[]> stateScratch; ///< where a frame's states are written first
    size_t stateScratchFloats = 0;

    /// A world read from a keyframe's text, to draw kept frames with.
    uint64_t scratchKeyframe = 0;
    std::unique_ptr<b2World, worldjson::WorldDeleter> scratch;
    /// The scratch world's body that each body of the keyframe's running world is.
    std::unordered_map<const b2Body*, const b2Body*> scratchOf;
    int scratchFrame = -1; ///< the kept frame its bodies are at
};

TimelineState s_timeline;
std::vector<TimelineListener*> s_listeners;

int LastFrame()
{
    return s_timeline.first + int(s_timeline.frames.size()) - 1;
}

const KeptFrame* FrameAt(int frame)
{
    const TimelineState& t = s_timeline;
    if (frame < t.first || frame > LastFrame())
    {
        return nullptr;
    }
    return &t.frames[size_t(frame - t.first)];
}

const Keyframe* KeyframeOf(uint64_t id)
{
    for (const Keyframe& keyframe : s_timeline.keyframes)
    {
        if (keyframe.id == id)
        {
            return &keyframe;
        }
    }
    return nullptr;
}

uint64_t Mix(uint64_t hash, uint64_t value)
{
    hash = (hash ^ value) * 0x9e3779b97f4a7c15ull;
    return hash ^ (hash >> 29);
}

/// A hash of what the world is made of, beside where its bodies are: the bodies and their
/// kind, fixtures and joints by address, which bodies take part, and the edits made to it.
uint64_t MakeUpOf(const b2World* world)
{
    uint64_t hash = 14695981039346656037ull;
    for (const b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext())
    {
        hash = Mix(hash, uintptr_t(body));
        hash = Mix(hash, uint64_t(body->GetType()) | (uint64_t(body->IsEnabled()) << 8));
        for (const b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr;
             fixture = fixture->GetNext())
        {
            hash = Mix(hash, uintptr_t(fixture));
        }
    }
    for (const b2Joint* joint = world->GetJointList(); joint != nullptr; joint = joint->GetNext())
    {
        hash = Mix(hash, uintptr_t(joint));
    }
    return Mix(hash, g_inspector.Changes());
}

void TellStarted()
{
    for (TimelineListener* listener : std::vector<TimelineListener*>(s_listeners))
    {
        listener->TimelineStarted();
    }
}

void TellKept()
{
    for (TimelineListener* listener : std::vector<TimelineListener*>(s_listeners))
    {
        listener->FramesKept(s_timeline.first, LastFrame());
    }
}

/// What dropping `frame` gives back: its own bytes, and its states' when no other frame
/// shares them.
size_t BytesDropped(const KeptFrame& frame)
{
    return frame.Bytes() +
           (frame.states.use_count() == 1 ? frame.StateFloats() * sizeof(float) : 0);
}

/// Keyframes no kept frame refers to any more go.
void DropUnusedKeyframes()
{
    TimelineState& t = s_timeline;
    while (!t.keyframes.empty() &&
           (t.frames.empty() || t.keyframes.front().id < t.frames.front().keyframe))
    {
        t.bytes -= t.keyframes.front().text.capacity() + t.keyframes.front().Bytes();
        t.keyframes.pop_front();
    }
    while (!t.keyframes.empty() &&
           (t.frames.empty() || t.keyframes.back().id > t.frames.back().keyframe))
    {
        t.bytes -= t.keyframes.back().text.capacity() + t.keyframes.back().Bytes();
        t.keyframes.pop_back();
    }
}

/// Drops the oldest frames beyond the budget (the newest always stays); true when any went.
/// The listeners' bytes are counted as an even share per frame: they drop theirs when told.
bool KeepWithinBudget()
{
    TimelineState& t = s_timeline;
    bool dropped = false;
    size_t theirs = TimelineListenersBytes();
    const size_t theirsPerFrame = t.frames.empty() ? 0 : theirs / t.frames.size();
    while (t.frames.size() > 1 && t.bytes + theirs > t.budget)
    {
        theirs -= std::min(theirs, theirsPerFrame);
        t.bytes -= BytesDropped(t.frames.front());
        t.frames.pop_front();
        ++t.first;
        dropped = true;
        DropUnusedKeyframes();
    }
    if (dropped && t.shown < t.first)
    {
        t.shown = t.first;
    }
    return dropped;
}

void ForgetFrames()
{
    TimelineState& t = s_timeline;
    t.frames.clear();
    t.keyframes.clear();
    t.first = 0;
    t.bytes = 0;
    t.shown = -1;
    t.live = true;
    t.time = 0.0;
    t.keepingSeconds = 0.0;
    t.scratch.reset();
    t.scratchKeyframe = 0;
    t.scratchFrame = -1;
    t.scratchOf.clear();
}

/// A new timeline: everything kept goes, the listeners are told.
void StartTimeline()
{
    ForgetFrames();
    s_timeline.generation = g_test != nullptr ? g_test->WorldGeneration() : 0;
    TellStarted();
}

/// Takes a keyframe of the running world unless the last one has its make-up.
uint64_t KeyframeFor(uint64_t makeUp)
{
    TimelineState& t = s_timeline;
    if (!t.keyframes.empty() && t.keyframes.back().makeUp == makeUp)
    {
        return t.keyframes.back().id;
    }
    Keyframe keyframe;
    keyframe.id = t.nextKeyframe++;
    keyframe.makeUp = makeUp;
    keyframe.text = g_test->WorldText([](const WorldJsonMessage&) {}, true);
    keyframe.text.shrink_to_fit();
    // The writer leaves out the test's anchor and bodies it cannot write; a world read from
    // the text lists the others in the running world's order.
    int place = 0;
    for (const b2Body* body = g_test->World()->GetBodyList(); body != nullptr;
         body = body->GetNext(), ++place)
    {
        if (body != g_test->AnchorBody() && *worldjson::BodyLeftOutReason(body, true) == '\0')
        {
            keyframe.places.push_back(place);
        }
        keyframe.bodies.push_back(body);
    }
    t.bytes += keyframe.text.capacity() + keyframe.Bytes();
    t.keyframes.push_back(std::move(keyframe));
    return t.keyframes.back().id;
}

/// Keeps the running world as it is at the end of this frame's step.
void KeepFrame()
{
    TimelineState& t = s_timeline;
    const b2World* world = g_test->World();
    KeptFrame frame;
    frame.journalFrame = JournalFrame();
    t.time += g_settings.hertz > 0.0f ? 1.0 / double(g_settings.hertz) : 0.0;
    frame.time = t.time;
    frame.keyframe = KeyframeFor(MakeUpOf(world));
    frame.center = t.stepCenter;
    frame.zoom = t.stepZoom;
    const size_t bodies = size_t(world->GetBodyCount());
    frame.bodies = bodies;
    // Written into a buffer of its own, which the frame takes unless the frame before has the
    // same states (then it is kept for the next frame's).
    const size_t floats = KeptFrame::StateFloats(bodies);
    if (t.stateScratch == nullptr || t.stateScratchFloats != floats)
    {
        t.stateScratch.reset(new float[floats]);
        t.stateScratchFloats = floats;
    }
    float* state = t.stateScratch.get();
    float* awake = state + bodies * k_floatsPerBody;
    uint32_t word = 0;
    size_t place = 0;
    for (const b2Body* body = world->GetBodyList(); body != nullptr;
         body = body->GetNext(), ++place)
    {
        const b2Vec2 p = body->GetPosition();
        const b2Vec2 v = body->GetLinearVelocity();
        *state++ = p.x;
        *state++ = p.y;
        *state++ = body->GetAngle();
        *state++ = v.x;
        *state++ = v.y;
        *state++ = body->GetAngularVelocity();
        word |= body->IsAwake() ? 1u << (place % 32) : 0u;
        if (place % 32 == 31 || body->GetNext() == nullptr)
        {
            std::memcpy(awake + place / 32, &word, sizeof word);
            word = 0;
        }
    }
    const KeptFrame* before = t.frames.empty() ? nullptr : &t.frames.back();
    if (before != nullptr && before->bodies == bodies &&
        std::memcmp(before->states.get(), t.stateScratch.get(), floats * sizeof(float)) == 0)
    {
        frame.states = before->states;
    }
    else
    {
        frame.states = std::move(t.stateScratch);
        t.bytes += floats * sizeof(float);
    }
    g_test->KeepDrawingState(frame.drawing);
    t.bytes += frame.Bytes();
    if (t.frames.empty())
    {
        t.first = 0;
    }
    t.frames.push_back(std::move(frame));
    t.shown = LastFrame();
    const int kept = LastFrame();
    for (TimelineListener* listener : std::vector<TimelineListener*>(s_listeners))
    {
        listener->FrameKept(kept, world);
    }
    if (KeepWithinBudget())
    {
        TellKept();
    }
}

// ---- Drawing a past frame ----

/// The scratch world with its bodies where they were at frame `frame`, or null.
b2World* WorldAt(int frame)
{
    TimelineState& t = s_timeline;
    const KeptFrame* kept = FrameAt(frame);
    if (kept == nullptr)
    {
        return nullptr;
    }
    const Keyframe* keyframe = KeyframeOf(kept->keyframe);
    if (keyframe == nullptr)
    {
        return nullptr;
    }
    if (t.scratchKeyframe != keyframe->id || t.scratch == nullptr)
    {
        WorldJsonSerializer reader(false);
        reader.SetMessageHandler([](const WorldJsonMessage&) {});
        t.scratch.reset(reader.StringToWorld(keyframe->text));
        t.scratchKeyframe = keyframe->id;
        t.scratchFrame = -1;
        t.scratchOf.clear();
        const b2World* read = t.scratch.get();
        if (read != nullptr && size_t(read->GetBodyCount()) == keyframe->places.size())
        {
            size_t i = 0;
            for (const b2Body* body = read->GetBodyList(); body != nullptr;
                 body = body->GetNext(), ++i)
            {
                if (const b2Body* then = keyframe->bodies[size_t(keyframe->places[i])])
                {
                    t.scratchOf[then] = body;
                }
            }
        }
    }
    b2World* world = t.scratch.get();
    if (world == nullptr || t.scratchOf.empty())
    {
        return world;
    }
    if (t.scratchFrame != frame)
    {
        size_t i = 0;
        for (b2Body* body = world->GetBodyList(); body != nullptr; body = body->GetNext(), ++i)
        {
            const size_t place = size_t(keyframe->places[i]);
            if (place >= kept->bodies)
            {
                continue;
            }
            const float* s = &kept->states[place * k_floatsPerBody];
            body->SetTransform(b2Vec2(s[0], s[1]), s[2]);
            body->SetLinearVelocity(b2Vec2(s[3], s[4]));
            body->SetAngularVelocity(s[5]);
            body->SetAwake(kept->Awake(place));
        }
        t.scratchFrame = frame;
    }
    return world;
}

/// The place of `body` (of the running world) in the body list of `keyframe`'s world, or -1.
int PlaceOf(const Keyframe& keyframe, const b2Body* body)
{
    const auto it = std::find(keyframe.bodies.begin(), keyframe.bodies.end(), body);
    return it == keyframe.bodies.end() ? -1 : int(it - keyframe.bodies.begin());
}

/// The body of the scratch world that is `body` of the running world at the shown frame, or
/// null.
const b2Body* ScratchBodyOf(const b2Body* body)
{
    const auto it = s_timeline.scratchOf.find(body);
    return it != s_timeline.scratchOf.end() ? it->second : nullptr;
}

/// Loads the projection of the camera at `center` and `zoom`.
void LoadCamera(const b2Vec2& center, float zoom)
{
    const ViewBounds bounds =
        ProjectionBounds(center, zoom, ViewportArea(g_windowWidth, g_windowHeight));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluOrtho2D(bounds.lower.x, bounds.upper.x, bounds.lower.y, bounds.upper.y);
    glMatrixMode(GL_MODELVIEW);
}

void DrawShownFrame()
{
    const TimelineState& t = s_timeline;
    const KeptFrame* kept = FrameAt(t.shown);
    b2World* world = WorldAt(t.shown);
    if (kept == nullptr || world == nullptr ||
        ViewportArea(g_windowWidth, g_windowHeight).width <= 0)
    {
        return;
    }
    // Under the frame's own camera, in a batch of its own (a batch culls by its view).
    DebugDraw& draw = g_test->Drawer();
    draw.EndBatch();
    LoadCamera(kept->center + (g_settings.viewCenter - t.seekCenter),
               kept->zoom * (g_viewZoom / t.seekZoom));
    draw.BeginBatch();
    g_test->DrawKeptWorld(world, ScratchBodyOf, kept->drawing, g_settings);
    if (const b2Body* selected = ScratchBodyOf(g_inspector.Selected()))
    {
        g_test->DrawOutline(selected, k_selectionColor);
    }
    draw.EndBatch();
    LoadCamera(g_settings.viewCenter, g_viewZoom);
    draw.BeginBatch();
}

std::string Grouped(long long value)
{
    std::string digits = std::to_string(value < 0 ? -value : value);
    for (int i = int(digits.size()) - 3; i > 0; i -= 3)
    {
        digits.insert(size_t(i), ",");
    }
    return (value < 0 ? "-" : "") + digits;
}

// ---- Seeking ----

/// Runs `handle`, an event the timeline hands to the shell itself, without its waiting.
template <typename Handle> void HandOver(Handle handle)
{
    const bool was = s_timeline.handingOver;
    s_timeline.handingOver = true;
    handle();
    s_timeline.handingOver = was;
}

/// Pauses the running test as the user would, so that a replay pauses it on the same frame:
/// the panel's "Pause" within the panel's phase, else the key p.
void PauseRunningTest()
{
    if (g_settings.paused)
    {
        return;
    }
    if (s_timeline.inPanel)
    {
        HandOver([] { RunPanelAction("Pause"); });
    }
    else
    {
        HandOver([] { HandleKey('p'); });
    }
}

/// The newest kept frame whose time is at most `time`, not before the first.
int FrameAtTime(double time)
{
    const TimelineState& t = s_timeline;
    const auto it =
        std::upper_bound(t.frames.begin(), t.frames.end(), time + 1e-9,
                         [](double value, const KeptFrame& frame) { return value < frame.time; });
    return it == t.frames.begin() ? t.first : t.first + int(it - t.frames.begin()) - 1;
}

// ---- The branch ----

std::vector<std::string> RecordedSettingValues()
{
    std::vector<std::string> values;
    for (const SettingRow& row : SettingRange())
    {
        values.push_back(RecordedValue(row));
    }
    return values;
}

/// The recorded settings the user had before the branch, but for those the branch itself
/// sets (pause, single step) and the running row, put back in the panel's phase, where the
/// journal records them as the panel's edits.
void RestoreSettings(const std::vector<std::string>& values)
{
    size_t i = 0;
    for (const SettingRow& row : SettingRange())
    {
        const std::string name = row.name;
        if (i < values.size() && row.recorded && name != "paused" && name != "stepOnce" &&
            name != "selection" && RecordedValue(row) != values[i])
        {
            ApplyRecordedValue(row, values[i]);
        }
        ++i;
    }
}

void RunWaiting(std::vector<Waiting>& events)
{
    std::vector<Waiting> waiting;
    waiting.swap(events);
    HandOver(
        [&]
        {
            for (const Waiting& event : waiting)
            {
                int (*const modifiers)() = g_inputModifiers;
                if (event.modifiers >= 0)
                {
                    s_waitingModifiers = event.modifiers;
                    g_inputModifiers = WaitingModifiers;
                }
                event.again();
                g_inputModifiers = modifiers;
            }
        });
}

/// Gives up a branch: back to the live frame, the waiting events handled there.
void AbandonBranch(const std::string& why)
{
    TimelineState& t = s_timeline;
    ShowStatus("Cannot go on from frame " + Grouped(t.branchFrame) + ": " + why);
    std::cout << StatusLine() << std::endl;
    t.stage = BranchStage::e_none;
    t.live = true;
    t.shown = LastFrame();
    RunWaiting(t.inputEvents);
    RunWaiting(t.panelEvents);
}

enum class Rebuilt
{
    e_refused, ///< nothing changed
    e_same,    ///< the world is the one of the frame
    e_differs, ///< the replay went another way than the run: the world is where it ended
};

/// Replays the journal to the end of the kept frame `frame`: the running test is then the
/// world as it was there, and the journal the run cut there.
Rebuilt Rebuild(int frame, std::string& error)
{
    TimelineState& t = s_timeline;
    const KeptFrame* kept = FrameAt(frame);
    if (kept == nullptr)
    {
        error = "the frame is no longer kept";
        return Rebuilt::e_refused;
    }
    if (ReplayActive())
    {
        error = "a recorded run is being replayed";
        return Rebuilt::e_refused;
    }
    const int journalFrame = kept->journalFrame;
    const std::string text = JournalTextThrough(journalFrame);
    if (text.empty())
    {
        error = "the run is too long to replay (its journal was let go)";
        return Rebuilt::e_refused;
    }
    if (!LoadReplayText("the timeline", text, error))
    {
        return Rebuilt::e_refused;
    }
    if (IsRecording())
    {
        StopRecording(); // between frames: it ends at once, with its status line
    }
    // What the replay forgets of the shell beside the world: the save folder, watched folders
    // and the window as it is now.
    WorldFileList& files = TheWorldFiles();
    const std::string saveFolder = files.saveFolder;
    const bool saveFolderGiven = files.saveFolderGiven;
    const std::vector<std::string> watched = files.watchedFolders;
    const int width = g_windowWidth;
    const int height = g_windowHeight;
    const std::string status = StatusLine();

    const bool drawing = g_drawingEnabled;
    g_drawingEnabled = false;
    t.rebuilding = true;
    BeginReplay();
    for (int f = 0; f <= journalFrame && ReplayActive(); ++f)
    {
        RunHeadlessFrame();
    }
    const bool failed = ReplayFailed();
    EndReplay();
    t.rebuilding = false;
    g_drawingEnabled = drawing;

    files.saveFolder = saveFolder;
    files.saveFolderGiven = saveFolderGiven;
    files.watchedFolders = watched;
    if (!failed)
    {
        ShowStatus(status);
    }
    if (g_windowWidth != width || g_windowHeight != height)
    {
        HandOver([&] { HandleWindowResize(width, height); });
    }
    if (failed)
    {
        error = StatusLine();
        return Rebuilt::e_differs;
    }
    return Rebuilt::e_same;
}

/// After a rebuild at kept frame `frame`, the kept frames' bodies are the rebuilt world's: its
/// bodies stand in the order the world had at that frame. Bodies that it lacks are no one's.
void FollowRebuiltBodies(int frame)
{
    TimelineState& t = s_timeline;
    const KeptFrame* kept = FrameAt(frame);
    const Keyframe* keyframe = kept != nullptr ? KeyframeOf(kept->keyframe) : nullptr;
    if (keyframe == nullptr || size_t(g_test->World()->GetBodyCount()) != keyframe->bodies.size())
    {
        return;
    }
    std::unordered_map<const b2Body*, const b2Body*> rebuilt;
    const b2Body* body = g_test->World()->GetBodyList();
    for (const b2Body* old : keyframe->bodies)
    {
        rebuilt[old] = body;
        body = body->GetNext();
    }
    for (Keyframe& each : t.keyframes)
    {
        for (const b2Body*& old : each.bodies)
        {
            const auto it = rebuilt.find(old);
            old = it != rebuilt.end() ? it->second : nullptr;
        }
    }
    t.scratchKeyframe = 0; // its map is of the old bodies
}

/// The branch's rebuild, at a frame's start: later frames dropped, the world paused at the
/// shown frame.
void CarryOutBranch()
{
    TimelineState& t = s_timeline;
    const int frame = t.branchFrame;
    std::string error;
    const Rebuilt rebuilt = Rebuild(frame, error);
    if (rebuilt == Rebuilt::e_refused)
    {
        AbandonBranch(error);
        return;
    }
    FollowRebuiltBodies(frame);
    // The frames after the branch's go; the rebuilt world is the live one at it.
    while (!t.frames.empty() && LastFrame() > frame)
    {
        t.bytes -= BytesDropped(t.frames.back());
        t.frames.pop_back();
    }
    DropUnusedKeyframes();
    t.time = t.frames.empty() ? 0.0 : t.frames.back().time;
    t.generation = g_test->WorldGeneration();
    t.live = true;
    t.shown = LastFrame();
    t.scratchFrame = -1;
    // The keyframe's addresses are the old world's: the next frame takes the rebuilt one's.
    if (!t.keyframes.empty())
    {
        t.keyframes.back().makeUp = 0;
    }
    TellKept();
    if (rebuilt == Rebuilt::e_differs)
    {
        ShowStatus("Frame " + Grouped(frame) + " rebuilt with a difference: " + error);
        std::cout << StatusLine() << std::endl;
    }
    // The rebuilt world waits paused through this frame (a key, as a replay hands keys over
    // before the step); the settings and the panel's events come in this frame's panel phase.
    t.stage = BranchStage::e_settling;
    PauseRunningTest();
}

} // namespace

// ---- The interface ----

TimelineSpan GetTimelineSpan()
{
    const TimelineState& t = s_timeline;
    TimelineSpan span;
    if (t.frames.empty())
    {
        return span;
    }
    span.first = t.first;
    span.last = LastFrame();
    span.live = t.live;
    span.shown = t.live ? span.last : t.shown;
    return span;
}

void SeekTimeline(int frame)
{
    TimelineState& t = s_timeline;
    // A replay's run is the recording's: pausing it would take it off the recording.
    if (t.frames.empty() || t.stage != BranchStage::e_none || ReplayActive())
    {
        return;
    }
    frame = std::clamp(frame, t.first, LastFrame());
    if (frame == LastFrame())
    {
        t.live = true;
        t.shown = frame;
        return;
    }
    PauseRunningTest();
    t.seekCameraDue = t.seekCameraDue || t.live;
    t.live = false;
    t.shown = frame;
}

void AddTimelineListener(TimelineListener* listener)
{
    s_listeners.push_back(listener);
}

void RemoveTimelineListener(TimelineListener* listener)
{
    s_listeners.erase(std::remove(s_listeners.begin(), s_listeners.end(), listener),
                      s_listeners.end());
}

size_t TimelineBudget()
{
    return s_timeline.budget;
}

void SetTimelineBudget(size_t bytes)
{
    s_timeline.budget = bytes;
    if (KeepWithinBudget())
    {
        TellKept();
    }
}

size_t TimelineBytes()
{
    return s_timeline.bytes;
}

size_t TimelineListenersBytes()
{
    size_t bytes = 0;
    for (const TimelineListener* listener : s_listeners)
    {
        bytes += listener->BytesKept();
    }
    return bytes;
}

double TimelineKeepingSeconds()
{
    return s_timeline.keepingSeconds;
}

double TimelineFrameTime(int frame)
{
    const KeptFrame* kept = FrameAt(frame);
    return kept != nullptr ? kept->time : 0.0;
}

std::string TimelineLine()
{
    const TimelineSpan span = GetTimelineSpan();
    if (span.last < 0)
    {
        return "frame 0 of 0, 0.0 s";
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", TimelineFrameTime(span.shown));
    return "frame " + Grouped(span.shown) + " of " + Grouped(span.last) + ", " + seconds + " s";
}

bool ShownFrameWorld(std::string& text, std::vector<KeptBodyState>& states)
{
    const TimelineState& t = s_timeline;
    const KeptFrame* kept = t.live ? nullptr : FrameAt(t.shown);
    const Keyframe* keyframe = kept != nullptr ? KeyframeOf(kept->keyframe) : nullptr;
    if (keyframe == nullptr)
    {
        return false;
    }
    // The text lists the bodies oldest first; `places` follows the world's list, newest first.
    const size_t count = keyframe->places.size();
    states.assign(count, KeptBodyState());
    for (size_t k = 0; k < count; ++k)
    {
        const size_t place = size_t(keyframe->places[count - 1 - k]);
        if (place >= kept->bodies)
        {
            return false;
        }
        const float* s = &kept->states[place * k_floatsPerBody];
        states[k].position = b2Vec2(s[0], s[1]);
        states[k].angle = s[2];
        states[k].velocity = b2Vec2(s[3], s[4]);
        states[k].angularVelocity = s[5];
        states[k].awake = kept->Awake(place);
    }
    text = keyframe->text;
    return true;
}

void TimelineWorldReplaced(const WorldRemap& remap)
{
    // A body without a counterpart is gone: its address may be a new body's soon.
    for (Keyframe& keyframe : s_timeline.keyframes)
    {
        for (const b2Body*& body : keyframe.bodies)
        {
            body = remap.Body(body);
        }
    }
}

bool KeptStateOf(int frame, const b2Body* body, KeptBodyState& state)
{
    const KeptFrame* kept = FrameAt(frame);
    const Keyframe* keyframe = kept != nullptr ? KeyframeOf(kept->keyframe) : nullptr;
    if (keyframe == nullptr || body == nullptr)
    {
        return false;
    }
    const int place = PlaceOf(*keyframe, body);
    if (place < 0 || size_t(place) >= kept->bodies)
    {
        return false;
    }
    const float* s = &kept->states[size_t(place) * k_floatsPerBody];
    state.position = b2Vec2(s[0], s[1]);
    state.angle = s[2];
    state.velocity = b2Vec2(s[3], s[4]);
    state.angularVelocity = s[5];
    state.awake = kept->Awake(size_t(place));
    return true;
}

bool TimelineKey(unsigned char key)
{
    const TimelineState& t = s_timeline;
    const bool timelineKey = key == ',' || key == '.' || key == '<' || key == '>' || key == 'l';
    if (!timelineKey || t.frames.empty() || t.stage != BranchStage::e_none || t.rebuilding)
    {
        return timelineKey;
    }
    const int shown = t.live ? LastFrame() : t.shown;
    switch (key)
    {
    case ',':
        SeekTimeline(shown - 1);
        break;
    case '.':
        SeekTimeline(shown + 1);
        break;
    case '<':
        SeekTimeline(std::min(shown - 1, FrameAtTime(TimelineFrameTime(shown) - 1.0)));
        break;
    case '>':
        SeekTimeline(std::max(shown + 1, FrameAtTime(TimelineFrameTime(shown) + 1.0)));
        break;
    default:
        SeekTimeline(LastFrame());
        break;
    }
    return true;
}

bool TimelineDefers(TimelineEvent kind, bool panelEvent, int modifiers, std::function<void()> again)
{
    TimelineState& t = s_timeline;
    if (t.rebuilding || t.handingOver)
    {
        return false;
    }
    if (t.stage == BranchStage::e_none)
    {
        // A live row's world is the program's: nothing goes on from a past frame of it (going
        // on goes back to the live frame, TimelineBeforeStep).
        if (t.live || kind != TimelineEvent::e_branch || (g_test != nullptr && g_test->ReadOnly()))
        {
            return false;
        }
        t.stage = BranchStage::e_asked;
        t.branchFrame = t.shown;
        t.settings = RecordedSettingValues();
    }
    (panelEvent ? t.panelEvents : t.inputEvents).push_back(Waiting{modifiers, std::move(again)});
    return true;
}

void TimelineTestReplaced()
{
    if (s_timeline.rebuilding)
    {
        return;
    }
    s_timeline.stage = BranchStage::e_none;
    s_timeline.inputEvents.clear();
    s_timeline.panelEvents.clear();
    StartTimeline();
}

void TimelineBeginFrame()
{
    TimelineState& t = s_timeline;
    if (t.rebuilding)
    {
        return;
    }
    if (t.stage == BranchStage::e_asked)
    {
        CarryOutBranch();
    }
    else if (t.stage == BranchStage::e_settling && !t.inPanel)
    {
        t.stage = BranchStage::e_none;
        RunWaiting(t.inputEvents);
    }
}

void TimelineBeforeStep()
{
    TimelineState& t = s_timeline;
    if (t.rebuilding)
    {
        return;
    }
    t.stepping = g_panelHertz > 0.0f && std::isfinite(1.0f / g_panelHertz) &&
                 (!g_settings.paused || g_settings.stepOnce);
    if (!t.live && t.stepping && g_test->ReadOnly())
    {
        t.live = true; // a live row resumed at a past frame shows the program's newest again
        t.shown = LastFrame();
    }
    t.drawingWasOn = g_drawingEnabled;
    t.stepCenter = g_settings.viewCenter;
    t.stepZoom = g_viewZoom;
    if (!t.live)
    {
        g_drawingEnabled = false;
    }
}

void TimelineAfterStep()
{
    TimelineState& t = s_timeline;
    if (t.rebuilding)
    {
        return;
    }
    g_drawingEnabled = t.drawingWasOn;
    if (g_test->WorldGeneration() != t.generation)
    {
        StartTimeline(); // the file was read again
    }
    if (!t.live && t.seekCameraDue)
    {
        t.seekCameraDue = false;
        t.seekCenter = g_settings.viewCenter;
        t.seekZoom = g_viewZoom;
    }
    if (!t.live && g_drawingEnabled)
    {
        DrawShownFrame();
    }
    if (t.stepping && t.live)
    {
        const auto start = std::chrono::steady_clock::now();
        KeepFrame();
        t.keepingSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (!t.live)
    {
        // In place of the test's text lines, which are the running world's.
        const std::string line = TimelineLine();
        g_test->Drawer().DrawScreenText(k_titleX, k_textTopY, "%s", line.c_str());
    }
}

void TimelinePanelBegin()
{
    s_timeline.inPanel = true;
}

void TimelinePanelEnd()
{
    TimelineState& t = s_timeline;
    if (t.rebuilding)
    {
        t.inPanel = false;
        return;
    }
    if (t.stage == BranchStage::e_settling)
    {
        HandOver([&] { RestoreSettings(t.settings); });
        RunWaiting(t.panelEvents);
    }
    t.inPanel = false;
}

bool TimelineShowsLive()
{
    return s_timeline.live;
}

void ResetTimeline()
{
    TimelineState& t = s_timeline;
    const size_t budget = k_defaultTimelineBudget;
    t.stage = BranchStage::e_none;
    t.inputEvents.clear();
    t.panelEvents.clear();
    t.rebuilding = false;
    t.handingOver = false;
    t.inPanel = false;
    t.budget = budget;
    StartTimeline();
}
