// The plots: quantities of the bodies, the joints and the world over the frames the timeline
// keeps, drawn in the panel's "Plots" section and written to CSV.
//
// Every body and joint is sampled after each kept frame's step, so that any body selected
// later shows its history over the whole span. A body is known by its place among the world's
// bodies oldest first (the test's anchor left out: for a world file, its place in the file),
// a joint by its place among the joints oldest first (the mouse joint left out): the places an
// undo or a branch keeps, where the objects' addresses change. A body destroyed in the middle
// of the span moves the later ones down one place from that frame on.
//
// Memory per frame: k_bodyValues floats per body, k_jointValues per joint and one PlotFrame;
// the samples drop frames exactly when the timeline does (TimelineListener), so the timeline's
// span bounds them.

#ifndef PLOTS_H
#define PLOTS_H

#include <box2d/box2d.h>

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

/// What a body keeps per frame, in this order.
enum BodyValue
{
    e_bodyX,               ///< origin, m
    e_bodyY,               ///< m
    e_bodyAngle,           ///< rad
    e_bodyVelocityX,       ///< of the centre of mass, m/s
    e_bodyVelocityY,       ///< m/s
    e_bodyAngularVelocity, ///< rad/s
    e_bodyKineticEnergy,   ///< J: ½ m v² + ½ I ω², I about the centre of mass
    k_bodyValues
};

/// What a joint keeps per frame, in this order; NaN where its type has no such quantity.
enum JointValue
{
    e_jointForceX,   ///< reaction force on body B at the anchor, N
    e_jointForceY,   ///< N
    e_jointTorque,   ///< reaction torque on body B, N m
    e_jointMotor,    ///< motor torque (N m) or force (N), JointMeasuresOf says which
    e_jointPosition, ///< joint angle (rad), translation or length (m)
    k_jointValues
};

/// The world's figures and the start of its bodies' and joints' values in one kept frame.
struct PlotFrame
{
    int frame = 0;
    int steps = 0;              ///< steps the world had taken by the frame's end
    double kineticEnergy = 0.0; ///< of every body, J
    int awakeBodies = 0;
    int touchingContacts = 0;
    float stepMs = 0.0f; ///< the frame's b2World::Step, ms
    int bodies = 0;
    int joints = 0;
    /// bodies × k_bodyValues, then joints × k_jointValues (left uninitialised until Keep
    /// writes every one: a frame's new memory is touched once)
    std::unique_ptr<float[]> values;

    size_t ValueCount() const
    {
        return size_t(bodies) * k_bodyValues + size_t(joints) * k_jointValues;
    }

    /// Value `value` of body `body`, NaN when the frame had no such body.
    float Body(int body, int value) const;
    /// Value `value` of joint `joint`, NaN when the frame had no such joint.
    float Joint(int joint, int value) const;
};

/// What the samples need of the running test beside its world.
struct PlotContext
{
    const b2Body* anchor = nullptr; ///< the test's own body, not sampled (nor its joints)
    int steps = 0;                  ///< steps the world had taken
    float hertz = 60.0f;            ///< the steps' rate: joint impulses become forces at it
};

/// The bodies of `world` oldest first, `anchor` left out: the places the samples know them by.
std::vector<const b2Body*> PlotBodies(const b2World& world, const b2Body* anchor);
/// The joints of `world` oldest first, those of `anchor` left out.
std::vector<const b2Joint*> PlotJoints(const b2World& world, const b2Body* anchor);

/// ½ m v² + ½ I ω², with v the velocity of the centre of mass and I the inertia about it.
double KineticEnergy(const b2Body& body);

/// The samples of the frames kept, oldest first, frame numbers rising.
class PlotSamples
{
public:
    void Clear()
    {
        m_frames.clear();
        m_bytes = 0;
    }
    /// Samples `world` as frame `frame` ends. A frame at or before the newest kept replaces
    /// it and every later one (the timeline went on from an earlier frame).
    void Keep(int frame, const b2World& world, const PlotContext& context);
    /// Keeps only frames first..last.
    void Trim(int first, int last);

    const std::deque<PlotFrame>& Frames() const { return m_frames; }
    /// Index in Frames() of frame `frame`, or of the newest one before it; -1 before all.
    int IndexAtOrBefore(int frame) const;
    /// Bytes the samples hold (their frames and values).
    size_t Bytes() const { return m_bytes; }

private:
    static size_t BytesOf(const PlotFrame& sample);
    void DropNewest();

    std::deque<PlotFrame> m_frames;
    size_t m_bytes = 0;
    std::vector<const b2Body*> m_bodies; ///< reused by Keep
};

/// How a joint of a type names its motor and position values, or null where it has none.
struct JointMeasures
{
    const char* motor = nullptr; ///< "motor torque" or "motor force"
    const char* motorUnit = nullptr;
    const char* position = nullptr; ///< "angle", "translation" or "length"
    const char* positionUnit = nullptr;
};
JointMeasures JointMeasuresOf(b2JointType type);

/// The series of what is selected, written as CSV: one row per kept frame with the columns
/// "frame,step", then with a body "body,name,x,y,angle" (the columns of `worldjson run --trace`)
/// and its velocity, angular velocity, speed and kinetic energy, with a joint its place, name,
/// reaction force and torque and what JointMeasuresOf gives it, and the world's figures. Floats
/// are the shortest text that reads back to them; a value the frame lacks is an empty field.
struct PlotSelection
{
    int body = -1; ///< place (PlotBodies), -1 for none
    std::string bodyName;
    int joint = -1; ///< place (PlotJoints), -1 for none
    std::string jointName;
    b2JointType jointType = e_unknownJoint;
};
std::string PlotsCsv(const PlotSamples& samples, const PlotSelection& selection);

/// Writes `text` as the new file `path`: never over a file that exists, and nothing is left
/// behind when the write fails. False with a one-line reason in `error`.
bool WriteNewFile(const std::string& path, const std::string& text, std::string& error);

class TimelineListener;
/// The shell's samples, which PlotsListener() keeps as the timeline keeps its frames.
PlotSamples& ThePlotSamples();
/// Keeps ThePlotSamples() for the running test: the anchor it leaves out, its steps and the
/// panel's Hertz come from the shell.
TimelineListener& PlotsListener();
/// Registers PlotsListener() with the timeline; once, at start-up.
void AddPlotsToTimeline();

/// The panel's "Plots" section: Dear ImGui widgets in the current window.
void DrawPlotsSection();

#endif
